// The users dialog and the access log in the running main window,
// offscreen, on the test shop: the administrator switches protection on
// from the "User Access" menu, builds a role in the grid of rights and a
// clerk, meets the dialog's refusals, and the clerk then reaches only what
// was ticked and sees the dialog read-only; the password boxes never show
// what is stored; the log window lists a session's events and is the
// administrator's only.
#include "access/Permissions.h"
#include "access/UserAccessData.h"
#include "access/UserAccessLog.h"
#include "access/UserAccessManager.h"
#include "access/UserAccessTables.h"
#include "access/ui/AccessWindows.h"
#include "access/ui/LoginForm.h"
#include "access/ui/UserAccessConsole.h"
#include "access/ui/UserAccessForm.h"
#include "access/ui/UserAccessUi.h"
#include "access/ui/UserEditForms.h"
#include "app/MainWindow.h"
#include "app/TbMainConnection.h"
#include "catalog/CatalogWindows.h"
#include "foundation/UserAccess.h"
#include "platform/botan/PasswordHash.h"
#include "products/Products.h"
#include "settings/ManagerSettings.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"
#include "ui/UiTestSupport.h"
#include "ui/html/TbCefApplication.h"

#include <QtCore/QProcess>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tb::uitest {

namespace {

// The clerk's password is also used in the tests that must be refused, so that there only the name
// or the missing confirmation can be the cause.
const QString kUsersDialogAdminPassword = QStringLiteral("Admin-pw1");
const QString kUsersDialogClerkPassword = QStringLiteral("Clerk-pw1");

// Every text a widget and its children show or hold.
QStringList UsersDialogTexts(QWidget* AWidget)
{
    // Collects the window title, tool tips, edits, labels, buttons, group titles, combo entries
    // and grid cells into one flat list, which a test then searches for text that must not be
    // there. The list keeps duplicates and empty strings, since it is only searched.
    QStringList texts{AWidget->windowTitle()};
    QList<QWidget*> widgets = AWidget->findChildren<QWidget*>();
    // findChildren() returns descendants only, so the widget itself is added to have its own tool
    // tip and text read as well.
    widgets.prepend(AWidget);
    for (QWidget* widget : widgets) {
        texts << widget->toolTip();
        // QLineEdit::text() returns the real content even when the box shows dots, so a stored
        // password or hash put behind the dots would be found here.
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            texts << edit->text() << edit->placeholderText();
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            texts << group->title();
        // The entries' data is taken along with their text: a value can sit in a combo box without
        // ever being displayed.
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i) << combo->itemData(i).toString();
        }
        // A table cell is an item, not a child widget, so findChildren() misses it and the cells
        // have to be walked. Widgets set into cells are children and are already covered by the
        // outer loop.
        if (auto* grid = qobject_cast<QTableWidget*>(widget)) {
            for (int row = 0; row < grid->rowCount(); ++row) {
                for (int column = 0; column < grid->columnCount(); ++column) {
                    // item() gives null for a cell that was never filled; such a cell is skipped.
                    if (QTableWidgetItem* item = grid->item(row, column))
                        texts << item->text() << item->data(Qt::UserRole).toString()
                              << item->toolTip();
                }
            }
        }
    }
    return texts;
}

// Reads the captions from left to right, so a comparison with a list checks their order and number
// too. Every column needs a header item, because the pointer is used without a test.
QStringList UsersDialogHeaders(QTableWidget* AGrid)
{
    QStringList headers;
    for (int column = 0; column < AGrid->columnCount(); ++column)
        headers << AGrid->horizontalHeaderItem(column)->text();
    return headers;
}

// Finds the first row whose cell in column 0 equals the text, or gives -1. The comparison is
// case-sensitive, so "clerk" does not find a row "Clerk". Each row up to the match must have an
// item in column 0.
int UsersDialogRow(QTableWidget* AGrid, const QString& AText)
{
    for (int row = 0; row < AGrid->rowCount(); ++row) {
        if (AGrid->item(row, 0)->text() == AText)
            return row;
    }
    return -1;
}

