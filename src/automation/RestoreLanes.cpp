/*
 * Runs table sections of a script on several connections, one thread per lane. start() prepares
 * every connection and then launches the threads; each lane keeps taking the largest waiting
 * section, cuts its byte range into statements and sends them in order. Queue, flags, counters and
 * the first failure live in one shared struct guarded by a mutex, with atomics for what is read
 * without it. A failure is recorded first and then thrown as an empty marker, which ends the lane,
 * while the stop flag ends the others. The caller adds sections, closes the queue, polls wait()
 * and then looks at failure().
 */
#include "automation/RestoreLanes.h"

#include "automation/RestoreStatement.h"
#include "automation/ScriptOutput.h"

#include "platform/sql/SqlScriptSplitter.h"

#include <QtCore/QFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tb {

namespace {

// Sections are read in pieces of 1 MiB, so that memory use does not grow with the section: one of
// 2.5 MiB takes three reads.
constexpr qint64 kReadSize = 1 << 20;
// One round trip: this many INSERT statements or this many bytes (our
// statements are at most 524288 characters), well below the server's
// default packet limit of 16 MB.
constexpr int kBatchStatements = 8;
// 2097152 bytes. Four statements of 524288 bytes just fill a batch; a fifth goes into the next
// one.
constexpr qsizetype kBatchBytes = 2 << 20;

// The word must be given in capital letters: clearing bit 0x20 raises the text's ASCII letters to
// capitals before the comparison. A blank must follow, so "insert into t" matches INSERT, while
// "INSERTED x" and a bare "INSERT" do not. completeInsert() relies on that blank.
bool startsWithWord(const QByteArray& text, const char* word)
{
    const qsizetype n = qsizetype(std::strlen(word));
    if (text.size() <= n)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        if ((text[i] & ~0x20) != word[i])
            return false;
    }
    const char after = text[n];
    return after == ' ' || after == '\t' || after == '\r' || after == '\n';
}

// Thrown to leave a section from any depth, once the failure is recorded or another lane has set
// stop. It carries nothing and does not derive from std::exception, so the lane's loop needs a
// handler of its own for it.
struct TLaneStop { };

}  // namespace

// The mutex guards waiting, closed and failure. The connections are complete before the first
// thread starts and are not added to afterwards, so each lane may keep a reference to its own.
struct TRestoreLanes::TShared {
    TRestoreLaneSetup setup;
    std::vector<TScriptSection> waiting;  // handed over, not taken yet
    bool closed = false;  // no more sections come
    std::vector<std::unique_ptr<TBackupConnection>> connections;
    std::vector<std::thread> threads;
    std::atomic<qint64> bytes{0};
    std::atomic<qint64> statements{0};
    // Atomic because lanes read it before each statement without the lock; it is still set under
    // the lock, so that a lane about to sleep in take() cannot miss it.
    std::atomic<bool> stop{false};
    std::atomic<int> running{0};
    mutable std::mutex mutex;
    std::condition_variable finished;
    std::condition_variable available;  // a section waits, or the lanes end
    std::optional<TRestoreLaneFailure> failure;

    void run(int lane);
    // The next section for a lane; false when there is none to come.
    bool take(TScriptSection& section);
    // Keeps the first failure only: later ones are often just its consequences. The text is cut to
    // 4096 bytes, since an INSERT may be very long. Waiting lanes are woken so that they see stop
    // and end.
    void fail(qint64 statement, qint64 line, const QByteArray& text, const QString& message)
    {
        {
            std::lock_guard lock(mutex);
            if (!failure) {
                failure = TRestoreLaneFailure{
                    statement, line, QString::fromUtf8(text.left(4096)), message};
            }
            stop = true;
        }
        available.notify_all();
    }
};

namespace {

// One lane's work on one section.
class TSectionRun {
public:
    TSectionRun(TRestoreLanes::TShared& shared, TBackupConnection& connection,
        const TScriptSection& section)
        : s_(shared), c_(connection), section_(section)
    {
    }

