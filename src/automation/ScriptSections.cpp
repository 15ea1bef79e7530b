/*
 * Splits an SQL script into a prelude, one run of statements per table, and a tail, recording
 * where each begins by byte offset, line and statement number. A byte-wise state machine tracks
 * quotes and comments so that only a real semicolon ends a statement. At a statement's first byte,
 * a small head parser decides which table it names, and that answer moves the phase from prelude
 * to tables to tail. Quote, comment, line and offset state persist between feeds, so a script can
 * arrive in pieces, provided that bytes not consumed are passed again at the front of the next
 * piece.
 */
#include "automation/ScriptSections.h"

#include <QtCore/QSet>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tb {

namespace {

// The first byte from p on (below limit) that may end or escape a quoted
// text, or end a line: the rest of a string is passed over sixteen bytes at
// a time (a script is mostly its rows' quoted values).
qsizetype skipQuoted(const char* d, qsizetype p, qsizetype limit, char quote)
{
#if defined(__SSE2__)
    const __m128i q = _mm_set1_epi8(quote);
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lf = _mm_set1_epi8('\n');
    while (p + 16 <= limit) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p));
        const int mask = _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, q), _mm_cmpeq_epi8(v, backslash)),
                _mm_cmpeq_epi8(v, lf)));
        // Bit i of the mask stands for byte i, so the lowest set bit is the earliest hit: mask
        // 0b1000 gives p + 3.
        if (mask != 0)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < limit && d[p] != quote && d[p] != '\\' && d[p] != '\n')
        ++p;
    return p;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// A statement at a position: the one table it names when it is of the kinds
// a table section may hold, else empty.
class TStatementHead {
public:
    TStatementHead(QByteArrayView text, qsizetype at) : s_(text), p_(at) { }

    QString table()
    {
        // A failed attempt may already have moved past some words, so the position is reset before
        // the next form is tried.
        if (word("DROP") && word("TABLE") && word("IF") && word("EXISTS"))
            return nameThen(';');
        reset();
        if (word("DELETE") && word("FROM"))
            return nameThen(';');
        reset();
        if (word("TRUNCATE") && word("TABLE"))
            return nameThen(';');
        reset();
        if (word("CREATE") && word("TABLE")) {
            // SHOW CREATE TABLE's form: the column list opens the line.
            QString name = name_();
            if (name.isEmpty() || !symbol('(') || !(lineBreakNext()))
                return {};
            return name;
        }
        reset();
        if (word("INSERT") && word("INTO")) {
            QString name = name_();
            if (name.isEmpty())
                return {};
            skipBlanks();
            // The column list is optional, but when present it must parse in full before VALUES is
            // accepted.
            if (p_ < s_.size() && s_[p_] == '(' && !columnList())
                return {};
            if (!word("VALUES"))
                return {};
            return name;
        }
        return {};
    }

private:
    void reset() { p_ = start_; }
    void skipBlanks()
    {
        while (p_ < s_.size() && isBlank(s_[p_]))
            ++p_;
    }
    bool word(const char* w)
    {
        skipBlanks();
        const qsizetype n = qsizetype(std::strlen(w));
        // One byte beyond the word is required, since the check below reads it to tell a whole
        // word from a prefix.
        if (s_.size() - p_ < n + 1)
            return false;
        for (qsizetype i = 0; i < n; ++i) {
            // Clearing bit 0x20 folds lower case to upper, so 'd' (0x64) matches 'D' (0x44); w
            // must therefore be given in capitals.
            if ((s_[p_ + i] & ~0x20) != w[i])
                return false;
        }
        const char after = s_[p_ + n];
        if (!isBlank(after) && after != '(' && after != '`')
            return false;
        p_ += n;
        return true;
    }
    bool symbol(char c)
    {
        skipBlanks();
        if (p_ >= s_.size() || s_[p_] != c)
            return false;
        ++p_;
        return true;
    }
    bool lineBreakNext()
    {
        return p_ < s_.size() && (s_[p_] == '\n' || (s_[p_] == '\r' && p_ + 1 < s_.size()));
    }
    // `name` with `` for a backquote.
    QString name_()
    {
        skipBlanks();
        if (p_ >= s_.size() || s_[p_] != '`')
            return {};
        QByteArray name;
        for (qsizetype i = p_ + 1; i < s_.size(); ++i) {
            if (s_[i] == '\n')
                return {};
            if (s_[i] == '`') {
                // A doubled backquote is one literal character, so `a``b` yields a`b; a single one
                // closes the name.
                if (i + 1 < s_.size() && s_[i + 1] == '`') {
                    name += '`';
                    ++i;
                    continue;
                }
                p_ = i + 1;
                return QString::fromUtf8(name);
            }
            name += s_[i];
        }
        return {};
    }
    QString nameThen(char c)
    {
        QString name = name_();
        // The terminator must touch the closing backquote: a blank before it makes the statement
        // count as naming no table.
        return !name.isEmpty() && p_ < s_.size() && s_[p_] == c ? name : QString();
    }
    // ( `a`, `b` ): quoted names and commas only.
    bool columnList()
    {
        ++p_;
        for (;;) {
            if (name_().isEmpty())
                return false;
            skipBlanks();
            if (p_ >= s_.size())
                return false;
            if (s_[p_] == ')') {
                ++p_;
                return true;
            }
            if (s_[p_] != ',')
                return false;
            ++p_;
        }
    }

