// The layout builder (groups and items from code, their alignments on
// screen) and the big-button manager (buttons of actions, and of a caption,
// hint, icon resource and click handler).

#include "AppTestSupport.h"

#include "app/BigButtonManager.h"
#include "platform/widgets/TbLayoutControl.h"

#include <QtGui/QAction>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <memory>

namespace tb {

namespace {

using H = TdxLayoutAlignHorz;
using V = TdxLayoutAlignVert;

// Checks two helpers that fill a widget from code and remember where they are. TTbLayoutControl
// keeps a current group: CreateGroup nests a new one in it and moves there, CreateItem adds to it
// without moving, and GoToRoot returns to the top. TTbBigButtonManager keeps the button made last,
// and holds actions and images of its own for buttons that are not made from an existing action.
class LayoutAndBigButtonTest : public AppTest { };

TEST_F(LayoutAndBigButtonTest, GroupsNestWhereTheCurrentGroupIsAndItemsStayInIt)
{
    QWidget parent;
    TTbLayoutControl builder(&parent, &parent);
    EXPECT_EQ(builder.CurrentGroup(), builder.Root());
    EXPECT_EQ(builder.Root()->AlignHorz(), H::ahClient);
    EXPECT_EQ(builder.Root()->AlignVert(), V::avClient);

    TdxLayoutGroup* options = builder.CreateGroup(H::ahClient, V::avTop);
    EXPECT_EQ(builder.CurrentGroup(), options);
    EXPECT_EQ(options->ParentGroup(), builder.Root());
    auto* first = new QLineEdit();
    auto* second = new QLineEdit();
    TdxLayoutItem* a = builder.CreateItem(first, H::ahClient, V::avTop);
    TdxLayoutItem* b = builder.CreateItem(second, H::ahLeft, V::avTop);
    EXPECT_EQ(builder.CurrentItem(), b);
    EXPECT_EQ(builder.CurrentGroup(), options) << "an item leaves the group current";
    // Children are listed in the order of creation. The list is of the base type because a group
    // can hold items and further groups.
    EXPECT_EQ(options->Children(), (QList<TdxCustomLayoutItem*>{a, b}));
    EXPECT_EQ(a->Control(), first);

    // The two items left options current, so the new group goes inside it. CreateRootGroup, in
    // contrast, attaches to the root although inner is current at that point.
    TdxLayoutGroup* inner = builder.CreateGroup(H::ahLeft, V::avTop);
    EXPECT_EQ(inner->ParentGroup(), options);
    TdxLayoutGroup* second_root = builder.CreateRootGroup(H::ahClient, V::avClient);
    EXPECT_EQ(second_root->ParentGroup(), builder.Root());
    builder.GoToRoot();
    EXPECT_EQ(builder.CurrentGroup(), builder.Root());
    EXPECT_EQ(builder.LayoutControl()->parentWidget(), &parent);
}

TEST_F(LayoutAndBigButtonTest, AlignmentsPlaceItemsInTheirGroup)
{
    QWidget parent;
    parent.resize(400, 300);
    TTbLayoutControl builder(&parent, &parent);
    TdxLayoutGroup* group = builder.CreateGroup(H::ahClient, V::avClient);
    struct Case {
        const char* Name;
        H Horz;
        V Vert;
    };
    const Case cases[] = {
        {"left", H::ahLeft, V::avTop},
        {"centre", H::ahCenter, V::avTop},
        {"right", H::ahRight, V::avTop},
        {"client", H::ahClient, V::avTop},
        {"client both ways", H::ahClient, V::avClient},
    };
    QList<QPushButton*> buttons;
    for (const Case& c : cases) {
        auto* button = new QPushButton(QString::fromLatin1(c.Name));
        // A fixed height of 24 makes the rows predictable, so spare height can only show up in the
        // row aligned to the client area.
        button->setFixedHeight(24);
        button->setMinimumWidth(60);
        // Client buttons may grow without limit. The others stop at 80, which leaves room in the
        // 400 pixel wide parent for left, centre and right to differ.
        button->setMaximumWidth(c.Horz == H::ahClient ? QWIDGETSIZE_MAX : 80);
        buttons << button;
        builder.CreateItem(button, c.Horz, c.Vert);
    }
    parent.show();
    // Lets the layout run, since positions are not final before that.
    QApplication::processEvents();
    const QRect area = group->rect();
    // Maps a button into the group's coordinates, because its own position is relative to its
    // direct parent.
    auto inGroup = [group](QWidget* AWidget) {
        return QRect(AWidget->mapTo(group, QPoint(0, 0)), AWidget->size());
    };
    EXPECT_EQ(inGroup(buttons.at(0)).left(), 0);
    // Halving widths can round either way, so the centres may differ by up to 2 pixels.
    EXPECT_NEAR(inGroup(buttons.at(1)).center().x(), area.center().x(), 2);
    EXPECT_EQ(inGroup(buttons.at(2)).right(), area.right());
    EXPECT_EQ(inGroup(buttons.at(3)).width(), area.width());
    // The client item's row takes the spare height; the others keep theirs.
    const QWidget* clientItem = group->Children().last();
    // Four rows of 24 take 96 of the 300 pixels, so the client row gets about 200 less any
    // spacing, well above the 72 asked for.
    EXPECT_GT(clientItem->height(), 24 * 3);
    EXPECT_EQ(group->Children().first()->height(), 24);
    EXPECT_EQ(group->Children().first()->y(), 0) << "the others from the top";
}

TEST_F(LayoutAndBigButtonTest, ManagerMakesButtonsOfActionsAndOfTheirOwnActions)
{
    QWidget page;
    TTbBigButtonManager manager(&page);
    // A null action is refused with false, and no button becomes current.
    EXPECT_FALSE(manager.CreateBigButton(nullptr));
    EXPECT_EQ(manager.CurrentButton(), nullptr);

    QAction connect(QStringLiteral("Connect"));
    connect.setToolTip(QStringLiteral("Use the shop's database directly"));
    int runs = 0;
    QObject::connect(&connect, &QAction::triggered, [&runs] { ++runs; });
    ASSERT_TRUE(manager.CreateBigButton(&connect));
    TcxBigButton* button = manager.CurrentButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parentWidget(), &page);
    EXPECT_EQ(button->text(), QStringLiteral("Connect"));
    EXPECT_EQ(button->size(), QSize(120, 60));
    EXPECT_TRUE(button->isFlat());
    EXPECT_EQ(button->DescriptionText(), QStringLiteral("Use the shop's database directly"));
    button->click();
    // A button that both triggered the action and passed on its own click would count 2 here.
    EXPECT_EQ(runs, 1) << "the action runs once";

