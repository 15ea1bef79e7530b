/*
 * Registers the command that opens the task list and two picture steps for the screenshot tour.
 * The list's step stores two example tasks through a short-lived data module, then opens the real
 * window and refreshes it, so the rows reach the picture by way of the stored tasks and not
 * through shared memory. The add-task step fills a dialog directly and creates no task.
 * Registration only hands over callbacks; the windows are made when a command or a step runs.
 */
#include "automation/ui/SchedulerWindows.h"

#include "app/Constants.h"
#include "app/GuardedOpener.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "app/UiServices.h"
#include "automation/ui/AddSchedulerTask.h"
#include "automation/ui/GuardedTourStep.h"
#include "automation/ui/WindowsTaskList.h"
#include "foundation/LogFacade.h"
#include "settings/ManagerSettings.h"
#include "ui/SharedChild.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QTableView>

namespace tb {

namespace {

// Two tasks of a shop owner, the second disabled, in the tour's own task
// folder; their units go to a folder of the window's that no manager reads.
void AddSchedulerTourTasks(TWindowsTaskDataModule& AModule)
{
    QString error;
    AModule.Refresh(error);
    // Refresh comes first so that tasks stored by an earlier call are seen: when there is one or
    // more, nothing is added and a repeated step makes no doubles.
    if (!AModule.Tasks().empty())
        return;
    rTask backup;
    backup.TaskName = TaskFullName(QStringLiteral("Nightly backup (Full shop)"));
    backup.Trigger = GetClearTrigger();
    backup.Trigger.TriggerType = kTriggerDaily;
    backup.Trigger.DaysInterval = 1;
    backup.Trigger.wStartHour = 2;
    backup.Trigger.wStartMinute = 30;
    backup.CommandLine = TTaskCommandLine::Parse({QStringLiteral("/auto_task=\"auto_backup\""),
        QStringLiteral("/config=\"Full shop\""), QStringLiteral("/connect=\"My shop\"")});
    backup.ApplicationName = DefaultTaskProgram();
    backup.Comment = QStringLiteral("This is a scheduled \"Automated backup\" task from %1")
                         .arg(Constants().GetInternalProjectName());
    AModule.CreateTask(backup, error);
    // The copy carries over what is not set again below, such as the program and the "My shop"
    // connection.
    rTask import = backup;
    import.TaskName = TaskFullName(QStringLiteral("Supplier prices (Weekly feed)"));
    import.Trigger.TriggerType = kTriggerWeekly;
    import.Trigger.WeeksInterval = 1;
    import.Trigger.rgfDaysOfTheWeek = DayOfWeekBit(1) | DayOfWeekBit(4);
    import.Trigger.wStartHour = 6;
    import.Trigger.wStartMinute = 0;
    import.CommandLine.TaskId = QStringLiteral("auto_import");
    import.CommandLine.Config = QStringLiteral("Weekly feed");
    import.Comment = QStringLiteral("This is a scheduled \"Automated product import\" task from %1")
                         .arg(Constants().GetInternalProjectName());
    AModule.CreateTask(import, error);
    // Disabling goes by name and so needs the task created first. The list strikes out disabled
    // rows, so the picture shows both states.
    AModule.DisableTask(import.TaskName, error);
}

// The list as the ribbon's "Show Scheduled Tasks" opens it, over two tasks
// made for the tour (their units in a folder no manager reads).
QWidget* ShowSchedulerListTour(TfmMain& AMain)
{
    {
        // Declared before the module so that the folder outlives it; both are gone at the end of
        // the block, before the window opens.
        const QTemporaryDir units;
        TWindowsTaskDataModule module(
            std::make_unique<TSystemdTaskBackend>(DefaultTaskProgram(), units.path(), false));
        AddSchedulerTourTasks(module);
    }
    AMain.ShowScheduledTasks();
    TfmWindowsTaskList* window = AMain.Ui().OpenWindow<TfmWindowsTaskList>();
    if (!window)
        return nullptr;
    // Covers a window that was already visible before the tasks were made. The row is selected
    // afterwards because the refresh resets the model, which drops the selection.
    window->RefreshList();
    window->Grid()->selectRow(0);
    return nullptr;
}

QWidget* ShowAddTaskTour(TfmMain& AMain)
{
    auto* dialog = new TfmAddSchedulerTask(&AMain);
    const TCustomManagerSettings& settings = ManagerSettings();
    dialog->SetBridgeOptionsVisible(settings.IsBridge() || settings.IsCloud());
    if (dialog->cbTaskExecuteMethod->count() > 1)
        dialog->cbTaskExecuteMethod->setCurrentIndex(1);
    dialog->SheduleTaskCB->setCurrentIndex(1);
    dialog->WeekDayBoxes[2]->setChecked(true);
    dialog->teTaskName->setEditText(QStringLiteral("Nightly backup (Full shop)"));
    dialog->cbRepeatTask->setChecked(false);
    // Not modal and shown with show(), which returns at once; a modal run would hold the tour
    // until somebody closed the dialog.
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
    // Centres the dialog over the main window: with the main window's centre at (800, 500) and a
    // dialog of 400 x 300, rect().center() is (199, 149) and the top left corner lands at (601,
    // 351).
    dialog->move(AMain.geometry().center() - dialog->rect().center());
    // Lets the pending layout and paint events run, so that the dialog is drawn before it is
    // returned for the picture.
    QApplication::processEvents();
    FreeAfterScreenshot(dialog);
    return dialog;
}

}  // namespace

void RegisterSchedulerWindows(TUiServices& AUi)
{
    // The command keeps a reference to AUi, not a copy, so AUi has to live as long as the command
    // can be called.
    AUi.Commands().RegisterMainCommand(QStringLiteral("acShowTaskSchedulerManager"),
        GuardedWindowOpener(
            QStringLiteral("acShowTaskSchedulerManager"), [&AUi] { ShowWindowsTaskList(AUi); }));
    AddScreenshotStep(QStringLiteral("scheduled-task-list"),
        GuardedAutomationTourStep(&ShowSchedulerListTour, "TfmWindowsTaskList.Tour"));
    AddScreenshotStep(QStringLiteral("add-scheduler-task"),
        GuardedAutomationTourStep(&ShowAddTaskTour, "TfmAddSchedulerTask.Tour"));
}

}  // namespace tb
