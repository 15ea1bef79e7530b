#pragma once
// A generated shop for a benchmark, made after the settings home of the
// program (XDG_CONFIG_HOME, XDG_DATA_HOME) was pointed into a temporary
// folder, so that a run never touches the real ~/.config; and the client
// options that reach a database of the test server.

#include "CatalogGenerator.h"
#include "ScratchShop.h"
#include "SqlLink.h"

#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QTemporaryDir>

namespace tbbench {

inline tb::TMySqlConnectOptions ConnectOptionsFor(const QByteArray& ADatabase)
{
    const ServerLogin login = ServerLogin::fromTestEnvironment();
    tb::TMySqlConnectOptions o;
    o.unixSocket = login.socket;
    o.host = login.host;
    o.port = static_cast<unsigned>(login.port);
    o.user = login.user;
    o.password = login.password;
    o.database = QString::fromUtf8(ADatabase);
    return o;
}

struct BenchShop {
    BenchShop(qint64 AProducts, quint64 ASeed)
    {
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
        CatalogOptions options;
        options.products = AProducts;
        options.seed = ASeed;
        stats = shop.generate(options);
    }

    QTemporaryDir dir;
    ScratchShop shop{QStringLiteral("3038")};
    CatalogStats stats;
};

}  // namespace tbbench
