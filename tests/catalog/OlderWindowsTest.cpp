// The older options, customers and manufacturers windows offscreen on both
// shop schemas, with their real models on the test server: the customer
// filters, a customer delete through every table the shop has, passwords
// in the shop's salted form, the manufacturer delete that frees its
// products and removes its keyword, the option delete that names the
// products using the options, a new option saved with its defaults, a
// delete announced only when the user confirmed it, and the refreshes the
// user starts and a reconnect asking first what becomes of the edits not
// saved yet.
#include "app/BalloonHint.h"
#include "catalog/CountryAndZone.h"
#include "catalog/OldCustomers.h"
#include "catalog/OldEntityPanel.h"
#include "catalog/OldManufacturers.h"
#include "catalog/OldOptions.h"
#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelEditDataCustomer.h"
#include "ui/UiTestSupport.h"

#include "foundation/PubSubEntityChange.h"
#include "platform/grid/GridView.h"
#include "platform/sqledit/TbHtmlEdit.h"
#include "shopmodel/ImageTransfer.h"
#include "support/WaitUntil.h"
#include "ui/EditorFieldsFrame.h"
#include "ui/FakeControllerServices.h"
#include "ui/FramePostChanges.h"
#include "ui/ImageViewer.h"
#include "ui/ModalAnswers.h"
#include "ui/html/FrameHtmlEditorSimple.h"
#include "ui/html/TinyMceHtmlEditor.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

using namespace Qt::Literals::StringLiterals;

// Fixture of the tests, run once for each shop schema through GetParam. A test seeds rows with
// direct SQL through Shop, opens one window, works it as a user would, and then compares the
// database with the grid and the editor. Window holds the one window of the moment; a test that
// needs several windows has to delete the old one before it opens the next.
class OlderWindowsTest : public ShopTest {
protected:
    void SetUp() override
    {
        // The base comes first because the next statement already uses Shop. With an empty
        // sql_mode MySQL fills a NOT NULL column that an INSERT leaves out with its implicit
        // default, such as 0 or '', where strict mode would refuse the row. The seed statements of
        // the tests depend on this.
        ShopTest::SetUp();
        // The rows below name only the columns a test reads.
        Shop.exec(QStringLiteral("SET SESSION sql_mode = ''"));
    }
    void TearDown() override
    {
        // The window goes while the base fixture still stands. Deleting is harmless when no window
        // is left: the QPointer is null then, and deleting a null pointer does nothing.
        delete Window.data();
        ShopTest::TearDown();
    }
    bool V3() const { return GetParam() == OpenCart::V3038; }
    // Creates the window, shows it and runs the event loop until AReady holds. AReady is polled
    // from the start, so it has to check that a controller exists before it asks the controller's
    // model. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
    // value; after a time-out the test goes on with a window that is not ready. A window still
    // held in Window is not deleted here.
    template <class W> W* Open(const std::function<bool(W*)>& AReady)
    {
        W* window = TfmChildBase::Create<W>(Ui);
        Window = window;
        window->resize(1200, 800);
        window->show();
        EXPECT_TRUE(test::SpinUntil([&] { return AReady(window); }));
        return window;
    }
    // Reads the ids from the grid in row order and not from the database, so the result shows what
    // is listed at this moment. With paging on that is one page. Tests that don't care about the
    // order sort the ids before they compare.
    static QList<qint64> Ids(TControllerBaseEntityOld& AController, const QString& AField)
    {
        return AController.Info().GridView->GetGridViewDataRecords(AField);
    }
    // Focuses and selects the row of the id; the model follows.
    static void Focus(TControllerBaseEntityOld& AController, const QString& AField, int AId)
    {
        TTbGridDBTableView* view = AController.Info().GridView;
        const int row = static_cast<int>(view->GetGridViewDataRecords(AField).indexOf(AId));
        // A row that is not listed gives -1 and ends this helper. An ASSERT returns from the
        // function it stands in, so the calling test is marked as failed but still goes on.
        ASSERT_GE(row, 0) << AId;
        view->SetFocusedRow(row);
        view->clearSelection();
        view->SelectFocusedRow();
        // The model's after-record-changed handling (the editor's load) too.
        ASSERT_TRUE(test::SpinUntil([&] {
            // The matching id alone is not enough: a test that types while the change is still
            // pending could have its text replaced by the editor's load.
            return AController.ControllerModel()->CurrentID() == AId
                && !AController.ControllerModel()->RecordChangePending();
        }));
    }
    // Sends real key presses, so the edit reaches the field's signals as a user's typing does;
    // setText would not emit textEdited. The Delete key clears the old text first, because
    // keyClicks with an empty text sends nothing: an empty AText therefore leaves the field empty.
    static void Type(QLineEdit* AEdit, const QString& AText)
    {
        ASSERT_NE(AEdit, nullptr);
        AEdit->setFocus();
        AEdit->selectAll();
        QTest::keyClick(AEdit, Qt::Key_Delete);
        QTest::keyClicks(AEdit, AText);
    }
    // Reads one integer, mostly a COUNT(*), but a plain column works too, as with a group's
    // approval flag further down.
    int Count(const QString& ASql) { return Shop.scalar(ASql).toInt(); }
    QString Text(const QString& ASql) { return Shop.scalar(ASql).toString(); }
    // The two schemas keep the keyword of a record in tables of different names. The newer table
    // also has a store and a language column, so an INSERT needs a form for each schema while a
    // SELECT by query works on both.
    QString AliasTable() const { return V3() ? u"oc_seo_url"_s : u"oc_url_alias"_s; }

    // Empties the product tables along with the options. The tests then know every option there
    // is: a condition such as "option_id <> 3" finds just the option a test has added, and the
    // number of products in the delete question comes from the test's own rows.
    void ClearOptions()
    {
        for (const char* table : {"oc_option", "oc_option_description", "oc_option_value",
                 "oc_option_value_description", "oc_product_option", "oc_product_option_value"})
            Shop.exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
    }
    // Seeds two groups and four customers: customer 5 is in group 1, customer 6 in group 2, and
    // customers 7 and 8 have the group ids 0 and -1, which belong to no group. The filter tests
    // count on this split, and others on the names and the e-mail addresses.
    void SeedCustomers()
    {
        Shop.exec(QStringLiteral("DELETE FROM oc_customer"));
        Shop.exec(QStringLiteral("DELETE FROM oc_customer_group"));
        Shop.exec(QStringLiteral("DELETE FROM oc_customer_group_description"));
        Shop.exec(QStringLiteral("INSERT INTO oc_customer_group (customer_group_id, approval, "
                                 "sort_order) VALUES (1, 0, 1), (2, 0, 2)"));
        Shop.exec(QStringLiteral("INSERT INTO oc_customer_group_description (customer_group_id, "
                                 "language_id, name, description) VALUES (1, 1, 'Default', ''), "
                                 "(2, 1, 'Wholesale', '')"));
        // Makes group 1 the shop's default group, so a delete of groups 1 and 2 meets both reasons
        // to keep a group: the default one, and one that still has a customer.
        Shop.exec(QStringLiteral("UPDATE oc_setting SET value = '1' WHERE store_id = 0 AND "
                                 "`key` = 'config_customer_group_id'"));
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_customer (customer_id, customer_group_id, firstname, lastname, email, "
            "telephone, password, salt, status, date_added) VALUES "
            "(5, 1, 'Ann', 'Lee', 'ann@example.com', '111', SHA1('a'), 'saltsalt1', 1, NOW()), "
            "(6, 2, 'Bob', 'Ray', 'bob@example.com', '222', SHA1('b'), 'saltsalt2', 1, NOW()), "
            "(7, 0, 'Cy', 'No', 'cy@example.com', '333', SHA1('c'), 'saltsalt3', 1, NOW()), "
            "(8, -1, 'Di', 'Neg', 'di@example.com', '444', SHA1('d'), 'saltsalt4', 1, NOW())"));
    }
    // Needs seeded customers: with an empty list the wait would run out. The list need not show
    // all four customers yet, so tests that want them set filter 0 first.
    TfmCustomers* OpenCustomers()
    {
        return Open<TfmCustomers>([](TfmCustomers* w) {
            return w->Customers() && w->CustomerGroups()
                && !w->Customers()->ControllerModel()->IsEmpty();
        });
    }

    // Picks the choice with the text, as the user would in the drop-down.
    static void Choose(QComboBox* ACombo, const QString& AText)
    {
        ASSERT_NE(ACombo, nullptr);
        const int index = ACombo->findText(AText);
        ASSERT_GE(index, 0) << AText.toStdString();
        // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the
        // user. Emitting it by hand reaches the code that listens to that signal, also when the
        // text chosen is the current one already.
        ACombo->setCurrentIndex(index);
        emit ACombo->activated(index);
    }
    // Shows a detail tab of the customer editor; its rows are read then.
    static TTbGridDBTableView* ShowDetail(TFrameCustomerEdit& AFrame, const QString& ACaption)
    {
        // The view's parent has to be the page of the tab control, since that is the widget made
        // current. An unknown caption gives null, which is reported here and handed on, so the
        // caller checks it again before use.
        TTbGridDBTableView* view = AFrame.DetailView(ACaption);
        EXPECT_NE(view, nullptr) << ACaption.toStdString();
        if (view)
            AFrame.PageControl()->setCurrentWidget(view->parentWidget());
        return view;
    }
    // Types a value into a cell of a list, as the in-place editor writes it.
    static void SetCell(
        TTbGridDBTableView* AView, int ARow, const QString& AField, const QVariant& AValue)
    {
        // Writes through the grid's model without opening an editor. The row must exist, and a
        // refused value fails the helper with the model's own error text.
        QString error;
        ASSERT_TRUE(AView->gridModel().setValue(ARow, AField, AValue, &error))
            << AField.toStdString() << ": " << error.toStdString();
    }

    // Pictures go to a folder of this test; AFile is a picture of "this
    // computer" outside it.
    void UseImageFolder(const QString& AFile)
    {
        // Both folders are temporary and are removed together with the fixture. They have to be
        // different ones, because the tests tell a picture inside the shop's folder from one
        // outside it.
        ASSERT_TRUE(Images.isValid());
        ASSERT_TRUE(Picked.isValid());
        // The folder setting and the transfer that works on local folders go together: with both
        // in place an upload ends as a file below Images, where a test can look for it.
        Profile->SetCustomSetting(QStringLiteral("LocalImageFolder"), Images.path());
        SetImageTransferService(std::make_shared<TLocalImageTransfer>());
        // A new QImage has undefined pixels, so it is filled before it is saved. The format of the
        // file follows from the suffix of AFile.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(Picked.filePath(AFile)));
    }

    // The options window on one option, "Colour" (3, a select), focused.
    TfmOptions* OpenColourOption()
    {
        // Option 3 is the only option afterwards and has no values, so a test can add an option or
        // a value and find it without knowing its id.
        ClearOptions();
        Shop.exec(u"INSERT INTO oc_option (option_id, type, sort_order) VALUES (3, 'select', 1)"_s);
        Shop.exec(u"INSERT INTO oc_option_description (option_id, language_id, name) VALUES "
                  "(3, 1, 'Colour')"_s);
        TfmOptions* w = OpenOptions();
        Focus(*w->Options(), u"option_id"_s, 3);
        return w;
    }
    // Ends the editor's edits not saved yet with its Save or its Cancel.
    static void EndEdits(TFrameBaseModelEditor& AFrame, bool ASave)
    {
        (ASave ? AFrame.PostBar()->bbPost() : AFrame.PostBar()->bbCancel())->click();
    }
    // The options window with its options read.
    TfmOptions* OpenOptions()
    {
        // At least one option has to be seeded before, or the wait for a list that is not empty
        // runs out. The values may still be empty.
        return Open<TfmOptions>([](TfmOptions* o) {
            return o->Options() && o->Values() && !o->Options()->ControllerModel()->IsEmpty();
        });
    }

    // A QPointer turns null when the window is destroyed. That keeps the teardown from deleting it
    // twice and lets a test check that a refused close has left the window alive.
    QPointer<QWidget> Window;
    // Stands for the shop's image folder once UseImageFolder has run.
    QTemporaryDir Images;
    // Stands for a folder on the user's computer, outside the shop's images.
    QTemporaryDir Picked;
};

