#pragma once
// A generated shop with the model layer on it, for the model benchmarks: a
// profile of a private settings store and the shop connection information
// initialised over one of two paths. The bare path: a client connection with
// the program's session settings and its schema metadata. The program's own
// path: the profile reaches the test server and the connection information
// is bound to that profile's store connection (with its SQL monitor). Made
// once per benchmark program.

#include "BenchShop.h"

#include "db/ConnectionController.h"
#include "db/ConnectionSetup.h"
#include "db/DatabaseInfo.h"
#include "db/TbConnection.h"
#include "model/OCConnectionInfo.h"
#include "model/StoreConnection.h"
#include "platform/mysql/MySqlConnection.h"
#include "settings/ConfigItem.h"
#include "settings/ConnectionConversions.h"
#include "settings/ManagerSettings.h"

#include <memory>

namespace tb::bench {

enum class BenchPath { BareSession, StoreConnection };

// A profile that reaches the test server directly, on the given database.
inline void SetBenchProfileLogin(TConfigItem& AProfile, const QString& ADatabase)
{
    const ServerLogin login = ServerLogin::fromTestEnvironment();
    AProfile.SetSettings(QStringLiteral("DatabaseConnectionType"),
        DatabaseConnectionTypeToStr(TDatabaseConnectionType::dctDirect));
    AProfile.SetDatabaseConnectionType(TDatabaseConnectionType::dctDirect);
    AProfile.SetSettings(
        QStringLiteral("DatabaseUrl"), login.socket.isEmpty() ? login.host : login.socket);
    AProfile.SetIntegerSettings(QStringLiteral("DatabasePort"), login.port);
    AProfile.SetSettings(QStringLiteral("DatabaseUserName"), login.user);
    AProfile.SetSettings(QStringLiteral("DatabasePassword"), login.password);
    AProfile.SetSettings(QStringLiteral("DatabaseName"), ADatabase);
}

struct ModelBenchShop : BenchShop {
    ModelBenchShop(qint64 AProducts, quint64 ASeed, BenchPath APath = BenchPath::BareSession,
        ShopReuse AReuse = ShopReuse::Never, qint64 ACustomers = 0)
        : BenchShop(AProducts, ASeed, AReuse, ACustomers)
    {
        const QString prefix = QString::fromUtf8(shop.prefix());
        settings = TCustomManagerSettings::Create<TManagerSettings>();
        profile = settings->AddConfigItem(QStringLiteral("Bench"));
        profile->SetSettings(QStringLiteral("CommonTablePrefix"), prefix);
        if (APath == BenchPath::StoreConnection) {
            SetBenchProfileLogin(*profile, QString::fromUtf8(shop.name()));
            storeConnection = tb::ConnectionController().CreateStoreDBConnection(
                QStringLiteral("Bench"), settings.get());
            storeConnection->Connect();
            ci.Initialize(*storeConnection);
            return;
        }
        connection.connect(serverOptions(shop.name()));
        tb::FixSQLModeIfNeed(connection, true);
        dbi.RefreshDatabaseInfoFromSchema(connection, prefix);
        store = std::make_unique<tb::TPlainStoreConnection>(connection, dbi, profile);
        ci.Initialize(*store);
    }

    // The session the models' statements go out on.
    tb::TMySqlConnection& Session()
    {
        return storeConnection ? storeConnection->Connection() : connection;
    }

    tb::TMySqlConnection connection;
    tb::TDatabaseInfo dbi;
    std::unique_ptr<TManagerSettings> settings;
    TConfigItem* profile = nullptr;
    std::unique_ptr<tb::TPlainStoreConnection> store;
    std::unique_ptr<tb::TTbConnection> storeConnection;
    tb::TOCConnectionInfo ci;

    // Replaces the product attribute rows by ACount of the shop language
    // per product (the first attributes by id); gives the number of products.
    qint64 giveEachProductAttributes(int ACount)
    {
        const QByteArray p = shop.prefix();
        shop.link().exec("DELETE FROM " + p + "product_attribute");
        shop.link().exec("INSERT INTO " + p
            + "product_attribute (product_id, attribute_id, language_id, text) SELECT "
              "p.product_id, a.attribute_id, 1, CONCAT('value ', p.product_id, '-', "
              "a.attribute_id) FROM "
            + p + "product p JOIN (SELECT attribute_id FROM " + p
            + "attribute ORDER BY attribute_id LIMIT " + QByteArray::number(ACount) + ") a");
        return shop.link().scalarInt("SELECT COUNT(*) FROM " + p + "product");
    }
};

}  // namespace tb::bench