    // Each section opens the script for itself, so the lanes do not disturb each other's file
    // position.
    void run()
    {
        QFile file(s_.setup.scriptPath);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(section_.begin)) {
            s_.fail(section_.statement, section_.line, {},
                QStringLiteral("Cannot read %1: %2").arg(s_.setup.scriptPath, file.errorString()));
            return;
        }
        TSqlByteScriptSplitter splitter;
        TSqlByteStatement statement;
        qint64 left = section_.end - section_.begin;
        while (left > 0) {
            const QByteArray chunk = file.read(std::min(left, kReadSize));
            // Nothing read although bytes of the section are left: the file is shorter than the
            // scan found it, or the read failed. Without this check the loop would never end.
            if (chunk.isEmpty()) {
                s_.fail(section_.statement, section_.line, {},
                    QStringLiteral("Cannot read %1: %2")
                        .arg(s_.setup.scriptPath, file.errorString()));
                return;
            }
            left -= chunk.size();
            splitter.feed(QByteArrayView(chunk));
            while (splitter.next(statement))
                take(statement);
        }
        // Brings out a last statement that has no delimiter after it. Blank remains are dropped
        // here, as the server would refuse an empty statement.
        splitter.finish();
        while (splitter.next(statement)) {
            if (statement.unclosed) {
                fail(statement,
                    QStringLiteral("the table's part of the script ends inside this "
                                   "statement"));
            }
            if (!statement.text.trimmed().isEmpty())
                take(statement);
        }
        // The last INSERTs must be in the table before its keys are enabled, or the keys would not
        // be built in one go.
        flush();
        if (keysDisabled_)
            single(QByteArray("ALTER TABLE ") + quoteIdentifier(section_.table) + " ENABLE KEYS",
                statementNumber_, line_);
        // What the statements' own bytes did not count: blanks between them.
        s_.bytes += (section_.end - section_.begin) - counted_;
    }

private:
    void take(TSqlByteStatement& statement)
    {
        if (s_.stop)
            throw TLaneStop{};
        ++index_;
        const qint64 number = section_.statement + index_ - 1;
        const qint64 line = section_.line + statement.line - 1;
        statementNumber_ = number;
        line_ = line;
        if (!QByteArrayView(statement.text).isValidUtf8())
            fail(statement, QStringLiteral("the statement is not valid UTF-8 text"));
        if (startsWithWord(statement.text, "INSERT")) {
            // Only for a table this section created itself, and once, at its first INSERT; a table
            // that was there before keeps its keys as they are.
            if (created_ && !keysDisabled_) {
                flush();
                keysDisabled_ = true;
                single(
                    QByteArray("ALTER TABLE ") + quoteIdentifier(section_.table) + " DISABLE KEYS",
                    number, line);
            }
            // A batch is sent before it would grow too large. The test for a batch that is not
            // empty lets a single statement above the byte limit travel alone.
            if (batchCount_ > 0
                && (batchCount_ >= kBatchStatements
                    || batch_.size() + statement.text.size() > kBatchBytes))
                flush();
            // Offsets, not pointers: the buffer may move in memory when the next statement is
            // appended.
            starts_.append(batch_.size());
            sizes_.append(statement.text.size());
            batch_ += statement.text;
            numbers_.append(number);
            lines_.append(line);
            ++batchCount_;
            return;
        }
        // Whatever is not an INSERT may depend on the rows before it, so the waiting ones go
        // first.
        flush();
        QByteArray text = std::move(statement.text);
        // The beginning is enough to recognise the statement and spares converting all of a long
        // one.
        const bool create = isCreateTableStatement(QString::fromUtf8(text.left(200)));
        if (create) {
            created_ = true;
            // Matches exact spelling: "ENGINE=InnoDB" becomes "ENGINE=MyISAM", "ENGINE = InnoDB"
            // stays.
            if (s_.setup.forceMyIsam)
                text.replace("=InnoDB", "=MyISAM");
        }
        single(text, number, line, create);
    }

