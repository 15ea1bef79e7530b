/*
 * Builds in-memory tables field by field and walks datasets record by record. Fields are declared
 * while the table is closed, and the two constructors that take field lists open it at the end.
 * Value access goes by field name and tolerates a missing field or record. Among the free
 * functions, HIterate is the common walk: HSetAll and the AddFromDataSet pair pass it a predicate
 * that returns false, so that it visits every record, while the removal pair runs its own loop.
 */
#include "db/TbMemData.h"

#include "foundation/IntList.h"
#include "foundation/ScopeGuard.h"

namespace tb {

TTbMemData::TTbMemData(const QList<TFieldType>& AFieldTypes, const QStringList& AFieldNames)
{
    const qsizetype n = std::min(AFieldTypes.size(), AFieldNames.size());
    for (qsizetype i = 0; i < n; ++i)
        CreateField(AFieldNames[i], AFieldTypes[i]);
    open();
}

TTbMemData::TTbMemData(const QList<int>& AFieldSizes, const QList<TFieldType>& AFieldTypes,
    const QStringList& AFieldNames)
{
    const qsizetype n = std::min(AFieldTypes.size(), AFieldNames.size());
    // A size list shorter than the fields yields -1 for the rest, which CreateField stores as size
    // 0.
    for (qsizetype i = 0; i < n; ++i)
        CreateField(AFieldNames[i], AFieldTypes[i], AFieldSizes.value(i, -1));
    open();
}

// Works only on a closed table. The current-field flag is dropped first, so every refusal leaves
// CurrentField() null instead of pointing at the field before. Names are trimmed and compared
// without case: after "Name", a call with " name " returns false and adds nothing.
bool TTbMemData::CreateField(const QString& AFieldName, TFieldType AFieldType, int AFieldSize)
{
    FHasCurrentField = false;
    const QString name = AFieldName.trimmed();
    if (isOpen() || name.isEmpty() || !fieldTypeMetaType(AFieldType).isValid())
        return false;
    for (const TDataFieldDef& d : fieldDefs())
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    addFieldDef(fieldDef(name, AFieldType, AFieldSize >= 0 ? AFieldSize : 0));
    FHasCurrentField = true;
    return true;
}

bool TTbMemData::CreateWideStringField(const QString& AFieldName, int ASize)
{
    return CreateField(AFieldName, ftWideString, ASize);
}

QVariant TTbMemData::GetFieldValue(const QString& AFieldName) const
{
    const TDataField* f = findField(AFieldName);
    if (!f || isEmpty())
        return {};
    return f->value();
}

// ADef covers a missing field, an empty table and a Null value alike, since GetFieldValue gives
// Null for all three.
QString TTbMemData::FieldValueAsString(const QString& AFieldName, const QString& ADef) const
{
    const QVariant v = GetFieldValue(AFieldName);
    return v.isNull() ? ADef : TDataField::textOf(v);
}

void TTbMemData::SetFieldValue(const QString& AFieldName, const QVariant& AValue)
{
    TDataField* f = findField(AFieldName);
    // An insert into an empty table has no stored record yet, so the dsInsert state is let
    // through. Otherwise a missing field or record makes the call do nothing.
    if (!f || (isEmpty() && state() != dsInsert))
        return;
    if (!isEditing())
        edit();
    f->setValue(AValue);
}

void TTbMemData::SetValueInAllRecords(const QString& AFieldName, const QVariant& AValue)
{
    DisableControlsAndSavePos();
    {
        // When a post throws halfway, the open edit is cancelled before the position moves and the
        // controls come back on. Records already posted keep the new value.
        TScopeFail restore([this] {
            cancel();
            EnableControlsAndRestorePos();
        });
        for (first(); !eof(); next()) {
            SetFieldValue(AFieldName, AValue);
            post();
        }
    }
    EnableControlsAndRestorePos();
}

void TTbMemData::DisableControlsAndSavePos()
{
    // There is one slot for the position, so a nested pair of these calls would overwrite the
    // outer one.
    FSavedPos = recNo();
    disableControls();
}

void TTbMemData::EnableControlsAndRestorePos()
{
    // The cursor moves while controls are still disabled, so they wake up on the final record.
    // Zero means no record was current.
    if (FSavedPos > 0)
        setRecNo(FSavedPos);
    enableControls();
}

void TTbMemData::dataEvent(TDataEvent event, qintptr info)
{
    // The dataset handles the event first, so the observer sees its state afterwards.
    TMemDataSet::dataEvent(event, info);
    if (FOnDataEvent)
        FOnDataEvent(event, info);
}

bool HIsEditing(const TDataSet& ADataSet)
{
    return ADataSet.isEditing();
}

void HEdit(TDataSet& ADataSet)
{
    if (!HIsEditing(ADataSet))
        ADataSet.edit();
}

bool HGetBookmark(const TDataSet& ADataSet, TBookmark& ABookmark)
{
    // Set before the open check, so a caller that ignores the result still holds a defined value.
    ABookmark = kNoBookmark;
    if (!ADataSet.isOpen())
        return false;
    ABookmark = ADataSet.bookmark();
    return true;
}

bool HGotoValidBookmark(TDataSet& ADataSet, TBookmark ABookmark)
{
    const bool valid = ADataSet.bookmarkValid(ABookmark);
    if (valid)
        ADataSet.gotoBookmark(ABookmark);
    return valid;
}

bool HTryGotoBookmark(TDataSet& ADataSet, TBookmark ABookmark)
{
    if (!ADataSet.isOpen())
        return false;
    try {
        return HGotoValidBookmark(ADataSet, ABookmark);
    } catch (const std::exception&) {
        return true;
    }
}

// Stops at the first record for which APredicate returns true. Without ARestorePosition the cursor
// stays on that match; with it, the caller learns only that there was one.
bool HIterate(TDataSet& ADataSet, const std::function<bool(TDataSet&)>& APredicate,
    bool ADisableControls, bool ARestorePosition)
{
    if (!ADataSet.isOpen())
        return false;
    if (ADisableControls)
        ADataSet.disableControls();
    const TBookmark mark = ADataSet.bookmark();
    const auto finish = [&] {
        // The predicate may have changed the records, so the mark is tested again before the jump.
        if (ARestorePosition && ADataSet.bookmarkValid(mark))
            ADataSet.gotoBookmark(mark);
        if (ADisableControls)
            ADataSet.enableControls();
    };
    bool found = false;
    {
        // Covers the way out by exception only; the normal way calls finish() itself below, so it
        // runs once in either case.
        TScopeFail finishAfterError(finish);
        for (ADataSet.first(); !ADataSet.eof(); ADataSet.next()) {
            if (APredicate(ADataSet)) {
                found = true;
                break;
            }
        }
    }
    finish();
    return found;
}

void HSetAll(TDataField& AField, const QVariant& AValue)
{
    TDataSet& ds = AField.dataSet();
    HIterate(
        ds,
        [&](TDataSet& d) {
            HEdit(d);
            AField.setValue(AValue);
            d.post();
            return false;
        },
        true, true);
}

namespace {

TDataField* FieldAt(TDataSet& ADataSet, int AFieldIndex)
{
    // A null result is what the callers take as "no such field", so -1 and an index equal to the
    // field count both end in no work.
    return AFieldIndex >= 0 && AFieldIndex < ADataSet.fieldCount() ? &ADataSet.field(AFieldIndex)
                                                                   : nullptr;
}

void AddFromField(TIntList& AList, TDataSet& ADataSet, TDataField* AField)
{
    if (!AField)
        return;
    HIterate(
        ADataSet,
        [&](TDataSet&) {
            // Null is skipped here, whereas RemoveByField throws on it.
            if (!AField->isNull())
                AList.Add(static_cast<qint32>(AField->asInteger()));
            return false;
        },
        true, true);
}

void RemoveByField(TIntList& AList, TDataSet& ADataSet, TDataField* AField)
{
    if (!AField || !ADataSet.isOpen())
        return;
    for (ADataSet.first(); !ADataSet.eof(); ADataSet.next()) {
        if (AField->isNull())
            throw TDataSetError(
                QStringLiteral("Field '%1' holds no integer value").arg(AField->fieldName()));
        // One record takes out one entry: the list 5, 7, 5 and a single record with 5 leave 7, 5.
        // Ids not in the list are passed over, and entries removed before a Null is met stay
        // removed.
        const qsizetype at = AList.indexOf(static_cast<qint32>(AField->asInteger()));
        if (at >= 0)
            AList.removeAt(at);
    }
}

}  // namespace

void AddFromDataSet(TIntList& AList, TDataSet& ADataSet, const QString& AFieldName)
{
    AddFromField(AList, ADataSet, ADataSet.findField(AFieldName));
}

void AddFromDataSet(TIntList& AList, TDataSet& ADataSet, int AFieldIndex)
{
    AddFromField(AList, ADataSet, FieldAt(ADataSet, AFieldIndex));
}

void RemoveFromDataSet(TIntList& AList, TDataSet& ADataSet, const QString& AFieldName)
{
    RemoveByField(AList, ADataSet, ADataSet.findField(AFieldName));
}

void RemoveFromDataSet(TIntList& AList, TDataSet& ADataSet, int AFieldIndex)
{
    RemoveByField(AList, ADataSet, FieldAt(ADataSet, AFieldIndex));
}

}  // namespace tb
