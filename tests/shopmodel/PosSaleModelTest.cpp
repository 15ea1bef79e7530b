// The point-of-sale sale model on both shop fixtures: a counter sale
// written as one shop order (under a strict and a non-strict session) that
// the order model recalculates to the same figures; the price rule of
// specials and quantity discounts, taxes and option effects; stock taken
// relatively while a second connection plays the storefront; a write that
// fails half way and leaves nothing; the customer search and the right to
// modify orders. Methods come from the test bridge's language files.

#include "shopmodel/PosSaleModel.h"

#include "OrderShopTest.h"

#include "db/DataOperator.h"
#include "foundation/UserAccess.h"
#include "model/ChangesInspector.h"
#include "shopmodel/OrderEditModel.h"
#include "shopmodel/OrderModel.h"
#include "shopmodel/ProductOptionsInfo.h"
#include "support/AllowAllUserAccess.h"
#include "support/BridgeTestEnv.h"
#include "support/CurrentBridgeProfile.h"
#include "support/OrderSeeds.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QtCore/QLocale>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace tb {

namespace possalemodeltest {

using namespace Qt::Literals::StringLiterals;
using test::OpenCart;
using test::SqlSession;

// Ann Active (customer 11, group 1) has a UK address (51, the default, in
// the VAT geo zone) and a German one (52).
constexpr int kPosAnn = 11;
constexpr int kPosUkAddress = 51;
constexpr int kPosGermanAddress = 52;

// The fixture under both parameter suites below. The shop is built in SetUp, but the model is
// created on the first call of Model(), so a test can change tables with Exec before the model
// reads them. Helpers such as ci_, db_, Exec, Int, Text and Stock are inherited.
class PosSaleModelTest : public OrderShopTest {
protected:
    // The steps depend on each other: the shop must exist before anything is seeded, and the
    // customer rows must exist before the updates below can change them.
    void SetUp() override
    {
        SetUpShop(QStringLiteral("pos"), SqlSession::NonStrict);
        // CreateOrder answers NoRight when no access service is set, so the write tests need one
        // registered before they sell. A test that removes it has to put it back.
        test::RegisterAllowAllUserAccess();
        test::SeedPickerCustomers(db_->connection());
        // Only this fixture gets the approved flag set, for customers 11 and 12. The statement is
        // not sent to the other fixture.
        if (std::get<0>(GetParam()) == OpenCart::V2302)
            Exec(QStringLiteral(
                "UPDATE oc_customer SET approved = 1 WHERE customer_id IN (11, 12)"));
        // The company is stored already escaped, as "Counter &amp; Co". The written order is later
        // expected to hold exactly that text, which would show a second escaping as "&amp;amp;".
        Exec(QStringLiteral(
            "INSERT INTO oc_address (address_id, customer_id, firstname, lastname, company, "
            "address_1, address_2, city, postcode, country_id, zone_id, custom_field) VALUES "
            "(51, 11, 'Ann', 'Active', 'Counter &amp; Co', '1 High Street', '', 'Leeds', 'LS1 "
            "1AA', "
            "222, 3563, ''), (52, 11, 'Ann', 'Active', '', 'Hauptstr. 2', '', 'Berlin', "
            "'10115', 81, 1256, '')"));
        // LoadCustomer takes the default address for both shipping and payment, so this row
        // decides that Ann starts with 51 and is therefore taxed.
        Exec(QStringLiteral("UPDATE oc_customer SET address_id = 51 WHERE customer_id = 11"));
    }
    // The model was built on ci_, so it is destroyed before the shop is taken down. The reverse
    // order would leave it holding a shop that is already gone.
    void TearDown() override
    {
        model_.reset();
        TearDownShop();
    }

    // The model with the delivery and payment titles read from the bridge.
    TPosSaleModel& Model()
    {
        // The methods arrive asynchronously. Waiting until both lists are retrieved keeps callers
        // from seeing an empty list or an empty title. The short poll interval only makes the wait
        // shorter. EXPECT is used because an ASSERT macro cannot stand in a function that returns
        // a value.
        if (!model_) {
            TPosSaleModelOptions options;
            options.ShippingPayment.PollIntervalMs = 10;
            model_ = std::make_unique<TPosSaleModel>(ci_.get(), options);
            EXPECT_TRUE(test::SpinUntil([this] {
                return model_->ShippingPayment().ShippingRetrieved()
                    && model_->ShippingPayment().PayMentRetrieved();
            }));
        }
        return *model_;
    }
    // Ann with her UK address, the flat rate, cash on delivery, "Pending".
    void ChooseAnnFlatCod()
    {
        TPosSaleModel& m = Model();
        ASSERT_TRUE(m.LoadCustomer(kPosAnn));
        // Methods are chosen by their index in the current list, so the code is looked up first.
        // If no method has the code, nothing is set here and the index checks at the end report
        // it.
        for (const TPosShippingMethod& method : m.ShippingMethods())
            if (method.Code == QStringLiteral("flat"))
                m.SetShippingMethod(method.Index);
        for (const TPosPaymentMethod& method : m.PaymentMethods())
            if (method.Code == QStringLiteral("cod"))
                m.SetPaymentMethod(method.Index);
        m.SetOrderStatus(1);
        // A negative index means that no method is chosen. Stopping here gives a clearer failure
        // than a refused order later on.
        ASSERT_GE(m.ShippingMethod(), 0);
        ASSERT_GE(m.PaymentMethod(), 0);
    }

