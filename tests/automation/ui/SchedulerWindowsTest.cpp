// The add-task dialog and the scheduled task list, offscreen: every kind of
// schedule the dialog builds gives units that systemd verifies and whose
// times are the next-run function's; the dialog's refusals with their texts;
// its name rules, presets and stored histories; the list's rows, details and
// actions on real task files.
#include "automation/ui/SchedulerWindows.h"
#include "app/AppTestSupport.h"
#include "app/BalloonHint.h"
#include "app/Constants.h"
#include "app/HighlightControl.h"
#include "app/MainWindow.h"
#include "app/ReconnectHandlers.h"
#include "automation/ScheduledTaskExecution.h"
#include "automation/ScheduledTaskFile.h"
#include "automation/SystemdAnalyzeRuns.h"
#include "automation/SystemdUnits.h"
#include "automation/TaskSchedulerBackends.h"
#include "automation/WindowsTaskDataModule.h"
#include "automation/ui/AddSchedulerTask.h"
#include "automation/ui/WindowsTaskList.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/UserAccess.h"
#include "platform/ribbon/Ribbon.h"
#include "support/AllowAllUserAccess.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QTimeEdit>

namespace tb {

namespace {

// Drives the dialog and the list through their own widgets and actions, then checks what reached
// the task files, the schedule triggers and the texts on screen. Data takes one path in most
// tests: a filled dialog is confirmed with ConfirmInput(), SchedulerTask() gives the built task, a
// module writes it below units_, and a list window takes over that module and shows it. Modal
// dialogs block the action that opens them, so their answers are registered before the trigger.
// The task execution service, the immediate runner and the user access service are shared by the
// process, so a test that sets one puts it back.
const QString kSchedulerWindowsProgram = QStringLiteral(TB_TASK_PATH);
// Packs into one value the characters a unit file's command line treats specially: the semicolon,
// a $ variable, a % specifier, a backslash and double quotes, plus letters outside ASCII. The
// second configuration of auto_backup carries it, so a test reaches it by picking index 1.
const QString kSchedulerWindowsOddConfig = QStringLiteral("Odd ; $HOME %n \\ \"q\" Grüße");

// The add-on host's tasks as the dialog lists them: two tasks and their
// configurations (this program's own add-ons run nothing here).
class SchedulerWindowsTasks final : public IScheduledTaskExecution {
public:
    QStringList TaskList() override
    {
        // Entries have the form id=caption. The tests find a type in the combo box by the part
        // before the equals sign, while the caption turns up in the task's comment and in a
        // preset's name.
        return {QStringLiteral("auto_backup=Automated backup: Backup"),
            QStringLiteral("auto_import=Automated import: Import")};
    }
    QString TaskName(const QString& ATaskId) override { return ATaskId; }
    QStringList TaskSettingsList(const QString& ATaskId) override
    {
        // The order matters: tests that choose only the type expect the first configuration,
        // "Nightly" for auto_backup and "Prices" for auto_import. An id other than auto_backup
        // also gets the "Prices" list.
        return ATaskId == QLatin1String("auto_backup")
            ? QStringList{QStringLiteral("Nightly"), kSchedulerWindowsOddConfig}
            : QStringList{QStringLiteral("Prices")};
    }
    // From here on the answers are fixed refusals. The dialog needs only the two lists above to
    // build a task, so these tests pass without a task being run through this object.
    bool TaskExists(const QString&) override { return false; }
    bool TaskSettingsExists(const QString&, const QString&) override { return false; }
    bool IsRunning() override { return false; }
    bool Execute(const QString&, const QString&, QString&) override { return false; }
    bool CreateOrModifyConfiguration(const QString&, QString&) override { return false; }
};

// Swaps the process-wide task execution for the two listed tasks during a test and gives the
// modules one units folder below the test's home. MakeModule() and MakeDialog() hand ownership to
// the caller.
class SchedulerWindows : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The service in place is kept before it is replaced, so that TearDown() can put back the
        // very same object.
        before_ = ScheduledTaskExecution();
        SetScheduledTaskExecution(std::make_shared<SchedulerWindowsTasks>());
        units_ = Home() + QStringLiteral("/units");
    }
    void TearDown() override
    {
        // Restored before the base class tears down, the reverse of the order in SetUp(), so later
        // tests do not see the two fake tasks.
        SetScheduledTaskExecution(before_);
        AppTest::TearDown();
    }

    // Builds a new module on each call, but over the same program and units_ folder. A caller that
    // hands its module to a window must create tasks and set providers first, because the moved
    // pointer is empty afterwards.
    std::unique_ptr<TWindowsTaskDataModule> MakeModule() const
    {
        return std::make_unique<TWindowsTaskDataModule>(
            std::make_unique<TSystemdTaskBackend>(kSchedulerWindowsProgram, units_, false));
    }

