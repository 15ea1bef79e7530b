#pragma once
// What happens when the main connection breaks while the program runs: the
// first five losses since the last question are retried silently (the
// connecting caption shows the count), the sixth asks the user whether to
// open the preferences, try again or close the program.
//
// Only reads are repeated after a reconnect. A statement that changes data
// may have reached the server before the link broke; running it again could
// apply it twice, so the caller gets an error saying the outcome is unknown.
//
// Main thread.

#include "foundation/Exception.h"

#include <QtCore/QString>

#include <functional>

namespace tb {

class EConnectionLostDuringWrite : public tb::Exception {
public:
    using tb::Exception::Exception;
};

// The interrupted operation is dropped on purpose (a full reconnect follows).
class ESilentAbort : public tb::Exception {
public:
    ESilentAbort() : tb::Exception(QStringLiteral("Operation aborted")) { }
};

enum class TLostConnectionAnswer { OpenPreferences, TryReconnect, CloseProgram };

struct TConnectionLossUi {
    // The connecting caption: shown (first silent try), updated, hidden.
    std::function<void(const QString&)> ShowCaption;
    std::function<void(const QString&)> UpdateCaption;
    std::function<void()> HideCaption;
    std::function<TLostConnectionAnswer()> AskLostConnection;
    // Preferences after "Open Preferences": true when saved with changed
    // database settings.
    std::function<bool()> PreferencesChangedDatabase;
    // A full reconnect, run once a little later.
    std::function<void()> ScheduleReconnect;
};

class TConnectionLossHandler {
public:
    explicit TConnectionLossHandler(TConnectionLossUi AUi) : FUi(std::move(AUi)) { }

    // One loss of the connection. Logs it, counts it and, at the sixth, asks.
    // Returns normally when the operation may go on after a reconnect;
    // throws ESilentAbort when it must be dropped. "Close Program" ends the
    // process; a run that may not ask (scheduled task) logs and ends with a
    // non-zero exit code.
    void OnMainConnectionLost(const QString& ASuspect);
    // The link is back after a silent try: the connecting caption goes (a
    // wait window left on screen would hide that the program works again);
    // the count of tries stays.
    void ReconnectSucceeded();
    int SilentReconnectTry() const { return FSilentReconectTry; }

private:
    TConnectionLossUi FUi;
    int FSilentReconectTry = 0;
    bool FCaptionShown = false;
};

// The caption of silent try ACount.
QString LostConnectionCaption(int ACount);
// Whether a MySQL error code means the link to the server is gone.
bool IsConnectionLostError(unsigned ACode);
// Runs AOperation; when it fails because the connection was lost, tells
// AHandler, reconnects with AReconnect and, for a read, runs it again (a
// write raises EConnectionLostDuringWrite instead).
void RunWithReconnect(TConnectionLossHandler& AHandler, const QString& ASuspect, bool AIsRead,
    const std::function<void()>& AReconnect, const std::function<void()>& AOperation);

}  // namespace tb
