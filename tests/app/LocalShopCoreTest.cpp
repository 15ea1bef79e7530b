// The shop core on its own private local server (a real mariadbd in the
// test's data folder): a bridge profile's local copy restored as on a first
// run, the main connection opened on it with the reference lists read from
// it, its changes waiting in tb_batch_data, the bridge client settings
// re-read without a reconnect, and the server gone with the core.
#include "AppTestSupport.h"

#include "app/ConnectionSplash.h"
#include "app/FTPTaskManagerHook.h"
#include "app/ShopCore.h"
#include "app/SplashInterface.h"
#include "app/SubCore.h"
#include "app/TbMainConnection.h"
#include "automation/SampleDatabaseRestorer.h"
#include "db/LocalCopyHooks.h"
#include "db/TbConnection.h"
#include "foundation/ScopeGuard.h"
#include "platform/localserver/LocalServer.h"
#include "settings/ConfigItem.h"
#include "settings/ConnectionConversions.h"
#include "transfer/FTPClient.h"
#include "transfer/FTPTaskManager.h"

#include <QtCore/QFileInfo>

namespace tb {

namespace {

class LocalShopTestCore : public TOCCore {
public:
    LocalShopTestCore() { CreateShopObjects(); }
    using TOCCore::LocalServer;
    using TOCCore::PrepareLocalServer;
    using TOCCore::RestoreSampleDataIfNeeded;
    TTbMainConnection& Main() { return static_cast<TTbMainConnection&>(*GetMainConnection()); }
};

class RecordingSplash : public ISplash {
public:
    void ShowStart() override { }
    void HideStart() override { }
    void ShowAbout() override { }
    void SetText(const QString& AText) override { Texts << AText; }
    void SetProgress(int) override { }
    QStringList Texts;
};

class LocalShopCoreTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        tb::RegisterSampleDatabaseRestorer();
        Profile = ManagerSettings().AddConfigItem(QStringLiteral("bridge"));
        Profile->SetSettings(QStringLiteral("DatabaseConnectionType"),
            DatabaseConnectionTypeToStr(TDatabaseConnectionType::dctBridge));
        Profile->SetDatabaseConnectionType(TDatabaseConnectionType::dctBridge);
        Profile->SetSettings(QStringLiteral("BridgeDatabaseName"), QStringLiteral("tb_copy"));
        Profile->SetSettings(
            QStringLiteral("BridgeAddress"), QStringLiteral("http://127.0.0.1:9/"));
        Profile->SetSettings(QStringLiteral("BridgeLogin"), QStringLiteral("first"));
        ManagerSettings().SetCurrentConfigName(Profile->Name());
    }
    void TearDown() override
    {
        tb::SetSampleDatabaseRestorer(nullptr);
        AppTest::TearDown();
    }

    TConfigItem* Profile = nullptr;
};

}  // namespace

TEST_F(LocalShopCoreTest, ABridgeProfileWorksOnTheCoresLocalServerAndKeepsItsChanges)
{
    auto core = std::make_unique<LocalShopTestCore>();
    core->PrepareLocalServer();
    // The long first-start steps name themselves on the start splash.
    RecordingSplash splash;
    TfmConnectionSplash::RegisterStartSplash(&splash);
    core->RestoreSampleDataIfNeeded(true);
    TfmConnectionSplash::UnregisterStartSplash(&splash);
    EXPECT_TRUE(splash.Texts.contains(QStringLiteral("Starting the local database server...")))
        << splash.Texts.join(u'|').toStdString();
    EXPECT_TRUE(splash.Texts.contains(QStringLiteral("Restoring the sample shop...")))
        << splash.Texts.join(u'|').toStdString();
    EXPECT_EQ(TfmConnectionSplash::CaptionCount(), 0);
    tb::TLocalServer* server = core->LocalServer();
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->isRunning());
    EXPECT_TRUE(QFileInfo(server->dataDir() + QStringLiteral("/tb_copy")).isDir());

    core->ReconnectMainConnection({});
    tb::TTbConnection& connection = core->Main().Connection();
    ASSERT_TRUE(connection.IsBridgeEnabled());
    EXPECT_EQ(connection.Prefix(), QStringLiteral("oc_"));
    EXPECT_GT(SubCore()->Manufacturers().RecordCount(), 0);
    tb::TBridgeController* bridge = tb::BridgeControllerOf(connection);
    ASSERT_NE(bridge, nullptr);
    // Neither the restore nor the reads of the reconnect wait for the shop.
    EXPECT_EQ(bridge->BatchDataRecordsCount(), 0);

    core->GetMainConnection()->Execute(
        QStringLiteral("UPDATE /*PREFIX*/product SET quantity = 5 WHERE product_id = 1"));
    EXPECT_EQ(bridge->BatchDataRecordsCount(), 1);

    // Changed client settings reach the controller without a reconnect.
    const QString hash = bridge->GetHash();
    Profile->SetSettings(QStringLiteral("BridgeLogin"), QStringLiteral("second"));
    core->ReinitMainConnectionSettings();
    EXPECT_NE(bridge->GetHash(), hash);
    EXPECT_EQ(tb::BridgeControllerOf(connection), bridge);

    const QString pidFile = server->pidFile();
    EXPECT_TRUE(QFileInfo::exists(pidFile));
    core.reset();
    EXPECT_FALSE(QFileInfo::exists(pidFile));
}

