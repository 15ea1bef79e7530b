// The program as a real process in a private home: the start-up sequence in
// the log, one instance per user with the scheduled-task hand-over, the
// clean-exit flag across a normal close, SIGTERM, kill -9 and the end chosen
// at the connect-failure question, an end without a connection that still
// stops the local server it used, and a start that lost its settings file.
#include "ProgramHome.h"

#include "app/SingleInstance.h"
#include "foundation/TbEnvironment.h"
#include "platform/localserver/LocalServer.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace tb {

namespace {

const QString kStarted = QStringLiteral("Start-up finished");
const QString kConnectedToSample = QStringLiteral("Connected to \"Sandbox (Sample Data)\"");
const QString kUncleanExit = QStringLiteral("Last program session was closed incorrectly.");

QString lockName()
{
    return SingleInstanceName(QStringLiteral("TILLBAYAPP_APPMUTEX"), GetWindowsUserName());
}

QString stderrOf(QProcess& process)
{
    return QString::fromLocal8Bit(process.readAllStandardError());
}

}  // namespace

TEST(Program, FirstStartLogsTheStartUpSequenceAndKeepsOneInstance)
{
    ProgramHome home;
    auto first = home.start();
    ASSERT_TRUE(home.waitForLog(kConnectedToSample)) << home.log().toStdString();
    const QString log = home.log();
    // An empty home comes up on its own sample shop: the sandbox profile on
    // the private local server (started first for the transfer task
    // database), the sample restored before the main window.
    const char* steps[] = {"Single instance lock taken",
        "Data folder: ", "Settings read; first run: yes", "Local server folder ",
        "Local server started: ", "Restoring the sample shop into", "Sample shop restored",
        "Main window created", "AppTermNorm cleared", "Start-up finished",
        "Connecting to \"Sandbox (Sample Data)\"", "Connected to \"Sandbox (Sample Data)\""};
    qsizetype at = -1;
    for (const char* step : steps) {
        const qsizetype next = log.indexOf(QString::fromLatin1(step));
        EXPECT_GT(next, at) << step;
        at = std::max(at, next);
    }
    EXPECT_TRUE(
        QFileInfo(home.dataDir() + QStringLiteral("LocalMySQLData/data/tb_sandbox")).isDir());
    EXPECT_FALSE(log.contains(QStringLiteral("could not be restored")));

    // An interactive second start says so and ends without taking over.
    auto second = home.start({}, 300);
    EXPECT_EQ(finish(*second), 0);
    EXPECT_TRUE(stderrOf(*second).contains(
        QStringLiteral("An instance of Vantrope Tillbay for OpenCart already running")));

    // A scheduled-task start gives its command line to the first instance,
    // which keeps only the known switches.
    auto task = home.start({QStringLiteral("/auto_task=\"42\""), QStringLiteral("/config=\"7\""),
        QStringLiteral("/get_from_bridge"), QStringLiteral("/unknown=`rm -rf ~`")});
    EXPECT_EQ(finish(*task), 0) << stderrOf(*task).toStdString();
    ASSERT_TRUE(home.waitForLog(QStringLiteral("Scheduled task queued: "), 10000));
    const QString queued = home.log();
    EXPECT_TRUE(queued.contains(QStringLiteral("/auto_task=\"42\" /config=\"7\" /get_from_bridge")))
        << queued.toStdString();
    EXPECT_TRUE(queued.contains(QStringLiteral("Ignored argument of a handed-over command line: "
                                               "/unknown=`rm -rf ~`")));

    // SIGTERM takes the normal way out.
    ::kill(pid_t(first->processId()), SIGTERM);
    EXPECT_EQ(finish(*first), 0) << home.log().toStdString();
    EXPECT_TRUE(home.log().contains(QStringLiteral("Closed normally")));
    EXPECT_EQ(home.countInLog(kUncleanExit), 0);
    // The local server went with the program.
    EXPECT_TRUE(home.log().contains(QStringLiteral("local server stopped")));
    EXPECT_FALSE(QFileInfo::exists(home.dataDir() + QStringLiteral("LocalMySQLData/mysqld.pid")));
}

