// The order edit model on both shop fixtures, with the program's session in
// the server's strict sql_mode and in the empty one: order lines posted
// with their stock changed relatively (a storefront sale made meanwhile
// stays counted), a new order accepted with every column the shop
// requires, failed posts that leave no order looking saved, and deletes
// that clear every order table and give stock back only for lines that
// were deleted. Change records are made from the lines as the order list
// reads them, the way the framework makes them; everything is read back
// from the server.
#include "shopmodel/OrderEditModel.h"

#include "model/ChangesInspector.h"
#include "shopmodel/OrderModel.h"
#include "shopmodel/ProductOptionsInfo.h"

#include "OrderShopTest.h"
#include "db/DataOperator.h"
#include "foundation/FakeServices.h"
#include "platform/mysql/MySqlMonitor.h"
#include "support/OrderSeeds.h"
#include "support/StoreConnectionTestSupport.h"

#include <QtCore/QMap>

#include <tuple>

namespace tb {

namespace {

using namespace Qt::Literals::StringLiterals;
using test::OpenCart;
using test::SeedOrder;
using test::SeedOrderLine;
using test::SqlSession;

using test::TOrderTestParam;

// The lines of an order as the order list model reads them, and change
// records of them as the framework makes them: a changed row's old and new
// name/value lists, a new row named "-1" and a deleted one "-2".
class OrderEditLines {
public:
    // The LEFT JOIN keeps a line whose product no longer exists. An order id of 0 matches no line
    // in these tests but still gives a dataset with all the columns, which is how lines of a new
    // order are made.
    explicit OrderEditLines(int AOrderId)
    {
        FLines.Activate(
            QStringLiteral("SELECT op.*, ROUND(op.price * 1, 2) AS PriceWithCurrency, "
                           "CONCAT(FORMAT(op.total * 1, 2), ' USD') AS TotalWithCurrency, "
                           "p.tax_class_id FROM `/*PREFIX*/order_product` AS op LEFT JOIN "
                           "/*PREFIX*/product AS p ON (p.product_id = op.product_id) WHERE "
                           "order_id = %1")
                .arg(AOrderId));
    }
    // Finds the line by its id, writes the given values into it and builds the record from the
    // row's original and current lists. The row is then posted to the dataset only, and the server
    // changes when the record goes through PostChanges. A missing line fails the expectation but
    // does not stop the method.
    TObjectInfo Changed(int ALineId, const QMap<QString, QVariant>& AValues)
    {
        TTbQuery& rows = FLines.DataSet();
        EXPECT_TRUE(rows.locate(QStringLiteral("order_product_id"), ALineId)) << ALineId;
        rows.edit();
        for (auto it = AValues.cbegin(); it != AValues.cend(); ++it)
            rows.fieldByName(it.key()).setValue(it.value());
        // Made while the row is edited, as the inspector records a change.
        TObjectInfoOperator record;
        record.SetTable(QStringLiteral("order_product"));
        // The record's name is the line id, which tells the post which row to update.
        record.SetName(QString::number(ALineId));
        record.SetOldValueAsArray(FLines.OriginRecord());
        record.SetNewValueAsArray(FLines.CurrentRecord());
        rows.post();
        return record.ObjectInfo();
    }
    // The record gets a new list and no old one, so the whole quantity counts as taken from stock.
    // No order_product_id is set here; a test that needs the id beforehand writes it into the
    // record itself.
    TObjectInfo Added(int AProductId, int AQuantity, double APrice)
    {
        TTbQuery& rows = FLines.DataSet();
        rows.append();
        const QMap<QString, QVariant> values{{QStringLiteral("product_id"), AProductId},
            {QStringLiteral("name"), QStringLiteral("Product %1").arg(AProductId)},
            {QStringLiteral("model"), QStringLiteral("M%1").arg(AProductId)},
            {QStringLiteral("quantity"), AQuantity}, {QStringLiteral("price"), APrice},
            {QStringLiteral("total"), APrice * AQuantity}, {QStringLiteral("tax"), 0},
            {QStringLiteral("reward"), 0}, {QStringLiteral("PriceWithCurrency"), APrice}};
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            rows.fieldByName(it.key()).setValue(it.value());
        rows.post();
        TObjectInfoOperator record;
        record.SetTable(QStringLiteral("order_product"));
        record.SetName(QStringLiteral("-1"));
        record.SetNewValueAsArray(FLines.CurrentRecord());
        return record.ObjectInfo();
    }
    // The old list carries the product and quantity to give back, so it has to come from a fresh
    // reading if the line was changed since. The row itself stays in the dataset.
    TObjectInfo Deleted(int ALineId)
    {
        TTbQuery& rows = FLines.DataSet();
        EXPECT_TRUE(rows.locate(QStringLiteral("order_product_id"), ALineId)) << ALineId;
        TObjectInfoOperator record;
        record.SetTable(QStringLiteral("order_product"));
        record.SetName(QStringLiteral("-2"));
        record.SetOldValueAsArray(FLines.OriginRecord());
        // The name is taken up by the "-2" mark, so the id of the line to delete travels as the
        // new value.
        record.SetNewValue(ALineId);
        return record.ObjectInfo();
    }

private:
    TDataOperator FLines;
};

// The stock statements the program sends while it lives.
class OrderEditStockUpdates {
public:
    // The hook captures this, so the object must stay where it was built until its destructor
    // runs. Create it after the seeding, or the UPDATE statements of the setup are counted as
    // well.
    OrderEditStockUpdates()
    {
        setMySqlMonitorHook([this](const TMySqlStatement& AStatement) {
            const QString sql = AStatement.sql();
            // Keeps statements that begin with UPDATE and mention quantity, so the deletes and
            // reads sent in between are not counted.
            if (sql.startsWith(QStringLiteral("UPDATE"))
                && sql.contains(QStringLiteral("quantity")))
                FStatements.append(sql);
        });
    }
    // Clears the hook, which would otherwise append to a destroyed list at the next statement. A
    // hook set before this object was made is not put back.
    ~OrderEditStockUpdates() { setMySqlMonitorHook({}); }
    QStringList FStatements;
};

// A change of one column of the order itself: the record is named after the column and holds plain
// old and new values, unlike line records, which hold whole name/value lists.
TObjectInfo OrderEditColumn(const QString& AName, const QString& AOld, const QString& ANew)
{
    return {AName, AOld, ANew, QStringLiteral("order"), -1};
}

}  // namespace

// Gives each test a seeded shop and one edit model, edit_, that posts and deletes on it. Tests
// build change records from the lines, hand them to edit_ and then read the tables through the
// fixture's own queries, so the model's view of its work is not taken as proof.
class OrderEditModelTest : public OrderShopTest {
protected:
    void SetUp() override
    {
        // Seeded on the storefront's own session.
        SetUpShop(QStringLiteral("orderedit"), SqlSession::NonStrict);
        // The model is built on the pointer held by ci_, so SetUpShop has to come first.
        edit_ = std::make_unique<TModelEditOrder>(ci_.get());
        // These are the starting stocks for the sums in the tests: 7 of product 30, and 20 each of
        // products 40 and 45.
        Exec(QStringLiteral("UPDATE oc_product SET quantity = 7 WHERE product_id = 30"));
        Exec(QStringLiteral("UPDATE oc_product SET quantity = 20 WHERE product_id IN (40, 45)"));
    }
    void TearDown() override
    {
        // The model goes before the shop whose connection info it was given.
        edit_.reset();
        TearDownShop();
    }

