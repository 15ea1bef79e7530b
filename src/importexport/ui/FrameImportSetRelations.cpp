/*
 * Lets the user link database fields to CSV columns, give fields an expression and tick the fields
 * that identify a record. The grid is the store: a row's items hold the field name, the column
 * index and the expression. FAssignedColumns mirrors them by field name for the preview's styling
 * and the identification check. Links are written through StoreRow, typed expressions arrive
 * through OnItemChanged, and both end in UpdateAssigned. FUpdating silences the grid's handlers
 * during bulk writes. The fields and the CSV preview have to be filled before Relations is asked
 * for, since it measures the links against the preview's columns.
 */
#include "importexport/ui/FrameImportSetRelations.h"

#include "app/KqHintPanel.h"
#include "app/MessageDialogs.h"
#include "foundation/LogFacade.h"
#include "foundation/SharedTexts.h"
#include "foundation/TextHelpers.h"
#include "importexport/ExpressionEvaluator.h"
#include "importexport/ui/CsvPreviewFrame.h"
#include "ui/CheckComboBox.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QPalette>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

enum TRelationsGridColumn { rgcField = 0, rgcColumn = 1, rgcExpression = 2 };
// What the role holds depends on the column: the field's real name under rgcField, where the text
// is only a humanized caption, and the CSV column's index under rgcColumn, with -1 for no link. An
// expression has no role value; its text is the data.
constexpr int kRelationsValueRole = Qt::UserRole;
constexpr int kRelationsPreviewMinWidth = 145;

const QString kRelationsFieldValueMacro = QStringLiteral("[FIELD_VALUE]");

bool RelationsUsesFieldValue(const QString& AExpression)
{
    return AExpression.contains(kRelationsFieldValueMacro, Qt::CaseInsensitive);
}

// Case is ignored and the first of equal names wins: looking for price in Name, PRICE, Price gives
// 1. Without a match the result is -1.
int RelationsIndexOf(const QStringList& AList, const QString& AName)
{
    for (int i = 0; i < AList.size(); ++i)
        if (AList.at(i).compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const QString kRelationsHint = QStringLiteral(
    "Link columns from <color=clGreen><b>.csv file</b></color> to fields in your database. Values "
    "for each field can be imported from corresponding column in .csv file. Those fields that "
    "have .csv column linked <b>will be updated</b>. All other field values will <b>not be "
    "changed</b>.<p>While importing Tillbay will determine whether currently importing product "
    "exists in database and it should be modified or it is new product and thus new record should "
    "be created to store its data. Specify how Tillbay will identify products.</p>");

// The "CSV Column" drop-down: an empty entry (no column), then the
// preview's columns by their display captions.
class TRelationsColumnDelegate : public QStyledItemDelegate {
public:
    TRelationsColumnDelegate(TFrameImportSetRelations* AFrame)
        : QStyledItemDelegate(AFrame), FFrame(AFrame)
    {
    }
    QWidget* createEditor(
        QWidget* AParent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(AParent);
        combo->setObjectName(QStringLiteral("CsvColumnEditor"));
        // The empty entry carries -1 and the others their column index, so entry 1 stands for
        // column 0. Selection therefore goes by the data and not by the position in the list.
        combo->addItem(QString(), -1);
        const QStringList captions =
            FFrame->Preview() ? FFrame->Preview()->ColumnDisplayCaptions() : QStringList();
        for (int i = 0; i < captions.size(); ++i)
            combo->addItem(captions.at(i), i);
        return combo;
    }
    void setEditorData(QWidget* AEditor, const QModelIndex& AIndex) const override
    {
        auto* combo = static_cast<QComboBox*>(AEditor);
        // findData gives -1 when the stored index is not in the list, as after a file with fewer
        // columns was loaded; max turns that into entry 0, the empty one.
        combo->setCurrentIndex(std::max(0, combo->findData(AIndex.data(kRelationsValueRole))));
    }
    void setModelData(
        QWidget* AEditor, QAbstractItemModel*, const QModelIndex& AIndex) const override
    {
        auto* combo = static_cast<QComboBox*>(AEditor);
        // The model passed in is left aside: SetFieldColumn writes the cell and also brings
        // FAssignedColumns and the preview up to date, which a plain setData would not do.
        FFrame->SetFieldColumn(AIndex.row(), combo->currentData().toInt());
    }

private:
    TFrameImportSetRelations* FFrame;
};

// The expression cell's editor: the text and the "Editor" button.
class TRelationsExpressionDelegate : public QStyledItemDelegate {
public:
    TRelationsExpressionDelegate(
        TFrameImportSetRelations* AFrame, std::function<void(int, const QString&)> AOnButton)
        : QStyledItemDelegate(AFrame), FOnButton(std::move(AOnButton))
    {
    }
    QWidget* createEditor(
        QWidget* AParent, const QStyleOptionViewItem&, const QModelIndex& AIndex) const override
    {
        auto* box = new QWidget(AParent);
        box->setObjectName(QStringLiteral("ExpressionEditorBox"));
        box->setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QStringLiteral("ExpressionEdit"));
        auto* button = new QToolButton(box);
        button->setObjectName(QStringLiteral("ExpressionEditorButton"));
        button->setText(QStringLiteral("Editor"));
        button->setToolTip(QStringLiteral("Show SQL Expression Editor"));
        layout->addWidget(edit, 1);
        layout->addWidget(button);
        box->setFocusProxy(edit);
        const int row = AIndex.row();
        auto* self = const_cast<TRelationsExpressionDelegate*>(this);
        QObject::connect(button, &QToolButton::clicked, box, [self, box, edit, row] {
            // The text is read before the editor closes, because closeEditor ends the editing
            // without storing it; EditorButtonClicked stores it afterwards. The timer has the
            // delegate as its context object, so the call is dropped if the delegate is destroyed
            // first. The captured row number stays right because the grid does not sort.
            const QString text = edit->text();
            emit self->closeEditor(box, QAbstractItemDelegate::NoHint);
            // After the editor is gone: the editor dialog is modal.
            QTimer::singleShot(0, self, [self, row, text] { self->FOnButton(row, text); });
        });
        return box;
    }
    void setEditorData(QWidget* AEditor, const QModelIndex& AIndex) const override
    {
        if (auto* edit = AEditor->findChild<QLineEdit*>())
            edit->setText(AIndex.data(Qt::EditRole).toString());
    }
    void setModelData(
        QWidget* AEditor, QAbstractItemModel* AModel, const QModelIndex& AIndex) const override
    {
        if (auto* edit = AEditor->findChild<QLineEdit*>())
            AModel->setData(AIndex, edit->text(), Qt::EditRole);
    }
    void updateEditorGeometry(
        QWidget* AEditor, const QStyleOptionViewItem& AOption, const QModelIndex&) const override
    {
        AEditor->setGeometry(AOption.rect);
    }

private:
    std::function<void(int, const QString&)> FOnButton;
};

}  // namespace

