/*
 * Leads the user page by page from a store's address to a saved profile, which connects either
 * straight to MySQL or through a bridge file uploaded over FTP. Values live in the page controls
 * and in three records; FillControls and ReadControlsInto copy between them, and the tests work on
 * the records. DefaultNextPage checks the current page and moves on through GoTo, which runs the
 * new page's entry action. A test is skipped when its record equals the one that last succeeded.
 * Network work runs in WizardRunStep while the GUI thread shows a splash. The profile is written
 * in done, on the last page.
 */
#include "connsetup/ui/ConnectionWizard.h"

#include "app/AppSettings.h"
#include "app/BigButtonManager.h"
#include "app/ConnectionSplash.h"
#include "app/Constants.h"
#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/ScreenshotTour.h"
#include "connsetup/BridgeFile.h"
#include "connsetup/ConnectionChecker.h"
#include "connsetup/WizardFtpSteps.h"
#include "connsetup/WizardRules.h"
#include "connsetup/WizardTexts.h"
#include "connsetup/ui/ConnectionWizardControls.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TbEnvironment.h"
#include "model/ConnectionWizardHook.h"
#include "platform/curl/InternetUtils.h"
#include "settings/ConfigItem.h"
#include "settings/FileTransferService.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

namespace tb {

namespace {

using namespace Qt::StringLiterals;

// Compared without regard to case in showEvent: a quick setup that starts from this profile also
// shows the name page.
const QString kWizardSandboxName = u"Sandbox (Sample Data)"_s;
const QString kWizardLogMethod = u"TfmConnectionWizard"_s;

// A static inside the function exists from the first call on, whatever the order in which files
// are initialised. It stays empty until SetWizardClass fills it.
TfmConnectionWizard::TWizardClass& WizardClassSlot()
{
    static TfmConnectionWizard::TWizardClass slot;
    return slot;
}

// Leaves out empty parts, so a test that gave no error text causes no blank line: "A", "" and "B"
// become two lines.
QString WizardJoinLines(const QStringList& ALines)
{
    QStringList lines;
    for (const QString& line : ALines)
        if (!line.isEmpty())
            lines << line;
    return lines.join(u'\n');
}

// Falls back when the text is not a whole number: " 22 " gives 22, while "22a" and an empty field
// give ADefault. The range is not checked, so 0 and negative numbers pass.
int WizardIntOf(const QString& AText, int ADefault)
{
    bool ok = false;
    const int value = AText.trimmed().toInt(&ok);
    return ok ? value : ADefault;
}

// Steps running now (GUI thread): a posted action must not start a step
// from inside the splash's event loop of another one.
int gWizardStepsRunning = 0;

// Runs AWork off the GUI thread under the connecting splash; an exception
// of the work becomes a failed step with its text.
TWizardStepResult WizardRunStep(
    const QString& ACaption, const std::function<TWizardStepResult()>& AWork)
{
    // AWork must not touch widgets, as it runs on another thread. It may hold references to the
    // caller's local variables, because this function returns after the work has ended.
    TWizardStepResult result;
    ++gWizardStepsRunning;
    // Counts down however the step ends; a step left in the count would keep the queued database
    // list in PageEntered from being fetched.
    const TScopeExit running([] { --gWizardStepsRunning; });
    try {
        TfmConnectionSplash::RunWithSplash(ACaption, [&result, &AWork] { result = AWork(); });
    } catch (const std::exception& error) {
        result.Ok = false;
        result.Message = ExceptionText(error);
        LogException(error, kWizardLogMethod + u".RunStep"_s);
    }
    return result;
}

}  // namespace

TfmConnectionWizard::TfmConnectionWizard(QWidget* AOwner, bool AOnlyNewConnectionMode)
    : TfmBaseWizard(AOwner), FOnlyNewConnectionMode(AOnlyNewConnectionMode),
      FHttpSteps(std::make_unique<TWizardHttpSteps>()),
      FFtpSteps(std::make_unique<TWizardFtpSteps>()),
      FBridgeFile(std::make_unique<TPreparedBridgeFile>()), FControls(std::make_unique<TControls>())
{
    setObjectName(u"fmConnectionWizard"_s);
    setWindowTitle(u"Connection Wizard"_s);
    resize(680, 520);
    CancelMessageConfirmation = kcvCloseWizardQuestion;
    FFTPSettingsWiz.SetDefaultValue();
    FDirectSettingsWiz.SetDefaultValue();
    FBridgeSettingsWiz.SetDefaultValue();
    // These three hold the settings that last passed a test. Next compares the current records
    // with them and tests again only after a difference.
    FLastSuccessFTPSettings.SetDefaultValue();
    FLastSuccessDirectSettings.SetDefaultValue();
    FLastSuccessBridgeSettings.SetDefaultValue();
    // The wizard's own FTP defaults: password login, 10 s, 775 for both.
    for (TFTPSettingsWiz* record : {&FFTPSettingsWiz, &FWizardNewConfigState.FTP}) {
        // Set in the live record and in the snapshot for new stores, because
        // CreateNewStoreConnection replaces the former with the latter and would lose these
        // defaults otherwise.
        record->FTPClientSettings.AuthType = TAuthType::atByPassword;
        record->FTPClientSettings.ConnectTimeout = 10;
        record->FTPClientSettings.FolderPermissions = u"775"_s;
        record->FTPClientSettings.FilePermissions = u"775"_s;
    }
    // The order counts: the pages create the controls that the calls below connect, fill and
    // caption.
    BuildPages();
    ConnectButtons();
    // Whichever way a page became current, its buttons follow the rules.
    connect(pcWizardMain(), &QTabWidget::currentChanged, this, [this] { UpdateButtons(); });
    FillControls();
    SetEditedConfigName(FEditedConfigName);
    UpdateButtons();
}

// Defaulted in this file, where the headers of the types held by the unique_ptr members are
// included.
TfmConnectionWizard::~TfmConnectionWizard() = default;

void TfmConnectionWizard::SetWizardClass(TWizardClass AClass)
{
    WizardClassSlot() = std::move(AClass);
}

// Makes the class set by SetWizardClass, or the plain wizard when none was set. The caller owns
// the result.
std::unique_ptr<TfmConnectionWizard> TfmConnectionWizard::CreateInstance(
    QWidget* AOwner, bool AOnlyNew)
{
    if (const TWizardClass& make = WizardClassSlot())
        return make(AOwner, AOnlyNew);
    return std::make_unique<TfmConnectionWizard>(AOwner, AOnlyNew);
}

// Also writes the name into the description of the welcome page's button, so the pages must have
// been built before.
void TfmConnectionWizard::SetEditedConfigName(const QString& AValue)
{
    FEditedConfigName = AValue;
    const QString hint = kcvCurrentConnectionIs + u" \""_s + AValue + u'"' + kcvClickToModify;
    FControls->btnChangeCurrent->SetDescription(hint);
}

// Adds one folder to the wizard's list and hands the whole list to the FTP steps again, so
// repeated calls add up.
void TfmConnectionWizard::AddFTPDirectoryForTest(const QString& AFolder)
{
    FFTPDirectoryList << AFolder;
    FFtpSteps->FTPDirectoryForTest = FFTPDirectoryList;
}

// The name field counts when the name page is part of the run, that is for a new profile or a
// forced name step. In other runs the profile keeps the name it was opened with.
QString TfmConnectionWizard::ConfigNameWiz() const
{
    if (IsNewConfiguration() || FForceShowConfigNameStep)
        return FControls->edConfigName->text().trimmed();
    return FEditedConfigName;
}

bool TfmConnectionWizard::RetrieveData() const
{
    return FControls->cbRetrieveData->isChecked();
}

void TfmConnectionWizard::RefreshProgress(int, int)
{
    // The header shows no step points (the base drew them while it was built).
    HideProgress();
}

// ---------------------------------------------------------------------------
// Start and navigation

void TfmConnectionWizard::showEvent(QShowEvent* AEvent)
{
    // Chooses the first page on the first show. It waits until then because the edited name and
    // the quick mode are set after construction.
    TfmBaseWizard::showEvent(AEvent);
    // A window can be shown more than once; a later show must not throw the user back to the first
    // page.
    if (FStarted)
        return;
    FStarted = true;
    try {
        FForceShowConfigNameStep = FQuickConfigMode
            && FEditedConfigName.compare(kWizardSandboxName, Qt::CaseInsensitive) == 0;
        // The only-new and quick modes skip the welcome page and go to the store URL; otherwise
        // the user picks on the welcome page.
        if (FOnlyNewConnectionMode)
            CreateNewStoreConnection();
        else if (FQuickConfigMode)
            ChangeCurrentConnectionSettings();
        else
            UpdateButtons();
    } catch (...) {
        LogException(std::current_exception(), kWizardLogMethod + u".FormShow"_s);
    }
}

// PageEntered uses these flags to do its automatic work once per run. Without the reset a second
// run in the same window would detect nothing and fetch no list.
void TfmConnectionWizard::ResetRunFlags()
{
    FControls->HostAutodetected = false;
    FControls->LoginAutodetected = false;
    FControls->DatabaseListRequested = false;
}

// Starts a run for a new profile from the snapshot, not from bare defaults: a user who went back
// to the welcome page finds the earlier entries again.
void TfmConnectionWizard::CreateNewStoreConnection()
{
    FConfigurationState = TConfigurationState::csNew;
    FHttps = {};
    FFTPSettingsWiz = FWizardNewConfigState.FTP;
    FDirectSettingsWiz = FWizardNewConfigState.Direct;
    FBridgeSettingsWiz = FWizardNewConfigState.Bridge;
    // An empty name makes EnsureBridgeFileName draw a fresh one, so a new store does not take over
    // the file name of the profile edited before.
    FSecuredBridgeFileName.clear();
    ResetRunFlags();
    FillControls();
    GoTo(FStoreUrlPage);
}

// Loads the edited profile into local records first and copies them to the members after the
// question, so cancelling leaves the wizard as it was.
void TfmConnectionWizard::ChangeCurrentConnectionSettings()
{
    TDirectSettingsWiz direct;
    TFTPSettingsWiz ftp;
    TBridgeSettingsWiz bridge;
    TWizardHttpsOptions https;
    direct.SetDefaultValue();
    ftp.SetDefaultValue();
    bridge.SetDefaultValue();
    if (TConfigItem* item = ManagerSettings().GetConfigItemByName(FEditedConfigName))
        LoadWizardFromConfigItem(*item, direct, ftp, bridge, https);
    const TSettingsWizState& snapshot = FWizardEditConfigState;
    // Asks only if an earlier visit left a snapshot and at least one of its three records differs
    // from the saved profile; otherwise there is nothing to choose.
    if (!snapshot.IsEmpty()
        && (!snapshot.EqualsSettings(ftp) || !snapshot.EqualsSettings(direct)
            || !snapshot.EqualsSettings(bridge))) {
        const int answer = ShowMessageDlgEx(kcvLoadSavedQuestion, TMsgDlgType::mtConfirmation,
            {MsgDlgBtnExCaption(TMsgDlgBtn::mbYes, kcvLoadSaved),
                MsgDlgBtnExCaption(TMsgDlgBtn::mbNo, kcvProceedWithChanges),
                TMsgDlgBtnEx(TMsgDlgBtn::mbCancel)});
        // Yes keeps the values just loaded from the profile, No takes the unsaved ones from the
        // snapshot, and any other answer ends the method before a member has changed.
        if (answer == mrNo) {
            ftp = snapshot.FTP;
            direct = snapshot.Direct;
            bridge = snapshot.Bridge;
        } else if (answer != mrYes) {
            return;
        }
    }
    FConfigurationState = TConfigurationState::csEdit;
    FFTPSettingsWiz = ftp;
    FDirectSettingsWiz = direct;
    FBridgeSettingsWiz = bridge;
    FHttps = https;
    // The wizard knows two kinds: anything that is not a bridge is edited as a direct connection.
    if (TConfigItem* item = ManagerSettings().GetConfigItemByName(FEditedConfigName))
        FConnectionType = item->DatabaseConnectionType() == TDatabaseConnectionType::dctBridge
            ? TDatabaseConnectionType::dctBridge
            : TDatabaseConnectionType::dctDirect;
    // Takes the file name out of the profile's bridge address, so an upload goes to the same file
    // and the saved address stays valid.
    FSecuredBridgeFileName = BridgeFileNameOfUrl(bridge.BridgeSettings.BridgeURL);
    ResetRunFlags();
    FillControls();
    GoTo(FStoreUrlPage);
}

// Both kinds continue with the FTP page; DefaultNextPage separates them after it.
void TfmConnectionWizard::ChooseConnectionType(TDatabaseConnectionType AType)
{
    FConnectionType = AType;
    GoTo(FFtpPage);
}

// The entry action comes last because it may set the focus or run a test, and both need the page
// to be current already. Going back avoids this method on purpose.
void TfmConnectionWizard::GoTo(QWidget* APage)
{
    SetCurrPage(APage);
    UpdateButtons();
    PageEntered(APage);
}

// The store connection page has no Next, as its choice of a kind moves on by itself. Back is
// blocked on the store URL page in the modes that skipped the welcome page, since there is nothing
// before it.
void TfmConnectionWizard::UpdateButtons()
{
    QWidget* page = CurrPage();
    const bool welcome = page == tsWelcome();
    AllowNext = page != FStoreConnectionPage;
    AllowBack = !welcome && page != tsFinish()
        && !(page == FStoreUrlPage && (FOnlyNewConnectionMode || FQuickConfigMode));
    bbNext()->setVisible(!welcome);
    bbBack()->setVisible(!welcome);
    UpdateActions();
}

// Most branches share one pattern: stop at an empty field, read the controls, test unless the
// settings already passed, then move on. When a test fails the page stays, so the user can correct
// the entry.
void TfmConnectionWizard::DefaultNextPage()
{
    QWidget* page = CurrPage();
    TControls& c = *FControls;
    const bool isNew = IsNewConfiguration();
    // An edited profile keeps its name and goes straight to the last page; a new one, or the
    // sample profile in quick mode, passes the name page first.
    QWidget* afterName = isNew || FForceShowConfigNameStep ? FConfigNamePage : tsFinish();
    if (page == FStoreUrlPage) {
        if (StoreUrlUnchanged() || TestStoreUrl(false))
            GoTo(FStoreConnectionPage);
    } else if (page == FFtpPage) {
        if (!FtpFieldsFilled())
            return;
        ReadControlsInto(false);
        // The root check is included, so the folder has been tested as well before later steps
        // upload into it.
        if (!FFTPSettingsWiz.Equals(FLastSuccessFTPSettings) && !TestFtp(true, false))
            return;
        if (IsBridgeConnection()) {
            GoTo(FBridgeLoginPage);
            return;
        }
        // Fetched once and kept for the autodetection on the next pages. Its outcome is not asked
        // for: without it the user types the database values.
        if (!FStoreConfig)
            ConfigureStoreConnection();
        GoTo(FDbHostPage);
    } else if (page == FDbHostPage) {
        if (c.edDbHost->text().trimmed().isEmpty()) {
            ShowNotSpecifiedHint(c.edDbHost, u"Host address"_s);
            return;
        }
        ReadControlsInto(false);
        // Compares the host part alone, so a changed password does not cause another host test;
        // the login and database pages compare their own parts.
        if (FDirectSettingsWiz.EqualsHostSettings(FLastSuccessDirectSettings)
            || TestDatabase(TDbTest::Host, false))
            GoTo(FDbLoginPage);
        else
            c.edDbHost->setFocus();
    } else if (page == FDbLoginPage) {
        if (c.edDbUser->text().trimmed().isEmpty()) {
            ShowNotSpecifiedHint(c.edDbUser, u"Database user"_s);
            return;
        }
        ReadControlsInto(false);
        if (FDirectSettingsWiz.EqualsLoginSettings(FLastSuccessDirectSettings)
            || TestDatabase(TDbTest::Login, false))
            GoTo(FDbNamePage);
        else
            c.edDbUser->setFocus();
    } else if (page == FDbNamePage) {
        if (c.cbDatabase->currentText().trimmed().isEmpty()) {
            ShowNotSpecifiedHint(c.cbDatabase, u"Database"_s);
            return;
        }
        ReadControlsInto(false);
        // Moves on if the settings are unchanged since their last success; otherwise the full
        // database test must pass first.
        if (!FDirectSettingsWiz.EqualsDatabaseSettings(FLastSuccessDirectSettings)
            && !TestDatabase(TDbTest::Database, false)) {
            c.cbDatabase->setFocus();
            return;
        }
        // Suggests a name before the name page opens; a name that is already in the field stays.
        if (isNew)
            ApplyDefaultConfigName(false);
        GoTo(afterName);
    } else if (page == FBridgeLoginPage) {
        if (c.edBridgeLogin->text().trimmed().isEmpty()) {
            ShowNotSpecifiedHint(c.edBridgeLogin, u"Login"_s);
            return;
        }
        if (c.edBridgePassword->text().isEmpty()) {
            ShowNotSpecifiedHint(c.edBridgePassword, u"Password"_s);
            return;
        }
        // The upload has to succeed before the store can be asked for its settings, as the
        // uploaded file gives the answer. A failure shows its message and keeps the page.
        if (!UploadBridgeFile(false))
            return;
        // The table prefix as the shop reports it, when it tells.
        if (RequestStoreConfig(true, true))
            c.edBridgePrefix->setText(FStoreConfig->database_table_prefix);
        GoTo(FBridgeCompletePage);
    } else if (page == FBridgeCompletePage) {
        if (!BridgeRequiredFieldsFilled())
            return;
        ReadControlsInto(false);
        // Tested silently first; on failure the balloon at the address field gives the reason and
        // the page stays.
        if (!FBridgeSettingsWiz.Equals(FLastSuccessBridgeSettings)) {
            if (!TestBridge(true)) {
                TestBridgeSilentlyWithBalloon();
                return;
            }
        }
        if (isNew)
            ApplyDefaultConfigName(false);
        GoTo(afterName);
    } else if (page == FConfigNamePage) {
        if (CheckConfigNameField(false))
            GoTo(tsFinish());
    } else {
        // The remaining pages follow the base wizard's own order.
        TfmBaseWizard::DefaultNextPage();
        UpdateButtons();
    }
}

// Goes back along the path DefaultNextPage took. No field is checked and no test is run, so
// incomplete entries do not hold the user on a page.
void TfmConnectionWizard::DefaultPrevPage()
{
    QWidget* page = CurrPage();
    QWidget* target = nullptr;
    if (page == FStoreUrlPage) {
        // Keeps the entries of this run, because the two starts on the welcome page fill the
        // records anew.
        StoreSnapshot();
        target = tsWelcome();
    } else if (page == FStoreConnectionPage) {
        target = FStoreUrlPage;
    } else if (page == FFtpPage) {
        target = FStoreConnectionPage;
    } else if (page == FDbHostPage || page == FBridgeLoginPage) {
        target = FFtpPage;
    } else if (page == FDbLoginPage) {
        target = FDbHostPage;
    } else if (page == FDbNamePage) {
        target = FDbLoginPage;
    } else if (page == FBridgeCompletePage) {
        target = FBridgeLoginPage;
    } else if (page == FConfigNamePage) {
        // Both kinds meet on the name page, so the way back depends on the kind chosen.
        target = IsBridgeConnection() ? FBridgeCompletePage : FDbNamePage;
    }
    if (target) {
        // Coming back to a page runs no entry action: what the user typed stays.
        SetCurrPage(target);
        UpdateButtons();
    }
}

// Runs when a page is reached through GoTo: fills empty fields, starts the automatic detection or
// test and sets the focus. An exception is logged and leaves the page usable.
void TfmConnectionWizard::PageEntered(QWidget* APage)
{
    TControls& c = *FControls;
    try {
        if (APage == FStoreUrlPage) {
            const QString bridgeUrl = c.edBridgeURL->text().trimmed();
            // A profile may hold a bridge address but no store address. The folder of the bridge
            // file is then taken: "shop/store/b.php" gives "shop/store/".
            if (c.edStoreURL->text().trimmed().isEmpty() && !bridgeUrl.isEmpty()) {
                const qsizetype slash = bridgeUrl.lastIndexOf(u'/');
                c.edStoreURL->setText(slash > 0 ? bridgeUrl.left(slash + 1) : bridgeUrl);
            }
            c.edStoreURL->setFocus();
        } else if (APage == FFtpPage) {
            // Offers the store's host as the FTP server, but only for an empty field, so a typed
            // server is kept.
            if (c.edFtpServer->text().trimmed().isEmpty()) {
                const QUrl url(BridgeUrlOf(StoreUrlText(), QString()));
                c.edFtpServer->setText(url.host());
            }
            c.edFtpServer->setFocus();
        } else if (APage == FDbHostPage) {
            c.gbSsh->setVisible(FDirectSettingsWiz.MySQLSettings.SSHSettings.Using);
            // isHidden reports the group's own setting, whereas isVisible would also be false
            // while a parent is not yet on screen.
            c.btnDbHostAdvanced->setText(ConnectionWizardAdvancedCaption(!c.gbSsh->isHidden()));
            c.btnAutodetectHost->setVisible(FStoreConfig.has_value());
            // The flag is set before the detection, so a host that the user clears later is not
            // filled in again during the same run.
            if (c.edDbHost->text().trimmed().isEmpty() && FStoreConfig && !c.HostAutodetected) {
                c.HostAutodetected = true;
                Autodetect(TDbTest::Host);
            }
            c.edDbHost->setFocus();
        } else if (APage == FDbLoginPage) {
            c.btnAutodetectLogin->setVisible(FStoreConfig.has_value());
            // One missing value is enough, and both are then replaced by the store's own pair,
            // since a user name and a password from different sources would not fit together.
            if ((c.edDbUser->text().isEmpty() || c.edDbPassword->text().isEmpty()) && FStoreConfig
                && !c.LoginAutodetected) {
                c.LoginAutodetected = true;
                Autodetect(TDbTest::Login);
            }
            c.edDbUser->setFocus();
        } else if (APage == FDbNamePage) {
            c.btnAutodetectDatabase->setVisible(FStoreConfig.has_value());
            // The list is fetched without a click only if there is none yet and it was not
            // requested in this run; the button can fetch it again at any time.
            if (c.cbDatabase->count() == 0 && !c.DatabaseListRequested) {
                c.DatabaseListRequested = true;
                // After the page is painted, so that the user sees where the list goes.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // Checked when the queued call finally runs: the user may have left the
                        // page, or another step may be open. The request is then dropped.
                        if (CurrPage() == FDbNamePage && gWizardStepsRunning == 0)
                            TestDatabase(TDbTest::List, false);
                    },
                    Qt::QueuedConnection);
            }
            c.cbDatabase->setFocus();
        } else if (APage == FBridgeLoginPage) {
            // Generates only if both fields are empty, so a half-typed login is not overwritten.
            if (c.edBridgeLogin->text().isEmpty() && c.edBridgePassword->text().isEmpty())
                GenerateBridgeLogin();
            c.edBridgeLogin->setFocus();
        } else if (APage == FBridgeCompletePage) {
            // Removes the red border that BridgeRequiredFieldsFilled may have drawn on an earlier
            // visit.
            for (QLineEdit* edit : {c.edBridgeURL, c.edLocalDatabase, c.edBlockSize})
                edit->setStyleSheet({});
            // Builds the address from the store URL and the file name the upload used; an address
            // from a profile is left alone.
            if (c.edBridgeURL->text().trimmed().isEmpty()) {
                EnsureBridgeFileName();
                c.edBridgeURL->setText(BridgeUrlOf(StoreUrlText(), FSecuredBridgeFileName));
            }
            // The caller demands the retrieval, so the box is ticked and locked.
            if (FForceRetrieveBridgeData) {
                c.cbRetrieveData->setChecked(true);
                c.cbRetrieveData->setEnabled(false);
            }
            ReadControlsInto(false);
            // Tests on arrival so that a wrong address shows at once. A failure gives a balloon
            // but does not leave the page.
            if (!FBridgeSettingsWiz.Equals(FLastSuccessBridgeSettings) && !TestBridge(true))
                TestBridgeSilentlyWithBalloon();
        } else if (APage == FConfigNamePage) {
            if (c.edConfigName->text().trimmed().isEmpty()) {
                if (IsNewConfiguration())
                    ApplyDefaultConfigName(true);
                else
                    c.edConfigName->setText(FEditedConfigName);
            }
            c.edConfigName->setFocus();
        } else if (APage == tsFinish()) {
            // Read once more, with a bridge login generated where it is missing, so the summary
            // shows the values that are about to be saved.
            ReadControlsInto(true);
            c.memoSummary->setPlainText(SummaryLines().join(u'\n'));
        }
    } catch (...) {
        LogException(std::current_exception(), kWizardLogMethod + u".PageEntered"_s);
    }
}