    void fail(const TSqlByteStatement& statement, const QString& message)
    {
        s_.fail(section_.statement + index_ - 1, section_.line + statement.line - 1, statement.text,
            message);
        throw TLaneStop{};
    }

    // Called only once a statement has succeeded. The ALTER TABLE statements added by the lane
    // count too, though the script lacks them; the correction at the section's end evens that out.
    // With 1000 bytes in the section and 1070 counted, it adds -70, and the progress ends at
    // exactly 1000.
    void counted(qsizetype bytes)
    {
        counted_ += bytes + 1;  // and its delimiter
        s_.bytes += bytes + 1;
        ++s_.statements;
    }

    // A statement on its own, with the repair of a CREATE TABLE whose
    // options the server lacks.
    void single(QByteArray text, qint64 number, qint64 line, bool create = false)
    {
        // The options are taken off at most once; a second refusal is final and reported with the
        // shortened text.
        bool repaired = false;
        for (;;) {
            int completed = 0;
            QList<TSqlDataWarning> warned;
            const TSqlError e = c_.executeBatch({QByteArrayView(text)}, &completed, &warned);
            // Looked at before success is: a statement with such a warning counts as failed even
            // when the server accepted it.
            failOnDataWarning(warned, {number}, {line}, [&](qsizetype) { return text; });
            if (e.ok())
                break;
            // The new session gets the same statement again. When the connection cannot be
            // reopened, the original error is reported.
            if (e.isConnectionLost() && reopen())
                continue;
            if (create && !repaired && isCreateOptionsError(e)) {
                const QString plain = withoutTableOptions(QString::fromUtf8(text));
                if (!plain.isEmpty()) {
                    text = plain.toUtf8();
                    repaired = true;
                    continue;
                }
            }
            s_.fail(number, line, text, e.message);
            throw TLaneStop{};
        }
        counted(text.size());
    }

    // Sends the collected INSERTs in one round trip and empties the batch. The lists run in
    // parallel: entry i of each belongs to the same statement.
    void flush()
    {
        if (batchCount_ == 0)
            return;
        int completed = 0;
        QList<TSqlDataWarning> warned;
        QList<QByteArrayView> statements;
        // These views point into the batch buffer, which must stay unchanged until the call has
        // returned.
        for (qsizetype i = 0; i < sizes_.size(); ++i)
            statements.append(QByteArrayView(batch_).sliced(starts_[i], sizes_[i]));
        const TSqlError e = c_.executeBatch(statements, &completed, &warned);
        // Warnings are used only when it is known how far the batch got; otherwise its statements
        // are run again one by one and checked there.
        if (completed >= 0 && !e.isConnectionLost())
            failOnDataWarning(warned, numbers_, lines_, [this](qsizetype i) { return text(i); });
        if (e.ok()) {
            for (const qsizetype size : std::as_const(sizes_))
                counted(size);
        } else if (e.isConnectionLost() || completed < 0) {
            // The link broke somewhere in the batch: what the server had
            // stored stays, what is missing is added.
            if (!reopen()) {
                s_.fail(numbers_.value(0), lines_.value(0), text(0), e.message);
                throw TLaneStop{};
            }
            for (qsizetype i = 0; i < sizes_.size(); ++i)
                completeInsert(text(i), numbers_[i], lines_[i]);
        } else {
            // The count of completed statements is also the index of the one that failed: with 3
            // completed, entry 3, the fourth, is named. The clamp keeps the index inside the
            // batch.
            const qsizetype k = std::clamp<qsizetype>(completed, 0, sizes_.size() - 1);
            s_.fail(numbers_[k], lines_[k], text(k), e.message);
            throw TLaneStop{};
        }
        batch_.clear();
        starts_.clear();
        sizes_.clear();
        numbers_.clear();
        lines_.clear();
        batchCount_ = 0;
    }