TFrameImportSetRelations::TFrameImportSetRelations(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameImportSetRelations"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    auto* options = new QGroupBox(QStringLiteral("Import Options"), this);
    options->setObjectName(QStringLiteral("lgImportOptions"));
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(new QLabel(QStringLiteral("Identification Fields"), options));
    FIdentification = new TTbCheckComboBox(options);
    FIdentification->setObjectName(QStringLiteral("ccbIdentificationFields"));
    FIdentification->setToolTip(
        QStringLiteral("This field will be used to identify existing products in database. \n"
                       "If you select multiple fields - then both values in file must be the same "
                       "as in database fields, otherwise new product will be created. "));
    optionsLayout->addWidget(FIdentification);
    root->addWidget(options);

    auto* linking = new QGroupBox(QStringLiteral("Field to CSV Column Linkining"), this);
    linking->setObjectName(QStringLiteral("lgFieldToCsvColumn"));
    auto* linkingLayout = new QVBoxLayout(linking);
    FSplitter = new QSplitter(Qt::Horizontal, linking);
    FSplitter->setObjectName(QStringLiteral("cxSplitter"));
    FSplitter->setToolTip(QStringLiteral("Show/Hide CSV File Content"));
    // Collapsing lets the preview go to width 0 in spite of its minimum width, and width 0 is what
    // the splitter handler below takes for hidden.
    FSplitter->setChildrenCollapsible(true);

    auto* gridSide = new QWidget(FSplitter);
    auto* gridLayout = new QVBoxLayout(gridSide);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    auto* toolbar = new QToolBar(QStringLiteral("Fields"), gridSide);
    toolbar->setObjectName(QStringLiteral("Fields"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    gridLayout->addWidget(toolbar);
    FGrid = new QTableWidget(0, 3, gridSide);
    FGrid->setObjectName(QStringLiteral("gFields"));
    FGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Field"), QStringLiteral("CSV Column"), QStringLiteral("Expression")});
    FGrid->setToolTip(QStringLiteral("Click a field to show .csv column assigned to it"));
    FGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSortingEnabled(false);
    FGrid->setWordWrap(true);
    FGrid->verticalHeader()->hide();
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::SelectedClicked);
    FGrid->setItemDelegateForColumn(rgcColumn, new TRelationsColumnDelegate(this));
    FGrid->setItemDelegateForColumn(rgcExpression,
        new TRelationsExpressionDelegate(
            this, [this](int ARow, const QString& AText) { EditorButtonClicked(ARow, AText); }));
    gridLayout->addWidget(FGrid, 1);

    FPreview = CreateCsvPreviewFrame(FSplitter);
    FPreview->FrameWidget()->setMinimumWidth(kRelationsPreviewMinWidth);
    TCsvPreviewColumnStyles styles;
    styles.AssignedColor = Qt::black;
    styles.AssignedBold = true;
    styles.UnassignedColor = QColor(160, 160, 160);
    styles.SelectedBackground =
        QApplication::palette().color(QPalette::Inactive, QPalette::Highlight);
    styles.SelectedBold = true;
    FPreview->SetColumnStyles(styles);
    FPreview->SetOnIsColumnAssigned([this](int AColumn) { return IsColumnAssigned(AColumn); });
    FPreview->SetOnNeedAssignColumn([this](int AColumn) { OnNeedAssignColumn(AColumn); });
    // The grid side must be child 0 and the preview child 1: the stretch factors, the Show/Hide
    // action and the splitterMoved handler address them by position.
    FSplitter->addWidget(gridSide);
    FSplitter->addWidget(FPreview->FrameWidget());
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 1);
    linkingLayout->addWidget(FSplitter);
    root->addWidget(linking, 1);

    FHint = new TKqHintPanel(this);
    FHint->setObjectName(QStringLiteral("HintPanel"));
    // The label knows no paragraphs: a paragraph becomes a line break.
    FHint->SetLabelText(QString(kRelationsHint)
                            .replace(QStringLiteral("<p>"), QStringLiteral("<br>"))
                            .remove(QStringLiteral("</p>")));
    FHint->SetAutoSize(true);
    root->addWidget(FHint);

    // Comes before the connections, since the splitterMoved handler uses acShowCSVPreview, which
    // is created in here.
    BuildActions(toolbar);

    connect(FGrid, &QTableWidget::itemChanged, this,
        [this](QTableWidgetItem* AItem) { OnItemChanged(AItem); });
    connect(FGrid, &QTableWidget::currentCellChanged, this, [this](int ARow, int, int APrevious) {
        if (ARow != APrevious)
            FollowCurrentRow();
    });
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] {
        // Dragging the preview shut or open keeps the action's tick in step. setChecked does not
        // emit triggered, the signal the action's handler is connected to, so the widths just
        // dragged are not reset to halves.
        const bool open = FSplitter->sizes().value(1) > 0;
        if (acShowCSVPreview->isChecked() != open)
            acShowCSVPreview->setChecked(open);
    });
}

TFrameImportSetRelations::~TFrameImportSetRelations() = default;

TFrameImportSetRelations* TFrameImportSetRelations::CreateFrame(
    QWidget* AParent, const TFieldsList& AFieldsList)
{
    auto* frame = CreateBaseFrame<TFrameImportSetRelations>(AParent);
    frame->FillFieldsList(AFieldsList);
    return frame;
}

void TFrameImportSetRelations::BuildActions(QToolBar* AToolBar)
{
    auto make = [this, AToolBar](const char* AName, const QString& ACaption, const QString& AHint,
                    const QKeySequence& AShortcut, auto AHandler) {
        auto* action = new QAction(ACaption, this);
        action->setObjectName(QLatin1String(AName));
        action->setToolTip(AHint);
        action->setShortcut(AShortcut);
        // The shortcut works while the focus is in a widget that has the action or in one of its
        // children. That is why the action is added to the frame as well as to the toolbar: on the
        // toolbar alone the keys would not work from the grid.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        AToolBar->addAction(action);
        connect(action, &QAction::triggered, this, AHandler);
        return action;
    };
    acAutoSetRelations =
        make("acAutoSetRelations", QStringLiteral("Auto Link All"), QStringLiteral("Auto link all"),
            QKeySequence(QStringLiteral("Ctrl+Alt+A")), [this] { AutoSetRelations(); });
    acClearRelations =
        make("acClearRelations", QStringLiteral("Unlink All"), QStringLiteral("Unlink all"),
            QKeySequence(QStringLiteral("Ctrl+Alt+C")), [this] { ClearAllRelations(true); });
    acExpressionEditor = make("acExpressionEditor", QStringLiteral("Expression Editor"),
        QStringLiteral("Expression editor"), QKeySequence(QStringLiteral("Ctrl+Alt+E")),
        [this] { ShowExpressionEditor(); });
    acAutoSetSelectedRelations = make("acAutoSetSelectedRelations",
        QStringLiteral("Auto Link Selected"), QStringLiteral("Auto link selected"),
        QKeySequence(QStringLiteral("Ctrl+Insert")), [this] { AutoSetSelectedRelations(); });
    acClearSelectedRelations = make("acClearSelectedRelations", QStringLiteral("Unlink Selected"),
        QStringLiteral("Unlink selected"), QKeySequence(QStringLiteral("Ctrl+Delete")),
        [this] { ClearSelectedRelations(); });
    acShowCSVPreview = make("acShowCSVPreview", QStringLiteral("Show/Hide CSV Preview"),
        QStringLiteral("Show/Hide CSV preview"), QKeySequence(), [this](bool AChecked) {
            QList<int> sizes = FSplitter->sizes();
            if (sizes.size() != 2)
                return;
            // The present widths are shared out again: 400 and 301 make 701, so showing sets 350
            // and 351, and hiding sets 701 and 0. The lower bound of 2 * 145 = 290 gives each pane
            // the preview's minimum width when the splitter has hardly any width yet.
            const int total = std::max(2 * kRelationsPreviewMinWidth, sizes.at(0) + sizes.at(1));
            FSplitter->setSizes(
                AChecked ? QList<int>{total / 2, total - total / 2} : QList<int>{total, 0});
        });
    acShowCSVPreview->setCheckable(true);
    acShowCSVPreview->setChecked(true);

    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
        QMenu menu(FGrid);
        for (QAction* action : {acAutoSetRelations, acClearRelations, acExpressionEditor,
                 acAutoSetSelectedRelations, acClearSelectedRelations, acShowCSVPreview})
            menu.addAction(action);
        // For a scroll area the requested position is in viewport coordinates, so the viewport and
        // not the grid has to map it.
        menu.exec(FGrid->viewport()->mapToGlobal(APos));
    });
}

