// Scheduled tasks against Debian's systemd: the units of every kind of
// schedule pass "systemd-analyze verify --user", the timer's calendar lines
// give the same times as the program's next-run function ("systemd-analyze
// calendar"), awkward values come back from ExecStart= exactly, and, where a
// private user manager can start, the timer is enabled, run and shown by it.
#include "app/TaskCommandLine.h"
#include "automation/ScheduledTaskArguments.h"
#include "automation/ScheduledTaskFile.h"
#include "automation/SystemdAnalyzeRuns.h"
#include "automation/SystemdUnits.h"
#include "automation/TaskSchedulerBackends.h"
#include "automation/WindowsTaskDataModule.h"
#include "foundation/Exception.h"
#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"
#include "support/WaitUntil.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

namespace {

const QString kUnitsTestProgram = QStringLiteral(TB_TASK_PATH);

// A trigger of one kind; begin date 2027-01-04 (a Monday), start 07:30.
TTrigger UnitsTestTrigger(int AType)
{
    // Intervals and the day, week and month masks stay at their defaults here. The caller sets the
    // ones its kind needs.
    TTrigger t;
    t.SetBeginDate(QDate(2027, 1, 4));
    t.TriggerType = AType;
    t.wStartHour = 7;
    t.wStartMinute = 30;
    return t;
}

// The slug is made from the full task name. It names the unit files and is the value of the re-arm
// switch, so a test must look both up through file.Slug. The default command line carries the
// config "Nightly", which the last-run provider further down matches on.
TScheduledTaskFile UnitsTestTask(const QString& AName, const TTrigger& ATrigger,
    const TTaskCommandLine& ALine = TTaskCommandLine::Parse(
        {QStringLiteral("/auto_task=\"auto_backup\""), QStringLiteral("/config=\"Nightly\""),
            QStringLiteral("/connect=\"Shop\"")}))
{
    TScheduledTaskFile file;
    file.Task.TaskName = TaskFullName(AName);
    file.Task.Trigger = ATrigger;
    file.Task.CommandLine = ALine;
    file.Task.ApplicationName = kUnitsTestProgram;
    file.Task.WorkingDirectory = QFileInfo(kUnitsTestProgram).absolutePath() + u'/';
    file.Slug = TaskSlug(file.Task.TaskName);
    return file;
}

// The name serves as trace label, as task name and as the key by which
// NextRunTimesOfTheTrickyKinds finds a trigger. Renaming a kind means changing the text there too.
struct TUnitsTestKind {
    const char* name;
    TTrigger trigger;
};

// One trigger variable is reused: a kind keeps the fields of the one before it until
// UnitsTestTrigger() starts afresh. "every 2 weeks on Fri", for example, takes type and start time
// from the weekly kind above it and replaces only the interval and the day mask.
std::vector<TUnitsTestKind> UnitsTestKinds()
{
    std::vector<TUnitsTestKind> kinds;
    TTrigger t = UnitsTestTrigger(kTriggerDaily);
    t.DaysInterval = 1;
    kinds.push_back({"daily 07:30", t});
    t.DaysInterval = 3;
    kinds.push_back({"every 3 days", t});
    t = UnitsTestTrigger(kTriggerWeekly);
    t.WeeksInterval = 1;
    // One bit for each weekday, with Sunday as 1: Monday is 2, Tuesday 4, Wednesday 8 and Friday
    // 32. Monday with Wednesday is 10.
    t.rgfDaysOfTheWeek = 2 | 8;  // Monday, Wednesday
    kinds.push_back({"weekly Mon+Wed", t});
    t.WeeksInterval = 2;
    t.rgfDaysOfTheWeek = 32;  // Friday
    kinds.push_back({"every 2 weeks on Fri", t});
    t = UnitsTestTrigger(kTriggerMonthlyDate);
    // Day n of the month is bit n - 1, so day 31 is bit 30.
    t.rgfDays = 1 << 30;
    // Twelve bits, January the lowest, so 0xFFF means every month. March is bit 2 (4) and June bit
    // 5 (32).
    t.rgfMonths = 0xFFF;
    kinds.push_back({"monthly on day 31", t});
    t = UnitsTestTrigger(kTriggerMonthlyDow);
    // The value 5 selects the last such weekday of the month, even in a month that has only four
    // of them.
    t.wWhichWeek = 5;
    t.rgfDaysOfTheWeek = 32;
    t.rgfMonths = 4 | 32;  // March, June
    kinds.push_back({"last Friday of March and June", t});
    t.wWhichWeek = 2;
    t.rgfDaysOfTheWeek = 4;  // Tuesday
    t.rgfMonths = 0xFFF;
    kinds.push_back({"second Tuesday", t});
    t = UnitsTestTrigger(kTriggerOnce);
    // The single run is moved to February because the default begin date at 07:30 lies before the
    // base time of 10:00 used below, which would leave no run to compare.
    t.SetBeginDate(QDate(2027, 2, 15));
    kinds.push_back({"once on a date", t});
    t = UnitsTestTrigger(kTriggerWeekly);
    t.WeeksInterval = 1;
    t.rgfDaysOfTheWeek = 2;
    t.MinutesInterval = 15;
    t.MinutesDuration = 60;
    kinds.push_back({"Mon every 15 minutes for 1 hour", t});
    t = UnitsTestTrigger(kTriggerMonthlyDate);
    // Only the hour changes, the minute stays 30. The repeats fall at 23:30, 00:00 and 00:30, so
    // two of the three belong to the next day and, after a day 31, to the next month. A calendar
    // line for the start day alone would miss them.
    t.wStartHour = 23;
    t.rgfDays = 1 << 30;
    t.rgfMonths = 0xFFF;
    t.MinutesInterval = 30;
    t.MinutesDuration = 90;
    kinds.push_back({"day 31 at 23:30, past midnight", t});
    return kinds;
}

// Each test has its own temporary home, so unit files of one test are never seen by another and go
// away with the fixture.
class ScheduledTaskUnits : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        // The verify step also looks at the program named in ExecStart=, so without the built
        // program it would complain about units that are otherwise right.
        if (!QFileInfo(kUnitsTestProgram).isExecutable())
            GTEST_SKIP() << "the task program is not built: " << kUnitsTestProgram.toStdString();
    }

    QString unitFolder() const { return home_.path() + QStringLiteral("/config/systemd/user"); }

    // The caller must have written the units first, as this only works out their paths from the
    // slug. Standard error has to be empty as well, because systemd can warn about a line it
    // ignores and still exit with 0.
    void expectVerifies(const TScheduledTaskFile& ATask, const char* AWhat)
    {
        const TSystemdTaskBackend backend(kUnitsTestProgram, unitFolder(), false);
        const TSchedulerToolResult result = test::RunSystemdAnalyze(home_.path(),
            {QStringLiteral("verify"), QStringLiteral("--user"), backend.ServicePath(ATask.Slug),
                backend.TimerPath(ATask.Slug)});
        EXPECT_EQ(result.exitCode, 0) << AWhat << ": " << result.err.toStdString();
        EXPECT_EQ(result.err.trimmed(), QString()) << AWhat;
    }

    QTemporaryDir home_;
};

