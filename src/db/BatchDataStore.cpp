/*
 * Keeps captured SQL statements in order in a memory queue and moves them into a table of the
 * local database, from which they are read, edited and deleted by id. Capture fills the queue and
 * writeQueue drains it in multi-row inserts, noting the row ids of captures whose outcome is not
 * known yet. Keep or Withdraw later settles such a capture, and until then ReadPage stops before
 * its first row. Queue, open captures, ids still to delete and the connection are shared state
 * under SqlCaptureLock, so the private helpers expect their caller to hold it.
 */
#include "db/BatchDataStore.h"

#include "db/BridgeLog.h"
#include "db/SqlCaptureLock.h"
#include "foundation/ScopeGuard.h"

#include <QtCore/QMutexLocker>

namespace tb {

namespace {

// One INSERT carries at most this much statement text.
constexpr qsizetype kInsertChunkChars = 4 * 1024 * 1024;

}  // namespace

TBatchDataStore::TBatchDataStore(std::function<TMySqlConnectOptions()> localOptions)
    : localOptions_(std::move(localOptions))
{
}

TBatchDataStore::~TBatchDataStore() = default;

bool TBatchDataStore::Enabled() const
{
    QMutexLocker lock(&SqlCaptureLock());
    return enabled_;
}

void TBatchDataStore::SetEnabled(bool enabled)
{
    QMutexLocker lock(&SqlCaptureLock());
    enabled_ = enabled;
}

// Returns the live session or opens a new one with freshly asked options. The new object replaces
// the old one only after connect succeeded, so a failed attempt leaves the members as they were.
TMySqlConnection& TBatchDataStore::connection()
{
    if (!connection_ || !connection_->isConnected()) {
        const TMySqlConnectOptions options = localOptions_();
        if (options.database.isEmpty())
            throw TMySqlError(0, QString(), QStringLiteral("There is no local database"));
        auto c = std::make_unique<TMySqlConnection>();
        c->connect(options);
        connection_ = std::move(c);
        // Both values belong to one session: the new one may reach another database, where the
        // table is missing or the id step differs.
        tableChecked_ = false;
        idStep_ = 0;
    }
    return *connection_;
}

// Reads may be repeated on a fresh connection when the old one broke;
// writes never are (a lost reply may hide a write that happened).
template <class F> auto TBatchDataStore::withConnection(F&& f)
{
    try {
        return f(connection());
    } catch (const TMySqlError& e) {
        // Only a lost connection earns the second try; an SQL error would just come back. A
        // failure of the repeated call goes to the caller.
        if (!e.isConnectionLost())
            throw;
        connection_.reset();
        return f(connection());
    }
}

void TBatchDataStore::Capture(const QStringList& statements)
{
    QList<TCapturedStatement> list;
    list.reserve(statements.size());
    for (const QString& s : statements)
        list.append({s, static_cast<int>(list.size())});
    Capture(list, 0);
}

void TBatchDataStore::Capture(const QList<TCapturedStatement>& statements, quint64 AStatement)
{
    QMutexLocker lock(&SqlCaptureLock());
    if (!enabled_ || statements.isEmpty())
        return;
    // The entry must exist before writeQueue runs, because ids are noted only for statements found
    // in open_.
    if (AStatement != 0)
        open_.insert(AStatement, {});
    for (const TCapturedStatement& s : statements)
        queue_.enqueue({s.sql, AStatement, s.index});
    try {
        writeQueue();
    } catch (const std::exception& e) {
        BridgeLogException(QStringLiteral("TBatchDataStore.Capture()"),
            QStringLiteral("%1 statement(s) stay queued: %2")
                .arg(queue_.size())
                .arg(QString::fromUtf8(e.what())));
    }
}

// Dropping the entry lifts the bound it set in ReadPage. Statements of this capture that are still
// queued stay there and are later written like ordinary ones, with no ids noted.
void TBatchDataStore::Keep(quint64 AStatement)
{
    QMutexLocker lock(&SqlCaptureLock());
    open_.remove(AStatement);
}

// With captured indexes 0, 1 and 2 and AFrom 1, statement 0 stays, while 1 and 2 go: from the
// table if already written, otherwise from the queue. A number that is not open, for instance one
// captured while the store was disabled, is ignored.
void TBatchDataStore::Withdraw(quint64 AStatement, int AFrom)
{
    QMutexLocker lock(&SqlCaptureLock());
    const auto it = open_.constFind(AStatement);
    if (it == open_.cend())
        return;
    for (const TWrittenRow& row : *it)
        if (row.index >= AFrom)
            withdrawn_.append(row.id);
    open_.erase(it);
    queue_.removeIf(
        [&](const TQueued& q) { return q.statement == AStatement && q.index >= AFrom; });
    if (withdrawn_.isEmpty())
        return;
    try {
        deleteWithdrawn(connection());
    } catch (const std::exception& e) {
        BridgeLogException(QStringLiteral("TBatchDataStore.Withdraw()"),
            QStringLiteral("%1 row(s) of failed statements stay to be deleted: %2")
                .arg(withdrawn_.size())
                .arg(QString::fromUtf8(e.what())));
    }
}

qsizetype TBatchDataStore::OpenCount() const
{
    QMutexLocker lock(&SqlCaptureLock());
    return open_.size();
}

// The ids are forgotten only after the DELETE succeeded, so a failure keeps them for the next
// write. Repeating it is harmless, since an id that is already gone matches no row.
void TBatchDataStore::deleteWithdrawn(TMySqlConnection& c)
{
    if (withdrawn_.isEmpty())
        return;
    QStringList list;
    list.reserve(withdrawn_.size());
    for (qint64 id : std::as_const(withdrawn_))
        list << QString::number(id);
    try {
        c.execute(QStringLiteral("DELETE FROM tb_batch_data WHERE batch_data_id IN(%1);")
                      .arg(list.join(QLatin1Char(','))));
    } catch (const TMySqlError& e) {
        // The reset destroys the object that c refers to, so nothing may use c after it.
        if (e.isConnectionLost())
            connection_.reset();
        throw;
    }
    withdrawn_.clear();
}

void TBatchDataStore::forgetOpen()
{
    // The rows are gone: an open capture has nothing left to withdraw.
    for (auto it = open_.begin(); it != open_.end(); ++it)
        it->clear();
    // These ids must not outlive the rows: a recreated table counts from the start again, and a
    // late delete would hit new rows.
    withdrawn_.clear();
}

void TBatchDataStore::Flush()
{
    QMutexLocker lock(&SqlCaptureLock());
    if (!enabled_)
        return;
    // Asked first so that a missing local database ends quietly here instead of as the error
    // connection() throws.
    if (localOptions_().database.isEmpty())
        return;
    writeQueue();
}

void TBatchDataStore::writeQueue()
{
    TMySqlConnection* c = nullptr;
    try {
        c = &connection();
        if (!tableChecked_) {
            c->execute(CreateTableSql);
            tableChecked_ = true;
        }
    } catch (const TMySqlError& e) {
        if (e.isConnectionLost())
            connection_.reset();
        throw;
    }
    // Rows of failed statements go before anything can be read for a post.
    deleteWithdrawn(*c);
    while (!queue_.isEmpty()) {
        QString sql = QStringLiteral("INSERT INTO tb_batch_data (batch_data_sql) VALUES ");
        qsizetype taken = 0;
        qsizetype chars = 0;
        bool open = false;
        for (const TQueued& q : std::as_const(queue_)) {
            // The first statement is taken whatever its size, so one above the limit goes alone
            // and the loop always advances. With texts of 3 Mi and 2 Mi characters the second
            // would make 5 Mi, above the 4 Mi limit, and waits for the next INSERT.
            if (taken > 0 && chars + q.sql.size() > kInsertChunkChars)
                break;
            if (taken > 0)
                sql += QLatin1Char(',');
            sql += QLatin1Char('(') + c->quoteString(q.sql) + QLatin1Char(')');
            chars += q.sql.size();
            open = open || (q.statement != 0 && open_.contains(q.statement));
            ++taken;
        }
        try {
            // The step is read once per session, only when ids must be noted, and before the
            // INSERT, so that a failure here leaves these rows unwritten and queued.
            if (open && idStep_ == 0) {
                auto r = c->query(QStringLiteral("SELECT @@session.auto_increment_increment"));
                idStep_ = qMax<qint64>(1, r->value(0, 0).toLongLong());
            }
            c->execute(sql);
        } catch (const TMySqlError& e) {
            if (e.isConnectionLost())
                connection_.reset();
            throw;
        }
        // Only now are they safe on disk. One INSERT of several rows takes
        // consecutive ids from the first, which open captures note.
        const qint64 first = static_cast<qint64>(c->lastInsertId());
        for (qsizetype i = 0; i < taken; ++i) {
            // The queue is emptied in the order the VALUES were built, so position i matches row
            // i. With first 10 and a step of 2, three rows have the ids 10, 12 and 14.
            const TQueued q = queue_.dequeue();
            if (!open || q.statement == 0)
                continue;
            const auto it = open_.find(q.statement);
            if (it != open_.end())
                it->append({first + i * idStep_, q.index});
        }
    }
}

qsizetype TBatchDataStore::QueuedCount() const
{
    QMutexLocker lock(&SqlCaptureLock());
    return queue_.size();
}

QStringList TBatchDataStore::Queued() const
{
    QMutexLocker lock(&SqlCaptureLock());
    QStringList out;
    out.reserve(queue_.size());
    for (const TQueued& q : queue_)
        out << q.sql;
    return out;
}

// The write stays outside withConnection, which may run its function twice. Rows of open captures
// are counted too, so the number can exceed what ReadPage hands out.
qint64 TBatchDataStore::Count()
{
    QMutexLocker lock(&SqlCaptureLock());
    if (!enabled_)
        return 0;
    writeQueue();
    return withConnection([](TMySqlConnection& c) {
        auto r = c.query(QStringLiteral("SELECT COUNT(*) FROM tb_batch_data;"));
        return r->rowCount() > 0 ? r->value(0, 0).toLongLong() : 0;
    });
}

// Reads the table only: statements still queued do not appear. If open captures hold rows 7, 8 and
// 12, the bound is 7 and the last row returned is at most 6.
QList<TBatchDataRow> TBatchDataStore::ReadPage(int limit, int offset)
{
    QMutexLocker lock(&SqlCaptureLock());
    // A statement still running may fail yet: neither its rows nor any
    // after them (the order is the shop's order) may go out now. New rows
    // take higher ids, so the bound only ever cuts the tail.
    qint64 firstOpen = -1;
    for (const QList<TWrittenRow>& rows : std::as_const(open_))
        for (const TWrittenRow& row : rows)
            if (firstOpen < 0 || row.id < firstOpen)
                firstOpen = row.id;
    const QString bound =
        firstOpen < 0 ? QString() : QStringLiteral(" WHERE batch_data_id < %1").arg(firstOpen);
    return withConnection([&](TMySqlConnection& c) {
        auto r = c.query(
            QStringLiteral("SELECT batch_data_id, batch_data_sql FROM tb_batch_data"
                           "%1 ORDER BY batch_data_id%2")
                .arg(bound,
                    limit > 0 ? QStringLiteral(" LIMIT %1 OFFSET %2").arg(limit).arg(offset)
                        : offset > 0
                        // MariaDB has no OFFSET without a LIMIT.
                        ? QStringLiteral(" LIMIT 18446744073709551615 OFFSET %1").arg(offset)
                        : QString()));
        QList<TBatchDataRow> rows;
        rows.reserve(r->rowCount());
        for (qsizetype i = 0; i < r->rowCount(); ++i)
            rows.append({r->value(i, 0).toLongLong(), r->text(i, 1)});
        return rows;
    });
}

void TBatchDataStore::DeleteIds(const QList<qint64>& ids)
{
    if (ids.isEmpty())
        return;
    QMutexLocker lock(&SqlCaptureLock());
    if (!enabled_)
        return;
    QStringList list;
    list.reserve(ids.size());
    for (qint64 id : ids)
        list << QString::number(id);
    connection().execute(QStringLiteral("DELETE FROM tb_batch_data WHERE batch_data_id IN(%1);")
                             .arg(list.join(QLatin1Char(','))));
}

void TBatchDataStore::UpdateSql(qint64 id, const QString& sql)
{
    QMutexLocker lock(&SqlCaptureLock());
    if (!enabled_)
        return;
    TMySqlConnection& c = connection();
    c.execute(
        QStringLiteral("UPDATE tb_batch_data SET batch_data_sql = %1 WHERE batch_data_id = %2;")
            .arg(c.quoteString(sql))
            .arg(id));
}

void TBatchDataStore::Clear()
{
    QMutexLocker lock(&SqlCaptureLock());
    if (!enabled_)
        return;
    // The table goes first: if this throws, the queue and the noted ids are still intact.
    connection().execute(QStringLiteral("DELETE FROM tb_batch_data;"));
    queue_.clear();
    forgetOpen();
}

void TBatchDataStore::CreateTable(bool recreate)
{
    QMutexLocker lock(&SqlCaptureLock());
    const bool was = enabled_;
    enabled_ = false;
    // Puts the earlier setting back on every way out, also when a statement below throws.
    const TScopeExit restore([&] { enabled_ = was; });
    TMySqlConnection& c = connection();
    if (recreate) {
        c.execute(QStringLiteral("DROP TABLE IF EXISTS tb_batch_data;"));
        queue_.clear();
        forgetOpen();
    }
    c.execute(CreateTableSql);
    tableChecked_ = true;
}

// Queue, open captures and ids to delete survive; the next operation that needs the server
// connects again with fresh options.
void TBatchDataStore::Disconnect()
{
    QMutexLocker lock(&SqlCaptureLock());
    connection_.reset();
}

}  // namespace tb