// Starts over with one row for each field; old links, the identification list and its map are
// dropped. The second half of a list entry says whether the field is offered for identification.
void TFrameImportSetRelations::FillFieldsList(const TFieldsList& AFieldsList)
{
    try {
        ++FUpdating;
        FGrid->setRowCount(0);
        FAssignedColumns.clear();
        FIDFieldsAssignment.clear();
        FIdentification->clear();
        FGrid->setRowCount(int(AFieldsList.size()));
        for (int row = 0; row < AFieldsList.size(); ++row) {
            const QString& name = AFieldsList.at(row).first;
            auto* field = new QTableWidgetItem(HumanizeIdentifier(name));
            field->setData(kRelationsValueRole, name);
            field->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            FGrid->setItem(row, rgcField, field);
            auto* column = new QTableWidgetItem(QString());
            // This has to be written: an item without a value under the role would read as 0 in
            // FieldColumn and look linked to the first column.
            column->setData(kRelationsValueRole, -1);
            FGrid->setItem(row, rgcColumn, column);
            FGrid->setItem(row, rgcExpression, new QTableWidgetItem(QString()));
            if (AFieldsList.at(row).second) {
                FIdentification->AddItem(HumanizeIdentifier(name), name);
                // Keyed by the position in the check box list, which count() - 1 gives for the
                // entry just added. If NAME is not offered but SKU and EAN are, the map becomes 0
                // = SKU, 1 = EAN, although SKU sits in grid row 1.
                FIDFieldsAssignment.insert(FIdentification->count() - 1, name);
            }
        }
        FGrid->resizeColumnToContents(rgcField);
        // Lowered before the current cell is set, so that FollowCurrentRow does its work for the
        // first row.
        --FUpdating;
        if (FGrid->rowCount() > 0)
            FGrid->setCurrentCell(0, rgcField);
    } catch (const std::exception& e) {
        // The exception may have jumped over the decrement; a counter left above 0 would make the
        // grid ignore typed expressions from then on.
        FUpdating = 0;
        LogException(e, QStringLiteral("TFrameImportSetRelations.FillFieldsList"));
    }
}

