/*
 * Cuts an SQL script that arrives in chunks into single statements, following the rules for
 * quotes, comments and the DELIMITER command. feed() appends text, finish() marks the end of
 * input, and next() runs a state machine over the buffer until a statement is complete. A false
 * from next() means either that more input is needed or that the script is used up. Position,
 * state, line number and pending escape live in members, so a quote or comment may span chunks.
 * base_, content_ and pos_ all index buffer_ and must move together.
 */
#include "platform/sql/SqlScriptSplitter.h"

namespace tb {

namespace {

const char16_t* chars(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.constData());
}

// Bytes must be read unsigned: the scanner treats values up to the space as blanks, and a UTF-8
// byte such as 0xC3 would be -61 as a signed char and be trimmed away.
const unsigned char* chars(const QByteArray& s)
{
    return reinterpret_cast<const unsigned char*>(s.constData());
}

template <typename Text> Text textOf(const char* latin1)
{
    if constexpr (std::is_same_v<Text, QString>)
        return QString::fromLatin1(latin1);
    else
        return QByteArray(latin1);
}

char16_t lower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

constexpr char16_t kCommand[] = u"delimiter";
// Leaves out the array's terminating zero, which must not be compared with the script.
constexpr qsizetype kCommandLength = 9;

}  // namespace

TSqlScriptError::TSqlScriptError(const QString& message, qsizetype line)
    : Exception(message), line_(line)
{
}

template <typename Text>
TBasicSqlScriptSplitter<Text>::TBasicSqlScriptSplitter(TSqlLexOptions options)
    : options_(options), delimiter_(textOf<Text>(";"))
{
}

template <typename Text> void TBasicSqlScriptSplitter<Text>::feed(View chunk)
{
    // Removing returned text once per chunk, not once per statement, avoids moving the rest of the
    // buffer for each statement.
    compact();
    buffer_.append(chunk);
}

template <typename Text> void TBasicSqlScriptSplitter<Text>::finish()
{
    // Scans nothing itself: a pending statement comes out of the following next() calls, which no
    // longer wait at the end of the buffer.
    final_ = true;
}

template <typename Text> void TBasicSqlScriptSplitter<Text>::compact()
{
    // Drop the text of statements already returned; what stays is one
    // pending statement at most.
    if (base_ == 0)
        return;
    buffer_.remove(0, base_);
    // The indexes shift with the text: base_ 20, content_ 25 and pos_ 40 become 0, 5 and 20. A
    // negative content_ means that no statement has begun and must stay negative.
    pos_ -= base_;
    if (content_ >= 0)
        content_ -= base_;
    base_ = 0;
}

// Starts at base_, not content_, so it includes blanks and comments skipped before the pending
// statement.
template <typename Text> Text TBasicSqlScriptSplitter<Text>::rest() const
{
    return buffer_.mid(base_);
}

template <typename Text> void TBasicSqlScriptSplitter<Text>::startContent(qsizetype at)
{
    // Only the first call after a reset() counts, so text and line number both belong to the
    // statement's first character.
    if (content_ < 0) {
        content_ = at;
        contentLine_ = line_;
    }
}

template <typename Text> void TBasicSqlScriptSplitter<Text>::reset(qsizetype at)
{
    pos_ = at;
    base_ = at;
    content_ = -1;
}

// Fills statement from content_ up to end without trailing blanks. It needs content_ >= 0 and must
// run before reset(), which clears it. Text that ends inside a quote or block comment is flagged
// unclosed; a line comment may end with the input.
template <typename Text>
void TBasicSqlScriptSplitter<Text>::take(
    qsizetype end, TBasicSqlStatement<Text>& statement, bool delimited)
{
    const auto* d = chars(buffer_);
    while (end > content_ && d[end - 1] <= u' ')
        --end;
    statement.text = buffer_.mid(content_, end - content_);
    statement.line = contentLine_;
    statement.delimited = delimited;
    statement.unclosed = !delimited && state_ != State::Normal && state_ != State::LineComment;
}

