// A protected shop in the running main window, offscreen, on the test shop:
// the login dialog's refusals and the clerk's login, the windows and
// registered actions that follow the clerk's rights, the refused window,
// the idle log-out with a clock of the test's own, the login dialog after
// "L&ogout", and the locked main window that says why and retries.
#include "access/AccessFormClasses.h"
#include "access/Permissions.h"
#include "access/UserAccessManager.h"
#include "access/UserAccessTables.h"
#include "access/ui/AccessWindows.h"
#include "access/ui/LoginForm.h"
#include "access/ui/UserAccessUi.h"
#include "app/MainWindow.h"
#include "app/TbMainConnection.h"
#include "catalog/CatalogWindows.h"
#include "catalog/CustomersTb.h"
#include "foundation/UserRights.h"
#include "platform/botan/PasswordHash.h"
#include "platform/ribbon/Ribbon.h"
#include "products/Products.h"
#include "settings/ManagerSettings.h"
#include "support/WaitUntil.h"
#include "ui/UiTestSupport.h"
#include "ui/html/TbCefApplication.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace tb::uitest {

namespace {

const bool kUserAccessWindowBrowserApp = [] {
    TTbCefApplication::CreateGlobalCEFApp();
    return true;
}();

constexpr qint64 kUserAccessMinute = 60 * 1000;

class UserAccessWindowTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        TTbCefApplication::GlobalCEFApp()->StartMainProcess();
        // Cheap hashes: the tests are about the windows, not the hash.
        ManagerSettings().SetSettings(
            QStringLiteral("UserPasswordHashParams"), QStringLiteral("m=64,t=1,p=1"));
        RegisterCatalogWindows(Ui);
        RegisterProductWindows(Ui);
        RegisterAccessWindowClasses();
        TUserAccessOptions options;
        options.Connection = [this]() -> TTbConnection* {
            return Broken ? nullptr : &MainTbConnection();
        };
        options.Clock = [this] { return Now; };
        options.LogoutPollMs = 5;
        Manager = RegisterUserAccess(options);
        AccessUi = std::make_unique<TUserAccessUi>(Ui, *Manager);
        AccessUi->SetLoginCountdownStepMs(5);
        Main = std::make_unique<TfmMain>(Ui, Core.get());
        Main->resize(1300, 850);
        Main->show();
        AccessUi->AttachMainWindow(Main.get());
    }
    void TearDown() override
    {
        Main.reset();
        AccessUi.reset();
        Manager.reset();
        ShopTest::TearDown();
    }

    TTbConnection& MainTbConnection()
    {
        return dynamic_cast<TTbMainConnection&>(*Core->GetMainConnection()).Connection();
    }
    // Protection on, with the administrator's own password and a role
    // "Clerks" that holds the customers and the orders (11 to 13) but not
    // the catalogue (9) nor the modifying of orders (14).
    void Protect()
    {
        ASSERT_TRUE(Manager->CreateUserAccessDB());
        ASSERT_TRUE(Manager->SetUserPassword(QStringLiteral("admin"), kAdminPassword));
        TPermissions clerks;
        for (int right : {kCustomerViewRight, 12, kOrderViewRight})
            clerks.Set(right);
        TUserAccessTables tables(MainTbConnection());
        const int role = tables.WriteRole(QStringLiteral("Clerks"), PermissionsToText(clerks), {});
        ASSERT_GT(role, 0);
        const TArgon2Params cheap{64, 1, 1};
        tables.WriteUser(
            QStringLiteral("clerk"), HashPassword(kClerkPassword, cheap), role, 1, false, 5);
        tables.WriteUser(
            QStringLiteral("gone"), HashPassword(kClerkPassword, cheap), role, 0, false, 5);
    }
    void AddIdleClerk(const QString& AName, int AMinutes)
    {
        TUserAccessTables tables(MainTbConnection());
        const int role =
            tables.WriteRole(QStringLiteral("Idle"), PermissionsToText(TPermissions()), {});
        tables.WriteUser(AName, HashPassword(kClerkPassword, {64, 1, 1}), role, 1, true, AMinutes);
    }
    // The next login dialog: the user types these credentials and presses OK.
    void AnswerLogin(const QString& ALogin, const QString& APassword)
    {
        Questions().onDialog<TLoginForm>([ALogin, APassword](TLoginForm& AForm) {
            AForm.show();
            AForm.LoginEdt()->clear();
            QTest::keyClicks(AForm.LoginEdt(), ALogin);
            QTest::keyClicks(AForm.PasswordEdt(), APassword);
            AForm.bbOk()->click();
        });
    }
    QAction* MenuAction(const QString& AText) const
    {
        for (QAction* action : Main->UserAccessMenu()->actions())
            if (action->text() == AText)
                return action;
        return nullptr;
    }
    // The user's idle minutes from now: the clock moves on, the poll sees it.
    void IdleFor(qint64 AMilliseconds)
    {
        Now += AMilliseconds;
        Manager->CheckLogoutTimer();
    }
    bool TabsShown() const
    {
        for (TRibbonTab* tab : Main->Ribbon()->Tabs())
            if (tab->IsTabVisible())
                return true;
        return false;
    }

    const QString kAdminPassword = QStringLiteral("Admin-pw1");
    const QString kClerkPassword = QStringLiteral("Clerk-pw1");
    std::shared_ptr<TCustomUserAccessManager> Manager;
    std::unique_ptr<TUserAccessUi> AccessUi;
    std::unique_ptr<TfmMain> Main;
    qint64 Now = 1'000'000;
    bool Broken = false;
};

