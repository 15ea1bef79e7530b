// The product window's category side and product commands offscreen on
// both shop schemas: the tree filters the list, Ctrl+Delete takes the
// edited products out of the selected categories and the tree recounts,
// the page commands open the shop's pages, the toolbar's buttons stand in
// order with their glyphs, a double click on the special price column
// opens the Special tab, the image panel sets the picture of every edited
// product, and copy, paste and clone through the toolbar make new products
// in the tree's categories; the list follows the notices of a store change,
// of bulk product changes and of product-category links made elsewhere.
// New records typed with the keys and saved as the owner saves them: a
// category in two languages, and a product added under a chosen category
// (it lands there), stay chosen with their editors; the panes' headings
// follow a switch of the shop language.
// Outcomes are read back from the server.
#include "catalog/Categories.h"
#include "importexport/ClipboardAccess.h"
#include "importexport/products/CopyPasteService.h"
#include "importexport/products/DesktopClipboard.h"
#include "model/EntityChangeKinds.h"
#include "products/EditorProduct.h"
#include "products/FrameHtmlEditorBrantle.h"
#include "products/ProductPages.h"
#include "products/Products.h"
#include "shopmodel/ImageTransfer.h"
#include "ui/ControllerServices.h"
#include "ui/EditorBinder.h"
#include "ui/FakeControllerServices.h"
#include "ui/FramePostChanges.h"
#include "ui/ModalAnswers.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/SharedDisplayerBaseTreeList.h"
#include "ui/TbBarManager.h"
#include "ui/UiTestSupport.h"
#include "ui/VerticalGridFrames.h"
#include "ui/html/TbCefApplication.h"

#include "foundation/IdList.h"
#include "foundation/PubSubEntityChange.h"

#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "platform/grid/TbTreeList.h"
#include "platform/grid/VerticalGrid.h"
#include "settings/ManagerSettings.h"
#include "support/ListSelection.h"
#include "support/ProductTables.h"
#include "support/RowKeys.h"
#include "support/TinyMceTyping.h"
#include "support/WaitUntil.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>
#include <gtest/gtest.h>

#include <functional>

namespace tb::uitest {
namespace {

// Drives a product window made for each test with keys, clicks, toolbar actions and published
// notices, then reads the outcome back with SQL. The window fills its tree, list and editor after
// it is shown, so a step that depends on them is followed by a wait with SpinUntil. The helpers
// work in an order: the shop's rows are prepared first, Open makes the window, SelectCategories
// fills the list and SelectProducts puts products into the editor. The tests are parameterized and
// run once for each of the two shop schemas, so the expected ids and counts have to hold for both.
const bool kBrowserAppForWindow = [] {
    // This runs during static initialization, so the object exists before main starts. SetUp
    // relies on it when it starts the browser's main process.
    TTbCefApplication::CreateGlobalCEFApp();
    // The value has no meaning of its own. The lambda returns something so that a namespace
    // constant can be initialized by it, which is what makes the call run.
    return true;
}();

// The fixture of these tests. It holds the window and the addresses the window asked to open, and
// its helpers translate between what the widgets show and what the tables hold. Except for Open,
// EditProduct42BesideAnother and the SQL helpers, most of them dereference the window or its
// controllers, so they need a successful Open first.
class ProductWindowTest : public ShopTest {
protected:
    // Brings up the base first, since the profile is written to below, then the browser, the
    // clipboard and the paste commands, all before a test can make its window. The clipboard, the
    // copy and paste service and the address opener are process-wide, so TearDown puts back what
    // is set here.
    void SetUp() override
    {
        ShopTest::SetUp();
        TTbCefApplication::GlobalCEFApp()->StartMainProcess();
        RegisterDesktopClipboard();
        RegisterProductClipboardCommands();
        // With this setting off, the address on the next line is taken for the shop's pages
        // instead of the database host. The page commands' test builds its expected addresses on
        // it.
        Profile->SetBooleanSettings(QStringLiteral("StoreUrlSameAsDBHost"), false);
        Profile->SetSettings(QStringLiteral("StoreURL"), QStringLiteral("http://shop.example/"));
        // The addresses are collected instead of being opened. The lambda holds this fixture's
        // pointer, so it has to be replaced before the fixture goes away; TearDown does that.
        SetUrlOpener([this](const QUrl& AUrl) { Opened << AUrl.toString(); });
    }
    // Takes things down in the reverse order of their use: the window first, while the services it
    // may still call are there, then the process-wide hooks, and the base with its connection
    // last.
    void TearDown() override
    {
        // The pointer is null when a test's own container has already destroyed the window, and
        // deleting null does nothing.
        delete Window.data();
        SetUrlOpener({});
        SetCopyPasteService(nullptr);
        SetClipboardAccess(nullptr);
        ShopTest::TearDown();
    }
    // Makes the window and waits until its product controller exists, which is some time after
    // show. The ASSERT macros leave only this helper, so a failure is recorded but the calling
    // test runs on.
    void Open()
    {
        Window = TfmChildBase::Create<TfmProducts>(Ui);
        Window->resize(1400, 900);
        Window->show();
        ASSERT_TRUE(test::SpinUntil([&] { return Window->Products() != nullptr; }));
        // Categories() casts to the concrete controller and gives null for none or another type.
        // Tree() and the tests dereference the result without asking again, so it is checked once
        // here.
        ASSERT_NE(Categories(), nullptr);
    }
    // Dereferences without a check: valid after Open has succeeded. When the window is rebuilt for
    // another shop language the controller is replaced, so a reference kept across that would
    // dangle.
    TControllerProduct& Controller() { return *Window->Products(); }
    TControllerCategory* Categories()
    {
        return dynamic_cast<TControllerCategory*>(Window->Categories());
    }
    TTbTreeList& Tree() { return *Categories()->DisplayerCategories()->TbTreeList(); }
    TTbGridDBTableView& List() { return *Controller().GridDisplayer()->TbGrid()->GridView(); }
    // The ids of the listed products in ascending order, not in the order of the rows. Thus
    // ListIds().mid(0, 2) means the two lowest ids, which need not be the two top rows.
    QList<int> ListIds()
    {
        QList<int> ids;
        for (int row = 0; row < List().gridModel().rowCount(); ++row)
            ids << List().gridModel().value(row, QStringLiteral("product_id")).toInt();
        // Sorted so that the result can be compared directly with Ids() and InCategories(), which
        // sort too, however the list itself is ordered.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Opens the window on category 20 with product 42 in the editor; the id
    // of another product the list shows (0 when it shows none).
    int EditProduct42BesideAnother()
    {
        Open();
        SelectCategories({20});
        // Both conditions are needed: 42 has to be there to be edited, and a second product to be
        // the neighbour. A timeout gives 0, which the callers check before they go on.
        if (!test::SpinUntil([&] { return ListIds().size() > 1 && ListIds().contains(42); }))
            return 0;
        // The list is sorted, so looking at its first entry is enough. With 28, 42, 47 the result
        // is 28; with 42, 47 the first is 42 itself and the result is 47.
        const int other = ListIds().first() == 42 ? ListIds().at(1) : ListIds().first();
        SelectProducts({42});
        return other;
    }
    // The editor's first tab shown, its description frame of language 1
    // once the visual editor there is ready (null when it does not get ready).
    TFrameHtmlEditorBrantle* ReadyDescriptionFrame()
    {
        TEditorProduct& editor = *Controller().EditorProduct();
        // The first tab is brought to the front before the wait, so that the description editor on
        // it is shown and can load.
        editor.PageControl()->setCurrentIndex(0);
        const bool ready = test::SpinUntil(
            [&] {
                // The frame, the visual editor in it and the loaded page come into being one after
                // another, so each is tested before the next is asked. The limit below is six
                // times the 10000 used for list and tree waits, because a whole browser page has
                // to load.
                return editor.HtmlFrame(1) && editor.HtmlFrame(1)->TinyMceHtmlEditor()
                    && editor.HtmlFrame(1)->TinyMceHtmlEditor()->IsTinyMceLoaded();
            },
            60000);
        return ready ? editor.HtmlFrame(1) : nullptr;
    }
    // The model the list shows for product AId (empty when not listed).
    QString ListedModel(int AId)
    {
        // Looks the row up by id on each call, because a refresh can move or drop it. An empty
        // result also comes from a product whose model is empty, so callers compare with a text
        // they know.
        for (int row = 0; row < List().gridModel().rowCount(); ++row)
            if (List().gridModel().value(row, QStringLiteral("product_id")).toInt() == AId)
                return List().gridModel().value(row, QStringLiteral("model")).toString();
        return QString();
    }
    // Runs a query that returns its ids joined into one comma-separated text, such as GROUP_CONCAT
    // gives, and sorts them as numbers: "42,30" becomes 30, 42.
    QList<int> Ids(const QString& ASql)
    {
        QList<int> ids;
        // GROUP_CONCAT over no rows is NULL, which arrives here as an empty text. Skipping empty
        // parts turns that into an empty list; otherwise it would become a list holding the id 0.
        for (const QString& id : Scalar(ASql).split(QLatin1Char(','), Qt::SkipEmptyParts))
            ids << id.toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The products the list shows for these categories (and their subcategories).
    QList<int> InCategories(const QString& AIds)
    {
        // The category path table has a row for each category with each of its ancestors and with
        // itself, so path_id 20 finds category 20 and everything below it. DISTINCT keeps a
        // product linked to both a category and its subcategory from being counted twice. Only
        // products of store 0 are taken.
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
        // The tree is filled after the window appears, so its node is waited for. Only the first
        // id is looked for, so AIds must not be empty.
        ASSERT_TRUE(
            test::SpinUntil([&] { return Tree().TreeModel().findKey(AIds.first()).isValid(); }));
        test::SelectTreeNodes(Tree(), AIds);
    }
    void SelectProducts(const QList<int>& AIds)
    {
        test::SelectGridRows(List(), QStringLiteral("product_id"), AIds);
        // The editor takes over the list's selection with a delay. Without this wait a test could
        // press a toolbar button while the editor still holds the products selected before.
        ASSERT_TRUE(test::WaitForIds([&] { return Controller().Editor()->IdList().Ids(); }, AIds));
    }
    QAction* BarAction(const QString& AName)
    {
        // Looks the action up by name. A test that uses an action for the first time should check
        // it against null, as a renamed item would otherwise end in a crash instead of a failed
        // test.
        return Controller().Displayer()->BarManager()->FindItem(AName);
    }
    QAction* PopupAction(const QString& AName)
    {
        // The popup's items are not reached through the bar manager's own search here but as child
        // objects of the menu, by object name. The result is null when there is no such item.
        return Controller().Displayer()->BarManager()->PopUpMenu()->findChild<QAction*>(AName);
    }
    // The shop in English and German, and the description tabs' source
    // editor (these tests start no browser).
    void AddGerman()
    {
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_language (language_id, name, code, locale, image, directory, "
            "sort_order, status) VALUES (2, 'Deutsch', 'de-de', 'de', 'de.png', 'german', 2, 1)"));
        // The language is inserted past the application, so the connection is made anew after it.
        // A reconnect also rebuilds a window that is already open, which is why the tests call
        // this helper before Open.
        Core->ReconnectMainConnection({});
        ManagerSettings().SetBooleanSettings(QStringLiteral("g_s_RAW_HTML_EditMode"), true);
    }
    // The ids in the order SelectedRows gives them, not sorted. The tests compare the result with
    // a single id, where the order cannot matter.
    QList<int> SelectedListIds()
    {
        QList<int> ids;
        for (int row : List().SelectedRows())
            ids << List().gridModel().value(row, QStringLiteral("product_id")).toInt();
        return ids;
    }
    // The keys of the selected tree nodes as numbers, in the tree's own order. As with
    // SelectedListIds, comparisons with more than one id would depend on that order.
    QList<int> SelectedNodes()
    {
        QList<int> ids;
        for (const QVariant& key : Tree().SelectedKeys())
            ids << key.toInt();
        return ids;
    }
    // Clicks a button of a list's toolbar.
    static void Click(TSharedDisplayerBase& ADisplayer, const QString& AName)
    {
        QAction* action = ADisplayer.BarManager()->FindItem(AName);
        ASSERT_NE(action, nullptr) << AName.toStdString();
        // Triggering a disabled action does nothing in Qt. Without this check the test would go on
        // and fail later at a place that says little about the cause.
        ASSERT_TRUE(action->isEnabled()) << AName.toStdString();
        action->trigger();
    }
    // One value of the server as text, read through the test's own connection and not through the
    // window's data, so it shows what was really stored.
    QString Scalar(const QString& ASql) { return Shop.connection().scalar(ASql).toString(); }
    // A value as a cell holds it and as the server gives it back: numbers by their value.
    static bool Same(const QVariant& AValue, const QString& AStored)
    {
        // The stored text decides how the two are compared. A cell with 123.45 and a stored
        // "123.4500" are both read as 123.45 and are equal, while as texts they differ. "LIST-SKU"
        // is no number, so it is compared letter by letter.
        bool number = false;
        const double stored = AStored.toDouble(&number);
        return number ? AValue.toString().toDouble() == stored : AValue.toString() == AStored;
    }
    // The events of a user's double click, at widget level.
    static void DoubleClick(QWidget& AWidget, const QPoint& AAt)
    {
        // Qt reports a double click as press, release, double click, release, and this sends the
        // same four events in that order. A widget that reacts to the first press, by moving the
        // current cell for instance, gets its chance before the double click comes.
        const QPoint global = AWidget.mapToGlobal(AAt);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                 QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            // The buttons argument tells what is held down after the event. At a release that is
            // nothing, though the button that caused the event is still the left one.
            const Qt::MouseButtons down =
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, AAt, global, Qt::LeftButton, down, Qt::NoModifier);
            QApplication::sendEvent(&AWidget, &event);
        }
    }
    // ACount more products like 42 in the default store and category ACategory.
    void AddCopiesOf42(int ACount, int ACategory)
    {
        // Working through temporary copies lets SELECT * carry over all columns, so this needs no
        // column list for either schema. The temporary tables last as long as the connection, so a
        // second call on the same connection would fail at their creation.
        Shop.exec(QStringLiteral(
            "CREATE TEMPORARY TABLE copy_p SELECT * FROM oc_product WHERE product_id = 42"));
        Shop.exec(QStringLiteral("CREATE TEMPORARY TABLE copy_d SELECT * FROM "
                                 "oc_product_description WHERE product_id = 42"));
        for (int i = 1; i <= ACount; ++i) {
            // The new ids run from 1001 to 1000 + ACount, so the shop must not have products there
            // already. The first copy gets the id 1001 and the model 'Copy 1001'; both %1 in the
            // statement take the same id.
            const int id = 1000 + i;
            Shop.exec(
                QStringLiteral("UPDATE copy_p SET product_id = %1, model = 'Copy %1'").arg(id));
            // The description copy has a row for each language of product 42, and this gives all
            // of them the new id at once.
            Shop.exec(QStringLiteral("UPDATE copy_d SET product_id = %1").arg(id));
            Shop.exec(QStringLiteral("INSERT INTO oc_product SELECT * FROM copy_p"));
            Shop.exec(QStringLiteral("INSERT INTO oc_product_description SELECT * FROM copy_d"));
            // The queries for expected lists join the store table, so a copy without this row
            // would be left out of them.
            Shop.exec(QStringLiteral("INSERT INTO oc_product_to_store (product_id, store_id) "
                                     "VALUES (%1, 0)")
                          .arg(id));
            Shop.exec(QStringLiteral("INSERT INTO oc_product_to_category (product_id, "
                                     "category_id) VALUES (%1, %2)")
                          .arg(id)
                          .arg(ACategory));
        }
    }
    QString CategoriesOf(int AProduct)
    {
        // The categories linked directly to the product, as a text sorted by id such as
        // "20,24,28". Parents reached through the category path are not included, unlike in
        // InCategories.
        return Scalar(QStringLiteral("SELECT GROUP_CONCAT(category_id ORDER BY category_id) FROM "
                                     "oc_product_to_category WHERE product_id = %1")
                          .arg(AProduct));
    }

