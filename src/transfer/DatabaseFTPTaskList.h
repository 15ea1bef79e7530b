#pragma once
// The task database of the FTP queues: the database "tb_ftp_tasks_db" on the
// program's private local server, with its tables `config` (one row per
// profile that has or had queued tasks) and `tasks` (one row per unfinished
// task). Task inserts and deletions are batched (up to about a hundred per
// statement) and handed to a background SQL queue (SQLTaskManager.h), whose
// file keeps them on the disk until they ran; a batch waits at most about a
// second, and at once when a worker is about to take a task (WaitTaskStored
// then waits until every task queued so far is on the disk). The caller that
// queues only keeps the task's values: the statements are made and handed
// on by the list's own thread, in the order their batches closed (or by
// whoever must wait for them). Configuration rows, counts and reads run at
// once on a connection of the list's own.
//
// Values go into statements as single-quoted literals escaped for a session
// whose sql_mode this list sets itself (no NO_BACKSLASH_ESCAPES), on its own
// connection as on the queue's. No password is ever written to a new row:
// a configuration rebuilt from a row takes its passwords from the profile.
//
// The list keeps the journal of the files the workers send
// (TransferJournal.h) in the same folder; what is noted of a task is
// forgotten once its row's deletion is in the queue file on the disk.
//
// When the local server cannot be made or started, every operation does
// nothing, the counts are 0, and the log says once that unfinished transfers
// will not survive a restart (Available() is false).
//
// Threads: any thread. Construct on the main thread (the local server is
// started there when needed).

#include "transfer/FTPTaskList.h"
#include "transfer/SQLTaskManager.h"
#include "transfer/TransferJournal.h"

#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tb {

class TDatabaseFTPTaskList : public TFTPTaskList {
public:
    static inline const QString DatabaseName = QStringLiteral("tb_ftp_tasks_db");
    static inline const QString ConnectionName = QStringLiteral("FTPTaskListConnection");
    // The session mode of both connections (the escaping relies on it).
    static inline const QString SessionSqlMode = QStringLiteral("NO_ENGINE_SUBSTITUTION");
    static constexpr int kBatchSize = 100;
    static constexpr int kLoadPageSize = 50000;

    // Options of a session on the local server without a database; throws
    // when the server cannot be made to run.
    using TOptionsSource = std::function<TMySqlConnectOptions()>;

    // An empty AOptions takes the registered local server's owner session
    // (TbConnectionHooks.h); AFolder is the data folder of the queue file.
    explicit TDatabaseFTPTaskList(TOptionsSource AOptions = {}, const QString& AFolder = {});
    // Flushes, waits for the queue to run what it holds while it makes
    // progress (at most the queue wait), and leaves the rest in the queue
    // file for the next start.
    ~TDatabaseFTPTaskList() override;
    TDatabaseFTPTaskList(const TDatabaseFTPTaskList&) = delete;
    TDatabaseFTPTaskList& operator=(const TDatabaseFTPTaskList&) = delete;

    // Every column of the row is written (a changed host, user or folder
    // too); the passwords are stored blank.
    void InsertNewConfig(const TCustomFTPConfigItem& AConfig) override;
    void InsertNewTask(const QString& AConfigName, const TCustomFTPTaskItem& AItem) override;
    void DeleteTask(qint32 ATaskID) override;
    // Queued behind the inserts handed on before it, so none of them comes
    // back afterwards.
    void DeleteTaskForConfig(const QString& AConfigName, qint32 ADelFromID) override;
    void CleanTasks() override;
    void FlushUpdate() override;
    bool WaitTaskStored(qint32 ATaskID, int AMsec) override;
    bool WaitChangesStored(int AMsec) override;
    // Null when the database cannot be used.
    TTransferJournal* Journal() override { return FJournal.get(); }
    // The counts and the list include what the queue still holds (it is run
    // first, for up to the queue wait).
    qint32 GetMaxTaskID() override;
    int GetNotFinishedTasksCount() override;
    std::unique_ptr<TTaskList> LoadTaskList() override;

