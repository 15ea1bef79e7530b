#pragma once
// TPagedKeys: deep paging for a read model whose key is an integer column.
// No index keeps counts, so the row at a place of a list is found only by
// passing the rows before it; a page of a million rows read with OFFSET
// passes them with every joined column and subquery computed. With paged
// keys the base read model (SharedModelGetDataBase.h) asks this object once
// per page for the page's key statement and joins only those rows:
// - the keys are read with the list's joins, conditions and order, but only
//   the key and the sort column, so the server walks the narrowest index
//   and sorts only those; ties of the sort column are broken by the key;
// - a page in the back half of a list whose count was read walks from the
//   end, every ORDER BY term reversed, so the last page costs the first's;
// - a page past the first AnchorStep rows walks from the nearest page
//   anchor before it (its sort value and key as a keyset condition), when
//   that is nearer than the end. The anchors (every AnchorStep-th key of the
//   list in its order, with the sort value) are read after the count on the
//   list counter's own session, only once the user went that deep, and kept
//   for as long as a count of the same statement finds the same number of
//   rows (MariaDB 10.2 and MySQL 8 number rows; older servers read none).
// A page walked from the end or from an anchor is counted from the count or
// the anchor's place: a row added or removed before it meanwhile shifts it
// by a row until the next count tells (the rows stay the list's, none twice).
//
// A model may find the keys of a walk by a way of its own (an index it
// knows of): TSharedModelGetDataBase::WalkKeysSql.
// Thread: main thread.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <optional>

namespace tb {

class TDataSet;
class TSharedModelGetDataBase;

// A row of the list at a known place.
struct TPageAnchor {
    qint64 position = 0;  // 0-based, in the list's order
    qint64 id = 0;
    QVariant value;  // the sort column's, as text; null for NULL
};

// The window of the list one page's keys are read from.
struct TPageWalk {
    qint64 offset = 0;
    qint64 count = 0;
    // From the end: every ORDER BY term reversed, the window counted from
    // the last row.
    bool reversed = false;
    // Or from this anchor on, the window counted from it.
    std::optional<TPageAnchor> from;
};

// What one statement of a list is built for: the base read model builds
// every statement from one of these, and its hooks ask which is being built
// (TSharedModelGetDataBase::Request()).
struct TSelectRequest {
    enum class TColumns {
        All,  // the list's columns
        KeyAndSort,  // the key and the sort column
        Key,  // the key alone
    };
    enum class TOrder {
        List,  // the list's order (ties by the key when the model pages by keys)
        Key,  // by the key alone
        None,
    };
    TColumns columns = TColumns::All;
    TOrder order = TOrder::List;
    // The current page's rows: joined to the page's keys when the model
    // pages by keys (keyStep), else its LIMIT. Otherwise the rows offset ..
    // offset + count - 1, every row when count is negative.
    bool pageWindow = true;
    bool keyStep = true;
    qint64 offset = 0;
    qint64 count = -1;
    // Every ORDER BY term reversed.
    bool reversed = false;
    // The rows from this anchor on, in the list's order.
    std::optional<TPageAnchor> from;
    // A subclass's own kind of statement (0: none of them).
    int kind = 0;
    // Part of another statement: no semicolon.
    bool embedded = false;

    // The keys (and the sort column) of a walk's window.
    static TSelectRequest Keys(const TPageWalk& AWalk);
};

class TPagedKeys {
public:
    struct TOptions {
        int anchorStep = 1000;  // 0: no anchors
        int anchorsFrom = 5000;  // of lists of at least that many rows
    };

    explicit TPagedKeys(TSharedModelGetDataBase& AModel) : FModel(AModel) { }
    TPagedKeys(const TPagedKeys&) = delete;
    TPagedKeys& operator=(const TPagedKeys&) = delete;

    const TOptions& Options() const { return FOptions; }
    void SetOptions(const TOptions& A) { FOptions = A; }

    // The key statement of the current page: the walk chosen, then the
    // model's own way of reading it or the list's statement of its keys.
    // May run statements (a model's own way).
    QString PageKeysSql();
    // The window the current page's keys are read from.
    TPageWalk PageWalk();

    // Told of every count read for the record-count statement ACountSql.
    void RecordCountRead(const QString& ACountSql, int ACount);
    // The kept count when it was read for the current statement; -1 otherwise.
    int KnownRecordCount();

    // The reads after the count ACount of ACountSql: the anchors, when the
    // current page lies deep in the list and those kept are not of this
    // count and order.
    QStringList ReadsAfterCount(const QString& ACountSql, int ACount);
    // The rows of one of them (null when it failed); false when ASql is
    // not one of this object's reads.
    bool RowsReadAfterCount(const QString& ACountSql, const QString& ASql, const TDataSet* ARows);
    // The anchors kept for the current statement and order (0: none).
    int KnownPageAnchors();
    // Nothing kept holds any more (the list's rows changed).
    void Forget();

    // The nearest kept anchor before the row AOffset, past the first row;
    // none when the anchors are not those of the current list.
    std::optional<TPageAnchor> NearestAnchor(qint64 AOffset);
    // The list's rows from the anchor on, in its order: AValueExpression is
    // the sort column's, AIdExpression the key's.
    QString AnchorCondition(const QString& AValueExpression, const QString& AIdExpression,
        const TPageAnchor& AAnchor) const;
    // The statement numbering the list's rows in its order and keeping
    // every AnchorStep-th; empty when the list has no anchors.
    QString AnchorsSql();

private:
    bool ServerNumbersRows() const;
    // The current page lies where the anchors would serve it.
    bool PageIsDeep(qint64 ACount) const;

    TSharedModelGetDataBase& FModel;
    TOptions FOptions;
    QString FKnownCountSql;
    int FKnownCount = -1;
    // Read for the count FAnchorsCount of FAnchorsCountSql by FAnchorsSql.
    QString FAnchorsCountSql;
    QString FAnchorsSql;
    int FAnchorsCount = -1;
    QList<TPageAnchor> FAnchors;
};

}  // namespace tb