    // Turns null by itself when the window is destroyed by someone else, so TearDown can delete
    // through it in any case.
    QPointer<TfmProducts> Window;
    // In the order in which the window asked for them. Nothing empties it within a test, so a test
    // that checks several rounds clears it between them.
    QStringList Opened;
};

// Checks the filter for one and for two selected categories, then the removal. The expected lists
// come from the server and not from fixed ids, as the demo products may differ between the
// schemas.
TEST_P(ProductWindowTest, TheTreeFiltersTheListAndCtrlDeleteRemovesTheSelectedCategories)
{
    // Gives product 42 a link that is not among the selected categories later on. It must survive
    // the removal, which shows that not simply all links were deleted. IGNORE lets the statement
    // pass if the link is there already.
    Shop.exec(QStringLiteral("INSERT IGNORE INTO oc_product_to_category (product_id, category_id) "
                             "VALUES (42, 24)"));
    Open();
    SelectCategories({20});
    const QList<int> desktops = InCategories(QStringLiteral("20"));
    ASSERT_FALSE(desktops.isEmpty());
    EXPECT_TRUE(test::SpinUntil([&] { return ListIds() == desktops; }, 10000));
    // Repeats the condition just waited for, because EXPECT_EQ prints both lists when they differ
    // and the wait only says that it failed.
    EXPECT_EQ(ListIds(), desktops);

    SelectCategories({20, 28});
    const QList<int> both = InCategories(QStringLiteral("20, 28"));
    ASSERT_TRUE(test::SpinUntil([&] { return ListIds() == both; }, 10000));
    ASSERT_TRUE(both.contains(42));
    // The removal is judged against exactly this starting point: of 20, 24 and 28 only 24 may
    // remain.
    ASSERT_EQ(CategoriesOf(42), QStringLiteral("20,24,28"));
    SelectProducts({42});
    const TDisplayerCategories& tree = *Categories()->DisplayerCategories();
    // The counts are taken before the removal, as the tree changes them in place. Both have to be
    // above zero, or a count lower by one would make no sense.
    const int in20 = tree.ProductCount(20);
    const int in28 = tree.ProductCount(28);
    ASSERT_GT(in20, 0);
    ASSERT_GT(in28, 0);
    // The list hands its key releases to the controller, where the
    // framework's shortcuts are (Delete alone is its delete).
    Questions().removeFromCategory = {true};
    // Calls the controller's key handler directly, so the test does not depend on which widget has
    // the focus. The answer to the question is set before, since the question is asked within this
    // call.
    Controller().OnDisplayerKeyUp(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Questions().count(QStringLiteral("ConfirmRemoveFromCategory")), 1);
    EXPECT_EQ(CategoriesOf(42), QStringLiteral("24"));
    // Other products keep their links.
    EXPECT_EQ(InCategories(QStringLiteral("20, 28")).size(), both.size() - 1);
    // The list drops the product only after its next refresh, so this is waited for, while the
    // links above are read at once.
    EXPECT_TRUE(test::SpinUntil([&] { return !ListIds().contains(42); }, 10000));
    // The tree heard of it (kind 1) and counts again.
    EXPECT_TRUE(test::SpinUntil(
        [&] { return tree.ProductCount(20) == in20 - 1 && tree.ProductCount(28) == in28 - 1; },
        10000))
        << tree.ProductCount(20) << " " << tree.ProductCount(28);
}

// Deletes product 42 with the toolbar and looks for leftover rows in all product tables the helper
// knows. The added profile table and the order line are put in beforehand as the two opposite
// cases: one has to be emptied, the other has to be kept.
TEST_P(ProductWindowTest, DeletingAProductFromTheToolbarClearsEveryProductTableAndRecountsTheTree)
{
    // The table 1.5 has beside the others goes too; an order keeps what it
    // sold.
    test::AddProductProfileTable(Shop, 42);
    Shop.exec(QStringLiteral("INSERT INTO oc_order_product (order_id, product_id, name, model, "
                             "quantity, reward) VALUES (9, 42, 'Sold', 'S-1', 1, 0)"));
    // Connects again after the table was added and before the window is made, so the window works
    // on a connection that was opened with the table in place.
    ReconnectTo(Shop);
    Open();
    SelectCategories({20});
    ASSERT_TRUE(test::SpinUntil([&] { return ListIds().contains(42); }, 10000));
    SelectProducts({42});
    const TDisplayerCategories& tree = *Categories()->DisplayerCategories();
    const int in20 = tree.ProductCount(20);
    ASSERT_GT(in20, 0);
    QStringList asked;
    // The answer has to be ready before the trigger, because the question is modal and is asked
    // inside it. The texts that were asked are collected in the list, whose size shows that
    // exactly one question came up.
    AnswerModals({QStringLiteral("Yes")}, &asked);
    BarAction(QStringLiteral("DeleteEntityButton"))->trigger();
    ASSERT_EQ(asked.size(), 1);
    // The helper names the tables that still have rows of 42. Comparing with an empty list makes a
    // failure print those names.
    EXPECT_EQ(test::ProductTablesWithRowsOf(Shop, 42), QStringList());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_order_product WHERE product_id = 42")),
        QStringLiteral("1"));
    EXPECT_TRUE(test::SpinUntil([&] { return tree.ProductCount(20) == in20 - 1; }, 10000))
        << tree.ProductCount(20);
}

// Tries each possible answer to the delete question and counts the notices heard. A notice after a
// refused delete would make other windows read their data again for nothing; one left out after a
// real delete would leave them showing old links.
TEST_P(ProductWindowTest, OnlyAProductDeleteTheUserConfirmedAnnouncesTheLinksChanged)
{
    Open();
    SelectCategories({20});
    ASSERT_TRUE(test::SpinUntil([&] { return ListIds().contains(42); }, 10000));
    // The notice makes every window that shows product-category links read
    // them again (it goes out at once, so it is heard before the delete ends).
    struct Listener : QObject {
        int heard = 0;
        void On(TEntityChanges& AChanges)
        {
            if (AChanges.Contains(kEntityChangeProductCategories))
                ++heard;
        }
    } listener;
    // Subscribes for this one kind, so notices of other kinds do not reach the counter. The
    // listener is a QObject on the test's stack and lives until the test ends, longer than the
    // loop that publishes.
    PubSubEntityChange()->Subscribe(
        TEntityChangeEvent(&listener, &Listener::On), {kEntityChangeProductCategories});
    // An answer that deletes has to come last in the table: each round selects product 42 first,
    // and after a real delete there is nothing left to select.
    for (const auto& c : kDeleteAnswers) {
        SCOPED_TRACE(c.button);
        SelectProducts({42});
        // The empty publication comes before the counter is set to zero, so anything it delivers
        // is not counted for this answer.
        PubSubEntityChange()->PublishNow({});
        listener.heard = 0;
        QStringList asked;
        AnswerModals({QString::fromLatin1(c.button)}, &asked);
        BarAction(QStringLiteral("DeleteEntityButton"))->trigger();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE product_id = 42")),
            c.deleted ? QStringLiteral("0") : QStringLiteral("1"));
        // The test asks whether the notice was heard, not how often, so several notices for one
        // delete are accepted.
        EXPECT_EQ(listener.heard > 0, c.deleted) << listener.heard;
    }
}

// Changes the links behind the window's back and publishes one kind of notice after each change. A
// separate product per notice keeps the rounds apart: the second cannot pass because of what the
// first one loaded.
TEST_P(ProductWindowTest, TheListFollowsTheNoticesOfChangesMadeElsewhere)
{
    Open();
    SelectCategories({20});
    ASSERT_TRUE(test::SpinUntil([&] { return ListIds().contains(42); }, 10000));
    // Products of the default store outside category 20 and its subcategories.
    const QList<int> outside = Ids(QStringLiteral(
        "SELECT GROUP_CONCAT(product_id) FROM (SELECT s.product_id FROM oc_product_to_store s "
        "WHERE s.store_id = 0 AND s.product_id NOT IN (SELECT c.product_id FROM "
        "oc_product_to_category c WHERE c.category_id IN (SELECT category_id FROM "
        "oc_category_path WHERE path_id = 20)) ORDER BY s.product_id LIMIT 3) t"));
    const struct {
        const char* notice;
        int kind;
    } cases[] = {{"active store changed", 17}, {"products changed in bulk", 106},
        {"product-category links changed", 1}};
    // There must be one unlinked product for each notice. The query's limit of 3 and the number of
    // cases have to be changed together.
    ASSERT_EQ(outside.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].notice);
        // Put into the category by another program: the list shows it after the notice.
        const int id = outside.at(qsizetype(i));
        Shop.exec(QStringLiteral("INSERT INTO oc_product_to_category (product_id, category_id) "
                                 "VALUES (%1, 20)")
                      .arg(id));
        // Shows that the insert alone changes nothing in the list, so its appearance below is the
        // work of the notice.
        ASSERT_FALSE(ListIds().contains(id));
        PubSubEntityChange()->Publish({cases[i].kind});
        EXPECT_TRUE(test::SpinUntil([&] { return ListIds().contains(id); }, 10000)) << id;
    }
}

// Checks how the binder treats a notice while the editor holds changes: the refresh is held back,
// the typed text stays, and posting or cancelling lets the refresh run. The load count of the
// binder tells whether the record was read again in between.
TEST_P(ProductWindowTest, ChangesNotPostedOutlastTheNoticesOfChangesMadeElsewhere)
{
    const int other = EditProduct42BesideAnother();
    ASSERT_NE(other, 0);
    TEditorProduct& editor = *Controller().EditorProduct();
    TVGRow* name = editor.LanguageFrame(1)->GetRowByFieldName(QStringLiteral("name"));
    TVGRow* model = editor.DataFrame()->GetRowByFieldName(QStringLiteral("model"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(model, nullptr);
    auto shown = [](TFrameSharedEditorVerticalGridBrantle* AFrame, TVGRow* ARow) {
        return AFrame->VerticalGrid()->Value(*ARow).toString();
    };
    auto listed = [&](int AId) { return ListedModel(AId); };
    auto stored = [&] {
        return Scalar(QStringLiteral(
            "SELECT name FROM oc_product_description WHERE product_id = 42 AND language_id = 1"));
    };
    // The other window changes a product the list shows (the row beside
    // the edited one, or the edited one itself) and announces it, while the
    // typed name is still in its open cell or already in the record.
    const struct {
        // The two rounds differ in three ways at once: how the edit ends, which product the other
        // window changes, and whether the typed text is still in the open cell. The first posts
        // beside a changed neighbour, the second cancels while 42 itself was changed.
        const char* ending;
        bool post;
        int changed;
        bool inCell;
    } endings[] = {{"posted", true, other, true}, {"cancelled", false, 42, false}};
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.ending);
        const QString typed = QStringLiteral("Typed, then ") + QLatin1String(ending.ending);
        const QString elsewhere = QStringLiteral("ELSEWHERE-") + QLatin1String(ending.ending);
        // Taken anew in each round, because the first one saves its text. The second round starts
        // with "Typed, then posted" and has to return to it after the cancel.
        const QString storedBefore = stored();
        const QString shownBefore = shown(editor.LanguageFrame(1), name);
        if (ending.inCell) {
            editor.LanguageFrame(1)->VerticalGrid()->FocusRow(name);
            // Focusing the row opens its in-place editor. The window's own focus widget is asked
            // instead of the application's, so this works even when the window is not the active
            // one.
            auto* cell = qobject_cast<QLineEdit*>(editor.window()->focusWidget());
            ASSERT_NE(cell, nullptr);
            cell->selectAll();
            QTest::keyClicks(cell, typed);
            // Text in an open cell does not yet count as a change of the record. That is the hard
            // case: at this moment the editor itself has nothing to report.
            ASSERT_FALSE(editor.Modified());
        } else {
            // Puts the text straight into the record, so here the editor is modified before the
            // notice comes.
            ASSERT_TRUE(editor.LanguageFrame(1)->VerticalGrid()->SetValue(*name, typed));
            ASSERT_TRUE(editor.Modified());
        }
        // Read after the typing and before the notice. An unchanged count later on proves that the
        // record was not loaded over the typed text.
        const int loads = Controller().Binder()->LoadCount();
        Shop.exec(QStringLiteral("UPDATE oc_product SET model = '%1' WHERE product_id = %2")
                      .arg(elsewhere)
                      .arg(ending.changed));
        PubSubEntityChange()->Publish({kEntityChangeProducts});
        // Until the notice's refresh is held back, or has run.
        ASSERT_TRUE(test::SpinUntil([&] {
            // The wait ends in two ways: the refresh is held back and none is pending, or the list
            // already shows the new model. The second is the wrong outcome, but letting it end the
            // wait means that the checks below name what went wrong instead of a timeout.
            return (Controller().Binder()->IsRefreshHeldBack()
                       && !Controller().Displayer()->IsDelayedRefreshPending())
                || listed(ending.changed) == elsewhere;
        }));
        EXPECT_EQ(shown(editor.LanguageFrame(1), name), typed);
        // True in both rounds now. In the first one the notice made the open cell hand its text
        // over to the record, which turned it into a change that can be protected.
        EXPECT_TRUE(editor.Modified());
        EXPECT_EQ(Controller().Binder()->LoadCount(), loads);
        EXPECT_NE(listed(ending.changed), elsewhere);
        if (ending.post) {
            ASSERT_TRUE(editor.ApplyChanges()) << editor.LastPostError().toStdString();
            EXPECT_EQ(stored(), typed);
        } else {
            editor.CancelChanges();
            EXPECT_EQ(stored(), storedBefore);
        }
        // Posting and cancelling both release the refresh, and the list then catches up with the
        // other window's change without a second notice.
        EXPECT_FALSE(Controller().Binder()->IsRefreshHeldBack());
        EXPECT_TRUE(test::SpinUntil([&] { return listed(ending.changed) == elsewhere; }));
        // The editor shows the record as it is now, with the other window's change.
        EXPECT_TRUE(test::SpinUntil([&] {
            // The model is compared with the list, so it covers both rounds: after the cancel both
            // show ELSEWHERE-cancelled, since 42 itself was changed, while the name goes back to
            // what was shown before.
            return !editor.Modified() && shown(editor.DataFrame(), model) == listed(42)
                && shown(editor.LanguageFrame(1), name) == (ending.post ? typed : shownBefore);
        }));
        EXPECT_EQ(Controller().Editor()->IdList().Ids(), TIntList{42});
    }
    // Nothing is held back any more: the next notice refreshes at once, as always.
    Shop.exec(
        QStringLiteral("UPDATE oc_product SET model = 'ELSEWHERE-AGAIN' WHERE product_id = %1")
            .arg(other));
    // Counted again just before a plain notice, with no edit open. The count has to grow this
    // time, which shows that the protection does not stay on after its edit has ended.
    const int loads = Controller().Binder()->LoadCount();
    PubSubEntityChange()->Publish({kEntityChangeProducts});
    EXPECT_TRUE(
        test::SpinUntil([&] { return listed(other) == QStringLiteral("ELSEWHERE-AGAIN"); }));
    EXPECT_GT(Controller().Binder()->LoadCount(), loads);
    EXPECT_FALSE(Controller().Binder()->IsRefreshHeldBack());
}

