/*
 * Lets the user choose which fields are exported, in what order, and with which computed
 * expression fields added. The left list holds the fields left out and the right list those
 * exported; each row finds its field in the model by the key in a hidden column. Buttons, menus,
 * double clicks and drops lead to the same few methods, which change the rows and then call
 * SynchronizeOrder to write the right list's keys to the model. FFilling is set while code writes
 * into rows, so that CaptionEdited reacts to the user's edits alone.
 */
#include "importexport/ui/FrameSharedExportFields.h"

#include "importexport/ExpressionEvaluator.h"
#include "importexport/SharedModelExportDataBase.h"

#include "app/MessageDialogs.h"
#include "app/SharedIcons.h"
#include "app/StringConstants.h"
#include "foundation/LogFacade.h"
#include "foundation/SharedTexts.h"
#include "foundation/TextHelpers.h"

#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tb {

namespace se = sharedexport;

namespace {

QString fieldsText(const char* AName, const char* ADefault)
{
    return SharedCV(QLatin1String(AName), QLatin1String(ADefault));
}

bool isExpressionKind(se::TExportFieldType AType)
{
    return AType == se::eftSimpleExpression || AType == se::eftExtendedExpression;
}

// The hidden key column ties a row to its field in the model. Captions cannot serve for this,
// because the user can edit them and two fields may share one.
QString rowKey(const QTreeWidgetItem* AItem)
{
    return AItem->text(TFrameSharedExportFields::colKey);
}

// The rows of the list in their order that are selected.
QList<QTreeWidgetItem*> selectedInOrder(const QTreeWidget* AList)
{
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < AList->topLevelItemCount(); ++i)
        if (AList->topLevelItem(i)->isSelected())
            rows.append(AList->topLevelItem(i));
    return rows;
}

// Leaves AItem as the single selected and current row. With null it just clears the selection,
// which AddSelected and MoveRightRows rely on when no row was added.
void selectOnly(QTreeWidget* AList, QTreeWidgetItem* AItem)
{
    AList->clearSelection();
    if (AItem == nullptr)
        return;
    AItem->setSelected(true);
    // NoUpdate moves the current row without a second change to the selection made just above.
    AList->setCurrentItem(AItem, 0, QItemSelectionModel::NoUpdate);
}

}  // namespace

// --- The expression editors -----------------------------------------------------------

TExportExpressionManager::TExportExpressionManager(
    QObject* AOwner, TSharedModelExportDataBase* AModel)
    : QObject(AOwner), FModel(AModel)
{
}

// Returns the editor's result, with the text passed in and out through AExpression. An exception
// is logged and gives false, which callers treat like a cancelled edit.
bool TExportExpressionManager::ShowSimpleExpressionEditor(QString& AExpression)
{
    try {
        std::unique_ptr<IExpressionEvaluator> engine = CreateExpressionEvaluator();
        engine->SetFieldValueMacroName(FModel->SimpleExpressionFieldValueMacroName());
        engine->SetMacroValueNamePrefix(FModel->SimpleExpressionMacroValueNamePrefix());
        engine->SetMacroValueNameSufix(FModel->SimpleExpressionMacroValueNameSufix());
        QStringList values;
        // Each field adds one index name, one description and one value, so the three lists have
        // equal length and the same order. The values are empty because no record is at hand while
        // the expression is being written.
        for (const QString& name : FModel->Fields().Names()) {
            engine->MacroIndexNamesList().append(name);
            engine->MacroDescriptionsList().append(
                QStringLiteral("Field: \"%1\"").arg(FModel->Fields().Find(name)->Caption));
            values.append(QString());
        }
        engine->SetMacroValuesList(values);
        TExpressionEditorTexts texts;
        texts.indexPlaceholder = QStringLiteral("FIELD");
        texts.macroIndexObjectType = QStringLiteral("Data Field: ");
        texts.insertMacroCaption =
            fieldsText("cvInsertDatabaseFieldValue", "Insert Database Field Value");
        texts.insertMacroHint = fieldsText(
            "cvThisRepresentsValueFromDatabaseField", "This represents value from database field");
        return engine->ShowEditorForString(AExpression, parent(), &texts);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameExportFieldsOptions.ShowExpressionEditor()"));
        return false;
    }
}

// Edits the query as plain multi-line text. AExpression is assigned only on OK, so a cancelled
// dialog leaves the caller's text as it was. If the parent is not a widget, the cast gives null
// and the dialog opens without an owner.
bool TExportExpressionManager::ShowExtendedExpressionEditor(QString& AExpression)
{
    auto* owner = qobject_cast<QWidget*>(parent());
    bool ok = false;
    const QString text = QInputDialog::getMultiLineText(owner,
        fieldsText("cvAddExtendedExpressionField", "Add extended expression field"),
        QStringLiteral("SQL query per record"), AExpression, &ok);
    if (ok)
        AExpression = text;
    return ok;
}

