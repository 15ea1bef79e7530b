/*
 * Downloads the shop's data through the bridge and swaps it into the local copy only after the
 * whole of it has been restored. DoReturnData settles pending changes, then runs up to four
 * attempts, each with new links and a new retriever. The retriever's Init makes a side database,
 * FileProcess restores the parts into it, Finalize ends the restore and Commit moves the tables
 * over with one RENAME. Foreign keys and triggers that would hinder the move are taken off before
 * it and put back after it. Failures travel as error texts into lastResultStr_, and an unfinished
 * side database is dropped by Discard.
 */
#include "db/LocalCopyDownload.h"

#include "db/BridgeCheckTexts.h"
#include "db/BridgeController.h"
#include "db/BridgeLog.h"
#include "db/BridgeUrlBase.h"
#include "db/LocalCopyRestorer.h"
#include "foundation/DataFolder.h"
#include "foundation/LogFacade.h"
#include "foundation/SharedTexts.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

#include <optional>

namespace tb {

namespace {

const QString kContext = QStringLiteral("TBridgeController.GetBridgeData()");
// Counts the first attempt too.
const int kMaxAttempts = 4;

QString downloadAborted()
{
    return SharedCV(QStringLiteral("cvOperationAborted"), QStringLiteral("Operation aborted"));
}

// A database next to the local copy, named after it (64 characters at most).
QString besideName(const QString& database, const QString& suffix)
{
    // Only the database name is cut, never the suffix: "shop" gives "shop__download", and a name
    // of 64 characters keeps its first 54 before the ten of the suffix.
    return database.left(64 - suffix.size()) + suffix;
}

const QString kIncoming = QStringLiteral("__download");
const QString kReplaced = QStringLiteral("__replaced");

// What the server will not carry over to the new tables comes off the copy
// for the swap and goes back on afterwards: onto the new tables, or onto the
// old ones when the swap fails.
struct TTakenOff {
    // what names the object for the log; off and on are the complete statements that remove it and
    // make it again. Both are built before anything is dropped, because the server can no longer
    // show the definition afterwards.
    QString what, off, on;
    std::optional<QString> mode;  // a trigger's sql_mode
};

QString inLocal(const QString& local, const QString& name)
{
    return TMySqlConnection::quoteIdentifier(local) + QLatin1Char('.')
        + TMySqlConnection::quoteIdentifier(name);
}

// Foreign keys of tables that stay onto tables that are replaced: the server
// would take them along to the replaced tables (which then cannot be
// dropped); back on, they refer to the new tables, as after a restore into
// the copy itself.
QList<TTakenOff> foreignKeysOntoReplaced(
    TMySqlConnection& c, const QString& local, const QSet<QString>& arrived)
{
    QList<TTakenOff> out;
    const auto r =
        c.query(QStringLiteral("SELECT TABLE_NAME, CONSTRAINT_NAME, REFERENCED_TABLE_NAME FROM "
                               "information_schema.REFERENTIAL_CONSTRAINTS WHERE "
                               "CONSTRAINT_SCHEMA = %1 AND UNIQUE_CONSTRAINT_SCHEMA = %1 "
                               "ORDER BY TABLE_NAME, CONSTRAINT_NAME")
                    .arg(c.quoteString(local)));
    for (qsizetype i = 0; i < r->rowCount(); ++i) {
        const QString table = r->text(i, 0);
        // Only a table that stays and refers to one that is replaced matters here. A replaced
        // table brings its own foreign keys with the download.
        if (arrived.contains(table) || !arrived.contains(r->text(i, 2)))
            continue;
        const QString name = r->text(i, 1);
        const QString target = inLocal(local, table);
        const auto create = c.query(QStringLiteral("SHOW CREATE TABLE %1").arg(target));
        // SHOW CREATE TABLE writes each constraint on a line of its own, so the line that starts
        // with this prefix is the full clause, ON DELETE and ON UPDATE rules included.
        const QString prefix = QStringLiteral("CONSTRAINT %1 FOREIGN KEY ")
                                   .arg(TMySqlConnection::quoteIdentifier(name));
        for (const QString& line : create->text(0, 1).split(QLatin1Char('\n'))) {
            QString clause = line.trimmed();
            if (!clause.startsWith(prefix))
                continue;
            // A comma follows the clause when more definitions come after it; ALTER TABLE ... ADD
            // must not get it.
            if (clause.endsWith(QLatin1Char(',')))
                clause.chop(1);
            out.append({QStringLiteral("the foreign key %1 of %2").arg(name, table),
                QStringLiteral("ALTER TABLE %1 DROP FOREIGN KEY %2")
                    .arg(target, TMySqlConnection::quoteIdentifier(name)),
                QStringLiteral("ALTER TABLE %1 ADD %2").arg(target, clause), std::nullopt});
            break;
        }
    }
    return out;
}

// Triggers of tables that are replaced: a table with triggers cannot move to
// another database.
QList<TTakenOff> triggersOfReplaced(
    TMySqlConnection& c, const QString& local, const QSet<QString>& arrived)
{
    QList<TTakenOff> out;
    const auto r = c.query(
        QStringLiteral("SELECT TRIGGER_NAME, EVENT_OBJECT_TABLE FROM "
                       "information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = %1 ORDER BY "
                       "EVENT_OBJECT_TABLE, EVENT_MANIPULATION, ACTION_TIMING, ACTION_ORDER")
            .arg(c.quoteString(local)));
    // The query sorts by ACTION_ORDER within one event and timing, so triggers made again in list
    // order fire in the same order as before.
    for (qsizetype i = 0; i < r->rowCount(); ++i) {
        if (!arrived.contains(r->text(i, 1)))
            continue;
        const QString name = r->text(i, 0);
        const QString target = inLocal(local, name);
        const auto create = c.query(QStringLiteral("SHOW CREATE TRIGGER %1").arg(target));
        // Column 1 of SHOW CREATE TRIGGER is the sql_mode the trigger was made with, column 2 its
        // CREATE statement.
        out.append({QStringLiteral("the trigger %1").arg(name),
            QStringLiteral("DROP TRIGGER %1").arg(target), create->text(0, 2), create->text(0, 1)});
    }
    return out;
}

// Clauses and triggers name their tables without the database: they go back
// with the local copy as the current database. One that cannot is logged.
void PutBack(TMySqlConnection& c, const QString& local, const QList<TTakenOff>& taken)
{
    c.setDatabase(local);
    // The session's settings are kept in user variables and put back at the end. With checks off,
    // a foreign key goes back on even when rows of the staying table have no match in the new
    // data.
    c.execute(QStringLiteral("SET @tb_fk_checks = @@foreign_key_checks, "
                             "@tb_sql_mode = @@sql_mode, foreign_key_checks = 0"));
    for (const TTakenOff& t : taken) {
        try {
            // The server stores the current sql_mode with a trigger, so the old mode has to be set
            // before the CREATE. Foreign keys have no mode; they stand first in the list and run
            // under the session's own.
            if (t.mode)
                c.execute(QStringLiteral("SET sql_mode = %1").arg(c.quoteString(*t.mode)));
            c.execute(t.on);
        } catch (const TMySqlError& e) {
            // One failure does not stop the loop, so the remaining keys and triggers still get
            // their turn.
            BridgeLog(kContext,
                QStringLiteral("%1 could not be made again: %2").arg(t.what, e.message()));
        }
    }
    c.execute(QStringLiteral("SET foreign_key_checks = @tb_fk_checks, sql_mode = @tb_sql_mode"));
}

}  // namespace

// ------------------------------------------------------------- restore

TBridgeFileRetrive::TBridgeFileRetrive(TBridgeController& controller, bool forceCreateDataBase)
    : FBridgeController(controller), FForceCreateDataBase(forceCreateDataBase)
{
}

TBridgeFileRetrive::~TBridgeFileRetrive()
{
    // Finish comes before Discard, so the side database is dropped only when the restore is over.
    // After a successful Commit incoming_ is empty and Discard does nothing.
    Finish();
    Discard();
}

void TBridgeFileRetrive::Discard()
{
    if (!connection_ || incoming_.isEmpty())
        return;
    try {
        connection_->execute(QStringLiteral("DROP DATABASE IF EXISTS %1")
                                 .arg(TMySqlConnection::quoteIdentifier(incoming_)));
    } catch (const TMySqlError& e) {
        BridgeLog(kContext, e.message());
    }
    // Forgotten even when the drop failed: the next Init drops a leftover of the same name before
    // it makes its own.
    incoming_.clear();
}

bool TBridgeFileRetrive::Commit(QString& error)
{
    // Nothing in the local copy has been touched at this point, so a refusal leaves it as it was.
    if (!connection_ || incoming_.isEmpty() || !restored_ || WasError()) {
        error = error_.isEmpty() ? QStringLiteral("The download did not arrive whole") : error_;
        return false;
    }
    const QString local = FBridgeController.LocalCopyOptions().database;
    const QString replaced = besideName(local, kReplaced);
    const auto q = [](const QString& name) { return TMySqlConnection::quoteIdentifier(name); };
    try {
        const auto tablesOf = [&](const QString& database) {
            QSet<QString> out;
            const auto r = connection_->query(
                QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                               "table_schema = %1")
                    .arg(connection_->quoteString(database)));
            for (qsizetype i = 0; i < r->rowCount(); ++i)
                out.insert(r->text(i, 0));
            return out;
        };
        // Read before the swap: present decides which tables must first be moved out of the way,
        // arrived which ones come in and which keys and triggers are affected.
        const QSet<QString> present = tablesOf(local);
        const QSet<QString> arrived = tablesOf(incoming_);
        QStringList incoming = QStringList(arrived.values());
        // A QSet has no fixed order; sorting gives the statement the same order on each run.
        incoming.sort();
        const QList<TTakenOff> detach = foreignKeysOntoReplaced(*connection_, local, arrived)
            + triggersOfReplaced(*connection_, local, arrived);
        // Counts the removals that succeeded. putBack reads it when it is called: if the third
        // removal fails, taken is 2 and only the first two are made again.
        qsizetype taken = 0;
        const auto putBack = [&] { PutBack(*connection_, local, detach.first(taken)); };
        // A leftover of an interrupted run would clash with the tables moved in below.
        connection_->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(q(replaced)));
        connection_->execute(
            QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(q(replaced)));
        // One statement: the server swaps every table or none. Tables of the
        // local copy alone (the captured changes among them) stay.
        QStringList moves;
        for (const QString& t : incoming) {
            // RENAME TABLE works from left to right, so the old table must leave before the new
            // one takes its name. For `orders` in a copy called shop the pairs are shop.orders TO
            // shop__replaced.orders, then shop__download.orders TO shop.orders. A table new to the
            // copy needs only the second pair.
            if (present.contains(t))
                moves << QStringLiteral("%1.%2 TO %3.%2").arg(q(local), q(t), q(replaced));
            moves << QStringLiteral("%1.%2 TO %3.%2").arg(q(incoming_), q(t), q(local));
        }
        try {
            for (; taken < detach.size(); ++taken)
                connection_->execute(detach.at(taken).off);
            // RENAME TABLE without a pair would be a syntax error, so an empty download skips it.
            if (!moves.isEmpty())
                connection_->execute(
                    QStringLiteral("RENAME TABLE ") + moves.join(QStringLiteral(", ")));
        } catch (const TMySqlError&) {
            putBack();  // onto the tables of the copy, which are still there
            throw;
        }
        // The names in the local copy now belong to the new tables, so the same statements attach
        // the keys and triggers to them.
        putBack();
        connection_->execute(QStringLiteral("DROP DATABASE %1").arg(q(replaced)));
    } catch (const TMySqlError& e) {
        error = QStringLiteral("The downloaded tables could not replace the local copy: ")
            + e.message();
        BridgeLog(kContext, error);
        // The error to report is already set; a failure of this cleanup must not replace it.
        try {
            connection_->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(q(replaced)));
        } catch (const TMySqlError&) {
        }
        Discard();
        return false;
    }
    // The tables have moved out, so what is dropped here is the side database they arrived in. It
    // also clears incoming_, which makes a second Commit refuse.
    Discard();
    // The captured changes belonged to the copy that was replaced.
    FBridgeController.CreateBatchDataTable(true);
    return true;
}

