/*
 * Remembers which storage engine each table of a database had, in a small database of its own on
 * the memory_ connection, and puts those engines back into CREATE statements later. The
 * constructor prepares the store and finds the id under which this database's rows are kept.
 * Saving begins with BeginSaveEngine(), which empties the earlier rows, and then takes statements
 * one by one through SaveEngineIfNeed(). Replacing begins with BeginReplaceEngine(), which loads
 * the rows into storedEngines_; without that, ReplaceEngineIfNeed() leaves statements alone.
 * Failures of the store are logged here and not reported to the caller.
 */
#include "automation/TableEngineHandler.h"

#include "automation/BackupLog.h"
#include "automation/ScriptOutput.h"

namespace tb {

namespace {

const QString kEngineTag = QStringLiteral("TTableEngineHandler.");

// The words of a statement in order: bare words, `quoted` names (quotes
// removed) and "=" as a word of its own; strings, comments and other
// punctuation are skipped. Enough to find "TABLE name" and "ENGINE = x".
struct TWord {
    QString text;
    bool quoted = false;  // a `name`: never a keyword
};

// One pass with the index i, where each branch leaves i behind the piece it has read. For example,
// CREATE TABLE `a b` (x INT) ENGINE=InnoDB gives CREATE, TABLE, a b (quoted), x, INT, ENGINE, =
// and InnoDB. An unclosed string, name or comment simply runs to the end of the text.
QList<TWord> statementWords(const QString& s)
{
    QList<TWord> words;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            for (++i; i < n && s[i] != c; ++i) {
                // The character after a backslash is skipped, so an escaped quote does not end the
                // string. A doubled quote needs no case of its own: it reads as two strings side
                // by side, and both are dropped.
                if (s[i] == u'\\')
                    ++i;
            }
            ++i;
        } else if (c == u'`') {
            QString w;
            for (++i; i < n; ++i) {
                if (s[i] == u'`') {
                    // A doubled backtick inside a name stands for one backtick: `a``b` gives the
                    // word a`b.
                    if (i + 1 < n && s[i + 1] == u'`') {
                        w += u'`';
                        ++i;
                        continue;
                    }
                    break;
                }
                w += s[i];
            }
            ++i;
            words.append({w, true});
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            // Skipping comments keeps a TABLE or ENGINE written inside one from being taken for
            // the real clause.
            i = end < 0 ? n : end + 2;
        } else if (c == u'#' || (c == u'-' && s.mid(i, 3) == QLatin1String("-- "))) {
            const qsizetype end = s.indexOf(u'\n', i);
            i = end < 0 ? n : end + 1;
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'$') {
            const qsizetype b = i;
            while (i < n && (s[i].isLetterOrNumber() || s[i] == u'_' || s[i] == u'$'))
                ++i;
            words.append({s.mid(b, i - b), false});
        } else {
            if (c == u'=')
                words.append({QStringLiteral("="), false});
            ++i;
        }
    }
    return words;
}

}  // namespace

// Each step needs the one before it, and the first failure skips the rest, so the id is looked up
// only once both tables exist. The database name is kept in lower case, which makes the stored
// name independent of how the caller spells it.
TTableEngineHandler::TTableEngineHandler(TBackupConnection* memory, const QString& databaseName)
    : memory_(memory), databaseName_(databaseName.toLower())
{
    if (memory_ && InitConnection() && InitStoreTable())
        LookUpDatabaseId();
}

TTableEngineHandler::~TTableEngineHandler() = default;

// Gives the text as a quoted SQL string. The escaping works on UTF-8 bytes, hence the way there
// and back.
QString TTableEngineHandler::literal(const QString& text) const
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out("'");
    appendEscapedSql(out, utf8.constData(), utf8.size());
    out.append('\'');
    return QString::fromUtf8(out);
}

bool TTableEngineHandler::InitConnection()
{
    // The memory is created when missing and never dropped: a failed
    // connect says nothing about the state of what is stored there.
    TSqlError e = memory_->isConnected() ? TSqlError{} : memory_->connect();
    // Runs on an already open connection too, since being connected does not prove that the
    // database exists.
    if (e.ok())
        e = memory_->execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS `engine_storage_db`"));
    if (!e.ok())
        backupLogError(e.message, kEngineTag + QStringLiteral("InitConnection()"));
    return e.ok();
}

