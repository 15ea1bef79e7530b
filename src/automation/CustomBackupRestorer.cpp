/*
 * Writes a database, or chosen tables of it, as a SQL script to a device, a named file, a list of
 * lines or a temporary file. Each of these ways leads to CreateBackup(QIODevice*), which resets
 * the outcome, runs writeBackup and records exceptions as error messages. writeBackup selects the
 * tables, tries to open parallel readers for their rows and passes the tables one by one to
 * writeTable. Rows then come through readRows, or through writeRows on the engine's own connection
 * when the readers did not open. The outcome lives in result_ and errorList_, so settings and
 * table list must be in place before a run, and the result is read after it.
 */
#include "automation/CustomBackupRestorer.h"

#include "automation/BackupLog.h"
#include "automation/BackupReaders.h"
#include "automation/ProgressTicker.h"
#include "automation/RestoreScratch.h"
#include "automation/RestoreSplitter.h"
#include "automation/ScriptEndMarker.h"
#include "automation/ScriptOutput.h"

#include "foundation/DataFolder.h"
#include "foundation/Version.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryFile>
#include <QtCore/QThread>

#include <cstdio>

#include <unistd.h>

namespace tb {

namespace {

const QString kTerminated = QStringLiteral("\"Script execution is terminated\"");
// Connections that read a backup's rows at once.
constexpr int kBackupReaders = 4;
// "%d.%d.%d.%d" of the program's version.
QString versionText()
{
    const TVersion v = TVersion::OfApp();
    return QStringLiteral("%1.%2.%3.%4").arg(v.Major).arg(v.Minor).arg(v.Release).arg(v.Build);
}

// Engines whose tables are read under a consistent snapshot; the others are
// read under a table read lock.
bool isTransactionalEngine(const QByteArray& engine)
{
    // Lower-cased first, so "InnoDB" and "INNODB" both match. An empty name, as for a table
    // without a known engine, counts as not transactional.
    const QByteArray e = engine.toLower();
    return e == "innodb" || e == "xtradb" || e == "rocksdb" || e == "tokudb";
}

// Turns a returned SQL error into an exception, so that a failed query leaves the whole table loop
// and ends in the catch of CreateBackup.
void check(const TSqlError& e)
{
    if (!e.ok())
        throw EBackupError(e.message);
}

}  // namespace

TCustomBackupRestorer::TCustomBackupRestorer(TBackupConnection* connection)
    : connection_(connection)
{
}

TCustomBackupRestorer::~TCustomBackupRestorer() = default;

// Only the first error is shown for a failed run; a cancelled one shows none. A restore with 3
// failed statements and no end marker gives "Restore completed with 3 errors; the script has no
// end marker and may be incomplete". Before any run has an outcome the text is empty.
QString TCustomBackupRestorer::ResultText() const
{
    const bool restore = operation_ == wzrdRestorePerformed;
    switch (result_) {
    case broSuccessful:
        if (restore && statementErrors_ > 0)
            return QStringLiteral("Restore completed with %1 errors").arg(statementErrors_)
                + (possiblyIncomplete_
                        ? QStringLiteral("; the script has no end marker and may be incomplete")
                        : QString());
        if (restore && possiblyIncomplete_)
            return QStringLiteral(
                "Restore completed, but the script has no end marker and may be incomplete");
        return restore ? QStringLiteral("Restore completed successfully")
                       : QStringLiteral("Backup completed successfully");
    case broCancelled:
        return restore ? QStringLiteral("Restore cancelled") : QStringLiteral("Backup cancelled");
    case broWasError:
        return (restore ? QStringLiteral("Restore failed: ") : QStringLiteral("Backup failed: "))
            + errorList_.value(0);
    case broNone:
        break;
    }
    return {};
}

void TCustomBackupRestorer::SetBackupTableList(const QStringList* tables)
{
    // A null list changes nothing: an earlier list stays in force. An empty list, by contrast,
    // counts as set and selects no table when BackupAllTables is off.
    if (!tables)
        return;
    backupTableList_ = *tables;
    backupTableListSet_ = true;
}

void TCustomBackupRestorer::AddErrorMsg(const QString& message)
{
    // The result is set even when the list is full: the 101st message is dropped, but the run
    // still counts as failed.
    result_ = broWasError;
    if (errorList_.size() < 100)
        errorList_ << message;
}

// Notes the stop in the error list without going through AddErrorMsg, which would mark the run as
// failed. CreateBackup for a file name relies on the difference: it deletes the partial file of a
// cancelled run and keeps that of a failed one.
void TCustomBackupRestorer::setCancelled()
{
    if (errorList_.size() < 100)
        errorList_ << kTerminated;
    result_ = broCancelled;
}

// Foreign key checks are off because tables are written in name order, so a table may be created
// and filled before the one it refers to. NO_AUTO_VALUE_ON_ZERO keeps a stored 0 in an
// auto-increment column; without it the server would give that row a new number.
QString TCustomBackupRestorer::GetConnectionSetupSQL() const
{
    // SET NAMES: the file is UTF-8, and a client restoring it with another
    // connection character set would garble every non-ASCII text.
    return QStringLiteral("SET FOREIGN_KEY_CHECKS=0;\r\n"
                          "SET SQL_MODE = \"NO_AUTO_VALUE_ON_ZERO\";\r\n"
                          "SET NAMES utf8mb4;\r\n\r\n\r\n");
}

std::optional<QStringList> TCustomBackupRestorer::GetRelatedTablesList(TRelatedTableType type)
{
    // ListExists has to come first: GetItem creates an empty entry for a type it does not know,
    // and that entry would then pass for a cached list.
    if (relatedTables_.ListExists(type))
        return relatedTables_.GetItem(type);
    const QString text = GetRelatedTablesText(type);
    // No text means no list for this type. Nothing is cached then, so the next call asks again.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    QStringList lines;
    // Takes any mix of line ends and skips blank lines and repeats: "b\r\n a \nb" splits into "b",
    // " a " and "b", and gives "a", "b" after trimming and sorting. Repeats are compared with
    // case.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        const QString name = line.trimmed();
        if (!name.isEmpty() && !lines.contains(name))
            lines << name;
    }
    lines.sort();
    relatedTables_.GetItem(type) = lines;
    return lines;
}

