/*
 * Shows a small animated wait window for as long as captions are on a stack. The first push
 * creates the window and the last pop removes it; pushes and pops between only change its text, so
 * each ShowSplash needs one HideSplash. Captions, window and registered start splash sit in one
 * shared state. RunWithSplash pairs the two calls around work on a second thread, while a local
 * event loop keeps the animation moving.
 */
#include "app/ConnectionSplash.h"

#include "app/PopupTrackState.h"
#include "app/SplashInterface.h"
#include "platform/widgets/SystemColors.h"

#include <QtCore/QEventLoop>
#include <QtCore/QThread>
#include <QtCore/QtMath>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

#include <algorithm>
#include <exception>

namespace tb {

int TKqThreadedStack::Push(const QString& AValue)
{
    QMutexLocker lock(&FLock);
    FItems.append(AValue);
    // The count is taken under the same lock as the change, so a caller can rely on 1 meaning that
    // its own push was the first.
    return int(FItems.size());
}

int TKqThreadedStack::Pop()
{
    QMutexLocker lock(&FLock);
    // Popping an empty stack changes nothing and returns 0.
    if (!FItems.isEmpty())
        FItems.removeLast();
    return int(FItems.size());
}

QString TKqThreadedStack::Peek() const
{
    QMutexLocker lock(&FLock);
    return FItems.isEmpty() ? QString() : FItems.last();
}

void TKqThreadedStack::Clear()
{
    QMutexLocker lock(&FLock);
    FItems.clear();
}

int TKqThreadedStack::GetCount() const
{
    QMutexLocker lock(&FLock);
    return int(FItems.size());
}

namespace {

struct SplashState {
    TKqThreadedStack Captions;
    // Turns null by itself if the window is destroyed elsewhere. StartSplash is a plain pointer,
    // so its owner must unregister before it goes away.
    QPointer<TfmConnectionSplashForm> Form;
    ISplash* StartSplash = nullptr;
};

SplashState& State()
{
    static SplashState state;
    return state;
}

}  // namespace

TfmConnectionSplashForm::TfmConnectionSplashForm()
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | Qt::WindowDoesNotAcceptFocus),
      FBackground(tb::colors::clInactiveCaption), FTextColor(tb::colors::clWindowText)
{
    setObjectName(QStringLiteral("ConnectingSplashNew"));
    setWindowTitle(QStringLiteral("ConnectingSplashNew"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);
    setWindowOpacity(FBlendValue / 255.0);
    FTimer.setInterval(100);
    connect(&FTimer, &QTimer::timeout, this, &TfmConnectionSplashForm::Step);
    PlaceOnScreen();
    FTimer.start();
}

void TfmConnectionSplashForm::PlaceOnScreen()
{
    // Fallback when there is neither a visible main window nor a screen. In it the window lands at
    // x = (800 - 489) / 2 = 155 and y = (600 - 59) / 2 = 270.
    QRect area(0, 0, 800, 600);
    QMainWindow* main = nullptr;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (auto* m = qobject_cast<QMainWindow*>(window); m && m->isVisible()) {
            main = m;
            break;
        }
    }
    if (main)
        area = QRect(main->mapToGlobal(QPoint(0, 0)), main->size());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    move(area.x() + (area.width() - kWidth) / 2, area.y() + (area.height() - kHeight) / 2);
}

void TfmConnectionSplashForm::SetCaption(const QString& ACaption)
{
    FText = ACaption;
    update();
}

void TfmConnectionSplashForm::BringToTop()
{
    raise();
}

void TfmConnectionSplashForm::Step()
{
    FFrameIndex = (FFrameIndex + 1) % kFrameCount;
    // Fades in from 1 by 5 per step: after 50 steps the value is 251, and the 51st is capped at
    // 255. With the 100 ms timer that takes about five seconds.
    if (FBlendValue < 255) {
        FBlendValue = std::min(255, FBlendValue + 5);
        setWindowOpacity(FBlendValue / 255.0);
    }
    update();
}

void TfmConnectionSplashForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), FBackground);
    // A soft raised edge around the window.
    painter.setPen(tb::colors::clBtnHighlight);
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.setPen(tb::colors::clBtnShadow);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    // The wait animation: a ring of dots, one brighter, moving round.
    constexpr int frame = 40;
    // (59 - 40) / 2 gives 9, so the ring's centre lies at 29, 29 and the text starts at 40 + 18 =
    // 58.
    const int offset = (kHeight - frame) / 2;
    const QPointF centre(offset + frame / 2.0, offset + frame / 2.0);
    for (int i = 0; i < kFrameCount; ++i) {
        // Subtracting a quarter turn puts dot 0 at the top instead of at the right.
        const double angle = 2 * M_PI * i / kFrameCount - M_PI / 2;
        const QPointF dot(centre.x() + 15 * std::cos(angle), centre.y() + 15 * std::sin(angle));
        // Steps since the bright spot passed this dot. Adding kFrameCount keeps the remainder from
        // going negative: at frame 2, dot 5 has age 14. Alpha drops by 30 per step, so age 7 gives
        // 45 and from age 8 on the floor of 40 holds.
        const int age = (FFrameIndex - i + kFrameCount) % kFrameCount;
        QColor c = tb::colors::clHighlight;
        c.setAlpha(std::max(40, 255 - age * 30));
        painter.setPen(Qt::NoPen);
        painter.setBrush(c);
        painter.drawEllipse(dot, 2.5, 2.5);
    }
    const int textLeft = frame + 2 * offset;
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(10);
    f.setBold(true);
    painter.setFont(f);
    painter.setPen(FTextColor);
    painter.drawText(QRect(textLeft, 1, kWidth - textLeft - 2, 58), Qt::AlignCenter, FText);
}

