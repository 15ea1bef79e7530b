#include "app/KqControlCountdownTimer.h"

#include <QtWidgets/QAbstractButton>

namespace tb {

TKqControlCountdownTimer::TKqControlCountdownTimer(QAbstractButton* AOwner)
    : QTimer(AOwner), FOwner(AOwner)
{
    setInterval(1000);
    if (AOwner)
        FOldText = AOwner->text();
    connect(this, &QTimer::timeout, this, &TKqControlCountdownTimer::Tick);
    start();
}

TKqControlCountdownTimer::~TKqControlCountdownTimer()
{
    // While the button itself is being destroyed it is no button any more
    // (the cast fails) and its caption does not matter.
    if (auto* owner = qobject_cast<QAbstractButton*>(parent()))
        owner->setText(FOldText);
}

TKqControlCountdownTimer* TKqControlCountdownTimer::Run(QAbstractButton* AControl, int ATimeout)
{
    auto* timer = new TKqControlCountdownTimer(AControl);
    timer->SetTimeout(ATimeout);
    timer->UpdateControl();
    timer->start();
    return timer;
}

void TKqControlCountdownTimer::UpdateControl()
{
    if (FOwner)
        FOwner->setText(FOldText + QStringLiteral(" (%1)").arg(FTimeout));
}

void TKqControlCountdownTimer::Restart()
{
    stop();
    start();
}

void TKqControlCountdownTimer::Tick()
{
    if (FDone)
        return;
    --FTimeout;
    UpdateControl();
    if (FTimeout > 0)
        return;
    FDone = true;
    stop();
    // The click may end a modal box and free the button with this timer;
    // the guard tells whether we are still there to free ourselves.
    QPointer<TKqControlCountdownTimer> self(this);
    if (FOwner)
        FOwner->click();
    if (self)
        deleteLater();
}

}  // namespace tb
