#pragma once
// The TB_TEST_MYSQL_* server as the benchmarks reach it: session options of
// our MySQL layer, the arguments of the MariaDB client programs, and a local
// copy host over a database of it. Header only.

#include "SqlLink.h"

#include "db/BridgeController.h"
#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>

#include <stdexcept>

namespace tb::bench {

// Socket and host both given: our layer takes the socket when there is one.
inline tb::TMySqlConnectOptions serverOptions(const QByteArray& database, bool tcpOnly = false)
{
    const ServerLogin login = ServerLogin::fromTestEnvironment();
    tb::TMySqlConnectOptions o;
    if (!tcpOnly)
        o.unixSocket = login.socket;
    o.host = login.host;
    o.port = unsigned(login.port);
    o.user = login.user;
    o.password = login.password;
    o.database = QString::fromUtf8(database);
    return o;
}

// --socket (or --host/--port), --user and --password of mariadb and mariadb-dump.
inline QStringList clientServerArgs()
{
    const ServerLogin login = ServerLogin::fromTestEnvironment();
    QStringList all;
    if (!login.socket.isEmpty())
        all << QStringLiteral("--socket=") + login.socket;
    else
        all << QStringLiteral("--host=") + login.host
            << QStringLiteral("--port=%1").arg(login.port);
    all << QStringLiteral("--user=") + login.user;
    if (!login.password.isEmpty())
        all << QStringLiteral("--password=") + login.password;
    return all;
}

// The mariadb client running ASelect in the output mode AMode ("--batch",
// "--xml") on the database, its output into AFile: the seconds it took.
// Throws std::runtime_error when the client is missing or fails.
inline double runClientToFile(
    const QString& AMode, const QByteArray& ADatabase, const QString& ASelect, const QString& AFile)
{
    const QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (client.isEmpty())
        throw std::runtime_error("mariadb is missing");
    QStringList args = clientServerArgs();
    args << AMode << QString::fromUtf8(ADatabase) << QStringLiteral("-e") << ASelect;
    QProcess process;
    process.setStandardOutputFile(AFile);
    QElapsedTimer t;
    t.start();
    process.start(client, args);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        throw std::runtime_error("mariadb failed: " + process.readAllStandardError().toStdString());
    return double(t.nsecsElapsed()) / 1e9;
}

inline double runClientBatchToFile(
    const QByteArray& ADatabase, const QString& ASelect, const QString& AFile)
{
    return runClientToFile(QStringLiteral("--batch"), ADatabase, ASelect, AFile);
}

inline double runClientXmlToFile(
    const QByteArray& ADatabase, const QString& ASelect, const QString& AFile)
{
    return runClientToFile(QStringLiteral("--xml"), ADatabase, ASelect, AFile);
}

class LocalCopyHost : public tb::IBridgeControllerHost {
public:
    explicit LocalCopyHost(tb::TMySqlConnectOptions o) : o_(std::move(o)) { }
    tb::TMySqlConnectOptions LocalCopyOptions() override { return o_; }
    TConfigItem* Profile() override { return nullptr; }

private:
    tb::TMySqlConnectOptions o_;
};

}  // namespace tb::bench
