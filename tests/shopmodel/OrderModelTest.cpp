// The order list model on both shop fixtures, under a non-strict and under
// the server's strict session: orders seeded as the storefront writes them,
// recalculated from the shop's tax rules and written back through the
// order edit model; the list filter; the field reactions and
// the change records the edit model receives.

#include "shopmodel/OrderModel.h"

#include "OrderShopTest.h"

#include "db/DataOperator.h"
#include "foundation/FakeServices.h"
#include "model/EntityChangeKinds.h"
#include "model/OCConnectionInfo.h"
#include "model/ShopText.h"
#include "shopmodel/OrderEditModel.h"
#include "shopmodel/ProductOptionsInfo.h"
#include "support/OrderSeeds.h"
#include "support/StoreConnectionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace tb {

namespace ordermodeltest {

using test::OpenCart;
using test::SeedOrder;
using test::SeedOrderLine;
using test::SeedOrderTotal;
using test::SqlSession;

// Runs each test on every parameter pair of a shop fixture and a seeding session. A test seeds
// rows straight into the database, opens the order in the model, edits or recalculates it, saves
// with post() and then reads the tables back through the seeding connection. The results are
// therefore what the shop would find, not what the model believes it wrote.
class OrderModelTest : public OrderShopTest {
protected:
    // SetUpShop comes first because it creates ci_, which the model is built on. The second part
    // of the parameter gives the sql_mode of the seeding session, and the program's own connection
    // follows the same parameter.
    void SetUp() override
    {
        SetUpShop(QStringLiteral("orders"), std::get<1>(GetParam()));
        model_ = MakeModel<TModelOrderEntity>(ci_.get());
        model_->SetChangesInspector(&inspector_);
        model_->SetScrollInterval(0);
    }
    void TearDown() override
    {
        // The model goes before TearDownShop, which destroys the connection information and the
        // connection the model was built on.
        model_.reset();
        TearDownShop();
    }

    int seed(const SeedOrder& AOrder) { return test::SeedOrderRows(*db_, AOrder); }

    // Makes the order the list's only and current record, its dependent
    // data read afresh.
    void openOrder(int AId)
    {
        // Clearing first leaves AId as the only id in the filter, so ids from an earlier openOrder
        // or from the test itself can't bring other orders into the list.
        model_->FilterById().Clear();
        model_->FilterById().Add(AId);
        model_->Refresh();
        // The ASSERT macros need a function returning void, and a failure leaves this helper only,
        // not the test that called it.
        ASSERT_EQ(model_->CurrentID(), AId);
        model_->RefreshCurrentRecord();
    }

    // Used for failure messages: one line per change, with table, name, old value and new value,
    // such as "order comment: a -> b".
    static QString describe(const QList<TObjectInfo>& AChanges)
    {
        QStringList lines;
        for (const TObjectInfo& c : AChanges)
            lines << c.Table + u' ' + c.Name + QStringLiteral(": ") + c.OldValue
                    + QStringLiteral(" -> ") + c.NewValue;
        return lines.join(u'\n');
    }

    // Saves as the program does: the order model only collects its changes, and a separate edit
    // model writes them. On failure the message shows the edit model's errors together with the
    // changes it was given.
    void post()
    {
        const TPostInfo info = model_->GetPostInfo();
        TModelEditOrder edit(ci_.get());
        ASSERT_TRUE(edit.PostChanges(info)) << edit.Errors().join(u'\n').toStdString() << "\n"
                                            << describe(info.Changes).toStdString();
    }

    // The VAT and eco tax rows share sort order 5, so order_total_id decides between them. The
    // comparisons thus also fix the sequence in which the tax rows were written.
    QList<QStringList> totalRows(int AId)
    {
        return db_->connection().rows(
            QStringLiteral("SELECT code, title, value, sort_order FROM oc_order_total WHERE "
                           "order_id = %1 ORDER BY sort_order, order_total_id")
                .arg(AId));
    }
    // The stored tax is per unit, not per line: 101 with 20% VAT and 2.00 eco tax gives 20.2 + 2 =
    // 22.2, whatever the quantity.
    QStringList lineTaxes(int AId)
    {
        QStringList taxes;
        for (const QStringList& row : db_->connection().rows(
                 QStringLiteral("SELECT tax FROM oc_order_product WHERE order_id = %1 ORDER BY "
                                "order_product_id")
                     .arg(AId)))
            taxes << row.value(0);
        return taxes;
    }

