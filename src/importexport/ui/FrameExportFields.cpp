/*
 * Lets the user pick which fields go into an export, in what order and under which column names. A
 * field is a row in either the source tree or the export tree; moving it deletes the row on one
 * side and creates one on the other, so the trees themselves are the state that the getters read.
 * A registered handler fills the source tree, and restoring a saved choice runs it first and then
 * reconciles both trees by field code. Buttons, shortcuts, double clicks and drops between the
 * trees share the same add and remove methods, which refresh the footers and action states.
 */
#include "importexport/ui/FrameExportFields.h"

#include "app/KqHintPanel.h"
#include "app/MessageDialogs.h"
#include "foundation/LogFacade.h"
#include "foundation/TextUtils.h"

#include <QtGui/QAction>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tb {

namespace {

// Item columns of both lists: 0 the code (hidden), 1 the label, 2 the target.
constexpr int kExportFieldsCode = 0;
constexpr int kExportFieldsLabel = 1;
constexpr int kExportFieldsTarget = 2;

// Stands between code, label and target in a saved line. Saved settings contain this text, so
// after a change to it an older line would come back as one long code without label or target.
const QString kExportFieldsSeparator = QStringLiteral("[[[$$$<<<>>>$$$]]]");
// Sits in the filter box as ordinary text, so code that reads the filter has to tell it apart with
// FilterIsPlaceholder.
const QString kExportFieldsFilterText = QStringLiteral("<filter text>");

const QString kExportFieldsHint = QStringLiteral(
    "All available fields that can be exported are listed in the left pane. Select the fields you "
    "want to be exported and click \">\" button to move them to the right pane. You can move "
    "exported columns up and down to change the order they will be saved in .csv file. You can "
    "also specify target Column Name if you wish to set other than default caption.<br>In order "
    "to be able to change column names you have to check \"Export fields names at the first row\" "
    "option. If this option is unchecked column names will not be exported at all, first row of "
    "result .csv file will contain data.\r\n");

// True is written as -1. CheckedFromText takes a nonzero number as checked, so "-1" and "1" both
// read back as true.
QString CheckedText(bool AValue)
{
    return AValue ? QStringLiteral("-1") : QStringLiteral("0");
}

// A number (0 false) or True/False; anything else (or nothing) is checked.
bool CheckedFromText(const QString& AText)
{
    bool number = false;
    const qlonglong value = AText.trimmed().toLongLong(&number);
    if (number)
        return value != 0;
    return AText.trimmed().compare(QStringLiteral("False"), Qt::CaseInsensitive) != 0;
}

// Gives the value of the first "AName=" line, ignoring case in the name. An empty result cannot
// tell a missing line from an empty value, hence AFound. Only the prefix is cut off, so the value
// may contain '=' itself, as Base64 padding does.
QString ListValue(const QStringList& AList, const QString& AName, bool* AFound = nullptr)
{
    const QString prefix = AName + QLatin1Char('=');
    for (const QString& line : AList)
        if (line.startsWith(prefix, Qt::CaseInsensitive)) {
            if (AFound)
                *AFound = true;
            return line.mid(prefix.size());
        }
    if (AFound)
        *AFound = false;
    return {};
}

// selectedItems promises no row order, so the rows are sorted by position. Callers rely on first()
// and last() being the topmost and bottommost row, and added fields keep the order they were shown
// in.
QList<QTreeWidgetItem*> SortedSelection(QTreeWidget* ATree)
{
    QList<QTreeWidgetItem*> items = ATree->selectedItems();
    std::sort(items.begin(), items.end(), [ATree](QTreeWidgetItem* A, QTreeWidgetItem* B) {
        return ATree->indexOfTopLevelItem(A) < ATree->indexOfTopLevelItem(B);
    });
    return items;
}

// Focuses and selects node AIndex alone.
void FocusNode(QTreeWidget* ATree, int AIndex)
{
    // An index outside the list gives null, and the present focus and selection then stay as they
    // are.
    QTreeWidgetItem* item = ATree->topLevelItem(AIndex);
    if (item == nullptr)
        return;
    ATree->clearSelection();
    ATree->setCurrentItem(item);
    item->setSelected(true);
}

// The side of a drag between the two lists.
class TExportFieldsTree : public QTreeWidget {
public:
    TExportFieldsTree(TFrameExportFields* AFrame, bool AExportList, QWidget* AParent)
        : QTreeWidget(AParent), FFrame(AFrame), FExportList(AExportList)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::CopyAction);
    }

    // Set once both trees exist, since each needs the address of the other. Drops are recognised
    // by comparing the event's source with it.
    TExportFieldsTree* Other = nullptr;

protected:
    void startDrag(Qt::DropActions) override
    {
        // A drag may carry several selected rows; the current one is noted in the frame as the row
        // to reorder, or the one to refocus around after a removal.
        FFrame->DragIndex = indexOfTopLevelItem(currentItem());
        // Only a copy is offered because the base class removes the selected rows itself when a
        // drag ends as a move.
        QTreeWidget::startDrag(Qt::CopyAction);
    }
    // Both lists take rows from each other, but only the export list takes its own, since only
    // there can rows be reordered by dragging.
    bool Accepts(const QDropEvent* AEvent) const
    {
        return AEvent->source() == Other || (FExportList && AEvent->source() == this);
    }
    void dragEnterEvent(QDragEnterEvent* AEvent) override
    {
        if (Accepts(AEvent))
            AEvent->acceptProposedAction();
        else
            AEvent->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* AEvent) override
    {
        if (Accepts(AEvent))
            AEvent->acceptProposedAction();
        else
            AEvent->ignore();
    }
    void dropEvent(QDropEvent* AEvent) override
    {
        if (!Accepts(AEvent)) {
            AEvent->ignore();
            return;
        }
        // Never the view's own move: the frame moves the nodes.
        AEvent->setDropAction(Qt::CopyAction);
        // The base dropEvent is not called: it would insert rows from the drag data in addition to
        // those the frame creates.
        AEvent->accept();
        if (FExportList)
            FFrame->DropOnExportList(
                itemAt(AEvent->position().toPoint()), AEvent->source() == Other);
        else
            FFrame->DropOnSourceList();
    }

