// The customers window offscreen on both shop schemas, with the real models
// on the test server: the default group in bold with "(Default)", the
// customers of the selected group (the group column hidden then), a new
// customer with two addresses and the default moved by the default box, the
// e-mail checks, the password row, refused deletes of groups, and a post
// without the right to edit customers.
#include "CatalogWindowTestSupport.h"
#include "catalog/CustomersTb.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserRights.h"
#include "ui/UiTestSupport.h"

#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "support/ShopPhp.h"
#include "support/WaitUntil.h"
#include "ui/FakeControllerServices.h"
#include "ui/TbBarManager.h"

#include <QtCore/QDir>
#include <QtGui/QAction>
#include <QtGui/QFont>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

// Runs the customers window against a MySQL shop database and compares what it shows, refuses and
// writes with the tables themselves. SetUp stores a small fixed set of groups and customers, and
// each test opens the window before using the accessors, which reach the controllers, editors and
// grids through Window. Input goes in through editor fields, real key presses or toolbar actions,
// and Scalar and Count read the outcome back by SQL. Lists and editors follow a selection or a
// post with a delay, so the tests spin until the expected state appears instead of reading at
// once.
class CustomersWindowTest : public CatalogWindowTest<TfmCustomersTb> {
protected:
    void SetUp() override
    {
        CatalogWindowTest::SetUp();
        // The rows below name only the columns a test reads.
        Shop.exec(QStringLiteral("SET SESSION sql_mode = ''"));
        // Emptied first, so that rows already there can neither collide with the fixed ids 1 to 3
        // nor upset the row count of 3 that SelectGroup waits for.
        Shop.exec(QStringLiteral("DELETE FROM oc_customer_group"));
        Shop.exec(QStringLiteral("DELETE FROM oc_customer_group_description"));
        // Each group has its own part: 1 becomes the default below, 2 is in use through Bob
        // without being the default, and 3 has no customers, so it is the one that can be deleted.
        Shop.exec(QStringLiteral("INSERT INTO oc_customer_group (customer_group_id, approval, "
                                 "sort_order) VALUES (1, 0, 1), (2, 0, 2), (3, 1, 3)"));
        // Names exist for language 1 alone, the language the tests read through
        // name__langfield_id_1 and LanguageFrame(1).
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_customer_group_description (customer_group_id, language_id, name, "
            "description) VALUES (1, 1, 'Default', ''), (2, 1, 'Wholesale', ''), "
            "(3, 1, 'Empty', '')"));
        // The bold row, the refused delete of group 1 and the group of a new customer depend on
        // this setting. An UPDATE changes the row only if it is already there.
        Shop.exec(QStringLiteral("UPDATE oc_setting SET value = '1' WHERE store_id = 0 AND "
                                 "`key` = 'config_customer_group_id'"));
        // Addresses go along with the customers, because one test counts the whole of oc_address
        // and expects 0.
        Shop.exec(QStringLiteral("DELETE FROM oc_customer"));
        Shop.exec(QStringLiteral("DELETE FROM oc_address"));
        // One customer in group 1 and one in group 2, so selecting either group must list exactly
        // one id. The telephones 111 and 222 are the values that a refused post has to leave in
        // place.
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_customer (customer_id, customer_group_id, firstname, lastname, "
            "email, telephone, password, salt, address_id, status, date_added) VALUES "
            "(5, 1, 'Ann', 'Lee', 'ann@example.com', '111', SHA1('a'), 'saltsalt1', 0, 1, NOW()), "
            "(6, 2, 'Bob', 'Ray', 'bob@example.com', '222', SHA1('b'), 'saltsalt2', 0, 1, NOW())"));
    }
    // The window counts as ready once both controllers exist. Their lists may still be empty then,
    // so a test that reads rows has to wait for them itself.
    TfmCustomersTb* Open()
    {
        return OpenWindow(
            [](TfmCustomersTb& AWindow) {
                return AWindow.CustomerGroups() != nullptr && AWindow.Customers() != nullptr;
            },
            {1200, 800});
    }
    // This accessor and those below dereference without a check, so they may be called only after
    // Open() has seen both controllers.
    TControllerCustomerGroup& Groups() { return *Window->CustomerGroups(); }
    TControllerCustomer& Customers() { return *Window->Customers(); }
    TEditorCustomer& Editor() { return *Customers().EditorCustomer(); }
    TEditorCustomerGroup& GroupEditor() { return *Groups().EditorCustomerGroup(); }
    TTbGridDBTableView& GroupView()
    {
        return *Groups().DisplayerCustomerGroup()->TbGrid()->GridView();
    }
    TTbGridDBTableView& CustomerView()
    {
        return *Customers().DisplayerCustomer()->TbGrid()->GridView();
    }
    // Selects the group list's row of that group and waits for its editor.
    void SelectGroup(int AGroup)
    {
        // The wait below is for exactly three rows, so this helper works only while the list holds
        // the three groups of SetUp. After a test has added or deleted a group it would time out.
        TTbGridDBTableView& view = GroupView();
        ASSERT_TRUE(test::SpinUntil([&] { return view.gridModel().rowCount() == 3; }));
        int row = -1;
        for (int i = 0; i < view.gridModel().rowCount(); ++i)
            if (view.gridModel().value(i, QStringLiteral("customer_group_id")).toInt() == AGroup)
                row = i;
        // A row of -1 means that no row had the id. A failed ASSERT in a helper leaves only the
        // helper, and the calling test goes on.
        ASSERT_GE(row, 0);
        view.SetFocusedRow(row);
        // Cleared after the focus has moved, so that no row selected until then stays selected
        // beside the wanted one.
        view.selectionModel()->clearSelection();
        view.SelectRow(row, true);
        // The whole id list is compared, not just searched, so an editor still holding the
        // previous group, or several groups, does not pass.
        ASSERT_TRUE(
            test::SpinUntil([&] { return GroupEditor().IdList() == QList<int>{AGroup}; }, 5000));
    }
    // The customer ids the customer list shows.
    QStringList ListedCustomers()
    {
        // The ids come in the order of the grid's rows, so a comparison with a list of several ids
        // also checks that order. No rows give an empty list.
        QStringList ids;
        TTbGridModel& rows = CustomerView().gridModel();
        for (int i = 0; i < rows.rowCount(); ++i)
            ids << rows.value(i, QStringLiteral("customer_id")).toString();
        return ids;
    }
    bool ColumnShown(TTbGridDBTableView& AView, const QString& AField)
    {
        // A field without a column gives a negative index and counts as not shown, the same as a
        // hidden column.
        const int index = AView.GetColumnIndexByDbFieldName(AField);
        return index >= 0 && !AView.isColumnHidden(index);
    }
    void Type(const QString& AField, const QVariant& AValue)
    {
        TypeInto(Editor().GeneralFrame(), AField, AValue);
    }
    // Fills the current address row, as typed into its cells.
    void FillAddress(const QString& AStreet)
    {
        // The values go straight into the model's current record, so InsertRecord has to be called
        // first. Otherwise they would land in whichever address is current.
        TModelEditDataAddress& address = Editor().AddressFrame()->Address();
        address.SetFieldValue(QStringLiteral("address_1"), AStreet);
        address.SetFieldValue(QStringLiteral("city"), QStringLiteral("York"));
        address.SetFieldValue(QStringLiteral("country_id"), 222);
        address.SetFieldValue(QStringLiteral("zone_id"), 3563);
    }
};

