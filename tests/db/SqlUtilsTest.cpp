// SQL text helpers: literals, LIMIT rewriting, statement scanning, comments
// and id conditions; the literals are read back by the test server.

#include "db/SqlUtils.h"
#include "DbTestSupport.h"
#include "db/DBUtils.h"
#include "platform/mysql/MySqlConnection.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tb {

// Checks the SQL text helpers by exact output, largely through tables of inputs and expected
// texts. The literal test and the catalogue test also connect to the test server, so that its own
// parser and catalogue judge the result; the other tests are plain string work. The catalogue test
// creates its tables in a scratch database first and then connects with that database selected,
// because the reading functions get only a connection and a table name.
TEST(SqlUtils, FloatTextsAreLocaleFreeAndShort)
{
    struct Case {
        double value;
        const char* text;
    };
    // 0.1 + 0.2 is 0.30000000000000004 as a double, so "0.3" needs rounding below 17 significant
    // digits. 123456789012345 has 15 digits and must come out whole, so the text cannot be cut
    // shorter than that.
    const Case cases[] = {{0, "0"}, {1.5, "1.5"}, {-2.25, "-2.25"}, {100, "100"},
        {0.1 + 0.2, "0.3"}, {0.00001, "0.00001"}, {123456789012345.0, "123456789012345"},
        {1234.5678, "1234.5678"}};
    for (const Case& c : cases)
        EXPECT_EQ(FloatToSQLText(c.value), QString::fromLatin1(c.text)) << c.value;
    // These values are too small or too large for plain digits: 0.00001 above is still written
    // out, 1e-7 is not. Only the exponent sign and the value read back are checked, not the exact
    // spelling.
    for (double v : {1e-7, 1e20, -3.5e-9}) {
        const QString t = FloatToSQLText(v);
        EXPECT_TRUE(t.contains(QLatin1Char('e'))) << t.toStdString();
        EXPECT_DOUBLE_EQ(t.toDouble(), v);
    }
}

TEST(SqlUtils, DateTextsAndLiteralsReadBackOnTheServer)
{
    // A time of exactly midnight is left out, so this value becomes a date alone.
    EXPECT_EQ(DateTimeToSQLText(QDateTime(QDate(2024, 2, 29), QTime(0, 0))),
        QStringLiteral("2024-02-29"));
    EXPECT_EQ(DateTimeToSQLText(QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9))),
        QStringLiteral("2024-02-29 13:05:09"));
    // The day 1899-12-30 counts as no date. Its time of 10:00 is dropped with it, and an invalid
    // QDateTime gives the same zero text.
    EXPECT_EQ(DateTimeToSQLText(QDateTime(QDate(1899, 12, 30), QTime(10, 0))),
        QStringLiteral("0000-00-00 00:00:00"));
    EXPECT_EQ(DateTimeToSQLText(QDateTime()), QStringLiteral("0000-00-00 00:00:00"));
    EXPECT_EQ(DateToSQLText(QDate(1899, 12, 30)), QStringLiteral("0000-00-00"));

    // Quote, backslash, double quotes, line break and a block comment in one value: if the literal
    // spoils one of them, the text read back below differs.
    const QString tricky = QStringLiteral("it's a \\ \"test\"\n/*PREFIX*/");
    // A QVariant without a value gives empty text, while one that holds nullptr gives the keyword
    // NULL. A caller that joins the result into a statement must keep the two apart.
    EXPECT_EQ(VariantToSQLLiteral(QVariant(), true), QString());
    EXPECT_EQ(VariantToSQLLiteral(QVariant::fromValue(nullptr), true), QStringLiteral("NULL"));
    EXPECT_EQ(VariantToSQLLiteral(true, true), QStringLiteral("1"));
    EXPECT_EQ(VariantToSQLLiteral(42, true), QStringLiteral("42"));
    EXPECT_EQ(VariantToSQLLiteral(2.5, true), QStringLiteral("2.5"));

    TMySqlConnection c;
    TMySqlConnectOptions o;
    o.unixSocket = tb::test::testServer().socket;
    o.user = tb::test::testServer().user;
    o.password = tb::test::testServer().password;
    c.connect(o);
    // The two escape modes may write different literals, so the literal itself is not compared.
    // What counts is that the server reads the same string back from both.
    for (bool escape : {true, false}) {
        const QString literal = VariantToSQLLiteral(tricky, escape);
        EXPECT_EQ(c.query(QStringLiteral("SELECT ") + literal)->text(0, 0), tricky)
            << literal.toStdString();
    }
    EXPECT_EQ(c.query(QStringLiteral("SELECT ")
                   + VariantToSQLLiteral(QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5)), true))
                  ->text(0, 0),
        QStringLiteral("2023-01-02 03:04:05"));
}

