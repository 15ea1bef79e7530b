/*
 * Runs queued SQL statements on a worker thread while a writer thread keeps the same table in a
 * file. AddTask puts a statement into FTasks and its record into FPendingBytes under FLock, then
 * wakes both threads. Execute takes the lowest identifier that is not set aside, runs it without
 * the lock, and erases it or counts a failure. WriteLoop turns pending records into an append, a
 * sync or a full rewrite, also with the lock released during the disk work. FQueuedSeq numbers the
 * changes and FStoredSeq follows once they count as stored, which is what WaitStored compares.
 */
#include "transfer/SQLTaskManager.h"

#include "foundation/DataFolder.h"
#include "foundation/FileNames.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "transfer/SyncedFileWrites.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tb {

namespace {

// The file is rewritten once it holds this much more than its live records.
constexpr qint64 kSQLQueueCompactBytes = 1 << 20;
// How long a statement added to be stored soon may wait for its sync, and a
// file with nothing left to run for its removal, unless someone waits.
constexpr std::chrono::milliseconds kSQLQueueLaterSync{1000};

// Adds one record at the end of AOut. A statement of 8 UTF-16 units takes 4 + 4 + 16 + 1 = 25
// bytes; an executed mark, having no text, takes 9. ReadData walks the same layout, so the two
// must change together.
void sqlQueueAppendRecord(QByteArray& AOut, qint32 AID, QStringView ASQL, quint8 AState)
{
    char head[8];
    qToLittleEndian<qint32>(AID, head);
    qToLittleEndian<qint32>(qint32(ASQL.size()), head + 4);
    AOut.append(head, sizeof head);
    const qsizetype at = AOut.size();
    AOut.resize(at + ASQL.size() * 2);
    if (!ASQL.isEmpty())  // an executed record has no text (and no buffer)
        qToLittleEndian<quint16>(ASQL.utf16(), ASQL.size(), AOut.data() + at);
    AOut.append(char(AState));
}

}  // namespace

const TMySqlStatementSender& SQLQueueIgnoredSender()
{
    // Never captured by the SQL monitor.
    class TIgnored : public TMySqlStatementSender {
    public:
        bool isMonitorIgnored() const override { return true; }
    };
    // One shared instance that lives until the program ends, so the address handed to execute
    // stays valid on whichever thread uses it.
    static const TIgnored sender;
    return sender;
}

TSQLTaskManager::TSQLTaskManager(TSQLQueueConnection AConnection, bool AIgnoreMonitor,
    const QString& ASaveTasksFileName, const QString& AFolder)
    : FConnection(std::move(AConnection)), FIgnoreMonitor(AIgnoreMonitor)
{
    // FFolder ends with a slash from here on, because the file name is simply joined to it.
    FFolder = AFolder.isEmpty() ? GetUserDataDir(true) : AFolder;
    if (!FFolder.endsWith(QLatin1Char('/')))
        FFolder += QLatin1Char('/');
    QString name = ASaveTasksFileName;
    if (name.isEmpty())
        name = FConnection.name;
    if (name.isEmpty())
        name = QStringLiteral("SQLTaskManager");
    // The name comes from a profile or a connection: never a path.
    FFilePath = FFolder + MakeValidFileName(name) + QStringLiteral(".dat");
    // A failure in here is logged and the queue starts all the same, with whatever was read up to
    // then.
    try {
        QDir().mkpath(FFolder);
        ::chmod(QFile::encodeName(FFolder).constData(), 0700);
        ReadData();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TSQLTaskManager.Create"));
    }
    // The threads start last: ReadData fills the table and the counters without taking FLock,
    // which works because nothing else can reach the object yet.
    FWriter = std::thread([this] { WriteLoop(); });
    FWorker = std::thread([this] { Execute(); });
}

