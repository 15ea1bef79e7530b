/*
 * Edits which categories a product belongs to by switching an "assigned" flag on the model's
 * category rows; no row is added or removed here. The grid shows the rows whose flag is set, while
 * the quick-add tree shows the shop's categories from a separate query, FAvailCatDS. Adding and
 * removing take the same path: collect the ids, SetAssigned, RefreshAssignedList, RepaintTree.
 * FAssignedIdList is a copy of the flags that the tree's icons and the Add button's count depend
 * on, so it has to be rebuilt after each change of the flags. Key presses from the views come
 * together in eventFilter, which passes them to a handler per view.
 */
#include "products/FrameEditorProductCategory.h"

#include "app/SharedIcons.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "model/EntityChangeKinds.h"
#include "model/OCModelGetDataBase.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbTreeList.h"
#include "products/FrameEditorProductQuickAdd.h"
#include "shopmodel/ModelEditDataProduct.h"
#include "shopmodel/ModelGetDataCategory.h"
#include "ui/ConnectionInfoTbTreeList.h"
#include "ui/EditPropertyClasses.h"
#include "ui/TbBarManager.h"

#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tb {

namespace {

const QString kAdd = QStringLiteral("Add");
const QString kRemove = QStringLiteral("Remove");
const QString kFolderIcon = QStringLiteral("si_folderopened_yellow_16_png");
const QString kFolderAssignedIcon = QStringLiteral("si_folderopened_yellow_disabled_16_png");

// A null flag counts as not assigned, and so does a value that does not convert to a number,
// because toInt then gives 0.
bool IsTrue(const QVariant& AValue)
{
    return !AValue.isNull() && AValue.toInt() != 0;
}

}  // namespace