TEST(SqlUtils, LimitIsSetAndRestored)
{
    struct Case {
        const char* name;
        QStringList sql;
        int first;
        int count;
        QStringList limited;
    };
    const QStringList select{QStringLiteral("SELECT *"), QStringLiteral("FROM t")};
    const QStringList limited10{
        QStringLiteral("SELECT *"), QStringLiteral("FROM t"), QStringLiteral("LIMIT 10")};
    // MySQL has no offset without a count, so first 100 with count 0 gets the largest unsigned
    // 64-bit number as its count. With first 0 and count 0 the same zero means no rows. The
    // closing marker comment tells whether an old limit is there to be restored.
    const Case cases[] = {
        {"own limit kept in a comment", limited10, 0, 50,
            {QStringLiteral("SELECT *"), QStringLiteral("FROM t"), QStringLiteral("/*LIMIT 10*/"),
                QStringLiteral("LIMIT 0, 50"), QStringLiteral("/*REST_OLD_LIMIT*/")}},
        {"offset without count reads to the end", select, 100, 0,
            {QStringLiteral("SELECT *"), QStringLiteral("FROM t"),
                QStringLiteral("LIMIT 100, 18446744073709551615"),
                QStringLiteral("/*DONT_REST_OLD_LIMIT*/")}},
        {"zero rows", select, 0, 0,
            {QStringLiteral("SELECT *"), QStringLiteral("FROM t"), QStringLiteral("LIMIT 0"),
                QStringLiteral("/*DONT_REST_OLD_LIMIT*/")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList sql = c.sql;
        sql << QString() << QStringLiteral("  ");  // trailing blank lines go
        SetSQLLimit(sql, c.first, c.count);
        EXPECT_EQ(sql, c.limited);
        // The result is compared with c.sql, not with the list that went in: the two blank lines
        // added above do not come back.
        RestoreSQLLimit(sql);
        EXPECT_EQ(sql, c.sql);
    }
    // Without a statement there is nothing to limit, so no lone LIMIT line may appear.
    QStringList empty;
    SetSQLLimit(empty, 1, 2);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(SqlUtils, StatementsAreScanned)
{
    // Leading comments of both kinds are skipped before the first keyword is judged, and its case
    // does not matter.
    EXPECT_TRUE(IsResultSetSQL(QStringLiteral("/* note */ select 1")));
    EXPECT_TRUE(IsResultSetSQL(QStringLiteral("-- x\nSHOW TABLES")));
    EXPECT_FALSE(IsResultSetSQL(QStringLiteral("UPDATE t SET a = 1")));
    EXPECT_FALSE(IsResultSetSQL(QString()));

    struct Case {
        const char* sql;
        QStringList tables;
    };
    // Names come back as written, backquotes included, and their order counts. The joined
    // `oc_product_description` comes before oc_product although it stands later in the statement,
    // as in a list sorted by character code. A FROM inside a string names no table.
    const Case cases[] = {
        {"SELECT * FROM oc_product p LEFT JOIN `oc_product_description` pd ON pd.id = p.id",
            {QStringLiteral("`oc_product_description`"), QStringLiteral("oc_product")}},
        {"INSERT INTO oc_order (a) VALUES (1)", {QStringLiteral("oc_order")}},
        {"UPDATE oc_a SET x = (SELECT y FROM oc_b)",
            {QStringLiteral("oc_a"), QStringLiteral("oc_b")}},
        {"CREATE TABLE IF NOT EXISTS oc_new (id INT)", {QStringLiteral("oc_new")}},
        {"RENAME TABLE oc_x TO oc_y", {QStringLiteral("oc_x"), QStringLiteral("oc_y")}},
        {"SELECT 'FROM fake' FROM real_table", {QStringLiteral("real_table")}},
        {"SELECT 1", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractSQLTableNames(QString::fromLatin1(c.sql)), c.tables) << c.sql;
}

TEST(SqlUtils, TokensComeOneALineKeywordsUpperCasedTheRestAsWritten)
{
    struct Case {
        const char* sql;
        const char* tokens;
    };
    // A line break follows the last token too, so blank input gives empty text and not an empty
    // line. Quoted `From` is a name and keeps its case, 'a  b' keeps both spaces, and -1 splits
    // into two tokens.
    const Case cases[] = {
        {"select Name from oc_product", "SELECT\nName\nFROM\noc_product\n"},
        {"Select  `From` , 'a  b' -- note\n from t /* x */ where id=-1",
            "SELECT\n`From`\n,\n'a  b'\nFROM\nt\nWHERE\nid\n=\n-\n1\n"},
        {"  ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TokenizeSQL(QString::fromLatin1(c.sql)), QString::fromLatin1(c.tokens)) << c.sql;
}

TEST(SqlUtils, CommentsAndQualifiersAreRemoved)
{
    EXPECT_EQ(RemoveCommentLinesFromText(
                  QStringLiteral("# head\r\nSELECT 1;\r\n  -- note\r\n\r\nSELECT 2;")),
        QStringLiteral("SELECT 1;\r\nSELECT 2;"));
    // Three line breaks in a row shrink to one, and a comment that is never closed takes
    // everything up to the end of the text.
    EXPECT_EQ(RemoveBlockComments(QStringLiteral("a /* x */b\r\n\r\n\r\nc /* open")),
        QStringLiteral("a b\r\nc "));
    // The database name is trimmed before it is matched, so " shop " still removes "shop.".
    EXPECT_EQ(RemoveDatabaseQualifier(QStringLiteral("SELECT * FROM shop.oc_a JOIN shop.oc_b"),
                  QStringLiteral(" shop ")),
        QStringLiteral("SELECT * FROM oc_a JOIN oc_b"));
}

TEST(SqlUtils, IdConditionsGroupRuns)
{
    struct Case {
        const char* ids;
        bool include;
        const char* condition;
    };
    // The ids 1 to 12 form a run and become one BETWEEN, while 20 stays in the IN list. Excluding
    // turns OR into AND, since an id must then lie outside both parts. Texts and negative numbers
    // are dropped: "5, x, -3, 7" leaves 5 and 7, and "x,-1" leaves no condition at all.
    const Case cases[] = {
        {"1,2,3,4,5,6,7,8,9,10,11,12,20", true, "(p.id IN (20) OR (p.id BETWEEN 1 AND 12))"},
        {"1,2,3,4,5,6,7,8,9,10,11,12,20", false,
            "(p.id NOT IN (20) AND (p.id NOT BETWEEN 1 AND 12))"},
        {"5, x, -3, 7", true, "(p.id IN (5,7))"},
        {"x,-1", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            BuildIdListCondition(QString::fromLatin1(c.ids), QStringLiteral(" p.id "), c.include),
            QString::fromLatin1(c.condition))
            << c.ids;
}

TEST(DBUtils, CatalogueReadsMatchNamesExactly)
{
    tb::test::ScratchDatabase db(QStringLiteral("catalogue"));
    db.exec(QStringLiteral("CREATE TABLE oc_a (Id INT, Name VARCHAR(5)) CHARACTER SET latin1"));
    // In a LIKE pattern the underscore of oc_a matches any character, so ocXa would match as well.
    // The different character sets below show which table was really read.
    db.exec(QStringLiteral("CREATE TABLE ocXa (id INT) CHARACTER SET utf8mb4"));
    db.exec(QStringLiteral("CREATE VIEW v_a AS SELECT Id FROM oc_a"));
    TMySqlConnection c;
    TMySqlConnectOptions o;
    o.unixSocket = tb::test::testServer().socket;
    o.user = tb::test::testServer().user;
    o.password = tb::test::testServer().password;
    o.database = db.name();
    c.connect(o);

    // The old entry must be gone afterwards: the list is replaced, not extended. Views are listed
    // along with the tables.
    QStringList tables{QStringLiteral("stale")};
    EXPECT_TRUE(ListTables(c, tables));
    tables.sort();
    EXPECT_EQ(tables,
        (QStringList{QStringLiteral("ocXa"), QStringLiteral("oc_a"), QStringLiteral("v_a")}));
    QStringList views;
    EXPECT_TRUE(ListViews(c, views));
    EXPECT_EQ(views, QStringList{QStringLiteral("v_a")});
    // Field names come back in lower case, although the table was created with Id and Name.
    EXPECT_EQ(ListTableFields(c, QStringLiteral("oc_a")),
        (QStringList{QStringLiteral("id"), QStringLiteral("name")}));
    EXPECT_EQ(GetTableCharset(c, QStringLiteral("oc_a")), QStringLiteral("latin1"));
    EXPECT_EQ(GetTableCharset(c, QStringLiteral("ocXa")), QStringLiteral("utf8mb4"));
    EXPECT_EQ(GetTableCharset(c, QStringLiteral("OC_A")), QString());  // exact names only
    EXPECT_EQ(GetNextIdValue(c, QStringLiteral("oc_a"), QStringLiteral("Id")), 1);
    c.execute(QStringLiteral("INSERT INTO oc_a VALUES (41, 'x')"));
    // The next id is the highest stored one plus one, 41 + 1 = 42; the empty table above started
    // at 1.
    EXPECT_EQ(GetNextIdValue(c, QStringLiteral("oc_a"), QStringLiteral("Id")), 42);
}

}  // namespace tb
