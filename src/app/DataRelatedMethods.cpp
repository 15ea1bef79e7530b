/*
 * Runs queries and statements for the rest of the program, by default on the main store
 * connection, which is obtained through the callbacks in FMain. Reads on that connection go
 * through RunRead, which can reconnect and repeat them; statements that change data run once. A
 * connection found in the store list uses its own TTbConnection methods, while others get a plain
 * TMyQuery with the prefix macro expanded first. The free functions at the end exchange bridge
 * data and pass the profile's proxy settings to an HTTP object.
 */
#include "app/DataRelatedMethods.h"

#include "db/ConnectionController.h"
#include "db/ConnectionSetup.h"
#include "db/DBUtils.h"
#include "db/LocalCopyHooks.h"
#include "db/MyQuery.h"
#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "platform/curl/KqHTTP.h"
#include "platform/mysql/MySqlError.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

namespace tb {

namespace {

const QString kMethod = QStringLiteral("TDataRelatedMethodsContainer");

// A query of a foreign connection (not a store connection) expands the
// prefix macro with the common prefix of the current profile.
QString ForeignSQL(const QString& ASQL)
{
    return ExpandPrefixMacro(
        ASQL, ManagerSettings().GetSettings(QStringLiteral("CommonTablePrefix")).trimmed());
}

// A null result marks a foreign connection, and the callers choose their way of running SQL by it.
TTbConnection* StoreConnectionOf(const TMySqlConnection* AConnection)
{
    return ConnectionController().StoreDBConnectionList().ItemByConnection(AConnection);
}

}  // namespace

TDataRelatedMethodsContainer::TDataRelatedMethodsContainer(TMainConnectionAccess AMain)
    : FMain(std::move(AMain))
{
}

// The callback is asked on each call and no pointer is kept, so a main connection that has been
// replaced is picked up.
TTbConnection* TDataRelatedMethodsContainer::MainConnection() const
{
    return FMain.Connection ? FMain.Connection() : nullptr;
}

TTbConnection& TDataRelatedMethodsContainer::RequireMain() const
{
    TTbConnection* main = MainConnection();
    if (!main)
        throw tb::Exception(QStringLiteral("There is no main database connection"));
    return *main;
}

// ARead can run twice, so it must be repeatable. A RunRead supplied in FMain takes over
// completely. Otherwise a lost connection leads to one reconnect and one more try, whose failure
// goes to the caller; other errors are rethrown at once.
void TDataRelatedMethodsContainer::RunRead(const std::function<void()>& ARead)
{
    if (FMain.RunRead) {
        FMain.RunRead(ARead);
        return;
    }
    try {
        ARead();
        return;
    } catch (const TMySqlError& E) {
        if (!E.isConnectionLost())
            throw;
        WriteLog(QStringLiteral("Connection lost (%1): reconnecting").arg(E.message()), kMethod);
    }
    TTbConnection& main = RequireMain();
    main.Disconnect();
    main.Connect();
    ARead();
}

TMySqlConnection* TDataRelatedMethodsContainer::GetMainDataConnection()
{
    TTbConnection* main = MainConnection();
    return main ? &main->Connection() : nullptr;
}

void TDataRelatedMethodsContainer::SafeOpenDataSet(TMyQuery* DataSet)
{
    if (!DataSet)
        throw tb::Exception(QStringLiteral("SafeOpenDataSet: no dataset"));
    // A dataset without a connection is bound to the main one and stays bound after the call.
    if (!DataSet->Connection())
        DataSet->SetConnection(&RequireMain().Connection());
    // RunRead reconnects the main connection, which would not help a dataset on another one, so
    // that is opened directly.
    TTbConnection* main = MainConnection();
    if (main && DataSet->Connection() == &main->Connection())
        RunRead([DataSet] { DataSet->Open(); });
    else
        DataSet->Open();
}

void TDataRelatedMethodsContainer::SafeExecSQL(TMyQuery* TargetQuery)
{
    if (!TargetQuery)
        throw tb::Exception(QStringLiteral("SafeExecSQL: no query"));
    if (!TargetQuery->Connection())
        TargetQuery->SetConnection(&RequireMain().Connection());
    // Kept out of RunRead: if the connection is lost after the server has carried out the
    // statement, repeating it could apply the change twice.
    TargetQuery->ExecSQL();
}

void TDataRelatedMethodsContainer::SafeRefreshDataSet(TMyQuery* DataSet)
{
    if (!DataSet)
        throw tb::Exception(QStringLiteral("SafeRefreshDataSet: no dataset"));
    TTbConnection* main = MainConnection();
    // An unbound dataset counts as one of the main connection and is bound to it first.
    if (main && (!DataSet->Connection() || DataSet->Connection() == &main->Connection())) {
        if (!DataSet->Connection())
            DataSet->SetConnection(&main->Connection());
        RunRead([main, DataSet] { main->RefreshQuery(*DataSet, true); });
        return;
    }
    // An unbound dataset gets here only when there is no main connection, so this call throws and
    // the reopening below is not reached.
    if (!DataSet->Connection())
        RequireMain();  // says why nothing can be opened
    DataSet->Close();
    DataSet->Open();
}

// A null query gives false, but a missing main connection throws. The result is true only if the
// refresh reports success and the query is active afterwards.
bool TDataRelatedMethodsContainer::RefreshQuery(
    TMyQuery* AQuery, QVariant& AParams, bool RestoreCursorPos, bool)
{
    if (!AQuery)
        return false;
    TTbConnection& main = RequireMain();
    if (!AQuery->Connection())
        AQuery->SetConnection(&main.Connection());
    bool open = false;
    RunRead([&] { open = main.RefreshQueryParam(*AQuery, AParams, RestoreCursorPos); });
    return open && AQuery->Active();
}

int TDataRelatedMethodsContainer::GetMaxID(
    const QString& ATableName, const QString& AIDFieldName, const QString&)
{
    TTbConnection& main = RequireMain();
    int id = 1;
    RunRead([&] {
        // The table name is passed without its prefix, which is added here: prefix shop_ and table
        // orders read shop_orders. The number returned is the one GetNextIdValue gives.
        id = GetNextIdValue(main.Connection(), main.Prefix().trimmed() + ATableName, AIDFieldName);
    });
    return id;
}

// Without ZConnection the main connection is used, and a missing one throws. Like SafeExecSQL,
// this does not go through RunRead, so a statement is not repeated after a lost connection.
int TDataRelatedMethodsContainer::ExecCustomSQL(
    const QString& SQL_STR, TMySqlConnection* ZConnection)
{
    TMySqlConnection* connection = ZConnection ? ZConnection : &RequireMain().Connection();
    if (TTbConnection* store = StoreConnectionOf(connection))
        return int(store->ExecuteSQL(SQL_STR));
    TMyQuery query(connection);
    query.SetSQL(ForeignSQL(SQL_STR));
    return int(query.ExecSQL());
}

QVariant TDataRelatedMethodsContainer::GetCustomSQLResult(
    const QString& SQL_STR, TMySqlConnection* ZConnection)
{
    // -1 is the answer when there is no main connection to fall back on, when the main one is not
    // in the store list, and when a foreign query yields no row. A caller cannot tell these from a
    // stored -1.
    QVariant result = -1;
    TMySqlConnection* connection = ZConnection;
    TTbConnection* main = MainConnection();
    if (!connection) {
        if (!main)
            return result;
        connection = &main->Connection();
    }
    TTbConnection* store = StoreConnectionOf(connection);
    if (!store) {
        if (!ZConnection)
            return result;  // the main connection is not registered
        TMyQuery query(connection);
        query.SetSQL(ForeignSQL(SQL_STR));
        query.Open();
        TDataSet& data = query.DataSet();
        // The result is the first field of the first row; further rows and fields are ignored.
        if (data.dataFieldCount() > 0 && !data.isEmpty()) {
            data.first();
            result = data.currentValue(0);
        }
        return result;
    }
    auto read = [&] { result = store->GetSQLResult(SQL_STR); };
    // Only a read on the main connection may be repeated after a reconnect; one on another store
    // connection fails straight to the caller.
    if (store == main)
        RunRead(read);
    else
        read();
    return result;
}

// Lowers the ignore count that DeactivateMonitor raises. Calls can nest and have to be paired:
// after two deactivations, one activation still leaves the count raised by one.
void TDataRelatedMethodsContainer::ActivateMonitor()
{
    if (TTbConnection* main = MainConnection())
        main->DecIgnoreSQLMonitor();
}

void TDataRelatedMethodsContainer::DeactivateMonitor()
{
    if (TTbConnection* main = MainConnection())
        main->IncIgnoreSQLMonitor();
}

QString TDataRelatedMethodsContainer::GetLastSQLsString()
{
    TTbConnection* main = MainConnection();
    return main ? main->GetLastSQLsStr() : QString();
}

namespace {

// The bridge controller of a connection whose profile is a bridge or cloud
// one; null otherwise.
TBridgeController* BridgeOf(TTbConnection* AConnection)
{
    // Null is accepted here, so the two exchange functions below can be called without a
    // connection and then report that the bridge is not enabled.
    if (!AConnection)
        return nullptr;
    const TConfigItem* profile = AConnection->ConfigItem();
    if (!profile || !(profile->IsBridge() || profile->IsCloud()))
        return nullptr;
    return BridgeControllerOf(*AConnection);
}

}  // namespace

bool GetDataFromWeb(TTbConnection* AConnection, QString& AErrorsLog)
{
    AErrorsLog.clear();
    TBridgeController* bridge = BridgeOf(AConnection);
    if (!bridge) {
        AErrorsLog = QStringLiteral("Bridge Not Enabled");
        return false;
    }
    const bool done = bridge->GetBridgeData(true, true);
    // The bridge's last result text is copied after a success as well, so a caller must judge by
    // the return value and not by whether AErrorsLog is empty.
    AErrorsLog = bridge->LastResultStr();
    return done;
}

// The sending counterpart of GetDataFromWeb, with the same rule: AErrorsLog is cleared first and
// then holds the bridge's last result text, whether or not the posting succeeded.
bool PostChangesToWeb(TTbConnection* AConnection, QString& AErrorsLog)
{
    AErrorsLog.clear();
    TBridgeController* bridge = BridgeOf(AConnection);
    if (!bridge) {
        AErrorsLog = QStringLiteral("Bridge not enabled");
        return false;
    }
    const bool done = bridge->PostBridgeData();
    AErrorsLog = bridge->LastResultStr();
    return done;
}

void SetHttpProxyParams(TKqHTTP& AHTTP)
{
    // The defaults come first, so a call made before the settings exist, or without a current
    // profile, still leaves AHTTP with them.
    TKqHTTP::SetDefaultParams(AHTTP);
    const TConfigItem* profile =
        ManagerSettingsAssigned() ? ManagerSettings().CurrentConfigItem() : nullptr;
    if (!profile)
        return;
    const TProxySettings settings = profile->HTTPProxySettings();
    TKqProxy proxy;
    // Using is handed on together with the address and login, so a profile with its proxy switched
    // off passes that state on too.
    proxy.Using = settings.Using;
    proxy.Server = settings.Server;
    proxy.Port = settings.Port;
    proxy.Username = settings.Username;
    proxy.Password = settings.Password;
    AHTTP.AssignProxy(proxy);
}

}  // namespace tb
