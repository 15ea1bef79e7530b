#pragma once
// The task database the FTP queues write to: every persisted task is
// inserted when it is added and deleted when it ends or is removed, so
// unfinished uploads survive the program. TFTPTaskList is what the queues
// and the manager call; TDatabaseFTPTaskList (DatabaseFTPTaskList.h) keeps
// them in the local database, TMemoryFTPTaskList in memory (the sample shop,
// and the tests' view of what was written).
//
// Threads: any thread; implementations lock themselves.

#include "transfer/TransferTaskTypes.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tb {

class TTransferJournal;

// The text form of the rules of tasks being stored: the uploads of one batch
// share their rule, whose text is then made once. Not locked: its owner's
// lock covers it.
class TResizeRuleTexts {
public:
    // "" without a rule.
    QString Text(const TResizeRule* ARule);

private:
    std::optional<TResizeRule> last_;
    QString lastText_;
};

// A stored configuration read back with its tasks.
class TSaveLoadConfigItem : public TCustomFTPConfigItem {
public:
    std::vector<std::unique_ptr<TCustomFTPTaskItem>> FTaskList;  // in id order
    int TaskCount() const { return int(FTaskList.size()); }
};

// Every stored configuration that holds tasks.
class TTaskList {
public:
    std::vector<std::unique_ptr<TSaveLoadConfigItem>> FConfigList;
    int ConfigCount() const { return int(FConfigList.size()); }
    int FPagesRead = 0;  // task pages the database was asked for
};

class TFTPTaskList {
public:
    virtual ~TFTPTaskList() = default;
    // The configuration row of the profile (a new one, or the thread count
    // and cache flag of an existing one updated).
    virtual void InsertNewConfig(const TCustomFTPConfigItem& AConfig) = 0;
    // The task's row under the profile; a newer row of the same id replaces it.
    virtual void InsertNewTask(const QString& AConfigName, const TCustomFTPTaskItem& AItem) = 0;
    virtual void DeleteTask(qint32 ATaskID) = 0;
    // Every task of the profile, or (ADelFromID above 0) those with that id or higher.
    virtual void DeleteTaskForConfig(const QString& AConfigName, qint32 ADelFromID) = 0;
    // Every task of every profile.
    virtual void CleanTasks() = 0;

    // Pending inserts and deletes handed on at once.
    virtual void FlushUpdate() { }
    // Waits (at most AMsec) until the task's row is safe on the disk, so that
    // a worker may take it; false when that did not happen in time.
    virtual bool WaitTaskStored(qint32 ATaskID, int AMsec)
    {
        (void)ATaskID;
        (void)AMsec;
        return true;
    }
    // Pending changes handed on and waited for (at most AMsec) until they
    // are safe on the disk; false when that did not happen in time.
    virtual bool WaitChangesStored(int AMsec)
    {
        (void)AMsec;
        FlushUpdate();
        return true;
    }
    // The journal of the files the workers send (TransferJournal.h); null
    // when nothing outlives the program.
    virtual TTransferJournal* Journal() { return nullptr; }
    // The highest stored task id (0 without any).
    virtual qint32 GetMaxTaskID() = 0;
    virtual int GetNotFinishedTasksCount() = 0;
    // The configurations that hold tasks, with their tasks.
    virtual std::unique_ptr<TTaskList> LoadTaskList() = 0;
};

// One stored task as the database keeps it.
struct TStoredFTPTask {
    qint32 ItemID = 0;
    QString ConfigName;
    QString Target;
    QString Source;
    bool DeleteAfterUpload = false;
    QString ResizeRule;  // TResizeRule's text form; empty without a rule
    TTaskPriority Priority = TTaskPriority::ttpNormal;
    TTaskType TaskType = TTaskType::ttCustom;
    qint32 CountTry = 0;
    QString LastError;
};

class TMemoryFTPTaskList : public TFTPTaskList {
public:
    void InsertNewConfig(const TCustomFTPConfigItem& AConfig) override;
    void InsertNewTask(const QString& AConfigName, const TCustomFTPTaskItem& AItem) override;
    void DeleteTask(qint32 ATaskID) override;
    void DeleteTaskForConfig(const QString& AConfigName, qint32 ADelFromID) override;
    void CleanTasks() override;
    qint32 GetMaxTaskID() override;
    int GetNotFinishedTasksCount() override;
    std::unique_ptr<TTaskList> LoadTaskList() override;

    bool Contains(qint32 ATaskID) const;
    int TaskCount() const;
    // In id order.
    QList<TStoredFTPTask> Tasks() const;
    QStringList ConfigNames() const;

private:
    mutable std::mutex mutex_;
    QHash<qint32, TStoredFTPTask> tasks_;
    TResizeRuleTexts ruleTexts_;
    QHash<QString, TCustomFTPConfigItem> configs_;
};

}  // namespace tb