class UserAccessIdleTest : public UserAccessWindowTest { };

}  // namespace

TEST_P(UserAccessWindowTest, AClerkLogsInAtTheDialogAndLosesTheWindowsAndCommandsOfOtherRights)
{
    Protect();
    // The administrator logs in at the dialog, opens the products and the
    // customers; applying the administrator's rights closes nothing.
    AnswerLogin(QStringLiteral("admin"), kAdminPassword);
    ASSERT_TRUE(Manager->LoginOnStart());
    ASSERT_TRUE(Main->GetUserAccessEnabled());
    ShowProducts(Ui);
    ShowCustomers(Ui);
    ASSERT_TRUE(test::SpinUntil([&] { return Main->MdiArea()->subWindowList().size() == 2; }));
    Manager->SetControlPermissions();
    EXPECT_NE(Ui.OpenWindow<TfmProducts>(), nullptr);

    // A window's own action under right 14, which its window keeps enabling.
    QWidget orders;
    auto* editOrder = new QAction(QStringLiteral("Edit order"), &orders);
    RegisterAccessComponents(14, {editOrder});
    EXPECT_TRUE(editOrder->isEnabled());

    // The reconnect asks who works now: a wrong password and an inactive
    // account are refused with the shop's texts, then " CLERK " logs in.
    const QString clerkLogin = QStringLiteral(" CLERK ");
    Questions().onDialog<TLoginForm>([&](TLoginForm& AForm) {
        AForm.show();
        EXPECT_EQ(AForm.windowTitle(), QStringLiteral("Login to - \"shop\""));
        const auto typeAndOk = [&AForm](const QString& ALogin, const QString& APassword) {
            AForm.LoginEdt()->clear();
            AForm.PasswordEdt()->clear();
            QTest::keyClicks(AForm.LoginEdt(), ALogin);
            QTest::keyClicks(AForm.PasswordEdt(), APassword);
            AForm.bbOk()->click();
        };
        typeAndOk(QStringLiteral("clerk"), QStringLiteral("wrong"));
        EXPECT_TRUE(AForm.isVisible());
        typeAndOk(QStringLiteral("gone"), kClerkPassword);
        EXPECT_TRUE(AForm.isVisible());
        typeAndOk(clerkLogin, kClerkPassword);
        // Typed in upper case, kept in lower case.
        EXPECT_EQ(AForm.LoginEdt()->text(), QStringLiteral(" clerk "));
        EXPECT_FALSE(AForm.isVisible());
    });
    Core->ReconnectMainConnection({});
    QStringList refusals;
    for (const auto& asked : Questions().asked(QStringLiteral("TellLoginRefused")))
        refusals << asked.arguments;
    EXPECT_EQ(refusals,
        (QStringList{QStringLiteral("Incorrect login or password."),
            QStringLiteral("This account is inactive")}));
    ASSERT_EQ(Manager->UserPermissions().UserName, QStringLiteral("clerk"));

    // The products window closes; the customers window stays.
    EXPECT_TRUE(test::SpinUntil([&] { return Ui.OpenWindow<TfmProducts>() == nullptr; }));
    EXPECT_NE(Ui.OpenWindow<TfmCustomersTb>(), nullptr);
    // The ribbon's products command is off at once; the registered action
    // stays off whatever its window sets.
    EXPECT_FALSE(Main->Action(QStringLiteral("acProductSM"))->isEnabled());
    EXPECT_TRUE(Main->Action(QStringLiteral("acCustomerSM"))->isEnabled());
    EXPECT_FALSE(editOrder->isEnabled());
    editOrder->setEnabled(true);
    Main->UpdateCommandStates();
    EXPECT_FALSE(editOrder->isEnabled());
    EXPECT_FALSE(Main->Action(QStringLiteral("acProductSM"))->isEnabled());
    // Opened another way, the window is refused before it is made.
    try {
        ShowProducts(Ui);
        ADD_FAILURE() << "the products window opened for the clerk";
    } catch (const EUserAccessDenied& E) {
        EXPECT_EQ(E.message(),
            QStringLiteral("Insufficient access rights to perform requested operation\n"));
    }
    EXPECT_EQ(Ui.OpenWindow<TfmProducts>(), nullptr);
    // A clerk cannot remove the protection.
    EXPECT_FALSE(MenuAction(QStringLiteral("Remove Protection"))->isEnabled());

    // The administrator again: the window's own state comes back.
    Questions().logout = {true};
    MenuAction(QStringLiteral("L&ogout"))->trigger();
    ASSERT_FALSE(Main->GetUserAccessEnabled());
    AccessUi->TimerShowLogin().stop();
    AnswerLogin(QStringLiteral("admin"), kAdminPassword);
    MenuAction(QStringLiteral("Lo&gin"))->trigger();
    ASSERT_EQ(Manager->UserPermissions().UserName, QStringLiteral("admin"));
    EXPECT_TRUE(editOrder->isEnabled());
    EXPECT_TRUE(Main->Action(QStringLiteral("acProductSM"))->isEnabled());
    EXPECT_TRUE(MenuAction(QStringLiteral("Remove Protection"))->isEnabled());
    UnRegisterAccessComponents(&orders);
}

