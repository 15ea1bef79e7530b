#pragma once
// Reads the text of one SELECT, or of several joined by UNION [ALL], into a
// select model (SelectModel.h), on the SQL tokenizer: backticks, comments,
// both quote styles. The table-prefix macro must be expanded before.
// A text that is not such a statement gives an error with the offset in
// the text where reading stopped.
// Thread: any.

#include "platform/sql/SqlLexOptions.h"
#include "sqltools/SelectModel.h"

#include <QtCore/QStringView>

namespace tb {

struct TSelectParseError {
    QString message;
    qsizetype position = 0;  // offset in the text, 0-based
};

struct TSelectParseResult {
    bool ok = false;
    TSelectStatement statement;  // when ok
    TSelectParseError error;  // when not ok
};

// Never throws: a text it cannot read gives ok false and the error. A text
// of blanks and comments only is an empty statement.
TSelectParseResult parseSelect(QStringView text, TSqlLexOptions options = {});

}  // namespace tb