private:
    TFrameExportFields* FFrame;
    bool FExportList;
};

// The target title edit: the suffix off while editing, on again after.
class TExportTargetDelegate : public QStyledItemDelegate {
public:
    explicit TExportTargetDelegate(TFrameExportFields* AFrame)
        : QStyledItemDelegate(AFrame), FFrame(AFrame)
    {
    }
    // The editor gets the title without its code suffix. The row number can serve as the frame's
    // index because the tree has no child levels.
    void setEditorData(QWidget* AEditor, const QModelIndex& AIndex) const override
    {
        if (auto* edit = qobject_cast<QLineEdit*>(AEditor))
            edit->setText(FFrame->EditableTarget(AIndex.row()));
    }
    // The base version is not called, as it would store the typed text without the suffix that
    // SetEditedTarget puts back.
    void setModelData(
        QWidget* AEditor, QAbstractItemModel*, const QModelIndex& AIndex) const override
    {
        if (auto* edit = qobject_cast<QLineEdit*>(AEditor))
            FFrame->SetEditedTarget(AIndex.row(), edit->text());
    }

private:
    TFrameExportFields* FFrame;
};

QToolButton* ExportFieldsButton(QAction* AAction, QWidget* AParent)
{
    auto* button = new QToolButton(AParent);
    button->setDefaultAction(AAction);
    button->setToolTip(AAction->toolTip());
    button->setMinimumWidth(40);
    return button;
}

}  // namespace

TFrameExportFields::TFrameExportFields(QWidget* AParent, bool ASortColumn)
    : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameExportFields"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout();
    root->addLayout(grid, 1);

    FExportHeader = new QCheckBox(QStringLiteral("Export field names in the  first row"), this);
    FExportHeader->setObjectName(QStringLiteral("cbExportHeader"));
    FExportHeader->setChecked(true);
    FFilter = new QLineEdit(this);
    FFilter->setObjectName(QStringLiteral("beSourceFieldsFilter"));
    FFilter->setClearButtonEnabled(true);
    FFilter->setText(kExportFieldsFilterText);
    // Focus changes are watched so that the placeholder text can go when the user enters the box
    // and come back when it is left empty.
    FFilter->installEventFilter(this);
    auto* filterRow = new QHBoxLayout();
    filterRow->addWidget(new QLabel(QStringLiteral("Filter"), this));
    filterRow->addWidget(FFilter, 1);

    auto* source = new TExportFieldsTree(this, false, this);
    FSource = source;
    FSource->setObjectName(QStringLiteral("tlFields"));
    FSource->setColumnCount(2);
    FSource->setHeaderLabels({QString(), QStringLiteral("Fields to export")});
    FSource->setColumnHidden(kExportFieldsCode, true);
    FSource->setRootIsDecorated(false);
    FSource->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FSource->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FSourceFooter = new QLabel(this);
    FSourceFooter->setObjectName(QStringLiteral("tlFieldsFooter"));

    auto* target = new TExportFieldsTree(this, true, this);
    FExport = target;
    source->Other = target;
    target->Other = source;
    FExport->setObjectName(QStringLiteral("tlExportFields"));
    FExport->setColumnCount(3);
    FExport->setHeaderLabels(
        {QString(), QStringLiteral("Source Field Name"), QStringLiteral("Target Column Name")});
    FExport->setColumnHidden(kExportFieldsCode, true);
    FExport->setRootIsDecorated(false);
    FExport->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FExport->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::SelectedClicked);
    FExport->setItemDelegateForColumn(kExportFieldsTarget, new TExportTargetDelegate(this));
    FExport->header()->setSectionsMovable(false);
    FExportFooter = new QLabel(this);
    FExportFooter->setObjectName(QStringLiteral("tlExportFieldsFooter"));

    FAddAttributeCode = new QCheckBox(
        QStringLiteral("Add attribute code to column name (recommended for import)"), this);
    FAddAttributeCode->setObjectName(QStringLiteral("cbAddAttributeCode"));
    FAddAttributeCode->setChecked(true);
    FAddStoreViewCode = new QCheckBox(QStringLiteral("Add Store View code to column name"), this);
    FAddStoreViewCode->setObjectName(QStringLiteral("cbAddStoreViewCode"));
    FAddStoreViewCode->setChecked(true);

    // Has to precede the buttons, which take the action pointers, and the closing UpdateFooters,
    // which enables and disables the actions.
    BuildActions();

    auto* left = new QVBoxLayout();
    left->addWidget(FExportHeader);
    left->addLayout(filterRow);
    left->addWidget(FSource, 1);
    left->addWidget(FSourceFooter);
    auto* middle = new QVBoxLayout();
    middle->addStretch(1);
    for (QAction* action : {acAddAll, acAddOne, acRemOne, acRemAll})
        middle->addWidget(ExportFieldsButton(action, this));
    middle->addStretch(1);
    auto* right = new QVBoxLayout();
    auto* options = new QHBoxLayout();
    options->addWidget(FAddAttributeCode);
    options->addWidget(FAddStoreViewCode);
    options->addStretch(1);
    right->addLayout(options);
    right->addWidget(FExport, 1);
    right->addWidget(FExportFooter);
    auto* moves = new QHBoxLayout();
    moves->addWidget(ExportFieldsButton(acMoveUp, this));
    moves->addWidget(ExportFieldsButton(acMoveDown, this));
    moves->addStretch(1);
    right->addLayout(moves);
    grid->addLayout(left, 0, 0);
    grid->addLayout(middle, 0, 1);
    grid->addLayout(right, 0, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 2);

    auto* hint = new TKqHintPanel(this);
    hint->setObjectName(QStringLiteral("HintPanel"));
    hint->SetLabelText(kExportFieldsHint);
    hint->SetAutoSize(true);
    root->addWidget(hint);

    connect(FSource, &QTreeWidget::itemDoubleClicked, this, [this] { AddSelected(); });
    // The store view option concerns column names, which are exported only with the header row, so
    // it is shown only while that row is on and the extra options are in use.
    connect(FExportHeader, &QCheckBox::toggled, this, [this] {
        if (FShowAdditonalCheckBox)
            FAddStoreViewCode->setVisible(FExportHeader->isChecked());
    });
    connect(FAddAttributeCode, &QCheckBox::toggled, this, [this] { AddAttributeCodeClicked(); });
    // Connected after the box got its placeholder, so that first text did not trigger these calls;
    // the style is therefore set explicitly further down.
    connect(FFilter, &QLineEdit::textChanged, this, [this] {
        UpdateSourceFieldsVisibility();
        SetSourceFieldsFilterStyle();
    });
    for (QTreeWidget* tree : {FSource, FExport})
        connect(tree, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });

    SetSortFieldsList(ASortColumn);
    SetSourceFieldsFilterStyle();
    UpdateFooters();
}

