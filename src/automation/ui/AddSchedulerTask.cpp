/*
 * Lets the user describe a scheduled task and turns the input into an rTask that the task module
 * can create. The constructor builds the controls, fills in the task types and then restores the
 * last used values. On OK, CanClose runs ConfirmInput, which checks the input and puts the
 * finished task into FSchedulerTask, and only then are the values stored. AddNewTask drives the
 * whole: it prepares the dialog, runs it and hands the task over, again and again until creation
 * succeeds or the user gives up.
 */
#include "automation/ui/AddSchedulerTask.h"

#include "app/Constants.h"
#include "app/HighlightControl.h"
#include "app/MessageDialogs.h"
#include "app/UiServices.h"
#include "automation/ScheduledTaskExecution.h"
#include "automation/TaskSchedulerBackends.h"
#include "automation/WindowsTaskDataModule.h"
#include "foundation/AppPaths.h"
#include "foundation/FileNames.h"
#include "foundation/Log.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/StringList.h"
#include "foundation/TbEnvironment.h"
#include "foundation/TextUtils.h"
#include "platform/widgets/GradientPanel.h"
#include "settings/ManagerSettings.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const QString cvPleseSpecifyTaskName = QStringLiteral("Please specify task name");
const QString cvPleaseSelectTaskType = QStringLiteral("Please select task type");
const QString cvPleaseSelectTaskSettings = QStringLiteral("Please select task settings");
const QString cvPleaseSpecifyTheEmail =
    QStringLiteral("Please specify the e-mail address to send notifications");
const QString cvTheDurationMustBeGreater =
    QStringLiteral("The duration must be greater than the repetition interval.");
const QString cvPleaseEnterRequiredValue = QStringLiteral("Please enter required value");
const QString cvPleaseSelectOneOrMoreDaysOfWeek =
    QStringLiteral("Please select one or more days of week.");
const QString cvPleaseSelectOneOrMoreMonth = QStringLiteral("Please select one or more months.");
// ConfirmInput fills in the task type's caption and the program's name; the result becomes the
// comment of the task.
const QString cvThisIsAScheduledTaskFrom =
    QStringLiteral("This is a scheduled \"%1\" task from %2");
// Our own: a scheduler entry carries no line break.
const QString cvNoLineBreakInTask =
    QStringLiteral("A scheduled task's values cannot hold a line break.");

constexpr int kAddTaskHistoryLength = 30;

// Monday comes first, so index d stands for Qt's day d + 1. LoadTask and ConfirmInput rely on this
// when they call DayOfWeekBit(d + 1), for the check boxes as well as for WeekDayCB; another order
// here would schedule tasks on the wrong days.
const char* const kAddTaskDayNames[] = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
// These become object names and thereby storage keys, such as "MonCB_Checked". Renaming one loses
// the value users have stored under it.
const char* const kAddTaskDayBoxes[] = {
    "MonCB", "TueCB", "WedCB", "ThuCB", "FriCB", "SatCB", "SanCB"};
const char* const kAddTaskMonthBoxes[] = {"JanuaryCB", "FebruaryCB", "MarchCB", "AprilCB", "MayCB",
    "JuneCB", "JulyCB", "AugustCB", "SeptemberCB", "OctoberCB", "NovemberCB", "DecemberCB"};

// Counts every character below 0x20, so a tab is refused as well as a line break. CreateTask
// applies the same limit to the arguments; testing here lets the dialog point at a control before
// it closes.
bool HoldsLineBreak(const QString& AText)
{
    for (const QChar c : AText)
        if (c.unicode() < 0x20)
            return true;
    return false;
}

QTimeEdit* MakeTimeEdit(QWidget* AParent, const char* AName)
{
    auto* edit = new QTimeEdit(AParent);
    edit->setObjectName(QString::fromLatin1(AName));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    edit->setTime(QTime(7, 30));
    return edit;
}

// The range is set before the value, because a spin box cuts a value to the range it has at that
// moment: 0 to 99 by default.
QSpinBox* MakeSpin(QWidget* AParent, const char* AName, int AMin, int AMax, int AValue)
{
    auto* spin = new QSpinBox(AParent);
    spin->setObjectName(QString::fromLatin1(AName));
    spin->setRange(AMin, AMax);
    spin->setValue(AValue);
    return spin;
}

// The lines are joined into one text and encoded, so a whole history fits into one stored value
// without line breaks or characters outside ASCII. HistoryFromBase64 undoes the steps in reverse
// order.
QString HistoryToBase64(const QStringList& ALines)
{
    return QString::fromLatin1(TStringList(ALines).Text().toUtf8().toBase64());
}

QStringList HistoryFromBase64(const QString& AText)
{
    TStringList list;
    list.SetText(QString::fromUtf8(QByteArray::fromBase64(AText.toLatin1())));
    return list.ToStringList();
}

// Works on a copy, so the caller has to assign the result back to its history.
QStringList AddToHistory(const QStringList& AHistory, const QString& AText)
{
    TStringList list(AHistory);
    AddToHistoryList(list, AText, kAddTaskHistoryLength);
    return list.ToStringList();
}

}  // namespace

