/*
 * Fills a dataset from a query result in two steps: the column metadata is translated into field
 * definitions, then the result moves in as the read-only row store. The definitions are separate
 * copies.
 */
#include "platform/mysql/MySqlDataSet.h"

namespace tb {

QList<TDataFieldDef> mySqlFieldDefs(const TMySqlFields& fields)
{
    QList<TDataFieldDef> defs;
    defs.reserve(fields.count());
    for (const TMySqlField& f : fields.list()) {
        TDataFieldDef d;
        d.name = f.name;
        d.dataType = f.dataType();
        d.size = static_cast<qint64>(f.length);
        d.precision = static_cast<int>(f.decimals);
        d.autoIncrement = f.isAutoIncrement();
        d.primaryKey = f.isPrimaryKey();
        // The server fills an auto-increment column itself.
        d.required = f.isNotNull() && !d.autoIncrement;
        // Where the column really comes from, whatever alias the query gave it; an expression has
        // no underlying column, so its origin column stays empty.
        d.originTable = f.orgTable;
        d.originColumn = f.orgName;
        d.originDatabase = f.database;
        defs.append(d);
    }
    return defs;
}

std::unique_ptr<TDataSet> mySqlDataSet(std::unique_ptr<TMySqlResult> result)
{
    // Has to come before the move in the next statement: after that, result is null and its fields
    // are out of reach.
    QList<TDataFieldDef> defs = mySqlFieldDefs(result->fields());
    return std::make_unique<TDataSet>(
        std::shared_ptr<const TDataRows>(std::move(result)), std::move(defs));
}

std::unique_ptr<TDataSet> openMySqlDataSet(
    TMySqlConnection& connection, const QString& sql, const TMySqlStatementSender* sender)
{
    return mySqlDataSet(connection.query(sql, sender));
}

}  // namespace tb
