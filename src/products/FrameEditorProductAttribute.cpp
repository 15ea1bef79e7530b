#include "products/FrameEditorProductAttribute.h"

#include "model/ModelInterfaces.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "products/ModelEditDataProduct.h"
#include "shopmodel/ModelGetDataFilter.h"
#include "ui/EditPropertyClasses.h"

namespace tb {

namespace {

// The shop's attributes with their name and their group's name in the
// current store language.
class TAttributeListModel : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetMainTableName() const override { return ci().tnAttribute(); }
    QString GetIdFieldName() const override { return ci().fnAttribute_AttributeId(); }
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override
    {
        const TOCConnectionInfo& c = ci();
        if (IsMainTableField(AField))
            return TOCModelGetDataBase::GetFieldExpression(ABuilder, AField);
        if (AField == c.fnAttributeGroupDescription_NameDF())
            return AddGroupNameJoin(ABuilder, c, c.tnAttributeGroupDescription(),
                QStringLiteral("agd"), c.fnAttributeGroupDescription_AttributeGroupId(),
                c.fnAttribute_AttributeGroupId(), c.fnAttributeGroupDescription_LanguageId(),
                c.fnAttributeGroupDescription_Name());
        const QString joined =
            AddLanguageFieldJoin(ABuilder, AField, c.tnAttributeDescription(), QStringLiteral("ad"),
                c.fnAttributeDescription_AttributeId(), c.fnAttributeDescription_LanguageId());
        return joined.trimmed().isEmpty()
            ? TOCModelGetDataBase::GetFieldExpression(ABuilder, AField)
            : joined;
    }
};

}  // namespace

TFrameEditorProductAttribute::TFrameEditorProductAttribute(
    TModelEditDataProductAttribute& AModel, QWidget* AParent)
    : TFrameEditorProductQuickAddBase(AModel, AParent)
{
    setObjectName(QStringLiteral("FrameEditorProductAttribute"));
}

std::unique_ptr<TOCModelGetDataBase> TFrameEditorProductAttribute::CreateAvailableModel()
{
    return std::make_unique<TAttributeListModel>(this);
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
    TTbGridColumn* attribute =
        FTbGrid->CreateColumn(EditPropertiesClass<TTbDisplayTextProperties>(),
            c.fnProductAttribute_AttributeId(), c.tnProductAttribute(), true);
    if (attribute) {
        if (auto* names = dynamic_cast<TTbDisplayTextProperties*>(attribute->properties()))
            names->SetDisplayText([this](const QVariant& AId) { return AvailName(AId.toInt()); });
    }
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
