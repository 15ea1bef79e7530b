// The older orders window offscreen on both shop schemas with its real
// models on the test server: the periods of the filter on chosen days, the
// list of the orders with a status with the amounts in each order's
// currency, its footer and the total sales in the chosen currency, the
// filter applied, the delete's three answers and the stock they give back,
// the receipt, invoice and report texts of the selected orders, the bulk
// edit's recalculation of each order, the reloads other windows ask for,
// and the ribbon's "Orders" with "Add New Order" opening the point of sale.
#include "orders/OrderWindows.h"
#include "orders/Orders.h"
#include "orders/PointOfSale.h"
#include "ui/UiTestSupport.h"

#include "app/EntityActionRuns.h"
#include "app/MainWindow.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/ScopeGuard.h"
#include "model/EntityChangeKinds.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "settings/ManagerSettings.h"
#include "shopmodel/ShippingPayment.h"
#include "support/AllowAllUserAccess.h"
#include "support/OrderSeeds.h"
#include "support/WaitUntil.h"
#include "ui/FakeControllerServices.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

using namespace Qt::Literals::StringLiterals;

// --- the periods ---------------------------------------------------------------------------

TEST(OrderPeriodsTest, PeriodsGiveTheirFirstAndLastDayOnTheDay)
{
    // One day, one period and the dates expected for it, kept as ISO text so that the table can be
    // read and compared as it stands.
    struct TCase {
        const char* today;
        TOrderPeriod period;
        const char* start;
        const char* finish;
    };
    // The rules behind the dates: weeks run from Monday to Sunday, "this month" ends on the day
    // after today (19 March gives 20 March), and "last 7 days" goes back seven days from today, so
    // 12 to 19 March. "Last 3 months" starts on the first day of the month two months back: 15
    // January 2025 gives 1 November 2024.
    const TCase cases[] = {
        // A Wednesday.
        {"2025-03-19", TOrderPeriod::Today, "2025-03-19", "2025-03-19"},
        {"2025-03-19", TOrderPeriod::Yesterday, "2025-03-18", "2025-03-18"},
        {"2025-03-19", TOrderPeriod::ThisWeek, "2025-03-17", "2025-03-23"},
        {"2025-03-19", TOrderPeriod::PreviousWeek, "2025-03-10", "2025-03-16"},
        {"2025-03-19", TOrderPeriod::ThisMonth, "2025-03-01", "2025-03-20"},
        {"2025-03-19", TOrderPeriod::Last7Days, "2025-03-12", "2025-03-19"},
        {"2025-03-19", TOrderPeriod::Last30Days, "2025-02-17", "2025-03-19"},
        {"2025-03-19", TOrderPeriod::ThisYear, "2025-01-01", "2025-03-19"},
        // A Sunday still belongs to the week that began on Monday.
        {"2025-03-23", TOrderPeriod::ThisWeek, "2025-03-17", "2025-03-23"},
        {"2025-03-23", TOrderPeriod::PreviousWeek, "2025-03-10", "2025-03-16"},
        // 1 January.
        {"2025-01-01", TOrderPeriod::PreviousYear, "2024-01-01", "2024-12-31"},
        {"2025-01-01", TOrderPeriod::Yesterday, "2024-12-31", "2024-12-31"},
        {"2025-01-01", TOrderPeriod::PreviousMonth, "2024-12-01", "2024-12-31"},
        {"2025-01-01", TOrderPeriod::ThisWeek, "2024-12-30", "2025-01-05"},
        // 31 March: the month's end, a short month before it.
        {"2025-03-31", TOrderPeriod::ThisMonth, "2025-03-01", "2025-04-01"},
        {"2025-03-31", TOrderPeriod::PreviousMonth, "2025-02-01", "2025-02-28"},
        {"2025-03-31", TOrderPeriod::Last6Months, "2024-10-01", "2025-03-31"},
        {"2025-03-31", TOrderPeriod::Last3Months, "2025-01-01", "2025-03-31"},
        // "Last 3 months" in January reaches back into the year before.
        {"2025-01-15", TOrderPeriod::Last3Months, "2024-11-01", "2025-01-15"},
    };
    for (const TCase& c : cases) {
        const QDate today = QDate::fromString(QString::fromLatin1(c.today), Qt::ISODate);
        // The period's number is used as an index into the names, so the enum and the list of
        // names have to keep the same order.
        SCOPED_TRACE(std::string(c.today) + " "
            + OrderPeriodNames().value(static_cast<int>(c.period)).toStdString());
        const auto dates = OrderPeriodDates(c.period, today);
        ASSERT_TRUE(dates.has_value());
        EXPECT_EQ(dates->first.toString(Qt::ISODate), QString::fromLatin1(c.start));
        EXPECT_EQ(dates->second.toString(Qt::ISODate), QString::fromLatin1(c.finish));
    }
    // These two periods have no dates of their own: one has no limits, and the other leaves the
    // dates to the user. The function returns an empty optional for both.
    EXPECT_FALSE(OrderPeriodDates(TOrderPeriod::FullPeriod, QDate(2025, 3, 19)));
    EXPECT_FALSE(OrderPeriodDates(TOrderPeriod::Custom, QDate(2025, 3, 19)));
}

