// Marketplace orders handed to the data-container controller on both shop
// fixtures, under a strict and a non-strict session: new orders written as
// the storefront writes them (rows, totals with the marketplace's tax,
// history, customer, stock taken), orders without rows or with unknown
// items refused with their texts, a known order skipped or given its new
// status, an order whose step fails reported while the next is still
// created, a long buyer name cut in its stored form; amounts of another
// currency, stock following the statuses that hold it, marketplace IDs the
// column cannot keep, pretty-printed XML, a shop without a table prefix.

#include "shopmodel/OrderShopTest.h"

#include "addondata/DataContainerEbayOrder.h"
#include "plugins/EbayOrderManager.h"
#include "plugins/OCDataContainerController.h"
#include "support/ClientRows.h"

#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace tb {
namespace {

// Builds marketplace orders in memory, hands them to the controller and reads the shop's tables
// back to see what came of them. AddOrder and AddRow fill a container, Set runs it as one complete
// set and flattens the results to text, and Client, Int, Text and Stock then query the database.
// Results are compared by position, so the order in which a test adds its orders matters. All
// steps of a test share one shop database, so later sets meet the orders made by earlier ones.
class EbayOrderManagerTest : public OrderShopTest {
protected:
    void SetUp() override
    {
        // The second test parameter is the SQL session mode, so each test runs against the same
        // shop with and without strict checks.
        SetUpShop(QStringLiteral("ebayorders"), std::get<1>(GetParam()));
        // The column the marketplace add-on makes for its order IDs.
        Exec(QStringLiteral(
            "ALTER TABLE oc_order ADD COLUMN ebay_order_id VARCHAR(64) NOT NULL DEFAULT ''"));
        controller_ = std::make_unique<TOCDataContainerController>(ci_.get());
    }
    void TearDown() override
    {
        // The controller was given the raw pointer of ci_, so it has to go before TearDownShop
        // takes the shop side down.
        controller_.reset();
        TearDownShop();
    }

    // An order with its buyer; rows are added by the caller.
    static TDataContainerEbayOrder& AddOrder(TDataContainerRoot& ARoot, const QString& AId,
        const QString& AStatus = QStringLiteral("Active"))
    {
        // The order stays in ARoot and the caller gets a reference to go on filling it, so a test
        // changes only the fields it is about.
        TDataContainerEbayOrder& order = *ARoot.AddElementAsEbayOrder();
        // Each order names the column that keeps its marketplace ID. It must match the column
        // added in SetUp, or the order is refused, as E-6 shows further down.
        order.SetEbayIDFieldName(QStringLiteral("ebay_order_id"));
        order.SetEbayID(AId);
        order.SetOrderStatusCode(AStatus);
        order.SetPaymentMethodCode(QStringLiteral("PayPal"));
        order.SetShipmentMethodCode(QStringLiteral("Flat Rate"));
        order.SetBuyerEmail(QStringLiteral("buyer@example.com"));
        order.SetBuyerUserID(QStringLiteral("buyer1"));
        // The amounts add up by themselves, 40 + 4 + 5 = 49, and don't follow from the rows.
        // Several tests add rows worth less than 40 and the order is still created.
        order.SetSubtotal(40);
        order.SetTaxAmount(4);
        order.SetShippingCost(5);
        order.SetTotal(49);
        TShippingAddress& address = *order.ShippingAddress();
        address.SetFirstName(QStringLiteral("Ann"));
        address.SetLastName(QStringLiteral("Buyer"));
        address.SetStreet1(QStringLiteral("1 High Street"));
        address.SetCityName(QStringLiteral("Leeds"));
        address.SetPostalCode(QStringLiteral("LS1 1AA"));
        address.SetCountryCode(QStringLiteral("GB"));
        return order;
    }
    // The SKU is what finds the product: it is compared with the product's model, and a refusal
    // lists the SKU rather than the item ID or title. APrice is for one piece, so 2 at 10 are
    // stored as a line total of 20.
    static void AddRow(
        TDataContainerEbayOrder& AOrder, const QString& ASku, int AQuantity, double APrice)
    {
        TOrderItem& row = *AOrder.OrderItems()->AddOrderItem();
        row.SetItemID(QStringLiteral("item-") + ASku);
        row.SetItemTitle(QStringLiteral("Title of ") + ASku);
        row.SetItemSKU(ASku);
        row.SetQuantityPurchased(AQuantity);
        row.SetTransactionPrice(APrice);
    }
    // The results of one set, as "status|item|message".
    static QStringList Lines(TResultSetDataContainer* AResults)
    {
        QStringList lines;
        // A null result set gives an empty list, so the size checks in the tests fail with a
        // message instead of a crash.
        for (int i = 0; AResults != nullptr && i < AResults->Count(); ++i) {
            TResultItem* item = AResults->ResultItem(i);
            // The status number is filled in first, then the item ID and message in one call, so a
            // percent marker inside the ID is not taken for the message's place. The numbers seen
            // below are 2 for created, 3 for a changed status, 4 for skipped and 6 for refused.
            lines << QStringLiteral("%1|%2|%3")
                         .arg(int(item->ResultStatus()))
                         .arg(item->ItemID(), item->ResultMessage());
        }
        return lines;
    }
    // One call is one whole set: initialize, hand over, finalize. The results are copied to
    // strings before FinalizeSet, so the returned lines don't depend on the controller's result
    // object.
    QStringList Set(TDataContainerRoot& ARoot)
    {
        controller_->InitializeSet();
        const QStringList lines = Lines(controller_->SetData(ARoot));
        // EXPECT is used because ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(controller_->FinalizeSet());
        return lines;
    }
    // Reads by database name instead of through the test's own connection. Every value comes back
    // as text, so decimals are compared with all their stored digits, such as 49.0000.
    QList<QStringList> Client(const QString& ASql)
    {
        return test::MariadbClientRows(db_->name(), ASql);
    }

