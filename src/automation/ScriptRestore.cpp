// The restore half of TCustomBackupRestorer: runs a script of any size,
// read and split one block ahead by a worker thread while the statements
// of the current block execute.

#include "automation/BackupLog.h"
#include "automation/CustomBackupRestorer.h"
#include "automation/ProgressTicker.h"
#include "automation/RestoreSplitter.h"
#include "automation/RestoreStatement.h"
#include "automation/ScriptBlockReader.h"
#include "automation/ScriptOutput.h"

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

constexpr qsizetype kExecuteLogLimit = 67108863;

bool startsWithInsert(const QString& statement)
{
    static const QRegularExpression insertInto(
        QStringLiteral("^INSERT\\s+INTO\\s"), QRegularExpression::CaseInsensitiveOption);
    return insertInto.match(statement).hasMatch();
}

// One block's statements, handed from the worker to the executing thread.
struct TStatementBlock {
    QStringList statements;
    qint64 begin = 0;
    qint64 end = 0;
    bool last = false;  // the script ended with this block
    QString error;
};

// The read-ahead worker: reads and splits the next block while the current
// one executes. At most one finished block waits, so two blocks are held at
// most. The splitter belongs to the worker while it runs.
class TReadAheadWorker {
public:
    TReadAheadWorker(TScriptBlockReader& reader, TRestoreSplitter& splitter)
        : reader_(reader), splitter_(splitter), thread_([this] { run(); })
    {
    }
    ~TReadAheadWorker()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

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
                if (!block.last)
                    splitter_.feed(text, block.statements);
            } catch (const std::exception& e) {
                block.error = QString::fromStdString(e.what());
            }
            const bool done = block.last || !block.error.isEmpty();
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
    std::thread thread_;
};

}  // namespace

void TCustomBackupRestorer::RestoreBegin()
{
    if (++restoreLevel_ == 1)
        DoRestoreBegin();
}

void TCustomBackupRestorer::RestoreEnd()
{
    if (restoreLevel_ <= 0)
        return;
    if (--restoreLevel_ == 0)
        DoRestoreEnd();
}

void TCustomBackupRestorer::DoRestoreBegin()
{
    result_ = broNone;
    operation_ = wzrdRestorePerformed;
    setupDone_ = false;
    noSaveExecuteLog_ = false;
    statementErrors_ = 0;
    executeLog_.clear();
    executeLogChars_ = 0;
    sessionStatements_.clear();
    errorList_.clear();
    splitter_ = std::make_unique<TRestoreSplitter>();
    // The database is cleared only once the script's first block has been
    // read and split: a script that cannot be read must cost nothing.
    clearPending_ = restoreSettings_.ClearDatabase;
    try {
        connection_->setMonitorIgnored(ignoreSqlMonitor_);
        if (progress_)
            progress_->start(QStringLiteral("Executing restore script statements"), 0);
        if (connection_->isLocalServer() && engineMemory_) {
            engineHandler_ =
                std::make_unique<TTableEngineHandler>(engineMemory_, connection_->database());
            engineHandler_->BeginSaveEngine();
            if (ensureConnected())
                connection_->execute(QStringLiteral("FLUSH TABLES"));
        }
    } catch (const std::exception& e) {
        AddErrorMsg(QString::fromStdString(e.what()));
        backupLogError(errorList_.last(), QStringLiteral("TCustomBackupRestorer.RestoreBegin()"));
    }
}

void TCustomBackupRestorer::DoRestoreEnd()
{
    // A last statement without delimiter, perhaps begun in an earlier file.
    if (splitter_ && result_ != broCancelled && result_ != broWasError) {
        try {
            QStringList rest;
            splitter_->finish(rest);
            if (clearPending_ && !rest.isEmpty()) {
                clearPending_ = false;
                DeleteAllDatabaseTables();
            }
            for (const QString& statement : std::as_const(rest))
                executeStatement(statement);
        } catch (const std::exception& e) {
            AddErrorMsg(QString::fromStdString(e.what()));
            backupLogError(errorList_.last(),
                QStringLiteral("TCustomBackupRestorer.DoRestoreEnd.RestoreExecSQL()"));
        }
    }
    splitter_.reset();
    if (engineHandler_)
        engineHandler_->EndSaveEngine();
    engineHandler_.reset();
    connection_->setMonitorIgnored(false);
    if (progress_)
        progress_->finish();
}

