// The main window: its tabs, groups, menus and status panels; commands whose
// window does not exist yet stay visible, disabled and say so; rights decide
// the rest (a fake user-access service); on the real shops the caption and
// status panel 0 name the profile, server and database, and a direct
// profile has no bridge; the quick connection switch remembers only a Yes.
#include "AppTestSupport.h"
#include "ShopProfile.h"

#include "app/CoreDialogs.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/MainWindowConnected.h"
#include "app/MessageDialogs.h"
#include "app/ReconnectHandlers.h"
#include "app/ShopCore.h"
#include "foundation/TbEnvironment.h"
#include "foundation/UserAccess.h"
#include "platform/ribbon/Ribbon.h"
#include "platform/ribbon/RibbonApplicationMenu.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

namespace tb {

using namespace tb::test;

namespace {

// Grants every right except the numbers put into Denied, so a test can close one command and leave
// the others open. Denied is public because tests change it while a window is alive. LoggedIn
// answers false throughout, so no test here runs with a logged-in user.
class FakeUserAccess : public IUserAccessService {
public:
    QSet<int> Denied;
    bool AccessGranted(int ARight) override { return !Denied.contains(ARight); }
    bool LoggedIn() override { return false; }
};

// Creates its shop objects in the constructor, so a test can hand the core to TfmMain and
// reconnect straight away.
class WindowTestCore : public TOCCore {
public:
    WindowTestCore() { CreateShopObjects(); }
};

class MainWindowTest : public AppTest {
protected:
    // Runs before the test body, so the fake is already installed when a test builds its first
    // TfmMain.
    void SetUp() override
    {
        AppTest::SetUp();
        Access = std::make_shared<FakeUserAccess>();
        SetUserAccessService(Access);
    }
    // Undoes what would otherwise reach the next test: the installed access service, the reconnect
    // handlers and the switch that lets dialogs ask. The base class goes last, in the reverse
    // order of SetUp.
    void TearDown() override
    {
        SetUserAccessService(nullptr);
        TReconnectHandlers::Clear();
        SetCanAskUser(true);
        AppTest::TearDown();
    }
    // The same object that SetUserAccessService received, so a change to Denied needs no new
    // registration. The window still has to refresh or reconnect before its commands show the
    // change.
    std::shared_ptr<FakeUserAccess> Access;
};

QStringList TabCaptions(TRibbon* ARibbon)
{
    QStringList captions;
    for (TRibbonTab* tab : ARibbon->Tabs())
        captions << tab->Caption();
    return captions;
}

QStringList GroupCaptions(TRibbonTab* ATab)
{
    QStringList captions;
    // The store group stands first but shows only for a shop of several stores.
    for (TRibbonGroup* group : ATab->Groups()) {
        // isHidden is asked rather than !isVisible: in Qt the children of a tab that is not on
        // show are not visible either, yet they are not hidden themselves. With isVisible the
        // groups of the tabs in the background would drop out of the list.
        if (!group->isHidden())
            captions << group->Caption();
    }
    return captions;
}

}  // namespace

TEST_F(MainWindowTest, TheRibbonHasItsSixTabsGroupsMenusAndFiveStatusPanels)
{
    TfmMain main(Ui);
    main.show();
    // The groups the first show adds to the current tab appear with the
    // next turn of the event loop.
    QApplication::processEvents();
    EXPECT_EQ(TabCaptions(main.Ribbon()),
        (QStringList{QStringLiteral("Favorites"), QStringLiteral("Store"),
            QStringLiteral("Reports"), QStringLiteral("Tools"), QStringLiteral("Addons"),
            QStringLiteral("Settings")}));
    EXPECT_EQ(main.Ribbon()->CurrentTab()->Caption(), QStringLiteral("Store"));
    // The indexes below follow the caption list just checked: 1 is Store, 3 is Tools and 5 is
    // Settings. A new tab in front of one of them shifts these numbers.
    const QList<TRibbonTab*> tabs = main.Ribbon()->Tabs();
    // Every tab ends with the feature request; the store's links follow its windows.
    EXPECT_EQ(GroupCaptions(tabs[1]),
        (QStringList{QStringLiteral("Catalog"), QStringLiteral("Customers & Orders"),
            QStringLiteral("Info"), QStringLiteral("Links"), QStringLiteral("Feature Request")}));
    EXPECT_EQ(GroupCaptions(tabs[3]),
        (QStringList{QStringLiteral("Backup & Restore"), QStringLiteral("Advanced Tools"),
            QStringLiteral("PHP MySQL Bridge"), QStringLiteral("Logs"),
            QStringLiteral("Feature Request")}));
    EXPECT_EQ(GroupCaptions(tabs[5]),
        (QStringList{QStringLiteral("Preferences"), QStringLiteral("Quick Settings"),
            QStringLiteral("Feature Request")}));

    // The shop's buttons in their order, named after their actions.
    QStringList catalog;
    for (TRibbonItem* item : main.Group(QStringLiteral("gtCatalog"))->Items())
        catalog << item->objectName();
    EXPECT_EQ(catalog,
        (QStringList{QStringLiteral("BarButton_acProductSM"),
            QStringLiteral("BarButton_acImportExportProductsWizard"),
            QStringLiteral("BarButton_acFilters"), QStringLiteral("BarButton_acAttribute"),
            QStringLiteral("BarButton_acManufacturer"), QStringLiteral("BarButton_acOptionSM"),
            QStringLiteral("BarButton_acLanguage")}));
    EXPECT_EQ(main.Action(QStringLiteral("acPOS"))->shortcut(), QKeySequence(Qt::Key_F11));

    // The older windows are in the action list and the Window menu, never on the ribbon.
    const auto* older = main.WindowMenu()->findChild<QMenu*>(QStringLiteral("mnuOlderWindows"));
    ASSERT_NE(older, nullptr);
    QStringList olderNames;
    for (const QAction* action : older->actions())
        olderNames << action->objectName();
    EXPECT_EQ(olderNames,
        (QStringList{QStringLiteral("acOption"), QStringLiteral("acCustomer"),
            QStringLiteral("acManufacturerOld")}));
    // A null result means that no ribbon button of that name exists at all. The e-mail and
    // scheduler commands further down differ: their buttons exist and are hidden, so there the
    // result is used directly.
    for (const char* name :
        {"BarButton_acOption", "BarButton_acCustomer", "BarButton_acManufacturerOld"})
        EXPECT_EQ(main.Ribbon()->FindItem(QString::fromLatin1(name)), nullptr) << name;

    // Never shown: the e-mail commands and the system scheduler.
    for (const char* name : {"BarButton_acShowEmailTemplates", "BarButton_acShowEmailTasksQueue",
             "BarButton_acShowTaskSchedulerWindows"})
        EXPECT_TRUE(main.Ribbon()->FindItem(QString::fromLatin1(name))->isHidden()) << name;

    TRibbonApplicationMenu* menu = main.Ribbon()->ApplicationMenu();
    // Stops the test on a wrong count, so that the indexing below it does not run on a list of
    // another size.
    ASSERT_EQ(menu->Items().size(), 3);
    EXPECT_EQ(menu->Items()[0]->defaultAction(), main.Action(QStringLiteral("acShowPreferences")));
    EXPECT_EQ(menu->FooterButtons()[1]->defaultAction(), main.Action(QStringLiteral("acExit")));
    EXPECT_EQ(menu->SidePaneHeader(), QStringLiteral("Most Favorite Actions"));

    const QList<QWidget*> panels = main.StatusPanels();
    ASSERT_EQ(panels.size(), 5);
    EXPECT_EQ(panels[0]->objectName(), QStringLiteral("stbMainPanel0"));
    EXPECT_EQ(panels[2]->objectName(), QStringLiteral("bGotoBatchData"));
    EXPECT_EQ(panels[4]->objectName(), QStringLiteral("bFtpTaskQueue"));
    EXPECT_EQ(main.UploadButton()->text(), QStringLiteral("Upload queue is empty"));
}

// A first start shows the shop's commands (Store); later starts come back
// with the size, place, state and tab the window was closed with.
TEST_F(MainWindowTest, ItOpensOnStoreAndComesBackAsItWasClosed)
{
    // Compares tabs by object name, so a changed caption does not break this test.
    const auto tab = [](TfmMain& AMain) { return AMain.Ribbon()->CurrentTab()->objectName(); };
    {
        TfmMain first(Ui);
        first.show();
        EXPECT_EQ(tab(first), QStringLiteral("tabStore"));
        first.resize(900, 640);
        first.move(37, 23);
        first.Ribbon()->SetCurrentTab(first.Ribbon()->TabByName(QStringLiteral("tabReports")));
        first.CloseWithoutQuestions();
    }
    {
        // The first window is closed and destroyed before this one is built, so the size, place
        // and tab can only come from what was stored. 900 x 640 and (37, 23) are set by the test
        // to tell a restored window from a default one.
        TfmMain second(Ui);
        second.show();
        EXPECT_EQ(second.size(), QSize(900, 640));
        EXPECT_EQ(second.pos(), QPoint(37, 23));
        EXPECT_EQ(tab(second), QStringLiteral("tabReports"));
        // Closing while maximized must keep two things: the maximized state and the normal size
        // under it. The third window checks both, first isMaximized and then, after showNormal,
        // the 900 x 640 from the first window.
        second.showMaximized();
        second.Ribbon()->SetCurrentTab(second.Ribbon()->TabByName(QStringLiteral("tabTools")));
        second.CloseWithoutQuestions();
    }
    TfmMain third(Ui);
    third.show();
    EXPECT_TRUE(third.isMaximized());
    EXPECT_EQ(tab(third), QStringLiteral("tabTools"));
    third.showNormal();
    // The window system may apply the change from maximized to normal later, so the size is waited
    // for instead of compared at once.
    EXPECT_TRUE(test::SpinUntil([&] { return third.size() == QSize(900, 640); }))
        << third.size().width() << "x" << third.size().height();
}

TEST_F(MainWindowTest, TheHelpMenuReachesTheErrorReportAndTheStatisticsSwitch)
{
    TfmMain main(Ui);
    QStringList help;
    for (QAction* action : main.HelpMenu()->actions()) {
        if (!action->isSeparator())
            help << action->objectName();
    }
    EXPECT_TRUE(help.contains(QStringLiteral("acReportProblem"))) << help.join(u',').toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("acUsageStatistics")));
    EXPECT_EQ(main.Action(QStringLiteral("acReportProblem"))->text(),
        QStringLiteral("Report a &Problem..."));
    // The update check's download button has its hidden place in the quick-access bar.
    ASSERT_NE(main.NewVersionContainer(), nullptr);
    EXPECT_EQ(main.NewVersionContainer()->objectName(), QStringLiteral("bcciNewVersion"));
    EXPECT_TRUE(main.NewVersionContainer()->isHidden());

    QString opened;
    // The handler has to be set before the trigger, because trigger returns only after the modal
    // box has closed. The handler notes the title and closes the box from inside that loop.
    WhenModal([&opened](QWidget* AModal) {
        opened = AModal->windowTitle();
        AModal->close();
    });
    main.Action(QStringLiteral("acUsageStatistics"))->trigger();
    EXPECT_EQ(opened, QStringLiteral("Anonymous Usage Statistics"));
    // If no second box came, opened would still hold "Anonymous Usage Statistics" and the last
    // check would fail, so an old title cannot pass for a new one.
    WhenModal([&opened](QWidget* AModal) {
        opened = AModal->windowTitle();
        AModal->close();
    });
    main.Action(QStringLiteral("acReportProblem"))->trigger();
    EXPECT_EQ(opened, QStringLiteral("Error Reporting"));
}

