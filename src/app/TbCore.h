#pragma once
// The application core: the process's start-up and shut-down sequences, the
// single-instance guard with the hand-over of a scheduled-task command line,
// the main window, and the two observer lists that bracket every reconnect
// of the main connection. Exactly one core exists per process (TbCore()).
//
// Main thread only.

#include "app/ConnectionLoss.h"
#include "app/CoreStartup.h"
#include "app/MainConnection.h"
#include "app/TaskCommandLine.h"
#include "foundation/Observable.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QMainWindow>

#include <functional>
#include <memory>

namespace tb {

class TSingleInstance;
class TUiServices;
class TUnixSignalWatcher;

class TTbCore : public QObject {
    Q_OBJECT

public:
    TTbCore();
    ~TTbCore() override;

    // Creates the core, stores it as TbCore(), runs Initialize, the first
    // connect, BeforeRun, the event loop and Finallize; returns the exit code.
    // AUi is the program's UI context, handed to the main window; it outlives
    // the core.
    static int Run(TUiServices& AUi, const std::function<std::unique_ptr<TTbCore>()>& ACreate);

    TObservable* AfterReconnectActions() const { return FAfterReconnect.get(); }
    TObservable* BeforeReconnectActions() const { return FBeforeReconnect.get(); }
    QMainWindow* MainForm() const { return FMainForm.data(); }
    // The UI context of the questions the core asks (the main window's):
    // Run hands in the program's; a test without a main window its own.
    void SetUiServices(TUiServices* AUi) { FUi = AUi; }
    bool IsAutomatedTask() const { return FAutomatedTask; }
    // Command lines of scheduled tasks handed over by later instances, oldest first.
    QStringList QueuedTasks() const { return FQueuedTasks; }
    int ExitCode() const { return FExitCode; }

    // Connects the main connection to the profile (the current one when
    // blank). Returns only once a connection works: a failed attempt goes
    // to the connect-failure handler, which may change the settings and
    // have it tried again, or end the process. Windows holding edits not
    // posted yet are asked about first (a run that may not ask drops
    // them): false, with the current connection and profile kept, when the
    // user keeps the edits or posting them failed.
    virtual bool ReconnectMainConnection(const QString& AConfigItemName);
    // The question about the windows' edits not posted yet that a
    // reconnect begins with, for a caller that changes a setting the posts
    // would read before it reconnects: true when a reconnect may go on.
    bool ResolveUnpostedEdits();
    // The current profile's bridge or cloud client settings handed to the
    // main connection again, without a reconnect (preferences that changed
    // no database setting).
    void ReinitMainConnectionSettings();
    // The main connection, created on first use; null while the program has
    // no store connection class.
    IMainConnection* GetMainConnection();
    // Reads on the main connection: repeated after a lost connection.
    // Writes: after a lost connection the caller gets an error, no repeat.
    void RunRead(const std::function<void()>& ARead);
    void RunWrite(const std::function<void()>& AWrite);
    TConnectionLossHandler& ConnectionLoss() { return *FLoss; }

    // Decides what happens after a failed connect attempt (the error text
    // is logged already): true tries again with the current profile, false
    // passes the attempt's error to the caller; it may also end the process.
    // The default asks the user (and never returns false).
    using TConnectFailureHandler = std::function<bool(const QString& AError)>;
    void SetConnectFailureHandler(TConnectFailureHandler AHandler)
    {
        FConnectFailure = std::move(AHandler);
    }
    // Counts every reconnect; a result computed for an older connection
    // compares its number with this one and is dropped.
    int ConnectionGeneration() const { return FConnectionGeneration; }
    // The percentage and status of the reconnect under way, for the log
    // and the connecting caption.
    QString ProgressStatus() const { return FProgressStatus; }

