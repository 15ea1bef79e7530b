/*
 * Gathers the user-visible texts of the bridge checks and the post as inline constants, so the
 * files that include it share one copy, and adds a small function that puts a value into a text. A
 * text with a mark goes through Format before it is shown; the others can be shown as they stand.
 */
#pragma once
// The texts the bridge and cloud checks and the post leave for the user.
// "%s" marks where a value goes (see BridgeCheckText::Format).

#include <QtCore/QString>

namespace tb::BridgeCheckText {

inline const QString TestingBridge = QStringLiteral("Testing bridge...");
inline const QString Working = QStringLiteral("Working...");
inline const QString TestSuccessful =
    QStringLiteral("Bridge test is successful. Current PHP Bridge version: \"%s\"");
inline const QString TestFailedResponse =
    QStringLiteral("Bridge test failed. Server response:\n%s");
inline const QString TestFailedError = QStringLiteral("Bridge test failed. Error:\n%s");
inline const QString UnableToResolveBridgeUrl = QStringLiteral(
    "Unable to resolve bridge URL. Make sure you have specified correct bridge location address");
inline const QString CloudTestSuccessful =
    QStringLiteral("Bridge connector test successful.\nCurrent version: \"%s\"");
inline const QString CloudTestFailedError = QStringLiteral(
    "Please check at your back-end if your bridge connector module is properly configured and "
    "installed.");
inline const QString CloudTestFailedResponse = QStringLiteral("Bridge connector response:\n\"%s\"");
inline const QString PlainHttpWarning = QStringLiteral(
    "Warning: the bridge address starts with http://, so the shop's data and the statements the "
    "program sends travel unencrypted and can be read or changed on the way. Use https:// when "
    "the shop's server offers it.");
inline const QString OperationAborted = QStringLiteral("Operation aborted");
inline const QString TerminatePostDataToWeb =
    QStringLiteral("Are you sure you want to terminate uploading data to web?");

// The text with its "%s" replaced by the value (taken literally).
inline QString Format(const QString& text, const QString& value)
{
    QString out = text;
    const qsizetype at = out.indexOf(QLatin1String("%s"));
    // A text without the mark comes back unchanged and the value is dropped. The replacement goes
    // by position and happens once, so a mark inside the value survives: "Error:\n%s" with the
    // value "50%s" gives "Error:\n50%s".
    if (at >= 0)
        out.replace(at, 2, value);
    return out;
}

}  // namespace tb::BridgeCheckText
