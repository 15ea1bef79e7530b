/*
 * String helpers that return new values and leave their arguments unchanged. Most of the work is
 * done by index scans over UTF-16 units, and several functions build on others here: Replace on
 * FastStringReplace, CollapseSpaces on Trim and ReplaceRepeated. Number parsing and case changes
 * follow the system locale, so their results can differ between machines.
 */
#include "foundation/StringHelpers.h"

#include "foundation/FormatConverter.h"
#include "foundation/TextFormat.h"

#include <QtCore/QLocale>
#include <QtCore/QRandomGenerator>

namespace tb {

namespace {
// Covers the space and the control characters below it; a no-break space (0xA0) is not blank here.
bool atOrBelowBlank(QChar c)
{
    return c.unicode() <= 0x20;
}
}  // namespace

// Matches do not overlap: replacing all "aa" by "b" in "aaa" finds position 0, searches on from 2,
// finds nothing more and gives "ba".
QString FastStringReplace(
    const QString& text, const QString& pattern, const QString& replacement, int flags)
{
    // An empty pattern would match without moving the search forward, so the loop below would not
    // end.
    if (text.isEmpty() || pattern.isEmpty())
        return text;
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Positions first, then the result in one pass; replaced text is never
    // searched again.
    QList<qsizetype> positions;
    positions.reserve(32);
    for (qsizetype at = text.indexOf(pattern, 0, cs); at >= 0;
         at = text.indexOf(pattern, at + pattern.size(), cs)) {
        positions << at;
        if (!(flags & rfReplaceAll))
            break;
    }
    if (positions.isEmpty())
        return text;
    QString result;
    // The final length is known by now: in the "aaa" case 3 + 1 * (1 - 2) = 2.
    result.reserve(text.size() + positions.size() * (replacement.size() - pattern.size()));
    qsizetype from = 0;
    for (const qsizetype at : positions) {
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        from = at + pattern.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

QString ReplaceNullChars(const QString& text, QChar replacement)
{
    QString result = text;
    result.replace(QChar(0), replacement);
    return result;
}

bool MatchesStrInArray(const QString& text, const QStringList& array)
{
    return array.contains(text, Qt::CaseSensitive);
}

// bounded(26) gives 0 to 25, hence A to Z; a count of 0 or less gives an empty string.
QString RandomLetters(int count)
{
    QString result;
    for (int i = 0; i < count; ++i)
        result += QChar('A' + QRandomGenerator::global()->bounded(26));
    return result;
}

QString TrimChar(const QString& text, QChar c)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b) == c)
        ++b;
    // Stopping at b keeps the length from going negative when the whole text consists of c.
    while (e > b && text.at(e - 1) == c)
        --e;
    return text.mid(b, e - b);
}

namespace StrEx {

QString Trim(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && atOrBelowBlank(s.at(b)))
        ++b;
    while (e > b && atOrBelowBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

QString TrimLeft(const QString& s)
{
    qsizetype b = 0;
    while (b < s.size() && atOrBelowBlank(s.at(b)))
        ++b;
    return s.mid(b);
}

QString TrimRight(const QString& s)
{
    qsizetype e = s.size();
    while (e > 0 && atOrBelowBlank(s.at(e - 1)))
        --e;
    return s.left(e);
}

// chars is a set, not a prefix: with "+-" the text "-+-5" becomes "5".
QString TrimLeft(const QString& s, const QString& chars)
{
    qsizetype b = 0;
    while (b < s.size() && chars.contains(s.at(b)))
        ++b;
    return s.mid(b);
}

QString TrimRight(const QString& s, const QString& chars)
{
    qsizetype e = s.size();
    while (e > 0 && chars.contains(s.at(e - 1)))
        --e;
    return s.left(e);
}

bool IsNullOrWhiteSpace(const QString& s)
{
    return Trim(s).isEmpty();
}

QString Join(const QString& separator, const QStringList& parts)
{
    return parts.join(separator);
}

// Quotes inside are doubled so that DeQuotedString can restore them: with ' as the quote, it's
// becomes 'it''s'.
QString QuotedString(const QString& s, QChar quote)
{
    QString inner = s;
    inner.replace(quote, QString(2, quote));
    return quote + inner + quote;
}

// Text without a quote at both ends, or shorter than two characters, comes back unchanged, so a
// lone quote is not taken for an empty quoted string.
QString DeQuotedString(const QString& s, QChar quote)
{
    if (s.size() < 2 || s.front() != quote || s.back() != quote)
        return s;
    QString inner = s.mid(1, s.size() - 2);
    inner.replace(QString(2, quote), QString(quote));
    return inner;
}

// Text already at or over the width is returned whole, not cut.
QString PadLeft(const QString& s, int width, QChar c)
{
    return s.size() >= width ? s : QString(width - s.size(), c) + s;
}

QString Replace(const QString& s, const QString& oldText, const QString& newText, int flags)
{
    return FastStringReplace(s, oldText, newText, flags);
}

// Each character of separatorChars separates on its own, and empty parts are kept: "a,;b" with
// ",;" gives "a", "" and "b". An empty text gives one empty part.
QStringList Split(const QString& s, const QString& separatorChars)
{
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (separatorChars.contains(s.at(i))) {
            parts << s.mid(start, i - start);
            start = i + 1;
        }
    }
    parts << s.mid(start);
    return parts;
}

// At each position the first matching separator in list order wins, not the longest. With "-"
// listed before "->", "a->b" gives "a" and ">b", so put longer separators first.
QStringList Split(const QString& s, const QStringList& separators)
{
    QStringList parts;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        qsizetype matched = 0;
        for (const QString& sep : separators) {
            // An empty separator would match everywhere with length 0 and end the search before
            // the later ones were tried.
            if (!sep.isEmpty() && QStringView(s).mid(i).startsWith(sep)) {
                matched = sep.size();
                break;
            }
        }
        if (matched > 0) {
            parts << s.mid(start, i - start);
            i += matched;
            start = i;
        } else {
            ++i;
        }
    }
    parts << s.mid(start);
    return parts;
}

