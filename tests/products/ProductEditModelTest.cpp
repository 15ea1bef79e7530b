// The product edit model on both shop fixtures: loading every child table
// of a product, edits of one and of several products, new products, and
// deletes; every outcome is read back from the server.
#include "support/ModelTestSupport.h"

#include "db/ConnectionSetup.h"
#include "shopmodel/ModelEditDataProduct.h"
#include "shopmodel/ModelGetDataSetting.h"
#include "support/ProductTables.h"

#include <gtest/gtest.h>

#include <memory>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

// Drives the product edit model as an editor would and checks the result with SQL on the same
// shop. SetUp builds the shop, gives product 42 a download and a filter, and only then creates the
// model. A test loads products with StartEditing or begins one with Insert, changes fields through
// the model and its child models, and calls Post, which writes the changes; Delete works from the
// id list alone. Child models have a current row, so reads and edits depend on where the last move
// or insert left it.
class ProductEditModelTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        // Must come first: Exec and the model both work through this shop.
        shop = std::make_unique<Shop>(GetParam());
        // The fixtures have no downloads and no filters.
        Exec("INSERT INTO oc_download (download_id, filename, mask, date_added) "
             "VALUES (7, 'manual.pdf.x', 'manual.pdf', NOW()), (8, 'b.zip.x', 'b.zip', NOW())");
        Exec("INSERT INTO oc_download_description (download_id, language_id, name) "
             "VALUES (7, 1, 'Manual'), (8, 1, 'Drivers')");
        // Only download 7 is assigned and 8 is not, so the download list has two rows whose
        // DF_assigned values add up to 1.
        Exec("INSERT INTO oc_product_to_download (product_id, download_id) VALUES (42, 7)");
        Exec("INSERT INTO oc_filter_group (filter_group_id, sort_order) VALUES (3, 1)");
        Exec("INSERT INTO oc_filter_group_description (filter_group_id, language_id, name) "
             "VALUES (3, 1, 'Size')");
        Exec("INSERT INTO oc_filter (filter_id, filter_group_id, sort_order) "
             "VALUES (11, 3, 1), (12, 3, 2)");
        Exec("INSERT INTO oc_filter_description (filter_id, language_id, filter_group_id, name) "
             "VALUES (11, 1, 3, 'Small'), (12, 1, 3, 'Large')");
        // Filter 11 is attached and 12 is left out, so a correct load shows one filter row and not
        // both.
        Exec("INSERT INTO oc_product_filter (product_id, filter_id) VALUES (42, 11)");
        // The program's own session settings (not strict).
        FixSQLModeIfNeed(shop->connection, true);
        // Runs after the raw inserts and before the model is created, so that the model starts
        // from the shop with these rows in it.
        shop->Reinitialize();
        model.reset(TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(&shop->ci));
    }

    void Exec(const char* ASQL) { shop->db.exec(QString::fromUtf8(ASQL)); }
    int Int(const QString& ASQL) { return shop->db.scalar(ASQL).toInt(); }
    QString Text(const QString& ASQL) { return shop->db.scalar(ASQL).toString(); }

    // The model hands the language part back through a reference parameter. The result stays null
    // if nothing is assigned, and callers use it unchecked, so pass a language the shop has.
    TModelEditDataProductLang* Lang(int ALanguage) const
    {
        TModelEditDataProductLang* lang = nullptr;
        model->GetLanguageModel(ALanguage, lang);
        return lang;
    }
    // The sum of a column over the loaded rows of a child.
    static int Sum(TSharedModelEditDataBase& AModel, const QString& AField)
    {
        // Walks the data set itself, because GetFieldValue reads the current row. For DF_assigned,
        // which is 0 or 1, the sum is the number of ticked rows.
        TDataSet& data = AModel.DataSet().Data();
        int sum = 0;
        for (data.first(); !data.eof(); data.next())
            sum += AModel.GetFieldValue(AField).toInt();
        // Leaves the child on its first row; the row that was current before the call is not
        // restored.
        data.first();
        return sum;
    }
    static int Rows(TSharedModelEditDataBase& AModel)
    {
        return int(AModel.DataSet().Data().recordCount());
    }

    std::unique_ptr<Shop> shop;
    // Declared after shop, so it is destroyed first, while the shop->ci it was created with still
    // exists.
    std::unique_ptr<TModelEditDataProduct> model;
};

