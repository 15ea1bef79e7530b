/*
 * Shows a view either all rows of a grid model or, for long lists, a window of limited size that
 * slides over them. Window row r stands for model row offset_ + r: reads and writes add the offset
 * on the way down, and the model's change signals are translated back on the way up. Whether the
 * list is windowed, the offset and the shown count depend on each other and are recomputed in that
 * order. The end of the code keeps sets of row numbers as sorted ranges.
 */
#include "platform/grid/GridRowWindow.h"

#include <algorithm>

namespace tb {

TTbGridRowWindow::TTbGridRowWindow(
    TTbGridModel* source, qsizetype threshold, int rows, QObject* parent)
    : QAbstractTableModel(parent), source_(source), threshold_(std::max<qsizetype>(0, threshold)),
      windowRows_(std::max(2, rows))
{
    // Both limits must be passed. With a threshold of 10 and a window of 100, a list of 50 rows
    // passes the threshold but still fits, so it is shown whole.
    windowed_ = logicalRows() > threshold_ && logicalRows() > windowRows_;
    shown_ = shownFor(logicalRows(), windowed_);
    connect(source_, &QAbstractItemModel::modelAboutToBeReset, this,
        &TTbGridRowWindow::beginResetModel);
    // Second half of the reset begun on modelAboutToBeReset; the counts are taken here because the
    // source has its new rows only now. The offset is kept as far as the new count allows: at
    // offset 900 with a window of 100, a list that shrinks to 500 rows moves to offset 400.
    connect(source_, &QAbstractItemModel::modelReset, this, [this] {
        windowed_ = logicalRows() > threshold_ && logicalRows() > windowRows_;
        offset_ = windowed_ ? clampOffset(offset_) : 0;
        shown_ = shownFor(logicalRows(), windowed_);
        endResetModel();
    });
    connect(source_, &QAbstractItemModel::rowsInserted, this, [this] { rowsCame(); });
    // Rows going at the end are rare (a count read again): the view is told afresh.
    connect(source_, &QAbstractItemModel::rowsRemoved, this, [this] { resetAround(); });
    connect(source_, &QAbstractItemModel::layoutAboutToBeChanged, this,
        [this] { emit layoutAboutToBeChanged(); });
    connect(source_, &QAbstractItemModel::layoutChanged, this, [this] { emit layoutChanged(); });
    connect(source_, &QAbstractItemModel::dataChanged, this,
        [this](
            const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
            // Only the part of the change inside the window is passed on, in window rows. With
            // offset 500 and 100 rows shown, a change of rows 450 to 520 becomes 0 to 20.
            const qsizetype first = std::max<qsizetype>(topLeft.row(), offset_);
            const qsizetype last = std::min<qsizetype>(bottomRight.row(), offset_ + shown_ - 1);
            if (first > last)
                return;
            emit dataChanged(index(int(first - offset_), topLeft.column()),
                index(int(last - offset_), bottomRight.column()), roles);
        });
    connect(source_, &QAbstractItemModel::headerDataChanged, this,
        [this](Qt::Orientation orientation, int first, int last) {
            // Columns match the source's one to one, but its row sections are logical rows, so a
            // change of row headers refreshes every shown section.
            if (orientation == Qt::Horizontal)
                emit headerDataChanged(orientation, first, last);
            else if (shown_ > 0)
                emit headerDataChanged(orientation, 0, shown_ - 1);
        });
    connect(source_, &QAbstractItemModel::columnsAboutToBeInserted, this,
        [this](const QModelIndex&, int first, int last) { beginInsertColumns({}, first, last); });
    connect(source_, &QAbstractItemModel::columnsInserted, this, [this] { endInsertColumns(); });
    connect(source_, &QAbstractItemModel::columnsAboutToBeRemoved, this,
        [this](const QModelIndex&, int first, int last) { beginRemoveColumns({}, first, last); });
    connect(source_, &QAbstractItemModel::columnsRemoved, this, [this] { endRemoveColumns(); });
}

int TTbGridRowWindow::shownFor(qsizetype logical, bool windowed) const
{
    return int(windowed ? std::min<qsizetype>(windowRows_, logical) : logical);
}

qsizetype TTbGridRowWindow::clampOffset(qsizetype offset) const
{
    if (!windowed_)
        return 0;
    // The last offset still fills the window: 1000 rows with a window of 100 allow 0 to 900. Reads
    // windowed_, which must therefore be up to date before the call.
    return std::clamp<qsizetype>(offset, 0, std::max<qsizetype>(0, logicalRows() - windowRows_));
}

// Gives -1 for a logical row outside the window.
int TTbGridRowWindow::toWindow(qsizetype logical) const
{
    if (logical < offset_ || logical >= offset_ + shown_)
        return -1;
    return int(logical - offset_);
}

void TTbGridRowWindow::setLimits(qsizetype threshold, int rows)
{
    threshold_ = std::max<qsizetype>(0, threshold);
    windowRows_ = std::max(2, rows);
    resetAround();
}

void TTbGridRowWindow::resetAround()
{
    beginResetModel();
    windowed_ = logicalRows() > threshold_ && logicalRows() > windowRows_;
    offset_ = clampOffset(offset_);
    shown_ = shownFor(logicalRows(), windowed_);
    endResetModel();
}

void TTbGridRowWindow::rowsCame()
{
    const bool windowed = logicalRows() > threshold_ && logicalRows() > windowRows_;
    // Crossing the threshold can cut the shown rows down to the window size, which no insertion
    // could express, so the view gets a reset.
    if (windowed != windowed_) {
        // The list grew past the threshold: from now on the view sees a window.
        resetAround();
        return;
    }
    const int shown = shownFor(logicalRows(), windowed);
    // Reached with more rows only while the list is shown whole; a window is already full and
    // keeps its size. rowCount answers from shown_, so the view sees the old count until it is
    // raised between the begin and end calls.
    if (shown > shown_) {
        beginInsertRows({}, shown_, shown - 1);
        shown_ = shown;
        endInsertRows();
    }
    // The shown rows stay the same, but the logical count has grown, and header numbers taken from
    // the end of the list shift with it.
    if (windowed_) {
        if (shown_ > 0)
            emit headerDataChanged(Qt::Vertical, 0, shown_ - 1);
        emit logicalRowsChanged();
    }
}

// Slides the window as a layout change rather than a reset, so that persistent indexes stay on
// their logical rows. Returns false when the clamped offset is the current one, and then emits
// nothing.
bool TTbGridRowWindow::setOffset(qsizetype offset)
{
    offset = clampOffset(offset);
    if (offset == offset_)
        return false;
    const qsizetype delta = offset - offset_;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Taken after layoutAboutToBeChanged, because listeners may create persistent indexes in
    // answer to that signal.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        // Moving from offset 100 to 130 gives a delta of 30: window row 40 becomes 10, while row
        // 20 would be -10 and its index turns invalid.
        const qsizetype row = index.row() - delta;
        to.append(row >= 0 && row < shown_ ? createIndex(int(row), index.column()) : QModelIndex());
    }
    // Must be set before layoutChanged, when views read the rows again through the new offset.
    offset_ = offset;
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (shown_ > 0)
        emit headerDataChanged(Qt::Vertical, 0, shown_ - 1);
    return true;
}

