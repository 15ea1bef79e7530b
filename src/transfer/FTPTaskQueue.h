#pragma once
// The engine under the file-transfer task manager: one queue per FTP
// configuration (TFTPConfig) with its dispatcher thread, the queued task
// (TFTPTaskItem), and the worker (TFTPThread) that connects once with its
// own client and then carries out tasks of its configuration one after the
// other: uploads (also of pictures fetched from web addresses, converted by
// a resize rule), downloads into memory or to files, deletions, existence
// and size requests, folder listings, recursive file lists and connection
// tests. Results reach the main thread through task events and, for callers
// that wait, through result objects the configuration keeps.
//
// The queue knows its manager only as IFTPQueueOwner. The owner must
// outlive its configurations: it frees every TFTPConfig in its destructor
// body, on the main thread, before anything it answers the queue with is
// gone (a configuration's end stops and joins its workers, which may still
// ask the owner until then). Remote paths of tasks
// are taken from the server's root ("image/catalog/a.jpg" is
// "/image/catalog/a.jpg"), the same for every kind.
//
// Threads: adding, deleting and counting run in the main thread; the
// dispatcher and the workers run on threads of their own. A task event
// "synchronous on the main thread" is a blocking queued call that a
// stopping worker gives up; a queued event is posted and reaches its task
// even after the worker moved on. The task-list lock (recursive) guards the
// tasks, the result lock the results; nobody holds both at once.

#include "settings/SettingsTypes.h"
#include "transfer/TransferTaskTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace tb {

class TFTPClient;
class TFTPConfig;
class TFTPTaskItem;
class TFTPTaskList;
class TFTPThread;
class TKqHTTP;
class TUploadReader;

// The transfer settings of one configuration.
struct TFTPSettings {
    TFTPClientSettings ClientSettings;
    int MaxFTPThreads = 3;
    QString FTPStoreDir;  // remote folder of the store
    bool CachedFTPImages = false;
};

// The try limit of a task without a limit of its own.
inline constexpr int FTPTaskMaxTries = 10;

// What a queue asks of its manager. Marked calls come from the dispatcher
// and worker threads; the others run in the main thread.
class IFTPQueueOwner {
public:
    virtual ~IFTPQueueOwner() = default;

    // Any thread.
    virtual bool IsDestroying() const = 0;
    virtual bool BulkMode() const = 0;
    // Dispatchers start no work while set.
    virtual bool ForceStopFTPManager() const = 0;
    // A foreground caller waits for a result: workers then store results.
    virtual bool WaitingResult() const = 0;
    // The key of the current configuration (compared case-insensitively).
    virtual QString CurrentHostName() const = 0;
    // The task database; null stores nothing.
    virtual TFTPTaskList* FtpTaskList() = 0;
    // The FTP log: false when writing failed. Any thread.
    virtual bool AddToFTPLog(const QString& AString, const QString& AMethodName) = 0;
    // Text appended to the context of a worker's error log line. Any thread.
    virtual QString GetFTPErrorLogStr() { return QStringLiteral("%FTPL%"); }
    // Prepares a worker's HTTP client for web sources. Any thread.
    virtual void SetHTTPDefaultParams(TKqHTTP& AHTTP) = 0;
    // A new temporary local file name starting with the prefix. Any thread.
    virtual QString GetTempFileName1(const QString& AFilePrefix) = 0;
    // The link actually fetched for a web source. Any thread.
    virtual QString NormalizeHTTPLink(const QString& ASourceLink) = 0;
    // True when a remembered overwrite answer exists; it is delivered in
    // ANeedOverwriteFile. Any thread.
    virtual bool TryRetriveOverwriteStored(bool& ANeedOverwriteFile)
    {
        ANeedOverwriteFile = true;
        return false;
    }
    // Asks whether the existing remote file may be overwritten (main thread).
    virtual bool NeedOverwriteConfirmation(const QString& AFileName) = 0;
    virtual int GetFTPConnectTimeOut() { return 10000; }

