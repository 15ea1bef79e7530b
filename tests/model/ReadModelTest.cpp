// Read models on the test server: statement texts, paging, record counts,
// id and date filters, lookups and refreshes.

#include "ProductTestModel.h"
#include "support/ModelTestSupport.h"

#include "model/OCStoreLanguages.h"

#include <gtest/gtest.h>

namespace tb {

using tb::modeltest::ProductTestModel;
using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

// A 3.0 shop with 230 products of its own (ids 1..230), model "M<id>",
// added on consecutive days from 2024-01-01, named "Product <id>" in
// language 1.
class ReadModelTest : public ::testing::Test {
protected:
    // Replaces the shop's own products with a fixed set, so the tests can work out ids, dates and
    // counts by arithmetic.
    void SetUp() override
    {
        shop = std::make_unique<Shop>(OpenCart::V3038);
        auto& db = shop->db;
        // Without strict mode the server fills columns that have no default by itself, so the
        // inserts below can name just the columns the tests use.
        db.exec(QStringLiteral("SET SESSION sql_mode = ''"));
        db.exec(QStringLiteral("DELETE FROM oc_product"));
        db.exec(QStringLiteral("DELETE FROM oc_product_description"));
        // Product n is dated n - 1 days after 2024-01-01: product 1 on that day, product 32 on
        // 2024-02-01 and product 60 on 2024-02-29. The period tests rely on this.
        db.exec(QStringLiteral(
            "INSERT INTO oc_product (product_id, model, date_added) "
            "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 230) "
            "SELECT n, CONCAT('M', n), '2024-01-01' + INTERVAL (n - 1) DAY FROM s"));
        db.exec(
            QStringLiteral("INSERT INTO oc_product_description (product_id, language_id, name) "
                           "SELECT product_id, 1, CONCAT('Product ', product_id) FROM oc_product"));
    }

    // Walks the cursor over all loaded rows and leaves it at the end, so a caller has to move it
    // again before reading fields.
    QList<int> ModelIds(ProductTestModel& model)
    {
        QList<int> ids;
        for (model.First(); !model.Eof(); model.Next())
            ids.append(model.GetId().toInt());
        return ids;
    }

    // The models in the tests point into this shop's ci. They are locals of the test bodies, so
    // they are gone before the fixture releases the shop.
    std::unique_ptr<Shop> shop;
};

}  // namespace

TEST_F(ReadModelTest, PageThreeOfFiftyRowsHasTheFixedStatementAndTheServersRows)
{
    ProductTestModel model(&shop->ci);
    model.SetRowsPerPage(50);
    model.SetPageNumber(3);
    model.SetOrderByField(QStringLiteral("product_id"));
    // Page 3 of 50 rows skips (3 - 1) * 50 = 100 rows, hence LIMIT 100,50 and the ids 101 to 150
    // below. The text is available before any row is loaded.
    EXPECT_EQ(model.GetMainSql(),
        QStringLiteral(
            "SELECT t.`product_id`,t.`model`,pd1.`name` AS `name` FROM `oc_product` AS t "
            "LEFT JOIN `oc_product_description` AS pd1 ON (t.`product_id` = "
            "pd1.`product_id`) AND (pd1.`language_id` = 1) ORDER BY `product_id` "
            "LIMIT 100,50;"));
    model.RefreshQuery();
    ASSERT_EQ(model.RecordCount(), 50);
    QList<int> expected;
    for (int id = 101; id <= 150; ++id)
        expected.append(id);
    EXPECT_EQ(ModelIds(model), expected);
    // ModelIds left the cursor behind the last row.
    model.First();
    EXPECT_EQ(model.FieldAsString(QStringLiteral("name")), QStringLiteral("Product 101"));
    EXPECT_EQ(model.FieldAsString(QStringLiteral("model")), QStringLiteral("M101"));
}