int TTbGridRowWindow::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shown_;
}

int TTbGridRowWindow::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : source_->columnCount();
}

QVariant TTbGridRowWindow::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    return source_->data(source_->index(int(offset_ + index.row()), index.column()), role);
}

QVariant TTbGridRowWindow::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal)
        return source_->headerData(section, orientation, role);
    // With numbersOfLastRows_ set, the sections answer for the last rows of the list instead of
    // the shown ones: of 1000 rows with 100 shown, section 0 asks for row 900.
    const qsizetype first = numbersOfLastRows_ ? logicalRows() - shown_ : offset_;
    return source_->headerData(int(first + section), orientation, role);
}

Qt::ItemFlags TTbGridRowWindow::flags(const QModelIndex& index) const
{
    // Qt asks for the flags of an invalid index for the area outside the rows, so the source's
    // answer is passed on.
    if (!index.isValid())
        return source_->flags({});
    return source_->flags(source_->index(int(offset_ + index.row()), index.column()));
}

bool TTbGridRowWindow::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    // Emits nothing itself: a dataChanged from the source comes back through the connection made
    // in the constructor.
    return source_->setData(
        source_->index(int(offset_ + index.row()), index.column()), value, role);
}

}  // namespace tb

namespace tb {

// Keeps the ranges ascending, disjoint and with a gap between neighbours; contains relies on that
// order. Ranges that overlap or touch the new one are absorbed into it: adding 10 to 19 to 0-9 and
// 20-29 leaves the single range 0-29. An inverted range adds nothing.
void TGridRowRanges::add(qsizetype first, qsizetype last)
{
    if (first > last)
        return;
    std::vector<TRange> merged;
    merged.reserve(ranges_.size() + 1);
    bool placed = false;
    for (const TRange& range : ranges_) {
        if (range.second + 1 < first) {
            merged.push_back(range);
        } else if (last + 1 < range.first) {
            if (!placed) {
                merged.emplace_back(first, last);
                placed = true;
            }
            merged.push_back(range);
        } else {
            first = std::min(first, range.first);
            last = std::max(last, range.second);
        }
    }
    // No range lies beyond the new one, so it goes last; this also covers an empty set.
    if (!placed)
        merged.emplace_back(first, last);
    ranges_ = std::move(merged);
}

void TGridRowRanges::remove(qsizetype first, qsizetype last)
{
    if (first > last)
        return;
    std::vector<TRange> left;
    // At most one range can be split in two, hence one extra place: taking 40 to 59 out of 0-99
    // leaves 0-39 and 60-99.
    left.reserve(ranges_.size() + 1);
    for (const TRange& range : ranges_) {
        if (range.second < first || range.first > last) {
            left.push_back(range);
            continue;
        }
        if (range.first < first)
            left.emplace_back(range.first, first - 1);
        if (range.second > last)
            left.emplace_back(last + 1, range.second);
    }
    ranges_ = std::move(left);
}

bool TGridRowRanges::contains(qsizetype row) const
{
    // Finds the first range starting after the row; only the one before it can hold the row. For
    // 0-9 and 20-29, row 15 lands on 20-29, and 0-9 ends too early, so the answer is false.
    const auto it = std::upper_bound(ranges_.begin(), ranges_.end(), row,
        [](qsizetype value, const TRange& range) { return value < range.first; });
    return it != ranges_.begin() && std::prev(it)->second >= row;
}

std::vector<TGridRowRanges::TRange> TGridRowRanges::within(qsizetype first, qsizetype last) const
{
    std::vector<TRange> parts;
    for (const TRange& range : ranges_) {
        // Clips each range to the bounds: 5 to 24 over 0-9 and 20-29 gives 5-9 and 20-24. Inverted
        // bounds give no parts.
        const qsizetype a = std::max(first, range.first);
        const qsizetype b = std::min(last, range.second);
        if (a <= b)
            parts.emplace_back(a, b);
    }
    return parts;
}

qsizetype TGridRowRanges::count() const
{
    qsizetype rows = 0;
    // Both ends are inclusive, hence the added one; as ranges never overlap, no row is counted
    // twice.
    for (const TRange& range : ranges_)
        rows += range.second - range.first + 1;
    return rows;
}

}  // namespace tb