// Every kind of schedule the add-task dialog makes: the units verify, and
// the next 8 times of the timer's lines are the next-run function's 8 times.
// The kinds without a calendar form hold fixed times; after a simulated run
// they are armed again from the run's time and agree again.
TEST_F(ScheduledTaskUnits, TimerTimesAreTheNextRunFunctionsForEveryKind)
{
    const TSystemdTaskBackend backend(kUnitsTestProgram, unitFolder(), false);
    // The base lies after 07:30 on the begin date, so that day's own run is already past. The
    // daily kind must therefore start with 5 January, not 4 January.
    const QDateTime base(QDate(2027, 1, 4), QTime(10, 0));
    for (const TUnitsTestKind& kind : UnitsTestKinds()) {
        SCOPED_TRACE(kind.name);
        const TScheduledTaskFile task = UnitsTestTask(QString::fromLatin1(kind.name), kind.trigger);
        backend.WriteUnits(task, base);
        expectVerifies(task, kind.name);

        // A lambda that returns a value cannot use ASSERT_TRUE, hence the EXPECT. If the file does
        // not open, the text is empty and the check for calendar lines below ends the test.
        const QString timer = [&] {
            QFile file(backend.TimerPath(task.Slug));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            return QString::fromUtf8(file.readAll());
        }();
        const QStringList lines = UnitValues(timer, QStringLiteral("OnCalendar"));
        ASSERT_FALSE(lines.isEmpty());
        // A one-time trigger has a single run however many are asked for. Checking the number
        // first keeps two lists that are both too short from passing as equal.
        const int count = kind.trigger.TriggerType == kTriggerOnce ? 1 : 8;
        const std::vector<QDateTime> ours = NextRunTimes(kind.trigger, base, 8);
        ASSERT_EQ(static_cast<int>(ours.size()), count) << test::RunTimesText(ours).toStdString();
        EXPECT_EQ(test::RunTimesText(test::CalendarRunTimes(home_.path(), lines, base, 8)),
            test::RunTimesText(ours));
        // A start 20 seconds late still counts as due, while one two minutes before the first run
        // does not: for a 07:30 run, 07:30:20 is due and 07:28 is not.
        for (const QDateTime& at : ours)
            EXPECT_TRUE(TriggerDueAt(kind.trigger, at.addSecs(20))) << at.toString().toStdString();
        EXPECT_FALSE(TriggerDueAt(kind.trigger, ours.front().addSecs(-120)));

        if (!HasCalendarForm(kind.trigger)) {
            // The simulated run is 30 seconds after the planned time, so that time is past and
            // must not be given again. For "every 3 days" the run is on 7 January at 07:30:30 and
            // the next time is 10 January at 07:30.
            const QDateTime ran = ours.front().addSecs(30);
            const QStringList again = TimerCalendarLines(kind.trigger, ran);
            EXPECT_EQ(test::RunTimesText(test::CalendarRunTimes(home_.path(), again, ran, 1)),
                test::RunTimesText({NextRunTime(kind.trigger, ran)}));
            QFile service(backend.ServicePath(task.Slug));
            ASSERT_TRUE(service.open(QIODevice::ReadOnly));
            // systemd runs ExecStopPost= after the service has stopped, also when it failed. The
            // timer is thus armed again even after an unsuccessful task, where otherwise its fixed
            // times would run out.
            EXPECT_EQ(SystemdExecArguments(UnitValue(
                          QString::fromUtf8(service.readAll()), QStringLiteral("ExecStopPost"))),
                QStringList({kUnitsTestProgram, RearmTaskSwitch() + task.Slug}));
        }
    }
}

