#pragma once
// The task program's own switches of scheduler entries: "/scheduled_task=
// <slug>" (a crontab line) runs the task of that task file when the trigger
// has a run time now, and "/rearm_task=<slug>" (after each run of a timer
// that holds fixed times) sets the timer's next times. The task program
// registers ResolveScheduledTaskArguments at start (SetTaskArgumentsResolver
// of app/TaskRun.h). Main thread.

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

struct TTrigger;

// True to go on with AArguments (replaced by the task's switches for
// "/scheduled_task="); false ends the process with ACode and AWhy.
bool ResolveScheduledTaskArguments(QStringList& AArguments, int& ACode, QString& AWhy);
// True when the trigger has a run time close to ANow: from five minutes
// before it to a minute after it (cron starts its lines at the minute).
bool TriggerDueAt(const TTrigger& ATrigger, const QDateTime& ANow);

}  // namespace tb
