// The stored queries in the "Custom SQLs" menus of the products and
// customers windows, offscreen on both test shops: one entry per query of the
// window's relation, enabled only with right 5 and rows selected; a run on
// the selected ids that opens the result window, shows the notice or the
// log; the parameter dialog typed into; menus rebuilt on a relation change, a
// rename and a delete; a closed window dropped from the registrations.

#include "app/HTMLMessageDialog.h"
#include "app/JvDesktopAlertEx.h"
#include "app/TbMainConnection.h"
#include "catalog/CatalogWindowTestSupport.h"
#include "catalog/Categories.h"
#include "catalog/CustomersTb.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/TbGrid.h"
#include "platform/grid/TbTreeList.h"
#include "platform/grid/TreeListModel.h"
#include "products/Products.h"
#include "settings/ManagerSettings.h"
#include "sqltools/CustomSqlManager.h"
#include "sqltools/ui/CustomSqlFillParamDialog.h"
#include "sqltools/ui/CustomSqlResultChild.h"
#include "sqltools/ui/CustomSqlToolbars.h"
#include "support/AllowAllUserAccess.h"
#include "support/ListSelection.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/SharedDisplayerBaseTreeList.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>

namespace tb::uitest {

namespace {

// Reads the texts without announcing an opening, so it shows what registering and rebuilding left
// in the menu. A null menu counts as one without entries.
QStringList EntriesOfCustomSqlMenuTest(QMenu* AMenu)
{
    QStringList names;
    if (AMenu)
        for (QAction* action : AMenu->actions())
            names << action->text();
    return names;
}

// Emits `aboutToShow` as a real opening does, because the entries' enabled state follows the
// selection and the rights at that moment. Unlike the listing above, it needs a menu that exists.
QList<bool> EnabledOfCustomSqlMenuTest(QMenu* AMenu)
{
    emit AMenu->aboutToShow();
    QList<bool> states;
    for (QAction* action : AMenu->actions())
        states << action->isEnabled();
    return states;
}

// The entry as the user meets it: the menu opened first.
QAction* EntryOfCustomSqlMenuTest(QMenu* AMenu, const QString& AName)
{
    emit AMenu->aboutToShow();
    for (QAction* action : AMenu->actions())
        if (action->text() == AName)
            return action;
    // Null for a name that is not in the menu; the tests trigger the result directly, so they ask
    // only for entries that must be there.
    return nullptr;
}

// Searches all widgets, not only top-level ones, so a result window is found whatever its parent
// is. The list is a snapshot, which lets TearDown delete the windows while walking it.
QList<TfmCustomSqlResultChild*> ResultWindowsOfCustomSqlMenuTest()
{
    QList<TfmCustomSqlResultChild*> windows;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* window = qobject_cast<TfmCustomSqlResultChild*>(widget))
            windows << window;
    return windows;
}

// A window's toolbar as the orders window will offer it: its own menu, the
// selection it is told, its parameter "ord.SelOrd".
class OrdersToolbarOfCustomSqlMenuTest final : public ICustomSqlToolbar {
public:
    TTbBarManager* GetBar() const override { return nullptr; }
    QMenu* GetSubItem() const override { return Menu.get(); }
    // Asked again at each opening of the menu, so a test only has to change `Selected` to enable
    // or disable the entries.
    bool HasSelection() const override { return !Selected.isEmpty(); }
    void OnCustomSqlExecuted(const QString& ACustomSql, TCustomSqlExecuteResult AResult) override
    {
        // Keeps name and numeric result together, as "name=number", so one string comparison
        // checks both, and the list's length shows how often the call came.
        Executed << ACustomSql + u'=' + QString::number(AResult);
    }
    bool GetCustomSqlParamValue(const QString& AParamName, QString& AValue) override
    {
        // The value is emptied before the name is checked, so a refused parameter never leaves an
        // old value with the caller. False means the parameter is not this toolbar's.
        AValue.clear();
        if (!SameParamName(AParamName, QStringLiteral("ord.SelOrd")))
            return false;
        // The ids go out as plain comma-separated text, for example "3,5", ready to stand inside
        // the parentheses of an IN.
        AValue = Selected;
        return true;
    }
    // Owned here while the service works with the raw pointer from GetSubItem, so the toolbar has
    // to be unregistered before it is destroyed.
    std::unique_ptr<QMenu> Menu = std::make_unique<QMenu>();
    QString Selected;
    QStringList Executed;
};

}  // namespace

