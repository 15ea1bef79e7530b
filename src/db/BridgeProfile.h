#pragma once
// The values of a connection profile that the bridge code reads, and where
// it reads them from. The settings manager registers its source at start;
// until one is registered every profile is empty.
//
// Threads: SetBridgeProfiles at start on the main thread; the source itself
// must allow calls from any thread (file tasks run on workers).

#include "settings/SettingsTypes.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

namespace tb {

struct TBridgeProfile {
    QString Name;
    bool IsCloud = false;
    QString BridgeAddress;
    QString BridgeLogin;
    QString BridgePassword;
    QString BridgeAuthHash;  // "SHA256" or "MD5" (any other text: MD5)
    QString CloudHost;
    QString CloudUser;
    QString CloudPassword;
    QString CloudAuthHash;
    QString CloudSessionKey;
    // Where the bridge (or connector) announced signed requests (see
    // BridgeAddressOf); empty while it has not.
    QString BridgeSigningAddress;
    int PackageSize = 1024;  // KB
    int BridgeConnectionTimeout = 60;  // seconds
    // Absent key: Content-Length of replies is ignored.
    std::optional<bool> IgnoreHTTPContentLength;
    THTTPClientSettings HTTPSettings;
};

class IBridgeProfiles {
public:
    virtual ~IBridgeProfiles() = default;
    virtual TBridgeProfile Current() = 0;
    virtual std::optional<TBridgeProfile> ByName(const QString& name) = 0;
    // Writes the profile's CloudSessionKey (and saves it).
    virtual void StoreCloudSessionKey(const QString& profileName, const QString& key) = 0;
    // Whether a profile noted that its bridge or connector at the address
    // (BridgeAddressOf) announced signed requests.
    virtual bool BridgeSigns(const QString& /*address*/) { return false; }
    // Notes it in every profile whose bridge or connector is at the address
    // (and saves them).
    virtual void NoteBridgeSigns(const QString& /*address*/) { }
    // The cloud profile whose stored session key this is.
    virtual std::optional<TBridgeProfile> BySessionKey(const QString& /*key*/)
    {
        return std::nullopt;
    }
};

void SetBridgeProfiles(std::shared_ptr<IBridgeProfiles> source);
// Never null.
std::shared_ptr<IBridgeProfiles> BridgeProfiles();

}  // namespace tb
