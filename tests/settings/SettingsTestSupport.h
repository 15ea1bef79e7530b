#pragma once
// A private registry and data folder per test: XDG_CONFIG_HOME, XDG_DATA_HOME
// and the settings data folder point into a temporary folder, so no test
// touches the real ~/.config.

#include "settings/ManagerSettings.h"
#include "settings/SettingsEnvironment.h"
#include "settings/SettingsRegistry.h"
#include "support/QStringPrinter.h"

#include "support/PrivateSettingsHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace tb {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home_->isValid()); }
    void TearDown() override { home_.reset(); }
    // Points the registry at another folder (a copy, a second machine).
    void useConfigHome(const QString& AFolder) { qputenv("XDG_CONFIG_HOME", AFolder.toUtf8()); }

    static std::unique_ptr<TManagerSettings> newManager()
    {
        return TCustomManagerSettings::Create<TManagerSettings>();
    }
    static std::unique_ptr<TManagerSettings> loadedManager()
    {
        auto manager = newManager();
        manager->LoadFromRegistry();
        return manager;
    }
    QString path(const QString& ARelative) const
    {
        return home_->path() + QLatin1Char('/') + ARelative;
    }
    QString registryFile() const
    {
        return TSettingsRegistry(RegistryRootKey() + QStringLiteral("\\Settings")).FileName();
    }

    std::unique_ptr<tb::test::PrivateSettingsHome> home_ =
        std::make_unique<tb::test::PrivateSettingsHome>();
};

}  // namespace tb
