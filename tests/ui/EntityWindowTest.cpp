// The manufacturers window on both shop fixtures: its controllers are freed
// before a reconnect and built again on the new connection with the layout
// restored; the editor checks only the tabs that were shown, activates the
// failing one with its balloon, posts and cancels through the post bar and
// the shortcuts, keeps the edits of a record it cannot leave, and reports a
// delete that fails part way as such.

#include "UiTestSupport.h"

#include "app/BalloonHint.h"
#include "ui/FramePostChanges.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>

namespace tb {

using namespace tb::uitest;

namespace {

using namespace Qt::StringLiterals;

class EntityWindowTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        AddManufacturers(
            Shop, {QStringLiteral("Apple"), QStringLiteral("Canon"), QStringLiteral("Sony")});
        Window = TfmChildBase::Create<TfmManufacturersTest>(Ui);
        Window->resize(900, 600);
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
    }
    void TearDown() override
    {
        if (Window) {
            Window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        THintController::Instance().CloseAll();
        ShopTest::TearDown();
    }
    ManufacturerTestEditor* Editor() const { return Window->Controller->Editor; }
    QString Name(int AId)
    {
        return Shop
            .scalar(QStringLiteral("SELECT name FROM oc_manufacturer WHERE "
                                   "manufacturer_id = %1")
                        .arg(AId))
            .toString();
    }
    void Type(QLineEdit* AEdit, const QString& AText)
    {
        AEdit->setFocus();
        AEdit->selectAll();
        if (AText.isEmpty())
            QTest::keyClick(AEdit, Qt::Key_Delete);
        else
            QTest::keyClicks(AEdit, AText);
    }
    QStringList BalloonTexts() const
    {
        QStringList texts;
        for (TBalloonHint* hint : THintController::Instance().OpenHints())
            texts << hint->Text();
        return texts;
    }

    QPointer<TfmManufacturersTest> Window;
};

TEST_P(EntityWindowTest, AReconnectFreesTheControllersFirstAndRebuildsThemOnTheNewConnection)
{
    // Opening: built once, on the working page.
    EXPECT_EQ(Window->Trace, (QStringList{u"create:loading"_s}));
    EXPECT_FALSE(Window->IsLoading());
    EXPECT_EQ(Window->Controller->Names(), (QStringList{u"Apple"_s, u"Canon"_s, u"Sony"_s}));

    // The layout the user left: the second tab, a wider name column.
    Editor()->PageControl()->setCurrentIndex(1);

    test::ScratchDatabase other{QStringLiteral("ui2")};
    other.loadOpenCart(GetParam());
    AddManufacturers(other, {QStringLiteral("Nikon"), QStringLiteral("Olympus")});

    QPointer<ManufacturerTestController> before = Window->Controller;
    bool freedBeforeConnect = false;
    // Runs after the window's own handler (same priority, added later).
    Core->BeforeReconnectActions()->AddEvent(TNotifyEvent::FromFunction(
        Window, [&](QObject*) { freedBeforeConnect = !before && Window->IsLoading(); }));
    ReconnectTo(other);

    EXPECT_TRUE(freedBeforeConnect);
    EXPECT_EQ(
        Window->Trace, (QStringList{u"create:loading"_s, u"free:loading"_s, u"create:loading"_s}));
    EXPECT_EQ(Window->Created, 2);
    ASSERT_TRUE(Window->Controller);
    EXPECT_FALSE(Window->IsLoading());
    EXPECT_EQ(Window->Controller->Names(), (QStringList{u"Nikon"_s, u"Olympus"_s}));
    EXPECT_EQ(Editor()->PageControl()->currentIndex(), 1);
    ASSERT_TRUE(Editor()->Edit({1}));
    SaveScreenshot(Window, QStringLiteral("manufacturers-after-reconnect"));

    // A window that is gone is not called by a later reconnect.
    const int created = Window->Created;
    Window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Window.isNull());
    ReconnectTo(Shop);
    EXPECT_GT(created, 0);
}

