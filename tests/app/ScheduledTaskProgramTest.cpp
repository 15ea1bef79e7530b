// Scheduled tasks in real processes: the scheduled-task program with no
// display runs the test add-on's task on a shop of the test server (the
// task's result in the log, its exit code, the run's record), refuses each
// line the checks find wrong with its own text, and mails the task's report
// to the test mail server; the windowed program runs a task a second start
// hands over, closes itself after a run it was started for (also an aborted
// one), and runs the queue it kept in its settings across a restart.
#include "ProgramHome.h"

#include "app/AppSettings.h"
#include "app/TaskCommandLine.h"
#include "automation/SampleDatabaseRestorer.h"
#include "automation/ScheduledTaskRunRecord.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "support/StoreConnectionTestSupport.h"
#include "support/TestServer.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <csignal>

namespace tb {

using namespace tb::test;

namespace {

const QString kScheduledTaskId = QStringLiteral("testaddon.task");
// The windowed tests name this profile without creating it. The text in kScheduledTaskConnected
// repeats the name, so the two must change together.
const QString kScheduledTaskProfile = QStringLiteral("Sandbox (Sample Data)");

// Builds one switch in the form /name="value": "config" with First config gives /config="First
// config". The quotes are part of the argument itself. The value goes in unescaped, so it should
// hold no quote of its own.
QString ScheduledTaskArg(const char* AName, const QString& AValue)
{
    return u'/' + QLatin1String(AName) + QStringLiteral("=\"") + AValue + u'"';
}

// Reading empties the process's error buffer, so a second call returns only what came in since.
// The tests call it in the failure message of an expectation, which is evaluated only when that
// expectation fails.
QString ScheduledTaskStderr(QProcess& AProcess)
{
    return QString::fromLocal8Bit(AProcess.readAllStandardError());
}

// Gives each test a fresh home with the test add-on in it. The test process works on that home's
// settings too, so it can write profiles before a run and read the run's record afterwards.
class TaskProgramAddonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSampleDatabaseRestorer();
        Home.useTestAddon(QStringLiteral(TB_TESTADDON_PATH));
    }
    // The restorer is set through a free function and is not part of the fixture, so it would
    // outlast the test if it were not reset here.
    void TearDown() override { SetSampleDatabaseRestorer(nullptr); }

    // A profile on a sample shop of the test server.
    TConfigItem* AddShopProfile(const QString& AName, const QString& ADatabase)
    {
        // The new profile is at first known only to this process. The program is a separate
        // process, so a test has to call SaveToRegistry before it starts a task that names the
        // profile.
        TConfigItem* item = ManagerSettings().AddConfigItem(AName);
        PointAtTestServer(item, ADatabase);
        return item;
    }

    // Scope is built from Home, so Home must stay declared first: members are constructed in this
    // order and destroyed in reverse, which ends the scope while its home still exists.
    ProgramHome Home;
    HomeSettingsScope Scope{Home};
};

}  // namespace

