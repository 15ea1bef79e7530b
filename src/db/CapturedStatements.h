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

// True when the statement (without leading comments) is a modifying one.
bool IsCapturedStatement(QStringView statement);
// The modifying statements of the text, in order, each ending with ";".
QStringList CapturedStatements(const QString& sqlText);

}  // namespace tb
