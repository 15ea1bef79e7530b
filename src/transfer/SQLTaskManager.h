#pragma once
// A background queue of SQL statements: a worker thread with a connection of
// its own runs them one at a time, lowest identifier first, so that the
// caller never waits for the database. Every statement is also kept in the
// queue file "<name>.dat" in the data folder, appended and synced by a writer
// thread as it arrives (or, when its caller says so, written at once and
// synced within a second: with the next statement synced at once, or when
// someone waits for the disk); a statement that ran is marked done in the
// file, and when nothing is left the file goes (a second later, or at once
// for a caller that waits for the disk). Whatever is still waiting when the
// program stops (or is killed) runs at the next start of a queue of the same
// name, before anything added later.
//
// The file is a sequence of records, little-endian, no header:
//   identifier (int32), length n in UTF-16 units (int32), the statement
//   (2n bytes, UTF-16LE), state (1 byte: 0 waiting, 1 executing, 2 executed).
// A record of an identifier in the executed state cancels its earlier record
// (length 0). Such a mark is written at once but not synced on its own: the
// next sync takes it to the disk, and a mark lost with a power failure only
// runs its statement once more. At destruction the file is written anew with
// the statements still waiting; a record stored as executing runs again (the
// statements given to the queue are safe to repeat).
//
// A statement the server refuses is tried four times; then it is logged and
// set aside for the rest of the session (it stays in the file for the next
// start) and the next statement runs. While the server cannot be reached,
// statements wait and no attempt is counted.
//
// Threads: any thread may add and count; the worker and the writer are
// threads of the object's own.

#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace tb {

// The sender of statements the SQL monitor must not capture (the queue's
// own, and those of its users' bookkeeping).
const TMySqlStatementSender& SQLQueueIgnoredSender();

// The connection whose settings the worker copies.
struct TSQLQueueConnection {
    QString name;  // names the queue file unless the queue is given a file name
    TMySqlConnectOptions options;
    QStringList sessionStatements;  // run after each connect (sql_mode, ...)
};

class TSQLTaskManager {
public:
    enum class TSQLTaskStateEnum : quint8 { tsWaiting = 0, tsExecuting = 1, tsExecuted = 2 };
    // When an added statement is synced: before WaitStored sees it stored
    // either way; AtOnce by the writer's next pass, Later within a second
    // (a killed program keeps it all the same, a power failure may not).
    enum class TStoreSync { AtOnce, Later };
    static constexpr qint32 kFirstAutoTaskID = 10000000;
    static constexpr int kMaxAttempts = 4;

    struct TTaskInfo {
        qint32 FID = 0;
        QString FSQL;
        TSQLTaskStateEnum FFlag = TSQLTaskStateEnum::tsWaiting;
    };

    // ASaveTasksFileName without ".dat" ("" takes the connection's name);
    // AFolder is the data folder ("" takes GetUserDataDir). Reads the queue
    // file left by an earlier run and starts the threads.
    TSQLTaskManager(TSQLQueueConnection AConnection, bool AIgnoreMonitor,
        const QString& ASaveTasksFileName = {}, const QString& AFolder = {});
    // Stops the worker after its current statement and stores what waits.
    ~TSQLTaskManager();
    TSQLTaskManager(const TSQLTaskManager&) = delete;
    TSQLTaskManager& operator=(const TSQLTaskManager&) = delete;

    // Adds a statement; ATaskID -1 takes the next automatic identifier (from
    // 10000000 on, above every identifier read from the file), 0 or below the
    // highest identifier seen plus 1. Returns the identifier, or 0 when
    // nothing was added (a blank statement, an identifier already queued).
    // Never waits for the disk or the database. AStoredMark, when given,
    // receives the mark WaitStored waits for to see this statement stored.
    qint32 AddTask(const QString& ASqlStr, qint32 ATaskID = -1, quint64* AStoredMark = nullptr,
        TStoreSync ASync = TStoreSync::AtOnce);

