/*
 * Takes the addresses of the run's servers and fixtures from environment variables and gives tests
 * throwaway databases on the MariaDB server. RawConnection wraps one client handle; its query
 * methods read off all results of a text before they return, so the handle is ready for the next
 * one. ScratchDatabase creates a database through a short-lived admin connection, keeps a second
 * connection inside it and drops it at the end. An OpenCart load goes from the script text, prefix
 * renamed, to a template database built once under a server lock, and from there to a copy in the
 * scratch database.
 */
#include "support/TestServer.h"

#include <QtCore/QAtomicInteger>
#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>

#include <mysql.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <unistd.h>

namespace tb::test {

namespace {

// Being noreturn, it lets callers use a checked value right after the check, with no else branch.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// An unset variable and an empty one both come back as an empty string, so callers need only
// isEmpty().
QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

}  // namespace

// Only the socket and the user are required here. The host and password may come back empty, and
// the port is 0 when its variable is unset or no number.
ServerAddress testServer()
{
    ServerAddress a;
    a.socket = env("TB_TEST_MYSQL_SOCKET");
    a.host = env("TB_TEST_MYSQL_HOST");
    a.port = env("TB_TEST_MYSQL_PORT").toInt();
    a.user = env("TB_TEST_MYSQL_USER");
    a.password = env("TB_TEST_MYSQL_PASSWORD");
    if (a.socket.isEmpty() || a.user.isEmpty())
        fail(QStringLiteral("The test MariaDB server is missing: TB_TEST_MYSQL_SOCKET and "
                            "TB_TEST_MYSQL_USER are not set. Run the tests with scripts/test, "
                            "which starts the server."));
    // This proves only that the socket file is there; a server that no longer answers shows up
    // when RawConnection connects.
    if (!QFileInfo::exists(a.socket))
        fail(QStringLiteral("The test MariaDB server is missing: no socket at ") + a.socket);
    return a;
}

QString testCaFile()
{
    const QString file = env("TB_TEST_CA_FILE");
    if (file.isEmpty() || !QFileInfo::exists(file))
        fail(QStringLiteral("The test CA file is missing (TB_TEST_CA_FILE='%1'). Run the tests "
                            "with scripts/test, which makes it.")
                 .arg(file));
    return file;
}

// TB_FIXTURES_DIR wins over the path derived from the source tree. With only TB_SOURCE_DIR=/w/app
// set, dir becomes /w/app/../shared/fixtures and the result is /w/shared/fixtures.
QString fixturesDir()
{
    QString dir = env("TB_FIXTURES_DIR");
    if (dir.isEmpty()) {
        const QString source = env("TB_SOURCE_DIR");
        if (!source.isEmpty())
            dir = QDir(source).absoluteFilePath(QStringLiteral("../shared/fixtures"));
    }
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        fail(QStringLiteral("The shared test fixtures are missing: expected the folder '%1' "
                            "(../shared/fixtures beside the source tree, or TB_FIXTURES_DIR).")
                 .arg(dir));
    return QDir(dir).absolutePath();
}

unsigned closedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks bind for any free port; getsockname then reads back the one the system
    // chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The port is stored in network byte order and must be turned round before it is used as a
    // number.
    return ntohs(address.sin_port);
}

QString openCartScript(OpenCart version)
{
    const QString file = version == OpenCart::V2302 ? QStringLiteral("opencart-2.3.0.2.sql")
                                                    : QStringLiteral("opencart-3.0.3.8.sql");
    const QString path = QDir(fixturesDir()).absoluteFilePath(QStringLiteral("opencart/") + file);
    if (!QFileInfo::exists(path))
        fail(QStringLiteral("The OpenCart fixture is missing: ") + path);
    return path;
}

// Unlike the other folders, this one needs no variable: without TB_TEST_OUTPUT_DIR it lies in the
// system's temporary folder. An existing folder is used as it is, old files included.
QString testOutputDir()
{
    QString dir = env("TB_TEST_OUTPUT_DIR");
    if (dir.isEmpty())
        dir = QDir::temp().absoluteFilePath(QStringLiteral("tillbay-test-output"));
    QDir().mkpath(dir);
    return dir;
}

