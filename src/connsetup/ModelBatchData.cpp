#include "connsetup/ModelBatchData.h"

#include "db/BridgeController.h"
#include "foundation/ScopeGuard.h"

namespace tb {

namespace {

QList<TDataFieldDef> BatchDataFields()
{
    TDataFieldDef id;
    id.name = TModelBatchData::IdField;
    id.dataType = ftLargeint;
    id.primaryKey = true;
    TDataFieldDef sql;
    sql.name = TModelBatchData::SqlField;
    sql.dataType = ftWideMemo;
    return {id, sql};
}

}  // namespace

TModelBatchData::TModelBatchData(TBridgeController* AController) : FController(AController)
{
    for (const TDataFieldDef& def : BatchDataFields())
        FRows.addFieldDef(def);
}

void TModelBatchData::SetController(TBridgeController* AController)
{
    if (AController == FController)
        return;
    Close();
    FController = AController;
}

bool TModelBatchData::IsBatchDataExists()
{
    return FController && FController->IsBatchDataExists();
}

int TModelBatchData::BatchDataRecordsCount()
{
    return FController ? FController->BatchDataRecordsCount() : 0;
}

void TModelBatchData::Load(int ARows, int AOffset)
{
    if (!FController) {
        Close();
        return;
    }
    const QList<TBatchDataRow> rows = FController->Store().ReadPage(ARows, AOffset);
    if (!FRows.isOpen())
        FRows.open();
    FRows.disableControls();
    {
        const TScopeFail enable([this] { FRows.enableControls(); });
        FRows.emptyTable();
        for (const TBatchDataRow& row : rows)
            FRows.appendRecord({row.id, row.sql});
        FRows.first();
    }
    FRows.enableControls();
}

void TModelBatchData::Close()
{
    FRows.close();
}

qint64 TModelBatchData::IdAt(int ARow) const
{
    if (!FRows.isOpen() || ARow < 0 || ARow >= FRows.recordCount())
        return 0;
    return FRows.value(ARow, 0).toLongLong();
}

QString TModelBatchData::SqlAt(int ARow) const
{
    if (!FRows.isOpen() || ARow < 0 || ARow >= FRows.recordCount())
        return {};
    return FRows.value(ARow, 1).toString();
}

void TModelBatchData::UpdateSql(qint64 AId, const QString& ASql)
{
    if (FController)
        FController->Store().UpdateSql(AId, ASql);
}

void TModelBatchData::DeleteIds(const QList<qint64>& AIds)
{
    if (FController)
        FController->DeletePartOfBatchData(AIds);
}

void TModelBatchData::Clear()
{
    if (FController)
        FController->ClearBatchData();
}

}  // namespace tb
