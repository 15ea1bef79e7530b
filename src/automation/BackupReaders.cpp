#include "automation/BackupReaders.h"

#include "automation/BackupLog.h"
#include "automation/ScriptOutput.h"

#include "foundation/Exception.h"
#include "foundation/ScopeGuard.h"

#include <QtCore/QIODevice>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tb {

namespace {

// Text a reader made and the writer has not taken yet, per reader.
constexpr qint64 kReaderBound = 8 << 20;

const QString kTag = QStringLiteral("TCustomBackupRestorer.ExportDBDataToFile()");

QString sqlName(const QString& table)
{
    return QString::fromUtf8(quoteIdentifier(table));
}

}  // namespace

// One table's text, made by its reader.
struct TTableText {
    std::deque<QByteArray> chunks;
    int reader = -1;
    bool done = false;
    QString error;
    qint64 rows = 0;
    qint64 total = 0;
};

struct TBackupReaders::TShared {
    QList<TBackupReadTable> tables;
    std::vector<TTableText> texts;
    QList<qsizetype> byKind[2];  // [0] locked, [1] under the snapshot
    qsizetype next[2] = {0, 0};
    std::vector<std::unique_ptr<TBackupConnection>> connections;
    std::vector<int> kindOf;  // per reader
    std::vector<qint64> pending;  // per reader
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    QString firstError;  // of the reader that failed first; the others were stopped

    void run(int reader);
    void readTable(int reader, qsizetype index);
};

namespace {

// What a reader's script output writes goes to its table's text; it waits
// while its reader's text not yet written is above the bound.
class TChunkDevice : public QIODevice {
public:
    TChunkDevice(TBackupReaders::TShared& shared, int reader, TTableText& text)
        : s_(shared), reader_(reader), text_(text)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        std::unique_lock lock(s_.mutex);
        s_.changed.wait(lock, [&] { return s_.stop || s_.pending[reader_] < kReaderBound; });
        if (s_.stop)
            return -1;
        text_.chunks.emplace_back(data, qsizetype(length));
        s_.pending[reader_] += length;
        s_.changed.notify_all();
        return length;
    }

private:
    TBackupReaders::TShared& s_;
    int reader_;
    TTableText& text_;
};

}  // namespace

void TBackupReaders::TShared::readTable(int reader, qsizetype index)
{
    TBackupConnection* c = connections[size_t(reader)].get();
    TTableText& text = texts[size_t(index)];
    const QString name = sqlName(tables[index].name);
    TSqlRows count;
    TSqlError e = c->select(QStringLiteral("SELECT COUNT(*) AS Count1 FROM ") + name, &count);
    if (!e.ok())
        throw Exception(e.message);
    {
        std::lock_guard lock(mutex);
        text.total = count.value(0).value(0).toLongLong();
    }
    std::unique_ptr<TBackupRowReader> rows = c->stream(QStringLiteral("SELECT * FROM ") + name, &e);
    if (!rows)
        throw Exception(e.message);
    TChunkDevice device(*this, reader, text);
    TScriptOutput out(&device);
    const QByteArray quoted = quoteIdentifier(tables[index].name);
    TInsertWriter writer(out, QByteArrayView(quoted), rows->fields());
    qint64 n = 0;
    while (rows->next()) {
        writer.addRow(*rows);
        if ((++n & 255) == 0) {
            out.flushIfFull();
            std::lock_guard lock(mutex);
            text.rows = n;
            if (stop)
                throw Exception(QStringLiteral("stopped"));
        }
    }
    writer.finish();
    e = rows->error();
    if (!e.ok())
        throw Exception(
            QStringLiteral("Reading table %1 failed: %2").arg(tables[index].name, e.message));
    out.flush();
    std::lock_guard lock(mutex);
    text.rows = n;
    text.done = true;
    changed.notify_all();
}

void TBackupReaders::TShared::run(int reader)
{
    const int kind = kindOf[size_t(reader)];
    for (;;) {
        qsizetype index = -1;
        {
            std::lock_guard lock(mutex);
            if (stop || next[kind] >= byKind[kind].size())
                break;
            index = byKind[kind][next[kind]++];
            texts[size_t(index)].reader = reader;
        }
        try {
            readTable(reader, index);
        } catch (const std::exception& e) {
            std::lock_guard lock(mutex);
            TTableText& text = texts[size_t(index)];
            text.error = ExceptionText(e);
            text.done = true;
            if (!stop && firstError.isEmpty())
                firstError = text.error;
            stop = true;
            changed.notify_all();
            break;
        }
    }
    // The lock or the snapshot is no longer needed once this reader is done.
    TBackupConnection* c = connections[size_t(reader)].get();
    c->execute(kind == 0 ? QStringLiteral("UNLOCK TABLES") : QStringLiteral("COMMIT"));
}

