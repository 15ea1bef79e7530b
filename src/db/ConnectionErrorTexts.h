#pragma once
// Short explanations and hints for failed connections: by socket error
// number (the numbering EKqSocketError carries), by FTP reply code, and the
// full message shown when a connection cannot be opened. Any thread.

#include <QtCore/QString>

namespace tb {

QString GetSocketErrorMessage(int errorNumber);
QString GetSocketErrorSuggestion(int errorNumber);
QString GetFtpReplySuggestion(int replyCode);
// The number after the first "#" of the text; -1 when there is none.
int SocketErrorCodeFromText(const QString& text);
// The message / suggestion for the number in the text; empty when the text
// already holds it, so nothing is said twice.
QString SocketErrorMessageFromText(const QString& text);
QString SocketErrorSuggestionFromText(const QString& text);
// Base text (or "Cannot connect to FTP server"), the exception text when
// details are wanted, the socket message, the suggestion; lines joined by CR LF.
void BuildConnectionErrorText(const QString& exceptionText, bool withDetails, int ftpReplyCode,
    QString& message, const QString& baseText = {});

}  // namespace tb