bool TCustomBackupRestorer::HasRalatesTables(TRelatedTableType type) const
{
    return !GetRelatedTablesText(type).trimmed().isEmpty();
}

void TCustomBackupRestorer::ExcludeServiceTables(QStringList& tables)
{
    tables.removeIf([](const QString& t) {
        return t.compare(QLatin1String("tb_batch_data"), Qt::CaseInsensitive) == 0;
    });
}

// ---------------------------------------------------------------- backup

bool TCustomBackupRestorer::CreateBackup(QIODevice* stream)
{
    // The outcome of an earlier run must go first: broNone at the end is what tells that neither
    // an error nor a cancel came up.
    result_ = broNone;
    operation_ = wzrdBackupPerformed;
    errorList_.clear();
    connection_->setMonitorIgnored(ignoreSqlMonitor_);
    // The number of tables is not known yet, hence 0; writeBackup starts the progress again with
    // the real count.
    if (progress_)
        progress_->start(QStringLiteral("Generating backup script statements"), 0);
    // Engine names are replaced only for the local server and only when its engine memory was
    // given. In other cases engineHandler_ stays empty and writeTable leaves the CREATE
    // statement's engine to the settings.
    if (connection_->isLocalServer() && engineMemory_) {
        engineHandler_ =
            std::make_unique<TTableEngineHandler>(engineMemory_, connection_->database());
        engineHandler_->BeginReplaceEngine();
    }
    bool ok = true;
    bool cancelled = false;
    // Text of later tables waits beside the backup file, on its disk.
    const auto* file = qobject_cast<QFile*>(stream);
    // A device that is not a named file gives an empty folder. A temporary file is a QFile too, so
    // its own folder is used.
    spillFolder_ = file && !file->fileName().isEmpty() ? QFileInfo(file->fileName()).absolutePath()
                                                       : QString();
    try {
        TScriptOutput out(stream);
        // The byte-order mark belongs only at the very start; a script appended to a device
        // already written to gets none.
        if (stream->pos() == 0)
            out.write(QByteArrayView("\xEF\xBB\xBF"));
        writeBackup(out, cancelled);
        out.flush();
        ok = !cancelled;
    } catch (const std::exception& e) {
        ok = false;
        AddErrorMsg(QString::fromStdString(e.what()));
        backupLogError(
            errorList_.last(), QStringLiteral("TCustomBackupRestorer.ExportDBDataToFile()"));
    }
    // Still broNone here means that nothing called AddErrorMsg or setCancelled on the way.
    if (result_ == broNone)
        result_ = broSuccessful;
    engineHandler_.reset();
    connection_->setMonitorIgnored(false);
    if (progress_)
        progress_->finish();
    return ok && result_ == broSuccessful;
}