    QString Errors() const { return edit_->Errors().join(u'\n'); }

    // An order with one line of each product (quantity, product).
    int SeedOrderOf(const QList<std::pair<int, int>>& ALines)
    {
        SeedOrder order;
        for (const auto& [quantity, product] : ALines) {
            SeedOrderLine line;
            line.productId = product;
            line.name = QStringLiteral("Product %1").arg(product);
            line.quantity = quantity;
            line.price = 101;
            order.lines.append(line);
        }
        // The first amount counts 101 for each line, whatever its quantity. Two lines and the 5
        // make 101 x 2 + 5 = 207, the old total named in the first test.
        order.totals = test::StorefrontTotals(101.0 * ALines.size(), 5, {});
        return test::SeedOrderRows(*db_, order);
    }
    // The tables of the schema with an order_id column.
    QStringList OrderTables()
    {
        // Reading the schema instead of a fixed list lets the delete tests cover every table with
        // an order_id in whichever shop fixture is running.
        QStringList tables;
        for (const QStringList& row : db_->connection().rows(QStringLiteral(
                 "SELECT TABLE_NAME FROM information_schema.COLUMNS WHERE "
                 "TABLE_SCHEMA = DATABASE() AND COLUMN_NAME = 'order_id' ORDER BY 1")))
            tables.append(row.first());
        return tables;
    }
    // AIds is put into the IN list as it stands, so it can be one id or several parted by commas.
    int RowsOf(const QString& ATable, const QString& AIds)
    {
        return Int(
            QStringLiteral("SELECT COUNT(*) FROM `%1` WHERE order_id IN (%2)").arg(ATable, AIds));
    }

