// Marketplace orders handed to the data-container controller on both shop
// fixtures, under a strict and a non-strict session: new orders written as
// the storefront writes them (rows, totals with the marketplace's tax,
// history, customer, stock taken), orders without rows or with unknown
// items refused with their texts, a known order skipped or given its new
// status, an order whose step fails reported while the next is still
// created, a long buyer name cut in its stored form.

#include "shopmodel/OrderShopTest.h"

#include "plugins/EbayOrderManager.h"
#include "plugins/OCDataContainerController.h"
#include "plugins/addondata/DataContainerEbayOrder.h"
#include "support/ClientRows.h"

#include <gtest/gtest.h>

namespace tb {
namespace {

class EbayOrderManagerTest : public OrderShopTest {
protected:
    void SetUp() override
    {
        SetUpShop(QStringLiteral("ebayorders"), std::get<1>(GetParam()));
        // The column the marketplace add-on makes for its order IDs.
        Exec(QStringLiteral(
            "ALTER TABLE oc_order ADD COLUMN ebay_order_id VARCHAR(64) NOT NULL DEFAULT ''"));
        controller_ = std::make_unique<TOCDataContainerController>(ci_.get());
    }
    void TearDown() override
    {
        controller_.reset();
        TearDownShop();
    }

    // An order with its buyer; rows are added by the caller.
    static TDataContainerEbayOrder& AddOrder(TDataContainerRoot& ARoot, const QString& AId,
        const QString& AStatus = QStringLiteral("Active"))
    {
        TDataContainerEbayOrder& order = *ARoot.AddElementAsEbayOrder();
        order.SetEbayIDFieldName(QStringLiteral("ebay_order_id"));
        order.SetEbayID(AId);
        order.SetOrderStatusCode(AStatus);
        order.SetPaymentMethodCode(QStringLiteral("PayPal"));
        order.SetShipmentMethodCode(QStringLiteral("Flat Rate"));
        order.SetBuyerEmail(QStringLiteral("buyer@example.com"));
        order.SetBuyerUserID(QStringLiteral("buyer1"));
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
    QStringList Set(TDataContainerRoot& ARoot)
    {
        controller_->InitializeSet();
        TResultSetDataContainer* results = controller_->SetData(ARoot);
        QStringList lines;
        for (int i = 0; results != nullptr && i < results->Count(); ++i) {
            TResultItem* item = results->ResultItem(i);
            lines << QStringLiteral("%1|%2|%3")
                         .arg(int(item->ResultStatus()))
                         .arg(item->ItemID(), item->ResultMessage());
        }
        EXPECT_TRUE(controller_->FinalizeSet());
        return lines;
    }
    QList<QStringList> Client(const QString& ASql)
    {
        return test::MariadbClientRows(db_->name(), ASql);
    }

    std::unique_ptr<TOCDataContainerController> controller_;
};

TEST_P(EbayOrderManagerTest, NewOrdersRefusedOrdersAndKnownOrders)
{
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
    ASSERT_EQ(results.size(), 3) << results.join(u'\n').toStdString();
    const int id = Int(QStringLiteral("SELECT MAX(order_id) FROM oc_order"));
    EXPECT_EQ(results.at(0), QStringLiteral("2|%1|Order was created: ID %1").arg(id));
    EXPECT_EQ(results.at(1),
        QStringLiteral("6|E-2|Unable to add order: eBay order ID E-2. Order has no products!"));
    EXPECT_EQ(results.at(2),
        QStringLiteral("6|E-3|Unable to add order: eBay order ID E-3. The following eBay items "
                       "can not be found in database: NO-SUCH"));

    // One order, as the shop's own tables keep it.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order")), ordersBefore + 1);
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
    AddRow(AddOrder(again, QStringLiteral("E-1")), QStringLiteral("Product 1"), 2, 10);
    EXPECT_EQ(Set(again),
        QStringList{
            QStringLiteral("4||Skipped - order already exists and has the same status: ID %1")
                .arg(id)});
    TDataContainerRoot shipped(TDCEntityDataType::edtEbayOrders);
    AddOrder(shipped, QStringLiteral("E-1"), QStringLiteral("Shipped"));
    EXPECT_EQ(
        Set(shipped), QStringList{QStringLiteral("3|%1|Order status updated: ID %1").arg(id)});
    EXPECT_EQ(
        Int(QStringLiteral("SELECT order_status_id FROM oc_order WHERE order_id = %1").arg(id)), 3);
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM oc_order_history WHERE order_id = %1").arg(id)),
        2);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order")), ordersBefore + 1);
    EXPECT_EQ(Stock(28), stock28 - 2);
}

TEST_P(EbayOrderManagerTest, FailingOrderDoesNotStopTheNextAndLongNamesAreCut)
{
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
    const QString longName = QStringLiteral("Ann \"The Buyer\" ") + QString(200, u'x');
    named.ShippingAddress()->SetFirstName(longName);
    named.SetBuyerEmail(QStringLiteral("long@example.com"));
    AddRow(named, QStringLiteral("Product 1"), 1, 10);
    TDataContainerEbayOrder& noColumn = AddOrder(root, QStringLiteral("E-6"));
    noColumn.SetEbayIDFieldName(QStringLiteral("no_such_column`; DROP TABLE oc_order; --"));
    AddRow(noColumn, QStringLiteral("Product 1"), 1, 10);

    AddRow(AddOrder(root, QStringLiteral("E-7")), QStringLiteral("Product 1"), 1, 10);
    const int stock28 = Stock(28);
    const int orders = Int(QStringLiteral("SELECT COUNT(*) FROM oc_order"));

    const QStringList results = Set(root);
    ASSERT_EQ(results.size(), 4) << results.join(u'\n').toStdString();
    EXPECT_TRUE(
        results.at(0).startsWith(QStringLiteral("6|E-1|Unable to add order: eBay order ID E-1. ")))
        << results.at(0).toStdString();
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
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order_product op LEFT JOIN oc_order o "
                                 "ON o.order_id = op.order_id WHERE o.order_id IS NULL")),
        0);
    EXPECT_EQ(Stock(28), stock28 - 1);

    // Cut to the column in the stored form, the quotes escaped.
    const int id = Int(QStringLiteral("SELECT order_id FROM oc_order WHERE ebay_order_id = 'E-5'"));
    const int length = Int(QStringLiteral("SELECT CHARACTER_MAXIMUM_LENGTH FROM "
                                          "information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                          "DATABASE() AND TABLE_NAME = 'oc_order' AND "
                                          "COLUMN_NAME = 'firstname'"));
    const QString stored =
        Text(QStringLiteral("SELECT firstname FROM oc_order WHERE order_id = %1").arg(id));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("Ann &quot;The Buyer&quot; xx")))
        << stored.toStdString();
    EXPECT_LE(stored.size(), length);
    EXPECT_GE(stored.size(), length - 5);
    const QString customer =
        Text(QStringLiteral("SELECT firstname FROM oc_customer WHERE email = 'long@example.com'"));
    EXPECT_TRUE(customer.startsWith(QStringLiteral("Ann &quot;The Buyer&quot;")));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order WHERE order_id > 0")),
        Int(QStringLiteral("SELECT COUNT(*) FROM oc_order")));  // the table is still there
}

TEST(EbayOrderRecords, TaxRateAndDisplayName)
{
    TOrderRec order;
    order.TaxAmount = 5;
    order.SubTotal = 50;
    EXPECT_DOUBLE_EQ(order.GetTaxRate(), 10);
    order.SubTotal = 0;
    EXPECT_DOUBLE_EQ(order.GetTaxRate(), 0);
    order.TaxPercent = 7;
    EXPECT_DOUBLE_EQ(order.GetTaxRate(), 7);
    TDataContainerEbayOrder ebay;
    ebay.ShippingAddress()->SetFirstName(QStringLiteral("Ann"));
    EXPECT_EQ(TEbayOrderManager::FillCustomerRec(ebay).DisplayName, QStringLiteral("Ann "));
}

INSTANTIATE_TEST_SUITE_P(BothFixturesBothModes, EbayOrderManagerTest, test::kOrderFixturesAndModes,
    test::OrderTestParamName);

}  // namespace
}  // namespace tb
