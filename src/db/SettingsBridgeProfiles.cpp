#include "db/SettingsBridgeProfiles.h"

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
    p.PackageSize = item.GetIntegerSettings(QStringLiteral("PackageSize"));
    p.BridgeConnectionTimeout = item.GetIntegerSettings(QStringLiteral("BridgeConnectionTimeout"));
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

void TSettingsBridgeProfiles::StoreCloudSessionKey(const QString& profileName, const QString& key)
{
    TCustomManagerSettings& manager = ManagerSettings();
    TConfigItem* item = manager.FindConfigItemByName(profileName);
    if (item == nullptr)
        return;
    item->SetSettings(QStringLiteral("CloudSessionKey"), key);
    // Persistence belongs to the main thread.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread())
        manager.SaveToRegistry();
    else
        QMetaObject::invokeMethod(
            app,
            [] {
                if (ManagerSettingsAssigned())
                    ManagerSettings().SaveToRegistry();
            },
            Qt::QueuedConnection);
}

void RegisterSettingsBridgeProfiles()
{
    SetBridgeProfiles(std::make_shared<TSettingsBridgeProfiles>());
}

}  // namespace tb
