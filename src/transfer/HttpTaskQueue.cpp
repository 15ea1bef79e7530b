/*
 * Holds the program's bridge file tasks in memory, grouped by profile, and turns them into the
 * bytes of the queue file and back. A task enters as waiting and is moved to the running ones when
 * it is taken for execution; after that it leaves the queue on success, waits again while it has
 * tries left, or is parked among the failed ones. The list guards its profiles and their tasks
 * with one lock, FConfigListCS, and the profile objects take none of their own. Unique pointers
 * own the tasks and move from container to container, so a task sits in one place at a time.
 * Writer and reader share one fixed field order and have to be changed together.
 */
#include "transfer/HttpTaskQueue.h"

#include "db/BridgeSessionKey.h"
#include "foundation/Log.h"
#include "foundation/PathUtils.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QtEndian>

namespace tb {

namespace {

// Blanks and control characters at both ends go.
QString trimmedName(const QString& AText)
{
    // Two indexes close in from both ends, so " a b\n" gives "a b" with the inner blank kept. A
    // text of blanks only ends with b equal to e and gives an empty string.
    qsizetype b = 0, e = AText.size();
    while (b < e && AText.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && AText.at(e - 1).unicode() <= 0x20)
        --e;
    return AText.mid(b, e - b);
}

// The byte order is fixed as little-endian, so the file does not depend on the machine that wrote
// it.
void writeInt(QIODevice& AStream, qint32 AValue)
{
    char bytes[4];
    qToLittleEndian(AValue, bytes);
    AStream.write(bytes, 4);
}

// Text is stored as its number of UTF-16 units, then the units themselves without a terminator:
// "ab" takes 4 + 2 * 2 = 8 bytes. An empty text is just the four-byte count 0.
void writeText(QIODevice& AStream, const QString& AText)
{
    writeInt(AStream, static_cast<qint32>(AText.size()));
    QByteArray units(AText.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < AText.size(); ++i)
        qToLittleEndian(AText.at(i).unicode(), units.data() + i * 2);
    AStream.write(units);
}

// On a short read AValue keeps its old value, so callers have to look at the result first.
bool readInt(QIODevice& AStream, qint32& AValue)
{
    char bytes[4];
    if (AStream.read(bytes, 4) != 4)
        return false;
    AValue = qFromLittleEndian<qint32>(bytes);
    return true;
}

bool readText(QIODevice& AStream, QString& AText)
{
    qint32 count = 0;
    // The count comes from the file and is checked against what is left before any memory is
    // reserved for it. With 9 bytes left, at most 9 / 2 = 4 units are accepted; a count of 5 or a
    // negative one makes the record broken.
    if (!readInt(AStream, count) || count < 0 || count > (AStream.bytesAvailable() / 2))
        return false;
    const QByteArray units = AStream.read(qint64(count) * 2);
    if (units.size() != qsizetype(count) * 2)
        return false;
    AText.resize(count);
    for (qint32 i = 0; i < count; ++i)
        AText[i] = QChar(qFromLittleEndian<char16_t>(units.constData() + qsizetype(i) * 2));
    return true;
}

// The order in which waiting tasks are taken and listed. A priority missing here would never be
// taken from its queue.
constexpr TTaskPriority kPrioritiesHighFirst[] = {TTaskPriority::ttpImmediate,
    TTaskPriority::ttpHighest, TTaskPriority::ttpHigher, TTaskPriority::ttpNormal,
    TTaskPriority::ttpLower, TTaskPriority::ttpLowest};

// Copies the values a window shows, so that it can go on reading them after the queue's lock is
// released and the task itself is gone.
THttpTaskSnapshot snapshotOf(const THttpTaskItem& ATask)
{
    THttpTaskSnapshot s;
    s.TaskID = ATask.TaskID();
    s.ConfigName = ATask.ConfigName();
    s.TaskType = ATask.TaskType();
    s.TaskPriority = ATask.TaskPriority();
    s.TaskState = ATask.TaskState();
    s.LocalFileName = ATask.LocalFileName();
    s.HttpPath = ATask.StoredHttpPath();
    s.CurrTry = ATask.CurrTry();
    s.MaxTry = ATask.MaxTry();
    s.LastError = ATask.LastError();
    return s;
}

}  // namespace

// Builds compact JSON of the form {"details":{...},"files":[{"path":"a.jpg","size":10}]}. File
// sizes go in as double, which is exact for whole numbers up to 2^53. Without files the array is
// still present, but empty.
QString TFileInfoRootRequestObj::ToJsonString() const
{
    QJsonArray files;
    for (const TFileInfoObj& file : FFiles)
        files.append(QJsonObject{{QStringLiteral("path"), file.FPath},
            {QStringLiteral("size"), static_cast<double>(file.FSize)}});
    const QJsonObject root{{QStringLiteral("details"),
                               QJsonObject{{QStringLiteral("permissions"), FDetails.FPermissions},
                                   {QStringLiteral("size"), FDetails.FSize}}},
        {QStringLiteral("files"), files}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

// ------------------------------------------------------------ THttpTaskItem

THttpTaskItem::THttpTaskItem() = default;
THttpTaskItem::~THttpTaskItem() = default;

QString THttpTaskItem::HttpPathWithKey(const QString& APath, const QString& AKey)
{
    // The two-argument arg() fills both places in one pass. A path that holds "%20" therefore
    // stays as it is, whereas chained arg() calls could take its "%2" for a place to fill. The key
    // is joined with "&", so the path has to have its "?" part already.
    return AKey.isEmpty() ? APath : QStringLiteral("%1&key=%2").arg(APath, AKey);
}

QString THttpTaskItem::GetHttpPath() const
{
    if (!FInclSessionKey)
        return FHttpPath;
    // The key is looked up at each call and for the task's own profile, so a retry picks up a
    // renewed key. FHttpPath stays without it, and that is the form SaveToStream writes.
    return HttpPathWithKey(FHttpPath, GetBridgeSessionKey().GetSessionKey(FConfigName));
}

THttpTaskItem& THttpTaskItem::SetTaskID(qint32 AValue)
{
    FTaskID = AValue;
    return *this;
}

THttpTaskItem& THttpTaskItem::SetTaskType(TTaskType AValue)
{
    FTaskType = AValue;
    return *this;
}

THttpTaskItem& THttpTaskItem::SetTaskPriority(TTaskPriority AValue)
{
    FTaskPriority = AValue;
    // An immediate task gets one try. Order matters: a SetMaxTry after this call wins over the 1,
    // and a later change to another priority does not bring the earlier number back.
    if (AValue == TTaskPriority::ttpImmediate)
        FMaxTry = 1;
    return *this;
}

THttpTaskItem& THttpTaskItem::SetSaveOperation(THttpFileSaveOperation AValue)
{
    FSaveOperation = AValue;
    return *this;
}

THttpTaskItem& THttpTaskItem::SetHTTPPath(const QString& AValue)
{
    FHttpPath = AValue;
    return *this;
}

THttpTaskItem& THttpTaskItem::SetLocalFileName(const QString& AValue)
{
    FLocalFileName = trimmedName(AValue);
    return *this;
}

THttpTaskItem& THttpTaskItem::SetOnTerminate(THttpTaskEvent AValue)
{
    FOnTerminate = std::move(AValue);
    return *this;
}

THttpTaskItem& THttpTaskItem::SetOnError(THttpTaskEvent AValue)
{
    FOnError = std::move(AValue);
    return *this;
}

THttpTaskItem& THttpTaskItem::SetBookmark(const QByteArray& AValue)
{
    FBookmark = AValue;
    return *this;
}

THttpTaskItem& THttpTaskItem::SetMaxTry(qint32 AValue)
{
    FMaxTry = AValue;
    return *this;
}

THttpTaskItem& THttpTaskItem::SetIsImageTask(bool AValue)
{
    FIsImageTask = AValue;
    return *this;
}

// The task takes over the rule; a null pointer removes the one it had.
THttpTaskItem& THttpTaskItem::SetResizeRule(std::unique_ptr<TResizeRule> AValue)
{
    FResizeRule = std::move(AValue);
    return *this;
}

THttpTaskItem& THttpTaskItem::SetDeleteAfterUpload(bool AValue)
{
    FDeleteAfterUpload = AValue;
    return *this;
}

THttpTaskItem& THttpTaskItem::SetInclSessionKey(bool AValue)
{
    FInclSessionKey = AValue;
    return *this;
}

THttpTaskItem& THttpTaskItem::SetFileList(QStringList* AValue)
{
    // The caller's list is kept by address and not copied, so it has to live as long as the task
    // may use it.
    FFileList = AValue;
    return *this;
}

THttpTaskItem& THttpTaskItem::SetJsonRequest(const QString& AValue)
{
    FJsonRequest = AValue;
    return *this;
}

// Finish and error handlers are checked separately, since they may belong to different owners; the
// other owner's handler stays.
void THttpTaskItem::ClearEvents(const void* AOwner)
{
    if (FOnTerminate.Owner == AOwner)
        FOnTerminate = {};
    if (FOnError.Owner == AOwner)
        FOnError = {};
}

void THttpTaskItem::ConvertImageIfNeed()
{
    try {
        // Without a rule or without the source file there is nothing to convert, and the task
        // stays as it was.
        if (!FResizeRule || !QFileInfo::exists(FLocalFileName))
            return;
        const QString ext = QFileInfo(FLocalFileName).suffix();
        QString temp = CreateTempFileName(QStringLiteral("img"));
        // Only the unique name is wanted. The temporary file gets the source's extension instead
        // of its own: for "photo.jpg" a name such as "img1.tmp" becomes "img1.jpg".
        QFile::remove(temp);
        const QFileInfo info(temp);
        temp = info.path() + QLatin1Char('/') + info.completeBaseName()
            + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
        if (TImageConverter::ConvertImageIfNeed(FLocalFileName, temp, FResizeRule.get())) {
            // This has to come before the two assignments below, which replace both the flag and
            // the name it reads. The source goes only if the task was to delete it anyway.
            if (FDeleteAfterUpload)
                QFile::remove(FLocalFileName);
            // The converted copy belongs to the task, so it is marked for deletion after the
            // upload whatever the caller chose for the source.
            FDeleteAfterUpload = true;
            FLocalFileName = temp;
            // With the rule gone, a second call for the same task returns at once and does not
            // convert the picture again.
            FResizeRule.reset();
        }
    } catch (const std::exception& E) {
        WriteLog(QString::fromUtf8(E.what()), QStringLiteral("THttpTaskItem.ConvertImageIfNeed"));
    }
}

// Writes seven integers and four texts, so a record with empty texts is 7 * 4 + 4 * 4 = 44 bytes.
// The id, state, try count, last error, handlers, bookmark, JSON request and file list are not
// written; a loaded task gets a new id.
void THttpTaskItem::SaveToStream(QIODevice& AStream) const
{
    writeInt(AStream, static_cast<qint32>(FTaskType));
    writeInt(AStream, static_cast<qint32>(FTaskPriority));
    writeInt(AStream, static_cast<qint32>(FSaveOperation));
    writeInt(AStream, FDeleteAfterUpload ? 1 : 0);
    writeInt(AStream, FInclSessionKey ? 1 : 0);
    writeInt(AStream, FIsImageTask ? 1 : 0);
    writeInt(AStream, FMaxTry);
    writeText(AStream, FHttpPath);
    writeText(AStream, FLocalFileName);
    writeText(AStream, FConfigName);
    writeText(AStream, FResizeRule ? FResizeRule->SaveToString() : QString());
}

std::unique_ptr<THttpTaskItem> THttpTaskItem::LoadFromStream(
    QIODevice& AStream, qint32 ATaskID, qint32 AVersion, bool& AOk)
{
    auto task = std::make_unique<THttpTaskItem>();
    task->FTaskID = ATaskID;
    // AOk turns true only after the last field. A short record still returns a task, never null,
    // but one filled in part, so the caller has to check AOk before using it.
    AOk = false;
    qint32 v[7] = {};
    for (qint32& value : v) {
        if (!readInt(AStream, value))
            return task;
    }
    // Only the lowest byte of an enum or flag field counts, and enum values are then capped at the
    // highest one accepted: a stored 9 as task type becomes 8, while 256 becomes 0. This keeps a
    // damaged number from becoming an enum value out of range. A new enum value needs its cap
    // raised here.
    const auto low = [](qint32 AValue) { return static_cast<std::uint8_t>(AValue & 0xFF); };
    task->FTaskType = static_cast<TTaskType>(std::min<std::uint8_t>(low(v[0]), 8));
    task->FTaskPriority = static_cast<TTaskPriority>(std::min<std::uint8_t>(low(v[1]), 5));
    task->FSaveOperation =
        static_cast<THttpFileSaveOperation>(std::min<std::uint8_t>(low(v[2]), 2));
    task->FDeleteAfterUpload = low(v[3]) != 0;
    task->FInclSessionKey = low(v[4]) != 0;
    task->FIsImageTask = low(v[5]) != 0;
    // The number of tries is taken over in full, without the byte cut used for the fields above.
    task->FMaxTry = v[6];
    QString path, local, config, rule;
    if (!readText(AStream, path))
        return task;
    task->FHttpPath = path;
    if (!readText(AStream, local))
        return task;
    task->FLocalFileName = local;
    if (!readText(AStream, config))
        return task;
    task->FConfigName = config;
    // Version 1 records end after the profile name. Reading a rule there would eat the start of
    // the next record and shift everything after it.
    if (AVersion >= 2) {
        if (!readText(AStream, rule))
            return task;
        if (!rule.isEmpty())
            task->FResizeRule = TResizeRule::CreateFromString(rule);
    }
    AOk = true;
    return task;
}

// ---------------------------------------------------------- THttpConfigItem

THttpConfigItem& THttpConfigItem::SetConfigID(qint32 AValue)
{
    FConfigID = AValue;
    return *this;
}

THttpConfigItem& THttpConfigItem::SetConfigName(const QString& AValue)
{
    FConfigName = AValue;
    return *this;
}

// Takes over the task and files it by state: running and failed tasks by id, anything else at the
// end of the queue of its priority. State and container are set together here, so they cannot
// disagree.
void THttpConfigItem::AddTask(TTaskPtr ATaskItem, TTaskState ATaskState)
{
    ATaskItem->SetTaskState(ATaskState);
    const qint32 id = ATaskItem->TaskID();
    switch (ATaskState) {
    case TTaskState::tsExecuting:
        FExecuteTask[id] = std::move(ATaskItem);
        break;
    case TTaskState::tsStopped:
        FErrorTasks[id] = std::move(ATaskItem);
        break;
    default: {
        const TTaskPriority priority = ATaskItem->TaskPriority();
        FTaskList[priority].push_back(std::move(ATaskItem));
        break;
    }
    }
}

// Takes the oldest task of the highest priority that has any; a lower one waits until all queues
// above it are empty. The try is counted before the run, so a first run already has CurrTry raised
// by one. The caller owns the result and has to file it again, or the task is lost.
THttpConfigItem::TTaskPtr THttpConfigItem::GetTaskItemToExecute()
{
    for (TTaskPriority priority : kPrioritiesHighFirst) {
        auto it = FTaskList.find(priority);
        if (it == FTaskList.end() || it->second.empty())
            continue;
        TTaskPtr task = std::move(it->second.front());
        it->second.pop_front();
        task->IncCurrTry(1);
        return task;
    }
    return nullptr;
}

// Passes ownership to the caller; null when no running task has this id.
THttpConfigItem::TTaskPtr THttpConfigItem::ExtractExecuteTask(qint32 ATaskID)
{
    auto it = FExecuteTask.find(ATaskID);
    if (it == FExecuteTask.end())
        return nullptr;
    TTaskPtr task = std::move(it->second);
    FExecuteTask.erase(it);
    return task;
}

// The pointer is only lent: the profile keeps the task, and the pointer ends with its removal.
THttpTaskItem* THttpConfigItem::FindExecuteTask(qint32 ATaskID) const
{
    auto it = FExecuteTask.find(ATaskID);
    return it == FExecuteTask.end() ? nullptr : it->second.get();
}

int THttpConfigItem::RestartTasks(const QList<qint32>* AIDs)
{
    // The ids are collected first because the second loop erases from the map the first one walks
    // through. A null AIDs means every failed task, an empty list means none.
    std::vector<qint32> ids;
    for (const auto& [id, task] : FErrorTasks)
        if (AIDs == nullptr || AIDs->contains(id))
            ids.push_back(id);
    for (qint32 id : ids) {
        TTaskPtr task = std::move(FErrorTasks[id]);
        FErrorTasks.erase(id);
        AddTask(std::move(task), TTaskState::tsWaiting);
    }
    return static_cast<int>(ids.size());
}

// Removes failed and waiting tasks only. Running ones are left alone, because a worker is still
// busy with them and its end is reported against that entry. Null AIDs again means all.
int THttpConfigItem::DeleteTasks(const QList<qint32>* AIDs)
{
    int n = 0;
    for (auto it = FErrorTasks.begin(); it != FErrorTasks.end();) {
        if (AIDs == nullptr || AIDs->contains(it->first)) {
            it = FErrorTasks.erase(it);
            ++n;
        } else {
            ++it;
        }
    }
    for (auto& [priority, queue] : FTaskList) {
        for (auto it = queue.begin(); it != queue.end();) {
            if (AIDs == nullptr || AIDs->contains((*it)->TaskID())) {
                it = queue.erase(it);
                ++n;
            } else {
                ++it;
            }
        }
    }
    return n;
}

// Lists running tasks first, then waiting ones from high to low priority, then failed ones. The
// bare pointers hold only while the list's lock is held. SaveToBytes uses the same order, so
// running tasks are stored ahead of the waiting ones.
void THttpConfigItem::GetTaskList(QList<const THttpTaskItem*>& AList) const
{
    for (const auto& [id, task] : FExecuteTask)
        AList.append(task.get());
    for (TTaskPriority priority : kPrioritiesHighFirst) {
        auto it = FTaskList.find(priority);
        if (it != FTaskList.end())
            for (const TTaskPtr& task : it->second)
                AList.append(task.get());
    }
    for (const auto& [id, task] : FErrorTasks)
        AList.append(task.get());
}

// AProc may change a task but must not add or remove any, as the containers are being walked
// through.
void THttpConfigItem::ForEachTask(const std::function<void(THttpTaskItem&)>& AProc)
{
    for (auto& [id, task] : FExecuteTask)
        AProc(*task);
    for (auto& [priority, queue] : FTaskList)
        for (TTaskPtr& task : queue)
            AProc(*task);
    for (auto& [id, task] : FErrorTasks)
        AProc(*task);
}

// Running tasks count as well, failed ones do not: 2 running, 5 waiting and 1 failed give 7.
int THttpConfigItem::TasksCount() const
{
    size_t n = FExecuteTask.size();
    for (const auto& [priority, queue] : FTaskList)
        n += queue.size();
    return static_cast<int>(n);
}

// ---------------------------------------------------------- THttpConfigList

THttpConfigList::THttpConfigList(IHttpTaskManager* AHttpTaskManager)
    : FHttpTaskManager(AHttpTaskManager)
{
}

// The caller has to hold FConfigListCS. Names are compared exactly, with upper and lower case
// distinct.
THttpConfigItem* THttpConfigList::findLocked(const QString& AConfigName) const
{
    for (const auto& config : FConfigList)
        if (config->ConfigName() == AConfigName)
            return config.get();
    return nullptr;
}

// Creates the profile on first use, also under the caller's lock. The list holds pointers, so the
// returned reference stays good when the list grows.
THttpConfigItem& THttpConfigList::configLocked(const QString& AConfigName)
{
    if (THttpConfigItem* found = findLocked(AConfigName))
        return *found;
    auto config = std::make_unique<THttpConfigItem>();
    config->SetConfigID(FHttpTaskManager->GetNextConfigID()).SetConfigName(AConfigName);
    FConfigList.push_back(std::move(config));
    return *FConfigList.back();
}

void THttpConfigList::AddTaskToConfig(TTaskPtr ATaskItem)
{
    // The current profile is asked for before the lock is taken, so the manager's callback does
    // not run under it.
    if (ATaskItem->ConfigName().isEmpty())
        ATaskItem->SetConfigName(FHttpTaskManager->GetCurrentConfigName());
    // A copy is needed because the next call moves the task away while also passing its name.
    const QString name = ATaskItem->ConfigName();
    AddTaskInState(name, std::move(ATaskItem), TTaskState::tsWaiting);
}

void THttpConfigList::AddTaskInState(
    const QString& AConfigName, TTaskPtr ATaskItem, TTaskState ATaskState)
{
    std::lock_guard lock(FConfigListCS);
    ATaskItem->SetConfigName(AConfigName);
    configLocked(AConfigName).AddTask(std::move(ATaskItem), ATaskState);
    changed();
}

// Profile goes before priority: while the current profile has tasks to run, even a more urgent one
// of another profile waits. Otherwise the first profile in the list with tasks is used.
THttpTaskItem* THttpConfigList::GetTaskItemToExecute()
{
    try {
        const QString current = FHttpTaskManager->GetCurrentConfigName();
        std::lock_guard lock(FConfigListCS);
        THttpConfigItem* config = findLocked(current);
        if (config == nullptr || !config->HasTasks()) {
            config = nullptr;
            for (const auto& c : FConfigList)
                if (c->HasTasks()) {
                    config = c.get();
                    break;
                }
        }
        if (config == nullptr)
            return nullptr;
        TTaskPtr task = config->GetTaskItemToExecute();
        if (!task)
            return nullptr;
        // The list keeps the task and hands out a bare pointer. It stays good after the lock is
        // released because DeleteTasks skips running tasks; SetStatusForExecutedTask is what takes
        // them out.
        THttpTaskItem* raw = task.get();
        config->AddTask(std::move(task), TTaskState::tsExecuting);
        changed();
        return raw;
    } catch (const std::exception& E) {
        WriteLog(
            QString::fromUtf8(E.what()), QStringLiteral("THttpConfigList.GetTaskItemToExecute"));
        return nullptr;
    }
}

// AProc runs under the list's lock, which keeps the task from being removed meanwhile; it should
// be short, as it holds up other users of the list. False means the task is not running and AProc
// was not called.
bool THttpConfigList::WithExecuteTask(
    const QString& AConfigName, qint32 ATaskID, const std::function<void(THttpTaskItem&)>& AProc)
{
    std::lock_guard lock(FConfigListCS);
    THttpConfigItem* config = findLocked(AConfigName);
    THttpTaskItem* task = config != nullptr ? config->FindExecuteTask(ATaskID) : nullptr;
    if (task == nullptr)
        return false;
    AProc(*task);
    return true;
}

void THttpConfigList::SetStatusForExecutedTask(const QString& AConfigName, qint32 ATaskID,
    bool AIsSuccessful, const QString& AError, const std::function<void(THttpTaskItem&)>& AApply)
{
    try {
        std::lock_guard lock(FConfigListCS);
        THttpConfigItem* config = findLocked(AConfigName);
        TTaskPtr task = config != nullptr ? config->ExtractExecuteTask(ATaskID) : nullptr;
        // A task that is no longer running is ignored, and AApply is not called for it.
        if (!task)
            return;
        changed();
        // Runs before the outcome is decided, so changes it makes to the task, such as another
        // number of tries, count below.
        if (AApply)
            AApply(*task);
        // The task is not filed again, so its unique pointer frees it on return.
        if (AIsSuccessful)
            return;
        task->SetLastError(AError);
        // A retry stays with the shop it was made for, at the end of its priority.
        const bool triesLeft = task->CurrTry() < task->MaxTry();
        // With MaxTry 3, failures at CurrTry 1 and 2 send the task back to wait, and the third (3
        // < 3 is false) parks it. An immediate task with one try is parked at its first failure.
        config->AddTask(std::move(task), triesLeft ? TTaskState::tsWaiting : TTaskState::tsStopped);
    } catch (const std::exception& E) {
        WriteLog(QString::fromUtf8(E.what()),
            QStringLiteral("THttpConfigList.SetStatusForExecutedTask"));
    }
}

int THttpConfigList::RestartTasks(const QList<qint32>* AIDs)
{
    std::lock_guard lock(FConfigListCS);
    int n = 0;
    for (const auto& config : FConfigList)
        n += config->RestartTasks(AIDs);
    // The queue is marked as changed only if something moved, so a call without effect causes no
    // new write of the file.
    if (n > 0)
        changed();
    return n;
}

// Looks in the named profile only; a blank name is not replaced by the current one here, and an
// unknown name gives 0.
int THttpConfigList::DeleteTasks(const QString& AConfigName, const QList<qint32>* AIDs)
{
    std::lock_guard lock(FConfigListCS);
    THttpConfigItem* config = findLocked(AConfigName);
    const int n = config != nullptr ? config->DeleteTasks(AIDs) : 0;
    if (n > 0)
        changed();
    return n;
}

// Running tasks are covered too, so an owner can go away before its requests end. The queue is not
// marked as changed, since handlers are not part of the file.
void THttpConfigList::ClearEvents(const void* AOwner)
{
    std::lock_guard lock(FConfigListCS);
    for (const auto& config : FConfigList)
        config->ForEachTask([AOwner](THttpTaskItem& ATask) { ATask.ClearEvents(AOwner); });
}

// Adds up one count over all profiles under a single lock. Two separate calls may see different
// moments; Snapshot takes its numbers and tasks together.
int THttpConfigList::sum(int (THttpConfigItem::*ACount)() const) const
{
    std::lock_guard lock(FConfigListCS);
    int n = 0;
    for (const auto& config : FConfigList)
        n += ((*config).*ACount)();
    return n;
}

int THttpConfigList::GetTasksToExecuteCount() const
{
    return sum(&THttpConfigItem::TasksCount);
}

int THttpConfigList::GetTasksExecutingCount() const
{
    return sum(&THttpConfigItem::ExecuteTasksCount);
}

int THttpConfigList::GetTasksWithErrorCount() const
{
    return sum(&THttpConfigItem::ErrorTasksCount);
}

QList<THttpConfigSnapshot> THttpConfigList::Snapshot() const
{
    std::lock_guard lock(FConfigListCS);
    QList<THttpConfigSnapshot> out;
    for (const auto& config : FConfigList) {
        THttpConfigSnapshot s;
        s.ConfigID = config->ConfigID();
        s.ConfigName = config->ConfigName();
        s.TasksCount = config->TasksCount();
        s.ExecuteTasksCount = config->ExecuteTasksCount();
        s.ErrorTasksCount = config->ErrorTasksCount();
        QList<const THttpTaskItem*> tasks;
        config->GetTaskList(tasks);
        for (const THttpTaskItem* task : tasks)
            s.Tasks.append(snapshotOf(*task));
        out.append(std::move(s));
    }
    return out;
}

QByteArray THttpConfigList::SaveToBytes(
    const std::function<void(const THttpTaskItem&)>& AEach) const
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    writeInt(buffer, HttpQueueFileVersion);
    std::lock_guard lock(FConfigListCS);
    for (const auto& config : FConfigList) {
        QList<const THttpTaskItem*> tasks;
        config->GetTaskList(tasks);
        // Tasks of type ttSize are left out of the file. Running and failed tasks are written
        // without their state, so after loading they all wait again.
        for (const THttpTaskItem* task : tasks)
            if (task->TaskType() != TTaskType::ttSize) {
                task->SaveToStream(buffer);
                // Called for exactly the tasks that went into the bytes, still under the lock, so
                // the caller knows what this copy holds.
                if (AEach)
                    AEach(*task);
            }
    }
    return data;
}

int THttpConfigList::LoadFromBytes(
    const QByteArray& AData, const std::function<bool(const THttpTaskItem&)>& AKeep)
{
    QBuffer buffer;
    buffer.setData(AData);
    buffer.open(QIODevice::ReadOnly);
    qint32 version = 0;
    // Data too short for a version number, or with one of 0 or less, counts as an empty queue.
    if (!readInt(buffer, version) || version <= 0)
        return 0;
    int n = 0;
    while (buffer.pos() < buffer.size()) {
        bool ok = false;
        TTaskPtr task =
            THttpTaskItem::LoadFromStream(buffer, FHttpTaskManager->GetNextTaskID(), version, ok);
        if (!ok) {
            WriteLog(QStringLiteral("A broken record at the end of the queue file was left out"),
                QStringLiteral("THttpTaskManagerThread.LoadFromFile"));
            // Records carry no length, so after a broken one the start of the next cannot be
            // found. Those read before it are kept.
            break;
        }
        // A task refused by AKeep is freed and not counted, and reading goes on with the next
        // record.
        if (AKeep && !AKeep(*task))
            continue;
        // The lock is not held here, because adding takes it for each task. A record without a
        // profile name goes to the current profile.
        AddTaskToConfig(std::move(task));
        ++n;
    }
    return n;
}

}  // namespace tb
