/*
 * Keeps upload tasks and their configurations in a local MySQL database so that unfinished
 * transfers outlive the program. New and finished tasks first gather in memory as pending rows and
 * ids, are closed into batches, turned into SQL and handed to a statement queue; reads and
 * configuration settings use a separate direct connection. A background thread hands on batches
 * that are full or old, and later tells the journal which deletions are stored. Locks are taken in
 * the order FHandOnLock, FUpdateLock, FDbLock. Without a usable database there is no queue, and
 * the public operations do nothing or return empty results.
 */
#include "transfer/DatabaseFTPTaskList.h"

#include "db/ConnectionSetup.h"
#include "db/TbConnectionHooks.h"
#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QStringList>

#include <atomic>
#include <charconv>

namespace tb {

namespace {

// Appends AText as the body of a MySQL string literal: a text with nothing
// to escape (most paths) goes in as it is, any other the escaped way.
void appendTaskDbEscaped(QString& AOut, QStringView AText)
{
    // Nothing is appended during the scan, so the first special character can still send the whole
    // text, from its beginning, through EscapeMySQLString without doubling the part already
    // passed.
    for (const QChar c : AText) {
        switch (c.unicode()) {
        case 0:
        case 8:
        case 9:
        case 10:
        case 13:
        case '"':
        case '\'':
        case '\\':
        case '*':  // of a prefix macro, which the escaping changes
            AOut += EscapeMySQLString(AText.toString());
            return;
        default:
            break;
        }
    }
    AOut += AText;
}

// The longest qint64, -9223372036854775808, takes 20 characters, so 24 leave to_chars enough room
// and its error code needs no check. It writes no terminating zero, so the length comes from the
// end pointer.
void appendTaskDbNumber(QString& AOut, qint64 AValue)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, AValue).ptr;
    AOut += QLatin1StringView(digits, end - digits);
}

// The server's "Unknown database" and "Table doesn't exist".
constexpr unsigned kTaskDbUnknownDatabase = 1049;
constexpr unsigned kTaskDbNoSuchTable = 1146;

// Shared by the whole process, so that several task lists without a database put the warning in
// the log once.
std::atomic<bool> gTaskDbNotPersistentSaid{false};

// The order and the separator both matter: InsertNewConfig lists its values in this order and
// splits this text at ", " to build the update part. CreateTables also uses it to test an existing
// table, so a column added here must be added to the CREATE TABLE text too.
const QString kTaskDbConfigColumns = QStringLiteral(
    "id_config, configuration_name, max_ftp_threads, file_protocol, ftp_host, ftp_port, ftp_user, "
    "ftp_pasw, ftp_passive, use_proxy, proxy, proxy_port, proxy_user, proxy_pasw, store_dir, "
    "cache_image");
// InsertStatement appends its values in exactly this order. A column added or moved here needs the
// same change there and in kTaskDbCreateTasks.
const QString kTaskDbTaskColumns = QStringLiteral(
    "id_item, id_config, target, source, del_after_load, resize_rule, priority, task_type, "
    "count_try, last_error");

// The defaults matter, because GetConfigID inserts a row with just the number and the name. If the
// program ends before the settings follow, such a row loads as protocol FTP, port 21, passive on.
// The default of -1 for cache_image loads as false, since LoadTaskList tests for 1.
const QString kTaskDbCreateConfig =
    QStringLiteral("CREATE TABLE `config` (\n"
                   "  `id_config` INT(11) NOT NULL AUTO_INCREMENT,\n"
                   "  `configuration_name` VARCHAR(255) NOT NULL DEFAULT '',\n"
                   "  `max_ftp_threads` SMALLINT(6) NOT NULL DEFAULT '0',\n"
                   "  `file_protocol` VARCHAR(10) NOT NULL DEFAULT 'FTP',\n"
                   "  `ftp_host` VARCHAR(255) NOT NULL DEFAULT '',\n"
                   "  `ftp_port` INT(11) NOT NULL DEFAULT '21',\n"
                   "  `ftp_user` VARCHAR(64) NOT NULL DEFAULT '',\n"
                   "  `ftp_pasw` VARCHAR(128) NOT NULL DEFAULT '',\n"
                   "  `ftp_passive` TINYINT(4) NOT NULL DEFAULT '1',\n"
                   "  `use_proxy` TINYINT(4) NOT NULL DEFAULT '0',\n"
                   "  `proxy` VARCHAR(255) NOT NULL DEFAULT '',\n"
                   "  `proxy_port` INT(11) NOT NULL DEFAULT '0',\n"
                   "  `proxy_user` VARCHAR(64) NOT NULL DEFAULT '',\n"
                   "  `proxy_pasw` VARCHAR(128) NOT NULL DEFAULT '',\n"
                   "  `store_dir` VARCHAR(255) NOT NULL DEFAULT '',\n"
                   "  `cache_image` TINYINT(4) NOT NULL DEFAULT '-1',\n"
                   "  PRIMARY KEY (`id_config`),\n"
                   "  UNIQUE KEY `configuration_name` (`configuration_name`)\n"
                   ") DEFAULT CHARSET=utf8 COLLATE=utf8_general_ci");
