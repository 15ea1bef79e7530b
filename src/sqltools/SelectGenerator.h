#pragma once
// Writes a select model (SelectModel.h) back as plain SQL text. The user's
// expressions, conditions and aliases are written as they were read; table
// names and table aliases are back-quoted where the server needs it. The
// text of a model read from a statement returns the same rows as that
// statement.
// Thread: any.

#include "sqltools/SelectModel.h"

namespace tb {

// Empty when the statement has no select list and no FROM; "*" stands for
// an empty select list over a FROM.
QString generateSelect(const TSelectStatement& statement);
QString generateSelectQuery(const TSelectQuery& query);

// The name as a SQL identifier: as it is when the server reads it so,
// else between backticks (inner backticks doubled).
QString quoteSelectName(const QString& name);

}  // namespace tb
