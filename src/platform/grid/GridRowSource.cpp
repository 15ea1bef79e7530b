/*
 * Presents an in-memory dataset to a grid as rows. A fetch copies no records: it returns a window
 * that keeps the range asked for and reads each cell from the dataset later. The source registers
 * itself as a data link, so the dataset's events come back as reload or repaint notices to the
 * list above, and typed cells are posted through the dataset's own edit cycle.
 */
#include "platform/grid/GridRowSource.h"

#include "platform/dataset/DataSet.h"

#include <exception>

namespace tb {

bool TGridRowSource::gridSetValue(qsizetype, const QString&, const QVariant&, QString& error)
{
    error = QStringLiteral("The list cannot be edited");
    return false;
}

namespace {

// A window onto a dataset's records, read through the dataset when asked.
class TDataSetWindow : public TDataRows {
public:
    TDataSetWindow(TDataSet& dataSet, qsizetype first, qsizetype count)
        : dataSet_(dataSet), first_(first), count_(count)
    {
    }
    qsizetype rowCount() const override { return count_; }
    int columnCount() const override { return dataSet_.fieldCount(); }
    QVariant value(qsizetype row, int column) const override
    {
        return dataSet_.valueAt(first_ + row, column);
    }
    bool isNull(qsizetype row, int column) const override { return value(row, column).isNull(); }

private:
    // Held by reference, so a window must not be read after its dataset is gone. The range is
    // fixed at the fetch, but values are read live at those positions.
    TDataSet& dataSet_;
    qsizetype first_;
    qsizetype count_;
};

}  // namespace

TDataSetRowSource::TDataSetRowSource(TDataSet* dataSet)
{
    setDataSet(dataSet);
}

TDataSetRowSource::~TDataSetRowSource()
{
    if (dataSet_)
        dataSet_->removeDataLink(this);
}

void TDataSetRowSource::setDataSet(TDataSet* dataSet)
{
    if (dataSet_)
        dataSet_->removeDataLink(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->addDataLink(this);
    // A null dataset is announced too, since the list then has to count down to no rows.
    changed(true);
}

qsizetype TDataSetRowSource::gridRowCount()
{
    return dataSet_ && dataSet_->isOpen() ? dataSet_->recordCount() : 0;
}

TGridRows TDataSetRowSource::gridFetch(qsizetype first, qsizetype count)
{
    TGridRows result;
    if (!dataSet_ || !dataSet_->isOpen())
        return result;
    const qsizetype total = dataSet_->recordCount();
    // The start is clamped first so that total - first cannot go negative. With 250 records, a
    // fetch of 100 from row 200 yields 50 rows, and one from row 300 yields none.
    first = std::clamp<qsizetype>(first, 0, total);
    count = std::clamp<qsizetype>(count, 0, total - first);
    result.fields = dataSet_->fieldNames();
    result.rows = std::make_shared<TDataSetWindow>(*dataSet_, first, count);
    return result;
}

bool WriteDataSetCell(TDataSet* ADataSet, qsizetype ARecord, const QString& AField,
    const QVariant& AValue, QString& AError)
{
    if (!ADataSet || !ADataSet->isOpen() || ARecord < 0 || ARecord >= ADataSet->recordCount()) {
        AError = QStringLiteral("No such row");
        return false;
    }
    // Looked up before the record is moved to, so an unknown field leaves the dataset where it
    // was.
    TDataField* target = ADataSet->findField(AField);
    if (!target) {
        AError = QStringLiteral("No field ") + AField;
        return false;
    }
    try {
        // Record numbers start at 1 while grid rows start at 0, so row 0 is record 1.
        ADataSet->setRecNo(ARecord + 1);
        ADataSet->edit();
        target->setValue(AValue);
        ADataSet->post();
        return true;
    } catch (const std::exception& e) {
        ADataSet->cancel();
        AError = QString::fromUtf8(e.what());
        return false;
    }
}

bool TDataSetRowSource::gridSetValue(
    qsizetype row, const QString& field, const QVariant& value, QString& error)
{
    return WriteDataSetCell(dataSet_, row, field, value, error);
}

void TDataSetRowSource::dataEvent(TDataEvent event, qintptr)
{
    // New rows or fields make the list count and read again; a changed value or record only needs
    // a repaint. Other events are ignored.
    switch (event) {
    case deDataSetChange:
    case deLayoutChange:
        changed(true);
        break;
    case deFieldChange:
    case deRecordChange:
        changed(false);
        break;
    default:
        break;
    }
}

}  // namespace tb
