/*
 * Opens one MariaDB connection and sends SQL over it, turning every reported failure into a thrown
 * error. The constructor connects and reads the server's packet limit; exec() discards a
 * statement's result, while rows() copies it out completely, so no result stays open between
 * calls. scalar() is built on rows(), and quoted() on appendQuoted(). The quoting of values needs
 * the live connection, that of names does not.
 */
#include "SqlLink.h"

#include <mysql.h>

#include <stdexcept>

namespace tb::bench {

ServerLogin ServerLogin::fromTestEnvironment()
{
    ServerLogin l;
    l.socket = qEnvironmentVariable("TB_TEST_MYSQL_SOCKET");
    l.host = qEnvironmentVariable("TB_TEST_MYSQL_HOST", QStringLiteral("127.0.0.1"));
    l.port = qEnvironmentVariableIntValue("TB_TEST_MYSQL_PORT");
    l.user = qEnvironmentVariable("TB_TEST_MYSQL_USER");
    l.password = qEnvironmentVariable("TB_TEST_MYSQL_PASSWORD");
    // An unset or non-numeric port reads as 0, so 0 counts as not given. The host needs no check
    // because it has a default.
    if (l.user.isEmpty() || (l.socket.isEmpty() && l.port == 0))
        throw std::runtime_error(
            "No MariaDB server: TB_TEST_MYSQL_USER and TB_TEST_MYSQL_SOCKET (or "
            "TB_TEST_MYSQL_PORT) are not set. Start one with "
            "'eval \"$(scripts/dev-services start)\"' or run under scripts/test.");
    return l;
}

SqlLink::SqlLink(const ServerLogin& login)
{
    mysql_ = mysql_init(nullptr);
    if (!mysql_)
        throw std::runtime_error("mysql_init failed");
    mysql_optionsv(mysql_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // These byte arrays own the text whose raw pointers go to mysql_real_connect, so they must
    // outlive that call.
    const QByteArray host = login.host.toUtf8();
    const QByteArray user = login.user.toUtf8();
    const QByteArray password = login.password.toUtf8();
    const QByteArray database = login.database.toUtf8();
    const QByteArray socket = login.socket.toUtf8();
    const bool bySocket = !socket.isEmpty();
    if (!mysql_real_connect(mysql_, bySocket ? nullptr : host.constData(), user.constData(),
            password.isEmpty() ? nullptr : password.constData(),
            database.isEmpty() ? nullptr : database.constData(),
            bySocket ? 0u : static_cast<unsigned>(login.port),
            bySocket ? socket.constData() : nullptr, 0)) {
        // The message belongs to the handle, so it is copied before mysql_close frees it.
        const std::string error = mysql_error(mysql_);
        mysql_close(mysql_);
        mysql_ = nullptr;
        throw std::runtime_error("Cannot connect to MariaDB at "
            + (bySocket ? login.socket
                        : login.host + QLatin1Char(':') + QString::number(login.port))
                  .toStdString()
            + ": " + error);
    }
    maxPacket_ = scalarInt("SELECT @@max_allowed_packet");
}

SqlLink::~SqlLink()
{
    if (mysql_)
        mysql_close(mysql_);
}

void SqlLink::fail(const char* what, const QByteArray& sql) const
{
    throw std::runtime_error(
        std::string(what) + ": " + mysql_error(mysql_) + "\n" + sql.left(300).toStdString());
}

void SqlLink::exec(const QByteArray& sql)
{
    if (mysql_real_query(mysql_, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        fail("Statement failed", sql);
    // A result left unread would make the next statement fail as out of sync.
    if (MYSQL_RES* r = mysql_store_result(mysql_))
        mysql_free_result(r);
}

QList<SqlRow> SqlLink::rows(const QByteArray& sql)
{
    if (mysql_real_query(mysql_, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        fail("Query failed", sql);
    QList<SqlRow> out;
    MYSQL_RES* res = mysql_store_result(mysql_);
    // A null result has two meanings: with a field count above 0 the rows could not be read, with
    // 0 the statement simply returns none, as an INSERT does.
    if (!res) {
        if (mysql_field_count(mysql_) != 0)
            fail("Reading the result failed", sql);
        return out;
    }
    const unsigned n = mysql_num_fields(res);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        // Values may contain zero bytes, so their lengths come from the server's library and not
        // from a terminator.
        const unsigned long* lengths = mysql_fetch_lengths(res);
        SqlRow values;
        values.reserve(n);
        for (unsigned i = 0; i < n; ++i)
            values << (row[i] ? QByteArray(row[i], static_cast<qsizetype>(lengths[i]))
                              : QByteArray());
        out << values;
    }
    mysql_free_result(res);
    return out;
}

QByteArray SqlLink::scalar(const QByteArray& sql)
{
    const QList<SqlRow> r = rows(sql);
    if (r.isEmpty() || r.first().isEmpty())
        return {};
    return r.first().first();
}

void SqlLink::appendQuoted(QByteArray& out, const QByteArray& value) const
{
    const qsizetype start = out.size();
    // Room for the worst case, in which each byte is escaped to two. For it's (4 bytes) the buffer
    // grows by 11; the escaped text takes 5, and the last resize leaves 7 with both quotes.
    out.resize(start + 2 * value.size() + 3);
    char* p = out.data() + start;
    *p++ = '\'';
    const unsigned long n = mysql_real_escape_string(
        mysql_, p, value.constData(), static_cast<unsigned long>(value.size()));
    p[n] = '\'';
    out.resize(start + 1 + static_cast<qsizetype>(n) + 1);
}

QByteArray SqlLink::quoted(const QByteArray& value) const
{
    QByteArray out;
    appendQuoted(out, value);
    return out;
}

QByteArray SqlLink::quotedName(const QByteArray& identifier)
{
    QByteArray name = identifier;
    // A backtick inside the name is doubled so that it cannot end the name early: a`b becomes
    // `a``b`.
    name.replace('`', "``");
    return '`' + name + '`';
}

}  // namespace tb::bench
