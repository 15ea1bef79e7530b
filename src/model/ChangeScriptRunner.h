#pragma once
// Running a change script (the deletes, inserts and updates the applier
// wrote) on one connection: in batches of statements (one round trip
// each), every statement followed by a marker query whose result says it is
// done, so that a failure names the statement that failed. The script runs
// in one transaction when every table it touches has a transactional engine
// (a failure then rolls back all of it); otherwise the statements before
// the failing one stay applied, and the error says so.
//
// A connection whose statements are captured for a bridge or cloud shop
// gets no transaction (the capture would post the statements of a
// rolled-back transaction all the same) and each statement by itself.
//
// Thread: the thread that owns the connection.

#include "foundation/Exception.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class TMySqlConnection;
class TMySqlStatementSender;

class ESqlScriptError : public Exception {
public:
    ESqlScriptError(const QString& AMessage, int AFailedStatement, int AStatementCount,
        bool ARolledBack, unsigned AServerCode, const QString& AServerMessage)
        : Exception(AMessage), FFailedStatement(AFailedStatement), FStatementCount(AStatementCount),
          FRolledBack(ARolledBack), FServerCode(AServerCode), FServerMessage(AServerMessage)
    {
    }
    // 1-based; 0 when the script failed before its first statement.
    int FailedStatement() const { return FFailedStatement; }
    int StatementCount() const { return FStatementCount; }
    bool RolledBack() const { return FRolledBack; }
    unsigned ServerCode() const { return FServerCode; }
    const QString& ServerMessage() const { return FServerMessage; }
    // 1062: a row with that key exists already.
    bool IsDuplicateKey() const { return FServerCode == 1062; }

private:
    int FFailedStatement;
    int FStatementCount;
    bool FRolledBack;
    unsigned FServerCode;
    QString FServerMessage;
};

// The statements of a script, without their ";" (blank ones dropped).
QStringList SplitChangeScript(const QString& AScript);

// "/*PREFIX*/" replaced by APrefix everywhere but inside string literals,
// so a value that happens to hold the macro's text is written as typed.
QString ExpandPrefixOutsideStrings(const QString& ASQL, const QString& APrefix);

// The tables the statements write ("DELETE FROM t", "INSERT INTO t",
// "UPDATE t", the name plain or back-quoted), each once; false when a
// statement has another form (another database's table among them, or an
// UPDATE or DELETE over several tables: a join or a list).
bool ChangedTables(const QStringList& AStatements, QStringList& ATables);

// Every one of the tables (full names) exists in the session's database
// with an engine that supports transactions.
bool AllTablesTransactional(TMySqlConnection& AConnection, const QStringList& ATables);

struct TChangeScriptOptions {
    // The connection's statements are captured for a bridge or cloud shop:
    // no transaction, and each statement is sent by itself (the capture
    // records what is sent, as it is sent).
    bool captured = false;
    // Statements sent together in one round trip (at most 1 MiB, and at
    // most half the server's packet limit, in bytes); 1 sends each by itself.
    int statementsPerBatch = 500;
    // The sender the statements are reported with (capture, monitor).
    const TMySqlStatementSender* sender = nullptr;
};

// Runs the statements; returns the rows they affected together. Throws
// ESqlScriptError for a failing statement (after the rollback when there
// was a transaction); other errors of the connection propagate as they are.
qint64 RunChangeScript(TMySqlConnection& AConnection, const QStringList& AStatements,
    const TChangeScriptOptions& AOptions = {});

}  // namespace tb