    // Declared before model_ so that it is destroyed after it; the model has been handed a pointer
    // to it.
    TChangesInspector inspector_;
    std::unique_ptr<TModelOrderEntity> model_;
};

// The fixtures' UK customer (group 1, zone 3563 of VAT geo zone 3) with the
// lines and total rows given; shipped at the flat rate unless told.
SeedOrder UkOrder(QList<SeedOrderLine> ALines, QList<SeedOrderTotal> ATotals)
{
    SeedOrder order;
    order.lines = std::move(ALines);
    order.totals = std::move(ATotals);
    return order;
}

// ATax is the tax of one unit. Left at 0 it stands for a line whose tax was never worked out,
// which a recalculation has to fill in.
SeedOrderLine Line(int AProduct, int AQuantity, double APrice, double ATax = 0)
{
    SeedOrderLine line;
    line.productId = AProduct;
    line.name = QStringLiteral("Product %1").arg(AProduct);
    line.model = QStringLiteral("M%1").arg(AProduct);
    line.quantity = AQuantity;
    line.price = APrice;
    line.tax = ATax;
    return line;
}

// A total row as it is seeded, with a numeric value; Expected() builds the same row as it is read
// back.
SeedOrderTotal Row(const char* ACode, const char* ATitle, double AValue, int ASort)
{
    return {QString::fromUtf8(ACode), QString::fromUtf8(ATitle), AValue, ASort};
}

// AValue is text because rows are compared as the server returns them, with the four decimals of
// the money columns: 202 reads back as "202.0000".
QStringList Expected(const char* ACode, const char* ATitle, const char* AValue, int ASort)
{
    return {QString::fromUtf8(ACode), QString::fromUtf8(ATitle), QString::fromUtf8(AValue),
        QString::number(ASort)};
}

// Each case goes through two rounds. The first recalculates and saves, then checks total rows,
// order total and line taxes; the second reopens the saved order and must find nothing to change.
// Without the second round, rounding or row order that differs from the stored form would rewrite
// every order that is merely opened and recalculated.
TEST_P(OrderModelTest, RecalculatedOrdersHoldTheShopsTotalsAndASecondRunChangesNothing)
{
    // A downloadable product: VAT by the payment address, eco tax by the
    // store's.
    db_->exec(QStringLiteral("UPDATE oc_product SET tax_class_id = 10 WHERE product_id = 47"));
    // A currency with a left symbol and a value of 0.78.
    db_->exec(QStringLiteral("INSERT INTO oc_currency (currency_id, title, code, symbol_left, "
                             "symbol_right, decimal_place, value, status, date_modified) VALUES "
                             "(4, 'Test Dollar', 'TST', 'T$', '', '2', 0.78, 1, NOW())"));

    struct Case {
        const char* name;
        SeedOrder order;
        QList<QStringList> rows;  // code, title, value, sort order
        const char* total;
        QStringList lineTaxes;
    };
    // Two units of product 40 (class 9) shipped at the flat rate; seeded
    // without its tax rows and line tax, as an order edited by a tool that
    // forgot them.
    SeedOrder worked = UkOrder({Line(40, 2, 101)},
        {Row("sub_total", "Sub-Total", 202, 1), Row("shipping", "Flat Shipping Rate", 5, 3),
            Row("total", "Total", 207, 9)});
    // Two units at 101 make 202. VAT is 2 x 20.2 for the lines plus 1 for shipping, so 41.4; eco
    // tax is 2 x 2 plus 2 for shipping, so 6. The total is 202 + 5 + 41.4 + 6 = 254.4.
    const QList<QStringList> workedRows{Expected("sub_total", "Sub-Total", "202.0000", 1),
        Expected("shipping", "Flat Shipping Rate", "5.0000", 3),
        Expected("tax", "VAT (20%)", "41.4000", 5), Expected("tax", "Eco Tax (-2.00)", "6.0000", 5),
        Expected("total", "Total", "254.4000", 9)};

    SeedOrder downloadable = UkOrder({Line(47, 1, 100)},
        {Row("sub_total", "Sub-Total", 100, 1), Row("shipping", "Flat Shipping Rate", 5, 3),
            Row("total", "Total", 105, 9)});
    // Just the payment address moves abroad; the shipping address stays in the UK. The flat rate
    // therefore still carries VAT of 1 while the product carries none.
    downloadable.paymentCountryId = 81;  // Germany: no UK VAT on the product
    downloadable.paymentZoneId = 1256;

    // As the storefront wrote it: the coupon counts into the total.
    SeedOrder coupon = UkOrder({Line(45, 1, 2000)},
        test::StorefrontTotals(
            2000, 5, {{QStringLiteral("VAT (20%)"), 1}, {QStringLiteral("Eco Tax (-2.00)"), 2}}));
    // Index 2 puts the coupon after the sub-total and shipping, in line with its sort order 4. The
    // last row is the total, lowered from 2008 to 2000 + 5 - 10 + 1 + 2 = 1998.
    coupon.totals.insert(2, Row("coupon", "Coupon (SAVE10)", -10, 4));
    coupon.totals.last().value = 1998;

    SeedOrder voucherOnly = UkOrder({}, {});
    // With no method and no code the order has nothing to ship, so neither a shipping row nor
    // shipping taxes are expected; the voucher's 50 is both sub-total and total.
    voucherOnly.shippingMethod.clear();
    voucherOnly.shippingCode.clear();
    test::SeedOrderVoucher voucher;
    voucher.amount = 50;
    voucherOnly.vouchers = {voucher};

    // Seeded without total rows, so the recalculation has to create them. A price of 0 must still
    // give a sub-total and a total row, while free shipping gives no row.
    SeedOrder free = UkOrder({Line(45, 1, 0)}, {});
    free.shippingMethod = QStringLiteral("Free Shipping");
    free.shippingCode = QStringLiteral("free.free");

    // A copy of the worked case in another currency. Its expected rows are the same, because total
    // rows are stored in the store's currency and converted for display only.
    SeedOrder foreign = worked;
    foreign.currencyId = 4;
    foreign.currencyCode = QStringLiteral("TST");
    foreign.currencyValue = 0.78;

    // In the class 10 case eco tax comes before VAT: the line brings eco tax first, and VAT
    // appears with the shipping. The eco row is 2 + 2 = 4, the VAT row 1, and the line's own tax
    // 2.
    const QList<Case> cases{
        {"worked case", worked, workedRows, "254.4000", {QStringLiteral("22.2000")}},
        {"class 10 product", downloadable,
            {Expected("sub_total", "Sub-Total", "100.0000", 1),
                Expected("shipping", "Flat Shipping Rate", "5.0000", 3),
                Expected("tax", "Eco Tax (-2.00)", "4.0000", 5),
                Expected("tax", "VAT (20%)", "1.0000", 5),
                Expected("total", "Total", "110.0000", 9)},
            "110.0000", {QStringLiteral("2.0000")}},
        {"coupon", coupon,
            {Expected("sub_total", "Sub-Total", "2000.0000", 1),
                Expected("shipping", "Flat Shipping Rate", "5.0000", 3),
                Expected("coupon", "Coupon (SAVE10)", "-10.0000", 4),
                Expected("tax", "VAT (20%)", "1.0000", 5),
                Expected("tax", "Eco Tax (-2.00)", "2.0000", 5),
                Expected("total", "Total", "1998.0000", 9)},
            "1998.0000", {QStringLiteral("0.0000")}},
        {"a voucher and no lines", voucherOnly,
            {Expected("sub_total", "Sub-Total", "50.0000", 1),
                Expected("total", "Total", "50.0000", 9)},
            "50.0000", {}},
        {"free order", free,
            {Expected("sub_total", "Sub-Total", "0.0000", 1),
                Expected("total", "Total", "0.0000", 9)},
            "0.0000", {QStringLiteral("0.0000")}},
        {"currency 0.78", foreign, workedRows, "254.4000", {QStringLiteral("22.2000")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = seed(c.order);
        openOrder(id);
        // The result stays in the model until post() hands the changes to the edit model.
        model_->RecalculateTotals(-1);
        post();
        EXPECT_EQ(totalRows(id), c.rows);
        EXPECT_EQ(
            db_->scalar(QStringLiteral("SELECT total FROM oc_order WHERE order_id = %1").arg(id))
                .toString(),
            QString::fromUtf8(c.total));
        EXPECT_EQ(lineTaxes(id), c.lineTaxes);

        // Taken with every column, order_total_id included, so that the later comparison also
        // notices rows that were deleted and inserted again with equal contents.
        const QList<QStringList> before = db_->connection().rows(
            QStringLiteral("SELECT * FROM oc_order_total WHERE order_id = %1 ORDER BY "
                           "order_total_id")
                .arg(id));
        // Reopening reads the saved values from the database, so the second recalculation starts
        // from what was stored and not from what the model still held.
        openOrder(id);
        model_->RecalculateTotals(-1);
        EXPECT_FALSE(inspector_.ModificationsDetected())
            << describe(inspector_.GetChanges()).toStdString();
        // Saving with no changes must succeed too and leave the rows as they were.
        post();
        EXPECT_EQ(db_->connection().rows(QStringLiteral("SELECT * FROM oc_order_total WHERE "
                                                        "order_id = %1 ORDER BY order_total_id")
                                             .arg(id)),
            before);
    }

    // The foreign order's display columns, in its currency, with ".".
    const int id = seed(foreign);
    openOrder(id);
    model_->RecalculateTotals(-1);
    // 5 in the store's currency times 0.78 is 3.9; the plain ShippingCost field keeps the 5.
    EXPECT_DOUBLE_EQ(model_->GetValue(QStringLiteral("ShippingCostWithCurrency")).toDouble(), 3.9);
    EXPECT_DOUBLE_EQ(model_->GetValue(QStringLiteral("ShippingCost")).toDouble(), 5);
    TTbQuery& totals = model_->Total()->DataSet();
    QStringList texts;
    for (totals.first(); !totals.eof(); totals.next())
        texts << totals.fieldByName(u"code").asString() + u'='
                + totals.fieldByName(u"text").asString();
    // Sorted as text, which puts "tax=T$32.29" before "tax=T$4.68", since 3 sorts before 4.
    texts.sort();
    // Each text is the stored value times 0.78, rounded to two places: 202 gives 157.56, 41.4
    // gives 32.292 and so 32.29, 254.4 gives 198.432 and so 198.43.
    EXPECT_EQ(texts,
        QStringList({QStringLiteral("shipping=T$3.90"), QStringLiteral("sub_total=T$157.56"),
            QStringLiteral("tax=T$32.29"), QStringLiteral("tax=T$4.68"),
            QStringLiteral("total=T$198.43")}));
    // The product lines are loaded explicitly before their display column is read. That column
    // ends in the currency code, unlike the total rows, which use the symbol.
    model_->LoadDetail(model_->Products());
    EXPECT_EQ(model_->Products()->DataSet().fieldByName(u"TotalWithCurrency").asString(),
        QStringLiteral("157.56 TST"));
    EXPECT_EQ(TModelOrderEntity::GroupedAmount(1234567.891), QStringLiteral("1,234,567.89"));
}

// Checks that the status and date conditions combine, that an unfinished checkout (status 0) stays
// out of the list however it is filtered, and that setting a filter is announced to subscribers.
TEST_P(OrderModelTest, ListFilterTakesTheStatusAndTheWholeFinishDay)
{
    // Seeds an order with the given status and date and returns its id. Total rows are left out
    // since the list filter does not depend on them.
    const auto at = [this](int AStatus, const char* ADate, QList<SeedOrderLine> ALines = {}) {
        SeedOrder order = UkOrder(std::move(ALines), {});
        order.orderStatusId = AStatus;
        order.dateAdded = QString::fromLatin1(ADate);
        return seed(order);
    };
    // Orders b and c lie one second apart, on either side of midnight after 5 March, so an end
    // date taken as a moment or stretched too far shows up at once.
    const int a = at(1, "2024-03-01 10:00:00", {Line(40, 2, 101)});
    const int b = at(2, "2024-03-05 23:59:59", {Line(40, 3, 101), Line(45, 1, 2000)});
    const int c = at(2, "2024-03-06 00:00:00");
    // Dated inside the March range, so that its status alone keeps it out.
    const int unfinished = at(0, "2024-03-03 12:00:00");
    const int e = at(5, "2024-02-28 09:00:00");

    int announced = 0;
    const TEntityChangeEvent listener =
        TEntityChangeEvent::FromFunction(nullptr, [&announced](TEntityChanges& AChanges) {
            announced += AChanges.Contains(kEntityChangeOrderListFilter) ? 1 : 0;
        });
    // The listener writes to a local counter by reference, so it has to be unsubscribed before the
    // test returns.
    PubSubEntityChange()->Subscribe(listener, {kEntityChangeOrderListFilter});

    // Refreshes, then collects the ids sorted, so that the cases do not depend on the list's own
    // order. It also checks that the record count over all pages follows the same filter as the
    // rows.
    const auto listed = [this] {
        model_->Refresh();
        QList<int> ids;
        TTbQuery& rows = model_->MainDataSet();
        for (rows.first(); !rows.eof(); rows.next())
            ids << static_cast<int>(rows.fieldByName(u"order_id").asInteger());
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(model_->GetAllPagesRecordCount(), ids.size());
        return ids;
    };
    const QDateTime march1(QDate(2024, 3, 1), QTime(0, 0));
    // The end of the range is given as midnight at the start of 5 March, yet order b at 23:59:59
    // that day is expected: the finish date stands for its whole day.
    const QDateTime march5(QDate(2024, 3, 5), QTime(0, 0));
    struct Case {
        const char* name;
        TFilterData filter;
        QList<int> ids;
    };
    // A false first field switches the rest of the filter off, so its dates and status 2 have no
    // effect. Empty dates leave that side open. Status -1 means any, and the last case shows that
    // 0 does not narrow the list either, as order c has status 2.
    const QList<Case> cases{
        {"no filter", {false, march1, march5, 2}, {a, b, c, e}},
        {"status 2", {true, {}, {}, 2}, {b, c}},
        {"1 to 5 March, any status", {true, march1, march5, -1}, {a, b}},
        {"1 to 5 March, status 2", {true, march1, march5, 2}, {b}},
        {"ignore order status", {true, {}, {}, -1}, {a, b, c, e}},
        {"from 6 March", {true, QDateTime(QDate(2024, 3, 6), QTime(0, 0)), {}, 0}, {c}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        model_->SetFilter(k.filter);
        EXPECT_EQ(listed(), k.ids);
    }
    // One announcement for each SetFilter call, the switched-off filter included.
    EXPECT_EQ(announced, cases.size());
    PubSubEntityChange()->UnSubscribe(listener, {kEntityChangeOrderListFilter});

    // Ids of the list's own: still never an unfinished checkout.
    model_->SetFilter({});
    model_->FilterById().Add(a);
    model_->FilterById().Add(unfinished);
    model_->FilterById().Add(e);
    EXPECT_EQ(listed(), QList<int>({a, e}));

    TIdList both;
    both.Add(a);
    both.Add(b);
    // Quantities are added up by product over the orders given: product 40 has 2 in a and 3 in b,
    // product 45 has 1 in b. An empty id list gives an empty string.
    EXPECT_EQ(model_->GetOrderProductsCount(both), QStringLiteral("40=5,45=1"));
    EXPECT_EQ(model_->GetOrderProductsCount({}), QString());
}

// Follows one order through a chain of edits, each building on the last, and saves once at the
// end. The checks in between look at the model and its pending change records; the database is
// read after post().
TEST_P(OrderModelTest, EditsReactAndBecomeTheRecordsOfTheirTables)
{
    db_->exec(QStringLiteral("INSERT INTO oc_currency (currency_id, title, code, symbol_left, "
                             "symbol_right, decimal_place, value, status, date_modified) VALUES "
                             "(4, 'Test Dollar', 'TST', 'T$', '', '2', 0.78, 1, NOW())"));
    db_->exec(QStringLiteral("INSERT INTO oc_store (store_id, name, url, `ssl`) VALUES (1, "
                             "'Second', 'http://second.example/', '')"));
    const int id = seed(UkOrder({Line(40, 2, 101, 22.2), Line(45, 1, 2000)},
        test::StorefrontTotals(2202, 5,
            {{QStringLiteral("VAT (20%)"), 41.4}, {QStringLiteral("Eco Tax (-2.00)"), 6}})));
    openOrder(id);
    // The names of the pending changes of one table, in the order the edit model would receive
    // them.
    const auto changed = [this](const QString& ATable) {
        QStringList names;
        for (const TObjectInfo& change : model_->GetPostInfo().Changes)
            if (change.Table == ATable)
                names << change.Name;
        return names;
    };

    // Another currency: its code and value, the shipping cost converted, the
    // total rows' texts in it; the money itself stays in the store's.
    model_->EditorFields().SetFieldValue(QStringLiteral("currency_id"), 4);
    EXPECT_EQ(model_->GetValueAsString(QStringLiteral("currency_code")), QStringLiteral("TST"));
    // 2.3 keeps currency values as single-precision floats.
    EXPECT_NEAR(model_->GetValue(QStringLiteral("currency_value")).toDouble(), 0.78, 1e-6);
    EXPECT_DOUBLE_EQ(model_->GetValue(QStringLiteral("ShippingCostWithCurrency")).toDouble(), 3.9);
    // The full list is compared, so a currency change may touch these three columns of the order
    // and no others; the converted shipping cost must not appear as a change.
    EXPECT_EQ(changed(QStringLiteral("order")),
        QStringList({QStringLiteral("currency_id"), QStringLiteral("currency_code"),
            QStringLiteral("currency_value")}));
    TTbQuery& totals = model_->Total()->DataSet();
    // Moves to the total row; 2202 + 5 + 41.4 + 6 = 2254.4, times 0.78 is 1758.432, shown as
    // 1758.43.
    ASSERT_TRUE(totals.locate(QStringLiteral("code"), QStringLiteral("total")));
    EXPECT_EQ(totals.fieldByName(u"text").asString(), QStringLiteral("T$1758.43"));

    // The shipping cost typed in the order's currency: the store's cost, the
    // totals, and a blank more in the comment so that the order row is written.
    model_->EditorFields().SetFieldValue(QStringLiteral("ShippingCostWithCurrency"), 7.8);
    // 7.8 divided by 0.78 is 10. The tolerance allows for a currency value read back in single
    // precision.
    EXPECT_NEAR(model_->GetValue(QStringLiteral("ShippingCost")).toDouble(), 10, 1e-5);
    EXPECT_NEAR(model_->TotalInfo().Shipping, 10, 1e-5);
    // In order: lines, shipping, VAT on two units of product 40, VAT on shipping, eco tax on the
    // two units and eco tax on shipping. Product 45 adds no tax.
    EXPECT_NEAR(model_->TotalInfo().Total, 2202 + 10 + 40.4 + 2 + 4 + 2, 1e-5);
    EXPECT_EQ(model_->GetValueAsString(QStringLiteral("comment")), QStringLiteral(" "));

    // A line raised from 2 to 5 and not yet saved counts as it is now.
    TTbQuery& lines = model_->Products()->DataSet();
    ASSERT_TRUE(lines.locate(QStringLiteral("product_id"), 40));
    lines.edit();
    lines.fieldByName(u"quantity").setValue(5);
    // The dataset is edited directly here, so the line total has to be set along with the
    // quantity: 5 x 101 = 505. The post() below ends the edit in the dataset; it does not save the
    // order.
    lines.fieldByName(u"total").setValue(505);
    lines.post();
    model_->RecalculateTotals(-1);
    EXPECT_NEAR(model_->TotalInfo().SubTotal, 2505, 1e-9);
    // VAT on five units is 5 x 20.2 = 101 and eco tax 5 x 2 = 10; shipping at 10 adds 2 of each.
    EXPECT_NEAR(model_->TotalInfo().Taxes, 101 + 10 + 2 + 2, 1e-5);

    // A store chosen: its name and address.
    model_->EditorFields().SetFieldValue(QStringLiteral("store_id"), 1);
    EXPECT_EQ(model_->GetValueAsString(QStringLiteral("store_name")), QStringLiteral("Second"));
    EXPECT_EQ(model_->GetValueAsString(QStringLiteral("store_url")),
        QStringLiteral("http://second.example/"));

    // The other line removed: a deleted row of its table.
    ASSERT_TRUE(lines.locate(QStringLiteral("product_id"), 45));
    // Read before the deletion, while the row is still the current one; it is used at the end to
    // prove that the row left the table.
    const QString removed = lines.fieldByName(u"order_product_id").asString();
    // Works on the dataset's current row, which is why the line is located just before.
    model_->DeleteDetailRow(*model_->Products());
    model_->RecalculateTotals(-1);
    EXPECT_NEAR(model_->TotalInfo().SubTotal, 505, 1e-9);
    const QStringList lineChanges = changed(QStringLiteral("order_product"));
    // A deleted row arrives as a change record named "-2" instead of a column name.
    EXPECT_TRUE(lineChanges.contains(QStringLiteral("-2"))) << lineChanges.join(u' ').toStdString();
    // The two shipping cost fields belong to the model and are worked out from the total rows. As
    // change records of the order they would name columns the order table does not have.
    EXPECT_FALSE(changed(QStringLiteral("order")).contains(QStringLiteral("ShippingCost")));
    EXPECT_FALSE(
        changed(QStringLiteral("order")).contains(QStringLiteral("ShippingCostWithCurrency")));

    post();
    // 505 + 10 + 103 + 12 = 630, where VAT is 101 + 2 and eco tax 10 + 2. This also shows that the
    // edits were saved together with the totals they led to.
    EXPECT_EQ(totalRows(id),
        QList<QStringList>({Expected("sub_total", "Sub-Total", "505.0000", 1),
            Expected("shipping", "Flat Shipping Rate", "10.0000", 3),
            Expected("tax", "VAT (20%)", "103.0000", 5),
            Expected("tax", "Eco Tax (-2.00)", "12.0000", 5),
            Expected("total", "Total", "630.0000", 9)}));
    // The line keeps its tax of 22.2 although the quantity rose, since the column holds the tax of
    // one unit.
    EXPECT_EQ(db_->connection().rows(
                  QStringLiteral("SELECT product_id, quantity, total, tax FROM oc_order_product "
                                 "WHERE order_id = %1")
                      .arg(id)),
        QList<QStringList>({{QStringLiteral("40"), QStringLiteral("5"), QStringLiteral("505.0000"),
            QStringLiteral("22.2000")}}));
    // The currency value is rounded in the query because a single-precision column would not read
    // back as exactly 0.78.
    EXPECT_EQ(db_->connection().rows(
                  QStringLiteral("SELECT currency_code, ROUND(currency_value, 6), store_id, "
                                 "store_name, comment, total FROM oc_order WHERE order_id = %1")
                      .arg(id)),
        QList<QStringList>({{QStringLiteral("TST"), QStringLiteral("0.780000"), QStringLiteral("1"),
            QStringLiteral("Second"), QStringLiteral(" "), QStringLiteral("630.0000")}}));
    EXPECT_TRUE(db_->connection()
                    .rows(QStringLiteral("SELECT 1 FROM oc_order_product WHERE "
                                         "order_product_id = %1")
                              .arg(removed))
                    .isEmpty());

    // A converted shipping cost rounds halves to the even cent.
    db_->exec(QStringLiteral("INSERT INTO oc_currency (currency_id, title, code, symbol_left, "
                             "symbol_right, decimal_place, value, status, date_modified) VALUES "
                             "(5, 'Half', 'HLF', '', ' H', '2', 0.5, 1, NOW())"));
    const int half = seed(UkOrder({Line(45, 1, 2000)},
        test::StorefrontTotals(2000, 5.25,
            {{QStringLiteral("VAT (20%)"), 1.05}, {QStringLiteral("Eco Tax (-2.00)"), 2}})));
    openOrder(half);
    model_->EditorFields().SetFieldValue(QStringLiteral("currency_id"), 5);
    // 5.25 x 0.5 is 2.625, which a double holds exactly, so this is a true tie: rounding to even
    // gives 2.62 where rounding up would give 2.63.
    EXPECT_DOUBLE_EQ(model_->GetValue(QStringLiteral("ShippingCostWithCurrency")).toDouble(), 2.62);
}

// Product 42 with its required options: select value 2, the radio value
// given, checkbox value 8, a text and a file (every value chosen subtracts
// stock).
struct ChosenOptions {
    // The option model and what it reported after the choices. The price is what the options add
    // to one unit, not the price of the product itself.
    std::unique_ptr<TOcProductOptionsInfo> info;
    QList<TOrderOptionValue> values;
    double price = 0;
};

// ARadio is the only choice that varies, so two results with different radio values differ in one
// option and must count as different lines.
ChosenOptions Choose42(TOCConnectionInfo& ACi, const QString& ARadio)
{
    ChosenOptions chosen;
    chosen.info = std::make_unique<TOcProductOptionsInfo>(&ACi, 42);
    const QList<std::pair<int, QString>> choices{{217, QStringLiteral("2")}, {218, ARadio},
        {223, QStringLiteral("8")}, {209, QStringLiteral("On the wall & desk")},
        {222, QStringLiteral("manual.pdf")}};
    for (const auto& [option, value] : choices)
        EXPECT_TRUE(chosen.info->SetOptionValue(option, value)) << option;
    // Read after all choices are made, since both the values and the price depend on them.
    chosen.values = chosen.info->GetOrderOptionValues();
    chosen.price = chosen.info->GetPrice();
    return chosen;
}

// Two rounds of line edits on one order, with a sale and a status change by others between loading
// and saving in the first. Stock must change by the difference each save makes, so that what
// others took meanwhile is kept.
TEST_P(OrderModelTest, LinesAddedChangedAndDeletedAreWrittenWithRelativeStock)
{
    const int id = seed(UkOrder({Line(40, 2, 101, 22.2)},
        test::StorefrontTotals(202, 5,
            {{QStringLiteral("VAT (20%)"), 41.4}, {QStringLiteral("Eco Tax (-2.00)"), 6}})));
    // The product search's row of product 42 (its texts as typed).
    const QStringList row =
        db_->connection()
            .rows(QStringLiteral("SELECT p.product_id, p.model, p.price, p.status, p.quantity, "
                                 "p.tax_class_id, pd.name FROM oc_product p JOIN "
                                 "oc_product_description pd ON pd.product_id = p.product_id "
                                 "AND pd.language_id = 1 WHERE p.product_id = 42"))
            .value(0);
    ASSERT_EQ(row.size(), 7);
    // Status and quantity are passed in so that the product can be offered as disabled or sold out
    // without touching its row. The name is decoded and given markup characters, which have to be
    // encoded again when the line is written.
    const auto record = [&row](const char* AStatus, const char* AQuantity) {
        return TProductRecord{{QStringLiteral("product_id"), row.at(0)},
            {QStringLiteral("model"), row.at(1)}, {QStringLiteral("price"), row.at(2)},
            {QStringLiteral("status"), QString::fromLatin1(AStatus)},
            {QStringLiteral("quantity"), QString::fromLatin1(AQuantity)},
            {QStringLiteral("name"), DecodeShopText(row.at(6)) + QStringLiteral(" <b>&</b>")},
            {QStringLiteral("tax_class_id"), row.at(5)}};
    };
    const double price = row.at(2).toDouble();
    const auto optionStock = [this](int AValue) {
        return Int(QStringLiteral("SELECT quantity FROM oc_product_option_value WHERE "
                                  "product_option_value_id = %1")
                       .arg(AValue));
    };
    const int stock40 = Stock(40);
    // Starting stock, read before any edit; the later checks are all relative to these figures.
    const int stock42 = Stock(42);
    const QMap<int, int> options{
        {2, optionStock(2)}, {5, optionStock(5)}, {6, optionStock(6)}, {8, optionStock(8)}};
    // Marks where line ids stood before the test's additions, to show that the sale below takes an
    // id after it.
    const int lastLine = Int(QStringLiteral("SELECT MAX(order_product_id) FROM oc_order_product"));

    openOrder(id);
    using R = TModelOrderEntity::TAddLineResult;
    const ChosenOptions six = Choose42(*ci_, QStringLiteral("6"));
    const ChosenOptions five = Choose42(*ci_, QStringLiteral("5"));
    // The same choices as six in a separate object, so that FindSameLine has to compare the values
    // and not the objects.
    const ChosenOptions cheap = Choose42(*ci_, QStringLiteral("6"));
    int line = -1;
    // The product's price comes from the record and the options' price is passed separately; the
    // line's unit price becomes their sum. Index 0 is the seeded line of product 40, so the new
    // one is 1.
    EXPECT_EQ(model_->AddProductLine(record("1", "5"), six.values, six.price, &line), R::Appended);
    EXPECT_EQ(line, 1);
    // The same options again raise that line, even for a product disabled
    // or out of stock meanwhile; a new line for such a product is refused.
    EXPECT_EQ(model_->AddProductLine(record("0", "0"), six.values, six.price, &line), R::Raised);
    EXPECT_EQ(line, 1);
    // Both refusals must leave the order as it was, which the line index 2 and the count of 3
    // below confirm.
    EXPECT_EQ(model_->AddProductLine(record("0", "5"), five.values, five.price), R::Disabled);
    EXPECT_EQ(model_->AddProductLine(record("1", "0"), five.values, five.price), R::NoStock);
    EXPECT_EQ(
        model_->AddProductLine(record("1", "5"), five.values, five.price, &line), R::Appended);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(model_->LineCount(), 3);
    EXPECT_EQ(model_->FindSameLine(42, cheap.values), 1);
    EXPECT_EQ(model_->FindSameLine(40, {}), 0);
    // A line matches on product and options together, so product 42 without options matches
    // neither of its two lines.
    EXPECT_EQ(model_->FindSameLine(42, {}), -1);

    // Meanwhile the storefront sells one of product 42 with option value 6
    // (a new order taking the next line id) and a payment callback sets
    // this order's status.
    const int sale = seed(UkOrder({Line(42, 1, price)}, {}));
    // Seeding an order writes its rows only, so the stock the storefront would take is subtracted
    // here by hand.
    Exec(QStringLiteral("UPDATE oc_product SET quantity = quantity - 1 WHERE product_id = 42"));
    Exec(QStringLiteral("UPDATE oc_product_option_value SET quantity = quantity - 1 WHERE "
                        "product_option_value_id = 6"));
    // Changes a column the model loaded but did not edit; saving must not put the old status back.
    Exec(QStringLiteral("UPDATE oc_order SET order_status_id = 5 WHERE order_id = %1").arg(id));
    post();

    const QList<QStringList> lines = db_->connection().rows(
        QStringLiteral("SELECT order_product_id, product_id, name, quantity, ROUND(price, 2), "
                       "ROUND(total, 2) FROM oc_order_product WHERE order_id = %1 ORDER BY "
                       "order_product_id")
            .arg(id));
    ASSERT_EQ(lines.size(), 3);
    const double withSix = price + six.price;
    const double withFive = price + five.price;
    // The raised line: quantity 2, the unit price with its options, and the added markup encoded
    // as the shop stores it.
    EXPECT_EQ(lines.at(1).mid(1),
        QStringList({QStringLiteral("42"), row.at(6) + QStringLiteral(" &lt;b&gt;&amp;&lt;/b&gt;"),
            QStringLiteral("2"), QString::number(withSix, 'f', 2),
            QString::number(2 * withSix, 'f', 2)}));
    EXPECT_EQ(lines.at(2).value(3), QStringLiteral("1"));
    EXPECT_EQ(lines.at(2).value(4), QString::number(withFive, 'f', 2));
    // Numbered by the server, past the storefront's line.
    const int saleLine =
        Int(QStringLiteral("SELECT order_product_id FROM oc_order_product WHERE order_id = %1")
                .arg(sale));
    EXPECT_GT(saleLine, lastLine);
    for (int i : {1, 2})
        EXPECT_GT(lines.at(i).value(0).toInt(), saleLine);
    // An option row per value chosen (the options' own defaults count),
    // each naming its own line.
    const auto rowsOf = [](const ChosenOptions& AChosen) {
        return std::count_if(AChosen.values.begin(), AChosen.values.end(),
            [](const TOrderOptionValue& AValue) { return AValue.OptionType != otNone; });
    };
    ASSERT_GE(rowsOf(six), 5);
    const QList<std::pair<int, qsizetype>> optionRows{{1, rowsOf(six)}, {2, rowsOf(five)}};
    for (const auto& [i, count] : optionRows) {
        SCOPED_TRACE(i);
        // Counted for each line id, because a right overall count could still hide options
        // attached to the wrong line.
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order_option WHERE order_id = %1 "
                                     "AND order_product_id = %2")
                          .arg(id)
                          .arg(lines.at(i).value(0))),
            count);
    }
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM oc_order_option WHERE order_id = %1").arg(id)),
        rowsOf(six) + rowsOf(five));
    EXPECT_EQ(Text(QStringLiteral("SELECT value FROM oc_order_option WHERE order_id = %1 AND "
                                  "product_option_id = 209 LIMIT 1")
                       .arg(id)),
        QStringLiteral("On the wall &amp; desk"));
    EXPECT_EQ(
        Int(QStringLiteral("SELECT order_status_id FROM oc_order WHERE order_id = %1").arg(id)), 5);
    // This order takes 2 + 1 = 3 and the storefront's sale 1. Writing a stock figure computed from
    // the loaded one would lose that sale.
    EXPECT_EQ(Stock(42), stock42 - 3 - 1);
    // The line of product 40 was not changed, so its stock must not move.
    EXPECT_EQ(Stock(40), stock40);
    // Value 6 was chosen on the raised line (2 units) and by the sale (1); value 5 on the single
    // line. Values 2 and 8 are on both lines, so 3 each, and the sale did not take them.
    EXPECT_EQ(optionStock(6), options[6] - 2 - 1);
    EXPECT_EQ(optionStock(5), options[5] - 1);
    EXPECT_EQ(optionStock(2), options[2] - 3);
    EXPECT_EQ(optionStock(8), options[8] - 3);
    // The shop's totals of the lines as written.
    const double subTotal = 202 + 2 * withSix + withFive;
    EXPECT_EQ(Text(QStringLiteral("SELECT ROUND(value, 2) FROM oc_order_total WHERE order_id = %1 "
                                  "AND code = 'sub_total'")
                       .arg(id)),
        QString::number(subTotal, 'f', 2));
    // The total is kept in two places, the total row and the order itself, and both must agree
    // after a save.
    EXPECT_EQ(Text(QStringLiteral("SELECT ROUND(value, 4) FROM oc_order_total WHERE order_id = %1 "
                                  "AND code = 'total'")
                       .arg(id)),
        Text(QStringLiteral("SELECT ROUND(total, 4) FROM oc_order WHERE order_id = %1").arg(id)));

