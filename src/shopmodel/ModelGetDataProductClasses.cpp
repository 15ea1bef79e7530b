/*
 * Resolves the fields of length and weight classes by trying the class's description table in the
 * field's language first, and falls back to the base class when that gives a blank expression.
 */
#include "shopmodel/ModelGetDataProductClasses.h"

namespace tb {

QString TModelGetDataLengthClass::GetFieldExpression(
    TSelectSQLBuilder& ABuilder, const QString& AField)
{
    const QString expression = AddLanguageFieldJoin(ABuilder, AField,
        ci().tnLengthClassDescription(), QStringLiteral("lcd"),
        ci().fnLengthClassDescription_LengthClassId(), ci().fnLengthClassDescription_LanguageId());
    return expression.trimmed().isEmpty()
        ? TOCModelGetDataBase::GetFieldExpression(ABuilder, AField)
        : expression;
}

QString TModelGetDataWeightClass::GetFieldExpression(
    TSelectSQLBuilder& ABuilder, const QString& AField)
{
    const QString expression = AddLanguageFieldJoin(ABuilder, AField,
        ci().tnWeightClassDescription(), QStringLiteral("wcd"),
        ci().fnWeightClassDescription_WeightClassId(), ci().fnWeightClassDescription_LanguageId());
    // The fallback serves the fields that are no description text, such as the id.
    return expression.trimmed().isEmpty()
        ? TOCModelGetDataBase::GetFieldExpression(ABuilder, AField)
        : expression;
}

}  // namespace tb
