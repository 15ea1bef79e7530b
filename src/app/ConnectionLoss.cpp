/*
 * Recovers from a broken MySQL link. RunWithReconnect runs the operation and, after a loss,
 * alternates between OnMainConnectionLost and the reconnect callback until the link is back; then
 * it hides the caption and either repeats a read or throws for a write. The handler keeps its
 * count and caption flag between calls, so losses in separate operations add up towards the
 * question to the user.
 */
#include "app/ConnectionLoss.h"

#include "app/CoreDialogs.h"
#include "app/TbCore.h"
#include "foundation/Log.h"
#include "platform/mysql/MySqlError.h"

namespace tb {

namespace {

const QString kLossContext = QStringLiteral("TTbCore.OnMainConnectionLost");

}  // namespace

QString LostConnectionCaption(int ACount)
{
    return QStringLiteral("Lost connection to MySQL server. Trying to reconnect  (%1)").arg(ACount);
}

bool IsConnectionLostError(unsigned ACode)
{
    // 1927: the session was killed on the server (KILL).
    return ACode == 1927 || tb::TMySqlError::isConnectionLostCode(ACode);
}

void TConnectionLossHandler::OnMainConnectionLost(const QString& ASuspect)
{
    WriteLog(QStringLiteral("Lost connection. Suspect component name \"")
            + (ASuspect.isEmpty() ? QStringLiteral("Unknown") : ASuspect.toLower()) + u'"',
        kLossContext);
    // The first five losses leave the count at 5, so the sixth comes in here. Resetting it first
    // gives another five silent tries after the answer.
    if (FSilentReconectTry > 4) {
        FSilentReconectTry = 0;
        if (FCaptionShown && FUi.HideCaption)
            FUi.HideCaption();
        FCaptionShown = false;
        if (!CanAskUser()) {
            WriteLog(QStringLiteral("Lost connection to MySQL server; a scheduled task cannot ask "
                                    "what to do and ends"),
                kLossContext);
            TTbCore::Terminate(TbExit::NeedsUser);
        }
        // Without a callback to ask with, the answer counts as trying again.
        const TLostConnectionAnswer answer =
            FUi.AskLostConnection ? FUi.AskLostConnection() : TLostConnectionAnswer::TryReconnect;
        switch (answer) {
        case TLostConnectionAnswer::CloseProgram:
            WriteLog(QStringLiteral("Closed by the user after a lost connection"), kLossContext);
            TTbCore::EndNormally(0);
        case TLostConnectionAnswer::OpenPreferences:
            // Unchanged settings fall to the plain return, and the caller reconnects as before.
            // Changed ones drop the operation, since a full reconnect is scheduled instead.
            if (FUi.PreferencesChangedDatabase && FUi.PreferencesChangedDatabase()) {
                if (FUi.ScheduleReconnect)
                    FUi.ScheduleReconnect();
                throw ESilentAbort();
            }
            return;
        case TLostConnectionAnswer::TryReconnect:
            return;
        }
        return;
    }
    ++FSilentReconectTry;
    const QString caption = LostConnectionCaption(FSilentReconectTry);
    WriteLog(caption, kLossContext);
    // The flag is set even when there is no ShowCaption callback, so later losses take the update
    // branch.
    if (!FCaptionShown) {
        FCaptionShown = true;
        if (FUi.ShowCaption)
            FUi.ShowCaption(caption);
    } else if (FUi.UpdateCaption) {
        FUi.UpdateCaption(caption);
    }
}

void TConnectionLossHandler::ReconnectSucceeded()
{
    if (!FCaptionShown)
        return;
    FCaptionShown = false;
    if (FUi.HideCaption)
        FUi.HideCaption();
}

void RunWithReconnect(TConnectionLossHandler& AHandler, const QString& ASuspect, bool AIsRead,
    const std::function<void()>& AReconnect, const std::function<void()>& AOperation)
{
    // A repeated read can lose the link again, which starts the whole cycle anew. It ends with
    // success, an exception or the end of the program.
    for (;;) {
        try {
            AOperation();
            return;
        } catch (const tb::TMySqlError& E) {
            if (!IsConnectionLostError(E.code()))
                throw;
            // Reconnect until the link is back (a failed try counts as the
            // next loss); the operation runs again only then, and only a read.
            for (;;) {
                // An ESilentAbort thrown here leaves the function, because the catch clauses take
                // only TMySqlError.
                AHandler.OnMainConnectionLost(ASuspect);
                try {
                    AReconnect();
                    break;
                } catch (const tb::TMySqlError& R) {
                    // An error other than a loss would not go away by waiting, so it passes to the
                    // caller.
                    if (!IsConnectionLostError(R.code()))
                        throw;
                }
            }
            AHandler.ReconnectSucceeded();
            if (!AIsRead)
                throw EConnectionLostDuringWrite(
                    QStringLiteral("The connection to the MySQL server was lost while a change was "
                                   "being written. It is not known whether the change was saved; "
                                   "it was not repeated. Please check the data before trying "
                                   "again.\n")
                    + E.message());
        }
    }
}

}  // namespace tb