// The primary key is the pair of item and configuration, and the ON DUPLICATE KEY part of
// InsertStatement depends on it: the same pair written twice updates one row, while the same item
// number under another configuration is a row of its own.
const QString kTaskDbCreateTasks =
    QStringLiteral("CREATE TABLE `tasks` (\n"
                   "  `id_item` INT(11) NOT NULL DEFAULT '0',\n"
                   "  `id_config` INT(11) NOT NULL DEFAULT '0',\n"
                   "  `target` VARCHAR(255) NOT NULL DEFAULT '',\n"
                   "  `source` VARCHAR(255) NOT NULL DEFAULT '',\n"
                   "  `del_after_load` TINYINT(4) NOT NULL DEFAULT '0',\n"
                   "  `resize_rule` TEXT NULL,\n"
                   "  `priority` SMALLINT(6) NOT NULL DEFAULT '0',\n"
                   "  `task_type` SMALLINT(6) NOT NULL DEFAULT '0',\n"
                   "  `count_try` SMALLINT(6) NOT NULL DEFAULT '0',\n"
                   "  `last_error` VARCHAR(255) NOT NULL DEFAULT '',\n"
                   "  PRIMARY KEY (`id_item`, `id_config`),\n"
                   "  KEY `id_item` (`id_item`),\n"
                   "  KEY `configuration_name` (`id_config`)\n"
                   ") DEFAULT CHARSET=utf8 COLLATE=utf8_general_ci");

// Puts the single quotes around the escaped text itself, so callers must not add their own.
// InsertStatement appends in place instead, to avoid temporary strings for each row.
QString taskDbLiteral(const QString& AText)
{
    return QLatin1Char('\'') + EscapeMySQLString(AText) + QLatin1Char('\'');
}

// Written as a number for the TINYINT columns; LoadTaskList takes just 1 as true.
QString taskDbFlag(bool AValue)
{
    return AValue ? QStringLiteral("1") : QStringLiteral("0");
}

// The mode belongs to a session, so this has to run on each new connection: CheckLocalDatabase
// runs it on the direct one, and the constructor passes it along for the queue's.
QString taskDbSessionStatement()
{
    // Single quotes, set explicitly: the literals above hold whatever the
    // server's own default mode is.
    return QStringLiteral("SET SESSION sql_mode = '%1'").arg(TDatabaseFTPTaskList::SessionSqlMode);
}

}  // namespace

QString TDatabaseFTPTaskList::NotPersistentText(const QString& AReason)
{
    return QStringLiteral(
        "The local task database cannot be used (%1): unfinished transfers will not survive a "
        "restart of the program")
        .arg(AReason);
}

// A failure here does not leave the constructor. It is logged, and if it came before the queue was
// made, FSQLTaskManager stays null, which the other methods test first. FJournal is made after the
// queue and can be null on its own, hence its separate checks.
TDatabaseFTPTaskList::TDatabaseFTPTaskList(TOptionsSource AOptions, const QString& AFolder)
    : FOptionsSource(AOptions ? std::move(AOptions) : TOptionsSource(&LocalServerOwnerOptions)),
      FFolder(AFolder)
{
    // Stays in the warning when the connection is not usable but nothing was thrown to say why.
    QString reason = QStringLiteral("unknown reason");
    try {
        FOptions = FOptionsSource();
        // FOptions is kept without a database name; CheckLocalDatabase and the queue set the name
        // in their own copies. The first connection on a new server has to be made without one.
        FOptions.database.clear();
        bool usable = false;
        {
            std::lock_guard lock(FDbLock);
            usable = CheckLocalDatabase();
        }
        if (usable) {
            TSQLQueueConnection queue;
            queue.name = ConnectionName;
            queue.options = FOptions;
            queue.options.database = DatabaseName;
            queue.sessionStatements = {taskDbSessionStatement()};
            FSQLTaskManager = std::make_unique<TSQLTaskManager>(queue, true, QString(), FFolder);
            FJournal = std::make_unique<TTransferJournal>(FFolder);
            // What an earlier run left in the queue file goes first: its
            // configuration rows decide the numbers handed out from here.
            FSQLTaskManager->WaitUntilEmpty(FQueueWaitMsec);
            FillConfigList();
        }
    } catch (const std::exception& E) {
        reason = ExceptionText(E);
        LogException(E, QStringLiteral("TFTPTaskList.Create"));
    }
    // exchange returns the old value, so the first list to fail sees false and writes the warning,
    // and later ones see true.
    if (!FSQLTaskManager && !gTaskDbNotPersistentSaid.exchange(true))
        WriteLog(NotPersistentText(reason), QStringLiteral("TFTPTaskList.Create"));
    // Started last, because the loop reads members set up above. It also runs without a queue;
    // then nothing is ever pending and it sleeps until the destructor stops it.
    FFlusher = std::thread([this] { FlushLoop(); });
}

// The flusher is joined first, since it leaves its loop without handing on what is pending;
// FlushUpdate then does that on this thread. Deletions are forgotten while the queue still exists,
// because their marks can be checked only there.
TDatabaseFTPTaskList::~TDatabaseFTPTaskList()
{
    try {
        {
            // Set under the lock the flusher holds while it tests the flag. Otherwise the change
            // could fall between its test and its wait, and the notification would be missed.
            std::lock_guard lock(FUpdateLock);
            FStopFlusher = true;
        }
        FPendingChanged.notify_all();
        if (FFlusher.joinable())
            FFlusher.join();
        FlushUpdate();
        ForgetStoredDeletions(FQueueWaitMsec);
        // Everything is in the queue file already: the wait only lets the
        // database catch up, and ends when the queue stops moving.
        if (FSQLTaskManager) {
            int left = FSQLTaskManager->TaskRemaining();
            QElapsedTimer waited;
            waited.start();
            while (left > 0 && waited.elapsed() < FQueueWaitMsec) {
                FSQLTaskManager->WaitUntilEmpty(std::min(3000, FQueueWaitMsec));
                const int now = FSQLTaskManager->TaskRemaining();
                // No progress in one wait ends the loop early. With 40 statements left, then 25
                // after the first wait and still 25 after the second, it stops there and logs 25.
                if (now == left)
                    break;
                left = now;
            }
            if (left > 0)
                WriteLog(QStringLiteral("%1 statements left for the next start").arg(left),
                    QStringLiteral("TFTPTaskList.ProcessUncompletedTasks"));
        }
        // What is still queued stays in the queue file.
        FSQLTaskManager.reset();
        std::lock_guard lock(FDbLock);
        FDBConnection.close();
    } catch (...) {
    }
}