    // Statements not yet run (waiting or executing); those set aside after
    // their fourth failure are not counted.
    int TaskRemaining() const;
    // The same; aGetNoExecutedTasks is kept for the callers' form (executed
    // statements leave the table as they end).
    int GetTaskCount(bool aGetNoExecutedTasks = true) const;
    // The statements in the table, lowest identifier first.
    QList<TTaskInfo> Tasks() const;
    qint32 TaskCounter() const { return FTaskCounter.load(); }
    QString FileName() const { return FFilePath; }

    // True once every statement added so far (AMark 0), or up to the mark
    // AddTask gave, is in the queue file on the disk; false when AMsec passed
    // first or the file cannot be written. What waits for a later sync is
    // synced now; with AMark 0 a file with nothing left to run goes now.
    bool WaitStored(int AMsec, quint64 AMark = 0);
    // Whether the statements up to the mark are stored, without asking for
    // a sync.
    bool IsStored(quint64 AMark) const;
    // True once no statement remains to run; false when AMsec passed first.
    bool WaitUntilEmpty(int AMsec);

    // The worker holds before its next statement, and goes on.
    void SuspendProces();
    void ResumeProces();
    bool IsProcesSuspended() const;
    // Drops every statement (the file with them) and restarts the automatic
    // identifiers.
    void ClearAllTasks();

private:
    struct TEntry {
        QString sql;
        TSQLTaskStateEnum state = TSQLTaskStateEnum::tsWaiting;
        int failures = 0;
        bool setAside = false;  // failed four times: kept for the next start
    };

    void ReadData();
    void Execute();  // the worker
    void WriteLoop();  // the writer
    // Under FLock: a record appended to the pending bytes.
    void QueueRecord(qint32 AID, const QString& ASQL, TSQLTaskStateEnum AState, TStoreSync ASync);
    QByteArray Snapshot() const;  // under FLock: every record of the table
    int CountRemaining() const;  // under FLock
    bool WriteAnew(const QByteArray& AContent);  // writer thread; file replaced
    // Writer thread; ASync false for records that need not be on the disk
    // on their own (they go with the next synced ones).
    bool AppendSynced(const QByteArray& ABytes, bool ASync);
    bool SyncWritten();  // writer thread: what was appended, synced
    void CloseFile();

    const TSQLQueueConnection FConnection;
    const bool FIgnoreMonitor;
    QString FFolder;
    QString FFilePath;
    std::atomic<qint32> FTaskCounter{kFirstAutoTaskID - 1};
    qint32 FMaxTaskID = 0;

    mutable std::mutex FLock;
    std::condition_variable FWorkChanged;  // the worker's wake-up
    std::condition_variable FWriteChanged;  // the writer's wake-up
    std::condition_variable FProgress;  // stored or run: waiters look again
    std::map<qint32, TEntry> FTasks;  // the table, in identifier order
    QByteArray FPendingBytes;  // records not yet handed to the writer
    // FPendingBytes holds a statement to sync at once / later (and not only
    // executed marks).
    bool FPendingAtOnce = false;
    bool FPendingLater = false;
    // Statements written, not synced yet (not counted stored).
    bool FLaterOwed = false;
    // Since when something is owed (FLaterOwed, or a file to remove).
    std::chrono::steady_clock::time_point FOwedSince;
    bool FWasOwed = false;  // after the writer's last pass
    bool FSyncNow = false;  // a waiter wants what is owed now
    qint64 FFileSeenBytes = 0;  // FFileBytes as of the writer's last pass
    bool FFolderSyncOwed = false;  // writer thread: a new file's name not synced yet
    bool FRewrite = false;  // the writer replaces the file by a snapshot
    quint64 FQueuedSeq = 0;  // changes made to the table
    quint64 FStoredSeq = 0;  // changes on the disk
    bool FWriteFailed = false;
    bool FHeld = false;
    bool FRunning = false;  // the worker is inside a statement
    bool FStop = false;  // the worker ends
    bool FStopWriter = false;  // the writer ends once all is written
    int FFile = -1;  // the writer's descriptor of the queue file
    qint64 FFileBytes = 0;

    std::thread FWorker;
    std::thread FWriter;
};

}  // namespace tb
