#pragma once
// The file-transfer task manager: the process-wide service through which the
// program runs remote-file work in the background. Work is held as tasks in
// one queue per FTP configuration (TFTPConfig, one per connection profile in
// use), each with its dispatcher and up to "Max FTP threads" workers. The
// rest of the program queues uploads, deletions, picture downloads, sizes,
// existence tests, listings and connection tests here without knowing about
// configurations or threads, and maps shop image names to remote paths.
//
// TCustomFTPTaskManager knows nothing of the shop: every shop decision is a
// virtual operation that TFTPTaskManager answers for this shop. The core
// creates the one manager at start (through IFTPTaskManagerHook) and frees it
// at shut-down; CurrentFTPTaskManager() reaches it from code that has none
// at hand.
//
// Waits (immediate tasks, existence and list requests, the bracket around a
// foreground connection) end when their task ends, when the manager is being
// destroyed ("FTP Manager is destroying"), at a bound derived from the
// connect time-out while no worker serves the task, or when the user cancels
// the wait (IFTPManagerUi). A wait keeps the event loop running, so the
// manager may be destroyed beneath it: it then touches nothing of it again.
//
// Names of pictures come from the shop database and import files: a name
// holding a ".." segment, NUL, CR or LF gives no remote path, and every
// remote path of a picture lies under the store folder.
//
// Threads: main thread, except the IFTPQueueOwner calls marked "any thread"
// there, which the queues make from their own threads.

#include "app/MsgDlgBtnEx.h"
#include "transfer/FTPTaskQueue.h"
#include "transfer/ImageConverter.h"
#include "transfer/TransferTaskTypes.h"
#include "transfer/UnfinishedFTPTasks.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtGui/QImage>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tb {

class IFTPClient;
class TCacheImageList;
class TCustomManagerSettings;
class TObservable;

// What the manager shows the user; the window library registers it. Without
// a registration waits show nothing and cannot be cancelled, warnings go to
// the main log, and the overwrite question answers with its default.
class IFTPManagerUi {
public:
    virtual ~IFTPManagerUi() = default;
    // A foreground caller starts waiting for a task (the other windows are
    // disabled when ADisableWindows); every BeginWait gets one EndWait.
    virtual void BeginWait(const QString& AText, bool ADisableWindows) = 0;
    // The user asked to stop the current wait.
    virtual bool WaitCancelled() = 0;
    virtual void EndWait() = 0;
    virtual void ShowWarning(const QString& AText) = 0;
    // Yes/No with a "Don't ask me again" box remembered under AId; true = Yes.
    virtual bool ConfirmWithRemember(int AId, const QString& AText, const QString& ACaption) = 0;
};
void SetFTPManagerUi(std::shared_ptr<IFTPManagerUi> AUi);
IFTPManagerUi* FTPManagerUi();  // may be null

// The question before a picture replaces a file of its name on the server
// ("File ... already exists on FTP. Overwrite?"): the id its "Don't ask me
// again" answer is remembered under, and the remembered answer that
// overwrites (Yes).
inline constexpr int kOverwriteOnFTPQuestion = 1003;
inline constexpr int kOverwriteOnFTPAnswer = mrYes;

class TCustomFTPTaskManager : public QObject, public IFTPQueueOwner {
    Q_OBJECT

public:
    // Registers as CurrentFTPTaskManager(); with ALoadTasksFromIniFile the
    // unfinished tasks of the last run are offered.
    explicit TCustomFTPTaskManager(bool ALoadTasksFromIniFile = false);
    // ShutDownQueues (when no subclass did): a caller that waits gets "FTP
    // Manager is destroying".
    ~TCustomFTPTaskManager() override;

    // The manager created last; null when none lives.
    static TCustomFTPTaskManager* CurrentFTPTaskManager();

