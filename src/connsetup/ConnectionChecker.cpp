/*
 * Tests whether a shop's database can be reached: by a bare TCP probe, through an SSH tunnel, or
 * by a real login with an optional database list or store query. ExecuteCheckConnectTestSilent
 * picks the test from a TTestInfo, which TestInfoFromConfigItem can fill from a stored connection.
 * The blocking work runs through RunCheckerJob on a thread of its own, and data passes to and from
 * it in shared objects, so an abandoned job never touches its caller's variables. The functions
 * that return false leave the reason in one text shared by the process, read with
 * CheckConnectLastError.
 */
#include "connsetup/ConnectionChecker.h"

#include "db/ConnectionSetup.h"
#include "db/DatabaseSkipList.h"
#include "db/TbConnectionHooks.h"
#include "foundation/DataFolder.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "platform/mysql/MySqlError.h"
#include "platform/mysql/MySqlResult.h"
#include "platform/ssh/SshTunnel.h"
#include "settings/ConfigItem.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtNetwork/QTcpSocket>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tb {

namespace {

// Guards the text of CheckerLastError(), which is to be read or written only while this is held.
// Both are function-local statics and so exist from their first use, whichever thread makes it.
QMutex& CheckerErrorMutex()
{
    static QMutex mutex;
    return mutex;
}

QString& CheckerLastError()
{
    static QString text;
    return text;
}

// The outcome of one job, shared by the job's thread and its waiter: a job
// that overruns keeps it alive alone and frees it when it ends.
struct TCheckerJobState {
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
};

// Runs AJob on a thread of its own and waits up to AWaitMs for it. On the
// application's main thread, paint and timer events are handled meanwhile
// (user input waits), so a window keeps painting. False when the job
// overran: it is abandoned, and what it captured is freed when it ends.
bool RunCheckerJob(std::function<void()> AJob, int AWaitMs)
{
    auto state = std::make_shared<TCheckerJobState>();
    std::thread worker([state, job = std::move(AJob)] {
        try {
            job();
        } catch (...) {
            // An exception that left the thread's function would end the program. It is logged
            // here, and Finished is still set below, so the waiter learns only that the job ended;
            // a job must store its own result and error.
            LogException(std::current_exception(), QStringLiteral("TConnectThread.Execute"));
        }
        const std::lock_guard lock(state->Mutex);
        state->Finished = true;
        state->Done.notify_all();
    });
    // Without an application object no thread counts as the main thread, and no events are
    // handled.
    const bool mainThread = QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread();
    const QDeadlineTimer deadline(AWaitMs);
    for (;;) {
        {
            std::unique_lock lock(state->Mutex);
            // Wakes as soon as the job ends. The slice of 50 ms only sets how often the main
            // thread gets to its events; elsewhere 200 ms is enough to look at the deadline. An
            // overrun is therefore noticed up to about one slice late.
            if (state->Done.wait_for(lock, std::chrono::milliseconds(mainThread ? 50 : 200),
                    [&] { return state->Finished; })) {
                lock.unlock();
                // A job that ended in time is joined, so that its thread's own
                // cleanup (the client libraries' per-thread state) is over
                // before the caller goes on.
                worker.join();
                return true;
            }
        }
        if (deadline.hasExpired()) {
            // A std::thread destroyed while still joinable ends the program, so the overrunning
            // thread has to be let go. Its lambda holds its own reference to the state.
            worker.detach();
            return false;
        }
        // Outside the block that holds the lock, so the job can report its end meanwhile. Timer
        // handlers may run here, so a caller on the main thread must be ready for other code
        // running before its check returns.
        if (mainThread)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

// Rounds up to whole seconds: 4000 gives 4, 4001 gives 5.
QString CheckerTimedOutText(int AMs)
{
    return QStringLiteral("No answer within %1 seconds").arg((AMs + 999) / 1000);
}

constexpr int kCheckerProbeTimeOut = 4000;
// Atomic because the setter may be called while a probe starts on another thread.
std::atomic<int> checkerPortHoldMs{1000};
// What a job may take beyond its own time-outs before it is abandoned.
constexpr int kCheckerJobGrace = 3000;

// A probe's job: the socket lives and dies on the job's thread.
struct TCheckerProbe {
    QString Host;
    int Port = 0;
    bool StayOpen = false;
    int HoldMs = 0;
    bool Result = false;
    QString Error;

    void Run()
    {
        QTcpSocket socket;
        socket.connectToHost(Host, quint16(Port));
        // The waits block this thread and need no event loop, which the job's thread does not
        // have.
        if (!socket.waitForConnected(kCheckerProbeTimeOut)) {
            Error = socket.errorString();
            return;
        }
        // Here the wait running out is the good case: the server kept the connection for HoldMs. A
        // disconnect within that time makes the probe fail.
        if (StayOpen && socket.waitForDisconnected(HoldMs)) {
            Error = QStringLiteral("The server closed the connection");
            return;
        }
        Result = true;
        socket.abort();
    }
};

bool RunCheckerProbe(const QString& AHost, int APort, bool AStayOpen)
{
    // Shared with the job, which may still write its result after this function has given up and
    // returned.
    auto probe = std::make_shared<TCheckerProbe>();
    probe->Host = AHost.trimmed();
    probe->Port = APort;
    probe->StayOpen = AStayOpen;
    // Read once, so the job's hold and the wait below agree even if the setting changes in
    // between.
    probe->HoldMs = checkerPortHoldMs.load();
    // With a hold of 1000 ms this is 4000 + 1000 + 3000 = 8000 ms; without one it is 7000 ms.
    const int wait = kCheckerProbeTimeOut + (AStayOpen ? probe->HoldMs : 0) + kCheckerJobGrace;
    if (!RunCheckerJob([probe] { probe->Run(); }, wait)) {
        SetCheckConnectLastError(CheckerTimedOutText(kCheckerProbeTimeOut));
        return false;
    }
    if (!probe->Result)
        SetCheckConnectLastError(probe->Error);
    return probe->Result;
}

// A connect's job: the connection is made, used and (unless handed back)
// closed on the job's thread.
struct TCheckerConnect {
    TMySqlConnectOptions Options;
    bool ListDatabases = false;
    QString StoreSQL;
    bool KeepOpen = false;
    bool Result = false;
    QString Error;
    QStringList Databases;
    std::unique_ptr<TMySqlConnection> Connection;

    // Failures end up as text in Error, since an exception cannot cross to the waiting thread by
    // itself. Result is set only after the connect and the requested queries have gone through, so
    // one failing query fails the whole test.
    void Run()
    {
        try {
            auto connection = std::make_unique<TMySqlConnection>();
            Connect(*connection);
            if (ListDatabases) {
                const std::unique_ptr<TMySqlResult> rows =
                    connection->query(QStringLiteral("SHOW DATABASES"));
                for (qsizetype row = 0; row < rows->rowCount(); ++row) {
                    const QString name = rows->text(row, 0);
                    if (!IsSkippedDatabase(name))
                        Databases << name;
                }
            }
            // Only whether the query runs matters; its rows are dropped.
            if (!StoreSQL.isEmpty())
                connection->query(StoreSQL);
            Result = true;
            // Otherwise the local unique_ptr closes the connection as this block ends, still on
            // the job's thread.
            if (KeepOpen)
                Connection = std::move(connection);
        } catch (const std::exception& e) {
            Error = ExceptionText(e);
        }
    }

    // A server that takes the connection and never greets ends at the
    // library's time-out with a text about a lost handshake: said plainly.
    void Connect(TMySqlConnection& AConnection)
    {
        QElapsedTimer clock;
        clock.start();
        try {
            AConnection.connect(Options);
        } catch (const TMySqlError& e) {
            // Only a connection lost at about the time-out is reworded. With 10 seconds the bound
            // is 9750 ms; the 250 ms allow for a timer that fires a little early. A loss before
            // that, or with no time-out set, keeps its original error.
            const qint64 limit = qint64(Options.connectTimeout) * 1000;
            if (!e.isConnectionLost() || limit <= 0 || clock.elapsed() < limit - 250)
                throw;
            const QString server = Options.unixSocket.isEmpty()
                ? QStringLiteral("%1:%2").arg(Options.host).arg(Options.port)
                : Options.unixSocket;
            throw ECheckConnectError(
                QStringLiteral("The server %1 took the connection but did not answer within %2 "
                               "seconds")
                    .arg(server)
                    .arg(Options.connectTimeout));
        }
    }
};

}  // namespace

// Asking for the options creates them with their defaults, so this is no way to find out whether a
// proxy is set. HTTPOptions() and SSHOptions() behave alike.
TTestInfo::THTTPOptions::TProxyOptions& TTestInfo::THTTPOptions::ProxyOptions()
{
    if (!FProxyOptions)
        FProxyOptions = TProxyOptions{};
    return *FProxyOptions;
}

TTestInfo::THTTPOptions& TTestInfo::HTTPOptions()
{
    if (!FHTTPOptions)
        FHTTPOptions.emplace();
    return *FHTTPOptions;
}

TTestInfo::TSSHOptions& TTestInfo::SSHOptions()
{
    if (!FSSHOptions)
        FSSHOptions = TSSHOptions{};
    return *FSSHOptions;
}

// Starts a new empty list even if one was there. A list that exists but is empty thus differs from
// no list at all; CheckConnectDatabase relies on this to replace the names of an earlier test.
void TTestInfo::InitDatabaseNameList()
{
    DatabaseNameList.emplace();
}

void TTestInfo::AddDatabaseNameList(const QString& AName)
{
    if (!DatabaseNameList)
        DatabaseNameList.emplace();
    DatabaseNameList->append(AName);
}

void TTestInfo::DisconnectConnection()
{
    if (Connection && Connection->isConnected())
        Connection->close();
}

// A blank version counts as embedded too, so a TTestInfo for a server on the network must have its
// version set.
bool TTestInfo::IsEmbeddedConnection() const
{
    return version.trimmed().isEmpty()
        || version.contains(QLatin1String("embedded"), Qt::CaseInsensitive);
}

// Milliseconds. A value outside 5000 to 60000 becomes 10000, not the nearest bound: 4000 and 90000
// both give 10000, while 60000 stays.
int ClampConnTimeOut(int AValue)
{
    return AValue < 5000 || AValue > 60000 ? 10000 : AValue;
}

// Returns a copy made under the lock. A check that succeeds does not clear the text, so it tells
// something only right after a failure.
QString CheckConnectLastError()
{
    const QMutexLocker lock(&CheckerErrorMutex());
    return CheckerLastError();
}

void SetCheckConnectLastError(const QString& AText)
{
    const QMutexLocker lock(&CheckerErrorMutex());
    CheckerLastError() = AText;
}

TMySqlConnectOptions SetConnectionProperty(const TTestInfo& AInfo, int APort)
{
    // The local server's options are taken as they are, time-outs included; only the database name
    // is put in.
    if (AInfo.IsEmbeddedConnection()) {
        TMySqlConnectOptions o = AInfo.EmbeddedOptions;
        o.database = AInfo.dbname.trimmed();
        return o;
    }
    TMySqlConnectOptions o;
    // Through the tunnel the server is its local end; "localhost" would mean
    // the Unix socket to the client library.
    o.host = AInfo.UseSSH() ? QStringLiteral("127.0.0.1") : AInfo.host.trimmed();
    // A host that begins with a slash is the path of a Unix socket, and the host is emptied so
    // that only one of the two is set.
    if (o.host.startsWith(QLatin1Char('/'))) {
        o.unixSocket = o.host;
        o.host.clear();
    }
    // A negative APort means the port of AInfo; the tunnel test passes the tunnel's local port
    // instead.
    o.port = unsigned(APort >= 0 ? APort : AInfo.port);
    o.user = AInfo.dbuser;
    o.password = AInfo.dbpass;
    o.database = AInfo.dbname.trimmed();
    // The library's own time-outs end a server that does not answer, on the
    // thread that waits for it.
    const unsigned seconds = unsigned((ClampConnTimeOut(AInfo.ConnTimeOut) + 999) / 1000);
    // The library counts in whole seconds, so the value is rounded up: 10500 ms gives 11.
    o.connectTimeout = seconds;
    o.readTimeout = seconds;
    o.writeTimeout = seconds;
    return o;
}

bool CheckConnectTcpProbe(const QString& AHost, int APort)
{
    return RunCheckerProbe(AHost, APort, false);
}

bool CheckConnectPortProbe(const QString& AHost, int APort)
{
    return RunCheckerProbe(AHost, APort, true);
}

void SetCheckConnectPortHoldMs(int AMs)
{
    checkerPortHoldMs = qMax(0, AMs);
}

bool CheckConnectDatabase(TTestInfo& AInfo, int APort, bool ADBList, bool AStoreTest)
{
    try {
        // Thrown inside the try, so this refusal reaches the caller like other failures: false,
        // with the text as the last error.
        if (AInfo.UseHTTP())
            throw ECheckConnectError(QStringLiteral(
                "The connection uses an HTTP tunnel, which this program does not support. "
                "Connect directly or through SSH instead."));
        // The job gets copies of what it needs and never a reference to AInfo, which may be gone
        // by the time an abandoned job ends.
        auto job = std::make_shared<TCheckerConnect>();
        job->Options = SetConnectionProperty(AInfo, APort);
        // Without them the client library would try the system's own server.
        if (AInfo.IsEmbeddedConnection() && job->Options.unixSocket.isEmpty()
            && job->Options.host.isEmpty())
            throw ECheckConnectError(QStringLiteral("The local server is not available."));
        job->ListDatabases = ADBList;
        // A blank query leaves StoreSQL empty, and the test is then a plain login.
        if (AStoreTest && !AInfo.TestStoreSQL.trimmed().isEmpty())
            job->StoreSQL = ExpandPrefixMacro(AInfo.TestStoreSQL, AInfo.CommonTablePrefix);
        job->KeepOpen = AInfo.KeepConnection;
        const int timeOut = ClampConnTimeOut(AInfo.ConnTimeOut);
        // One wait covers the connect and the queries together: a time-out of 10000 ms gives the
        // whole job 13000 ms.
        if (!RunCheckerJob([job] { job->Run(); }, timeOut + kCheckerJobGrace)) {
            SetCheckConnectLastError(CheckerTimedOutText(timeOut));
            return false;
        }
        if (!job->Result) {
            SetCheckConnectLastError(job->Error);
            return false;
        }
        // The job has been joined by now, so its fields can be read without a lock. AInfo changes
        // only after a success; a failed test leaves an earlier list as it was.
        if (ADBList) {
            AInfo.InitDatabaseNameList();
            for (const QString& name : std::as_const(job->Databases))
                AInfo.AddDatabaseNameList(name);
        }
        // Set only if KeepOpen was asked for; AInfo owns the connection from here on.
        if (job->Connection)
            AInfo.Connection = std::move(job->Connection);
        return true;
    } catch (const std::exception& e) {
        SetCheckConnectLastError(ExceptionText(e));
        LogException(e, QStringLiteral("TfmCheckConnect.ConnectToDB"));
        return false;
    }
}

TCheckConnectTunnel::TCheckConnectTunnel(const TTestInfo& AInfo)
{
    const TTestInfo::TSSHOptions& ssh = const_cast<TTestInfo&>(AInfo).SSHOptions();
    TSshTunnelOptions t;
    const QString dbHost = AInfo.host.trimmed();
    // "Same as database host": the SSH server runs on the database host
    // (a profile that leaves the database host empty names it in the SSH
    // host).
    const QString sshHost = ssh.Host.trimmed();
    // The database host also stands in when no SSH host is given. A separate SSH host is used if
    // the "same" option is off, or if it is on but the database host is empty.
    t.host = (ssh.HostSameAsDBHost && !dbHost.isEmpty()) || sshHost.isEmpty() ? dbHost : sshHost;
    t.port = ssh.RemoteTunnelPort > 0 ? ssh.RemoteTunnelPort : SSHDefaultPort;
    t.user = ssh.User;
    t.authType =
        ssh.AuthType == TAuthType::atByKeyFile ? TSshAuthType::PublicKey : TSshAuthType::Password;
    t.password = ssh.Password;
    t.privateKey = ssh.PrivateKey;
    // Rounded up and at least one second: 10000 gives 10, and 0 gives 1.
    t.timeoutSeconds = qMax(1, (ssh.TimeOut + 999) / 1000);
    t.knownHostsFolder =
        ssh.KnownHostsFolder.isEmpty() ? GetUserDataDir(true) : ssh.KnownHostsFolder;
    // The database server as the SSH host sees it.
    t.remoteHost =
        ssh.HostSameAsDBHost || dbHost.isEmpty() || dbHost.compare(t.host, Qt::CaseInsensitive) == 0
        ? QStringLiteral("127.0.0.1")
        : dbHost;
    t.remotePort = AInfo.port;
    t.preferredLocalPort =
        ssh.LocalTunnelPort > 0 ? ssh.LocalTunnelPort : SSHLocalTunnelDefaultPort;
    // Shared with the job below, so that giving up here does not destroy a tunnel that is still
    // connecting.
    FTunnel = std::make_shared<TSshTunnel>(t);
    struct TOutcome {
        bool Result = false;
        QString Error;
        std::exception_ptr Failure;
    };
    auto outcome = std::make_shared<TOutcome>();
    std::shared_ptr<TSshTunnel> tunnel = FTunnel;
    // Twice the tunnel's own time-out plus the grace: 10 seconds give 23000 ms.
    const int wait = t.timeoutSeconds * 1000 * 2 + kCheckerJobGrace;
    if (!RunCheckerJob(
            [tunnel, outcome] {
                try {
                    tunnel->connect();
                    outcome->Result = true;
                } catch (...) {
                    // Kept as an exception_ptr so that the caller's thread can throw the same
                    // exception, with its type, and not just a text.
                    outcome->Failure = std::current_exception();
                }
            },
            wait)) {
        // The job holds the tunnel until it ends; it is closed with it.
        FTunnel.reset();
        throw ECheckConnectError(TSshTunnel::errorPrefix() + CheckerTimedOutText(wait));
    }
    if (outcome->Failure) {
        FTunnel.reset();
        std::rethrow_exception(outcome->Failure);
    }
    // Read only after the connect has succeeded; the database connection is then made to this port
    // on 127.0.0.1.
    FLocalPort = FTunnel->localPort();
}

TCheckConnectTunnel::~TCheckConnectTunnel()
{
    // An exception that left a destructor would end the program, so a failing disconnect is only
    // logged.
    try {
        if (FTunnel)
            FTunnel->disconnect();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCheckConnect.StopPlinkClientIfNeed"));
    }
}

// Runs the test named by indexTest, first opening the tunnel if SSH is used. A tunnel that cannot
// be opened throws from its constructor, which the catch below turns into false and the last
// error.
bool ExecuteCheckConnectTestSilent(TTestInfo& AInfo)
{
    try {
        AInfo.DisconnectConnection();
        // Declared outside the if, because its destructor closes the tunnel: it has to stay up
        // while the test runs and the connection is closed.
        std::unique_ptr<TCheckConnectTunnel> tunnel;
        int port = AInfo.port;
        if (AInfo.UseSSH() && !AInfo.IsEmbeddedConnection()) {
            tunnel = std::make_unique<TCheckConnectTunnel>(AInfo);
            port = tunnel->LocalPort();
        }
        const QString host = tunnel ? QStringLiteral("127.0.0.1") : AInfo.host.trimmed();
        bool result = false;
        switch (AInfo.indexTest) {
        case TTestPerform::tpHost:
            result = CheckConnectPortProbe(host, port);
            break;
        // With SSH in use, arriving here is already the result, since a failed tunnel would have
        // thrown above.
        case TTestPerform::tpSSH:
            result = true;
            break;
        case TTestPerform::tpLogin:
            result = CheckConnectDatabase(AInfo, port);
            break;
        case TTestPerform::tpDBList:
            result = CheckConnectDatabase(AInfo, port, true);
            break;
        case TTestPerform::tpDefault:
            result = CheckConnectDatabase(AInfo, port, false, true);
            break;
        }
        // Comes before the return on purpose: the tunnel goes only when the block is left, so the
        // connection is closed while its way to the server still exists.
        if (!AInfo.KeepConnection)
            AInfo.DisconnectConnection();
        return result;
    } catch (const std::exception& e) {
        SetCheckConnectLastError(ExceptionText(e));
        LogException(e, QStringLiteral("TfmCheckConnect.ExecuteTest"));
        return false;
    }
}

// Gives one or two hosts from the setting, or the built-in pair when the settings are not there,
// lack the entry or hold only blanks there.
QList<TCheckConnectHost> CheckConnectInternetHosts()
{
    QString text;
    if (ManagerSettingsAssigned()
        && ManagerSettings().ValuePresent(QStringLiteral("CheckConnectInternetHosts")))
        text = ManagerSettings().GetSettings(QStringLiteral("CheckConnectInternetHosts"));
    if (text.trimmed().isEmpty())
        text = QStringLiteral("www.google.com;www.wikipedia.org");
    QList<TCheckConnectHost> hosts;
    // A run of separators counts as one, so "a; b" gives two entries. Static, so the expression is
    // compiled once.
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    for (const QString& entry : text.split(separators, Qt::SkipEmptyParts)) {
        TCheckConnectHost host;
        host.Host = entry;
        // "host:port"; an IPv6 address in brackets may hold colons itself.
        const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
        // The last colon counts only if it stands after a closing bracket. In "[::1]:443" it does,
        // giving port 443 and, once the brackets are cut below, the host "::1"; in "[::1]" it does
        // not, and the port keeps its default.
        if (colon > 0 && entry.indexOf(QLatin1Char(']')) < colon) {
            bool ok = false;
            const int port = entry.mid(colon + 1).toInt(&ok);
            // Text that is no number from 1 to 65535 is not split off, and the entry stays whole.
            if (ok && port > 0 && port < 65536) {
                host.Host = entry.left(colon);
                host.Port = port;
            }
        }
        if (host.Host.startsWith(QLatin1Char('[')) && host.Host.endsWith(QLatin1Char(']')))
            host.Host = host.Host.mid(1, host.Host.size() - 2);
        hosts << host;
        if (hosts.size() == 2)
            break;
    }
    return hosts;
}

TTestInfo TestInfoFromConfigItem(const TConfigItem& AItem)
{
    TTestInfo info;
    const TMySQLSettings record = AItem.MySQLSettings();
    info.dbname = AItem.Database();
    info.CommonTablePrefix = AItem.GetSettings(QStringLiteral("CommonTablePrefix"));
    // These three kinds are all tested against the local server; the version set here is what
    // makes IsEmbeddedConnection() true later on.
    if (AItem.IsEmbedded() || AItem.IsBridge() || AItem.IsCloud()) {
        info.version = QStringLiteral("embedded");
        if (ITbLocalServer* server = LocalServer()) {
            // If the server cannot give its options, the error is logged and EmbeddedOptions stays
            // as constructed. CheckConnectDatabase then refuses options that have neither a socket
            // nor a host.
            try {
                info.EmbeddedOptions = server->LocalServerOptions(AItem);
            } catch (const std::exception& e) {
                LogException(e, QStringLiteral("TfmCheckConnect.ExecuteTest"));
            }
        }
        return info;
    }
    // Needed even though no code here reads the exact text: left blank, the info would count as
    // embedded.
    info.version = QStringLiteral("mysql5");
    info.host = record.Server;
    info.port = record.Port > 0 ? record.Port : MySQLDefaultPort;
    info.dbuser = record.Username;
    info.dbpass = record.Password;
    // Stored in seconds and used in milliseconds: 30 gives 30000. A stored 3 gives 3000, which
    // ClampConnTimeOut later turns into 10000.
    info.ConnTimeOut = record.ConnectionTimeout * 1000;
    // The tunnel's data is copied in full although CheckConnectDatabase turns down an HTTP
    // connection; the proxy part is created only if a proxy is in use.
    if (AItem.IsTunnel()) {
        info.HTTPOptions().URL = record.HTTPTunnelSettings.URL;
        if (record.HTTPTunnelSettings.Proxy.Using) {
            TTestInfo::THTTPOptions::TProxyOptions& proxy = info.HTTPOptions().ProxyOptions();
            proxy.HostName = record.HTTPTunnelSettings.Proxy.Server;
            proxy.UserName = record.HTTPTunnelSettings.Proxy.Username;
            proxy.Password = record.HTTPTunnelSettings.Proxy.Password;
            proxy.Port = record.HTTPTunnelSettings.Proxy.Port;
        }
    }
    if (AItem.UsingSSH()) {
        const TSSHClientSettings& from = record.SSHSettings;
        TTestInfo::TSSHOptions& ssh = info.SSHOptions();
        ssh.User = from.Username;
        ssh.Password = from.Password;
        ssh.AuthType = from.AuthType;
        ssh.PrivateKey = from.PrivateKey;
        ssh.Host = from.Host;
        ssh.HostSameAsDBHost = from.HostSameAsDBHost;
        ssh.LocalTunnelPort = from.LocalPort;
        ssh.RemoteTunnelPort = from.Port > 0 ? from.Port : SSHDefaultPort;
        // Already in milliseconds, unlike the connection time-out above, so it is not multiplied;
        // zero or less becomes 10 seconds.
        ssh.TimeOut = from.WaitTime > 0 ? from.WaitTime : 10000;
    }
    return info;
}

}  // namespace tb
