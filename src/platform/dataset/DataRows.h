#pragma once
// The row store behind a dataset: a read-only grid of typed values. A query
// result implements it directly, so rows are never copied into the dataset.
// Thread: implementations are immutable once built; readable from any thread.

#include <QtCore/QList>
#include <QtCore/QVariant>

#include <utility>
#include <vector>

namespace tb {

class TDataRows {
public:
    virtual ~TDataRows() = default;
    virtual qsizetype rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual QVariant value(qsizetype row, int column) const = 0;
    virtual bool isNull(qsizetype row, int column) const = 0;
};

// Rows held as lists of values (a block a list reads); an invalid value is NULL.
class TVariantListRows final : public TDataRows {
public:
    TVariantListRows(std::vector<QVariantList> ARows, int AColumns)
        : rows_(std::move(ARows)), columns_(AColumns)
    {
    }
    qsizetype rowCount() const override { return static_cast<qsizetype>(rows_.size()); }
    int columnCount() const override { return columns_; }
    QVariant value(qsizetype row, int column) const override
    {
        return rows_[static_cast<size_t>(row)].value(column);
    }
    bool isNull(qsizetype row, int column) const override { return !value(row, column).isValid(); }

private:
    std::vector<QVariantList> rows_;
    int columns_;
};

}  // namespace tb
