#pragma once
// A store connection of the program's own to a scratch shop database: no
// profile (so no prefix macro), the session options pointing at the test
// server.

#include "db/TbConnection.h"
#include "platform/PlatformTestSupport.h"

#include <memory>

namespace tb {

inline std::unique_ptr<tb::TTbConnection> connectTo(const QString& database)
{
    auto c = std::make_unique<tb::TTbConnection>();
    c->ConnectOptions() = tb::test::mysqlOptions(false, database);
    c->Connect();
    return c;
}

}  // namespace tb
