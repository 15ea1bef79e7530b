#pragma once
// The read models of attribute groups and attributes. Names are per
// language: a column "name" reads the current language's description,
// "name__langfield_id_<id>" that language's (groups from
// attribute_group_description "agd", attributes from attribute_description
// "ad"). The attribute model also offers the group's
// name in the current language as "attribute_group_name", and follows the
// selected groups through its external id, attribute_group_id. No widgets.
// Thread: main thread.

#include "model/OCModelGetDataBase.h"

namespace tb {

class TModelGetDataAttributeGroup : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetMainTableName() const override { return ci().tnAttributeGroup(); }
    QString GetIdFieldName() const override { return ci().fnAttributeGroup_AttributeGroupId(); }
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
};

class TModelGetDataAttribute : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetMainTableName() const override { return ci().tnAttribute(); }
    QString GetIdFieldName() const override { return ci().fnAttribute_AttributeId(); }
    QString GetExternalIdFieldName() const override { return ci().fnAttribute_AttributeGroupId(); }
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
};

}  // namespace tb
