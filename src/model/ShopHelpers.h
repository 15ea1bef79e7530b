#pragma once
// Small shop helpers beside the connection information: the current
// profile's table prefix and shop language, shop image addresses and
// numbers written with a decimal point for SQL and the shop's files.
// Thread: any; the profile readers take the profile's lock.

#include <QtCore/QString>
#include <QtCore/QVariant>

namespace tb {

class TConfigItem;

// "CurrentLanguage" of the profile when it holds a language id (above 0),
// else 1 (no profile, the key absent or still at its unset -1).
int CurrentLanguageOf(const TConfigItem* AProfile);

// The same for the current profile of the settings.
int GetCurrentLanguageId();
QString GetCurrentLanguageIdStr();
// The current profile's "CommonTablePrefix", blanks trimmed; empty without one.
QString GetCommonTablePrefix();

// The web address of a shop image: the store URL with a "/" added when
// missing (an empty URL stays empty), the shop folder (without a leading
// "/"), "image/" and the relative path (without a leading "/").
QString StoreImageUrl(
    const QString& AStoreUrl, const QString& AShopFolder, const QString& ARelativePath);
// The web address of a shop image of the current profile's store
// (StoreImageUrl with the profile's store URL; the program reaches the shop
// at its store URL itself, with no folder below it). Empty for a blank path
// or without a profile.
QString GetStoreImageUrl(const QString& ARelativePath);

// The first of the locale's decimal separators in the text made ".".
QString LocalDecimalToDot(const QString& AText);
QString VarToDotDecimalStr(const QVariant& AValue);

}  // namespace tb
