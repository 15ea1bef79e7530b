/*
 * Resolves the columns of the attribute list: main table fields through the base class, the
 * group's name through the helper shared with the filter models, and other names through the
 * language join. The order of the tests decides which table a name shared by several tables is
 * read from.
 */
#include "shopmodel/ModelGetDataAttributeList.h"

#include "shopmodel/ModelGetDataFilter.h"

namespace tb {

QString TModelGetDataAttributeList::GetFieldExpression(
    TSelectSQLBuilder& ABuilder, const QString& AField)
{
    const TOCConnectionInfo& c = ci();
    if (IsMainTableField(AField))
        return TOCModelGetDataBase::GetFieldExpression(ABuilder, AField);
    if (AField == c.fnAttributeGroupDescription_NameDF())
        return AddGroupNameJoin(ABuilder, c, c.tnAttributeGroupDescription(), QStringLiteral("agd"),
            c.fnAttributeGroupDescription_AttributeGroupId(), c.fnAttribute_AttributeGroupId(),
            c.fnAttributeGroupDescription_LanguageId(), c.fnAttributeGroupDescription_Name());
    const QString joined =
        AddLanguageFieldJoin(ABuilder, AField, c.tnAttributeDescription(), QStringLiteral("ad"),
            c.fnAttributeDescription_AttributeId(), c.fnAttributeDescription_LanguageId());
    // A result of blanks counts as no join, as an empty one does, and sends the field to the base
    // class.
    return joined.trimmed().isEmpty() ? TOCModelGetDataBase::GetFieldExpression(ABuilder, AField)
                                      : joined;
}

}  // namespace tb
