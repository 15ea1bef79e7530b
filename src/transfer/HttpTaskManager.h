#pragma once
// The bridge task manager: the one object through which the program puts
// file tasks into the bridge queue (HttpTaskQueue.h), its dispatcher thread
// and the short-lived workers that carry out one bridge request each, at
// most three at once.
//
// The dispatcher wakes every 50 ms: it writes the queue file when the queue
// changed (at most about once a second, atomically: a crash leaves the old
// file or the new one) and hands waiting tasks to workers. A worker's end is
// handled on the main thread: received bytes are cached or saved, the
// task's handlers run, the task is done, retried (in its own profile's
// queue) or parked as failed, a refused session key (code 26) is renewed
// once, and an immediate task's result is kept for the caller that waits.
//
// Requests go through BridgeSend: the session key travels in the POST body,
// never in the URL. Web sources the worker fetches itself must be http:// or
// https:// addresses; the HTTP client takes no other protocol for them and
// their redirects, and verifies certificates. Connecting may take 30 s; a
// request gives up after the profile's "BridgeConnectionTimeout" seconds
// (600 by default) without data.
//
// Threads: every public operation runs on the main thread; the dispatcher
// and the workers run on threads of their own.

#include "transfer/HttpTaskQueue.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace tb {

class TCacheImageList;
class TTransferJournal;
class THttpQueueSource;
class TKqHTTP;

// A request of one task, carried out on a thread of its own. What it finds
// out is read by the main thread after it ended.
class THttpTaskExecuteThread : public ITransferTaskOutcome {
public:
    struct TInput {
        qint32 TaskID = 0;
        QString ConfigName;
        TTaskType TaskType = TTaskType::ttDownLoad;
        TTaskPriority TaskPriority = TTaskPriority::ttpNormal;
        QString Url;  // with "&key=" when the task includes the session key
        QString UsedKey;  // that key
        QString LocalFileName;
        bool DeleteAfterUpload = false;
        bool IsImageTask = true;
        QString ResizeRule;  // text form; empty: none
        QString JsonRequest;
        QByteArray Bookmark;
        int ConnectTimeoutMs = 30000;
        int ReadTimeoutMs = 600000;
        QString CaFile;
        bool UseSetup = false;
        int SSLVersion = 0;
        bool UseSNI = false;
    };

    explicit THttpTaskExecuteThread(TInput AInput);
    ~THttpTaskExecuteThread() override;

    // Runs the request; AOnEnd is called on the worker thread when it ended.
    void Start(std::function<void(THttpTaskExecuteThread*)> AOnEnd);
    void CloseSocket();
    void Join();

    const TInput& Input() const { return FInput; }
    qint32 TaskID() const { return FInput.TaskID; }
    bool SuccessfulComplete() const { return FSuccessfulComplete; }
    int ResponseCode() const { return FResponseCode; }
    const QString& ErrorMessage() const { return FErrorMessage; }
    const QByteArray& MemoryStream() const { return FMemoryStream; }
    const QStringList& FileLines() const { return FFileLines; }
    const QString& JsonResponse() const { return FJsonResponse; }
    // Reply code 19: no further try.
    bool DoNotRetry() const { return FResponseCode == 19; }
    // The upload's source after a web fetch or a conversion (empty: unchanged).
    const QString& NewLocalFileName() const { return FNewLocalFileName; }
    bool RuleApplied() const { return FRuleApplied; }

    bool IsSuccessComplete() const override { return FSuccessfulComplete; }
    const QByteArray* ReceivedData() const override { return &FMemoryStream; }
    QString OutcomeSourceFilename() const override { return FInput.LocalFileName; }

private:
    void Execute();
    QString ReplyOf(TKqHTTP& AHttp);
    QString Upload(TKqHTTP& AHttp);
    QString DownloadToTempFile(TKqHTTP& AHttp, const QString& ASources);
    void Prepare(TKqHTTP& AHttp) const;

    TInput FInput;
    std::atomic<bool> FCancel{false};
    std::atomic<TKqHTTP*> FHttp{nullptr};
    std::mutex FHttpCS;
    QByteArray FMemoryStream;
    bool FSuccessfulComplete = false;
    int FResponseCode = 0;
    QString FErrorMessage;
    QStringList FFileLines;
    QString FJsonResponse;
    QString FNewLocalFileName;
    bool FNewDeleteAfterUpload = false;
    bool FRuleApplied = false;
    std::function<void(THttpTaskExecuteThread*)> FOnEnd;
    std::thread FThread;

    friend class THttpTaskManagerThread;
};

// The dispatcher: loads the queue file at start, writes it when the queue
// changed, hands tasks to at most three workers.
//
// Uploads the bridge confirmed are noted in a journal of their own beside
// the queue file ("HttpTransferJournal.dat", 0600) before they leave the
// queue: a program killed before the queue file was written again would
// otherwise load and send them once more. The loaded queue leaves out the
// uploads the journal has as finished; a note goes once a written queue
// file no longer holds its upload. An upload is known by its profile, its
// bridge path and its local file (UploadJournalID): the same file sent to
// the same name twice is one upload. An upload that was being sent when the
// program ended is sent again; the bridge overwrites the file of that name.
class THttpTaskManagerThread {
public:
    static constexpr int MaxWorkers = 3;
    static constexpr int TickMs = 50;
    static constexpr int SaveIntervalMs = 1000;
    static inline const QString JournalFileName = QStringLiteral("HttpTransferJournal.dat");

