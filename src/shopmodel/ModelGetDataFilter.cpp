/*
 * Resolves the columns of filters and filter groups and holds the group name join that the
 * attribute list uses as well. The field methods pass main table fields to the base class, then
 * try the language join; for a filter, the group's name comes after that. Each join is added to
 * the caller's builder, and the returned expression refers to its alias, so the two belong to the
 * same query.
 */
#include "shopmodel/ModelGetDataFilter.h"

#include "db/SelectSQLBuilder.h"
#include "model/ModelInterfaces.h"

namespace tb {

QString AddGroupNameJoin(TSelectSQLBuilder& ABuilder, const TOCConnectionInfo& AShop,
    const QString& ATable, const QString& AAlias, const QString& AGroupIdField,
    const QString& AMainGroupField, const QString& ALanguageField, const QString& ANameField)
{
    const int language = AShop.CurrentLanguageId(-1);
    // A left join keeps rows whose group has no description in the language; their group name is
    // NULL. The language test must stand in the join condition, since in a WHERE clause it would
    // drop those rows.
    ABuilder.AddLeftJoin(ATable, AAlias,
        QLatin1Char('(') + TSelectSQLBuilder::tf(AAlias, AGroupIdField) + QStringLiteral(" = ")
            + ABuilder.mtf(AMainGroupField) + QStringLiteral(" AND ")
            + TSelectSQLBuilder::tf(AAlias, ALanguageField) + QStringLiteral(" = ")
            + QString::number(language) + QLatin1Char(')'));
    return TSelectSQLBuilder::tf(AAlias, ANameField);
}

QString TModelGetDataFilter::GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField)
{
    const TOCConnectionInfo& c = ci();
    if (IsMainTableField(AField))
        return TOCModelGetDataBase::GetFieldExpression(ABuilder, AField);
    const QString joined = AddLanguageFieldJoin(ABuilder, AField, c.tnFilterDescription(),
        QStringLiteral("fd"), c.fnFilterDescription_FilterId(), c.fnFilterDescription_LanguageId());
    if (!joined.trimmed().isEmpty())
        return joined;
    // The filter's own names use "fd" and the group's "fgd", so both can be read in one query.
    if (AField == c.fnFilterGroupDescription_NameDF())
        return AddGroupNameJoin(ABuilder, c, c.tnFilterGroupDescription(), QStringLiteral("fgd"),
            c.fnFilterGroupDescription_FilterGroupId(), c.fnFilter_FilterGroupId(),
            c.fnFilterGroupDescription_LanguageId(), c.fnFilterGroupDescription_Name());
    return TOCModelGetDataBase::GetFieldExpression(ABuilder, AField);
}

QString TModelGetDataFilterGroup::GetFieldExpression(
    TSelectSQLBuilder& ABuilder, const QString& AField)
{
    const TOCConnectionInfo& c = ci();
    if (IsMainTableField(AField))
        return TOCModelGetDataBase::GetFieldExpression(ABuilder, AField);
    const QString joined =
        AddLanguageFieldJoin(ABuilder, AField, c.tnFilterGroupDescription(), QStringLiteral("fgd"),
            c.fnFilterGroupDescription_FilterGroupId(), c.fnFilterGroupDescription_LanguageId());
    // Here the group is the main table, so its names come through the language join and
    // AddGroupNameJoin is not needed.
    return joined.trimmed().isEmpty() ? TOCModelGetDataBase::GetFieldExpression(ABuilder, AField)
                                      : joined;
}

}  // namespace tb
