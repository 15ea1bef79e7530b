#pragma once
// The SQL formatter: rewrites a SQL text into a readable layout. Every
// statement and main clause on a line of its own, select lists and column
// definitions one item per line, conditions one per line, two empty lines
// between statements. Strings, quoted names and comments come back exactly
// as they were. The editors run it through TdmControlsData::FormatSQL,
// which replaces their text only when formatting succeeded. Any thread.

#include <QtCore/QString>

namespace tb {

// The formatted text. Throws Exception when the text cannot be formatted
// (it holds the formatter's own marker text); the caller keeps the original.
QString FormatSQLText(const QString& ASQL);

}  // namespace tb
