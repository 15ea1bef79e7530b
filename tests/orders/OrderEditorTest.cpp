// The order editor offscreen on both shop schemas, in a bare window with the
// older entity controller over the order list model and the order edit model
// on the test server: lines added through the real product search (the same
// choice raising the line), shown as a tree whose lines with options
// expand, and saved; the required rows and the order without lines that
// block a save; a customer chosen with its default address, a country and
// zone from their dialog with their names; the shipping and
// payment rows without the bridge.
#include "orders/OrderEdit.h"
#include "ui/UiTestSupport.h"

#include "app/BalloonHint.h"
#include "app/JvDesktopAlertEx.h"
#include "catalog/CountryAndZone.h"
#include "catalog/OldEntityPanel.h"
#include "orders/OrderWindows.h"
#include "orders/SearchProductForOrder.h"
#include "platform/grid/GridView.h"
#include "shopmodel/OrderEditModel.h"
#include "shopmodel/OrderModel.h"
#include "support/AllowAllUserAccess.h"
#include "support/OrderSeeds.h"
#include "support/WaitUntil.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeView>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

using namespace Qt::Literals::StringLiterals;

using TOrderEditorTestController =
    TOldEntityController<TModelOrderEntity, TModelEditOrder, TFrameOrderEdit>;

// The editor as the orders window holds it: a list of orders and its editor.
class TfmOrderEditorTestHost : public TfmSharedChild {
    Q_OBJECT

public:
    // The ids are kept until CreateControllers runs, which filters the list by them. The dock
    // panels are built here because the controllers need their widgets.
    explicit TfmOrderEditorTestHost(QList<int> AIds)
        : TfmSharedChild(nullptr, u"Orders"_s), Ids(std::move(AIds))
    {
        setObjectName(u"fmOrderEditorTestHost"_s);
        dpList = AddDockPanel(u"dpOrders"_s, u"Orders"_s);
        dpEditor = AddDockPanel(u"dpEditOrders"_s, u"Editor"_s, Qt::RightDockWidgetArea);
    }
    QDockWidget* dpList;
    QDockWidget* dpEditor;
    QList<int> Ids;
    // OwnController takes the objects over, so these pointers just observe them and become null
    // when the objects are destroyed.
    QPointer<TOldEntityPanel> Panel;
    QPointer<TOrderEditorTestController> Controller;

protected:
    void CreateControllers() override
    {
        // The panel comes first: the controller is created on the panel's info, and the panel is
        // wired to the controller once that exists.
        Panel = OwnController(std::make_unique<TOldEntityPanel>(dpList->widget(), u"Orders"_s,
            u"Add New"_s, QList<TOldGridColumn>{{u"order_id"_s, u"Order ID"_s}}));
        Controller = OwnController(std::make_unique<TOrderEditorTestController>(this));
        Controller->CreateController(Panel->Info(this, dpEditor->widget()));
        Panel->Wire(Controller, u"New Order"_s);
        // With no scroll interval the editor follows the focused row without a pause that the
        // tests would have to wait out.
        Controller->Model().SetScrollInterval(0);
        // The filter is filled before the first Refresh, so the list starts with the orders the
        // test asked for.
        for (int id : Ids)
            Controller->Model().FilterById().Add(id);
        Controller->Refresh(true);
    }
};

