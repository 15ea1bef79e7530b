#pragma once
// Connection options for the private test servers of this run.

#include "platform/mysql/MySqlConnection.h"
#include "support/TestServer.h"

#include <QtCore/QString>

namespace tb::test {

// Unix socket (tcp == false) or loopback TCP to the test MariaDB server.
inline tb::TMySqlConnectOptions mysqlOptions(bool tcp = false, const QString& database = {})
{
    const ServerAddress a = testServer();
    tb::TMySqlConnectOptions o;
    if (tcp) {
        o.host = a.host;
        o.port = static_cast<unsigned>(a.port);
    } else {
        o.unixSocket = a.socket;
    }
    o.user = a.user;
    o.password = a.password;
    o.database = database;
    return o;
}

}  // namespace tb::test
