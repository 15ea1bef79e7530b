// The restore half of TCustomBackupRestorer: runs a script of any size,
// read and split one block ahead by a worker thread while the statements
// of the current block execute.

#include "automation/BackupLog.h"
#include "automation/CustomBackupRestorer.h"
#include "automation/ProgressTicker.h"
#include "automation/RestoreScratch.h"
#include "automation/RestoreSplitter.h"
#include "automation/RestoreStatement.h"
#include "automation/ScriptBlockReader.h"
#include "automation/ScriptEndMarker.h"
#include "automation/ScriptOutput.h"
#include "automation/ScriptPrecheck.h"

#include "foundation/Exception.h"
#include "foundation/ScopeGuard.h"

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryFile>
#include <QtCore/QThread>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include <zlib.h>

namespace tb {

namespace {

// In characters. logStatementError drops the whole log once its messages and statements pass this.
constexpr qsizetype kExecuteLogLimit = 67108863;
// A run of INSERT statements sent in one round trip: at most this many, of
// at most this many characters (ours are at most 524288 each), well below
// the server's default packet limit of 16 MB.
constexpr qsizetype kRunStatements = 8;
// 4194304 characters, exactly eight statements of 524288. A single longer statement still goes, as
// a run of one.
constexpr qsizetype kRunChars = 4 << 20;

// The table a CREATE TABLE or an INSERT names, unquoted;
// empty for other statements.
QString tableOf(const QString& statement, bool insert)
{
    static const QRegularExpression insertInto(
        QStringLiteral("^INSERT\\s+(?:IGNORE\\s+)?INTO\\s+(`(?:[^`]|``)+`|[\\w$]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createTable(
        QStringLiteral("^CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(`(?:[^`]|``)+`|[\\w$]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Both patterns are anchored, so the statement must begin with the keyword: leading blanks
    // have to be trimmed by the caller.
    const QRegularExpressionMatch m = (insert ? insertInto : createTable).match(statement);
    if (!m.hasMatch())
        return {};
    QString name = m.captured(1);
    // The outer quotes go first, then the doubled ones are halved: `a``b` becomes a`b.
    if (name.startsWith(u'`'))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
    return name;
}

// INSERT IGNORE does not match, since INTO must follow at once. Such a statement is therefore not
// joined into a run, and the repair in executeStatement that puts IGNORE in is not applied to it
// twice.
bool startsWithInsert(const QString& statement)
{
    static const QRegularExpression insertInto(
        QStringLiteral("^INSERT\\s+INTO\\s"), QRegularExpression::CaseInsensitiveOption);
    return insertInto.match(statement).hasMatch();
}

// One block's statements, handed from the worker to the executing thread.
struct TStatementBlock {
    QStringList statements;
    QList<qsizetype> lines;  // where each statement begins
    // Byte positions of the block in the file. Progress starts again from begin with each block,
    // which ends the drift of the estimate made within a block.
    qint64 begin = 0;
    qint64 end = 0;
    // Set when the reader returned empty text, so this block carries no statements of its own.
    bool last = false;  // the script ended with this block
    bool decodeError = false;  // bytes up to this block's end were not valid text
    // Not empty when reading or splitting threw; the worker hands such a block over and ends.
    QString error;
};

const QString kLost =
    QStringLiteral("Lost connection to the MySQL server, and it could not be reopened");

// The start of a statement on one line, for messages.
QString statementHead(const QString& statement)
{
    // Cut before the blanks are collapsed, so a statement of a megabyte costs no more here than a
    // short one.
    QString head = statement.left(160).simplified();
    if (statement.size() > 160)
        head += QStringLiteral("...");
    return head;
}

// The read-ahead worker: reads and splits the next block while the current
// one executes. At most one finished block waits, so two blocks are held at
// most. The splitter belongs to the worker while it runs.
class TReadAheadWorker {
public:
    TReadAheadWorker(TScriptBlockReader& reader, TRestoreSplitter& splitter)
        : reader_(reader), splitter_(splitter), thread_([this] { run(); })
    {
    }
    // May run while the worker waits for the slot to empty, as when a failed statement ends the
    // restore early. stop_ releases that wait, and the join makes sure that the reader and the
    // splitter are no longer in use when their owner goes on.
    ~TReadAheadWorker()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // Waits for the next block and empties the slot, which lets the worker hand over the one after
    // it. It must not be called again after a block with last or error set: the worker has ended
    // by then and the wait would not return.
    TStatementBlock take()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ready_.has_value(); });
        TStatementBlock block = std::move(*ready_);
        ready_.reset();
        changed_.notify_all();
        return block;
    }

private:
    void run()
    {
        for (;;) {
            TStatementBlock block;
            try {
                const QString text = reader_.next(&block.begin, &block.end);
                block.last = text.isEmpty();
                block.decodeError = reader_.hadDecodeError();
                if (!block.last)
                    splitter_.feed(text, block.statements, &block.lines);
            } catch (const std::exception& e) {
                // An exception that left the thread function would end the program, so it travels
                // to the executing thread as text in the block.
                block.error = QString::fromStdString(e.what());
            }
            const bool done = block.last || !block.error.isEmpty();
            // Reading and splitting are done before the lock is taken, so take() can fetch the
            // waiting block while the next one is being prepared.
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || !ready_.has_value(); });
            if (stop_)
                return;
            ready_ = std::move(block);
            changed_.notify_all();
            if (done)
                return;
        }
    }

