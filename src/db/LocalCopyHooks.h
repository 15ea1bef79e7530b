#pragma once
// The local copy plugged into the store connection: the program's private
// local server (TLocalServer) answers for every profile whose database lives
// on it, and a bridge or cloud connection gets a TBridgeController as its
// sync controller, which stores every captured change of the connection in
// the table tb_batch_data of the local database.
//
// RegisterLocalCopyHooks() installs both with the store connection; the
// application core calls it at start with the server it owns, and again
// with null before that server goes away.
//
// Threads: register, start and stop on the main thread. The sync
// controller's capture runs on the thread of the statement under the one
// capture lock; it never starts the server (a connection that captures is
// connected, so its server runs).

#include "db/BridgeController.h"
#include "db/TbConnectionHooks.h"

#include <QtCore/QMutex>
#include <QtCore/QString>

#include <memory>

namespace tb {

class TConfigItem;

class TLocalServer;
class TTbConnection;

class TLocalServerHook : public ITbLocalServer {
public:
    explicit TLocalServerHook(TLocalServer& AServer) : FServer(AServer) { }

    // Starts the server when it does not run yet (main thread only); throws
    // TLocalServerError when it cannot be made to run.
    TMySqlConnectOptions LocalServerOptions(const TConfigItem& AProfile) override;
    // The account is made or mended once per password and server object.
    TMySqlConnectOptions RestrictedSessionOptions(
        const QString& AUser, const QString& APassword) override;
    TMySqlConnectOptions OwnerSessionOptions() override;
    // The options of a session on the server as it runs now (not started).
    TMySqlConnectOptions RunningServerOptions(const QString& ADatabase) const;
    TLocalServer& Server() { return FServer; }

private:
    void StartIfNeeded();  // under FStartLock

    TLocalServer& FServer;
    QMutex FStartLock;
    QString FRestrictedAccount;  // user and password last made, joined by a NUL
};

// The sync controller of one bridge or cloud store connection. A statement
// is captured before it runs on the copy; when the copy refuses it, its
// capture is withdrawn again (a statement whose outcome is unknown stays).
class TBridgeSyncController final : public ITbSyncController, private IBridgeControllerHost {
public:
    TBridgeSyncController(
        TTbConnection& AConnection, const TConfigItem& AProfile, TLocalServerHook& AServer);
    ~TBridgeSyncController() override;

    void AddSQL(const QString& ASQL) override;
    void AddStatementSQL(const QString& ASQL, quint64 AStatement) override;
    void StatementDone(quint64 AStatement, const TMySqlStatementOutcome& AOutcome) override;
    void BatchDataContinue() override;
    void WriteBatchDataToDB() override;
    void BatchDataSuspend() override;
    void UpdateSettingsFromConfig(const TConfigItem& AProfile) override;

    TBridgeController& Controller() { return *FController; }

private:
    TMySqlConnectOptions LocalCopyOptions() override;
    TConfigItem* Profile() override;

    TTbConnection& FConnection;
    TLocalServerHook& FServer;
    // The local copy's database: the profile's, fixed for the controller's
    // life (a rebind makes a new controller).
    const QString FDatabase;
    std::unique_ptr<TBridgeController> FController;
};

// Installs the local server and the sync-controller factory; null removes
// both. The hook is not owned and must outlive every store connection.
void RegisterLocalCopyHooks(TLocalServerHook* AServer);

// The bridge controller of a store connection; null when it has none.
TBridgeController* BridgeControllerOf(const TTbConnection& AConnection);

}  // namespace tb