// Runs the three filter modes against the split of SeedCustomers, then the two ways the list
// changes without a filter call: another focused group, and a customer looked up by id.
TEST_P(OlderWindowsTest, TheCustomerFiltersListAllTheSelectedGroupsOrNoGroup)
{
    SeedCustomers();
    TfmCustomers* w = OpenCustomers();
    TControllerCustomerEntity& customers = *w->Customers();
    TControllerCustomerGroupEntity& groups = *w->CustomerGroups();
    // The order of the list is not part of this test, so the ids are compared sorted.
    const auto sorted = [](QList<qint64> AIds) {
        std::sort(AIds.begin(), AIds.end());
        return AIds;
    };
    const struct {
        int filter;
        QList<int> groups;  // selected in the group list (filter 1)
        QList<qint64> ids;
    } cases[] = {
        {0, {}, {5, 6, 7, 8}}, {2, {}, {7, 8}},  // customer_group_id below 1
        {1, {2}, {6}}, {1, {1, 2}, {5, 6}}, {1, {}, {}},  // no group selected: nothing
    };
    for (const auto& c : cases) {
        TTbGridDBTableView* view = groups.Info().GridView;
        // The selection left from the case before is dropped first; SelectRow with true then adds
        // one row after the other, so that {1, 2} selects both groups.
        view->clearSelection();
        for (int group : c.groups)
            view->SelectRow(
                static_cast<int>(Ids(groups, u"customer_group_id"_s).indexOf(group)), true);
        // The three cases of filter 1 follow each other with the same index and other groups. The
        // explicit Refresh makes the list read again with the groups selected just now: {2} gives
        // customer 6, {1, 2} gives 5 and 6, and no group gives an empty list.
        customers.SetFilter(c.filter, true);
        customers.Refresh(true);
        EXPECT_EQ(sorted(Ids(customers, u"customer_id"_s)), c.ids)
            << "filter " << c.filter << ", groups " << c.groups.size();
    }
    // Another index changes nothing.
    customers.SetFilter(7, true);
    // Still 1, the mode of the last case, because 7 is none of the three modes.
    EXPECT_EQ(customers.Model().FilterMode(), 1);

    // Moving to another group lists its customers by itself.
    Focus(groups, u"customer_group_id"_s, 2);
    EXPECT_TRUE(
        test::SpinUntil([&] { return Ids(customers, u"customer_id"_s) == QList<qint64>{6}; }));
    // Filter 1 is still in force, so going back to group 1 has to bring its customer 5 without a
    // call from the test.
    Focus(groups, u"customer_group_id"_s, 1);
    EXPECT_TRUE(
        test::SpinUntil([&] { return Ids(customers, u"customer_id"_s) == QList<qint64>{5}; }));

    // The order editor's picker finds any customer: the whole list shows,
    // also when the list was paged.
    customers.SetFilter(0, true);
    // Paging is switched on for the lookup: Locate has to turn it off again, since a page may not
    // hold the customer searched for. Customer 8 is used because no group lists it.
    customers.LimitQuery()->ShowPage(20, 1);
    EXPECT_TRUE(customers.Locate(8));
    EXPECT_FALSE(customers.PaginationEnabled());
    EXPECT_EQ(customers.Model().CurrentID(), 8);
    EXPECT_EQ(customers.GetSelectedIDList(), QList<int>{8});
    // No customer has the id 99, so the lookup reports that it found nothing.
    EXPECT_FALSE(customers.Locate(99));
}

// The fake services record each call as a line of text. The test first checks what the window
// asked for while it was built, then triggers one report with different selections and reads the
// list of ids it was started with.
TEST_P(OlderWindowsTest, TheCustomersReportsAndAddOnsGetTheSelectedCustomersAndNoReceipt)
{
    SeedCustomers();
    test::FakeControllerServices services;
    // The services are registered before the window opens, because the window asks for its reports
    // and add-ons while it is being made; the two calls expected below come from that moment.
    services.Register({false, false, false, false, true, false, true});
    services.Reports = {u"Customer List"_s, u"Receipt_58"_s, u"Receipt_80"_s, u"Top & Best"_s};
    TfmCustomers* w = OpenCustomers();
    TControllerCustomerEntity& customers = *w->Customers();
    EXPECT_TRUE(services.Calls.contains(u"reports of 2"_s));
    // The customers' add-on commands come on the customer list's bar.
    EXPECT_TRUE(services.Calls.contains(u"add-ons of 1"_s));
    ASSERT_TRUE(services.HasSelection);
    EXPECT_EQ(services.Bar, w->findChild<QToolBar*>(u"barCustomers"_s));
    // The menu is found by the object name of its action, as the window has other menus as well.
    QMenu* reports = nullptr;
    for (QMenu* menu : w->findChildren<QMenu*>())
        if (menu->menuAction()->objectName() == u"Reports"_s)
            reports = menu;
    ASSERT_NE(reports, nullptr);
    EXPECT_TRUE(reports->menuAction()->isVisible());
    // Of the four reports the two receipts are left out, and the order of the others is kept. The
    // second entry is the one triggered below.
    ASSERT_EQ(test::MenuTexts(reports), (QStringList{u"Customer List"_s, u"Top & Best"_s}));
    // Every customer listed, whatever group.
    customers.SetFilter(0, true);
    customers.Refresh(true);
    TTbGridDBTableView* view = customers.Info().GridView;
    const struct {
        QList<int> selected;
        QString value;
    } cases[] = {
        {{6}, u" IN (6) "_s}, {{7, 5}, u" IN (5,7) "_s}, {{}, u" <> -1"_s},  // every customer
    };
    // Selecting 7 and then 5 still has to give " IN (5,7) ", so the text does not follow the order
    // in which the rows were selected. With nothing selected the value becomes " <> -1", a
    // condition that is true for each of the customers' ids and so means the whole list.
    for (const auto& c : cases) {
        view->clearSelection();
        for (int id : c.selected) {
            const int row = static_cast<int>(Ids(customers, u"customer_id"_s).indexOf(id));
            ASSERT_GE(row, 0) << id;
            view->SelectRow(row, true);
        }
        EXPECT_EQ(services.HasSelection(), !c.selected.isEmpty());
        // Clearing the calls first leaves the report's own call as the only line to compare.
        services.Calls.clear();
        // The second report has an ampersand in its name. Qt reads a single ampersand in a menu
        // text as the mark of a shortcut key, so this shows that the report is still started under
        // its whole name.
        reports->actions().at(1)->trigger();
        EXPECT_EQ(services.Calls,
            QStringList{u"show Top & Best /*CUSTOMERS_ID_LIST*/=[%1]"_s.arg(c.value)});
    }
    // No report of the customers (the receipts are not theirs): no menu.
    services.Reports = {u"Receipt_80"_s};
    // Fills the same menu again with receipts only. Nothing is left to show, so the menu's action
    // has to disappear and not open an empty list.
    customers.ReFillReportList(reports, u"/*CUSTOMERS_ID_LIST*/"_s, crrCustomersRelation);
    EXPECT_FALSE(reports->menuAction()->isVisible());
}

// Puts one row for customer 5 and one for customer 6 into each table, deletes customer 5 in the
// window, and then looks for 0 and 1 rows. The second customer shows that the delete is limited to
// the id chosen.
TEST_P(OlderWindowsTest, ACustomerDeleteRemovesItsRowsInEveryTableTheShopHas)
{
    SeedCustomers();
    QStringList tables = {u"address"_s, u"customer_ip"_s, u"customer_reward"_s,
        u"customer_transaction"_s, u"customer_online"_s, u"customer_history"_s,
        u"customer_activity"_s, u"customer_wishlist"_s};
    // This table is part of the newer schema only; an INSERT into it on the older one would fail.
    if (V3())
        tables << u"customer_approval"_s;
    for (const QString& table : tables)
        for (int id : {5, 6})
            Shop.exec(table == u"customer_online"_s  // keyed by the ip
                    ? QStringLiteral("INSERT INTO oc_%1 (customer_id, ip) VALUES (%2, '10.0.0.%2')")
                          .arg(table)
                          .arg(id)
                    : QStringLiteral("INSERT INTO oc_%1 (customer_id) VALUES (%2)")
                          .arg(table)
                          .arg(id));
    // Neither shop has these: the delete goes on without them.
    for (const char* absent :
        {"oc_customer_field", "oc_customer_ban_ip", "oc_customer_ip_blacklist"})
        ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                       "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '%1'")
                            .arg(QString::fromLatin1(absent))),
            0);

    TfmCustomers* w = OpenCustomers();
    TControllerCustomerEntity& customers = *w->Customers();
    customers.SetFilter(0, true);
    Focus(customers, u"customer_id"_s, 5);
    QStringList texts;
    // The answer is set up before the delete, because Delete does not return until its question is
    // answered. The texts of the dialogs are collected so that their number and wording can be
    // checked.
    AnswerModals({u"Yes"_s}, &texts);
    customers.Delete();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().contains(u"delete selected customer"_s))
        << texts.first().toStdString();
    // The tables this shop does not have must not show up as errors of the save either.
    EXPECT_TRUE(customers.ModelEdit()->Errors().isEmpty())
        << customers.ModelEdit()->Errors().join(u'\n').toStdString();
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM oc_customer WHERE customer_id = 5"_s), 0);
    for (const QString& table : tables) {
        EXPECT_EQ(
            Count(QStringLiteral("SELECT COUNT(*) FROM oc_%1 WHERE customer_id = 5").arg(table)), 0)
            << table.toStdString();
        EXPECT_EQ(
            Count(QStringLiteral("SELECT COUNT(*) FROM oc_%1 WHERE customer_id = 6").arg(table)), 1)
            << table.toStdString();
    }
    EXPECT_FALSE(Ids(customers, u"customer_id"_s).contains(5));
}

// Saves twice: once with the password field untouched, once with a new password typed. Together
// they show that an empty field means "keep the password" and a filled one means a new salt and a
// new hash.
TEST_P(OlderWindowsTest, PasswordsAreStoredSaltedAndNeverShown)
{
    SeedCustomers();
    TfmCustomers* w = OpenCustomers();
    TControllerCustomerEntity& customers = *w->Customers();
    customers.SetFilter(0, true);
    Focus(customers, u"customer_id"_s, 5);
    TEditorFieldsFrame& general = *customers.Frame()->General;
    QLineEdit* password = general.Field(u"password"_s);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(password->text().isEmpty());  // the stored hash is never loaded
    // Kept to compare with the row after a save that changes another field.
    const QString stored = Text(u"SELECT password FROM oc_customer WHERE customer_id = 5"_s);

    // Another change keeps the stored password.
    Type(general.Field(u"lastname"_s), u"Lee-Smith"_s);
    ASSERT_TRUE(customers.ApplyChanges());
    EXPECT_EQ(Text(u"SELECT lastname FROM oc_customer WHERE customer_id = 5"_s), u"Lee-Smith"_s);
    EXPECT_EQ(Text(u"SELECT password FROM oc_customer WHERE customer_id = 5"_s), stored);

    // A typed one is written salted, with a salt of its own.
    Type(password, u"n3w 'secret"_s);
    ASSERT_TRUE(customers.ApplyChanges());
    // The salt is made during the save, so it is read back from the row and used to calculate the
    // expected hash. The apostrophe in the password shows that the text is hashed as it was typed.
    const QString salt = Text(u"SELECT salt FROM oc_customer WHERE customer_id = 5"_s);
    EXPECT_EQ(salt.size(), 9);
    // The seeded salt also has nine characters, so the length alone would not prove that a new one
    // was made.
    EXPECT_NE(salt, u"saltsalt1"_s);
    EXPECT_EQ(Text(u"SELECT password FROM oc_customer WHERE customer_id = 5"_s),
        CustomerPasswordHash(u"n3w 'secret"_s, salt));
    // The field is emptied after the save. As an empty field keeps the stored password, a later
    // save of another field does not hash the password again.
    EXPECT_TRUE(general.Field(u"password"_s)->text().isEmpty());
}

// Each case types one value into customer 5, presses the post button and looks at the database. A
// refused value must leave the stored one in place.
TEST_P(OlderWindowsTest, ACustomerWithAnInvalidRowOrAnotherOnesEmailIsNotSaved)
{
    SeedCustomers();
    TfmCustomers* w = OpenCustomers();
    TControllerCustomerEntity& customers = *w->Customers();
    customers.SetFilter(0, true);
    // The name in field is used twice, for the editor's field and for the column of oc_customer.
    // For telephone the limit lies between one and two characters; for email both the form and an
    // address already taken by another customer are checked.
    const struct {
        QString field;
        QString value;
        bool saved;
    } cases[] = {
        {u"telephone"_s, u"1"_s, false},
        {u"telephone"_s, u"12"_s, true},
        {u"email"_s, u"no-at-sign"_s, false},
        {u"email"_s, u"bob@example.com"_s, false},  // customer 6 has it
        {u"email"_s, u"ann2@example.com"_s, true},
    };
    for (const auto& c : cases) {
        Focus(customers, u"customer_id"_s, 5);
        Type(customers.Frame()->General->Field(c.field), c.value);
        customers.Frame()->PostBar()->bbPost()->click();
        const QString stored =
            Text(QStringLiteral("SELECT %1 FROM oc_customer WHERE customer_id = 5").arg(c.field));
        // The comparison works for refused cases because each value typed there differs from the
        // one stored before it.
        EXPECT_EQ(stored == c.value, c.saved)
            << c.field.toStdString() << " " << c.value.toStdString();
        // Drops a refused value, so that the next case starts from the stored record with no edits
        // open.
        customers.Frame()->PostBar()->bbCancel()->click();
    }
}

