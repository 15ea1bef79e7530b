// The customer picker of an order offscreen on both shop schemas, with the
// customer controller and models on the test server: only active customers
// listed, the order's customer focused, OK handing over the focused one
// (or -1) with the caller's list on it, customers added and edited on the
// spot, OK and Cancel held while edits are not saved, and the caller's
// list re-read on a notice of customer data.
#include "orders/EditOrderCustomers.h"
#include "orders/OrderWindows.h"
#include "ui/UiTestSupport.h"

#include "catalog/OldCustomers.h"
#include "catalog/OldEntityPanel.h"
#include "foundation/PubSubEntityChange.h"
#include "model/EntityChangeKinds.h"
#include "platform/grid/GridView.h"
#include "support/OrderSeeds.h"
#include "support/WaitUntil.h"
#include "ui/FramePostChanges.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

using namespace Qt::Literals::StringLiterals;

// The fixture owns the caller's list and the dialog that works on it. Tests start the picker
// through Open, and what OK hands over is appended to Submitted, so they can compare the choice
// with the place of the list at that moment.
class EditOrderCustomersTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        // SET SESSION holds for one database session, so it is repeated for each test, after the
        // base SetUp and before the customers are written.
        Shop.exec(u"SET SESSION sql_mode = ''"_s);
        test::SeedPickerCustomers(Shop.connection());
        List = std::make_unique<TDataOperatorCustomers>();
        // Read after the seeding; a list filled earlier would not hold the customers the tests
        // count.
        List->RefreshCustomers();
    }
    void TearDown() override
    {
        // The dialog works on the list through a plain pointer, so it has to go first. Deleting
        // through the QPointer does nothing if no dialog was opened or it is already gone.
        delete Dialog.data();
        List.reset();
        ShopTest::TearDown();
    }
    TfmEditOrderCustomers* Open(int ACustomerId)
    {
        Dialog = new TfmEditOrderCustomers(nullptr, List.get());
        Dialog->tmrChangeMonitor.setInterval(5);
        // Takes the dialog's customer and group together with the row of the caller's list, all at
        // the moment of the submit. A later look at the list could not tell whether it had moved
        // before or after the callback.
        Dialog->SetOnSubmit([this](TfmEditOrderCustomers* ADialog) {
            Submitted.append({ADialog->CustomerID(), ADialog->CustomerGroupID(),
                ADialog->List().Field(u"customer_id"_s).value().toInt()});
        });
        Dialog->Edit(ACustomerId);
        Dialog->resize(1100, 620);
        // Shown without its own event loop, so Open returns and the test can drive the dialog step
        // by step.
        Dialog->show();
        // The rows may arrive after show, so wait for the first one. This is EXPECT and not ASSERT
        // because gtest's fatal checks need a function that returns void.
        EXPECT_TRUE(
            test::SpinUntil([&] { return Dialog->Panel()->View->gridModel().rowCount() > 0; }));
        return Dialog;
    }
    QList<qint64> Listed() const
    {
        return Dialog->Panel()->View->GetGridViewDataRecords(u"customer_id"_s);
    }
    static void Type(QLineEdit* AEdit, const QString& AText)
    {
        ASSERT_NE(AEdit, nullptr);
        AEdit->setFocus();
        AEdit->selectAll();
        // Real key presses count as the user's typing, so the line edit emits textEdited, which
        // setText does not do.
        QTest::keyClick(AEdit, Qt::Key_Delete);
        QTest::keyClicks(AEdit, AText);
    }
    QString Text(const QString& ASql) { return Shop.scalar(ASql).toString(); }

    // The defaulted comparison lets one EXPECT_EQ check a whole list of submits: their number,
    // order and values.
    struct TSubmit {
        int id;
        int group;
        int listed;  // where the caller's list stands
        bool operator==(const TSubmit&) const = default;
    };
    std::unique_ptr<TDataOperatorCustomers> List;
    QPointer<TfmEditOrderCustomers> Dialog;
    QList<TSubmit> Submitted;
};

TEST_P(EditOrderCustomersTest, ListsTheActiveCustomersFocusesTheOrdersAndSubmitsTheChosenOne)
{
    // The caller's list: the active ones, with the full name.
    ASSERT_EQ(List->DataSet().recordCount(), 2);
    ASSERT_TRUE(List->LocateCustomer(11));
    EXPECT_EQ(
        List->Field(TDataOperatorCustomers::FullNameField()).value().toString(), u"Ann Active"_s);
    EXPECT_FALSE(List->LocateCustomer(13));

    // The caller's list was last put on 11, so the 12 in the last place of the submit below shows
    // that OK moved it.
    TfmEditOrderCustomers* d = Open(12);
    EXPECT_EQ(d->WorkMode(), wmExtended);
    EXPECT_EQ(Listed(), (QList<qint64>{11, 12}));
    EXPECT_EQ(d->CustomerID(), 12);
    EXPECT_EQ(d->CustomerGroupID(), 2);
    TTbGridDBTableView* view = d->Panel()->View;
    EXPECT_EQ(view->Column(0)->caption(), u"ID"_s);
    EXPECT_EQ(view->Column(8)->fieldName(), u"customer_group_name"_s);
    EXPECT_EQ(view->Column(8)->caption(), u"Customer Group"_s);
    d->bbOk()->click();
    // The dialog is still read after OK, so closing must hide it and not delete it.
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->ModalResult(), mrOk);
    EXPECT_EQ(Submitted, (QList<TSubmit>{{12, 2, 12}}));

    // No row focused: the submit comes with -1 and the list stays.
    Submitted.clear();
    delete Dialog.data();
    List->LocateCustomer(11);
    d = Open(0);
    // An invalid index takes the focus off every row, whatever row the opening had focused. The
    // submit is then {-1, -1, 11}: no customer, no group, and the list still on 11.
    d->Panel()->View->setCurrentIndex({});
    ASSERT_EQ(d->CustomerID(), -1);
    d->bbOk()->click();
    EXPECT_EQ(Submitted, (QList<TSubmit>{{-1, -1, 11}}));
}