// The order matters: the controls must exist before the types are added, and the types must be in
// their list before RestoreFormStorage selects one by its stored index.
TfmAddSchedulerTask::TfmAddSchedulerTask(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Add Task to Scheduler")),
      FStorage(QStringLiteral("fmAddSchedulerTask"))
{
    setObjectName(QStringLiteral("fmAddSchedulerTask"));
    setWindowTitle(QStringLiteral("Add Task to Scheduler"));
    SetFormDescription(
        QStringLiteral("This task will be executed automatically according to specified schedule"));
    BuildControls();
    if (const auto execution = ScheduledTaskExecution()) {
        // The blank first entry has an empty id, which ConfirmInput refuses. The user therefore
        // has to choose a type knowingly instead of getting the first one.
        cbTaskExecuteMethod->addItem(QString(), QString());
        for (const QString& line : execution->TaskList()) {
            // A line reads "id=caption": "a=b=c" gives the id "a" and the caption "b=c", since
            // only the first sign splits. Lines without the sign or with nothing before it are
            // left out.
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0)
                cbTaskExecuteMethod->addItem(line.mid(eq + 1), line.left(eq));
        }
    }
    RestoreFormStorage();
    resize(620, 640);
}

TfmAddSchedulerTask::~TfmAddSchedulerTask() = default;

