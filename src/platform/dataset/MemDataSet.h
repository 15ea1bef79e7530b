#pragma once
// An in-memory table on the dataset interface: fields are declared, the
// table opens empty and every record is an inserted one. Used for grids,
// wizard pages and packets read from files.
// Thread: the thread that owns the table.

#include "platform/dataset/DataSet.h"

namespace tb {

class TMemDataSet : public TDataSet {
public:
    TMemDataSet() = default;
    explicit TMemDataSet(QList<TDataFieldDef> fields);  // opened at once

    // Declares a data field for the next open (the table must be closed).
    void addFieldDef(TDataFieldDef def);
    const QList<TDataFieldDef>& fieldDefs() const { return defs_; }
    void clearFieldDefs();
    void open();  // an empty table with the declared fields
    // Removes every record, keeping the fields.
    void emptyTable();
    // Appends a record with these values of the data fields, in field order.
    void appendRecord(const QVariantList& values);

private:
    QList<TDataFieldDef> defs_;
};

// A row store without rows, for tables that start empty.
class TEmptyRows : public TDataRows {
public:
    explicit TEmptyRows(int columns) : columns_(columns) { }
    qsizetype rowCount() const override { return 0; }
    int columnCount() const override { return columns_; }
    QVariant value(qsizetype, int) const override { return {}; }
    bool isNull(qsizetype, int) const override { return true; }

private:
    int columns_;
};

}  // namespace tb
