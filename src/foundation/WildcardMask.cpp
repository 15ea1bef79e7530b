/*
 * Matches a text against a mask by walking both from the left, one pattern element per character.
 * At the first star the walk hands the rest to matchAfterStar, which calls match again at possible
 * later positions, so the two functions recurse into each other. Both sides are lowered before the
 * walk, which itself compares characters exactly.
 */
#include "foundation/WildcardMask.h"

#include <QtCore/QLocale>

namespace tb {

namespace {

TWildcardResult matchAfterStar(QStringView p, QStringView t);

// A set starting at p[0] == '['. On a match, consumed is the length of the
// whole set including its "]".
TWildcardResult matchSet(QStringView p, QChar c, qsizetype& consumed)
{
    qsizetype i = 1;
    bool negated = false;
    if (i < p.size() && (p[i] == QLatin1Char('!') || p[i] == QLatin1Char('^'))) {
        negated = true;
        ++i;
    }
    if (i < p.size() && p[i] == QLatin1Char(']'))
        return wmBadPattern;  // "[]" and "[!]"
    bool member = false;
    for (;;) {
        if (i >= p.size())
            return wmBadPattern;  // the pattern ended inside the set
        if (p[i] == QLatin1Char(']'))
            break;
        const QChar first = p[i++];
        QChar last = first;
        if (i < p.size() && p[i] == QLatin1Char('-')) {
            ++i;
            if (i >= p.size() || p[i] == QLatin1Char(']'))
                return wmBadPattern;  // "[a-]"
            last = p[i++];
        }
        // A range whose first character is above its last matches nothing.
        if (first <= c && c <= last) {
            member = true;
            break;
        }
    }
    // Covers both kinds of set. With "[!0-9]", "5" is a member of a negated set and fails, while
    // "x" is no member and passes with consumed set to 6.
    if (member == negated)
        return wmRangeMismatch;
    // The rest of the set is passed over up to its "]".
    const qsizetype close = p.indexOf(QLatin1Char(']'), i);
    if (close < 0)
        return wmBadPattern;
    consumed = close + 1;
    return wmValid;
}

TWildcardResult match(QStringView p, QStringView t)
{
    qsizetype pi = 0, ti = 0;
    while (pi < p.size()) {
        if (ti >= t.size())
            return p.mid(pi) == QLatin1String("*") ? wmValid : wmTextEnd;
        const QChar pc = p[pi];
        // The result is final: matchAfterStar tries the later text positions itself, so nothing is
        // left to retry here.
        if (pc == QLatin1Char('*'))
            return matchAfterStar(p.mid(pi), t.mid(ti));
        if (pc == QLatin1Char('?')) {
            ++pi;
        } else if (pc == QLatin1Char('[')) {
            qsizetype consumed = 0;
            const TWildcardResult r = matchSet(p.mid(pi), t[ti], consumed);
            if (r != wmValid)
                return r;
            pi += consumed;
        } else {
            if (pc != t[ti])
                return wmLiteralMismatch;
            ++pi;
        }
        ++ti;
    }
    return ti < t.size() ? wmPatternEnd : wmValid;
}

TWildcardResult matchAfterStar(QStringView p, QStringView t)
{
    qsizetype pi = 0, ti = 0;
    // Stars and question marks in a row can be taken together, because their order makes no
    // difference: each "?" uses up one character and a star none. So "*?*?" needs at least two
    // characters.
    while (pi < p.size() && (p[pi] == QLatin1Char('*') || p[pi] == QLatin1Char('?'))) {
        if (p[pi] == QLatin1Char('?')) {
            if (ti >= t.size())
                return wmTextEnd;
            ++ti;
        }
        ++pi;
    }
    // Nothing follows the star, so it takes whatever text is left, even none.
    if (pi >= p.size())
        return wmValid;
    const QChar next = p[pi];
    for (; ti < t.size(); ++ti) {
        // Comparing the first character spares useless recursion; a set has to be tried
        // everywhere, as "[" is not the character it matches. For "*ab" on "aab", the try at the
        // first "a" fails on its second character and the next one succeeds.
        if (t[ti] == next || next == QLatin1Char('[')) {
            if (match(p.mid(pi), t.mid(ti)) == wmValid)
                return wmValid;
        }
    }
    return wmTextEnd;
}

}  // namespace

TWildcardResult MatchWildcard(const QString& pattern, const QString& text)
{
    const QLocale locale = QLocale::system();
    // The lowered strings are temporaries that last until this statement ends, which is long
    // enough for the views match works on. Sets are lowered too, so "[A-C]" is compared as
    // "[a-c]".
    return match(locale.toLower(pattern), locale.toLower(text));
}

TWildcardResult MatchAfterStar(const QString& pattern, const QString& text)
{
    const QLocale locale = QLocale::system();
    return matchAfterStar(locale.toLower(pattern), locale.toLower(text));
}

bool IsWildcardMatch(const QString& pattern, const QString& text)
{
    return MatchWildcard(pattern, text) == wmValid;
}

}  // namespace tb
