#pragma once
// A store connection of the database layer as the model layer sees it.

#include "db/TbConnection.h"
#include "model/StoreConnection.h"

namespace tbmodel {

class TbStoreConnection final : public tb::IStoreConnection {
public:
    explicit TbStoreConnection(tb::TTbConnection& AConnection) : FConnection(AConnection) { }
    tb::TMySqlConnection& Connection() override { return FConnection.Connection(); }
    tb::TDatabaseInfo& DatabaseInfo() override { return FConnection.DatabaseInfo(); }
    TConfigItem* Profile() const override { return FConnection.ConfigItem(); }
    bool IsReconnecting() const override { return FConnection.IsReconnecting(); }

private:
    tb::TTbConnection& FConnection;
};

}  // namespace tbmodel
