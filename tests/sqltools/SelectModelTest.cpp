// What the canvas does to a select model: tables placed and taken away,
// columns linked and ticked, and the SQL each step writes (run on the test
// server where the join order matters).

#include "sqltools/SelectGenerator.h"
#include "sqltools/SelectParser.h"
#include "support/QStringPrinter.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

// Parses a text that is expected to be valid. The check is an EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value; after a failure the caller goes on with
// whatever statement was read.
TSelectStatement ParsedOfSelectModelTest(const char* text)
{
    const TSelectParseResult r = parseSelect(QString::fromUtf8(text));
    EXPECT_TRUE(r.ok) << text << ": " << r.error.message.toStdString();
    return r.statement;
}

}  // namespace

TEST(SelectModelTest, CanvasStepsWriteSqlTheServerRuns)
{
    test::ScratchDatabase db(QStringLiteral("selmodel"));
    db.loadOpenCart(test::OpenCart::V3038);
    // Counts the rows by wrapping the statement in a derived table, so the server must accept it
    // as a whole. MySQL demands the alias "counted" and different column names inside, which the
    // columns ticked below have.
    const auto rowCount = [&db](const QString& sql) {
        const QString count = QStringLiteral("SELECT COUNT(*) FROM (%1) AS counted").arg(sql);
        return db.scalar(count).toInt();
    };

    TSelectStatement s;
    // A reference into the statement: each change made through q shows in the next
    // generateSelect(s).
    TSelectQuery& q = s.mainQuery();
    EXPECT_TRUE(generateSelect(s).isEmpty());
    // The result is the name by which later calls address the table; an empty database name leaves
    // the table unqualified.
    EXPECT_EQ(q.addTable({}, QStringLiteral("oc_product")), QStringLiteral("oc_product"));
    // With no column ticked the list is written as "*"; the first tick below replaces it.
    EXPECT_EQ(generateSelect(s), QStringLiteral("SELECT *\nFROM oc_product"));
    EXPECT_EQ(q.addTable({}, QStringLiteral("oc_product_description")),
        QStringLiteral("oc_product_description"));
    // the later table of the two holds the link, the earlier one is named first
    EXPECT_TRUE(q.addLink(QStringLiteral("oc_product_description"), QStringLiteral("product_id"),
        QStringLiteral("oc_product"), QStringLiteral("product_id")));
    // The same link again with its sides exchanged and a column in capitals. The call succeeds,
    // but the SQL below has one condition, so the link is recognised and not added twice.
    EXPECT_TRUE(q.addLink(QStringLiteral("oc_product"), QStringLiteral("PRODUCT_ID"),
        QStringLiteral("oc_product_description"), QStringLiteral("product_id")));
    EXPECT_TRUE(q.setColumnTicked(QStringLiteral("oc_product"), QStringLiteral("model"), true));
    // A tick that changes nothing returns false, so the result tells whether the statement was
    // altered.
    EXPECT_FALSE(q.setColumnTicked(QStringLiteral("oc_product"), QStringLiteral("model"), true));
    EXPECT_TRUE(
        q.setColumnTicked(QStringLiteral("oc_product_description"), QStringLiteral("name"), true));
    const QString joined = generateSelect(s);
    EXPECT_EQ(joined,
        QStringLiteral("SELECT oc_product.model, oc_product_description.name\n"
                       "FROM oc_product\n"
                       "  INNER JOIN oc_product_description ON oc_product.product_id = "
                       "oc_product_description.product_id"));
    // The count comes from a join written by hand as a comma list with WHERE, so rows lost or
    // multiplied by the generated join would show.
    EXPECT_EQ(rowCount(joined),
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product p, oc_product_description pd "
                                 "WHERE pd.product_id = p.product_id"))
            .toInt());

    // A table placed twice gets an alias of its own; a link past unlinked
    // tables turns their commas into cross joins, which a JOIN's ON sees past.
    EXPECT_EQ(q.addTable({}, QStringLiteral("oc_category")), QStringLiteral("oc_category"));
    // The database name qualifies the table in FROM only; the column list and the ON conditions go
    // on using the bare table name.
    EXPECT_EQ(q.addTable(db.name(), QStringLiteral("oc_product_to_category")),
        QStringLiteral("oc_product_to_category"));
    EXPECT_EQ(q.addTable({}, QStringLiteral("oc_product")), QStringLiteral("oc_product1"));
    // In MySQL a JOIN binds tighter than a comma. Were oc_category still listed with a comma, the
    // ON of oc_product_to_category could not see oc_product.
    EXPECT_TRUE(q.addLink(QStringLiteral("oc_product"), QStringLiteral("product_id"),
        QStringLiteral("oc_product_to_category"), QStringLiteral("product_id")));
    // The table already has an ON condition, so the second link is appended to it with AND.
    EXPECT_TRUE(q.addLink(QStringLiteral("oc_product_to_category"), QStringLiteral("category_id"),
        QStringLiteral("oc_category"), QStringLiteral("category_id")));
    EXPECT_TRUE(q.setColumnTicked(
        QStringLiteral("oc_product_to_category"), QStringLiteral("category_id"), true));
    const QString five = generateSelect(s);
    // oc_product1 has no link, so it stays behind a comma at the end while the tables before it
    // form one chain of joins.
    EXPECT_EQ(five,
        QStringLiteral("SELECT oc_product.model, oc_product_description.name, "
                       "oc_product_to_category.category_id\n"
                       "FROM oc_product\n"
                       "  INNER JOIN oc_product_description ON oc_product.product_id = "
                       "oc_product_description.product_id\n"
                       "  CROSS JOIN oc_category\n"
                       "  INNER JOIN %1.oc_product_to_category ON oc_product.product_id = "
                       "oc_product_to_category.product_id AND oc_category.category_id = "
                       "oc_product_to_category.category_id,\n"
                       "  oc_product AS oc_product1")
            .arg(db.name()));
    EXPECT_GT(rowCount(five), 0);

    // Links are listed in the order of the tables that hold them, with the earlier table's side
    // first. The first was added starting from oc_product_description, yet is reported starting
    // from oc_product.
    const QList<TSelectLink> links{
        {QStringLiteral("oc_product"), QStringLiteral("product_id"),
            QStringLiteral("oc_product_description"), QStringLiteral("product_id")},
        {QStringLiteral("oc_product"), QStringLiteral("product_id"),
            QStringLiteral("oc_product_to_category"), QStringLiteral("product_id")},
        {QStringLiteral("oc_category"), QStringLiteral("category_id"),
            QStringLiteral("oc_product_to_category"), QStringLiteral("category_id")}};
    EXPECT_EQ(q.links(), links);
    // Each entry gives the name used in the statement, the database, the real table name, the
    // ticked columns and a flag. Tables without ticks are listed too, and oc_product1 still points
    // to oc_product.
    const QList<TSelectTableColumns> ticks{
        {QStringLiteral("oc_product"), {}, QStringLiteral("oc_product"), {QStringLiteral("model")},
            false},
        {QStringLiteral("oc_product_description"), {}, QStringLiteral("oc_product_description"),
            {QStringLiteral("name")}, false},
        {QStringLiteral("oc_category"), {}, QStringLiteral("oc_category"), {}, false},
        {QStringLiteral("oc_product_to_category"), db.name(),
            QStringLiteral("oc_product_to_category"), {QStringLiteral("category_id")}, false},
        {QStringLiteral("oc_product1"), {}, QStringLiteral("oc_product"), {}, false}};
    EXPECT_EQ(q.tableColumns(), ticks);

    // Taken away again: the link, a column, a table with its link and ticks.
    EXPECT_TRUE(q.removeLink(links[1]));
    EXPECT_FALSE(q.removeLink(links[1]));
    EXPECT_TRUE(q.setColumnTicked(QStringLiteral("oc_product"), QStringLiteral("model"), false));
    EXPECT_FALSE(q.setColumnTicked(QStringLiteral("oc_product"), QStringLiteral("model"), false));
    // The ticked category_id and the link to oc_category refer to this table and have to go with
    // it, or the SQL would name a table that FROM no longer holds.
    EXPECT_TRUE(q.removeTable(QStringLiteral("oc_product_to_category")));
    EXPECT_TRUE(q.removeTable(QStringLiteral("oc_product")));
    // oc_product1 is the same table under another name and is still there, so the false shows that
    // tables are found by the name used in the statement.
    EXPECT_FALSE(q.removeTable(QStringLiteral("oc_product")));
    const QString left = generateSelect(s);
    // With oc_product gone its partner moves to the head of FROM and loses its ON. The CROSS JOIN
    // made earlier stays and does not turn back into a comma.
    EXPECT_EQ(left,
        QStringLiteral("SELECT oc_product_description.name\n"
                       "FROM oc_product_description\n"
                       "  CROSS JOIN oc_category,\n"
                       "  oc_product AS oc_product1"));
    EXPECT_GT(rowCount(left), 0);
}

