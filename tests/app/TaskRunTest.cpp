// The scheduled-task program as a real process with no display at all
// (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset): "/post_to_bridge" on
// a bridge profile posts the local copy's waiting change to the shop behind
// the real bridge file and ends with 0; a task that a windowed run would
// have to ask about (no working connection, an unknown profile) logs why
// and ends with the needs-the-user code.
#include "ProgramHome.h"

#include "app/AppSettings.h"
#include "app/CoreStartup.h"
#include "app/TaskCommandLine.h"
#include "automation/SampleDatabaseRestorer.h"
#include "db/ConnectionController.h"
#include "db/LocalCopyHooks.h"
#include "db/SampleDatabase.h"
#include "db/TbConnection.h"
#include "foundation/Log.h"
#include "settings/ConfigItem.h"
#include "settings/ConnectionConversions.h"
#include "settings/ManagerSettings.h"
#include "settings/SecretStore.h"
#include "support/BridgeTestEnv.h"
#include "support/PrivateSessionBus.h"
#include "support/StoreConnectionTestSupport.h"
#include "support/TestServer.h"

#include <QtCore/QDir>
#include <QtCore/QUuid>

#include <gtest/gtest.h>

namespace tb {

using namespace tb::test;

namespace {

// This process writes the settings the task program reads: both use the
// home's folders.
class TaskRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSampleDatabaseRestorer();
        Home.useTestAddon(QStringLiteral(TB_TESTADDON_PATH));
    }
    void TearDown() override { SetSampleDatabaseRestorer(nullptr); }
    static QString StderrOf(QProcess& AProcess)
    {
        return QString::fromLocal8Bit(AProcess.readAllStandardError());
    }

    ProgramHome Home;
    HomeSettingsScope Scope{Home};
};

}  // namespace