    TScriptBlockReader& reader_;
    TRestoreSplitter& splitter_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<TStatementBlock> ready_;
    bool stop_ = false;
    // Declared last so that the mutex, the condition and the slot exist before run() starts to use
    // them.
    std::thread thread_;
};

}  // namespace

// Calls may nest: several scripts between one outer RestoreBegin and RestoreEnd form a single
// restore, with one splitter, one error count and one scratch database. Only the outermost pair
// does the work.
void TCustomBackupRestorer::RestoreBegin()
{
    if (++restoreLevel_ == 1)
        DoRestoreBegin();
}

void TCustomBackupRestorer::RestoreEnd()
{
    // A surplus RestoreEnd is ignored; a negative level would keep the next RestoreBegin from
    // reaching 1 and starting.
    if (restoreLevel_ <= 0)
        return;
    if (--restoreLevel_ == 0)
        DoRestoreEnd();
}

// Resets the state the scripts of one restore share, then decides how the target is to be cleared.
// An exception is turned into an error message here rather than passed on, so the matching
// RestoreEnd still runs and gives back the scratch database, the engine handler and the monitor
// setting.
void TCustomBackupRestorer::DoRestoreBegin()
{
    result_ = broNone;
    operation_ = wzrdRestorePerformed;
    setupDone_ = false;
    noSaveExecuteLog_ = false;
    statementErrors_ = 0;
    statementsRun_ = 0;
    statementNumber_ = 0;
    createdTables_.clear();
    keysTable_.clear();
    lastScriptMarked_ = true;
    possiblyIncomplete_ = false;
    executeLog_.clear();
    executeLogChars_ = 0;
    sessionStatements_.clear();
    errorList_.clear();
    splitter_ = std::make_unique<TRestoreSplitter>();
    clearPending_ = false;
    clearMode_ = TClearMode::None;
    unprotectedReason_.clear();
    restoreTarget_ = connection_->database();
    try {
        connection_->setMonitorIgnored(ignoreSqlMonitor_);
        if (progress_)
            progress_->start(QStringLiteral("Executing restore script statements"), 0);
        if (connection_->isLocalServer() && engineMemory_) {
            engineHandler_ = std::make_unique<TTableEngineHandler>(engineMemory_, restoreTarget_);
            engineHandler_->BeginSaveEngine();
            if (ensureConnected())
                connection_->execute(QStringLiteral("FLUSH TABLES"));
        }
        // Without ClearDatabase the mode stays None and the script runs over the existing tables.
        // With it, a scratch database takes the restored tables until finishRestore swaps them in;
        // failing that, clearPending_ leaves the clearing to DoRestoreScript.
        if (restoreSettings_.ClearDatabase && !restoreTarget_.isEmpty()) {
            if (!ensureConnected())
                throw Exception(kLost);
            scratch_ = std::make_unique<TRestoreScratch>(connection_);
            if (scratch_->create(&unprotectedReason_)) {
                clearMode_ = TClearMode::Scratch;
            } else {
                // The database is cleared only once the whole script has
                // been checked, and the restore confirmed.
                scratch_.reset();
                clearMode_ = TClearMode::Unprotected;
                clearPending_ = true;
                backupLogWarning(
                    QStringLiteral("No scratch database for the restore: ") + unprotectedReason_,
                    QStringLiteral("TCustomBackupRestorer.RestoreBegin()"));
            }
        }
    } catch (const std::exception& e) {
        AddErrorMsg(ExceptionText(e));
        backupLogError(errorList_.last(), QStringLiteral("TCustomBackupRestorer.RestoreBegin()"));
    }
}

QString TCustomBackupRestorer::targetText() const
{
    return QStringLiteral("The database \"%1\" was left as it was").arg(restoreTarget_);
}

bool TCustomBackupRestorer::confirm(const QString& question)
{
    // Without a confirmation object the answer is no, so an unattended run neither clears an
    // unprotected database nor swaps in a script that lacks its marker.
    return confirmation_ && confirmation_->confirmRestore(question);
}

// The order matters. The splitter's remainder may still hold rows, so it runs first; the keys of
// the last loaded table are built next; only then can finishRestore judge the outcome and swap the
// tables. The monitor setting is put back after the last statement of the restore.
void TCustomBackupRestorer::DoRestoreEnd()
{
    // A last statement without delimiter, perhaps begun in an earlier file.
    if (splitter_ && result_ != broCancelled && result_ != broWasError) {
        try {
            QStringList rest;
            QList<qsizetype> lines;
            bool unclosed = false;
            splitter_->finish(rest, &lines, &unclosed);
            // With a scratch database an open string or comment stops the restore, because the
            // target can still keep its own tables. In place the remainder is sent as it is and
            // the server's answer decides.
            if (clearMode_ == TClearMode::Scratch && unclosed) {
                stopAt(lines.value(0), rest.value(0),
                    QStringLiteral("the script ends inside this statement: it was cut short"));
            } else {
                for (qsizetype i = 0; i < rest.size() && result_ != broWasError; ++i)
                    runStatement(rest[i], lines.value(i));
            }
        } catch (const std::exception& e) {
            AddErrorMsg(ExceptionText(e));
            backupLogError(errorList_.last(),
                QStringLiteral("TCustomBackupRestorer.DoRestoreEnd.RestoreExecSQL()"));
        }
    }
    splitter_.reset();
    try {
        // A failure here is caught on its own so that finishRestore still runs and discards the
        // scratch database.
        enableKeys();
    } catch (const std::exception& e) {
        AddErrorMsg(ExceptionText(e));
    }
    finishRestore();
    if (engineHandler_)
        engineHandler_->EndSaveEngine();
    engineHandler_.reset();
    connection_->setMonitorIgnored(false);
    if (progress_)
        progress_->finish();
}