TEST_F(TaskProgramAddonTest, RunsTheAddonsTaskWithoutADisplayWithItsExitCodeAndRecordsTheRun)
{
    ScratchDatabase shop(QStringLiteral("taskaddon"));
    ASSERT_TRUE(RestoreSampleShopOnTestServer(shop.name()));
    AddShopProfile(QStringLiteral("Addon shop"), shop.name());
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());

    // One run that succeeds and one whose task reports a failure. The exit code also decides what
    // the record must say, so a new row needs no separate success flag.
    struct Case {
        QString config;
        int code;
        QString logged;
    } cases[] = {
        {QStringLiteral("First config"), TbExit::Normal,
            QStringLiteral("Task \"Test Task\" execution result:\r\n\r\nran First config")},
        {QStringLiteral("Failing config"), TbExit::TaskFailed,
            QStringLiteral("Error while executing task \"Test Task\":\r\nfailed Failing config")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config.toStdString());
        // Kept in a variable because the same list is used twice: to start the program and,
        // parsed, to look up the record of that run.
        const QStringList arguments = {ScheduledTaskArg("auto_task", kScheduledTaskId),
            ScheduledTaskArg("config", c.config),
            ScheduledTaskArg("connect", QStringLiteral("Addon shop"))};
        // Both runs write to the same log. Cutting it at its length before the start keeps the
        // second run from being matched by the first one's begin and end lines.
        const qsizetype before = Home.log().size();
        auto task = Home.startTask(arguments);
        EXPECT_EQ(finish(*task, 180000), c.code) << ScheduledTaskStderr(*task).toStdString();
        const QString log = Home.log().mid(before);
        // indexOf gives -1 for a text that is missing. With begin at least 0 and each later
        // position greater than the one before, the three comparisons prove both that the lines
        // are there and that they come in this order.
        const qsizetype begin =
            log.indexOf(QStringLiteral("Begin automated task execution \"testaddon.task\""));
        const qsizetype result = log.indexOf(c.logged);
        const qsizetype end =
            log.indexOf(QStringLiteral("End automated task execution \"testaddon.task\""));
        EXPECT_GE(begin, 0) << log.toStdString();
        EXPECT_GT(result, begin) << log.toStdString();
        EXPECT_GT(end, result) << log.toStdString();
        EXPECT_TRUE(Home.addonOutput().contains(QStringLiteral("task ") + c.config));

        // The record was written by the program's process and is read here by the test's. The
        // lookup takes a parsed command line, not the task's id alone, as the last check of this
        // test shows.
        const auto record = LastScheduledTaskRunInfo(TTaskCommandLine::Parse(arguments));
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->Success, c.code == TbExit::Normal);
        EXPECT_EQ(record->ExitCode, c.code);
        // The limit in seconds matches the 180000 ms given to finish, so a record left by a much
        // older run would not pass.
        EXPECT_LE(record->At.secsTo(QDateTime::currentDateTime()), 180);
    }
    // Another profile's run of the same task is another task.
    EXPECT_FALSE(LastScheduledTaskRun(
        TTaskCommandLine::Parse({ScheduledTaskArg("auto_task", kScheduledTaskId),
            ScheduledTaskArg("config", QStringLiteral("First config")),
            ScheduledTaskArg("connect", QStringLiteral("Other"))})));
}