    // Takes a product_option_value_id, which is the product's own row (15 or 901 in these tests),
    // not the shop-wide option_value_id.
    int OptionStock(int AValue)
    {
        return Int(QStringLiteral("SELECT quantity FROM oc_product_option_value WHERE "
                                  "product_option_value_id = %1")
                       .arg(AValue));
    }
    QList<QStringList> Rows(const QString& ASql) { return db_->connection().rows(ASql); }
    // The rows of every table with an order_id column that belong to orders.
    int OrderRows(int AOrderId)
    {
        int count = 0;
        // The tables are looked up in the schema instead of being listed here, so order lines,
        // options, totals and history are counted along with the order itself. The backticks keep
        // a table name that is a reserved word valid.
        for (const QStringList& table : Rows(QStringLiteral(
                 "SELECT TABLE_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                 "DATABASE() AND COLUMN_NAME = 'order_id'")))
            count += Int(QStringLiteral("SELECT COUNT(*) FROM `%1` WHERE order_id = %2")
                             .arg(table.first())
                             .arg(AOrderId));
        return count;
    }

    // Declared before profile_, which is initialised from it; members are constructed in the order
    // of their declaration.
    test::BridgeEnv env_ = test::bridgeEnv();
    test::CurrentBridgeProfile profile_{env_, env_.url};
    // Empty until Model() is first called, and reset in TearDown, not left to the destructor,
    // which runs only after TearDownShop.
    std::unique_ptr<TPosSaleModel> model_;
};

// Adds nothing to its base. It exists as a suite of its own so that the write tests can run with
// their own parameters, here both fixtures times both sql_modes, which makes four runs of each
// test.
class PosSaleWriteTest : public PosSaleModelTest { };

INSTANTIATE_TEST_SUITE_P(BothFixturesBothModes, PosSaleWriteTest, test::kOrderFixturesAndModes,
    test::OrderTestParamName);

TEST_P(PosSaleWriteTest, TheWorkedSaleIsTheShopsOrderAndTheOrderModelKeepsItsFigures)
{
    // The program's session under the test's sql_mode writes the order.
    ChooseAnnFlatCod();
    TPosSaleModel& m = Model();
    // Stock is compared with this starting value, so the test does not depend on the quantity the
    // fixture happens to hold.
    const int stock = Stock(40);
    // Adding the same product again raises the quantity of the existing line instead of making a
    // second one, hence one line of 2.
    EXPECT_EQ(m.AddProductById(40).Outcome, TPosAddOutcome::Added);
    EXPECT_EQ(m.AddProductById(40).Outcome, TPosAddOutcome::QuantityRaised);
    ASSERT_EQ(m.LineCount(), 1);
    EXPECT_EQ(m.Lines().first().Quantity, 2);
    // Two units at 101 make 202. VAT is 20 % of 202 plus 20 % of the 5.00 shipping, 40.4 + 1 =
    // 41.4. The fixed eco rate counts 2 for each unit and 2 for the shipping, 6 in all. 202 + 41.4
    // + 6 + 5 = 254.4.
    EXPECT_DOUBLE_EQ(m.TotalInfo().Total, 254.4);
    m.SetComment(QStringLiteral("Paid <cash> & thanked"));
    const int before = Int(QStringLiteral("SELECT COUNT(*) FROM oc_order"));
    // What the shop's admin would list while the rows go in.
    Exec(QStringLiteral("CREATE TABLE pos_seen (status INT) ENGINE=MyISAM"));
    // For each total row inserted, the trigger records the status the order has at that moment.
    // The recording table is MyISAM, which takes no part in transactions, so what it saw stays
    // recorded whatever happens to the order's own rows.
    Exec(QStringLiteral("CREATE TRIGGER pos_seen_status AFTER INSERT ON oc_order_total FOR EACH "
                        "ROW INSERT INTO pos_seen SELECT order_status_id FROM oc_order WHERE "
                        "order_id = NEW.order_id"));

    const TPosCreateResult created = m.CreateOrder();
    ASSERT_TRUE(created.Created()) << created.Reason.toStdString();
    const int id = created.OrderId;
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order")), before + 1);
    // The comment is typed as plain text and stored escaped, while the company is copied as it was
    // stored. The amounts are compared as text with the four decimals of the columns.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT order_status_id, store_id, store_name, invoice_prefix, "
                            "customer_id, customer_group_id, payment_country_id, "
                            "shipping_zone_id, shipping_code, payment_code, currency_code, "
                            "total, shipping_company, comment FROM oc_order WHERE order_id = %1")
                 .arg(id)),
        QList<QStringList>({{u"1"_s, u"0"_s, u"Your Store"_s,
            Text(QStringLiteral("SELECT value FROM oc_setting WHERE `key` = "
                                "'config_invoice_prefix' AND store_id = 0")),
            u"11"_s, u"1"_s, u"222"_s, u"3563"_s, u"flat.flat"_s, u"cod"_s, u"USD"_s, u"254.4000"_s,
            u"Counter &amp; Co"_s, u"Paid &lt;cash&gt; &amp; thanked"_s}}));
    EXPECT_EQ(
        Text(QStringLiteral("SELECT shipping_method FROM oc_order WHERE order_id = %1").arg(id)),
        m.ShippingPayment().ShippingDescription(QStringLiteral("flat")));
    // The tax column holds the tax of one unit, 20.2 VAT + 2 eco = 22.2, whereas total holds the
    // whole line. The Tax of a line in the model covers its full quantity, so the two differ as
    // soon as the quantity is above 1.
    EXPECT_EQ(Rows(QStringLiteral("SELECT product_id, quantity, price, total, tax FROM "
                                  "oc_order_product WHERE order_id = %1")
                       .arg(id)),
        QList<QStringList>({{u"40"_s, u"2"_s, u"101.0000"_s, u"202.0000"_s, u"22.2000"_s}}));
    const QString shippingTitle = m.ShippingPayment().ShippingDescription(QStringLiteral("flat"));
    // The rows are numbered 1 to 5 without a gap, in the order shown. The tax rows include the tax
    // on shipping, so they are higher than the 40.4 and 4 that the products alone would give.
    EXPECT_EQ(Rows(QStringLiteral("SELECT code, title, value, sort_order FROM oc_order_total "
                                  "WHERE order_id = %1 ORDER BY sort_order")
                       .arg(id)),
        QList<QStringList>({{u"sub_total"_s, u"Sub-Total"_s, u"202.0000"_s, u"1"_s},
            {u"tax"_s, u"VAT (20%)"_s, u"41.4000"_s, u"2"_s},
            {u"tax"_s, u"Eco Tax (-2.00)"_s, u"6.0000"_s, u"3"_s},
            {u"shipping"_s, shippingTitle, u"5.0000"_s, u"4"_s},
            {u"total"_s, u"Total"_s, u"254.4000"_s, u"5"_s}}));
    // A single distinct value of 0 proves that the order still had no status while its totals were
    // written. The status 1 found above was therefore set later, and a half-written order never
    // showed as a pending one.
    EXPECT_EQ(Rows(QStringLiteral("SELECT DISTINCT status FROM pos_seen")),
        QList<QStringList>({{u"0"_s}}));
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT order_status_id FROM oc_order_history WHERE order_id = %1")
                 .arg(id)),
        QList<QStringList>({{u"1"_s}}));
    EXPECT_EQ(Stock(40), stock - 2);

    // The order model computes the same figures (it numbers the rows by the
    // shop's sort-order settings, so those may change).
    const auto figures = [&] {
        // Sorted by code and title, not by sort_order, so a renumbering by the order model does
        // not count as a difference. The order total and the unit tax of the product are appended
        // to the same list.
        return Rows(QStringLiteral("SELECT code, title, value FROM oc_order_total WHERE order_id = "
                                   "%1 ORDER BY code, title")
                        .arg(id))
            + Rows(QStringLiteral("SELECT o.total, op.tax FROM oc_order AS o JOIN "
                                  "oc_order_product AS op ON op.order_id = o.order_id WHERE "
                                  "o.order_id = %1")
                       .arg(id));
    };
    const QList<QStringList> written = figures();
    TChangesInspector inspector;
    auto orders = MakeModel<TModelOrderEntity>(ci_.get());
    orders->SetChangesInspector(&inspector);
    orders->SetScrollInterval(0);
    orders->FilterById().Add(id);
    orders->Refresh();
    ASSERT_EQ(orders->CurrentID(), id);
    orders->RefreshCurrentRecord();
    // The recalculation starts from the stored rows just reloaded and its result is posted, so
    // equal figures afterwards mean that both models compute alike, down to the fourth decimal.
    orders->RecalculateTotals(-1);
    TModelEditOrder edit(ci_.get());
    ASSERT_TRUE(edit.PostChanges(orders->GetPostInfo())) << edit.Errors().join(u'\n').toStdString();
    EXPECT_EQ(figures(), written);
    // Saving the order a second time must not take the two units again.
    EXPECT_EQ(Stock(40), stock - 2);
}

