#pragma once
// What the core needs of its main store connection: the reconnect bracket,
// binding to a profile, connect and disconnect, the shop-table check, reads
// with "/*PREFIX*/" expanded, the connection as the model layer sees it, and
// a name for the log when it breaks. TTbMainConnection implements it over
// the store connection. Main thread.

#include <QtCore/QString>

#include <memory>

namespace tb {
class IStoreConnection;
class TMySqlResult;

class IMainConnection {
public:
    virtual ~IMainConnection() = default;
    virtual void BeginReconnect() = 0;
    virtual void EndReconnect() = 0;
    virtual bool IsReconnecting() const = 0;
    virtual void ReinitFromConfigItem(const QString& AConfigItemName) = 0;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;
    // False when the database holds no shop tables.
    virtual bool CorrectPrefixIfNeed() = 0;
    virtual std::unique_ptr<tb::TMySqlResult> Query(const QString& ASql) = 0;
    virtual qint64 Execute(const QString& ASql) = 0;
    // The profile's bridge or cloud client settings read again (no reconnect).
    virtual void UpdateBridgeSettingsFromConfig() { }
    // The open connection for the shop's connection information and models.
    virtual tb::IStoreConnection& StoreConnection() = 0;
    virtual QString ComponentName() const = 0;
};

}  // namespace tb
