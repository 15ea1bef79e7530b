#pragma once
// The captured changes of a local copy waiting for the shop: an in-memory
// queue in front of the table tb_batch_data of the local database. A
// captured statement is written to the table at once and leaves the queue
// only when its insert succeeded, so a statement the program ran is on disk
// before the program can lose it; one that could not be written stays
// queued for the next write.
//
// The store talks to the local server through a connection of its own (its
// statements are never captured). Thread: any; every operation holds
// SqlCaptureLock().

#include "platform/mysql/MySqlConnection.h"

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
    // Writes the queue into the table; throws TMySqlError when a write
    // fails (what was not written stays queued). Nothing without a local
    // database or while disabled.
    void Flush();
    qsizetype QueuedCount() const;
    QStringList Queued() const;

    // Rows in the table after a flush; throws on failure.
    qint64 Count();
    // The rows in id order, `limit` from `offset`.
    QList<TBatchDataRow> ReadPage(int limit, int offset);
    void DeleteIds(const QList<qint64>& ids);
    void Clear();  // table rows and queue
    // Creates the table when missing; recreate: drops it (and the queue) first.
    void CreateTable(bool recreate);
    void Disconnect();

private:
    TMySqlConnection& connection();  // opens it when needed
    template <class F> auto withConnection(F&& f);
    void writeQueue();

    std::function<TMySqlConnectOptions()> localOptions_;
    std::unique_ptr<TMySqlConnection> connection_;
    QQueue<QString> queue_;
    bool enabled_ = true;
    bool tableChecked_ = false;
};

}  // namespace tb