// Puts a denying access service, a query manager on a temporary folder and the menu service in
// place for each test. The windows are opened by the tests themselves, so a query can be added
// before or after a window registers its menu.
class CustomSqlMenuTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        ASSERT_TRUE(Folder.isValid());
        // The description tabs' source editors: the test starts no browser.
        ManagerSettings().SetBooleanSettings(QStringLiteral("g_s_RAW_HTML_EditMode"), true);
        // Access service and query manager are process-wide; the previous access service is kept
        // so that TearDown can put it back for other tests.
        OldRights = UserAccessService();
        SetUserAccessService(Rights);
        // The manager works on the temporary folder, which goes away with the fixture, so queries
        // of one test do not reach the next.
        SetCustomSqlManager(std::make_unique<TCustomSqlManagerOpenCart>(Folder.path()));
        // The connection is looked up whenever the callback runs rather than stored here; it
        // yields null when the main connection is of another type.
        Services.emplace(Ui, [this] {
            auto* main = dynamic_cast<TTbMainConnection*>(Core->GetMainConnection());
            return main ? &main->Connection() : nullptr;
        });
        // The insert below names only some of the customer columns. With an empty sql_mode the
        // server fills in implicit defaults for the others instead of refusing the row. The
        // setting lasts only for this session.
        Shop.exec(QStringLiteral("SET SESSION sql_mode = ''"));
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_customer (customer_id, customer_group_id, firstname, lastname, "
            "email, telephone, status, date_added) VALUES "
            "(5, 1, 'Hanna', 'Quist', 'hanna@example.com', '111', 1, '2026-10-01 09:00:00'), "
            "(6, 1, 'Oskar', 'Brandt', 'oskar@example.com', '222', 1, '2026-10-02 09:00:00')"));
    }
    // Takes things down in the reverse order of their dependence: result windows and notices, then
    // the windows that registered menus, then the menu service, and last the manager and the
    // access service.
    void TearDown() override
    {
        for (TfmCustomSqlResultChild* window : ResultWindowsOfCustomSqlMenuTest())
            delete window;
        // The notices would free themselves only seconds later.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<TJvDesktopAlertEx*>(widget))
                delete widget;
        // The pointers are null when a test never opened the window or has already deleted it, and
        // deleting null does nothing.
        delete Products.data();
        delete Customers.data();
        // Comes after the windows, since a window being destroyed still takes its menu out of this
        // service's registrations.
        Services.reset();
        SetCustomSqlManager(nullptr);
        SetUserAccessService(OldRights);
        ShopTest::TearDown();
    }
    // Creates, fills and saves a query. The manager keeps the object, so the reference holds only
    // until the query is deleted or the manager is replaced.
    TCustomSql& Add(const QString& AName, TCustomSqlRelation ARelation, const QString& AText)
    {
        TCustomSql* sql = CustomSqlManager().AddCustomSql(AName);
        sql->SetSql(AText);
        sql->SetCustomSqlRelation(ARelation);
        sql->Save();
        return *sql;
    }
    void OpenProducts()
    {
        Products = TfmChildBase::Create<TfmProducts>(Ui);
        Products->resize(1400, 900);
        Products->show();
        // The product controller need not exist yet when `show()` returns, so the event loop runs
        // until it does; the menu is reached through it.
        ASSERT_TRUE(test::SpinUntil([&] { return Products->Products() != nullptr; }));
        auto* categories = Products->Categories();
        ASSERT_NE(categories, nullptr);
    }
    void OpenCustomers()
    {
        Customers = TfmChildBase::Create<TfmCustomersTb>(Ui);
        Customers->resize(1200, 800);
        Customers->show();
        ASSERT_TRUE(test::SpinUntil([&] { return Customers->Customers() != nullptr; }));
    }
    QString Scalar(const QString& ASql) { return Shop.connection().scalar(ASql).toString(); }
    QMenu* ProductsMenu() { return Products->Products()->BarButtonCustomSql(); }
    QMenu* CustomersMenu() { return Customers->Customers()->BarButtonCustomSql(); }
    // Selects a product the way a user would, through category 20, so the product must be listed
    // in that category. Each step waits for the one before: the tree node, then the product's row,
    // then the editor's id list.
    void SelectProduct(int AId)
    {
        auto* categories = dynamic_cast<TControllerCategory*>(Products->Categories());
        ASSERT_NE(categories, nullptr);
        TTbTreeList& tree = *categories->DisplayerCategories()->TbTreeList();
        ASSERT_TRUE(test::SpinUntil([&] { return tree.TreeModel().findKey(20).isValid(); }));
        test::SelectTreeNodes(tree, {20});
        TControllerProduct& controller = *Products->Products();
        TTbGridDBTableView& list = *controller.GridDisplayer()->TbGrid()->GridView();
        ASSERT_TRUE(test::SpinUntil([&] {
            for (int row = 0; row < list.gridModel().rowCount(); ++row)
                if (list.gridModel().value(row, QStringLiteral("product_id")).toInt() == AId)
                    return true;
            return false;
        }));
        test::SelectGridRows(list, QStringLiteral("product_id"), {AId});
        // A selected grid row is not enough: the test goes on only when the editor's list holds
        // exactly this id.
        ASSERT_TRUE(test::WaitForIds([&] { return controller.Editor()->IdList().Ids(); }, {AId}));
    }
    void SelectCustomers(const QList<int>& AIds)
    {
        TTbGridDBTableView& list =
            *Customers->Customers()->DisplayerCustomer()->TbGrid()->GridView();
        // Hands over the editor's id list as well as the grid, so the selection can be checked
        // where the editor keeps it.
        SelectIds(list, QStringLiteral("customer_id"), AIds,
            [&] { return Customers->Customers()->EditorCustomer()->IdList(); });
    }

    QTemporaryDir Folder;
    // Shared with the installed access service, so a test that changes `Denied` changes the rights
    // at once, with nothing to install again.
    std::shared_ptr<test::DenyOneUserAccess> Rights = std::make_shared<test::DenyOneUserAccess>();
    std::shared_ptr<IUserAccessService> OldRights;
    // Optional so that its lifetime can be set by hand: built in SetUp after the manager,
    // destroyed in TearDown before it.
    std::optional<TCustomSqlServices> Services;
    // Guarded pointers, because a test may delete a window itself; TearDown then finds null
    // instead of a dangling address.
    QPointer<TfmProducts> Products;
    QPointer<TfmCustomersTb> Customers;
};

