/*
 * Keeps a MySQL help database on a server and reads its categories and topics as rows for a tree
 * and an index. prepare tests the database with isUsable and, if that fails, build creates it anew
 * from a script resource. categoryList then collects the category ids and remembers the root in
 * rootId_, which contentsRows and indexRows use to include the topics directly below the root, so
 * it should run before them. All queries share one connection, which isUsable or build opens.
 */
#include "sqltools/MySqlHelpData.h"

#include "foundation/FileNames.h"
#include "platform/mysql/MySqlError.h"
#include "platform/mysql/MySqlResult.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <functional>

namespace tb {

namespace {

// The four tables. Texts are utf8 in latin1 tables; a url is a text column,
// since the links of the carried data run longer than 128 characters.
const char* const kMySqlHelpCreateTables[] = {
    "CREATE TABLE `mysql_help_category` ("
    " `help_category_id` SMALLINT UNSIGNED NOT NULL,"
    " `name` CHAR(64) CHARACTER SET utf8 NOT NULL,"
    " `parent_category_id` SMALLINT UNSIGNED NULL,"
    " `url` TEXT CHARACTER SET utf8 NOT NULL,"
    " PRIMARY KEY (`help_category_id`)"
    ") ENGINE=MyISAM DEFAULT CHARSET=latin1",
    "CREATE TABLE `mysql_help_topic` ("
    " `help_topic_id` INT UNSIGNED NOT NULL,"
    " `name` CHAR(64) CHARACTER SET utf8 NOT NULL,"
    " `help_category_id` SMALLINT UNSIGNED NOT NULL,"
    " `description` TEXT CHARACTER SET utf8 NOT NULL,"
    " `example` TEXT CHARACTER SET utf8 NOT NULL,"
    " `url` TEXT CHARACTER SET utf8 NOT NULL,"
    " PRIMARY KEY (`help_topic_id`), KEY (`help_category_id`)"
    ") ENGINE=MyISAM DEFAULT CHARSET=latin1",
    "CREATE TABLE `mysql_help_keyword` ("
    " `help_keyword_id` INT UNSIGNED NOT NULL,"
    " `name` CHAR(64) CHARACTER SET utf8 NOT NULL,"
    " PRIMARY KEY (`help_keyword_id`)"
    ") ENGINE=MyISAM DEFAULT CHARSET=latin1",
    "CREATE TABLE `mysql_help_relation` ("
    " `help_topic_id` INT UNSIGNED NOT NULL,"
    " `help_keyword_id` INT UNSIGNED NOT NULL,"
    " PRIMARY KEY (`help_keyword_id`, `help_topic_id`)"
    ") ENGINE=MyISAM DEFAULT CHARSET=latin1",
};

// Some names are stored with the backslash of their markup source before
// punctuation ("CONCAT\_WS", "\~"): the plain name is what F1 looks for.
const char kMySqlHelpPlainNames[] = "UPDATE `mysql_help_topic` SET `name` = REGEXP_REPLACE(`name`, "
                                    "'\\\\\\\\([[:punct:]])', '\\\\1')";

// The statement sent in one round trip holds about this many bytes.
constexpr qsizetype kMySqlHelpBatchBytes = 1 << 20;

// Reads columns by position, so both SELECT texts below must keep the same eight columns in this
// order. A category has NULL as its topic id, which becomes an invalid QVariant.
TMySqlHelpRow MySqlHelpRowOf(const TMySqlResult& AResult, qsizetype ARow)
{
    TMySqlHelpRow row;
    row.id = AResult.text(ARow, 0);
    row.parentId = AResult.text(ARow, 1);
    row.helpTopicId = AResult.isNull(ARow, 2) ? QVariant() : AResult.value(ARow, 2);
    row.name = AResult.text(ARow, 3);
    row.description = AResult.text(ARow, 4);
    row.example = AResult.text(ARow, 5);
    row.url = AResult.text(ARow, 6);
    row.imageId = AResult.value(ARow, 7).toInt();
    return row;
}

// The cat- and topic- prefixes keep ids unique once both kinds stand in one result, as category 5
// and topic 5 would otherwise collide. AList is pasted into the IN clause, so it must be a
// non-empty comma list of numbers.
QString MySqlHelpCategorySelect(const QString& AList)
{
    return QStringLiteral(
        "SELECT CONCAT('cat-', c.help_category_id) AS id,"
        " CONCAT('cat-', c.parent_category_id) AS parent_id, NULL AS help_topic_id, c.name,"
        " NULL AS description, NULL AS example, c.url, 0 AS image_id"
        " FROM mysql_help_category c WHERE c.help_category_id IN (%1)")
        .arg(AList);
}

// The image_id of 1, against 0 for categories, also serves as the first sort key and puts topics
// after categories.
QString MySqlHelpTopicSelect(const QString& AList)
{
    return QStringLiteral(
        "SELECT CONCAT('topic-', t.help_topic_id) AS id,"
        " CONCAT('cat-', t.help_category_id) AS parent_id, t.help_topic_id, t.name,"
        " t.description, t.example, t.url, 1 AS image_id"
        " FROM mysql_help_topic t WHERE t.help_category_id IN (%1)")
        .arg(AList);
}

}  // namespace

TMySqlHelpData::TMySqlHelpData(TMySqlConnectOptions AServerOptions)
    : options_(std::move(AServerOptions))
{
    // The database name is fixed here whatever the given options say, so connecting with options_
    // fails while the database does not exist.
    options_.database = DatabaseName;
}

bool TMySqlHelpData::isUsable()
{
    try {
        if (!connection_.isConnected())
            connection_.connect(options_);
        const auto categories =
            connection_.query(QStringLiteral("SELECT COUNT(*) FROM mysql_help_category"));
        // The count is not used; the query throws when the topic table is missing.
        connection_.query(QStringLiteral("SELECT COUNT(*) FROM mysql_help_topic"));
        // Categories are filled in last, so an empty category table means a build that did not
        // finish, and the database is built again.
        return categories->value(0, 0).toLongLong() > 0;
    } catch (const std::exception&) {
        // Closing the connection makes the next call connect afresh instead of reusing one that
        // failed.
        connection_.close();
        return false;
    }
}

// True means that the database was built in this call, false that it was already usable. Errors
// from build reach the caller.
bool TMySqlHelpData::prepare()
{
    if (isUsable())
        return false;
    build();
    return true;
}

void TMySqlHelpData::build()
{
    // The script is loaded before anything is dropped, so an unreadable resource throws while the
    // old database is still there.
    const QByteArray script = loadScript();
    connection_.close();
    TMySqlConnectOptions server = options_;
    // Connects without a database, because the help database may not exist yet and is dropped
    // next.
    server.database.clear();
    connection_.connect(server);
    connection_.execute(QStringLiteral("DROP DATABASE IF EXISTS `mysqlhelp`"));
    connection_.execute(QStringLiteral("CREATE DATABASE `mysqlhelp` DEFAULT CHARACTER SET latin1"));
    connection_.close();
    // The new connection has the fresh database as its default, which the unqualified table names
    // below rely on.
    connection_.connect(options_);
    for (const char* create : kMySqlHelpCreateTables)
        connection_.execute(QString::fromLatin1(create));
    // The names are made plain before the categories go in, which mark the
    // build as complete.
    const QList<QByteArray> statements = fillStatements(script);
    QByteArray batch;
    const auto flush = [&] {
        if (!batch.isEmpty())
            connection_.executeScriptBytes(batch);
        batch.clear();
    };
    bool plainNames = false;
    for (const QByteArray& statement : statements) {
        // fillStatements writes this head itself in lower case, so the plain prefix test is
        // enough. The flush sends the waiting topics first, since the UPDATE changes only rows
        // already stored.
        if (!plainNames && statement.startsWith("insert into `mysql_help_category`")) {
            flush();
            connection_.execute(QString::fromLatin1(kMySqlHelpPlainNames));
            plainNames = true;
        }
        // The limit is 1,048,576 bytes: with 900,000 waiting, a statement of 200,000 is held back
        // until the batch has been sent. A single statement above the limit still goes out, alone.
        if (!batch.isEmpty() && batch.size() + statement.size() > kMySqlHelpBatchBytes)
            flush();
        if (!batch.isEmpty())
            batch += '\n';
        batch += statement;
    }
    flush();
    // A script without category statements never reaches the branch in the loop, so the names are
    // made plain here.
    if (!plainNames)
        connection_.execute(QString::fromLatin1(kMySqlHelpPlainNames));
}

// Cuts the script into statements, keeps the inserts into the four help tables under their new
// names and drops the rest. A statement ends at a line whose last non-blank character is a
// semicolon, so a text value must not end a line that way.
QList<QByteArray> TMySqlHelpData::fillStatements(QByteArrayView AScript)
{
    static const QRegularExpression head(
        QStringLiteral("^\\s*insert\\s+into\\s+`?(help_category|help_topic|help_keyword|help_"
                       "relation)`?(?=[\\s(])"),
        QRegularExpression::CaseInsensitiveOption);
    QList<QByteArray> others;
    QList<QByteArray> categories;
    QByteArray statement;
    const auto take = [&] {
        const QByteArray text = statement.trimmed();
        statement.clear();
        if (text.isEmpty())
            return;
        // The head is plain ASCII; the rest of the statement stays as bytes.
        const QString start = QString::fromLatin1(text.left(64));
        // Latin-1 turns each byte into one character, so the match length counted here is also the
        // byte offset used to cut the head off.
        const QRegularExpressionMatch match = head.match(start);
        if (!match.hasMatch())
            return;
        const QByteArray table = match.captured(1).toLower().toLatin1();
        // INSERT INTO help_topic VALUES becomes an insert into mysql_help_topic, with everything
        // from the blank before VALUES on unchanged.
        QByteArray mapped = "insert into `mysql_" + table + '`' + text.mid(match.capturedLength(0));
        (table == "help_category" ? categories : others).append(std::move(mapped));
    };
    qsizetype from = 0;
    while (from < AScript.size()) {
        qsizetype end = AScript.indexOf('\n', from);
        if (end < 0)
            end = AScript.size();
        const QByteArrayView line = AScript.sliced(from, end - from);
        from = end + 1;
        const QByteArrayView trimmed = line.trimmed();
        // Blank lines and lines starting with -- are skipped only between statements. Inside one
        // they may belong to a text value and are kept.
        if (statement.isEmpty() && (trimmed.isEmpty() || trimmed.startsWith("--")))
            continue;
        if (!statement.isEmpty())
            statement += '\n';
        statement += line;
        if (trimmed.endsWith(';'))
            take();
    }
    // Takes a last statement that has no closing semicolon.
    take();
    // Categories go last whatever their place in the script, which build and isUsable depend on.
    return others + categories;
}

QByteArray TMySqlHelpData::loadScript()
{
    QFile file(ScriptResource);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("The help data cannot be read: ") + file.errorString());
    return file.readAll();
}