// What the times are, not only that both sides agree.
TEST_F(ScheduledTaskUnits, NextRunTimesOfTheTrickyKinds)
{
    const QDateTime base(QDate(2027, 1, 4), QTime(10, 0));
    const auto kinds = UnitsTestKinds();
    // An unknown name gives an empty string, so a misspelt kind fails its comparison instead of
    // passing unnoticed.
    auto times = [&](const char* AName, int ACount) {
        for (const TUnitsTestKind& kind : kinds)
            if (QLatin1String(kind.name) == QLatin1String(AName))
                return test::RunTimesText(NextRunTimes(kind.trigger, base, ACount));
        return QString();
    };
    // Day 31 only in the months that have one.
    EXPECT_EQ(times("monthly on day 31", 3),
        QStringLiteral("Sun 2027-01-31 07:30, Wed 2027-03-31 07:30, Mon 2027-05-31 07:30"));
    // The end of the hour is not a run: four runs a Monday.
    EXPECT_EQ(times("Mon every 15 minutes for 1 hour", 5),
        QStringLiteral("Mon 2027-01-11 07:30, Mon 2027-01-11 07:45, Mon 2027-01-11 08:00, "
                       "Mon 2027-01-11 08:15, Mon 2027-01-18 07:30"));
    // Counted from the begin date, whose own 07:30 is before the base time.
    EXPECT_EQ(
        times("every 3 days", 2), QStringLiteral("Thu 2027-01-07 07:30, Sun 2027-01-10 07:30"));
    // The week of the begin date counts as the first one, so its Friday, 8 January, is a run. The
    // next follows 14 days later, on the 22nd.
    EXPECT_EQ(times("every 2 weeks on Fri", 2),
        QStringLiteral("Fri 2027-01-08 07:30, Fri 2027-01-22 07:30"));
    // The two times on 1 February are repeats of the run begun on 31 January. February has no day
    // 31, so the next start is in March.
    EXPECT_EQ(times("day 31 at 23:30, past midnight", 4),
        QStringLiteral("Sun 2027-01-31 23:30, Mon 2027-02-01 00:00, Mon 2027-02-01 00:30, "
                       "Wed 2027-03-31 23:30"));
}

