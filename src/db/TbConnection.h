#pragma once
// The store connection: one object per connection profile that owns a MySQL
// connection, configures it from the profile (direct over TCP or a Unix
// socket, through an SSH tunnel, or on the local server of the local copy),
// prepares every new session (prefix check, schema metadata, capture resume,
// charset detection, the profile's after-connection script, the SQL-mode
// fix), expands the table-prefix macro of its SQL text, keeps a remote
// session alive and receives every statement the SQL monitor reports for it.
//
// Everything follows the connection's own profile (prefix, SQL-mode fix,
// script), never whichever profile happens to be current.
//
// The HTTP-tunnel kind has no client on this platform: connecting with such
// a profile fails at once (ETbConnectionError); the profile keeps its keys.
//
// Thread: the thread that created it (its keep-alive timer lives there).
// SQLCaught may run on any thread (statements of worker threads); it and
// the last-statement list are serialised by the one capture lock
// (SqlCaptureLock(), which is the connection controller's CaptureLock()).

#include "db/DatabaseInfo.h"
#include "db/MyQuery.h"
#include "db/TbConnectionHooks.h"
#include "foundation/Exception.h"
#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <atomic>
#include <memory>

class QTimer;
namespace tb {

class TConfigItem;
class TCustomManagerSettings;

class TSshTunnel;
class TStoreDBConnectionList;

class ETbConnectionError : public Exception {
public:
    using Exception::Exception;
};

// What other subsystems need of a store connection without knowing the class.
class ITbConnection {
public:
    virtual ~ITbConnection() = default;
    virtual TMySqlConnection& Connection() = 0;
    virtual QString LastConnectionError() const = 0;
    virtual bool CreateDatabaseAndConnect() = 0;
    virtual TConfigItem* ConfigItem() const = 0;
    virtual void IncIgnoreSQLMonitor() = 0;
    virtual void DecIgnoreSQLMonitor() = 0;
};

class TTbConnection : public QObject, public ITbConnection {
    Q_OBJECT
public:
    // Registers itself in AOwnerList (when given) and leaves it when freed.
    // ASettings: where profiles are looked up; null means ManagerSettings().
    explicit TTbConnection(
        TStoreDBConnectionList* AOwnerList = nullptr, TCustomManagerSettings* ASettings = nullptr);
    ~TTbConnection() override;

    // --- Binding to a profile -------------------------------------------------
    // Disconnects, then binds to the named profile and applies its settings.
    // An unknown name leaves the object without profile.
    void ReinitFromConfigItem(const QString& AConfigurationItemName);
    TConfigItem* ConfigItem() const override;  // looked up by name, or null
    const QString& ConfigurationItemName() const { return fConfigurationItemName; }
    void BeginReconnect() { ++FIsRecondectingFlag; }
    void EndReconnect();
    bool IsReconnecting() const { return FIsRecondectingFlag.load() > 0; }

    // --- The session ----------------------------------------------------------
    TMySqlConnection& Connection() override { return *fConnection; }
    // The options the next Connect uses (filled from the profile; a test or a
    // caller without profile may set them itself).
    TMySqlConnectOptions& ConnectOptions() { return fOptions; }
    QString DatabaseName() const { return fOptions.database; }
    void SetDatabaseName(const QString& AName);
    // Opens the session (tunnel first) and prepares it; errors propagate.
    // Nothing happens on an open session.
    void Connect();
    void Disconnect();
    bool Connected() const { return fConnection->isConnected(); }
    TSshTunnel* SSHTunel() const { return fSSHTunel.get(); }
    QString LastConnectionError() const override { return fLastConnectionError; }
    void SetLastConnectionError(const QString& A) { fLastConnectionError = A; }
    const QString& CharsetDetectionTableName() const { return FCharsetDetectionTableName; }
    void SetCharsetDetectionTableName(const QString& A) { FCharsetDetectionTableName = A; }

    // Keep-alive ping of an idle remote session (30 s unless changed).
    void SetKeepAliveInterval(int AMilliseconds);
    bool HasKeepAliveTimer() const { return fPingSqlServerTimer != nullptr; }
    int PingCount() const { return FPingCount.load(); }

    // --- Sync controller of bridge and cloud profiles --------------------------
    ITbSyncController* BridgeController() const { return FBridgeController.get(); }
    void UpdateBridgeSettingsFromConfig();
    bool IsControllerEnabled() const;
    bool IsBridgeEnabled() const;
    bool IsCloudEnabled() const;

    // --- Queries and SQL text --------------------------------------------------
    // A new query of this connection with the prefix macro expanded.
    std::unique_ptr<TMyQuery> CreateNewQuery(const QString& ASQLText, bool AIgnoreSQLMonitor);
    // "/*PREFIX*/" replaced by the profile's prefix as stored; without a
    // profile the text is returned unchanged.
    QString NormalizeSQLTableNames(const QString& AText) const;
    static void SafeOpenDataSet(TMyQuery& ADataSet) { ADataSet.Open(); }
    static qint64 SafeExecSQL(TMyQuery& ADataSet) { return ADataSet.ExecSQL(); }