// Each refused line, and a line whose connect fails, ends as an aborted run
// does: the begin and end lines around the abort text, the report's attempt
// (this profile has no mail settings) and the run's record.
TEST_F(TaskProgramAddonTest, EachWrongLineEndsWithItsAbortTextBeforeAnythingRuns)
{
    // Never connected: every check comes before the connect, which fails.
    AddShopProfile(QStringLiteral("Addon shop"), QStringLiteral("tb_no_such_database"));
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());
    const QString shop = ScheduledTaskArg("connect", QStringLiteral("Addon shop"));
    const QString first = ScheduledTaskArg("config", QStringLiteral("First config"));
    const QString report = ScheduledTaskArg("send_email", QStringLiteral("owner@example.test"));
    // Each row is valid up to the check it is about, so the rows also fix the order of the checks.
    // A missing or unknown profile and a failed connect end with NeedsUser; an unknown task and a
    // missing or unknown configuration end with TaskFailed.
    struct Case {
        QStringList arguments;
        int code;
        QString logged;
    } cases[] = {
        {{ScheduledTaskArg("auto_task", QStringLiteral("other.task")), first, shop},
            TbExit::TaskFailed,
            QStringLiteral("Task execution aborted. Cannot find scheduled method \"other.task\"")},
        {{ScheduledTaskArg("auto_task", kScheduledTaskId), first}, TbExit::NeedsUser,
            QStringLiteral("Task execution aborted. Missing required parameter /connect")},
        // An empty value is the switch's first use: the later one does not count.
        {{ScheduledTaskArg("auto_task", kScheduledTaskId), first,
             ScheduledTaskArg("connect", QString()), shop},
            TbExit::NeedsUser,
            QStringLiteral("Task execution aborted. Missing required parameter /connect")},
        // The profile is looked at before the configuration.
        {{ScheduledTaskArg("auto_task", kScheduledTaskId),
             ScheduledTaskArg("connect", QStringLiteral("nobody"))},
            TbExit::NeedsUser,
            QStringLiteral("Task execution aborted. Task is scheduled for the connection "
                           "\"nobody\" that does not exist")},
        {{ScheduledTaskArg("auto_task", kScheduledTaskId), shop}, TbExit::TaskFailed,
            QStringLiteral("Task execution aborted. Missing required parameter /config")},
        {{ScheduledTaskArg("auto_task", kScheduledTaskId),
             ScheduledTaskArg("config", QStringLiteral("Third config")), shop},
            TbExit::TaskFailed,
            QStringLiteral("Task execution aborted. Task is scheduled with the settings \"Third "
                           "config\" that does not exist")},
        {{ScheduledTaskArg("auto_task", kScheduledTaskId), first, shop}, TbExit::NeedsUser,
            QStringLiteral("Task execution aborted. Connecting to \"Addon shop\" failed: ")},
    };
    // Taken by value, since the report switch is appended to the arguments below and the table is
    // const in neither name nor use: a reference would change the row itself.
    for (Case c : cases) {
        c.arguments << report;
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const qsizetype before = Home.log().size();
        auto task = Home.startTask(c.arguments);
        EXPECT_EQ(finish(*task, 120000), c.code) << ScheduledTaskStderr(*task).toStdString();
        const QString log = Home.log().mid(before);
        const TTaskCommandLine line = TTaskCommandLine::Parse(c.arguments);
        // The id comes from the parsed line because it differs between rows: the first one must be
        // logged as "other.task", although no such task exists.
        const qsizetype begin =
            log.indexOf(QStringLiteral("Begin automated task execution \"%1\"").arg(line.TaskId));
        const qsizetype aborted = log.indexOf(c.logged);
        // The report is tried after the abort text is logged and before the end line, so a failed
        // sending still falls inside the run's begin and end lines.
        const qsizetype unsent = log.indexOf(QStringLiteral("The task's report not sent: "));
        const qsizetype end =
            log.indexOf(QStringLiteral("End automated task execution \"%1\"").arg(line.TaskId));
        EXPECT_GE(begin, 0) << log.toStdString();
        EXPECT_GT(aborted, begin) << log.toStdString();
        EXPECT_GT(unsent, aborted) << log.toStdString();
        EXPECT_GT(end, unsent) << log.toStdString();
        const auto record = LastScheduledTaskRunInfo(line);
        ASSERT_TRUE(record.has_value());
        EXPECT_FALSE(record->Success);
        EXPECT_EQ(record->ExitCode, c.code);
        EXPECT_LE(record->At.secsTo(QDateTime::currentDateTime()), 120);
    }
    // Checked once after the loop, as the add-on's output covers the runs of this home together. A
    // task that really ran would have left a line such as "task First config".
    EXPECT_FALSE(Home.addonOutput().contains(QStringLiteral("task ")));
}

