// The skeletons copied to the clipboard, character for character: every kind
// for a table with a composite key and for one without key, the joins of
// several tables, and a table whose name holds a backtick.
#include "sqltools/RawTableScripts.h"

#include "RawTableTestSupport.h"

namespace tb {

// Adds nothing to the shared fixture. It gives these tests a suite name of their own.
class RawTableScriptsTest : public test::RawTableShopTest { };

// Compares whole texts, so the spaces before line ends, the CRLF breaks and the closing semicolon
// are part of what is checked. BuildRawTableScripts gets the connection because the columns and
// keys come from the table on the server.
TEST_F(RawTableScriptsTest, EveryKindForKeyedAndKeylessTables)
{
    OpenShop();
    Db->exec(QStringLiteral("CREATE TABLE keyless (a INT, b VARCHAR(10))"));
    // The expected text is exactly what goes to the clipboard for this kind and this one table.
    struct Case {
        TRawScriptKind kind;
        const char* table;
        const char* text;
    };
    // Columns are put in backticks throughout, an ordinary table name is not. The WHERE of the
    // keyed table joins both key columns with AND; the keyless table falls back on its first
    // column, a, and b plays no part. The Old_ prefix keeps the value to search by apart from the
    // new value, since an update sets the key columns as well. Name gives the bare name without a
    // semicolon.
    const Case cases[] = {
        {TRawScriptKind::Name, "oc_product_description", "oc_product_description"},
        {TRawScriptKind::Alter, "oc_product_description", "ALTER TABLE oc_product_description;"},
        {TRawScriptKind::Drop, "oc_product_description", "DROP TABLE oc_product_description;"},
        {TRawScriptKind::Select, "oc_product_description",
            "SELECT `product_id`, \r\n       `language_id`, \r\n       `name`, \r\n"
            "       `description`, \r\n       `tag`, \r\n       `meta_title`, \r\n"
            "       `meta_description`, \r\n       `meta_keyword`\r\nFROM oc_product_description;"},
        {TRawScriptKind::Insert, "oc_product_description",
            "INSERT INTO oc_product_description\r\n"
            "      ( `product_id`,  `language_id`,  `name`,  `description`,  `tag`,  "
            "`meta_title`,  `meta_description`,  `meta_keyword`)\r\n"
            "VALUES (:`product_id`, :`language_id`, :`name`, :`description`, :`tag`, "
            ":`meta_title`, :`meta_description`, :`meta_keyword`);"},
        {TRawScriptKind::Update, "oc_product_description",
            "UPDATE oc_product_description SET \r\n"
            "      `product_id` = :`product_id`, \r\n      `language_id` = :`language_id`, \r\n"
            "      `name` = :`name`, \r\n      `description` = :`description`, \r\n"
            "      `tag` = :`tag`, \r\n      `meta_title` = :`meta_title`, \r\n"
            "      `meta_description` = :`meta_description`, \r\n"
            "      `meta_keyword` = :`meta_keyword`\r\n"
            "WHERE `product_id` = :`Old_product_id` AND `language_id` = :`Old_language_id`;"},
        {TRawScriptKind::Delete, "oc_product_description",
            "DELETE FROM oc_product_description\r\n"
            "WHERE `product_id` = :`Old_product_id` AND `language_id` = :`Old_language_id`;"},
        {TRawScriptKind::Select, "keyless", "SELECT `a`, \r\n       `b`\r\nFROM keyless;"},
        {TRawScriptKind::Insert, "keyless",
            "INSERT INTO keyless\r\n      ( `a`,  `b`)\r\nVALUES (:`a`, :`b`);"},
        {TRawScriptKind::Update, "keyless",
            "UPDATE keyless SET \r\n      `a` = :`a`, \r\n      `b` = :`b`\r\n"
            "WHERE `a` = :`Old_a`;"},
        {TRawScriptKind::Delete, "keyless", "DELETE FROM keyless\r\nWHERE `a` = :`Old_a`;"},
    };
    // Kind and table vary together, so the trace shows the expected text to tell which case
    // failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BuildRawTableScripts(*Connection, c.kind, {QString::fromUtf8(c.table)}),
            QString::fromUtf8(c.text));
    }
}

// Covers what joins the scripts of several tables and how a backtick in a name is written in each
// place.
TEST_F(RawTableScriptsTest, SeveralTablesAndOddNames)
{
    OpenEmpty();
    Db->exec(QStringLiteral("CREATE TABLE a (id INT PRIMARY KEY)"));
    Db->exec(QStringLiteral("CREATE TABLE b (id INT)"));
    // The doubled backticks stand for single ones: the table is we`ird and its key column c`1.
    Db->exec(QStringLiteral("CREATE TABLE `we``ird` (`c``1` INT PRIMARY KEY)"));
    // The blank name in the list is skipped and leaves no empty line behind. The kind Name also
    // gives we`ird as it is, neither quoted nor doubled.
    EXPECT_EQ(BuildRawTableScripts(*Connection, TRawScriptKind::Name,
                  {QStringLiteral("a"), QStringLiteral(" "), QStringLiteral("b"),
                      QStringLiteral("we`ird")}),
        u"a\r\nb\r\nwe`ird");
    // Each CREATE text ends with its own semicolon, and an empty line separates it from the next
    // one. The split below counts on that separator not occurring inside a statement.
    const QString creates = BuildRawTableScripts(
        *Connection, TRawScriptKind::Create, {QStringLiteral("a"), QStringLiteral("b")});
    const QStringList parts = creates.split(QStringLiteral("\r\n\r\n"));
    // Stops the test here if the count is wrong, as the lines below read both parts by index.
    ASSERT_EQ(parts.size(), 2) << creates.toStdString();
    EXPECT_TRUE(parts[0].startsWith(u"CREATE TABLE `a`") && parts[0].endsWith(u";"));
    EXPECT_TRUE(parts[1].startsWith(u"CREATE TABLE `b`") && parts[1].endsWith(u";"));
    // This table name needs quoting, unlike the ordinary ones, and its backtick is doubled. In the
    // parameter the prefix goes inside the quotes: :`Old_c``1`, not Old_ in front of a quoted
    // name.
    EXPECT_EQ(BuildRawTableScripts(*Connection, TRawScriptKind::Delete, {QStringLiteral("we`ird")}),
        u"DELETE FROM `we``ird`\r\nWHERE `c``1` = :`Old_c``1`;");
    EXPECT_EQ(BuildRawTableScripts(*Connection, TRawScriptKind::Drop, {QStringLiteral("we`ird")}),
        u"DROP TABLE `we``ird`;");
}

}  // namespace tb
