/*
 * Answers lookups from a hash of key texts and bookmarks. CurrentKey makes a key from the current
 * record and KeyOf makes one from a searched value; both go through NormalizedText, and a change
 * to only one of them would make records unfindable. The fields are looked up on a rebuild or on
 * first use. Locate never fills the map, so before a rebuild or an add it finds nothing.
 */
#include "catalog/FastLocate.h"

#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"

#include <QtCore/QLocale>

#include <exception>

namespace tb {

namespace {

// Keeps Null apart from an empty text, which would otherwise give the same key part.
const QString kNullText = QStringLiteral("%NULL%");
const QChar kKeySeparator = QLatin1Char('_');

// The text with the characters below code 33 gone from both ends.
QString TrimControls(const QString& AText)
{
    qsizetype from = 0;
    qsizetype to = AText.size();
    // Code 32 is the blank, so blanks, tabs and line ends go, while those between words stay. If
    // nothing else is in the text, from reaches to and the result is empty.
    while (from < to && AText.at(from).unicode() < 33)
        ++from;
    while (to > from && AText.at(to - 1).unicode() < 33)
        --to;
    return AText.mid(from, to - from);
}

bool IsList(const QVariant& AValue)
{
    // The exact type is compared because a plain text can also be converted to a string list.
    const int type = AValue.metaType().id();
    return type == QMetaType::QVariantList || type == QMetaType::QStringList;
}

}  // namespace

TFastLocate::TFastLocate(TDataSet& ADataSet, const QString& AFieldName, bool AIgnoreRegisterForStr)
    : TFastLocateAbstract(ADataSet, AFieldName), FIgnoreRegisterForStr(AIgnoreRegisterForStr)
{
}

TFastLocate::TFastLocate(TDataSet& ADataSet, const QStringList& AFields, bool AIgnoreRegisterForStr)
    : TFastLocate(ADataSet, AFields.join(QLatin1Char(';')), AIgnoreRegisterForStr)
{
}

TFastLocate::~TFastLocate()
{
    FreeBookMarksMap();
}

void TFastLocate::FillFields()
{
    FFields.clear();
    for (const QString& name : FFieldName.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            FFields.append(&FDataSet->fieldByName(trimmed));
    }
    // The last index, not the count: -1 without fields, 0 for one field. The key loops run up to
    // and including it.
    FLastFieldIndex = static_cast<int>(FFields.size()) - 1;
}

QString TFastLocate::NormalizedText(const QVariant& AValue) const
{
    if (AValue.isNull())
        return kNullText;
    // Only texts are folded, and only with the flag: " Abc " then becomes "abc". Without it, case
    // and outer blanks count.
    if (FIgnoreRegisterForStr && AValue.metaType().id() == QMetaType::QString)
        return QLocale().toLower(TrimControls(AValue.toString()));
    return AValue.toString();
}

QString TFastLocate::CurrentKey() const
{
    QStringList parts;
    for (int i = 0; i <= FLastFieldIndex; ++i)
        parts << NormalizedText(FFields.at(i)->value());
    // Two fields holding 12 and Null give "12_%NULL%".
    return parts.join(kKeySeparator);
}

QString TFastLocate::KeyOf(const QVariant& AValue) const
{
    // With one field a plain value is the key itself. A list goes the longer way, and a list of
    // one value ends in the same key.
    if (FLastFieldIndex <= 0 && !IsList(AValue))
        return FLastFieldIndex < 0 ? QString() : NormalizedText(AValue);
    const QVariantList values = AValue.toList();
    QStringList parts;
    // A list that is too short is filled up with Null: 7 alone for two fields gives "7_%NULL%".
    // Surplus values are ignored.
    for (int i = 0; i <= FLastFieldIndex; ++i)
        parts << NormalizedText(i < values.size() ? values.at(i) : QVariant());
    return parts.join(kKeySeparator);
}

bool TFastLocate::Locate(const QVariant& AValue, bool AMoveCursor)
{
    try {
        if (FFields.isEmpty())
            FillFields();
        const auto found = FDataSetMap.constFind(KeyOf(AValue));
        if (found == FDataSetMap.constEnd())
            return false;
        // The cursor moves only on a hit; a miss leaves the dataset where it was.
        if (AMoveCursor)
            FDataSet->gotoBookmark(found.value());
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFastLocate.FastLocate"));
        throw;
    }
}

void TFastLocate::RebuildFastLocateMap()
{
    // Done before the tests below, so that no old bookmark can be found once the dataset is closed
    // or empty.
    FreeBookMarksMap();
    // A closed dataset has no fields to name: its map stays empty.
    if (!FDataSet->isOpen()) {
        FFields.clear();
        FLastFieldIndex = -1;
        return;
    }
    FillFields();
    if (FDataSet->isEmpty())
        return;
    FDataSet->disableControls();
    TBookmark saved = kNoBookmark;
    HGetBookmark(*FDataSet, saved);
    // Enabling the controls sends data events, which may fail: on the
    // normal path it runs after the block, where its error reaches the caller.
    const auto restore = [&] {
        // The position comes back before the controls are enabled, so they do not meet the dataset
        // at the end of the scan.
        HTryGotoBookmark(*FDataSet, saved);
        FDataSet->enableControls();
    };
    {
        // Covers only an error that leaves the scan; the normal path calls restore below. Either
        // way the controls are enabled once for the one disable above.
        TScopeFail restoreAfterError(restore);
        for (FDataSet->first(); !FDataSet->eof(); FDataSet->next()) {
            try {
                const QString key = CurrentKey();
                if (!FDataSetMap.contains(key))
                    FDataSetMap.insert(key, FDataSet->bookmark());
            } catch (const std::exception&) {
                // A record that gives no key is left out.
            }
        }
    }
    restore();
}

void TFastLocate::AddValueToMap()
{
    if (FFields.isEmpty())
        FillFields();
    FDataSetMap.insert(CurrentKey(), FDataSet->bookmark());
}

void TFastLocate::RemoveValueFromMap()
{
    if (FFields.isEmpty())
        FillFields();
    // The key is read from the current record, so call this while the record is still current and
    // holds the values it was filed under. The entry goes whichever record its bookmark belongs
    // to.
    FDataSetMap.remove(CurrentKey());
}

void TFastLocate::FreeBookMarksMap()
{
    FDataSetMap.clear();
}

}  // namespace tb
