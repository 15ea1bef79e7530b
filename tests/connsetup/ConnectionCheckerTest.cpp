// The connection checker's silent steps against the test run's MariaDB and
// OpenSSH servers: the port probe, the login, the database and its store
// test, the database list, the time-out of a server that never answers and
// the SSH tunnel.

#include "connsetup/ConnectionChecker.h"
#include "support/QStringPrinter.h"
#include "support/SshTestSupport.h"
#include "support/TestServer.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <gtest/gtest.h>

namespace tb {

namespace {

// A login of our own on the test server (root has no password, so a wrong
// one could not be shown), dropped again at the end.
class CheckerTestUser {
public:
    // FPassword is built from FName, so FName has to stay declared before it: members are
    // initialized in the order of declaration. The quote and backslash in the password make every
    // login with it a test of quoting too.
    CheckerTestUser(tb::test::ScratchDatabase& ADb, const QStringList& AGrants)
        : FDb(ADb),
          FName(QStringLiteral("tbchk_") + QUuid::createUuid().toString(QUuid::Id128).left(10)),
          FPassword(QStringLiteral("pw'\\") + FName.right(4))
    {
        // The backslash is doubled before the quote is escaped, so pw'\ab12 becomes pw\'\\ab12. In
        // the other order the backslash added for the quote would be doubled as well. The
        // replacing works on a copy, because replace changes its string and FPassword must stay as
        // the user types it.
        FDb.exec(QStringLiteral("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY '%2'")
                     .arg(FName,
                         QString(FPassword)
                             .replace(u'\\', QStringLiteral("\\\\"))
                             .replace(u'\'', QStringLiteral("\\'"))));
        // With an empty list the user can log in but holds no rights on a database.
        for (const QString& database : AGrants)
            FDb.exec(
                QStringLiteral("GRANT ALL ON `%1`.* TO '%2'@'127.0.0.1'").arg(database, FName));
    }
    ~CheckerTestUser()
    {
        // An exception leaving a destructor would end the whole test program.
        try {
            FDb.exec(QStringLiteral("DROP USER IF EXISTS '%1'@'127.0.0.1'").arg(FName));
        } catch (const std::exception&) {
            // The server goes with the run.
        }
    }
    const QString& Name() const { return FName; }
    const QString& Password() const { return FPassword; }

private:
    // Held by reference: the database object must outlive the user, so tests declare it first.
    tb::test::ScratchDatabase& FDb;
    QString FName;
    QString FPassword;
};

TTestInfo CheckerRecord(const QString& AUser, const QString& APassword, const QString& ADatabase)
{
    const tb::test::ServerAddress server = tb::test::testServer();
    TTestInfo info;
    // A filled version marks a direct connection; a test below clears it to get the local server's
    // kind.
    info.version = QStringLiteral("direct");
    info.host = server.host;
    info.port = server.port;
    info.dbuser = AUser;
    info.dbpass = APassword;
    info.dbname = ADatabase;
    info.Silent = true;
    return info;
}

// The port probe's watch for a peer that hangs up at once, shortened.
struct CheckerShortHold {
    // The hold time is set for the whole process, so the destructor puts 1000 ms back for the
    // tests that follow.
    CheckerShortHold() { SetCheckConnectPortHoldMs(200); }
    ~CheckerShortHold() { SetCheckConnectPortHoldMs(1000); }
};

// A port nothing listens on: one the system gave and took back.
int CheckerClosedPort()
{
    // Listening without a port number lets the system choose one. The number must be read before
    // the return, where the server object goes and the port closes.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

}  // namespace

TEST(ConnectionCheckerTest, EachSilentStepPassesOrNamesItsCause)
{
    // Declared before the user, so that the user is dropped while this connection still exists.
    tb::test::ScratchDatabase db(QStringLiteral("chk"));
    db.loadOpenCart(tb::test::OpenCart::V3038);
    CheckerTestUser user(db, {db.name()});
    CheckerShortHold shortHold;
    const int closedPort = CheckerClosedPort();
    const int sshPort = tb::test::sshServer().port;
    // The marker is replaced by the record's table prefix: oc_ gives oc_product, which the loaded
    // shop has, and xx_ gives xx_product, which it lacks.
    const QString count = QStringLiteral("SELECT COUNT(*) FROM /*PREFIX*/product");
    struct Case {
        const char* name;
        TTestPerform test;
        int port;  // 0: the server's
        bool rightPassword;
        bool withDatabase;
        QString storeSQL;
        QString prefix;
        bool passes;
        const char* error;  // a part of the last error text
    };
    // The host step only needs a port that accepts and stays open, so the SSH port passes without
    // any MySQL talk. On a closed port the two steps differ in wording: the probe reports
    // "refused", the login "Can't connect". The tunnel step passes on a closed port because the
    // record names no SSH host and the database is not contacted.
    const Case cases[] = {
        {"host on the server's port", TTestPerform::tpHost, 0, false, false, {}, {}, true, ""},
        {"host on any TCP service", TTestPerform::tpHost, sshPort, false, false, {}, {}, true, ""},
        {"host on a closed port", TTestPerform::tpHost, closedPort, false, false, {}, {}, false,
            "refused"},
        {"login", TTestPerform::tpLogin, 0, true, false, {}, {}, true, ""},
        {"login, wrong password", TTestPerform::tpLogin, 0, false, false, {}, {}, false,
            "Access denied"},
        {"login, closed port", TTestPerform::tpLogin, closedPort, true, false, {}, {}, false,
            "Can't connect"},
        {"database with store test", TTestPerform::tpDefault, 0, true, true, count,
            QStringLiteral("oc_"), true, ""},
        {"database, store test on another prefix", TTestPerform::tpDefault, 0, true, true, count,
            QStringLiteral("xx_"), false, "doesn't exist"},
        {"tunnel only, nothing connects", TTestPerform::tpSSH, closedPort, false, false, {}, {},
            true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestInfo info =
            CheckerRecord(user.Name(), c.rightPassword ? user.Password() : QStringLiteral("wrong"),
                c.withDatabase ? db.name() : QString());
        if (c.port)
            info.port = c.port;
        info.indexTest = c.test;
        info.TestStoreSQL = c.storeSQL;
        info.CommonTablePrefix = c.prefix;
        // Cleared so that a text left by the previous case cannot satisfy the check below.
        SetCheckConnectLastError({});
        EXPECT_EQ(ExecuteCheckConnectTestSilent(info), c.passes)
            << CheckConnectLastError().toStdString();
        // Passing cases give an empty part, which any text contains, so this line tests the
        // failing ones.
        EXPECT_TRUE(CheckConnectLastError().contains(QString::fromLatin1(c.error)))
            << CheckConnectLastError().toStdString();
        // Without KeepConnection the step must not leave an open connection behind, whether it
        // passed or failed.
        EXPECT_FALSE(info.Connection && info.Connection->isConnected());
    }

    // A service that hangs up at once is not a database port.
    QTcpServer hangsUp;
    ASSERT_TRUE(hangsUp.listen(QHostAddress::LocalHost));
    // Server and checker share this thread, so the handler runs only if the checker handles events
    // during its hold. Otherwise the system would keep the connection open and the probe would
    // take it for a good one.
    QObject::connect(&hangsUp, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = hangsUp.nextPendingConnection())
            socket->abort();
    });
    TTestInfo closing = CheckerRecord(user.Name(), user.Password(), {});
    closing.port = hangsUp.serverPort();
    closing.indexTest = TTestPerform::tpHost;
    EXPECT_FALSE(ExecuteCheckConnectTestSilent(closing));
    EXPECT_EQ(CheckConnectLastError(), QStringLiteral("The server closed the connection"));

