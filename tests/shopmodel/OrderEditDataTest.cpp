// The order's edit models of the newer generation on both shop fixtures,
// with the program's session strict and not: the order row with its two
// address pickers, its lines loaded when editing starts, its total rows,
// and a post of a line and a column read back from the server.
#include "support/ModelTestSupport.h"

#include "OrderTestParams.h"
#include "platform/dataset/DataSet.h"
#include "shopmodel/ModelEditDataOrder.h"
#include "support/OrderSeeds.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace tb {

namespace {

using tb::modeltest::Shop;
using tb::test::OpenCart;
using tb::test::SqlSession;

// Each run takes one pair of shop fixture and session mode, builds a new Shop for it and seeds one
// order there. The models under test reach that shop through shop->ci, while the checks query it
// directly through shop->db, so a value held only in a model's buffer cannot pass for a saved one.
class OrderEditDataTest : public ::testing::TestWithParam<test::TOrderTestParam> {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(std::get<0>(GetParam()));
        // DEFAULT gives the session the server's global sql_mode. The empty mode turns strict
        // checks off, so MySQL adjusts a bad or missing value where strict mode would refuse the
        // statement.
        const bool strict = std::get<1>(GetParam()) == SqlSession::Strict;
        shop->connection.execute(strict ? QStringLiteral("SET SESSION sql_mode = DEFAULT")
                                        : QStringLiteral("SET SESSION sql_mode = ''"));
        test::SeedOrder order;
        order.invoicePrefix = QStringLiteral("INV-7-");
        for (const auto& [product, quantity] : {std::pair{40, 2}, {30, 1}}) {
            test::SeedOrderLine line;
            line.productId = product;
            line.name = QStringLiteral("Product %1").arg(product);
            line.quantity = quantity;
            line.price = 10;
            order.lines.append(line);
        }
        // The lines come to 2 x 10 + 1 x 10 = 30, the amount passed here, so the totals agree with
        // the lines.
        order.totals = test::StorefrontTotals(30, 5, {});
        orderId = test::SeedOrderRows(shop->db, order);
        shop->db.exec(
            QStringLiteral("UPDATE oc_order SET invoice_no = 17 WHERE order_id = %1").arg(orderId));
    }
    int Int(const QString& ASQL) { return shop->db.scalar(ASQL).toInt(); }

    std::unique_ptr<Shop> shop;
    int orderId = 0;
};

}  // namespace

TEST_P(OrderEditDataTest, EditsTheOrderRowWithItsLinesAndTotals)
{
    std::unique_ptr<TModelEditDataOrder> model(
        TSharedModelEditDataBase::CreateModel<TModelEditDataOrder>(&shop->ci));
    model->StartEditing(orderId, false);
    // The caption is the bare invoice number; the prefix "INV-7-" seeded with the order must not
    // appear in it.
    EXPECT_EQ(model->GetRecordCaption(), QStringLiteral("17"));
    EXPECT_EQ(model->GetFieldValue(QStringLiteral("DF_PaymentAddressId")).toInt(), 0);
    EXPECT_EQ(model->GetFieldValue(QStringLiteral("DF_ShippingAddressId")).toInt(), 0);

    // Editing the order keeps its lines as they were loaded with it.
    model->Edit();
    TDataSet& lines = model->Products()->DataSet().Data();
    EXPECT_EQ(lines.recordCount(), 2);
    // The total rows are opened by a StartEditing of their own, while the lines above were already
    // there after the order's Edit.
    model->Totals()->StartEditing(false);
    EXPECT_EQ(model->Totals()->DataSet().Data().recordCount(), 3);

    // This moves the dataset's current row, and SetFieldValue on Products() writes to that row, so
    // the locate has to come first.
    ASSERT_TRUE(lines.locate(QStringLiteral("product_id"), 30));
    model->Products()->SetFieldValue(QStringLiteral("quantity"), 4);
    model->SetFieldValue(QStringLiteral("comment"), QStringLiteral("Ring & leave \"here\""));
    // One Post on the order has to write both its own column and the line changed through
    // Products().
    model->Post();

    EXPECT_EQ(Int(QStringLiteral("SELECT quantity FROM oc_order_product WHERE order_id = %1 AND "
                                 "product_id = 30")
                      .arg(orderId)),
        4);
    // The comment is stored HTML-escaped: & becomes &amp; and each double quote becomes &quot;.
    EXPECT_EQ(
        shop->db
            .scalar(QStringLiteral("SELECT comment FROM oc_order WHERE order_id = %1").arg(orderId))
            .toString(),
        QStringLiteral("Ring &amp; leave &quot;here&quot;"));
    // Read back as typed, and a line's stored name decoded once.
    shop->db.exec(QStringLiteral("UPDATE oc_order_product SET name = 'Mug &amp;amp; Co' WHERE "
                                 "order_id = %1 AND product_id = 40")
                      .arg(orderId));
    // A second model starts with no buffers from the first, so what it shows was read from the
    // server.
    std::unique_ptr<TModelEditDataOrder> again(
        TSharedModelEditDataBase::CreateModel<TModelEditDataOrder>(&shop->ci));
    again->StartEditing(orderId, false);
    EXPECT_EQ(again->GetFieldValue(QStringLiteral("comment")).toString(),
        QStringLiteral("Ring & leave \"here\""));
    again->Edit();
    TDataSet& linesAgain = again->Products()->DataSet().Data();
    ASSERT_TRUE(linesAgain.locate(QStringLiteral("product_id"), 40));
    // One decoding turns the stored &amp;amp; into &amp;, while a second would leave a bare & and
    // fail here.
    EXPECT_EQ(again->Products()->GetFieldValue(QStringLiteral("name")).toString(),
        QStringLiteral("Mug &amp; Co"));
    // The line of product 40 was not edited, so the earlier post must have left its quantity at
    // the seeded 2.
    EXPECT_EQ(Int(QStringLiteral("SELECT quantity FROM oc_order_product WHERE order_id = %1 AND "
                                 "product_id = 40")
                      .arg(orderId)),
        2);
}

INSTANTIATE_TEST_SUITE_P(BothFixturesBothModes, OrderEditDataTest, test::kOrderFixturesAndModes,
    test::OrderTestParamName);

}  // namespace tb
