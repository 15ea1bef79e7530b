// The core's main connection: every connect goes through
// ReconnectMainConnection, every break of the link through the loss handler.
#include "app/TbCore.h"

#include "app/ConnectionSplash.h"
#include "app/Constants.h"
#include "app/CoreDialogs.h"
#include "app/MainWindow.h"
#include "app/PreferencesHook.h"
#include "app/ReconnectHandlers.h"
#include "app/StartupChecks.h"
#include "app/UiServices.h"
#include "app/UnpostedEdits.h"
#include "foundation/DataFolder.h"
#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>

namespace tb {

namespace {

// Source name that goes with the log lines of the connect attempts and of the questions after a
// failed one.
const QString kReconnect = QStringLiteral("TTbCore.ReconnectMainConnection()");

// Connect attempts an unattended run makes after the first one fails.
constexpr int kUnattendedConnectTries = 5;

// The text of the error ReconnectMainConnection throws itself when the server answered but the
// prefix check found no usable data.
QString NotShopDataText()
{
    return QStringLiteral("Database connection established but it does not seem to be valid "
                          "shopping cart data storage.\nMake sure you have specified correct "
                          "database name\n");
}

}  // namespace

// Creation is lazy, and a null result is not remembered: the next call asks CreateMainConnection
// again. Callers get a plain pointer; the core keeps the ownership.
IMainConnection* TTbCore::GetMainConnection()
{
    if (!FMainConnection)
        FMainConnection = CreateMainConnection();
    return FMainConnection.get();
}

// Advances the bar by one finished step. With FProgressMax at 5, the second call gives 2 * 100 / 5
// = 40 percent. The product is taken in 64 bits so that it cannot overflow, and a maximum of zero
// skips the division.
void TTbCore::ProgressStep()
{
    ++FProgressPosition;
    if (FProgressMax > 0) {
        const int percent = int(qint64(FProgressPosition) * 100 / FProgressMax);
        LogDebug(QStringLiteral("%1 %2%").arg(FProgressStatus).arg(percent), kReconnect);
        TfmConnectionSplash::UpdateProgress(FProgressStatus, percent);
    }
}

QString TTbCore::ConnectFailureQuestionText(const QString& AError) const
{
    // Before the settings exist there is no profile to look at, and the question then uses the
    // wording for a direct connection.
    const TConfigItem* profile =
        ManagerSettingsAssigned() ? ManagerSettings().CurrentConfigItem() : nullptr;
    const bool bridge = profile && (profile->IsBridge() || profile->IsCloud());
    return ConnectFailureText(AError, bridge, DataFolderState(GetUserDataDir(false)));
}

// Each path either returns true, so that the connect loop tries again, or ends the process. A run
// that may not ask ends at once, an unattended one after its extra tries, and otherwise the user
// decides.
bool TTbCore::AskAfterConnectFailure(const QString& AError)
{
    if (!CanAskUser()) {
        WriteLog(
            QStringLiteral("A scheduled task cannot ask for other connection settings: ending"),
            kReconnect);
        Terminate(TbExit::NeedsUser);
    }
    if (UnattendedCloseMs() > 0) {
        // Nobody can change the settings of an unattended run: a few more
        // tries (a local server of a killed run may still be going down),
        // then the run ends.
        if (++FUnattendedConnectTries <= kUnattendedConnectTries) {
            // Counting from zero, failures one to five each wait a second and try again; the sixth
            // ends the run.
            QThread::msleep(1000);
            return true;
        }
        WriteLog(QStringLiteral("No working connection in an unattended run: ending"), kReconnect);
        Terminate(TbExit::NeedsUser);
    }
    enum { OpenPreferences = 1, CloseProgram = 2 };
    WriteLog(QStringLiteral("Asking the user after a failed connect: ")
            + ConnectFailureCause(AError, DataFolderState(GetUserDataDir(false))),
        kReconnect);
    // The preferences come first, and the question only after they were left without acceptance.
    // Choosing "Open Preferences" there goes round the loop and shows them again; accepting them
    // leaves it for another attempt.
    while (!ShowPreferencesDialog({})) {
        const int answer =
            CoreQuestion(Constants().GetDisplayProjectName(), ConnectFailureQuestionText(AError),
                {{QStringLiteral("Open Preferences"), OpenPreferences},
                    {QStringLiteral("Close Program"), CloseProgram}},
                OpenPreferences, CloseProgram, 0);
        if (answer == CloseProgram) {
            WriteLog(QStringLiteral("Closed by the user: no working connection"), kReconnect);
            EndNormally(0);
        }
        // Without a preferences dialog in this build, "Open Preferences"
        // tries the connection again.
        if (!PreferencesDialogAvailable())
            return true;
    }
    return true;
}

bool TTbCore::ResolveUnpostedEdits()
{
    // Null stands for "nobody to ask". An automated or unattended run takes this way even when
    // CanAskUser() is true, since a question would hold it up.
    if (!CanAskUser() || FAutomatedTask || UnattendedCloseMs() != 0)
        return ResolveUnpostedBeforeReconnect(nullptr);
    // Asked in the main window's context: no window of its own asks this.
    TUiServices* ui = FUi;
    // The main window's own context wins over the one given to SetUiServices, which serves while
    // no TfmMain exists.
    if (auto* main = qobject_cast<TfmMain*>(FMainForm.data()))
        ui = &main->Ui();
    return ResolveUnpostedBeforeReconnect(ui ? &ui->Questions() : nullptr);
}

// Edits are settled first, then each pass of the loop runs BeforeReconnect, selects and saves the
// profile, connects, checks the prefix, and runs AfterReconnect and the reconnect handlers. An
// exception from any of these steps counts as a failed attempt and goes to FConnectFailure, which
// decides between another pass and passing the error on.
bool TTbCore::ReconnectMainConnection(const QString& AConfigItemName)
{
    IMainConnection* connection = GetMainConnection();
    if (!connection) {
        WriteLog(QStringLiteral("No store connection in this build"), kReconnect);
        return true;
    }
    // The windows' editors are rebuilt on the new connection: what they hold
    // is posted or dropped first, as the user says, while the connection
    // still works.
    if (!ResolveUnpostedEdits())
        return false;
    // Paired with EndReconnect through the guard below, so the pair is closed on an exception too.
    // A refusal over unposted edits has returned before this point.
    connection->BeginReconnect();
    struct End {
        IMainConnection* c;
        ~End() { c->EndReconnect(); }
    } end{connection};

    TCustomManagerSettings& settings = ManagerSettings();
    // A name of blanks only means the current profile; any other name is used as given, untrimmed.
    QString name =
        AConfigItemName.trimmed().isEmpty() ? settings.CurrentConfigName() : AConfigItemName;
    for (;;) {
        // The three are the direct ProgressStep calls below; the rest is for the handlers. Both
        // counters are set afresh for each attempt.
        FProgressMax = ReconnectHandlerCount() + 3;
        FProgressPosition = 0;
        FProgressStatus = QStringLiteral("Connecting to \"") + name + u'"';
        WriteLog(FProgressStatus, kReconnect);
        TfmConnectionSplash::ShowSplash(FProgressStatus);
        try {
            // Raised for each attempt, failed ones included, and before the old link is dropped,
            // so results computed on that link are already outdated.
            ++FConnectionGeneration;
            BeforeReconnect();
            ProgressStep();
            // Must precede ReinitFromConfigItem, which is given the current name. The new profile
            // stays current when the connect fails, so the failure handler works on that one.
            if (name != settings.CurrentConfigName())
                settings.SetCurrentConfigName(name);
            settings.SaveToRegistry();
            connection->ReinitFromConfigItem(settings.CurrentConfigName());
            connection->Disconnect();
            connection->Connect();
            ProgressStep();
            // A reachable server with the wrong database is treated like a failed connect, so the
            // user can correct the profile.
            if (!connection->CorrectPrefixIfNeed())
                throw tb::Exception(NotShopDataText());
            AfterReconnect();
            ProgressStep();
            RunReconnectHandlers([this] { ProgressStep(); });
            FProgressStatus.clear();
            TfmConnectionSplash::HideSplash();
            break;
        } catch (const std::exception& E) {
            FProgressStatus.clear();
            const QString text = tb::ExceptionText(E);
            WriteLog(text, kReconnect);
            // Hidden before the handler runs, as that may open dialogs.
            TfmConnectionSplash::HideSplash();
            if (!FConnectFailure || !FConnectFailure(text))
                throw;
            // The handler may have switched to another profile; retrying with the old name would
            // undo that choice.
            name = settings.CurrentConfigName();
            continue;
        }
    }
    WriteLog(QStringLiteral("Connected to \"") + settings.CurrentConfigName() + u'"', kReconnect);
    // Outside the try block: an exception here reaches the caller without another attempt.
    // EndReconnect follows only afterwards, when the guard goes out of scope.
    AfterConnected();
    return true;
}

void TTbCore::ReinitMainConnectionSettings()
{
    if (IMainConnection* connection = GetMainConnection())
        connection->UpdateBridgeSettingsFromConfig();
}

// The true flag allows ARead to run again after a lost link, so it must bear being repeated from
// its start. The link is reopened directly, without ReconnectMainConnection: profile, observers
// and generation stay as they are.
void TTbCore::RunRead(const std::function<void()>& ARead)
{
    IMainConnection* connection = GetMainConnection();
    RunWithReconnect(
        *FLoss, connection ? connection->ComponentName() : QString(), true,
        [connection] {
            connection->Disconnect();
            connection->Connect();
        },
        ARead);
}

// Passes false, so AWrite is not repeated: the server may have carried it out before the link
// broke, and a second run could apply it twice.
void TTbCore::RunWrite(const std::function<void()>& AWrite)
{
    IMainConnection* connection = GetMainConnection();
    RunWithReconnect(
        *FLoss, connection ? connection->ComponentName() : QString(), false,
        [connection] {
            connection->Disconnect();
            connection->Connect();
        },
        AWrite);
}

TConnectionLossUi TTbCore::LossUi()
{
    TConnectionLossUi ui;
    ui.ShowCaption = [](const QString& ACaption) { TfmConnectionSplash::ShowSplash(ACaption); };
    ui.UpdateCaption = [](const QString& ACaption) {
        TfmConnectionSplash::UpdateCaption(ACaption);
    };
    ui.HideCaption = [] { TfmConnectionSplash::HideSplash(); };
    ui.AskLostConnection = [] {
        enum { OpenPreferences = 1, TryReconnect = 2, CloseProgram = 3 };
        const int answer = CoreQuestion(Constants().GetDisplayProjectName(),
            QStringLiteral("Lost connection to MySQL server"),
            {{QStringLiteral("Open Preferences"), OpenPreferences},
                {QStringLiteral("Try Reconnect"), TryReconnect},
                {QStringLiteral("Close Program"), CloseProgram}},
            OpenPreferences, CloseProgram, 60, TryReconnect, TCoreIcon::Error);
        if (answer == OpenPreferences)
            return TLostConnectionAnswer::OpenPreferences;
        if (answer == CloseProgram)
            return TLostConnectionAnswer::CloseProgram;
        // Any answer other than the two above counts as another try.
        return TLostConnectionAnswer::TryReconnect;
    };
    ui.PreferencesChangedDatabase = [] {
        // The check for changed database settings is made only after the dialog was accepted.
        return ShowPreferencesDialog({}) && PreferencesChangedDatabaseSettings();
    };
    ui.ScheduleReconnect = [this] {
        // Runs later from the event loop, once the current call has returned. With the core as
        // context object, the timer does not fire after the core is destroyed.
        QTimer::singleShot(100, this, [this] {
            // A timer's call: what the reconnect throws ends here.
            try {
                ReconnectMainConnection({});
            } catch (const std::exception& E) {
                LogException(E, QStringLiteral("TTbCore.ReconnectMainConnection()"));
            }
        });
    };
    return ui;
}

}  // namespace tb
