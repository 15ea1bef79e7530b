// Store connections through the SSH tunnel of the test run's OpenSSH server
// to the test MariaDB server.

#include "platform/ssh/SshKey.h"
#include "platform/ssh/SshTunnel.h"
#include "support/SshTestSupport.h"
#include "support/StoreConnectionTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace tb {

namespace {

// Opens store connections to the test database server through a real SSH server. A test fills a
// profile with settings, gets a connection built from that profile, and calls Connect, which
// brings up the tunnel and then the MySQL session through the tunnel's local port. The profile
// must therefore be complete before the connection is requested. Besides the login kinds, the
// tests cover a changed host key, a database port that nobody serves and a direct profile with SSH
// switched on.
struct Login {
    const char* name;
    const char* authType;  // the profile's "SSHAuthType"
    bool kbdIntOnly;  // the server refuses the password method
    const char* method;  // what the tunnel used
};

}  // namespace

class SshConnectionTest : public StoreConnectionTest {
protected:
    // Returns the item so that a test can change further settings, such as DatabasePort, before it
    // asks for the connection.
    TConfigItem* sshProfile(const QString& AName, const QString& ADatabase, const Login& ALogin)
    {
        const tb::test::SshServer s = tb::test::sshServer();
        TConfigItem* item = profile(AName, ADatabase, TDatabaseConnectionType::dctSsh);
        // the MySQL server as the SSH host sees it: the same machine
        item->SetSettings(QStringLiteral("DatabaseUrl"), QString());
        item->SetSettings(QStringLiteral("SSHHost"), s.host);
        // The test server offers a second port that refuses the password method, which forces a
        // keyboard-interactive login with the same user and password.
        item->SetIntegerSettings(
            QStringLiteral("SSHPort"), ALogin.kbdIntOnly ? s.kbdIntPort : s.port);
        item->SetSettings(QStringLiteral("SSHUser"), s.user);
        item->SetSettings(QStringLiteral("SSHAuthType"), QString::fromLatin1(ALogin.authType));
        item->SetSettings(QStringLiteral("SSHPassword"), s.password);
        // authType is a plain char pointer, so it is wrapped in QByteArray to compare the text and
        // not the address. The password is set for this kind too; only authMethod() shows that the
        // key was really used.
        if (QByteArray(ALogin.authType) == "ByKeyFile")
            item->SetSettings(QStringLiteral("SSHPrivateKey"),
                TSshKey::loadFromFile(s.keyFile).storedText(s.keyFile));
        return item;
    }
};

TEST_F(SshConnectionTest, EachLoginKindReachesTheDatabaseServer)
{
    tb::test::ScratchDatabase db(QStringLiteral("ssh"));
    db.exec(QStringLiteral("CREATE TABLE t (v VARCHAR(10))"));
    db.exec(QStringLiteral("INSERT INTO t VALUES ('through')"));
    // The first two rows have the same SSHAuthType. Only the port differs, so the tunnel has to
    // change from password to keyboard-interactive by itself when the server refuses the first.
    const Login logins[] = {
        {"password", "ByPassword", false, "password"},
        {"keyboard-interactive", "ByPassword", true, "keyboard-interactive"},
        {"key", "ByKeyFile", false, "publickey"},
    };
    for (const Login& login : logins) {
        SCOPED_TRACE(login.name);
        sshProfile(QString::fromLatin1(login.name), db.name(), login);
        auto connection = connectionFor(QString::fromLatin1(login.name));
        // An ASSERT, because the lines below use the tunnel without a further check.
        ASSERT_NE(connection->SSHTunel(), nullptr);
        connection->Connect();
        EXPECT_EQ(connection->SSHTunel()->authMethod(), QString::fromLatin1(login.method));
        // The MySQL session must go to the local end of the tunnel. Without the checks of host and
        // port, a direct connection to the same server would also find the row.
        EXPECT_EQ(connection->Connection().options().host, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(connection->Connection().options().port,
            static_cast<unsigned>(connection->SSHTunel()->localPort()));
        EXPECT_EQ(connection->GetSQLResult(QStringLiteral("SELECT v FROM t")).toString(),
            QStringLiteral("through"));
        connection->Disconnect();
        // Disconnect closes the tunnel but keeps its object, so it can still be asked for its
        // state.
        EXPECT_FALSE(connection->SSHTunel()->isConnected());
    }
}

TEST_F(SshConnectionTest, AChangedHostKeyIsRefused)
{
    tb::test::ScratchDatabase db(QStringLiteral("sshkey"));
    const Login password{"password", "ByPassword", false, "password"};
    sshProfile(QStringLiteral("ssh"), db.name(), password);
    {
        auto first = connectionFor(QStringLiteral("ssh"));
        first->Connect();  // first contact stores the key in the data folder
    }
    // This connection is never opened; it only tells where the tunnel keeps its known keys.
    const QString knownHosts = connectionFor(QStringLiteral("ssh"))->SSHTunel()->knownHostsFile();
    // The test overwrites this file further down, so it must stop here unless the file lies in its
    // own folder. Otherwise a user's real list of host keys could be lost.
    ASSERT_TRUE(knownHosts.startsWith(dir_.path())) << knownHosts.toStdString();
    QFile known(knownHosts);
    ASSERT_TRUE(known.open(QIODevice::ReadOnly));
    const QByteArray stored = known.readAll();
    known.close();
    // Proves that the first contact stored the real key. If it were absent, there would be nothing
    // to exchange and the refusal below would prove nothing.
    ASSERT_TRUE(stored.contains(tb::test::sshServerHostKey()));
    const QByteArray forged = tb::test::withForeignHostKey(stored);
    ASSERT_TRUE(known.open(QIODevice::WriteOnly | QIODevice::Truncate));
    known.write(forged);
    known.close();

    // A new connection is made after the file was rewritten, so that it meets the foreign key like
    // a later start of the program.
    auto again = connectionFor(QStringLiteral("ssh"));
    try {
        again->Connect();
        FAIL() << "a changed host key was accepted";
    } catch (const TSshError& e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("SSH connection error: "))) << e.what();
    }
    EXPECT_FALSE(again->Connected());
}

