// The shop's SQL utilities on both fixtures: category paths rebuilt from
// the parent ids (the fixture's own rows as the reference), parent chains in
// a circle, detaching children, and the deletes of categories and products
// with the rows of every table that refers to them.
#include "shopmodel/DBUtils.h"
#include "foundation/IdList.h"
#include "foundation/PubSubEntityChange.h"
#include "model/EntityChangeKinds.h"
#include "support/ModelTestSupport.h"
#include "support/ProductTables.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <QtCore/QSet>
#include <gtest/gtest.h>

namespace tb::test {
namespace {

using tb::modeltest::Shop;

// Each test runs once per OpenCart version against its own shop. It changes rows with plain SQL
// through shop->db, calls the utilities through Categories() or Products(), and reads the tables
// back with Rows, Paths and Count. Rows come back as sets of joined text, so the order the
// database returns them in plays no part. A test that adds or drops a table calls Reinitialize on
// the shop before it uses the utilities.
TIdList Ids(std::initializer_list<int> AIds)
{
    TIdList list;
    for (const int id : AIds)
        list.Add(id);
    return list;
}

class DBUtilsTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        // Registration comes before the shop is built. A failed assertion here keeps the test body
        // from running, which matters because the accessors below use ci.dbu() without a check.
        RegisterDBUtils();
        shop = std::make_unique<Shop>(GetParam());
        ASSERT_TRUE(shop->ci.HasDBUtils());
    }
    void TearDown() override
    {
        // The shop goes first, while the class is still registered; then the registration is
        // emptied, so the next SetUp starts from its own.
        shop.reset();
        SetDBUtilsClass({});
    }
    bool V3() const { return GetParam() == OpenCart::V3038; }
    IDBUtilsCategories& Categories() { return shop->ci.dbu()->GetCategories(); }
    IDBUtilsProducts& Products() { return shop->ci.dbu()->GetProducts(); }
    // Joins the columns of a row with a slash in the order of the SELECT. Equal rows collapse into
    // one entry of the set.
    QSet<QString> Rows(const QString& ASql)
    {
        QSet<QString> rows;
        for (const QStringList& row : shop->db.connection().rows(ASql))
            rows.insert(row.join(QLatin1Char('/')));
        return rows;
    }
    // Reads the first value as a number, so it serves for a single column such as parent_id as
    // well as for COUNT(*). A value that is not a number gives 0.
    int Count(const QString& ASql) { return shop->db.scalar(ASql).toInt(); }
    // Gives entries of the form category/path/level: 28/20/0 says that category 20 is the root
    // above 28. The default condition 1 holds for every row.
    QSet<QString> Paths(const QString& AWhere = QStringLiteral("1"))
    {
        return Rows(QStringLiteral("SELECT category_id, path_id, level FROM oc_category_path "
                                   "WHERE %1")
                        .arg(AWhere));
    }
    // The two versions keep keywords in different tables, but both have a query column with text
    // such as category_id=28, so one condition works for either.
    QString KeywordTable() const
    {
        return V3() ? QStringLiteral("oc_seo_url") : QStringLiteral("oc_url_alias");
    }

    std::unique_ptr<Shop> shop;
};

TEST_P(DBUtilsTest, RebuildingEveryCategoryReproducesTheFixturePaths)
{
    // Taken before the damage below, as the expected result of the rebuild.
    const QSet<QString> fixture = Paths();
    // Keeps the final comparison from passing on two empty or nearly empty sets.
    ASSERT_GT(fixture.size(), 38);
    // Wrong rows of a category are replaced, not kept beside the right ones.
    shop->db.exec(QStringLiteral("DELETE FROM oc_category_path WHERE category_id IN (28, 35)"));
    shop->db.exec(QStringLiteral("INSERT INTO oc_category_path VALUES (58, 20, 7)"));
    TIdList all;
    // The SELECT has no ORDER BY, so the rebuild has to work whether a child or its parent comes
    // first.
    for (const QStringList& row :
        shop->db.connection().rows(QStringLiteral("SELECT category_id FROM oc_category")))
        all.Add(row.at(0).toInt());
    Categories().Rebuild(all);
    EXPECT_EQ(Paths(), fixture);
}

