/*
 * Carries a list's selection, focus and top row over a re-read by key value. SaveGridState turns
 * the selected and focused rows of the views into integer keys held in a TGridState, numbered by
 * the view's place in the list. RestoreGridState takes that state over and calls restoreView per
 * view, which matches the keys against the rows loaded so far. Keys still unmatched go to a
 * TPendingRestore, which waits for rowsFetched. Save and restore need the same views in the same
 * order, since the number is what ties a view to its keys.
 */
#include "platform/grid/GridState.h"

#include "platform/grid/GridView.h"
#include "platform/grid/MultiColumnDisplayControl.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHeaderView>

#include <exception>

namespace tb {

namespace {

// Goes by the stored type and not by the text, so a string "12" is refused here. Null is tested
// first, as a null integer variant still reports an integer type and would come out as key 0. On
// false, out is left as it was.
bool numericKey(const QVariant& value, qint64& out)
{
    if (value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        out = value.toLongLong();
        return true;
    default:
        return false;
    }
}

}  // namespace

void TGridState::AddSelected(int AViewIdx, const QVariant& AId)
{
    qint64 id = 0;
    // The list of a view is created by operator[] with its first key; a key added twice is kept
    // once.
    if (numericKey(AId, id) && !FSelectedRows[AViewIdx].contains(id))
        FSelectedRows[AViewIdx].append(id);
}

void TGridState::AddExpanded(int AViewIdx, const QVariant& AId)
{
    qint64 id = 0;
    if (numericKey(AId, id) && !FExpandedRows[AViewIdx].contains(id))
        FExpandedRows[AViewIdx].append(id);
}

void TGridState::RemoveSelected(int AViewIdx, const QVariant& AId)
{
    qint64 id = 0;
    // The contains() test keeps operator[] from creating an empty list for a view that has none.
    if (numericKey(AId, id) && FSelectedRows.contains(AViewIdx))
        FSelectedRows[AViewIdx].removeAll(id);
}

void TGridState::RemoveExpanded(int AViewIdx, const QVariant& AId)
{
    qint64 id = 0;
    if (numericKey(AId, id) && FExpandedRows.contains(AViewIdx))
        FExpandedRows[AViewIdx].removeAll(id);
}

bool TGridState::ContainsSelectedRow(int AViewIdx, qint64 AId) const
{
    return FSelectedRows.value(AViewIdx).contains(AId);
}

bool TGridState::ContainsExpandedRow(int AViewIdx, qint64 AId) const
{
    return FExpandedRows.value(AViewIdx).contains(AId);
}

void TGridState::AddTopRowIndex(int AViewIdx, int ARow)
{
    if (!FTopRowIndex.contains(AViewIdx))
        FTopRowIndex.insert(AViewIdx, ARow);
}

int TGridState::GetTopRowIndex(int AViewIdx) const
{
    return std::max(0, FTopRowIndex.value(AViewIdx, 0));
}

// Reads the key through its text, so 42 and " 42 " both give 42. A negative key comes back as it
// is, but the save and restore code takes values below 0 for no key.
qint64 StateKeyOf(const QVariant& AValue)
{
    if (AValue.isNull())
        return -1;
    bool ok = false;
    const qint64 key = AValue.toString().trimmed().toLongLong(&ok);
    return ok ? key : -1;
}

std::unique_ptr<TGridState> SaveGridState(
    const QList<TTbGridDBTableView*>& AViews, int AFocusedView)
{
    auto state = std::make_unique<TGridState>();
    for (int viewIdx = 0; viewIdx < AViews.size(); ++viewIdx) {
        TTbGridDBTableView* view = AViews.at(viewIdx);
        TTbGridModel& model = view->gridModel();
        // Of a composite key such as ID;LINE the first field alone, ID, identifies the row.
        const QString key = model.keyFieldName().section(QLatin1Char(';'), 0, 0).trimmed();
        if (key.isEmpty())
            throw TGridError(QStringLiteral("Key field does not specified!"));
        if (model.columnOfField(key) < 0)
            continue;
        state->AddTopRowIndex(viewIdx, view->TopRowIndex());
        // A failed read costs this view the rest of its keys; what was added before it stays, and
        // the next views are still saved.
        try {
            for (const int row : view->SelectedRows())
                state->AddSelected(viewIdx, model.value(row, key));
            if (viewIdx == AFocusedView && view->FocusedRow() >= 0)
                state->SetFocused(viewIdx, StateKeyOf(model.value(view->FocusedRow(), key)));
        } catch (const std::exception& e) {
            GridErrorLog(
                QStringLiteral("TcxGridHelper.SaveGridViewStates"), QString::fromUtf8(e.what()));
        }
    }
    return state;
}

namespace {

// The keys a restore could not find yet: applied as the blocks of rows come in.
class TPendingRestore : public QObject {
public:
    // A child of the view, so it ends with it; otherwise it deletes itself once its keys are used
    // up or one of the signals below makes them stale.
    TPendingRestore(TTbGridDBTableView* view, QList<qint64> selected, qint64 focused)
        : QObject(view), view_(view), selected_(std::move(selected)), focused_(focused)
    {
        connect(&view->gridModel(), &TTbGridModel::rowsFetched, this,
            [this](qsizetype first, qsizetype last) { apply(first, last); });
        // Anything the user or a reload does first makes the saved state stale.
        connect(&view->gridModel(), &QAbstractItemModel::modelReset, this, &QObject::deleteLater);
        connect(view, &QAbstractItemView::pressed, this, &QObject::deleteLater);
    }

