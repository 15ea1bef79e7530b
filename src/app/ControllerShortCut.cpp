/*
 * Filters the key events of the whole application and turns a few editor keys into calls on the
 * handler subscribed nearest to the widget that gets the key. KeyOf names the key, FindHandler
 * walks up the parents, and eventFilter accepts the shortcut override first so that the key comes
 * back as a press, which then calls the handler. Handlers are held as plain pointers, so one must
 * be unsubscribed before it is freed.
 */
#include "app/ControllerShortCut.h"

#include "foundation/LogFacade.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace tb {

TControllerShortCut::TControllerShortCut()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

TControllerShortCut::~TControllerShortCut()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void TControllerShortCut::Subscribe(
    QWidget* AWinControl, IShortCutHandler* AHandler, TShortCutTypes ATypes)
{
    if (!AWinControl || !AHandler)
        return;
    // Taken before the append, which would make the control known at once. A control already
    // listed has its destroyed signal connected, so a second subscription adds no further
    // connection.
    const bool known = std::any_of(FSubscribers.cbegin(), FSubscribers.cend(),
        [AWinControl](
            const TShortCutSubscriber& AEntry) { return AEntry.FControl == AWinControl; });
    FSubscribers.append({AWinControl, AHandler, ATypes});
    if (!known)
        connect(
            AWinControl, &QObject::destroyed, this, [this](QObject* AGone) { ControlGone(AGone); });
}

// Drops the handler's entries for all controls at once.
void TControllerShortCut::Unsubscribe(IShortCutHandler* AHandler)
{
    FSubscribers.removeIf(
        [AHandler](const TShortCutSubscriber& AEntry) { return AEntry.FHandler == AHandler; });
}

void TControllerShortCut::ControlGone(QObject*)
{
    // The pointers of the freed control are null by now.
    FSubscribers.removeIf([](const TShortCutSubscriber& AEntry) { return !AEntry.FControl; });
}

// Other modifier bits, such as the keypad's, are masked out first. Ctrl+S must then match exactly,
// so Ctrl+Shift+S is no post, while Escape counts with any modifiers. Shift+Tab may arrive as
// Backtab, hence both tests for the previous page.
TControllerShortCut::TKey TControllerShortCut::KeyOf(const QKeyEvent& AEvent)
{
    const Qt::KeyboardModifiers modifiers = AEvent.modifiers()
        & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (AEvent.key()) {
    case Qt::Key_S:
        return modifiers == Qt::ControlModifier ? TKey::Post : TKey::None;
    case Qt::Key_Escape:
        return TKey::Cancel;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!(modifiers & Qt::ControlModifier))
            return TKey::None;
        return (modifiers & Qt::ShiftModifier) || AEvent.key() == Qt::Key_Backtab ? TKey::PrevPage
                                                                                  : TKey::NextPage;
    default:
        return TKey::None;
    }
}

IShortCutHandler* TControllerShortCut::FindHandler(QWidget* AStart, TShortCutTypes AType) const
{
    // The innermost subscribed control wins; on the same control the earliest matching
    // subscription does.
    for (QWidget* window = AStart; window; window = window->parentWidget()) {
        for (const TShortCutSubscriber& subscriber : FSubscribers) {
            if (subscriber.FControl == window
                && (AType == TShortCutTypes() || (subscriber.FTypes & AType)))
                return subscriber.FHandler;
        }
    }
    return nullptr;
}

bool TControllerShortCut::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    const QEvent::Type type = AEvent->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        || !AWatched->isWidgetType() || FSubscribers.isEmpty())
        return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(AEvent);
    const TKey key = KeyOf(*keyEvent);
    if (key == TKey::None)
        return false;
    // Stays zero for Escape, which makes FindHandler accept a subscriber of any kind.
    TShortCutTypes kind;
    if (key == TKey::Post)
        kind = TShortCutType::sctPost;
    else if (key == TKey::NextPage || key == TKey::PrevPage)
        kind = TShortCutType::sctPageNav;
    // Key events go to the focused widget first; the search starts there.
    IShortCutHandler* handler = FindHandler(static_cast<QWidget*>(AWatched), kind);
    if (!handler)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Ours: no window shortcut takes the key; it comes back as a key press.
        AEvent->accept();
        return true;
    }
    if (type == QEvent::KeyPress) {
        // Exceptions end here, since they must not pass through Qt's event loop. The key still
        // counts as handled.
        try {
            switch (key) {
            case TKey::Post:
                handler->ShortCutPost();
                break;
            case TKey::Cancel:
                handler->ShortCutCancel();
                break;
            case TKey::NextPage:
                handler->ShortCutNextPage();
                break;
            case TKey::PrevPage:
                handler->ShortCutPrevPage();
                break;
            case TKey::None:
                break;
            }
        } catch (...) {
            LogException(std::current_exception(), QStringLiteral("TControllerShortCut.KeyDown"));
        }
    }
    // The key release of a handled key is swallowed as well.
    return true;
}

}  // namespace tb
