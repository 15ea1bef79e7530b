#include "app/TbCore.h"

#include "app/AnalyticTracker.h"
#include "app/AppSettings.h"
#include "app/ComponentUtils.h"
#include "app/ConnectionSplash.h"
#include "app/Constants.h"
#include "app/ControlsData.h"
#include "app/CoreDialogs.h"
#include "app/ExceptionHandler.h"
#include "app/FTPTaskManagerHook.h"
#include "app/FrameFeedback.h"
#include "app/LangSelection.h"
#include "app/LookAndFeelTour.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/OutboundTour.h"
#include "app/PreferencesHook.h"
#include "app/ReBrandingForm.h"
#include "app/ScreenshotTour.h"
#include "app/ServiceContainers.h"
#include "app/SharedIcons.h"
#include "app/ShopCore.h"
#include "app/SingleInstance.h"
#include "app/Splash.h"
#include "app/SplashOpenCart.h"
#include "app/TaskCommandLine.h"
#include "app/UiServices.h"
#include "app/UnixSignalWatcher.h"
#include "db/ConnectionController.h"
#include "db/LocalCopyHooks.h"
#include "db/SampleShopReset.h"
#include "db/SettingsBridgeProfiles.h"
#include "db/TbConnection.h"
#include "foundation/DataFolder.h"
#include "foundation/Exception.h"
#include "foundation/KqThread.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/TbEnvironment.h"
#include "platform/localserver/LocalServer.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tb {

namespace {

TTbCore* gCore = nullptr;

// How long a scheduled-task run keeps trying to reach the running instance.
constexpr int kHandOverTimeoutMs = 15000;

const QString kInitialize = QStringLiteral("TTbCore.Initialize");

QString UncleanExitQuestion()
{
    return QStringLiteral("Last program session was closed incorrectly.\n"
                          "Do you want to change connection settings?\n"
                          "Press \"Yes\" to open Preferences window and configure connection.\n"
                          "Press \"No\" to continue with current connection.");
}

// A caption on the splash for the length of one start-up step; the step
// blocks the event loop, so the splash is painted at once.
class TStepCaption {
public:
    explicit TStepCaption(const QString& ACaption)
    {
        TfmConnectionSplash::ShowSplash(ACaption);
        TfmSplash::RefreshSplash();
    }
    ~TStepCaption() { TfmConnectionSplash::HideSplash(); }
    TStepCaption(const TStepCaption&) = delete;
    TStepCaption& operator=(const TStepCaption&) = delete;
};

}  // namespace

TTbCore* TbCore()
{
    return gCore;
}

TTbCore::TTbCore()
    : FBeforeReconnect(std::make_unique<TObservable>()),
      FAfterReconnect(std::make_unique<TObservable>())
{
    setObjectName(QStringLiteral("TbCore"));
    FLoss = std::make_unique<TConnectionLossHandler>(LossUi());
    FConnectFailure = [this](const QString& AError) { return AskAfterConnectFailure(AError); };
}

TTbCore::~TTbCore()
{
    ReleaseConnectionAndLocalServer();
}

void TTbCore::ReleaseConnectionAndLocalServer()
{
    FMainConnection.reset();
    FLocal.Release(QStringLiteral("TTbCore.StopLocalServer()"));
}

void TTbCore::PrepareLocalServer()
{
    FLocal.Prepare(kInitialize);
}

