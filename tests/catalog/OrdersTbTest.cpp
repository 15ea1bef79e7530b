// The newer orders window offscreen on both shop schemas, with the real
// models on the test server: choosing a customer (with and without
// addresses) and an address, the country and zone names saved with the
// ids, a changed quantity and price rewriting the line, the order's total
// rows and the stock while the storefront sells meanwhile, a removed line
// giving its stock back, and the reports offered without the point of
// sale's receipts.
#include "catalog/OrdersTb.h"
#include "CatalogWindowTestSupport.h"
#include "shopmodel/OrderEditModel.h"

#include "platform/dataset/DataSet.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "support/OrderSeeds.h"
#include "support/WaitUntil.h"
#include "ui/FakeControllerServices.h"

#include <QtWidgets/QMenu>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

// Each test runs against a shop whose customers, addresses, taxes, stock and one order are reset
// in SetUp, so the exact sums and stock counts hold on both schemas. A test calls Open first and
// then EditOrder, because the accessors dereference the window's order controller and the editor
// needs a selected order. Input goes through the editor's frames or the line grid into its model,
// and ApplyChanges writes it to the database. Field reads the unsaved model, while OrderColumn,
// Totals, Stock and OptionStock query the tables, so comparing both sides shows what was really
// saved.
class OrdersTbTest : public CatalogWindowTest<TfmOrderTb> {
protected:
    void SetUp() override
    {
        CatalogWindowTest::SetUp();
        // Two customers: Ann with two addresses (the second her default),
        // Bob without any.
        Shop.exec(QStringLiteral("SET SESSION sql_mode = ''"));
        // Emptying both tables frees the fixed ids used below and makes the number of addresses
        // offered exact: two for Ann, none for Bob.
        Shop.exec(QStringLiteral("DELETE FROM oc_customer"));
        Shop.exec(QStringLiteral("DELETE FROM oc_address"));
        // Under the empty sql_mode set above, an insert may omit a NOT NULL column that has no
        // default, which strict mode would reject. Ann's address_id 12 marks her default, and
        // Bob's 0 matches no address row.
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_customer (customer_id, customer_group_id, store_id, firstname, "
            "lastname, email, telephone, password, salt, address_id, status, date_added) VALUES "
            "(5, 1, 0, 'Ann', 'Lee', 'ann@example.com', '111', SHA1('a'), 's1', 12, 1, NOW()), "
            "(6, 1, 0, 'Bob', 'Ray', 'bob@example.com', '222', SHA1('b'), 's2', 0, 1, NOW())"));
        // The two addresses differ in city, country and zone, so a test can tell from any of these
        // which one was copied.
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_address (address_id, customer_id, firstname, lastname, company, "
            "address_1, address_2, city, postcode, country_id, zone_id) VALUES "
            "(11, 5, 'Ann', 'Lee', '', '1 Old Road', '', 'York', 'Y1', 222, 3563), "
            "(12, 5, 'Ann', 'Lee', 'Lee Ltd', '9 Hauptstrasse', 'Apt 2', 'Berlin', '10115', 81, "
            "1256)"));
        // Product 42 is taxed by class 9 (VAT 20 % and an eco tax of 2.00
        // a unit in the UK), product 30 not; flat shipping is not taxed.
        Shop.exec(QStringLiteral("UPDATE oc_product SET tax_class_id = 9, quantity = 50 WHERE "
                                 "product_id = 42"));
        // Stock starts at 20 here and at 50 for product 42. Later expectations count from these
        // figures.
        Shop.exec(QStringLiteral("UPDATE oc_product SET tax_class_id = 0, quantity = 20 WHERE "
                                 "product_id = 30"));
        // The setting's key differs between the schemas. Listing both names lets one statement
        // serve either, as a name that is absent matches no row.
        Shop.exec(QStringLiteral("UPDATE oc_setting SET value = '0' WHERE `key` IN "
                                 "('shipping_flat_tax_class_id', 'flat_tax_class_id')"));
        // MIN picks one option value the same way on every run. Its id is kept because the stock
        // checks and the tests' own updates need it again.
        optionValue = Shop.connection()
                          .scalar(QStringLiteral("SELECT MIN(product_option_value_id) FROM "
                                                 "oc_product_option_value WHERE product_id = 42"))
                          .toInt();
        // An order option refers to both the product's option and the chosen value, so the parent
        // id is looked up from the value.
        const int productOption =
            Shop.connection()
                .scalar(QStringLiteral("SELECT product_option_id FROM oc_product_option_value "
                                       "WHERE product_option_value_id = %1")
                            .arg(optionValue))
                .toInt();
        // With subtract set to 1 the value keeps stock of its own, starting at 8, which is counted
        // apart from the product's 50.
        Shop.exec(QStringLiteral("UPDATE oc_product_option_value SET subtract = 1, quantity = 8 "
                                 "WHERE product_option_value_id = %1")
                      .arg(optionValue));

        test::SeedOrder order;
        order.customerId = 5;
        order.firstname = QStringLiteral("Ann");
        order.lastname = QStringLiteral("Lee");
        test::SeedOrderLine taxed;
        taxed.productId = 42;
        taxed.name = QStringLiteral("Apple Cinema 30\"");
        taxed.quantity = 2;
        taxed.price = 100;
        // Tax is per unit, not per line: 20 % of 100 is 20, plus 2.00 eco tax, makes 22.
        taxed.tax = 22;
        // This is the only option in the order, so removing this line must leave the order without
        // option rows.
        taxed.options.append(
            {productOption, optionValue, QStringLiteral("Select"), QStringLiteral("Red")});
        test::SeedOrderLine plain;
        plain.productId = 30;
        plain.name = QStringLiteral("Canon EOS 5D");
        plain.quantity = 1;
        plain.price = 10;
        order.lines = {taxed, plain};
        // The subtotal is 2 × 100 + 1 × 10 = 210, eco tax 2 × 2.00 = 4 and VAT 2 × 20 = 40. With 5
        // for shipping the order comes to 259.
        order.totals = test::StorefrontTotals(
            210, 5, {{QStringLiteral("Eco Tax (-2.00)"), 4}, {QStringLiteral("VAT (20%)"), 40}});
        orderId = test::SeedOrderRows(Shop, order);
    }
    TfmOrderTb* Open()
    {
        return OpenWindow(
            [](TfmOrderTb& AWindow) { return AWindow.Order() != nullptr; }, {1400, 800});
    }
    TControllerOrder& Orders() { return *Window->Order(); }
    TEditorOrder& Editor() { return *Orders().EditorOrder(); }
    TTbGridDBTableView& OrderView() { return *Orders().DisplayerOrder()->TbGrid()->GridView(); }
    // The wait is needed because the lines can only be edited once their panel is shown. A failed
    // ASSERT in this helper returns from the helper alone, so the calling test still runs on.
    void EditOrder()
    {
        SelectIds(
            OrderView(), QStringLiteral("order_id"), {orderId}, [&] { return Editor().IdList(); });
        ASSERT_TRUE(test::SpinUntil([&] { return Editor().ProductListPanel()->isVisible(); }));
    }
    // AColumn is pasted into the statement as it stands, so it must be a column name of oc_order.
    QString OrderColumn(const QString& AColumn)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM oc_order WHERE order_id = %2")
                          .arg(AColumn)
                          .arg(orderId));
    }
    // Shows a value as the editor holds it now, before any save.
    QString Field(const QString& AField)
    {
        return Editor().Model().GetFieldValue(AField).toString();
    }
    // Types into the order line of the product, as into its cell.
    void TypeIntoLine(int AProduct, const QString& AField, const QVariant& AValue)
    {
        TTbGridDBTableView& lines = *Editor().ProductFrame()->TbGrid()->GridView();
        TTbGridModel& rows = lines.gridModel();
        int row = -1;
        // The row is found by product id, not by position, so the grid's sorting does not matter.
        // If a product had two lines, the last would be taken.
        for (int i = 0; i < rows.rowCount(); ++i)
            if (rows.value(i, QStringLiteral("product_id")).toInt() == AProduct)
                row = i;
        // Stops before an index is built from row -1 when the product has no line.
        ASSERT_GE(row, 0) << AProduct;
        ASSERT_TRUE(
            rows.setData(rows.index(row, lines.GetColumnIndexByDbFieldName(AField)), AValue));
    }
    // Each row becomes text such as "shipping|Flat Shipping Rate|5.00|3". Sorting by title as well
    // settles the order of the two tax rows, which share sort_order 5.
    QStringList Totals()
    {
        QStringList rows;
        for (const QStringList& row : Shop.connection().rows(
                 QStringLiteral("SELECT code, title, ROUND(value, 2), sort_order FROM "
                                "oc_order_total WHERE order_id = %1 ORDER BY sort_order, title")
                     .arg(orderId)))
            rows << row.join(u'|');
        return rows;
    }
    int Stock(int AProduct)
    {
        return Count(
            QStringLiteral("SELECT quantity FROM oc_product WHERE product_id = %1").arg(AProduct));
    }
    int OptionStock()
    {
        return Count(QStringLiteral("SELECT quantity FROM oc_product_option_value WHERE "
                                    "product_option_value_id = %1")
                         .arg(optionValue));
    }

    int orderId = 0;
    int optionValue = 0;
};

TEST_P(OrdersTbTest, ChoosingACustomerCopiesItsDataAndDefaultAddressWithTheNames)
{
    Open();
    // The seeded order already belongs to Ann, so Bob is chosen first. Choosing Ann afterwards is
    // then a real change of customer.
    EditOrder();
    // Bob has no address: his own data only; the addresses stay.
    TypeInto(Editor().CustomerFrame(), QStringLiteral("customer_id"), 6);
    EXPECT_EQ(Field(QStringLiteral("firstname")), QStringLiteral("Bob"));
    EXPECT_EQ(Field(QStringLiteral("email")), QStringLiteral("bob@example.com"));
    // Ann's addresses are in York and Berlin, so Aberdeen can only be what the order held before.
    EXPECT_EQ(Field(QStringLiteral("payment_city")), QStringLiteral("Aberdeen"));
    EXPECT_EQ(Editor().AddressHelper()->Items().size(), 0);

    // Ann's default address (the second of hers) goes to both addresses,
    // with the names of its country and zone.
    TypeInto(Editor().CustomerFrame(), QStringLiteral("customer_id"), 5);
    EXPECT_EQ(Field(QStringLiteral("telephone")), QStringLiteral("111"));
    for (const QString& prefix : {QStringLiteral("payment_"), QStringLiteral("shipping_")}) {
        EXPECT_EQ(Field(prefix + QStringLiteral("city")), QStringLiteral("Berlin"));
        EXPECT_EQ(Field(prefix + QStringLiteral("company")), QStringLiteral("Lee Ltd"));
        EXPECT_EQ(Field(prefix + QStringLiteral("country_id")), QStringLiteral("81"));
        EXPECT_EQ(Field(prefix + QStringLiteral("country")), QStringLiteral("Germany"));
        EXPECT_EQ(Field(prefix + QStringLiteral("zone")), QStringLiteral("Berlin"));
    }
    // The chooser offers her two addresses and keeps no value.
    EXPECT_EQ(Editor().AddressHelper()->Items().size(), 2);
    TypeInto(Editor().ShippingFrame(), QStringLiteral("DF_ShippingAddressId"), 11);
    EXPECT_EQ(Field(QStringLiteral("shipping_city")), QStringLiteral("York"));
    EXPECT_EQ(Field(QStringLiteral("shipping_zone")), QStringLiteral("Lancashire"));
    // The chooser works as a command: 11 copies the address into the order, then the field is back
    // at 0.
    EXPECT_EQ(Field(QStringLiteral("DF_ShippingAddressId")), QStringLiteral("0"));
    TVGRow* chooser =
        Editor().ShippingFrame()->GetRowByFieldName(QStringLiteral("DF_ShippingAddressId"));
    ASSERT_NE(chooser, nullptr);
    // Even for the id of an existing address the row shows its prompt, not the address.
    EXPECT_EQ(chooser->Properties()->displayText(11), SelectAddressText());
    // The zone row names the new country's zone.
    TVGRow* zone = Editor().PaymentFrame()->GetRowByFieldName(QStringLiteral("payment_zone_id"));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->Properties()->displayText(1256), QStringLiteral("Berlin"));
    // A zone chosen by its lookup is named too.
    TypeInto(Editor().ShippingFrame(), QStringLiteral("shipping_zone_id"), 3514);
    // The queries below read the tables, so they see the edits only after this save.
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();

    EXPECT_EQ(OrderColumn(QStringLiteral("customer_id")), QStringLiteral("5"));
    EXPECT_EQ(OrderColumn(QStringLiteral("payment_city")), QStringLiteral("Berlin"));
    EXPECT_EQ(OrderColumn(QStringLiteral("payment_country")), QStringLiteral("Germany"));
    EXPECT_EQ(OrderColumn(QStringLiteral("payment_zone")), QStringLiteral("Berlin"));
    EXPECT_EQ(OrderColumn(QStringLiteral("shipping_city")), QStringLiteral("York"));
    // Address 11 brought country 222. The zone typed afterwards changes the zone alone.
    EXPECT_EQ(OrderColumn(QStringLiteral("shipping_country")), QStringLiteral("United Kingdom"));
    EXPECT_EQ(OrderColumn(QStringLiteral("shipping_zone_id")), QStringLiteral("3514"));
    // Zone 3514 replaced 3563, which came with the address, so a name left over from the address
    // would show here.
    EXPECT_EQ(OrderColumn(QStringLiteral("shipping_zone")),
        Scalar(QStringLiteral("SELECT name FROM oc_zone WHERE zone_id = 3514")));
    // Nothing of the lines changed: the totals and the stock stay.
    EXPECT_EQ(Stock(42), 50);
    // 210 + 5 + 4 + 40, as seeded.
    EXPECT_EQ(OrderColumn(QStringLiteral("total")).toDouble(), 259.0);
}