TEST_P(PosSaleWriteTest, StockIsTakenRelativelyBesideTheStorefrontAndIdsAreTheServers)
{
    // Product 30 with its option value 15 chosen: stock 10 and 5.
    Exec(QStringLiteral("UPDATE oc_product SET quantity = 10 WHERE product_id = 30"));
    // Gives option value 15 a stock of 5 that is subtracted on a sale, so the option's stock can
    // be followed next to the product's.
    test::SeedOptionValueColumns(db_->connection(), {15, 5, true, 0});
    ChooseAnnFlatCod();
    TPosSaleModel& m = Model();
    // Sells two of product 30 and one of 47, running AMeanwhile after the sale is complete in the
    // model but before it is written. That gap is where a second buyer changes the stock. The
    // lambda returns nothing, as the ASSERT macros require.
    const auto sellTwo = [&](const std::function<void()>& AMeanwhile) {
        m.ClearOrder();
        ASSERT_TRUE(m.AddProductById(30).Added());
        m.SetLineQuantity(0, 2);
        TOcProductOptionsInfo* options = m.OptionsInfo(30);
        ASSERT_NE(options, nullptr);
        // The first number is the product option and the second the chosen value's
        // product_option_value_id. The order stores the value's text, "Red", not its number.
        ASSERT_TRUE(options->SetOptionValue(226, QStringLiteral("15")));
        // Product 47 keeps its stock: the shop subtracts none of it. Its
        // date option holds the product's default date.
        ASSERT_TRUE(m.AddProductById(47).Added());
        m.Recalculate();
        AMeanwhile();
        const TPosCreateResult created = m.CreateOrder();
        ASSERT_TRUE(created.Created()) << created.Reason.toStdString();
        EXPECT_TRUE(created.StockErrors.isEmpty()) << created.StockErrors.join(u'\n').toStdString();
        EXPECT_EQ(Rows(QStringLiteral("SELECT op.product_id, oo.value FROM oc_order_option AS oo "
                                      "JOIN oc_order_product AS op ON op.order_product_id = "
                                      "oo.order_product_id WHERE oo.order_id = %1")
                           .arg(created.OrderId)),
            QList<QStringList>({{u"30"_s, u"Red"_s}, {u"47"_s, u"2011-04-22"_s}}));
    };
    const int stock47 = Stock(47);
    sellTwo([] {});
    EXPECT_EQ(Stock(47), stock47);
    // 10 - 2 = 8 for the product and 5 - 2 = 3 for the option value: the option gives up as many
    // units as its line sells.
    EXPECT_EQ(Stock(30), 8);
    EXPECT_EQ(OptionStock(15), 3);

    Exec(QStringLiteral("UPDATE oc_product SET quantity = 10 WHERE product_id = 30"));
    Exec(QStringLiteral(
        "UPDATE oc_product_option_value SET quantity = 5 WHERE product_option_value_id = 15"));
    int storefront = 0;
    // The second connection changes the rows after the model has read them, so the model's idea of
    // the stock is out of date when it writes.
    sellTwo([&] {
        // The storefront sells one of each and writes its order meanwhile.
        Exec(QStringLiteral("UPDATE oc_product SET quantity = quantity - 1 WHERE product_id = 30"));
        Exec(QStringLiteral("UPDATE oc_product_option_value SET quantity = quantity - 1 WHERE "
                            "product_option_value_id = 15"));
        storefront = test::SeedOrderRows(*db_, test::SeedOrder{});
    });
    // 10 - 1 - 2 = 7, and 5 - 1 - 2 = 2 for the option. Writing back a quantity worked out from
    // the earlier reading would give 8 and 3 and lose the storefront's sale.
    EXPECT_EQ(Stock(30), 7);
    EXPECT_EQ(OptionStock(15), 2);
    // The storefront took the number the sale would have had, so the sale gets the next one. The
    // number must come from the insert itself; a hint read beforehand is only good for display.
    EXPECT_EQ(m.LastOrderId(), storefront + 1);
    EXPECT_EQ(m.NextOrderNumberHint(), storefront + 2);
    // The seeded order has no lines of its own, so any line found here would have been written
    // under the wrong order number.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order_product WHERE order_id = %1")
                      .arg(storefront)),
        0);
}