    // --- properties
    bool BulkMode() const override { return fBulkMode.load(); }
    void SetBulkMode(bool AValue);
    bool ForceStopFTPManager() const override { return fForceStopFTPManager.load(); }
    void SetForceStopFTPManager(bool AValue) { fForceStopFTPManager.store(AValue); }
    bool IsFtpConnectionValid() const { return fIsFtpConnectionValid || fIsSampleDatabaseMode; }
    void SetIsFtpConnectionValid(bool AValue) { fIsFtpConnectionValid = AValue; }
    bool IsSampleDatabaseMode() const { return fIsSampleDatabaseMode; }
    // Also the image cache's sample mode.
    void SetIsSampleDatabaseMode(bool AValue);
    // Id of the current configuration; 0 when it does not exist.
    qint32 ActiveConfigId();
    QString FTPDirectoryForTest() { return GetFTPDirectoryForTest(); }
    bool NeedForceSendBridge() { return GetForceSendBridge(); }
    bool IsCacheImageEnabled() { return GetIsCacheImageEnabled(); }
    TObservable* UploadsFinishedNotification() const { return fUploadsFinishedNotification.get(); }
    QString RootImageCacheDirectory() const { return fRootImageCacheDirectory; }
    // The image cache the picture operations use (the process's by default).
    TCacheImageList& ImageCache() const { return *fImageCache; }
    void SetImageCache(TCacheImageList* ACache);
    // The task database: the local server's when the program registered
    // one and it could be used, else an in-memory one (the log then says
    // once that unfinished transfers will not survive a restart).
    TFTPTaskList* FtpTaskList() override { return FFtpTaskList.get(); }
    // Null gives an in-memory list.
    void SetFtpTaskList(std::unique_ptr<TFTPTaskList> AList);
    // Whether queued uploads and deletions survive a restart (the task
    // database is on the disk).
    bool TasksPersistent() const { return fTasksPersistent; }
    // When above 0, the stored tasks up to this id belong to a later
    // session: deleting a configuration's tasks removes from the task
    // database only those with a higher id.
    qint32 TaskIDNotDel() const { return FTaskIDNotDel; }
    void SetTaskIDNotDel(qint32 AValue) { FTaskIDNotDel = AValue; }
    // The text the log and the queue window show when tasks do not persist.
    static QString NotPersistentText();

    // --- the shop's answers (virtual; the base raises "need override"
    // where a shop must answer)
    // Key of the current configuration; blank: no FTP configuration.
    virtual QString GetCurrentHostName();
    virtual TFTPSettings GetCurrentFTPSettings();
    // The store folder of the current settings (GetCurrentFTPSettings' one).
    virtual QString GetCurrentFTPStoreDir();
    void SetHTTPDefaultParams(TKqHTTP& AHTTP) override;
    QString GetTempFileName1(const QString& AFilePrefix) override;
    QString NormalizeHTTPLink(const QString& ASourceLink) override;
    // The remote path with one trailing "/"; empty stays empty.
    virtual QString IncludeTrailingFTPPathDelimiter(const QString& S);
    virtual bool ImageValidator(const QImage& AImage);
    // The data folder with a trailing delimiter.
    virtual QString GetUserAppDataDir();
    bool NeedOverwriteConfirmation(const QString& AFileName) override;
    bool TryRetriveOverwriteStored(bool& ANeedOverwriteFile) override;
    int GetFTPConnectTimeOut() override { return 10000; }
    QString GetFTPErrorLogStr() override { return QStringLiteral("%FTPL%"); }
    // Marker paths, one per line, that must exist below the store root.
    virtual QString GetFTPDirectoryForTest();
    virtual bool GetForceSendBridge();
    // Runs the handlers of UploadsFinishedNotification when AConfig is the
    // current configuration.
    void NotifyUploadsFinished(TFTPConfig* AConfig) override;
    virtual bool GetDisableWindowsWhileWaiting() { return true; }
    virtual bool GetIsCacheImageEnabled();
    virtual bool IsSupportedImageFile(const QString& AFileName);
    // Reloads the current configuration's settings when it exists.
    virtual void RefreshSetting();
    // Points the image cache at the current profile's folder.
    virtual void CheckFTPSettings();