TEST_P(CustomersWindowTest, TheDefaultGroupIsBoldAndItsNameSaysDefault)
{
    Open();
    TTbGridDBTableView& view = GroupView();
    ASSERT_TRUE(test::SpinUntil([&] { return view.gridModel().rowCount() == 3; }));
    TTbGridModel& rows = view.gridModel();
    const int nameColumn = view.GetColumnIndexByDbFieldName(QStringLiteral("name__langfield_id_1"));
    ASSERT_GE(nameColumn, 0);
    // The program's flag column is never offered.
    EXPECT_FALSE(ColumnShown(view, QStringLiteral("df_customer_group_is_default")));
    // Guards against a loop that never meets group 1 and so passes without having checked the
    // default row.
    bool sawDefault = false;
    // The rows can be there before their names are, so the first row's text is awaited before any
    // text is compared.
    ASSERT_TRUE(test::SpinUntil(
        [&] { return !rows.data(rows.index(0, nameColumn)).toString().isEmpty(); }));
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QModelIndex name = rows.index(i, nameColumn);
        const bool isDefault = rows.value(i, QStringLiteral("customer_group_id")).toInt() == 1;
        // A model may return no font at all, which leaves the view's own font in use. That counts
        // as not bold.
        const QVariant font = rows.data(name, Qt::FontRole);
        EXPECT_EQ(font.isValid() && font.value<QFont>().bold(), isDefault) << i;
        if (isDefault) {
            sawDefault = true;
            // The stored name is just "Default". The suffix belongs to the displayed text only.
            EXPECT_EQ(rows.data(name).toString(), QStringLiteral("Default (Default)"));
        } else {
            EXPECT_FALSE(rows.data(name).toString().contains(QStringLiteral("(Default)")));
        }
    }
    EXPECT_TRUE(sawDefault);
}

TEST_P(CustomersWindowTest, TheCustomersOfTheSelectedGroupShowWithoutTheGroupColumn)
{
    Open();
    // Bob, customer 6, is the only one in group 2.
    SelectGroup(2);
    ASSERT_TRUE(test::SpinUntil(
        [&] { return ListedCustomers() == QStringList{QStringLiteral("6")}; }, 5000))
        << ListedCustomers().join(u',').toStdString();
    EXPECT_FALSE(ColumnShown(CustomerView(), QStringLiteral("customer_group_id")));
    // Every customer, with their group.
    TDisplayerFilterBase* filter = Customers().DisplayerCustomer()->Filter();
    ASSERT_NE(filter, nullptr);
    // Group 2 stays selected, so two rows here mean that the filter, not the selection, decides
    // who is listed. "Assigned" then has to bring the list back to the one customer of that group.
    filter->SetCurrentFilter(QStringLiteral("All"));
    ASSERT_TRUE(test::SpinUntil([&] { return ListedCustomers().size() == 2; }, 5000));
    EXPECT_TRUE(ColumnShown(CustomerView(), QStringLiteral("customer_group_id")));
    filter->SetCurrentFilter(QStringLiteral("Assigned"));
    ASSERT_TRUE(test::SpinUntil([&] { return ListedCustomers().size() == 1; }, 5000));
    EXPECT_FALSE(ColumnShown(CustomerView(), QStringLiteral("customer_group_id")));
}