TEST_P(PosSaleWriteTest, AWriteThatFailsHalfWayLeavesNothingAndTakesNoStock)
{
    Exec(QStringLiteral("UPDATE oc_product SET quantity = 10 WHERE product_id = 30"));
    test::SeedOptionValueColumns(db_->connection(), {15, 5, true, 0});
    // The shop refuses the shipping row, after the lines and the first
    // totals are in.
    Exec(QStringLiteral("CREATE TRIGGER oc_refuse_shipping BEFORE INSERT ON oc_order_total FOR "
                        "EACH ROW BEGIN IF NEW.code = 'shipping' THEN SIGNAL SQLSTATE '45000' SET "
                        "MESSAGE_TEXT = 'shipping refused'; END IF; END"));
    ChooseAnnFlatCod();
    TPosSaleModel& m = Model();
    ASSERT_TRUE(m.AddProductById(30).Added());
    ASSERT_TRUE(m.OptionsInfo(30)->SetOptionValue(226, QStringLiteral("15")));
    ASSERT_TRUE(m.AddProductById(40).Added());
    // The hint is read before the attempt because it is the number the failed order would have
    // used; OrderRows searches for leftovers under it.
    const int next = m.NextOrderNumberHint();
    const int orders = Int(QStringLiteral("SELECT COUNT(*) FROM oc_order"));
    const int stock40 = Stock(40);

    const TPosCreateResult failed = m.CreateOrder();
    EXPECT_EQ(failed.Status, TPosCreateStatus::WriteFailed);
    // The database's own message has to reach the reason shown to the user, not just a general
    // failure.
    EXPECT_TRUE(failed.Reason.contains(u"shipping refused")) << failed.Reason.toStdString();
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order")), orders);
    EXPECT_EQ(OrderRows(next), 0);
    EXPECT_EQ(Stock(30), 10);
    // Both the option's stock and the products' stock are checked, since they live in different
    // tables and each would have to be undone.
    EXPECT_EQ(OptionStock(15), 5);
    EXPECT_EQ(Stock(40), stock40);
    // The flag must fall after a failure too. The same sale is still in the model and is tried
    // again below.
    EXPECT_FALSE(m.Writing());

    // A currency gone since the sale began refuses it.
    Exec(QStringLiteral("CREATE TABLE pos_currency AS SELECT * FROM oc_currency"));
    // The currency rows are copied first and put back afterwards, so the later attempts fail or
    // succeed for their own reasons.
    Exec(QStringLiteral("DELETE FROM oc_currency"));
    EXPECT_EQ(m.CreateOrder().Status, TPosCreateStatus::UnknownCurrency);
    Exec(QStringLiteral("INSERT INTO oc_currency SELECT * FROM pos_currency"));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order")), orders);

    // Without the right to modify orders nothing is even tried.
    const std::shared_ptr<IUserAccessService> granted = UserAccessService();
    // The trigger is dropped while the right is missing, so nothing in the database would stop the
    // order any more. NoRight and the unchanged count therefore come from the access check alone.
    SetUserAccessService(nullptr);
    Exec(QStringLiteral("DROP TRIGGER oc_refuse_shipping"));
    EXPECT_EQ(m.CreateOrder().Status, TPosCreateStatus::NoRight);
    // The service is restored before the last sale, which needs it. The shared pointer kept it
    // alive while it was not registered.
    SetUserAccessService(granted);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order")), orders);
    // Free shipping: no shipping row, the total right after the taxes.
    m.SetShippingCost(0);
    const TPosCreateResult created = m.CreateOrder();
    ASSERT_TRUE(created.Created()) << created.Reason.toStdString();
    // The total moves from 5 to 4: the numbers follow the rows actually written, and a cost of 0
    // leaves no empty place for shipping.
    EXPECT_EQ(Rows(QStringLiteral("SELECT code, sort_order FROM oc_order_total WHERE order_id = %1 "
                                  "ORDER BY sort_order")
                       .arg(created.OrderId)),
        QList<QStringList>({{u"sub_total"_s, u"1"_s}, {u"tax"_s, u"2"_s}, {u"tax"_s, u"3"_s},
            {u"total"_s, u"4"_s}}));
}

