// The SQL formatter: a table of statements and the exact layout each one
// gets; strings, back-quoted names and comments come back unchanged.

#include "app/SqlFormatter.h"

#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tb {

namespace {

// Runs one table of SQL statements through the formatter twice over: once to compare the exact
// layout, and once to check that formatting the result again changes nothing. A row added to the
// table is therefore covered by both tests, and its expected text has to be a layout the formatter
// leaves alone. Blank text and text holding the formatter's own marker are checked apart from the
// table.
struct TFormatCase {
    const char* Name;
    const char* Sql;
    const char* Formatted;
};

// GoogleTest finds this function through the type's namespace and prints the case's name. Without
// it a failure would show the raw bytes of the struct.
void PrintTo(const TFormatCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

// List items line up behind their keyword: 7 blanks for "SELECT ", 9 for "ORDER BY ", while AND
// stands 6 in, under the condition after "WHERE ". The blank after a comma decides whether a list
// is split, so "a,b" stays on one line and "a, b" does not. A minus is treated as an operator even
// before a number, which turns "c>-1" into "c > - 1". Backslashes are doubled for C++: the SQL of
// the escaped quote case reads 'it\'s', and its quote must not end the string.
const TFormatCase kCases[] = {
    {"a string with a keyword and two hyphens is left alone", "select 'a -- from b', x from t",
        "select 'a -- from b',\n"
        "       x\n"
        "from t"},
    {"select list one item a line, conditions aligned after the keyword",
        "SELECT a, b, c FROM t WHERE x=1 AND y=2",
        "SELECT a,\n"
        "       b,\n"
        "       c\n"
        "FROM t\n"
        "WHERE x = 1\n"
        "      AND y = 2"},
    {"items written without a blank after the comma stay together", "SELECT a,b FROM t",
        "SELECT a,b\n"
        "FROM t"},
    {"UPDATE keeps SET on its line, one assignment a line", "UPDATE t SET a=1, b='x' WHERE id=3",
        "UPDATE t SET\n"
        "       a = 1,\n"
        "       b = 'x'\n"
        "WHERE id = 3"},
    {"two statements are two empty lines apart", "SELECT 1; SELECT 2",
        "SELECT 1;\n"
        "\n"
        "\n"
        "SELECT 2"},
    {"an INSERT and its SELECT are not", "INSERT INTO t (a) SELECT a FROM s",
        "INSERT INTO t\n"
        "       (a)\n"
        "SELECT a\n"
        "FROM s"},
    {"the table-prefix macro joins its table name", "SELECT * FROM /*PREFIX*/ product",
        "SELECT *\n"
        "FROM /*PREFIX*/product"},
    {"an escaped quote does not end the string", "SELECT 'it\\'s', 'C:\\\\' FROM t",
        "SELECT 'it\\'s',\n"
        "       'C:\\\\'\n"
        "FROM t"},
    {"operators get a blank on each side, a minus before a number too",
        "SELECT a+b FROM t WHERE c>-1",
        "SELECT a + b\n"
        "FROM t\n"
        "WHERE c > - 1"},
    {"back-quoted names and comments come back as written",
        "SELECT `a  b`, x -- note\nFROM t # end",
        "SELECT `a  b`,\n"
        "       x\n"
        "-- note\n"
        "FROM t\n"
        "# end"},
    {"column definitions one a line", "CREATE TABLE t (id INT, name VARCHAR(10)) ENGINE=InnoDB",
        "CREATE TABLE t (\n"
        "       id INT,\n"
        "       name VARCHAR(10))\n"
        "ENGINE = InnoDB"},
    {"a join and its conditions are indented",
        "SELECT * FROM a LEFT JOIN b ON a.id=b.id AND b.x=1 WHERE a.y=2",
        "SELECT *\n"
        "FROM a\n"
        "     LEFT JOIN b ON a.id = b.id\n"
        "          AND b.x = 1\n"
        "WHERE a.y = 2"},
    {"ORDER BY items align after the keywords", "SELECT a FROM t ORDER BY a, b",
        "SELECT a\n"
        "FROM t\n"
        "ORDER BY a,\n"
        "         b"},
    {"comparison operators keep their two characters (\"!\" is no operator of its own)",
        "SELECT a FROM t WHERE a<>1 AND b!=2 AND c<=3",
        "SELECT a\n"
        "FROM t\n"
        "WHERE a <> 1\n"
        "      AND b!= 2\n"
        "      AND c <= 3"},
    {"a sub-select in brackets stays on its line", "SELECT a FROM t WHERE id IN (SELECT id FROM s)",
        "SELECT a\n"
        "FROM t\n"
        "WHERE id IN (SELECT id FROM s)"},
    {"a block comment line before a statement", "/* list */\nSELECT a.* FROM t a",
        "/* list */\n"
        "\n"
        "\n"
        "SELECT a.*\n"
        "FROM t a"},
    {"INSERT with its values one row a line", "INSERT INTO t (a, b) VALUES (1, 'x'), (2, 'y')",
        "INSERT INTO t\n"
        "       (a, b)\n"
        "VALUES (1, 'x'),\n"
        "       (2, 'y')"},
};

// Adds nothing to the base; it gives the parameterised tests their suite name and parameter type.
class SqlFormatterCase : public ::testing::TestWithParam<TFormatCase> { };

}  // namespace

TEST_P(SqlFormatterCase, GivesTheExactLayout)
{
    const TFormatCase& c = GetParam();
    // Both sides are std::string, so the contents are compared and not the pointers, and a failure
    // prints readable text.
    EXPECT_EQ(FormatSQLText(QString::fromUtf8(c.Sql)).toStdString(), std::string(c.Formatted));
}

// Makes a separate test of each row, so one wrong layout does not hide the others.
INSTANTIATE_TEST_SUITE_P(Cases, SqlFormatterCase, ::testing::ValuesIn(kCases));

TEST(SqlFormatter, AFormattedTextComesBackTheSameAndBlankTextIsLeftAlone)
{
    // Guards against a layout that drifts with each use. The second pass meets line breaks,
    // indents and comments already on their own lines, and must neither add blanks nor move
    // anything.
    for (const TFormatCase& c : kCases) {
        const QString once = FormatSQLText(QString::fromUtf8(c.Sql));
        EXPECT_EQ(FormatSQLText(once), once) << c.Name;
    }
    // A null QString compares equal to an empty one, so this does not tell which of the two comes
    // back.
    EXPECT_EQ(FormatSQLText(QString()), QString());
    // Blank text keeps its exact blanks and line break; it is not trimmed to nothing.
    EXPECT_EQ(FormatSQLText(QStringLiteral("  \n ")), QStringLiteral("  \n "));
}

TEST(SqlFormatter, ATextHoldingTheMarkerTextIsRefusedNotRewritten)
{
    // The marker is refused even inside a quoted string, where it would be valid SQL. The error is
    // an exception, so a caller has to catch it and keep the text it had.
    EXPECT_THROW(FormatSQLText(QStringLiteral("SELECT '$$$TEXT_MARKER$$$0^$' FROM t")), Exception);
}

}  // namespace tb