    // A dialog with a name, the backup task and its first configuration.
    std::unique_ptr<TfmAddSchedulerTask> MakeDialog(const QString& AName = QStringLiteral("Job"))
    {
        auto dialog = std::make_unique<TfmAddSchedulerTask>();
        dialog->teTaskName->setEditText(AName);
        // Looks the type up by its id, not by a fixed position: index 0 is the entry that counts
        // as no choice, which the refusal test uses. Choosing the type also brings in its
        // configurations, with the first one current.
        dialog->cbTaskExecuteMethod->setCurrentIndex(
            dialog->cbTaskExecuteMethod->findData(QStringLiteral("auto_backup")));
        // Repetition is switched off so that a test starts from a plain schedule. A case that
        // wants it must tick the box again before it sets the interval and duration.
        dialog->cbRepeatTask->setChecked(false);
        return dialog;
    }

    // Gives the text of the last open hint, or an empty string when there is none. It serves as
    // the failure message when a dialog unexpectedly refuses and as the checked value when it
    // should. Hints are shared by the dialogs, so a loop has to close them between its cases.
    QString OpenHintText() const
    {
        const QList<TBalloonHint*> hints = THintController::Instance().OpenHints();
        return hints.isEmpty() ? QString() : hints.last()->Text();
    }

    QString units_;
    std::shared_ptr<IScheduledTaskExecution> before_;
};

// A row works in two halves around ConfirmInput(): fill changes only what differs from a
// MakeDialog() dialog, and check looks at the trigger built from it. The name goes into the
// failure trace.
struct TDialogKind {
    const char* name;
    std::function<void(TfmAddSchedulerTask&)> fill;
    std::function<void(const TTrigger&)> check;
};

