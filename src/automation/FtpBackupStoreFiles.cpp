/*
 * Copies the shop's files between an FTP server and a local folder, in either direction.
 * FetchStoreFiles and UploadStoreFiles take the same path: PrepareRun settles the FTP set-up and
 * the remote folder, a run object for the direction is built from the set-up, and Run executes it
 * while reporting progress and gathering errors. Both entry methods log exceptions and turn them
 * into AError, so the two helpers may throw.
 */
#include "automation/FtpBackupStoreFiles.h"

#include "automation/AutoBackupTasks.h"
#include "automation/BridgeBackupStoreFiles.h"
#include "automation/CustomBackupRestorer.h"
#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "transfer/FTPClient.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>

namespace tb {

namespace {

// A profile's FTP settings, read when the run starts.
class TProfileSetUpFTP : public TSetUpFTP {
public:
    TProfileSetUpFTP(TFTPClient& AFTP, TFTPClientSettings ASettings)
        : TSetUpFTP(AFTP), FSettings(std::move(ASettings))
    {
    }
    // Uses the copy held here, so a later change of the profile does not reach a run already
    // prepared.
    void SetFTPConnectionSettings() override { FTP.InitializeClient(FSettings); }

private:
    TFTPClientSettings FSettings;
};

TStoreFilesProgress progressOf(const TBaseBackupRestoreFTPData& ARun)
{
    return StoreFilesProgressOf(
        ARun.CurrentProcessed(), ARun.CurrentCount(), ARun.CurrentProcessedFileName());
}

}  // namespace

TFtpBackupStoreFiles::TFtpBackupStoreFiles(TRunProfile AProfile)
    : FProfile(AProfile ? std::move(AProfile) : TRunProfile(&AutoBackupRunProfile))
{
}

// FProfile stays empty here: should either argument be empty, PrepareRun finds no profile and
// refuses the run.
TFtpBackupStoreFiles::TFtpBackupStoreFiles(
    TSetUpFTPClass ASetUp, std::function<QString()> ARemoteFolder)
    : FSetUp(std::move(ASetUp)), FRemoteFolder(std::move(ARemoteFolder))
{
}

bool TFtpBackupStoreFiles::PrepareRun(
    TSetUpFTPClass& ASetUp, QString& ARemoteFolder, bool AUpload, QString& AError)
{
    // Fixed settings count only as a pair. The remote folder is asked for at each run, as is the
    // profile below, so both follow changes made since construction.
    if (FSetUp && FRemoteFolder) {
        ASetUp = FSetUp;
        ARemoteFolder = FRemoteFolder();
        return true;
    }
    const TConfigItem* profile = FProfile ? FProfile() : nullptr;
    if (!profile) {
        AError = AUpload ? QStringLiteral("The store files cannot be uploaded: no FTP settings")
                         : QStringLiteral("The store files were not copied: no FTP settings");
        return false;
    }
    TFTPClientSettings settings = profile->FTPClientSettings();
    if (settings.Server.trimmed().isEmpty()) {
        AError = (AUpload ? QStringLiteral("The store files of \"%1\" cannot be uploaded: the "
                                           "profile has no FTP settings (Preferences, FTP)")
                          : QStringLiteral("The store files of \"%1\" were not copied: the "
                                           "profile has no FTP settings (Preferences, FTP)"))
                     .arg(profile->Name());
        return false;
    }
    // The factory owns the settings and gives each set-up object a copy, so nothing refers to the
    // profile once the run is prepared.
    ASetUp = [settings = std::move(settings)](
                 TFTPClient& AFTP) { return std::make_unique<TProfileSetUpFTP>(AFTP, settings); };
    ARemoteFolder = profile->GetSettings(QStringLiteral("FTPStoreDir"));
    return true;
}

bool TFtpBackupStoreFiles::FetchStoreFiles(TCustomBackupRestorer& AEngine, const QString& AFolder,
    const TConfirmClearFolder& AConfirmClear, QString& AError)
{
    try {
        TSetUpFTPClass setUp;
        QString remote;
        // Settings come before the folder, so a run that cannot start does not ask for a folder to
        // be cleared.
        if (!PrepareRun(setUp, remote, false, AError))
            return false;
        bool holdsFiles = false;
        if (!CheckStoreFilesFolder(AFolder, AConfirmClear, holdsFiles, AError))
            return false;
        TBackupFTPData run(setUp);
        // Reached only when CheckStoreFilesFolder agreed to go on, so files it found in the folder
        // count as confirmed for clearing.
        run.SetClearTargetConfirmed(holdsFiles);
        const QString ignored = AEngine.GetBackupFtpIgnoreDir();
        if (!ignored.isEmpty())
            run.SetIgnoreList({ignored});
        if (Run(run, remote, AFolder, AError))
            return true;
        // Half a folder beside the backup would be uploaded whole by a
        // later restore.
        if (run.CancelProcess())
            QDir(AFolder).removeRecursively();
        // A failure other than a cancel leaves the files copied so far in the folder.
        return false;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmBackupRestoreWizard.ExportFtpFilesToDir()"));
        AError = ExceptionText(E);
        return false;
    }
}

bool TFtpBackupStoreFiles::UploadStoreFiles(const QString& AFolder, QString& AError)
{
    try {
        TSetUpFTPClass setUp;
        QString remote;
        if (!PrepareRun(setUp, remote, true, AError))
            return false;
        // AFolder is the source here, so it is neither checked for clearing nor removed after a
        // cancel.
        TRestoreFTPData run(setUp);
        return Run(run, remote, AFolder, AError);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmBackupRestoreWizard.ImportFtpFilesFromDir()"));
        AError = ExceptionText(E);
        return false;
    }
}

bool TFtpBackupStoreFiles::Run(TBaseBackupRestoreFTPData& ARun, const QString& ARemoteFolder,
    const QString& AFolder, QString& AError)
{
    // Taken once, so the steps and the closing report go to the same handler. The closing report
    // shows the final count, which the refresh limit may have held back.
    const TStoreFilesProgressHandler progress = StoreFilesProgressHandler();
    QElapsedTimer sinceRefresh;
    if (progress)
        ARun.SetOnWork([&progress, &sinceRefresh](TBaseBackupRestoreFTPData* ASender) {
            // The timer is invalid until first started, so the first step is reported at once and
            // later ones only after kStoreFilesProgressRefreshMs. The handler can ask for a cancel
            // only at such a report.
            if (sinceRefresh.isValid() && sinceRefresh.elapsed() < kStoreFilesProgressRefreshMs)
                return;
            sinceRefresh.start();
            if (!progress(progressOf(*ASender)))
                ASender->SetCancelProcess(true);
        });
    // The handler holds this frame's locals.
    const TScopeExit forget([&ARun] { ARun.SetOnWork({}); });
    ARun.Execute(ARemoteFolder, AFolder);
    QStringList errors = ARun.ErrorLog();
    // A cancelled walk just stops: the files so far are no copy of the shop.
    if (ARun.CancelProcess())
        errors.append(QStringLiteral("The copy of the store files was cancelled"));
    else if (progress)
        progress(progressOf(ARun));
    // A single logged error makes the run a failure, even if other files were copied.
    if (errors.isEmpty())
        return true;
    AError = errors.join(QLatin1Char('\n'));
    return false;
}

void RegisterBackupStoreFiles()
{
    SetBackupStoreFiles(
        std::make_shared<TBridgeBackupStoreFiles>(std::make_shared<TFtpBackupStoreFiles>()));
}

}  // namespace tb
