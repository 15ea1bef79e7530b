#include "app/TbMainConnection.h"

#include "db/ConnectionController.h"
#include "db/TbConnection.h"
#include "platform/mysql/MySqlResult.h"

namespace {

// The store connection as the model layer reads it; the profile is looked
// up by name each time, so a rebind or a deleted profile is never stale.
class TMainStoreConnection final : public tb::IStoreConnection {
public:
    explicit TMainStoreConnection(tb::TTbConnection& AConnection) : FConnection(AConnection) { }
    tb::TMySqlConnection& Connection() override { return FConnection.Connection(); }
    tb::TDatabaseInfo& DatabaseInfo() override { return FConnection.DatabaseInfo(); }
    TConfigItem* Profile() const override { return FConnection.ConfigItem(); }
    bool IsReconnecting() const override { return FConnection.IsReconnecting(); }

private:
    tb::TTbConnection& FConnection;
};

}  // namespace

TTbMainConnection::TTbMainConnection()
    : FConnection(tb::ConnectionController().CreateStoreDBConnection({})),
      FStore(std::make_unique<TMainStoreConnection>(*FConnection))
{
}

TTbMainConnection::~TTbMainConnection() = default;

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