// One row per kind of schedule: the dialog's trigger, units that pass
// "systemd-analyze verify --user", and a timer whose next 8 times (the next
// time for the re-armed kinds) are the next-run function's.
TEST_F(SchedulerWindows, EveryKindOfTheDialogWritesUnitsThatSystemdAgreesWith)
{
    // "systemd-analyze verify" also looks at the command a service starts and complains when it is
    // not executable, so without the built program the rows would fail for a reason that has
    // nothing to do with schedules.
    if (!QFileInfo(kSchedulerWindowsProgram).isExecutable())
        GTEST_SKIP() << "the task program is not built";
    const std::vector<TDialogKind> kinds = {
        {"daily 07:30",
            [](TfmAddSchedulerTask& d) {
                d.SheduleTaskCB->setCurrentIndex(0);
                d.DailyStartTimeEdt->setTime(QTime(7, 30));
            },
            [](const TTrigger& t) {
                EXPECT_EQ(t.TriggerType, kTriggerDaily);
                EXPECT_EQ(t.DaysInterval, 1);
            }},
        {"every 3 days",
            [](TfmAddSchedulerTask& d) {
                d.SheduleTaskCB->setCurrentIndex(0);
                d.DailyDaysEdt->setValue(3);
            },
            [](const TTrigger& t) { EXPECT_EQ(t.DaysInterval, 3); }},
        {"weekly Mon+Wed 07:30",
            [](TfmAddSchedulerTask& d) {
                d.SheduleTaskCB->setCurrentIndex(1);
                d.WeeklyStartTimeEdt->setTime(QTime(7, 30));
                // Only Wednesday is ticked here, yet the check expects two days: Monday, box 0, is
                // already ticked in a new dialog. The boxes start at Monday while the mask keeps
                // bit 0 for Sunday, so box 0 gives 2 and box 2 gives 8.
                d.WeekDayBoxes[2]->setChecked(true);
            },
            [](const TTrigger& t) { EXPECT_EQ(t.rgfDaysOfTheWeek, 2 | 8); }},
        {"every 2 weeks on Fri",
            [](TfmAddSchedulerTask& d) {
                d.SheduleTaskCB->setCurrentIndex(1);
                d.WeeksIntervalEdt->setValue(2);
                // The preset Monday has to be cleared, otherwise the mask would be 2 | 32 = 34.
                // With Friday alone, box 4 gives 1 << 5 = 32.
                d.WeekDayBoxes[0]->setChecked(false);
                d.WeekDayBoxes[4]->setChecked(true);
            },
            [](const TTrigger& t) {
                EXPECT_EQ(t.WeeksInterval, 2);
                EXPECT_EQ(t.rgfDaysOfTheWeek, 32);
            }},
        {"monthly on day 31 of every month",
            [](TfmAddSchedulerTask& d) {
                d.SheduleTaskCB->setCurrentIndex(2);
                d.rbDay->setChecked(true);
                d.MonthDayEdt->setValue(31);
            },
            [](const TTrigger& t) {
                EXPECT_EQ(t.TriggerType, kTriggerMonthlyDate);
                // Day n of the month is bit n - 1, so day 31 is 1 << 30. The months were left
                // alone in this row, and 0xFFF shows that all twelve boxes start ticked.
                EXPECT_EQ(t.rgfDays, 1 << 30);
                EXPECT_EQ(t.rgfMonths, 0xFFF);
            }},
        {"the last Friday of March and June",
            [](TfmAddSchedulerTask& d) {
                d.SheduleTaskCB->setCurrentIndex(2);
                d.rbDay1->setChecked(true);
                // The week list counts from 0 and the trigger from 1: index 4, "last", becomes
                // week 5, and in the next row index 1 becomes week 2. The weekday list starts at
                // Monday, so index 4 is Friday.
                d.NWeekCB->setCurrentIndex(4);
                d.WeekDayCB->setCurrentIndex(4);
                // Each of the twelve boxes is set explicitly because they start ticked. Month
                // index m becomes bit m, so March (2) and June (5) give 4 | 32 = 36.
                for (int m = 0; m < 12; ++m)
                    d.MonthBoxes[m]->setChecked(m == 2 || m == 5);
            },
            [](const TTrigger& t) {
                EXPECT_EQ(t.TriggerType, kTriggerMonthlyDow);
                EXPECT_EQ(t.wWhichWeek, 5);
                EXPECT_EQ(t.rgfDaysOfTheWeek, 32);
                EXPECT_EQ(t.rgfMonths, 4 | 32);
            }},
        {"the second Tuesday",
            [](TfmAddSchedulerTask& d) {
                d.SheduleTaskCB->setCurrentIndex(2);
                d.rbDay1->setChecked(true);
                d.NWeekCB->setCurrentIndex(1);
                d.WeekDayCB->setCurrentIndex(1);
            },
            [](const TTrigger& t) {
                EXPECT_EQ(t.wWhichWeek, 2);
                EXPECT_EQ(t.rgfDaysOfTheWeek, 4);
            }},
        {"once on a date",
            [](TfmAddSchedulerTask& d) {
                d.SheduleTaskCB->setCurrentIndex(3);
                // The date is counted from today so that the single run still lies ahead whenever
                // the test runs. A fixed date would one day pass and leave no next time to
                // compare.
                d.RunOnOnceEdt->setDate(QDate::currentDate().addDays(40));
                d.OnceStartTimeEdt->setTime(QTime(9, 15));
            },
            [](const TTrigger& t) {
                EXPECT_EQ(t.TriggerType, kTriggerOnce);
                EXPECT_EQ(t.BeginDate(), QDate::currentDate().addDays(40));
            }},
        {"weekly Mon every 15 minutes during 1 hour",
            [](TfmAddSchedulerTask& d) {
                d.SheduleTaskCB->setCurrentIndex(1);
                d.cbRepeatTask->setChecked(true);
                d.seRepeatInterval->setValue(15);
                // Index 0 of the measure list means minutes, so the interval stays 15. The
                // duration is hours times 60 plus minutes: 1 * 60 + 0 = 60.
                d.cbRepeatIntervalMeasure->setCurrentIndex(0);
                d.seRepeatDurHours->setValue(1);
                d.seRepeatDurMinutes->setValue(0);
            },
            [](const TTrigger& t) {
                EXPECT_EQ(t.MinutesInterval, 15);
                EXPECT_EQ(t.MinutesDuration, 60);
            }},
    };
    auto module = MakeModule();
    // A second backend with the same arguments as the one inside the module. It writes nothing in
    // this test and only tells where the module's service and timer files for a slug lie.
    const TSystemdTaskBackend backend(kSchedulerWindowsProgram, units_, false);
    int n = 0;
    for (const TDialogKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // The running number gives each row its own task name, and with it its own slug and unit
        // files, so no row replaces the files of an earlier one.
        auto dialog = MakeDialog(QStringLiteral("Kind %1").arg(++n));
        kind.fill(*dialog);
        // Must succeed before SchedulerTask() is read, since confirming is what builds the task.
        // On a refusal the hint's text says which input was at fault.
        ASSERT_TRUE(dialog->ConfirmInput()) << OpenHintText().toStdString();
        const rTask& task = dialog->SchedulerTask();
        kind.check(task.Trigger);
        QString error;
        ASSERT_EQ(module->CreateTask(task, error), 0) << error.toStdString();
        // The slug is made from the finished task name, the one the dialog has cleaned and
        // prefixed, not from the text typed into it. The unit paths are then derived from it.
        const QString slug = TaskSlug(task.TaskName);
        const TSchedulerToolResult verify = test::RunSystemdAnalyze(Home(),
            {QStringLiteral("verify"), QStringLiteral("--user"), backend.ServicePath(slug),
                backend.TimerPath(slug)});
        EXPECT_EQ(verify.exitCode, 0) << verify.err.toStdString();
        // The exit code alone is not enough: the tool can warn about a line it ignores and still
        // return 0. Empty error output rules out such warnings too.
        EXPECT_EQ(verify.err.trimmed(), QString());

        QFile timer(backend.TimerPath(slug));
        ASSERT_TRUE(timer.open(QIODevice::ReadOnly));
        // One schedule may be spread over several OnCalendar lines, so their values are collected
        // as a list and evaluated together.
        const QStringList lines =
            UnitValues(QString::fromUtf8(timer.readAll()), QStringLiteral("OnCalendar"));
        // The base is a whole minute: the timer was written a moment ago.
        const QDateTime base = QDateTime(QDate::currentDate(),
            QTime(QTime::currentTime().hour(), QTime::currentTime().minute()));
        // A schedule that a calendar expression can state in full is compared over 8 runs.
        // Otherwise the timer holds only the coming run, so a second time read from it would say
        // nothing about the schedule.
        const int count = HasCalendarForm(task.Trigger) ? 8 : 1;
        const std::vector<QDateTime> theirs = test::CalendarRunTimes(Home(), lines, base, count);
        // A one-time schedule has a single run, however many are asked for, so the expected list
        // is cut to 1 even where count is 8.
        const int expected = task.Trigger.TriggerType == kTriggerOnce ? 1 : count;
        EXPECT_EQ(test::RunTimesText(theirs),
            test::RunTimesText(NextRunTimes(task.Trigger, base, expected)));
    }
}