TEST_P(PosSaleWriteTest, ACustomerAndAnAddressEnteredAtTheCounterAreTheShopsOwn)
{
    TPosSaleModel& m = Model();
    const int customers = Int(QStringLiteral("SELECT COUNT(*) FROM oc_customer"));
    const int addresses = Int(QStringLiteral("SELECT COUNT(*) FROM oc_address"));
    TPosNewAddress home{u"Dara"_s, u"O'Neil"_s, u"Smith & Sons"_s, u"3 <Mill> Lane"_s, {},
        u"Leeds"_s, u"LS2 2BB"_s, 222, 3563};
    TPosNewCustomer dara{u"Dara"_s, u"O'Neil"_s, u"dara@example.com"_s, u"0113 555"_s, 0, home};

    // Two refusals, each with one thing wrong: an email that Ann already has, and an address
    // without a city. The counts afterwards show that a bad address does not leave a customer
    // behind without one.
    TPosNewCustomer refused = dara;
    refused.Email = QStringLiteral("ann@example.com");
    EXPECT_FALSE(m.CreateCustomer(refused).Ok());
    refused = dara;
    refused.Address->City.clear();
    EXPECT_FALSE(m.CreateCustomer(refused).Ok());
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_customer")), customers);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_address")), addresses);

    const TPosWriteResult made = m.CreateCustomer(dara);
    ASSERT_TRUE(made.Ok()) << made.Reason.toStdString();
    const int address = Int(
        QStringLiteral("SELECT address_id FROM oc_address WHERE customer_id = %1").arg(made.Id));
    // The new customer points to the new address as the default one and has a non-empty password.
    // The apostrophe in the name is stored as typed, unlike the & and < of the address.
    EXPECT_EQ(Rows(QStringLiteral("SELECT customer_group_id, firstname, lastname, email, status, "
                                  "safe, newsletter, address_id, LENGTH(password) > 0, "
                                  "custom_field FROM oc_customer WHERE customer_id = %1")
                       .arg(made.Id)),
        QList<QStringList>({{u"1"_s, u"Dara"_s, u"O'Neil"_s, u"dara@example.com"_s, u"1"_s, u"0"_s,
            u"0"_s, QString::number(address), u"1"_s, u"[]"_s}}));
    if (std::get<0>(GetParam()) == OpenCart::V2302) {
        EXPECT_EQ(Int(QStringLiteral("SELECT approved FROM oc_customer WHERE customer_id = %1")
                          .arg(made.Id)),
            1);
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT company, address_1, city, country_id, zone_id FROM "
                                  "oc_address WHERE address_id = %1")
                       .arg(address)),
        QList<QStringList>(
            {{u"Smith &amp; Sons"_s, u"3 &lt;Mill&gt; Lane"_s, u"Leeds"_s, u"222"_s, u"3563"_s}}));
    // Creating a customer also chooses it for the current sale, address included, so no
    // LoadCustomer call is needed.
    EXPECT_EQ(m.CustomerId(), made.Id);
    EXPECT_EQ(m.ShippingAddressId(), address);
    EXPECT_EQ(m.SearchCustomers(QStringLiteral("o'neil")).size(), 1);

    // A second address, made the default one and chosen for the sale.
    TPosNewAddress office = home;
    office.Address1 = QStringLiteral("9 Quay");
    // An empty address is refused even when it is to become the default, and the later count of 2
    // confirms that it was not added.
    EXPECT_FALSE(m.AddAddress({}, true).Ok());
    const TPosWriteResult added = m.AddAddress(office, true);
    ASSERT_TRUE(added.Ok()) << added.Reason.toStdString();
    EXPECT_EQ(Int(QStringLiteral("SELECT address_id FROM oc_customer WHERE customer_id = %1")
                      .arg(made.Id)),
        added.Id);
    EXPECT_EQ(m.Addresses().size(), 2);
    // The new address replaces the first one for shipping and payment alike, although the first
    // had been chosen.
    EXPECT_EQ(m.ShippingAddressId(), added.Id);
    EXPECT_EQ(m.PaymentAddressId(), added.Id);
}

