#pragma once
// Where the local copy plugs into the store connection. Profiles of the
// embedded kind (and every bridge and cloud profile) run on the program's
// private local server, and bridge and cloud profiles also capture their
// changes for posting to the shop. The store connection knows neither: it
// asks the factories registered here, once at start-up, for
//  - the session options of the local server that holds a profile's
//    database (ITbLocalServer), and
//  - the sync controller of a bridge or cloud connection (ITbSyncController),
//    which receives every statement captured on that connection.
// Without a registered local server such profiles fail to connect with a
// clear message; without a sync-controller factory nothing is captured.
//
// Thread: register on the main thread before the first connection.
// ITbSyncController::AddSQL, AddStatementSQL and StatementDone are called on
// the thread that ran the statement (worker threads included), always under
// the connection controller's capture lock (TConnectionController::CaptureLock()).

#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

class TConfigItem;

class TTbConnection;

class ITbLocalServer {
public:
    virtual ~ITbLocalServer() = default;
    // The options of a session on the local server (started when needed);
    // the database name is set by the caller. Throws on failure.
    virtual TMySqlConnectOptions LocalServerOptions(const TConfigItem& AProfile) = 0;
    // The options of a session as the account AUser, which holds no rights
    // on the server at all (made or mended with the password APassword;
    // the server is started when needed). Throws on failure; a server that
    // has no such account throws EProgrammingError.
    virtual TMySqlConnectOptions RestrictedSessionOptions(
        const QString& AUser, const QString& APassword);
    // The options of a session as the server's owner, for the program's own
    // local databases (no profile behind them); no database set. The server
    // is started when needed. Throws on failure; a server that serves only
    // profiles throws EProgrammingError.
    virtual TMySqlConnectOptions OwnerSessionOptions();
};

class ITbSyncController {
public:
    virtual ~ITbSyncController() = default;
    // A statement the monitor reported for the connection (capture on).
    virtual void AddSQL(const QString& ASQL) = 0;
    // The same, reported before it runs: AStatement (the monitor's serial)
    // names it again in StatementDone, which follows on the same thread.
    virtual void AddStatementSQL(const QString& ASQL, quint64 AStatement)
    {
        (void)AStatement;
        AddSQL(ASQL);
    }
    // The outcome of a statement given to AddStatementSQL: on a failure the
    // capture of what did not run is withdrawn, otherwise it stays.
    virtual void StatementDone(quint64 AStatement, const TMySqlStatementOutcome& AOutcome)
    {
        (void)AStatement;
        (void)AOutcome;
    }
    // After every connect with a database: capture resumes.
    virtual void BatchDataContinue() = 0;
    // Before a disconnect with a database: queued statements are stored.
    virtual void WriteBatchDataToDB() = 0;
    // Before every disconnect: capture stops.
    virtual void BatchDataSuspend() = 0;
    // The profile's bridge or cloud settings changed.
    virtual void UpdateSettingsFromConfig(const TConfigItem& AProfile) { (void)AProfile; }
};

using TSyncControllerFactory =
    std::function<std::unique_ptr<ITbSyncController>(TTbConnection&, const TConfigItem&)>;

// Null / empty removes the registration. The local server is not owned.
void SetLocalServer(ITbLocalServer* AServer);
ITbLocalServer* LocalServer();
// The registered local server's OwnerSessionOptions(); throws
// EProgrammingError when none is registered.
TMySqlConnectOptions LocalServerOwnerOptions();
void SetSyncControllerFactory(TSyncControllerFactory AFactory);
const TSyncControllerFactory& SyncControllerFactory();

}  // namespace tb