// --- The lists ----------------------------------------------------------------

TSharedExportFieldsTree::TSharedExportFieldsTree(
    TFrameSharedExportFields* AFrame, bool ARight, QWidget* AParent)
    : QTreeWidget(AParent), FFrame(AFrame), FRight(ARight)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setRootIsDecorated(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // Double click is left out of the edit triggers because it moves the row to the other list.
    // Captions are edited with the platform's edit key or by clicking a row that is already
    // selected.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

// The right list takes rows from the left one and from itself, which reorders them. The left list
// takes rows from the right one only, since its own order comes from sorting. A drag from anywhere
// else matches neither pointer and is refused.
bool TSharedExportFieldsTree::Accepts(QObject* ASource) const
{
    if (FRight)
        return ASource == FFrame->LeftList() || ASource == FFrame->RightList();
    return ASource == FFrame->RightList();
}

void TSharedExportFieldsTree::dragEnterEvent(QDragEnterEvent* AEvent)
{
    if (Accepts(AEvent->source()))
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TSharedExportFieldsTree::dragMoveEvent(QDragMoveEvent* AEvent)
{
    if (Accepts(AEvent->source()))
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

// Turns a drop into a call on the frame, chosen by the source and target lists. The drop is
// reported as a copy because after a move Qt's source view removes its selected rows. By then the
// frame has already deleted the dragged rows and selected others, and those would be lost.
void TSharedExportFieldsTree::dropEvent(QDropEvent* AEvent)
{
    QObject* source = AEvent->source();
    if (!Accepts(source)) {
        AEvent->ignore();
        return;
    }
    QTreeWidgetItem* target = itemAt(AEvent->position().toPoint());
    // A drop below the last row hits no item and gives -1, which the frame's methods take as
    // "append".
    const int index = target ? indexOfTopLevelItem(target) : -1;
    if (!FRight)
        FFrame->RemoveSelected();
    else if (source == FFrame->LeftList())
        FFrame->AddSelected(index);
    else
        FFrame->MoveRightRows(index);
    // The frame moved the rows; the list itself moves nothing.
    AEvent->setDropAction(Qt::CopyAction);
    AEvent->accept();
}

void TSharedExportFieldsTree::keyPressEvent(QKeyEvent* AEvent)
{
    if (AEvent->key() == Qt::Key_A && (AEvent->modifiers() & Qt::ControlModifier)) {
        selectAll();
        return;
    }
    QTreeWidget::keyPressEvent(AEvent);
}

// --- The frame ----------------------------------------------------------------

TFrameSharedExportFields::TFrameSharedExportFields(
    QWidget* AParent, TSharedModelExportDataBase* AModel)
    : TConnectionInfoFrame(AParent), FModel(AModel)
{
    setObjectName(QStringLiteral("FrameSharedExportFields"));
    // The manager's parent is this frame, so the frame owns it, and the expression editors get the
    // frame as their owner through parent().
    FExpressionManager = new TExportExpressionManager(this, FModel);
    // The controls must exist before the first load, which fills the lists and sets the state of
    // buttons, menu items and the toggle.
    Build();
    LoadFromExporter(false);
}

void TFrameSharedExportFields::Build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The main bar.
    FBar = new QToolBar(this);
    FBar->setObjectName(QStringLiteral("BarManager"));
    FBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FBar->setIconSize(QSize(32, 32));
    FAddSimple =
        FBar->addAction(SharedIcon(QStringLiteral("si_Add_Simple_Expression_Field_32_png")),
            fieldsText("cvAddSimpleExpressionField", "Add simple expression field"));
    FAddSimple->setObjectName(QStringLiteral("BarButtonAddSimpleExpressionField"));
    connect(FAddSimple, &QAction::triggered, this,
        [this] { AddExpressionField(se::eftSimpleExpression); });
    FAddExtended =
        FBar->addAction(SharedIcon(QStringLiteral("si_Add_Extended_Expression_Field_32_png")),
            fieldsText("cvAddExtendedExpressionField", "Add extended expression field"));
    FAddExtended->setObjectName(QStringLiteral("BarButtonAddExtendedExpressionField"));
    connect(FAddExtended, &QAction::triggered, this,
        [this] { AddExpressionField(se::eftExtendedExpression); });
    FBar->addSeparator();
    FNamesInFRow =
        FBar->addAction(fieldsText("cvFieldNamesAtFirstRow", "Field names in the first row"));
    FNamesInFRow->setObjectName(QStringLiteral("BarButtonNamesInFRow"));
    FNamesInFRow->setCheckable(true);
    connect(FNamesInFRow, &QAction::toggled, this, [this](bool AOn) { SetNamesInFirstRow(AOn); });
    layout->addWidget(FBar);

    auto* body = new QHBoxLayout;
    layout->addLayout(body, 1);

    // The left group: the filter and the fields not exported.
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(fieldsText("cvAllFields", "All fields"), this));
    FFilterEdit = new QLineEdit(this);
    FFilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    FFilterEdit->setPlaceholderText(GetStringConstant(QStringLiteral("cvFilterText")));
    // An empty result from the lookup falls back to the English text, so the box is not left
    // without a prompt.
    if (FFilterEdit->placeholderText().isEmpty())
        FFilterEdit->setPlaceholderText(QStringLiteral("Filter text"));
    QAction* clear = FFilterEdit->addAction(
        SharedIcon(QStringLiteral("si_delete_selected_16_png")), QLineEdit::TrailingPosition);
    connect(clear, &QAction::triggered, FFilterEdit, &QLineEdit::clear);
    connect(FFilterEdit, &QLineEdit::textChanged, this, &TFrameSharedExportFields::ApplyFilter);
    left->addWidget(FFilterEdit);
    FLeftList = new TSharedExportFieldsTree(this, false, this);
    FLeftList->setObjectName(QStringLiteral("LeftList"));
    FLeftList->setColumnCount(3);
    FLeftList->setHeaderLabels(
        {QStringLiteral("Key"), fieldsText("cvType", "Type"), fieldsText("cvField", "Field")});
    FLeftList->setColumnHidden(colKey, true);
    FLeftList->setColumnWidth(colKind, 130);
    FLeftList->setMinimumWidth(350);
    // The left list keeps itself sorted, so a row given back from the right lands at its place by
    // caption. The right list must not have sorting enabled, because its row order is the export
    // order.
    FLeftList->setSortingEnabled(true);
    FLeftList->sortByColumn(colCaption, Qt::AscendingOrder);
    left->addWidget(FLeftList, 1);
    body->addLayout(left);

    // The button column.
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 20, 0, 0);
    // Creates one tool button of the column and binds it to a frame method without parameters. The
    // signature is why AddSelectedAppend exists beside AddSelected, which takes a position.
    auto button = [this, buttons](const char* AName, const char* AIcon, const QString& AHint,
                      void (TFrameSharedExportFields::*AAction)()) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(AName));
        b->setFixedSize(40, 40);
        // Without a focus policy a click on the button leaves the keyboard focus in the list the
        // user was working in.
        b->setFocusPolicy(Qt::NoFocus);
        b->setIcon(SharedIcon(QLatin1String(AIcon)));
        b->setIconSize(QSize(32, 32));
        b->setToolTip(AHint);
        connect(b, &QToolButton::clicked, this, AAction);
        buttons->addWidget(b);
        return b;
    };
    const QString addAllText =
        fieldsText("cvAddAllFieldsToExportList", "Add all fields to export list");
    const QString addSelText =
        fieldsText("cvAddSelectedField(s)ToExportList", "Add selected field(s) to export list");
    const QString removeSelText = fieldsText(
        "cvRemoveSelectedField(s)FromExportList", "Remove selected field(s) from export list");
    const QString removeAllText =
        fieldsText("cvRemoveAllFieldFromExportList", "Remove all fields from export list");
    FAddAllButton = button(
        "ButtonAddAll", "si_right_all_32_png", addAllText, &TFrameSharedExportFields::AddAll);
    FAddSelectedButton = button("ButtonAddSelected", "si_right_one_32_png", addSelText,
        &TFrameSharedExportFields::AddSelectedAppend);
    FRemoveSelectedButton = button("ButtonRemoveSelected", "si_left_one_32_png", removeSelText,
        &TFrameSharedExportFields::RemoveSelected);
    FRemoveAllButton = button("ButtonRemoveAll", "si_left_all_32_png", removeAllText,
        &TFrameSharedExportFields::RemoveAll);
    buttons->addStretch(1);
    body->addLayout(buttons);

    // The right group: the exported fields in their order.
    auto* right = new QVBoxLayout;
    right->addWidget(
        new QLabel(fieldsText("cvDragFieldsToExportHere", "Drag fields to export here"), this));
    FRightList = new TSharedExportFieldsTree(this, true, this);
    FRightList->setObjectName(QStringLiteral("RightList"));
    FRightList->setColumnCount(4);
    FRightList->setHeaderLabels({QStringLiteral("Key"), fieldsText("cvType", "Type"),
        fieldsText("cvField", "Field"), fieldsText("cvExpression", "Expression")});
    FRightList->setColumnHidden(colKey, true);
    // Whole captions of the shop's language columns ("Meta Tag Description (English)").
    FRightList->setColumnWidth(colKind, 130);
    FRightList->setColumnWidth(colCaption, 280);
    // A tree's header does not report clicks on its sections unless they are clickable. Turning on
    // the widget's own sorting would do that too, but would also reorder the rows on each insert.
    FRightList->header()->setSectionsClickable(true);
    FRightList->header()->setSortIndicatorShown(false);
    connect(FRightList->header(), &QHeaderView::sectionClicked, this,
        &TFrameSharedExportFields::SortRightByColumn);
    right->addWidget(FRightList, 1);
    body->addLayout(right, 1);

    // The popup menus.
    FLeftMenu = new QMenu(this);
    QAction* addAll =
        FLeftMenu->addAction(SharedIcon(QStringLiteral("si_right_all_16_png")), addAllText);
    addAll->setObjectName(QStringLiteral("BarPopupButtonAddAllToExportList"));
    connect(addAll, &QAction::triggered, this, &TFrameSharedExportFields::AddAll);
    QAction* addSel =
        FLeftMenu->addAction(SharedIcon(QStringLiteral("si_right_one_16_png")), addSelText);
    addSel->setObjectName(QStringLiteral("BarPopupButtonAddSelectedToExportList"));
    connect(addSel, &QAction::triggered, this, [this] { AddSelected(-1); });
    const QString deleteText =
        fieldsText("cvDeleteSelectedExpressionField", "Delete Selected Expression Field");
    FDeleteExpLeft =
        FLeftMenu->addAction(SharedIcon(QStringLiteral("si_delete_16_png")), deleteText);
    FDeleteExpLeft->setObjectName(QStringLiteral("BarPopupButtonDeleteExpFromAllFields"));
    connect(FDeleteExpLeft, &QAction::triggered, this, [this] { DeleteExpressionFields(false); });

    FRightMenu = new QMenu(this);
    QAction* removeAll =
        FRightMenu->addAction(SharedIcon(QStringLiteral("si_left_all_16_png")), removeAllText);
    removeAll->setObjectName(QStringLiteral("BarPopupButtonRemoveAllToExportList"));
    connect(removeAll, &QAction::triggered, this, &TFrameSharedExportFields::RemoveAll);
    QAction* removeSel =
        FRightMenu->addAction(SharedIcon(QStringLiteral("si_left_one_16_png")), removeSelText);
    removeSel->setObjectName(QStringLiteral("BarPopupButtonRemoveSelectedToExportList"));
    connect(removeSel, &QAction::triggered, this, &TFrameSharedExportFields::RemoveSelected);
    FRightMenu->addSeparator();
    // These are the same action objects as on the bar, so a change to their state or text shows in
    // both places. The bar must therefore be built before this menu.
    FRightMenu->addAction(FAddSimple);
    FRightMenu->addAction(FAddExtended);
    FDeleteExpRight =
        FRightMenu->addAction(SharedIcon(QStringLiteral("si_delete_16_png")), deleteText);
    FDeleteExpRight->setObjectName(QStringLiteral("BarPopupButtonDeleteExpFromSelectedFields"));
    connect(FDeleteExpRight, &QAction::triggered, this, [this] { DeleteExpressionFields(true); });

    for (TSharedExportFieldsTree* list : {FLeftList, FRightList}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        QMenu* menu = list == FLeftList ? FLeftMenu : FRightMenu;
        // For a scrolling view the reported position is relative to the viewport, so it is mapped
        // from there and not from the list itself.
        connect(list, &QWidget::customContextMenuRequested, this,
            [list, menu](const QPoint& APos) { menu->popup(list->viewport()->mapToGlobal(APos)); });
        connect(list, &QTreeWidget::itemDoubleClicked, this,
            [this, list](QTreeWidgetItem* AItem, int) { ListDoubleClicked(list, AItem); });
        // This signal also fires when code sets a cell's text, which is why row-writing code sets
        // FFilling first.
        connect(list, &QTreeWidget::itemChanged, this, &TFrameSharedExportFields::CaptionEdited);
        connect(list, &QTreeWidget::itemSelectionChanged, this,
            [this, list] { UpdateDeleteItem(list == FRightList); });
    }
    // A single click in the expression column opens the editor for that row. EditExpression reads
    // the current item, which the click has just set, and ignores database fields.
    connect(FRightList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem*, int AColumn) {
        if (AColumn == colExpression)
            EditExpression();
    });
}