// Follows one query per window from the menu to its effect: the UPDATE ends in a changed row and a
// notice, the SELECT in a result window.
TEST_P(CustomSqlMenuTest, EachWindowListsItsRelationsQueriesAndRunsThemOnTheSelectedRows)
{
    Add(QStringLiteral("Stock of selected"), csrProducts,
        QStringLiteral("SELECT product_id, quantity FROM /*PREFIX*/product "
                       "WHERE product_id IN (&`prod.SelProd`)"));
    Add(QStringLiteral("Mark customers"), csrCustomers,
        QStringLiteral("UPDATE /*PREFIX*/customer SET telephone = 'called' "
                       "WHERE customer_id IN (&`cust.SelCust`)"));
    // Has neither window's relation, so it must be missing from both lists below.
    Add(QStringLiteral("Plain"), csrSimple, QStringLiteral("SELECT 1"));
    OpenProducts();
    OpenCustomers();
    EXPECT_EQ(EntriesOfCustomSqlMenuTest(ProductsMenu()),
        QStringList{QStringLiteral("Stock of selected")});
    EXPECT_EQ(
        EntriesOfCustomSqlMenuTest(CustomersMenu()), QStringList{QStringLiteral("Mark customers")});
    EXPECT_TRUE(ProductsMenu()->menuAction()->isVisible());

    // Disabled without rows and without right 5.
    EXPECT_EQ(EnabledOfCustomSqlMenuTest(CustomersMenu()), QList<bool>{false});
    SelectCustomers({6});
    EXPECT_EQ(EnabledOfCustomSqlMenuTest(CustomersMenu()), QList<bool>{true});
    // The customer stays selected, so the disabled entry can only come from the missing right.
    Rights->Denied = kCustomSqlViewRight;
    EXPECT_EQ(EnabledOfCustomSqlMenuTest(CustomersMenu()), QList<bool>{false});
    Rights->Denied = -1;

    // A run that changes rows: only the selected customer, and a notice.
    EntryOfCustomSqlMenuTest(CustomersMenu(), QStringLiteral("Mark customers"))->trigger();
    // Customer 5 exists too but was not selected; a run on all rows would give "5,6" here.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(customer_id) FROM oc_customer "
                                    "WHERE telephone = 'called'")),
        QStringLiteral("6"));
    // Other notices may be showing as well, so one with the right text is enough.
    bool noticed = false;
    for (TJvDesktopAlertEx* alert : TJvDesktopAlertEx::ShownAlerts())
        noticed = noticed
            || alert->MessageText()
                == QLatin1String("Custom SQL \"Mark customers\" executed successfully");
    EXPECT_TRUE(noticed);

    // A SELECT opens the result window over the selected product's row.
    SelectProduct(42);
    EntryOfCustomSqlMenuTest(ProductsMenu(), QStringLiteral("Stock of selected"))->trigger();
    // Exactly one window also proves that the UPDATE before it opened none.
    ASSERT_EQ(ResultWindowsOfCustomSqlMenuTest().size(), 1);
    TfmCustomSqlResultChild& result = *ResultWindowsOfCustomSqlMenuTest().first();
    EXPECT_EQ(result.windowTitle(), QStringLiteral("Custom SQL Result"));
    EXPECT_EQ(result.Heading()->text(), QStringLiteral("Custom SQL \"Stock of selected\""));
    TTbGridModel& rows = result.ResultFrame()->Grid()->GridView()->gridModel();
    ASSERT_TRUE(test::SpinUntil([&] { return rows.rowCount() == 1; }));
    EXPECT_EQ(rows.value(0, QStringLiteral("product_id")).toInt(), 42);
    // The expected quantity is read from the shop, so the check does not depend on the stock
    // figure of either fixture.
    EXPECT_EQ(rows.value(0, QStringLiteral("quantity")).toString(),
        Scalar(QStringLiteral("SELECT quantity FROM oc_product WHERE product_id = 42")));
    EXPECT_EQ(result.ResultFrame()->Summary()->text(), QStringLiteral(" 1 records"));
    // "Close Custom SQL" closes the rows, and with them the window.
    const QPointer<TfmCustomSqlResultChild> shown = &result;
    result.CloseButton()->trigger();
    EXPECT_TRUE(test::SpinUntil([&] {
        // Qt holds back deferred deletes while a nested loop spins, so they are sent explicitly;
        // otherwise the closed window might never go away during the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown.isNull();
    }));
}

