// The data-container controller in a scheduled run: the scheduled-task
// program with no display runs the container add-on's task, which asks the
// host for the data-container object and runs its gets and a refused set on
// the controller at the address it is given, then hands in last night's eBay
// orders through it. The answers are the shop's, and the orders reach it.
#include "ControllerCheckLines.h"

#include "addondata/DataContainerEbayOrder.h"
#include "addondata/DataContainerRoot.h"
#include "app/ProgramHome.h"
#include "app/TaskCommandLine.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "support/StoreConnectionTestSupport.h"
#include "support/TestServer.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace tb {
namespace {

// The quotes keep a value with blanks in one argument: config and Last night give /config="Last
// night". AValue must hold no double quote, since none is escaped here.
QString ContainerTaskArg(const char* AName, const QString& AValue)
{
    return u'/' + QLatin1String(AName) + QStringLiteral("=\"") + AValue + u'"';
}

// The parameter is the shop schema, so each test body runs once per OpenCart version named at the
// end.
class ExportDataContainerTaskTest : public ::testing::TestWithParam<test::OpenCart> {
protected:
    void SetUp() override
    {
        Home.useTestAddon(QStringLiteral(TB_TESTADDON_DIR "/libcontaineraddon.so"));
    }

    ProgramHome Home;
    // Declared after Home because it is built on it: members are made in this order and destroyed
    // in reverse, so Home outlives the scope.
    HomeSettingsScope Scope{Home};
};

TEST_P(
    ExportDataContainerTaskTest, TheTaskProgramHandsTheAddonItsControllerForGetsAndLastNightsOrders)
{
    test::ScratchDatabase shop(QStringLiteral("containertask"));
    shop.loadOpenCart(GetParam());
    // Product 28 with a SKU and one attribute, 30 with two and a row of
    // another language.
    shop.exec(QStringLiteral("SET SESSION sql_mode = ''"));
    shop.exec(QStringLiteral("UPDATE oc_product SET sku = 'HTC-1' WHERE product_id = 28"));
    // The rows the loaded shop brings for both products go first, so that the attributes read
    // later are exactly the four inserted next.
    shop.exec(QStringLiteral("DELETE FROM oc_product_attribute WHERE product_id IN (28, 30)"));
    shop.exec(QStringLiteral(
        "INSERT INTO oc_product_attribute (product_id, attribute_id, language_id, text) VALUES "
        "(28, 3, 1, '100mhz'), (30, 2, 1, 'Four &amp; more'), (30, 4, 1, '8gb'), (30, 4, 2, "
        "'of another language')"));
    // The column the marketplace add-on makes for its order IDs; one order
    // of two known products and one without products.
    shop.exec(QStringLiteral(
        "ALTER TABLE oc_order ADD COLUMN ebay_order_id VARCHAR(64) NOT NULL DEFAULT ''"));
    TDataContainerRoot orders(TDCEntityDataType::edtEbayOrders);
    for (const QString& id : {QStringLiteral("E-1"), QStringLiteral("E-2")}) {
        TDataContainerEbayOrder& order = *orders.AddElementAsEbayOrder();
        // The order itself names the oc_order column for its ID. It has to be the column added
        // above, or the query for E-1 further down finds nothing.
        order.SetEbayIDFieldName(QStringLiteral("ebay_order_id"));
        order.SetEbayID(id);
        order.SetOrderStatusCode(QStringLiteral("Active"));
        order.SetBuyerEmail(QStringLiteral("night@example.com"));
        order.SetSubtotal(40);
        order.SetTotal(40);
        order.ShippingAddress()->SetFirstName(QStringLiteral("Ann"));
        order.ShippingAddress()->SetCountryCode(QStringLiteral("GB"));
        // The ID test sits in the loop condition, so E-2 gets no rows at all. E-1 gets one Product
        // 1 at 10 and two Product 3 at 20.
        for (int i = 0; id == u"E-1" && i < 2; ++i) {
            TOrderItem& row = *order.OrderItems()->AddOrderItem();
            row.SetItemSKU(i == 0 ? QStringLiteral("Product 1") : QStringLiteral("Product 3"));
            row.SetQuantityPurchased(i + 1);
            row.SetTransactionPrice(i == 0 ? 10 : 20);
        }
    }
    const QString ordersFile = Home.configDir() + QStringLiteral("/last-night.xml");
    {
        // The block ends the file's life before the task starts, which closes it and writes out
        // what is still buffered.
        QFile file(ordersFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(orders.SaveToStr());
    }
    Home.setVariable(QStringLiteral("TB_CONTAINERADDON_ORDERS"), ordersFile);
    TConfigItem* profile = ManagerSettings().AddConfigItem(QStringLiteral("Marketplace shop"));
    test::PointAtTestServer(profile, shop.name());
    // The task is a process of its own and gets only the profile's name, so the profile has to be
    // saved before the start.
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());

    auto task =
        Home.startTask({ContainerTaskArg("auto_task", QStringLiteral("containeraddon.checks")),
            ContainerTaskArg("config", QStringLiteral("Last night")),
            ContainerTaskArg("connect", QStringLiteral("Marketplace shop"))});
    EXPECT_EQ(finish(*task, 180000), TbExit::Normal)
        << QString::fromLocal8Bit(task->readAllStandardError()).toStdString();

    const QStringList lines = Home.addonOutput().split(u'\n', Qt::SkipEmptyParts);
    const QString shown = lines.join(u'\n') + QStringLiteral("\n--- log:\n") + Home.log();
    // Fatal, because the next checks index the first three lines.
    ASSERT_GE(lines.size(), 3) << shown.toStdString();
    EXPECT_EQ(lines.at(0), QStringLiteral("task Last night"));
    EXPECT_EQ(lines.at(1), QStringLiteral("newer 80040154"));  // not served
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("address ")))
        << lines.at(2).toStdString() << "\n"
        << shown.toStdString();
    // "address " is 8 characters long, so the number starts at 8. Text that is no number converts
    // to 0 and fails here too.
    EXPECT_GT(lines.at(2).mid(8).toLongLong(), 0) << lines.at(2).toStdString();
    for (const QString& line : lines)
        EXPECT_FALSE(line.startsWith(QStringLiteral("error "))) << line.toStdString();

    // The expected answers are queried from the same database the task worked on, so they hold for
    // either schema.
    const auto text = [&](const QString& ASql) { return shop.scalar(ASql).toString(); };
    for (const QString& line : test::ControllerCheckShopLines(text))
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << shown.toStdString();
    EXPECT_EQ(Home.countInLog(QStringLiteral("The data-container controller is not available")), 0);

    // The orders: one made in the shop, one refused with its reason.
    const QString made =
        text(QStringLiteral("SELECT order_id FROM oc_order WHERE ebay_order_id = 'E-1'"));
    // Stops here because the ID is put into the next query, which would be broken SQL without it.
    ASSERT_FALSE(made.isEmpty()) << shown.toStdString();
    // The column defaults to an empty string, so the shop's own orders are not counted; a count of
    // 1 also shows that E-2 left no row.
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM oc_order WHERE ebay_order_id <> ''")),
        QStringLiteral("1"));
    // Each row becomes model, x, quantity, as in "Product 3x2"; the ORDER BY makes the joined text
    // independent of the row order.
    EXPECT_EQ(text(QStringLiteral("SELECT GROUP_CONCAT(model, 'x', quantity ORDER BY model) FROM "
                                  "oc_order_product WHERE order_id = %1")
                       .arg(made)),
        QStringLiteral("Product 1x1,Product 3x2"));
    const qsizetype setAt = lines.indexOf(QStringLiteral("orders 1"));
    ASSERT_GE(setAt, 0) << shown.toStdString();
    // The whole rest of the output is compared, so a third result or a swapped order fails as
    // well.
    EXPECT_EQ(lines.mid(setAt + 1),
        (QStringList{QStringLiteral("result 2|%1|Order was created: ID %1").arg(made),
            QStringLiteral(
                "result 6|E-2|Unable to add order: eBay order ID E-2. Order has no products!")}));
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, ExportDataContainerTaskTest,
    ::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038),
    [](const ::testing::TestParamInfo<test::OpenCart>& AInfo) {
        // Test name suffixes may hold only letters, digits and underscores, hence no dots in the
        // versions.
        return std::string(AInfo.param == test::OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb
