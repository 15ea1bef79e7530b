/*
 * Adds the language handling of two lookups: stock statuses are narrowed by a WHERE condition,
 * options get their names through a join. The difference follows the tables, as a status row
 * carries its own language id while an option's names lie in a separate description table.
 */
#include "shopmodel/ModelGetDataCatalogLookups.h"

#include "db/SelectSQLBuilder.h"
#include "model/ModelInterfaces.h"

namespace tb {

void TModelGetDataStockStatus::DoBeforeBuildSQL(
    TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType)
{
    TOCModelGetDataBase::DoBeforeBuildSQL(ABuilder, ABuildSQLType);
    // One row per status: the current language's.
    ABuilder.AddWhereCondition(ABuilder.mtf(ci().fnStockStatus_LanguageId()) + QStringLiteral(" = ")
        + QString::number(ci().CurrentLanguageId(0)));
}

QString TModelGetDataOption::GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField)
{
    if (IsMainTableField(AField))
        return ABuilder.mtf(AField);
    // Reached only for fields outside the option table, so reading plain option columns adds no
    // join here.
    const QString expression =
        AddLanguageFieldJoin(ABuilder, AField, ci().tnOptionDescription(), QStringLiteral("od"),
            ci().fnOptionDescription_OptionId(), ci().fnOptionDescription_LanguageId());
    return expression.isEmpty() ? TOCModelGetDataBase::GetFieldExpression(ABuilder, AField)
                                : expression;
}

}  // namespace tb
