/*
 * Reads option value fields from the language-specific description join where it supplies them,
 * and otherwise through the base model.
 */
#include "shopmodel/ModelGetDataOptionValue.h"

#include "db/SelectSQLBuilder.h"

namespace tb {

QString TModelGetDataOptionValue::GetFieldExpression(
    TSelectSQLBuilder& ABuilder, const QString& AField)
{
    const QString expression = AddLanguageFieldJoin(ABuilder, AField,
        ci().tnOptionValueDescription(), QStringLiteral("ovd"),
        ci().fnOptionValueDescription_OptionValueId(), ci().fnOptionValueDescription_LanguageId());
    // A blank expression means the join did not supply this field.
    return expression.trimmed().isEmpty()
        ? TOCModelGetDataBase::GetFieldExpression(ABuilder, AField)
        : expression;
}

}  // namespace tb
