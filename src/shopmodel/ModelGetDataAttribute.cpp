/*
 * Turns the field names asked of the attribute and attribute group models into SQL expressions,
 * adding to the query builder the joins those expressions need. Both methods try the main table
 * first, then the description tables, and leave what remains to the base class. Table and column
 * names come from the connection info, so no name is spelled out here except the join aliases.
 */
#include "shopmodel/ModelGetDataAttribute.h"

#include "db/SelectSQLBuilder.h"
#include "model/ModelInterfaces.h"

namespace tb {

QString TModelGetDataAttributeGroup::GetFieldExpression(
    TSelectSQLBuilder& ABuilder, const QString& AField)
{
    // The id column exists in the description table too, so the main table must win before a join
    // is tried.
    if (IsMainTableField(AField))
        return ABuilder.mtf(AField);
    const QString expression =
        AddLanguageFieldJoin(ABuilder, AField, ci().tnAttributeGroupDescription(),
            QStringLiteral("agd"), ci().fnAttributeGroupDescription_AttributeGroupId(),
            ci().fnAttributeGroupDescription_LanguageId());
    // An empty expression means that no language join took the field, so the base class answers
    // for it.
    return expression.isEmpty() ? TOCModelGetDataBase::GetFieldExpression(ABuilder, AField)
                                : expression;
}

QString TModelGetDataAttribute::GetFieldExpression(
    TSelectSQLBuilder& ABuilder, const QString& AField)
{
    const TOCConnectionInfo& c = ci();
    if (IsMainTableField(AField))
        return ABuilder.mtf(AField);
    // With language 2 the condition reads "(main group id = agd group id) AND (agd language id =
    // 2)". The left join keeps an attribute whose group has no name in that language; its group
    // name is then NULL.
    if (AField == c.fnAttributeGroupDescription_NameDF()) {
        // The group's name in the current language ("-1" matches none).
        ABuilder.AddLeftJoin(c.tnAttributeGroupDescription(), QStringLiteral("agd"),
            QLatin1Char('(') + ABuilder.mtf(c.fnAttribute_AttributeGroupId())
                + QStringLiteral(" = ")
                + TSelectSQLBuilder::tf(
                    QStringLiteral("agd"), c.fnAttributeGroupDescription_AttributeGroupId())
                + QStringLiteral(") AND (")
                + TSelectSQLBuilder::tf(
                    QStringLiteral("agd"), c.fnAttributeGroupDescription_LanguageId())
                + QStringLiteral(" = ") + QString::number(c.CurrentLanguageId(-1))
                + QLatin1Char(')'));
        return TSelectSQLBuilder::tf(QStringLiteral("agd"), c.fnAttributeGroupDescription_Name());
    }
    // The attribute's own names use the alias "ad", so they can stand in one query beside the
    // group name from "agd".
    const QString expression =
        AddLanguageFieldJoin(ABuilder, AField, c.tnAttributeDescription(), QStringLiteral("ad"),
            c.fnAttributeDescription_AttributeId(), c.fnAttributeDescription_LanguageId());
    return expression.isEmpty() ? TOCModelGetDataBase::GetFieldExpression(ABuilder, AField)
                                : expression;
}

}  // namespace tb