// The fixture seeds orders straight into the database, opens the host window over them and reaches
// the controller and model through Host. Seeding comes before Open, because the ids are handed to
// the window when it is created.
class OrderEditorTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        test::RegisterAllowAllUserAccess();
        Shop.exec(u"SET SESSION sql_mode = ''"_s);
    }
    void TearDown() override
    {
        // The window goes while the shop still exists, since its models work on that shop. The
        // alerts and hints below are shared by the whole process and would otherwise show up in
        // the next test.
        delete Window.data();
        // The notices of added products close by themselves only later.
        for (TJvDesktopAlertEx* alert : TJvDesktopAlertEx::ShownAlerts())
            delete alert;
        THintController::Instance().CloseAll();
        ShopTest::TearDown();
    }
    // Collects the texts of the alerts still on screen, so it has to be read before they close by
    // themselves.
    static QStringList Notices()
    {
        QStringList texts;
        for (TJvDesktopAlertEx* alert : TJvDesktopAlertEx::ShownAlerts())
            texts << alert->MessageText();
        return texts;
    }

    int Seed(QList<test::SeedOrderLine> ALines)
    {
        test::SeedOrder order;
        order.lines = std::move(ALines);
        // The totals are the same whatever lines are given. They fit one line of 101 with 5
        // shipping: 20% of 106 is 21.2. An order seeded without lines keeps these totals too, so
        // it differs from a normal one in its lines alone.
        order.totals = test::StorefrontTotals(101, 5, {{u"VAT (20%)"_s, 21.2}});
        return test::SeedOrderRows(Shop, order);
    }
    // Name and model are derived from the id, so product 40 becomes "Product 40" with model "M40".
    // The line has no options, which is why it shows no children in the tree.
    static test::SeedOrderLine Line(int AProduct, int AQuantity, double APrice)
    {
        test::SeedOrderLine line;
        line.productId = AProduct;
        line.name = u"Product %1"_s.arg(AProduct);
        line.model = u"M%1"_s.arg(AProduct);
        line.quantity = AQuantity;
        line.price = APrice;
        return line;
    }
    // The window over the orders, the first one in the editor.
    TFrameOrderEdit* Open(const QList<int>& AIds)
    {
        auto* window = TfmChildBase::Create<TfmOrderEditorTestHost>(Ui, AIds);
        Window = window;
        window->resize(1300, 800);
        window->show();
        Host = window;
        // The editor is ready when the controller exists, an order is current, no record change is
        // pending and the "no selected record" page is gone. Checking less would let a test type
        // into an editor that is about to be filled again.
        EXPECT_TRUE(test::SpinUntil([&] {
            return window->Controller && window->Controller->ControllerModel()->CurrentID() > 0
                && !window->Controller->ControllerModel()->RecordChangePending()
                && !window->Controller->Frame()->ShowNoSelectedRecordPage();
        }));
        return window->Controller->Frame();
    }
    TOrderEditorTestController& Controller() { return *Host->Controller; }
    TModelOrderEntity& Model() { return Controller().Model(); }
    static void Type(QLineEdit* AEdit, const QString& AText)
    {
        ASSERT_NE(AEdit, nullptr);
        AEdit->setFocus();
        AEdit->selectAll();
        QTest::keyClick(AEdit, Qt::Key_Delete);
        // An empty text leaves the field as the Delete key left it, which makes Type usable for
        // clearing a field too.
        if (!AText.isEmpty())
            QTest::keyClicks(AEdit, AText);
    }
    int Int(const QString& ASql) { return Shop.scalar(ASql).toInt(); }
    QString Text(const QString& ASql) { return Shop.scalar(ASql).toString(); }

    // Answers the product search when it opens: the product found by the
    // text, with the value of its one required option (product 30: a select).
    static void AnswerSearch(const QString& AText, int AProduct, const QString& AOption)
    {
        // The caller triggers the action after this function has returned, and the action blocks
        // in the modal search. The timer therefore lives on qApp, and the lambda copies its
        // arguments, because references to them would be dead by then.
        auto* timer = new QTimer(qApp);
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [=] {
            auto* dialog =
                qobject_cast<TfmSearchProductForOrder*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // Stopped before anything else, because SpinUntil below lets events run and another
            // tick would enter this handler again.
            timer->stop();
            timer->deleteLater();
            dialog->tmrFocusedProduct.setInterval(1);
            dialog->edSearch()->setText(AText);
            dialog->btnFind()->click();
            // The options follow the focused product with a delay. Setting the option cell before
            // they belong to AProduct would change the options of another product or none at all.
            EXPECT_TRUE(test::SpinUntil([&] { return dialog->OptionsProductID() == AProduct; }));
            if (!AOption.isEmpty())
                dialog->SetOptionCell(0, AOption);
            dialog->bbOk()->click();
        });
        timer->start();
    }

    QPointer<QWidget> Window;
    QPointer<TfmOrderEditorTestHost> Host;
};