void TCustomBackupRestorer::writeBackup(TScriptOutput& out, bool& cancelled)
{
    const TBackupSettings& s = backupSettings_;
    if (s.GenerateHeader) {
        out.line(QStringLiteral("# %1 %2").arg(GetInternalProjectName(), versionText()));
        out.line(QByteArrayView("# ---------------------------------------"));
        out.line(QStringLiteral("# Host     : ") + connection_->host());
        out.line(QStringLiteral("# Port     : ") + QString::number(connection_->port()));
        out.line(QStringLiteral("# Database : ") + connection_->database());
        out.line();
        out.line();
    }
    // Written even without the header: the statements that follow depend on these session
    // settings.
    out.write(GetConnectionSetupSQL());
    out.line();

    const QList<TTableEntry> tables = selectTables();
    // The rows of every table are read on connections of their own, under
    // one view of the database: the backup shows the shop at one moment.
    QList<TBackupReadTable> reads;
    for (const TTableEntry& t : tables) {
        // This condition must stay the same as the one for read in the loop below, since the
        // readers know a table only by its place in this list.
        if (!t.view && !s.CreateOnlyDDL)
            reads << TBackupReadTable{
                t.name, t.transactional, t.bytes, t.rows, t.columns, t.utf8Text};
    }
    std::unique_ptr<TBackupReaders> readers;
    if (!reads.isEmpty()) {
        // Opening the readers may fail without failing the backup: with readers empty, writeTable
        // reads each table through writeRows. Each table then has a snapshot or lock of its own
        // instead of one view shared by all.
        readers = std::make_unique<TBackupReaders>(connection_, reads, kBackupReaders, spillFolder_,
            TBackupReaders::DefaultMemoryBound, splitRows_, cutRows_);
        QString why;
        if (!readers->open(&why)) {
            backupLogWarning(QStringLiteral("The tables are read one by one: ") + why,
                QStringLiteral("TCustomBackupRestorer.ExportDBDataToFile()"));
            readers.reset();
        }
    }
    // Counts only the tables whose rows are read. For table a, view v and table b the list of
    // reads is a, b, and the loop passes 0, -1 and 1.
    qsizetype readIndex = 0;
    QByteArray views;
    views.reserve(262144);
    if (progress_)
        progress_->start(QStringLiteral("Generating backup script statements"), tables.size());
    for (qsizetype i = 0; i < tables.size() && !cancelled; ++i) {
        const bool read = !tables[i].view && !s.CreateOnlyDDL;
        writeTable(out, tables[i], int(i + 1), int(tables.size()), views, cancelled, readers.get(),
            read ? readIndex++ : -1);
    }
    // Views were gathered by writeTable during the loop and go out here, after the last table.
    if (!views.isEmpty()) {
        out.write(QByteArrayView(views));
        out.line();
    }
    // Only a backup that went through to the end says so: a restore takes a
    // script without this line for one that may be incomplete.
    if (!cancelled)
        out.line(QByteArrayView(backupEndMarker(QDateTime::currentDateTime())));
}