TBackupReaders::TBackupReaders(
    TBackupConnection* connection, QList<TBackupReadTable> tables, int readers)
    : connection_(connection), d_(std::make_unique<TShared>()), readers_(std::max(1, readers))
{
    d_->tables = std::move(tables);
    d_->texts.resize(size_t(d_->tables.size()));
    for (qsizetype i = 0; i < d_->tables.size(); ++i)
        d_->byKind[d_->tables[i].transactional ? 1 : 0] << i;
}

TBackupReaders::~TBackupReaders()
{
    stop();
}

void TBackupReaders::stop()
{
    {
        std::lock_guard lock(d_->mutex);
        d_->stop = true;
    }
    d_->changed.notify_all();
    for (std::thread& t : d_->threads) {
        if (t.joinable())
            t.join();
    }
    d_->threads.clear();
}

bool TBackupReaders::open(QString* reason)
{
    TShared& s = *d_;
    const qsizetype locked = s.byKind[0].size(), snapshot = s.byKind[1].size();
    int lockReaders = locked == 0 ? 0 : (snapshot == 0 ? readers_ : std::max(1, readers_ / 2));
    lockReaders = int(std::min<qsizetype>(lockReaders, locked));
    int snapReaders = snapshot == 0 ? 0 : std::max(1, readers_ - lockReaders);
    snapReaders = int(std::min<qsizetype>(snapReaders, snapshot));
    for (int r = 0; r < lockReaders + snapReaders; ++r) {
        TSqlError e;
        std::unique_ptr<TBackupConnection> c = connection_->clone(&e);
        if (!c) {
            *reason = e.message;
            return false;
        }
        s.connections.push_back(std::move(c));
        s.kindOf.push_back(r < lockReaders ? 0 : 1);
        s.pending.push_back(0);
    }
    // A reader that cannot take its lock or its snapshot (an account
    // without the right to LOCK TABLES) leaves the reading to the caller.
    QString failed;
    const auto check = [&](const TSqlError& e) {
        if (!e.ok() && failed.isEmpty())
            failed = e.message;
        return e.ok();
    };
    // Writers wait while the readers open their views: all of them see the
    // same moment. Without the right to the global lock the views are
    // opened one right after another.
    const TSqlError global = connection_->execute(QStringLiteral("FLUSH TABLES WITH READ LOCK"));
    globalLock_ = global.ok();
    if (!globalLock_)
        backupLogWarning(
            QStringLiteral("The tables are read without a global read lock: ") + global.message,
            kTag);
    TScopeExit unlock([&] {
        if (globalLock_)
            connection_->execute(QStringLiteral("UNLOCK TABLES"));
    });
    QStringList names;
    for (const qsizetype i : std::as_const(s.byKind[0]))
        names << sqlName(s.tables[i].name) + QStringLiteral(" READ");
    for (size_t r = 0; r < s.connections.size(); ++r) {
        TBackupConnection* c = s.connections[r].get();
        if (s.kindOf[r] == 0) {
            if (!check(
                    c->execute(QStringLiteral("LOCK TABLES ") + names.join(QStringLiteral(", ")))))
                break;
        } else if (!check(c->execute(
                       QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ")))
            || !check(c->execute(QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT")))) {
            break;
        }
    }
    unlock.dismiss();
    if (globalLock_ && !check(connection_->execute(QStringLiteral("UNLOCK TABLES"))))
        throw Exception(failed);  // the connection must not stay locked
    if (!failed.isEmpty()) {
        *reason = failed;
        s.connections.clear();
        return false;
    }
    for (int r = 0; r < int(s.connections.size()); ++r)
        s.threads.emplace_back([this, r] { d_->run(r); });
    return true;
}

bool TBackupReaders::writeRows(
    qsizetype index, TScriptOutput& out, const std::function<bool(qint64, qint64)>& tick)
{
    TShared& s = *d_;
    TTableText& text = s.texts[size_t(index)];
    for (;;) {
        std::deque<QByteArray> got;
        bool done = false;
        QString error;
        qint64 rows = 0, total = 0;
        {
            std::unique_lock lock(s.mutex);
            s.changed.wait_for(lock, std::chrono::milliseconds(100),
                [&] { return !text.chunks.empty() || text.done; });
            got.swap(text.chunks);
            qint64 bytes = 0;
            for (const QByteArray& chunk : got)
                bytes += chunk.size();
            if (text.reader >= 0)
                s.pending[size_t(text.reader)] -= bytes;
            done = text.done;
            error = text.error.isEmpty() || s.firstError.isEmpty() ? text.error : s.firstError;
            rows = text.rows;
            total = text.total;
            s.changed.notify_all();
        }
        for (const QByteArray& chunk : got) {
            out.write(QByteArrayView(chunk));
            out.flushIfFull();
        }
        if (!error.isEmpty()) {
            stop();
            throw Exception(error);
        }
        if (done)
            return true;
        if (tick && tick(rows, total)) {
            stop();
            return false;
        }
    }
}

}  // namespace tb