// Runs twice, ending the edits first with a save and then with a cancel. Meanwhile another
// customer is changed by direct SQL and a notice is published, so the first name listed for
// customer 6 tells whether the list has been read again.
TEST_P(OlderWindowsTest, EditsNotSavedOutlastTheNoticesOfChangesMadeElsewhere)
{
    SeedCustomers();
    TfmCustomers* w = OpenCustomers();
    TControllerCustomerEntity& customers = *w->Customers();
    customers.SetFilter(0, true);
    TTbGridDBTableView& view = *customers.Info().GridView;
    // Looks the customer up in the rows of the grid and returns the first name shown there; an id
    // that is not listed gives an empty text.
    auto listed = [&](int AId) {
        for (int row = 0; row < view.gridModel().rowCount(); ++row)
            if (view.gridModel().value(row, u"customer_id"_s).toInt() == AId)
                return view.gridModel().value(row, u"firstname"_s).toString();
        return QString();
    };
    // In the first pass 'Lee' becomes 'Typed-saved' and is stored. The second pass therefore
    // starts with 'Typed-saved', types 'Typed-cancelled' and has to end with 'Typed-saved' again.
    // The names contain the ending, so a value left from the first pass cannot satisfy the second.
    for (const bool save : {true, false}) {
        const QString ending = save ? u"saved"_s : u"cancelled"_s;
        SCOPED_TRACE(ending.toStdString());
        Focus(customers, u"customer_id"_s, 5);
        QLineEdit* lastname = customers.Frame()->General->Field(u"lastname"_s);
        const QString before = Text(u"SELECT lastname FROM oc_customer WHERE customer_id = 5"_s);
        const QString typed = u"Typed-"_s + ending;
        Type(lastname, typed);
        ASSERT_TRUE(customers.Inspector().ModificationsDetected());
        // Another window changes the customer beside and announces it.
        const QString elsewhere = u"Elsewhere-"_s + ending;
        Shop.exec(QStringLiteral("UPDATE oc_customer SET firstname = '%1' WHERE customer_id = 6")
                      .arg(elsewhere));
        PubSubEntityChange()->Publish({kEntityChangeOldCustomers});
        // Until the notice's refresh is held back, or has run.
        ASSERT_TRUE(test::SpinUntil(
            [&] { return customers.IsRefreshHeldBack() || listed(6) == elsewhere; }));
        // The notice has been handled by now, yet the typed text and the old list are still there:
        // the refresh was postponed, not carried out and not lost.
        EXPECT_EQ(lastname->text(), typed);
        EXPECT_TRUE(customers.Inspector().ModificationsDetected());
        EXPECT_NE(listed(6), elsewhere);
        EndEdits(*customers.Frame(), save);
        EXPECT_EQ(Text(u"SELECT lastname FROM oc_customer WHERE customer_id = 5"_s),
            save ? typed : before);
        // Ending the edits, by either button, releases the refresh that was held back. The test
        // publishes no second notice for it.
        EXPECT_TRUE(test::SpinUntil([&] { return listed(6) == elsewhere; }));
        EXPECT_FALSE(customers.IsRefreshHeldBack());
        EXPECT_FALSE(customers.Inspector().ModificationsDetected());
        EXPECT_EQ(customers.Frame()->General->Field(u"lastname"_s)->text(), save ? typed : before);
    }
    // With nothing unsaved the notice refreshes the list as always.
    Shop.exec(u"UPDATE oc_customer SET firstname = 'Again' WHERE customer_id = 6"_s);
    PubSubEntityChange()->Publish({kEntityChangeOldCustomers});
    EXPECT_TRUE(test::SpinUntil([&] { return listed(6) == u"Again"_s; }));
    EXPECT_FALSE(customers.IsRefreshHeldBack());
}

// Works with a second language. It renames an existing group, adds a new one and then tries to
// delete two groups that have to stay, each time through the same list and its editor.
TEST_P(OlderWindowsTest, CustomerGroupsAreNamedInEveryLanguageAndKeepTheirDescriptions)
{
    SeedCustomers();
    Shop.exec(u"UPDATE oc_customer_group_description SET description = 'Trade <b>terms</b>' "
              "WHERE customer_group_id = 2"_s);
    Shop.exec(
        u"INSERT INTO oc_language (language_id, name, code, locale, image, directory, "
        "sort_order, status) VALUES (2, 'Deutsch', 'de-de', 'de', 'de.png', 'german', 2, 1)"_s);
    // Reconnects after the language row is in and before the window opens. The group editor made
    // afterwards has a name tab for language 2.
    Core->ReconnectMainConnection({});
    TfmCustomers* w = OpenCustomers();
    TControllerCustomerGroupEntity& groups = *w->CustomerGroups();
    TFrameCustomerGroupEdit& frame = *groups.Frame();
    // Checked first, because at(2) on a map without that language would throw.
    ASSERT_EQ(frame.LanguageNames.count(2), 1u);

    // A renamed group keeps its description; its first German name gets a row.
    Focus(groups, u"customer_group_id"_s, 2);
    Type(frame.Data->Field(u"name"_s), u"Trade"_s);
    Type(frame.LanguageNames.at(2)->Field(u"name"_s), u"Handel"_s);
    ASSERT_TRUE(groups.ApplyChanges());
    // Both rows come back as one text, in the order of their languages. The description is empty
    // in the new German row but not NULL: CONCAT with a NULL gives NULL, and GROUP_CONCAT would
    // leave that row out.
    EXPECT_EQ(Text(u"SELECT GROUP_CONCAT(CONCAT(name, '|', description) ORDER BY language_id) FROM "
                   "oc_customer_group_description WHERE customer_group_id = 2"_s),
        u"Trade|Trade <b>terms</b>,Handel|"_s);

    // A new group as it comes: named in both languages.
    groups.AddNew(u"New Customer Group"_s);
    ASSERT_TRUE(groups.ApplyChanges());
    // The id is given by the database, so it is taken from the model after the save. It has to be
    // above 2, as groups 1 and 2 exist already.
    const int id = groups.ModelEdit()->CurrentID();
    EXPECT_GT(id, 2);
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(name ORDER BY language_id) FROM "
                                  "oc_customer_group_description WHERE customer_group_id = %1")
                       .arg(id)),
        u"New Customer Group,New Customer Group"_s);
    // The shop's default group and a group with customers stay.
    groups.Info().GridView->clearSelection();
    for (int group : {1, 2})
        groups.Info().GridView->SelectRow(
            static_cast<int>(Ids(groups, u"customer_group_id"_s).indexOf(group)), true);
    // Two dialogs are expected in this order, the question with its Yes and then a message closed
    // with OK. Both groups are still in the table afterwards: group 1 is the default and has
    // customer 5, group 2 has customer 6.
    AnswerModals({u"Yes"_s, u"OK"_s}, nullptr);
    groups.Delete();
    EXPECT_EQ(
        Count(u"SELECT COUNT(*) FROM oc_customer_group WHERE customer_group_id IN (1, 2)"_s), 2);
}

// Gives two manufacturers products, store rows and keywords, deletes the first in the window and
// checks that the rows of the second are untouched.
TEST_P(OlderWindowsTest, AManufacturerDeleteFreesItsProductsAndRemovesItsKeyword)
{
    Shop.exec(u"DELETE FROM oc_manufacturer"_s);
    Shop.exec(u"DELETE FROM oc_manufacturer_to_store"_s);
    Shop.exec(u"INSERT INTO oc_manufacturer (manufacturer_id, name, image, sort_order) VALUES "
              "(1, 'Acme', '', 0), (2, 'Bolt', '', 0)"_s);
    Shop.exec(
        u"INSERT INTO oc_manufacturer_to_store (manufacturer_id, store_id) VALUES (1, 0), (2, 0)"_s);
    // Two products belong to the manufacturer to be deleted and one to the other. Their ids lie
    // above 9000, which sets them apart from the products the query below must not count.
    Shop.exec(u"INSERT INTO oc_product (product_id, manufacturer_id) VALUES (9001, 1), (9002, 1), "
              "(9003, 2)"_s);
    // QString's arg does not treat a doubled percent sign as an escape, so both signs reach the
    // server. LIKE reads two wildcards in a row like one, and the pattern still matches each
    // keyword of a manufacturer.
    Shop.exec(
        QStringLiteral("DELETE FROM %1 WHERE query LIKE 'manufacturer_id=%%'").arg(AliasTable()));
    // The same keyword in the form of either schema; the newer table needs a store and a language
    // for it.
    for (int id : {1, 2})
        Shop.exec(V3() ? QStringLiteral("INSERT INTO oc_seo_url (store_id, language_id, query, "
                                        "keyword) VALUES (0, 1, 'manufacturer_id=%1', 'maker-%1')")
                             .arg(id)
                       : QStringLiteral("INSERT INTO oc_url_alias (query, keyword) VALUES "
                                        "('manufacturer_id=%1', 'maker-%1')")
                             .arg(id));
    TfmManufacturersOld* w = Open<TfmManufacturersOld>([](TfmManufacturersOld* m) {
        return m->Controller() && !m->Controller()->ControllerModel()->IsEmpty();
    });
    TControllerManufacturerEntity& c = *w->Controller();
    Focus(c, u"manufacturer_id"_s, 1);
    EXPECT_EQ(c.Frame()->Seo->Field(u"keyword"_s)->text(), u"maker-1"_s);
    AnswerModals({u"Yes"_s}, nullptr);
    c.Delete();
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM oc_manufacturer WHERE manufacturer_id = 1"_s), 0);
    EXPECT_EQ(
        Count(u"SELECT COUNT(*) FROM oc_manufacturer_to_store WHERE manufacturer_id = 1"_s), 0);
    // Read in the order of the products this means that 9001 and 9002 now have manufacturer 0 and
    // 9003 keeps manufacturer 2. The products themselves are not deleted.
    EXPECT_EQ(
        Text(u"SELECT GROUP_CONCAT(manufacturer_id ORDER BY product_id) FROM oc_product WHERE "
             "product_id > 9000"_s),
        u"0,0,2"_s);
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(keyword) FROM %1 WHERE query LIKE "
                                  "'manufacturer_id=%%'")
                       .arg(AliasTable())),
        u"maker-2"_s);
    EXPECT_EQ(Ids(c, u"manufacturer_id"_s), QList<qint64>({2}));
}

// Checks the wording of the delete question for three selections first, without a dialog, and then
// deletes option 1 for real and looks through the six tables that carry its id.
TEST_P(OlderWindowsTest, AnOptionDeleteAsksWithTheProductsThatUseIt)
{
    ClearOptions();
    Shop.exec(u"INSERT INTO oc_option (option_id, type, sort_order) VALUES (1, 'select', 1), "
              "(2, 'text', 2)"_s);
    Shop.exec(u"INSERT INTO oc_option_description (option_id, language_id, name) VALUES "
              "(1, 1, 'Size'), (2, 1, 'Engraving')"_s);
    Shop.exec(u"INSERT INTO oc_option_value (option_value_id, option_id, image, sort_order) VALUES "
              "(11, 1, '', 1), (12, 1, '', 2)"_s);
    Shop.exec(u"INSERT INTO oc_option_value_description (option_value_id, language_id, option_id, "
              "name) VALUES (11, 1, 1, 'Small'), (12, 1, 1, 'Large')"_s);
    // Option 1 stands in four rows but in three products, 40, 41 and 42, since product 42 has it
    // twice. The question has to give 3, so products are counted and not rows.
    Shop.exec(u"INSERT INTO oc_product_option (product_option_id, product_id, option_id) VALUES "
              "(101, 40, 1), (102, 41, 1), (103, 42, 1), (104, 42, 1)"_s);
    Shop.exec(u"INSERT INTO oc_product_option_value (product_option_value_id, product_option_id, "
              "product_id, option_id, option_value_id) VALUES (201, 101, 40, 1, 11)"_s);
    TfmOptions* w = Open<TfmOptions>([](TfmOptions* o) {
        return o->Options() && o->Values() && !o->Options()->ControllerModel()->IsEmpty();
    });
    TControllerOptionEntity& options = *w->Options();
    Focus(options, u"option_id"_s, 1);
    // The values follow the option.
    ASSERT_TRUE(test::SpinUntil([&] {
        // The values arrive some time after the option has been focused, and their order does not
        // matter here, hence the wait on a sorted list.
        QList<qint64> ids = Ids(*w->Values(), u"option_value_id"_s);
        std::sort(ids.begin(), ids.end());
        return ids == QList<qint64>({11, 12});
    }));
    // The texts are compared to the last space. Option 2 is used by no product, so alone it gets
    // the plain question; together with option 1 the number of products stays 3 and the wording
    // turns to the plural.
    const struct {
        QList<int> ids;
        QString question;
    } questions[] = {
        {{1},
            u"Attention!\nSelected option is assigned to 3  product(s).\nAre you sure you want "
            "to delete it? "_s},
        {{1, 2},
            u"Attention!\nSelected 2 options are assigned to 3  product(s).\nAre you sure "
            "you want to delete them? "_s},
        {{2}, u"Are you sure you want to delete selected option ?"_s},
    };
    for (const auto& q : questions)
        EXPECT_EQ(options.DeleteQuestion(q.ids), q.question);

    QStringList texts;
    AnswerModals({u"Yes"_s}, &texts);
    options.Delete();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().contains(u"3  product(s)"_s)) << texts.first().toStdString();
    for (const char* table : {"oc_option", "oc_option_description", "oc_option_value",
             "oc_option_value_description", "oc_product_option", "oc_product_option_value"})
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE option_id = 1")
                            .arg(QString::fromLatin1(table))),
            0)
            << table;
    EXPECT_EQ(Ids(options, u"option_id"_s), QList<qint64>({2}));
}