TEST_P(CustomersWindowTest, TheCustomerListOffersItsReportsStoredSqlAndAddOnsOnItsSelection)
{
    test::FakeControllerServices services;
    // Registered and given its report before Open(), because the calls checked next are those made
    // while the window is set up.
    services.Register();
    services.Reports = {QStringLiteral("Customer Orders")};
    Open();
    // The customers' own relation and window kind; the group list has none.
    EXPECT_EQ(services.Calls,
        (QStringList{QStringLiteral("reports of 2"), QStringLiteral("add-ons of 1"),
            QStringLiteral("stored SQL toolbar 3")}));
    EXPECT_EQ(services.Toolbar, &Customers());
    EXPECT_EQ(Groups().ReportsMenu(), nullptr);
    // The text holds the shown toolbar items in order, so the match below also proves that Reports
    // comes directly after the delete button.
    const QString items =
        test::ShownItems(Customers().Displayer()->BarManager()->MainBar()->actions());
    EXPECT_TRUE(items.contains(QStringLiteral("DeleteEntityButton | Reports")))
        << items.toStdString();
    // No copy, paste or export of customers.
    for (const char* name : {"CopyData", "PasteData", "CloneData", "ExportData", "ImportData"})
        EXPECT_EQ(
            Customers().Displayer()->BarManager()->FindItem(QString::fromLatin1(name)), nullptr)
            << name;

    // The group comes first, so that the list holds customer 6 when it is picked.
    SelectGroup(2);
    SelectIds(
        CustomerView(), QStringLiteral("customer_id"), {6}, [&] { return Editor().IdList(); });
    // Drops the calls recorded during Open(), leaving only what the report action causes.
    services.Calls.clear();
    ASSERT_NE(Customers().ReportsMenu(), nullptr);
    Customers().ReportsMenu()->actions().first()->trigger();
    // The selection replaces the marker in the report's SQL as a complete condition: customer 6
    // becomes " IN (6) ".
    EXPECT_EQ(services.Calls,
        QStringList{QStringLiteral("show Customer Orders /*CUSTOMERS_ID_LIST*/=[ IN (6) ]")});
    QString value;
    // Stored SQL gets the same selection as a bare id list, "6", without the IN.
    EXPECT_TRUE(Customers().GetCustomSqlParamValue(QStringLiteral("cust.SelCust"), value));
    EXPECT_EQ(value, QStringLiteral("6"));
    EXPECT_TRUE(services.HasSelection());
}

TEST_P(CustomersWindowTest, ANewCustomerWithTwoAddressesTheSecondTickedDefault)
{
    Open();
    Editor().Insert();
    Type(QStringLiteral("firstname"), QStringLiteral("Cleo"));
    Type(QStringLiteral("lastname"), QStringLiteral("Moss"));
    Type(QStringLiteral("email"), QStringLiteral("cleo@example.com"));
    Type(QStringLiteral("telephone"), QStringLiteral("333"));
    Type(QStringLiteral("password"), QStringLiteral("s3cret-pass"));
    // InsertRecord makes the new row the current one, so each FillAddress below writes into the
    // row added just before it.
    TFrameEditorAddress& frame = *Editor().AddressFrame();
    frame.InsertRecord();
    FillAddress(QStringLiteral("First St 1"));
    frame.InsertRecord();
    FillAddress(QStringLiteral("Second St 2"));
    // The default box of the second row, as clicked.
    TModelEditDataAddress& address = frame.Address();
    // The value and the click are two steps: the field is set as the check box would set it, then
    // the frame is told which grid row was clicked, so that it can move the default there.
    address.SetFieldValue(QStringLiteral("DF_Address"), 1);
    frame.DefaultBoxClicked(frame.GridRowOfCurrent());
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();

    // The shop assigns the id during the post, so the customer is found again by the typed e-mail.
    const QString id = Scalar(
        QStringLiteral("SELECT customer_id FROM oc_customer WHERE email = 'cleo@example.com'"));
    ASSERT_FALSE(id.isEmpty());
    // No group was chosen while typing, so the customer lands in group 1, the configured default.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT customer_group_id FROM oc_customer WHERE customer_id = %1")
                   .arg(id)),
        QStringLiteral("1"));
    // Enabled (and approved before 3.0), as the shop's own form makes them.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT %1 FROM oc_customer WHERE customer_id = %2")
                         .arg(V3() ? QStringLiteral("status") : QStringLiteral("status + approved"))
                         .arg(id)),
        V3() ? QStringLiteral("1") : QStringLiteral("2"));
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_address WHERE customer_id = %1").arg(id)), 2);
    // The address ids are not known to the test either, so the default is followed from the
    // customer's address_id to its street. "First St 1" here would mean that the default had not
    // moved.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT a.address_1 FROM oc_customer c JOIN oc_address a ON "
                                    "a.address_id = c.address_id WHERE c.customer_id = %1")
                         .arg(id)),
        QStringLiteral("Second St 2"));
    // The password is stored salted, never as typed.
    const QString stored =
        Scalar(QStringLiteral("SELECT password FROM oc_customer WHERE customer_id = %1").arg(id));
    // A SHA1 value in hex has 40 characters, while the typed password has 11, so the length alone
    // shows that it was not stored as typed.
    EXPECT_EQ(stored.size(), 40);
    EXPECT_FALSE(
        Scalar(QStringLiteral("SELECT salt FROM oc_customer WHERE customer_id = %1").arg(id))
            .isEmpty());
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_customer WHERE password = 's3cret-pass'")),
        0);
}

