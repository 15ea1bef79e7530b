#pragma once
// Splits a MySQL script into statements the way the mysql command-line
// client reads it: statements end at the current delimiter (";" until a
// DELIMITER command changes it) outside strings, quoted identifiers and
// comments. DELIMITER lines are consumed, not returned. Comments before a
// statement are dropped (a script that ends in comments yields no empty
// statement); comments inside it and conditional comments (/*! */) stay. A
// delimiter inside a conditional comment does not end the statement.
//
// The script may be fed in chunks of any size (a restore streams files block
// by block): lexer state carries over, so a string or comment that spans
// many blocks is scanned once. Call finish() after the last chunk to get
// the final statement that has no delimiter.
//
//   TSqlScriptSplitter splitter;
//   splitter.feed(block);                 // as often as needed
//   while (splitter.next(statement)) ...  // complete statements so far
//   splitter.finish();
//   while (splitter.next(statement)) ...  // the rest
//
// Works on QString or, for files read as bytes, on QByteArray (UTF-8 or any
// ASCII-compatible charset whose multi-byte characters hold no quote or
// backslash byte).
// Thread: one splitter per thread.

#include "platform/Exception.h"
#include "platform/sql/SqlLexOptions.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

namespace tb {

class TSqlScriptError : public Exception {
public:
    TSqlScriptError(const QString& message, qsizetype line);
    qsizetype line() const { return line_; }

private:
    qsizetype line_;
};

template <typename Text> struct TBasicSqlStatement {
    Text text;  // trimmed, without its delimiter
    qsizetype line = 0;  // 1-based line where the statement starts
    bool delimited = false;  // ended by a delimiter (false for the last one)
    bool unclosed = false;  // a string, identifier or comment is still open at its end
};

template <typename Text> class TBasicSqlScriptSplitter {
public:
    using View = std::conditional_t<std::is_same_v<Text, QString>, QStringView, QByteArrayView>;

    explicit TBasicSqlScriptSplitter(TSqlLexOptions options = {});

    void feed(View chunk);
    void finish();  // no more input
    // The next complete statement; false when more input is needed (or, after
    // finish(), at the end). Throws TSqlScriptError on a bad DELIMITER line.
    bool next(TBasicSqlStatement<Text>& statement);

    const Text& delimiter() const { return delimiter_; }
    // The input after the last statement returned (pending text).
    Text rest() const;
    qsizetype line() const { return line_; }

    // The statements of a whole script.
    static QList<Text> split(View script, TSqlLexOptions options = {});

private:
    enum class State { Normal, Quoted, LineComment, BlockComment };
    enum class Wait { No, Yes };

    void compact();
    void startContent(qsizetype at);
    void take(qsizetype end, TBasicSqlStatement<Text>& statement, bool delimited);
    void reset(qsizetype at);
    // At a possible DELIMITER command: the position after it, -1 when it is
    // not one, -2 when the line is not complete yet.
    qsizetype delimiterCommand(qsizetype at);

    TSqlLexOptions options_;
    Text buffer_;
    Text delimiter_;
    State state_ = State::Normal;
    char16_t quote_ = 0;
    bool quoteEscapes_ = false;
    bool escapePending_ = false;
    bool final_ = false;
    bool done_ = false;
    qsizetype pos_ = 0;  // scan position in buffer_
    qsizetype base_ = 0;  // where the pending statement's text begins
    qsizetype content_ = -1;  // first significant character, -1 while none
    qsizetype line_ = 1;  // line of pos_
    qsizetype contentLine_ = 1;
};

using TSqlStatement = TBasicSqlStatement<QString>;
using TSqlScriptSplitter = TBasicSqlScriptSplitter<QString>;
using TSqlByteStatement = TBasicSqlStatement<QByteArray>;
using TSqlByteScriptSplitter = TBasicSqlScriptSplitter<QByteArray>;

extern template class TBasicSqlScriptSplitter<QString>;
extern template class TBasicSqlScriptSplitter<QByteArray>;

}  // namespace tb
