// The connecting splash (nested captions, popups, the start splash fed by
// it), the start splash's schedule and the shop splash's progress line.

#include "AppTestSupport.h"

#include "app/ConnectionSplash.h"
#include "app/PopupTrackState.h"
#include "app/SplashOpenCart.h"
#include "app/UiClock.h"
#include "support/WaitUntil.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include <atomic>

namespace tb {

namespace {

// Shows and hides the connecting splash and the start splash through their static calls and
// compares captions, visibility, timer intervals and label text. Both splashes outlive the call
// that opens them, so the fixture registers the start splash's class before each test and takes
// down leftover captions and windows after it. Captions go onto a stack in the connecting splash
// and are passed on to a visible start splash. Hiding the start splash only starts its timer; the
// window goes later, when the event loop turns.
class SplashTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        TfmSplashOpenCart::Register();
    }
    void TearDown() override
    {
        // HideSplash returns true for each caption it takes off and false once there is none, so
        // this also empties a stack that a failed assertion left behind.
        while (TfmConnectionSplash::HideSplash()) { }
        if (TfmSplash* splash = TfmSplash::Instance()) {
            TfmSplash::HideSplash(true, -1);
            // The forced hide has only started the timer. An interval of 0 makes it fire on the
            // next turn of the event loop, which Spin provides.
            splash->tSplash.setInterval(0);
            Spin(30);
        }
        // Qt holds back objects given to deleteLater until control is back in a suitable event
        // loop. Sending these events by hand frees the windows before the base fixture is taken
        // down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppTest::TearDown();
    }
};

TEST_F(SplashTest, NestedCaptionsPushAndPop)
{
    EXPECT_FALSE(TfmConnectionSplash::HideSplash()) << "a hide without a show changes nothing";
    EXPECT_FALSE(TfmConnectionSplash::SplashVisible());

    EXPECT_TRUE(TfmConnectionSplash::ShowSplash(QStringLiteral("Connecting to shop")));
    EXPECT_TRUE(TfmConnectionSplash::ShowSplash(QStringLiteral("Reading languages")));
    ASSERT_NE(TfmConnectionSplash::Form(), nullptr);
    EXPECT_EQ(TfmConnectionSplash::Form()->Caption(), QStringLiteral("Reading languages"));
    // True means that a caption was taken off, not that the window closed: the outer caption is
    // still on the stack and comes back into view.
    EXPECT_TRUE(TfmConnectionSplash::HideSplash());
    EXPECT_TRUE(TfmConnectionSplash::SplashVisible()) << "one caption left";
    EXPECT_EQ(TfmConnectionSplash::Form()->Caption(), QStringLiteral("Connecting to shop"));
    EXPECT_TRUE(TfmConnectionSplash::HideSplash());
    EXPECT_FALSE(TfmConnectionSplash::SplashVisible());
    EXPECT_EQ(TfmConnectionSplash::CaptionCount(), 0);
}

TEST_F(SplashTest, WindowFadesInAndAnimates)
{
    TfmConnectionSplash::ShowSplash(QStringLiteral("Connecting"));
    TfmConnectionSplashForm* form = TfmConnectionSplash::Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->size(), QSize(489, 59));
    EXPECT_EQ(form->BlendValue(), 1);
    // Step is called directly, so the result depends on no real timer. The blend value must climb
    // from 1 to 255 within 60 steps and stop there. The 17 frames go round three times (51 steps)
    // and nine steps further, giving index 9.
    for (int i = 0; i < 60; ++i)
        form->Step();
    EXPECT_EQ(form->BlendValue(), 255);
    EXPECT_EQ(form->FrameIndex(), 60 % 17);
}

