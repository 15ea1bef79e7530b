/*
 * Presents a dataset as a Qt table by translating model rows and columns into record positions and
 * field indexes on each call. Reads go straight to the dataset and leave its cursor alone, while
 * setData() moves the cursor and runs an edit and post on that record. Changes come back through
 * dataEvent(), which turns them into model resets or a repaint of the current row, so the model
 * must stay registered as a data link of the dataset it shows.
 */
#include "platform/dataset/DataSetModel.h"

#include <climits>

namespace tb {

TDataSetModel::TDataSetModel(TDataSet* dataSet, QObject* parent) : QAbstractTableModel(parent)
{
    setDataSet(dataSet);
}

TDataSetModel::~TDataSetModel()
{
    if (dataSet_)
        dataSet_->removeDataLink(this);
}

void TDataSetModel::setDataSet(TDataSet* dataSet)
{
    beginResetModel();
    if (dataSet_)
        dataSet_->removeDataLink(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->addDataLink(this);
    endResetModel();
}

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    if (parent.isValid() || !dataSet_ || !dataSet_->isOpen())
        return 0;
    return static_cast<int>(std::min<qsizetype>(dataSet_->recordCount(), INT_MAX));
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !dataSet_)
        return 0;
    return dataSet_->fieldCount();
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !dataSet_ || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return dataSet_->displayTextAt(index.row(), index.column());
    case Qt::EditRole:
        return dataSet_->valueAt(index.row(), index.column());
    default:
        return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (!dataSet_ || section < 0 || section >= dataSet_->fieldCount())
        return {};
    return dataSet_->field(section).displayLabel();
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && dataSet_ && !dataSet_->field(index.column()).readOnly()
        && !dataSet_->field(index.column()).isCalculated())
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !dataSet_
        || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Model rows count from 0 and record numbers from 1, so row 4 is record 5. The cursor stays on
    // that record afterwards.
    dataSet_->setRecNo(index.row() + 1);
    dataSet_->edit();
    try {
        dataSet_->field(index.column()).setValue(value);
        dataSet_->post();
    } catch (const std::exception& e) {
        // A refused value or a failed write-back: nothing is kept, the view
        // learns from the result and lastError().
        dataSet_->cancel();
        lastError_ = QString::fromUtf8(e.what());
        return false;
    }
    lastError_.clear();
    return true;
}

QString TDataSetModel::fieldName(int column) const
{
    if (!dataSet_ || column < 0 || column >= dataSet_->fieldCount())
        return {};
    return dataSet_->field(column).fieldName();
}

void TDataSetModel::dataEvent(TDataEvent event, qintptr)
{
    switch (event) {
    case deDataSetChange:
    case deLayoutChange:
        beginResetModel();
        endResetModel();
        break;
    case deFieldChange:
    case deRecordChange: {
        // Without records recNo() is 0 and the row is -1, so the range check skips the signal.
        const int row = static_cast<int>(dataSet_->recNo()) - 1;
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        break;
    }
    default:
        break;
    }
}

}  // namespace tb