    std::unique_ptr<TOCDataContainerController> controller_;
};

// Three orders go in as one set and only the first is valid. The same marketplace ID is then sent
// twice more, so the second half relies on the order made in the first.
TEST_P(EbayOrderManagerTest, NewOrdersRefusedOrdersAndKnownOrders)
{
    // The fixture brings its own stock and orders, so the checks below compare with these starting
    // values.
    const int stock28 = Stock(28);
    const int stock30 = Stock(30);
    const int ordersBefore = Int(QStringLiteral("SELECT COUNT(*) FROM oc_order"));
    TDataContainerRoot root(TDCEntityDataType::edtEbayOrders);
    TDataContainerEbayOrder& first = AddOrder(root, QStringLiteral("E-1"));
    AddRow(first, QStringLiteral("Product 1"), 2, 10);  // matched by model
    AddRow(first, QStringLiteral("Product 3"), 1, 20);
    AddOrder(root, QStringLiteral("E-2"));
    AddRow(AddOrder(root, QStringLiteral("E-3")), QStringLiteral("NO-SUCH"), 1, 5);

    const QStringList results = Set(root);
    // This must be an ASSERT, since the lines below index the list and would go past its end if a
    // result were missing.
    ASSERT_EQ(results.size(), 3) << results.join(u'\n').toStdString();
    // Only one order of the set is created, so the highest ID is that of E-1.
    const int id = Int(QStringLiteral("SELECT MAX(order_id) FROM oc_order"));
    // A created order is reported under the shop's order ID, while the refused ones below carry
    // the marketplace ID. Both places marked %1 receive the same number.
    EXPECT_EQ(results.at(0), QStringLiteral("2|%1|Order was created: ID %1").arg(id));
    EXPECT_EQ(results.at(1),
        QStringLiteral("6|E-2|Unable to add order: eBay order ID E-2. Order has no products!"));
    EXPECT_EQ(results.at(2),
        QStringLiteral("6|E-3|Unable to add order: eBay order ID E-3. The following eBay items "
                       "can not be found in database: NO-SUCH"));

    // One order, as the shop's own tables keep it.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order")), ordersBefore + 1);
    // This also pins the translations made on the way: status code Active becomes shop status 1,
    // and country code GB becomes the country's name. The last column is a comparison, so 1 means
    // that a customer is linked.
    EXPECT_EQ(Client(QStringLiteral("SELECT ebay_order_id, order_status_id, firstname, email, "
                                    "payment_country, total, customer_id > 0 FROM oc_order WHERE "
                                    "order_id = %1")
                         .arg(id)),
        (QList<QStringList>{{QStringLiteral("E-1"), QStringLiteral("1"), QStringLiteral("Ann"),
            QStringLiteral("buyer@example.com"), QStringLiteral("United Kingdom"),
            QStringLiteral("49.0000"), QStringLiteral("1")}}));
    EXPECT_EQ(Client(QStringLiteral("SELECT product_id, model, quantity, price, total FROM "
                                    "oc_order_product WHERE order_id = %1 ORDER BY product_id")
                         .arg(id)),
        (QList<QStringList>{{QStringLiteral("28"), QStringLiteral("Product 1"), QStringLiteral("2"),
                                QStringLiteral("10.0000"), QStringLiteral("20.0000")},
            {QStringLiteral("30"), QStringLiteral("Product 3"), QStringLiteral("1"),
                QStringLiteral("20.0000"), QStringLiteral("20.0000")}}));
    // The amounts come from the order's own fields. The shipping line takes the shipment method
    // code as its title, and sort_order puts the tax between subtotal and shipping.
    EXPECT_EQ(Client(QStringLiteral("SELECT code, title, value FROM oc_order_total WHERE "
                                    "order_id = %1 ORDER BY sort_order")
                         .arg(id)),
        (QList<QStringList>{
            {QStringLiteral("sub_total"), QStringLiteral("Sub-Total"), QStringLiteral("40.0000")},
            {QStringLiteral("tax"), QStringLiteral("EbayTax"), QStringLiteral("4.0000")},
            {QStringLiteral("shipping"), QStringLiteral("Flat Rate"), QStringLiteral("5.0000")},
            {QStringLiteral("total"), QStringLiteral("Total"), QStringLiteral("49.0000")}}));
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM oc_order_history WHERE order_id = %1").arg(id)),
        1);
    // The join proves that the order's customer_id points to an existing customer row, which the
    // earlier check for a number above zero does not.
    EXPECT_EQ(Client(QStringLiteral("SELECT c.firstname, c.lastname, c.status FROM oc_customer c "
                                    "JOIN oc_order o ON o.customer_id = c.customer_id WHERE "
                                    "o.order_id = %1")
                         .arg(id)),
        (QList<QStringList>{
            {QStringLiteral("Ann"), QStringLiteral("Buyer"), QStringLiteral("1")}}));
    EXPECT_EQ(Stock(28), stock28 - 2);
    EXPECT_EQ(Stock(30), stock30 - 1);