// Gives the delete question one answer after the other and looks whether a change of the options
// is waiting to be announced. While the answer is not a confirmation, option 3 has to stay both in
// the table and in the list, as the next pass focuses it again.
TEST_P(OlderWindowsTest, OnlyAnOptionDeleteTheUserConfirmedIsAnnounced)
{
    TfmOptions* w = OpenColourOption();
    TControllerOptionEntity& options = *w->Options();
    // Every window that follows the options reads them again on the notice.
    for (const auto& c : kDeleteAnswers) {
        SCOPED_TRACE(c.button);
        Focus(options, u"option_id"_s, 3);
        // Sends whatever is still waiting, so that a change found after the delete can only come
        // from this delete.
        PubSubEntityChange()->PublishNow({});
        QStringList texts;
        AnswerModals({QString::fromLatin1(c.button)}, &texts);
        options.Delete();
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(
            Count(u"SELECT COUNT(*) FROM oc_option WHERE option_id = 3"_s), c.deleted ? 0 : 1);
        EXPECT_EQ(
            PubSubEntityChange()->PendingChanges().Contains(kEntityChangeOldOptions), c.deleted);
    }
}

// One older list a delete is tried in: the list, a field of its editor,
// the table and key of its records, the notice its delete sends and one
// record for every answer to its questions.
struct TDeleteTarget {
    // The list and the field belong to the window that is open. Both pointers are invalid once
    // that window is deleted, so a target is not kept for the next list.
    TControllerBaseEntityOld* list = nullptr;
    QLineEdit* field = nullptr;
    QString table;
    QString idField;
    int notice = 0;
    // One id for each answer, in the order of the answers; a record that has been deleted cannot
    // serve a second time.
    QList<int> ids;
};

// Tries five lists with four answers each. In every case the record has edits that are not saved,
// so the delete has two things to settle: whether to delete, and what becomes of those edits. The
// notice, the table, the list and the editor must agree on the result.
TEST_P(OlderWindowsTest, OnlyADeleteTheUserConfirmedIsAnnouncedOrEndsTheEditsNotSavedYet)
{
    // One INSERT of a row for every id (%1 in ARow).
    const auto insert = [this](const QString& AInto, const QString& ARow, const QList<int>& AIds) {
        // Each id gives one bracketed row, and arg replaces every %1 in ARow. With the ids 3 and
        // 4, "(%1, 'select', %1)" becomes "(3, 'select', 3),(4, 'select', 4)".
        QStringList rows;
        for (int id : AIds)
            rows.append(ARow.arg(id));
        Shop.exec(QStringLiteral("INSERT INTO %1 VALUES %2").arg(AInto, rows.join(u',')));
    };
    const auto seedOptions = [&](const QList<int>& AIds) {
        ClearOptions();
        insert(u"oc_option (option_id, type, sort_order)"_s, u"(%1, 'select', %1)"_s, AIds);
        insert(u"oc_option_description (option_id, language_id, name)"_s, u"(%1, 1, 'Option %1')"_s,
            AIds);
    };
    // Each entry seeds its own rows and opens its own window, but only when its turn comes. The
    // rows of one list therefore do not get in the way of the next, although customers and
    // customer groups share their tables.
    const struct {
        const char* name;
        std::function<TDeleteTarget()> open;
    } lists[] = {
        {"option values",
            [&] {
                seedOptions({3});
                const QList<int> ids = {31, 32, 33, 34};
                insert(u"oc_option_value (option_value_id, option_id, image, sort_order)"_s,
                    u"(%1, 3, '', %1)"_s, ids);
                insert(
                    u"oc_option_value_description (option_value_id, language_id, option_id, name)"_s,
                    u"(%1, 1, 3, 'Value %1')"_s, ids);
                TfmOptions* w = OpenOptions();
                Focus(*w->Options(), u"option_id"_s, 3);
                // The values follow the focused option with a delay. Without the wait the first
                // Focus on a value might not find its row.
                EXPECT_TRUE(test::SpinUntil(
                    [&] { return Ids(*w->Values(), u"option_value_id"_s).size() == 4; }));
                auto* frame = static_cast<TFrameOptionEdit*>(w->Values()->Editor());
                return TDeleteTarget{w->Values(), frame->Name->Field(u"name"_s),
                    u"oc_option_value"_s, u"option_value_id"_s, kEntityChangeOldOptionValues,
                    {31, 32, 33, 34}};
            }},
        {"options",
            [&] {
                seedOptions({3, 4, 5, 6});
                TfmOptions* w = OpenOptions();
                return TDeleteTarget{w->Options(), w->Options()->Frame()->Name->Field(u"name"_s),
                    u"oc_option"_s, u"option_id"_s, kEntityChangeOldOptions, {3, 4, 5, 6}};
            }},
        {"manufacturers",
            [&] {
                Shop.exec(u"DELETE FROM oc_manufacturer"_s);
                Shop.exec(u"DELETE FROM oc_manufacturer_to_store"_s);
                Shop.exec(u"INSERT INTO oc_manufacturer (manufacturer_id, name, image, sort_order) "
                          "VALUES (1, 'Acme', '', 0), (2, 'Bolt', '', 0), (3, 'Cog', '', 0), "
                          "(4, 'Dart', '', 0)"_s);
                TfmManufacturersOld* w = Open<TfmManufacturersOld>([](TfmManufacturersOld* m) {
                    return m->Controller() && !m->Controller()->ControllerModel()->IsEmpty();
                });
                return TDeleteTarget{w->Controller(),
                    w->Controller()->Frame()->General->Field(u"name"_s), u"oc_manufacturer"_s,
                    u"manufacturer_id"_s, kEntityChangeOldManufacturers, {1, 2, 3, 4}};
            }},
        {"customers",
            [&] {
                SeedCustomers();
                TfmCustomers* w = OpenCustomers();
                w->Customers()->SetFilter(0, true);
                return TDeleteTarget{w->Customers(),
                    w->Customers()->Frame()->General->Field(u"lastname"_s), u"oc_customer"_s,
                    u"customer_id"_s, kEntityChangeOldCustomers, {5, 6, 7, 8}};
            }},
        {"customer groups",
            [&] {
                SeedCustomers();
                // Groups no customer is in and that are not the shop's default.
                const QList<int> ids = {3, 4, 5, 6};
                insert(u"oc_customer_group (customer_group_id, approval, sort_order)"_s,
                    u"(%1, 0, %1)"_s, ids);
                insert(u"oc_customer_group_description (customer_group_id, language_id, name, "
                       "description)"_s,
                    u"(%1, 1, 'Group %1', '')"_s, ids);
                TfmCustomers* w = OpenCustomers();
                // The groups have no notice of their own: a deleted group is announced as a change
                // of the customers.
                return TDeleteTarget{w->CustomerGroups(),
                    w->CustomerGroups()->Frame()->Data->Field(u"name"_s), u"oc_customer_group"_s,
                    u"customer_group_id"_s, kEntityChangeOldCustomers, {3, 4, 5, 6}};
            }},
    };
    // The delete question, then, on a Yes, what becomes of the edits typed.
    const struct {
        const char* name;
        QString button;
        QList<TUnpostedChoice> edits;  // asked only after a Yes
        bool deleted;
    } answers[] = {{"No", u"No"_s, {}, false},
        {"Yes, Cancel", u"Yes"_s, {TUnpostedChoice::Cancel}, false},
        {"Yes, Discard", u"Yes"_s, {TUnpostedChoice::Discard}, true},
        {"Yes, Post", u"Yes"_s, {TUnpostedChoice::Post}, true}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        // Open overwrites Window without deleting the old one, so the window of the list before
        // has to go first. The last target's pointers end with it.
        delete Window.data();
        const TDeleteTarget t = l.open();
        ASSERT_NE(t.list, nullptr);
        ASSERT_NE(t.field, nullptr);
        // The loop below takes an answer and an id by the same index, so the two must be equally
        // many.
        ASSERT_EQ(t.ids.size(), static_cast<qsizetype>(std::size(answers)));
        // The windows that follow this list read it again on the notice.
        QObject context;
        TEntityChanges heard;
        PubSubEntityChange()->Subscribe(
            TEntityChangeEvent::FromFunction(
                &context, [&heard](TEntityChanges& AChanges) { heard += AChanges; }),
            {t.notice});
        for (qsizetype i = 0; i < t.ids.size(); ++i) {
            const auto& a = answers[i];
            const int id = t.ids.at(i);
            SCOPED_TRACE(a.name);
            Focus(*t.list, t.idField, id);
            Type(t.field, u"Typed"_s);
            ASSERT_TRUE(t.list->Inspector().ModificationsDetected());
            // Delivers what is still waiting and then forgets it. Anything heard after this point
            // comes from the delete of this pass.
            PubSubEntityChange()->PublishNow({});
            heard.Clear();
            QStringList texts;
            AnswerModals({a.button}, &texts);
            // The questions are counted since the start of the test, so the number before the
            // delete is kept and the difference is compared: 0 for a No, 1 after a Yes.
            const qsizetype asked = Questions().count(u"AskUnpostedBeforeRefresh"_s);
            // The answers have to be in place before the delete starts, since the question about
            // the edits comes up inside it.
            Questions().unposted = a.edits;
            t.list->Delete();
            EXPECT_EQ(texts.size(), 1);
            EXPECT_EQ(Questions().count(u"AskUnpostedBeforeRefresh"_s), asked + a.edits.size());
            // Removes an answer nobody asked for, which would otherwise be given to the question
            // of the next pass.
            Questions().unposted.clear();
            // Delivers the notice now and not at some later turn of the event loop, so that "not
            // heard" really means that none was sent.
            PubSubEntityChange()->PublishNow({});
            EXPECT_EQ(heard.Contains(t.notice), a.deleted);
            // After "Yes, Post" the edits are saved first and the record is deleted all the same,
            // so it counts as deleted just as with Discard. After "Yes, Cancel" the delete itself
            // is given up.
            EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3")
                                .arg(t.table, t.idField)
                                .arg(id)),
                a.deleted ? 0 : 1);
            EXPECT_EQ(Ids(*t.list, t.idField).contains(id), !a.deleted);
            // A record not deleted keeps the edits typed into it.
            EXPECT_EQ(t.list->Inspector().ModificationsDetected(), !a.deleted);
            if (!a.deleted) {
                EXPECT_EQ(t.field->text(), u"Typed"_s);
                // The edits of a record that was kept are dropped here, because the next pass
                // moves to another row and must not meet them.
                EndEdits(*t.list->Editor(), false);
            }
        }
    }
}

// Combines five ways to read the list again with three answers, which makes fifteen passes, each
// in a new window. One question has to come up per action, and with Cancel the list, its paging
// bar and its order must look as if nothing had been clicked.
TEST_P(OlderWindowsTest, ARefreshTheUserStartsAsksFirstWhatBecomesOfTheEditsNotSavedYet)
{
    Shop.exec(u"DELETE FROM oc_manufacturer"_s);
    Shop.exec(u"DELETE FROM oc_manufacturer_to_store"_s);
    QStringList rows;
    // Makes 45 manufacturers with the sort order running against the id: id 1 gets 45 and id 45
    // gets 1. Sorting by that column brings id 45 to the top, which differs from the order before.
    // With 20 rows to a page there are three pages, and the second starts with id 21.
    for (int id = 1; id <= 45; ++id)
        rows.append(QStringLiteral("(%1, 'Maker %1', '', %2)").arg(id).arg(46 - id));
    Shop.exec(u"INSERT INTO oc_manufacturer (manufacturer_id, name, image, sort_order) VALUES "_s
        + rows.join(u','));
    // Set anew in each pass. The helpers and the actions below capture the variable by reference,
    // so they work with the controller of the window that is open at the time.
    TControllerManufacturerEntity* c = nullptr;
    const auto view = [&c] { return c->Info().GridView; };
    // Gives an empty text when the manufacturer is not in the rows listed, so a row that is not
    // there never equals the name waited for.
    const auto listedName = [&](int AId) {
        const int row = static_cast<int>(Ids(*c, u"manufacturer_id"_s).indexOf(AId));
        return row < 0 ? QString() : view()->gridModel().value(row, u"name"_s).toString();
    };
    const auto action = [&](const QString& AName) {
        auto* found = Window->findChild<QAction*>(AName);
        EXPECT_NE(found, nullptr) << AName.toStdString();
        return found;
    };
    QString elsewhere;
    // Numbers the names, "Elsewhere 1", "Elsewhere 2" and so on. A name written in an earlier pass
    // is still in the table and must not count as the proof of a later refresh.
    int changes = 0;
    // What the user does, what else is asked then, and the list it reads.
    const struct {
        const char* name;
        // Answers to dialogs the action itself opens, here the choice between numeric and text
        // order when a column is sorted.
        QStringList further;
        std::function<void()> act;
        // Tells whether the list has been read as asked for. It has to be false before the action,
        // as the Cancel passes check that it stays false.
        std::function<bool()> done;
    } refreshes[] = {
        {"next page", {},
            [&] {
                auto* next = c->Info().LimitParent->findChild<QToolButton*>(u"btNextPage"_s);
                ASSERT_NE(next, nullptr);
                next->click();
            },
            [&] { return Ids(*c, u"manufacturer_id"_s).value(0) == 21; }},
        {"page size", {}, [&] { Choose(c->Info().LimitParent->findChild<QComboBox*>(), u"50"_s); },
            [&] { return Ids(*c, u"manufacturer_id"_s).size() == 45; }},
        {"order by a column", {u"Sort as numeric"_s},
            [&] { view()->ClickHeader(view()->GetColIdx(u"sort_order"_s)); },
            [&] { return Ids(*c, u"manufacturer_id"_s).value(0) == 45; }},
        {"Refresh command", {},
            [&] {
                elsewhere = QStringLiteral("Elsewhere %1").arg(++changes);
                Shop.exec(QStringLiteral(
                    "UPDATE oc_manufacturer SET name = '%1' WHERE manufacturer_id = 3")
                              .arg(elsewhere));
                action(u"acRefreshManufacturers"_s)->trigger();
            },
            [&] { return listedName(3) == elsewhere; }},
        {"page filter button", {}, [&] { action(u"bbPagination"_s)->trigger(); },
            [&] { return Ids(*c, u"manufacturer_id"_s).size() == 45; }},
    };
    // The same answers for each action. A null in saved marks the one case where the action is
    // given up and the edits stay open.
    const struct {
        const char* name;
        TUnpostedChoice answer;
        const char* saved;  // the name then in the database, null while the edits stay
    } answers[] = {{"Cancel", TUnpostedChoice::Cancel, nullptr},
        {"Discard", TUnpostedChoice::Discard, "Maker 2"}, {"Post", TUnpostedChoice::Post, "Typed"}};
    for (const auto& r : refreshes)
        for (const auto& a : answers) {
            SCOPED_TRACE(r.name);
            SCOPED_TRACE(a.name);
            delete Window.data();
            // A pass that ended with Post has left "Typed" in this row, so the name is put back
            // before the window reads it.
            Shop.exec(u"UPDATE oc_manufacturer SET name = 'Maker 2' WHERE manufacturer_id = 2"_s);
            TfmManufacturersOld* w = Open<TfmManufacturersOld>([](TfmManufacturersOld* m) {
                return m->Controller() && !m->Controller()->ControllerModel()->IsEmpty();
            });
            c = w->Controller();
            // Sets the page size before anything is typed. Afterwards this choice would itself ask
            // about the edits.
            Choose(c->Info().LimitParent->findChild<QComboBox*>(), u"20"_s);
            ASSERT_TRUE(
                test::SpinUntil([&] { return Ids(*c, u"manufacturer_id"_s).size() == 20; }));
            Focus(*c, u"manufacturer_id"_s, 2);
            QLineEdit* name = c->Frame()->General->Field(u"name"_s);
            Type(name, u"Typed"_s);
            ASSERT_TRUE(c->Inspector().ModificationsDetected());
            // The ids in the order listed, to show later that a cancelled action has moved
            // nothing.
            const QList<qint64> before = Ids(*c, u"manufacturer_id"_s);
            const qsizetype asked = Questions().count(u"AskUnpostedBeforeRefresh"_s);
            Questions().unposted = {a.answer};
            // What else is asked comes only after the edits are posted or discarded.
            ScopedModalAnswers further(a.saved ? r.further : QStringList());
            r.act();
            const auto questions = Questions().asked(u"AskUnpostedBeforeRefresh"_s);
            ASSERT_EQ(questions.size(), asked + 1);
            EXPECT_EQ(questions.last().arguments, QStringList{u"manufacturer"_s});
            const QString stored =
                Text(u"SELECT name FROM oc_manufacturer WHERE manufacturer_id = 2"_s);
            if (a.saved) {
                EXPECT_EQ(stored, QString::fromLatin1(a.saved));
                // Checked at once and without a wait: the list has to be read by the time the
                // action returns.
                EXPECT_TRUE(r.done());
                EXPECT_FALSE(c->Inspector().ModificationsDetected());
                continue;
            }
            // Kept: the edits, and the list as it was with its paging bar,
            // order and page filter button.
            EXPECT_TRUE(further.Texts.isEmpty()) << further.Texts.join(u'|').toStdString();
            EXPECT_EQ(stored, u"Maker 2"_s);
            EXPECT_TRUE(c->Inspector().ModificationsDetected());
            EXPECT_EQ(name->text(), u"Typed"_s);
            EXPECT_FALSE(r.done());
            EXPECT_EQ(Ids(*c, u"manufacturer_id"_s), before);
            // The paging bar too has to show the old state: page 1, 20 rows, and 45 rows in pages
            // of 20 give 3 pages. A bar that had moved on would no longer match the rows listed.
            EXPECT_EQ(c->LimitQuery()->CurrentPage(), 1);
            EXPECT_EQ(c->LimitQuery()->RowsPerPage(), 20);
            EXPECT_EQ(c->LimitQuery()->PageCount(), 3);
            EXPECT_EQ(view()->SortedColumn(), nullptr);
            EXPECT_TRUE(c->PaginationButton()->isChecked());
            EXPECT_TRUE(c->PaginationEnabled());
        }
}

// The older generation's save that the server refuses (a unique key another
// session broke), from each of its doors: the post bar, a refresh or a close
// answered with "Post", another row. The same balloon as the newer editors
// show, with the server's words; the record, its edits and the window stay.
TEST_P(OlderWindowsTest, ARefusedSaveShowsTheServersWordsFromEveryDoorAndTheEditsStay)
{
    // No rows are seeded here; the test uses manufacturers 8, 9 and 10 of the test shop's own
    // data.
    TfmManufacturersOld* w = Open<TfmManufacturersOld>([](TfmManufacturersOld* m) {
        return m->Controller() && !m->Controller()->ControllerModel()->IsEmpty();
    });
    TControllerManufacturerEntity& c = *w->Controller();
    Focus(c, u"manufacturer_id"_s, 8);
    const QString before = Text(u"SELECT name FROM oc_manufacturer WHERE manufacturer_id = 8"_s);
    // The key makes names unique on the server. The other session takes the name only after it has
    // been typed here, so the window's list still shows the old name of manufacturer 9 and it is
    // the server that refuses the save.
    Shop.exec(u"ALTER TABLE oc_manufacturer ADD UNIQUE KEY tb_taken_name (name)"_s);
    QLineEdit* name = c.Frame()->General->Field(u"name"_s);
    Type(name, u"Taken Name"_s);
    ASSERT_TRUE(c.Inspector().ModificationsDetected());
    Shop.exec(u"UPDATE oc_manufacturer SET name = 'Taken Name' WHERE manufacturer_id = 9"_s);
    auto* refresh = w->findChild<QAction*>(u"acRefreshManufacturers"_s);
    ASSERT_NE(refresh, nullptr);

    // The doors share one record and its edits. A refused save changes nothing, so each door finds
    // the state the one before it found, and the record does not have to be prepared again.
    const struct {
        const char* name;
        std::function<void()> act;
    } doors[] = {
        {"post bar", [&] { c.Frame()->PostBar()->bbPost()->click(); }},
        {"refresh with post",
            [&] {
                Questions().unposted = {TUnpostedChoice::Post};
                refresh->trigger();
                // The number is absolute and not a difference, because this is the only refresh
                // question of the test.
                EXPECT_EQ(Questions().count(u"AskUnpostedBeforeRefresh"_s), 1);
            }},
        {"close with post",
            [&] {
                Questions().unposted = {TUnpostedChoice::Post};
                Window->close();
                ASSERT_EQ(Questions().count(u"AskUnpostedBeforeClose"_s), 1);
                EXPECT_EQ(Questions().asked(u"AskUnpostedBeforeClose"_s).first().arguments,
                    QStringList{u"manufacturer"_s});
            }},
        {"another row",
            [&] {
                // The row is moved directly and not through Focus, which waits until the model has
                // followed. Here the model must stay on manufacturer 8.
                TTbGridDBTableView* view = c.Info().GridView;
                view->SetFocusedRow(static_cast<int>(
                    view->GetGridViewDataRecords(u"manufacturer_id"_s).indexOf(10)));
            }},
    };
    QStringList shown;
    for (const auto& door : doors) {
        SCOPED_TRACE(door.name);
        // Closes the balloon of the door before, so that the one found next belongs to this door.
        THintController::Instance().CloseAll();
        door.act();
        ASSERT_TRUE(
            test::SpinUntil([] { return !THintController::Instance().OpenHints().isEmpty(); }));
        TBalloonHint* hint = THintController::Instance().OpenHints().first();
        shown << hint->Header() + u": "_s + hint->Text();
        // Only the start of the message is compared, since servers do not all write the name of
        // the key after "for key" in the same way.
        EXPECT_TRUE(shown.last().startsWith(
            u"The changes were not saved: Duplicate entry 'Taken Name' for key"_s))
            << shown.last().toStdString();
        EXPECT_EQ(shown.last(), shown.first());
        // Ends the test if the close went through after all; the next line uses the window.
        ASSERT_TRUE(Window);
        EXPECT_TRUE(Window->isVisible());
        EXPECT_TRUE(c.Inspector().ModificationsDetected());
        EXPECT_EQ(name->text(), u"Taken Name"_s);
        EXPECT_EQ(c.ControllerModel()->CurrentID(), 8);
        EXPECT_EQ(Text(u"SELECT name FROM oc_manufacturer WHERE manufacturer_id = 8"_s), before);
    }
    THintController::Instance().CloseAll();
}

// Changes the name of manufacturer 8, calls for a reconnect and gives each of the three answers in
// turn. Whether the connection was renewed is read from the result of the call and from the
// generation number.
TEST_P(OlderWindowsTest, AReconnectAsksFirstWhatBecomesOfTheEditsNotSavedYet)
{
    // Post has to remain the last case. It leaves "Typed" in the table, while the two cases before
    // it expect the name from the shop's data.
    const struct {
        const char* name;
        TUnpostedChoice answer;
        bool reconnected;
        const char* saved;  // the name then in the database
    } answers[] = {{"Cancel", TUnpostedChoice::Cancel, false, "Apple"},
        {"Discard", TUnpostedChoice::Discard, true, "Apple"},
        {"Post", TUnpostedChoice::Post, true, "Typed"}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        delete Window.data();
        TfmManufacturersOld* w = Open<TfmManufacturersOld>([](TfmManufacturersOld* m) {
            return m->Controller() && !m->Controller()->ControllerModel()->IsEmpty();
        });
        TControllerManufacturerEntity* c = w->Controller();
        Focus(*c, u"manufacturer_id"_s, 8);
        Type(c->Frame()->General->Field(u"name"_s), u"Typed"_s);
        ASSERT_TRUE(c->Inspector().ModificationsDetected());
        const int generation = Core->ConnectionGeneration();
        const qsizetype asked = Questions().count(u"AskUnpostedBeforeReconnect"_s);
        Questions().unposted = {a.answer};
        EXPECT_EQ(Core->ReconnectMainConnection({}), a.reconnected);
        const auto questions = Questions().asked(u"AskUnpostedBeforeReconnect"_s);
        ASSERT_EQ(questions.size(), asked + 1);
        EXPECT_EQ(questions.last().arguments, QStringList{u"manufacturer"_s});
        // The generation goes up by one with a reconnect and stays the same when the user cancels,
        // so the connection was not renewed in secret.
        EXPECT_EQ(Core->ConnectionGeneration(), generation + (a.reconnected ? 1 : 0));
        EXPECT_EQ(Text(u"SELECT name FROM oc_manufacturer WHERE manufacturer_id = 8"_s),
            QString::fromLatin1(a.saved));
        if (!a.reconnected) {
            EXPECT_TRUE(c->Inspector().ModificationsDetected());
        }
    }
}

// The same three answers for the filter box of the customers. The box has already changed by the
// time the question comes up, so a Cancel must also put it back.
TEST_P(OlderWindowsTest, TheCustomerFilterAsksFirstWhatBecomesOfTheEditsNotSavedYet)
{
    SeedCustomers();
    const struct {
        const char* name;
        TUnpostedChoice answer;
        const char* saved;  // the last name then in the database, null while the edits stay
    } answers[] = {{"Cancel", TUnpostedChoice::Cancel, nullptr},
        {"Discard", TUnpostedChoice::Discard, "Ray"}, {"Post", TUnpostedChoice::Post, "Typed"}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        delete Window.data();
        // Undoes the last name a Post has written, as the customers are seeded just once for the
        // three passes.
        Shop.exec(u"UPDATE oc_customer SET lastname = 'Ray' WHERE customer_id = 6"_s);
        TfmCustomers* w = OpenCustomers();
        TControllerCustomerEntity& customers = *w->Customers();
        auto* filter = w->findChild<QComboBox*>(u"cbFilter"_s);
        ASSERT_NE(filter, nullptr);
        // All customers listed, the one of group 2 in the editor.
        Choose(filter, u"Show all"_s);
        ASSERT_TRUE(test::SpinUntil([&] { return customers.Model().FilterMode() == 0; }));
        // The wait for the rows follows the wait for the mode, because customer 6 can only be
        // focused once the whole list is there.
        ASSERT_TRUE(test::SpinUntil([&] { return Ids(customers, u"customer_id"_s).size() == 4; }));
        Focus(customers, u"customer_id"_s, 6);
        QLineEdit* lastname = customers.Frame()->General->Field(u"lastname"_s);
        Type(lastname, u"Typed"_s);
        ASSERT_TRUE(customers.Inspector().ModificationsDetected());
        const qsizetype asked = Questions().count(u"AskUnpostedBeforeRefresh"_s);
        Questions().unposted = {a.answer};
        filter->setCurrentIndex(2);  // the customers without a group
        // The question is waited for, as it does not have to be asked before setCurrentIndex
        // returns. By the time its count has gone up, the database is read for the result.
        ASSERT_TRUE(test::SpinUntil(
            [&] { return Questions().count(u"AskUnpostedBeforeRefresh"_s) == asked + 1; }));
        const QString stored = Text(u"SELECT lastname FROM oc_customer WHERE customer_id = 6"_s);
        if (a.saved) {
            EXPECT_EQ(stored, QString::fromLatin1(a.saved));
            EXPECT_TRUE(test::SpinUntil([&] {
                QList<qint64> ids = Ids(customers, u"customer_id"_s);
                std::sort(ids.begin(), ids.end());
                return ids == QList<qint64>{7, 8};
            }));
            EXPECT_EQ(customers.Model().FilterMode(), 2);
            EXPECT_FALSE(customers.Inspector().ModificationsDetected());
            continue;
        }
        // Kept: the edits, the list and the filter shown as it is.
        EXPECT_EQ(stored, u"Ray"_s);
        // The model has stayed with filter 0, and the box goes back from index 2 to 0. Otherwise
        // it would name a filter that does not match the four customers listed.
        EXPECT_EQ(customers.Model().FilterMode(), 0);
        EXPECT_EQ(filter->currentIndex(), 0);
        EXPECT_EQ(Ids(customers, u"customer_id"_s).size(), 4);
        EXPECT_TRUE(customers.Inspector().ModificationsDetected());
        EXPECT_EQ(lastname->text(), u"Typed"_s);
        // Ends the edits before the next pass deletes this window.
        EndEdits(*customers.Editor(), false);
    }
}