// Joins three queries by table name in memory: the names and kinds, the engines and size
// estimates, and the column counts. The result is in lower-case name order, without views being
// told apart in the order.
QList<TCustomBackupRestorer::TTableEntry> TCustomBackupRestorer::selectTables()
{
    TSqlRows all;
    check(connection_->select(QStringLiteral("SHOW FULL TABLES"), &all));
    TSqlRows engines;
    check(connection_->select(
        QStringLiteral("SELECT TABLE_NAME, ENGINE, DATA_LENGTH, TABLE_ROWS"
                       " FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"),
        &engines));
    // Apart: joined to the tables, the columns took a tenth of a second
    // more (a shop of 130 tables), about a fifth of a small shop's backup.
    // The same query counts the columns whose text is neither UTF-8 nor
    // bytes: a table without any is read as stored, unconverted.
    TSqlRows columns;
    check(connection_->select(
        QStringLiteral("SELECT TABLE_NAME, COUNT(*), SUM(CHARACTER_SET_NAME IS NOT NULL AND"
                       " CHARACTER_SET_NAME NOT IN ('utf8mb3', 'utf8', 'utf8mb4', 'ascii',"
                       " 'binary')) FROM information_schema.COLUMNS"
                       " WHERE TABLE_SCHEMA = DATABASE() GROUP BY TABLE_NAME"),
        &columns));
    QHash<QString, QByteArray> engineOf;
    // The server's estimates of the rows' size and number, and the columns.
    struct TSize {
        qint64 bytes = 0, rows = 0;
        int columns = 0;
        bool utf8Text = false;
    };
    QHash<QString, TSize> sizeOf;
    for (const auto& row : engines) {
        engineOf.insert(QString::fromUtf8(row.value(0)), row.value(1));
        // Empty fields become 0. The column count stays 0 and utf8Text false until the next loop
        // fills them in.
        sizeOf.insert(QString::fromUtf8(row.value(0)),
            {row.value(2).toLongLong(), row.value(3).toLongLong(), 0});
    }
    for (const auto& row : columns) {
        const auto at = sizeOf.find(QString::fromUtf8(row.value(0)));
        if (at != sizeOf.end()) {
            at->columns = row.value(1).toInt();
            // The third field counts text columns in other character sets. A table with two latin1
            // columns gives "2" and is not marked; one with only utf8mb4 text gives "0" and is. A
            // table absent from this query keeps false, the value that claims nothing about its
            // text.
            at->utf8Text = row.value(2) == "0";
        }
    }

    QStringList wanted;
    const TBackupSettings& s = backupSettings_;
    if (!s.BackupAllTables) {
        // A list set by the caller wins over the cached list of the related type. Taking the
        // cached one goes through SetBackupTableList, so it counts as the set list for later runs
        // too.
        if (!backupTableListSet_ && s.RelatedTableType != rttNone
            && relatedTables_.ListExists(s.RelatedTableType))
            SetBackupTableList(&relatedTables_.GetItem(s.RelatedTableType));
        wanted = backupTableList_;
    }
    QMap<QString, TTableEntry> byName;  // sorted case-insensitively, each name once
    for (const auto& row : all) {
        TTableEntry t;
        t.name = QString::fromUtf8(row.value(0));
        // Compared without case, so a list entry "Orders" also picks a table the server reports as
        // "orders". Names in the list that the database does not have are passed over.
        if (!s.BackupAllTables && !wanted.contains(t.name, Qt::CaseInsensitive))
            continue;
        t.view = row.value(1) == "VIEW";
        t.transactional = isTransactionalEngine(engineOf.value(t.name));
        const TSize size = sizeOf.value(t.name);
        t.bytes = size.bytes;
        t.rows = size.rows;
        t.columns = size.columns;
        t.utf8Text = size.utf8Text;
        byName.insert(t.name.toLower(), t);
    }
    QList<TTableEntry> tables;
    for (const TTableEntry& t : std::as_const(byName)) {
        // This service table is left out even when the caller's list names it.
        if (t.name.compare(QLatin1String("tb_batch_data"), Qt::CaseInsensitive) != 0)
            tables << t;
    }
    return tables;
}

