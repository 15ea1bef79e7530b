/*
 * Edits which shop filters are linked to the edited category, with the linked ones in one list and
 * a quick-add panel offering the rest. LoadAvailable reads the shop's filters into lookup tables;
 * FillAvailableList and FillTabList build the two lists from those tables and from the model's
 * dataset. Buttons, double clicks, keys and drops end in AddIds or RemoveIds, which change the
 * model's rows first and then fill both lists again, so the lists only mirror the model. Escape
 * and the special keys of the search box are caught by an event filter on the application.
 */
#include "catalog/FrameEditorCategoryFilter.h"

#include "foundation/LogFacade.h"
#include "foundation/PubSubEntityChange.h"
#include "model/EntityChangeKinds.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "shopmodel/ModelEditDataMultiRecordBase.h"

#include <QtCore/QMimeData>
#include <QtGui/QAction>
#include <QtGui/QDrag>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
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

constexpr int kFilterIdRole = Qt::UserRole + 1;  // a filter row's id; none on a group row
const QString kFilterMime = QStringLiteral("application/x-tillbay-category-filters");

// A group row is known only by its missing id, so each filter item must be given kFilterIdRole, as
// FillGrouped does.
bool IsGroupRow(const QModelIndex& AIndex)
{
    return AIndex.isValid() && !AIndex.data(kFilterIdRole).isValid();
}

// Fills a list model with group rows and their filters; the groups in the
// order they first come.
void FillGrouped(
    QStandardItemModel& AItems, const QList<std::pair<QString, QPair<int, QString>>>& ARows)
{
    // Clearing resets the model, which empties the selection without a selectionChanged signal and
    // folds the nodes. That is why both callers expand the tree and call UpdateButtons afterwards.
    AItems.clear();
    // Groups are matched by name, so two groups of the same name share one row. Colour/Red,
    // Size/L, Colour/Blue gives Colour with Red and Blue, then Size with L. The pointers are
    // borrowed: the model owns the items.
    QHash<QString, QStandardItem*> groups;
    for (const auto& [group, filter] : ARows) {
        QStandardItem* parent = groups.value(group);
        if (!parent) {
            parent = new QStandardItem(group);
            QFont bold = parent->font();
            bold.setBold(true);
            parent->setFont(bold);
            parent->setEditable(false);
            AItems.appendRow(parent);
            groups.insert(group, parent);
        }
        auto* item = new QStandardItem(filter.second);
        item->setData(filter.first, kFilterIdRole);
        item->setEditable(false);
        parent->appendRow(item);
    }
}

}  // namespace

// --- The lists ---------------------------------------------------------------------------------

