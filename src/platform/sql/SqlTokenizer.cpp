/*
 * Cuts a MySQL text into adjoining tokens, each a view into the source. next() picks the kind from
 * a token's first characters, scans to its end and moves pos_ past it; nextSignificant() and
 * tokenize() are loops over it. The tests run in a fixed order, because comment starts would
 * otherwise come out as symbols and numbers as words. Input that ends inside a string or block
 * comment still yields a token, with closed set to false. TSqlToken::unquoted() turns a quoted
 * token into its value and needs the same options as the tokenizer.
 */
#include "platform/sql/SqlTokenizer.h"

namespace tb {

namespace {

bool isBlank(char16_t c)
{
    return c <= u' ';
}

// Code units from 0x80 up count as word characters, so accented letters and both halves of a
// surrogate pair stay in one token.
bool isWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
        || c == u'_' || c == u'$' || c >= 0x80;
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(char16_t c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

char16_t resolveEscape(char16_t c)
{
    switch (c) {
    case u'0':
        return 0;
    case u'b':
        return 8;
    case u'n':
        return u'\n';
    case u'r':
        return u'\r';
    case u't':
        return u'\t';
    case u'Z':
        return 26;
    default:
        return c;  // \' \" \\ and any other character stand for themselves
    }
}

}  // namespace

bool TSqlToken::isWord(QLatin1String word) const
{
    return kind == TSqlTokenKind::Word && text.compare(word, Qt::CaseInsensitive) == 0;
}

QString TSqlToken::unquoted(const TSqlLexOptions& options) const
{
    if ((kind != TSqlTokenKind::String && kind != TSqlTokenKind::QuotedIdentifier)
        || text.isEmpty())
        return text.toString();
    const QChar quote = text.front();
    // An unclosed token has no end quote to leave out, so its last character belongs to the value.
    const qsizetype end = closed ? text.size() - 1 : text.size();
    // Quoted identifiers take a backslash literally, whatever the options say.
    const bool escapes = kind == TSqlTokenKind::String && options.backslashEscapes;
    QString r;
    r.reserve(end);
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = text[i];
        if (escapes && c == QLatin1Char('\\') && i + 1 < end) {
            const char16_t e = text[++i].unicode();
            // \% and \_ keep their backslash: they are LIKE escapes
            if (e == u'%' || e == u'_')
                r += QLatin1Char('\\');
            r += QChar(resolveEscape(e));
        } else if (c == quote && i + 1 < end && text[i + 1] == quote) {
            // A doubled quote stands for one: 'it''s' gives it's.
            r += c;
            ++i;
        } else {
            r += c;
        }
    }
    return r;
}

TSqlTokenizer::TSqlTokenizer(QStringView text, TSqlLexOptions options)
    : text_(text), options_(options)
{
}

bool TSqlTokenizer::next(TSqlToken& token)
{
    const qsizetype n = text_.size();
    if (pos_ >= n)
        return false;
    const char16_t* d = text_.utf16();
    const qsizetype start = pos_;
    qsizetype i = pos_;
    const char16_t c = d[i];
    token.closed = true;

    // The one place that moves pos_. Each branch passes an end beyond start, so a loop over next()
    // always comes to an end.
    auto finish = [&](TSqlTokenKind kind, qsizetype end) {
        token.kind = kind;
        token.position = start;
        token.text = text_.sliced(start, end - start);
        pos_ = end;
        return true;
    };
    // Stops before the line feed, which then opens the next whitespace token.
    auto toLineEnd = [&](qsizetype from) {
        while (from < n && d[from] != u'\n')
            ++from;
        return from;
    };

    if (isBlank(c)) {
        while (i < n && isBlank(d[i]))
            ++i;
        return finish(TSqlTokenKind::Whitespace, i);
    }
    if (c == u'#')
        return finish(TSqlTokenKind::LineComment, toLineEnd(i));
    // Two dashes open a comment only before a blank or the end of the text: 5--1 is a number, two
    // symbols and a number.
    if (c == u'-' && i + 1 < n && d[i + 1] == u'-' && (i + 2 == n || isBlank(d[i + 2])))
        return finish(TSqlTokenKind::LineComment, toLineEnd(i));
    if (c == u'/' && i + 1 < n && d[i + 1] == u'*') {
        const bool conditional =
            (i + 2 < n && d[i + 2] == u'!') || (i + 3 < n && d[i + 2] == u'M' && d[i + 3] == u'!');
        i += 2;
        while (i + 1 < n && !(d[i] == u'*' && d[i + 1] == u'/'))
            ++i;
        if (i + 1 < n) {
            i += 2;
        } else {
            i = n;
            token.closed = false;
        }
        return finish(
            conditional ? TSqlTokenKind::ConditionalComment : TSqlTokenKind::BlockComment, i);
    }
    if (c == u'\'' || c == u'"' || c == u'`') {
        const bool identifier = c == u'`' || (c == u'"' && options_.ansiQuotes);
        const bool escapes = !identifier && options_.backslashEscapes;
        ++i;
        for (;;) {
            if (i >= n) {
                token.closed = false;
                break;
            }
            const char16_t x = d[i];
            if (escapes && x == u'\\') {
                // Steps over the escaped character unseen, so \' does not end the string. A
                // backslash as last character takes i to n + 1, which is cut back to n below.
                i += 2;
                continue;
            }
            if (x == c) {
                if (i + 1 < n && d[i + 1] == c) {
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            ++i;
        }
        if (i > n)
            i = n;
        return finish(identifier ? TSqlTokenKind::QuotedIdentifier : TSqlTokenKind::String, i);
    }
    if (isDigit(c) || (c == u'.' && i + 1 < n && isDigit(d[i + 1]))) {
        // 0x counts as hexadecimal only with a hex digit after it; 0xg takes the other branch and
        // ends up as a word.
        if (c == u'0' && i + 2 < n && (d[i + 1] == u'x' || d[i + 1] == u'X')
            && isHexDigit(d[i + 2])) {
            i += 2;
            while (i < n && isHexDigit(d[i]))
                ++i;
        } else {
            while (i < n && isDigit(d[i]))
                ++i;
            if (i < n && d[i] == u'.') {
                ++i;
                while (i < n && isDigit(d[i]))
                    ++i;
            }
            // The e belongs to the number only when digits follow, with or without a sign: 1e+5 is
            // one number, but 1e+ becomes the word 1e and the symbol +.
            if (i + 1 < n && (d[i] == u'e' || d[i] == u'E')
                && (isDigit(d[i + 1])
                    || ((d[i + 1] == u'+' || d[i + 1] == u'-') && i + 2 < n
                        && isDigit(d[i + 2])))) {
                i += 2;
                while (i < n && isDigit(d[i]))
                    ++i;
            }
        }
        // 1abc is an identifier in MySQL, not a number followed by a word
        if (i < n && isWordChar(d[i]) && d[start] != u'.') {
            while (i < n && isWordChar(d[i]))
                ++i;
            return finish(TSqlTokenKind::Word, i);
        }
        return finish(TSqlTokenKind::Number, i);
    }
    if (isWordChar(c)) {
        while (i < n && isWordChar(d[i]))
            ++i;
        return finish(TSqlTokenKind::Word, i);
    }
    // Operators of two characters come out as two tokens: <= gives < and then =.
    return finish(TSqlTokenKind::Symbol, i + 1);
}

bool TSqlTokenizer::nextSignificant(TSqlToken& token)
{
    while (next(token)) {
        // Conditional comments are returned, since isBlankOrComment() does not count them as
        // comments.
        if (!token.isBlankOrComment())
            return true;
    }
    return false;
}

QList<TSqlToken> TSqlTokenizer::tokenize(
    QStringView text, bool skipBlanksAndComments, TSqlLexOptions options)
{
    QList<TSqlToken> tokens;
    TSqlTokenizer tokenizer(text, options);
    TSqlToken token;
    while (skipBlanksAndComments ? tokenizer.nextSignificant(token) : tokenizer.next(token))
        tokens.append(token);
    return tokens;
}

}  // namespace tb