    QByteArrayView s_;
    qsizetype p_;
    // Takes its value from p_, so it must stay declared after it.
    const qsizetype start_ = p_;
};

}  // namespace

TScriptSectionScanner::TScriptSectionScanner(qint64 start) : offset_(start) { }

void TScriptSectionScanner::statementAt(QByteArrayView s, qsizetype p)
{
    ++statement_;
    const QString table = TStatementHead(s, p).table();
    const qint64 at = offset_ + p;
    // Before the first table such a statement simply stays in the prelude; after it, it ends the
    // tables for good.
    if (table.isEmpty()) {
        if (phase_ == TPhase::Tables)
            endAt(at);
        return;
    }
    if (phase_ == TPhase::Prelude) {
        out_.preludeEnd = at;
        // From here on out_.tables is never empty, because this path goes on to append; the last()
        // call below relies on that.
        phase_ = TPhase::Tables;
    } else if (out_.tables.last().table == table) {
        // A table that comes back after another one starts the tail, keeping each table to one
        // contiguous section. Statements on a, a, b, a give sections a and b, with the tail at the
        // final a.
        return;
    } else if (seen_.contains(table)) {
        endAt(at);
        return;
    }
    if (!out_.tables.isEmpty())
        out_.tables.last().end = at;
    seen_.insert(table);
    // The end of 0 is a placeholder, filled in when the next table starts or the tail begins.
    out_.tables.append({table, at, 0, line_, statement_});
}

void TScriptSectionScanner::endAt(qint64 at)
{
    phase_ = TPhase::Tail;
    out_.tailBegin = at;
    out_.tailLine = line_;
    out_.tailStatement = statement_;
    if (!out_.tables.isEmpty())
        out_.tables.last().end = at;
}

qsizetype TScriptSectionScanner::feed(QByteArrayView s, bool last)
{
    const qsizetype n = s.size();
    // A statement's head is read ahead of the scan; short of the end of
    // the script, the scan stops this far before the end of what it got.
    const qsizetype limit = last ? n : std::max<qsizetype>(0, n - HeadLookahead);
    const char* d = s.data();
    qsizetype p = 0;
    while (p < limit && phase_ != TPhase::Tail) {
        if (state_ == TState::Quoted && !escape_) {
            p = skipQuoted(d, p, limit, quote_);
            if (p >= limit)
                break;
        }
        const char c = d[p];
        // Newlines are counted here for all states, which is why skipQuoted stops at them too.
        if (c == '\n')
            ++line_;
        switch (state_) {
        case TState::Quoted:
            if (escape_) {
                escape_ = false;
            } else if (c == quote_) {
                state_ = TState::Normal;
            } else if (c == '\\' && quote_ != '`') {
                // Backslash escapes nothing inside backquotes. The flag is a member because the
                // escaped byte may arrive in the next piece.
                escape_ = true;
            }
            ++p;
            continue;
        case TState::LineComment:
            if (c == '\n')
                state_ = TState::Normal;
            ++p;
            continue;
        case TState::BlockComment:
            if (c == '*' && p + 1 < n && d[p + 1] == '/') {
                state_ = TState::Normal;
                p += 2;
            } else {
                ++p;
            }
            continue;
        case TState::Normal:
            break;
        }
        if (isBlank(c)) {
            // Blanks and comments leave atStart_ set, so a comment ahead of a statement falls to
            // the section before it.
            ++p;
        } else if (c == '#' || (c == '-' && p + 2 < n && d[p + 1] == '-' && isBlank(d[p + 2]))) {
            // A double dash opens a comment only when a blank follows, so 5--3 is left as
            // arithmetic.
            state_ = TState::LineComment;
            ++p;
        } else if (c == '/' && p + 2 < n && d[p + 1] == '*' && d[p + 2] != '!') {
            state_ = TState::BlockComment;
            p += 2;
        } else if (c == ';') {
            atStart_ = true;
            ++p;
        } else {
            if (atStart_) {
                atStart_ = false;
                statementAt(s, p);
                // p stays on the statement that opens the tail, so the consumed count ends exactly
                // at tailBegin.
                if (phase_ == TPhase::Tail)
                    break;
            }
            if (c == '\'' || c == '"' || c == '`') {
                state_ = TState::Quoted;
                quote_ = c;
            }
            ++p;
        }
    }
    offset_ += p;
    if (last && phase_ != TPhase::Tail) {
        if (phase_ == TPhase::Prelude)
            out_.preludeEnd = offset_;
        // With no tail statement found, the tail is empty at the end of the input and numbered one
        // past the last statement.
        ++statement_;
        endAt(offset_);
    }
    return p;
}

TScriptSections scanScriptSections(QByteArrayView s, qint64 start)
{
    // The start value is added to the reported byte offsets: with 1000, a statement at index 20 of
    // s is reported at 1020.
    TScriptSectionScanner scanner(start);
    scanner.feed(s, true);
    return scanner.result();
}

}  // namespace tb
