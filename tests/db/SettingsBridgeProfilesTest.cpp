// Bridge profiles read from the settings store, driving the real bridge file.
#include "db/SettingsBridgeProfiles.h"
#include "db/BridgeProfile.h"
#include "db/BridgeSessionKey.h"
#include "db/BridgeUrlBase.h"
#include "db/PHPBridge.h"
#include "settings/ManagerSettings.h"

#include "support/BridgeTestEnv.h"
#include "support/PrivateSettingsHome.h"
#include "support/TestServer.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

namespace tb {

namespace {

// A private registry per test, the settings store as the profile source.
class SettingsProfiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        FreeManagerSettings();
        RegisterSettingsBridgeProfiles();
    }
    void TearDown() override
    {
        SetBridgeProfiles(nullptr);
        GetBridgeSessionKey().Clear();
        FreeManagerSettings();
    }

    TConfigItem& addProfile(const QString& name, const char* kind)
    {
        TConfigItem* item = ManagerSettings().AddConfigItem(name);
        item->SetSettings(QStringLiteral("DatabaseConnectionType"), QLatin1String(kind));
        item->SetIntegerSettings(QStringLiteral("BridgeConnectionTimeout"), 20);
        return *item;
    }
    TConfigItem& addBridge(const QString& name, const QString& hashKind)
    {
        TConfigItem& item = addProfile(name, "bridge");
        item.SetSettings(QStringLiteral("BridgeAddress"), env.url);
        item.SetSettings(QStringLiteral("BridgeLogin"), env.login);
        item.SetSettings(QStringLiteral("BridgePassword"), env.password);
        item.SetSettings(QStringLiteral("BridgeAuthHash"), hashKind);
        return item;
    }

    tb::test::BridgeEnv env = tb::test::bridgeEnv();

private:
    tb::test::PrivateSettingsHome home_;
};

}  // namespace

TEST_F(SettingsProfiles, StoredBridgeProfileDrivesAPost)
{
    tb::test::ScratchDatabase db(QStringLiteral("profilepost"));
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, txt TEXT) CHARACTER SET utf8mb4"));
    const QString text = QString::fromUtf8("Grüße — ½");

    for (const QString& kind : {QStringLiteral("SHA256"), QStringLiteral("MD5")}) {
        SCOPED_TRACE(kind.toStdString());
        addBridge(QStringLiteral("shop ") + kind, kind);
        ManagerSettings().SetCurrentConfigName(QStringLiteral("shop ") + kind);
        // The hash the requests carry is the one the profile's kind names.
        EXPECT_EQ(TGetPostPhp::GetBridgeHash(),
            TBridgeUrlBase::GenerateBridgeHash(env.login, env.password, StrToAuthHash(kind)));

        TGetPostPhp client;
        TVersion version;
        ASSERT_TRUE(client.GetPHPBridgeVersion(version));
        EXPECT_EQ(version, TVersion(7, 59, 0, 0));

        const int id = kind == QLatin1String("MD5") ? 1 : 2;
        const QString link =
            GetBridgeUrlBase()
                .GenerateBridgeUrl(QString(), false)
                .AddTaskParam(QStringLiteral("put_sql"))
                .AddParam(QStringLiteral("random"), TBridgeUrlBase::TimeStampDigest())
                .GetUrl();
        ASSERT_TRUE(link.startsWith(env.url)) << link.toStdString();
        QString reply;
        client.PostDataToBridge(QStringLiteral("INSERT INTO `%1`.t VALUES (%2, '%3');")
                                    .arg(db.name())
                                    .arg(id)
                                    .arg(text),
            link, TGetPostPhp::GetBridgeHash(), nullptr, reply);
        EXPECT_TRUE(client.PostSuccesfull());
        EXPECT_EQ(
            db.scalar(QStringLiteral("SELECT txt FROM t WHERE id = %1").arg(id)).toString(), text);
    }

    // A wrong password in the store is refused by the bridge.
    addBridge(QStringLiteral("wrong"), QStringLiteral("MD5"))
        .SetSettings(QStringLiteral("BridgePassword"), QStringLiteral("not-it"));
    ManagerSettings().SetCurrentConfigName(QStringLiteral("wrong"));
    TGetPostPhp client;
    TVersion version;
    EXPECT_FALSE(client.GetPHPBridgeVersion(version));
}