    // Again: the first line goes, the raised one is set to 0 (it becomes 1)
    // and priced below 0 (it becomes 0).
    openOrder(id);
    ASSERT_EQ(model_->LineCount(), 3);
    model_->DeleteLine(0);
    model_->SetLineQuantity(0, 0);
    // The amount replaces the whole unit price, the options' share included, so the line costs
    // 0.00 afterwards.
    model_->SetLinePriceWithCurrency(0, -3);
    TTbQuery& rows = model_->Products()->DataSet();
    // Record numbers start at 1 while line indexes start at 0, so this is the line just edited.
    rows.setRecNo(1);
    EXPECT_EQ(rows.fieldByName(u"quantity").asInteger(), 1);
    EXPECT_EQ(rows.fieldByName(u"TotalWithCurrency").asString(), QStringLiteral("0.00 USD"));
    post();
    EXPECT_EQ(db_->connection().rows(
                  QStringLiteral("SELECT product_id, quantity, ROUND(price, 2), ROUND(total, 2) "
                                 "FROM oc_order_product WHERE order_id = %1 ORDER BY "
                                 "order_product_id")
                      .arg(id)),
        QList<QStringList>({{QStringLiteral("42"), QStringLiteral("1"), QStringLiteral("0.00"),
                                QStringLiteral("0.00")},
            {QStringLiteral("42"), QStringLiteral("1"), QString::number(withFive, 'f', 2),
                QString::number(withFive, 'f', 2)}}));
    // Deleting the line gives its 2 units back.
    EXPECT_EQ(Stock(40), stock40 + 2);
    // The raised line went from 2 to 1 and gives one unit back, so this order now holds 2 and the
    // sale 1. The option values follow in the same way: value 6 is held once here and once by the
    // sale, value 2 on both lines.
    EXPECT_EQ(Stock(42), stock42 - 2 - 1);
    EXPECT_EQ(optionStock(6), options[6] - 1 - 1);
    EXPECT_EQ(optionStock(2), options[2] - 2);
}

