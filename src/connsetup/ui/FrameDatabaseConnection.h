#pragma once
// The database connection page of the preferences: the profile list and its
// actions (new, clone, rename, delete, load from and save to a file), the
// connection kind (direct, over SSH, through an HTTP tunnel, the PHP bridge)
// with the fields of each, and the actions that test the connection, pick a
// database, move data through the bridge, back up and run the wizard.
//
// TFrameDatabaseConnectionBase holds the controls, the profiles and the
// checks of the fields; the connection work is abstract here and done by
// TFrameDatabaseConnectionSharedManager on a store connection of the page's
// own, so that a test never disturbs the main connection.
//
// Every edit stays in the settings object in memory until the dialog's OK
// (FinalizeAndSaveConfigChanges) or Cancel (RevertConfigurationChanges):
// passwords reach the secret store only with the save.
//
// A cloud profile has no button of its own: while none of the four kinds is
// checked the profile keeps the kind it was stored with.
//
// GUI thread.

#include "app/CustomBaseFrame.h"
#include "connsetup/ui/PreferencesDatabasePage.h"

#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <utility>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QWidget;

namespace tb {

class TConfigItem;
class TConstantStorage;
class TCustomManagerSettings;
class TFrameHttpSslSettings;
class TFrameSSHPrivateKey;
class TfmConnectionTroubleshooter;

// The file a profile export goes to, and whether its passwords go along.
struct TProfileExportChoice {
    QString fileName;
    bool includePasswords = false;
};

class TFrameDatabaseConnectionBase : public TCustomBaseFrame, public IPreferencesDatabasePage {
    Q_OBJECT

public:
    explicit TFrameDatabaseConnectionBase(QWidget* AParent = nullptr);
    ~TFrameDatabaseConnectionBase() override;

    // --- what the preferences dialog asks
    QWidget* PageWidget() override { return this; }
    void AddControlsToConfigList(TCustomManagerSettings& ASettings) override;
    void InitializeConfigurations() override;
    TConfigItem* FillAndGetSelectedConfigItem() override;
    bool CanClosePreferences() override;
    bool DetectStorePrefix(QString& AStorePrefix) override;
    void RunConnectionWizard() override;
    void FinalizeAndSaveConfigChanges() override;
    void RevertConfigurationChanges() override;

    // --- the page's operations (as their buttons run them)
    void SetCurrentConfigName(const QString& AName, bool ARefreshList);
    const QString& CurrentConfigName() const { return FCurrentConfigName; }
    void NewConfig();
    void CloneConfig();
    void RenameConfig();
    void DeleteConfig();
    void LoadConfig();
    void SaveConfig();
    void SaveAllConfig();
    void TestConnectionAction();
    void SelectDatabaseDirect();
    void SelectDatabaseBridge();
    void BridgeSelfTestAction();
    void GetDataFromWebAction();
    void PostChangesToWebAction();
    void BackupRestoreAction();

    // Whether the page's fields hold what the checked kind needs (warnings
    // shown at the fields when not).
    bool ValidateRequiredFields(bool AWithDatabase);
    // A profile name as the name dialog accepts it; the refusal's title and
    // text otherwise.
    bool ValidateConfigName(
        const QString& AName, QString& AErrorCaption, QString& AErrorText) const;
    // Shows a failed test's text (escaped, or offline as HTML).
    void ShowConnectionError(const QString& AText);
    const QString& LastTestConnectionResult() const { return FLastTestConnectionResult; }

    // The layout of the checked kind (after every change of kind, of the
    // embedded box, of the SSH login and of the profile).
    void SwitchConnectionsType();
    QString GetConnectionTypeText() const;
    void SetConnectionTypeText(const QString& AText);

    // Where the open and save dialogs of the profile files start; tests
    // point them into their own folder.
    QString FileDialogFolder;