    // Known now: the same status is skipped, a new one set with its history.
    TDataContainerRoot again(TDCEntityDataType::edtEbayOrders);
    // The rows are sent again on purpose. The stock check at the end of the test shows that a
    // known order does not take its pieces a second time.
    AddRow(AddOrder(again, QStringLiteral("E-1")), QStringLiteral("Product 1"), 2, 10);
    EXPECT_EQ(Set(again),
        QStringList{
            QStringLiteral("4||Skipped - order already exists and has the same status: ID %1")
                .arg(id)});
    TDataContainerRoot shipped(TDCEntityDataType::edtEbayOrders);
    // No rows are added here: a status change of a known order does not need them, whereas a new
    // order without rows is refused.
    AddOrder(shipped, QStringLiteral("E-1"), QStringLiteral("Shipped"));
    EXPECT_EQ(
        Set(shipped), QStringList{QStringLiteral("3|%1|Order status updated: ID %1").arg(id)});
    EXPECT_EQ(
        Int(QStringLiteral("SELECT order_status_id FROM oc_order WHERE order_id = %1").arg(id)), 3);
    // One entry from the creation and one from the change to Shipped. The skipped set in between
    // added none.
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM oc_order_history WHERE order_id = %1").arg(id)),
        2);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order")), ordersBefore + 1);
    // Still only the two pieces of the creation, because the old and the new status both hold
    // stock.
    EXPECT_EQ(Stock(28), stock28 - 2);
}

