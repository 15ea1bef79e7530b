/*
 * Keeps a queue of task command lines, stores it in the manager settings and runs its first row
 * from a timer while the user interface is idle. The check timer leads to RunFirstTask(), which
 * calls RunTask() and then removes the row or, if the run was postponed, leaves it in place.
 * RunTask() also serves direct calls, so the FPoll... members tell the timer's own run apart from
 * one started by a window meanwhile. A second timer closes the program once a close is wanted, the
 * queue is empty and the FTP and e-mail work is done.
 */
#include "automation/ui/ScheduledTaskProcessor.h"

#include "access/UserAccessManager.h"
#include "app/CoreDialogs.h"
#include "app/HTMLMessageDialog.h"
#include "app/MsgDlgBtnEx.h"
#include "app/WaitForSheduledTaskForm.h"
#include "automation/ScheduledTaskExecution.h"
#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <utility>

namespace tb {

namespace {

// Not an owning pointer: the constructor sets it and the destructor clears it, so Instance() gives
// null outside the object's lifetime.
TScheduledTaskProcessor* gProcessor = nullptr;

constexpr int kPollMs = 10000;
constexpr int kAfterRunMs = 30000;
// 30 minutes (1800000 / 60000).
constexpr int kPostponedMs = 1800000;
constexpr int kCloseCheckMs = 30000;

const QString kProcessorMethod = QStringLiteral("TScheduledTaskProcessor");

}  // namespace

TScheduledTaskProcessor::TScheduledTaskProcessor(QWidget* AMainWindow, QObject* AParent)
    : QObject(AParent), FMainWindow(AMainWindow)
{
    // Throwing before gProcessor is assigned leaves the existing processor registered, as the
    // destructor does not run for an object whose constructor threw.
    if (gProcessor)
        throw EProgrammingError(QStringLiteral("ScheduledTaskProcessor must be a singleton!"));
    gProcessor = this;
    LoadActiveScheduledTasks();
    FCheckTimer.setInterval(ScheduledTaskWaitMs(kPollMs));
    connect(&FCheckTimer, &QTimer::timeout, this, &TScheduledTaskProcessor::CheckTimerTimer);
    FCheckTimer.start();
    // Only the interval is set here; the timer starts in CloseWhenDone() or at the end of a
    // RunTask() that finds a close wanted.
    FCloseAppTimer.setInterval(ScheduledTaskWaitMs(kCloseCheckMs));
    connect(&FCloseAppTimer, &QTimer::timeout, this, &TScheduledTaskProcessor::CloseAppTimerTimer);
}

TScheduledTaskProcessor::~TScheduledTaskProcessor()
{
    SaveActiveScheduledTasks();
    if (gProcessor == this)
        gProcessor = nullptr;
}

TScheduledTaskProcessor* TScheduledTaskProcessor::Instance()
{
    return gProcessor;
}

bool TScheduledTaskProcessor::isAutomatedTask()
{
    return IsAutomatedTaskArguments(QCoreApplication::arguments());
}

// Text without the switch is turned down silently, while a line that has it but names no task is
// also logged. Equal command lines are not merged: adding one twice gives two rows with their own
// numbers. AQuitAfterExecute only raises the flag; the close timer starts when a run ends.
bool TScheduledTaskProcessor::AddSheduleTask(const QString& ATaskParams, bool AQuitAfterExecute)
{
    if (!ATaskParams.contains(QLatin1String("/auto_task"), Qt::CaseInsensitive))
        return false;
    const TTaskCommandLine line = TTaskCommandLine::ParseText(ATaskParams);
    if (!line.AutoTask || line.TaskId.trimmed().isEmpty()) {
        WriteLog(QStringLiteral("Refused a scheduled task that names no task: ") + ATaskParams,
            kProcessorMethod + QStringLiteral(".AddSheduleTask()"));
        return false;
    }
    FActiveTasks.append({FNextRecId++, ATaskParams});
    if (AQuitAfterExecute)
        FNeedCloseApplication = true;
    SaveActiveScheduledTasks();
    emit ActiveTasksChanged();
    return true;
}

void TScheduledTaskProcessor::DeleteTasks(const QList<int>& ARecIds)
{
    const qsizetype removed = FActiveTasks.removeIf(
        [&ARecIds](const TActiveTask& ATask) { return ARecIds.contains(ATask.RecId); });
    // Numbers that match no row cause neither a save nor a signal.
    if (removed == 0)
        return;
    SaveActiveScheduledTasks();
    emit ActiveTasksChanged();
}

void TScheduledTaskProcessor::SaveActiveScheduledTasks()
{
    if (!FQueueSaved)
        return;
    try {
        QJsonArray rows;
        for (const TActiveTask& task : FActiveTasks) {
            // A polled task that has begun executing is left out of the stored queue though its
            // row is still in the list, so a program that dies during the task does not repeat it
            // at the next start.
            if (!(FPolledTaskStarted && task.RecId == FPolledRecId))
                rows.append(task.TaskParams);
        }
        // The queue is a JSON array of the command lines in Base64; an empty queue is stored as
        // "W10=", which is "[]". Row numbers are not stored, so loading hands out new ones.
        const QByteArray form = QJsonDocument(rows).toJson(QJsonDocument::Compact);
        ManagerSettings().SetSettings(
            QString::fromLatin1(kActiveTasksSetting), QString::fromLatin1(form.toBase64()));
        ManagerSettings().SaveToRegistry();
    } catch (const std::exception& E) {
        if (const auto utils = CommonUtilsMethods())
            utils->ExceptionLog(
                E, QStringLiteral("TScheduledTaskProcessor.SaveActiveScheduledTasks()"));
        else
            LogException(E, QStringLiteral("TScheduledTaskProcessor.SaveActiveScheduledTasks()"));
    }
}

void TScheduledTaskProcessor::LoadActiveScheduledTasks()
{
    FActiveTasks.clear();
    try {
        const QString stored =
            ManagerSettings().GetSettings(QString::fromLatin1(kActiveTasksSetting));
        // Text that does not parse gives an empty document and so no rows, without an exception.
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromBase64(stored.toLatin1()));
        for (const QJsonValue& row : document.array()) {
            if (row.isString() && !row.toString().isEmpty())
                FActiveTasks.append({FNextRecId++, row.toString()});
        }
    } catch (const std::exception& E) {
        // An unreadable queue is an empty one.
        LogException(E, QStringLiteral("TScheduledTaskProcessor.LoadActiveScheduledTasks()"));
        FActiveTasks.clear();
    }
    emit ActiveTasksChanged();
}

