/*
 * Fills five stores with "name=text" lines from constant tables and answers lookups by name. The
 * constructor builds the stores, publishes the object through gInstance and installs two of the
 * lookup functions as text sources for other modules; the destructor undoes this. The free Get
 * functions all pass through Lookup, which needs that instance and otherwise returns the caller's
 * default.
 */
#include "app/StringConstants.h"

#include "app/StringConstantsData.h"
#include "shopmodel/ModelCaptions.h"

namespace tb {

namespace {

// The object constructed last, not owned here. It becomes null when that object is destroyed, even
// if an earlier one still lives.
TdmStringConstants* gInstance = nullptr;

QStringList Lines(const TNamedText* ATexts, int ACount)
{
    QStringList lines;
    lines.reserve(ACount);
    for (int i = 0; i < ACount; ++i)
        lines << QString::fromUtf8(ATexts[i].Name) + u'=' + QString::fromUtf8(ATexts[i].Text);
    return lines;
}

// Each table row reads "table: column column". A column becomes the line
// "cv|table|column=caption", where an override under the same key wins over the caption made from
// the column's name. Without an override, "store: store_id" gives "cv|store|store_id=Store ID".
QStringList FieldCaptionLines()
{
    QHash<QString, QString> overrides;
    for (int i = 0; i < kFieldCaptionOverrideCount; ++i)
        overrides.insert(QString::fromUtf8(kFieldCaptionOverrides[i].Name),
            QString::fromUtf8(kFieldCaptionOverrides[i].Text));
    QStringList lines;
    QSet<QString> listed;
    for (int i = 0; i < kFieldCaptionTableCount; ++i) {
        const QString row = QString::fromUtf8(kFieldCaptionTables[i]);
        const qsizetype colon = row.indexOf(u':');
        const QString table = row.left(colon).trimmed();
        for (const QString& column : row.mid(colon + 1).split(u' ', Qt::SkipEmptyParts)) {
            const QString key = QStringLiteral("cv|") + table + u'|' + column;
            lines << key + u'=' + overrides.value(key, FieldCaptionFromColumn(column));
            listed.insert(key);
        }
    }
    // Overrides for columns that no table row lists would otherwise be lost. The array is walked
    // instead of the hash, whose order is not defined, so the lines come out in a stable order.
    for (int i = 0; i < kFieldCaptionOverrideCount; ++i) {
        const QString key = QString::fromUtf8(kFieldCaptionOverrides[i].Name);
        if (!listed.contains(key))
            lines << key + u'=' + overrides.value(key);
    }
    return lines;
}

TConstantStorage* MakeStore(QObject* AOwner, const char* AName, const QStringList& ALines)
{
    auto* store = new TConstantStorage(AOwner);
    store->setObjectName(QString::fromLatin1(AName));
    store->SetConstantList(ALines);
    return store;
}

QString Lookup(TConstantStorage* (TdmStringConstants::*AStore)() const, const QString& AName,
    const QString& ADefault)
{
    // Tested before any store is touched, so captions can be requested before the object exists or
    // after it is gone.
    if (!gInstance)
        return ADefault;
    return (gInstance->*AStore)()->CV(AName, ADefault);
}

}  // namespace

// Splits at underscores and capitalises each part, with fixed spellings for a few words:
// "customer_firstname" gives "Customer First Name". Empty parts are skipped, so a double
// underscore leaves no extra space.
QString FieldCaptionFromColumn(const QString& AColumn)
{
    QStringList words;
    for (const QString& word : AColumn.split(u'_', Qt::SkipEmptyParts)) {
        const QString lower = word.toLower();
        if (lower == QLatin1String("id"))
            words << QStringLiteral("ID");
        else if (lower == QLatin1String("firstname"))
            words << QStringLiteral("First Name");
        else if (lower == QLatin1String("lastname"))
            words << QStringLiteral("Last Name");
        else if (lower == QLatin1String("email"))
            words << QStringLiteral("E-mail");
        else
            words << word.left(1).toUpper() + word.mid(1);
    }
    return words.join(u' ');
}

TdmStringConstants::TdmStringConstants(QObject* AOwner)
    : QObject(AOwner),
      FConstants(MakeStore(this, "csConstants", Lines(kGeneralTexts, kGeneralTextCount))),
      FDynamicCaptions(MakeStore(
          this, "csDynamicCaptions", Lines(kDynamicCaptionTexts, kDynamicCaptionTextCount))),
      FFieldsCaptions(MakeStore(this, "csFieldsCaptions", FieldCaptionLines())),
      FOptionType(MakeStore(this, "csOptionType", Lines(kOptionTypeTexts, kOptionTypeTextCount))),
      FPlugins(MakeStore(this, "csPlugins", Lines(kPluginTexts, kPluginTextCount)))
{
    setObjectName(QStringLiteral("dmStringConstants"));
    // Set only after the initialisers above have made all five stores, so Lookup cannot reach one
    // that is not there yet.
    gInstance = this;
    SetModelCaptionSource(&GetStringConstant);
    SetAddonTextSource(&GetPluginsConstant);
}

TdmStringConstants::~TdmStringConstants()
{
    // An older object destroyed after a newer one took over must leave the newer one's pointer and
    // sources in place.
    if (gInstance == this) {
        gInstance = nullptr;
        SetModelCaptionSource({});
        SetAddonTextSource({});
    }
}

void TdmStringConstants::ApplyTranslation(const TTranslationSections& ASections)
{
    // Each store receives the complete set of sections; nothing is sorted out here.
    for (TConstantStorage* store :
        {FConstants, FDynamicCaptions, FFieldsCaptions, FOptionType, FPlugins})
        store->ApplyTranslation(ASections);
}

TdmStringConstants* dmStringConstants()
{
    return gInstance;
}

QString GetStringConstant(const QString& AName, const QString& ADefault)
{
    return Lookup(&TdmStringConstants::csConstants, AName, ADefault);
}

QString GetOptionTypeCaption(const QString& AName, const QString& ADefault)
{
    return Lookup(&TdmStringConstants::csOptionType, AName, ADefault);
}

QString GetDynamicCaption(const QString& AName, const QString& ADefault)
{
    return Lookup(&TdmStringConstants::csDynamicCaptions, AName, ADefault);
}

QString GetPluginsConstant(const QString& AName, const QString& ADefault)
{
    return Lookup(&TdmStringConstants::csPlugins, AName, ADefault);
}

}  // namespace tb