// ---------------------------------------------------------------------------
// Records and controls

QString TfmConnectionWizard::StoreUrlText() const
{
    return FControls->edStoreURL->text().trimmed();
}

// Copies the records into the controls and overwrites what stood there. Fields that derive from
// others are updated at the end, when all values are in place.
void TfmConnectionWizard::FillControls()
{
    TControls& c = *FControls;
    const TFTPClientSettings& ftp = FFTPSettingsWiz.FTPClientSettings;
    const TMySQLSettings& mysql = FDirectSettingsWiz.MySQLSettings;
    const TBridgeSettings& bridge = FBridgeSettingsWiz.BridgeSettings;
    c.edStoreURL->setText(FDirectSettingsWiz.StoreURL);
    {
        // Holds back the change signal, so that nothing reacts to the new protocol while the other
        // FTP fields still show old values.
        const QSignalBlocker block(c.cbFtpProtocol);
        c.cbFtpProtocol->setCurrentIndex(int(ftp.FileProtocol));
    }
    c.cbFtpSslVersion->setCurrentIndex(int(ftp.FSslVersion));
    c.cbFtpCiphers->setCurrentIndex(int(ftp.FSftpCiphers));
    c.edFtpServer->setText(ftp.Server);
    c.edFtpPort->setText(QString::number(ftp.Port));
    c.edFtpUser->setText(ftp.Username);
    c.cbFtpAuth->setCurrentIndex(ftp.AuthType == TAuthType::atByKeyFile ? 1 : 0);
    c.edFtpPassword->setText(ftp.Password);
    c.cbFtpPassive->setChecked(ftp.PassiveMode);
    c.edFtpTimeout->setText(QString::number(ftp.ConnectTimeout));
    c.edFolderPermissions->setText(ftp.FolderPermissions);
    c.edFilePermissions->setText(ftp.FilePermissions);
    c.edFtpDirectory->setText(FFTPSettingsWiz.FDirectory);
    c.edDbHost->setText(mysql.Server);
    c.edDbPort->setText(QString::number(mysql.Port));
    c.edDbUser->setText(mysql.Username);
    c.edDbPassword->setText(mysql.Password);
    // Emptying the list also makes PageEntered fetch it again for the new settings; the name is
    // then set as free text.
    c.cbDatabase->clear();
    c.cbDatabase->setEditText(mysql.Database);
    c.edDbPrefix->setText(mysql.Prefix);
    c.edBridgeLogin->setText(bridge.Login);
    c.edBridgePassword->setText(bridge.Password);
    c.edBridgeURL->setText(bridge.BridgeURL);
    c.edLocalDatabase->setText(bridge.Database);
    c.edBridgePrefix->setText(bridge.Prefix);
    c.edBlockSize->setText(QString::number(bridge.BlockSize));
    // The direct record's name goes first; the bridge record's name is used when that one is
    // empty.
    c.edConfigName->setText(FDirectSettingsWiz.ConfigName.isEmpty()
            ? FBridgeSettingsWiz.ConfigName
            : FDirectSettingsWiz.ConfigName);
    FillFrames();
    c.btnTestHost->setEnabled(!mysql.Server.trimmed().isEmpty());
    c.btnTestLogin->setEnabled(!mysql.Username.trimmed().isEmpty());
    c.btnTestDatabase->setEnabled(!mysql.Database.trimmed().isEmpty());
    UpdateFtpControls();
    UpdateHttpsFrameVisibility();
}

