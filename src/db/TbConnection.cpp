/*
 * Binds one MySQL session to a configuration profile that is known by its name, together with an
 * optional SSH tunnel and bridge controller. ReinitFromConfigItem ends the old session, turns the
 * profile into connect options and rebuilds tunnel and controller; it does not connect. Connect
 * then opens the tunnel, the session through it and the follow-up steps, and Disconnect lets the
 * controller write its data before it closes both links. Caught statements arrive in SQLCaught,
 * which feeds the log, a short history guarded by SqlCaptureLock, the keep-alive timer and the
 * controller.
 */
#include "db/TbConnection.h"

#include "db/ConnectionController.h"
#include "db/ConnectionSetup.h"
#include "db/DBUtils.h"
#include "db/SqlCaptureLock.h"
#include "db/StorePrefix.h"
#include "foundation/DataFolder.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "platform/ssh/SshTunnel.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>

namespace tb {

namespace {

const QString kConnectionPrefixMacro = QStringLiteral("/*PREFIX*/");

// Profiles whose database lives on the program's local server.
bool UsesLocalServer(const TConfigItem& AItem)
{
    return AItem.IsEmbedded() || AItem.IsBridge() || AItem.IsCloud();
}

}  // namespace

TTbConnection::TTbConnection(TStoreDBConnectionList* AOwnerList, TCustomManagerSettings* ASettings)
    : fConnection(std::make_unique<TMySqlConnection>()), fOwnerList(AOwnerList),
      fSettings(ASettings), fDatabaseInfo(std::make_unique<TDatabaseInfo>())
{
    if (fOwnerList)
        fOwnerList->Add(this);
}

TTbConnection::~TTbConnection()
{
    // The timer and the subscription call back into this object, so both go before anything else
    // is taken down. The settings are touched only if they still exist, as the global ones may
    // already be gone at program end. An error from Disconnect is logged because an exception must
    // not leave a destructor.
    fPingSqlServerTimer.reset();
    if (fSaveSubscription != 0 && (fSettings || ManagerSettingsAssigned()))
        Settings().SaveSettingsNotification().Unsubscribe(fSaveSubscription);
    if (fOwnerList)
        fOwnerList->Remove(this);
    try {
        Disconnect();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TTbConnection.Destroy()_Disconnect"));
    }
}

TCustomManagerSettings& TTbConnection::Settings() const
{
    return fSettings ? *fSettings : ManagerSettings();
}

// --- Binding ------------------------------------------------------------------

TConfigItem* TTbConnection::ConfigItem() const
{
    // Looked up by name every time, so a freed profile is never used.
    if (fConfigurationItemName.isEmpty())
        return nullptr;
    return Settings().GetConfigItemByName(fConfigurationItemName);
}

void TTbConnection::EndReconnect()
{
    // An EndReconnect without its counterpart is cut off at 0, so it cannot cancel out a later
    // reconnect.
    if (--FIsRecondectingFlag < 0)
        FIsRecondectingFlag = 0;
}

void TTbConnection::ReinitFromConfigItem(const QString& AConfigurationItemName)
{
    fPingSqlServerTimer.reset();
    // This must run while the old profile name is still bound: ConnectionBeforeDisconnect looks
    // the profile up by name to decide whether the controller writes its pending data.
    Disconnect();
    fConfigurationItemName = AConfigurationItemName;
    const TConfigItem* item = ConfigItem();
    if (!item)
        return;
    // One subscription serves the object for its whole life. The callback looks the profile up
    // again at each save, so it follows a later change of the bound name.
    if (fSaveSubscription == 0) {
        fSaveSubscription = Settings().SaveSettingsNotification().Subscribe([this](TConfigItem*) {
            if (const TConfigItem* bound = ConfigItem())
                fWriteSqlToLog = bound->GetBooleanSettings(QStringLiteral("WriteDetailedSQLlog"));
        });
    }
    // The timer is only prepared here; RestartKeepAlive starts it.
    if (item->IsRemote() && item->GetBooleanSettings(QStringLiteral("KeepDBConnectionAlive"))) {
        fPingSqlServerTimer = std::make_unique<QTimer>();
        fPingSqlServerTimer->setInterval(fKeepAliveInterval);
        QObject::connect(
            fPingSqlServerTimer.get(), &QTimer::timeout, this, [this] { PingSqlServer(); });
    }
    fWriteSqlToLog = item->GetBooleanSettings(QStringLiteral("WriteDetailedSQLlog"));
    // The options come first because RecreateSSHTunel takes the tunnel's remote host and port from
    // fOptions.
    ApplyConfigItemSettings(*item);
    RecreateSSHTunel(*item);
    RecreateBridgeController(*item);
}

void TTbConnection::ApplyConfigItemSettings(const TConfigItem& AItem)
{
    const TMySQLSettings record = AItem.MySQLSettings();
    TMySqlConnectOptions o;
    o.database = AItem.Database();
    // For a local-server profile only the database set here reaches the session; SessionOptions
    // takes the rest from the server.
    if (!UsesLocalServer(AItem)) {
        o.host = record.Server;
        // A server name that is a path is the server's Unix socket.
        if (o.host.startsWith(QLatin1Char('/'))) {
            o.unixSocket = o.host;
            o.host.clear();
        }
        o.user = record.Username;
        o.password = record.Password;
        o.port = static_cast<unsigned>(record.Port > 0 ? record.Port : MySQLDefaultPort);
        o.compress = record.Compress;
        // The limit at 0 comes before the cast: a timeout of -1 would otherwise turn into
        // 4294967295.
        o.connectTimeout = static_cast<unsigned>(qMax(0, record.ConnectionTimeout));
        if (AItem.IsSsh()) {
            const QString sshHost = record.SSHSettings.Host.trimmed();
            // The tunnel's target is named as the SSH host sees it. If the database server is
            // blank or is the SSH host itself, that is the loopback address: "shop1" for both
            // gives 127.0.0.1. A socket path has cleared the host above and ends up here too.
            if (o.host.trimmed().isEmpty()
                || o.host.trimmed().compare(sshHost, Qt::CaseInsensitive) == 0)
                o.host = QStringLiteral("127.0.0.1");
        }
    }
    const QString charset = AItem.DatabaseCharset();
    // MySQL's utf8 stores at most three bytes per character, so utf8mb4 is used to keep emoji and
    // the like. With "auto_detect" this is just the starting value, which
    // AutoDetectConnectionCharset may change once the session is open.
    if (charset.trimmed().isEmpty() || charset == QLatin1String("auto_detect")
        || charset == QLatin1String("utf8"))
        o.charset = QStringLiteral("utf8mb4");
    else
        o.charset = charset;
    // The options are replaced as a whole, so nothing of the former profile remains, nor a name
    // given through SetDatabaseName.
    fOptions = o;
}

void TTbConnection::RecreateSSHTunel(const TConfigItem& AItem)
{
    fSSHTunel.reset();
    if (UsesLocalServer(AItem) || !AItem.UsingSSH())
        return;
    const TMySQLSettings record = AItem.MySQLSettings();
    const TSSHClientSettings& ssh = record.SSHSettings;
    TSshTunnelOptions t;
    t.host = ssh.Host.trimmed();
    t.port = ssh.Port > 0 ? ssh.Port : SSHDefaultPort;
    t.user = ssh.Username;
    t.authType =
        ssh.AuthType == TAuthType::atByKeyFile ? TSshAuthType::PublicKey : TSshAuthType::Password;
    t.password = ssh.Password;
    t.privateKey = ssh.PrivateKey;
    // At least one second, whereas the MySQL timeout above may be 0.
    t.timeoutSeconds = qMax(1, record.ConnectionTimeout);
    t.knownHostsFolder = GetUserDataDir(true);
    // The MySQL server as the SSH host sees it.
    t.remoteHost = fOptions.host.isEmpty() ? QStringLiteral("127.0.0.1") : fOptions.host;
    t.remotePort = static_cast<int>(fOptions.port);
    t.preferredLocalPort = ssh.LocalPort > 0 ? ssh.LocalPort : SSHLocalTunnelDefaultPort;
    fSSHTunel = std::make_unique<TSshTunnel>(t);
}

void TTbConnection::RecreateBridgeController(const TConfigItem& AItem)
{
    // The old controller is destroyed before the factory makes a new one. With no factory set,
    // bridge and cloud profiles simply run without a controller.
    FBridgeController.reset();
    if ((AItem.IsBridge() || AItem.IsCloud()) && SyncControllerFactory())
        FBridgeController = SyncControllerFactory()(*this, AItem);
}

void TTbConnection::UpdateBridgeSettingsFromConfig()
{
    if (FBridgeController) {
        if (const TConfigItem* item = ConfigItem())
            FBridgeController->UpdateSettingsFromConfig(*item);
    }
}

bool TTbConnection::IsControllerEnabled() const
{
    // The profile is read anew on each call, so a controller whose profile has since been removed
    // or changed to another kind counts as disabled.
    const TConfigItem* item = FBridgeController ? ConfigItem() : nullptr;
    return item && (item->IsBridge() || item->IsCloud());
}

bool TTbConnection::IsBridgeEnabled() const
{
    const TConfigItem* item = FBridgeController ? ConfigItem() : nullptr;
    return item && item->IsBridge();
}

bool TTbConnection::IsCloudEnabled() const
{
    const TConfigItem* item = FBridgeController ? ConfigItem() : nullptr;
    return item && item->IsCloud();
}

// --- Session ------------------------------------------------------------------

void TTbConnection::SetDatabaseName(const QString& AName)
{
    fOptions.database = AName;
}

TMySqlConnectOptions TTbConnection::SessionOptions()
{
    const TConfigItem* item = ConfigItem();
    if (!item)
        return fOptions;
    if (item->IsTunnel())
        throw ETbConnectionError(QStringLiteral(
            "The connection profile \"%1\" uses an HTTP tunnel, which this program does not "
            "support. Connect directly or through SSH instead.")
                                     .arg(item->Name()));
    if (!UsesLocalServer(*item))
        return fOptions;
    ITbLocalServer* server = LocalServer();
    if (!server)
        throw ETbConnectionError(QStringLiteral(
            "The connection profile \"%1\" needs the local server, which is not available.")
                                     .arg(item->Name()));
    TMySqlConnectOptions o = server->LocalServerOptions(*item);
    // The database name held here wins over the local server's, so SetDatabaseName works for these
    // profiles too.
    o.database = fOptions.database;
    return o;
}

void TTbConnection::Connect()
{
    // Options changed during an open session take effect only after a Disconnect and a new
    // Connect.
    if (fConnection->isConnected())
        return;
    TMySqlConnectOptions o = SessionOptions();
    const TConfigItem* item = ConfigItem();
    // The prefix is later pasted into statements as plain text by NormalizeSQLTableNames, so a bad
    // one stops the connection before any link is opened.
    if (item && !IsValidTablePrefix(Prefix()))
        throw ETbConnectionError(
            QStringLiteral("The table prefix \"%1\" is not valid: letters, digits, \"_\" and "
                           "\"$\" only.")
                .arg(Prefix()));
    if (fSSHTunel) {
        // The local port is read after the tunnel is up. The socket path is cleared because the
        // session has to go through the tunnel's local end and not to a socket file.
        fSSHTunel->connect();
        o.host = fSSHTunel->localHost();
        o.port = static_cast<unsigned>(fSSHTunel->localPort());
        o.unixSocket.clear();
    }
    // Covers the follow-up steps below as well: an error in the setup script, for example, also
    // closes the session and the tunnel, so no half-prepared connection stays open.
    TScopeFail closeAfterError([this] { CloseLinks(); });
    try {
        fConnection->connect(o);
    } catch (const TMySqlError& e) {
        // Through a tunnel the client library sees only a dropped connection;
        // the tunnel knows why (the SSH server could not reach the database).
        const QString reason = fSSHTunel ? fSSHTunel->lastForwardError() : QString();
        if (reason.isEmpty())
            throw;
        // Code and SQL state are kept, so callers that test them still recognise the error; only
        // the message gains a line with the tunnel's reason.
        throw TMySqlError(e.code(), e.sqlState(),
            e.message() + QLatin1Char('\n') + TSshTunnel::errorPrefix() + reason);
    }
    ConnectionAfterConnect();
}

void TTbConnection::CloseLinks()
{
    fConnection->close();
    if (fSSHTunel)
        fSSHTunel->disconnect();
}

void TTbConnection::Disconnect()
{
    if (fConnection->isConnected()) {
        TScopeFail closeAfterError([this] { CloseLinks(); });
        // The controller writes to the database here, so the session must still be open. If that
        // throws, the guard closes both links and the error goes on to the caller.
        ConnectionBeforeDisconnect();
        closeAfterError.dismiss();
        fConnection->close();
    }
    // Comes after the session that runs through it has closed, and is also done when there was no
    // session but the tunnel was left open.
    if (fSSHTunel)
        fSSHTunel->disconnect();
}

void TTbConnection::ConnectionAfterConnect()
{
    const TConfigItem* item = ConfigItem();
    // Without a database only DoAfterConnect runs. With one, the order matters: the charset is
    // settled before the profile's script, so the script runs under it, and the SQL mode step
    // comes after both.
    if (!fConnection->options().database.trimmed().isEmpty()) {
        RefreshDatabaseInfo(true);
        if (IsControllerEnabled())
            FBridgeController->BatchDataContinue();
        if (item && item->DatabaseCharset() == QLatin1String("auto_detect"))
            AutoDetectConnectionCharset();
        if (item && item->HasAfterConnectionScript())
            ExecuteSetupScript(*item);
    }
    DoAfterConnect();
}

void TTbConnection::ConnectionBeforeDisconnect()
{
    if (!IsControllerEnabled())
        return;
    // Pending data can be written only when the session has a database; the controller is
    // suspended in either case.
    if (!fConnection->options().database.trimmed().isEmpty())
        FBridgeController->WriteBatchDataToDB();
    FBridgeController->BatchDataSuspend();
}

void TTbConnection::DoAfterConnect()
{
    // This connection's own profile decides, not the current one.
    const TConfigItem* item = ConfigItem();
    // The flag is false for bridge and cloud profiles and true for every other one, also when no
    // profile is bound.
    FixSQLModeIfNeed(*fConnection, !item || !(item->IsBridge() || item->IsCloud()));
}

void TTbConnection::ExecuteSetupScript(const TConfigItem& AItem)
{
    tb::ExecuteSetupScript(*fConnection, AItem.AfterConnectionScript(), Prefix());
}

void TTbConnection::AutoDetectConnectionCharset()
{
    try {
        QString charset;
        // The charset of the named table has priority. The database's own charset is asked for
        // only when no table is named or its charset comes back blank.
        if (!FCharsetDetectionTableName.trimmed().isEmpty())
            charset =
                GetTableCharset(*fConnection, NormalizeSQLTableNames(FCharsetDetectionTableName));
        if (charset.trimmed().isEmpty()) {
            auto r =
                fConnection->query(QStringLiteral("SHOW VARIABLES LIKE 'character_set_database'"));
            const int col = r->fieldIndex(u"Value");
            if (col >= 0 && r->rowCount() > 0)
                charset = r->text(0, col);
        }
        charset = charset.trimmed();
        if (charset.isEmpty())
            return;
        // Any utf8 variant is raised to utf8mb4, so "utf8mb3" becomes "utf8mb4" while "latin1" is
        // used as it is.
        fConnection->setCharset(charset.contains(QLatin1String("utf8"), Qt::CaseInsensitive)
                ? QStringLiteral("utf8mb4")
                : charset);
    } catch (const std::exception& e) {
        // A failed detection is no reason to drop the connection: it goes on with the charset it
        // was opened with.
        LogException(e, QStringLiteral("TMainfConnectionData.AutoDetectfConnectionCharset()"));
    }
}

void TTbConnection::SetKeepAliveInterval(int AMilliseconds)
{
    // The value is kept even without a timer, for the one that ReinitFromConfigItem may create
    // later.
    fKeepAliveInterval = AMilliseconds;
    if (fPingSqlServerTimer)
        fPingSqlServerTimer->setInterval(AMilliseconds);
}

void TTbConnection::RestartKeepAlive()
{
    if (!fPingSqlServerTimer)
        return;
    // A QTimer may be started only from its own thread. Calling start on a running timer begins
    // the interval anew, so a ping is sent after a full interval without statements.
    if (QThread::currentThread() == thread()) {
        fPingSqlServerTimer->start();
        return;
    }
    // The timer belongs to this object's thread.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The queued call runs later, and by then the timer may have been removed by a
            // rebinding, hence the second test.
            if (fPingSqlServerTimer)
                fPingSqlServerTimer->start();
        },
        Qt::QueuedConnection);
}

