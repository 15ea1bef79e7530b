#pragma once
// The table-prefix macro put back into SQL text that names the shop's tables
// with their real prefix (the visual query builder composes over the real
// tables): a report or query stored that way runs on any shop, whatever its
// prefix. Any thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

// ASql with every table name that begins with APrefix and names one of
// ATables (in the same letter case, as the server lists them) written "/*PREFIX*/" + the rest, bare
// or between backticks as it stood. Texts in quotes, comments and names after a "." (columns) stay
// as they are. An empty prefix changes nothing: bare table names cannot be told from the words of
// the statement then.
QString RestoreTablePrefixMacro(
    const QString& ASql, const QString& APrefix, const QStringList& ATables);

}  // namespace tb