// --- the window ----------------------------------------------------------------------------

class OrdersWindowTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        test::RegisterAllowAllUserAccess();
        Shop.exec(u"SET SESSION sql_mode = ''"_s);
        // No bridge in these shops: the methods stay as stored, nothing asked.
        SetNoBridgeWizardOffer([] { return false; });
        // A fixed stock of 20 lets the delete test state plain numbers, whatever the sample data
        // holds or an earlier test left.
        Shop.exec(
            u"UPDATE oc_product SET quantity = 20, status = 1 WHERE product_id IN (40, 41)"_s);
    }
    void TearDown() override
    {
        // The window goes while its shop and the offer are still there. The offer is shared by the
        // whole process, so it is taken back before the next test.
        delete Window.data();
        SetNoBridgeWizardOffer({});
        ShopTest::TearDown();
    }
    // An order of the day ADaysAgo, with one line of product 40 and the
    // storefront's totals (shipping 5).
    int Seed(int ADaysAgo, int AStatus = 1, double APrice = 100, int AQuantity = 2,
        const QString& ACurrency = u"USD"_s, int ACurrencyId = 2, double ACurrencyValue = 1)
    {
        test::SeedOrder order;
        order.orderStatusId = AStatus;
        order.currencyCode = ACurrency;
        order.currencyId = ACurrencyId;
        order.currencyValue = ACurrencyValue;
        // The day is counted from the real current date because the window opens with a filter
        // relative to today. The fixed hour of 10:00 keeps the order well inside its day.
        order.dateAdded = QDateTime(QDate::currentDate().addDays(-ADaysAgo), QTime(10, 0))
                              .toString(u"yyyy-MM-dd HH:mm:ss"_s);
        test::SeedOrderLine line;
        line.productId = 40;
        line.name = u"iMac"_s;
        line.model = u"Product 14"_s;
        line.quantity = AQuantity;
        line.price = APrice;
        order.lines = {line};
        // The defaults give two pieces at 100, so a sub-total of 200 and 5 for shipping. No tax
        // row is passed, which matters to the test of the bulk edit.
        order.totals = test::StorefrontTotals(APrice * AQuantity, 5, {});
        return test::SeedOrderRows(Shop.connection(), order);
    }
    TfmOrders* Open()
    {
        auto* window = TfmChildBase::Create<TfmOrders>(Ui);
        Window = window;
        window->SetOnNewOrder([this] { ++NewOrders; });
        window->resize(1400, 900);
        window->show();
        // Waits for the controller but not for rows, as the number of rows differs between tests;
        // each caller waits for its own count.
        EXPECT_TRUE(test::SpinUntil([&] { return window->Controller() != nullptr; }));
        return window;
    }
    TControllerOrderEntity& Controller() { return *Window->Controller(); }
    TTbGridDBTableView& View() { return *Controller().Info().GridView; }
    QList<qint64> Listed() { return View().GetGridViewDataRecords(u"order_id"_s); }
    // Lets a test compare which orders are listed without depending on how the grid sorts them.
    QList<qint64> Sorted(QList<qint64> AIds)
    {
        std::sort(AIds.begin(), AIds.end());
        return AIds;
    }
    // The rows of the ids selected, the first focused; the model follows.
    void Select(const QList<int>& AIds)
    {
        View().clearSelection();
        bool first = true;
        for (int id : AIds) {
            const int row = static_cast<int>(Listed().indexOf(id));
            ASSERT_GE(row, 0) << id;
            // The first id alone takes the focus; the other rows are just added to the selection.
            if (first)
                View().SetFocusedRow(row);
            first = false;
            View().SelectRow(row, true);
        }
        // The selection reaches the model later than the grid. An action triggered before the
        // counts agree would still work on the former selection.
        ASSERT_TRUE(test::SpinUntil([&] {
            return !Controller().ControllerModel()->RecordChangePending()
                && Controller().GetSelectedIDList().size() == AIds.size();
        }));
    }
    // The text the list shows in a cell of the order's row.
    QString Cell(int AOrderId, const QString& AField)
    {
        const int row = static_cast<int>(Listed().indexOf(AOrderId));
        const int column = View().GetColIdx(AField);
        // A missing row or column gives a text that no cell is expected to show, so the comparison
        // fails with a readable message instead of asking for an invalid index.
        if (row < 0 || column < 0)
            return u"<none>"_s;
        return View().model()->index(row, column).data(Qt::DisplayRole).toString();
    }
    int Stock(int AProduct)
    {
        return Shop.scalar(u"SELECT quantity FROM oc_product WHERE product_id = %1"_s.arg(AProduct))
            .toInt();
    }
    int Orders() { return Shop.scalar(u"SELECT COUNT(*) FROM oc_order"_s).toInt(); }
    QString Value(const QString& ASql) { return Shop.scalar(ASql).toString(); }

    QPointer<TfmOrders> Window;
    int NewOrders = 0;
};

