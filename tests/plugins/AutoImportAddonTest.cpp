// The built-in automated product import add-on in the add-on host: its
// name, ID, description and task as the host reads them, the task's
// configurations (the saved product imports), and the configuration call
// that needs the windowed program's wizard.

#include "plugins/AutoImportAddon.h"
#include "automation/AutoImportData.h"
#include "foundation/StringListCollection.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "importexport/SavedConfigurations.h"
#include "plugins/TbPlugin.h"
#include "plugins/TbPluginManager.h"
#include "settings/ManagerSettings.h"
#include "support/AllowAllUserAccess.h"
#include "support/PrivateSettingsHome.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace tb {

TEST(AutoImportAddonTest, TheHostKnowsTheAddonItsTaskAndItsConfigurations)
{
    tb::test::PrivateSettingsHome home;
    ASSERT_TRUE(home.isValid());
    test::RegisterAllowAllUserAccess();
    TStringListCollection configs;
    configs.GetListByName(QStringLiteral("supplier")) =
        TStringList(QStringList{QStringLiteral("ConfigName=supplier")});
    configs.GetListByName(QStringLiteral("another")) =
        TStringList(QStringList{QStringLiteral("ConfigName=another")});
    ASSERT_TRUE(SaveConfigurationToRegistry(
        configs, QStringLiteral("Products_Import_Config_List"), &ManagerSettings().SecretStore()));

    RegisterAutoImportAddon();
    RegisterAutoImportAddon();  // once only
    const TTbPlugin* plugin =
        PluginManager().FindPluginById(QStringLiteral("plugin_autoimport_opencart"));
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->FName, QStringLiteral("Automated Product Import"));
    EXPECT_TRUE(plugin->FDescription.contains(QStringLiteral("source automatically.You can also")))
        << plugin->FDescription.toStdString();
    QStringList tasks;
    PluginManager().GetTaskList(tasks);
    EXPECT_EQ(tasks.filter(QStringLiteral("automated_product_import")),
        QStringList{QStringLiteral(
            "automated_product_import=Automated Product Import: Automated import of products")});
    QStringList names;
    PluginManager().GetTaskSettingsList(QStringLiteral("automated_product_import"), names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("another"), QStringLiteral("supplier")}));

    // The task program has no wizard: the call fails with the reason.
    SetAutoImportConfigurationEditor({});
    QString name = QStringLiteral("supplier");
    EXPECT_ANY_THROW(PluginManager().CreateOrModifyPluginTaskConfiguration(
        QStringLiteral("automated_product_import"), name));
    // The windowed program's wizard names the configuration it saved.
    SetAutoImportConfigurationEditor([](QString& AName) {
        AName += QStringLiteral(" 2");
        return true;
    });
    EXPECT_TRUE(PluginManager().CreateOrModifyPluginTaskConfiguration(
        QStringLiteral("automated_product_import"), name));
    EXPECT_EQ(name, QStringLiteral("supplier 2"));
    SetAutoImportConfigurationEditor({});
    PluginManager().UnloadPlugins();
    SetUserAccessService(nullptr);
}

// The add-on's one command, "Automated Product Import" with the add-on's
// icon, opens the window through the opener the windowed program
// registers; without the add-on right it opens nothing.
TEST(AutoImportAddonTest, TheCommandOpensTheWindowWithTheAddonRight)
{
    tb::test::PrivateSettingsHome home;
    ASSERT_TRUE(home.isValid());
    auto access = std::make_shared<test::DenyOneUserAccess>();
    SetUserAccessService(access);
    RegisterAutoImportAddon();
    const TTbPlugin* plugin =
        PluginManager().FindPluginById(QStringLiteral("plugin_autoimport_opencart"));
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(plugin->Commands().size(), 1u);
    const auto& command = *plugin->Commands().front();
    EXPECT_EQ(command.FId, QStringLiteral("{E4C0EADD-3CA7-4B92-89CC-4858D8764893}"));
    EXPECT_EQ(command.FName, QStringLiteral("Automated Product Import"));
    // The icon file: an .ico of one 32-pixel picture.
    QImage icon;
    ASSERT_TRUE(icon.loadFromData(command.FIcon, "ICO"));
    EXPECT_EQ(icon.size(), QSize(32, 32));

    int opened = 0;
    SetAutoImportWindowOpener([&opened] { ++opened; });
    PluginManager().PluginCommandExecute(command.FId);
    EXPECT_EQ(opened, 1);
    access->Denied = kTaskSchedulerRight;
    PluginManager().PluginCommandExecute(command.FId);
    EXPECT_EQ(opened, 1);
    SetAutoImportWindowOpener({});
    PluginManager().UnloadPlugins();
    SetUserAccessService(nullptr);
}

}  // namespace tb