// Transfers the last run left (an older version's task file here) are asked
// about once the main window exists; nobody answers, so the box says
// "Ignore until Next Session" by itself and the file waits for the next start.
TEST(Program, AStartWithUnfinishedTransfersAsksAboutThemOverTheMainWindow)
{
    ProgramHome home;
    ASSERT_TRUE(QDir().mkpath(home.dataDir()));
    QFile tasks(home.dataDir() + QStringLiteral("ftp_tasks.ini"));
    ASSERT_TRUE(tasks.open(QIODevice::WriteOnly));
    tasks.write("[Configuration - shop]\nconfiguration_name=ftp.example.com\n"
                "[3]\nconfiguration_name=ftp.example.com\ntask_type=1\n"
                "local_target=/tmp/a.jpg\nremote_target=/image/a.jpg\n"
                "[4]\nconfiguration_name=ftp.example.com\ntask_type=3\ntarget=/image/b.jpg\n");
    tasks.close();
    auto program = home.start({}, 8000);
    EXPECT_EQ(finish(*program), 0) << program->readAllStandardError().toStdString();
    const QString log = home.log();
    const qsizetype asked = log.indexOf(
        QStringLiteral("Unfinished FTP tasks: 3, answered \"Ignore until Next Session\""));
    EXPECT_GT(asked, log.indexOf(QStringLiteral("Start-up finished"))) << log.toStdString();
    EXPECT_TRUE(tasks.exists());
}

TEST(Program, KillNineLeavesTheCleanExitFlagFalseForTheNextStart)
{
    ProgramHome home;
    auto first = home.start();
    ASSERT_TRUE(home.waitForLog(kConnectedToSample));
    first->kill();  // SIGKILL: no shut-down sequence runs
    first->waitForFinished(10000);

    // The next start notices; its question answers itself with "No".
    auto second = home.start({}, 1500);
    EXPECT_EQ(finish(*second), 0);
    EXPECT_EQ(home.countInLog(kUncleanExit), 1);

    // That start closed normally: the one after it does not ask again.
    auto third = home.start({}, 500);
    EXPECT_EQ(finish(*third), 0);
    EXPECT_EQ(home.countInLog(kUncleanExit), 1);
    EXPECT_EQ(home.countInLog(QStringLiteral("Closed normally")), 2);
    // Later starts reuse the local server's folder and the sample shop.
    EXPECT_EQ(home.countInLog(QStringLiteral("Restoring the sample shop")), 1);
    EXPECT_EQ(home.countInLog(kConnectedToSample), 3);
}

TEST(Program, ScheduledTaskThatCannotHandOverEndsWithAnError)
{
    ProgramHome home;
    // A live process (this test) holds the lock but never answers on the socket.
    QLockFile lock(home.runtimeDir() + u'/' + lockName() + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.tryLock(0));

    auto task = home.start({QStringLiteral("/auto_task=\"1\"")});
    EXPECT_EQ(finish(*task, 90000), 2);
    EXPECT_TRUE(stderrOf(*task).contains(QStringLiteral("could not be handed over")));
}

TEST(Program, AnUnattendedRunWithoutAWorkingConnectionEndsAfterItsTries)
{
    ProgramHome home;
    // No server program on the path: the sample shop's local server cannot run.
    home.setVariable(QStringLiteral("PATH"), home.runtimeDir());
    auto run = home.start({}, 500);
    EXPECT_EQ(finish(*run, 120000), 3);
    const QString log = home.log();
    EXPECT_TRUE(log.contains(QStringLiteral("The sample shop could not be restored: ")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("No working connection in an unattended run: ending")));
    EXPECT_EQ(home.countInLog(QStringLiteral("Connecting to \"Sandbox (Sample Data)\"")), 6);
    EXPECT_EQ(home.countInLog(kConnectedToSample), 0);
}