TEST_P(OrdersWindowTest, ListsTheWeeksOrdersWithTheirCurrenciesFooterAndTotalSales)
{
    const int dollars = Seed(1, 1, 500.25, 2);  // 1000.50 + 5 shipping
    const int euros = Seed(3, 2, 50, 1, u"EUR"_s, 3, 0.78460002);  // 50 + 5 shipping
    // Twenty days old: outside the period the window opens with, but found by the full period
    // further down.
    const int older = Seed(20, 1);
    Seed(0, 0);  // a checkout never finished
    TfmOrders* window = Open();
    // The opening filter keeps the orders of one and three days ago. It leaves out the older one
    // and the one with status 0.
    ASSERT_TRUE(test::SpinUntil([&] { return Listed().size() == 2; })) << Listed().size();
    EXPECT_EQ(Sorted(Listed()), (QList<qint64>{dollars, euros}));

    // Amounts in each order's own currency.
    EXPECT_EQ(Cell(dollars, u"total"_s), u"1005.50 USD"_s);
    EXPECT_EQ(Cell(dollars, u"ShippingCostWithCurrency"_s), u"5.00 USD"_s);
    // Stored amounts are multiplied by the order's own rate: 55 × 0.78460002 is 43.15, and the
    // shipping of 5 becomes 3.92.
    EXPECT_EQ(Cell(euros, u"total"_s), u"43.15 EUR"_s);
    EXPECT_EQ(Cell(euros, u"ShippingCostWithCurrency"_s), u"3.92 EUR"_s);
    EXPECT_EQ(Cell(euros, u"order_status_id"_s), u"Processing"_s);
    EXPECT_EQ(Cell(euros, u"currency_id"_s), u"Euro"_s);

    // The footer sums the stored totals; the sales show in the chosen currency.
    EXPECT_EQ(window->lblFooter->text(), u"1 060.50"_s);
    TFrameLimitQueryOrders* bar = Controller().LimitQueryOrders();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->TotalSalesText(), u"Total Sales : <b>1060.50</b>"_s);
    // The box converts the same sum for display: 1060.50 becomes 649.56, a rate of about 0.6125.
    // The footer has no part in this.
    bar->CurrencyBox()->setCurrentIndex(bar->CurrencyBox()->findText(u"Pound Sterling"_s));
    EXPECT_EQ(bar->TotalSalesText(), u"Total Sales : <b>649.56</b>"_s);

    // "Full period" takes every order with a status; one status narrows it.
    TFrameOrderFilter& filter = *Controller().FilterFrame();
    filter.cbPeriod->setCurrentIndex(static_cast<int>(TOrderPeriod::FullPeriod));
    // Choosing a period also sets the date controls: the full period unticks the start date, while
    // "Yesterday" below ticks it and fills it in.
    EXPECT_FALSE(filter.cbStart->isChecked());
    QTest::mouseClick(filter.btnApply, Qt::LeftButton);
    ASSERT_TRUE(test::SpinUntil([&] { return Listed().size() == 3; })) << Listed().size();
    EXPECT_EQ(Sorted(Listed()), (QList<qint64>{dollars, euros, older}));
    // The chosen status counts once "ignore status" is unticked. It is ticked again further down,
    // so that the period alone decides there.
    filter.cbIgnoreStatus->setChecked(false);
    filter.lcbStatus->setCurrentIndex(filter.lcbStatus->findText(u"Processing"_s));
    QTest::mouseClick(filter.btnApply, Qt::LeftButton);
    ASSERT_TRUE(test::SpinUntil([&] { return Listed() == QList<qint64>{euros}; }));
    // The footer follows the filter: just the euro order is left, with 50 + 5.
    EXPECT_EQ(window->lblFooter->text(), u"55.00"_s);

    // A period on the injected day: "Yesterday" finds the dollars' order.
    filter.SetToday([] { return QDate::currentDate(); });
    filter.cbIgnoreStatus->setChecked(true);
    filter.cbPeriod->setCurrentIndex(static_cast<int>(TOrderPeriod::Yesterday));
    EXPECT_TRUE(filter.cbStart->isChecked());
    EXPECT_EQ(filter.deStart->date(), QDate::currentDate().addDays(-1));
    QTest::mouseClick(filter.btnApply, Qt::LeftButton);
    ASSERT_TRUE(test::SpinUntil([&] { return Listed() == QList<qint64>{dollars}; }));
    QTest::mouseClick(filter.btnReset, Qt::LeftButton);
    // Reset ends with all three orders, the one of twenty days ago included, so it does not return
    // to the period the window opened with.
    ASSERT_TRUE(test::SpinUntil([&] { return Listed().size() == 3; }));
}