TEST_F(SplashTest, OpenPopupMenuKeepsTheCaptionButShowsNothing)
{
    QWidget window;
    auto* menu = new QMenu(&window);
    menu->addAction(QStringLiteral("Copy"));
    // The first menu is already a child of the window when the hook is set. The second is made
    // later and is given the hook itself.
    TdxPopupTrackState::SetdxPopupsHook(&window);
    window.show();
    menu->popup(QPoint(10, 10));
    EXPECT_EQ(TdxPopupTrackState::ActivePopupCount(), 1);
    auto* second = new QMenu(&window);
    TdxPopupTrackState::SetdxPopupsHook(second);
    second->addAction(QStringLiteral("Paste"));
    second->popup(QPoint(20, 20));
    EXPECT_EQ(TdxPopupTrackState::ActivePopupCount(), 2);
    second->hide();
    EXPECT_EQ(TdxPopupTrackState::ActivePopupCount(), 1);

    // ShowSplash still returns true and counts the caption, although an open popup keeps the
    // window away. Callers can therefore pair each show with a hide without asking whether
    // anything was visible.
    EXPECT_TRUE(TfmConnectionSplash::ShowSplash(QStringLiteral("Refreshing")));
    EXPECT_FALSE(TfmConnectionSplash::SplashVisible());
    EXPECT_EQ(TfmConnectionSplash::CaptionCount(), 1);
    EXPECT_TRUE(TfmConnectionSplash::HideSplash()) << "the matching hide balances it";
    EXPECT_EQ(TfmConnectionSplash::CaptionCount(), 0);
    menu->hide();
    TdxPopupTrackState::CleardxPopupsHook(&window);
    EXPECT_EQ(TdxPopupTrackState::ActivePopupCount(), 0);
}

TEST_F(SplashTest, StartSplashShowsTheConnectingStatusWithItsPercentage)
{
    ASSERT_TRUE(TfmSplash::ShowSplash(-1, false));
    auto* splash = qobject_cast<TfmSplashOpenCart*>(TfmSplash::Instance());
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->size(), QSize(499, 298));
    EXPECT_EQ(splash->lbVersion()->pos(), QPoint(43, 132));
    EXPECT_EQ(splash->lSiteLink()->pos(), QPoint(43, 188));
    EXPECT_TRUE(splash->lbVersion()->text().startsWith(QStringLiteral("Version: ")));

    TfmConnectionSplash::ShowSplash(QStringLiteral("Connecting to demo shop"));
    ASSERT_NE(splash->ProgressLabel(), nullptr);
    EXPECT_EQ(splash->ProgressLabel()->text(), QStringLiteral("Connecting to demo shop (0%)"));
    // This changes the label's text and percentage but not the caption on the stack. That is why
    // the hide further down brings back "Connecting to demo shop" and not "Reading settings",
    // while the 40% stays.
    TfmConnectionSplash::UpdateProgress(QStringLiteral("Reading settings"), 40);
    EXPECT_EQ(splash->ProgressLabel()->text(), QStringLiteral("Reading settings (40%)"));
    // The label keeps 5 pixels free on the left and right of the 499 pixel wide window, so it is
    // 489 wide.
    EXPECT_EQ(splash->ProgressLabel()->geometry(), QRect(5, 5, 499 - 10, 15));
    // A nested caption reaches the start splash too; its hide gives the outer one back.
    TfmConnectionSplash::ShowSplash(QStringLiteral("Restoring the sample shop..."));
    EXPECT_EQ(
        splash->ProgressLabel()->text(), QStringLiteral("Restoring the sample shop... (40%)"));
    TfmConnectionSplash::HideSplash();
    EXPECT_EQ(splash->ProgressLabel()->text(), QStringLiteral("Connecting to demo shop (40%)"));
    SaveScreenshot(splash, QStringLiteral("start-splash"));
    if (TfmConnectionSplashForm* form = TfmConnectionSplash::Form())
        SaveScreenshot(form, QStringLiteral("connecting-splash"));

    // A plain hide leaves the instance alive, so its label can still be read to show that the next
    // caption did not arrive.
    splash->hide();
    TfmConnectionSplash::UpdateCaption(QStringLiteral("After the splash"));
    EXPECT_EQ(splash->ProgressLabel()->text(), QStringLiteral("Connecting to demo shop (40%)"))
        << "a hidden start splash gets no more captions";
}

