#pragma once
// A MySQL tokenizer over a complete text: blanks, the three comment forms
// (# and "-- " to the end of the line, /* */ blocks), conditional comments
// (/*! */ and /*M! */, which the server executes), strings with backslash
// escapes and doubled quotes, back-quoted identifiers, words, numbers and
// one-character symbols. Tokens are views into the text, nothing is copied.
// Thread: one tokenizer per thread; the text must outlive it.

#include "platform/sql/SqlLexOptions.h"

#include <QtCore/QList>
#include <QtCore/QStringView>

namespace tb {

enum class TSqlTokenKind {
    Whitespace,
    LineComment,
    BlockComment,
    ConditionalComment,
    String,  // '...' or "..." (the quotes included)
    QuotedIdentifier,  // `...` (or "..." under ANSI_QUOTES)
    Word,  // identifier or keyword
    Number,
    Symbol  // one character: ( ) , ; = @ . * + - < > ...
};

struct TSqlToken {
    TSqlTokenKind kind = TSqlTokenKind::Whitespace;
    qsizetype position = 0;  // offset in the text
    QStringView text;
    bool closed = true;  // false for a string or comment open at the end of the text

    bool isComment() const
    {
        return kind == TSqlTokenKind::LineComment || kind == TSqlTokenKind::BlockComment;
    }
    bool isBlankOrComment() const { return kind == TSqlTokenKind::Whitespace || isComment(); }
    bool isSymbol(char c) const
    {
        return kind == TSqlTokenKind::Symbol && text.front() == QLatin1Char(c);
    }
    // A word compared without regard to letter case ("select" is SELECT).
    bool isWord(QLatin1String word) const;
    // The value of a string token (quotes removed, escapes resolved), or the
    // name of a quoted identifier.
    QString unquoted(const TSqlLexOptions& options = {}) const;
};

class TSqlTokenizer {
public:
    explicit TSqlTokenizer(QStringView text, TSqlLexOptions options = {});

    // The next token; false at the end of the text.
    bool next(TSqlToken& token);
    // The next token that is neither blank nor a comment.
    bool nextSignificant(TSqlToken& token);

    static QList<TSqlToken> tokenize(
        QStringView text, bool skipBlanksAndComments, TSqlLexOptions options = {});

private:
    QStringView text_;
    TSqlLexOptions options_;
    qsizetype pos_ = 0;
};

}  // namespace tb
