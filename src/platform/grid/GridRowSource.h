#pragma once
// Where a grid's rows come from. A list shows a logical number of rows and
// asks its source for blocks of them as they scroll into view, so a source
// over a server query never has to hold all of its rows: it answers the
// count and reads each block with a window of its own (LIMIT / OFFSET).
// TDataSetRowSource serves the records of a dataset already in memory (the
// small lists of editor frames and dialogs) through the same interface.
// Thread: the thread that owns the grid.

#include "platform/dataset/DataEvents.h"
#include "platform/dataset/DataRows.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

namespace tb {

class TDataSet;

// One block of fetched rows: the row store and the field name of each of its columns.
struct TGridRows {
    QStringList fields;
    std::shared_ptr<const TDataRows> rows;
};

// How a row source tells the list over it that its rows changed behind its
// back (reload) or that only values changed (repaint).
class TRowSourceNotifier {
public:
    void setOnChanged(std::function<void(bool reload)> handler) { onChanged_ = std::move(handler); }

protected:
    ~TRowSourceNotifier() = default;
    void changed(bool reload)
    {
        if (onChanged_)
            onChanged_(reload);
    }

private:
    std::function<void(bool)> onChanged_;
};

class TGridRowSource : public TRowSourceNotifier {
public:
    virtual ~TGridRowSource() = default;
    // The rows the list has; a negative answer counts as none.
    virtual qsizetype gridRowCount() = 0;
    // Rows first .. first + count - 1 (fewer at the end). Throws when the
    // rows cannot be read.
    virtual TGridRows gridFetch(qsizetype first, qsizetype count) = 0;
    // Writes a cell typed into the grid; false (with the reason) when the
    // source refuses it. The base refuses every write.
    virtual bool gridSetValue(
        qsizetype row, const QString& field, const QVariant& value, QString& error);
};

// Writes a typed cell into the record at that 0-based position (edit, set,
// post); false with the reason when there is no such record or field or the
// dataset refuses the value (the edit is then cancelled).
bool WriteDataSetCell(TDataSet* ADataSet, qsizetype ARecord, const QString& AField,
    const QVariant& AValue, QString& AError);

// The records of a dataset as grid rows, read in place (nothing copied). It
// follows the dataset's data events; writes edit and post the record.
class TDataSetRowSource : public TGridRowSource, private TDataLink {
public:
    explicit TDataSetRowSource(TDataSet* dataSet = nullptr);
    ~TDataSetRowSource() override;
    TDataSetRowSource(const TDataSetRowSource&) = delete;
    TDataSetRowSource& operator=(const TDataSetRowSource&) = delete;

    void setDataSet(TDataSet* dataSet);
    TDataSet* dataSet() const { return dataSet_; }

    qsizetype gridRowCount() override;
    TGridRows gridFetch(qsizetype first, qsizetype count) override;
    bool gridSetValue(
        qsizetype row, const QString& field, const QVariant& value, QString& error) override;

private:
    void dataEvent(TDataEvent event, qintptr info) override;

    TDataSet* dataSet_ = nullptr;
};

}  // namespace tb