// The same protection for cells that are not plain text: spin boxes and drop-down lists. In each
// round one cell is changed and left open, a notice comes, and the value has to reach the record
// and then the server.
TEST_P(ProductWindowTest, ANumberTypedOrAChoiceMadeInAnOpenCellOutlastsANotice)
{
    const int other = EditProduct42BesideAnother();
    ASSERT_NE(other, 0);
    TEditorProduct& editor = *Controller().EditorProduct();
    TTbVerticalGrid* grid = editor.DataFrame()->VerticalGrid();
    auto stored = [&](const QString& AField) {
        return Scalar(
            QStringLiteral("SELECT %1 FROM oc_product WHERE product_id = 42").arg(AField));
    };
    // Changes the neighbour and not product 42, so the model seen in the list tells whether the
    // refresh has run without touching the edited record.
    auto announce = [&](const QString& AModel) {
        Shop.exec(QStringLiteral("UPDATE oc_product SET model = '%1' WHERE product_id = %2")
                      .arg(AModel)
                      .arg(other));
        PubSubEntityChange()->Publish({kEntityChangeProducts});
    };
    auto listed = [&](int AId) { return ListedModel(AId); };
    // Another choice than the one shown, made with the keyboard as the user
    // would; the value the record gets from it.
    auto choose = [](QWidget* ACell) -> QVariant {
        auto* combo = qobject_cast<QComboBox*>(ACell);
        if (!combo || combo->count() < 2)
            return {};
        // Picks a direction in which there is another entry. Of three entries with the last one
        // shown, Up goes to the second; from any earlier one Down goes to the next. The index thus
        // changes in each case, and the data of the new entry is what the record should get.
        const bool last = combo->currentIndex() == combo->count() - 1;
        QTest::keyClick(combo, last ? Qt::Key_Up : Qt::Key_Down);
        return combo->currentData();
    };
    auto type = [](QWidget* ACell, const QString& AText) -> QVariant {
        auto* spin = qobject_cast<QAbstractSpinBox*>(ACell);
        if (!spin)
            return {};
        // Selects the shown number first, so that the typed digits replace it instead of being
        // added to it.
        spin->selectAll();
        QTest::keyClicks(spin, AText);
        return AText;
    };
    const struct {
        const char* cell;
        QString field;
        std::function<QVariant(QWidget*)> change;
    } cases[] = {
        {"price typed", QStringLiteral("price"),
            [&](QWidget* ACell) { return type(ACell, QStringLiteral("123.45")); }},
        {"quantity typed", QStringLiteral("quantity"),
            [&](QWidget* ACell) { return type(ACell, QStringLiteral("77")); }},
        {"stock status chosen", QStringLiteral("stock_status_id"), choose},
        {"weight class chosen", QStringLiteral("weight_class_id"), choose},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        TVGRow* row = editor.DataFrame()->GetRowByFieldName(c.field);
        ASSERT_NE(row, nullptr);
        grid->FocusRow(row);
        QWidget* cell = editor.window()->focusWidget();
        ASSERT_NE(cell, nullptr);
        const QVariant changed = c.change(cell);
        // Both helpers give an invalid value when the cell is of another widget type than
        // expected, and the class name in the message tells which one was found.
        ASSERT_TRUE(changed.isValid()) << cell->metaObject()->className();
        // The new value has to differ from the stored one, or the check after the post would pass
        // without anything having been saved. Compared as numbers, since the server gives a price
        // back with four decimals.
        ASSERT_NE(stored(c.field).toDouble(), changed.toDouble());
        ASSERT_FALSE(editor.Modified());
        const int loads = Controller().Binder()->LoadCount();
        const QString elsewhere = QStringLiteral("ELSEWHERE-") + c.field;
        announce(elsewhere);
        ASSERT_TRUE(test::SpinUntil([&] {
            return (Controller().Binder()->IsRefreshHeldBack()
                       && !Controller().Displayer()->IsDelayedRefreshPending())
                || listed(other) == elsewhere;
        }));
        // The typing was only in the cell until the notice came; now it is a change of the record,
        // and the load count below shows that nothing was read over it.
        EXPECT_TRUE(editor.Modified());
        EXPECT_EQ(Controller().Binder()->LoadCount(), loads);
        EXPECT_DOUBLE_EQ(grid->Value(*row).toDouble(), changed.toDouble());
        ASSERT_TRUE(editor.ApplyChanges()) << editor.LastPostError().toStdString();
        EXPECT_DOUBLE_EQ(stored(c.field).toDouble(), changed.toDouble());
        EXPECT_TRUE(test::SpinUntil([&] { return listed(other) == elsewhere; }));
    }
    // A cell opened and left as it was holds nothing back: the notice reads
    // the record again at once, without a change to post.
    TVGRow* price = editor.DataFrame()->GetRowByFieldName(QStringLiteral("price"));
    // The last round's post is followed by a refresh. The cell is opened after the editor has
    // settled, so the counts below belong to the last notice alone.
    ASSERT_TRUE(test::SpinUntil([&] { return !editor.Modified(); }));
    grid->FocusRow(price);
    ASSERT_NE(qobject_cast<QAbstractSpinBox*>(editor.window()->focusWidget()), nullptr);
    const int loads = Controller().Binder()->LoadCount();
    announce(QStringLiteral("ELSEWHERE-UNTOUCHED"));
    // Waits for a load and for the new model together. With the cell open but untouched, the
    // editor must not be marked as modified, or the refresh would be kept waiting for a post that
    // nobody has a reason to make.
    EXPECT_TRUE(test::SpinUntil([&] {
        return Controller().Binder()->LoadCount() > loads
            && listed(other) == QStringLiteral("ELSEWHERE-UNTOUCHED");
    }));
    EXPECT_FALSE(editor.Modified());
    EXPECT_FALSE(Controller().Binder()->IsRefreshHeldBack());
}

// The description lives in a browser page and reaches the editor by an asynchronous answer. This
// checks the gap between the page saying that it changed and its text arriving: a notice in that
// gap must not reload the record.
TEST_P(ProductWindowTest, ADescriptionTypedButNotHandedOverYetOutlastsANotice)
{
    const int other = EditProduct42BesideAnother();
    ASSERT_NE(other, 0);
    TEditorProduct& editor = *Controller().EditorProduct();
    ASSERT_NE(ReadyDescriptionFrame(), nullptr);
    TFrameHtmlEditorBrantle& frame = *editor.HtmlFrame(1);
    TTinyMceHtmlEditor& page = *frame.TinyMceHtmlEditor();
    bool typed = false;
    // The script runs in the page, and the callback shows that it is done. The flag is a local
    // captured by reference, so the wait has to follow in the same scope.
    page.EvaluateForReply(
        QStringLiteral("tinymce.activeEditor.setContent('<p>Typed before the notice</p>'); true"),
        [&](bool, const QString&) { typed = true; });
    ASSERT_TRUE(test::SpinUntil([&] { return typed; }));
    // The page tells of the change; its text is still on the way when the
    // notice arrives.
    page.OnHtmlChange();
    ASSERT_TRUE(frame.IsUserChangedData());
    // The frame already knows of a change while the editor as a whole does not, which is exactly
    // the gap this test is about.
    ASSERT_FALSE(editor.Modified());
    const int loads = Controller().Binder()->LoadCount();
    Shop.exec(QStringLiteral("UPDATE oc_product SET model = 'ELSEWHERE-HTML' WHERE product_id = %1")
                  .arg(other));
    // Delivered at once, before the page's answer could come in.
    PubSubEntityChange()->PublishNow({kEntityChangeProducts});
    // No wait here: the notice was delivered within the call, so the refresh must be held back by
    // now, on the strength of the frame's change alone.
    EXPECT_TRUE(Controller().Binder()->IsRefreshHeldBack());
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(Controller().Binder()->LoadCount(), loads);
    // The post has to bring in the page's text before it writes. The check below looks for the
    // typed words on the server and not in the editor, where they could be without having been
    // saved.
    ASSERT_TRUE(editor.ApplyChanges()) << editor.LastPostError().toStdString();
    EXPECT_TRUE(Scalar(QStringLiteral("SELECT description FROM oc_product_description WHERE "
                                      "product_id = 42 AND language_id = 1"))
                    .contains(QStringLiteral("Typed before the notice")));
    EXPECT_TRUE(
        test::SpinUntil([&] { return ListedModel(other) == QStringLiteral("ELSEWHERE-HTML"); }));
}

// Here nothing has told the application of the typing at all, not even the frame. The shortcut
// itself has to ask the page for its text before it decides whether there is something to save.
TEST_P(ProductWindowTest, ADescriptionTypedJustBeforeCtrlSIsSaved)
{
    ASSERT_NE(EditProduct42BesideAnother(), 0);
    TEditorProduct& editor = *Controller().EditorProduct();
    ASSERT_NE(ReadyDescriptionFrame(), nullptr);
    TFrameHtmlEditorBrantle& frame = *editor.HtmlFrame(1);
    TTinyMceHtmlEditor& page = *frame.TinyMceHtmlEditor();
    // Ctrl+S at once: the page would tell of the keys 300 ms later.
    test::TypeAtEndOfTinyMce(page, QStringLiteral("Typed before Ctrl S"));
    // The browser view passes its focus on to another widget, and that one receives the keys of a
    // real user. The shortcut is sent there, so it takes the same way.
    QWidget* target = page.Chromium()->focusProxy();
    // These two checks prove that the keystrokes are still unreported. If the page had told of
    // them already, the test would pass without covering the case.
    ASSERT_FALSE(frame.IsUserChangedData());
    ASSERT_FALSE(editor.Modified());
    QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
    // Read straight after the key, without a wait, so the save has to be complete when the key
    // handling returns.
    EXPECT_TRUE(Scalar(QStringLiteral("SELECT description FROM oc_product_description WHERE "
                                      "product_id = 42 AND language_id = 1"))
                    .contains(QStringLiteral("Typed before Ctrl S")));
    EXPECT_FALSE(editor.Modified());
}

// Moves the tree to a category without product 42 while 42 has an unsaved name. The list follows
// the tree at once, but the editor stays on its product until the change is posted.
TEST_P(ProductWindowTest, AListThatFollowsTheTreeKeepsTheEditedProductAndItsChangesNotPosted)
{
    Open();
    SelectCategories({20});
    ASSERT_TRUE(test::SpinUntil([&] { return ListIds().contains(42); }));
    SelectProducts({42});
    TEditorProduct& editor = *Controller().EditorProduct();
    TVGRow* name = editor.LanguageFrame(1)->GetRowByFieldName(QStringLiteral("name"));
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(editor.LanguageFrame(1)->VerticalGrid()->SetValue(*name, QStringLiteral("Kept")));
    // Another category, without product 42: the list is read again at once.
    const QList<int> phones = InCategories(QStringLiteral("24"));
    // An empty list would equal an empty expectation, and a category that holds 42 would keep it
    // selected for ordinary reasons. Both are ruled out before the switch.
    ASSERT_FALSE(phones.isEmpty());
    ASSERT_FALSE(phones.contains(42));
    SelectCategories({24});
    ASSERT_TRUE(test::SpinUntil([&] { return ListIds() == phones; }));
    // List and editor disagree on purpose here: the list no longer has product 42, yet the editor
    // keeps its id, and the post below writes to that product.
    EXPECT_EQ(Controller().Editor()->IdList().Ids(), TIntList{42});
    EXPECT_EQ(
        editor.LanguageFrame(1)->VerticalGrid()->Value(*name).toString(), QStringLiteral("Kept"));
    EXPECT_TRUE(editor.Modified());
    ASSERT_TRUE(editor.ApplyChanges()) << editor.LastPostError().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT name FROM oc_product_description WHERE product_id = "
                                    "42 AND language_id = 1")),
        QStringLiteral("Kept"));
    // Then the editor follows the list again.
    EXPECT_TRUE(test::SpinUntil([&] {
        // The editor lets go of 42 once nothing is unsaved. All three conditions are waited for
        // together, because the release and the change of the edited products follow the post with
        // a delay.
        return !editor.Modified() && !Controller().Binder()->IsRefreshHeldBack()
            && !Controller().Editor()->IdList().Ids().contains(42);
    }));
    EXPECT_EQ(ListIds(), phones);
}

