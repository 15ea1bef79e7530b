/*
 * Checks and quotes the pieces of text from which SQL statements are built. Names are adjusted and
 * wrapped in back-quotes, while aliases and raw fragments come back unaltered or raise
 * ESqlBuilderError. CheckSqlAlias and CheckSqlFragment return a reference to their own argument,
 * so the argument must outlive the use of the result.
 */
#include "db/SqlText.h"

#include <algorithm>

namespace tb {

QString QuoteMySQLIdentifier(const QString& name)
{
    // The common name, plain letters and digits: quoted without a copy to edit.
    const bool plain = std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'_';
    });
    // An empty name also arrives here, because all_of is true when there are no characters.
    if (plain) {
        QString quoted;
        quoted.reserve(name.size() + 2);
        quoted += u'`';
        quoted += name;
        quoted += u'`';
        return quoted;
    }
    if (name.contains(QChar(0)))
        throw ESqlBuilderError(QStringLiteral("An SQL name may not hold a NUL character"));
    const QChar bq(u'`');
    // Strips outer back-quotes so that a name already quoted is not quoted twice. The bounds keep
    // the two scans from crossing when the name consists of back-quotes alone.
    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && name.at(first) == bq)
        ++first;
    while (last > first && name.at(last - 1) == bq)
        --last;
    QString inner = name.mid(first, last - first);
    inner.replace(QStringLiteral("`"), QStringLiteral("``"));
    return bq + inner + bq;
}

const QString& CheckSqlAlias(const QString& alias)
{
    for (const QChar c : alias) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
            || (u >= u'0' && u <= u'9') || u == u'_' || u == u'$';
        if (!plain)
            throw ESqlBuilderError(QStringLiteral("Not a plain SQL alias: %1").arg(alias));
    }
    return alias;
}

const QString& CheckSqlFragment(const QString& fragment, bool backslashEscapes)
{
    // Always throws, so the code after a call to refuse is reached only when the test before it
    // did not hold.
    auto refuse = [&fragment](const char* why) {
        throw ESqlBuilderError(
            QStringLiteral("SQL fragment refused (%1): %2").arg(QLatin1String(why), fragment));
    };
    const qsizetype n = fragment.size();
    int depth = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = fragment.at(i);
        const QChar next = i + 1 < n ? fragment.at(i + 1) : QChar();
        if (c.isNull())
            refuse("NUL character");
        if (c == u'\'' || c == u'"' || c == u'`') {
            // Quoted text runs to the matching quote; a doubled quote stays
            // inside, and in string literals so does a backslash escape.
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                const QChar d = fragment.at(j);
                if (d.isNull())
                    refuse("NUL character");
                if (d == u'\\' && c != u'`' && backslashEscapes) {
                    // Skips the backslash and the character it escapes. After a backslash at the
                    // very end, j passes n and the quote counts as unclosed.
                    j += 2;
                    continue;
                }
                if (d == c) {
                    // In 'it''s' the quotes at positions 3 and 4 are skipped as a pair, and the
                    // one at 6 closes the text.
                    if (j + 1 < n && fragment.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                ++j;
            }
            if (!closed)
                refuse("unclosed quote");
            // Leaves i on the closing quote; the loop's own increment steps past it, so it is not
            // taken for an opening one.
            i = j;
            continue;
        }
        if (c == u';')
            refuse("statement separator");
        if (c == u'#' || (c == u'/' && next == u'*'))
            refuse("comment");
        if (c == u'-' && next == u'-') {
            // MySQL takes two dashes as a comment only before white space or a control character:
            // 5--3 passes, 5-- 3 is refused. The end of the fragment counts as a space.
            const QChar after = i + 2 < n ? fragment.at(i + 2) : QChar(u' ');
            if (after.unicode() <= u' ')
                refuse("comment");
        }
        if (c == u'(')
            ++depth;
        // Refused at once, because ")(" has equal counts yet would close a parenthesis of the
        // surrounding statement.
        if (c == u')' && --depth < 0)
            refuse("unbalanced parenthesis");
    }
    if (depth != 0)
        refuse("unbalanced parenthesis");
    return fragment;
}

QString QualifiedField(const QString& alias, const QString& fieldName)
{
    if (alias.isEmpty())
        return QuoteMySQLIdentifier(fieldName);
    return CheckSqlAlias(alias) + u'.' + QuoteMySQLIdentifier(fieldName);
}

}  // namespace tb
