#pragma once
// A minimal Connector/C connection for the catalogue generator and the
// benchmarks: statements, small result sets and literal escaping. Errors
// throw std::runtime_error with the server's message.
//
// One thread at a time: a connection belongs to the thread that uses it.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

struct st_mysql;

namespace tb::bench {

struct ServerLogin {
    QString socket;  // Unix socket; used when set, else host and port
    QString host = QStringLiteral("127.0.0.1");
    int port = 3306;
    QString user = QStringLiteral("root");
    QString password;
    QString database;  // may be empty

    // The test server of TB_TEST_MYSQL_*; throws with a clear message when unset.
    static ServerLogin fromTestEnvironment();
};

using SqlRow = QList<QByteArray>;  // a NULL field is a null QByteArray

class SqlLink {
public:
    explicit SqlLink(const ServerLogin& login);
    ~SqlLink();
    SqlLink(const SqlLink&) = delete;
    SqlLink& operator=(const SqlLink&) = delete;

    void exec(const QByteArray& sql);
    QList<SqlRow> rows(const QByteArray& sql);
    // First field of the first row; a null QByteArray when there is no row.
    QByteArray scalar(const QByteArray& sql);
    qint64 scalarInt(const QByteArray& sql) { return scalar(sql).toLongLong(); }

    // Appends value as a quoted SQL string literal.
    void appendQuoted(QByteArray& out, const QByteArray& value) const;
    QByteArray quoted(const QByteArray& value) const;
    static QByteArray quotedName(const QByteArray& identifier);  // `name`

    qint64 maxAllowedPacket() const { return maxPacket_; }

private:
    [[noreturn]] void fail(const char* what, const QByteArray& sql) const;

    st_mysql* mysql_ = nullptr;
    qint64 maxPacket_ = 0;
};

}  // namespace tb::bench
