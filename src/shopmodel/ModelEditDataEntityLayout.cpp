/*
 * Keeps one layout choice per store for an entity, shown as rows of the store table with the
 * entity's layout joined on. BuildSelectSQL reads the stores, PrepareEditRecord puts the default
 * store's row on top, and InitDataChange turns an edited row into an update, insert or delete of
 * the layout table. The exists column links these steps: it holds 1 for a stored row, 0 for none
 * and kLayoutRowUnknown where nothing was read. The two free functions fill rows while change
 * monitoring is stopped, so that prepared values are not taken for the user's edits.
 */
#include "shopmodel/ModelEditDataEntityLayout.h"

#include "db/SelectSQLBuilder.h"
#include "db/SqlText.h"
#include "foundation/ScopeGuard.h"
#include "model/OCConnectionInfo.h"
#include "model/StoreConnection.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "shopmodel/ProductModelSql.h"

namespace tb {

void SetUnrecordedForAllRows(
    TSharedModelEditDataBase& AModel, const QString& AField, const QVariant& AValue)
{
    // Monitoring stops before the field is looked up; the guard resumes it on the early return and
    // on an exception too.
    AModel.cm().StopMonitoring();
    const TScopeExit resume([&AModel] { AModel.cm().ResumeMonitoring(); });
    TDataSet& data = AModel.DataSet().Data();
    TDataField* field = AModel.GetField(AField);
    if (field == nullptr)
        return;
    // In batch mode this runs for every record over every reference row (a
    // shop's categories): only the rows the last record changed are edited.
    data.disableControls();
    // The loop moves the current row, so its number is kept and set again at the end.
    const qsizetype position = data.recNo();
    const auto restore = [&data, position] {
        data.setRecNo(position);
        data.enableControls();
    };
    {
        // Covers an exception inside the loop; the normal path calls restore below. Either way the
        // controls are enabled again, matching the one disableControls above.
        TScopeFail restoreAfterError(restore);
        for (data.first(); !data.eof(); data.next()) {
            const QVariant current = field->value();
            // Null is compared separately from the value, so that a null field is not mistaken for
            // one that holds 0.
            if (current.isNull() == AValue.isNull() && current == AValue)
                continue;
            data.edit();
            field->setValue(AValue);
            data.post();
        }
    }
    restore();
}

void SetUnrecordedDefaultStoreRow(TSharedModelEditDataBase& AModel, const TOCConnectionInfo& ACi,
    const QList<std::pair<QString, QVariant>>& AValues)
{
    TDataSet& data = AModel.DataSet().Data();
    AModel.cm().StopMonitoring();
    const TScopeExit resume([&AModel] { AModel.cm().ResumeMonitoring(); });
    // In batch mode the rows stay from record to record (LoadIdle): the
    // default store's row is there from the first one.
    if (data.locate(ACi.fnStore_StoreId(), 0)) {
        // A successful locate has already made the default store's row the current one, so it is
        // edited in place and no second one is added.
        data.edit();
    } else {
        // Inserting at the first row puts the default store above the others.
        data.first();
        data.insert();
        AModel.GetField(ACi.fnStore_StoreId())->setValue(0);
        AModel.GetField(ACi.fnStore_Name())->setValue(QStringLiteral("Default"));
    }
    // A name without a field in this dataset is skipped; the other values are still set.
    for (const auto& [field, value] : AValues)
        if (TDataField* f = AModel.GetField(field))
            f->setValue(value);
    data.post();
    data.first();
}

QString TModelEditDataEntityLayoutBase::GetIdFieldName() const
{
    return ci().fnStore_StoreId();
}

QString TModelEditDataEntityLayoutBase::SelectTableName() const
{
    return ci().tnStore();
}

void TModelEditDataEntityLayoutBase::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    const TOCConnectionInfo& c = ci();
    ABuilder.AddSelectField(
        QStringLiteral("t"), QStringList{c.fnStore_StoreId(), c.fnStore_Name()});
    // The store table is the main one here. The entity's id belongs in the join condition: as a
    // WHERE condition it would drop the stores that have no layout row for this entity.
    auto& join = ABuilder.JoinBuilder()
                     .NewLeftJoin(MainTableName(), QStringLiteral("etl"))
                     .AddEqualityCondition(c.fnStore_StoreId(), GetStoreIdFieldName())
                     .AddAnd();
    AddEditedIdCondition(join, GetEntityIdFieldName(), BuildingWithParam(), LoadedId());
    join.CommitJoin();
    // Gives 1 where the join found a layout row and 0 where its store id came back null.
    // InitDataChange chooses the kind of change by this value.
    ABuilder.AddSelectFieldExp(QStringLiteral("IF(ISNULL(etl.")
            + QuoteMySQLIdentifier(GetStoreIdFieldName()) + QStringLiteral("),0,1)"),
        c.fnDFExistsInDb());
    ABuilder.AddSelectField(QStringLiteral("etl"), LayoutIdFieldName());
}

