#pragma once
// The store connection wizard: the modal dialog of pages with which a shop
// owner creates a connection profile or changes the current one (a direct
// MySQL connection, optionally through SSH, or the PHP bridge). It tests
// every step before it lets the user go on, proposes a profile name, shows a
// summary and on Finish writes the profile into the settings object; making
// it current and saving the settings is the caller's job. The network steps
// run on a worker under the connecting splash; results and messages come
// back to the GUI thread. GUI thread.

#include "connsetup/WizardHttpSteps.h"
#include "connsetup/WizardSettings.h"
#include "settings/SettingsTypes.h"
#include "ui/BaseWizard.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace tb {

class TConfigItem;
class TPreparedBridgeFile;
class TWizardFtpSteps;

class TfmConnectionWizard : public TfmBaseWizard {
    Q_OBJECT

public:
    enum class TConfigurationState { csNew, csEdit };

    TfmConnectionWizard(QWidget* AOwner, bool AOnlyNewConnectionMode);
    ~TfmConnectionWizard() override;

    // The wizard of the class the shop layer registered (TOCConnectionWizard
    // once RegisterConnectionWizard() ran), owned by the caller.
    using TWizardClass =
        std::function<std::unique_ptr<TfmConnectionWizard>(QWidget* AOwner, bool AOnlyNew)>;
    static void SetWizardClass(TWizardClass AClass);
    static std::unique_ptr<TfmConnectionWizard> CreateInstance(QWidget* AOwner, bool AOnlyNew);

    QString EditedConfigName() const { return FEditedConfigName; }
    // Also formats the hint of "Change Current Connection Settings".
    void SetEditedConfigName(const QString& AValue);
    bool QuickConfigMode() const { return FQuickConfigMode; }
    void SetQuickConfigMode(bool AValue) { FQuickConfigMode = AValue; }
    bool ForceRetrieveBridgeData() const { return FForceRetrieveBridgeData; }
    void SetForceRetrieveBridgeData(bool AValue) { FForceRetrieveBridgeData = AValue; }
    void AddFTPDirectoryForTest(const QString& AFolder);
    const QStringList& FTPDirectoryForTest() const { return FFTPDirectoryList; }

    // The run: true when the user finished with Finish (the profile is then
    // in the settings object).
    bool Run() { return ExecuteMod(); }

    // Results.
    QString ConfigNameWiz() const;
    bool IsNewConfiguration() const { return FConfigurationState == TConfigurationState::csNew; }
    bool IsDirectConnection() const
    {
        return FConnectionType == TDatabaseConnectionType::dctDirect;
    }
    bool IsBridgeConnection() const
    {
        return FConnectionType == TDatabaseConnectionType::dctBridge;
    }
    bool RetrieveData() const;
    TConfigurationState ConfigurationState() const { return FConfigurationState; }
    TDatabaseConnectionType ConnectionType() const { return FConnectionType; }
    bool ForceShowConfigNameStep() const { return FForceShowConfigNameStep; }

    // The pages, by name (the tests and the screenshot tour walk them).
    QWidget* tsStoreURL() const { return FStoreUrlPage; }
    QWidget* tsStoreConnection() const { return FStoreConnectionPage; }
    QWidget* tsFTPSettings() const { return FFtpPage; }
    QWidget* tsDatabaseHost() const { return FDbHostPage; }
    QWidget* tsDatabaseLogin() const { return FDbLoginPage; }
    QWidget* tsDatabaseName() const { return FDbNamePage; }
    QWidget* tsBridgeLogin() const { return FBridgeLoginPage; }
    QWidget* tsBridgeComplete() const { return FBridgeCompletePage; }
    QWidget* tsConfigName() const { return FConfigNamePage; }

    // The two choices of the Welcome page and the two kinds of the Store
    // Connection page, as their big buttons run them.
    void CreateNewStoreConnection();
    void ChangeCurrentConnectionSettings();
    void ChooseConnectionType(TDatabaseConnectionType AType);

    // The working records as the controls show them now (an empty bridge
    // login or password is generated and written back).
    void ReadControls() { ReadControlsInto(true); }
    const TFTPSettingsWiz& FTPSettingsWiz() const { return FFTPSettingsWiz; }
    const TDirectSettingsWiz& DirectSettingsWiz() const { return FDirectSettingsWiz; }
    const TBridgeSettingsWiz& BridgeSettingsWiz() const { return FBridgeSettingsWiz; }
    // The Finish page's summary lines.
    QStringList SummaryLines() const;

protected:
    // The hash kind of the bridge test request.
    virtual TTbAuthHash GetBridgeAuthHash() { return TTbAuthHash::MD5; }
    virtual void SaveWizardToConfigItem(TConfigItem& AItem);