TEST_P(ProductEditModelTest, LoadingAProductReadsEveryChildTable)
{
    model->StartEditing(42, false);
    EXPECT_EQ(model->GetFieldValue(QStringLiteral("model")).toString(),
        Text(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 42")));
    // The name as typed; the shop stores it escaped.
    ASSERT_EQ(Text(QStringLiteral("SELECT name FROM oc_product_description WHERE product_id = 42 "
                                  "AND language_id = 1")),
        QStringLiteral("Apple Cinema 30&quot;"));
    const QString name = QStringLiteral("Apple Cinema 30\"");
    EXPECT_EQ(model->ProductCaption(), name);
    // The editor's caption is the name, not "Selected Record".
    EXPECT_EQ(model->GetRecordCaption(), name);

    // One child table to compare: its row count and, where flag is set, the sum of one column. A
    // flag needs its flagSql; a null rowsSql means the row count is the number of stores.
    struct Case {
        const char* child;
        TSharedModelEditDataBase* model;
        const char* rowsSql;
        const char* flag;  // a column summed over the rows, or null
        const char* flagSql;
    };
    // The default store has id 0 and no row in oc_store, hence the extra one: with one row in the
    // table the lists show two stores.
    const int stores = Int(QStringLiteral("SELECT COUNT(*) FROM oc_store")) + 1;
    // Two kinds of child are mixed here. Options, specials, images and the like hold only the
    // product's own rows. Categories, rewards, downloads, stores and layouts list everything the
    // shop has to offer, and a column tells what belongs to the product. Attributes count distinct
    // ids because the languages of one attribute share a row.
    const Case cases[] = {
        {"options", model->Options(),
            "SELECT COUNT(*) FROM oc_product_option WHERE product_id = 42", nullptr, nullptr},
        {"option values", model->Values(),
            "SELECT COUNT(*) FROM oc_product_option_value v JOIN oc_option_value ov "
            "ON ov.option_value_id = v.option_value_id WHERE v.product_id = 42",
            nullptr, nullptr},
        {"specials", model->Special(),
            "SELECT COUNT(*) FROM oc_product_special WHERE product_id = 42", nullptr, nullptr},
        {"images", model->Image(), "SELECT COUNT(*) FROM oc_product_image WHERE product_id = 42",
            nullptr, nullptr},
        {"discounts", model->Discount(),
            "SELECT COUNT(*) FROM oc_product_discount WHERE product_id = 42", nullptr, nullptr},
        {"categories", model->Category(), "SELECT COUNT(*) FROM oc_category", "DF_assigned",
            "SELECT COUNT(*) FROM oc_product_to_category WHERE product_id = 42"},
        {"rewards", model->Reward(), "SELECT COUNT(*) FROM oc_customer_group", "points",
            "SELECT SUM(points) FROM oc_product_reward WHERE product_id = 42"},
        {"attributes", model->Attribute(),
            "SELECT COUNT(DISTINCT attribute_id) FROM oc_product_attribute WHERE product_id = 42",
            nullptr, nullptr},
        {"filters", model->Filter(), "SELECT COUNT(*) FROM oc_product_filter WHERE product_id = 42",
            nullptr, nullptr},
        {"downloads", model->Download(), "SELECT COUNT(*) FROM oc_download", "DF_assigned",
            "SELECT COUNT(*) FROM oc_product_to_download WHERE product_id = 42"},
        {"related", model->Related(),
            "SELECT COUNT(*) FROM oc_product_related WHERE product_id = 42", nullptr, nullptr},
        {"stores", model->Stores(), nullptr, "DF_assigned",
            "SELECT COUNT(*) FROM oc_product_to_store WHERE product_id = 42"},
        {"layouts", model->Layout(), nullptr, "DF_ExistsInDb",
            "SELECT COUNT(*) FROM oc_product_to_layout WHERE product_id = 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.child);
        const int rows = c.rowsSql ? Int(QString::fromUtf8(c.rowsSql)) : stores;
        EXPECT_EQ(Rows(*c.model), rows);
        if (c.flag) {
            // If the product has no rewards, SUM gives NULL, which Int turns into 0, the same as a
            // list whose points are all 0.
            EXPECT_EQ(Sum(*c.model, QString::fromUtf8(c.flag)), Int(QString::fromUtf8(c.flagSql)));
        }
    }
    // Without options the comparison above would also hold as 0 against 0, so this makes sure
    // there was something to load.
    EXPECT_GT(Rows(*model->Options()), 0);
    EXPECT_EQ(Rows(*model->Filter()), 1);
    // The name comes from the filter's group, two tables away from the product's own filter row.
    EXPECT_EQ(model->Filter()->GetFieldValue(QStringLiteral("filter_group_name")).toString(),
        QStringLiteral("Size"));
    // The default store heads the store and layout lists.
    model->Stores()->DataSet().Data().first();
    EXPECT_EQ(model->Stores()->GetFieldValue(QStringLiteral("store_id")).toInt(), 0);
    EXPECT_EQ(model->Stores()->GetFieldValue(QStringLiteral("name")).toString(),
        QStringLiteral("Default"));
    // Still the row of the default store, to which product 42 belongs.
    EXPECT_EQ(model->Stores()->GetFieldValue(QStringLiteral("DF_assigned")).toInt(), 1);
    // Nothing was changed by loading.
    EXPECT_FALSE(model->GetModified());
}

TEST_P(ProductEditModelTest, TwoProductsGetTheirOwnNewOptionsAndValues)
{
    // Each value has to belong to the option it is added under, 5 here and 2 below, since the
    // check joins values to options on option_id.
    const int value1 = Int(QStringLiteral("SELECT MIN(option_value_id) FROM oc_option_value "
                                          "WHERE option_id = 5"));
    const int value2 = Int(QStringLiteral("SELECT MAX(option_value_id) FROM oc_option_value "
                                          "WHERE option_id = 2"));
    // Ids from here on are new. The checks use this limit to tell added rows from those the
    // fixture had.
    const int nextOption =
        Int(QStringLiteral("SELECT MAX(product_option_id) + 1 FROM oc_product_option"));
    // Both products are edited as one: each change below is made once and must reach 30 and 40.
    model->SetIdList({30, 40});
    model->StartEditing();
    Lang(1)->SetFieldValue(QStringLiteral("name"), QStringLiteral("Both"));
    const struct {
        int option;
        int value;
    } added[] = {{5, value1}, {2, value2}};
    for (const auto& a : added) {
        // The option comes first, as the value inserted next belongs to the current option. The
        // value is not told its option_id or product_option_id here; the query below proves the
        // model filled them in.
        model->Options()->InsertRecord();
        model->Options()->SetFieldValue(QStringLiteral("option_id"), a.option);
        model->Values()->InsertRecord();
        model->Values()->SetFieldValue(QStringLiteral("option_value_id"), a.value);
        model->Values()->SetFieldValue(QStringLiteral("quantity"), 3);
    }
    model->Post();

    for (int product : {30, 40}) {
        SCOPED_TRACE(product);
        EXPECT_EQ(Text(QStringLiteral("SELECT name FROM oc_product_description "
                                      "WHERE product_id = %1 AND language_id = 1")
                           .arg(product)),
            QStringLiteral("Both"));
        for (const auto& a : added) {
            // The join accepts a value only if its option row is of the same product and the same
            // option. A value of product 40 hanging on an option row of product 30 would give 0.
            EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_product_option_value v "
                                         "JOIN oc_product_option o ON o.product_option_id = "
                                         "v.product_option_id AND o.product_id = v.product_id "
                                         "AND o.option_id = v.option_id WHERE v.product_id = %1 "
                                         "AND v.option_value_id = %2 AND o.option_id = %3 "
                                         "AND o.product_option_id >= %4 AND v.quantity = 3")
                              .arg(product)
                              .arg(a.value)
                              .arg(a.option)
                              .arg(nextOption)),
                1);
        }
    }
    // Two products times two options make four rows, each with an id of its own; sharing option
    // rows between the products would leave two.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(DISTINCT product_option_id) FROM oc_product_option "
                                 "WHERE product_option_id >= %1")
                      .arg(nextOption)),
        4);
    // Again two times two: a value written under both new options would raise this above four.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_product_option_value "
                                 "WHERE product_option_id >= %1")
                      .arg(nextOption)),
        4);
}

