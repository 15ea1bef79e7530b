// The product list on both shop fixtures: the read model's computed
// columns and joins, its pages (a deep page has the rows and the order of
// the plain statement), and the list window offscreen with its category
// filter and attribute columns.
#include "support/ListPages.h"
#include "support/ModelTestSupport.h"

#include "app/StringConstants.h"
#include "db/ConnectionSetup.h"
#include "db/SelectSQLBuilder.h"
#include "foundation/IdList.h"
#include "foundation/ScopeGuard.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "products/DisplayerProduct.h"
#include "support/WaitUntil.h"
#include "ui/ColumnList.h"
#include "ui/DisplayerPagination.h"
#include "ui/ListRowCounter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;
using tb::test::SpinUntil;

namespace {

class ProductListTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam());
        FixSQLModeIfNeed(shop->connection, true);
        // The column captions come from the program's caption store, as in the program.
        shop->ci.SetFieldCaptions(constants.csFieldsCaptions());
        // Every test starts from nothing stored.
        for (const char* key : {"ProductListColumnList", "ProductListAttributesColumnsSelected",
                 "TDisplayerProductPagination", "TDisplayerProductFilter"})
            shop->profile->SetCustomSetting(QString::fromLatin1(key), {});
    }
    void TearDown() override { shop->ci.SetFieldCaptions(nullptr); }
    void Exec(const QString& ASQL) { shop->db.exec(ASQL); }
    QString Text(const QString& ASQL) { return shop->db.scalar(ASQL).toString(); }
    // The ids of a statement's rows, in order.
    QStringList Ids(const QString& ASQL)
    {
        return test::StatementIds(shop->connection, ASQL, u"product_id");
    }
    static QStringList ModelIds(TModelGetDataProduct& AModel) { return test::LoadedIds(AModel); }

    // The model's page holds the rows of the plain statement, in its order.
    void ExpectThePlainRows(TModelGetDataProduct& AModel, int APage)
    {
        AModel.SetPageNumber(APage);
        const QString plain = AModel.GetPlainPageSql();
        AModel.RefreshQuery();
        EXPECT_EQ(ModelIds(AModel), Ids(plain));
    }

    void ReadBesideTheCount(TModelGetDataProduct& AModel)
    {
        test::ReadBesideTheCount(shop->store, AModel);
    }
    // 40 more products (1000 ..): names shared by several ("Anchor 0" ..
    // "Anchor 6"), every ninth without a name in the current language, every
    // other one in category 28; a third of the fixture's prices the same.
    void AddProducts()
    {
        Exec(QStringLiteral("UPDATE oc_product SET price = 100 WHERE product_id % 3 = 0"));
        const QString digits = QStringLiteral(
            "(SELECT 0 AS n UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL "
            "SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT "
            "8 UNION ALL SELECT 9)");
        // The program's own session (not strict, as the shop runs): only some columns.
        shop->connection.execute(
            QStringLiteral("INSERT INTO oc_product (product_id, model, price, date_added) SELECT "
                           "1000 + a.n + 10 * b.n, 'anchor', a.n, NOW() FROM %1 a, %1 b WHERE "
                           "b.n < 4")
                .arg(digits));
        shop->connection.execute(QStringLiteral(
            "INSERT INTO oc_product_description (product_id, language_id, name) SELECT "
            "product_id, 1, CONCAT('Anchor ', product_id % 7) FROM oc_product WHERE product_id "
            ">= 1000 AND product_id % 9 <> 0"));
        Exec(QStringLiteral("INSERT INTO oc_product_to_category (product_id, category_id) SELECT "
                            "product_id, 28 FROM oc_product WHERE product_id >= 1000 AND "
                            "product_id % 2 = 0"));
    }
    // The products have no name in the current language.
    void Unname(const char* AIds)
    {
        Exec(QStringLiteral(
            "DELETE FROM oc_product_description WHERE product_id IN (%1) AND language_id = 1")
                 .arg(QString::fromUtf8(AIds)));
    }
    std::unique_ptr<TModelGetDataProduct> ListModel(std::initializer_list<const char*> AFields)
    {
        auto model = std::make_unique<TModelGetDataProduct>(&shop->ci);
        for (const char* field : AFields)
            model->DataFields().Add(QString::fromUtf8(field));
        return model;
    }
    // The ids of every row of the list in its order (the plain statement
    // without pages).
    QStringList AllIds(TModelGetDataProduct& AModel)
    {
        const int perPage = AModel.RowsPerPage();
        const int page = AModel.PageNumber();
        AModel.SetRowsPerPage(0);
        const QStringList ids = Ids(AModel.GetPlainPageSql());
        AModel.SetRowsPerPage(perPage);
        AModel.SetPageNumber(page);
        return ids;
    }

    TdmStringConstants constants;
    std::unique_ptr<Shop> shop;
};