    // --- controls (tests and the screenshot tour reach them by these)
    QComboBox* cbConfigurations() const { return FcbConfigurations; }
    QRadioButton* rbDirect() const { return FrbDirect; }
    QRadioButton* rbSsh() const { return FrbSsh; }
    QRadioButton* rbTunel() const { return FrbTunel; }
    QRadioButton* rbBridge() const { return FrbBridge; }
    QCheckBox* cbEmbeddedConnection() const { return FcbEmbeddedConnection; }
    QComboBox* cbTunnelAddress() const { return FcbTunnelAddress; }
    QComboBox* cbHost() const { return FcbHost; }
    QComboBox* cbPort() const { return FcbPort; }
    QComboBox* cbUserNameDirect() const { return FcbUserNameDirect; }
    QLineEdit* cbPasswordDirect() const { return FcbPasswordDirect; }
    QLineEdit* beDatabaseNameDirect() const { return FbeDatabaseNameDirect; }
    QComboBox* cbSshHost() const { return FcbSshHost; }
    QComboBox* cbSshPort() const { return FcbSshPort; }
    QComboBox* cbSshUser() const { return FcbSshUser; }
    QRadioButton* rbSshAuthPassword() const { return FrbSshAuthPassword; }
    QRadioButton* rbSshAuthKey() const { return FrbSshAuthKey; }
    QLineEdit* meSshPassword() const { return FmeSshPassword; }
    TFrameSSHPrivateKey* FrameSshPrivateKey() const { return FFrameSshPrivateKey; }
    QComboBox* cbBridgeUrl() const { return FcbBridgeUrl; }
    QComboBox* cbUserNameBridge() const { return FcbUserNameBridge; }
    QLineEdit* cbPasswordBridge() const { return FcbPasswordBridge; }
    QLineEdit* beDatabaseNameBridge() const { return FbeDatabaseNameBridge; }
    QSpinBox* sePostDataSizeBridge() const { return FsePostDataSizeBridge; }
    QSpinBox* sePackageSize() const { return FsePackageSize; }
    QCheckBox* cbIgnoreHttpContentLength() const { return FcbIgnoreHttpContentLength; }
    TFrameHttpSslSettings* FrameHttpSslSettings() const { return FFrameHttpSslSettings; }
    QGroupBox* gbDirect() const { return FgbDirect; }
    QGroupBox* gbSsh() const { return FgbSsh; }
    QGroupBox* gbBridge() const { return FgbBridge; }
    QGroupBox* gbAdditional() const { return FgbAdditional; }
    QWidget* liTunnelAddress() const { return FliTunnelAddress; }
    QWidget* liHostPort() const { return FliHostPort; }
    QWidget* liUserName() const { return FliUserName; }
    QWidget* liPassword() const { return FliPassword; }
    QWidget* liSshPassword() const { return FliSshPassword; }
    QWidget* pSshPrivateKey() const { return FpSshPrivateKey; }
    QAction* acNewConfig() const { return FacNewConfig; }
    QAction* acLoadConfig() const { return FacLoadConfig; }
    QAction* acSaveConfig() const { return FacSaveConfig; }
    QAction* acSaveAllConfig() const { return FacSaveAllConfig; }
    QAction* acCloneConfig() const { return FacCloneConfig; }
    QAction* acRenameConfig() const { return FacRenameConfig; }
    QAction* acDeleteConfig() const { return FacDeleteConfig; }
    QAction* acConnectionWizard() const { return FacConnectionWizard; }
    QAction* acTestConnectionDirect() const { return FacTestConnectionDirect; }
    QAction* acTestConnectionBridge() const { return FacTestConnectionBridge; }
    QAction* acSelectDBDirect() const { return FacSelectDBDirect; }
    QAction* acSelectDBBridge() const { return FacSelectDBBridge; }
    QAction* acBridgeSelfTest() const { return FacBridgeSelfTest; }
    QAction* acBackupRestore() const { return FacBackupRestore; }
    QAction* acGetDataFromWeb() const { return FacGetDataFromWeb; }
    QAction* acPostChangesToWeb() const { return FacPostChangesToWeb; }
    QToolButton* btnOtherActions() const { return FbtnOtherActions; }
    TConstantStorage* csDatabaseConnection() const { return FTexts; }
    // The page's text of that name.
    QString Text(const QString& AName) const;

protected:
    // --- the connection work
    virtual void UpdateControlsVisibility();
    virtual void AddConnectionControlsToConfigList(TCustomManagerSettings& ASettings);
    virtual QList<QWidget*> GetRequiredControls(bool AWithDatabase);
    // Consulted before New and Clone: true stops them.
    virtual bool NewConfigBlocked() { return false; }
    virtual void BackupRestore() = 0;
    virtual bool RestoreSampleData(QString& AMessage) = 0;
    virtual bool GetBridgeData(QString& AMessage) = 0;
    virtual bool PostBridgeData(QString& AMessage) = 0;
    virtual bool BridgeSelfTest(QString& AMessage) = 0;
    virtual void RetrieveDatabaseList(QStringList& AList) = 0;
    virtual bool DoDetectStorePrefix(QString& APrefix) = 0;
    virtual void InitConnection(TConfigItem* AItem, bool AConnect) = 0;
    virtual bool TestConnection(bool AFull, bool ACheckPrefix, QString& AMessage) = 0;