// The refusals of OK, each with its text at the control; nothing is built.
TEST_F(SchedulerWindows, DialogRefusesWhatCannotBeScheduled)
{
    // The dialog from MakeDialog() would be accepted as it is, so each entry spoils one thing and
    // the expected text can come only from that change.
    const std::vector<std::pair<const char*, std::function<void(TfmAddSchedulerTask&)>>> cases = {
        {"Please specify task name", [](TfmAddSchedulerTask& d) { d.teTaskName->setEditText({}); }},
        {"Please select task type",
            [](TfmAddSchedulerTask& d) { d.cbTaskExecuteMethod->setCurrentIndex(0); }},
        {"Please select task settings",
            [](TfmAddSchedulerTask& d) {
                // The type is switched first, because choosing it fills the configuration list.
                // Clearing the list afterwards leaves a valid type with no configuration, which is
                // the state this refusal is about.
                d.cbTaskExecuteMethod->setCurrentIndex(
                    d.cbTaskExecuteMethod->findData(QStringLiteral("auto_import")));
                d.cbTaskMethodSettings->clear();
            }},
        {"The duration must be greater than the repetition interval.",
            [](TfmAddSchedulerTask& d) {
                d.cbRepeatTask->setChecked(true);
                d.seRepeatInterval->setValue(2);
                // Index 1 of the measure list means hours. The interval is then 2 * 60 = 120
                // minutes against a duration of 60 + 30 = 90, although the bare number 2 is
                // smaller than 90: the comparison has to be made in one unit.
                d.cbRepeatIntervalMeasure->setCurrentIndex(1);
                d.seRepeatDurHours->setValue(1);
                d.seRepeatDurMinutes->setValue(30);
            }},
        {"Please select one or more days of week.",
            [](TfmAddSchedulerTask& d) {
                d.SheduleTaskCB->setCurrentIndex(1);
                for (QCheckBox* box : d.WeekDayBoxes)
                    box->setChecked(false);
            }},
        {"Please select one or more months.",
            [](TfmAddSchedulerTask& d) {
                d.SheduleTaskCB->setCurrentIndex(2);
                for (QCheckBox* box : d.MonthBoxes)
                    box->setChecked(false);
            }},
        {"A scheduled task's values cannot hold a line break.",
            [](TfmAddSchedulerTask& d) {
                d.teTaskName->setEditText(QStringLiteral("two\nlines"));
            }},
    };
    for (const auto& [text, fill] : cases) {
        SCOPED_TRACE(text);
        auto dialog = MakeDialog();
        dialog->show();
        fill(*dialog);
        EXPECT_FALSE(dialog->ConfirmInput());
        EXPECT_EQ(OpenHintText(), QString::fromUtf8(text));
        // The built task still has an empty name, which shows that the refusal came before
        // anything was stored in it.
        EXPECT_TRUE(dialog->SchedulerTask().TaskName.isEmpty());
        // The other day or month boxes blink (the first one has the hint).
        const bool days = QLatin1String(text).contains(QLatin1String("days of week"));
        const bool months = QLatin1String(text).contains(QLatin1String("months"));
        if (days || months) {
            // Both members are arrays of box pointers but differ in length, 7 and 12, so the loop
            // takes its limit from the same flag that chose the array. It starts at 1 to leave out
            // the box that carries the hint.
            QCheckBox* const* boxes = days ? dialog->WeekDayBoxes : dialog->MonthBoxes;
            for (int i = 1; i < (days ? 7 : 12); ++i)
                EXPECT_NE(boxes[i]->findChild<THighlightControl*>(), nullptr) << i;
        }
        // Open hints outlive the case that raised them. Without this, the next OpenHintText()
        // could report the text of an earlier refusal.
        THintController::Instance().CloseAll();
    }
}

