// The ribbon stand-in: items follow their actions, small items stack three
// to a column, a right click reports the item and its group (never for an
// ignored item), links stand for their item and go with it, hidden tabs
// keep the current one, the application menu's side pane reports clicks.
#include "platform/ribbon/Ribbon.h"
#include "platform/ribbon/RibbonApplicationMenu.h"
#include "platform/ribbon/RibbonGlyph.h"

#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace tb {

namespace {

// Handling one batch of events can post further ones, such as layout requests that follow a show
// or a tab change. Several passes let these run before a test reads positions or item lists.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// A ribbon with two tabs of one group each and five spare actions, "Action 0" to "Action 4". The
// ribbon is the parent of the actions and deletes them; the list and the other pointers only refer
// to objects.
struct Fixture {
    Fixture()
    {
        ribbon.resize(900, 140);
        store = ribbon.AddTab(QStringLiteral("tabStore"), QStringLiteral("Store"));
        tools = ribbon.AddTab(QStringLiteral("tabTools"), QStringLiteral("Tools"));
        catalog = store->AddGroup(QStringLiteral("Catalog"));
        advanced = tools->AddGroup(QStringLiteral("Advanced Tools"));
        for (int i = 0; i < 5; ++i)
            actions.append(new QAction(QStringLiteral("Action %1").arg(i), &ribbon));
    }
    TRibbon ribbon;
    TRibbonTab* store;
    TRibbonTab* tools;
    TRibbonGroup* catalog;
    TRibbonGroup* advanced;
    QList<QAction*> actions;
};

}  // namespace

TEST(Ribbon, ItemsFollowTheirActionAndSmallOnesStackThreeToAColumn)
{
    Fixture f;
    TRibbonItem* large = f.catalog->AddLargeButton(f.actions[0]);
    QList<TRibbonItem*> small;
    // Starts at 1 because action 0 belongs to the large button. So small[k] shows actions[k + 1],
    // which the checks below rely on: actions[2] drives small[1], and actions[3] drives small[2].
    for (int i = 1; i < 5; ++i)
        small << f.advanced->AddSmallButton(f.actions[i]);
    f.ribbon.show();
    // The small items sit on the Tools tab, so it has to be current and laid out before their
    // positions mean anything.
    f.ribbon.SetCurrentTab(f.tools);
    Settle();

    // Three small items share a column; the fourth begins the next one.
    EXPECT_EQ(small[0]->x(), small[1]->x());
    EXPECT_EQ(small[1]->x(), small[2]->x());
    EXPECT_LT(small[0]->y(), small[1]->y());
    EXPECT_GT(small[3]->x(), small[0]->x());
    // The fourth item starts at the top of the second column, level with the first.
    EXPECT_EQ(small[3]->y(), small[0]->y());

    // Enabled state, tooltip and visibility come from the action.
    f.actions[0]->setEnabled(false);
    f.actions[0]->setToolTip(QStringLiteral("Not now"));
    EXPECT_FALSE(large->isEnabled());
    EXPECT_EQ(large->toolTip(), QStringLiteral("Not now"));
    f.actions[2]->setVisible(false);
    // isHidden tells whether this item itself was hidden, whatever the state of its parents, which
    // isVisible would mix in.
    EXPECT_TRUE(small[1]->isHidden());
    f.actions[2]->setVisible(true);
    EXPECT_FALSE(small[1]->isHidden());
    // A click runs the action.
    int triggered = 0;
    QObject::connect(f.actions[3], &QAction::triggered, [&] { ++triggered; });
    small[2]->click();
    EXPECT_EQ(triggered, 1);
}

TEST(Ribbon, RightClickReportsTheItemUnderTheCursorUnlessIgnored)
{
    Fixture f;
    TRibbonItem* first = f.catalog->AddLargeButton(f.actions[0]);
    TRibbonItem* second = f.catalog->AddLargeButton(f.actions[1]);
    f.ribbon.show();
    f.ribbon.SetCurrentTab(f.store);
    Settle();
    QList<std::pair<TRibbonItem*, TRibbonGroup*>> menus;
    QObject::connect(&f.ribbon, &TRibbon::itemContextMenu,
        [&](TRibbonItem* AItem, TRibbonGroup* AGroup, const QPoint&) {
            menus.append({AItem, AGroup});
        });

    // ItemAt works with screen positions, so the centre of the item is mapped to global
    // coordinates first. The event below carries both forms of the same point.
    const QPoint at = second->mapToGlobal(second->rect().center());
    EXPECT_EQ(f.ribbon.ItemAt(at), second);
    EXPECT_EQ(f.ribbon.ItemAt(first->mapToGlobal(first->rect().center())), first);
    QContextMenuEvent event(QContextMenuEvent::Mouse, second->rect().center(), at);
    // sendEvent delivers at once, so the signal has already been handled when the list is checked.
    QApplication::sendEvent(second, &event);
    ASSERT_EQ(menus.count(), 1);
    EXPECT_EQ(menus[0].first, second);
    EXPECT_EQ(menus[0].second, f.catalog);

    f.ribbon.IgnoreContextMenu(second);
    // The same event again: with the item ignored, the count stays at the one from before.
    QApplication::sendEvent(second, &event);
    EXPECT_EQ(menus.count(), 1);
}