TEST_P(DBUtilsTest, AMovedCategoryGetsPathsForItselfAndEveryDescendantFromTheNewRoot)
{
    // Components (25) > Monitors (28) > 35, 36: Monitors goes under Desktops (20).
    shop->db.exec(QStringLiteral("UPDATE oc_category SET parent_id = 20 WHERE category_id = 28"));
    // GetCategoryPathList is called on the concrete class, not through the interface. The cast to
    // a reference throws if another class is registered.
    auto& utils = dynamic_cast<TOcDBUtilsCategories&>(Categories());
    const TCategoryPathList list = utils.GetCategoryPathList(28);
    // Levels count down from the root: 35 lies under 28, which now lies under 20, so it gets 20 at
    // level 0, 28 at level 1 and itself at level 2. Nothing of the old parent 25 may remain.
    EXPECT_EQ(list,
        (TCategoryPathList{{28, 20, 0}, {28, 28, 1}, {35, 20, 0}, {35, 28, 1}, {35, 35, 2},
            {36, 20, 0}, {36, 28, 1}, {36, 36, 2}}));
    const QSet<QString> others = Paths(QStringLiteral("category_id NOT IN (28, 35, 36)"));
    // Only the moved category is passed; 35 and 36 have to be found as its descendants.
    Categories().Rebuild(Ids({28}));
    EXPECT_EQ(Paths(QStringLiteral("category_id IN (28, 35, 36)")),
        (QSet<QString>{QStringLiteral("28/20/0"), QStringLiteral("28/28/1"),
            QStringLiteral("35/20/0"), QStringLiteral("35/28/1"), QStringLiteral("35/35/2"),
            QStringLiteral("36/20/0"), QStringLiteral("36/28/1"), QStringLiteral("36/36/2")}));
    // The rebuild may touch only the moved branch, so the rows of the old and new parents stay as
    // they were.
    EXPECT_EQ(Paths(QStringLiteral("category_id NOT IN (28, 35, 36)")), others);
}

TEST_P(DBUtilsTest, AParentChainInACircleEndsTheWalkAndRebuildsEachPathOnce)
{
    // 25 > 28 > 35, and now 25 under 35: a circle.
    shop->db.exec(QStringLiteral("UPDATE oc_category SET parent_id = 35 WHERE category_id = 25"));
    Categories().Rebuild(Ids({25}));
    for (const int id : {25, 28, 35}) {
        const QSet<QString> rows = Paths(QStringLiteral("category_id = %1").arg(id));
        // Going up from 25 gives 35, then 28, then 25 again, where the walk has to stop. That
        // leaves three rows for each category in the circle. Levels are not compared, since a
        // circle has no root.
        EXPECT_EQ(rows.size(), 3) << id;
        QSet<QString> pathIds;
        // Section 1 is the middle part, the path id: 25/35/0 gives 35. Three rows with three
        // different path ids mean that none is repeated.
        for (const QString& row : rows)
            pathIds.insert(row.section(QLatin1Char('/'), 1, 1));
        EXPECT_EQ(pathIds,
            (QSet<QString>{QStringLiteral("25"), QStringLiteral("28"), QStringLiteral("35")}))
            << id;
    }
}

TEST_P(DBUtilsTest, RebuildingADeletedCategoryOnlyDropsItsPathRows)
{
    // Only the category row goes here; its path rows stay behind for the rebuild to clear.
    shop->db.exec(QStringLiteral("DELETE FROM oc_category WHERE category_id = 58"));
    Categories().Rebuild(Ids({58}));
    EXPECT_TRUE(Paths(QStringLiteral("category_id = 58")).isEmpty());
}