// Uses a clock moved by hand, so waits of seconds cost no real time and the intervals come out
// exact.
TEST_F(SplashTest, HideScheduleHonoursTheMinimumTime)
{
    tb::TManualClock clock;
    struct Case {
        const char* Name;
        int MinTime;
        bool UserCanClose;
        quint64 WaitBeforeHide;
        bool Force;
        int CloseAfter;
        int Interval;
    };
    // The default minimum of 4000 ms less the 1000 already shown leaves 3000. A delay of 5000
    // outlasts the 2000 minimum and gives 6000. A forced hide ignores both the 60 s minimum and
    // the 12345 delay and gives 10. With the minimum already over, the interval is still 1000 and
    // not 0.
    const Case cases[] = {
        {"default 4 s, hidden after 1 s", -1, false, 1000, false, -1, 3000},
        {"delay longer than the minimum", 2, true, 0, false, 5000, 6000},
        {"forced", 60, true, 0, true, 12345, 10},
        {"minimum over", 1, false, 5000, false, -1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The test does not spin between the cases, so the window of the case before is still
        // there and has to take over the new times.
        ASSERT_TRUE(TfmSplash::ShowSplash(c.MinTime, c.UserCanClose));
        clock.Advance(c.WaitBeforeHide);
        ASSERT_TRUE(TfmSplash::HideSplash(c.Force, c.CloseAfter));
        EXPECT_TRUE(TfmSplash::Instance()->tSplash.isActive());
        EXPECT_EQ(TfmSplash::Instance()->tSplash.interval(), c.Interval);
    }
    // QPointer turns null when its object is destroyed, which tells a freed window from one that
    // is merely no longer the current instance.
    QPointer<TfmSplash> splash = TfmSplash::Instance();
    splash->tSplash.setInterval(1);
    Spin(30);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TfmSplash::Instance(), nullptr);
    EXPECT_TRUE(splash.isNull()) << "freed after its timer event";
    EXPECT_TRUE(TfmSplash::HideSplash(false, -1)) << "no window: true, nothing to do";
    EXPECT_FALSE(TfmSplash::RefreshSplash());
}

TEST_F(SplashTest, EscapeClosesOnlyWhenTheUserMayCloseAndAboutWaitsForTheStartSplash)
{
    ASSERT_TRUE(TfmSplash::ShowSplash(-1, false));
    TfmSplash* splash = TfmSplash::Instance();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(splash, &esc);
    // Escape was sent to a splash the user may not close, so no closing timer may start.
    EXPECT_FALSE(splash->tSplash.isActive());
    splash->ShowAbout();  // the start splash is on screen: nothing
    // 4 is the default that the -1 above stands for; ShowAbout must not have replaced it.
    EXPECT_EQ(splash->MinShowTime(), 4);

    // The second show reuses the window, so the earlier pointer stays valid. Escape then closes
    // with the same 10 ms as a forced hide, in spite of the 60 s minimum.
    ASSERT_TRUE(TfmSplash::ShowSplash(60, true));
    QApplication::sendEvent(splash, &esc);
    EXPECT_TRUE(splash->tSplash.isActive());
    EXPECT_EQ(splash->tSplash.interval(), 10);
}

TEST_F(SplashTest, BlockingWorkRunsOnAWorkerWhileTheSplashTurnsTheEventLoop)
{
    // The two atomics are shared between the worker and the GUI thread. sawSplash needs no such
    // care, because only the GUI thread touches it.
    std::atomic<bool> onWorker{false};
    std::atomic<bool> release{false};
    const Qt::HANDLE gui = QThread::currentThreadId();
    bool sawSplash = false;
    // This timer belongs to the GUI thread and fires only if RunWithSplash keeps the event loop
    // turning. The work waits for the release set here, so the splash is looked at while the work
    // is still running.
    QTimer::singleShot(20, [&] {
        sawSplash = TfmConnectionSplash::SplashVisible();
        release = true;
    });
    TfmConnectionSplash::RunWithSplash(QStringLiteral("Connecting"), [&] {
        onWorker = QThread::currentThreadId() != gui;
        test::WaitUntil([&] { return release.load(); });
    });
    EXPECT_TRUE(onWorker);
    EXPECT_TRUE(sawSplash) << "the GUI thread turned while the work ran";
    EXPECT_FALSE(TfmConnectionSplash::SplashVisible());
    // An exception thrown by the work has to reach the caller, and the caption must come off the
    // stack on that path as well.
    EXPECT_THROW(TfmConnectionSplash::RunWithSplash(QStringLiteral("Failing"),
                     [] { throw std::runtime_error("lost connection"); }),
        std::runtime_error);
    EXPECT_EQ(TfmConnectionSplash::CaptionCount(), 0);
}

}  // namespace

}  // namespace tb
