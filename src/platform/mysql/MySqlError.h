#pragma once
// Errors of the MySQL access layer. Every failing call throws TMySqlError
// with the server's (or the client library's) code, SQLSTATE and message.
// Thread: a value type, usable anywhere.

#include "platform/Exception.h"

#include <QtCore/QString>

namespace tb {

class TMySqlError : public Exception {
public:
    TMySqlError(unsigned code, const QString& sqlState, const QString& message);

    unsigned code() const { return code_; }
    const QString& sqlState() const { return sqlState_; }

    // The server went away or the link broke (2006, 2013, 2055, 4031):
    // the owner may reconnect and repeat the statement.
    bool isConnectionLost() const;
    static bool isConnectionLostCode(unsigned code);
    // The server refused the statement (its own error codes, not the client
    // library's 2000-2999 and 5000-5999), with the link intact.
    bool isServerError() const;
    // Of a failed statement or script: the statements before the failing
    // one, which ran and stay applied (a failed CALL counts as run); -1 for
    // an error that is not a statement's.
    int completedStatements() const { return completed_; }
    void setCompletedStatements(int completed) { completed_ = completed; }

private:
    unsigned code_;
    QString sqlState_;
    int completed_ = -1;
};

}  // namespace tb