// Creates the controls, then connects them at the end, so that the start values set on the way
// trigger none of the handlers. The object names are more than labels: SaveFormStorage and
// RestoreFormStorage build their keys from them. The controls belong to their parent widgets, and
// the members are plain pointers to them.
void TfmAddSchedulerTask::BuildControls()
{
    auto* page = new QVBoxLayout(ContentPanel());
    page->setContentsMargins(12, 12, 12, 12);

    auto* task = new QFormLayout;
    teTaskName = new QComboBox(ContentPanel());
    teTaskName->setObjectName(QStringLiteral("teTaskName"));
    teTaskName->setEditable(true);
    teTaskName->setInsertPolicy(QComboBox::NoInsert);
    task->addRow(QStringLiteral("Task name"), teTaskName);
    cbTaskExecuteMethod = new QComboBox(ContentPanel());
    cbTaskExecuteMethod->setObjectName(QStringLiteral("cbTaskExecuteMethod"));
    task->addRow(QStringLiteral("Task type"), cbTaskExecuteMethod);
    auto* configRow = new QHBoxLayout;
    cbTaskMethodSettings = new QComboBox(ContentPanel());
    cbTaskMethodSettings->setObjectName(QStringLiteral("cbTaskMethodSettings"));
    configRow->addWidget(cbTaskMethodSettings, 1);
    bCreateOrModifyConfig =
        new QPushButton(QStringLiteral("Create or Modify Configuration"), ContentPanel());
    bCreateOrModifyConfig->setObjectName(QStringLiteral("bCreateOrModifyConfig"));
    bCreateOrModifyConfig->setToolTip(
        QStringLiteral("Create or Modify Selected Execute Method Configuration"));
    configRow->addWidget(bCreateOrModifyConfig);
    task->addRow(QStringLiteral("Task configuration"), configRow);
    page->addLayout(task);

    cbGetBridge =
        new QCheckBox(QStringLiteral("Get data from web before task execution (bridge connection)"),
            ContentPanel());
    cbGetBridge->setObjectName(QStringLiteral("cbGetBridge"));
    cbGetBridge->setToolTip(
        QStringLiteral("It is strongly recommended to retrieve fresh data before import"));
    cbPostBridge = new QCheckBox(
        QStringLiteral("The task being executed, post changes to web (bridge connection)"),
        ContentPanel());
    cbPostBridge->setObjectName(QStringLiteral("cbPostBridge"));
    cbPostBridge->setToolTip(
        QStringLiteral("Check this option in order to post changes made by import to web"));
    page->addWidget(cbGetBridge);
    page->addWidget(cbPostBridge);

    gbSendEmail = new QWidget(ContentPanel());
    auto* email = new QFormLayout(gbSendEmail);
    email->setContentsMargins(0, 0, 0, 0);
    cbSendEmail = new QCheckBox(QStringLiteral("Send notification e-mail when task is done "
                                               "(separate addresses by semicolon or comma)"),
        gbSendEmail);
    cbSendEmail->setObjectName(QStringLiteral("cbSendEmail"));
    email->addRow(cbSendEmail);
    teSendEmailTo = new QComboBox(gbSendEmail);
    teSendEmailTo->setObjectName(QStringLiteral("teSendEmailTo"));
    teSendEmailTo->setEditable(true);
    teSendEmailTo->setToolTip(
        QStringLiteral("Specify e-mail address to send notification e-mails to"));
    email->addRow(QStringLiteral("Send e-mail to "), teSendEmailTo);
    page->addWidget(gbSendEmail);

    auto* schedule = new QGroupBox(QStringLiteral("Schedule task"), ContentPanel());
    auto* scheduleLayout = new QVBoxLayout(schedule);
    SheduleTaskCB = new QComboBox(schedule);
    SheduleTaskCB->setObjectName(QStringLiteral("SheduleTaskCB"));
    // The order of these entries is a contract: 0 daily, 1 weekly, 2 monthly, 3 once. The pages
    // must be added to SetShedulerPC in the same order, and LoadTask and ConfirmInput use the same
    // numbers.
    SheduleTaskCB->addItems({QStringLiteral("Daily"), QStringLiteral("Weekly"),
        QStringLiteral("Monthly"), QStringLiteral("Once")});
    scheduleLayout->addWidget(SheduleTaskCB);
    SetShedulerPC = new QStackedWidget(schedule);
    SetShedulerPC->setObjectName(QStringLiteral("SetShedulerPC"));
    scheduleLayout->addWidget(SetShedulerPC);

    auto* daily = new QWidget(SetShedulerPC);
    auto* dailyLayout = new QGridLayout(daily);
    DailyStartTimeEdt = MakeTimeEdit(daily, "DailyStartTimeEdt");
    DailyDaysEdt = MakeSpin(daily, "DailyDaysEdt", 1, 365, 1);
    dailyLayout->addWidget(new QLabel(QStringLiteral("Start time"), daily), 0, 0);
    dailyLayout->addWidget(DailyStartTimeEdt, 0, 1);
    dailyLayout->addWidget(new QLabel(QStringLiteral("Every "), daily), 1, 0);
    dailyLayout->addWidget(DailyDaysEdt, 1, 1);
    dailyLayout->addWidget(new QLabel(QStringLiteral("day(s)"), daily), 1, 2);
    dailyLayout->setRowStretch(2, 1);
    dailyLayout->setColumnStretch(3, 1);
    SetShedulerPC->addWidget(daily);

    auto* weekly = new QWidget(SetShedulerPC);
    auto* weeklyLayout = new QGridLayout(weekly);
    WeeklyStartTimeEdt = MakeTimeEdit(weekly, "WeeklyStartTimeEdt");
    WeeksIntervalEdt = MakeSpin(weekly, "WeeksIntervalEdt", 1, 52, 1);
    weeklyLayout->addWidget(new QLabel(QStringLiteral("Start time"), weekly), 0, 0);
    weeklyLayout->addWidget(WeeklyStartTimeEdt, 0, 1);
    weeklyLayout->addWidget(new QLabel(QStringLiteral("Every"), weekly), 1, 0);
    weeklyLayout->addWidget(WeeksIntervalEdt, 1, 1);
    weeklyLayout->addWidget(new QLabel(QStringLiteral("week(s) on"), weekly), 1, 2);
    // Four boxes to a line: Thursday (d = 3) ends row 2 and Friday (d = 4) starts row 3.
    for (int d = 0; d < 7; ++d) {
        WeekDayBoxes[d] = new QCheckBox(QString::fromLatin1(kAddTaskDayNames[d]), weekly);
        WeekDayBoxes[d]->setObjectName(QString::fromLatin1(kAddTaskDayBoxes[d]));
        weeklyLayout->addWidget(WeekDayBoxes[d], 2 + d / 4, d % 4);
    }
    WeekDayBoxes[0]->setChecked(true);
    weeklyLayout->setRowStretch(4, 1);
    SetShedulerPC->addWidget(weekly);

    auto* monthly = new QWidget(SetShedulerPC);
    auto* monthlyLayout = new QGridLayout(monthly);
    MonthlyStartTimeEdt = MakeTimeEdit(monthly, "MonthlyStartTimeEdt");
    monthlyLayout->addWidget(new QLabel(QStringLiteral("Start time"), monthly), 0, 0);
    monthlyLayout->addWidget(MonthlyStartTimeEdt, 0, 1);
    // Both radio buttons have the same parent, which makes them exclude each other; moving one
    // into another container would end that.
    rbDay = new QRadioButton(QStringLiteral("Day"), monthly);
    rbDay->setObjectName(QStringLiteral("rbDay"));
    rbDay->setChecked(true);
    // The range begins at 0, but a 0 does not reach a trigger: showEvent raises it to 1 and
    // ConfirmInput clamps the day to 1 to 31.
    MonthDayEdt = MakeSpin(monthly, "MonthDayEdt", 0, 31, 1);
    monthlyLayout->addWidget(rbDay, 1, 0);
    monthlyLayout->addWidget(MonthDayEdt, 1, 1);
    rbDay1 = new QRadioButton(QStringLiteral("The"), monthly);
    rbDay1->setObjectName(QStringLiteral("rbDay1"));
    NWeekCB = new QComboBox(monthly);
    NWeekCB->setObjectName(QStringLiteral("NWeekCB"));
    NWeekCB->addItems({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"),
        QStringLiteral("fourth"), QStringLiteral("last")});
    WeekDayCB = new QComboBox(monthly);
    WeekDayCB->setObjectName(QStringLiteral("WeekDayCB"));
    for (const char* day : kAddTaskDayNames)
        WeekDayCB->addItem(QString::fromLatin1(day));
    monthlyLayout->addWidget(rbDay1, 2, 0);
    monthlyLayout->addWidget(NWeekCB, 2, 1);
    monthlyLayout->addWidget(WeekDayCB, 2, 2);
    monthlyLayout->addWidget(new QLabel(QStringLiteral("of the month"), monthly), 2, 3);
    // Again four to a line, below the rows above: October (m = 9) lands in row 3 + 2 = 5, column
    // 1. The index m is also the month's bit number in rgfMonths.
    for (int m = 0; m < 12; ++m) {
        MonthBoxes[m] = new QCheckBox(QLocale::c().standaloneMonthName(m + 1), monthly);
        MonthBoxes[m]->setObjectName(QString::fromLatin1(kAddTaskMonthBoxes[m]));
        MonthBoxes[m]->setChecked(true);
        monthlyLayout->addWidget(MonthBoxes[m], 3 + m / 4, m % 4);
    }
    SetShedulerPC->addWidget(monthly);

    auto* once = new QWidget(SetShedulerPC);
    auto* onceLayout = new QGridLayout(once);
    OnceStartTimeEdt = MakeTimeEdit(once, "OnceStartTimeEdt");
    RunOnOnceEdt = new QDateEdit(QDate::currentDate(), once);
    RunOnOnceEdt->setObjectName(QStringLiteral("RunOnOnceEdt"));
    RunOnOnceEdt->setCalendarPopup(true);
    onceLayout->addWidget(new QLabel(QStringLiteral("Start time"), once), 0, 0);
    onceLayout->addWidget(OnceStartTimeEdt, 0, 1);
    onceLayout->addWidget(new QLabel(QStringLiteral("Run on"), once), 1, 0);
    onceLayout->addWidget(RunOnOnceEdt, 1, 1);
    onceLayout->setRowStretch(2, 1);
    onceLayout->setColumnStretch(2, 1);
    SetShedulerPC->addWidget(once);
    page->addWidget(schedule);

    auto* advanced = new QGroupBox(QStringLiteral("Advanced Schedule Settings"), ContentPanel());
    auto* advancedLayout = new QGridLayout(advanced);
    cbRepeatTask = new QCheckBox(QStringLiteral("Repeat Task"), advanced);
    cbRepeatTask->setObjectName(QStringLiteral("cbRepeatTask"));
    advancedLayout->addWidget(cbRepeatTask, 0, 0, 1, 4);
    seRepeatInterval = MakeSpin(advanced, "seRepeatInterval", 0, 9999, 10);
    cbRepeatIntervalMeasure = new QComboBox(advanced);
    cbRepeatIntervalMeasure->setObjectName(QStringLiteral("cbRepeatIntervalMeasure"));
    cbRepeatIntervalMeasure->addItems({QStringLiteral("minutes"), QStringLiteral("hours")});
    advancedLayout->addWidget(new QLabel(QStringLiteral("Every"), advanced), 1, 0);
    advancedLayout->addWidget(seRepeatInterval, 1, 1);
    advancedLayout->addWidget(cbRepeatIntervalMeasure, 1, 2);
    seRepeatDurHours = MakeSpin(advanced, "seRepeatDurHours", 0, 9999, 1);
    seRepeatDurMinutes = MakeSpin(advanced, "seRepeatDurMinutes", 0, 59, 0);
    advancedLayout->addWidget(new QLabel(QStringLiteral("During"), advanced), 2, 0);
    advancedLayout->addWidget(seRepeatDurHours, 2, 1);
    advancedLayout->addWidget(new QLabel(QStringLiteral("hour(s)"), advanced), 2, 2);
    advancedLayout->addWidget(seRepeatDurMinutes, 2, 3);
    advancedLayout->addWidget(new QLabel(QStringLiteral("minute(s)"), advanced), 2, 4);
    advancedLayout->setColumnStretch(5, 1);
    page->addWidget(advanced);
    page->addStretch(1);

    connect(SheduleTaskCB, &QComboBox::currentIndexChanged, SetShedulerPC,
        &QStackedWidget::setCurrentIndex);
    connect(
        cbTaskExecuteMethod, &QComboBox::currentIndexChanged, this, [this] { TaskTypeChanged(); });
    connect(bCreateOrModifyConfig, &QPushButton::clicked, this, [this] { CreateOrModifyConfig(); });
    connect(cbRepeatTask, &QCheckBox::toggled, this, [this] { ApplyRepetitionSwitch(); });
    // A past date is set back to today. Setting it emits dateChanged once more, but today passes
    // the test, so the handler does not go on calling itself.
    connect(RunOnOnceEdt, &QDateEdit::dateChanged, this, [this](const QDate& ADate) {
        if (!ADate.isValid() || ADate < QDate::currentDate())
            RunOnOnceEdt->setDate(QDate::currentDate());
    });
    // Repetition starts unticked, so toggled has not fired yet and the four fields have to be
    // disabled by hand.
    ApplyRepetitionSwitch();
}