// Separate from the write suite so that it can run once per fixture, with one sql_mode instead of
// two.
class PosSalePriceTest : public PosSaleModelTest { };

INSTANTIATE_TEST_SUITE_P(BothFixtures, PosSalePriceTest,
    ::testing::Values(test::TOrderTestParam{OpenCart::V2302, SqlSession::NonStrict},
        test::TOrderTestParam{OpenCart::V3038, SqlSession::NonStrict}),
    test::OrderTestParamName);

TEST_P(PosSalePriceTest, LinesTakeTheShopsPricesTaxesAndOptionEffects)
{
    // Tiers on product 40: the largest minimum quantity reached wins, then
    // the lower priority number, then the lower price.
    Exec(QStringLiteral("INSERT INTO oc_product_discount (product_id, customer_group_id, quantity, "
                        "priority, price, date_start, date_end) VALUES (40, 1, 5, 1, 95, "
                        "'0000-00-00', '0000-00-00'), (40, 1, 10, 2, 80, '0000-00-00', "
                        "'0000-00-00'), (40, 1, 10, 1, 90, '0000-00-00', '0000-00-00'), (40, 1, "
                        "20, 1, 86, '0000-00-00', '0000-00-00'), (40, 1, 20, 1, 84, '0000-00-00', "
                        "'0000-00-00'), (40, 2, 4, 1, 1, '0000-00-00', '0000-00-00'), (40, 1, 4, "
                        "1, 2, '2001-01-01', '2001-12-31')"));
    // A 10 % class (11) on product 41 with an option value of +5; the
    // fixed eco rate alone (class 12) on product 45.
    Exec(QStringLiteral("INSERT INTO oc_tax_rate (tax_rate_id, geo_zone_id, name, rate, type, "
                        "date_added, date_modified) VALUES (90, 3, 'Ten', 10, 'P', NOW(), NOW())"));
    // A rate applies only to the customer groups linked to it. Without this row Ann, in group 1,
    // would pay no tax on product 41.
    Exec(QStringLiteral("INSERT INTO oc_tax_rate_to_customer_group (tax_rate_id, "
                        "customer_group_id) VALUES (90, 1)"));
    // Class 12 reaches rate 87 through two rules, one based on the shipping address and one on the
    // store. The rate must still count once: 3 units give 6, not 12.
    Exec(QStringLiteral("INSERT INTO oc_tax_rule (tax_class_id, tax_rate_id, based, priority) "
                        "VALUES (11, 90, 'shipping', 1), (12, 87, 'shipping', 1), (12, 87, "
                        "'store', 2)"));
    Exec(QStringLiteral("UPDATE oc_product SET tax_class_id = 11 WHERE product_id = 41"));
    Exec(QStringLiteral("UPDATE oc_product SET tax_class_id = 12 WHERE product_id = 45"));
    Exec(QStringLiteral("INSERT INTO oc_product_option (product_option_id, product_id, option_id, "
                        "value, required) VALUES (900, 41, 5, '', 0)"));
    Exec(QStringLiteral(
        "INSERT INTO oc_product_option_value (product_option_value_id, "
        "product_option_id, product_id, option_id, option_value_id, quantity, "
        "subtract, price, price_prefix, points, points_prefix, weight, "
        "weight_prefix) VALUES (901, 900, 41, 5, 39, 5, 0, 5, '+', 0, '+', 0, '+')"));

    // One line on an otherwise empty sale. price is the unit price without option effects;
    // lineTax, totalPrice and subTotal cover the full quantity, and the last two include the
    // options. taxRows is compared in order.
    struct Case {
        const char* name;
        bool customer;
        int product;
        int quantity;
        std::function<void(TPosSaleModel&)> adjust;
        double price;
        double lineTax;
        double totalPrice;
        double subTotal;
        QList<std::pair<QString, double>> taxRows;
    };
    const auto none = [](TPosSaleModel&) {};
    const QString vat = QStringLiteral("VAT (20%)");
    // The name is the shop's own text. Despite the minus sign in it, the rate adds 2 for each
    // unit.
    const QString eco = QStringLiteral("Eco Tax (-2.00)");
    // An example is the tier of 10: 90 has priority 1 and beats the cheaper 80 of priority 2,
    // giving 900 + 180 + 20 = 1100. At quantity 4 the price stays 101, since the two rows for 4
    // belong to another group or to 2001. At 20 the priorities are equal, so 84 beats 86. A price
    // with tax of 121 entered by hand splits into 100 and 21, without any named tax row.
    const QList<Case> cases{
        {"special of priority 1 beats priority 2", true, 30, 1, none, 80, 18, 98, 80,
            {{vat, 16}, {eco, 2}}},
        {"below the first tier", true, 40, 4, none, 101, 88.8, 492.8, 404, {{vat, 80.8}, {eco, 8}}},
        {"first tier", true, 40, 5, none, 95, 105, 580, 475, {{vat, 95}, {eco, 10}}},
        {"tier of 10: priority before price", true, 40, 10, none, 90, 200, 1100, 900,
            {{vat, 180}, {eco, 20}}},
        {"tier of 20: the lower price", true, 40, 20, none, 84, 376, 2056, 1680,
            {{vat, 336}, {eco, 40}}},
        {"no customer: no special, discount or tax", false, 30, 1, none, 100, 0, 100, 100, {}},
        {"price with tax set by hand", true, 47, 1,
            [](TPosSaleModel& AModel) { AModel.SetLinePriceWithTax(0, 121); }, 100, 21, 121, 100,
            {}},
        {"fixed rate on 3 units, one rate through two rules", true, 45, 3, none, 2000, 6, 6006,
            6000, {{eco, 6}}},
        {"option of +5 on a 10 % rate", true, 41, 2,
            [](TPosSaleModel& AModel) {
                // The value adds 5 to each unit: 2 × 105 = 210, and 10 % of that is 21. The line's
                // Price stays at 100, because the option's effect is kept apart from it.
                AModel.OptionsInfo(41)->SetOptionValue(900, QStringLiteral("901"));
                AModel.Recalculate();
            },
            100, 21, 231, 210, {{QStringLiteral("Ten"), 21}}},
        {"price 0", true, 47, 1, [](TPosSaleModel& AModel) { AModel.SetLinePrice(0, 0); }, 0, 2, 2,
            0, {{vat, 0}, {eco, 2}}},
    };
    TPosSaleModel& m = Model();
    // All cases share one model, so the lines and the customer are reset each time. Otherwise a
    // line or customer group from the case before would change the figures.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.ClearOrder();
        if (c.customer)
            ASSERT_TRUE(m.LoadCustomer(kPosAnn));
        else
            m.ClearCustomer();
        ASSERT_TRUE(m.AddProductById(c.product).Added());
        m.SetLineQuantity(0, c.quantity);
        c.adjust(m);
        const TPosLine& line = m.Lines().first();
        EXPECT_DOUBLE_EQ(line.Price, c.price);
        EXPECT_NEAR(line.Tax, c.lineTax, 1e-9);
        EXPECT_NEAR(line.TotalPrice, c.totalPrice, 1e-9);
        // With a price of 0 the fixed 2 is still charged, and a rate taken as tax divided by price
        // would be infinite.
        EXPECT_TRUE(std::isfinite(line.TaxRate));
        const TTotalInfo& totals = m.TotalInfo();
        EXPECT_NEAR(totals.SubTotal, c.subTotal, 1e-9);
        // No shipping method is chosen in this test, so the total is just the subtotal and the
        // tax.
        EXPECT_NEAR(totals.Total, c.subTotal + c.lineTax, 1e-9);
        QList<std::pair<QString, double>> rows;
        for (const TTaxData& tax : totals.TaxData)
            rows.append({tax.Name, std::round(tax.Value * 10000) / 10000});
        // The lists are compared exactly, which is why the values were rounded to four decimals
        // first.
        EXPECT_EQ(rows, c.taxRows);
    }
    // The reference line names the regular price only when it differs.
    m.ClearOrder();
    ASSERT_TRUE(m.LoadCustomer(kPosAnn));
    ASSERT_TRUE(m.AddProductById(30).Added());
    // Ann's special of 80 differs from the regular 100, so the regular price is named. Clearing
    // the customer reprices the existing line to 100, and the addition disappears.
    EXPECT_EQ(TPosSaleModel::LineReference(m.Lines().first()),
        QStringLiteral("ID : 30;  In Stock : 6 Regular Price: 100.00"));
    m.ClearCustomer();
    EXPECT_EQ(
        TPosSaleModel::LineReference(m.Lines().first()), QStringLiteral("ID : 30;  In Stock : 6"));
}

