#include "db/BatchDataStore.h"

#include "db/BridgeLog.h"
#include "db/SqlCaptureLock.h"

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

TMySqlConnection& TBatchDataStore::connection()
{
    if (!connection_ || !connection_->isConnected()) {
        const TMySqlConnectOptions options = localOptions_();
        if (options.database.isEmpty())
            throw TMySqlError(0, QString(), QStringLiteral("There is no local database"));
        auto c = std::make_unique<TMySqlConnection>();
        c->connect(options);
        connection_ = std::move(c);
        tableChecked_ = false;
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
        if (!e.isConnectionLost())
            throw;
        connection_.reset();
        return f(connection());
    }
}

void TBatchDataStore::Capture(const QStringList& statements)
{
    QMutexLocker lock(&SqlCaptureLock());
    if (!enabled_ || statements.isEmpty())
        return;
    for (const QString& s : statements)
        queue_.enqueue(s);
    try {
        writeQueue();
    } catch (const std::exception& e) {
        BridgeLogException(QStringLiteral("TBatchDataStore.Capture()"),
            QStringLiteral("%1 statement(s) stay queued: %2")
                .arg(queue_.size())
                .arg(QString::fromUtf8(e.what())));
    }
}

void TBatchDataStore::Flush()
{
    QMutexLocker lock(&SqlCaptureLock());
    if (!enabled_)
        return;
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
    while (!queue_.isEmpty()) {
        QString sql = QStringLiteral("INSERT INTO tb_batch_data (batch_data_sql) VALUES ");
        qsizetype taken = 0;
        qsizetype chars = 0;
        for (const QString& s : std::as_const(queue_)) {
            if (taken > 0 && chars + s.size() > kInsertChunkChars)
                break;
            if (taken > 0)
                sql += QLatin1Char(',');
            sql += QLatin1Char('(') + c->quoteString(s) + QLatin1Char(')');
            chars += s.size();
            ++taken;
        }
        try {
            c->execute(sql);
        } catch (const TMySqlError& e) {
            if (e.isConnectionLost())
                connection_.reset();
            throw;
        }
        // Only now are they safe on disk.
        for (qsizetype i = 0; i < taken; ++i)
            queue_.dequeue();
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
    return QStringList(queue_.cbegin(), queue_.cend());
}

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

QList<TBatchDataRow> TBatchDataStore::ReadPage(int limit, int offset)
{
    QMutexLocker lock(&SqlCaptureLock());
    return withConnection([&](TMySqlConnection& c) {
        auto r = c.query(QStringLiteral("SELECT batch_data_id, batch_data_sql FROM tb_batch_data "
                                        "ORDER BY batch_data_id LIMIT %1 OFFSET %2")
                             .arg(limit)
                             .arg(offset));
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

void TBatchDataStore::Clear()
{
    QMutexLocker lock(&SqlCaptureLock());
    if (!enabled_)
        return;
    connection().execute(QStringLiteral("DELETE FROM tb_batch_data;"));
    queue_.clear();
}

void TBatchDataStore::CreateTable(bool recreate)
{
    QMutexLocker lock(&SqlCaptureLock());
    const bool was = enabled_;
    enabled_ = false;
    try {
        TMySqlConnection& c = connection();
        if (recreate) {
            c.execute(QStringLiteral("DROP TABLE IF EXISTS tb_batch_data;"));
            queue_.clear();
        }
        c.execute(CreateTableSql);
        tableChecked_ = true;
    } catch (...) {
        enabled_ = was;
        throw;
    }
    enabled_ = was;
}

void TBatchDataStore::Disconnect()
{
    QMutexLocker lock(&SqlCaptureLock());
    connection_.reset();
}

}  // namespace tb