    // --- queues
    // The configuration under the key, made on first use; null for a blank key.
    TFTPConfig* GetConfig(const QString& AKey);
    // GetConfig of GetCurrentHostName.
    TFTPConfig* CurrentConfig();
    // Every live configuration, by key.
    QStringList ConfigNames() const;
    TFTPConfig* FindConfigByID(qint32 AConfigID) const;
    // The configuration whose queue holds the task ATaskID (and the task in
    // *ATask); nullptr when none does.
    TFTPConfig* FindConfigOfTask(qint32 ATaskID, TFTPTaskItemPtr* ATask = nullptr) const;

    // Adds a prepared task to the current configuration and waits for it
    // when its priority is ttpImmediate.
    void AddCustomTask(TFTPTaskItemPtr& ATaskItem, TFTPTaskResultRec& AResult);
    // A connection test that the caller waits for: AOnTaskWorkCustom runs on
    // a worker with its client (not connected). The configuration of
    // AHostName, or the current one when blank. Unsuccessful when the wait
    // ended without the task (destroyed, cancelled, bound reached).
    TFTPTaskResultRec AddImmediateTestTask(int ATag, const QString& AHostName,
        TSynchronizeEvents ASynchronizeEvents, TTaskWorkEvent AOnTaskWorkCustom);
    // A connection test in the background; without a current configuration
    // NoConfigurationForTest is emitted and -1 returned.
    qint32 AddThreadTestTask(int ATag, TSynchronizeEvents ASynchronizeEvents,
        TTaskItemEvent AOnTerminateEvent, TTaskWorkEvent AOnTestEvent);
    // The bracket around a connection made outside the queue: counted against
    // "Max FTP threads"; waits until a worker slot is free. False when no
    // current configuration exists (nothing to end then).
    bool BeginExternalConnect();
    void EndExternalConnect();
    // Waits for the result of an immediate task; any other priority (or no
    // task) gives success with "Task (ID: %d) Priority is not Immediate".
    void WaitImmediateTaskResult(TFTPConfig* AConfig, qint32 ATaskItemID,
        TFTPTaskResultRec& AResult, TTaskPriority APriority);

    // --- counts
    // Tasks not stopped, over all configurations; with AInclLimit counting
    // stops above 1000 (1001).
    int WaitingItemsCount(bool AInclLimit);
    // Uploads in any state.
    int WaitingUploadItemsCount();
    bool IsTaskItemsInCurrentConfig(const QList<TTaskType>& ATypes);

    // --- removal
    void DeleteTaskFromConfig(qint32 AConfigID);
    void DeleteTaskWithID(qint32 AConfigID, const QList<qint32>& ATaskIDs);
    void DeleteTaskWithID(qint32 ATaskID);
    void RestartTask(qint32 ATaskID);
    void TerminateAllConfigsThreads();
    // The FTP log unless the text is blank; false when writing failed.
    bool AddToFTPLog(const QString& AString, const QString& AMethodName) override;

    // --- paths
    // a + "/" + b with one "/" between, "\" made "/", "//" collapsed.
    QString JoinFTPPath(const QString& A, const QString& B);
    static QString ExcludeTrailingFTPSlash(const QString& S);
    // The image-cache name of a remote picture (shop pictures under their
    // database names); empty when refused.
    virtual QString CacheImageName(const QString& AFullRemoteFileName);
    // The full remote path of a file below the shop root (the store folder
    // with a leading "/", then the relative path); empty when refused.
    QString BuildFTPImagePath(const QString& ARelativePath);
    // Remote path of a store image name; empty when the name is refused.
    virtual QString GetFullImagePath(const QString& AImageName);
    // Store image name of a remote path (the store-folder prefix removed);
    // empty when the path is refused.
    virtual QString DeleteFullImagePath(const QString& AFullImagePath);