QByteArray openCartScriptText(OpenCart version, const QString& prefix)
{
    QFile f(openCartScript(version));
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read the OpenCart fixture ") + f.fileName());
    QByteArray text = f.readAll();
    // The backtick is part of the search text, so only quoted names that begin with the prefix
    // change: with "x_", `oc_product` becomes `x_product`, while an oc_ inside a row's text stays.
    if (prefix != QLatin1String("oc_"))
        text.replace("`oc_", "`" + prefix.toUtf8());
    return text;
}

// --- RawConnection ---------------------------------------------------------

RawConnection::RawConnection(const QString& database)
{
    const ServerAddress a = testServer();
    mysql_ = mysql_init(nullptr);
    if (!mysql_)
        fail(QStringLiteral("mysql_init failed"));
    // These byte arrays must outlive the connect call, which gets bare pointers into them.
    const QByteArray socket = a.socket.toUtf8();
    const QByteArray user = a.user.toUtf8();
    const QByteArray password = a.password.toUtf8();
    const QByteArray db = database.toUtf8();
    // The character set has to be chosen before connecting. It matches the UTF-8 conversions made
    // on every statement and value in this class.
    mysql_optionsv(mysql_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // With a null host the client uses the Unix socket. An empty database name becomes null,
    // meaning no default database, which the admin connections rely on. The multi-statement flags
    // let exec() send several statements in one text.
    if (!mysql_real_connect(mysql_, nullptr, user.constData(),
            password.isEmpty() ? nullptr : password.constData(),
            db.isEmpty() ? nullptr : db.constData(), 0, socket.constData(),
            CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS)) {
        // The error text belongs to the handle, so it is copied before the close. The handle is
        // closed by hand because a constructor that throws gets no destructor call.
        const QString error = QString::fromUtf8(mysql_error(mysql_));
        mysql_close(mysql_);
        mysql_ = nullptr;
        fail(QStringLiteral("Cannot connect to the test MariaDB server at %1: %2")
                 .arg(a.socket, error));
    }
}

RawConnection::~RawConnection()
{
    if (mysql_)
        mysql_close(mysql_);
}

// Moves past the remaining results of a multi-statement text; the current
// result has already been consumed.
void RawConnection::drainResults()
{
    for (;;) {
        // The call gives 0 when another result follows, -1 when there is none and a positive
        // number when the next statement failed. A failure in the second or a later statement is
        // seen only here, and results left unread would make the next query on the handle fail.
        const int next = mysql_next_result(mysql_);
        if (next > 0)
            fail(QStringLiteral("Statement failed: ") + QString::fromUtf8(mysql_error(mysql_)));
        if (next != 0)
            return;
        // A statement without rows, such as an INSERT, gives null here and has nothing to free.
        if (MYSQL_RES* r = mysql_store_result(mysql_))
            mysql_free_result(r);
    }
}

void RawConnection::exec(const QString& sql)
{
    execScript(sql.toUtf8());
}

// An error in the first statement comes from mysql_real_query, one in a later statement from
// drainResults(); the statements before it have already taken effect. The message quotes at most
// the first 300 bytes, as the text may be a whole script.
void RawConnection::execScript(const QByteArray& sql)
{
    if (mysql_real_query(mysql_, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        fail(QStringLiteral("Statement failed: %1\n%2")
                 .arg(QString::fromUtf8(mysql_error(mysql_)), QString::fromUtf8(sql.left(300))));
    if (MYSQL_RES* r = mysql_store_result(mysql_))
        mysql_free_result(r);
    drainResults();
}

// Returns the rows of the first statement only; results of further ones are read and dropped. A
// SQL NULL becomes a null QString and an empty text an empty one that is not null.
QList<QStringList> RawConnection::rows(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(mysql_, text.constData(), static_cast<unsigned long>(text.size())) != 0)
        fail(QStringLiteral("Query failed: %1\n%2")
                 .arg(QString::fromUtf8(mysql_error(mysql_)), sql));
    QList<QStringList> out;
    MYSQL_RES* res = mysql_store_result(mysql_);
    if (res) {
        const unsigned n = mysql_num_fields(res);
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            // The lengths belong to the row just fetched and must be asked for again on each turn.
            // They keep values with zero bytes whole.
            unsigned long* lengths = mysql_fetch_lengths(res);
            QStringList values;
            for (unsigned i = 0; i < n; ++i)
                values << (row[i] ? QString::fromUtf8(row[i], static_cast<qsizetype>(lengths[i]))
                                  : QString());
            out << values;
        }
        mysql_free_result(res);
    }
    drainResults();
    return out;
}

// The result is invalid only when no row came back. A NULL in the first column gives a valid
// QVariant with a null string, so isValid() answers "is there a row", as templateOf() uses it.
QVariant RawConnection::scalar(const QString& sql)
{
    const QList<QStringList> r = rows(sql);
    if (r.isEmpty() || r.first().isEmpty())
        return {};
    return r.first().first();
}

// --- ScratchDatabase -------------------------------------------------------

ScratchDatabase::ScratchDatabase(const QString& tag)
{
    static QAtomicInteger<int> counter;
    // The counter separates databases within a program, the process id separates programs running
    // together, and the random number guards against leftovers of an earlier process with the same
    // id. Tag "orders" may give tbt_orders_4711_0_83125. Cutting the tag to 20 characters keeps
    // the name within the server's limit of 64.
    name_ = QStringLiteral("tbt_%1_%2_%3_%4")
                .arg(tag.left(20))
                .arg(::getpid())
                .arg(counter.fetchAndAddRelaxed(1))
                .arg(QRandomGenerator::global()->bounded(1000000));
    // Connected without a default database, because the new one does not exist yet.
    RawConnection admin;
    admin.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(name_));
    conn_ = std::make_unique<RawConnection>(name_);
}