TEST_P(ProductEditModelTest, NewRowIdsAreTakenAtThePostNotWhenTheRowWasAdded)
{
    // Counted before the other writer adds its two rows, so the last check can tell that both
    // survived.
    const int before =
        Int(QStringLiteral("SELECT COUNT(*) FROM oc_product_special WHERE product_id = 40"));
    model->StartEditing(42, false);
    // The new row lives only in the model until the post, so its final id is still open.
    model->Special()->InsertRecord();
    model->Special()->SetFieldValue(QStringLiteral("customer_group_id"), 1);
    model->Special()->SetFieldValue(QStringLiteral("price"), 12.5);
    // Another writer takes the next ids meanwhile.
    Exec("INSERT INTO oc_product_special (product_id, customer_group_id, priority, price, "
         "date_start, date_end) VALUES (40, 1, 1, 1, '2024-01-01', '2024-02-01'), "
         "(40, 1, 1, 2, '2024-01-01', '2024-02-01')");
    // Say the next free id was 100 when the row was added. The other writer now holds 100 and 101,
    // so a number fixed back then would clash, while one taken now is 102.
    ASSERT_NO_THROW(model->Post());
    EXPECT_EQ(
        Int(QStringLiteral(
            "SELECT COUNT(*) FROM oc_product_special WHERE product_id = 42 AND price = 12.5")),
        1);
    // The post must add its own row without replacing either of those written meanwhile.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_product_special WHERE product_id = 40")),
        before + 2);
}

