#pragma once
// Counts a button's caption down once a second ("&No (10)", "&No (9)" ...)
// and clicks the button when the time is up. Owned by the button (its Qt
// parent); the button's caption comes back whenever the timer goes. GUI
// thread.

#include <QtCore/QPointer>
#include <QtCore/QTimer>

class QAbstractButton;

namespace tb {

class TKqControlCountdownTimer : public QTimer {
    Q_OBJECT

public:
    explicit TKqControlCountdownTimer(QAbstractButton* AOwner);
    ~TKqControlCountdownTimer() override;

    int Timeout() const { return FTimeout; }
    void SetTimeout(int ASeconds) { FTimeout = ASeconds; }

    // A timer on AControl counting ATimeout seconds, caption updated, started.
    static TKqControlCountdownTimer* Run(QAbstractButton* AControl, int ATimeout);

    virtual void UpdateControl();
    void Start() { start(); }
    void Stop() { stop(); }
    void Restart();
    void RestartTimer() { Restart(); }
    void ExecuteNow() { Tick(); }

protected:
    // One second passed: count down; at 0 click the owner and go away (the
    // freeing waits until the tick has returned).
    virtual void Tick();

private:
    QPointer<QAbstractButton> FOwner;
    QString FOldText;
    int FTimeout = 0;
    bool FDone = false;
};

}  // namespace tb