// The order matters: the category query exists before CreateQuickAdd, whose tree sources take its
// data set, and the panel is made before the grid so that it stands first in the splitter.
TFrameEditorProductCategory::TFrameEditorProductCategory(
    TModelEditDataProductCategory& AModel, QWidget* AParent)
    : TOCFrameEditor(AModel, AParent)
{
    setObjectName(QStringLiteral("FrameEditorProductCategory"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FFilterTimer.setSingleShot(true);
    FFilterTimer.setInterval(kFilterDelayMs);
    connect(&FFilterTimer, &QTimer::timeout, this, [this] { ApplyFilter(); });
    FAvailCatDS = std::make_unique<TModelGetDataCategory>(this);
    FAvailCatDS->DataFields().Add(ci().fnCategory_CategoryId());
    FAvailCatDS->DataFields().Add(ci().fnCategory_ParentId());
    FAvailCatDS->DataFields().Add(ci().fnCategory_SortOrder());
    FAvailCatDS->DataFields().Add(ci().fnCategoryDescription_Name());
    FAvailCatDS->SubscribeForChanges(
        TEntityChanges{kEntityChangeCategory, kEntityChangeCategoriesBulk});
    FAvailCatDS->RefreshQuery();
    TDataSet& rows = FAvailCatDS->DataSet().Data();
    // Keeps the categories whose name contains FFilterText, in any case and at any position: "sho"
    // finds "Winter Shoes". It reads the member, not the edit box, so ApplyFilter must store the
    // text before it filters. Without a name field no row passes.
    rows.setOnFilterRecord([this](TDataSet& AData) {
        TDataField* name = AData.findField(ci().fnCategoryDescription_Name());
        return name && name->asString().toLower().contains(FFilterText.toLower());
    });
    // A frame whose construction fails gets no destructor: its views go here.
    TScopeFail deleteViewsAfterError([this] { DeleteViews(); });
    CreateToolbar();
    FSpliter = new QSplitter(Qt::Horizontal, this);
    FSpliter->setChildrenCollapsible(false);
    layout->addWidget(FSpliter, 1);
    CreateQuickAdd();
    CreateGrid();
    FBarManager->FinalizeCreation();
}

TFrameEditorProductCategory::~TFrameEditorProductCategory()
{
    DeleteViews();
}

// Serves both the destructor and a constructor that failed halfway; a view not made yet is a null
// pointer, on which reset does nothing.
void TFrameEditorProductCategory::DeleteViews()
{
    // The views read the sources: they go first.
    FGrid.reset();
    FTreeList.reset();
}

void TFrameEditorProductCategory::CreateToolbar()
{
    FBarManager =
        new TTbBarManager(this, this, QStringLiteral("TFrameEditorProductCategory_TbBarManager"));
    FBarManager->LockBar(FBarManager->Bar());
    layout()->addWidget(FBarManager->Bar());
    FQuickAddBtn = FBarManager->AddButtonToMainBar(QStringLiteral("si_add_16_png"),
        QStringLiteral("si_add_32_png"), -1, false, false, QStringLiteral("QuickAddButton"),
        QStringLiteral("Quick Add: Add category to product"), QStringLiteral("Quick Add"), {});
    FQuickAddBtn->setCheckable(true);
    // Qt emits triggered for a user's click but not for setChecked, so the setChecked calls in
    // OpenQuickAdd and CloseQuickAdd do not lead back here.
    connect(FQuickAddBtn, &QAction::triggered, this, [this](bool ADown) {
        if (ADown)
            OpenQuickAdd();
        else
            CloseQuickAdd();
    });
    FRemoveBtn = FBarManager->AddButtonToMainBar(QStringLiteral("si_delete_16_png"),
        QStringLiteral("si_delete_32_png"), -1, false, false, QStringLiteral("RemoveButton"),
        QString(), kRemove, [this] { RemoveSelectedCategories(); });
    FRemoveBtn->setEnabled(false);
}

// Builds the panel with the filter box, the tree and the buttons. Two sources are laid over the
// same rows so that ApplyFilter can switch between the branches and a flat list without another
// query.
void TFrameEditorProductCategory::CreateQuickAdd()
{
    const TQuickAddPanel panel = CreateQuickAddPanel(FSpliter, this);
    FQuickAddContainer = panel.Container;
    FFilterTE = panel.Filter;
    FAddBtn = panel.Add;
    FCloseBtn = panel.Close;
    // Each keystroke restarts the single-shot timer, so the filter runs once after a pause in
    // typing, not for each letter.
    connect(FFilterTE, &QLineEdit::textChanged, this, [this] { FFilterTimer.start(); });
    connect(FAddBtn, &QPushButton::clicked, this, [this] { AddSelectedCategories(); });
    connect(FCloseBtn, &QPushButton::clicked, this, [this] { CloseQuickAdd(); });
    TDataSet* rows = FAvailCatDS ? &FAvailCatDS->DataSet().Data() : nullptr;
    const QString id = ci().fnCategory_CategoryId();
    FTreeSource = std::make_unique<TDataSetTreeSource>(rows, id, ci().fnCategory_ParentId());
    // Rows whose parent id is 0 form the top level of the tree.
    FTreeSource->setRootValue(0);
    // The id stands in for the parent field too, so a row never names another row as its parent:
    // category 20 under 5 points to 5 in the tree source, but to 20 here.
    FFlatSource = std::make_unique<TDataSetTreeSource>(rows, id, id);
    FTreeList.reset(
        new TConnectionInfoTbTreeList(FQuickAddContainer, nullptr, id, ci().fnCategory_ParentId()));
    FTreeList->setObjectName(QStringLiteral("CategoryTree"));
    FTreeList->SetRootValue(0);
    FTreeList->TreeList()->setHeaderHidden(true);
    FTreeList->TreeList()->setDragEnabled(false);
    FTreeList->TreeList()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Captioned as the shop names its fields (the column chooser shows them).
    FTreeList->CreateColumn(nullptr, id, ci().tnCategory(), true);
    FTreeList->SetColumnVisible(FTreeList->CurrentColumn(), false);
    FTreeList->CreateColumn(EditPropertiesClass<TTbShopTextProperties>(),
        ci().fnCategoryDescription_Name(), ci().tnCategoryDescription(), true);
    // The icon is worked out from FAssignedIdList when a node is drawn, not stored with the node.
    // That is why a change of the list needs RepaintTree.
    FTreeList->TreeModel().setNodeImage([this](const QModelIndex& ANode) {
        const int category = FTreeList->TreeModel().keyOf(ANode).toInt();
        return SharedIcon(
            FAssignedIdList.Ids().contains(category) ? kFolderAssignedIcon : kFolderIcon);
    });
    FTreeList->SetDataSource(FTreeSource.get());
    FTreeList->TreeList()->installEventFilter(this);
    connect(FTreeList->TreeList()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { UpdateAddAction(); });
    connect(FTreeList->TreeList(), &QAbstractItemView::doubleClicked, this,
        [this] { AddSelectedCategories(); });
    panel.Layout->insertWidget(TQuickAddPanel::ListIndex, FTreeList.get(), 1);
    FSpliter->addWidget(FQuickAddContainer);
    FQuickAddContainer->setMinimumWidth(200);
}

// Sets the grid on a filtered view of the model's own rows, so assigning a category makes its row
// appear once FRows is filtered again.
void TFrameEditorProductCategory::CreateGrid()
{
    FRows = std::make_unique<TFilteredDataSetRowSource>(&FModel->DataSet().Data());
    const QString assigned = ci().fnDFAssigned();
    // Reads the flag by row number, which leaves the data set's current record alone. If the flag
    // field is missing, no row is shown.
    FRows->SetFilter([assigned](TDataSet& AData, qsizetype ARow) {
        TDataField* flag = AData.findField(assigned);
        return flag && IsTrue(AData.valueAt(ARow, flag->index()));
    });
    FGrid.reset(new TConnectionInfoTbGrid(
        this, FSpliter, FRows.get(), QStringLiteral("TFrameEditorProductCategoryTbGrid")));
    FSpliter->addWidget(FGrid.get());
    // Index 1 is the grid, as the quick-add panel was added to the splitter before it; a wider
    // window therefore widens the grid.
    FSpliter->setStretchFactor(1, 1);
    TTbGridDBTableView* view = FGrid->GridView();
    view->gridModel().setKeyFieldName(ci().fnCategory_CategoryId());
    view->SetEditable(false);
    view->horizontalHeader()->hide();
    if (TTbGridColumn* name = FGrid->CreateColumn(EditPropertiesClass<TTbShopTextProperties>(),
            ci().fnCategoryDescription_Name(), true, QStringLiteral("Name")))
        view->SetSortOrder(name, TGridSortOrder::Ascending);
    // The path column stands on the category's id (the list's key).
    FGridCategoryIdCol = FGrid->CreateColumn(EditPropertiesClass<TTbDisplayTextProperties>(),
        ci().fnCategory_CategoryId(), true, QStringLiteral("Path"));
    if (TTbGridColumn* path = FGridCategoryIdCol) {
        if (auto* properties = dynamic_cast<TTbDisplayTextProperties*>(path->properties()))
            properties->SetDisplayText(
                [this](const QVariant& AId) { return CategoryPath(AId.toInt()); });
    }
    FGrid->FinalizeCreation(true);
    view->installEventFilter(this);
    connect(view, &TTbGridDBTableView::rowSelectionChanged, this, [this] { UpdateRemoveButton(); });
    // A double click removes only while the panel is open; with the panel closed it changes
    // nothing.
    connect(view, &QAbstractItemView::doubleClicked, this, [this] {
        if (QuickAddOpen())
            RemoveSelectedCategories();
    });
}

QString TFrameEditorProductCategory::CategoryPath(int ACategoryId) const
{
    return FAvailCatDS ? FAvailCatDS->GetCategoryPath(ACategoryId) : QString();
}

// Asks isHidden and not isVisible: a panel on a tab that is not shown at the moment is invisible,
// yet still counts as open.
bool TFrameEditorProductCategory::QuickAddOpen() const
{
    return FQuickAddContainer && !FQuickAddContainer->isHidden();
}

// Remembers the current record for AfterEdit; 0 stands for a closed data set, and nothing is
// restored then.
void TFrameEditorProductCategory::BeforeEdit(const QList<int>&)
{
    TDataSet& data = FModel->DataSet().Data();
    FSavedRecNo = data.isOpen() ? data.recNo() : 0;
}

void TFrameEditorProductCategory::DoEdit(const QList<int>& AIdList)
{
    TOCFrameEditor::DoEdit(AIdList);
    // The row source is given the model's data set again after the base class has done its part,
    // and before RefreshAssignedList filters through it.
    FRows->SetDataSet(&FModel->DataSet().Data());
    RefreshAssignedList();
}

void TFrameEditorProductCategory::AfterEdit(const QList<int>&)
{
    TDataSet& data = FModel->DataSet().Data();
    if (data.isOpen() && FSavedRecNo > 0)
        data.setRecNo(FSavedRecNo);
}

void TFrameEditorProductCategory::SaveControlStates()
{
    FTreeList->SaveState();
    FGrid->SaveState();
}

void TFrameEditorProductCategory::RestoreControlStates()
{
    FTreeList->RestoreState();
    FGrid->RestoreState();
}

// Brings everything that depends on the flags up to date: the id list, the grid's rows and both
// buttons. The list is filled before UpdateAddAction, which counts against it. With a closed data
// set it returns at once and leaves the old state standing.
void TFrameEditorProductCategory::RefreshAssignedList()
{
    TDataSet& data = FModel->DataSet().Data();
    if (!data.isOpen())
        return;
    FAssignedIdList.Clear();
    TDataField* flag = data.findField(ci().fnDFAssigned());
    TDataField* id = data.findField(ci().fnCategory_CategoryId());
    for (qsizetype row = 0; flag && id && row < data.recordCount(); ++row)
        if (IsTrue(data.valueAt(row, flag->index())))
            FAssignedIdList.Add(data.valueAt(row, id->index()));
    FRows->Refilter();
    UpdateRemoveButton();
    UpdateAddAction();
}

// Walks all the rows and writes AValue to those whose category id is in AIds; ids without a row
// are passed over. For AIds {5, 9} and 1, the rows of 5 and 9 become assigned and the others keep
// their flag. The id list and the views are not touched, so the caller has to run
// RefreshAssignedList afterwards.
void TFrameEditorProductCategory::SetAssigned(const QList<int>& AIds, int AValue)
{
    TDataSet& data = FModel->DataSet().Data();
    if (!data.isOpen() || AIds.isEmpty())
        return;
    const qsizetype at = data.recNo();
    data.disableControls();
    // The walk moves the current record. The guard puts it back before the controls are enabled,
    // so they resume on the former record, also when a write throws.
    const TScopeExit restore([&data, at] {
        data.setRecNo(at);
        data.enableControls();
    });
    const QString id = ci().fnCategory_CategoryId();
    for (data.first(); !data.eof(); data.next())
        if (AIds.contains(FModel->GetFieldValue(id).toInt()))
            FModel->SetFieldValue(ci().fnDFAssigned(), AValue);
}

// The focused node is added to the selection first, so a category that is only focused is taken as
// well. Select without Clear keeps the other selected nodes. A category already assigned just gets
// its 1 again.
void TFrameEditorProductCategory::AddSelectedCategories()
{
    QModelIndex focused = FTreeList->FocusedNode();
    if (focused.isValid())
        FTreeList->TreeList()->selectionModel()->select(
            focused, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QList<int> ids;
    for (const QVariant& key : FTreeList->SelectedKeys())
        ids.append(key.toInt());
    SetAssigned(ids, 1);
    RefreshAssignedList();
    RepaintTree();
}

void TFrameEditorProductCategory::RemoveSelectedCategories()
{
    TTbGridDBTableView* view = FGrid->GridView();
    // Unlike in AddSelectedCategories, the focused row counts only when no row is selected;
    // otherwise a focus outside the selection would remove one category too many.
    if (view->gridModel().rowCount() > 0 && view->HasFocusedRow() && view->SelectedRows().isEmpty())
        view->SelectRow(view->FocusedRow(), true);
    QList<int> ids;
    for (qint64 id : view->GetGridSelectedIds(ci().fnCategory_CategoryId()))
        ids.append(int(id));
    SetAssigned(ids, 0);
    RefreshAssignedList();
    RepaintTree();
}

// The assigned flags are not part of the tree's own rows, so the tree gets no notice of their
// change and has to be told to redraw its icons.
void TFrameEditorProductCategory::RepaintTree()
{
    FTreeList->TreeList()->viewport()->update();
}

// Counts the selected categories that would really be new: with three selected, one of them
// assigned, the caption gets 2. At 0 the button is disabled.
void TFrameEditorProductCategory::UpdateAddAction()
{
    int count = 0;
    for (const QVariant& key : FTreeList->SelectedKeys())
        if (!FAssignedIdList.Ids().contains(key.toInt()))
            ++count;
    FAddBtn->setEnabled(count > 0);
    FAddBtn->setText(CaptionWithCount(kAdd, count));
}

// Each row of the grid is an assigned category, so the selected rows can be counted without
// looking at the id list.
void TFrameEditorProductCategory::UpdateRemoveButton()
{
    const int count = int(FGrid->GridView()->SelectedRows().size());
    FRemoveBtn->setEnabled(count > 0);
    FRemoveBtn->setText(CaptionWithCount(kRemove, count));
}

// The key hook is made on the first opening and only switched on again later. The panel starts
// with an empty filter, a collapsed tree and the first node focused.
void TFrameEditorProductCategory::OpenQuickAdd()
{
    if (!FKeyHook)
        FKeyHook = new TQuickAddKeyHook(*this, [this] { CloseQuickAdd(); });
    FKeyHook->SetActive(true);
    FQuickAddContainer->show();
    // The panel asks for 300 pixels and the grid for the rest, but no less than 300: a width of
    // 1000 gives 300 and 700, a width of 500 gives 300 and 300, which QSplitter then scales to
    // fit.
    FSpliter->setSizes({300, qMax(300, FSpliter->width() - 300)});
    FFilterTE->clear();
    // Clearing a filled box emits textChanged and starts the timer; it is stopped because the
    // filter is applied at once in the next step, and a late second run would reset the user's
    // selection.
    FFilterTimer.stop();
    ApplyFilter();
    FFilterTE->setFocus();
    FQuickAddBtn->setChecked(true);
    if (FTreeList->TreeModel().rowCount() > 0) {
        FTreeList->TreeList()->clearSelection();
        FTreeList->FullCollapse();
        FTreeList->FocusFirstNode();
    }
}

// Reached from the toolbar, the close button, Escape and the key hook, so it sets the toolbar
// button itself. The keyboard focus goes to the grid, since the control that had it may have just
// been hidden.
void TFrameEditorProductCategory::CloseQuickAdd()
{
    if (FKeyHook)
        FKeyHook->SetActive(false);
    FQuickAddContainer->hide();
    FQuickAddBtn->setChecked(false);
    FGrid->GridView()->setFocus();
}

// Three things have to agree here: the parent field, the data set's filter and the source of the
// tree. It can be called directly as well as by the timer, so a pending run is cancelled first.
void TFrameEditorProductCategory::ApplyFilter()
{
    FFilterTimer.stop();
    FFilterText = FFilterTE->text();
    if (!FAvailCatDS)
        return;
    TDataSet& rows = FAvailCatDS->DataSet().Data();
    const bool filtered = !FFilterText.isEmpty();
    // A filter shows the matching categories as a flat list.
    FTreeList->TreeModel().setParentFieldName(
        filtered ? ci().fnCategory_CategoryId() : ci().fnCategory_ParentId());
    // When the filter is already on, only its text has changed, so the rows are tested again;
    // otherwise the filter is switched on or off.
    if (rows.filtered() && filtered)
        rows.refilter();
    else
        rows.setFiltered(filtered);
    FTreeList->SetDataSource(filtered ? FFlatSource.get() : FTreeSource.get());
    // Both sources read the rows that were just filtered, so both are rebuilt, the one not on
    // display too, before the tree model reloads from them.
    FTreeSource->rebuild();
    FFlatSource->rebuild();
    FTreeList->TreeModel().reload();
    if (FTreeList->TreeModel().rowCount() > 0) {
        FTreeList->TreeList()->clearSelection();
        FTreeList->FocusFirstNode();
    }
    // The selection was dropped without regard to the assigned flags, so the button's count is
    // worked out anew, also for an empty result.
    UpdateAddAction();
}

bool TFrameEditorProductCategory::KeyInFilter(int AKey)
{
    return QuickAddFilterKey(*FTreeList->TreeList(), AKey, [this] { AddSelectedCategories(); });
}

// Returns true when the key is used up. Keys with Shift are left to the tree view, whose own
// handling extends the selection with them.
bool TFrameEditorProductCategory::KeyInTree(int AKey, Qt::KeyboardModifiers AModifiers)
{
    if (AModifiers & Qt::ShiftModifier)
        return false;
    QTreeView* view = FTreeList->TreeList();
    if ((AKey == Qt::Key_Left || AKey == Qt::Key_Right) && (AModifiers & Qt::ControlModifier)) {
        // Ctrl+Left and Ctrl+Right fold and unfold the selected branches.
        for (const QModelIndex& node : view->selectionModel()->selectedRows(0))
            view->setExpanded(node, AKey == Qt::Key_Right);
        return true;
    }
    return QuickAddListKey(
        *view, *FFilterTE, *FGrid->GridView(), AKey, [this] { AddSelectedCategories(); });
}

// Tab leads to the tree only while the panel is open; otherwise false lets the usual change of
// focus happen. Space and Delete both remove, and Insert opens the panel.
bool TFrameEditorProductCategory::KeyInGrid(int AKey)
{
    switch (AKey) {
    case Qt::Key_Tab:
        if (QuickAddOpen()) {
            FTreeList->TreeList()->setFocus();
            return true;
        }
        return false;
    case Qt::Key_Space:
    case Qt::Key_Delete:
        RemoveSelectedCategories();
        return true;
    case Qt::Key_Insert:
        OpenQuickAdd();
        return true;
    default:
        return false;
    }
}

bool TFrameEditorProductCategory::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() != QEvent::KeyPress)
        return TOCFrameEditor::eventFilter(AWatched, AEvent);
    auto* key = static_cast<QKeyEvent*>(AEvent);
    try {
        // Escape is tested before the handlers of the views, so it closes the panel from whichever
        // watched control has the focus. With the panel closed the key goes on as usual.
        if (key->key() == Qt::Key_Escape && QuickAddOpen()) {
            CloseQuickAdd();
            return true;
        }
        if (AWatched == FFilterTE)
            return KeyInFilter(key->key());
        if (AWatched == FTreeList->TreeList())
            return KeyInTree(key->key(), key->modifiers());
        if (AWatched == FGrid->GridView())
            return KeyInGrid(key->key());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameEditorProductCategory.KeyDown"));
        // An exception must not leave a Qt event handler, so it ends in the log, and the key
        // counts as handled to keep the control from acting on it as well.
        return true;
    }
    return TOCFrameEditor::eventFilter(AWatched, AEvent);
}

}  // namespace tb
