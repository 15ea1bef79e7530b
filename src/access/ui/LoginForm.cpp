/*
 * Asks for a login and lets the dialog close with OK only once the manager has accepted it. The
 * constructor builds the controls, showEvent fills them from the request and may start a
 * countdown, and the countdown ends by pressing OK itself. CanClose is the one place where a login
 * is attempted: with the remembered token if the countdown pressed OK and no password was typed,
 * otherwise with the typed login and password. FCountdownEnded carries that difference from the
 * timer to CanClose.
 */
#include "access/ui/LoginForm.h"

#include "app/KqHintPanel.h"
#include "app/UiServices.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "platform/widgets/GradientPanel.h"

#include <QtGui/QFocusEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Used when the manager gives no reason of its own; it does not tell which of the two was wrong.
const QString kLoginFormIncorrect = QStringLiteral("Incorrect login or password.");

}  // namespace

TLoginForm::TLoginForm(TCustomUserAccessManager& AManager, IUiQuestions& AQuestions,
    const TLoginDialogRequest& ARequest, QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Login to")), FManager(AManager), FQuestions(AQuestions),
      FRequest(ARequest)
{
    WriteLog(QStringLiteral("TLoginForm.FormCreate 1"), QStringLiteral("TLoginForm.FormCreate"));
    // Its placement is kept under this name.
    setObjectName(QStringLiteral("LoginForm"));
    SetFormDescription(QStringLiteral("You have to enter valid username and password"));
    HelpDefBtn()->hide();
    resize(470, 300);

    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(12, 8, 12, 8);
    auto* form = new QFormLayout;
    FLogin = new QLineEdit(ContentPanel());
    FLogin->setObjectName(QStringLiteral("LoginEdt"));
    // Login names are kept in lower case.
    connect(FLogin, &QLineEdit::textEdited, this, [this](const QString& AText) {
        const QString lower = AText.toLower();
        // Text already in lower case is left alone, because setText would clear the undo history.
        if (lower == AText)
            return;
        // setText moves the cursor to the end. With "aBc" and the cursor after the B, the text
        // becomes "abc" and the cursor returns to position 2.
        const int at = FLogin->cursorPosition();
        FLogin->setText(lower);
        FLogin->setCursorPosition(at);
    });
    FPassword = new QLineEdit(ContentPanel());
    FPassword->setObjectName(QStringLiteral("PasswordEdt"));
    FPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Login:"), FLogin);
    form->addRow(QStringLiteral("Password:"), FPassword);
    layout->addLayout(form);
    FRemember =
        new QCheckBox(QStringLiteral("Log in automatically at application start"), ContentPanel());
    FRemember->setObjectName(QStringLiteral("RememberPasswordCB"));
    layout->addWidget(FRemember);
    FAutoLoginTime = new QLabel(
        QStringLiteral("Autologin with saved login and password will take place in %d sec."),
        ContentPanel());
    FAutoLoginTime->setObjectName(QStringLiteral("lAutoLoginTime"));
    FAutoLoginTime->hide();
    layout->addWidget(FAutoLoginTime);
    FCannotVerify = new QLabel(ContentPanel());
    FCannotVerify->setObjectName(QStringLiteral("lCannotVerify"));
    FCannotVerify->setWordWrap(true);
    FCannotVerify->setStyleSheet(QStringLiteral("color: #b00000;"));
    // Shown only when the request says why the login cannot be checked against the shop.
    FCannotVerify->setVisible(!FRequest.CannotVerifyReason.isEmpty());
    if (!FRequest.CannotVerifyReason.isEmpty())
        FCannotVerify->setText(FRequest.CannotVerifyReason
            + QStringLiteral("\nThe login is checked against the copy saved at the last login."));
    layout->addWidget(FCannotVerify);
    FHint = new TKqHintPanel(ContentPanel());
    FHint->setObjectName(QStringLiteral("KqHintPanel1"));
    // The default administrator's login only: no password is ever shown.
    FHint->SetLabelText(
        QStringLiteral("This store is protected by login and password. The store's first "
                       "administrator logs in as <b>admin</b> with the password chosen when "
                       "protection was switched on. Users and their rights are set up in the "
                       "<b>User Access</b> menu."));
    FHint->SetAutoSize(true);
    layout->addWidget(FHint);
    layout->addStretch();

    FAutoLoginTimer.setInterval(1000);
    connect(&FAutoLoginTimer, &QTimer::timeout, this, &TLoginForm::CountdownTick);
    bbOk()->setDefault(true);
    // The filter lets eventFilter notice when OK loses the focus.
    bbOk()->installEventFilter(this);
    // Saved before the first tick replaces the label's text; otherwise the "%d" would be gone
    // after one second.
    FAutoLoginMessageTemplate = FAutoLoginTime->text();
    FAllowAutoLogin = FRequest.AllowAutoLogin;
    WriteLog(QStringLiteral("TLoginForm.FormCreate 2"), QStringLiteral("TLoginForm.FormCreate"));
}

void TLoginForm::showEvent(QShowEvent* AEvent)
{
    TfmDialogBase::showEvent(AEvent);
    // Filled at each showing, so what was typed before a hide is replaced by the request's values.
    FLogin->setText(FRequest.Login);
    FRemember->setChecked(FRequest.Remember);
    FPassword->clear();
    // The remembered login is a token, not a password: the box stays empty
    // and the countdown ends in the token's login.
    if (FRequest.Remember && FAllowAutoLogin && !FLogin->text().trimmed().isEmpty()) {
        // The direct call below shows 30 at once and leaves 29. The timer then shows 29 down to 1,
        // and the tick after that presses OK, 30 seconds after the start.
        FAutoLoginTimerCounter = 30;
        FCountdownEnded = false;
        CountdownTick();
        FAutoLoginTimer.start();
        FAutoLoginTime->show();
        // The focus must be on OK, since leaving it is what stops the countdown.
        bbOk()->setFocus();
    } else if (FLogin->text().isEmpty()) {
        FLogin->setFocus();
    } else {
        FPassword->setFocus();
    }
    SetFormCaption(FRequest.ProfileName);
    raise();
    activateWindow();
}

void TLoginForm::hideEvent(QHideEvent* AEvent)
{
    // A hidden form must not press OK by itself.
    StopCountdown();
    TfmDialogBase::hideEvent(AEvent);
}

void TLoginForm::CountdownTick()
{
    if (FAutoLoginTimerCounter > 0) {
        QString text = FAutoLoginMessageTemplate;
        text.replace(QLatin1String("%d"), QString::number(FAutoLoginTimerCounter));
        FAutoLoginTime->setText(text);
        --FAutoLoginTimerCounter;
        return;
    }
    StopCountdown();
    // Set before the click, because the click leads to CanClose, which reads it.
    FCountdownEnded = true;
    bbOk()->click();
}

void TLoginForm::StopCountdown()
{
    // Harmless when no countdown runs, so callers need not ask first.
    FAutoLoginTime->hide();
    FAutoLoginTimer.stop();
}

bool TLoginForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // The user who moves on from OK takes over: the countdown stops.
    if (AWatched == bbOk() && AEvent->type() == QEvent::FocusOut && CountdownRunning())
        StopCountdown();
    // The event is passed on in either case; the filter just watches.
    return TfmDialogBase::eventFilter(AWatched, AEvent);
}

