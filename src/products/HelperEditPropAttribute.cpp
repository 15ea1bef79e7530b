/*
 * Supplies the grouped attribute list behind a popup cell editor and turns attribute ids into
 * names. RefreshSource reads the model into two hashes that answer the text lookups, and refills
 * the tree once there is one. SetValue remembers the cell's value and makes its row current, a
 * click makes another row current and closes the popup, and GetValue reads the current row back.
 * The properties class connects itself to the connection's helper when constructed, so the edits
 * of one connection share the tree, the remembered value and the popup height.
 */
#include "products/HelperEditPropAttribute.h"

#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelGetDataAttributeList.h"

#include <QtCore/QPointer>
#include <QtGui/QFont>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tb {

namespace {

constexpr int kAttributeIdRole = Qt::UserRole;
constexpr int kAttributePopupMinWidth = 260;

}  // namespace

THelperEditPropAttribute::THelperEditPropAttribute(QObject* AOwner)
    : TSharedHelperEditPropDropDownBase(AOwner),
      FController(std::make_shared<TTbPopupEditPropertiesController>(this))
{
}

THelperEditPropAttribute::~THelperEditPropAttribute() = default;

std::unique_ptr<TSharedModelGetDataBase> THelperEditPropAttribute::CreateSource()
{
    return std::make_unique<TModelGetDataAttributeList>(this);
}

TFrameEditorProductQuickAddBase::TAvailFields THelperEditPropAttribute::Fields() const
{
    // A cast to a reference cannot give null: a connection of another type makes it throw
    // std::bad_cast.
    const auto& shop = dynamic_cast<const TOCConnectionInfo&>(*Fci);
    return {shop.fnAttribute_AttributeId(), shop.fnAttribute_AttributeGroupId(),
        shop.fnAttributeDescription_Name(), shop.fnAttributeGroupDescription_NameDF()};
}

void THelperEditPropAttribute::PrepareSource(TSharedModelGetDataBase& AModel)
{
    const TFrameEditorProductQuickAddBase::TAvailFields fields = Fields();
    // ReadItems looks the values up by these same names, so both sides take them from Fields().
    for (const QString& field : {fields.Id, fields.GroupId, fields.Name, fields.Group})
        AModel.DataFields().Add(field);
}

TEntityChanges THelperEditPropAttribute::GetEntityChanges() const
{
    return {kEntityChangeAttribute, kEntityChangeAttributes};
}

void THelperEditPropAttribute::RefreshSource()
{
    // If this throws, nothing below runs and the earlier names and tree stay.
    TSharedHelperEditPropDropDownBase::RefreshSource();
    // The names shown so far may have changed.
    FController->Reinit();
    // Emptied before the refill, so that a deleted attribute does not keep its name.
    FNames.clear();
    FGroups.clear();
    for (const auto& item : TFrameEditorProductQuickAddBase::ReadItems(Model(), Fields())) {
        FNames.insert(item.Id, item.Name);
        FGroups.insert(item.Id, item.Group);
    }
    // Before the first EnsureGrid there is no tree to refill; EnsureGrid fills the new one itself.
    if (FTbGrid)
        FillGrid();
}

void THelperEditPropAttribute::EnsureSource()
{
    if (!SourceActive())
        RefreshSource();
}

// Turns a failed read into false for the name lookups. PopupControl calls EnsureSource directly,
// so there the exception reaches the caller.
bool THelperEditPropAttribute::SourceReadable()
{
    try {
        EnsureSource();
        return true;
    } catch (const std::exception&) {
        // Without the list the cells show no names; the next call reads again.
        return false;
    }
}

QString THelperEditPropAttribute::AttributeName(int AAttributeId)
{
    return SourceReadable() ? FNames.value(AAttributeId) : QString();
}

QString THelperEditPropAttribute::AttributeGroup(int AAttributeId)
{
    return SourceReadable() ? FGroups.value(AAttributeId) : QString();
}