// The outcome of the whole restore: nothing run is a failure; a script
// without end marker is possibly incomplete; with a scratch database the
// target gets the restored tables now, or keeps its own.
void TCustomBackupRestorer::finishRestore()
{
    const bool ran = result_ != broCancelled && result_ != broWasError;
    if (ran && statementsRun_ == 0)
        AddErrorMsg(QStringLiteral("Nothing to restore: the script holds no statement"));
    // Tested again because the message just above may have changed result_.
    const bool complete = result_ != broCancelled && result_ != broWasError;
    if (complete && !lastScriptMarked_) {
        const QString text = QStringLiteral("The script has no end marker: it may be incomplete");
        // In place the tables have already been changed, so a missing marker can only be noted.
        // With a scratch database there is still a choice, and the user is asked before anything
        // is replaced.
        if (clearMode_ != TClearMode::Scratch) {
            possiblyIncomplete_ = true;
            if (errorList_.size() < 100)
                errorList_ << text;
        } else if (confirm(text
                       + QStringLiteral(" (cut short when it was written or copied). Replace "
                                        "the tables of \"%1\" with what it holds?")
                             .arg(restoreTarget_))) {
            possiblyIncomplete_ = true;
        } else {
            AddErrorMsg(text);
        }
    }
    if (!scratch_)
        return;
    if (result_ != broCancelled && result_ != broWasError) {
        if (progress_)
            progress_->setText(
                QStringLiteral("Replacing the tables of \"%1\"").arg(restoreTarget_));
        QString reason;
        QStringList notes;
        // A swap that succeeds may still bring notes. Each one counts as a failed statement, so
        // RestoreScript returns false although the tables were replaced.
        if (scratch_->swapIn(&reason, &notes)) {
            for (const QString& note : std::as_const(notes)) {
                ++statementErrors_;
                executeLog_ << note;
                if (errorList_.size() < 100)
                    errorList_ << note;
            }
        } else {
            AddErrorMsg(QStringLiteral("The restored tables could not replace those of the "
                                       "database: ")
                + reason);
        }
    }
    // Done after a swap as well as after a failure, a refusal or a cancel, so that the scratch
    // database is given up on each of these ways.
    scratch_->discard();
    scratch_.reset();
    if (result_ == broCancelled || result_ == broWasError) {
        if (errorList_.size() < 100)
            errorList_ << targetText();
    }
}

// Runs one script as a restore of its own, or as a part of the restore an outer RestoreBegin
// opened. In the second case a last statement without delimiter waits for the outer RestoreEnd or
// the next script, so the value returned here does not cover it.
bool TCustomBackupRestorer::RestoreScript(QIODevice* stream)
{
    RestoreBegin();
    // Taken after RestoreBegin, which sets the count to zero for a new restore. Inside an outer
    // restore it holds the failures of earlier scripts, which must not make this one fail.
    const int errorsBefore = statementErrors_;
    bool ok = false;
    try {
        ok = DoRestoreScript(stream);
    } catch (const std::exception& e) {
        AddErrorMsg(QString::fromStdString(e.what()));
        backupLogError(
            errorList_.last(), QStringLiteral("TCustomBackupRestorer.RestoreScript(TStream)"));
    }
    RestoreEnd();  // the outermost one runs a last statement left without delimiter
    return ok && statementErrors_ == errorsBefore && result_ != broWasError
        && result_ != broCancelled;
}

bool TCustomBackupRestorer::RestoreScript(const QString& fileName)
{
    lastOperationFileName_ = fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // Counted as a failed step so that the outcome is never plain success.
        RestoreBegin();
        AddErrorMsg(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
        backupLogError(errorList_.last(),
            QStringLiteral("TCustomBackupRestorer.RestoreScript(File:%1)").arg(fileName));
        RestoreEnd();
        return false;
    }
    return RestoreScript(static_cast<QIODevice*>(&file));
}

bool TCustomBackupRestorer::RestoreScript(const QStringList& script)
{
    QTemporaryFile file;
    if (!file.open()) {
        backupLogError(
            file.errorString(), QStringLiteral("TCustomBackupRestorer.RestoreScript(TStringList)"));
        return false;
    }
    file.write(script.join(QStringLiteral("\r\n")).toUtf8());
    // The script is opened a second time by its name, and that second file would not see bytes
    // still held in this one's buffer. The temporary file has to live until the restore returns.
    file.flush();
    const bool ok = RestoreScript(file.fileName());
    return ok;
}