// Ends the threads in a fixed order. The worker finishes its current statement and records the
// result, and after that the writer is told to take its last snapshot. Stopping the writer first
// would leave that result out of the file, and the statement would run again at the next start.
TSQLTaskManager::~TSQLTaskManager()
{
    {
        std::lock_guard lock(FLock);
        // Set under the lock so that the worker cannot miss the wake-up between testing its
        // condition and going to sleep.
        FStop = true;
    }
    FWorkChanged.notify_all();
    if (FWorker.joinable())
        FWorker.join();
    // The worker is gone: the file is written anew with what still waits.
    {
        std::lock_guard lock(FLock);
        FRewrite = true;
        FStopWriter = true;
        ++FQueuedSeq;
    }
    FWriteChanged.notify_all();
    if (FWriter.joinable())
        FWriter.join();
    CloseFile();
}

// Replays the records in file order: a waiting or executing record enters its statement, a later
// executed mark takes it out again. For records 5 waiting, 6 waiting, 5 executed, the table ends
// up with 6 alone. Of two live records with one identifier the first is kept.
void TSQLTaskManager::ReadData()
{
    QFile file(FFilePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        // Kept as it is for the next start; new statements go to the file
        // all the same (appended).
        WriteLog(
            QStringLiteral("Queue file cannot be read: %1 (%2)").arg(FFilePath, file.errorString()),
            QStringLiteral("TSQLThread.ReadData"));
        return;
    }
    const QByteArray data = file.readAll();
    file.close();
    qsizetype at = 0;
    qint32 highest = 0;
    // Nine bytes are the smallest record: identifier, length and state with no text.
    while (data.size() - at >= 9) {
        const qint32 id = qFromLittleEndian<qint32>(data.constData() + at);
        const qint32 length = qFromLittleEndian<qint32>(data.constData() + at + 4);
        // A negative length or a record reaching past the end stops the reading, as after a write
        // that was cut short. The product is computed in qsizetype so that a large length does not
        // overflow 32 bits.
        if (length < 0 || data.size() - at - 8 < qsizetype(length) * 2 + 1)
            break;
        QString sql(length, Qt::Uninitialized);
        const char* text = data.constData() + at + 8;
        for (qint32 i = 0; i < length; ++i)
            sql[i] = QChar(qFromLittleEndian<quint16>(text + i * 2));
        const quint8 state = quint8(data.at(at + 8 + qsizetype(length) * 2));
        at += 8 + qsizetype(length) * 2 + 1;
        // Executed records count too, so their identifiers are not handed out again while their
        // marks may still be in the file.
        highest = std::max(highest, id);
        if (state == quint8(TSQLTaskStateEnum::tsExecuted)) {
            FTasks.erase(id);
            continue;
        }
        // Waiting, or executing when the program stopped: runs (again).
        if (!sql.trimmed().isEmpty() && !FTasks.count(id))
            FTasks.emplace(id, TEntry{sql});
    }
    if (at != data.size())
        WriteLog(QStringLiteral("Queue file %1: %2 bytes at its end cut off (not read)")
                     .arg(FFilePath)
                     .arg(data.size() - at),
            QStringLiteral("TSQLThread.ReadData"));
    // New statements get identifiers above the stored ones, so none of them
    // is taken for a repetition of a stored one.
    FMaxTaskID = highest;
    // With 10000041 as the highest stored identifier the next automatic one is 10000042. Lower
    // stored identifiers, say 7, leave the counter at its start, and the first automatic one is
    // 10000000.
    if (highest >= FTaskCounter.load())
        FTaskCounter.store(highest);
    // The writer's first job: the file holds exactly what is left (or goes).
    FRewrite = true;
    ++FQueuedSeq;
}

