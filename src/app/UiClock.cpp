/*
 * Supplies ticks, wall-clock time and timers from one switchable source. Without a source, ticks
 * come from an elapsed timer and each TUiTimer runs on its inner QTimer; a manual clock installs
 * its own counter and fires the timers kept in a shared list. The choice is made in Start(), so a
 * timer already running on its QTimer stays there until it is started again.
 */
#include "app/UiClock.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>

#include <algorithm>

namespace tb {

namespace {

struct ClockState {
    TTickSource Source;
    QDateTime BaseTime;
    quint64 BaseTicks = 0;
};

ClockState& ClockStateOf()
{
    static ClockState state;
    return state;
}

TManualClock*& CurrentManualClock()
{
    static TManualClock* clock = nullptr;
    return clock;
}

// The running timers that wait for the manual clock.
QList<TUiTimer*>& ManualTimers()
{
    static QList<TUiTimer*> timers;
    return timers;
}

quint64 SystemTicks()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    // Never 0: a tick of 0 stands for "not yet" in the windows' records.
    return quint64(timer.elapsed()) + 1;
}

}  // namespace

quint64 UiTickCount()
{
    const ClockState& s = ClockStateOf();
    return s.Source ? s.Source() : SystemTicks();
}

QDateTime UiNow()
{
    const ClockState& s = ClockStateOf();
    if (!s.Source)
        return QDateTime::currentDateTime();
    // With BaseTicks 1000000 and a source now at 1000250, the result is BaseTime plus 250 ms.
    return s.BaseTime.addMSecs(qint64(s.Source() - s.BaseTicks));
}

void SetUiTickSource(TTickSource ASource)
{
    ClockState& s = ClockStateOf();
    s.Source = std::move(ASource);
    if (s.Source) {
        s.BaseTime = QDateTime::currentDateTime();
        s.BaseTicks = s.Source();
    }
}

TUiTimer::TUiTimer(QObject* AParent) : QObject(AParent)
{
    connect(&FTimer, &QTimer::timeout, this, &TUiTimer::timeout);
}

TUiTimer::~TUiTimer()
{
    ManualTimers().removeAll(this);
}

void TUiTimer::SetInterval(int AMilliseconds)
{
    FInterval = std::max(0, AMilliseconds);
    if (FActive)
        Start();
}

void TUiTimer::Start()
{
    FActive = true;
    FManual = CurrentManualClock() != nullptr;
    if (FManual) {
        // A timer may change sides between two starts, so each branch first withdraws it from the
        // other; otherwise it would fire from both.
        FTimer.stop();
        FDue = UiTickCount() + quint64(FInterval);
        if (!ManualTimers().contains(this))
            ManualTimers().append(this);
    } else {
        ManualTimers().removeAll(this);
        FTimer.start(FInterval);
    }
}

void TUiTimer::Stop()
{
    FActive = false;
    FTimer.stop();
    ManualTimers().removeAll(this);
}

TManualClock::TManualClock(quint64 AStart) : FNow(AStart)
{
    SetUiTickSource([this] { return FNow; });
    CurrentManualClock() = this;
}

TManualClock::~TManualClock()
{
    if (CurrentManualClock() == this)
        CurrentManualClock() = nullptr;
    // Waiting timers do not move over to their QTimer; they become inactive and need a new
    // Start().
    for (TUiTimer* timer : std::as_const(ManualTimers()))
        timer->FActive = false;
    ManualTimers().clear();
    SetUiTickSource({});
}

TManualClock* TManualClock::Current()
{
    return CurrentManualClock();
}

// The list is searched again after each firing, because a handler may start, stop or delete
// timers. From 1000, Advance(100) with a 40 ms timer due at 1040 fires at 1040 and 1080, leaves it
// due at 1120 and ends at 1100.
void TManualClock::Advance(quint64 AMilliseconds)
{
    const quint64 target = FNow + AMilliseconds;
    for (;;) {
        TUiTimer* next = nullptr;
        for (TUiTimer* timer : std::as_const(ManualTimers())) {
            if (timer->FDue <= target && (!next || timer->FDue < next->FDue))
                next = timer;
        }
        if (!next)
            break;
        FNow = std::max(FNow, next->FDue);
        // A 0 ms timer fires once per millisecond here, so that a handler
        // that keeps it running cannot hold the clock still.
        next->FDue = FNow + quint64(std::max(1, next->FInterval));
        emit next->timeout();
    }
    FNow = target;
}

}  // namespace tb
