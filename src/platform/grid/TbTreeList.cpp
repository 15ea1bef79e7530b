/*
 * Shows a tree of nodes over a model the control owns, and passes its drops and key presses on to
 * the owner. A node's children are loaded when it opens, while the calls that look up a key or
 * expand everything load missing levels themselves. Nodes are remembered by key text, so the
 * expanded, selected and focused ones can be found again after the model has been rebuilt. Auto
 * width, column order and column widths travel together as one settings text. A drop changes no
 * rows here: the handlers set by the owner receive the keys and decide.
 */
#include "platform/grid/TbTreeList.h"

#include "platform/grid/EditProperties.h"

#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tb {

namespace {

QString ToBase64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

QString FromBase64(const QString& text)
{
    return QString::fromUtf8(QByteArray::fromBase64(text.trimmed().toLatin1()));
}

}  // namespace

TTbTreeListView::TTbTreeListView(QWidget* parent) : QTreeView(parent) { }

// Asks onCanFocusNode_ only when the row changes: both indexes are taken to column 0 first, so a
// move between cells of one row passes unasked, as does the first focus, when previous is invalid.
void TTbTreeListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (onCanFocusNode_ && !refocusing_ && previous.isValid() && current.isValid()
        && current.sibling(current.row(), 0) != previous.sibling(previous.row(), 0)
        && !onCanFocusNode_(previous, current)) {
        // Put the focus back on the node that may not be left.
        QTreeView::currentChanged(current, previous);
        // setCurrentIndex below comes back into this method; the flag lets that return move
        // through without asking the handler again.
        refocusing_ = true;
        selectionModel()->setCurrentIndex(
            previous, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        refocusing_ = false;
        return;
    }
    QTreeView::currentChanged(current, previous);
}

// Listeners hear of the key before the tree acts on it. Ctrl+A on an accepted event ends here, so
// QTreeView's own select-all does not run; other keys go on to the base class.
void TTbTreeListView::keyPressEvent(QKeyEvent* event)
{
    emit keyPressed(event->key(), event->modifiers());
    if (event->isAccepted() && event->key() == Qt::Key_A
        && (event->modifiers() & Qt::ControlModifier))
        return;
    QTreeView::keyPressEvent(event);
}

// Drags from this view are taken without asking. For others canDrop decides, and without a canDrop
// they are refused. The source is null when the drag comes from another application, and canDrop
// is then called with null.
void TTbTreeListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this || (canDrop && canDrop(event->source())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTbTreeListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == this || (canDrop && canDrop(event->source())))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The base class is not called, so Qt's own drop handling, which would hand the data to the model,
// does not run.
void TTbTreeListView::dropEvent(QDropEvent* event)
{
    if (onDrop)
        onDrop(event);
    else
        event->ignore();
}

TTbTreeList::TTbTreeList(QWidget* AParent, TTreeRowSource* ADataSource, const QString& AKeyField,
    const QString& AParentField)
    : QWidget(AParent), model_(std::make_unique<TTbTreeListModel>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FTreeList = new TTbTreeListView(this);
    FTreeList->setObjectName(QStringLiteral("TreeList"));
    layout->addWidget(FTreeList);
    model_->setKeyFieldName(AKeyField);
    model_->setParentFieldName(AParentField);
    // setModel gives the view a new selection model, so the connection to its currentChanged
    // further down has to come after this line.
    FTreeList->setModel(model_.get());
    FTreeList->setItemDelegate(new TTbGridDelegate(
        [this](const QModelIndex& index) -> const TTbEditProperties* {
            const TTbGridColumn* column = model_->column(index.column());
            return column ? column->properties() : nullptr;
        },
        FTreeList));
    FTreeList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FTreeList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTreeList->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    FTreeList->setSortingEnabled(false);
    // A column remembers the width it shows with, so that one hidden keeps it.
    connect(
        FTreeList->header(), &QHeaderView::sectionResized, this, [this](int index, int, int size) {
            if (TTbGridColumn* column = model_->column(index); column && size > 0)
                column->setWidthState(size);
        });
    FTreeList->setUniformRowHeights(true);
    FTreeList->setAlternatingRowColors(true);
    FTreeList->setDragEnabled(true);
    FTreeList->setAcceptDrops(true);
    FTreeList->setDropIndicatorShown(true);
    FTreeList->setDragDropMode(QAbstractItemView::DragDrop);
    FTreeList->setDefaultDropAction(Qt::MoveAction);
    FTreeList->header()->setSectionsMovable(true);
    FTreeList->header()->setStretchLastSection(false);
    FTreeList->onDrop = [this](QDropEvent* event) { viewDrop(event); };
    FTreeList->canDrop = [this](QObject* source) { return canDropFrom_ && canDropFrom_(source); };
    connect(FTreeList->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this] { emit focusedNodeChanged(); });
    connect(FTreeList->header(), &QHeaderView::sectionMoved, this, [this] { placeTreeColumn(); });
    // The children of a node are made when it opens, shown or not.
    connect(FTreeList, &QTreeView::expanded, this,
        [this](const QModelIndex& node) { model_->loadChildren(node); });
    SetAutoWidth(true);
    // Comes after the key and parent names, because setSource reloads at once and makeNodes looks
    // up the key column by name.
    model_->setSource(ADataSource);
    if (AParent && AParent->layout())
        AParent->layout()->addWidget(this);
}