// Triggers both page commands with a selection below the limit and with one above it, and compares
// all the addresses in their order.
TEST_P(ProductWindowTest, PageCommandsOpenTheShopsPagesOfAtMostFifteenEditedProducts)
{
    // Desktops gets enough products for a selection of 20.
    AddCopiesOf42(20, 20);
    Open();
    SelectCategories({20});
    ASSERT_TRUE(test::SpinUntil([&] { return ListIds().size() >= 20; }, 10000));
    QAction* page = PopupAction(QStringLiteral("ViewProductBarButton"));
    QAction* admin = PopupAction(QStringLiteral("ViewProductAdminPanelBarButton"));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(admin, nullptr);
    // Three products are fewer than the limit of 15 and open all their pages; twenty are more and
    // open the first 15.
    for (const int selected : {3, 20}) {
        SCOPED_TRACE(selected);
        Opened.clear();
        SelectProducts(ListIds().mid(0, selected));
        page->trigger();
        admin->trigger();
        // The first ids of the editor's list, in its order.
        const QList<int> order = Controller().Editor()->IdList().Ids().mid(0, 15);
        // min(3, 15) is 3 and min(20, 15) is 15. The size is checked so that a shorter id list
        // cannot lower the expectation unnoticed.
        ASSERT_EQ(order.size(), std::min(selected, 15));
        // The product pages come first and the admin pages after them, because the commands were
        // triggered in that order. For the selection of twenty that makes 30 addresses.
        QStringList expected;
        for (int id : order)
            expected << QStringLiteral(
                "http://shop.example/index.php?route=product/product&product_id=%1")
                            .arg(id);
        for (int id : order)
            expected << QStringLiteral(
                "http://shop.example/admin/index.php?route=catalog/product/edit&product_id=%1")
                            .arg(id);
        EXPECT_EQ(Opened, expected);
    }
    // Export and import wait for their wizard.
    QAction* importExport = BarAction(QStringLiteral("ImportData"));
    ASSERT_NE(importExport, nullptr);
    EXPECT_TRUE(importExport->isVisible());
    EXPECT_FALSE(importExport->isEnabled());
}

// Puts the window into a small area and checks that no pane is squeezed. The limits are on what a
// user can still read: tree rows, pane widths and the picture buttons.
TEST_P(ProductWindowTest, OnALaptopScreenTheTreeTheEditorAndTheImageButtonsKeepTheirRoom)
{
    // As the main window shows it: maximized in its window area.
    QMdiArea area;
    area.resize(1180, 580);
    area.show();
    // Made here and not with Open, which would show it as a window of its own with a size of its
    // own instead of inside the area.
    Window = TfmChildBase::Create<TfmProducts>(Ui);
    // The subwindow takes the window as its child, so the area destroys it when this test ends.
    // The fixture's guarded pointer is null by then and TearDown deletes nothing.
    QMdiSubWindow* sub = area.addSubWindow(Window);
    sub->showMaximized();
    ASSERT_TRUE(test::SpinUntil([&] { return Window->Products() != nullptr; }));
    // Describes the layout in words for the message of a failed check. The last word also carries
    // the state of the buttons, which fits reads from the end of the text.
    const auto room = [&] {
        QTreeView& tree = *Tree().TreeList();
        // Whole rows that fit: a viewport 150 high with rows of 24 gives 6. The size hint is
        // negative when there is no first row, so at least 1 is used as the divisor.
        const int rows = tree.viewport()->height() / std::max(1, tree.sizeHintForRow(0));
        QToolBar* imageBar = Window->Products()->ImageViewer()->findChild<QToolBar*>();
        bool buttons = imageBar != nullptr;
        // A toolbar that is too narrow hides the widgets that do not fit and offers them in its
        // extension menu. So the button's widget has to exist and be visible; the action alone
        // would look fine.
        for (QAction* button : {Window->Products()->ImageViewer()->ButtonUpload(),
                 Window->Products()->ImageViewer()->ButtonSelect(),
                 Window->Products()->ImageViewer()->ButtonRemove()})
            buttons = buttons && imageBar->widgetForAction(button)
                && imageBar->widgetForAction(button)->isVisible();
        return QStringLiteral("tree rows %1, categories %2 wide, product editor %3 wide, image "
                              "buttons %4")
            .arg(rows)
            .arg(Window->dpCategories->width())
            .arg(Window->dpEditor->width())
            .arg(buttons ? QStringLiteral("shown") : QStringLiteral("cut"));
    };
    const auto fits = [&] {
        QTreeView& tree = *Tree().TreeList();
        const int rows = tree.viewport()->height() / std::max(1, tree.sizeHintForRow(0));
        // At least six rows of the tree, categories at most 400 wide, and an editor wider than the
        // categories. A change of the default pane sizes has to stay within these.
        return rows >= 6 && Window->dpCategories->width() <= 400
            && Window->dpEditor->width() > Window->dpCategories->width()
            && room().endsWith(QStringLiteral("shown"));
    };
    // The layout settles over several events after the window is maximized, so the condition is
    // tried again until it holds. The text is built only for a failure and shows the measures of
    // that moment.
    EXPECT_TRUE(test::SpinUntil(fits, 5000)) << room().toStdString();

    // A product's General tab: its field values and its description both readable.
    SelectCategories({20});
    ASSERT_TRUE(test::SpinUntil([&] { return ListIds().contains(42); }, 10000));
    SelectProducts({42});
    TEditorProduct& editor = *Window->Products()->EditorProduct();
    editor.PageControl()->setCurrentIndex(0);
    ASSERT_TRUE(test::SpinUntil([&] { return editor.HtmlFrame(1) != nullptr; }, 10000));
    TTbVerticalGrid& fields = *editor.LanguageFrame(1)->VerticalGrid();
    const auto widths = [&] {
        return QStringLiteral("captions %1, values %2, description %3")
            .arg(fields.RowHeaderWidth())
            .arg(fields.width() - fields.RowHeaderWidth())
            .arg(editor.HtmlFrame(1)->width());
    };
    // The room for values is what the caption column leaves of the grid: with a grid 300 wide and
    // captions of 150, 150 remain and pass the 140 asked for. The description beside it needs 180.
    EXPECT_TRUE(test::SpinUntil(
        [&] {
            return fields.width() - fields.RowHeaderWidth() >= 140
                && editor.HtmlFrame(1)->width() >= 180;
        },
        5000))
        << widths().toStdString();
}

// Checks the order and style of the buttons, then the two that change with the state: Remove,
// whose caption counts the edited products, and Paste, which depends on the clipboard.
TEST_P(ProductWindowTest, TheToolbarHasItsButtonsInOrderWithTheirGlyphs)
{
    Open();
    QToolBar* bar = Controller().Displayer()->BarManager()->MainBar();
    // From Refresh on: the list's column chooser comes first.
    QStringList order;
    // Separators are written as a bar, so the groups are compared together with the order in a
    // single text.
    for (QAction* action : bar->actions())
        order << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
    order = order.mid(order.indexOf(QStringLiteral("RefreshEntityButton")));
    EXPECT_EQ(order.join(u' '),
        QStringLiteral("RefreshEntityButton | InsertEntityButton EditEntityButton | "
                       "DeleteEntityButton RemoveFromCategory | ImportData | CopyData PasteData "
                       "CloneData"));
    // Glyph alone for Refresh, Copy, Paste and Clone; caption beside it for the rest.
    const struct {
        const char* name;
        Qt::ToolButtonStyle style;
    } buttons[] = {
        {"RefreshEntityButton", Qt::ToolButtonIconOnly},
        {"InsertEntityButton", Qt::ToolButtonTextBesideIcon},
        {"EditEntityButton", Qt::ToolButtonTextBesideIcon},
        {"DeleteEntityButton", Qt::ToolButtonTextBesideIcon},
        {"RemoveFromCategory", Qt::ToolButtonTextBesideIcon},
        {"ImportData", Qt::ToolButtonTextBesideIcon},
        {"CopyData", Qt::ToolButtonIconOnly},
        {"PasteData", Qt::ToolButtonIconOnly},
        {"CloneData", Qt::ToolButtonIconOnly},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        QAction* action = BarAction(QString::fromLatin1(b.name));
        ASSERT_NE(action, nullptr);
        EXPECT_FALSE(action->icon().isNull());
        // The style belongs to the tool button that the bar made for the action, not to the
        // action, so the widget is looked up through the bar.
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolButtonStyle(), b.style);
    }
    EXPECT_EQ(BarAction(QStringLiteral("CopyData"))->toolTip(), QStringLiteral("Copy"));
    for (QAction* button : {Window->Products()->ImageViewer()->ButtonUpload(),
             Window->Products()->ImageViewer()->ButtonSelect(),
             Window->Products()->ImageViewer()->ButtonRemove()})
        EXPECT_FALSE(button->icon().isNull()) << button->text().toStdString();

    // Remove's caption follows the selection; Paste the clipboard.
    SelectCategories({20});
    ASSERT_TRUE(test::SpinUntil([&] { return ListIds().size() >= 2; }, 10000));
    QAction* remove = BarAction(QStringLiteral("RemoveFromCategory"));
    // The clipboard is shared with whatever ran before, so a text without products is put there
    // first. Otherwise Paste could be enabled by an earlier test's copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("no products"));
    SelectProducts(ListIds().mid(0, 1));
    EXPECT_EQ(remove->text(), QStringLiteral("Remove"));
    EXPECT_EQ(
        remove->toolTip(), QStringLiteral("Remove product from selected category (Ctrl+Delete)"));
    EXPECT_FALSE(BarAction(QStringLiteral("PasteData"))->isEnabled());
    SelectProducts(ListIds().mid(0, 2));
    // The number appears from two products on; for a single one the caption stays plain, as
    // checked above. The tooltip changes with it.
    EXPECT_EQ(remove->text(), QStringLiteral("Remove (2)"));
    EXPECT_EQ(remove->toolTip(),
        QStringLiteral("Remove 2 products from selected category (Ctrl+Delete)"));
    // Copy shows a message when it is done. Its answer is prepared beforehand, as the trigger does
    // not return until the message is closed.
    AnswerModals({QStringLiteral("OK")}, nullptr);
    BarAction(QStringLiteral("CopyData"))->trigger();
    EXPECT_TRUE(BarAction(QStringLiteral("PasteData"))->isEnabled());
    // Another program takes the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("no products again"));
    // Waited for, because the change of the clipboard reaches the button as a signal and not
    // within the call that sets the text.
    EXPECT_TRUE(
        test::SpinUntil([&] { return !BarAction(QStringLiteral("PasteData"))->isEnabled(); }));
}