void TBridgeFileRetrive::Init()
{
    // Stays false until the last line of Init, so each early return counts as a failed restore.
    restored_ = false;
    files_ = 0;
    const auto restorer = LocalCopyRestorer();
    if (!restorer) {
        error_ = QStringLiteral("The local copy cannot be restored: no restorer is registered");
        StopError();
        return;
    }
    const TMySqlConnectOptions options = FBridgeController.LocalCopyOptions();
    try {
        connection_ = std::make_unique<TMySqlConnection>();
        if (FForceCreateDataBase) {
            // The connection is made without a database, since naming one that does not exist yet
            // would make the connect fail.
            TMySqlConnectOptions server = options;
            server.database.clear();
            connection_->connect(server);
            connection_->execute(
                QStringLiteral("CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET utf8mb4")
                    .arg(TMySqlConnection::quoteIdentifier(options.database)));
            connection_->setDatabase(options.database);
        } else {
            connection_->connect(options);
        }
    } catch (const TMySqlError& e) {
        error_ = e.message();
        // With no connection, Commit refuses and Discard has nothing to do.
        connection_.reset();
        StopError();
        return;
    }
    // The download goes into a database of its own; the local copy is
    // changed only once every part has arrived (Commit), so a download that
    // fails leaves it as it was.
    try {
        const QString incoming = besideName(options.database, kIncoming);
        connection_->execute(QStringLiteral("DROP DATABASE IF EXISTS %1")
                                 .arg(TMySqlConnection::quoteIdentifier(incoming)));
        connection_->execute(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4")
                                 .arg(TMySqlConnection::quoteIdentifier(incoming)));
        // Noted only once the database exists, so Discard drops it when the next step fails, but
        // does nothing when the creation itself failed.
        incoming_ = incoming;
        connection_->setDatabase(incoming);
    } catch (const TMySqlError& e) {
        error_ = QStringLiteral("Cannot make the database for the download: ") + e.message();
        // Must come before the reset, because the drop needs the connection.
        Discard();
        connection_.reset();
        StopError();
        return;
    }
    BridgeLog(kContext, QStringLiteral("Start Restore..."));
    // The restorer starts after the side database has become the current one, so table names
    // written without a database go there and not into the local copy.
    FBackupRestorer = restorer->Begin(*connection_);
    restored_ = true;
}