// QWidget would delete the child view only in its own destructor, which runs after the members,
// model_ among them, are gone. The explicit delete keeps the view and its delegate from outliving
// the model they use.
TTbTreeList::~TTbTreeList()
{
    // The view goes before the model it shows.
    delete FTreeList;
    FTreeList = nullptr;
}

void TTbTreeList::SetEditable(bool AOn)
{
    model_->setReadOnly(!AOn);
}

bool TTbTreeList::CreateColumn(TEditPropertiesClass AEditPropertiesClass, const QString& AFieldName,
    bool AReadOnly, const QString& ACaption)
{
    if (AFieldName.trimmed().isEmpty()) {
        // Cleared so that a caller who goes on with CurrentColumn does not set up the column made
        // before this one.
        FCurrentColumn = nullptr;
        return false;
    }
    auto column = std::make_unique<TTbGridColumn>(AFieldName);
    column->setObjectName(QStringLiteral("TreeList") + AFieldName);
    column->setCaption(ACaption);
    column->setReadOnly(AReadOnly);
    if (AEditPropertiesClass)
        column->setProperties(AEditPropertiesClass());
    if (AReadOnly && column->properties())
        column->properties()->removeButtons();
    TTbGridColumn* made = model_->addColumn(std::move(column));
    FColumns.AddInfo(AFieldName, ACaption, made);
    FCurrentColumn = made;
    if (autoWidth_)
        FTreeList->header()->setSectionResizeMode(model_->columnIndex(made), QHeaderView::Stretch);
    return true;
}

// The return value, not AColumn, tells whether the column can be used: when the dictionary still
// has the column but the model does not, AColumn is set and the result is false.
bool TTbTreeList::GetColumn(const QString& AFieldName, TTbGridColumn*& AColumn) const
{
    AColumn = nullptr;
    if (!FColumns.Contains(AFieldName))
        return false;
    AColumn = dynamic_cast<TTbGridColumn*>(FColumns.Value(AFieldName).Column);
    return AColumn != nullptr && model_->columnIndex(AColumn) >= 0;
}

void TTbTreeList::SetColumnVisible(TTbGridColumn* AColumn, bool AVisible)
{
    const int index = model_->columnIndex(AColumn);
    if (index < 0)
        return;
    AColumn->setVisibleState(AVisible);
    FTreeList->setColumnHidden(index, !AVisible);
    placeTreeColumn();
}

// Walks the header in display order and takes the first section that is not hidden. View and model
// are told together, because the view draws the branches in that column and the model gives the
// node images there. With every column hidden, the old place stays.
void TTbTreeList::placeTreeColumn()
{
    QHeaderView* header = FTreeList->header();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!FTreeList->isColumnHidden(logical)) {
            FTreeList->setTreePosition(logical);
            model_->setTreeColumn(logical);
            return;
        }
    }
}

void TTbTreeList::SetColumnPosition(TTbGridColumn* AColumn, int APosition)
{
    const int logical = model_->columnIndex(AColumn);
    if (logical < 0)
        return;
    QHeaderView* header = FTreeList->header();
    // A position outside the header lands on the nearest end: with 4 columns, 9 becomes 3 and -1
    // becomes 0. The column found above means the count is at least 1.
    APosition = std::clamp(APosition, 0, header->count() - 1);
    header->moveSection(header->visualIndex(logical), APosition);
    placeTreeColumn();
}

// Hidden columns are included, since the header keeps a visual place for them; SaveSettings relies
// on this to store their order as well.
QList<TTbGridColumn*> TTbTreeList::ColumnsInDisplayOrder() const
{
    QList<TTbGridColumn*> result;
    QHeaderView* header = FTreeList->header();
    for (int visual = 0; visual < header->count(); ++visual) {
        if (TTbGridColumn* column = model_->column(header->logicalIndex(visual)))
            result.append(column);
    }
    return result;
}

