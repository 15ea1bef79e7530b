/*
 * Keeps the list of scheduled tasks in rows_ and carries out the actions on them, with the task
 * files as the record and the back end as the side that schedules. Refresh rebuilds the list from
 * the files; FindTask and GetNextTaskStartText work on the rows it left. The actions go by the
 * slug of the task's name and by the files, not by the rows. None of them changes rows_, so a
 * caller has to run Refresh afterwards to see their effect in the list.
 */
#include "automation/WindowsTaskDataModule.h"

#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"

#include <QtCore/QLocale>

namespace tb {

namespace {

// The static lives inside the function, so it exists from the first call on, even one made while
// other statics are still being set up. It starts as an empty function, which Refresh takes as "no
// record of runs".
TLastRunProvider& DefaultLastRunProvider()
{
    static TLastRunProvider provider;
    return provider;
}

}  // namespace

// The default provider is copied here; replacing the default later does not reach a module that
// already exists.
TWindowsTaskDataModule::TWindowsTaskDataModule(std::unique_ptr<TTaskSchedulerBackend> ABackend)
    : backend_(ABackend ? std::move(ABackend) : MakeTaskSchedulerBackend()),
      lastRun_(DefaultLastRunProvider())
{
}

void TWindowsTaskDataModule::SetDefaultLastRunProvider(TLastRunProvider AProvider)
{
    DefaultLastRunProvider() = std::move(AProvider);
}

// The pointer leads into rows_ and ends with the next Refresh, which GetNextTaskStartText also
// calls. The name is compared exactly, case included.
const TTaskListRow* TWindowsTaskDataModule::FindTask(const QString& AName) const
{
    for (const TTaskListRow& row : rows_)
        if (row.Name == AName)
            return &row;
    return nullptr;
}

// One failing task does not stop the loop: its reason is appended to AError and its row is still
// listed. Disabled tasks are not re-armed and keep an invalid NextRunTime.
bool TWindowsTaskDataModule::Refresh(QString& AError)
{
    rows_.clear();
    bool ok = true;
    // One moment serves all rows, so their next run times are worked out from the same starting
    // point.
    const QDateTime now = QDateTime::currentDateTime();
    int index = 0;
    for (TScheduledTaskFile& file : ReadScheduledTaskFiles()) {
        TTaskListRow row;
        row.TaskIndex = index++;
        row.Name = file.Task.TaskName;
        row.Enabled = file.Enabled;
        row.Comment = file.Task.Comment;
        row.Details = file.Details.isEmpty() ? BuildTaskDetails(file.Task) : file.Details;
        row.Slug = file.Slug;
        if (file.Enabled) {
            QString error;
            if (!backend_->Rearm(file, error)) {
                AError += error + QStringLiteral("\n");
                ok = false;
            }
            row.NextRunTime = NextRunTime(file.Task.Trigger, now);
            // Where the user manager tells its own time, both must agree.
            const std::optional<QDateTime> elapse = backend_->NextElapse(file.Slug);
            // A difference is only logged; the row keeps the time computed from the trigger.
            if (elapse && *elapse != row.NextRunTime)
                WriteLog(QStringLiteral("The timer of \"%1\" runs at %2, the schedule says %3")
                             .arg(file.Task.TaskName, elapse->toString(Qt::ISODate),
                                 row.NextRunTime.toString(Qt::ISODate)),
                    QStringLiteral("TWindowsTaskDataModule.Refresh()"));
        }
        // An exception costs only this row its last run time; the remaining rows are still filled.
        if (lastRun_) {
            try {
                row.LastRunTime = lastRun_(file.Task.CommandLine).value_or(QDateTime());
            } catch (const std::exception& E) {
                LogException(E, QStringLiteral("TWindowsTaskDataModule.Refresh()"));
            }
        }
        // The file is moved last because every step above still reads it.
        row.File = std::move(file);
        rows_.push_back(std::move(row));
    }
    AError = AError.trimmed();
    return ok;
}

// The file is written first and then handed to the back end. If Install refuses, the file is
// removed again, so that no listed task is left without its schedule.
int TWindowsTaskDataModule::CreateTask(const rTask& ATask, QString& AError)
{
    TScheduledTaskFile file;
    file.Task = ATask;
    file.Slug = TaskSlug(ATask.TaskName);
    file.Enabled = true;
    file.Details = BuildTaskDetails(ATask);
    try {
        // Refused values (a line break) stop here, before anything is written.
        for (const QString& argument : ATask.CommandLine.Arguments())
            for (const QChar c : argument)
                if (c.unicode() < 0x20)
                    throw EInvalidArgument(QStringLiteral(
                        "A line break or another control character cannot be part of a scheduled "
                        "task's value"));
        WriteScheduledTaskFile(file);
    } catch (const std::exception& E) {
        AError = ExceptionText(E);
        return kTaskCreateFailed;
    }
    if (!backend_->Install(file, AError)) {
        RemoveScheduledTaskFile(file.Slug);
        return kTaskCreateFailed;
    }
    return 0;
}

// Success means that either half was removed. When only the file was there, the back end's
// complaint is dropped.
bool TWindowsTaskDataModule::DeleteTask(const QString& AName, QString& AError)
{
    const QString slug = TaskSlug(AName);
    const bool removed = backend_->Remove(slug, AError);
    const bool fileRemoved = RemoveScheduledTaskFile(slug);
    if (!removed && fileRemoved)
        AError.clear();  // the units were gone already; the task is gone now
    return removed || fileRemoved;
}

// The new state goes into the file before the scheduler is told. Enabling also re-arms first,
// since fixed run times may have passed while the task was off.
bool TWindowsTaskDataModule::SetEnabled(const QString& AName, bool AEnabled, QString& AError)
{
    std::optional<TScheduledTaskFile> file = ReadScheduledTaskFile(TaskSlug(AName));
    if (!file) {
        AError = QStringLiteral("The task \"%1\" does not exist").arg(AName);
        return false;
    }
    file->Enabled = AEnabled;
    try {
        WriteScheduledTaskFile(*file);
    } catch (const std::exception& E) {
        AError = ExceptionText(E);
        return false;
    }
    if (AEnabled && !backend_->Rearm(*file, AError))
        return false;
    return backend_->SetEnabled(*file, AEnabled, AError);
}

bool TWindowsTaskDataModule::EnableTask(const QString& AName, QString& AError)
{
    return SetEnabled(AName, true, AError);
}

bool TWindowsTaskDataModule::DisableTask(const QString& AName, QString& AError)
{
    return SetEnabled(AName, false, AError);
}

bool TWindowsTaskDataModule::RunTask(const QString& AName, QString& AError)
{
    const std::optional<TScheduledTaskFile> file = ReadScheduledTaskFile(TaskSlug(AName));
    if (!file) {
        AError = QStringLiteral("The task \"%1\" does not exist").arg(AName);
        return false;
    }
    return backend_->Run(*file, AError);
}

// Rebuilds rows_ as a side effect. The result of Refresh is not needed, because the list is filled
// even when a timer could not be re-armed.
QString TWindowsTaskDataModule::GetNextTaskStartText()
{
    try {
        QString error;
        Refresh(error);
        // Taken after Refresh, so a run time reached while the list was being built no longer
        // counts as future.
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime limit = now.addDays(50000);
        const TTaskListRow* next = nullptr;
        // The strict comparison lets the earlier row win when two tasks run at the same time.
        for (const TTaskListRow& row : rows_)
            if (row.NextRunTime.isValid() && row.NextRunTime > now && row.NextRunTime < limit
                && (!next || row.NextRunTime < next->NextRunTime))
                next = &row;
        if (!next)
            return {};
        return NextTaskExecuteTimeText(
            next->Name, QLocale().toString(next->NextRunTime, QLocale::ShortFormat));
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TWindowsTaskDataModule.GetNextTaskStartText()"));
        return {};
    }
}

QString DeleteTaskConfirmationText()
{
    return QStringLiteral("Are you sure you want to delete selected tasks?");
}

// Both values go in through one arg call, so a "%2" inside a task name stays as it is.
QString NextTaskExecuteTimeText(const QString& AName, const QString& ATime)
{
    return QStringLiteral("Next task \"%1\" will be executed at %2").arg(AName, ATime);
}

}  // namespace tb