// The name is made a file name with dots as underscores and prefixed with
// the project; a preset from an automated window fixes the type, hides the
// configuration button and names the task; a quote in a value is "&quot;".
TEST_F(SchedulerWindows, DialogNamesPresetsAndCommandLine)
{
    auto dialog = MakeDialog(QStringLiteral("Backup v1.2: shop/main"));
    dialog->cbTaskMethodSettings->setCurrentIndex(1);
    ASSERT_TRUE(dialog->ConfirmInput());
    const rTask& task = dialog->SchedulerTask();
    // The dot, the colon and the slash each become an underscore while the blanks stay, so "v1.2:
    // shop/main" turns into "v1_2_ shop_main". TaskFullName() then adds the project prefix.
    EXPECT_EQ(task.TaskName, TaskFullName(QStringLiteral("Backup v1_2_ shop_main")));
    EXPECT_EQ(task.Comment,
        QStringLiteral("This is a scheduled \"Automated backup: Backup\" task from %1")
            .arg(Constants().GetInternalProjectName()));
    // The task keeps the configuration name as it was chosen. Only the command line text below
    // replaces the quotes; the dollar sign, percent sign and backslash pass through unchanged
    // there.
    EXPECT_EQ(task.CommandLine.Config, kSchedulerWindowsOddConfig);
    EXPECT_EQ(dialog->BuildTaskCommandLine(),
        QStringLiteral("/auto_task=\"auto_backup\" /config=\"Odd ; $HOME %n \\ &quot;q&quot; "
                       "Grüße\" /connect=\"")
            + ManagerSettings().CurrentConfigName() + u'"');

    // Made without MakeDialog(), which would set a name itself and so hide the one the preset
    // produces. That name is the type's caption with the colon replaced, followed by the
    // configuration in parentheses.
    auto preset = std::make_unique<TfmAddSchedulerTask>();
    preset->SetTaskExecuteMethod(QStringLiteral("auto_backup"));
    preset->SetTaskMethodSettings(QStringLiteral("Nightly"));
    EXPECT_FALSE(preset->cbTaskExecuteMethod->isEnabled());
    EXPECT_TRUE(preset->bCreateOrModifyConfig->isHidden());
    EXPECT_EQ(
        preset->teTaskName->currentText(), QStringLiteral("Automated backup_ Backup (Nightly)"));
    // Showing the bridge options is enough to get both switches: no box is ticked here, yet the
    // command line ends with them.
    preset->SetBridgeOptionsVisible(true);
    ASSERT_TRUE(preset->ConfirmInput());
    EXPECT_TRUE(preset->SchedulerTask().CommandLine.GetFromBridge);
    EXPECT_TRUE(preset->BuildTaskCommandLine().endsWith(
        QStringLiteral(" /get_from_bridge /post_to_bridge")));
    // The e-mail option stays hidden: the dialog never adds the switch.
    EXPECT_TRUE(preset->gbSendEmail->isHidden());
    EXPECT_FALSE(preset->BuildTaskCommandLine().contains(QStringLiteral("send_email")));
}

// The form storage: the choices come back, the name history keeps at most
// 30 names, stored as Base64 of its lines.
TEST_F(SchedulerWindows, DialogKeepsChoicesAndHistories)
{
    // 29 names stored before, then two more: the oldest goes.
    QStringList earlier;
    for (int i = 1; i <= 29; ++i)
        earlier << QStringLiteral("Task %1").arg(i);
    // The history is written straight to storage in its encoded form, so the test covers reading
    // that format as well as the limit. 29 stored names plus the two from the loop make 31, one
    // more than is kept.
    TFormStorage(QStringLiteral("fmAddSchedulerTask"))
        .WriteValue(QStringLiteral("teTaskName_Items"),
            QString::fromLatin1(earlier.join(u'\n').toUtf8().toBase64()));
    for (int i = 30; i <= 31; ++i) {
        auto dialog = MakeDialog(QStringLiteral("Task %1").arg(i));
        dialog->SheduleTaskCB->setCurrentIndex(2);
        // The day and the unticked April box differ from what a new dialog shows, so finding them
        // again later proves that they were loaded and are not just defaults.
        dialog->MonthDayEdt->setValue(17);
        dialog->MonthBoxes[3]->setChecked(false);
        ASSERT_TRUE(dialog->ConfirmInput());
        dialog->SaveFormStorage();
    }
    // Constructed directly and left untouched, so everything checked below comes from storage.
    // MakeDialog() would overwrite the name and the type.
    TfmAddSchedulerTask again;
    EXPECT_EQ(again.SheduleTaskCB->currentIndex(), 2);
    EXPECT_EQ(again.MonthDayEdt->value(), 17);
    EXPECT_FALSE(again.MonthBoxes[3]->isChecked());
    EXPECT_EQ(again.teTaskName->currentText(), QStringLiteral("Task 31"));
    ASSERT_EQ(again.teTaskName->count(), 30);
    // New names go to the end and the surplus is cut from the front: "Task 1" is gone, "Task 2" is
    // at index 0 and "Task 31" at index 29.
    EXPECT_EQ(again.teTaskName->itemText(0), QStringLiteral("Task 2"));
    EXPECT_EQ(again.teTaskName->itemText(29), QStringLiteral("Task 31"));
    const TFormStorage storage(QStringLiteral("fmAddSchedulerTask"));
    const QString stored = QString::fromUtf8(QByteArray::fromBase64(
        storage.ReadValue(QStringLiteral("teTaskName_Items")).toString().toLatin1()));
    // The stored text is decoded and counted as well, because the limit must hold in storage and
    // not only in the combo box. The pattern accepts either kind of line end.
    EXPECT_EQ(
        stored.split(QRegularExpression(QStringLiteral("\\r?\\n")), Qt::SkipEmptyParts).size(), 30)
        << stored.toStdString();
}

