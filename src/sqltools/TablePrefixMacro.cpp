/*
 * Rewrites SQL text in one pass from left to right, copying it piece by piece into a result. At
 * each position quoted texts and comments are copied whole first, then a word or a name in
 * backticks is cut out and looked up, and whatever is left goes over one character at a time. A
 * word changes only when the set of prefixed tables holds it and no dot stands before it.
 */
#include "sqltools/TablePrefixMacro.h"

#include <QtCore/QSet>

namespace tb {

namespace {

bool IsWordCharOfPrefixMacro(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The last character before APos that is not white space; a null char at the start.
QChar PreviousCharOfPrefixMacro(const QString& AText, qsizetype APos)
{
    for (qsizetype i = APos - 1; i >= 0; --i) {
        if (!AText.at(i).isSpace())
            return AText.at(i);
    }
    return {};
}

// Where a quoted text or comment that starts at APos ends (just after it);
// APos when none starts there.
qsizetype SkipQuotedOrCommentOfPrefixMacro(const QString& AText, qsizetype APos)
{
    const qsizetype size = AText.size();
    const QChar c = AText.at(APos);
    const QChar next = APos + 1 < size ? AText.at(APos + 1) : QChar();
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        qsizetype i = APos + 1;
        while (i < size) {
            // A backslash hides the next character, so an escaped quote does not end the text. At
            // the very end the step passes size, and the loop then returns size.
            if (AText.at(i) == QLatin1Char('\\')) {
                i += 2;
                continue;
            }
            if (AText.at(i) == c) {
                // A doubled quote stays inside the text.
                if (i + 1 < size && AText.at(i + 1) == c) {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        return size;
    }
    // Two dashes open a comment only before white space or at the end of the text, so 5--3 stays
    // arithmetic.
    const bool dashComment = c == QLatin1Char('-') && next == QLatin1Char('-')
        && (APos + 2 >= size || AText.at(APos + 2).isSpace());
    if (c == QLatin1Char('#') || dashComment) {
        const qsizetype end = AText.indexOf(QLatin1Char('\n'), APos);
        return end < 0 ? size : end + 1;
    }
    if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
        const qsizetype end = AText.indexOf(QStringLiteral("*/"), APos + 2);
        return end < 0 ? size : end + 2;
    }
    return APos;
}

}  // namespace

QString RestoreTablePrefixMacro(
    const QString& ASql, const QString& APrefix, const QStringList& ATables)
{
    if (APrefix.isEmpty())
        return ASql;
    QSet<QString> tables;
    for (const QString& table : ATables) {
        if (table.startsWith(APrefix))
            tables.insert(table);
    }
    const QString macro = QStringLiteral("/*PREFIX*/");
    QString result;
    result.reserve(ASql.size() + 64);
    const qsizetype size = ASql.size();
    qsizetype i = 0;
    while (i < size) {
        const qsizetype skipped = SkipQuotedOrCommentOfPrefixMacro(ASql, i);
        if (skipped > i) {
            result += QStringView(ASql).mid(i, skipped - i);
            i = skipped;
            continue;
        }
        const QChar c = ASql.at(i);
        qsizetype start = i;
        qsizetype end = i;
        bool quoted = false;
        if (c == QLatin1Char('`')) {
            quoted = true;
            start = i + 1;
            end = start;
            while (end < size && ASql.at(end) != QLatin1Char('`'))
                ++end;
        } else if (IsWordCharOfPrefixMacro(c)) {
            while (end < size && IsWordCharOfPrefixMacro(ASql.at(end)))
                ++end;
        } else {
            result += c;
            ++i;
            continue;
        }
        const QString word = ASql.mid(start, end - start);
        // Looks back in the source text, not in the result, and over white space, so "p . oc_name"
        // still counts as a column.
        const bool column = PreviousCharOfPrefixMacro(ASql, i) == QLatin1Char('.');
        const bool table = !column && tables.contains(word);
        if (quoted)
            result += QLatin1Char('`');
        result += table ? macro + word.mid(APrefix.size()) : word;
        // A backtick that was never closed gets no closing one here, so the text keeps its form.
        if (quoted && end < size)
            result += QLatin1Char('`');
        i = quoted ? std::min(end + 1, size) : end;
    }
    return result;
}

}  // namespace tb
