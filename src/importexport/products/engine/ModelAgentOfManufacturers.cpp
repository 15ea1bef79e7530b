/*
 * Resolves manufacturer names from an import to the shop's manufacturer ids, creating a missing
 * manufacturer when that is allowed. The constructor reads the shop's names into a map once, and
 * later lookups are answered from that map without a query. Created names enter the same map and
 * are also recorded against the current row, so BeginRow has to come before a row's lookups.
 * DropRowEntries uses that record to take a rejected row's manufacturers out of the shop and the
 * map again.
 */
#include "importexport/products/engine/ModelAgentOfManufacturers.h"

#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "model/ShopText.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"

namespace tb {

TModelAgentOfManufacturers::TModelAgentOfManufacturers(TTbConnection& AConnection)
    : FConnection(AConnection)
{
    // Rows come in ascending id order and a later insert replaces an earlier one, so of two
    // manufacturers with the same trimmed name the higher id is found.
    std::unique_ptr<TMySqlResult> rows =
        FConnection.Connection().query(FConnection.NormalizeSQLTableNames(
            QStringLiteral("SELECT `manufacturer_id`, `name` FROM `/*PREFIX*/manufacturer` "
                           "ORDER BY `manufacturer_id`")));
    // Stored with surrounding blanks (typed so in the admin) the name is
    // still the one a cell gives without them.
    for (qsizetype row = 0; row < rows->rowCount(); ++row)
        FMap.insert(DecodeShopText(rows->text(row, 1)).trimmed(), rows->text(row, 0).toInt());
}

int TModelAgentOfManufacturers::GetManufacturerIDByName(const QString& AName)
{
    // A cell's surrounding blanks are no part of the name.
    const QString name = AName.trimmed();
    if (name.isEmpty())
        return -1;
    const auto found = FMap.constFind(name);
    if (found != FMap.constEnd()) {
        // A name leaves the record as soon as a second row uses it. If row 5 creates a
        // manufacturer and row 7 finds it, dropping row 5 no longer deletes it.
        const auto created = FCreatedForRow.find(name);
        if (created != FCreatedForRow.end() && created.value() != FRow)
            FCreatedForRow.erase(created);  // another row links to it now
        return found.value();
    }
    return FNeedCreate ? CreateManufacturer(name) : -1;
}

// Expects a trimmed, non-empty name, since it becomes the map key as it stands. The name is
// recorded only after both INSERTs succeed, so after a failure the next row with that name tries
// again.
int TModelAgentOfManufacturers::CreateManufacturer(const QString& AName)
{
    TMySqlConnection& connection = FConnection.Connection();
    int id = -1;
    try {
        // The admin's form: no image, sort order 0, shown in the default store.
        connection.execute(FConnection.NormalizeSQLTableNames(
            QStringLiteral("INSERT INTO `/*PREFIX*/manufacturer` (`name`, `image`, `sort_order`) "
                           "VALUES (%1, '', 0)")
                .arg(connection.quoteString(EscapeShopText(AName)))));
        id = int(connection.lastInsertId());
        if (id <= 0)
            throw Exception(QStringLiteral("the server gave the new row no id"));
        connection.execute(FConnection.NormalizeSQLTableNames(
            QStringLiteral("INSERT IGNORE INTO `/*PREFIX*/manufacturer_to_store` "
                           "(`manufacturer_id`, `store_id`) VALUES (%1, 0)")
                .arg(id)));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelAgentOfManufacturers.CreateManufacturer"));
        // Both texts go into one arg call, so a "%2" inside the name is not taken for a
        // placeholder.
        FWarnings.append(QStringLiteral("The manufacturer \"%1\" could not be created: %2")
                             .arg(AName, ExceptionText(e)));
        // Still -1 when the first INSERT itself failed, and then there is nothing to delete.
        if (id > 0) {
            // Half made: take the row out again, so no product names it.
            try {
                connection.execute(FConnection.NormalizeSQLTableNames(
                    QStringLiteral("DELETE FROM `/*PREFIX*/manufacturer` "
                                   "WHERE `manufacturer_id` = %1")
                        .arg(id)));
            } catch (const std::exception& e2) {
                LogException(e2, QStringLiteral("TModelAgentOfManufacturers.CreateManufacturer"));
            }
        }
        return -1;
    }
    FMap.insert(AName, id);
    FCreatedForRow.insert(AName, FRow);
    return id;
}

void TModelAgentOfManufacturers::BeginRow(int ARow)
{
    FRow = ARow;
}

void TModelAgentOfManufacturers::DropRowEntries(int ARow)
{
    QStringList ids;
    for (auto it = FCreatedForRow.begin(); it != FCreatedForRow.end();) {
        if (it.value() != ARow) {
            ++it;
            continue;
        }
        // The id is taken while the iterator still holds the key, before the erase below
        // invalidates it.
        ids.append(QString::number(FMap.take(it.key())));
        it = FCreatedForRow.erase(it);
    }
    if (ids.isEmpty())
        return;
    // One by one: a table a shop lacks stops no other delete.
    for (const char* table : {"manufacturer_to_store", "manufacturer"}) {
        try {
            FConnection.Connection().execute(FConnection.NormalizeSQLTableNames(
                QStringLiteral("DELETE FROM `/*PREFIX*/%1` WHERE `manufacturer_id` IN (%2)")
                    .arg(QLatin1String(table), ids.join(u','))));
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TModelAgentOfManufacturers.DropRowEntries"));
        }
    }
}

QStringList TModelAgentOfManufacturers::TakeWarnings()
{
    return std::exchange(FWarnings, {});
}

}  // namespace tb