// Reads a DELIMITER command at the given index. Returns -1 when there is none, -2 when more input
// is needed to decide, otherwise the index of the line's end. For "DELIMITER $$ x" plus a line
// feed at 0, after is 9, the delimiter spans 10 to 12 and the result is 14. The line feed is left
// for next() to count.
template <typename Text> qsizetype TBasicSqlScriptSplitter<Text>::delimiterCommand(qsizetype at)
{
    const auto* d = chars(buffer_);
    const qsizetype n = buffer_.size();
    for (qsizetype k = 0; k < kCommandLength; ++k) {
        if (at + k >= n)
            return final_ ? -1 : -2;
        if (lower(d[at + k]) != kCommand[k])
            return -1;
    }
    const qsizetype after = at + kCommandLength;
    if (after >= n && !final_)
        return -2;
    if (after < n && d[after] != u' ' && d[after] != u'\t' && d[after] != u'\r'
        && d[after] != u'\n')
        return -1;  // a word that merely starts with "delimiter"
    qsizetype eol = after;
    while (eol < n && d[eol] != u'\n')
        ++eol;
    // The whole line must be there: a chunk ending in "DELIMITER $" may go on with another "$".
    if (eol == n && !final_)
        return -2;

    qsizetype b = after;
    qsizetype e = eol;
    while (b < e && d[b] <= u' ')
        ++b;
    while (e > b && d[e - 1] <= u' ')
        --e;
    // A quoted delimiter may contain blanks. Without a closing quote, the opening one becomes part
    // of the delimiter, along with the rest of the line. Empty quotes leave b equal to e and are
    // refused below.
    if (b < e && (d[b] == u'\'' || d[b] == u'"' || d[b] == u'`')) {
        qsizetype close = b + 1;
        while (close < e && d[close] != d[b])
            ++close;
        if (close < e) {
            e = close;
            ++b;
        }
    } else {
        qsizetype w = b;
        while (w < e && d[w] > u' ')
            ++w;
        e = w;
    }
    if (b >= e)
        throw TSqlScriptError(
            QStringLiteral("DELIMITER must be followed by a delimiter character or string"), line_);
    Text delimiter = buffer_.mid(b, e - b);
    for (qsizetype k = b; k < e; ++k) {
        if (d[k] == u'\\')
            throw TSqlScriptError(
                QStringLiteral("DELIMITER cannot contain a backslash character"), line_);
    }
    // Assigned only after both checks, so a refused command leaves the old delimiter in force.
    delimiter_ = std::move(delimiter);
    return eol;
}

