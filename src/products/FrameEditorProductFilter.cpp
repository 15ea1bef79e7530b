/*
 * Supplies the filter-specific parts of the shared quick-add tab: the model of filters on offer,
 * the fields that carry its ids and names, the grid columns, and the values for a newly added row.
 * The base class drives these hooks, and the fields named by AvailFields come back to FillNewRow
 * as a TAvailItem.
 */
#include "products/FrameEditorProductFilter.h"

#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "shopmodel/ModelEditDataProduct.h"
#include "shopmodel/ModelGetDataFilter.h"
#include "ui/EditPropertyClasses.h"

namespace tb {

TFrameEditorProductFilter::TFrameEditorProductFilter(
    TModelEditDataProductFilter& AModel, QWidget* AParent)
    : TFrameEditorProductQuickAddBase(AModel, AParent)
{
    setObjectName(QStringLiteral("FrameEditorProductFilter"));
}

std::unique_ptr<TOCModelGetDataBase> TFrameEditorProductFilter::CreateAvailableModel()
{
    return std::make_unique<TModelGetDataFilter>(this);
}

TFrameEditorProductQuickAddBase::TAvailFields TFrameEditorProductFilter::AvailFields() const
{
    return {ci().fnFilter_FilterId(), ci().fnFilter_FilterGroupId(),
        ci().fnFilterDescription_Name(), ci().fnFilterGroupDescription_NameDF()};
}

void TFrameEditorProductFilter::CreateColumns()
{
    TFrameEditorProductQuickAddBase::CreateColumns();
    const TOCConnectionInfo& c = ci();
    TTbGridDBTableView* view = FTbGrid->GridView();
    // The id column is created but kept out of sight. CreateColumn can return null, so this column
    // and the group column are checked before use.
    if (TTbGridColumn* id = FTbGrid->CreateColumn(
            nullptr, c.fnProductFilter_FilterId(), true, QStringLiteral("ID")))
        view->SetColumnVisible(id, false);
    TTbGridColumn* group = FTbGrid->CreateColumn(EditPropertiesClass<TTbShopTextProperties>(),
        c.fnFilterGroupDescription_NameDF(), true, QStringLiteral("Filter Group"));
    FTbGrid->CreateColumn(EditPropertiesClass<TTbShopTextProperties>(),
        c.fnFilterDescription_Name(), c.tnFilterDescription(), true);
    if (group)
        view->SetSortOrder(group, TGridSortOrder::Ascending);
}

// Copies the texts along with the group id, because the grid shows and sorts by name fields that a
// row added by hand would otherwise leave empty.
void TFrameEditorProductFilter::FillNewRow(const TAvailItem& AItem)
{
    const TOCConnectionInfo& c = ci();
    FModel->SetFieldValue(c.fnFilterGroupDescription_FilterGroupId(), AItem.GroupId);
    FModel->SetFieldValue(c.fnFilterDescription_Name(), AItem.Name);
    FModel->SetFieldValue(c.fnFilterGroupDescription_NameDF(), AItem.Group);
}

}  // namespace tb
