/*
 * Keeps the FTP tasks and their profiles in two hash tables in memory, so nothing outlives the
 * object. Rows are copied in from task items and copied out again, so callers never hold a pointer
 * into the tables. One mutex covers both tables and the remembered rule text, and each method
 * takes it for the length of its own work. LoadTaskList rebuilds the nested form, profiles with
 * their tasks, from the flat rows.
 */
#include "transfer/FTPTaskList.h"

#include <algorithm>

namespace tb {

// Only the last rule is remembered: the rules A, A, B, A are turned into text three times. A null
// rule in between leaves the remembered text in place.
QString TResizeRuleTexts::Text(const TResizeRule* ARule)
{
    if (ARule == nullptr)
        return {};
    if (!last_ || !(*last_ == *ARule)) {
        last_ = *ARule;
        lastText_ = ARule->SaveToString();
    }
    return lastText_;
}

void TMemoryFTPTaskList::InsertNewConfig(const TCustomFTPConfigItem& AConfig)
{
    std::lock_guard lock(mutex_);
    auto it = configs_.find(AConfig.Fconfiguration_name);
    if (it == configs_.end()) {
        configs_.insert(AConfig.Fconfiguration_name, AConfig);
        return;
    }
    it->Fmax_ftp_threads = AConfig.Fmax_ftp_threads;
    it->Fcache_image = AConfig.Fcache_image;
}

void TMemoryFTPTaskList::InsertNewTask(const QString& AConfigName, const TCustomFTPTaskItem& AItem)
{
    TStoredFTPTask row;
    row.ItemID = AItem.fItemID;
    row.ConfigName = AConfigName;
    row.Target = AItem.fTarget;
    row.Source = AItem.fSource;
    row.DeleteAfterUpload = AItem.fDeleteAfterUpload;
    row.Priority = AItem.fPriority;
    row.TaskType = AItem.fTaskType;
    row.CountTry = AItem.fCountTry;
    row.LastError = AItem.fLastError;
    std::lock_guard lock(mutex_);
    row.ResizeRule = ruleTexts_.Text(AItem.fResizeRule.get());
    tasks_.insert(row.ItemID, row);
}

void TMemoryFTPTaskList::DeleteTask(qint32 ATaskID)
{
    std::lock_guard lock(mutex_);
    tasks_.remove(ATaskID);
}

void TMemoryFTPTaskList::DeleteTaskForConfig(const QString& AConfigName, qint32 ADelFromID)
{
    std::lock_guard lock(mutex_);
    // With ADelFromID 41 the rows 1 to 40 of the profile stay; with 0 the id is not looked at.
    tasks_.removeIf([&](const auto& it) {
        return it.value().ConfigName == AConfigName
            && (ADelFromID <= 0 || it.value().ItemID >= ADelFromID);
    });
}

void TMemoryFTPTaskList::CleanTasks()
{
    std::lock_guard lock(mutex_);
    tasks_.clear();
}

qint32 TMemoryFTPTaskList::GetMaxTaskID()
{
    std::lock_guard lock(mutex_);
    qint32 highest = 0;
    for (const TStoredFTPTask& task : std::as_const(tasks_))
        highest = std::max(highest, task.ItemID);
    return highest;
}

int TMemoryFTPTaskList::GetNotFinishedTasksCount()
{
    return TaskCount();
}

std::unique_ptr<TTaskList> TMemoryFTPTaskList::LoadTaskList()
{
    auto list = std::make_unique<TTaskList>();
    // Tasks() locks mutex_ itself, and a std::mutex must not be locked twice by one thread, so the
    // rows are copied before the lock is taken here. Their id order becomes the order within each
    // FTaskList.
    const QList<TStoredFTPTask> rows = Tasks();
    std::lock_guard lock(mutex_);
    for (const TStoredFTPTask& row : rows) {
        auto config = std::find_if(list->FConfigList.begin(), list->FConfigList.end(),
            [&](const auto& c) { return c->Fconfiguration_name == row.ConfigName; });
        if (config == list->FConfigList.end()) {
            auto item = std::make_unique<TSaveLoadConfigItem>();
            // value() gives a default item for a profile that was never inserted; the name set
            // next still lets later rows of that profile find this entry.
            static_cast<TCustomFTPConfigItem&>(*item) = configs_.value(row.ConfigName);
            item->Fconfiguration_name = row.ConfigName;
            list->FConfigList.push_back(std::move(item));
            // push_back may move the vector's storage, so the iterator is taken anew.
            config = list->FConfigList.end() - 1;
        }
        auto task = std::make_unique<TCustomFTPTaskItem>();
        task->fItemID = row.ItemID;
        task->fTarget = row.Target;
        task->fSource = row.Source;
        task->fDeleteAfterUpload = row.DeleteAfterUpload;
        if (!row.ResizeRule.isEmpty())
            task->fResizeRule = TResizeRule::CreateFromString(row.ResizeRule);
        task->fPriority = row.Priority;
        task->fTaskType = row.TaskType;
        task->fCountTry = row.CountTry;
        task->fLastError = row.LastError;
        (*config)->FTaskList.push_back(std::move(task));
    }
    return list;
}

bool TMemoryFTPTaskList::Contains(qint32 ATaskID) const
{
    std::lock_guard lock(mutex_);
    return tasks_.contains(ATaskID);
}

int TMemoryFTPTaskList::TaskCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(tasks_.size());
}

QList<TStoredFTPTask> TMemoryFTPTaskList::Tasks() const
{
    std::lock_guard lock(mutex_);
    // A QHash has no order of its own, hence the sort.
    QList<TStoredFTPTask> rows = tasks_.values();
    std::sort(
        rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.ItemID < b.ItemID; });
    return rows;
}

QStringList TMemoryFTPTaskList::ConfigNames() const
{
    std::lock_guard lock(mutex_);
    QStringList names = configs_.keys();
    names.sort();
    return names;
}

}  // namespace tb