TEST(SelectModelTest, TicksAndLinksFollowAStatementTheUserWrote)
{
    TSelectStatement s = ParsedOfSelectModelTest(
        "SELECT * FROM oc_product p LEFT JOIN oc_product_description pd ON (pd.product_id = "
        "p.product_id) AND pd.language_id = 1, oc_manufacturer m NATURAL JOIN oc_store");
    TSelectQuery& q = s.mainQuery();
    // Only the comparison of columns from two tables counts as a link, found here inside
    // parentheses. The language_id condition compares with a constant, and the NATURAL JOIN writes
    // no condition, so neither is listed.
    EXPECT_EQ(q.links(),
        QList<TSelectLink>({{QStringLiteral("p"), QStringLiteral("product_id"),
            QStringLiteral("pd"), QStringLiteral("product_id")}}));
    ASSERT_EQ(q.tableColumns().size(), 4);
    EXPECT_TRUE(q.tableColumns()[0].allColumns);

    // a tick takes the place of "*"; ticks compare names without case
    EXPECT_TRUE(q.setColumnTicked(QStringLiteral("p"), QStringLiteral("model"), true));
    EXPECT_TRUE(q.isColumnTicked(QStringLiteral("p"), QStringLiteral("MODEL")));
    EXPECT_FALSE(q.tableColumns()[0].allColumns);
    // Refused because no table in the statement is called x; the next two calls fail for a table
    // linked to itself and for a NATURAL JOIN, which cannot take an ON.
    EXPECT_FALSE(q.setColumnTicked(QStringLiteral("x"), QStringLiteral("model"), true));
    EXPECT_FALSE(q.addLink(
        QStringLiteral("p"), QStringLiteral("a"), QStringLiteral("p"), QStringLiteral("b")));
    EXPECT_FALSE(q.addLink(QStringLiteral("m"), QStringLiteral("store_id"),
        QStringLiteral("oc_store"), QStringLiteral("store_id")));
    // The later table m receives the condition, and its comma becomes an INNER JOIN, as its ON
    // could not otherwise see p.
    EXPECT_TRUE(q.addLink(QStringLiteral("m"), QStringLiteral("manufacturer_id"),
        QStringLiteral("p"), QStringLiteral("manufacturer_id")));
    EXPECT_EQ(generateSelect(s),
        QStringLiteral("SELECT p.model\n"
                       "FROM oc_product AS p\n"
                       "  LEFT JOIN oc_product_description AS pd ON (pd.product_id = "
                       "p.product_id) AND pd.language_id = 1\n"
                       "  INNER JOIN oc_manufacturer AS m ON p.manufacturer_id = "
                       "m.manufacturer_id\n"
                       "  NATURAL JOIN oc_store"));

    // A link added to a condition with OR binds to the whole of it. A table
    // taken away takes the conditions on it along; its partner's other
    // conditions go on filtering from WHERE.
    s = ParsedOfSelectModelTest(
        "SELECT pd.name, p.model FROM oc_product p JOIN oc_product_description pd ON "
        "pd.product_id = p.product_id AND pd.language_id = 1 LEFT JOIN oc_product_to_category "
        "p2c ON p2c.category_id = 20 OR p2c.category_id = 18 WHERE p.status = 1 ORDER BY "
        "p.model, pd.name");
    // Asked for again because the assignment replaced the statement that q was taken from.
    TSelectQuery& r = s.mainQuery();
    EXPECT_TRUE(r.addLink(QStringLiteral("pd"), QStringLiteral("product_id"), QStringLiteral("p2c"),
        QStringLiteral("product_id")));
    // AND binds tighter than OR. Without the parentheses the new link would apply to category 18
    // only, and category 20 would match every product.
    EXPECT_EQ(r.from[2].on,
        QStringLiteral("(p2c.category_id = 20 OR p2c.category_id = 18) AND pd.product_id = "
                       "p2c.product_id"));
    EXPECT_TRUE(r.removeTable(QStringLiteral("p")));
    // The link to p, p.model, p.status = 1 and the sort by p.model are gone. pd now leads FROM and
    // has no ON, so its language_id = 1 moves to WHERE.
    EXPECT_EQ(generateSelect(s),
        QStringLiteral("SELECT pd.name\n"
                       "FROM oc_product_description AS pd\n"
                       "  LEFT JOIN oc_product_to_category AS p2c ON (p2c.category_id = 20 OR "
                       "p2c.category_id = 18) AND pd.product_id = p2c.product_id\n"
                       "WHERE pd.language_id = 1\n"
                       "ORDER BY pd.name"));

    // Unqualified columns belong to the only table; without it nothing is left.
    s = ParsedOfSelectModelTest("SELECT model, `price` AS cost, price * 2 FROM oc_product");
    TSelectQuery& one = s.mainQuery();
    ASSERT_EQ(one.tableColumns().size(), 1);
    // The quoted `price` is reported without its backticks, and price * 2 is an expression, so it
    // does not count as a ticked column.
    EXPECT_EQ(one.tableColumns()[0].columns,
        QStringList({QStringLiteral("model"), QStringLiteral("price")}));
    // Unticking removes the item together with its alias "cost" but leaves the expression that
    // uses the same column.
    EXPECT_TRUE(one.setColumnTicked(QStringLiteral("oc_product"), QStringLiteral("price"), false));
    EXPECT_EQ(generateSelect(s), QStringLiteral("SELECT model, price * 2\nFROM oc_product"));
    EXPECT_TRUE(one.removeTable(QStringLiteral("oc_product")));
    EXPECT_TRUE(generateSelect(s).isEmpty());
}

}  // namespace tb