// Copies the controls into the records, the counterpart of FillControls. With AGenerateBridgeLogin
// an empty bridge login or password is made up first and written into its field, so the user sees
// what is used.
void TfmConnectionWizard::ReadControlsInto(bool AGenerateBridgeLogin)
{
    TControls& c = *FControls;
    TFTPClientSettings& ftp = FFTPSettingsWiz.FTPClientSettings;
    ftp.FileProtocol = FtpProtocolOfControls();
    // A combo box without a selection reports -1; max turns that into the first value before the
    // cast.
    ftp.FSslVersion = TSSLVersion(std::max(0, c.cbFtpSslVersion->currentIndex()));
    ftp.FSftpCiphers = TSftpCiphers(std::max(0, c.cbFtpCiphers->currentIndex()));
    ftp.Server = c.edFtpServer->text().trimmed();
    // An unreadable port becomes the default of the chosen protocol, which is why the protocol is
    // read first.
    ftp.Port = WizardIntOf(c.edFtpPort->text(),
        ftp.FileProtocol == TFileProtocol::fpSFTP ? SFTPDefaultPort : FTPDefaultPort);
    ftp.Username = c.edFtpUser->text().trimmed();
    // A key file counts for SFTP alone: with another protocol the record says password, even if
    // the box still stands on the key.
    ftp.AuthType = ftp.FileProtocol == TFileProtocol::fpSFTP && c.cbFtpAuth->currentIndex() == 1
        ? TAuthType::atByKeyFile
        : TAuthType::atByPassword;
    ftp.Password = c.edFtpPassword->text();
    ftp.PassiveMode = c.cbFtpPassive->isChecked();
    ftp.ConnectTimeout = WizardIntOf(c.edFtpTimeout->text(), 10);
    ftp.FolderPermissions = c.edFolderPermissions->text().trimmed();
    ftp.FilePermissions = c.edFilePermissions->text().trimmed();
    // The proxy counts only while the user can see it.
    if (c.gbFtpAdvanced->isHidden())
        ftp.Proxy.Using = false;
    FFTPSettingsWiz.SetDirectory(c.edFtpDirectory->text());

    const QString name = c.edConfigName->text().trimmed();
    // Both records get the name, so it is right whichever kind is saved.
    FDirectSettingsWiz.ConfigName = name;
    FDirectSettingsWiz.StoreURL = StoreUrlText();
    FDirectSettingsWiz.MySQLVersion = u"direct"_s;
    TMySQLSettings& mysql = FDirectSettingsWiz.MySQLSettings;
    mysql.Server = c.edDbHost->text().trimmed();
    mysql.Port = WizardIntOf(c.edDbPort->text(), MySQLDefaultPort);
    mysql.Username = c.edDbUser->text().trimmed();
    mysql.Password = c.edDbPassword->text();
    mysql.Database = c.cbDatabase->currentText().trimmed();
    mysql.Prefix = c.edDbPrefix->text().trimmed();

    FBridgeSettingsWiz.ConfigName = name;
    TBridgeSettings& bridge = FBridgeSettingsWiz.BridgeSettings;
    if (AGenerateBridgeLogin) {
        if (c.edBridgeLogin->text().trimmed().isEmpty())
            c.edBridgeLogin->setText(GetWindowsUserName());
        if (c.edBridgePassword->text().isEmpty())
            c.edBridgePassword->setText(RandomBridgePassword());
    }
    bridge.Login = c.edBridgeLogin->text().trimmed();
    bridge.Password = c.edBridgePassword->text();
    bridge.BridgeURL = c.edBridgeURL->text().trimmed();
    bridge.Database = c.edLocalDatabase->text().trimmed();
    bridge.Prefix = c.edBridgePrefix->text().trimmed();
    // Unreadable text keeps the block size the record already has, not a fixed default.
    bridge.BlockSize = WizardIntOf(c.edBlockSize->text(), bridge.BlockSize);
    ReadFrames();
}