TEST_F(TaskProgramAddonTest, TheReportGoesToTheMailServerWithTheProfilesSettings)
{
    if (qEnvironmentVariableIsEmpty("TB_TEST_SMTP_MESSAGES"))
        GTEST_SKIP() << "the test mail server is not running";
    ScratchDatabase shop(QStringLiteral("taskmail"));
    ASSERT_TRUE(RestoreSampleShopOnTestServer(shop.name()));
    // Saved with the settings so that the program's own process finds the test certificate
    // authority when it switches the mail connection to TLS.
    ManagerSettings().SetSettings(ServiceKeys::CaFile, qEnvironmentVariable("TB_TEST_CA_FILE"));
    TConfigItem* mailing = AddShopProfile(QStringLiteral("Mailing shop"), shop.name());
    mailing->SetSettings(
        QStringLiteral("SMTPServerAddress"), qEnvironmentVariable("TB_TEST_SMTP_HOST"));
    mailing->SetSettings(
        QStringLiteral("SMTPPort"), qEnvironmentVariable("TB_TEST_SMTP_STARTTLS_PORT"));
    mailing->SetSettings(
        QStringLiteral("SMTPConnectionType"), QStringLiteral("Secure to regular port (STARTTLS)"));
    mailing->SetBooleanSettings(QStringLiteral("SMTPNeedAuthentication"), true);
    mailing->SetSettings(QStringLiteral("SMTPUser"), qEnvironmentVariable("TB_TEST_SMTP_USER"));
    mailing->SetSettings(
        QStringLiteral("SMTPPassword"), qEnvironmentVariable("TB_TEST_SMTP_PASSWORD"));
    mailing->SetSettings(QStringLiteral("SMTPFromAddress"), QStringLiteral("shop@example.test"));
    // A profile without mail settings: the report cannot go, and the log says why.
    AddShopProfile(QStringLiteral("Quiet shop"), shop.name());
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());

    // Part of the scratch database's name goes into the address, which ties the mail looked for to
    // this test's own shop.
    const QString recipient = QStringLiteral("owner-%1@example.test").arg(shop.name().right(6));
    const QDir messages(qEnvironmentVariable("TB_TEST_SMTP_MESSAGES"));
    // Taken before the first run: mailTo skips the files listed here, so mail already lying in the
    // folder cannot satisfy the test.
    const QStringList before = messages.entryList({QStringLiteral("*.eml")}, QDir::Files);
    // The mail to ARecipient that arrived during the test, headers unfolded
    // (a long subject may be folded over two lines).
    auto mailTo = [&](const QString& ARecipient) {
        // Stays empty when no new message names the recipient. If several do, the last one in the
        // folder listing's order is returned.
        QString mail;
        for (const QString& name : messages.entryList({QStringLiteral("*.eml")}, QDir::Files)) {
            QFile file(messages.filePath(name));
            if (!before.contains(name) && file.open(QIODevice::ReadOnly)) {
                const QString text = QString::fromUtf8(file.readAll());
                if (text.contains(ARecipient))
                    mail = text;
            }
        }
        // A folded header continues on a line that begins with a space. Joining "report\r\n
        // \"Test" to "report \"Test" lets the subject be compared as one string.
        return mail.replace(QStringLiteral("\r\n "), QStringLiteral(" "));
    };
    auto task = Home.startTask({ScheduledTaskArg("auto_task", kScheduledTaskId),
        ScheduledTaskArg("config", QStringLiteral("Second config")),
        ScheduledTaskArg("connect", QStringLiteral("Mailing shop")),
        ScheduledTaskArg("send_email", recipient)});
    EXPECT_EQ(finish(*task, 180000), TbExit::Normal) << ScheduledTaskStderr(*task).toStdString();
    EXPECT_TRUE(Home.log().contains(QStringLiteral("Report sent to ") + recipient))
        << Home.log().toStdString();
    const QString mail = mailTo(recipient);
    ASSERT_FALSE(mail.isEmpty());
    EXPECT_TRUE(mail.contains(QStringLiteral("Subject: Vantrope Tillbay automated task execution "
                                             "report \"Test Task (Second config)\"")))
        << mail.toStdString();

    // A line the checks refuse reports its abort all the same.
    const QString refusedTo = QStringLiteral("refused-") + recipient;
    auto refused = Home.startTask({ScheduledTaskArg("auto_task", kScheduledTaskId),
        ScheduledTaskArg("config", QStringLiteral("Third config")),
        ScheduledTaskArg("connect", QStringLiteral("Mailing shop")),
        ScheduledTaskArg("send_email", refusedTo)});
    // Sending the report does not change the outcome: the exit code is still the one of the
    // refused configuration.
    EXPECT_EQ(finish(*refused, 180000), TbExit::TaskFailed)
        << ScheduledTaskStderr(*refused).toStdString();
    const QString refusal = mailTo(refusedTo);
    EXPECT_TRUE(refusal.contains(QStringLiteral("Subject: Vantrope Tillbay automated task "
                                                "execution report \"Test Task (Third config)\"")))
        << Home.log().toStdString();

    auto quiet = Home.startTask({ScheduledTaskArg("auto_task", kScheduledTaskId),
        ScheduledTaskArg("config", QStringLiteral("First config")),
        ScheduledTaskArg("connect", QStringLiteral("Quiet shop")),
        ScheduledTaskArg("send_email", recipient)});
    // The task itself succeeded, so the run ends with Normal even though its report could not go
    // out.
    EXPECT_EQ(finish(*quiet, 180000), TbExit::Normal) << ScheduledTaskStderr(*quiet).toStdString();
    EXPECT_TRUE(Home.log().contains(QStringLiteral(
        "The task's report not sent: the profile \"Quiet shop\" has no SMTP server set")))
        << Home.log().toStdString();
}

