#include "automation/RestoreScratch.h"

#include "automation/BackupLog.h"
#include "automation/ScriptOutput.h"

#include "foundation/Exception.h"

#include <QtCore/QCryptographicHash>

namespace tb {

namespace {

const QString kScratchTag = QStringLiteral("TCustomBackupRestorer.RestoreScratch");

QString q(const QString& name)
{
    return QString::fromUtf8(quoteIdentifier(name));
}

QString literal(const QString& text)
{
    QByteArray out("'");
    const QByteArray utf8 = text.toUtf8();
    appendEscapedSql(out, utf8.constData(), utf8.size());
    out += '\'';
    return QString::fromUtf8(out);
}

}  // namespace

QString TRestoreScratch::besideName(const QString& database, const QString& suffix)
{
    if (database.size() + suffix.size() <= 64)
        return database + suffix;
    // Cut, the name keeps a digest of the whole target's name, so that two
    // long names alike in their start never share a scratch database.
    const QByteArray digest =
        QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return database.left(64 - suffix.size() - 9) + QLatin1Char('_') + QString::fromLatin1(digest)
        + suffix;
}

TRestoreScratch::TRestoreScratch(TBackupConnection* connection)
    : connection_(connection), target_(connection->database()),
      scratch_(besideName(target_, QStringLiteral("__tb_restore"))),
      replaced_(besideName(target_, QStringLiteral("__tb_replaced")))
{
}

TRestoreScratch::~TRestoreScratch()
{
    discard();
}

void TRestoreScratch::check(const TSqlError& e, const QString& sql)
{
    if (!e.ok())
        throw Exception(QStringLiteral("%1 (%2)").arg(e.message, sql.left(200)));
}

bool TRestoreScratch::create(QString* reason)
{
    // A scratch database left by a restore that was killed goes first.
    const auto run = [&](const QString& sql) {
        const TSqlError e = connection_->execute(sql);
        if (!e.ok() && reason->isEmpty())
            *reason = e.message;
        return e.ok();
    };
    const auto use = [&](const QString& database) {
        const TSqlError e = connection_->useDatabase(database);
        if (!e.ok() && reason->isEmpty())
            *reason = e.message;
        return e.ok();
    };
    TSqlRows charset;
    connection_->select(QStringLiteral("SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME"
                                       " FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = ")
            + literal(target_),
        &charset);
    // The scratch database gets the target's defaults: a CREATE TABLE
    // without character set must come out as it would in the target.
    QString defaults;
    if (!charset.isEmpty() && charset[0].size() == 2 && !charset[0][0].isEmpty())
        defaults = QStringLiteral(" CHARACTER SET %1 COLLATE %2")
                       .arg(QString::fromUtf8(charset[0][0]), QString::fromUtf8(charset[0][1]));
    created_ = true;
    const bool ok = run(QStringLiteral("DROP DATABASE IF EXISTS ") + q(scratch_))
        && run(QStringLiteral("DROP DATABASE IF EXISTS ") + q(replaced_))
        && run(QStringLiteral("CREATE DATABASE ") + q(scratch_) + defaults)
        && run(QStringLiteral("CREATE DATABASE ") + q(replaced_) + defaults) && use(scratch_);
    if (!ok) {
        discard();
        return false;
    }
    return true;
}

void TRestoreScratch::discard()
{
    if (!created_)
        return;
    created_ = false;
    // A script stopped between its LOCK TABLES and UNLOCK TABLES (as
    // mariadb-dump writes them around each table's rows) leaves the session
    // holding the locks, and a locked session may drop no database.
    connection_->execute(QStringLiteral("UNLOCK TABLES"));
    for (const QString& name : {scratch_, replaced_}) {
        const TSqlError e =
            connection_->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + q(name));
        if (!e.ok())
            backupLogError(e.message, kScratchTag);
    }
    const TSqlError e = connection_->useDatabase(target_);
    if (!e.ok())
        backupLogError(e.message, kScratchTag);
}

