/*
 * Turns local edits of a child table's rows into change items and fits those items to the server
 * when they are posted. Adding or deleting a row changes the dataset and commits an item through
 * cm(). A post first clears the numbering, then PrepareChangeForPost gives each insert item its
 * final id through GetMappedId, which draws fresh numbers from GetIdForInsert. FMaxId below zero
 * means that no number has been read yet. The filter link model instead replaces its items with
 * new ones keyed by two columns.
 */
#include "shopmodel/ModelEditDataMultiRecordBase.h"

#include "db/SelectSQLBuilder.h"
#include "foundation/Exception.h"
#include "foundation/ScopeGuard.h"
#include "model/OCConnectionInfo.h"
#include "platform/dataset/DataField.h"

#include <stdexcept>

namespace tb {

namespace {

TOCConnectionInfo& ShopInfo(TConnectionInfoBase* AInfo)
{
    auto* shop = dynamic_cast<TOCConnectionInfo*>(AInfo);
    if (shop == nullptr)
        throw EProgrammingError(
            QStringLiteral("a shop edit model needs the shop connection information"));
    return *shop;
}

}  // namespace

// --- Multi-row child models -------------------------------------------------------

void TSharedModelEditDataMultiRecordBase::CreateChildModels()
{
    TSharedModelEditDataBase::CreateChildModels();
    FIdMap.clear();
    // Deletes are keyed by this list; a model whose rows need more than the id to be told apart
    // can add fields through IdFieldList().
    FIdFieldList = QStringList{IdFieldName()};
    FMaxId = -1;
}

void TSharedModelEditDataMultiRecordBase::BeforeCollectChanges()
{
    TSharedModelEditDataBase::BeforeCollectChanges();
    // Every post numbers its new rows afresh from the server: ids taken by
    // an earlier, failed post or by another writer since are not reused.
    FIdMap.clear();
    FMaxId = -1;
}

// Empties the dataset directly and not through DeleteRecord, which would commit a delete item for
// every row.
void TSharedModelEditDataMultiRecordBase::LoadIdle()
{
    TDataSet& data = DataSet().Data();
    while (!data.isEmpty()) {
        data.first();
        data.deleteRecord();
    }
}

void TSharedModelEditDataMultiRecordBase::PrepareEditRecord()
{
    FInsertPreformed = false;
    for (TSharedModelEditDataBase* child : Children())
        if (!child->LeftOutOfBatch())
            child->StartEditing(false);
}

void TSharedModelEditDataMultiRecordBase::ResetEditing(bool ACancel)
{
    TSharedModelEditDataBase::ResetEditing(ACancel);
    FInsertPreformed = false;
}

bool TSharedModelEditDataMultiRecordBase::InitDataChange(TDataChangeOperator& AChange)
{
    AChange.SetKind(CurrentKind());
    AChange.SetTable(MainTableName());
    AChange.AddID(IdFieldName(), GetFieldValue(IdFieldName()), OneIdCondition());
    return true;
}

// The first call of a post takes its number from the base class and later calls count on from it:
// 57, then 58, 59. An idle model asks the base class at every call, and so does the call after a
// negative answer.
int TSharedModelEditDataMultiRecordBase::GetIdForInsert()
{
    if (FMaxId < 0 || IsIdle())
        FMaxId = TSharedModelEditDataBase::GetIdForInsert();
    else
        ++FMaxId;
    return FMaxId;
}

int TSharedModelEditDataMultiRecordBase::GetMappedId(int ARowId, int AParentId)
{
    // The separator keeps the pair 1 and 23 apart from 12 and 3. Row -1 posted for parents 12 and
    // 13 has the keys "-1|12" and "-1|13" and gets two ids; asking again for the same pair gives
    // the first answer back.
    const QString key = QString::number(ARowId) + u'|' + QString::number(AParentId);
    const auto it = FIdMap.constFind(key);
    if (it != FIdMap.cend())
        return it.value();
    const int id = GetIdForInsert();
    FIdMap.insert(key, id);
    return id;
}

int TSharedModelEditDataMultiRecordBase::InsertRecord()
{
    // Provisional ids are negative: they never meet a stored row's id, and
    // the post gives every new row its final one.
    const int id = --FProvisionalId;
    InsertRecord(id);
    return id;
}

void TSharedModelEditDataMultiRecordBase::InsertRecord(int AId)
{
    TDataSet& data = DataSet().Data();
    data.append();
    // Runs once on either path: through the scope guard when the set-up throws, or by the call at
    // the end.
    const auto finish = [&] {
        SetCurrentKind(TUpdateKind::ukModify);
        FInsertPreformed = true;
        data.post();
    };
    {
        // The record is posted also when its set-up fails, as an ordinary modified one.
        TScopeFail finishAfterError(finish);
        // The key is set unmonitored, so that it is not recorded as a field change: the item
        // carries it as its id.
        cm().StopMonitoring();
        if (TDataField* key = GetField(IdFieldName()))
            key->setValue(AId);
        cm().ResumeMonitoring();
        // InitDataChange copies this kind into the item, so it must be set first. InitNewRecord
        // comes after the commit, with monitoring on again.
        SetCurrentKind(TUpdateKind::ukInsert);
        TDataChangeOperator& dco = cm().dco();
        dco.New(this);
        if (InitDataChange(dco))
            CommitCurrentChange();
        InitNewRecord();
    }
    finish();
}

void TSharedModelEditDataMultiRecordBase::DeleteRecord()
{
    TDataSet& data = DataSet().Data();
    if (!data.isOpen() || data.isEmpty() || data.state() == dsInsert)
        return;
    DoBeforeDeleteRecord();
    TDataChangeOperator& dco = cm().dco();
    dco.New(this);
    dco.SetKind(TUpdateKind::ukDelete);
    dco.SetTable(MainTableName());
    for (const QString& field : FIdFieldList)
        dco.AddID(field, GetFieldValue(field), OneIdCondition());
    // The key values are read from the current row, so the item must be complete before the row
    // goes.
    CommitCurrentChange();
    data.deleteRecord();
}

void TSharedModelEditDataMultiRecordBase::DeleteRecords(const QList<int>& AIds)
{
    TDataSet& data = DataSet().Data();
    if (!data.isOpen())
        return;
    ForEachRowFromLast(data, [&] {
        bool ok = false;
        const int id = GetFieldValue(IdFieldName()).toString().toInt(&ok);
        if (AIds.contains(ok ? id : -1))
            DeleteRecord();
    });
}

void ForEachRowFromLast(TDataSet& AData, const std::function<void()>& AStep)
{
    const qsizetype position = AData.recNo();
    AData.disableControls();
    const auto restore = [&] {
        AData.setRecNo(position);
        AData.enableControls();
    };
    {
        TScopeFail restoreAfterError(restore);
        // The count is read once. With five rows, deleting row 4 moves the old row 5 into its
        // place, which has been visited already, while rows 3 to 1 keep their numbers.
        for (qsizetype recNo = AData.recordCount(); recNo >= 1; --recNo) {
            AData.setRecNo(recNo);
            AStep();
        }
    }
    restore();
}

void TSharedModelEditDataMultiRecordBase::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    TSharedModelEditDataBase::PrepareChangeForPost(AChange, AId, AHandled);
    // Only insert items of the model's own table are renumbered; modify and delete items keep the
    // ids they carry.
    if (!AChange.KindIs(TUpdateKind::ukInsert) || !AChange.TableIs(MainTableName())
        || !FInsertPreformed)
        return;
    if (!IsRoot())
        AChange.AddID(Root()->IdFieldName(), AId, OneIdCondition());
    if (AChange.FindID(IdFieldName())) {
        TDataChangeID* id = AChange.CurrentID();
        bool ok = false;
        const int rowId = id->Value.toString().toInt(&ok);
        // Tables keyed by what the row refers to (attributes, filters) take
        // no id of their own: their key stays.
        const int mapped = ok ? GetMappedId(rowId, AId) : -1;
        if (mapped >= 0)
            id->Value = mapped;
    }
}

