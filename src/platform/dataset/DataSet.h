#pragma once
// The dataset: rows with typed fields found by name, and a cursor. The rows
// live in a TDataRows store (a query result, shared, never copied); the
// dataset adds field objects and the current-record position on top.
// Editing states, bookmarks, filters and the item model come on top of this
// class later; the row store stays the read-only base they overlay.
// Thread: the thread that owns the dataset.

#include "platform/dataset/DataRows.h"
#include "platform/dataset/FieldType.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>
#include <stdexcept>
#include <vector>

namespace tb {

class TDataSet;

class TDataSetError : public std::runtime_error {
public:
    explicit TDataSetError(const QString& message);
};

struct TDataFieldDef {
    QString name;
    TFieldType dataType = ftUnknown;
    qint64 size = 0;  // declared length (characters or bytes)
    int precision = 0;  // digits after the point
    bool required = false;  // NOT NULL
    QString originTable;  // table and column the values come from, when known
    QString originColumn;
};

class TDataField {
public:
    TDataField(TDataSet& owner, int index, TDataFieldDef def);

    const QString& fieldName() const { return def_.name; }
    TFieldType dataType() const { return def_.dataType; }
    const TDataFieldDef& def() const { return def_; }
    int index() const { return index_; }

    // Values of the current record; a dataset without records reads as Null.
    QVariant value() const;
    bool isNull() const;
    QString asString() const;  // Null gives an empty text
    qlonglong asInteger(qlonglong def = 0) const;  // Null or not a number gives def
    double asFloat(double def = 0) const;
    bool asBoolean(bool def = false) const;
    QDateTime asDateTime() const;  // invalid for Null

private:
    TDataSet& owner_;
    int index_;
    TDataFieldDef def_;
};

class TDataSet {
public:
    TDataSet();  // closed, no fields
    TDataSet(std::shared_ptr<const TDataRows> rows, QList<TDataFieldDef> fields);
    ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    bool isOpen() const { return rows_ != nullptr; }
    void close();

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    TDataField& field(int index) const { return *fields_.at(static_cast<size_t>(index)); }
    TDataField* findField(QStringView name) const;  // case ignored; null when absent
    TDataField& fieldByName(QStringView name) const;  // throws when absent
    QStringList fieldNames() const;

    qsizetype recordCount() const { return rows_ ? rows_->rowCount() : 0; }
    bool isEmpty() const { return recordCount() == 0; }
    // 1-based number of the current record, 0 without records.
    qsizetype recNo() const { return isEmpty() ? 0 : row_ + 1; }
    void setRecNo(qsizetype recNo);  // clamped to the records there are
    void first();
    void last();
    void next();  // past the last record eof() becomes true
    void prior();  // before the first record bof() becomes true
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }

    QVariant value(qsizetype row, int column) const;
    QVariant currentValue(int column) const;
    bool currentIsNull(int column) const;

private:
    std::shared_ptr<const TDataRows> rows_;
    std::vector<std::unique_ptr<TDataField>> fields_;
    QHash<QString, int> byName_;  // lower-cased name -> first field of that name
    qsizetype row_ = 0;
    bool eof_ = true;
    bool bof_ = true;
};

}  // namespace tb
