// The shop's commands of the main window on both shop schemas, with the
// catalogue and product windows registered as the program registers them:
// the Store tab's windows are the start pages (a fresh home opens the
// products window, each named page opens its window, under the wait splash
// that names it while the window builds); the orders window's
// go-to-product event opens or activates the products window on that
// product; the import/export command runs what the wizard registers (here
// a run that changes the shop as an import does) over the product editor's
// ids, reloads the open products window and publishes its kinds once.
#include "app/ManagerActions.h"
#include "app/ConnectionSplash.h"
#include "app/EntityActionRuns.h"
#include "app/MainWindow.h"
#include "app/StartPageManager.h"
#include "catalog/CatalogWindows.h"
#include "foundation/Exception.h"
#include "foundation/KqObject.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/UserAccess.h"
#include "model/EntityChangeKinds.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "platform/grid/TbTreeList.h"
#include "products/Products.h"
#include "settings/ManagerSettings.h"
#include "support/AllowAllUserAccess.h"
#include "support/ListSelection.h"
#include "support/WaitUntil.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/SharedDisplayerBaseTreeList.h"
#include "ui/UiTestSupport.h"
#include "ui/html/TbCefApplication.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <gtest/gtest.h>

#include <memory>

namespace tb::uitest {
namespace {

const bool kManagerActionsBrowserApp = [] {
    TTbCefApplication::CreateGlobalCEFApp();
    return true;
}();

// What the wait splash says when each window is first shown, by class.
class TSplashAtFirstShow : public QObject {
public:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Show) {
            if (auto* child = qobject_cast<TfmChildBase*>(AWatched)) {
                const QString name = MetaClassName(child);
                if (!Captions.contains(name))
                    Captions.insert(name,
                        TfmConnectionSplash::SplashVisible() ? TfmConnectionSplash::CurrentCaption()
                                                             : QStringLiteral("(no splash)"));
            }
        }
        return false;
    }
    QHash<QString, QString> Captions;
};

// A run registered in place of a later subsystem's, doing what AExecute does.
class TRecordingEntityRun : public IEntityActionRun {
public:
    explicit TRecordingEntityRun(std::function<void(const TEntityActionRequest&)> AExecute)
        : FExecute(std::move(AExecute))
    {
    }
    void Execute(const TEntityActionRequest& ARequest) override
    {
        Requests.append(ARequest);
        if (FExecute)
            FExecute(ARequest);
    }
    QList<TEntityActionRequest> Requests;

private:
    std::function<void(const TEntityActionRequest&)> FExecute;
};

const QString kWizardAction = QStringLiteral("acImportExportProductsWizard");

class ManagerActionsTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        TTbCefApplication::GlobalCEFApp()->StartMainProcess();
        test::RegisterAllowAllUserAccess();
        RegisterCatalogWindows(Ui);
        RegisterProductWindows(Ui);
    }
    void TearDown() override
    {
        for (const QString& name : {kWizardAction, QStringLiteral("acOrder")})
            RegisterEntityActionRun(name, nullptr);
        Main.reset();
        SetUserAccessService(nullptr);
        ShopTest::TearDown();
    }
    // The main window with the shop's commands (its actions module), shown;
    // its start page opens a moment later.
    void OpenMain()
    {
        Main = std::make_unique<TfmMain>(Ui, Core.get());
        Main->resize(1400, 900);
        Main->show();
    }
    QString ActiveWindowClass() const
    {
        QMdiSubWindow* active = Main->MdiArea()->activeSubWindow();
        return active && active->widget() ? MetaClassName(active->widget()) : QString();
    }
    int OpenWindowsOf(const QString& AClass) const
    {
        int count = 0;
        for (QMdiSubWindow* window : Main->MdiArea()->subWindowList())
            count += window->widget() && MetaClassName(window->widget()) == AClass;
        return count;
    }
    TTbGridDBTableView& ProductList() const
    {
        return *Ui.OpenWindow<TfmProducts>()->Products()->GridDisplayer()->TbGrid()->GridView();
    }
    int FocusedProduct() const
    {
        TTbGridDBTableView& list = ProductList();
        return list.FocusedRow() < 0
            ? 0
            : list.gridModel().value(list.FocusedRow(), QStringLiteral("product_id")).toInt();
    }
    QString ListedModel(int AId) const
    {
        TTbGridDBTableView& list = ProductList();
        for (int row = 0; row < list.gridModel().rowCount(); ++row)
            if (list.gridModel().value(row, QStringLiteral("product_id")).toInt() == AId)
                return list.gridModel().value(row, QStringLiteral("model")).toString();
        return {};
    }
    // The texts the tree shows in the row of that category.
    QString CategoryShown(int AId) const
    {
        TTbTreeListModel& model = CategoryTree().TreeModel();
        const QModelIndex node = model.findKey(AId);
        QStringList texts;
        for (int column = 0; node.isValid() && column < model.columnCount(node.parent()); ++column)
            texts << node.siblingAtColumn(column).data().toString();
        return texts.join(u'|');
    }
    TTbTreeList& CategoryTree() const
    {
        auto* tree = dynamic_cast<TSharedDisplayerBaseTreeList*>(
            Ui.OpenWindow<TfmProducts>()->Categories()->Displayer());
        return *tree->TbTreeList();
    }

    std::unique_ptr<TfmMain> Main;
};

}  // namespace

