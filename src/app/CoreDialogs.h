#pragma once
// The few questions and messages the application core itself asks, as plain
// Qt message boxes with named buttons and an optional default-button
// countdown. A run started as a scheduled task never shows them: the caller
// checks CanAskUser() first, logs and ends with a non-zero exit code.
//
// Unattended runs (TILLBAY_AUTOCLOSE_MS set) answer every box with its
// default button after that time, as they close the main window.
//
// TILLBAY_WIZARD_DELAY_MS (0 or more) replaces the delays of the connection
// wizard's runs: the 1000 ms before the first-run wizard or the offer of help
// after the main window shows, and the 500 ms before the reconnect after it.
//
// Main thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

struct TCoreButton {
    QString Caption;
    int Result;
};

// Shows a box; returns the Result of the pressed button, of AEscape for
// Escape, and after ATimeoutSec seconds (0: no countdown) that of ATimed
// (the default button when ATimed is -1), whose caption shows the count.
enum class TCoreIcon { Question, Error, Information };
int CoreQuestion(const QString& ATitle, const QString& AText, const QList<TCoreButton>& AButtons,
    int ADefault, int AEscape, int ATimeoutSec, int ATimed = -1,
    TCoreIcon AIcon = TCoreIcon::Question);
// A box with the information icon and OK.
void CoreInformation(const QString& ATitle, const QString& AText);

// Whether the process may wait on a modal box (false for scheduled-task runs).
bool CanAskUser();
void SetCanAskUser(bool AValue);

// True while the main window closes without questions (a session's end, a
// termination signal): a window it cancels must not ask whether to close.
bool ClosingWithoutQuestions();
void SetClosingWithoutQuestions(bool AValue);

// TILLBAY_AUTOCLOSE_MS when it is set and positive, else 0.
int UnattendedCloseMs();
// The scheduled tasks' waits (the queue's poll, the countdown before a run,
// the close check after it): ADefault, or TILLBAY_TASK_WAIT_MS when that is
// set, positive and shorter (the test runs of the program).
int ScheduledTaskWaitMs(int ADefault);
// TILLBAY_WIZARD_DELAY_MS when it is set and not negative, else ADefault;
// read once.
int WizardDelayMs(int ADefault);

}  // namespace tb