    std::unique_ptr<TModelEditOrder> edit_;
};

TEST_P(OrderEditModelTest, LinesTakeStockRelativelyAndAStorefrontSaleStaysCounted)
{
    const int order = SeedOrderOf({{2, 40}, {1, 45}});
    // The ids come in the order the lines were seeded, as the tests rely on: at(0) is the line of
    // product 40 and at(1) that of product 45.
    const QList<int> lines =
        test::SeededRowIds(db_->connection(), QStringLiteral("order_product"), order);
    ASSERT_EQ(lines.size(), 2);
    // The lines are read before the storefront sales below, so the records hold what an editor saw
    // at that time.
    OrderEditLines editor(order);
    // The order's id with false marks a post to a known order; a new one is posted with id 0 and
    // true.
    TPostInfo post{QStringLiteral("order_id"), order, false, {}, {}};
    post.Changes.append(editor.Added(30, 1, 80));
    // The line goes from 2 to 5 units, so only the difference of 3 may leave the stock of product
    // 40.
    post.Changes.append(editor.Changed(
        lines.at(0), {{QStringLiteral("quantity"), 5}, {QStringLiteral("total"), 505}}));
    // The second line moves to another product: the old one gets its unit
    // back, the new one gives it.
    post.Changes.append(editor.Changed(lines.at(1), {{QStringLiteral("product_id"), 30}}));
    post.Changes.append(OrderEditColumn(
        QStringLiteral("total"), QStringLiteral("207.0000"), QStringLiteral("590.0000")));
    post.Changes.append(
        OrderEditColumn(QStringLiteral("ShippingCost"), QStringLiteral("5"), QStringLiteral("5")));

    // An option value of the new line, read at 146, gives 2 units.
    TObjectInfoOperator option;
    // The record names row 6 of the option values. Its lists say 146 and 144, and the post has to
    // apply the difference of -2 to whatever the server holds by then.
    option.SetTable(QStringLiteral("product_option_value"));
    option.SetName(6);
    option.SetOldValueAsArray({u"quantity"_s, u"146"_s});
    option.SetNewValueAsArray({u"quantity"_s, u"144"_s});
    post.Changes.append(option.ObjectInfo());

    // Storefront sales of product 30 and of the option value after the
    // editor read their stock.
    Exec(QStringLiteral("UPDATE oc_product SET quantity = quantity - 1 WHERE product_id = 30"));
    Exec(QStringLiteral("UPDATE oc_product_option_value SET quantity = quantity - 1 WHERE "
                        "product_option_value_id = 6"));
    ASSERT_TRUE(edit_->PostChanges(post)) << Errors().toStdString();

    // From 7, one unit goes to the storefront sale, one to the added line and one to the line
    // moved here from product 45, which leaves 4. Writing back a stock worked out from the
    // editor's reading would lose the sale.
    EXPECT_EQ(Stock(30), 7 - 1 - 1 - 1);
    // The three extra units of the raised line leave 17. The two units it already held were taken
    // before and must not be taken again.
    EXPECT_EQ(Stock(40), 20 - 3);
    EXPECT_EQ(Stock(45), 20 + 1);
    // The sale brings 146 to 145 and the new line's two units bring it to 143. Storing the
    // record's 144 as it stands would fail here.
    EXPECT_EQ(Int(QStringLiteral("SELECT quantity FROM oc_product_option_value WHERE "
                                 "product_option_value_id = 6")),
        146 - 1 - 2);
    // The collected quantities have to be empty after a successful post, or the next post on the
    // same model would move them a second time.
    EXPECT_TRUE(edit_->ProductQuantity().isEmpty());
    // The moved line keeps its quantity and total of 101 because only its product was changed. The
    // added line comes last, since its id is the newest, although its record was first in the
    // post.
    EXPECT_EQ(db_->connection().rows(
                  QStringLiteral("SELECT product_id, quantity, total FROM oc_order_product WHERE "
                                 "order_id = %1 ORDER BY order_product_id")
                      .arg(order)),
        (QList<QStringList>{{u"40"_s, u"5"_s, u"505.0000"_s}, {u"30"_s, u"1"_s, u"101.0000"_s},
            {u"30"_s, u"1"_s, u"80.0000"_s}}));
    EXPECT_EQ(Text(QStringLiteral("SELECT total FROM oc_order WHERE order_id = %1").arg(order)),
        u"590.0000"_s);
    // The seeded order carries this fixed time, so another value shows that the post stamped the
    // row.
    EXPECT_NE(
        Text(QStringLiteral("SELECT date_modified FROM oc_order WHERE order_id = %1").arg(order)),
        u"2024-03-01 10:00:00"_s);

    // Deleting a line gives back the 5 units it holds now.
    OrderEditLines again(order);
    TPostInfo removal{QStringLiteral("order_id"), order, false, {}, {}};
    removal.Changes.append(again.Deleted(lines.at(0)));
    ASSERT_TRUE(edit_->PostChanges(removal)) << Errors().toStdString();
    // The stock was 17 after the first post, and the 5 units of the deleted line bring it to 22.
    EXPECT_EQ(Stock(40), 17 + 5);
    EXPECT_EQ(RowsOf(QStringLiteral("oc_order_product"), QString::number(order)), 2);
}

// A new line of 2 units with an option value that takes stock: the
// option's row is written for the line, and the value's stock of 5 gives
// 2 units, also after a second connection sold one of it meanwhile.
TEST_P(OrderEditModelTest, AnOptionValueOfANewLineTakesItsStockRelatively)
{
    // Both cases add their line to this same order, so each check looks up its own line by id.
    const int order = SeedOrderOf({{1, 40}});
    struct Case {
        const char* name;
        int soldMeanwhile;
    };
    for (const Case& c : {Case{"nothing else sold", 0}, Case{"one sold meanwhile", 1}}) {
        SCOPED_TRACE(c.name);
        // Puts the stock of option value 16 back to 5 for each case, so the second does not start
        // from what the first left.
        test::SeedOptionValueColumns(db_->connection(), {16, 5, true, 0, u"+"_s});
        // Product 30's select option 226 with its value 16 ("Blue") chosen.
        TOcProductOptionsInfo info(ci_.get(), 30);
        ASSERT_TRUE(info.SetOptionValue(226, u"16"_s));
        // The line's id is settled before the post, because the option row must name a line that
        // does not exist yet. One above the highest id is free as long as nothing else adds lines
        // meanwhile.
        const int line =
            Int(QStringLiteral("SELECT MAX(order_product_id) + 1 FROM oc_order_product"));
        OrderEditLines editor(order);
        TObjectInfoOperator added(editor.Added(30, 2, 80));
        QStringList pairs = added.NewValueAsArray();
        // The list alternates names and values, so the loop goes in steps of two and writes the
        // value after the matching name. The test on i + 1 keeps it inside the list if the last
        // name has no value.
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
            if (pairs.at(i) == u"order_product_id"_s)
                pairs[i + 1] = QString::number(line);
        added.SetNewValueAsArray(pairs);
        TPostInfo post{QStringLiteral("order_id"), order, false, {}, {added.ObjectInfo()}};
        // Adds the option's records behind the line's record, for the same line id and its 2
        // units. The stock they start from was read before the sale below.
        info.AddPostInfo(line, 2, post);

        if (c.soldMeanwhile > 0)
            Exec(QStringLiteral("UPDATE oc_product_option_value SET quantity = quantity - %1 "
                                "WHERE product_option_value_id = 16")
                     .arg(c.soldMeanwhile));
        ASSERT_TRUE(edit_->PostChanges(post)) << Errors().toStdString();
        // With no other sale 5 - 0 - 2 leaves 3, and with one sold meanwhile 5 - 1 - 2 leaves 2.
        EXPECT_EQ(Int(QStringLiteral("SELECT quantity FROM oc_product_option_value WHERE "
                                     "product_option_value_id = 16")),
            5 - c.soldMeanwhile - 2);
        // Comparing the whole result also proves that exactly one option row was written for the
        // line.
        EXPECT_EQ(
            db_->connection().rows(QStringLiteral("SELECT order_id, product_option_id, "
                                                  "product_option_value_id, name, value, type FROM "
                                                  "oc_order_option WHERE order_product_id = %1")
                                       .arg(line)),
            (QList<QStringList>{
                {QString::number(order), u"226"_s, u"16"_s, u"Select"_s, u"Blue"_s, u"select"_s}}));
    }
}

// The same through the order list model, as the order editor edits: its
// change records of a line added and a line raised, posted after a
// storefront sale of the added product.
TEST_P(OrderEditModelTest, TheOrderModelsEditsPostWithTheStockTheyTake)
{
    const int order = SeedOrderOf({{2, 40}});
    // Declared before the model, the inspector is destroyed after it, so the pointer the model
    // holds stays valid for the model's whole life.
    TChangesInspector inspector;
    std::unique_ptr<TModelOrderEntity> model = MakeModel<TModelOrderEntity>(ci_.get());
    model->SetChangesInspector(&inspector);
    model->SetScrollInterval(0);
    model->FilterById().Add(order);
    model->Refresh();
    // The edits below go to the lines of the current order, so the test stops if the filter did
    // not make the seeded one current.
    ASSERT_EQ(model->CurrentID(), order);
    model->RefreshCurrentRecord();
    // The lines have to be loaded before the locate below can find the row of product 40.
    model->LoadDetail(model->Products());

    TTbQuery& lines = model->Products()->DataSet();
    ASSERT_TRUE(lines.locate(QStringLiteral("product_id"), 40));
    // These edits go straight to the model's dataset, so the change records posted later are the
    // model's own and not built by OrderEditLines.
    lines.edit();
    lines.fieldByName(u"quantity").setValue(5);
    lines.fieldByName(u"total").setValue(505);
    lines.post();
    lines.append();
    for (const auto& [field, value] : {std::pair<const char16_t*, QVariant>{u"product_id", 30},
             {u"name", u"Product 30"_s}, {u"model", u"M30"_s}, {u"quantity", 1}, {u"price", 80},
             {u"total", 80}, {u"tax", 0}, {u"reward", 0}})
        lines.fieldByName(field).setValue(value);
    lines.post();
    // The totals are worked out again after the last line edit and before GetPostInfo, so that the
    // post carries totals that fit the changed lines.
    model->RecalculateTotals(-1);

    Exec(QStringLiteral("UPDATE oc_product SET quantity = quantity - 1 WHERE product_id = 30"));
    const TPostInfo post = model->GetPostInfo();
    ASSERT_TRUE(edit_->PostChanges(post)) << Errors().toStdString();

    // Product 30 goes from 7 to 6 by the sale and to 5 by the added line. Product 40 loses the 3
    // units between 2 and 5, which leaves 17.
    EXPECT_EQ(Stock(30), 5);
    EXPECT_EQ(Stock(40), 17);
    EXPECT_EQ(db_->connection().rows(
                  QStringLiteral("SELECT product_id, quantity FROM oc_order_product WHERE "
                                 "order_id = %1 ORDER BY order_product_id")
                      .arg(order)),
        (QList<QStringList>{{u"40"_s, u"5"_s}, {u"30"_s, u"1"_s}}));
    // The order's own total and its total row are compared with each other, so the check holds
    // whatever amount the recalculation gives.
    EXPECT_EQ(Text(QStringLiteral("SELECT total FROM oc_order WHERE order_id = %1").arg(order)),
        Text(QStringLiteral("SELECT value FROM oc_order_total WHERE code = 'total' AND "
                            "order_id = %1")
                 .arg(order)));
}

TEST_P(OrderEditModelTest, ANewOrderIsAcceptedWithTheColumnsTheShopRequires)
{
    TPostInfo post{QStringLiteral("order_id"), 0, true, {}, {}};
    // Only these columns are posted. The store name, invoice prefix, currency and language checked
    // further down are not among them, so the model has to supply them, and in strict mode the
    // insert must still be accepted.
    for (const auto& [name, value] : {std::pair{"firstname", "Ann"}, {"lastname", "Lee"},
             {"email", "ann@example.com"}, {"customer_group_id", "1"}, {"order_status_id", "1"},
             {"total", "160.0000"}, {"payment_country_id", "222"}, {"payment_zone_id", "3563"}})
        post.Changes.append(
            OrderEditColumn(QString::fromLatin1(name), {}, QString::fromLatin1(value)));
    // There is no order to read yet, so id 0 gives an empty set of lines to append to.
    OrderEditLines editor(0);
    post.Changes.append(editor.Added(30, 2, 80));
    ASSERT_TRUE(edit_->PostChanges(post)) << Errors().toStdString();

    // After a new order is posted, CurrentID is the id the server gave it, and the checks find the
    // row by it.
    const int order = edit_->CurrentID();
    ASSERT_GT(order, 0);
    const QString row = QStringLiteral(" FROM oc_order WHERE order_id = %1").arg(order);
    EXPECT_EQ(Text(QStringLiteral("SELECT store_name") + row), u"Your Store"_s);
    // Compared with the shop's own setting for store 0, because the prefix may differ between the
    // fixtures.
    EXPECT_EQ(Text(QStringLiteral("SELECT invoice_prefix") + row),
        Text(QStringLiteral("SELECT value FROM oc_setting WHERE `key` = 'config_invoice_prefix' "
                            "AND store_id = 0")));
    EXPECT_EQ(Text(QStringLiteral("SELECT currency_code") + row), u"USD"_s);
    EXPECT_EQ(Int(QStringLiteral("SELECT currency_id") + row),
        Int(QStringLiteral("SELECT currency_id FROM oc_currency WHERE code = 'USD'")));
    EXPECT_EQ(Int(QStringLiteral("SELECT language_id") + row), 1);
    EXPECT_EQ(Text(QStringLiteral("SELECT firstname") + row), u"Ann"_s);
    EXPECT_EQ(Text(QStringLiteral("SELECT total") + row), u"160.0000"_s);
    // Both times are taken on the server, so the clock of the test machine plays no part. A result
    // of 0 means less than a minute apart.
    EXPECT_EQ(Int(QStringLiteral("SELECT TIMESTAMPDIFF(MINUTE, date_added, NOW())") + row), 0);
    EXPECT_EQ(db_->connection().rows(QStringLiteral(
                  "SELECT product_id, quantity FROM oc_order_product WHERE order_id = %1")
                                         .arg(order)),
        (QList<QStringList>{{u"30"_s, u"2"_s}}));
    EXPECT_EQ(Stock(30), 5);
}

TEST_P(OrderEditModelTest, AFailedPostLeavesNoOrderThatLooksSaved)
{
    const int order = SeedOrderOf({{2, 40}});
    // The shop refuses every new total row.
    Exec(QStringLiteral("CREATE TRIGGER oc_refuse_total BEFORE INSERT ON oc_order_total FOR EACH "
                        "ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'total refused'"));
    // Builds the record of a new total row, whose empty order_total_id leaves the id to the
    // server. It is this insert that the trigger refuses, so a post that carries such a record
    // must fail.
    const auto totalRow = [](const QString& ACode, const QString& AValue) {
        TObjectInfoOperator record;
        record.SetTable(QStringLiteral("order_total"));
        record.SetName(QStringLiteral("-1"));
        record.SetNewValueAsArray({u"order_total_id"_s, {}, u"code"_s, ACode, u"title"_s, ACode,
            u"value"_s, AValue, u"sort_order"_s, u"1"_s});
        return record.ObjectInfo();
    };
    // The counts include the order seeded above, so the checks after the failed post look for no
    // growth and not for empty tables.
    const int ordersBefore = Int(QStringLiteral("SELECT COUNT(*) FROM oc_order"));
    const int linesBefore = Int(QStringLiteral("SELECT COUNT(*) FROM oc_order_product"));

    // A new order: what was written of it goes again, and no stock moves.
    TPostInfo added{QStringLiteral("order_id"), 0, true, {}, {}};
    added.Changes.append(OrderEditColumn(QStringLiteral("firstname"), {}, QStringLiteral("Ann")));
    OrderEditLines editor(0);
    added.Changes.append(editor.Added(30, 2, 80));
    added.Changes.append(totalRow(QStringLiteral("sub_total"), QStringLiteral("160")));
    EXPECT_FALSE(edit_->PostChanges(added));
    EXPECT_TRUE(Errors().contains(u"total refused")) << Errors().toStdString();
    // The id must not stay behind, or a caller would take the removed order for a saved one.
    EXPECT_EQ(edit_->CurrentID(), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order")), ordersBefore);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order_product")), linesBefore);
    // The new line's 2 units were never taken, or were given back: product 30 is at its starting 7
    // again.
    EXPECT_EQ(Stock(30), 7);

    // A known order: its own row (the total) is not written, the line that
    // was written keeps its stock in step.
    const QList<int> lines =
        test::SeededRowIds(db_->connection(), QStringLiteral("order_product"), order);
    OrderEditLines known(order);
    TPostInfo changed{QStringLiteral("order_id"), order, false, {}, {}};
    // This record comes before the refused total row, so the line is already written when the post
    // fails.
    changed.Changes.append(known.Changed(lines.first(), {{QStringLiteral("quantity"), 3}}));
    changed.Changes.append(totalRow(QStringLiteral("coupon"), QStringLiteral("-10")));
    changed.Changes.append(
        OrderEditColumn(QStringLiteral("total"), QStringLiteral("207"), QStringLiteral("298")));
    EXPECT_FALSE(edit_->PostChanges(changed));
    EXPECT_TRUE(Errors().contains(u"total refused")) << Errors().toStdString();
    // The order must not show 298 while its total row still holds the old amount, so the two are
    // compared.
    EXPECT_EQ(Text(QStringLiteral("SELECT total FROM oc_order WHERE order_id = %1").arg(order)),
        Text(QStringLiteral(
            "SELECT value FROM oc_order_total WHERE code = 'total' AND order_id = %1")
                 .arg(order)));
    EXPECT_EQ(
        Int(QStringLiteral("SELECT quantity FROM oc_order_product WHERE order_id = %1").arg(order)),
        3);
    // The line went from 2 to 3 and stayed written, so one unit leaves the 20. Skipping the stock
    // because the post failed would leave it one too high.
    EXPECT_EQ(Stock(40), 19);
}