    // Main thread. A persisted task was added or a task deleted.
    virtual void TasksChanged() { }
    // Main thread. The configuration has no upload left that is not stopped.
    virtual void NotifyUploadsFinished(TFTPConfig* AConfig) = 0;
    // Main thread. The configuration found itself idle and empty: the
    // manager frees it when CanDissolve() still holds.
    virtual void ConfigIdle(TFTPConfig* AConfig) = 0;
    // Main thread. Uploads and deletions were added: the stored
    // configurations need writing.
    virtual void SetNeedUpdateIniFile() { }
    // Main thread. The id of a task being added: ARequested when above 0
    // (the last id handed out is raised to at least it), else last id + 1.
    virtual qint32 AllocateTaskID(qint32 ARequested) = 0;
};

using TTaskItemEvent = std::function<void(TFTPTaskItem* ASender)>;
using TTaskWorkEvent = std::function<void(TFTPThread* ASender)>;
// Progress of a file-list task; setting aNeedBreak ends the walk.
using TReturnIntegerProc = std::function<void(
    const QString& aCurrDir, int aProcCount, bool& aNeedBreak, const QString& aErrorMsg)>;

// While a task executes its fields belong to its worker; other threads read
// them (under the task-list lock) only when it does not. TaskState may be
// read at any time.
class TFTPTaskItem : public TCustomFTPTaskItem, public ITransferTaskOutcome {
public:
    explicit TFTPTaskItem(TFTPConfig* AConfig);
    ~TFTPTaskItem() override;

    TFTPConfig* TaskConfig() const { return FTaskConfig; }
    void SetTaskConfig(TFTPConfig* AConfig) { FTaskConfig = AConfig; }
    TTaskState TaskState() const { return fTaskState.load(); }
    void SetTaskState(TTaskState AState) { fTaskState.store(AState); }
    bool IsStopped() const { return TaskState() == TTaskState::tsStopped; }
    bool IsExecuting() const { return TaskState() == TTaskState::tsExecuting; }

    int PriorityID() const;
    QString PriorityName() const;
    int TypeID() const;
    QString TypeName() const;
    // "type (priority)".
    QString TaskTypeAndPriority() const;

    // Try counter 0; a stopped task waits again.
    void Restart();
    // The bookkeeping after a failed try (worker thread).
    void MoveToEndList();
    // Stores the result for the waiting caller (priority ttpImmediate only).
    void AddImmediateResult(bool ASuccessful, const QString& AErrorMessage);
    // Converts the source by the resize rule into a temporary file, which
    // then becomes the source (deleted after the upload).
    void ConvertImageIfNeed();
    // Saves the downloaded data to the target file.
    void OnTaskFinishDefaultDownload(TFTPTaskItem* ASender);
    // Deletes the local source after a successful upload when asked to.
    void OnOnTaskFinishUpload(TFTPTaskItem* ASender);
    // scheme://server/path of the source or the target (kinds with a remote side).
    QString GetFullFTPPath(TTaskItemPathType APathType) const;
    // The try limit minus one was reached, or the task is stopped or fails
    // for good.
    bool IsLastTry() const;
    // This try's failure ends the task (no retry); the task is stopped only
    // once its error was handled and the try counted (worker thread).
    void FailForGood() { fFailsForGood.store(true); }

    // ITransferTaskOutcome.
    bool IsSuccessComplete() const override { return fSuccessTransferFile; }
    const QByteArray* ReceivedData() const override { return &fMemoryStream; }
    QString OutcomeSourceFilename() const override { return fSource; }

    TSynchronizeEvents fSynchronizeEvents;
    TReturnIntegerProc fReturnIntegerProc;
    int fCountTryBeforeDelete = 0;  // 0: the general limit
    QStringList fStructureList;  // files found by a file-list task
    TFTPClientListItems fFTPStructureListItems;  // a folder listing
    std::atomic<bool> fDeleting{false};
    int Tag = 0;
    QString TagStr;  // file-list tasks: the folders to skip, one per line
    QDateTime fLastTryTime;
    bool fSuccessTransferFile = false;
    QByteArray fMemoryStream;  // downloaded data
    bool fUnknownFileExt = false;  // the remote name may lack its extension

    TTaskItemEvent OnTaskFinish;
    TTaskItemEvent OnTaskStart;
    TTaskWorkEvent OnTaskWorkCustom;
    TTaskItemEvent OnTaskFinishAfterSaveFile;
    TTaskItemEvent OnTaskError;

private:
    TFTPConfig* FTaskConfig;
    std::atomic<TTaskState> fTaskState{TTaskState::tsWaiting};
    std::atomic<bool> fFailsForGood{false};
};

