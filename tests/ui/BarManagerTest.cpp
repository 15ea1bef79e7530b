// Toolbar layouts: the file stem is the MD5 of the owner chain's names, the
// built layout and the user's are kept apart, locked bars are listed in
// "ListOfLockedBars" and come back locked, a reset returns to the built
// layout; the servicing menu offers what the bar allows.
#include "settings/IniFile.h"
#include "ui/TbBarManager.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <gtest/gtest.h>

namespace tb::test {
namespace {

// Checks how toolbar layouts are stored, restored and reset, using real main windows and ini
// files. The supervisor's settings folder is shared static state, so it is pointed at a temporary
// folder before a test and cleared afterwards. Form builds a window whose frame carries a manager
// and two added bars; the tests call FinalizeCreation on it before they lock, save or load. Forms
// built with the same two names share one layout file, which is how a saved layout gets back into
// a new window, while a different form name keeps the layouts apart.
struct BarManagerFixture : ::testing::Test {
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once and the test body is not run, so no test goes
        // on without its temporary folder.
        ASSERT_TRUE(dir.isValid());
        TTbBarManagerSupervisor::SetSettingsFolder(
            dir.filePath(QStringLiteral("BarManagersSettings")));
    }
    // The folder setting outlives the fixture, while dir deletes its directory on destruction;
    // without this, later tests would inherit a path that is gone.
    void TearDown() override { TTbBarManagerSupervisor::SetSettingsFolder({}); }

    // A form with a frame that owns a manager with two further bars.
    struct Form {
        QMainWindow window;
        // These pointers own nothing here: the frame becomes the window's central widget and the
        // bars its children, so they live as long as window does.
        QWidget* frame;
        TTbBarManager* manager;
        QToolBar* second;
        QToolBar* third;
        Form(const QString& formName, const QString& managerName)
        {
            // The object names of window and frame form the first two parts of the manager's
            // identity, as in "fmProducts_frame_M".
            window.setObjectName(formName);
            frame = new QWidget(&window);
            frame->setObjectName(QStringLiteral("frame"));
            window.setCentralWidget(frame);
            manager = new TTbBarManager(frame, &window, managerName);
            window.addToolBar(Qt::TopToolBarArea, manager->MainBar());
            second = manager->AddBar(QStringLiteral("Filter"));
            // A caption of blanks only, to bring out the fallback title: this bar ends up as
            // "Toolbar 2" and has the name Toolbar_2 in the ini file.
            third = manager->AddBar(QStringLiteral("   "));
            // Gives the lock test a known state from before the lock: it expects Movable=1 in the
            // file and a movable bar after unlocking.
            second->setMovable(true);
            window.addToolBar(Qt::TopToolBarArea, second);
            window.addToolBar(Qt::TopToolBarArea, third);
            // The hint starts in lower case on purpose; the tool tip is expected with a capital
            // first letter.
            manager->AddButtonToMainBar({}, {}, -1, false, false,
                QStringLiteral("BarButtonRefresh"), {}, QStringLiteral("refresh the list"), {});
        }
    };

    QTemporaryDir dir;
};

TEST_F(BarManagerFixture, TheFileStemIsTheMd5OfTheOwnerChain)
{
    // Both managers bear the same name, so only the form name can make their files differ.
    Form products(QStringLiteral("fmProducts"), QStringLiteral("TProductDisplayer_TbBarManager"));
    Form orders(QStringLiteral("fmOrders"), QStringLiteral("TProductDisplayer_TbBarManager"));
    products.manager->FinalizeCreation();
    orders.manager->FinalizeCreation();
    EXPECT_EQ(products.manager->IdentityText(),
        QStringLiteral("fmProducts_frame_TProductDisplayer_TbBarManager"));
    // Works the stem out independently of the manager: the MD5 of the identity text as 32
    // lower-case hex digits. The text is plain ASCII, so the choice of byte encoding does not
    // affect the hash.
    const QString stem = QString::fromLatin1(QCryptographicHash::hash(
        "fmProducts_frame_TProductDisplayer_TbBarManager", QCryptographicHash::Md5)
                                                 .toHex());
    EXPECT_EQ(
        QFileInfo(products.manager->SettingFileName()).fileName(), stem + QStringLiteral(".ini"));
    EXPECT_EQ(QFileInfo(products.manager->DefSettingFileName()).fileName(),
        QStringLiteral("DEFSETTINGS_") + stem + QStringLiteral(".ini"));
    EXPECT_NE(products.manager->SettingFileName(), orders.manager->SettingFileName())
        << "the same displayer on two forms keeps two layouts";
    // Finalizing writes the built layout at once, but no user's file: that one is absent until a
    // layout is saved.
    EXPECT_TRUE(QFile::exists(products.manager->DefSettingFileName()));
    EXPECT_FALSE(QFile::exists(products.manager->SettingFileName()));
    // Captions and hints.
    EXPECT_EQ(products.third->windowTitle(), QStringLiteral("Toolbar 2"));
    EXPECT_EQ(products.manager->FindItem(QStringLiteral("BarButtonRefresh"))->toolTip(),
        QStringLiteral("Refresh the list"));
}

TEST_F(BarManagerFixture, LockedBarsAndDockingRoundTrip)
{
    QString userFile;
    {
        // This form lives in a block of its own, so it is destroyed before the second one is built
        // and only the files carry the layout over.
        Form form(QStringLiteral("fmProducts"), QStringLiteral("M"));
        form.manager->FinalizeCreation();
        // Moved after FinalizeCreation, so the built layout still has this bar at the top and the
        // user's has it at the bottom. The reset further down relies on that difference.
        form.window.addToolBar(Qt::BottomToolBarArea, form.second);
        form.manager->LockBar(form.second);
        form.manager->LockBar(form.third);
        EXPECT_FALSE(form.second->isMovable());
        form.manager->SaveSettings();
        userFile = form.manager->SettingFileName();
    }
    const TTbIniFile ini(userFile);
    EXPECT_EQ(ini.ReadString(QStringLiteral("VantropeTillbayInternalSettings"),
                  QStringLiteral("ListOfLockedBars"), {}),
        QStringLiteral("Toolbar_1,Toolbar_2"));
    // The live bar is not movable at this point. If that state were stored, unlocking in the next
    // window would give back a bar that still cannot be moved.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Toolbar_1"), QStringLiteral("Movable"), {}),
        QStringLiteral("1"))
        << "a locked bar is recorded as it was before it was locked";
    // Read as raw bytes, without text translation, to pin down what the ini reader would not show:
    // the names stand unquoted and the line ends in CR LF.
    QFile raw(userFile);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().contains("ListOfLockedBars=Toolbar_1,Toolbar_2\r\n"));

    Form again(QStringLiteral("fmProducts"), QStringLiteral("M"));
    // The same names lead to the same files, and finalizing alone brings the user's layout back;
    // no separate load call is needed.
    again.manager->FinalizeCreation();
    EXPECT_TRUE(again.manager->IsLocked(again.second));
    EXPECT_TRUE(again.manager->IsLocked(again.third));
    EXPECT_EQ(again.window.toolBarArea(again.second), Qt::BottomToolBarArea);
    again.manager->UnLockBar(again.second, true);
    EXPECT_TRUE(again.second->isMovable()) << "unlocking gives the remembered settings back";

    // A reset goes back to the built layout and forgets the user's.
    again.manager->ResetSettings();
    EXPECT_FALSE(QFile::exists(userFile));
    EXPECT_EQ(again.window.toolBarArea(again.second), Qt::TopToolBarArea);
    EXPECT_FALSE(again.manager->IsLocked(again.third));
    again.manager->ResetSettings();  // no user file: still quiet
}