bool TfmConnectionSplash::ShowSplash(const QString& ACaption)
{
    SplashState& s = State();
    // The caption is counted whatever the result, so a false return still needs its HideSplash. A
    // nested call does not create the window, so false here means none is on screen.
    if (s.Captions.Push(ACaption) == 1)
        return ShowStep();
    // A nested caption reaches the start splash too.
    UpdateCaption(ACaption);
    if (s.Form)
        s.Form->BringToTop();
    return bool(s.Form);
}

bool TfmConnectionSplash::ShowStep()
{
    try {
        // A popup menu open now would be covered: the caption is kept (so
        // the matching hide balances it) but nothing is shown.
        if (TdxPopupTrackState::ActivePopupCount() > 0)
            return true;
        SplashState& s = State();
        if (!s.Form) {
            s.Form = new TfmConnectionSplashForm();
            s.Form->show();
        }
        UpdateCaption(s.Captions.Peek());
        s.Form->BringToTop();
        return true;
    } catch (...) {
        return false;
    }
}

bool TfmConnectionSplash::HideSplash()
{
    SplashState& s = State();
    if (s.Captions.GetCount() == 0)
        return false;
    // With "A" and then "B" shown, the first hide brings "A" back and the second removes the
    // window.
    if (s.Captions.Pop() > 0) {
        UpdateCaption(s.Captions.Peek());
        if (s.Form)
            s.Form->BringToTop();
        return bool(s.Form);
    }
    return HideStep();
}

bool TfmConnectionSplash::HideStep()
{
    try {
        SplashState& s = State();
        if (s.Form) {
            s.Form->hide();
            // Deletion waits for the event loop, so events of the window still being handled do
            // not lose their object. Clearing the pointer at once makes SplashVisible report false
            // and lets the next show create a new window.
            s.Form->deleteLater();
            s.Form = nullptr;
        }
        return true;
    } catch (...) {
        return false;
    }
}

void TfmConnectionSplash::UpdateCaption(const QString& ACaption)
{
    SplashState& s = State();
    if (s.Form)
        s.Form->SetCaption(ACaption);
    if (s.StartSplash)
        s.StartSplash->SetText(ACaption);
}

void TfmConnectionSplash::UpdateProgress(const QString& AMessage, int APos)
{
    // The text goes to both windows, the position only to the start splash, as the wait window has
    // no progress display.
    UpdateCaption(AMessage);
    if (ISplash* start = State().StartSplash)
        start->SetProgress(APos);
}

bool TfmConnectionSplash::SplashVisible()
{
    return bool(State().Form);
}

int TfmConnectionSplash::CaptionCount()
{
    return State().Captions.GetCount();
}

QString TfmConnectionSplash::CurrentCaption()
{
    return State().Captions.Peek();
}

TfmConnectionSplashForm* TfmConnectionSplash::Form()
{
    return State().Form;
}

void TfmConnectionSplash::RegisterStartSplash(ISplash* ASplash)
{
    State().StartSplash = ASplash;
}

void TfmConnectionSplash::UnregisterStartSplash(ISplash* ASplash)
{
    // Clears the pointer only for the splash that is registered, so an old one going away late
    // does not cut off its successor.
    if (State().StartSplash == ASplash)
        State().StartSplash = nullptr;
}

void TfmConnectionSplash::RunWithSplash(const QString& ACaption, const std::function<void()>& AWork)
{
    ShowSplash(ACaption);
    std::exception_ptr failure;
    QEventLoop loop;
    // AWork runs outside the GUI thread, so it must not touch widgets. Its exception is caught
    // there, because one leaving the thread function would end the program, and carried back in
    // failure.
    const std::unique_ptr<QThread> worker(QThread::create([&AWork, &failure] {
        try {
            AWork();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // A worker that is already done needs no loop. If it finishes just after this check, its
    // signal is queued to this thread, and the loop handles it and quits.
    if (!worker->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop may also end because the application quits; the work still
    // holds references into this frame, so it is always waited for.
    worker->wait();
    // Comes before the rethrow so that the caption is popped when the work failed too.
    HideSplash();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace tb