void TTbCore::RestoreSampleDataIfNeeded(bool AFirstRun)
{
    TCustomManagerSettings& settings = ManagerSettings();
    const TConfigItem* current = settings.CurrentConfigItem();
    if (!AFirstRun) {
        if (!current || !current->IsSandbox() || !FLocal.Server())
            return;
        // Only a database the server says is not there is made again: a
        // sample shop the user has changed is never restored over, nor one
        // that could not be looked up.
        const auto probe =
            tb::ConnectionController().CreateStoreDBConnection(settings.CurrentConfigName());
        switch (probe->FindDatabase()) {
        case tb::TTbConnection::TDatabasePresence::Present:
            return;
        case tb::TTbConnection::TDatabasePresence::Unknown:
            LogStep(QStringLiteral("The sample shop's database could not be looked up: ")
                + probe->LastConnectionError().trimmed());
            return;
        case tb::TTbConnection::TDatabasePresence::Missing:
            break;
        }
    }
    const QString name = settings.CurrentConfigName();
    LogStep(QStringLiteral("Restoring the sample shop into \"%1\"").arg(name));
    // The first start of the local server makes its data folder: a step of
    // its own on the splash.
    if (FLocal.Hook() && current && (current->IsEmbedded() || current->IsCloud())
        && !FLocal.Server()->isRunning()) {
        TStepCaption caption(QStringLiteral("Starting the local database server..."));
        try {
            FLocal.Hook()->LocalServerOptions(*current);
        } catch (const std::exception& E) {
            LogStep(QStringLiteral("The local database server could not be started: ")
                + tb::ExceptionText(E));
        }
    }
    TStepCaption caption(QStringLiteral("Restoring the sample shop..."));
    // Only into a database without tables: a start that merely lost its
    // settings file keeps the shop the user already works on.
    QString error;
    switch (tb::RestoreSampleDataForCurrentProfile(&error)) {
    case tb::TTbConnection::TSampleRestore::Restored:
        LogStep(QStringLiteral("Sample shop restored"));
        break;
    case tb::TTbConnection::TSampleRestore::KeptExisting:
        LogStep(QStringLiteral("The database of \"%1\" is kept: ").arg(name) + error.trimmed());
        break;
    case tb::TTbConnection::TSampleRestore::Failed:
        LogStep(QStringLiteral("The sample shop could not be restored: ") + error.trimmed());
        break;
    }
}

void TTbCore::LogStep(const QString& AText)
{
    WriteLog(AText, kInitialize);
}

int TTbCore::Run(TUiServices& AUi, const std::function<std::unique_ptr<TTbCore>()>& ACreate)
{
    std::unique_ptr<TTbCore> core = ACreate();
    core->FUi = &AUi;
    gCore = core.get();
    struct Clear {
        ~Clear() { gCore = nullptr; }
    } clear;
    if (!core->Initialize())
        return core->ExitCode();
    core->ReconnectMainConnection({});
    core->BeforeRun();
    core->FMainLoopRunning = true;
    // What the last run left (unfinished transfers) is offered over the main
    // window once the event loop runs, after the first connect.
    if (core->FMainForm)
        QTimer::singleShot(0, core->FMainForm.data(),
            [automated = core->FAutomatedTask] { RunMainWindowStartupSteps(automated); });
    core->AskUsageStatisticsOnce();
    QApplication::exec();
    core->Finallize();
    return core->ExitCode();
}

void TTbCore::Terminate(int AExitCode)
{
    // A second call (from a step of the first one) only ends the process.
    static std::atomic<bool> ending{false};
    if (!ending.exchange(true)) {
        WriteLog(QStringLiteral("Ending with exit code %1").arg(AExitCode),
            QStringLiteral("TTbCore.Terminate"));
        // Objects of the main thread cannot be stopped from another one;
        // the local server started here still dies with the process.
        if (gCore && QThread::currentThread() == gCore->thread())
            gCore->ReleaseForTerminate();
        TProcessServices::EndNow();
    }
    std::fflush(nullptr);
    // No stack unwinding: this may run deep inside an event handler or a
    // modal dialog, where neither an exception nor a return may go.
    std::_Exit(AExitCode);
}

void TTbCore::EndNormally(int AExitCode)
{
    try {
        if (ManagerSettingsAssigned())
            ManagerSettings().SetBooleanSettings(QStringLiteral("AppTermNorm"), true);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TTbCore.EndNormally()"));
    }
    Terminate(AExitCode);
}