TEST_F(ReadModelTest, EveryPageSizeAndPageGivesTheMatchingSliceOfRows)
{
    struct Case {
        int rowsPerPage;
        int page;
        int firstId;  // 0: no rows
        int count;
    };
    // The first id is (page - 1) * rowsPerPage + 1. For 7 rows on page 33 that is 225, and 6 rows
    // are left up to 230.
    const Case cases[] = {
        {0, 0, 1, 230},  // no paging: every row
        {0, 5, 1, 230},
        {1, 1, 1, 1},
        {1, 230, 230, 1},
        {1, 231, 0, 0},
        {7, 0, 1, 7},  // page 0: the negative offset is left out
        {7, 2, 8, 7},
        {7, 33, 225, 6},  // the last page is short
        {50, 1, 1, 50},
        {50, 5, 201, 30},
        {50, 6, 0, 0},
        {1000, 1, 1, 230},
    };
    // One model serves all the cases, so a limit or offset kept from the case before would show up
    // as wrong rows.
    ProductTestModel model(&shop->ci);
    model.SetOrderByField(QStringLiteral("product_id"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rowsPerPage << " rows, page " << c.page);
        model.SetRowsPerPage(c.rowsPerPage);
        model.SetPageNumber(c.page);
        model.RefreshQuery();
        QList<int> expected;
        for (int i = 0; i < c.count; ++i)
            expected.append(c.firstId + i);
        EXPECT_EQ(ModelIds(model), expected);
        // The total ignores paging: page 6 of 50 rows is empty and still reports 230.
        EXPECT_EQ(model.AllPagesRecordCount(), 230);
    }
}

TEST_F(ReadModelTest, RecordCountIsTheServersCountOfTheFilteredRows)
{
    ProductTestModel model(&shop->ci);
    // Page and order are set on purpose: neither may find its way into the count statement checked
    // below.
    model.SetRowsPerPage(10);
    model.SetPageNumber(2);
    model.SetOrderByField(QStringLiteral("name"));
    model.FilterByPeriod().Start = QDateTime(QDate(2024, 2, 1), QTime(15, 30));
    model.FilterByPeriod().Finish = QDateTime(QDate(2024, 2, 29), QTime(8, 0));
    model.FilterBySearch().AddSearchField(QStringLiteral("name"));
    // The star at the end asks for names that begin with the text, and the lower case still has to
    // match "Product".
    model.FilterBySearch().SetSearchText(QStringLiteral("product 3*"));
    model.FilterBySearch().SetWordsSearchMode(wsmExactPhrase);

    const QString countSql = model.BuildSQL(bstRecordCountSQL);
    EXPECT_TRUE(countSql.startsWith(QStringLiteral("SELECT COUNT(*) FROM (SELECT NULL FROM")));
    EXPECT_TRUE(countSql.endsWith(QStringLiteral(") AS rec_count;")));
    EXPECT_FALSE(countSql.contains(QStringLiteral("ORDER BY")));
    EXPECT_FALSE(countSql.contains(QStringLiteral("LIMIT")));
    // The join has to stay in the count, because the search looks at the joined name.
    EXPECT_TRUE(countSql.contains(QStringLiteral("LEFT JOIN `oc_product_description` AS pd1")));

    // The whole of February (a start in the afternoon and a finish in the
    // morning still take whole days): products 32 to 60, of which 32..39
    // start with "Product 3".
    const int expected = shop->db
                             .scalar(QStringLiteral(
                                 "SELECT COUNT(*) FROM oc_product p JOIN oc_product_description d "
                                 "ON d.product_id = p.product_id AND d.language_id = 1 "
                                 "WHERE p.date_added >= '2024-02-01' AND p.date_added < "
                                 "'2024-03-01' AND d.name LIKE 'product 3%'"))
                             .toInt();
    // Checks the test data itself before the model is measured against it. Products 3, 30 and 31
    // also match the text but are dated in January.
    EXPECT_EQ(expected, 8);
    EXPECT_EQ(model.AllPagesRecordCount(), expected);

    // The model counts anew after a changed filter, without a RefreshQuery in between. Products 40
    // to 49 all lie in February.
    model.FilterBySearch().SetSearchText(QStringLiteral("product 4*"));
    EXPECT_EQ(model.AllPagesRecordCount(), 10);  // 40..49
    // An empty period lifts the date limit, which lets in product 4, dated 2024-01-04.
    model.FilterByPeriod() = {};
    EXPECT_EQ(model.AllPagesRecordCount(), 11);  // 4 and 40..49
}

