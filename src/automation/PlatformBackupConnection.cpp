/*
 * Lets the backup engine work on a TMySqlConnection, either borrowed or owned. The calls that run
 * SQL pass through the shared sender_, and the TMySqlError exceptions of the connection become
 * TSqlError values, an empty one meaning success. Rows come back whole from select or one by one
 * through the reader that stream returns. The watched and batch calls also look for warnings of
 * lost data, which must be read before another statement replaces them on the server.
 */
#include "automation/PlatformBackupConnection.h"

#include <mysql.h>

namespace tb {

namespace {

TSqlError toError(const TMySqlError& e)
{
    // An exception without a code gets code 1, so that it cannot pass for the empty value that
    // means success.
    return {e.code() == 0 ? 1u : e.code(), e.message()};
}

// A batch asks for each statement's warnings right after it: the server
// keeps only those of the last statement.
const QByteArray kShowWarnings = QByteArrayLiteral("SHOW WARNINGS");

// The result of SHOW WARNINGS (a script's own SELECT hardly has its columns).
bool isWarningList(const TMySqlResult& r)
{
    return r.hasResultSet() && r.columnCount() == 3 && r.fieldIndex(u"Level") == 0
        && r.fieldIndex(u"Code") == 1 && r.fieldIndex(u"Message") == 2;
}

// The first warning of lost or changed data in SHOW WARNINGS; ok when none.
TSqlError dataWarningOf(const TMySqlResult& r)
{
    // Later warnings of the same statement are not looked at once one of lost data is found.
    for (qsizetype row = 0; row < r.rowCount(); ++row) {
        const unsigned code = r.text(row, 1).toUInt();
        if (isDataLossWarning(code, r.text(row, 0)))
            return {code, QStringLiteral("Warning %1: %2").arg(code).arg(r.text(row, 2))};
    }
    return {};
}

// Reads a streamed result row by row.
class TStreamRows : public TBackupRowReader {
public:
    explicit TStreamRows(std::unique_ptr<TMySqlStream> stream) : stream_(std::move(stream))
    {
        for (const TMySqlField& f : stream_->fields().list()) {
            // The binary mark alone is not enough: MySQL gives numbers and dates the binary
            // character set too, and those are to be read as text. Only string, blob, bit and
            // geometry types can therefore become Binary.
            const bool binary = f.isBinary()
                && (f.type == MYSQL_TYPE_STRING || f.type == MYSQL_TYPE_VAR_STRING
                    || f.type == MYSQL_TYPE_VARCHAR || f.type == MYSQL_TYPE_BLOB
                    || f.type == MYSQL_TYPE_TINY_BLOB || f.type == MYSQL_TYPE_MEDIUM_BLOB
                    || f.type == MYSQL_TYPE_LONG_BLOB || f.type == MYSQL_TYPE_BIT
                    || f.type == MYSQL_TYPE_GEOMETRY);
            fields_.append(
                {f.name.toUtf8(), binary ? TBackupFieldKind::Binary : TBackupFieldKind::Text});
        }
    }
    const QList<TBackupField>& fields() const override { return fields_; }
    // False means the end of the rows or a failure; the caller has to look at error() to tell a
    // complete result from a broken one.
    bool next() override
    {
        try {
            return stream_->next();
        } catch (const TMySqlError& e) {
            error_ = toError(e);
            return false;
        }
    }
    const char* value(int column) const override
    {
        if (stream_->isNull(column))
            return nullptr;
        const QByteArrayView raw = stream_->raw(column);
        // A null pointer is reserved for SQL NULL, so an empty value without data is given as "".
        return raw.data() ? raw.data() : "";
    }
    qsizetype length(int column) const override { return stream_->raw(column).size(); }
    // Fills one entry per field in both arrays, which the caller must provide in that size. The
    // values are the stream's own pointers, not copies; NULL gives a null pointer and length 0.
    void cells(const char** values, qsizetype* lengths) const override
    {
        const char* const* row = stream_->rowValues();
        const unsigned long* sizes = stream_->rowLengths();
        for (qsizetype c = 0; c < fields_.size(); ++c) {
            values[c] = row[c];
            lengths[c] = row[c] ? qsizetype(sizes[c]) : 0;
        }
    }
    TSqlError error() const override { return error_; }

private:
    std::unique_ptr<TMySqlStream> stream_;
    QList<TBackupField> fields_;
    TSqlError error_;
};

}  // namespace

TPlatformBackupConnection::TPlatformBackupConnection(TMySqlConnection& connection, bool localServer)
    : connection_(connection), localServer_(localServer)
{
}

// connection_ refers to the object in owned_, so owned_ must be declared before it in the class,
// and the pointer passed in must not be null.
TPlatformBackupConnection::TPlatformBackupConnection(
    std::unique_ptr<TMySqlConnection> connection, bool localServer)
    : owned_(std::move(connection)), connection_(*owned_), localServer_(localServer)
{
}

// Opens a second session with the same options and carries over the local server mark and the
// monitor setting. On failure it returns null with the reason in *error; on success *error is left
// as it was.
std::unique_ptr<TBackupConnection> TPlatformBackupConnection::clone(TSqlError* error)
{
    auto mysql = std::make_unique<TMySqlConnection>();
    try {
        mysql->connect(connection_.options());
    } catch (const TMySqlError& e) {
        *error = toError(e);
        return nullptr;
    }
    auto c = std::make_unique<TPlatformBackupConnection>(std::move(mysql), localServer_);
    c->setMonitorIgnored(sender_.ignoredByCapture());
    return c;
}

QString TPlatformBackupConnection::host() const
{
    const TMySqlConnectOptions& o = connection_.options();
    return o.host.isEmpty() ? QStringLiteral("localhost") : o.host;
}

int TPlatformBackupConnection::port() const
{
    return localServer_ ? 0 : int(connection_.options().port);
}

QString TPlatformBackupConnection::database() const
{
    return connection_.options().database;
}

TSqlError TPlatformBackupConnection::connect()
{
    try {
        connection_.reconnect();
        return {};
    } catch (const TMySqlError& e) {
        return toError(e);
    }
}

TSqlError TPlatformBackupConnection::useDatabase(const QString& database)
{
    try {
        connection_.setDatabase(database);
        return {};
    } catch (const TMySqlError& e) {
        return toError(e);
    }
}

TSqlError TPlatformBackupConnection::execute(const QString& sql)
{
    try {
        connection_.execute(sql, &sender_);
        return {};
    } catch (const TMySqlError& e) {
        return toError(e);
    }
}

TSqlError TPlatformBackupConnection::lastDataWarning()
{
    // The count comes from the client library without a round trip, so a statement without
    // warnings costs nothing extra. A failing SHOW WARNINGS throws, which the callers' own try
    // blocks turn into an error.
    if (mysql_warning_count(connection_.handle()) == 0)
        return {};
    const std::unique_ptr<TMySqlResult> list =
        connection_.query(QString::fromLatin1(kShowWarnings), &sender_);
    return dataWarningOf(*list);
}

TSqlError TPlatformBackupConnection::executeWatched(const QString& sql, TSqlError* dataWarning)
{
    *dataWarning = {};
    try {
        connection_.execute(sql, &sender_);
        *dataWarning = lastDataWarning();
        return {};
    } catch (const TMySqlError& e) {
        return toError(e);
    }
}

// Sends the statements in one round trip. *completed is filled in only on an error, as the number
// of statements done before it, and stays 0 on success. Warnings collected before an error remain
// in the list.
TSqlError TPlatformBackupConnection::executeBatch(
    const QList<QByteArrayView>& statements, int* completed, QList<TSqlDataWarning>* dataWarnings)
{
    *completed = 0;
    if (dataWarnings)
        dataWarnings->clear();
    if (statements.isEmpty())
        return {};
    // One statement: the warning count of its result says whether there is
    // anything to read. Several: each is followed by SHOW WARNINGS in the
    // same round trip, so that every statement's warnings are seen.
    const bool each = dataWarnings != nullptr && statements.size() > 1;
    // Statements a and b with warnings wanted go out as a, SHOW WARNINGS, b, SHOW WARNINGS. The
    // line break before each semicolon ends a trailing line comment, which would otherwise swallow
    // the separator. A single statement is sent as it is, without this copy.
    QByteArray wire;
    for (qsizetype i = 0; i < statements.size() && statements.size() > 1; ++i) {
        if (i > 0)
            wire += "\n;\n";
        wire += statements[i];
        if (each)
            wire += "\n;\n" + kShowWarnings;
    }
    // Counts the warning lists seen, which is the index of the statement each belongs to. It grows
    // for lists without data loss too, so a loss in the third statement is reported with index 2.
    int listed = 0;
    const auto onResult = [&](const TMySqlResult& result) {
        if (!each || !isWarningList(result))
            return;
        const TSqlError w = dataWarningOf(result);
        if (!w.ok())
            dataWarnings->append({listed, w});
        ++listed;
    };
    try {
        connection_.executeScriptBytes(
            statements.size() > 1 ? QByteArrayView(wire) : statements.first(), &sender_, onResult);
        if (dataWarnings != nullptr && !each) {
            const TSqlError w = lastDataWarning();
            if (!w.ok())
                dataWarnings->append({0, w});
        }
        return {};
    } catch (const TMySqlError& e) {
        // After a lost connection nobody can tell how many statements the server carried out,
        // hence -1. Otherwise the added SHOW WARNINGS are taken out of the count: if the second
        // statement fails, 2 completed / 2 = 1.
        if (e.isConnectionLost())
            *completed = -1;
        else
            *completed = each ? e.completedStatements() / 2 : e.completedStatements();
        return toError(e);
    }
}

TSqlError TPlatformBackupConnection::select(const QString& sql, TSqlRows* rows)
{
    try {
        const std::unique_ptr<TMySqlResult> result = connection_.query(sql, &sender_);
        // Cleared only after the query succeeded, so on an error the caller's rows are unchanged.
        rows->clear();
        for (qsizetype r = 0; r < result->rowCount(); ++r) {
            QList<QByteArray> row;
            // SQL NULL becomes a null QByteArray.
            for (int c = 0; c < result->columnCount(); ++c)
                row << (result->isNull(r, c) ? QByteArray() : result->raw(r, c).toByteArray());
            rows->append(row);
        }
        return {};
    } catch (const TMySqlError& e) {
        return toError(e);
    }
}

// Returns a reader that owns the stream. An error on opening gives null and *error; one while
// reading shows up later in the reader's error().
std::unique_ptr<TBackupRowReader> TPlatformBackupConnection::stream(
    const QString& sql, TSqlError* error)
{
    try {
        *error = {};
        return std::make_unique<TStreamRows>(connection_.stream(sql, &sender_));
    } catch (const TMySqlError& e) {
        *error = toError(e);
        return nullptr;
    }
}

}  // namespace tb