// A database trigger makes chosen orders fail part of the way. The set mixes them with a valid
// order in second place, so the test shows both that the run goes on after a failure and that a
// failed order leaves nothing behind.
TEST_P(EbayOrderManagerTest, FailingOrderDoesNotStopTheNextAndLongNamesAreCut)
{
    // E-1 has to exist before the trigger is made, so that the second set reaches it as a status
    // update, which the trigger then refuses.
    TDataContainerRoot first(TDCEntityDataType::edtEbayOrders);
    AddRow(AddOrder(first, QStringLiteral("E-1")), QStringLiteral("Product 1"), 1, 10);
    ASSERT_EQ(Set(first).size(), 1);
    // The shop refuses any change of that order from now on, and an order
    // to carry the marketplace ID E-7.
    Exec(QStringLiteral("CREATE TRIGGER ebay_refuse BEFORE UPDATE ON oc_order FOR EACH ROW "
                        "BEGIN IF OLD.ebay_order_id = 'E-1' OR NEW.ebay_order_id = 'E-7' THEN "
                        "SIGNAL SQLSTATE '45000' SET "
                        "MESSAGE_TEXT = 'refused by the shop'; END IF; END"));

    TDataContainerRoot root(TDCEntityDataType::edtEbayOrders);
    AddOrder(root, QStringLiteral("E-1"), QStringLiteral("Shipped"));
    TDataContainerEbayOrder& named = AddOrder(root, QStringLiteral("E-5"));
    // 16 characters and 200 more, 216 in all. Each of the two quotes becomes a six-character
    // entity when stored, so the stored form would be 226 long without a cut.
    const QString longName = QStringLiteral("Ann \"The Buyer\" ") + QString(200, u'x');
    named.ShippingAddress()->SetFirstName(longName);
    named.SetBuyerEmail(QStringLiteral("long@example.com"));
    AddRow(named, QStringLiteral("Product 1"), 1, 10);
    TDataContainerEbayOrder& noColumn = AddOrder(root, QStringLiteral("E-6"));
    // The backtick would end a quoted column name and let the rest run as a statement. The order
    // has to be refused with the name in its text, and the last check of the test needs oc_order
    // to be intact.
    noColumn.SetEbayIDFieldName(QStringLiteral("no_such_column`; DROP TABLE oc_order; --"));
    AddRow(noColumn, QStringLiteral("Product 1"), 1, 10);

    // The trigger acts on updates only, so inserting this order is not what it refuses. It fails
    // when a row is changed to carry the ID E-7.
    AddRow(AddOrder(root, QStringLiteral("E-7")), QStringLiteral("Product 1"), 1, 10);
    // Both starting values are read after E-1 was made, so its piece and its row are already
    // counted.
    const int stock28 = Stock(28);
    const int orders = Int(QStringLiteral("SELECT COUNT(*) FROM oc_order"));

    const QStringList results = Set(root);
    ASSERT_EQ(results.size(), 4) << results.join(u'\n').toStdString();
    EXPECT_TRUE(
        results.at(0).startsWith(QStringLiteral("6|E-1|Unable to add order: eBay order ID E-1. ")))
        << results.at(0).toStdString();
    // The database's own message reaches the result here, while E-7 below only points to the log.
    EXPECT_TRUE(results.at(0).contains(QStringLiteral("refused by the shop")));
    EXPECT_TRUE(results.at(1).startsWith(QStringLiteral("2|"))) << results.at(1).toStdString();
    EXPECT_TRUE(results.at(2).startsWith(QStringLiteral("6|E-6|")));
    EXPECT_TRUE(results.at(2).contains(QStringLiteral("no_such_column")));
    // An order whose marketplace ID could not be kept goes again, with its
    // stock: only E-5 is new.
    EXPECT_EQ(results.at(3),
        QStringLiteral("6|E-7|Unable to add order: eBay order ID E-7. Please check log file for "
                       "details."));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order")), orders + 1);
    // Looks for product rows whose order no longer exists, which is what taking back E-7 without
    // its rows would leave.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order_product op LEFT JOIN oc_order o "
                                 "ON o.order_id = op.order_id WHERE o.order_id IS NULL")),
        0);
    // Only the one piece of E-5 is gone. The failed orders also asked for one piece each of this
    // product, so stock kept for any of them would show here.
    EXPECT_EQ(Stock(28), stock28 - 1);

    // Cut to the column in the stored form, the quotes escaped.
    const int id = Int(QStringLiteral("SELECT order_id FROM oc_order WHERE ebay_order_id = 'E-5'"));
    // The width is read from the table and not written as a number, so the check holds for
    // whatever width the fixture's column has.
    const int length = Int(QStringLiteral("SELECT CHARACTER_MAXIMUM_LENGTH FROM "
                                          "information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                          "DATABASE() AND TABLE_NAME = 'oc_order' AND "
                                          "COLUMN_NAME = 'firstname'"));
    const QString stored =
        Text(QStringLiteral("SELECT firstname FROM oc_order WHERE order_id = %1").arg(id));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("Ann &quot;The Buyer&quot; xx")))
        << stored.toStdString();
    EXPECT_LE(stored.size(), length);
    // An entity of six characters can't be kept in part, so dropping a broken one costs at most
    // five. Anything shorter than that would mean the name was cut too early.
    EXPECT_GE(stored.size(), length - 5);
    const QString customer =
        Text(QStringLiteral("SELECT firstname FROM oc_customer WHERE email = 'long@example.com'"));
    EXPECT_TRUE(customer.startsWith(QStringLiteral("Ann &quot;The Buyer&quot;")));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order WHERE order_id > 0")),
        Int(QStringLiteral("SELECT COUNT(*) FROM oc_order")));  // the table is still there
}