    // Ends the process now with the exit code, without the shut-down
    // sequence: the clean-exit flag keeps its value, so the next start asks
    // about the unclean end. What every end owes still happens: worker
    // threads stopped, the main connection closed, the local server stopped
    // (also one taken over from an earlier run, which nothing else would
    // stop), the instance lock released, the settings and logs written.
    [[noreturn]] static void Terminate(int AExitCode = 0);
    // Terminate after the user chose to end the program (or asked it to end
    // by a signal): a normal end, so the next start does not ask about an
    // unclean one.
    [[noreturn]] static void EndNormally(int AExitCode = 0);

signals:
    void TaskQueued(const QString& ACommandLine);

protected:
    virtual void BeforeReconnect();
    virtual void AfterReconnect();
    // Has the file-transfer task manager check the profile's FTP settings.
    virtual void AfterConnected();
    // False: the process ends now with ExitCode() (a second instance).
    virtual bool Initialize();
    virtual void BeforeRun() { }
    virtual void Finallize();
    // The main window; the core owns it.
    virtual std::unique_ptr<QMainWindow> CreateMainForm();
    // Closes the main window as the end of a desktop session does.
    void CloseMainFormWithoutQuestions();
    virtual std::unique_ptr<IMainConnection> CreateMainConnection() { return nullptr; }
    // The program's private local server (in the data folder), made and
    // plugged into the store connection; started when a profile needs it.
    void PrepareLocalServer();
    tb::TLocalServer* LocalServer() const { return FLocal.Server(); }
    // The first run (or a sample profile whose database is gone): the
    // sample shop is restored into the current profile's database.
    // A database that holds tables is never restored over.
    void RestoreSampleDataIfNeeded(bool AFirstRun);
    // The question after a failed connect: the cause in its own words.
    QString ConnectFailureQuestionText(const QString& AError) const;

    void SetExitCode(int ACode) { FExitCode = ACode; }
    static void LogStep(const QString& AText);

private:
    bool CheckSingleInstance();
    bool AcceptHandOver(const QStringList& AArguments);
    void AskAfterUncleanExit();
    void SetAppTermNorm(bool AValue);
    // The question on the usage statistics, once the main loop runs.
    void AskUsageStatisticsOnce();
    bool AskAfterConnectFailure(const QString& AError);
    TConnectionLossUi LossUi();
    void ProgressStep();
    // The main connection goes first, then the local server it may use.
    void ReleaseConnectionAndLocalServer();
    // The file-transfer task manager (through its hook), errors logged.
    void FreeTaskManager();
    // Terminate's share of the shut-down: no window is touched, since it may
    // be called from inside a dialog.
    void ReleaseForTerminate();

    std::unique_ptr<TObservable> FBeforeReconnect;
    std::unique_ptr<TObservable> FAfterReconnect;
    TUiServices* FUi = nullptr;
    std::unique_ptr<QMainWindow> FMainWindowOwner;
    QPointer<QMainWindow> FMainForm;
    std::unique_ptr<TSingleInstance> FSingleInstance;
    std::unique_ptr<TUnixSignalWatcher> FSignals;
    TLocalServerSlot FLocal;
    std::unique_ptr<IMainConnection> FMainConnection;
    std::unique_ptr<TConnectionLossHandler> FLoss;
    TConnectFailureHandler FConnectFailure;
    int FConnectionGeneration = 0;
    int FUnattendedConnectTries = 0;
    int FProgressMax = 0;
    int FProgressPosition = 0;
    QString FProgressStatus;
    QStringList FQueuedTasks;
    bool FAutomatedTask = false;
    bool FMainLoopRunning = false;
    int FExitCode = TbExit::Normal;
};

// The running core; null before Run and after it.
TTbCore* TbCore();

// The main block of the program: the application object, the UI context,
// the product's classes, the core. main() calls it; ARegisterWindows
// registers the windows of the higher subsystems into the context, once the
// application object exists.
int TbAppMain(
    int argc, char* argv[], const std::function<void(TUiServices& AUi)>& ARegisterWindows);

}  // namespace tb