template <typename Text>
bool TBasicSqlScriptSplitter<Text>::next(TBasicSqlStatement<Text>& statement)
{
    if (done_)
        return false;
    const qsizetype n = buffer_.size();
    const auto* d = chars(buffer_);
    const auto* delim = chars(delimiter_);
    qsizetype delimLength = delimiter_.size();
    qsizetype i = pos_;

    // Stops in front of the undecided character, which the following call reads again with state_
    // unchanged. Its line feed has not been counted yet, so line_ stays right.
    auto wait = [&] {
        pos_ = i;
        return false;
    };

    while (i < n) {
        switch (state_) {
        case State::Normal: {
            const char16_t c = d[i];
            // Tested before quotes and comments, so a delimiter such as "//" or "--" wins over
            // their meaning. Inside quotes and comments it is not looked for.
            if (c == delim[0]) {
                qsizetype k = 1;
                while (k < delimLength && i + k < n && d[i + k] == delim[k])
                    ++k;
                if (k == delimLength) {
                    const qsizetype after = i + delimLength;
                    if (content_ >= 0) {
                        take(i, statement, true);
                        reset(after);
                        return true;
                    }
                    // Nothing but blanks or plain comments came before the delimiter, so ";;"
                    // yields no empty statement.
                    reset(after);
                    i = after;
                    continue;
                }
                if (i + k == n && !final_)
                    return wait();  // the delimiter may go on in the next chunk
            }
            if (c <= u' ') {
                if (c == u'\n')
                    ++line_;
                ++i;
                continue;
            }
            if (c == u'\'' || c == u'"' || c == u'`') {
                startContent(i);
                state_ = State::Quoted;
                quote_ = c;
                // Settled when the quote opens: a backslash is an ordinary character in backtick
                // names, and in double quotes under ansiQuotes.
                quoteEscapes_ =
                    c != u'`' && !(c == u'"' && options_.ansiQuotes) && options_.backslashEscapes;
                ++i;
                continue;
            }
            // Comments do not call startContent(): one before a statement is left out of its text,
            // one inside stays because content_ is already set.
            if (c == u'#') {
                state_ = State::LineComment;
                ++i;
                continue;
            }
            if (c == u'-') {
                if (i + 1 == n && !final_)
                    return wait();
                if (i + 1 < n && d[i + 1] == u'-') {
                    // Within a statement the third character decides: "5-- 1" holds a comment,
                    // while "5--1" is arithmetic.
                    if (i + 2 == n && !final_ && content_ >= 0)
                        return wait();
                    // Before a statement starts, "--" opens a comment even
                    // without the blank (the client's comment lines, such
                    // as "-------" rulers); no statement begins with "-".
                    if (i + 2 == n || d[i + 2] <= u' ' || content_ < 0) {
                        state_ = State::LineComment;
                        i += 2;
                        continue;
                    }
                }
                startContent(i);
                ++i;
                continue;
            }
            if (c == u'/') {
                if (i + 1 == n && !final_)
                    return wait();
                if (i + 1 < n && d[i + 1] == u'*') {
                    if (i + 3 >= n && !final_)
                        return wait();  // need to see whether it is /*! or /*M!
                    const bool conditional = (i + 2 < n && d[i + 2] == u'!')
                        || (i + 3 < n && d[i + 2] == u'M' && d[i + 3] == u'!');
                    // A conditional comment counts as statement text, so it is returned even when
                    // it stands alone.
                    if (conditional)
                        startContent(i);
                    state_ = State::BlockComment;
                    i += 2;
                    continue;
                }
                startContent(i);
                ++i;
                continue;
            }
            // Looked for only before a statement begins, so a column called delimiter inside a
            // query is plain text.
            if ((c == u'd' || c == u'D') && content_ < 0) {
                const qsizetype after = delimiterCommand(i);
                if (after == -2)
                    return wait();
                if (after >= 0) {
                    // The command has replaced delimiter_, so the pointer and length taken at the
                    // start of next() are stale.
                    delim = chars(delimiter_);
                    delimLength = delimiter_.size();
                    reset(after);
                    i = after;
                    continue;
                }
            }
            startContent(i);
            ++i;
            continue;
        }
        case State::Quoted: {
            while (i < n) {
                const char16_t c = d[i];
                // Kept in a member because the backslash may be the last character of a chunk. The
                // character after it is skipped unseen, so a quote there does not close the
                // string.
                if (escapePending_) {
                    escapePending_ = false;
                    if (c == u'\n')
                        ++line_;
                    ++i;
                    continue;
                }
                if (c == quote_) {
                    if (i + 1 == n && !final_)
                        return wait();  // a doubled quote may follow
                    // A doubled quote stands for one quote character, as in 'it''s', and the
                    // string goes on.
                    if (i + 1 < n && d[i + 1] == quote_) {
                        i += 2;
                        continue;
                    }
                    state_ = State::Normal;
                    ++i;
                    break;
                }
                if (c == u'\\' && quoteEscapes_)
                    escapePending_ = true;
                else if (c == u'\n')
                    ++line_;
                ++i;
            }
            continue;
        }
        case State::LineComment: {
            while (i < n && d[i] != u'\n')
                ++i;
            if (i < n)
                state_ = State::Normal;  // the line feed is counted there
            continue;
        }
        case State::BlockComment: {
            while (i < n) {
                const char16_t c = d[i];
                if (c == u'*') {
                    if (i + 1 == n && !final_)
                        return wait();
                    if (i + 1 < n && d[i + 1] == u'/') {
                        state_ = State::Normal;
                        i += 2;
                        break;
                    }
                } else if (c == u'\n') {
                    ++line_;
                }
                ++i;
            }
            continue;
        }
        }
    }
    pos_ = i;
    if (!final_)
        return false;
    done_ = true;
    // Only blanks, comments or commands followed the last statement.
    if (content_ < 0)
        return false;
    take(n, statement, false);
    reset(n);
    return true;
}

// Splits a complete script in one go. Only the texts are kept; line numbers and the unclosed flag
// are dropped, and a TSqlScriptError from a bad DELIMITER line passes to the caller.
template <typename Text>
QList<Text> TBasicSqlScriptSplitter<Text>::split(View script, TSqlLexOptions options)
{
    TBasicSqlScriptSplitter<Text> splitter(options);
    splitter.feed(script);
    splitter.finish();
    QList<Text> statements;
    TBasicSqlStatement<Text> statement;
    while (splitter.next(statement))
        statements.append(std::move(statement.text));
    return statements;
}

// The template bodies are in this source file, so a further text type needs its own instantiation
// here to link.
template class TBasicSqlScriptSplitter<QString>;
template class TBasicSqlScriptSplitter<QByteArray>;

}  // namespace tb