    // --- uploads (each returns the task id, -1 when nothing was queued)
    virtual qint32 AddFileToUploadList(const QString& ALocalFileName,
        const QString& AFullRemoteFileName, TFTPTaskResultRec& AResult,
        TSynchronizeEvents ASynchronizeEvents, TTaskPriority APriority,
        TTaskItemEvent AOnTaskStartEvent, std::unique_ptr<TResizeRule> AResizeRule,
        bool ADeleteAfterUpload);
    // Into the store folder under the local file's name.
    qint32 AddFileToUploadListInStoreDir(const QString& ALocalFileName, bool ADeleteAfterUpload,
        TFTPTaskResultRec& AResult, TSynchronizeEvents ASynchronizeEvents, TTaskPriority APriority,
        TTaskItemEvent AOnTaskStartEvent, std::unique_ptr<TResizeRule> AResizeRule);
    // ARemoteOnlyFileName below AAltDir of the store folder (AFTPDir given:
    // below AAltDir of AFTPDir).
    qint32 AddFileToUploadListInDir(const QString& ALocalFileName,
        const QString& ARemoteOnlyFileName, TFTPTaskResultRec& AResult,
        TSynchronizeEvents ASynchronizeEvents, TTaskPriority APriority,
        TTaskItemEvent AOnTaskStartEvent, std::unique_ptr<TResizeRule> AResizeRule,
        bool ADeleteAfterUpload, const QString& AAltDir, const QString& AFTPDir = {});

    // --- pictures
    // Shows a store picture: from the cache, or by a download whose finish
    // handler gets the task (no task: the picture is in the cache). ATestStr
    // is the caller's record of the picture it asked for last: asking again
    // for the same name does nothing. Handlers registered under
    // AHandlerOwner are dropped by ClearCommonOnTaskFinish. Returns the task id
    // (-1 when none was queued).
    virtual qint32 CommonLoadPicture(QString& ATestStr, const QString& AFileName,
        TFTPTaskResultRec& AResult, bool AUnknownFileExt, TSynchronizeEvents ASynchronizeEvents,
        TTaskPriority APriority, TTaskItemEvent AOnTaskErrorEvent,
        TTaskItemEvent AOnTaskFinishEvent, QImage* ATargetImage, const QImage* ADefaultImage,
        const void* AHandlerOwner = nullptr);
    // AFileName below ABaseDir; a blank name only shows the default picture.
    qint32 CommonLoadPictureInDir(QString& ATestStr, const QString& AFileName,
        TFTPTaskResultRec& AResult, TSynchronizeEvents ASynchronizeEvents, TTaskPriority APriority,
        TTaskItemEvent AOnTaskFinishEvent, QImage* ATargetImage, const QImage* ADefaultImage,
        const QString& ABaseDir, const void* AHandlerOwner = nullptr);
    // Drops the cached copy and downloads the picture again.
    virtual qint32 CommonForceRefresh(const QString& ARefreshImageName, TTaskPriority APriority,
        TFTPTaskResultRec& AResult, bool AUnknownFileExt, TSynchronizeEvents ASynchronizeEvents,
        TTaskItemEvent AOnTaskFinishEvent, const void* AHandlerOwner = nullptr);
    // The finish and error handlers registered under AHandlerOwner never run
    // from now on, also ones already on their way (a window that goes away).
    virtual void ClearCommonOnTaskFinish(const void* AHandlerOwner);
    virtual qint32 CommonSavePicture(const QString& AFullRemoteFileName,
        const QString& AFullSaveFileName, TFTPTaskResultRec& AResult,
        TSynchronizeEvents ASynchronizeEvents, TTaskPriority APriority);
    qint32 CommonSavePictureToDir(const QString& ARemoteFileName, const QString& AFTPDir,
        TFTPTaskResultRec& AResult, TSynchronizeEvents ASynchronizeEvents, TTaskPriority APriority,
        const QString& ADestinationDir);
    virtual qint32 CommonSaveFile(const QString& AFullRemoteFileName,
        const QString& AFullSaveFileName, TFTPTaskResultRec& AResult,
        TSynchronizeEvents ASynchronizeEvents, TTaskPriority APriority,
        TTaskItemEvent AOnTaskFinishAfterSaveFile);