TEST_P(CustomSqlMenuTest, MenusAreRebuiltOnRelationChangeRenameAndDeleteAndForgetClosedWindows)
{
    TCustomSql& moving = Add(QStringLiteral("Moving"), csrProducts, QStringLiteral("SELECT 1"));
    OpenProducts();
    OpenCustomers();
    EXPECT_EQ(EntriesOfCustomSqlMenuTest(ProductsMenu()), QStringList{QStringLiteral("Moving")});
    EXPECT_FALSE(CustomersMenu()->menuAction()->isVisible());

    // Changing the relation is enough to rebuild both menus, with no save. The products menu loses
    // its last entry and hides, while the customers menu gains its first and shows.
    moving.SetCustomSqlRelation(csrCustomers);
    EXPECT_TRUE(EntriesOfCustomSqlMenuTest(ProductsMenu()).isEmpty());
    EXPECT_FALSE(ProductsMenu()->menuAction()->isVisible());
    EXPECT_EQ(EntriesOfCustomSqlMenuTest(CustomersMenu()), QStringList{QStringLiteral("Moving")});
    EXPECT_TRUE(CustomersMenu()->menuAction()->isVisible());

    CustomSqlManager().RenameCustomSql(&moving, QStringLiteral("Renamed"));
    EXPECT_EQ(EntriesOfCustomSqlMenuTest(CustomersMenu()), QStringList{QStringLiteral("Renamed")});
    Add(QStringLiteral("Second"), csrCustomers, QStringLiteral("SELECT 2"));
    EXPECT_EQ(EntriesOfCustomSqlMenuTest(CustomersMenu()),
        (QStringList{QStringLiteral("Renamed"), QStringLiteral("Second")}));

    // A closed window leaves the registrations; later rebuilds pass it by.
    const qsizetype registered = Services->Service().RegistrationCount();
    delete Products.data();
    EXPECT_EQ(Services->Service().RegistrationCount(), registered - 1);
    // The deletion sets off another rebuild, now with the products window gone; only the customers
    // menu is left to follow it.
    CustomSqlManager().DeleteCustomSql(CustomSqlManager().FindCustomSql(QStringLiteral("Renamed")));
    EXPECT_EQ(EntriesOfCustomSqlMenuTest(CustomersMenu()), QStringList{QStringLiteral("Second")});
}