TEST_P(OrdersWindowTest, DeleteDoesWhatTheAnswerSaysAndReloadsAlways)
{
    // The three orders take 2, 3 and 4 pieces. With different quantities the stock afterwards
    // tells which orders gave theirs back.
    const int first = Seed(1, 1, 10, 2);
    const int second = Seed(1, 1, 10, 3);
    const int third = Seed(1, 1, 10, 4);
    Open();
    ASSERT_TRUE(test::SpinUntil([&] { return Listed().size() == 3; }));

    // Cancel: nothing goes, but the list is read again (it finds an order
    // the storefront wrote meanwhile).
    const int fourth = Seed(0, 1, 10, 1);
    Select({first});
    // The answer is queued before the action is triggered, because the question is asked and
    // answered inside the trigger.
    Questions().deleteOrders << TOrderDeleteChoice::Cancel;
    Window->acDeleteOrder->trigger();
    EXPECT_EQ(Questions().count(u"AskDeleteOrders"_s), 1);
    // The shop starts without orders, so this counts the four seeded here, the one not yet listed
    // included.
    EXPECT_EQ(Orders(), 4);
    EXPECT_EQ(Stock(40), 20);
    // A cancelled delete must leave no quantities behind in the edit model, where a later delete
    // or save could book them.
    EXPECT_TRUE(Controller().EditModel().ProductQuantity().isEmpty());
    ASSERT_TRUE(test::SpinUntil([&] { return Listed().contains(fourth); }));

    // Without the stock.
    Select({first});
    Questions().deleteOrders << TOrderDeleteChoice::KeepStock;
    Window->acDeleteOrder->trigger();
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM oc_order WHERE order_id = %1"_s.arg(first)), u"0"_s);
    // The order's lines have to go with it, not just the order itself.
    EXPECT_EQ(
        Value(u"SELECT COUNT(*) FROM oc_order_product WHERE order_id = %1"_s.arg(first)), u"0"_s);
    EXPECT_EQ(Stock(40), 20);

    // Two orders with their stock: each line's quantity back once.
    Select({second, third});
    Questions().deleteOrders << TOrderDeleteChoice::ReturnStock;
    // The Delete key in the list must lead to the same question as the action; its argument is the
    // number of selected orders.
    QTest::keyClick(&View(), Qt::Key_Delete);
    EXPECT_EQ(Questions().asked().last().arguments, QStringList{u"2"_s});
    EXPECT_EQ(Orders(), 1);
    // 20 + 3 + 4. The 2 pieces of the first order are missing because it was deleted without
    // returning its stock.
    EXPECT_EQ(Stock(40), 27);
    ASSERT_TRUE(test::SpinUntil([&] { return Listed() == QList<qint64>{fourth}; }));
}