void TTbCore::ReleaseForTerminate()
{
    try {
        FSignals.reset();
        FreeTaskManager();
        // The workers may still use the connection that goes next.
        ShutdownThreads();
        ReleaseConnectionAndLocalServer();
        WriteLog(QStringLiteral("Main connection closed, local server stopped"),
            QStringLiteral("TTbCore.Terminate"));
        TGoogleAnalyticTracker::Finallize();
        FSingleInstance.reset();
        // Whatever was set since the last save, with the clean-exit flag
        // as it stands (false since the start-up).
        if (ManagerSettingsAssigned())
            ManagerSettings().SaveToRegistry();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TTbCore.Terminate()"));
    }
}

bool TTbCore::AcceptHandOver(const QStringList& AArguments)
{
    const TTaskCommandLine line = TTaskCommandLine::Parse(AArguments);
    for (const QString& ignored : line.Ignored)
        WriteLog(QStringLiteral("Ignored argument of a handed-over command line: ") + ignored,
            QStringLiteral("TTbCore.AcceptHandOver"));
    if (!line.AutoTask) {
        WriteLog(QStringLiteral("Refused a handed-over command line without a scheduled task"),
            QStringLiteral("TTbCore.AcceptHandOver"));
        return false;
    }
    const QString text = line.Text(GetAppExePath());
    FQueuedTasks << text;
    WriteLog(
        QStringLiteral("Scheduled task queued: ") + text, QStringLiteral("TTbCore.AcceptHandOver"));
    emit TaskQueued(text);
    return true;
}

bool TTbCore::CheckSingleInstance()
{
    const QString name = SingleInstanceName(Constants().GetMutexName(), GetWindowsUserName());
    FSingleInstance = std::make_unique<TSingleInstance>(name);
    if (FSingleInstance->TryAcquire()) {
        FSingleInstance->SetReceiver(
            [this](const QStringList& AArguments) { return AcceptHandOver(AArguments); });
        QString error;
        if (!FSingleInstance->Listen(&error))
            LogStep(QStringLiteral("Hand-over socket not available: ") + error);
        return true;
    }
    const QString displayName = Constants().GetDisplayProjectName();
    if (FAutomatedTask) {
        QStringList arguments = QCoreApplication::arguments();
        arguments.removeFirst();
        QString error;
        if (FSingleInstance->HandOver(arguments, kHandOverTimeoutMs, &error)) {
            LogStep(QStringLiteral("Scheduled task handed over to the running instance"));
            SetExitCode(TbExit::Normal);
        } else {
            const QString text =
                QStringLiteral("Scheduled task could not be handed over to the running instance: ")
                + error;
            LogStep(text);
            std::fprintf(stderr, "%s\n", qPrintable(text));
            SetExitCode(TbExit::HandOverFailed);
        }
        return false;
    }
    const QString text =
        QStringLiteral("An instance of ") + displayName + QStringLiteral(" already running");
    LogStep(text);
    std::fprintf(stderr, "%s\n", qPrintable(text));
    CoreInformation(displayName, text);
    SetExitCode(TbExit::Normal);
    return false;
}

void TTbCore::AskUsageStatisticsOnce()
{
    // Nothing about the user is sent before they agree: a start with a
    // display asks, once the first connect is through (a scheduled run has
    // nobody to ask, and sends nothing).
    if (FAutomatedTask || !CanAskUser() || !FMainForm || !ScreenshotTourFolder().isEmpty()
        || Constants().GetGoogleAnalyticsTrackID().trimmed().isEmpty())
        return;
    QTimer::singleShot(0, FMainForm.data(), [this] {
        // An unattended run's question takes its default soon.
        const int closeMs = UnattendedCloseMs();
        AskUsageStatisticsConsent(FMainForm.data(), closeMs > 0 ? qMin(closeMs / 2, 500) : 0);
    });
}

void TTbCore::SetAppTermNorm(bool AValue)
{
    ManagerSettings().SetBooleanSettings(QStringLiteral("AppTermNorm"), AValue);
    ManagerSettings().SaveToRegistry();
}

