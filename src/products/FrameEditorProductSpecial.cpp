/*
 * Builds the columns of two editable grids, one for special prices and one for quantity discounts,
 * and presets the customer group of the rows inserted in them. Both frames hand their own table
 * and field names to one shared column builder, after the base class has created its columns.
 * Inserting follows the same order: the base class adds the row, then the group's key is written
 * through the model. That key comes from the lookup registered in ProductCatalogServices, so
 * without a registered lookup a new row gets no preset.
 */
#include "products/FrameEditorProductSpecial.h"

#include "platform/grid/GridColumn.h"
#include "products/ProductCatalogServices.h"
#include "shopmodel/ModelEditDataProduct.h"
#include "ui/EditPropertyClasses.h"
#include "ui/HelperEditProp.h"

#include <exception>

namespace tb {

namespace {

const QString kIdCaption = QStringLiteral("ID");
const QString kCustomerGroupCaption = QStringLiteral("Customer Group");

// The columns both grids share after their id: customer group, then the
// further fields with their editors.
struct TColumn {
    QString Field;
    TEditPropertiesClass Properties;
};

// Creates the id column, then the group column, then AColumns in list order. Returns the group
// column, which is null when the grid made none.
TTbGridColumn* AddColumns(TConnectionInfoTbGrid& AGrid, const QString& ATable,
    const QString& AIdField, const QString& AGroupField, const QList<TColumn>& AColumns)
{
    if (TTbGridColumn* id =
            AGrid.CreateColumn(EditPropertiesClass<TTbIdEditProperties>(), AIdField, ATable, true))
        id->setCaption(kIdCaption);
    TTbGridColumn* group = AGrid.CreateColumn(
        ProductCatalogServices().CustomerGroupLookup, AGroupField, ATable, false);
    if (group)
        group->setCaption(kCustomerGroupCaption);
    for (const TColumn& column : AColumns)
        AGrid.CreateColumn(column.Properties, column.Field, ATable, false);
    return group;
}

// SetFieldValue is given a field but no row, so the callers must insert the new row before they
// call this.
void SetNewRowGroup(TSharedModelEditDataBase& AModel, const QString& AField)
{
    const QVariant group = FirstCustomerGroupId();
    // A null key is not written; the field then keeps what the insert left in it.
    if (!group.isNull())
        AModel.SetFieldValue(AField, group);
}

}  // namespace

// Builds a throwaway properties object from the lookup class just to reach its provider's list.
// The result is null when no lookup is registered, when it is not a lookup combo box, when the
// list is empty or when reading it throws. First means first in the provider's order, not the
// lowest id: keys 3, 1 give 3.
QVariant FirstCustomerGroupId()
{
    const TEditPropertiesClass lookup = ProductCatalogServices().CustomerGroupLookup;
    if (!lookup)
        return {};
    // Owned by this call alone; the key is returned by value, so it outlives the object.
    const std::unique_ptr<TTbEditProperties> properties = lookup();
    auto* combo = dynamic_cast<TTbHelperLookupComboBoxProperties*>(properties.get());
    if (!combo)
        return {};
    try {
        const QList<TLookupItem> items = combo->Provider().Items();
        return items.isEmpty() ? QVariant() : items.first().Key;
    } catch (const std::exception&) {
        // Without the list the row keeps no group; the user picks one.
        return {};
    }
}

TFrameEditorProductSpecial::TFrameEditorProductSpecial(
    TModelEditDataProductSpecial& AModel, QWidget* AParent)
    : TOCFrameEditorGridBase(AModel, AParent)
{
    setObjectName(QStringLiteral("FrameEditorProductSpecial"));
}

void TFrameEditorProductSpecial::CreateColumns()
{
    TOCFrameEditorGridBase::CreateColumns();
    FCustomerGroupCol = AddColumns(*FTbGrid, ci().tnProductSpecial(),
        ci().fnProductSpecial_ProductSpecialId(), ci().fnProductSpecial_CustomerGroupId(),
        {{ci().fnProductSpecial_Priority(),
             EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>()},
            {ci().fnProductSpecial_Price(), EditPropertiesClass<TTbPriceEditProperties>()},
            {ci().fnProductSpecial_DateStart(), EditPropertiesClass<TTbDateEditProperties>()},
            {ci().fnProductSpecial_DateEnd(), EditPropertiesClass<TTbDateEditProperties>()}});
}

void TFrameEditorProductSpecial::InsertRecord()
{
    TOCFrameEditorGridBase::InsertRecord();
    SetNewRowGroup(Model(), ci().fnProductSpecial_CustomerGroupId());
}

TFrameEditorProductDiscount::TFrameEditorProductDiscount(
    TModelEditDataProductDiscount& AModel, QWidget* AParent)
    : TOCFrameEditorGridBase(AModel, AParent)
{
    setObjectName(QStringLiteral("FrameEditorProductDiscount"));
}

void TFrameEditorProductDiscount::CreateColumns()
{
    TOCFrameEditorGridBase::CreateColumns();
    // Differs from the special prices' columns only by the quantity, which goes ahead of the
    // priority.
    FCustomerGroupCol = AddColumns(*FTbGrid, ci().tnProductDiscount(),
        ci().fnProductDiscount_ProductDiscountId(), ci().fnProductDiscount_CustomerGroupId(),
        {{ci().fnProductDiscount_Quantity(),
             EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>()},
            {ci().fnProductDiscount_Priority(),
                EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>()},
            {ci().fnProductDiscount_Price(), EditPropertiesClass<TTbPriceEditProperties>()},
            {ci().fnProductDiscount_DateStart(), EditPropertiesClass<TTbDateEditProperties>()},
            {ci().fnProductDiscount_DateEnd(), EditPropertiesClass<TTbDateEditProperties>()}});
}

void TFrameEditorProductDiscount::InsertRecord()
{
    TOCFrameEditorGridBase::InsertRecord();
    SetNewRowGroup(Model(), ci().fnProductDiscount_CustomerGroupId());
}

}  // namespace tb
