// The help database on a real private local server: built from the carried
// script into its own database, never into the server's system schema,
// built once, and built again when it is gone or cannot be read.

#include "sqltools/MySqlHelpData.h"

#include "platform/localserver/LocalServer.h"

#include "support/QStringPrinter.h"

#include <QtCore/QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace tb {

namespace {

struct TSearchOnlineCase {
    const char* keyword;
    const char* query;
};

TEST(MySqlHelpSearchOnline, TermsAreFormEncoded)
{
    // Reserved characters stay part of a term; blanks between terms become
    // one "+".
    const TSearchOnlineCase cases[] = {
        {"a&b  c", "q=a%26b+c&group=MySQL"},
        {"  Select   From  ", "q=select+from&group=MySQL"},
        {"#+%=?", "q=%23%2B%25%3D%3F&group=MySQL"},
        {"CONCAT_WS", "q=concat_ws&group=MySQL"},
    };
    for (const TSearchOnlineCase& c : cases) {
        const QString url = TMySqlHelpData::searchOnlineUrl(
            QStringLiteral("https://docs.example.org/"), QString::fromUtf8(c.keyword));
        EXPECT_EQ(url,
            QStringLiteral("https://docs.example.org/search/search?") + QString::fromUtf8(c.query))
            << c.keyword;
    }
}

TEST(MySqlHelpScript, OnlyTheHelpInsertsRunOnTheHelpTables)
{
    // A script of the server's own form: its session and schema lines never
    // reach the help database, and the categories come last.
    const QByteArray script =
        "-- comment\n"
        "set names 'utf8';\n"
        "set sql_log_bin = 0;\n"
        "use mysql;\n"
        "delete from help_topic;\n"
        "insert into help_category (help_category_id,name,parent_category_id,url) values "
        "(1,'Contents',0,'');\n"
        "INSERT INTO help_topic (help_topic_id, help_category_id, name, description, example, "
        "url) VALUES (0, 1, 'A\\\\_B', 'use mysql;\\ninsert into help_topic', '', '');\n"
        "insert into help_keyword (help_keyword_id,name) values (0,'JOIN');\n";
    const QList<QByteArray> statements = TMySqlHelpData::fillStatements(script);
    ASSERT_EQ(statements.size(), 3);
    EXPECT_TRUE(statements[0].startsWith(
        "insert into `mysql_help_topic` (help_topic_id, help_category_id, name,"));
    // The texts inside stay as they are.
    EXPECT_TRUE(statements[0].contains("'use mysql;\\ninsert into help_topic'"));
    EXPECT_EQ(statements[1],
        "insert into `mysql_help_keyword` (help_keyword_id,name) values "
        "(0,'JOIN');");
    EXPECT_TRUE(statements[2].startsWith("insert into `mysql_help_category` (help_category_id,"));
}

class MySqlHelpDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base_.isValid());
        TLocalServerOptions options;
        options.baseFolder = base_.path();
        server_ = std::make_unique<TLocalServer>(options);
        server_->start();
        owner_.connect(server_->connectOptions());
    }

    QStringList column(const QString& ASql)
    {
        const auto r = owner_.query(ASql);
        QStringList out;
        for (qsizetype i = 0; i < r->rowCount(); ++i)
            out << r->text(i, 0);
        return out;
    }
    qint64 scalar(const QString& ASql) { return owner_.query(ASql)->value(0, 0).toLongLong(); }

    QTemporaryDir base_;
    std::unique_ptr<TLocalServer> server_;
    TMySqlConnection owner_;
};