TEST_P(CustomSqlMenuTest, FurtherParametersAreAskedInTheDialogAndFailuresShowTheLog)
{
    // The two parameter forms differ. The one with & puts the id list in as it is, while the one
    // with : must arrive as a string value. Quoted as '5,6', the list would no longer match both
    // customers.
    Add(QStringLiteral("Note"), csrCustomers,
        QStringLiteral("UPDATE /*PREFIX*/customer SET telephone = :`strn.Phone` "
                       "WHERE customer_id IN (&`cust.SelCust`)"));
    Add(QStringLiteral("Broken"), csrCustomers,
        QStringLiteral("SELECT customer_id FROM /*PREFIX*/customer WHERE customer_id IN "
                       "(&`cust.SelCust`);\nUPDATE no_such_table SET a = 1"));
    OpenCustomers();
    SelectCustomers({5, 6});
    QStringList rowsShown;
    // The handler has to be in place before the entry is triggered, because the dialog comes up
    // during that call.
    Questions().onDialog<TfmCustomSqlFillParamDialog>([&](TfmCustomSqlFillParamDialog& ADialog) {
        EXPECT_EQ(ADialog.windowTitle(), QStringLiteral("Custom SQL Parameters"));
        for (const auto& row : ADialog.Rows())
            rowsShown << row.Caption->text();
        auto* phone = qobject_cast<QLineEdit*>(ADialog.EditorOf(QStringLiteral("strn.Phone")));
        ASSERT_NE(phone, nullptr);
        // The apostrophe is deliberate: put between quotes without escaping, it would end the
        // string early and break the UPDATE.
        QTest::keyClicks(phone, QStringLiteral("it's 555"));
    });
    EntryOfCustomSqlMenuTest(CustomersMenu(), QStringLiteral("Note"))->trigger();
    // Only one row: the window supplies `cust.SelCust` itself, so the user is not asked for it.
    // The caption leaves out the "strn." prefix.
    EXPECT_EQ(rowsShown, QStringList{QStringLiteral("Phone")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(telephone ORDER BY customer_id) FROM "
                                    "oc_customer WHERE customer_id IN (5, 6)")),
        QStringLiteral("it's 555,it's 555"));

    QString title, log;
    Questions().onDialog<TfmHTMLMessageDialog>([&](TfmHTMLMessageDialog& ADialog) {
        title = ADialog.windowTitle();
        log = ADialog.TextMemo()->toPlainText();
    });
    EntryOfCustomSqlMenuTest(CustomersMenu(), QStringLiteral("Broken"))->trigger();
    EXPECT_EQ(title, QStringLiteral("Custom SQL \"Broken\" Execute Error"));
    // The first statement fetched customers 5 and 6, hence two rows. The text between this piece
    // and the "in 2 statement" below is left unchecked.
    EXPECT_TRUE(log.contains(QStringLiteral("/*Result: \"2 row(s) fetched (")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("\" in 2 statement*/"))) << log.toStdString();
    // The rows of the SELECT before the failure are still shown.
    ASSERT_EQ(ResultWindowsOfCustomSqlMenuTest().size(), 1);
}