// The configurations belong to the chosen type, so the old list is emptied before anything else.
// It stays empty for the blank type or when no execution service is there, and ConfirmInput then
// refuses the missing configuration.
void TfmAddSchedulerTask::TaskTypeChanged()
{
    cbTaskMethodSettings->clear();
    const QString type = cbTaskExecuteMethod->currentData().toString();
    const auto execution = ScheduledTaskExecution();
    if (type.isEmpty() || !execution)
        return;
    cbTaskMethodSettings->addItems(execution->TaskSettingsList(type));
    cbTaskMethodSettings->setCurrentIndex(cbTaskMethodSettings->count() > 0 ? 0 : -1);
}

// Does nothing without a chosen type, and leaves the list as it was when the service answers
// false.
void TfmAddSchedulerTask::CreateOrModifyConfig()
{
    const QString type = cbTaskExecuteMethod->currentData().toString();
    const auto execution = ScheduledTaskExecution();
    if (type.isEmpty() || !execution)
        return;
    QString config = cbTaskMethodSettings->currentText();
    if (!execution->CreateOrModifyConfiguration(type, config))
        return;
    // Reading the list again loses the selection, so the configuration is looked up by name
    // afterwards. If the name is not there, the first entry is taken, or none (-1) for an empty
    // list.
    TaskTypeChanged();
    const int index = cbTaskMethodSettings->findText(config);
    cbTaskMethodSettings->setCurrentIndex(
        index >= 0 ? index : (cbTaskMethodSettings->count() > 0 ? 0 : -1));
}

void TfmAddSchedulerTask::ApplyRepetitionSwitch()
{
    const bool on = cbRepeatTask->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{
             seRepeatInterval, cbRepeatIntervalMeasure, seRepeatDurHours, seRepeatDurMinutes})
        w->setEnabled(on);
}

// The type is fixed by the caller, so the choice is locked. Selecting it fills the configuration
// list through TaskTypeChanged, which is why this call has to come before SetTaskMethodSettings.
void TfmAddSchedulerTask::SetTaskExecuteMethod(const QString& ATaskId)
{
    const int index = cbTaskExecuteMethod->findData(ATaskId);
    if (index >= 0)
        cbTaskExecuteMethod->setCurrentIndex(index);
    cbTaskExecuteMethod->setEnabled(false);
}

