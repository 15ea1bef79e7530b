#pragma once
// Query results. TMySqlResult is a stored result: every row is held by the
// client library in one block, indexed here without copying, and converted to
// typed values only when read. TMySqlStream reads a large result row by row
// from the server (nothing is buffered beyond the current row); the
// connection takes no other statement until the stream is finished or gone.
// Thread: the thread that owns the connection; a finished TMySqlResult may
// be handed to another thread (it no longer touches the connection).

#include "platform/dataset/DataRows.h"
#include "platform/mysql/MySqlField.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QList>

#include <functional>
#include <memory>
#include <vector>

struct st_mysql_res;

namespace tb {

class TMySqlConnection;

struct TMySqlResultDeleter {
    void operator()(st_mysql_res* res) const;
};
using TMySqlNativeResult = std::unique_ptr<st_mysql_res, TMySqlResultDeleter>;

// Column list with a case-insensitive lookup by name.
class TMySqlFields {
public:
    TMySqlFields() = default;
    TMySqlFields(st_mysql_res* res, const TMySqlTextCodec& codec);

    int count() const { return static_cast<int>(fields_.size()); }
    const TMySqlField& at(int i) const { return fields_.at(i); }
    const QList<TMySqlField>& list() const { return fields_; }
    int indexOf(QStringView name) const;  // -1 when absent
    QStringList names() const;

private:
    QList<TMySqlField> fields_;
};

class TMySqlResult : public TDataRows {
public:
    // An empty result (a statement that returned no result set).
    TMySqlResult(qint64 affectedRows, quint64 insertId);
    TMySqlResult(TMySqlNativeResult res, const TMySqlTextCodec& codec);

    bool hasResultSet() const { return res_ != nullptr; }
    const TMySqlFields& fields() const { return fields_; }
    int fieldIndex(QStringView name) const { return fields_.indexOf(name); }
    qint64 affectedRows() const { return affectedRows_; }
    quint64 insertId() const { return insertId_; }

    qsizetype rowCount() const override { return static_cast<qsizetype>(rows_.size()); }
    int columnCount() const override { return fields_.count(); }
    QVariant value(qsizetype row, int column) const override;
    bool isNull(qsizetype row, int column) const override;
    // The cell's bytes as the server sent them (empty view for NULL).
    QByteArrayView raw(qsizetype row, int column) const;
    QString text(qsizetype row, int column) const;  // NULL gives a null QString
    // Whether raw() gives UTF-8 (the connection's character set).
    bool codecIsUtf8() const { return codec_.isUtf8(); }

private:
    TMySqlNativeResult res_;
    TMySqlTextCodec codec_;
    TMySqlFields fields_;
    std::vector<char**> rows_;
    std::vector<unsigned long> lengths_;  // rowCount x columnCount
    qint64 affectedRows_ = 0;
    quint64 insertId_ = 0;
};

class TMySqlStream {
public:
    TMySqlStream(TMySqlConnection& connection, TMySqlNativeResult res);
    ~TMySqlStream();  // reads and drops the rows not fetched yet
    TMySqlStream(const TMySqlStream&) = delete;
    TMySqlStream& operator=(const TMySqlStream&) = delete;

    const TMySqlFields& fields() const { return fields_; }
    // Moves to the next row; false at the end (a read error throws).
    bool next();
    qint64 rowsRead() const { return rowsRead_; }
    // Called when another statement wants the connection while the stream
    // is still open: the owner reads the rest away (into a spool) and
    // destroys the stream, so the statement goes out instead of failing.
    // The handler must not throw.
    void setOnPreempt(std::function<void()> handler) { onPreempt_ = std::move(handler); }
    bool isNull(int column) const { return row_[column] == nullptr; }
    QByteArrayView raw(int column) const;
    // The current row as the client library holds it: a value a column
    // (nullptr for NULL) and their lengths.
    const char* const* rowValues() const { return row_; }
    const unsigned long* rowLengths() const { return lengths_; }
    QVariant value(int column) const;
    QString text(int column) const;

private:
    TMySqlConnection* connection_;
    TMySqlNativeResult res_;
    TMySqlFields fields_;
    char** row_ = nullptr;
    unsigned long* lengths_ = nullptr;
    qint64 rowsRead_ = 0;
    bool finished_ = false;
    std::function<void()> onPreempt_;
    friend class TMySqlConnection;
};

}  // namespace tb