TEST_F(MainWindowTest, CommandsWithoutTheirWindowSayNotAvailableYetUntilAnOpenerComes)
{
    TfmMain main(Ui);
    QAction* reports = main.Action(QStringLiteral("acShowCustomReports"));
    QAction* products = main.Action(QStringLiteral("acProductSM"));
    // No opener has been registered for either command at this point, which is why both are
    // disabled but still visible.
    for (QAction* action : {reports, products}) {
        EXPECT_TRUE(action->isVisible());
        EXPECT_FALSE(action->isEnabled());
        EXPECT_EQ(action->toolTip(), QStringLiteral("Not available yet"));
    }
    // Commands of this window itself work without any other window.
    for (const char* name : {"acExit", "acReconnect", "acOpenLogFile", "acShowAbout"})
        EXPECT_TRUE(main.Action(QString::fromLatin1(name))->isEnabled()) << name;

    int opened = 0;
    Ui.Commands().RegisterMainCommand(QStringLiteral("acShowCustomReports"), [&] { ++opened; });
    // Enabled state and hint are worked out again in the refresh, so the test calls it after
    // registering an opener and again after changing the rights.
    main.RefreshConnectionStatus();
    EXPECT_TRUE(reports->isEnabled());
    EXPECT_EQ(reports->toolTip(), QStringLiteral("Show list of custom reports"));
    reports->trigger();
    EXPECT_EQ(opened, 1);
    // An opener does not open what the user's rights close.
    Access->Denied = {17};
    // Denying right 17 closes acShowCustomReports although its opener is still registered: a
    // command needs both the opener and the right.
    main.RefreshConnectionStatus();
    EXPECT_FALSE(reports->isEnabled());
}

