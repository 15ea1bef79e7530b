/*
 * Builds multi-row INSERT text in one buffer and sends it when a finished row reaches the row or
 * byte limit. The constructor compares the named columns with those the table has; the value
 * methods then go through next(), which steps through the named columns and says whether to write.
 * row() closes the row before it and opens another, and finish() closes the last one and sends the
 * rest. Wrong value counts throw instead of shifting values into other columns.
 */
#include "InsertBatch.h"

#include <QtCore/QSet>

#include <algorithm>

#include <stdexcept>

namespace tb::bench {

InsertBatch::InsertBatch(SqlLink& link, const QByteArray& table,
    std::initializer_list<const char*> columns, const BatchLimits& limits, Need need)
    : link_(link), table_(table), limits_(limits)
{
    // Keep a statement well under the packet limit even after its last row.
    limits_.bytes =
        std::max<qint64>(64 * 1024, std::min(limits_.bytes, link.maxAllowedPacket() / 2));
    // Names are compared in lower case, so a difference in case does not make a column count as
    // absent.
    QSet<QByteArray> existing;
    for (const SqlRow& r : link.rows("SELECT COLUMN_NAME FROM information_schema.COLUMNS "
                                     "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = "
             + link.quoted(table)))
        existing.insert(r.value(0).toLower());
    exists_ = !existing.isEmpty();
    if (!exists_ && need == Need::Required)
        throw std::runtime_error("The table " + table.toStdString()
            + " is missing: is this an OpenCart database with that table prefix?");
    head_ = "INSERT INTO " + SqlLink::quotedName(table) + " (";
    bool first = true;
    for (const char* c : columns) {
        const QByteArray name(c);
        names_.push_back(name);
        present_.push_back(existing.contains(name.toLower()));
        if (!present_.back())
            continue;
        if (!first)
            head_ += ',';
        head_ += SqlLink::quotedName(name);
        first = false;
    }
    head_ += ") VALUES ";
    // The extra 64 KB leaves room for the row that crosses the limit, as a statement is sent only
    // after that row is complete.
    sql_.reserve(static_cast<qsizetype>(limits_.bytes + 64 * 1024));
}

bool InsertBatch::has(const char* column) const
{
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == column)
            return present_[i];
    return false;
}

InsertBatch& InsertBatch::row()
{
    if (inRow_)
        endRow();
    // inRow_ stays false without a table, so the values that follow and finish() do nothing.
    if (!exists_)
        return *this;
    if (rowsInBatch_ == 0) {
        sql_.resize(0);  // keeps the buffer's capacity
        sql_ += head_;
    } else
        sql_ += ',';
    sql_ += '(';
    inRow_ = true;
    firstInRow_ = true;
    column_ = -1;
    return *this;
}

bool InsertBatch::next()
{
    if (!exists_)
        return false;
    if (!inRow_)
        throw std::logic_error("InsertBatch: value added before row()");
    // Counts absent columns too, so callers pass the same values whatever the table has.
    ++column_;
    if (column_ >= static_cast<int>(names_.size()))
        throw std::logic_error("InsertBatch: more values than columns for " + table_.toStdString());
    if (!present_[static_cast<size_t>(column_)])
        return false;
    if (!firstInRow_)
        sql_ += ',';
    firstInRow_ = false;
    return true;
}

InsertBatch& InsertBatch::add(qint64 value)
{
    if (next())
        sql_ += QByteArray::number(value);
    return *this;
}

InsertBatch& InsertBatch::money(qint64 cents)
{
    if (next()) {
        // The sign is written separately because integer division would lose it: -5 / 100 is 0,
        // while this gives -0.05.
        if (cents < 0) {
            sql_ += '-';
            cents = -cents;
        }
        sql_ += QByteArray::number(cents / 100);
        sql_ += '.';
        const qint64 c = cents % 100;
        if (c < 10)
            sql_ += '0';
        sql_ += QByteArray::number(c);
    }
    return *this;
}

InsertBatch& InsertBatch::decimal(double value, int decimals)
{
    if (next())
        sql_ += QByteArray::number(value, 'f', decimals);
    return *this;
}

InsertBatch& InsertBatch::text(const QByteArray& value)
{
    if (next())
        link_.appendQuoted(sql_, value);
    return *this;
}

InsertBatch& InsertBatch::null()
{
    if (next())
        sql_ += "NULL";
    return *this;
}

void InsertBatch::endRow()
{
    inRow_ = false;
    // Compares with all named columns, not only those present. A row that is too short throws
    // before its statement can be sent.
    if (column_ != static_cast<int>(names_.size()) - 1)
        throw std::logic_error("InsertBatch: a row of " + table_.toStdString() + " has "
            + std::to_string(column_ + 1) + " values for " + std::to_string(names_.size())
            + " columns");
    sql_ += ')';
    ++rowsInBatch_;
    ++rowsWritten_;
    if (rowsInBatch_ >= limits_.rows || sql_.size() >= limits_.bytes)
        flush();
}

void InsertBatch::flush()
{
    if (rowsInBatch_ == 0)
        return;
    link_.exec(sql_);
    // Must come before the buffer is emptied, as it reads the size of the statement just sent.
    bytesSent_ += sql_.size();
    ++statements_;
    rowsInBatch_ = 0;
    sql_.resize(0);
}

void InsertBatch::finish()
{
    if (inRow_)
        endRow();
    flush();
}

}  // namespace tb::bench