TEST_P(OrderEditModelTest, DeletesClearEveryOrderTableAndGiveSharedStockBackOnce)
{
    // Product 40 is in both orders to be deleted and in the kept one, so the test can tell summed
    // stock from stock given back for the wrong order.
    const int first = SeedOrderOf({{2, 40}, {1, 30}});
    const int second = SeedOrderOf({{3, 40}});
    const int kept = SeedOrderOf({{4, 40}});
    // A row of every other table that carries an order's id (the release's
    // own set), for each order, and a payment of each order's subscription;
    // a customer's transaction of no order stays.
    const QString all = QStringLiteral("(%1), (%2), (%3)").arg(first).arg(second).arg(kept);
    // The order and line tables have their rows from the seeding, and returns and vouchers are
    // left empty. Only order_id is given, so the other columns fall back to their defaults, which
    // the non-strict session allows where a column declares none.
    for (const QString& table : OrderTables())
        if (!QStringList{u"oc_order"_s, u"oc_order_product"_s, u"oc_return"_s, u"oc_voucher"_s}
                 .contains(table))
            Exec(QStringLiteral("INSERT INTO `%1` (order_id) VALUES %2").arg(table, all));
    // This table has no order_id and hangs on order_recurring_id instead, so the loops over
    // OrderTables never see it and it needs rows and a check of its own.
    Exec(QStringLiteral("INSERT INTO oc_order_recurring_transaction (order_recurring_id) SELECT "
                        "order_recurring_id FROM oc_order_recurring"));
    Exec(QStringLiteral(
        "INSERT INTO oc_customer_transaction (customer_id, order_id) VALUES (5, 0)"));

    // Made after all the seeding, so only the statements of the delete are collected.
    OrderEditStockUpdates updates;
    ASSERT_TRUE(edit_->DeleteOrders({first, second}, true)) << Errors().toStdString();
    // One statement for each product, not one for each line: the 2 and 3 units of product 40 are
    // added up first.
    EXPECT_EQ(updates.FStatements.size(), 2) << updates.FStatements.join(u'\n').toStdString();
    // 20 + 2 + 3 gives 25. The 4 units of the kept order are still sold and do not come back.
    EXPECT_EQ(Stock(40), 25);
    EXPECT_EQ(Stock(30), 8);

    const QString gone = QStringLiteral("%1, %2").arg(first).arg(second);
    for (const QString& table : OrderTables()) {
        EXPECT_EQ(RowsOf(table, gone), 0) << table.toStdString();
        // Returns and vouchers got no rows above, so there is nothing of the kept order to look
        // for in them.
        if (table != u"oc_return"_s && table != u"oc_voucher"_s) {
            EXPECT_GT(RowsOf(table, QString::number(kept)), 0) << table.toStdString();
        }
    }
    // Three payments were made, one for each order's subscription, and only the kept order's may
    // remain.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order_recurring_transaction")), 1);
    // Order id 0 means the entry belongs to no order, so a delete by order ids must pass it by.
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM oc_customer_transaction WHERE order_id = 0")), 1);
}

