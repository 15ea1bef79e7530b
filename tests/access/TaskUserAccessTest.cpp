// The scheduled-task program against a protected shop, as a real process
// without a display: without a remembered login it ends with the
// needs-the-user code and says why; with the token of the profile's last
// interactive login it does its work: the add-on's task runs with that
// user's add-on right.

#include "ProgramHome.h"

#include "access/UserAccessManager.h"
#include "app/TaskCommandLine.h"
#include "db/ConnectionController.h"
#include "db/TbConnection.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "support/StoreConnectionTestSupport.h"

#include <gtest/gtest.h>

namespace tb {

using namespace tb::test;

namespace {

class TaskUserAccessTest : public ::testing::Test {
protected:
    void SetUp() override { Home.useTestAddon(QStringLiteral(TB_TESTADDON_PATH)); }

    ProgramHome Home;
    HomeSettingsScope Scope{Home};
};

}  // namespace

TEST_F(TaskUserAccessTest, AProtectedShopRunsATaskOnlyWithTheRememberedLogin)
{
    ScratchDatabase shop(QStringLiteral("taskua"));
    shop.loadOpenCart(OpenCart::V3038);
    TConfigItem* item = ManagerSettings().AddConfigItem(QStringLiteral("Protected shop"));
    PointAtTestServer(item, shop.name());
    ManagerSettings().SetSettings(
        QStringLiteral("UserPasswordHashParams"), QStringLiteral("m=64,t=1,p=1"));
    auto connection = ConnectionController().CreateStoreDBConnection(item->Name());
    connection->Connect();
    TUserAccessOptions options;
    options.Connection = [&connection] { return connection.get(); };
    TUserAccessOpenCart manager(options);
    manager.Initialize();
    ASSERT_TRUE(manager.CreateUserAccessDB());
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());

    const QStringList arguments = {QStringLiteral("/auto_task=\"testaddon.task\""),
        QStringLiteral("/config=\"First config\""), QStringLiteral("/connect=\"Protected shop\""),
        QStringLiteral("/get_from_bridge")};
    const QString why = QStringLiteral(
        "The shop \"Protected shop\" is protected by users and passwords: no login is remembered "
        "for this profile");
    // The add-on right of the remembered user lets the task run.
    const QString worked = QStringLiteral("Task \"Test Task\" execution result:");
    {
        auto task = Home.startTask(arguments);
        EXPECT_EQ(finish(*task, 120000), TbExit::NeedsUser);
        EXPECT_TRUE(QString::fromLocal8Bit(task->readAllStandardError()).contains(why));
        EXPECT_TRUE(Home.log().contains(why)) << Home.log().toStdString();
        EXPECT_FALSE(Home.log().contains(worked));
    }

    // The last interactive login remembered the administrator.
    ASSERT_TRUE(manager.LoginUser(QStringLiteral("admin"), QStringLiteral("qerun")).Ok);
    manager.RememberLogin(QStringLiteral("admin"), true);
    ASSERT_TRUE(manager.HasRememberedToken());
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());
    const qsizetype before = Home.log().size();
    auto task = Home.startTask(arguments);
    EXPECT_NE(finish(*task, 120000), TbExit::NeedsUser)
        << QString::fromLocal8Bit(task->readAllStandardError()).toStdString();
    const QString log = Home.log().mid(before);
    EXPECT_TRUE(log.contains(worked)) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("is protected by users and passwords")));
}

}  // namespace tb