// New and edited profiles have separate snapshots, so the entries for a new store do not turn up
// in the profile being edited, or the other way round.
void TfmConnectionWizard::StoreSnapshot()
{
    ReadControlsInto(false);
    TSettingsWizState& state =
        IsNewConfiguration() ? FWizardNewConfigState : FWizardEditConfigState;
    state.FTP = FFTPSettingsWiz;
    state.Direct = FDirectSettingsWiz;
    state.Bridge = FBridgeSettingsWiz;
}

// Whether the summary may show a password follows the "show password" box next to its field, for
// each of the three on its own.
QStringList TfmConnectionWizard::SummaryLines() const
{
    const TControls& c = *FControls;
    TWizardSummaryOptions options;
    options.ShowDbPassword = c.cbDbShowPassword->isChecked();
    options.ShowFtpPassword = c.cbFtpShowPassword->isChecked();
    options.ShowBridgePassword = c.cbBridgeShowPassword->isChecked();
    return WizardSummary(FConnectionType, ConfigNameWiz(), FDirectSettingsWiz, FBridgeSettingsWiz,
        FFTPSettingsWiz, FSecuredBridgeFileName, options);
}

// Built from the bridge record and FHttps, not from the widgets, so a caller that needs fresh
// entries runs ReadControlsInto first, as TestStoreUrl does.
THTTPClientSettings TfmConnectionWizard::HttpSettingsOfControls() const
{
    THTTPClientSettings settings;
    settings.Proxy = FBridgeSettingsWiz.BridgeSettings.Proxy;
    settings.SSLVersion = SSLVersionFromInteger(FHttps.SslVersion);
    settings.UseSNI = FHttps.ServerNameIndication;
    return settings;
}

// Hands the HTTP steps their settings on the GUI thread, before the work starts on another one.
// Each caller runs it right before its step, so no old proxy or certificate setting is used.
void TfmConnectionWizard::PrepareHttpSteps()
{
    FHttpSteps->HttpSettings = HttpSettingsOfControls();
    FHttpSteps->Https = FHttps;
    // The certificates the program trusts for its other peers, the shop's
    // FTP server among them.
    FHttpSteps->CaFile = ServiceSetting(ServiceKeys::CaFile);
}

// Draws a random name once and keeps it: the upload, the bridge address and the store's request
// must all name the same file.
void TfmConnectionWizard::EnsureBridgeFileName()
{
    if (FSecuredBridgeFileName.isEmpty())
        FSecuredBridgeFileName = RandomBridgeFileName();
}

// Replaces both fields, whatever they hold. ReadControlsInto, in contrast, fills just the empty
// ones.
void TfmConnectionWizard::GenerateBridgeLogin()
{
    FControls->edBridgeLogin->setText(GetWindowsUserName());
    FControls->edBridgePassword->setText(RandomBridgePassword());
}

void TfmConnectionWizard::BridgeFieldEdited(QLineEdit* AEdit)
{
    QString text = AEdit->text();
    const qsizetype quote = text.lastIndexOf(u'\'');
    if (quote < 0)
        return;
    // setText would leave the cursor at the end, so its place is kept. With "ab'c" and the cursor
    // at 3, the text becomes "abc" and the cursor goes to 2; a cursor before the quote stays. The
    // program's own setText does not raise textEdited, so this slot is not called again.
    const int cursor = AEdit->cursorPosition();
    text.remove(quote, 1);
    AEdit->setText(text);
    AEdit->setCursorPosition(std::min<int>(cursor > quote ? cursor - 1 : cursor, int(text.size())));
    ShowHintInformation(AEdit, kcvFieldCannotContainQuote, QString(), false, 5);
}

bool TfmConnectionWizard::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == FControls->edConfigName && AEvent->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(AEvent)->text();
        // Keys without a character, such as the arrows, have an empty text and pass. Returning
        // true keeps the key from the field; CheckConfigNameField looks at the whole name later.
        if (text.size() == 1 && IsConfigNameCharForbidden(text.at(0))) {
            ShowHintInformation(FControls->edConfigName, kcvConfigNameForbiddenChars,
                ConfigNameForbiddenCharsHint(), false, 5);
            return true;
        }
    }
    return TfmBaseWizard::eventFilter(AWatched, AEvent);
}

