#pragma once
// What a list keeps across a refresh: the selected and expanded rows, the
// focused row and the top row, each row recognised by its key value, never
// by its position, so the state survives reordering and paging as long as
// the rows keep their keys. Saved before the rows are read again and
// consumed by the restore after it. A key that is not among the rows read
// by then stays pending and is applied when its block of rows arrives, so a
// lazily loaded list gets its state back as well.
// Thread: main thread.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QVariant>

#include <memory>

namespace tb {

class TTbGridDBTableView;

class TBaseState {
public:
    virtual ~TBaseState() = default;
};

class TGridState : public TBaseState {
public:
    // Only integer keys are kept; any other value adds nothing.
    void AddSelected(int AViewIdx, const QVariant& AId);
    void AddExpanded(int AViewIdx, const QVariant& AId);
    void RemoveSelected(int AViewIdx, const QVariant& AId);
    void RemoveExpanded(int AViewIdx, const QVariant& AId);
    bool ContainsSelectedRow(int AViewIdx, qint64 AId) const;
    bool ContainsExpandedRow(int AViewIdx, qint64 AId) const;
    // The first call per view wins.
    void AddTopRowIndex(int AViewIdx, int ARow);
    // 0 when none is recorded or the recorded one is negative.
    int GetTopRowIndex(int AViewIdx) const;
    qint64 FocusedRowId() const { return FFocusedRowId; }
    int FocusedViewIdx() const { return FFocusedViewIdx; }
    void SetFocused(int AViewIdx, qint64 AId)
    {
        FFocusedViewIdx = AViewIdx;
        FFocusedRowId = AId;
    }
    QList<qint64> SelectedRowsOf(int AViewIdx) const { return FSelectedRows.value(AViewIdx); }

private:
    QHash<int, QList<qint64>> FSelectedRows;
    QHash<int, QList<qint64>> FExpandedRows;
    QHash<int, int> FTopRowIndex;
    qint64 FFocusedRowId = -1;
    int FFocusedViewIdx = -1;
};

// A key value as an integer, -1 when it is none.
qint64 StateKeyOf(const QVariant& AValue);

// Saves the state of the views (view number = position in the list). Throws
// TGridError when a view's model names no key field.
std::unique_ptr<TGridState> SaveGridState(
    const QList<TTbGridDBTableView*>& AViews, int AFocusedView);
// Applies the state and consumes it (the pointer is null afterwards); errors
// are logged, never raised. A null state does nothing.
void RestoreGridState(
    const QList<TTbGridDBTableView*>& AViews, std::unique_ptr<TGridState>& AState);

}  // namespace tb
