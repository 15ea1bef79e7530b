// The connection checker's dialog, offscreen, against the test run's
// MariaDB server: what ExecuteTest gives back with and without a run of
// "Start", and the four steps of a run with their statuses, suggestions
// and details.

#include "connsetup/ui/CheckConnectForm.h"
#include "model/ConnectionWizardHook.h"
#include "settings/ConfigItem.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"
#include "support/PrivateSettingsHome.h"
#include "support/TestServer.h"
#include "ui/ModalAnswers.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <functional>

namespace tb {

namespace {

// The test server seen on another loopback address and port: each
// connection is passed on to the real server, byte for byte.
class CheckFormRelay : public QObject {
public:
    // The relay works through signals, so it passes bytes on only while its thread handles events.
    // A failed listen is kept for Ok(), where the test can assert on it.
    CheckFormRelay(const QHostAddress& AAddress, quint16 APort)
    {
        FOk = FServer.listen(AAddress, APort);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* client = FServer.nextPendingConnection()) {
                const tb::test::ServerAddress server = tb::test::testServer();
                // Being a child of the client socket, the upstream socket is deleted along with
                // it.
                auto* upstream = new QTcpSocket(client);
                // The connection is still being made when this returns. That does no harm, as in
                // the MySQL protocol the server speaks first and the client waits for its
                // greeting.
                upstream->connectToHost(server.host, quint16(server.port));
                connect(client, &QTcpSocket::readyRead, upstream,
                    [client, upstream] { upstream->write(client->readAll()); });
                connect(upstream, &QTcpSocket::readyRead, client,
                    [client, upstream] { client->write(upstream->readAll()); });
                // A hang-up by the real server is passed on to the client. The client's own
                // disconnect then deletes both sockets, by deleteLater because the signal is still
                // being handled.
                connect(
                    upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }
    bool Ok() const { return FOk; }

private:
    // Accepted sockets are children of the server object, so those still open go when it does.
    QTcpServer FServer;
    bool FOk = false;
};

int CheckFormClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// A login with a password on the test server, dropped at the end.
struct CheckFormUser {
    // The name is "tbchf_" and ten hex digits of a new UUID, so runs that share a server do not
    // meet. Id128 leaves out braces and hyphens.
    explicit CheckFormUser(tb::test::ScratchDatabase& ADb)
        : Db(ADb),
          Name(QStringLiteral("tbchf_") + QUuid::createUuid().toString(QUuid::Id128).left(10))
    {
        // The account is valid only for logins that the server sees coming from 127.0.0.1. Through
        // the relay it sees the relay's own connection, not the checker's.
        Db.exec(QStringLiteral("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY 'secret'").arg(Name));
        Db.exec(QStringLiteral("GRANT ALL ON `%1`.* TO '%2'@'127.0.0.1'").arg(Db.name(), Name));
    }
    ~CheckFormUser()
    {
        // An exception leaving a destructor would end the whole test program, so a failed drop is
        // swallowed.
        try {
            Db.exec(QStringLiteral("DROP USER IF EXISTS '%1'@'127.0.0.1'").arg(Name));
        } catch (const std::exception&) {
            // The server goes with the run.
        }
    }
    // Only a reference, so the database has to outlive this user, whose destructor still runs a
    // statement on it.
    tb::test::ScratchDatabase& Db;
    QString Name;
};

// What the dialog showed, copied while it is still open, with one entry per step in each filled
// list. If no dialog came up, the lists stay empty and Opened stays false.
struct CheckFormRun {
    QStringList Statuses;
    QStringList Suggestions;
    QStringList Details;
    QStringList StatusColours;
    bool Opened = false;
};

// Runs ExecuteTest; when the dialog comes up, AInDialog gets it, and it is
// closed afterwards with "Close".
bool CheckFormExecute(const std::function<bool()>& AExecute, CheckFormRun& ARun,
    const std::function<void(TfmCheckConnect&)>& AInDialog, int AHostProbePort = 80)
{
    // AExecute blocks inside the dialog's own event loop. The timer, started beforehand, fires in
    // that loop and so can work the dialog from within.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Another modal window, or a dialog not yet visible, is left alone and looked at again 10
        // ms later.
        auto* dialog = qobject_cast<TfmCheckConnect*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before anything is pressed: a step run that handles events would otherwise let
        // the timer fire again and enter this code a second time.
        poll.stop();
        ARun.Opened = true;
        // Set before AInDialog, because that is where Start may be pressed.
        dialog->HostProbePort = AHostProbePort;
        if (AInDialog)
            AInDialog(*dialog);
        for (int row = 0; row < 4; ++row) {
            ARun.Statuses << dialog->RowStatus(row);
            ARun.Suggestions << dialog->RowSuggestion(row);
            ARun.Details << dialog->RowDetails(row);
        }
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QLatin1String("&Close") && button->isVisible()) {
                button->click();
                return;
            }
        // Reached only when no visible Close button was found. The dialog still has to go, or
        // AExecute would not return and the test would hang.
        dialog->close();
    });
    poll.start();
    return AExecute();
}

bool CheckFormExecute(TTestInfo& AInfo, CheckFormRun& ARun,
    const std::function<void(TfmCheckConnect&)>& AInDialog, int AHostProbePort = 80)
{
    return CheckFormExecute([&] { return TfmCheckConnect::ExecuteTest(AInfo, nullptr); }, ARun,
        AInDialog, AHostProbePort);
}

// The click calls its handler directly, so the whole run is over when click() returns. That is why
// the checks after it can look at once for a stopped run and an enabled button.
void CheckFormClickStart(TfmCheckConnect& ADialog)
{
    auto* start = ADialog.findChild<QPushButton*>(QStringLiteral("btnStart"));
    // ASSERT_NE leaves only this function, which has to return void for it; the caller goes on to
    // close the dialog.
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->text(), QStringLiteral("&Start"));
    start->click();
    EXPECT_FALSE(ADialog.Running());
    EXPECT_TRUE(start->isEnabled());
}

// Gives each test its own settings, scratch database and login, so that host, port and flags
// decide the outcome.
class CheckConnectFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The port probe's watch for a peer that hangs up at once.
        SetCheckConnectPortHoldMs(100);
        // The database comes first, since the login is created through it and gets rights on it
        // alone.
        db_ = std::make_unique<tb::test::ScratchDatabase>(QStringLiteral("chkform"));
        user_ = std::make_unique<CheckFormUser>(*db_);
    }
    void TearDown() override
    {
        // The hold time is not part of the fixture and would stay at 100 ms for later tests, so it
        // is put back to 1000.
        SetCheckConnectPortHoldMs(1000);
        // The login goes before the database, the reverse of SetUp, because dropping it needs the
        // database object.
        user_.reset();
        db_.reset();
    }
    // Fills in a login that works, leaving the address as the one thing that can make the
    // connection fail.
    TTestInfo Record(const QString& AHost, int APort)
    {
        TTestInfo info;
        info.version = QStringLiteral("mysql5");
        info.host = AHost;
        info.port = APort;
        info.dbuser = user_->Name;
        info.dbpass = QStringLiteral("secret");
        info.dbname = db_->name();
        return info;
    }
    // Takes "host:port" entries separated by semicolons. The tests name loopback ports here, so
    // the internet step does not leave the machine.
    void SetInternetHosts(const QString& AHosts)
    {
        ManagerSettings().SetSettings(QStringLiteral("CheckConnectInternetHosts"), AHosts);
    }

    tb::test::PrivateSettingsHome home_;
    std::unique_ptr<tb::test::ScratchDatabase> db_;
    std::unique_ptr<CheckFormUser> user_;
};

}  // namespace

