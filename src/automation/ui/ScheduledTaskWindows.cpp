#include "automation/ui/ScheduledTaskWindows.h"

#include "app/GuardedOpener.h"
#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "app/TbCore.h"
#include "app/UiServices.h"
#include "app/WaitForSheduledTaskForm.h"
#include "automation/ScheduledTaskRunRecord.h"
#include "automation/WindowsTaskDataModule.h"
#include "automation/ui/ActiveSheduledTaskForm.h"
#include "automation/ui/ScheduledTaskProcessor.h"
#include "automation/ui/WindowsTaskList.h"
#include "foundation/DataFolder.h"
#include "foundation/Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtWidgets/QTableWidget>

namespace tb {

namespace {

const QString kWindowsMethod = QStringLiteral("TScheduledTaskProcessor.Create");

// The processor of the main window: the program's own command line first
// (the program was started for it), then what later starts hand over.
void CreateScheduledTaskProcessor(TfmMain& AMain)
{
    if (TScheduledTaskProcessor::Instance())
        return;
    auto* processor = new TScheduledTaskProcessor(&AMain, &AMain);
    QPointer<TfmMain> main(&AMain);
    processor->SetCloseApplication([main] {
        if (main)
            main->CloseWithoutQuestions();
    });
    // The tour pictures the queue with sample rows; it runs and keeps none of it.
    if (!ScreenshotTourFolder().isEmpty()) {
        processor->CheckTimer().stop();
        processor->SetQueueSaved(false);
    }
    const QStringList arguments = QCoreApplication::arguments();
    if (TScheduledTaskProcessor::isAutomatedTask()) {
        const QString line = TTaskCommandLine::Parse(arguments.mid(1)).Text(GetAppExePath());
        if (!processor->AddSheduleTask(line, true)) {
            // Started for a task all the same: it closes as after an aborted run.
            WriteLog(QStringLiteral("The program's own scheduled task was not queued: ") + line,
                kWindowsMethod);
            processor->CloseWhenDone();
        }
    }
    if (TTbCore* core = TbCore()) {
        // Lines handed over before the window was shown wait in the core.
        for (const QString& line : core->QueuedTasks())
            processor->AddSheduleTask(line, false);
        QObject::connect(core, &TTbCore::TaskQueued, processor,
            [processor](const QString& ALine) { processor->AddSheduleTask(ALine, false); });
    }
}

QWidget* PictureActiveTasks(TfmMain& AMain)
{
    if (TScheduledTaskProcessor* processor = TScheduledTaskProcessor::Instance()) {
        const QString program = GetAppExePath();
        if (processor->ActiveTasks().isEmpty()) {
            processor->AddSheduleTask(program
                    + QStringLiteral(" /auto_task=\"auto_backup\" /config=\"Nightly backup\" "
                                     "/connect=\"My Shop\""),
                false);
            processor->AddSheduleTask(program
                    + QStringLiteral(" /auto_task=\"automated_product_import\" "
                                     "/config=\"Supplier prices\" /connect=\"My Shop\" "
                                     "/get_from_bridge /post_to_bridge"),
                false);
        }
    }
    if (auto* window = AMain.Ui().OpenWindow<TActiveSheduledTaskForm>()) {
        window->Grid()->selectRow(0);
        return nullptr;
    }
    return nullptr;
}

QWidget* PictureCountdown(TfmMain& AMain)
{
    auto* dialog = new TfmWaitForSheduledTaskForm(&AMain);
    dialog->SetProcessName(QStringLiteral("Automated Backup"));
    FreeAfterScreenshot(dialog);
    dialog->show();
    dialog->StartTimer.stop();
    dialog->move(AMain.geometry().center() - dialog->rect().center());
    return dialog;
}

}  // namespace

void RegisterScheduledTaskWindows(TUiServices& AUi)
{
    TfmMain::AddFirstShownHandler(&CreateScheduledTaskProcessor);
    // The task list's "Last run" is the record every run writes, and its
    // "Run Task Immediately" goes through the processor like a queued line.
    TWindowsTaskDataModule::SetDefaultLastRunProvider(&LastScheduledTaskRun);
    SetImmediateTaskRunner([](const TTaskCommandLine& ALine, const QString&, QWidget*) {
        if (TScheduledTaskProcessor* processor = TScheduledTaskProcessor::Instance())
            processor->RunTask(ALine.Text(GetAppExePath()), true);
    });
    AUi.Commands().RegisterMainCommand(QStringLiteral("acShowActiveSheduledTasks"),
        GuardedWindowOpener(
            QStringLiteral("acShowActiveSheduledTasks"), [&AUi] { ShowActiveSheduledTasks(AUi); }));
    AddScreenshotCommandStep(QStringLiteral("active-scheduled-tasks"),
        QStringLiteral("acShowActiveSheduledTasks"), &PictureActiveTasks);
    AddScreenshotStep(QStringLiteral("scheduled-task-countdown"), &PictureCountdown);
}

}  // namespace tb
