/*
 * Keeps one session key per profile name in a single in-memory table shared by all callers.
 * GetSessionKey hands out the cached key however old it is, and falls back to the one stored in
 * the profile. UpdateSessionKey is the call that checks the age and renews. Nothing here writes a
 * key back to the profile.
 */
#include "db/BridgeSessionKey.h"

#include "db/BridgeLog.h"
#include "db/BridgeProfile.h"
#include "db/PHPBridge.h"

namespace tb {

TSessionKey TSessionKey::Create(const QString& key, const QDateTime& now)
{
    return {key, now.addSecs(-60 * 60)};
}

TBridgeSessionKey& GetBridgeSessionKey()
{
    static TBridgeSessionKey instance;
    return instance;
}

QDateTime TBridgeSessionKey::Now() const
{
    return clock_ ? clock_() : QDateTime::currentDateTime();
}

void TBridgeSessionKey::SetClock(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&FUpdateKeyCS);
    clock_ = std::move(clock);
}

void TBridgeSessionKey::SetRenewal(std::function<QString(const QString&)> renew)
{
    QMutexLocker lock(&FUpdateKeyCS);
    renew_ = std::move(renew);
}

void TBridgeSessionKey::Clear()
{
    QMutexLocker lock(&FUpdateKeyCS);
    FSessionKeys.clear();
}

QString TBridgeSessionKey::GetSessionKey(const QString& profileName)
{
    QMutexLocker lock(&FUpdateKeyCS);
    if (const auto it = FSessionKeys.constFind(profileName); it != FSessionKeys.constEnd())
        return it->FSessionKey;
    const auto profile = BridgeProfiles()->ByName(profileName);
    if (!profile || profile->CloudSessionKey.isEmpty())
        return {};
    FSessionKeys.insert(profileName, TSessionKey::Create(profile->CloudSessionKey, Now()));
    return profile->CloudSessionKey;
}

QString TBridgeSessionKey::UpdateSessionKey(const QString& profileName)
{
    QMutexLocker lock(&FUpdateKeyCS);
    try {
        const QDateTime now = Now();
        // A thread that waited on the lock finds the key another one just stored and returns it
        // here. A key stored at 12:00:00 is still returned at 12:10:00 and renewed at 12:10:01.
        if (const auto it = FSessionKeys.constFind(profileName);
            it != FSessionKeys.constEnd() && it->FLastUpdate.secsTo(now) <= FreshSeconds)
            return it->FSessionKey;
        const QString key =
            renew_ ? renew_(profileName) : TGetPostPhp::RenewBridgeConnectorSessionKey(profileName);
        // An empty result leaves the old entry in place. The clock is read again because the
        // renewal may have taken a while.
        if (!key.isEmpty())
            FSessionKeys.insert(profileName, {key, Now()});
        return key;
    } catch (const std::exception& e) {
        BridgeLogException(
            QStringLiteral("TBridgeSessionKey.UpdateSessionKey"), QString::fromUtf8(e.what()));
        return {};
    }
}

void TBridgeSessionKey::UpdateCachedSessionKey(const QString& profileName, const QString& key)
{
    if (key.isEmpty())
        return;
    QMutexLocker lock(&FUpdateKeyCS);
    FSessionKeys.insert(profileName, {key, Now()});
}

void TBridgeSessionKey::ClearCachedSessionKey(const QString& profileName)
{
    QMutexLocker lock(&FUpdateKeyCS);
    // Without the entry, the next UpdateSessionKey renews even within the ten minutes, and the
    // next GetSessionKey goes back to the profile.
    FSessionKeys.remove(profileName);
}

}  // namespace tb