void TFrameSharedExportFields::AddSelectedAppend()
{
    AddSelected(-1);
}

QString TFrameSharedExportFields::KindText(se::TExportFieldType AType)
{
    switch (AType) {
    case se::eftSimpleExpression:
        return QStringLiteral("Simple expression");
    case se::eftExtendedExpression:
        return QStringLiteral("Extended expression");
    default:
        return QStringLiteral("Data base field");
    }
}

// Creates a row from the field's description and returns it; the list owns it. The field must
// already be in the model, since the hint is looked up there by name. An AIndex below zero or past
// the last row appends: in a list of 3 rows, index 3 appends and index 2 inserts before the last.
QTreeWidgetItem* TFrameSharedExportFields::AddRow(
    QTreeWidget* AList, const se::TExportFieldInfo& AInfo, int AIndex)
{
    // The previous value is kept and put back at the end instead of false. A call from within
    // LoadFromExporter thus leaves the flag set for the rest of the load.
    const bool filling = std::exchange(FFilling, true);
    auto* item = new QTreeWidgetItem;
    item->setText(colKey, AInfo.FieldName);
    item->setText(colKind, KindText(AInfo.FieldType));
    item->setText(colCaption, AInfo.Caption);
    if (AList == FRightList)
        item->setText(colExpression, AInfo.Expression);
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    const QString hint = BuildHint(AInfo.FieldName);
    if (!hint.trimmed().isEmpty())
        item->setToolTip(colKind, hint);
    if (AIndex < 0 || AIndex >= AList->topLevelItemCount())
        AList->addTopLevelItem(item);
    else
        AList->insertTopLevelItem(AIndex, item);
    // A new row starts visible, so the filter is applied again to hide it when its caption does
    // not match.
    if (AList == FLeftList && !FFilterEdit->text().trimmed().isEmpty())
        ApplyFilter(FFilterEdit->text());
    FFilling = filling;
    return item;
}