TEST_P(CustomersWindowTest, TheAddressBarCountsTheSelectionAndADeleteKeepsTheNearestRowAbove)
{
    // Added before Open(), so that the editor finds four addresses when it loads Ann. Four rows
    // leave room for selections with gaps and for a delete at the end.
    Shop.exec(QStringLiteral(
        "INSERT INTO oc_address (address_id, customer_id, firstname, lastname, address_1, city, "
        "country_id, zone_id) VALUES (11, 5, 'Ann', 'Lee', 'One St', 'York', 222, 3563), "
        "(12, 5, 'Ann', 'Lee', 'Two St', 'York', 222, 3563), "
        "(13, 5, 'Ann', 'Lee', 'Three St', 'York', 222, 3563), "
        "(14, 5, 'Ann', 'Lee', 'Four St', 'York', 222, 3563)"));
    Open();
    Editor().Edit({5});
    Editor().FocusTab(QStringLiteral("TabAddress"));
    TFrameEditorAddress& frame = *Editor().AddressFrame();
    TTbGridDBTableView& view = *frame.TbGrid()->GridView();
    TTbGridModel& rows = view.gridModel();
    ASSERT_TRUE(test::SpinUntil([&] { return rows.rowCount() == 4; }, 5000));
    // Reads ids by grid row, because the test does not assume in which order the grid shows
    // addresses 11 to 14.
    const auto idAt = [&](int ARow) {
        return rows.value(ARow, QStringLiteral("address_id")).toInt();
    };
    QAction* remove = frame.RemoveButton();
    ASSERT_NE(remove, nullptr);
    ASSERT_NE(frame.AddButton(), nullptr);
    EXPECT_TRUE(frame.BarManager()->IsLocked(frame.BarManager()->Bar()));

    // The caption counts the selection from two rows on; no selection, no Remove.
    struct Step {
        QList<int> selected;
        bool enabled;
        const char* caption;
    };
    // Rows 0 and 2 give "Remove (2)", so a selection need not be contiguous. The step with no rows
    // comes last and leaves the selection empty for the check after the loop.
    for (const Step& step : {Step{{0}, true, "Remove"}, Step{{0, 2}, true, "Remove (2)"},
             Step{{0, 1, 2}, true, "Remove (3)"}, Step{{}, false, "Remove"}}) {
        view.selectionModel()->clearSelection();
        for (int row : step.selected)
            view.SelectRow(row, true);
        EXPECT_EQ(remove->isEnabled(), step.enabled) << step.caption;
        EXPECT_EQ(remove->text(), QString::fromLatin1(step.caption));
    }

    // Nothing selected and no focused row: nothing goes.
    view.setCurrentIndex(QModelIndex());
    // With a focused row left, the next call would no longer test the case of nothing to delete.
    ASSERT_FALSE(view.HasFocusedRow());
    // Called directly, because the Remove action is disabled without a selection and triggering a
    // disabled action does nothing.
    frame.DeleteRecords();
    EXPECT_EQ(rows.rowCount(), 4);

    // The last two rows go: the focus lands on the nearest row above them.
    const int kept = idAt(1);
    // Taken before the delete, since the same row numbers no longer point at these addresses
    // afterwards.
    const QList<int> gone{idAt(2), idAt(3)};
    // The focus sits on a row that is about to go. With rows 2 and 3 deleted, the nearest survivor
    // above is row 1, whose id is in kept.
    view.SetFocusedRow(3);
    view.selectionModel()->clearSelection();
    view.SelectRow(2, true);
    view.SelectRow(3, true);
    remove->trigger();
    // The rows leave the grid without a wait. The table is compared only after ApplyChanges has
    // posted the editor.
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(idAt(view.FocusedRow()), kept);
    // The row that gets the focus is also selected, so one selected row remains and the caption
    // drops its count.
    EXPECT_EQ(view.SelectedRows(), QList<int>{view.FocusedRow()});
    EXPECT_EQ(remove->text(), QStringLiteral("Remove"));
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_address WHERE customer_id = 5")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_address WHERE address_id IN (%1, %2)")
                        .arg(gone[0])
                        .arg(gone[1])),
        0);
}

TEST_P(CustomersWindowTest, AnAddressWithoutItsCityIsRefusedAndNamed)
{
    Open();
    Editor().Edit({5});
    Editor().FocusTab(QStringLiteral("TabAddress"));
    TFrameEditorAddress& frame = *Editor().AddressFrame();
    // The fields below are those of FillAddress minus the city, so the refusal can be pinned on
    // the city.
    frame.InsertRecord();
    TModelEditDataAddress& address = frame.Address();
    address.SetFieldValue(QStringLiteral("address_1"), QStringLiteral("Main St 3"));
    address.SetFieldValue(QStringLiteral("country_id"), 222);
    address.SetFieldValue(QStringLiteral("zone_id"), 3563);
    EXPECT_FALSE(Editor().ApplyChanges());
    // The message is read from the page control, not from the General tab's frame, as the missing
    // value is on the address tab.
    EXPECT_EQ(Editor().PageControl()->LastErrorMessage(), QStringLiteral("Please enter City"));
    // SetUp emptied the table, so a total of 0 shows that the refused post wrote no part of the
    // address.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_address")), 0);
}

