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
#include "shopmodel/CatalogEntityKinds.h"

namespace tb {

// The entity kinds of attribute groups and attributes.
inline constexpr int kEntityChangeAttributeGroup = 113;
inline constexpr int kEntityChangeAttributeGroups = 114;
inline constexpr int kEntityChangeAttribute = 117;
inline constexpr int kEntityChangeAttributes = 118;
// The right that guards both editors.
inline constexpr int kAttributeRight = 108;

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
