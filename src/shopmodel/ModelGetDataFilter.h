#pragma once
// The read models of the shop's filters (each a value of a filter group,
// OpenCart's layered navigation) and filter groups, with their names in
// the current store language; a filter also answers its group's name as
// "filter_group_name".
// Thread: main thread.

#include "model/OCModelGetDataBase.h"

namespace tb {

class TModelGetDataFilter : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetMainTableName() const override { return ci().tnFilter(); }
    QString GetIdFieldName() const override { return ci().fnFilter_FilterId(); }
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
};

class TModelGetDataFilterGroup : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetMainTableName() const override { return ci().tnFilterGroup(); }
    QString GetIdFieldName() const override { return ci().fnFilterGroup_FilterGroupId(); }
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
};

// For a read model whose rows belong to groups: joins the group's
// description row of the current store language (-1 when there is none)
// as AAlias, on AAlias.AGroupIdField = the main table's AMainGroupField,
// and returns the expression of its name column.
QString AddGroupNameJoin(TSelectSQLBuilder& ABuilder, const TOCConnectionInfo& AShop,
    const QString& ATable, const QString& AAlias, const QString& AGroupIdField,
    const QString& AMainGroupField, const QString& ALanguageField, const QString& ANameField);

}  // namespace tb