TEST_P(UserAccessIdleTest, TheIdleClerkIsLoggedOutAfterTheMinutesUnlessAModalDialogIsOpen)
{
    Protect();
    struct Case {
        const char* login;
        int minutes;
        qint64 periodMs;
    };
    const Case cases[] = {{"idle0", 0, 5 * kUserAccessMinute}, {"idle3", 3, 5 * kUserAccessMinute},
        {"idle20", 20, 20 * kUserAccessMinute}};
    for (const Case& c : cases)
        AddIdleClerk(QString::fromLatin1(c.login), c.minutes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        AnswerLogin(QString::fromLatin1(c.login), kClerkPassword);
        ASSERT_TRUE(Manager->LoginOnStart());
        EXPECT_EQ(Manager->LogoutIntervalMs(), c.periodMs);
        // The main window in front of an idle desk holds nothing back, but a
        // mouse move starts the period again.
        Main->activateWindow();
        IdleFor(c.periodMs - 1000);
        QMouseEvent move(QEvent::MouseMove, QPointF(40, 40), QPointF(40, 40), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Main->windowHandle(), &move);
        IdleFor(c.periodMs - 1000);
        EXPECT_TRUE(Manager->LoggedIn());
        IdleFor(1500);
        EXPECT_FALSE(Manager->LoggedIn());
        EXPECT_FALSE(Main->GetUserAccessEnabled());
        // No login dialog follows an automatic log-out.
        EXPECT_FALSE(AccessUi->TimerShowLogin().isActive());
    }

    // An open modal dialog keeps the user logged in.
    AnswerLogin(QStringLiteral("idle0"), kClerkPassword);
    ASSERT_TRUE(Manager->LoginOnStart());
    {
        QDialog question(Main.get());
        question.setWindowModality(Qt::ApplicationModal);
        question.show();
        ASSERT_TRUE(test::SpinUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        IdleFor(6 * kUserAccessMinute);
        IdleFor(6 * kUserAccessMinute);
        EXPECT_TRUE(Manager->LoggedIn());
    }
    ASSERT_TRUE(test::SpinUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    IdleFor(6 * kUserAccessMinute);
    EXPECT_FALSE(Manager->LoggedIn());

    // After "L&ogout" the login dialog comes about half a second later
    // (the time itself is what is tested here).
    AnswerLogin(QStringLiteral("idle20"), kClerkPassword);
    ASSERT_TRUE(Manager->LoginOnStart());
    const qsizetype dialogs = Questions().count(QStringLiteral("RunDialog"));
    Questions().logout = {true};
    Questions().onDialog<TLoginForm>([](TLoginForm&) {}, QDialog::Rejected);
    QElapsedTimer clock;
    clock.start();
    MenuAction(QStringLiteral("L&ogout"))->trigger();
    EXPECT_EQ(Questions().count(QStringLiteral("ConfirmLogout")), 1);
    EXPECT_FALSE(Manager->LoggedIn());
    ASSERT_TRUE(test::SpinUntil(
        [&] { return Questions().count(QStringLiteral("RunDialog")) == dialogs + 1; }, 5000));
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_LT(clock.elapsed(), 2500);
}

TEST_P(UserAccessIdleTest, ALockedMainWindowSaysWhyAndItsLoginRetriesTheCheck)
{
    Protect();
    AnswerLogin(QStringLiteral("admin"), kAdminPassword);
    ASSERT_TRUE(Manager->LoginOnStart());
    ASSERT_TRUE(TabsShown());

    // The shop cannot be asked: nobody is let in, the window says why.
    Broken = true;
    Questions().onDialog<TLoginForm>(
        [](TLoginForm& AForm) { EXPECT_TRUE(AForm.lCannotVerify()->isVisibleTo(&AForm)); },
        QDialog::Rejected);
    EXPECT_FALSE(Manager->LoginOnStart());
    EXPECT_FALSE(Manager->LoggedIn());
    EXPECT_FALSE(TabsShown());
    ASSERT_TRUE(AccessUi->LockPanel()->isVisible());
    EXPECT_TRUE(AccessUi->LockReasonLabel()->text().contains(
        QStringLiteral("There is no connection to the shop database.")))
        << AccessUi->LockReasonLabel()->text().toStdString();
    EXPECT_TRUE(MenuAction(QStringLiteral("Lo&gin"))->isEnabled());
    EXPECT_FALSE(MenuAction(QStringLiteral("L&ogout"))->isEnabled());

    // The shop answers again: the panel's "Lo&gin" checks and lets the
    // administrator in.
    Broken = false;
    AnswerLogin(QStringLiteral("admin"), kAdminPassword);
    AccessUi->LockLoginButton()->click();
    EXPECT_TRUE(Manager->LoggedIn());
    EXPECT_TRUE(TabsShown());
    EXPECT_FALSE(AccessUi->LockPanel()->isVisible());
    SaveScreenshot(Main.get(), QStringLiteral("user-access-admin"));

    // "Remove Protection", confirmed, leaves a shop without users.
    Questions().removeProtection = {true};
    MenuAction(QStringLiteral("Remove Protection"))->trigger();
    EXPECT_EQ(Manager->AccessControlState(), TAccessControlState::Off);
    EXPECT_EQ(
        Shop.connection().scalar(QStringLiteral("SHOW TABLES LIKE 'tb_admin_users'")).toString(),
        QString());
    EXPECT_TRUE(Manager->AccessGranted(0));
}

TEST_P(UserAccessIdleTest, ARememberedLoginThatNoLongerWorksIsTriedAfterTheCountdown)
{
    Protect();
    // "Log in automatically at application start" ticked at the dialog.
    Questions().onDialog<TLoginForm>([this](TLoginForm& AForm) {
        AForm.show();
        EXPECT_FALSE(AForm.CountdownRunning());
        AForm.LoginEdt()->clear();
        QTest::keyClicks(AForm.LoginEdt(), QStringLiteral("admin"));
        QTest::keyClicks(AForm.PasswordEdt(), kAdminPassword);
        AForm.RememberPasswordCB()->setChecked(true);
        AForm.bbOk()->click();
    });
    ASSERT_TRUE(Manager->LoginOnStart());
    // The next reconnect logs in silently.
    const qsizetype dialogs = Questions().count(QStringLiteral("RunDialog"));
    Core->ReconnectMainConnection({});
    EXPECT_EQ(Questions().count(QStringLiteral("RunDialog")), dialogs);
    EXPECT_EQ(Manager->UserPermissions().UserName, QStringLiteral("admin"));

    // Its token gone from the shop: the dialog counts down from 30, tries
    // the remembered login, says it failed and waits for the password.
    Shop.exec(QStringLiteral("DELETE FROM tb_admin_user_tokens"));
    QStringList shown;
    Questions().onDialog<TLoginForm>([&](TLoginForm& AForm) {
        AForm.show();
        EXPECT_TRUE(AForm.CountdownRunning());
        shown << AForm.lAutoLoginTime()->text();
        EXPECT_EQ(AForm.LoginEdt()->text(), QStringLiteral("admin"));
        EXPECT_TRUE(AForm.PasswordEdt()->text().isEmpty());
        EXPECT_TRUE(test::SpinUntil(
            [&] { return Questions().count(QStringLiteral("TellLoginRefused")) == 1; }));
        EXPECT_FALSE(AForm.CountdownRunning());
        EXPECT_FALSE(AForm.lAutoLoginTime()->isVisible());
        EXPECT_TRUE(AForm.isVisible());
        QTest::keyClicks(AForm.PasswordEdt(), kAdminPassword);
        AForm.bbOk()->click();
    });
    Core->ReconnectMainConnection({});
    EXPECT_EQ(shown,
        QStringList{
            QStringLiteral("Autologin with saved login and password will take place in 30 sec.")});
    EXPECT_EQ(Questions().asked(QStringLiteral("TellLoginRefused")).value(0).arguments,
        QStringList{QStringLiteral("Incorrect login or password.")});
    EXPECT_EQ(Manager->UserPermissions().UserName, QStringLiteral("admin"));
    EXPECT_TRUE(Main->GetUserAccessEnabled());
}

INSTANTIATE_TEST_SUITE_P(Schemas, UserAccessWindowTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const auto& AInfo) { return AInfo.param == OpenCart::V2302 ? "V2302" : "V3038"; });
INSTANTIATE_TEST_SUITE_P(Schemas, UserAccessIdleTest, ::testing::Values(OpenCart::V3038),
    [](const auto&) { return "V3038"; });

}  // namespace tb::uitest
