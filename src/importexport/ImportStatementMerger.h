#pragma once
// TImportStatementMerger: the statements of several import records, each
// record naming its own entity, gathered into multi-row statements: the
// INSERTs of one table and column list into one INSERT with a VALUES tuple
// per row (plain, IGNORE, or ON DUPLICATE KEY UPDATE of col=VALUES(col)),
// the single-id UPDATEs of one table and column list into one UPDATE joined
// to a derived table of the rows' values, the DELETEs of one table and
// condition naming an id list into one DELETE of all the ids (other DELETEs
// kept as they are). The
// statements come out in the order each record gave them; a record whose
// statements would take another order than the records before it does not
// go with them (Add gives Conflict), one with a statement of another form
// (session variables, LAST_INSERT_ID, ...) is never merged (Unmergeable).
//
// Each row of a multi-row INSERT or of the joined UPDATE does what its own
// statement did; only failure differs: one bad row fails the whole
// statement, so the caller runs the records one by one then to find it.
// Thread: any (no shared state).

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class TImportStatementMerger {
public:
    enum TAddResult { arAdded, arConflict, arUnmergeable };

    // ARowConstructors: the server takes "VALUES (..),(..)" as a part of a
    // UNION (MariaDB from 10.3.3, SupportsRowConstructors): the rows of a
    // joined UPDATE go as one table value constructor after the first,
    // named row, which the server reads and plans far quicker than a
    // SELECT per row.
    explicit TImportStatementMerger(bool ARowConstructors = false)
        : FRowConstructors(ARowConstructors)
    {
    }
    // Whether a server of that version text and number
    // (mysql_get_server_info, mysql_get_server_version) takes them.
    static bool SupportsRowConstructors(const QString& AVersion, unsigned long ANumber);
    // The same from the version text alone (SELECT @@version, which the
    // store's metadata keeps from its connecting on: TDatabaseInfo::
    // MySQLVersion), the number read from its start; an empty text (no
    // version read) takes none.
    static bool SupportsRowConstructors(const QString& AVersion);

    // Key ranges (off unless set): the ids of a merged statement name its
    // rows by runs. A joined UPDATE reads the table's rows first, in the
    // ranges of its ids, and joins the rows' values to them (STRAIGHT_JOIN),
    // so the server changes each row as it reads it instead of gathering the
    // changes in a temporary table first; the rows it changes are the same.
    // A merged DELETE of an id list over an id column (`id` or a name ending
    // in `_id`, whole numbers in the shop's tables) names each run of
    // consecutive ids as one BETWEEN and the others in one IN list, which
    // the server plans far quicker than a long list; the same ids.
    void SetKeyRanges(bool AOn) { FKeyRanges = AOn; }
    // "(col BETWEEN 1 AND 3 OR col IN (7,9))" for the ids 1,2,3,7,9 in any
    // order (duplicates once); empty when an id is no whole number.
    static QString KeyRangeCondition(const QString& AColumn, const QStringList& AIds);

    // The record's statements (without their closing ";"). AIdempotentOnly:
    // only statements that may run twice with the same outcome (UPDATE,
    // DELETE, INSERT IGNORE, INSERT ... ON DUPLICATE KEY UPDATE) are taken,
    // for a record that must be safe to write again after a failed merge.
    TAddResult Add(const QStringList& AStatements, bool AIdempotentOnly = false);

    // A record's statement given as its parts, for a caller that has them
    // (the rows of the edit models' applier) and would otherwise write a
    // text only to have it taken apart again here. Merged exactly as the
    // text that the parts stand for:
    // "INSERT INTO Table (Columns) VALUES (Values)", with
    // " ON DUPLICATE KEY UPDATE c=VALUES(c),..." of every column when
    // OnDuplicateKeyUpdate, or "UPDATE Table SET c=v,... WHERE (IdColumn = Id)".
    // A statement of any other form goes as Text (the parts then unused).
    struct TRow {
        enum TRowKind { rkInsert, rkUpdate };
        TRowKind Kind = rkInsert;
        QString Table;  // back-quoted, the prefix included
        QStringList Columns;  // back-quoted
        QStringList Values;  // literals
        bool OnDuplicateKeyUpdate = false;
        QString IdColumn;  // an UPDATE's: back-quoted
        QString Id;  // a whole number
        QString Text;  // not empty: the statement as text, as Add takes it
    };
    // The same as Add for the record's statements in this form.
    TAddResult AddRows(const QList<TRow>& ARows, bool AIdempotentOnly = false);
    int RecordCount() const { return FRecords; }
    bool IsEmpty() const { return FRecords == 0; }
    // The merged statements, in order.
    QStringList Statements() const;
    void Clear();
    // The columns and values of a one-row "INSERT INTO `t` (...) VALUES (...)"
    // of literals; false for any other statement.
    static bool InsertedValues(
        const QString& AStatement, QStringList& AColumns, QStringList& AValues);

private:
    enum TKind { skInsert, skUpdate, skDeleteIds, skVerbatim };
    struct TParsed {
        TKind Kind = skVerbatim;
        QString Key;
        QString Head;  // INSERT ... VALUES / UPDATE `t`
        QString Tail;  // an INSERT's ON DUPLICATE KEY UPDATE part
        QString Rows;  // an INSERT's tuples
        QStringList Columns;  // an UPDATE's columns
        QStringList Values;  // an UPDATE's values
        QString IdColumn;
        QString Id;
        bool Idempotent = false;
    };
    struct TGroup {
        TParsed First;
        QStringList Rows;  // tuples, statements or ids
        QList<QStringList> Values;  // an UPDATE's values per row
        QSet<QString> Ids;  // an UPDATE's ids
        int Count = 0;
    };
    static bool Parse(const QString& AStatement, TParsed& AOut);
    // ARow as Parse reads the text it stands for; false where Parse would
    // refuse that text, and also for a column not back-quoted once or a
    // value that would end its tuple early (which no applier row holds).
    bool FromRow(const TRow& ARow, TParsed& AOut);
    // The record's statements once read.
    TAddResult AddParsed(QList<TParsed>& AParsed);
    QString Merged(const TGroup& AGroup) const;

    QList<TGroup> FGroups;
    QHash<QString, int> FGroupOfKey;
    int FRecords = 0;
    bool FRowConstructors = false;
    bool FKeyRanges = false;
    // The head, tail and key of the rows seen last by kind, table, columns
    // and tail form or key column: a portion's records give the same over
    // and over.
    struct TRowForm {
        TRow::TRowKind Kind = TRow::rkInsert;
        QString Table;
        QStringList Columns;
        bool OnDuplicate = false;
        QString IdColumn;
        QString Head;
        QString Tail;
        QString Key;
        bool Plain = false;  // the table, columns and key column as FromRow takes them
    };
    const TRowForm& FormOf(const TRow& ARow);
    QList<TRowForm> FRowForms;
};

}  // namespace tb
