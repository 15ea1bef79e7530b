#pragma once
// TFilteredDataSetRowSource: the records of a dataset that pass a row
// filter, as grid rows. An editor tab shows part of an edit model's rows
// this way (the assigned categories, the values of the selected option, the
// attributes not assigned yet) while the model itself still walks all of
// them: the dataset is never filtered. The filter is evaluated again after
// every change of the dataset's records.
// Thread: the thread that owns the dataset.

#include "platform/grid/GridRowSource.h"

#include <functional>
#include <vector>

namespace tb {

class TFilteredDataSetRowSource : public TGridRowSource, private TDataLink {
public:
    // Whether the record at that 0-based position is shown.
    using TRowFilter = std::function<bool(TDataSet& ADataSet, qsizetype ARow)>;

    explicit TFilteredDataSetRowSource(TDataSet* ADataSet = nullptr);
    ~TFilteredDataSetRowSource() override;
    TFilteredDataSetRowSource(const TFilteredDataSetRowSource&) = delete;
    TFilteredDataSetRowSource& operator=(const TFilteredDataSetRowSource&) = delete;

    void SetDataSet(TDataSet* ADataSet);
    TDataSet* DataSet() const { return dataSet_; }
    // A null filter shows every record.
    void SetFilter(TRowFilter AFilter);
    bool HasFilter() const { return static_cast<bool>(filter_); }
    // Applies the filter again (its conditions changed) and tells the list.
    void Refilter();
    // The dataset position of a grid row; -1 when there is none.
    qsizetype SourceRow(qsizetype AGridRow) const;
    // The grid row of a dataset position; -1 when it is filtered out.
    qsizetype GridRow(qsizetype ASourceRow) const;

    qsizetype gridRowCount() override;
    TGridRows gridFetch(qsizetype first, qsizetype count) override;
    bool gridSetValue(
        qsizetype row, const QString& field, const QVariant& value, QString& error) override;

private:
    void dataEvent(TDataEvent event, qintptr info) override;
    // True when the shown rows changed.
    bool Rebuild();

    TDataSet* dataSet_ = nullptr;
    TRowFilter filter_;
    std::vector<qsizetype> rows_;  // dataset positions of the shown rows
};

}  // namespace tb
