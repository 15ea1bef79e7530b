/*
 * Runs one scheduled task from start to exit code without asking the user anything. TbTaskMain
 * sets up the process, lets the registered resolver replace the arguments and calls Exec. Exec
 * takes the single-instance lock or hands the arguments over, then passes the line through the
 * check, the profile lookup, the connect and the login before any work is done. The work is the
 * registered Run or, without one, the bridge switches. The hooks live in function-local statics
 * that the Set functions fill, so they must be registered before TbTaskMain is called.
 */
#include "app/TaskRun.h"

#include "app/Constants.h"
#include "app/CoreCommonUtils.h"
#include "app/CoreStartup.h"
#include "app/DataRelatedMethods.h"
#include "app/SingleInstance.h"
#include "app/StartupChecks.h"
#include "app/TaskCommandLine.h"
#include "db/ConnectionController.h"
#include "db/TbConnection.h"
#include "foundation/DataFolder.h"
#include "foundation/Exception.h"
#include "foundation/KqThread.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/TbEnvironment.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

#include <cstdio>
#include <memory>

namespace tb {

namespace {

const QString kTaskRunMethod = QStringLiteral("TTaskRun.Exec");

// How long the run keeps trying to reach the running instance.
constexpr int kHandOverTimeoutMs = 15000;

// Returns a reference, so SetTaskLogin and Exec share the one object. An empty function means that
// no login check is registered.
TTaskLogin& TaskLogin()
{
    static TTaskLogin login;
    return login;
}

TTaskArgumentsResolver& TaskArgumentsResolver()
{
    static TTaskArgumentsResolver resolver;
    return resolver;
}

TTaskWork& TaskWork()
{
    static TTaskWork work;
    return work;
}

void Log(const QString& AText)
{
    WriteLog(AText, kTaskRunMethod);
}

// Logs and prints what ends the run.
int End(int ACode, const QString& AText)
{
    Log(AText);
    // A normal end writes nothing to stderr; it appears in the log only.
    if (ACode != TbExit::Normal)
        std::fprintf(stderr, "%s\n", qPrintable(AText));
    Log(QStringLiteral("Scheduled task ended with exit code %1").arg(ACode));
    return ACode;
}

}  // namespace

int TTaskRun::Exec(const QStringList& AArguments)
{
    const TTaskCommandLine line = TTaskCommandLine::Parse(AArguments);
    Log(QStringLiteral("Starting ") + Constants().GetDisplayProjectName()
        + QStringLiteral(" (scheduled task without windows): ") + line.Text(GetAppExePath()));
    for (const QString& ignored : line.Ignored)
        Log(QStringLiteral("Ignored argument: ") + ignored);
    // Tested before the lock is tried, so a line without the switch neither takes the lock nor
    // disturbs a running instance.
    if (!line.AutoTask)
        return End(TbExit::NeedsUser,
            QStringLiteral("This program runs scheduled tasks only (\"/auto_task=\"); the "
                           "windowed program does everything else"));

    // One instance per user: a running one takes the task over.
    TSingleInstance instance(SingleInstanceName(Constants().GetMutexName(), GetWindowsUserName()));
    // The lock object is declared before the release guard below and so outlives it: the
    // connection and the local server are closed while this run still counts as the running
    // instance.
    if (!instance.TryAcquire()) {
        QString error;
        // The arguments go over as they came, not as parsed, because the receiving instance parses
        // them itself.
        if (instance.HandOver(AArguments, kHandOverTimeoutMs, &error))
            return End(TbExit::Normal,
                QStringLiteral("Scheduled task handed over to the running instance"));
        return End(TbExit::HandOverFailed,
            QStringLiteral("Scheduled task could not be handed over to the running instance: ")
                + error);
    }

    const QString dataDir = GetUserDataDir(true);
    QDir::setCurrent(dataDir);
    Log(QStringLiteral("Data folder: ") + dataDir);

    const TTaskWork& work = TaskWork();
    if (work.Check) {
        // Preset to a failure, so a Check that gives a reason but leaves the code alone still ends
        // the run with TaskFailed.
        int code = TbExit::TaskFailed;
        const QString refused = work.Check(line, code);
        if (!refused.isEmpty())
            return End(code, refused);
    }
    // A line that passed the checks and ends before its work: the work reports it.
    const auto fail = [&work, &line](int ACode, const QString& AText) {
        if (work.Failed) {
            // An exception from Failed is only logged, so that the run still ends with the code
            // and reason it was called with.
            try {
                work.Failed(line, ACode, AText);
            } catch (const std::exception& E) {
                LogException(E, kTaskRunMethod);
            }
        }
        return End(ACode, AText);
    };

    TCustomManagerSettings& settings = ManagerSettings();
    // "/connect=" wins over the current profile. A name that is given but unknown ends the run
    // instead of falling back to the current one.
    QString profile = line.Connect.trimmed();
    if (profile.isEmpty())
        profile = settings.CurrentConfigName();
    if (profile.isEmpty() || !settings.ConfigNameExists(profile))
        return fail(TbExit::NeedsUser,
            QStringLiteral("The connection profile \"%1\" does not exist; a scheduled task "
                           "cannot ask for another one")
                .arg(profile));

    TLocalServerSlot local;
    local.Prepare(kTaskRunMethod);
    std::unique_ptr<TTbConnection> main;
    // The release guard does not exist yet at this point, so the catch block has to release the
    // local server itself.
    try {
        main = ConnectionController().CreateStoreDBConnection(profile);
    } catch (const std::exception& E) {
        // A password the run cannot reach (a keyring without a session bus,
        // a damaged secret file): never a connection without it.
        local.Release(kTaskRunMethod);
        return fail(TbExit::NeedsUser,
            QStringLiteral("The settings of \"%1\" cannot be read: %2 A scheduled task cannot "
                           "ask for them: ending")
                .arg(profile, ExceptionText(E)));
    }
    TMainConnectionAccess access;
    // Captures the pointer variable by reference, so the services ask for the connection at each
    // use and get null once it has been reset.
    access.Connection = [&main] { return main.get(); };
    TServiceContainers services;
    services.dataRelated = std::make_shared<TDataRelatedMethodsContainer>(access);
    // Switches this run's one connection to another profile's settings and reconnects it. A
    // failing connect leaves as an exception, not as false.
    services.commonUtils = std::make_shared<TCoreCommonUtilsMethods>([&main](const QString& AName) {
        main->ReinitFromConfigItem(AName);
        main->Connect();
        return true;
    });
    SetServiceContainers(services);
    // The connection goes before the local server it runs on, the services
    // before the connection they reach.
    TScopeExit release([&] {
        // This block runs on each return below and also when an exception from the work unwinds to
        // TbTaskMain.
        services = {};
        // Worker threads may still be using the connection, so they are stopped before it is
        // closed.
        ShutdownThreads();
        // A failing disconnect must not leave this block: the connection object, the local server
        // and the settings still have to be dealt with.
        try {
            if (main)
                main->Disconnect();
        } catch (const std::exception& E) {
            LogException(E, kTaskRunMethod);
        }
        main.reset();
        local.Release(kTaskRunMethod);
        settings.SaveToRegistry();
    });

    Log(QStringLiteral("Connecting to \"%1\"").arg(profile));
    try {
        main->Connect();
        // A reachable database without shop tables is thrown as an error, so it ends the same way
        // as a failed connect.
        if (!main->CorrectPrefixIfNeed())
            throw tb::Exception(QStringLiteral("The database holds no shop tables"));
    } catch (const std::exception& E) {
        return fail(TbExit::NeedsUser,
            QStringLiteral("Connecting to \"%1\" failed: %2 A scheduled task cannot ask for other "
                           "connection settings: ending")
                .arg(profile,
                    ConnectFailureCause(ExceptionText(E), DataFolderState(dataDir)).trimmed()));
    }
    Log(QStringLiteral("Connected to \"%1\"").arg(profile));
    if (TaskLogin()) {
        QString why;
        // Stays false when the login hook throws, so an error while checking refuses the run, with
        // the exception text as the reason.
        bool allowed = false;
        try {
            allowed = TaskLogin()(*main, why);
        } catch (const std::exception& E) {
            why = ExceptionText(E);
        }
        if (!allowed)
            return fail(TbExit::NeedsUser,
                QStringLiteral("The shop \"%1\" is protected by users and passwords: %2 A "
                               "scheduled task cannot ask for a login: ending")
                    .arg(profile, why.trimmed()));
    }

    // A registered Run replaces all of the bridge handling below. Its exceptions are not caught
    // here and Failed is not told of them; TbTaskMain logs them.
    if (work.Run) {
        const int code = work.Run(line, profile, *main);
        return End(code,
            code == TbExit::Normal ? QStringLiteral("Scheduled task finished")
                                   : QStringLiteral("Scheduled task failed"));
    }

    // From here on no Run is registered. The code can only go from Normal to TaskFailed, so a
    // later success does not hide an earlier failure, and worked records whether any switch led to
    // a step.
    int code = TbExit::Normal;
    bool worked = false;
    auto report = [&](const QString& AWhat, bool ADone, const QString& AResult) {
        worked = true;
        Log(AWhat + (ADone ? QStringLiteral(" done: ") : QStringLiteral(" failed: "))
            + AResult.trimmed());
        if (!ADone)
            code = TbExit::TaskFailed;
    };
    QString result;
    if (line.GetFromBridge) {
        const bool done = GetDataFromWeb(main.get(), result);
        report(QStringLiteral("Getting the shop's data from the bridge"), done, result);
    }
    // Changes are posted only if the get did not fail. Without "/get_from_bridge" the code is
    // still Normal, so a post on its own runs.
    if (line.PostToBridge && code == TbExit::Normal) {
        const bool done = PostChangesToWeb(main.get(), result);
        report(QStringLiteral("Posting the changes to the bridge"), done, result);
    }
    // This switch is reported as failed, so "/get_from_bridge /send_email=x" ends with TaskFailed
    // even after a successful get.
    if (!line.SendEmail.isEmpty()) {
        report(QStringLiteral("Sending the task's e-mail"), false,
            QStringLiteral("sending e-mail is not part of this program"));
    }
    // Reached by a line such as "/auto_task=x" alone: ending normally would make a task that did
    // nothing look finished.
    if (!worked)
        return End(TbExit::TaskFailed,
            QStringLiteral("Scheduled task \"%1\" names no work this program can do (stored task "
                           "definitions are not part of it)")
                .arg(line.TaskId));
    return End(code,
        code == TbExit::Normal ? QStringLiteral("Scheduled task finished")
                               : QStringLiteral("Scheduled task failed"));
}

void SetTaskArgumentsResolver(TTaskArgumentsResolver AResolver)
{
    TaskArgumentsResolver() = std::move(AResolver);
}

// Exec keeps a reference to the stored work for the whole run, so it must not be replaced while a
// run is under way.
void SetTaskWork(TTaskWork AWork)
{
    TaskWork() = std::move(AWork);
}

void SetTaskLogin(TTaskLogin ALogin)
{
    TaskLogin() = std::move(ALogin);
}

int TbTaskMain(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Made before the first use of the constants, the settings or the log, and kept until the
    // function returns.
    const TProcessServices services;
    QCoreApplication::setApplicationName(Constants().GetDisplayProjectName());
    QStringList arguments = QCoreApplication::arguments();
    // Exec and the resolver expect the arguments without the program path.
    arguments.removeFirst();
    int code = TbExit::TaskFailed;
    try {
        QString why;
        // The resolver may rewrite the arguments in place, and Exec then sees the new ones. When
        // it returns false, its code and reason end the process before any lock or connection is
        // tried.
        if (TaskArgumentsResolver() && !TaskArgumentsResolver()(arguments, code, why))
            return End(code, why);
        code = TTaskRun().Exec(arguments);
    } catch (const std::exception& E) {
        // The last stop for exceptions from the resolver or the run. The code keeps its preset
        // TaskFailed unless the resolver changed it, because the assignment from Exec never took
        // place.
        LogException(E, kTaskRunMethod);
        std::fprintf(stderr, "%s\n", qPrintable(ExceptionText(E)));
    }
    return code;
}

}  // namespace tb