// Needs the type to be chosen already. The suggested name is made from the captions now selected,
// for example "Import (Shop)", and replaces the name restored from the last use.
void TfmAddSchedulerTask::SetTaskMethodSettings(const QString& AConfig)
{
    const int index = cbTaskMethodSettings->findText(AConfig);
    if (index >= 0)
        cbTaskMethodSettings->setCurrentIndex(index);
    bCreateOrModifyConfig->setVisible(false);
    teTaskName->setEditText(MakeValidFileName(QStringLiteral("%1 (%2)").arg(
        cbTaskExecuteMethod->currentText(), cbTaskMethodSettings->currentText())));
}

// The reverse of ConfirmInput: spreads a task's trigger and command line over the controls. Only
// the page of the trigger's own kind is filled; the others keep what they had. A type or
// configuration that is no longer in its list leaves the current selection alone.
void TfmAddSchedulerTask::LoadTask(const rTask& ATask)
{
    const TTrigger& t = ATask.Trigger;
    teTaskName->setEditText(TaskShortName(ATask.TaskName));
    // The type goes first, because choosing it replaces the list in which the configuration is
    // then searched.
    const int type = cbTaskExecuteMethod->findData(ATask.CommandLine.TaskId);
    if (type >= 0)
        cbTaskExecuteMethod->setCurrentIndex(type);
    const int config = cbTaskMethodSettings->findText(ATask.CommandLine.Config);
    if (config >= 0)
        cbTaskMethodSettings->setCurrentIndex(config);
    cbGetBridge->setChecked(ATask.CommandLine.GetFromBridge);
    cbPostBridge->setChecked(ATask.CommandLine.PostToBridge);
    const QTime start(t.wStartHour, t.wStartMinute);
    switch (t.TriggerType) {
    case kTriggerDaily:
        SheduleTaskCB->setCurrentIndex(0);
        DailyStartTimeEdt->setTime(start);
        DailyDaysEdt->setValue(std::max(1, t.DaysInterval));
        break;
    case kTriggerWeekly:
        SheduleTaskCB->setCurrentIndex(1);
        WeeklyStartTimeEdt->setTime(start);
        WeeksIntervalEdt->setValue(std::max(1, t.WeeksInterval));
        // With Monday as 2 and Wednesday as 8, a mask of 10 ticks exactly those two boxes and
        // clears the other five.
        for (int d = 0; d < 7; ++d)
            WeekDayBoxes[d]->setChecked(t.rgfDaysOfTheWeek & DayOfWeekBit(d + 1));
        break;
    case kTriggerMonthlyDate:
    case kTriggerMonthlyDow:
        SheduleTaskCB->setCurrentIndex(2);
        MonthlyStartTimeEdt->setTime(start);
        for (int m = 0; m < 12; ++m)
            MonthBoxes[m]->setChecked((t.rgfMonths >> m) & 1);
        if (t.TriggerType == kTriggerMonthlyDate) {
            rbDay->setChecked(true);
            // The spin box holds a single day, so the lowest set bit is taken: bit 14 shows day
            // 15.
            for (int d = 0; d < 31; ++d)
                if ((t.rgfDays >> d) & 1) {
                    MonthDayEdt->setValue(d + 1);
                    break;
                }
        } else {
            rbDay1->setChecked(true);
            // Weeks count from 1 and list entries from 0, so week 5 selects entry 4, "last". The
            // clamp turns an unset 0 into "first".
            NWeekCB->setCurrentIndex(std::clamp(t.wWhichWeek, 1, 5) - 1);
            for (int d = 0; d < 7; ++d)
                if (t.rgfDaysOfTheWeek & DayOfWeekBit(d + 1)) {
                    WeekDayCB->setCurrentIndex(d);
                    break;
                }
        }
        break;
    default:
        SheduleTaskCB->setCurrentIndex(3);
        OnceStartTimeEdt->setTime(start);
        // A single run whose date has passed is offered for today.
        RunOnOnceEdt->setDate(std::max(t.BeginDate(), QDate::currentDate()));
        break;
    }
    // Only a repetition longer than its interval is shown, the same rule ConfirmInput enforces.
    // Full hours are shown as hours: an interval of 120 and a duration of 510 minutes become every
    // 2 hours during 8 hours 30 minutes, while an interval of 90 stays 90 minutes.
    const bool repeats = t.MinutesInterval > 0 && t.MinutesDuration > t.MinutesInterval;
    cbRepeatTask->setChecked(repeats);
    if (repeats) {
        const bool hours = t.MinutesInterval % 60 == 0;
        cbRepeatIntervalMeasure->setCurrentIndex(hours ? 1 : 0);
        seRepeatInterval->setValue(hours ? t.MinutesInterval / 60 : t.MinutesInterval);
        seRepeatDurHours->setValue(t.MinutesDuration / 60);
        seRepeatDurMinutes->setValue(t.MinutesDuration % 60);
    }
}

// Sets the ticks along with the visibility: shown options start ticked, hidden ones unticked. It
// overrides the ticks the constructor restored, so it has to run after that and before the user
// makes a choice.
void TfmAddSchedulerTask::SetBridgeOptionsVisible(bool AVisible)
{
    cbGetBridge->setVisible(AVisible);
    cbPostBridge->setVisible(AVisible);
    cbGetBridge->setChecked(AVisible);
    cbPostBridge->setChecked(AVisible);
}