TEST_F(SettingsProfiles, ValuesComeFromTheNamedProfile)
{
    TConfigItem& shop = addBridge(QStringLiteral("shop"), QStringLiteral("SHA256"));
    shop.SetIntegerSettings(QStringLiteral("PackageSize"), 2048);
    shop.SetBooleanSettings(QStringLiteral("IgnoreHTTPContentLength"), true);
    TConfigItem& other = addProfile(QStringLiteral("other"), "cloud");
    other.SetSettings(QStringLiteral("CloudHost"), QStringLiteral("https://cloud.example.com"));
    other.SetSettings(QStringLiteral("CloudAuthHash"), QStringLiteral("SHA256"));
    other.SetIntegerSettings(QStringLiteral("HTTPSslVersion"), 5);
    other.SetBooleanSettings(QStringLiteral("HttpServerNameIndication"), true);
    other.SetBooleanSettings(QStringLiteral("UseWWWProxyServer"), true);
    other.SetSettings(QStringLiteral("UseWWWProxyServerName"), QStringLiteral("proxy.example.com"));
    other.SetIntegerSettings(QStringLiteral("UseWWWProxyServerPort"), 3128);
    ManagerSettings().SetCurrentConfigName(QStringLiteral("shop"));

    const TBridgeProfile current = BridgeProfiles()->Current();
    EXPECT_EQ(current.Name, QStringLiteral("shop"));
    EXPECT_FALSE(current.IsCloud);
    EXPECT_EQ(current.BridgeAddress, env.url);
    EXPECT_EQ(current.BridgeAuthHash, QStringLiteral("SHA256"));
    EXPECT_EQ(current.PackageSize, 2048);
    EXPECT_EQ(current.BridgeConnectionTimeout, 20);
    EXPECT_EQ(current.IgnoreHTTPContentLength, std::optional<bool>(true));
    EXPECT_FALSE(current.HTTPSettings.Proxy.Using);
    EXPECT_EQ(current.HTTPSettings.SSLVersion, TSSLVersion::Auto);

    // Not the current profile: its own TLS choices and proxy, not the current one's.
    const auto named = BridgeProfiles()->ByName(QStringLiteral("other"));
    ASSERT_TRUE(named.has_value());
    EXPECT_TRUE(named->IsCloud);
    EXPECT_EQ(named->CloudHost, QStringLiteral("https://cloud.example.com"));
    EXPECT_EQ(named->CloudAuthHash, QStringLiteral("SHA256"));
    EXPECT_EQ(named->PackageSize, 1024);
    EXPECT_EQ(named->IgnoreHTTPContentLength, std::optional<bool>(false));
    EXPECT_EQ(named->HTTPSettings.SSLVersion, TSSLVersion::TLSv1_2);
    EXPECT_TRUE(named->HTTPSettings.UseSNI);
    EXPECT_TRUE(named->HTTPSettings.Proxy.Using);
    EXPECT_EQ(named->HTTPSettings.Proxy.Server, QStringLiteral("proxy.example.com"));
    EXPECT_EQ(named->HTTPSettings.Proxy.Port, 3128);

    EXPECT_FALSE(BridgeProfiles()->ByName(QStringLiteral("none")).has_value());
    BridgeProfiles()->StoreCloudSessionKey(QStringLiteral("none"), QStringLiteral("k"));
    EXPECT_FALSE(ManagerSettings().ConfigNameExists(QStringLiteral("none")));
}

TEST_F(SettingsProfiles, CloudSessionKeyIsStoredAndSaved)
{
    TConfigItem& cloud = addProfile(QStringLiteral("cloud"), "cloud");
    cloud.SetSettings(QStringLiteral("CloudHost"), env.cloudUrl);
    cloud.SetSettings(QStringLiteral("CloudUser"), env.login);
    cloud.SetSettings(QStringLiteral("CloudPassword"), env.password);
    addProfile(QStringLiteral("second"), "cloud");
    ManagerSettings().SetCurrentConfigName(QStringLiteral("cloud"));

    // The version query hands out a session key; it lands in the profile and
    // in the registry.
    TGetPostPhp client;
    ASSERT_TRUE(client.IsCloud());
    TVersion version;
    ASSERT_TRUE(client.GetPHPBridgeVersion(version));
    const QString key = cloud.GetSettings(QStringLiteral("CloudSessionKey"));
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(BridgeProfiles()->Current().CloudSessionKey, key);

    // A key stored from a worker is in the profile at once and saved once
    // the main thread runs its events.
    std::thread worker([] {
        BridgeProfiles()->StoreCloudSessionKey(
            QStringLiteral("second"), QStringLiteral("from-worker"));
    });
    worker.join();
    EXPECT_EQ(BridgeProfiles()->ByName(QStringLiteral("second"))->CloudSessionKey,
        QStringLiteral("from-worker"));
    QCoreApplication::processEvents();

    FreeManagerSettings();
    EXPECT_EQ(BridgeProfiles()->ByName(QStringLiteral("cloud"))->CloudSessionKey, key);
    EXPECT_EQ(BridgeProfiles()->ByName(QStringLiteral("second"))->CloudSessionKey,
        QStringLiteral("from-worker"));
}

}  // namespace tb
