#include "ui/ModelGetDataRowSource.h"

#include "foundation/Exception.h"
#include "foundation/ScopeGuard.h"
#include "model/SharedModelGetDataBase.h"
#include "model/StoreConnection.h"
#include "platform/dataset/DataSet.h"
#include "platform/mysql/MySqlResult.h"

#include <stdexcept>

namespace tb {

TModelGetDataRowSource::TModelGetDataRowSource(
    TSharedModelGetDataBase& AModel, IStoreConnection& AStore)
    : FModel(AModel), FStore(AStore), FLoaded(&AModel.DataSet().Data())
{
    // Values changed in the loaded rows repaint; new rows come with the displayer's refresh.
    FLoaded.setOnChanged([this](bool reload) {
        if (!reload)
            changed(false);
    });
}

void TModelGetDataRowSource::SetRows(qsizetype ARows)
{
    FRows = std::max<qsizetype>(0, ARows);
}

TGridRows TModelGetDataRowSource::gridFetch(qsizetype first, qsizetype count)
{
    const qsizetype requested = count;
    const qsizetype loaded = FModel.Active() ? FModel.RecordCount() : 0;
    count = std::min(count, FRows - first);
    if (count <= 0)
        return {};
    if (first + count <= loaded)
        return FLoaded.gridFetch(first, count);
    if (first % requested != 0)
        throw EProgrammingError(QStringLiteral("grid blocks are read at multiples of their size"));
    ++FBlockStatements;
    // The model's own statement with its page set to the block: the same
    // filters, joins and order as the loaded rows.
    const int savedRows = FModel.RowsPerPage();
    const int savedPage = FModel.PageNumber();
    FModel.SetRowsPerPage(int(requested));
    FModel.SetPageNumber(int(first / requested) + 1);
    QString sql;
    {
        const TScopeExit restore([&] {
            FModel.SetRowsPerPage(savedRows);
            FModel.SetPageNumber(savedPage);
        });
        sql = FModel.GetMainSql();
    }
    std::shared_ptr<TMySqlResult> rows = FStore.Query(sql);
    TGridRows result;
    result.fields = rows->fields().names();
    result.rows = std::move(rows);
    return result;
}

}  // namespace tb