// The customer's names, e-mail, telephone and fax typed with & < > " and '
// into the General tab are stored as the shop's own form stores them; the
// list and the editor show them as typed, the list's filter row finds the
// customer by a typed text, and an e-mail stored so is taken for another.
TEST_P(CustomersWindowTest, TextsTypedWithHtmlCharactersAreStoredInTheShopsFormAndShownAsTyped)
{
    Open();
    SelectIds(
        CustomerView(), QStringLiteral("customer_id"), {5}, [&] { return Editor().IdList(); });
    TTbVerticalGrid& grid = *Editor().GeneralFrame()->VerticalGrid();
    // Each field name serves three times: for the row in the editor, the column in the SELECT and
    // the field in the customer list. The texts mix quotes, angle brackets and ampersands.
    const QList<std::pair<QString, QString>> typed = {
        {QStringLiteral("firstname"), QStringLiteral("Ann \"A\" <b>")},
        {QStringLiteral("lastname"), QStringLiteral("O'Lee & Co")},
        {QStringLiteral("email"), QStringLiteral("ann&co@example.com")},
        {QStringLiteral("telephone"), QStringLiteral("+1 <555> & 2")},
        {QStringLiteral("fax"), QStringLiteral("\"fax\" & 1")},
    };
    QStringList texts;
    for (const auto& [field, text] : typed) {
        texts.append(text);
        // Focusing the row puts the keyboard focus into the cell's line edit, which is why the
        // cell is fetched as the application's focus widget. Any other kind of widget gives null
        // and stops the test.
        grid.FocusRow(Editor().GeneralFrame()->GetRowByFieldName(field));
        auto* cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(cell, nullptr) << field.toStdString();
        // Selected first, so that the first key replaces the old value instead of adding to it.
        cell->selectAll();
        QTest::keyClicks(cell, text);
        QTest::keyClick(cell, Qt::Key_Return);
    }
    // The shortcut is sent to whatever has the focus after the last Enter, as for a user who goes
    // on typing. An editor that is no longer modified has posted.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(Editor().Modified()) << Editor().LastPostError().toStdString();
    // The expected stored texts come back in the order of the typed ones, so index i means the
    // same field in typed, texts and stored.
    const QStringList stored = test::ShopPostedForm(texts);
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QString& field = typed.at(i).first;
        SCOPED_TRACE(field.toStdString());
        EXPECT_EQ(
            Scalar(QStringLiteral("SELECT %1 FROM oc_customer WHERE customer_id = 5").arg(field)),
            stored.at(i));
        // The list is refreshed some time after the post, so the comparison is repeated until it
        // holds. A missing row for customer 5 counts as not yet.
        EXPECT_TRUE(test::SpinUntil([&] {
            TTbGridModel& rows = CustomerView().gridModel();
            for (int r = 0; r < rows.rowCount(); ++r)
                if (rows.value(r, QStringLiteral("customer_id")).toInt() == 5)
                    return rows.value(r, field).toString() == texts.at(i);
            return false;
        }));
    }
    // Read again from the server, the editor shows what was typed.
    SelectIds(
        CustomerView(), QStringLiteral("customer_id"), {6}, [&] { return Editor().IdList(); });
    // Choosing Bob and then Ann again makes the editor load her anew, so the values compared below
    // are not just those left from typing.
    SelectIds(
        CustomerView(), QStringLiteral("customer_id"), {5}, [&] { return Editor().IdList(); });
    for (const auto& [field, text] : typed)
        EXPECT_EQ(grid.Value(*Editor().GeneralFrame()->GetRowByFieldName(field)).toString(), text)
            << field.toStdString();
    TTbGrid& list = *Customers().DisplayerCustomer()->TbGrid();
    list.SetFilterRowVisible(true);
    // "Lee & C" is a piece from the middle of "O'Lee & Co" and includes the ampersand, so the
    // filter has to match part of the text as shown, not as stored.
    list.FilterRow()->SetText(QStringLiteral("lastname"), QStringLiteral("Lee & C"));
    EXPECT_TRUE(test::SpinUntil([&] {
        return ListedCustomers() == QStringList{QStringLiteral("5")};
    })) << ListedCustomers().join(u',').toStdString();
    // Cleared again, because Bob's last name does not match and his row could not be selected
    // while the filter holds.
    list.FilterRow()->SetText(QStringLiteral("lastname"), QString());
    // Bob may not take Ann's e-mail as typed.
    SelectIds(
        CustomerView(), QStringLiteral("customer_id"), {6}, [&] { return Editor().IdList(); });
    // Differs from Ann's e-mail in upper case as well, so the check must ignore case and still
    // recognise the address in its stored form.
    Type(QStringLiteral("email"), QStringLiteral("ANN&co@example.com"));
    EXPECT_FALSE(Editor().ApplyChanges());
    EXPECT_EQ(Editor().GeneralFrame()->FieldError().Text,
        QStringLiteral("Customer with this email already exists"));
}

