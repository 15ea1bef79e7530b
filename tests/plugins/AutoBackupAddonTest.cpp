// The built-in automated backup add-on in the add-on host: its tasks and
// names as the scheduled tasks list them, and a run through the host that
// reaches the add-on's own refusal.

#include "plugins/AutoBackupAddon.h"
#include "automation/AutoBackupTasks.h"
#include "plugins/TbPluginManager.h"
#include "support/AllowAllUserAccess.h"

#include <gtest/gtest.h>

namespace tb {

TEST(AutoBackupAddonTest, TheHostListsAndRunsItsTwoTasks)
{
    test::RegisterAllowAllUserAccess();
    SetBackupRestorerClass({});
    RegisterAutoBackupAddon();
    RegisterAutoBackupAddon();  // once only
    QStringList tasks;
    PluginManager().GetTaskList(tasks);
    EXPECT_EQ(tasks.filter(QStringLiteral("auto_")),
        (QStringList{
            QStringLiteral(
                "auto_backup=Automated Backup & Script Execution: Automated backup of database"),
            QStringLiteral("auto_script_execution=Automated Backup & Script Execution: Automated "
                           "script execution")}));
    EXPECT_EQ(PluginManager().GetTaskName(QStringLiteral("auto_script_execution")),
        QStringLiteral("Automated script execution"));
    QString log;
    try {
        PluginManager().PluginTaskExecute(
            QStringLiteral("auto_backup"), QStringLiteral("nightly"), log);
        ADD_FAILURE() << "ran without an engine class";
    } catch (const std::exception& E) {
        EXPECT_TRUE(ExceptionText(E).contains(
            QStringLiteral("Need initialize BackupRestorerClass: TBackupRestorerClass")))
            << ExceptionText(E).toStdString();
    }
    PluginManager().UnloadPlugins();
    SetUserAccessService(nullptr);
}

}  // namespace tb