    QByteArray text(qsizetype i) const { return batch_.mid(starts_[i], sizes_[i]); }

    // A statement that ran but stored other values than the script's fails
    // the restore: the first one of the batch is named.
    void failOnDataWarning(const QList<TSqlDataWarning>& warned, const QList<qint64>& numbers,
        const QList<qint64>& lines, const std::function<QByteArray(qsizetype)>& textOf)
    {
        if (warned.isEmpty())
            return;
        const TSqlDataWarning& w = warned.first();
        s_.fail(numbers.value(w.statement), lines.value(w.statement), textOf(w.statement),
            w.warning.message);
        throw TLaneStop{};
    }

    // Runs one INSERT again after a broken link. Error 1062, a duplicate key, means that rows of
    // it are already stored; it is then repeated as INSERT IGNORE, which skips those and adds the
    // others. Any other error, a second loss of the link included, ends the restore.
    void completeInsert(const QByteArray& text, qint64 number, qint64 line)
    {
        int completed = 0;
        QList<TSqlDataWarning> warned;
        TSqlError e = c_.executeBatch({QByteArrayView(text)}, &completed, &warned);
        if (e.code == 1062) {
            QByteArray ignore = text;
            // Position 7, just behind the word and its blank: "INSERT INTO t" becomes "INSERT
            // IGNORE INTO t".
            ignore.insert(qsizetype(std::strlen("INSERT ")), "IGNORE ");
            e = c_.executeBatch({QByteArrayView(ignore)}, &completed, &warned);
        }
        failOnDataWarning(warned, {number}, {line}, [&](qsizetype) { return text; });
        if (!e.ok()) {
            s_.fail(number, line, text, e.message);
            throw TLaneStop{};
        }
        counted(text.size());
    }

    // A new session has lost the settings of the old one, so the session statements must all run
    // again before any further work.
    bool reopen()
    {
        if (!c_.connect().ok())
            return false;
        for (const QString& statement : std::as_const(s_.setup.sessionStatements)) {
            if (!c_.execute(statement).ok())
                return false;
        }
        return true;
    }

    TRestoreLanes::TShared& s_;
    TBackupConnection& c_;
    // A reference to the lane's own copy, which must outlive this object.
    const TScriptSection& section_;
    qint64 index_ = 0;
    qint64 statementNumber_ = 0;
    qint64 line_ = 0;
    qint64 counted_ = 0;
    bool created_ = false;
    bool keysDisabled_ = false;
    QByteArray batch_;
    QList<qsizetype> starts_;  // of each statement in the batch
    QList<qsizetype> sizes_;
    QList<qint64> numbers_;
    QList<qint64> lines_;
    int batchCount_ = 0;
};

}  // namespace

// Sleeps until there is a section, the queue is closed or the lanes are stopped. Stop wins over
// waiting sections, while a closed queue is still emptied. Of sections of 5, 40 and 12 MB the one
// of 40 goes out; among equals, the one handed over first.
bool TRestoreLanes::TShared::take(TScriptSection& section)
{
    std::unique_lock lock(mutex);
    available.wait(lock, [this] { return stop || !waiting.empty() || closed; });
    if (stop || waiting.empty())
        return false;
    // The largest first: the last section to begin is then a short one
    // (of those known; the scan finds them long before the lanes are done).
    auto largest = waiting.begin();
    for (auto i = waiting.begin(); i != waiting.end(); ++i) {
        if (i->end - i->begin > largest->end - largest->begin)
            largest = i;
    }
    section = *largest;
    waiting.erase(largest);
    return true;
}

// The body of a lane's thread. No exception may leave it, as that would terminate the program, so
// unexpected ones are recorded as a failure at the section's beginning.
void TRestoreLanes::TShared::run(int lane)
{
    TBackupConnection& c = *connections[size_t(lane)];
    TScriptSection section;
    while (take(section)) {
        try {
            TSectionRun(*this, c, section).run();
        } catch (const TLaneStop&) {
            break;
        } catch (const std::exception& e) {
            fail(section.statement, section.line, {}, QString::fromUtf8(e.what()));
            break;
        }
    }
    // Counted down under the lock, so that wait() cannot miss the change between its test and its
    // sleep.
    std::lock_guard lock(mutex);
    --running;
    finished.notify_all();
}