    // --- shared steps
    TConfigItem* CurrentItem() const;
    // Copies the controls into the shown profile.
    void StoreControlsIntoCurrent();
    // The controls into the profile and the page's connection bound to it
    // (not connected). Throws EProgrammingError without a profile.
    void PrepareConnection();
    bool RunConnectionTest(bool AFull, bool ACheckPrefix);
    // Validation and test as every action that needs a connection starts;
    // a failed test is shown.
    bool PrepareAction(bool AValidate, bool AWithDatabase, bool AFull, bool ACheckPrefix);
    // Asks to create the missing local database: "&Get Data From Web",
    // "Create Database With Sample Data" or Cancel.
    bool AskCreateLocalDatabase(TConfigItem& AItem, QString& AMessage);
    void RunConnectionChecker();
    TCustomManagerSettings& Settings() const;

    QString FCurrentConfigName;
    int FConfigChangeEventBlocker = 0;
    QString FLastTestConnectionResult;
    bool FTempGetBridgeDataCalledOk = false;
    QString FSshHostLastValue;
    // The stored kind that no button stands for (the cloud).
    QString FUnlistedConnectionType;

private:
    void BuildControls();
    void BuildActions();
    void ConnectControls();
    bool AskConfigName(QString& AName, const QString& ACaption);
    bool ChooseExportFile(const QString& ASuggestedName, TProfileExportChoice& AChoice);
    void ExportConfigs(const QString& AConfigName);
    void SshHostChanged();
    void RememberSshHost();
    void UpdateActions();
    void LogError(const std::exception& AError, const QString& AContext) const;
    void RunGuarded(const QString& AContext, bool AShowError, const std::function<void()>& AAction);

    TCustomManagerSettings* FSettings = nullptr;
    int FFillSubscription = 0;
    TConstantStorage* FTexts = nullptr;
    TFrameSSHPrivateKey* FFrameSshPrivateKey = nullptr;
    TFrameHttpSslSettings* FFrameHttpSslSettings = nullptr;
    // Folders of profiles deleted on the page, removed only with OK.
    QStringList FDeletedProfileFolders;
    // Folders of profiles renamed on the page (from, to), moved only with OK.
    QList<std::pair<QString, QString>> FRenamedProfileFolders;