// The caller must hold FDbLock. An open connection is accepted without another look at the tables;
// a new one gets the session mode and a table check. Errors other than an unknown database go to
// the caller.
bool TDatabaseFTPTaskList::CheckLocalDatabase()
{
    if (FDBConnection.isConnected())
        return true;
    TMySqlConnectOptions options = FOptions;
    options.database = DatabaseName;
    try {
        FDBConnection.connect(options);
    } catch (const TMySqlError& E) {
        if (E.code() != kTaskDbUnknownDatabase)
            throw;
        // First use: the database with both tables.
        options.database.clear();
        // Connecting with the name of a missing database fails, so this connection names none,
        // creates the database and then switches to it. The tables cannot exist yet, so
        // CreateTables skips its check.
        FDBConnection.connect(options);
        ExecSQL(taskDbSessionStatement());
        ExecSQL(QStringLiteral("CREATE DATABASE IF NOT EXISTS `%1` CHARACTER SET utf8;")
                    .arg(DatabaseName));
        FDBConnection.setDatabase(DatabaseName);
        CreateTables(false);
        return FDBConnection.isConnected();
    }
    ExecSQL(taskDbSessionStatement());
    CreateTables(true);
    return FDBConnection.isConnected();
}

// With ACheckFirst, a table that passes the test keeps its rows, and one that fails it is dropped
// and made empty. Each table is judged alone, so a damaged tasks table does not cost the rows of
// config.
void TDatabaseFTPTaskList::CreateTables(bool ACheckFirst)
{
    const struct {
        const char* name;
        const QString* columns;
        const QString* create;
    } tables[] = {
        {"config", &kTaskDbConfigColumns, &kTaskDbCreateConfig},
        {"tasks", &kTaskDbTaskColumns, &kTaskDbCreateTasks},
    };
    for (const auto& table : tables) {
        const QString name = QString::fromLatin1(table.name);
        if (ACheckFirst) {
            try {
                // LIMIT 0 fetches no rows, yet the server must still resolve the table and each
                // named column, so a missing column fails here just as a missing table does.
                FDBConnection.query(
                    QStringLiteral("SELECT %1 FROM `%2` LIMIT 0").arg(*table.columns, name),
                    &SQLQueueIgnoredSender());
                continue;  // intact: its rows stay
            } catch (const TMySqlError& E) {
                // An error that did not come from the server, such as a broken link, says nothing
                // about the table. Going on would drop a table that may be intact.
                if (!E.isServerError())
                    throw;
            }
        }
        ExecSQL(QStringLiteral("DROP TABLE IF EXISTS `%1`").arg(name));
        ExecSQL(*table.create);
    }
}

// Runs on the open connection and does not reconnect or retry as Query does. The caller holds
// FDbLock and has called CheckLocalDatabase, or is being called by it.
void TDatabaseFTPTaskList::ExecSQL(const QString& ASQL)
{
    FDBConnection.execute(ASQL, &SQLQueueIgnoredSender());
}

// The caller must hold FDbLock. Returns null when no connection can be had, so callers test the
// result before they read rows.
std::unique_ptr<TMySqlResult> TDatabaseFTPTaskList::Query(const QString& ASQL)
{
    for (int attempt = 0;; ++attempt) {
        try {
            if (!CheckLocalDatabase())
                return nullptr;
            return FDBConnection.query(ASQL, &SQLQueueIgnoredSender());
        } catch (const TMySqlError& E) {
            // A lost link is made again, a table dropped meanwhile made anew;
            // once.
            if (attempt > 0 || !(E.isConnectionLost() || E.code() == kTaskDbNoSuchTable))
                throw;
            // Closing is what makes the repair happen: CheckLocalDatabase returns at once on an
            // open connection. After error 1146 the second attempt reconnects, CreateTables makes
            // the missing table, and the same query then reads it as empty.
            FDBConnection.close();
        }
    }
}

// Fills the map from name to number that GetConfigID builds on. If the query throws, the map keeps
// its old contents.
void TDatabaseFTPTaskList::FillConfigList()
{
    try {
        std::unique_ptr<TMySqlResult> rows;
        {
            std::lock_guard db(FDbLock);
            rows = Query(QStringLiteral("SELECT id_config, configuration_name FROM config"));
        }
        // Taken after FDbLock is released, not inside it: CleanTasks holds FUpdateLock while it
        // takes FDbLock, and the opposite nesting here could deadlock.
        std::lock_guard lock(FUpdateLock);
        FConfigItems.clear();
        for (qsizetype row = 0; rows && row < rows->rowCount(); ++row)
            FConfigItems.insert(rows->text(row, 1), rows->value(row, 0).toInt());
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFTPTaskList.FillConfigList"));
    }
}

// The caller must hold FUpdateLock. The number is chosen here and not by the server, so a task can
// be queued without waiting for the database.
qint32 TDatabaseFTPTaskList::GetConfigID(const QString& AName)
{
    const auto found = FConfigItems.constFind(AName);
    if (found != FConfigItems.constEnd())
        return found.value();
    // One above the highest known number, gaps left alone: with 1 and 4 in use the next is 5, and
    // an empty map gives 1.
    qint32 id = 1;
    for (const qint32 known : std::as_const(FConfigItems))
        id = std::max(id, known + 1);
    // The name is put into the SQL below by the last arg call, so a "%1" inside a configuration
    // name is not replaced.
    FConfigItems.insert(AName, id);
    // The row exists before any of its tasks, so they are found at the next
    // start even when the program ends before its settings are saved; the
    // settings come with InsertNewConfig.
    if (FSQLTaskManager)
        FSQLTaskManager->AddTask(
            QStringLiteral("INSERT IGNORE INTO `config` (id_config, configuration_name) VALUES "
                           "(%1, %2)")
                .arg(id)
                .arg(taskDbLiteral(AName)));
    return id;
}

