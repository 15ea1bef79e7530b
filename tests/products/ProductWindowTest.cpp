// The product window's category side and product commands offscreen on
// both shop schemas: the tree filters the list, Ctrl+Delete takes the
// edited products out of the selected categories, the page commands open
// the shop's pages, and copy and paste through the toolbar make a new
// product in the tree's categories. Outcomes are read back from the server.
#include "catalog/Categories.h"
#include "catalog/ProductEditorServices.h"
#include "importexport/ClipboardAccess.h"
#include "importexport/products/DesktopClipboard.h"
#include "products/EditorProduct.h"
#include "products/ProductPages.h"
#include "products/Products.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/SharedDisplayerBaseTreeList.h"
#include "ui/TbBarManager.h"
#include "ui/UiTestSupport.h"
#include "ui/html/TbCefApplication.h"

#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "platform/grid/TbTreeList.h"
#include "support/WaitUntil.h"

#include <QtCore/QItemSelectionModel>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

const bool kBrowserApp = [] {
    TTbCefApplication::CreateGlobalCEFApp();
    return true;
}();

class ProductWindowTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        TTbCefApplication::GlobalCEFApp()->StartMainProcess();
        RegisterProductCatalogServices();
        RegisterDesktopClipboard();
        RegisterProductClipboardCommands();
        Profile->SetBooleanSettings(QStringLiteral("StoreUrlSameAsDBHost"), false);
        Profile->SetSettings(QStringLiteral("StoreURL"), QStringLiteral("http://shop.example/"));
        SetUrlOpener([this](const QUrl& AUrl) { Opened << AUrl.toString(); });
        TControllerProduct::SetAskRemoveFromCategory([this] {
            ++Asked;
            return true;
        });
    }
    void TearDown() override
    {
        delete Window.data();
        SetUrlOpener({});
        SetClipboardAccess(nullptr);
        TControllerProduct::SetAskRemoveFromCategory({});
        ShopTest::TearDown();
    }
    void Open()
    {
        Window = TfmChildBase::Create<TfmProducts>();
        Window->resize(1400, 900);
        Window->show();
        ASSERT_TRUE(test::SpinUntil([&] { return Window->Products() != nullptr; }));
        ASSERT_NE(Categories(), nullptr);
    }
    TControllerProduct& Controller() { return *Window->Products(); }
    TControllerCategory* Categories()
    {
        return dynamic_cast<TControllerCategory*>(Window->Categories());
    }
    TTbTreeList& Tree() { return *Categories()->DisplayerCategories()->TbTreeList(); }
    TTbGridDBTableView& List() { return *Controller().GridDisplayer()->TbGrid()->GridView(); }
    QList<int> ListIds()
    {
        QList<int> ids;
        for (int row = 0; row < List().gridModel().rowCount(); ++row)
            ids << List().gridModel().value(row, QStringLiteral("product_id")).toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    QList<int> Ids(const QString& ASql)
    {
        QList<int> ids;
        for (const QString& id : Scalar(ASql).split(QLatin1Char(','), Qt::SkipEmptyParts))
            ids << id.toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The products the list shows for these categories (and their subcategories).
    QList<int> InCategories(const QString& AIds)
    {
        return Ids(QStringLiteral("SELECT GROUP_CONCAT(DISTINCT c.product_id) FROM "
                                  "oc_product_to_category c JOIN oc_product_to_store s ON "
                                  "s.product_id = c.product_id AND s.store_id = 0 WHERE "
                                  "c.category_id IN (SELECT category_id FROM oc_category_path "
                                  "WHERE path_id IN (%1))")
                       .arg(AIds));
    }
    // Selects the tree's nodes, as clicks with Ctrl do.
    void SelectCategories(const QList<int>& AIds)
    {
        QItemSelectionModel* selection = Tree().TreeList()->selectionModel();
        ASSERT_TRUE(
            test::SpinUntil([&] { return Tree().TreeModel().findKey(AIds.first()).isValid(); }));
        for (const int id : AIds) {
            const QModelIndex node = Tree().TreeModel().findKey(id);
            ASSERT_TRUE(node.isValid()) << id;
            for (QModelIndex up = node.parent(); up.isValid(); up = up.parent())
                Tree().TreeList()->setExpanded(up, true);
            if (id == AIds.first())
                selection->setCurrentIndex(
                    node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            else
                selection->select(node, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    void SelectProducts(const QList<int>& AIds)
    {
        TTbGridDBTableView& view = List();
        view.selectionModel()->clearSelection();
        bool focused = false;
        for (int row = 0; row < view.gridModel().rowCount(); ++row) {
            const int id = view.gridModel().value(row, QStringLiteral("product_id")).toInt();
            if (!AIds.contains(id))
                continue;
            if (!focused)
                view.SetFocusedRow(row);
            focused = true;
            view.SelectRow(row, true);
        }
        ASSERT_TRUE(test::SpinUntil(
            [&] {
                QList<int> ids = Controller().Editor()->IdList().Ids();
                std::sort(ids.begin(), ids.end());
                QList<int> wanted = AIds;
                std::sort(wanted.begin(), wanted.end());
                return ids == wanted;
            },
            10000));
    }
    QAction* BarAction(const QString& AName)
    {
        return Controller().Displayer()->BarManager()->FindItem(AName);
    }
    QAction* PopupAction(const QString& AName)
    {
        return Controller().Displayer()->BarManager()->PopUpMenu()->findChild<QAction*>(AName);
    }
    QString Scalar(const QString& ASql) { return Shop.connection().scalar(ASql).toString(); }
    QString CategoriesOf(int AProduct)
    {
        return Scalar(QStringLiteral("SELECT GROUP_CONCAT(category_id ORDER BY category_id) FROM "
                                     "oc_product_to_category WHERE product_id = %1")
                          .arg(AProduct));
    }

    QPointer<TfmProducts> Window;
    QStringList Opened;
    int Asked = 0;
};

TEST_P(ProductWindowTest, TheTreeFiltersTheListAndCtrlDeleteRemovesTheSelectedCategories)
{
    Shop.exec(QStringLiteral("INSERT IGNORE INTO oc_product_to_category (product_id, category_id) "
                             "VALUES (42, 24)"));
    Open();
    SelectCategories({20});
    const QList<int> desktops = InCategories(QStringLiteral("20"));
    ASSERT_FALSE(desktops.isEmpty());
    EXPECT_TRUE(test::SpinUntil([&] { return ListIds() == desktops; }, 10000));
    EXPECT_EQ(ListIds(), desktops);

    SelectCategories({20, 28});
    const QList<int> both = InCategories(QStringLiteral("20, 28"));
    ASSERT_TRUE(test::SpinUntil([&] { return ListIds() == both; }, 10000));
    ASSERT_TRUE(both.contains(42));
    ASSERT_EQ(CategoriesOf(42), QStringLiteral("20,24,28"));
    SelectProducts({42});
    // The list hands its key releases to the controller, where the
    // framework's shortcuts are (Delete alone is its delete).
    Controller().OnDisplayerKeyUp(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(CategoriesOf(42), QStringLiteral("24"));
    // Other products keep their links.
    EXPECT_EQ(InCategories(QStringLiteral("20, 28")).size(), both.size() - 1);
    EXPECT_TRUE(test::SpinUntil([&] { return !ListIds().contains(42); }, 10000));
}

TEST_P(ProductWindowTest, PageCommandsOpenTheShopsPagesOfTheEditedProducts)
{
    Open();
    SelectCategories({20});
    ASSERT_TRUE(
        test::SpinUntil([&] { return ListIds().contains(42) && ListIds().size() > 2; }, 10000));
    const QList<int> three = ListIds().mid(0, 3);
    SelectProducts(three);
    QAction* page = PopupAction(QStringLiteral("ViewProductBarButton"));
    QAction* admin = PopupAction(QStringLiteral("ViewProductAdminPanelBarButton"));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(admin, nullptr);
    page->trigger();
    admin->trigger();
    QStringList expected;
    const QList<int> order = Controller().Editor()->IdList().Ids();
    for (int id : order)
        expected << QStringLiteral(
            "http://shop.example/index.php?route=product/product&product_id=%1")
                        .arg(id);
    for (int id : order)
        expected << QStringLiteral(
            "http://shop.example/admin/index.php?route=catalog/product/edit&product_id=%1")
                        .arg(id);
    EXPECT_EQ(Opened, expected);
    // Export and import wait for their wizard.
    QAction* importExport = BarAction(QStringLiteral("ImportData"));
    ASSERT_NE(importExport, nullptr);
    EXPECT_TRUE(importExport->isVisible());
    EXPECT_FALSE(importExport->isEnabled());
}

TEST_P(ProductWindowTest, CopyAndPasteMakeANewProductInTheTreesCategories)
{
    Open();
    SelectCategories({20});
    ASSERT_TRUE(test::SpinUntil([&] { return ListIds().contains(42); }, 10000));
    SelectProducts({42});
    const int before = Scalar(QStringLiteral("SELECT MAX(product_id) FROM oc_product")).toInt();
    ASSERT_NE(BarAction(QStringLiteral("CopyEntityButton")), nullptr);
    BarAction(QStringLiteral("CopyEntityButton"))->trigger();
    SelectCategories({24});
    BarAction(QStringLiteral("PasteEntityButton"))->trigger();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MAX(product_id) FROM oc_product")).toInt(), before + 1);
    EXPECT_EQ(CategoriesOf(before + 1), QStringLiteral("20,24,28"));
    EXPECT_EQ(
        Scalar(
            QStringLiteral("SELECT model FROM oc_product WHERE product_id = %1").arg(before + 1)),
        QStringLiteral("Product 15"));
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, ProductWindowTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace
}  // namespace tb::uitest