// Four ways through ExecuteTest: a passing automatic test, a failing one, a forced dialog and a
// silent failure. True comes back only from the first, since Start is not pressed in any of them.
TEST_F(CheckConnectFormTest, OnlyAPassedTestOrAPassedRunOfStartCountsAsSuccess)
{
    const tb::test::ServerAddress server = tb::test::testServer();
    // The automatic test passes: the user is told so and no dialog opens.
    {
        TTestInfo info = Record(server.host, server.port);
        // Has to exist before the call, as the message box blocks until it is answered. It also
        // keeps the texts shown.
        tb::uitest::ScopedModalAnswers answers({QStringLiteral("OK")});
        EXPECT_TRUE(TfmCheckConnect::ExecuteTest(info, nullptr));
        EXPECT_TRUE(
            answers.Texts.join(u' ').contains(QStringLiteral("Successfully connected to database")))
            << answers.Texts.join(u'|').toStdString();
    }
    // It fails: the dialog opens, and closing it without "Start" keeps the
    // failure.
    {
        TTestInfo info = Record(server.host, CheckFormClosedPort());
        CheckFormRun run;
        EXPECT_FALSE(CheckFormExecute(info, run, {}));
        EXPECT_TRUE(run.Opened);
        // Four empty statuses show that opening the dialog runs no step by itself.
        EXPECT_EQ(run.Statuses, QStringList(4, QString()));
    }
    // The dialog asked for at once: nothing passed until "Start" ran.
    {
        TTestInfo info = Record(server.host, server.port);
        // The address is good, so the automatic test would have passed; the false below shows that
        // it does not count when the dialog is forced.
        info.ForceShow = true;
        CheckFormRun run;
        EXPECT_FALSE(CheckFormExecute(info, run, {}));
        EXPECT_TRUE(run.Opened);
    }
    // A silent test never opens anything.
    {
        TTestInfo info = Record(server.host, CheckFormClosedPort());
        info.Silent = true;
        CheckFormRun run;
        EXPECT_FALSE(CheckFormExecute(info, run, {}));
        EXPECT_FALSE(run.Opened);
    }
}

