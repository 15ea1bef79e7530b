// Posting the local copy's changes through the cloud connector (the bridge
// file in connector mode under PHP's web server): the post reads the
// profile's cloud settings as they are now, not as they were when the
// connection was made.
#include "LocalCopySupport.h"
#include "db/BridgeSessionKey.h"
#include "settings/ConnectionConversions.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

TConfigItem* cloudProfile(tb::test::LocalCopyHost& AHost)
{
    TConfigItem* profile = AHost.Profile();
    profile->SetSettings(QStringLiteral("DatabaseConnectionType"),
        DatabaseConnectionTypeToStr(TDatabaseConnectionType::dctCloud));
    profile->SetDatabaseConnectionType(TDatabaseConnectionType::dctCloud);
    return profile;
}

}  // namespace

TEST(LocalCopyCloudPost, ThePostUsesTheProfilesCloudSettingsOfTheMoment)
{
    const tb::test::BridgeEnv env = tb::test::bridgeEnv();
    tb::test::ScratchDatabase local(QStringLiteral("copy"));
    tb::test::ScratchDatabase shop(QStringLiteral("shop"));
    shop.exec(
        QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, txt TEXT) CHARACTER SET utf8mb4"));
    tb::test::LocalCopyHost host(tb::test::localCopyOptions(local.name()));
    TConfigItem* profile = cloudProfile(host);

    // The controller was set up with what the profile held back then: a
    // password changed since, and a proxy that now resets every connection.
    tb::test::LoopbackPeer goneProxy(tb::test::LoopbackPeer::Mode::Reset);
    TCloudSettings then = tb::test::cloudSettings(env);
    then.FPassword = QStringLiteral("the old password");
    THTTPClientSettings thenHttp;
    thenHttp.Proxy.Using = true;
    thenHttp.Proxy.Server = QStringLiteral("127.0.0.1");
    thenHttp.Proxy.Port = goneProxy.port();
    TBridgeController controller(host);
    controller.InitializeClient(then, thenHttp);
    ASSERT_FALSE(controller.CheckCloudConnection(false, false));

    // The profile now holds the right password and no proxy.
    profile->SetCloudSettings(tb::test::cloudSettings(env));
    const QString text = QString::fromUtf8("Zoë’s café 𝄞");
    for (int id = 1; id <= 3; ++id)
        controller.AddSQL(QStringLiteral("INSERT INTO `%1`.t VALUES (%2, '%3')")
                              .arg(shop.name())
                              .arg(id)
                              .arg(text));
    EXPECT_TRUE(controller.PostBridgeData()) << controller.LastResultStr().toStdString();
    EXPECT_EQ(
        shop.scalar(QStringLiteral("SELECT COUNT(*) FROM t WHERE txt = '%1'").arg(text)).toInt(),
        3);
    EXPECT_EQ(controller.BatchDataRecordsCount(), 0);
    EXPECT_FALSE(controller.LastPostBridgeDataDate().isEmpty());
    EXPECT_FALSE(controller.CloudSessionKey().isEmpty());
    GetBridgeSessionKey().Clear();
}

TEST(LocalCopyCloudPost, AProfileThatNoLongerLogsInFailsThePostAndKeepsEveryRow)
{
    // The controller's own settings would still log in; the profile's,
    // read again for the post, no longer do: nothing reaches the shop and
    // nothing is lost.
    const tb::test::BridgeEnv env = tb::test::bridgeEnv();
    tb::test::ScratchDatabase local(QStringLiteral("copy"));
    tb::test::ScratchDatabase shop(QStringLiteral("shop"));
    shop.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY)"));
    tb::test::LocalCopyHost host(tb::test::localCopyOptions(local.name()));
    TConfigItem* profile = cloudProfile(host);
    TCloudSettings wrong = tb::test::cloudSettings(env);
    wrong.FPassword = QStringLiteral("changed on the shop's side");
    profile->SetCloudSettings(wrong);

    TBridgeController controller(host);
    controller.InitializeClient(tb::test::cloudSettings(env), THTTPClientSettings());
    for (int id = 1; id <= 2; ++id)
        controller.AddSQL(
            QStringLiteral("INSERT INTO `%1`.t VALUES (%2)").arg(shop.name()).arg(id));
    EXPECT_FALSE(controller.PostBridgeData());
    EXPECT_FALSE(controller.LastResultStr().isEmpty());
    EXPECT_EQ(controller.BatchDataRecordsCount(), 2);
    EXPECT_EQ(shop.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 0);
    EXPECT_TRUE(controller.LastPostBridgeDataDate().isEmpty());
    GetBridgeSessionKey().Clear();
}

}  // namespace tb