// --- Shop bases ---------------------------------------------------------------------

TOCConnectionInfo& TOCModelEditDataMultiRecordBase::ci() const
{
    return ShopInfo(Fci);
}

void TOCModelEditDataFilterLinkBase::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    const TOCConnectionInfo& c = ci();
    const int language = c.CurrentLanguageId();
    ABuilder.AddSelectField(
        QStringLiteral("t"), QStringList{GetOwnerFieldName(), GetIdFieldName()});
    // Both joins are inner: a link drops out of the list when its filter, or the filter's group,
    // has no name row in the current language.
    ABuilder.JoinBuilder()
        .NewInnerJoin(c.tnFilterDescription(), QStringLiteral("fd"))
        .AddEqualityCondition(GetIdFieldName(), c.fnFilterDescription_FilterId())
        .AddAnd()
        .AddJoinTableCondition(c.fnFilterDescription_LanguageId(), language)
        .CommitJoin();
    ABuilder.JoinBuilder()
        .NewInnerJoin(c.tnFilterGroupDescription(), QStringLiteral("fgd"))
        .AddJoinTableCondition(c.fnFilterGroupDescription_FilterGroupId(), QStringLiteral("fd"),
            c.fnFilterDescription_FilterGroupId())
        .AddAnd()
        .AddJoinTableCondition(c.fnFilterGroupDescription_LanguageId(), language)
        .CommitJoin();
    ABuilder.AddSelectField(QStringLiteral("fgd"), c.fnFilterGroupDescription_FilterGroupId());
    ABuilder.AddSelectField(QStringLiteral("fd"), c.fnFilterDescription_Name());
    ABuilder.AddSelectField(QStringLiteral("fgd"), c.fnFilterGroupDescription_Name(),
        c.fnFilterGroupDescription_NameDF());
    if (Parent() != nullptr)
        AddKeyCondition(ABuilder);
}