// Replaces the services for reports, stored SQL and add-ons by fakes that write down their calls,
// and checks what the product list asks of them when it opens and what it passes on for a
// selection.
TEST_P(ProductWindowTest, TheListOffersTheProductsReportsStoredSqlAndAddOnsOnItsSelection)
{
    test::FakeControllerServices services;
    // Registered before Open, because the window asks for its reports and toolbar additions while
    // it is being made. The calls checked below come from that moment.
    services.Register();
    // The real copy and paste stays.
    RegisterCopyPasteService();
    services.Reports = {QStringLiteral("Best Sellers"), QStringLiteral("Stock")};
    Open();
    EXPECT_EQ(services.Calls,
        (QStringList{QStringLiteral("reports of 1"), QStringLiteral("add-ons of 0"),
            QStringLiteral("stored SQL toolbar 1")}));
    EXPECT_EQ(services.Toolbar, &Controller());
    QToolBar* bar = Controller().Displayer()->BarManager()->MainBar();
    // Only the end of the bar is compared: what stands before Delete is covered by the toolbar
    // test, and here it matters that Reports comes after Clone and nothing follows it.
    const QString items = test::ShownItems(bar->actions());
    // Neither an export model nor a mass change of products: the wizard's
    // Export/Import stands for both.
    EXPECT_TRUE(
        items.endsWith(QStringLiteral("DeleteEntityButton RemoveFromCategory | ImportData | "
                                      "CopyData PasteData CloneData | Reports")))
        << items.toStdString();

    SelectCategories({20});
    ASSERT_TRUE(test::SpinUntil([&] { return ListIds().size() >= 2; }, 10000));
    const QList<int> two = ListIds().mid(0, 2);
    SelectProducts(two);
    // The lower id stands first. The selection reaches the report as one text, so for products 42
    // and 30 this expects "30,42".
    const QString ids = QStringLiteral("%1,%2")
                            .arg(std::min(two.at(0), two.at(1)))
                            .arg(std::max(two.at(0), two.at(1)));
    // Drops the calls made at opening, so that the one report call is all that the list contains
    // afterwards.
    services.Calls.clear();
    ASSERT_NE(Controller().ReportsMenu(), nullptr);
    EXPECT_EQ(test::MenuTexts(Controller().ReportsMenu()),
        (QStringList{QStringLiteral("Best Sellers"), QStringLiteral("Stock")}));
    Controller().ReportsMenu()->actions().at(1)->trigger();
    // The report's placeholder is filled with a whole IN condition and not just with the ids. A
    // report's SQL therefore has to leave the operator out.
    EXPECT_EQ(services.Calls,
        QStringList{QStringLiteral("show Stock /*PRODUCTS_ID_LIST*/=[ IN (%1) ]").arg(ids)});
    QString value;
    // Stored SQL gets the same selection by a parameter name, here as the bare ids without the IN
    // around them.
    EXPECT_TRUE(Controller().GetCustomSqlParamValue(QStringLiteral("prod.SelProd"), value));
    EXPECT_EQ(value, ids);
    EXPECT_TRUE(services.HasSelection());
}

// Double clicks two columns of the same row. The model column is the counter-check: it has to
// leave the General tab in front, so it is really the special column that makes the difference.
TEST_P(ProductWindowTest, ADoubleClickOnTheSpecialColumnOpensTheSpecialTab)
{
    Open();
    SelectCategories({20});
    ASSERT_TRUE(test::SpinUntil([&] { return ListIds().contains(42); }, 10000));
    SelectProducts({42});
    TEditorProduct& editor = *Controller().EditorProduct();
    TTbGridDBTableView& view = List();
    int row = -1;
    for (int r = 0; r < view.gridModel().rowCount(); ++r)
        if (view.gridModel().value(r, QStringLiteral("product_id")).toInt() == 42)
            row = r;
    ASSERT_GE(row, 0);
    const struct {
        const char* column;
        const char* tab;
    } cases[] = {{"model", "tsGeneral"}, {"have_specials", "tsSpecial"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        // Both rounds start from the General tab, so the result of one does not carry over into
        // the other.
        editor.PageControl()->setCurrentWidget(editor.Tab(QStringLiteral("tsGeneral")));
        const int column = view.GetColIdx(QString::fromLatin1(c.column));
        ASSERT_GE(column, 0);
        // The column may be hidden in the default layout. A hidden one has an empty rectangle, and
        // the click would land somewhere else.
        view.SetColumnVisible(view.Column(column), true);
        const QModelIndex cell = view.gridModel().index(row, column);
        // Scrolled to first, because the rectangle is in viewport coordinates and a cell outside
        // the viewport would put the click where no cell can take it.
        view.scrollTo(cell);
        const QPoint at = view.visualRect(cell).center();
        ASSERT_FALSE(view.visualRect(cell).isEmpty());
        DoubleClick(*view.viewport(), at);
        EXPECT_EQ(editor.PageControl()->currentWidget(), editor.Tab(QString::fromLatin1(c.tab)));
    }
}

// Edits the list's cells with the keys alone and checks after each cell that its value was posted,
// that the list shows it, and that the later refresh does not bring the old one back.
TEST_P(ProductWindowTest, ValuesTypedIntoTheListsCellsArePostedCellAfterCell)
{
    Open();
    SelectCategories({20});
    ASSERT_TRUE(test::SpinUntil([&] { return ListIds().contains(42); }, 10000));
    SelectProducts({42});
    TTbGridDBTableView& view = List();
    const QString name = QStringLiteral("name__langfield_id_1");
    // Looks for the row on each use, as a posted value can change the order of the list and a
    // refresh rebuilds its rows.
    auto rowOf42 = [&] {
        for (int r = 0; r < view.gridModel().rowCount(); ++r)
            if (view.gridModel().value(r, QStringLiteral("product_id")).toInt() == 42)
                return r;
        return -1;
    };
    // The in-place editor that has the focus (null when no cell is open).
    auto openCell = [&]() -> QWidget* {
        // The in-place editor is a child of the viewport, so a focus widget inside it is the open
        // cell. The list itself or the product editor does not count.
        QWidget* focus = QApplication::focusWidget();
        return focus && view.viewport()->isAncestorOf(focus) ? focus : nullptr;
    };
    auto stored = [&](const QString& AField) {
        return AField == name ? Scalar(QStringLiteral("SELECT name FROM oc_product_description "
                                                      "WHERE product_id = 42 AND language_id = 1"))
                              : Scalar(QStringLiteral("SELECT %1 FROM oc_product WHERE "
                                                      "product_id = 42")
                                           .arg(AField));
    };
    // Text and stored are kept apart because the server may give back another form of the same
    // value: "123.45" typed into the price comes back as "123.4500".
    struct TTyped {
        QString field;
        QString text;
        Qt::Key key;  // what ends the cell
        QString stored;
    };
    const struct {
        const char* keys;
        QList<TTyped> cells;
    } cases[] = {
        {"name, Enter",
            {{name, QStringLiteral("Renamed in the list"), Qt::Key_Return,
                QStringLiteral("Renamed in the list")}}},
        {"price, Tab, quantity, Enter",
            {{QStringLiteral("price"), QStringLiteral("123.45"), Qt::Key_Tab,
                 QStringLiteral("123.4500")},
                {QStringLiteral("quantity"), QStringLiteral("77"), Qt::Key_Return,
                    QStringLiteral("77")}}},
        {"model, Tab, SKU, Tab",
            {{QStringLiteral("model"), QStringLiteral("LIST-MODEL"), Qt::Key_Tab,
                 QStringLiteral("LIST-MODEL")},
                {QStringLiteral("sku"), QStringLiteral("LIST-SKU"), Qt::Key_Tab,
                    QStringLiteral("LIST-SKU")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const int row = rowOf42();
        ASSERT_GE(row, 0);
        // The first cell opens with a double click, each further one by the key before it.
        const int first = view.GetColIdx(c.cells.first().field);
        ASSERT_GE(first, 0);
        const QModelIndex cell = view.gridModel().index(row, first);
        view.scrollTo(cell);
        DoubleClick(*view.viewport(), view.visualRect(cell).center());
        for (const TTyped& typed : c.cells) {
            SCOPED_TRACE(typed.field.toStdString());
            // For the first cell this confirms the double click; for later ones it confirms that
            // Tab moved on to the expected column. A change of the column order would show up
            // here.
            ASSERT_EQ(view.currentIndex().column(), view.GetColIdx(typed.field));
            QWidget* editor = openCell();
            ASSERT_NE(editor, nullptr);
            // Selects the old content, so the typed text replaces it. Without this the keys would
            // be added to the value that is already there.
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, typed.text);
            QTest::keyClick(editor, typed.key);
            // Enter closes the cell once the typing is handed over; Tab opens the next one.
            EXPECT_TRUE(test::SpinUntil([&] {
                // After Tab another column has to be current with its cell open; after Enter no
                // cell may be open. Both mean that the value has left the cell, which is why the
                // server is read only after this.
                return typed.key == Qt::Key_Tab
                    ? view.currentIndex().column() != view.GetColIdx(typed.field) && openCell()
                    : !view.IsEditingCell();
            }));
            EXPECT_EQ(stored(typed.field), typed.stored);
            // The list shows what was typed, not the old value.
            EXPECT_TRUE(Same(view.gridModel().value(rowOf42(), typed.field), typed.stored))
                << view.gridModel().value(rowOf42(), typed.field).toString().toStdString();
        }
        // Tab opened the next cell; Escape closes it (nothing waits to be posted).
        if (QWidget* editor = openCell())
            QTest::keyClick(editor, Qt::Key_Escape);
        // The notice of the post reads the list again: the values stay.
        EXPECT_TRUE(test::SpinUntil([&] {
            // Without a pending refresh the list shows data read after the post. Comparing with
            // the server then proves that the typed value survived the reload.
            return !Controller().Displayer()->IsDelayedRefreshPending()
                && Same(view.gridModel().value(rowOf42(), c.cells.last().field),
                    stored(c.cells.last().field));
        }));
        // The list posts its cells by itself, so the product editor must not be left with a change
        // that still waits for a save.
        EXPECT_FALSE(Controller().EditorProduct()->Modified());
    }
    // A key typed in the list searches it: no cell opens to take it.
    const QString model = stored(QStringLiteral("model"));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_X);
    EXPECT_FALSE(view.IsEditingCell());
    EXPECT_EQ(stored(QStringLiteral("model")), model);
}

// Takes the panel through upload, select, drop and remove for two products at once. The file names
// and folders on disk are real, in temporary directories, with a transfer service that copies
// locally.
TEST_P(ProductWindowTest, TheImagePanelSetsTheMainPictureOfEveryEditedProduct)
{
    QTemporaryDir images;
    ASSERT_TRUE(images.isValid());
    Profile->SetCustomSetting(QStringLiteral("LocalImageFolder"), images.path());
    // Set before the window opens and after the folder setting, which tells where pictures of the
    // shop are kept. It is taken out again at the end, as the folders go away with this test.
    SetImageTransferService(std::make_shared<TLocalImageTransfer>());
    QTemporaryDir local;
    const auto picture = [&local](const QString& AName) {
        QImage image(12, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        // A real picture file is written, because a dropped file is accepted only as a picture and
        // an empty file with the right ending might not pass.
        const QString file = local.filePath(AName);
        EXPECT_TRUE(image.save(file));
        return file;
    };
    QDir(images.path()).mkpath(QStringLiteral("catalog/demo"));
    const QString shopPicture = images.filePath(QStringLiteral("catalog/demo/shelf.png"));
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(shopPicture));

    Open();
    SelectCategories({20});
    ASSERT_TRUE(
        test::SpinUntil([&] { return ListIds().contains(42) && ListIds().contains(30); }, 10000));
    SelectProducts({42, 30});
    TOcImageViewer& viewer = *Controller().ImageViewer();
    for (QAction* button : {viewer.ButtonUpload(), viewer.ButtonSelect(), viewer.ButtonRemove()}) {
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(button->isEnabled());
    }
    const auto images4230 = [this] {
        // Descending ids put 42 before 30. GROUP_CONCAT leaves out NULL values, so they are
        // replaced by a word; a product without a picture row value would otherwise vanish from
        // the text.
        return Scalar(
            QStringLiteral("SELECT GROUP_CONCAT(IFNULL(image, 'NULL') ORDER BY "
                           "product_id DESC) FROM oc_product WHERE product_id IN (42, 30)"));
    };
    const QString upload = picture(QStringLiteral("upload.png"));
    // The answers are used one after the other: the upload takes the first file, the selection the
    // second. The second one lies inside the shop's image folder, the first does not.
    Questions().openFiles = {upload, shopPicture};

    viewer.ButtonUpload()->trigger();
    EXPECT_EQ(
        images4230(), QStringLiteral("catalog/product/upload.png,catalog/product/upload.png"));
    // The upload has to copy the file as well as set the path. The path alone would name a picture
    // that the shop does not have.
    EXPECT_TRUE(QFileInfo::exists(images.filePath(QStringLiteral("catalog/product/upload.png"))));

    viewer.ButtonSelect()->trigger();
    // A picture chosen from within the image folder keeps its place: the stored path is the one
    // relative to that folder, and not a new one under catalog/product.
    EXPECT_EQ(images4230(), QStringLiteral("catalog/demo/shelf.png,catalog/demo/shelf.png"));
    const auto choosers = Questions().asked(QStringLiteral("PickOpenFile"));
    ASSERT_EQ(choosers.size(), 2);
    EXPECT_EQ(choosers.at(0).arguments.value(0), QStringLiteral("Upload Picture"));
    EXPECT_EQ(choosers.at(1).arguments.value(0), QStringLiteral("Select Picture"));

    // Of several dropped files only the first counts, and only as a picture.
    const QString notes = local.filePath(QStringLiteral("notes.txt"));
    QFile(notes).open(QIODevice::WriteOnly);
    // The text file comes first, so the drop is refused as a whole. The picture behind it must not
    // be taken in its place, and the stored paths stay as they were.
    viewer.OnFilesDropped({notes, picture(QStringLiteral("second.png"))});
    EXPECT_EQ(images4230(), QStringLiteral("catalog/demo/shelf.png,catalog/demo/shelf.png"));
    viewer.OnFilesDropped(
        {picture(QStringLiteral("first.png")), picture(QStringLiteral("other.png"))});
    EXPECT_EQ(images4230(), QStringLiteral("catalog/product/first.png,catalog/product/first.png"));

    viewer.ButtonRemove()->trigger();
    // Two empty values joined by a comma. Removing stores an empty text; a NULL would show up here
    // as the word put in by the query.
    EXPECT_EQ(images4230(), QStringLiteral(","));
    SetImageTransferService(nullptr);
}

// Copies product 42, changes the category in the tree and pastes, then clones in another category.
// The new products are recognized by their ids, which follow the highest one counted at the start.
TEST_P(ProductWindowTest, CopyAndPasteMakeANewProductInTheTreesCategories)
{
    Open();
    SelectCategories({20});
    ASSERT_TRUE(test::SpinUntil([&] { return ListIds().contains(42); }, 10000));
    SelectProducts({42});
    const int before = Scalar(QStringLiteral("SELECT MAX(product_id) FROM oc_product")).toInt();
    ASSERT_NE(BarAction(QStringLiteral("CopyData")), nullptr);
    AnswerModals({QStringLiteral("OK")}, nullptr);
    BarAction(QStringLiteral("CopyData"))->trigger();
    SelectCategories({24});
    BarAction(QStringLiteral("PasteData"))->trigger();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MAX(product_id) FROM oc_product")).toInt(), before + 1);
    // Product 42 starts in 20 and 28. The paste keeps these links and adds 24, the category chosen
    // in the tree at that moment.
    EXPECT_EQ(CategoriesOf(before + 1), QStringLiteral("20,24,28"));
    EXPECT_EQ(
        Scalar(
            QStringLiteral("SELECT model FROM oc_product WHERE product_id = %1").arg(before + 1)),
        QStringLiteral("Product 15"));

    // Clone: a copy and a paste in one go, into the tree's category too.
    SelectCategories({28});
    // The tree was on category 24, so the list has to show 42 again before it can be selected as
    // the source of the clone.
    ASSERT_TRUE(test::SpinUntil([&] { return ListIds().contains(42); }, 10000));
    SelectProducts({42});
    AnswerModals({QStringLiteral("OK")}, nullptr);
    BarAction(QStringLiteral("CloneData"))->trigger();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MAX(product_id) FROM oc_product")).toInt(), before + 2);
    // The clone is made while category 28 is chosen, which product 42 is in already. The link is
    // there once, and 24 from the paste before does not appear, as the source is 42 and not its
    // copy.
    EXPECT_EQ(CategoriesOf(before + 2), QStringLiteral("20,28"));
}

// Creates two categories with typed keys, one saved by the shortcut and one by the button, and
// checks the texts of both languages, the selection in the tree and the editor after each.
TEST_P(ProductWindowTest, ANewCategoryInTwoLanguagesIsSavedAndStaysSelected)
{
    AddGerman();
    Open();
    TControllerCategory& categories = *Categories();
    TEditorCategory& editor = *categories.EditorCategory();
    const int before = Scalar(QStringLiteral("SELECT MAX(category_id) FROM oc_category")).toInt();
    // Once saved with Ctrl+S, once with Apply.
    const struct {
        const char* save;
        const char* name;
        const char* german;
    } cases[] = {{"Ctrl+S", "Gadgets", "Technik"}, {"Apply", "Gifts for Kids", "Kindergeschenke"}};
    int expected = before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.save);
        // The new record counts as modified from the start, before anything is typed, so it can be
        // posted or cancelled straight away.
        Click(*categories.Displayer(), QStringLiteral("InsertEntityButton"));
        ASSERT_TRUE(editor.Modified());
        const QString name = QString::fromUtf8(c.name);
        const QString german = QString::fromUtf8(c.german);
        test::TypeKeysIntoRow(editor.MainFrame(1), QStringLiteral("name"), name);
        test::TypeKeysIntoRow(editor.MainFrame(1), QStringLiteral("meta_title"), name);
        test::TypeKeysIntoRow(editor.MainFrame(2), QStringLiteral("name"), german);
        QWidget* last =
            test::TypeKeysIntoRow(editor.MainFrame(2), QStringLiteral("meta_title"), german);
        ASSERT_NE(last, nullptr);
        // The shortcut is sent while the last cell is still open, so the save has to take its text
        // along. On the other way Tab closes the cell first, and the panel with the button is
        // waited for before the click.
        if (QLatin1String(c.save) == QLatin1String("Ctrl+S")) {
            QTest::keyClick(last, Qt::Key_S, Qt::ControlModifier);
        } else {
            QTest::keyClick(last, Qt::Key_Tab);
            ASSERT_TRUE(test::SpinUntil([&] { return editor.FramePostChanges()->isVisible(); }));
            QTest::mouseClick(editor.FramePostChanges()->bbPost(), Qt::LeftButton);
        }
        // Ids are given in ascending order, so the first category gets one more than the highest
        // id before, and the second two more.
        ++expected;
        EXPECT_FALSE(editor.Modified());
        // Name and title of both languages in one text, ordered by language:
        // "Gadgets/Gadgets,Technik/Technik" in the first round. A text saved under the wrong
        // language would change it.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(name, '/', meta_title ORDER BY "
                                        "language_id) FROM oc_category_description WHERE "
                                        "category_id = %1")
                             .arg(expected)),
            name + QLatin1Char('/') + name + QLatin1Char(',') + german + QLatin1Char('/') + german);
        // The tree shows the new category, selected, and the editor keeps it.
        EXPECT_TRUE(test::SpinUntil([&] {
            return Tree().TreeModel().findKey(expected).isValid()
                && SelectedNodes() == QList<int>{expected}
            && Tree().FocusedKey().toInt() == expected;
        })) << SelectedNodes().size();
        // The editor switches from an unsaved record to the saved one with its real id. Edit and
        // Delete depend on that, so they are checked to be enabled now.
        EXPECT_EQ(editor.IdList(), QList<int>{expected});
        EXPECT_TRUE(categories.BarButtonEdit()->isEnabled());
        EXPECT_TRUE(categories.BarButtonDelete()->isEnabled());
        TVGRow* row = editor.MainFrame(1)->GetRowByFieldName(QStringLiteral("name"));
        EXPECT_EQ(editor.MainFrame(1)->VerticalGrid()->Value(*row).toString(), name);
    }
}