// Writes the settings directly and does not wait for the queue. GetConfigID may have queued a bare
// row for the same number, and either order ends the same: INSERT IGNORE leaves an existing row
// alone, and the update here fills in a bare one.
void TDatabaseFTPTaskList::InsertNewConfig(const TCustomFTPConfigItem& AConfig)
{
    if (!FSQLTaskManager)
        return;
    try {
        qint32 id = 0;
        {
            std::lock_guard lock(FUpdateLock);
            id = GetConfigID(AConfig.Fconfiguration_name);
        }
        // No password is stored: a configuration rebuilt from the row takes
        // the profile's own.
        const QString values =
            QStringList{QString::number(id), taskDbLiteral(AConfig.Fconfiguration_name),
                QString::number(AConfig.Fmax_ftp_threads), taskDbLiteral(AConfig.Ffile_protocol),
                taskDbLiteral(AConfig.Fftp_host), QString::number(AConfig.Fftp_port),
                taskDbLiteral(AConfig.Fftp_user), taskDbLiteral(QString()),
                taskDbFlag(AConfig.Fftp_passive), taskDbFlag(AConfig.Fuse_proxy),
                taskDbLiteral(AConfig.Fproxy), QString::number(AConfig.Fproxy_port),
                taskDbLiteral(AConfig.Fproxy_user), taskDbLiteral(QString()),
                taskDbLiteral(AConfig.Fstore_dir), taskDbFlag(AConfig.Fcache_image)}
                .join(QStringLiteral(", "));
        QStringList updates;
        // mid(1) leaves out id_config, so an existing row keeps its number. Both places take the
        // same name, as in "ftp_port = VALUES(ftp_port)".
        for (const QString& column : kTaskDbConfigColumns.split(QStringLiteral(", ")).mid(1))
            updates << QStringLiteral("%1 = VALUES(%1)").arg(column);
        // The three texts go in through one arg call, which does not look for place markers in
        // text it has just inserted. Chained calls would change a value that contains "%3".
        const QString sql =
            QStringLiteral("INSERT INTO `config` (%1)\nVALUES (%2)"
                           "ON DUPLICATE KEY UPDATE \n%3")
                .arg(kTaskDbConfigColumns, values, updates.join(QStringLiteral(", ")));
        std::lock_guard lock(FDbLock);
        if (CheckLocalDatabase())
            ExecSQL(sql);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFTPTaskList.InsertNewConfig"));
    }
}

