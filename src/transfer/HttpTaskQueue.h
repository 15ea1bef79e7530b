#pragma once
// The bridge transfer queue: file tasks carried out through the bridge file
// on the shop's web server (uploads, downloads, deletions, listings, file
// information, custom bridge calls). One task (THttpTaskItem), the queues of
// one connection profile (THttpConfigItem: waiting by priority, running,
// failed) and the set of every profile's queues (THttpConfigList), with the
// file "http_tasks.dat" that keeps unfinished tasks across a restart.
//
// A task belongs to the profile it was made for (ConfigName) for its whole
// life: a retry and a reload put it back into that profile's queue, never
// into another shop's.
//
// Queue file: version (int32), then records up to the end of the file.
// Integers are 32-bit little-endian; a text is an int32 count of UTF-16 code
// units and the units (little-endian). A record: task type, priority, save
// operation, delete after upload, include session key, image task (each an
// int32 whose low byte counts), maximum tries, HTTP path (without session
// key), local file name, configuration name; version 2 adds the resize
// rule's text form (empty: none). Version 1 files still load.
//
// Threads: the list's lock guards every configuration and every task field
// the queue changes; tasks handed to a worker stay in the running collection,
// and what the worker finds out is applied by the main thread under the lock.

#include "transfer/ImageConverter.h"
#include "transfer/TransferTaskTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QIODevice;

namespace tb {

class THttpTaskExecuteThread;

enum class THttpFileSaveOperation : std::uint8_t { hfsoNone = 0, hfsoCache = 1, hfsoSave = 2 };

// What the queue asks its owner (the bridge task manager).
class IHttpTaskManager {
public:
    virtual ~IHttpTaskManager() = default;
    // Post-increment counters; the first value is 1. Any thread.
    virtual qint32 GetNextConfigID() = 0;
    virtual qint32 GetNextTaskID() = 0;
    // The setting "CurrentConfigName". Any thread.
    virtual QString GetCurrentConfigName() = 0;
};

// A handler of a finished task, with the owner it belongs to so that a
// window can clear its handlers before it goes (ClearEvents).
struct THttpTaskEvent {
    std::function<void(THttpTaskExecuteThread* ASender)> Proc;
    const void* Owner = nullptr;
    explicit operator bool() const { return static_cast<bool>(Proc); }
};

inline constexpr qint32 HttpQueueFileVersion = 2;

// The JSON request of remote file details:
// {"details":{"permissions":false,"size":true},"files":[{"path":"..","size":0}]}.
struct TFileInfoRootRequestObj {
    struct TDetailsObj {
        bool FPermissions = false;
        bool FSize = false;
    } FDetails;
    struct TFileInfoObj {
        QString FPath;
        qint64 FSize = 0;
    };
    QList<TFileInfoObj> FFiles;

    void AddPath(const QString& APath) { FFiles.append({APath, 0}); }
    void AddPath(const QStringList& APaths)
    {
        for (const QString& path : APaths)
            AddPath(path);
    }
    QString ToJsonString() const;
};

class THttpTaskItem {
public:
    THttpTaskItem();
    ~THttpTaskItem();
    THttpTaskItem(const THttpTaskItem&) = delete;
    THttpTaskItem& operator=(const THttpTaskItem&) = delete;

    qint32 TaskID() const { return FTaskID; }
    TTaskType TaskType() const { return FTaskType; }
    TTaskPriority TaskPriority() const { return FTaskPriority; }
    TTaskState TaskState() const { return FTaskState; }
    void SetTaskState(TTaskState AValue) { FTaskState = AValue; }
    THttpFileSaveOperation SaveOperation() const { return FSaveOperation; }
    // The stored path, without the session key.
    const QString& StoredHttpPath() const { return FHttpPath; }
    // The stored path with "&key=" and the profile's session key when
    // InclSessionKey and the profile has one (the request moves it into its
    // body: it never travels in a URL).
    QString GetHttpPath() const;
    // A stored path with the key (an empty key: the path as it is).
    static QString HttpPathWithKey(const QString& APath, const QString& AKey);
    const QString& LocalFileName() const { return FLocalFileName; }
    bool DeleteAfterUpload() const { return FDeleteAfterUpload; }
    const THttpTaskEvent& OnTerminate() const { return FOnTerminate; }
    const THttpTaskEvent& OnError() const { return FOnError; }
    const QByteArray& Bookmark() const { return FBookmark; }
    bool IsImageTask() const { return FIsImageTask; }
    const TResizeRule* ResizeRule() const { return FResizeRule.get(); }
    bool InclSessionKey() const { return FInclSessionKey; }
    void SetInclSessionKeyValue(bool AValue) { FInclSessionKey = AValue; }
    QStringList* FileList() const { return FFileList; }
    const QString& JsonRequest() const { return FJsonRequest; }
    const QString& JsonResponse() const { return FJsonResponse; }
    void SetJsonResponse(const QString& AValue) { FJsonResponse = AValue; }
    qint32 CurrTry() const { return FCurrTry; }
    qint32 MaxTry() const { return FMaxTry; }
    const QString& LastError() const { return FLastError; }
    void SetLastError(const QString& AValue) { FLastError = AValue; }
    const QString& ConfigName() const { return FConfigName; }
    void SetConfigName(const QString& AValue) { FConfigName = AValue; }