// Runs the access manager, its user interface and the main window together on a test shop. A
// dialog is driven by a handler given to Questions() beforehand: the command that opens the dialog
// blocks until it closes, so the handler must be in place first and must end by closing the form.
// Plain questions are answered the same way, from values set before the command.
class UsersDialogTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        TTbCefApplication::GlobalCEFApp()->StartMainProcess();
        // These are deliberately cheap hashing costs, as each login and each new user computes a
        // hash. The tests that write users straight into the table pass the same numbers, {64, 1,
        // 1}.
        ManagerSettings().SetSettings(
            QStringLiteral("UserPasswordHashParams"), QStringLiteral("m=64,t=1,p=1"));
        // The window classes are registered before the main window is built and before any test
        // opens one of them.
        RegisterCatalogWindows(Ui);
        RegisterProductWindows(Ui);
        RegisterAccessWindowClasses();
        TUserAccessOptions options;
        // The connection is handed over as a function, which looks up the core's main connection
        // at each call instead of keeping a reference taken now.
        options.Connection = [this]() -> TTbConnection* { return &ShopConnection(); };
        // The manager reads its time from Now, so a test can let minutes pass by adding to the
        // field, without waiting.
        options.Clock = [this] { return Now; };
        // Short intervals here and for the login countdown keep whatever waits on these timers
        // from slowing the tests.
        options.LogoutPollMs = 5;
        Manager = RegisterUserAccess(options);
        // The user interface works on the manager by reference, so the manager has to exist first
        // and has to outlive it; TearDown() keeps to that.
        AccessUi = std::make_unique<TUserAccessUi>(Ui, *Manager);
        AccessUi->SetLoginCountdownStepMs(5);
        Main = std::make_unique<TfmMain>(Ui, Core.get());
        Main->resize(1300, 850);
        Main->show();
        // Attaching comes last because it needs the finished window. MenuCommand() afterwards
        // finds the access commands in that window's menu.
        AccessUi->AttachMainWindow(Main.get());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp(): the window first, then the user interface
        // that refers to the manager, then the fixture's share of the manager, and only then the
        // shop and core of the base class.
        Main.reset();
        AccessUi.reset();
        Manager.reset();
        ShopTest::TearDown();
    }
    TTbConnection& ShopConnection()
    {
        // The cast is to a reference, so a main connection of another type throws std::bad_cast
        // instead of giving a null pointer.
        return dynamic_cast<TTbMainConnection&>(*Core->GetMainConnection()).Connection();
    }
    QAction* MenuCommand(const QString& AText) const
    {
        // The whole text has to match, with the "&" of the shortcut key and the trailing dots, as
        // in "&Users and Permissions...". A missing command is recorded as a failure under its
        // name.
        for (QAction* action : Main->UserAccessMenu()->actions())
            if (action->text() == AText)
                return action;
        ADD_FAILURE() << "no menu command " << AText.toStdString();
        return nullptr;
    }
    void LoginAtDialog(const QString& ALogin, const QString& APassword, bool ARemember = false)
    {
        // The handler is stored now and runs inside LoginOnStart(), so it captures the login,
        // password and flag by value. It types with real key events, as a user would, and OK ends
        // the dialog.
        Questions().onDialog<TLoginForm>([=](TLoginForm& AForm) {
            AForm.show();
            AForm.LoginEdt()->clear();
            QTest::keyClicks(AForm.LoginEdt(), ALogin);
            QTest::keyClicks(AForm.PasswordEdt(), APassword);
            AForm.RememberPasswordCB()->setChecked(ARemember);
            AForm.bbOk()->click();
        });
        // A failed ASSERT leaves only this helper, not the test that called it. The user name is
        // compared too, which proves that the login replaced whoever was logged in before.
        ASSERT_TRUE(Manager->LoginOnStart());
        ASSERT_EQ(Manager->UserPermissions().UserName, ALogin);
    }
    // Toggles a tick of the grid of rights with the space bar.
    static void ToggleRight(TfmUserAccess& AForm, const QString& ARow, int ACell)
    {
        QTableWidget* grid = AForm.PermissionsGrid();
        const int row = AForm.PermissionRow(ARow);
        // PermissionRow() gives a negative number for an unknown name; the check stops here before
        // such a row is made current.
        ASSERT_GE(row, 0) << ARow.toStdString();
        grid->setFocus();
        // The space bar acts on the current cell, so focus and cell are set before the key. Cell 1
        // is View, or "Enable" in rows with one tick, and cell 2 is Modify.
        grid->setCurrentCell(row, ACell);
        QTest::keyClick(grid, Qt::Key_Space);
    }
    static bool Ticked(TfmUserAccess& AForm, const QString& ARow, int ACell)
    {
        // The row has to exist, as the item is used without a test. The callers ask only about
        // rows they have toggled just before.
        return AForm.PermissionsGrid()->item(AForm.PermissionRow(ARow), ACell)->checkState()
            == Qt::Checked;
    }
    // The new user's dialog: the name, the password twice (AConfirm), the role.
    void AnswerUserEdit(const QString& AName, const QString& APassword, const QString& AConfirm,
        const QString& ARole = {})
    {
        // Only stores the answer: the caller triggers the command afterwards, and one call serves
        // one opening of the dialog. The arguments are captured by value, since this function has
        // returned by the time the handler runs.
        Questions().onDialog<TfmUserEdit>([=](TfmUserEdit& AForm) {
            AForm.show();
            AForm.UserNameEdt()->clear();
            QTest::keyClicks(AForm.UserNameEdt(), AName);
            QTest::keyClicks(AForm.PasswordEdt(), APassword);
            QTest::keyClicks(AForm.ConfirmPasswordEdt(), AConfirm);
            // Without a role the box keeps whatever the dialog selected by itself, which is enough
            // for the cases that are to be refused.
            if (!ARole.isEmpty())
                AForm.RoleCB()->setCurrentIndex(AForm.RoleCB()->findText(ARole));
            AForm.bbOk()->click();
            // A refusal keeps the dialog open: it is cancelled then.
            if (AForm.isVisible())
                AForm.BitBtn2()->click();
        });
    }
    // Reads the shop's database with the mariadb command-line client, over a connection of its
    // own. The result is therefore what another program sees in the tables, not something held in
    // the connection or the objects under test.
    QString Mariadb(const QString& ASql)
    {
        const test::ServerAddress a = test::testServer();
        // The client accepts --no-defaults only as its first option; it keeps the machine's own
        // option files out. -N drops the column names and -B the table frame, so one selected
        // value comes back as bare text. The database name goes last.
        QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + a.socket,
            QStringLiteral("--user=") + a.user, QStringLiteral("-N"), QStringLiteral("-B"),
            QStringLiteral("-e"), ASql, Shop.name()};
        // Index 3 is the place after --no-defaults, --socket and --user, so the first option stays
        // first and the database name last. With no password the option is left out altogether.
        if (!a.password.isEmpty())
            args.insert(3, QStringLiteral("--password=") + a.password);
        QProcess client;
        client.start(QStringLiteral("mariadb"), args);
        // A client that cannot start, takes more than 60 seconds or ends with an error is reported
        // with its error output. The function still returns whatever was printed, so the caller's
        // comparison then fails as well.
        if (!client.waitForFinished(60000) || client.exitCode() != 0)
            ADD_FAILURE() << "mariadb: " << client.readAllStandardError().toStdString();
        return QString::fromUtf8(client.readAllStandardOutput()).trimmed();
    }
    // Gathers the texts of all warnings recorded so far into one list. Nothing is removed, so a
    // test can compare the whole sequence once at its end, and an unexpected extra warning shows
    // up there.
    QStringList Warnings()
    {
        QStringList texts;
        for (const auto& asked : Questions().asked(QStringLiteral("TellUserAccessWarning")))
            texts << asked.arguments;
        return texts;
    }

    std::shared_ptr<TCustomUserAccessManager> Manager;
    std::unique_ptr<TUserAccessUi> AccessUi;
    std::unique_ptr<TfmMain> Main;
    // The time in milliseconds that the manager's clock returns. It stands still until a test adds
    // to it.
    qint64 Now = 1'000'000;
};

}  // namespace

