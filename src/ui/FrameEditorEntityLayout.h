#pragma once
// The "Design" tab of the product, category and information-page editors:
// the layout per store (every store plus the default store), over a model of
// the entity layout base, with the shop's layouts to choose from and "None"
// (0, no layout of its own) first.
// Thread: main thread.

#include "ui/EditorGridFrames.h"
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

// The layouts with "None" (layout 0) as the first choice.
class TTbLookupComboBoxPropertiesLayout
    : public TTbLookupComboBoxPropertiesOf<THelperEditPropLayout> {
public:
    static QString NoneText() { return QStringLiteral("None"); }
    QString displayText(const QVariant& AValue) const override;
    QWidget* createEditor(QWidget* AParent) const override;
};

class TFrameEditorEntityLayout : public TFrameEditorFixedGridBaseOpenCart {
    Q_OBJECT

public:
    // The columns only over a layout model (the entity layout base); any
    // other model keeps the bare grid.
    TFrameEditorEntityLayout(TSharedModelEditDataBase& AModel, QWidget* AParent);

protected:
    void CreateColumns() override;
};

}  // namespace tb