// The expected amounts are the marketplace's divided by the currency's value and rounded to four
// digits. For GBP, 49 stored as 80.0000 means a value of 0.6125, so a price of 10 becomes 16.3265.
TEST_P(EbayOrderManagerTest, AmountsOfAnotherCurrencyAreStoredInTheShopsOwn)
{
    // The shop's default is USD; GBP and EUR have their fixture values, a
    // currency the shop lacks leaves the amounts in its default.
    struct Case {
        QString Currency;
        // The code the order is stored with. It differs from the one sent only for XYZ, where the
        // shop's default takes its place.
        QString Code;
        QString Price;
        QString Total;
        // Pairs of code and value in sort order. The GBP subtotal is 65.3061 although four stored
        // prices of 16.3265 make 65.3060, so it is not the sum of the rounded prices.
        QList<QStringList> Totals;
    };
    const QList<Case> cases{
        {QStringLiteral("GBP"), QStringLiteral("GBP"), QStringLiteral("16.3265"),
            QStringLiteral("80.0000"),
            {{QStringLiteral("sub_total"), QStringLiteral("65.3061")},
                {QStringLiteral("tax"), QStringLiteral("6.5306")},
                {QStringLiteral("shipping"), QStringLiteral("8.1633")},
                {QStringLiteral("total"), QStringLiteral("80.0000")}}},
        {QStringLiteral("EUR"), QStringLiteral("EUR"), QStringLiteral("12.7453"),
            QStringLiteral("62.4522"),
            {{QStringLiteral("sub_total"), QStringLiteral("50.9814")},
                {QStringLiteral("tax"), QStringLiteral("5.0981")},
                {QStringLiteral("shipping"), QStringLiteral("6.3727")},
                {QStringLiteral("total"), QStringLiteral("62.4522")}}},
        {QStringLiteral("XYZ"), QStringLiteral("USD"), QStringLiteral("10.0000"),
            QStringLiteral("49.0000"),
            {{QStringLiteral("sub_total"), QStringLiteral("40.0000")},
                {QStringLiteral("tax"), QStringLiteral("4.0000")},
                {QStringLiteral("shipping"), QStringLiteral("5.0000")},
                {QStringLiteral("total"), QStringLiteral("49.0000")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Currency.toStdString());
        TDataContainerRoot root(TDCEntityDataType::edtEbayOrders);
        // Each case gets its own marketplace ID. The loop works on one shop, so a repeated ID
        // would be taken for a known order and skipped.
        TDataContainerEbayOrder& order = AddOrder(root, QStringLiteral("C-") + c.Currency);
        order.SetCurrency(c.Currency);
        AddRow(order, QStringLiteral("Product 1"), 4, 10);
        // value(0) gives an empty string for an empty list, so a missing result fails the check
        // instead of reading past the end.
        ASSERT_TRUE(Set(root).value(0).startsWith(u"2|"));
        const int id = Int(QStringLiteral("SELECT MAX(order_id) FROM oc_order"));
        // Shown at its currency's value, the order gives the marketplace's
        // amounts back.
        EXPECT_EQ(
            Client(QStringLiteral("SELECT o.currency_code, o.total, op.price, ROUND(o.total * "
                                  "o.currency_value, 2) FROM oc_order o JOIN "
                                  "oc_order_product op ON op.order_id = o.order_id WHERE "
                                  "o.order_id = %1")
                       .arg(id)),
            (QList<QStringList>{{c.Code, c.Total, c.Price, QStringLiteral("49.00")}}));
        EXPECT_EQ(Client(QStringLiteral("SELECT code, value FROM oc_order_total WHERE order_id = "
                                        "%1 ORDER BY sort_order")
                             .arg(id)),
            c.Totals);
    }
}

// Two orders of the same product are moved through statuses in turn. Each expected stock value
// builds on the step before, so the steps can't be reordered or run alone.
TEST_P(EbayOrderManagerTest, StockMovesOnlyWithTheStatusesThatHoldIt)
{
    // The fixtures hold stock in Pending, Processing, Shipped, Complete and
    // Reversed; Canceled holds none.
    const int stock28 = Stock(28);
    TDataContainerRoot root(TDCEntityDataType::edtEbayOrders);
    TDataContainerEbayOrder& active = AddOrder(root, QStringLiteral("S-1"));
    AddRow(active, QStringLiteral("Product 1"), 1, 10);  // two lines of one product
    AddRow(active, QStringLiteral("Product 1"), 2, 10);
    // The order is created but takes none of its 4 pieces, since it arrives cancelled.
    AddRow(AddOrder(root, QStringLiteral("S-2"), QStringLiteral("Cancelled")),
        QStringLiteral("Product 1"), 4, 10);
    ASSERT_EQ(Set(root).size(), 2);
    // 1 + 2 pieces of S-1, so both lines of the same product are counted.
    EXPECT_EQ(Stock(28), stock28 - 3);

    struct Step {
        QString Order;
        QString Status;
        int Stock;  // of product 28 after the step
    };
    // S-1 gives its 3 pieces back, then S-2 takes its 4. Completed changes nothing because Shipped
    // already held them. S-1 takes its 3 again, which makes 7, and S-2 returns 4, which leaves 3
    // taken.
    const QList<Step> steps{
        {QStringLiteral("S-1"), QStringLiteral("Cancelled"), stock28},
        {QStringLiteral("S-2"), QStringLiteral("Shipped"), stock28 - 4},
        {QStringLiteral("S-2"), QStringLiteral("Completed"), stock28 - 4},
        {QStringLiteral("S-1"), QStringLiteral("InProcess"), stock28 - 7},
        {QStringLiteral("S-2"), QStringLiteral("Cancelled"), stock28 - 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE((step.Order + u' ' + step.Status).toStdString());
        TDataContainerRoot update(TDCEntityDataType::edtEbayOrders);
        // The update carries no rows, so the quantities given back or taken must come from the
        // order as the shop stored it.
        AddOrder(update, step.Order, step.Status);
        ASSERT_TRUE(Set(update).value(0).startsWith(u"3|"));
        EXPECT_EQ(Stock(28), step.Stock);
    }
}

// Five orders go in as one set, and the three in the middle must be refused without taking stock.
// The first and last show that a padded ID is trimmed and that a returning buyer is recognised.
TEST_P(EbayOrderManagerTest, MarketplaceIdsAndStockAreCheckedBeforeAnOrderIsMade)
{
    // With 3 pieces and subtract switched on, the two rows of 2 in I-4 ask for 4 and exceed the
    // stock only when added together.
    Exec(QStringLiteral("UPDATE oc_product SET quantity = 3, subtract = 1 WHERE product_id = 28"));
    const int customers = Int(QStringLiteral("SELECT COUNT(*) FROM oc_customer"));
    const int length = Int(QStringLiteral("SELECT CHARACTER_MAXIMUM_LENGTH FROM "
                                          "information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                          "DATABASE() AND TABLE_NAME = 'oc_order' AND "
                                          "COLUMN_NAME = 'firstname'"));
    // One character more than the 64 that the column from SetUp holds.
    const QString tooLong(65, u'9');
    TDataContainerRoot root(TDCEntityDataType::edtEbayOrders);
    TDataContainerEbayOrder& blank = AddOrder(root, QStringLiteral(" I-1 "));
    // A name whose cut falls inside a character beyond the basic plane.
    blank.ShippingAddress()->SetFirstName(QString(length - 1, u'x') + QStringLiteral("\U0001F600"));
    AddRow(blank, QStringLiteral("Product 3"), 1, 10);
    // The orders that aren't about stock use Product 3, so the stock of product 28 is touched by
    // I-4 alone.
    AddRow(AddOrder(root, tooLong), QStringLiteral("Product 3"), 1, 10);
    AddRow(AddOrder(root, QStringLiteral("  ")), QStringLiteral("Product 3"), 1, 10);
    // Each row fits the stock of 3, their sum does not.
    TDataContainerEbayOrder& twoRows = AddOrder(root, QStringLiteral("I-4"));
    AddRow(twoRows, QStringLiteral("Product 1"), 2, 10);
    AddRow(twoRows, QStringLiteral("Product 1"), 2, 10);
    // The same buyer again: the customer of the first order.
    TDataContainerEbayOrder& again = AddOrder(root, QStringLiteral("I-5"));
    // Only the letter case differs from the address that AddOrder sets, and the buyer must still
    // be found as the same customer.
    again.SetBuyerEmail(QStringLiteral("Buyer@Example.com"));
    AddRow(again, QStringLiteral("Product 3"), 1, 10);

    const QStringList results = Set(root);
    ASSERT_EQ(results.size(), 5) << results.join(u'\n').toStdString();
    EXPECT_TRUE(results.at(0).startsWith(u"2|")) << results.at(0).toStdString();
    EXPECT_EQ(results.at(1),
        QStringLiteral("6|%1|Unable to add order: eBay order ID %1. The marketplace ID is longer "
                       "than the column \"ebay_order_id\" holds (64).")
            .arg(tooLong));
    // The ID is two blanks and is trimmed to nothing, so both the item ID and its place in the
    // text are empty.
    EXPECT_EQ(results.at(2),
        QStringLiteral("6||Unable to add order: eBay order ID . The order has no marketplace ID."));
    // The product is listed once although two rows ask for it.
    EXPECT_EQ(results.at(3),
        QStringLiteral("6|I-4|Unable to add order: eBay order ID I-4. The following eBay items "
                       "have not enough stock available: Product 1"));
    EXPECT_TRUE(results.at(4).startsWith(u"2|")) << results.at(4).toStdString();
    EXPECT_EQ(Stock(28), 3);

    // The character at the end of I-1's name takes two UTF-16 units, which makes the name one unit
    // longer than the column. Keeping the first half would leave a broken character, so the whole
    // of it goes and length - 1 letters remain.
    EXPECT_EQ(Client(QStringLiteral("SELECT ebay_order_id, firstname FROM oc_order WHERE "
                                    "ebay_order_id LIKE 'I-%' ORDER BY order_id")),
        (QList<QStringList>{{QStringLiteral("I-1"), QString(length - 1, u'x')},
            {QStringLiteral("I-5"), QStringLiteral("Ann")}}));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(DISTINCT customer_id) FROM oc_order WHERE "
                                 "ebay_order_id LIKE 'I-%' AND customer_id > 0")),
        1);
    // One new customer for the whole set, shared by I-1 and I-5.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_customer")), customers + 1);

    // Found again by the trimmed ID: known, not made twice.
    TDataContainerRoot next(TDCEntityDataType::edtEbayOrders);
    AddRow(AddOrder(next, QStringLiteral("I-1 ")), QStringLiteral("Product 3"), 1, 10);
    EXPECT_TRUE(Set(next).value(0).startsWith(u"4||Skipped"));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order WHERE ebay_order_id = 'I-1'")), 1);
}