// Returns the ids of all categories below the one named contents, without that root, and stores
// the root in rootId_. Without a root, without subcategories or after an error the list is -1,
// which matches no unsigned id and keeps the IN clause valid.
QString TMySqlHelpData::categoryList()
{
    try {
        const auto root = connection_.query(QStringLiteral(
            "SELECT t1.help_category_id FROM mysql_help_category t1 WHERE (t1.name = 'contents')"));
        if (root->rowCount() == 0)
            return QStringLiteral("-1");
        const auto all = connection_.query(
            QStringLiteral("SELECT help_category_id, parent_category_id FROM mysql_help_category"
                           " ORDER BY help_category_id"));
        QHash<qint64, QList<qint64>> children;
        // Categories without a parent are left out, as nothing can lead down to them.
        for (qsizetype i = 0; i < all->rowCount(); ++i)
            if (!all->isNull(i, 1))
                children[all->value(i, 1).toLongLong()].append(all->value(i, 0).toLongLong());
        QStringList ids;
        QList<qint64> seen;  // a cycle in the data ends there
        // Goes depth-first with siblings in id order: with 2 and 3 below root 1, and 4 below 2,
        // the list is 2, 4, 3. It is a std::function because the lambda has to call itself by
        // name.
        const std::function<void(qint64)> collect = [&](qint64 AParent) {
            for (qint64 child : children.value(AParent)) {
                if (seen.contains(child))
                    continue;
                seen.append(child);
                ids.append(QString::number(child));
                collect(child);
            }
        };
        const qint64 rootId = root->value(0, 0).toLongLong();
        rootId_ = QString::number(rootId);
        // Marking the root as seen keeps it out of the list even if the data makes it its own
        // descendant.
        seen.append(rootId);
        collect(rootId);
        return ids.isEmpty() ? QStringLiteral("-1") : ids.join(QStringLiteral(", "));
    } catch (const std::exception&) {
        return QStringLiteral("-1");
    }
}

