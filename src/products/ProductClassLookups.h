#pragma once
// The lookups of length classes and weight classes: the lookup providers
// (one per connection) over their read models and the edit properties of the
// product editor's Data rows, listed by their title in the current store
// language.
// Thread: main thread.

#include "shopmodel/ModelGetDataProductClasses.h"
#include "ui/HelperEditProp.h"

namespace tb {

class THelperEditPropLengthClass : public THelperEditPropLookupComboBaseOpenCart {
public:
    using THelperEditPropLookupComboBaseOpenCart::THelperEditPropLookupComboBaseOpenCart;
    QString ClassName() const override { return QStringLiteral("THelperEditPropLengthClass"); }
    QString KeyFieldName() const override { return ci().fnLengthClass_LengthClassId(); }
    // The title in the current store language.
    QString ListFieldName() const override;

protected:
    std::unique_ptr<TSharedModelGetDataBase> CreateSource() override;
};

class THelperEditPropWeightClass : public THelperEditPropLookupComboBaseOpenCart {
public:
    using THelperEditPropLookupComboBaseOpenCart::THelperEditPropLookupComboBaseOpenCart;
    QString ClassName() const override { return QStringLiteral("THelperEditPropWeightClass"); }
    QString KeyFieldName() const override { return ci().fnWeightClass_WeightClassId(); }
    QString ListFieldName() const override;

protected:
    std::unique_ptr<TSharedModelGetDataBase> CreateSource() override;
};

using TTbLookupComboBoxPropertiesLengthClass =
    TTbLookupComboBoxPropertiesOf<THelperEditPropLengthClass>;
using TTbLookupComboBoxPropertiesWeightClass =
    TTbLookupComboBoxPropertiesOf<THelperEditPropWeightClass>;

}  // namespace tb
