/*
 * Copies the bridge settings of a stored connection profile into a plain TBridgeProfile value, and
 * writes two facts back: a cloud session key and the address for which a bridge signs. The lookups
 * find a TConfigItem through the settings manager and pass it to ProfileOf, so callers get values
 * rather than a pointer into the profile list. Both writers change the item first and then call
 * saveSettings, which saves at once on the application's thread and queues the save from another
 * thread.
 */
#include "db/SettingsBridgeProfiles.h"

#include "db/BridgeRequest.h"

#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

namespace tb {

TBridgeProfile TSettingsBridgeProfiles::ProfileOf(const TConfigItem& item)
{
    const auto text = [&](const char* key) { return item.GetSettings(QLatin1String(key)); };
    TBridgeProfile p;
    p.Name = item.Name();
    p.IsCloud = item.IsCloud();
    p.BridgeAddress = text("BridgeAddress");
    p.BridgeLogin = text("BridgeLogin");
    p.BridgePassword = text("BridgePassword");
    p.BridgeAuthHash = text("BridgeAuthHash");
    p.CloudHost = text("CloudHost");
    p.CloudUser = text("CloudUser");
    p.CloudPassword = text("CloudPassword");
    p.CloudAuthHash = text("CloudAuthHash");
    p.CloudSessionKey = text("CloudSessionKey");
    p.BridgeSigningAddress = text("BridgeSigningAddress");
    p.PackageSize = item.GetIntegerSettings(QStringLiteral("PackageSize"));
    p.BridgeConnectionTimeout = item.GetIntegerSettings(QStringLiteral("BridgeConnectionTimeout"));
    // An absent key leaves the field as TBridgeProfile initialises it, instead of replacing it
    // with what GetBooleanSettings gives for a key that is not stored.
    const QString ignoreLength = QStringLiteral("IgnoreHTTPContentLength");
    if (item.ValueExists(ignoreLength))
        p.IgnoreHTTPContentLength = item.GetBooleanSettings(ignoreLength);
    // As the manager's ReadHTTPSettings gives them for the current profile:
    // these keys are per profile, so another profile has its own.
    p.HTTPSettings.SSLVersion =
        SSLVersionFromInteger(item.GetIntegerSettings(QStringLiteral("HTTPSslVersion")));
    p.HTTPSettings.UseSNI = item.GetBooleanSettings(QStringLiteral("HttpServerNameIndication"));
    p.HTTPSettings.Proxy = item.HTTPProxySettings();
    return p;
}

TBridgeProfile TSettingsBridgeProfiles::Current()
{
    const TCustomManagerSettings& manager = ManagerSettings();
    const TConfigItem* item = manager.CurrentConfigItem();
    // No current item gives a default-constructed profile, whereas ByName reports a miss as
    // nullopt.
    return item != nullptr ? ProfileOf(*item) : TBridgeProfile{};
}

std::optional<TBridgeProfile> TSettingsBridgeProfiles::ByName(const QString& name)
{
    const TCustomManagerSettings& manager = ManagerSettings();
    const TConfigItem* item = manager.FindConfigItemByName(name);
    if (item == nullptr)
        return std::nullopt;
    return ProfileOf(*item);
}

namespace {

// Persistence belongs to the main thread.
void saveSettings(TCustomManagerSettings& manager)
{
    // Without an application object there is no event loop to queue the save on, so it then runs
    // directly, as it does on the application's own thread.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread())
        manager.SaveToRegistry();
    else
        QMetaObject::invokeMethod(
            app,
            [] {
                // The queued call runs later, when the manager may be gone. It therefore checks
                // and looks the manager up again instead of capturing the reference passed in.
                if (ManagerSettingsAssigned())
                    ManagerSettings().SaveToRegistry();
            },
            Qt::QueuedConnection);
}

// The address the profile's requests go to.
QString requestAddressOf(const TConfigItem& item)
{
    // Cloud profiles send to CloudHost, the others to BridgeAddress. A blank setting gives an
    // empty address without passing through BridgeAddressOf.
    const QString url = item.GetSettings(
        item.IsCloud() ? QStringLiteral("CloudHost") : QStringLiteral("BridgeAddress"));
    return url.trimmed().isEmpty() ? QString() : BridgeAddressOf(url);
}

}  // namespace

// An unknown profile name is ignored and nothing is saved. The key is set on the item before the
// save is requested, so BySessionKey can find a cloud profile by it while a queued save is still
// waiting.
void TSettingsBridgeProfiles::StoreCloudSessionKey(const QString& profileName, const QString& key)
{
    TCustomManagerSettings& manager = ManagerSettings();
    TConfigItem* item = manager.FindConfigItemByName(profileName);
    if (item == nullptr)
        return;
    item->SetSettings(QStringLiteral("CloudSessionKey"), key);
    saveSettings(manager);
}

// One profile holding exactly this address is enough, whichever profile it is; the comparison is
// case-sensitive.
bool TSettingsBridgeProfiles::BridgeSigns(const QString& address)
{
    if (!ManagerSettingsAssigned())
        return false;
    const TCustomManagerSettings& manager = ManagerSettings();
    for (int i = 0; i < manager.ConfigListCount(); ++i) {
        const TConfigItem* item = manager.Get(i);
        if (item != nullptr && item->GetSettings(QStringLiteral("BridgeSigningAddress")) == address)
            return true;
    }
    return false;
}

// Marks every profile whose requests go to this address, since several may share one bridge. The
// address must have the form BridgeAddressOf produces, because that is what requestAddressOf
// compares with. If two profiles share the bridge and one is already marked, only the other is
// written.
void TSettingsBridgeProfiles::NoteBridgeSigns(const QString& address)
{
    if (!ManagerSettingsAssigned())
        return;
    TCustomManagerSettings& manager = ManagerSettings();
    // Stays false when no item was changed, which spares a save to the registry on repeated calls;
    // several changes still cost only one save.
    bool noted = false;
    for (int i = 0; i < manager.ConfigListCount(); ++i) {
        TConfigItem* item = manager.Get(i);
        const QString key = QStringLiteral("BridgeSigningAddress");
        if (item == nullptr || requestAddressOf(*item) != address
            || item->GetSettings(key) == address)
            continue;
        item->SetSettings(key, address);
        noted = true;
    }
    if (noted)
        saveSettings(manager);
}

// An empty key is refused first, as it would otherwise match a cloud profile whose stored session
// key is empty. The first match in list order wins.
std::optional<TBridgeProfile> TSettingsBridgeProfiles::BySessionKey(const QString& key)
{
    if (key.isEmpty() || !ManagerSettingsAssigned())
        return std::nullopt;
    const TCustomManagerSettings& manager = ManagerSettings();
    for (int i = 0; i < manager.ConfigListCount(); ++i) {
        const TConfigItem* item = manager.Get(i);
        if (item != nullptr && item->IsCloud()
            && item->GetSettings(QStringLiteral("CloudSessionKey")) == key)
            return ProfileOf(*item);
    }
    return std::nullopt;
}

void RegisterSettingsBridgeProfiles()
{
    SetBridgeProfiles(std::make_shared<TSettingsBridgeProfiles>());
}

}  // namespace tb
