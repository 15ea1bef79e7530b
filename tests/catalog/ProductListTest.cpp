// The product list on both shop fixtures: the read model's computed
// columns and joins, its pages (a deep page has the rows and the order of
// the plain statement), and the list window offscreen with its category
// filter and attribute columns.
#include "model/ModelTestSupport.h"

#include "catalog/DisplayerProduct.h"
#include "db/ConnectionSetup.h"
#include "foundation/IdList.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "ui/ColumnList.h"

#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

class ProductListTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam());
        FixSQLModeIfNeed(shop->connection, true);
        // Every test starts from nothing stored.
        for (const char* key : {"ProductListColumnList", "ProductListAttributesColumnsSelected",
                 "TDisplayerProductPagination", "TDisplayerProductFilter"})
            shop->profile->SetCustomSetting(QString::fromLatin1(key), {});
    }
    void Exec(const QString& ASQL) { shop->db.exec(ASQL); }
    QString Text(const QString& ASQL) { return shop->db.scalar(ASQL).toString(); }
    // The ids of a statement's rows, in order.
    QStringList Ids(const QString& ASQL)
    {
        QStringList ids;
        const auto rows = shop->connection.query(ASQL);
        const int column = rows->fieldIndex(u"product_id");
        for (qsizetype r = 0; r < rows->rowCount(); ++r)
            ids.append(rows->text(r, column));
        return ids;
    }
    static QStringList ModelIds(TModelGetDataProduct& AModel)
    {
        QStringList ids;
        for (AModel.First(); !AModel.Eof(); AModel.Next())
            ids.append(AModel.FieldAsString(QStringLiteral("product_id")));
        return ids;
    }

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
    TModelGetDataProduct model(&shop->ci);
    for (const char* field : {"product_id", "name", "price", "df_special_price", "model"})
        model.DataFields().Add(QString::fromUtf8(field));
    const int rows = Text(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt();
    model.SetRowsPerPage(4);
    EXPECT_EQ(model.AllPagesRecordCount(), rows);
    TIntList categories{20, 28};
    model.SetCategoryFilter(categories, true);
    EXPECT_EQ(model.AllPagesRecordCount(),
        Text(QStringLiteral("SELECT COUNT(DISTINCT product_id) FROM oc_product_to_category "
                            "WHERE category_id IN (20, 28)"))
            .toInt());
    model.ClearCategoryFilter();
    struct Case {
        const char* order;
        bool descending;
    };
    const Case cases[] = {{"name", false}, {"price", true}, {"product_id", false},
        {"df_special_price", false}, {"", false}};
    for (const Case& c : cases) {
        model.SetOrderByField(QString::fromUtf8(c.order));
        model.SetOrderByDescending(c.descending);
        for (int page = 1; page <= (rows + 3) / 4 + 1; ++page) {
            SCOPED_TRACE(QStringLiteral("%1 page %2")
                             .arg(QString::fromUtf8(c.order))
                             .arg(page)
                             .toStdString());
            model.SetPageNumber(page);
            const QString plain = model.GetPlainPageSql();
            model.RefreshQuery();
            EXPECT_EQ(ModelIds(model), Ids(plain));
            if (page > 1) {
                EXPECT_TRUE(model.GetMainSql().contains(QStringLiteral("tb_page")));
            }
        }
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

INSTANTIATE_TEST_SUITE_P(BothFixtures, ProductListTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace

}  // namespace tb
