/*
 * Gives a read model its metadata, connection and prefix by asking the connection information at
 * each call, so an existing model follows a reconnect without being rebuilt.
 */
#include "model/ConnectionInfoSharedModelGetDataBase.h"

#include "foundation/Exception.h"
#include "model/StoreConnection.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"

#include <stdexcept>

namespace tb {

TConnectionInfoSharedModelGetDataBase::TConnectionInfoSharedModelGetDataBase(QObject* AOwner)
    : TSharedModelGetDataBase(AOwner), Fci(GetConnectionInfo(AOwner))
{
    // Refused here, so that the methods below can use Fci without a test.
    if (Fci == nullptr)
        throw EProgrammingError(QStringLiteral("a read model needs a connection information"));
}

TDatabaseInfo* TConnectionInfoSharedModelGetDataBase::GetDatabaseInfo() const
{
    return Fci->dbi();
}

TMySqlConnection& TConnectionInfoSharedModelGetDataBase::GetConnection() const
{
    // A connection information exists before its first Initialize, and until then smc() is null.
    if (Fci->smc() == nullptr)
        throw EProgrammingError(
            QStringLiteral("the connection information has no store connection"));
    return Fci->smc()->Connection();
}

QString TConnectionInfoSharedModelGetDataBase::GetTablePrefix() const
{
    return Fci->Prefix();
}

bool TConnectionInfoSharedModelGetDataBase::IsShopTextField(const QString& AField) const
{
    // The main-table test comes first because StoresTextEscaped is asked about the main table's
    // name, which would be wrong for a column of another table.
    return Fci && IsMainTableField(AField) && Fci->StoresTextEscaped(GetMainTableName(), AField);
}

void TConnectionInfoSharedModelGetDataBase::OpenQuery(TTbModelQuery& AQuery)
{
    AQuery.Open(RunQuery(AQuery.SQL()));
}

int TConnectionInfoSharedModelGetDataBase::GetAutoIncrementId()
{
    return NextIdFromServer(
        GetConnection(), GetTablePrefix() + GetMainTableName(), GetIdFieldName());
}

}  // namespace tb