    int clicks = 0;
    ASSERT_TRUE(
        manager.CreateBigButton(QStringLiteral("Bridge"), QStringLiteral("Through the bridge file"),
            QStringLiteral("images/bb_connect_48.png"), [&clicks] { ++clicks; }));
    TcxBigButton* bridge = manager.CurrentButton();
    ASSERT_NE(bridge, button);
    // Two buttons exist but only one action is listed: an action supplied by the caller is used
    // without being added.
    ASSERT_EQ(manager.ActionList().size(), 1);
    QAction* own = manager.ActionList().first();
    EXPECT_EQ(own->parent(), &manager);
    EXPECT_EQ(bridge->Action(), own);
    EXPECT_EQ(bridge->DescriptionText(), QStringLiteral("Through the bridge file"));
    ASSERT_EQ(manager.ImageList().size(), 1);
    EXPECT_EQ(manager.ImageList().first().size(), QSize(48, 48));
    // The property is the position of the button's picture in ImageList.
    EXPECT_EQ(own->property("ImageIndex").toInt(), 0);
    // The colour of the middle pixel shows that the picture was really loaded, since a blank
    // pixmap of the right size would pass the check above.
    EXPECT_EQ(manager.ImageList().first().toImage().pixelColor(24, 24), QColor(30, 140, 60));
    bridge->click();
    EXPECT_EQ(clicks, 1);

    // An unknown icon name is no failure: the button and its action are still made, only without a
    // picture, and ImageList keeps its single entry.
    ASSERT_TRUE(manager.CreateBigButton(
        QStringLiteral("Cloud"), QStringLiteral("No picture"), QStringLiteral("no_such_icon"), {}));
    EXPECT_EQ(manager.ImageList().size(), 1) << "no resource, no image";
    EXPECT_TRUE(manager.ActionList().last()->icon().isNull());
    manager.CurrentButton()->click();  // no handler: nothing happens
}

}  // namespace

}  // namespace tb