TEST_F(ReadModelTest, IdFiltersKeepOrDropTheirRowsOnTheServer)
{
    struct Case {
        QList<int> ids;
        bool positive;
        bool force;
        QString condition;  // "" when the filter does not apply
        int rows;
    };
    // The unbroken run 1 to 12 is expected as one BETWEEN and the lone 20 as an IN list, 13 ids in
    // all. The negated filter swaps OR for AND and keeps the other 217 rows.
    const QList<int> run = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20};
    // The -3 is dropped from its list. An empty list does nothing unless forced; then the positive
    // filter matches no row and the negative one every row, both through a NULL test on the key.
    const Case cases[] = {
        {run, true, false,
            QStringLiteral("(t.`product_id` IN (20) OR (t.`product_id` BETWEEN 1 AND 12))"), 13},
        {run, false, false,
            QStringLiteral(
                "(t.`product_id` NOT IN (20) AND (t.`product_id` NOT BETWEEN 1 AND 12))"),
            230 - 13},
        {{5, -3, 7}, true, false, QStringLiteral("(t.`product_id` IN (5,7))"), 2},
        {{}, true, true, QStringLiteral("ISNULL(t.`product_id`)"), 0},
        {{}, false, true, QStringLiteral("NOT ISNULL(t.`product_id`)"), 230},
        {{}, true, false, QString(), 230},
    };
    ProductTestModel model(&shop->ci);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        // The model is shared by the cases, so the ids of the case before have to go first.
        model.FilterByIds().Reset();
        for (int id : c.ids)
            model.FilterByIds().IdList().Add(id);
        model.FilterByIds().SetIsPositive(c.positive);
        model.FilterByIds().SetForce(c.force);
        const QString sql = model.GetMainSql();
        if (c.condition.isEmpty())
            EXPECT_FALSE(sql.contains(QStringLiteral("WHERE")));
        else
            EXPECT_TRUE(sql.contains(QStringLiteral("WHERE ") + c.condition)) << sql.toStdString();
        // The text alone would not prove the filter, so the same rows are also counted on the page
        // and over all pages.
        model.RefreshQuery();
        EXPECT_EQ(model.RecordCount(), c.rows);
        EXPECT_EQ(model.AllPagesRecordCount(), c.rows);
    }
}