    THttpTaskManagerThread(IHttpTaskManager* AHttpTaskManager, QString AQueueFile);
    // Stops the workers (their tasks stay running, so the file keeps them),
    // joins every thread and writes the queue file.
    ~THttpTaskManagerThread();

    THttpConfigList& Queues() { return FConfigList; }
    void AddHttpTask(std::unique_ptr<THttpTaskItem> ATask);
    bool GetImmediateTaskResult(qint32 ATaskID, TFTPTaskResultRec& AResult);
    // Aborts the request of a running task (the user stopped waiting).
    void CancelTask(qint32 ATaskID);
    void SaveToFile();
    void LoadFromFile();
    int RunningWorkers() const;
    // Notes an upload the bridge confirmed; returns once the note is on the
    // disk. Main thread, while the task is still in the queue.
    void NoteUploadConfirmed(const THttpTaskItem& ATask);
    TTransferJournal& Journal() { return *FJournal; }
    static qint32 UploadJournalID(const THttpTaskItem& ATask);

    // Per-profile request settings and the hooks the manager passes on.
    std::function<void(THttpTaskExecuteThread::TInput&)> PrepareInput;
    std::function<void(THttpTaskExecuteThread&, THttpTaskItem&)> OnTaskEnded;
    // A request was refused for its session key (code 26).
    std::function<void(const QString& AConfigName, const QString& AUsedKey)> RenewSessionKey;

private:
    void Execute();
    void StartWorker(THttpTaskItem& ATask);
    void onTerminateExecTaskItem(THttpTaskExecuteThread* AWorker);
    void AddImmediateResult(qint32 ATaskID, bool ASuccessful, const QString& AErrorMessage);

    IHttpTaskManager* FHttpTaskManager;
    QString FQueueFile;
    std::unique_ptr<TTransferJournal> FJournal;
    THttpConfigList FConfigList;
    std::vector<std::unique_ptr<THttpTaskExecuteThread>> FExecThreads;
    mutable std::mutex FExecThreadsCS;
    std::map<qint32, TFTPTaskResultRec> FResultImmediate;
    std::set<qint32> FAbandoned;  // immediate tasks whose caller stopped waiting
    std::mutex FImmediateResultCS;
    std::mutex FSaveLoadCS;
    std::atomic<quint64> FSavedChange{0};
    std::shared_ptr<std::atomic<bool>> FAlive;
    std::atomic<bool> FTerminated{false};
    std::mutex FWakeCS;
    std::condition_variable FWake;
    std::thread FThread;
};

class TBaseHttpTaskManager : public IHttpTaskManager {
public:
    // AQueueFile empty: "http_tasks.dat" in the data folder.
    explicit TBaseHttpTaskManager(const QString& AQueueFile = {});
    ~TBaseHttpTaskManager() override;
    TBaseHttpTaskManager(const TBaseHttpTaskManager&) = delete;
    TBaseHttpTaskManager& operator=(const TBaseHttpTaskManager&) = delete;

    qint32 GetNextConfigID() override { return FMaxConfigID.fetch_add(1); }
    qint32 GetNextTaskID() override { return FMaxTaskID.fetch_add(1); }
    QString GetCurrentConfigName() override;

    int TasksToExecuteCount() { return FThread->Queues().GetTasksToExecuteCount(); }
    int TasksExecutingCount() { return FThread->Queues().GetTasksExecutingCount(); }
    int TasksWithErrorCount() { return FThread->Queues().GetTasksWithErrorCount(); }

    // --- what the queue window reads and changes (main thread)
    // Every configuration with its tasks, copied under the queue's lock.
    QList<THttpConfigSnapshot> Snapshot() const;
    // A blank configuration name means the current one.
    void DeleteTaskWithID(qint32 ATaskID, const QString& AConfigName);
    void DeleteTaskIDs(const QList<qint32>& ATaskIDs, const QString& AConfigName);
    void DeleteAllTasks(const QString& AConfigName);
    // The listed failed tasks (of any configuration) wait again.
    void RestartUncompletedTasks(const QList<qint32>& ATaskIDs);
    void RestartAllUncompletedTasks();
    // Clears every handler of the owner (a window before it goes).
    void ClearEventsProc(const void* AOwner);

