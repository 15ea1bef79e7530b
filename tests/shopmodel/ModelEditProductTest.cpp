// The older product writer on both shop fixtures: a delete leaves no row of
// the deleted products in any product table (links from other products and
// SEO keywords too), while the rows of a kept product stay; an attribute
// row's id enters its statement only as an integer; the clearing
// statements refuse ids that are no numbers.

#include "shopmodel/ModelEditProduct.h"
#include "db/DataOperator.h"
#include "foundation/Exception.h"
#include "foundation/FakeServices.h"
#include "model/OCConnectionInfo.h"
#include "support/StoreConnectionTestSupport.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

using namespace Qt::StringLiterals;
using test::OpenCart;

// Every case runs once for each release listed at the end, on a database of its own. The release
// comes in through WithParamInterface because StoreConnectionTest already brings the gtest base
// class; TestWithParam would add a second one.
class ModelEditProductTest : public StoreConnectionTest,
                             public ::testing::WithParamInterface<OpenCart> {
protected:
    void SetUp() override
    {
        StoreConnectionTest::SetUp();
        services_ = std::make_unique<ScopedFakeServices>(dir_.path() + u"/data"_s);
        db_ = std::make_unique<test::ScratchDatabase>(u"editprod"_s);
        db_->loadOpenCart(GetParam());
        TConfigItem* item = profile(u"shop"_s, db_->name());
        // The checks below name their tables with oc_, so the profile has to give the writer the
        // same prefix.
        item->SetSettings(u"CommonTablePrefix"_s, u"oc_"_s);
        main_ = connectionFor(u"shop"_s);
        main_->Connect();
        // The operator's connection is set statically and is a bare pointer, so main_ keeps the
        // ownership and has to outlive its use there.
        TDataOperator::SetConnection(main_.get());
        ci_ = std::make_unique<TOCConnectionInfo>();
        ci_->Initialize(*main_);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the info read from the connection goes first, then the static
        // pointer is cleared before main_ is freed, as it would dangle otherwise. The connection
        // goes before the database it is open on.
        ci_.reset();
        TDataOperator::SetConnection(nullptr);
        main_.reset();
        db_.reset();
        services_.reset();
        StoreConnectionTest::TearDown();
    }

    bool v3() const { return GetParam() == OpenCart::V3038; }
    // Counts through the scratch database, not through the connection the writer uses. The
    // condition goes in as it stands, so "1" counts the whole table.
    int Count(const QString& ATable, const QString& AWhere)
    {
        return db_->scalar(u"SELECT COUNT(*) FROM oc_%1 WHERE %2"_s.arg(ATable, AWhere)).toInt();
    }

    std::unique_ptr<ScopedFakeServices> services_;
    std::unique_ptr<test::ScratchDatabase> db_;
    std::unique_ptr<TTbConnection> main_;
    std::unique_ptr<TOCConnectionInfo> ci_;
};

// Every table whose rows name a product in product_id.
const QStringList kProductTables{u"product_attribute"_s, u"product_description"_s,
    u"product_discount"_s, u"product_image"_s, u"product_option"_s, u"product_option_value"_s,
    u"product_related"_s, u"product_reward"_s, u"product_special"_s, u"product_to_layout"_s,
    u"product_to_store"_s, u"product_to_category"_s, u"product_to_download"_s, u"product_filter"_s,
    u"product_recurring"_s, u"coupon_product"_s, u"review"_s};