TEST_P(PosSalePriceTest, CustomersAddressesAndStockChecksOfTheCounter)
{
    TPosSaleModel& m = Model();
    const auto names = [&](const QString& AText) {
        QStringList result;
        for (const TPosCustomerRow& row : m.SearchCustomers(AText))
            result << row.CustomerName;
        return result;
    };
    EXPECT_EQ(names(QStringLiteral("*")),
        QStringList({u"Ann Active (ann@example.com)"_s, u"Ben Active (ben@example.com)"_s}));
    // Blanks around the search text are ignored.
    EXPECT_EQ(names(QStringLiteral(" ben ")), QStringList({u"Ben Active (ben@example.com)"_s}));
    // The wildcards of LIKE match only themselves.
    EXPECT_EQ(names(QStringLiteral("%")), QStringList());
    // As a LIKE pattern, "a_n" would match "Ann". The text in the next check holds a quote and is
    // likewise searched for literally, so it finds nobody.
    EXPECT_EQ(names(QStringLiteral("a_n")), QStringList());
    EXPECT_EQ(names(QStringLiteral("' OR 1 -- ")), QStringList());

    // The statuses in the shop language; the flat cost read with "." also
    // where the locale writes ",".
    const auto pending = std::find_if(m.OrderStatuses().cbegin(), m.OrderStatuses().cend(),
        [](const TPosOrderStatus& A) { return A.OrderStatusId == 1; });
    ASSERT_NE(pending, m.OrderStatuses().cend());
    EXPECT_EQ(pending->Name, QStringLiteral("Pending"));
    // A default-constructed QLocale copies the current default. That default is global to the
    // process, so it is put back before the result is checked, whatever the outcome.
    const QLocale locale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QList<double> costs;
    for (const TPosShippingMethod& method : m.ShippingMethods())
        costs << method.Cost;
    QLocale::setDefault(locale);
    EXPECT_EQ(costs, QList<double>({5}));

    // A customer gone since leaves none chosen.
    EXPECT_FALSE(m.LoadCustomer(99));
    EXPECT_EQ(m.CustomerId(), -1);
    EXPECT_EQ(m.CustomerGroup(), -1);
    EXPECT_EQ(m.CustomerGroupName(), QStringLiteral("None"));

    ASSERT_TRUE(m.LoadCustomer(kPosAnn));
    EXPECT_EQ(m.CustomerGroup(), 1);
    EXPECT_EQ(m.CustomerGroupName(), QStringLiteral("Default"));
    EXPECT_EQ(m.ShippingAddressId(), kPosUkAddress);
    EXPECT_EQ(m.PaymentAddressId(), kPosUkAddress);
    EXPECT_EQ(m.Addresses().size(), 2);
    // The text runs from the country down to the street, with the postcode last. The company of
    // this address is left out.
    EXPECT_EQ(m.ShippingAddressText(),
        QStringLiteral("Ann Active, United Kingdom, Lancashire, Leeds, 1 High Street, LS1 1AA"));

    // Taxes follow the chosen shipping address (product 40's rules are
    // based on it).
    ASSERT_TRUE(m.AddProductById(40).Added());
    EXPECT_NEAR(m.Lines().first().Tax, 22.2, 1e-9);
    // Choosing another address reprices the lines at once, without a call of Recalculate. The
    // German address lies outside the geo zone, so both the 20.2 VAT and the fixed 2 fall away.
    m.SetShippingAddressId(kPosGermanAddress);
    EXPECT_NEAR(m.Lines().first().Tax, 0, 1e-9);

    // Stock: a disabled product and one without stock never become lines;
    // a quantity above the stock is cut back to it.
    Exec(QStringLiteral("UPDATE oc_product SET status = 0 WHERE product_id = 41"));
    Exec(QStringLiteral("UPDATE oc_product SET quantity = 0 WHERE product_id = 47"));
    Exec(QStringLiteral("UPDATE oc_product SET quantity = 3 WHERE product_id = 30"));
    // The three refusals are told apart: switched off, out of stock and unknown. The tables were
    // changed after the model was created, so the product has to be read when it is added.
    EXPECT_EQ(m.AddProductById(41).Outcome, TPosAddOutcome::Disabled);
    EXPECT_EQ(m.AddProductById(47).Outcome, TPosAddOutcome::NotAvailable);
    EXPECT_EQ(m.AddProductById(12345).Outcome, TPosAddOutcome::NotFound);
    const TPosAddResult added = m.AddProductById(30);
    ASSERT_TRUE(added.Added());
    // Asking for 5 with 3 in stock sets 3 and reports it through NotAvailable, so the caller can
    // tell the user that less was taken than asked.
    const TPosQuantityResult raised = m.SetLineQuantity(added.LineIndex, 5);
    EXPECT_TRUE(raised.NotAvailable);
    EXPECT_EQ(raised.Quantity, 3);
    // InStock is what remains beside the line: 3 in the shop less 3 on the line.
    EXPECT_EQ(m.Lines().at(added.LineIndex).InStock, 0);
    // Only products 40 and 30 are on the sale; the refused ones left no empty line behind.
    EXPECT_EQ(m.LineCount(), 2);

    // A scanned EAN finds its product in the EAN field only.
    Exec(QStringLiteral("UPDATE oc_product SET ean = '4006381333931' WHERE product_id = 43"));
    // The code is searched for only in the fields passed in, so the same digits find nothing by
    // name and product 43 by EAN.
    EXPECT_EQ(
        m.AddProductByCode(QStringLiteral("4006381333931"), {QStringLiteral("name")}, true).Outcome,
        TPosAddOutcome::NotFound);
    const TPosAddResult scanned =
        m.AddProductByCode(QStringLiteral("4006381333931"), {QStringLiteral("ean")}, true);
    ASSERT_TRUE(scanned.Added());
    EXPECT_EQ(m.Lines().at(scanned.LineIndex).ProductId, 43);
}

