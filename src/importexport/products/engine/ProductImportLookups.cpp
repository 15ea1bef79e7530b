/*
 * Reads the shop's manufacturers with one query and gives them as pairs of id and name.
 */
#include "importexport/products/engine/ProductImportLookups.h"

#include "db/TbConnection.h"
#include "model/ShopText.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"

namespace tb {

QList<QPair<int, QString>> ReadManufacturerChoices(TTbConnection& AConnection)
{
    std::unique_ptr<TMySqlResult> rows =
        AConnection.Connection().query(AConnection.NormalizeSQLTableNames(
            QStringLiteral("SELECT `manufacturer_id`,`name` FROM `/*PREFIX*/manufacturer`")));
    QList<QPair<int, QString>> choices;
    // The column numbers follow the SELECT, 0 for the id and 1 for the name; an empty table gives
    // an empty list.
    for (qsizetype row = 0; row < rows->rowCount(); ++row)
        choices.append({rows->text(row, 0).toInt(), DecodeShopText(rows->text(row, 1))});
    return choices;
}

}  // namespace tb
