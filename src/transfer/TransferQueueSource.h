#pragma once
// What the transfer queue window reads of a queue of file tasks, the same
// for the FTP queues and for the bridge queue: its configurations (one per
// connection profile in use) with their counts and settings, a snapshot of
// the tasks of one configuration, and Delete, Delete All and Restart by
// task numbers. A queue's manager offers it as an ITransferQueueSource; the
// window lists every source registered (RegisterTransferQueueSource), so a
// queue of a higher library joins without the window knowing it.
// TFTPQueueSource serves the FTP task manager of the process,
// THttpQueueSource one bridge task manager (which registers it).
//
// Passwords never leave the managers through this interface.
//
// Threads: main thread.

#include "transfer/TransferTaskTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <map>

namespace tb {

class TBaseHttpTaskManager;
class TCustomFTPTaskManager;

// One configuration as the window lists it.
struct TQueueConfigInfo {
    qint32 ID = 0;
    QString ConfigName;
    TTaskQueueTypeEnum ConfigType = TTaskQueueTypeEnum::tqtFtp;
    int MaxFTPThreads = 0;
    bool CachedFtpImages = false;
    int TaskListCount = 0;
    // Workers running ("In Use").
    int ThreadListCount = 0;
    QString FileProtocol;
    QString FTPHost;
    int FTPPort = 0;
    QString FTPUser;
    bool Passive = false;
    bool UseSSH = false;
    QString SSHUser;
    int SSHTimeOut = 0;
    int RemoteTunnelPort = 0;
    bool UseFTPProxy = false;
    QString FTPProxy;
    int FTPProxyPort = 0;
    QString FTPProxyUser;
};

// One task as the window lists it.
struct TQueueTaskInfo {
    qint32 ID = 0;
    qint32 ParentID = 0;  // the configuration's number
    QString Source;
    QString Target;
    bool DeleteAfterUpload = false;
    TTaskPriority Priority = TTaskPriority::ttpNormal;
    TTaskType TaskType = TTaskType::ttCustom;
    int CountTry = 0;
    int MaxTry = 0;  // 0: no limit known
    QDateTime LastTryTime;  // invalid: never tried
    QString LastError;
    TTaskState TaskState = TTaskState::tsWaiting;
};

class ITransferQueueSource {
public:
    virtual ~ITransferQueueSource() = default;
    virtual TTaskQueueTypeEnum QueueType() const = 0;
    // False while the manager behind the source does not exist.
    virtual bool Available() const = 0;
    // The configurations in the manager's order.
    virtual QList<TQueueConfigInfo> Configs() = 0;
    // The tasks of the configuration in the queue's order, each handed to
    // AVisit until it answers false.
    virtual void ForEachTask(const TQueueConfigInfo& AConfig,
        const std::function<bool(const TQueueTaskInfo&)>& AVisit) = 0;
    // These may wait for running tasks to stop (the event loop turning).
    virtual void DeleteTasks(const TQueueConfigInfo& AConfig, const QList<qint32>& ATaskIDs) = 0;
    virtual void DeleteAllTasks(const TQueueConfigInfo& AConfig) = 0;
    // Failed tasks wait again (FTP tasks with their tries counted from 0;
    // bridge tasks keep theirs, so the next failure parks them again).
    virtual void RestartTasks(const TQueueConfigInfo& AConfig, const QList<qint32>& ATaskIDs) = 0;
    // False when unfinished tasks are lost when the program ends.
    virtual bool TasksPersistent() const = 0;
};

// The sources the queue window lists, in the order they were registered;
// a source stays the registrant's and is unregistered before it goes.
void RegisterTransferQueueSource(ITransferQueueSource* ASource);
void UnregisterTransferQueueSource(ITransferQueueSource* ASource);
QList<ITransferQueueSource*> TransferQueueSources();

// The FTP queues of the process's task manager (CurrentFTPTaskManager; none:
// no configurations). A running task's paths and counts are those it had
// when it was last seen waiting: while it runs they are its worker's.
class TFTPQueueSource : public ITransferQueueSource {
public:
    TTaskQueueTypeEnum QueueType() const override { return TTaskQueueTypeEnum::tqtFtp; }
    bool Available() const override;
    QList<TQueueConfigInfo> Configs() override;
    void ForEachTask(const TQueueConfigInfo& AConfig,
        const std::function<bool(const TQueueTaskInfo&)>& AVisit) override;
    void DeleteTasks(const TQueueConfigInfo& AConfig, const QList<qint32>& ATaskIDs) override;
    void DeleteAllTasks(const TQueueConfigInfo& AConfig) override;
    void RestartTasks(const TQueueConfigInfo& AConfig, const QList<qint32>& ATaskIDs) override;
    bool TasksPersistent() const override;

private:
    // The last seen fields of each task, by task number.
    std::map<qint32, TQueueTaskInfo> seen_;
};

// The queues of one bridge task manager, read through its snapshot. A
// configuration's "Task Count" holds its failed tasks too (they stay until
// restarted or deleted); "In Use" is the bridge tasks running over all
// configurations, the thread limit the dispatcher's.
class THttpQueueSource : public ITransferQueueSource {
public:
    explicit THttpQueueSource(TBaseHttpTaskManager& AManager) : manager_(AManager) { }
    TTaskQueueTypeEnum QueueType() const override { return TTaskQueueTypeEnum::tqtHttp; }
    bool Available() const override { return true; }
    QList<TQueueConfigInfo> Configs() override;
    void ForEachTask(const TQueueConfigInfo& AConfig,
        const std::function<bool(const TQueueTaskInfo&)>& AVisit) override;
    void DeleteTasks(const TQueueConfigInfo& AConfig, const QList<qint32>& ATaskIDs) override;
    void DeleteAllTasks(const TQueueConfigInfo& AConfig) override;
    void RestartTasks(const TQueueConfigInfo& AConfig, const QList<qint32>& ATaskIDs) override;
    // The queue file keeps unfinished tasks over a restart.
    bool TasksPersistent() const override { return true; }

private:
    TBaseHttpTaskManager& manager_;
};

// Whether the FTP manager keeps its unfinished tasks over a restart: while
// its task database is the in-memory one, it does not.
bool FTPTasksPersistent(TCustomFTPTaskManager& AManager);

}  // namespace tb