bool TTableEngineHandler::InitStoreTable()
{
    // The unique key over database_id and table_name is what lets SaveEngine() overwrite a table's
    // row instead of adding a second one.
    static const char* const kTables[] = {
        "CREATE TABLE IF NOT EXISTS `engine_storage_db`.`engine_database` ("
        " `database_id` INTEGER(11) UNSIGNED NOT NULL AUTO_INCREMENT,"
        " `database_name` VARCHAR(255) COLLATE utf8_general_ci DEFAULT NULL,"
        " PRIMARY KEY (`database_id`))"
        " ENGINE=MyISAM AUTO_INCREMENT=1 CHARACTER SET 'utf8' COLLATE 'utf8_general_ci'",
        "CREATE TABLE IF NOT EXISTS `engine_storage_db`.`engine_storage` ("
        " `engine_id` INTEGER(11) UNSIGNED NOT NULL AUTO_INCREMENT,"
        " `database_id` INTEGER(11) DEFAULT NULL,"
        " `table_name` VARCHAR(255) COLLATE utf8_general_ci DEFAULT NULL,"
        " `table_engine` VARCHAR(10) COLLATE utf8_general_ci DEFAULT NULL,"
        " PRIMARY KEY (`engine_id`), UNIQUE KEY `configuration_table` (`database_id`, "
        "`table_name`))"
        " ENGINE=MyISAM AUTO_INCREMENT=1 CHARACTER SET 'utf8' COLLATE 'utf8_general_ci'",
    };
    for (const char* sql : kTables) {
        const TSqlError e = memory_->execute(QString::fromLatin1(sql));
        if (!e.ok()) {
            backupLogError(e.message, kEngineTag + QStringLiteral("InitStoreTable(CREATE TABLE)"));
            return false;
        }
    }
    return true;
}

// Finds the row of this database, adding it when missing. On the first run the first select comes
// back empty, the name is inserted, and the second round reads the id that the server gave it.
// When an error occurs or the row still cannot be found, the id ends as -1.
void TTableEngineHandler::LookUpDatabaseId()
{
    const QString select =
        QStringLiteral("SELECT `database_id` FROM `engine_storage_db`.`engine_database`"
                       " WHERE `database_name` = ")
        + literal(databaseName_);
    for (int attempt = 0; attempt < 2; ++attempt) {
        TSqlRows rows;
        TSqlError e = memory_->select(select, &rows);
        if (e.ok() && !rows.isEmpty() && !rows[0].isEmpty()) {
            databaseId_ = rows[0][0].toLongLong();
            return;
        }
        // Inserts in the first round only, so the loop cannot add the name twice.
        if (e.ok() && attempt == 0) {
            e = memory_->execute(
                QStringLiteral("INSERT INTO `engine_storage_db`.`engine_database` (`database_name`)"
                               " VALUES (%1)")
                    .arg(literal(databaseName_)));
        }
        if (!e.ok()) {
            backupLogError(e.message, kEngineTag + QStringLiteral("InitStoreTable()"));
            break;
        }
    }
    databaseId_ = -1;
}

// The rows of an earlier backup go first, so that tables dropped since then do not linger in the
// store.
void TTableEngineHandler::BeginSaveEngine()
{
    ClearStoreTable();
}

void TTableEngineHandler::ClearStoreTable()
{
    if (!isOpen())
        return;
    // Limited to this database's id: the other databases share the table.
    const TSqlError e = memory_->execute(
        QStringLiteral("DELETE FROM `engine_storage_db`.`engine_storage` WHERE `database_id` = %1")
            .arg(databaseId_));
    if (!e.ok())
        backupLogError(e.message, kEngineTag + QStringLiteral("ClearStoreTable()"));
}

// Looks only at the first six characters after leading blanks and control characters, in any case
// of letters. A statement that begins with a comment is therefore not counted, and an empty one
// gives false.
bool TTableEngineHandler::IsCreateStatement(const QString& statement)
{
    qsizetype i = 0;
    while (i < statement.size() && statement[i].unicode() <= 32)
        ++i;
    return QStringView(statement).mid(i, 6).compare(QLatin1String("CREATE"), Qt::CaseInsensitive)
        == 0;
}

