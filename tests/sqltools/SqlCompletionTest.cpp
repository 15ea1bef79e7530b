// What the SQL editors' auto-complete popup reads from the text: the word
// at the caret, the table before a "." or named by the statement around
// the caret, the table an alias stands for, and the pasted form of a row;
// the fields of a table read on the test server only for a name that
// SHOW TABLES listed, whatever the editor's text holds.
#include "sqltools/SqlCompletion.h"

#include "RawTableTestSupport.h"
#include "db/DBUtils.h"
#include "platform/mysql/MySqlMonitor.h"

namespace tb::test {

namespace {

// AMarked with "|" at the caret: the text and the caret's index.
std::pair<QString, int> SqlCompletionCaret(const char* AMarked)
{
    QString text = QString::fromUtf8(AMarked);
    // Only the first "|" is the caret, and each text must hold one, or the index would be -1.
    // Removing it closes the gap: "SELECT p.mod|el" becomes "SELECT p.model" with the caret at 12.
    const int caret = int(text.indexOf(u'|'));
    text.remove(caret, 1);
    return {text, caret};
}

}  // namespace

TEST(SqlCompletionTest, TheTextAroundTheCaretNamesTheTableWhoseFieldsAreOffered)
{
    // The two results differ in form: BeforeDot is the bare name without quotes or macro, FieldsOf
    // the real table name with the prefix filled in.
    struct TCase {
        const char* Text;
        const char* BeforeDot;
        const char* FieldsOf;
    };
    // At most one of the two is set. After a dot the name before it wins, so the first case leaves
    // FieldsOf empty although a FROM follows. Without a dot the clause decides: the column list of
    // a SELECT looks ahead to its FROM, while a caret behind WHERE gets no table.
    const TCase cases[] = {
        {"SELECT p.| FROM `/*PREFIX*/product` p", "p", ""},
        {"SELECT `pd`.na|", "pd", ""},
        {"SELECT `/*PREFIX*/product`.|", "product", ""},
        {"UPDATE `/*PREFIX*/product` SET |", "", "oc_product"},
        {"UPDATE oc_product\r\n\tSET quantity = 1, |", "", "oc_product"},
        {"INSERT INTO oc_product (|", "", "oc_product"},
        {"ALTER TABLE oc_order MODIFY |", "", "oc_order"},
        {"SELECT | FROM oc_product;", "", "oc_product"},
        // Comments are no words, AS is passed over.
        {"SELECT /* FROM oc_order */ | AS x FROM /*PREFIX*/product", "", "oc_product"},
        {"SELECT a, | WHERE b = 1", "", ""},
        {"SELECT * FROM oc_product WHERE |", "", ""},
        {"|", "", ""},
    };
    for (const TCase& c : cases) {
        const auto [text, caret] = SqlCompletionCaret(c.Text);
        const TCompletionContext context = CompletionContextAt(text, caret, QStringLiteral("oc_"));
        EXPECT_EQ(context.NameBeforeDot, QString::fromUtf8(c.BeforeDot)) << c.Text;
        EXPECT_EQ(context.FieldsOf, QString::fromUtf8(c.FieldsOf)) << c.Text;
    }
}

TEST(SqlCompletionTest, AnAliasStandsForTheTableBeforeItAfterFromOrJoin)
{
    const QString sql =
        QStringLiteral("SELECT * FROM `/*PREFIX*/product` p, /*PREFIX*/product_description AS pd\n"
                       "  LEFT JOIN oc_manufacturer m ON m.manufacturer_id = p.manufacturer_id\n"
                       "WHERE p.status = 1");
    struct TCase {
        const char* Alias;
        const char* Table;
    };
    // The alias is matched without regard to case ("M" finds m) and without its backquotes. WHERE
    // stands in the text but names no table's alias, so it gives an empty string, as an unknown or
    // empty alias does.
    for (const TCase& c : {TCase{"p", "oc_product"}, TCase{"pd", "oc_product_description"},
             TCase{"`pd`", "oc_product_description"}, TCase{"M", "oc_manufacturer"}, TCase{"x", ""},
             TCase{"WHERE", ""}, TCase{"", ""}})
        EXPECT_EQ(TableOfAlias(sql, QString::fromUtf8(c.Alias), QStringLiteral("oc_")),
            QString::fromUtf8(c.Table))
            << c.Alias;
    // A comma ends a table that has no alias.
    EXPECT_EQ(TableOfAlias(QStringLiteral("SELECT 1 FROM a, b q"), QStringLiteral("q"), {}),
        QStringLiteral("b"));
    // b is a table's own name here, not an alias, so nothing is found for it.
    EXPECT_EQ(
        TableOfAlias(QStringLiteral("SELECT 1 FROM a, b q"), QStringLiteral("b"), {}), QString());
}

TEST(SqlCompletionTest, TheWordAtTheCaretEndsAtDelimitersButKeepsBackquotes)
{
    // Fully chooses where the word ends: at the caret when false, at the next delimiter when true.
    // With the caret at 12 in "SELECT p.model FROM" the word starts at 9 and is "mod" or "model".
    struct TCase {
        const char* Text;
        bool Fully;
        const char* Word;
    };
    for (const TCase& c :
        {TCase{"SELECT p.mod|el FROM", false, "mod"}, TCase{"SELECT p.mod|el FROM", true, "model"},
            TCase{"a+b|", false, "b"}, TCase{"x = `oc_pro|", false, "`oc_pro"},
            TCase{"|x", true, "x"}, TCase{"SELECT |", true, ""}}) {
        const auto [text, caret] = SqlCompletionCaret(c.Text);
        const TCompletionWord word = CompletionWordAt(text, caret, c.Fully);
        EXPECT_EQ(word.Word, QString::fromUtf8(c.Word)) << c.Text;
        // Start and End must mark exactly the returned word in the text, End being the index after
        // its last character.
        EXPECT_EQ(text.mid(word.Start, word.End - word.Start), word.Word) << c.Text;
    }
}

TEST(SqlCompletionTest, TablesArePastedQuotedBehindThePrefixMacroOnlyWhenTheyHaveThePrefix)
{
    const QString oc = QStringLiteral("oc_");
    // The row's Name has lost the prefix, and its Description carries the macro in the prefix's
    // place.
    const TCompletionRow product = TableCompletionRow(QStringLiteral("oc_product"), oc);
    EXPECT_EQ(product.Name, QStringLiteral("product"));
    EXPECT_EQ(product.Description, QStringLiteral("/*PREFIX*/product"));
    // The three strings are Type, Name and Description, in that order.
    const TCompletionRow field{
        QStringLiteral("Field: int(11)"), QStringLiteral("model"), QStringLiteral("model")};
    const TCompletionRow function{
        QStringLiteral("Function"), QStringLiteral("CONCAT"), QStringLiteral("CONCAT")};
    // Quote asks for backquotes, and for a table also for the macro; Type pastes the row's type in
    // place of its name.
    struct TCase {
        const char* Name;
        TCompletionRow Row;
        QString Prefix;
        bool Quote;
        bool Type;
        const char* Pasted;
    };
    // Quote does not bind every row: a function stays bare even when it is set, since a quoted
    // CONCAT would be read as an identifier. With Quote off a table is pasted by its short name,
    // without the macro.
    const TCase cases[] = {
        {"a shop table", product, oc, true, false, "`/*PREFIX*/product`"},
        {"without quotes", product, oc, false, false, "product"},
        // The macro would turn it into oc_tb_admin_users.
        {"a table of another prefix", TableCompletionRow(QStringLiteral("tb_admin_users"), oc), oc,
            true, false, "`tb_admin_users`"},
        {"no prefix: the query still works on shops with one",
            TableCompletionRow(QStringLiteral("product"), {}), {}, true, false,
            "`/*PREFIX*/product`"},
        {"a field", field, oc, true, false, "`model`"},
        {"a function", function, oc, true, false, "CONCAT"},
        {"the type", product, oc, true, true, "`Table`"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(
            CompletionPasteText(c.Row, c.Prefix, c.Quote, c.Type), QString::fromUtf8(c.Pasted))
            << c.Name;
}

// A fixture of its own keeps the test that needs a server apart from the plain ones; googletest
// does not allow TEST and TEST_F in one suite.
class SqlCompletionFieldsTest : public RawTableShopTest { };

TEST_F(SqlCompletionFieldsTest, OnlyTablesThatShowTablesListedAreDescribed)
{
    OpenEmpty();
    // The doubled backquote makes a table whose real name is p`q. The capitals in the column names
    // and types are there to show that the rows come back in lower case.
    Db->exec(QStringLiteral("CREATE TABLE `p``q` (Odd_Col INT(11), Name VARCHAR(20))"));
    // This is the table that the DROP text further down names; the last check counts it.
    Db->exec(QStringLiteral("CREATE TABLE x (id INT)"));
    QStringList tables;
    // The tables are listed before the hook is set, so whatever the listing runs is not among the
    // recorded statements.
    ASSERT_TRUE(ListTables(*Connection, tables));

    QStringList statements;
    // The hook holds a reference to the local list, so it must be gone before the list is.
    setMySqlMonitorHook([&](const TMySqlStatement& AStatement) { statements << AStatement.sql(); });
    // The destructor clears the hook on every way out, a failed ASSERT included. Since hookOff is
    // declared after statements, it is destroyed first.
    struct THookOff {
        ~THookOff() { setMySqlMonitorHook({}); }
    } hookOff;

    // A listed name with a backquote is described as that one table.
    const QList<TCompletionRow> rows = TableFieldRows(*Connection, tables, QStringLiteral("p`q"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).Name, QStringLiteral("odd_col"));
    EXPECT_EQ(rows.at(0).Type, QStringLiteral("Field: int(11)"));
    EXPECT_EQ(rows.at(1).Name, QStringLiteral("name"));
    EXPECT_EQ(rows.at(1).Type, QStringLiteral("Field: varchar(20)"));
    // Exactly one statement ran, and the backquote inside the name was doubled again, so the name
    // cannot end early.
    EXPECT_EQ(statements, QStringList{QStringLiteral("DESCRIBE `p``q`")});

    // Words of the editor that no table is named run nothing at all.
    statements.clear();
    // A word must equal a listed name exactly: "P`Q" differs from p`q only in case and is still
    // not described.
    for (const char* word : {"product`; DROP TABLE x; --", "P`Q", "", "x`"})
        EXPECT_TRUE(TableFieldRows(*Connection, tables, QString::fromUtf8(word)).isEmpty()) << word;
    // Looked at before the query below, so that query cannot be counted among the statements.
    EXPECT_TRUE(statements.isEmpty()) << statements.join(u'\n').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE "
                                    "table_schema = DATABASE() AND table_name = 'x'")),
        QStringLiteral("1"));
}

}  // namespace tb::test