TEST_P(EditOrderCustomersTest, CustomersAreAddedAndEditedOnTheSpotWhileOkAndCancelWait)
{
    TfmEditOrderCustomers* d = Open(11);
    TControllerCustomerEntity& customers = *d->Customers();
    EXPECT_FALSE(d->EditorPaneOpen());
    d->Panel()->EditAction->trigger();
    EXPECT_TRUE(d->EditorPaneOpen());
    // True while both buttons are disabled, so its negation already holds once one of them is
    // enabled.
    const auto held = [&] { return !d->bbOk()->isEnabled() && !d->BitBtn2()->isEnabled(); };

    Type(customers.Frame()->General->Field(u"telephone"_s), u"555 0101"_s);
    ASSERT_TRUE(test::SpinUntil(held));
    // Not even the keys close it now.
    d->acBaseOk()->trigger();
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(Submitted.isEmpty());
    customers.Frame()->PostBar()->bbPost()->click();
    EXPECT_EQ(Text(u"SELECT telephone FROM oc_customer WHERE customer_id = 11"_s), u"555 0101"_s);
    EXPECT_TRUE(test::SpinUntil([&] { return !held(); }));

    d->Panel()->AddAction->trigger();
    // Once the editor shows the new record.
    ASSERT_TRUE(test::SpinUntil([&] {
        // Typing before the record change has settled could put the text into the customer shown
        // before.
        return customers.HasUnsavedEdits() && !customers.ControllerModel()->RecordChangePending();
    }));
    const struct {
        const char* field;
        QString value;
    } rows[] = {{"firstname", u"Dee"_s}, {"lastname", u"New"_s}, {"email", u"dee@example.com"_s},
        {"telephone", u"444 0101"_s}};
    for (const auto& row : rows)
        Type(customers.Frame()->General->Field(QLatin1String(row.field)), row.value);
    Type(customers.Frame()->General->Field(u"password"_s), u"secret12"_s);
    EXPECT_TRUE(test::SpinUntil(held));
    customers.Frame()->PostBar()->bbPost()->click();
    const int added = Shop.scalar(u"SELECT customer_id FROM oc_customer WHERE email = "
                                  "'dee@example.com' AND status = 1"_s)
                          .toInt();
    // A query without a row reads as 0, so this catches both a customer that was not saved and one
    // of the seeded ids up to 13.
    ASSERT_GT(added, 13);
    EXPECT_TRUE(test::SpinUntil([&] { return !held() && Listed().contains(added); }));
    // The notice of the new customer re-read the caller's list too.
    EXPECT_TRUE(test::SpinUntil([&] { return List->LocateCustomer(added); }));
    // The new customer is focused explicitly, so the submit below does not depend on which row the
    // reload left focused.
    customers.Locate(added);
    d->bbOk()->click();
    ASSERT_EQ(Submitted.size(), 1);
    EXPECT_EQ(Submitted.first().id, added);
    EXPECT_EQ(Submitted.first().listed, added);
}

TEST_P(EditOrderCustomersTest, TheOpenerRunsThePickerModallyOverTheCallersList)
{
    // EditOrderCustomer returns once the dialog is closed, so its answer must be ready beforehand.
    // The timer ticks inside the modal loop and clicks OK there.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        auto* dialog = qobject_cast<TfmEditOrderCustomers*>(QApplication::activeModalWidget());
        // Keep polling until the order's customer is focused; an earlier click could hand over
        // another row or -1.
        if (!dialog || !dialog->isVisible() || dialog->CustomerID() != 12)
            return;
        timer->stop();
        // The timer is deleted later because this code still runs inside its own timeout handler.
        timer->deleteLater();
        dialog->bbOk()->click();
    });
    timer->start();
    int chosen = 0;
    EXPECT_TRUE(EditOrderCustomer(nullptr, *List, 12,
        [&](TfmEditOrderCustomers* ADialog) { chosen = ADialog->CustomerID(); }));
    EXPECT_EQ(chosen, 12);
    EXPECT_EQ(List->Field(u"customer_id"_s).value().toInt(), 12);
}

INSTANTIATE_TEST_SUITE_P(
    BothSchemas, EditOrderCustomersTest, ::testing::Values(OpenCart::V2302, OpenCart::V3038));

}  // namespace
}  // namespace tb::uitest