// Adds a value whose name is typed and an option that is saved just as it comes, and reads both
// back joined with their descriptions.
TEST_P(OlderWindowsTest, ANewOptionAndValueAreSavedWithTheirDefaults)
{
    TfmOptions* w = OpenColourOption();
    TControllerOptionEntity& options = *w->Options();
    // A value of the selected option, named by the user.
    w->Values()->AddNew(u"New Value"_s);
    Type(static_cast<TFrameOptionEdit*>(w->Values()->Editor())->Name->Field(u"name"_s), u"Red"_s);
    ASSERT_TRUE(w->Values()->ApplyChanges());
    // The option's id has to be in the value and in its description, since both tables have the
    // column. "3:Red:3" shows both, with the name between them.
    EXPECT_EQ(
        Text(
            u"SELECT CONCAT(v.option_id, ':', d.name, ':', d.option_id) FROM oc_option_value v "
            "JOIN oc_option_value_description d USING (option_value_id) WHERE d.language_id = 1"_s),
        u"3:Red:3"_s);
    // An option the user leaves as it comes.
    options.AddNew(u"New Option"_s);
    ASSERT_TRUE(options.ApplyChanges());
    // Option 3 was the only one before, so the row with another id is the new option. Left
    // untouched it has the type text and the name given to AddNew.
    EXPECT_EQ(
        Text(u"SELECT CONCAT(o.type, ':', d.name) FROM oc_option o JOIN oc_option_description d "
             "USING (option_id) WHERE o.option_id <> 3 AND d.language_id = 1"_s),
        u"text:New Option"_s);
}

// Edits a value of option 3 and then moves to option 4 while the edit is open. The values of
// option 4 may only be listed once the edit has been saved or cancelled.
TEST_P(OlderWindowsTest, AValuesEditsNotSavedOutlastTheChoiceOfAnotherOption)
{
    ClearOptions();
    Shop.exec(u"INSERT INTO oc_option (option_id, type, sort_order) VALUES (3, 'select', 1), "
              "(4, 'select', 2)"_s);
    Shop.exec(u"INSERT INTO oc_option_description (option_id, language_id, name) VALUES "
              "(3, 1, 'Colour'), (4, 1, 'Size')"_s);
    Shop.exec(u"INSERT INTO oc_option_value (option_value_id, option_id, image, sort_order) VALUES "
              "(31, 3, '', 1), (41, 4, '', 1)"_s);
    Shop.exec(u"INSERT INTO oc_option_value_description (option_value_id, language_id, option_id, "
              "name) VALUES (31, 1, 3, 'Red'), (41, 1, 4, 'Large')"_s);
    TfmOptions* w = OpenOptions();
    TControllerOptionEntity& options = *w->Options();
    TControllerBaseEntityOld& values = *w->Values();
    auto* frame = static_cast<TFrameOptionEdit*>(values.Editor());
    // The first pass stores "Crimson". The second types "Scarlet" and cancels it, so it has to
    // find "Crimson" again. It also starts on option 4, which is why option 3 is focused anew and
    // its value 31 waited for.
    for (const bool save : {true, false}) {
        const QString typed = save ? u"Crimson"_s : u"Scarlet"_s;
        SCOPED_TRACE(typed.toStdString());
        Focus(options, u"option_id"_s, 3);
        ASSERT_TRUE(test::SpinUntil(
            [&] { return Ids(values, u"option_value_id"_s) == QList<qint64>{31}; }));
        Focus(values, u"option_value_id"_s, 31);
        const QString before = Text(u"SELECT name FROM oc_option_value_description WHERE "
                                    "option_value_id = 31 AND language_id = 1"_s);
        Type(frame->Name->Field(u"name"_s), typed);
        ASSERT_TRUE(values.Inspector().ModificationsDetected());
        // Another option chosen: its values wait for the edited one.
        Focus(options, u"option_id"_s, 4);
        // Focus has returned, so the option has changed already, but the list of values still
        // shows 31 with the typed name in the editor.
        EXPECT_TRUE(values.IsRefreshHeldBack());
        EXPECT_EQ(Ids(values, u"option_value_id"_s), QList<qint64>{31});
        EXPECT_EQ(frame->Name->Field(u"name"_s)->text(), typed);
        EndEdits(*frame, save);
        EXPECT_EQ(Text(u"SELECT name FROM oc_option_value_description WHERE option_value_id = 31 "
                       "AND language_id = 1"_s),
            save ? typed : before);
        // The refresh that was held back runs after the edits have ended and reads for the option
        // chosen meanwhile, so value 41 is listed without another click.
        EXPECT_TRUE(test::SpinUntil(
            [&] { return Ids(values, u"option_value_id"_s) == QList<qint64>{41}; }));
        EXPECT_FALSE(values.IsRefreshHeldBack());
    }
}

// Goes through three cases in the second language: a name that exists is changed, a name without a
// row is entered for the first time, and a new option is made with both names.
TEST_P(OlderWindowsTest, OptionNamesInTheFurtherLanguagesHaveTabsOfTheirOwn)
{
    ClearOptions();
    Shop.exec(u"INSERT INTO oc_option (option_id, type, sort_order) VALUES (3, 'select', 1)"_s);
    Shop.exec(u"INSERT INTO oc_option_description (option_id, language_id, name) VALUES "
              "(3, 1, 'Colour'), (3, 2, 'Farbe')"_s);
    Shop.exec(u"INSERT INTO oc_option_value (option_value_id, option_id, image, sort_order) VALUES "
              "(31, 3, '', 1)"_s);
    Shop.exec(u"INSERT INTO oc_option_value_description (option_value_id, language_id, option_id, "
              "name) VALUES (31, 1, 3, 'Red')"_s);
    Shop.exec(
        u"INSERT INTO oc_language (language_id, name, code, locale, image, directory, "
        "sort_order, status) VALUES (2, 'Deutsch', 'de-de', 'de', 'de.png', 'german', 2, 1)"_s);
    // The language was added by direct SQL. The reconnect comes before the window opens, and the
    // editors made then have a tab for language 2.
    Core->ReconnectMainConnection({});
    // Waits for the values and not just the options, because value 31 is edited further down.
    TfmOptions* w = Open<TfmOptions>([](TfmOptions* o) {
        return o->Options() && o->Values() && !o->Values()->ControllerModel()->IsEmpty();
    });
    TControllerOptionEntity& options = *w->Options();
    Focus(options, u"option_id"_s, 3);
    auto* frame = static_cast<TFrameOptionEdit*>(options.Editor());
    ASSERT_EQ(frame->LanguageNames.count(2), 1u);
    QLineEdit* german = frame->LanguageNames.at(2)->Field(u"name"_s);
    EXPECT_EQ(german->text(), u"Farbe"_s);
    Type(german, u"Farbton"_s);
    ASSERT_TRUE(options.ApplyChanges());
    EXPECT_EQ(Text(u"SELECT GROUP_CONCAT(name ORDER BY language_id) FROM oc_option_description "
                   "WHERE option_id = 3"_s),
        u"Colour,Farbton"_s);

    // A value named in the second language for the first time gets its row
    // with the option.
    auto* valueFrame = static_cast<TFrameOptionEdit*>(w->Values()->Editor());
    Focus(*w->Values(), u"option_value_id"_s, 31);
    ASSERT_EQ(valueFrame->LanguageNames.count(2), 1u);
    EXPECT_TRUE(valueFrame->LanguageNames.at(2)->Field(u"name"_s)->text().isEmpty());
    Type(valueFrame->LanguageNames.at(2)->Field(u"name"_s), u"Rot"_s);
    ASSERT_TRUE(w->Values()->ApplyChanges());
    // The new description row also has to carry the option's id, which the user does not see or
    // enter; "3:Rot" shows it next to the name.
    EXPECT_EQ(Text(u"SELECT CONCAT(option_id, ':', name) FROM oc_option_value_description WHERE "
                   "option_value_id = 31 AND language_id = 2"_s),
        u"3:Rot"_s);

    // A new option is named in both languages; a name left empty in one of
    // them is refused.
    options.AddNew(u"New Option"_s);
    // AddNew puts the name into the fields of both languages, so an option left as it comes has no
    // empty name.
    EXPECT_EQ(frame->LanguageNames.at(2)->Field(u"name"_s)->text(), u"New Option"_s);
    Type(frame->LanguageNames.at(2)->Field(u"name"_s), QString());
    // The check does not just refuse the empty name: it also brings the tab with the empty field
    // to the front, which the next line looks at.
    EXPECT_FALSE(frame->GetCanSave());
    EXPECT_EQ(frame->PageControl()->currentWidget(), frame->LanguageNames.at(2)->parentWidget());
    Type(frame->LanguageNames.at(2)->Field(u"name"_s), u"Neue Option"_s);
    ASSERT_TRUE(options.ApplyChanges());
    EXPECT_EQ(Text(u"SELECT GROUP_CONCAT(d.name ORDER BY d.language_id) FROM oc_option o JOIN "
                   "oc_option_description d USING (option_id) WHERE o.option_id <> 3"_s),
        u"New Option,Neue Option"_s);
}

// Takes one row through its whole life in each of four detail lists: added, saved, changed, saved,
// deleted, saved. Customer 6 has one row in each table, and it must still be there at the end.
TEST_P(OlderWindowsTest, TheCustomersDetailRowsAreAddedEditedAndDeleted)
{
    SeedCustomers();
    // Customer 6's rows stay whatever happens to customer 5's.
    Shop.exec(u"INSERT INTO oc_address (customer_id, firstname, lastname, company, address_1, "
              "address_2, city, postcode, country_id, zone_id, custom_field) VALUES "
              "(6, 'Bob', 'Ray', '', 'Main St', '', 'Leeds', 'LS1', 222, 3513, '')"_s);
    Shop.exec(u"INSERT INTO oc_customer_transaction (customer_id, order_id, description, amount, "
              "date_added) VALUES (6, 0, 'Refund', 3, NOW())"_s);
    Shop.exec(u"INSERT INTO oc_customer_reward (customer_id, order_id, description, points, "
              "date_added) VALUES (6, 0, 'Bonus', 5, NOW())"_s);
    Shop.exec(u"INSERT INTO oc_customer_history (customer_id, comment, date_added) VALUES "
              "(6, 'Phoned', NOW())"_s);
    TfmCustomers* w = OpenCustomers();
    TControllerCustomerEntity& customers = *w->Customers();
    customers.SetFilter(0, true);
    // The key is the column that gets its number from the database, and column is the one typed
    // into. The history text has apostrophes, so quoting is tried along the way.
    const struct {
        QString tab;
        QString table;
        QString key;
        QString column;
        QString value;
        QString changed;
    } cases[] = {
        {u"Addresses"_s, u"address"_s, u"address_id"_s, u"city"_s, u"York"_s, u"Hull"_s},
        {u"Transactions"_s, u"customer_transaction"_s, u"customer_transaction_id"_s, u"amount"_s,
            u"12.5"_s, u"7"_s},
        {u"Reward Points"_s, u"customer_reward"_s, u"customer_reward_id"_s, u"points"_s, u"40"_s,
            u"15"_s},
        {u"History"_s, u"customer_history"_s, u"customer_history_id"_s, u"comment"_s,
            u"Wrote 'twice'"_s, u"Called back"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab.toStdString());
        // Counts the customer's rows, with a value given only those that hold it. Apostrophes are
        // doubled for the SQL text, so Wrote 'twice' becomes 'Wrote ''twice'''. A number such as
        // 12.5 also matches an amount stored with more decimals, because MySQL compares the two as
        // numbers.
        const auto rows = [&](int ACustomer, const QString& AValue = {}) {
            QString sql = QStringLiteral("SELECT COUNT(*) FROM oc_%1 WHERE customer_id = %2")
                              .arg(c.table)
                              .arg(ACustomer);
            if (!AValue.isNull())
                sql += QStringLiteral(" AND %1 = '%2'")
                           .arg(c.column, QString(AValue).replace(u'\'', u"''"_s));
            return Count(sql);
        };
        Focus(customers, u"customer_id"_s, 5);
        TFrameCustomerEdit& frame = *customers.Frame();
        TTbGridDBTableView* view = ShowDetail(frame, c.tab);
        ASSERT_NE(view, nullptr);
        // Customer 5 starts with no rows. The row seeded for customer 6 must not be listed here.
        EXPECT_EQ(view->gridModel().rowCount(), 0);

        // Added and typed in: one row of the customer's, as typed.
        frame.AddDetail(c.tab);
        ASSERT_EQ(view->gridModel().rowCount(), 1);
        SetCell(view, 0, c.column, c.value);
        ASSERT_TRUE(customers.ApplyChanges())
            << customers.ModelEdit()->Errors().join(u'\n').toStdString();
        EXPECT_EQ(rows(5), 1);
        EXPECT_EQ(rows(5, c.value), 1);
        // Some columns are filled without the user. An address takes the customer's first and last
        // name; the other three kinds get the present time, for which the last hour is taken as
        // close enough.
        if (c.table == u"address"_s)  // a new address is the customer's own
            EXPECT_EQ(Text(u"SELECT CONCAT(firstname, ' ', lastname) FROM oc_address WHERE "
                           "customer_id = 5"_s),
                u"Ann Lee"_s);
        else  // dated when it was added
            EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_%1 WHERE customer_id = 5 AND "
                                           "date_added > NOW() - INTERVAL 1 HOUR")
                                .arg(c.table)),
                1);

        // The stored row comes back with its id: an edit changes it in place.
        ASSERT_TRUE(test::SpinUntil([&] {
            // After the save the row has to come back with the number the database gave it.
            // Changed before that, it would have no key to be updated by.
            return view->gridModel().rowCount() == 1
                && view->gridModel().value(0, c.key).toInt() > 0;
        }));
        SetCell(view, 0, c.column, c.changed);
        ASSERT_TRUE(customers.ApplyChanges());
        EXPECT_EQ(rows(5), 1);
        EXPECT_EQ(rows(5, c.changed), 1);

        // Deleted with the next save, and only the customer's own.
        ASSERT_TRUE(test::SpinUntil([&] { return view->gridModel().rowCount() == 1; }));
        // DeleteDetail is given only the tab, so the row to delete is the focused one.
        view->SetFocusedRow(0);
        frame.DeleteDetail(c.tab);
        // The row leaves the grid at once, while the table keeps it until the changes are applied.
        EXPECT_EQ(view->gridModel().rowCount(), 0);
        ASSERT_TRUE(customers.ApplyChanges());
        EXPECT_EQ(rows(5), 0);
        EXPECT_EQ(rows(6), 1);
    }

    // A row added and deleted again before the save writes nothing.
    Focus(customers, u"customer_id"_s, 5);
    // The row here exists in the grid only. Adding and deleting it cancel each other out, so the
    // customer does not count as modified and nothing is left to write.
    TTbGridDBTableView* history = ShowDetail(*customers.Frame(), u"History"_s);
    customers.Frame()->AddDetail(u"History"_s);
    history->SetFocusedRow(0);
    customers.Frame()->DeleteDetail(u"History"_s);
    EXPECT_FALSE(customers.ModificationsDetected());
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM oc_customer_history WHERE customer_id = 5"_s), 0);
}