// The name in the settings is the fallback, both when the service is absent and when it answers
// with an empty name.
QString TfmAddSchedulerTask::ActiveConnectionName() const
{
    if (const auto utils = CommonUtilsMethods())
        if (const QString name = utils->GetActiveConnectionName(); !name.isEmpty())
            return name;
    return ManagerSettings().CurrentConfigName();
}

// Joins the arguments with plain spaces and adds no quotes, so the text does not show where a
// value containing spaces ends. The task itself gets the separate values from CommandLine().
QString TfmAddSchedulerTask::BuildTaskCommandLine() const
{
    return CommandLine().Arguments().join(u' ');
}

TTaskCommandLine TfmAddSchedulerTask::CommandLine() const
{
    TTaskCommandLine line;
    line.AutoTask = true;
    line.TaskId = cbTaskExecuteMethod->currentData().toString();
    line.Config = cbTaskMethodSettings->currentText();
    line.Connect = ActiveConnectionName();
    // isHidden() asks about the box itself. isVisible() would also be false whenever the dialog is
    // not on the screen, and the option would then be lost although it is ticked.
    line.GetFromBridge = !cbGetBridge->isHidden() && cbGetBridge->isChecked();
    line.PostToBridge = !cbPostBridge->isHidden() && cbPostBridge->isChecked();
    if (cbSendEmail->isChecked())
        line.SendEmail = teSendEmailTo->currentText().trimmed();
    return line;
}

// Returns false so that a check in ConfirmInput can warn, move the focus and refuse in one
// statement.
bool TfmAddSchedulerTask::Refuse(QWidget* AControl, const QString& AHeader, const QString& AText)
{
    ShowHintWarning(AControl, AHeader, AText, true);
    AControl->setFocus();
    return false;
}

// Checks run in a fixed order and stop at the first refusal, so the user sees one warning at a
// time. FSchedulerTask is assigned only at the very end; a refused input leaves the previous task
// in it.
bool TfmAddSchedulerTask::ConfirmInput()
{
    // Takes over digits that were typed but not yet committed, so that value() below returns what
    // the user sees.
    MonthDayEdt->interpretText();
    WeeksIntervalEdt->interpretText();
    // The cleaned name goes back into the field, so the user sees what will be used:
    // "import.daily" turns into "import_daily". The check for an empty name comes after the
    // cleaning, which may have changed the text.
    QString name = MakeValidFileName(teTaskName->currentText());
    name.replace(u'.', u'_');
    teTaskName->setEditText(name);
    if (name.trimmed().isEmpty())
        return Refuse(teTaskName, cvPleaseEnterRequiredValue, cvPleseSpecifyTaskName);
    if (HoldsLineBreak(name))
        return Refuse(teTaskName, cvPleaseEnterRequiredValue, cvNoLineBreakInTask);
    const QString type = cbTaskExecuteMethod->currentData().toString();
    if (type.isEmpty())
        return Refuse(cbTaskExecuteMethod, cvPleaseEnterRequiredValue, cvPleaseSelectTaskType);
    const QString config = cbTaskMethodSettings->currentText();
    if (config.isEmpty())
        return Refuse(cbTaskMethodSettings, cvPleaseEnterRequiredValue, cvPleaseSelectTaskSettings);
    if (cbSendEmail->isChecked() && teSendEmailTo->currentText().trimmed().isEmpty())
        return Refuse(teSendEmailTo, cvPleaseEnterRequiredValue, cvPleaseSpecifyTheEmail);
    // The connection name has no control here, so the warning for all these values appears at the
    // configuration.
    if (HoldsLineBreak(type) || HoldsLineBreak(config) || HoldsLineBreak(ActiveConnectionName())
        || (cbSendEmail->isChecked() && HoldsLineBreak(teSendEmailTo->currentText())))
        return Refuse(cbTaskMethodSettings, cvPleaseEnterRequiredValue, cvNoLineBreakInTask);

    int every = 0;
    int during = 0;
    // Both sides are brought to minutes before they are compared. Every 2 hours during 1 hour 30
    // minutes gives 120 >= 90 and is refused. Equal values are refused too, since 60 minutes
    // during 60 would run just once. Without repetition both stay 0.
    if (cbRepeatTask->isChecked()) {
        every = seRepeatInterval->value() * (cbRepeatIntervalMeasure->currentIndex() == 1 ? 60 : 1);
        during = seRepeatDurHours->value() * 60 + seRepeatDurMinutes->value();
        if (every >= during)
            return Refuse(seRepeatInterval, cvPleaseEnterRequiredValue, cvTheDurationMustBeGreater);
    }
    // Collects the ticked boxes into a mask, with ABit giving the bit for an index. January and
    // March give 1 + 4 = 5, all twelve months 4095.
    auto bits = [](QCheckBox* const* ABoxes, int ACount, auto ABit) {
        int result = 0;
        for (int i = 0; i < ACount; ++i)
            if (ABoxes[i]->isChecked())
                result |= ABit(i);
        return result;
    };
    const int kind = SheduleTaskCB->currentIndex();
    const int days = bits(WeekDayBoxes, 7, [](int i) { return DayOfWeekBit(i + 1); });
    const int months = bits(MonthBoxes, 12, [](int i) { return 1 << i; });
    // Starts at the second box; the first is the one Refuse gives the hint and the focus.
    auto blink = [](QCheckBox* const* ABoxes, int ACount) {
        for (int i = 1; i < ACount; ++i)
            HighlightControl(ABoxes[i], 3, 100, QColor(255, 0, 0));
    };
    // A missing day or month counts only for the kind that uses it; an empty weekly page does not
    // hold up a daily task.
    if (kind == 1 && days == 0) {
        blink(WeekDayBoxes, 7);
        return Refuse(
            WeekDayBoxes[0], cvPleaseEnterRequiredValue, cvPleaseSelectOneOrMoreDaysOfWeek);
    }
    if (kind == 2 && months == 0) {
        blink(MonthBoxes, 12);
        return Refuse(MonthBoxes[0], cvPleaseEnterRequiredValue, cvPleaseSelectOneOrMoreMonth);
    }

    // The clear trigger begins today and has 0 in all other fields, so each case below sets only
    // what its kind needs. Only a single run replaces the begin date.
    TTrigger trigger = GetClearTrigger();
    auto start = [&trigger](const QTimeEdit* AEdit) {
        trigger.wStartHour = AEdit->time().hour();
        trigger.wStartMinute = AEdit->time().minute();
    };
    switch (kind) {
    case 0:
        trigger.TriggerType = kTriggerDaily;
        start(DailyStartTimeEdt);
        trigger.DaysInterval = std::max(1, DailyDaysEdt->value());
        break;
    case 1:
        trigger.TriggerType = kTriggerWeekly;
        start(WeeklyStartTimeEdt);
        trigger.WeeksInterval = std::max(1, WeeksIntervalEdt->value());
        trigger.rgfDaysOfTheWeek = days;
        break;
    case 2:
        start(MonthlyStartTimeEdt);
        trigger.rgfMonths = months;
        if (rbDay->isChecked()) {
            trigger.TriggerType = kTriggerMonthlyDate;
            // Day n is bit n - 1: day 15 gives 1 << 14 = 16384, and day 31 gives 1 << 30, which
            // still fits into an int.
            trigger.rgfDays = 1 << (std::clamp(MonthDayEdt->value(), 1, 31) - 1);
        } else {
            trigger.TriggerType = kTriggerMonthlyDow;
            // Entry 0, "first", becomes week 1 and entry 4, "last", becomes 5. On the next line
            // entry 2, Wednesday, becomes Qt day 3 and so bit 8.
            trigger.wWhichWeek = NWeekCB->currentIndex() + 1;
            trigger.rgfDaysOfTheWeek = DayOfWeekBit(WeekDayCB->currentIndex() + 1);
        }
        break;
    default:
        trigger.TriggerType = kTriggerOnce;
        start(OnceStartTimeEdt);
        trigger.SetBeginDate(RunOnOnceEdt->date());
        break;
    }
    // The repetition applies to every kind, so it is set after the switch.
    trigger.MinutesDuration = during;
    trigger.MinutesInterval = every;

    // The trimmed short name is widened to the full one here; LoadTask goes the other way with
    // TaskShortName.
    rTask task;
    task.TaskName = TaskFullName(name.trimmed());
    task.Trigger = trigger;
    task.CommandLine = CommandLine();
    task.ApplicationName = DefaultTaskProgram();
    task.WorkingDirectory = GetAppDir();
    task.Comment = cvThisIsAScheduledTaskFrom.arg(
        cbTaskExecuteMethod->currentText(), Constants().GetInternalProjectName());
    task.AccountName = GetWindowsUserName();
    FSchedulerTask = task;
    return true;
}

