#pragma once
// The shop's own files next to a backup, over FTP: fetched from the
// profile's "FTPStoreDir" into a local folder and uploaded back from one.
// Main thread (the engine's).

#include "automation/BackupConfigurations.h"
#include "transfer/BackupRestoreFTPData.h"

#include <functional>

namespace tb {

class TFtpBackupStoreFiles : public IBackupStoreFiles {
public:
    // ASetUp: the FTP settings of a run (the current profile's when empty);
    // ARemoteFolder: the shop's root on the server (the profile's "FTPStoreDir").
    explicit TFtpBackupStoreFiles(
        TSetUpFTPClass ASetUp = {}, std::function<QString()> ARemoteFolder = {});

    bool FetchStoreFiles(TCustomBackupRestorer& AEngine, const QString& AFolder,
        const TConfirmClearFolder& AConfirmClear, QString& AError) override;
    bool UploadStoreFiles(const QString& AFolder, QString& AError) override;

    // Told the progress of a run ("%d out of %d FTP files are processed...").
    std::function<void(const QString&)> OnProgress;

private:
    // Runs the copy; its refusals of single entries end it as a failure. Throws
    // what stops it before the walk.
    bool Run(TBaseBackupRestoreFTPData& ARun, const QString& AFolder, QString& AError);

    // The FTP settings are the program's current profile's: a run connected
    // to another profile copies no files (they would be another shop's).
    bool FCurrentProfileSettings = false;
    TSetUpFTPClass FSetUp;
    std::function<QString()> FRemoteFolder;
};

}  // namespace tb
