#pragma once
// The drop-down lookup of attribute groups: it lists the groups by their
// name in the current language and is read again when groups are posted
// (113) or imported (114). Thread: main thread.

#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelGetDataAttribute.h"
#include "ui/HelperEditProp.h"

namespace tb {

class THelperEditPropAttributeGroup : public THelperEditPropLookupComboBaseOpenCart {
public:
    using THelperEditPropLookupComboBaseOpenCart::THelperEditPropLookupComboBaseOpenCart;
    QString ClassName() const override { return QStringLiteral("THelperEditPropAttributeGroup"); }
    QString KeyFieldName() const override { return ci().fnAttributeGroup_AttributeGroupId(); }
    // The name in the current language.
    QString ListFieldName() const override;

protected:
    std::unique_ptr<TSharedModelGetDataBase> CreateSource() override
    {
        return std::make_unique<TModelGetDataAttributeGroup>(this);
    }
    TEntityChanges GetEntityChanges() const override
    {
        return {kEntityChangeAttributeGroup, kEntityChangeAttributeGroups};
    }
};

using TTbLookupComboBoxPropertiesAttributeGroup =
    TTbLookupComboBoxPropertiesOf<THelperEditPropAttributeGroup>;

}  // namespace tb