void TFrameImportSetRelations::FillCSVPreviewData(const QString& AImportFileName,
    TFileCharset AImportFileCharset, bool AFirstRowIsNames,
    const TDelimeterSetting& ADelimeterSetting)
{
    FPreview->FillPreviewData(
        AImportFileName, AImportFileCharset, AFirstRowIsNames, ADelimeterSetting);
    // The captions of the linked columns follow the new file.
    ++FUpdating;
    // Links are kept by index, not by caption: a field on column 2 stays there and takes the new
    // file's caption. An index past the new last column shows blank until Relations removes it.
    for (int row = 0; row < FieldCount(); ++row)
        Cell(row, rgcColumn)->setText(ColumnCaption(FieldColumn(row)));
    --FUpdating;
    FollowCurrentRow();
}

// True has one meaning: no relations were passed in and the automatic pass raised
// FLastAutoLinkSuccess. Saved relations give false, and so does an exception.
bool TFrameImportSetRelations::ShowRelationsOrAutoLink(const TImportRelations& ARelations)
{
    try {
        if (!ARelations.isEmpty()) {
            SetRelations(ARelations);
            return false;
        }
        AutoSetRelations();
        if (FLastAutoLinkSuccess)
            ShowDesktopAlertInformation(
                QStringLiteral("Tillbay has automatically linked some fields. Please check."));
        return FLastAutoLinkSuccess;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TPreImportModel.FillSetRealtionsFrame"));
        return false;
    }
}

int TFrameImportSetRelations::FieldCount() const
{
    return FGrid->rowCount();
}

QTableWidgetItem* TFrameImportSetRelations::Cell(int ARow, int AColumn) const
{
    return FGrid->item(ARow, AColumn);
}

QString TFrameImportSetRelations::FieldName(int ARow) const
{
    const QTableWidgetItem* item = Cell(ARow, rgcField);
    return item ? item->data(kRelationsValueRole).toString() : QString();
}

int TFrameImportSetRelations::FieldColumn(int ARow) const
{
    const QTableWidgetItem* item = Cell(ARow, rgcColumn);
    return item ? item->data(kRelationsValueRole).toInt() : -1;
}

QString TFrameImportSetRelations::FieldExpression(int ARow) const
{
    const QTableWidgetItem* item = Cell(ARow, rgcExpression);
    return item ? item->text() : QString();
}

int TFrameImportSetRelations::CurrentRow() const
{
    return FGrid->currentRow();
}

void TFrameImportSetRelations::SetCurrentRow(int ARow)
{
    FGrid->setCurrentCell(ARow, rgcField);
}

QString TFrameImportSetRelations::ColumnCaption(int AColumn) const
{
    return AColumn >= 0 ? FPreview->ColumnDisplayCaptions().value(AColumn) : QString();
}

// The one way a link is written once FillFieldsList has built the rows. Index, caption and
// expression are set with the handlers silenced, then UpdateAssigned is called directly, because
// OnItemChanged returns at once while FUpdating is raised. A row out of range is ignored.
// Repainting the preview is left to the callers, which may loop over many rows and repaint once at
// the end.
void TFrameImportSetRelations::StoreRow(int ARow, int AColumn, const QString& AExpression)
{
    if (ARow < 0 || ARow >= FieldCount())
        return;
    ++FUpdating;
    Cell(ARow, rgcColumn)->setData(kRelationsValueRole, AColumn);
    Cell(ARow, rgcColumn)->setText(ColumnCaption(AColumn));
    Cell(ARow, rgcExpression)->setText(AExpression);
    --FUpdating;
    UpdateAssigned(ARow);
}

void TFrameImportSetRelations::SetFieldColumn(int ARow, int AColumn)
{
    // Only the link changes; the expression is passed through as it stands. ExpressionsAreValid
    // need not run, since it looks at names and expressions and not at columns.
    StoreRow(ARow, AColumn, FieldExpression(ARow));
    RepaintPreview();
    if (ARow == CurrentRow())
        FollowCurrentRow();
}

void TFrameImportSetRelations::SetFieldExpression(int ARow, const QString& AExpression)
{
    StoreRow(ARow, FieldColumn(ARow), AExpression);
    RepaintPreview();
    ExpressionsAreValid(false);
}

void TFrameImportSetRelations::OnItemChanged(QTableWidgetItem* AItem)
{
    // Only the expression editor writes straight into the model. A column choice goes through
    // SetFieldColumn, which has already done the work below.
    if (FUpdating > 0 || AItem == nullptr || AItem->column() != rgcExpression)
        return;
    // A typed expression: the map, the preview and the check follow.
    UpdateAssigned(AItem->row());
    RepaintPreview();
    ExpressionsAreValid(false);
}