TEST_P(ProductEditModelTest, RewardsSpecialDatesAndEscapedNames)
{
    // Starts the product with no reward rows, so that the zero points read below come from a
    // customer group without a row.
    Exec("DELETE FROM oc_product_reward WHERE product_id = 42");
    model->StartEditing(42, false);
    TModelEditDataProductReward& reward = *model->Reward();
    // Reward rows are found by customer group id. Group 1 is in the list even though the product
    // has no reward for it.
    ASSERT_TRUE(reward.GoToId(1));
    EXPECT_EQ(reward.GetFieldValue(QStringLiteral("points")).toInt(), 0);
    reward.SetFieldValue(QStringLiteral("points"), 5);

    model->Special()->InsertRecord();
    model->Special()->SetFieldValue(QStringLiteral("customer_group_id"), 1);
    // The start is set before the end. An end earlier than the start is moved up to it: 1 May is
    // typed and 10 May is read back.
    model->Special()->SetFieldValue(QStringLiteral("date_start"), QDate(2024, 5, 10));
    model->Special()->SetFieldValue(QStringLiteral("date_end"), QDate(2024, 5, 1));
    EXPECT_EQ(
        model->Special()->GetFieldValue(QStringLiteral("date_end")).toDate(), QDate(2024, 5, 10));

    // Holds an ampersand, quotes and angle brackets, the characters that are stored as entities.
    const QString typed = QStringLiteral("A&\"B\"<b>");
    Lang(1)->SetFieldValue(QStringLiteral("name"), typed);
    Lang(1)->SetFieldValue(QStringLiteral("description"), typed);

    // Only builds the SQL text so that its order can be looked at; the changes stay pending and
    // Post writes them below.
    const QString sql = model->Applier().GetSQL(model->GetChanges());
    // The reward is written as a delete followed by an insert. The other way round, the delete
    // could take away the row just written.
    const qsizetype deleteAt = sql.indexOf(QStringLiteral("DELETE FROM `oc_product_reward`"));
    const qsizetype insertAt = sql.indexOf(QStringLiteral("INSERT INTO `oc_product_reward`"));
    // indexOf gives -1 when the text is missing, so this proves the DELETE is there, and the next
    // line then proves the INSERT is too.
    EXPECT_GE(deleteAt, 0) << sql.toStdString();
    EXPECT_GT(insertAt, deleteAt) << sql.toStdString();
    model->Post();

    EXPECT_EQ(Int(QStringLiteral("SELECT points FROM oc_product_reward "
                                 "WHERE product_id = 42 AND customer_group_id = 1")),
        5);
    EXPECT_EQ(Text(QStringLiteral("SELECT date_end FROM oc_product_special "
                                  "WHERE product_id = 42 AND date_start = '2024-05-10'")),
        QStringLiteral("2024-05-10"));
    // Each character is escaped exactly once. Escaping an already escaped text again would turn
    // &quot; into &amp;quot;.
    EXPECT_EQ(Text(QStringLiteral("SELECT name FROM oc_product_description "
                                  "WHERE product_id = 42 AND language_id = 1")),
        QStringLiteral("A&amp;&quot;B&quot;&lt;b&gt;"));
    // The description too, as the shop's admin stores its HTML.
    EXPECT_EQ(Text(QStringLiteral("SELECT description FROM oc_product_description "
                                  "WHERE product_id = 42 AND language_id = 1")),
        QStringLiteral("A&amp;&quot;B&quot;&lt;b&gt;"));

    // Points back to 0 delete the row.
    model->StartEditing(42, true);
    ASSERT_TRUE(model->Reward()->GoToId(1));
    model->Reward()->SetFieldValue(QStringLiteral("points"), 0);
    model->Post();
    // The count covers all groups of the product: its other reward rows were deleted at the start,
    // so the row of group 1 was the only one.
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM oc_product_reward WHERE product_id = 42")), 0);
}

