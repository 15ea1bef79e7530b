// The SSH tunnel against the private OpenSSH server of the test run, through
// to the test MariaDB server.

#include "platform/ssh/SshTunnel.h"
#include "PlatformTestSupport.h"
#include "platform/mysql/MySqlConnection.h"
#include "support/SshTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tb {

namespace {

QString storedKeyText()
{
    const tb::test::SshServer s = tb::test::sshServer();
    return TSshKey::loadFromFile(s.keyFile).storedText(s.keyFile);
}

TSshTunnelOptions options(
    const QString& knownHostsFolder, TSshAuthType auth, bool kbdIntOnly = false)
{
    const tb::test::SshServer s = tb::test::sshServer();
    TSshTunnelOptions o;
    o.host = s.host;
    o.port = kbdIntOnly ? s.kbdIntPort : s.port;
    o.user = s.user;
    o.authType = auth;
    o.password = s.password;
    if (auth == TSshAuthType::PublicKey)
        o.privateKey = storedKeyText();
    o.knownHostsFolder = knownHostsFolder;
    o.remoteHost = QStringLiteral("127.0.0.1");
    o.remotePort = tb::test::testServer().port;
    return o;
}

// A MySQL session through the tunnel's local port; returns the server's
// view of where the client comes from and a value computed there.
int queryThrough(const TSshTunnel& tunnel)
{
    TMySqlConnectOptions o = tb::test::mysqlOptions(true);
    o.host = tunnel.localHost();
    o.port = static_cast<unsigned>(tunnel.localPort());
    TMySqlConnection c;
    try {
        c.connect(o);
    } catch (const TMySqlError& e) {
        throw TMySqlError(e.code(), e.sqlState(),
            e.message() + QStringLiteral(" [tunnel: ") + tunnel.lastForwardError() + u']');
    }
    return c.query(QStringLiteral("SELECT 6 * 7"))->value(0, 0).toInt();
}

bool portAccepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

TEST(SshTunnel, EachLoginKindReachesTheDatabaseServer)
{
    struct Case {
        const char* name;
        TSshAuthType auth;
        bool kbdIntOnly;
        const char* method;
    };
    const Case cases[] = {
        {"password", TSshAuthType::Password, false, "password"},
        {"password through keyboard-interactive", TSshAuthType::Password, true,
            "keyboard-interactive"},
        {"private key", TSshAuthType::PublicKey, false, "publickey"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QTemporaryDir folder;
        TSshTunnel tunnel(options(folder.path(), k.auth, k.kbdIntOnly));
        ASSERT_NO_THROW(tunnel.connect()) << k.name;
        EXPECT_TRUE(tunnel.isConnected());
        EXPECT_EQ(tunnel.authMethod(), QLatin1String(k.method)) << k.name;
        EXPECT_GT(tunnel.localPort(), 0);
        EXPECT_NO_THROW(EXPECT_EQ(queryThrough(tunnel), 42));
        EXPECT_NO_THROW(EXPECT_EQ(queryThrough(tunnel), 42)) << "a second connection";
        tunnel.disconnect();
        EXPECT_FALSE(tunnel.isConnected());
    }
}

TEST(SshTunnel, FirstContactStoresTheHostKeyAndAChangedKeyIsRefused)
{
    QTemporaryDir folder;
    const TSshTunnelOptions o = options(folder.path(), TSshAuthType::Password);
    {
        TSshTunnel tunnel(o);
        tunnel.connect();
        EXPECT_EQ(queryThrough(tunnel), 42);
    }
    QFile known(QDir(folder.path()).filePath(QStringLiteral("ssh_known_hosts")));
    ASSERT_TRUE(known.open(QIODevice::ReadOnly));
    const QByteArray stored = known.readAll();
    known.close();
    const QByteArray serverKey = tb::test::sshServerHostKey();
    EXPECT_TRUE(stored.contains(serverKey)) << stored.constData();
    EXPECT_EQ(known.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    {
        TSshTunnel again(o);  // the stored key matches: no question, no change
        again.connect();
        EXPECT_EQ(queryThrough(again), 42);
    }

    // Another key stored for the same host: the server no longer matches it.
    const QByteArray forged = tb::test::withForeignHostKey(stored);
    ASSERT_TRUE(known.open(QIODevice::WriteOnly | QIODevice::Truncate));
    known.write(forged);
    known.close();

    TSshTunnel changed(o);
    try {
        changed.connect();
        FAIL() << "a changed host key was accepted";
    } catch (const TSshError& e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("SSH connection error: "))) << e.what();
        EXPECT_TRUE(e.message().contains(QLatin1String("host key"))) << e.what();
    }
    EXPECT_FALSE(changed.isConnected());
    ASSERT_TRUE(known.open(QIODevice::ReadOnly));
    EXPECT_EQ(known.readAll(), forged);  // the stored key is left as it was
}

TEST(SshTunnel, LoginFailuresAreReportedWithThePrefix)
{
    QTemporaryDir folder;
    struct Case {
        const char* name;
        TSshTunnelOptions options;
    };
    TSshTunnelOptions wrongPassword = options(folder.path(), TSshAuthType::Password);
    wrongPassword.password = QStringLiteral("wrong");
    TSshTunnelOptions wrongKbd = options(folder.path(), TSshAuthType::Password, true);
    wrongKbd.password = QStringLiteral("wrong");
    TSshTunnelOptions badKey = options(folder.path(), TSshAuthType::PublicKey);
    badKey.privateKey = QStringLiteral("not a key");
    TSshTunnelOptions unknownKey = options(folder.path(), TSshAuthType::PublicKey);
    {
        ssh_key k = nullptr;
        ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &k);
        char* b64 = nullptr;
        ssh_pki_export_privkey_base64(k, nullptr, nullptr, nullptr, &b64);
        unknownKey.privateKey = QString::fromUtf8(b64);
        ssh_string_free_char(b64);
        ssh_key_free(k);
    }
    TSshTunnelOptions closedPort = options(folder.path(), TSshAuthType::Password);
    closedPort.port = 1;
    const Case cases[] = {{"wrong password", wrongPassword},
        {"wrong keyboard-interactive password", wrongKbd}, {"broken key text", badKey},
        {"key the server does not know", unknownKey}, {"nothing listening", closedPort}};
    for (const Case& k : cases) {
        TSshTunnel tunnel(k.options);
        try {
            tunnel.connect();
            ADD_FAILURE() << k.name << ": connected";
        } catch (const TSshError& e) {
            EXPECT_TRUE(e.message().startsWith(QLatin1String("SSH connection error: ")))
                << k.name << ": " << e.what();
        }
        EXPECT_FALSE(tunnel.isConnected()) << k.name;
    }
}

