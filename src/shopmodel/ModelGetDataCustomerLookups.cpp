/*
 * Supplies the computed columns of the customer group model and the fixed queries that load
 * countries and zones into an operator given by the caller. The default group comes from the cart
 * settings and goes into the SQL as a number, so the comparison is done by the database.
 */
#include "shopmodel/ModelGetDataCustomerLookups.h"

#include "db/DataOperator.h"
#include "db/SelectSQLBuilder.h"
#include "model/ModelInterfaces.h"
#include "shopmodel/ModelGetDataSetting.h"

namespace tb {

QString TModelGetDataCustomerGroup::GetFieldExpression(
    TSelectSQLBuilder& ABuilder, const QString& AField)
{
    if (AField == ci().dfCustomerGroup_IsDefault()) {
        const int group = TOCCartSettings::GetInstance(this).DefaultCustomerGroupID();
        // MySQL yields 1 or 0 for a comparison: with default group 3, the row of group 3 reads 1
        // and the others 0.
        return ABuilder.mtf(ci().fnCustomerGroup_CustomerGroupId()) + QStringLiteral(" = ")
            + QString::number(group);
    }
    const QString expression =
        AddLanguageFieldJoin(ABuilder, AField, ci().tnCustomerGroupDescription(),
            QStringLiteral("cgd"), ci().fnCustomerGroupDescription_CustomerGroupId(),
            ci().fnCustomerGroupDescription_LanguageId());
    return expression.isEmpty() ? TOCModelGetDataBase::GetFieldExpression(ABuilder, AField)
                                : expression;
}

void OpenCountries(TDataOperator& AOperator)
{
    AOperator.Activate(
        QStringLiteral("SELECT country_id, name, iso_code_2 FROM `/*PREFIX*/country`"));
}

void OpenZones(TDataOperator& AOperator, int ACountryId)
{
    // The country id is an int, so the text put into the SQL can only be a number.
    AOperator.Activate(QStringLiteral("SELECT zone_id, country_id, code, name FROM "
                                      "`/*PREFIX*/zone` WHERE country_id = %1")
                           .arg(ACountryId));
}

}  // namespace tb