void TBridgeFileRetrive::FileProcess(const QString& fileName)
{
    if (!QFileInfo::exists(fileName)) {
        error_ = QStringLiteral("File with bridge data not found (") + fileName + QLatin1Char(')');
        restored_ = false;
        StopError();
        return;
    }
    BridgeLog(kContext, QStringLiteral("Restore script ") + fileName);
    QString error;
    const bool ok = FBackupRestorer->RestoreFile(fileName, error);
    // Removed whether or not it could be restored, so the parts of a long download do not pile up
    // on disk.
    QFile::remove(fileName);
    if (!ok) {
        error_ = error;
        restored_ = false;
        StopError();
        return;
    }
    // Counts restored parts only; DoReturnData treats a total of zero as a failed download.
    ++files_;
}

void TBridgeFileRetrive::Finalize()
{
    // Empty when Init failed before Begin, and after an earlier Finalize, so a repeated call is
    // harmless.
    if (!FBackupRestorer)
        return;
    QString error;
    // End is called after a failed part too, but its error is taken only while restored_ still
    // holds; otherwise the earlier and more telling error stays.
    if (!FBackupRestorer->End(error) && restored_) {
        error_ = error;
        restored_ = false;
        StopError();
    }
    FBackupRestorer.reset();
    BridgeLog(kContext, QStringLiteral("End Restore"));
}