TEST_P(ProductEditModelTest, EditsThatCancelOutWriteNothing)
{
    model->StartEditing(42, false);
    // A category ticked and unticked again, a special added and deleted.
    const int category = Int(
        QStringLiteral("SELECT MIN(category_id) FROM oc_category WHERE category_id NOT IN "
                       "(SELECT category_id FROM oc_product_to_category WHERE product_id = 42)"));
    // The category was picked from those the product is not in, so its tick starts at 0 and the
    // two changes below end where they began.
    ASSERT_TRUE(model->Category()->GoToId(category));
    model->Category()->SetFieldValue(QStringLiteral("DF_assigned"), 1);
    model->Category()->SetFieldValue(QStringLiteral("DF_assigned"), 0);
    model->Special()->InsertRecord();
    model->Special()->SetFieldValue(QStringLiteral("price"), 3);
    // The row never reached the database, so dropping it must leave neither an INSERT nor a DELETE
    // behind.
    model->Special()->DeleteRecord();
    EXPECT_TRUE(model->GetChanges().isEmpty());

    // Deleting an option deletes its values with it.
    TDataSet& options = model->Options()->DataSet().Data();
    options.first();
    // Read before the delete, since afterwards the row is gone and the queries below still need
    // its id.
    const int option = model->Options()->GetFieldValue(QStringLiteral("product_option_id")).toInt();
    // The option must have values to begin with, or finding none after the post would say nothing
    // about the model.
    ASSERT_GT(Int(QStringLiteral("SELECT COUNT(*) FROM oc_product_option_value "
                                 "WHERE product_option_id = %1")
                      .arg(option)),
        0);
    // Only the option is deleted here; the test never touches the Values model, so removing the
    // values is left to the product model.
    model->Options()->DeleteRecord();
    model->Post();
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_product_option "
                                 "WHERE product_option_id = %1")
                      .arg(option)),
        0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_product_option_value "
                                 "WHERE product_option_id = %1")
                      .arg(option)),
        0);
}

TEST_P(ProductEditModelTest, ANewProductWritesItsModelNameDatesAndDefaultStore)
{
    // The id the new product is expected to get: if the highest is 49, this is 50. It has to be
    // read before the insert.
    const int next = Int(QStringLiteral("SELECT MAX(product_id) + 1 FROM oc_product"));
    const TIntList categories{20, 28};
    // Given before Insert, this list decides the categories of the new product. The list itself
    // lives until the end of the test, past the post.
    model->Link(&categories);
    model->Insert(-1);
    ASSERT_TRUE(model->IsInserting());
    // Nothing has been typed, so all values checked below are the ones the model supplies itself.
    model->Post();

    EXPECT_EQ(Text(QStringLiteral("SELECT model FROM oc_product WHERE product_id = %1").arg(next)),
        QStringLiteral("New Model"));
    // One count covers three things: the row exists, it was added within the last hour, and both
    // dates are equal, as for a product not changed since.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE product_id = %1 AND "
                                 "date_added > NOW() - INTERVAL 1 HOUR AND date_modified = "
                                 "date_added")
                      .arg(next)),
        1);
    // Joining both fields lets one comparison check them; the title starts out the same as the
    // name.
    EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT(name, '|', meta_title) FROM "
                                  "oc_product_description WHERE product_id = %1")
                       .arg(next)),
        QStringLiteral("New Product|New Product"));
    // The whole list is compared, so the result "0" means the default store and no other.
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(store_id) FROM oc_product_to_store "
                                  "WHERE product_id = %1")
                       .arg(next)),
        QStringLiteral("0"));
    // Ordered inside GROUP_CONCAT because row order is otherwise not fixed; the ids are those
    // passed to Link.
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(category_id ORDER BY category_id) FROM "
                                  "oc_product_to_category WHERE product_id = %1")
                       .arg(next)),
        QStringLiteral("20,28"));
}

