// What a post of the newer order edit model adds, on both shop fixtures
// with the program's session strict and not: a changed quantity rewrites
// the line's total and unit tax and the order's total rows (tax rows the
// order lacked are added in the shop's form, rates that no longer apply
// removed), the stock moves by the difference while the storefront sells
// meanwhile, a deleted line gives its stock back and takes its option rows
// with it, and changed country and zone ids bring their names. Everything
// is read back from the server.
#include "shopmodel/ModelEditDataOrder.h"
#include "shopmodel/OrderEditModel.h"

#include "OrderShopTest.h"
#include "platform/dataset/DataSet.h"
#include "support/OrderSeeds.h"

#include <gtest/gtest.h>

#include <memory>

namespace tb {

namespace {

using test::SqlSession;

class OrderEditDataPostTest : public OrderShopTest {
protected:
    void SetUp() override
    {
        SetUpShop(QStringLiteral("orderpost"), SqlSession::NonStrict);
        Exec(QStringLiteral("UPDATE oc_product SET tax_class_id = 9, quantity = 40 WHERE "
                            "product_id = 42"));
        Exec(QStringLiteral("UPDATE oc_product SET tax_class_id = 0, quantity = 7 WHERE "
                            "product_id = 30"));
        Exec(QStringLiteral("UPDATE oc_setting SET value = '0' WHERE `key` IN "
                            "('shipping_flat_tax_class_id', 'flat_tax_class_id')"));
        Exec(QStringLiteral("INSERT INTO oc_product_option_value (product_option_id, product_id, "
                            "option_id, option_value_id, quantity, subtract, price, "
                            "price_prefix, points, points_prefix, weight, weight_prefix) VALUES "
                            "(900, 30, 5, 39, 6, 1, 0, '+', 0, '+', 0, '+')"));
        optionValue_ = Int(QStringLiteral("SELECT LAST_INSERT_ID()"));
        // A storefront order whose totals left the taxes out: one taxed
        // unit of 42 and one of 30 with an option.
        test::SeedOrder order;
        test::SeedOrderLine taxed;
        taxed.productId = 42;
        taxed.name = QStringLiteral("Monitor");
        taxed.price = 100;
        test::SeedOrderLine plain;
        plain.productId = 30;
        plain.name = QStringLiteral("Camera");
        plain.price = 10;
        plain.options.append({900, optionValue_, QStringLiteral("Colour"), QStringLiteral("Red")});
        order.lines = {taxed, plain};
        order.totals = test::StorefrontTotals(110, 5, {{QStringLiteral("Old Tax"), 3}});
        orderId_ = test::SeedOrderRows(*db_, order);
        model_.reset(TSharedModelEditDataBase::CreateModel<TModelEditDataOrder>(ci_.get()));
        model_->StartEditing(orderId_, false);
        model_->Edit();
    }
    void TearDown() override
    {
        model_.reset();
        TearDownShop();
    }
    // Moves the lines to the product's line.
    void OnLine(int AProduct)
    {
        ASSERT_TRUE(
            model_->Products()->DataSet().Data().locate(QStringLiteral("product_id"), AProduct));
    }
    QString Totals()
    {
        QStringList rows;
        for (const QStringList& row : db_->connection().rows(
                 QStringLiteral("SELECT code, title, ROUND(value, 2), sort_order FROM "
                                "oc_order_total WHERE order_id = %1 ORDER BY sort_order, title")
                     .arg(orderId_)))
            rows << row.join(u' ');
        return rows.join(u'|');
    }
    int OptionStock()
    {
        return Int(QStringLiteral("SELECT quantity FROM oc_product_option_value WHERE "
                                  "product_option_value_id = %1")
                       .arg(optionValue_));
    }

    std::unique_ptr<TModelEditDataOrder> model_;
    int orderId_ = 0;
    int optionValue_ = 0;
};

TEST_P(OrderEditDataPostTest, ChangedLinesRewriteTotalsAndMoveTheStockByTheDifference)
{
    OnLine(42);
    model_->Products()->SetFieldValue(QStringLiteral("quantity"), 3);
    OnLine(30);
    model_->Products()->SetFieldValue(QStringLiteral("quantity"), 2);
    // Sold by the storefront while the order is open.
    Exec(QStringLiteral("UPDATE oc_product SET quantity = quantity - 4 WHERE product_id = 42"));
    model_->Post();

    EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT(ROUND(total, 2), '/', ROUND(tax, 2)) FROM "
                                  "oc_order_product WHERE order_id = %1 AND product_id = 42")
                       .arg(orderId_)),
        QStringLiteral("300.00/22.00"));
    EXPECT_EQ(Text(QStringLiteral("SELECT ROUND(total, 2) FROM oc_order_product WHERE order_id "
                                  "= %1 AND product_id = 30")
                       .arg(orderId_)),
        QStringLiteral("20.00"));
    // The old rate's row goes; the two rates of the class come in.
    EXPECT_EQ(Totals(),
        QStringLiteral("sub_total Sub-Total 320.00 1|shipping Flat Shipping Rate 5.00 3|tax Eco "
                       "Tax (-2.00) 6.00 5|tax VAT (20%) 60.00 5|total Total 391.00 9"));
    EXPECT_EQ(Text(QStringLiteral("SELECT ROUND(total, 2) FROM oc_order WHERE order_id = %1")
                       .arg(orderId_)),
        QStringLiteral("391.00"));
    EXPECT_EQ(Stock(42), 40 - 4 - 2);
    EXPECT_EQ(Stock(30), 7 - 1);
    EXPECT_EQ(OptionStock(), 6 - 1);

    // The camera's line goes: its two units and its option come back.
    model_->StartEditing(orderId_, true);
    model_->Edit();
    OnLine(30);
    model_->Products()->DeleteRecord();
    model_->Post();
    EXPECT_EQ(Stock(30), 7 + 1);
    EXPECT_EQ(OptionStock(), 6 + 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_order_option WHERE order_id = %1")
                      .arg(orderId_)),
        0);
    EXPECT_EQ(Totals(),
        QStringLiteral("sub_total Sub-Total 300.00 1|shipping Flat Shipping Rate 5.00 3|tax Eco "
                       "Tax (-2.00) 6.00 5|tax VAT (20%) 60.00 5|total Total 371.00 9"));
}

TEST_P(OrderEditDataPostTest, ChangedAddressIdsBringTheirNamesAndLeaveTheTotals)
{
    const QString before = Totals();
    model_->SetFieldValue(QStringLiteral("payment_country_id"), 81);
    model_->SetFieldValue(QStringLiteral("payment_zone_id"), 1256);
    model_->SetFieldValue(QStringLiteral("shipping_zone_id"), 0);
    model_->Post();
    EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT(payment_country, '/', payment_zone, '/', "
                                  "shipping_country, '/', shipping_zone) FROM oc_order WHERE "
                                  "order_id = %1")
                       .arg(orderId_)),
        QStringLiteral("Germany/Berlin/United Kingdom/"));
    EXPECT_EQ(Totals(), before);
    EXPECT_EQ(Stock(42), 40);
}

INSTANTIATE_TEST_SUITE_P(BothFixturesBothModes, OrderEditDataPostTest, test::kOrderFixturesAndModes,
    test::OrderTestParamName);

}  // namespace

}  // namespace tb