    void apply(qsizetype first, qsizetype last)
    {
        TTbGridModel& model = view_->gridModel();
        const QString key = model.keyFieldName().section(QLatin1Char(';'), 0, 0).trimmed();
        for (qsizetype row = first; row <= last; ++row) {
            const qint64 id = StateKeyOf(model.value(row, key));
            // Skipping keys below 0 also keeps a row without a key from matching focused_ when
            // that is -1.
            if (id < 0)
                continue;
            if (selected_.removeOne(id))
                view_->SelectRow(static_cast<int>(row), true);
            if (id == focused_) {
                view_->SetFocusedRow(static_cast<int>(row));
                focused_ = -1;
            }
        }
        if (selected_.isEmpty() && focused_ < 0)
            deleteLater();
    }

private:
    QPointer<TTbGridDBTableView> view_;
    QList<qint64> selected_;
    qint64 focused_;
};

// Takes keys out of the state as their rows turn up, so what remains afterwards is what
// TPendingRestore has to wait for. The focus is not set here: the row goes back in chosenRow, and
// RestoreGridState focuses it after the views are done.
void restoreView(TTbGridDBTableView* view, int viewIdx, TGridState& state, int& chosenRow)
{
    TTbGridModel& model = view->gridModel();
    const QString key = model.keyFieldName().section(QLatin1Char(';'), 0, 0).trimmed();
    if (key.isEmpty())
        throw TGridError(QStringLiteral("Key field does not specified!"));
    if (model.columnOfField(key) < 0)
        return;
    const int top = state.GetTopRowIndex(viewIdx);
    const int rows = model.rowCount();
    const int inView = std::max(
        1, view->viewport()->height() / std::max(1, view->verticalHeader()->defaultSectionSize()));
    // The rows in view are read now; the rest of the list only when shown (a
    // block read ahead would be a statement on every refresh, needed or not).
    model.ensureLoaded(top, top + inView);
    view->ClearSelection();
    const bool focusHere = state.FocusedViewIdx() == viewIdx && state.FocusedRowId() >= 0;
    // Only the loaded rows are looked at: a walk over every row of a list of
    // a million rows would cost more than reading its first blocks.
    for (const auto& [first, last] : model.loadedRowRanges()) {
        for (qsizetype r = first; r <= last && r < rows; ++r) {
            const int row = static_cast<int>(r);
            const qint64 id = StateKeyOf(model.value(row, key));
            if (id < 0)
                continue;
            if (state.ContainsSelectedRow(viewIdx, id)) {
                view->SelectRow(row, true);
                state.RemoveSelected(viewIdx, id);
            }
            if (focusHere && chosenRow < 0 && id == state.FocusedRowId()) {
                chosenRow = row;
                state.SetFocused(viewIdx, -1);
            }
        }
    }
    view->SetTopRowIndex(top);
    // Keys not read yet belong to rows of blocks still to come.
    const QList<qint64> left = state.SelectedRowsOf(viewIdx);
    const qint64 focusLeft = focusHere && chosenRow < 0 ? state.FocusedRowId() : -1;
    if (!left.isEmpty() || focusLeft >= 0)
        new TPendingRestore(view, left, focusLeft);
}

}  // namespace

void RestoreGridState(const QList<TTbGridDBTableView*>& AViews, std::unique_ptr<TGridState>& AState)
{
    if (!AState)
        return;
    // Moved out first: the caller's pointer is null from here on, even if a view fails below.
    std::unique_ptr<TGridState> state = std::move(AState);
    TTbGridDBTableView* chosenView = nullptr;
    int chosenRow = -1;
    try {
        for (int viewIdx = 0; viewIdx < AViews.size(); ++viewIdx) {
            TTbGridDBTableView* view = AViews.at(viewIdx);
            const int before = chosenRow;
            try {
                restoreView(view, viewIdx, *state, chosenRow);
            } catch (const TGridError&) {
                // A missing key field ends the restore for the remaining views too and is logged
                // by the outer handler; other errors cost one view.
                throw;
            } catch (const std::exception& e) {
                GridErrorLog(QStringLiteral("TcxGridHelper.RestoreGridViewState"),
                    QString::fromUtf8(e.what()));
            }
            if (before < 0 && chosenRow >= 0)
                chosenView = view;
        }
        if (chosenView)
            chosenView->SetFocusedRow(chosenRow);
    } catch (const std::exception& e) {
        GridErrorLog(QStringLiteral("TcxGridHelper.RestoreGridState"), QString::fromUtf8(e.what()));
    }
}

}  // namespace tb