TEST_P(CustomSqlMenuTest, AnOrdersToolbarGetsTheQueriesLinkedToOrders)
{
    // The sequence table of MariaDB yields 1 to 9 and the IN keeps the selected ids, so the INSERT
    // writes one history row per id: "3,5" gives two rows.
    Add(QStringLiteral("Orders of selected"), csrOrders,
        QStringLiteral("INSERT INTO /*PREFIX*/order_history (order_id, order_status_id, notify, "
                       "comment, date_added) SELECT seq, 1, 0, 'from the menu', NOW() FROM "
                       "mysql.seq_1_to_9 WHERE seq IN (&`ord.SelOrd`)"));
    Add(QStringLiteral("For products"), csrProducts, QStringLiteral("SELECT 1"));
    OrdersToolbarOfCustomSqlMenuTest orders;
    // Registering fills the menu straight away from the queries already stored; the products query
    // must stay out of it.
    Services->Service().RegisterCustomSqlToolbar(csrOrders, &orders);
    EXPECT_EQ(EntriesOfCustomSqlMenuTest(orders.Menu.get()),
        QStringList{QStringLiteral("Orders of selected")});
    EXPECT_EQ(EnabledOfCustomSqlMenuTest(orders.Menu.get()), QList<bool>{false});
    orders.Selected = QStringLiteral("3,5");
    EntryOfCustomSqlMenuTest(orders.Menu.get(), QStringLiteral("Orders of selected"))->trigger();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(order_id ORDER BY order_id) FROM "
                                    "oc_order_history WHERE comment = 'from the menu'")),
        QStringLiteral("3,5"));
    // The toolbar is told once, with the result for a run that opens no rows.
    EXPECT_EQ(orders.Executed, QStringList{QStringLiteral("Orders of selected=%1").arg(cserExec)});
    // The service holds a plain pointer to the local toolbar, so it has to be withdrawn before the
    // test returns.
    Services->Service().UnregisterCustomSqlToolbar(&orders);
}

// The rows of a large SELECT in the result window: the first ones show while
// the rest arrives, the grid told of them a few times a second (each time
// repaints what it shows), not at every slice of rows read, and the count is
// exact once they are all there.
class CustomSqlResultWindowTest : public CustomSqlMenuTest { };

TEST_P(CustomSqlResultWindowTest, AMillionRowsShowTheirFirstRowsWhileTheRestArrives)
{
    TCustomSql& sql = Add(QStringLiteral("Million"), csrSimple,
        QStringLiteral("SELECT seq, CONCAT('row ', seq) AS label FROM mysql.seq_1_to_1000000"));
    // Execute comes back with the result open while rows are still being read, which lets the
    // window be checked half filled.
    ASSERT_EQ(sql.Execute(), cserOpen);
    TfmCustomSqlResultChild* window = ShowCustomSqlResult(Ui, &sql);
    TTbGridModel& rows = window->ResultFrame()->Grid()->GridView()->gridModel();
    ASSERT_FALSE(sql.Result()->Finished());
    EXPECT_GT(rows.rowCount(), 0);
    EXPECT_LT(rows.rowCount(), 1000000);
    EXPECT_EQ(rows.value(0, QStringLiteral("label")).toString(), QStringLiteral("row 1"));
    EXPECT_TRUE(window->ResultFrame()->Summary()->text().endsWith(QStringLiteral("...")));
    // Both counters start after the window has its first rows, so they compare only what arrives
    // from here on.
    int slices = 0;
    int told = 0;
    QObject::connect(sql.Result(), &TCustomSqlResult::RowsArrived, window, [&] { ++slices; });
    QObject::connect(&rows, &QAbstractItemModel::rowsInserted, window, [&] { ++told; });
    // Given its own, much longer limit than the other waits, since a million rows have to come in.
    ASSERT_TRUE(test::SpinUntil([&] { return sql.Result()->Finished(); }, 120000));
    EXPECT_GT(told, 0);
    // Allows at most about one grid insertion for three slices: 300 slices permit 101. The added 3
    // leaves room for a single insertion when very few slices are left.
    EXPECT_LE(told * 3, slices + 3) << told << " counts told for " << slices << " slices";
    EXPECT_EQ(rows.rowCount(), 1000000);
    // Rows count from 0, so the millionth label sits at index 999999; reading it shows that the
    // end of the result arrived, not only the count.
    EXPECT_EQ(
        rows.value(999999, QStringLiteral("label")).toString(), QStringLiteral("row 1000000"));
    EXPECT_EQ(window->ResultFrame()->Summary()->text(), QStringLiteral(" 1000000 records"));
    EXPECT_TRUE(
        sql.Log().at(0).Result.startsWith(QStringLiteral("/*Result: \"1000000 row(s) fetched")))
        << sql.Log().at(0).Result.toStdString();
}

// The large result runs on one shop only. The derived fixture exists so that this test can have
// its own parameter list.
INSTANTIATE_TEST_SUITE_P(OneFixture, CustomSqlResultWindowTest, ::testing::Values(OpenCart::V3038));

// Every menu test runs once per shop, so its expectations must hold for the data of both.
INSTANTIATE_TEST_SUITE_P(
    BothFixtures, CustomSqlMenuTest, ::testing::Values(OpenCart::V2302, OpenCart::V3038));

}  // namespace tb::uitest