// Writes one table: the statement that drops or empties it, its CREATE statement, then its rows.
// index counts from 1 and serves the display, while readIndex is the place among the readers'
// tables, -1 when no rows are read. A view adds only to views and writes nothing to out.
void TCustomBackupRestorer::writeTable(TScriptOutput& out, const TTableEntry& table, int index,
    int count, QByteArray& views, bool& cancelled, TBackupReaders* readers, qsizetype readIndex)
{
    const TBackupSettings& s = backupSettings_;
    const QByteArray quoted = quoteIdentifier(table.name);
    const QString sqlName = QString::fromUtf8(quoted);
    const QString progressText = QStringLiteral("Generating backup script. Table: %1 (%2 of %3)")
                                     .arg(table.name)
                                     .arg(index)
                                     .arg(count);
    if (progress_) {
        progress_->setText(progressText);
        // The position shows finished tables: while the third is being written it stands at 2.
        progress_->setPosition(index - 1);
        if (progress_->processEvents()) {
            setCancelled();
            cancelled = true;
            return;
        }
    }
    if (!ensureConnected())
        throw EBackupError(QStringLiteral(
            "Backup failed! One of possible reasons might be lost connection to MySQL server"));

    TSqlRows create;
    check(connection_->select(QStringLiteral("SHOW CREATE TABLE ") + sqlName, &create));
    // The second field holds the statement, for views as for tables. Without this check a missing
    // answer would be read past its end.
    if (create.isEmpty() || create[0].size() < 2)
        throw EBackupError(QStringLiteral("SHOW CREATE TABLE gave no statement for ") + table.name);
    QString createText = QString::fromUtf8(create[0][1]);
    // Changes only the text in the script; the table on the server keeps its engine.
    if (s.ForceChangeEngineToMyIsam)
        createText.replace(QLatin1String("=InnoDB"), QLatin1String("=MyISAM"));
    if (engineHandler_)
        engineHandler_->ReplaceEngineIfNeed(createText);

    // Without CREATE statements the table is emptied, never dropped: a
    // dropped table could not take the rows that follow.
    QByteArray prologue;
    // A drop is written only together with a CREATE statement. With CREATE off, a table gets
    // TRUNCATE or DELETE by the setting, and a view gets nothing at all, as it has no rows of its
    // own to empty.
    if (s.GenerateCreateStatements) {
        if (s.GenerateDropStatement)
            prologue = (table.view ? "DROP VIEW IF EXISTS " : "DROP TABLE IF EXISTS ") + quoted
                + ";\r\n\r\n";
    } else if (!table.view) {
        prologue = s.GenerateTruncateStatement ? "TRUNCATE TABLE " + quoted + ";\r\n\r\n"
                                               : "DELETE FROM " + quoted + ";\r\n";
    }
    QByteArray createPart;
    if (s.GenerateCreateStatements)
        createPart = createText.toUtf8() + ";\r\n\r\n";

    if (table.view) {
        // Views go last, once every table they may read exists.
        if (!prologue.isEmpty())
            views += prologue + "\r\n";
        if (!createPart.isEmpty())
            views += createPart + "\r\n";
        return;
    }
    out.write(QByteArrayView(prologue));
    out.write(QByteArrayView(createPart));
    if (!s.CreateOnlyDDL) {
        // False from either way of reading means cancelled. Errors come as exceptions, so they do
        // not pass through here.
        const bool done = readers ? readRows(out, *readers, readIndex, progressText)
                                  : writeRows(out, table, progressText);
        if (!done) {
            cancelled = true;
            return;
        }
    }
    out.line();
    out.flushIfFull();
}

// Tries up to four times, but only while the error is a lost connection; any other error ends the
// loop at once. With a pause before each repeat it sleeps 900 ms at most, besides the time the
// queries and reconnects take.
qint64 TCustomBackupRestorer::countRows(TScriptOutput& out, const QByteArray& quoted)
{
    TSqlError e;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0) {
            QThread::msleep(300);
            ensureConnected();
        }
        TSqlRows rows;
        e = connection_->select(
            QStringLiteral("SELECT COUNT(*) AS Count1 FROM ") + QString::fromUtf8(quoted), &rows);
        if (e.ok())
            return rows.value(0).value(0).toLongLong();
        if (!e.isConnectionLost())
            break;
    }
    // The marker has to be written before the throw: after it, control leaves writeBackup and
    // nothing more is added to the script.
    if (e.isConnectionLost()) {
        writeNotCompletedMarker(out);
        throw EBackupError(QStringLiteral(
            "Backup failed! One of possible reasons might be lost connection to MySQL server"));
    }
    // The loop is left only with a failed query, so this throws and the return below is never
    // reached.
    check(e);
    return 0;
}

// Lines starting with # are comments in MySQL, so the marker can stand in a script that is run
// later. It is for a person who opens the file.
void TCustomBackupRestorer::writeNotCompletedMarker(TScriptOutput& out)
{
    const QByteArrayView hyphens("# -------------------------------------------------------");
    out.line(hyphens);
    out.line(QByteArrayView("# Backup process was not fully completed "));
    out.line(hyphens);
    out.line();
}

