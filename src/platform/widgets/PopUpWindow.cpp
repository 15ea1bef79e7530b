/*
 * Runs a popup through a fixed cycle: Show checks the reopen guard, stores the sender rectangle
 * and starts a timer; ShowNow then fills, places and shows the window; a focus loss or a closing
 * key ends in WindowDeactivate. FRect links the two ends, as it both places the window and tells
 * whether the pointer was on the sender at closing. FDeactivatedByCaller and FHideTickCount carry
 * that result to the next Show.
 */
#include "platform/widgets/PopUpWindow.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace tb {

namespace {

// Counts from 0 at the first call and wraps after about 49.7 days.
quint32 SystemTicks()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return quint32(clock.elapsed());
}

}  // namespace

TTbPopUpWindowBase::TTbPopUpWindowBase(QObject* AOwner)
    : QObject(AOwner), FTickCount(&SystemTicks), FCursorPos([] { return QCursor::pos(); })
{
}

// Defined here because the header only forward-declares QWidget, and unique_ptr needs the full
// type to delete it.
TTbPopUpWindowBase::~TTbPopUpWindowBase() = default;

QWidget* TTbPopUpWindowBase::Window()
{
    if (!FWindow) {
        FWindow = std::make_unique<QWidget>(
            nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        FWindow->setObjectName(QStringLiteral("PopUpWindow"));
        FWindow->installEventFilter(this);
        // Called after FWindow is set, so an InitWindow that calls Window() gets this window and
        // does not recurse.
        InitWindow();
    }
    return FWindow.get();
}

bool TTbPopUpWindowBase::IsVisible()
{
    // Window() creates the window if there is none yet, so even this query can run InitWindow.
    return Window()->isVisible();
}

bool TTbPopUpWindowBase::ShowPending() const
{
    return FTimer && FTimer->isActive();
}

bool TTbPopUpWindowBase::Show(QWidget* AControl)
{
    return Show(AControl->geometry(), AControl->parentWidget());
}

bool TTbPopUpWindowBase::Show(const QRect& ARect, QWidget* AParent)
{
    const QPoint corner = AParent ? AParent->mapToGlobal(ARect.topLeft()) : FCursorPos();
    return Show(QRect(corner, ARect.size()));
}

bool TTbPopUpWindowBase::Show(const QRect& AScreenRect)
{
    // The click on the sender that took the focus away must not reopen it.
    if (FDeactivatedByCaller && FTickCount() - FHideTickCount < quint32(ReopenGuardMs))
        return false;
    FRect = AScreenRect;
    if (!FTimer) {
        FTimer = new QTimer(this);
        FTimer->setSingleShot(true);
        FTimer->setInterval(ShowDelayMs);
        connect(FTimer, &QTimer::timeout, this, &TTbPopUpWindowBase::ShowNow);
    }
    // Restarts a waiting timer, so of several quick calls the last rectangle counts and the window
    // shows once.
    FTimer->start();
    return true;
}

void TTbPopUpWindowBase::ShowNow()
{
    try {
        if (OnBeforeShowEvent)
            OnBeforeShowEvent(this);
        QWidget* window = Window();
        // Must come before CalculatePosition, which reads the window's width and height.
        PrepareWindow();
        int left = 0;
        int top = 0;
        CalculatePosition(left, top);
        window->move(left, top);
        OnBeforeShow();
        FDeactivatedByCaller = false;
        window->show();
        window->raise();
        window->activateWindow();
        OnAfterShow();
    } catch (...) {
        // A window that cannot be filled stays hidden; the caller goes on.
    }
}

void TTbPopUpWindowBase::Hide()
{
    if (!FWindow || !FWindow->isVisible())
        return;
    OnBeforeHide();
    FWindow->hide();
    if (OnAfterHideEvent)
        OnAfterHideEvent(this);
    FHideTickCount = FTickCount();
}

void TTbPopUpWindowBase::WindowDeactivate()
{
    Hide();
    // Set after Hide has stored the tick. A plain Hide leaves the flag as it is, and ShowNow
    // clears it at each showing.
    FDeactivatedByCaller = FRect.contains(FCursorPos());
}

QRect TTbPopUpWindowBase::WorkArea() const
{
    if (FWorkArea)
        return FWorkArea();
    QScreen* screen = QGuiApplication::screenAt(FRect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void TTbPopUpWindowBase::CalculatePosition(int& ALeft, int& ATop)
{
    const QWidget* window = FWindow.get();
    const QRect area = WorkArea();
    ALeft = FRect.left();
    ATop = FRect.top();
    // Below the sender if it fits, otherwise above. In an area 1080 high, a sender at 1000 of
    // height 24 and a window of height 200 reach 1224, so the top becomes 800. The + 1 is there
    // because QRect's bottom() is the last row inside.
    if (window->height() + ATop + FRect.height() > area.bottom() + 1)
        ATop -= window->height();
    else
        ATop += FRect.height();
    // ppLeftBottom keeps the left edges in line; ppRightBottom puts the window past the sender's
    // right edge, or left of the sender when there is no room.
    if (FPopupPosition == TPopupPosition::ppRightBottom) {
        if (window->width() + ALeft + FRect.width() > area.right() + 1)
            ALeft -= window->width();
        else
            ALeft += FRect.width();
    }
}

void TTbPopUpWindowBase::OnPopupKeyUp(int AKey, Qt::KeyboardModifiers AShift)
{
    (void)AShift;
    if (AKey == Qt::Key_Return || AKey == Qt::Key_Enter || AKey == Qt::Key_Escape)
        WindowDeactivate();
}

bool TTbPopUpWindowBase::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (!FWindow)
        return QObject::eventFilter(AWatched, AEvent);
    // The visibility test drops a deactivation that arrives once the window is already hidden.
    if (AWatched == FWindow.get() && AEvent->type() == QEvent::WindowDeactivate
        && FWindow->isVisible()) {
        WindowDeactivate();
    } else if (AEvent->type() == QEvent::KeyRelease) {
        // The content (a subclass installs this filter on it) or the window.
        auto* widget = qobject_cast<QWidget*>(AWatched);
        if (widget && (widget == FWindow.get() || FWindow->isAncestorOf(widget))) {
            const auto* key = static_cast<QKeyEvent*>(AEvent);
            OnPopupKeyUp(key->key(), key->modifiers());
        }
    }
    return QObject::eventFilter(AWatched, AEvent);
}

}  // namespace tb
