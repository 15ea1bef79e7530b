#pragma once
// The record of the scheduled-task runs: every run, in the windowed program or
// in the scheduled-task program, writes when it ran and how it ended, and the
// task list reads the last run of each task back. A task is told by its task,
// configuration and profile values as the command line gives them; the record
// is a small file of the user data folder, written under a lock so that both
// programs may write at once.
//
// Any thread.

#include "app/TaskCommandLine.h"

#include <QtCore/QDateTime>

#include <optional>

namespace tb {

void RecordScheduledTaskRun(
    const TTaskCommandLine& ALine, const QDateTime& AAt, bool ASuccess, int AExitCode);
std::optional<QDateTime> LastScheduledTaskRun(const TTaskCommandLine& ALine);

struct TScheduledTaskRunInfo {
    QDateTime At;
    bool Success = false;
    int ExitCode = 0;
};
std::optional<TScheduledTaskRunInfo> LastScheduledTaskRunInfo(const TTaskCommandLine& ALine);

// The file of the record (the user data folder's when empty); for tests.
void SetScheduledTaskRunRecordFile(const QString& AFileName);
QString ScheduledTaskRunRecordFile();

}  // namespace tb
