#pragma once
// A store connection of the program's own to a scratch shop database: no
// profile (so no prefix macro), the session options pointing at the test
// server.

#include "db/TbConnection.h"
#include "support/TestServer.h"

#include <memory>

inline std::unique_ptr<tb::TTbConnection> connectTo(const QString& database)
{
    const tbtest::ServerAddress a = tbtest::testServer();
    auto c = std::make_unique<tb::TTbConnection>();
    tb::TMySqlConnectOptions& o = c->ConnectOptions();
    o.unixSocket = a.socket;
    o.user = a.user;
    o.password = a.password;
    o.database = database;
    c->Connect();
    return c;
}