TEST_P(CustomersWindowTest, AMalformedOrTakenEmailIsRefused)
{
    Open();
    Editor().Edit({5});
    // In turn: no @ sign, a domain without a dot, a domain that starts with a dot, and a space
    // before the @. Each is typed over the last in the same editor, which stays open after a
    // refusal.
    for (const char* wrong : {"ann", "ann@example", "ann@.example.com", "an n@example.com"}) {
        Type(QStringLiteral("email"), QString::fromLatin1(wrong));
        EXPECT_FALSE(Editor().ApplyChanges()) << wrong;
        EXPECT_EQ(Editor().GeneralFrame()->FieldError().Text, QStringLiteral("Incorrect email"))
            << wrong;
    }
    // Bob's address is stored in lower case, so the check for a taken e-mail has to ignore case.
    Type(QStringLiteral("email"), QStringLiteral("BOB@example.com"));
    EXPECT_FALSE(Editor().ApplyChanges());
    EXPECT_EQ(Editor().GeneralFrame()->FieldError().Text,
        QStringLiteral("Customer with this email already exists"));
    // A valid address is accepted in the same editor, so the earlier refusals leave nothing behind
    // that blocks a post.
    Type(QStringLiteral("email"), QStringLiteral("ann.lee@example.com"));
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT email FROM oc_customer WHERE customer_id = 5")),
        QStringLiteral("ann.lee@example.com"));
}

TEST_P(CustomersWindowTest, APasswordLeftBlankKeepsTheStoredOne)
{
    // Short marker values that no hashing would produce, so any rewriting of the password or its
    // salt shows at once.
    Shop.exec(QStringLiteral("UPDATE oc_customer SET password = 'abc', salt = 'xyz'"));
    Open();
    Editor().Edit({5});
    TVGRow* row = Editor().GeneralFrame()->GetRowByFieldName(QStringLiteral("password"));
    ASSERT_NE(row, nullptr);
    // Gives the editor a change to post. The password row is only looked up and never filled.
    Type(QStringLiteral("telephone"), QStringLiteral("999"));
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(password, '/', salt, '/', telephone) FROM "
                                    "oc_customer WHERE customer_id = 5")),
        QStringLiteral("abc/xyz/999"));
}

TEST_P(CustomersWindowTest, ACustomerIsSavedWithoutAPasswordAndOneTypedIsStoredSalted)
{
    // Bob has no password, as the customers of the sample shop.
    Shop.exec(
        QStringLiteral("UPDATE oc_customer SET password = '', salt = '' WHERE customer_id = 6"));
    Open();
    TVGRow* password = Editor().GeneralFrame()->GetRowByFieldName(QStringLiteral("password"));
    ASSERT_NE(password, nullptr);
    // Ann's password and salt before any save, to be compared after the save that must not touch
    // them.
    const QString kept = Scalar(QStringLiteral(
        "SELECT CONCAT(password, '/', salt) FROM oc_customer WHERE customer_id = 5"));
    // Joins the three columns so that one comparison covers them all. For Bob, with neither
    // password nor salt, it gives "//555-2" after his save.
    auto stored = [&](int ACustomer) {
        return Scalar(QStringLiteral("SELECT CONCAT(password, '/', salt, '/', telephone) FROM "
                                     "oc_customer WHERE customer_id = %1")
                          .arg(ACustomer));
    };
    // Types into a row of the General tab with the keys, as the user does,
    // and ends the cell with Enter.
    auto typeInto = [&](const QString& AField, const QString& AText) {
        TTbVerticalGrid& grid = *Editor().GeneralFrame()->VerticalGrid();
        grid.FocusRow(Editor().GeneralFrame()->GetRowByFieldName(AField));
        auto* cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // Ends the lambda only, so a missing cell fails the test but does not stop the code after
        // the call.
        ASSERT_NE(cell, nullptr) << AField.toStdString();
        cell->selectAll();
        QTest::keyClicks(cell, AText);
        QTest::keyClick(cell, Qt::Key_Return);
        // Waits until the grid itself holds the text, so that a save cannot come before the value
        // has left the cell.
        ASSERT_TRUE(test::SpinUntil([&] {
            return grid.Value(*Editor().GeneralFrame()->GetRowByFieldName(AField)) == AText;
        })) << AField.toStdString();
    };
    // Ctrl+S where the typing was.
    auto save = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    };
    // The expected hash is SHA1 of the salt plus SHA1 of the salt plus SHA1 of the password, with
    // a salt of 9 characters. The query computes it from the stored salt and yields 1 on a match,
    // which Count then reads.
    const QString salted = QStringLiteral("SELECT password = SHA1(CONCAT(salt, SHA1(CONCAT(salt, "
                                          "SHA1('%1'))))) AND LENGTH(salt) = 9 FROM oc_customer "
                                          "WHERE customer_id = %2");
    // The order matters: Ann's untouched password is compared with kept first, and only the last
    // case replaces it. An empty typedPassword means that the row is not typed into. Each group is
    // the one its customer belongs to.
    const struct {
        const char* customer;
        int id;
        int group;
        QString typedPassword;
        QString telephone;
    } cases[] = {
        {"stored password left as it is", 5, 1, {}, QStringLiteral("555-1")},
        {"no password left without one", 6, 2, {}, QStringLiteral("555-2")},
        {"new password typed", 5, 1, QStringLiteral("N3w-pass!"), QStringLiteral("555-3")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.customer);
        // Brings the customer into the list before SelectIds looks for the row.
        SelectGroup(c.group);
        SelectIds(CustomerView(), QStringLiteral("customer_id"), {c.id},
            [&] { return Editor().IdList(); });
        // Not required of a customer of the shop.
        EXPECT_EQ(password->Caption(), QStringLiteral("Password"));
        typeInto(QStringLiteral("telephone"), c.telephone);
        if (!c.typedPassword.isEmpty())
            typeInto(QStringLiteral("password"), c.typedPassword);
        save();
        EXPECT_FALSE(Editor().Modified()) << Editor().LastPostError().toStdString();
        EXPECT_TRUE(stored(c.id).endsWith(u'/' + c.telephone)) << stored(c.id).toStdString();
        // Without a typed password Ann must still have kept, and Bob just the "/" between two
        // empty values. Otherwise the stored hash is recomputed from the typed text.
        if (c.typedPassword.isEmpty())
            EXPECT_EQ(stored(c.id), (c.id == 5 ? kept : QStringLiteral("/")) + u'/' + c.telephone);
        else
            EXPECT_EQ(Count(salted.arg(c.typedPassword).arg(c.id)), 1);
    }

    // A new customer must have one.
    QAction* insert =
        Customers().Displayer()->BarManager()->FindItem(QStringLiteral("InsertEntityButton"));
    ASSERT_NE(insert, nullptr);
    // From here on the same password row is used, whose caption gains a star once the editor is
    // inserting.
    insert->trigger();
    ASSERT_TRUE(Editor().Model().IsInserting());
    EXPECT_EQ(password->Caption(), QStringLiteral("Password *"));
    // Everything but the password is filled in, so that it alone can be the reason for the
    // refusal.
    typeInto(QStringLiteral("firstname"), QStringLiteral("Cleo"));
    typeInto(QStringLiteral("lastname"), QStringLiteral("Moss"));
    typeInto(QStringLiteral("email"), QStringLiteral("cleo@example.com"));
    typeInto(QStringLiteral("telephone"), QStringLiteral("333"));
    save();
    // A refused insert stays an insert with its values, so typing the missing password and saving
    // again is enough below.
    EXPECT_TRUE(Editor().Model().IsInserting());
    // The error points at the password row itself, not just at the tab.
    EXPECT_EQ(Editor().GeneralFrame()->FieldError().Row, password);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_customer")), 2);
    typeInto(QStringLiteral("password"), QStringLiteral("Cl30-pass"));
    save();
    const QString id = Scalar(
        QStringLiteral("SELECT customer_id FROM oc_customer WHERE email = 'cleo@example.com'"));
    ASSERT_FALSE(id.isEmpty()) << Editor().LastPostError().toStdString();
    EXPECT_EQ(Count(salted.arg(QStringLiteral("Cl30-pass"), id)), 1);
}