void TTbCore::AskAfterUncleanExit()
{
    if (FAutomatedTask)
        return;
    if (ManagerSettings().GetBooleanSettings(QStringLiteral("AppTermNorm")))
        return;
    LogStep(QStringLiteral("Last program session was closed incorrectly."));
    enum { Yes = 1, No = 2 };
    const int answer = CoreQuestion(Constants().GetDisplayProjectName(), UncleanExitQuestion(),
        {{QStringLiteral("Yes"), Yes}, {QStringLiteral("No"), No}}, No, No, 30);
    if (answer == Yes)
        ShowPreferencesDialog({});
}

std::unique_ptr<QMainWindow> TTbCore::CreateMainForm()
{
    if (!FUi)
        throw EProgrammingError(QStringLiteral("The core runs without a UI context"));
    return std::make_unique<TfmMain>(*FUi, this);
}

void TTbCore::CloseMainFormWithoutQuestions()
{
    if (auto* main = qobject_cast<TfmMain*>(FMainForm.data()))
        main->CloseWithoutQuestions();
    else if (FMainForm)
        FMainForm->close();
}

bool TTbCore::Initialize()
{
    FAutomatedTask = IsAutomatedTaskArguments(QCoreApplication::arguments());
    SetCanAskUser(!FAutomatedTask);
    LogStep(QStringLiteral("Starting ") + Constants().GetDisplayProjectName()
        + (FAutomatedTask ? QStringLiteral(" (scheduled task)") : QString()));

    if (!CheckSingleInstance())
        return false;
    LogStep(QStringLiteral("Single instance lock taken"));

    // From here on a termination request waits until events run (the first
    // connect or the main loop) instead of killing a start-up under way.
    FSignals = std::make_unique<TUnixSignalWatcher>([this](int ASignal) {
        WriteLog(QStringLiteral("Signal %1: closing down").arg(ASignal),
            QStringLiteral("TTbCore.OnSignal"));
        if (!FMainLoopRunning) {
            // The first connect is still waiting (on the user, or on a
            // server): no window close would end it, so the program ends
            // here, as "Close Program" ends it.
            EndNormally(TbExit::Normal);
        }
        // The same path as the end of a desktop session: no questions.
        if (FMainForm)
            CloseMainFormWithoutQuestions();
        else
            QCoreApplication::quit();
    });

    const QString dataDir = GetUserDataDir(true);
    QDir::setCurrent(dataDir);
    LogStep(QStringLiteral("Data folder: ") + dataDir);

    QApplication::setApplicationName(Constants().GetDisplayProjectName());
    QApplication::setApplicationDisplayName(Constants().GetDisplayProjectName());
    // Message boxes take the program's name and the current language's captions.
    TranslateVclDialogTexts(Constants().GetDisplayProjectName());
    TfmSplash::ShowSplash(-1, false);
    // The default logo pictures, for the whole run.
    ReBrandingForm();

    // Settings are read here for the first time.
    const bool firstRun = [] {
        TStepCaption caption(QStringLiteral("Reading settings..."));
        return ManagerSettings().IsFirstAppRun();
    }();
    LogStep(QStringLiteral("Settings read; first run: ")
        + (firstRun ? QStringLiteral("yes") : QStringLiteral("no")));
    // The usage statistics' worker, before the first window is made and
    // after the settings, which name its endpoint.
    AnalyticTracker();

    PrepareLocalServer();
    // The one file-transfer task manager of the run.
    if (IFTPTaskManagerHook* transfers = FTPTaskManagerHook())
        transfers->CreateTaskManager(false);
    RestoreSampleDataIfNeeded(firstRun);
    RunStartupSteps();

    FMainWindowOwner = CreateMainForm();
    FMainForm = FMainWindowOwner.get();
    LogStep(QStringLiteral("Main window created"));

    AskAfterUncleanExit();
    SetAppTermNorm(false);
    LogStep(QStringLiteral("AppTermNorm cleared"));
    AnalyticTracker().SendEvent(TActionTypes::atStartApp, Constants().GetDisplayProjectName());
    AnalyticTracker().SendCountEvent(
        QStringLiteral("Connections"), ManagerSettings().ConfigListCount());

    FMainForm->show();
    TfmSplash::HideSplash(false, -1);
    if (const int closeMs = UnattendedCloseMs())
        QTimer::singleShot(closeMs, this, &TTbCore::CloseMainFormWithoutQuestions);
    LogStep(QStringLiteral("Start-up finished"));
    return true;
}