TEST_P(ModelEditProductTest, DeleteLeavesNoRowOfTheProductsBehind)
{
    // Products 4 and 9 to delete, 5 to keep, a row of each in every table.
    db_->exec(u"SET SESSION sql_mode = ''"_s);
    // With the session's sql_mode empty, MySQL fills omitted columns that have no default, so the
    // inserts here can name one or two columns. The three ids must be free in the fixture, or the
    // insert fails on a duplicate key.
    db_->exec(
        u"INSERT INTO oc_product (product_id, model) VALUES (4, 'p4'), (5, 'p5'), (9, 'p9')"_s);
    // In product_related the omitted related_id becomes 0, so these rows don't collide with the
    // real links added next.
    for (const QString& table : kProductTables)
        db_->exec(u"INSERT INTO oc_%1 (product_id) VALUES (4), (5), (9)"_s.arg(table));
    // Links both ways between the kept and the deleted products.
    db_->exec(u"INSERT INTO oc_product_related (product_id, related_id) VALUES (4, 5), (5, 4), "
              "(5, 9), (5, 30)"_s);
    const QString seo = v3() ? u"seo_url"_s : u"url_alias"_s;
    // 'product_id=94' begins with 'product_id=9', so a delete matching by prefix would take it
    // too. It has to survive along with the keyword of product 5.
    db_->exec(
        u"INSERT INTO oc_%1 (query, keyword) VALUES ('product_id=4', 'p-four'), "
        "('product_id=5', 'p-five'), ('product_id=9', 'p-nine'), ('product_id=94', 'p-94')"_s.arg(
            seo));

    TModelEditProduct edit(ci_.get());
    ASSERT_TRUE(edit.Delete({4, 9})) << edit.Errors().join(u"\n"_s).toStdString();

    EXPECT_EQ(Count(u"product"_s, u"product_id IN (4, 9)"_s), 0);
    EXPECT_EQ(Count(u"product"_s, u"product_id = 5"_s), 1);
    for (const QString& table : kProductTables) {
        EXPECT_EQ(Count(table, u"product_id IN (4, 9)"_s), 0) << table.toStdString();
        // At least one, not exactly one: in product_related product 5 starts with links to 0, 4, 9
        // and 30, and just those to 4 and 9 have to go.
        EXPECT_GE(Count(table, u"product_id = 5"_s), 1) << table.toStdString();
    }
    // Links from the kept product to a deleted one carry product_id 5, so the loop above can't see
    // them.
    EXPECT_EQ(Count(u"product_related"_s, u"related_id IN (4, 9)"_s), 0);
    EXPECT_EQ(Count(u"product_related"_s, u"product_id = 5 AND related_id = 30"_s), 1);
    EXPECT_EQ(Count(seo, u"query IN ('product_id=4', 'product_id=9')"_s), 0);
    EXPECT_EQ(Count(seo, u"query IN ('product_id=5', 'product_id=94')"_s), 2);
}

TEST_P(ModelEditProductTest, AttributeRowsTakeTheirIdOnlyAsAnInteger)
{
    TModelEditProduct edit(ci_.get());
    // The changes posted below don't name their product; they are written for the current id.
    edit.SetCurrentID(42);
    // The lists alternate column name and value and are packed into the single value a change
    // carries. LanguageID ends up as the row's language_id.
    const auto row = [](const QString& AName, const QStringList& ANew, const QStringList& AOld) {
        TObjectInfo info;
        info.Name = AName;
        info.Table = u"product_attribute"_s;
        info.LanguageID = 1;
        info.NewValue = TObjectInfoOperator::ConvertArrayToValue(ANew);
        info.OldValue = TObjectInfoOperator::ConvertArrayToValue(AOld);
        return info;
    };
    // A new attribute with a text that needs escaping replaces the old row.
    const QString text = u"It's 5\" \\ wide"_s;
    ASSERT_TRUE(edit.PostChanges(
        QList<TObjectInfo>{row(u"-1"_s, {u"attribute_id"_s, u"4"_s, u"text"_s, text}, {})}))
        << edit.Errors().join(u"\n"_s).toStdString();
    // The text holds a single quote, a double quote and a backslash. It reads back equal only if
    // it was escaped exactly once.
    EXPECT_EQ(db_->scalar(u"SELECT text FROM oc_product_attribute WHERE product_id = 42 AND "
                          "attribute_id = 4 AND language_id = 1"_s)
                  .toString(),
        text);
    EXPECT_EQ(Count(u"product_attribute"_s, u"product_id = 42 AND attribute_id = 4"_s), 1);

    // An id that is no number writes nothing and is reported.
    const int before = Count(u"product_attribute"_s, u"1"_s);
    // Pasted into a statement, this id would close the parenthesis early. The count taken before
    // and after covers the whole table, so a change to another product's rows would show as well.
    edit.PostChanges(QList<TObjectInfo>{
        row(u"-1"_s, {u"attribute_id"_s, u"4) OR (1=1"_s, u"text"_s, u"x"_s}, {})});
    ASSERT_EQ(edit.Errors().size(), 1);
    EXPECT_EQ(edit.Errors().first(), u"\"4) OR (1=1\" is no attribute id."_s);
    EXPECT_EQ(Count(u"product_attribute"_s, u"1"_s), before);

    // A deleted row goes.
    TObjectInfo removed = row(u"-2"_s, {}, {});
    // A removal is posted under the name "-2" with the bare attribute id as its value, so the
    // packed list made by row() is replaced.
    removed.NewValue = u"4"_s;
    ASSERT_TRUE(edit.PostChanges(QList<TObjectInfo>{removed}));
    EXPECT_EQ(Count(u"product_attribute"_s, u"product_id = 42 AND attribute_id = 4"_s), 0);
}