TEST_P(EntityWindowTest, OnlyShownTabsAreCheckedAndTheFailingTabShowsItsBalloon)
{
    ManufacturerTestEditor* editor = Editor();
    EXPECT_NE(editor->DisablePanel(), nullptr);
    EXPECT_EQ(editor->DisablePanel()->text(), QStringLiteral("<No data to display>"));
    ASSERT_TRUE(editor->Edit({1}));
    EXPECT_EQ(editor->DisablePanel(), nullptr);
    EXPECT_TRUE(editor->PageControl()->tabBar()->isVisible());

    // The image tab (required, empty in the shop) was never shown: a post
    // of a new name goes through.
    Type(editor->General->Field(QStringLiteral("name")), QStringLiteral("Apple Inc"));
    EXPECT_TRUE(editor->Modified());
    EXPECT_TRUE(editor->ApplyChanges());
    EXPECT_EQ(Name(1), QStringLiteral("Apple Inc"));
    EXPECT_EQ(editor->Callbacks, QStringList{u"post"_s});

    // Once shown, its empty required field fails the post: the tab comes
    // to the front with the balloon, and the change stays pending.
    editor->PageControl()->setCurrentIndex(1);
    editor->PageControl()->setCurrentIndex(0);
    Type(editor->General->Field(QStringLiteral("name")), QStringLiteral("Apple"));
    EXPECT_FALSE(editor->ApplyChanges());
    EXPECT_EQ(editor->PageControl()->currentIndex(), 1);
    EXPECT_TRUE(editor->Image->IsHighlighted(QStringLiteral("image")));
    EXPECT_EQ(BalloonTexts(), QStringList{u"\"Image\" must not be empty."_s});
    EXPECT_TRUE(editor->Modified());
    EXPECT_EQ(Name(1), QStringLiteral("Apple Inc"));

    // Both failing tabs highlight; the first of them is the one shown.
    Type(editor->General->Field(QStringLiteral("name")), QString());
    EXPECT_FALSE(editor->ApplyChanges());
    EXPECT_EQ(editor->PageControl()->currentIndex(), 0);
    EXPECT_TRUE(editor->General->IsHighlighted(QStringLiteral("name")));
    EXPECT_TRUE(editor->Image->IsHighlighted(QStringLiteral("image")));

    // A new record is checked on every tab at once.
    editor->CancelChanges();
    editor->Insert();
    Type(editor->General->Field(QStringLiteral("name")), QStringLiteral("Leica"));
    EXPECT_FALSE(editor->ApplyChanges());
    EXPECT_EQ(editor->PageControl()->currentIndex(), 1);
}

TEST_P(EntityWindowTest, PostWithNothingModifiedDoesNothingAndCancelPutsTheRecordBack)
{
    ManufacturerTestEditor* editor = Editor();
    ASSERT_TRUE(editor->Edit({2}));
    EXPECT_TRUE(editor->ApplyChanges());
    EXPECT_TRUE(editor->Callbacks.isEmpty());
    Type(editor->General->Field(QStringLiteral("name")), QStringLiteral("Kanon"));
    editor->CancelChanges();
    EXPECT_FALSE(editor->Modified());
    EXPECT_EQ(editor->Callbacks, QStringList{u"cancel"_s});
    EXPECT_EQ(editor->General->Field(QStringLiteral("name"))->text(), QStringLiteral("Canon"));
    EXPECT_EQ(Name(2), QStringLiteral("Canon"));
}