QStringList TRestoreScratch::namesOf(const QString& sql)
{
    TSqlRows rows;
    check(connection_->select(sql, &rows), sql);
    QStringList names;
    for (const auto& row : rows)
        names << QString::fromUtf8(row.value(0));
    return names;
}

QString TRestoreScratch::dropOf(const TObject& o, const QString& database, bool ifExists) const
{
    static const char* const kinds[] = {"VIEW", "TRIGGER", "PROCEDURE", "FUNCTION", "EVENT"};
    return QStringLiteral("DROP %1 %2%3.%4")
        .arg(QLatin1String(kinds[int(o.kind)]), ifExists ? QStringLiteral("IF EXISTS ") : QString(),
            q(database), q(o.name));
}

QList<TRestoreScratch::TObject> TRestoreScratch::objectsOf(const QString& database, bool all)
{
    // Views are read with their database current, so that their tables are
    // named without it and the view reads the target's tables once made there.
    check(connection_->useDatabase(database), database);
    const QString db = literal(database);
    QList<TObject> out;
    const auto add = [&](TKind kind, const QString& name, const QString& show, int modeColumn,
                         int textColumn) {
        TSqlRows rows;
        check(connection_->select(show, &rows), show);
        if (rows.isEmpty() || rows[0].size() <= textColumn || rows[0][textColumn].isNull())
            throw Exception(
                QStringLiteral("The definition of %1 cannot be read (%2)").arg(q(name), show));
        TObject o{kind, name, QString::fromUtf8(rows[0][textColumn]), std::nullopt};
        if (modeColumn >= 0)
            o.sqlMode = QString::fromUtf8(rows[0][modeColumn]);
        out << o;
    };
    for (const QString& v :
        namesOf(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE "
                               "TABLE_SCHEMA = %1 AND TABLE_TYPE = 'VIEW' ORDER BY TABLE_NAME")
                    .arg(db)))
        add(TKind::View, v, QStringLiteral("SHOW CREATE VIEW ") + q(v), -1, 1);
    for (const QString& t :
        namesOf(QStringLiteral("SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE "
                               "TRIGGER_SCHEMA = %1 ORDER BY EVENT_OBJECT_TABLE, "
                               "EVENT_MANIPULATION, ACTION_TIMING, ACTION_ORDER")
                    .arg(db)))
        add(TKind::Trigger, t, QStringLiteral("SHOW CREATE TRIGGER %1.%2").arg(q(database), q(t)),
            1, 2);
    if (!all)
        return out;
    for (const QString& kind : {QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION")}) {
        for (const QString& r : namesOf(QStringLiteral("SELECT ROUTINE_NAME FROM "
                                                       "information_schema.ROUTINES WHERE "
                                                       "ROUTINE_SCHEMA = %1 AND ROUTINE_TYPE = "
                                                       "'%2' ORDER BY ROUTINE_NAME")
                                            .arg(db, kind)))
            add(kind == QLatin1String("PROCEDURE") ? TKind::Procedure : TKind::Function, r,
                QStringLiteral("SHOW CREATE %1 %2.%3").arg(kind, q(database), q(r)), 1, 2);
    }
    for (const QString& e :
        namesOf(QStringLiteral("SELECT EVENT_NAME FROM information_schema.EVENTS WHERE "
                               "EVENT_SCHEMA = %1 ORDER BY EVENT_NAME")
                    .arg(db)))
        add(TKind::Event, e, QStringLiteral("SHOW CREATE EVENT %1.%2").arg(q(database), q(e)), 1,
            3);
    return out;
}

bool TRestoreScratch::make(const TObject& o, TSqlError* error)
{
    if (o.sqlMode)
        connection_->execute(QStringLiteral("SET SESSION sql_mode = ") + literal(*o.sqlMode));
    *error = connection_->execute(o.create);
    if (o.sqlMode)
        connection_->execute(QStringLiteral("SET SESSION sql_mode = @tb_restore_sql_mode"));
    return error->ok();
}

