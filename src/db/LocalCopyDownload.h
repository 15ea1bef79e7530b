#pragma once
// Filling the local copy from the shop: the sync controller asks the bridge
// (or the cloud connector) for a dump of the shop database, and each file of
// it is restored into the local database through the registered restorer
// (LocalCopyRestorer.h) as soon as it arrives.
//
// Pending changes are never dropped unasked: when tb_batch_data holds
// changes not yet posted, the user is asked first (post them, or discard
// them); an unattended run, or one without anybody to ask, refuses.
//
// The files are restored into a database of their own next to the local
// copy; only when the whole download has arrived do its tables replace
// those of the local copy, in one step, and the batch table is re-created.
// A download that fails leaves the local copy and every captured change as
// they were.
//
// The downloaded files live in a private folder (user-only) under the data
// folder, removed with everything in it when the download ends, whatever
// the outcome.
//
// Threads: the main thread (the controller's).

#include "db/BridgeDownload.h"
#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QString>

#include <memory>

namespace tb {

class TBridgeController;
class ILocalCopyRestoreSession;

// Asks what to do with changes that a download would drop.
class IUnpostedChangesPrompt {
public:
    enum class TChoice { PostFirst, Discard, Cancel };
    virtual ~IUnpostedChangesPrompt() = default;
    virtual TChoice AskUnpostedChanges(int pendingCount) = 0;
};

struct TLocalCopyDownloadOptions {
    // The tables to fetch (one a line, "/*PREFIX*/" in front allowed); used
    // only with OptimizeSpeed. Empty: the whole database.
    QString IncludeTables;
    bool AskCompressed = true;
    // Package size in KB; 0: the profile's.
    int PackageSize = 0;
    int PartPollIntervalSeconds = 60;
    int FragmentRetryPauseMs = 5000;
    int RestartPauseMs = 10000;
    int ProgressDelayMs = 5000;
    // A scheduled task: never asks, refuses when changes are pending.
    bool Unattended = false;
    IUnpostedChangesPrompt* Prompt = nullptr;
    IBridgeDownloadProgress* Progress = nullptr;
    // Where the private download folder is made; empty: the data folder.
    QString DataFolder;
};

// Restores each downloaded file into the local copy.
class TBridgeFileRetrive : public TPhpFileRetrive {
public:
    TBridgeFileRetrive(TBridgeController& controller, bool forceCreateDataBase);
    ~TBridgeFileRetrive() override;
    // Why the restore failed (empty when it did not).
    const QString& ErrorText() const { return error_; }
    // True when every file was restored and the restore ended cleanly.
    bool RestoreSucceeded() const { return restored_; }
    int FilesRestored() const { return files_; }
    // The whole download arrived: its tables replace those of the local
    // copy and the captured changes go. False (copy unchanged) with error.
    bool Commit(QString& error);

protected:
    void Init() override;
    void FileProcess(const QString& fileName) override;
    void Finalize() override;

private:
    void Discard();  // drops the download's own database

    TBridgeController& FBridgeController;
    bool FForceCreateDataBase;
    std::unique_ptr<TMySqlConnection> connection_;
    std::unique_ptr<ILocalCopyRestoreSession> FBackupRestorer;
    QString incoming_;  // the download's own database while it exists
    QString error_;
    bool restored_ = false;
    int files_ = 0;
};

}  // namespace tb
