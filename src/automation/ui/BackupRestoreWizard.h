#pragma once
// "Database Backup/Restore": the wizard over the backup engine. Its welcome
// page offers three jobs: back up the current store database into one .sql
// file (all tables or a preset), restore a script over it (with a preview
// up to 2 MiB), or back up the databases of several profiles at once. The
// automated backup add-on uses it to edit a saved configuration. The engine
// is given by the caller and not owned. GUI thread.

#include "app/UiServices.h"
#include "automation/BackupConfigurations.h"
#include "automation/ui/StoreFilesProgress.h"
#include "ui/BaseWizard.h"

#include <QtCore/QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QComboBox;
class QToolBar;

namespace tb {

class TCustomBackupRestorer;
class TFilterList;
class TFrameFileCharset;
class TFrameSaveConfigShared;
class TFrameSelectFile;
class TFrameSelectPath;
class TFrameUseConfigShared;
class IFormStorageClient;

enum TWizardType {
    wtNone = 0,
    wtConfigureBackup = 1,
    wtConfigureRestore = 2,
    wtBackupOnly = 3,
    wtRestoreOnly = 4,
};

// The largest script the preview loads, and the largest backup the finish page shows + 1.
inline constexpr qint64 kBackupPreviewLimit = 2097152;

// What the finish page shows of a backup file: its text, or the too-large
// text for a file of 2 MiB or more.
QString BackupFinishPreview(const QString& AFile);

class TfmBackupRestoreWizard : public TfmBaseWizard, public IUiServicesHolder {
    Q_OBJECT

public:
    // Throws EInvalidArgument without an engine.
    TfmBackupRestoreWizard(
        TCustomBackupRestorer* AEngine, QWidget* AOwner = nullptr, TUiServices* AUi = nullptr);
    ~TfmBackupRestoreWizard() override;

    TUiServices* HeldUiServices() const override { return FUi; }

    // The class methods: each makes a wizard over the engine and frees it.
    static bool WizardShow_ExecuteRestore(
        TCustomBackupRestorer& AEngine, QWidget* AOwner = nullptr);
    static bool WizardShow_ExecuteBackup(TCustomBackupRestorer& AEngine, QWidget* AOwner = nullptr);
    static bool ConfigureAutomatedOperation(
        QString& AConfigName, TCustomBackupRestorer& AEngine, TOperationType AOperation);

    void SetWizardType(TWizardType AType);
    TWizardType WizardType() const { return FWizardType; }
    void SetSavedConfigName(const QString& AName) { FSavedConfigName = AName; }
    // Initialise and show the start page, as the modal run does (tests, tour).
    void Prepare();

    // The job-specific Next and Back of the wizard's buttons.
    void acNextExecute();
    void acBackExecute();
    void acUpdate();

    // The tables page's list: the checked names in list order, every name.
    QStringList CheckedTables() const;
    QStringList AllTables() const;
    void SetCheckedTables(const QStringList& ANames);
    // "all_tables" or the comma text; applying checks as a configuration does.
    QString GetBackupTables() const;
    void SetBackupTables(const QString& AValue);
    // Preset commands.
    void UsePreset();
    void SavePreset(const QString& AName);
    void DeletePreset();
    void SelectRelatedTables(TRelatedTableType AType);
    TFilterList& FilterList() const { return *FFilterList; }

    // The questions the wizard asks; the message boxes unless set.
    std::function<bool(const QString&)> Confirm;
    std::function<void(const QString&)> Warn;
    // "File "%s" already exists. Rewrite ?": the answer (a dialog result).
    std::function<int(const QString&)> AskRewrite;
    // Told each refresh of the shop files' progress dialog.
    TStoreFilesProgressObserver OnStoreFilesProgress;

    bool BackupChecked = false;
    bool RestoreChecked = false;
    bool BackupMultipleStoresChecked = false;
    bool LoadDefaultScript = false;
    bool PreviewRestoreScript = true;
    QString CurrentRestoreFileName;
    int CountSuccessBackupDB = 0;
    int CountFailedBackupDB = 0;
    QStringList ResStrList;
    bool DBListFilled = false;
    bool BridgeProfile = false;
    bool CloudProfile = false;

