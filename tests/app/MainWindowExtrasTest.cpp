// The main window's extras: favourites and recent actions kept in their
// settings texts across a restart, the right-click menu of the favourites,
// the store selector on a shop with a second store, the popup base's show
// delay and reopen guard, and closing: questions for an interactive close,
// none for a scheduled-task run.
#include "AppTestSupport.h"
#include "ShopProfile.h"
#include "model/EntityChangeKinds.h"

#include "app/CoreDialogs.h"
#include "app/FTPTaskManagerHook.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/OcRibbonController.h"
#include "app/RecentActions.h"
#include "app/ReconnectHandlers.h"
#include "app/ShopCore.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserAccess.h"
#include "model/OCConnectionInfo.h"
#include "platform/ribbon/Ribbon.h"
#include "platform/ribbon/RibbonApplicationMenu.h"
#include "platform/widgets/PopUpWindow.h"
#include "settings/ConfigItem.h"
#include "support/AllowAllUserAccess.h"
#include "support/TestServer.h"
#include "support/TestShop.h"
#include "support/WaitUntil.h"
#include "transfer/FTPClient.h"
#include "transfer/FTPTaskManager.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>

namespace tb {

using namespace tb::test;

namespace {

// The common ground of the window tests. What they change through free or static functions belongs
// to the whole process and not to the fixture, so TearDown puts it back before the base class
// cleans up.
class ExtrasTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        test::RegisterAllowAllUserAccess();
    }
    void TearDown() override
    {
        SetUserAccessService(nullptr);
        TReconnectHandlers::Clear();
        SetCanAskUser(true);
        // An upload count left behind by one test would make the windows of later tests ask about
        // uploads when they close.
        TfmMain::SetWaitingUploadsCounter({});
        AppTest::TearDown();
    }
    // The settings read again from disk, as at a new start of the program.
    void Restart()
    {
        // Saving has to come first: emplace() destroys the old settings object, and whatever was
        // not yet written goes with it. Pointers to its profiles are invalid afterwards, and a
        // window built on the old settings should be gone before the call.
        ManagerSettings().SaveToRegistry();
        Settings.emplace();
    }
};

// Gives one comparable name per favourite, in their order. A table favourite has no ribbon button
// behind it and is named by its caption, such as "oc_product"; another is named by the button it
// was made from, such as "BarButton_acShowCustomSQL", so its Original() must not be null.
QStringList FavoriteNames(TfmMain& AMain)
{
    QStringList names;
    for (TRibbonItem* item : AMain.RibbonController()->Favorites())
        names << (item->Tag() == TRibbonController::TableFavoriteTag
                ? item->text()
                : item->Original()->objectName());
    return names;
}

}  // namespace