qint32 TSQLTaskManager::AddTask(
    const QString& ASqlStr, qint32 ATaskID, quint64* AStoredMark, TStoreSync ASync)
{
    // Blank text is turned away before an identifier is drawn, so it uses none up.
    if (ASqlStr.trimmed().isEmpty())
        return 0;
    qint32 id = ATaskID == -1 ? ++FTaskCounter : ATaskID;
    {
        std::lock_guard lock(FLock);
        // A positive identifier is taken as given and raises the highest seen. Otherwise the next
        // one above that is used: with 41 as the highest, passing 0 gives 42.
        if (id > 0)
            FMaxTaskID = std::max(FMaxTaskID, id);
        else
            id = ++FMaxTaskID;
        if (FTasks.count(id))
            return 0;
        FTasks.emplace(id, TEntry{ASqlStr});
        QueueRecord(id, ASqlStr, TSQLTaskStateEnum::tsWaiting, ASync);
        // Read under the same lock as the queueing, so the mark is the number of this very change
        // and not that of another thread's later one.
        if (AStoredMark)
            *AStoredMark = FQueuedSeq;
    }
    FWriteChanged.notify_one();
    FWorkChanged.notify_one();
    return id;
}

// Puts the change in line for the writer and numbers it. Executed marks set neither flag, and that
// is how WriteLoop knows that a batch of them needs no sync of its own.
void TSQLTaskManager::QueueRecord(
    qint32 AID, const QString& ASQL, TSQLTaskStateEnum AState, TStoreSync ASync)
{
    sqlQueueAppendRecord(FPendingBytes, AID, ASQL, quint8(AState));
    if (AState != TSQLTaskStateEnum::tsExecuted) {
        if (ASync == TStoreSync::AtOnce)
            FPendingAtOnce = true;
        else
            FPendingLater = true;
    }
    ++FQueuedSeq;
}

// Holds statements set aside as well, which is how they reach the next start. An empty result
// means an empty table, and WriteAnew then removes the file.
QByteArray TSQLTaskManager::Snapshot() const
{
    QByteArray out;
    for (const auto& [id, entry] : FTasks)
        sqlQueueAppendRecord(out, id, entry.sql, quint8(entry.state));
    return out;
}

// A statement being run still counts, since it leaves the table when it has ended.
int TSQLTaskManager::CountRemaining() const
{
    int n = 0;
    for (const auto& entry : FTasks)
        n += entry.second.setAside ? 0 : 1;
    return n;
}

int TSQLTaskManager::TaskRemaining() const
{
    std::lock_guard lock(FLock);
    return CountRemaining();
}

int TSQLTaskManager::GetTaskCount(bool) const
{
    return TaskRemaining();
}

QList<TSQLTaskManager::TTaskInfo> TSQLTaskManager::Tasks() const
{
    std::lock_guard lock(FLock);
    QList<TTaskInfo> out;
    for (const auto& [id, entry] : FTasks)
        out.append(TTaskInfo{id, entry.sql, entry.state});
    return out;
}

// Waits until FStoredSeq reaches the target, which is fixed at the start, so statements other
// threads add meanwhile do not prolong the wait. The deadline is also fixed once, and wake-ups
// that bring too little progress do not extend it.
bool TSQLTaskManager::WaitStored(int AMsec, quint64 AMark)
{
    std::unique_lock lock(FLock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMsec);
    quint64 target = AMark > 0 ? AMark : FQueuedSeq;
    for (;;) {
        // Everything: a file with nothing left to run goes now (looked at
        // again once what was written before is stored).
        if (AMark == 0 && FStoredSeq >= target && FTasks.empty() && FFileSeenBytes > 0
            && !FRewrite) {
            FRewrite = true;
            // The removal gets a number of its own and becomes the new target; otherwise the call
            // would return before the file is gone.
            target = ++FQueuedSeq;
        }
        // A failed write ends the wait at once instead of using up the time. The writer keeps
        // trying on its own, so a later call may succeed.
        if (FStoredSeq >= target || FWriteFailed)
            return FStoredSeq >= target;
        // Whatever waits for a later sync is synced now.
        FSyncNow = true;
        FWriteChanged.notify_one();
        if (FProgress.wait_until(lock, deadline) == std::cv_status::timeout)
            return FStoredSeq >= target;
    }
}