TEST_P(OrdersWindowTest, ReceiptInvoiceReportsAndStoredSqlNameTheSelectedOrders)
{
    test::FakeControllerServices services;
    services.Reports = {u"Invoice"_s, u"Packing slip"_s, u"Receipt_58"_s, u"Receipt_80"_s};
    // Registered before the window opens, since the window asks for its reports, stored SQL and
    // add-ons while it is being built, and the checks below look for those calls.
    services.Register();
    const int first = Seed(1);
    const int second = Seed(2);
    TfmOrders* window = Open();
    ASSERT_TRUE(test::SpinUntil([&] { return Listed().size() == 2; }));
    EXPECT_TRUE(services.Calls.contains(u"reports of 3"_s));
    EXPECT_TRUE(services.Calls.contains(u"stored SQL toolbar %1"_s.arg(int(csrOrders))));
    EXPECT_TRUE(services.Calls.contains(u"add-ons of 2"_s));
    QStringList reports;
    for (QAction* item : window->bsiReports->actions())
        reports << item->text();
    // The two receipt reports are left out of the menu; they are reached through the receipt
    // action, which picks one of them by the setting.
    EXPECT_EQ(reports, (QStringList{u"Invoice"_s, u"Packing slip"_s}));

    // The ids are expected in ascending order. The rows are selected with the second order first,
    // so the list in the report cannot simply follow the selection.
    const QString both = u" IN (%1,%2) "_s.arg(qMin(first, second)).arg(qMax(first, second));
    Select({second, first});
    struct TCase {
        const char* format;  // null: no setting
        const char* report;
    };
    // Without the setting the 58 report is used, the same as for "2"; "1" gives the 80 one. The
    // setting is deleted in the first case, so that a value left from elsewhere cannot decide it.
    for (const TCase& c :
        {TCase{nullptr, "Receipt_58"}, TCase{"1", "Receipt_80"}, TCase{"2", "Receipt_58"}}) {
        SCOPED_TRACE(c.format ? c.format : "none");
        if (c.format)
            ManagerSettings().SetSettings(u"Receipt_Format"_s, QString::fromLatin1(c.format));
        else
            ManagerSettings().Delete(u"Receipt_Format"_s);
        services.Calls.clear();
        window->acReceipt->trigger();
        EXPECT_EQ(services.Calls,
            QStringList{u"show %1 /*ORDERS_ID_LIST*/=[%2]"_s.arg(QLatin1String(c.report), both)});
    }
    services.Calls.clear();
    window->acInvoice->trigger();
    EXPECT_EQ(services.Calls, QStringList{u"show Invoice /*ORDERS_ID_LIST*/=[%1]"_s.arg(both)});
    QString value;
    ASSERT_TRUE(services.Toolbar != nullptr);
    EXPECT_TRUE(services.Toolbar->GetCustomSqlParamValue(u"ord.SelOrd"_s, value));
    QStringList values = value.split(u',');
    // The parameter promises no order of its ids, so both sides are sorted before they are
    // compared.
    values.sort();
    QStringList expected{QString::number(second), QString::number(first)};
    expected.sort();
    EXPECT_EQ(values, expected);
    // A parameter that does not belong to the orders is answered with false, which tells the
    // caller that no value was supplied.
    EXPECT_FALSE(services.Toolbar->GetCustomSqlParamValue(u"prod.SelProd"_s, value));
    EXPECT_TRUE(services.HasSelection());

    // Nothing selected: the invoice covers every order, the receipt none.
    View().clearSelection();
    ASSERT_TRUE(test::SpinUntil([&] { return Controller().GetSelectedIDList().isEmpty(); }));
    services.Calls.clear();
    Controller().ShowInvoice();
    Controller().PrintReceipt();
    // The condition " <> -1" matches every order, as no order has a negative id. The single entry
    // also shows that the receipt made no call at all.
    EXPECT_EQ(services.Calls, QStringList{u"show Invoice /*ORDERS_ID_LIST*/=[ <> -1]"_s});
}