TRestoreLanes::TRestoreLanes(TBackupConnection* main, TRestoreLaneSetup setup, int lanes)
    : main_(main), d_(std::make_unique<TShared>()), lanes_(std::max(1, lanes))
{
    d_->setup = std::move(setup);
}

// Belongs before close(): lanes that found the closed queue empty have ended and would not take a
// later section.
void TRestoreLanes::add(const QList<TScriptSection>& sections)
{
    if (sections.isEmpty())
        return;
    {
        std::lock_guard lock(d_->mutex);
        d_->waiting.insert(d_->waiting.end(), sections.begin(), sections.end());
    }
    d_->available.notify_all();
}

void TRestoreLanes::close()
{
    {
        std::lock_guard lock(d_->mutex);
        d_->closed = true;
    }
    d_->available.notify_all();
}

// The threads use the shared state and the connections, so they must be joined before either is
// destroyed.
TRestoreLanes::~TRestoreLanes()
{
    stop();
}

// With the queue already closed, no more lanes open than there are sections: 4 lanes and 2
// sections give 2 connections. With none, no thread starts and wait() answers true at once.
bool TRestoreLanes::start(QString* reason)
{
    // While sections still come, their number is not known yet.
    int lanes = lanes_;
    {
        std::lock_guard lock(d_->mutex);
        if (d_->closed)
            lanes = int(std::min<qsizetype>(lanes_, qsizetype(d_->waiting.size())));
    }
    for (int i = 0; i < lanes; ++i) {
        TSqlError e;
        std::unique_ptr<TBackupConnection> c = main_->clone(&e);
        if (c && e.ok())
            e = c->useDatabase(main_->database());
        for (qsizetype k = 0; c && e.ok() && k < d_->setup.sessionStatements.size(); ++k)
            e = c->execute(d_->setup.sessionStatements[k]);
        if (!c || !e.ok()) {
            *reason = e.message;
            // All connections are made before any thread runs, so giving up here leaves the
            // database untouched by the lanes.
            d_->connections.clear();
            return false;
        }
        d_->connections.push_back(std::move(c));
    }
    // Must be set before the first thread starts, since a lane with nothing to do may count itself
    // out immediately.
    d_->running = lanes;
    for (int i = 0; i < lanes; ++i)
        d_->threads.emplace_back([this, i] { d_->run(i); });
    return true;
}

// True says only that no lane runs any more, not that the restore succeeded; failure() tells that.
bool TRestoreLanes::wait(int ms)
{
    std::unique_lock lock(d_->mutex);
    return d_->finished.wait_for(
        lock, std::chrono::milliseconds(ms), [this] { return d_->running == 0; });
}

// Can be called repeatedly, as the threads are forgotten once joined. It records no failure, so
// the caller must remember that it stopped the lanes itself.
void TRestoreLanes::stop()
{
    {
        std::lock_guard lock(d_->mutex);
        d_->stop = true;
    }
    d_->available.notify_all();
    // Joined without holding the mutex: a lane needs it to count itself out, and both sides would
    // wait forever.
    for (std::thread& t : d_->threads) {
        if (t.joinable())
            t.join();
    }
    d_->threads.clear();
}

qint64 TRestoreLanes::bytesDone() const
{
    return d_->bytes;
}

// INSERTs count once their whole batch has succeeded, so the number moves in steps.
qint64 TRestoreLanes::statementsRun() const
{
    return d_->statements;
}

std::optional<TRestoreLaneFailure> TRestoreLanes::failure() const
{
    std::lock_guard lock(d_->mutex);
    return d_->failure;
}

}  // namespace tb