TFrameExportFields* TFrameExportFields::CreateFrame(QWidget* AParent, bool ASortColumn)
{
    // The shared factory call takes only the parent, so the sorting is applied afterwards.
    auto* frame = CreateBaseFrame<TFrameExportFields>(AParent);
    frame->SetSortFieldsList(ASortColumn);
    return frame;
}

void TFrameExportFields::BuildActions()
{
    // The action is added to the frame itself with a context that includes children, so its
    // shortcut works while the focus is anywhere inside the frame and does not act elsewhere in
    // the window.
    auto make = [this](const char* AName, const QString& ACaption, const QString& AHint,
                    const QKeySequence& AShortcut, auto AHandler) {
        auto* action = new QAction(ACaption, this);
        action->setObjectName(QLatin1String(AName));
        action->setToolTip(AHint);
        action->setShortcut(AShortcut);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, AHandler);
        return action;
    };
    // The button actions get no shortcut of their own although their hints name one. Ctrl+Enter
    // stands for both adding and removing, and two actions with the same key would be ambiguous,
    // so separate actions below hold the keys and choose by the focused list.
    acAddAll = make("acAddAll", QStringLiteral(">>"),
        QStringLiteral("Add All Fields (Shift+Ctrl+Enter)"), {}, [this] { AddAll(); });
    acAddOne = make("acAddOne", QStringLiteral(">"), QStringLiteral("Add Field (Ctrl+Enter)"), {},
        [this] { AddSelected(); });
    acRemOne = make("acRemOne", QStringLiteral("<"), QStringLiteral("Remove Field (Ctrl+Enter)"),
        {}, [this] { RemoveSelected(); });
    acRemAll = make("acRemAll", QStringLiteral("<<"),
        QStringLiteral("Remove All Fields (Shift+Ctrl+Enter)"), {}, [this] { RemoveAll(); });
    acMoveUp = make("acMoveUp", QStringLiteral("Move &Up"), QStringLiteral("Move Up (Ctrl+Up)"), {},
        [this] { MoveUp(); });
    acMoveDown = make("acMoveDown", QStringLiteral("Move &Down"),
        QStringLiteral("Move Down (Ctrl+Down)"), {}, [this] { MoveDown(); });
    acAddRemOneShortCut = make("acAddRemOneShortCut", QString(), QString(),
        QKeySequence(QStringLiteral("Ctrl+Return")), [this] {
            if (FSource->hasFocus())
                AddSelected();
            else if (FExport->hasFocus())
                RemoveSelected();
        });
    acRemAllOneShortCut = make("acRemAllOneShortCut", QString(), QString(),
        QKeySequence(QStringLiteral("Shift+Ctrl+Return")), [this] {
            if (FSource->hasFocus())
                AddAll();
            else if (FExport->hasFocus())
                RemoveAll();
        });
    // The key acts only while the export list has the focus, whereas the Move Up button works from
    // anywhere.
    acMoveUp_ =
        make("acMoveUp_", QString(), QString(), QKeySequence(QStringLiteral("Ctrl+Up")), [this] {
            if (FExport->hasFocus())
                MoveUp();
        });
    acMoveDown_ = make(
        "acMoveDown_", QString(), QString(), QKeySequence(QStringLiteral("Ctrl+Down")), [this] {
            if (FExport->hasFocus())
                MoveDown();
        });
}