void THelperEditPropAttribute::EnsureGrid()
{
    if (FTbGrid)
        return;
    FPanel = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(FPanel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // A child of the panel and deleted with it; FTbGrid is only a plain pointer to it.
    FTbGrid = new QTreeWidget(FPanel.get());
    FTbGrid->setObjectName(ClassName() + QStringLiteral("TbGrid"));
    FTbGrid->setHeaderHidden(true);
    FTbGrid->setColumnCount(1);
    FTbGrid->setRootIsDecorated(false);
    // The user cannot collapse a group, so its attributes stay in view.
    FTbGrid->setItemsExpandable(false);
    layout->addWidget(FTbGrid);
    QObject::connect(FTbGrid, &QTreeWidget::itemClicked, FTbGrid,
        [this](QTreeWidgetItem* AItem) { ItemClicked(AItem); });
    // Activation covers the keyboard, such as Enter on a row.
    QObject::connect(FTbGrid, &QTreeWidget::itemActivated, FTbGrid,
        [this](QTreeWidgetItem* AItem) { ItemClicked(AItem); });
    FillGrid();
}

// Relies on ReadItems sorting by group name: a new heading starts whenever the name differs from
// the row before. Groups Display, Display, Memory give two headings, with two attributes and one.
// Group ids are not compared, so two groups of the same name share a heading.
void THelperEditPropAttribute::FillGrid()
{
    FTbGrid->clear();
    QTreeWidgetItem* group = nullptr;
    QString groupName;
    for (const auto& item : TFrameEditorProductQuickAddBase::ReadItems(Model(), Fields())) {
        // The null test matters when the first group name is blank: it equals the initial
        // groupName, and the attribute would otherwise get no heading as its parent.
        if (!group || item.Group != groupName) {
            groupName = item.Group;
            group = new QTreeWidgetItem(FTbGrid, {groupName});
            QFont bold = group->font(0);
            bold.setBold(true);
            group->setFont(0, bold);
            // Enabled but not selectable. A heading can still become the current row, which is why
            // ItemClicked and GetValue test for a parent.
            group->setFlags(Qt::ItemIsEnabled);
        }
        auto* attribute = new QTreeWidgetItem(group, {item.Name});
        attribute->setData(0, kAttributeIdRole, item.Id);
    }
    FTbGrid->expandAll();
}

void THelperEditPropAttribute::ItemClicked(QTreeWidgetItem* AItem)
{
    // A group's row is a heading, not a choice.
    if (!AItem || !AItem->parent())
        return;
    FTbGrid->setCurrentItem(AItem);
    FController->CloseTbPopup();
}

// Only a row with a parent counts as a choice. Opened on 7 with a click on 12, this gives 12; with
// no row or a heading current, it gives back the value from SetValue.
void THelperEditPropAttribute::GetValue(QVariant& AValue)
{
    QTreeWidgetItem* current = FTbGrid ? FTbGrid->currentItem() : nullptr;
    AValue = current && current->parent() ? current->data(0, kAttributeIdRole) : FValueAtOpen;
}

void THelperEditPropAttribute::SetValue(const QVariant& AValue)
{
    // The popup starts on the cell's attribute, so that closing it without
    // a choice leaves the cell as it was.
    FValueAtOpen = AValue;
    EnsureGrid();
    // The tree is shared between cells. Without this, a value missing from the list would leave
    // the previous cell's row current, and GetValue would return that one.
    FTbGrid->setCurrentItem(nullptr);
    bool ok = false;
    const int id = AValue.toInt(&ok);
    // A value that is not a number leaves ok false, so the search is skipped and no row is
    // current.
    for (int g = 0; ok && g < FTbGrid->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = FTbGrid->topLevelItem(g);
        for (int a = 0; a < group->childCount(); ++a)
            if (group->child(a)->data(0, kAttributeIdRole).toInt() == id) {
                FTbGrid->setCurrentItem(group->child(a));
                FTbGrid->scrollToItem(group->child(a));
                return;
            }
    }
}

void THelperEditPropAttribute::GetDisplayText(const QVariant& AValue, QString& AText)
{
    bool ok = false;
    const int id = AValue.toInt(&ok);
    AText = ok ? AttributeName(id) : QString();
}

void THelperEditPropAttribute::Initialize(TTbPopupEditProperties* AEditProperties)
{
    Q_ASSERT(dynamic_cast<TTbPopupEditPropertiesAttribute*>(AEditProperties));
    if (!AEditProperties)
        return;
    FController->AssignProperties(AEditProperties, FController);
    // The helper keeps the height itself: 200 at first, then the user's.
    // The properties may outlive the connection's helper (a reconnect).
    const QPointer<THelperEditPropAttribute> self(this);
    AEditProperties->SetOnPopupWindowShowing([self](TTbPopupEdit* AEdit) {
        if (!self || !AEdit)
            return;
        TTbPopupWindow* window = AEdit->PopupWindow();
        // Only the height changes. With FSavedHeight at -1 the popup gets 200; closed at 340, it
        // opens at 340 next time, in any cell served by this helper.
        window->resize(
            window->width(), self->FSavedHeight >= 0 ? self->FSavedHeight : kDefaultPopupHeight);
        if (self->FTbGrid)
            self->FTbGrid->expandAll();
    });
    AEditProperties->SetOnPopupWindowClosing([self](TTbPopupEdit* AEdit) {
        if (self && AEdit)
            self->FSavedHeight = AEdit->PopupWindow()->height();
    });
}

QWidget* THelperEditPropAttribute::PopupControl()
{
    // The source comes first because a new tree is filled from the model straight away.
    EnsureSource();
    EnsureGrid();
    return FPanel.get();
}

// --- The properties and the edit --------------------------------------------------------------

TTbPopupEditPropertiesAttribute::TTbPopupEditPropertiesAttribute()
{
    // The names readable however narrow the column is.
    SetPopupMinWidth(kAttributePopupMinWidth);
    try {
        GetFromCi<THelperEditPropAttribute>(nullptr).Initialize(this);
    } catch (const std::exception&) {
        // Without a connection the edit shows its value as text.
    }
}

QWidget* TTbPopupEditPropertiesAttribute::createEditor(QWidget* AParent) const
{
    return new TTbPopupEditAttribute(AParent, this);
}

TTbPopupEditAttribute::TTbPopupEditAttribute(
    QWidget* AParent, const TTbPopupEditPropertiesAttribute* AProperties)
    : TTbPopupEdit(AParent, AProperties)
{
}

}  // namespace tb