bool TCustomBackupRestorer::RestoreScriptWithSampleData()
{
    QFile resource(QStringLiteral(":/DEFAULTDBSCRIPT"));
    if (!resource.open(QIODevice::ReadOnly)) {
        RestoreBegin();
        AddErrorMsg(QStringLiteral("The sample database script is missing from the program"));
        RestoreEnd();
        return false;
    }
    return RestoreCompressedScript(resource.readAll());
}

// Inflates the whole script into memory and restores it from there. The data is checked to its end
// before the first statement runs, so damaged data changes no table.
bool TCustomBackupRestorer::RestoreCompressedScript(const QByteArray& zlibData)
{
    QByteArray script;
    z_stream z{};
    bool ok = inflateInit(&z) == Z_OK;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zlibData.constData()));
    z.avail_in = uInt(zlibData.size());
    int rc = Z_OK;
    // Ends with ok set only at Z_STREAM_END. Data that was cut short makes inflate return
    // Z_BUF_ERROR when it can get no further, which clears ok.
    while (ok && rc == Z_OK) {
        char chunk[65536];
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        ok = rc == Z_OK || rc == Z_STREAM_END;
        // avail_out is what inflate left unused: a script of 100000 bytes adds 65536 bytes in the
        // first round and 34464 in the second.
        script.append(chunk, qsizetype(sizeof chunk - z.avail_out));
    }
    inflateEnd(&z);
    if (!ok) {
        RestoreBegin();
        AddErrorMsg(QStringLiteral("The compressed script is damaged"));
        RestoreEnd();
        return false;
    }
    QBuffer buffer(&script);
    buffer.open(QIODevice::ReadOnly);
    // A zlib stream that inflated to its end is whole: its checksum says so.
    const bool checkMarker = restoreSettings_.CheckEndMarker;
    restoreSettings_.CheckEndMarker = false;
    // Puts the setting back on each way out, an exception included, since later restores read it
    // too.
    const TScopeExit putBack([&] { restoreSettings_.CheckEndMarker = checkMarker; });
    RestoreScript(&buffer);
    return IsSuccessful();
}

// Runs one script within an open restore. If clearing is pending, the script is checked and the
// user asked before any table is dropped. Then restoreInSections may take the whole script;
// otherwise the worker reads and splits blocks while this thread executes them. False means that
// the restore stopped, while statements that failed in place show only in statementErrors_.
bool TCustomBackupRestorer::DoRestoreScript(QIODevice* stream)
{
    // An earlier script of the same restore was cancelled or failed, so the ones after it are not
    // run.
    if (result_ == broCancelled || result_ == broWasError)
        return false;
    try {
        // Overwritten by each script, so finishRestore judges the marker of the last one run.
        lastScriptMarked_ = !restoreSettings_.CheckEndMarker
            || scriptHasEndMarker(stream, restoreSettings_.FileCharset);
        if (clearPending_) {
            // No scratch database: the script must prove itself before the
            // database is cleared, and the user must accept the risk.
            const QString fault = precheckScript(
                stream, restoreSettings_.FileCharset, restoreSettings_.CheckEndMarker);
            if (!fault.isEmpty()) {
                AddErrorMsg(fault);
                AddErrorMsg(QStringLiteral("Nothing was changed in the database \"%1\"")
                                .arg(restoreTarget_));
                return false;
            }
            const QString risk =
                QStringLiteral("The database \"%1\" cannot be protected during the restore: "
                               "the account may not create a database on the server (%2). "
                               "Its tables are dropped first, and a statement that fails "
                               "later leaves it incomplete.")
                    .arg(restoreTarget_, unprotectedReason_);
            if (!confirm(risk
                    + QStringLiteral(" The script was checked and looks complete. "
                                     "Restore anyway?"))) {
                AddErrorMsg(risk);
                AddErrorMsg(QStringLiteral("The restore was not confirmed: nothing was changed"));
                return false;
            }
            // Reset before the drop, so a second script of the same restore adds to the tables of
            // the first instead of dropping them.
            clearPending_ = false;
            DeleteAllDatabaseTables();
        }
        bool handled = false;
        const bool inSections = restoreInSections(stream, &handled);
        // When the script was not taken, the reader below begins again at its start.
        if (handled)
            return inSections;
        TScriptBlockReader reader(stream, restoreSettings_.FileCharset);
        if (!reader.isValid()) {
            AddErrorMsg(QStringLiteral("The script's encoding cannot be read"));
            return false;
        }
        if (progress_) {
            progress_->start(QStringLiteral("Executing restore script statements"), reader.size());
            progress_->setPosition(0);
        }
        // The splitter outlives this call: a statement left open at the end of one script is
        // continued by the next, or run by DoRestoreEnd.
        if (!splitter_)
            splitter_ = std::make_unique<TRestoreSplitter>();
        const bool protect = clearMode_ == TClearMode::Scratch;
        bool decodeNoted = false;
        // Declared after the reader, so it is destroyed before it: each return and each exception
        // joins the thread while the reader still exists. Until then the splitter must not be used
        // from this thread.
        TReadAheadWorker worker(reader, *splitter_);
        for (;;) {
            TStatementBlock block = worker.take();
            if (!block.error.isEmpty()) {
                AddErrorMsg(QStringLiteral("ParseSQLTextBlock - Error : %1").arg(block.error));
                return false;
            }
            // Tested before the block's statements run. decodeNoted keeps a bad script to one
            // message and one counted error, even when later blocks report the fault again.
            if (block.decodeError && !decodeNoted) {
                const QString text =
                    QStringLiteral("The script is not valid %1 text (between bytes %2 and %3)")
                        .arg(reader.isUtf16() ? QStringLiteral("UTF-16") : QStringLiteral("UTF-8"))
                        .arg(block.begin)
                        .arg(block.end);
                if (protect) {
                    AddErrorMsg(text);
                    return false;
                }
                // In place, the statements before stay; the bad bytes were replaced.
                decodeNoted = true;
                ++statementErrors_;
                executeLog_ << text;
                if (errorList_.size() < 100)
                    errorList_ << text;
            }
            // The last argument is the bytes taken per character, used to estimate the position.
            if (!executeBatch(block.statements, block.lines, block.begin, reader.size(),
                    reader.isUtf16() ? 2 : 1))
                return false;
            if (block.last)
                break;
        }
        if (progress_)
            progress_->setPosition(reader.size());
        // Only an undecided result becomes success, so one set earlier in the restore is kept.
        if (result_ == broNone)
            result_ = broSuccessful;
        return true;
    } catch (const std::exception& e) {
        AddErrorMsg(ExceptionText(e));
        backupLogError(
            errorList_.last(), QStringLiteral("TCustomBackupRestorer.ImportDBDataFromFile)"));
        return false;
    }
}