TEST_F(MainWindowTest, ConnectedObserversRunAfterEveryReconnectInTheirOrder)
{
    QStringList seen;
    // The observers are added before any window exists. The number returned by each call is the
    // handle for removing that observer later.
    const int first = AddMainWindowConnectedObserver([&seen] { seen << QStringLiteral("first"); });
    // One that fails is logged; the next ones still run.
    const int failing = AddMainWindowConnectedObserver([&seen] {
        seen << QStringLiteral("failing");
        throw tb::Exception(QStringLiteral("observer failed"));
    });
    const int last = AddMainWindowConnectedObserver([&seen] { seen << QStringLiteral("last"); });
    {
        TfmMain main(Ui);
        // Building the window without a core already runs the observers once, before any
        // reconnect. "last" in the list shows that the exception from "failing" did not end the
        // run.
        EXPECT_EQ(seen,
            QStringList(
                {QStringLiteral("first"), QStringLiteral("failing"), QStringLiteral("last")}));
        seen.clear();
        RemoveMainWindowConnectedObserver(failing);
        // Stands for a reconnect: the window's observers run through these handlers. With
        // "failing" removed, the other two keep their order.
        TReconnectHandlers::Run();
        EXPECT_EQ(seen, QStringList({QStringLiteral("first"), QStringLiteral("last")}));
    }
    // These observers outlive the window and hold a reference to seen, so they must be removed
    // before the test returns and seen is gone.
    RemoveMainWindowConnectedObserver(first);
    RemoveMainWindowConnectedObserver(last);
    EXPECT_TRUE(Services->TextsOf(QStringLiteral("TfmMain.RunConnectedObservers"))
                    .join(u'\n')
                    .contains(QStringLiteral("observer failed")));
}