TEST_P(ManagerActionsTest, TheStoreTabsWindowsAreTheStartPagesAndEachOpensUnderTheWaitSplash)
{
    TSplashAtFirstShow splash;
    qApp->installEventFilter(&splash);
    OpenMain();

    // A fresh home names no start page: the default one, the products window.
    ASSERT_TRUE(test::SpinUntil([&] { return Ui.OpenWindow<TfmProducts>() != nullptr; }));
    EXPECT_EQ(splash.Captions.value(QStringLiteral("TfmProducts")),
        QStringLiteral("Opening \"Categories & Products\"..."));

    const struct {
        const char* instanceClass;
        const char* caption;
    } pages[] = {
        {"TfmProducts", "Categories & Products"},
        {"TfmFilters", "Filters"},
        {"TfmAttributes", "Attributes"},
        {"TfmManufacturers", "Manufacturers"},
        {"TfmOptionTb", "Options & Values"},
        {"TfmCustomersTb", "Customers"},
        {"TfmCMS", "Pages"},
    };
    QStringList registered;
    for (const TRegisteredPage& page : StartPageManager().RegisteredPages())
        registered << page.InstanceClass;
    QStringList expected;
    for (const auto& page : pages)
        expected << QString::fromLatin1(page.instanceClass);
    EXPECT_EQ(registered, expected);
    EXPECT_EQ(StartPageManager().DefaultPage().InstanceClass, QStringLiteral("TfmProducts"));

    // Each named page opens its window, which then counts as the last page.
    for (const auto& page : pages) {
        const QString name = QString::fromLatin1(page.instanceClass);
        SCOPED_TRACE(page.instanceClass);
        ManagerSettings().SetSettings(QStringLiteral("StartPageStartPageName"), name);
        StartPageManager().ShowStartPage();
        EXPECT_TRUE(test::SpinUntil([&] { return ActiveWindowClass() == name; }))
            << ActiveWindowClass().toStdString();
        EXPECT_EQ(OpenWindowsOf(name), 1);
        EXPECT_EQ(splash.Captions.value(name),
            QStringLiteral("Opening \"%1\"...").arg(QString::fromLatin1(page.caption)));
        EXPECT_FALSE(TfmConnectionSplash::SplashVisible());
        EXPECT_EQ(TfmConnectionSplash::CaptionCount(), 0);
        EXPECT_EQ(ManagerSettings().GetSettings(QStringLiteral("StartPageLastPageName")), name);
    }
    qApp->removeEventFilter(&splash);
}

TEST_P(ManagerActionsTest, GoToProductOpensOrActivatesTheProductsWindowOnThatProduct)
{
    // The orders window is not built yet: its run is one that keeps the
    // event the command hands it.
    auto orders = std::make_shared<TRecordingEntityRun>(nullptr);
    RegisterEntityActionRun(QStringLiteral("acOrder"), orders);
    ManagerSettings().SetSettings(
        QStringLiteral("StartPageStartPageName"), QStringLiteral("TfmFilters"));
    OpenMain();
    ASSERT_TRUE(
        test::SpinUntil([&] { return ActiveWindowClass() == QStringLiteral("TfmFilters"); }));
    ASSERT_EQ(Ui.OpenWindow<TfmProducts>(), nullptr);

    QAction* order = Main->Action(QStringLiteral("acOrder"));
    ASSERT_TRUE(order->isEnabled());
    order->trigger();
    ASSERT_EQ(orders->Requests.size(), 1);
    const std::function<bool(int)> goToProduct = orders->Requests.first().GoToProduct;
    ASSERT_TRUE(goToProduct);

    const int first =
        Shop.connection().scalar(QStringLiteral("SELECT MIN(product_id) FROM oc_product")).toInt();
    const int last =
        Shop.connection().scalar(QStringLiteral("SELECT MAX(product_id) FROM oc_product")).toInt();
    ASSERT_NE(first, last);
    // Closed: it opens, on that product.
    EXPECT_TRUE(goToProduct(last));
    ASSERT_NE(Ui.OpenWindow<TfmProducts>(), nullptr);
    TfmProducts* products = Ui.OpenWindow<TfmProducts>();
    EXPECT_TRUE(test::SpinUntil([&] { return FocusedProduct() == last; })) << FocusedProduct();
    // Behind another window: the same one comes forward, on the next product.
    Main->MdiArea()->activatePreviousSubWindow();
    ASSERT_EQ(ActiveWindowClass(), QStringLiteral("TfmFilters"));
    EXPECT_TRUE(goToProduct(first));
    EXPECT_EQ(Ui.OpenWindow<TfmProducts>(), products);
    EXPECT_EQ(ActiveWindowClass(), QStringLiteral("TfmProducts"));
    EXPECT_EQ(OpenWindowsOf(QStringLiteral("TfmProducts")), 1);
    EXPECT_TRUE(test::SpinUntil([&] { return FocusedProduct() == first; })) << FocusedProduct();
}