// The decimal sign is the system locale's. Surrounding blanks are ignored for parsing, but the
// exception quotes the text as given.
double ToDouble(const QString& s)
{
    bool ok = false;
    const double v = QLocale::system().toDouble(Trim(s), &ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return v;
}

QString ToLower(const QString& s)
{
    return QLocale::system().toLower(s);
}

QString ToUpper(const QString& s)
{
    return QLocale::system().toUpper(s);
}

QString DefaultIfEmpty(const QString& s, const QString& def)
{
    return s.isEmpty() ? def : s;
}

// Equality is decided by the locale's collation, not by comparing code units, and case is ignored
// by lowering both sides first.
bool IsOneOf(const QString& s, const QStringList& values, bool ignoreCase)
{
    const QString subject = ignoreCase ? ToLower(s) : s;
    for (const QString& v : values)
        if (QString::localeAwareCompare(subject, ignoreCase ? ToLower(v) : v) == 0)
            return true;
    return false;
}

// The separator appears only between two non-empty texts, so a list can be built up from an empty
// string without a leading separator.
QString JoinWith(const QString& s, const QString& separator, const QString& value)
{
    if (s.isEmpty())
        return value;
    if (value.isEmpty())
        return s;
    return s + separator + value;
}

// Removes one occurrence only: "aab" without the prefix "a" is "ab".
QString RemovePrefix(const QString& s, const QString& prefix, bool ignoreCase)
{
    if (!prefix.isEmpty()
        && s.startsWith(prefix, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive))
        return s.mid(prefix.size());
    return s;
}

// With ignoreCase an existing suffix keeps its own case: "A.TXT" already ends in ".txt" and is not
// changed.
QString EnsureSuffix(const QString& s, const QString& suffix, bool ignoreCase)
{
    if (s.endsWith(suffix, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive))
        return s;
    return s + suffix;
}

// Strips a whole run of leading marks, not just one; marks further inside stay.
QString RemoveBOM(const QString& s)
{
    qsizetype b = 0;
    while (b < s.size() && s.at(b) == QChar(0xFEFF))
        ++b;
    return s.mid(b);
}

// The continue statements in the switch move on to the next character of the loop, so only
// characters without a short escape reach the code after it.
QString Escape(const QString& s, const QString& extraChars)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        const ushort u = c.unicode();
        switch (u) {
        case 7:
            out += QLatin1String("\\a");
            continue;
        case 8:
            out += QLatin1String("\\b");
            continue;
        case 9:
            out += QLatin1String("\\t");
            continue;
        case 10:
            out += QLatin1String("\\n");
            continue;
        case 11:
            out += QLatin1String("\\v");
            continue;
        case 12:
            out += QLatin1String("\\f");
            continue;
        case 13:
            out += QLatin1String("\\r");
            continue;
        case 27:
            out += QLatin1String("\\e");
            continue;
        case '\\':
            out += QLatin1String("\\\\");
            continue;
        default:
            break;
        }
        // The other control characters become two upper-case hex digits: 1 gives \x01 and 31 gives
        // \x1F.
        if (u < 32) {
            out += QLatin1String("\\x")
                + QString::number(u, 16).rightJustified(2, QLatin1Char('0')).toUpper();
        } else {
            // Extra characters count only below code 256; a higher one listed in extraChars is
            // copied without a backslash.
            if (u < 256 && extraChars.contains(c))
                out += QLatin1Char('\\');
            out += c;
        }
    }
    return out;
}

// When formatting fails, anything already put in result is dropped and the text is returned as it
// was.
QString FormatSafe(const QString& s, const QVariantList& args)
{
    QString result;
    return TryFormatText(s, args, result) ? result : s;
}

QString ReplaceRepeated(const QString& s, const QString& oldText, const QString& newText)
{
    // If the new text held the old one, each round would produce it again. An empty old text is
    // refused here too.
    if (oldText.isEmpty() || newText.contains(oldText)) {
        qWarning("ReplaceRepeated refused: the new text contains the old one");
        return s;
    }
    // A shorter new text shrinks the string at every round, so it ends
    // within its length; a longer one (a swap such as "ab" -> "ba", or one
    // that grows) is held to the same number of rounds.
    const qsizetype maxRounds = s.size() + 1;
    QString result = s;
    // One round replaces all matches found in a single pass, and matches formed by it wait for the
    // next: "ab" to "ba" turns "aab" into "aba", then "baa", and stops.
    for (qsizetype round = 0; round < maxRounds && result.contains(oldText); ++round)
        result.replace(oldText, newText);
    return result;
}

// Runs shrink by about half per round: five spaces become three, then two, then one. Tabs and line
// breaks inside the text are kept.
QString CollapseSpaces(const QString& s)
{
    return ReplaceRepeated(Trim(s), QStringLiteral("  "), QStringLiteral(" "));
}

// The rest keeps its case: "aBC" gives "ABC".
QString CapitalizeFirst(const QString& s)
{
    if (s.isEmpty())
        return s;
    return ToUpper(s.left(1)) + s.mid(1);
}

}  // namespace StrEx

}  // namespace tb