// An entry exists while the row has a column or a non-blank expression. Column 3 is stored as 3;
// an expression alone is stored as -1 and still counts as assigned in IDFieldsAreAssigned; with
// neither, the entry goes. FLastAutoLinkSuccess is raised here and never lowered, so a pass that
// wants its own result must clear it first.
void TFrameImportSetRelations::UpdateAssigned(int ARow)
{
    const QString name = FieldName(ARow);
    const int column = FieldColumn(ARow);
    if (column < 0 && FieldExpression(ARow).trimmed().isEmpty()) {
        FAssignedColumns.remove(name);
    } else {
        FAssignedColumns.insert(name, column);
        FLastAutoLinkSuccess = true;
    }
}

bool TFrameImportSetRelations::IsColumnAssigned(int AColumn) const
{
    // Fields with only an expression hold -1 and so match no real column. Several fields may share
    // one column; the first hit is enough.
    for (auto it = FAssignedColumns.cbegin(); it != FAssignedColumns.cend(); ++it)
        if (it.value() == AColumn)
            return true;
    return false;
}

void TFrameImportSetRelations::RepaintPreview()
{
    FPreview->Invalidate();
}

void TFrameImportSetRelations::FollowCurrentRow()
{
    if (FUpdating > 0)
        return;
    const int row = CurrentRow();
    FPreview->SelectColumn(row >= 0 ? FieldColumn(row) : -1);
}

QList<int> TFrameImportSetRelations::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : FGrid->selectionModel()->selectedRows())
        rows.append(index.row());
    // Qt promises no order for selectedRows, so the sort gives the callers the rows from top to
    // bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TFrameImportSetRelations::OnNeedAssignColumn(int AColumn)
{
    try {
        const int row = CurrentRow();
        if (row >= 0 && AColumn != FieldColumn(row)) {
            // A field without a column is linked at once; only replacing a link asks. With the
            // field on column 2 and column 5 requested, the question names both captions, and a
            // refusal leaves the link at 2. The expression is kept either way.
            const int old = FieldColumn(row);
            const bool relink = old < 0
                || ShowConfirmation(
                    QStringLiteral("Field [%1] already assigned to column [%2].\n"
                                   "Reassign this field to [%3]?")
                        .arg(FieldName(row), ColumnCaption(old), ColumnCaption(AColumn)));
            if (relink) {
                StoreRow(row, AColumn, FieldExpression(row));
                RepaintPreview();
            }
        }
        FPreview->SelectColumn(AColumn);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameImportSetRelations.OnNeedAssignColumn"));
    }
}

// Tries the field's own name and then its humanized form, each first against the real captions and
// then against the display captions, ignoring case. PRICE with the real captions Name, price gives
// column 1. Without a match the column is -1, so an earlier link of the row is removed while its
// expression stays. Nothing stops two fields from getting the same column.
void TFrameImportSetRelations::AutoLinkRow(int ARow)
{
    const QStringList real = FPreview->ColumnRealCaptions();
    const QStringList display = FPreview->ColumnDisplayCaptions();
    auto find = [&](const QString& AName) {
        const int index = RelationsIndexOf(real, AName);
        return index >= 0 ? index : RelationsIndexOf(display, AName);
    };
    int column = find(FieldName(ARow));
    if (column < 0)
        column = find(HumanizeIdentifier(FieldName(ARow)));
    StoreRow(ARow, column, FieldExpression(ARow));
}

// Clears the expression along with the column, so the field drops out of FAssignedColumns and of
// the result of Relations.
void TFrameImportSetRelations::UnlinkRow(int ARow)
{
    StoreRow(ARow, -1, QString());
}

void TFrameImportSetRelations::AutoSetRelations()
{
    try {
        // Cleared first because StoreRow may raise it on the way; afterwards it speaks for this
        // pass alone.
        FLastAutoLinkSuccess = false;
        const int current = CurrentRow();
        for (int row = 0; row < FieldCount(); ++row)
            AutoLinkRow(row);
        SetCurrentRow(current);
        RepaintPreview();
        FollowCurrentRow();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameImportSetRelations.acAutoSetRelationsExecute"));
    }
}

void TFrameImportSetRelations::AutoSetSelectedRelations()
{
    try {
        FLastAutoLinkSuccess = false;
        // Linking leaves the expressions as they are, so unlike the unlinking methods this one has
        // no need to check them again.
        for (int row : SelectedRows())
            AutoLinkRow(row);
        RepaintPreview();
        FollowCurrentRow();
    } catch (const std::exception& e) {
        LogException(
            e, QStringLiteral("TFrameImportSetRelations.acAutoSetSelectedRelationsExecute"));
    }
}