    // --- other remote files
    virtual qint32 CommonDeleteFile(const QString& AFullRemoteFileName, int AMaxCountTry,
        TFTPTaskResultRec& AResult, bool AUnknownFileExt, TSynchronizeEvents ASynchronizeEvents,
        TTaskPriority APriority);
    // The size arrives in the finished task's fSize.
    virtual qint32 GetFileSize(
        const QString& ARemoteFileName, TTaskPriority APriority, TTaskItemEvent AOnTaskFinish);
    // One size task per name; the last id, -1 for none.
    virtual qint32 GetFileSizes(
        const QStringList& ARemoteFileNames, TTaskPriority APriority, TTaskItemEvent AOnTaskFinish);
    // False also when the wait ended without an answer.
    bool FileExistsOnFTP(const QString& AFullFileName, TSynchronizeEvents ASynchronizeEvents = {});
    // The answer of FileExistsOnFTP, telling "absent" from "no answer" (the
    // wait ended without one, the test failed, a refused name).
    enum class TRemoteFileState { Exists, Absent, NoAnswer };
    TRemoteFileState RemoteFileState(
        const QString& AFullFileName, TSynchronizeEvents ASynchronizeEvents = {});
    bool FileExistsOnFTP(const QString& ADestinationDir, const QString& AOnlyFileName,
        TSynchronizeEvents ASynchronizeEvents);
    // The files below AStartDir (recursive), folders of AExcludeList skipped;
    // false when the walk gave no answer (AList then empty).
    bool GetFileList(const QString& AStartDir, QStringList& AList,
        TSynchronizeEvents ASynchronizeEvents = {}, TReturnIntegerProc AReturnIntegerProc = {},
        const QStringList& AExcludeList = {});
    // One folder's listing; false when it gave no answer.
    bool GetDirFTPListItems(const QString& AStartDir, TFTPClientListItems& AList,
        TSynchronizeEvents ASynchronizeEvents = {});
    // From the client's current folder, every marker folder is entered; the
    // first one missing gives false, none at all true. The client stays in
    // the last folder reached. Throws what the client throws.
    virtual bool CheckIsStoreRootDir(IFTPClient& AFTP);

    // --- image cache and sample data
    void ClearImagesCache();
    bool LoadThumbnailImage(const QString& AFullRemoteFileName, QByteArray& AOutput);
    // Up to date only while the FTP connection is valid.
    bool LoadUpToDateThumbnailImage(const QString& AFullRemoteFileName, QByteArray& AOutput);
    // Only while IsCacheImageEnabled; false otherwise.
    bool SaveStreamToCachedImage(const QString& AFullRemoteFileName, const QByteArray& AData);
    bool SaveStreamToCachedImage(const QString& AImageName, const QString& AExistImage,
        bool AOverwriteDuplicates, TResizeRule* AResizeRule);
    // The sample pictures unpacked again into the profile's cache folder.
    bool RestoreSampleDatabaseFiles(const QString& AConfigName);

    // --- unfinished tasks of earlier runs
    // The tasks of the last run offered through the registered question.
    void LoadTasksFromIniFile();
    // The same with AQuestion (null: nobody is asked, the tasks wait for
    // the next session). The task file of older versions, when present, is
    // read in place of the task database and deleted (kept after "Ignore
    // until Next Session"); a file of one section is not asked about: a
    // lone task is loaded. Otherwise the tasks the journal records as
    // finished leave the database, and the rest are asked about:
    //  - Start: the stored configurations and tasks are loaded and run;
    //  - Ignore until Next Session: nothing is loaded, new task ids follow
    //    the stored ones, and TaskIDNotDel keeps the stored tasks;
    //  - Clean Queue: the stored tasks are removed.
    // Returns the answer (None when nothing was asked).
    TUnfinishedTasksAnswer LoadTasksFromIniFile(IUnfinishedTasksQuestion* AQuestion);
    // Every configuration that holds tasks written to the task database
    // (the minute timer, and the destructor).
    void SaveNecessaryTasksToIniFile();