bool TSQLTaskManager::IsStored(quint64 AMark) const
{
    std::lock_guard lock(FLock);
    return FStoredSeq >= AMark;
}

// Statements set aside do not hold up this wait, but those of a suspended queue do, until the time
// is up.
bool TSQLTaskManager::WaitUntilEmpty(int AMsec)
{
    std::unique_lock lock(FLock);
    return FProgress.wait_for(
        lock, std::chrono::milliseconds(AMsec), [&] { return CountRemaining() == 0 && !FRunning; });
}

void TSQLTaskManager::SuspendProces()
{
    std::unique_lock lock(FLock);
    // Set before waiting: the worker takes a statement under FLock and only while FHeld is false,
    // so none can start after the current one ends. The call blocks for as long as that statement
    // takes.
    FHeld = true;
    // Held means no statement runs from here on.
    FProgress.wait(lock, [&] { return !FRunning; });
}

void TSQLTaskManager::ResumeProces()
{
    {
        std::lock_guard lock(FLock);
        FHeld = false;
    }
    FWorkChanged.notify_all();
}

bool TSQLTaskManager::IsProcesSuspended() const
{
    std::lock_guard lock(FLock);
    return FHeld;
}

void TSQLTaskManager::ClearAllTasks()
{
    try {
        std::unique_lock lock(FLock);
        // A running statement is left to finish first; its result would otherwise come in after
        // the table was emptied and the identifiers restarted.
        FProgress.wait(lock, [&] { return !FRunning; });
        FTasks.clear();
        // Pending records belong to dropped statements. The rewrite takes an empty snapshot, or
        // one with just what was added since, so they are not needed.
        FPendingBytes.clear();
        FPendingAtOnce = false;
        FPendingLater = false;
        FRewrite = true;
        ++FQueuedSeq;
        FTaskCounter.store(kFirstAutoTaskID - 1);
        FMaxTaskID = 0;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TSQLTaskManager.ClearAllTasks"));
    }
    FWriteChanged.notify_one();
}

