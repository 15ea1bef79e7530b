#pragma once
// The lookups of layouts, length classes and weight classes: the lookup
// providers (one per connection) over their read models and the edit
// properties of the product editor's Data rows and of the Design tab's
// layout column. Length and weight classes are listed by their title in the
// current store language; the layout list offers "None" (0, no layout of its
// own) first.
// Thread: main thread.

#include "shopmodel/ModelGetDataProductClasses.h"
#include "ui/HelperEditProp.h"

namespace tb {

class THelperEditPropLayout : public THelperEditPropLookupComboBaseOpenCart {
public:
    using THelperEditPropLookupComboBaseOpenCart::THelperEditPropLookupComboBaseOpenCart;
    QString ClassName() const override { return QStringLiteral("THelperEditPropLayout"); }
    QString KeyFieldName() const override { return ci().fnLayout_LayoutId(); }
    QString ListFieldName() const override { return ci().fnLayout_Name(); }

protected:
    std::unique_ptr<TSharedModelGetDataBase> CreateSource() override;
};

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

// The layouts with "None" (layout 0) as the first choice.
class TTbLookupComboBoxPropertiesLayout
    : public TTbLookupComboBoxPropertiesOf<THelperEditPropLayout> {
public:
    static QString NoneText() { return QStringLiteral("None"); }
    QString displayText(const QVariant& AValue) const override;
    QWidget* createEditor(QWidget* AParent) const override;
};

using TTbLookupComboBoxPropertiesLengthClass =
    TTbLookupComboBoxPropertiesOf<THelperEditPropLengthClass>;
using TTbLookupComboBoxPropertiesWeightClass =
    TTbLookupComboBoxPropertiesOf<THelperEditPropWeightClass>;

}  // namespace tb