    // The local server's kind without the local server.
    TTestInfo local = CheckerRecord(user.Name(), user.Password(), db.name());
    local.version.clear();
    EXPECT_FALSE(ExecuteCheckConnectTestSilent(local));
    EXPECT_EQ(CheckConnectLastError(), QStringLiteral("The local server is not available."));

    // An unknown database, and a connection kept for the caller.
    TTestInfo unknown =
        CheckerRecord(user.Name(), user.Password(), db.name() + QStringLiteral("_no"));
    EXPECT_FALSE(ExecuteCheckConnectTestSilent(unknown));
    // Which text comes depends on rights: a user without any on the name is denied before the
    // server says whether the database exists.
    EXPECT_TRUE(CheckConnectLastError().contains(QStringLiteral("Access denied"))
        || CheckConnectLastError().contains(QStringLiteral("Unknown database")))
        << CheckConnectLastError().toStdString();
    TTestInfo kept = CheckerRecord(user.Name(), user.Password(), db.name());
    kept.KeepConnection = true;
    ASSERT_TRUE(ExecuteCheckConnectTestSilent(kept)) << CheckConnectLastError().toStdString();
    ASSERT_TRUE(kept.Connection && kept.Connection->isConnected());
    // A query after the step has returned shows that the connection is usable and has the record's
    // database selected.
    EXPECT_EQ(kept.Connection->query(QStringLiteral("SELECT DATABASE()"))->text(0, 0), db.name());
}

TEST(ConnectionCheckerTest, TheDatabaseListHidesTheServersAndToolsDatabases)
{
    tb::test::ScratchDatabase shop(QStringLiteral("chklist"));
    // The end of the scratch name keeps this one distinct between runs, while the fixed start is
    // what the list has to recognize.
    const QString tool = QStringLiteral("autoimport_db_") + shop.name().right(12);
    shop.exec(QStringLiteral("CREATE DATABASE `%1`").arg(tool));
    // A destructor does the dropping, so it also happens when an ASSERT leaves the test early.
    // Being declared after shop, it runs while shop is still there.
    struct DropTool {
        tb::test::ScratchDatabase& db;
        QString name;
        ~DropTool() { db.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name)); }
    } dropTool{shop, tool};
    // The server lists only databases the user has rights on. Without these grants it would leave
    // out the tool's and mysql by itself, and the test would prove nothing about the checker's own
    // filter.
    CheckerTestUser user(shop, {shop.name(), tool, QStringLiteral("mysql")});

    TTestInfo info = CheckerRecord(user.Name(), user.Password(), {});
    info.indexTest = TTestPerform::tpDBList;
    ASSERT_TRUE(ExecuteCheckConnectTestSilent(info)) << CheckConnectLastError().toStdString();
    ASSERT_TRUE(info.DatabaseNameList.has_value());
    EXPECT_EQ(*info.DatabaseNameList, QStringList{shop.name()});
}