// Rebuilds both lists from the model and only reads the export order. Each field goes left unless
// the export list names it; the right list follows the export list and skips names with no field
// behind them.
void TFrameSharedExportFields::LoadFromExporter(bool AConfigurationFound)
{
    const bool filling = std::exchange(FFilling, true);
    const se::TExportFields& fields = FModel->Fields();
    FLeftList->clear();
    for (const QString& name : fields.Names())
        if (!FModel->FieldsForExport().contains(name))
            AddRow(FLeftList, *fields.Find(name));
    UpdateDeleteItem(false);
    FRightList->clear();
    for (const QString& name : FModel->FieldsForExport())
        if (const se::TExportFieldInfo* info = fields.Find(name))
            AddRow(FRightList, *info);
    UpdateDeleteItem(true);
    UpdateButtons();
    EnsureSelections();
    // The toggle follows the model after every load; pressed when nothing was loaded.
    const bool names = AConfigurationFound ? FModel->FieldNamesInFirstRow() : true;
    FModel->SetFieldNamesInFirstRow(names);
    FNamesInFRow->setChecked(names);
    // The toggle's signal fires only when its state changes. The direct call makes sure the icon
    // is set even when the toggle already had this value.
    SetNamesInFirstRow(names);
    FFilling = filling;
}