void TFrameImportSetRelations::ClearSelectedRelations()
{
    try {
        for (int row : SelectedRows())
            UnlinkRow(row);
        RepaintPreview();
        FollowCurrentRow();
        // Unlinking removed expressions, perhaps the very one that failed the check, so the flag
        // has to be worked out again.
        ExpressionsAreValid(false);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameImportSetRelations.acClearSelectedRelationsExecute"));
    }
}

bool TFrameImportSetRelations::ClearAllRelations(bool AShowConfirmation)
{
    try {
        // The result false covers a refused question as well as a failure; after a refusal nothing
        // has changed.
        if (AShowConfirmation
            && !ShowConfirmation(QStringLiteral("Are you sure, you want to clear all links ?")))
            return false;
        for (int row = 0; row < FieldCount(); ++row)
            UnlinkRow(row);
        RepaintPreview();
        FollowCurrentRow();
        ExpressionsAreValid(false);
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameImportSetRelations.ClearAllRelations"));
        return false;
    }
}

void TFrameImportSetRelations::SetRelations(const TImportRelations& ARelations)
{
    const int current = CurrentRow();
    // Every row is emptied first, without a question, so a field absent from ARelations ends up
    // unlinked. A relation whose field has no row in the grid is passed over.
    ClearAllRelations(false);
    FAssignedColumns.clear();
    for (int row = 0; row < FieldCount(); ++row) {
        const auto it = ARelations.constFind(FieldName(row));
        if (it != ARelations.cend())
            StoreRow(row, it->CSVColumnIndex, it->Expression);
    }
    // The saved expressions are checked as typed ones are, so that "Last
    // Step" never skips a field value the identification fields may not use.
    ExpressionsAreValid(false);
    SetCurrentRow(current);
    RepaintPreview();
    FollowCurrentRow();
}