TEST_P(OrderEditModelTest, ADeleteThatFailsGivesBackOnlyWhatItsDeletedLinesHeld)
{
    // The table whose delete the shop refuses, and the stock given back.
    const struct {
        // Stock follows the lines: if the history or the lines are refused, no line is gone and
        // nothing comes back. If the order row is refused, the lines are already deleted and their
        // 2 + 3 = 5 units have returned.
        const char* table;
        int stockBack;
    } cases[] = {{"oc_order_history", 0}, {"oc_order_product", 0}, {"oc_order", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Each case starts from 20 again, because the one before ends at 25.
        Exec(QStringLiteral("UPDATE oc_product SET quantity = 20 WHERE product_id = 40"));
        const int first = SeedOrderOf({{2, 40}});
        const int second = SeedOrderOf({{3, 40}});
        const QString table = QString::fromLatin1(c.table);
        Exec(QStringLiteral("CREATE TRIGGER oc_refuse_delete BEFORE DELETE ON `%1` FOR EACH ROW "
                            "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'delete refused'")
                 .arg(table));
        EXPECT_FALSE(edit_->DeleteOrders({first, second}, true));
        EXPECT_TRUE(Errors().contains(u"delete refused")) << Errors().toStdString();
        // The message has to name the orders concerned, with their ids joined by a bare comma.
        EXPECT_TRUE(Errors().contains(QStringLiteral("%1,%2").arg(first).arg(second)))
            << Errors().toStdString();
        EXPECT_EQ(Stock(40), 20 + c.stockBack);
        // The orders are still listed, so the delete can be made again.
        const QString ids = QStringLiteral("%1, %2").arg(first).arg(second);
        // The order rows must outlast a failed delete whichever table refused it, or nothing would
        // be left to repeat the delete from.
        EXPECT_EQ(RowsOf(QStringLiteral("oc_order"), ids), 2);

        // Made again once the shop allows it: what was not given back comes now.
        Exec(QStringLiteral("DROP TRIGGER oc_refuse_delete"));
        ASSERT_TRUE(edit_->DeleteOrders({first, second}, true)) << Errors().toStdString();
        // All three cases end at 25. For the refused order row the 5 units came at the first try,
        // and a second return would make it 30.
        EXPECT_EQ(Stock(40), 25);
        EXPECT_EQ(RowsOf(QStringLiteral("oc_order"), ids), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(BothFixturesBothModes, OrderEditModelTest, test::kOrderFixturesAndModes,
    test::OrderTestParamName);

// The stock effect of line records, as the framework makes them.
TEST(OrderEditStock, LineRecordsMoveStockByTheirOwnQuantities)
{
    // Builds the text form of a line's name/value list, with a fixed line id and price so that
    // only the product and quantity vary between cases.
    const auto row = [](int AProduct, int AQuantity) {
        return TObjectInfoOperator::ConvertArrayToValue(
            {u"order_product_id"_s, u"7"_s, u"product_id"_s, QString::number(AProduct),
                u"quantity"_s, QString::number(AQuantity), u"price"_s, u"10.0000"_s});
    };
    const auto line = [](const char* AName, const QString& AOld, const QString& ANew) {
        return TObjectInfo{QString::fromLatin1(AName), AOld, ANew, u"order_product"_s, -1};
    };
    // The expected numbers are changes to the stock: the old list's quantity counts up and the new
    // list's counts down. Raising 2 to 5 gives 2 - 5 = -3. When the product changes, the old one
    // gets an entry of its own before the new one. Where the sum is zero or the product id is 0,
    // there is no entry at all.
    const struct {
        const char* what;
        TObjectInfo record;
        QList<std::pair<int, int>> stock;
    } cases[] = {
        {"raised from 2 to 5", line("7", row(40, 2), row(40, 5)), {{40, -3}}},
        {"lowered from 5 to 2", line("7", row(40, 5), row(40, 2)), {{40, 3}}},
        {"another product, same quantity", line("7", row(40, 2), row(45, 2)), {{40, 2}, {45, -2}}},
        {"another product and quantity", line("7", row(40, 2), row(45, 3)), {{40, 2}, {45, -3}}},
        {"only the price", line("7", row(40, 2), row(40, 2)), {}},
        {"added", line("-1", {}, row(30, 4)), {{30, -4}}},
        {"added and removed again", line("-1", {}, {}), {}},
        {"deleted", line("-2", row(40, 2), u"7"_s), {{40, 2}}},
        {"no product", line("-1", {}, row(0, 4)), {}},
    };
    // The quantities are worked out from the records alone, so a default connection info is enough
    // and no shop is set up.
    TOCConnectionInfo ci;
    for (const auto& c : cases) {
        // A model for each case keeps the entries of one case out of the next.
        TModelEditOrder edit(&ci);
        edit.GetProductQuantityChanges({c.record});
        QList<std::pair<int, int>> stock;
        for (const TProductQuantity& entry : edit.ProductQuantity())
            stock.append({entry.ID, entry.Value});
        EXPECT_EQ(stock, c.stock) << c.what;
    }

    // One entry per product, summed, in order of first appearance.
    TModelEditOrder edit(&ci);
    // Product 45 gets 1 - 2 = -1 from the changed line and +4 from the deleted one, which makes 3.
    // Product 40 gets -3 from the added line. The change of the order's total belongs to another
    // table and adds nothing.
    edit.GetProductQuantityChanges({line("7", row(45, 1), row(45, 2)), line("-1", {}, row(40, 3)),
        line("-2", row(45, 4), u"8"_s), {u"total"_s, u"1"_s, u"2"_s, u"order"_s, -1}});
    ASSERT_EQ(edit.ProductQuantity().size(), 2);
    // Product 45 stays first although its second record comes after that of product 40.
    EXPECT_EQ(edit.ProductQuantity().at(0).ID, 45);
    EXPECT_EQ(edit.ProductQuantity().at(0).Value, 3);
    EXPECT_EQ(edit.ProductQuantity().at(1).ID, 40);
    EXPECT_EQ(edit.ProductQuantity().at(1).Value, -3);
}

TEST(OrderEditStock, ProductQuantityPairsFromACommaText)
{
    // An id that is no number becomes -1 and a value that is no number becomes 0, and both pairs
    // are kept. Spaces around a pair are ignored, and a repeated id is summed in its first place,
    // so 40=2 and 40=3 give 5 ahead of product 30. Empty or blank text gives no entries, not one
    // bad pair.
    const struct {
        const char* text;
        QList<std::pair<int, int>> entries;
    } cases[] = {
        {"12=3,abc=1,7=x", {{12, 3}, {-1, 1}, {7, 0}}},
        {"40=2, 30=1,40=3", {{40, 5}, {30, 1}}},
        {"", {}},
        {"   ", {}},
    };
    TOCConnectionInfo ci;
    for (const auto& c : cases) {
        TModelEditOrder edit(&ci);
        edit.AddProductQuantity(99, 1);  // replaced, never kept
        // Sets the whole list anew, so even the empty texts must clear the entry for 99 added just
        // before.
        edit.SetProductQuantityChanges(QString::fromLatin1(c.text));
        QList<std::pair<int, int>> entries;
        for (const TProductQuantity& entry : edit.ProductQuantity())
            entries.append({entry.ID, entry.Value});
        EXPECT_EQ(entries, c.entries) << c.text;
    }
}

}  // namespace tb