TEST_F(ReadModelTest, LoadedTextsAreDecodedAndLocalEditsNeverReachTheServer)
{
    shop->db.exec(QStringLiteral(
        "UPDATE oc_product_description SET name = 'Fish &amp; Chips &lt;b&gt; &#65;' "
        "WHERE product_id = 7"));
    ProductTestModel model(&shop->ci);
    // Loads the single product 7 in place of a page.
    model.RefreshQueryWithId(7);
    ASSERT_EQ(model.RecordCount(), 1);
    // Named and numeric entities are both decoded, &#65; becoming "A", while the server keeps the
    // encoded text, as the query further down shows.
    EXPECT_EQ(model.FieldAsString(QStringLiteral("name")), QStringLiteral("Fish & Chips <b> A"));
    // Changes the loaded row only; the server's model is still M7 afterwards.
    model.SetFieldValue(QStringLiteral("model"), QStringLiteral("edited"));
    EXPECT_EQ(model.FieldAsString(QStringLiteral("model")), QStringLiteral("edited"));
    EXPECT_EQ(shop->db
                  .scalar(QStringLiteral("SELECT name FROM oc_product_description WHERE "
                                         "product_id = 7"))
                  .toString(),
        QStringLiteral("Fish &amp; Chips &lt;b&gt; &#65;"));
    EXPECT_EQ(shop->db.scalar(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 7"))
                  .toString(),
        QStringLiteral("M7"));

    // The one-row refresh reads the row again, decoded as well.
    shop->db.exec(QStringLiteral("UPDATE oc_product SET model = 'M&amp;7' WHERE product_id = 7"));
    // The row read again replaces the local "edited".
    model.RefreshRecord();
    EXPECT_EQ(model.FieldAsString(QStringLiteral("model")), QStringLiteral("M&7"));
    // The one-row statement takes the id as a bound parameter and not as a number in the text.
    EXPECT_TRUE(model.BuildSQL(bstRefreshSQL)
                    .contains(QStringLiteral("WHERE t.`product_id` = :product_id")));
}

TEST_F(ReadModelTest, LookupsCursorAndAccessorsOnTheLoadedPage)
{
    ProductTestModel model(&shop->ci);
    // Page 2 of 20 rows holds the products 21 to 40 once the order is back on the product id,
    // ascending.
    model.SetRowsPerPage(20);
    model.SetPageNumber(2);
    model.SetOrderByField(QStringLiteral("no_such_column"));  // ignored: not a data column
    EXPECT_FALSE(model.GetMainSql().contains(QStringLiteral("ORDER BY")));
    model.SetOrderByField(QStringLiteral("model"));
    model.SetOrderByDescending(true);
    EXPECT_TRUE(model.GetMainSql().contains(QStringLiteral("ORDER BY `model` DESC")));
    model.SetOrderByField(QStringLiteral("product_id"));
    model.SetOrderByDescending(false);
    model.RefreshQuery();

    // With true the cursor ends on the row found, which is why M30 can be read right after. Lookup
    // by id needs no enabling, unlike the lookup by fields below.
    EXPECT_TRUE(model.InstantLocateById(30, true));
    EXPECT_EQ(model.FieldAsString(QStringLiteral("model")), QStringLiteral("M30"));
    EXPECT_FALSE(model.InstantLocateById(3, true));  // on page 1, not loaded
    EXPECT_FALSE(model.InstantLocate({QStringLiteral("M25")}, true));  // never enabled
    // Enabled after the rows are loaded, so the lookup has to cover the rows already there.
    model.EnableInstantLocate({QStringLiteral("model")});
    EXPECT_TRUE(model.InstantLocate({QStringLiteral("M25")}, true));
    EXPECT_EQ(model.GetId().toInt(), 25);
    EXPECT_TRUE(model.IdIsActive(QStringLiteral("25")));  // texts compared
    EXPECT_TRUE(model.IdIsActive(25));
    // An unknown column raises no error: it reads as an invalid variant, as the caller's default
    // or as an empty text.
    EXPECT_EQ(model.GetFieldValue(QStringLiteral("missing")), QVariant());
    EXPECT_EQ(model.FieldAsIntDef(QStringLiteral("missing"), -7), -7);
    EXPECT_EQ(model.FieldAsString(QStringLiteral("missing")), QString());
    // The page has 20 records, so 21 is refused. Record 20 is product 20 + 20 = 40.
    EXPECT_FALSE(model.GoToRecNo(21));
    EXPECT_TRUE(model.GoToRecNo(20));
    EXPECT_EQ(model.GetId().toInt(), 40);

    // A refresh rebuilds the lookups for the new rows.
    model.SetPageNumber(1);
    model.RefreshQuery();
    EXPECT_TRUE(model.InstantLocateById(3, false));
    EXPECT_TRUE(model.InstantLocate({QStringLiteral("M3")}, false));
    // Product 25 was on page 2 and must no longer be found.
    EXPECT_FALSE(model.InstantLocate({QStringLiteral("M25")}, false));
}

TEST_F(ReadModelTest, SubscribedChangesRefreshTheModel)
{
    ProductTestModel model(&shop->ci);
    model.SetRowsPerPage(5);
    model.SetPageNumber(1);
    model.RefreshQuery();
    model.SubscribeForChanges({3});
    model.SubscribeForChanges({4});  // only the second set stays
    // Deleted behind the model's back, so only a refresh can make it notice.
    shop->db.exec(QStringLiteral("DELETE FROM oc_product WHERE product_id = 1"));
    PubSubEntityChange()->PublishNow({3});
    EXPECT_TRUE(model.InstantLocateById(1, false));  // not refreshed
    PubSubEntityChange()->PublishNow({4});
    // Nothing waits between the publication and this check, so the refresh has to happen within
    // PublishNow.
    EXPECT_FALSE(model.InstantLocateById(1, false));
    // Another product has moved up to fill the page.
    EXPECT_EQ(model.RecordCount(), 5);
}

TEST(FilterBySearch, SavedTextRestoresEveryProperty)
{
    TFilterBySearch saved;
    saved.SetName(QStringLiteral("Red things"));
    // Equals sign, quotes, backslash and percent sign have to survive saving and loading
    // unchanged.
    saved.SetSearchText(QStringLiteral("red = \"shoe\"\\ 50%"));
    saved.SetWordsSearchMode(wsmExactMatch);
    saved.SetAllFieldsMatch(true);
    saved.SetSearchFields(
        {QStringLiteral("name"), QStringLiteral("model"), QStringLiteral("name")});
    TFilterBySearch loaded;
    EXPECT_TRUE(loaded.LoadFromString(saved.SaveToString()));
    EXPECT_EQ(loaded.Name(), saved.Name());
    EXPECT_EQ(loaded.SearchText(), saved.SearchText());
    EXPECT_EQ(loaded.WordsSearchMode(), wsmExactMatch);
    EXPECT_TRUE(loaded.AllFieldsMatch());
    // The field named twice comes back once, and the names come back in alphabetical order.
    EXPECT_EQ(
        loaded.SearchFields(), (QStringList{QStringLiteral("model"), QStringLiteral("name")}));

    TFilterBySearch bad;
    // The exclamation mark and the space are no base64 characters, so the text is refused.
    EXPECT_FALSE(bad.LoadFromString(QStringLiteral("not base64!")));
    TFilterBySearch unnamed;
    unnamed.SetSearchText(QStringLiteral("x"));
    // This text comes from SaveToString itself and is still refused, because the filter has no
    // name.
    EXPECT_FALSE(bad.LoadFromString(unnamed.SaveToString()));
}

// Rows appended, inserted and deleted in memory: the server never sees
// them, and every lookup still finds each row at its place, also the rows
// whose record numbers an insertion or deletion moved.
TEST_F(ReadModelTest, LocalEditsKeepEveryLookupInStep)
{
    ProductTestModel model(&shop->ci);
    model.SetRowsPerPage(5);
    model.SetPageNumber(1);
    model.SetOrderByField(QStringLiteral("product_id"));
    EXPECT_TRUE(model.InstantLocateValue({QStringLiteral("1")}).isNull());  // never enabled
    // Adding a value is refused as long as the value lookup is not enabled.
    EXPECT_FALSE(model.AddToInstantLocateValue({QStringLiteral("1")}, 1));
    EXPECT_TRUE(model.GetInstantLocateMultiValues({QStringLiteral("m1")}).isEmpty());
    model.EnableInstantLocate({QStringLiteral("model")});  // before the rows are there
    model.RefreshQuery();
    // The lookup by model was enabled before the refresh, these two after it, so filling during a
    // load and filling from loaded rows are both covered.
    model.EnableInstantLocateValue(
        {QStringLiteral("product_id")}, QStringLiteral("model"), QStringLiteral("none"));
    model.EnableInstantLocateMultiValue({QStringLiteral("name")}, QString());  // record numbers
    EXPECT_TRUE(model.InstantLocate({QStringLiteral(" m3 ")}, true));  // trimmed, case folded
    EXPECT_EQ(model.GetId().toInt(), 3);

    // Fills and posts the row that Insert or Append has just opened, so one of them has to come
    // first.
    auto add = [&](int AId) {
        model.GetField(QStringLiteral("product_id"))->setValue(AId);
        model.GetField(QStringLiteral("model"))->setValue(QStringLiteral("M%1").arg(AId));
        model.GetField(QStringLiteral("name"))->setValue(QStringLiteral("Product %1").arg(AId));
        model.Post();
    };
    // The inserted row takes record 3 and pushes product 3 to 4. With the appended row the order
    // becomes 1, 2, 900, 3, 4, 5, 901.
    ASSERT_TRUE(model.GoToRecNo(3));
    model.Insert();  // before product 3
    add(900);
    model.Append();
    add(901);
    ASSERT_EQ(model.RecordCount(), 7);

    const struct {
        const char* model;
        int id;
        int recNo;
    } found[] = {{"M1", 1, 1}, {"M900", 900, 3}, {"M3", 3, 4}, {"M5", 5, 6}, {"M901", 901, 7}};
    for (const auto& f : found) {
        SCOPED_TRACE(f.model);
        ASSERT_TRUE(model.InstantLocate({QString::fromLatin1(f.model)}, true));
        EXPECT_EQ(model.GetId().toInt(), f.id);
        EXPECT_EQ(model.DataSet().Data().recNo(), f.recNo);
        EXPECT_EQ(model.InstantLocateValueEx({f.id}).toString(), QString::fromLatin1(f.model));
        // The key is written in lower case while the name starts with a capital, so this lookup
        // folds case too.
        EXPECT_EQ(model.GetInstantLocateMultiValues({QStringLiteral("product %1").arg(f.id)}),
            QList<qint32>{f.recNo});
        // Moves away from the row so that the lookup by id has to bring the cursor back itself.
        model.First();
        ASSERT_TRUE(model.InstantLocateById(f.id, true));
        EXPECT_EQ(model.DataSet().Data().recNo(), f.recNo);
    }

    // Removing record 2 moves every later row up by one: product 3 goes from 4 to 3 and product
    // 901 from 7 to 6.
    ASSERT_TRUE(model.InstantLocate({QStringLiteral("M2")}, true));
    model.Delete();
    EXPECT_FALSE(model.InstantLocate({QStringLiteral("M2")}, false));
    EXPECT_FALSE(model.InstantLocateById(2, false));
    // A key that is gone gives the default passed when the lookup was enabled.
    EXPECT_EQ(model.InstantLocateValue({QStringLiteral("2")}).toString(), QStringLiteral("none"));
    ASSERT_TRUE(model.InstantLocate({QStringLiteral("M3")}, true));
    EXPECT_EQ(model.DataSet().Data().recNo(), 3);
    EXPECT_EQ(model.GetInstantLocateMultiValues({QStringLiteral("Product 901")}), QList<qint32>{6});

    // An insertion cancelled leaves nothing behind.
    model.Insert();
    model.GetField(QStringLiteral("model"))->setValue(QStringLiteral("M999"));
    model.Cancel();
    EXPECT_EQ(model.RecordCount(), 6);
    // The row never posted must not have entered the lookup.
    EXPECT_FALSE(model.InstantLocate({QStringLiteral("M999")}, false));

    // Values added by hand, once per key.
    EXPECT_TRUE(model.AddToInstantLocateValue({QStringLiteral("77")}, QStringLiteral("x")));
    // The second value for a key is refused and the first one stays, as the next line shows.
    EXPECT_FALSE(model.AddToInstantLocateValue({QStringLiteral("77")}, QStringLiteral("y")));
    EXPECT_EQ(model.InstantLocateValue({QStringLiteral("77")}).toString(), QStringLiteral("x"));
    model.DeleteValueLocateValue({QStringLiteral("77")});
    EXPECT_EQ(model.InstantLocateValue({QStringLiteral("77")}).toString(), QStringLiteral("none"));

    // The server still has all 230 products. The one match below is M2, deleted only locally; 900
    // and 901 were never written.
    EXPECT_EQ(shop->db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt(), 230);
    EXPECT_EQ(shop->db
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE product_id "
                                         "IN (900, 901) OR model = 'M2'"))
                  .toInt(),
        1);
    // A refresh gives the server's rows and rebuilds every lookup on them.
    model.RefreshQuery();
    EXPECT_FALSE(model.InstantLocate({QStringLiteral("M900")}, false));
    EXPECT_TRUE(model.InstantLocate({QStringLiteral("M2")}, false));
    // Product 3 is back at record 3, so no number shifted by the local edits has stayed behind.
    EXPECT_EQ(model.GetInstantLocateMultiValues({QStringLiteral("Product 3")}), QList<qint32>{3});
}

