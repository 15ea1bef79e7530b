#include "products/FrameEditorProductAttribute.h"

#include "model/ModelInterfaces.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "products/HelperEditPropAttribute.h"
#include "shopmodel/ModelEditDataProduct.h"
#include "shopmodel/ModelGetDataAttributeList.h"
#include "ui/EditPropertyClasses.h"

namespace tb {

TFrameEditorProductAttribute::TFrameEditorProductAttribute(
    TModelEditDataProductAttribute& AModel, QWidget* AParent)
    : TFrameEditorProductQuickAddBase(AModel, AParent)
{
    setObjectName(QStringLiteral("FrameEditorProductAttribute"));
}

std::unique_ptr<TOCModelGetDataBase> TFrameEditorProductAttribute::CreateAvailableModel()
{
    return std::make_unique<TModelGetDataAttributeList>(this);
}

TFrameEditorProductQuickAddBase::TAvailFields TFrameEditorProductAttribute::AvailFields() const
{
    return {ci().fnAttribute_AttributeId(), ci().fnAttribute_AttributeGroupId(),
        ci().fnAttributeDescription_Name(), ci().fnAttributeGroupDescription_NameDF()};
}

void TFrameEditorProductAttribute::CreateColumns()
{
    TFrameEditorProductQuickAddBase::CreateColumns();
    const TOCConnectionInfo& c = ci();
    TTbGridDBTableView* view = FTbGrid->GridView();
    TTbGridColumn* group = FTbGrid->CreateColumn(EditPropertiesClass<TTbShopTextProperties>(),
        c.fnAttributeGroupDescription_NameDF(), true, QStringLiteral("Attribute Group"));
    // The attribute is picked from the shop's attributes, grouped.
    FTbGrid->CreateColumn(EditPropertiesClass<TTbPopupEditPropertiesAttribute>(),
        c.fnProductAttribute_AttributeId(), c.tnProductAttribute(), false);
    if (IStoreLanguages* sl = c.sl()) {
        const QString caption = c.FieldCaption(c.fnProductAttribute_Text(), c.tnProductAttribute());
        for (sl->First(); !sl->GetEof(); sl->Next()) {
            FTbGrid->CreateColumn(EditPropertiesClass<TTbMemoEditProperties>(),
                sl->CreateFieldName(c.fnProductAttribute_Text(), sl->GetId()), false,
                caption + QStringLiteral(" (") + sl->GetLanguageName() + QLatin1Char(')'));
        }
        sl->First();
    }
    if (group)
        view->SetSortOrder(group, TGridSortOrder::Ascending);
}

void TFrameEditorProductAttribute::FillNewRow(const TAvailItem& AItem)
{
    const TOCConnectionInfo& c = ci();
    FModel->SetFieldValue(c.fnAttributeGroupDescription_NameDF(), AItem.Group);
    IStoreLanguages* sl = c.sl();
    if (!sl)
        return;
    for (sl->First(); !sl->GetEof(); sl->Next())
        FModel->SetFieldValue(
            sl->CreateFieldName(c.fnProductAttribute_Text(), sl->GetId()), QStringLiteral(" "));
    sl->First();
}

}  // namespace tb
