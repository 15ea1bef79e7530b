#pragma once
// A private registry and data folder per test: XDG_CONFIG_HOME, XDG_DATA_HOME
// and the settings data folder point into a temporary folder, so no test
// touches the real ~/.config.

#include "settings/ManagerSettings.h"
#include "settings/SettingsEnvironment.h"
#include "settings/SettingsRegistry.h"

#include <QtCore/QByteArray>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& AText, std::ostream* AOut)
{
    *AOut << '"' << AText.toStdString() << '"';
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        oldConfig_ = qgetenv("XDG_CONFIG_HOME");
        oldData_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_CONFIG_HOME", (dir_.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir_.path() + QStringLiteral("/data")).toUtf8());
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", oldConfig_);
        qputenv("XDG_DATA_HOME", oldData_);
    }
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
        return dir_.path() + QLatin1Char('/') + ARelative;
    }
    QString registryFile() const
    {
        return TSettingsRegistry(RegistryRootKey() + QStringLiteral("\\Settings")).FileName();
    }

    QTemporaryDir dir_;

private:
    QByteArray oldConfig_;
    QByteArray oldData_;
};