    // IFTPQueueOwner.
    bool IsDestroying() const override;
    bool WaitingResult() const override { return fWaitingResult.load() > 0; }
    QString CurrentHostName() const override;
    void TasksChanged() override { emit TasksChangedSignal(); }
    void ConfigIdle(TFTPConfig* AConfig) override;
    void SetNeedUpdateIniFile() override { fNeedUpdateIniFile = true; }
    qint32 AllocateTaskID(qint32 ARequested) override;

signals:
    // A persisted task was added or a task deleted.
    void TasksChangedSignal();
    // AddThreadTestTask found no current configuration.
    void NoConfigurationForTest();

protected:
    // Stops the timer, marks the manager destroyed, saves the unfinished
    // tasks, stops and joins every worker and frees the configurations;
    // again does nothing. Workers call the virtual answers, so every
    // subclass calls this first in its destructor, while it is whole.
    void ShutDownQueues();

    // A manager that only answers the shop's questions: not registered as
    // the current one, no timer, no queues (the connection wizard's answers
    // before any manager runs).
    struct TAnswersOnly { };
    explicit TCustomFTPTaskManager(TAnswersOnly);

    // The current configuration for a task on the remote name, checked into
    // ARemote (AFileOnly: a folder is refused too); null when nothing may be
    // queued, with "Incorrect file path" in AResult for a refused name.
    TFTPConfig* ConfigForRemoteName(
        const QString& AName, bool AFileOnly, QString& ARemote, TFTPTaskResultRec& AResult);
    // Adds the task AAdd builds (the configuration's adding counter raised
    // meanwhile), then waits for it when APriority is ttpImmediate; the
    // task id, -1 when nothing was queued.
    qint32 QueueAndWait(TFTPConfig& AConfig, TTaskPriority APriority, TFTPTaskResultRec& AResult,
        const std::function<qint32(TFTPConfig&)>& AAdd);
    // The settings of a new or refreshed configuration.
    void RefreshConfigSettings(TFTPConfig& AConfig);
    // What a wait returns when it ended without its task's result.
    enum class TWaitEnd { Result, Destroying, Cancelled, TaskGone, TimedOut };
    // Polls every 25 ms, the event loop running, until AHasResult or an end
    // above; the task is dropped when the wait gives up on it.
    TWaitEnd WaitForResult(TFTPConfig* AConfig, qint32 ATaskID, const QString& AText);
    static QString WaitEndText(TWaitEnd AEnd);
    // After a list or existence result: whether the task failed (a failed
    // try stores an empty result too); a failed task leaves the queue.
    bool TaskFailedAfterResult(TFTPConfig* AConfig, qint32 ATaskID);
    // The remote name checked against the image-name rules (normalised;
    // "..", NUL, CR, LF refused); empty when refused. A web address (one that
    // begins with http:// or https://) only loses its blanks.
    static QString SafeRemoteName(const QString& AName);
    static bool IsWebAddress(const QString& AText);

private:
    void Construct(bool ALoadTasks);
    // The local server's task database when it can be used, else null.
    static std::unique_ptr<TFTPTaskList> CreateDatabaseTaskList();
    // GetConfig; a configuration made for ARecord takes its stored values.
    TFTPConfig* GetConfig(const QString& AKey, const TCustomFTPConfigItem* ARecord);
    // The configuration of a stored record: the existing one, or a new one
    // with the current profile's settings overwritten by the record's (a
    // blank host, user or password keeps the profile's).
    TFTPConfig* GetConfigFromStored(const TCustomFTPConfigItem& ARecord);
    TUnfinishedTasksAnswer LoadLegacyTaskFile(
        const QString& AFileName, IUnfinishedTasksQuestion* AQuestion);
    void LoadStoredTasks();
    // AHandler wrapped so that it does nothing once ClearCommonOnTaskFinish
    // dropped AOwner's handlers; unwrapped without an owner. The handlers of
    // an owner run on the main thread (synchronised finish and error).
    TTaskItemEvent GuardedHandler(const void* AOwner, TTaskItemEvent AHandler);
    void OnTimerTick();