TEST(Ribbon, LinksStandForTheirItemAndGoWithIt)
{
    Fixture f;
    // Index 0 puts the new group ahead of Catalog, which the fixture has already added to this
    // tab.
    TRibbonGroup* favourites = f.store->InsertGroup(0, QStringLiteral("Favorites"));
    EXPECT_EQ(f.store->Groups().first(), favourites);
    TRibbonItem* item = f.advanced->AddLargeButton(f.actions[0]);
    item->setObjectName(QStringLiteral("bbCustomSql"));
    // Set before the link is made; the link has to report the same tag.
    item->SetTag(7);

    TRibbonItem* link = favourites->AddLinkTo(item);
    EXPECT_EQ(link->Source(), item);
    EXPECT_EQ(link->Original(), item);
    EXPECT_EQ(link->Tag(), 7);
    EXPECT_EQ(favourites->LinkOf(item), link);
    // A group answers only for its own links: Catalog is on the same tab but holds none for this
    // item.
    EXPECT_EQ(f.catalog->LinkOf(item), nullptr);
    EXPECT_EQ(link->defaultAction(), f.actions[0]);
    // Names are found without regard to case.
    EXPECT_EQ(f.ribbon.FindItem(QStringLiteral("BBCUSTOMSQL")), item);

    // Only the item is deleted here. Its link in the other group must leave by itself, or the
    // group would keep a button whose source is gone.
    delete item;
    Settle();
    EXPECT_TRUE(favourites->Items().isEmpty());
}

TEST(Ribbon, HiddenTabsLeaveTheRowAndTheCurrentTabStaysWhenItCan)
{
    Fixture f;
    TRibbonTab* settings =
        f.ribbon.AddTab(QStringLiteral("tabSettings"), QStringLiteral("Settings"));
    f.ribbon.SetCurrentTab(f.tools);

    // Hiding a tab that is not current must not move the selection.
    f.store->SetTabVisible(false);
    EXPECT_EQ(f.ribbon.CurrentTab(), f.tools);
    f.tools->SetTabVisible(false);
    // Store is hidden already, so Settings is the sole tab left to take over from Tools.
    EXPECT_EQ(f.ribbon.CurrentTab(), settings);
    for (TRibbonTab* tab : f.ribbon.Tabs())
        tab->SetTabVisible(false);
    // With no visible tab there is no current one, so callers have to expect a null result.
    EXPECT_EQ(f.ribbon.CurrentTab(), nullptr);
    f.tools->SetTabVisible(true);
    f.ribbon.SetCurrentTab(f.tools);
    EXPECT_EQ(f.ribbon.CurrentTab(), f.tools);
    // The lookup ignores case and also finds a tab that is hidden, as Settings is at this point.
    EXPECT_EQ(f.ribbon.TabByName(QStringLiteral("TABSETTINGS")), settings);
}

TEST(Ribbon, GalleryChoicesAreExclusiveAndDropDownsCarryTheirMenu)
{
    Fixture f;
    auto* choices = new QActionGroup(nullptr);
    QAction* native = choices->addAction(QStringLiteral("Native"));
    QAction* blue = choices->addAction(QStringLiteral("Blue"));
    TRibbonItem* gallery = f.advanced->AddGallery(QStringLiteral("Skins"), choices);
    EXPECT_EQ(gallery->Kind(), TRibbonItemKind::Gallery);
    ASSERT_NE(gallery->menu(), nullptr);
    EXPECT_EQ(gallery->menu()->actions().size(), 2);
    // The actions were added by text alone and are not checkable by default, so a checked Blue
    // also shows that AddGallery made them so. The group then clears Native when Blue is chosen.
    native->trigger();
    blue->trigger();
    EXPECT_FALSE(native->isChecked());
    EXPECT_TRUE(blue->isChecked());

    QMenu menu;
    menu.addAction(QStringLiteral("Profile A"));
    TRibbonItem* drop = f.advanced->AddDropDown(f.actions[1], &menu);
    // The item refers to the caller's own menu and not to a copy, so the menu must live as long as
    // the item can open it.
    EXPECT_EQ(drop->menu(), &menu);
    EXPECT_EQ(drop->popupMode(), QToolButton::InstantPopup);
}

