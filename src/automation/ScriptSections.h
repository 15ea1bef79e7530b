#pragma once
// Finds the independent table sections of a backup script, so that they
// can be restored at once on several connections: after a prelude (the
// header and the session set-up), runs of statements that each name one
// table only (its DROP TABLE IF EXISTS, CREATE TABLE with a column list,
// DELETE FROM / TRUNCATE TABLE, and INSERT ... VALUES rows), each table in
// one run; then the tail, from the first statement of any other kind (views,
// SET, LOCK TABLES, DELIMITER ...), which must run after every table.
//
// The scan follows strings, quoted names and comments byte by byte, so a
// section always begins where a statement begins. Functions of bytes; any
// thread.

#include <QtCore/QByteArrayView>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

namespace tb {

struct TScriptSection {
    QString table;
    qint64 begin = 0;  // byte offsets in the script
    qint64 end = 0;
    qint64 line = 1;  // line of the first byte, 1-based
    qint64 statement = 1;  // number of its first statement in the script, 1-based
};

struct TScriptSections {
    qint64 preludeEnd = 0;  // the prelude is [start, preludeEnd)
    QList<TScriptSection> tables;  // in script order, back to back
    qint64 tailBegin = 0;  // the tail is [tailBegin, end of script)
    qint64 tailLine = 1;
    qint64 tailStatement = 1;
};

// Scans script bytes fed in pieces (UTF-8, from after any byte-order mark:
// start tells its offset), so that a script of any size is scanned in a
// buffer of bounded size. Tables holds no entry when the script has no
// independent tables (a table met twice ends the sections there: the rest
// is tail).
class TScriptSectionScanner {
public:
    // A statement head longer than this is not a table's own statement.
    static constexpr qsizetype HeadLookahead = 65536;

    explicit TScriptSectionScanner(qint64 start = 0);
    // Scans what it can of the bytes and answers how many it took: the rest
    // (less than HeadLookahead bytes, none when last) comes again in front
    // of the next piece.
    qsizetype feed(QByteArrayView bytes, bool last);
    // Nothing after this point can change the sections.
    bool done() const { return phase_ == TPhase::Tail; }
    const TScriptSections& result() const { return out_; }

private:
    enum class TPhase { Prelude, Tables, Tail };
    enum class TState { Normal, Quoted, LineComment, BlockComment };
    void statementAt(QByteArrayView bytes, qsizetype at);
    void endAt(qint64 at);

    TScriptSections out_;
    TPhase phase_ = TPhase::Prelude;
    TState state_ = TState::Normal;
    char quote_ = 0;
    bool escape_ = false;
    bool atStart_ = true;
    qint64 offset_;  // of the next byte fed
    qint64 line_ = 1;
    qint64 statement_ = 0;
    QSet<QString> seen_;
};

TScriptSections scanScriptSections(QByteArrayView script, qint64 start = 0);

}  // namespace tb
