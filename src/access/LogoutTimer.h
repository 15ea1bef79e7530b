#pragma once
// The idle log-out's clock: an interval that starts again on every sign of
// the user (NotifyActivity) and reports when it passed without one. It reads
// a clock it is given, so that tests need not wait minutes, and compares it
// on a poll timer.
// Main thread.

#include <QtCore/QObject>

#include <functional>

class QTimer;
namespace tb {

class TLogoutTimer : public QObject {
    Q_OBJECT
public:
    // AClock: milliseconds of a monotonic clock; AOnIdle runs when the
    // interval passed without activity (the timer then stands still until
    // Restart or Start).
    TLogoutTimer(std::function<qint64()> AClock, int APollMs, std::function<void()> AOnIdle,
        QObject* AParent = nullptr);
    ~TLogoutTimer() override;

    void Start(qint64 AIntervalMs);
    void Stop();
    bool Active() const { return active_; }
    qint64 IntervalMs() const { return active_ ? intervalMs_ : 0; }
    // The interval starts again now (nothing while stopped).
    void Restart();
    // Runs AOnIdle when the interval has passed.
    void Check();

private:
    std::function<qint64()> clock_;
    std::function<void()> onIdle_;
    QTimer* poll_;
    qint64 intervalMs_ = 0;
    qint64 lastActivity_ = 0;
    bool active_ = false;
};

}  // namespace tb