// Most of the work happens inside the dialog's handler, which runs during the menu command's
// trigger() further down. Handlers for the role and user forms are set inside it, each just before
// the action that opens the form. The checks after trigger() see the state the closed dialog left
// behind.
TEST_P(UsersDialogTest, TheAdministratorSwitchesProtectionOnAndBuildsAClerkWithARoleOfTicks)
{
    // No protection yet: the command asks first, then for admin's password.
    ASSERT_EQ(Manager->UserRightTableExists(), TAccessControlState::Off);
    // The two questions on the way to the dialog are answered in advance: yes to switching on,
    // then the administrator's password.
    Questions().enableAccessManagement = {true};
    Questions().administratorPasswords = {kUsersDialogAdminPassword};
    Questions().onDialog<TfmUserAccess>([&](TfmUserAccess& AForm) {
        // A child's isVisible() is true only while its window is shown, and the hint for
        // administrators is checked that way below.
        AForm.show();
        EXPECT_EQ(AForm.windowTitle(), QStringLiteral("Users and Permissions"));
        EXPECT_EQ(AForm.pcUserAccess()->tabText(0), QStringLiteral("Users"));
        EXPECT_EQ(AForm.pcUserAccess()->tabText(1), QStringLiteral("Roles"));
        EXPECT_EQ(UsersDialogHeaders(AForm.UsersGrid()),
            (QStringList{
                QStringLiteral("User name"), QStringLiteral("Role"), QStringLiteral("Status")}));
        EXPECT_EQ(AForm.UsersGrid()->item(0, 0)->text(), QStringLiteral("admin"));

        // The role "Clerks" and its ticks.
        AForm.pcUserAccess()->setCurrentIndex(1);
        Questions().onDialog<TfmRoleEdit>([](TfmRoleEdit& ARole) {
            ARole.show();
            QTest::keyClicks(ARole.RoleNameEdt(), QStringLiteral("Clerks"));
            ARole.bbOk()->click();
        });
        AForm.acAddRole()->trigger();
        // The new role has to be the current row, because the ticks that follow go to whichever
        // role is selected.
        ASSERT_EQ(AForm.RolesGrid()->item(AForm.RolesGrid()->currentRow(), 0)->text(),
            QStringLiteral("Clerks"));
        EXPECT_EQ(AForm.gbPermissions()->title(), QStringLiteral("Permissions for \"Clerks\""));
        const QString customers = QStringLiteral("Customers");
        const QString orders = QStringLiteral("Orders");
        // The ticks go like this. Modify on Customers sets both its cells. On Orders, View and
        // Modify are set one by one, then clearing View clears both. Inverting leaves Customers
        // with none and Orders with both. After "uncheck all", one press on View leaves
        // Orders/View as the only tick, and that is what the database is compared with at the end.
        ToggleRight(AForm, customers, 2);
        EXPECT_TRUE(Ticked(AForm, customers, 1)) << "checking Modify sets View";
        ToggleRight(AForm, orders, 1);
        ToggleRight(AForm, orders, 2);
        ASSERT_TRUE(Ticked(AForm, orders, 2));
        ToggleRight(AForm, orders, 1);
        EXPECT_FALSE(Ticked(AForm, orders, 2)) << "unchecking View clears Modify";
        AForm.acInvertSelection()->trigger();
        EXPECT_FALSE(Ticked(AForm, customers, 1));
        EXPECT_FALSE(Ticked(AForm, customers, 2));
        EXPECT_TRUE(Ticked(AForm, orders, 2));
        AForm.acUncheckAll()->trigger();
        ToggleRight(AForm, orders, 1);
        // An "Enable" row has one tick only.
        const int backup = AForm.PermissionRow(QStringLiteral("Backup"));
        ASSERT_GE(backup, 0);
        EXPECT_EQ(AForm.PermissionsGrid()->item(backup, 1)->text(), QStringLiteral("Enable"));
        // The second cell still has an item, but one that cannot be checked, so a press of the
        // space bar there has nothing to toggle.
        EXPECT_FALSE(AForm.PermissionsGrid()->item(backup, 2)->flags() & Qt::ItemIsUserCheckable);
        // The filter row: the first character typed matches anywhere.
        AForm.PermissionsFilter()->setFocus();
        // Four letters are typed and the box holds five characters, because a "%" was put in
        // front. "Orders" contains "rder" and stays; "Customers" does not and is hidden.
        QTest::keyClicks(AForm.PermissionsFilter(), QStringLiteral("rder"));
        EXPECT_EQ(AForm.PermissionsFilter()->text(), QStringLiteral("%rder"));
        EXPECT_FALSE(AForm.PermissionsGrid()->isRowHidden(AForm.PermissionRow(orders)));
        EXPECT_TRUE(AForm.PermissionsGrid()->isRowHidden(AForm.PermissionRow(customers)));
        // The filter is emptied so that no row stays hidden for the steps that follow.
        AForm.PermissionsFilter()->clear();

        // His own role's administrator right flips back (the ticks of
        // "Clerks" are written as the focus leaves them).
        AForm.RolesGrid()->setCurrentCell(
            UsersDialogRow(AForm.RolesGrid(), QStringLiteral("Administrators")), 0);
        ASSERT_TRUE(AForm.cbAdminRights()->isChecked());
        EXPECT_TRUE(AForm.lbAdminHint()->isVisible());
        EXPECT_EQ(AForm.lbAdminHint()->text(),
            QStringLiteral(
                "To setup other permissions please uncheck \"Administrator rights\" checkbox"));
        // The click would take the administrator right from the role of the user who is logged in.
        // The box is checked again afterwards, and the refusal is the first of the five warnings
        // compared below.
        AForm.cbAdminRights()->click();
        EXPECT_TRUE(AForm.cbAdminRights()->isChecked());

        // The clerk; a second "Clerk" and a missing confirmation are refused.
        AForm.pcUserAccess()->setCurrentIndex(0);
        AnswerUserEdit(QStringLiteral("clerk"), kUsersDialogClerkPassword,
            kUsersDialogClerkPassword, QStringLiteral("Clerks"));
        AForm.acAddUser()->trigger();
        // This name differs from the existing one only in case and is refused, so user names have
        // to be unique regardless of case.
        AnswerUserEdit(
            QStringLiteral("Clerk"), kUsersDialogClerkPassword, kUsersDialogClerkPassword);
        AForm.acAddUser()->trigger();
        AnswerUserEdit(QStringLiteral("other"), kUsersDialogClerkPassword, QString());
        AForm.acAddUser()->trigger();
        // Three attempts, one success: the rows are "admin" and "clerk".
        EXPECT_EQ(AForm.UsersGrid()->rowCount(), 2);
        const int clerk = UsersDialogRow(AForm.UsersGrid(), QStringLiteral("clerk"));
        ASSERT_GE(clerk, 0);
        EXPECT_EQ(AForm.UsersGrid()->item(clerk, 1)->text(), QStringLiteral("Clerks"));
        EXPECT_EQ(AForm.UsersGrid()->item(clerk, 2)->text(), QStringLiteral("Active"));

        // A role somebody has stays.
        AForm.pcUserAccess()->setCurrentIndex(1);
        AForm.RolesGrid()->setCurrentCell(
            UsersDialogRow(AForm.RolesGrid(), QStringLiteral("Clerks")), 0);
        // The answer is set to yes, so a role that remains cannot be explained by a declined
        // question.
        Questions().deleteRole = {true};
        AForm.acDelRole()->trigger();
        EXPECT_EQ(AForm.RolesGrid()->rowCount(), 2);

        // Three users selected, himself among them: two go, one warning.
        TUserAccessTables tables(ShopConnection());
        // Writes the role's present rights back unchanged, because the call returns the role id
        // that the two extra users need. Passing other rights here would destroy the Orders tick
        // that is checked after the dialog.
        const int roleId = tables.WriteRole(QStringLiteral("Clerks"),
            PermissionsToText(TextToPermissions(
                Shop.scalar(QStringLiteral("SELECT user_permissions FROM tb_admin_roles WHERE "
                                           "role_name = 'Clerks'"))
                    .toString())),
            {});
        // These users go directly into the table, past the dialog, which is why the grid needs
        // RefreshData() before it can show them.
        for (const char* name : {"temp1", "temp2"})
            tables.WriteUser(QLatin1String(name), HashPassword(QStringLiteral("x"), {64, 1, 1}),
                roleId, 1, false, 5);
        AForm.pcUserAccess()->setCurrentIndex(0);
        AForm.RefreshData();
        QTableWidget* users = AForm.UsersGrid();
        // The plain click selects "admin" alone, and the clicks with Ctrl add "temp1" and "temp2".
        // The points come from visualItemRect() in viewport coordinates, so the events are sent to
        // the viewport and not to the grid.
        QTest::mouseClick(users->viewport(), Qt::LeftButton, Qt::NoModifier,
            users->visualItemRect(users->item(UsersDialogRow(users, QStringLiteral("admin")), 0))
                .center());
        for (const char* name : {"temp1", "temp2"})
            QTest::mouseClick(users->viewport(), Qt::LeftButton, Qt::ControlModifier,
                users->visualItemRect(users->item(UsersDialogRow(users, QLatin1String(name)), 0))
                    .center());
        Questions().deleteUsers = {true};
        QTest::keyClick(users, Qt::Key_Delete);
        // Of four rows, "temp1" and "temp2" are gone while "admin" and "clerk" remain. The user's
        // own account does not stop the deletion of the others selected with it.
        EXPECT_EQ(users->rowCount(), 2);
        EXPECT_GE(UsersDialogRow(users, QStringLiteral("admin")), 0);
        // Closes the dialog, which lets the trigger() that opened it return.
        AForm.bbOk()->click();
    });
    MenuCommand(QStringLiteral("&Users and Permissions..."))->trigger();
    EXPECT_EQ(Questions().count(QStringLiteral("ConfirmEnableAccessManagement")), 1);
    EXPECT_EQ(Manager->AccessControlState(), TAccessControlState::On);
    // In the order they were provoked: taking away one's own administrator right, the second
    // "Clerk", the missing confirmation, the role still in use, and one's own account in the
    // selection.
    EXPECT_EQ(Warnings(),
        (QStringList{cvCannotOwnPermissions, cvUserExists, cvPasswordRequiredConfirm,
            cvRolesCannotDeleted, cvCannotDeleterOwnAccount}));

    // The role holds exactly the ticked right, as a person reads it back.
    TPermissions ordersOnly;
    // Permission 13 is the View tick of Orders, the single tick left in the grid. Comparing whole
    // sets also proves that no other right was stored.
    ordersOnly.Set(13);
    const QString text = Mariadb(
        QStringLiteral("SELECT user_permissions FROM tb_admin_roles WHERE role_name = 'Clerks'"));
    EXPECT_EQ(text.size(), 88);
    EXPECT_EQ(TextToPermissions(text), ordersOnly);
    // The column has to hold a password hash and not the password as it was typed.
    EXPECT_TRUE(IsPasswordHash(Mariadb(
        QStringLiteral("SELECT user_password FROM tb_admin_users WHERE user_name = 'admin'"))));

    // The clerk reaches the orders only, and the log is not his.
    LoginAtDialog(QStringLiteral("clerk"), kUsersDialogClerkPassword);
    EXPECT_TRUE(Manager->FormAllowed(QStringLiteral("TfmOrders")));
    EXPECT_FALSE(Manager->FormAllowed(QStringLiteral("TfmCustomersTb")));
    // Opening a window without the right ends in an exception, so the refusal does not depend on a
    // menu item being disabled.
    EXPECT_THROW(ShowProducts(Ui), EUserAccessDenied);
    EXPECT_FALSE(MenuCommand(QStringLiteral("User Access Log"))->isEnabled());
    EXPECT_FALSE(MenuCommand(QStringLiteral("Remove Protection"))->isEnabled());

    // He reads the dialog, both pages, and changes nothing.
    ASSERT_TRUE(MenuCommand(QStringLiteral("&Users and Permissions..."))->isEnabled());
    Questions().onDialog<TfmUserAccess>([&](TfmUserAccess& AForm) {
        AForm.show();
        EXPECT_EQ(AForm.pcUserAccess()->count(), 2);
        EXPECT_FALSE(AForm.UsersGrid()->isEnabled());
        EXPECT_FALSE(AForm.RolesGrid()->isEnabled());
        EXPECT_FALSE(AForm.PermissionsGrid()->isEnabled());
        EXPECT_FALSE(AForm.cbAdminRights()->isEnabled());
        EXPECT_FALSE(AForm.BitBtn2()->isEnabled());
        // OK remains usable as the way out, while the grids, the administrator box and the add
        // action are disabled.
        EXPECT_TRUE(AForm.bbOk()->isEnabled());
        EXPECT_FALSE(AForm.acAddUser()->isEnabled());
        // The grid is disabled, so he cannot choose a role himself; the current row already stands
        // on his own.
        EXPECT_EQ(AForm.RolesGrid()->item(AForm.RolesGrid()->currentRow(), 0)->text(),
            QStringLiteral("Clerks"));
        AForm.bbOk()->click();
    });
    MenuCommand(QStringLiteral("&Users and Permissions..."))->trigger();
    // The rights are read again after he left with OK, to show that closing the dialog that way
    // wrote nothing different.
    EXPECT_EQ(TextToPermissions(Mariadb(QStringLiteral(
                  "SELECT user_permissions FROM tb_admin_roles WHERE role_name = 'Clerks'"))),
        ordersOnly);
}