// ------------------------------------------------------------ controller

TBridgeController::TDownloadLinks TBridgeController::PrepareDownloadLinks() const
{
    // The first positive size wins: that of this download, then that of the bridge settings, then
    // 1024 KB, which is sent as 1048576 bytes.
    const int packageKb = downloadOptions_.PackageSize > 0
        ? downloadOptions_.PackageSize
        : (bridgeSettings_.PackageSize > 0 ? bridgeSettings_.PackageSize : 1024);
    // Widened before the multiplication: 3000000 KB times 1024 is 3072000000, more than a 32-bit
    // int holds.
    const QString packageSize = QString::number(qint64(packageKb) * 1024);
    const QString hash = GetHash();
    // Each link starts from a fresh builder, so no parameter of one link gets into the next.
    const auto base = [this] { return GetBridgeUrlBase().GenerateBridgeUrl(Address(), isCloud_); };
    TDownloadLinks links;
    // Letters only: the builder encodes values, the placeholders must stay as they are.
    links.fragmentTemplate =
        base()
            .AddTaskParam(QStringLiteral("get_sql_file"))
            .AddHashParam(isCloud_, hash)
            .AddParam(QStringLiteral("filename"), QStringLiteral("TBFILENAMEMARK"))
            .AddParam(QStringLiteral("position"), QStringLiteral("TBPOSITIONMARK"))
            .AddParam(QStringLiteral("package_size"), packageSize)
            .AddRandomParam()
            .GetUrl()
            .replace(QStringLiteral("TBFILENAMEMARK"), QStringLiteral("%s"))
            .replace(QStringLiteral("TBPOSITIONMARK"), QStringLiteral("%d"));
    links.cancel = base()
                       .AddTaskParam(QStringLiteral("get_sql_cancel"))
                       .AddHashParam(isCloud_, hash)
                       .AddRandomParam()
                       .GetUrl();
    links.progress = base()
                         .AddTaskParam(QStringLiteral("get_sql_progress"))
                         .AddHashParam(isCloud_, hash)
                         .AddRandomParam()
                         .GetUrl();
    links.partInfo = base()
                         .AddTaskParam(QStringLiteral("get_sql_file_part_info"))
                         .AddHashParam(isCloud_, hash)
                         .AddRandomParam()
                         .GetUrl();
    const bool optimize =
        isCloud_ ? cloudSettings_.FIsOptimizeSpeed : bridgeSettings_.IsOptimizeSpeed;
    QString tables = downloadOptions_.IncludeTables;
    if (!tables.trimmed().isEmpty()) {
        // The pair is replaced before its single characters: "a\r\nb" becomes "a;b", where the
        // other order would give "a;;b".
        tables.replace(QStringLiteral("\r\n"), QStringLiteral(";"));
        tables.replace(QLatin1Char('\n'), QLatin1Char(';'));
        tables.replace(QLatin1Char('\r'), QLatin1Char(';'));
        tables.remove(QStringLiteral("/*PREFIX*/"));
    }
    // Tested again after the marker is removed: a text that held nothing else is no list, and the
    // request then goes out without a table filter.
    const bool useList = optimize && !tables.trimmed().isEmpty();
    links.includeTables = useList ? tables : QString();
    TBridgeUrlBase get = base();
    get.AddTaskParam(QStringLiteral("get_sql"))
        .AddParam(QStringLiteral("package_size"), packageSize)
        .AddHashParam(isCloud_, hash)
        .AddRandomParam();
    const QString prefix = (isCloud_ ? cloudSettings_.FPrefix : bridgeSettings_.Prefix).trimmed();
    // The prefix is sent only together with a table list.
    if (useList && !prefix.isEmpty())
        get.AddParam(QStringLiteral("db_prefix"), prefix);
    links.get = get.GetUrl();
    return links;
}