namespace {

const QString kScheduledTaskConnected = QStringLiteral("Connected to \"Sandbox (Sample Data)\"");
const QString kScheduledTaskEnd = QStringLiteral("End automated task execution \"testaddon.task\"");

// A home whose windowed runs poll, count down and check for their close
// within a second, the same steps as the real waits of 10 to 30 seconds.
void UseShortTaskWaits(ProgramHome& AHome)
{
    AHome.setVariable(QStringLiteral("TILLBAY_TASK_WAIT_MS"), QStringLiteral("1000"));
}

}  // namespace

TEST(ProgramScheduledTask, ASecondStartHandsItsTaskOverAndTheRunningInstanceRunsIt)
{
    ProgramHome home;
    home.useTestAddon(QStringLiteral(TB_TESTADDON_PATH));
    UseShortTaskWaits(home);
    // Unattended (no wizard to wait on), closed by the test well before its time.
    auto first = home.start({}, 240000);
    // The second start has to wait for this line: it shows that the first instance is up and
    // connected to the profile the task names.
    ASSERT_TRUE(home.waitForLog(kScheduledTaskConnected, 120000)) << home.log().toStdString();

    auto second = home.start({ScheduledTaskArg("auto_task", kScheduledTaskId),
        ScheduledTaskArg("config", QStringLiteral("First config")),
        ScheduledTaskArg("connect", kScheduledTaskProfile)});
    // The second process ends with 0 once the task is handed over. Its code says nothing about the
    // task's result, which is looked for in the log below.
    EXPECT_EQ(finish(*second), 0) << ScheduledTaskStderr(*second).toStdString();
    // The poll finds it, the countdown ends by itself, the task runs.
    ASSERT_TRUE(home.waitForLog(kScheduledTaskEnd, 120000)) << home.log().toStdString();
    const QString log = home.log();
    EXPECT_TRUE(log.contains(
        QStringLiteral("Task \"Test Task\" execution result:\r\n\r\nran First config")))
        << log.toStdString();
    EXPECT_TRUE(home.addonOutput().contains(QStringLiteral("task First config")));
    // Not started for the task: it stays open. (The line follows the end line.)
    EXPECT_TRUE(home.waitForLog(QStringLiteral("FNeedCloseApplication - False"), 30000))
        << home.log().toStdString();
    ::kill(pid_t(first->processId()), SIGTERM);
    // The signal is expected to lead to an orderly close with code 0, not to a killed process.
    EXPECT_EQ(finish(*first), 0) << home.log().toStdString();
}