// Makes the objects in the connection's current database; views that read
// other views wait until those exist. What cannot be made goes to notes.
void TRestoreScratch::putBack(const QList<TObject>& objects, QStringList* notes)
{
    connection_->execute(QStringLiteral("SET @tb_restore_sql_mode = @@SESSION.sql_mode"));
    QList<TObject> pending = objects;
    QList<TSqlError> errors;
    for (bool progress = true; progress && !pending.isEmpty();) {
        progress = false;
        QList<TObject> left;
        errors.clear();
        for (const TObject& o : std::as_const(pending)) {
            TSqlError e;
            if (make(o, &e)) {
                progress = true;
            } else {
                left << o;
                errors << e;
            }
        }
        pending = left;
    }
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const QString note = QStringLiteral("%1 could not be made again: %2")
                                 .arg(q(pending[i].name), errors.value(i).message);
        backupLogError(note, kScratchTag);
        if (notes)
            *notes << note;
    }
}

bool TRestoreScratch::swapIn(QString* reason, QStringList* notes)
{
    QList<TObject> takenOff;  // the target's, put back when the swap fails
    qsizetype off = 0;
    try {
        const auto baseTables = [&](const QString& database) {
            return namesOf(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE "
                                          "TABLE_SCHEMA = %1 AND TABLE_TYPE = 'BASE TABLE' ORDER "
                                          "BY TABLE_NAME")
                               .arg(literal(database)));
        };
        const QStringList incoming = baseTables(scratch_);
        const QStringList present = baseTables(target_);
        const QList<TObject> arriving = objectsOf(scratch_, true);
        takenOff = objectsOf(target_, false);
        // Triggers keep a table from moving to another database.
        for (const TObject& o : arriving) {
            if (o.kind == TKind::Trigger)
                check(connection_->execute(dropOf(o, scratch_, false)), o.name);
        }
        for (; off < takenOff.size(); ++off)
            check(connection_->execute(dropOf(takenOff[off], target_, false)), takenOff[off].name);
        // One statement: the server moves every table or none. The target's
        // tables all leave first, so that no name of theirs (a table, a
        // foreign key's) stands in the way of the arriving ones.
        QStringList moves;
        for (const QString& t : present)
            moves << QStringLiteral("%1.%2 TO %3.%2").arg(q(target_), q(t), q(replaced_));
        for (const QString& t : incoming)
            moves << QStringLiteral("%1.%2 TO %3.%2").arg(q(scratch_), q(t), q(target_));
        if (!moves.isEmpty()) {
            const QString rename =
                QStringLiteral("RENAME TABLE ") + moves.join(QStringLiteral(", "));
            check(connection_->execute(rename), QStringLiteral("RENAME TABLE"));
        }
        off = 0;  // the swap is done: the target's own objects stay off
        check(connection_->useDatabase(target_), target_);
        QList<TObject> views, others;
        for (const TObject& o : arriving)
            (o.kind == TKind::View ? views : others) << o;
        putBack(views, notes);
        // A routine or event of the target with the name of one of the
        // script's gives way to it, as it would in a restore in place.
        for (const TObject& o : std::as_const(others)) {
            if (o.kind != TKind::Trigger)
                connection_->execute(dropOf(o, target_, true));
        }
        putBack(others, notes);
        const TSqlError e =
            connection_->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + q(replaced_));
        if (!e.ok())
            backupLogError(e.message, kScratchTag);
        return true;
    } catch (const std::exception& e) {
        *reason = ExceptionText(e);
        backupLogError(*reason, kScratchTag);
        if (off > 0 && connection_->useDatabase(target_).ok())
            putBack(takenOff.first(off), notes);
        connection_->useDatabase(target_);
        return false;
    }
}

}  // namespace tb