void TModelEditDataEntityLayoutBase::LoadIdle()
{
    // The same -1 that PrepareEditRecord gives the default store's row in batch mode.
    SetUnrecordedForAllRows(*this, LayoutIdFieldName(), -1);
}

void TModelEditDataEntityLayoutBase::PrepareEditRecord()
{
    // The default store is no row of the store table: it comes first, with
    // the entity's layout for it when it has one.
    QVariant layout = 0;
    int exists = 0;
    const QVariant id = Id();
    if (IsIdle() && !NewInBatch()) {
        // Batch mode reads no rows: whether the row is there stays unknown,
        // and a layout set is written whichever it is (InitDataChange).
        layout = -1;
        exists = kLayoutRowUnknown;
    } else if (!id.isNull() && !NewInBatch()) {
        // The joined query cannot return store 0, so its layout is read separately. If the entity
        // has a row there with layout 5, layout becomes 5 and exists 1; with no row both stay 0,
        // as they do for a new record.
        TSelectSQLBuilder query(MainTableName(), ci().Prefix(), QStringLiteral("t"));
        query.AddSelectField(QStringLiteral("t"), LayoutIdFieldName());
        query.AddWhereCondition(QStringLiteral("t"), GetStoreIdFieldName(), 0);
        query.AddWhereCondition(QStringLiteral("t"), GetEntityIdFieldName(), id);
        const auto result = TSharedModelEditDataBase::Store().Connection().query(query.ToString());
        if (result->rowCount() > 0) {
            exists = 1;
            layout = result->value(0, 0);
        }
    }
    // Runs before the base prepares the record, so the default store's row is in place by then.
    SetUnrecordedDefaultStoreRow(
        *this, ci(), {{LayoutIdFieldName(), layout}, {ci().fnDFExistsInDb(), exists}});
    TModelEditDataBaseSecondaryOpenCart::PrepareEditRecord();
}

bool TModelEditDataEntityLayoutBase::InitDataChange(TDataChangeOperator& AChange)
{
    // FindChange also makes the layout the current change, which the next line reads. An edit that
    // leaves the layout alone writes nothing.
    if (!AChange.FindChange(LayoutIdFieldName()))
        return false;
    const QVariant newLayout = AChange.CurrentChange()->NewValue;
    AChange.SetTable(MainTableName());
    // The row comes from the store table but the change goes to the layout table, so its key is
    // rebuilt from the store and the entity.
    AChange.ClearIDs();
    AChange.AddID(GetStoreIdFieldName(), GetFieldValue(ci().fnStore_StoreId()), OneIdCondition());
    AChange.AddID(GetEntityIdFieldName(), CurrentIdPlaceholder(), OneIdCondition());
    const int exists = GetFieldValue(ci().fnDFExistsInDb()).toInt();
    if (exists == 1) {
        AChange.SetKind(TUpdateKind::ukModify);
    } else if (exists == kLayoutRowUnknown) {
        // A row that may be there: replaced, or removed for no layout.
        const bool none = newLayout.isNull() || newLayout.toInt() < 1;
        // For an unknown row, layout 5 gives an insert flagged dcfDeleted, while null, 0 or -1
        // gives a delete.
        AChange.SetKind(none ? TUpdateKind::ukDelete : TUpdateKind::ukInsert);
        if (!none)
            AChange.AddFlag(dcfDeleted);
        // A delete needs just its key, so the changed layout value is taken out.
        if (none)
            AChange.ClearChanges();
    } else {
        // No row was found when loading, so the layout is inserted; null or a value below 1 also
        // sets dcfClear.
        AChange.SetKind(TUpdateKind::ukInsert);
        AChange.AddFlag(dcfDeleted);
        if (newLayout.isNull() || newLayout.toInt() < 1)
            AChange.AddFlag(dcfClear);
    }
    return true;
}

}  // namespace tb
