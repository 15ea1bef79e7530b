#pragma once
// The connection checker: one test request (TTestInfo) and the probes that
// test a MySQL connection step by step: the internet, the database host,
// its port, the login and the database, each failure with its reason in
// CheckConnectLastError(). The store connection wizard runs single steps
// silently (ExecuteCheckConnectTestSilent); the checker dialog
// (ui/CheckConnectForm.h) runs them all.
//
// A step that can hang (a TCP probe, the SSH tunnel, a database connect)
// runs on a worker thread of its own with its own connection: the MySQL
// client library's connect, read and write time-outs end a silent server,
// and a worker that overruns anyway is abandoned (it frees what it holds
// when it ends) and never touched from another thread. The waiting thread
// keeps handling its paint and timer events while it waits.
//
// Thread: a TTestInfo belongs to one thread at a time; the functions may be
// called on any thread, one test at a time per record. The last error text
// is per process, as the wizard reads it after each silent step.

#include "foundation/Exception.h"
#include "platform/mysql/MySqlConnection.h"
#include "settings/SettingsTypes.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tb {

class TConfigItem;
class TSshTunnel;

// A test the checker cannot run as asked (an HTTP tunnel, a tunnel that
// does not come up in time).
class ECheckConnectError : public Exception {
public:
    using Exception::Exception;
};

enum class TTestPerform { tpDefault, tpHost, tpLogin, tpDBList, tpSSH };

struct TTestInfo {
    struct THTTPOptions {
        struct TProxyOptions {
            QString HostName;
            QString UserName;
            QString Password;
            int Port = HTTPProxyDefaultPort;
        };
        QString URL;  // a non-blank URL means the tunnel is used
        // Created on first access; the proxy is used once it exists.
        TProxyOptions& ProxyOptions();
        bool UseProxy() const { return FProxyOptions.has_value(); }

    private:
        std::optional<TProxyOptions> FProxyOptions;
    };

    struct TSSHOptions {
        QString User;
        QString Password;
        int LocalTunnelPort = SSHLocalTunnelDefaultPort;
        int TimeOut = 10000;  // ms
        int RemoteTunnelPort = SSHDefaultPort;  // the SSH server's port
        QString Host;
        bool HostSameAsDBHost = true;
        // A key login in place of the password (the profile's SSH record).
        TAuthType AuthType = TAuthType::atByPassword;
        QString PrivateKey;
        // Where the known host keys are kept; empty: the user's data folder.
        QString KnownHostsFolder;
    };

    // Set when the caller handed in Connection; the test then puts the
    // caller's connection options back afterwards.
    bool IsNotNilConnect = false;
    // After the test: the connected session when KeepConnection was set and
    // the connect passed, else the caller's (closed) connection or none.
    std::unique_ptr<TMySqlConnection> Connection;
    QString dbname;
    QString host;
    QString dbuser;
    QString dbpass;
    int port = MySQLDefaultPort;
    // The profile's server kind: empty or containing "embedded" is the
    // local server, reached through EmbeddedOptions.
    QString version;
    TMySqlConnectOptions EmbeddedOptions;
    QString InternetHost_1;
    int ConnTimeOut = 10000;  // ms; see ClampConnTimeOut
    bool Silent = false;
    bool KeepConnection = false;
    bool TestStore = false;
    QString TestStoreSQL;
    QString CommonTablePrefix;  // what "$def$" in TestStoreSQL stands for
    bool ForceShow = false;
    TTestPerform indexTest = TTestPerform::tpDefault;
    std::optional<QStringList> DatabaseNameList;

    // Created on first access (the HTTP tunnel is used once its URL is set).
    THTTPOptions& HTTPOptions();
    bool UseHTTP() const { return FHTTPOptions && !FHTTPOptions->URL.trimmed().isEmpty(); }
    // Created on first access; the SSH tunnel is used once they exist.
    TSSHOptions& SSHOptions();
    bool UseSSH() const { return FSSHOptions.has_value(); }
    void SSHOptionsClear() { FSSHOptions.reset(); }
    void HTTPOptionsClear() { FHTTPOptions.reset(); }

    void InitDatabaseNameList();
    void AddDatabaseNameList(const QString& AName);
    void DisconnectConnection();
    bool IsEmbeddedConnection() const;

private:
    std::optional<THTTPOptions> FHTTPOptions;
    std::optional<TSSHOptions> FSSHOptions;
};

// The connect time-out in use: AValue (ms) unless it is below 5000 or above
// 60000, then 10000.
int ClampConnTimeOut(int AValue);

// The session options of the record's connect (server, login, database,
// port; the local server's for the embedded kind): "localhost" for the
// server when SSH is used and the SSH host is the database host.
TMySqlConnectOptions SetConnectionProperty(const TTestInfo& AInfo, int APort);

// The probes of the dialog's steps. False (and the reason in
// CheckConnectLastError) when the host does not answer in 4000 ms; the port
// probe also fails when the peer closes within a second.
bool CheckConnectTcpProbe(const QString& AHost, int APort = 80);
bool CheckConnectPortProbe(const QString& AHost, int APort);
// How long the port probe watches a connection for a peer that closes it at
// once (1000 ms); tests shorten it.
void SetCheckConnectPortHoldMs(int AMs);

// The database connect of the record on APort (-1: the record's port), on a
// worker under the record's time-out. ADBList: "SHOW DATABASES" into
// DatabaseNameList less the databases the program never offers; AStoreTest:
// the store test SQL after the connect. False with the reason in
// CheckConnectLastError.
bool CheckConnectDatabase(
    TTestInfo& AInfo, int APort = -1, bool ADBList = false, bool AStoreTest = false);

// One test as the record's indexTest says, without any window (Silent and
// ForceShow are not looked at): the SSH tunnel when the record uses one,
// then the step, then the connection closed unless KeepConnection. False
// with the reason in CheckConnectLastError. Nothing is thrown.
bool ExecuteCheckConnectTestSilent(TTestInfo& AInfo);

// The reason of the last failed step (any thread; per process).
QString CheckConnectLastError();
void SetCheckConnectLastError(const QString& AText);

// The SSH tunnel a test holds open while it runs (connect on construction:
// throws TSshError; closed on destruction). The database connects go to
// LocalPort() on 127.0.0.1.
class TCheckConnectTunnel {
public:
    explicit TCheckConnectTunnel(const TTestInfo& AInfo);
    ~TCheckConnectTunnel();
    TCheckConnectTunnel(const TCheckConnectTunnel&) = delete;
    TCheckConnectTunnel& operator=(const TCheckConnectTunnel&) = delete;
    int LocalPort() const { return FLocalPort; }

private:
    std::shared_ptr<TSshTunnel> FTunnel;
    int FLocalPort = 0;
};

// The two hosts of the internet step after InternetHost_1, "host[:port]"
// each (port 80 when absent), from the setting "CheckConnectInternetHosts".
struct TCheckConnectHost {
    QString Host;
    int Port = 80;
};
QList<TCheckConnectHost> CheckConnectInternetHosts();

// A test record of a saved profile (its server, login, database, port, SSH
// tunnel, time-out and server kind).
TTestInfo TestInfoFromConfigItem(const TConfigItem& AItem);

}  // namespace tb
