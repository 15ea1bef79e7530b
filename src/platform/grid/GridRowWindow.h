#pragma once
// TTbGridRowWindow: what a grid's table view is told of the rows of a long
// list. Qt's table view keeps a record for every row its model has (its row
// header's sections: 8 MB for a million rows), so above a threshold the view
// sees only a window of the grid model's rows, from an offset, and the grid
// view maps between the window's rows and the model's (logical) rows. Below
// the threshold the window holds every row from offset 0 and passes every
// change on as it is. Moving the window keeps the view's persistent indexes
// (an open editor) on their rows while those stay inside.
// Thread: main thread.

#include "platform/grid/GridModel.h"

#include <QtCore/QAbstractTableModel>

#include <utility>
#include <vector>

namespace tb {

class TTbGridRowWindow final : public QAbstractTableModel {
    Q_OBJECT
public:
    TTbGridRowWindow(TTbGridModel* source, qsizetype threshold, int rows, QObject* parent);

    TTbGridModel& source() const { return *source_; }
    // Above AThreshold rows the view sees windows of ARows rows (at least 2).
    void setLimits(qsizetype threshold, int rows);
    qsizetype threshold() const { return threshold_; }
    int windowRows() const { return windowRows_; }
    // True while the view sees a window and not every row.
    bool windowed() const { return windowed_; }
    qsizetype offset() const { return offset_; }
    qsizetype logicalRows() const { return source_->logicalRowCount(); }
    // Moves the window (clamped to the rows there are); false when it stays.
    bool setOffset(qsizetype offset);
    qsizetype clampOffset(qsizetype offset) const;
    qsizetype toLogical(int row) const { return row < 0 ? -1 : offset_ + row; }
    // The window's row of a logical row; -1 when outside the window.
    int toWindow(qsizetype logical) const;
    // While on, the row numbers are those of the list's last rows, whatever
    // the offset (the row header measures its width with them).
    void setNumbersOfLastRows(bool on) { numbersOfLastRows_ = on; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

signals:
    // The list's row count changed while the view's rows stayed (a window).
    void logicalRowsChanged();

private:
    int shownFor(qsizetype logical, bool windowed) const;
    void rowsCame();
    void resetAround();

    TTbGridModel* source_;
    qsizetype threshold_;
    int windowRows_;
    bool windowed_ = false;
    qsizetype offset_ = 0;
    int shown_ = 0;  // the rows the view was told of
    bool numbersOfLastRows_ = false;
};

}  // namespace tb

namespace tb {

// Rows of a list as ranges (first, last), ascending and apart: what a grid
// keeps selected while its view sees only a window of the rows.
class TGridRowRanges {
public:
    using TRange = std::pair<qsizetype, qsizetype>;
    void clear() { ranges_.clear(); }
    bool empty() const { return ranges_.empty(); }
    void add(qsizetype first, qsizetype last);
    void remove(qsizetype first, qsizetype last);
    bool contains(qsizetype row) const;
    // The parts inside first..last.
    std::vector<TRange> within(qsizetype first, qsizetype last) const;
    const std::vector<TRange>& ranges() const { return ranges_; }
    qsizetype count() const;

private:
    std::vector<TRange> ranges_;
};

}  // namespace tb