TEST_P(
    ManagerActionsTest, TheImportExportRunGetsTheEditorsIdsReloadsTheProductsWindowAndPublishesOnce)
{
    OpenMain();
    ASSERT_TRUE(test::SpinUntil([&] { return Ui.OpenWindow<TfmProducts>() != nullptr; }));
    QAction* wizard = Main->Action(kWizardAction);
    // Until the wizard registers its run the command waits for it, harmlessly.
    EXPECT_FALSE(wizard->isEnabled());
    EXPECT_EQ(wizard->toolTip(), QStringLiteral("Not available yet"));
    wizard->trigger();

    // A run that changes the shop as an import does.
    const QString model = QStringLiteral("IMPORTED-%1").arg(GetParam() == OpenCart::V3038 ? 3 : 2);
    int changed = 0;  // a listed product beside the two in the editor
    auto run = std::make_shared<TRecordingEntityRun>([&](const TEntityActionRequest&) {
        Shop.exec(QStringLiteral("UPDATE oc_product SET model = '%1' WHERE product_id = %2")
                      .arg(model)
                      .arg(changed));
        Shop.exec(QStringLiteral("UPDATE oc_category_description SET name = 'Imported Desks' WHERE "
                                 "category_id = 20"));
    });
    RegisterEntityActionRun(kWizardAction, run);
    Main->UpdateCommandStates();
    ASSERT_TRUE(wizard->isEnabled());

    QList<TEntityChanges> delivered;
    const TEntityChanges kinds = {kEntityChangeOldManufacturers, kEntityChangeOptions,
        kEntityChangeOptionValues, kEntityChangeAttributeGroups, kEntityChangeAttributes};
    QObject subscriber;
    PubSubEntityChange()->Subscribe(TEntityChangeEvent::FromFunction(&subscriber,
                                        [&](TEntityChanges& AChanges) { delivered << AChanges; }),
        kinds);

    // Two products of category 20 in the editor: the run gets their ids, sorted.
    TfmProducts* products = Ui.OpenWindow<TfmProducts>();
    ASSERT_TRUE(test::SpinUntil([&] { return CategoryTree().TreeModel().findKey(20).isValid(); }));
    test::SelectTreeNodes(CategoryTree(), {20});
    ASSERT_TRUE(test::SpinUntil([&] { return ProductList().gridModel().rowCount() > 2; }));
    QList<int> chosen;
    for (int row = 0; row < 2; ++row)
        chosen << ProductList().gridModel().value(row, QStringLiteral("product_id")).toInt();
    changed = ProductList().gridModel().value(2, QStringLiteral("product_id")).toInt();
    test::SelectGridRows(ProductList(), QStringLiteral("product_id"), chosen);
    ASSERT_TRUE(
        test::WaitForIds([&] { return products->Products()->Editor()->IdList().Ids(); }, chosen));
    std::sort(chosen.begin(), chosen.end());
    ASSERT_FALSE(ListedModel(changed).isEmpty());
    ASSERT_NE(ListedModel(changed), model);

    wizard->trigger();
    ASSERT_EQ(run->Requests.size(), 1);
    EXPECT_EQ(run->Requests.first().ProductIdList,
        QStringLiteral("%1,%2").arg(chosen.at(0)).arg(chosen.at(1)));
    // The open window shows what the run changed: the list and the tree.
    EXPECT_TRUE(test::SpinUntil([&] { return ListedModel(changed) == model; }))
        << ListedModel(changed).toStdString();
    EXPECT_TRUE(test::SpinUntil([&] {
        return CategoryShown(20).contains(QStringLiteral("Imported Desks"));
    })) << CategoryShown(20).toStdString();
    ASSERT_TRUE(test::SpinUntil(
        [&] { return !delivered.isEmpty() && !PubSubEntityChange()->IsPending(); }));
    ASSERT_EQ(delivered.size(), 1);
    for (int kind : kinds.Kinds())
        EXPECT_TRUE(delivered.first().Contains(kind)) << kind;

    // With the window closed the run gets no ids; a run that fails is logged,
    // and the command goes on as before.
    delete products;
    ASSERT_TRUE(test::SpinUntil([&] { return Ui.OpenWindow<TfmProducts>() == nullptr; }));
    wizard->trigger();
    ASSERT_EQ(run->Requests.size(), 2);
    EXPECT_TRUE(run->Requests.last().ProductIdList.isEmpty());
    auto failing = std::make_shared<TRecordingEntityRun>([](const TEntityActionRequest&) {
        throw EInvalidArgument(QStringLiteral("no such file"));
    });
    RegisterEntityActionRun(kWizardAction, failing);
    wizard->trigger();
    EXPECT_EQ(failing->Requests.size(), 1);
    EXPECT_FALSE(
        Services->LinesOf(QStringLiteral("TdmManagerActions.acImportExportProductsWizardExecute"))
            .isEmpty());
    EXPECT_TRUE(test::SpinUntil(
        [&] { return delivered.size() == 2 && !PubSubEntityChange()->IsPending(); }));
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, ManagerActionsTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace tb::uitest