void TTbConnection::PingSqlServer()
{
    if (!fConnection->isConnected())
        return;
    // Counts attempts, so a ping that fails is included.
    ++FPingCount;
    try {
        fConnection->ping();
    } catch (...) {
        // a lost session is for the owner to notice on its next statement
    }
}

// --- Prefix -------------------------------------------------------------------

QString TTbConnection::Prefix() const
{
    const TConfigItem* item = ConfigItem();
    return item ? item->GetSettings(QStringLiteral("CommonTablePrefix")) : QString();
}

void TTbConnection::SetPrefix(const QString& AValue)
{
    // Checked before it is stored, so a refused value leaves the profile's prefix as it was.
    if (!IsValidTablePrefix(AValue))
        throw ETbConnectionError(
            QStringLiteral("The table prefix \"%1\" is not valid: letters, digits, \"_\" and "
                           "\"$\" only.")
                .arg(AValue));
    TConfigItem* item = ConfigItem();
    if (!item)
        throw ETbConnectionError(QStringLiteral("The store connection has no profile"));
    item->SetSettings(QStringLiteral("CommonTablePrefix"), AValue);
}

QString TTbConnection::NormalizeSQLTableNames(const QString& AText) const
{
    // Without a profile the macro stays in the text, where MySQL skips it as a comment.
    if (!ConfigItem() || !AText.contains(kConnectionPrefixMacro))
        return AText;
    const QString prefix = Prefix();
    if (!IsValidTablePrefix(prefix))
        throw ETbConnectionError(
            QStringLiteral("The table prefix \"%1\" is not valid.").arg(prefix));
    QString r = AText;
    r.replace(kConnectionPrefixMacro, prefix);
    return r;
}