TEST_P(CustomersWindowTest, TheDefaultGroupAndAGroupInUseAreNotDeleted)
{
    Open();
    // Answers the delete question with yes, so that a group which stays was kept by the rules and
    // not by a declined question.
    GroupEditor().ConfirmDelete = [](const QString&) { return true; };
    // Group 1 is the default and also holds Ann. The text expected is the one for the default, so
    // that reason takes precedence over being in use.
    SelectGroup(1);
    Groups().DeleteClick();
    EXPECT_EQ(GroupEditor().DeleteRefusal(), DefaultCustomerGroupText());
    SelectGroup(2);
    Groups().DeleteClick();
    EXPECT_EQ(GroupEditor().DeleteRefusal(), CustomerGroupInUseText());
    // One group in use refuses the whole delete.
    GroupEditor().Edit({2, 3});
    // Group 3 could go by itself, but together with group 2 it stays too, which the count of 3
    // confirms. That also keeps three rows for the next SelectGroup.
    Groups().DeleteClick();
    EXPECT_EQ(GroupEditor().DeleteRefusal(), CustomerGroupInUseText());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_customer_group")), 3);
    // A group nobody is in goes, with its names and custom-field links.
    Shop.exec(QStringLiteral("INSERT INTO oc_custom_field_customer_group (custom_field_id, "
                             "customer_group_id, required) VALUES (1, 3, 0), (1, 2, 0)"));
    SelectGroup(3);
    Groups().DeleteClick();
    // The refusal left by the previous attempt has to be gone after a delete that succeeds.
    EXPECT_TRUE(GroupEditor().DeleteRefusal().isEmpty());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_customer_group")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_customer_group_description WHERE "
                                   "customer_group_id = 3")),
        0);
    // Of the two links added above, only that of group 2 remains, so the delete took the links of
    // its own group and no others.
    EXPECT_EQ(Shop.connection().rows(
                  QStringLiteral("SELECT customer_group_id FROM oc_custom_field_customer_group")),
        (QList<QStringList>{{QStringLiteral("2")}}));
}