TEST(ConnectionCheckerTest, TheTimeOutStaysWithinItsRangeAndReachesTheClientLibrary)
{
    struct Case {
        int given;
        int used;
    };
    // Both bounds, 5000 and 60000, are kept. A value outside them becomes the default of 10000 and
    // not the nearer bound: 4999 gives 10000, and so does 60001.
    for (const Case& c : {Case{3000, 10000}, Case{4999, 10000}, Case{5000, 5000},
             Case{60000, 60000}, Case{60001, 10000}, Case{0, 10000}}) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(ClampConnTimeOut(c.given), c.used);
        TTestInfo info;
        info.version = QStringLiteral("direct");
        info.ConnTimeOut = c.given;
        const TMySqlConnectOptions o = SetConnectionProperty(info, -1);
        // The record counts in milliseconds, the client library in seconds: 5000 becomes 5, and
        // the 3000 that was replaced by 10000 becomes 10.
        EXPECT_EQ(o.connectTimeout, unsigned(c.used / 1000));
        EXPECT_EQ(o.readTimeout, unsigned(c.used / 1000));
        EXPECT_EQ(o.writeTimeout, unsigned(c.used / 1000));
    }
}

TEST(ConnectionCheckerWaitTest, AServerThatNeverAnswersEndsAtTheTimeOut)
{
    // Accepts connections (the system does) and never sends a greeting.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TTestInfo info = CheckerRecord(QStringLiteral("nobody"), QStringLiteral("x"), {});
    info.port = silent.serverPort();
    // The smallest value the range lets through, to keep the test short.
    info.ConnTimeOut = 5000;
    info.indexTest = TTestPerform::tpLogin;
    int ticks = 0;
    // The ticker lives in the thread that calls the checker, so it counts only while that thread
    // handles events during the wait.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(100);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(ExecuteCheckConnectTestSilent(info));
    const qint64 took = elapsed.elapsed();
    // The lower bound leaves some room for timer inaccuracy. The upper one lies below 10000, so
    // neither the default time-out nor two waits of five seconds in a row would pass.
    EXPECT_GE(took, 4500);
    EXPECT_LT(took, 9000);
    EXPECT_FALSE(CheckConnectLastError().isEmpty());
    // The waiting thread went on handling its timers.
    EXPECT_GT(ticks, 20);
}

