// The crontab fallback against Debian's cron tools (the account's crontab
// is saved first and put back after), and the task program's
// "/scheduled_task=" switch, run the way cron runs it: no display, the
// task's switches read from its task file, the date checked first.
#include "automation/ScheduledTaskArguments.h"
#include "automation/ScheduledTaskFile.h"
#include "automation/SystemdUnits.h"
#include "automation/TaskSchedulerBackends.h"
#include "automation/WindowsTaskDataModule.h"
#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tb {

namespace {

const QString kCrontabTestProgram = QStringLiteral(TB_TASK_PATH);

rTask CrontabTestTask(const QString& AName, const QTime& AAt, const QString& AConnect)
{
    rTask task;
    task.TaskName = TaskFullName(AName);
    task.Trigger = GetClearTrigger();
    task.Trigger.TriggerType = kTriggerDaily;
    task.Trigger.DaysInterval = 1;
    task.Trigger.wStartHour = AAt.hour();
    task.Trigger.wStartMinute = AAt.minute();
    task.CommandLine = TTaskCommandLine::Parse({QStringLiteral("/auto_task=\"auto_backup\""),
        QStringLiteral("/config=\"Nightly\""), QStringLiteral("/connect=\"") + AConnect + u'"'});
    task.ApplicationName = kCrontabTestProgram;
    task.WorkingDirectory = QFileInfo(kCrontabTestProgram).absolutePath() + u'/';
    return task;
}

QByteArray CrontabText()
{
    return RunSchedulerTool(QStringLiteral("crontab"), {QStringLiteral("-l")}).rawOut;
}

class ScheduledTaskCrontab : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("crontab")).isEmpty())
            GTEST_SKIP() << "crontab is not installed (package cron)";
        // The account has one crontab, and ctest runs the tests of this
        // fixture side by side: each holds it from saving it to putting it back.
        ASSERT_TRUE(lock_.lock());
        const TSchedulerToolResult saved =
            RunSchedulerTool(QStringLiteral("crontab"), {QStringLiteral("-l")});
        hadCrontab_ = saved.ok();
        saved_ = saved.rawOut;
        SetTaskSchedulerBackendSetting(QStringLiteral("crontab"));
    }
    void TearDown() override
    {
        if (!lock_.isLocked())
            return;
        if (hadCrontab_)
            RunSchedulerTool(QStringLiteral("crontab"), {QStringLiteral("-")}, saved_);
        else
            RunSchedulerTool(QStringLiteral("crontab"), {QStringLiteral("-r")});
    }

    QLockFile lock_{QDir::temp().filePath(
        QStringLiteral("tillbay-test-crontab-%1.lock").arg(QString::number(getuid())))};
    test::PrivateSettingsHome settings_;
    bool hadCrontab_ = false;
    QByteArray saved_;
};

// Adding tasks writes one marked block; deleting one removes only its
// lines, the last one the whole block; a foreign line stays byte for byte.
TEST_F(ScheduledTaskCrontab, OneMarkedBlockAndForeignLinesKept)
{
    const QByteArray foreign = "# someone else's\n*/5 * * * *\t/usr/bin/true  \"%\"  \n\n";
    ASSERT_TRUE(RunSchedulerTool(QStringLiteral("crontab"), {QStringLiteral("-")}, foreign).ok());
    // The setting chooses the crontab.
    TWindowsTaskDataModule module(MakeTaskSchedulerBackend(kCrontabTestProgram));
    ASSERT_EQ(module.Backend().Name(), QStringLiteral("crontab"));
    QString error;
    rTask first = CrontabTestTask(QStringLiteral("First"), QTime(7, 30), QStringLiteral("Shop"));
    first.Trigger.MinutesInterval = 30;
    first.Trigger.MinutesDuration = 60;
    ASSERT_EQ(module.CreateTask(first, error), 0) << error.toStdString();
    ASSERT_EQ(
        module.CreateTask(
            CrontabTestTask(QStringLiteral("Second"), QTime(22, 5), QStringLiteral("Shop")), error),
        0)
        << error.toStdString();
    const QByteArray both = CrontabText();
    EXPECT_TRUE(both.startsWith(foreign)) << both.constData();
    EXPECT_EQ(both.count("# BEGIN tillbay scheduled tasks"), 1) << both.constData();
    const QByteArray program = "'" + kCrontabTestProgram.toUtf8() + "'";
    EXPECT_TRUE(both.contains("30 7 * * * " + program + " /scheduled_task=First\n"));
    EXPECT_TRUE(both.contains("0 8 * * * " + program + " /scheduled_task=First\n"));
    EXPECT_TRUE(both.contains("5 22 * * * " + program + " /scheduled_task=Second\n"));

    ASSERT_TRUE(module.DisableTask(TaskFullName(QStringLiteral("Second")), error));
    EXPECT_FALSE(CrontabText().contains("/scheduled_task=Second"));
    ASSERT_TRUE(module.EnableTask(TaskFullName(QStringLiteral("Second")), error));
    EXPECT_TRUE(CrontabText().contains("/scheduled_task=Second"));

    ASSERT_TRUE(module.DeleteTask(first.TaskName, error)) << error.toStdString();
    const QByteArray second = CrontabText();
    EXPECT_FALSE(second.contains("/scheduled_task=First"));
    EXPECT_TRUE(second.contains("/scheduled_task=Second"));
    EXPECT_TRUE(second.startsWith(foreign));
    ASSERT_TRUE(module.DeleteTask(TaskFullName(QStringLiteral("Second")), error));
    EXPECT_EQ(CrontabText(), foreign);

    // The line goes to a shell: a path it would read otherwise is refused.
    TScheduledTaskFile odd;
    odd.Slug = QStringLiteral("Odd");
    odd.Task = first;
    QStringList lines;
    for (const QString& path :
        {QStringLiteral("/opt/it's/tillbaytask"), QStringLiteral("/opt/100%/tillbaytask")}) {
        EXPECT_FALSE(TCrontabTaskBackend(path).TaskLines(odd, lines, error)) << path.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("cannot stand in a crontab line")));
    }
    ASSERT_TRUE(TCrontabTaskBackend(QStringLiteral("/opt/my shop; rm -rf/tillbaytask"))
                    .TaskLines(odd, lines, error));
    EXPECT_TRUE(lines.first().endsWith(
        QStringLiteral(" '/opt/my shop; rm -rf/tillbaytask' /scheduled_task=Odd")));
}

