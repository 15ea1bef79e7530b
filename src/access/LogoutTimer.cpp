/*
 * Measures idle time by comparing the given clock with the moment of the last activity each time
 * the poll timer fires. With a 1000 ms poll the report can thus come about a second after the
 * interval has passed.
 */
#include "access/LogoutTimer.h"

#include <QtCore/QTimer>

namespace tb {

TLogoutTimer::TLogoutTimer(
    std::function<qint64()> AClock, int APollMs, std::function<void()> AOnIdle, QObject* AParent)
    : QObject(AParent), clock_(std::move(AClock)), onIdle_(std::move(AOnIdle)),
      poll_(new QTimer(this))
{
    poll_->setInterval(APollMs);
    connect(poll_, &QTimer::timeout, this, &TLogoutTimer::Check);
}

TLogoutTimer::~TLogoutTimer() = default;

void TLogoutTimer::Start(qint64 AIntervalMs)
{
    intervalMs_ = AIntervalMs;
    lastActivity_ = clock_();
    active_ = true;
    poll_->start();
}

void TLogoutTimer::Stop()
{
    active_ = false;
    poll_->stop();
}

void TLogoutTimer::Restart()
{
    if (!active_)
        return;
    lastActivity_ = clock_();
    // After a report active_ is still true but polling has stopped, so activity has to start it
    // again.
    if (!poll_->isActive())
        poll_->start();
}

void TLogoutTimer::Check()
{
    if (!active_ || clock_() - lastActivity_ < intervalMs_)
        return;
    // Until the handler restarts it: one report per idle period.
    poll_->stop();
    if (onIdle_)
        onIdle_();
}

}  // namespace tb