TEST_F(SshConnectionTest, ADatabaseTheSshServerCannotReachIsNamedInTheError)
{
    // A port on the SSH host where no database server listens: the user reads
    // that the SSH server could not reach it, not only a lost connection.
    tb::test::ScratchDatabase db(QStringLiteral("sshport"));
    const Login password{"password", "ByPassword", false, "password"};
    TConfigItem* item = sshProfile(QStringLiteral("ssh"), db.name(), password);
    constexpr int closedPort = 1;  // nothing listens on port 1 of a test machine
    // The port is the one seen from the SSH host. The SSH login still succeeds, and only the
    // onward connection to port 1 fails.
    item->SetIntegerSettings(QStringLiteral("DatabasePort"), closedPort);
    auto connection = connectionFor(QStringLiteral("ssh"));
    try {
        connection->Connect();
        FAIL() << "connected to a closed port";
    } catch (const TMySqlError& e) {
        // The failure comes up as a MySQL error, not a TSshError, because the tunnel was already
        // open. The tunnel's own reason is joined to the message.
        EXPECT_TRUE(e.isConnectionLost()) << e.code();
        EXPECT_TRUE(e.message().contains(
            QStringLiteral("SSH connection error: the SSH server could not connect to "
                           "127.0.0.1:%1 (")
                .arg(closedPort)))
            << e.what();
    }
    EXPECT_FALSE(connection->Connected());
}

TEST_F(SshConnectionTest, ADirectProfileWithUseSshKeepsItsServerName)
{
    tb::test::ScratchDatabase db(QStringLiteral("usessh"));
    const tb::test::SshServer s = tb::test::sshServer();
    // The profile keeps the default connection type and sets no SSHAuthType, so a password login
    // has to work without one.
    TConfigItem* item = profile(QStringLiteral("direct over ssh"), db.name());
    item->SetBooleanSettings(QStringLiteral("UseSSH"), true);
    item->SetSettings(QStringLiteral("SSHHost"), s.host);
    item->SetIntegerSettings(QStringLiteral("SSHPort"), s.port);
    item->SetSettings(QStringLiteral("SSHUser"), s.user);
    item->SetSettings(QStringLiteral("SSHPassword"), s.password);
    auto connection = connectionFor(item->Name());
    ASSERT_NE(connection->SSHTunel(), nullptr);
    // no 127.0.0.1 rule for a direct profile: the tunnel targets its own name
    EXPECT_EQ(connection->ConnectOptions().host, tb::test::testServer().host);
    connection->Connect();
    // Asking the server for its current database shows that the session works and that the
    // profile's database was selected.
    EXPECT_EQ(connection->GetSQLResult(QStringLiteral("SELECT DATABASE()")).toString(), db.name());
}

}  // namespace tb