TEST_P(DBUtilsTest, DetachedChildrenBecomeTopLevelWithTheirDescendantsPathsRebuilt)
{
    int published = 0;
    // A local class cannot use the variables of the function around it, so the counter is handed
    // over as a pointer.
    struct Listener : QObject {
        int* count;
        void On(TEntityChanges& A)
        {
            // One call may carry several kinds of change; it counts once if the bulk kind is among
            // them.
            if (A.Contains(kEntityChangeCategoriesBulk))
                ++*count;
        }
    } listener;
    listener.count = &published;
    PubSubEntityChange()->Subscribe(TEntityChangeEvent(&listener, &Listener::On), {116});
    // Components (25): Monitors (28, with 35 and 36) and 29 to 32 go to the top.
    Categories().RemoveParenthood(Ids({25}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_category WHERE parent_id = 25")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT parent_id FROM oc_category WHERE category_id = 28")), 0);
    // 28 is now its own root at level 0. With 25 gone from the chain, 35 moves up from level 2 to
    // level 1.
    EXPECT_EQ(Paths(QStringLiteral("category_id IN (28, 35)")),
        (QSet<QString>{
            QStringLiteral("28/28/0"), QStringLiteral("35/28/0"), QStringLiteral("35/35/1")}));
    EXPECT_EQ(
        Paths(QStringLiteral("category_id = 29")), (QSet<QString>{QStringLiteral("29/29/0")}));
    // Waits because the event need not have arrived by the time RemoveParenthood returns.
    EXPECT_TRUE(test::SpinUntil([&] { return published == 1; }, 5000));
}

TEST_P(DBUtilsTest, DeletingCategoriesRemovesTheirRowsOfEveryTableAndNothingElse)
{
    // Links of categories 28 and 26 in the tables the fixture leaves empty.
    shop->db.exec(
        QStringLiteral("INSERT INTO oc_category_to_layout VALUES (28, 0, 1), (26, 0, 1)"));
    // Category 26 gets the same rows as 28 throughout, as the neighbour that has to survive the
    // delete.
    shop->db.exec(QStringLiteral("INSERT INTO oc_coupon_category VALUES (4, 28), (4, 26)"));
    shop->db.exec(QStringLiteral("INSERT INTO oc_category_filter VALUES (28, 1), (26, 1)"));
    if (V3())
        shop->db.exec(QStringLiteral("INSERT INTO oc_seo_url (store_id, language_id, query, "
                                     "keyword) VALUES (0, 1, 'category_id=28', 'monitors')"));
    else
        shop->db.exec(QStringLiteral(
            "INSERT INTO oc_url_alias (query, keyword) VALUES ('category_id=28', 'monitors')"));
    // Kept as a number because the fixture decides how many products 26 holds; the count after the
    // delete has to equal it.
    const int linksOf26 =
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_to_category WHERE category_id = 26"));
    ASSERT_GT(
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_to_category WHERE category_id = 28")),
        0);

    Categories().Delete(Ids({28}));

    for (const char* table : {"oc_category", "oc_category_description", "oc_category_to_layout",
             "oc_category_to_store", "oc_coupon_category", "oc_product_to_category",
             "oc_category_filter", "oc_category_path"}) {
        const QString t = QString::fromLatin1(table);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE category_id = 28").arg(t)), 0)
            << table;
        // The product links of 26 are left out here and compared below with the exact count taken
        // before.
        if (t != QStringLiteral("oc_product_to_category")) {
            EXPECT_GT(
                Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE category_id = 26").arg(t)), 0)
                << table;
        }
    }
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_to_category WHERE category_id = 26")),
        linksOf26);
    // Keyword rows name their category inside the query text and not in a category_id column, so
    // the loop above cannot cover them.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE query = 'category_id=28'")
                        .arg(KeywordTable())),
        0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE query = 'category_id=26'")
                        .arg(KeywordTable())),
        1);
}

