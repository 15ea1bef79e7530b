#include "app/UiClock.h"

#include <QtCore/QElapsedTimer>

namespace tb {

namespace {

struct ClockState {
    TTickSource Source;
    QDateTime BaseTime;
    quint64 BaseTicks = 0;
};

ClockState& State()
{
    static ClockState state;
    return state;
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
    const ClockState& s = State();
    return s.Source ? s.Source() : SystemTicks();
}

QDateTime UiNow()
{
    const ClockState& s = State();
    if (!s.Source)
        return QDateTime::currentDateTime();
    return s.BaseTime.addMSecs(qint64(s.Source() - s.BaseTicks));
}

void SetUiTickSource(TTickSource ASource)
{
    ClockState& s = State();
    s.Source = std::move(ASource);
    if (s.Source) {
        s.BaseTime = QDateTime::currentDateTime();
        s.BaseTicks = s.Source();
    }
}

TManualClock::TManualClock(quint64 AStart) : FNow(AStart)
{
    SetUiTickSource([this] { return FNow; });
}

TManualClock::~TManualClock()
{
    SetUiTickSource({});
}

}  // namespace tb
