#pragma once
// A scheduled-task run without windows: the entry cron or a systemd timer
// starts ("/auto_task=" on the command line), on QCoreApplication and the
// core libraries only, so that it runs with no display and links no Qt
// Widgets. It shares the start-up of the windowed program (CoreStartup.h):
// the same settings, data folder, local server and service containers.
//
// When the program already runs for this user, the command line is handed
// to that instance, as a windowed start would. Otherwise the run checks the
// line (TTaskWork::Check), connects the profile of "/connect=" and runs the
// task (TTaskWork::Run: the add-on's task with the bridge's get and post
// around it). Without a registered work it only does the bridge's switches
// ("/get_from_bridge", "/post_to_bridge") on the profile of "/connect=" (or
// the current one). It never waits on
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
struct TTaskCommandLine;

// The work of a run, which main() of the task program registers (the
// scheduled tasks' library). Check comes before the connect: empty when the
// line may run, else the reason, and the run ends with AExitCode. Run comes
// after the connect and the login, on the profile of "/connect="; it returns
// the exit code. Failed is told when a line that passed Check ends before Run
// (the profile's settings unreadable, the connect or the login failed), with
// the exit code and the reason the run ends with.
struct TTaskWork {
    std::function<QString(const TTaskCommandLine& ALine, int& AExitCode)> Check;
    std::function<int(const TTaskCommandLine& ALine, const QString& AProfile, TTbConnection& AMain)>
        Run;
    std::function<void(const TTaskCommandLine& ALine, int AExitCode, const QString& AWhy)> Failed;
};
void SetTaskWork(TTaskWork AWork);

class TTaskRun {
public:
    // AArguments: the arguments after the program path. Returns the exit code.
    int Exec(const QStringList& AArguments);
};

// The main block of the run without windows; main() of the task program
// calls it.
int TbTaskMain(int argc, char* argv[]);

}  // namespace tb
