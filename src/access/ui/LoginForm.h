#pragma once
// The login dialog of a protected shop: "Login to" with the connection
// profile's name, the login and the password, "Log in automatically at
// application start", and, at start with a remembered login, a 30-second
// countdown after which the remembered login is tried. OK checks the typed
// credentials and closes only after a login; a refusal is told and the
// dialog stays open. The dialog never shows a password.
// GUI thread.

#include "access/UserAccessManager.h"
#include "app/DialogBase.h"

#include <QtCore/QTimer>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tb {

class IUiQuestions;
class TKqHintPanel;

class TLoginForm : public TfmDialogBase {
    Q_OBJECT

public:
    TLoginForm(TCustomUserAccessManager& AManager, IUiQuestions& AQuestions,
        const TLoginDialogRequest& ARequest, QWidget* AOwner = nullptr);

    QLineEdit* LoginEdt() const { return FLogin; }
    QLineEdit* PasswordEdt() const { return FPassword; }
    QCheckBox* RememberPasswordCB() const { return FRemember; }
    QLabel* lAutoLoginTime() const { return FAutoLoginTime; }
    QLabel* lCannotVerify() const { return FCannotVerify; }
    TKqHintPanel* HintPanel() const { return FHint; }
    QTimer& tAutoLoginTimer() { return FAutoLoginTimer; }
    bool CountdownRunning() const { return FAutoLoginTimer.isActive(); }
    int CountdownSecondsLeft() const { return FAutoLoginTimerCounter; }
    // One countdown step lasts a second; tests shorten it before the show.
    void SetCountdownStepMs(int AMilliseconds) { FAutoLoginTimer.setInterval(AMilliseconds); }

protected:
    bool CanClose(int AResult) override;
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CountdownTick();
    void StopCountdown();
    // The check of OK: typed credentials, or the remembered login when the
    // countdown ended with an empty password box.
    bool TryLogin();

    TCustomUserAccessManager& FManager;
    IUiQuestions& FQuestions;
    TLoginDialogRequest FRequest;
    QLineEdit* FLogin;
    QLineEdit* FPassword;
    QCheckBox* FRemember;
    QLabel* FAutoLoginTime;
    QLabel* FCannotVerify;
    TKqHintPanel* FHint;
    QTimer FAutoLoginTimer;
    QString FAutoLoginMessageTemplate;
    int FAutoLoginTimerCounter = 30;
    bool FAllowAutoLogin = false;
    bool FCountdownEnded = false;
};

}  // namespace tb