TEST_P(OrdersWindowTest, BulkShippingCostRecalculatesEachOrderOnce)
{
    // Three different line amounts, so a result worked out for one order and written to all three
    // would not add up for the others.
    const QList<int> ids = {Seed(1, 1, 10, 1), Seed(1, 1, 20, 1), Seed(1, 1, 30, 2)};
    // The customers' own notes must come through a bulk edit untouched.
    Shop.exec(u"UPDATE oc_order SET comment = CONCAT('Leave at the door ', order_id)"_s);
    Open();
    ASSERT_TRUE(test::SpinUntil([&] { return Listed().size() == 3; }));
    Select(ids);
    // Selecting several orders is what turns on the bulk edit; the value set below then goes to
    // all of them.
    ASSERT_TRUE(Controller().MultiEditMode());
    TModelOrderEntity& model = Controller().Model();
    const QString shipping = u"SELECT COUNT(*) FROM oc_order_total WHERE code = 'shipping' AND "
                             "value = %1"_s;
    // Refused, the bulk edit recalculates nothing.
    model.EditorFields().SetFieldValue(u"ShippingCostWithCurrency"_s, 9.0);
    ASSERT_TRUE(Controller().Inspector().ModificationsDetected());
    // The refused edit uses 9 and the accepted one 7, so a row with 9 in the database can only
    // come from an edit that should not have been written.
    Questions().multiEdit << false;
    EXPECT_FALSE(Controller().ApplyChanges());
    EXPECT_EQ(Controller().LastBulkRecalculated(), 0);
    EXPECT_EQ(Shop.scalar(shipping.arg(9)).toInt(), 0);

    model.EditorFields().SetFieldValue(u"ShippingCostWithCurrency"_s, 7.0);
    Questions().multiEdit << true;
    ASSERT_TRUE(Controller().ApplyChanges());
    EXPECT_EQ(Controller().LastBulkRecalculated(), 3);
    // The filter by id has to be empty after the run, or the list would stay narrowed to the
    // orders just edited.
    EXPECT_FALSE(model.FilterById().Count() > 0);
    // Each order's rows by the shop's rules with the new cost: its lines'
    // taxes and the taxed shipping added up.
    for (int id : ids) {
        SCOPED_TRACE(id);
        // The id is filled in here, while the second placeholder stays open for the codes, so one
        // text serves for the shipping, the tax, the total and the sum of the parts.
        const QString rows = u"SELECT ROUND(SUM(value), 2) FROM oc_order_total WHERE order_id = "
                             "%1 AND code IN (%2)"_s.arg(id);
        EXPECT_EQ(Shop.scalar(rows.arg(u"'shipping'"_s)).toDouble(), 7.0);
        const double parts = Shop.scalar(rows.arg(u"'sub_total', 'shipping', 'tax'"_s)).toDouble();
        // The orders were seeded without a tax row, so a tax above zero shows that the rows were
        // worked out anew and not just changed in the shipping.
        EXPECT_GT(Shop.scalar(rows.arg(u"'tax'"_s)).toDouble(), 0);
        EXPECT_DOUBLE_EQ(Shop.scalar(rows.arg(u"'total'"_s)).toDouble(), parts);
        // The total is stored twice, as a row of the totals and in the order itself; both have to
        // agree with the sum of the parts.
        EXPECT_DOUBLE_EQ(
            Value(u"SELECT ROUND(total, 2) FROM oc_order WHERE order_id = %1"_s.arg(id)).toDouble(),
            parts);
        // Each order has a different comment, so one order's text copied over the others would be
        // noticed.
        EXPECT_EQ(Value(u"SELECT comment FROM oc_order WHERE order_id = %1"_s.arg(id)),
            u"Leave at the door %1"_s.arg(id));
    }
}

