#include "automation/BackupReaders.h"

#include "automation/BackupLog.h"
#include "automation/ScriptOutput.h"

#include "foundation/Exception.h"
#include "foundation/ScopeGuard.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QIODevice>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cmath>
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

// The text of one table, or of one range of a large table, made by its
// reader: in memory up to the reader's bound, then, while the writer is
// busy with an earlier text, in a spill file that the writer copies when
// the text's turn comes.
struct TTableText {
    qsizetype table = -1;
    // The second range of a table the automatic choice cuts in two, made
    // before the readers start so that two of them begin on the table at
    // once; its reader waits for the bound the first range's reader finds.
    bool second = false;
    QString range;  // " WHERE <key range>", empty for the whole table
    std::deque<QByteArray> chunks;
    qint64 inMemory = 0;  // bytes of chunks
    int spill = -1;  // descriptor of the spill file (already unlinked), -1 for none
    qint64 spilled = 0;  // bytes written to it
    qint64 copied = 0;  // bytes of it the writer took
    int reader = -1;
    bool done = false;
    QString error;
    qint64 rows = 0;
};

// How a table is read: known once its first reader counted its rows.
struct TTablePlan {
    bool cut = false;  // chosen to be read in two ranges (the automatic choice)
    size_t second = size_t(-1);  // the text of the second range, when cut
    bool planned = false;
    qint64 total = 0;
    std::vector<size_t> texts;  // in key order
};

struct TBackupReaders::TShared {
    QList<TBackupReadTable> tables;
    std::deque<TTableText> texts;  // grows while the readers run; elements stay put
    std::vector<TTablePlan> plans;  // per table
    QString spillFolder;
    qint64 memoryBound = 0;  // per reader
    qint64 splitRows = 0;
    qint64 cutRows = 0;
    size_t writing = size_t(-1);  // the text the writer takes now
    std::deque<size_t> queue[2];  // texts to read: [0] locked, [1] under the snapshot
    int readersOf[2] = {0, 0};
    int planning[2] = {0, 0};  // readers that count a table's rows now
    std::vector<std::unique_ptr<TBackupConnection>> connections;
    std::vector<int> kindOf;  // per reader
    std::vector<qint64> pending;  // per reader
    std::vector<char> unconverted;  // per reader: its results come as stored
    std::vector<std::thread> threads;
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    QString firstError;  // of the reader that failed first; the others were stopped
    // Spill files the writer is done with, closed on a thread of their own:
    // the kernel frees a file's pages as its last descriptor closes, about
    // a tenth of a second for 256 MB, which the writer would wait for.
    std::mutex closeMutex;
    std::condition_variable closeWanted;
    std::vector<int> toClose;
    bool closerDone = false;
    std::thread closer;

    void closeLater(int fd);
    void stopCloser();

    void run(int reader);
    void readText(int reader, size_t index);
    // Counts the table's rows and cuts it into ranges when it is large.
    void plan(TBackupConnection* c, size_t first);
};

void TBackupReaders::TShared::closeLater(int fd)
{
    {
        std::lock_guard lock(closeMutex);
        toClose.push_back(fd);
        if (!closer.joinable()) {
            closer = std::thread([this] {
                std::unique_lock lock(closeMutex);
                for (;;) {
                    closeWanted.wait(lock, [this] { return closerDone || !toClose.empty(); });
                    std::vector<int> fds;
                    fds.swap(toClose);
                    lock.unlock();
                    for (const int f : fds)
                        ::close(f);
                    lock.lock();
                    if (closerDone && toClose.empty())
                        return;
                }
            });
        }
    }
    closeWanted.notify_one();
}

void TBackupReaders::TShared::stopCloser()
{
    {
        std::lock_guard lock(closeMutex);
        closerDone = true;
    }
    closeWanted.notify_one();
    if (closer.joinable())
        closer.join();
}