    std::map<QString, std::unique_ptr<TFTPConfig>> fConfigList;
    std::atomic<bool> fBulkMode{false};
    std::atomic<bool> fForceStopFTPManager{false};
    qint32 fMaxConfigID = 0;
    std::atomic<qint32> fMaxTaskID{0};
    qint32 FTaskIDNotDel = 0;
    std::atomic<int> fWaitingResult{0};
    bool fNeedUpdateIniFile = false;
    QTimer* fFTPManagerTimer = nullptr;
    std::atomic<bool> fDestroyed{false};
    std::unique_ptr<TObservable> fUploadsFinishedNotification;
    bool fIsFtpConnectionValid = false;
    bool fIsSampleDatabaseMode = false;
    QString fRootImageCacheDirectory;
    std::unique_ptr<TFTPTaskList> FFtpTaskList;
    bool fTasksPersistent = false;
    TCacheImageList* fImageCache = nullptr;
    mutable std::mutex hostMutex_;
    QString currentHost_;
    // One token per handler owner, shared by its wrapped handlers.
    std::map<const void*, std::shared_ptr<std::atomic<bool>>> ownerTokens_;
    // The configurations of open BeginExternalConnect brackets, innermost last.
    QList<TFTPConfig*> externalConfigs_;
    // Shared with running waits: false once the manager is gone.
    std::shared_ptr<std::atomic<bool>> alive_;
    bool answersOnly_ = false;
    bool queuesShutDown_ = false;
};

class TFTPTaskManager : public TCustomFTPTaskManager {
    Q_OBJECT

public:
    explicit TFTPTaskManager(bool ALoadTasksFromIniFile = false);
    ~TFTPTaskManager() override;
    // See TCustomFTPTaskManager(TAnswersOnly).
    static std::unique_ptr<TFTPTaskManager> CreateAnswersOnly();

    // True: UploadImageToFTP computes names and uploads nothing.
    bool UploadImitation() const { return FUploadImitation; }
    void SetUploadImitation(bool AValue) { FUploadImitation = AValue; }

    // The setting "FTPAddress".
    QString GetCurrentHostName() override;
    TFTPSettings GetCurrentFTPSettings() override;
    // The setting "FTPStoreDir" alone.
    QString GetCurrentFTPStoreDir() override;
    bool NeedOverwriteConfirmation(const QString& AFileName) override;
    // The remembered answer of the overwrite question (kOverwriteOnFTPQuestion).
    bool TryRetriveOverwriteStored(bool& ANeedOverwriteFile) override;
    // The shop's "system" folder.
    QString GetFTPDirectoryForTest() override;
    bool GetForceSendBridge() override { return true; }
    // ".gif", ".jpg", ".jpeg" or ".png", letter case and blanks ignored.
    bool IsSupportedImageFile(const QString& AFileName) override;
    // The base check, then a connection test in the background whose end
    // sets IsFtpConnectionValid and emits FtpConnectionChecked. Also runs
    // after a save of the settings that changed the FTP account (server,
    // port, user, password, protocol, store folder) since the last check.
    // Only the newest check answers: one started before it that ends later
    // says nothing.
    void CheckFTPSettings() override;
    // For showing a picture: an absolute local file or a file:// URL
    // unchanged; else the name below the shop's image folder.
    QString GetFullImagePath(const QString& AImageName) override;
    QString CacheImageName(const QString& AFullRemoteFileName) override;
    // A config.php in the current folder that defines DIR_SYSTEM, else the
    // marker folders. Throws what the client throws on the marker folders.
    bool CheckIsStoreRootDir(IFTPClient& AFTP) override;

