#pragma once
// The test add-on loaded into this process: copied into a private plugins
// folder below AFolder (mode 0700, as the host requires), described by the
// real program's probe, with the add-on windows' registration of AUi.

#include "app/UiServices.h"
#include "plugins/PluginWindows.h"
#include "plugins/TbPluginManager.h"
#include "support/TestAddonFolder.h"

#include <gtest/gtest.h>

namespace tb::uitest {

inline void LoadTestAddon(TUiServices& AUi, const QString& AFolder, const QString& ACacheFolder)
{
    const QString folder = AFolder + QStringLiteral("/Plugins");
    ASSERT_TRUE(
        test::CopyTestAddonInto(QStringLiteral(TB_TESTADDON_DIR "/libtestaddon.so"), folder));
    PluginManager().SetCacheFolder(ACacheFolder);
    PluginManager().SetProbeOptions({QStringLiteral(TB_APP_PATH), {}, 60000});
    RegisterPluginWindows(AUi);
    PluginManager().LoadPlugins(folder);
    ASSERT_EQ(PluginManager().Plugins().size(), 1u);
}

}  // namespace tb::uitest