// Executes the statements of one block, with neighbouring INSERTs into one table grouped into a
// run. False stops the whole restore: the user cancelled, or runInsertRun or runStatement said to
// stop.
bool TCustomBackupRestorer::executeBatch(const QStringList& statements,
    const QList<qsizetype>& lines, qint64 position, qint64 size, int unit)
{
    TProgressTicker ticker(progress_);
    for (qsizetype i = 0; i < statements.size();) {
        const qsizetype end = insertRunEnd(statements, i);
        // An estimate from the text length, held to the file's size. From position 4194304, 1000
        // characters lead to 4195304 in UTF-8 and to 4196304 in UTF-16.
        for (qsizetype k = i; k < end; ++k)
            position = std::min(size, position + statements[k].size() * unit);
        if (ticker.due()) {
            progress_->setPosition(position);
            progress_->setDetail(
                QStringLiteral("%1 bytes out of %2 bytes").arg(position).arg(size));
            if (ticker.tick()) {
                setCancelled();
                return false;
            }
        }
        // A run of one goes through runStatement, which has the repairs for single statements; a
        // CREATE TABLE always takes this way.
        if (end - i > 1 ? !runInsertRun(statements, lines, i, end)
                        : !runStatement(statements[i], lines.value(i)))
            return false;
        i = end;
    }
    return true;
}

// The end of the run of INSERT statements into one table that begins at
// from (from + 1 when the statement there is not one): they go to the
// server in one round trip.
qsizetype TCustomBackupRestorer::insertRunEnd(const QStringList& statements, qsizetype from) const
{
    if (!startsWithInsert(statements[from]))
        return from + 1;
    // Only the first 256 characters are searched, which spares a pattern match over a statement of
    // half a megabyte. Without a name there is no run.
    const QString table = tableOf(statements[from].left(256), true);
    if (table.isEmpty())
        return from + 1;
    qsizetype end = from + 1, chars = statements[from].size();
    while (end < statements.size() && end - from < kRunStatements) {
        const QString& next = statements[end];
        // The next statement is added before the test, so the limit covers the run with it
        // included: with statements of 1500000 characters the third would make 4500000, above
        // 4194304, and the run ends after two.
        chars += next.size();
        if (chars > kRunChars || !startsWithInsert(next) || tableOf(next.left(256), true) != table)
            break;
        ++end;
    }
    return end;
}

