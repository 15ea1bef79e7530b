#pragma once
// Running a change script on one connection: the statements the applier
// made of its change items, each with its table and kind, or a typed script
// split into such statements once (TypedChangeStatements). They go in
// batches (one round trip each), so that a failure names the statement that
// failed: the server's results before the failure count the statements of a
// batch that ran, and a batch holding a statement of another form (which may
// give several results or none) has each followed by a marker query whose
// result says it is done. The script runs in one transaction when every table it touches
// has a transactional engine (a failure then rolls back all of it);
// otherwise the statements before the failing one stay applied, and the
// error says so.
//
// A connection whose statements are captured for a bridge or cloud shop
// gets no transaction (the capture would post the statements of a
// rolled-back transaction all the same) and each statement by itself.
//
// Thread: the thread that owns the connection.

#include "foundation/Exception.h"

#include <QtCore/QHash>
#include <QtCore/QList>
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

// What a change statement does. The runner needs only its table; the kind
// tells a reader (a test, a display) what the statement is for.
enum class TChangeStatementKind {
    Guard,  // reads its table to make sure a value is free (dcfUniqueGuard)
    Delete,
    Insert,
    Update,
    Other,  // a typed statement of another form
};

// One statement of a change script, made by the applier from a change item
// (or read from a typed script) and run as it stands: the text is not
// parsed again.
struct TChangeStatement {
    TChangeStatementKind kind = TChangeStatementKind::Other;
    // The full name of the one table the statement writes (a guard's: the
    // table it reads); empty when that is not known, which keeps the script
    // out of a transaction.
    QString table;
    // As it is sent: without its ";", the prefix macro expanded.
    QString text;

    bool operator==(const TChangeStatement&) const = default;
};
using TChangeStatements = QList<TChangeStatement>;

// A statement of the applier (SharedApplierBase.h) as its parts, for a
// caller that gathers the rows of many records into multi-row statements
// itself and would only take the text apart again: an INSERT of literals (columns, values and
// whether it updates every column on a duplicate key), or an UPDATE of the
// one row a whole-number key names. Any other statement (a guard, a
// DELETE, an UPDATE of another condition) comes as its text, parts empty.
// The parts give the same statement as the text would:
// "INSERT INTO `table` (columns) VALUES (values)" with
// " ON DUPLICATE KEY UPDATE `c`=VALUES(`c`),..." when asked for, and
// "UPDATE `table` SET `c`=value,... WHERE (keyColumn = keyValue)".
struct TChangeRow {
    // Kind and full table name always; the text only for another form.
    TChangeStatement statement;
    QStringList columns;  // back-quoted
    QStringList values;  // literals, as the connection renders them
    bool onDuplicateKeyUpdate = false;
    QString keyColumn;  // an UPDATE's back-quoted key column
    QString keyValue;  // and its whole number
    bool HasParts() const { return statement.text.isEmpty(); }
};
using TChangeRows = QList<TChangeRow>;

// A typed script (the SQL tools, a script the program writes as text) as
// change statements: the prefix macro expanded outside string literals,
// split at its ";" (blank statements dropped), and the kind and table of
// each read from its head ("DELETE FROM t", "INSERT INTO t", "UPDATE t",
// the name plain or back-quoted). The table stays empty for another form:
// another database's table, an UPDATE or DELETE over several tables (a
// join or a list), any other statement. Throws TSqlScriptError for a bad
// DELIMITER line.
TChangeStatements TypedChangeStatements(const QString& AScript, const QString& APrefix);

// The statements as one script, each ended by ";" and a line break: the
// text a reader is shown.
QString JoinedChangeScript(const TChangeStatements& AStatements);

// Every one of the tables (full names) exists in the session's database
// with an engine that supports transactions.
bool AllTablesTransactional(TMySqlConnection& AConnection, const QStringList& ATables);

// What a session learnt of its server while it ran a script, for the
// scripts it runs after it: its batch budget, and which sets of tables are
// transactional. Kept by a session that runs many scripts in a row (a
// worker kept for a bulk change), which the engines of its tables are not
// expected to change under; a new session starts with a new one.
struct TChangeScriptSessionFacts {
    qint64 batchBudget = 0;  // 0 until asked
    // The sorted table names joined by line breaks -> all transactional.
    QHash<QString, bool> transactional;
};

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
    // The session's facts, asked of the server when not known yet; null
    // asks them for this script alone.
    TChangeScriptSessionFacts* facts = nullptr;
};

// "/*PREFIX*/" replaced by APrefix everywhere but inside string literals,
// so a value that happens to hold the macro's text is written as typed.
QString ExpandPrefixOutsideStrings(const QString& ASQL, const QString& APrefix);

// Runs the statements; returns the rows they affected together. The script
// runs in a transaction when every statement names its table and every one
// of those tables is transactional. Throws ESqlScriptError for a failing
// statement (after the rollback when there was a transaction); other errors
// of the connection propagate as they are.
qint64 RunChangeScript(TMySqlConnection& AConnection, const TChangeStatements& AStatements,
    const TChangeScriptOptions& AOptions = {});

}  // namespace tb