TEST_P(DBUtilsTest, DeletingProductsRemovesTheirRowsTheRelatedRowsNamingThemAndTheirKeywords)
{
    // The table 1.5 has beside the others; an order keeps what it sold.
    AddProductProfileTable(shop->db, 42);
    // ProductTablesWithRowsOf has to leave oc_order_product out: further down its list must be
    // empty while this row still counts 1.
    shop->db.exec(QStringLiteral("INSERT INTO oc_order_product (order_id, product_id, name, "
                                 "model, quantity, reward) VALUES (9, 42, 'Sold', 'S-1', 1, 0)"));
    // The profile table was added after SetUp had built the shop, so the shop is initialized again
    // before the delete has to reach that table.
    shop->Reinitialize();
    const int products = Count(QStringLiteral("SELECT COUNT(*) FROM oc_product"));
    ASSERT_GT(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE query = 'product_id=42'")
                        .arg(KeywordTable())),
        0);
    // Shows that product 42 has rows in many tables beforehand, which gives the empty list after
    // the delete its meaning.
    ASSERT_GE(ProductTablesWithRowsOf(shop->db, 42).size(), 12);
    Products().Delete(Ids({42}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product")), products - 1);
    EXPECT_EQ(ProductTablesWithRowsOf(shop->db, 42), QStringList());
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_order_product WHERE product_id = 42")), 1);
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_related WHERE related_id = 41")),
        0);  // 42 was the only product that named 41
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE query = 'product_id=42'")
                        .arg(KeywordTable())),
        0);
    // Descriptions of other products must remain; a delete without its condition would empty the
    // table.
    EXPECT_GT(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_description")), 0);
}

TEST_P(DBUtilsTest, DeletingTheProductsOfCategoriesTakesOnlyThoseProducts)
{
    const int products = Count(QStringLiteral("SELECT COUNT(*) FROM oc_product"));
    const int categories = Count(QStringLiteral("SELECT COUNT(*) FROM oc_category"));
    // Category 58 holds no product: nothing goes.
    ASSERT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_to_category WHERE category_id = 58")),
        0);
    // An empty list of products must end in no delete at all, not in one without a condition.
    Products().DeleteAssigned(Ids({58}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product")), products);

    // DISTINCT counts products and not links, so the number can be subtracted from the product
    // count.
    const int inMonitors = Count(QStringLiteral(
        "SELECT COUNT(DISTINCT product_id) FROM oc_product_to_category WHERE category_id = 28"));
    ASSERT_GT(inMonitors, 0);
    Products().DeleteAssigned(Ids({28}));
    // Every product linked to 28 goes, even one that is linked to another category too.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product")), products - inMonitors);
    // The categories themselves stay; only their products and the links to them go.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_category")), categories);
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_to_category WHERE category_id = 28")),
        0);
}

TEST_P(DBUtilsTest, ATableTheShopLacksGivesNoStatementWhileTheOthersStillRun)
{
    // The table name is passed without the shop's prefix. A table the shop lacks gives an empty
    // text instead of a statement that would fail.
    EXPECT_TRUE(shop->ci.dbu()
                    ->GetDeleteSql(QStringLiteral("no_such_table"), QStringLiteral("1"))
                    .isEmpty());
    EXPECT_EQ(shop->ci.dbu()->GetDeleteSql(QStringLiteral("category"), QStringLiteral("x = 1")),
        QStringLiteral("DELETE FROM oc_category WHERE x = 1"));
    shop->db.exec(QStringLiteral("DROP TABLE oc_coupon_category"));
    shop->Reinitialize();
    // Delete also clears oc_coupon_category when it exists. With that table gone, the category row
    // must still be removed.
    Categories().Delete(Ids({58}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_category WHERE category_id = 58")), 0);
}

// Every TEST_P above runs once for each of the two values, and GetParam() returns the current one.
INSTANTIATE_TEST_SUITE_P(Shops, DBUtilsTest, ::testing::Values(OpenCart::V2302, OpenCart::V3038));

}  // namespace
}  // namespace tb::test