TEST_F(BarManagerFixture, ALockedBarThatNoLongerExistsIsSkipped)
{
    Form form(QStringLiteral("fmX"), QStringLiteral("M"));
    form.manager->FinalizeCreation();
    TTbIniFile ini;
    // The unknown Toolbar_9 stands first, so a loader that gave up at the first missing bar would
    // leave Toolbar_2 unlocked. Toolbar_1 is not listed and has to stay unlocked.
    ini.WriteString(QStringLiteral("VantropeTillbayInternalSettings"),
        QStringLiteral("ListOfLockedBars"), QStringLiteral("Toolbar_9,Toolbar_2"));
    ini.SaveToFile(form.manager->SettingFileName(), TIniEncoding::Ansi, TIniLayout::WindowsProfile);
    // Loaded by hand, because FinalizeCreation ran before this file was written.
    form.manager->LoadFromIni(form.manager->SettingFileName());
    EXPECT_TRUE(form.manager->IsLocked(form.third));
    EXPECT_FALSE(form.manager->IsLocked(form.second));
}

TEST_F(BarManagerFixture, TheServicingMenuOffersWhatTheBarAllows)
{
    Form form(QStringLiteral("fmX"), QStringLiteral("M"));
    form.manager->FinalizeCreation();
    // Lists the menu's items in order, separators left out, with "*" after a checked one, so a
    // single comparison covers presence, order and check marks.
    const auto names = [&](QToolBar* bar) {
        QStringList list;
        for (QAction* action : form.manager->ServicingMenu(bar)->actions()) {
            if (!action->isSeparator())
                list.append(
                    action->objectName() + (action->isChecked() ? QStringLiteral("*") : QString()));
        }
        return list.join(QLatin1Char(' '));
    };
    // Only top and bottom are allowed, so the left and right align items have to be missing.
    form.second->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    EXPECT_EQ(names(form.second),
        QStringLiteral("BarButtonLargeIcons BarButtonAlignToTop BarButtonAlignToBottom "
                       "BarButtonLockTheToolBar BarButtonLockAllToolBars"));
    for (QToolBar* bar : form.manager->Bars())
        form.manager->LockBar(bar);
    // A locked bar may dock nowhere, so no align item is offered.
    EXPECT_EQ(names(form.second),
        QStringLiteral("BarButtonLargeIcons BarButtonLockTheToolBar* BarButtonLockAllToolBars*"));
    // The first item is the large icons switch. It is triggered from the second bar's menu but
    // checked on the third, as the icon size belongs to the whole manager.
    form.manager->ServicingMenu(form.second)->actions().first()->trigger();
    EXPECT_TRUE(form.manager->LargeIcons());
    EXPECT_EQ(form.third->iconSize(), QSize(32, 32));
}

TEST_F(BarManagerFixture, RestoringTheDefaultLayoutResetsEveryManager)
{
    Form products(QStringLiteral("fmProducts"), QStringLiteral("M"));
    Form orders(QStringLiteral("fmOrders"), QStringLiteral("M"));
    for (Form* form : {&products, &orders}) {
        form->manager->FinalizeCreation();
        form->manager->LockBar(form->second);
        form->manager->SaveSettings();
        // Checked before the reset, so a manager that never registered fails here and not as an
        // unexplained leftover file below.
        EXPECT_TRUE(TTbBarManagerSupervisor::Instance().Managers().contains(form->manager));
    }
    // One call has to do both for each form: remove the user's file and unlock the bars of the
    // window that is still open.
    TTbBarManagerSupervisor::Instance().ResetAll();
    for (Form* form : {&products, &orders}) {
        EXPECT_FALSE(QFile::exists(form->manager->SettingFileName()));
        EXPECT_FALSE(form->manager->IsLocked(form->second));
    }
}

}  // namespace
}  // namespace tb::test