// The buttons run the same tests as Next, but with the success message switched on, because here
// the page does not change to show that the test passed.
void TfmConnectionWizard::ConnectButtons()
{
    TControls& c = *FControls;
    c.edConfigName->installEventFilter(this);
    for (QLineEdit* edit : {c.edBridgeLogin, c.edBridgePassword})
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { BridgeFieldEdited(edit); });
    connect(c.btnTestStoreURL, &QPushButton::clicked, this, [this] { TestStoreUrl(true); });
    connect(c.btnTestFtp, &QPushButton::clicked, this, [this] {
        if (FtpFieldsFilled())
            TestFtp(true, true);
    });
    connect(c.btnFtpBrowse, &QPushButton::clicked, this, [this] { BrowseStoreRoot(); });
    connect(c.btnTestHost, &QPushButton::clicked, this, [this] {
        if (FControls->edDbHost->text().trimmed().isEmpty())
            ShowNotSpecifiedHint(FControls->edDbHost, u"Host address"_s);
        else
            TestDatabase(TDbTest::Host, true);
    });
    connect(c.btnTestLogin, &QPushButton::clicked, this, [this] {
        if (FControls->edDbUser->text().trimmed().isEmpty())
            ShowNotSpecifiedHint(FControls->edDbUser, u"Database user"_s);
        else
            TestDatabase(TDbTest::Login, true);
    });
    connect(c.btnTestDatabase, &QPushButton::clicked, this, [this] {
        if (FControls->cbDatabase->currentText().trimmed().isEmpty())
            ShowNotSpecifiedHint(FControls->cbDatabase, u"Database"_s);
        else
            TestDatabase(TDbTest::Database, true);
    });
    connect(c.btnGetDatabases, &QPushButton::clicked, this,
        [this] { TestDatabase(TDbTest::List, true); });
    connect(
        c.btnAutodetectHost, &QPushButton::clicked, this, [this] { Autodetect(TDbTest::Host); });
    connect(
        c.btnAutodetectLogin, &QPushButton::clicked, this, [this] { Autodetect(TDbTest::Login); });
    connect(c.btnAutodetectDatabase, &QPushButton::clicked, this,
        [this] { Autodetect(TDbTest::Database); });
    connect(c.btnGenerate, &QPushButton::clicked, this, [this] { GenerateBridgeLogin(); });
    connect(c.btnAutodetectPrefix, &QPushButton::clicked, this, [this] {
        // After a success FStoreConfig is set, since RequestStoreConfig returns true in no other
        // case; reading it here relies on that.
        if (RequestStoreConfig(false, true))
            FControls->edBridgePrefix->setText(FStoreConfig->database_table_prefix);
    });
    connect(c.btnTestBridge, &QPushButton::clicked, this, [this] {
        if (BridgeRequiredFieldsFilled())
            TestBridge(false);
    });
    connect(
        c.btnCheckConfigName, &QPushButton::clicked, this, [this] { CheckConfigNameField(true); });
}

// ---------------------------------------------------------------------------
// Checks and tests

void TfmConnectionWizard::ShowNotSpecifiedHint(QWidget* AControl, const QString& ACaption)
{
    ShowHintWarning(AControl, NotSpecifiedHintTitle(ACaption), kcvPleaseSpecifyIt);
    AControl->setFocus();
}

// Tells whether the last successful test still holds: the address, the proxy, the SSL version and
// the server name indication must all be the same. A single difference makes Next test again.
bool TfmConnectionWizard::StoreUrlUnchanged() const
{
    const THTTPClientSettings now = HttpSettingsOfControls();
    return FStoreUrlTested && !FTestStoreURL.isEmpty()
        && BridgeUrlOf(StoreUrlText(), QString()) == FTestStoreURL
        && now.Proxy.Equals(FTestHTTPClientSettings.Proxy)
        && FHttps.SslVersion == FTestHttps.SslVersion
        && FHttps.ServerNameIndication == FTestHttps.ServerNameIndication;
}

// Tests the address in the field and remembers the conditions of a success for StoreUrlUnchanged.
// The test may hand back a corrected address and may find that server name indication is needed.
bool TfmConnectionWizard::TestStoreUrl(bool AShowSuccess)
{
    TControls& c = *FControls;
    c.edStoreURL->setText(c.edStoreURL->text().trimmed());
    if (StoreUrlText().isEmpty()) {
        ShowNotSpecifiedHint(c.edStoreURL, u"Store URL"_s);
        return false;
    }
    ReadControlsInto(false);
    PrepareHttpSteps();
    const QString field = StoreUrlText();
    QString newField;
    bool sniSwitchedOn = false;
    const TWizardStepResult result = WizardRunStep(
        kcvVerifyingURL, [&] { return FHttpSteps->TestStoreUrl(field, newField, sniSwitchedOn); });
    // The corrected address replaces the typed one even if the test failed in the end.
    if (!newField.isEmpty())
        c.edStoreURL->setText(newField);
    // The option the test had to switch on is kept for the later requests and shown, so the user
    // sees the change.
    if (sniSwitchedOn) {
        FHttps.ServerNameIndication = true;
        ShowHttpsOptions();
    }
    FStoreUrlTested = result.Ok;
    if (!result.Ok) {
        // Forgets the earlier success, so that Next cannot pass on its strength.
        FTestStoreURL.clear();
        ShowMessageWarning(result.Message);
        c.edStoreURL->setFocus();
        return false;
    }
    // Taken from the field after a correction, so the corrected address counts as unchanged the
    // next time.
    FTestStoreURL = BridgeUrlOf(StoreUrlText(), QString());
    FTestHTTPClientSettings = HttpSettingsOfControls();
    FTestHttps = FHttps;
    if (AShowSuccess)
        ShowMessageInformation(kcvStoreURLIsValid);
    return true;
}

// Reports the first missing entry and sets the focus there. The order of the table is the order of
// the complaints.
bool TfmConnectionWizard::FtpFieldsFilled()
{
    TControls& c = *FControls;
    for (QLineEdit* edit : {c.edFtpServer, c.edFtpUser, c.edFtpDirectory})
        edit->setText(edit->text().trimmed());
    struct TCheck {
        QLineEdit* Edit;
        QString Caption;
        QString Log;
        bool Applies;
    };
    // Fields in the closed advanced group are not demanded, as the user could not see which one is
    // missing; ReadControlsInto puts defaults for an empty port or time-out.
    const bool advanced = !c.gbFtpAdvanced->isHidden();
    const TCheck checks[] = {
        {c.edFtpServer, u"Server address"_s, kcvFTPServerEmpty, true},
        {c.edFtpPort, u"Port"_s, kcvFTPPortEmpty, advanced},
        {c.edFtpTimeout, u"Time-out"_s, kcvFTPTimeoutEmpty, advanced},
        {c.edFolderPermissions, kcvForNewFolders, kcvFTPFolderPermissionsEmpty, advanced},
        {c.edFilePermissions, kcvForUploadedFiles, kcvFTPFilePermissionsEmpty, advanced},
        {c.edFtpUser, u"User name"_s, kcvFTPLoginEmpty, true},
    };
    for (const TCheck& check : checks) {
        if (check.Applies && check.Edit->text().trimmed().isEmpty()) {
            LogStr(check.Log, kWizardLogMethod);
            ShowNotSpecifiedHint(check.Edit, check.Caption);
            return false;
        }
    }
    ReadControlsInto(false);
    // Checked after the controls were read, because the key reaches the record through its frame.
    // It applies just while the key panel is shown.
    if (!c.pnlPrivateKeyFrame->isHidden()
        && FFTPSettingsWiz.FTPClientSettings.PrivateKey.isEmpty()) {
        LogStr(kcvFTPPrivateKeyNotLoaded, kWizardLogMethod);
        ShowNotSpecifiedHint(c.pnlPrivateKeyFrame, u"Private key"_s);
        return false;
    }
    return true;
}

// Tests the FTP login and, with ARootCheck, the store's folder. A success is remembered, so that
// Next and the upload can skip the same test.
bool TfmConnectionWizard::TestFtp(bool ARootCheck, bool AShowSuccess)
{
    TControls& c = *FControls;
    ReadControlsInto(false);
    // The store's configuration was fetched with the old settings and may belong to another
    // server, so it is dropped and asked for again when needed.
    if (!FFTPSettingsWiz.Equals(FLastSuccessFTPSettings))
        FStoreConfig.reset();
    const TFTPSettingsWiz settings = FFTPSettingsWiz;
    // The test may change the protocol by itself only for a new profile whose advanced settings
    // were not opened; otherwise the protocol is the user's choice.
    const bool protocolMoves = !c.FtpAdvancedOpened && IsNewConfiguration();
    TFileProtocol protocolAfter = settings.FTPClientSettings.FileProtocol;
    const TWizardStepResult result = WizardRunStep(kcvVerifyingConnection,
        [&] { return FFtpSteps->TestFtp(settings, ARootCheck, protocolMoves, protocolAfter); });
    // Reading the controls again brings the record in line with the protocol that worked, before
    // it is stored as the last success.
    if (protocolAfter != settings.FTPClientSettings.FileProtocol) {
        c.cbFtpProtocol->setCurrentIndex(int(protocolAfter));
        ReadControlsInto(false);
    }
    if (!result.Ok) {
        ShowMessageWarning(result.Message.isEmpty() ? kcvCannotConnectFTP : result.Message);
        return false;
    }
    FLastSuccessFTPSettings = FFTPSettingsWiz;
    // Without the root check Next must still run it.
    if (!ARootCheck)
        FLastSuccessFTPSettings.FDirectory.clear();
    if (AShowSuccess)
        ShowMessageInformation(kcvFTPConnected);
    return true;
}