// Compares the stored hash before, between and after two edits of the same user, one without and
// one with a new password. The number of remembered logins is followed alongside, since it has to
// survive the first edit and end with the second.
TEST_P(UsersDialogTest, AnEditWithoutAPasswordKeepsTheHashAndNoWidgetEverHoldsOne)
{
    // Creates the access tables directly, without the menu and its questions, which are not the
    // subject here.
    ASSERT_TRUE(Manager->CreateUserAccessDB(kUsersDialogAdminPassword));
    TUserAccessTables tables(ShopConnection());
    const int role =
        tables.WriteRole(QStringLiteral("Clerks"), PermissionsToText(TPermissions()), {});
    tables.WriteUser(QStringLiteral("clerk"), HashPassword(kUsersDialogClerkPassword, {64, 1, 1}),
        role, 1, false, 5);
    // The clerk's remembered login, then the administrator at work.
    LoginAtDialog(QStringLiteral("clerk"), kUsersDialogClerkPassword, true);
    ASSERT_TRUE(Manager->HasRememberedToken());
    // Logging in as administrator replaces the clerk as current user but leaves his remembered
    // login, which the later counts rely on.
    ASSERT_TRUE(Manager->LoginUser(QStringLiteral("admin"), kUsersDialogAdminPassword).Ok);
    // Queries the table at each call, so every use compares the hash stored at that moment with
    // the copy kept in "before".
    const auto storedHash = [&] {
        return Shop
            .scalar(QStringLiteral(
                "SELECT user_password FROM tb_admin_users WHERE user_name = 'clerk'"))
            .toString();
    };
    const QString before = storedHash();
    const QString adminHash =
        Shop.scalar(QStringLiteral(
                        "SELECT user_password FROM tb_admin_users WHERE user_name = 'admin'"))
            .toString();
    // The "$argon2" prefix catches a complete hash of any user. The twenty characters from the
    // middle of the two known hashes catch one that was shown without its beginning.
    const auto noSecretIn = [&](QWidget* AWidget) {
        for (const QString& text : UsersDialogTexts(AWidget)) {
            EXPECT_FALSE(text.contains(QStringLiteral("$argon2"))) << text.toStdString();
            EXPECT_FALSE(text.contains(before.mid(20, 20))) << text.toStdString();
            EXPECT_FALSE(text.contains(adminHash.mid(20, 20))) << text.toStdString();
        }
    };

    Questions().onDialog<TfmUserAccess>([&](TfmUserAccess& AForm) {
        AForm.show();
        noSecretIn(&AForm);
        const int clerk = UsersDialogRow(AForm.UsersGrid(), QStringLiteral("clerk"));
        ASSERT_GE(clerk, 0);
        // Enter edits; OK with empty password boxes keeps the password.
        Questions().onDialog<TfmUserEdit>([&](TfmUserEdit& AEdit) {
            AEdit.show();
            EXPECT_TRUE(AEdit.PasswordEdt()->text().isEmpty());
            EXPECT_TRUE(AEdit.ConfirmPasswordEdt()->text().isEmpty());
            EXPECT_EQ(AEdit.UserNameEdt()->text(), QStringLiteral("clerk"));
            noSecretIn(&AEdit);
            // Changes one other field, so that the save has something to write. The is_logout
            // value of 1 read below proves that the edit reached the table, and the unchanged hash
            // therefore means more than a save that never happened.
            AEdit.LogoutCB()->click();
            AEdit.bbOk()->click();
            EXPECT_FALSE(AEdit.isVisible());
        });
        AForm.UsersGrid()->setFocus();
        AForm.UsersGrid()->setCurrentCell(clerk, 0);
        // The Return key opens the editor for the current row, so the clerk's cell is made current
        // first. The call comes back once the handler above has closed the form.
        QTest::keyClick(AForm.UsersGrid(), Qt::Key_Return);
        EXPECT_EQ(storedHash(), before);
        EXPECT_EQ(Shop.scalar(QStringLiteral(
                                  "SELECT is_logout FROM tb_admin_users WHERE user_name = 'clerk'"))
                      .toInt(),
            1);
        // The remembered login is still there: an edit that leaves the password alone does not end
        // it.
        EXPECT_EQ(
            Shop.scalar(QStringLiteral("SELECT COUNT(*) FROM tb_admin_user_tokens")).toInt(), 1);

        // A typed password: a new hash, and the clerk's token ends.
        AnswerUserEdit(
            QStringLiteral("clerk"), QStringLiteral("Fresh-pw3"), QStringLiteral("Fresh-pw3"));
        // The row is looked up again after the first edit instead of reusing the earlier number.
        AForm.UsersGrid()->setCurrentCell(
            UsersDialogRow(AForm.UsersGrid(), QStringLiteral("clerk")), 0);
        AForm.acEditUser()->trigger();
        noSecretIn(&AForm);

        // The status chosen in the list is written at once; his own row
        // offers no choice.
        EXPECT_EQ(AForm.UsersGrid()->cellWidget(
                      UsersDialogRow(AForm.UsersGrid(), QStringLiteral("admin")), 2),
            nullptr);
        const int row = UsersDialogRow(AForm.UsersGrid(), QStringLiteral("clerk"));
        auto* status = qobject_cast<QComboBox*>(AForm.UsersGrid()->cellWidget(row, 2));
        ASSERT_NE(status, nullptr);
        status->setFocus();
        // One press of the Down key moves the selection from Active to Inactive. The table is read
        // before OK is pressed, which shows that the choice does not wait for the dialog to close.
        QTest::keyClick(status, Qt::Key_Down);
        EXPECT_EQ(
            Shop.scalar(QStringLiteral(
                            "SELECT user_status FROM tb_admin_users WHERE user_name = 'clerk'"))
                .toInt(),
            0);
        EXPECT_EQ(AForm.UsersGrid()->item(row, 2)->text(), QStringLiteral("Inactive"));
        AForm.bbOk()->click();
    });
    MenuCommand(QStringLiteral("&Users and Permissions..."))->trigger();
    EXPECT_NE(storedHash(), before);
    EXPECT_TRUE(CheckPasswordHash(QStringLiteral("Fresh-pw3"), storedHash()));
    EXPECT_EQ(Shop.scalar(QStringLiteral("SELECT COUNT(*) FROM tb_admin_user_tokens")).toInt(), 0);
    // With the token gone, the remembered login is refused, and the failed attempt leaves the
    // administrator logged in.
    EXPECT_FALSE(Manager->LoginWithRememberedToken());
    EXPECT_EQ(Manager->UserPermissions().UserName, QStringLiteral("admin"));
}

