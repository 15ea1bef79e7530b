// The controls, the profile actions and the field checks of the database
// connection page.
#include "connsetup/ui/FrameDatabaseConnection.h"

#include "app/HTMLMessageDialog.h"
#include "app/HighlightControl.h"
#include "app/MessageDialogs.h"
#include "app/StringDialog.h"
#include "connsetup/ConnectionChecker.h"
#include "connsetup/ui/CheckConnectForm.h"
#include "connsetup/ui/ConnectionWizard.h"
#include "connsetup/ui/FrameSSHPrivateKey.h"
#include "connsetup/ui/SettingsFrameItems.h"
#include "foundation/ConstantStorage.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "settings/ConfigItem.h"
#include "settings/CustomManagerSettings.h"
#include "settings/FileTransferService.h"
#include "settings/ManagerSettings.h"
#include "sources/ui/FrameHttpSslSettings.h"
#include "ui/ConnectionTroubleshooter.h"
#include "ui/SelectDatabase.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtGui/QAction>
#include <QtGui/QIntValidator>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

namespace tb {

namespace {

// Start of the context given with logged errors; the name of the method or action is added, as in
// "TFrameDatabaseConnection.acNewConfigExecute()".
const QString kDbPageContext = QStringLiteral("TFrameDatabaseConnection");
// The characters a profile name may not hold (it names an ini section and a
// folder), in the order the refusal lists them.
const QString kDbPageForbiddenNameChars = QStringLiteral("\"*/:<=>?[\\]|");
const QString kDbPageIniFilter = QStringLiteral("Setting files (*.ini);;All files (*)");
// Used for the rows, for the hand-made host label and for the HTTPS options frame, so that their
// fields begin at the same distance from the left.
constexpr int kDbPageCaptionWidth = 130;

// A combo box for port numbers. The validator limits typing to whole numbers from 0 to 65535, but
// it does not stop an empty box or text set by code, so ValidateRequiredFields still has to look
// for a missing port. The box owns the validator.
QComboBox* dbPageDigitsCombo(QWidget* AParent, const QString& AName)
{
    QComboBox* box = NewHistoryCombo(AParent, AName);
    box->setValidator(new QIntValidator(0, 65535, box));
    return box;
}

QWidget* dbPageRow(
    QVBoxLayout* AColumn, const QString& AName, const QString& ACaption, QWidget* AField)
{
    return AddFrameRow(AColumn, AName, ACaption, AField, kDbPageCaptionWidth);
}

// A line edit with a button at its right end (the database pickers).
QWidget* dbPageButtonEdit(
    QWidget* AParent, QLineEdit* AEdit, QAction* AAction, const QString& ACaption)
{
    // The edit arrives with another parent; adding it to the row below makes this box its parent.
    // Hiding the box therefore hides the edit and its button together.
    auto* box = new QWidget(AParent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* button = new QToolButton(box);
    button->setObjectName(AAction->objectName() + QStringLiteral("Button"));
    button->setDefaultAction(AAction);
    // Set after the default action on purpose: setDefaultAction copies the action's own text to
    // the button and would overwrite a caption given earlier.
    button->setText(ACaption);
    row->addWidget(AEdit, 1);
    row->addWidget(button);
    return box;
}

QToolButton* dbPageActionButton(QWidget* AParent, QAction* AAction)
{
    auto* button = new QToolButton(AParent);
    // Drops the "ac" prefix of the action's name and puts "btn" in its place: "acNewConfig" gives
    // "btnNewConfig". The action names must therefore keep their two-letter prefix.
    button->setObjectName(QStringLiteral("btn") + AAction->objectName().mid(2));
    button->setDefaultAction(AAction);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// The questions and warnings of an import, asked of the user.
class TDbPageImportDialogs : public ISettingsDialogs {
public:
    // The tb:: qualifier is needed here and in the next method. Without it the name would be found
    // in this class first and the method would call itself without end.
    void ShowMessageWarning(const QString& AText) override { tb::ShowMessageWarning(AText); }
    bool ShowConfirmation(const QString& AText) override { return tb::ShowConfirmation(AText); }
};

// Whether the text holds markup: it changes when every run from a "<" to
// the next ">" is taken out.
bool dbPageHoldsMarkup(const QString& AText)
{
    // "a <b>x</b>" becomes "a x" and counts as markup, while "5 < 6" has no closing ">" and stays
    // as it is. The test knows no tag names, so "1 < 2 > 0" counts as markup too.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString stripped = AText;
    stripped.remove(tags);
    return stripped != AText;
}

}  // namespace

TFrameDatabaseConnectionBase::TFrameDatabaseConnectionBase(QWidget* AParent)
    : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameDatabaseConnection"));
    FTexts = new TConstantStorage(this);
    FTexts->setObjectName(QStringLiteral("csDatabaseConnection"));
    // Each entry is a name and a text parted by the first "=". Text() and CVFmt() look the text up
    // by that name, so renaming an entry means changing its callers too. Entries with %s or %d are
    // filled in through CVFmt and need a matching argument there.
    FTexts->SetConstantList({
        QStringLiteral("cvConfigurationName=Configuration Name"),
        QStringLiteral("cvTypeConfigurationName=Type configuration name"),
        QStringLiteral("cvNewStoreConfiguration=New Store Configuration"),
        QStringLiteral("cvRenameConfiguration=Rename Configuration"),
        QStringLiteral("cvInvalidConfigurationName=Invalid configuration name"),
        QStringLiteral("cvConfigurationNameSymbols=A configuration name cannot contain any of "
                       "the following symbols"),
        QStringLiteral("cvConfigurationExists=Configuration with this name already exists"),
        QStringLiteral("cvConfigurationsLoadedList=The following configurations were loaded:"),
        QStringLiteral("cvConfigurationsLoadedCount=%d configurations were loaded"),
        QStringLiteral("cvCannotLoadConfiguration=Cannot load configuration from file:"),
        QStringLiteral("cvCannotSaveConfiguration=Cannot save configuration to file:"),
        QStringLiteral("cvFileExists=File \"%s\" already exists.\\nDo you want to replace this "
                       "file?"),
        QStringLiteral("cvConfigurationSaved=Configuration saved successfully."),
        QStringLiteral("cvIncludePasswords=Include passwords and keys (enciphered)"),
        QStringLiteral("cvPleaseEnterRequiredValues=Please enter all required values"),
        QStringLiteral("cvInvalidLocalDatabaseName=Invalid name for local database"),
        QStringLiteral("cvLocalDatabaseNameSymbols=Database name can contain only \"a\"-\"z\", "
                       "\"0\"-\"9\", \"_\" symbols"),
        QStringLiteral("cvConnectionTestIsSuccessful=Connection test is successful!"),
        QStringLiteral("cvDBNotValidShoppingCartData=Database connection established but it "
                       "does not seem to be valid shopping cart data storage.\\nMake sure you "
                       "have specified correct database name"),
        QStringLiteral("cvLocalDatabaseWasNotFound=Bridge connection uses local database to "
                       "store temporary data on your computer. \\nLocal database \"%s\" not "
                       "found, do you want to create it?"),
        QStringLiteral("cvLocalEmbeddedDatabaseNotFound=Local database \"%s\" not found, do you "
                       "want to create it?"),
        QStringLiteral("cvGetDataFromWeb=&Get Data From Web"),
        QStringLiteral("cvCreateWithSampleData=Create Database With Sample Data"),
        QStringLiteral("cvLocalDatabaseNotFound=Local database not found"),
        QStringLiteral("cvCannotConnect=Cannot connect with current settings"),
        QStringLiteral("cvTroubleshooter=Troubleshooter"),
        QStringLiteral("cvBridgeSelfTestResults=Bridge Self Test Results"),
        QStringLiteral("cvBridgeSelfTest=Bridge Self Test"),
        QStringLiteral("cvGetDataFromWebQuestion=This action will clear all currently pending "
                       "commands. Are you sure you want to retrieve database from remote "
                       "store?"),
        QStringLiteral("cvGetDataFromWebError=Get Data From Web Error"),
        QStringLiteral("cvChangesPosted=Changes were posted successfully."),
        QStringLiteral("cvPostingDataError=Posting data error"),
        QStringLiteral("cvTunnelNotSupported=Connections through an HTTP tunnel file are not "
                       "supported by this program. The settings are kept; connect directly or "
                       "over SSH instead."),
        QStringLiteral("cvNotAvailableYet=Not available yet"),
    });
    // The order matters: the buttons and menus are built around the actions, the signals need the
    // finished controls, and UpdateActions counts the entries of the profile list. That list is
    // still empty here, so deleting starts out disabled.
    BuildActions();
    BuildControls();
    ConnectControls();
    UpdateActions();
}

// The subscription made in AddControlsToConfigList holds a callback on this frame. It is taken
// back here so that a later fill does not call into a destroyed object. This reaches through
// FSettings, so the settings object bound to the page has to outlive it.
TFrameDatabaseConnectionBase::~TFrameDatabaseConnectionBase()
{
    if (FSettings && FFillSubscription)
        FSettings->AfterFillControlsFromSettingsNotification().Unsubscribe(FFillSubscription);
}

QString TFrameDatabaseConnectionBase::Text(const QString& AName) const
{
    return FTexts->CV(AName);
}

// The settings object bound by AddControlsToConfigList, or the application's own one as long as
// nothing has been bound. The rest of the page goes through here and so works with the same
// profiles in either case.
TCustomManagerSettings& TFrameDatabaseConnectionBase::Settings() const
{
    return FSettings ? *FSettings : ManagerSettings();
}

void TFrameDatabaseConnectionBase::BuildActions()
{
    // Profile actions log what they throw; connection actions show it too.
    auto action = [this](const char* AName, const QString& ACaption, const QString& AHint,
                      void (TFrameDatabaseConnectionBase::*ARun)(), bool AShowError = true) {
        auto* a = new QAction(ACaption, this);
        a->setObjectName(QString::fromLatin1(AName));
        if (!AHint.isEmpty())
            a->setToolTip(AHint);
        // The object name makes the log context, so it has to be set before this line.
        const QString context =
            kDbPageContext + QStringLiteral(".") + a->objectName() + QStringLiteral("Execute()");
        // The values are captured by copy because the triggered signal comes long after
        // BuildActions has returned. The handler runs inside RunGuarded, which keeps a standard
        // exception from passing out of the slot into Qt's event handling.
        connect(a, &QAction::triggered, this, [this, ARun, context, AShowError] {
            RunGuarded(context, AShowError, [this, ARun] { (this->*ARun)(); });
        });
        return a;
    };
    FacNewConfig =
        action("acNewConfig", QStringLiteral("New"), QStringLiteral("Add new store configuration"),
            &TFrameDatabaseConnectionBase::NewConfig, false);
    FacLoadConfig = action("acLoadConfig", QStringLiteral("Load"),
        QStringLiteral("Load configurations from file"), &TFrameDatabaseConnectionBase::LoadConfig,
        false);
    FacSaveConfig = action("acSaveConfig", QStringLiteral("Save"),
        QStringLiteral("Save current configuration to file"),
        &TFrameDatabaseConnectionBase::SaveConfig, false);
    FacSaveAllConfig = action("acSaveAllConfig", QStringLiteral("Save &All Configurations"), {},
        &TFrameDatabaseConnectionBase::SaveAllConfig, false);
    FacCloneConfig = action("acCloneConfig", QStringLiteral("&Clone Configuration"), {},
        &TFrameDatabaseConnectionBase::CloneConfig, false);
    FacRenameConfig = action("acRenameConfig", QStringLiteral("&Rename Configuration"), {},
        &TFrameDatabaseConnectionBase::RenameConfig, false);
    FacDeleteConfig = action("acDeleteConfig", QStringLiteral("&Delete Configuration"), {},
        &TFrameDatabaseConnectionBase::DeleteConfig, false);
    // From here on the last argument is left at its default of true, so errors that reach
    // RunGuarded are shown to the user as connection errors and not just logged.
    FacConnectionWizard = action("acConnectionWizard", QStringLiteral("Connection &Wizard"), {},
        &TFrameDatabaseConnectionBase::RunConnectionWizard);
    // The direct and the bridge group each need a test button with a name of its own, hence two
    // actions. Both run the same handler, which works out the kind of connection from the controls
    // and the current profile.
    FacTestConnectionDirect = action("acTestConnectionDirect", QStringLiteral("Test Connection"),
        {}, &TFrameDatabaseConnectionBase::TestConnectionAction);
    FacTestConnectionBridge = action("acTestConnectionBridge", QStringLiteral("Test Connection"),
        {}, &TFrameDatabaseConnectionBase::TestConnectionAction);
    FacSelectDBDirect = action("acSelectDBDirect", QStringLiteral("Select Database"), {},
        &TFrameDatabaseConnectionBase::SelectDatabaseDirect);
    FacSelectDBBridge = action("acSelectDBBridge", QStringLiteral("Select Database"), {},
        &TFrameDatabaseConnectionBase::SelectDatabaseBridge);
    FacBridgeSelfTest = action("acBridgeSelfTest", QStringLiteral("Bridge Self Test"), {},
        &TFrameDatabaseConnectionBase::BridgeSelfTestAction);
    FacBackupRestore = action("acBackupRestore", QStringLiteral("Database &Backup/Restore"), {},
        &TFrameDatabaseConnectionBase::BackupRestoreAction);
    FacGetDataFromWeb = action("acGetDataFromWeb", QStringLiteral("&Get Data From Web"), {},
        &TFrameDatabaseConnectionBase::GetDataFromWebAction);
    FacPostChangesToWeb = action("acPostChangesToWeb", QStringLiteral("Post Changes To Web"), {},
        &TFrameDatabaseConnectionBase::PostChangesToWebAction);
}

// Makes the controls of all connection kinds at once, stacked in one column;
// UpdateControlsVisibility later hides the groups that do not fit the chosen kind. The rows kept
// in members are those that have to be shown or hidden on their own.
void TFrameDatabaseConnectionBase::BuildControls()
{
    resize(640, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    // The profile row: the list and its actions.
    auto* profiles = new QHBoxLayout();
    auto* profileLabel = new QLabel(QStringLiteral("Sto&re name"), this);
    FcbConfigurations = new QComboBox(this);
    FcbConfigurations->setObjectName(QStringLiteral("cbConfigurations"));
    FcbConfigurations->setEditable(false);
    FcbConfigurations->setMinimumWidth(220);
    profileLabel->setBuddy(FcbConfigurations);
    profiles->addWidget(profileLabel);
    profiles->addWidget(FcbConfigurations, 1);
    profiles->addWidget(dbPageActionButton(this, FacNewConfig));
    profiles->addWidget(dbPageActionButton(this, FacLoadConfig));
    profiles->addWidget(dbPageActionButton(this, FacSaveConfig));
    FpmOtherActions = new QMenu(this);
    FpmOtherActions->setObjectName(QStringLiteral("pmOtherActions"));
    FpmOtherActions->addAction(FacConnectionWizard);
    FpmOtherActions->addSeparator();
    FpmOtherActions->addAction(FacRenameConfig);
    FpmOtherActions->addAction(FacDeleteConfig);
    FpmOtherActions->addAction(FacCloneConfig);
    FpmOtherActions->addAction(FacSaveAllConfig);
    FbtnOtherActions = new QToolButton(this);
    FbtnOtherActions->setObjectName(QStringLiteral("btnOtherConfigurationActions"));
    FbtnOtherActions->setText(QStringLiteral("Other Actions..."));
    FbtnOtherActions->setMenu(FpmOtherActions);
    FbtnOtherActions->setPopupMode(QToolButton::InstantPopup);
    profiles->addWidget(FbtnOtherActions);
    layout->addLayout(profiles);

    // The kind of connection.
    FgbConnectionType = new QGroupBox(QStringLiteral("Connection type"), this);
    FgbConnectionType->setObjectName(QStringLiteral("gbConnectionType"));
    auto* kinds = new QVBoxLayout(FgbConnectionType);
    auto radio = [](QWidget* AParent, const char* AName, const QString& ACaption) {
        auto* r = new QRadioButton(ACaption, AParent);
        r->setObjectName(QString::fromLatin1(AName));
        return r;
    };
    FrbDirect = radio(
        FgbConnectionType, "rbDirect", QStringLiteral("Direct connection to your store database "));
    FrbSsh = radio(FgbConnectionType, "rbSsh", QStringLiteral("Direct connection over SSH"));
    FrbTunel = radio(
        FgbConnectionType, "rbTunel", QStringLiteral("Direct connection through HTTP tunnel"));
    FrbBridge = radio(FgbConnectionType, "rbBridge",
        QStringLiteral("PHP MySQL bridge connection (works in batch mode - retrieve data - make "
                       "changes - apply changes)"));
    // Not exclusive among themselves: a cloud profile checks none of them.
    for (QRadioButton* r : {FrbDirect, FrbSsh, FrbTunel, FrbBridge}) {
        // With Qt's own exclusivity off, the four buttons can all be unchecked. The handlers in
        // ConnectControls then have to see to it that a click leaves exactly one of them checked.
        r->setAutoExclusive(false);
        kinds->addWidget(r);
    }
    layout->addWidget(FgbConnectionType);

    // SSH.
    FgbSsh = new QGroupBox(QStringLiteral("SSH"), this);
    FgbSsh->setObjectName(QStringLiteral("gbSsh"));
    auto* ssh = new QVBoxLayout(FgbSsh);
    FcbSshHost = NewHistoryCombo(FgbSsh, QStringLiteral("cbSshHost"));
    FcbSshHost->setToolTip(QStringLiteral("SSH server host name"));
    dbPageRow(ssh, QStringLiteral("liSshHost"), QStringLiteral("SSH Host"), FcbSshHost);
    FcbSshPort = dbPageDigitsCombo(FgbSsh, QStringLiteral("cbSshPort"));
    dbPageRow(ssh, QStringLiteral("liSshPort"), QStringLiteral("SSH Port"), FcbSshPort);
    FcbSshUser = NewHistoryCombo(FgbSsh, QStringLiteral("cbSshUser"));
    dbPageRow(ssh, QStringLiteral("liSshUser"), QStringLiteral("SSH User"), FcbSshUser);
    // The two authentication buttons get a parent of their own. Qt groups exclusive radio buttons
    // by parent, so this pair does not mix with other radio buttons on the page.
    auto* auth = new QWidget(FgbSsh);
    auth->setObjectName(QStringLiteral("rgSshAuthType"));
    auto* authRow = new QHBoxLayout(auth);
    authRow->setContentsMargins(0, 0, 0, 0);
    FrbSshAuthPassword = radio(auth, "rbSshAuthPassword", QStringLiteral("Password"));
    FrbSshAuthKey = radio(auth, "rbSshAuthKey", QStringLiteral("Private key"));
    FrbSshAuthPassword->setChecked(true);
    authRow->addWidget(FrbSshAuthPassword);
    authRow->addWidget(FrbSshAuthKey);
    authRow->addStretch(1);
    dbPageRow(ssh, QStringLiteral("liSshAuthType"), QStringLiteral("Authentication"), auth);
    FmeSshPassword = NewPasswordEdit(FgbSsh, QStringLiteral("meSshPassword"));
    // The whole row is kept, not just the field, so that the caption disappears together with the
    // password when a private key is used.
    FliSshPassword = dbPageRow(
        ssh, QStringLiteral("liSshPassword"), QStringLiteral("SSH Password"), FmeSshPassword);
    // An empty panel with a layout, filled with the key frame at the end of this function. Its row
    // is not kept in a member; UpdateControlsVisibility reaches it as the panel's parent widget.
    FpSshPrivateKey = new QWidget(FgbSsh);
    FpSshPrivateKey->setObjectName(QStringLiteral("pSshPrivateKey"));
    new QVBoxLayout(FpSshPrivateKey);
    FpSshPrivateKey->layout()->setContentsMargins(0, 0, 0, 0);
    dbPageRow(
        ssh, QStringLiteral("liSshPrivateKey"), QStringLiteral("Private Key"), FpSshPrivateKey);
    layout->addWidget(FgbSsh);

    // Direct, tunnel and the database behind SSH.
    FgbDirect = new QGroupBox(QStringLiteral("Database"), this);
    FgbDirect->setObjectName(QStringLiteral("gbDirect"));
    auto* direct = new QVBoxLayout(FgbDirect);
    FcbEmbeddedConnection =
        new QCheckBox(QStringLiteral("Use local (embedded) database"), FgbDirect);
    FcbEmbeddedConnection->setObjectName(QStringLiteral("cbEmbeddedConnection"));
    direct->addWidget(FcbEmbeddedConnection);
    FcbTunnelAddress = NewHistoryCombo(FgbDirect, QStringLiteral("cbTunnelAddress"));
    FcbTunnelAddress->setToolTip(QStringLiteral("URL of the tunnel file"));
    FliTunnelAddress = dbPageRow(
        direct, QStringLiteral("liTunnelAddress"), QStringLiteral("Tunnel URL"), FcbTunnelAddress);
    // Built by hand because it holds two captioned fields. One container lets host and port be
    // hidden in a single step when the embedded database is used.
    FliHostPort = new QWidget(FgbDirect);
    FliHostPort->setObjectName(QStringLiteral("lgHostPort"));
    auto* hostPort = new QHBoxLayout(FliHostPort);
    hostPort->setContentsMargins(0, 0, 0, 0);
    auto* hostLabel = new QLabel(QStringLiteral("MySQL Host"), FliHostPort);
    hostLabel->setFixedWidth(kDbPageCaptionWidth);
    FcbHost = NewHistoryCombo(FliHostPort, QStringLiteral("cbHost"));
    hostLabel->setBuddy(FcbHost);
    auto* portLabel = new QLabel(QStringLiteral("Port"), FliHostPort);
    FcbPort = dbPageDigitsCombo(FliHostPort, QStringLiteral("cbPort"));
    FcbPort->setFixedWidth(90);
    portLabel->setBuddy(FcbPort);
    hostPort->addWidget(hostLabel);
    hostPort->addWidget(FcbHost, 1);
    hostPort->addWidget(portLabel);
    hostPort->addWidget(FcbPort);
    direct->addWidget(FliHostPort);
    FcbUserNameDirect = NewHistoryCombo(FgbDirect, QStringLiteral("cbUserNameDirect"));
    FliUserName = dbPageRow(
        direct, QStringLiteral("liUserName"), QStringLiteral("User name"), FcbUserNameDirect);
    FcbPasswordDirect = NewPasswordEdit(FgbDirect, QStringLiteral("cbPasswordDirect"));
    FliPassword = dbPageRow(
        direct, QStringLiteral("liPassword"), QStringLiteral("Password"), FcbPasswordDirect);
    FbeDatabaseNameDirect = new QLineEdit(FgbDirect);
    FbeDatabaseNameDirect->setObjectName(QStringLiteral("beDatabaseNameDirect"));
    dbPageRow(direct, QStringLiteral("liDatabaseNameDirect"), QStringLiteral("Database name"),
        dbPageButtonEdit(FgbDirect, FbeDatabaseNameDirect, FacSelectDBDirect,
            QStringLiteral(" Select Database ")));
    auto* directButtons = new QHBoxLayout();
    directButtons->addStretch(1);
    directButtons->addWidget(dbPageActionButton(FgbDirect, FacTestConnectionDirect));
    direct->addLayout(directButtons);
    layout->addWidget(FgbDirect);

    // The bridge.
    FgbBridge = new QGroupBox(QStringLiteral("PHP MySQL bridge"), this);
    FgbBridge->setObjectName(QStringLiteral("gbBridge"));
    auto* bridge = new QVBoxLayout(FgbBridge);
    FcbBridgeUrl = NewHistoryCombo(FgbBridge, QStringLiteral("cbBridgeUrl"));
    FcbBridgeUrl->setToolTip(QStringLiteral("Full path of the bridge file"));
    dbPageRow(bridge, QStringLiteral("liBridgeUrl"), QStringLiteral("Bridge URL"), FcbBridgeUrl);
    FcbUserNameBridge = NewHistoryCombo(FgbBridge, QStringLiteral("cbUserNameBridge"));
    dbPageRow(bridge, QStringLiteral("liBridgeLogin"), QStringLiteral("Login"), FcbUserNameBridge);
    FcbPasswordBridge = NewPasswordEdit(FgbBridge, QStringLiteral("cbPasswordBridge"));
    dbPageRow(
        bridge, QStringLiteral("liBridgePassword"), QStringLiteral("Password"), FcbPasswordBridge);
    FbeDatabaseNameBridge = new QLineEdit(FgbBridge);
    FbeDatabaseNameBridge->setObjectName(QStringLiteral("beDatabaseNameBridge"));
    dbPageRow(bridge, QStringLiteral("liDatabaseNameBridge"), QStringLiteral("Local database name"),
        dbPageButtonEdit(FgbBridge, FbeDatabaseNameBridge, FacSelectDBBridge,
            QStringLiteral(" Select Local Database ")));
    auto* bridgeButtons = new QHBoxLayout();
    bridgeButtons->addStretch(1);
    bridgeButtons->addWidget(dbPageActionButton(FgbBridge, FacTestConnectionBridge));
    bridgeButtons->addWidget(dbPageActionButton(FgbBridge, FacBridgeSelfTest));
    auto* bridgeMenu = new QMenu(this);
    bridgeMenu->setObjectName(QStringLiteral("pmBridgeActions"));
    bridgeMenu->addAction(FacGetDataFromWeb);
    bridgeMenu->addAction(FacPostChangesToWeb);
    auto* bridgeActions = new QToolButton(FgbBridge);
    bridgeActions->setObjectName(QStringLiteral("btnBridgeActions"));
    bridgeActions->setText(QStringLiteral("Bridge Actions"));
    bridgeActions->setMenu(bridgeMenu);
    bridgeActions->setPopupMode(QToolButton::InstantPopup);
    bridgeButtons->addWidget(bridgeActions);
    bridge->addLayout(bridgeButtons);
    layout->addWidget(FgbBridge);

    // Additional settings of the bridge's transfers.
    FgbAdditional = new QGroupBox(QStringLiteral("Additional connection settings"), this);
    FgbAdditional->setObjectName(QStringLiteral("gbAdditional"));
    auto* additional = new QVBoxLayout(FgbAdditional);
    FsePostDataSizeBridge = new QSpinBox(FgbAdditional);
    FsePostDataSizeBridge->setObjectName(QStringLiteral("sePostDataSizeBridge"));
    // The unit is Kb, so the upper bound of 1048576 stands for 1 Gb. The spin box clamps a value
    // outside the range, so a stored 0 would come up as 1. The package size below has the same
    // limits.
    FsePostDataSizeBridge->setRange(1, 1024 * 1024);
    FsePostDataSizeBridge->setValue(512);
    dbPageRow(additional, QStringLiteral("liPostDataSize"), QStringLiteral("Post block size (Kb)"),
        FsePostDataSizeBridge);
    FsePackageSize = new QSpinBox(FgbAdditional);
    FsePackageSize->setObjectName(QStringLiteral("sePackageSize"));
    FsePackageSize->setRange(1, 1024 * 1024);
    FsePackageSize->setValue(1024);
    dbPageRow(additional, QStringLiteral("liPackageSize"), QStringLiteral("Package size (Kb)"),
        FsePackageSize);
    FcbIgnoreHttpContentLength = new QCheckBox(
        QStringLiteral("Ignore HTTP content length (Need for some HTTP servers)"), FgbAdditional);
    FcbIgnoreHttpContentLength->setObjectName(QStringLiteral("cbIgnoreHttpContentLength"));
    additional->addWidget(FcbIgnoreHttpContentLength);
    FpnlBridgeHttpSettings = new QWidget(FgbAdditional);
    FpnlBridgeHttpSettings->setObjectName(QStringLiteral("pnlBridgeHttpSettings"));
    new QVBoxLayout(FpnlBridgeHttpSettings);
    FpnlBridgeHttpSettings->layout()->setContentsMargins(0, 0, 0, 0);
    additional->addWidget(FpnlBridgeHttpSettings);
    layout->addWidget(FgbAdditional);

    auto* bottom = new QHBoxLayout();
    bottom->addWidget(dbPageActionButton(this, FacConnectionWizard));
    bottom->addStretch(1);
    bottom->addWidget(dbPageActionButton(this, FacBackupRestore));
    layout->addLayout(bottom);
    layout->addStretch(1);

    // The key page and the HTTPS options (each frame fills its panel).
    FFrameSshPrivateKey = TFrameSSHPrivateKey::CreateFrame(this, FpSshPrivateKey);
    FFrameHttpSslSettings =
        TFrameHttpSslSettings::CreateFrame(FpnlBridgeHttpSettings, kDbPageCaptionWidth);

    for (QLineEdit* masked : {FcbPasswordDirect, FmeSshPassword, FcbPasswordBridge})
        new TPasswordRevealGesture(masked);
}

void TFrameDatabaseConnectionBase::ConnectControls()
{
    // Picking a profile switches to it. Changes made by code are skipped through the blocker:
    // without it, clearing and refilling the list in SetCurrentConfigName would send texts that
    // look like a choice of the user and enter that function again. The text is captured by copy
    // for the guarded call.
    connect(FcbConfigurations, &QComboBox::currentTextChanged, this, [this](const QString& AText) {
        if (FConfigChangeEventBlocker > 0)
            return;
        RunGuarded(kDbPageContext + QStringLiteral(".cbConfigurationsChange()"), false,
            [this, AText] { SetCurrentConfigName(AText, false); });
    });
    for (QRadioButton* kind : {FrbDirect, FrbSsh, FrbTunel, FrbBridge}) {
        // One kind at a time; a click on the checked one keeps it.
        connect(kind, &QRadioButton::clicked, this, [this, kind](bool AChecked) {
            // With auto-exclusivity off, a click on the checked button unchecks it and arrives
            // here with false. Checking it again keeps the user from ending up with no kind
            // chosen.
            if (!AChecked)
                kind->setChecked(true);
            for (QRadioButton* other : {FrbDirect, FrbSsh, FrbTunel, FrbBridge})
                if (other != kind)
                    other->setChecked(false);
            // A click replaces a kind that has no button. If the remembered text stayed, it could
            // come back in GetConnectionTypeText once no button is checked.
            FUnlistedConnectionType.clear();
            SwitchConnectionsType();
            // The tunnel warning hangs on the click and not on the toggle, so it comes when the
            // user picks the tunnel but not when a stored tunnel profile is loaded.
            if (kind == FrbTunel)
                ShowHintWarning(
                    FrbTunel, FrbTunel->text(), Text(QStringLiteral("cvTunnelNotSupported")));
        });
        // The toggled signal also covers changes made by code, such as SetConnectionTypeText.
        // While one kind replaces another the layout can run several times, also at a moment when
        // no button or two buttons are checked, so it must cope with such states.
        connect(kind, &QRadioButton::toggled, this, [this] { SwitchConnectionsType(); });
    }
    connect(FcbEmbeddedConnection, &QCheckBox::toggled, this, [this] { SwitchConnectionsType(); });
    connect(FrbSshAuthPassword, &QRadioButton::toggled, this, [this] { SwitchConnectionsType(); });
    connect(FrbSshAuthKey, &QRadioButton::toggled, this, [this] { SwitchConnectionsType(); });
    connect(FrbSshAuthPassword, &QRadioButton::clicked, this,
        [this] { FrbSshAuthPassword->setChecked(true); });
    connect(
        FrbSshAuthKey, &QRadioButton::clicked, this, [this] { FrbSshAuthKey->setChecked(true); });
    // Here Qt's exclusivity is wanted: checking one of the pair unchecks the other. The setter
    // bound to "SSHAuthType" relies on this, since it only checks the button it wants.
    FrbSshAuthPassword->setAutoExclusive(true);
    FrbSshAuthKey->setAutoExclusive(true);
    // Comes with each change of the text, so the database host can follow the SSH host while it is
    // being typed.
    connect(FcbSshHost, &QComboBox::editTextChanged, this, [this] { SshHostChanged(); });
}

// --- binding -----------------------------------------------------------------

void TFrameDatabaseConnectionBase::AddControlsToConfigList(TCustomManagerSettings& ASettings)
{
    FSettings = &ASettings;
    // The kind of connection is spread over four buttons and a remembered text, so its key is
    // bound to a pair of functions and not to a control.
    ASettings.AddControlsProperty(
        TGetStringItemProperties([this](const QString&) { return GetConnectionTypeText(); }),
        TSetStringItemProperties(
            [this](const QString&, const QString& AValue) { SetConnectionTypeText(AValue); }),
        {QStringLiteral("DatabaseConnectionType")});
    AddConnectionControlsToConfigList(ASettings);
    // Filling changes the SSH host without the follow-up in SshHostChanged when the blocker is up.
    // Taking over the loaded host after each fill gives the next edit the right value to compare
    // with. The subscription is kept so that the destructor can end it.
    FFillSubscription = ASettings.AfterFillControlsFromSettingsNotification().Subscribe(
        [this](TConfigItem*) { RememberSshHost(); });
}

// Binds the remaining fields. Combo boxes take a second key for their history, while passwords,
// database names, check boxes and sizes have just the one. A key must be bound here for its
// control to take part in the fills and stores that the profile functions rely on.
void TFrameDatabaseConnectionBase::AddConnectionControlsToConfigList(
    TCustomManagerSettings& ASettings)
{
    ASettings.AddControlsPair(FcbEmbeddedConnection, QStringLiteral("UseEmbeddedServer"));
    ASettings.AddControlsComboBox(FcbTunnelAddress, QStringLiteral("HTTP_Tunnel_URL"),
        QStringLiteral("HTTP_Tunnel_URL_List"));
    ASettings.AddControlsComboBox(
        FcbHost, QStringLiteral("DatabaseUrl"), QStringLiteral("DatabaseUrlList"));
    ASettings.AddControlsComboBox(
        FcbPort, QStringLiteral("DatabasePort"), QStringLiteral("DatabasePortList"));
    ASettings.AddControlsComboBox(FcbUserNameDirect, QStringLiteral("DatabaseUserName"),
        QStringLiteral("DatabaseUserNameList"));
    ASettings.AddControlsPair(FcbPasswordDirect, QStringLiteral("DatabasePassword"));
    ASettings.AddControlsPair(FbeDatabaseNameDirect, QStringLiteral("DatabaseName"));
    ASettings.AddControlsComboBox(
        FcbSshHost, QStringLiteral("SSHHost"), QStringLiteral("SSHHostList"));
    ASettings.AddControlsComboBox(
        FcbSshPort, QStringLiteral("SSHPort"), QStringLiteral("SSHPortList"));
    ASettings.AddControlsComboBox(
        FcbSshUser, QStringLiteral("SSHUser"), QStringLiteral("SSHUserList"));
    ASettings.AddControlsProperty(TGetStringItemProperties([this](const QString&) {
        return FrbSshAuthKey->isChecked() ? QStringLiteral("ByKeyFile")
                                          : QStringLiteral("ByPassword");
    }),
        TSetStringItemProperties([this](const QString&, const QString& AValue) {
            // Case and surrounding blanks do not matter, and any text other than "ByKeyFile", an
            // empty one included, selects the password.
            const bool key =
                AValue.trimmed().compare(QLatin1String("ByKeyFile"), Qt::CaseInsensitive) == 0;
            (key ? FrbSshAuthKey : FrbSshAuthPassword)->setChecked(true);
        }),
        {QStringLiteral("SSHAuthType")});
    ASettings.AddControlsPair(FmeSshPassword, QStringLiteral("SSHPassword"));
    // The key frame is not a simple control, so its text is read and written through its own
    // functions. Without the frame the key is not bound at all.
    if (FFrameSshPrivateKey)
        ASettings.AddControlsProperty(TGetStringItemProperties([this](const QString&) {
            return FFrameSshPrivateKey->PrivateKey();
        }),
            TSetStringItemProperties([this](const QString&, const QString& AValue) {
                FFrameSshPrivateKey->SetPrivateKey(AValue);
            }),
            {QStringLiteral("SSHPrivateKey")});
    ASettings.AddControlsComboBox(
        FcbBridgeUrl, QStringLiteral("BridgeAddress"), QStringLiteral("BridgeAddressList"));
    ASettings.AddControlsComboBox(
        FcbUserNameBridge, QStringLiteral("BridgeLogin"), QStringLiteral("BridgeLoginList"));
    ASettings.AddControlsPair(FcbPasswordBridge, QStringLiteral("BridgePassword"));
    ASettings.AddControlsPair(FbeDatabaseNameBridge, QStringLiteral("BridgeDatabaseName"));
    ASettings.AddControlsPair(FsePostDataSizeBridge, QStringLiteral("MaxSendBridgeBlockSize"));
    ASettings.AddControlsPair(FsePackageSize, QStringLiteral("PackageSize"));
    ASettings.AddControlsPair(
        FcbIgnoreHttpContentLength, QStringLiteral("IgnoreHTTPContentLength"));
    if (FFrameHttpSslSettings)
        FFrameHttpSslSettings->AddControlsToConfigList(ASettings);
}

// Gives the stored text of the chosen kind. The buttons are asked first, so a checked button wins
// over a remembered kind that has none.
QString TFrameDatabaseConnectionBase::GetConnectionTypeText() const
{
    if (FrbDirect->isChecked())
        return QStringLiteral("direct");
    if (FrbSsh->isChecked())
        return QStringLiteral("ssh");
    if (FrbTunel->isChecked())
        return QStringLiteral("tunnel");
    if (FrbBridge->isChecked())
        return QStringLiteral("bridge");
    // A kind without a button (the cloud) stays what it was.
    if (!FUnlistedConnectionType.isEmpty())
        return FUnlistedConnectionType;
    // Reached when no button is checked and no other kind is remembered, for instance after an
    // empty text was set.
    return QStringLiteral("bridge");
}

// Checks the button whose name matches, regardless of case and outer blanks, and unchecks the
// rest. " SSH " checks the SSH button and clears the remembered text. "cloud" matches none, so all
// four are unchecked and "cloud" is kept, in its original spelling, for GetConnectionTypeText to
// give back. Without that, storing the controls would turn such a profile into a bridge.
void TFrameDatabaseConnectionBase::SetConnectionTypeText(const QString& AText)
{
    const QString text = AText.trimmed().toLower();
    const std::pair<QRadioButton*, const char*> kinds[] = {
        {FrbDirect, "direct"}, {FrbSsh, "ssh"}, {FrbTunel, "tunnel"}, {FrbBridge, "bridge"}};
    bool listed = false;
    for (const auto& [button, name] : kinds) {
        const bool on = text == QLatin1String(name);
        listed = listed || on;
        button->setChecked(on);
    }
    FUnlistedConnectionType = listed ? QString() : AText.trimmed();
}

// --- profiles ------------------------------------------------------------------

void TFrameDatabaseConnectionBase::InitializeConfigurations()
{
    TCustomManagerSettings& settings = Settings();
    {
        // Filling is no typing: the database host stays as stored.
        ++FConfigChangeEventBlocker;
        const TScopeExit unblock([this] { --FConfigChangeEventBlocker; });
        settings.FillControlsFromSettings(settings.CurrentConfigName());
    }
    // On the first call FCurrentConfigName is still empty, so there is no old profile to store and
    // the controls are filled from the item. On a later call with the same name only the list and
    // the layout are refreshed.
    SetCurrentConfigName(settings.CurrentConfigName(), true);
    SwitchConnectionsType();
}

// The profile being edited, or null when no name is set. The lookup by name can fail as well, so
// callers test the result before using it.
TConfigItem* TFrameDatabaseConnectionBase::CurrentItem() const
{
    if (FCurrentConfigName.trimmed().isEmpty())
        return nullptr;
    return Settings().GetConfigItemByName(FCurrentConfigName);
}

// Edits live in the controls until they are copied into the profile here. Steps that read the
// profile, or leave it for another, call this first; otherwise they would work with the values
// from before the edits. Without a current profile it does nothing.
void TFrameDatabaseConnectionBase::StoreControlsIntoCurrent()
{
    if (TConfigItem* item = CurrentItem())
        Settings().FillItemFromControls(item);
}

// Makes AName the edited profile and brings list, actions and layout in line. The controls are
// stored and refilled only when the name differs from the current one, ignoring case, and exists.
// Callers whose profile was changed behind the controls clear FCurrentConfigName first: that
// prevents the old control values from being stored and forces a refill.
void TFrameDatabaseConnectionBase::SetCurrentConfigName(const QString& AName, bool ARefreshList)
{
    try {
        const QString name = AName.trimmed();
        TCustomManagerSettings& settings = Settings();
        if (name.compare(FCurrentConfigName.trimmed(), Qt::CaseInsensitive) != 0
            && settings.ConfigNameExists(name)) {
            // Must come before the name changes. CurrentItem looks the profile up by
            // FCurrentConfigName, so storing one line later would write the old profile's values
            // into the new one.
            StoreControlsIntoCurrent();
            FCurrentConfigName = name;
            ++FConfigChangeEventBlocker;
            // The guard lowers the counter even when filling throws; a counter left above zero
            // would make the page ignore the profile list and the SSH host from then on.
            const TScopeExit unblock([this] { --FConfigChangeEventBlocker; });
            settings.FillControlsFromItem(settings.GetConfigItemByName(name));
        }
        {
            ++FConfigChangeEventBlocker;
            const TScopeExit unblock([this] { --FConfigChangeEventBlocker; });
            if (ARefreshList) {
                FcbConfigurations->clear();
                FcbConfigurations->addItems(settings.RetConfigNamesList());
            }
            // A name that is not in the list gives -1, which leaves the list without a selection.
            // Still under the blocker, so the change is not taken for a choice of the user.
            FcbConfigurations->setCurrentIndex(FcbConfigurations->findText(name));
        }
        UpdateActions();
        SwitchConnectionsType();
    } catch (const std::exception& E) {
        LogError(E, kDbPageContext + QStringLiteral(".SetCurrentConfigName()"));
    }
}

// The last profile cannot be deleted. The count comes from the list on the page, so this has to
// run after the list is refilled; DeleteConfig asks the settings themselves once more.
void TFrameDatabaseConnectionBase::UpdateActions()
{
    FacDeleteConfig->setEnabled(FcbConfigurations->count() >= 2);
}

// Refuses a name with a forbidden character or one already taken. One such character is enough,
// and the message then lists them all: "Shop:1" is refused for its colon. An empty name passes,
// since AskConfigName deals with it after the dialog. The out texts are set only when the result
// is false.
bool TFrameDatabaseConnectionBase::ValidateConfigName(
    const QString& AName, QString& AErrorCaption, QString& AErrorText) const
{
    for (const QChar c : kDbPageForbiddenNameChars) {
        if (!AName.contains(c))
            continue;
        QStringList symbols;
        for (const QChar s : kDbPageForbiddenNameChars)
            symbols << QString(s);
        AErrorCaption = Text(QStringLiteral("cvInvalidConfigurationName"));
        AErrorText = Text(QStringLiteral("cvConfigurationNameSymbols")) + QLatin1Char(' ')
            + symbols.join(QStringLiteral(", "));
        return false;
    }
    if (Settings().ConfigNameExists(AName.trimmed())) {
        AErrorCaption = Text(QStringLiteral("cvConfigurationExists"));
        AErrorText.clear();
        return false;
    }
    return true;
}

// AName goes in as the suggested name and is changed only when the dialog ends with OK. A name
// made of blanks is trimmed to nothing and then reported as false, so callers treat it like
// Cancel.
bool TFrameDatabaseConnectionBase::AskConfigName(QString& AName, const QString& ACaption)
{
    QString value = AName;
    const bool ok = ExecuteStringDialog(value, Text(QStringLiteral("cvConfigurationName")),
        QIcon(QStringLiteral(":/icons/Gear32.png")), false, 128,
        Text(QStringLiteral("cvTypeConfigurationName")), ACaption,
        [this](const QString& AValue, bool& AValid, QString& AErrorCaption, QString& AErrorText) {
            // The dialog's balloon takes its title from AErrorText.
            AValid = ValidateConfigName(AValue, AErrorText, AErrorCaption);
        });
    if (ok)
        AName = value.trimmed();
    return ok && !AName.isEmpty();
}

void TFrameDatabaseConnectionBase::NewConfig()
{
    if (NewConfigBlocked())
        return;
    QString name;
    if (!AskConfigName(name, Text(QStringLiteral("cvNewStoreConfiguration"))))
        return;
    // The profile has to exist before the switch, because SetCurrentConfigName ignores names the
    // settings do not know.
    Settings().AddConfigItem(name);
    SetCurrentConfigName(name, true);
    // The host field may be hidden, for instance when a bridge profile was loaded, and then the
    // focus stays where it is.
    if (FcbHost->isVisible())
        FcbHost->setFocus();
    // Done after the switch, since filling from the new item would overwrite these choices. They
    // stand in the controls only and reach the profile with the next store.
    FcbEmbeddedConnection->setChecked(false);
    SetConnectionTypeText(QStringLiteral("direct"));
    SwitchConnectionsType();
}

void TFrameDatabaseConnectionBase::CloneConfig()
{
    if (NewConfigBlocked())
        return;
    // The suggestion for a profile "Shop" is "Shop - clone"; the user may change it in the dialog.
    QString name = FCurrentConfigName + QStringLiteral(" - clone");
    if (!AskConfigName(name, Text(QStringLiteral("cvNewStoreConfiguration"))))
        return;
    // The copy is made from the stored item, so pending edits are written into it first. They then
    // appear in both the original and the clone.
    StoreControlsIntoCurrent();
    TConfigItem* item = CurrentItem();
    if (!item)
        return;
    Settings().CloneItem(item, name);
    SetCurrentConfigName(name, true);
}

void TFrameDatabaseConnectionBase::RenameConfig()
{
    QString name = FCurrentConfigName;
    if (!AskConfigName(name, Text(QStringLiteral("cvRenameConfiguration"))))
        return;
    StoreControlsIntoCurrent();
    TConfigItem* item = CurrentItem();
    if (!item)
        return;
    // Read before the rename and again after it, because the folder can change with the name and
    // the old path is needed to move the files later.
    const QString oldFolder = item->GetFileDirectory();
    Settings().RenameItem(item, name);
    // The profile's files follow it with OK.
    const QString newFolder = item->GetFileDirectory();
    // Just noted here; FinalizeAndSaveConfigChanges moves the folders. Renaming A to B and then B
    // to C leaves two pairs, which are worked off in that order and bring the files from A to C.
    if (!oldFolder.isEmpty() && !newFolder.isEmpty() && oldFolder != newFolder)
        FRenamedProfileFolders.append({oldFolder, newFolder});
    // The profile keeps its values: only the list and the name shown follow.
    FCurrentConfigName = name;
    SetCurrentConfigName(name, true);
}

void TFrameDatabaseConnectionBase::DeleteConfig()
{
    if (Settings().RetConfigNamesList().size() <= 1)
        return;
    if (!ShowConfirmation())
        return;
    // The profile's folder goes with OK: Cancel brings the profile back
    // with its files.
    TConfigItem* item = CurrentItem();
    QString folder;
    // The flag is taken off before the deletion and the folder noted instead, so the files are
    // left for FinalizeAndSaveConfigChanges to remove.
    if (item && item->DeleteLocalFiles()) {
        folder = item->GetFileDirectory();
        item->SetDeleteLocalFiles(false);
    }
    // When the settings refuse the deletion, the item still exists; its flag is set again if a
    // folder had been noted, and the folder does not get onto the list.
    if (!Settings().DeleteConfigItem(FCurrentConfigName)) {
        if (item)
            item->SetDeleteLocalFiles(!folder.isEmpty());
        return;
    }
    if (!folder.isEmpty())
        FDeletedProfileFolders.append(folder);
    // With the name cleared, the switch below does not try to store the deleted profile's values
    // and fills the controls from the first one left.
    FCurrentConfigName.clear();
    const QStringList names = Settings().RetConfigNamesList();
    SetCurrentConfigName(names.value(0), true);
}

void TFrameDatabaseConnectionBase::LoadConfig()
{
    QFileDialog dialog(
        this, QStringLiteral("Load configurations"), FileDialogFolder, kDbPageIniFilter);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("ini"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().constFirst();
    try {
        StoreControlsIntoCurrent();
        // The user decides on replacing a profile and hears of missing
        // passwords while the file is read.
        TDbPageImportDialogs dialogs;
        // The settings ask their questions through this local object. The guard on the next line
        // is declared after it and so runs before it is destroyed, which leaves no dangling
        // pointer behind, also when the import throws.
        Settings().SetDialogs(&dialogs);
        const TScopeExit noDialogs([this] { Settings().SetDialogs(nullptr); });
        // The import returns the names of the loaded profiles in one text, parted by line breaks.
        // An empty result means nothing was loaded, and the page stays on its profile without a
        // message.
        const QStringList loaded =
            Settings().LoadFromIniFile(file).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (loaded.isEmpty())
            return;
        // The import may have replaced the very profile that is shown. Clearing the name keeps the
        // old control values from being written over the imported ones and has the first loaded
        // profile filled in afresh.
        FCurrentConfigName.clear();
        SetCurrentConfigName(loaded.constFirst(), true);
        // Up to five names are listed one below the other; from six on only their number is given,
        // which keeps the message short.
        if (loaded.size() < 6)
            ShowMessageInformation(Text(QStringLiteral("cvConfigurationsLoadedList"))
                + QStringLiteral("\r\n\r\n") + loaded.join(QStringLiteral("\r\n")));
        else
            ShowMessageInformation(
                FTexts->CVFmt(QStringLiteral("cvConfigurationsLoadedCount"), {int(loaded.size())}));
    } catch (const std::exception& E) {
        // Caught here and not left to RunGuarded, which only logs for profile actions. This way
        // the user hears of the failure along with the file's name.
        LogError(E, kDbPageContext + QStringLiteral(".acLoadConfigExecute()"));
        ShowMessageError(Text(QStringLiteral("cvCannotLoadConfiguration")) + QStringLiteral("\r\n")
            + file + QStringLiteral("\r\n") + ExceptionText(E));
    }
}

// Asks for the target file and whether passwords go into it. AChoice is filled only when the
// result is true; after Cancel it keeps what it had.
bool TFrameDatabaseConnectionBase::ChooseExportFile(
    const QString& ASuggestedName, TProfileExportChoice& AChoice)
{
    QFileDialog dialog(
        this, QStringLiteral("Save configurations"), FileDialogFolder, kDbPageIniFilter);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    // Qt's own dialog is needed for the check box below: it is put into the dialog's grid layout,
    // which a native file dialog does not offer.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The replace question is ours, asked after the dialog.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("ini"));
    if (!ASuggestedName.isEmpty())
        dialog.selectFile(ASuggestedName);
    // Passwords leave the secret store only when the user asks here.
    auto* include = new QCheckBox(Text(QStringLiteral("cvIncludePasswords")), &dialog);
    include->setObjectName(QStringLiteral("cbIncludePasswords"));
    include->setChecked(false);
    // rowCount() is the index of the first free row, so the box lands below the existing rows and
    // spans all columns.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(include, grid->rowCount(), 0, 1, grid->columnCount());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    AChoice.fileName = dialog.selectedFiles().constFirst();
    AChoice.includePasswords = include->isChecked();
    return true;
}

// Shared by both save actions: SaveConfig passes the current profile's name, SaveAllConfig an
// empty one. The file is chosen first, so Cancel there or at the replace question leaves the file
// and the profiles untouched.
void TFrameDatabaseConnectionBase::ExportConfigs(const QString& AConfigName)
{
    TProfileExportChoice choice;
    if (!ChooseExportFile(AConfigName, choice))
        return;
    try {
        if (QFileInfo::exists(choice.fileName)) {
            if (!ShowConfirmation(FTexts->CVFmt(QStringLiteral("cvFileExists"), {choice.fileName})))
                return;
            // The old file is taken away before writing, so that its sections do not linger among
            // the exported ones.
            QFile::remove(choice.fileName);
        }
        // The export reads the stored profiles, so the edits still standing in the controls have
        // to go in first.
        StoreControlsIntoCurrent();
        Settings().SaveToIniFile(choice.fileName, AConfigName, {}, choice.includePasswords);
        ShowDesktopAlertInformation(Text(QStringLiteral("cvConfigurationSaved")), {}, 5);
    } catch (const std::exception& E) {
        LogError(E, kDbPageContext + QStringLiteral(".acSaveConfigExecute()"));
        ShowMessageError(Text(QStringLiteral("cvCannotSaveConfiguration")) + QStringLiteral("\r\n")
            + choice.fileName + QStringLiteral("\r\n") + ExceptionText(E));
    }
}

void TFrameDatabaseConnectionBase::SaveConfig()
{
    ExportConfigs(FCurrentConfigName);
}

void TFrameDatabaseConnectionBase::SaveAllConfig()
{
    ExportConfigs(QString());
}

// Gives callers the current profile with the pending edits already in it, or null when there is
// none.
TConfigItem* TFrameDatabaseConnectionBase::FillAndGetSelectedConfigItem()
{
    TConfigItem* item = CurrentItem();
    if (item)
        Settings().FillItemFromControls(item);
    return item;
}

// The OK path: takes the controls into the settings, saves them and only then touches the profile
// folders. When saving fails the function returns early and both folder lists stay filled, so a
// later successful save still carries them out.
void TFrameDatabaseConnectionBase::FinalizeAndSaveConfigChanges()
{
    TCustomManagerSettings& settings = Settings();
    if (!FCurrentConfigName.isEmpty())
        settings.SetCurrentConfigName(FCurrentConfigName);
    settings.FillSettingsFromControls(FCurrentConfigName);
    if (!settings.SaveToRegistry())
        return;
    // A folder is moved only if it is there and nothing stands at the target, so existing files
    // are not overwritten. The list is emptied afterwards whether or not each move took place.
    for (const auto& [from, to] : std::as_const(FRenamedProfileFolders))
        if (QFileInfo::exists(from) && !QFileInfo::exists(to))
            QDir().rename(from, to);
    FRenamedProfileFolders.clear();
    // A folder a profile of that name took again since is kept.
    QStringList inUse;
    // Collected after the save from the profiles that exist now. If "Shop" was deleted and a new
    // "Shop" was made before OK, its folder is in this list and is not removed.
    for (int i = 0; i < settings.ConfigListCount(); ++i)
        inUse << settings.Get(i)->GetFileDirectory();
    for (const QString& folder : std::as_const(FDeletedProfileFolders))
        if (!inUse.contains(folder))
            QDir(folder).removeRecursively();
    FDeletedProfileFolders.clear();
}

// The Cancel path. The noted folder changes are dropped before they were carried out, so the files
// on disk are as they were, and the profiles are read back from storage. The controls are not
// refilled here.
void TFrameDatabaseConnectionBase::RevertConfigurationChanges()
{
    FDeletedProfileFolders.clear();
    FRenamedProfileFolders.clear();
    Settings().LoadFromRegistry();
}

// --- validation ------------------------------------------------------------------

QList<QWidget*> TFrameDatabaseConnectionBase::GetRequiredControls(bool AWithDatabase)
{
    // Lists the fields that must hold a value for the chosen kind. The order counts:
    // ValidateRequiredFields puts its message at the first empty one. The database password is
    // left out and may be empty, whereas the bridge password is required. A kind without a button
    // gives an empty list and so requires nothing.
    QList<QWidget*> list;
    const bool keyAuth = FrbSshAuthKey->isChecked();
    // The casts bring both branches to one type, which the conditional operator needs. The secret
    // asked for is the one that belongs to the chosen authentication.
    QWidget* sshSecret = keyAuth ? static_cast<QWidget*>(FFrameSshPrivateKey)
                                 : static_cast<QWidget*>(FmeSshPassword);
    if (FrbDirect->isChecked()) {
        // The embedded database has no host, port or user, so at most its name is required.
        if (!FcbEmbeddedConnection->isChecked())
            list << FcbHost << FcbPort << FcbUserNameDirect;
        if (AWithDatabase)
            list << FbeDatabaseNameDirect;
    } else if (FrbSsh->isChecked()) {
        list << FcbSshHost << FcbSshPort << FcbSshUser << sshSecret << FcbHost << FcbPort
             << FcbUserNameDirect;
        if (AWithDatabase)
            list << FbeDatabaseNameDirect;
    } else if (FrbTunel->isChecked()) {
        list << FcbTunnelAddress << FcbHost << FcbPort << FcbUserNameDirect;
        if (AWithDatabase)
            list << FbeDatabaseNameDirect;
    } else if (FrbBridge->isChecked()) {
        list << FcbBridgeUrl << FcbUserNameBridge << FcbPasswordBridge;
        if (AWithDatabase)
            list << FbeDatabaseNameBridge;
    }
    // Takes out the key frame if it could not be made; the caller uses each entry without a null
    // test.
    list.removeAll(nullptr);
    return list;
}

// Checks first that nothing required is empty, then that a local database name is well formed. It
// tells the user what is wrong itself, so callers just stop on false. A new type of control in
// GetRequiredControls needs a branch here, or this throws.
bool TFrameDatabaseConnectionBase::ValidateRequiredFields(bool AWithDatabase)
{
    QList<QWidget*> missing;
    for (QWidget* control : GetRequiredControls(AWithDatabase)) {
        QString text;
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            text = edit->text();
        else if (auto* box = qobject_cast<QComboBox*>(control))
            text = box->currentText();
        else if (auto* key = qobject_cast<TFrameSSHPrivateKey*>(control))
            text = key->PrivateKey();
        else
            throw EProgrammingError(QStringLiteral("Cannot process control ")
                + QString::fromLatin1(control->metaObject()->className()));
        if (text.trimmed().isEmpty())
            missing << control;
    }
    if (!missing.isEmpty()) {
        // One message is shown at the first empty field; the others are only highlighted, so that
        // several messages do not cover each other.
        ShowHintWarning(
            missing.constFirst(), Text(QStringLiteral("cvPleaseEnterRequiredValues")), {}, true);
        for (qsizetype i = 1; i < missing.size(); ++i)
            HighlightControl(missing.at(i), 3, 100, Qt::red);
        return false;
    }
    // Two kinds keep their data in a local database: the bridge and the direct connection with the
    // embedded box ticked. For the others the name belongs to a server and is not checked.
    QLineEdit* local = nullptr;
    if (FrbBridge->isChecked())
        local = FbeDatabaseNameBridge;
    else if (FrbDirect->isChecked() && FcbEmbeddedConnection->isChecked())
        local = FbeDatabaseNameDirect;
    // "shop_1" passes and "shop-1" is refused. The star lets an empty name pass too, which matters
    // when the caller does not require a database name, as before a self test.
    static const QRegularExpression localName(QStringLiteral("^[0-9A-Za-z_]*$"));
    if (local && !localName.match(local->text()).hasMatch()) {
        ShowHintWarning(local, Text(QStringLiteral("cvInvalidLocalDatabaseName")),
            Text(QStringLiteral("cvLocalDatabaseNameSymbols")), true);
        return false;
    }
    return true;
}

// --- connection actions -------------------------------------------------------------

void TFrameDatabaseConnectionBase::PrepareConnection()
{
    // InitConnection works from the profile item, so the controls have to be stored first for the
    // connection to use what is on the screen.
    StoreControlsIntoCurrent();
    TConfigItem* item = CurrentItem();
    // Thrown and not returned, so that no caller goes on with a connection that was never set up.
    // RunConnectionTest turns it into a failed test with this text.
    if (!item)
        throw EProgrammingError(
            QStringLiteral("No connection profile \"%1\" to test").arg(FCurrentConfigName));
    InitConnection(item, false);
}

// Runs the test on the current control values and turns exceptions into false.
// FLastTestConnectionResult holds the message of the last run, good or bad, and is overwritten by
// the next one, so callers show it right away.
bool TFrameDatabaseConnectionBase::RunConnectionTest(bool AFull, bool ACheckPrefix)
{
    try {
        PrepareConnection();
        FLastTestConnectionResult.clear();
        return TestConnection(AFull, ACheckPrefix, FLastTestConnectionResult);
    } catch (const std::exception& E) {
        FLastTestConnectionResult = ExceptionText(E);
        return false;
    }
}

// The gate in front of most connection actions: field check first, as it needs no connection, then
// the test. Either step informs the user when it fails, so an action simply returns on false
// without a message of its own.
bool TFrameDatabaseConnectionBase::PrepareAction(
    bool AValidate, bool AWithDatabase, bool AFull, bool ACheckPrefix)
{
    if (AValidate && !ValidateRequiredFields(AWithDatabase))
        return false;
    if (!RunConnectionTest(AFull, ACheckPrefix)) {
        ShowConnectionError(FLastTestConnectionResult);
        return false;
    }
    return true;
}

// Offers to create the missing local database. The answers carry other meanings than their names:
// Yes fetches the data from the web, No restores sample data. Returns whether a database was
// filled, with AMessage saying how it ended.
bool TFrameDatabaseConnectionBase::AskCreateLocalDatabase(TConfigItem& AItem, QString& AMessage)
{
    const bool remoteCopy = AItem.IsBridge() || AItem.IsCloud();
    int answer = mrCancel;
    if (remoteCopy) {
        answer = ShowMessageDlgEx(
            FTexts->CVFmt(QStringLiteral("cvLocalDatabaseWasNotFound"), {AItem.Database()}),
            TMsgDlgType::mtConfirmation,
            {MsgDlgBtnExCaption(TMsgDlgBtn::mbYes, Text(QStringLiteral("cvGetDataFromWeb"))),
                MsgDlgBtnExCaption(
                    TMsgDlgBtn::mbNo, Text(QStringLiteral("cvCreateWithSampleData"))),
                TMsgDlgBtnEx(TMsgDlgBtn::mbCancel)});
    } else {
        // An embedded database has no remote store to fetch from, so the Yes button is left out.
        answer = ShowMessageDlgEx(
            FTexts->CVFmt(QStringLiteral("cvLocalEmbeddedDatabaseNotFound"), {AItem.Database()}),
            TMsgDlgType::mtConfirmation,
            {MsgDlgBtnExCaption(TMsgDlgBtn::mbNo, Text(QStringLiteral("cvCreateWithSampleData"))),
                TMsgDlgBtnEx(TMsgDlgBtn::mbCancel)});
    }
    bool done = false;
    if (answer == mrNo)
        done = RestoreSampleData(AMessage);
    else if (answer == mrYes && remoteCopy)
        done = GetBridgeData(AMessage);
    else {
        AMessage = Text(QStringLiteral("cvLocalDatabaseNotFound"));
        return false;
    }
    // A text left by the fill step is kept; the general success message is used only when there is
    // none.
    if (done && AMessage.isEmpty())
        AMessage = Text(QStringLiteral("cvConnectionTestIsSuccessful"));
    return done;
}

// Chooses the way to show a failure by its text. Text with markup opens in the HTML message
// window, plain text in an error box whose Retry button, captioned as the troubleshooter, leads on
// to that window.
void TFrameDatabaseConnectionBase::ShowConnectionError(const QString& AText)
{
    const QString caption = Text(QStringLiteral("cvCannotConnect"));
    if (dbPageHoldsMarkup(AText)) {
        // A peer's page: rendered offline, nothing fetched, no link followed.
        ShowHTMLMessage(AText, caption, {}, caption, this);
        return;
    }
    // The troubleshooter is open already, so offering it again makes no sense; a short warning is
    // enough.
    if (TfmConnectionTroubleshooter::IsVisible()) {
        ShowMessageWarning(caption);
        return;
    }
    const int answer =
        ShowMessageDlgEx(caption + QStringLiteral("\r\n") + AText, TMsgDlgType::mtError,
            {TMsgDlgBtnEx(TMsgDlgBtn::mbOK),
                MsgDlgBtnExCaption(TMsgDlgBtn::mbRetry, Text(QStringLiteral("cvTroubleshooter")))});
    if (answer != mrRetry)
        return;
    // The troubleshooter gets two callbacks, the connection check and the wizard. Both run on this
    // frame, so it must still exist when they are called.
    TfmConnectionTroubleshooter::ShowTroubleShooter(
        this, FrbBridge->isChecked(), [this](QObject*) { RunConnectionChecker(); },
        [this](QObject*) { RunConnectionWizard(); });
}

void TFrameDatabaseConnectionBase::RunConnectionChecker()
{
    try {
        StoreControlsIntoCurrent();
        TConfigItem* item = CurrentItem();
        if (!item)
            return;
        // Bridge and cloud profiles go through the bridge self test; the check window is opened
        // only for the other kinds, with the test data taken from the stored item.
        if (item->IsBridge() || item->IsCloud()) {
            BridgeSelfTestAction();
            return;
        }
        TTestInfo info = TestInfoFromConfigItem(*item);
        info.Silent = false;
        TfmCheckConnect checker(this);
        checker.Execute(info);
    } catch (const std::exception& E) {
        LogError(E, kDbPageContext + QStringLiteral(".RunConnectionChecker()"));
    }
}

// Runs the strictest check: fields with the database name, the full test and the prefix check.
// After success the last result holds the text to show.
void TFrameDatabaseConnectionBase::TestConnectionAction()
{
    if (!PrepareAction(true, true, true, true))
        return;
    ShowMessageInformation(FLastTestConnectionResult);
    PrepareConnection();
}

void TFrameDatabaseConnectionBase::SelectDatabaseDirect()
{
    // The database name is not required here, because choosing it is the purpose of this action.
    if (!PrepareAction(true, false, false, false))
        return;
    try {
        QStringList list;
        RetrieveDatabaseList(list);
        const QString chosen = TfmSelectDatabase::ShowDatabaseList(list);
        // An empty answer from the list, as when nothing was picked, leaves the name in the field
        // unchanged.
        if (!chosen.trimmed().isEmpty())
            FbeDatabaseNameDirect->setText(chosen.trimmed());
    } catch (const std::exception& E) {
        ShowConnectionError(ExceptionText(E));
    }
}

// Unlike the direct picker this one goes without the field check and the test: it only sets the
// connection up and asks for the list. The choice goes into the local database name of the bridge.
void TFrameDatabaseConnectionBase::SelectDatabaseBridge()
{
    try {
        PrepareConnection();
        QStringList list;
        RetrieveDatabaseList(list);
        const QString chosen = TfmSelectDatabase::ShowDatabaseList(list);
        if (!chosen.trimmed().isEmpty())
            FbeDatabaseNameBridge->setText(chosen.trimmed());
    } catch (const std::exception& E) {
        ShowConnectionError(ExceptionText(E));
    }
}

void TFrameDatabaseConnectionBase::BridgeSelfTestAction()
{
    if (!PrepareAction(true, false, false, false))
        return;
    QString message;
    // The message is used in both cases: on success it is the report, shown as HTML, and on
    // failure the error text.
    if (BridgeSelfTest(message))
        ShowHTMLMessage(message, Text(QStringLiteral("cvBridgeSelfTestResults")), {},
            Text(QStringLiteral("cvBridgeSelfTest")), this);
    else
        ShowMessageError(message);
}

void TFrameDatabaseConnectionBase::GetDataFromWebAction()
{
    // Cleared before the test and read after it. If the flag is set by the time the test returns,
    // the action ends there and neither asks nor fetches a second time.
    FTempGetBridgeDataCalledOk = false;
    if (!PrepareAction(true, true, true, false))
        return;
    if (FTempGetBridgeDataCalledOk)
        return;
    // Asked only after the test has passed, so the user does not confirm the loss of pending
    // commands for a store that cannot be reached.
    if (!ShowConfirmation(Text(QStringLiteral("cvGetDataFromWebQuestion"))))
        return;
    QString message;
    if (!GetBridgeData(message))
        ShowHTMLMessage(message, Text(QStringLiteral("cvGetDataFromWebError")), {},
            Text(QStringLiteral("cvGetDataFromWebError")), this);
}

void TFrameDatabaseConnectionBase::PostChangesToWebAction()
{
    if (!PrepareAction(true, true, true, false))
        return;
    try {
        QString message;
        // A false result comes with a text from the transfer, shown as HTML. An exception takes
        // the other way, through ShowConnectionError, with its troubleshooter.
        if (PostBridgeData(message))
            ShowMessageInformation(Text(QStringLiteral("cvChangesPosted")));
        else
            ShowHTMLMessage(message, Text(QStringLiteral("cvPostingDataError")), {},
                Text(QStringLiteral("cvPostingDataError")), this);
    } catch (const std::exception& E) {
        ShowConnectionError(ExceptionText(E));
    }
}

void TFrameDatabaseConnectionBase::BackupRestoreAction()
{
    if (!PrepareAction(true, true, true, false))
        return;
    try {
        BackupRestore();
    } catch (const std::exception& E) {
        ShowConnectionError(ExceptionText(E));
    }
}

// Lets the preferences close only with complete fields and a connection that passes the full test.
// On false the user has already been told why.
bool TFrameDatabaseConnectionBase::CanClosePreferences()
{
    if (!ValidateRequiredFields(true))
        return false;
    if (RunConnectionTest(true, true))
        return true;
    ShowConnectionError(FLastTestConnectionResult);
    return false;
}

bool TFrameDatabaseConnectionBase::DetectStorePrefix(QString& AStorePrefix)
{
    // Cleared first, so that an early return does not leave a prefix from before in the caller's
    // variable.
    AStorePrefix.clear();
    if (!ValidateRequiredFields(true))
        return false;
    // The prefix check is off, since the prefix is just what is being looked for.
    if (!RunConnectionTest(true, false)) {
        ShowConnectionError(FLastTestConnectionResult);
        return false;
    }
    return DoDetectStorePrefix(AStorePrefix);
}

void TFrameDatabaseConnectionBase::RunConnectionWizard()
{
    // The wizard is given only the profile's name, so the edits must be in the profile before it
    // starts.
    StoreControlsIntoCurrent();
    std::unique_ptr<TfmConnectionWizard> wizard =
        TfmConnectionWizard::CreateInstance(nullptr, false);
    if (!wizard)
        return;
    wizard->SetEditedConfigName(FCurrentConfigName);
    wizard->SetForceRetrieveBridgeData(true);
    if (IShopFileTransferOps* ops = ShopFileTransferOps()) {
        const QString folder = ops->GetFTPDirectoryForTest();
        if (!folder.isEmpty())
            wizard->AddFTPDirectoryForTest(folder);
    }
    if (!wizard->Run())
        return;
    const QString name = wizard->ConfigNameWiz();
    // The wizard may have changed the profile that is shown here. Clearing the name prevents the
    // old control values from being stored over its result and makes the switch fill the controls
    // anew.
    FCurrentConfigName.clear();
    SetCurrentConfigName(name, true);
    TConfigItem* item = CurrentItem();
    const bool remoteCopy = item && (item->IsBridge() || item->IsCloud());
    // Data is fetched only when the resulting profile is a bridge or cloud one, the wizard did not
    // end in a direct connection, and retrieving was chosen in it. An exception from
    // PrepareConnection goes on to the caller.
    if (remoteCopy && !wizard->IsDirectConnection() && wizard->RetrieveData()) {
        PrepareConnection();
        QString message;
        if (!GetBridgeData(message))
            ShowHTMLMessage(message, Text(QStringLiteral("cvGetDataFromWebError")), {},
                Text(QStringLiteral("cvGetDataFromWebError")), this);
    }
}

// --- layout ----------------------------------------------------------------------

void TFrameDatabaseConnectionBase::SwitchConnectionsType()
{
    try {
        // Painting is held back while groups appear and disappear, which avoids flicker. Both the
        // normal and the error path turn it on again; a path that missed this would leave the page
        // frozen.
        setUpdatesEnabled(false);
        // Hidden first and shown again in UpdateControlsVisibility if the bridge group is visible,
        // so leaving the bridge kind also removes its transfer settings.
        FgbAdditional->setVisible(false);
        UpdateControlsVisibility();
        setUpdatesEnabled(true);
    } catch (const std::exception& E) {
        setUpdatesEnabled(true);
        LogError(E, kDbPageContext + QStringLiteral(".SwitchConnectionsType()"));
    }
}

// Derives the visibility of the groups and rows from the buttons alone and keeps no state, so it
// may run any number of times. With no kind checked, as for a cloud profile, the database, SSH and
// bridge groups are all hidden.
void TFrameDatabaseConnectionBase::UpdateControlsVisibility()
{
    const bool direct = FrbDirect->isChecked();
    const bool ssh = FrbSsh->isChecked();
    const bool tunnel = FrbTunel->isChecked();
    const bool bridge = FrbBridge->isChecked();
    const bool embedded = FcbEmbeddedConnection->isChecked();
    FgbConnectionType->setVisible(true);
    FgbBridge->setVisible(bridge);
    FgbDirect->setVisible(direct || tunnel || ssh);
    FgbSsh->setVisible(ssh);
    FcbEmbeddedConnection->setVisible(direct);
    FliTunnelAddress->setVisible(tunnel);
    const bool keyAuth = FrbSshAuthKey->isChecked();
    FliSshPassword->setVisible(!keyAuth);
    // The key panel's row is reached through its parent, so the caption goes with it.
    FpSshPrivateKey->parentWidget()->setVisible(keyAuth);
    // The embedded box counts only for the direct kind. If it is still ticked while SSH is chosen,
    // this gives true, and host, user and password stay visible.
    const bool serverFields = !(direct && embedded);
    FliHostPort->setVisible(serverFields);
    FliUserName->setVisible(serverFields);
    FliPassword->setVisible(serverFields);
    // isVisibleTo asks whether the group would show if the page did. isVisible would give false
    // while the page itself is hidden, and the additional settings would then be missing when it
    // opens.
    if (FgbBridge->isVisibleTo(this))
        FgbAdditional->setVisible(true);
}

// --- SSH host follow-up ------------------------------------------------------------

void TFrameDatabaseConnectionBase::SshHostChanged()
{
    // While a profile is being filled, the hosts are stored values and must not influence each
    // other.
    if (FConfigChangeEventBlocker > 0)
        return;
    const QString host = ComboText(FcbSshHost);
    const QString database = ComboText(FcbHost).trimmed();
    // The database host follows as long as it is empty or equal to the previous SSH host. Example:
    // both are "shop" and a "2" is typed, so the SSH host becomes "shop2" and the database host
    // follows. With "localhost" as database host it is left alone.
    if (database.isEmpty()
        || database.compare(FSshHostLastValue.trimmed(), Qt::CaseInsensitive) == 0)
        SetComboText(FcbHost, host);
    // Updated on each change, followed or not, so that the next keystroke is compared with the
    // text just before it.
    FSshHostLastValue = host;
}

void TFrameDatabaseConnectionBase::RememberSshHost()
{
    FSshHostLastValue = ComboText(FcbSshHost);
}

// --- errors ----------------------------------------------------------------------

void TFrameDatabaseConnectionBase::LogError(
    const std::exception& AError, const QString& AContext) const
{
    LogException(AError, AContext);
}

// Runs an action so that a standard exception ends here: it is logged under AContext and, if asked
// for, shown as a connection error. Exceptions not derived from std::exception pass through.
void TFrameDatabaseConnectionBase::RunGuarded(
    const QString& AContext, bool AShowError, const std::function<void()>& AAction)
{
    try {
        AAction();
    } catch (const std::exception& E) {
        LogError(E, AContext);
        if (AShowError)
            ShowConnectionError(ExceptionText(E));
    }
}

}  // namespace tb