// Looks at the export order in the model, not at the rows, so it depends on SynchronizeOrder
// having run after each change to the right list.
bool TFrameSharedExportFields::Check()
{
    if (!FModel->FieldsForExport().isEmpty())
        return true;
    ShowHintError(FRightList, QString(), fieldsText("cvNothingToExport", "Nothing to export"));
    return false;
}

void TFrameSharedExportFields::SetNamesInFirstRow(bool AValue)
{
    FModel->SetFieldNamesInFirstRow(AValue);
    FNamesInFRow->setIcon(SharedIcon(AValue ? QStringLiteral("si_check_box_32_png")
                                            : QStringLiteral("si_check_box_uncheck_32_png")));
}

// Must be the last step of each operation that changes which rows the right list holds or their
// order. It refreshes the buttons and selections, then replaces the model's export order with the
// right list's keys from top to bottom.
void TFrameSharedExportFields::SynchronizeOrder()
{
    UpdateButtons();
    EnsureSelections();
    QStringList order;
    for (int i = 0; i < FRightList->topLevelItemCount(); ++i) {
        const QString key = rowKey(FRightList->topLevelItem(i));
        if (!key.trimmed().isEmpty())
            order.append(key);
    }
    FModel->FieldsForExport() = order;
}

void TFrameSharedExportFields::UpdateButtons()
{
    const bool left = FLeftList->topLevelItemCount() > 0;
    const bool right = FRightList->topLevelItemCount() > 0;
    FAddAllButton->setEnabled(left);
    FAddSelectedButton->setEnabled(left);
    FRemoveSelectedButton->setEnabled(right);
    FRemoveAllButton->setEnabled(right);
    // The add items and the remove items are taken as the first two actions of their menus, so
    // this relies on the order in which Build adds them.
    const QList<QAction*> leftItems = FLeftMenu->actions();
    leftItems.at(0)->setEnabled(left);
    leftItems.at(1)->setEnabled(left);
    const QList<QAction*> rightItems = FRightMenu->actions();
    rightItems.at(0)->setEnabled(right);
    rightItems.at(1)->setEnabled(right);
}

