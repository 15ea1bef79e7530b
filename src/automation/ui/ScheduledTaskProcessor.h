#pragma once
// The scheduled-task processor of the windowed program: the queue of task
// command lines (the program's own at start, and those a later start hands
// over), kept in the settings so that it survives a restart, and one run at a
// time while the user interface is idle: after a 30-second countdown the user
// may cancel or postpone, the run itself is TScheduledTaskRun's. A program
// started for a task closes itself once its queue is done (and so do the file
// transfers and mails under way), also after a run that was aborted.
//
// One processor per program. Main thread.

#include "automation/ScheduledTaskRun.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <functional>

class QWidget;

namespace tb {

class TScheduledTaskProcessor : public QObject {
    Q_OBJECT

public:
    // Throws EProgrammingError "ScheduledTaskProcessor must be a singleton!"
    // when one exists. AMainWindow: the window the countdown shows over and
    // that closes after an unattended run.
    explicit TScheduledTaskProcessor(QWidget* AMainWindow, QObject* AParent = nullptr);
    ~TScheduledTaskProcessor() override;
    static TScheduledTaskProcessor* Instance();

    struct TActiveTask {
        int RecId = 0;
        QString TaskParams;
    };

    // Queues the line when it holds "/auto_task" (any case), parses and names
    // a task; AQuitAfterExecute: the program was started for it.
    bool AddSheduleTask(const QString& ATaskParams, bool AQuitAfterExecute);
    // The process's command line holds "/auto_task".
    static bool isAutomatedTask();
    // Runs one line; ARunImmediately: no countdown, and the task log is shown
    // in a message window at the end.
    virtual TRunTaskResult RunTask(const QString& ATaskParams, bool ARunImmediately);
    virtual bool PostDataToWeb(QString& AError);

    void SaveActiveScheduledTasks();
    void LoadActiveScheduledTasks();
    // False: the queue is no longer written to the settings (the tour's
    // sample rows stay out of them).
    void SetQueueSaved(bool ASaved) { FQueueSaved = ASaved; }
    const QList<TActiveTask>& ActiveTasks() const { return FActiveTasks; }
    void DeleteTasks(const QList<int>& ARecIds);

    // The queue's poll and the close check (the timers' handlers).
    void CheckTimerTimer();
    void CloseAppTimerTimer();
    QTimer& CheckTimer() { return FCheckTimer; }
    QTimer& CloseAppTimer() { return FCloseAppTimer; }
    bool NeedCloseApplication() const { return FNeedCloseApplication; }
    // The log of the last run.
    QString LastTaskLog() const { return FLastTaskLog; }

    // What closes the program (the main window's close without questions).
    void SetCloseApplication(std::function<void()> AClose)
    {
        FCloseApplication = std::move(AClose);
    }
    // The user interface is idle: the main window in front, or no window, and
    // no add-on command runs.
    bool IsUiIdle() const;
    // The program was started for a task: it closes once the queue is done
    // (the close timer runs).
    void CloseWhenDone();

signals:
    void ActiveTasksChanged();
    // A run ended (for the windows that show the last runs).
    void TaskRunFinished(const QString& ATaskParams, TRunTaskResult AResult);

private:
    TCountdownChoice Countdown(const QString& ATaskName, bool& AUserChose);
    // The poll's run of the queue's first row.
    void RunFirstTask();

    QPointer<QWidget> FMainWindow;
    QTimer FCheckTimer;
    QTimer FCloseAppTimer;
    bool FNeedCloseApplication = false;
    bool FQueueSaved = true;
    QList<TActiveTask> FActiveTasks;
    int FNextRecId = 1;
    QString FLastTaskLog;
    // The row the poll runs, and whether its task has started: from then on
    // the saved queue goes without it, so that a run that ends the process
    // (an add-on's crash) is not run again at every later start.
    int FPolledRecId = 0;
    bool FPolledTaskStarted = false;
    bool FPollCall = false;
    TRunTaskResult FPolledResult = TRunTaskResult::rtrCanceled;
    std::function<void()> FCloseApplication;
};

// The settings value that keeps the queue.
inline constexpr const char* kActiveTasksSetting = "TaskShedulerMD";

}  // namespace tb
