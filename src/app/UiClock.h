#pragma once
// The clock of the windows that count time (progress throttles, splash
// minimum times, countdowns): milliseconds of a steady tick counter and the
// wall-clock time that goes with it. Tests replace the tick source to step
// time by hand. GUI thread.

#include <QtCore/QDateTime>

#include <functional>

namespace tb {

using TTickSource = std::function<quint64()>;

quint64 UiTickCount();
// The current time; with a replaced tick source, the time of the
// replacement moved on by the ticks counted since.
QDateTime UiNow();
// An empty source restores the system clock.
void SetUiTickSource(TTickSource ASource);

// A tick source for tests: starts at AStart and moves only when told.
class TManualClock {
public:
    explicit TManualClock(quint64 AStart = 1000000);
    ~TManualClock();
    TManualClock(const TManualClock&) = delete;
    TManualClock& operator=(const TManualClock&) = delete;
    void Advance(quint64 AMilliseconds) { FNow += AMilliseconds; }
    quint64 Now() const { return FNow; }

private:
    quint64 FNow;
};

}  // namespace tb