TEST_F(ReadModelTest, AValueSetOrReadAgainLandsOnTheCurrentRecordAfterLocalInsertsAndDeletes)
{
    ProductTestModel model(&shop->ci);
    model.SetRowsPerPage(5);
    model.SetPageNumber(1);
    model.SetOrderByField(QStringLiteral("product_id"));
    model.RefreshQuery();
    // Finds the row by a plain scan, independent of the lookups, and puts the cursor back so that
    // the caller's current record stays current. An id that is not loaded gives an empty text.
    auto modelOf = [&](int AId) {
        const qsizetype position = model.DataSet().Data().recNo();
        QString text;
        for (model.First(); !model.Eof(); model.Next())
            if (model.GetId().toInt() == AId)
                text = model.FieldAsString(QStringLiteral("model"));
        model.DataSet().Data().setRecNo(position);
        return text;
    };
    // Leaves the cursor on the row when it is found, and behind the last row when it is not.
    auto goTo = [&](int AId) {
        for (model.First(); !model.Eof(); model.Next())
            if (model.GetId().toInt() == AId)
                return true;
        return false;
    };

    // A local row before product 3 and one after the last: the record
    // numbers no longer match the rows as they were read.
    ASSERT_TRUE(model.GoToRecNo(3));
    model.Insert();
    model.GetField(QStringLiteral("product_id"))->setValue(900);
    model.GetField(QStringLiteral("model"))->setValue(QStringLiteral("M900"));
    model.Post();
    model.Append();
    model.GetField(QStringLiteral("product_id"))->setValue(901);
    model.GetField(QStringLiteral("model"))->setValue(QStringLiteral("M901"));
    model.Post();

    ASSERT_TRUE(goTo(4));
    // Product 4 was read as the fourth row but is now record 5. Its neighbours 3 and 5 are checked
    // as well, since a value written by the old number would land on one of them.
    model.SetFieldValue(QStringLiteral("model"), QStringLiteral("set here"));
    EXPECT_EQ(modelOf(4), QStringLiteral("set here"));
    EXPECT_EQ(modelOf(3), QStringLiteral("M3"));
    EXPECT_EQ(modelOf(5), QStringLiteral("M5"));

    // Product 1 deleted here as well.
    ASSERT_TRUE(goTo(1));
    model.Delete();

    shop->db.exec(
        QStringLiteral("UPDATE oc_product SET model = 'read again' WHERE product_id = 2"));
    // With product 1 gone, product 2 has moved from record 2 to 1, so the row read again must
    // follow the current record and not the place it was loaded at.
    ASSERT_TRUE(goTo(2));
    model.RefreshRecord();
    EXPECT_EQ(model.GetId().toInt(), 2);
    EXPECT_EQ(modelOf(2), QStringLiteral("read again"));
    EXPECT_EQ(modelOf(3), QStringLiteral("M3"));
    EXPECT_EQ(modelOf(900), QStringLiteral("M900"));
    EXPECT_TRUE(model.InstantLocateById(2, false));

    // A row edited here and a row added here take the values as well.
    ASSERT_TRUE(goTo(5));
    model.Edit();
    model.GetField(QStringLiteral("model"))->setValue(QStringLiteral("edited"));
    model.Post();
    shop->db.exec(QStringLiteral("UPDATE oc_product SET model = 'server 5' WHERE product_id = 5"));
    // The server's value wins over the local edit, even though that edit was posted.
    model.RefreshRecord();
    EXPECT_EQ(modelOf(5), QStringLiteral("server 5"));
    // Product 901 never came from the server, so there is no loaded row behind it to write to.
    ASSERT_TRUE(goTo(901));
    model.SetFieldValue(QStringLiteral("model"), QStringLiteral("local 901"));
    EXPECT_EQ(modelOf(901), QStringLiteral("local 901"));
    EXPECT_EQ(modelOf(4), QStringLiteral("set here"));
    // Setting a field stays local here too.
    EXPECT_EQ(shop->db.scalar(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 4"))
                  .toString(),
        QStringLiteral("M4"));
}

TEST_F(ReadModelTest, ALookupOverAMissingColumnFindsNothingAndBreaksNoRefresh)
{
    ProductTestModel model(&shop->ci);
    model.SetRowsPerPage(5);
    // Both lookups are enabled before any row is loaded, so it is the refresh that first meets the
    // unknown column.
    model.EnableInstantLocate({QStringLiteral("no_such_column")});
    model.EnableInstantLocateValue(
        {QStringLiteral("product_id")}, QStringLiteral("no_such_column"), -1);
    EXPECT_NO_THROW(model.RefreshQuery());
    EXPECT_EQ(model.RecordCount(), 5);
    // Rows without the column must not be filed under an empty key either.
    EXPECT_FALSE(model.InstantLocate({QString()}, false));
    // The key column exists but the value column does not, so the answer is the default of -1.
    EXPECT_EQ(model.InstantLocateValue({QStringLiteral("1")}).toInt(), -1);
    model.Append();
    model.GetField(QStringLiteral("product_id"))->setValue(500);
    // Posting a new row updates the lookups as well, a second path on which the unknown column
    // must do no harm.
    EXPECT_NO_THROW(model.Post());
}

}  // namespace tb