// Any result other than mrOk closes without checks and without storing. On OK the values are
// stored only after ConfirmInput has accepted them, so a refused input is not offered next time
// and the name is stored in its cleaned form.
bool TfmAddSchedulerTask::CanClose(int AResult)
{
    if (!TfmDialogBase::CanClose(AResult))
        return false;
    if (AResult != mrOk)
        return true;
    if (!ConfirmInput())
        return false;
    SaveFormStorage();
    return true;
}

// Brings the controls in line with whatever was restored or loaded before showing: the page
// follows the schedule kind, and the repetition fields follow their switch. A date that has passed
// since the dialog was made moves to today, and a 0 in a field that permits it becomes 1.
void TfmAddSchedulerTask::showEvent(QShowEvent* AEvent)
{
    TfmDialogBase::showEvent(AEvent);
    SetShedulerPC->setCurrentIndex(SheduleTaskCB->currentIndex());
    ApplyRepetitionSwitch();
    if (RunOnOnceEdt->date() < QDate::currentDate())
        RunOnOnceEdt->setDate(QDate::currentDate());
    for (QSpinBox* spin : {DailyDaysEdt, WeeksIntervalEdt, MonthDayEdt, seRepeatInterval})
        if (spin->value() < 1)
            spin->setValue(1);
}