TEST_P(OrdersTbTest, ChangedLinesRewriteTheirTotalsTheOrderTotalsAndTheStockRelatively)
{
    Open();
    EditOrder();
    TypeIntoLine(42, QStringLiteral("quantity"), 3);
    TypeIntoLine(30, QStringLiteral("price"), 15);
    // The storefront sells two of product 42 and one of its option value
    // while the order is open.
    Shop.exec(
        QStringLiteral("UPDATE oc_product SET quantity = quantity - 2 WHERE product_id = 42"));
    Shop.exec(QStringLiteral("UPDATE oc_product_option_value SET quantity = quantity - 1 WHERE "
                             "product_option_value_id = %1")
                  .arg(optionValue));
    // The save comes after the storefront's sale on purpose. Writing back a stock figure
    // remembered from opening the order would give 49 and lose that sale.
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();

    // The line total follows the quantity, 3 × 100, while the tax stays 22.00 because it is per
    // unit.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(FORMAT(total, 2), '/', FORMAT(tax, 2)) FROM "
                                    "oc_order_product WHERE order_id = %1 AND product_id = 42")
                         .arg(orderId)),
        QStringLiteral("300.00/22.00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(FORMAT(total, 2), '/', FORMAT(tax, 2)) FROM "
                                    "oc_order_product WHERE order_id = %1 AND product_id = 30")
                         .arg(orderId)),
        QStringLiteral("15.00/0.00"));
    // 315 + 5 shipping + 60 VAT + 3 × 2.00 eco tax.
    EXPECT_EQ(Totals(),
        (QStringList{QStringLiteral("sub_total|Sub-Total|315.00|1"),
            QStringLiteral("shipping|Flat Shipping Rate|5.00|3"),
            QStringLiteral("tax|Eco Tax (-2.00)|6.00|5"), QStringLiteral("tax|VAT (20%)|60.00|5"),
            QStringLiteral("total|Total|386.00|9")}));
    EXPECT_EQ(OrderColumn(QStringLiteral("total")).toDouble(), 386.0);
    // One more unit of the line: the storefront's sale stays counted.
    EXPECT_EQ(Stock(42), 50 - 2 - 1);
    // 8, less one sold by the storefront and one more for this line, leaves 6.
    EXPECT_EQ(OptionStock(), 8 - 1 - 1);
    // Only the price of this line changed, so its stock must not move.
    EXPECT_EQ(Stock(30), 20);

    // A removed line gives back what it held, and its options go with it.
    ASSERT_TRUE(test::SpinUntil([&] { return Editor().Model().Products()->WorksWithActualIds(); }));
    // For a person to look at: the recalculated lines and total rows.
    Editor().FocusTab(QStringLiteral("tsTotals"));
    // Laid out: the tabs and the lines side by side.
    EXPECT_TRUE(test::SpinUntil([&] {
        return Editor().PageControl()->width() >= 400 && Editor().ProductFrame()->width() >= 200;
    }));
    // The variable must name a writable folder, since a picture that cannot be saved fails the
    // test.
    const QString folder = qEnvironmentVariable("TB_TEST_OUTPUT_DIR");
    QDir().mkpath(folder);
    // The schema is part of the file name, so the second run does not overwrite the first one's
    // picture.
    EXPECT_TRUE(Window->grab().save(folder + QStringLiteral("/orders-newer-")
        + (V3() ? QStringLiteral("3038") : QStringLiteral("2302")) + QStringLiteral(".png")));
    // DeleteRecord takes no id and works on the current record, so the data set must stand on
    // product 42 first.
    ASSERT_TRUE(
        Editor().Model().Products()->DataSet().Data().locate(QStringLiteral("product_id"), 42));
    Editor().Model().Products()->DeleteRecord();
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    // The whole current quantity of 3 comes back, not just the unit added by the edit: 47 + 3 =
    // 50.
    EXPECT_EQ(Stock(42), 47 + 3);
    // This ends at 9, above the initial 8, because the seeded line's two units were never taken
    // from the 8 but are given back with the line.
    EXPECT_EQ(OptionStock(), 6 + 3);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_order_option WHERE order_id = %1")
                        .arg(orderId)),
        0);
    // The remaining product is untaxed, so both tax rows disappear instead of staying at zero: 15
    // + 5 = 20.
    EXPECT_EQ(Totals(),
        (QStringList{QStringLiteral("sub_total|Sub-Total|15.00|1"),
            QStringLiteral("shipping|Flat Shipping Rate|5.00|3"),
            QStringLiteral("total|Total|20.00|9")}));
}