TEST_F(MySqlHelpDataTest, BuiltOnceInItsOwnDatabaseAndAgainWhenGone)
{
    const QStringList systemTables = column(QStringLiteral("SHOW TABLES FROM mysql"));
    const qint64 systemTopics = scalar(QStringLiteral("SELECT COUNT(*) FROM mysql.help_topic"));

    TMySqlHelpData first(server_->connectOptions());
    ASSERT_TRUE(first.prepare());
    EXPECT_EQ(column(QStringLiteral("SHOW TABLES FROM mysql")), systemTables);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM mysql.help_topic")), systemTopics);
    EXPECT_EQ(column(QStringLiteral("SHOW TABLES FROM mysqlhelp")),
        (QStringList{QStringLiteral("mysql_help_category"), QStringLiteral("mysql_help_keyword"),
            QStringLiteral("mysql_help_relation"), QStringLiteral("mysql_help_topic")}));

    // Every row of the carried script arrived.
    const QByteArray script = TMySqlHelpData::loadScript();
    const auto rowsOf = [&script](const char* ATable) {
        return qint64(script.count(QByteArray("\ninsert into ") + ATable + " (")
            + script.count(QByteArray("\nINSERT INTO ") + ATable + " ("));
    };
    EXPECT_GT(rowsOf("help_topic"), 900);
    for (const char* table : {"help_category", "help_topic", "help_keyword", "help_relation"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM mysqlhelp.mysql_")
                      + QString::fromLatin1(table)),
            rowsOf(table))
            << table;
    // Names are plain, as F1 finds them.
    EXPECT_EQ(scalar(QStringLiteral(
                  "SELECT COUNT(*) FROM mysqlhelp.mysql_help_topic WHERE name = 'CONCAT_WS'")),
        1);
    EXPECT_EQ(scalar(QStringLiteral(
                  "SELECT COUNT(*) FROM mysqlhelp.mysql_help_topic WHERE name LIKE '%\\\\\\\\%'")),
        0);
    // Usable: the next session keeps it (a row of ours survives).
    owner_.execute(
        QStringLiteral("INSERT INTO mysqlhelp.mysql_help_keyword VALUES (99999, 'KEPT')"));
    TMySqlHelpData second(server_->connectOptions());
    EXPECT_FALSE(second.prepare());
    EXPECT_EQ(scalar(QStringLiteral(
                  "SELECT COUNT(*) FROM mysqlhelp.mysql_help_keyword WHERE name = 'KEPT'")),
        1);

    // Gone, or a read table unreadable: built again.
    owner_.execute(QStringLiteral("DROP DATABASE mysqlhelp"));
    TMySqlHelpData third(server_->connectOptions());
    EXPECT_TRUE(third.prepare());
    owner_.execute(QStringLiteral("DROP TABLE mysqlhelp.mysql_help_topic"));
    TMySqlHelpData fourth(server_->connectOptions());
    EXPECT_TRUE(fourth.prepare());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM mysqlhelp.mysql_help_topic")),
        rowsOf("help_topic"));
    EXPECT_EQ(column(QStringLiteral("SHOW TABLES FROM mysql")), systemTables);
}

TEST_F(MySqlHelpDataTest, OnlyTheContentsRootIsListed)
{
    TMySqlHelpData data(server_->connectOptions());
    ASSERT_TRUE(data.prepare());
    // A topic under the second root's child, as the older help data has one.
    const qint64 geoChild = scalar(QStringLiteral(
        "SELECT help_category_id FROM mysqlhelp.mysql_help_category"
        " WHERE parent_category_id = (SELECT help_category_id FROM mysqlhelp.mysql_help_category"
        " WHERE name = 'Geographic') LIMIT 1"));
    ASSERT_GT(geoChild, 0);
    owner_.execute(QStringLiteral("INSERT INTO mysqlhelp.mysql_help_topic VALUES"
                                  " (99999, 'GEOMETRYN', %1, 'd', 'e', '')")
                       .arg(geoChild));

    const QString list = data.categoryList();
    ASSERT_NE(list, QStringLiteral("-1"));
    const QList<TMySqlHelpRow> contents = data.contentsRows(list);
    const QList<TMySqlHelpRow> index = data.indexRows(list);
    QStringList names;
    for (const TMySqlHelpRow& row : contents)
        names << row.name;
    for (const char* absent :
        {"Contents", "Geographic", "GeometryCollection properties", "GEOMETRYN"})
        EXPECT_FALSE(names.contains(QString::fromLatin1(absent))) << absent;
    EXPECT_TRUE(names.contains(QStringLiteral("Geographic Features")));
    EXPECT_TRUE(names.contains(QStringLiteral("SELECT")));
    // Topics right below the root are at the top of the tree.
    const auto md5 = std::find_if(contents.begin(), contents.end(),
        [](const TMySqlHelpRow& ARow) { return ARow.name == QStringLiteral("MD5"); });
    ASSERT_NE(md5, contents.end());
    EXPECT_FALSE(list.split(QStringLiteral(", ")).contains(md5->parentId.mid(4)));
    // Every category below the root is listed, each once.
    EXPECT_EQ(list.split(QStringLiteral(", ")).size(),
        scalar(QStringLiteral("SELECT COUNT(*) FROM mysqlhelp.mysql_help_category")) - 3);

    // The index is the topics of the contents, by name.
    QStringList topics;
    for (const TMySqlHelpRow& row : contents)
        if (row.imageId == 1)
            topics << row.name;
    QStringList indexNames;
    for (const TMySqlHelpRow& row : index)
        indexNames << row.name;
    EXPECT_EQ(indexNames, topics);
    const TMySqlHelpRow& select = index.at(indexNames.indexOf(QStringLiteral("SELECT")));
    EXPECT_TRUE(select.id.startsWith(QStringLiteral("topic-")));
    EXPECT_TRUE(select.parentId.startsWith(QStringLiteral("cat-")));
    EXPECT_FALSE(select.description.isEmpty());
    EXPECT_TRUE(select.url.startsWith(QStringLiteral("https://")));
}

}  // namespace

}  // namespace tb
