#pragma once
// The row store behind a dataset: a read-only grid of typed values. A query
// result implements it directly, so rows are never copied into the dataset.
// Thread: implementations are immutable once built; readable from any thread.

#include <QtCore/QVariant>

namespace tb {

class TDataRows {
public:
    virtual ~TDataRows() = default;
    virtual qsizetype rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual QVariant value(qsizetype row, int column) const = 0;
    virtual bool isNull(qsizetype row, int column) const = 0;
};

}  // namespace tb
