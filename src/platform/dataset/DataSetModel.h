#pragma once
// A Qt item model over a dataset, for the grids: one row per record, one
// column per field (calculated ones included). Cells are read by position
// straight from the dataset, so a view asks only for the rows it shows;
// nothing is copied. The model follows the dataset's data events: a change
// of records or fields resets it, a field change repaints the current row.
// setData edits and posts the record at that row; a refused value is
// cancelled and reported by the result.
// Thread: the thread that owns the dataset.

#include "platform/dataset/DataSet.h"

#include <QtCore/QAbstractTableModel>

namespace tb {

class TDataSetModel : public QAbstractTableModel, private TDataLink {
    Q_OBJECT
public:
    // The dataset must outlive the model or be detached first (setDataSet(nullptr)).
    explicit TDataSetModel(TDataSet* dataSet = nullptr, QObject* parent = nullptr);
    ~TDataSetModel() override;

    void setDataSet(TDataSet* dataSet);
    TDataSet* dataSet() const { return dataSet_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Why the last setData was refused ("" after a success).
    const QString& lastError() const { return lastError_; }
    // The field name of a column ("" out of range).
    QString fieldName(int column) const;

private:
    void dataEvent(TDataEvent event, qintptr info) override;

    TDataSet* dataSet_ = nullptr;
    QString lastError_;
};

}  // namespace tb