TEST_F(CheckConnectFormTest, StartChecksEachStepAndTriesTheUsualPort)
{
    const tb::test::ServerAddress server = tb::test::testServer();
    // A server that listens on 3306 alone, on an address of its own.
    const QString host = QStringLiteral("127.0.56.4");
    CheckFormRelay relay(QHostAddress(host), 3306);
    ASSERT_TRUE(relay.Ok()) << "127.0.56.4:3306 is taken";
    const QString closed = QStringLiteral("127.0.0.1:%1").arg(CheckFormClosedPort());
    const QString open = QStringLiteral("127.0.0.1:%1").arg(server.port);
    const QString S = QStringLiteral("Success");
    const QString F = QStringLiteral("Failed");
    struct Case {
        const char* name;
        QString internetHosts;
        int port;
        QStringList statuses;
        bool result;
        QStringList inDetails;  // per row: a text its details hold
    };
    // In the second row nothing listens on 3307, so the port step fails. The checker then tries
    // 3306, reaches the relay, and the database step opens there. The result is still false,
    // because the port in the settings did not work. In the first row one answering internet host
    // is enough, although the one before it failed.
    const Case cases[] = {
        {"everything answers", closed + u';' + open, 3306, {S, S, S, S}, true,
            {QStringLiteral("Connect to %1 - FAILED.").arg(closed),
                QStringLiteral("Connecting to host %1 - OK.").arg(host),
                QStringLiteral("Connecting to host %1:3306 - OK.").arg(host),
                QStringLiteral("Opening database %1 on %2:3306 - OK.").arg(db_->name(), host)}},
        {"3307 on a server of 3306", open, 3307, {S, S, F, S}, false,
            {QStringLiteral("Connect to %1 - OK.").arg(open), QString(),
                QStringLiteral("Connecting to host %1:3306 - OK.").arg(host),
                QStringLiteral("Opening database %1 on %2:3306 - OK.").arg(db_->name(), host)}},
        {"no internet, no port", closed, 3399, {F, S, F, S}, false,
            {QStringLiteral("Connect to %1 - FAILED.").arg(closed), QString(),
                QStringLiteral("Connecting to host %1:3399 - FAILED.").arg(host), QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetInternetHosts(c.internetHosts);
        TTestInfo info = Record(host, c.port);
        // Skips the automatic test, so the dialog opens even in the row where the connection
        // works.
        info.ForceShow = true;
        CheckFormRun run;
        // Read inside the dialog and checked after it, since ExecuteTest hands back only its
        // result.
        bool toggled = false;
        // The 3306 passed last is the port for the host step. The relay listens on no other, so
        // the default of 80 would find nothing there.
        EXPECT_EQ(
            CheckFormExecute(
                info, run,
                [&](TfmCheckConnect& dialog) {
                    CheckFormClickStart(dialog);
                    auto* details = dialog.findChild<QPushButton*>(QStringLiteral("btnDetails"));
                    details->click();
                    toggled =
                        dialog.DetailsShown() && details->text() == QLatin1String("Hide &Details");
                    // For a person to look at.
                    dialog.grab().save(
                        QDir(tb::test::testOutputDir())
                            .filePath(QStringLiteral("check_connect_%1.png").arg(&c - cases)));
                },
                3306),
            c.result);
        // The lists are indexed below and are empty if no dialog opened, so the test has to stop
        // here in that case.
        ASSERT_TRUE(run.Opened);
        EXPECT_TRUE(toggled);
        EXPECT_EQ(run.Statuses, c.statuses);
        for (int row = 0; row < 4; ++row) {
            SCOPED_TRACE(row);
            // Comparing the two truths checks both ways: a passed step suggests nothing, and a
            // failed one has to suggest something.
            EXPECT_EQ(run.Suggestions[row] == QLatin1String("None."), c.statuses[row] == S)
                << run.Suggestions[row].toStdString();
            EXPECT_TRUE(run.Details[row].contains(c.inDetails[row]))
                << run.Details[row].toStdString();
            // Each line of the details starts with its time.
            EXPECT_TRUE(run.Details[row].contains(QRegularExpression(
                QStringLiteral("^\\d{1,2} \\w{3} \\d{4}, \\d{1,2}:\\d{2}:\\d{2} - \\t"))))
                << run.Details[row].toStdString();
        }
        if (c.statuses[2] == F) {
            EXPECT_TRUE(run.Suggestions[2].contains(QStringLiteral("3306 is the default")));
        }
        // An internet step that fails has tried four rounds.
        if (c.statuses[0] == F) {
            // The failing row lists a single host, so four rounds give four such lines. With two
            // hosts the count would differ.
            EXPECT_EQ(run.Details[0].count(QStringLiteral("Connecting to ")), 4);
        }
    }
}

// Goes the way the program does: a stored profile is named to the hook, and the registered checker
// builds its test from that profile.
TEST_F(CheckConnectFormTest, TheRegisteredCheckerOpensOnAProfile)
{
    const tb::test::ServerAddress server = tb::test::testServer();
    SetInternetHosts(QStringLiteral("127.0.0.1:%1").arg(server.port));
    TConfigItem* item = ManagerSettings().AddConfigItem(QStringLiteral("My shop"));
    ASSERT_NE(item, nullptr);
    item->SetDatabaseConnectionType(TDatabaseConnectionType::dctDirect);
    item->SetSettings(QStringLiteral("DatabaseConnectionType"), QStringLiteral("direct"));
    // This is a copy, so the changes reach the profile only through SetMySQLSettings below.
    TMySQLSettings mysql = item->MySQLSettings();
    mysql.Server = server.host;
    mysql.Port = server.port;
    mysql.Username = user_->Name;
    mysql.Password = QStringLiteral("secret");
    mysql.Database = db_->name();
    item->SetMySQLSettings(mysql);
    item->SetSettings(QStringLiteral("DatabaseName"), db_->name());

    // Has to come before the hook is used, which runs whatever checker has been registered.
    RegisterConnectionChecker();
    ASSERT_TRUE(ConnectionCheckerAvailable());
    // The dialog opens at once; the user runs the steps.
    CheckFormRun run;
    // The hook returns the dialog's outcome, true here because Start passed all four steps. The
    // host step probes the real server's port, as no relay is used.
    EXPECT_TRUE(CheckFormExecute([] { return RunConnectionCheckerHook(QStringLiteral("My shop")); },
        run, [](TfmCheckConnect& dialog) { CheckFormClickStart(dialog); }, server.port));
    ASSERT_TRUE(run.Opened);
    EXPECT_EQ(run.Statuses, QStringList(4, QStringLiteral("Success")));
    EXPECT_TRUE(run.Details[3].contains(QStringLiteral("Opening database %1 on %2:%3 - OK.")
                                            .arg(db_->name(), server.host)
                                            .arg(server.port)))
        << run.Details[3].toStdString();

    CheckFormRun none;
    // An unknown profile name gives false without opening a dialog.
    EXPECT_FALSE(CheckFormExecute(
        [] { return RunConnectionCheckerHook(QStringLiteral("No such shop")); }, none, {}));
    EXPECT_FALSE(none.Opened);
    // Takes the registration back, which would otherwise outlast this test and be seen by later
    // ones.
    SetConnectionCheckerRunner({});
}

}  // namespace tb