// Names and values with the characters systemd, a shell or our own
// quoting treat specially: the units verify and ExecStart= gives back the
// dialog's arguments exactly; a line break is refused before any file is
// written.
TEST_F(ScheduledTaskUnits, AwkwardValuesComeBackFromExecStartExactly)
{
    const TSystemdTaskBackend backend(kUnitsTestProgram, unitFolder(), false);
    TTaskCommandLine line;
    line.AutoTask = true;
    line.TaskId = QStringLiteral("auto_backup");
    // In a unit file systemd would replace $HOME and %h and would undo backslashes and quotes. The
    // \\n here is a backslash and the letter n, not a line break, and the two blanks must not
    // shrink to one.
    line.Config = QStringLiteral("a;b $HOME %h \\n \"quoted\" Grüße  two blanks");
    // A doubled dollar is systemd's own way to write one dollar, so both must be escaped to come
    // back as two. A semicolon standing alone between blanks would otherwise begin a second
    // command.
    line.Connect = QStringLiteral("Shop $$ 100% \\\\ ; rm -rf / \"x\"");
    line.GetFromBridge = true;
    line.SendEmail = QStringLiteral("a@example.com;b@example.com");
    TTrigger trigger = UnitsTestTrigger(kTriggerDaily);
    trigger.DaysInterval = 1;
    const TScheduledTaskFile task =
        UnitsTestTask(QStringLiteral("Backup; $HOME %n \\ \"x\" Grüße"), trigger, line);
    EXPECT_TRUE(IsTaskSlug(task.Slug)) << task.Slug.toStdString();
    backend.WriteUnits(task, QDateTime::currentDateTime());
    expectVerifies(task, "awkward values");

    QFile file(backend.ServicePath(task.Slug));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList arguments = SystemdExecArguments(
        UnitValue(QString::fromUtf8(file.readAll()), QStringLiteral("ExecStart")));
    // takeFirst() needs a list that is not empty. It removes the program, so that what remains can
    // be compared with the task's arguments, first as plain strings and then parsed back into a
    // command line.
    ASSERT_FALSE(arguments.isEmpty());
    EXPECT_EQ(arguments.takeFirst(), kUnitsTestProgram);
    EXPECT_EQ(arguments, line.Arguments());
    EXPECT_TRUE(TTaskCommandLine::Parse(arguments) == line);

    TTaskCommandLine broken = line;
    // This one is a real line break, which would end the ExecStart= line in the middle of a value.
    broken.Config = QStringLiteral("two\nlines");
    EXPECT_THROW(TaskServiceUnit(
                     UnitsTestTask(QStringLiteral("broken"), trigger, broken), kUnitsTestProgram),
        EInvalidArgument);
    {
        // The settings home is fresh, so the task file list checked below can only hold what this
        // CreateTask left behind. The module reports the refusal through its return value and the
        // error text, while TaskServiceUnit throws.
        test::PrivateSettingsHome settings;
        TWindowsTaskDataModule module(
            std::make_unique<TSystemdTaskBackend>(kUnitsTestProgram, unitFolder(), false));
        rTask refused = UnitsTestTask(QStringLiteral("broken"), trigger, broken).Task;
        QString error;
        EXPECT_NE(module.CreateTask(refused, error), 0);
        EXPECT_TRUE(error.contains(QStringLiteral("line break"))) << error.toStdString();
        // The slug differs from that of the task written above, so a service file found here would
        // come from the refused task.
        EXPECT_FALSE(QFile::exists(backend.ServicePath(TaskSlug(refused.TaskName))));
        EXPECT_TRUE(ReadScheduledTaskFiles().empty());
    }
}