TEST_P(OlderWindowsTest, TheCountryAndZoneDialogGivesTheIdsAndTheTextOfTheAddress)
{
    // Works the dialog directly, without showing it: first with the country and zone it is opened
    // on, then with other choices. The numbers are ids of the shop's own country and zone tables.
    TfmCountryAndZone dialog(nullptr, 222, 3514);
    dialog.Initialize();
    // The first row of both lists is the entry for no choice. The tests use row 0 for "none", and
    // a real country or zone starts at row 1.
    EXPECT_EQ(dialog.Countries()->gridModel().value(0, u"name"_s).toString(), u"none"_s);
    EXPECT_EQ(dialog.Zones()->gridModel().value(0, u"name"_s).toString(), u"none"_s);
    EXPECT_EQ(dialog.ZonesOfCountry(), 222);
    EXPECT_EQ(dialog.CountryID(), 222);
    EXPECT_EQ(dialog.ZoneID(), 3514);
    // The dialog gives its choice in two forms: one text with a comma for the address list, and
    // one with a bar between the two names, each with a space before it.
    EXPECT_EQ(dialog.CountryZone(), u"United Kingdom, Aberdeenshire"_s);
    EXPECT_EQ(dialog.ResultText(), u" United Kingdom| Aberdeenshire"_s);

    // "none" as the zone: zone 0, the country alone.
    dialog.Zones()->SetFocusedRow(0);
    EXPECT_TRUE(test::SpinUntil([&] { return dialog.ZoneID() == 0; }));
    // Without a zone the comma goes as well.
    EXPECT_EQ(dialog.CountryZone(), u"United Kingdom"_s);

    // Another country: its zones are read once the move settles.
    const int germany =
        static_cast<int>(dialog.Countries()->GetGridViewDataRecords(u"country_id"_s).indexOf(81));
    // An id that is not listed gives -1 and "none" is row 0, so a real country lies above 0.
    ASSERT_GT(germany, 0);
    dialog.Countries()->SetFocusedRow(germany);
    ASSERT_TRUE(test::SpinUntil([&] { return dialog.ZonesOfCountry() == 81; }));
    EXPECT_EQ(dialog.CountryID(), 81);
    // The zone chosen before belonged to the other country, so after the move only the country is
    // left.
    EXPECT_EQ(dialog.CountryZone(), u"Germany"_s);
    const int bavaria =
        static_cast<int>(dialog.Zones()->GetGridViewDataRecords(u"zone_id"_s).indexOf(1256));
    ASSERT_GT(bavaria, 0);
    dialog.Zones()->SetFocusedRow(bavaria);
    // Called right after the row was focused, with no wait in between, so the double click has to
    // take the zone from the focused row.
    dialog.ZoneDoubleClicked();
    EXPECT_EQ(dialog.ZoneID(), 1256);
    EXPECT_EQ(dialog.CountryZone(), u"Germany, Berlin"_s);

    // A zone the country does not have leaves the result at none.
    TfmCountryAndZone unknown(nullptr, 222, 99999);
    unknown.Initialize();
    // Country 222 exists, yet both halves show none: the result is set only when country and zone
    // are found together.
    EXPECT_EQ(unknown.ResultText(), u"<b> None </b>|<b> None </b>"_s);
}

// Opens the dialog from an address of customer 5. The choice has to show in the address list at
// once and reach the table with the next save.
TEST_P(OlderWindowsTest, AnAddressTakesTheCountryAndZoneChosenInTheDialog)
{
    SeedCustomers();
    Shop.exec(u"INSERT INTO oc_address (address_id, customer_id, firstname, lastname, company, "
              "address_1, address_2, city, postcode, country_id, zone_id, custom_field) VALUES "
              "(70, 5, 'Ann', 'Lee', '', 'Main St', '', 'Leeds', 'LS1', 222, 3513, '')"_s);
    TfmCustomers* w = OpenCustomers();
    TControllerCustomerEntity& customers = *w->Customers();
    customers.SetFilter(0, true);
    Focus(customers, u"customer_id"_s, 5);
    TTbGridDBTableView* view = ShowDetail(*customers.Frame(), u"Addresses"_s);
    ASSERT_TRUE(test::SpinUntil([&] { return view->gridModel().rowCount() == 1; }));
    // The text is made from the two ids of the address, 222 and 3513; the INSERT above has no such
    // column.
    EXPECT_EQ(
        view->gridModel().value(0, u"CountryZone"_s).toString(), u"United Kingdom, Aberdeen"_s);

    // The user picks Germany with no zone in the dialog.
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
            // The zones of the country before are still listed right after the move. Row 0 is
            // chosen only when those of country 81 have been read.
            test::SpinUntil([dialog] { return dialog->ZonesOfCountry() == 81; });
            dialog->Zones()->SetFocusedRow(0);
            dialog->ZoneDoubleClicked();
        };
        pick();
    });
    // Does not return while the dialog is open, which is why the choice was put on a timer before
    // this call.
    customers.Frame()->EditAddressCountryZone(0);
    EXPECT_EQ(view->gridModel().value(0, u"CountryZone"_s).toString(), u"Germany"_s);
    ASSERT_TRUE(customers.ApplyChanges());
    // Zone 0 stands for "none". The city was not part of the dialog and keeps its value.
    EXPECT_EQ(Text(u"SELECT CONCAT(country_id, ':', zone_id, ':', city) FROM oc_address WHERE "
                   "address_id = 70"_s),
        u"81:0:Leeds"_s);
}

// Looks at the same columns twice, in the list and in the editor: names or check marks are shown,
// numbers are stored.
TEST_P(OlderWindowsTest, ChoiceRowsShowNamesAndStoreTheirKeys)
{
    SeedCustomers();
    Shop.exec(u"UPDATE oc_customer SET newsletter = 0, status = 1 WHERE customer_id = 6"_s);
    Shop.exec(u"INSERT INTO oc_address (address_id, customer_id, firstname, lastname, company, "
              "address_1, address_2, city, postcode, country_id, zone_id, custom_field) VALUES "
              "(71, 6, 'Bob', 'Ray', '', 'Main St', '', 'Leeds', 'LS1', 222, 3513, '')"_s);
    TfmCustomers* w = OpenCustomers();
    TControllerCustomerEntity& customers = *w->Customers();
    customers.SetFilter(0, true);
    // The list shows the marks as check boxes and the store by its name.
    TTbGridDBTableView* list = customers.Info().GridView;
    const int six = static_cast<int>(Ids(customers, u"customer_id"_s).indexOf(6));
    // Finds a column's display settings by its field, so that a raw value from the grid can be
    // turned into what the user sees.
    const auto column = [list](const QString& AField) {
        return list->Column(list->GetColIdx(AField))->properties();
    };
    ASSERT_NE(column(u"store_id"_s), nullptr);
    EXPECT_EQ(column(u"store_id"_s)->displayText(list->gridModel().value(six, u"store_id"_s)),
        u"Default"_s);
    ASSERT_NE(column(u"status"_s), nullptr);
    EXPECT_EQ(
        column(u"status"_s)->checkState(list->gridModel().value(six, u"status"_s)), Qt::Checked);
    EXPECT_EQ(column(u"newsletter"_s)->checkState(list->gridModel().value(six, u"newsletter"_s)),
        Qt::Unchecked);

    Focus(customers, u"customer_id"_s, 6);
    TEditorFieldsFrame& general = *customers.Frame()->General;
    // The first name shows that the editor has loaded customer 6. Only then do the choices belong
    // to that record.
    ASSERT_TRUE(test::SpinUntil([&] { return general.Field(u"firstname"_s)->text() == u"Bob"_s; }));
    // shown is the text before the change, chosen the text picked and stored the key expected in
    // the table. The customer has no main address at first, so that choice starts empty and ends
    // with the id 71. The store is chosen as it already was, which must keep its 0.
    const struct {
        QString field;
        QString shown;
        QString chosen;
        QString stored;
    } rows[] = {
        {u"customer_group_id"_s, u"Wholesale"_s, u"Default"_s, u"1"_s},
        {u"newsletter"_s, u"No"_s, u"Yes"_s, u"1"_s},
        {u"status"_s, u"Enabled"_s, u"Disabled"_s, u"0"_s},
        {u"address_id"_s, QString(), u"Bob, Ray, Main St, Leeds"_s, u"71"_s},
        {u"store_id"_s, u"Default"_s, u"Default"_s, u"0"_s},
    };
    for (const auto& row : rows) {
        ASSERT_NE(general.ChoiceField(row.field), nullptr) << row.field.toStdString();
        EXPECT_EQ(general.ChoiceField(row.field)->currentText(), row.shown)
            << row.field.toStdString();
        Choose(general.ChoiceField(row.field), row.chosen);
    }
    ASSERT_TRUE(customers.ApplyChanges());
    for (const auto& row : rows)
        EXPECT_EQ(
            Text(QStringLiteral("SELECT %1 FROM oc_customer WHERE customer_id = 6").arg(row.field)),
            row.stored)
            << row.field.toStdString();

    // A group's approval is a yes or no.
    TControllerCustomerGroupEntity& groups = *w->CustomerGroups();
    Focus(groups, u"customer_group_id"_s, 2);
    QComboBox* approval = groups.Frame()->Data->ChoiceField(u"approval"_s);
    ASSERT_NE(approval, nullptr);
    EXPECT_EQ(approval->currentText(), u"No"_s);
    Choose(approval, u"Yes"_s);
    ASSERT_TRUE(groups.ApplyChanges());
    EXPECT_EQ(Count(u"SELECT approval FROM oc_customer_group WHERE customer_group_id = 2"_s), 1);
}