// Types a new product while category 33 is chosen and follows it from the post into the tables,
// the list, the editor and the tree's count.
TEST_P(ProductWindowTest, ANewProductLandsInTheChosenCategoryAndStaysSelected)
{
    AddGerman();
    Open();
    // Cameras, with its two products.
    test::SelectTreeNodes(Tree(), {33});
    // The starting number is fixed at two, because the end of the test expects three in the list
    // and in the tree.
    ASSERT_TRUE(test::SpinUntil([&] { return ListIds().size() == 2; }, 10000)) << ListIds().size();
    Click(*Controller().Displayer(), QStringLiteral("InsertEntityButton"));
    TEditorProduct& editor = *Controller().EditorProduct();
    ASSERT_TRUE(editor.Modified());
    test::TypeKeysIntoRow(
        editor.LanguageFrame(1), QStringLiteral("name"), QStringLiteral("Pocket Camera"));
    test::TypeKeysIntoRow(editor.DataFrame(), QStringLiteral("model"), QStringLiteral("PC-1"));
    QWidget* price =
        test::TypeKeysIntoRow(editor.DataFrame(), QStringLiteral("price"), QStringLiteral("49.9"));
    ASSERT_NE(price, nullptr);
    // Sent with the price cell still open. The price read back below shows that the text of the
    // last cell was saved too.
    QTest::keyClick(price, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(editor.Modified()) << editor.LastPostError().toStdString();
    // The id is not known in advance, so the product is found by its model, which no other product
    // has. A failed save gives 0 and stops the test here.
    const int id =
        Scalar(QStringLiteral("SELECT product_id FROM oc_product WHERE model = 'PC-1'")).toInt();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT price FROM oc_product WHERE product_id = %1").arg(id))
                  .toDouble(),
        49.9);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(category_id) FROM "
                                    "oc_product_to_category WHERE product_id = %1")
                         .arg(id)),
        QStringLiteral("33"));
    // The meta title nobody typed follows the name ("New Product" would be
    // the page's title in the storefront); the German row takes the English
    // texts.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(language_id, ':', name, '/', meta_title "
                                    "ORDER BY language_id) FROM oc_product_description WHERE "
                                    "product_id = %1")
                         .arg(id)),
        QStringLiteral("1:Pocket Camera/Pocket Camera,2:Pocket Camera/Pocket Camera"));
    // Listed under Cameras, selected, and in the editor.
    EXPECT_TRUE(test::SpinUntil([&] {
        // List and selection are waited for together, since the new row can only be selected after
        // the list has been read again.
        return ListIds().size() == 3 && SelectedListIds() == QList<int>{id};
    })) << ListIds().size()
        << " listed, " << SelectedListIds().size() << " selected";
    EXPECT_EQ(Controller().Editor()->IdList().Ids(), TIntList{id});
    EXPECT_TRUE(Controller().BarButtonEdit()->isEnabled());
    EXPECT_TRUE(Controller().BarButtonDelete()->isEnabled());
    // Saving the product must not move the tree away from the category it was made in, or the list
    // would change under the new row.
    EXPECT_EQ(SelectedNodes(), QList<int>{33});
    // The tree counts it.
    EXPECT_TRUE(test::SpinUntil(
        [&] { return Categories()->DisplayerCategories()->ProductCount(33) == 3; }, 10000));
}

