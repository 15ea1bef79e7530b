/*
 * Passes the calls of the main connection interface on to one connection object, with a store
 * wrapper built on top of it. Construction also registers that connection for the data operators,
 * and destruction withdraws it.
 */
#include "app/TbMainConnection.h"

#include "db/ConnectionController.h"
#include "db/DataOperator.h"
#include "db/TbConnection.h"
#include "platform/mysql/MySqlResult.h"

namespace tb {

// FStore is built from *FConnection, so FConnection must stay declared first: members are
// initialised in declaration order and destroyed in reverse.
TTbMainConnection::TTbMainConnection()
    : FConnection(tb::ConnectionController().CreateStoreDBConnection({})),
      FStore(std::make_unique<tb::TTbStoreConnection>(*FConnection))
{
    // Data operators without a connection of their own run on the main one.
    tb::TDataOperator::SetConnection(FConnection.get());
}

TTbMainConnection::~TTbMainConnection()
{
    // A different connection registered in the meantime stays in place.
    if (tb::TDataOperator::GetConnection() == FConnection.get())
        tb::TDataOperator::SetConnection(nullptr);
}

void TTbMainConnection::BeginReconnect()
{
    FConnection->BeginReconnect();
}

void TTbMainConnection::EndReconnect()
{
    FConnection->EndReconnect();
}

bool TTbMainConnection::IsReconnecting() const
{
    return FConnection->IsReconnecting();
}

void TTbMainConnection::ReinitFromConfigItem(const QString& AConfigItemName)
{
    FConnection->ReinitFromConfigItem(AConfigItemName);
}

void TTbMainConnection::Connect()
{
    FConnection->Connect();
}

void TTbMainConnection::Disconnect()
{
    FConnection->Disconnect();
}

bool TTbMainConnection::Connected() const
{
    return FConnection->Connected();
}

bool TTbMainConnection::CorrectPrefixIfNeed()
{
    return FConnection->CorrectPrefixIfNeed();
}

std::unique_ptr<tb::TMySqlResult> TTbMainConnection::Query(const QString& ASql)
{
    // Table names are normalised here because the inner connection receives the text directly;
    // Execute hands its text unchanged to ExecuteSQL.
    return FConnection->Connection().query(FConnection->NormalizeSQLTableNames(ASql));
}

qint64 TTbMainConnection::Execute(const QString& ASql)
{
    return FConnection->ExecuteSQL(ASql);
}

void TTbMainConnection::UpdateBridgeSettingsFromConfig()
{
    FConnection->UpdateBridgeSettingsFromConfig();
}

}  // namespace tb
