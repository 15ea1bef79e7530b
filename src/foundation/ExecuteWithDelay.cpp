/*
 * Runs one event after a delay. Execute builds and starts the timer, Tick makes the call and frees
 * it. FDone is set by Tick or by the sender's destruction, whichever comes first, and keeps the
 * event from running after that.
 */
#include "foundation/ExecuteWithDelay.h"

#include "foundation/LogFacade.h"

namespace tb {

TExecuteWithDelay* TExecuteWithDelay::Execute(
    const TNotifyEvent& AEvent, int ADelayMSec, QObject* ASender)
{
    if (!AEvent.Assigned())
        return nullptr;
    // With neither a component nor a sender the timer has no parent and lives until its tick.
    QObject* owner = AEvent.Component() ? AEvent.Component() : ASender;
    auto* timer = new TExecuteWithDelay(owner, AEvent, ASender);
    timer->setInterval(ADelayMSec > 0 ? ADelayMSec : 0);
    timer->start();
    return timer;
}

TExecuteWithDelay* TExecuteWithDelay::Execute(
    QObject* AContext, std::function<void()> AProc, int ADelayMSec)
{
    if (!AProc)
        return nullptr;
    return Execute(
        TNotifyEvent::FromFunction(AContext, [proc = std::move(AProc)](QObject*) { proc(); }),
        ADelayMSec, nullptr);
}

TExecuteWithDelay::TExecuteWithDelay(QObject* AOwner, const TNotifyEvent& AEvent, QObject* ASender)
    : QTimer(AOwner), FEvent(AEvent), FSender(ASender)
{
    setSingleShot(true);
    connect(this, &QTimer::timeout, this, &TExecuteWithDelay::Tick);
    // A sender that is also the owner deletes the timer as its child, so it needs no connection.
    if (ASender && ASender != AOwner) {
        connect(ASender, &QObject::destroyed, this, [this] {
            FDone = true;
            stop();
            deleteLater();
        });
    }
}

void TExecuteWithDelay::Restart()
{
    stop();
    start();
}

void TExecuteWithDelay::Tick()
{
    stop();
    if (FDone)
        return;
    // Set before the call, because the event may run a nested event loop or ask for ExecuteNow
    // again.
    FDone = true;
    try {
        FEvent(FSender.data());
    } catch (const std::exception& error) {
        LogException(error, QStringLiteral("TExecuteWithDelay.Tick"));
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TExecuteWithDelay.Tick"));
    }
    deleteLater();
}

}  // namespace tb