TEST_P(OrdersWindowTest, ReloadsWhenOrdersChangeElsewhereOrTheFilterChanges)
{
    Seed(1);
    Open();
    ASSERT_TRUE(test::SpinUntil([&] { return Listed().size() == 1; }));
    // Written straight into the database, so the open window has no way to learn of it but the
    // notice.
    const int sold = Seed(0);
    PubSubEntityChange()->PublishNow({kEntityChangeOrders});
    ASSERT_TRUE(test::SpinUntil([&] { return Listed().contains(sold); }));
    // A second new order is needed here: the first is already listed and could not show that the
    // other notice reloads the list as well.
    const int again = Seed(0);
    PubSubEntityChange()->PublishNow({kEntityChangeOrderListFilter});
    ASSERT_TRUE(test::SpinUntil([&] { return Listed().contains(again); }));
}

TEST_P(OrdersWindowTest, TheRibbonsOrdersOpensTheWindowAndAddNewOrderThePointOfSale)
{
    RegisterOrderWindows(Ui);
    // Set again after the windows are registered, so the answer "no" holds whatever offer that
    // registration may have put in place.
    SetNoBridgeWizardOffer([] { return false; });
    // The runs are registered for the whole process, so they are taken back even when an ASSERT
    // leaves the test early. Declared before the main window, the guard runs after that window is
    // gone.
    const TScopeExit unregister([] {
        RegisterEntityActionRun(u"acOrder"_s, nullptr);
        RegisterEntityActionRun(u"acPOS"_s, nullptr);
    });
    Seed(1);
    TfmMain main(Ui, Core.get());
    main.show();
    main.activateWindow();
    // Key presses and shortcuts need an active window, and activation may take a moment after
    // show.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QAction* orders = main.Action(u"acOrder"_s);
    ASSERT_NE(orders, nullptr);
    orders->trigger();
    TfmOrders* window = nullptr;
    ASSERT_TRUE(test::SpinUntil([&] {
        window = Ui.OpenWindow<TfmOrders>();
        return window && window->Controller()
            && window->Controller()->Info().GridView->gridModel().rowCount() == 1;
    }));
    // Hands the window to the fixture, so View and TearDown work as they do after Open. The
    // QPointer becomes null if the main window deletes it first.
    Window = window;
    EXPECT_EQ(window->acNewOrder->text(), u"Add New Order"_s);
    EXPECT_FALSE(window->acPOS->isVisible());

    // Ctrl+N in the list: the point of sale, modal; its close reloads the list.
    QString opened;
    // Leaving the point of sale asks for a confirmation, so its answer has to be queued before
    // Escape is pressed.
    Questions().exitPointOfSale << true;
    // Prepared before the shortcut, because Ctrl+N does not return until the modal window is
    // closed.
    WhenModal([&](QWidget* AModal) {
        opened = QString::fromLatin1(AModal->metaObject()->className());
        auto* pos = qobject_cast<TfmPointOfSale*>(AModal);
        // Any other modal window is closed too, so a wrong one fails the check of the class name
        // below instead of blocking the test.
        if (!pos) {
            AModal->close();
            return;
        }
        pos->SearchPE()->setFocus();
        QTest::keyClick(pos->SearchPE(), Qt::Key_Escape);
    });
    View().setFocus();
    QTest::keyClick(&View(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(opened, u"tb::TfmPointOfSale"_s);
}

// Each test of the fixture runs on both schemas; the period test above needs no shop and is not
// part of this.
INSTANTIATE_TEST_SUITE_P(BothFixtures, OrdersWindowTest,
    ::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038));

}  // namespace
}  // namespace tb::uitest
