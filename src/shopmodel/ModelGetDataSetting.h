#pragma once
// The shop's own configuration as the program reads it: the key/value rows
// of its `setting` table (the default store has id 0), looked up by store
// and key through a hash over the loaded rows, and the per-connection
// object that answers the default customer group. The table's group
// column is named `code` in the shops we support; the connection
// information's name for it says so.
// Thread: main thread.

#include "model/ConnectionInfoComponent.h"
#include "model/OCModelGetDataBase.h"

#include <memory>
#include <optional>

namespace tb {

class TModelGetDataSetting : public TOCModelGetDataBase {
public:
    explicit TModelGetDataSetting(QObject* AOwner = nullptr);

    // The model of the current shop connection, loaded on first use.
    static TModelGetDataSetting& GetInstance(const QObject* AOwner = nullptr);

    // The value of the key for store 0; empty when there is no such row.
    QString GetSettingValue(const QString& AKey);
    QString GetSettingValue(int AStoreId, const QString& AKey);

protected:
    QString GetMainTableName() const override;
    QString GetIdFieldName() const override;
    void AfterRefreshQuery() override;

private:
    bool FHashBuilt = false;
};

class TOCCartSettings : public TOCComponent {
public:
    explicit TOCCartSettings(QObject* AOwner = nullptr);
    static TOCCartSettings& GetInstance(const QObject* AOwner = nullptr);

    // "config_customer_group_id" of store 0; 0 when missing or not a number.
    int DefaultCustomerGroupID() const;
    // A key as the storefront of the store the program works on reads it:
    // that store's row, else the default store's; empty when neither has it.
    QString StoreSettingValue(const QString& AKey) const;
    // The same as a whole number; empty when missing or not a number.
    std::optional<int> StoreSettingInt(const QString& AKey) const;
    TModelGetDataSetting& Model() const { return *FModel; }

private:
    std::unique_ptr<TModelGetDataSetting> FModel;
};

}  // namespace tb