void TTbTreeList::AddDefaultBarButtons(QToolBar* ABar, QMenu* APopup)
{
    // Each call makes one action on the bar and puts the same object in the popup, so both show
    // one checked state. The icons are only named here, as in si_expand_16_png and
    // si_expand_32_png.
    auto add = [&](const QString& name, const QString& icon, const QString& caption,
                   bool beginGroup, std::function<void()> action) {
        if (beginGroup && !ABar->actions().isEmpty())
            ABar->addSeparator();
        QAction* item = ABar->addAction(caption);
        item->setObjectName(name);
        item->setProperty("iconName", icon + QStringLiteral("_16_png"));
        item->setProperty("largeIconName", icon + QStringLiteral("_32_png"));
        connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
        if (APopup)
            APopup->addAction(item);
        return item;
    };
    add(QStringLiteral("CollapseTreelistButton"), QStringLiteral("si_collapse"),
        buttonTexts.collapse, true, [this] { FullCollapse(); });
    add(QStringLiteral("ExpandTreelistButton"), QStringLiteral("si_expand"), buttonTexts.expand,
        false, [this] { FullExpand(); });
    FAutoWidhButton = add(QStringLiteral("AutoWidthButton"), QStringLiteral("si_autowidth"),
        buttonTexts.autoWidth, true, [this] { AutoWidthToggled(); });
    FAutoWidhButton->setCheckable(true);
    FAutoWidhButton->setChecked(autoWidth_);
}

void TTbTreeList::SetAutoWidth(bool AOn)
{
    autoWidth_ = AOn;
    QHeaderView* header = FTreeList->header();
    for (int i = 0; i < header->count(); ++i)
        header->setSectionResizeMode(i, AOn ? QHeaderView::Stretch : QHeaderView::Interactive);
}

// Only the change from on to off runs a best fit. A pressed button switches auto width on; a
// released one with the flag already off leaves the widths alone. Without a button it counts as
// released.
void TTbTreeList::AutoWidthToggled()
{
    const bool down = FAutoWidhButton && FAutoWidhButton->isChecked();
    if (down || !autoWidth_) {
        SetAutoWidth(down);
        return;
    }
    // Released while the columns fill the width: they keep a width that fits them.
    SetAutoWidth(false);
    try {
        ApplyBestFit();
    } catch (const std::exception&) {
        // A best fit that fails leaves the widths as they are.
    }
}

void TTbTreeList::ApplyBestFit()
{
    ++bestFits_;
    for (int i = 0; i < model_->columnCount(); ++i) {
        if (!FTreeList->isColumnHidden(i))
            FTreeList->resizeColumnToContents(i);
    }
}

void TTbTreeList::FullExpand()
{
    // Level by level; every node's children are made on the way.
    QList<QModelIndex> level;
    for (int row = 0; row < model_->rowCount(); ++row)
        level.append(model_->index(row, 0));
    // The loop ends even for data that refers back to itself, as makeNodes drops a key already on
    // its own path.
    while (!level.isEmpty()) {
        QList<QModelIndex> next;
        for (const QModelIndex& node : level) {
            // rowCount counts only nodes already made, so the children have to be loaded first.
            // Loading inserts rows below this node only, which leaves the rows of the indexes in
            // both lists unchanged.
            model_->loadChildren(node);
            const int count = model_->rowCount(node);
            if (count == 0)
                continue;
            FTreeList->setExpanded(node, true);
            for (int row = 0; row < count; ++row)
                next.append(model_->index(row, 0, node));
        }
        level = std::move(next);
    }
}

void TTbTreeList::FullCollapse()
{
    FTreeList->collapseAll();
}

void TTbTreeList::ExpandAndSelectAll()
{
    FullExpand();
    FTreeList->selectAll();
}

QModelIndex TTbTreeList::FocusedNode() const
{
    const QModelIndex current = FTreeList->selectionModel()->currentIndex();
    return current.isValid() ? current.sibling(current.row(), 0) : QModelIndex();
}

QVariant TTbTreeList::FocusedKey() const
{
    const QModelIndex node = FocusedNode();
    return node.isValid() ? model_->keyOf(node) : QVariant();
}

QList<QVariant> TTbTreeList::SelectedKeys() const
{
    QList<QVariant> result;
    for (const QModelIndex& row : FTreeList->selectionModel()->selectedRows(0))
        result.append(model_->keyOf(row));
    return result;
}

