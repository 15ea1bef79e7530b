// Balloon hints outside silent mode: where they point (a control, a
// toolbar item), the highlight that goes with them, and what closes them
// all (a key, a mouse press, the end of a modal window).

#include "AppTestSupport.h"

#include "app/BalloonHint.h"
#include "app/DialogBase.h"
#include "app/HighlightControl.h"
#include "app/MessageDialogs.h"

#include <QtGui/QAction>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Checks balloon hints on a small visible window that holds a toolbar and a line edit. SetUp
// builds the window for each test, the test opens hints through the ShowHint functions, and the
// results are read back from two process-wide lists: THintController for the open hints and
// THighlightControlList for the frames drawn with them. Both lists outlive a single test, so
// TearDown empties them before the base class drops the services.
class BalloonHintTest : public AppTest {
protected:
    void SetUp() override
    {
        // The base class goes first, so that settings, services and logs are in place before a
        // window is shown or a hint is opened.
        AppTest::SetUp();
        Window.resize(400, 300);
        auto* layout = new QVBoxLayout(&Window);
        Bar = new QToolBar(&Window);
        Save = Bar->addAction(QStringLiteral("Save"));
        Bar->addAction(QStringLiteral("Print"));
        layout->addWidget(Bar);
        Edit = new QLineEdit(&Window);
        layout->addWidget(Edit);
        layout->addStretch(1);
        Window.show();
        // Handles the show and layout events now; the tests compare screen positions, which must
        // be settled before a hint is placed.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window and its controls are members and still alive here, so hints and frames go
        // before the controls they refer to.
        THintController::Instance().CloseAll();
        THighlightControlList::FreeAllHighlightControl();
        // Delivers pending deleteLater requests at once, as no event loop is running to do it;
        // otherwise such objects could outlast the services.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppTest::TearDown();
    }
    // Gives the hint only when exactly one is open. None or several give nullptr, so a null check
    // in a test also catches a leftover or doubled hint.
    static TBalloonHint* OnlyHint()
    {
        const auto hints = THintController::Instance().OpenHints();
        return hints.size() == 1 ? hints.first() : nullptr;
    }

    QWidget Window;
    // Bar, Save and Edit are owned through Window's object tree and must not be deleted
    // separately.
    QToolBar* Bar = nullptr;
    QAction* Save = nullptr;
    QLineEdit* Edit = nullptr;
};

TEST_F(BalloonHintTest, HintPointsAtItsControlAndHighlightsAndFocusesIt)
{
    int closed = 0;
    ShowHintWarning(
        Edit, QStringLiteral("Name"), QStringLiteral("Please enter a name"), true, 5,
        [&closed] { ++closed; }, true);
    TBalloonHint* hint = OnlyHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->Header(), QStringLiteral("Name"));
    EXPECT_EQ(hint->Text(), QStringLiteral("Please enter a name"));
    const QRect control(Edit->mapToGlobal(QPoint(0, 0)), Edit->size());
    // QRect::bottom() is top + height - 1, so the row below needs the + 1: a control at y 100 with
    // height 24 has bottom 123 and the hint at 124.
    EXPECT_EQ(hint->y(), control.bottom() + 1) << "just below the control";
    const auto highlights = THighlightControlList::Instance().Items();
    ASSERT_EQ(highlights.size(), 1);
    EXPECT_EQ(highlights.first()->Control(), Edit);
    EXPECT_EQ(QApplication::focusWidget(), Edit);

    auto* close = hint->findChild<QWidget*>(QStringLiteral("CloseButton"));
    ASSERT_NE(close, nullptr);
    // Called by name, so the button's class need not be known here. On the same thread this is a
    // direct call, so the callback has already run when the count is checked.
    QMetaObject::invokeMethod(close, "click");
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(THintController::Instance().OpenHints().isEmpty());
}