ScratchDatabase::~ScratchDatabase()
{
    // Closed first, since a transaction still open on it would hold locks that the DROP has to
    // wait for.
    conn_.reset();
    // An exception that left the destructor would end the whole test program.
    try {
        RawConnection admin;
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name_));
    } catch (const std::exception&) {
        // The server may already be gone at the end of a failing run.
    }
}

namespace {

// Runs the install script into ADatabase the installer's way: the mariadb
// client, with the session's sql_mode emptied first (the client also copes
// with the scripts' comment lines).
void runInstallScript(const QString& ADatabase, const QByteArray& AScript)
{
    // The client runs all its input in one session, so this line governs the whole script.
    QByteArray script = "SET SESSION sql_mode='';\n";
    script += AScript;
    const ServerAddress a = testServer();
    QProcess client;
    QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + a.socket,
        QStringLiteral("--user=") + a.user, ADatabase};
    // Position 3 puts the password before the database name, which moves to the end; --no-defaults
    // has to stay the first argument.
    if (!a.password.isEmpty())
        args.insert(3, QStringLiteral("--password=") + a.password);
    client.start(QStringLiteral("mariadb"), args);
    if (!client.waitForStarted(10000))
        fail(QStringLiteral("The mariadb client is missing or does not start: ")
            + client.errorString());
    client.write(script);
    // The end of input is what makes the client finish; without it the wait below would run into
    // its 120 seconds.
    client.closeWriteChannel();
    if (!client.waitForFinished(120000) || client.exitStatus() != QProcess::NormalExit
        || client.exitCode() != 0)
        fail(QStringLiteral("Loading the OpenCart fixture into %1 failed: %2")
                 .arg(ADatabase, QString::fromLocal8Bit(client.readAllStandardError())));
}