// The keys are the object name with an ending for the kind of value, such as "DailyDaysEdt_Value",
// and must match those in RestoreFormStorage. The date of a single run is not stored, so a new
// dialog starts with today. The lists are stored by index, not by text.
void TfmAddSchedulerTask::SaveFormStorage()
{
    for (QSpinBox* spin : findChildren<QSpinBox*>())
        FStorage.WriteValue(spin->objectName() + QStringLiteral("_Value"), spin->value());
    for (QCheckBox* box : findChildren<QCheckBox*>())
        FStorage.WriteValue(box->objectName() + QStringLiteral("_Checked"), box->isChecked());
    for (QTimeEdit* edit : findChildren<QTimeEdit*>())
        FStorage.WriteValue(edit->objectName() + QStringLiteral("_Time"),
            edit->time().toString(QStringLiteral("HH:mm")));
    for (QComboBox* box : {SheduleTaskCB, NWeekCB, WeekDayCB, cbRepeatIntervalMeasure,
             cbTaskExecuteMethod, cbTaskMethodSettings})
        FStorage.WriteValue(box->objectName() + QStringLiteral("_ItemIndex"), box->currentIndex());
    // A radio button is not a QCheckBox, so the loop above misses it. One value is enough for the
    // pair.
    FStorage.WriteValue(QStringLiteral("rbDay_Checked"), rbDay->isChecked());
    FNameHistory = AddToHistory(FNameHistory, teTaskName->currentText());
    FEmailHistory = AddToHistory(FEmailHistory, teSendEmailTo->currentText());
    FStorage.WriteValue(QStringLiteral("teTaskName_Items"), HistoryToBase64(FNameHistory));
    FStorage.WriteValue(QStringLiteral("teSendEmailTo_Items"), HistoryToBase64(FEmailHistory));
    FStorage.WriteValue(QStringLiteral("teTaskName_Text"), teTaskName->currentText());
}

// Must run after the constructor has filled the type list. Controls without a stored value keep
// the defaults from BuildControls. Handlers are connected by now, so restoring a value also
// switches pages and enables fields as a user's click would.
void TfmAddSchedulerTask::RestoreFormStorage()
{
    for (QSpinBox* spin : findChildren<QSpinBox*>())
        if (FStorage.Contains(spin->objectName() + QStringLiteral("_Value")))
            spin->setValue(FStorage.ReadInteger(spin->objectName() + QStringLiteral("_Value"), 0));
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        const QString key = box->objectName() + QStringLiteral("_Checked");
        if (FStorage.Contains(key))
            box->setChecked(FStorage.ReadValue(key).toBool());
    }
    for (QTimeEdit* edit : findChildren<QTimeEdit*>()) {
        const QString key = edit->objectName() + QStringLiteral("_Time");
        if (FStorage.Contains(key))
            edit->setTime(
                QTime::fromString(FStorage.ReadValue(key).toString(), QStringLiteral("HH:mm")));
    }
    // The task type before its configuration: choosing it fills their list.
    for (QComboBox* box : {SheduleTaskCB, NWeekCB, WeekDayCB, cbRepeatIntervalMeasure,
             cbTaskExecuteMethod, cbTaskMethodSettings}) {
        // The lists may be shorter than when the index was stored, so an index outside the present
        // list is ignored, as is the -1 of a missing value.
        const int index =
            FStorage.ReadInteger(box->objectName() + QStringLiteral("_ItemIndex"), -1);
        if (index >= 0 && index < box->count())
            box->setCurrentIndex(index);
    }
    // Ticks the one that applies rather than unticking rbDay, since an exclusive button is
    // released only when its partner is chosen.
    if (FStorage.Contains(QStringLiteral("rbDay_Checked")))
        (FStorage.ReadValue(QStringLiteral("rbDay_Checked")).toBool() ? rbDay : rbDay1)
            ->setChecked(true);
    FNameHistory =
        HistoryFromBase64(FStorage.ReadValue(QStringLiteral("teTaskName_Items")).toString());
    FEmailHistory =
        HistoryFromBase64(FStorage.ReadValue(QStringLiteral("teSendEmailTo_Items")).toString());
    // The text is set after the entries, because filling an empty combo box selects its first
    // entry and would overwrite it.
    teTaskName->clear();
    teTaskName->addItems(FNameHistory);
    teTaskName->setEditText(FStorage.ReadValue(QStringLiteral("teTaskName_Text")).toString());
    teSendEmailTo->clear();
    teSendEmailTo->addItems(FEmailHistory);
    // With a history its first entry already stands in the field; the store's own address is used
    // only when there is none.
    if (teSendEmailTo->currentText().isEmpty())
        if (const auto utils = CommonUtilsMethods())
            teSendEmailTo->setEditText(utils->GetStoreConfigEmail());
    // The dialog never adds the e-mail switch: the option stays hidden.
    cbSendEmail->setChecked(false);
    gbSendEmail->setVisible(false);
}

// Returns true only when a task was created, false when the user gave up. The bridge options come
// before the preset, and the type before its configuration.
bool AddNewTask(TWindowsTaskDataModule& AModule, QWidget* AParent, const QString& ATaskMethod,
    const QString& ATaskMethodSettings)
{
    TfmAddSchedulerTask dialog(AParent);
    const TCustomManagerSettings& settings = ManagerSettings();
    dialog.SetBridgeOptionsVisible(settings.IsBridge() || settings.IsCloud());
    // A preset needs both parts; with only one of them the dialog opens for free choice.
    if (!ATaskMethod.trimmed().isEmpty() && !ATaskMethodSettings.trimmed().isEmpty()) {
        dialog.SetTaskExecuteMethod(ATaskMethod);
        dialog.SetTaskMethodSettings(ATaskMethodSettings);
    }
    IUiQuestions& questions = UiServicesOf(AParent).Questions();
    // After a failure the same dialog object runs again, so the input is kept and can be
    // corrected. The reason is logged and shown first, except for kTaskCreateAborted, which brings
    // the dialog back without a message. Any answer other than mrOk ends the loop.
    while (questions.RunDialog(dialog) == mrOk) {
        QString error;
        const int status = AModule.CreateTask(dialog.SchedulerTask(), error);
        if (status == 0)
            return true;
        if (status != kTaskCreateAborted) {
            WriteLog(error, QStringLiteral("TWindowsTaskDataModule.actTaskAddExecute()"));
            ShowMessageError(error);
        }
    }
    return false;
}

}  // namespace tb
