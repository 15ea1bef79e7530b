// The table sections of a script that may restore at once: each begins
// where its table's first statement begins, never inside a string or a
// comment; anything that is not a table's own statement ends them.
#include "automation/ScriptSections.h"

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace tb {

namespace {

// Builds dump scripts in memory, passes them to scanScriptSections and checks how each script is
// cut into a prelude, one section for each table and a tail. The parameterised test walks the
// sections in order and asks that they join without a gap: the first begins where the prelude
// ends, each next one where the one before it ended, and the tail where the last one ended. The
// scripts share one prelude and one table builder, so the cases differ in the rows or statements
// put around the tables. A separate test counts statement numbers, which rest on the prelude
// holding exactly two statements.
const QByteArray kPrelude = "# header\r\n# ---\r\n\r\nSET FOREIGN_KEY_CHECKS=0;\r\n"
                            "SET SQL_MODE = \"NO_AUTO_VALUE_ON_ZERO\";\r\n\r\n\r\n";

// Gives three statements, DROP, CREATE and INSERT, with CRLF line ends. The name goes between the
// backquotes as it is, so a caller whose name holds a backquote must double it already: "we``ird"
// stands for the table we`ird.
QByteArray table(const QByteArray& name, const QByteArray& rows = "(1), (2)")
{
    return "DROP TABLE IF EXISTS `" + name + "`;\r\n\r\nCREATE TABLE `" + name
        + "` (\r\n  `id` int(11) NOT NULL\r\n) ENGINE=MyISAM;\r\n\r\nINSERT INTO `" + name
        + "` ( `id`)\r\nVALUES " + rows + ";\r\n\r\n";
}

QStringList names(const TScriptSections& s)
{
    QStringList out;
    for (const TScriptSection& t : s.tables)
        out << t.table;
    return out;
}

struct TCase {
    // Used twice: as the message of a failed check and, with its punctuation replaced, as the name
    // of the generated test. Two cases must therefore not share the same text.
    const char* what;
    QByteArray script;
    QStringList tables;  // the sections found, in order
    QByteArray tailStart;  // the tail's first bytes; empty: no tail
};

class Sections : public ::testing::TestWithParam<TCase> { };

}  // namespace

TEST_P(Sections, FoundWhereTheirStatementsBegin)
{
    const TCase& c = GetParam();
    const TScriptSections s = scanScriptSections(QByteArrayView(c.script));
    EXPECT_EQ(names(s), c.tables) << c.what;
    // Holds the end of the part before, so that a byte left out or counted twice between two
    // sections shows at once.
    qint64 at = s.preludeEnd;
    for (const TScriptSection& t : s.tables) {
        EXPECT_EQ(t.begin, at) << c.what;
        const QByteArray text = c.script.mid(t.begin, t.end - t.begin);
        // The scanner returns names with the quoting undone, so a backquote is doubled again
        // before the name is looked for in the script's text.
        const QByteArray quoted = "`" + t.table.toUtf8().replace("`", "``") + "`";
        EXPECT_TRUE(text.contains(quoted)) << c.what;
        // Its line and statement number are those of its first byte.
        EXPECT_EQ(t.line, c.script.left(t.begin).count('\n') + 1) << c.what;
        at = t.end;
    }
    // Without tables there is no last section for the tail to follow, so only the checks below
    // apply to such a script.
    if (!s.tables.isEmpty()) {
        EXPECT_EQ(s.tailBegin, at) << c.what;
    }
    // With an empty tailStart this compares two empty arrays and proves nothing, which is why the
    // next check asks for the tail to begin at the script's very end.
    EXPECT_EQ(c.script.mid(s.tailBegin, c.tailStart.size()), c.tailStart) << c.what;
    if (c.tailStart.isEmpty()) {
        EXPECT_EQ(s.tailBegin, c.script.size()) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, Sections,
    ::testing::Values(
        TCase{"our backup: tables, then the views",
            kPrelude + table("a") + table("b")
                + "DROP VIEW IF EXISTS `v`;\r\n\r\n\r\nCREATE VIEW `v` AS select 1;\r\n",
            {QStringLiteral("a"), QStringLiteral("b")}, "DROP VIEW"},
        TCase{"a value holding the text of a table's statements stays in its row",
            kPrelude
                + table("a",
                    "('x;\\r\\n'), ('\r\nDROP TABLE IF EXISTS `b`;\r\n'), "
                    "(\"it's;\r\nCREATE TABLE `c` (\r\n\")")
                + table("b"),
            {QStringLiteral("a"), QStringLiteral("b")}, ""},
        TCase{"comments between statements",
            kPrelude + table("a") + "-- CREATE TABLE `x` (\r\n/* INSERT INTO `y` VALUES (1); */\r\n"
                + table("b"),
            {QStringLiteral("a"), QStringLiteral("b")}, ""},
        TCase{"a table met again ends the sections",
            kPrelude + table("a") + table("b") + "INSERT INTO `a` ( `id`)\r\nVALUES (3);\r\n",
            {QStringLiteral("a"), QStringLiteral("b")}, "INSERT INTO `a`"},
        TCase{"a session statement between tables ends them",
            kPrelude + table("a") + "SET NAMES latin1;\r\n" + table("b"), {QStringLiteral("a")},
            "SET NAMES"},
        TCase{"rows read from another table end them",
            kPrelude + table("a") + "INSERT INTO `b` SELECT * FROM `a`;\r\n" + table("c"),
            {QStringLiteral("a")}, "INSERT INTO `b` SELECT"},
        TCase{"a table made from another ends them",
            kPrelude + table("a") + "CREATE TABLE `b` LIKE `a`;\r\n", {QStringLiteral("a")},
            "CREATE TABLE `b` LIKE"},
        TCase{"a lock, as other tools write, ends them",
            kPrelude + table("a") + "LOCK TABLES `b` WRITE;\r\n" + table("b"),
            {QStringLiteral("a")}, "LOCK TABLES"},
        TCase{"a conditional comment ends them",
            kPrelude + table("a") + "/*!40000 ALTER TABLE `b` DISABLE KEYS */;\r\n" + table("b"),
            {QStringLiteral("a")}, "/*!40000"},
        // Long values are passed over in blocks: what ends or escapes them
        // counts wherever it falls, and so do the line ends within them.
        TCase{"long values: quotes, escapes and line ends anywhere in them",
            kPrelude
                + table("a",
                    "('" + QByteArray(37, 'x') + "\\'; DROP TABLE IF EXISTS `b`;\r\n"
                        + QByteArray(17, 'y') + "\r\n\\\\'), (\"" + QByteArray(30, 'z')
                        + "';`\r\n\r\n" + QByteArray(15, 'w') + "\")")
                + table("b") + table("c"),
            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, ""},
        TCase{"names with a backquote", kPrelude + table("we``ird") + table("b"),
            {QStringLiteral("we`ird"), QStringLiteral("b")}, ""},
        TCase{"no tables at all", kPrelude + "SELECT 1;\r\n", {}, ""}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter's name, so "no
        // tables at all" becomes no_tables_at_all. The cast keeps isalnum from getting a negative
        // char, which is undefined.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(Sections, StatementNumbersCountFromTheScriptsStart)
{
    const QByteArray script = kPrelude + table("a") + table("b") + "CREATE VIEW `v` AS select 1;";
    const TScriptSections s = scanScriptSections(QByteArrayView(script));
    // Fatal, because the lines below index both tables.
    ASSERT_EQ(s.tables.size(), 2);
    // The header comments are not counted. The SETs are 1 and 2, table a takes 3 to 5, table b
    // takes 6 to 8, and so the view is 9.
    EXPECT_EQ(s.tables[0].statement, 3);  // after the two SETs
    EXPECT_EQ(s.tables[1].statement, 6);  // DROP, CREATE, INSERT of a
    EXPECT_EQ(s.tailStatement, 9);
}

}  // namespace tb