bool TLoginForm::CanClose(int AResult)
{
    // Copied and cleared at once, so the flag counts for a single attempt. After a refused token
    // the next OK is an ordinary login with the typed password.
    const bool countdownEnded = FCountdownEnded;
    FCountdownEnded = false;
    StopCountdown();
    if (!TfmDialogBase::CanClose(AResult))
        return false;
    // Cancelling closes the form without a login attempt.
    if (AResult != mrOk)
        return true;
    try {
        // A password typed during the countdown takes precedence over the token.
        if (countdownEnded && FPassword->text().isEmpty()) {
            if (FManager.LoginWithRememberedToken())
                return true;
            FQuestions.TellLoginRefused(kLoginFormIncorrect);
            return false;
        }
        return TryLogin();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TLoginForm.bbOkClick()"));
        // A failure during the check keeps the form open; it must not count as a login.
        return false;
    }
}

bool TLoginForm::TryLogin()
{
    // Lower case is applied again because textEdited is not sent for text set by the program, such
    // as the request's login.
    const QString login = FLogin->text().trimmed().toLower();
    const TLoginResult result = FManager.LoginUser(login, FPassword->text());
    if (!result.Ok) {
        // The manager's own reason is shown if it gives one.
        FQuestions.TellLoginRefused(result.Error.isEmpty() ? kLoginFormIncorrect : result.Error);
        FPassword->selectAll();
        FPassword->setFocus();
        return false;
    }
    // Reached only after an accepted login. An unticked box is passed on as well, so the manager
    // learns of either choice.
    FManager.RememberLogin(FLogin->text(), FRemember->isChecked());
    return true;
}

}  // namespace tb