TFilterListView::TFilterListView(QWidget* AParent) : QTreeView(AParent)
{
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

void TFilterListView::keyPressEvent(QKeyEvent* AEvent)
{
    // OnKey returns true for a key it has used up; any other key gets the tree view's own
    // handling.
    if (OnKey && OnKey(AEvent->key(), AEvent->modifiers())) {
        AEvent->accept();
        return;
    }
    QTreeView::keyPressEvent(AEvent);
}

// The source is the widget where the drag began, and null for a drag from another application, so
// a list takes rows only from its partner and not from itself.
void TFilterListView::dragEnterEvent(QDragEnterEvent* AEvent)
{
    if (AcceptsFrom && AEvent->source() == AcceptsFrom)
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TFilterListView::dragMoveEvent(QDragMoveEvent* AEvent)
{
    if (AcceptsFrom && AEvent->source() == AcceptsFrom)
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

// The copy action matters: after a move the source view would remove its selected rows itself,
// although OnDropped may already have refilled both lists.
void TFilterListView::dropEvent(QDropEvent* AEvent)
{
    if (!AcceptsFrom || AEvent->source() != AcceptsFrom) {
        AEvent->ignore();
        return;
    }
    // The rows do not move by themselves: the frame adds or removes the filters.
    AEvent->setDropAction(Qt::CopyAction);
    AEvent->accept();
    if (OnDropped)
        OnDropped();
}

// --- The frame ---------------------------------------------------------------------------------

TFrameEditorCategoryFilter::TFrameEditorCategoryFilter(
    TModelEditDataCategoryFilter& AModel, QWidget* AParent)
    : TOCFrameEditor(AModel, AParent)
{
    setObjectName(QStringLiteral("FrameEditorCategoryFilter"));
    // Each change of the search text starts the timer anew, so the list is filled only once typing
    // has paused for kSearchDelayMs.
    FFilterTimer.setInterval(kSearchDelayMs);
    FFilterTimer.setSingleShot(true);
    connect(&FFilterTimer, &QTimer::timeout, this, [this] { ApplySearch(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FBar = new QToolBar(this);
    FBar->setObjectName(QStringLiteral("TFrameEditorCategoryFilter_TbBarManager"));
    FBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FQuickAddBtn =
        FBar->addAction(QIcon(QStringLiteral(":/si_add_16_png")), QStringLiteral("Quick Add"));
    FQuickAddBtn->setObjectName(QStringLiteral("QuickAddButton"));
    FQuickAddBtn->setToolTip(QStringLiteral("Quick Add : Quick add attribute to product."));
    FQuickAddBtn->setCheckable(true);
    connect(FQuickAddBtn, &QAction::toggled, this, [this](bool AOn) { ShowQuickAdd(AOn); });
    FRemoveBtn =
        FBar->addAction(QIcon(QStringLiteral(":/si_delete_16_png")), QStringLiteral("Remove"));
    FRemoveBtn->setObjectName(QStringLiteral("RemoveCategoryFilterButton"));
    connect(FRemoveBtn, &QAction::triggered, this, [this] { DeleteSelected(); });
    layout->addWidget(FBar);

    FQuickAddSpliter = new QSplitter(Qt::Horizontal, this);
    FQuickAddSpliter->setObjectName(QStringLiteral("QuickAddSplitter"));
    FQuickAddSpliter->setChildrenCollapsible(false);
    layout->addWidget(FQuickAddSpliter, 1);

    // The quick-add panel, hidden until "Quick Add" is pressed.
    FQuickAddContainer = new QWidget(FQuickAddSpliter);
    FQuickAddContainer->setObjectName(QStringLiteral("QuickAddContainer"));
    FQuickAddContainer->setMinimumWidth(100);
    auto* panel = new QVBoxLayout(FQuickAddContainer);
    panel->setContentsMargins(0, 0, 0, 0);
    FFilterTE = new QLineEdit(FQuickAddContainer);
    FFilterTE->setObjectName(QStringLiteral("FilterTE"));
    FFilterTE->setPlaceholderText(QStringLiteral("Click here to define a filter"));
    connect(FFilterTE, &QLineEdit::textChanged, this, [this] { FFilterTimer.start(); });
    panel->addWidget(FFilterTE);
    FGridAvailFilter = new TFilterListView(FQuickAddContainer);
    FGridAvailFilter->setObjectName(QStringLiteral("TFrameEditorCategoryFilter_AddFiltersGrid"));
    FAvailItems = new QStandardItemModel(this);
    FGridAvailFilter->setModel(FAvailItems);
    panel->addWidget(FGridAvailFilter, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    FAddButton = new QPushButton(QStringLiteral("Add"), FQuickAddContainer);
    FAddButton->setObjectName(QStringLiteral("AddButton"));
    FCloseButton = new QPushButton(QStringLiteral("&Close"), FQuickAddContainer);
    FCloseButton->setObjectName(QStringLiteral("CloseButton"));
    buttons->addWidget(FAddButton);
    buttons->addWidget(FCloseButton);
    panel->addLayout(buttons);
    connect(FAddButton, &QPushButton::clicked, this, [this] { AddSelected(); });
    connect(FCloseButton, &QPushButton::clicked, this, [this] { ShowQuickAdd(false); });
    FQuickAddSpliter->addWidget(FQuickAddContainer);
    FQuickAddContainer->hide();

    FGridFilter = new TFilterListView(FQuickAddSpliter);
    FGridFilter->setObjectName(QStringLiteral("GridFilter"));
    FTabItems = new QStandardItemModel(this);
    FGridFilter->setModel(FTabItems);
    FQuickAddSpliter->addWidget(FGridFilter);
    FQuickAddSpliter->setStretchFactor(1, 1);
    FQuickAddSpliter->setSizes({300, 400});

    // The lists are wired crosswise: a filter dropped on the available list is unlinked, one
    // dropped on the linked list is added.
    FGridAvailFilter->AcceptsFrom = FGridFilter;
    FGridFilter->AcceptsFrom = FGridAvailFilter;
    FGridAvailFilter->OnDropped = [this] { DeleteSelected(); };
    FGridFilter->OnDropped = [this] { AddSelected(); };
    FGridAvailFilter->OnKey = [this](int AKey, Qt::KeyboardModifiers AMods) {
        return AvailKey(AKey, AMods);
    };
    FGridFilter->OnKey = [this](
                             int AKey, Qt::KeyboardModifiers AMods) { return TabKey(AKey, AMods); };
    connect(FGridAvailFilter, &QAbstractItemView::doubleClicked, this, [this] { AddSelected(); });
    // Connected only after setModel, since setting a model gives the view a new selection model
    // and earlier connections would stay with the old one.
    connect(FGridAvailFilter->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { UpdateButtons(); });
    connect(FGridFilter->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { UpdateButtons(); });
    // The list's constructor turned dragging on with its drag and drop mode. It stays off until
    // ShowQuickAdd opens the panel, as there is no second list to drag to before that.
    for (QTreeView* view :
        {static_cast<QTreeView*>(FGridAvailFilter), static_cast<QTreeView*>(FGridFilter)})
        view->setDragEnabled(false);
    // Installed on the application rather than on this frame, because key presses go to the child
    // with the focus and Escape has to be seen whichever child that is.
    qApp->installEventFilter(this);

    FModelAvailFilter = std::make_unique<TModelGetDataFilter>(this);
    // LoadAvailable reads these four fields by name; another field it should read has to be added
    // here as well.
    for (const QString& field : {ci().fnFilter_FilterId(), ci().fnFilter_FilterGroupId(),
             ci().fnFilterDescription_Name(), ci().fnFilterGroupDescription_NameDF()})
        FModelAvailFilter->DataFields().Add(field);
    PubSubEntityChange()->Subscribe(
        TEntityChangeEvent(this, &TFrameEditorCategoryFilter::OnFiltersChanged),
        {kEntityChangeFilterGroup, kEntityChangeFilters, kEntityChangeFilterGroupsBulk,
            kEntityChangeFilterGroupsAll});
    LoadAvailable();
    // LoadAvailable can return before it fills anything, so the buttons get their first state
    // here.
    UpdateButtons();
}

TFrameEditorCategoryFilter::~TFrameEditorCategoryFilter()
{
    // Comes first so that no event reaches eventFilter while the members it uses are being
    // destroyed.
    qApp->removeEventFilter(this);
}

TModelEditDataCategoryFilter& TFrameEditorCategoryFilter::FilterModel() const
{
    return static_cast<TModelEditDataCategoryFilter&>(*FModel);
}

bool TFrameEditorCategoryFilter::QuickAddVisible() const
{
    // Asks whether the panel itself is hidden; isVisible would also be false while the whole frame
    // sits on a page not shown.
    return !FQuickAddContainer->isHidden();
}

void TFrameEditorCategoryFilter::OnFiltersChanged(TEntityChanges&)
{
    try {
        LoadAvailable();
        // The linked rows carry the names as they were read: unless the
        // user changed something not posted yet, they are read again.
        TDataSet& rows = FModel->DataSet().Data();
        // With unposted changes the linked rows keep their old names, so that no edit is lost.
        // After a re-read the available list is filled a second time, because the set of linked
        // ids may differ from the one LoadAvailable filled it with.
        if (rows.isOpen() && !FModel->GetModified() && !FModel->IdList().isEmpty()) {
            FModel->StartEditing(true);
            FillTabList();
            FillAvailableList();
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameEditorCategoryFilter.OnFiltersChanged"));
    }
}

// Rebuilds all the lookup tables together, so that an id found in one is found in the others.
// FAvailOrder holds the order of the query, which FillAvailableList follows.
void TFrameEditorCategoryFilter::LoadAvailable()
{
    FILAvailFilterByGroupName.clear();
    FILGroupNameById.clear();
    FILFilterNameById.clear();
    FGroupIdById.clear();
    FAvailOrder.clear();
    const TOCConnectionInfo& c = ci();
    if (c.tnFilter().isEmpty())
        return;  // a shop before 1.5.5 has no filters
    FModelAvailFilter->RefreshQuery();
    for (FModelAvailFilter->First(); !FModelAvailFilter->Eof(); FModelAvailFilter->Next()) {
        const int id = FModelAvailFilter->FieldAsIntDef(c.fnFilter_FilterId(), 0);
        const QString group = FModelAvailFilter->FieldAsString(c.fnFilterGroupDescription_NameDF());
        FAvailOrder.append(id);
        FILAvailFilterByGroupName[group].append(id);
        FILGroupNameById.insert(id, group);
        FILFilterNameById.insert(
            id, FModelAvailFilter->FieldAsString(c.fnFilterDescription_Name()));
        FGroupIdById.insert(id, FModelAvailFilter->FieldAsIntDef(c.fnFilter_FilterGroupId(), 0));
    }
    FillAvailableList();
}

void TFrameEditorCategoryFilter::DoEdit(const QList<int>& AIdList)
{
    // Goes first, since both fills read the rows the model holds.
    TOCFrameEditor::DoEdit(AIdList);
    FillTabList();
    FillAvailableList();
}

// A closed dataset, or one without the filter id field, gives an empty list; a missing name or
// group field only leaves that text blank.
void TFrameEditorCategoryFilter::FillTabList()
{
    const TOCConnectionInfo& c = ci();
    QList<std::pair<QString, QPair<int, QString>>> rows;
    TDataSet& data = FModel->DataSet().Data();
    const TDataField* id = data.isOpen() ? data.findField(c.fnCategoryFilter_FilterId()) : nullptr;
    const TDataField* name = data.isOpen() ? data.findField(c.fnFilterDescription_Name()) : nullptr;
    const TDataField* group =
        data.isOpen() ? data.findField(c.fnFilterGroupDescription_NameDF()) : nullptr;
    if (id) {
        for (qsizetype row = 0; row < data.recordCount(); ++row)
            rows.append({group ? data.valueAt(row, group->index()).toString() : QString(),
                {data.valueAt(row, id->index()).toInt(),
                    name ? data.valueAt(row, name->index()).toString() : QString()}});
    }
    FillGrouped(*FTabItems, rows);
    FGridFilter->expandAll();
    UpdateButtons();
}

void TFrameEditorCategoryFilter::FillAvailableList()
{
    // Linked filters are not offered; the search narrows by the filter's name.
    const QList<int> linked = FilterModel().FilterIds();
    // Only the filter's name is searched, ignoring case: "re" keeps Red and Green and drops Blue.
    // A group with no filter left vanishes, because FillGrouped makes group rows only from the
    // filters it is given.
    const QString search = FFilterTE->text().trimmed();
    QList<std::pair<QString, QPair<int, QString>>> rows;
    for (const int id : std::as_const(FAvailOrder)) {
        if (linked.contains(id))
            continue;
        const QString name = FILFilterNameById.value(id);
        if (!search.isEmpty() && !name.contains(search, Qt::CaseInsensitive))
            continue;
        rows.append({FILGroupNameById.value(id), {id, name}});
    }
    FillGrouped(*FAvailItems, rows);
    FGridAvailFilter->expandAll();
    UpdateButtons();
}

void TFrameEditorCategoryFilter::ApplySearch()
{
    // A search run at once must not be repeated when a pending delay ends.
    FFilterTimer.stop();
    FillAvailableList();
}

// Turns the selected rows into filter ids without duplicates. If the group Colour holds Red (3)
// and Blue (4), and both Colour and Red are selected, the result is 3 and 4 once each.
QList<int> TFrameEditorCategoryFilter::SelectedFilterIds(QTreeView* AView) const
{
    QList<int> ids;
    auto add = [&ids](int AId) {
        if (!ids.contains(AId))
            ids.append(AId);
    };
    const QModelIndexList rows = AView->selectionModel()->selectedRows();
    for (const QModelIndex& row : rows) {
        if (!IsGroupRow(row)) {
            add(row.data(kFilterIdRole).toInt());
        } else if (AView == FGridAvailFilter) {
            // In the available list a group stands for its whole entry in the lookup table,
            // including filters the search hides or that are linked already; AddIds drops the
            // linked ones.
            for (const int id : FILAvailFilterByGroupName.value(row.data().toString()))
                add(id);
        } else {
            for (int i = 0; i < AView->model()->rowCount(row); ++i)
                add(AView->model()->index(i, 0, row).data(kFilterIdRole).toInt());
        }
    }
    return ids;
}

void TFrameEditorCategoryFilter::AddSelected()
{
    AddIds(SelectedFilterIds(FGridAvailFilter));
}

// The list is taken by value so that ids already linked can be struck out: of 3, 4 and 7 with 4
// linked, 3 and 7 are inserted. If none is left, the model, the lists and the selection stay
// untouched.
void TFrameEditorCategoryFilter::AddIds(QList<int> AIds)
{
    const QList<int> present = FilterModel().FilterIds();
    AIds.removeIf([&present](int AId) { return present.contains(AId); });
    if (AIds.isEmpty())
        return;
    const TOCConnectionInfo& c = ci();
    TModelEditDataCategoryFilter& model = FilterModel();
    model.StartEditing(false);
    TDataSet& data = model.DataSet().Data();
    for (const int id : std::as_const(AIds)) {
        model.InsertRecord(id);
        // The fields below can be set only in insert or edit state, so the row is put into edit if
        // InsertRecord has left it in neither.
        if (data.state() != dsInsert && data.state() != dsEdit)
            data.edit();
        // FillTabList shows linked rows from the dataset, so a new row is given its names here
        // from the lookup tables instead of by another read from the shop.
        for (const auto& [field, value] :
            {std::pair{c.fnFilterDescription_Name(), FILFilterNameById.value(id)},
                std::pair{c.fnFilterGroupDescription_NameDF(), FILGroupNameById.value(id)}})
            if (TDataField* f = model.GetField(field))
                f->setValue(value);
        if (TDataField* f = model.GetField(c.fnFilterGroupDescription_FilterGroupId()))
            f->setValue(FGroupIdById.value(id));
        data.post();
    }
    FillTabList();
    FillAvailableList();
    MoveFocusOn(FGridAvailFilter);
}

void TFrameEditorCategoryFilter::DeleteSelected()
{
    QList<int> ids = SelectedFilterIds(FGridFilter);
    // With nothing selected the current row is taken, and selected so the user sees it; if that is
    // a group row, all filters under it are meant.
    if (ids.isEmpty() && FGridFilter->currentIndex().isValid()) {
        FGridFilter->selectionModel()->select(
            FGridFilter->currentIndex(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ids = SelectedFilterIds(FGridFilter);
    }
    RemoveIds(ids);
}

void TFrameEditorCategoryFilter::RemoveIds(const QList<int>& AIds)
{
    if (AIds.isEmpty())
        return;
    TModelEditDataCategoryFilter& model = FilterModel();
    TDataSet& data = model.DataSet().Data();
    const QString field = ci().fnCategoryFilter_FilterId();
    // Walking from the last row means a deletion does not shift the rows still to be checked.
    ForEachRowFromLast(data, [&] {
        if (AIds.contains(model.GetFieldValue(field).toInt()))
            model.DeleteRecord();
    });
    FillTabList();
    FillAvailableList();
    MoveFocusOn(FGridFilter);
}

// Sets the current row and with it the selection, but not the keyboard focus. The fills leave the
// selection empty, so this lets the next Add or Remove go on with the first filter. In an empty
// list nothing changes.
void TFrameEditorCategoryFilter::MoveFocusOn(QTreeView* AView)
{
    // The first filter row of the list takes the focus.
    QAbstractItemModel* items = AView->model();
    for (int group = 0; group < items->rowCount(); ++group) {
        const QModelIndex parent = items->index(group, 0);
        if (items->rowCount(parent) > 0) {
            AView->setCurrentIndex(items->index(0, 0, parent));
            return;
        }
    }
}

void TFrameEditorCategoryFilter::UpdateButtons()
{
    // A group row counts as one, however many filters it holds: one selected group of five reads
    // "Remove", three selected rows read "Remove (3)".
    const int removable = int(FGridFilter->selectionModel()->selectedRows().size());
    FRemoveBtn->setEnabled(removable >= 1);
    FRemoveBtn->setText(removable < 2
            ? QStringLiteral("Remove")
            : QStringLiteral("%1 (%2)").arg(QStringLiteral("Remove")).arg(removable));
    int addable = 0;
    for (const QModelIndex& row : FGridAvailFilter->selectionModel()->selectedRows())
        if (IsGroupRow(row) || !FAssignedIdList.Ids().contains(row.data(kFilterIdRole).toInt()))
            ++addable;
    FAddButton->setEnabled(addable >= 1);
    FAddButton->setText(addable < 2
            ? QStringLiteral("Add")
            : QStringLiteral("%1 (%2)").arg(QStringLiteral("Add")).arg(addable));
}

void TFrameEditorCategoryFilter::ShowQuickAdd(bool AShow)
{
    // Button and panel can disagree on entry: after a press the button is already checked while
    // the panel is still hidden. Only when both match AShow is there nothing to do.
    if (AShow == QuickAddVisible() && FQuickAddBtn->isChecked() == AShow)
        return;
    // Without the blocker setChecked would emit toggled and enter this method again before the
    // panel has been switched.
    const QSignalBlocker block(FQuickAddBtn);
    FQuickAddBtn->setChecked(AShow);
    FQuickAddContainer->setVisible(AShow);
    for (QTreeView* view :
        {static_cast<QTreeView*>(FGridAvailFilter), static_cast<QTreeView*>(FGridFilter)})
        view->setDragEnabled(AShow);
    if (AShow) {
        // Clearing a filled search box starts the timer. ApplySearch stops it and fills the list
        // at once, so a late refill cannot wipe the selection made below.
        FFilterTE->clear();
        ApplySearch();
        FFilterTE->setFocus();
        if (FAvailItems->rowCount() > 0) {
            FGridAvailFilter->selectionModel()->clearSelection();
            // The first row is a group row, so pressing Add straight after opening adds that whole
            // group.
            const QModelIndex first = FAvailItems->index(0, 0);
            FGridAvailFilter->setCurrentIndex(first);
            FGridAvailFilter->selectionModel()->select(
                first, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    } else {
        FGridFilter->setFocus();
    }
}

bool TFrameEditorCategoryFilter::SearchKey(int AKey)
{
    // Down enters the list at its first row, a group, and Up at the last filter of the last group.
    // In an empty list the key is used up without effect.
    auto focusRow = [this](bool ALast) {
        if (FAvailItems->rowCount() == 0)
            return;
        FGridAvailFilter->selectionModel()->clearSelection();
        QModelIndex at = FAvailItems->index(ALast ? FAvailItems->rowCount() - 1 : 0, 0);
        if (ALast && FAvailItems->rowCount(at) > 0)
            at = FAvailItems->index(FAvailItems->rowCount(at) - 1, 0, at);
        FGridAvailFilter->setFocus();
        FGridAvailFilter->setCurrentIndex(at);
    };
    switch (AKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ApplySearch();
        AddSelected();
        return true;
    case Qt::Key_Up:
        focusRow(true);
        return true;
    case Qt::Key_Down:
        focusRow(false);
        return true;
    default:
        return false;
    }
}

bool TFrameEditorCategoryFilter::AvailKey(int AKey, Qt::KeyboardModifiers)
{
    const QModelIndex current = FGridAvailFilter->currentIndex();
    switch (AKey) {
    case Qt::Key_Tab:
        FGridFilter->setFocus();
        if (FGridFilter->currentIndex().isValid())
            FGridFilter->selectionModel()->select(FGridFilter->currentIndex(),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        AddSelected();
        return true;
    case Qt::Key_Up:
        // Up on the first row and Down on the last lead back to the search box, so together with
        // SearchKey the arrows run in a circle. Returning false lets the tree view move the row as
        // usual.
        if (FGridAvailFilter->indexAbove(current).isValid())
            return false;
        FFilterTE->setFocus();
        return true;
    case Qt::Key_Down:
        if (FGridAvailFilter->indexBelow(current).isValid())
            return false;
        FFilterTE->setFocus();
        return true;
    default:
        return false;
    }
}

bool TFrameEditorCategoryFilter::TabKey(int AKey, Qt::KeyboardModifiers)
{
    switch (AKey) {
    case Qt::Key_Tab:
        if (!QuickAddVisible())
            return false;
        FGridAvailFilter->setFocus();
        if (FGridAvailFilter->currentIndex().isValid())
            FGridAvailFilter->selectionModel()->select(FGridAvailFilter->currentIndex(),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return true;
    case Qt::Key_Insert:
        ShowQuickAdd(true);
        return true;
    case Qt::Key_Delete:
        DeleteSelected();
        return true;
    case Qt::Key_Space:
        // Space removes only while the panel is open; otherwise it is left to the tree view, while
        // Delete removes in both cases.
        if (!QuickAddVisible())
            return false;
        DeleteSelected();
        return true;
    default:
        return false;
    }
}

bool TFrameEditorCategoryFilter::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // The filter sits on the application and sees the events of all its main-thread objects, so
    // anything but a key press is let through first. True swallows a key, false passes it on.
    if (AEvent->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(AEvent);
    // Escape closes the panel while "Quick Add" is down, and goes no further.
    if (key->key() == Qt::Key_Escape && FQuickAddBtn->isChecked()) {
        // A key press can be offered to the window object before the focused widget; that is no
        // QWidget, so it passes here and is caught when the widget gets it. Escape pressed outside
        // this frame passes too.
        auto* widget = qobject_cast<QWidget*>(AWatched);
        if (widget && (widget == this || isAncestorOf(widget))) {
            ShowQuickAdd(false);
            return true;
        }
        return false;
    }
    // The search box is a plain QLineEdit with no OnKey of its own, so its special keys are taken
    // here.
    if (AWatched == FFilterTE)
        return SearchKey(key->key());
    return false;
}

}  // namespace tb