    // Fluent setters.
    THttpTaskItem& SetTaskID(qint32 AValue);
    THttpTaskItem& SetTaskType(TTaskType AValue);
    // ttpImmediate also sets MaxTry to 1.
    THttpTaskItem& SetTaskPriority(TTaskPriority AValue);
    THttpTaskItem& SetSaveOperation(THttpFileSaveOperation AValue);
    THttpTaskItem& SetHTTPPath(const QString& AValue);
    // Stored trimmed of blanks and control characters at both ends.
    THttpTaskItem& SetLocalFileName(const QString& AValue);
    THttpTaskItem& SetOnTerminate(THttpTaskEvent AValue);
    THttpTaskItem& SetOnError(THttpTaskEvent AValue);
    THttpTaskItem& SetBookmark(const QByteArray& AValue);
    THttpTaskItem& SetMaxTry(qint32 AValue);
    THttpTaskItem& SetIsImageTask(bool AValue);
    THttpTaskItem& SetResizeRule(std::unique_ptr<TResizeRule> AValue);
    THttpTaskItem& SetDeleteAfterUpload(bool AValue);
    THttpTaskItem& SetInclSessionKey(bool AValue);
    THttpTaskItem& SetFileList(QStringList* AValue);
    THttpTaskItem& SetJsonRequest(const QString& AValue);
    void IncCurrTry(qint32 AValue) { FCurrTry += AValue; }
    void ClearEvents(const void* AOwner);

    // Converts the local file by the resize rule into a temporary file:
    // LocalFileName becomes that file, DeleteAfterUpload true, and the rule
    // goes (it never runs twice). Errors are logged; the task is unchanged.
    void ConvertImageIfNeed();

    // One record of the queue file (always the current version).
    void SaveToStream(QIODevice& AStream) const;
    // Reads one record of the given file version; on a short or broken
    // record AOk is false and the task holds what was read.
    static std::unique_ptr<THttpTaskItem> LoadFromStream(
        QIODevice& AStream, qint32 ATaskID, qint32 AVersion, bool& AOk);

private:
    qint32 FTaskID = 0;
    TTaskType FTaskType = TTaskType::ttDownLoad;
    TTaskPriority FTaskPriority = TTaskPriority::ttpNormal;
    TTaskState FTaskState = TTaskState::tsWaiting;
    THttpFileSaveOperation FSaveOperation = THttpFileSaveOperation::hfsoNone;
    QString FHttpPath;
    QString FLocalFileName;
    bool FDeleteAfterUpload = false;
    THttpTaskEvent FOnTerminate;
    THttpTaskEvent FOnError;
    QByteArray FBookmark;
    bool FIsImageTask = true;
    std::unique_ptr<TResizeRule> FResizeRule;
    bool FInclSessionKey = true;
    QStringList* FFileList = nullptr;
    QString FJsonRequest;
    QString FJsonResponse;
    qint32 FCurrTry = 0;
    qint32 FMaxTry = 3;
    QString FLastError;
    QString FConfigName;
};

// What the queue window lists of one task.
struct THttpTaskSnapshot {
    qint32 TaskID = 0;
    QString ConfigName;
    TTaskType TaskType = TTaskType::ttDownLoad;
    TTaskPriority TaskPriority = TTaskPriority::ttpNormal;
    TTaskState TaskState = TTaskState::tsWaiting;
    QString LocalFileName;
    QString HttpPath;  // without the session key
    qint32 CurrTry = 0;
    qint32 MaxTry = 0;
    QString LastError;
};

// One configuration's tasks: running, then waiting by priority, then failed.
struct THttpConfigSnapshot {
    qint32 ConfigID = 0;
    QString ConfigName;
    QList<THttpTaskSnapshot> Tasks;
    int TasksCount = 0;  // waiting + running
    int ExecuteTasksCount = 0;
    int ErrorTasksCount = 0;
};

// One profile's queues. Not locked itself: THttpConfigList's lock guards it.
class THttpConfigItem {
public:
    using TTaskPtr = std::unique_ptr<THttpTaskItem>;

