#pragma once
// Which statements of an executed SQL text change the shop and so must reach
// it through the bridge: the text is split into statements as the mysql
// client reads a script (comments before a statement are dropped, so
// "/* note */ UPDATE ..." and "-- note\nDELETE ..." count as what follows),
// and a statement is kept when its first word begins with one of INSERT,
// REPLACE, UPDATE, RENAME, DELETE, TRUNCAT(E), CREATE, REPAIR, ALTER, DROP,
// SET, CALL, START, COMMIT. Plain functions: any thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

struct TCapturedStatement {
    QString sql;  // ending with ";"
    int index = 0;  // its place among all statements of the text, from 0
};

// True when the statement (without leading comments) is a modifying one.
bool IsCapturedStatement(QStringView statement);
// The modifying statements of the text, in order, each ending with ";".
QStringList CapturedStatements(const QString& sqlText);
// The same with their places in the text, which a failure of the text part
// way names (the statements before the failing one ran).
QList<TCapturedStatement> CapturedStatementList(const QString& sqlText);

}  // namespace tb