// Later starts make the sample shop again only when the server has no such
// database: a name the server keeps under an encoded folder ("tb-sample" is
// "tb@002dsample" on disk) is still found, so the user's changes stay.
TEST_F(LocalShopCoreTest, ALaterStartRestoresTheSandboxOnlyWhenItsDatabaseIsGone)
{
    TConfigItem* sandbox = ManagerSettings().CreateSandboxConfigItem();
    sandbox->SetSettings(QStringLiteral("DatabaseName"), QStringLiteral("tb-sample"));
    ManagerSettings().SetCurrentConfigName(sandbox->Name());

    // The file-transfer task manager as the program's start makes it.
    RegisterFileTransferService();
    RegisterFTPTaskManager();
    FTPTaskManagerHook()->CreateTaskManager(false);
    const TScopeExit freeTransfers([] {
        FTPTaskManagerHook()->FreeTaskManager();
        RegisterFTPTaskManagerHook(nullptr);
    });
    auto core = std::make_unique<LocalShopTestCore>();
    core->PrepareLocalServer();
    core->RestoreSampleDataIfNeeded(true);
    core->ReconnectMainConnection({});
    IMainConnection& main = *core->GetMainConnection();
    // The sample shop has no server: no FTP, pictures from the cache only.
    ASSERT_NE(GetFTPTaskManager(), nullptr);
    EXPECT_TRUE(GetFTPTaskManager()->IsSampleDatabaseMode());
    EXPECT_TRUE(GetFTPTaskManager()->IsFtpConnectionValid());
    QString asked;
    TFTPTaskResultRec result;
    GetFTPTaskManager()->CommonLoadPicture(asked, QStringLiteral("/image/catalog/none.png"), result,
        false, {}, TTaskPriority::ttpNormal, {}, {}, nullptr, nullptr);
    EXPECT_FALSE(result.Successful);
    EXPECT_EQ(FTPTaskManagerHook()->WaitingItemsCount(false), 0);
    auto quantity = [&main] {
        return main
            .Query(QStringLiteral(
                "SELECT quantity FROM /*PREFIX*/product ORDER BY product_id LIMIT 1"))
            ->value(0, 0)
            .toInt();
    };
    auto products = [&core] {
        return core->GetMainConnection()
            ->Query(QStringLiteral("SELECT COUNT(*) FROM /*PREFIX*/product"))
            ->value(0, 0)
            .toInt();
    };
    main.Execute(QStringLiteral("UPDATE /*PREFIX*/product SET quantity = 4321"));
    ASSERT_EQ(quantity(), 4321);

    // A start that lost its settings file counts as a first run: the shop
    // the user works on stays, and the log says why.
    core->RestoreSampleDataIfNeeded(true);
    EXPECT_EQ(quantity(), 4321) << "a first run restored the sample over the user's changes";
    EXPECT_TRUE(
        MainLog().contains(QStringLiteral("The database of \"Sandbox (Sample Data)\" is kept: ")))
        << MainLog().toStdString();

    core->RestoreSampleDataIfNeeded(false);
    EXPECT_EQ(quantity(), 4321) << "a later start restored the sample over the user's changes";

    main.Execute(QStringLiteral("DROP DATABASE `tb-sample`"));
    core->RestoreSampleDataIfNeeded(false);
    core->ReconnectMainConnection({});
    EXPECT_GT(products(), 0);
    EXPECT_NE(quantity(), 4321);

    // An empty database of that name is no shop: the sample goes into it.
    main.Execute(QStringLiteral("DROP DATABASE `tb-sample`"));
    main.Execute(QStringLiteral("CREATE DATABASE `tb-sample`"));
    core->RestoreSampleDataIfNeeded(true);
    core->ReconnectMainConnection({});
    EXPECT_GT(products(), 0);
}

}  // namespace tb