namespace {

// What a reader's script output writes goes to its table's text; it waits
// while its reader's text not yet written is above the bound.
class TChunkDevice : public QIODevice {
public:
    TChunkDevice(TBackupReaders::TShared& shared, int reader, size_t index, TTableText& text)
        : s_(shared), reader_(reader), index_(index), text_(text)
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
            // Text of a later table that this reader read before may hold
            // its memory: the text the writer takes now always gets its own.
            const bool taken = s_.writing == index_;
            // A text that went on disk stays there until the writer took
            // it and caught up with the file: then the rest comes through
            // memory, after all of the file.
            if (text_.spill >= 0 && !(taken && text_.copied >= text_.spilled))
                break;
            if (s_.pending[reader_] < s_.memoryBound
                || (taken && text_.inMemory < s_.memoryBound)) {
                text_.chunks.emplace_back(data, qsizetype(length));
                s_.pending[reader_] += length;
                text_.inMemory += length;
                s_.changed.notify_all();
                return length;
            }
            // The writer takes this text now: keep pace with it. Else the
            // text waits on disk, and the reader goes on reading.
            if (!taken) {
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
            const ssize_t n =
                ::write(fd, data + done, size_t(std::min(length - done, kFileWritePiece)));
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
    size_t index_;
    TTableText& text_;
};

}  // namespace

namespace {

// An integer the server gave, fit to stand in a statement as it is.
bool isIntegerText(const QByteArray& value)
{
    const qsizetype from = value.startsWith('-') ? 1 : 0;
    if (value.size() <= from || value.size() > 21)
        return false;
    for (qsizetype i = from; i < value.size(); ++i) {
        if (value[i] < '0' || value[i] > '9')
            return false;
    }
    return true;
}

}  // namespace

void TBackupReaders::TShared::plan(TBackupConnection* c, size_t first)
{
    qsizetype table = 0;
    {
        std::lock_guard lock(mutex);
        table = texts[first].table;
    }
    const QString name = sqlName(tables[table].name);
    TSqlRows count;
    TSqlError e = c->select(QStringLiteral("SELECT COUNT(*) AS Count1 FROM ") + name, &count);
    if (!e.ok())
        throw Exception(e.message);
    const qint64 total = count.value(0).value(0).toLongLong();
    bool cut = false;
    {
        std::lock_guard lock(mutex);
        cut = plans[size_t(table)].cut;
    }
    qint64 parts = 1;
    if (splitRows > 0)
        parts = std::min<qint64>(total / splitRows, readersOf[tables[table].transactional ? 1 : 0]);
    else if (splitRows == AutomaticSplit && cut && total >= std::max<qint64>(2, cutRows))
        parts = 2;
    std::optional<TBackupSplitKey> key;
    if (parts >= 2)
        key = splitKey(c, tables[table].name);
    if (!key)
        parts = 1;
    // The first key value of each range but the first one: the rows at even
    // steps through the key, seen in this reader's view.
    QList<QByteArray> bounds;
    QString column;
    if (parts >= 2) {
        column = sqlName(key->columns.first());
        // The bounds walk the key alone; the ranges are read as the server
        // likes best (a MyISAM table's scan beats a walk through its key).
        const QString force = QStringLiteral(" FORCE INDEX (%1)").arg(sqlName(key->index));
        for (qint64 p = 1; p < parts; ++p) {
            TSqlRows at;
            e = c->select(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %1 LIMIT 1 OFFSET %4")
                              .arg(column, name, force)
                              .arg(total * p / parts),
                &at);
            if (!e.ok())
                throw Exception(e.message);
            const QByteArray value = at.value(0).value(0);
            if (!isIntegerText(value)) {
                bounds.clear();
                break;
            }
            if (bounds.isEmpty() || bounds.last() != value)
                bounds << value;
        }
    }
    std::lock_guard lock(mutex);
    TTablePlan& plan = plans[size_t(table)];
    plan.total = total;
    plan.texts = {first};
    if (!bounds.isEmpty()) {
        const auto range = [&](qsizetype i) {
            QStringList where;
            if (i > 0)
                where << column + QStringLiteral(" >= ") + QString::fromLatin1(bounds[i - 1]);
            if (i < bounds.size())
                where << column + QStringLiteral(" < ") + QString::fromLatin1(bounds[i]);
            return QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        };
        texts[first].range = range(0);
        if (plan.cut) {
            // The second range's text waits in the queue, or its reader
            // waits for this bound.
            texts[plan.second].range = range(1);
            plan.texts.push_back(plan.second);
        } else {
            const int kind = tables[table].transactional ? 1 : 0;
            for (qsizetype i = 1; i <= bounds.size(); ++i) {
                TTableText& text = texts.emplace_back();
                text.table = table;
                text.range = range(i);
                plan.texts.push_back(texts.size() - 1);
            }
            // The other ranges come next for the other readers: the writer
            // reaches this table before the later ones.
            for (size_t i = plan.texts.size(); i-- > 1;)
                queue[kind].push_front(plan.texts[i]);
        }
    }
    plan.planned = true;
    changed.notify_all();
}

void TBackupReaders::TShared::readText(int reader, size_t index)
{
    TBackupConnection* c = connections[size_t(reader)].get();
    qsizetype table = 0;
    bool planned = false;
    {
        std::unique_lock lock(mutex);
        table = texts[index].table;
        if (texts[index].second) {
            // The first range's reader finds the bound (or that the table
            // is read whole after all: this text then holds nothing).
            TTablePlan& plan = plans[size_t(table)];
            changed.wait(lock, [&] { return stop || plan.planned; });
            if (stop)
                throw Exception(QStringLiteral("stopped"));
            if (std::find(plan.texts.begin(), plan.texts.end(), index) == plan.texts.end()) {
                texts[index].done = true;
                changed.notify_all();
                return;
            }
        }
        planned = plans[size_t(table)].planned;
    }
    if (!planned) {
        const int kind = tables[table].transactional ? 1 : 0;
        {
            std::lock_guard lock(mutex);
            ++planning[kind];
        }
        TScopeExit leave([&] {
            std::lock_guard lock(mutex);
            --planning[kind];
            changed.notify_all();
        });
        plan(c, index);
    }
    TTableText* textAt = nullptr;
    QString range;
    {
        std::lock_guard lock(mutex);
        textAt = &texts[index];
        range = textAt->range;
    }
    TTableText& text = *textAt;
    const QString name = sqlName(tables[table].name);
    TSqlError e;
    // A table of UTF-8 texts comes as stored; any other in the
    // connection's character set, converted by the server.
    char& unconvertedNow = unconverted[size_t(reader)];
    if (tables[table].utf8Text != bool(unconvertedNow)) {
        e = c->execute(tables[table].utf8Text
                ? QStringLiteral("SET character_set_results = NULL")
                : QStringLiteral("SET character_set_results = @@character_set_client"));
        if (!e.ok())
            throw Exception(e.message);
        unconvertedNow = tables[table].utf8Text;
    }
    std::unique_ptr<TBackupRowReader> rows =
        c->stream(QStringLiteral("SELECT * FROM ") + name + range, &e);
    if (!rows)
        throw Exception(e.message);
    TChunkDevice device(*this, reader, index, text);
    TScriptOutput out(&device);
    const QByteArray quoted = quoteIdentifier(tables[table].name);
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
            QStringLiteral("Reading table %1 failed: %2").arg(tables[table].name, e.message));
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
        size_t index = 0;
        {
            std::unique_lock lock(mutex);
            // A reader that cuts a table into ranges may add work yet.
            changed.wait(lock, [&] { return stop || !queue[kind].empty() || planning[kind] == 0; });
            if (stop || queue[kind].empty())
                break;
            index = queue[kind].front();
            queue[kind].pop_front();
            texts[index].reader = reader;
        }
        try {
            readText(reader, index);
        } catch (const std::exception& e) {
            std::lock_guard lock(mutex);
            TTableText& text = texts[index];
            text.error = ExceptionText(e);
            text.done = true;
            // A table that could not be planned is known to have failed.
            TTablePlan& plan = plans[size_t(text.table)];
            if (!plan.planned) {
                plan.planned = true;
                plan.texts = {index};
            }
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
    int readers, const QString& spillFolder, qint64 memoryBound, qint64 splitRows, qint64 cutRows)
    : connection_(connection), d_(std::make_unique<TShared>()), readers_(std::max(1, readers))
{
    d_->memoryBound = memoryBound;
    d_->splitRows = splitRows;
    d_->cutRows = cutRows;
    d_->tables = std::move(tables);
    d_->spillFolder = spillFolder.isEmpty() ? QDir::tempPath() : spillFolder;
    d_->plans.resize(size_t(d_->tables.size()));
    for (qsizetype i = 0; i < d_->tables.size(); ++i) {
        TTableText& text = d_->texts.emplace_back();
        text.table = i;
        d_->queue[d_->tables[i].transactional ? 1 : 0].push_back(size_t(i));
    }
}

int TBackupReaders::rangeCount(qsizetype index) const
{
    std::lock_guard lock(d_->mutex);
    return int(std::max<size_t>(1, d_->plans[size_t(index)].texts.size()));
}

int TBackupReaders::readerCount(bool transactional) const
{
    return d_->readersOf[transactional ? 1 : 0];
}

std::optional<TBackupSplitKey> TBackupReaders::splitKey(
    TBackupConnection* connection, const QString& table)
{
    const QString name = sqlName(table);
    TSqlRows keys, columns;
    TSqlError e = connection->select(QStringLiteral("SHOW KEYS FROM ") + name, &keys);
    if (e.ok())
        e = connection->select(QStringLiteral("SHOW COLUMNS FROM ") + name, &columns);
    if (!e.ok())
        throw Exception(e.message);
    QHash<QByteArray, std::pair<QByteArray, bool>> typeOf;  // type, never NULL
    for (const QList<QByteArray>& c : std::as_const(columns))
        typeOf.insert(c.value(0), {c.value(1).toLower(), c.value(2) == "NO"});
    static const QRegularExpression integer(QStringLiteral("^(tiny|small|medium|big)?int\\b"));
    // The unique keys in the order the table defines them, each with its
    // columns in order (Non_unique, Key_name, Column_name of SHOW KEYS).
    QList<TBackupSplitKey> unique;
    for (const QList<QByteArray>& k : std::as_const(keys)) {
        if (k.value(1) != "0")
            continue;
        const QString index = QString::fromUtf8(k.value(2));
        if (unique.isEmpty() || unique.last().index != index)
            unique.append({index, {}});
        unique.last().columns << QString::fromUtf8(k.value(4));
    }
    std::optional<TBackupSplitKey> chosen;
    for (const TBackupSplitKey& key : std::as_const(unique)) {
        const auto type = typeOf.constFind(key.columns.first().toUtf8());
        if (type == typeOf.cend() || !type->second
            || !integer.match(QString::fromLatin1(type->first)).hasMatch())
            continue;
        // The primary key when it will do, else the first unique one.
        if (key.index == QLatin1String("PRIMARY"))
            return key;
        if (!chosen)
            chosen = key;
    }
    return chosen;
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
    d_->stopCloser();
}

bool TBackupReaders::open(QString* reason)
{
    TShared& s = *d_;
    const auto costOf = [&](size_t i) { return s.tables[qsizetype(i)].cost(); };
    // Where tables may be cut, every reader may work on one; else no more
    // readers than tables (and the second ranges the automatic choice
    // makes, counted below).
    qsizetype most[2];
    qint64 cost[2] = {0, 0};
    for (int kind = 0; kind < 2; ++kind) {
        most[kind] = s.splitRows > 0 ? readers_ : qsizetype(s.queue[kind].size());
        for (const size_t i : s.queue[kind])
            cost[kind] += costOf(i);
    }
    // The readers go where the work is: each kind of table gets a share of
    // them by the work of its tables, one at least when it has tables (half
    // each when the sizes are unknown). A kind that holds nearly all the
    // rows keeps every reader, and the other kind gets one more connection:
    // a shop of MyISAM tables with a few small InnoDB ones is read on all
    // the readers.
    const qsizetype locked = qsizetype(s.queue[0].size()), snapshot = qsizetype(s.queue[1].size());
    int wanted[2] = {locked == 0 ? 0 : readers_, snapshot == 0 ? 0 : readers_};
    if (locked != 0 && snapshot != 0) {
        int larger = 0;
        wanted[0] = std::max(1, readers_ / 2);
        if (cost[0] + cost[1] > 0) {
            const double share0 = double(cost[0]) / double(cost[0] + cost[1]);
            larger = share0 >= 0.5 ? 0 : 1;
            const double share = larger == 0 ? share0 : 1 - share0;
            wanted[larger] = std::clamp(int(std::lround(readers_ * share)), 1, readers_);
        }
        wanted[1 - larger] = std::max(1, readers_ - wanted[larger]);
    }
    // The automatic choice: a table that alone is more than a reader's
    // share of its kind's work would still be read when the others are
    // done, and the writer would wait for it with everything after it in
    // the script held on disk; it is read in two ranges on two readers.
    int cuts[2] = {0, 0};
    if (s.splitRows == AutomaticSplit && s.cutRows > 0) {
        for (int kind = 0; kind < 2; ++kind) {
            if (wanted[kind] < 2 || cost[kind] <= 0)
                continue;
            const qint64 share = cost[kind] / wanted[kind];
            for (const size_t i : s.queue[kind]) {
                const TBackupReadTable& t = s.tables[qsizetype(i)];
                if (t.rows >= s.cutRows && costOf(i) > share) {
                    s.plans[i].cut = true;
                    ++cuts[kind];
                }
            }
            most[kind] += cuts[kind];
        }
    }
    const int lockReaders = int(std::min<qsizetype>(wanted[0], most[0]));
    const int snapReaders = int(std::min<qsizetype>(wanted[1], most[1]));
    s.readersOf[0] = lockReaders;
    s.readersOf[1] = snapReaders;
    // The tables that would keep a reader busy for half its share or more
    // are read first, the largest first, so that none of them starts when
    // the others are done; the others follow in the script's order, ready
    // for the writer as it comes to them. One reader at least starts at
    // the script's beginning: the writer has work from the start.
    for (int kind = 0; kind < 2; ++kind) {
        std::deque<size_t>& queue = s.queue[kind];
        if (s.readersOf[kind] >= 2 && cost[kind] > 0) {
            const qint64 large = std::max<qint64>(1, cost[kind] / (2 * s.readersOf[kind]));
            const auto end = std::stable_partition(
                queue.begin(), queue.end(), [&](size_t i) { return costOf(i) >= large; });
            std::stable_sort(
                queue.begin(), end, [&](size_t a, size_t b) { return costOf(a) > costOf(b); });
            // Past the readers but one, the large tables keep their place.
            std::deque<size_t> first;
            int texts = 0;
            for (auto i = queue.begin(); i != end; ++i) {
                const int of = s.plans[*i].cut ? 2 : 1;
                if (texts + of > s.readersOf[kind] - 1)
                    break;
                texts += of;
                first.push_back(*i);
            }
            // (The queue holds tables only yet: a text's index is its table's.)
            std::deque<size_t> rest;
            for (const size_t i : queue) {
                if (std::find(first.begin(), first.end(), i) == first.end())
                    rest.push_back(i);
            }
            std::sort(rest.begin(), rest.end());
            queue = std::move(first);
            queue.insert(queue.end(), rest.begin(), rest.end());
        }
        // A cut table's second range right after its first.
        for (auto i = queue.begin(); i != queue.end(); ++i) {
            if (s.texts[*i].second)
                continue;
            TTablePlan& plan = s.plans[size_t(s.texts[*i].table)];
            if (!plan.cut)
                continue;
            TTableText& text = s.texts.emplace_back();
            text.table = s.texts[*i].table;
            text.second = true;
            plan.second = s.texts.size() - 1;
            i = queue.insert(i + 1, plan.second);
        }
    }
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
        s.unconverted.push_back(0);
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
    if (!globalLock_) {
        backupLogWarning(
            QStringLiteral("The tables are read without a global read lock: ") + global.message,
            kTag);
        // The readers' views are then of moments one after another: the
        // ranges of one table would not fit together (a row moving across a
        // bound in between would be lost or written twice), so every table
        // is read whole. (No reader runs yet.)
        s.splitRows = 0;
    }
    TScopeExit unlock([&] {
        if (globalLock_)
            connection_->execute(QStringLiteral("UNLOCK TABLES"));
    });
    QStringList names;
    for (const size_t i : s.queue[0]) {
        if (!s.texts[i].second)
            names << sqlName(s.tables[s.texts[i].table].name) + QStringLiteral(" READ");
    }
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
    TTablePlan& plan = s.plans[size_t(index)];
    std::vector<size_t> texts;
    for (;;) {
        {
            std::unique_lock lock(s.mutex);
            s.changed.wait_for(lock, std::chrono::milliseconds(100),
                [&] { return plan.planned || !s.firstError.isEmpty(); });
            if (plan.planned) {
                texts = plan.texts;
                break;
            }
            if (!s.firstError.isEmpty()) {
                const QString error = s.firstError;
                lock.unlock();
                stop();
                throw Exception(error);
            }
        }
        if (tick && tick(0, 0)) {
            stop();
            return false;
        }
    }
    qint64 before = 0;  // rows of the ranges already written
    for (const size_t text : texts) {
        if (!writeText(text, out, tick, before))
            return false;
    }
    return true;
}

bool TBackupReaders::writeText(size_t index, TScriptOutput& out,
    const std::function<bool(qint64, qint64)>& tick, qint64& before)
{
    TShared& s = *d_;
    TTableText* at = nullptr;
    qint64 total = 0;
    {
        std::lock_guard lock(s.mutex);
        s.writing = index;
        at = &s.texts[index];
        total = s.plans[size_t(at->table)].total;
    }
    TTableText& text = *at;
    s.changed.notify_all();
    for (;;) {
        std::deque<QByteArray> got;
        bool done = false;
        QString error;
        qint64 rows = 0;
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
            text.inMemory = 0;
            // Memory chunks come before the spill file's text, or after all
            // of it (see TChunkDevice).
            spill = text.spill;
            from = text.copied;
            to = text.spilled;
            done = text.done;
            // Once a reader failed, texts no reader took never come.
            if (!text.error.isEmpty() || !s.firstError.isEmpty())
                error = s.firstError.isEmpty() ? text.error : s.firstError;
            rows = text.rows;
            s.changed.notify_all();
        }
        for (const QByteArray& chunk : got)
            out.writeThrough(QByteArrayView(chunk));
        if (spill >= 0 && from < to) {
            try {
                out.copyFrom(spill, from, to - from);
            } catch (...) {
                stop();
                throw;
            }
            from = to;
            std::lock_guard lock(s.mutex);
            text.copied = from;
        }
        if (!error.isEmpty()) {
            stop();
            throw Exception(error);
        }
        if (done && from >= to) {
            std::lock_guard lock(s.mutex);
            // The reader is done with the text: its spill file is ours to close.
            if (text.spill >= 0 && text.copied >= text.spilled) {
                s.closeLater(text.spill);
                text.spill = -1;
            }
            if (text.spill < 0) {
                before += rows;
                return true;
            }
            continue;
        }
        if (tick && tick(before + rows, total)) {
            stop();
            return false;
        }
    }
}

}  // namespace tb