TEST_F(TaskRunTest, PostToBridgePostsTheWaitingChangeWithoutADisplay)
{
    const BridgeEnv env = bridgeEnv();
    // The shop on the test server; its local copy has the same name, so a
    // change that names the database runs alike on both.
    ScratchDatabase shop(QStringLiteral("taskshop"));
    ASSERT_TRUE(RestoreSampleShopOnTestServer(shop.name()));
    TConfigItem* item = ManagerSettings().AddConfigItem(QStringLiteral("Task bridge"));
    PointAtTestBridge(item, shop.name(), env);

    const int id = shop.scalar(QStringLiteral("SELECT MIN(product_id) FROM oc_product")).toInt();
    {
        // The change is made in the program's own local copy, in its data folder.
        TLocalServerSlot local;
        local.Prepare(QStringLiteral("TaskRunTest"));
        auto copy = ConnectionController().CreateStoreDBConnection(item->Name());
        ASSERT_TRUE(copy->RestoreSampleData()) << copy->LastConnectionError().toStdString();
        copy->Connect();
        copy->ExecuteSQL(
            QStringLiteral("UPDATE `%1`.oc_product SET quantity = 777 WHERE product_id = %2")
                .arg(shop.name())
                .arg(id));
        ASSERT_EQ(BridgeControllerOf(*copy)->BatchDataRecordsCount(), 1);
        copy->Disconnect();
        copy.reset();
        local.Release();
    }
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());
    ASSERT_NE(
        shop.scalar(QStringLiteral("SELECT quantity FROM oc_product WHERE product_id = %1").arg(id))
            .toInt(),
        777);

    auto task = Home.startTask({QStringLiteral("/auto_task=\"testaddon.task\""),
        QStringLiteral("/config=\"First config\""), QStringLiteral("/connect=\"Task bridge\""),
        QStringLiteral("/post_to_bridge")});
    EXPECT_EQ(finish(*task, 180000), TbExit::Normal)
        << StderrOf(*task).toStdString() << Home.log().toStdString();
    EXPECT_EQ(
        shop.scalar(QStringLiteral("SELECT quantity FROM oc_product WHERE product_id = %1").arg(id))
            .toInt(),
        777);
    const QString log = Home.log();
    EXPECT_TRUE(log.contains(QStringLiteral("Task \"Test Task\" execution result:")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Cannot post data to web")));
    EXPECT_TRUE(log.contains(QStringLiteral("Scheduled task finished")));
    // The local server it started went with it.
    EXPECT_FALSE(QFileInfo::exists(Home.dataDir() + QStringLiteral("LocalMySQLData/mysqld.pid")));
}

TEST_F(TaskRunTest, ATaskThatWouldHaveToAskLogsWhyAndEndsWithTheNeedsTheUserCode)
{
    TConfigItem* refused = ManagerSettings().AddConfigItem(QStringLiteral("refused"));
    PointAtTestServer(refused, QStringLiteral("whatever"));
    refused->SetIntegerSettings(QStringLiteral("DatabasePort"), 1);  // nothing listens there
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());
    struct Case {
        QStringList arguments;
        int code;
        QString logged;
    } cases[] = {
        {{QStringLiteral("/auto_task=\"testaddon.task\""),
             QStringLiteral("/config=\"First config\""), QStringLiteral("/connect=\"refused\""),
             QStringLiteral("/post_to_bridge")},
            TbExit::NeedsUser,
            QStringLiteral("A scheduled task cannot ask for other connection settings: ending")},
        {{QStringLiteral("/auto_task=\"testaddon.task\""),
             QStringLiteral("/config=\"First config\""), QStringLiteral("/connect=\"nobody\""),
             QStringLiteral("/get_from_bridge")},
            TbExit::NeedsUser,
            QStringLiteral("Task execution aborted. Task is scheduled for the connection "
                           "\"nobody\" that does not exist")},
        {{QStringLiteral("/config=\"1\"")}, TbExit::NeedsUser,
            QStringLiteral("This program runs scheduled tasks only")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        auto task = Home.startTask(c.arguments);
        EXPECT_EQ(finish(*task, 120000), c.code);
        EXPECT_TRUE(StderrOf(*task).contains(c.logged.left(20)));
        EXPECT_TRUE(Home.log().contains(c.logged)) << Home.log().toStdString();
    }
}

TEST_F(TaskRunTest, ATaskReadsItsPasswordFromTheKeyringAndWithoutOneSaysSoAndNeverConnects)
{
    ScratchDatabase db(QStringLiteral("keyring"));
    // A user of our own: the test server's needs no password.
    const QString user = QStringLiteral("tbkr_") + db.name().right(8);
    const QString password = QStringLiteral("kr-") + QUuid::createUuid().toString(QUuid::Id128);
    db.exec(QStringLiteral("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY '%2'").arg(user, password));
    db.exec(QStringLiteral("GRANT ALL ON `%1`.* TO '%2'@'127.0.0.1'").arg(db.name(), user));
    struct Drop {
        ScratchDatabase& db;
        QString user;
        ~Drop() { db.exec(QStringLiteral("DROP USER '%1'@'127.0.0.1'").arg(user)); }
    } drop{db, user};
    const QStringList arguments = {QStringLiteral("/auto_task=\"testaddon.task\""),
        QStringLiteral("/config=\"First config\""), QStringLiteral("/connect=\"Keyring shop\""),
        QStringLiteral("/post_to_bridge")};
    const QString connected = QStringLiteral("Connected to \"Keyring shop\"");
    // The database is empty: a run that logged in says so.
    const QString loggedIn = QStringLiteral("failed: The database holds no shop tables");
    {
        PrivateSessionBus bus;
        ASSERT_EQ(bus.error(), QString());
        TConfigItem* item = ManagerSettings().AddConfigItem(QStringLiteral("Keyring shop"));
        PointAtTestServer(item, db.name());
        item->SetSettings(QStringLiteral("DatabaseUserName"), user);
        item->SetSettings(QStringLiteral("DatabasePassword"), password);
        ASSERT_TRUE(ManagerSettings().SaveToRegistry());
        ASSERT_TRUE(ManagerSettings().SecretStore().usesKeyring());
        // A run that finds the session bus (a systemd timer) reads it there.
        auto task = Home.startTask(arguments);
        finish(*task, 120000);
        EXPECT_TRUE(Home.log().contains(loggedIn)) << Home.log().toStdString();
    }
    // A run where no session bus is named (cron, for one) says why it ends.
    const qsizetype before = Home.log().size();
    auto task = Home.startTask(arguments);
    EXPECT_EQ(finish(*task, 120000), TbExit::NeedsUser);
    const QString said = QStringLiteral(
        "The stored DatabasePassword of the profile \"Keyring shop\" cannot be read. It is kept "
        "in the system keyring, which cannot be reached: no session bus");
    const QString printed = StderrOf(*task);
    EXPECT_TRUE(printed.contains(said)) << printed.toStdString();
    const QString log = Home.log();
    EXPECT_TRUE(log.mid(before).contains(said)) << log.toStdString();
    EXPECT_FALSE(log.mid(before).contains(connected)) << log.toStdString();
    EXPECT_FALSE(log.mid(before).contains(loggedIn)) << log.toStdString();
    // No log line of either run holds the password.
    EXPECT_FALSE(log.contains(password));
}

}  // namespace tb