// Orders go through the text interface with whitespace between and inside the elements. Whitespace
// must count neither as a row nor as address data.
TEST_P(EbayOrderManagerTest, PrettyPrintedOrdersThroughXml)
{
    TDataContainerRoot root(TDCEntityDataType::edtEbayOrders);
    AddRow(AddOrder(root, QStringLiteral("X-1")), QStringLiteral("Product 1"), 1, 10);
    // The call alone makes the order carry an empty OrderItems element, which the check on the XML
    // below depends on.
    AddOrder(root, QStringLiteral("X-2")).OrderItems();  // no rows
    TDataContainerEbayOrder& noAddress = AddOrder(root, QStringLiteral("X-3"));
    noAddress.SetShippingAddress(std::make_unique<TShippingAddress>());
    AddRow(noAddress, QStringLiteral("Product 3"), 1, 10);
    // Indented as an add-on's XML writer indents it.
    QString xml =
        QString::fromUtf8(root.SaveToStr()).replace(QStringLiteral("><"), QStringLiteral(">\n  <"));
    // Turns the self-closing empty elements into an open and a close tag with only a line break
    // and blanks between them. The first replacement can't do this, as it only works between two
    // tags.
    xml.replace(QRegularExpression(QStringLiteral("<(OrderItems|ShippingAddress)/>")),
        QStringLiteral("<\\1>\n  </\\1>"));
    ASSERT_TRUE(xml.contains(QStringLiteral("<OrderItems>\n  </OrderItems>"))) << xml.toStdString();

    // Set can't be used here, because SetDataXml takes and returns XML. The answer is loaded into
    // a result container so that Lines can read it.
    controller_->InitializeSet();
    TResultSetDataContainer results;
    results.LoadTypedFromStr(controller_->SetDataXml(xml.toUtf8()));
    EXPECT_TRUE(controller_->FinalizeSet());
    const QStringList lines = Lines(&results);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(u"2|"));
    EXPECT_EQ(lines.at(1),
        QStringLiteral("6|X-2|Unable to add order: eBay order ID X-2. Order has no products!"));
    EXPECT_TRUE(lines.at(2).startsWith(u"2|"));
    // The empty address of X-3 leaves the first name blank, while the email is kept because it
    // belongs to the order itself. Qt treats a null and an empty string as equal, so QString()
    // matches the blank column.
    EXPECT_EQ(Client(QStringLiteral("SELECT ebay_order_id, firstname, email FROM oc_order WHERE "
                                    "ebay_order_id LIKE 'X-%' ORDER BY order_id")),
        (QList<QStringList>{
            {QStringLiteral("X-1"), QStringLiteral("Ann"), QStringLiteral("buyer@example.com")},
            {QStringLiteral("X-3"), QString(), QStringLiteral("buyer@example.com")}}));

    // Texts where an add-on's own objects should hold the rows or the
    // address: no rows, an empty address.
    TDataContainerRoot texts(TDCEntityDataType::edtEbayOrders);
    AddOrder(texts, QStringLiteral("X-4"))
        .SetValueAsString(QStringLiteral("OrderItems"), QStringLiteral(" "));
    // Not made with AddOrder, which fills an address object. This order needs a text in that place
    // from the start.
    TDataContainerEbayOrder& textAddress = *texts.AddElementAsEbayOrder();
    textAddress.SetEbayIDFieldName(QStringLiteral("ebay_order_id"));
    textAddress.SetEbayID(QStringLiteral("X-5"));
    textAddress.SetValueAsString(QStringLiteral("ShippingAddress"), QStringLiteral(" "));
    AddRow(textAddress, QStringLiteral("Product 3"), 1, 10);
    // Makes sure the case is the intended one: with a text in its place, ShippingAddress returns
    // null. The order must still be created, so the code that reads the address has to allow for
    // that.
    ASSERT_EQ(textAddress.ShippingAddress(), nullptr);
    const QStringList textLines = Set(texts);
    ASSERT_EQ(textLines.size(), 2) << textLines.join(u'\n').toStdString();
    EXPECT_EQ(textLines.at(0),
        QStringLiteral("6|X-4|Unable to add order: eBay order ID X-4. Order has no products!"));
    EXPECT_TRUE(textLines.at(1).startsWith(u"2|")) << textLines.at(1).toStdString();
}

