#pragma once
// The source frame's named texts (csFrameSelectFileSource), shared by the
// logic and the frame, translated through the language files like every
// storage. Read from any thread once the program has started; translations
// are applied in the main thread at start.

#include <QtCore/QString>
#include <QtCore/QVariantList>

namespace tb {

class TConstantStorage;

TConstantStorage& FileSourceTexts();
// The named text; with arguments formatted ("%s", "%d", "%.0n").
QString FileSourceText(const QString& AName);
QString FileSourceText(const QString& AName, const QVariantList& AArgs);

}  // namespace tb