void TFrameExportFields::UpdateActions()
{
    acAddAll->setEnabled(FSource->topLevelItemCount() > 0);
    acAddOne->setEnabled(!FSource->selectedItems().isEmpty());
    acRemOne->setEnabled(!FExport->selectedItems().isEmpty());
    acRemAll->setEnabled(FExport->topLevelItemCount() > 0);
    // Moving needs exactly one selected row; otherwise the index is -1 and both move actions are
    // off. With three rows, index 0 allows only down, index 2 only up, and index 1 both.
    const QList<QTreeWidgetItem*> selected = FExport->selectedItems();
    const int index = selected.size() == 1 ? FExport->indexOfTopLevelItem(selected.first()) : -1;
    acMoveUp->setEnabled(index > 0);
    acMoveDown->setEnabled(index >= 0 && index < FExport->topLevelItemCount() - 1);
}

void TFrameExportFields::UpdateFooters()
{
    FSourceFooter->setText(QStringLiteral("%1 field(s)").arg(FSource->topLevelItemCount()));
    FExportFooter->setText(QStringLiteral("%1 field(s)").arg(FExport->topLevelItemCount()));
    UpdateActions();
}

// Calls the handler at once. It runs again from RemoveAll, SetExportFieldsAsString and
// SelectFields, and nothing empties the source list before it, so a handler that only adds would
// repeat the rows; it can call ClearSourceFields first.
void TFrameExportFields::SetOnFillTLFields(std::function<void(TFrameExportFields*)> AHandler)
{
    fFillTLFields = std::move(AHandler);
    CallFillTLFields();
}

void TFrameExportFields::CallFillTLFields()
{
    try {
        if (fFillTLFields)
            fFillTLFields(this);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameExportFields.CallFillTLFields"));
    }
    // New rows start out visible, so the filter is applied again, also when the handler threw
    // after adding some of them.
    UpdateSourceFieldsVisibility();
    UpdateFooters();
}

void TFrameExportFields::ClearSourceFields()
{
    FSource->clear();
    UpdateFooters();
}

void TFrameExportFields::AddSourceField(const QString& ACode, const QString& ALabel)
{
    AppendSource(ACode, ALabel);
    UpdateFooters();
}

