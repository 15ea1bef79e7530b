#pragma once
// The current bridge profile of a test, handed to the bridge code in place
// of the settings manager's profiles while the object lives: the test
// bridge's login on an address of the test's choice, which the test may
// change meanwhile (as a connection wizard would). Header only; any thread
// may read the profile.

#include "db/BridgeProfile.h"
#include "support/BridgeTestEnv.h"

#include <QtCore/QMutex>

#include <memory>

namespace tb::test {

// A bridge address where nothing answers (a port just closed), without a
// scheme.
inline QString ClosedBridgeAddress()
{
    const LoopbackPeer peer(LoopbackPeer::Mode::Reset);
    return QStringLiteral("127.0.0.1:%1/bridge.php").arg(peer.port());
}

class CurrentBridgeProfile {
public:
    CurrentBridgeProfile(const BridgeEnv& AEnv, const QString& AAddress)
        : source_(std::make_shared<Source>())
    {
        source_->profile.Name = QStringLiteral("Shop");
        source_->profile.BridgeLogin = AEnv.login;
        source_->profile.BridgePassword = AEnv.password;
        source_->profile.BridgeAuthHash = QStringLiteral("SHA256");
        source_->profile.BridgeConnectionTimeout = 20;
        setAddress(AAddress);
        SetBridgeProfiles(source_);
    }
    ~CurrentBridgeProfile() { SetBridgeProfiles(nullptr); }
    CurrentBridgeProfile(const CurrentBridgeProfile&) = delete;
    CurrentBridgeProfile& operator=(const CurrentBridgeProfile&) = delete;

    void setAddress(const QString& AAddress)
    {
        QMutexLocker l(&source_->lock);
        source_->profile.BridgeAddress = AAddress;
    }

private:
    struct Source : IBridgeProfiles {
        TBridgeProfile Current() override
        {
            QMutexLocker l(&lock);
            return profile;
        }
        std::optional<TBridgeProfile> ByName(const QString& AName) override
        {
            const TBridgeProfile p = Current();
            return AName == p.Name ? std::optional(p) : std::nullopt;
        }
        void StoreCloudSessionKey(const QString&, const QString&) override { }
        QMutex lock;
        TBridgeProfile profile;
    };
    std::shared_ptr<Source> source_;
};

}  // namespace tb::test
