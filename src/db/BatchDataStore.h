#pragma once
// The captured changes of a local copy waiting for the shop: an in-memory
// queue in front of the table tb_batch_data of the local database. A
// captured statement is written to the table at once and leaves the queue
// only when its insert succeeded, so a statement the program ran is on disk
// before the program can lose it; one that could not be written stays
// queued for the next write.
//
// A capture is made before its statement runs. When the statement then
// fails on the local copy, its capture is withdrawn (Withdraw): from the
// queue, or its rows are deleted from the table, so that the shop never
// gets a change the copy did not make. Until its outcome is known such a
// capture is open: a post reads the rows before the first open one only,
// and a delete that failed is tried again before the next write.
//
// The store talks to the local server through a connection of its own (its
// statements are never captured). Thread: any; every operation holds
// SqlCaptureLock().

#include "db/CapturedStatements.h"
#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QQueue>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace tb {

struct TBatchDataRow {
    qint64 id = 0;
    QString sql;
};

class TBatchDataStore {
public:
    static inline const QString TableName = QStringLiteral("tb_batch_data");
    // utf8mb4: a captured text may hold any character the shop's tables take.
    static inline const QString CreateTableSql = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS tb_batch_data (batch_data_id int(11) NOT NULL "
        "auto_increment, batch_data_sql longtext, PRIMARY KEY (batch_data_id)) DEFAULT CHARSET = "
        "utf8mb4;");

    // localOptions: the session options of the local database (asked at
    // each (re)connect); an empty database name means there is no local copy.
    explicit TBatchDataStore(std::function<TMySqlConnectOptions()> localOptions);
    ~TBatchDataStore();
    TBatchDataStore(const TBatchDataStore&) = delete;
    TBatchDataStore& operator=(const TBatchDataStore&) = delete;

    bool Enabled() const;
    void SetEnabled(bool enabled);

    // Queues the statements and writes the queue; a failed write is left
    // for the next one (logged, not raised).
    void Capture(const QStringList& statements);
    // The same for the statements of one text about to run, whose outcome
    // follows: AStatement (non-zero, unique) names the capture for Keep or
    // Withdraw.
    void Capture(const QList<TCapturedStatement>& statements, quint64 AStatement);
    // The text ran: its capture stays.
    void Keep(quint64 AStatement);
    // The text failed after its statements before AFrom ran: the capture of
    // every statement from index AFrom on is withdrawn. A delete that fails
    // is logged and tried again before the next write.
    void Withdraw(quint64 AStatement, int AFrom);
    // Captures whose outcome is still open.
    qsizetype OpenCount() const;
    // Writes the queue into the table; throws TMySqlError when a write
    // fails (what was not written stays queued). Nothing without a local
    // database or while disabled.
    void Flush();
    qsizetype QueuedCount() const;
    QStringList Queued() const;

    // Rows in the table after a flush; throws on failure.
    qint64 Count();
    // The rows in id order, `limit` from `offset` (a limit of 0 or less:
    // every row from there), up to the first row of an open capture (which
    // may yet be withdrawn).
    QList<TBatchDataRow> ReadPage(int limit, int offset);
    void DeleteIds(const QList<qint64>& ids);
    // Replaces the text of one stored row; throws TMySqlError when the
    // write fails. Nothing while disabled.
    void UpdateSql(qint64 id, const QString& sql);
    void Clear();  // table rows and queue
    // Creates the table when missing; recreate: drops it (and the queue) first.
    void CreateTable(bool recreate);
    void Disconnect();

private:
    TMySqlConnection& connection();  // opens it when needed
    template <class F> auto withConnection(F&& f);
    void writeQueue();
    void deleteWithdrawn(TMySqlConnection& c);
    void forgetOpen();

    struct TQueued {
        QString sql;
        quint64 statement = 0;  // 0: not open
        int index = 0;
    };
    struct TWrittenRow {
        qint64 id;
        int index;
    };

    std::function<TMySqlConnectOptions()> localOptions_;
    std::unique_ptr<TMySqlConnection> connection_;
    QQueue<TQueued> queue_;
    // Open captures and their rows already written.
    QHash<quint64, QList<TWrittenRow>> open_;
    QList<qint64> withdrawn_;  // rows of failed statements still to delete
    qint64 idStep_ = 0;  // the session's auto_increment_increment
    bool enabled_ = true;
    bool tableChecked_ = false;
};

}  // namespace tb