// Also when the queue refused the program's own line (no task named in it).
TEST(ProgramScheduledTask, AProgramStartedForATaskClosesItselfAlsoAfterAnAbortedRun)
{
    const QString profile = ScheduledTaskArg("connect", kScheduledTaskProfile);
    struct Case {
        QStringList arguments;
        QString logged;
        // True when the line got into the queue and its run began, even if that run was aborted. A
        // line refused by the queue never reaches the point where FNeedCloseApplication is logged
        // as True.
        bool ran;
    } cases[] = {
        {{ScheduledTaskArg("auto_task", kScheduledTaskId),
             ScheduledTaskArg("config", QStringLiteral("Third config")), profile},
            QStringLiteral("Task execution aborted. Task is scheduled with the settings \"Third "
                           "config\" that does not exist"),
            true},
        {{ScheduledTaskArg("auto_task", QString()),
             ScheduledTaskArg("config", QStringLiteral("First config")), profile},
            QStringLiteral("The program's own scheduled task was not queued: "), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        // A new home for each row, so the log and the add-on's output start empty and need no
        // cutting as in the tests that share one home.
        ProgramHome home;
        home.useTestAddon(QStringLiteral(TB_TESTADDON_PATH));
        UseShortTaskWaits(home);
        auto run = home.start(c.arguments);
        // No signal is sent here, so finish can only succeed if the program closes by itself. The
        // code is 0 even though the task was aborted, unlike that of the program without a
        // display.
        EXPECT_EQ(finish(*run, 240000), 0) << home.log().toStdString();
        const QString log = home.log();
        EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
        EXPECT_EQ(log.contains(QStringLiteral("FNeedCloseApplication - True")), c.ran);
        EXPECT_TRUE(
            log.contains(QStringLiteral("The scheduled tasks are done: closing the program")));
        EXPECT_FALSE(home.addonOutput().contains(QStringLiteral("task ")));
    }
}

TEST(ProgramScheduledTask, TheQueueKeptInTheSettingsRunsAfterARestartAndIsEmptiedThen)
{
    ProgramHome home;
    home.useTestAddon(QStringLiteral(TB_TESTADDON_PATH));
    UseShortTaskWaits(home);
    // A queued entry is a whole command line with the program's path in front, followed by the
    // switches separated by spaces.
    const QString line = QStringLiteral("/usr/bin/tillbay ")
        + ScheduledTaskArg("auto_task", kScheduledTaskId) + u' '
        + ScheduledTaskArg("config", QStringLiteral("Second config")) + u' '
        + ScheduledTaskArg("connect", kScheduledTaskProfile);
    {
        // The block ends the scope before the program starts, so the test is no longer working on
        // the home's settings while the program uses them.
        HomeSettingsScope scope(home);
        // The queue is stored as a JSON array of command lines, written compactly and then in
        // Base64. Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
        const QByteArray form = QJsonDocument(QJsonArray{line}).toJson(QJsonDocument::Compact);
        ManagerSettings().SetSettings(
            QStringLiteral("TaskShedulerMD"), QString::fromLatin1(form.toBase64()));
        ASSERT_TRUE(ManagerSettings().SaveToRegistry());
    }
    // Started without arguments, so the task that runs can only have come from the stored queue.
    auto run = home.start({}, 240000);
    ASSERT_TRUE(home.waitForLog(kScheduledTaskEnd, 180000)) << home.log().toStdString();
    EXPECT_TRUE(home.addonOutput().contains(QStringLiteral("task Second config")));
    ::kill(pid_t(run->processId()), SIGTERM);
    EXPECT_EQ(finish(*run), 0);
    // Opened only after the program has ended, so what is read is the state it left behind, not
    // one from the middle of its run.
    HomeSettingsScope scope(home);
    const QByteArray stored = QByteArray::fromBase64(
        ManagerSettings().GetSettings(QStringLiteral("TaskShedulerMD")).toLatin1());
    // An empty stored value passes as well as an encoded []: text that is no JSON gives a null
    // document, whose array() is empty.
    EXPECT_TRUE(QJsonDocument::fromJson(stored).array().isEmpty()) << stored.toStdString();
}

}  // namespace tb