// Marks both addresses of customer 5 as banned, saves, and then takes one mark away. The address
// banned before by other means must stay in the table throughout.
TEST_P(OlderWindowsTest, BanningAnIpEntersItInTheShopsBanList)
{
    SeedCustomers();
    // Neither shop has a ban list of its own; older shops keep one in this table.
    Shop.exec(u"CREATE TABLE oc_customer_ban_ip (customer_ban_ip_id INT NOT NULL AUTO_INCREMENT "
              "PRIMARY KEY, ip VARCHAR(40) NOT NULL)"_s);
    Shop.exec(u"INSERT INTO oc_customer_ip (customer_id, ip, date_added) VALUES "
              "(5, '10.0.0.1', NOW()), (5, '10.0.0.2'' OR ''1', NOW())"_s);
    Shop.exec(u"INSERT INTO oc_customer_ban_ip (ip) VALUES ('10.0.0.9')"_s);
    TfmCustomers* w = OpenCustomers();
    TControllerCustomerEntity& customers = *w->Customers();
    customers.SetFilter(0, true);
    Focus(customers, u"customer_id"_s, 5);
    TTbGridDBTableView* view = ShowDetail(*customers.Frame(), u"IP Addresses"_s);
    ASSERT_TRUE(test::SpinUntil([&] { return view->gridModel().rowCount() == 2; }));
    // A bar separates the addresses in the text, which keeps the result easy to compare.
    const auto banned = [&] {
        return Text(u"SELECT GROUP_CONCAT(ip ORDER BY ip SEPARATOR '|') FROM oc_customer_ban_ip"_s);
    };
    for (int row : {0, 1})
        SetCell(view, row, u"Is_Banned_IP"_s, 1);
    ASSERT_TRUE(customers.ApplyChanges())
        << customers.ModelEdit()->Errors().join(u'\n').toStdString();
    EXPECT_EQ(banned(), u"10.0.0.1|10.0.0.2' OR '1|10.0.0.9"_s);

    // The rows are read again after the save. The wait makes sure that the second one already
    // shows its stored mark before the mark is taken away.
    ASSERT_TRUE(test::SpinUntil([&] {
        return view->gridModel().rowCount() == 2
            && view->gridModel().value(1, u"Is_Banned_IP"_s).toInt() == 1;
    }));
    SetCell(view, 1, u"Is_Banned_IP"_s, 0);
    ASSERT_TRUE(customers.ApplyChanges());
    // One address is gone, and the other two are still there. A condition that took the
    // apostrophes as part of the SQL would have matched more than this row.
    EXPECT_EQ(banned(), u"10.0.0.1|10.0.0.9"_s);
}

// The type is picked from a fixed list, which has ten entries with both schemas, and the name
// shown is the value stored.
TEST_P(OlderWindowsTest, AnOptionsTypeIsOneOfTheShopsTypes)
{
    TfmOptions* w = OpenColourOption();
    TControllerOptionEntity& options = *w->Options();
    QComboBox* type =
        static_cast<TFrameOptionEdit*>(options.Editor())->Data->ChoiceField(u"type"_s);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->count(), 10);
    EXPECT_EQ(type->currentText(), u"select"_s);
    Choose(type, u"radio"_s);
    ASSERT_TRUE(options.ApplyChanges());
    EXPECT_EQ(Text(u"SELECT type FROM oc_option WHERE option_id = 3"_s), u"radio"_s);
}

// Follows a picture from the file chooser through the save into the shop's folder, then tries two
// names that must not be stored, and finally removes the picture.
TEST_P(OlderWindowsTest, AManufacturersPictureIsUploadedWithTheSaveAndNoLocalPathIsStored)
{
    UseImageFolder(u"logo.png"_s);
    Shop.exec(u"DELETE FROM oc_manufacturer"_s);
    Shop.exec(u"INSERT INTO oc_manufacturer (manufacturer_id, name, image, sort_order) VALUES "
              "(1, 'Acme', '', 0)"_s);
    TfmManufacturersOld* w = Open<TfmManufacturersOld>([](TfmManufacturersOld* m) {
        return m->Controller() && !m->Controller()->ControllerModel()->IsEmpty();
    });
    TControllerManufacturerEntity& c = *w->Controller();
    Focus(c, u"manufacturer_id"_s, 1);
    TFrameManufacturerEdit& frame = *c.Frame();
    const auto stored = [&] {
        return Text(u"SELECT image FROM oc_manufacturer WHERE manufacturer_id = 1"_s);
    };

    // Picked on this computer: the row names the file until the save uploads it.
    const QString local = Picked.filePath(u"logo.png"_s);
    // The chooser takes its answer from this list, so the file has to be in it before the button
    // is pressed. Button 0 is the one for the local drive, as the title checked below shows.
    Questions().openFiles = {local};
    frame.FramePreviewImages->SetImage(0);
    ASSERT_EQ(Questions().count(u"PickOpenFile"_s), 1);
    EXPECT_EQ(Questions().asked(u"PickOpenFile"_s).first().arguments.value(0),
        u"Get image from local drive"_s);
    EXPECT_EQ(frame.General->Field(u"image"_s)->text(), local);
    ASSERT_TRUE(c.ApplyChanges()) << c.ModelEdit()->Errors().join(u'\n').toStdString();
    // The save has replaced the local path by a name relative to the image folder, in a subfolder
    // for manufacturers. That no local path stays in the row depends on the upload and the new
    // name being done in the same save.
    EXPECT_EQ(stored(), u"catalog/manufacturer/logo.png"_s);
    EXPECT_TRUE(QFileInfo::exists(Images.filePath(u"catalog/manufacturer/logo.png"_s)));
    // The editor has to show the stored name too. If it kept the local path, a later save would
    // find that path in the field again.
    ASSERT_TRUE(test::SpinUntil([&] {
        return frame.General->Field(u"image"_s)->text() == u"catalog/manufacturer/logo.png"_s;
    }));
    EXPECT_TRUE(test::SpinUntil([&] {
        return frame.FramePreviewImages->Viewer()->LastImageFileName().endsWith(
            u"catalog/manufacturer/logo.png"_s);
    }));

    // What is neither a picture here nor one of the shop's is never written.
    for (const QString& wrong : {u"C:\\pictures\\logo.png"_s, u"../../etc/passwd"_s}) {
        // The first name is a drive path and the second leads out of the image folder. Each brings
        // a message, which the OK closes; the save then returns false and the row keeps its
        // picture.
        Type(frame.General->Field(u"image"_s), wrong);
        AnswerModals({u"OK"_s}, nullptr);
        EXPECT_FALSE(c.ApplyChanges()) << wrong.toStdString();
        EXPECT_EQ(stored(), u"catalog/manufacturer/logo.png"_s);
        // Takes the refused name out of the field, so the record can be focused and saved again.
        frame.PostBar()->bbCancel()->click();
    }

    // "Delete" empties the row; the save writes the empty name.
    Focus(c, u"manufacturer_id"_s, 1);
    frame.FramePreviewImages->Delete();
    EXPECT_TRUE(frame.General->Field(u"image"_s)->text().isEmpty());
    ASSERT_TRUE(c.ApplyChanges());
    // An empty QString equals a null one, so this holds for the empty name the save has written.
    EXPECT_EQ(stored(), QString());
}

// The two buttons of a value's picture lead to different results: one uploads a file from this
// computer, the other takes a file that the shop's folder already has.
TEST_P(OlderWindowsTest, AnOptionValuesPictureIsOneOfTheShopsOrAnUploadedOne)
{
    UseImageFolder(u"red.png"_s);
    ASSERT_TRUE(QDir(Images.path()).mkpath(u"catalog/swatches"_s));
    // A copy of the same picture under another name serves as the one the shop already has.
    ASSERT_TRUE(QFile::copy(
        Picked.filePath(u"red.png"_s), Images.filePath(u"catalog/swatches/blue.png"_s)));
    ClearOptions();
    Shop.exec(u"INSERT INTO oc_option (option_id, type, sort_order) VALUES (3, 'image', 1)"_s);
    Shop.exec(
        u"INSERT INTO oc_option_description (option_id, language_id, name) VALUES (3, 1, 'Colour')"_s);
    Shop.exec(u"INSERT INTO oc_option_value (option_value_id, option_id, image, sort_order) VALUES "
              "(31, 3, '', 1)"_s);
    Shop.exec(u"INSERT INTO oc_option_value_description (option_value_id, language_id, option_id, "
              "name) VALUES (31, 1, 3, 'Red')"_s);
    TfmOptions* w = Open<TfmOptions>([](TfmOptions* o) {
        return o->Options() && o->Values() && !o->Values()->ControllerModel()->IsEmpty();
    });
    TControllerValueEntity& values = *w->Values();
    Focus(values, u"option_value_id"_s, 31);
    auto* frame = static_cast<TFrameOptionValueEdit*>(values.Editor());
    ASSERT_NE(frame->FramePreviewImages, nullptr);
    const auto stored = [&] {
        return Text(u"SELECT image FROM oc_option_value WHERE option_value_id = 31"_s);
    };
    // With button 1 the name of the file below the image folder is stored as it is,
    // "catalog/swatches/blue.png". With button 0 the file lies outside, is uploaded and is stored
    // as "catalog/red.png".
    const struct {
        int button;
        QString picked;
        QString stored;
    } cases[] = {
        {1, Images.filePath(u"catalog/swatches/blue.png"_s), u"catalog/swatches/blue.png"_s},
        {0, Picked.filePath(u"red.png"_s), u"catalog/red.png"_s},
    };
    for (const auto& c : cases) {
        Focus(values, u"option_value_id"_s, 31);
        Questions().openFiles = {c.picked};
        frame->FramePreviewImages->SetImage(c.button);
        // The chooser takes its file from the list, so an empty list proves that it was opened.
        EXPECT_TRUE(Questions().openFiles.isEmpty()) << "no file chooser for " << c.button;
        ASSERT_TRUE(values.ApplyChanges())
            << values.ModelEdit()->Errors().join(u'\n').toStdString();
        EXPECT_EQ(stored(), c.stored) << c.button;
    }
    // A picture outside the shop's folder is not one of the shop's.
    Focus(values, u"option_value_id"_s, 31);
    Questions().openFiles = {Picked.filePath(u"red.png"_s)};
    frame->FramePreviewImages->SetImage(1);
    // The shop's chooser starts in its pictures.
    EXPECT_EQ(Questions().asked(u"PickOpenFile"_s).last().arguments,
        (QStringList{u"Get image from FTP"_s, Images.filePath(u"catalog"_s), kPictureFileFilter}));
    // The file picked lies outside the image folder, so the choice is dropped and the value has
    // nothing to save.
    EXPECT_FALSE(values.Inspector().ModificationsDetected());
}

// Loads a stored description into the editor, types some text at its end, saves, and then moves to
// the other group to see that neither text gets into the other's row.
TEST_P(OlderWindowsTest, ACustomerGroupsDescriptionIsEditedInTheHtmlEditor)
{
    SeedCustomers();
    // The source form of the editor: the visual one needs a browser's graphics.
    ManagerSettings().SetBooleanSettings(QStringLiteral("g_s_RAW_HTML_EditMode"), true);
    // The description is stored with its markup escaped. One level is taken off for the editor:
    // &lt;p&gt; becomes <p>, and &amp;amp; becomes &amp;.
    Shop.exec(u"UPDATE oc_customer_group_description SET description = "
              "'&lt;p&gt;Trade &amp;amp; bulk&lt;/p&gt;' WHERE customer_group_id = 2"_s);
    TfmCustomers* w = OpenCustomers();
    TControllerCustomerGroupEntity& groups = *w->CustomerGroups();
    Focus(groups, u"customer_group_id"_s, 2);
    TFrameCustomerGroupEdit& frame = *groups.Frame();
    EXPECT_EQ(frame.DescriptionEditor(), nullptr);  // made when its tab is shown
    // Showing the tab is what creates the editor, so the wait for it can only start after this
    // line.
    frame.PageControl()->setCurrentWidget(frame.DescriptionTab);
    ASSERT_TRUE(test::SpinUntil(
        [&] { return frame.DescriptionEditor() && frame.DescriptionEditor()->SynEditor(); }));
    TTbHtmlEdit* editor = frame.DescriptionEditor()->SynEditor();
    ASSERT_TRUE(test::SpinUntil([&] { return editor->text() == u"<p>Trade &amp; bulk</p>"_s; }))
        << editor->text().toStdString();
    // Taking the escapes off changes the text but is not an edit of the user, so the group must
    // not count as modified.
    EXPECT_FALSE(groups.Inspector().ModificationsDetected());
    // The caret goes to the end of the text, so that the new paragraph comes after the old one.
    editor->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    editor->setFocus();
    for (const QChar c : u"<p>Neu</p>"_s) {
        // Each character travels as the text of a key event without a key code, so it arrives as
        // written whatever the keyboard layout is.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &release);
    }
    ASSERT_TRUE(test::SpinUntil([&] { return groups.Inspector().ModificationsDetected(); }));
    frame.PostBar()->bbPost()->click();
    // The text is stored as the editor shows it, with real tags and no longer in the escaped form
    // of the seeded row. The name in the same row is kept.
    EXPECT_EQ(Text(u"SELECT CONCAT(name, '|', description) FROM oc_customer_group_description "
                   "WHERE customer_group_id = 2 AND language_id = 1"_s),
        u"Wholesale|<p>Trade &amp; bulk</p><p>Neu</p>"_s);
    // Another group shows its own text.
    Focus(groups, u"customer_group_id"_s, 1);
    EXPECT_TRUE(test::SpinUntil([&] { return editor->text().isEmpty(); }));
    // Moving to group 1 has not written the text of group 2 into its row.
    EXPECT_EQ(Text(u"SELECT description FROM oc_customer_group_description WHERE "
                   "customer_group_id = 1"_s),
        QString());
}

// Every TEST_P above runs once for each of the two schemas.
INSTANTIATE_TEST_SUITE_P(BothShops, OlderWindowsTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // The name becomes part of the test's name, where GoogleTest accepts only letters, digits
        // and underscores, so the version is written without dots.
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace
}  // namespace tb::uitest