// Constructing the item with the tree as its parent appends it and gives the tree ownership.
// Footers and filter are left to the caller, which saves refreshing them for each row of a larger
// move.
QTreeWidgetItem* TFrameExportFields::AppendSource(const QString& ACode, const QString& ALabel)
{
    auto* item = new QTreeWidgetItem(FSource, QStringList{ACode, ALabel});
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QTreeWidgetItem* TFrameExportFields::AppendExport(const TExportFieldNode& ANode)
{
    auto* item = new QTreeWidgetItem(FExport, QStringList{ANode.Code, ANode.Label, ANode.Target});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

// Hiding the options also unchecks them, so AddStoreViewCode then returns false and the titles in
// the export list lose their code suffix.
void TFrameExportFields::SetShowAdditonalCheckBox(bool AValue)
{
    FAddAttributeCode->setVisible(AValue);
    FAddStoreViewCode->setVisible(AValue);
    FShowAdditonalCheckBox = true;  // the suffixes come off while unchecking
    FAddAttributeCode->setChecked(AValue);
    FAddStoreViewCode->setChecked(AValue);
    FShowAdditonalCheckBox = AValue;
    // The header box signals only a change, so the visibility that fits its present state has to
    // be set here.
    if (AValue)
        FAddStoreViewCode->setVisible(FExportHeader->isChecked());
}

void TFrameExportFields::SetSortFieldsList(bool AValue)
{
    FSortFieldsList = AValue;
    ApplySort();
}

// While sorting is on, the tree also places later rows by the label, so a newly added row need not
// be the last one. Turning it off leaves the rows in their present order.
void TFrameExportFields::ApplySort()
{
    FSource->setSortingEnabled(FSortFieldsList);
    if (FSortFieldsList)
        FSource->sortItems(kExportFieldsLabel, Qt::AscendingOrder);
    else
        FSource->header()->setSortIndicatorShown(false);
}

// Code "sku" with label "SKU" gives "SKU <sku>" while the suffix is active and plain "SKU"
// otherwise. AddAttributeCodeClicked, EditableTarget and SetEditedTarget build or strip the same
// form, so a change to it must be made in all four.
QString TFrameExportFields::TargetFor(const QString& ACode, const QString& ALabel) const
{
    return FShowAdditonalCheckBox && FAddAttributeCode->isChecked()
        ? ALabel + QStringLiteral(" <") + ACode + QLatin1Char('>')
        : ALabel;
}

void TFrameExportFields::AddSelected()
{
    try {
        const QList<QTreeWidgetItem*> selected = SortedSelection(FSource);
        if (selected.isEmpty())
            return;
        // The next remaining row moves up into the place of the first selected one, so the focus
        // stays there; when the selection reaches the end it goes one row up. Of five rows, moving
        // 1 and 2 focuses row 1, moving 3 and 4 focuses row 2, and moving all gives -1, so none.
        int refocus = FSource->indexOfTopLevelItem(selected.first());
        if (FSource->indexOfTopLevelItem(selected.last()) == FSource->topLevelItemCount() - 1)
            --refocus;
        // The texts are copied before the delete, which takes the item out of its tree. Later rows
        // shift, but the loop holds pointers rather than indexes and is not affected.
        for (QTreeWidgetItem* item : selected) {
            const QString code = item->text(kExportFieldsCode);
            const QString label = item->text(kExportFieldsLabel);
            AppendExport({code, label, TargetFor(code, label)});
            delete item;
        }
        FocusNode(FExport, FExport->topLevelItemCount() - 1);
        if (FSource->topLevelItemCount() > 0 && refocus >= 0
            && refocus < FSource->topLevelItemCount())
            FocusNode(FSource, refocus);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameExportFields.acAddOneExecute"));
    }
    UpdateFooters();
}

// selectedItems leaves out hidden rows, so with a filter active only the matching fields move.
void TFrameExportFields::AddAll()
{
    FSource->selectAll();
    AddSelected();
}

void TFrameExportFields::RemoveSelected()
{
    try {
        const QList<QTreeWidgetItem*> selected = SortedSelection(FExport);
        if (selected.isEmpty())
            return;
        int refocus = FExport->indexOfTopLevelItem(selected.first());
        if (FExport->indexOfTopLevelItem(selected.last()) == FExport->topLevelItemCount() - 1)
            --refocus;
        // Goes from the bottom up, so an unsorted source list receives the rows in reverse order.
        // Only code and label go back: an edited title is lost, and adding the field again starts
        // from the label.
        for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
            AppendSource((*it)->text(kExportFieldsCode), (*it)->text(kExportFieldsLabel));
            delete *it;
        }
        if (FSource->topLevelItemCount() > 0)
            FocusNode(FSource, FSource->topLevelItemCount() - 1);
        if (FExport->topLevelItemCount() > 0 && refocus >= 0
            && refocus < FExport->topLevelItemCount())
            FocusNode(FExport, refocus);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameExportFields.acRemOneExecute"));
    }
    // Returned fields that do not match the filter have to be hidden again.
    UpdateSourceFieldsVisibility();
    UpdateFooters();
}

// Does not move rows back but drops them and has the fill handler offer the fields anew, so the
// chosen order and edited titles are gone.
void TFrameExportFields::RemoveAll()
{
    FExport->clear();
    CallFillTLFields();
}

void TFrameExportFields::MoveUp()
{
    const QList<QTreeWidgetItem*> selected = FExport->selectedItems();
    if (selected.size() != 1)
        return;
    const int index = FExport->indexOfTopLevelItem(selected.first());
    if (index <= 0)
        return;
    // With B selected in A, B, C, B is taken from index 1 and inserted at 0, giving B, A, C.
    // Taking a row out also drops its selection, so FocusNode selects it again, and that change
    // refreshes the move actions.
    QTreeWidgetItem* item = FExport->takeTopLevelItem(index);
    FExport->insertTopLevelItem(index - 1, item);
    FocusNode(FExport, index - 1);
    FExport->scrollToItem(item);
}

void TFrameExportFields::MoveDown()
{
    const QList<QTreeWidgetItem*> selected = FExport->selectedItems();
    if (selected.size() != 1)
        return;
    const int index = FExport->indexOfTopLevelItem(selected.first());
    if (index < 0 || index >= FExport->topLevelItemCount() - 1)
        return;
    // The row below is moved up instead, so the selected one stays in the tree throughout. With B
    // at index 1 in A, B, C, C is taken from 2 and inserted at 1, which leaves B at 2.
    QTreeWidgetItem* next = FExport->takeTopLevelItem(index + 1);
    FExport->insertTopLevelItem(index, next);
    FocusNode(FExport, index + 1);
    FExport->scrollToItem(FExport->topLevelItem(index + 1));
}

// Fields from the source list go to the end wherever they are dropped; the drop position counts
// only for reordering. Dropping a row on itself or on empty space changes nothing.
void TFrameExportFields::DropOnExportList(QTreeWidgetItem* ATarget, bool AFromSource)
{
    try {
        if (AFromSource) {
            AddSelected();
            FocusNode(FExport, FExport->topLevelItemCount() - 1);
            return;
        }
        QTreeWidgetItem* dragged = FExport->topLevelItem(DragIndex);
        if (dragged == nullptr || ATarget == nullptr || ATarget == dragged)
            return;
        // The target's index is read after the dragged row is out, so that row lands directly
        // before the target in both directions. In A, B, C, D, dragging A onto C gives B, A, C, D,
        // and dragging D onto B gives A, D, B, C.
        FExport->takeTopLevelItem(DragIndex);
        FExport->insertTopLevelItem(FExport->indexOfTopLevelItem(ATarget), dragged);
        FocusNode(FExport, FExport->indexOfTopLevelItem(dragged));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameExportFields.tlExportFieldsDragDrop"));
    }
}

void TFrameExportFields::DropOnSourceList()
{
    try {
        // Worked out before the removal, while the row count still shows whether the dragged row
        // was the last. It replaces the focus set by RemoveSelected, which goes by the first
        // selected row instead of the dragged one.
        int index = DragIndex;
        if (index == FExport->topLevelItemCount() - 1)
            --index;
        RemoveSelected();
        if (FSource->topLevelItemCount() > 0)
            FocusNode(FSource, FSource->topLevelItemCount() - 1);
        if (FExport->topLevelItemCount() > 0 && index >= 0 && index < FExport->topLevelItemCount())
            FocusNode(FExport, index);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameExportFields.tlFieldsDragDrop"));
    }
}

// Runs on a change of the box, whether by the user or by setChecked, and rewrites the titles
// already in the export list; rows added later get theirs from TargetFor.
void TFrameExportFields::AddAttributeCodeClicked()
{
    if (!FShowAdditonalCheckBox || FExport->topLevelItemCount() == 0)
        return;
    const int focused = std::max(0, FExport->indexOfTopLevelItem(FExport->currentItem()));
    const bool checked = FAddAttributeCode->isChecked();
    for (int i = 0; i < FExport->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = FExport->topLevelItem(i);
        const QString code = item->text(kExportFieldsCode);
        QString target = item->text(kExportFieldsTarget);
        // Appends without looking for an existing suffix, so it relies on running only when the
        // box really changes. Unchecking turns "SKU <sku>" into "SKU " and trims it to "SKU".
        if (checked)
            target += QStringLiteral(" <") + code + QLatin1Char('>');
        else
            target =
                target.replace(QLatin1Char('<') + code + QLatin1Char('>'), QString()).trimmed();
        item->setText(kExportFieldsTarget, target);
    }
    FocusNode(FExport, focused);
}

// The suffix is stripped only from the returned copy; the cell keeps it until SetEditedTarget
// writes the new text, so a cancelled edit changes nothing.
QString TFrameExportFields::EditableTarget(int AIndex) const
{
    const QTreeWidgetItem* item = FExport->topLevelItem(AIndex);
    if (item == nullptr)
        return {};
    QString target = item->text(kExportFieldsTarget);
    if (FShowAdditonalCheckBox && FAddAttributeCode->isChecked())
        target = target
                     .replace(QLatin1Char('<') + item->text(kExportFieldsCode) + QLatin1Char('>'),
                         QString())
                     .trimmed();
    return target;
}

// For code "sku", typing "Article" stores "Article <sku>" while the suffix is active, and
// "Article" as typed otherwise.
void TFrameExportFields::SetEditedTarget(int AIndex, const QString& AText)
{
    QTreeWidgetItem* item = FExport->topLevelItem(AIndex);
    if (item == nullptr)
        return;
    const bool suffix = FShowAdditonalCheckBox && FAddAttributeCode->isChecked();
    item->setText(kExportFieldsTarget,
        suffix ? AText + QStringLiteral(" <") + item->text(kExportFieldsCode) + QLatin1Char('>')
               : AText);
}

int TFrameExportFields::ExportFieldsCount() const
{
    return FExport->topLevelItemCount();
}

// Returns the field's code, not its title; an index outside the list gives an empty string.
QString TFrameExportFields::ExportFields(int AIndex) const
{
    const QTreeWidgetItem* item = FExport->topLevelItem(AIndex);
    return item ? item->text(kExportFieldsCode) : QString();
}

// Returns the target title, not the source label, and it may be empty; ExportFieldsLabelNotEmpty
// is the variant that falls back to the label.
QString TFrameExportFields::ExportFieldsLabel(int AIndex) const
{
    const QTreeWidgetItem* item = FExport->topLevelItem(AIndex);
    return item ? item->text(kExportFieldsTarget) : QString();
}

// A title of nothing but blanks counts as empty and is replaced by the source label; another title
// is returned untrimmed.
QString TFrameExportFields::ExportFieldsLabelNotEmpty(int AIndex) const
{
    const QTreeWidgetItem* item = FExport->topLevelItem(AIndex);
    if (item == nullptr)
        return {};
    const QString target = item->text(kExportFieldsTarget);
    return target.trimmed().isEmpty() ? item->text(kExportFieldsLabel) : target;
}

bool TFrameExportFields::ExportHeader() const
{
    return FExportHeader->isChecked();
}

void TFrameExportFields::SetExportHeader(bool AValue)
{
    FExportHeader->setChecked(AValue);
}

bool TFrameExportFields::AddStoreViewCode() const
{
    return FAddStoreViewCode->isChecked();
}

// Compares codes with case and surrounding blanks ignored on both sides, so " SKU" finds "sku".
bool TFrameExportFields::FieldExpotring(const QString& AFieldName) const
{
    const QString wanted = TrimLower(AFieldName);
    for (int i = 0; i < FExport->topLevelItemCount(); ++i)
        if (TrimLower(FExport->topLevelItem(i)->text(kExportFieldsCode)) == wanted)
            return true;
    return false;
}

// Not a silent query: it shows a warning when nothing is chosen, so it belongs where an export is
// about to start. After an exception the list also counts as empty.
bool TFrameExportFields::IsEmptyList()
{
    try {
        if (FExport->topLevelItemCount() > 0)
            return false;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameExportFields.IsEmptyList"));
    }
    ShowMessageWarning(QStringLiteral("Nothing to export"));
    return true;
}

QList<TFrameExportFields::TExportFieldNode> TFrameExportFields::ExportNodes() const
{
    QList<TExportFieldNode> nodes;
    for (int i = 0; i < FExport->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = FExport->topLevelItem(i);
        nodes.append({item->text(kExportFieldsCode), item->text(kExportFieldsLabel),
            item->text(kExportFieldsTarget)});
    }
    return nodes;
}

// Source rows have no title of their own, so the target stays empty here.
QList<TFrameExportFields::TExportFieldNode> TFrameExportFields::SourceNodes() const
{
    QList<TExportFieldNode> nodes;
    for (int i = 0; i < FSource->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = FSource->topLevelItem(i);
        nodes.append({item->text(kExportFieldsCode), item->text(kExportFieldsLabel), QString()});
    }
    return nodes;
}

QString TFrameExportFields::FieldsToSettingsText(const QList<TExportFieldNode>& ANodes)
{
    QString text;
    for (const TExportFieldNode& node : ANodes)
        text += node.Code + kExportFieldsSeparator + node.Label + kExportFieldsSeparator
            + node.Target + QStringLiteral("\r\n");
    // Code "sku", label "SKU" and title "SKU <sku>" make 53 bytes with separators and line break,
    // 56 with the byte order mark, and 112 after doubling. An empty list is the mark alone: three
    // bytes, doubled to six, or eight Base64 characters.
    QByteArray block = QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
    // The stored form carries the block twice as long, the rest zero bytes.
    block.append(QByteArray(block.size(), '\0'));
    return QString::fromLatin1(block.toBase64());
}

QList<TFrameExportFields::TExportFieldNode> TFrameExportFields::SettingsTextToFields(
    const QString& AText)
{
    QList<TExportFieldNode> nodes;
    const QByteArray base64 = AText.toLatin1();
    // Padded Base64 has a length divisible by four. Text of another length, like empty text,
    // yields no fields rather than an error.
    if (base64.isEmpty() || base64.size() % 4 != 0)
        return nodes;
    const auto decoded =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return nodes;
    // Undoes the doubling by keeping the first half: of 112 decoded bytes, the first 56 are the
    // mark and the text.
    QByteArray block = decoded.decoded.left(decoded.decoded.size() / 2);
    if (block.startsWith("\xEF\xBB\xBF"))
        block.remove(0, 3);
    QString text = QString::fromUtf8(block);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The line break after the last field leaves one empty piece, which would otherwise become a
    // field without a code.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // A line holds no '\n' after the split above, so that character can stand in for the long
    // separator. value() returns an empty string for a part that is absent, so a short line still
    // gives a field.
    for (QString line : lines) {
        const QStringList parts =
            line.replace(kExportFieldsSeparator, QStringLiteral("\n")).split(QLatin1Char('\n'));
        nodes.append({parts.value(0), parts.value(1), parts.value(2)});
    }
    return nodes;
}

// Titles are saved with their suffix, so the suffix box has to be saved and restored along with
// them.
QString TFrameExportFields::GetExportFieldsAsString() const
{
    try {
        return FieldsToSettingsText(ExportNodes());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameExportFields.GetExportFieldsAsString"));
        return {};
    }
}

void TFrameExportFields::SetExportFieldsAsString(const QString& AValue)
{
    try {
        // Filling first provides the full offer that SinchronizeFields checks against. The rows
        // are then added without TargetFor because a saved title already carries its suffix. Text
        // that cannot be read leaves the export list empty.
        CallFillTLFields();
        FExport->clear();
        for (const TExportFieldNode& node : SettingsTextToFields(AValue))
            AppendExport(node);
        SinchronizeFields();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameExportFields.SetExportFieldsAsString"));
    }
    UpdateSourceFieldsVisibility();
    UpdateFooters();
}

void TFrameExportFields::SinchronizeFields()
{
    // With no fields offered yet, the saved choice is kept as it is instead of being removed as
    // unknown.
    if (FSource->topLevelItemCount() == 0 || FExport->topLevelItemCount() == 0)
        return;
    QStringList offered;
    for (const TExportFieldNode& node : SourceNodes())
        offered.append(node.Code.toLower());
    // Walks backwards so that a delete does not shift the rows still to be checked.
    for (int i = FExport->topLevelItemCount() - 1; i >= 0; --i)
        if (!offered.contains(FExport->topLevelItem(i)->text(kExportFieldsCode).toLower()))
            delete FExport->topLevelItem(i);
    // Collected only after unknown fields are gone. With a, b and c offered and b and x saved, x
    // is dropped here, then b leaves the source list, which keeps a and c.
    QStringList chosen;
    for (const TExportFieldNode& node : ExportNodes())
        chosen.append(node.Code.toLower());
    for (int i = FSource->topLevelItemCount() - 1; i >= 0; --i)
        if (chosen.contains(FSource->topLevelItem(i)->text(kExportFieldsCode).toLower()))
            delete FSource->topLevelItem(i);
    UpdateFooters();
}

bool TFrameExportFields::FilterIsPlaceholder() const
{
    return FFilter->text().trimmed().toLower() == kExportFieldsFilterText.toLower();
}

// Searches the label only, not the code: "pri" keeps a field labelled "Price". Hidden rows stay in
// the tree, so the footer still counts them.
void TFrameExportFields::UpdateSourceFieldsVisibility()
{
    const QString filter = FFilter->text().trimmed().toLower();
    const bool all = filter.isEmpty() || FilterIsPlaceholder();
    for (int i = 0; i < FSource->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = FSource->topLevelItem(i);
        item->setHidden(!all && !item->text(kExportFieldsLabel).toLower().contains(filter));
    }
}

// The placeholder text is greyed only while the box lacks the focus; typed text always has the
// normal colour.
void TFrameExportFields::SetSourceFieldsFilterStyle()
{
    QPalette palette = FFilter->palette();
    const QPalette base = QApplication::palette();
    palette.setColor(QPalette::Text,
        !FilterIsPlaceholder() || FFilter->hasFocus() ? base.color(QPalette::WindowText)
                                                      : base.color(QPalette::PlaceholderText));
    FFilter->setPalette(palette);
    FFilter->update();
}

// Clearing fires textChanged, which updates rows and style. The explicit call covers a box with a
// real filter, where the text stays and only the focus changed.
void TFrameExportFields::FilterEntered()
{
    if (FilterIsPlaceholder())
        FFilter->clear();
    SetSourceFieldsFilterStyle();
}

// A blank box gets the placeholder back, which filters nothing. If the trimmed text equals the
// present one, no textChanged comes, so the style is set here.
void TFrameExportFields::FilterLeft()
{
    const QString text = FFilter->text();
    FFilter->setText(text.trimmed().isEmpty() ? kExportFieldsFilterText : text.trimmed());
    SetSourceFieldsFilterStyle();
}

// Only observes the focus of the filter box; whether the event is consumed is left to the base
// class.
bool TFrameExportFields::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == FFilter) {
        if (AEvent->type() == QEvent::FocusIn)
            FilterEntered();
        else if (AEvent->type() == QEvent::FocusOut)
            FilterLeft();
    }
    return TCustomBaseFrame::eventFilter(AWatched, AEvent);
}