// Sends statements from up to, but not including, to in one batch and sorts out the result. Data
// warnings are dealt with first, as failures of statements that did run. Then there are three
// ways: all ran; the connection was lost, and each statement is repeated singly; or one statement
// failed, and the rest after it is sent as a new batch. False stops the restore.
bool TCustomBackupRestorer::runInsertRun(
    const QStringList& statements, const QList<qsizetype>& lines, qsizetype from, qsizetype to)
{
    QStringList texts;
    QList<QByteArray> bytes;
    for (qsizetype k = from; k < to; ++k) {
        texts << stripStatementComments(statements[k]);
        bytes << texts.last().toUtf8();
    }
    // The views point into bytes, so that list is filled completely first and must stay unchanged
    // until the batch has been executed.
    const QList<QByteArrayView> batch(bytes.cbegin(), bytes.cend());
    TSqlError e;
    int completed = 0;
    QList<TSqlDataWarning> warned;
    try {
        // One call is enough, since insertRunEnd puts only INSERTs into the same table in a run.
        maintainKeys(statements[from]);
        if (!ensureConnected())
            throw Exception(kLost);
        if (!setupDone_)
            runConnectionSetup();
        e = connection_->executeBatch(batch, &completed, &warned);
    } catch (const std::exception& ex) {
        // Nothing of the run was counted yet, so this makes the message name its first statement.
        ++statementNumber_;
        stopAt(lines.value(from), statements[from], ExceptionText(ex));
        return false;
    }
    if (completed >= 0 && !e.isConnectionLost()) {
        // Statements that ran but stored other values than the script's
        // fail; the server ran the ones after them all the same.
        const qint64 before = statementNumber_;
        for (const TSqlDataWarning& w : std::as_const(warned)) {
            const qsizetype k = from + w.statement;
            // w.statement counts from 0 within the run: with 40 statements before it, a warning on
            // index 2 is reported as statement 43.
            statementNumber_ = before + w.statement + 1;
            lastError_ = w.warning.message;
            logStatementError(w.warning, texts[w.statement]);
            if (!statementFailed(statements[k], lines.value(k))) {
                statementsRun_ += w.statement + 1;
                return false;
            }
        }
        // The number was moved only for the messages; the counting below starts from the value
        // before the run.
        statementNumber_ = before;
    }
    if (e.ok()) {
        statementNumber_ += to - from;
        statementsRun_ += to - from;
        return true;
    }
    if (e.isConnectionLost() || completed < 0) {
        // The link broke somewhere in the run: each statement again, the
        // rows the server had stored kept.
        reopenConnection();
        for (qsizetype k = from; k < to; ++k) {
            // The last argument says that the rows may be there already, so executeStatement
            // answers a duplicate key with INSERT IGNORE instead of a failure.
            if (!runStatement(statements[k], lines.value(k), true))
                return false;
        }
        return true;
    }
    // completed is the index of the failed statement within the run. With from = 10, to = 18 and
    // completed = 3 the failed one is 13, the counters grow by 4, and 14 to 17 are sent again. The
    // clamp keeps the index inside the run.
    const qsizetype failed = from + std::clamp<qsizetype>(completed, 0, to - from - 1);
    statementNumber_ += failed - from + 1;
    statementsRun_ += failed - from + 1;
    lastError_ = e.message;
    logStatementError(e, texts[failed - from]);
    if (!statementFailed(statements[failed], lines.value(failed)))
        return false;
    // Each further call begins at least one statement later, so the depth is bounded by the length
    // of the run.
    return failed + 1 >= to || runInsertRun(statements, lines, failed + 1, to);
}

// A table this restore created loads its rows with its non-unique keys
// disabled (MyISAM, Aria); they are built once, by sorting, when the next
// statement is not one of its rows. Other engines ignore both statements.
void TCustomBackupRestorer::maintainKeys(const QString& statement)
{
    // Trimmed because the patterns in tableOf are anchored at the start.
    const QString start = statement.left(256).trimmed();
    const QString created = tableOf(start, false);
    if (!created.isEmpty())
        createdTables_.insert(created);
    const QString into = tableOf(start, true);
    // Also true when both are empty: a statement that is no INSERT costs nothing while no keys are
    // disabled.
    if (into == keysTable_)
        return;
    // At most one table has its keys disabled at a time. After CREATE of t and u, the first INSERT
    // into t disables the keys of t; the first into u builds those of t and then disables those of
    // u.
    enableKeys();
    if (into.isEmpty() || !createdTables_.contains(into))
        return;
    // keysTable_ is set only when the server accepted the statement. After a refusal the rows load
    // with the keys in place, which is slower but no error.
    if (ensureConnected()
        && connection_
               ->execute(QStringLiteral("ALTER TABLE %1 DISABLE KEYS")
                             .arg(QString::fromUtf8(quoteIdentifier(into))))
               .ok())
        keysTable_ = into;
}

void TCustomBackupRestorer::enableKeys()
{
    if (keysTable_.isEmpty())
        return;
    const QString sql = QStringLiteral("ALTER TABLE %1 ENABLE KEYS")
                            .arg(QString::fromUtf8(quoteIdentifier(keysTable_)));
    // Emptied before the statement runs, so a failure is not tried again by the next maintainKeys
    // or by DoRestoreEnd.
    keysTable_.clear();
    // The exception ends the restore even in place, where an ordinary failed statement does not:
    // runStatement and runInsertRun catch it and stop.
    if (!executeStatement(sql))
        throw Exception(QStringLiteral("The keys of a table could not be built: ") + lastError_);
}

// Uses statementNumber_ as it stands, so runStatement and runInsertRun move it to the failed
// statement before they come here.
void TCustomBackupRestorer::stopAt(qsizetype line, const QString& statement, const QString& why)
{
    AddErrorMsg(QStringLiteral("The restore stopped at statement %1 (line %2): %3")
                    .arg(statementNumber_)
                    .arg(line)
                    .arg(why));
    AddErrorMsg(QStringLiteral("Error statement: \"%1\"").arg(statementHead(statement)));
}

// One statement of the script; false when the restore must stop here: a
// failed statement with a scratch database (the target will not be
// replaced, so there is no point going on), or a connection lost for good.
bool TCustomBackupRestorer::runStatement(
    const QString& statement, qsizetype line, bool maybeApplied)
{
    ++statementNumber_;
    bool ok = false;
    try {
        // Comes before the statement itself, which may need the keys of the previous table built,
        // and inside the try because building them can throw.
        maintainKeys(statement);
        ok = executeStatement(statement, maybeApplied);
    } catch (const std::exception& e) {
        stopAt(line, statement, ExceptionText(e));
        return false;
    }
    return ok || statementFailed(statement, line);
}

