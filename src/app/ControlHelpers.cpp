/*
 * Small helpers that move the focus, judge dialog results and drive timers; the timer functions
 * accept a null timer and then do nothing.
 */
#include "app/ControlHelpers.h"

#include "app/MsgDlgBtnEx.h"

#include <QtCore/QMetaObject>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

namespace tb {

bool TrySetFocus(QWidget* AControl)
{
    // An exception counts as a refusal, so callers need no handler of their own.
    try {
        if (!AControl || !AControl->isVisible() || !AControl->isEnabled()
            || AControl->focusPolicy() == Qt::NoFocus)
            return false;
        AControl->setFocus(Qt::OtherFocusReason);
        return true;
    } catch (...) {
        return false;
    }
}

bool IsModalResultPositive(int AModalResult)
{
    return AModalResult == mrOk || AModalResult == mrYes || AModalResult == mrContinue
        || AModalResult == mrAll || AModalResult == mrYesToAll;
}

void StartTimer(QTimer* ATimer)
{
    if (ATimer)
        ATimer->start();
}

void StopTimer(QTimer* ATimer)
{
    if (ATimer)
        ATimer->stop();
}

void RestartTimer(QTimer* ATimer)
{
    StopTimer(ATimer);
    StartTimer(ATimer);
}

void ResetTimer(QTimer* ATimer)
{
    RestartTimer(ATimer);
}

void FireTimer(QTimer* ATimer)
{
    // Emits the signal directly, so the handlers have finished on return; the timer's running
    // state and interval stay untouched.
    if (ATimer)
        QMetaObject::invokeMethod(ATimer, "timeout", Qt::DirectConnection);
}

}  // namespace tb
