#pragma once
// The core's main connection: a store connection made by the connection
// controller without a profile and bound to the current one at every
// reconnect. Main thread.

#include "app/MainConnection.h"
#include "model/StoreConnection.h"

#include <memory>

namespace tb {
class TTbConnection;
}

namespace tb {

class TTbMainConnection final : public IMainConnection {
public:
    TTbMainConnection();
    ~TTbMainConnection() override;

    void BeginReconnect() override;
    void EndReconnect() override;
    bool IsReconnecting() const override;
    void ReinitFromConfigItem(const QString& AConfigItemName) override;
    void Connect() override;
    void Disconnect() override;
    bool Connected() const override;
    bool CorrectPrefixIfNeed() override;
    std::unique_ptr<tb::TMySqlResult> Query(const QString& ASql) override;
    qint64 Execute(const QString& ASql) override;
    void UpdateBridgeSettingsFromConfig() override;
    tb::IStoreConnection& StoreConnection() override { return *FStore; }
    QString ComponentName() const override { return QStringLiteral("TbCore.MainConnection"); }

    tb::TTbConnection& Connection() { return *FConnection; }

private:
    std::unique_ptr<tb::TTbConnection> FConnection;
    std::unique_ptr<tb::IStoreConnection> FStore;
};

}  // namespace tb