// Gives a list that has rows but no selection its first row as selection, so that the add and
// remove buttons have something to act on. An existing selection is left alone.
void TFrameSharedExportFields::EnsureSelections()
{
    for (QTreeWidget* list :
        {static_cast<QTreeWidget*>(FLeftList), static_cast<QTreeWidget*>(FRightList)})
        if (list->topLevelItemCount() > 0 && list->selectedItems().isEmpty())
            selectOnly(list, list->topLevelItem(0));
}

// One expression field among the selected rows is enough to enable the item, because
// DeleteExpressionFields skips the database fields selected with it.
void TFrameSharedExportFields::UpdateDeleteItem(bool ARightList)
{
    QTreeWidget* list = ARightList ? static_cast<QTreeWidget*>(FRightList) : FLeftList;
    bool enabled = false;
    for (QTreeWidgetItem* item : list->selectedItems())
        if (const se::TExportFieldInfo* info = FModel->Fields().Find(rowKey(item)))
            enabled = enabled || isExpressionKind(info->FieldType);
    (ARightList ? FDeleteExpRight : FDeleteExpLeft)->setEnabled(enabled);
}

// Moves the selected left rows into the right list before row APosition, or to its end for -1.
// With nothing selected it takes the first row.
void TFrameSharedExportFields::AddSelected(int APosition)
{
    if (FLeftList->topLevelItemCount() == 0)
        return;
    if (FLeftList->selectedItems().isEmpty())
        selectOnly(FLeftList, FLeftList->topLevelItem(0));
    // A position past the last row becomes an append. With 3 rows on the right, 2 is still valid
    // and 3 turns into -1.
    if (APosition >= 0 && FRightList->topLevelItemCount() - 1 < APosition)
        APosition = -1;
    const QList<QTreeWidgetItem*> chosen = selectedInOrder(FLeftList);
    FRightList->clearSelection();
    int k = 0;
    QTreeWidgetItem* last = nullptr;
    for (QTreeWidgetItem* row : chosen) {
        const se::TExportFieldInfo* info = FModel->Fields().Find(rowKey(row));
        if (info == nullptr)
            continue;
        // The offset k keeps the rows in their left-list order: two rows added at position 1 land
        // at 1 and 2. It grows only for rows really added, so a skipped row leaves no gap.
        last = AddRow(FRightList, *info, APosition < 0 ? -1 : APosition + k);
        ++k;
    }
    selectOnly(FRightList, last);
    // The index is read just before each deletion, so it already allows for the rows deleted
    // earlier. With rows 1 and 3 of 5 selected, it is 1, then 2; the three rows left have 2 as
    // their last index, so the former row 4 becomes selected.
    int lastIndex = -1;
    for (QTreeWidgetItem* row : chosen) {
        lastIndex = FLeftList->indexOfTopLevelItem(row);
        delete row;
    }
    FLeftList->clearSelection();
    if (FLeftList->topLevelItemCount() > 0)
        selectOnly(FLeftList,
            FLeftList->topLevelItem(std::min(lastIndex, FLeftList->topLevelItemCount() - 1)));
    SynchronizeOrder();
}

// Starts afresh from the model's sorted names instead of moving rows, so any earlier order of the
// right list is replaced and the filter on the left plays no part.
void TFrameSharedExportFields::AddAll()
{
    FLeftList->setFocus();
    FLeftList->clear();
    FRightList->clear();
    // A name added twice is listed once, where it came first.
    QStringList seen;
    for (const QString& name : FModel->Fields().SortedFieldNames()) {
        const se::TExportFieldInfo* info = FModel->Fields().Find(name);
        if (info == nullptr || seen.contains(name))
            continue;
        seen.append(name);
        AddRow(FRightList, *info);
    }
    SynchronizeOrder();
}

// Moves the selected right rows back, or the first row if none is selected. The left list's
// sorting decides where they land. A row whose field is no longer in the model is simply deleted.
void TFrameSharedExportFields::RemoveSelected()
{
    if (FRightList->topLevelItemCount() == 0)
        return;
    if (FRightList->selectedItems().isEmpty())
        selectOnly(FRightList, FRightList->topLevelItem(0));
    for (QTreeWidgetItem* row : selectedInOrder(FRightList)) {
        if (const se::TExportFieldInfo* info = FModel->Fields().Find(rowKey(row)))
            AddRow(FLeftList, *info);
        delete row;
    }
    SynchronizeOrder();
}

// Rebuilds the left list from the model rather than from the rows, which leaves the export order
// empty after the synchronisation.
void TFrameSharedExportFields::RemoveAll()
{
    FLeftList->clear();
    FRightList->clear();
    for (const QString& name : FModel->Fields().Names())
        AddRow(FLeftList, *FModel->Fields().Find(name));
    SynchronizeOrder();
}

