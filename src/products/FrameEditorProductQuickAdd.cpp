/*
 * Lets a product editor grid take new rows from a side panel that lists the shop's entries not yet
 * assigned to the product. The available entries are read into a sorted in-memory list with an
 * index by id, and the panel's tree is rebuilt from that list, less the assigned ids and the names
 * that miss the filter text. Adding or removing rows changes the edit model, whose grid signals
 * start a rebuild, so the tree follows the grid. Buttons, double click, drag and drop and keys all
 * end in the same add and remove methods. Frame set-up must create the panel before the grid, and
 * the toolbar last.
 */
#include "products/FrameEditorProductQuickAdd.h"

#include "app/SharedIcons.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "model/OCModelGetDataBase.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/GridView.h"
#include "shopmodel/ModelEditDataMultiRecordBase.h"
#include "ui/TbBarManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QSet>
#include <QtGui/QAction>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <exception>

namespace tb {

namespace {

const QString kQuickAddCaption = QStringLiteral("Add");
const QString kQuickRemoveCaption = QStringLiteral("Remove");
// Tree rows carry their data in these roles: the entry id, which is -1 on a group heading, and the
// group name, which headings and entries both have.
constexpr int kIdRole = Qt::UserRole;
constexpr int kGroupRole = Qt::UserRole + 1;
constexpr int kQuickAddWidth = 300;

// Headings are the top-level rows and entries their children. Null gives false, so a caller that
// needs an entry must test for null itself.
bool IsGroupItem(const QTreeWidgetItem* AItem)
{
    return AItem && AItem->parent() == nullptr;
}

}  // namespace

// The root widget is also the QObject parent, so the hook is deleted with the widget it refers to
// and the reference does not outlive it.
TQuickAddKeyHook::TQuickAddKeyHook(QWidget& ARoot, std::function<void()> AClose)
    : QObject(&ARoot), root_(ARoot), close_(std::move(AClose))
{
}

// Takes the filter off the application if it is still installed; SetActive does nothing when the
// hook is inactive or the application object is already gone.
TQuickAddKeyHook::~TQuickAddKeyHook()
{
    SetActive(false);
}

// Installs or removes the hook on the application object, so that it sees keys for whichever child
// has the focus. Asking for the present state changes nothing, which keeps the filter from being
// installed twice.
void TQuickAddKeyHook::SetActive(bool AActive)
{
    if (AActive == active_ || !QCoreApplication::instance())
        return;
    active_ = AActive;
    if (active_)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

bool TQuickAddKeyHook::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (!active_ || AEvent->type() != QEvent::KeyPress)
        return false;
    // Key presses of the whole application arrive here; those for widgets outside the root pass
    // through untouched, so Escape keeps its meaning in other windows.
    auto* widget = qobject_cast<QWidget*>(AWatched);
    if (!widget || (widget != &root_ && !root_.isAncestorOf(widget)))
        return false;
    const auto* key = static_cast<QKeyEvent*>(AEvent);
    // An exception must not leave an event handler, because Qt cannot carry it through event
    // delivery. A failed close is logged and the key still counts as handled.
    try {
        if (key->key() == Qt::Key_Escape && close_) {
            close_();
            return true;
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TQuickAddKeyHook.KeyDown"));
        return true;
    }
    return false;
}

// Builds the panel without its list: the caller inserts one at ListIndex, between the filter and
// the buttons. The widgets belong to the container and the container to AParent, so the returned
// struct holds plain pointers and may be copied. AKeyFilter gets the events of the filter edit
// alone; the caller hooks its list itself.
TQuickAddPanel CreateQuickAddPanel(QWidget* AParent, QObject* AKeyFilter)
{
    TQuickAddPanel panel;
    panel.Container = new QWidget(AParent);
    panel.Container->setObjectName(QStringLiteral("QuickAddContainer"));
    panel.Layout = new QVBoxLayout(panel.Container);
    panel.Layout->setContentsMargins(2, 2, 2, 2);
    panel.Filter = new QLineEdit(panel.Container);
    panel.Filter->setObjectName(QStringLiteral("FilterEdit"));
    panel.Filter->setPlaceholderText(QStringLiteral("Click here to define a filter"));
    panel.Filter->installEventFilter(AKeyFilter);
    panel.Layout->addWidget(panel.Filter);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    panel.Add = new QPushButton(kQuickAddCaption, panel.Container);
    panel.Add->setObjectName(QStringLiteral("btnAdd"));
    panel.Add->setIcon(SharedIcon(QStringLiteral("si_add_16_png")));
    // Nothing is selected yet; the frame enables the button from the list's selection.
    panel.Add->setEnabled(false);
    panel.Close = new QPushButton(QStringLiteral("&Close"), panel.Container);
    panel.Close->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(panel.Add);
    buttons->addWidget(panel.Close);
    panel.Layout->addLayout(buttons);
    panel.Container->hide();
    return panel;
}

// Handles a key pressed in the filter edit. True means the key is used up; false lets the edit
// handle it as usual, as it must for typed text.
bool QuickAddFilterKey(QTreeView& AList, int AKey, const std::function<void()>& AAdd)
{
    switch (AKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        AAdd();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const QAbstractItemModel* rows = AList.model();
        if (!rows || rows->rowCount() == 0)
            return false;
        // Down enters the list at its first top-level row, Up at its last visible one. With open
        // groups of 2 and 3 entries, Up starts at the second heading (row 1) and the loop then
        // steps to that group's third entry (row 2).
        QModelIndex node = rows->index(AKey == Qt::Key_Up ? rows->rowCount() - 1 : 0, 0);
        // The last row shown: down the last branch as far as it is open.
        while (AKey == Qt::Key_Up && AList.isExpanded(node) && rows->rowCount(node) > 0)
            node = rows->index(rows->rowCount(node) - 1, 0, node);
        AList.selectionModel()->setCurrentIndex(
            node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        AList.setFocus();
        return true;
    }
    default:
        return false;
    }
}

// Handles a key pressed in the list, with the same meaning of the result as QuickAddFilterKey. Tab
// hands over to the grid and marks its focused row, so that a following key there has a row to act
// on.
bool QuickAddListKey(QTreeView& AList, QLineEdit& AFilter, TTbGridDBTableView& AGrid, int AKey,
    const std::function<void()>& AAdd)
{
    switch (AKey) {
    case Qt::Key_Tab:
        AGrid.setFocus();
        AGrid.MarkFocusedRowSelected();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        AAdd();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const QModelIndex current = AList.currentIndex();
        const QModelIndex next =
            AKey == Qt::Key_Up ? AList.indexAbove(current) : AList.indexBelow(current);
        // Past the first or last visible row the focus goes back to the filter, which closes the
        // circle with Up and Down there. Inside the list, false leaves the move to the tree's own
        // key handling.
        if (current.isValid() && !next.isValid()) {
            AFilter.setFocus();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// Two single-shot timers lead to the same rebuild. The first waits until typing pauses for
// kFilterDelayMs; the second has no delay and runs once control is back in the event loop, so a
// burst of grid signals costs one rebuild.
TFrameEditorProductQuickAddBase::TFrameEditorProductQuickAddBase(
    TSharedModelEditDataMultiRecordBase& AModel, QWidget* AParent)
    : TOCFrameEditorGridBase(AModel, AParent)
{
    FFilterTimer.setSingleShot(true);
    FFilterTimer.setInterval(kFilterDelayMs);
    connect(&FFilterTimer, &QTimer::timeout, this, [this] { ApplyAvailableFilter(); });
    FRefilterTimer.setSingleShot(true);
    FRefilterTimer.setInterval(0);
    connect(&FRefilterTimer, &QTimer::timeout, this, [this] { ApplyAvailableFilter(); });
}

TFrameEditorProductQuickAddBase::~TFrameEditorProductQuickAddBase() = default;

// Sets the frame up in a fixed order. FGridLayout points to the inner layout while CreateColumns
// runs and back to the outer one before CreateToolbar, which inserts the bar at index 0; that
// places the bar above both panes instead of above the grid alone.
void TFrameEditorProductQuickAddBase::InitializeFrame()
{
    // The bar over everything, then the panel beside the grid.
    FQuickAddSpliter = new QSplitter(Qt::Horizontal, this);
    FQuickAddSpliter->setChildrenCollapsible(false);
    auto* outer = FGridLayout;
    outer->addWidget(FQuickAddSpliter, 1);
    // The panel has to enter the splitter before the grid container: the stretch factor below and
    // the sizes in OpenQuickAdd count on the panel being pane 0 and the grid pane 1.
    CreateQuickAdd();
    FGridContainer = new QWidget(FQuickAddSpliter);
    FGridLayout = new QVBoxLayout(FGridContainer);
    FGridLayout->setContentsMargins(0, 0, 0, 0);
    FGridLayout->setSpacing(0);
    FQuickAddSpliter->addWidget(FGridContainer);
    FQuickAddSpliter->setStretchFactor(1, 1);
    CreateColumns();
    FTbGrid->FinalizeCreation(true);
    FGridLayout = outer;
    CreateToolbar();
    FBarManager->FinalizeCreation();
    // The first fill comes last because it needs the list, the filter edit and the Add button to
    // exist.
    ReadAvailItems();
    ApplyAvailableFilter();
}

// Creates the model of available entries and the panel around it. CreateAvailableModel may return
// null; the panel is then built all the same and its list stays empty.
void TFrameEditorProductQuickAddBase::CreateQuickAdd()
{
    FModelAvail = CreateAvailableModel();
    if (FModelAvail) {
        const TAvailFields fields = AvailFields();
        for (const QString& field : {fields.Id, fields.GroupId, fields.Name, fields.Group})
            FModelAvail->DataFields().Add(field);
        // The frame reloads the list itself, so that the names it shows
        // follow the list (see OnAvailChanged).
        PubSubEntityChange()->Subscribe(
            TEntityChangeEvent(this, &TFrameEditorProductQuickAddBase::OnAvailChanged),
            AvailEntityChanges());
        try {
            FModelAvail->RefreshQuery();
        } catch (const std::exception& e) {
            // Without the list nothing can be added; the assigned rows still show.
            LogException(e, FrameClassName() + QStringLiteral(".LoadAvailable"));
        }
    }
    const TQuickAddPanel panel = CreateQuickAddPanel(FQuickAddSpliter, this);
    FQuickAddContainer = panel.Container;
    FFilterTE = panel.Filter;
    FAddBtn = panel.Add;
    FCloseBtn = panel.Close;
    connect(FFilterTE, &QLineEdit::textChanged, this, [this] { FFilterTimer.start(); });
    connect(FAddBtn, &QPushButton::clicked, this, [this] { AddSelected(); });
    connect(FCloseBtn, &QPushButton::clicked, this, [this] { CloseQuickAdd(); });
    FAvailList = new QTreeWidget(FQuickAddContainer);
    FAvailList->setObjectName(FrameClassName() + AvailListSuffix());
    FAvailList->setHeaderHidden(true);
    FAvailList->setColumnCount(1);
    // Groups cannot be folded by the user, so the expandAll after a rebuild keeps the entries in
    // view.
    FAvailList->setRootIsDecorated(false);
    FAvailList->setItemsExpandable(false);
    FAvailList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FAvailList->setDragEnabled(true);
    FAvailList->setDragDropMode(QAbstractItemView::DragOnly);
    FAvailList->installEventFilter(this);
    connect(FAvailList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateAddButton(); });
    connect(FAvailList, &QTreeWidget::itemDoubleClicked, this, [this] { AddSelected(); });
    // The stretch of 1 gives the spare height to the list, while the filter and the buttons keep
    // theirs.
    panel.Layout->insertWidget(TQuickAddPanel::ListIndex, FAvailList, 1);
    FQuickAddSpliter->addWidget(FQuickAddContainer);
    FQuickAddContainer->setMinimumWidth(100);
}

void TFrameEditorProductQuickAddBase::CreateColumns()
{
    TOCFrameEditorGridBase::CreateColumns();
    TTbGridDBTableView* view = FTbGrid->GridView();
    // Both objects are hooked because key presses arrive at the view, while drag and drop events
    // arrive at its viewport.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    view->viewport()->setAcceptDrops(true);
    view->setWordWrap(true);
    // Every change of the assigned rows lists the shop's entries again.
    TTbGridModel* rows = &view->gridModel();
    connect(rows, &QAbstractItemModel::modelReset, this, [this] { ScheduleFilter(); });
    connect(rows, &QAbstractItemModel::layoutChanged, this, [this] { ScheduleFilter(); });
    connect(rows, &QAbstractItemModel::rowsInserted, this, [this] { ScheduleFilter(); });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] { ScheduleFilter(); });
    connect(rows, &QAbstractItemModel::dataChanged, this, [this] { ScheduleFilter(); });
}

void TFrameEditorProductQuickAddBase::CreateToolbar()
{
    FBarManager = new TTbBarManager(this, this, FrameClassName() + QStringLiteral("_TbBarManager"));
    FGridLayout->insertWidget(0, FBarManager->Bar());
    FBarManager->LockBar(FBarManager->Bar());
    FQuickAddBtn = FBarManager->AddButtonToMainBar(QStringLiteral("si_add_16_png"),
        QStringLiteral("si_add_32_png"), -1, false, false, QStringLiteral("QuickAddButton"),
        QStringLiteral("Quick Add : Quick add attribute to product."), QStringLiteral("Quick Add"),
        {});
    FQuickAddBtn->setCheckable(true);
    // The signal is triggered and not toggled: OpenQuickAdd and CloseQuickAdd call setChecked,
    // which does not emit triggered, so they do not call each other in a loop. ADown is the state
    // after the click.
    connect(FQuickAddBtn, &QAction::triggered, this, [this](bool ADown) {
        if (ADown)
            OpenQuickAdd();
        else
            CloseQuickAdd();
    });
    FRemoveBtn = FBarManager->AddButtonToMainBar(QStringLiteral("si_delete_16_png"),
        QStringLiteral("si_delete_32_png"), -1, false, false, RemoveButtonName(), QString(),
        kQuickRemoveCaption, [this] { DeleteRecords(); });
    FRemoveBtn->setEnabled(false);
    AddGridBarItems();
    FTbGrid->GridView()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(
        FTbGrid->GridView(), &QWidget::customContextMenuRequested, this, [this](const QPoint& AAt) {
            FBarManager->PopUpMenu()->popup(FTbGrid->GridView()->viewport()->mapToGlobal(AAt));
        });
}

void TFrameEditorProductQuickAddBase::OnSelectionChanged()
{
    TOCFrameEditorGridBase::OnSelectionChanged();
}

// The rows must be loaded first, since the rebuild leaves out the ids it finds in them.
void TFrameEditorProductQuickAddBase::Edit(const QList<int>& AIdList)
{
    TOCFrameEditorGridBase::Edit(AIdList);
    ApplyAvailableFilter();
    OnSelectionChanged();
}

// Runs when the shop's entries change. The in-memory list is renewed before the assigned rows are
// read again, so that names looked up during that reload come from the new list.
void TFrameEditorProductQuickAddBase::OnAvailChanged(TEntityChanges&)
{
    try {
        FModelAvail->RefreshQuery();
        ReadAvailItems();
        // The assigned rows carry the names as they were read: unless the
        // user changed something not posted yet, they are read again.
        TDataSet& rows = FModel->DataSet().Data();
        // A closed data set or an empty id list also skips the reload; the available list is
        // rebuilt in these cases too.
        if (rows.isOpen() && !FModel->GetModified() && !FModel->IdList().isEmpty())
            FModel->StartEditing(true);
        ApplyAvailableFilter();
    } catch (const std::exception& e) {
        LogException(e, FrameClassName() + QStringLiteral(".OnAvailChanged"));
    }
}

// Copies the model's rows into plain items, sorted by group and then by name. An inactive model or
// a missing id field gives an empty list; a missing name or group field gives empty text, and a
// missing group id gives 0.
QList<TFrameEditorProductQuickAddBase::TAvailItem> TFrameEditorProductQuickAddBase::ReadItems(
    TSharedModelGetDataBase& AModel, const TAvailFields& AFields)
{
    QList<TAvailItem> items;
    if (!AModel.Active())
        return items;
    TDataSet& data = AModel.DataSet().Data();
    TDataField* id = data.findField(AFields.Id);
    TDataField* groupId = AFields.GroupId.isEmpty() ? nullptr : data.findField(AFields.GroupId);
    TDataField* name = data.findField(AFields.Name);
    TDataField* group = AFields.Group.isEmpty() ? nullptr : data.findField(AFields.Group);
    if (!id)
        return items;
    for (qsizetype row = 0; row < data.recordCount(); ++row) {
        TAvailItem item;
        item.Id = data.valueAt(row, id->index()).toInt();
        item.GroupId = groupId ? data.valueAt(row, groupId->index()).toInt() : 0;
        item.Name = name ? data.valueAt(row, name->index()).toString() : QString();
        item.Group = group ? data.valueAt(row, group->index()).toString() : QString();
        items.append(item);
    }
    // The rebuild starts a heading where the group name changes, so entries of one group must
    // stand together. Size/XL, color/Red, Size/L become color/Red, Size/L, Size/XL, as case is
    // ignored; equal entries keep the order in which they were read.
    std::stable_sort(items.begin(), items.end(), [](const TAvailItem& A, const TAvailItem& B) {
        const int group = A.Group.compare(B.Group, Qt::CaseInsensitive);
        if (group != 0)
            return group < 0;
        return A.Name.compare(B.Name, Qt::CaseInsensitive) < 0;
    });
    return items;
}

// The index holds positions in FAvailItems, so the two are renewed together; changing the list
// alone would make lookups return the wrong entry. If an id occurs twice, the later position wins.
void TFrameEditorProductQuickAddBase::ReadAvailItems()
{
    FAvailItems.clear();
    FAvailIndexById.clear();
    if (!FModelAvail)
        return;
    FAvailItems = ReadItems(*FModelAvail, AvailFields());
    for (qsizetype i = 0; i < FAvailItems.size(); ++i)
        FAvailIndexById.insert(FAvailItems.at(i).Id, i);
}

// An id that is not in the shop's list gives an empty name.
QString TFrameEditorProductQuickAddBase::AvailName(int AId) const
{
    const auto found = FAvailIndexById.constFind(AId);
    return found == FAvailIndexById.cend() ? QString() : FAvailItems.at(*found).Name;
}

// Reads the ids from the open data set, so rows added but not yet posted to the shop count as
// assigned. A closed data set or a missing id field gives an empty list.
QList<int> TFrameEditorProductQuickAddBase::AssignedIds() const
{
    QList<int> ids;
    TDataSet& data = FModel->DataSet().Data();
    if (!data.isOpen())
        return ids;
    TDataField* id = data.findField(FModel->IdFieldName());
    for (qsizetype row = 0; id && row < data.recordCount(); ++row)
        ids.append(data.valueAt(row, id->index()).toInt());
    return ids;
}

// Reads the ids from the tree and not from FAvailItems, so the result is what the last rebuild
// left: without assigned and filtered-out entries, in display order.
QList<int> TFrameEditorProductQuickAddBase::AvailableIds() const
{
    QList<int> ids;
    for (int top = 0; top < FAvailList->topLevelItemCount(); ++top) {
        const QTreeWidgetItem* group = FAvailList->topLevelItem(top);
        for (int child = 0; child < group->childCount(); ++child)
            ids.append(group->child(child)->data(0, kIdRole).toInt());
    }
    return ids;
}

// Restarting a timer that is already pending does not add a second run, so a change of many rows
// leads to one rebuild.
void TFrameEditorProductQuickAddBase::ScheduleFilter()
{
    FRefilterTimer.start();
}

// Rebuilds the tree from FAvailItems. Stopping both timers first drops runs still pending, whose
// work this call does.
void TFrameEditorProductQuickAddBase::ApplyAvailableFilter()
{
    FFilterTimer.stop();
    FRefilterTimer.stop();
    if (FModelAvail && FModelAvail->Active()
        && FModelAvail->RecordCount() != int(FAvailItems.size()))
        ReadAvailItems();  // the shop's list was read again
    const QSet<int> assigned = [this] {
        const QList<int> ids = AssignedIds();
        return QSet<int>(ids.cbegin(), ids.cend());
    }();
    const QString text = FFilterTE->text();
    // An entry chosen by AddSelected goes before the current one; otherwise the current entry is
    // remembered, because clear() discards it. Below 0 means none. The member is reset at once so
    // that it serves a single rebuild.
    int focusId = FFocusAfterAdd;
    if (focusId < 0 && FAvailList->currentItem() && !IsGroupItem(FAvailList->currentItem()))
        focusId = FAvailList->currentItem()->data(0, kIdRole).toInt();
    FFocusAfterAdd = -1;
    // Clearing and refilling would send selection signals from a half-built tree. They are
    // blocked, which is why UpdateAddButton is called directly at the end.
    const QSignalBlocker block(FAvailList);
    FAvailList->clear();
    QTreeWidgetItem* group = nullptr;
    QFont bold = FAvailList->font();
    bold.setBold(true);
    for (const TAvailItem& item : FAvailItems) {
        if (assigned.contains(item.Id))
            continue;
        // The text may stand anywhere in the name: "re" keeps "Red" and "Green" but drops "Blue".
        // Group names are not searched.
        if (!text.isEmpty() && !item.Name.contains(text, Qt::CaseInsensitive))
            continue;
        // A heading is made when the first entry of its group gets past both tests, so a group
        // with nothing left to show has no heading.
        if (!group || group->data(0, kGroupRole).toString() != item.Group) {
            group = new QTreeWidgetItem(FAvailList, QStringList{item.Group});
            group->setData(0, kIdRole, -1);
            group->setData(0, kGroupRole, item.Group);
            group->setFont(0, bold);
        }
        auto* entry = new QTreeWidgetItem(group, QStringList{item.Name});
        entry->setData(0, kIdRole, item.Id);
        entry->setData(0, kGroupRole, item.Group);
    }
    FAvailList->expandAll();
    // If the id is no longer listed, no row is selected and the Add button ends up disabled.
    if (focusId >= 0)
        FocusAvailable(focusId);
    UpdateAddButton();
}

void TFrameEditorProductQuickAddBase::FocusAvailable(int AId)
{
    for (int top = 0; top < FAvailList->topLevelItemCount(); ++top) {
        QTreeWidgetItem* group = FAvailList->topLevelItem(top);
        for (int child = 0; child < group->childCount(); ++child) {
            QTreeWidgetItem* entry = group->child(child);
            if (entry->data(0, kIdRole).toInt() == AId) {
                FAvailList->setCurrentItem(entry, 0, QItemSelectionModel::ClearAndSelect);
                return;
            }
        }
    }
}

// Adds the heading to the present selection instead of replacing it. The name must match exactly,
// including case; false means that the group is not shown now.
bool TFrameEditorProductQuickAddBase::SelectAvailableGroup(const QString& AGroupName)
{
    for (int top = 0; top < FAvailList->topLevelItemCount(); ++top) {
        QTreeWidgetItem* group = FAvailList->topLevelItem(top);
        if (group->data(0, kGroupRole).toString() == AGroupName) {
            FAvailList->setCurrentItem(group, 0, QItemSelectionModel::Select);
            return true;
        }
    }
    return false;
}

// Adds one entry to the selection, unlike FocusAvailable, which replaces the selection. An entry
// that is assigned or filtered out is not in the tree and gives false.
bool TFrameEditorProductQuickAddBase::SelectAvailable(int AId)
{
    for (int top = 0; top < FAvailList->topLevelItemCount(); ++top) {
        QTreeWidgetItem* group = FAvailList->topLevelItem(top);
        for (int child = 0; child < group->childCount(); ++child) {
            QTreeWidgetItem* entry = group->child(child);
            if (entry->data(0, kIdRole).toInt() == AId) {
                FAvailList->setCurrentItem(entry, 0, QItemSelectionModel::Select);
                return true;
            }
        }
    }
    return false;
}

// Turns the selected rows into ids without duplicates, so selecting a heading together with one of
// its entries yields that entry once.
QList<int> TFrameEditorProductQuickAddBase::SelectedAvailableIds() const
{
    QList<int> ids;
    for (const QTreeWidgetItem* item : FAvailList->selectedItems()) {
        if (!IsGroupItem(item)) {
            if (!ids.contains(item->data(0, kIdRole).toInt()))
                ids.append(item->data(0, kIdRole).toInt());
            continue;
        }
        // A group: every entry of that group name.
        const QString name = item->data(0, kGroupRole).toString();
        // This goes through the full list, not the tree: with S, M and L in a group and "m" as the
        // filter, the selected heading still yields all three. Assigned entries can be among them;
        // AddSelected takes those out.
        for (const TAvailItem& entry : FAvailItems)
            if (entry.Group == name && !ids.contains(entry.Id))
                ids.append(entry.Id);
    }
    return ids;
}

// Picks the entry to focus once the ids in AGone have left the list. It must run before the
// rebuild, since it walks the present tree. With Red, Green, Blue in a group and Green current and
// leaving, it returns Blue; with Blue current and leaving, Green. A current heading, or nothing
// left to pick, gives -1.
int TFrameEditorProductQuickAddBase::FocusAfter(const QList<int>& AGone) const
{
    const QTreeWidgetItem* current = FAvailList->currentItem();
    if (!current || IsGroupItem(current))
        return -1;
    const QString group = current->data(0, kGroupRole).toString();
    // The next entry of the same group, else the one before.
    for (const QTreeWidgetItem* item = FAvailList->itemBelow(current); item;
         item = FAvailList->itemBelow(item)) {
        if (IsGroupItem(item))
            continue;
        if (item->data(0, kGroupRole).toString() != group)
            break;
        if (!AGone.contains(item->data(0, kIdRole).toInt()))
            return item->data(0, kIdRole).toInt();
    }
    // Unlike the search downwards, this one does not stop at the group's heading, so the last
    // entry of a group above can be chosen.
    for (const QTreeWidgetItem* item = FAvailList->itemAbove(current); item;
         item = FAvailList->itemAbove(item)) {
        if (!IsGroupItem(item) && !AGone.contains(item->data(0, kIdRole).toInt()))
            return item->data(0, kIdRole).toInt();
    }
    return -1;
}

// Adds the selected entries as rows of the product. With nothing selected, the current row counts
// as selected; ids already assigned are dropped, so an entry is not added twice.
void TFrameEditorProductQuickAddBase::AddSelected()
{
    if (FAvailList->currentItem() && FAvailList->selectedItems().isEmpty())
        FAvailList->currentItem()->setSelected(true);
    QList<int> ids = SelectedAvailableIds();
    const QList<int> assigned = AssignedIds();
    ids.erase(std::remove_if(
                  ids.begin(), ids.end(), [&assigned](int AId) { return assigned.contains(AId); }),
        ids.end());
    if (ids.isEmpty())
        return;
    FFocusAfterAdd = FocusAfter(ids);
    TDataSet& data = FModel->DataSet().Data();
    // The controls are held back during the loop so that they do not follow each inserted row. The
    // matching enableControls must run on both the normal and the error path.
    data.disableControls();
    {
        // Enabling the controls sends data events, which may fail: on the
        // normal path it runs after the block, where its error reaches the caller.
        TScopeFail enableAfterError([&data] { data.enableControls(); });
        for (int id : ids) {
            FModel->InsertRecord(id);
            FillNewRow(FAvailItems.at(FAvailIndexById.value(id)));
            // The row is posted within its own turn, so the next InsertRecord does not meet one
            // still being edited.
            if (data.isEditing())
                data.post();
        }
    }
    data.enableControls();
    // Rebuilds at once instead of waiting for the timer: the added entries leave the list and
    // FFocusAfterAdd is used while it still fits.
    ApplyAvailableFilter();
}

// Counterpart of AddSelected: the focused row stands in for an empty selection, and after the
// deletion the rebuild offers the removed entries again.
void TFrameEditorProductQuickAddBase::RemoveSelected()
{
    TTbGridDBTableView* view = FTbGrid->GridView();
    if (view->HasFocusedRow() && view->SelectedRows().isEmpty())
        view->SelectRow(view->FocusedRow(), true);
    DeleteSelected();
    ApplyAvailableFilter();
    OnSelectionChanged();
}

// Counts selected tree rows, so a heading is one row however many entries it stands for.
void TFrameEditorProductQuickAddBase::UpdateAddButton()
{
    const int count = int(FAvailList->selectedItems().size());
    FAddBtn->setEnabled(count > 0);
    FAddBtn->setText(CaptionWithCount(kQuickAddCaption, count));
}

// isHidden tells whether the panel itself was hidden. A panel left open stays open by this test
// even while the frame around it is not on screen.
bool TFrameEditorProductQuickAddBase::QuickAddOpen() const
{
    return FQuickAddContainer && !FQuickAddContainer->isHidden();
}

// Shows the panel with an empty filter and the typing focus in it. The key hook is created at the
// first opening and reused afterwards.
void TFrameEditorProductQuickAddBase::OpenQuickAdd()
{
    if (!FKeyHook)
        FKeyHook = new TQuickAddKeyHook(*this, [this] { CloseQuickAdd(); });
    FKeyHook->SetActive(true);
    FQuickAddContainer->show();
    // The grid asks for at least the panel's width: a splitter of 1000 gives 300 and 700, one of
    // 500 gives 300 and 300, where the plain difference would be 200.
    FQuickAddSpliter->setSizes(
        {kQuickAddWidth, qMax(kQuickAddWidth, FQuickAddSpliter->width() - kQuickAddWidth)});
    FFilterTE->clear();
    // Clearing the text may have started the filter delay; this immediate rebuild stops it, so the
    // first heading chosen below is that of the full list.
    ApplyAvailableFilter();
    FFilterTE->setFocus();
    FQuickAddBtn->setChecked(true);
    FAvailList->clearSelection();
    if (FAvailList->topLevelItemCount() > 0)
        FAvailList->setCurrentItem(
            FAvailList->topLevelItem(0), 0, QItemSelectionModel::ClearAndSelect);
}

// Turns the hook off with the panel, so that Escape reaches the rest of the frame again. The focus
// goes to the grid, where Insert can reopen the panel.
void TFrameEditorProductQuickAddBase::CloseQuickAdd()
{
    if (FKeyHook)
        FKeyHook->SetActive(false);
    FQuickAddContainer->hide();
    FQuickAddBtn->setChecked(false);
    FTbGrid->GridView()->setFocus();
}

bool TFrameEditorProductQuickAddBase::KeyInFilter(int AKey)
{
    return QuickAddFilterKey(*FAvailList, AKey, [this] { AddSelected(); });
}

bool TFrameEditorProductQuickAddBase::KeyInList(int AKey)
{
    return QuickAddListKey(
        *FAvailList, *FFilterTE, *FTbGrid->GridView(), AKey, [this] { AddSelected(); });
}

// Tab and Space have their special meaning while the panel is open and otherwise keep the grid's
// own; Insert and Delete are taken in both states.
bool TFrameEditorProductQuickAddBase::KeyInGrid(int AKey)
{
    switch (AKey) {
    case Qt::Key_Tab:
        if (!QuickAddOpen())
            return false;
        FAvailList->setFocus();
        if (FAvailList->currentItem())
            FAvailList->currentItem()->setSelected(true);
        return true;
    case Qt::Key_Insert:
        OpenQuickAdd();
        return true;
    case Qt::Key_Delete:
        RemoveSelected();
        return true;
    case Qt::Key_Space:
        if (!QuickAddOpen())
            return false;
        RemoveSelected();
        return true;
    default:
        return false;
    }
}

bool TFrameEditorProductQuickAddBase::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    try {
        // The filter edit and the list are hooked before CreateColumns runs, so FTbGrid is tested
        // before use.
        const bool onGrid = FTbGrid && AWatched == FTbGrid->GridView()->viewport();
        switch (AEvent->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            if (onGrid) {
                auto* drag = static_cast<QDropEvent*>(AEvent);
                // Drags that start in this frame's own list are accepted; others are refused. Both
                // return true, so the grid's own drag handling does not see them.
                if (drag->source() == FAvailList) {
                    drag->setDropAction(Qt::CopyAction);
                    drag->accept();
                } else {
                    drag->ignore();
                }
                return true;
            }
            break;
        case QEvent::Drop:
            if (onGrid) {
                auto* drop = static_cast<QDropEvent*>(AEvent);
                if (drop->source() == FAvailList) {
                    // Reporting no action tells the source list that nothing was moved, so it does
                    // not remove rows itself. The dragged data is not read: the dragged rows are
                    // the list's selection, which AddSelected takes.
                    drop->setDropAction(Qt::IgnoreAction);
                    drop->accept();
                    AddSelected();
                }
                return true;
            }
            break;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(AEvent);
            if (key->key() == Qt::Key_Escape && QuickAddOpen()) {
                CloseQuickAdd();
                return true;
            }
            if (AWatched == FFilterTE)
                return KeyInFilter(key->key());
            if (AWatched == FAvailList)
                return KeyInList(key->key());
            if (FTbGrid && AWatched == FTbGrid->GridView())
                return KeyInGrid(key->key());
            break;
        }
        default:
            break;
        }
    } catch (const std::exception& e) {
        LogException(e, FrameClassName() + QStringLiteral(".KeyDown"));
        // As in the key hook, the error stops here, and the event counts as handled so that it is
        // not processed a second time.
        return true;
    }
    return TOCFrameEditorGridBase::eventFilter(AWatched, AEvent);
}

}  // namespace tb
