/*
 * Keeps rows_, the ascending list of dataset positions that pass the filter, and answers the grid
 * from it. Rebuild() computes the list; a new dataset, a new filter, Refilter() and dataset events
 * run it and then report through changed(). Reads and writes both turn a grid row into a dataset
 * position first, so a stale list would reach the wrong record.
 */
#include "platform/grid/FilteredRowSource.h"

#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace tb {

namespace {

// The shown records of a dataset, read through the dataset when asked.
class TFilteredWindow : public TDataRows {
public:
    // Holds its own copy of the positions, so a later Rebuild() does not shift a window already
    // handed out. The dataset is only referenced and must outlive the window.
    TFilteredWindow(TDataSet& ADataSet, std::vector<qsizetype> ARows)
        : dataSet_(ADataSet), rows_(std::move(ARows))
    {
    }
    qsizetype rowCount() const override { return qsizetype(rows_.size()); }
    int columnCount() const override { return dataSet_.fieldCount(); }
    QVariant value(qsizetype row, int column) const override
    {
        return dataSet_.valueAt(rows_.at(size_t(row)), column);
    }
    bool isNull(qsizetype row, int column) const override { return value(row, column).isNull(); }

private:
    TDataSet& dataSet_;
    std::vector<qsizetype> rows_;
};

}  // namespace

TFilteredDataSetRowSource::TFilteredDataSetRowSource(TDataSet* ADataSet)
{
    SetDataSet(ADataSet);
}

TFilteredDataSetRowSource::~TFilteredDataSetRowSource()
{
    if (dataSet_)
        dataSet_->removeDataLink(this);
}

void TFilteredDataSetRowSource::SetDataSet(TDataSet* ADataSet)
{
    // The old dataset is unlinked before dataSet_ is overwritten; afterwards there would be no
    // pointer left to remove the link with.
    if (dataSet_)
        dataSet_->removeDataLink(this);
    dataSet_ = ADataSet;
    if (dataSet_)
        dataSet_->addDataLink(this);
    Rebuild();
    changed(true);
}

void TFilteredDataSetRowSource::SetFilter(TRowFilter AFilter)
{
    filter_ = std::move(AFilter);
    Refilter();
}

void TFilteredDataSetRowSource::Refilter()
{
    Rebuild();
    changed(true);
}

bool TFilteredDataSetRowSource::Rebuild()
{
    std::vector<qsizetype> rows;
    if (dataSet_ && dataSet_->isOpen()) {
        const qsizetype count = dataSet_->recordCount();
        rows.reserve(size_t(count));
        for (qsizetype row = 0; row < count; ++row) {
            if (!filter_ || filter_(*dataSet_, row))
                rows.push_back(row);
        }
    }
    // An unchanged list returns false, which lets a plain value change be reported without a
    // change of rows.
    if (rows == rows_)
        return false;
    rows_ = std::move(rows);
    return true;
}

qsizetype TFilteredDataSetRowSource::SourceRow(qsizetype AGridRow) const
{
    return AGridRow >= 0 && AGridRow < qsizetype(rows_.size()) ? rows_[size_t(AGridRow)] : -1;
}

qsizetype TFilteredDataSetRowSource::GridRow(qsizetype ASourceRow) const
{
    // Binary search relies on Rebuild() appending positions in ascending order. With rows_ 2, 5,
    // 9, position 5 gives grid row 1, while 6 lands on 9 and gives -1.
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), ASourceRow);
    return it != rows_.end() && *it == ASourceRow ? qsizetype(it - rows_.begin()) : -1;
}

qsizetype TFilteredDataSetRowSource::gridRowCount()
{
    return qsizetype(rows_.size());
}

TGridRows TFilteredDataSetRowSource::gridFetch(qsizetype first, qsizetype count)
{
    TGridRows result;
    if (!dataSet_ || !dataSet_->isOpen())
        return result;
    const qsizetype total = qsizetype(rows_.size());
    // Clamping first makes the second bound non-negative: of 10 rows, a request for 5 from row 8
    // yields 2.
    first = std::clamp<qsizetype>(first, 0, total);
    count = std::clamp<qsizetype>(count, 0, total - first);
    result.fields = dataSet_->fieldNames();
    result.rows = std::make_shared<TFilteredWindow>(
        *dataSet_, std::vector<qsizetype>(rows_.begin() + first, rows_.begin() + first + count));
    return result;
}

bool TFilteredDataSetRowSource::gridSetValue(
    qsizetype row, const QString& field, const QVariant& value, QString& error)
{
    return WriteDataSetCell(dataSet_, SourceRow(row), field, value, error);
}

void TFilteredDataSetRowSource::dataEvent(TDataEvent event, qintptr)
{
    switch (event) {
    // Reported as changed rows even when the positions come out equal, since other records may now
    // stand at them.
    case deDataSetChange:
    case deLayoutChange:
        Rebuild();
        changed(true);
        break;
    case deFieldChange:
    case deRecordChange:
        // A changed value may move a record into or out of the list.
        changed(Rebuild());
        break;
    default:
        break;
    }
}

}  // namespace tb
