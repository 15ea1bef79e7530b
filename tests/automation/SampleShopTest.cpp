// The built-in sample shop and the local copy of a bridge profile: the
// private local server, the sample restore, capture and post through the
// real bridge file.
#include "automation/SampleDatabaseRestorer.h"
#include "db/BridgeController.h"
#include "db/BridgeProfile.h"
#include "platform/localserver/LocalServer.h"

#include "db/LocalCopySupport.h"
#include "support/BridgeTestEnv.h"
#include "support/TestServer.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

namespace {

// Only the folder is set and the other options keep their defaults. Two servers built from the
// same base therefore work on the same data folder, which is how the bridge test below restarts
// its server.
TLocalServerOptions serverIn(const QString& base)
{
    TLocalServerOptions o;
    o.baseFolder = base;
    return o;
}

// Gives the first column of the first row. A result without rows gives a null QVariant, which
// toInt() turns into 0, so a check that expects 1 cannot pass on an empty result.
QVariant scalar(TMySqlConnection& c, const QString& sql)
{
    auto r = c.query(sql);
    return r->rowCount() > 0 ? r->value(0, 0) : QVariant();
}

}  // namespace

TEST(SampleShop, RestoresOurOwnCatalogueWithTheOpenCart30Tables)
{
    // The restorer is shared state of the whole process, so each test here registers it before its
    // first restore.
    RegisterSampleDatabaseRestorer();
    tb::test::ScratchDatabase db(QStringLiteral("sample"));
    const TMySqlConnectOptions o = tb::test::localCopyOptions(db.name());
    TMySqlConnection c;
    QString error;
    ASSERT_TRUE(RestoreSampleData(c, o, error)) << error.toStdString();
    // In LIKE a bare underscore matches any one character. The backslash, doubled for C++, limits
    // the count to names that really begin with "oc_".
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                       "TABLE_SCHEMA = DATABASE() AND TABLE_NAME LIKE 'oc\\_%'"))
                  .toInt(),
        136);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt(), 121);
    // The product is found by its model, so the check does not depend on product ids. The umlaut
    // here and the pound sign below also show that the text came through in the right character
    // set.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT name FROM oc_product_description WHERE "
                                       "language_id = 2 AND product_id = (SELECT product_id FROM "
                                       "oc_product WHERE model = 'HL-TLS-01')"))
                  .toString(),
        QString::fromUtf8("Töpferwerkzeug-Set"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_order")).toInt(), 60);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT symbol_left FROM oc_currency WHERE code = 'GBP'"))
                  .toString(),
        QString::fromUtf8("£"));
    // With no restorer registered the same call must return false and still fill in a message, one
    // that ends with a line break.
    SetSampleDatabaseRestorer(nullptr);
    QString none;
    EXPECT_FALSE(RestoreSampleData(c, o, none));
    EXPECT_TRUE(none.endsWith(QStringLiteral("\r\n")));
}

TEST(SampleShop, ABridgeProfileWorksOnItsLocalCopyAndPostsToTheShop)
{
    const tb::test::BridgeEnv env = tb::test::bridgeEnv();
    RegisterSampleDatabaseRestorer();
    // The shop behind the bridge holds the same catalogue; the local copy
    // has the shop's database name, so the qualified statements below run
    // on either.
    tb::test::ScratchDatabase shop(QStringLiteral("shop"));
    {
        TMySqlConnection c;
        QString error;
        ASSERT_TRUE(RestoreSampleData(c, tb::test::localCopyOptions(shop.name()), error))
            << error.toStdString();
    }
    // Declared outside the inner block so that the folder outlives the first server. The second
    // server is declared later and so is destroyed before the folder is removed.
    QTemporaryDir base;
    const QString update =
        QStringLiteral("UPDATE `%1`.oc_product SET quantity = 99 WHERE product_id = 4")
            .arg(shop.name());
    {
        // The block plays the program's first session. At its end the objects go in reverse order:
        // controller, host, connection and, last, the server they use.
        TLocalServer server(serverIn(base.path()));
        server.start();
        TMySqlConnection local;
        QString error;
        ASSERT_TRUE(RestoreSampleData(local, server.connectOptions(shop.name()), error))
            << error.toStdString();
        tb::test::LocalCopyHost host(server.connectOptions(shop.name()));
        TBridgeController controller(host);
        controller.InitializeClient(tb::test::bridgeSettings(env), THTTPClientSettings());
        // The restore was not captured; the program's own change is.
        EXPECT_EQ(controller.BatchDataRecordsCount(), 0);
        // Two separate steps: execute() changes the local copy, and AddSQL() records the same
        // statement for the shop. The count then goes from 0 to 1.
        local.execute(update);
        controller.AddSQL(update);
        EXPECT_EQ(scalar(local, QStringLiteral("SELECT COUNT(*) FROM tb_batch_data")).toInt(), 1);
    }
    // The next start reuses the folder and finds the change still pending.
    TLocalServer server(serverIn(base.path()));
    EXPECT_EQ(server.checkDataFolder(), TLocalServer::TDataState::Ready);
    server.start();
    tb::test::LocalCopyHost host(server.connectOptions(shop.name()));
    TBridgeController controller(host);
    controller.InitializeClient(tb::test::bridgeSettings(env), THTTPClientSettings());
    // This controller was never given a statement, so the 1 can only come from what the first
    // session left in the data folder.
    EXPECT_EQ(controller.BatchDataRecordsCount(), 1);
    ASSERT_TRUE(controller.PostBridgeData()) << controller.LastResultStr().toStdString();
    // Read from the shop's own database, because the local copy has held 99 since the first
    // session and would prove nothing about the post.
    EXPECT_EQ(
        shop.scalar(QStringLiteral("SELECT quantity FROM oc_product WHERE product_id = 4")).toInt(),
        99);
    EXPECT_EQ(controller.BatchDataRecordsCount(), 0);
    EXPECT_FALSE(controller.LastPostBridgeDataDate().isEmpty());
}

}  // namespace tb
