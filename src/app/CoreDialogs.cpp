/*
 * Builds modal message boxes for the application core and turns the pressed button into the
 * caller's own integer code. CoreQuestion does the work and CoreInformation calls it with a single
 * button. Two process-wide flags hold whether a box may be shown at all; the box code does not
 * consult them, so a caller has to ask first. Environment variables shorten or replace waits:
 * CoreQuestion reads one for each box, and callers fetch the others for their own timers.
 */
#include "app/CoreDialogs.h"

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace tb {

namespace {

bool gCanAskUser = true;
bool gClosingWithoutQuestions = false;

}  // namespace

bool CanAskUser()
{
    return gCanAskUser;
}

void SetCanAskUser(bool AValue)
{
    gCanAskUser = AValue;
}

bool ClosingWithoutQuestions()
{
    return gClosingWithoutQuestions;
}

void SetClosingWithoutQuestions(bool AValue)
{
    gClosingWithoutQuestions = AValue;
}

int UnattendedCloseMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TILLBAY_AUTOCLOSE_MS", &ok);
    // Unset, non-numeric, zero and negative values all give 0, which CoreQuestion takes as no
    // unattended close.
    return ok && ms > 0 ? ms : 0;
}

int ScheduledTaskWaitMs(int ADefault)
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TILLBAY_TASK_WAIT_MS", &ok);
    // The variable can shorten a wait but not lengthen it: with a default of 5000, a setting of
    // 200 gives 200 and 9000 gives 5000.
    return ok && ms > 0 ? qMin(ms, ADefault) : ADefault;
}

int WizardDelayMs(int ADefault)
{
    // Evaluated on the first call and kept for the process. -1 marks "not configured", because 0
    // is a valid delay.
    static const int configured = [] {
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue("TILLBAY_WIZARD_DELAY_MS", &ok);
        return ok && ms >= 0 ? ms : -1;
    }();
    return configured >= 0 ? configured : ADefault;
}

int CoreQuestion(const QString& ATitle, const QString& AText, const QList<TCoreButton>& AButtons,
    int ADefault, int AEscape, int ATimeoutSec, int ATimed, TCoreIcon AIcon)
{
    const QMessageBox::Icon icon = AIcon == TCoreIcon::Error ? QMessageBox::Critical
        : AIcon == TCoreIcon::Information                    ? QMessageBox::Information
                                                             : QMessageBox::Question;
    QMessageBox box(icon, ATitle, AText);
    box.setWindowFlag(Qt::WindowCloseButtonHint, false);
    QHash<QAbstractButton*, int> results;
    QPushButton* defaultButton = nullptr;
    QPushButton* timedButton = nullptr;
    for (const TCoreButton& button : AButtons) {
        QPushButton* push = box.addButton(button.Caption, QMessageBox::ActionRole);
        results.insert(push, button.Result);
        if (button.Result == ADefault)
            defaultButton = push;
        if (button.Result == (ATimed < 0 ? ADefault : ATimed))
            timedButton = push;
        if (button.Result == AEscape)
            box.setEscapeButton(push);
    }
    if (defaultButton)
        box.setDefaultButton(defaultButton);
    int timeoutMs = ATimeoutSec > 0 ? ATimeoutSec * 1000 : 0;
    // The shorter time wins: a 30 s countdown with an unattended time of 2000 ms closes after 2000
    // ms.
    if (const int unattended = UnattendedCloseMs())
        timeoutMs = timeoutMs > 0 ? qMin(timeoutMs, unattended) : unattended;
    if (timeoutMs > 0 && timedButton) {
        const QString caption = timedButton->text();
        // The lambda captures by value, so the count is shared through a pointer for each tick to
        // lower the same number. It is 0 when only the unattended time applies, and the caption
        // then shows no count.
        auto remaining = std::make_shared<int>(ATimeoutSec > 0 ? ATimeoutSec : 0);
        auto* countdown = new QTimer(&box);
        if (*remaining > 0) {
            timedButton->setText(caption + QStringLiteral(" (%1)").arg(*remaining));
            QObject::connect(countdown, &QTimer::timeout, &box, [=] {
                if (--*remaining > 0)
                    timedButton->setText(caption + QStringLiteral(" (%1)").arg(*remaining));
            });
            countdown->start(1000);
        }
        // A real click ends exec() as a user's press would. The button is the timer's context, so
        // a box closed earlier drops the pending click.
        QTimer::singleShot(timeoutMs, timedButton, &QAbstractButton::click);
    }
    box.exec();
    return results.value(box.clickedButton(), AEscape);
}

void CoreInformation(const QString& ATitle, const QString& AText)
{
    CoreQuestion(ATitle, AText, {{QStringLiteral("OK"), 1}}, 1, 1, 0, -1, TCoreIcon::Information);
}

}  // namespace tb