// The worker's loop: pick under the lock, run without it, record the result under the lock again.
// The connection belongs to this thread and is opened when the first statement needs it.
void TSQLTaskManager::Execute()
{
    TMySqlConnection connection;
    bool unreachableLogged = false;
    for (;;) {
        qint32 id = 0;
        QString sql;
        {
            std::unique_lock lock(FLock);
            auto next = FTasks.end();
            FWorkChanged.wait(lock, [&] {
                // Tested before FHeld so that a suspended queue can still be destroyed.
                if (FStop)
                    return true;
                if (FHeld)
                    return false;
                next = FTasks.begin();
                while (next != FTasks.end() && next->second.setAside)
                    ++next;
                return next != FTasks.end();
            });
            if (FStop)
                break;
            // The iterator set by the condition is still valid, as the lock has been held since.
            // Identifier and text are copied because the lock is released while the statement
            // runs.
            next->second.state = TSQLTaskStateEnum::tsExecuting;
            FRunning = true;
            id = next->first;
            sql = next->second.sql;
        }
        bool done = false;
        bool unreachable = false;
        try {
            if (!connection.isConnected()) {
                connection.connect(FConnection.options);
                for (const QString& statement : FConnection.sessionStatements)
                    connection.execute(
                        statement, FIgnoreMonitor ? &SQLQueueIgnoredSender() : nullptr);
                if (unreachableLogged)
                    WriteLog(
                        QStringLiteral("Connected again"), QStringLiteral("TSQLThread.Execute"));
                unreachableLogged = false;
            }
            connection.execute(sql.trimmed(), FIgnoreMonitor ? &SQLQueueIgnoredSender() : nullptr);
            done = true;
        } catch (const TMySqlError& E) {
            // A server error on a live connection is blamed on the statement and counts as an
            // attempt. Anything else is taken as a lost connection: closing it makes the next pass
            // connect anew, and the flag keeps a long outage down to one log entry.
            if (E.isServerError() && connection.isConnected()) {
                LogException(E, QStringLiteral("TSQLThread.Execute.Exception"));
                WriteLog(QStringLiteral("vProductRecord.fID = %1").arg(id),
                    QStringLiteral("TSQLThread.Execute.vProductRecord.fID"));
            } else {
                unreachable = true;
                connection.close();
                if (!unreachableLogged)
                    LogException(E, QStringLiteral("TSQLThread.Execute.initializeQuery"));
                unreachableLogged = true;
            }
        } catch (const std::bad_alloc& E) {
            // This failure and the general one below leave unreachable false, so they count as
            // attempts of the statement.
            LogException(E, QStringLiteral("TSQLThread.Execute.EOutOfMemory"));
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TSQLThread.Execute"));
        }
        bool retrySoon = false;
        {
            std::lock_guard lock(FLock);
            FRunning = false;
            auto it = FTasks.find(id);
            if (it != FTasks.end()) {
                if (done) {
                    // Erasing and queueing the mark happen under one lock, so a snapshot either
                    // still has the statement, with the mark appended afterwards, or has neither.
                    FTasks.erase(it);
                    QueueRecord(id, QString(), TSQLTaskStateEnum::tsExecuted, TStoreSync::Later);
                } else {
                    it->second.state = TSQLTaskStateEnum::tsWaiting;
                    // Failures 1 to 3 lead to another try after 100 ms; the fourth sets the
                    // statement aside and the next one runs without a pause. Until then the
                    // statement keeps its place, and higher identifiers wait behind it.
                    if (!unreachable && ++it->second.failures >= kMaxAttempts) {
                        it->second.setAside = true;
                        WriteLog(QStringLiteral("Statement %1 failed %2 times; it is kept in %3 "
                                                "for the next start")
                                     .arg(id)
                                     .arg(kMaxAttempts)
                                     .arg(FFilePath),
                            QStringLiteral("TSQLThread.Execute"));
                    } else {
                        retrySoon = !unreachable;
                    }
                }
            }
        }
        FProgress.notify_all();
        FWriteChanged.notify_one();
        if (unreachable || retrySoon) {
            // The server is not there (or refused): a pause before the next
            // try, cut short by the stop.
            std::unique_lock lock(FLock);
            // New statements signal the same condition, but just FStop ends the pause early.
            FWorkChanged.wait_for(
                lock, std::chrono::milliseconds(unreachable ? 1000 : 100), [&] { return FStop; });
        }
    }
    connection.close();
}