bool TScheduledTaskProcessor::IsUiIdle() const
{
    if (!FMainWindow)
        return false;
    // An add-on's command that runs (it may wait on its own questions) keeps
    // the queue waiting: a run now would be refused and its row lost.
    if (const auto execution = ScheduledTaskExecution(); execution && execution->IsRunning())
        return false;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    // No active window means that none of the program's windows has the focus, which counts as
    // idle; an active window other than the main one counts as busy.
    QWidget* active = QApplication::activeWindow();
    return !active || active == FMainWindow->window();
}

void TScheduledTaskProcessor::CheckTimerTimer()
{
    // Stopped for the whole check, because a run can show the countdown dialog, whose event loop
    // would otherwise let the timer fire again in the middle of it.
    FCheckTimer.stop();
    // This interval stays when the queue is empty; a busy interface and RunFirstTask() each set
    // their own.
    FCheckTimer.setInterval(ScheduledTaskWaitMs(kAfterRunMs));
    try {
        if (!IsUiIdle())
            FCheckTimer.setInterval(ScheduledTaskWaitMs(kPollMs));
        else if (!FActiveTasks.isEmpty())
            RunFirstTask();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TScheduledTaskProcessor.CheckTimerTimer()"));
    }
    FCheckTimer.start();
}

void TScheduledTaskProcessor::RunFirstTask()
{
    // A copy, since the list may change while the task runs.
    const TActiveTask task = FActiveTasks.first();
    FPolledRecId = task.RecId;
    FPolledTaskStarted = false;
    FPollCall = true;
    // Unknown when the run throws: the row goes then, as after any run.
    FPolledResult = TRunTaskResult::rtrCanceled;
    try {
        RunTask(task.TaskParams, false);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TScheduledTaskProcessor.CheckTimerTimer()"));
    }
    // Read before the reset below, which must itself come before the save: with the flag still
    // set, SaveActiveScheduledTasks() would leave the postponed row out again.
    const bool started = FPolledTaskStarted;
    FPollCall = false;
    FPolledRecId = 0;
    FPolledTaskStarted = false;
    if (FPolledResult == TRunTaskResult::rtrPostponed) {
        if (started)
            SaveActiveScheduledTasks();
        // The postponed row stays first, so the rows behind it wait the half hour too.
        FCheckTimer.setInterval(kPostponedMs);
    } else {
        // The row by its number: the list may have changed meanwhile.
        DeleteTasks({task.RecId});
        FCheckTimer.setInterval(ScheduledTaskWaitMs(kPollMs));
    }
}

