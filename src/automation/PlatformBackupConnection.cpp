#include "automation/PlatformBackupConnection.h"

#include <mysql.h>

namespace tb {

namespace {

TSqlError toError(const TMySqlError& e)
{
    return {e.code() == 0 ? 1u : e.code(), e.message()};
}

// Reads a streamed result row by row.
class TStreamRows : public TBackupRowReader {
public:
    explicit TStreamRows(std::unique_ptr<TMySqlStream> stream) : stream_(std::move(stream))
    {
        for (const TMySqlField& f : stream_->fields().list()) {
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
        return raw.data() ? raw.data() : "";
    }
    qsizetype length(int column) const override { return stream_->raw(column).size(); }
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

TPlatformBackupConnection::TPlatformBackupConnection(
    std::unique_ptr<TMySqlConnection> connection, bool localServer)
    : owned_(std::move(connection)), connection_(*owned_), localServer_(localServer)
{
}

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

TSqlError TPlatformBackupConnection::executeBatch(QByteArrayView statements, int* completed)
{
    *completed = 0;
    try {
        connection_.executeScriptBytes(statements, &sender_);
        return {};
    } catch (const TMySqlError& e) {
        *completed = e.isConnectionLost() ? -1 : e.completedStatements();
        return toError(e);
    }
}

TSqlError TPlatformBackupConnection::select(const QString& sql, TSqlRows* rows)
{
    try {
        const std::unique_ptr<TMySqlResult> result = connection_.query(sql, &sender_);
        rows->clear();
        for (qsizetype r = 0; r < result->rowCount(); ++r) {
            QList<QByteArray> row;
            for (int c = 0; c < result->columnCount(); ++c)
                row << (result->isNull(r, c) ? QByteArray() : result->raw(r, c).toByteArray());
            rows->append(row);
        }
        return {};
    } catch (const TMySqlError& e) {
        return toError(e);
    }
}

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
