/*
 * Builds the text shown for a failed connection out of an exception text and an FTP reply code.
 * BuildConnectionErrorText drives the rest: the number after the first "#" of the exception text
 * is looked up in two tables, one for a message and one for a suggestion, and a result the text
 * already holds is dropped. An empty string means "nothing to say" at each stage, and addLine
 * skips it. The functions keep no state between calls.
 */
#include "db/ConnectionErrorTexts.h"

namespace tb {

namespace {

const QString kExampleHost = QStringLiteral("shop.example.com");

// Trimming clears the ends and the two removals clear breaks inside, so the exception text takes
// up exactly one line of the message.
QString oneLine(const QString& text)
{
    QString out = text.trimmed();
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    return out;
}

// The break goes in front of the line, so the message must already hold its first line and never
// ends in an empty one. Blank lines are skipped, which lets callers pass a lookup result
// unchecked.
void addLine(QString& message, const QString& line)
{
    if (!line.trimmed().isEmpty())
        message += QStringLiteral("\r\n") + line;
}

}  // namespace

QString GetSocketErrorMessage(int errorNumber)
{
    // These are Windows socket numbers, not errno values; a number from another scheme ends in the
    // default branch.
    switch (errorNumber) {
    case 10022:
        return QStringLiteral("Invalid argument.");
    case 10039:
        return QStringLiteral("Destination address is required.");
    case 10052:
        return QStringLiteral("Network dropped connection on reset.");
    case 10054:
        return QStringLiteral("Connection reset by peer.");
    case 10061:
        return QStringLiteral("Connection refused.");
    case 10093:
        return QStringLiteral("Connection failed.");
    case 11001:
        return QStringLiteral("Host was not found.");
    case 11004:
        return QStringLiteral("Host-name resolution may have failed, you may try to enter your "
                              "server's ip address instead.");
    // Empty tells BuildConnectionErrorText to fall back on the exception text itself.
    default:
        return {};
    }
}

// Covers the same numbers as GetSocketErrorMessage. Keep the two in step: a number known only
// there would get its message but the hint of the FTP reply code.
QString GetSocketErrorSuggestion(int errorNumber)
{
    switch (errorNumber) {
    case 10022:
        return QStringLiteral(
            "Some invalid argument was somehow supplied. In some instances, it also refers to the "
            "current state of the socket (e.g. socket is not listening). Also, a firewall running "
            "on the host or client machine can be blocking transmission.");
    case 10039:
        return QStringLiteral("There may be a problem getting the IP address for the hostname. If "
                              "you have entered an IP Address, try entering a server and domain "
                              "name instead")
            + QStringLiteral(" (e.g. ") + kExampleHost + QStringLiteral(")")
            + QStringLiteral(". Another possibility is that connection is blocked by a firewall. "
                             "Try temporarily turning off any firewall you are running.");
    case 10052:
        return QStringLiteral("The host you were connected to crashed and rebooted. Try "
                              "reconnecting at a later time.");
    case 10054:
        return QStringLiteral(
            "Basically, an existing connection was forcibly closed by the remote host. This "
            "normally results if the peer application on the remote host is suddenly stopped, the "
            "host is rebooted or the remote network was somehow disabled.");
    case 10061:
        return QStringLiteral("The hostname is correct, but the FTP server is not listening on the "
                              "port, there is no FTP server running, or a firewall is blocking the "
                              "connection.");
    case 10093:
        return QStringLiteral("This can happen when the network connection goes down, e.g. the FTP "
                              "server is no longer connected to the network.");
    case 11001:
        return QStringLiteral("Check that the hostname or IP address has been entered correctly.");
    case 11004:
        return QStringLiteral(
                   "This error generally indicates that the specified FTP server name is "
                   "incorrect or not specified.Try entering the hostname or IP address, "
                   "not a URL")
            + QStringLiteral(" (e.g. if ") + QStringLiteral("ftp://ftp.") + kExampleHost
            + QStringLiteral("/ is entered, then change it to ") + QStringLiteral("ftp.")
            + kExampleHost + QStringLiteral(")")
            + QStringLiteral(". Another possibility is that connection is blocked by a firewall. "
                             "Try temporarily turning off the Windows firewall or any other "
                             "software firewall you are running.");
    default:
        return {};
    }
}

QString GetFtpReplySuggestion(int replyCode)
{
    switch (replyCode) {
    case 2:
    case 550:
        return QStringLiteral("Make sure you have specified valid FTP directory");
    case 530:
        return QStringLiteral("Make sure you have specified valid FTP username and password.");
    // Any other code adds no line to the message.
    default:
        return {};
    }
}

// For "Socket Error # 10061 Connection refused." the rest after the hash is "10061 Connection
// refused.", the digit run is 5 long and the result is 10061.
int SocketErrorCodeFromText(const QString& text)
{
    // Only the first hash counts: when no digits follow it, the result is -1 even if a later hash
    // has a number.
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return -1;
    const QString rest = text.mid(hash + 1).trimmed();
    qsizetype n = 0;
    // isDigit also accepts digits of other scripts, which toInt does not read; the limit of 128
    // ends the run before them.
    while (n < rest.size() && rest.at(n).isDigit() && rest.at(n).unicode() < 128)
        ++n;
    bool ok = false;
    const int number = rest.left(n).trimmed().toInt(&ok);
    // An empty run and a number too big for int both fail here. A minus sign is no digit, so a
    // parsed number is never negative and -1 stays unambiguous.
    return ok ? number : -1;
}

QString SocketErrorMessageFromText(const QString& text)
{
    const int number = SocketErrorCodeFromText(text);
    if (number < 0)
        return {};
    const QString message = GetSocketErrorMessage(number);
    // The comparison is exact, including case and the final full stop: a text with "Connection
    // refused" but no stop still gets the message.
    return !message.isEmpty() && text.contains(message) ? QString() : message;
}

QString SocketErrorSuggestionFromText(const QString& text)
{
    const int number = SocketErrorCodeFromText(text);
    if (number < 0)
        return {};
    const QString suggestion = GetSocketErrorSuggestion(number);
    return !suggestion.isEmpty() && text.contains(suggestion) ? QString() : suggestion;
}

// The message is overwritten before the exception text is read, so the two must not be the same
// string object.
void BuildConnectionErrorText(const QString& exceptionText, bool withDetails, int ftpReplyCode,
    QString& message, const QString& baseText)
{
    message =
        baseText.trimmed().isEmpty() ? QStringLiteral("Cannot connect to FTP server") : baseText;
    const QString detail = oneLine(exceptionText);
    if (withDetails)
        addLine(message, detail);
    const QString socketMessage = SocketErrorMessageFromText(exceptionText);
    // Without details the exception text still appears when there is no socket message, because
    // the number is absent, unknown or already explained in the text. The reader thus gets a
    // reason, and with details on it is not added twice.
    if (!socketMessage.trimmed().isEmpty())
        addLine(message, socketMessage);
    else if (!withDetails)
        addLine(message, detail);
    // The socket suggestion wins over the FTP hint. A refused login with no "#" in its text and
    // reply code 530 reaches the else branch and gets the user name and password hint.
    const QString suggestion = SocketErrorSuggestionFromText(exceptionText);
    if (!suggestion.trimmed().isEmpty())
        addLine(message, suggestion);
    else
        addLine(message, GetFtpReplySuggestion(ftpReplyCode));
}

}  // namespace tb