TEST_P(CustomersWindowTest, ANewGroupGetsItsNameAndTheListShowsIt)
{
    Open();
    TEditorCustomerGroup& editor = GroupEditor();
    editor.Insert();
    // The name is kept per language, so it sits in the frame of language 1, while the sort order
    // is in the content frame.
    TFrameSharedEditorVerticalGridBrantle* data = editor.LanguageFrame(1);
    ASSERT_NE(data, nullptr);
    TVGRow* name = data->GetRowByFieldName(QStringLiteral("name"));
    ASSERT_NE(name, nullptr);
    // The name is required.
    EXPECT_FALSE(editor.ApplyChanges());
    // The refused post leaves the new group open, so the name can be filled in without a second
    // Insert().
    ASSERT_TRUE(data->VerticalGrid()->SetValue(*name, QStringLiteral("Trade")));
    TVGRow* sort = editor.ContentFrame()->GetRowByFieldName(QStringLiteral("sort_order"));
    ASSERT_NE(sort, nullptr);
    ASSERT_TRUE(editor.ContentFrame()->VerticalGrid()->SetValue(*sort, 4));
    ASSERT_TRUE(editor.ApplyChanges()) << editor.LastPostError().toStdString();
    // Joining both tables shows that the one ApplyChanges wrote the group and its name under the
    // same id.
    EXPECT_EQ(Shop.connection().rows(QStringLiteral(
                  "SELECT g.sort_order, d.language_id, d.name FROM oc_customer_group g JOIN "
                  "oc_customer_group_description d USING (customer_group_id) WHERE d.name = "
                  "'Trade'")),
        (QList<QStringList>{{QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("Trade")}}));
    // The list and the customer editor's group lookup follow the post.
    TTbGridDBTableView& view = GroupView();
    // Three groups from SetUp and the new one, shown without opening the window again.
    ASSERT_TRUE(test::SpinUntil([&] { return view.gridModel().rowCount() == 4; }, 5000));
}

TEST_P(CustomersWindowTest, WithoutTheRightToEditCustomersTheChangesStayUnposted)
{
    Open();
    Editor().Edit({5});
    // The check is static, so it applies to every editor and not just this one. It denies the
    // customer right alone.
    TSharedEditorBase::SetAccessCheck(
        [](int APermission) { return APermission != kCustomerRight; });
    // Resets the static check even when an ASSERT leaves the test early. Otherwise the denial
    // would carry over into the tests that follow.
    const TScopeExit restore([] { TSharedEditorBase::SetAccessCheck(nullptr); });
    Type(QStringLiteral("telephone"), QStringLiteral("999"));
    EXPECT_FALSE(Editor().ApplyChanges());
    // Nothing written, and nothing typed is lost.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT telephone FROM oc_customer WHERE customer_id = 5")),
        QStringLiteral("111"));
    // The editor keeps the change pending, so the later post can send 999 without it being typed
    // again.
    EXPECT_TRUE(Editor().Modified());
    EXPECT_EQ(
        Editor().Model().FieldValueAsString(QStringLiteral("telephone")), QStringLiteral("999"));
    // Once the right is there, the same changes are posted.
    TSharedEditorBase::SetAccessCheck(nullptr);
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT telephone FROM oc_customer WHERE customer_id = 5")),
        QStringLiteral("999"));
}

TEST_P(CustomersWindowTest, TheGridAndLanguageTabsFillTheirEditors)
{
    Open();
    SelectGroup(1);
    // The group's name grid on the Data tab's language page.
    TFrameSharedEditorVerticalGridBrantle* data = GroupEditor().LanguageFrame(1);
    ASSERT_NE(data, nullptr);
    // The frame exists before it is laid out, so both its visibility and its final height are
    // awaited. A frame left collapsed would fail here although its pointer is valid.
    ASSERT_TRUE(test::SpinUntil([&] { return data->isVisible() && data->height() > 100; }, 5000))
        << data->height();
    Editor().Edit({5});
    Editor().FocusTab(QStringLiteral("TabAddress"));
    TFrameEditorAddress& addresses = *Editor().AddressFrame();
    // The tab has to be brought to the front first, as a frame on a hidden page is not visible.
    ASSERT_TRUE(
        test::SpinUntil([&] { return addresses.isVisible() && addresses.height() > 150; }, 5000))
        << addresses.height();
    EXPECT_GT(addresses.width(), 300);
}

TEST_P(CustomersWindowTest, Screenshot)
{
    Open();
    SelectGroup(1);
    // Ann is the only customer of group 1, so one row means that the list has followed the group
    // and row 0 is hers.
    ASSERT_TRUE(test::SpinUntil([&] { return CustomerView().gridModel().rowCount() == 1; }, 5000));
    CustomerView().SetFocusedRow(0);
    CustomerView().SelectRow(0, true);
    ASSERT_TRUE(test::SpinUntil([&] { return Editor().IdList().size() == 1; }, 5000));
    // Gives pending layout and painting time to finish, as the image is taken only once.
    test::SpinFor(300);
    // The schema is part of the name, so the second run does not overwrite the picture of the
    // first.
    const QString file = qEnvironmentVariable("TB_TEST_OUTPUT_DIR") + QStringLiteral("/customers-")
        + (V3() ? QStringLiteral("3038") : QStringLiteral("2302")) + QStringLiteral(".png");
    // Saving an image does not create missing folders.
    QDir().mkpath(qEnvironmentVariable("TB_TEST_OUTPUT_DIR"));
    EXPECT_TRUE(Window->grab().save(file)) << file.toStdString();
}

// Runs each TEST_P above once per schema; V3() tells the tests where the two differ.
INSTANTIATE_TEST_SUITE_P(BothSchemas, CustomersWindowTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // Spelled out because GoogleTest accepts only letters, digits and underscores in these
        // names and needs them to be unique.
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb::uitest