// The writer's loop: wait for something to do, choose one job and take its bytes under the lock,
// do the disk work without it, then publish the outcome. AddTask therefore does not wait for a
// disk operation.
void TSQLTaskManager::WriteLoop()
{
    enum class TJob { Append, Rewrite, Sync };
    qint64 compactAt = kSQLQueueCompactBytes;
    for (;;) {
        QByteArray bytes;
        TJob job = TJob::Append;
        bool sync = true;
        bool later = false;
        quint64 seq = 0;
        {
            std::unique_lock lock(FLock);
            // Something owed: records written and not synced yet, or a file
            // with nothing left to run. Done when a waiter asks, or after
            // kSQLQueueLaterSync.
            const auto owed = [&] { return FLaterOwed || (FTasks.empty() && FFileSeenBytes > 0); };
            for (;;) {
                if (FStopWriter || FRewrite || !FPendingBytes.isEmpty())
                    break;
                if (!owed()) {
                    FWriteChanged.wait(lock);
                    continue;
                }
                // Computed anew on each turn, since a waiter may set FSyncNow or new records may
                // arrive during the wait.
                const auto due = FOwedSince + kSQLQueueLaterSync;
                if (FSyncNow || std::chrono::steady_clock::now() >= due)
                    break;
                FWriteChanged.wait_until(lock, due);
            }
            if (FStopWriter && !FRewrite && FPendingBytes.isEmpty() && !FLaterOwed)
                return;
            // Too much of the file is done with: written anew instead of
            // growing. All of it: removed.
            if (FFileSeenBytes + FPendingBytes.size() > compactAt)
                FRewrite = true;
            // Nothing is pending, so the loop was left for something owed: an empty table means
            // removing the file through an empty snapshot, otherwise what was appended is synced.
            if (!FRewrite && FPendingBytes.isEmpty()) {
                if (FTasks.empty())
                    FRewrite = true;
                else
                    job = TJob::Sync;
            }
            // Taken under the same lock as the bytes, so it covers just the changes this pass
            // writes; later ones have higher numbers.
            seq = FQueuedSeq;
            if (FRewrite) {
                job = TJob::Rewrite;
                bytes = Snapshot();
                // The snapshot already reflects these records. Appending them after it would
                // repeat statements.
                FPendingBytes.clear();
                FRewrite = false;
            } else if (job == TJob::Append) {
                bytes.swap(FPendingBytes);
                later = FPendingLater;
                // A waiter takes what waits for a later sync with it.
                sync = FPendingAtOnce || (FSyncNow && (FPendingLater || FLaterOwed));
            }
            FPendingAtOnce = false;
            FPendingLater = false;
        }
        bool ok = false;
        try {
            ok = job == TJob::Rewrite ? WriteAnew(bytes)
                : job == TJob::Sync   ? SyncWritten()
                                      : AppendSynced(bytes, sync);
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TSQLThread.SaveData"));
        }
        // The limit grows with the live data so that a large queue is not rewritten over and over:
        // a snapshot of 600 KiB sets it to 2400 KiB, one of 100 KiB leaves it at 1 MiB.
        if (job == TJob::Rewrite && ok)
            compactAt = std::max(kSQLQueueCompactBytes, qint64(bytes.size()) * 4);
        bool giveUp = false;
        {
            std::lock_guard lock(FLock);
            if (ok) {
                FWriteFailed = false;
                FFileSeenBytes = FFileBytes;
                // Suppose change 4 is stored, 5 is a statement to sync later and 6 an executed
                // mark. After both are appended without a sync FStoredSeq stays 4, because
                // counting 6 would claim 5 as well. The next sync raises it to 6.
                if (job != TJob::Append || sync) {
                    // Everything written is on the disk.
                    FStoredSeq = std::max(FStoredSeq, seq);
                    FLaterOwed = false;
                } else if (later || FLaterOwed) {
                    // Stored once synced; the executed marks after them too.
                    FLaterOwed = true;
                } else {
                    // Executed marks only: nothing to run is lost without them.
                    FStoredSeq = std::max(FStoredSeq, seq);
                }
                const bool owedAfter = FLaterOwed || (FTasks.empty() && FFileSeenBytes > 0);
                // The time is set when the debt begins and not on each later addition, so a steady
                // flow of statements cannot keep pushing the sync back.
                if (owedAfter && !FWasOwed)
                    FOwedSince = std::chrono::steady_clock::now();
                FWasOwed = owedAfter;
                // Kept until nothing is owed, so a waiter's request outlasts a pass that did not
                // settle everything.
                if (!owedAfter)
                    FSyncNow = false;
            } else {
                // The file is in an unknown state: the next pass writes it anew.
                FWriteFailed = true;
                FRewrite = true;
                // Without this the destructor would wait for ever on a disk that cannot be
                // written.
                giveUp = FStopWriter;
            }
        }
        FProgress.notify_all();
        if (giveUp)
            return;
        if (!ok)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

bool TSQLTaskManager::SyncWritten()
{
    if (FFile < 0)
        return true;  // written anew (synced) since
    if (::fdatasync(FFile) != 0) {
        WriteLog(QStringLiteral("Queue file cannot be written: %1 (%2)")
                     .arg(FFilePath, QString::fromLocal8Bit(strerror(errno))),
            QStringLiteral("TSQLThread.SaveData"));
        CloseFile();
        return false;
    }
    // Syncing the file does not cover its entry in the folder, which a newly created file needs as
    // well.
    if (FFolderSyncOwed)
        SyncFolderEntries(FFolder);
    FFolderSyncOwed = false;
    return true;
}

bool TSQLTaskManager::AppendSynced(const QByteArray& ABytes, bool ASync)
{
    if (ABytes.isEmpty())
        return true;
    const QByteArray path = QFile::encodeName(FFilePath);
    if (FFile < 0) {
        // Asked before open, which creates the file and would hide whether it was new.
        const bool existed = ::access(path.constData(), F_OK) == 0;
        FFile = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (FFile < 0) {
            WriteLog(QStringLiteral("Queue file cannot be opened: %1 (%2)")
                         .arg(FFilePath, QString::fromLocal8Bit(strerror(errno))),
                QStringLiteral("TSQLThread.SaveData"));
            return false;
        }
        ::fchmod(FFile, 0600);
        struct stat st { };
        // An existing file counts with its full size, since the rewrite limit is measured against
        // it.
        FFileBytes = ::fstat(FFile, &st) == 0 ? st.st_size : 0;
        // The new file's name is on the disk with its first synced records.
        FFolderSyncOwed = FFolderSyncOwed || !existed;
    }
    // A partly written record is not repaired here: returning false makes the next pass replace
    // the whole file.
    if (!WriteWholeBuffer(FFile, ABytes) || (ASync && ::fdatasync(FFile) != 0)) {
        WriteLog(QStringLiteral("Queue file cannot be written: %1 (%2)")
                     .arg(FFilePath, QString::fromLocal8Bit(strerror(errno))),
            QStringLiteral("TSQLThread.SaveData"));
        CloseFile();
        return false;
    }
    FFileBytes += ABytes.size();
    if (ASync && FFolderSyncOwed) {
        SyncFolderEntries(FFolder);
        FFolderSyncOwed = false;
    }
    return true;
}

// Writes the content beside the file and renames it into place, so a crash leaves either the old
// file or the complete new one.
bool TSQLTaskManager::WriteAnew(const QByteArray& AContent)
{
    // An open descriptor would go on pointing at the replaced file, and later appends would be
    // lost with it. AppendSynced opens the new one by name.
    CloseFile();
    const QByteArray path = QFile::encodeName(FFilePath);
    if (AContent.isEmpty()) {
        // A file that does not exist is already the wanted result.
        if (::unlink(path.constData()) != 0 && errno != ENOENT)
            return false;
        // Gone for good: a file that came back after a power failure could
        // lack statements written after its last sync.
        SyncFolderEntries(FFolder);
        FFolderSyncOwed = false;
        FFileBytes = 0;
        return true;
    }
    const QByteArray temporary = path + ".new";
    const int file = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    ::fchmod(file, 0600);
    // The data must be on the disk before the rename; the other way round a power failure could
    // leave the final name on incomplete content.
    const bool written = WriteWholeBuffer(file, AContent) && ::fdatasync(file) == 0;
    ::close(file);
    if (!written || ::rename(temporary.constData(), path.constData()) != 0) {
        WriteLog(QStringLiteral("Queue file cannot be written: %1 (%2)")
                     .arg(FFilePath, QString::fromLocal8Bit(strerror(errno))),
            QStringLiteral("TSQLThread.SaveData"));
        ::unlink(temporary.constData());
        return false;
    }
    // Takes the rename itself to the disk, and with it the name of a file that was new.
    SyncFolderEntries(FFolder);
    FFolderSyncOwed = false;
    FFileBytes = AContent.size();
    return true;
}

void TSQLTaskManager::CloseFile()
{
    if (FFile >= 0)
        ::close(FFile);
    // Marks the descriptor as closed, so a second call does nothing and AppendSynced knows to open
    // the file again.
    FFile = -1;
}

}  // namespace tb
