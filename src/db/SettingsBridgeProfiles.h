#pragma once
// The bridge values of the connection profiles, read from the settings
// manager (ManagerSettings()). RegisterSettingsBridgeProfiles() makes it the
// source of BridgeProfiles(); the core calls it at start, after the settings
// are loaded.
//
// Threads: the values are read key by key under the profile's lock, so any
// thread may ask. The profile list itself belongs to the main thread, which
// must not delete a profile while a worker reads it. A session key stored
// from a worker is written at once; saving it to the registry is handed to
// the application's thread.

#include "db/BridgeProfile.h"

namespace tb {

class TConfigItem;

class TSettingsBridgeProfiles : public IBridgeProfiles {
public:
    TBridgeProfile Current() override;
    std::optional<TBridgeProfile> ByName(const QString& name) override;
    void StoreCloudSessionKey(const QString& profileName, const QString& key) override;
    bool BridgeSigns(const QString& address) override;
    void NoteBridgeSigns(const QString& address) override;
    std::optional<TBridgeProfile> BySessionKey(const QString& key) override;

    // The profile's bridge values, its TLS choices and its proxy.
    static TBridgeProfile ProfileOf(const TConfigItem& item);
};

void RegisterSettingsBridgeProfiles();

}  // namespace tb
