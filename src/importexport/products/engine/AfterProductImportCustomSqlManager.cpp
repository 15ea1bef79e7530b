/*
 * Supplies the product-specific names to the base class that runs stored SQL queries after an
 * import: one parameter name for each group of product ids, and the class name for the settings.
 */
#include "importexport/products/engine/AfterProductImportCustomSqlManager.h"

namespace tb {

namespace {

// The SQL tools name a parameter by its kind code, "." and its short name.
QString productParamName(const char* AShortName)
{
    // For example, "ImpAddProd" becomes "prod.ImpAddProd"; a stored query has to use exactly this
    // text.
    return QStringLiteral("prod.") + QLatin1String(AShortName);
}

}  // namespace

QString TAfterProductImportCustomSqlManager::GetInsertedIdsParamName() const
{
    return productParamName("ImpAddProd");
}

QString TAfterProductImportCustomSqlManager::GetUpdatedIdsParamName() const
{
    return productParamName("ImpModProd");
}

QString TAfterProductImportCustomSqlManager::GetImportedIdsParamName() const
{
    return productParamName("ImpProd");
}

QString TAfterProductImportCustomSqlManager::GetSkippedIdsParamName() const
{
    return productParamName("ImpSkipProd");
}

QString TAfterProductImportCustomSqlManager::SettingsClassName() const
{
    return QStringLiteral("TAfterProductImportCustomSqlManager");
}

}  // namespace tb