// The database that holds the script loaded once for the whole run, made by
// the first test that asks (under a server lock, so that parallel test
// programs wait for it rather than load it twice). Its name follows the
// script's text, so a changed fixture never meets an old template on a
// long-running development server.
QString templateOf(const QByteArray& AScript)
{
    // The hash is taken after the prefix was renamed, so each prefix has a template of its own.
    const QString name = QStringLiteral("tbtpl_")
        + QString::fromLatin1(
            QCryptographicHash::hash(AScript, QCryptographicHash::Md5).toHex().left(16));
    // The lock belongs to this session, so the connection must live until the template is ready.
    RawConnection admin;
    // GET_LOCK gives 1 when the lock is held, 0 on a timeout and NULL on an error; toInt() turns
    // the last into 0 as well.
    if (admin.scalar(QStringLiteral("SELECT GET_LOCK('%1', 600)").arg(name)).toInt() != 1)
        fail(QStringLiteral("Waited ten minutes for the fixture template ") + name);
    try {
        admin.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS tbtpl CHARACTER SET utf8mb4; "
                                  "CREATE TABLE IF NOT EXISTS tbtpl.ready "
                                  "(name VARCHAR(64) PRIMARY KEY) ENGINE=InnoDB"));
        // The row in tbtpl.ready decides, not the existence of the database, which may hold half a
        // script.
        if (!admin
                 .scalar(QStringLiteral("SELECT name FROM tbtpl.ready WHERE name = '%1'").arg(name))
                 .isValid()) {
            // A template left half-made by a test that died is made anew.
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`; "
                                      "CREATE DATABASE `%1` CHARACTER SET utf8mb4")
                           .arg(name));
            runInstallScript(name, AScript);
            // Written last: when the load throws, no row is left and the next caller starts over.
            admin.exec(QStringLiteral("INSERT INTO tbtpl.ready (name) VALUES ('%1')").arg(name));
        }
    } catch (...) {
        admin.exec(QStringLiteral("DO RELEASE_LOCK('%1')").arg(name));
        throw;
    }
    admin.exec(QStringLiteral("DO RELEASE_LOCK('%1')").arg(name));
    return name;
}

}  // namespace

void ScratchDatabase::loadOpenCart(OpenCart version, const QString& prefix)
{
    // A copy of the template, table by table on the server: the same tables,
    // engines, keys and rows as a load of the script, in half the time.
    const QString source = templateOf(openCartScriptText(version, prefix));
    // The copy runs under the same empty sql_mode as the script's load, so rows accepted there are
    // accepted here. The setting stays on this connection for the test's later statements.
    QString copy = QStringLiteral("SET SESSION sql_mode='';\n");
    // AUTO_INCREMENT is NULL for a table without such a column; rows() makes that an empty string,
    // and the ALTER is left out.
    for (const QStringList& row :
        conn_->rows(QStringLiteral("SELECT TABLE_NAME, AUTO_INCREMENT FROM "
                                   "information_schema.TABLES WHERE TABLE_SCHEMA = '%1'")
                        .arg(source))) {
        const QString table = row.value(0);
        copy += QStringLiteral("CREATE TABLE `%1`.`%3` LIKE `%2`.`%3`; "
                               "INSERT INTO `%1`.`%3` SELECT * FROM `%2`.`%3`;\n")
                    .arg(name_, source, table);
        // LIKE takes no counter: a table whose next id lies past its rows keeps it.
        if (!row.value(1).isEmpty())
            copy += QStringLiteral("ALTER TABLE `%1`.`%2` AUTO_INCREMENT = %3;\n")
                        .arg(name_, table, row.value(1));
    }
    conn_->exec(copy);
}

// An unset or non-numeric port reads as 0 and counts as missing. The existence check on the key
// also covers an unset variable; hostKeyFile is not checked and may come back empty.
SshServer sshServer()
{
    SshServer s;
    s.host = qEnvironmentVariable("TB_TEST_SSH_HOST");
    s.port = qEnvironmentVariableIntValue("TB_TEST_SSH_PORT");
    s.kbdIntPort = qEnvironmentVariableIntValue("TB_TEST_SSH_KBDINT_PORT");
    s.user = qEnvironmentVariable("TB_TEST_SSH_USER");
    s.password = qEnvironmentVariable("TB_TEST_SSH_PASSWORD");
    s.keyFile = qEnvironmentVariable("TB_TEST_SSH_KEY");
    s.hostKeyFile = qEnvironmentVariable("TB_TEST_SSH_HOST_KEY");
    if (s.host.isEmpty() || s.port == 0 || s.kbdIntPort == 0 || s.user.isEmpty()
        || s.password.isEmpty() || !QFileInfo::exists(s.keyFile))
        throw std::runtime_error(
            "The test SSH server is missing: TB_TEST_SSH_* are not set. Run the "
            "tests with scripts/test, which starts it.");
    return s;
}

}  // namespace tb::test