TEST_P(OrderEditorTest, LinesComeFromTheProductSearchAndAreSavedWithTheirOptions)
{
    const int id = Seed({Line(40, 1, 101)});
    // The stock is read before anything is added, so the checks at the end compare with this
    // number and not with a fixed one from the sample data.
    const int stock30 = Int(u"SELECT quantity FROM oc_product WHERE product_id = 30"_s);
    TFrameOrderEdit* f = Open({id});
    f->PageControl()->setCurrentWidget(f->ProductsTab());
    QTreeView* tree = f->ProductsView();
    ASSERT_EQ(tree->model()->rowCount(), 1);
    EXPECT_FALSE(tree->model()->hasChildren(tree->model()->index(0, 0)));

    // Product 30 with select value 16, twice: one line of two.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // Must be armed before the trigger, which does not return until the search is closed.
        AnswerSearch(u"canon eos"_s, 30, u"16"_s);
        f->acAddProduct()->trigger();
        // Two rows in both rounds: the first adds the line, the second finds the same product with
        // the same option and raises its quantity. Column 3 therefore shows 1 and then 2.
        ASSERT_EQ(tree->model()->rowCount(), 2);
        const QModelIndex line = tree->model()->index(1, 0);
        EXPECT_EQ(tree->model()->index(1, 3).data().toInt(), round);
        // The options are child rows of the product line, written as name and value with a colon
        // between them.
        ASSERT_TRUE(tree->model()->hasChildren(line));
        EXPECT_TRUE(tree->model()->index(0, 0, line).data().toString().contains(u": "_s));
        EXPECT_TRUE(tree->model()->index(1, 0).data(Qt::FontRole).value<QFont>().bold());
        EXPECT_TRUE(tree->model()->index(0, 0, line).data(Qt::FontRole).value<QFont>().italic());
    }
    // Only the new line is announced.
    const QStringList notices = Notices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().endsWith(u"\" was added to order"_s))
        << notices.first().toStdString();
    // The quantity typed in the grid: 0 becomes 1.
    const QModelIndex quantity = tree->model()->index(1, 3);
    tree->setCurrentIndex(quantity);
    tree->edit(quantity);
    // Lets the view finish opening its cell editor before the line edit is looked up among the
    // tree's children.
    QApplication::processEvents();
    auto* editor = tree->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, u"0"_s);
    // Return commits the cell. The quantity was 2 after the two rounds, so the 1 awaited below
    // cannot be a value left from before.
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(test::SpinUntil([&] { return tree->model()->index(1, 3).data().toInt() == 1; }));

    ASSERT_TRUE(f->GetCanSave());
    ASSERT_TRUE(Controller().ApplyChanges());
    // With no row found, value(0) gives an empty list, so the size check stops the test before a
    // column is read.
    const QStringList line =
        Shop.connection()
            .rows(u"SELECT order_product_id, quantity FROM oc_order_product WHERE order_id = %1 "
                  "AND product_id = 30"_s.arg(id))
            .value(0);
    ASSERT_EQ(line.size(), 2);
    EXPECT_EQ(line.at(1), u"1"_s);
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_order_option WHERE order_product_id = %1 AND "
                  "product_option_value_id = 16"_s.arg(line.at(0))),
        1);
    // One piece less, not two: the stock follows the quantity at the time of the save, which is 1
    // after the edit in the grid, and not the number of times the product was picked.
    EXPECT_EQ(Int(u"SELECT quantity FROM oc_product WHERE product_id = 30"_s), stock30 - 1);

    // Deleting it gives the stock back.
    f->PageControl()->setCurrentWidget(f->ProductsTab());
    ASSERT_TRUE(test::SpinUntil([&] { return tree->model()->rowCount() == 2; }));
    tree->setCurrentIndex(tree->model()->index(1, 0));
    ASSERT_TRUE(f->acDeleteProduct()->isEnabled());
    f->acDeleteProduct()->trigger();
    ASSERT_TRUE(Controller().ApplyChanges());
    // The seeded line of product 40 is what remains. It has no options, so the order has no option
    // rows left at all.
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_order_product WHERE order_id = %1"_s.arg(id)), 1);
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_order_option WHERE order_id = %1"_s.arg(id)), 0);
    EXPECT_EQ(Int(u"SELECT quantity FROM oc_product WHERE product_id = 30"_s), stock30);
}