TEST_F(MainWindowTest, LockingHidesEveryTabAndClosesChildrenUnlockingBringsTheTabBack)
{
    TfmMain main(Ui);
    main.show();
    main.Ribbon()->SetCurrentTab(main.Ribbon()->TabByName(QStringLiteral("tabReports")));
    auto* child = main.MdiArea()->addSubWindow(new QWidget);
    child->show();
    main.SetUserAccessEnabled(false);
    // Gives the event loop a short time to finish closing the child and whatever was put off until
    // later.
    Spin(10);
    EXPECT_EQ(main.Ribbon()->CurrentTab(), nullptr);
    // The list is asked first on purpose. Qt deletes a sub-window it made itself when that window
    // closes, so child may point to nothing by now and is touched only while the list still has an
    // entry.
    EXPECT_TRUE(main.MdiArea()->subWindowList().isEmpty() || !child->isVisible());
    EXPECT_FALSE(main.Ribbon()->ApplicationButton()->isVisible());
    main.SetUserAccessEnabled(true);
    // The tab chosen before the lock comes back. Reports was picked because a first start opens on
    // Store, so a plain reset to the default would fail here.
    EXPECT_EQ(main.Ribbon()->CurrentTab()->Caption(), QStringLiteral("Reports"));
}

TEST_F(MainWindowTest, TheWindowMenuListsEveryChildOnceAndTheCloseItemNamesTheActiveOne)
{
    TfmMain main(Ui);
    main.show();
    // Two children share the caption "Orders" on purpose: the number in front keeps their menu
    // items apart, giving "1 : "Orders"" and "2 : "Orders"".
    for (const char* title : {"Orders", "Orders", "Products"}) {
        auto* widget = new QWidget;
        widget->setWindowTitle(QString::fromLatin1(title));
        main.MdiArea()->addSubWindow(widget)->show();
    }
    QMenu* menu = main.WindowMenu();
    // The second round shows that the items are rebuilt and not added again: three are expected
    // both times, where appending would give six.
    for (int round = 0; round < 2; ++round) {
        // The menu is never opened on screen, so the signal that makes it list the children is
        // sent by hand.
        emit menu->aboutToShow();
        QStringList items;
        for (QAction* action : menu->actions()) {
            // Only the items for child windows carry " : " between number and caption, which
            // separates them from the fixed commands of the menu.
            if (action->text().contains(QStringLiteral(" : ")))
                items << action->text();
        }
        EXPECT_EQ(items,
            (QStringList{QStringLiteral("1 : \"Orders\""), QStringLiteral("2 : \"Orders\""),
                QStringLiteral("3 : \"Products\"")}));
    }
    // Either "Orders" item shows the first window of that caption.
    QList<QAction*> actions = menu->actions();
    auto second = std::find_if(actions.begin(), actions.end(),
        [](QAction* A) { return A->text() == QStringLiteral("2 : \"Orders\""); });
    ASSERT_NE(second, actions.end());
    (*second)->trigger();
    // "Products" was opened last, so finding the first "Orders" active shows that the trigger
    // changed the active window. CreationOrder makes first() the child that was added first.
    EXPECT_EQ(main.MdiArea()->activeSubWindow(),
        main.MdiArea()->subWindowList(QMdiArea::CreationOrder).first());
    EXPECT_EQ(main.Action(QStringLiteral("acCloseActiveChildWindow"))->text(),
        QStringLiteral("Close - \"Orders\""));
}