bool TBridgeController::ConfirmDroppingPendingChanges()
{
    // True means the download may go on and replace the copy, together with the changes recorded
    // in it.
    const int pending = BatchDataRecordsCount();
    if (pending < 1)
        return true;
    const QString refusal = QStringLiteral(
        "The local copy holds %1 change(s) not yet posted to the shop. Post or clear "
        "them before getting data from the shop.")
                                .arg(pending);
    // With nobody to ask, the changes are kept and the download is refused.
    if (downloadOptions_.Unattended || downloadOptions_.Prompt == nullptr) {
        lastResultStr_ = refusal;
        BridgeLog(kContext, refusal);
        return false;
    }
    switch (downloadOptions_.Prompt->AskUnpostedChanges(pending)) {
    case IUnpostedChangesPrompt::TChoice::Discard:
        return true;
    case IUnpostedChangesPrompt::TChoice::PostFirst:
        if (!PostBridgeData())
            return false;  // the post's own result text stands
        // Counted again, because a successful post may still leave records behind. The comma
        // expression stores the refusal text and yields false.
        return BatchDataRecordsCount() < 1 || (lastResultStr_ = refusal, false);
    case IUnpostedChangesPrompt::TChoice::Cancel:
        break;
    }
    // Reached by Cancel, which leaves the switch with break; the other choices have returned by
    // now.
    lastResultStr_ = downloadAborted();
    return false;
}