TEST_P(OrderEditorTest, RequiredRowsAndAnOrderWithoutLinesBlockTheSave)
{
    const int id = Seed({Line(40, 1, 101)});
    const int empty = Seed({});
    TFrameOrderEdit* f = Open({id, empty});
    // One value that must block the save, with the frame that holds its field and the tab that
    // frame is on.
    struct Case {
        const char* name;
        TEditorFieldsFrame* fields;
        QString field;
        QString value;
        QWidget* tab;
    };
    const QList<Case> cases{
        {"telephone of two", f->CustomerDetails(), u"telephone"_s, u"12"_s, f->CustomerTab()},
        {"e-mail without @", f->CustomerDetails(), u"email"_s, u"ann.example.com"_s,
            f->CustomerTab()},
        {"blank shipping city", f->ShippingDetails(), u"shipping_city"_s, u"  "_s,
            f->ShippingTab()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f->PageControl()->setCurrentIndex(1);
        f->PageControl()->setCurrentWidget(c.tab);
        // The value is kept before it is spoilt and typed back at the end, so each case starts
        // from an order that can be saved and fails for its own field alone.
        const QString kept = Model().GetValueAsString(c.field);
        Type(c.fields->Field(c.field), c.value);
        // Moves to tab 1 before the check. For a field on another tab, finding its tab current
        // afterwards shows that GetCanSave itself went there; the highlight then marks the row to
        // correct.
        f->PageControl()->setCurrentIndex(1);
        EXPECT_FALSE(f->GetCanSave());
        EXPECT_EQ(f->PageControl()->currentWidget(), c.tab);
        EXPECT_TRUE(c.fields->IsHighlighted(c.field));
        Type(c.fields->Field(c.field), kept);
        EXPECT_TRUE(f->GetCanSave());
    }
    // The values were typed back, but the order may still count as edited. Dropping the edits lets
    // the list move to the other order without them.
    Controller().DiscardUnsavedEdits();

    // The order without lines: the "Products" tab says why.
    TTbGridDBTableView* list = Host->Panel->View;
    const int row = static_cast<int>(list->GetGridViewDataRecords(u"order_id"_s).indexOf(empty));
    // indexOf gives -1 for an order that is not listed, and that must not reach the grid as a row.
    ASSERT_GE(row, 0);
    list->SetFocusedRow(row);
    // The old selection is cleared before the focused row is selected, so one order is selected
    // and the editor stays out of editing several at once.
    list->clearSelection();
    list->SelectFocusedRow();
    ASSERT_TRUE(test::SpinUntil(
        [&] { return Model().CurrentID() == empty && !Model().RecordChangePending(); }));
    EXPECT_FALSE(f->GetCanSave());
    EXPECT_EQ(f->PageControl()->currentWidget(), f->ProductsTab());
    // Several orders edited at once need no lines of their own.
    f->SetMultiEditMode(true);
    EXPECT_TRUE(f->GetCanSave());
    // Set back, so the window is closed in the mode it was opened in.
    f->SetMultiEditMode(false);
}

TEST_P(OrderEditorTest, ACustomerBringsItsDefaultAddressAndTheDialogACountryByName)
{
    // Seeded before Open, so the customers are there when the editor fills its chooser.
    test::SeedPickerCustomers(Shop.connection());
    Shop.exec(u"INSERT INTO oc_address (address_id, customer_id, firstname, lastname, company, "
              "address_1, address_2, city, postcode, country_id, zone_id, custom_field) VALUES "
              "(71, 12, 'Ben', 'Old', '', 'Old St', '', 'York', 'Y1', 81, 1256, ''), "
              "(72, 12, 'Ben', 'Active', 'Ben Ltd', 'Main St 2', '', 'Leeds', 'LS1', 222, 3513, "
              "'')"_s);
    // The default is the second of the two addresses. Taking the customer's first address by
    // mistake would show York instead of Leeds.
    Shop.exec(u"UPDATE oc_customer SET address_id = 72 WHERE customer_id = 12"_s);
    const int id = Seed({Line(40, 1, 101)});
    TFrameOrderEdit* f = Open({id});
    QComboBox* chooser = f->CustomerChooser();
    // The rows are found by the customer id they carry, so the test does not depend on the order
    // or the wording of the names.
    const int at = chooser->findData(12);
    ASSERT_GE(at, 0);
    EXPECT_EQ(chooser->findData(13), -1);  // not active
    chooser->setCurrentIndex(at);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand.
    emit chooser->activated(at);
    EXPECT_EQ(f->CustomerDetails()->Field(u"telephone"_s)->text(), u"222"_s);
    EXPECT_EQ(f->PaymentDetails()->Field(u"payment_city"_s)->text(), u"Leeds"_s);
    // The address row holds the country id 222; the editor has to show that country's name.
    EXPECT_EQ(f->ShippingDetails()->Field(u"shipping_country"_s)->text(), u"United Kingdom"_s);

    // The payment address moves to Germany's first zone in the dialog.
    QTimer::singleShot(10, [] {
        std::function<void()> pick = [&pick] {
            auto* dialog = qobject_cast<TfmCountryAndZone*>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(10, pick);
                return;
            }
            const int row = static_cast<int>(
                dialog->Countries()->GetGridViewDataRecords(u"country_id"_s).indexOf(81));
            dialog->Countries()->SetFocusedRow(row);
            // The zones are loaded for the focused country after the focus moves. Until they
            // belong to 81, row 1 could be a zone of the country focused before.
            test::SpinUntil([dialog] { return dialog->ZonesOfCountry() == 81; });
            // Row 0 is "no zone".
            dialog->Zones()->SetFocusedRow(1);
            dialog->ZoneDoubleClicked();
        };
        pick();
    });
    // The prefix chooses which address is changed: "payment_" leads to payment_country and
    // payment_zone and leaves the shipping fields alone. The call blocks until the dialog closes,
    // so the timer above is started first.
    f->SetCountryAndZone(u"payment_"_s);
    EXPECT_EQ(f->PaymentDetails()->Field(u"payment_country"_s)->text(), u"Germany"_s);
    const QString zone = f->PaymentDetails()->Field(u"payment_zone"_s)->text();
    EXPECT_FALSE(zone.isEmpty());
    ASSERT_TRUE(Controller().ApplyChanges());
    // The zone's name is read through the stored zone id, so the check fails if the id and the
    // name shown in the editor belong to different zones.
    EXPECT_EQ(Shop.connection().rows(u"SELECT payment_country_id, payment_country, z.name FROM "
                                     "oc_order o JOIN oc_zone z ON z.zone_id = o.payment_zone_id "
                                     "WHERE order_id = %1"_s.arg(id)),
        QList<QStringList>({{u"81"_s, u"Germany"_s, zone}}));
    // The dialog changed the payment country and zone and nothing else: the payment street and
    // company are still those of address 72, and the shipping side is still Leeds in country 222.
    EXPECT_EQ(Shop.connection().rows(
                  u"SELECT customer_id, customer_group_id, email, payment_address_1, "
                  "payment_company, shipping_city, shipping_country_id, shipping_zone FROM "
                  "oc_order WHERE order_id = %1"_s.arg(id)),
        QList<QStringList>({{u"12"_s, u"2"_s, u"ben@example.com"_s, u"Main St 2"_s, u"Ben Ltd"_s,
            u"Leeds"_s, u"222"_s, u"Aberdeen"_s}}));
}