// Produces a known series of events through the manager and the data class, then compares the
// window's rows with it. Later steps replace the log table and change the user while the window is
// still open.
TEST_P(UsersDialogTest, TheLogWindowListsTheEventsInOrderAndIsTheAdministratorsOnly)
{
    ASSERT_TRUE(Manager->CreateUserAccessDB(kUsersDialogAdminPassword));
    TUserAccessTables tables(ShopConnection());
    TPermissions orders;
    orders.Set(13);
    const int role = tables.WriteRole(QStringLiteral("Clerks"), PermissionsToText(orders), {});
    tables.WriteUser(QStringLiteral("clerk"), HashPassword(kUsersDialogClerkPassword, {64, 1, 1}),
        role, 1, false, 5);
    // Empties the log so that the rows compared below come only from the steps that follow.
    Shop.exec(QStringLiteral("DELETE FROM error_log"));

    // A login, a refused login, a role change and an idle log-out.
    LoginAtDialog(QStringLiteral("admin"), kUsersDialogAdminPassword);
    // The refused login does not end the session: the role change after it is logged under
    // "admin".
    EXPECT_FALSE(Manager->LoginUser(QStringLiteral("Nobody"), QStringLiteral("Guess-1")).Ok);
    TUserAccessData data(ShopConnection(), *Manager);
    // The test takes the last role and checks its name before changing it, so a different order
    // would stop it here and not alter the wrong role.
    std::vector<TUserAccessRole> roles = data.Roles();
    TUserAccessRole clerks = roles.back();
    ASSERT_EQ(clerks.RoleName, QStringLiteral("Clerks"));
    // Adds permission 11 to the stored 13. Name and administrator right stay the same, so the log
    // line mentions only "permissions".
    clerks.Permissions.Set(11);
    // PostRole() returns an error text; an empty one means that the role was saved.
    ASSERT_EQ(data.PostRole(clerks), QString());
    // Switches the idle log-out on for the current user, with a limit of five minutes.
    Manager->UpdateCurrentUserAccount(QStringLiteral("admin"), QStringLiteral("admin"), true, 5);
    Manager->StartLogoutTimer();
    // Six minutes, or 360,000 ms, go by on the test clock, which is past the limit of 300,000 ms.
    // The check is then called directly, so nothing depends on when the polling timer fires.
    Now += 6 * 60 * 1000;
    Manager->CheckLogoutTimer();
    ASSERT_FALSE(Manager->LoggedIn());
    // Stops the login timer, so that it cannot act before LoginAtDialog() has its handler in
    // place.
    AccessUi->TimerShowLogin().stop();

    LoginAtDialog(QStringLiteral("admin"), kUsersDialogAdminPassword);
    QAction* log = MenuCommand(QStringLiteral("User Access Log"));
    ASSERT_TRUE(log->isEnabled());
    log->trigger();
    // Returns the open window of this type, or null when there is none; the end of the test relies
    // on the null.
    TfmUserAccessConsole* console = Ui.OpenWindow<TfmUserAccessConsole>();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->lbCaption()->text(), QStringLiteral("User access console"));
    QTableWidget* grid = console->ErrorLogGrid();
    EXPECT_EQ(UsersDialogHeaders(grid),
        (QStringList{QStringLiteral("ID"), QStringLiteral("User"), QStringLiteral("Store"),
            QStringLiteral("Date Added"), QStringLiteral("Event"), QStringLiteral("Method Name")}));
    QStringList rows;
    // Columns 0 and 3, the ID and the date, are left out because their values are not fixed. The
    // other four are joined with "|", so one string stands for one row.
    for (int row = 0; row < grid->rowCount(); ++row)
        rows << QStringList{grid->item(row, 1)->text(), grid->item(row, 2)->text(),
            grid->item(row, 4)->text(), grid->item(row, 5)->text()}
                    .join(u'|');
    // Five rows, oldest first. The refused login appears under the name that was typed, although
    // no such user exists.
    EXPECT_EQ(rows,
        (QStringList{QStringLiteral("admin|shop|Logged in|TCustomUserAccessManager.LoginUser()"),
            QStringLiteral("Nobody|shop|Login refused: Incorrect login or password.|"
                           "TCustomUserAccessManager.LoginUser()"),
            QStringLiteral(
                "admin|shop|Role \"Clerks\" changed: permissions|TdmUserAccessData.PostRole()"),
            QStringLiteral("admin|shop|Logged out after 5 idle minutes|"
                           "TCustomUserAccessManager.OnLogoutTimer()"),
            QStringLiteral("admin|shop|Logged in|TCustomUserAccessManager.LoginUser()")}));
    SaveScreenshot(Main.get(), QStringLiteral("user-access-log-window"));

    // A second command brings the same window; "Clear Log" asks, then empties it.
    const qsizetype windows = Main->MdiArea()->subWindowList().size();
    log->trigger();
    EXPECT_EQ(Ui.OpenWindow<TfmUserAccessConsole>(), console);
    EXPECT_EQ(Main->MdiArea()->subWindowList().size(), windows);
    ASSERT_TRUE(console->ClearLogAC()->isEnabled());
    // Declined first: all five rows have to stay, which proves that the answer is respected. Only
    // the second round, with yes, empties the grid and the table and disables the command.
    Questions().clearAccessLog = {false};
    console->ClearLogAC()->trigger();
    EXPECT_EQ(grid->rowCount(), 5);
    Questions().clearAccessLog = {true};
    console->ClearLogAC()->trigger();
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_FALSE(console->ClearLogAC()->isEnabled());
    EXPECT_EQ(Shop.scalar(QStringLiteral("SELECT COUNT(*) FROM error_log")).toInt(), 0);

    // Somebody else's error_log: the window says why, the table stays.
    Shop.exec(QStringLiteral("DROP TABLE error_log"));
    Shop.exec(
        QStringLiteral("CREATE TABLE error_log (id int NOT NULL, note text, PRIMARY KEY (id))"));
    console->RefreshAC()->trigger();
    EXPECT_TRUE(console->lbLogError()->isVisible());
    EXPECT_TRUE(console->lbLogError()->text().contains(QStringLiteral("`error_log`")))
        << console->lbLogError()->text().toStdString();
    // Still the two columns "id" and "note": the refresh neither added the missing columns nor
    // recreated the table.
    EXPECT_EQ(Shop.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE "
                                         "table_schema = DATABASE() AND table_name = 'error_log'"))
                  .toInt(),
        2);

    // The clerk: the window closes and the command is off.
    Questions().logout = {true};
    MenuCommand(QStringLiteral("L&ogout"))->trigger();
    AccessUi->TimerShowLogin().stop();
    LoginAtDialog(QStringLiteral("clerk"), kUsersDialogClerkPassword);
    // The window may disappear only after further events have been processed, so the test keeps
    // them running until no window of this type is found.
    EXPECT_TRUE(test::SpinUntil([&] { return Ui.OpenWindow<TfmUserAccessConsole>() == nullptr; }));
    EXPECT_FALSE(MenuCommand(QStringLiteral("User Access Log"))->isEnabled());
}

// Each test runs once per shop schema, and the suffix in its name tells which one failed. The
// names are spelled out because gtest allows only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Schemas, UsersDialogTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const auto& AInfo) { return AInfo.param == OpenCart::V2302 ? "V2302" : "V3038"; });

}  // namespace tb::uitest