    qint32 ConfigID() const { return FConfigID; }
    const QString& ConfigName() const { return FConfigName; }
    THttpConfigItem& SetConfigID(qint32 AValue);
    THttpConfigItem& SetConfigName(const QString& AValue);

    void AddTask(TTaskPtr ATaskItem, TTaskState ATaskState);
    // The first task of the highest non-empty priority (CurrTry raised by 1).
    TTaskPtr GetTaskItemToExecute();
    TTaskPtr ExtractExecuteTask(qint32 ATaskID);
    THttpTaskItem* FindExecuteTask(qint32 ATaskID) const;
    // Null AIDs: every failed task. Returns the number moved.
    int RestartTasks(const QList<qint32>* AIDs);
    // Null AIDs: every waiting and failed task. Running tasks stay.
    int DeleteTasks(const QList<qint32>* AIDs);
    // Running, waiting (queue by queue), failed.
    void GetTaskList(QList<const THttpTaskItem*>& AList) const;
    void ForEachTask(const std::function<void(THttpTaskItem&)>& AProc);

    int TasksCount() const;
    int ExecuteTasksCount() const { return static_cast<int>(FExecuteTask.size()); }
    int ErrorTasksCount() const { return static_cast<int>(FErrorTasks.size()); }
    bool HasTasks() const { return TasksCount() > 0; }

private:
    qint32 FConfigID = 0;
    QString FConfigName;
    std::map<TTaskPriority, std::deque<TTaskPtr>> FTaskList;
    std::map<qint32, TTaskPtr> FExecuteTask;
    std::map<qint32, TTaskPtr> FErrorTasks;
};

class THttpConfigList {
public:
    using TTaskPtr = std::unique_ptr<THttpTaskItem>;

    explicit THttpConfigList(IHttpTaskManager* AHttpTaskManager);

    // A task without a configuration name joins the current one; a task
    // with one stays in it.
    void AddTaskToConfig(TTaskPtr ATaskItem);
    void AddTaskInState(const QString& AConfigName, TTaskPtr ATaskItem, TTaskState ATaskState);
    // The current configuration when it has tasks, else the first that has.
    // The task is filed as running; null when none waits.
    THttpTaskItem* GetTaskItemToExecute();
    // The finished task leaves the running collection: destroyed on
    // success, else queued again in its own configuration while tries are
    // left, else parked as failed. AApply runs under the lock first, on the
    // task still running.
    void SetStatusForExecutedTask(const QString& AConfigName, qint32 ATaskID, bool AIsSuccessful,
        const QString& AError, const std::function<void(THttpTaskItem&)>& AApply = {});
    // Runs AProc under the lock on a running task; false when it is gone.
    bool WithExecuteTask(const QString& AConfigName, qint32 ATaskID,
        const std::function<void(THttpTaskItem&)>& AProc);

    int RestartTasks(const QList<qint32>* AIDs);
    int DeleteTasks(const QString& AConfigName, const QList<qint32>* AIDs);
    void ClearEvents(const void* AOwner);

    int GetTasksToExecuteCount() const;
    int GetTasksExecutingCount() const;
    int GetTasksWithErrorCount() const;
    QList<THttpConfigSnapshot> Snapshot() const;

    // Every task of every configuration (running, waiting, failed) except
    // ttSize ones, as records of the queue file with its version in front;
    // AEach sees every task written, under the queue's lock.
    QByteArray SaveToBytes(const std::function<void(const THttpTaskItem&)>& AEach = {}) const;
    // Loads the records of a queue file's bytes (each with a fresh id, into
    // the configuration its record names). Returns the number loaded; a
    // content of under 4 bytes or a version of 0 or below loads nothing.
    // A task AKeep returns false for is left out.
    int LoadFromBytes(
        const QByteArray& AData, const std::function<bool(const THttpTaskItem&)>& AKeep = {});

    // Bumped by every change of the queues.
    quint64 ChangeCount() const { return FChangeCount.load(); }

private:
    THttpConfigItem& configLocked(const QString& AConfigName);
    THttpConfigItem* findLocked(const QString& AConfigName) const;
    void changed() { FChangeCount.fetch_add(1); }
    int sum(int (THttpConfigItem::*ACount)() const) const;

    IHttpTaskManager* FHttpTaskManager;
    // In order of creation: a stable order of service and of the file.
    std::vector<std::unique_ptr<THttpConfigItem>> FConfigList;
    mutable std::recursive_mutex FConfigListCS;
    std::atomic<quint64> FChangeCount{0};
};

}  // namespace tb