// Removes the selected expression fields from the model itself, not just from the list; selected
// database fields stay. The export order is rewritten only for the right list, since the left rows
// are not part of it.
void TFrameSharedExportFields::DeleteExpressionFields(bool ARightList)
{
    QTreeWidget* list = ARightList ? static_cast<QTreeWidget*>(FRightList) : FLeftList;
    const QList<QTreeWidgetItem*> rows = selectedInOrder(list);
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const QString key = rowKey(rows.at(i));
        const se::TExportFieldInfo* info = FModel->Fields().Find(key);
        if (info == nullptr || !isExpressionKind(info->FieldType))
            continue;
        // The description found above must not be used after this call, as the field is gone from
        // the model. The key is a copy and remains valid.
        FModel->Fields().Remove(key);
        delete rows.at(i);
    }
    if (ARightList)
        SynchronizeOrder();
    UpdateDeleteItem(ARightList);
}

// An editor set in FExpressionEditor takes the place of both built-in ones, so the callers need
// not know which kind is shown.
bool TFrameSharedExportFields::RunEditor(se::TExportFieldType AType, QString& AExpression)
{
    if (FExpressionEditor)
        return FExpressionEditor(AType, AExpression);
    return AType == se::eftSimpleExpression
        ? FExpressionManager->ShowSimpleExpressionEditor(AExpression)
        : FExpressionManager->ShowExtendedExpressionEditor(AExpression);
}

// Adds a new expression field at the end of the export list. Nothing changes if the editor is
// cancelled or the expression is blank.
void TFrameSharedExportFields::AddExpressionField(se::TExportFieldType AType)
{
    QString expression;
    if (!RunEditor(AType, expression) || expression.trimmed().isEmpty())
        return;
    const QString prefix = AType == se::eftSimpleExpression
        ? QStringLiteral("simple_expresion_field_")
        : QStringLiteral("extended_expresion_field_");
    int n = 1;
    // Takes the lowest free number, so a deleted field's key can be used again: with 1 and 3
    // present, the new field gets 2. Both lists are covered because the check is made against the
    // model.
    while (FModel->Fields().Contains(prefix + QString::number(n)))
        ++n;
    const QString key = prefix + QString::number(n);
    FModel->Fields().AddField(
        se::TExportFieldInfo::Create(key, HumanizeIdentifier(key), AType, expression));
    // The field is looked up again so that the row is built from what the model now holds.
    selectOnly(FRightList, AddRow(FRightList, *FModel->Fields().Find(key)));
    SynchronizeOrder();
}

// Changes the expression of the current right row in the model and in the row. The editor works on
// a copy, so cancelling leaves both as they were. The export order is not touched.
void TFrameSharedExportFields::EditExpression()
{
    QTreeWidgetItem* row = FRightList->currentItem();
    if (row == nullptr)
        return;
    se::TExportFieldInfo* info = FModel->Fields().Find(rowKey(row));
    if (info == nullptr || !isExpressionKind(info->FieldType))
        return;
    QString expression = info->Expression;
    if (RunEditor(info->FieldType, expression)) {
        info->Expression = expression;
        // Without the flag, writing the cells would come back through CaptionEdited as if the user
        // had typed them.
        const bool filling = std::exchange(FFilling, true);
        row->setText(colExpression, expression);
        row->setToolTip(colKind, BuildHint(info->FieldName));
        FFilling = filling;
    }
}

// Stores an edited caption in the model and rebuilds the hint that quotes it. Qt's editable flag
// covers the whole row, so an edit in any other column is undone by writing the model's values
// back.
void TFrameSharedExportFields::CaptionEdited(QTreeWidgetItem* AItem, int AColumn)
{
    if (FFilling)
        return;
    se::TExportFieldInfo* info = FModel->Fields().Find(rowKey(AItem));
    const bool filling = std::exchange(FFilling, true);
    if (info != nullptr && AColumn == colCaption) {
        info->Caption = AItem->text(colCaption);
        AItem->setToolTip(colKind, BuildHint(info->FieldName));
    } else if (info != nullptr) {
        // Only the caption is edited in place.
        AItem->setText(colKey, info->FieldName);
        AItem->setText(colKind, KindText(info->FieldType));
        if (AItem->treeWidget() == FRightList)
            AItem->setText(colExpression, info->Expression);
    }
    FFilling = filling;
}