bool TCustomBackupRestorer::RestoreScript(QIODevice* stream)
{
    RestoreBegin();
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

bool TCustomBackupRestorer::RestoreCompressedScript(const QByteArray& zlibData)
{
    QByteArray script;
    z_stream z{};
    bool ok = inflateInit(&z) == Z_OK;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zlibData.constData()));
    z.avail_in = uInt(zlibData.size());
    int rc = Z_OK;
    while (ok && rc == Z_OK) {
        char chunk[65536];
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        ok = rc == Z_OK || rc == Z_STREAM_END;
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
    RestoreScript(&buffer);
    return IsSuccessful();
}

bool TCustomBackupRestorer::DoRestoreScript(QIODevice* stream)
{
    if (result_ == broCancelled || result_ == broWasError)
        return false;
    try {
        TScriptBlockReader reader(stream, restoreSettings_.FileCharset);
        if (!reader.isValid()) {
            AddErrorMsg(QStringLiteral("The script's encoding cannot be read"));
            return false;
        }
        if (progress_) {
            progress_->start(QStringLiteral("Executing restore script statements"), reader.size());
            progress_->setPosition(0);
        }
        if (!splitter_)
            splitter_ = std::make_unique<TRestoreSplitter>();
        TReadAheadWorker worker(reader, *splitter_);
        for (;;) {
            TStatementBlock block = worker.take();
            if (!block.error.isEmpty()) {
                AddErrorMsg(QStringLiteral("ParseSQLTextBlock - Error : %1").arg(block.error));
                return false;
            }
            if (clearPending_ && reader.hadDecodeError()) {
                AddErrorMsg(QStringLiteral("The script is not valid %1 text")
                                .arg(reader.isUtf16() ? QStringLiteral("UTF-16")
                                                      : QStringLiteral("UTF-8")));
                return false;
            }
            // The database is cleared just before the first statement runs:
            // an empty or unreadable script costs nothing.
            if (clearPending_ && !block.statements.isEmpty()) {
                clearPending_ = false;
                DeleteAllDatabaseTables();
            }
            if (!executeBatch(
                    block.statements, block.begin, reader.size(), reader.isUtf16() ? 2 : 1))
                return false;
            if (block.last)
                break;
        }
        if (reader.hadDecodeError()) {
            ++statementErrors_;
            executeLog_ << QStringLiteral(
                "The script holds bytes that are not valid text; they were replaced");
        }
        if (progress_)
            progress_->setPosition(reader.size());
        if (result_ == broNone)
            result_ = broSuccessful;
        return true;
    } catch (const std::exception& e) {
        AddErrorMsg(QString::fromStdString(e.what()));
        backupLogError(
            errorList_.last(), QStringLiteral("TCustomBackupRestorer.ImportDBDataFromFile)"));
        return false;
    }
}

bool TCustomBackupRestorer::executeBatch(
    const QStringList& statements, qint64 position, qint64 size, int unit)
{
    TProgressTicker ticker(progress_);
    for (const QString& statement : statements) {
        position = std::min(size, position + statement.size() * unit);
        if (ticker.due()) {
            progress_->setPosition(position);
            progress_->setDetail(
                QStringLiteral("%1 bytes out of %2 bytes").arg(position).arg(size));
            if (ticker.tick()) {
                setCancelled();
                return false;
            }
        }
        executeStatement(statement);
    }
    return true;
}

bool TCustomBackupRestorer::ensureConnected()
{
    return connection_->isConnected() || reopenConnection();
}

bool TCustomBackupRestorer::reopenConnection()
{
    TSqlError e;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0)
            QThread::msleep(300);
        e = connection_->connect();
        if (e.ok()) {
            // A new session: the set-up and the script's own session settings again.
            runConnectionSetup();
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
    for (const QString& line : GetConnectionSetupSQL().split(QStringLiteral("\r\n"))) {
        if (!line.trimmed().isEmpty()) {
            const TSqlError e = connection_->execute(line);
            if (!e.ok())
                backupLogError(
                    e.message, QStringLiteral("TCustomBackupRestorer.EnsureConnected()"));
        }
    }
    setupDone_ = true;
}

