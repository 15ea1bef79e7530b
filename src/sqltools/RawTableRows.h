#pragma once
// The rows of one table of the raw table editor, read in blocks as the grid
// scrolls: by the primary key where the table has one (each block continues
// after the last key of the block before it), by offset otherwise; a
// statement of the user's own is read whole. Edits gather per row until
// they are applied: one statement per row, every name back-quoted, every
// value a literal escaped by the connection. A row is identified by its
// primary key, else by a unique key of NOT NULL columns, else by all its
// old values (NULL-safe) with LIMIT 1, so that one of two equal rows
// changes; a change or delete that finds no row says so and keeps the edit.
// Thread: the connection's thread (the main thread).

#include "foundation/Exception.h"
#include "platform/dataset/DataRows.h"
#include "platform/mysql/MySqlResult.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tb {

class TMySqlConnection;

// A row that a change or delete did not find: another session changed or
// removed it meanwhile.
class ERawRowNotFound : public Exception {
public:
    explicit ERawRowNotFound(const QString& AMessage);
};

// How the rows of a table are told apart.
struct TRawRowIdentity {
    QStringList columns;  // the key's columns; every column when byAllValues
    bool byAllValues = false;
};

// PRIMARY, else the first unique key of NOT NULL columns, else all
// columns. Throws TMySqlError.
TRawRowIdentity ReadRawRowIdentity(TMySqlConnection& AConnection, const QString& ATable);

// The identity as ReadRawRowIdentity gives it, taken from the key flags of
// the table's columns where they suffice; AReadKeys where they do not (a
// key of several columns, a unique key).
TRawRowIdentity RawRowIdentityOfFields(const TMySqlFields& AFields, const QString& ATable,
    const std::function<TRawRowIdentity()>& AReadKeys);

// Tables above this many rows open with the limit panel and this count.
inline constexpr qint64 kRawTableRowLimit = 100000;
// The count a table of that many rows opens with: kRawTableRowLimit above it, else 0 (all).
inline qint64 RawTableRowLimitFor(qint64 ARows)
{
    return ARows > kRawTableRowLimit ? kRawTableRowLimit : 0;
}

// One block of rows: the field names and the rows.
struct TRawRowsBlock {
    QStringList fields;
    std::shared_ptr<const TDataRows> rows;
};

class TRawTableRows {
public:
    explicit TRawTableRows(TMySqlConnection& AConnection);
    ~TRawTableRows();
    TRawTableRows(const TRawTableRows&) = delete;
    TRawTableRows& operator=(const TRawTableRows&) = delete;

    // Told when rows came or went (reload) or only values changed.
    void SetOnChanged(std::function<void(bool AReload)> AHandler)
    {
        onChanged_ = std::move(AHandler);
    }

    // Table mode: the table's rows, at most ALimitCount of them when it is
    // above 0. A small table is counted at once; a larger one shows the rows
    // of a bounded probe until CountRows() runs, so that an exact COUNT(*)
    // over millions of rows does not hold up the first screen. Throws TMySqlError.
    void OpenTable(const QString& ATable, qint64 ALimitCount, bool AReadOnly);
    // Whether TableRowCount() is the table's exact count yet.
    bool RowCountExact() const { return countExact_; }
    // The exact count of the table, taken once; the rows shown follow it
    // (up to the limit). Throws TMySqlError.
    qint64 CountRows();
    // Custom mode: the whole result of a statement, read-only unless it
    // reads one table. Throws TMySqlError.
    void OpenStatement(const QString& ASQL);
    // Table mode: only the rows whose columns contain those texts (field
    // name, text with "*" and "?" as wildcards; written as escaped LIKE
    // literals), counted again. The filter stays over applies and reloads
    // of the same table. False with the reason while edits are pending:
    // the rows would move under them.
    bool SetFilter(const QList<QPair<QString, QString>>& ATexts, QString& AError);
    // Table mode: the rows in the order of that column (then the key); an
    // empty name: the key's order. False as SetFilter.
    bool SetOrder(const QString& AField, QString& AError);
    const QStringList& FilterConditions() const { return filter_; }
    // Table mode: shows at most ALimitCount rows (0: all) without counting again.
    void SetRowLimit(qint64 ALimitCount);
    void Close();

