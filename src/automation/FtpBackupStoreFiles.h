#pragma once
// The shop's own files next to a backup, over FTP: fetched from the
// profile's "FTPStoreDir" into a local folder and uploaded back from one,
// with the FTP settings of the profile whose shop is backed up (the main
// connection's), whichever profile the program shows. Main thread (the
// engine's).

#include "automation/BackupConfigurations.h"
#include "transfer/BackupRestoreFTPData.h"

#include <functional>

namespace tb {

class TConfigItem;

class TFtpBackupStoreFiles : public IBackupStoreFiles {
public:
    // The profile of the run: the main connection's, else the current one.
    using TRunProfile = std::function<const TConfigItem*()>;

    // AProfile: whose FTP settings (its password from the secret store) and
    // "FTPStoreDir" a run uses; by default the run's profile.
    explicit TFtpBackupStoreFiles(TRunProfile AProfile = {});
    // A run with fixed FTP settings and remote folder (the shop's root on
    // the server), whatever the profile holds.
    TFtpBackupStoreFiles(TSetUpFTPClass ASetUp, std::function<QString()> ARemoteFolder);

    bool FetchStoreFiles(TCustomBackupRestorer& AEngine, const QString& AFolder,
        const TConfirmClearFolder& AConfirmClear, QString& AError) override;
    bool UploadStoreFiles(const QString& AFolder, QString& AError) override;

private:
    // The set-up and the remote folder of a run; false with the reason when
    // the run's profile has no FTP server set.
    bool PrepareRun(TSetUpFTPClass& ASetUp, QString& ARemoteFolder, bool AUpload, QString& AError);
    // Runs the copy; its refusals of single entries and a cancel end it as a
    // failure. Throws what stops it before the walk.
    bool Run(TBaseBackupRestoreFTPData& ARun, const QString& ARemoteFolder, const QString& AFolder,
        QString& AError);

    TRunProfile FProfile;
    // Fixed settings (both set) in place of the profile's.
    TSetUpFTPClass FSetUp;
    std::function<QString()> FRemoteFolder;
};

}  // namespace tb