// The list: names, "Last run:" "Never" before a run and its time after it
// (the run record's provider), disabled tasks struck out, the details with
// their parameters row, and the actions over the selected tasks.
TEST_F(SchedulerWindows, TaskListShowsRunsDetailsAndActsOnSelection)
{
    auto module = MakeModule();
    QString error;
    for (const char* name : {"Alpha", "Beta"}) {
        auto dialog = MakeDialog(QString::fromLatin1(name));
        ASSERT_TRUE(dialog->ConfirmInput());
        ASSERT_EQ(module->CreateTask(dialog->SchedulerTask(), error), 0) << error.toStdString();
    }
    // The provider reads this variable by reference whenever it is asked. It is declared before
    // the window that comes to own the module, so it is destroyed after it. While it is invalid
    // the provider gives no value, which the list shows as "Never".
    QDateTime lastRun;
    module->SetLastRunProvider([&lastRun](const TTaskCommandLine&) -> std::optional<QDateTime> {
        if (lastRun.isValid())
            return lastRun;
        return std::nullopt;
    });
    TfmWindowsTaskList* window =
        TfmChildBase::Create<TfmWindowsTaskList>(Ui, nullptr, std::move(module));
    // Takes ownership of the window that Create() returned as a plain pointer, so it is destroyed
    // when the test ends, also when an ASSERT leaves early.
    std::unique_ptr<TfmWindowsTaskList> owner(window);
    window->show();
    TWindowsTaskListModel& rows = window->ListModel();
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(
        rows.index(0, TWindowsTaskListModel::colName).data().toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(rows.index(0, TWindowsTaskListModel::colLastRun).data().toString(),
        QStringLiteral("Last run: Never"));
    EXPECT_TRUE(rows.index(0, TWindowsTaskListModel::colNextRun)
                    .data()
                    .toString()
                    .startsWith(QStringLiteral("Next run: ")));
    EXPECT_NE(rows.index(0, TWindowsTaskListModel::colNextRun).data().toString(),
        QStringLiteral("Next run: Never"));
    // No row has been selected by the test yet: the window already shows the details of a task
    // when it opens with a filled list.
    EXPECT_TRUE(window->DetailsBrowser()->toHtml().contains(QStringLiteral("auto_backup")));
    EXPECT_TRUE(window->DetailsBrowser()->toPlainText().contains(QStringLiteral("Parameters")));

    lastRun = QDateTime(QDate(2026, 12, 1), QTime(7, 30));
    // The row changes from "Never" to the set time through this action, which makes the list ask
    // the provider again.
    window->Action(QStringLiteral("actTaskRefresh"))->trigger();
    EXPECT_EQ(rows.index(0, TWindowsTaskListModel::colLastRun).data().toString(),
        TaskTimeText(QStringLiteral("Last run:"), lastRun));

    window->Grid()->selectRow(1);
    // The list shows the short name, but the selection reports the full one with the project
    // prefix. The actions below rely on this selection, so the test stops if it is wrong.
    ASSERT_EQ(window->SelectedTasks(), QStringList{TaskFullName(QStringLiteral("Beta"))});
    window->Action(QStringLiteral("actTaskDisable"))->trigger();
    EXPECT_TRUE(rows.index(1, TWindowsTaskListModel::colName)
                    .data(Qt::FontRole)
                    .value<QFont>()
                    .strikeOut());
    // The untouched first row is checked as well, to show that the action applied to the selected
    // task and not to the whole list.
    EXPECT_FALSE(rows.index(0, TWindowsTaskListModel::colName)
                     .data(Qt::FontRole)
                     .value<QFont>()
                     .strikeOut());
    EXPECT_EQ(rows.index(1, TWindowsTaskListModel::colNextRun).data().toString(),
        QStringLiteral("Next run: Never"));

    // "Run Task Immediately" hands over the task file's switches.
    TTaskCommandLine ran;
    QString ranName;
    // The runner stands in for a real run and records its arguments in local variables held by
    // reference, so it must not stay registered beyond this test.
    SetImmediateTaskRunner([&](const TTaskCommandLine& ALine, const QString& AName, QWidget*) {
        ran = ALine;
        ranName = AName;
    });
    window->Grid()->selectRow(0);
    window->Action(QStringLiteral("actTaskRunImmediately"))->trigger();
    // Cleared at once after use. The test of a failed run further down depends on no runner being
    // set, because only then does the action start the task program.
    SetImmediateTaskRunner({});
    EXPECT_EQ(ranName, TaskFullName(QStringLiteral("Alpha")));
    EXPECT_EQ(ran.TaskId, QStringLiteral("auto_backup"));
    EXPECT_EQ(ran.Config, QStringLiteral("Nightly"));

    EXPECT_FALSE(window->Action(QStringLiteral("actTaskStop"))->isVisible());
    // The answer to the confirmation has to be registered before the delete action is triggered,
    // since that action waits inside the message box.
    Questions().onDialog<QMessageBox>([](QMessageBox&) {}, QMessageBox::Yes);
    window->Grid()->selectAll();
    window->Action(QStringLiteral("actTaskDelete"))->trigger();
    EXPECT_EQ(rows.rowCount(), 0);
    // The model being empty does not show that the files are gone, so the task files are read from
    // disk again.
    EXPECT_TRUE(ReadScheduledTaskFiles().empty());
    EXPECT_EQ(window->DetailsBrowser()->toPlainText(), QStringLiteral("No task details"));
}

// "&Add Task" shows the dialog and lists the task it made.
TEST_F(SchedulerWindows, AddTaskFromTheList)
{
    TfmWindowsTaskList* window =
        TfmChildBase::Create<TfmWindowsTaskList>(Ui, nullptr, MakeModule());
    std::unique_ptr<TfmWindowsTaskList> owner(window);
    window->show();
    ASSERT_EQ(window->ListModel().rowCount(), 0);
    Questions().onDialog<TfmAddSchedulerTask>(
        [](TfmAddSchedulerTask& ADialog) {
            // Three dotted parts show the name rule at work through the list as well: the row
            // reads "Added_from_list".
            ADialog.teTaskName->setEditText(QStringLiteral("Added.from.list"));
            ADialog.cbTaskExecuteMethod->setCurrentIndex(
                ADialog.cbTaskExecuteMethod->findData(QStringLiteral("auto_import")));
            // Confirmed inside the handler, while the dialog is still open, so that the task is
            // built before the dialog closes with mrOk and the list takes it over.
            ADialog.ConfirmInput();
        },
        mrOk);
    window->Action(QStringLiteral("actTaskAdd"))->trigger();
    ASSERT_EQ(window->ListModel().rowCount(), 1);
    EXPECT_EQ(window->ListModel().index(0, TWindowsTaskListModel::colName).data().toString(),
        QStringLiteral("Added_from_list"));
    // The handler never chose a configuration. "Prices" is there because picking auto_import made
    // its first entry current.
    EXPECT_EQ(
        window->Module().Tasks().front().File.Task.CommandLine.Config, QStringLiteral("Prices"));
}

// "&Properties" opens the dialog on the task; a changed schedule replaces it.
TEST_F(SchedulerWindows, PropertiesEditTheTaskInTheDialog)
{
    auto module = MakeModule();
    QString error;
    auto dialog = MakeDialog(QStringLiteral("Edited"));
    dialog->SheduleTaskCB->setCurrentIndex(1);
    // Friday joins the preset Monday, so the stored mask is 2 | 32 = 34. Unticking Friday in the
    // handler later leaves 2, which is the value checked at the end.
    dialog->WeekDayBoxes[4]->setChecked(true);
    ASSERT_TRUE(dialog->ConfirmInput());
    ASSERT_EQ(module->CreateTask(dialog->SchedulerTask(), error), 0);
    TfmWindowsTaskList* window =
        TfmChildBase::Create<TfmWindowsTaskList>(Ui, nullptr, std::move(module));
    std::unique_ptr<TfmWindowsTaskList> owner(window);
    window->show();
    // Set only inside the handler and checked after the action, so it stays false both when the
    // dialog never opens and when it opens without the task's values.
    bool loaded = false;
    Questions().onDialog<TfmAddSchedulerTask>(
        [&loaded](TfmAddSchedulerTask& ADialog) {
            loaded = ADialog.SheduleTaskCB->currentIndex() == 1
                && ADialog.WeekDayBoxes[4]->isChecked()
                && ADialog.teTaskName->currentText() == QLatin1String("Edited");
            ADialog.WeekDayBoxes[4]->setChecked(false);
            ADialog.ConfirmInput();
        },
        mrOk);
    window->Action(QStringLiteral("actTaskProp"))->trigger();
    EXPECT_TRUE(loaded);
    // One task, not two: saving under the same name replaces the files instead of adding another
    // task beside them.
    ASSERT_EQ(window->Module().Tasks().size(), 1u);
    EXPECT_EQ(window->Module().Tasks().front().File.Task.Trigger.rgfDaysOfTheWeek, 2);
}

// Without the processor, "Run Task Immediately" runs the task program with
// the task's switches and shows what it wrote, also when the run failed.
TEST_F(SchedulerWindows, RunImmediatelyShowsTheLogOfAFailedRun)
{
    if (!QFileInfo(kSchedulerWindowsProgram).isExecutable())
        GTEST_SKIP() << "the task program is not built";
    auto module = MakeModule();
    auto dialog = MakeDialog(QStringLiteral("Failing"));
    ASSERT_TRUE(dialog->ConfirmInput());
    // A copy, because the dialog offers only the known types and would not build a task with an
    // unknown one. The changes below make the run fail in the task program.
    rTask task = dialog->SchedulerTask();
    task.CommandLine.Connect = QStringLiteral("No such shop");
    task.CommandLine.TaskId = QStringLiteral("no_such_method");
    task.ApplicationName = kSchedulerWindowsProgram;
    QString error;
    ASSERT_EQ(module->CreateTask(task, error), 0) << error.toStdString();
    TfmWindowsTaskList* window =
        TfmChildBase::Create<TfmWindowsTaskList>(Ui, nullptr, std::move(module));
    std::unique_ptr<TfmWindowsTaskList> owner(window);
    window->show();
    window->Grid()->selectRow(0);
    QString caption;
    QString shown;
    // The handler is set up before the action, which does not return until the result window
    // closes. It gathers the text of the plain text fields first and then closes the window, as
    // the fields may not outlive it.
    WhenModal(
        [&](QWidget* AModal) {
            caption = AModal->windowTitle();
            for (QWidget* child : AModal->findChildren<QWidget*>())
                if (auto* text = qobject_cast<QPlainTextEdit*>(child))
                    shown += text->toPlainText();
            AModal->close();
        },
        12000);
    window->Action(QStringLiteral("actTaskRunImmediately"))->trigger();
    EXPECT_TRUE(caption.contains(QStringLiteral("Result of task execution- \"") + task.TaskName))
        << caption.toStdString();
    // No add-on of this program has the task: the task program refuses it first.
    EXPECT_TRUE(shown.contains(QStringLiteral("Cannot find scheduled method \"no_such_method\"")))
        << shown.toStdString();
    // The exit code is shown along with the program's own message, so a failed run can be told
    // from one that merely wrote something.
    EXPECT_TRUE(shown.contains(QStringLiteral("Exit code: %1").arg(TbExit::TaskFailed)))
        << shown.toStdString();
}

// The ribbon's "Show Scheduled Tasks" of the running program is enabled and
// opens the list; "Open Windows Scheduler" has no counterpart and stays hidden.
TEST_F(SchedulerWindows, RibbonCommandOpensTheTaskList)
{
    // Access and the scheduler windows are registered before the main window is built, so that its
    // command finds both when its state is decided.
    test::RegisterAllowAllUserAccess();
    RegisterSchedulerWindows(Ui);
    {
        // The inner block ends the main window's life before the user access service is taken away
        // below, so the window does not outlast a service it may still ask.
        TfmMain main(Ui);
        main.show();
        QAction* show = main.Action(QStringLiteral("acShowTaskSchedulerManager"));
        ASSERT_NE(show, nullptr);
        EXPECT_TRUE(show->isEnabled());
        // The ribbon item is looked up by the action's name with "BarButton_" in front. Finding it
        // shows that the command is also placed on the ribbon, not just defined.
        EXPECT_NE(main.Ribbon()->FindItem(QStringLiteral("BarButton_acShowTaskSchedulerManager")),
            nullptr);
        EXPECT_FALSE(main.Action(QStringLiteral("acShowTaskSchedulerWindows"))->isVisible());
        show->trigger();
        // Found through the user interface object, as the command opened the window itself. The
        // test does not own it and must not delete it.
        TfmWindowsTaskList* list = Ui.OpenWindow<TfmWindowsTaskList>();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->windowTitle(), QStringLiteral("Scheduled task list"));
        EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("lbHeader"))->text(),
            QStringLiteral("Scheduled Tasks"));
        EXPECT_EQ(list->DetailsBrowser()->toPlainText(), QStringLiteral("No task details"));
    }
    // Both registrations are global, so they are undone here to keep them from reaching the tests
    // that run afterwards.
    SetUserAccessService(nullptr);
    TReconnectHandlers::Clear();
}

}  // namespace

}  // namespace tb