    bool Available() const { return FSQLTaskManager != nullptr; }
    TSQLTaskManager* SqlQueue() const { return FSQLTaskManager.get(); }
    // How long reads and the destructor wait for the queue to run.
    void SetQueueWait(int AMsec) { FQueueWaitMsec = AMsec; }

    // What the log says when the database cannot be used.
    static QString NotPersistentText(const QString& AReason);

private:
    // A task waiting for its INSERT, as it was queued.
    struct TPendingRow {
        qint32 id = 0;
        qint32 config = 0;
        QString target;
        QString source;
        QString rule;
        QString lastError;
        bool deleteAfterUpload = false;
        int priority = 0;
        int taskType = 0;
        int countTry = 0;
    };
    // A closed batch, not handed to the SQL queue yet: inserts or deletions.
    struct TClosedBatch {
        std::vector<TPendingRow> rows;
        QList<qint32> deletes;
    };

    bool CheckLocalDatabase();  // under FDbLock
    // Both tables made; with ACheckFirst only those that fail a look.
    void CreateTables(bool ACheckFirst);  // under FDbLock
    void FillConfigList();
    // Under FUpdateLock: the pending inserts and deletions close their
    // batches (nothing is handed on yet).
    void CloseBatchesLocked();
    // Under FHandOnLock: every closed batch made a statement and handed to
    // the SQL queue, in order; AUpdate holds FUpdateLock, released while a
    // statement is made.
    void HandOnLocked(std::unique_lock<std::mutex>& AUpdate);
    // Closes the pending batches and hands on every closed one.
    void HandOnAll();
    static QString InsertStatement(const std::vector<TPendingRow>& ARows);
    static QString DeleteStatement(const QList<qint32>& AIDs);
    qint32 GetConfigID(const QString& AName);  // under FUpdateLock
    // Runs one statement on the list's connection; throws TMySqlError.
    void ExecSQL(const QString& ASQL);  // under FDbLock
    std::unique_ptr<TMySqlResult> Query(const QString& ASQL);  // under FDbLock
    void SettleQueue();
    void FlushLoop();
    // The journal forgets the tasks whose deletions are stored (not under
    // FUpdateLock: it waits for the queue's writer).
    void ForgetStoredDeletions(int AMsec);

    TOptionsSource FOptionsSource;
    TMySqlConnectOptions FOptions;  // of the session without database
    QString FFolder;

    std::mutex FDbLock;  // the connection
    TMySqlConnection FDBConnection;

    // Taken before FUpdateLock: one thread at a time hands closed batches
    // to the SQL queue, so that they reach it in the order they closed.
    std::mutex FHandOnLock;
    std::mutex FUpdateLock;  // the pending lists, the configuration numbers
    std::vector<TPendingRow> FAppendRows;  // in the order queued, one per id
    qint32 FAppendMaxID = 0;  // the highest id in FAppendRows
    std::vector<TClosedBatch> FClosedBatches;  // in the order they closed
    QList<qint32> FDelTaskIDs;
    QSet<qint32> FDelTaskSet;
    QHash<QString, qint32> FConfigItems;  // profile name -> id_config
    TResizeRuleTexts FRuleTexts;
    std::chrono::steady_clock::time_point FPendingSince;
    quint64 FInsertMark = 0;  // the queue's mark of the last insert batch
    bool FStopFlusher = false;
    bool FFlusherIdle = false;  // waits with nothing pending: a new batch wakes it
    std::condition_variable FPendingChanged;
    std::thread FFlusher;
    // Deletions handed on: the queue's mark of their statement, their ids.
    QList<std::pair<quint64, QList<qint32>>> FForgetAfter;  // under FUpdateLock
    std::mutex FForgetLock;  // taken before FUpdateLock

    std::unique_ptr<TTransferJournal> FJournal;

    std::unique_ptr<TSQLTaskManager> FSQLTaskManager;
    int FQueueWaitMsec = 30000;
};

}  // namespace tb