void TTbCore::BeforeReconnect()
{
    FBeforeReconnect->ExecuteAllEvents(this);
}

void TTbCore::AfterReconnect()
{
    FAfterReconnect->ExecuteAllEvents(this);
    // The sample shop has no server: its pictures come from the cache.
    if (IFTPTaskManagerHook* transfers = FTPTaskManagerHook())
        transfers->SetIsSampleDatabaseMode(ManagerSettings().IsSandbox());
}

void TTbCore::AfterConnected()
{
    if (IFTPTaskManagerHook* transfers = FTPTaskManagerHook())
        transfers->CheckFTPSettings();
}

void TTbCore::FreeTaskManager()
{
    try {
        // Its workers are stopped and joined before anything they use goes.
        if (IFTPTaskManagerHook* transfers = FTPTaskManagerHook())
            transfers->FreeTaskManager();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TTbCore.FreeTaskManager()"));
    }
}

void TTbCore::Finallize()
{
    try {
        SetAppTermNorm(true);
        WriteLog(QStringLiteral("AppTermNorm set"), QStringLiteral("TTbCore.Finallize"));
        if (TGoogleAnalyticTracker* tracker = AnalyticTrackerIfCreated())
            tracker->SendEvent(TActionTypes::atCloseApp, Constants().GetDisplayProjectName());
        FSignals.reset();
        SetMainMdiArea(nullptr);
        FMainForm.clear();
        FMainWindowOwner.reset();
        FreeTaskManager();
        ReleaseConnectionAndLocalServer();
        WriteLog(QStringLiteral("Main connection closed, local server stopped"),
            QStringLiteral("TTbCore.Finallize"));
        // The last hits get a moment to leave, then the worker stops.
        if (TGoogleAnalyticTracker* tracker = AnalyticTrackerIfCreated())
            tracker->Flush(1000);
        TGoogleAnalyticTracker::Finallize();
        FSingleInstance.reset();
        WriteLog(QStringLiteral("Closed normally"), QStringLiteral("TTbCore.Finallize"));
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TTbCore.Finallize()"));
    }
}

namespace {

// The status bar's "restore the sample shop" link: the current shop is backed
// up first, then the sample goes back to its first state and the main
// connection reconnects to it.
void RegisterSampleShopReset(TUiServices& AUi)
{
    AUi.Commands().RegisterMainCommand(QStringLiteral("RestoreSampleData"), [] {
        const TSampleShopReset reset = ResetSampleShopForCurrentProfile();
        if (!reset.Restored) {
            ShowMessageError(reset.Error);
            return;
        }
        if (TbCore())
            TbCore()->ReconnectMainConnection({});
    });
}

}  // namespace

int TbAppMain(int argc, char* argv[], const std::function<void(TUiServices& AUi)>& ARegisterWindows)
{
    // Exceptions that escape an event handler reach the exception handler.
    TTbApplication app(argc, argv);
    // Before anything reads the settings or writes to the log.
    const TProcessServices services(MakeServiceContainers);
    // One context for every window of the run; the windows go before it.
    TUiServices ui;
    if (ARegisterWindows)
        ARegisterWindows(ui);
    InitIconTheme();
    InstallProgramIcon();
    RegisterSharedIconLookup();
    // The look of every window, made before the first of them.
    TdmControlsData controlsData;
    if (!ScreenshotTourFolder().isEmpty()) {
        RegisterOutboundScreenshotSteps();
        RegisterLookAndFeelScreenshotSteps();
    }
    RegisterStoreLanguageCommand(ui);
    RegisterDesktopOpenMessages();
    RegisterSampleShopReset(ui);
    TfmSplashOpenCart::Register();
    return TTbCore::Run(ui, [] { return std::make_unique<TOCCore>(); });
}

}  // namespace tb