    // Queues the upload of a picture (a local file or web addresses) into
    // the shop's image folder; ADBImageName gets the name to store in the
    // database ("catalog/" + prefix + file name). A local source must be a
    // picture the shop accepts (PictureToUpload). With
    // ADeleteAfterUpload the local file is removed once uploaded. False (the
    // name unchanged for a blank target, else the target) when nothing was
    // queued. With AShowWhileUploading a local picture is put into the image
    // cache under its shop name at once, to be shown while the upload runs;
    // that copy goes again when the upload ends without replacing the
    // shop's file (the overwrite question answered No, failed for good,
    // stopped or deleted, or the program ends first), so the next show asks
    // the shop for the picture it really has.
    bool UploadImageToFTP(const QString& ATargetStr, QString& ADBImageName,
        const QString& DefPath = {}, const QString& AFTPPrefix = {},
        bool ADeleteAfterUpload = false, bool AShowWhileUploading = false);
    // Queues the upload of a local file or web address as the shop image
    // AShopImageName (below the image folder), under the shop's picture rule
    // (its watermark, no resize), at the lower priority; the task id, -1
    // when nothing was queued. An upload that replaced the shop's file
    // refreshes a cached copy of the picture with the bytes that went up.
    qint32 QueuePictureUpload(const QString& ASource, const QString& AShopImageName,
        bool ADeleteAfterUpload, TFTPTaskResultRec& AResult);
    // Cached copies of uploads that have not ended yet (AShowWhileUploading).
    int ShownWhileUploadingCount() const { return static_cast<int>(fShownUploads.size()); }
signals:
    // The connection test of CheckFTPSettings ended (IsFtpConnectionValid set).
    void FtpConnectionChecked(bool AValid);

private:
    explicit TFTPTaskManager(TAnswersOnly);
    // The rule of the shop's pictures: its watermark, no resize.
    static std::unique_ptr<TResizeRule> ShopPictureRule();
    // A picture's upload as the image cache sees it: the task, the shop
    // name and where its cached copy lies (in the profile's folder of the
    // time the upload was queued).
    struct TPictureUpload {
        qint32 configID = 0;
        qint32 taskID = 0;
        QString name;
        QString cacheDir;
        QString file;
        QString thumbnail;
    };
    // Queues the upload (AUpload gets its task and cache places); its end
    // comes to PictureUploadEnded, unless a worker took the task first.
    qint32 QueuePictureUpload(const QString& ASource, const QString& AShopImageName,
        bool ADeleteAfterUpload, TFTPTaskResultRec& AResult, TPictureUpload& AUpload);
    void PictureUploadEnded(
        const TPictureUpload& AUpload, bool AReplaced, const QByteArray& ALanded);
    // Drops the shown copies whose upload is stopped or gone without an end.
    void CheckShownUploads();
    void DropCachedPicture(const TPictureUpload& AUpload);
    std::vector<TPictureUpload> fShownUploads;
    QTimer* fShownUploadsCheck = nullptr;
    bool FUploadImitation = false;
    // The settings object whose saves run CheckFTPSettings.
    TCustomManagerSettings* fSettingsSubscribed = nullptr;
    int fSaveSubscription = 0;
    bool fCheckQueued = false;
    // The newest account check: an older one that ends later is not its answer.
    quint64 fCheckNumber = 0;
    // The account settings the last CheckFTPSettings tested.
    static QByteArray FTPAccountKey();
    QByteArray fCheckedAccountKey;
};

// The process's task manager as the shop's; null when none lives.
TFTPTaskManager* GetFTPTaskManager();

// The core's hook (create, free, counts, sample mode, settings check) over
// TFTPTaskManager; the shop's answers behind IShopFileTransferOps come with
// RegisterFileTransferService.
void RegisterFTPTaskManager();

}  // namespace tb