bool TCustomBackupRestorer::writeRows(
    TScriptOutput& out, const TTableEntry& table, const QString& progressText)
{
    const QByteArray quoted = quoteIdentifier(table.name);
    const QString sqlName = QString::fromUtf8(quoted);
    // One streaming read per table, under a consistent snapshot for
    // transactional tables and a read lock for the others, so that no row
    // is skipped or written twice while the shop keeps working.
    bool locked = false;
    bool inTransaction = false;
    if (table.transactional) {
        // Without SESSION or GLOBAL this holds for the next transaction only, so it must come
        // right before START TRANSACTION. The consistent snapshot takes effect only at this
        // isolation level.
        check(connection_->execute(
            QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ")));
        check(connection_->execute(QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT")));
        inTransaction = true;
    } else {
        const TSqlError e =
            connection_->execute(QStringLiteral("LOCK TABLES %1 READ").arg(sqlName));
        // A refused lock, for instance for lack of the privilege, is logged and the table is read
        // without it.
        locked = e.ok();
        if (!locked)
            backupLogWarning(
                e.message, QStringLiteral("TCustomBackupRestorer.ExportDBDataToFile()"));
    }
    // Ends the lock or the transaction on every way out, exceptions included. It is declared
    // before the reader and so destroyed after it: the streaming read is gone before UNLOCK TABLES
    // or COMMIT goes over the same connection.
    struct TRelease {
        TBackupConnection* c;
        bool& locked;
        bool& inTransaction;
        ~TRelease()
        {
            if (locked)
                c->execute(QStringLiteral("UNLOCK TABLES"));
            if (inTransaction)
                c->execute(QStringLiteral("COMMIT"));
        }
    } release{connection_, locked, inTransaction};

    // The count is for the display; it also finds a lost connection before
    // the table's rows begin.
    const qint64 total = countRows(out, quoted);
    TSqlError e;
    std::unique_ptr<TBackupRowReader> reader =
        connection_->stream(QStringLiteral("SELECT * FROM ") + sqlName, &e);
    if (!reader) {
        if (e.isConnectionLost())
            writeNotCompletedMarker(out);
        // Throws when the server gave an error; the line after it covers a missing reader without
        // one.
        check(e);
        throw EBackupError(QStringLiteral("Cannot read table ") + table.name);
    }
    TInsertWriter writer(out, QByteArrayView(quoted), reader->fields());
    TProgressTicker ticker(progress_);
    while (reader->next()) {
        writer.addRow(*reader);
        // The display and the check for a cancel run only when the ticker is due, not for each
        // row.
        if (ticker.due()) {
            progress_->setText(progressText);
            progress_->setRows(writer.rowCount(), total);
            if (ticker.tick()) {
                writer.finish();
                reader.reset();
                setCancelled();
                return false;
            }
        }
    }
    // Comes before the error check, so that a marker for a lost connection stands after the
    // writer's last output and not inside a statement.
    writer.finish();
    // next() returns false at the end of the rows and also when the read breaks off; only error()
    // tells the two apart.
    e = reader->error();
    if (!e.ok()) {
        // A read that broke off must never pass for the whole table.
        if (e.isConnectionLost())
            writeNotCompletedMarker(out);
        throw EBackupError(
            QStringLiteral("Reading table %1 failed: %2").arg(table.name, e.message));
    }
    return true;
}

// The callback returns true to stop the readers. Until the ticker is due it returns false at once,
// which lets them go on.
bool TCustomBackupRestorer::readRows(
    TScriptOutput& out, TBackupReaders& readers, qsizetype index, const QString& progressText)
{
    TProgressTicker ticker(progress_);
    const bool done = readers.writeRows(index, out, [&](qint64 rows, qint64 total) {
        if (!ticker.due())
            return false;
        progress_->setText(progressText);
        // While a cut table's ranges are still being found no row is
        // counted yet.
        if (total > 0)
            progress_->setRows(rows, total);
        return ticker.tick();
    });
    // A false result is taken as the user's cancel, as the callback's answer is what stops the
    // writing.
    if (!done)
        setCancelled();
    return done;
}

bool TCustomBackupRestorer::CreateBackup(const QString& fileName)
{
    lastOperationFileName_ = fileName;
    // The partial file lies in the same folder as the final one, because rename works only within
    // one file system.
    const QString partial = fileName + QStringLiteral(".partial");
    try {
        QFile file(partial);
        // The script writer buffers on its own.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            throw EBackupError(
                QStringLiteral("Cannot create %1: %2").arg(partial, file.errorString()));
        bool ok = CreateBackup(&file);
        if (ok) {
            // The data must be on the disk before the rename. Otherwise a power failure could
            // leave the final name on an incomplete file, with the earlier backup already
            // replaced.
            ok = file.flush() && ::fsync(file.handle()) == 0;
            if (!ok)
                AddErrorMsg(QStringLiteral("Cannot write %1: %2").arg(partial, file.errorString()));
        }
        file.close();
        // A cancelled backup leaves nothing behind; one that failed keeps
        // what it wrote, with its "not fully completed" marker, to be looked at.
        if (!ok && IsCancelled())
            QFile::remove(partial);
        if (!ok)
            return false;
        // rename(2) replaces an earlier backup of that name in one step.
        if (std::rename(
                QFile::encodeName(partial).constData(), QFile::encodeName(fileName).constData())
            != 0) {
            // The finished script stays under its partial name, and the result turns from
            // successful to failed.
            AddErrorMsg(QStringLiteral("Cannot rename %1 to %2").arg(partial, fileName));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        AddErrorMsg(QString::fromStdString(e.what()));
        backupLogError(errorList_.last(), QStringLiteral("TCustomBackupRestorer.CreateBackup()"));
        return false;
    }
}

bool TCustomBackupRestorer::CreateBackup(QStringList* lines)
{
    try {
        // The script passes through a temporary file, which is removed when this object goes out
        // of scope. The caller's list is touched only once the backup has succeeded.
        QTemporaryFile file;
        if (!file.open())
            throw EBackupError(QStringLiteral("Cannot create a temporary file"));
        if (!CreateBackup(static_cast<QIODevice*>(&file)))
            return false;
        file.seek(0);
        QString text = QString::fromUtf8(file.readAll());
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        *lines = text.split(QStringLiteral("\r\n"));
        // A script ends with a line end, so splitting leaves an empty last piece: "a\r\nb\r\n"
        // gives "a", "b" and "", of which the last is dropped.
        if (!lines->isEmpty() && lines->last().isEmpty())
            lines->removeLast();
        return true;
    } catch (const std::exception& e) {
        AddErrorMsg(QString::fromStdString(e.what()));
        backupLogError(errorList_.last(), QStringLiteral("TCustomBackupRestorer.CreateBackup()"));
        return false;
    }
}

// Returns the path of a script that the caller has to delete, or an empty string on failure. The
// changes to the settings and the table list stay in the engine after the call and apply to later
// backups as well.
QString TCustomBackupRestorer::GetDatabaseScriptToFile(const QStringList* tables)
{
    try {
        backupSettings_.GenerateHeader = false;
        backupSettings_.CreateOnlyDDL = false;
        backupSettings_.DisableProgressCancel = true;
        if (tables) {
            SetBackupTableList(tables);
            backupSettings_.BackupAllTables = false;
        } else if (backupTableList_.isEmpty()) {
            // Without a list from this call or an earlier one the whole database is written. An
            // earlier list that is not empty leaves BackupAllTables as it was.
            backupSettings_.BackupAllTables = true;
        }
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/sqlXXXXXX.sql"));
        // The file must outlive this object, as only its name is returned; for the same reason a
        // failed run has to remove it by hand below.
        file.setAutoRemove(false);
        if (!file.open())
            throw EBackupError(QStringLiteral("Cannot create a temporary file"));
        const QString name = file.fileName();
        // The flush counts as part of the backup: a disk that is full at this point gives no path
        // instead of a cut script.
        if (CreateBackup(static_cast<QIODevice*>(&file)) && file.flush()) {
            file.close();
            return name;
        }
        file.close();
        QFile::remove(name);
    } catch (const std::exception& e) {
        AddErrorMsg(QString::fromStdString(e.what()));
        backupLogError(errorList_.last(), QStringLiteral("GetDatabaseScriptToFile()"));
    }
    return {};
}

QString TCustomBackupRestorer::GetDatabaseScriptToFile(TRelatedTableType type)
{
    std::optional<QStringList> list;
    // rttNone asks for no related list and passes null on. For other types a missing list is an
    // error, so that a request for some tables never turns into a backup of all.
    if (type != rttNone) {
        list = GetRelatedTablesList(type);
        if (!list) {
            AddErrorMsg(QStringLiteral("Not found table list for current RelatedTableType"));
            backupLogError(errorList_.last(), QStringLiteral("GetDatabaseScriptToFile()"));
            return {};
        }
    }
    backupSettings_.RelatedTableType = type;
    // The pointer is good only during this call, which is enough because SetBackupTableList copies
    // the list.
    return GetDatabaseScriptToFile(list ? &*list : nullptr);
}

}  // namespace tb