using TFTPTaskItemPtr = std::shared_ptr<TFTPTaskItem>;

// One worker: its own client, connected once, and the tasks of its
// configuration until none is left for it or it must stop.
class TFTPThread : public std::enable_shared_from_this<TFTPThread> {
public:
    TFTPThread(TFTPConfig* AParentConfig, TFTPTaskItemPtr ATask);
    ~TFTPThread();
    TFTPThread(const TFTPThread&) = delete;
    TFTPThread& operator=(const TFTPThread&) = delete;

    void Start();
    // Asks the worker to stop: a running transfer is broken off and a
    // blocking call to the main thread given up. Any thread.
    void SetCancel();
    bool Cancel() const { return FCancel.load(); }
    bool Finished() const { return finished_.load(); }
    void Join();

    TFTPConfig* ParentConfig() const { return FParentConfig; }
    // The worker's own clients (for custom-work handlers on its thread).
    TFTPClient& FTP() { return *FTP_; }
    TKqHTTP& HTTP() { return *HTTP_; }
    // The server replied 530 or 10054.
    bool NeedDecreaseThreadCount() const { return FNeedDecreaseThreadCount; }
    // The task in hand (null between tasks).
    TFTPTaskItemPtr TaskItem() const;

    // Runs AFn in the main thread and waits for it; false when the worker
    // was cancelled first (AFn then never runs).
    bool CallInMainThread(const std::function<void()>& AFn);

private:
    friend class TFTPConfig;
    void Execute();
    void RunTask(TFTPTaskItem& ATask);
    void HandleTaskError(const TFTPTaskItemPtr& ATask, const QString& AMessage,
        const QString& AContext, bool AStopTask);
    void FinishTask(const TFTPTaskItemPtr& ATask);
    // The uploads whose ends the journal is still syncing (see DoUpload)
    // are finished once those are on the disk: all of them, waiting for the
    // disk (FinishPendingUploads), or those already there
    // (FinishSyncedUploads); nothing pending does nothing.
    void FinishPendingUploads();
    void FinishSyncedUploads();
    bool IsPendingUpload(const TFTPTaskItemPtr& ATask) const;
    bool NeedStop(TFTPTaskItem& ATask);
    // Parks the task; a caller waiting for an immediate task gets "Stopped".
    void StopTask(TFTPTaskItem& ATask);
    // False when the handler was not delivered: the worker was cancelled
    // first, the task is being deleted, or a call to the main thread was
    // given up.
    bool FireTaskEvent(const TFTPTaskItemPtr& ATask, const TTaskItemEvent& AEvent,
        TSynchronizeEvent AOwnFlag, TSynchronizeEvent AQueuedFlag);
    void FireWorkCustom(const TFTPTaskItemPtr& ATask);
    void DoUpload(TFTPTaskItem& ATask);
    void DoDownload(TFTPTaskItem& ATask);
    void DoDelete(TFTPTaskItem& ATask);
    void DoFileList(TFTPTaskItem& ATask);
    void DoDirListItems(TFTPTaskItem& ATask);
    bool FetchWebSources(TFTPTaskItem& ATask);
    void WriteErrorLog(const QString& AText, const QString& AContext);

    TFTPConfig* FParentConfig;
    bool FNeedDecreaseThreadCount = false;
    bool CanWriteOrOverwriteFile = true;
    std::atomic<bool> FCancel{false};
    std::atomic<bool> finished_{false};
    std::unique_ptr<TFTPClient> FTP_;
    std::unique_ptr<TKqHTTP> HTTP_;
    mutable std::mutex taskMutex_;
    TFTPTaskItemPtr FTaskItem;
    QString LogExceptionStr;
    int gracefulCloses_ = 0;
    QString rootDir_;  // the client's folder after its last return to the root
    // Uploads confirmed by the server whose finished notes are written and
    // being synced while the worker goes on with the next small uploads:
    // each is finished (reported, removed from the list) only once its note
    // is on the disk. Oldest first; the marks grow.
    quint64 finishedNoteMark_ = 0;  // of the task being run (DoUpload)
    struct TPendingUpload {
        TFTPTaskItemPtr task;
        quint64 mark = 0;
    };
    std::deque<TPendingUpload> pendingUploads_;
    // Reads a small upload's file and works out its digest while the
    // upload's commands and first bytes go to the server (made at the first
    // such upload).
    std::unique_ptr<TUploadReader> uploadReader_;
    // A main-thread call given up while it ran may still use the clients:
    // they are then left to the destructor.
    std::atomic<bool> clientsLent_{false};
    struct TMainCall;
    std::mutex callMutex_;
    std::shared_ptr<TMainCall> currentCall_;
    std::mutex joinMutex_;
    std::thread thread_;
};