// Looks at each word together with the one before it: the word after TABLE is the name, and the
// word after ENGINE, past an optional "=", is the engine. Both results stay empty when no TABLE
// word is followed by a name, which is how callers recognise statements that are not about tables.
void TTableEngineHandler::ParseStatement(const QString& statement, QString& table, QString& engine)
{
    table.clear();
    engine.clear();
    const QList<TWord> words = statementWords(statement);
    for (qsizetype i = 1; i < words.size(); ++i) {
        // A quoted word is blanked here, so a column named `table` or `engine` is not mistaken for
        // the keyword.
        const QString previous = words[i - 1].quoted ? QString() : words[i - 1].text.toUpper();
        if (previous == QLatin1String("TABLE") && table.isEmpty()) {
            qsizetype k = i;
            // CREATE TABLE IF NOT EXISTS name
            if (!words[k].quoted && k + 3 < words.size()
                && words[k].text.compare(QLatin1String("IF"), Qt::CaseInsensitive) == 0)
                k += 3;
            table = words[k].text;
        } else if (previous == QLatin1String("ENGINE") && !table.isEmpty()) {
            qsizetype k = i;
            if (words[k].text == QLatin1String("=") && k + 1 < words.size())
                ++k;
            engine = words[k].text;
            break;
        }
    }
    // A table without an ENGINE clause is recorded as MyISAM.
    if (!table.isEmpty() && engine.isEmpty())
        engine = QStringLiteral("MyISAM");
}

void TTableEngineHandler::SaveEngineIfNeed(const QString& statement)
{
    if (IsCreateStatement(statement))
        SaveEngine(statement);
}

void TTableEngineHandler::SaveEngine(const QString& statement)
{
    if (!isOpen())
        return;
    QString table, engine;
    ParseStatement(statement, table, engine);
    // Other CREATE statements, such as one for a plain view, have no table name to store.
    if (table.isEmpty())
        return;
    // The three values are put in by a single arg() call, so a "%1" or "%2" inside a table name is
    // not taken for a placeholder. A table met again updates its row, and the last engine seen
    // wins.
    const TSqlError e = memory_->execute(
        QStringLiteral("INSERT INTO `engine_storage_db`.`engine_storage`"
                       " (`database_id`, `table_name`, `table_engine`) VALUES (%1, %2, %3)"
                       " ON DUPLICATE KEY UPDATE `table_engine` = VALUES(`table_engine`)")
            .arg(
                QString::number(databaseId_), literal(table.trimmed().toLower()), literal(engine)));
    if (!e.ok())
        backupLogError(e.message, kEngineTag + QStringLiteral("SaveEngine()"));
}

// Reads the stored engines of this database once, so that rewriting the statements afterwards
// needs no query for each.
void TTableEngineHandler::BeginReplaceEngine()
{
    EndReplaceEngine();
    if (!isOpen())
        return;
    TSqlRows rows;
    const TSqlError e = memory_->select(
        QStringLiteral(
            "SELECT `table_name`, `table_engine` FROM `engine_storage_db`.`engine_storage`"
            " WHERE `database_id` = %1")
            .arg(databaseId_),
        &rows);
    if (!e.ok()) {
        backupLogError(e.message, kEngineTag + QStringLiteral("BeginReplaceEngine()"));
        return;
    }
    // Filled only after the select succeeded. A store without rows gives an empty map, and a
    // failed select gives none; either way the statements stay as they are.
    storedEngines_.emplace();
    for (const auto& row : rows) {
        if (row.size() >= 2 && !row[0].isNull())
            storedEngines_->insert(
                QString::fromUtf8(row[0]).trimmed().toLower(), QString::fromUtf8(row[1]));
    }
}

void TTableEngineHandler::ReplaceEngineIfNeed(QString& statement) const
{
    if (IsCreateStatement(statement))
        ReplaceEngine(statement);
}

void TTableEngineHandler::ReplaceEngine(QString& statement) const
{
    if (!storedEngines_)
        return;
    QString table, engine;
    ParseStatement(statement, table, engine);
    // Tables that were not saved are not in the map and keep the engine their statement names.
    const auto it = storedEngines_->constFind(table.trimmed().toLower());
    if (table.isEmpty() || it == storedEngines_->constEnd())
        return;
    // With InnoDB stored for t, a statement for t that ends in ENGINE=MyISAM then ends in
    // ENGINE=InnoDB.
    statement.replace(QStringLiteral("ENGINE=") + engine, QStringLiteral("ENGINE=") + *it);
}

}  // namespace tb
