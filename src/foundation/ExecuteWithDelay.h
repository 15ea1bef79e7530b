#pragma once
// A one-shot timer that calls an event once after a delay and then frees
// itself. It is owned by the event's object when that is a QObject, else by
// the sender when that is one: when the owner goes, the timer goes with it;
// when the sender is destroyed first, the timer frees itself. Either way the
// call never happens then. Main thread (the timer needs its event loop).

#include "foundation/NotifyEvent.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <functional>

namespace tb {

class TExecuteWithDelay : public QTimer {
    Q_OBJECT

public:
    // Nothing (null) when AEvent is not assigned. The event receives ASender.
    static TExecuteWithDelay* Execute(const TNotifyEvent& AEvent, int ADelayMSec, QObject* ASender);
    // A function bound to AContext: it never runs once AContext is gone.
    static TExecuteWithDelay* Execute(
        QObject* AContext, std::function<void()> AProc, int ADelayMSec);

    void Start() { start(); }
    void Stop() { stop(); }
    // Stops and starts again: the delay counts anew from now.
    void Restart();
    void RestartTimer() { Restart(); }
    // Runs the tick at once (the event, then the timer is freed).
    void ExecuteNow() { Tick(); }

private:
    TExecuteWithDelay(QObject* AOwner, const TNotifyEvent& AEvent, QObject* ASender);
    void Tick();

    TNotifyEvent FEvent;
    QPointer<QObject> FSender;
    bool FDone = false;
};

}  // namespace tb