void TScheduledTaskProcessor::CloseWhenDone()
{
    FNeedCloseApplication = true;
    FCloseAppTimer.start();
}

void TScheduledTaskProcessor::CloseAppTimerTimer()
{
    // The wish to close can be withdrawn while the timer runs, as when the user answers a
    // countdown; the next tick then ends the timer.
    if (!FNeedCloseApplication) {
        FCloseAppTimer.stop();
        return;
    }
    // The timer keeps running here and tries again. A polled row is still in the queue when
    // RunTask() starts this timer, and goes only after RunTask() returns.
    if (!FMainWindow || !FActiveTasks.isEmpty())
        return;
    const auto utils = CommonUtilsMethods();
    if (utils && (!utils->IsAllFtpTasksIsDone() || !utils->IsAllEmailTasksIsDone()))
        return;
    FCloseAppTimer.stop();
    WriteLog(QStringLiteral("The scheduled tasks are done: closing the program"),
        QStringLiteral("TScheduledTaskProcessor.CloseAppTimerTimer()"));
    if (FCloseApplication) {
        // After the timer's event, as a posted message would be.
        QTimer::singleShot(0, this, [this] {
            if (FCloseApplication)
                FCloseApplication();
        });
    }
}

TCountdownChoice TScheduledTaskProcessor::Countdown(const QString& ATaskName, bool& AUserChose)
{
    TfmWaitForSheduledTaskForm dialog(FMainWindow);
    dialog.SetProcessName(ATaskName);
    dialog.ShowModalOK();
    // Tells a button the user pressed from a choice the dialog made by itself; RunTask() keeps the
    // program open after the former.
    AUserChose = !dialog.IsAutomatedChoice();
    switch (dialog.ModalResult()) {
    case mrOk:
        return TCountdownChoice::Start;
    case mrCancel:
        return TCountdownChoice::Cancel;
    case mrRetry:
        return TCountdownChoice::Postpone;
    default:
        return TCountdownChoice::Other;
    }
}

bool TScheduledTaskProcessor::PostDataToWeb(QString& AError)
{
    // Without the utilities object the posting counts as failed and AError is left as it was.
    const auto utils = CommonUtilsMethods();
    return utils && utils->PostChangesToWeb(AError);
}

TRunTaskResult TScheduledTaskProcessor::RunTask(const QString& ATaskParams, bool ARunImmediately)
{
    const TTaskCommandLine line = TTaskCommandLine::ParseText(ATaskParams);
    TScheduledTaskHooks hooks;
    hooks.Countdown = [this](const QString& AName, bool& AUserChose) {
        return Countdown(AName, AUserChose);
    };
    hooks.PostChangesToWeb = [this](QString& AErrors) { return PostDataToWeb(AErrors); };
    hooks.BeforeRun = [] {
        if (TCustomUserAccessManager* access = UserAccessManager())
            access->StopLogoutTimer();
    };
    hooks.AfterRun = [] {
        if (TCustomUserAccessManager* access = UserAccessManager())
            access->StartLogoutTimer();
    };
    // The poll's own call (not one a window makes meanwhile).
    const bool polled = std::exchange(FPollCall, false);
    hooks.BeforeExecute = [this, polled] {
        // Saved before the task executes and only the first time, which takes the row out of the
        // stored queue.
        if (polled && !FPolledTaskStarted) {
            FPolledTaskStarted = true;
            SaveActiveScheduledTasks();
        }
    };
    const TScheduledTaskOutcome outcome = TScheduledTaskRun(hooks).Run(line, ARunImmediately);
    if (polled)
        FPolledResult = outcome.Result;
    FLastTaskLog = outcome.TaskLog;
    // Someone who answered the countdown is at the computer, so the program stays open.
    if (outcome.UserChose)
        FNeedCloseApplication = false;
    // Only a run asked for at once shows its log in a window; a queued one just leaves it in
    // FLastTaskLog.
    if (line.AutoTask && ARunImmediately && !outcome.Aborted)
        ShowTextMessage(outcome.TaskLog,
            QStringLiteral("Result of task execution- \"") + outcome.TaskName + u'"', QString(),
            FMainWindow);
    // An aborted run counts as a finished one here: a program started for the
    // task closes after it too.
    TScheduledTaskRun::WriteRunLog(QStringLiteral("FNeedCloseApplication - ")
        + (FNeedCloseApplication ? QStringLiteral("True") : QStringLiteral("False")));
    if (FNeedCloseApplication)
        FCloseAppTimer.start();
    emit TaskRunFinished(ATaskParams, outcome.Result);
    return outcome.Result;
}

}  // namespace tb