// The object name prefixes each key, so frames with different names can keep their settings in one
// list.
void TFrameExportFields::AddFrameSettingsToStringList(QStringList& AStringList) const
{
    const QString name = objectName();
    AStringList.append(name + QStringLiteral("_cbExportHeader_Checked=")
        + CheckedText(FExportHeader->isChecked()));
    AStringList.append(name + QStringLiteral("_cbAddAttributeCode_Checked=")
        + CheckedText(FAddAttributeCode->isChecked()));
    AStringList.append(name + QStringLiteral("_cbAddStoreViewCode_Checked=")
        + CheckedText(FAddStoreViewCode->isChecked()));
    AStringList.append(name + QLatin1Char('_') + ExportedFieldsListStr() + QLatin1Char('=')
        + GetExportFieldsAsString());
}

void TFrameExportFields::RestoreFrameSettingsFromStringList(const QStringList& AStringList)
{
    try {
        const QString name = objectName();
        // A missing line counts as checked, the same state the constructor gives the boxes.
        auto checked = [&](const char* AKey) {
            bool found = false;
            const QString value = ListValue(AStringList, name + QLatin1String(AKey), &found);
            return !found || CheckedFromText(value);
        };
        // The boxes go before the fields because a change of the suffix box rewrites the titles in
        // the export list. After the load, switching it on would turn a restored "SKU <sku>" into
        // "SKU <sku> <sku>".
        FExportHeader->setChecked(checked("_cbExportHeader_Checked"));
        FAddAttributeCode->setChecked(checked("_cbAddAttributeCode_Checked"));
        FAddStoreViewCode->setChecked(checked("_cbAddStoreViewCode_Checked"));
        SetExportFieldsAsString(
            ListValue(AStringList, name + QLatin1Char('_') + ExportedFieldsListStr()));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameExportFields.RestoreFrameSettingsFromStringList"));
    }
}

