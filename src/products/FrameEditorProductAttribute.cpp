/*
 * Supplies the quick-add base class with what is particular to attributes: the source list and its
 * fields, a group column, one text column per store language and the values of a new row.
 * CreateColumns ties the grid model's change signal to ShowPickedGroups, which writes the group of
 * a newly picked attribute into the same row. FieldsAreFilledCorrectly leaves its message and row
 * in FError and FErrorRow, and SetFocusForFieldWithError reads them, so the check has to run
 * first.
 */
#include "products/FrameEditorProductAttribute.h"

#include "foundation/ScopeGuard.h"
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
    : TFrameEditorProductQuickAddBase(AModel, AParent), FAttributes(AModel)
{
    setObjectName(QStringLiteral("FrameEditorProductAttribute"));
}

// An empty message from AttributeConflict means the rows may be posted. The result of the previous
// check is wiped first, so an old row number cannot survive into this one.
bool TFrameEditorProductAttribute::FieldsAreFilledCorrectly()
{
    FError.clear();
    FErrorRow = -1;
    THelperEditPropAttribute* helper = nullptr;
    try {
        helper = &GetFromCi<THelperEditPropAttribute>(nullptr);
    } catch (const std::exception&) {
        // Without the list the message names the attribute by its id.
    }
    FError = FAttributes.AttributeConflict(
        [helper](int AId) { return helper ? helper->AttributeName(AId) : QString(); }, &FErrorRow);
    return FError.isEmpty();
}

// Only hands out what the last check stored; with FErrorRow at -1 the grid's focus stays where it
// is.
void TFrameEditorProductAttribute::SetFocusForFieldWithError(QString& AMessage)
{
    AMessage = FError;
    if (FErrorRow >= 0)
        FTbGrid->GridView()->SetFocusedRow(FErrorRow);
}

// Acts only on a change within one row that covers the attribute id column: rows 3 to 3 pass, rows
// 0 to 9 do not. An id that is no integer, an empty group name or a group already shown ends it
// without a write.
void TFrameEditorProductAttribute::ShowPickedGroups(
    const QModelIndex& ATopLeft, const QModelIndex& ABottomRight)
{
    TTbGridDBTableView* view = FTbGrid->GridView();
    const TOCConnectionInfo& c = ci();
    const int column = view->GetColumnIndexByDbFieldName(c.fnProductAttribute_AttributeId());
    // A cell committed, not a reload of the rows.
    if (FShowingGroup || column < ATopLeft.column() || column > ABottomRight.column()
        || ATopLeft.row() != ABottomRight.row())
        return;
    const int row = ATopLeft.row();
    bool ok = false;
    const int id = view->gridModel().value(row, c.fnProductAttribute_AttributeId()).toInt(&ok);
    if (!ok)
        return;
    QString group;
    try {
        group = GetFromCi<THelperEditPropAttribute>(nullptr).AttributeGroup(id);
    } catch (const std::exception&) {
        // The row keeps its old group, and the exception stays inside this slot, since Qt does not
        // support throwing through signal delivery.
        return;
    }
    if (group.isEmpty()
        || view->gridModel().value(row, c.fnAttributeGroupDescription_NameDF()).toString() == group)
        return;
    // The write below can make the model report a change again; the flag stops that nested call,
    // and the scope guard lowers it even after an exception.
    FShowingGroup = true;
    const TScopeExit done([this] { FShowingGroup = false; });
    // SetFieldValue takes no row, so the changed row has to be the current one before the group is
    // written.
    if (GridRowOfCurrent() == row || GoToGridRow(row))
        FModel->SetFieldValue(c.fnAttributeGroupDescription_NameDF(), group);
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
        // The loop leaves the language list at its end, so it is put back on the first language.
        sl->First();
    }
    if (group)
        view->SetSortOrder(group, TGridSortOrder::Ascending);
    // Dropping the former connection keeps a repeated CreateColumns from calling the slot twice
    // per change.
    disconnect(FGroupsShown);
    FGroupsShown = connect(&view->gridModel(), &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& ATopLeft, const QModelIndex& ABottomRight) {
            ShowPickedGroups(ATopLeft, ABottomRight);
        });
}

// Writes through FModel's current record, so the new row must already be current. Without a
// language list only the group is filled.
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
