#pragma once
// Collects the rows of one table into multi-row INSERT statements and sends
// each when it reaches the byte or row limit (kept under the server's
// max_allowed_packet).
//
// The caller adds values in the order of the columns it named; columns the
// table does not have (they differ between shop releases) are dropped, so a
// generator can name the union of what the releases know.
//
// One thread at a time, like its SqlLink.

#include "SqlLink.h"

#include <QtCore/QByteArray>

#include <initializer_list>
#include <vector>

namespace tb::bench {

struct BatchLimits {
    qint64 bytes = 4 * 1024 * 1024;
    int rows = 5000;
};

class InsertBatch {
public:
    enum class Need { Required, Optional };

    // table is the full table name (with its prefix). A missing Required
    // table throws; a missing Optional one makes every row a no-op.
    InsertBatch(SqlLink& link, const QByteArray& table, std::initializer_list<const char*> columns,
        const BatchLimits& limits, Need need = Need::Required);

    bool exists() const { return exists_; }
    bool has(const char* column) const;

    InsertBatch& row();  // starts the next row
    InsertBatch& add(qint64 value);
    InsertBatch& money(qint64 cents);  // 12345 -> 123.45
    InsertBatch& decimal(double value, int decimals);
    InsertBatch& text(const QByteArray& value);  // escaped string literal
    InsertBatch& null();

    void finish();  // sends what is left; call before the batch goes

    qint64 rowsWritten() const { return rowsWritten_; }
    qint64 bytesSent() const { return bytesSent_; }
    int statements() const { return statements_; }

private:
    bool next();  // moves to the next column; true when the table has it
    void endRow();
    void flush();

    SqlLink& link_;
    QByteArray table_;
    BatchLimits limits_;
    bool exists_ = false;
    std::vector<QByteArray> names_;
    std::vector<bool> present_;
    QByteArray head_;  // INSERT INTO `t` (...) VALUES
    QByteArray sql_;
    int rowsInBatch_ = 0;
    int column_ = -1;  // index of the last value added, -1 before a row
    bool inRow_ = false;
    bool firstInRow_ = true;
    qint64 rowsWritten_ = 0;
    qint64 bytesSent_ = 0;
    int statements_ = 0;
};

}  // namespace tb::bench
