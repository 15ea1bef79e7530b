#pragma once
// A scheduled-task run without windows: the entry cron or a systemd timer
// starts ("/auto_task=" on the command line), on QCoreApplication and the
// core libraries only, so that it runs with no display and links no Qt
// Widgets. It shares the start-up of the windowed program (CoreStartup.h):
// the same settings, data folder, local server and service containers.
//
// When the program already runs for this user, the command line is handed
// to that instance, as a windowed start would. Otherwise the run connects
// the profile of "/connect=" (or the current one) and does the work of the
// line's switches ("/get_from_bridge", "/post_to_bridge"). It never waits on
// a question: where a windowed run would ask (no working connection, an
// unknown profile) it logs why and ends with TbExit::NeedsUser; a task that
// ran and failed ends with TbExit::TaskFailed.
//
// Main thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace tb {

class TTbConnection;

// The login of a run against a protected shop, which the users and rights
// library registers in main(): true when the run may go on (no protection, or
// the remembered login of the profile's last interactive login); false with
// the reason in AWhy, and the run ends with TbExit::NeedsUser. Without one the
// run goes on unchecked.
using TTaskLogin = std::function<bool(TTbConnection& AMain, QString& AWhy)>;
void SetTaskLogin(TTaskLogin ALogin);

// The task program's switches of a scheduler entry that names a task rather
// than its switches ("/scheduled_task=<slug>" of a crontab line), which the
// automation library registers in main(): true to go on with AArguments (it
// may replace them by the task's switches); false ends the process with
// ACode and AWhy logged (a task not due at this time, a missing task).
using TTaskArgumentsResolver =
    std::function<bool(QStringList& AArguments, int& ACode, QString& AWhy)>;
void SetTaskArgumentsResolver(TTaskArgumentsResolver AResolver);

class TTaskRun {
public:
    // AArguments: the arguments after the program path. Returns the exit code.
    int Exec(const QStringList& AArguments);
};

// The main block of the run without windows; main() of the task program
// calls it.
int TbTaskMain(int argc, char* argv[]);

}  // namespace tb
