// Dock layouts: saved per window, restored at the next creation, reset to
// the arrangement the window was made with, and the closing hint.

#include "AppTestSupport.h"

#include "app/TbDockingManager.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMainWindow>

#include <memory>

namespace tb {

namespace {

// The caller owns the window, and the window owns its docks and central widget. Both docks start
// on the left, so a dock found in another area has been moved there by the test or by a restored
// layout. The object names matter: QMainWindow identifies docks by them when it saves and restores
// its state, and the window's name gives the layout file its name, here fmProducts_ds.ini.
std::unique_ptr<QMainWindow> NewWindow()
{
    auto window = std::make_unique<QMainWindow>();
    window->setObjectName(QStringLiteral("fmProducts"));
    window->setCentralWidget(new QWidget());
    for (const char* name : {"dpFilter", "dpTotals"}) {
        auto* dock = new QDockWidget(QLatin1String(name), window.get());
        dock->setObjectName(QLatin1String(name));
        dock->setWidget(new QWidget());
        window->addDockWidget(Qt::LeftDockWidgetArea, dock);
    }
    window->resize(800, 600);
    window->show();
    return window;
}

// findChild returns null for an unknown name and the tests use the result unchecked, so AName has
// to be one of the names given in NewWindow.
QDockWidget* Dock(QMainWindow* AWindow, const char* AName)
{
    return AWindow->findChild<QDockWidget*>(QLatin1String(AName));
}

struct TButtonOwner : IRestoreDefaultLayoutButtonOwner {
    int Shown = 0;
    void ShowRestoreDefaultLayoutButton() override { ++Shown; }
};

class DockingManagerTest : public AppTest { };

TEST_F(DockingManagerTest, LayoutIsSavedRestoredAndResetToTheDefault)
{
    TTbDockingManager manager(DataDir());
    EXPECT_TRUE(QDir(DataDir() + QStringLiteral("/DockingSettings")).exists());
    {
        auto window = NewWindow();
        // This load has to come before the move below: it is the point where the manager gets to
        // know the arrangement that later counts as the default.
        manager.LoadDockingLayout(window.get());  // first time: no file
        EXPECT_TRUE(manager.HasDefaultLayout(window.get()));
        EXPECT_EQ(window->dockWidgetArea(Dock(window.get(), "dpTotals")), Qt::LeftDockWidgetArea);
        window->addDockWidget(Qt::RightDockWidgetArea, Dock(window.get(), "dpTotals"));
        manager.SaveDockingLayout(window.get());
        EXPECT_FALSE(manager.HasDefaultLayout(window.get()));
    }
    EXPECT_TRUE(QFile::exists(DataDir() + QStringLiteral("/DockingSettings/fmProducts_ds.ini")));

    // A second window of the same name starts with both docks on the left again, so finding
    // dpTotals on the right can only come from the saved layout.
    auto window = NewWindow();
    manager.LoadDockingLayout(window.get());
    EXPECT_EQ(window->dockWidgetArea(Dock(window.get(), "dpTotals")), Qt::RightDockWidgetArea)
        << "the saved arrangement comes back";
    manager.RestoreDefaultDockingLayout(window.get());
    EXPECT_EQ(window->dockWidgetArea(Dock(window.get(), "dpTotals")), Qt::LeftDockWidgetArea)
        << "reset to the arrangement it was made with";

    // Reset of every window (nil) leaves destroyed windows alone.
    window->addDockWidget(Qt::RightDockWidgetArea, Dock(window.get(), "dpTotals"));
    {
        // The new name keeps this window's layout apart from that of fmProducts. It is destroyed
        // at the end of the block, after the manager has seen it and before the reset of all
        // windows.
        auto gone = NewWindow();
        gone->setObjectName(QStringLiteral("fmOrders"));
        manager.LoadDockingLayout(gone.get());
    }
    manager.RestoreDefaultDockingLayout(nullptr);
    EXPECT_EQ(window->dockWidgetArea(Dock(window.get(), "dpTotals")), Qt::LeftDockWidgetArea);
}

TEST_F(DockingManagerTest, UnusableLayoutFileGivesTheDefaultArrangement)
{
    TTbDockingManager manager(DataDir());
    {
        // The block ends the life of the QSettings object, which writes the file out before the
        // manager reads it.
        QSettings ini(
            DataDir() + QStringLiteral("/DockingSettings/fmProducts_ds.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Layout/State"), QByteArray("not a layout"));
    }
    auto window = NewWindow();
    // Moving dpFilter to the bottom first makes this window differ from a plain NewWindow, so the
    // checks show that the load keeps the arrangement the window had at that moment.
    window->addDockWidget(Qt::BottomDockWidgetArea, Dock(window.get(), "dpFilter"));
    manager.LoadDockingLayout(window.get());
    EXPECT_EQ(window->dockWidgetArea(Dock(window.get(), "dpFilter")), Qt::BottomDockWidgetArea);
    EXPECT_EQ(window->dockWidgetArea(Dock(window.get(), "dpTotals")), Qt::LeftDockWidgetArea);
}

TEST_F(DockingManagerTest, ClosingAPanelShowsTheRestoreHintOfTheButtonOwner)
{
    TTbDockingManager manager(DataDir());
    auto window = NewWindow();
    manager.LoadDockingLayout(window.get());
    QDockWidget* filter = Dock(window.get(), "dpFilter");
    EXPECT_TRUE(filter->features() & QDockWidget::DockWidgetClosable);
    filter->close();  // without an owner: nothing happens
    TButtonOwner owner;
    manager.SetRestoreDefaultLayoutButtonOwner(&owner);
    manager.ShowDockControl(filter, false);
    EXPECT_TRUE(filter->isVisible());
    filter->close();
    // Exactly one call is expected: neither the close before the owner was set nor ShowDockControl
    // may count.
    EXPECT_EQ(owner.Shown, 1);
    // The owner is declared last and so destroyed first, while the window and the manager still
    // exist. Clearing the pointer keeps the manager from calling a dead object during that
    // teardown.
    manager.SetRestoreDefaultLayoutButtonOwner(nullptr);
}

}  // namespace

}  // namespace tb