void TfmConnectionWizard::BrowseStoreRoot()
{
    // The folder is what the user is about to pick, so the login is tested without the root check.
    if (!FtpFieldsFilled() || !TestFtp(false, false))
        return;
    TFileTransferBrowseRequest request;
    request.Settings = FFTPSettingsWiz.FTPClientSettings;
    request.FolderMode = true;
    request.InitialPath = FFTPSettingsWiz.FDirectory;
    QString path;
    QString error;
    // False with an empty error means that no folder was chosen; the field then stays as it was
    // and no message appears.
    if (BrowseRemoteFile(request, path, error))
        FControls->edFtpDirectory->setText(path);
    else if (!error.isEmpty())
        ShowMessageWarning(error);
}

// Uploads the bridge file under the run's file name and fills in the address and the local
// database name. Returns true only if the step went through and the upload reported done.
bool TfmConnectionWizard::UploadBridgeFile(bool ASilent)
{
    TControls& c = *FControls;
    ReadControlsInto(true);
    if (!FFTPSettingsWiz.Equals(FLastSuccessFTPSettings) && !TestFtp(true, false))
        return false;
    EnsureBridgeFileName();
    const TFTPSettingsWiz settings = FFTPSettingsWiz;
    // Not const: the upload may hand back the login of a file that is already on the server, and
    // the comparison below detects that.
    QString login = FBridgeSettingsWiz.BridgeSettings.Login;
    QString password = FBridgeSettingsWiz.BridgeSettings.Password;
    bool done = false;
    const QString name = FSecuredBridgeFileName;
    FBridgeFile->SetFileName(name);
    const TWizardStepResult result =
        WizardRunStep(kcvUploadingServiceFile + u" \""_s + name + u'"' + kcvPleaseWait, [&] {
            FBridgeFile->Prepare(login, password);
            return FFtpSteps->UploadBridge(settings, name, *FBridgeFile, login, password, done);
        });
    FIsBridgeUploaded = result.Ok && done;
    if (login != FBridgeSettingsWiz.BridgeSettings.Login
        || password != FBridgeSettingsWiz.BridgeSettings.Password) {
        // The file on the server keeps its login: the fields take it over.
        c.edBridgeLogin->setText(login);
        c.edBridgePassword->setText(password);
        ReadControlsInto(false);
    }
    if (!FIsBridgeUploaded) {
        if (!ASilent)
            ShowMessageWarning(result.Message);
        return false;
    }
    // Both fields are overwritten after each successful upload, so they fit the present store
    // address and file name.
    c.edBridgeURL->setText(BridgeUrlOf(StoreUrlText(), name));
    c.edLocalDatabase->setText(LocalDatabaseNameFromStoreUrl(StoreUrlText()));
    ReadControlsInto(false);
    return true;
}

void TfmConnectionWizard::ConfigureStoreConnection()
{
    // Only to offer autodetection: a failure leaves the user to type the values.
    try {
        // Asked before the splash appears, so the question is not covered by it. A refusal ends
        // the attempt before anything is uploaded.
        if (!AskPlainHttpConfigRequest())
            return;
        LogStr(kcvRetrieveConfigLogStart, kWizardLogMethod);
        TfmConnectionSplash::ShowSplash(kcvConfiguringStoreConnection);
        bool ok = false;
        {
            const TScopeExit hide([] { TfmConnectionSplash::HideSplash(); });
            // The request is skipped if the upload failed. The inner block hides the splash before
            // the result is logged.
            ok = UploadBridgeFile(true) && RequestStoreConfig(true, false);
        }
        LogStr(ok ? kcvRetrieveConfigLogSuccessful : kcvRetrieveConfigLogFailed, kWizardLogMethod);
        FBridgeFile->Remove();
        LogStr(kcvRetrieveConfigLogFinished, kWizardLogMethod);
    } catch (...) {
        LogException(std::current_exception(), kWizardLogMethod + u".ConfigureStoreConnection"_s);
    }
}

bool TfmConnectionWizard::AskPlainHttpConfigRequest()
{
    // Passes without a question when the address names a scheme other than http. An address
    // without a scheme is treated like plain http, so "shop/store" leads to the question too. It
    // matters because the answer carries the database's user name and password.
    if (!StoreUrlText().startsWith(u"http://"_s, Qt::CaseInsensitive)
        && StoreUrlText().contains(u"://"_s))
        return true;
    // Asked once per wizard: a yes as well as a no is kept for all later requests.
    if (!FPlainHttpAllowed)
        FPlainHttpAllowed = ShowConfirmation(kcvPlainHttpWarning);
    return *FPlainHttpAllowed;
}

// Fetches the store's own database settings through the uploaded file and keeps them in
// FStoreConfig. On true FStoreConfig holds a value; on false it is empty.
bool TfmConnectionWizard::RequestStoreConfig(bool ASilent, bool AShowSplash)
{
    TControls& c = *FControls;
    if (StoreUrlText().isEmpty()) {
        FStoreConfig.reset();
        if (!ASilent)
            ShowNotSpecifiedHint(c.edStoreURL, u"Store URL"_s);
        return false;
    }
    // A configuration already fetched is used again; TestFtp drops it when the FTP settings
    // change.
    if (FStoreConfig)
        return true;
    if (!AskPlainHttpConfigRequest())
        return false;
    ReadControlsInto(true);
    EnsureBridgeFileName();
    PrepareHttpSteps();
    // Copied before the step starts, since the work runs on another thread and must not read the
    // controls.
    const QString url = StoreUrlText();
    const QString name = FSecuredBridgeFileName;
    const QString login = FBridgeSettingsWiz.BridgeSettings.Login;
    const QString password = FBridgeSettingsWiz.BridgeSettings.Password;
    QString error;
    std::optional<TStoreConfig> config;
    // The work writes config and error by reference; they are read after WizardRunStep has
    // returned, so the two threads do not meet.
    const auto work = [&] {
        config = FHttpSteps->RequestStoreConfig(url, name, login, password, error);
        return TWizardStepResult{config.has_value(), error};
    };
    WizardRunStep(
        AShowSplash ? kcvRetrievingStoreConfiguration : kcvConfiguringStoreConnection, work);
    FStoreConfig = config;
    if (!FStoreConfig) {
        if (!ASilent)
            ShowStoreConfigFailure(error);
        return false;
    }
    // Just the text "0" means that the store reported a folder it cannot write to; an empty or
    // other answer raises no question. The configuration is valid either way, so true is returned.
    if (FStoreConfig->temp_dir_writable.trimmed() == u"0"_s)
        OfferTmpFolderWidening();
    return true;
}

void TfmConnectionWizard::ShowStoreConfigFailure(const QString& AText)
{
    // The Retry button is used as the support button, hence the check for mrRetry below.
    const int answer = ShowMessageDlgEx(AText, TMsgDlgType::mtWarning,
        {MsgDlgBtnExCaption(TMsgDlgBtn::mbOK, u"&OK"_s),
            MsgDlgBtnExCaption(TMsgDlgBtn::mbRetry, kcvSupport)});
    // Only the user's click opens anything in the browser.
    if (answer != mrRetry)
        return;
    try {
        OpenURL(Constants().GetUrlContactSupport());
    } catch (...) {
        LogException(std::current_exception(), kWizardLogMethod + u".Support"_s);
    }
}

// A refusal or a failure has no effect beyond a message, since the folder matters for large
// transfers and not for the setup itself.
void TfmConnectionWizard::OfferTmpFolderWidening()
{
    const QString question = u"The service file on your store cannot write into its folder \"tmp\" "
                             u"on the server, so large transfers may fail. Let everyone write into "
                             u"that folder (permissions 777)?"_s;
    if (!ShowConfirmation(question))
        return;
    const TFTPSettingsWiz settings = FFTPSettingsWiz;
    const TWizardStepResult result =
        WizardRunStep(kcvVerifyingConnection, [&] { return FFtpSteps->WidenTmpFolder(settings); });
    if (!result.Ok)
        ShowMessageWarning(result.Message);
}