// The queue of one configuration with its dispatcher thread.
class TFTPConfig {
public:
    TFTPConfig(IFTPQueueOwner* AOwner, qint32 AConfigID, const QString& AConfigName,
        const TFTPSettings& ASettings);
    // Stops the dispatcher and every worker (transfers broken off, workers
    // joined) before anything is freed. Main thread.
    ~TFTPConfig();
    TFTPConfig(const TFTPConfig&) = delete;
    TFTPConfig& operator=(const TFTPConfig&) = delete;

    // Starts the dispatcher.
    void Start();
    // Ends the dispatcher; the workers are stopped by StopAllThreads or the
    // destructor. The owner stays attached until the configuration is freed.
    void Terminate();
    bool Terminated() const { return terminated_.load(); }

    IFTPQueueOwner* Owner() const { return FFtpTaskManager.load(); }
    qint32 ConfigID() const { return fConfigID; }
    QString ConfigName() const { return fConfigName; }
    bool IsCurrent() const;
    TFTPSettings FTPSettings() const;
    void SetFTPSettings(const TFTPSettings& ASettings);
    int TaskCount() const;
    // Workers still running.
    int ThreadCount() const;

    // Adding (main thread); each returns the new task id (0 on failure).
    qint32 AddTask(TFTPTaskItemPtr AItem, bool APersist);
    qint32 AddLoadPictureTask(const QString& ASource, TTaskPriority APriority, bool AUnknownFileExt,
        TSynchronizeEvents AEvents, TTaskItemEvent AOnError, TTaskItemEvent AOnFinish);
    qint32 AddSaveFileTask(const QString& ASource, const QString& ATargetFile,
        TTaskPriority APriority, TSynchronizeEvents AEvents, bool AUnknownFileExt,
        TTaskItemEvent AOnAfterSave);
    qint32 AddSavePictureTask(const QString& ASource, const QString& ATargetFile,
        TTaskPriority APriority, TSynchronizeEvents AEvents, bool AUnknownFileExt);
    qint32 AddUploadTask(const QString& ALocalSource, const QString& ARemoteTarget,
        TTaskPriority APriority, TSynchronizeEvents AEvents, TTaskItemEvent AOnStart,
        std::unique_ptr<TResizeRule> AResizeRule, bool ADeleteAfterUpload);
    qint32 AddDeleteTask(const QString& ARemoteFile, int ACountTryBeforeDelete,
        TTaskPriority APriority, TSynchronizeEvents AEvents, bool AUnknownFileExt);
    qint32 AddSizeTask(
        const QString& ARemoteFile, TTaskPriority APriority, TTaskItemEvent AOnFinish);
    qint32 AddFileExistsTask(const QString& AFolder, const QString& AFileName,
        TTaskPriority APriority, TSynchronizeEvents AEvents, TTaskItemEvent AOnFinish);
    qint32 AddFileListTask(const QString& AStartFolder, const QString& ASkipFolders,
        TSynchronizeEvents AEvents, TReturnIntegerProc AProgress, TTaskPriority APriority);
    qint32 AddDirListItemsTask(
        const QString& AFolder, TTaskPriority APriority, TSynchronizeEvents AEvents);
    // A task read back from the task database (not stored again).
    qint32 AddStoredTask(TCustomFTPTaskItem& AStored);
    // A task read from the task file: into the dictionary as it is.
    qint32 AddIniTask(TFTPTaskItemPtr AItem);

