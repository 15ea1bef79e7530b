/*
 * Keeps the process-wide list of queue sources and turns the tasks of two kinds of manager into
 * the common rows of the queue window. The FTP source looks up the current manager anew on each
 * call; its task walk and its restart find the configuration again by number and name, so a stale
 * row leads to nothing. The walk also feeds seen_, which supplies the paths and counts of a
 * running task on later walks. The HTTP source remembers nothing between calls and builds its rows
 * from a manager snapshot taken for that read.
 */
#include "transfer/TransferQueueSource.h"

#include "transfer/FTPTaskList.h"
#include "transfer/FTPTaskManager.h"
#include "transfer/HttpTaskManager.h"

#include "foundation/LogFacade.h"
#include "settings/ConnectionConversions.h"

#include <set>

namespace tb {

namespace {

// Made on the first call, so a source may register even during another file's static
// initialisation. The list has no lock; the reference lets the registering functions change it in
// place.
QList<ITransferQueueSource*>& RegisteredTransferQueueSources()
{
    static QList<ITransferQueueSource*> sources;
    return sources;
}

// Null unless number and name both still match: a number that now belongs to a configuration of
// another name is not the one the caller read.
TFTPConfig* ftpQueueSourceConfig(TCustomFTPTaskManager& AManager, const TQueueConfigInfo& AConfig)
{
    TFTPConfig* config = AManager.FindConfigByID(AConfig.ID);
    return config && config->ConfigName() == AConfig.ConfigName ? config : nullptr;
}

}  // namespace

void RegisterTransferQueueSource(ITransferQueueSource* ASource)
{
    // Null and a source already listed are ignored, so registering twice still shows its
    // configurations once.
    if (ASource && !RegisteredTransferQueueSources().contains(ASource))
        RegisteredTransferQueueSources().append(ASource);
}

void UnregisterTransferQueueSource(ITransferQueueSource* ASource)
{
    RegisteredTransferQueueSources().removeAll(ASource);
}

QList<ITransferQueueSource*> TransferQueueSources()
{
    // A copy, so a caller's loop is not disturbed when a source comes or goes meanwhile; a pointer
    // in it may by then be an unregistered source.
    return RegisteredTransferQueueSources();
}

bool FTPTasksPersistent(TCustomFTPTaskManager& AManager)
{
    return AManager.TasksPersistent();
}

bool TFTPQueueSource::Available() const
{
    return TCustomFTPTaskManager::CurrentFTPTaskManager() != nullptr;
}

QList<TQueueConfigInfo> TFTPQueueSource::Configs()
{
    QList<TQueueConfigInfo> configs;
    TCustomFTPTaskManager* manager = TCustomFTPTaskManager::CurrentFTPTaskManager();
    if (!manager)
        return configs;
    for (const QString& name : manager->ConfigNames()) {
        TFTPConfig* config = manager->GetConfig(name);
        if (!config)
            continue;
        // The settings are copied once per configuration and client refers into that copy, so it
        // must stay in scope while the row is filled.
        const TFTPSettings settings = config->FTPSettings();
        const TFTPClientSettings& client = settings.ClientSettings;
        TQueueConfigInfo info;
        info.ID = config->ConfigID();
        info.ConfigName = config->ConfigName();
        info.ConfigType = TTaskQueueTypeEnum::tqtFtp;
        info.MaxFTPThreads = settings.MaxFTPThreads;
        info.CachedFtpImages = settings.CachedFTPImages;
        info.TaskListCount = config->TaskCount();
        info.ThreadListCount = config->ThreadCount();
        info.FileProtocol = FileProtocolToStr(client.FileProtocol);
        info.FTPHost = client.Server;
        info.FTPPort = client.Port;
        info.FTPUser = client.Username;
        info.Passive = client.PassiveMode;
        info.UseFTPProxy = client.Proxy.Using;
        info.FTPProxy = client.Proxy.Server;
        info.FTPProxyPort = client.Proxy.Port;
        info.FTPProxyUser = client.Proxy.Username;
        configs << info;
    }
    return configs;
}

void TFTPQueueSource::ForEachTask(
    const TQueueConfigInfo& AConfig, const std::function<bool(const TQueueTaskInfo&)>& AVisit)
{
    TCustomFTPTaskManager* manager = TCustomFTPTaskManager::CurrentFTPTaskManager();
    TFTPConfig* config = manager ? ftpQueueSourceConfig(*manager, AConfig) : nullptr;
    if (!config)
        return;
    // The numbers met in this walk, to tell afterwards which remembered tasks are gone.
    std::set<qint32> present;
    // Stays true for a queue without tasks; a visitor that stops makes it false, even on the last
    // task.
    bool complete = true;
    config->ForEachTask([&](TFTPTaskItem& ATask) {
        // Makes an entry when the task is new; one first met while executing therefore has empty
        // paths and zero tries until a walk finds it not executing. A std::map entry stays in
        // place when others are added, so the reference holds.
        TQueueTaskInfo& info = seen_[ATask.fItemID];
        present.insert(ATask.fItemID);
        info.ID = ATask.fItemID;
        info.ParentID = AConfig.ID;
        info.TaskState = ATask.TaskState();
        // Kind and priority change only in the main thread, under the lock.
        info.Priority = ATask.fPriority;
        info.TaskType = ATask.fTaskType;
        // A task that does not execute is the queue's (its lock is held):
        // the fields its worker writes may be read.
        if (info.TaskState != TTaskState::tsExecuting) {
            // An executing task skips this and keeps the values of an earlier walk: last seen
            // waiting with CountTry 2, it is listed with 2 while it runs.
            info.Source = ATask.fSource;
            info.Target = ATask.fTarget;
            info.DeleteAfterUpload = ATask.fDeleteAfterUpload;
            info.CountTry = ATask.fCountTry;
            info.LastTryTime = ATask.fLastTryTime;
            info.LastError = ATask.fLastError;
        }
        complete = AVisit(info);
        return complete;
    });
    // A walk cut short has not met the later tasks: with 1500 tasks and a stop at the 1001st, 499
    // would look gone and lose their remembered paths. So clearing waits for a full walk.
    if (complete) {
        // Tasks gone from the whole queue are forgotten.
        for (auto it = seen_.begin(); it != seen_.end();) {
            // The map holds tasks of several configurations but present only those of this one,
            // hence the test of ParentID; without it, walking one queue would forget the others.
            if (it->second.ParentID == AConfig.ID && !present.contains(it->first))
                it = seen_.erase(it);
            else
                ++it;
        }
    }
}

void TFTPQueueSource::DeleteTasks(const TQueueConfigInfo& AConfig, const QList<qint32>& ATaskIDs)
{
    if (TCustomFTPTaskManager* manager = TCustomFTPTaskManager::CurrentFTPTaskManager())
        manager->DeleteTaskWithID(AConfig.ID, ATaskIDs);
}

void TFTPQueueSource::DeleteAllTasks(const TQueueConfigInfo& AConfig)
{
    if (TCustomFTPTaskManager* manager = TCustomFTPTaskManager::CurrentFTPTaskManager())
        manager->DeleteTaskFromConfig(AConfig.ID);
}

void TFTPQueueSource::RestartTasks(const TQueueConfigInfo& AConfig, const QList<qint32>& ATaskIDs)
{
    TCustomFTPTaskManager* manager = TCustomFTPTaskManager::CurrentFTPTaskManager();
    // RestartTask takes a task number alone, so the configuration is checked here; when it is gone
    // or renamed, nothing is restarted.
    if (!manager || !ftpQueueSourceConfig(*manager, AConfig))
        return;
    for (const qint32 id : ATaskIDs)
        manager->RestartTask(id);
}

bool TFTPQueueSource::TasksPersistent() const
{
    TCustomFTPTaskManager* manager = TCustomFTPTaskManager::CurrentFTPTaskManager();
    // Without a manager there are no tasks to lose, so the answer is true.
    return !manager || FTPTasksPersistent(*manager);
}

QList<TQueueConfigInfo> THttpQueueSource::Configs()
{
    // One snapshot serves both loops, so the running total and the rows come from the same
    // reading.
    const QList<THttpConfigSnapshot> snapshot = manager_.Snapshot();
    int running = 0;
    // Summed over all configurations, to stand beside the one worker limit MaxWorkers: with 2
    // tasks running in one and 1 in another, both rows show 3.
    for (const THttpConfigSnapshot& config : snapshot)
        running += config.ExecuteTasksCount;
    QList<TQueueConfigInfo> configs;
    for (const THttpConfigSnapshot& config : snapshot) {
        TQueueConfigInfo info;
        info.ID = config.ConfigID;
        info.ConfigName = config.ConfigName;
        info.ConfigType = TTaskQueueTypeEnum::tqtHttp;
        info.MaxFTPThreads = THttpTaskManagerThread::MaxWorkers;
        info.CachedFtpImages = true;
        info.TaskListCount = static_cast<int>(config.Tasks.size());
        info.ThreadListCount = running;
        configs << info;
    }
    return configs;
}

void THttpQueueSource::ForEachTask(
    const TQueueConfigInfo& AConfig, const std::function<bool(const TQueueTaskInfo&)>& AVisit)
{
    for (const THttpConfigSnapshot& config : manager_.Snapshot()) {
        if (config.ConfigID != AConfig.ID || config.ConfigName != AConfig.ConfigName)
            continue;
        for (const THttpTaskSnapshot& task : config.Tasks) {
            TQueueTaskInfo info;
            info.ID = task.TaskID;
            info.ParentID = config.ConfigID;
            // The stored path never holds the session key.
            info.Source = task.HttpPath;
            info.Target = task.LocalFileName;
            info.Priority = task.TaskPriority;
            info.TaskType = task.TaskType;
            info.CountTry = task.CurrTry;
            info.MaxTry = task.MaxTry;
            info.LastError = task.LastError;
            info.TaskState = task.TaskState;
            if (!AVisit(info))
                return;
        }
        // The first configuration that matches ends the search; without a match AVisit is never
        // called.
        return;
    }
}

void THttpQueueSource::DeleteTasks(const TQueueConfigInfo& AConfig, const QList<qint32>& ATaskIDs)
{
    // A blank name would mean the current profile's queue: not this one.
    if (!AConfig.ConfigName.trimmed().isEmpty())
        manager_.DeleteTaskIDs(ATaskIDs, AConfig.ConfigName);
}

void THttpQueueSource::DeleteAllTasks(const TQueueConfigInfo& AConfig)
{
    // The same guard as in DeleteTasks; here a blank name would reach every task of the other
    // queue.
    if (!AConfig.ConfigName.trimmed().isEmpty())
        manager_.DeleteAllTasks(AConfig.ConfigName);
}

void THttpQueueSource::RestartTasks(const TQueueConfigInfo& AConfig, const QList<qint32>& ATaskIDs)
{
    // Task numbers are unique over every configuration of the manager.
    (void)AConfig;
    manager_.RestartUncompletedTasks(ATaskIDs);
}

}  // namespace tb
