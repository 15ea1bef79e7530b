// Script splitting: statement boundaries, DELIMITER, comments, and feeding
// a script in chunks of every size.

#include "platform/sql/SqlScriptSplitter.h"
#include "PlatformTestSupport.h"
#include "platform/mysql/MySqlConnection.h"
#include "support/TestServer.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <vector>

namespace tb {

namespace {

struct SplitCase {
    const char* name;
    const char* script;
    std::vector<const char*> expected;  // UTF-8
};

// Splits by feeding chunks of the given size (0 = all at once).
QStringList splitInChunks(const QString& script, qsizetype chunk)
{
    TSqlScriptSplitter splitter;
    QStringList out;
    TSqlStatement statement;
    if (chunk == 0)
        chunk = script.size() + 1;
    for (qsizetype at = 0; at < script.size(); at += chunk) {
        splitter.feed(QStringView(script).mid(at, chunk));
        while (splitter.next(statement))
            out.append(statement.text);
    }
    splitter.finish();
    while (splitter.next(statement))
        out.append(statement.text);
    return out;
}

QList<QByteArray> splitBytesInChunks(const QByteArray& script, qsizetype chunk)
{
    TSqlByteScriptSplitter splitter;
    QList<QByteArray> out;
    TSqlByteStatement statement;
    for (qsizetype at = 0; at < script.size(); at += chunk) {
        splitter.feed(QByteArrayView(script).sliced(at, std::min(chunk, script.size() - at)));
        while (splitter.next(statement))
            out.append(statement.text);
    }
    splitter.finish();
    while (splitter.next(statement))
        out.append(statement.text);
    return out;
}

const SplitCase kCases[] = {
    {"plain", "SELECT 1; SELECT 2;", {"SELECT 1", "SELECT 2"}},
    {"last without delimiter", "SELECT 1;\nSELECT 2", {"SELECT 1", "SELECT 2"}},
    {"empty statements dropped", " ; ;;SELECT 1;;", {"SELECT 1"}},
    {"semicolon in single quotes", "INSERT INTO t VALUES ('a;b');SELECT 2",
        {"INSERT INTO t VALUES ('a;b')", "SELECT 2"}},
    {"semicolon in double quotes", "SELECT \"x;y\";", {"SELECT \"x;y\""}},
    {"escaped quote", "SELECT 'it\\'s; fine';SELECT 3", {"SELECT 'it\\'s; fine'", "SELECT 3"}},
    {"doubled quote", "SELECT 'it''s; fine';SELECT 3", {"SELECT 'it''s; fine'", "SELECT 3"}},
    {"escaped backslash before quote", "SELECT 'a\\\\';SELECT 'b'",
        {"SELECT 'a\\\\'", "SELECT 'b'"}},
    {"backquoted identifier", "SELECT `a;b` FROM `t``;`;", {"SELECT `a;b` FROM `t``;`"}},
    {"backslash in identifier is plain", "SELECT `a\\`;SELECT 1", {"SELECT `a\\`", "SELECT 1"}},
    {"hash comment", "SELECT 1 # no; split\n;SELECT 2", {"SELECT 1 # no; split", "SELECT 2"}},
    {"dash comment", "SELECT 1 -- no; split\n;SELECT 2", {"SELECT 1 -- no; split", "SELECT 2"}},
    {"double dash without blank is minus", "SELECT 5--2;SELECT 3", {"SELECT 5--2", "SELECT 3"}},
    {"ruler line before a statement", "------------\n--\nSELECT 1;\n-----\nSELECT 2;",
        {"SELECT 1", "SELECT 2"}},
    {"block comment", "SELECT /* a; b */ 1;", {"SELECT /* a; b */ 1"}},
    {"block comment across lines", "SELECT 1 /* a;\n b; */;SELECT 2",
        {"SELECT 1 /* a;\n b; */", "SELECT 2"}},
    {"leading comments dropped", "-- header\n# more\n/* block */\nSELECT 1;\n-- trailer\n",
        {"SELECT 1"}},
    {"conditional comment is a statement",
        "/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;\n/*!40101 SET NAMES "
        "utf8 */;",
        {"/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */",
            "/*!40101 SET NAMES utf8 */"}},
    {"MariaDB conditional comment", "/*M!100100 SET x=1 */;", {"/*M!100100 SET x=1 */"}},
    {"delimiter in conditional comment stays", "/*!50003 SET a=1; SET b=2 */;",
        {"/*!50003 SET a=1; SET b=2 */"}},
    {"DELIMITER block",
        "DELIMITER $$\nCREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END$$\nDELIMITER ;\nCALL "
        "p();",
        {"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END", "CALL p()"}},
    {"DELIMITER lower case and two characters",
        "delimiter ;;\nCREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a = 1; END "
        ";;\ndelimiter ;\nSELECT 1;",
        {"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a = 1; END", "SELECT 1"}},
    {"DELIMITER after a comment", "-- c\nDELIMITER //\nSELECT 1//SELECT 2//",
        {"SELECT 1", "SELECT 2"}},
    {"delimiter word inside a statement", "SELECT delimiter FROM t;", {"SELECT delimiter FROM t"}},
    {"word starting with delimiter", "delimiters;", {"delimiters"}},
    {"quoted DELIMITER argument", "DELIMITER '$$'\nSELECT 1$$", {"SELECT 1"}},
    {"new delimiter inside a string", "DELIMITER $$\nSELECT '$$'$$", {"SELECT '$$'"}},
    {"unicode text", "INSERT INTO t VALUES ('Grüße; 🛒');",
        {"INSERT INTO t VALUES ('Grüße; 🛒')"}},
    {"only comments", "-- nothing\n/* at all */\n# here", {}},
    {"crlf line ends", "SELECT 1;\r\nSELECT 2;\r\n", {"SELECT 1", "SELECT 2"}},
};

QStringList expectedOf(const SplitCase& k)
{
    QStringList r;
    for (const char* s : k.expected)
        r.append(QString::fromUtf8(s));
    return r;
}

}  // namespace

TEST(SqlScriptSplitter, ATableOfScriptsSplitsIntoTheRightStatements)
{
    for (const SplitCase& k : kCases) {
        const QString script = QString::fromUtf8(k.script);
        EXPECT_EQ(TSqlScriptSplitter::split(script), expectedOf(k)) << k.name;
    }
}

TEST(SqlScriptSplitter, EveryChunkSizeGivesTheSameStatements)
{
    for (const SplitCase& k : kCases) {
        const QString script = QString::fromUtf8(k.script);
        const QStringList whole = expectedOf(k);
        for (qsizetype chunk = 1; chunk <= script.size(); ++chunk)
            ASSERT_EQ(splitInChunks(script, chunk), whole) << k.name << ", chunks of " << chunk;
    }
}

TEST(SqlScriptSplitter, BytesSplitLikeText)
{
    for (const SplitCase& k : kCases) {
        const QByteArray script(k.script);
        QList<QByteArray> expected;
        for (const QString& s : expectedOf(k))
            expected.append(s.toUtf8());
        for (qsizetype chunk : {qsizetype(1), qsizetype(3), script.size() + 1})
            EXPECT_EQ(splitBytesInChunks(script, chunk), expected)
                << k.name << ", chunks of " << chunk;
    }
}

TEST(SqlScriptSplitter, StatementsKnowTheirLineAndWhetherTheyAreComplete)
{
    TSqlScriptSplitter s;
    s.feed(u"-- head\n\nSELECT 1;\nSELECT\n 'a\nb';\n\nSELECT 'open");
    s.finish();
    TSqlStatement st;
    ASSERT_TRUE(s.next(st));
    EXPECT_EQ(st.line, 3);
    EXPECT_TRUE(st.delimited);
    ASSERT_TRUE(s.next(st));
    EXPECT_EQ(st.line, 4);
    ASSERT_TRUE(s.next(st));
    EXPECT_EQ(st.line, 8);
    EXPECT_FALSE(st.delimited);
    EXPECT_TRUE(st.unclosed);  // the quote never closes: the server reports it
    EXPECT_EQ(st.text, QStringLiteral("SELECT 'open"));
    EXPECT_FALSE(s.next(st));
}

TEST(SqlScriptSplitter, RestHoldsThePendingStatementBetweenChunks)
{
    TSqlScriptSplitter s;
    s.feed(u"SELECT 1; SELECT 'par");
    TSqlStatement st;
    ASSERT_TRUE(s.next(st));
    EXPECT_FALSE(s.next(st));
    EXPECT_EQ(s.rest(), QStringLiteral(" SELECT 'par"));
    s.feed(u"tial;';");
    ASSERT_TRUE(s.next(st));
    EXPECT_EQ(st.text, QStringLiteral("SELECT 'partial;'"));
    EXPECT_TRUE(s.rest().isEmpty());
}

TEST(SqlScriptSplitter, BadDelimiterLinesAreErrorsWithTheirLine)
{
    const std::pair<const char*, qsizetype> cases[] = {
        {"SELECT 1;\nDELIMITER\nSELECT 2;", 2},
        {"DELIMITER   \nSELECT 2;", 1},
        {"SELECT 1;\n\nDELIMITER \\\\\n", 3},
    };
    for (const auto& [script, line] : cases) {
        TSqlScriptSplitter s;
        s.feed(QString::fromUtf8(script));
        s.finish();
        TSqlStatement st;
        try {
            while (s.next(st)) { }
            ADD_FAILURE() << "no error for " << script;
        } catch (const TSqlScriptError& e) {
            EXPECT_EQ(e.line(), line) << script;
        }
    }
}

TEST(SqlScriptSplitter, SessionQuoteModesChangeTheBoundaries)
{
    // Under NO_BACKSLASH_ESCAPES a backslash ends nothing, so 'a\' is closed.
    TSqlLexOptions noEscapes;
    noEscapes.backslashEscapes = false;
    EXPECT_EQ(TSqlScriptSplitter::split(u"SELECT 'a\\';SELECT 2", noEscapes),
        (QStringList{QStringLiteral("SELECT 'a\\'"), QStringLiteral("SELECT 2")}));
    EXPECT_EQ(TSqlScriptSplitter::split(u"SELECT 'a\\';SELECT 2"),
        (QStringList{QStringLiteral("SELECT 'a\\';SELECT 2")}));
}

TEST(SqlScriptSplitter, TheOpenCartInstallScriptRunsStatementByStatement)
{
    // A real multi-hundred-statement script, fed in 4 KB blocks as a restore
    // reads it, builds the same tables as running it whole.
    QFile file(tb::test::openCartScript(tb::test::OpenCart::V3038));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray script = file.readAll().replace("oc_", "spl_");

    tb::test::ScratchDatabase db;
    TMySqlConnection c;
    c.connect(tb::test::mysqlOptions(false, db.name()));
    c.execute(QStringLiteral("SET SESSION sql_mode = ''"));
    TSqlByteScriptSplitter splitter;
    TSqlByteStatement st;
    int statements = 0;
    int creates = 0;
    for (qsizetype at = 0; at < script.size(); at += 4096) {
        splitter.feed(
            QByteArrayView(script).sliced(at, std::min<qsizetype>(4096, script.size() - at)));
        if (at + 4096 >= script.size())
            splitter.finish();
        while (splitter.next(st)) {
            ++statements;
            if (st.text.startsWith("CREATE TABLE"))
                ++creates;
            c.executeScriptBytes(st.text);
        }
    }
    EXPECT_GT(statements, 200);
    const int tables = c.query(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                              "WHERE table_schema = DATABASE()"))
                           ->value(0, 0)
                           .toInt();
    EXPECT_EQ(tables, creates);
    EXPECT_GT(tables, 100);
}

}  // namespace tb