// Tests the direct connection to the depth ATest asks for: the host, the login, the database, or
// the list of databases. A success is remembered for that depth, and Next relies on it.
bool TfmConnectionWizard::TestDatabase(TDbTest ATest, bool AShowSuccess)
{
    TControls& c = *FControls;
    ReadControlsInto(false);
    const TMySQLSettings& mysql = FDirectSettingsWiz.MySQLSettings;
    TTestInfo info;
    info.host = mysql.Server;
    info.port = mysql.Port;
    info.version = FDirectSettingsWiz.MySQLVersion;
    // The profile's own time-out ends a server that takes the connection
    // and never answers.
    info.ConnTimeOut = mysql.ConnectionTimeout * 1000;
    // The host test carries no login, so a wrong password cannot make a good host fail.
    if (ATest != TDbTest::Host) {
        info.dbuser = mysql.Username;
        info.dbpass = mysql.Password;
    }
    if (ATest == TDbTest::Database || ATest == TDbTest::List)
        info.dbname = mysql.Database;
    const TSSHClientSettings& ssh = mysql.SSHSettings;
    if (ssh.Using) {
        TTestInfo::TSSHOptions& options = info.SSHOptions();
        options.User = ssh.Username;
        options.Password = ssh.Password;
        options.LocalTunnelPort = ssh.LocalPort;
        // A wait time or port of zero or less stands for "not set": a WaitTime of 0 becomes 10000.
        options.TimeOut = ssh.WaitTime > 0 ? ssh.WaitTime : 10000;
        options.RemoteTunnelPort = ssh.Port > 0 ? ssh.Port : SSHDefaultPort;
        options.Host = ssh.Host;
        options.HostSameAsDBHost = ssh.HostSameAsDBHost;
        options.AuthType = ssh.AuthType;
        options.PrivateKey = ssh.PrivateKey;
    }
    // Must be set: the test runs on another thread, where no dialog may open.
    info.Silent = true;
    info.indexTest = ATest == TDbTest::Host ? TTestPerform::tpHost
        : ATest == TDbTest::Login           ? TTestPerform::tpLogin
        : ATest == TDbTest::List            ? TTestPerform::tpDBList
                                            : TTestPerform::tpDefault;
    if (ATest == TDbTest::Database)
        LogStr(kcvCheckDatabaseLogStart, kWizardLogMethod);
    QString lastError;
    // The error text is fetched inside the work, right after the test, so it is the one that
    // belongs to this test.
    const TWizardStepResult result = WizardRunStep(
        ATest == TDbTest::List ? kcvRetrievingDatabases : kcvVerifyingConnection, [&] {
            const bool ok = ExecuteCheckConnectTestSilent(info);
            lastError = CheckConnectLastError();
            return TWizardStepResult{ok, lastError};
        });
    // If the work threw, lastError was not filled; the exception's text then takes its place.
    if (!result.Ok && lastError.isEmpty())
        lastError = result.Message;
    if (ATest == TDbTest::Database) {
        LogStr(result.Ok ? kcvCheckDatabaseLogSuccessful : kcvCheckDatabaseLogError + lastError,
            kWizardLogMethod);
        LogStr(kcvCheckDatabaseLogFinished, kWizardLogMethod);
    }
    if (ATest == TDbTest::List) {
        if (result.Ok && info.DatabaseNameList) {
            // Clearing the box also empties its text, so the typed name is saved and put back
            // after the new names are in.
            const QString typed = c.cbDatabase->currentText();
            c.cbDatabase->clear();
            c.cbDatabase->addItems(*info.DatabaseNameList);
            c.cbDatabase->setEditText(typed);
            if (AShowSuccess)
                ShowHintInformation(c.cbDatabase, kcvDatabaseListRetrieved, QString());
        } else {
            ShowMessageWarning(kcvCannotRetrieveDatabaseList + u'\n' + lastError);
            c.cbDatabase->setFocus();
        }
        // Picks the first name only for an empty field, so a name the user typed is not replaced.
        if (c.cbDatabase->currentText().trimmed().isEmpty() && c.cbDatabase->count() > 0)
            c.cbDatabase->setCurrentIndex(0);
        return result.Ok;
    }
    if (!result.Ok) {
        switch (ATest) {
        case TDbTest::Host:
            ShowMessageWarning(
                WizardJoinLines({kcvCannotConnectHost, lastError, kcvCheckHostAndPort}));
            break;
        case TDbTest::Login:
            ShowMessageWarning(WizardJoinLines(
                {kcvCannotConnectDatabase, lastError.trimmed(), kcvCheckLoginAndPassword}));
            break;
        default:
            ShowMessageWarning(
                WizardJoinLines({kcvCannotConnectDatabase, lastError, kcvCheckDatabaseName}));
            break;
        }
        return false;
    }
    // The parts that were not tested are cleared again: after a host test the login and the
    // database, after a login test the database. The next pages therefore see a difference and run
    // their own tests.
    FLastSuccessDirectSettings = FDirectSettingsWiz;
    if (ATest == TDbTest::Host)
        FLastSuccessDirectSettings.ClearLoginSettings();
    if (ATest == TDbTest::Host || ATest == TDbTest::Login)
        FLastSuccessDirectSettings.ClearDatabaseSettings();
    if (AShowSuccess)
        ShowMessageInformation(ATest == TDbTest::Host ? kcvPortCheckingOK
                : ATest == TDbTest::Login             ? kcvLoginCheckingOK
                                                      : kcvDatabaseCheckingOK);
    return true;
}

// Each scope contains the narrower one: Database sets the database and the prefix, Login adds the
// user and password, Host adds the server and port. Does nothing until the store's configuration
// is there.
void TfmConnectionWizard::Autodetect(TDbTest AScope)
{
    if (!FStoreConfig)
        return;
    TControls& c = *FControls;
    const TStoreConfig& config = *FStoreConfig;
    // The name is added if the list lacks it, so that it can be selected; the second search then
    // finds it.
    if (c.cbDatabase->findText(config.database_name) < 0)
        c.cbDatabase->addItem(config.database_name);
    c.cbDatabase->setCurrentIndex(c.cbDatabase->findText(config.database_name));
    c.cbDatabase->setEditText(config.database_name);
    c.edDbPrefix->setText(config.database_table_prefix);
    if (AScope == TDbTest::Database)
        return;
    c.edDbUser->setText(config.database_username);
    c.edDbPassword->setText(config.database_password);
    if (AScope == TDbTest::Login)
        return;
    c.edDbHost->setText(config.database_host);
    bool ok = false;
    // A usable port in the field is kept; an empty, unreadable or zero one becomes the default.
    const int port = c.edDbPort->text().trimmed().toInt(&ok);
    if (!ok || port == 0)
        c.edDbPort->setText(QString::number(MySQLDefaultPort));
}

// Marks the first empty field, sets the focus there and stops, so the user deals with one field at
// a time. The block size counts just while its group is open.
bool TfmConnectionWizard::BridgeRequiredFieldsFilled()
{
    TControls& c = *FControls;
    struct TRequired {
        QLineEdit* Edit;
        QString Caption;
        bool Applies;
    };
    const TRequired fields[] = {
        {c.edBridgeURL, u"&Bridge URL"_s, true},
        {c.edLocalDatabase, u"&Local database name"_s, true},
        {c.edBlockSize, u"POST block size (KB)"_s, !c.gbBridgeAdvanced->isHidden()},
    };
    for (const TRequired& field : fields) {
        if (field.Applies && field.Edit->text().trimmed().isEmpty()) {
            field.Edit->setStyleSheet(u"QLineEdit { border: 1px solid #d04040; }"_s);
            field.Edit->setFocus();
            ShowHintInformation(field.Edit, kcvRequiredField,
                RequiredFieldHintText(CaptionWithoutAccelerators(field.Caption)), false, 10);
            return false;
        }
    }
    return true;
}

// Asks the bridge file at the address for an answer with the given login. Without ASilent both
// outcomes are reported.
bool TfmConnectionWizard::TestBridge(bool ASilent)
{
    ReadControlsInto(true);
    PrepareHttpSteps();
    const TBridgeSettings bridge = FBridgeSettingsWiz.BridgeSettings;
    QString version;
    // Lets the step insist on a message: some failures are shown even when the caller asked for
    // silence.
    bool showWhenSilent = false;
    const TWizardStepResult result = WizardRunStep(kcvVerifyingConnection, [&] {
        return FHttpSteps->TestBridge(
            bridge.BridgeURL, bridge.Login, bridge.Password, version, showWhenSilent);
    });
    if (result.Ok) {
        FLastSuccessBridgeSettings = FBridgeSettingsWiz;
        FLastBridgeError.clear();
        if (!ASilent)
            ShowMessageInformation(result.Message);
        return true;
    }
    // Kept for TestBridgeSilentlyWithBalloon, which shows it at the address field after a silent
    // failure.
    FLastBridgeError = result.Message;
    if (!ASilent || showWhenSilent)
        ShowMessageWarning(result.Message);
    return false;
}

void TfmConnectionWizard::TestBridgeSilentlyWithBalloon()
{
    ShowHintWarning(FControls->edBridgeURL, kcvURLIsNotValid,
        FLastBridgeError.isEmpty() ? kcvSpecifyCorrectBridgeURL : FLastBridgeError, false, 10);
}

// An empty reason means the name is accepted. The name is written back after the check, so any
// change the check made to it shows in the field.
bool TfmConnectionWizard::CheckConfigNameField(bool AShowSuccess)
{
    QLineEdit* edit = FControls->edConfigName;
    QString name = edit->text();
    const QString reason = CheckConfigName(name, IsNewConfiguration(), FEditedConfigName);
    edit->setText(name);
    if (!reason.isEmpty()) {
        ShowHintWarning(edit, kcvIncorrectConfigName, reason);
        edit->setFocus();
        return false;
    }
    if (AShowSuccess)
        ShowHintInformation(edit, kcvCheckConfigName, kcvConfigNameAvailable);
    return true;
}

// Fills an empty field alone, so a name typed by the user or loaded from a profile survives each
// further pass through the pages.
void TfmConnectionWizard::ApplyDefaultConfigName(bool AUnique)
{
    QLineEdit* edit = FControls->edConfigName;
    if (!edit->text().trimmed().isEmpty())
        return;
    const QString name = DefaultConfigName(StoreUrlText(), FConnectionType);
    edit->setText(
        AUnique && ManagerSettings().ConfigNameExists(name) ? UniqueDefaultConfigName(name) : name);
}

// ---------------------------------------------------------------------------
// Saving

void TfmConnectionWizard::done(int AResult)
{
    // Saves when the wizard is accepted on its last page; each other way of closing leaves the
    // settings untouched.
    if (AResult == QDialog::Accepted && CurrPage() == tsFinish()) {
        try {
            ReadControlsInto(true);
            SaveToSettings();
        } catch (const std::exception& error) {
            // The return keeps the wizard open with all entries after a failed save, so the user
            // can try again.
            LogException(error, kWizardLogMethod + u".Save"_s);
            ShowMessageError(ExceptionText(error));
            return;
        }
    }
    TfmBaseWizard::done(AResult);
}