    QComboBox* FcbConfigurations = nullptr;
    QRadioButton* FrbDirect = nullptr;
    QRadioButton* FrbSsh = nullptr;
    QRadioButton* FrbTunel = nullptr;
    QRadioButton* FrbBridge = nullptr;
    QCheckBox* FcbEmbeddedConnection = nullptr;
    QComboBox* FcbTunnelAddress = nullptr;
    QComboBox* FcbHost = nullptr;
    QComboBox* FcbPort = nullptr;
    QComboBox* FcbUserNameDirect = nullptr;
    QLineEdit* FcbPasswordDirect = nullptr;
    QLineEdit* FbeDatabaseNameDirect = nullptr;
    QComboBox* FcbSshHost = nullptr;
    QComboBox* FcbSshPort = nullptr;
    QComboBox* FcbSshUser = nullptr;
    QRadioButton* FrbSshAuthPassword = nullptr;
    QRadioButton* FrbSshAuthKey = nullptr;
    QLineEdit* FmeSshPassword = nullptr;
    QComboBox* FcbBridgeUrl = nullptr;
    QComboBox* FcbUserNameBridge = nullptr;
    QLineEdit* FcbPasswordBridge = nullptr;
    QLineEdit* FbeDatabaseNameBridge = nullptr;
    QSpinBox* FsePostDataSizeBridge = nullptr;
    QSpinBox* FsePackageSize = nullptr;
    QCheckBox* FcbIgnoreHttpContentLength = nullptr;
    QGroupBox* FgbConnectionType = nullptr;
    QGroupBox* FgbDirect = nullptr;
    QGroupBox* FgbSsh = nullptr;
    QGroupBox* FgbBridge = nullptr;
    QGroupBox* FgbAdditional = nullptr;
    QWidget* FliTunnelAddress = nullptr;
    QWidget* FliHostPort = nullptr;
    QWidget* FliUserName = nullptr;
    QWidget* FliPassword = nullptr;
    QWidget* FliSshPassword = nullptr;
    QWidget* FpSshPrivateKey = nullptr;
    QWidget* FpnlBridgeHttpSettings = nullptr;
    QToolButton* FbtnOtherActions = nullptr;
    QMenu* FpmOtherActions = nullptr;

    QAction* FacNewConfig = nullptr;
    QAction* FacLoadConfig = nullptr;
    QAction* FacSaveConfig = nullptr;
    QAction* FacSaveAllConfig = nullptr;
    QAction* FacCloneConfig = nullptr;
    QAction* FacRenameConfig = nullptr;
    QAction* FacDeleteConfig = nullptr;
    QAction* FacConnectionWizard = nullptr;
    QAction* FacTestConnectionDirect = nullptr;
    QAction* FacTestConnectionBridge = nullptr;
    QAction* FacSelectDBDirect = nullptr;
    QAction* FacSelectDBBridge = nullptr;
    QAction* FacBridgeSelfTest = nullptr;
    QAction* FacBackupRestore = nullptr;
    QAction* FacGetDataFromWeb = nullptr;
    QAction* FacPostChangesToWeb = nullptr;
};

class TTbConnection;

class TFrameDatabaseConnectionSharedManager : public TFrameDatabaseConnectionBase {
    Q_OBJECT

public:
    explicit TFrameDatabaseConnectionSharedManager(QWidget* AParent = nullptr);
    ~TFrameDatabaseConnectionSharedManager() override;

    // Made through the frame base in AParent, its key and HTTPS frames in
    // place; null when it could not be made (logged).
    static TFrameDatabaseConnectionSharedManager* CreateFrame(QWidget* AParent);

    // The page's own connection (null before the first action needing it).
    TTbConnection* PageConnection() const { return FTbConnection.get(); }

protected:
    void BackupRestore() override;
    bool RestoreSampleData(QString& AMessage) override;
    bool GetBridgeData(QString& AMessage) override;
    bool PostBridgeData(QString& AMessage) override;
    bool BridgeSelfTest(QString& AMessage) override;
    void RetrieveDatabaseList(QStringList& AList) override;
    bool DoDetectStorePrefix(QString& APrefix) override;
    void InitConnection(TConfigItem* AItem, bool AConnect) override;
    bool TestConnection(bool AFull, bool ACheckPrefix, QString& AMessage) override;

private:
    TTbConnection& Connection();

    std::unique_ptr<TTbConnection> FTbConnection;
};

// The page's picture in the screenshot tour, on a test page of its own
// until the preferences dialog hosts it.
void RegisterDatabaseConnectionTour();

}  // namespace tb
