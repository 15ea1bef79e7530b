#pragma once
// The cloud connector's session key of each connection profile, with the time
// it was obtained, so that file tasks can use it without asking the connector
// each time and renew it when it is refused (code 26).
//
// Threads: any; every operation takes the cache's re-entrant lock, and
// UpdateSessionKey holds it across the renewal so that two threads never
// renew the same key at once.

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QRecursiveMutex>
#include <QtCore/QString>

#include <functional>

namespace tb {

struct TSessionKey {
    QString FSessionKey;
    QDateTime FLastUpdate;
    // A key taken from the profile: dated 60 minutes back, so it counts as expired.
    static TSessionKey Create(const QString& key, const QDateTime& now);
};

class TBridgeSessionKey {
public:
    // A key at most this old is used without renewal.
    static constexpr qint64 FreshSeconds = 10 * 60;

    QString GetSessionKey(const QString& profileName);
    QString UpdateSessionKey(const QString& profileName);
    void UpdateCachedSessionKey(const QString& profileName, const QString& key);
    void ClearCachedSessionKey(const QString& profileName);

    // For tests: the clock and the renewal (default: the bridge client's
    // RenewBridgeConnectorSessionKey for the profile).
    void SetClock(std::function<QDateTime()> clock);
    void SetRenewal(std::function<QString(const QString& profileName)> renew);
    void Clear();

private:
    QDateTime Now() const;
    QRecursiveMutex FUpdateKeyCS;
    QHash<QString, TSessionKey> FSessionKeys;
    std::function<QDateTime()> clock_;
    std::function<QString(const QString&)> renew_;
};

TBridgeSessionKey& GetBridgeSessionKey();

}  // namespace tb
