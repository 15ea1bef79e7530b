#pragma once
// The backup engine bound to a store connection of the shop: it runs on the
// store connection's MySQL session, knows the shop's product-related tables
// (with the connection's own table prefix) and appends a summary of the
// store (categories, products) to a text. The store connection must outlive
// the engine.
// Thread: the store connection's thread.

#include "automation/CustomBackupRestorer.h"
#include "automation/PlatformBackupConnection.h"

#include <memory>

namespace tb {

class TTbConnection;

namespace detail {
// Holds the engine's connection adapter, so that it exists before the engine.
struct TStoreBackupConnectionHolder {
    explicit TStoreBackupConnectionHolder(TTbConnection& AConnection);
    TTbConnection& FStoreConnection;
    std::unique_ptr<TPlatformBackupConnection> FBackupConnection;
};
}  // namespace detail

class TOCBackupRestorer : private detail::TStoreBackupConnectionHolder,
                          public TCustomBackupRestorer {
public:
    explicit TOCBackupRestorer(TTbConnection& AConnection);

    TTbConnection& StoreConnection() const { return FStoreConnection; }

    // rttProduct: the shop's product-related tables with the connection's
    // prefix (category_path where the shop has it); nothing without profile.
    QString GetRelatedTablesText(TRelatedTableType AType) const override;
    // Refreshes the schema (prefix corrected first) and appends
    // "Current database details:", "- N categories", "- N product(s)".
    void AddStoreInfo(QStringList& AList) override;
};

// The shop's product-related tables, one a line, with the prefix macro.
const QStringList& ProductRelatedTables();

}  // namespace tb