// Decides what a failure means, after logStatementError has counted it and lastError_ has been
// set. In place, failures 1 to 10 are named in the error list and later ones are only counted; the
// list also stays within 100 entries.
bool TCustomBackupRestorer::statementFailed(const QString& statement, qsizetype line)
{
    if (clearMode_ == TClearMode::Scratch) {
        stopAt(line, statement, lastError_);
        return false;
    }
    // In place the restore goes on; the first failures are named.
    if (statementErrors_ <= 10 && errorList_.size() < 100)
        errorList_ << QStringLiteral("Statement %1 (line %2) failed: %3 - \"%4\"")
                          .arg(statementNumber_)
                          .arg(line)
                          .arg(lastError_, statementHead(statement));
    return true;
}

bool TCustomBackupRestorer::ensureConnected()
{
    return connection_->isConnected() || reopenConnection();
}

bool TCustomBackupRestorer::reopenConnection()
{
    TSqlError e;
    // Four attempts with a pause of 300 ms before each but the first, so the pauses add at most
    // 900 ms to the time the attempts take.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0)
            QThread::msleep(300);
        e = connection_->connect();
        if (e.ok()) {
            // A new session: the set-up and the script's own session settings again.
            runConnectionSetup();
            // Settings such as the script's own SET statements end with the old session; without
            // them the remaining statements would run under other rules than those before. Their
            // results are not looked at.
            for (const QString& statement : std::as_const(sessionStatements_))
                connection_->execute(statement);
            return true;
        }
    }
    backupLogError(e.message, QStringLiteral("TCustomBackupRestorer.EnsureConnected()"));
    return false;
}

void TCustomBackupRestorer::runConnectionSetup()
{
    // One statement a line. A line that fails is logged and the others still run, so a refused
    // setting does not stop the restore.
    for (const QString& line : GetConnectionSetupSQL().split(QStringLiteral("\r\n"))) {
        if (!line.trimmed().isEmpty()) {
            const TSqlError e = connection_->execute(line);
            if (!e.ok())
                backupLogError(
                    e.message, QStringLiteral("TCustomBackupRestorer.EnsureConnected()"));
        }
    }
    // Fresh tables of a dump in the scratch database: their unique keys
    // need no check row by row (the dump's own header asks the same).
    if (clearMode_ == TClearMode::Scratch)
        connection_->execute(QStringLiteral("SET UNIQUE_CHECKS=0"));
    // reopenConnection comes through here too, so executeStatement does not repeat the set-up
    // after a new connection.
    setupDone_ = true;
}

void TCustomBackupRestorer::rememberSessionStatement(const QString& statement)
{
    // Holds up to 1000 different statements, in the order they first ran, for reopenConnection to
    // run again.
    if (sessionStatements_.size() < 1000 && !sessionStatements_.contains(statement))
        sessionStatements_ << statement;
}

// Runs one statement and repairs what it can. Each repair changes the statement or the connection
// and goes round the loop again; the three flags allow each kind once, so a statement is sent at
// most four times. False means that the failure is counted, logged and in lastError_; a connection
// that cannot be reopened is thrown instead. maybeApplied tells that an earlier attempt may have
// stored rows already.
bool TCustomBackupRestorer::executeStatement(QString statement, bool maybeApplied)
{
    statement = stripStatementComments(statement);
    if (statement.isEmpty())
        return true;
    // Counted after the test for an empty statement, so a script of comments alone ends as nothing
    // to restore.
    ++statementsRun_;
    if (clearMode_ == TClearMode::Scratch && isUseStatement(statement)) {
        // The restore goes into the chosen database, never another one.
        backupLogWarning(QStringLiteral("Not followed: ") + statement,
            QStringLiteral("TCustomBackupRestorer.RestoreScriptFromFile()"));
        return true;
    }
    const bool isCreateTable = isCreateTableStatement(statement);
    // Given the statement before the engine is replaced below, so it sees the engine the script
    // names.
    if (engineHandler_ && isCreateTable)
        engineHandler_->SaveEngine(statement);
    // ENGINE=InnoDB becomes ENGINE=MyISAM; a statement that names another engine stays as it is.
    if (restoreSettings_.ForceChangeEngineToMyIsam && isCreateTable)
        statement.replace(QLatin1String("=InnoDB"), QLatin1String("=MyISAM"));
    bool repaired = false;
    bool reconnected = false;
    bool completing = false;
    for (;;) {
        if (!ensureConnected())
            throw Exception(kLost);
        if (!setupDone_)
            runConnectionSetup();
        TSqlError dataWarning;
        const TSqlError e = connection_->executeWatched(statement, &dataWarning);
        // Not tried again: the rows are stored already, and a second run would store them twice or
        // meet duplicate keys.
        if (e.ok() && !dataWarning.ok()) {
            // It ran, but what it stored is not what the script holds.
            lastError_ = dataWarning.message;
            logStatementError(dataWarning, statement);
            return false;
        }
        if (e.ok()) {
            // Remembered only after it ran, so a setting the server refused is not sent again with
            // each new connection.
            if (isSessionStatement(statement))
                rememberSessionStatement(statement);
            return true;
        }
        // Once per statement. If the connection breaks again on the same statement, that counts as
        // its failure, which keeps a statement that brings the server down from being repeated
        // without end.
        if (e.isConnectionLost() && !reconnected) {
            // The connection went away (killed, timed out, server restarted):
            // open a new one and run the statement again.
            reconnected = true;
            if (!reopenConnection())
                throw Exception(kLost);
            continue;
        }
        // Repeated only when FixKeyTooLong reports that it could help. The flag is shared with the
        // repair of table options below, so a statement gets one of the two.
        if (!repaired && e.message.contains(QLatin1String("Specified key was too long"))
            && FixKeyTooLong(statement)) {
            repaired = true;
            continue;
        }
        if (!repaired && isCreateTable && isCreateOptionsError(e)) {
            const QString plain = withoutTableOptions(statement);
            // An empty text means that there is no form without options to try, and the error is
            // then reported.
            if (!plain.isEmpty()) {
                backupLogWarning(
                    QStringLiteral("%1; the table is created without its options").arg(e.message),
                    QStringLiteral("TCustomBackupRestorer.RestoreScriptFromFile()"));
                statement = plain;
                repaired = true;
                continue;
            }
        }
        // Error 1062 is a duplicate key. Without a broken connection it is a fault in the script's
        // rows and must be reported, hence the test of reconnected and maybeApplied.
        if ((reconnected || maybeApplied) && e.code == 1062 && !completing
            && startsWithInsert(statement)) {
            // The connection broke while this INSERT ran: part or all of it
            // may have been stored. Add what is missing.
            backupLogWarning(
                QStringLiteral("The statement was partly applied before the connection was "
                               "lost; the missing rows are added"),
                QStringLiteral("TCustomBackupRestorer.RestoreScriptFromFile()"));
            // INTO is sure to be found, since startsWithInsert matched: INSERT INTO `t` becomes
            // INSERT IGNORE INTO `t`, and the server passes over the rows it already has.
            statement.insert(statement.indexOf(QLatin1String("INTO"), 0, Qt::CaseInsensitive),
                QStringLiteral("IGNORE "));
            completing = true;
            continue;
        }
        if (e.code == 1065)  // the statement held only comments
            return true;
        lastError_ = e.message;
        logStatementError(e, statement);
        return false;
    }
}