QList<TMySqlHelpRow> TMySqlHelpData::readRows(const QString& ASql)
{
    const auto result = connection_.query(ASql);
    QList<TMySqlHelpRow> rows;
    rows.reserve(result->rowCount());
    for (qsizetype i = 0; i < result->rowCount(); ++i)
        rows.append(MySqlHelpRowOf(*result, i));
    return rows;
}

// The ORDER BY applies to the whole union, so categories come first and each group is sorted by
// name. The root gets no row of its own, although its direct topics and subcategories name it as
// their parent.
QList<TMySqlHelpRow> TMySqlHelpData::contentsRows(const QString& ACategoryList)
{
    return readRows(MySqlHelpCategorySelect(ACategoryList) + QStringLiteral(" UNION ALL ")
        + MySqlHelpTopicSelect(topicCategories(ACategoryList))
        + QStringLiteral(" ORDER BY image_id, name"));
}

QString TMySqlHelpData::topicCategories(const QString& ACategoryList) const
{
    // rootId_ is empty until categoryList has found a root; topics directly below the root are
    // then missing from the result.
    if (rootId_.isEmpty())
        return ACategoryList;
    return rootId_ + QStringLiteral(", ") + ACategoryList;
}

QList<TMySqlHelpRow> TMySqlHelpData::indexRows(const QString& ACategoryList)
{
    return readRows(MySqlHelpTopicSelect(topicCategories(ACategoryList))
        + QStringLiteral(" ORDER BY image_id, name"));
}

QString TMySqlHelpData::searchOnlineUrl(const QString& AServiceAddress, const QString& AKeyword)
{
    const QStringList words =
        AKeyword.trimmed().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QByteArray terms;
    for (const QString& word : words) {
        if (!terms.isEmpty())
            terms += '+';
        // Each word is encoded on its own, so the + between words stays a separator while a +
        // inside a word becomes %2B. " Left  Join " gives left+join.
        terms += QUrl::toPercentEncoding(word);
    }
    QString address = AServiceAddress.trimmed();
    // Trailing slashes are removed because the path added below begins with one.
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address + QStringLiteral("/search/search?q=") + QString::fromLatin1(terms)
        + QStringLiteral("&group=MySQL");
}

}  // namespace tb
