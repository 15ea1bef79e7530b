#pragma once
// The text rules every SQL builder shares: quoted identifiers, plain aliases
// and the check of raw SQL fragments that callers hand over as text. Pure
// functions: any thread.

#include "foundation/Exception.h"

#include <QtCore/QString>

namespace tb {

// A name or fragment that cannot go into a statement safely.
class ESqlBuilderError : public Exception {
public:
    using Exception::Exception;
};

// The name with every back-quote at its ends removed, inner back-quotes
// doubled, wrapped in one back-quote on each side ("``" for an empty name).
// A name holding a NUL character is refused with ESqlBuilderError.
QString QuoteMySQLIdentifier(const QString& name);

// The alias unchanged when it is empty or a plain word of letters, digits,
// "_" and "$" (so it may stand unquoted before a "."); ESqlBuilderError else.
const QString& CheckSqlAlias(const QString& alias);

// The fragment unchanged when it is one piece of a single statement: no NUL,
// no ";" and no comment outside quoted texts, every quote closed and every
// parenthesis balanced. ESqlBuilderError naming the fault otherwise.
// backslashEscapes: whether a backslash escapes the next character inside a
// quoted text, as it does unless the session runs with NO_BACKSLASH_ESCAPES
// (there "'a\'" is a whole literal and what follows it is live SQL).
const QString& CheckSqlFragment(const QString& fragment, bool backslashEscapes = true);

// alias "." quoted field, or the quoted field alone for an empty alias.
QString QualifiedField(const QString& alias, const QString& fieldName);

}  // namespace tb