TEST(ConnectionCheckerTest, TheSshTunnelCarriesTheTestAndRefusesAChangedHostKey)
{
    tb::test::ScratchDatabase db(QStringLiteral("chkssh"));
    CheckerTestUser user(db, {db.name()});
    const tb::test::SshServer ssh = tb::test::sshServer();
    CheckerShortHold shortHold;
    // An empty folder of the test's own: no key is known at first, and the user's own known hosts
    // stay out of it.
    QTemporaryDir known;
    ASSERT_TRUE(known.isValid());
    // Builds a fresh record per call. They share the folder of known hosts, so a key stored by one
    // check is what the later ones are compared with.
    auto record = [&](const QString& ASshPassword) {
        // The database server as the SSH host sees it: the same machine.
        TTestInfo info = CheckerRecord(user.Name(), user.Password(), db.name());
        TTestInfo::TSSHOptions& o = info.SSHOptions();
        o.Host = ssh.host;
        // The SSH host is given separately, because info.host below is the name as seen from the
        // far end of the tunnel.
        o.HostSameAsDBHost = false;
        o.RemoteTunnelPort = ssh.port;
        o.User = ssh.user;
        o.Password = ASshPassword;
        o.KnownHostsFolder = known.path();
        info.host = QStringLiteral("localhost");
        return info;
    };
    TTestInfo through = record(ssh.password);
    ASSERT_TRUE(ExecuteCheckConnectTestSilent(through)) << CheckConnectLastError().toStdString();
    // The same record goes through the tunnel a second time, now for the port probe and against
    // the key stored the first time.
    through.indexTest = TTestPerform::tpHost;
    EXPECT_TRUE(ExecuteCheckConnectTestSilent(through)) << CheckConnectLastError().toStdString();

    TTestInfo wrong = record(QStringLiteral("not the password"));
    EXPECT_FALSE(ExecuteCheckConnectTestSilent(wrong));
    // The prefix tells a refusal by the SSH server from one by the database, whose login is right
    // in this record.
    EXPECT_TRUE(CheckConnectLastError().startsWith(QStringLiteral("SSH connection error: ")))
        << CheckConnectLastError().toStdString();

    // The first contact stored the key; another key in its place is refused
    // with both fingerprints named.
    QFile file(known.filePath(QStringLiteral("ssh_known_hosts")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    file.close();
    const QByteArray forged = tb::test::withForeignHostKey(stored);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(forged);
    file.close();
    // The right password again, so the replaced host key is the one thing that can make this check
    // fail.
    TTestInfo changed = record(ssh.password);
    EXPECT_FALSE(ExecuteCheckConnectTestSilent(changed));
    const QString error = CheckConnectLastError();
    EXPECT_TRUE(error.startsWith(QStringLiteral("SSH connection error: "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("SHA256:"))) << error.toStdString();
}

}  // namespace tb