// Creates the profile, or finds the edited one by name at this moment instead of keeping a pointer
// to it while the wizard is open.
void TfmConnectionWizard::SaveToSettings()
{
    TCustomManagerSettings& settings = ManagerSettings();
    TConfigItem* item = nullptr;
    const QString name = FControls->edConfigName->text().trimmed();
    if (IsNewConfiguration()) {
        item = settings.AddConfigItem(name);
    } else {
        item = settings.GetConfigItemByName(FEditedConfigName);
        // The profile went away while the wizard ran: nothing to save into.
        if (!item)
            return;
        // Renames before the values are written, and only if the field holds a different,
        // non-empty name.
        if (!name.isEmpty() && name != item->Name())
            settings.RenameItem(item, name);
    }
    SaveWizardToConfigItem(*item);
}

void TfmConnectionWizard::SaveWizardToConfigItem(TConfigItem& AItem)
{
    // The prefix is needed: without it the name would mean this method, which takes a single
    // argument, and not the function of the namespace.
    tb::SaveWizardToConfigItem(
        AItem, FConnectionType, FDirectSettingsWiz, FFTPSettingsWiz, FBridgeSettingsWiz, FHttps);
}

// ---------------------------------------------------------------------------

TOCConnectionWizard::TOCConnectionWizard(QWidget* AOwner, bool AOnlyNewConnectionMode)
    : TfmConnectionWizard(AOwner, AOnlyNewConnectionMode)
{
    setObjectName(u"fmOCConnectionWizard"_s);
}

namespace {

// A wizard on the page APage of the kind AKind, filled with a sample shop
// (the passwords are made up on the spot and only ever shown masked), for
// the screenshot tour; the main window frees it.
QWidget* ShowConnectionWizardTourPage(
    TfmMain& AMain, TDatabaseConnectionType AKind, QWidget* (TfmConnectionWizard::*APage)() const)
{
    // Neither of the modes is set, so the first show stays on the welcome page, which is the
    // picture wanted when APage is null.
    auto* wizard = new TOCConnectionWizard(&AMain, false);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->SetEditedConfigName(ManagerSettings().CurrentConfigName());
    wizard->show();
    if (!APage)
        return wizard;
    wizard->CreateNewStoreConnection();
    // Finds the fields by object name, so a renamed field is passed over without an error and
    // stays empty in the picture.
    const auto set = [wizard](const char* AName, const QString& AText) {
        if (auto* edit = wizard->findChild<QLineEdit*>(QString::fromLatin1(AName)))
            edit->setText(AText);
    };
    const QString secret = RandomBridgePassword();
    set("edStoreURL", u"https://www.shop.example/store/"_s);
    // Enters the FTP page, whose entry action derives a server from the store address; the value
    // set next replaces it.
    wizard->ChooseConnectionType(AKind);
    set("edFtpServer", u"ftp.shop.example"_s);
    set("edFtpUser", u"shopowner"_s);
    set("edFtpPassword", secret);
    set("edFtpDirectory", u"/public_html/store/"_s);
    set("edDbHost", u"db.shop.example"_s);
    set("edDbUser", u"shop_db"_s);
    set("edDbPassword", secret);
    set("edDbPrefix", u"oc_"_s);
    if (auto* database = wizard->findChild<QComboBox*>(u"cbDatabase"_s)) {
        database->addItems({u"shop_live"_s, u"shop_staging"_s});
        database->setCurrentIndex(0);
    }
    set("edBridgeLogin", u"shopowner"_s);
    set("edBridgePassword", secret);
    set("edBridgeURL", u"https://www.shop.example/store/bridge_Xy12Ab34.php"_s);
    set("edLocalDatabase", u"shop_example_store"_s);
    set("edBridgePrefix", u"oc_"_s);
    set("edConfigName", DefaultConfigName(u"https://www.shop.example/store/"_s, AKind));
    // Opens the advanced group through its button, so that this picture shows the full set of FTP
    // fields.
    if (APage == &TfmConnectionWizard::tsFTPSettings) {
        if (auto* advanced = wizard->findChild<QPushButton*>(u"btnFtpAdvanced"_s))
            advanced->click();
    }
    QWidget* page = (wizard->*APage)();
    if (page == wizard->tsFinish()) {
        // Reached through Next from the name page, because the entry action of the last page
        // writes the summary; with SetCurrPage alone it would be empty.
        wizard->SetCurrPage(wizard->tsConfigName());
        wizard->Next();
    } else {
        // SetCurrPage runs no entry action, so no picture sets off a test against the made-up
        // servers.
        wizard->SetCurrPage(page);
    }
    return wizard;
}

}  // namespace

void RegisterConnectionWizardTour()
{
    using TPage = QWidget* (TfmConnectionWizard::*)() const;
    struct TTourPage {
        const char* Name;
        TDatabaseConnectionType Kind;
        TPage Page;
    };
    constexpr auto direct = TDatabaseConnectionType::dctDirect;
    constexpr auto bridge = TDatabaseConnectionType::dctBridge;
    static const TTourPage pages[] = {
        {"connection-wizard-welcome", direct, nullptr},
        {"connection-wizard-store-url", direct, &TfmConnectionWizard::tsStoreURL},
        {"connection-wizard-store-connection", direct, &TfmConnectionWizard::tsStoreConnection},
        {"connection-wizard-ftp", direct, &TfmConnectionWizard::tsFTPSettings},
        {"connection-wizard-database-host", direct, &TfmConnectionWizard::tsDatabaseHost},
        {"connection-wizard-database-login", direct, &TfmConnectionWizard::tsDatabaseLogin},
        {"connection-wizard-database-name", direct, &TfmConnectionWizard::tsDatabaseName},
        {"connection-wizard-direct-finish", direct, &TfmConnectionWizard::tsFinish},
        {"connection-wizard-bridge-login", bridge, &TfmConnectionWizard::tsBridgeLogin},
        {"connection-wizard-bridge-complete", bridge, &TfmConnectionWizard::tsBridgeComplete},
        {"connection-wizard-name", bridge, &TfmConnectionWizard::tsConfigName},
        {"connection-wizard-bridge-finish", bridge, &TfmConnectionWizard::tsFinish},
    };
    for (const TTourPage& page : pages) {
        // Captures a copy of the entry, as the step runs later, when the tour gets to it.
        AddScreenshotStep(QString::fromLatin1(page.Name), [page](TfmMain& AMain) {
            return ShowConnectionWizardTourPage(AMain, page.Kind, page.Page);
        });
    }
    // Next on the name page with the name of a profile that exists: the
    // check's balloon says why the wizard stays.
    AddScreenshotStep(u"connection-wizard-name-refused"_s, [](TfmMain& AMain) -> QWidget* {
        // The cast holds because the function returns the wizard it created, as a plain widget
        // pointer.
        auto* wizard = static_cast<TfmConnectionWizard*>(ShowConnectionWizardTourPage(
            AMain, TDatabaseConnectionType::dctBridge, &TfmConnectionWizard::tsConfigName));
        if (auto* name = wizard->findChild<QLineEdit*>(u"edConfigName"_s))
            name->setText(ManagerSettings().CurrentConfigName());
        // After the switch of active windows that its showing makes: the
        // switch closes balloons.
        QTimer::singleShot(300, wizard, [wizard] { wizard->Next(); });
        return wizard;
    });
}

void RegisterConnectionWizard()
{
    // Set before the runner below, which creates its wizards through CreateInstance and so gets
    // this class.
    TfmConnectionWizard::SetWizardClass([](QWidget* AOwner, bool AOnlyNew) {
        return std::unique_ptr<TfmConnectionWizard>(new TOCConnectionWizard(AOwner, AOnlyNew));
    });
    SetConnectionWizardRunner([](const TConnectionWizardRequest& ARequest) {
        TConnectionWizardResult result;
        // The unique_ptr owns the wizard, so it is gone when the runner returns, finished or not.
        std::unique_ptr<TfmConnectionWizard> wizard = TfmConnectionWizard::CreateInstance(
            nullptr, ARequest.Mode == TConnectionWizardMode::OnlyNew);
        // These have to be set before Run: the first show reads the mode and the edited name to
        // choose the starting page.
        wizard->SetEditedConfigName(ARequest.EditedConfigName);
        wizard->SetQuickConfigMode(ARequest.Mode == TConnectionWizardMode::Quick);
        wizard->SetForceRetrieveBridgeData(ARequest.ForceRetrieveBridgeData);
        for (const QString& folder : ARequest.FTPDirectoriesForTest)
            wizard->AddFTPDirectoryForTest(folder);
        result.Finished = wizard->Run();
        // The details are read while the wizard still exists, and just after a finish; otherwise
        // the result keeps its defaults and Finished is false.
        if (result.Finished) {
            result.ConfigName = wizard->ConfigNameWiz();
            result.IsNewConfiguration = wizard->IsNewConfiguration();
            result.IsBridgeConnection = wizard->IsBridgeConnection();
            result.RetrieveData = wizard->RetrieveData();
        }
        return result;
    });
}

}  // namespace tb