// A product that does not subtract stock (a download, a service) keeps its
// quantity whatever its lines do, as in the storefront and the shop's admin.
TEST_P(OrderModelTest, AProductThatDoesNotSubtractKeepsItsStock)
{
    const int id = seed(UkOrder({Line(40, 2, 101, 22.2)},
        test::StorefrontTotals(202, 5,
            {{QStringLiteral("VAT (20%)"), 41.4}, {QStringLiteral("Eco Tax (-2.00)"), 6}})));
    // Set after seeding and before the order is opened, so the product is already marked when the
    // model loads the line.
    Exec(QStringLiteral("UPDATE oc_product SET subtract = 0 WHERE product_id = 40"));
    const int stock40 = Stock(40);
    openOrder(id);
    model_->SetLineQuantity(0, 5);
    post();
    // Raising from 2 to 5 would take 3 units from a product that subtracts. Checking here and
    // again after the deletion keeps one wrong step from being hidden by the other.
    EXPECT_EQ(Stock(40), stock40);
    openOrder(id);
    model_->DeleteLine(0);
    post();
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM oc_order_product WHERE order_id = %1").arg(id)),
        0);
    EXPECT_EQ(Stock(40), stock40);
}

// The parameters are pairs of fixture and session mode, read in SetUpShop and Strict(); the name
// function makes a failing combination recognisable in the test's name.
INSTANTIATE_TEST_SUITE_P(
    BothFixturesBothModes, OrderModelTest, test::kOrderFixturesAndModes, test::OrderTestParamName);

}  // namespace ordermodeltest

}  // namespace tb