// Runs each of its tests once per OpenCart version from the list at the end of the file, with a
// freshly loaded shop database and a direct profile named "shop" that points to it.
class MainWindowShopTest : public MainWindowTest, public ::testing::WithParamInterface<OpenCart> {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Shop.loadOpenCart(GetParam());
        AddDirectShopProfile(QStringLiteral("shop"), Shop.name());
    }
    // Built together with the fixture, so its name is known when SetUp loads the shop and writes
    // the profile.
    ScratchDatabase Shop{QStringLiteral("mainwin")};
};

TEST_P(MainWindowShopTest, CaptionAndPanelZeroNameProfileServerAndDatabaseADirectProfileHasNoBridge)
{
    // The core is declared before the window that keeps a pointer to it, so the window is
    // destroyed first.
    WindowTestCore core;
    TfmMain main(Ui, &core);
    core.ReconnectMainConnection({});
    // The shared part has the form profile:host:database, starting with "shop:". The panel may put
    // the administrator mark in front of it, while the caption puts the program name and version
    // there and has no such mark.
    const QString connection = QStringLiteral("shop:") + testServer().host + u':' + Shop.name();
    EXPECT_EQ(main.ConnectionPanel()->text(),
        (IsAdministrator() ? QStringLiteral("[Is Administrator] ") : QString()) + connection);
    EXPECT_EQ(main.windowTitle(),
        QStringLiteral("Vantrope Tillbay for OpenCart [ver. ") + GetModuleVersionStr({}, false)
            + QStringLiteral("] ") + connection);
    EXPECT_EQ(main.BridgeButton()->text(), QStringLiteral("Bridge disabled."));
    EXPECT_FALSE(main.BridgeButton()->isEnabled());
    for (const char* name :
        {"acGetDataFromWeb", "acPostChangesToWeb", "acShowPendingData", "acClearPendingData"})
        EXPECT_FALSE(main.Action(QString::fromLatin1(name))->isEnabled()) << name;
    // Not the sample shop: the panels of a live connection, no sample hint.
    EXPECT_FALSE(main.ConnectionPanel()->isHidden());
    EXPECT_TRUE(main.StatusPanels()[3]->isHidden());
}