    QWidget* tsFileName() const { return FFileName; }
    QWidget* tsBackup1() const { return FBackup1; }
    QWidget* tsRestore1() const { return FRestore1; }
    QWidget* tsSaveConfig() const { return FSaveConfig; }
    QWidget* SelectMultiBackupDB_TS() const { return FMulti; }
    QPushButton* btnBackupCurrent() const { return FBtnBackup; }
    QPushButton* btnRestoreCurrent() const { return FBtnRestore; }
    QPushButton* btnBackupMultiple() const { return FBtnMultiple; }
    QPushButton* btnDefaultScript() const { return FBtnDefault; }
    TFrameSelectFile* FrameSelectBackupFile() const { return FBackupFile; }
    TFrameSelectFile* FrameSelectRestoreFile() const { return FRestoreFile; }
    TFrameFileCharset* FrameFileCharset() const { return FCharset; }
    TFrameSelectPath* FrameSelectPath() const { return FPath; }
    TFrameUseConfigShared* FrameUseBackupConfig() const { return FUseBackup; }
    TFrameUseConfigShared* FrameUseRestoreConfig() const { return FUseRestore; }
    TFrameSaveConfigShared* FrameSaveBackupConfig() const { return FSaveBackup; }
    TFrameSaveConfigShared* FrameSaveRestoreConfig() const { return FSaveRestore; }
    QListWidget* clbTables() const { return FTables; }
    QListWidget* clbStores() const { return FStores; }
    QComboBox* cbPresets() const { return FPresets; }
    QPlainTextEdit* memoPreview() const { return FPreview; }
    QPlainTextEdit* memoResult() const { return FResult; }
    QCheckBox* CreateOnlyDDLcb() const { return FOnlyDdl; }
    QCheckBox* BackupFTPDataCB() const { return FBackupFiles; }
    QCheckBox* ForcibleClearDatabaseCB() const { return FClearDatabase; }
    QCheckBox* RestoreFTPStoreFilesCB() const { return FRestoreFiles; }
    QLabel* lbBridgeHint() const { return FBridgeHint; }

protected:
    bool Initialize() override;

private:
    QList<IFormStorageClient*> StorageClients() const;
    void BuildWelcome();
    void BuildFilePage();
    void BuildTablesPage();
    void BuildPreviewPage();
    void BuildOptionsPage();
    void BuildStoresPage();
    void BuildFinishPage();
    void ChooseJob(int AJob);
    void PageShown(QWidget* APage);
    void GoFinish();
    void Stay();
    bool NextOnBackupFilePage();
    void FillTablesIfEmpty();
    void LoadPreview();
    // Shows the engine's progress window while the wizard runs a backup or
    // restore; what it answers takes the window away again.
    std::function<void()> ShowRunProgress();
    void RunBackup();
    void RunRestore();
    bool RestoreFile(const QString& AFile);
    bool RestoreEditedPreview();
    void RunMultipleBackup();
    void FillFinishText();
    QString ActiveFileName() const;
    void ProposeBackupFileName();

    TCustomBackupRestorer* FBackupRestorer;
    TUiServices* FUi;
    TWizardType FWizardType = wtNone;
    QString FSavedConfigName;
    std::unique_ptr<TFilterList> FFilterList;

    QWidget* FFileName;
    QWidget* FBackup1;
    QWidget* FRestore1;
    QWidget* FSaveConfig;
    QWidget* FMulti;
    QLabel* FFileLabel;
    QPushButton* FBtnBackup;
    QPushButton* FBtnRestore;
    QPushButton* FBtnMultiple;
    QPushButton* FBtnDefault;
    TFrameSelectFile* FBackupFile;
    TFrameSelectFile* FRestoreFile;
    TFrameFileCharset* FCharset;
    TFrameSelectPath* FPath;
    TFrameUseConfigShared* FUseBackup;
    TFrameUseConfigShared* FUseRestore;
    TFrameSaveConfigShared* FSaveBackup;
    TFrameSaveConfigShared* FSaveRestore;
    QListWidget* FTables;
    QListWidget* FStores;
    QComboBox* FPresets;
    QToolBar* FPresetBar;
    QAction* FRelated[3] = {};
    QPlainTextEdit* FPreview;
    QPlainTextEdit* FResult;
    QCheckBox* FOnlyDdl;
    QCheckBox* FBackupFiles;
    QCheckBox* FClearDatabase;
    QCheckBox* FRestoreFiles;
    QLabel* FBridgeHint;
    bool FPreviewModified = false;
};

// Registers the wizard as the class of the main window's "Database
// Backup/&Restore" and of the preferences' backup command, and as the
// editor of the automated add-on's configurations.
void RegisterBackupRestoreWizard();

}  // namespace tb