    const QString& TableName() const { return table_; }
    bool IsTableMode() const { return tableMode_; }
    bool ReadOnly() const { return readOnly_; }
    const TMySqlFields& Fields() const { return fields_; }
    QStringList FieldNames() const { return fields_.names(); }
    const TRawRowIdentity& Identity() const { return identity_; }
    // COUNT(*) in table mode; a lower bound until RowCountExact().
    qint64 TableRowCount() const { return tableRows_; }
    qsizetype StoredRowCount() const { return baseRows_; }  // rows of the table shown
    int FetchCount() const { return fetches_; }
    const QString& LastFetchSql() const { return lastFetchSql_; }

    // The rows shown: the table's (up to the limit) and the new ones.
    qsizetype RowCount() const;
    // Rows AFirst .. AFirst + ACount - 1 (fewer at the end), pending edits
    // shown. Throws TMySqlError.
    TRawRowsBlock Fetch(qsizetype AFirst, qsizetype ACount);
    // Keeps a typed value as a pending edit of the row; false with the
    // reason when the rows cannot be changed.
    bool SetValue(qsizetype ARow, const QString& AField, const QVariant& AValue, QString& AError);

    // The value a cell holds now (pending edits included); invalid for NULL.
    QVariant CellValue(qsizetype ARow, int AColumn);
    // Appends a new row in insert state with those values (by field name;
    // the others keep the table's defaults); its row number.
    qsizetype AppendRow(const QHash<QString, QVariant>& AValues = {});
    // A new row with the values of that row, but for the auto-increment
    // key and the NULLs (they keep the table's defaults); its row number.
    qsizetype CloneRow(qsizetype ARow);
    bool IsNewRow(qsizetype ARow) const { return ARow >= baseRows_; }
    bool HasPendingChanges() const { return !edits_.empty() || !newRows_.empty(); }
    // Without the right to change raw tables pending rows are dropped and
    // EUserAccessDenied is thrown (deletes: thrown). Posts every pending row, one statement each; a
    // row that fails stays pending and its error is thrown after the others were tried (the first
    // one: ERawRowNotFound or TMySqlError). Reloads the rows.
    void ApplyChanges();
    void CancelChanges();
    // Deletes those rows of the table (new rows are only dropped). Throws
    // as ApplyChanges; rows deleted before the failure stay deleted.
    void DeleteRows(QList<qsizetype> ARows);

    // The statements of the last apply or delete (tests, the SQL log).
    const QStringList& LastStatements() const { return lastStatements_; }

private:
    struct TRawEdit {
        QVariantList old;
        QHash<int, QVariant> values;
    };

    QVariantList rowValues(qsizetype ARow);
    QVariantList readValues(const TMySqlResult& AResult, qsizetype ARow) const;
    QString literal(const QVariant& AValue, int AColumn) const;
    QString whereOf(const QVariantList& AOld) const;
    QString orderBy() const;
    QString keyAfter(const QVariantList& ALastRow) const;
    // " WHERE ..." of the filter and the extra condition; empty without both.
    QString whereClause(const QString& AExtra = {}) const;
    bool refuseWhilePending(QString& AError) const;
    void execRowStatement(const QString& ASQL, bool AMustMatch);
    void clearRows();
    void countExactly();
    void reopen();
    void changed(bool AReload)
    {
        if (onChanged_)
            onChanged_(AReload);
    }

    TMySqlConnection& connection_;
    QString table_;
    bool tableMode_ = false;
    bool readOnly_ = true;
    TMySqlFields fields_;
    TRawRowIdentity identity_;
    QList<int> identityColumns_;
    qint64 tableRows_ = 0;
    bool countExact_ = true;
    qint64 limitCount_ = 0;
    qsizetype baseRows_ = 0;
    std::unique_ptr<TMySqlResult> whole_;  // custom mode
    std::map<qsizetype, QVariantList> lastOfBlock_;  // row -> its values, for the next block
    std::map<qsizetype, QVariantList> seen_;  // rows handed to the grid lately
    std::map<qsizetype, TRawEdit> edits_;
    std::vector<QHash<int, QVariant>> newRows_;  // the values given, by column
    QStringList lastStatements_;
    int fetches_ = 0;
    QString lastFetchSql_;
    std::function<void(bool)> onChanged_;
    QStringList filter_;  // conditions of the filter row
    QString orderField_;  // the grouped column; empty: key order
};

}  // namespace tb
