#pragma once
// The clock of the windows that count time (progress throttles, splash
// minimum times, countdowns): milliseconds of a steady tick counter and the
// wall-clock time that goes with it. Tests replace the tick source to step
// time by hand; a TUiTimer started under a TManualClock fires only when
// that clock is moved on. GUI thread.

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <functional>

namespace tb {

using TTickSource = std::function<quint64()>;

quint64 UiTickCount();
// The current time; with a replaced tick source, the time of the
// replacement moved on by the ticks counted since.
QDateTime UiNow();
// An empty source restores the system clock.
void SetUiTickSource(TTickSource ASource);

// A repeating timer on the UI clock: a QTimer normally; under a
// TManualClock (at the time it is started) it fires from Advance, in due
// order, as often as the stepped time allows.
class TUiTimer : public QObject {
    Q_OBJECT

public:
    explicit TUiTimer(QObject* AParent = nullptr);
    ~TUiTimer() override;

    int Interval() const { return FInterval; }
    // Like QTimer: a running timer starts counting the new interval now.
    void SetInterval(int AMilliseconds);
    void Start();
    void Stop();
    bool IsActive() const { return FActive; }

signals:
    void timeout();

private:
    friend class TManualClock;
    QTimer FTimer;
    int FInterval = 0;
    bool FActive = false;
    bool FManual = false;
    quint64 FDue = 0;
};

// A tick source for tests: starts at AStart and moves only when told.
class TManualClock {
public:
    explicit TManualClock(quint64 AStart = 1000000);
    ~TManualClock();
    TManualClock(const TManualClock&) = delete;
    TManualClock& operator=(const TManualClock&) = delete;
    // Moves the time on, firing the manual timers that come due on the way
    // (each at its own due time).
    void Advance(quint64 AMilliseconds);
    quint64 Now() const { return FNow; }
    static TManualClock* Current();

private:
    quint64 FNow;
};

}  // namespace tb
