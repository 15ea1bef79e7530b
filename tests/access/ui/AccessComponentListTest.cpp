// The rights registry over Qt's own widgets, driven by a set of granted
// rights: what each kind of component loses when its right is missing and
// gets back when it is granted (or when its window unregisters it), an
// action its window keeps enabling, a window closed, and components that
// are freed or that the registry cannot handle.
#include "access/ui/AccessComponentList.h"
#include "app/AppTestSupport.h"
#include "app/UserAccessComponent.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtGui/QAction>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace tb {

namespace {

// The rights a test hands the registry.
TRightGranted AccessListRights(QSet<int> ARights)
{
    return [ARights](int ARight) { return ARights.contains(ARight); };
}

class TAccessListLockable : public QWidget, public IUserAccessComponent {
public:
    void SetUserAccessEnabled(bool AValue) override { Calls << AValue; }
    bool GetUserAccessEnabled() const override { return Calls.isEmpty() || Calls.last(); }
    QList<bool> Calls;
};

class AccessComponentListTest : public AppTest { };

}  // namespace

TEST_F(AccessComponentListTest, ADeniedActionStaysDisabledWhateverItsWindowSetsAndGetsItsStateBack)
{
    TAccessComponentList list;
    QWidget window;
    // One the window enables, one it leaves disabled (say, nothing selected).
    auto* edit = new QAction(QStringLiteral("Edit order"), &window);
    auto* post = new QAction(QStringLiteral("Post"), &window);
    post->setEnabled(false);
    list.AddComponent(14, edit);
    list.AddComponent(14, post);

    list.SetComponentPermissions(AccessListRights({13}));
    EXPECT_FALSE(edit->isEnabled());
    // The window's next update enables them again: they stay disabled.
    edit->setEnabled(true);
    post->setEnabled(true);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(post->isEnabled());
    post->setEnabled(false);

    // The right granted (the administrator's right 0 holds every right):
    // each gets exactly what its window set last.
    list.SetComponentPermissions(AccessListRights({0}));
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_FALSE(post->isEnabled());
    post->setEnabled(true);
    EXPECT_TRUE(post->isEnabled());

    // Denied again, then unregistered: what the window set comes back and
    // the window is free to set it again.
    list.SetComponentPermissions(AccessListRights({}));
    edit->setEnabled(false);
    list.RemoveComponentsForOwner(&window);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_TRUE(post->isEnabled());
    edit->setEnabled(true);
    EXPECT_TRUE(edit->isEnabled());
}

TEST_F(AccessComponentListTest, ControlsAndViewsLoseTheirUseWhenDeniedAndUnregisteringRestoresThem)
{
    TAccessComponentList list;
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Delete"), &window);
    auto* disabledButton = new QPushButton(QStringLiteral("Undo"), &window);
    disabledButton->setEnabled(false);
    auto* toolbar = new QToolBar(&window);
    QStandardItemModel model(3, 2);
    auto* table = new QTableView(&window);
    table->setModel(&model);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table->setDragEnabled(true);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    auto* tree = new QTreeView(&window);
    tree->setModel(&model);
    tree->setEditTriggers(QAbstractItemView::AllEditTriggers);
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    auto* lockable = new TAccessListLockable;
    lockable->setParent(&window);
    for (QObject* component :
        std::initializer_list<QObject*>{button, disabledButton, toolbar, table, tree, lockable})
        list.AddComponent(12, component);

    list.SetComponentPermissions(AccessListRights({11}));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(toolbar->isEnabled());
    for (QAbstractItemView* view :
        {static_cast<QAbstractItemView*>(table), static_cast<QAbstractItemView*>(tree)}) {
        EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_FALSE(view->dragEnabled());
        EXPECT_EQ(view->dragDropMode(), QAbstractItemView::NoDragDrop);
        // A view denied its editing still scrolls and selects.
        EXPECT_TRUE(view->isEnabled());
    }
    EXPECT_EQ(lockable->Calls, QList<bool>{false});

    list.RemoveComponentsForOwner(&window);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(disabledButton->isEnabled());
    EXPECT_TRUE(toolbar->isEnabled());
    EXPECT_EQ(table->editTriggers(),
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    EXPECT_TRUE(table->dragEnabled());
    EXPECT_EQ(table->dragDropMode(), QAbstractItemView::DragDrop);
    EXPECT_EQ(tree->editTriggers(), QAbstractItemView::AllEditTriggers);
    EXPECT_EQ(tree->dragDropMode(), QAbstractItemView::InternalMove);
    EXPECT_EQ(lockable->Calls, (QList<bool>{false, true}));
}

TEST_F(AccessComponentListTest, ADeniedWindowClosesAndFreedOrForeignComponentsAreLeftAlone)
{
    TAccessComponentList list;
    list.SetComponentPermissions(AccessListRights({}));
    // Registered while its right is missing: closed at once (and freed, as
    // the program's windows are).
    QPointer<QWidget> window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    list.AddComponent(9, window);
    EXPECT_FALSE(window && window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(list.Count(), 0);

    // A freed button leaves the registry; the next application does not
    // reach for it.
    auto button = std::make_unique<QPushButton>();
    list.AddComponent(9, button.get());
    EXPECT_EQ(list.Count(), 1);
    button.reset();
    EXPECT_EQ(list.Count(), 0);
    list.SetComponentPermissions(AccessListRights({9}));

    // An object the registry cannot handle is kept, logged and never touched.
    QObject plain;
    plain.setObjectName(QStringLiteral("plain"));
    list.AddComponent(9, &plain);
    EXPECT_EQ(list.Count(), 1);
    list.SetComponentPermissions(AccessListRights({}));
    EXPECT_TRUE(MainLog().contains(QStringLiteral("Class QObject not supported")));
}

}  // namespace tb