TEST_P(MainWindowShopTest, WithoutRightFiveCustomSqlAndItsShortcutAreOffUntilAReconnectAllowsIt)
{
    WindowTestCore core;
    TfmMain main(Ui, &core);
    int opened = 0;
    // With an opener registered, only the denied right can be the reason why the command is
    // disabled.
    Ui.Commands().RegisterMainCommand(QStringLiteral("acShowCustomSQL"), [&] { ++opened; });
    Access->Denied = {5};
    core.ReconnectMainConnection({});
    main.show();
    // Window shortcuts work in the active window, as a user's key press does.
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QAction* sql = main.Action(QStringLiteral("acShowCustomSQL"));
    EXPECT_EQ(sql->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F9));
    EXPECT_FALSE(sql->isEnabled());
    EXPECT_FALSE(main.Ribbon()->FindItem(QStringLiteral("BarButton_acShowCustomSQL"))->isEnabled());
    // A disabled action ignores its shortcut, so the key press must leave opened at 0. The same
    // key press after the second reconnect shows that the shortcut itself works.
    QTest::keyClick(&main, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(opened, 0);

    Access->Denied.clear();
    EXPECT_FALSE(sql->isEnabled()) << "rights are read again at the reconnect";
    // Clearing Denied had no effect so far, as the check above shows. The command opens only once
    // this reconnect reads the rights again.
    core.ReconnectMainConnection({});
    EXPECT_TRUE(sql->isEnabled());
    QTest::keyClick(&main, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(opened, 1);
}

TEST_P(MainWindowShopTest, TheQuickConnectionSwitchRemembersOnlyAYes)
{
    ScratchDatabase other{QStringLiteral("mainwin2")};
    other.loadOpenCart(GetParam());
    WindowTestCore core;
    AddDirectShopProfile(QStringLiteral("other"), other.name());
    // The starting profile is set by name, because adding "other" must not decide which shop the
    // first connection uses.
    ManagerSettings().SetCurrentConfigName(QStringLiteral("shop"));
    // The program's own boxes, as the user sees them.
    TUiServices dialogs;
    TfmMain main(dialogs, &core);
    core.ReconnectMainConnection({});

    // Prepares the reply to the next question and must be called before the click that raises it.
    // It goes over the buttons twice: first it ticks the one whose text contains "ask", then it
    // presses Yes or No. The order matters, since Yes or No ends the box.
    auto answer = [](bool AYes, bool ARemember) {
        WhenModal([AYes, ARemember](QWidget* ABox) {
            for (QAbstractButton* button : ABox->findChildren<QAbstractButton*>()) {
                const QString text = button->text().remove(u'&');
                if (ARemember && text.contains(QStringLiteral("ask"), Qt::CaseInsensitive))
                    button->click();
            }
            for (QAbstractButton* button : ABox->findChildren<QAbstractButton*>()) {
                if (button->text().remove(u'&')
                    == (AYes ? QStringLiteral("Yes") : QStringLiteral("No"))) {
                    // Returns right after the click, because the box is closing and its other
                    // buttons are of no more use.
                    button->click();
                    return;
                }
            }
        });
    };
    // Sends aboutToShow first so that the menu lists the current profiles, then triggers the item
    // whose text is exactly the profile name.
    auto click = [&](const QString& AProfile) {
        emit main.SwitchConnectionMenu()->aboutToShow();
        for (QAction* item : main.SwitchConnectionMenu()->actions()) {
            if (item->text() == AProfile)
                item->trigger();
        }
    };

    // A No with "don't ask again" is not remembered: the next click asks.
    answer(false, true);
    click(QStringLiteral("other"));
    EXPECT_EQ(ManagerSettings().CurrentConfigName(), QStringLiteral("shop"));
    // Had the earlier No been remembered, no box would come, the profile would stay "shop" and the
    // next check would fail.
    answer(true, true);
    click(QStringLiteral("other"));
    EXPECT_EQ(ManagerSettings().CurrentConfigName(), QStringLiteral("other"));
    // The panel text ends with the database name, so this shows that the window really reconnected
    // and did not only change the name of the current profile.
    EXPECT_TRUE(main.ConnectionPanel()->text().endsWith(other.name()));
    // The remembered Yes: switching back asks nothing.
    click(QStringLiteral("shop"));
    // No reply was prepared for this click, so a question would have found nobody to answer it.
    EXPECT_EQ(ManagerSettings().CurrentConfigName(), QStringLiteral("shop"));
}

// A further version added here runs all tests of MainWindowShopTest against that shop as well.
INSTANTIATE_TEST_SUITE_P(BothShops, MainWindowShopTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // Every value except V2302 gets the name OC3038. GoogleTest needs a different name for
        // each parameter, so a third version needs its own branch here.
        return AInfo.param == OpenCart::V2302 ? std::string("OC2302") : std::string("OC3038");
    });

}  // namespace tb