TEST_P(OrdersTbTest, TheReportsOfOrdersLeaveOutThePointOfSalesReceipts)
{
    test::FakeControllerServices services;
    // The services and their report names are in place before Open, so the window finds them when
    // its menu is checked.
    services.Register();
    services.Reports = {
        QStringLiteral("Receipt_58"), QStringLiteral("Invoice"), QStringLiteral("Receipt_80")};
    Open();
    ASSERT_NE(Orders().ReportsMenu(), nullptr);
    QStringList offered;
    for (QAction* action : Orders().ReportsMenu()->actions())
        offered << action->text();
    EXPECT_EQ(offered, QStringList{QStringLiteral("Invoice")});
    EditOrder();
    // Drops the calls made while opening and selecting, so the comparison below sees only what the
    // menu entry causes.
    services.Calls.clear();
    Orders().ReportsMenu()->actions().first()->trigger();
    // The selected order's id reaches the report as an IN condition tied to the marker in its SQL.
    EXPECT_EQ(services.Calls,
        QStringList{QStringLiteral("show Invoice /*ORDERS_ID_LIST*/=[ IN (%1) ]").arg(orderId)});
    QString value;
    EXPECT_TRUE(Orders().GetCustomSqlParamValue(QStringLiteral("ord.SelOrd"), value));
    // With one order selected the parameter is its bare id, without the IN form used above.
    EXPECT_EQ(value, QString::number(orderId));
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, OrdersTbTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // Test names may hold only letters, digits and underscores, so each schema gets a plain
        // label.
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb::uitest