TEST(Ribbon, ApplicationMenuFillsItsSidePaneBeforeShowingAndReportsClicks)
{
    Fixture f;
    TRibbonApplicationMenu* menu = f.ribbon.ApplicationMenu();
    QToolButton* item = menu->AddItem(f.actions[0], QStringLiteral("Change the settings"));
    menu->AddItem(f.actions[1], {}, true);
    menu->AddFooterButton(f.actions[2]);
    menu->SetSidePaneHeader(QStringLiteral("Most Favorite Actions"));
    EXPECT_TRUE(item->text().contains(QStringLiteral("Change the settings")));
    // The pane is filled inside aboutToShow, so it is current each time the menu opens. It is
    // cleared first; without that, the second opening would show ten entries and not five.
    QObject::connect(menu, &TRibbonApplicationMenu::aboutToShow, menu, [&] {
        menu->ClearSidePane();
        for (QAction* action : f.actions)
            menu->AddSidePaneItem(action->icon(), action->text(), {});
    });
    QList<int> clicks;
    QObject::connect(menu, &TRibbonApplicationMenu::sidePaneItemClicked,
        [&](int AIndex) { clicks.append(AIndex); });

    f.ribbon.show();
    f.ribbon.ApplicationButton()->click();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->SidePaneCount(), 5);
    EXPECT_EQ(menu->SidePaneCaption(4), QStringLiteral("Action 4"));
    menu->ClickSidePaneItem(3);
    // The five entries have indexes 0 to 4, so 9 is out of range and must report nothing. That
    // leaves one click in the list, the one for 3.
    menu->ClickSidePaneItem(9);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0], 3);
    // Opening again fills the pane anew rather than adding to it.
    menu->hide();
    f.ribbon.ApplicationButton()->click();
    EXPECT_EQ(menu->SidePaneCount(), 5);
}

TEST(Ribbon, GlyphsComeInBothSizes)
{
    const QIcon icon = RibbonGlyph(QStringLiteral("SQ"), QColor(0x30, 0x70, 0xb0));
    EXPECT_FALSE(icon.pixmap(16, 16).isNull());
    EXPECT_EQ(icon.availableSizes().size(), 2);
}

}  // namespace tb

namespace tb {

// Each pair holds a caption and its wrapped form. In "Categories && Products" the blanks are at 10
// and 13 of 22 characters; 10 is nearer the middle, so the break goes there and the "&&" stays
// whole. A short caption, one without a blank and one with a line break of its own are left alone.
TEST(Ribbon, LongCaptionsOfLargeItemsBreakAtTheBlankNearestTheMiddle)
{
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("Orders"), QStringLiteral("Orders")},
        {QStringLiteral("Custom &SQL"), QStringLiteral("Custom &SQL")},
        {QStringLiteral("Categories && Products"), QStringLiteral("Categories\n&& Products")},
        {QStringLiteral("Database Backup/&Restore"), QStringLiteral("Database\nBackup/&Restore")},
        {QStringLiteral("Application Language\nEnglish"),
            QStringLiteral("Application Language\nEnglish")},
        {QStringLiteral("Averyveryverylongword"), QStringLiteral("Averyveryverylongword")},
    };
    for (const auto& [text, wrapped] : cases)
        EXPECT_EQ(TRibbonItem::WrapCaption(text), wrapped) << text.toStdString();

    QAction action(QStringLiteral("Get Data from Web"));
    TRibbon ribbon;
    TRibbonItem* item = ribbon.AddTab(QStringLiteral("t"), QStringLiteral("T"))
                            ->AddGroup(QStringLiteral("G"))
                            ->AddLargeButton(&action);
    // Blanks at 3, 8 and 13 of 17 characters: 8 is the nearest to the middle.
    EXPECT_EQ(item->text(), QStringLiteral("Get Data\nfrom Web"));
    action.setText(QStringLiteral("Post Changes to Web"));
    // A changed action text is wrapped afresh. Its blanks are at 4, 12 and 15 of 19 characters, so
    // the break moves to 12.
    EXPECT_EQ(item->text(), QStringLiteral("Post Changes\nto Web"));
}

}  // namespace tb