// Two names that differ only in characters a unit name cannot hold get two
// slugs; a plain name keeps its own.
TEST_F(ScheduledTaskUnits, SlugsAreSafeAndDistinct)
{
    EXPECT_EQ(
        TaskSlug(TaskFullName(QStringLiteral("Nightly_backup"))), QStringLiteral("Nightly_backup"));
    // Merely replacing the umlaut by an underscore would turn the first name into the second. With
    // equal slugs the two tasks would share their files, and one would overwrite the other.
    const QString a = TaskSlug(QStringLiteral("Müller"));
    const QString b = TaskSlug(QStringLiteral("M_ller"));
    EXPECT_NE(a, b);
    // The path must not lead out of the folder once it is part of a file name, and even an empty
    // name must give a slug that can be used.
    for (const QString& s : {a, b, TaskSlug(QStringLiteral("../../etc")), TaskSlug(QString())})
        EXPECT_TRUE(IsTaskSlug(s)) << s.toStdString();
}

// The task file is the user's alone, and the module lists what it holds.
TEST_F(ScheduledTaskUnits, TaskFileIsPrivateAndListed)
{
    test::PrivateSettingsHome settings;
    TWindowsTaskDataModule module(
        std::make_unique<TSystemdTaskBackend>(kUnitsTestProgram, unitFolder(), false));
    TTrigger trigger = UnitsTestTrigger(kTriggerDaily);
    trigger.SetBeginDate(QDate::currentDate());
    trigger.DaysInterval = 1;
    const rTask task = UnitsTestTask(QStringLiteral("Nightly"), trigger).Task;
    QString error;
    ASSERT_EQ(module.CreateTask(task, error), 0) << error.toStdString();
    const QString path = ScheduledTasksFolder() + QStringLiteral("/Nightly.task");
    // Qt reports the owner's rights a second time as those of the current user, so a file with
    // mode 0600 shows these four flags. Any group or other flag would make the check fail.
    EXPECT_EQ(QFile::permissions(path),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
            | QFileDevice::WriteUser);
    // The provider is asked with the task's command line and returns nothing for a task it has no
    // run for. It is set before Refresh(), which builds the rows.
    module.SetLastRunProvider([](const TTaskCommandLine& ALine) -> std::optional<QDateTime> {
        if (ALine.Config == QLatin1String("Nightly"))
            return QDateTime(QDate(2026, 12, 1), QTime(7, 30));
        return std::nullopt;
    });
    ASSERT_TRUE(module.Refresh(error)) << error.toStdString();
    ASSERT_EQ(module.Tasks().size(), 1u);
    // A reference into the module's list, so it is used only up to the next Refresh(), which
    // builds that list again.
    const TTaskListRow& row = module.Tasks().front();
    EXPECT_EQ(row.Name, task.TaskName);
    EXPECT_EQ(row.LastRunTime, QDateTime(QDate(2026, 12, 1), QTime(7, 30)));
    EXPECT_EQ(row.NextRunTime, NextRunTime(trigger, QDateTime::currentDateTime()));
    // The details are HTML, so the quotes in the parameters stand there as &quot; and the expected
    // text has to be escaped in the same way.
    EXPECT_EQ(DetailsParameters(row.Details), task.Parameters().toHtmlEscaped());
    EXPECT_TRUE(module.GetNextTaskStartText().startsWith(QStringLiteral("Next task \"")
        + task.TaskName + QStringLiteral("\" will be executed at ")));
    ASSERT_TRUE(module.DisableTask(task.TaskName, error)) << error.toStdString();
    // The list shows a change only after a Refresh(). With the sole task disabled no next start is
    // left, and the text is empty.
    ASSERT_TRUE(module.Refresh(error));
    EXPECT_FALSE(module.Tasks().front().Enabled);
    EXPECT_EQ(module.GetNextTaskStartText(), QString());
    ASSERT_TRUE(module.DeleteTask(task.TaskName, error)) << error.toStdString();
    ASSERT_TRUE(module.Refresh(error));
    EXPECT_TRUE(module.Tasks().empty());
    EXPECT_FALSE(QFile::exists(unitFolder() + QStringLiteral("/tillbay-Nightly.timer")));
}