TEST_F(BalloonHintTest, ToolbarItemHintPointsAtItsButtonAndFramesItOnTheToolbar)
{
    // An action has no geometry of its own; the position comes from the button that the toolbar
    // made for it.
    QWidget* button = Bar->widgetForAction(Save);
    ASSERT_NE(button, nullptr);
    ShowHintCustom(Save, QStringLiteral("Save"), QStringLiteral("Your changes are not saved"),
        TJvDesktopAlertIcon::Information, true);
    TBalloonHint* hint = OnlyHint();
    ASSERT_NE(hint, nullptr);
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    EXPECT_EQ(hint->y(), anchor.bottom() + 1);
    // The hint starts 16 pixels left of the button's middle but not left of 0: left 100 and width
    // 40 give 104, left 0 and width 20 give 0 instead of -6.
    EXPECT_EQ(hint->x(), std::max(0, anchor.left() + anchor.width() / 2 - 16));
    const auto highlights = THighlightControlList::Instance().Items();
    ASSERT_EQ(highlights.size(), 1);
    EXPECT_EQ(highlights.first()->Control(), Bar) << "the frame is drawn on the toolbar";
    // geometry() is relative to the parent, here the toolbar, which matches the highlighted
    // control; the anchor above is in screen coordinates.
    EXPECT_EQ(highlights.first()->Rect(), button->geometry());

    THintController::Instance().CloseAll();
    QAction loose(QStringLiteral("Not on a toolbar"));
    ShowHintCustom(
        &loose, QStringLiteral("H"), QStringLiteral("T"), TJvDesktopAlertIcon::Warning, true);
    EXPECT_NE(OnlyHint(), nullptr) << "shown without an anchor";
    // The count stays at the one frame from the Save hint, so the action without a button added
    // none.
    EXPECT_EQ(THighlightControlList::Instance().Items().size(), 1) << "and nothing framed";
}

TEST_F(BalloonHintTest, KeysMousePressesAndTheEndOfAModalWindowCloseAllHints)
{
    struct Case {
        const char* Name;
        std::function<void(QWidget*)> Close;
    };
    const Case cases[] = {
        {"a key",
            [](QWidget* AWindow) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
                QApplication::sendEvent(AWindow, &key);
            }},
        {"a mouse press",
            [](QWidget* AWindow) {
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                    Qt::RightButton, Qt::RightButton, Qt::NoModifier);
                QApplication::sendEvent(AWindow, &press);
            }},
        {"a modal box ends",
            [](QWidget*) {
                QDialog box;
                // Set before exec(), which blocks; the timer fires inside the box's own event loop
                // and ends it.
                QTimer::singleShot(20, &box, &QDialog::accept);
                box.exec();
            }},
        {"a dialog kept on screen by its caller ends",
            [](QWidget*) {
                TfmDialogBase dialog;
                QTimer::singleShot(20, &dialog, [&dialog] { dialog.bbOk()->click(); });
                // Returns after the OK click while the dialog stays visible, so both hints must
                // survive until CloseMod().
                dialog.ExecuteModWithoutClose();
                EXPECT_EQ(THintController::Instance().OpenHints().size(), 2)
                    << "still up while the dialog stays";
                dialog.CloseMod();
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ShowHintInformation(Edit, QStringLiteral("One"), QStringLiteral("first"));
        ShowHintInformation(Edit, QStringLiteral("Two"), QStringLiteral("second"));
        ASSERT_EQ(THintController::Instance().OpenHints().size(), 2);
        c.Close(&Window);
        EXPECT_TRUE(THintController::Instance().OpenHints().isEmpty());
    }

    // A box that is not modal closing leaves them.
    ShowHintInformation(Edit, QStringLiteral("One"), QStringLiteral("first"));
    QWidget tool(nullptr, Qt::Tool);
    tool.show();
    tool.hide();
    EXPECT_EQ(THintController::Instance().OpenHints().size(), 1);
}

}  // namespace

}  // namespace tb