TEST_P(ProductEditModelTest, DeletingAProductRemovesItsRowsFromEveryProductTable)
{
    // Here 42 stands in related_id, so a delete that looked only at product_id would leave this
    // row.
    Exec("INSERT INTO oc_product_related (product_id, related_id) VALUES (30, 42)");
    Exec("INSERT INTO oc_product_recurring (product_id, recurring_id, customer_group_id) "
         "VALUES (42, 1, 1)");
    Exec("INSERT INTO oc_coupon_product (coupon_id, product_id) VALUES (4, 42)");
    Exec("INSERT INTO oc_product_to_layout (product_id, store_id, layout_id) VALUES (42, 0, 1)");
    // The table 1.5 has beside the others; an order keeps what it sold.
    test::AddProductProfileTable(shop->db, 42);
    // An order line naming the product. It is the one row here that must outlive the delete.
    Exec("INSERT INTO oc_order_product (order_id, product_id, name, model, quantity, reward) "
         "VALUES (9, 42, 'Sold', 'S-1', 1, 0)");
    // The tables have changed since SetUp, so the shop is read again and a new model replaces the
    // one created before.
    shop->Reinitialize();
    model.reset(TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(&shop->ci));
    const bool seoUrl = GetParam() == OpenCart::V3038;
    // The two shop versions keep their URL keywords in different tables, but both mark the product
    // with the text product_id=42 in the query column.
    const QString seoTable = seoUrl ? QStringLiteral("oc_seo_url") : QStringLiteral("oc_url_alias");
    ASSERT_GT(
        Int(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE query = 'product_id=42'").arg(seoTable)),
        0);
    // Makes sure the product is spread over at least 15 tables before the delete, so the empty
    // list afterwards carries weight.
    ASSERT_GE(test::ProductTablesWithRowsOf(shop->db, 42).size(), 15);
    const int products = Int(QStringLiteral("SELECT COUNT(*) FROM oc_product"));

    // Delete takes its products from the id list; no StartEditing is needed.
    model->SetIdList({42});
    ASSERT_TRUE(model->Delete()) << model->LastError().toStdString();

    // The same helper that found the tables before must now find none, which also covers the
    // profile table added above.
    EXPECT_EQ(test::ProductTablesWithRowsOf(shop->db, 42), QStringList());
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM oc_coupon_product WHERE product_id = 42")), 0);
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE query = 'product_id=42'").arg(seoTable)),
        0);
    // Exactly one product is gone, so the delete was not wider than the id list.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_product")), products - 1);
    // The URL table still has rows for other things; only those of product 42 were to go.
    EXPECT_GT(Int(QStringLiteral("SELECT COUNT(*) FROM %1").arg(seoTable)), 0);
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM oc_order_product WHERE product_id = 42")), 1);
}