// --- Capture ------------------------------------------------------------------

void TTbConnection::IncIgnoreSQLMonitor()
{
    ++fIgnoreSQLMonitor;
}

void TTbConnection::DecIgnoreSQLMonitor()
{
    int v = fIgnoreSQLMonitor.load();
    // Lowers the counter but not below 0, even with several threads. A failed exchange loads the
    // current value into v, so the test is repeated on it. At -1 the next IncIgnoreSQLMonitor
    // would only reach 0 and ignore nothing.
    while (v > 0 && !fIgnoreSQLMonitor.compare_exchange_weak(v, v - 1)) { }
}

void TTbConnection::SQLCaught(const QString& ASQL, quint64 AStatement)
{
    if (fWriteSqlToLog)
        WriteSqlLog(ASQL);
    {
        QMutexLocker lock(&SqlCaptureLock());
        fLastSqlList.append(ASQL);
        // Keeps the five latest statements; a sixth pushes out the oldest.
        while (fLastSqlList.size() > 5)
            fLastSqlList.removeFirst();
    }
    RestartKeepAlive();
    // An ignored statement has by now been logged, put in the history and counted as activity for
    // the keep-alive; it is just kept from the controller.
    if (!FBridgeController || fIgnoreSQLMonitor.load() > 0)
        return;
    // A number other than 0 links the text to the outcome that SQLOutcome reports under the same
    // number.
    if (AStatement != 0)
        FBridgeController->AddStatementSQL(ASQL, AStatement);
    else
        FBridgeController->AddSQL(ASQL);
}

void TTbConnection::SQLOutcome(quint64 AStatement, const TMySqlStatementOutcome& AOutcome)
{
    QMutexLocker lock(&SqlCaptureLock());
    // The ignore counter is not looked at here, so the controller can be told the outcome of a
    // statement it was not given.
    if (FBridgeController)
        FBridgeController->StatementDone(AStatement, AOutcome);
}

QStringList TTbConnection::LastSQLs() const
{
    QMutexLocker lock(&SqlCaptureLock());
    return fLastSqlList;
}

QString TTbConnection::GetLastSQLsStr() const
{
    // Works on a copy, so the lock is not held while the text is built. The loop runs backwards to
    // put the newest statement first.
    const QStringList list = LastSQLs();
    QString r;
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        QString s = list[i];
        // The pair is replaced before the single "\n"; the other way round a bare carriage return
        // would stay in the line.
        s.replace(QLatin1String("\r\n"), QLatin1String("\\r\\n"));
        s.replace(QLatin1Char('\n'), QLatin1String("\\n"));  // one statement, one line
        r += s + QLatin1String("\r\n");
    }
    return r;
}

}  // namespace tb
