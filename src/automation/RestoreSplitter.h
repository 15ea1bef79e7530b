#pragma once
// Splits script text fed in pieces into statements, over the platform's
// script splitter: strings, comments, DELIMITER and conditional comments
// are its business. Keeps an unfinished statement until more text comes,
// also across files of one restore. One thread at a time.

#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <memory>

namespace tb {

class TRestoreSplitter {
public:
    TRestoreSplitter();
    ~TRestoreSplitter();
    TRestoreSplitter(const TRestoreSplitter&) = delete;
    TRestoreSplitter& operator=(const TRestoreSplitter&) = delete;

    // Appends the statements the text completes, and the line each begins
    // on when lines is given.
    void feed(QStringView text, QStringList& statements, QList<qsizetype>* lines = nullptr);
    // Text of an unfinished statement waits for more.
    bool holdsText() const;
    // Appends what is left without a delimiter and starts afresh. unclosed:
    // that rest ends inside a string, a quoted name or a comment (a script
    // cut inside a statement).
    void finish(
        QStringList& statements, QList<qsizetype>* lines = nullptr, bool* unclosed = nullptr);

private:
    struct TImpl;
    std::unique_ptr<TImpl> d_;
};

}  // namespace tb
