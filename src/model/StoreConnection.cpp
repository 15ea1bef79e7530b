/*
 * Runs model statements on a store's client connection after expanding the table prefix, and
 * forwards the adapter's calls to the store connection it currently points at. OpenQuery goes
 * through the virtual Query, so an override of Query also decides what datasets are built from.
 */
#include "model/StoreConnection.h"

#include "db/DatabaseInfo.h"
#include "db/TbConnection.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlDataSet.h"
#include "platform/mysql/MySqlResult.h"

namespace tb {

std::unique_ptr<TMySqlResult> IStoreConnection::Query(const QString& ASQL)
{
    return Connection().query(DatabaseInfo().ExpandPrefix(ASQL));
}

std::unique_ptr<TDataSet> IStoreConnection::OpenQuery(const QString& ASQL)
{
    return mySqlDataSet(Query(ASQL));
}

int NextIdFromServer(
    TMySqlConnection& AConnection, const QString& AFullTableName, const QString& AFieldName)
{
    const auto result = AConnection.query(QStringLiteral("SELECT MAX(")
        + TMySqlConnection::quoteIdentifier(AFieldName) + QStringLiteral(") FROM ")
        + TMySqlConnection::quoteIdentifier(AFullTableName));
    // MAX over an empty table still gives one row, holding NULL, so the null test is what yields
    // 1.
    const bool none = result->rowCount() == 0 || result->isNull(0, 0);
    return none ? 1 : result->text(0, 0).toInt() + 1;
}

TMySqlConnection& TTbStoreConnection::Connection()
{
    return FConnection->Connection();
}

TDatabaseInfo& TTbStoreConnection::DatabaseInfo()
{
    return FConnection->DatabaseInfo();
}

TConfigItem* TTbStoreConnection::Profile() const
{
    return FConnection->ConfigItem();
}

bool TTbStoreConnection::IsReconnecting() const
{
    return FConnection->IsReconnecting();
}

}  // namespace tb