TEST(Program, EndingWithoutAConnectionStopsALocalServerTakenOverFromAnEarlierRun)
{
    ProgramHome home;
    auto first = home.start({}, 500);
    ASSERT_EQ(finish(*first, 120000), 0) << home.log().toStdString();

    // A server left running on the program's folder (started here, not by
    // the program) whose sample database has lost its shop tables.
    tb::TLocalServerOptions options;
    options.baseFolder = home.dataDir();
    tb::TLocalServer earlier(options);
    earlier.start();
    {
        tb::TMySqlConnection db;
        db.connect(earlier.connectOptions());
        db.execute(QStringLiteral("DROP DATABASE `tb_sandbox`"));
        db.execute(QStringLiteral("CREATE DATABASE `tb_sandbox`"));
    }

    // Every connect fails, so the unattended run ends by Terminate.
    auto second = home.start({}, 500);
    EXPECT_EQ(finish(*second, 120000), 3);
    const QString log = home.log();
    EXPECT_TRUE(log.contains(QStringLiteral("No working connection in an unattended run: ending")))
        << log.toStdString();
    EXPECT_EQ(home.countInLog(QStringLiteral("Closed normally")), 1);
    // The server it took over went with it, and so did the instance lock.
    EXPECT_FALSE(QFileInfo::exists(earlier.pidFile()));
    EXPECT_FALSE(
        QFileInfo::exists(home.runtimeDir() + u'/' + lockName() + QStringLiteral(".lock")));
    tb::TMySqlConnection probe;
    EXPECT_ANY_THROW(probe.connect(earlier.connectOptions()));

    // Not a clean end: the next start asks.
    auto third = home.start({}, 1500);
    EXPECT_EQ(finish(*third, 120000), 3);
    EXPECT_EQ(home.countInLog(kUncleanExit), 1);
}

// A start whose settings file is gone or unreadable counts as a first run;
// it must keep the sample shop the user has changed since, and say so.
TEST(Program, AStartThatLostItsSettingsKeepsTheShopTheUserChanged)
{
    ProgramHome home;
    auto first = home.start({}, 500);
    ASSERT_EQ(finish(*first, 120000), 0) << home.log().toStdString();
    tb::TLocalServerOptions options;
    options.baseFolder = home.dataDir();
    auto quantity = [&options](const QString& ASetTo = {}) {
        tb::TLocalServer server(options);
        server.start();
        tb::TMySqlConnection db;
        db.connect(server.connectOptions());
        if (!ASetTo.isEmpty())
            db.execute(QStringLiteral("UPDATE `tb_sandbox`.`oc_product` SET quantity = ") + ASetTo);
        const int value =
            db.query(QStringLiteral("SELECT MIN(quantity) FROM `tb_sandbox`.`oc_product`"))
                ->value(0, 0)
                .toInt();
        db.close();
        server.stop();
        return value;
    };
    ASSERT_EQ(quantity(QStringLiteral("4321")), 4321);

    const QString configDir = home.configDir();
    auto settingsFiles = [&configDir] {
        QStringList files;
        QDirIterator it(
            configDir, {QStringLiteral("*.ini")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    };
    ASSERT_FALSE(settingsFiles().isEmpty());
    for (const QByteArray& replacement : {QByteArray(), QByteArray("\x01\xff[[[=\n\x00junk", 12)}) {
        for (const QString& file : settingsFiles()) {
            if (replacement.isEmpty()) {
                ASSERT_TRUE(QFile::remove(file));
            } else {
                QFile out(file);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
                out.write(replacement);
            }
        }
        auto run = home.start({}, 500);
        EXPECT_EQ(finish(*run, 120000), 0) << home.log().toStdString();
        EXPECT_EQ(quantity(), 4321) << "the sample shop was restored over the user's changes";
    }
    EXPECT_EQ(home.countInLog(QStringLiteral("Sample shop restored")), 1);
    EXPECT_EQ(
        home.countInLog(QStringLiteral("The database of \"Sandbox (Sample Data)\" is kept: ")), 2)
        << home.log().toStdString();
}

// Ending from the failed first connect's question (here by SIGTERM, which
// takes the "Close Program" way out) is a normal end: the next start does
// not ask about an unclean one.
TEST(Program, EndingAtTheConnectFailureQuestionIsANormalEnd)
{
    ProgramHome home;
    // No server program on the path: the sample shop's local server cannot run.
    home.setVariable(QStringLiteral("PATH"), home.runtimeDir());
    auto run = home.start();
    ASSERT_TRUE(home.waitForLog(QStringLiteral("Asking the user after a failed connect: "), 120000))
        << home.log().toStdString();
    ::kill(pid_t(run->processId()), SIGTERM);
    EXPECT_EQ(finish(*run), 0);

    home.setVariable(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    auto next = home.start({}, 1500);
    EXPECT_EQ(finish(*next, 120000), 0) << home.log().toStdString();
    EXPECT_EQ(home.countInLog(kUncleanExit), 0) << home.log().toStdString();
}

}  // namespace tb