TEST_P(ProductListTest, SpecialPricesPickTheCurrentLowestOfTheFirstPriority)
{
    Exec(QStringLiteral("DELETE FROM oc_product_special WHERE product_id IN (40, 41)"));
    Exec(QStringLiteral(
        "INSERT INTO oc_product_special (product_id, customer_group_id, priority, price, "
        "date_start, date_end) VALUES "
        "(40, 1, 1, 9.00, CURDATE() - INTERVAL 1 DAY, CURDATE() + INTERVAL 1 DAY),"
        "(40, 1, 1, 8.00, CURDATE() - INTERVAL 2 DAY, CURDATE() + INTERVAL 2 DAY),"
        "(40, 1, 0, 1.00, CURDATE() - INTERVAL 9 DAY, CURDATE() - INTERVAL 1 DAY),"
        "(41, 1, 2, 7.00, CURDATE() - INTERVAL 9 DAY, '0000-00-00')"));
    TModelGetDataProduct model(&shop->ci);
    for (const char* field : {"product_id", "have_specials", "df_special_price",
             "df_special_price_def", "DF_ThumbImagePreview", "name"})
        model.DataFields().Add(QString::fromUtf8(field));
    model.FilterByIds().IdList().Add(40);
    model.FilterByIds().IdList().Add(41);
    model.FilterByIds().IdList().Add(42);
    model.SetOrderByField(QStringLiteral("product_id"));
    model.RefreshQuery();
    ASSERT_EQ(model.RecordCount(), 3);
    struct Row {
        int id;
        double special;
        int haveSpecials;
    };
    // 40: the expired special of priority 0 does not count; 41: open-ended.
    const Row rows[] = {{40, 8.0, 1}, {41, 7.0, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        ASSERT_TRUE(model.InstantLocateById(row.id, true));
        EXPECT_DOUBLE_EQ(
            model.FieldAsFloatDef(QStringLiteral("df_special_price"), -1), row.special);
        EXPECT_DOUBLE_EQ(
            model.FieldAsFloatDef(QStringLiteral("df_special_price_def"), -1), row.special);
        EXPECT_EQ(model.FieldAsIntDef(QStringLiteral("have_specials"), -1), row.haveSpecials);
    }
    ASSERT_TRUE(model.InstantLocateById(42, true));
    EXPECT_EQ(model.FieldAsString(QStringLiteral("DF_ThumbImagePreview")),
        Text(QStringLiteral("SELECT image FROM oc_product WHERE product_id = 42")));
    // The list shows the stored HTML references decoded.
    EXPECT_EQ(model.FieldAsString(QStringLiteral("name")),
        Text(QStringLiteral("SELECT name FROM oc_product_description WHERE product_id = 42 AND "
                            "language_id = 1"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\"")));
}

TEST_P(ProductListTest, ClassTitlesAttributesAndStoresJoinWithoutLosingProducts)
{
    // Product 42's weight class has no title in the current language.
    const int weightClass =
        shop->db
            .scalar(QStringLiteral("SELECT weight_class_id FROM oc_product WHERE product_id "
                                   "= 42"))
            .toInt();
    Exec(QStringLiteral("DELETE FROM oc_weight_class_description WHERE weight_class_id = %1")
             .arg(weightClass));
    const int attribute =
        shop->db
            .scalar(QStringLiteral("SELECT MIN(attribute_id) FROM oc_product_attribute "
                                   "WHERE product_id = 42"))
            .toInt();
    TModelGetDataProduct model(&shop->ci);
    const QString attributeField = QStringLiteral("attribute_%1").arg(attribute);
    for (const QString& field : {QStringLiteral("product_id"), QStringLiteral("weight_title"),
             QStringLiteral("length_title"), QStringLiteral("tax_title"), attributeField,
             // a stored column choice that is no attribute id reaches no SQL
             QStringLiteral("attribute_1) OR (1=1")})
        model.DataFields().Add(field);
    model.RefreshQuery();
    EXPECT_EQ(model.RecordCount(), Text(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt());
    ASSERT_TRUE(model.InstantLocateById(42, true));
    EXPECT_TRUE(model.FieldAsString(QStringLiteral("weight_title")).isEmpty());
    EXPECT_EQ(model.FieldAsString(attributeField),
        Text(QStringLiteral("SELECT text FROM oc_product_attribute WHERE product_id = 42 AND "
                            "attribute_id = %1 AND language_id = 1")
                 .arg(attribute)));
    EXPECT_FALSE(model.IsFieldExist(QStringLiteral("attribute_1) OR (1=1")));

    // Only the active store's products when the list asks for it.
    Exec(QStringLiteral("INSERT INTO oc_store (store_id, name, url, `ssl`) VALUES (5, 'Second', "
                        "'http://second.test/', '')"));
    Exec(QStringLiteral("INSERT INTO oc_product_to_store (product_id, store_id) VALUES (40, 5), "
                        "(42, 5)"));
    shop->ci.SetActiveStoreId(5);
    model.SetFilterByActiveStore(true);
    model.RefreshQuery();
    EXPECT_EQ(ModelIds(model), (QStringList{QStringLiteral("40"), QStringLiteral("42")}));
    model.SetFilterByActiveStore(false);
    model.RefreshQuery();
    EXPECT_GT(model.RecordCount(), 2);
}

TEST_P(ProductListTest, ADeepPageHasTheRowsAndOrderOfThePlainStatement)
{
    // Ties in the sort column: the id decides, the same way in both forms.
    Exec(QStringLiteral("UPDATE oc_product SET price = 100 WHERE product_id % 3 = 0"));
    // Sorted by name the keys come from the name index: names shared by
    // three products, and three products without a name in the current
    // language, which sort before every name (after them descending).
    Exec(QStringLiteral("UPDATE oc_product_description SET name = 'Same' WHERE product_id IN "
                        "(30, 33, 40) AND language_id = 1"));
    Exec(QStringLiteral(
        "DELETE FROM oc_product_description WHERE product_id IN (29, 35, 43) AND language_id = 1"));
    TModelGetDataProduct model(&shop->ci);
    for (const char* field :
        {"product_id", "name", "price", "df_special_price", "model", "keyword"})
        model.DataFields().Add(QString::fromUtf8(field));
    const int rows = Text(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt();
    const TIntList categories{20, 28};
    const int inCategories =
        Text(QStringLiteral("SELECT COUNT(DISTINCT product_id) FROM oc_product_to_category "
                            "WHERE category_id IN (20, 28)"))
            .toInt();
    struct Case {
        const char* order;
        bool descending;
    };
    const Case cases[] = {{"name", false}, {"name", true}, {"price", true}, {"product_id", false},
        {"product_id", true}, {"df_special_price", false}, {"keyword", true}, {"", false}};
    // Unfiltered, in two categories, and a search (name or keyword) in them
    // (fewer rows: 2 a page).
    for (const int filter : {0, 1, 2}) {
        const bool filtered = filter > 0;
        const int perPage = filter == 2 ? 2 : 4;
        model.SetRowsPerPage(perPage);
        if (filtered)
            model.SetCategoryFilter(categories, true);
        else
            model.ClearCategoryFilter();
        if (filter == 2) {
            model.FilterBySearch().SetSearchText(QStringLiteral("a"));
            model.FilterBySearch().SetSearchFields(
                {QStringLiteral("name"), QStringLiteral("keyword")});
        }
        EXPECT_EQ(model.KnownRecordCount(), -1);  // not counted for these filters yet
        // The count of these filters: a page in the back half walks from the end.
        const int total = model.AllPagesRecordCount();
        if (filter == 2) {
            ASSERT_GT(total, 2 * perPage);
            ASSERT_LT(total, inCategories);
        } else {
            ASSERT_EQ(total, filtered ? inCategories : rows);
        }
        EXPECT_EQ(model.KnownRecordCount(), total);
        const int pages = (total + perPage - 1) / perPage;
        for (const Case& c : cases) {
            model.SetOrderByField(QString::fromUtf8(c.order));
            model.SetOrderByDescending(c.descending);
            for (int page = 1; page <= pages + 1; ++page) {
                SCOPED_TRACE(QStringLiteral("%1%2 %3 page %4")
                                 .arg(QString::fromUtf8(c.order),
                                     c.descending ? QStringLiteral(" desc") : QString(),
                                     filter == 2    ? QStringLiteral("searched")
                                         : filtered ? QStringLiteral("filtered")
                                                    : QString())
                                 .arg(page)
                                 .toStdString());
                ExpectThePlainRows(model, page);
                const QString sql = model.GetMainSql();
                EXPECT_TRUE(sql.contains(QStringLiteral("tb_page")));
                // The conditions choose the keys; the joined rows are not tested again.
                // By name, the keys were read through the name index beforehand,
                // in id order by probing each product's categories: the page
                // joins them as a list.
                const QString order = QString::fromUtf8(c.order);
                const bool byIndex = order == QStringLiteral("name") && page <= pages;
                const bool probed = order.isEmpty() || order == QStringLiteral("product_id");
                if (filtered) {
                    EXPECT_EQ(sql.count(QStringLiteral("oc_product_to_category")),
                        byIndex || probed ? 0 : 1);
                }
                if (byIndex) {
                    EXPECT_EQ(sql.count(QStringLiteral("oc_product_description")), 1);
                }
                // The last page's keys are the first ones walked from the end.
                if (page == pages && pages > 2) {
                    EXPECT_FALSE(
                        sql.contains(QStringLiteral("LIMIT %1,").arg((page - 1) * perPage)));
                }
            }
        }
    }
    // A count of other filters is not taken for these.
    model.ClearFilterBySearch();
    model.ClearCategoryFilter();
    EXPECT_EQ(model.KnownRecordCount(), -1);
}

TEST_P(ProductListTest, ACategoryPageInIdOrderHasThePlainRowsOnBothSidesOfTheProbe)
{
    // 300 more products: category 28 holds the first ten of them, category
    // 25 every 40th (too few to find a page near the start of the walk).
    const QString digits =
        QStringLiteral("(SELECT 0 AS n UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 "
                       "UNION ALL SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL "
                       "SELECT 7 UNION ALL SELECT 8 UNION ALL SELECT 9)");
    // The program's own session (not strict, as the shop runs): only the model and the date.
    shop->connection.execute(
        QStringLiteral("INSERT INTO oc_product (product_id, model, date_added) SELECT 1000 + "
                       "a.n + 10 * b.n + 100 * c.n, 'probe', NOW() FROM %1 a, %1 b, %1 c "
                       "WHERE a.n + 10 * b.n + 100 * c.n < 300")
            .arg(digits));
    Exec(QStringLiteral("INSERT INTO oc_product_to_category (product_id, category_id) SELECT "
                        "product_id, 28 FROM oc_product WHERE product_id BETWEEN 1000 AND 1009"));
    Exec(QStringLiteral("INSERT INTO oc_product_to_category (product_id, category_id) SELECT "
                        "product_id, 25 FROM oc_product WHERE product_id >= 1000 AND "
                        "product_id % 40 = 0"));
    TModelGetDataProduct model(&shop->ci);
    for (const char* field : {"product_id", "name", "price"})
        model.DataFields().Add(QString::fromUtf8(field));
    model.SetRowsPerPage(2);
    struct Case {
        TIntList categories;
        const char* order;
        bool descending;
    };
    const Case cases[] = {{{28}, "", false}, {{28}, "product_id", true}, {{25}, "", false},
        {{25}, "product_id", false}, {{25}, "product_id", true}, {{25, 28}, "product_id", false}};
    for (const Case& c : cases) {
        model.SetCategoryFilter(c.categories, true);
        model.SetOrderByField(QString::fromUtf8(c.order));
        model.SetOrderByDescending(c.descending);
        const int total = model.AllPagesRecordCount();
        ASSERT_GT(total, 4);
        const int pages = (total + 1) / 2;
        for (int page = 1; page <= pages + 1; ++page) {
            SCOPED_TRACE(QStringLiteral("%1 %2%3 page %4")
                             .arg(c.categories.ToStringUnsorded(), QString::fromUtf8(c.order),
                                 c.descending ? QStringLiteral(" desc") : QString())
                             .arg(page)
                             .toStdString());
            ExpectThePlainRows(model, page);
        }
    }
}

TEST_P(ProductListTest, PagesWalkedFromAnchorsHaveThePlainRows)
{
    AddProducts();
    // Names shared by the fixture's products too, and three of them without
    // a name in the current language (first by name, last descending).
    Exec(QStringLiteral("UPDATE oc_product_description SET name = 'Same' WHERE product_id IN "
                        "(30, 33, 40) AND language_id = 1"));
    Unname("29, 35, 43");
    const auto owner = ListModel({"product_id", "name", "price", "model", "keyword"});
    TModelGetDataProduct& model = *owner;
    // An anchor every third row of a list of six rows or more.
    model.SetReadsBesideCount({3, 6, 1000});
    model.SetRowsPerPage(2);
    struct Case {
        const char* order;
        bool descending;
    };
    const Case cases[] = {{"name", false}, {"name", true}, {"product_id", false},
        {"product_id", true}, {"price", true}, {"keyword", false}, {"", false}};
    // Every product, two categories, and a search (name or keyword) in them.
    for (const int filter : {0, 1, 2}) {
        if (filter > 0)
            model.SetCategoryFilter({20, 28}, true);
        if (filter == 2) {
            model.FilterBySearch().SetSearchText(QStringLiteral("a"));
            model.FilterBySearch().SetSearchFields(
                {QStringLiteral("name"), QStringLiteral("keyword")});
        }
        for (const Case& c : cases) {
            model.SetOrderByField(QString::fromUtf8(c.order));
            model.SetOrderByDescending(c.descending);
            // The anchors of another order or other filters are not these.
            EXPECT_EQ(model.KnownPageAnchors(), 0);
            // The list went to its middle: the anchors come after the count.
            model.SetPageNumber(int(AllIds(model).size()) / 4 + 1);
            ReadBesideTheCount(model);
            const int total = model.KnownRecordCount();
            ASSERT_GT(total, 6);
            EXPECT_EQ(model.KnownPageAnchors(), (total + 2) / 3);
            const int pages = (total + 1) / 2;
            for (int page = 1; page <= pages + 1; ++page) {
                SCOPED_TRACE(QStringLiteral("%1%2 filter %3 page %4")
                                 .arg(QString::fromUtf8(c.order),
                                     c.descending ? QStringLiteral(" desc") : QString())
                                 .arg(filter)
                                 .arg(page)
                                 .toStdString());
                ExpectThePlainRows(model, page);
            }
        }
    }
}

TEST_P(ProductListTest, AProductAddedBeforeTheAnchorsShiftsAPageByARowAtMost)
{
    AddProducts();
    Unname("29, 35");
    const auto owner = ListModel({"product_id", "name", "price"});
    TModelGetDataProduct& model = *owner;
    model.SetReadsBesideCount({3, 6, 1000});
    model.SetRowsPerPage(3);
    struct Case {
        const char* order;
        bool descending;
        bool inCategory;
    };
    const Case cases[] = {{"product_id", false, false}, {"name", false, false},
        {"price", true, false}, {"product_id", false, true}, {"name", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1%2%3")
                .arg(QString::fromUtf8(c.order), c.descending ? QStringLiteral(" desc") : QString(),
                    c.inCategory ? QStringLiteral(" in category 28") : QString())
                .toStdString());
        if (c.inCategory)
            model.SetCategoryFilter({28}, true);
        else
            model.ClearCategoryFilter();
        model.SetOrderByField(QString::fromUtf8(c.order));
        model.SetOrderByDescending(c.descending);
        model.SetPageNumber(int(AllIds(model).size()) / 6 + 1);
        ReadBesideTheCount(model);
        const int total = model.KnownRecordCount();
        ASSERT_GT(model.KnownPageAnchors(), 2);
        // Then a product that sorts before the others: the lowest id, a name
        // before every name, the highest price, in category 28.
        shop->connection.execute(QStringLiteral(
            "INSERT INTO oc_product (product_id, model, price, date_added) VALUES (1, 'first', "
            "99999, NOW())"));
        shop->connection.execute(QStringLiteral("INSERT INTO oc_product_description "
                                                "(product_id, language_id, name) VALUES (1, 1, "
                                                "'  first of all')"));
        Exec(QStringLiteral(
            "INSERT INTO oc_product_to_category (product_id, category_id) VALUES (1, 28)"));
        const TScopeExit remove([&] {
            for (const char* table : {"product", "product_description", "product_to_category"})
                Exec(QStringLiteral("DELETE FROM oc_%1 WHERE product_id = 1")
                         .arg(QString::fromUtf8(table)));
        });
        const QStringList all = AllIds(model);
        ASSERT_EQ(all.size(), total + 1);
        // Each page is a slice of the list as it is now: the place it was
        // counted for, or one row later when it was counted from an anchor
        // (or from the end) read before the product came.
        int shifted = 0;
        for (int page = 1; page <= (total + 2) / 3; ++page) {
            SCOPED_TRACE(page);
            model.SetPageNumber(page);
            model.RefreshQuery();
            const QStringList ids = ModelIds(model);
            ASSERT_FALSE(ids.isEmpty());
            const qsizetype at = all.indexOf(ids.first());
            const int offset = (page - 1) * 3;
            EXPECT_TRUE(at == offset || at == offset + 1) << at << " for " << offset;
            EXPECT_EQ(ids, all.mid(at, ids.size()));
            if (at == offset + 1)
                ++shifted;
        }
        EXPECT_GT(shifted, 0);
        // The first page is walked from the start: it is the list's first rows.
        model.SetPageNumber(1);
        model.RefreshQuery();
        EXPECT_EQ(ModelIds(model), all.mid(0, 3));
    }
}

TEST_P(ProductListTest, APageByNameTakesTheUnnamedProductsReadBesideTheCount)
{
    AddProducts();
    Unname("29, 35, 43");
    const auto owner = ListModel({"product_id", "name", "price"});
    TModelGetDataProduct& model = *owner;
    // No anchors here: a name given meanwhile would shift the pages after
    // them by a row (as any product added before them does).
    model.SetReadsBesideCount({0, 6, 1000});
    model.SetRowsPerPage(2);
    model.SetOrderByField(QStringLiteral("name"));
    const int unnamed = Text(QStringLiteral("SELECT COUNT(*) FROM oc_product p WHERE NOT EXISTS "
                                            "(SELECT 1 FROM oc_product_description d WHERE "
                                            "d.product_id = p.product_id AND d.language_id = 1)"))
                            .toInt();
    ASSERT_GE(unnamed, 7);
    auto expectEveryPage = [&](const char* AWhen) {
        const qsizetype pages = (AllIds(model).size() + 1) / 2;
        for (const bool descending : {false, true}) {
            model.SetOrderByDescending(descending);
            for (int page = 1; page <= pages + 1; ++page) {
                SCOPED_TRACE(QStringLiteral("%1%2 page %3")
                                 .arg(QString::fromUtf8(AWhen),
                                     descending ? QStringLiteral(" desc") : QString())
                                 .arg(page)
                                 .toStdString());
                ExpectThePlainRows(model, page);
            }
        }
        model.SetOrderByDescending(false);
    };
    EXPECT_EQ(model.KnownUnnamedCount(), -1);
    ReadBesideTheCount(model);
    EXPECT_EQ(model.KnownUnnamedCount(), unnamed);
    expectEveryPage("all kept");
    // The order does not matter to them.
    model.SetOrderByField(QStringLiteral("price"));
    EXPECT_EQ(model.KnownUnnamedCount(), unnamed);
    model.SetOrderByField(QStringLiteral("name"));

    // Fewer kept than there are: the kept ones serve the pages they reach.
    model.SetReadsBesideCount({0, 6, 2});
    ReadBesideTheCount(model);
    EXPECT_EQ(model.KnownUnnamedCount(), 3);
    expectEveryPage("two kept");

    // One of them got a name since: it is listed once, among the names.
    model.SetReadsBesideCount({0, 6, 1000});
    ReadBesideTheCount(model);
    shop->connection.execute(QStringLiteral("INSERT INTO oc_product_description (product_id, "
                                            "language_id, name) VALUES (29, 1, 'Named since')"));
    expectEveryPage("named since");

    // Other filters: what was kept is not theirs.
    model.SetCategoryFilter({28}, true);
    EXPECT_EQ(model.KnownUnnamedCount(), -1);
    expectEveryPage("in category 28");
}

TEST_P(ProductListTest, ANewCountStopsTheReadsBesideTheOldOne)
{
    AddProducts();
    const auto owner = ListModel({"product_id", "name", "price"});
    TModelGetDataProduct& model = *owner;
    model.SetReadsBesideCount({3, 6, 1000});
    model.SetRowsPerPage(2);
    model.SetOrderByField(QStringLiteral("name"));
    // The reads after the count (page statements, not counts) wait ten
    // minutes on the server.
    model.SetOnBeforeBuildSQL([](TSelectSQLBuilder& ABuilder, TBuildSQLType AType) {
        if (AType == bstMainSQL)
            ABuilder.AddJoin(
                QStringLiteral("INNER JOIN (SELECT SLEEP(600) AS tb_s) AS tb_slow ON (1 = 1)"));
    });
    int answered = 0;
    TListRowCounter counter(shop->store, &model, [&](const QString&, int) { ++answered; });
    ASSERT_TRUE(counter.Count(model.BuildSQL(bstRecordCountSQL)));
    ASSERT_TRUE(SpinUntil([&] { return !counter.Pending() && counter.ReadsPending(); }));
    EXPECT_EQ(answered, 1);
    // The user sorts again: the new count is not kept waiting for them.
    model.SetOnBeforeBuildSQL({});
    model.SetOrderByField(QStringLiteral("product_id"));
    model.SetPageNumber(10);
    ASSERT_TRUE(counter.Count(model.BuildSQL(bstRecordCountSQL)));
    ASSERT_TRUE(SpinUntil([&] { return !counter.Pending() && !counter.ReadsPending(); }));
    EXPECT_EQ(answered, 2);
    EXPECT_GT(model.KnownPageAnchors(), 0);
    // The killed read's connection is closed by the time the new count
    // answers, but the server clears its statement from the list a moment
    // later on a busy machine: it must go, not linger for ten minutes.
    EXPECT_TRUE(SpinUntil([&] {
        return Text(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE "
                                   "INFO LIKE '%tb_slow%' AND INFO NOT LIKE '%PROCESSLIST%'"))
            == QStringLiteral("0");
    }));
}

TEST_P(ProductListTest, TheKeywordIsTheProductsOwnAndAProductIsListedOnce)
{
    const bool seoUrl = GetParam() == OpenCart::V3038;
    const QString table = seoUrl ? QStringLiteral("oc_seo_url") : QStringLiteral("oc_url_alias");
    const QString storeAndLanguage =
        seoUrl ? QStringLiteral(" AND store_id = 0 AND language_id = 1") : QString();
    Exec(QStringLiteral("DELETE FROM %1 WHERE query = 'product_id=42'").arg(table));
    Exec(seoUrl ? QStringLiteral("INSERT INTO oc_seo_url (store_id, language_id, query, keyword) "
                                 "VALUES (0, 1, 'product_id=42', 'first-42'), (0, 1, "
                                 "'product_id=42', 'second-42'), (0, 2, 'product_id=42', "
                                 "'other-language-42')")
                : QStringLiteral("INSERT INTO oc_url_alias (query, keyword) VALUES "
                                 "('product_id=42', 'first-42'), ('product_id=42', 'second-42')"));
    TModelGetDataProduct model(&shop->ci);
    for (const char* field : {"product_id", "name", "keyword"})
        model.DataFields().Add(QString::fromUtf8(field));
    model.SetOrderByField(QStringLiteral("product_id"));
    model.RefreshQuery();
    // Two keyword rows of product 42 still make one row of the list: the first written.
    EXPECT_EQ(model.RecordCount(), Text(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt());
    EXPECT_EQ(ModelIds(model).count(QStringLiteral("42")), 1);
    ASSERT_TRUE(model.InstantLocateById(42, true));
    EXPECT_EQ(model.FieldAsString(QStringLiteral("keyword")), QStringLiteral("first-42"));
    // Every other product shows its own keyword, or none.
    const auto keywords = shop->connection.query(
        QStringLiteral("SELECT CAST(SUBSTRING(query, 12) AS UNSIGNED), keyword FROM %1 WHERE query "
                       "LIKE 'product_id=%'%2 AND query <> 'product_id=42'")
            .arg(table, storeAndLanguage));
    ASSERT_GT(keywords->rowCount(), 0);
    for (qsizetype r = 0; r < keywords->rowCount(); ++r) {
        if (!model.InstantLocateById(keywords->text(r, 0).toInt(), true))
            continue;
        EXPECT_EQ(model.FieldAsString(QStringLiteral("keyword")), keywords->text(r, 1))
            << "product " << keywords->text(r, 0).toStdString();
    }
}

// The window the list lives in: the shop's connection information for it.
class ListWindow : public QWidget, public ICiGetter {
public:
    explicit ListWindow(Shop& AShop) : FShop(AShop) { setLayout(new QVBoxLayout); }
    TConnectionInfoBase* ConnectionInfo() const override { return &FShop.ci; }
    TDisplayerProduct* Open()
    {
        delete FDisplayer;
        FDisplayer = MakeDisplayer<TDisplayerProduct>(this, this, QStringLiteral("ProductList"));
        layout()->addWidget(FDisplayer);
        return FDisplayer;
    }
    void Close()
    {
        delete FDisplayer;
        FDisplayer = nullptr;
    }

private:
    Shop& FShop;
    TDisplayerProduct* FDisplayer = nullptr;
};

QStringList GridIds(TDisplayerProduct& AList)
{
    QStringList ids;
    TTbGridModel& grid = AList.TbGrid()->GridView()->gridModel();
    for (int row = 0; row < grid.rowCount(); ++row)
        ids.append(grid.value(row, QStringLiteral("product_id")).toString());
    ids.sort();
    return ids;
}

TEST_P(ProductListTest, TheListFiltersByNestedCategoriesAndKeepsChosenAttributeColumns)
{
    ListWindow window(*shop);
    window.resize(900, 500);
    window.show();
    TDisplayerProduct* list = window.Open();
    ASSERT_NE(list->Filter(), nullptr);
    EXPECT_EQ(list->Filter()->GetCurrentFilter().FilterName,
        QStringLiteral("AssignedToSelectedAndNested"));

    TIdList selected;
    selected.Add(20);
    list->Link(&selected);
    list->RefreshData();
    // Category 20 and every category below it, from the shop's own paths.
    QStringList expected;
    const auto rows = shop->connection.query(QStringLiteral(
        "SELECT DISTINCT p2c.product_id FROM oc_product_to_category p2c JOIN oc_category_path cp "
        "ON cp.category_id = p2c.category_id WHERE cp.path_id = 20 ORDER BY 1"));
    for (qsizetype r = 0; r < rows->rowCount(); ++r)
        expected.append(rows->text(r, 0));
    expected.sort();
    const QStringList direct =
        Ids(QStringLiteral("SELECT product_id FROM oc_product_to_category WHERE category_id = 20"));
    ASSERT_GT(expected.size(), direct.size());  // the subcategories add products
    EXPECT_EQ(GridIds(*list), expected);

    list->Filter()->SetCurrentFilter(QStringLiteral("Assigned"));
    QStringList sortedDirect = direct;
    sortedDirect.sort();
    EXPECT_EQ(GridIds(*list), sortedDirect);

    // An attribute column chosen in the chooser is there again after a reopen.
    const QString key = QStringLiteral("attribute_%1")
                            .arg(shop->db
                                     .scalar(QStringLiteral("SELECT MIN(attribute_id) FROM "
                                                            "oc_attribute"))
                                     .toInt());
    list->FillColumnList(nullptr);
    EXPECT_TRUE(list->ColumnList()->ListedFields().contains(key));
    list->ColumnList()->SetChecked(key, true);
    list->ColumnList()->Hide();
    EXPECT_TRUE(list->AttributesColumnsSelected().contains(key));
    EXPECT_GE(list->TbGrid()->GridView()->GetColIdx(key), 0);
    window.Close();
    list = window.Open();
    EXPECT_TRUE(list->AttributesColumnsSelected().contains(key));
    EXPECT_GE(list->TbGrid()->GridView()->GetColIdx(key), 0);
    // Deleting the attribute removes its column at the next attribute change.
    Exec(QStringLiteral("DELETE FROM oc_attribute WHERE attribute_id = %1").arg(key.mid(10)));
    list->RefreshAttributeColumnsOnChange();
    EXPECT_LT(list->TbGrid()->GridView()->GetColIdx(key), 0);
    window.Close();
}

TEST_P(ProductListTest, TheStockStatusMakerAndTaxClassColumnsShowTheirNames)
{
    // The lookups read the main connection's rows: here, the test shop's.
    SetGlobalConnectionInfo(&shop->ci);
    struct Reset {
        ~Reset() { SetGlobalConnectionInfo(nullptr); }
    } reset;
    ListWindow window(*shop);
    window.resize(900, 500);
    window.show();
    TDisplayerProduct* list = window.Open();
    list->Filter()->SetCurrentFilter(QStringLiteral("All"));
    list->RefreshData();
    const auto expected = shop->connection.query(QStringLiteral(
        "SELECT p.product_id, ss.name, m.name, tc.title FROM oc_product p "
        "JOIN oc_stock_status ss ON ss.stock_status_id = p.stock_status_id AND ss.language_id = 1 "
        "JOIN oc_manufacturer m ON m.manufacturer_id = p.manufacturer_id "
        "JOIN oc_tax_class tc ON tc.tax_class_id = p.tax_class_id ORDER BY p.product_id LIMIT 1"));
    ASSERT_EQ(expected->rowCount(), 1);
    TTbGridModel& grid = list->TbGrid()->GridView()->gridModel();
    int row = 0;
    while (row < grid.rowCount()
        && grid.value(row, QStringLiteral("product_id")).toString() != expected->text(0, 0))
        ++row;
    ASSERT_LT(row, grid.rowCount());
    const struct {
        const char* field;
        int column;
    } cells[] = {{"stock_status_id", 1}, {"manufacturer_id", 2}, {"tax_class_id", 3}};
    for (const auto& cell : cells) {
        const int index = list->TbGrid()->GridView()->GetColIdx(QString::fromLatin1(cell.field));
        ASSERT_GE(index, 0) << cell.field;
        EXPECT_EQ(grid.data(grid.index(row, index)).toString(),
            QString(expected->text(0, cell.column))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&")))
            << cell.field;
    }
    window.Close();
}

// The text a list's cell shows.
QString CellText(TDisplayerProduct& AList, int ARow, const QString& AField)
{
    TTbGridModel& grid = AList.TbGrid()->GridView()->gridModel();
    const int column = grid.columnOfField(AField);
    return column < 0 ? QStringLiteral("<no column>")
                      : grid.data(grid.index(ARow, column), Qt::DisplayRole).toString();
}

int RowOf(TDisplayerProduct& AList, int AProductId)
{
    TTbGridModel& grid = AList.TbGrid()->GridView()->gridModel();
    for (int row = 0; row < grid.rowCount(); ++row)
        if (grid.value(row, QStringLiteral("product_id")).toInt() == AProductId)
            return row;
    return -1;
}

TEST_P(ProductListTest, TheListNamesClassesAndStatusesAndShowsTheKeyword)
{
    // The lookups are the main connection's.
    SetGlobalConnectionInfo(&shop->ci);
    const TScopeExit global([] { SetGlobalConnectionInfo(nullptr); });
    Exec(QStringLiteral("UPDATE oc_product SET manufacturer_id = (SELECT MIN(manufacturer_id) "
                        "FROM oc_manufacturer), tax_class_id = (SELECT MIN(tax_class_id) FROM "
                        "oc_tax_class) WHERE product_id = 42"));
    ListWindow window(*shop);
    window.resize(1200, 500);
    window.show();
    TDisplayerProduct* list = window.Open();
    list->Filter()->SetCurrentFilter(QStringLiteral("All"));
    const int row = RowOf(*list, 42);
    ASSERT_GE(row, 0);
    const QString product = QStringLiteral(" FROM oc_product p WHERE p.product_id = 42");
    struct Column {
        const char* field;
        QString expected;
    } columns[] = {
        {"manufacturer_id",
            Text(QStringLiteral("SELECT m.name FROM oc_manufacturer m JOIN oc_product p ON "
                                "p.manufacturer_id = m.manufacturer_id WHERE p.product_id = 42"))},
        {"tax_class_id",
            Text(QStringLiteral("SELECT t.title FROM oc_tax_class t JOIN oc_product p ON "
                                "p.tax_class_id = t.tax_class_id WHERE p.product_id = 42"))},
        {"stock_status_id",
            Text(QStringLiteral("SELECT s.name FROM oc_stock_status s JOIN oc_product p ON "
                                "p.stock_status_id = s.stock_status_id AND s.language_id = 1 WHERE "
                                "p.product_id = 42"))},
        {"keyword",
            Text(GetParam() == OpenCart::V3038
                    ? QStringLiteral("SELECT keyword FROM oc_seo_url WHERE query = "
                                     "'product_id=42' AND store_id = 0 AND language_id = 1")
                    : QStringLiteral(
                        "SELECT keyword FROM oc_url_alias WHERE query = 'product_id=42'"))},
    };
    for (const Column& c : columns) {
        SCOPED_TRACE(c.field);
        ASSERT_FALSE(c.expected.isEmpty());
        EXPECT_EQ(CellText(*list, row, QString::fromUtf8(c.field)), c.expected);
    }
    // The drop-down of a lookup cell lists the names and stores the id.
    TTbGridModel& grid = list->TbGrid()->GridView()->gridModel();
    const TTbGridColumn* manufacturer =
        grid.column(grid.columnOfField(QStringLiteral("manufacturer_id")));
    std::unique_ptr<QWidget> editor(manufacturer->properties()->createEditor(nullptr));
    manufacturer->properties()->setEditorValue(
        editor.get(), shop->db.scalar(QStringLiteral("SELECT manufacturer_id") + product));
    EXPECT_EQ(manufacturer->properties()->editorValue(editor.get()).toString(),
        Text(QStringLiteral("SELECT manufacturer_id") + product));
    // What a product is found by opens readable: the name of the current
    // language, the model and the SKU.
    for (const auto& [field, least] :
        {std::pair{"name__langfield_id_1", 300}, std::pair{"model", 100}, std::pair{"sku", 100}}) {
        const int column = grid.columnOfField(QString::fromLatin1(field));
        ASSERT_GE(column, 0) << field;
        EXPECT_GE(list->TbGrid()->GridView()->horizontalHeader()->sectionSize(column), least)
            << field;
    }
    // A picture of the list for a person to look at.
    const QString folder = qEnvironmentVariable("TB_TEST_OUTPUT_DIR");
    QDir().mkpath(folder);
    list->TbGrid()->GridView()->SetFocusedRow(row);
    window.layout()->activate();
    QCoreApplication::processEvents();
    const QString file = folder + QStringLiteral("/product-list-")
        + (GetParam() == OpenCart::V3038 ? QStringLiteral("3038") : QStringLiteral("2302"))
        + QStringLiteral(".png");
    EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
    window.Close();
}

TEST_P(ProductListTest, ThePageShowsWhileTheCountRunsAndNeitherWaits)
{
    ListWindow window(*shop);
    window.show();
    TDisplayerProduct* list = window.Open();
    list->Pagination()->SetRowsPerPage(2);
    list->Filter()->SetCurrentFilter(QStringLiteral("All"));
    ASSERT_TRUE(SpinUntil([&] { return !list->CountPending(); }));
    const int rows = Text(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt();
    EXPECT_EQ(list->TotalRowCount(), rows);
    EXPECT_EQ(
        list->Pagination()->TotalText(), QStringLiteral("Total %1 records are found").arg(rows));

    // Each statement waits a second on the server (a one-row table made once
    // per statement). A session of the test's own watches the server's
    // statements meanwhile: the page and the count must run at once.
    list->ModelGetData().SetOnBeforeBuildSQL([](TSelectSQLBuilder& ABuilder, TBuildSQLType AType) {
        if (AType != bstRefreshSQL)
            ABuilder.AddJoin(
                QStringLiteral("INNER JOIN (SELECT SLEEP(1) AS tb_s) AS tb_slow ON (1 = 1)"));
    });
    Exec(QStringLiteral("DELETE FROM oc_product WHERE product_id = 42"));
    std::atomic<bool> watching{true};
    std::atomic<int> mostAtOnce{0};
    std::thread watcher([&, options = shop->connection.options()] {
        TMySqlConnection session;
        session.connect(options);
        while (watching) {
            const auto running = session.query(QStringLiteral(
                "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                "AND INFO LIKE '%tb_slow%' AND INFO NOT LIKE '%PROCESSLIST%'"));
            mostAtOnce = std::max(mostAtOnce.load(), running->text(0, 0).toInt());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const TScopeExit stopWatching([&] {
        watching = false;
        watcher.join();
    });
    list->RefreshData();
    // The page is there, its count not yet: it comes through the event loop.
    EXPECT_EQ(list->TbGrid()->GridView()->gridModel().rowCount(), 2);
    EXPECT_TRUE(list->CountPending());
    EXPECT_EQ(list->TotalRowCount(), -1);
    ASSERT_TRUE(SpinUntil([&] { return !list->CountPending(); }));
    EXPECT_EQ(mostAtOnce.load(), 2) << "the page and the count ran one after the other";
    EXPECT_EQ(list->TotalRowCount(), rows - 1);
    EXPECT_EQ(list->Pagination()->PageCount(), (rows - 1 + 1) / 2);
    list->ModelGetData().SetOnBeforeBuildSQL({});

    // A newer refresh's count answers; the one it overtook is dropped.
    list->RefreshData();
    Exec(QStringLiteral("DELETE FROM oc_product WHERE product_id = 40"));
    list->RefreshData();
    ASSERT_TRUE(SpinUntil([&] { return !list->CountPending(); }));
    EXPECT_EQ(list->TotalRowCount(), rows - 2);
    window.Close();
}

TEST_P(ProductListTest, TheListReadsAnchorsAfterItsCountAndADeepPageWalksFromThem)
{
    AddProducts();
    ListWindow window(*shop);
    window.show();
    TDisplayerProduct* list = window.Open();
    TModelGetDataProduct& model = list->ModelGetData();
    model.SetReadsBesideCount({3, 6, 1000});
    list->Pagination()->SetRowsPerPage(2);
    list->Filter()->SetCurrentFilter(QStringLiteral("All"));
    ASSERT_TRUE(
        SpinUntil([&] { return !list->CountPending() && !list->ReadsBesideCountPending(); }));
    const int rows = Text(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt();
    EXPECT_EQ(list->TotalRowCount(), rows);
    // On the first page sorted by the date nothing is read beside the count.
    EXPECT_EQ(model.KnownPageAnchors(), 0);
    EXPECT_EQ(model.KnownUnnamedCount(), -1);
    // Pages through the page box hold the plain statement's rows: the first
    // deep one walked from the start, and the anchors (in the list's own
    // order, the newest first) read after its count serve the others.
    for (const int page : {7, 12, 2, 18}) {
        SCOPED_TRACE(page);
        list->Pagination()->PageNumberTyped(page);
        ASSERT_TRUE(
            SpinUntil([&] { return !list->CountPending() && !list->ReadsBesideCountPending(); }));
        ASSERT_EQ(model.PageNumber(), page);
        EXPECT_EQ(model.KnownPageAnchors(), (rows + 2) / 3);
        const QString plain = model.GetPlainPageSql();
        EXPECT_EQ(ModelIds(model), Ids(plain));
    }
    // A product added: the next refresh finds another count and reads the
    // anchors again, the pages after it are the plain ones once more.
    shop->connection.execute(QStringLiteral(
        "INSERT INTO oc_product (product_id, model, date_added) VALUES (1, 'new', NOW())"));
    list->RefreshData();
    ASSERT_TRUE(
        SpinUntil([&] { return !list->CountPending() && !list->ReadsBesideCountPending(); }));
    EXPECT_EQ(list->TotalRowCount(), rows + 1);
    for (const int page : {9, 16}) {
        SCOPED_TRACE(page);
        list->Pagination()->PageNumberTyped(page);
        ASSERT_TRUE(
            SpinUntil([&] { return !list->CountPending() && !list->ReadsBesideCountPending(); }));
        EXPECT_EQ(ModelIds(model), Ids(model.GetPlainPageSql()));
    }
    window.Close();
}

TEST_P(ProductListTest, AFirstDisplayOfTenThousandAndOneProductsPagesBy300)
{
    // 10001 more products in category 20, so the first count of the list
    // (every row on one page) decides for pages.
    Exec(QStringLiteral("SET SESSION sql_mode = ''"));  // as the shop's own sessions run
    Exec(QStringLiteral("CREATE TEMPORARY TABLE tb_digits (n INT NOT NULL PRIMARY KEY)"));
    Exec(QStringLiteral("INSERT INTO tb_digits VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)"));
    Exec(QStringLiteral("CREATE TEMPORARY TABLE tb_numbers (n INT NOT NULL PRIMARY KEY)"));
    Exec(QStringLiteral(
        "INSERT INTO tb_numbers SELECT a.n + 10 * b.n + 100 * c.n + 1000 * d.n + 10000 * e.n "
        "FROM tb_digits a, tb_digits b, tb_digits c, tb_digits d, tb_digits e "
        "WHERE a.n + 10 * b.n + 100 * c.n + 1000 * d.n + 10000 * e.n < 10001"));
    Exec(QStringLiteral("INSERT INTO oc_product (product_id, model, status, date_added) SELECT "
                        "100000 + n, CONCAT('M', n), 1, NOW() FROM tb_numbers"));
    Exec(QStringLiteral("INSERT INTO oc_product_to_category (product_id, category_id) SELECT "
                        "100000 + n, 20 FROM tb_numbers"));
    ListWindow window(*shop);
    window.show();
    TDisplayerProduct* list = window.Open();
    ASSERT_EQ(list->Pagination()->RowsPerPage(), 0);
    TIdList selected;
    selected.Add(20);
    list->Link(&selected);
    list->RefreshData();
    ASSERT_TRUE(SpinUntil(
        [&] { return !list->CountPending() && list->Pagination()->RowsPerPage() == 300; }));
    ASSERT_TRUE(SpinUntil([&] { return !list->CountPending(); }));
    EXPECT_EQ(list->ModelGetData().RecordCount(), 300);
    EXPECT_GT(list->TotalRowCount(), 10000);
    // Only the first display: every row again stays every row.
    list->Pagination()->SetRowsPerPage(0);
    list->Pagination()->RowsPerPageChanged();
    ASSERT_TRUE(SpinUntil([&] { return !list->CountPending(); }));
    EXPECT_EQ(list->Pagination()->RowsPerPage(), 0);
    EXPECT_EQ(list->TbGrid()->GridView()->gridModel().rowCount(), list->TotalRowCount());
    window.Close();
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, ProductListTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace

}  // namespace tb