TEST(SshTunnel, TheLocalPortClosesWithTheTunnel)
{
    QTemporaryDir folder;
    TSshTunnel tunnel(options(folder.path(), TSshAuthType::Password));
    tunnel.connect();
    const int port = tunnel.localPort();
    TMySqlConnectOptions o = tb::test::mysqlOptions(true);
    o.host = tunnel.localHost();
    o.port = static_cast<unsigned>(port);
    TMySqlConnection c;
    c.connect(o);
    c.ping();
    tunnel.disconnect();
    EXPECT_FALSE(portAccepts(port));
    try {
        c.query(QStringLiteral("SELECT 1"));
        FAIL() << "the session outlived its tunnel";
    } catch (const TMySqlError& e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.code();
    }
}

TEST(SshTunnel, ATargetTheSshServerCannotReachIsNamed)
{
    // The client library sees only a dropped connection; the tunnel keeps
    // the reason for the error the user reads.
    int closedPort = 0;
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        closedPort = ntohs(a.sin_port);
        ::close(fd);  // bound, never listened: nothing answers there
    }
    QTemporaryDir folder;
    TSshTunnelOptions o = options(folder.path(), TSshAuthType::Password);
    o.remotePort = closedPort;
    TSshTunnel tunnel(o);
    tunnel.connect();
    EXPECT_EQ(tunnel.lastForwardError(), QString());
    EXPECT_THROW(queryThrough(tunnel), TMySqlError);
    EXPECT_TRUE(tunnel.lastForwardError().startsWith(
        QStringLiteral("the SSH server could not connect to 127.0.0.1:%1 (").arg(closedPort)))
        << tunnel.lastForwardError().toStdString();
    EXPECT_TRUE(tunnel.isConnected());  // the tunnel itself stays up
}

TEST(SshTunnel, TwoTunnelsGetTwoPorts)
{
    QTemporaryDir folder;
    TSshTunnel a(options(folder.path(), TSshAuthType::Password));
    TSshTunnel b(options(folder.path(), TSshAuthType::PublicKey));
    a.connect();
    b.connect();
    EXPECT_NE(a.localPort(), b.localPort());
    EXPECT_EQ(queryThrough(a), 42);
    EXPECT_EQ(queryThrough(b), 42);
}

TEST(SshTunnel, APreferredLocalPortIsUsedWhenFreeElseAnother)
{
    // Every tunnel of the program asks for one port first, so two that open
    // at once must not both fail for it: the second gets another port.
    QTemporaryDir folder;
    TSshTunnelOptions o = options(folder.path(), TSshAuthType::Password);
    o.preferredLocalPort = 0;
    int preferred = 0;
    {
        TSshTunnel probe(o);  // a port that is free now, chosen by the system
        probe.connect();
        preferred = probe.localPort();
    }
    o.preferredLocalPort = preferred;
    TSshTunnel first(o);
    first.connect();
    EXPECT_EQ(first.localPort(), preferred);
    TSshTunnel second(o);
    ASSERT_NO_THROW(second.connect());
    EXPECT_NE(second.localPort(), preferred);
    EXPECT_EQ(queryThrough(first), 42);  // leaves the port in TIME_WAIT
    EXPECT_EQ(queryThrough(second), 42);
    // Once the first is gone its port can be had again at once.
    first.disconnect();
    TSshTunnel third(o);
    ASSERT_NO_THROW(third.connect());
    EXPECT_EQ(third.localPort(), preferred);
    EXPECT_EQ(queryThrough(third), 42);
}

TEST(SshKey, StoredTextRoundTripsAndNamesItsFile)
{
    const tb::test::SshServer s = tb::test::sshServer();
    const TSshKey key = TSshKey::loadFromFile(s.keyFile);
    const QString stored = key.storedText(s.keyFile);
    EXPECT_TRUE(stored.contains(QLatin1String("\r\n#KEYNAME:client_ed25519_key")));
    EXPECT_EQ(TSshKey::keyNameOf(stored), QStringLiteral("client_ed25519_key"));
    EXPECT_EQ(TSshKey::keyNameOf(key.saveToString()), QString());
    const TSshKey back = TSshKey::loadFromString(stored);
    EXPECT_EQ(ssh_key_cmp(key.handle(), back.handle(), SSH_KEY_CMP_PRIVATE), 0);
    EXPECT_THROW(TSshKey::loadFromFile(QStringLiteral("/nonexistent/key")), TSshError);
}

}  // namespace tb
