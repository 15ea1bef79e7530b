#pragma once
// The product's settings manager and the process-wide settings object.
//
// ManagerSettings() creates the object on first use (of the class the
// factory names, TManagerSettings unless changed before) and loads it from
// the registry; every later call returns the same object. Creation is
// guarded, so any thread may make the first call; the object's own rules of
// use are those of TCustomManagerSettings.

#include "settings/CustomManagerSettings.h"

#include <functional>
#include <memory>

namespace tb {

class TManagerSettings : public TCustomManagerSettings {
public:
    QString GetRegistrySettingsListKey() const override;
    QString GetRegistrySettingsKey() const override;
    void DeclareValues() override;
    TConfigItem* CreateSampleConfigItem() override;

protected:
    friend class TCustomManagerSettings;
    TManagerSettings() = default;
};

// The sample shop database on the local embedded server.
QString EmbeddedSampleDatabaseName();

TCustomManagerSettings& ManagerSettings();
// Whether the object exists yet (without creating it).
bool ManagerSettingsAssigned();
// The class ManagerSettings() creates; set before its first call.
void SetManagerSettingsClass(std::function<std::unique_ptr<TCustomManagerSettings>()> AFactory);
// Frees the object (at shut-down; tests start afresh with it).
void FreeManagerSettings();

}  // namespace tb