void TCustomBackupRestorer::rememberSessionStatement(const QString& statement)
{
    if (sessionStatements_.size() < 1000 && !sessionStatements_.contains(statement))
        sessionStatements_ << statement;
}

void TCustomBackupRestorer::executeStatement(QString statement)
{
    statement = stripStatementComments(statement);
    if (statement.isEmpty())
        return;
    const bool isCreateTable = isCreateTableStatement(statement);
    if (engineHandler_ && isCreateTable)
        engineHandler_->SaveEngine(statement);
    if (restoreSettings_.ForceChangeEngineToMyIsam && isCreateTable)
        statement.replace(QLatin1String("=InnoDB"), QLatin1String("=MyISAM"));
    bool repaired = false;
    bool reconnected = false;
    bool completing = false;
    for (;;) {
        if (!ensureConnected())
            throw std::runtime_error(
                "Lost connection to the MySQL server, and it could not be reopened");
        if (!setupDone_)
            runConnectionSetup();
        const TSqlError e = connection_->execute(statement);
        if (e.ok()) {
            if (isSessionStatement(statement))
                rememberSessionStatement(statement);
            return;
        }
        if (e.isConnectionLost() && !reconnected) {
            // The connection went away (killed, timed out, server restarted):
            // open a new one and run the statement again.
            reconnected = true;
            if (!reopenConnection())
                throw std::runtime_error(
                    "Lost connection to the MySQL server, and it could not be reopened");
            continue;
        }
        if (!repaired && e.message.contains(QLatin1String("Specified key was too long"))
            && FixKeyTooLong(statement)) {
            repaired = true;
            continue;
        }
        if (!repaired && isCreateTable && isCreateOptionsError(e)) {
            const QString plain = withoutTableOptions(statement);
            if (!plain.isEmpty()) {
                backupLogWarning(
                    QStringLiteral("%1; the table is created without its options").arg(e.message),
                    QStringLiteral("TCustomBackupRestorer.RestoreScriptFromFile()"));
                statement = plain;
                repaired = true;
                continue;
            }
        }
        if (reconnected && e.code == 1062 && !completing && startsWithInsert(statement)) {
            // The connection broke while this INSERT ran: part or all of it
            // may have been stored. Add what is missing.
            backupLogWarning(
                QStringLiteral("The statement was partly applied before the connection was "
                               "lost; the missing rows are added"),
                QStringLiteral("TCustomBackupRestorer.RestoreScriptFromFile()"));
            statement.insert(statement.indexOf(QLatin1String("INTO"), 0, Qt::CaseInsensitive),
                QStringLiteral("IGNORE "));
            completing = true;
            continue;
        }
        if (e.code == 1065)  // the statement held only comments
            return;
        logStatementError(e, statement);
        return;
    }
}

void TCustomBackupRestorer::logStatementError(const TSqlError& error, const QString& statement)
{
    ++statementErrors_;
    const QString errorStatement = QStringLiteral("Error statement: \"%1\"").arg(statement);
    if (!noSaveExecuteLog_) {
        executeLog_ << error.message;
        executeLogChars_ += error.message.size();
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

void TCustomBackupRestorer::DeleteAllDatabaseTables()
{
    const QString tag = QStringLiteral("TCustomBackupRestorer.DeleteAllDatabaseTables");
    if (!ensureConnected())
        throw std::runtime_error(
            "Lost connection to the MySQL server, and it could not be reopened");
    runConnectionSetup();
    TSqlRows rows;
    const TSqlError listed = connection_->select(QStringLiteral("SHOW FULL TABLES"), &rows);
    if (!listed.ok()) {
        backupLogError(listed.message, tag);
        return;
    }
    QStringList tables, views;
    for (const auto& row : rows)
        (row.value(1) == "VIEW" ? views : tables) << QString::fromUtf8(row.value(0));
    const qsizetype total = tables.size() + views.size();
    if (progress_)
        progress_->start(QStringLiteral("Dropping tables. Please wait..."), total);
    qsizetype number = 0;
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
    if (progress_)
        progress_->start(QStringLiteral("Executing restore script statements"), 0);
}

}  // namespace tb