// The crontab line's run: a task not due now ends at once (exit 0), a due
// one goes on with the task file's switches (here a task that no add-on of
// this program has, which the run refuses), a slug without a task file fails.
// No display is set, as under cron.
TEST_F(ScheduledTaskCrontab, TaskProgramChecksTheDateAndReadsTheTaskFile)
{
    if (!QFileInfo(kCrontabTestProgram).isExecutable())
        GTEST_SKIP() << "the task program is not built";
    TWindowsTaskDataModule module(MakeTaskSchedulerBackend(kCrontabTestProgram));
    QString error;
    const QTime now = QTime::currentTime();
    // A method no add-on of the task program has: the run refuses it first.
    rTask due = CrontabTestTask(QStringLiteral("Due"), now, QStringLiteral("No such shop"));
    due.CommandLine.TaskId = QStringLiteral("no_such_method");
    ASSERT_EQ(module.CreateTask(due, error), 0);
    ASSERT_EQ(module.CreateTask(CrontabTestTask(QStringLiteral("Later"), now.addSecs(3 * 3600),
                                    QStringLiteral("x")),
                  error),
        0);
    auto run = [](const QString& ASlug, QString& AOutput) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(kCrontabTestProgram, {ScheduledTaskSwitch() + ASlug});
        process.waitForFinished(120000);
        AOutput = QString::fromUtf8(process.readAll());
        return process.exitCode();
    };
    QString output;
    EXPECT_EQ(run(QStringLiteral("Later"), output), TbExit::Normal) << output.toStdString();
    EXPECT_EQ(run(QStringLiteral("Due"), output), TbExit::TaskFailed) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Cannot find scheduled method \"no_such_method\"")))
        << output.toStdString();
    EXPECT_EQ(run(QStringLiteral("Missing"), output), TbExit::TaskFailed) << output.toStdString();
}

// After a run of a timer that holds fixed times ("every 3 days"), the task
// program's re-arm switch writes the timer's next times from now on; without
// a user manager to load them it says so and fails.
TEST(ScheduledTaskRearm, TaskProgramWritesTheNextFixedTimes)
{
    if (!QFileInfo(kCrontabTestProgram).isExecutable())
        GTEST_SKIP() << "the task program is not built";
    test::PrivateSettingsHome settings;
    TScheduledTaskFile file;
    file.Task =
        CrontabTestTask(QStringLiteral("Every third day"), QTime(7, 30), QStringLiteral("Shop"));
    file.Task.Trigger.SetBeginDate(QDate(2026, 1, 1));
    file.Task.Trigger.DaysInterval = 3;
    file.Slug = TaskSlug(file.Task.TaskName);
    WriteScheduledTaskFile(file);
    const TSystemdTaskBackend backend(kCrontabTestProgram, UserUnitFolder(), false);
    backend.WriteUnits(file, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    auto firstTime = [&] {
        QFile timer(backend.TimerPath(file.Slug));
        EXPECT_TRUE(timer.open(QIODevice::ReadOnly));
        const QStringList lines =
            UnitValues(QString::fromUtf8(timer.readAll()), QStringLiteral("OnCalendar"));
        return lines.isEmpty()
            ? QDateTime()
            : QDateTime::fromString(lines.first(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    ASSERT_LT(firstTime(), QDateTime::currentDateTime());

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), settings.path() + QStringLiteral("/no-runtime"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(kCrontabTestProgram, {RearmTaskSwitch() + file.Slug});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QDateTime first = firstTime();
    EXPECT_EQ(first, NextRunTime(file.Task.Trigger, QDateTime::currentDateTime()));
    EXPECT_EQ(process.exitCode(), TbExit::TaskFailed) << process.readAll().toStdString();
}

}  // namespace

}  // namespace tb
