/*
 * Gives the client library's results two forms. A stored result collects every row pointer and
 * length when it is built and then serves cells in any order. A stream holds one row at a time and
 * registers with its connection from construction to destruction, as its unread rows occupy the
 * link. Both convert cells through mySqlValue, using the column metadata read at the start.
 */
#include "platform/mysql/MySqlResult.h"

#include "platform/mysql/MySqlConnection.h"

#include <mysql.h>

namespace tb {

void TMySqlResultDeleter::operator()(st_mysql_res* res) const
{
    mysql_free_result(res);
}

TMySqlFields::TMySqlFields(st_mysql_res* res, const TMySqlTextCodec& codec)
{
    const unsigned n = mysql_num_fields(res);
    const MYSQL_FIELD* native = mysql_fetch_fields(res);
    fields_.reserve(n);
    for (unsigned i = 0; i < n; ++i)
        fields_.append(TMySqlField::fromNative(native[i], codec));
}

// With duplicate labels, as in SELECT a.id, b.id, the first column wins.
int TMySqlFields::indexOf(QStringView name) const
{
    for (int i = 0; i < fields_.size(); ++i) {
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList TMySqlFields::names() const
{
    QStringList r;
    r.reserve(fields_.size());
    for (const TMySqlField& f : fields_)
        r.append(f.name);
    return r;
}

TMySqlResult::TMySqlResult(qint64 affectedRows, quint64 insertId)
    : affectedRows_(affectedRows), insertId_(insertId)
{
}

// fields_ has to read from res_, as the parameter is already moved from by then; this relies on
// res_ being declared before fields_.
TMySqlResult::TMySqlResult(TMySqlNativeResult res, const TMySqlTextCodec& codec)
    : res_(std::move(res)), codec_(codec), fields_(res_.get(), codec)
{
    const auto count = static_cast<size_t>(mysql_num_rows(res_.get()));
    const auto columns = static_cast<size_t>(fields_.count());
    rows_.reserve(count);
    lengths_.reserve(count * columns);
    while (MYSQL_ROW row = mysql_fetch_row(res_.get())) {
        rows_.push_back(row);
        const unsigned long* lengths = mysql_fetch_lengths(res_.get());
        // The library's length array describes only the row fetched last, so its numbers are
        // copied. The row pointers stay good for as long as res_ lives.
        lengths_.insert(lengths_.end(), lengths, lengths + columns);
    }
}

QVariant TMySqlResult::value(qsizetype row, int column) const
{
    const size_t r = static_cast<size_t>(row);
    // The lengths lie row after row in one vector: with 4 columns, row 2, column 1 is at 2 * 4 + 1
    // = 9. Row and column must be in range, as these vectors are not checked.
    return mySqlValue(fields_.at(column), rows_[r][column],
        static_cast<qsizetype>(lengths_[r * fields_.count() + column]), codec_);
}

bool TMySqlResult::isNull(qsizetype row, int column) const
{
    return rows_[static_cast<size_t>(row)][column] == nullptr;
}

QByteArrayView TMySqlResult::raw(qsizetype row, int column) const
{
    const size_t r = static_cast<size_t>(row);
    const char* data = rows_[r][column];
    if (!data)
        return {};
    return QByteArrayView(data, static_cast<qsizetype>(lengths_[r * fields_.count() + column]));
}

QString TMySqlResult::text(qsizetype row, int column) const
{
    const QByteArrayView bytes = raw(row, column);
    // Only NULL has a null data pointer; an empty string has a valid pointer and size 0, so the
    // two stay distinct.
    if (bytes.data() == nullptr)
        return {};
    return codec_.decode(bytes);
}

TMySqlStream::TMySqlStream(TMySqlConnection& connection, TMySqlNativeResult res)
    : connection_(&connection), res_(std::move(res)), fields_(res_.get(), connection.codec())
{
    // Comes last, when the result and the fields are ready for use.
    connection_->beginStream(this);
}

TMySqlStream::~TMySqlStream()
{
    res_.reset();  // mysql_free_result reads what is left of the result
    // Told only after the remaining rows are read, since until then the link cannot carry another
    // statement.
    connection_->endStream(this);
}

bool TMySqlStream::next()
{
    if (finished_)
        return false;
    row_ = mysql_fetch_row(res_.get());
    if (!row_) {
        // Set before the check, which may throw: a later next() then returns false and does not
        // fetch again. A null row means either the end or a read error, and checkStreamEnd() is
        // there to tell them apart.
        finished_ = true;
        lengths_ = nullptr;
        connection_->checkStreamEnd();
        return false;
    }
    lengths_ = mysql_fetch_lengths(res_.get());
    ++rowsRead_;
    return true;
}

QByteArrayView TMySqlStream::raw(int column) const
{
    // Needs a current row: row_ is null before the first next() and after the end.
    if (!row_[column])
        return {};
    return QByteArrayView(row_[column], static_cast<qsizetype>(lengths_[column]));
}

QVariant TMySqlStream::value(int column) const
{
    // A NULL cell passes through as a null pointer, which mySqlValue turns into a typed null.
    return mySqlValue(fields_.at(column), row_[column], static_cast<qsizetype>(lengths_[column]),
        connection_->codec());
}

QString TMySqlStream::text(int column) const
{
    if (!row_[column])
        return {};
    return connection_->codec().decode(row_[column], static_cast<qsizetype>(lengths_[column]));
}

}  // namespace tb
