#include "automation/OCBackupRestorer.h"

#include "db/TbConnection.h"
#include "foundation/LogFacade.h"

namespace tb {

namespace detail {

TStoreBackupConnectionHolder::TStoreBackupConnectionHolder(TTbConnection& AConnection)
    : FStoreConnection(AConnection),
      FBackupConnection(std::make_unique<TPlatformBackupConnection>(AConnection.Connection()))
{
}

}  // namespace detail

const QStringList& ProductRelatedTables()
{
    // Built at the first call and shared from then on; GetRelatedTablesText extends a copy of it.
    static const QStringList tables = [] {
        QStringList list;
        for (const char* name : {"product", "product_attribute", "product_description",
                 "product_discount", "product_image", "product_option", "product_option_value",
                 "product_related", "product_reward", "product_special", "product_tag",
                 "product_to_category", "product_to_download", "product_to_layout",
                 "product_to_store", "manufacturer", "category", "category_description",
                 "category_to_store", "weight_class", "weight_class_description", "tax_rule",
                 "tax_class", "tax_rate", "option", "option_description", "option_value",
                 "option_value_description", "language", "layout", "length_class",
                 "length_class_description", "store", "stock_status", "url_alias", "attribute",
                 "attribute_description", "attribute_group", "attribute_group_description"})
            list << QStringLiteral("/*PREFIX*/") + QString::fromLatin1(name);
        return list;
    }();
    return tables;
}

// Bases are built in the order of their declaration, so the adapter exists when its pointer goes
// to the engine, and it is destroyed after the engine. Swapping the bases would break both.
TOCBackupRestorer::TOCBackupRestorer(TTbConnection& AConnection)
    : detail::TStoreBackupConnectionHolder(AConnection),
      TCustomBackupRestorer(FBackupConnection.get())
{
}

QString TOCBackupRestorer::GetRelatedTablesText(TRelatedTableType AType) const
{
    if (!FStoreConnection.ConfigItem() || AType != rttProduct)
        return {};
    QStringList lines = ProductRelatedTables();
    // category_path came with the shop release that nests categories by path
    if (FStoreConnection.DatabaseInfo().TableExist(QStringLiteral("category_path"), true))
        lines << QStringLiteral("/*PREFIX*/category_path");
    // With the prefix "shop_" the first line becomes "shop_product".
    return FStoreConnection.NormalizeSQLTableNames(lines.join(QStringLiteral("\r\n")));
}

void TOCBackupRestorer::AddStoreInfo(QStringList& AList)
{
    int products = 0;
    int categories = 0;
    try {
        // Comes before the counts because their queries depend on the prefix and schema
        // information it refreshes.
        FStoreConnection.RefreshDatabaseInfo(true);
        products = FStoreConnection
                       .GetSQLResult(QStringLiteral("SELECT COUNT(*) FROM /*PREFIX*/product;"), 0)
                       .toInt();
        categories =
            FStoreConnection
                .GetSQLResult(QStringLiteral("SELECT COUNT(*) FROM /*PREFIX*/category;"), 0)
                .toInt();
    } catch (const std::exception& e) {
        // A failure of either count resets both, so a real number is not shown beside a missing
        // one. The lines are still appended, with zeros.
        LogException(e, QStringLiteral("TOCBackupRestorer.AddStoreInfo()"));
        products = 0;
        categories = 0;
    }
    AList << QStringLiteral("Current database details:")
          << QStringLiteral("- %1 categories").arg(categories)
          << QStringLiteral("- %1 product(s)").arg(products);
}

}  // namespace tb
