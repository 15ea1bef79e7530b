#pragma once
// A local copy for the sync controller's tests: a scratch database of the
// test server stands in for the local database, a second one for the shop
// behind the bridge file; a profile of a private settings manager keeps the
// last-transfer dates.

#include "db/BridgeController.h"
#include "db/BridgeDownload.h"
#include "db/BridgeProfile.h"
#include "db/BridgeUrlBase.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

#include "support/BridgeTestEnv.h"
#include "support/TestServer.h"

#include <QtCore/QTemporaryDir>

#include <memory>

namespace tb::test {

// The links of a download in parts from the bridge file at url, made as
// the controller makes them; packageSize in bytes.
inline tb::TBridgeDownloadRequest partsRequest(
    const QString& url, const QString& hash, int packageSize)
{
    using tb::TBridgeUrlBase;
    const auto link = [&](const QString& task) {
        return tb::GetBridgeUrlBase()
            .GenerateBridgeUrl(url, false)
            .AddTaskParam(task)
            .AddParam(QStringLiteral("package_size"), QString::number(packageSize))
            .AddHashParam(false, hash);
    };
    tb::TBridgeDownloadRequest request;
    request.GetLink = link(QStringLiteral("get_sql")).AddRandomParam().GetUrl();
    request.PartInfoLink = link(QStringLiteral("get_sql_file_part_info")).AddRandomParam().GetUrl();
    request.FragmentLinkTemplate = link(QStringLiteral("get_sql_file"))
                                       .AddParam(QStringLiteral("filename"), QStringLiteral("FNX"))
                                       .AddParam(QStringLiteral("position"), QStringLiteral("PSX"))
                                       .GetUrl()
                                       .replace(QStringLiteral("FNX"), QStringLiteral("%s"))
                                       .replace(QStringLiteral("PSX"), QStringLiteral("%d"));
    request.CancelLink = link(QStringLiteral("get_sql_cancel")).GetUrl();
    return request;
}

inline tb::TMySqlConnectOptions localCopyOptions(const QString& database)
{
    const ServerAddress a = testServer();
    tb::TMySqlConnectOptions o;
    o.unixSocket = a.socket;
    o.user = a.user;
    o.password = a.password;
    o.database = database;
    return o;
}

class LocalCopyHost : public tb::IBridgeControllerHost {
public:
    explicit LocalCopyHost(tb::TMySqlConnectOptions options) : options_(std::move(options))
    {
        qputenv("XDG_CONFIG_HOME", (dir_.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir_.path() + QStringLiteral("/data")).toUtf8());
        manager_ = TCustomManagerSettings::Create<TManagerSettings>();
        profile_ = manager_->AddConfigItem(QStringLiteral("shop"));
    }
    tb::TMySqlConnectOptions LocalCopyOptions() override { return options_; }
    TConfigItem* Profile() override { return profile_; }
    void setOptions(const tb::TMySqlConnectOptions& o) { options_ = o; }

private:
    QTemporaryDir dir_;
    tb::TMySqlConnectOptions options_;
    std::unique_ptr<TManagerSettings> manager_;
    TConfigItem* profile_ = nullptr;
};

inline TBridgeSettings bridgeSettings(const BridgeEnv& env, int blockSize = 512)
{
    TBridgeSettings s;
    s.BridgeURL = env.url;
    s.Login = env.login;
    s.Password = env.password;
    s.BlockSize = blockSize;
    s.AuthHash = TTbAuthHash::SHA256;
    return s;
}

inline TCloudSettings cloudSettings(const BridgeEnv& env, int blockSize = 512)
{
    TCloudSettings s;
    s.FCloudURL = env.cloudUrl;
    s.FLogin = env.login;
    s.FPassword = env.password;
    s.FBlockSize = blockSize;
    s.FAuthHash = TTbAuthHash::MD5;
    return s;
}

}  // namespace tb::test