// Reorders the right list by deleting the selected rows and creating them again from the model at
// the target. A row dragged up goes before the target, one dragged down goes after it. With A B C
// D, dropping D on B gives A D B C, and dropping A on C gives B C A D.
void TFrameSharedExportFields::MoveRightRows(int ATargetIndex)
{
    // The index of the current row is taken before any deletion, because its place relative to the
    // target tells whether the drag went up or down.
    const int focused = FRightList->indexOfTopLevelItem(FRightList->currentItem());
    QTreeWidgetItem* target = ATargetIndex >= 0 ? FRightList->topLevelItem(ATargetIndex) : nullptr;
    const QList<QTreeWidgetItem*> moved = selectedInOrder(FRightList);
    if (moved.isEmpty())
        return;
    QStringList keys;
    for (QTreeWidgetItem* row : moved)
        keys.append(rowKey(row));
    // When the target is itself among the dragged rows it is about to be deleted and cannot mark a
    // place, so the rows are appended, as for a drop on empty space.
    const bool targetMoved = moved.contains(target);
    for (QTreeWidgetItem* row : moved)
        delete row;
    FRightList->clearSelection();
    // The target's index is read again after the deletions, which may have shifted it: with A
    // dragged onto C, C is now at 1 instead of 2, and A is inserted at 2.
    int a = target != nullptr && !targetMoved ? FRightList->indexOfTopLevelItem(target) : -1;
    const bool up = focused >= ATargetIndex;
    QTreeWidgetItem* last = nullptr;
    for (const QString& key : keys) {
        const se::TExportFieldInfo* info = FModel->Fields().Find(key);
        if (info == nullptr)
            continue;
        if (a < 0)
            last = AddRow(FRightList, *info);
        else if (up)
            last = AddRow(FRightList, *info, a);
        else
            last = AddRow(FRightList, *info, a + 1);
        // Moving on by one puts the next dragged row behind the one just inserted, so several rows
        // keep their order.
        if (a >= 0)
            ++a;
    }
    selectOnly(FRightList, last);
    SynchronizeOrder();
}

// Repeated clicks on one column sort ascending, then descending, then switch the indicator off and
// leave the rows as they are. Another column starts again at ascending. The sort is a one-time
// reordering that becomes the export order, and the rows can still be dragged afterwards.
void TFrameSharedExportFields::SortRightByColumn(int AColumn)
{
    if (FSortColumn == AColumn && FSortOrder == Qt::DescendingOrder) {
        FSortColumn = -1;
        FRightList->header()->setSortIndicatorShown(false);
        return;
    }
    FSortOrder = FSortColumn == AColumn ? Qt::DescendingOrder : Qt::AscendingOrder;
    FSortColumn = AColumn;
    FRightList->header()->setSortIndicatorShown(true);
    FRightList->header()->setSortIndicator(AColumn, FSortOrder);
    QList<QTreeWidgetItem*> rows;
    while (FRightList->topLevelItemCount() > 0)
        rows.append(FRightList->takeTopLevelItem(0));
    // A stable sort keeps rows with equal text in their present order, so sorting by type groups
    // the fields by kind without mixing up the order inside a group.
    std::stable_sort(rows.begin(), rows.end(), [this, AColumn](auto* A, auto* B) {
        const int c = QString::localeAwareCompare(A->text(AColumn), B->text(AColumn));
        return FSortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    FRightList->addTopLevelItems(rows);
    SynchronizeOrder();
}

// Hides the left rows whose caption does not contain the text, ignoring case and surrounding
// spaces: " DESC" finds "Meta Tag Description". Rows are only hidden, so clearing the text brings
// them back without a reload.
void TFrameSharedExportFields::ApplyFilter(const QString& AText)
{
    const QString filter = AText.trimmed().toLower();
    for (int i = 0; i < FLeftList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = FLeftList->topLevelItem(i);
        row->setHidden(
            !filter.isEmpty() && !row->text(colCaption).trimmed().toLower().contains(filter));
    }
}

void TFrameSharedExportFields::ListDoubleClicked(QTreeWidget* AList, QTreeWidgetItem* AItem)
{
    if (AItem == nullptr)
        return;
    // The move methods act on the whole selection, so it is narrowed to the clicked row first;
    // otherwise other selected rows would move with it.
    selectOnly(AList, AItem);
    if (AList == FLeftList)
        AddSelected(-1);
    else
        RemoveSelected();
}

// Builds the tool tip from the model's current values, so it has to be called again after a
// caption or expression changes. An unknown field or a logged exception gives an empty text, and
// AddRow then sets no tool tip.
QString TFrameSharedExportFields::BuildHint(const QString& AFieldName) const
{
    try {
        const se::TExportFieldInfo* info = FModel->Fields().Find(AFieldName);
        if (info == nullptr)
            return {};
        const QString names =
            QStringLiteral("\nName: %1\nCaption: %2").arg(info->FieldName, info->Caption);
        switch (info->FieldType) {
        case se::eftSimpleExpression:
            return QStringLiteral("Type: Simple expression field") + names
                + QStringLiteral("\nExpression: ") + info->Expression.trimmed();
        case se::eftExtendedExpression:
            return QStringLiteral("Type: Extended expression field") + names
                + QStringLiteral("\nExpression: ") + info->Expression.trimmed();
        default:
            return QStringLiteral("Type: Data base field") + names;
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameSharedExportFields.BuildHint"));
        return {};
    }
}

}  // namespace tb
