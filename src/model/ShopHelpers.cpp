/*
 * Reads the shop language and table prefix from a settings profile, joins shop image addresses and
 * rewrites local decimal separators as points. The functions for the current profile fetch it from
 * ManagerSettings() on each call, so they follow a change of profile, and they give a default when
 * there is none.
 */
#include "model/ShopHelpers.h"

#include "foundation/FormatSettings.h"
#include "foundation/VariantConv.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

namespace tb {

namespace {

const QString kCurrentLanguageValue = QStringLiteral("CurrentLanguage");

QString WithoutLeadingSlash(const QString& AText)
{
    return AText.startsWith(QLatin1Char('/')) ? AText.mid(1) : AText;
}

}  // namespace

int CurrentLanguageOf(const TConfigItem* AProfile)
{
    const int id = AProfile && AProfile->ValueExists(kCurrentLanguageValue)
        ? AProfile->GetIntegerSettings(kCurrentLanguageValue)
        : 0;
    return id > 0 ? id : 1;
}

int GetCurrentLanguageId()
{
    return CurrentLanguageOf(ManagerSettings().CurrentConfigItem());
}

QString GetCurrentLanguageIdStr()
{
    return QString::number(GetCurrentLanguageId());
}

QString GetCommonTablePrefix()
{
    const TConfigItem* profile = ManagerSettings().CurrentConfigItem();
    return profile ? profile->GetSettings(QStringLiteral("CommonTablePrefix")).trimmed()
                   : QString();
}

QString StoreImageUrl(
    const QString& AStoreUrl, const QString& AShopFolder, const QString& ARelativePath)
{
    // The folder must bring its own trailing "/", since none is added: "/shop/" with "/a.jpg"
    // gives "shop/image/a.jpg" after the store URL, but "shop" would give "shopimage/a.jpg". Only
    // one leading slash is removed from each part.
    QString url = AStoreUrl;
    if (!url.isEmpty() && !url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url + WithoutLeadingSlash(AShopFolder) + QStringLiteral("image/")
        + WithoutLeadingSlash(ARelativePath);
}

QString GetStoreImageUrl(const QString& ARelativePath)
{
    const TConfigItem* profile = ManagerSettings().CurrentConfigItem();
    if (!profile || ARelativePath.trimmed().isEmpty())
        return {};
    return StoreImageUrl(profile->StoreUrl(), QString(), ARelativePath.trimmed());
}

QString LocalDecimalToDot(const QString& AText)
{
    // The system locale is read once: building the whole format settings
    // (month and day names) for every number cost more than the import's
    // own work on a row.
    static const QChar separator = GetUserFormatSettings().DecimalSeparator;
    // With "," as the separator, "12,5" becomes "12.5"; a text without the separator comes back
    // unchanged, as does any text when the locale gives no separator.
    QString text = AText;
    const qsizetype at = separator.isNull() ? -1 : text.indexOf(separator);
    if (at >= 0)
        text[at] = QLatin1Char('.');
    return text;
}

QString VarToDotDecimalStr(const QVariant& AValue)
{
    return LocalDecimalToDot(VarToStr(AValue));
}

}  // namespace tb