TEST_P(ProductEditModelTest, ANewProductTakesTheShopsDefaultsUnlessTheUserSetThem)
{
    // The fixtures name a weight and a length class but no stock status;
    // where the store names none the shop's form sends the first of its
    // list: "2-3 Days" (6), "Gram" (2), "Centimeter" (1).
    const struct {
        const char* name;
        const char* settings;  // run before, or null
        int store;  // the store the program works on
        int user[3];  // stock status, weight and length class the user chose (0: none)
        // In the second case stock status 7 comes from store 0, weight class 5 from store 1 ahead
        // of the fixture's 1, and length class 1 from the fixture, giving 7, 5, 1.
        int expected[3];
    } cases[] = {
        {"the fixture's settings", nullptr, -1, {}, {6, 1, 1}},
        {"settings of store 0 and of the store worked on",
            "INSERT INTO oc_setting (store_id, code, `key`, value, serialized) VALUES "
            "(0, 'config', 'config_stock_status_id', '7', 0), "
            "(1, 'config', 'config_weight_class_id', '5', 0)",
            1, {}, {7, 5, 1}},
        {"the user's choice", nullptr, -1, {8, 6, 3}, {8, 6, 3}},
        {"no settings",
            "DELETE FROM oc_setting WHERE `key` IN ('config_stock_status_id', "
            "'config_weight_class_id', 'config_length_class_id')",
            -1, {}, {6, 2, 1}},
    };
    // The order must match the user and expected arrays, which are read with the same index.
    const char* fields[] = {"stock_status_id", "weight_class_id", "length_class_id"};
    // The cases share one database, so their order matters: settings added by the second are still
    // there for the third, where the user's choice has to win over them, and the last removes the
    // keys for all stores.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.settings)
            Exec(c.settings);
        // The settings as the program reads them when it connects.
        TOCCartSettings::GetInstance(model.get()).Model().RefreshQuery();
        // The settings and the active store must both be in place before Insert, as the defaults
        // depend on them.
        shop->ci.SetActiveStoreId(c.store);
        model->Insert(-1);
        // The id is known as soon as the product is begun and is kept to find the row after the
        // post.
        const int id = model->Id().toInt();
        Lang(1)->SetFieldValue(QStringLiteral("name"), QStringLiteral("Desk Lamp"));
        model->SetFieldValue(QStringLiteral("model"), QStringLiteral("DL-1"));
        model->SetFieldValue(QStringLiteral("price"), 19.5);
        // A 0 means the user left the field alone, so it is not set at all; writing the 0 would
        // count as a choice and hide the default.
        for (int i = 0; i < 3; ++i)
            if (c.user[i] != 0)
                model->SetFieldValue(QString::fromLatin1(fields[i]), c.user[i]);
        model->Post();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Int(QStringLiteral("SELECT %1 FROM oc_product WHERE product_id = %2")
                              .arg(QString::fromLatin1(fields[i]))
                              .arg(id)),
                c.expected[i])
                << fields[i];
        // The date was not set above, so the model has to fill in the current day itself.
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE product_id = %1 AND "
                                     "date_available = CURDATE()")
                          .arg(id)),
            1);
    }
}

// The meta title a new product starts with follows the name typed, as the
// shop's own form would have it typed; one the user set stays.
TEST_P(ProductEditModelTest, ANewProductsMetaTitleFollowsItsNameUnlessTheUserSetIt)
{
    // The three cases are a name alone, which the title copies; a name and a title, which stay
    // apart; and a title alone, where the name keeps its default.
    const struct {
        const char* name;  // typed, or null
        const char* metaTitle;  // typed, or null
        const char* stored;  // name|meta title
    } cases[] = {
        {"Desk Lamp", nullptr, "Desk Lamp|Desk Lamp"},
        {"Desk Lamp", "Lamps for the desk", "Desk Lamp|Lamps for the desk"},
        {nullptr, "Lamps for the desk", "New Product|Lamps for the desk"},
    };
    for (const auto& c : cases) {
        // The same model is used for all cases; each Insert begins another product with fresh
        // defaults.
        model->Insert(-1);
        const int id = model->Id().toInt();
        // A null leaves the field untouched, which differs from typing an empty text.
        if (c.name)
            Lang(1)->SetFieldValue(QStringLiteral("name"), QString::fromUtf8(c.name));
        if (c.metaTitle)
            Lang(1)->SetFieldValue(QStringLiteral("meta_title"), QString::fromUtf8(c.metaTitle));
        model->Post();
        EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT(name, '|', meta_title) FROM "
                                      "oc_product_description WHERE product_id = %1 AND "
                                      "language_id = 1")
                           .arg(id)),
            QString::fromUtf8(c.stored))
            << c.stored;
    }
}