// A private "systemd --user" with its own runtime folder: the timer is
// enabled, shown with the next-run function's time and run on demand.
// Where no user manager can start (no systemd as the system's manager, no
// cgroup of our own), the test says so.
TEST_F(ScheduledTaskUnits, PrivateUserManagerEnablesShowsAndRuns)
{
    const QString runtime = home_.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    // The runtime folder has to be closed to everyone but its owner, mode 0700, as the XDG rules
    // ask.
    QFile::setPermissions(
        runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Environment variables belong to the whole process and are inherited by its children. They
    // are set before the manager starts, so that it and the later systemctl calls use the same
    // private folder, and the old values are kept for restore(). With the bus address unset,
    // clients look for the manager in the runtime folder.
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    test::PrivateSettingsHome settings;
    QProcess manager;
    manager.setProcessChannelMode(QProcess::MergedChannels);
    manager.start(QStringLiteral("/lib/systemd/systemd"), {QStringLiteral("--user")});
    // The wait ends when the manager answers or when it has exited, so that a manager that gives
    // up at once does not cost the full ten seconds. Because both end it, UserManagerRuns() is
    // asked once more to tell them apart.
    const bool started = manager.waitForStarted(5000)
        && test::WaitUntil([&] { return manager.waitForFinished(100) || UserManagerRuns(); }, 10000)
        && UserManagerRuns();
    auto restore = [&] {
        if (manager.state() != QProcess::NotRunning) {
            // The manager is first asked to end and is killed only after five seconds. The last
            // wait collects the process, so that its exit code is known and the QProcess is not
            // destroyed while running.
            manager.terminate();
            if (!manager.waitForFinished(5000))
                manager.kill();
            manager.waitForFinished(2000);
        }
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);
    };
    if (!started) {
        // Both output channels are merged, so this is all the manager said. The exit code is read
        // after restore(), when the process has ended.
        const QString why = QString::fromUtf8(manager.readAll()).trimmed();
        restore();
        GTEST_SKIP() << "no systemd user manager can start here (exit code " << manager.exitCode()
                     << (why.isEmpty() ? std::string() : ": " + why.toStdString())
                     << "); the unit file checks above still ran";
    }
    // The units go to UserUnitFolder() here, not to the fixture's folder, because a manager finds
    // units only on its own search path. The last argument is true only in this test, the one with
    // a running manager.
    TWindowsTaskDataModule module(
        std::make_unique<TSystemdTaskBackend>(kUnitsTestProgram, UserUnitFolder(), true));
    TTrigger trigger = UnitsTestTrigger(kTriggerDaily);
    trigger.SetBeginDate(QDate::currentDate());
    trigger.DaysInterval = 1;
    const rTask task = UnitsTestTask(QStringLiteral("Managed $x %y"), trigger).Task;
    QString error;
    EXPECT_EQ(module.CreateTask(task, error), 0) << error.toStdString();
    const QString slug = TaskSlug(task.TaskName);
    const std::optional<QDateTime> elapse = module.Backend().NextElapse(slug);
    ASSERT_TRUE(elapse.has_value());
    EXPECT_EQ(*elapse, NextRunTime(trigger, QDateTime::currentDateTime()));
    const TSchedulerToolResult shown = RunSchedulerTool(QStringLiteral("systemctl"),
        {QStringLiteral("--user"), QStringLiteral("show"), QStringLiteral("-p"),
            QStringLiteral("ExecStart"), TaskUnitName(slug) + QStringLiteral(".service")});
    // The manager shows the command as it has read it, with the escapes already undone, so the
    // plain arguments joined by blanks must appear in its answer.
    EXPECT_TRUE(shown.out.contains(task.CommandLine.Arguments().join(u' ')))
        << shown.out.toStdString();
    EXPECT_TRUE(module.RunTask(task.TaskName, error)) << error.toStdString();
    // Deleting comes before restore(), while the manager still runs and can be told about it.
    EXPECT_TRUE(module.DeleteTask(task.TaskName, error)) << error.toStdString();
    restore();
}

}  // namespace

}  // namespace tb