bool TBridgeController::GetBridgeData(bool forceCreateDataBase, bool forceInitFromManagerSettings)
{
    Q_UNUSED(forceInitFromManagerSettings);  // the controller's settings are kept current by its
                                             // connection
    return ReturnData(forceCreateDataBase);
}

bool TBridgeController::DoReturnData(bool forceCreateDataBase)
{
    BridgeLog(kContext, QStringLiteral("Start Get Data from Web..."));
    downloadAttempts_ = 0;
    downloadStats_ = {};
    if (!ConfirmDroppingPendingChanges()) {
        BridgeLog(kContext, QStringLiteral("Finish Get Data from Web..."));
        return false;
    }
    const QString parent =
        downloadOptions_.DataFolder.isEmpty() ? GetUserDataDir(true) : downloadOptions_.DataFolder;
    QDir().mkpath(parent);
    // QTemporaryDir makes the folder for the user only and removes it with
    // everything in it on every way out of here.
    QTemporaryDir folder(QDir(parent).filePath(QStringLiteral("BridgeDownload-XXXXXX")));
    // Checked before any request is sent, since the parts have nowhere to go without the folder.
    if (!folder.isValid()) {
        lastResultStr_ = QStringLiteral("Cannot create a temporary folder in %1: %2")
                             .arg(parent, folder.errorString());
        return false;
    }
    bool result = false;
    bool newBridge = isCloud_;
    try {
        TGetPostPhp client;
        client.SetIsCloud(isCloud_);
        client.HTTPSettings() = httpSettings_;
        client.SetCaFile(caFile_);
        for (int n = 1;; ++n) {
            downloadAttempts_ = n;
            // Made anew for each attempt: the hash is read again, so a key renewed after the first
            // failure gets into the links.
            const TDownloadLinks links = PrepareDownloadLinks();
            if (!isCloud_) {
                client.RetrieveBridgeVersion(GetBridgeVersion(false, false));
                newBridge = client.BridgeVersion() >= TVersion(7, 49, 0, 0);
            }
            TBridgeDownloadRequest request;
            request.GetLink = links.get;
            request.FragmentLinkTemplate = links.fragmentTemplate;
            request.PartInfoLink = links.partInfo;
            request.CancelLink = links.cancel;
            request.ProgressLink = links.progress;
            request.IncludeTables = links.includeTables;
            request.NeedUnzip = true;
            request.AskCompressed = downloadOptions_.AskCompressed;
            request.Progress = downloadOptions_.Progress;
            request.TempDir = folder.path();
            request.PartPollIntervalSeconds = downloadOptions_.PartPollIntervalSeconds;
            request.FragmentRetryPauseMs = downloadOptions_.FragmentRetryPauseMs;
            request.RestartPauseMs = downloadOptions_.RestartPauseMs;
            request.ProgressDelayMs = downloadOptions_.ProgressDelayMs;
            // Lives for one attempt. Its destructor drops the side database of a failed attempt
            // before the next one makes its own. It is declared before the download, so it is
            // destroyed after the object that hands it the files.
            TBridgeFileRetrive retriever(*this, forceCreateDataBase);
            request.Consumer = &retriever;
            lastResultStr_.clear();
            TBridgeDownload download(client);
            QString fileName, error;
            const bool ok = download.GetDataFromBridge(request, fileName, error);
            // Finished before the outcome is read, because Finalize can still turn a restore into
            // a failure.
            retriever.Finish();
            downloadStats_ = download.Stats();
            // The transfer and the restore must both have succeeded; a download that ends well
            // says nothing about the SQL it brought.
            result = ok && retriever.RestoreSucceeded() && !retriever.WasError();
            // An error of the restore comes first: it may be the reason the transfer stopped, and
            // the transfer's own text would hide it.
            lastResultStr_ = retriever.ErrorText().isEmpty() ? error : retriever.ErrorText();
            if (result && retriever.FilesRestored() == 0) {
                result = false;
                lastResultStr_ = QStringLiteral("The bridge sent no data");
            }
            // The local copy changes here for the first time. Commit writes its text only when it
            // fails.
            if (result && !retriever.Commit(lastResultStr_))
                result = false;
            // A cancelled download is not tried again, whatever error text it left.
            if (result || download.CancelButtonPressed())
                break;
            if (!isCloud_ && !newBridge)
                break;  // older bridges get one attempt
            BridgeLog(kContext,
                QStringLiteral("Get Data from Web: attempt %1 failed! Last error message: %2")
                    .arg(n)
                    .arg(lastResultStr_));
            // The key is renewed after the first attempt only, so a bridge that goes on rejecting
            // it cannot cause a renewal each time. The loop goes on even when the renewal fails.
            if (n == 1
                && TGetPostPhp::ParseBridgeVersion(lastResultStr_).FResponseCode
                    == BridgeCode::SessionKeyRejected) {
                BridgeLog(kContext, QStringLiteral("Attempt to get SecureKey of Bridge Connector"));
                if (TestBridgeConnection(false, false))
                    BridgeLog(kContext, QStringLiteral("Key successfully received"));
            }
            // After a fourth failure n is 4 and the loop ends with that attempt's error text. The
            // aborted text is compared as well, since an abort can arrive as an error without the
            // cancel button.
            if (n >= kMaxAttempts || lastResultStr_ == downloadAborted())
                break;
        }
        if (result && (isCloud_ || newBridge))
            BridgeLog(kContext,
                QStringLiteral("Get Data from Web: success after %1 attempt(s)")
                    .arg(downloadAttempts_));
    } catch (const std::exception& e) {
        LogException(e, kContext);
        lastResultStr_ = QString::fromUtf8(e.what());
        // Needed because result may already be true when Commit throws something other than the
        // server error it handles itself.
        result = false;
    }
    // The time is noted for a committed download only, so the profile keeps the last successful
    // one.
    if (result)
        WriteProfileSetting(QStringLiteral("LastBridgeReadOperation"),
            QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    BridgeLog(kContext, QStringLiteral("Finish Get Data from Web..."));
    return result;
}

}  // namespace tb