TEST_P(ProductEditModelTest, RelatedProductsAreLinkedBothWays)
{
    // The rows of a link: "a>b" for a row of a naming b as related.
    auto links = [this](int A, int B) {
        // Both directions come back in one string, lowest product first: "30>33,33>30" for a full
        // link and "30>33" for half of one. With no rows GROUP_CONCAT gives NULL, which reads as
        // an empty string.
        return Text(QStringLiteral(
            "SELECT GROUP_CONCAT(CONCAT(product_id, '>', related_id) ORDER BY product_id) FROM "
            "oc_product_related WHERE (product_id = %1 AND related_id = %2) OR (product_id = %2 "
            "AND related_id = %1)")
                        .arg(A)
                        .arg(B));
    };
    // Call it with the smaller id first, since the rows from the query are ordered by product_id.
    auto both = [](int A, int B) { return QStringLiteral("%1>%2,%2>%1").arg(A).arg(B); };
    // A one-way link written before: the new link replaces it.
    Exec("INSERT INTO oc_product_related (product_id, related_id) VALUES (30, 33)");

    // Edits 33, while the old one-way row belongs to 30. The post therefore has to deal with a row
    // stored under the other product.
    model->StartEditing(33, false);
    model->Related()->InsertRecord(30, QString());
    model->Related()->InsertRecord(43, QString());
    model->Post();
    // Each direction appears once, so the row that was there before was not doubled.
    EXPECT_EQ(links(30, 33), both(30, 33));
    EXPECT_EQ(links(33, 43), both(33, 43));

    // Removing the link removes it from both products.
    model->StartEditing(33, true);
    // Goes to the link by the related product's id; DeleteRecord then removes the current row.
    ASSERT_TRUE(model->Related()->GoToId(43));
    model->Related()->DeleteRecord();
    model->Post();
    EXPECT_EQ(links(33, 43), QString());
    // Only the link to 43 was removed, so the one to 30 must still be complete.
    EXPECT_EQ(links(30, 33), both(30, 33));

    // A new product, and two products edited at once.
    model->Insert(-1);
    // The new product's id is needed for the row stored under 40, which points back to it.
    const int added = model->Id().toInt();
    model->Related()->InsertRecord(40, QString());
    model->Post();
    EXPECT_EQ(links(40, added), both(40, added));
    // One added link must become four rows here: 30 and 31 each to 47, and 47 back to both.
    model->SetIdList({30, 31});
    model->StartEditing();
    model->Related()->InsertRecord(47, QString());
    model->Post();
    EXPECT_EQ(links(30, 47), both(30, 47));
    EXPECT_EQ(links(31, 47), both(31, 47));

    // A deleted product leaves no link on either side.
    model->SetIdList({47});
    ASSERT_TRUE(model->Delete()) << model->LastError().toStdString();
    // Looks for 47 in either column, so a leftover row of 30 or 31 would be counted as well.
    EXPECT_EQ(Int(QStringLiteral(
                  "SELECT COUNT(*) FROM oc_product_related WHERE 47 IN (product_id, related_id)")),
        0);
    // A link between two other products is not touched by the delete.
    EXPECT_EQ(links(30, 33), both(30, 33));
}

TEST_P(ProductEditModelTest, AttributeTextsAreWrittenPerLanguage)
{
    Exec("INSERT INTO oc_language (language_id, name, code, locale, image, directory, "
         "sort_order, status) VALUES (4, 'Deutsch', 'de-de', 'de', 'de.png', 'german', 2, 1)");
    // The model from SetUp was created when the shop lacked language 4. Both steps are repeated so
    // that the new one has a text field for it.
    shop->Reinitialize();
    model.reset(TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(&shop->ci));
    model->StartEditing(42, false);
    TModelEditDataProductAttribute& attributes = *model->Attribute();
    ASSERT_GT(Rows(attributes), 0);
    // Taken from the current row, the same one the two texts below are written to.
    const int attribute = attributes.GetFieldValue(QStringLiteral("attribute_id")).toInt();
    // One attribute row carries a text field for each language, and the suffix is the language id.
    attributes.SetFieldValue(QStringLiteral("text__langfield_id_1"), QStringLiteral("eins"));
    attributes.SetFieldValue(QStringLiteral("text__langfield_id_4"), QStringLiteral("zwei"));
    const QString sql = model->Applier().GetSQL(model->GetChanges());
    // One row edited in two languages gives two statements, one for each table row, and none for
    // the attributes left alone.
    EXPECT_EQ(sql.count(QStringLiteral("INSERT INTO `oc_product_attribute`")), 2)
        << sql.toStdString();
    // Language 4 is new and has no row for this product yet. With this clause the same statement
    // inserts a missing row or updates one already there.
    EXPECT_EQ(sql.count(QStringLiteral("ON DUPLICATE KEY UPDATE")), 2) << sql.toStdString();
    model->Post();
    // Language id and text are joined and sorted by language, so swapped texts would show as
    // "1zwei,4eins".
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(language_id, text) ORDER BY "
                                  "language_id) FROM oc_product_attribute WHERE product_id = 42 "
                                  "AND attribute_id = %1")
                       .arg(attribute)),
        QStringLiteral("1eins,4zwei"));
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, ProductEditModelTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // The names end up in the test names, where gtest allows only letters, digits and
        // underscores, so the versions are written without dots.
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace

}  // namespace tb