    // Waits while the task executes (it is told to stop), then removes it;
    // AFromDatabase also deletes its row. False on an error.
    bool DeleteTask(qint32 ATaskID, bool AFromDatabase);
    bool DeleteTask(TFTPTaskItemPtr& AItem, bool AFromDatabase);
    TFTPTaskItemPtr FindTask(qint32 ATaskID) const;
    // Every task told to stop and waited for, then all of them removed
    // (the database rows are the caller's business).
    void DropAllTasks();
    // Under the task-list lock, every task in id order until AFn gives false.
    void ForEachTask(const std::function<bool(TFTPTaskItem&)>& AFn) const;
    std::recursive_mutex& TaskListCS() const { return FTaskListCS; }
    // The tasks that are not stopped, under the task-list lock; with ALimit
    // above 0 counting ends as soon as the count exceeds it.
    int CountNotStopped(int ALimit = 0) const;
    // The uploads in any state.
    int CountUploads() const;

    // A locked configuration never dissolves.
    void Lock() { FLocked.fetch_add(1); }
    void Unlock() { FLocked.fetch_sub(1); }
    // Foreground operations of the manager.
    void IncAddingTaskCount() { fAddingTaskCount.fetch_add(1); }
    void DecAddingTaskCount() { fAddingTaskCount.fetch_sub(1); }
    int AddingTaskCount() const { return fAddingTaskCount.load(); }
    void IncExternalConnectCount() { fExternalConnectCount.fetch_add(1); }
    void DecExternalConnectCount() { fExternalConnectCount.fetch_sub(1); }
    int ExternalConnectCount() const { return fExternalConnectCount.load(); }
    // No task, not locked, nothing being added, no external connection, no worker.
    bool CanDissolve() const;

    // Cancels every running transfer and joins every worker.
    void StopAllThreads();
    bool TerminateAllTasks() const { return fTerminateAllTasks.load(); }

    // Queue rules (under the task-list lock).
    TFTPTaskItemPtr TryFindRelativeUploudTask(const QString& ASource) const;
    void RaiseUploadPriority(const QString& ASource);
    bool HasActiveTaskOfType(TTaskType ATaskType) const;
    TFTPTaskItemPtr TakeNextTask(bool AAllowTestTasks);
    void StartThread(TFTPTaskItemPtr ATask);

    // Results of immediate tasks (result lock).
    void StoreResult(qint32 ATaskID, std::unique_ptr<TFtpTaskResultClass> AResult);
    // Null when the task has no result yet; the result leaves the configuration.
    std::unique_ptr<TFtpTaskResultClass> TakeResult(qint32 ATaskID);
    bool HasResult(qint32 ATaskID) const;

    // Removes a finished task (worker thread): from the dictionary and the database.
    void RemoveFinishedTask(const TFTPTaskItemPtr& ATask);
    // Posts AFn to the main thread; it runs unless this configuration is
    // gone by then.
    void PostToMainThread(std::function<void()> AFn);

private:
    friend class TFTPThread;
    void Execute();
    // True when a worker was started.
    bool DoTick();
    bool StartNextTask();
    // Posts the uploads-finished notice once when no upload is left that is
    // not stopped.
    void CheckUploadsFinished();
    void ReapFinishedThreads();
    int RunningThreadCount() const;
    void WakeDispatcher();
    int AllowedWorkers() const;
    bool HasUploadNotStopped() const;

    std::atomic<IFTPQueueOwner*> FFtpTaskManager;
    qint32 fConfigID;
    QString fConfigName;
    mutable std::mutex settingsMutex_;
    TFTPSettings fFTPSettings;

    mutable std::recursive_mutex FTaskListCS;
    std::map<qint32, TFTPTaskItemPtr> FTaskList;
    mutable std::mutex ResultTaskCS;
    std::map<qint32, std::unique_ptr<TFtpTaskResultClass>> fResultTask;

    mutable std::mutex threadListMutex_;
    QList<std::shared_ptr<TFTPThread>> FThreadList;

    std::atomic<int> fAddingTaskCount{0};
    std::atomic<int> fExternalConnectCount{0};
    std::atomic<int> FLocked{0};
    std::atomic<bool> fTerminateAllTasks{false};
    std::atomic<bool> terminated_{false};
    bool uploadsFinishedNotified_ = true;  // under the task-list lock
    std::atomic<bool> idlePosted_{false};

    std::mutex cancelMutex_;
    std::condition_variable FCancelEvent;
    bool cancelled_ = false;
    bool wakeUp_ = false;
    std::thread dispatcher_;
    // Posted calls check it before they run.
    std::shared_ptr<std::atomic<bool>> alive_;
};

// Serialises writes of worker error lines to the FTP log.
std::mutex& FTPAddLogCS();

}  // namespace tb