// Compares the headings of both editor panes in English, switches the shop to German and compares
// them again. In between, the rebuilt window must not show a heading of the old language.
TEST_P(ProductWindowTest, ThePaneHeadingsFollowASwitchOfTheShopLanguage)
{
    AddGerman();
    // Each category gets a German name made of the English one and " DE", so the language of a
    // heading can be told from its ending. The products get the same below.
    Shop.exec(QStringLiteral("INSERT INTO oc_category_description (category_id, language_id, "
                             "name, description, meta_title, meta_description, meta_keyword) "
                             "SELECT category_id, 2, CONCAT(name, ' DE'), '', '', '', '' FROM "
                             "oc_category_description WHERE language_id = 1"));
    Shop.exec(QStringLiteral("INSERT INTO oc_product_description (product_id, language_id, name, "
                             "description, tag, meta_title, meta_description, meta_keyword) "
                             "SELECT product_id, 2, CONCAT(name, ' DE'), '', '', '', '', '' FROM "
                             "oc_product_description WHERE language_id = 1"));
    // A product of Desktops whose name is plain text.
    const int product = Scalar(
        QStringLiteral(
            "SELECT MIN(c.product_id) FROM oc_product_to_category c JOIN oc_product_description d "
            "ON d.product_id = c.product_id AND d.language_id = 1 WHERE c.category_id = 20 AND "
            "d.name NOT LIKE '%&%'"))
                            .toInt();
    const QString name = Scalar(QStringLiteral("SELECT name FROM oc_product_description WHERE "
                                               "product_id = %1 AND language_id = 1")
                                    .arg(product));
    Open();
    // Puts category and product into their editors, before and again after the switch. The ASSERT
    // macros leave only the lambda, so it is called through ASSERT_NO_FATAL_FAILURE, which stops
    // the test as well.
    auto choose = [&] {
        test::SelectTreeNodes(Tree(), {20});
        ASSERT_TRUE(test::SpinUntil([&] { return ListIds().contains(product); }, 10000));
        test::SelectGridRows(List(), QStringLiteral("product_id"), {product});
        ASSERT_TRUE(
            test::WaitForIds([&] { return Controller().Editor()->IdList().Ids(); }, {product}));
    };
    ASSERT_NO_FATAL_FAILURE(choose());
    auto headings = [&] {
        return QStringList{
            Window->dpCategoryEditor->windowTitle(), Window->dpEditor->windowTitle()};
    };
    const QStringList english{
        QStringLiteral("Edit - \"Desktops\""), QStringLiteral("Edit - \"") + name + u'"'};
    ASSERT_TRUE(test::SpinUntil([&] { return headings() == english; }))
        << headings().join(u" | ").toStdString();
    // A name the shop keeps with a character reference reads as the owner typed it.
    test::SelectTreeNodes(Tree(), {24});
    EXPECT_TRUE(test::SpinUntil([&] {
        return headings().first() == QStringLiteral("Edit - \"Phones & PDAs\"");
    })) << headings().first().toStdString();
    // The look at category 24 moved the tree, so the first state is restored. The switch then
    // starts from known English headings in both panes.
    ASSERT_NO_FATAL_FAILURE(choose());
    ASSERT_TRUE(test::SpinUntil([&] { return headings() == english; }));

    // The owner switches the shop language: the window is made again in German.
    QPointer<TControllerProduct> before = Window->Products();
    Profile->SetIntegerSettings(QStringLiteral("CurrentLanguage"), 2);
    Core->ReconnectMainConnection({});
    // The old controller has to be gone and a new one made. Testing only for a controller would be
    // met by the old one before the switch has begun.
    ASSERT_TRUE(test::SpinUntil([&] { return !before && Window->Products(); }));
    // No pane keeps the heading of a record it no longer edits.
    QApplication::processEvents();
    // Right after the rebuild a pane may be empty or already have a record, so its neutral heading
    // and a German one are both accepted. An English record's heading matches neither.
    for (const QString& heading : headings())
        EXPECT_TRUE(heading == QStringLiteral("Editor Categories")
            || heading == QStringLiteral("Edit Product")
            || heading.endsWith(QStringLiteral(" DE\"")))
            << heading.toStdString();
    ASSERT_NO_FATAL_FAILURE(choose());
    const QStringList german{QStringLiteral("Edit - \"Desktops DE\""),
        QStringLiteral("Edit - \"") + name + QStringLiteral(" DE\"")};
    EXPECT_TRUE(test::SpinUntil([&] { return headings() == german; }))
        << headings().join(u" | ").toStdString();
}

// Types texts around the column limits into both editors and saves with the shortcut. A text that
// is too long must be refused with the limit in the message, and the stored value has to stay
// untouched instead of being cut.
TEST_P(ProductWindowTest, ATextLongerThanItsColumnIsRefusedWithTheLimitAndNothingIsCut)
{
    const int other = EditProduct42BesideAnother();
    ASSERT_NE(other, 0);
    // Switches the description to its source editor, so that this test has no browser page to wait
    // for when it saves.
    ManagerSettings().SetBooleanSettings(QStringLiteral("g_s_RAW_HTML_EditMode"), true);
    TEditorProduct& product = *Controller().EditorProduct();
    TEditorCategory& category = *Categories()->EditorCategory();
    auto stored = [&](const QString& ASql) { return Scalar(ASql); };
    const QString name42 = QStringLiteral(
        "SELECT name FROM oc_product_description WHERE product_id = 42 AND language_id = 1");
    const QString model42 = QStringLiteral("SELECT model FROM oc_product WHERE product_id = 42");
    const QString title20 = QStringLiteral("SELECT meta_title FROM oc_category_description WHERE "
                                           "category_id = 20 AND language_id = 1");
    // Words of five letters and a blank, ALength characters in all.
    auto words = [](int ALength) {
        // Repeats a six-letter unit often enough and cuts it: for 405 that is 68 units with 408
        // characters, cut to 405. The spaces make it look like ordinary text and not like one long
        // word.
        QString text = QStringLiteral("Wordy ").repeated(ALength / 6 + 1).left(ALength);
        // A length that can be divided by six, such as 300, ends in the blank. It is replaced,
        // because a blank at the end could be trimmed and the count would be off by one.
        if (text.endsWith(u' '))
            text[text.size() - 1] = u'x';
        return text;
    };
    // The third case shows that the stored form counts: 245 characters and the 6 added ones make
    // 251, which would fit. Stored, the & takes 4 more and the two angle brackets 3 more each, so
    // 261 are needed and the text is refused.
    const struct {
        const char* text;
        bool category;  // the category editor's General tab, else the product editor
        const char* field;
        QString typed;
        QString limit;  // the refusal names it; empty: saved whole
        QString sql;
    } cases[] = {
        {"a name of 405 characters", false, "name", words(405),
            QStringLiteral("at most 255 characters; this text has 405"), name42},
        {"a name of exactly 255 characters", false, "name", words(255), QString(), name42},
        {"a name that the shop's escaping makes too long", false, "name",
            words(245) + QStringLiteral(" & <b>"),
            QStringLiteral("at most 255 characters; this text has 261 as the shop stores it"),
            name42},
        {"a model of 70 characters", false, "model", words(70),
            QStringLiteral("at most 64 characters; this text has 70"), model42},
        {"a category's meta title of 300 characters", true, "meta_title", words(300),
            QStringLiteral("at most 255 characters; this text has 300"), title20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both editors are used through their common base, so the checks below are written once.
        // The cast gives the two branches of the condition one type.
        TEditorBrantle& editor = c.category ? static_cast<TEditorBrantle&>(category) : product;
        if (c.category) {
            ASSERT_TRUE(test::WaitForIds([&] { return category.IdList(); }, {20}));
        }
        // The model sits in the frame of the product's data and the name in the frame of its
        // language, so the field decides which grid is typed into.
        TFrameSharedEditorVerticalGridBrantle* frame = c.category ? category.MainFrame(1)
            : QLatin1String(c.field) == QLatin1String("model")    ? product.DataFrame()
                                                                  : product.LanguageFrame(1);
        const QString before = stored(c.sql);
        QWidget* cell = test::TypeKeysIntoRow(frame, QLatin1String(c.field), c.typed);
        ASSERT_NE(cell, nullptr);
        QTest::keyClick(cell, Qt::Key_S, Qt::ControlModifier);
        // An empty limit marks the case that has to be saved: exactly 255 characters are still
        // allowed, so the boundary itself is covered and not just the values beyond it.
        if (c.limit.isEmpty()) {
            EXPECT_FALSE(editor.Modified());
            EXPECT_EQ(stored(c.sql), c.typed);
            continue;
        }
        // Refused before anything is written, the row marked, the limit said.
        EXPECT_TRUE(editor.Modified());
        EXPECT_EQ(stored(c.sql), before);
        EXPECT_TRUE(frame->IsHighlighted(QLatin1String(c.field)));
        EXPECT_TRUE(editor.PageControl()->LastErrorMessage().contains(c.limit))
            << editor.PageControl()->LastErrorMessage().toStdString();
        // The refused text is still in the editor. It is dropped here, so that the next case
        // starts from an unmodified record.
        editor.CancelChanges();
    }

    // Several products at once: a text typed for all of them must fit too.
    SelectProducts({42, other});
    // One character over the limit of 64, typed for two products together. The check has to work
    // on the typed text as such, not on a single product's record.
    QWidget* cell = test::TypeKeysIntoRow(product.DataFrame(), QStringLiteral("model"), words(65));
    ASSERT_NE(cell, nullptr);
    QTest::keyClick(cell, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(product.Modified());
    EXPECT_TRUE(product.PageControl()->LastErrorMessage().contains(
        QStringLiteral("at most 64 characters; this text has 65")))
        << product.PageControl()->LastErrorMessage().toStdString();
    // Looks at the length of the stored model only: 65 would mean that the refused text was
    // written after all.
    EXPECT_NE(stored(model42).size(), 65);
}

// Runs every test of the fixture on both schemas. The function below gives the two runs readable
// names; googletest accepts only letters, digits and underscores in them, so a version with dots
// could not be used.
INSTANTIATE_TEST_SUITE_P(BothFixtures, ProductWindowTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace
}  // namespace tb::uitest