bool TTbTreeList::LocateByKey(const QVariant& AKey)
{
    const QModelIndex node = model_->findKey(AKey);
    if (!node.isValid())
        return false;
    for (QModelIndex up = node.parent(); up.isValid(); up = up.parent())
        FTreeList->setExpanded(up, true);
    // NoUpdate moves the focus and leaves the selection as it is; MarkFocusedSelected is the
    // separate step that selects the node.
    FTreeList->selectionModel()->setCurrentIndex(node, QItemSelectionModel::NoUpdate);
    FTreeList->scrollTo(node);
    return true;
}

void TTbTreeList::MarkFocusedSelected()
{
    const QModelIndex node = FocusedNode();
    if (!node.isValid())
        return;
    FTreeList->selectionModel()->select(
        node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TTbTreeList::FocusFirstNode()
{
    const QModelIndex first = model_->index(0, 0);
    if (!first.isValid())
        return;
    FTreeList->selectionModel()->setCurrentIndex(
        first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

TTreeState TTbTreeList::CurrentState() const
{
    TTreeState state;
    // A std::function, because the walk calls itself. It goes down only through expanded nodes, so
    // an expanded node inside a collapsed one is not recorded, and a parent stands in the list
    // before its children.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model_->rowCount(parent); ++row) {
            const QModelIndex node = model_->index(row, 0, parent);
            if (FTreeList->isExpanded(node)) {
                state.Expanded.append(TreeKeyText(model_->keyOf(node)));
                walk(node);
            }
        }
    };
    walk({});
    for (const QVariant& key : SelectedKeys())
        state.Selected.append(TreeKeyText(key));
    state.Focused = TreeKeyText(FocusedKey());
    return state;
}

void TTbTreeList::ApplyState(const TTreeState& AState)
{
    for (const QString& key : AState.Expanded) {
        const QModelIndex node = model_->findKey(key);
        if (!node.isValid())
            continue;
        for (QModelIndex at = node; at.isValid(); at = at.parent())
            FTreeList->setExpanded(at, true);
    }
    QItemSelection selection;
    for (const QString& key : AState.Selected) {
        const QModelIndex node = model_->findKey(key);
        if (node.isValid())
            selection.select(node, node.sibling(node.row(), model_->columnCount() - 1));
    }
    FTreeList->selectionModel()->select(
        selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!AState.Focused.isEmpty()) {
        const QModelIndex node = model_->findKey(AState.Focused);
        if (node.isValid())
            FTreeList->selectionModel()->setCurrentIndex(node, QItemSelectionModel::NoUpdate);
    }
}

void TTbTreeList::SaveState()
{
    FSavedState = std::make_unique<TTreeState>(CurrentState());
}

void TTbTreeList::RestoreState()
{
    if (!FSavedState)
        return;
    // Moved out first, so a saved state is used once: HasSavedState is false from here on and a
    // second call does nothing.
    const std::unique_ptr<TTreeState> state = std::move(FSavedState);
    ApplyState(*state);
}

QString TTbTreeList::SaveSettings() const
{
    QStringList order;
    GetColumnsOrder(order);
    QStringList widths;
    for (const TTbGridColumn* column : ColumnsInDisplayOrder()) {
        const int width = column->width();
        // A width of 0 is left out, because LoadSettings refuses the whole text on such an entry.
        if (width > 0)
            widths.append(column->fieldName() + QLatin1Char(':') + QString::number(width));
    }
    // Three Base64 items joined by commas, a character Base64 does not use. With auto width on the
    // first item is MQ==; before encoding, the others look like Id,Name for the order and
    // Id:60,Name:200 for the widths.
    return QStringList{ToBase64(autoWidth_ ? QStringLiteral("1") : QStringLiteral("0")),
        ToBase64(order.join(QLatin1Char(','))), ToBase64(widths.join(QLatin1Char(',')))}
        .join(QLatin1Char(','));
}

void TTbTreeList::LoadSettings(const QString& ASettings)
{
    if (ASettings.trimmed().isEmpty())
        return;
    const QString context = QStringLiteral("TTbTreeList.LoadSettings");
    const auto refuse = [&] {
        GridErrorLog(context,
            QStringLiteral("The stored options of the tree \"%1\" cannot be read; the designed "
                           "layout is shown")
                .arg(objectName()));
    };
    // Everything is read and checked before the first change.
    const QStringList items = ASettings.split(QLatin1Char(','));
    const QString autoWidth = FromBase64(items.at(0));
    if (autoWidth != QLatin1String("1") && autoWidth != QLatin1String("0"))
        return refuse();
    QStringList unknown;
    const auto columnOf = [&](const QString& name) -> TTbGridColumn* {
        for (TTbGridColumn* column : model_->columns()) {
            if (column->fieldName() == name)
                return column;
        }
        if (!unknown.contains(name))
            unknown.append(name);
        return nullptr;
    };
    QList<TTbGridColumn*> order;
    if (items.size() > 1) {
        for (const QString& name :
            FromBase64(items.at(1)).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (TTbGridColumn* column = columnOf(name))
                order.append(column);
        }
    }
    QList<std::pair<TTbGridColumn*, int>> widths;
    if (items.size() > 2) {
        for (const QString& entry :
            FromBase64(items.at(2)).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // The last colon separates the width, so a field name may contain colons: A:B:120
            // gives A:B and 120. A missing colon, an empty name or a width outside 1 to 100000
            // refuses the whole text.
            const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
            bool ok = false;
            const int width = colon > 0 ? entry.mid(colon + 1).toInt(&ok) : 0;
            if (!ok || width <= 0 || width > 100000)
                return refuse();
            if (TTbGridColumn* column = columnOf(entry.left(colon)))
                widths.append({column, width});
        }
    }
    if (!unknown.isEmpty()) {
        GridErrorLog(context,
            QStringLiteral("The stored options of the tree \"%1\" name columns it does not have "
                           "(%2); they are left out")
                .arg(objectName(), unknown.join(QStringLiteral(", "))));
    }
    if (FAutoWidhButton) {
        // setChecked does not emit triggered, so the handler is called by hand. It may run a best
        // fit, whose widths the stored ones below then replace.
        FAutoWidhButton->setChecked(autoWidth == QLatin1String("1"));
        AutoWidthToggled();
    } else {
        SetAutoWidth(autoWidth == QLatin1String("1"));
    }
    // Placing from the left keeps what is already placed: with A, B, C shown and C, A stored, C
    // goes to 0 and A to 1, giving C, A, B. Columns the text does not name end up on the right.
    int position = 0;
    for (TTbGridColumn* column : std::as_const(order))
        SetColumnPosition(column, position++);
    // Stretched sections take their size from the header, so stored widths are applied only with
    // auto width off.
    if (!autoWidth_) {
        for (const auto& [column, width] : std::as_const(widths)) {
            column->setWidthState(width);
            FTreeList->header()->resizeSection(model_->columnIndex(column), width);
        }
    }
}

void TTbTreeList::viewDrop(QDropEvent* AEvent)
{
    const QModelIndex target = FTreeList->indexAt(AEvent->position().toPoint());
    // When a drag ends as MoveAction, Qt's item view removes the dragged rows from its model;
    // reporting IgnoreAction keeps that from happening.
    if (AEvent->source() == FTreeList) {
        // The control never moves the nodes itself: the owner decides.
        AEvent->setDropAction(Qt::IgnoreAction);
        AEvent->accept();
        QList<QVariant> keys;
        for (const QModelIndex& row : FTreeList->selectionModel()->selectedRows(0))
            keys.append(model_->keyOf(row));
        DropNodes(keys, target);
        return;
    }
    if (canDropFrom_ && canDropFrom_(AEvent->source())) {
        AEvent->setDropAction(Qt::CopyAction);
        AEvent->accept();
        DropFrom(AEvent->source(), target);
        return;
    }
    AEvent->ignore();
}

void TTbTreeList::DropNodes(const QList<QVariant>& AKeys, const QModelIndex& ATarget)
{
    if (!onNodesMoved_)
        return;
    // A null target key means the drop landed on empty space. Going to column 0 gives the same
    // node whichever cell was hit.
    onNodesMoved_(
        AKeys, ATarget.isValid() ? model_->keyOf(ATarget.sibling(ATarget.row(), 0)) : QVariant());
}

void TTbTreeList::DropFrom(QObject* ASource, const QModelIndex& ATarget)
{
    // Unlike DropNodes, this needs a node under the cursor. canDropFrom_ is asked again because
    // the method is public and can be called without a drag.
    if (!ATarget.isValid() || !onExternalDrop_ || !canDropFrom_ || !canDropFrom_(ASource))
        return;
    onExternalDrop_(ASource, model_->keyOf(ATarget.sibling(ATarget.row(), 0)));
}

bool TTbTreeList::ColumnIsVisible(QObject* AColumn) const
{
    auto* column = dynamic_cast<TTbGridColumn*>(AColumn);
    const int index = column ? model_->columnIndex(column) : -1;
    return index >= 0 && !FTreeList->isColumnHidden(index);
}

void TTbTreeList::GetColumnsOrder(QStringList& AColumnFields) const
{
    for (const TTbGridColumn* column : ColumnsInDisplayOrder())
        AColumnFields.append(column->fieldName());
}

}  // namespace tb