void TFrameExportFields::SaveFormStorage(TFormStorage& AStorage)
{
    const QString name = objectName();
    AStorage.WriteValue(name + QStringLiteral("_cbExportHeader_Checked"), ExportHeader());
    AStorage.WriteValue(
        name + QStringLiteral("_cbAddAttributeCode_Checked"), FAddAttributeCode->isChecked());
    AStorage.WriteValue(name + QStringLiteral("_cbAddStoreViewCode_Checked"), AddStoreViewCode());
    AStorage.WriteValue(ExportFieldsAsStringPropertyName(), GetExportFieldsAsString());
}

void TFrameExportFields::RestoreFormStorage(TFormStorage& AStorage)
{
    const QString name = objectName();
    // The boxes come before the fields here for the same reason as in
    // RestoreFrameSettingsFromStringList, and an absent value again means checked.
    FExportHeader->setChecked(
        AStorage.ReadValue(name + QStringLiteral("_cbExportHeader_Checked"), true).toBool());
    FAddAttributeCode->setChecked(
        AStorage.ReadValue(name + QStringLiteral("_cbAddAttributeCode_Checked"), true).toBool());
    FAddStoreViewCode->setChecked(
        AStorage.ReadValue(name + QStringLiteral("_cbAddStoreViewCode_Checked"), true).toBool());
    SetExportFieldsAsString(
        AStorage.ReadValue(ExportFieldsAsStringPropertyName(), QString()).toString());
}

