/*
 * Keeps the process's one profile source behind a mutex. Callers get a shared pointer, so a source
 * that is replaced lives on until its last user lets go.
 */
#include "db/BridgeProfile.h"

#include <QtCore/QMutex>

namespace tb {

namespace {

class EmptyProfiles : public IBridgeProfiles {
public:
    TBridgeProfile Current() override { return {}; }
    std::optional<TBridgeProfile> ByName(const QString&) override { return std::nullopt; }
    void StoreCloudSessionKey(const QString&, const QString&) override { }
};

QMutex gLock;
std::shared_ptr<IBridgeProfiles>& source()
{
    static std::shared_ptr<IBridgeProfiles> s = std::make_shared<EmptyProfiles>();
    return s;
}

}  // namespace

void SetBridgeProfiles(std::shared_ptr<IBridgeProfiles> profiles)
{
    QMutexLocker lock(&gLock);
    // Null puts the empty source back, so BridgeProfiles has one to return.
    source() = profiles ? std::move(profiles) : std::make_shared<EmptyProfiles>();
}

std::shared_ptr<IBridgeProfiles> BridgeProfiles()
{
    QMutexLocker lock(&gLock);
    return source();
}

}  // namespace tb