void TOCModelEditDataFilterLinkBase::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    TOCModelEditDataMultiRecordBase::PrepareChangeForPost(AChange, AId, AHandled);
    if (AHandled || !AChange.TableIs(GetMainTableName()))
        return;
    // The item is not posted as it stands: it counts as handled, and a new one with both keys goes
    // to the same change manager.
    AHandled = true;
    TChangesManager* target = AChange.ChangesManager();
    if (!target || !AChange.FindID(GetIdFieldName()))
        return;
    const QVariant filter = AChange.CurrentID()->Value;
    // The link belongs to the record being posted, unless the item itself carries a new value for
    // the owner column.
    QVariant owner = AId;
    if (AChange.FindChange(GetOwnerFieldName()))
        owner = AChange.CurrentChange()->NewValue;
    TDataChangeOperator row;
    InitFilterLinkChange(row, this, AChange.Item.Kind, GetMainTableName(), GetOwnerFieldName(),
        owner, GetIdFieldName(), filter);
    target->Commit(row.Item);
}

void InitFilterLinkChange(TDataChangeOperator& AChange, TChangeSender ASender, TUpdateKind AKind,
    const QString& ATable, const QString& AOwnerField, const QVariant& AOwner,
    const QString& AFilterField, const QVariant& AFilter)
{
    AChange.New(ASender);
    AChange.SetKind(AKind);
    AChange.SetTable(ATable);
    // Both keys stand between the condition's quotes, where the applier
    // escapes a text value on the connection.
    AChange.AddID(AOwnerField, AOwner, OneIdCondition());
    AChange.AddID(AFilterField, AFilter, OneIdCondition());
}

}  // namespace tb