void TFrameExportFields::AddToConfigList(
    QHash<QWidget*, QVariant>& AComponentList, QList<TSaveStringProperties>& AStringProperties)
{
    for (QCheckBox* box : {FExportHeader, FAddStoreViewCode, FAddAttributeCode})
        AComponentList.insert(box, true);
    // Both functions hold a plain pointer to the frame, so the entry must not be used after the
    // frame is gone.
    AStringProperties.append(TSaveStringProperties(
        ExportFieldsAsStringPropertyName(),
        [this](const QString& AValue) { SetExportFieldsAsString(AValue); },
        [this] { return GetExportFieldsAsString(); }));
}

// Index i here and in FieldLabels means the same export row, so the two lists can be read side by
// side as long as the rows do not change in between.
QStringList TFrameExportFields::Fields() const
{
    QStringList fields;
    for (int i = 0; i < ExportFieldsCount(); ++i)
        fields.append(ExportFields(i));
    return fields;
}

QStringList TFrameExportFields::FieldLabels() const
{
    QStringList labels;
    for (int i = 0; i < ExportFieldsCount(); ++i)
        labels.append(ExportFieldsLabelNotEmpty(i));
    return labels;
}

void TFrameExportFields::SelectFields(const QStringList& AFields)
{
    // Begins from a fresh offer with nothing chosen. The names are then added one at a time, so
    // the export list follows the order of AFields rather than that of the source list.
    FExport->clear();
    CallFillTLFields();
    FSource->clearSelection();
    for (const QString& wanted : AFields)
        for (int i = 0; i < FSource->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = FSource->topLevelItem(i);
            if (TrimLower(item->text(kExportFieldsCode)) == TrimLower(wanted)) {
                item->setSelected(true);
                AddSelected();
                // AddSelected leaves a neighbouring row selected. With a, b and c offered, adding
                // a selects b; without this call, asking for c next would move b as well.
                FSource->clearSelection();
                // AddSelected has deleted the item and shifted the rows, so this search ends and
                // the next name starts again from the top. A name that is not offered is passed
                // over.
                break;
            }
        }
}

}  // namespace tb
