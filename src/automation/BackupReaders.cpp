#include "automation/BackupReaders.h"

#include "automation/BackupLog.h"
#include "automation/ScriptOutput.h"

#include "foundation/Exception.h"
#include "foundation/ScopeGuard.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QIODevice>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace tb {

namespace {

const QString kTag = QStringLiteral("TCustomBackupRestorer.ExportDBDataToFile()");

QString sqlName(const QString& table)
{
    return QString::fromUtf8(quoteIdentifier(table));
}

}  // namespace

// One table's text, made by its reader: in memory up to the reader's
// bound, then, while the writer is busy with an earlier table, in a spill
// file that the writer copies when the table's turn comes.
struct TTableText {
    std::deque<QByteArray> chunks;
    int spill = -1;  // descriptor of the spill file (already unlinked), -1 for none
    qint64 spilled = 0;  // bytes written to it
    qint64 copied = 0;  // bytes of it the writer took
    int reader = -1;
    bool done = false;
    QString error;
    qint64 rows = 0;
    qint64 total = 0;
};

struct TBackupReaders::TShared {
    QList<TBackupReadTable> tables;
    std::vector<TTableText> texts;
    QString spillFolder;
    qint64 memoryBound = 0;  // per reader
    qsizetype writing = -1;  // the table the writer takes text of now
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
    TChunkDevice(TBackupReaders::TShared& shared, int reader, qsizetype index)
        : s_(shared), reader_(reader), index_(index), text_(shared.texts[size_t(index)])
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        std::unique_lock lock(s_.mutex);
        for (;;) {
            if (s_.stop)
                return -1;
            if (text_.spill >= 0)
                break;
            if (s_.pending[reader_] < s_.memoryBound) {
                text_.chunks.emplace_back(data, qsizetype(length));
                s_.pending[reader_] += length;
                s_.changed.notify_all();
                return length;
            }
            // The writer takes this table's text now: keep pace with it.
            // Else the text waits on disk, and the reader goes on reading.
            if (s_.writing != index_) {
                text_.spill = openSpill();
                if (text_.spill < 0)
                    return -1;
                break;
            }
            s_.changed.wait(lock);
        }
        const int fd = text_.spill;
        lock.unlock();
        for (qint64 done = 0; done < length;) {
            const ssize_t n = ::write(fd, data + done, size_t(length - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                setErrorString(systemError("Cannot write the backup's spill file in %1: %2"));
                return -1;
            }
            done += n;
        }
        lock.lock();
        text_.spilled += length;
        s_.changed.notify_all();
        return length;
    }

private:
    // A file of no name: it goes away with its descriptor, whatever happens.
    int openSpill()
    {
        QByteArray path =
            QFile::encodeName(QDir(s_.spillFolder).filePath(QStringLiteral(".tb-backup-XXXXXX")));
        const int fd = ::mkstemp(path.data());
        if (fd < 0)
            setErrorString(systemError("Cannot make the backup's spill file in %1: %2"));
        else
            ::unlink(path.constData());
        return fd;
    }

    QString systemError(const char* text) const
    {
        return QString::fromLatin1(text).arg(
            s_.spillFolder, QString::fromLocal8Bit(std::strerror(errno)));
    }

    TBackupReaders::TShared& s_;
    int reader_;
    qsizetype index_;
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
    TChunkDevice device(*this, reader, index);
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

TBackupReaders::TBackupReaders(TBackupConnection* connection, QList<TBackupReadTable> tables,
    int readers, const QString& spillFolder, qint64 memoryBound)
    : connection_(connection), d_(std::make_unique<TShared>()), readers_(std::max(1, readers))
{
    d_->memoryBound = memoryBound;
    d_->tables = std::move(tables);
    d_->spillFolder = spillFolder.isEmpty() ? QDir::tempPath() : spillFolder;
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
    for (TTableText& text : d_->texts) {
        if (text.spill >= 0)
            ::close(text.spill);
        text.spill = -1;
    }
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
    {
        std::lock_guard lock(s.mutex);
        s.writing = index;
    }
    s.changed.notify_all();
    QByteArray spilled;
    for (;;) {
        std::deque<QByteArray> got;
        bool done = false;
        QString error;
        qint64 rows = 0, total = 0;
        int spill = -1;
        qint64 from = 0, to = 0;
        {
            std::unique_lock lock(s.mutex);
            s.changed.wait_for(lock, std::chrono::milliseconds(100),
                [&] { return !text.chunks.empty() || text.done || text.spilled > text.copied; });
            got.swap(text.chunks);
            qint64 bytes = 0;
            for (const QByteArray& chunk : got)
                bytes += chunk.size();
            if (text.reader >= 0)
                s.pending[size_t(text.reader)] -= bytes;
            // Memory chunks always come before the spill file's text.
            spill = text.spill;
            from = text.copied;
            to = text.spilled;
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
        while (spill >= 0 && from < to) {
            out.flush();
            spilled.resize(qsizetype(std::min<qint64>(to - from, 1 << 20)));
            const ssize_t n = ::pread(spill, spilled.data(), size_t(spilled.size()), from);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                stop();
                throw Exception(QStringLiteral("Cannot read the backup's spill file: %1")
                                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
            }
            out.write(QByteArrayView(spilled.constData(), n));
            from += n;
            std::lock_guard lock(s.mutex);
            text.copied = from;
        }
        if (!error.isEmpty()) {
            stop();
            throw Exception(error);
        }
        if (done && from >= to) {
            std::lock_guard lock(s.mutex);
            // The reader is done with the table: its spill file is ours to close.
            if (text.spill >= 0 && text.copied >= text.spilled) {
                ::close(text.spill);
                text.spill = -1;
            }
            if (text.spill < 0)
                return true;
            continue;
        }
        if (tick && tick(rows, total)) {
            stop();
            return false;
        }
    }
}

}  // namespace tb
