// The select model read from SQL text and written back: a corpus of SELECTs
// (and the built-in reports' queries, their macros kept) whose generated text
// returns the same rows from the test server as the source, on both shops; the texts the
// parser refuses, with the message and the offset; each clause and alias as
// it was read.

#include "sqltools/SelectParser.h"
#include "sqltools/SelectGenerator.h"
#include "support/QStringPrinter.h"
#include "support/TestServer.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace tb {

using test::OpenCart;

namespace {

// The statements the round trip runs; %db% stands for the shop's database.
const char* const kSelectCorpus[] = {
    "SELECT p.product_id, pd.name, p2c.category_id FROM oc_product p INNER JOIN "
    "oc_product_description pd ON pd.product_id = p.product_id JOIN oc_product_to_category p2c "
    "ON p2c.product_id = p.product_id",
    "SELECT p.product_id, m.name AS manufacturer, p2c.category_id FROM oc_product AS p LEFT JOIN "
    "oc_manufacturer m ON m.manufacturer_id = p.manufacturer_id LEFT OUTER JOIN "
    "oc_product_to_category AS p2c ON p2c.product_id = p.product_id AND p2c.category_id = 20",
    "SELECT p.product_id, p2c.category_id FROM oc_product p RIGHT JOIN oc_product_to_category "
    "p2c ON p2c.product_id = p.product_id",
    "SELECT `p`.`product_id` AS `Product id`, `pd`.`name` `Name` FROM `oc_product` AS `p` JOIN "
    "`oc_product_description` `pd` USING (`product_id`) WHERE `pd`.`language_id` = 1",
    "SELECT p2c.category_id, COUNT(*) AS products, COUNT(DISTINCT p.manufacturer_id) makers "
    "FROM oc_product_to_category p2c, oc_product p WHERE p.product_id = p2c.product_id "
    "GROUP BY p2c.category_id HAVING COUNT(*) > 1 ORDER BY products DESC, p2c.category_id",
    "SELECT product_id, model, price FROM oc_product ORDER BY price DESC, product_id LIMIT 3, 5",
    "SELECT product_id, model FROM oc_product ORDER BY product_id DESC LIMIT 4 OFFSET 2",
    "SELECT product_id AS id FROM oc_product_to_category UNION SELECT category_id FROM "
    "oc_category",
    "SELECT product_id FROM oc_product_to_category UNION ALL SELECT product_id FROM "
    "oc_product_description ORDER BY 1 DESC LIMIT 10",
    "(SELECT product_id, model FROM oc_product ORDER BY product_id LIMIT 2) UNION ALL (SELECT "
    "product_id, model FROM oc_product ORDER BY product_id DESC LIMIT 2) ORDER BY product_id",
    "SELECT pd.name FROM oc_product_description pd WHERE pd.product_id IN (SELECT "
    "p2c.product_id FROM oc_product_to_category p2c WHERE p2c.category_id = 20) AND EXISTS "
    "(SELECT 1 FROM oc_product p WHERE p.product_id = pd.product_id AND p.price > 100)",
    "SELECT t.c, t.n FROM (SELECT category_id AS c, COUNT(*) AS n FROM oc_product_to_category "
    "GROUP BY category_id) AS t WHERE t.n > 2",
    "SELECT 'a;b' AS semi, \"it's\" AS dq, 'say \"hi\"' sq, 'x''y' doubled, 'back\\'slash' bs, "
    "CONCAT(model, ';') AS m FROM oc_product WHERE model <> 'no;such' ORDER BY product_id",
    "-- the products\nSELECT /* the id */ p.product_id, # the model\n  p.model\nFROM oc_product p "
    "-- all of them\nWHERE p.status = 1 /* enabled; only */\nORDER BY p.product_id;\n-- done",
    "SELECT price * quantity worth, CASE WHEN quantity > 100 THEN 'many' ELSE 'few' END stock, "
    "date_added + INTERVAL 1 DAY, model LIKE 'x!_%' ESCAPE '!' FROM oc_product ORDER BY "
    "product_id",
    "SELECT COUNT(*) FROM oc_category c CROSS JOIN oc_manufacturer m",
    "SELECT c.category_id, cd.name FROM oc_category c STRAIGHT_JOIN oc_category_description cd "
    "ON cd.category_id = c.category_id",
    "SELECT store_id, COUNT(*) FROM oc_category NATURAL JOIN oc_category_to_store GROUP BY "
    "store_id",
    "WITH c AS (SELECT category_id FROM oc_category) SELECT COUNT(*) AS n FROM c",
    "SELECT DISTINCT manufacturer_id FROM oc_product",
    "SELECT %db%.oc_product.product_id, x.model FROM %db%.oc_product, `%db%`.`oc_product` x "
    "WHERE x.product_id = oc_product.product_id",
};

// The built-in reports' queries as the report editor hands them over: the
// table prefix expanded, the report macros and parameters left in.
QStringList ReportQueriesOfSelectParserTest()
{
    // Reads the files below the folder named by TB_SOURCE_DIR. If the variable is not set or the
    // folder is wrong, the list comes back empty and the caller's check on its size stops the
    // test.
    QStringList r;
    QDirIterator it(
        qEnvironmentVariable("TB_SOURCE_DIR") + QStringLiteral("/src/sqltools/Custom_Reports"),
        {QStringLiteral("*.sql")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        r << QString::fromUtf8(f.readAll())
                 .replace(QStringLiteral("/*PREFIX*/"), QStringLiteral("oc_"));
    }
    // QDirIterator promises no order, so the texts are sorted to run, and to fail, in the same
    // order on each machine.
    r.sort();
    return r;
}

// To the SQL parser these are ordinary comments. A generator that dropped comments would still
// write valid SQL, which is why the round trip counts each of them separately.
const char* const kReportMacrosOfSelectParserTest[] = {"/*CURRENT_LANGUAGE_ID*/",
    "/*PRODUCTS_ID_LIST*/", "/*CUSTOMERS_ID_LIST*/", "/*ORDERS_ID_LIST*/",
    "/*MANUFACTURERS_ID_LIST*/"};

// A report's text as it runs: the macros in their default forms, the date
// parameters filled in.
QString RunnableOfSelectParserTest(QString sql)
{
    for (const char* macro : kReportMacrosOfSelectParserTest)
        sql.replace(QLatin1String(macro),
            QLatin1String(macro).contains(QLatin1String("LANGUAGE")) ? QStringLiteral("1")
                                                                     : QStringLiteral(" <> -1"));
    // The text is sent without bound parameters, so the dates go in as quoted literals; the range
    // is wide enough to take in the orders of a test shop.
    sql.replace(QStringLiteral(":StartDate"), QStringLiteral("'2000-01-01'"));
    sql.replace(QStringLiteral(":FinishDate"), QStringLiteral("'2100-12-31'"));
    return sql;
}

// Tells whether the order of the result rows is fixed by the statement. In a UNION the ORDER BY of
// a single part does not order the combined result, so a part's own sorting counts only when it is
// the sole part.
bool IsOrderedOfSelectParserTest(const TSelectStatement& s)
{
    return !s.orderBy.isEmpty() || (s.parts.size() == 1 && !s.mainQuery().orderBy.isEmpty());
}

}  // namespace

// Runs each test once per shop version, with a database of its own loaded for it.
class SelectRoundTripTest : public ::testing::TestWithParam<OpenCart> {
protected:
    // The database is created here and held by pointer, because it needs a name at construction
    // and the version from GetParam(), and has to be ready before the test body starts.
    void SetUp() override
    {
        db_ = std::make_unique<test::ScratchDatabase>(QStringLiteral("select"));
        db_->loadOpenCart(GetParam());
    }
    std::unique_ptr<test::ScratchDatabase> db_;
};

TEST_P(SelectRoundTripTest, SourceAndGeneratedTextReturnTheSameRows)
{
    QStringList corpus;
    // The real database name is known only at run time, so the qualified names in the corpus are
    // completed here.
    for (const char* sql : kSelectCorpus)
        corpus << QString::fromUtf8(sql).replace(QStringLiteral("%db%"), db_->name());
    const QStringList reports = ReportQueriesOfSelectParserTest();
    // Guards against a missing report folder: with an empty list the loop would run the corpus
    // alone and the test would pass without having read a report.
    ASSERT_GE(reports.size(), 10);
    // The ASSERT checks inside the loop end the whole test at the first text that cannot be
    // parsed, while a difference found by an EXPECT lets the next statement run.
    for (const QString& source : corpus + reports) {
        // Adds the source, and further down the generated text, to any failure reported in this
        // round of the loop.
        SCOPED_TRACE(source.toStdString());
        const TSelectParseResult read = parseSelect(source);
        ASSERT_TRUE(read.ok) << read.error.message.toStdString() << " at " << read.error.position;
        const QString generated = generateSelect(read.statement);
        SCOPED_TRACE(generated.toStdString());

        // the generated text reads back into the same model
        const TSelectParseResult again = parseSelect(generated);
        ASSERT_TRUE(again.ok) << again.error.message.toStdString();
        // Generating must be stable: once written in the generator's own form, a statement has to
        // come out letter for letter the same the second time.
        EXPECT_EQ(generateSelect(again.statement), generated);

        for (const char* macro : kReportMacrosOfSelectParserTest)
            EXPECT_EQ(generated.count(QLatin1String(macro)), source.count(QLatin1String(macro)))
                << macro;

        // Source and generated text get the same replacements, so a difference in the rows can
        // come only from the parser or the generator.
        QList<QStringList> expected = db_->connection().rows(RunnableOfSelectParserTest(source));
        QList<QStringList> actual = db_->connection().rows(RunnableOfSelectParserTest(generated));
        // Two empty results are equal whatever the SQL means, so a corpus statement that finds no
        // rows would prove nothing.
        if (corpus.contains(source)) {  // a report may find no rows on a fresh shop
            EXPECT_FALSE(expected.isEmpty()) << "the statement shows nothing";
        }
        // Without ORDER BY the server may return the rows in any order, so both lists are sorted
        // first; repeated rows are kept and still have to match in number. An ordered statement is
        // compared as it arrives, which also checks that its sorting survived.
        if (!IsOrderedOfSelectParserTest(read.statement)) {
            std::sort(expected.begin(), expected.end());
            std::sort(actual.begin(), actual.end());
        }
        EXPECT_EQ(actual, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, SelectRoundTripTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const auto& AInfo) { return AInfo.param == OpenCart::V2302 ? "OC2302" : "OC3038"; });

TEST(SelectParserTest, RefusesWhatItCannotResolveWithTheMessageAndWhereReadingStopped)
{
    // The position is an offset from 0 into the QString, leading blanks included: the UPDATE after
    // two blanks is at 2.
    struct Case {
        const char* text;
        const char* message;
        qsizetype position;
    };
    // Something left open is reported where it begins, not where the text runs out: the "(" of
    // COUNT is at 12 and the unclosed string at 7, its doubled quote not ending it. A missing part
    // is reported at the word found in its place, or at the length of the text, as in "SELECT a,"
    // with 9.
    const Case cases[] = {
        {"SELECT COUNT(* FROM oc_product", "\"(\" not closed", 12},
        {"SELECT a FROM t WHERE (a = 1))", "Unexpected \")\"", 29},
        {"SELEC * FROM oc_product", "SELECT expected, found \"SELEC\"", 0},
        {"  UPDATE oc_product SET price = 0", "SELECT expected, found \"UPDATE\"", 2},
        {"SELECT 1; SELECT 2",
            "Only one statement can be resolved: a second begins with \"SELECT\"", 10},
        {"SELECT a, FROM t", "Expression expected, found \"FROM\"", 10},
        {"SELECT a,", "Expression expected, found the end of the text", 9},
        {"SELECT a AS FROM t", "Alias expected, found \"FROM\"", 12},
        {"SELECT 'it''s FROM t", "String not closed", 7},
        {"SELECT `a FROM t", "Quoted name not closed", 7},
        {"SELECT a /* FROM t", "Comment not closed", 9},
        {"SELECT a FROM t LEFT JOIN u WHERE 1", "ON or USING expected, found \"WHERE\"", 28},
        {"SELECT a FROM WHERE 1", "Table name expected, found \"WHERE\"", 14},
        {"SELECT a FROM t ORDER BY a UNION SELECT b FROM u",
            "A SELECT with ORDER BY or LIMIT before UNION must be in parentheses", 27},
        {"SELECT a FROM t EXCEPT SELECT a FROM u", "\"EXCEPT\" cannot be resolved", 16},
        {"SELECT a FROM t WHERE a = 1 GROUP BY a WHERE b", "Unexpected \"WHERE\"", 39},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const TSelectParseResult r = parseSelect(text);
        EXPECT_FALSE(r.ok) << c.text;
        // The whole message is compared, unlike a search for a fragment, so a change to the
        // parser's wording has to be made in the table too.
        EXPECT_EQ(r.error.message, QString::fromUtf8(c.message)) << c.text;
        EXPECT_EQ(r.error.position, c.position) << c.text;
    }
}

TEST(SelectParserTest, ReadsEachClauseAndKeepsTheUsersTextInPlace)
{
    // The text starts with a byte order mark, which must not be taken for part of the first word.
    // Keywords are in lower case and the layout is irregular, to show what is kept and what the
    // generator writes anew.
    const TSelectParseResult r = parseSelect(QStringLiteral(
        "\xFEFF"
        "select distinct p.product_id, `pd`.`name` AS `Name`, (SELECT COUNT(*) FROM x) n\n"
        "from shop.oc_product AS p\n"
        "  left outer join `oc_product_description` pd on pd.product_id = p.product_id and "
        "pd.language_id = 1\n"
        "  , oc_category c USE INDEX (PRIMARY)\n"
        "where p.price > 10 /* keep */ and p.model <> ';'\n"
        "group by p.product_id with rollup having count(*) > 0\n"
        "union all (select 1, 2, 3 from dual) order by 1 desc limit 2, 3"));
    ASSERT_TRUE(r.ok) << r.error.message.toStdString() << " at " << r.error.position;
    const TSelectStatement& s = r.statement;
    ASSERT_EQ(s.parts.size(), 2);
    const TSelectQuery& q = s.mainQuery();
    // The user's spelling stays in lower case here, while keywords the generator writes itself,
    // such as SELECT and FROM, come out in capitals.
    EXPECT_EQ(q.modifiers, QStringLiteral("distinct"));
    ASSERT_EQ(q.items.size(), 3);
    // Expression and alias are stored as written, with their backticks, so they can go back into
    // the SQL without being quoted again.
    EXPECT_EQ(q.items[1].expression, QStringLiteral("`pd`.`name`"));
    EXPECT_EQ(q.items[1].alias, QStringLiteral("`Name`"));
    // The FROM inside the subquery must not end the column list, so everything between the
    // parentheses is read as one expression.
    EXPECT_EQ(q.items[2].expression, QStringLiteral("(SELECT COUNT(*) FROM x)"));
    EXPECT_EQ(q.items[2].alias, QStringLiteral("n"));
    ASSERT_EQ(q.from.size(), 3);
    EXPECT_EQ(q.from[0].database, QStringLiteral("shop"));
    EXPECT_EQ(q.from[0].name, QStringLiteral("oc_product"));
    EXPECT_EQ(q.from[0].alias, QStringLiteral("p"));
    EXPECT_EQ(q.from[1].join, TSelectJoinKind::Left);
    // A table with an alias is addressed by it, as MySQL no longer accepts the table name for its
    // columns then.
    EXPECT_EQ(q.from[1].reference(), QStringLiteral("pd"));
    EXPECT_EQ(q.from[1].on, QStringLiteral("pd.product_id = p.product_id and pd.language_id = 1"));
    EXPECT_EQ(q.from[2].join, TSelectJoinKind::Comma);
    EXPECT_EQ(q.from[2].hints, QStringLiteral("USE INDEX (PRIMARY)"));
    // The comment stays inside the condition, and the semicolon within quotes is not taken for the
    // end of the statement.
    EXPECT_EQ(q.where, QStringLiteral("p.price > 10 /* keep */ and p.model <> ';'"));
    EXPECT_EQ(q.groupBy, QStringLiteral("p.product_id with rollup"));
    EXPECT_EQ(q.having, QStringLiteral("count(*) > 0"));
    EXPECT_EQ(s.parts[1].unionKind, TSelectUnionKind::UnionAll);
    // The parentheses of the second SELECT have to be remembered, because they separate it from
    // the ORDER BY and LIMIT that follow.
    EXPECT_TRUE(s.parts[1].query.parenthesized);
    EXPECT_EQ(s.parts[1].query.from[0].sourceText, QStringLiteral("dual"));
    // Sorting and limit come after the closing parenthesis, so they belong to the whole UNION and
    // are stored in the statement, not in either of its parts.
    EXPECT_EQ(s.orderBy, QStringLiteral("1 desc"));
    EXPECT_EQ(s.limit, QStringLiteral("2, 3"));

    // Shows what is normalised: AS is added before aliases, LEFT OUTER JOIN becomes LEFT JOIN, and
    // the backticks around oc_product_description go since the name does not need them.
    // Expressions and conditions keep the user's own text.
    EXPECT_EQ(generateSelect(s),
        QStringLiteral(
            "SELECT distinct p.product_id, `pd`.`name` AS `Name`, (SELECT COUNT(*) FROM x) AS n\n"
            "FROM shop.oc_product AS p\n"
            "  LEFT JOIN oc_product_description AS pd ON pd.product_id = p.product_id and "
            "pd.language_id = 1,\n"
            "  oc_category AS c USE INDEX (PRIMARY)\n"
            "WHERE p.price > 10 /* keep */ and p.model <> ';'\n"
            "GROUP BY p.product_id with rollup\n"
            "HAVING count(*) > 0\n"
            "UNION ALL\n"
            "(SELECT 1, 2, 3\n"
            "FROM dual)\n"
            "ORDER BY 1 desc\n"
            "LIMIT 2, 3"));

    // a blank text is an empty statement, which writes nothing
    const TSelectParseResult blank = parseSelect(QStringLiteral("  -- nothing\n"));
    // A text with only blanks and a comment is accepted, whereas a text that begins with a word
    // other than SELECT is refused.
    ASSERT_TRUE(blank.ok);
    EXPECT_TRUE(generateSelect(blank.statement).isEmpty());
}

TEST(SelectParserTest, TellsAnAliasWithoutAsFromTheEndOfAnExpression)
{
    // An empty alias means that the whole item has to be read as the expression.
    struct Case {
        const char* item;
        const char* expression;
        const char* alias;
    };
    // The hard cases come in pairs. In "INTERVAL 1 DAY" the last word is a unit, while "later"
    // after MONTH is an alias. A string after a number is an alias, but after another string it
    // continues that string, and after _utf8mb4, N or DATE it belongs to the literal.
    const Case cases[] = {
        {"p.price price", "p.price", "price"},
        {"COUNT(*) n", "COUNT(*)", "n"},
        {"CASE WHEN a THEN 1 END flag", "CASE WHEN a THEN 1 END", "flag"},
        {"'x' `Label`", "'x'", "`Label`"},
        {"1 'one'", "1", "'one'"},
        {"a * b", "a * b", ""},
        {"p.name", "p.name", ""},
        {"NOW() + INTERVAL 1 DAY", "NOW() + INTERVAL 1 DAY", ""},
        {"NOW() - INTERVAL 2 MONTH later", "NOW() - INTERVAL 2 MONTH", "later"},
        {"model LIKE 'a!%' ESCAPE '!'", "model LIKE 'a!%' ESCAPE '!'", ""},
        {"_utf8mb4 'abc'", "_utf8mb4 'abc'", ""},
        {"N'abc'", "N'abc'", ""},
        {"DATE '2024-01-31'", "DATE '2024-01-31'", ""},
        {"'con' 'cat'", "'con' 'cat'", ""},
        {"a IS NOT NULL", "a IS NOT NULL", ""},
        {"name COLLATE utf8mb4_bin", "name COLLATE utf8mb4_bin", ""},
        {":StartDate start_date", ":StartDate", "start_date"},
        {"@total", "@total", ""},
    };
    for (const Case& c : cases) {
        // The FROM after the item makes the parser stop at a keyword, which must not be taken for
        // an alias when the item has none.
        const QString text = QStringLiteral("SELECT %1 FROM t").arg(QString::fromUtf8(c.item));
        const TSelectParseResult r = parseSelect(text);
        ASSERT_TRUE(r.ok) << c.item << ": " << r.error.message.toStdString();
        // Makes sure that front() has an item to return, and that the text was not split into
        // several columns.
        ASSERT_EQ(r.statement.mainQuery().items.size(), 1) << c.item;
        const TSelectItem& item = r.statement.mainQuery().items.front();
        EXPECT_EQ(item.expression, QString::fromUtf8(c.expression)) << c.item;
        EXPECT_EQ(item.alias, QString::fromUtf8(c.alias)) << c.item;
    }
}

}  // namespace tb
