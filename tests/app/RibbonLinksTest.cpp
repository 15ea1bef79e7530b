// The ribbon's links group and its "Vote for Feature" button: the store and
// its administration of the current profile, and the feature-request page,
// handed to the desktop's opener only when their buttons are clicked (an
// opener on PATH records what it is given); the groups where the owner
// finds them, the links' own right-click menu and caption setters, and the
// controller's hooks on the application button and the quick-access bar.
#include "AppTestSupport.h"

#include "app/Constants.h"
#include "app/MainWindow.h"
#include "app/OcRibbonController.h"
#include "app/VoteForFeature.h"
#include "foundation/UserAccess.h"
#include "platform/ribbon/Ribbon.h"
#include "settings/ConfigItem.h"
#include "support/AllowAllUserAccess.h"
#include "support/WaitUntil.h"

#include <QtCore/QFile>
#include <QtGui/QAction>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QMenu>

namespace tb {

namespace {

class RibbonLinksTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        test::RegisterAllowAllUserAccess();
        OldPath = qgetenv("PATH");
        ASSERT_TRUE(Opener.isValid());
        // The desktop's opener: records each address it is handed.
        Record = Opener.filePath(QStringLiteral("opened.txt"));
        QFile script(Opener.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Record.toLocal8Bit() + "'\n");
        script.close();
        script.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", Opener.path().toLocal8Bit() + ':' + OldPath);
    }
    void TearDown() override
    {
        qputenv("PATH", OldPath);
        SetUserAccessService(nullptr);
        AppTest::TearDown();
    }
    QStringList Opened() const
    {
        QFile file(Record);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // Clicks the item and waits until the opener was handed one more address.
    QString ClickAndWaitForAddress(TRibbonItem* AItem)
    {
        const qsizetype before = Opened().size();
        AItem->click();
        if (!test::SpinUntil([&] { return Opened().size() > before; }))
            return {};
        return Opened().last();
    }

    QTemporaryDir Opener;
    QString Record;
    QByteArray OldPath;
};

QStringList GroupNames(const TRibbonTab* ATab)
{
    QStringList names;
    for (TRibbonGroup* group : ATab->Groups())
        names << group->objectName();
    return names;
}

}  // namespace

TEST_F(RibbonLinksTest, TheLinksOpenTheProfilesStoreAndAdminAndTheVoteItsPageOnlyWhenClicked)
{
    const struct {
        const char* name;
        QString storeUrl;
        QString adminUrl;  // empty: the store's own admin folder
        QString store;
        QString admin;
    } profiles[] = {
        {"admin folder of the store", QStringLiteral("shop.example.com/store/"), {},
            QStringLiteral("http://shop.example.com/store"),
            QStringLiteral("http://shop.example.com/store/admin")},
        {"admin of its own", QStringLiteral("https://shop.example.com"),
            QStringLiteral("https://panel.example.com/manage/"),
            QStringLiteral("https://shop.example.com"),
            QStringLiteral("https://panel.example.com/manage")},
    };
    for (const auto& profile : profiles) {
        SCOPED_TRACE(profile.name);
        TConfigItem* item = ManagerSettings().AddConfigItem(QString::fromLatin1(profile.name));
        item->SetBooleanSettings(QStringLiteral("StoreUrlSameAsDBHost"), false);
        item->SetSettings(QStringLiteral("StoreURL"), profile.storeUrl);
        if (!profile.adminUrl.isEmpty()) {
            item->SetBooleanSettings(QStringLiteral("AdminUrlSameAsDBHost"), false);
            item->SetSettings(QStringLiteral("AdminURL"), profile.adminUrl);
        }
        ManagerSettings().SetCurrentConfigName(item->Name());

        TfmMain main(Ui);
        main.show();
        ASSERT_TRUE(test::SpinUntil([&] { return main.VoteForFeature() != nullptr; }));
        // Showing the window hands nothing to the desktop.
        EXPECT_TRUE(Opened().isEmpty()) << Opened().join(u' ').toStdString();

        TRibbon* ribbon = main.Ribbon();
        EXPECT_EQ(ClickAndWaitForAddress(ribbon->FindItem(QStringLiteral("BarButton_acOpenStore"))),
            profile.store);
        EXPECT_EQ(
            ClickAndWaitForAddress(ribbon->FindItem(QStringLiteral("BarButton_acOpenStoreAdmin"))),
            profile.admin);
        EXPECT_EQ(ClickAndWaitForAddress(
                      ribbon->FindItem(QStringLiteral("BarButton_bbVoteForFeature_tabSettings"))),
            Constants().GetUrlVoteForFeature());
        QFile::remove(Record);
    }

    // A profile without a store address has no links to follow.
    TConfigItem* bare = ManagerSettings().AddConfigItem(QStringLiteral("no address"));
    bare->SetBooleanSettings(QStringLiteral("StoreUrlSameAsDBHost"), false);
    ManagerSettings().SetCurrentConfigName(bare->Name());
    TfmMain main(Ui);
    main.show();
    EXPECT_FALSE(main.Action(QStringLiteral("acOpenStore"))->isEnabled());
    EXPECT_FALSE(main.Action(QStringLiteral("acOpenStoreAdmin"))->isEnabled());
}

