#pragma once
// Points XDG_CONFIG_HOME and XDG_DATA_HOME into a temporary folder for the
// object's life, so that the registry and the data folder of a test never
// touch the real ~/.config; the old values come back on destruction. The
// settings object ManagerSettings() gives meanwhile is the home's own, made
// on first use and freed (unsaved) with the home.

#include "settings/ManagerSettings.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <optional>

namespace tb::test {

class PrivateSettingsHome {
public:
    PrivateSettingsHome()
        : oldConfig_(qgetenv("XDG_CONFIG_HOME")), oldData_(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", (dir_.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir_.path() + QStringLiteral("/data")).toUtf8());
    }
    ~PrivateSettingsHome()
    {
        qputenv("XDG_CONFIG_HOME", oldConfig_);
        qputenv("XDG_DATA_HOME", oldData_);
    }
    PrivateSettingsHome(const PrivateSettingsHome&) = delete;
    PrivateSettingsHome& operator=(const PrivateSettingsHome&) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    // A new settings object, read from the home's registry on first use as
    // the next start of the program reads it.
    void restartSettings() { settings_.emplace(); }

private:
    QTemporaryDir dir_;
    QByteArray oldConfig_;
    QByteArray oldData_;
    std::optional<TManagerSettingsSlot> settings_{std::in_place};
};

}  // namespace tb::test