TEST_F(ExtrasTest, FavouritesAreKeptAsTheirIniTextAndComeBackAfterARestart)
{
    {
        // The window has a block of its own, so it is destroyed before the stored text is read and
        // the settings are replaced.
        TfmMain main(Ui);
        main.show();
        TRibbonController* controller = main.RibbonController();
        ASSERT_NE(controller, nullptr);
        EXPECT_TRUE(controller->Favorites().isEmpty());
        // The label stands in for an empty list: shown while there is no favourite, hidden from
        // the first one on.
        EXPECT_FALSE(controller->Label()->isHidden());

        // The add command takes no argument; it works on the active item, which the right-click
        // menu would otherwise have set.
        controller->SetActiveItem(
            main.Ribbon()->FindItem(QStringLiteral("BarButton_acShowCustomSQL")));
        // The answer to the confirmation has to be queued before the command runs.
        Questions().favorites = {true};
        controller->acAddFavoritExecute();
        main.AddTableToFavorites(QStringLiteral("oc_product"));
        // The same table a second time adds nothing: the list below holds "oc_product" once.
        main.AddTableToFavorites(QStringLiteral("oc_product"));
        EXPECT_EQ(FavoriteNames(main),
            (QStringList{
                QStringLiteral("BarButton_acShowCustomSQL"), QStringLiteral("oc_product")}));
        EXPECT_TRUE(controller->Label()->isHidden());
    }
    const QString text = ManagerSettings().GetSettings(QStringLiteral("SideBarFavorites"));
    // The lines are looked for one by one, so other lines in the text do not matter. The button is
    // stored by its name, the table by tag 3 and its caption.
    for (const char* line : {"[FS]", "MaindxNavBarFavorites.Visible=-1", "[IL_2]",
             "ItemName=BarButton_acShowCustomSQL", "[IL_3]", "ItemTag=3", "ItemCaption=oc_product"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "\n" << text.toStdString();

    Restart();
    // A new window on the settings read from disk: what it shows can only have come from the
    // stored text.
    TfmMain again(Ui);
    again.show();
    EXPECT_EQ(FavoriteNames(again),
        (QStringList{QStringLiteral("BarButton_acShowCustomSQL"), QStringLiteral("oc_product")}));
    EXPECT_TRUE(again.RibbonController()->Label()->isHidden());
}

TEST_F(ExtrasTest, StoredFavouritesOfButtonsThatNoLongerExistAreSkipped)
{
    // One stored text with the favourites that should survive it, and whether the label for an
    // empty list should be showing.
    struct Case {
        const char* Name;
        QString Stored;
        QStringList Expected;
        bool LabelShown;
    };
    // In the second case the unknown acGone is dropped, and "Favorites_Item_BarButton_acFilters"
    // leads to BarButton_acFilters, so the leading "Favorites_Item_" is not part of the button's
    // name. In the third, the tag "x" still yields the ordinary button, while the table entry with
    // an empty caption gives no favourite.
    const QList<Case> cases = {
        {"nothing stored", QString(), {}, true},
        {"one renamed, one kept",
            QStringLiteral("[FS]\r\nMaindxNavBarFavorites.Visible=-1\r\n[IL_2]\r\nItemName="
                           "BarButton_acGone\r\nItemTag=0\r\n[IL_3]\r\nItemName=Favorites_Item_"
                           "BarButton_acFilters\r\nItemTag=0\r\n"),
            {QStringLiteral("BarButton_acFilters")}, false},
        {"tag not a number, table without caption",
            QStringLiteral("[FS]\r\n[IL_2]\r\nItemName=BarButton_acOrder\r\nItemTag="
                           "x\r\n[IL_3]\r\n"
                           "ItemName=\r\nItemTag=3\r\nItemCaption=\r\n"),
            {QStringLiteral("BarButton_acOrder")}, false},
    };
    for (const Case& c : cases) {
        // Stored before the window is built, because the window restores its favourites from this
        // text.
        ManagerSettings().SetSettings(QStringLiteral("SideBarFavorites"), c.Stored);
        TfmMain main(Ui);
        main.show();
        EXPECT_EQ(FavoriteNames(main), c.Expected) << c.Name;
        EXPECT_EQ(!main.RibbonController()->Label()->isHidden(), c.LabelShown) << c.Name;
        // Saving has to work as well after entries were skipped.
        main.RibbonController()->SaveFavorites();
        ManagerSettings().SetSettings(QStringLiteral("SideBarFavorites"), {});
    }
}

TEST_F(ExtrasTest, TheRightClickMenuOffersAddOrRemoveAsTheItemStands)
{
    TfmMain main(Ui);
    main.show();
    TRibbonController* controller = main.RibbonController();
    TRibbonItem* sql = main.Ribbon()->FindItem(QStringLiteral("BarButton_acShowCustomSQL"));
    TRibbonGroup* advanced = main.Group(QStringLiteral("gtAdvancedTools"));
    TRibbonGroup* favorites = main.Group(QStringLiteral("gtFavorites"));

    // The test reads the state of the two actions after the call and does not need to click in a
    // menu.
    controller->ShowPopup(sql, advanced, QPoint(10, 10));
    EXPECT_TRUE(controller->AddFavoriteAction()->isVisible());
    EXPECT_TRUE(controller->AddFavoriteAction()->isEnabled());
    EXPECT_FALSE(controller->RemoveFavoriteAction()->isVisible());
    Questions().favorites = {true};
    // No SetActiveItem is needed here: ShowPopup has already made the clicked item the one the
    // command works on.
    controller->acAddFavoritExecute();
    ASSERT_EQ(controller->Favorites().size(), 1);

    // Already a favourite: offered, but disabled.
    controller->ShowPopup(sql, advanced, QPoint(10, 10));
    EXPECT_FALSE(controller->AddFavoriteAction()->isEnabled());
    // On the favourite itself: only removing.
    TRibbonItem* link = controller->Favorites().first();
    controller->ShowPopup(link, favorites, QPoint(10, 10));
    EXPECT_FALSE(controller->AddFavoriteAction()->isVisible());
    EXPECT_TRUE(controller->RemoveFavoriteAction()->isVisible());
    // A Cancel keeps it; an OK removes it.
    Questions().favorites = {false, true};
    // Two answers are queued and each command uses up one: the first removal is refused and the
    // second, after the menu was called again, goes through.
    controller->acRemoveFavoritExecute();
    EXPECT_EQ(controller->Favorites().size(), 1);
    controller->ShowPopup(link, favorites, QPoint(10, 10));
    controller->acRemoveFavoritExecute();
    EXPECT_TRUE(controller->Favorites().isEmpty());
    QStringList asked;
    for (const auto& question : Questions().asked(QStringLiteral("ConfirmFavorites")))
        asked += question.arguments;
    // Three questions for one added and one removed favourite: the cancelled removal was asked
    // too.
    EXPECT_EQ(asked,
        (QStringList{QStringLiteral("add"), QStringLiteral("remove"), QStringLiteral("remove")}));
    // The favourite is a separate item that refers to the button, so removing it must leave the
    // very same button object on the ribbon.
    EXPECT_EQ(main.Ribbon()->FindItem(QStringLiteral("BarButton_acShowCustomSQL")), sql)
        << "removing a favourite keeps its ribbon button";
    // The label and the store button have no menu.
    controller->SetActiveItem(nullptr);
    controller->ShowPopup(controller->Label(), favorites, QPoint(10, 10));
    // The active item was cleared just before, so a null here shows that the call took the label
    // for nothing.
    EXPECT_EQ(controller->ActiveItem(), nullptr);
}

TEST_F(ExtrasTest, RecentActionsCountAcrossARestartAndTheMenuShowsTheMostUsed)
{
    // An action is stored by its place in WatchedActions, not by its name. A place of -1 would
    // mean that the action is not watched at all.
    auto position = [](TfmMain& AMain, const char* AName) {
        return AMain.WatchedActions().indexOf(AMain.Action(QString::fromLatin1(AName)));
    };
    // Kept outside the block because they are needed after the first window is gone. They fit the
    // second window as long as both build the watched list in the same order.
    int cascade = 0;
    int minimize = 0;
    int layout = 0;
    {
        TfmMain main(Ui);
        main.show();
        cascade = int(position(main, "wcCascade"));
        minimize = int(position(main, "wmaMinimizeAll"));
        layout = int(position(main, "acRestoreDefaultLayout"));
        main.Action(QStringLiteral("wcCascade"))->trigger();
        for (int i = 0; i < 2; ++i)
            main.Action(QStringLiteral("wmaMinimizeAll"))->trigger();
        for (int i = 0; i < 3; ++i)
            main.Action(QStringLiteral("acRestoreDefaultLayout"))->trigger();
        // Not counted: tagged -1.
        main.Action(QStringLiteral("acShowHideRibbon"))->trigger();
        main.Action(QStringLiteral("acShowHideRibbon"))->trigger();
    }
    // Position and count, the most used first: layout 3, minimize 2, cascade 1. The ribbon action
    // ran twice as well and does not appear.
    EXPECT_EQ(ManagerSettings().GetSettings(QStringLiteral("RecentActionsIndex")),
        QStringLiteral("%1=3,%2=2,%3=1").arg(layout).arg(minimize).arg(cascade));

    Restart();
    TfmMain again(Ui);
    again.show();
    TRibbonApplicationMenu* menu = again.Ribbon()->ApplicationMenu();
    // The side pane is filled on this signal, so sending it by hand refreshes the rows without
    // opening the menu.
    emit menu->aboutToShow();
    // Stops the test here if rows are missing, since the captions below are read by index.
    ASSERT_EQ(menu->SidePaneCount(), 3);
    EXPECT_EQ(menu->SidePaneCaption(0), QStringLiteral("Restore Default Layout"));
    EXPECT_EQ(menu->SidePaneCaption(2), QStringLiteral("Cascade"));
    // A click on a row runs the action that row shows.
    menu->ClickSidePaneItem(2);
    // The click raises cascade from 1 to 2. That only draws level with minimize, which has 2, so
    // cascade stays last.
    EXPECT_EQ(again.RecentActions()->Entries().last(), QStringLiteral("%1=2").arg(cascade));

    // With fifteen counted actions the pane shows eleven; an entry of a
    // position outside the list shows nothing, and the rows after it still
    // run what they show.
    QStringList many;
    // Positions 0 to 14 with counts from 100 down to 86, so the text is already in falling order.
    for (int i = 0; i < 15; ++i)
        many << QStringLiteral("%1=%2").arg(i).arg(100 - i);
    // Adds an entry without "=" and an empty one after the last comma; neither may disturb the
    // reading of the others.
    again.RecentActions()->SetActionsListToString(many.join(u',') + QStringLiteral(",junk,"));
    emit menu->aboutToShow();
    EXPECT_EQ(menu->SidePaneCount(), 11);
    // The entry for position 9999 has the highest count and comes first, but gives no row. The
    // layout action therefore moves up to row 0, and row numbers are not the same as entry
    // numbers.
    again.RecentActions()->SetActionsListToString(QStringLiteral("9999=9,%1=5").arg(layout));
    emit menu->aboutToShow();
    ASSERT_EQ(menu->SidePaneCount(), 1);
    EXPECT_EQ(menu->SidePaneCaption(0), QStringLiteral("Restore Default Layout"));
}

TEST_F(ExtrasTest, AnEntryWithTheCountOfItsUpperNeighbourMovesAboveIt)
{
    TfmMain main(Ui);
    TRecentActions* recent = main.RecentActions();
    const QList<QAction*> actions = main.WatchedActions();
    const int a = int(actions.indexOf(main.Action(QStringLiteral("wcCascade"))));
    const int b = int(actions.indexOf(main.Action(QStringLiteral("wmaMinimizeAll"))));
    // Both stand at 4, with cascade on top. One more use brings minimize to 5 and past its
    // neighbour, so the text comes out in the reverse order.
    recent->SetActionsListToString(QStringLiteral("%1=4,%2=4").arg(a).arg(b));
    main.Action(QStringLiteral("wmaMinimizeAll"))->trigger();
    EXPECT_EQ(recent->ActionsListToString(), QStringLiteral("%1=5,%2=4").arg(b).arg(a));
}

TEST_F(ExtrasTest, ThePopupWaitsItsDelayAndIsNotReopenedByTheClickThatClosedIt)
{
    TTbPopUpWindowBase popup;
    // The clock and the pointer are variables of the test, so the reopen guard can be checked to
    // the millisecond. The show delay still runs in real time, which is why the test spins the
    // event loop.
    quint32 now = 1000;
    QPoint cursor(50, 50);
    popup.SetTickCounter([&] { return now; });
    popup.SetCursorPos([&] { return cursor; });
    // A fixed area of 1000 by 800, so the expected positions do not depend on the screen of the
    // machine.
    popup.SetWorkArea([] { return QRect(0, 0, 1000, 800); });
    popup.Window()->resize(200, 100);
    // Covers x from 40 to 70 and y from 40 to 60. The pointer at (50, 50) lies inside it; the
    // right and lower edges give the first expected position, (70, 60).
    const QRect sender(40, 40, 30, 20);

    // True means that the popup was accepted, not that it is on screen: until the delay has passed
    // it is only pending.
    ASSERT_TRUE(popup.Show(sender));
    EXPECT_FALSE(popup.IsVisible());
    EXPECT_TRUE(popup.ShowPending());
    Spin(TTbPopUpWindowBase::ShowDelayMs + 40);
    EXPECT_TRUE(popup.IsVisible());
    // ppRightBottom: to the right of the sender, below it.
    EXPECT_EQ(popup.Window()->pos(), QPoint(70, 60));

    // Closed by a click on the sender: that click's Show is refused ...
    popup.WindowDeactivate();
    EXPECT_FALSE(popup.IsVisible());
    // The popup closed at tick 1000. At 1299 a Show for the same sender is still refused; two
    // milliseconds later, at 1301, it is accepted.
    now += 299;
    EXPECT_FALSE(popup.Show(sender));
    // ... a later one is not.
    now += 2;
    EXPECT_TRUE(popup.Show(sender));
    Spin(TTbPopUpWindowBase::ShowDelayMs + 40);
    // Closed with the pointer elsewhere: opens again at once.
    cursor = QPoint(500, 500);
    // The tick has not moved since the last close was prepared, so it is the pointer, now far from
    // the sender, that lets the next Show through.
    popup.WindowDeactivate();
    EXPECT_TRUE(popup.Show(sender));
    Spin(TTbPopUpWindowBase::ShowDelayMs + 40);
    EXPECT_TRUE(popup.IsVisible());
    // Esc closes it the same way.
    QKeyEvent escape(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(popup.Window(), &escape);
    EXPECT_FALSE(popup.IsVisible());

    // Near the bottom and right edges: above the sender and to its left.
    ASSERT_TRUE(popup.Show(QRect(900, 750, 30, 20)));
    // To the right the window would reach 930 + 200 = 1130, past 1000, so it goes to 900 - 200 =
    // 700. Below it would reach 770 + 100 = 870, past 800, so it goes to 750 - 100 = 650.
    Spin(TTbPopUpWindowBase::ShowDelayMs + 40);
    EXPECT_EQ(popup.Window()->pos(), QPoint(700, 650));
    // Hidden first, so that the next Show places the window anew with the changed position.
    popup.Hide();
    popup.SetPopupPosition(TPopupPosition::ppLeftBottom);
    ASSERT_TRUE(popup.Show(QRect(900, 100, 30, 20)));
    Spin(TTbPopUpWindowBase::ShowDelayMs + 40);
    EXPECT_EQ(popup.Window()->pos(), QPoint(900, 120));
}

TEST_F(ExtrasTest, AScheduledRunClosesWithoutQuestionsAnInteractiveCloseAsks)
{
    // A fixed count takes the place of a task manager, so the close questions can be tested
    // without any transfer.
    TfmMain::SetWaitingUploadsCounter([] { return 2; });
    {
        TfmMain main(Ui);
        main.show();
        // Uploads wait: No keeps the window.
        Questions().closeWithUploads = {false};
        EXPECT_FALSE(main.close());
        EXPECT_TRUE(main.isVisible());
        // The upload question comes first, and a No there ends the close before the exit question
        // is reached.
        EXPECT_EQ(Questions().count(QStringLiteral("ConfirmCloseProgram")), 0);
        // Yes to the uploads, No to the exit question: still open.
        Questions().closeWithUploads = {true};
        Questions().closeProgram = {false};
        EXPECT_FALSE(main.close());
        const auto uploads = Questions().asked(QStringLiteral("ConfirmCloseWithUploads"));
        // The record covers both attempts to close, so the upload question is in it twice, while
        // the exit question was reached once.
        ASSERT_EQ(uploads.size(), 2);
        EXPECT_EQ(uploads.last().arguments, QStringList{QStringLiteral("2")});
        EXPECT_EQ(Questions().count(QStringLiteral("ConfirmCloseProgram")), 1);
    }
    {
        // Switched off before the window is built; no answers are queued for this close.
        SetCanAskUser(false);
        TfmMain main(Ui);
        main.show();
        EXPECT_TRUE(main.close());
        EXPECT_TRUE(MainLog().contains(
            QStringLiteral("Closing without questions (scheduled task): 2 upload(s) waiting")));
    }
}

// The real task manager, as the core creates it at start: uploads that wait
// (the dispatchers held) are counted by the status bar and asked about on
// closing, and No keeps the program running with them; once they may go they
// land on the server and the status bar counts down to an empty queue.
TEST_F(ExtrasTest, UploadsWaitingInTheTaskManagerAreShownAndAskedAboutOnClosing)
{
    const test::TestShop shop(QStringLiteral("tb_unused"));
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    TConfigItem* profile = ManagerSettings().AddConfigItem(QStringLiteral("shop"));
    profile->SetFTPClientSettings(test::TestShop::ftpSettings());
    ManagerSettings().SetCurrentConfigName(profile->Name());
    RegisterFileTransferService();
    RegisterFTPTaskManager();
    IFTPTaskManagerHook* hook = FTPTaskManagerHook();
    ASSERT_NE(hook, nullptr);
    hook->CreateTaskManager(false);
    // Declared after the manager was created, so it also runs when an assertion leaves the test
    // early. It frees the manager before the hook is dropped, and before the temporary folder and
    // the shop, declared earlier, are destroyed.
    const TScopeExit freeManager([hook] {
        hook->FreeTaskManager();
        RegisterFTPTaskManagerHook(nullptr);
    });
    TFTPTaskManager* manager = GetFTPTaskManager();
    ASSERT_NE(manager, nullptr);
    // Holds the transfers back. Otherwise a file could be gone before the window is asked, and the
    // count of 2 would be a matter of luck.
    manager->SetForceStopFTPManager(true);
    for (const QString& name : {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}) {
        QFile file(local.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content includes the file's name, so two uploads that changed places would be
        // noticed.
        file.write("picture " + name.toUtf8());
        file.close();
        TFTPTaskResultRec result;
        EXPECT_GT(manager->AddFileToUploadList(local.filePath(name),
                      shop.ftpStoreDir() + QStringLiteral("image/") + name, result, {},
                      TTaskPriority::ttpLower, {}, nullptr, false),
            0);
    }
    {
        TfmMain main(Ui);
        main.show();
        // Brings the indicator up to date at once, so the text can be checked without waiting for
        // a refresh.
        main.RefreshUploadIndicator();
        EXPECT_EQ(main.UploadButton()->text(), QStringLiteral("Uploading file(s). 2 remaining"));
        Questions().closeWithUploads = {false};
        EXPECT_FALSE(main.close());
        EXPECT_TRUE(main.isVisible());
        const auto uploads = Questions().asked(QStringLiteral("ConfirmCloseWithUploads"));
        ASSERT_EQ(uploads.size(), 1);
        EXPECT_EQ(uploads.last().arguments, QStringList{QStringLiteral("2")});
        // The refused close has left the queue as it was.
        EXPECT_EQ(hook->WaitingUploadItemsCount(), 2);
        EXPECT_FALSE(IsAllFtpTasksDone());

        manager->SetForceStopFTPManager(false);
        // Waits for the status bar's text and not for the queue itself, so the indicator has to
        // follow the transfers without another call from the test.
        EXPECT_TRUE(test::SpinUntil(
            [&] { return main.UploadButton()->text() == QStringLiteral("Upload queue is empty"); },
            30000));
        for (const char* name : {"a.jpg", "b.jpg"}) {
            // Read straight from the server's folder on disk, which shows that the bytes arrived
            // and not just that the queue emptied.
            QFile landed(shop.path() + QStringLiteral("/image/") + QString::fromLatin1(name));
            ASSERT_TRUE(landed.open(QIODevice::ReadOnly)) << name;
            EXPECT_EQ(landed.readAll(), QByteArray("picture ") + name);
        }
        EXPECT_EQ(hook->WaitingUploadItemsCount(), 0);
        EXPECT_TRUE(IsAllFtpTasksDone());
        main.CloseWithoutQuestions();
    }
}

// Takes the clean-up of ExtrasTest and adds a shop per OpenCart fixture. The database is filled
// before the profile that points at it is created; the test itself makes the connection.
class StoreSelectorTest : public ExtrasTest, public ::testing::WithParamInterface<OpenCart> {
protected:
    void SetUp() override
    {
        ExtrasTest::SetUp();
        Shop.loadOpenCart(GetParam());
        AddDirectShopProfile(QStringLiteral("shop"), Shop.name());
    }
    ScratchDatabase Shop{QStringLiteral("stores")};
};

class StoreCore : public TOCCore {
public:
    StoreCore() { CreateShopObjects(); }
};

TEST_P(StoreSelectorTest, ASecondStoreBringsTheSelectorWhichSetsTheActiveStore)
{
    // Declared before the window, which holds a pointer to it, so that the core is destroyed last.
    StoreCore core;
    TfmMain main(Ui, &core);
    main.show();
    core.ReconnectMainConnection({});
    TOcRibbonController* controller = main.RibbonController();
    ASSERT_NE(controller, nullptr);
    for (TRibbonGroup* group : controller->StoreGroups())
        EXPECT_TRUE(group->isHidden()) << "only the default store";

    // A second store needs a row in oc_store and, for its caption, a config_name setting under the
    // same store_id. The window learns of both at the next reconnect.
    Shop.exec(QStringLiteral("INSERT INTO oc_store (store_id, name, url, `ssl`) VALUES "
                             "(1, 'second', 'http://second.example/', '')"));
    Shop.exec(
        QStringLiteral("INSERT INTO oc_setting (store_id, `code`, `key`, `value`, serialized) "
                       "VALUES (1, 'config', 'config_name', 'Second Shop', 0)"));
    core.ReconnectMainConnection({});
    // The group must stand first on every tab, so the selector stays in reach whichever tab is
    // open.
    for (TRibbonTab* tab : main.Ribbon()->Tabs()) {
        EXPECT_EQ(tab->Groups().first()->objectName(), QStringLiteral("gtStoreSelector"));
        EXPECT_FALSE(tab->Groups().first()->isHidden()) << tab->Caption().toStdString();
    }
    // Read from the shop, because the name of the default store comes from the fixture's data.
    const QString defaultName =
        Shop.scalar(QStringLiteral("SELECT `value` FROM oc_setting WHERE store_id = 0 AND "
                                   "`key` = 'config_name'"))
            .toString();
    EXPECT_EQ(controller->StoreButton()->text(), defaultName);

    TOcPopupStoreSelector* selector = controller->StoreSelector();
    controller->OnButtonClick();
    // The popup opens only after its show delay; the extra 60 ms leave room for the timer.
    Spin(TTbPopUpWindowBase::ShowDelayMs + 60);
    ASSERT_TRUE(selector->IsVisible());
    EXPECT_EQ(selector->Captions(),
        (QStringList{QStringLiteral("All Stores"), defaultName, QStringLiteral("Second Shop")}));

    // Rows are not store ids: row 0 is "All Stores" with id -1, row 1 the default store, and row 2
    // the second shop with id 1.
    selector->ChooseRow(2);
    EXPECT_EQ(GetOCConnectionInfo()->ActiveStoreId(), 1);
    // The choice is also announced as an entity change, which is how other parts can learn that
    // the active store is different.
    EXPECT_TRUE(PubSubEntityChange()->PendingChanges().Contains(kEntityChangeActiveStore));
    EXPECT_FALSE(selector->IsVisible());
    EXPECT_EQ(controller->StoreButton()->text(), QStringLiteral("Second Shop"));

    // This popup runs on the real clock, so the test waits out the reopen guard before it presses
    // the button again.
    Spin(TTbPopUpWindowBase::ReopenGuardMs + 20);
    controller->OnButtonClick();
    Spin(TTbPopUpWindowBase::ShowDelayMs + 60);
    selector->ChooseRow(0);
    EXPECT_EQ(GetOCConnectionInfo()->ActiveStoreId(), -1);
    EXPECT_EQ(controller->StoreButton()->text(), QStringLiteral("All Stores"));
}

INSTANTIATE_TEST_SUITE_P(BothShops, StoreSelectorTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // Becomes part of the test's name, so it may hold only letters, digits and underscores.
        return AInfo.param == OpenCart::V2302 ? std::string("OC2302") : std::string("OC3038");
    });

}  // namespace tb

namespace tb {

// The text is built by a static function from its three arguments, so no window or bridge is
// needed here.
TEST(BridgeIndicator, TheTextNamesTheChunkCountAndTheDatesThatExist)
{
    // Chunk count, last post, last get and the expected text. Spaces around a date are trimmed, a
    // date of nothing but spaces counts as absent and drops its label too, and when both dates
    // exist the post comes before the get.
    const QList<std::tuple<int, QString, QString, QString>> cases = {
        {0, {}, {}, QStringLiteral("Bridge enabled. Chunk count: 0.")},
        {3, QStringLiteral(" 2026-12-01 10:00 "), {},
            QStringLiteral("Bridge enabled. Chunk count: 3. Last post: 2026-12-01 10:00")},
        {1, QStringLiteral("  "), QStringLiteral("2026-12-02"),
            QStringLiteral("Bridge enabled. Chunk count: 1. Last get: 2026-12-02")},
        {7, QStringLiteral("a"), QStringLiteral("b"),
            QStringLiteral("Bridge enabled. Chunk count: 7. Last post: a Last get: b")},
    };
    for (const auto& [chunks, post, get, text] : cases)
        EXPECT_EQ(TfmMain::BridgeIndicatorText(chunks, post, get), text);
}

}  // namespace tb