TEST_P(OrderEditorTest, WithoutTheBridgeTheMethodRowsSaySoAndKeepTheirCodes)
{
    const int id = Seed({Line(40, 1, 101)});
    TFrameOrderEdit* f = Open({id});
    ASSERT_TRUE(f->ShowsNoBridgeText());
    // Both rows show the notice in place of a method and are disabled, so the text cannot be
    // chosen or replaced by hand.
    for (const QString& field : {u"shipping_code"_s, u"payment_code"_s}) {
        QComboBox* row = f->OrderDetails()->ChoiceField(field);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->currentText(), TFrameOrderEdit::NoBridgeText());
        EXPECT_FALSE(row->isEnabled());
    }
    // Another field is edited so that there is something to save. The stored codes must come
    // through as flat.flat and cod, and not as the notice the rows display.
    Type(f->OrderDetails()->Field(u"comment"_s), u"Leave at the door"_s);
    ASSERT_TRUE(Controller().ApplyChanges());
    EXPECT_EQ(Shop.connection().rows(u"SELECT shipping_code, payment_code, comment FROM oc_order "
                                     "WHERE order_id = %1"_s.arg(id)),
        QList<QStringList>({{u"flat.flat"_s, u"cod"_s, u"Leave at the door"_s}}));
}

// Runs each test of the fixture once per schema; the parameter picks the shop the base class sets
// up.
INSTANTIATE_TEST_SUITE_P(
    BothSchemas, OrderEditorTest, ::testing::Values(OpenCart::V2302, OpenCart::V3038));

}  // namespace
}  // namespace tb::uitest

#include "OrderEditorTest.moc"
