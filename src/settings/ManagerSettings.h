#pragma once
// The product's settings manager and the process-wide settings object.
//
// The settings object lives in an owner, TManagerSettingsSlot, which makes
// it on first use and loads it from the registry; ManagerSettings() reaches
// the object of the latest owner still alive. Creation is guarded, so any
// thread may make the first call; the object's own rules of use are those of
// TCustomManagerSettings.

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

using TManagerSettingsFactory = std::function<std::unique_ptr<TCustomManagerSettings>()>;

// Owns the process's settings object: the process services hold one, and a
// test that reads the settings back as the next start does makes a new one.
// The object is made on first use, of the class AFactory makes (when empty:
// the one SetManagerSettingsClass named, else TManagerSettings), and freed,
// unsaved, when the slot ends.
class TManagerSettingsSlot {
public:
    explicit TManagerSettingsSlot(TManagerSettingsFactory AFactory = {});
    ~TManagerSettingsSlot();
    TManagerSettingsSlot(const TManagerSettingsSlot&) = delete;
    TManagerSettingsSlot& operator=(const TManagerSettingsSlot&) = delete;

    TCustomManagerSettings& Get();
    bool Assigned() const;

private:
    TManagerSettingsFactory factory_;
    std::unique_ptr<TCustomManagerSettings> object_;
};

// The object of the latest slot still alive. A process that made none (a
// test program) gets a slot on first use, kept to the end.
TCustomManagerSettings& ManagerSettings();
// Whether the object exists yet (without creating it).
bool ManagerSettingsAssigned();
// The class a slot without a factory of its own creates; set before its
// first use.
void SetManagerSettingsClass(TManagerSettingsFactory AFactory);

}  // namespace tb
