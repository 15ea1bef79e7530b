#pragma once
// One scheduled task of the program as the add-task dialog describes it
// (rTask), and our own file of it: one JSON file per task in the program's
// settings folder ("tasks/<slug>.task", readable by the user alone), holding
// the name, comment, details, the switches of the run and the trigger. The
// crontab lines and the task list read the task from it; the scheduler's
// own units only repeat what they need to start the run.
//
// A task's slug, which names its file and its units, is made of the task
// name with letters, digits, "_" and "-" only; a name that needed changing
// gets a short hash of the whole name so that two names never meet.
//
// Any thread; the files are read and written whole.

#include "app/TaskCommandLine.h"
#include "automation/TaskTrigger.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tb {

// What the add-task dialog builds.
struct rTask {
    QString TaskName;  // "<project> - <name>"
    TTrigger Trigger;
    TTaskCommandLine CommandLine;  // the switches of the run
    QString ApplicationName;  // the program the run starts
    QString WorkingDirectory;  // with a trailing "/"
    QString Comment;
    QString AccountName;

    // The switches as one text ("/auto_task=\"...\" /config=\"...\" ...").
    QString Parameters() const;
};

struct TScheduledTaskFile {
    QString Slug;
    rTask Task;
    bool Enabled = true;
    QString Details;  // HTML, display only

    QString FilePath() const;
};

// "<project> - <name>": the full name of a task.
QString TaskFullName(const QString& AShortName);
// The name of a task without the "<project> - " its full name starts with.
QString TaskShortName(const QString& ATaskName);
// The slug of a full task name.
QString TaskSlug(const QString& ATaskName);
// The folder of the task files (made when missing, mode 0700).
QString ScheduledTasksFolder();
// The "Details" HTML of a task: a table whose rows hold the schedule, the
// program and "<TR><TD>Parameters</TD><TD>" + the switches + "</TD></TR>",
// every value HTML-escaped.
QString BuildTaskDetails(const rTask& ATask);
// The switches of the "Parameters" row of a "Details" text; empty when it has
// none. Display text only: runs take their switches from the task file.
QString DetailsParameters(const QString& ADetails);

// Writes the file (mode 0600). Throws EInOutError.
void WriteScheduledTaskFile(const TScheduledTaskFile& AFile);
// The task of a slug; empty when there is no such file or it cannot be read.
std::optional<TScheduledTaskFile> ReadScheduledTaskFile(const QString& ASlug);
// Every task file of the folder, in slug order.
std::vector<TScheduledTaskFile> ReadScheduledTaskFiles();
// False when there was no file.
bool RemoveScheduledTaskFile(const QString& ASlug);
// True when ASlug is made of the slug characters alone (a file name of ours).
bool IsTaskSlug(const QString& ASlug);

}  // namespace tb
