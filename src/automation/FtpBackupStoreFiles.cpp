#include "automation/FtpBackupStoreFiles.h"

#include "automation/AutoBackupTasks.h"
#include "automation/BridgeBackupStoreFiles.h"
#include "automation/CustomBackupRestorer.h"
#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QDir>

namespace tb {

namespace {

QString currentProfileStoreDir()
{
    const TConfigItem* profile = ManagerSettings().CurrentConfigItem();
    return profile ? profile->GetSettings(QStringLiteral("FTPStoreDir")) : QString();
}

void reportFtpProgress(
    TBaseBackupRestoreFTPData& ARun, const std::function<void(const QString&)>& AOut)
{
    if (!AOut)
        return;
    if (ARun.CurrentProcessed() == 0)
        AOut(QStringLiteral("Retrieving file list from FTP... %1 item(s) retrieved")
                 .arg(ARun.CurrentCount()));
    else
        AOut(QStringLiteral("%1 out of %2 FTP files are processed. Current file \"%3\"")
                 .arg(ARun.CurrentProcessed())
                 .arg(ARun.CurrentCount())
                 .arg(ARun.CurrentProcessedFileName()));
}

}  // namespace

TFtpBackupStoreFiles::TFtpBackupStoreFiles(
    TSetUpFTPClass ASetUp, std::function<QString()> ARemoteFolder)
    : FCurrentProfileSettings(!ASetUp || !ARemoteFolder),
      FSetUp(ASetUp ? std::move(ASetUp) : SetUpFTPClassOf<TSetUpFTP>()),
      FRemoteFolder(ARemoteFolder ? std::move(ARemoteFolder)
                                  : std::function<QString()>(&currentProfileStoreDir))
{
}

bool TFtpBackupStoreFiles::FetchStoreFiles(TCustomBackupRestorer& AEngine, const QString& AFolder,
    const TConfirmClearFolder& AConfirmClear, QString& AError)
{
    try {
        bool holdsFiles = false;
        if (!CheckStoreFilesFolder(AFolder, AConfirmClear, holdsFiles, AError))
            return false;
        TBackupFTPData run(FSetUp);
        run.SetClearTargetConfirmed(holdsFiles);
        const QString ignored = AEngine.GetBackupFtpIgnoreDir();
        if (!ignored.isEmpty())
            run.SetIgnoreList({ignored});
        return Run(run, AFolder, AError);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmBackupRestoreWizard.ExportFtpFilesToDir()"));
        AError = ExceptionText(E);
        return false;
    }
}

bool TFtpBackupStoreFiles::UploadStoreFiles(const QString& AFolder, QString& AError)
{
    try {
        TRestoreFTPData run(FSetUp);
        return Run(run, AFolder, AError);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmBackupRestoreWizard.ImportFtpFilesFromDir()"));
        AError = ExceptionText(E);
        return false;
    }
}

bool TFtpBackupStoreFiles::Run(
    TBaseBackupRestoreFTPData& ARun, const QString& AFolder, QString& AError)
{
    if (FCurrentProfileSettings) {
        const TTbConnection* main = AutoBackupMainConnection();
        const TConfigItem* connected = main ? main->ConfigItem() : nullptr;
        const TConfigItem* current = ManagerSettings().CurrentConfigItem();
        if (connected && current && connected->Name() != current->Name()) {
            AError = QStringLiteral("The store files of \"%1\" were not copied: the FTP settings "
                                    "at hand are those of \"%2\"")
                         .arg(connected->Name(), current->Name());
            return false;
        }
    }
    ARun.SetOnWork(
        [this](TBaseBackupRestoreFTPData* ASender) { reportFtpProgress(*ASender, OnProgress); });
    ARun.Execute(FRemoteFolder(), AFolder);
    if (ARun.ErrorLog().isEmpty())
        return true;
    AError = ARun.ErrorLog().join(QLatin1Char('\n'));
    return false;
}

void RegisterBackupStoreFiles()
{
    SetBackupStoreFiles(
        std::make_shared<TBridgeBackupStoreFiles>(std::make_shared<TFtpBackupStoreFiles>()));
}

}  // namespace tb
