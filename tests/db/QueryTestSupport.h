#pragma once
// A connection of the program's own to a scratch shop database.

#include "platform/mysql/MySqlConnection.h"
#include "support/TestServer.h"

#include <memory>

inline std::unique_ptr<tb::TMySqlConnection> connectTo(const QString& database)
{
    const tbtest::ServerAddress a = tbtest::testServer();
    tb::TMySqlConnectOptions o;
    o.unixSocket = a.socket;
    o.user = a.user;
    o.password = a.password;
    o.database = database;
    auto c = std::make_unique<tb::TMySqlConnection>();
    c->connect(o);
    return c;
}
