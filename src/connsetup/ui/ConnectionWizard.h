#pragma once
// The store connection wizard: the modal dialog of pages with which a shop
// owner creates a connection profile or changes the current one (a direct
// MySQL connection, optionally through SSH, or the PHP bridge). It tests
// every step before it lets the user go on, proposes a profile name, shows a
// summary and on Finish writes the profile into the settings object; making
// it current and saving the settings is the caller's job. The network steps
// run on a worker under the connecting splash; results and messages come
// back to the GUI thread. GUI thread.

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

class IFTPClient;
class TConfigItem;

class TfmConnectionWizard : public TfmBaseWizard {
    Q_OBJECT

public:
    enum class TConfigurationState { csNew, csEdit };

    TfmConnectionWizard(QWidget* AOwner, bool AOnlyNewConnectionMode);
    ~TfmConnectionWizard() override;

    // The wizard of the class the shop layer registered (TOCConnectionWizard
    // once RegisterConnectionWizard() ran), owned by the caller.
    using TWizardClass
        = std::function<std::unique_ptr<TfmConnectionWizard>(QWidget* AOwner, bool AOnlyNew)>;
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

    // The run: true when the user finished with Finish.
    bool Run() { return ExecuteMod(); }

    // Results.
    QString ConfigNameWiz() const;
    bool IsNewConfiguration() const { return FConfigurationState == TConfigurationState::csNew; }
    bool IsDirectConnection() const { return FConnectionType == TDatabaseConnectionType::dctDirect; }
    bool IsBridgeConnection() const { return FConnectionType == TDatabaseConnectionType::dctBridge; }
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

    // The working records as the controls show them now.
    void ReadControls();
    const TFTPSettingsWiz& FTPSettingsWiz() const { return FFTPSettingsWiz; }
    const TDirectSettingsWiz& DirectSettingsWiz() const { return FDirectSettingsWiz; }
    const TBridgeSettingsWiz& BridgeSettingsWiz() const { return FBridgeSettingsWiz; }
    // The Finish page's summary lines.
    QStringList SummaryLines() const;

protected:
    // The hash kind of the bridge test request.
    virtual TTbAuthHash GetBridgeAuthHash() { return TTbAuthHash::MD5; }
    virtual void SaveWizardToConfigItem(TConfigItem& AItem);
    // Whether the folders the shop needs exist under the FTP client's
    // current folder (the store root). False when one is missing.
    virtual bool WizardVerifyFTPDirectory(IFTPClient& AFTP);

    void RefreshProgress(int AIndex, int APages) override;
    bool Initialize() override;
    bool Finalize() override;
    void DefaultNextPage() override;
    void DefaultPrevPage() override;

private:
    struct TControls;
    void BuildPages();
    void PageEntered(QWidget* APage);
    void FillControls();
    void StoreSnapshot();
    void UpdateButtons();
    void SaveToSettings();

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
    QString FEditedConfigName;
    bool FOnlyNewConnectionMode = false;
    bool FQuickConfigMode = false;
    bool FForceRetrieveBridgeData = false;
    bool FForceShowConfigNameStep = false;
    QString FSecuredBridgeFileName;
    QString FBridgeFileName;
    bool FIsBridgeUploaded = false;
    QString FLastBridgeError;
    QString FTestStoreURL;
    THTTPClientSettings FTestHTTPClientSettings;
    bool FStoreUrlTested = false;
    QStringList FFTPDirectoryList;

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
class TOCConnectionWizard : public TfmConnectionWizard {
    Q_OBJECT

public:
    TOCConnectionWizard(QWidget* AOwner, bool AOnlyNewConnectionMode);

protected:
    bool WizardVerifyFTPDirectory(IFTPClient& AFTP) override;
};

// Makes TOCConnectionWizard the wizard class and registers the runner of
// the connection-wizard hook. Called from RegisterConnSetupWindows().
void RegisterConnectionWizard();

}  // namespace tb
