/*
 * Builds a grid with the store name in one column and a layout lookup in the other. The lookup's
 * properties class gives key 0 its own entry: createEditor puts it at the top of the drop-down,
 * and displayText turns a stored 0 back into the same text.
 */
#include "ui/FrameEditorEntityLayout.h"

#include "model/OCConnectionInfo.h"
#include "platform/grid/GridColumn.h"
#include "shopmodel/ModelEditDataEntityLayout.h"
#include "shopmodel/ModelGetDataProductClasses.h"

#include <QtWidgets/QComboBox>

namespace tb {

std::unique_ptr<TSharedModelGetDataBase> THelperEditPropLayout::CreateSource()
{
    return std::make_unique<TModelGetDataLayout>(this);
}

QString TTbLookupComboBoxPropertiesLayout::displayText(const QVariant& AValue) const
{
    // Compared as text, so an integer 0 and a string "0" both match; a null value goes on to the
    // base class.
    if (!AValue.isNull() && AValue.isValid() && AValue.toString() == u"0")
        return NoneText();
    return TTbLookupComboBoxPropertiesOf::displayText(AValue);
}

QWidget* TTbLookupComboBoxPropertiesLayout::createEditor(QWidget* AParent) const
{
    QWidget* editor = TTbLookupComboBoxPropertiesOf::createEditor(AParent);
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->insertItem(0, NoneText(), 0);
    return editor;
}

TFrameEditorEntityLayout::TFrameEditorEntityLayout(
    TSharedModelEditDataBase& AModel, QWidget* AParent)
    : TFrameEditorFixedGridBaseOpenCart(AModel, AParent)
{
    setObjectName(QStringLiteral("FrameEditorEntityLayout"));
    CreateColumns();
}

void TFrameEditorEntityLayout::CreateColumns()
{
    auto* layouts = dynamic_cast<TModelEditDataEntityLayoutBase*>(FModel);
    if (layouts) {
        FTbGrid->CreateColumn(nullptr, ci().fnStore_Name(), ci().tnStore(), true);
        if (TTbGridColumn* layout =
                FTbGrid->CreateColumn(EditPropertiesClass<TTbLookupComboBoxPropertiesLayout>(),
                    layouts->LayoutField(), QString(), false)) {
            layout->setCaption(QStringLiteral("Layout"));
            layout->setImmediatePost(true);
        }
    }
    // Also reached when the model is not a layout model and no column was created.
    FinishColumns();
}

}  // namespace tb