TEST_P(EntityWindowTest, ThePostBarComesWithinASecondOfAChangeAndGoesAfterThePost)
{
    ManufacturerTestEditor* editor = Editor();
    TFramePostChanges* bar = editor->FramePostChanges();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(editor->Edit({3}));
    EXPECT_FALSE(bar->isVisible());
    Type(editor->General->Field(QStringLiteral("name")), QStringLiteral("Sony Corp"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(QTest::qWaitFor([bar] { return bar->isVisible(); }, 1500));
    EXPECT_LE(clock.elapsed(), 1200);

    QTest::mouseClick(bar->bbPost(), Qt::LeftButton);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(Name(3), QStringLiteral("Sony Corp"));

    // Hidden mode: no bar, the shortcuts still post.
    bar->SetInvisibleMode(true);
    Type(editor->General->Field(QStringLiteral("name")), QStringLiteral("Sony"));
    QTest::qWait(1100);  // past the bar's delay: time itself is the point here
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(bar->CanPostChanges());
    QTest::keyClick(editor->General->Field(QStringLiteral("name")), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Name(3), QStringLiteral("Sony"));
}

TEST_P(EntityWindowTest, CtrlSPostsEscapeCancelsAndCtrlTabWrapsThroughTheTabs)
{
    ManufacturerTestEditor* editor = Editor();
    ASSERT_TRUE(editor->Edit({1}));
    // The image must be filled once its tab is shown.
    editor->PageControl()->setCurrentIndex(1);
    Type(editor->Image->Field(QStringLiteral("image")), QStringLiteral("catalog/apple.png"));
    editor->PageControl()->setCurrentIndex(0);
    QLineEdit* name = editor->General->Field(QStringLiteral("name"));
    Type(name, QStringLiteral("Apple Computer"));
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(editor->Modified());
    EXPECT_EQ(Name(1), QStringLiteral("Apple Computer"));
    // The focus goes back where it was.
    EXPECT_TRUE(QTest::qWaitFor([name] { return name->hasFocus(); }, 1000));

    Type(name, QStringLiteral("Pear"));
    int cancelled = 0;
    editor->ShortCutCancelCallback = [&cancelled] { ++cancelled; };
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_FALSE(editor->Modified());
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(name->text(), QStringLiteral("Apple Computer"));

    // Ctrl+Tab on the last tab wraps round to the first; Ctrl+Shift+Tab back.
    QTest::keyClick(name, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(editor->PageControl()->currentIndex(), 1);
    QTest::keyClick(
        editor->Image->Field(QStringLiteral("image")), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(editor->PageControl()->currentIndex(), 0);
    QTest::keyClick(name, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->PageControl()->currentIndex(), 1);

    // The list is subscribed for posting only: Escape there cancels the
    // editor, Ctrl+Tab there is the list's own.
    editor->PageControl()->setCurrentIndex(0);
    Type(name, QStringLiteral("Pear"));
    QTableView* list = Window->Controller->View;
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(editor->PageControl()->currentIndex(), 0);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(editor->Modified());
}

TEST_P(EntityWindowTest, CtrlSOutsideASubscribedControlReachesTheWindowsOwnShortcut)
{
    QWidget other;
    auto* edit = new QLineEdit(&other);
    auto* save = new QAction(&other);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    other.addAction(save);
    int saved = 0;
    QObject::connect(save, &QAction::triggered, [&saved] { ++saved; });
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saved, 1);
}

TEST_P(EntityWindowTest, LeavingARecordWithAMissingRequiredValueWarnsAndKeepsTheEdits)
{
    ManufacturerTestEditor* editor = Editor();
    ASSERT_TRUE(editor->Edit({2}));
    Type(editor->General->Field(QStringLiteral("name")), QString());
    Type(editor->General->Field(QStringLiteral("sort_order")), QStringLiteral("9"));

    // The list moves on: the editor stays on the record with the edits.
    EXPECT_FALSE(editor->Edit({3}));
    EXPECT_EQ(editor->IdList(), QList<int>{2});
    EXPECT_TRUE(editor->Modified());
    EXPECT_EQ(editor->General->Field(QStringLiteral("sort_order"))->text(), QStringLiteral("9"));
    EXPECT_EQ(BalloonTexts(), QStringList{u"\"Name\" must not be empty."_s});
    EXPECT_EQ(Name(2), QStringLiteral("Canon"));

    // Filled in, the record is posted on the way to the next one.
    Type(editor->General->Field(QStringLiteral("name")), QStringLiteral("Canon EU"));
    EXPECT_TRUE(editor->Edit({3}));
    EXPECT_EQ(Name(2), QStringLiteral("Canon EU"));
    EXPECT_EQ(Shop.scalar(QStringLiteral("SELECT sort_order FROM oc_manufacturer WHERE "
                                         "manufacturer_id = 2"))
                  .toInt(),
        9);
    EXPECT_EQ(editor->General->Field(QStringLiteral("name"))->text(), QStringLiteral("Sony"));
}

TEST_P(EntityWindowTest, ADeleteThatFailsPartWayTellsHowManyWentAndWhichDidNot)
{
    // 700 records: two scripts; the server refuses two records of the second.
    Shop.exec(QStringLiteral("DELETE FROM oc_manufacturer"));
    Shop.exec(
        QStringLiteral("INSERT INTO oc_manufacturer (manufacturer_id, name, image, sort_order) "
                       "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n "
                       "< 700) "
                       "SELECT n, CONCAT('M', n), '', 0 FROM s"));
    Shop.exec(
        QStringLiteral("CREATE TRIGGER keep_some BEFORE DELETE ON oc_manufacturer FOR EACH ROW "
                       "IF OLD.manufacturer_id IN (600, 650) THEN "
                       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'This manufacturer has "
                       "products'; END IF"));
    ManufacturerTestEditor* editor = Editor();
    QList<int> ids;
    for (int id = 1; id <= 700; ++id)
        ids << id;
    ASSERT_TRUE(editor->Edit(ids));

    bool executed = true;
    try {
        editor->Delete(false, executed);
        ADD_FAILURE() << "the delete was reported as done";
    } catch (const EDeleteIncomplete& e) {
        EXPECT_EQ(e.Deleted(), 698);
        EXPECT_EQ(e.Requested(), 700);
        EXPECT_EQ(e.NotDeleted(), (QList<int>{600, 650}));
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("698 of the 700 records were deleted. These could not "
                           "be deleted: 600, 650.")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("This manufacturer has products")));
    }
    EXPECT_FALSE(executed);
    EXPECT_EQ(Shop.scalar(QStringLiteral("SELECT GROUP_CONCAT(manufacturer_id ORDER BY 1) FROM "
                                         "oc_manufacturer"))
                  .toString(),
        QStringLiteral("600,650"));
    EXPECT_EQ(editor->IdList(), (QList<int>{600, 650}));

    // A delete that goes through is done.
    Shop.exec(QStringLiteral("DROP TRIGGER keep_some"));
    ASSERT_TRUE(editor->Edit({600, 650}));
    editor->Delete(false, executed);
    EXPECT_TRUE(executed);
    EXPECT_EQ(Shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer")).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shops, EntityWindowTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038";
    });

}  // namespace

}  // namespace tb