TEST_F(RibbonLinksTest, TheLinksAndFeatureRequestGroupsStandOnTheRibbonWithTheirOwnMenus)
{
    TfmMain main(Ui);
    main.show();
    TOcRibbonController* controller = main.RibbonController();
    ASSERT_NE(controller, nullptr);
    TRibbon* ribbon = main.Ribbon();

    // "Feature Request" closes every tab, with the one vote button, which
    // has no favourites menu.
    for (TRibbonTab* tab : ribbon->Tabs()) {
        SCOPED_TRACE(tab->objectName().toStdString());
        ASSERT_FALSE(tab->Groups().isEmpty());
        TRibbonGroup* request = tab->Groups().last();
        EXPECT_EQ(request->objectName(), QStringLiteral("gtFeatureRequest"));
        EXPECT_EQ(request->Caption(), QStringLiteral("Feature Request"));
        ASSERT_EQ(request->Items().size(), 1);
        EXPECT_EQ(
            request->Items().first()->text().simplified(), QStringLiteral("Vote for Feature"));
        EXPECT_TRUE(ribbon->IsContextMenuIgnored(request->Items().first()));
    }
    EXPECT_EQ(main.VoteForFeature()->Groups().size(), ribbon->Tabs().size());

    // The links stand on the Store tab, after the shop's groups.
    const QStringList store = GroupNames(ribbon->TabByName(QStringLiteral("tabStore")));
    ASSERT_GE(store.size(), 2);
    EXPECT_EQ(store.at(store.size() - 2), QStringLiteral("gtLinks"))
        << store.join(u',').toStdString();
    TRibbonGroup* links = controller->LinkGroup();
    ASSERT_EQ(links, main.Group(QStringLiteral("gtLinks")));
    EXPECT_EQ(links->Caption(), QStringLiteral("Links"));
    QStringList items;
    for (TRibbonItem* item : links->Items())
        items << item->text().simplified() + QStringLiteral("/%1").arg(item->Tag());
    EXPECT_EQ(
        items, (QStringList{QStringLiteral("Open Store/0"), QStringLiteral("Open Store Admin/1")}));

    // Their captions can be set by tag; a right click offers the links' own
    // menu, whose "Add to Favorites" follows the favourites' rule.
    controller->SetLinkStoreCaption(QStringLiteral("My Shop"));
    controller->SetLinkAdminCaption(QStringLiteral("My Shop's Admin"));
    EXPECT_EQ(links->Items().at(0)->text().simplified(), QStringLiteral("My Shop"));
    EXPECT_EQ(links->Items().at(1)->text().simplified(), QStringLiteral("My Shop's Admin"));
    QMenu* menu = controller->LinkMenu();
    ASSERT_NE(menu, nullptr);
    controller->ShowPopup(links->Items().first(), links, QPoint(10, 10));
    ASSERT_TRUE(test::SpinUntil([&] { return menu->isVisible(); }));
    QAction* add = main.Action(QStringLiteral("acAddLinkToFavorites"));
    EXPECT_TRUE(menu->actions().contains(add));
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(controller->ActiveItem(), links->Items().first());
    menu->hide();
}

TEST_F(RibbonLinksTest, TheQuickAccessBarReportsMovesOverItsItemAndTheApplicationButtonsDoubleClick)
{
    TfmMain main(Ui);
    main.show();
    TOcRibbonController* controller = main.RibbonController();
    ASSERT_NE(controller, nullptr);
    const QList<TRibbonItem*> quick = main.Ribbon()->QuickAccessItems();
    ASSERT_GE(quick.size(), 2);

    QList<TRibbonItem*> moved;
    controller->AddQuickAccessToolbarMouseMoveEvent(
        quick.at(1), [&](TRibbonItem* AItem) { moved << AItem; });
    auto move = [](QWidget* AWidget) {
        QMouseEvent event(QEvent::MouseMove, QPointF(3, 3), AWidget->mapToGlobal(QPointF(3, 3)),
            Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(AWidget, &event);
    };
    move(quick.at(0));
    EXPECT_TRUE(moved.isEmpty());
    move(quick.at(1));
    EXPECT_EQ(moved, QList<TRibbonItem*>{quick.at(1)});

    // The second click of a double click does not press the button again.
    int doubleClicks = 0;
    controller->OnApplicationButtonDoubleClick = [&] { ++doubleClicks; };
    controller->InitApplicatinButton();
    QToolButton* button = main.Ribbon()->ApplicationButton();
    int pressed = 0;
    QObject::connect(button, &QAbstractButton::pressed, [&] { ++pressed; });
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(3, 3), button->mapToGlobal(QPointF(3, 3)),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &dbl);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(pressed, 0);
}

}  // namespace tb