// Returns the fields that have a column or a non-blank expression. Links past the preview's last
// column are removed from the grid on the way, which is why the const is cast away: with 5 columns
// a link to 7 becomes -1, and the field stays in the result only if it has an expression. With no
// columns in the preview even column 0 is out of range, so the preview has to be filled before
// this call. After an exception the rows gathered so far are returned.
TImportRelations TFrameImportSetRelations::Relations() const
{
    TImportRelations result;
    try {
        auto* self = const_cast<TFrameImportSetRelations*>(this);
        const int columns = FPreview->ColumnCount();
        for (int row = 0; row < FieldCount(); ++row) {
            if (FieldColumn(row) >= columns)
                self->StoreRow(row, -1, FieldExpression(row));
            const int column = FieldColumn(row);
            const QString expression = FieldExpression(row);
            if (column < 0 && expression.trimmed().isEmpty())
                continue;
            TImportRelation relation;
            relation.CSVColumnIndex = column;
            relation.Expression = expression;
            relation.HasFieldValueMacro =
                !expression.trimmed().isEmpty() && RelationsUsesFieldValue(expression);
            result.insert(FieldName(row), relation);
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameImportSetRelations.GetRelations"));
    }
    return result;
}

// Gives the real names, looked up in FIDFieldsAssignment by list position; IdentificationText
// gives the captions of the same ticked entries.
QStringList TFrameImportSetRelations::IdentificationFields() const
{
    QStringList fields;
    for (int i = 0; i < FIdentification->count(); ++i)
        if (FIdentification->ItemState(i) == Qt::Checked)
            fields.append(FIDFieldsAssignment.value(i));
    return fields;
}

QString TFrameImportSetRelations::IdentificationText() const
{
    QStringList captions;
    for (int i = 0; i < FIdentification->count(); ++i)
        if (FIdentification->ItemState(i) == Qt::Checked)
            captions.append(FIdentification->itemText(i));
    return captions.join(QStringLiteral(", "));
}

void TFrameImportSetRelations::SetIdentificationFields(const QStringList& AFields)
{
    // Every entry is set, so a field missing from AFields loses its tick. The comparison ignores
    // case, and a name that is not in the list has no effect.
    for (int i = 0; i < FIdentification->count(); ++i)
        FIdentification->SetItemState(i,
            RelationsIndexOf(AFields, FIDFieldsAssignment.value(i)) >= 0 ? Qt::Checked
                                                                         : Qt::Unchecked);
}

bool TFrameImportSetRelations::IDFieldsAreAssigned(bool AShowMassage)
{
    try {
        const QStringList checked = IdentificationFields();
        if (checked.isEmpty()) {
            if (AShowMassage)
                ShowHintWarning(FIdentification, QString(),
                    QStringLiteral("Select identification field, please. "), true);
            return false;
        }
        // The test is for an entry in the map and not for a column, so a field fed by an
        // expression alone passes. The first unassigned field ends the check.
        for (const QString& field : checked)
            if (!FAssignedColumns.contains(field)) {
                if (AShowMassage)
                    ShowHintWarning(FGrid,
                        QStringLiteral("Not all identification fields are assigned."),
                        QStringLiteral("Please, assign proper CSV columns or expression for all "
                                       "identification fields."),
                        true);
                return false;
            }
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameImportSetRelations.IDFieldsAreAssigned"));
        return false;
    }
}

// Looks for the first row that breaks one rule: a field offered for identification that is not in
// FMainTableFields must not use [FIELD_VALUE]. If SKU is offered and not in that list,
// [field_value]+1 fails. Every offered field is checked, ticked or not. The result stays in
// FExpressionsAreCorrect, so a call with false refreshes the flag silently, while one with true
// also selects the failing row and explains it.
bool TFrameImportSetRelations::ExpressionsAreValid(bool AShowMassage)
{
    try {
        int failing = -1;
        const QStringList candidates = FIDFieldsAssignment.values();
        for (int row = 0; row < FieldCount() && failing < 0; ++row) {
            const QString name = FieldName(row);
            if (candidates.contains(name) && RelationsIndexOf(FMainTableFields, name) < 0
                && RelationsUsesFieldValue(FieldExpression(row)))
                failing = row;
        }
        FExpressionsAreCorrect = failing < 0;
        if (AShowMassage && failing >= 0) {
            FGrid->clearSelection();
            SetCurrentRow(failing);
            FGrid->selectRow(failing);
            ShowHintInformation(FGrid, QString(),
                SharedCVFmt(QStringLiteral("cvFIELDVALUEisNotAllowed"),
                    {HumanizeIdentifier(FieldName(failing))}),
                true);
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameImportSetRelations.ExpressionsAreValid"));
        FExpressionsAreCorrect = false;
    }
    return FExpressionsAreCorrect;
}

void TFrameImportSetRelations::EditorButtonClicked(int ARow, const QString& AEditedText)
{
    // ShowExpressionEditor works on the current row, so the clicked row is made current first.
    // SetFieldExpression then stores the text of the closed cell editor and renews
    // FExpressionsAreCorrect; while an expression in the grid fails the check, the dialog is not
    // opened.
    SetCurrentRow(ARow);
    SetFieldExpression(ARow, AEditedText);
    if (FExpressionsAreCorrect)
        ShowExpressionEditor();
}

void TFrameImportSetRelations::ShowExpressionEditor()
{
    try {
        const int row = CurrentRow();
        if (row < 0)
            return;
        std::unique_ptr<IExpressionEvaluator> engine = CreateExpressionEvaluator();
        const int columns = FPreview->ColumnCount();
        engine->SetMacroIndexCountIfNumeric(columns);
        // The preview's record 0 supplies the sample values. The descriptions below are rebuilt
        // with one entry for each column in index order, and value(c) gives an empty caption where
        // the list is shorter.
        engine->SetMacroValuesList(FPreview->GetRecordValues(0));
        QStringList& descriptions = engine->MacroDescriptionsList();
        descriptions.clear();
        const QStringList real = FPreview->ColumnRealCaptions();
        for (int c = 0; c < columns; ++c)
            descriptions.append(QStringLiteral("CSV Column: \"%1\"").arg(real.value(c)));
        QString expression = FieldExpression(row);
        // The dialog works on a local copy. Only when it returns true is the text stored, through
        // SetFieldExpression, so that the map, the preview and the check follow.
        if (engine->ShowEditorForString(expression, this))
            SetFieldExpression(row, expression);
        ExpressionsAreValid(false);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameImportSetRelations.ShowExpressionEditor"));
    }
}

void RegisterFrameImportSetRelations()
{
    // Has to run before a relations frame is requested through the factory. The frame it makes has
    // no rows yet; FillFieldsList supplies them.
    SetImpExpRelationsFrameFactory([](QWidget* AParent) -> IImpExpRelationsFrame* {
        return TFrameImportSetRelations::CreateFrame(AParent, {});
    });
}

}  // namespace tb