// A shop whose tables have no prefix: `order` is a reserved word.
class PosSaleNoPrefixTest : public OrderShopTest {
protected:
    // The empty last argument is the table prefix. The seeding call in the test passes an empty
    // one as well, and the two must agree.
    void SetUp() override { SetUpShop(QStringLiteral("posplain"), SqlSession::NonStrict, {}); }
    // There is no model to reset here: the test keeps its own as a local object, which is gone
    // before the shop is taken down.
    void TearDown() override { TearDownShop(); }

    test::BridgeEnv env_ = test::bridgeEnv();
    test::CurrentBridgeProfile profile_{env_, env_.url};
};

INSTANTIATE_TEST_SUITE_P(NewerFixture, PosSaleNoPrefixTest,
    ::testing::Values(test::TOrderTestParam{OpenCart::V3038, SqlSession::Strict}),
    test::OrderTestParamName);

TEST_P(PosSaleNoPrefixTest, TheNextOrderNumberIsReadFromTheQuotedOrderTable)
{
    // This model is used without waiting for the shipping and payment methods, since neither the
    // order number nor the header currency is checked against them.
    TPosSaleModel m(ci_.get());
    // An empty order table gives 1. After an order is seeded the hint is one above its number, so
    // it is read anew and not remembered from the first call.
    EXPECT_EQ(m.NextOrderNumberHint(), 1);
    const int id = test::SeedOrderRows(*db_, test::SeedOrder{}, QString());
    EXPECT_EQ(m.NextOrderNumberHint(), id + 1);
    EXPECT_EQ(m.HeaderCurrencyCode(), QStringLiteral("USD"));
}

}  // namespace possalemodeltest

}  // namespace tb