    void RefreshProgress(int AIndex, int APages) override;
    void DefaultNextPage() override;
    void DefaultPrevPage() override;
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

public:
    void done(int AResult) override;

private:
    struct TControls;
    // Pages (ConnectionWizardPages.cpp).
    void BuildPages();
    TFileProtocol FtpProtocolOfControls() const;
    void FtpProtocolChanged();
    void UpdateFtpControls();
    void UpdateFtpFullPath();
    void UpdateHttpsFrameVisibility();
    // The embedded settings frames (ConnectionWizardFrames.cpp): made into
    // their places, filled from the records, read back into them.
    void CreateFrames();
    void FillFrames();
    void ReadFrames();
    void ShowHttpsOptions();
    // Navigation.
    void GoTo(QWidget* APage);
    void PageEntered(QWidget* APage);
    void UpdateButtons();
    void ConnectButtons();
    // Records and controls.
    void FillControls();
    void ReadControlsInto(bool AGenerateBridgeLogin);
    void StoreSnapshot();
    void ResetRunFlags();
    void SaveToSettings();
    QString StoreUrlText() const;
    THTTPClientSettings HttpSettingsOfControls() const;
    // The HTTP steps' proxy, HTTPS options and trusted certificates, before a request.
    void PrepareHttpSteps();
    void EnsureBridgeFileName();
    void GenerateBridgeLogin();
    void BridgeFieldEdited(QLineEdit* AEdit);
    // Checks and tests; each shows its own message and says whether it passed.
    void ShowNotSpecifiedHint(QWidget* AControl, const QString& ACaption);
    bool StoreUrlUnchanged() const;
    bool TestStoreUrl(bool AShowSuccess);
    bool FtpFieldsFilled();
    bool TestFtp(bool ARootCheck, bool AShowSuccess);
    void BrowseStoreRoot();
    bool UploadBridgeFile(bool ASilent);
    void ConfigureStoreConnection();
    bool AskPlainHttpConfigRequest();
    bool RequestStoreConfig(bool ASilent, bool AShowSplash);
    // The failed request's warning, whose "Support" opens the makers'
    // contact page.
    void ShowStoreConfigFailure(const QString& AText);
    void OfferTmpFolderWidening();
    enum class TDbTest { Host, Login, Database, List };
    bool TestDatabase(TDbTest ATest, bool AShowSuccess);
    void Autodetect(TDbTest AScope);
    bool BridgeRequiredFieldsFilled();
    bool TestBridge(bool ASilent);
    void TestBridgeSilentlyWithBalloon();
    bool CheckConfigNameField(bool AShowSuccess);
    void ApplyDefaultConfigName(bool AUnique);

    TDatabaseConnectionType FConnectionType = TDatabaseConnectionType::dctDirect;
    TConfigurationState FConfigurationState = TConfigurationState::csNew;
    TFTPSettingsWiz FFTPSettingsWiz;
    TDirectSettingsWiz FDirectSettingsWiz;
    TBridgeSettingsWiz FBridgeSettingsWiz;
    TFTPSettingsWiz FLastSuccessFTPSettings;
    TDirectSettingsWiz FLastSuccessDirectSettings;
    TBridgeSettingsWiz FLastSuccessBridgeSettings;
    TSettingsWizState FWizardNewConfigState;
    TSettingsWizState FWizardEditConfigState;
    TWizardHttpsOptions FHttps;
    std::optional<TStoreConfig> FStoreConfig;
    QString FEditedConfigName;
    bool FOnlyNewConnectionMode = false;
    bool FQuickConfigMode = false;
    bool FForceRetrieveBridgeData = false;
    bool FForceShowConfigNameStep = false;
    bool FStarted = false;
    QString FSecuredBridgeFileName;
    bool FIsBridgeUploaded = false;
    QString FLastBridgeError;
    QString FTestStoreURL;
    THTTPClientSettings FTestHTTPClientSettings;
    TWizardHttpsOptions FTestHttps;
    bool FStoreUrlTested = false;
    // The answer to the plain-http question, once asked in this run.
    std::optional<bool> FPlainHttpAllowed;
    QStringList FFTPDirectoryList;
    std::unique_ptr<TWizardHttpSteps> FHttpSteps;
    std::unique_ptr<TWizardFtpSteps> FFtpSteps;
    std::unique_ptr<TPreparedBridgeFile> FBridgeFile;

    QWidget* FStoreUrlPage = nullptr;
    QWidget* FStoreConnectionPage = nullptr;
    QWidget* FFtpPage = nullptr;
    QWidget* FDbHostPage = nullptr;
    QWidget* FDbLoginPage = nullptr;
    QWidget* FDbNamePage = nullptr;
    QWidget* FBridgeLoginPage = nullptr;
    QWidget* FBridgeCompletePage = nullptr;
    QWidget* FConfigNamePage = nullptr;
    std::unique_ptr<TControls> FControls;
};

// The class the program creates: the shop's own check of the store root.
// (The store-root check of the FTP step is the shop's own: see
// TWizardFtpSteps.)
class TOCConnectionWizard : public TfmConnectionWizard {
    Q_OBJECT

public:
    TOCConnectionWizard(QWidget* AOwner, bool AOnlyNewConnectionMode);
};

// Makes TOCConnectionWizard the wizard class and registers the runner of
// the connection-wizard hook. Called from RegisterConnSetupWindows().
void RegisterConnectionWizard();
// The screenshot tour's pictures of every page, of both kinds.
void RegisterConnectionWizardTour();

}  // namespace tb