// Counts the failure first, whether or not its text is kept, because the outcome of the restore
// rests on statementErrors_.
void TCustomBackupRestorer::logStatementError(const TSqlError& error, const QString& statement)
{
    ++statementErrors_;
    const QString errorStatement = QStringLiteral("Error statement: \"%1\"").arg(statement);
    if (!noSaveExecuteLog_) {
        executeLog_ << error.message;
        executeLogChars_ += error.message.size();
        // The log is dropped whole rather than cut, and further failures are no longer added to it
        // until the next restore begins. They are still counted and still go to the backup log.
        if (executeLogChars_ > kExecuteLogLimit) {
            noSaveExecuteLog_ = true;
            executeLog_.clear();
        } else {
            executeLog_ << errorStatement;
            executeLogChars_ += errorStatement.size();
        }
    }
    backupLogError(error.message,
        QStringLiteral("TCustomBackupRestorer.RestoreScriptFromFile(%1)")
            .arg(errorStatement.left(512)));
}

// Empties the target when no scratch database protects it. DoRestoreScript calls it only after the
// script passed its check and the user agreed. A table that cannot be dropped is logged and the
// others are still tried.
void TCustomBackupRestorer::DeleteAllDatabaseTables()
{
    const QString tag = QStringLiteral("TCustomBackupRestorer.DeleteAllDatabaseTables");
    if (!ensureConnected())
        throw Exception(kLost);
    // Run before the first drop, so the session settings hold for the drops as well.
    runConnectionSetup();
    TSqlRows rows;
    const TSqlError listed = connection_->select(QStringLiteral("SHOW FULL TABLES"), &rows);
    if (!listed.ok()) {
        backupLogError(listed.message, tag);
        return;
    }
    QStringList tables, views;
    // The second column of SHOW FULL TABLES gives the kind. Views are kept apart because DROP
    // TABLE does not remove a view.
    for (const auto& row : rows)
        (row.value(1) == "VIEW" ? views : tables) << QString::fromUtf8(row.value(0));
    const qsizetype total = tables.size() + views.size();
    if (progress_)
        progress_->start(QStringLiteral("Dropping tables. Please wait..."), total);
    qsizetype number = 0;
    // number runs on through tables and views, so the progress reaches total with the last view.
    auto drop = [&](const QString& what, const QString& name) {
        ++number;
        if (progress_) {
            progress_->setText(QStringLiteral("Dropping table \"%1\" (%2 of %3)")
                                   .arg(name)
                                   .arg(number)
                                   .arg(total));
            progress_->setPosition(number);
        }
        const TSqlError e = connection_->execute(what + QString::fromUtf8(quoteIdentifier(name)));
        if (!e.ok())
            backupLogError(e.message, tag);
    };
    for (const QString& t : std::as_const(tables))
        drop(QStringLiteral("DROP TABLE IF EXISTS "), t);
    for (const QString& v : std::as_const(views))
        drop(QStringLiteral("DROP VIEW IF EXISTS "), v);
    // Puts the restore's caption back; DoRestoreScript starts the progress again with the script's
    // size when it reads the script itself.
    if (progress_)
        progress_->start(QStringLiteral("Executing restore script statements"), 0);
}

}  // namespace tb
