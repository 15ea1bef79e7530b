// Component and form helpers: names, object searches, name lists and the
// MDI child opened once.
#include "app/ComponentUtils.h"
#include "app/LockUnlock.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

#include <gtest/gtest.h>

namespace tb {

// Covers helpers for component names, object searches, text lists and MDI children, and the nested
// locks of TLockUnlock, where only the outermost disable and enable take effect. The MDI test
// works on process-wide state, the registered area and the LockUnlock() instance, so it has to
// leave its locks balanced and the area unregistered. The dataset test uses a lock object of its
// own.
TEST(ComponentUtils, ValidAndUniqueNames)
{
    // A leading digit gets an underscore in front, and the space, ö and ß become one underscore
    // each.
    EXPECT_EQ(MakeValidComponentName(QStringLiteral("3D Größe")), QStringLiteral("_3D_Gr__e"));
    QObject owner;
    auto* taken = new QObject(&owner);
    taken->setObjectName(QStringLiteral("Sale_Price"));
    // The name is made valid first, giving Sale_Price; as that is taken, a number is appended,
    // counting from 0. Once Sale_Price0 is taken too, the next is 1.
    EXPECT_EQ(
        UniqueComponentName(&owner, QStringLiteral("Sale Price")), QStringLiteral("Sale_Price0"));
    auto* next = new QObject(&owner);
    next->setObjectName(QStringLiteral("Sale_Price0"));
    EXPECT_EQ(
        UniqueComponentName(&owner, QStringLiteral("Sale Price")), QStringLiteral("Sale_Price1"));
    EXPECT_EQ(UniqueComponentName(&owner, QStringLiteral("Other")), QStringLiteral("Other"));
}

TEST(ComponentUtils, DeepSearchFindsObjectsInsideNestedFrames)
{
    QWidget form;
    auto* panel = new QWidget(&form);
    auto* frame = new QWidget(panel);
    auto* label = new QLabel(frame);
    label->setObjectName(QStringLiteral("lblTotal"));
    // The label sits below two nested widgets. The search trims the name it is given and ignores
    // case.
    EXPECT_EQ(FindComponentByNameDeep(&form, QStringLiteral("  LBLTOTAL ")), label);
    EXPECT_EQ(FindComponentByClassNameDeep(&form, QStringLiteral("qlabel")), label);
    EXPECT_EQ(FindComponentByNameDeep(&form, QStringLiteral("none")), nullptr);
    EXPECT_EQ(GetStrPropIfExists(label, "objectName"), QStringLiteral("lblTotal"));
    EXPECT_TRUE(GetStrPropIfExists(label, "noSuchProperty").isEmpty());
}

TEST(ComponentUtils, NameLists)
{
    struct Case {
        const char* text;
        const char* delimiter;
        QStringList expected;
    };
    const Case cases[] = {
        {" a , ,b,\"c d\",", ",",
            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c d")}},
        {"x;y;", ";", {QStringLiteral("x"), QStringLiteral("y")}},
        {" p ; ;q ", ";", {QStringLiteral("p"), QStringLiteral("q")}},
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that the split replaces the old contents and does not append
        // to them.
        QStringList list{QStringLiteral("old")};
        SplitToStringList(QString::fromUtf8(c.text), list, QString::fromLatin1(c.delimiter));
        EXPECT_EQ(list, c.expected) << c.text;
    }
    EXPECT_EQ(JoinStringList(
                  {QStringLiteral(" id "), QStringLiteral("  "), QStringLiteral("name")}, true),
        QStringLiteral("`id`,`name`"));
    QStringList lines{QStringLiteral("a"), QStringLiteral(""), QStringLiteral("b"),
        QStringLiteral("  "), QStringLiteral("")};
    // Only the end is cut: the last two of five entries go, one of them just spaces, while the
    // empty entry between a and b stays, leaving 3.
    TrimTrailingEmptyLines(lines);
    EXPECT_EQ(lines.size(), 3);
    QStringList regional{QStringLiteral("Current_ListSeparator=x")};
    AddRegionalSeparators(regional);
    EXPECT_EQ(regional.size(), 3);
}

TEST(ComponentUtils, MdiChildIsCreatedOnceAndLocksNest)
{
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    SetMainMdiArea(area);
    // A QPointer turns null when the window is destroyed, so it can tell an open child from a
    // closed one. The first call fills it, and the second finds it set and does not run create
    // again.
    QPointer<QMdiSubWindow> window;
    int created = 0;
    auto create = [&created]() -> QWidget* {
        ++created;
        return new QLabel(QStringLiteral("child"));
    };
    EXPECT_TRUE(ShowMDIChildSingleton(create, window));
    EXPECT_TRUE(ShowMDIChildSingleton(create, window));
    EXPECT_EQ(created, 1);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isMaximized());

    TLockUnlock& locks = LockUnlock();
    // Two disables take the count to 2, so the first enable leaves the window disabled and the
    // second frees it.
    locks.DisableChildForms();
    locks.DisableChildForms();
    EXPECT_TRUE(locks.GetIsFormDisabled(window));
    locks.EnableChildForms();
    EXPECT_FALSE(window->isEnabled());
    locks.EnableChildForms();
    EXPECT_TRUE(window->isEnabled());
    locks.EnableChildForms();  // unpaired: stays at zero
    // Had the unpaired enable taken the count to -1, this disable would only bring it back to 0
    // and the window would stay enabled.
    locks.DisableChildForms();
    EXPECT_FALSE(window->isEnabled());
    locks.EnableChildForms();
    EXPECT_TRUE(window->isEnabled());
    // The area belongs to the local main window and dies with it, so the global pointer is cleared
    // first. Without an area the function returns false.
    SetMainMdiArea(nullptr);
    QPointer<QMdiSubWindow> none;
    EXPECT_FALSE(ShowMDIChildSingleton(create, none));
}

namespace {

// Counts the calls that reach it, so a test can check that each disable is matched by one enable.
class CountingDataSet : public ILockableDataSet {
public:
    explicit CountingDataSet(bool active) : active_(active) { }
    bool IsActive() const override { return active_; }
    void DisableControls() override { ++disabled; }
    void EnableControls() override { ++enabled; }
    int disabled = 0;
    int enabled = 0;

private:
    bool active_;
};

}  // namespace

TEST(LockUnlock, DatasetLocksNestAndNeedAMainConnection)
{
    TLockUnlock locks;
    CountingDataSet open(true), closed(false), later(true);
    locks.DisableActiveDatasets();  // no main connection: not counted
    EXPECT_EQ(locks.DisableDSCount(), 0);
    QList<ILockableDataSet*> datasets{&open, &closed};
    // The list is captured by reference, so a dataset added later is visible to the lock as well.
    locks.SetDatasetSource([&datasets] { return datasets; });
    locks.DisableActiveDatasets();
    datasets << &later;  // opened while locked: neither disabled nor re-enabled
    locks.DisableActiveDatasets();
    // The count goes from 2 to 1 here, so nothing is enabled yet. The next call reaches 0 and
    // enables only what the first lock disabled; enabling later as well would be a call without
    // its matching disable.
    locks.EnableActiveDatasets();
    EXPECT_EQ(open.enabled, 0);
    locks.EnableActiveDatasets();
    EXPECT_EQ(open.disabled, 1);
    EXPECT_EQ(open.enabled, 1);
    EXPECT_EQ(closed.disabled, 0);
    EXPECT_EQ(later.disabled + later.enabled, 0);
    EXPECT_TRUE(locks.IsAppRedrawLocked());  // no main window
    locks.LockApplicationRedraw();
    locks.UnLockApplicationRedraw();
    locks.DisableActionUpdate();
    EXPECT_FALSE(locks.IsActionEnabled());
    locks.EnableActionUpdate();
    // One enable more than there were disables; actions must simply remain enabled.
    locks.EnableActionUpdate();
    EXPECT_TRUE(locks.IsActionEnabled());
}

}  // namespace tb