    // --- tasks. Each queues a task of the current profile; an immediate
    // one is waited for.
    TFTPTaskResultRec AddCustomTask(const QString& AHttpUrl, TTaskPriority APriority,
        THttpTaskEvent AOnTaskFinishEvent, bool AInclSessionKey = true);
    TFTPTaskResultRec AddFileToUploadList(const QString& ASrcFileName, const QString& AHttpUrl,
        bool ADeleteAfterUpload, TTaskPriority APriority, std::unique_ptr<TResizeRule> AResizeRule,
        bool AInclSessionKey = true);
    TFTPTaskResultRec CommonDeleteFile(const QString& AHttpPath, int AMaxCountTry,
        TTaskPriority APriority, bool AInclSessionKey = true);
    // AUnknownFileExt: the picture's kind is not known from its name, so
    // the reply is not checked for a picture signature.
    TFTPTaskResultRec CommonForceRefresh(const QString& ARefreshImageName,
        const QString& ALocalFileName, THttpTaskEvent AOnTaskFinishEvent, TTaskPriority APriority,
        bool AUnknownFileExt, bool AInclSessionKey = true);
    TFTPTaskResultRec CommonSaveFile(const QString& AHttpPath, const QString& AFileName,
        TTaskPriority APriority, bool AInclSessionKey = true);
    TFTPTaskResultRec CommonSavePicture(const QString& AHttpPath, const QString& AFileName,
        TTaskPriority APriority, bool AInclSessionKey = true);
    TFTPTaskResultRec CommonLoadPictureToDB(const QString& AHTTPPath, const QByteArray& ABookmark,
        THttpTaskEvent AOnTerminate, bool AInclSessionKey = true);
    TFTPTaskResultRec GetFileList(const QString& AHttpPath, QStringList* AList);
    // The id of the queued file-information task, -1 when nothing was queued.
    qint32 GetFileListInfo(const QString& AHttpUrl, const QStringList& APathList,
        THttpTaskEvent AOnTaskFinishEvent, TTaskPriority APriority, bool AInclSessionKey = true);

    // Shows a shop picture in ATargetImage: the default picture at once,
    // then the cached copy (AOnTaskFinishEvent called with no sender, no
    // request made) or, once downloaded into the cache, whatever the
    // handlers make of it. A name that is blank or ends with "/" gives
    // "Incorrect file path" and the default picture.
    TFTPTaskResultRec CommonLoadPicture(const QString& AHttpPath, const QString& AFileName,
        const QImage* ADefaultImage, QImage* ATargetImage, TTaskPriority APriority,
        THttpTaskEvent AOnTaskFinishEvent, THttpTaskEvent AOnTaskErrorEvent,
        bool AInclSessionKey = true);
    // The same, nothing done while ATestStr (the picture the target shows
    // now) is AFileName; a successful call notes AFileName there.
    TFTPTaskResultRec CommonLoadPicture(QString& ATestStr, const QString& AHttpPath,
        const QImage* ADefaultImage, QImage* ATargetImage, TTaskPriority APriority,
        THttpTaskEvent AOnTaskFinishEvent, THttpTaskEvent AOnTaskErrorEvent, bool AInclSessionKey,
        const QString& AFileName);

    // The image cache downloads go into (the process's by default).
    TCacheImageList& ImageCache() const;
    void SetImageCache(TCacheImageList* ACache) { FImageCache = ACache; }
    // The CA file for https requests (empty: the system's roots).
    void SetCaFile(const QString& AValue) { FCaFile = AValue; }
    // Called on the main thread for every upload the bridge confirmed.
    void SetOnUploadConfirmed(std::function<void(const THttpTaskItem&)> AProc)
    {
        FOnUploadConfirmed = std::move(AProc);
    }
    // For tests: the current profile's name (default: "CurrentConfigName").
    void SetCurrentConfigNameSource(std::function<QString()> ASource)
    {
        FCurrentConfigName = std::move(ASource);
    }
    THttpTaskManagerThread& Dispatcher() { return *FThread; }
    void SaveQueueFile() { FThread->SaveToFile(); }

    static QString DefaultQueueFile();

protected:
    TFTPTaskResultRec Queue(std::unique_ptr<THttpTaskItem> ATask);
    TFTPTaskResultRec WaitImmediateTaskResult(qint32 ATaskID, TTaskPriority APriority);
    std::unique_ptr<THttpTaskItem> NewTask();
    TFTPTaskResultRec QueueSave(const QString& AHttpPath, const QString& AFileName,
        TTaskPriority APriority, bool AInclSessionKey, bool AIsImageTask);

private:
    void PrepareInput(THttpTaskExecuteThread::TInput& AInput) const;
    void TaskEnded(THttpTaskExecuteThread& AWorker, THttpTaskItem& ATask);

    std::atomic<qint32> FMaxConfigID{1};
    std::atomic<qint32> FMaxTaskID{1};
    QString FCaFile;
    TCacheImageList* FImageCache = nullptr;
    std::function<void(const THttpTaskItem&)> FOnUploadConfirmed;
    std::function<QString()> FCurrentConfigName;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    std::unique_ptr<THttpTaskManagerThread> FThread;
    std::unique_ptr<THttpQueueSource> FQueueSource;
};

// The process's manager, created on first use (main thread).
TBaseHttpTaskManager& HttpTaskManager();
// Null while none was created.
TBaseHttpTaskManager* ExistingHttpTaskManager();
// Frees it; nothing when none exists. The file-transfer manager's hook
// calls it at shut-down, when it frees the FTP manager.
void FreeHttpTaskManager();

}  // namespace tb