TEST_P(ModelEditProductTest, RelatedProductsAreLinkedAndUnlinkedBothWays)
{
    // 40 lists 30 one way only, from before; 42 and 47 are linked both ways.
    db_->exec(u"DELETE FROM oc_product_related"_s);
    db_->exec(u"INSERT INTO oc_product_related (product_id, related_id) VALUES (40, 30), "
              "(42, 47), (47, 42)"_s);
    TModelEditProduct edit(ci_.get());
    edit.SetCurrentID(30);
    // The change's name is the id of the other product, and its value says whether the link to the
    // current one is on.
    const auto link = [](int ARelated, bool AOn) {
        TObjectInfo info;
        info.Name = QString::number(ARelated);
        info.Table = u"product_related"_s;
        info.NewValue = AOn ? u"1"_s : u"0"_s;
        return info;
    };
    // 40>30 exists already, so linking 40 adds just 30>40 and must not fail on the duplicate;
    // linking 42 adds both directions. Three rows become six.
    ASSERT_TRUE(edit.PostChanges(QList<TObjectInfo>{link(40, true), link(42, true)}))
        << edit.Errors().join(u"\n"_s).toStdString();
    // Lists the links as "from>to" in a fixed order. The filter looks at both columns, so a link
    // left in one direction only is seen.
    const auto links = [&] {
        return db_
            ->scalar(u"SELECT GROUP_CONCAT(CONCAT(product_id, '>', related_id) ORDER BY "
                     "product_id, related_id) FROM oc_product_related WHERE product_id IN (30, "
                     "40, 42, 47) OR related_id IN (30, 40, 42, 47)"_s)
            .toString();
    };
    EXPECT_EQ(links(), u"30>40,30>42,40>30,42>30,42>47,47>42"_s);
    ASSERT_TRUE(edit.PostChanges(QList<TObjectInfo>{link(42, false)}))
        << edit.Errors().join(u"\n"_s).toStdString();
    // Both rows between 30 and 42 are gone. The link to 40 stays though the post didn't mention
    // it, and so does the pair of 42 and 47.
    EXPECT_EQ(links(), u"30>40,40>30,42>47,47>42"_s);
}

TEST_P(ModelEditProductTest, ClearingStatementsForIdLists)
{
    TModelEditProduct edit(ci_.get());
    // Without categories the statement covers every category above 0, and blanks around ids are
    // dropped. Without products there is no statement at all, so an empty selection can't turn
    // into a delete without a product condition.
    struct {
        QString products;
        QString categories;
        QString expected;
    } cases[] = {
        {u"5"_s, QString(),
            u"DELETE FROM `oc_product_to_category` WHERE ((product_id IN (5)) AND (category_id > 0)); "_s},
        {u" 5, 7 "_s, u"20,26"_s,
            u"DELETE FROM `oc_product_to_category` WHERE ((product_id IN (5,7)) AND (category_id "
            "IN (20,26))); "_s},
        {QString(), u"20"_s, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edit.GetRemoveFromCategoriesSQL(c.products, c.categories), c.expected)
            << c.products.toStdString();
    EXPECT_EQ(edit.GetRemoveSpecialPriceSQL(QString()), QString());
    EXPECT_THROW(edit.GetRemoveOptionsSQL(u"5,5) OR (1=1"_s), EInvalidArgument);

    // Category 0 falls outside "category_id > 0", so after the call this row must be the only one
    // product 30 has left.
    db_->exec(u"INSERT INTO oc_product_to_category (product_id, category_id) VALUES (30, 0)"_s);
    ASSERT_TRUE(edit.RemoveFromCategories(u"30"_s, QString()));
    EXPECT_EQ(Count(u"product_to_category"_s, u"product_id = 30"_s), 1) << "the link to 0 stays";
}

INSTANTIATE_TEST_SUITE_P(Releases, ModelEditProductTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // gtest needs distinct names made of letters, digits and underscores. A further release
        // added above needs its own branch here, as it would otherwise share the name OC2302.
        return AInfo.param == OpenCart::V3038 ? std::string("OC3038") : std::string("OC2302");
    });

}  // namespace

}  // namespace tb