    // Statement helpers. AParams: a list (one value per distinct parameter
    // name, in order of first appearance) or a single value for the first
    // parameter; AMacroses: a list by macro position or one value.
    qint64 ExecuteSQL(const QString& ASQLText);
    qint64 ExecuteSQLParam(const QString& ASQLText, const QVariant& AParams);
    qint64 ExecuteSQLMacro(const QString& ASQLText, const QVariant& AMacroses);
    qint64 ExecuteSQLParamMacro(
        const QString& ASQLText, const QVariant& AParams, const QVariant& AMacroses);
    // First column of the first row; ADefault when there is no row or column.
    QVariant GetSQLResult(const QString& ASQLText, const QVariant& ADefault = {});
    // The first row's values (ADefault each without a row); empty without columns.
    QVariantList GetSQLResultRow(const QString& ASQLText, const QVariant& ADefault = {});
    // The first column's values; empty without rows.
    QVariantList GetSQLResultColumn(const QString& ASQLText);
    // SELECT AField FROM `<prefix>ATable` [WHERE (AWhereCondition)]; the
    // field and the condition are checked SQL fragments.
    QVariantList GetSQLResultColumn(
        const QString& AField, const QString& ATable, const QString& AWhereCondition);
    QString GetSQLFields(const QString& ASQLText);
    int GetAutoIncrementId(const QString& ATableName, const QString& AIdFieldName);
    int GetAutoIncrementIdWP(const QString& ATableName, const QString& AIdFieldName);
    bool RefreshQuery(TMyQuery& AQuery, bool ARestorePos);
    bool RefreshQueryParam(TMyQuery& AQuery, const QVariant& AParams, bool ARestorePos);
    bool RefreshQueryMacro(TMyQuery& AQuery, const QVariant& AMacroses, bool ARestorePos);
    bool RefreshQueryParamMacro(
        TMyQuery& AQuery, const QVariant& AParams, bool ARestorePos, const QVariant& AMacroses);
    static void AssignParams(TMyQuery& AQuery, const QVariant& AParams);
    static void AssignMacros(TMyQuery& AQuery, const QVariant& AMacroses);
    // The last statements (at most five), newest first, one per line.
    QString GetLastSQLsStr() const;
    QStringList LastSQLs() const;  // oldest first

    // --- Database and prefix ---------------------------------------------------
    QString Prefix() const;  // the profile's "CommonTablePrefix" as stored
    void SetPrefix(const QString& AValue);  // refuses a prefix that is no name
    bool DetectStorePrefix(QString& AStorePrefix);
    bool CorrectPrefixIfNeed();
    void RefreshDatabaseInfo(bool AIsNeedCorrectPrefix);
    TDatabaseInfo& DatabaseInfo() { return *fDatabaseInfo; }
    bool CreateDatabaseAndConnect() override;
    bool IsDatabaseExist();
    // Whether the server holds the profile's database; Unknown when it
    // could not be asked (the reason in LastConnectionError).
    enum class TDatabasePresence { Present, Missing, Unknown };
    TDatabasePresence FindDatabase();
    void RetrieveDatabaseList(QStringList& AList);
    // Creates the profile's database when missing, connects to it and
    // restores the built-in sample shop into it (not captured), but only
    // into a database that holds no tables yet unless AOverExisting: a shop
    // is never replaced by the sample unasked. Failed and KeptExisting give
    // the reasons in LastConnectionError, one per line.
    enum class TSampleRestore { Restored, KeptExisting, Failed };
    TSampleRestore RestoreSampleShop(bool AOverExisting);
    bool RestoreSampleData() { return RestoreSampleShop(false) == TSampleRestore::Restored; }

    // --- Capture -----------------------------------------------------------
    void IncIgnoreSQLMonitor() override;
    void DecIgnoreSQLMonitor() override;
    int IgnoreSQLMonitorCount() const { return fIgnoreSQLMonitor.load(); }
    // Called by the connection controller for every statement of this
    // connection (under its capture lock, on the statement's thread), before
    // it runs; AStatement: the monitor's serial of it when its outcome
    // follows through SQLOutcome, else 0.
    void SQLCaught(const QString& ASQL, quint64 AStatement = 0);
    // How that statement ended: a failed one is not posted to the shop.
    void SQLOutcome(quint64 AStatement, const TMySqlStatementOutcome& AOutcome);

protected:
    // The last step of every connect: the SQL-mode fix of direct profiles.
    virtual void DoAfterConnect();

private:
    TCustomManagerSettings& Settings() const;
    void ApplyConfigItemSettings(const TConfigItem& AItem);
    void RecreateSSHTunel(const TConfigItem& AItem);
    void RecreateBridgeController(const TConfigItem& AItem);
    TMySqlConnectOptions SessionOptions();
    void ConnectionAfterConnect();
    void ConnectionBeforeDisconnect();
    // Closes the server link and the tunnel under it (a connect or a disconnect that failed).
    void CloseLinks();
    void AutoDetectConnectionCharset();
    void ExecuteSetupScript(const TConfigItem& AItem);
    void RestartKeepAlive();
    void PingSqlServer();
    std::unique_ptr<TMyQuery> OpenServerQuery(const QString& ASQL);

    std::atomic<int> FIsRecondectingFlag{0};
    std::unique_ptr<TMySqlConnection> fConnection;
    TStoreDBConnectionList* fOwnerList;
    TCustomManagerSettings* fSettings;
    std::unique_ptr<TSshTunnel> fSSHTunel;
    std::unique_ptr<TDatabaseInfo> fDatabaseInfo;
    std::unique_ptr<ITbSyncController> FBridgeController;
    std::unique_ptr<QTimer> fPingSqlServerTimer;
    int fKeepAliveInterval = 30000;
    std::atomic<int> FPingCount{0};
    TMySqlConnectOptions fOptions;
    QString fLastConnectionError;
    std::atomic<bool> fWriteSqlToLog{false};
    std::atomic<int> fIgnoreSQLMonitor{0};
    QString FCharsetDetectionTableName;
    QString fConfigurationItemName;
    int fSaveSubscription = 0;
    QStringList fLastSqlList;  // oldest first, at most five
};

// A store connection for the current profile restores the sample shop into
// its database when that holds no tables, and is freed again (the first
// run). The reasons of Failed and KeptExisting in AError.
TTbConnection::TSampleRestore RestoreSampleDataForCurrentProfile(QString* AError = nullptr);

}  // namespace tb
