#pragma once
// The program's scheduled tasks and what can be done with them: the list the
// task list window shows (name, enabled, last and next run, comment,
// details), adding a task from the add-task dialog's description, deleting,
// enabling, disabling and running tasks, and the "next task" text of the
// automated import and backup windows. The tasks are our task files
// (ScheduledTaskFile.h); the scheduler back end (TaskSchedulerBackends.h)
// holds their units or crontab lines.
//
// "Last run" comes from the program's record of runs through a provider
// (SetDefaultLastRunProvider at start, or per module); "Next run" from the
// next-run function, and where a user manager answers from the timer, which
// must agree.
//
// Main thread.

#include "app/TaskCommandLine.h"
#include "automation/ScheduledTaskFile.h"
#include "automation/TaskSchedulerBackends.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tb {

struct TTaskListRow {
    int TaskIndex = 0;
    QString Name;  // the full task name
    bool Enabled = true;
    QDateTime LastRunTime;  // invalid: never
    QDateTime NextRunTime;  // invalid: none
    QString Comment;
    QString Details;
    QString Slug;
    TScheduledTaskFile File;
};

using TLastRunProvider = std::function<std::optional<QDateTime>(const TTaskCommandLine&)>;

// The status CreateTask answers when it could not reach the scheduler.
constexpr int kTaskCreateAborted = static_cast<int>(0x80004004u);
constexpr int kTaskCreateFailed = 1;

class TWindowsTaskDataModule {
public:
    // Without a back end, MakeTaskSchedulerBackend() chooses one.
    explicit TWindowsTaskDataModule(std::unique_ptr<TTaskSchedulerBackend> ABackend = {});

    // The provider of every module made later (the run record).
    static void SetDefaultLastRunProvider(TLastRunProvider AProvider);
    void SetLastRunProvider(TLastRunProvider AProvider) { lastRun_ = std::move(AProvider); }

    TTaskSchedulerBackend& Backend() { return *backend_; }
    const std::vector<TTaskListRow>& Tasks() const { return rows_; }
    const TTaskListRow* FindTask(const QString& AName) const;

    // Reads the task files again, re-arms the timers that hold fixed times
    // and fills the list. False with the reason when a task could not be
    // re-armed (the list is filled anyway).
    bool Refresh(QString& AError);
    // 0 when the task was written and handed to the scheduler; otherwise a
    // status with the reason in AError (kTaskCreateAborted: no scheduler).
    int CreateTask(const rTask& ATask, QString& AError);
    // The actions on one task by its full name: false with the reason.
    bool DeleteTask(const QString& AName, QString& AError);
    bool EnableTask(const QString& AName, QString& AError);
    bool DisableTask(const QString& AName, QString& AError);
    bool RunTask(const QString& AName, QString& AError);
    // "Next task "name" will be executed at <time>" for the task that runs
    // next (within 50000 days), empty when none runs in the future.
    QString GetNextTaskStartText();

private:
    bool SetEnabled(const QString& AName, bool AEnabled, QString& AError);

    std::unique_ptr<TTaskSchedulerBackend> backend_;
    TLastRunProvider lastRun_;
    std::vector<TTaskListRow> rows_;
};

// "Are you sure you want to delete selected tasks?"
QString DeleteTaskConfirmationText();
// "Next task "<name>" will be executed at <time>".
QString NextTaskExecuteTimeText(const QString& AName, const QString& ATime);

}  // namespace tb
