#pragma once
// A generated shop with the model layer on it, for the model benchmarks:
// the client connection with the program's session settings, its schema
// metadata, a profile of a private settings store and the shop connection
// information initialised on them. Made once per benchmark program.

#include "CatalogGenerator.h"
#include "ScratchShop.h"
#include "SqlLink.h"

#include "db/ConnectionSetup.h"
#include "db/DatabaseInfo.h"
#include "model/OCConnectionInfo.h"
#include "model/StoreConnection.h"
#include "platform/mysql/MySqlConnection.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QTemporaryDir>

#include <memory>

namespace tbbench {

struct ModelBenchShop {
    ModelBenchShop(qint64 AProducts, quint64 ASeed)
    {
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
        CatalogOptions options;
        options.products = AProducts;
        options.seed = ASeed;
        stats = shop.generate(options);

        const ServerLogin login = ServerLogin::fromTestEnvironment();
        tb::TMySqlConnectOptions o;
        o.unixSocket = login.socket;
        o.host = login.host;
        o.port = static_cast<unsigned>(login.port);
        o.user = login.user;
        o.password = login.password;
        o.database = QString::fromUtf8(shop.name());
        connection.connect(o);
        tb::FixSQLModeIfNeed(connection, true);
        const QString prefix = QString::fromUtf8(shop.prefix());
        dbi.RefreshDatabaseInfoFromSchema(connection, prefix);
        settings = TCustomManagerSettings::Create<TManagerSettings>();
        profile = settings->AddConfigItem(QStringLiteral("Bench"));
        profile->SetSettings(QStringLiteral("CommonTablePrefix"), prefix);
        store = std::make_unique<tb::TPlainStoreConnection>(connection, dbi, profile);
        ci.Initialize(*store);
    }

    QTemporaryDir dir;
    ScratchShop shop{QStringLiteral("3038")};
    CatalogStats stats;
    tb::TMySqlConnection connection;
    tb::TDatabaseInfo dbi;
    std::unique_ptr<TManagerSettings> settings;
    TConfigItem* profile = nullptr;
    std::unique_ptr<tb::TPlainStoreConnection> store;
    tb::TOCConnectionInfo ci;
};

}  // namespace tbbench
