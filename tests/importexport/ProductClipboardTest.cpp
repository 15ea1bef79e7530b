// The product window's clipboard commands over the desktop clipboard
// (offscreen) and the product pages it opens, on both shop fixtures.
#include "model/ModelTestSupport.h"

#include "db/ConnectionSetup.h"
#include "importexport/ClipboardAccess.h"
#include "importexport/products/DesktopClipboard.h"
#include "importexport/products/ProductCopyPaste.h"
#include "products/ProductPages.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

TEST(ProductPagesTest, AtMostFifteenPagesOpenInListOrder)
{
    QList<QUrl> opened;
    SetUrlOpener([&](const QUrl& AUrl) { opened << AUrl; });
    TIntList twenty;
    for (int id = 101; id <= 120; ++id)
        twenty.append(id);
    const struct {
        QString store;
        TIntList ids;
        bool admin;
        int count;
        QString first;
    } cases[] = {
        {QStringLiteral("http://shop.example"), twenty, false, 15,
            QStringLiteral("http://shop.example/index.php?route=product/product&product_id=101")},
        {QStringLiteral("https://shop.example/store/"), {42, 30}, true, 2,
            QStringLiteral("https://shop.example/store/admin/index.php?route=catalog/product/"
                           "edit&product_id=42")},
        {QStringLiteral("http://shop.example"), {}, false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store.toStdString());
        opened.clear();
        EXPECT_EQ(ViewProductPages(c.store, c.ids, c.admin), c.count);
        ASSERT_EQ(opened.size(), c.count);
        if (c.count == 0)
            continue;
        EXPECT_EQ(opened.first().toString(), c.first);
        // The first ids of the list, in its order.
        EXPECT_TRUE(opened.last().toString().endsWith(
            QStringLiteral("product_id=%1").arg(c.ids.at(c.count - 1))));
    }
    SetUrlOpener({});
}

class ProductClipboardTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam());
        FixSQLModeIfNeed(shop->connection, true);
        shop->Reinitialize();
        SetGlobalConnectionInfo(&shop->ci);
        RegisterDesktopClipboard();
        RegisterProductClipboardCommands();
    }
    void TearDown() override
    {
        SetClipboardAccess(nullptr);
        SetGlobalConnectionInfo(nullptr);
    }
    QString Text(const QString& ASQL) { return shop->db.scalar(ASQL).toString(); }

    std::unique_ptr<Shop> shop;
};

TEST_P(ProductClipboardTest, ACopyOnTheDesktopClipboardPastesIntoTheChosenCategories)
{
    const TProductClipboardCommands& commands = ProductClipboardCommands();
    QGuiApplication::clipboard()->setText(QStringLiteral("plain text"));
    EXPECT_FALSE(commands.CanPaste());
    EXPECT_FALSE(commands.Copy({}));
    ASSERT_TRUE(commands.Copy({42}));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat(QStringLiteral("application/x-tillbayapp-products")));
    const std::optional<TXmlNode> root =
        TXmlNode::Parse(data->data(QStringLiteral("application/x-tillbayapp-products")));
    ASSERT_TRUE(root);
    ASSERT_NE(root->Child(QStringLiteral("PRODUCT")), nullptr);
    EXPECT_EQ(root->Child(QStringLiteral("PRODUCT"))->Children().size(), 1u);
    ASSERT_TRUE(commands.CanPaste());

    const TIntList pasted = commands.Paste({24});
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(category_id ORDER BY category_id) FROM "
                                  "oc_product_to_category WHERE product_id = %1")
                       .arg(pasted.at(0))),
        QStringLiteral("20,24,28"));
    EXPECT_EQ(
        Text(
            QStringLiteral("SELECT model FROM oc_product WHERE product_id = %1").arg(pasted.at(0))),
        QStringLiteral("Product 15"));
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, ProductClipboardTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace
}  // namespace tb