TEST(EbayOrderRecords, TaxRateAndDisplayName)
{
    TOrderRec order;
    order.TaxAmount = 5;
    order.SubTotal = 50;
    // 5 of 50 is 10 percent.
    EXPECT_DOUBLE_EQ(order.GetTaxRate(), 10);
    order.SubTotal = 0;
    // The tax amount is still 5, but a subtotal of zero gives a rate of 0 instead of a division by
    // zero.
    EXPECT_DOUBLE_EQ(order.GetTaxRate(), 0);
    order.TaxPercent = 7;
    // A percentage that is set is returned as it is, even though no rate can be worked out from
    // the zero subtotal.
    EXPECT_DOUBLE_EQ(order.GetTaxRate(), 7);
    TDataContainerEbayOrder ebay;
    ebay.ShippingAddress()->SetFirstName(QStringLiteral("Ann"));
    // First name, a blank and last name are joined without trimming, so a missing last name leaves
    // the blank at the end.
    EXPECT_EQ(TEbayOrderManager::FillCustomerRec(ebay).DisplayName, QStringLiteral("Ann "));
}

INSTANTIATE_TEST_SUITE_P(BothFixturesBothModes, EbayOrderManagerTest, test::kOrderFixturesAndModes,
    test::OrderTestParamName);

// A shop whose tables have no prefix: `order` is a reserved word.
class EbayOrderNoPrefixTest : public OrderShopTest {
protected:
    void SetUp() override
    {
        // An empty string as the prefix gives the tables their bare names. The session mode is
        // fixed here and not read from the test parameter.
        SetUpShop(QStringLiteral("ebayplain"), test::SqlSession::Strict, QString());
        Exec(QStringLiteral(
            "ALTER TABLE `order` ADD COLUMN ebay_order_id VARCHAR(64) NOT NULL DEFAULT ''"));
    }
    // The controller is a local of the test body and is gone before this runs, so nothing has to
    // be reset first.
    void TearDown() override { TearDownShop(); }
};

TEST_P(EbayOrderNoPrefixTest, OrdersAreMadeFoundAndUpdated)
{
    TOCDataContainerController controller(ci_.get());
    // Sends the same order P-1 with the given status as one set and returns the result's number.
    // It leaves out address, payment, shipping and quantity, so it also shows that an order can be
    // made without them.
    const auto set = [&](const QString& AStatus) {
        TDataContainerRoot root(TDCEntityDataType::edtEbayOrders);
        TDataContainerEbayOrder& order = *root.AddElementAsEbayOrder();
        order.SetEbayIDFieldName(QStringLiteral("ebay_order_id"));
        order.SetEbayID(QStringLiteral("P-1"));
        order.SetOrderStatusCode(AStatus);
        order.SetBuyerEmail(QStringLiteral("plain@example.com"));
        TOrderItem& row = *order.OrderItems()->AddOrderItem();
        row.SetItemSKU(QStringLiteral("Product 1"));
        row.SetTransactionPrice(10);
        controller.InitializeSet();
        TResultSetDataContainer* results = controller.SetData(root);
        // Gives -1 when there is no result or not exactly one, which matches none of the expected
        // statuses.
        const int status = results != nullptr && results->Count() == 1
            ? int(results->ResultItem(0)->ResultStatus())
            : -1;
        EXPECT_TRUE(controller.FinalizeSet());
        return status;
    };
    // The three calls build on each other: the first makes the order, the second finds it
    // unchanged, and the third moves it to a new status.
    EXPECT_EQ(set(QStringLiteral("Active")), int(TResultStatus::rsAdded));
    EXPECT_EQ(set(QStringLiteral("Active")), int(TResultStatus::rsSkipped));
    EXPECT_EQ(set(QStringLiteral("Shipped")), int(TResultStatus::rsModifed));
    EXPECT_EQ(
        Int(QStringLiteral("SELECT order_status_id FROM `order` WHERE ebay_order_id = 'P-1'")), 3);
    // One entry for the creation and one for the change to Shipped, as the skipped call writes
    // none.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM order_history h JOIN `order` o ON "
                                 "o.order_id = h.order_id WHERE o.ebay_order_id = 'P-1'")),
        2);
}

INSTANTIATE_TEST_SUITE_P(NewerFixture, EbayOrderNoPrefixTest,
    ::testing::Values(test::TOrderTestParam{test::OpenCart::V3038, test::SqlSession::Strict}),
    test::OrderTestParamName);

}  // namespace
}  // namespace tb