// Adds the task to the pending rows or replaces its older version there. It returns before
// anything is stored; WaitTaskStored is the call that waits for that.
void TDatabaseFTPTaskList::InsertNewTask(
    const QString& AConfigName, const TCustomFTPTaskItem& AItem)
{
    if (!FSQLTaskManager)
        return;
    bool wake = false;
    try {
        // Only the values are kept here: the statement is made off the
        // caller's thread (HandOnLocked). The row is filled before the lock,
        // which the flusher takes too.
        TPendingRow row;
        row.id = AItem.fItemID;
        row.target = AItem.fTarget;
        row.source = AItem.fSource;
        row.lastError = AItem.fLastError;
        row.deleteAfterUpload = AItem.fDeleteAfterUpload;
        row.priority = int(AItem.fPriority);
        row.taskType = int(AItem.fTaskType);
        row.countTry = AItem.fCountTry;
        std::lock_guard lock(FUpdateLock);
        // Both lookups use maps shared between callers, so they have to wait until FUpdateLock is
        // held.
        row.config = GetConfigID(AConfigName);
        row.rule = FRuleTexts.Text(AItem.fResizeRule.get());
        if (FAppendRows.empty() && FDelTaskIDs.isEmpty()) {
            // The age of a batch counts from its first entry, insert or delete, so a steady stream
            // of tasks cannot put off its closing.
            FPendingSince = std::chrono::steady_clock::now();
            wake = FFlusherIdle;
        }
        // Ids come in rising order: only an older one can be there already,
        // and the newer values replace it.
        auto same = FAppendRows.end();
        // FAppendMaxID is an upper bound for the pending ids and saves the search in the usual
        // case: with 5, 6 and 7 pending, 8 is appended at once, and 6 is looked up and replaced.
        if (row.id <= FAppendMaxID)
            same = std::find_if(FAppendRows.begin(), FAppendRows.end(),
                [&](const TPendingRow& AOther) { return AOther.id == row.id; });
        FAppendMaxID = std::max(FAppendMaxID, row.id);
        if (same != FAppendRows.end()) {
            *same = std::move(row);
        } else {
            // Closing a batch swaps the vector away together with its memory, so each new batch
            // reserves again. The extra place is there because a batch closes when it exceeds
            // kBatchSize, not when it reaches it.
            if (FAppendRows.empty())
                FAppendRows.reserve(kBatchSize + 1);
            FAppendRows.push_back(std::move(row));
        }
        // Deleted and queued again: it lives.
        if (FDelTaskSet.remove(AItem.fItemID))
            FDelTaskIDs.removeOne(AItem.fItemID);
        if (int(FAppendRows.size()) > kBatchSize) {
            CloseBatchesLocked();
            wake = true;
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFTPTaskList.InsertNewTask"));
    }
    // The flusher needs to know only when a batch closes, or begins while it
    // waits with nothing pending.
    if (wake)
        FPendingChanged.notify_one();
}

// Together with InsertNewTask this keeps an id out of one pending list when it enters the other.
// CloseBatchesLocked may therefore put inserts before deletes without changing the outcome for a
// task.
void TDatabaseFTPTaskList::DeleteTask(qint32 ATaskID)
{
    if (!FSQLTaskManager)
        return;
    bool wake = false;
    try {
        std::lock_guard lock(FUpdateLock);
        if (FAppendRows.empty() && FDelTaskIDs.isEmpty()) {
            FPendingSince = std::chrono::steady_clock::now();
            wake = FFlusherIdle;
        }
        // An insert still pending is dropped; the delete stays for a row an
        // earlier batch may have written.
        if (ATaskID <= FAppendMaxID)
            std::erase_if(FAppendRows, [&](const TPendingRow& ARow) { return ARow.id == ATaskID; });
        // The set answers quickly whether the id is already there, and the list is what goes into
        // the statement. Both must change together; a task deleted twice is listed once.
        if (!FDelTaskSet.contains(ATaskID)) {
            FDelTaskSet.insert(ATaskID);
            FDelTaskIDs.append(ATaskID);
        }
        if (FDelTaskIDs.size() > kBatchSize) {
            CloseBatchesLocked();
            wake = true;  // handed on, and the journal may forget them once stored
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFTPTaskList.DeleteTask"));
    }
    if (wake)
        FPendingChanged.notify_one();
}

// With ADelFromID of 0 or less all rows of the configuration go; with 100, rows from 100 upwards
// go and 99 stays. The configuration row itself remains.
void TDatabaseFTPTaskList::DeleteTaskForConfig(const QString& AConfigName, qint32 ADelFromID)
{
    if (!FSQLTaskManager)
        return;
    try {
        // Waits until the flusher has queued any batches it has already taken. Without this, their
        // inserts could land behind the delete and bring rows back.
        std::lock_guard handing(FHandOnLock);
        std::unique_lock lock(FUpdateLock);
        const auto found = FConfigItems.constFind(AConfigName);
        if (found == FConfigItems.constEnd())
            return;  // nothing was ever stored for it
        const qint32 config = found.value();
        // Behind every batch queued so far: none of their rows comes back.
        CloseBatchesLocked();
        HandOnLocked(lock);
        FSQLTaskManager->AddTask(ADelFromID <= 0
                ? QStringLiteral("DELETE FROM `tasks` WHERE id_config = %1").arg(config)
                : QStringLiteral("DELETE FROM `tasks` WHERE id_config = %1 AND id_item >= %2")
                      .arg(config)
                      .arg(ADelFromID));
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFTPTaskList.DeleteTaskForConfig"));
    }
}

// Empties each place a task can be in, from memory through queue and journal to the tables, with
// FHandOnLock and FUpdateLock held throughout, so that no batch is under way and no new task gets
// in between.
void TDatabaseFTPTaskList::CleanTasks()
{
    if (!FSQLTaskManager)
        return;
    try {
        std::lock_guard handing(FHandOnLock);
        std::lock_guard lock(FUpdateLock);
        FAppendRows.clear();
        FAppendMaxID = 0;
        FClosedBatches.clear();
        FDelTaskIDs.clear();
        FDelTaskSet.clear();
        // Must go along with the config table: a name left here would count as having a row, and
        // GetConfigID would not queue a new one. Numbering begins at 1 again.
        FConfigItems.clear();
        FForgetAfter.clear();
        // Comes before the tables are emptied, since an insert still in the queue would otherwise
        // fill them again.
        FSQLTaskManager->ClearAllTasks();
        if (FJournal)
            FJournal->Clear();
        std::lock_guard db(FDbLock);
        if (CheckLocalDatabase()) {
            ExecSQL(QStringLiteral("TRUNCATE TABLE tasks"));
            ExecSQL(QStringLiteral("TRUNCATE TABLE config"));
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFTPTaskList.CleanTasks"));
    }
}

// Returns once the statements are with the queue, not once they are stored; WaitChangesStored also
// waits for that.
void TDatabaseFTPTaskList::FlushUpdate()
{
    HandOnAll();
    // The flusher forgets the deletions once they are stored.
    FPendingChanged.notify_one();
}

// Takes FHandOnLock before FUpdateLock, as the other callers of HandOnLocked do when they wait for
// both. HandOnLocked gives up the second lock in between, and the first keeps batches from two
// threads in order.
void TDatabaseFTPTaskList::HandOnAll()
{
    if (!FSQLTaskManager)
        return;
    std::lock_guard handing(FHandOnLock);
    std::unique_lock lock(FUpdateLock);
    CloseBatchesLocked();
    HandOnLocked(lock);
}

// False means the time ran out; the changes stay queued, and the flusher goes on looking after
// their deletions. Without a database it returns true, as there is nothing to wait for.
bool TDatabaseFTPTaskList::WaitChangesStored(int AMsec)
{
    FlushUpdate();
    if (!FSQLTaskManager)
        return true;
    const bool stored = FSQLTaskManager->WaitStored(AMsec);
    if (stored)
        ForgetStoredDeletions(0);
    return stored;
}

// Tells the journal to drop its notes on tasks whose DELETE is stored. AMsec of 0 looks once
// without waiting; a larger value waits up to that long. The caller must not hold FUpdateLock,
// which is taken here.
void TDatabaseFTPTaskList::ForgetStoredDeletions(int AMsec)
{
    // One at a time: a caller that waits for the disk finds the flusher's
    // batches forgotten too.
    std::lock_guard forgetting(FForgetLock);
    QList<std::pair<quint64, QList<qint32>>> batches;
    {
        std::lock_guard lock(FUpdateLock);
        // Taken out under the lock so that the wait below runs without it and callers can go on
        // queueing.
        batches.swap(FForgetAfter);
    }
    if (batches.isEmpty() || !FSQLTaskManager || !FJournal)
        return;
    // The marks grow: the last one stored means all of them are. Without
    // a wait nobody asks for a sync: the queue syncs them soon by itself.
    const quint64 last = batches.last().first;
    if (AMsec > 0 ? !FSQLTaskManager->WaitStored(AMsec, last) : !FSQLTaskManager->IsStored(last)) {
        std::lock_guard lock(FUpdateLock);
        // Put back in front, because HandOnLocked may have added newer batches meanwhile. The last
        // entry must keep the highest mark, as it stands for all the others.
        FForgetAfter = batches + FForgetAfter;
        return;
    }
    QList<qint32> ids;
    for (const auto& batch : std::as_const(batches))
        ids += batch.second;
    FJournal->Forget(ids);
}

// The caller must hold FUpdateLock. Each closed batch holds either rows or deletes, never both and
// never nothing; HandOnLocked chooses the statement by that, and an empty list would give invalid
// SQL.
void TDatabaseFTPTaskList::CloseBatchesLocked()
{
    if (!FAppendRows.empty()) {
        TClosedBatch batch;
        batch.rows.swap(FAppendRows);
        FClosedBatches.push_back(std::move(batch));
    }
    if (!FDelTaskIDs.isEmpty()) {
        TClosedBatch batch;
        batch.deletes.swap(FDelTaskIDs);
        FClosedBatches.push_back(std::move(batch));
    }
    // Both describe the pending lists alone, which are empty now, so they start afresh with the
    // next batch.
    FAppendMaxID = 0;
    FDelTaskSet.clear();
}

// The caller must hold FHandOnLock and pass FUpdateLock locked. The latter is released while the
// SQL is made and is held again on return, so whatever the caller read under it before may have
// changed. The loop also takes batches that others closed meanwhile.
void TDatabaseFTPTaskList::HandOnLocked(std::unique_lock<std::mutex>& AUpdate)
{
    while (!FClosedBatches.empty()) {
        // Every closed batch at once: the lock, which a caller that queues
        // takes for every task, is taken again only to note their marks.
        std::vector<TClosedBatch> batches;
        batches.swap(FClosedBatches);
        AUpdate.unlock();
        std::vector<quint64> marks(batches.size(), 0);
        for (size_t i = 0; i < batches.size(); ++i) {
            const TClosedBatch& batch = batches[i];
            try {
                if (!batch.rows.empty())
                    FSQLTaskManager->AddTask(InsertStatement(batch.rows), -1, &marks[i]);
                else
                    // A finished task's row may go a moment later: until then
                    // the journal keeps its finished note (ForgetStoredDeletions).
                    FSQLTaskManager->AddTask(DeleteStatement(batch.deletes), -1, &marks[i],
                        TSQLTaskManager::TStoreSync::Later);
            } catch (const std::exception& E) {
                // Caught for each batch, so that one failure does not keep the following batches
                // from the queue.
                LogException(E, QStringLiteral("TFTPTaskList.FlushUpdate"));
            }
        }
        AUpdate.lock();
        for (size_t i = 0; i < batches.size(); ++i) {
            // No mark was given, as when AddTask threw. Skipping it means the journal keeps its
            // notes for a delete that was not queued.
            if (marks[i] == 0)
                continue;
            // WaitTaskStored waits for this newest insert mark, while delete marks go to
            // ForgetStoredDeletions with their ids.
            if (!batches[i].rows.empty())
                FInsertMark = marks[i];
            else if (FJournal)
                FForgetAfter.append({marks[i], std::move(batches[i].deletes)});
        }
    }
}

// Makes one statement for the whole batch, which must not be empty. For a row already there, just
// priority, count_try and last_error take the new values; target, source and the rest stay as
// first stored.
QString TDatabaseFTPTaskList::InsertStatement(const std::vector<TPendingRow>& ARows)
{
    const QLatin1StringView head("INSERT INTO `tasks` (");
    const QLatin1StringView values(") \nVALUES ");
    const QLatin1StringView tail("ON DUPLICATE KEY UPDATE \npriority = VALUES(priority), "
                                 "count_try = VALUES(count_try), last_error = "
                                 "VALUES(last_error)");
    // An estimate that avoids most regrowth: 80 characters a row for numbers, quotes and
    // separators, plus the texts. Escaping can make a text longer, and the string then simply
    // grows.
    qsizetype size = head.size() + kTaskDbTaskColumns.size() + values.size() + tail.size();
    for (const TPendingRow& row : ARows)
        size += 80 + row.target.size() + row.source.size() + row.rule.size() + row.lastError.size();
    QString sql;
    sql.reserve(size);
    sql += head;
    sql += kTaskDbTaskColumns;
    sql += values;
    // Appended, not formatted: a "%1" in a path stays text.
    const auto literal = [&sql](const QString& AText) {
        sql += QLatin1Char('\'');
        appendTaskDbEscaped(sql, AText);
        sql += QLatin1String("', ");
    };
    const auto number = [&sql](qint64 AValue) {
        appendTaskDbNumber(sql, AValue);
        sql += QLatin1String(", ");
    };
    bool first = true;
    for (const TPendingRow& row : ARows) {
        if (!first)
            sql += QLatin1Char(',');
        first = false;
        sql += QLatin1Char('(');
        number(row.id);
        number(row.config);
        literal(row.target);
        literal(row.source);
        number(row.deleteAfterUpload ? 1 : 0);
        literal(row.rule);
        number(row.priority);
        number(row.taskType);
        number(row.countTry);
        literal(row.lastError);
        // number and literal each end with ", ", so the last separator is cut off before the
        // bracket: (7, 2, 'a', 'b', 0, '', 0, 0, 0, '').
        sql.chop(2);
        sql += QLatin1Char(')');
    }
    sql += tail;
    return sql;
}

// Gives, for ids 3, 8 and 12, "DELETE FROM `tasks` WHERE id_item IN (3,8,12);". It matches on the
// item alone, so rows with that number go under whichever configuration they stand.
QString TDatabaseFTPTaskList::DeleteStatement(const QList<qint32>& AIDs)
{
    QString sql = QStringLiteral("DELETE FROM `tasks` WHERE id_item IN (");
    sql.reserve(sql.size() + AIDs.size() * 8 + 2);
    bool first = true;
    for (const qint32 id : AIDs) {
        if (!first)
            sql += QLatin1Char(',');
        first = false;
        appendTaskDbNumber(sql, id);
    }
    sql += QLatin1String(");");
    return sql;
}

// Returns false when the time runs out. The id is not used, because the wait covers the newest
// insert batch and with it the earlier ones.
bool TDatabaseFTPTaskList::WaitTaskStored(qint32 ATaskID, int AMsec)
{
    if (!FSQLTaskManager)
        return true;  // nothing is stored (said once in the log)
    (void)ATaskID;
    quint64 mark = 0;
    {
        // Everything queued so far goes with it: once a worker sends, no
        // task queued before it can be lost any more. Later statements
        // (deletes, newer batches) need not be waited for. A batch the
        // flusher is handing on is in the queue once the lock is had.
        std::lock_guard handing(FHandOnLock);
        std::unique_lock lock(FUpdateLock);
        // Pending deletes alone are not closed here; they can go on gathering, as this wait is
        // about inserts.
        if (!FAppendRows.empty())
            CloseBatchesLocked();
        HandOnLocked(lock);
        // Read after HandOnLocked, which sets it, and under the lock. The wait itself comes after
        // both locks are released, so other threads can go on queueing.
        mark = FInsertMark;
    }
    // A mark of 0 means that no insert batch has been given to the queue by this object, so there
    // is nothing to wait for.
    return mark == 0 || FSQLTaskManager->WaitStored(AMsec, mark);
}

// Each round does the first thing that is due, then starts over: hand on closed batches, forget
// stored deletions, close a batch that is old enough, or sleep. FUpdateLock is held whenever the
// conditions are tested, and a wake-up without cause just leads to another round.
void TDatabaseFTPTaskList::FlushLoop()
{
    // A batch waits at most about a second for more of its kind.
    constexpr auto kMaxWait = std::chrono::milliseconds(700);
    // How often stored deletions are looked for while some are not yet.
    constexpr auto kForgetLook = std::chrono::milliseconds(100);
    std::unique_lock lock(FUpdateLock);
    while (!FStopFlusher) {
        if (!FClosedBatches.empty()) {
            // The statements are made here, off the callers' threads. When
            // nobody else hands on, the lock is kept: a caller that queues
            // meets it taken fewer times.
            std::unique_lock handing(FHandOnLock, std::try_to_lock);
            // FHandOnLock normally comes before FUpdateLock, which is already held here. Trying
            // without waiting is what makes the reverse order possible without a deadlock.
            if (handing.owns_lock()) {
                HandOnLocked(lock);
                continue;
            }
            // Someone else is handing on and needs FUpdateLock to finish, so it is released first
            // and both locks are then taken in the usual order.
            lock.unlock();
            {
                std::lock_guard handing(FHandOnLock);
                std::unique_lock update(FUpdateLock);
                HandOnLocked(update);
            }
            lock.lock();
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (!FForgetAfter.isEmpty() && FSQLTaskManager
            && FSQLTaskManager->IsStored(FForgetAfter.last().first)) {
            // ForgetStoredDeletions takes FUpdateLock itself, so it must not be held during the
            // call.
            lock.unlock();
            ForgetStoredDeletions(0);
            lock.lock();
            continue;
        }
        const bool pending = !FAppendRows.empty() || !FDelTaskIDs.isEmpty();
        if (pending && now >= FPendingSince + kMaxWait) {
            // Only closes the batch; the next round finds it in FClosedBatches and hands it on.
            CloseBatchesLocked();
            continue;
        }
        if (!pending && FForgetAfter.isEmpty()) {
            // Set under the lock that the wait releases, so a caller adding the first task sees it
            // and wakes this thread. At other times the thread wakes by its own timeout, and
            // callers save the notification.
            FFlusherIdle = true;
            FPendingChanged.wait(lock);
            FFlusherIdle = false;
            continue;
        }
        // Sleeps until the nearer of the two times. With a batch begun at 0 ms and deletions not
        // yet stored, it looks about every 100 ms and closes the batch at 700 ms.
        auto until = pending ? FPendingSince + kMaxWait : now + kForgetLook;
        if (!FForgetAfter.isEmpty())
            until = std::min(until, now + kForgetLook);
        FPendingChanged.wait_until(lock, until);
    }
}

// Called before reading, so that the tables include what was queued up to now. The wait is limited
// by FQueueWaitMsec; after that the caller reads whatever is there. It comes before FDbLock is
// taken, because FlushUpdate needs locks that precede it in the order.
void TDatabaseFTPTaskList::SettleQueue()
{
    FlushUpdate();
    if (FSQLTaskManager)
        FSQLTaskManager->WaitUntilEmpty(FQueueWaitMsec);
}

// Returns 0 for an empty table, where MAX gives NULL, but also without a database or after an
// error, so 0 does not prove that the table is empty.
qint32 TDatabaseFTPTaskList::GetMaxTaskID()
{
    if (!FSQLTaskManager)
        return 0;
    try {
        SettleQueue();
        std::lock_guard lock(FDbLock);
        const auto rows =
            Query(QStringLiteral("SELECT (IFNULL(MAX(T1.id_item), 0) ) AS new_id FROM tasks T1 "));
        return rows && rows->rowCount() > 0 ? rows->value(0, 0).toInt() : 0;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFTPTaskList.GetMaxTaskID"));
        return 0;
    }
}

// Counts the rows of all configurations: a finished task's row is deleted, so the rows left are
// the unfinished ones. An error also gives 0, after it is logged.
int TDatabaseFTPTaskList::GetNotFinishedTasksCount()
{
    if (!FSQLTaskManager)
        return 0;
    try {
        SettleQueue();
        std::lock_guard lock(FDbLock);
        const auto rows = Query(QStringLiteral("SELECT COUNT(*) AS item_count FROM tasks"));
        return rows && rows->rowCount() > 0 ? rows->value(0, 0).toInt() : 0;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFTPTaskList.GetNotFinishedTasksCount"));
        return 0;
    }
}

// The result is never null. After an error it holds what was read up to then, so a list can be
// incomplete; the log tells.
std::unique_ptr<TTaskList> TDatabaseFTPTaskList::LoadTaskList()
{
    auto list = std::make_unique<TTaskList>();
    if (!FSQLTaskManager)
        return list;
    try {
        SettleQueue();
        std::lock_guard lock(FDbLock);
        // The join leaves out configurations without tasks, and DISTINCT reduces the one line per
        // task to one line per configuration.
        const auto configs = Query(QStringLiteral("SELECT DISTINCT T1.* FROM config T1 INNER JOIN "
                                                  "tasks T2 ON T2.id_config = T1.id_config"));
        for (qsizetype row = 0; configs && row < configs->rowCount(); ++row) {
            auto config = std::make_unique<TSaveLoadConfigItem>();
            const auto text = [&](const char16_t* AName) {
                return configs->text(row, configs->fieldIndex(AName));
            };
            const auto number = [&](const char16_t* AName) {
                return configs->value(row, configs->fieldIndex(AName)).toInt();
            };
            config->Fid_config = number(u"id_config");
            config->Fconfiguration_name = text(u"configuration_name");
            config->Fmax_ftp_threads = number(u"max_ftp_threads");
            config->Ffile_protocol = text(u"file_protocol");
            config->Fftp_host = text(u"ftp_host");
            config->Fftp_port = number(u"ftp_port");
            config->Fftp_user = text(u"ftp_user");
            config->Fftp_pasw = text(u"ftp_pasw");
            config->Fftp_passive = number(u"ftp_passive") == 1;
            config->Fuse_proxy = number(u"use_proxy") == 1;
            config->Fproxy = text(u"proxy");
            config->Fproxy_port = number(u"proxy_port");
            config->Fproxy_user = text(u"proxy_user");
            config->Fproxy_pasw = text(u"proxy_pasw");
            config->Fstore_dir = text(u"store_dir");
            config->Fcache_image = number(u"cache_image") == 1;
            list->FConfigList.push_back(std::move(config));
        }
        for (const auto& config : list->FConfigList) {
            // Reads in pages that continue after the last id seen, so one result never holds more
            // than kLoadPageSize rows. With a page size of 3 and ids 1, 2, 5, 7, the first page
            // ends at 5 and the second asks for ids above 5. Ids must be above 0 to be found.
            qint32 last = 0;
            for (;;) {
                const auto rows =
                    Query(QStringLiteral("SELECT * FROM tasks WHERE id_config = %1 AND id_item > "
                                         "%2 ORDER BY id_item LIMIT %3")
                              .arg(config->Fid_config)
                              .arg(last)
                              .arg(kLoadPageSize));
                ++list->FPagesRead;
                if (!rows)
                    break;
                // The positions are looked up once per page and not for each row.
                const int id = rows->fieldIndex(u"id_item");
                const int target = rows->fieldIndex(u"target");
                const int source = rows->fieldIndex(u"source");
                const int deleteAfter = rows->fieldIndex(u"del_after_load");
                const int rule = rows->fieldIndex(u"resize_rule");
                const int priority = rows->fieldIndex(u"priority");
                const int type = rows->fieldIndex(u"task_type");
                const int tries = rows->fieldIndex(u"count_try");
                const int error = rows->fieldIndex(u"last_error");
                for (qsizetype row = 0; row < rows->rowCount(); ++row) {
                    auto task = std::make_unique<TCustomFTPTaskItem>();
                    task->fItemID = rows->value(row, id).toInt();
                    task->fTarget = rows->text(row, target);
                    task->fSource = rows->text(row, source);
                    task->fDeleteAfterUpload = rows->value(row, deleteAfter).toInt() == 1;
                    const QString ruleText = rows->text(row, rule);
                    // An empty text means that the task has no rule, and fResizeRule stays unset.
                    if (!ruleText.isEmpty())
                        task->fResizeRule = TResizeRule::CreateFromString(ruleText);
                    task->fPriority = TTaskPriority(rows->value(row, priority).toInt());
                    task->fTaskType = TTaskType(rows->value(row, type).toInt());
                    task->fCountTry = rows->value(row, tries).toInt();
                    task->fLastError = rows->text(row, error);
                    last = task->fItemID;
                    config->FTaskList.push_back(std::move(task));
                }
                // A page that is not full is the last one. When the number of tasks is an exact
                // multiple of the page size, one more query returns no rows and ends the loop
                // here.
                if (rows->rowCount() < kLoadPageSize)
                    break;
            }
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFTPTaskList.LoadTaskList"));
    }
    return list;
}

}  // namespace tb
