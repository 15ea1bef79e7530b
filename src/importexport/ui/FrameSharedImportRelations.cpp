/*
 * Shows the database fields of an import as table rows and lets the user link each one to a source
 * column, give it an expression or mark it as an identification field, next to skip rules,
 * per-record SQL texts and a source preview. Load() fills the table from the model, then
 * PrepareFrame() reads the source, refreshes the column choices and links by name if nothing is
 * linked yet. Edits of links and id ticks go back through ApplyLinksToModel(), which copies the
 * whole table at once. FFilling is raised while code changes the widgets, so that their handlers
 * do not write a half-filled table to the model. Check() validates the identification fields, and
 * SynchronizeModelImportData() also stores the SQL texts.
 */
#include "importexport/ui/FrameSharedImportRelations.h"

#include "importexport/DataProvider.h"
#include "importexport/ReaderFromCSV.h"
#include "importexport/SharedImporterBase.h"
#include "importexport/SharedModelImportDataBase.h"
#include "importexport/SqlPlaceholders.h"
#include "importexport/ui/FrameCsvFilePreview.h"
#include "importexport/ui/ImportExpressionManager.h"
#include "importexport/ui/ImportRecordSqlEditor.h"
#include "importexport/ui/ImportSkipRulesPopup.h"
#include "importexport/ui/ImportWizardQuestions.h"

#include "app/MessageDialogs.h"
#include "app/SharedIcons.h"
#include "foundation/LogFacade.h"
#include "foundation/SharedTexts.h"
#include "ui/CheckComboBox.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace si = sharedimport;

namespace {

// One editor shared by all frames of the process, kept in a function-local static that is created
// on first use. While it is empty, EditExpressionText() and EditRecordSql() open the built-in
// editors.
TFrameSharedImportRelations::TTextEditor& relationsTextEditorSlot()
{
    static TFrameSharedImportRelations::TTextEditor editor;
    return editor;
}

// AName is the lookup key and ADefault the English text. Both are read as Latin-1, so other
// characters cannot be written in these literals.
QString relationsText(const char* AName, const char* ADefault)
{
    return SharedCV(QLatin1String(AName), QLatin1String(ADefault));
}

// Delete and Insert released in the links table.
class TRelationsKeyFilter : public QObject {
public:
    TRelationsKeyFilter(QObject* AParent, std::function<void(bool AUnlink)> AAction)
        : QObject(AParent), FAction(std::move(AAction))
    {
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        // Acts on the release and not on the press: Delete passes true (unlink), Insert passes
        // false (auto link).
        if (AEvent->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(AEvent)->key();
            if (key == Qt::Key_Delete || key == Qt::Key_Insert)
                FAction(key == Qt::Key_Delete);
        }
        // The event is passed on, so the table still gets its own key handling after the action
        // has run.
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    std::function<void(bool)> FAction;
};

}  // namespace

// Replaces the editor for expressions and for per-record SQL alike, in all frames. An empty
// function brings the built-in editors back.
void TFrameSharedImportRelations::SetExpressionEditor(TTextEditor AEditor)
{
    relationsTextEditorSlot() = std::move(AEditor);
}

// Builds the widgets and connects them; the table stays empty until Load(). The model is already
// read here for the SQL list, so AImporter must be set and have its import model by now.
TFrameSharedImportRelations::TFrameSharedImportRelations(
    QWidget* AParent, TSharedImporterBase* AImporter)
    : TConnectionInfoFrame(AParent), FImporter(AImporter)
{
    setObjectName(QStringLiteral("FrameSharedImportRelations"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // Identification fields and skip rules.
    auto* top = new QHBoxLayout;
    auto* idGroup =
        new QGroupBox(relationsText("cvIdentificationFields", "Identification Fields"), this);
    idGroup->setFixedWidth(500);
    auto* idLayout = new QHBoxLayout(idGroup);
    FPopupEditIdFields = new TTbCheckComboBox(idGroup);
    FPopupEditIdFields->setObjectName(QStringLiteral("IdentificationFields"));
    idLayout->addWidget(FPopupEditIdFields);
    top->addWidget(idGroup);
    auto* skipGroup = new QGroupBox(relationsText("cvSkipRules", "Skip Rules"), this);
    auto* skipLayout = new QHBoxLayout(skipGroup);
    FSkipRulesBox = new QLineEdit(skipGroup);
    FSkipRulesBox->setObjectName(QStringLiteral("SkipRules"));
    FSkipRulesBox->setReadOnly(true);
    skipLayout->addWidget(FSkipRulesBox);
    auto* skipButton = new QToolButton(skipGroup);
    skipButton->setObjectName(QStringLiteral("SkipRulesButton"));
    skipButton->setText(QStringLiteral("..."));
    skipLayout->addWidget(skipButton);
    // Qt::Popup makes this a window of its own that closes on a click outside, although the frame
    // stays its parent and owner. ShowSkipRules() has to place it in global coordinates for that
    // reason.
    FSkipRulesPopup = new QFrame(this, Qt::Popup);
    FSkipRulesPopup->setFrameShape(QFrame::StyledPanel);
    auto* popupLayout = new QVBoxLayout(FSkipRulesPopup);
    popupLayout->setContentsMargins(2, 2, 2, 2);
    FSkipRulesEditor = new TImportSkipRulesEditor(FSkipRulesPopup);
    popupLayout->addWidget(FSkipRulesEditor);
    FExpressionManager = new TImportExpressionManager(this);
    // The macro affixes, the field macro and the id parameter name are all taken from the model
    // class, so the editor has no second definition of them that could drift apart.
    FExpressionManager->SetMacroValueNamePrefix(
        TSharedModelImportDataBase::ExpressionMacroNamePrefix());
    FExpressionManager->SetMacroValueNameSufix(
        TSharedModelImportDataBase::ExpressionMacroNameSufix());
    FExpressionManager->SetDbFieldValueMacro(
        TSharedModelImportDataBase::ExpressionFieldMacroName());
    FExpressionManager->SetIdParamName(TSharedModelImportDataBase::CustomSqlIdParamName());
    // A skip rule compares source values: no database value to offer.
    FSkipRulesEditor->SetExpressionEditor([this](QWidget*, QString& AText) {
        return EditExpressionText(relationsText("cvExpression", "Expression"), AText, false);
    });
    connect(FSkipRulesEditor, &TImportSkipRulesEditor::rulesChanged, this,
        [this] { UpdateSkipRulesText(); });
    connect(skipButton, &QToolButton::clicked, this, [this] { ShowSkipRules(); });
    top->addWidget(skipGroup, 1);
    outer->addLayout(top);
    // A tick by the user is stored at once. Ticks set by FillFieldsTable() and PrepareFrame() come
    // from the model and are ignored through FFilling.
    connect(FPopupEditIdFields, &TTbCheckComboBox::checkedChanged, this, [this] {
        if (!FFilling)
            ApplyLinksToModel();
    });

    auto* linksGroup = new QGroupBox(relationsText("cvDatabaseFieldsToSourceFieldsLinkining",
                                         "Database Fields to Source Fields Linkining"),
        this);
    outer->addWidget(linksGroup, 1);
    auto* linksLayout = new QVBoxLayout(linksGroup);
    FPreviewSplitter = new QSplitter(Qt::Horizontal, linksGroup);
    linksLayout->addWidget(FPreviewSplitter);

    auto* left = new QWidget(FPreviewSplitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    FLinksBar = new QToolBar(left);
    FLinksBar->setObjectName(QStringLiteral("SharedImportRelations_CustomSqlBar"));
    FLinksBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Creates an action, wires it and returns it, so that the caller can still add a tooltip or
    // make it checkable. AAction is copied into the connection because the parameter is gone when
    // the button is clicked.
    const auto addButton = [this](const char* AName, const char* AText, const char* AImage,
                               const char* AObjectName, std::function<void()> AAction) {
        QAction* action =
            FLinksBar->addAction(SharedIcon(QLatin1String(AImage)), relationsText(AName, AText));
        action->setObjectName(QLatin1String(AObjectName));
        connect(action, &QAction::triggered, this, [AAction] { AAction(); });
        return action;
    };
    addButton("cvAutoLinkAll", "Auto Link All", "si_link_32_png", "BarButtonAutoLinkAll",
        [this] { AutoLinkAll(); });
    addButton("cvUnlinkAll", "Unlink All", "si_link_break_32_png", "ButtonUnLinkAll",
        [this] { UnlinkAll(); });
    FLinksBar->addSeparator();
    addButton("cvAutoLinkSelected", "Auto Link Selected", "si_link_add_32_png", "BarButtonAutoLink",
        [this] { SetReletionsForSelectedRecords(false); })
        ->setToolTip(relationsText("cvAutoLinkSelected", "Auto Link Selected")
            + QStringLiteral(" (Insert)"));
    addButton("cvUnlinkSelected", "Unlink Selected", "si_link_delete_32_png", "BarButtonUnLink",
        [this] { SetReletionsForSelectedRecords(true); })
        ->setToolTip(
            relationsText("cvUnlinkSelected", "Unlink Selected") + QStringLiteral(" (Delete)"));
    FLinksBar->addSeparator();
    addButton("cvShowExpressionEditor", "Show Expression Editor",
        "si_simple_expression_field_32_png", "BarButtonShowExpressionEditor",
        [this] { EditExpression(); });
    // The click action is empty on purpose: this button works through its checked state, handled
    // by the toggled connection below.
    QAction* showPreview = addButton("cvShow/hideSourcePreview", "Show/Hide Source Preview",
        "si_csv_text_32_png", "BarButtonShowPreview", [] {});
    showPreview->setCheckable(true);
    // Checked before toggled is connected. The other way round the handler would run now and use
    // FFrameCsvFilePreview, which is created only further down.
    showPreview->setChecked(true);
    connect(showPreview, &QAction::toggled, this,
        [this](bool AOn) { FFrameCsvFilePreview->setVisible(AOn); });
    // At this point only the bar exists; the table, the SQL list and the preview are created after
    // this call.
    AddRelationsBarButtons(FLinksBar);
    leftLayout->addWidget(FLinksBar);

    auto* sqlSplitter = new QSplitter(Qt::Vertical, left);
    leftLayout->addWidget(sqlSplitter, 1);
    // The first child of sqlSplitter, hence index 0 in the stretch factors below; the SQL area
    // becomes index 1.
    FFieldsGrid = new QTableWidget(0, 3, sqlSplitter);
    FFieldsGrid->setObjectName(QStringLiteral("FieldListGrid"));
    FFieldsGrid->setHorizontalHeaderLabels(
        {relationsText("cvField", "Field"), relationsText("cvSourceField", "Source Field"),
            relationsText("cvExpression", "Expression")});
    FFieldsGrid->horizontalHeader()->setStretchLastSection(true);
    FFieldsGrid->horizontalHeader()->setSectionsMovable(false);
    FFieldsGrid->setColumnWidth(kFieldColumn, 220);
    FFieldsGrid->setColumnWidth(kSourceColumn, 222);
    FFieldsGrid->verticalHeader()->hide();
    FFieldsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FFieldsGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FFieldsGrid->installEventFilter(new TRelationsKeyFilter(
        this, [this](bool AUnlink) { SetReletionsForSelectedRecords(AUnlink); }));
    // Only text typed into the expression column is stored from here. Source links are combo boxes
    // and report through their own connection made in FillFieldsTable().
    connect(FFieldsGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* AItem) {
        if (!FFilling && AItem->column() == kExpressionColumn)
            ApplyLinksToModel();
    });
    connect(FFieldsGrid, &QTableWidget::currentCellChanged, this, [this](int ARow) {
        // The preview shows the column of the current field.
        if (FFilling || ARow < 0)
            return;
        // The preview is searched by the real caption, the value a link stores, and not by the
        // displayed one. A negative result leaves its selection alone.
        const int column = FFrameCsvFilePreview->ColumnOfRealCaption(SourceFieldOf(ARow));
        if (column >= 0)
            FFrameCsvFilePreview->SelectColumn(column);
    });

    auto* sqlArea = new QWidget(sqlSplitter);
    auto* sqlLayout = new QVBoxLayout(sqlArea);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    auto* sqlButtons = new QHBoxLayout;
    auto* addSql = new QPushButton(SharedIcon(QStringLiteral("si_add_16_png")),
        relationsText("cvAddCustomSql", "Add Custom SQL"), sqlArea);
    addSql->setObjectName(QStringLiteral("SharedImportRelationsBarButtonAddCustomSql"));
    FDeleteCustomSqlButton = new QPushButton(SharedIcon(QStringLiteral("si_delete_16_png")),
        relationsText("cvDeleteSelectedCustomSqls", "Delete Selected Custom SQL(s)"), sqlArea);
    FDeleteCustomSqlButton->setObjectName(
        QStringLiteral("SharedImportRelationsBarButtonDeleteCustomSql"));
    sqlButtons->addWidget(addSql);
    sqlButtons->addWidget(FDeleteCustomSqlButton);
    sqlButtons->addStretch(1);
    sqlLayout->addLayout(sqlButtons);
    FCustomSqls = new QListWidget(sqlArea);
    FCustomSqls->setObjectName(QStringLiteral("CustomSqls"));
    FCustomSqls->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sqlLayout->addWidget(FCustomSqls);
    connect(addSql, &QPushButton::clicked, this, [this] { AddCustomSql(); });
    connect(FDeleteCustomSqlButton, &QPushButton::clicked, this, [this] { DeleteCustomSqls(); });
    connect(FCustomSqls, &QListWidget::itemDoubleClicked, this, [this] { EditCustomSql(); });
    connect(FCustomSqls, &QListWidget::itemSelectionChanged, this,
        [this] { UpdateCustomSqlButtons(); });
    // Spare height is shared 3 to 1 between the field table and the SQL area.
    sqlSplitter->setStretchFactor(0, 3);
    sqlSplitter->setStretchFactor(1, 1);

    // Created after the left pane, so it is index 1 of FPreviewSplitter, which the stretch factors
    // 3 and 2 at the end rely on.
    FFrameCsvFilePreview = TFrameCsvFilePreview::CreateFrame(FPreviewSplitter);
    FFrameCsvFilePreview->SetIsFillEmptyColumnNames(true);
    FFrameCsvFilePreview->SetAssignedColumnStyle(Qt::black, true);
    FFrameCsvFilePreview->SetUnassignedColumnStyle(QColor(160, 160, 160), false);
    FFrameCsvFilePreview->SetSelectedColumnBackgroundColor(
        palette().color(QPalette::Inactive, QPalette::Highlight).lighter(160));
    FFrameCsvFilePreview->SetSelectedColumnBold(true);
    // The preview asks back for each column whether it is linked, so it keeps no copy of the
    // links. After a link changes, Invalidate() has to be called to show the new state.
    FFrameCsvFilePreview->OnIsColumnAssigned = [this](int AColumn) {
        return IsColumnAssigned(AColumn);
    };
    FFrameCsvFilePreview->OnNeedAssignColumn = [this](int AColumn, QObject*) {
        OnNeedAssignColumn(AColumn);
    };
    FPreviewSplitter->setStretchFactor(0, 3);
    FPreviewSplitter->setStretchFactor(1, 2);

    // The SQL list is filled here and not in Load(), so the model must hold its texts before the
    // frame is created.
    for (const QString& sql : Model().CustomSqls())
        FCustomSqls->addItem(sql);
    UpdateCustomSqlButtons();
}

TFrameSharedImportRelations::~TFrameSharedImportRelations() = default;

// Dereferences the importer and its model without a check; both must exist whenever the frame is
// used.
TSharedModelImportDataBase& TFrameSharedImportRelations::Model() const
{
    return *FImporter->ModelImportData();
}

// Translates the preview's column index to its real caption and looks that up in FAssignedColumns,
// which ApplyLinksToModel() rebuilds. An index outside the captions counts as not assigned.
bool TFrameSharedImportRelations::IsColumnAssigned(int AColumn) const
{
    const QStringList real = FFrameCsvFilePreview->ColumnRealCaptions();
    return AColumn >= 0 && AColumn < real.size() && FAssignedColumns.contains(real.at(AColumn));
}

// --- The table ---------------------------------------------------------------------------

int TFrameSharedImportRelations::RowOfField(const QString& AFieldName) const
{
    // Compares the database name kept in Qt::UserRole, since the visible text is the caption and
    // may differ from it. The result is -1 if no row has the name.
    for (int row = 0; row < FFieldsGrid->rowCount(); ++row)
        if (FFieldsGrid->item(row, kFieldColumn)->data(Qt::UserRole).toString() == AFieldName)
            return row;
    return -1;
}

// Returns the real caption stored as the data of the current entry, not the text on display. It is
// empty for an unlinked row and for a row without a combo box.
QString TFrameSharedImportRelations::SourceFieldOf(int ARow) const
{
    auto* combo = qobject_cast<QComboBox*>(FFieldsGrid->cellWidget(ARow, kSourceColumn));
    return combo ? combo->currentData().toString() : QString();
}

// Selects the entry by its real caption; an empty caption unlinks the row. This can fire the
// combo's change handler, so callers that change several rows set FFilling first and store the
// links once afterwards.
void TFrameSharedImportRelations::SetSourceField(int ARow, const QString& ARealCaption)
{
    auto* combo = qobject_cast<QComboBox*>(FFieldsGrid->cellWidget(ARow, kSourceColumn));
    if (combo == nullptr)
        return;
    int index = combo->findData(ARealCaption);
    if (index < 0 && !ARealCaption.isEmpty()) {
        // A link to a column the current source lacks stays as it is.
        combo->addItem(ARealCaption, ARealCaption);
        index = combo->count() - 1;
    }
    // Entry 0 is the empty one that means "not linked". An empty caption that findData() does not
    // find gives -1, and max(0, -1) selects entry 0.
    combo->setCurrentIndex(std::max(0, index));
}

QString TFrameSharedImportRelations::ExpressionOf(int ARow) const
{
    QTableWidgetItem* item = FFieldsGrid->item(ARow, kExpressionColumn);
    return item ? item->text() : QString();
}

void TFrameSharedImportRelations::SetExpression(int ARow, const QString& AExpression)
{
    if (QTableWidgetItem* item = FFieldsGrid->item(ARow, kExpressionColumn))
        item->setText(AExpression);
}

// Rebuilds the table, the id field popup and FAssignedColumns from the model. Unsaved widget
// contents are lost.
void TFrameSharedImportRelations::FillFieldsTable()
{
    FFilling = true;
    // The blocker silences only signals of the table itself. The combo boxes and the id popup are
    // separate senders, which is why FFilling is needed as well.
    const QSignalBlocker block(FFieldsGrid);
    FPopupEditIdFields->clear();
    FFieldsGrid->setRowCount(0);
    FAssignedColumns.clear();
    const QStringList ids = Model().Fields().GetIdFields();
    for (const si::TImportFieldInfo& info : Model().Fields().Items()) {
        const int row = FFieldsGrid->rowCount();
        FFieldsGrid->insertRow(row);
        auto* field = new QTableWidgetItem(Model().GetFieldCaption(info.DbFieldName));
        // The database name travels with the item, and ApplyLinksToModel() uses it to find the
        // model's field again. The row number is not used for that.
        field->setData(Qt::UserRole, info.DbFieldName);
        field->setFlags(field->flags() & ~Qt::ItemIsEditable);
        FFieldsGrid->setItem(row, kFieldColumn, field);
        auto* combo = new QComboBox(FFieldsGrid);
        // The empty entry has to stay first: SetSourceField() falls back to index 0 for "no link".
        combo->addItem(QString(), QString());
        FFieldsGrid->setCellWidget(row, kSourceColumn, combo);
        FFieldsGrid->setItem(row, kExpressionColumn, new QTableWidgetItem(info.Expression));
        SetSourceField(row, info.SourceFieldName);
        // Connected after the initial link is selected. Later changes by code are held back by
        // FFilling, while a choice by the user is stored and repaints the preview.
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            if (FFilling)
                return;
            ApplyLinksToModel();
            FFrameCsvFilePreview->Invalidate();
        });
        if (!info.SourceFieldName.isEmpty())
            FAssignedColumns.append(info.SourceFieldName);
        // Only fields that can be an id are offered in the popup. The item just added is the last
        // one, hence count() - 1 for its tick.
        if (info.Options.Contains(si::ifoCanBeId)) {
            FPopupEditIdFields->AddItem(field->text(), info.DbFieldName);
            if (ids.contains(info.DbFieldName))
                FPopupEditIdFields->SetItemState(FPopupEditIdFields->count() - 1, Qt::Checked);
        }
    }
    FFilling = false;
}

// The skip rules must be loaded before FSkipRulesLoaded is set, and that before
// ApplyLinksToModel(), which writes the editor's rules back to the model once the flag is on.
void TFrameSharedImportRelations::Load()
{
    FSkipRulesEditor->LoadSkipRules(Model().RecordSkipRules());
    FSkipRulesLoaded = true;
    FillFieldsTable();
    ApplyLinksToModel();
}

// Takes the captions from the preview and rebuilds every combo box with them, keeping each row's
// link. Run it after the preview has been filled, since FindSourceColumn(), Check() and the
// editors use the lists stored here.
void TFrameSharedImportRelations::FillSourceFields()
{
    FSourceReal = FFrameCsvFilePreview->ColumnRealCaptions();
    FSourceDisplay = FFrameCsvFilePreview->ColumnDisplayCaptions();
    FFilling = true;
    for (int row = 0; row < FFieldsGrid->rowCount(); ++row) {
        auto* combo = qobject_cast<QComboBox*>(FFieldsGrid->cellWidget(row, kSourceColumn));
        // Read before clear(), which would drop it. If the new source has no such column,
        // SetSourceField() adds the caption back as an extra entry, so changing the source loses
        // no link.
        const QString current = combo->currentData().toString();
        combo->clear();
        combo->addItem(QString(), QString());
        for (int i = 0; i < FSourceReal.size(); ++i)
            combo->addItem(FSourceDisplay.value(i), FSourceReal.at(i));
        SetSourceField(row, current);
    }
    FFilling = false;
    // The expression editor gets the same captions together with the values of the first record.
    FExpressionManager->SetSourceFields(
        FSourceReal, FSourceDisplay, FFrameCsvFilePreview->GetRecordValues(0));
}

void TFrameSharedImportRelations::RefreshSourcePreview()
{
    try {
        if (FImporter->ImportSource() == si::fsGSheets) {
            // The sheet's columns come from the job's sheet reader, which
            // offers its rows to previews as well.
            auto* provider = dynamic_cast<TDataProvider*>(FImporter->GSheetReader());
            FFrameCsvFilePreview->SetDataProvider(provider);
            if (provider != nullptr) {
                // Set before the preview is filled, because it decides whether the first row is
                // read as names or as data.
                provider->SetIsFirstRowIsColumnNames(FImporter->GSheetNamesInFirstRow());
                FFrameCsvFilePreview->FillPreviewData();
            } else {
                FFrameCsvFilePreview->ClearPreviewData();
            }
        } else {
            // Detaches a sheet reader left from an earlier source before the file is read.
            FFrameCsvFilePreview->SetDataProvider(nullptr);
            const TReaderFromCSV& reader = FImporter->ReaderFromCSV();
            FFrameCsvFilePreview->FillPreviewData(reader.FileName, reader.FileCharset,
                reader.FieldNamesInFirstRow, reader.DelimeterSetting);
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameSharedImportRelations.RefreshSourcePreview"));
    }
    // Runs after a logged failure too, so the combo boxes follow whatever captions the preview
    // holds then.
    FillSourceFields();
    FFrameCsvFilePreview->Invalidate();
}

// Brings the page up to date with the current source. The order matters: AutoLinkIfNoLinks() can
// match only against the captions that RefreshSourcePreview() has just read, and it needs the rows
// made by Load().
void TFrameSharedImportRelations::PrepareFrame()
{
    RefreshSourcePreview();
    AutoLinkIfNoLinks();
    UpdateSkipRulesText();
    // Without the flag, the first changed tick could store the popup while the remaining items
    // still show old states.
    FFilling = true;
    const QStringList ids = Model().Fields().GetIdFields();
    for (int i = 0; i < FPopupEditIdFields->count(); ++i)
        FPopupEditIdFields->SetItemState(
            i, ids.contains(FPopupEditIdFields->ItemValue(i)) ? Qt::Checked : Qt::Unchecked);
    FFilling = false;
    UpdateCustomSqlButtons();
}

void TFrameSharedImportRelations::UpdateSkipRulesText()
{
    FSkipRulesBox->setText(FSkipRulesEditor->DisplayText());
}

// Refills the editor's field lists at each opening, since the source columns may have changed
// since the last one.
void TFrameSharedImportRelations::ShowSkipRules()
{
    FSkipRulesEditor->ClearDbFields();
    for (const si::TImportFieldInfo& info : Model().Fields().Items())
        FSkipRulesEditor->AddDbField(info.DbFieldName, Model().GetFieldCaption(info.DbFieldName));
    FSkipRulesEditor->ClearSourceFields();
    for (int i = 0; i < FSourceReal.size(); ++i)
        FSkipRulesEditor->AddSourceField(FSourceReal.at(i), FSourceDisplay.value(i));
    // At least 600 wide, otherwise as wide as the box: a box of 450 gives 600, one of 800 gives
    // 800. The popup opens right below the box.
    FSkipRulesPopup->resize(std::max(600, FSkipRulesBox->width()), 220);
    FSkipRulesPopup->move(FSkipRulesBox->mapToGlobal(QPoint(0, FSkipRulesBox->height())));
    FSkipRulesPopup->show();
}

// --- Linking ------------------------------------------------------------------------------

QString TFrameSharedImportRelations::FindSourceColumn(
    const QString& AFieldName, const QString& ACaption) const
{
    // Both lists run in parallel, so a hit in the display captions is returned as the real caption
    // at the same index. An empty text matches nothing, which keeps a field without a caption from
    // linking to a nameless column.
    const auto find = [this](const QString& AText, const QStringList& AList) {
        for (int i = 0; i < AList.size(); ++i)
            if (!AText.isEmpty() && AList.at(i).compare(AText, Qt::CaseInsensitive) == 0)
                return FSourceReal.value(i);
        return QString();
    };
    // The field name is tried in both lists before the caption. For field "CUST_ID" with caption
    // "Customer" and columns "customer", "cust_id" the result is "cust_id", although "customer"
    // comes first.
    for (const QString& text : {AFieldName, ACaption})
        for (const QStringList* list : {&FSourceReal, &FSourceDisplay}) {
            const QString found = find(text, *list);
            if (!found.isEmpty())
                return found;
        }
    return {};
}

// Changes the row only when a column is found, so an existing link survives a failed match but is
// replaced by a successful one. The expression is not touched.
void TFrameSharedImportRelations::AutoLinkRow(int ARow)
{
    QTableWidgetItem* field = FFieldsGrid->item(ARow, kFieldColumn);
    const QString found = FindSourceColumn(field->data(Qt::UserRole).toString(), field->text());
    if (!found.isEmpty())
        SetSourceField(ARow, found);
}

void TFrameSharedImportRelations::AutoLinkAll()
{
    // Keeps each combo change from copying the whole table to the model; the links are stored once
    // after the loop.
    FFilling = true;
    for (int row = 0; row < FFieldsGrid->rowCount(); ++row)
        AutoLinkRow(row);
    FFilling = false;
    ApplyLinksToModel();
    FFrameCsvFilePreview->Invalidate();
}

void TFrameSharedImportRelations::UnlinkAll()
{
    FFilling = true;
    for (int row = 0; row < FFieldsGrid->rowCount(); ++row) {
        SetSourceField(row, QString());
        SetExpression(row, QString());
    }
    FFilling = false;
    ApplyLinksToModel();
    FFrameCsvFilePreview->Invalidate();
}

// With AUnlink the selected rows lose both source column and expression; without it they are only
// matched by name. Called by the toolbar buttons and by the Delete and Insert keys.
void TFrameSharedImportRelations::SetReletionsForSelectedRecords(bool AUnlink)
{
    try {
        QList<int> rows;
        for (const QModelIndex& index : FFieldsGrid->selectionModel()->selectedRows())
            rows.append(index.row());
        FFilling = true;
        for (int row : rows) {
            if (AUnlink) {
                SetSourceField(row, QString());
                SetExpression(row, QString());
            } else {
                AutoLinkRow(row);
            }
        }
        FFilling = false;
        ApplyLinksToModel();
        FFrameCsvFilePreview->Invalidate();
    } catch (const std::exception& e) {
        // FFilling has to be reset here as well. Left on, it would make the handlers ignore all
        // later edits by the user.
        FFilling = false;
        LogException(
            e, QStringLiteral("TFrameSharedImportRelations.SetReletionsForSelectedRecords"));
    }
}

void TFrameSharedImportRelations::AutoLinkIfNoLinks()
{
    // Reads the model, not the table. One field with a link or an expression is enough to leave
    // everything as it is; text of blanks only does not count.
    for (const si::TImportFieldInfo& info : Model().Fields().Items())
        if (!info.SourceFieldName.trimmed().isEmpty() || !info.Expression.trimmed().isEmpty())
            return;
    AutoLinkAll();
}

// Links the current table row to a column chosen in the preview. It asks first if the field is
// already linked to another column of this source.
void TFrameSharedImportRelations::OnNeedAssignColumn(int AColumn)
{
    try {
        const int row = FFieldsGrid->currentRow();
        if (row < 0 || AColumn < 0 || AColumn >= FSourceReal.size())
            return;
        const QString current = SourceFieldOf(row);
        const QString target = FSourceReal.at(AColumn);
        if (current != target) {
            const int currentColumn = FSourceReal.indexOf(current);
            // Negative if the field is unlinked or its column is not in the current source. No
            // question is asked then.
            if (currentColumn >= 0) {
                const QString question = relationsText("cvField[%s]AlreadyAssignedToColumn[%s].",
                    "Field [%s] already assigned to column [%s].\nReassign this field to [%s]?");
                QString text = question;
                // Each pass fills the first "%s" still left, so the parts must come in the order
                // of the text: field, old column, new column. Field "Name" moved from A to B reads
                // "Field [Name] already assigned to column [A]" and then "Reassign this field to
                // [B]?".
                for (const QString& part : {FFieldsGrid->item(row, kFieldColumn)->text(),
                         FSourceDisplay.value(currentColumn), FSourceDisplay.value(AColumn)})
                    text.replace(text.indexOf(QStringLiteral("%s")), 2, part);
                if (!ImportWizardConfirm(this, text)) {
                    // The chosen column is selected even after a refusal; only the link stays
                    // unchanged.
                    FFrameCsvFilePreview->SelectColumn(AColumn);
                    return;
                }
            }
            FFilling = true;
            SetSourceField(row, target);
            FFilling = false;
            ApplyLinksToModel();
            FFrameCsvFilePreview->Invalidate();
        }
        FFrameCsvFilePreview->SelectColumn(AColumn);
    } catch (const std::exception& e) {
        FFilling = false;
        LogException(e, QStringLiteral("TFrameSharedImportRelations.OnNeedAssignColumn"));
    }
}

// Copies skip rules, id ticks, links and expressions to the model and rebuilds FAssignedColumns
// for the preview. It does not repaint the preview; callers that changed a link do that.
void TFrameSharedImportRelations::ApplyLinksToModel()
{
    // Before Load() the editor does not hold the model's rules yet, and saving would overwrite
    // them with its own content.
    if (FSkipRulesLoaded)
        FSkipRulesEditor->SaveSkipRules(Model().RecordSkipRules());
    FAssignedColumns.clear();
    QStringList ids;
    // The popup alone decides about ids. A field it does not list, because it lacks ifoCanBeId,
    // gets ifoIsId removed below.
    for (int i = 0; i < FPopupEditIdFields->count(); ++i)
        if (FPopupEditIdFields->ItemState(i) == Qt::Checked)
            ids.append(FPopupEditIdFields->ItemValue(i));
    for (int row = 0; row < FFieldsGrid->rowCount(); ++row) {
        const QString name = FFieldsGrid->item(row, kFieldColumn)->data(Qt::UserRole).toString();
        si::TImportFieldInfo* info = Model().Fields().Find(name);
        if (info == nullptr)
            continue;
        info->SourceFieldName = SourceFieldOf(row);
        info->Expression = ExpressionOf(row);
        if (ids.contains(name))
            info->Options.Include(si::ifoIsId);
        else
            info->Options.Exclude(si::ifoIsId);
        if (!info->SourceFieldName.trimmed().isEmpty())
            FAssignedColumns.append(info->SourceFieldName);
    }
}

// Replaces the model's texts with the list. Blank entries are left out, the others are stored
// untrimmed. Adding, editing and deleting change only the list, so their result reaches the model
// here.
void TFrameSharedImportRelations::ApplyCustomSqlsToModel()
{
    QStringList& sqls = Model().CustomSqls();
    sqls.clear();
    for (int i = 0; i < FCustomSqls->count(); ++i)
        if (!FCustomSqls->item(i)->text().trimmed().isEmpty())
            sqls.append(FCustomSqls->item(i)->text());
}

void TFrameSharedImportRelations::SynchronizeModelImportData()
{
    ApplyLinksToModel();
    ApplyCustomSqlsToModel();
}

// Stores the table first, so the model is checked with what the user sees. It stops at the first
// problem and shows a hint at the widget concerned; true needs at least one id field, each with a
// value source.
bool TFrameSharedImportRelations::Check()
{
    ApplyLinksToModel();
    const QString macro = TSharedModelImportDataBase::ExpressionFieldMacroName();
    bool anyId = false;
    for (const si::TImportFieldInfo& info : Model().Fields().Items()) {
        if (!info.Options.Contains(si::ifoIsId))
            continue;
        anyId = true;
        // The link must name a column of the current source, ignoring case, so a kept link to a
        // missing column fails. The empty test is needed because a nameless column would otherwise
        // match an unlinked field. Link "id" with column "ID" passes; no link and no expression
        // fails.
        const bool column = FSourceReal.contains(info.SourceFieldName, Qt::CaseInsensitive)
            && !info.SourceFieldName.isEmpty();
        if (!column && info.Expression.trimmed().isEmpty()) {
            ShowHintError(FFieldsGrid,
                relationsText("cvNotAllIdentificationFieldsAreAssigned",
                    "Not all identification fields are assigned."),
                relationsText(
                    "cvPlease,AssignProperCsvColumnsOrExpressionForAllIdentificationFields",
                    "Please, assign proper CSV columns or expression for all identification "
                    "fields"));
            return false;
        }
        // An id field may not use the database value macro, even if it also has a valid column.
        if (info.Expression.contains(macro)) {
            QString text = relationsText(
                "cvExpressionForField\"%s\":Macros\"%s\"IsNotAlowedForIdentificationFields.",
                "Expression for field \"%s\": macros \"%s\" is not alowed for identification "
                "fields.");
            // The first replacement takes the field's "%s", which makes the macro's "%s" the first
            // one left for the second.
            text.replace(text.indexOf(QStringLiteral("%s")), 2, info.DbFieldName);
            text.replace(text.indexOf(QStringLiteral("%s")), 2, macro);
            ShowHintError(
                FFieldsGrid, relationsText("cvErrorInExpression", "Error in Expression"), text);
            return false;
        }
    }
    if (!anyId) {
        ShowHintError(FPopupEditIdFields, QString(),
            relationsText(
                "cvSelectIdentificationField,Please", "Select identification field, please."));
        return false;
    }
    return true;
}

// --- Expressions and per-record SQL -----------------------------------------------------

bool TFrameSharedImportRelations::EditExpressionText(
    const QString& ATitle, QString& AText, bool AAllowFieldValueMacro)
{
    if (relationsTextEditorSlot())
        return relationsTextEditorSlot()(this, ATitle, AText);
    return FExpressionManager->ShowSimpleExpressionEditor(AText, AAllowFieldValueMacro);
}

void TFrameSharedImportRelations::EditExpression()
{
    const int row = FFieldsGrid->currentRow();
    if (row < 0)
        return;
    QString text = ExpressionOf(row);
    if (EditExpressionText(relationsText("cvExpression", "Expression"), text, true)) {
        FFilling = true;
        SetExpression(row, text);
        FFilling = false;
    }
}

// The built-in editor offers placeholders made from FSourceReal, so they match the source last
// read by FillSourceFields().
bool TFrameSharedImportRelations::EditRecordSql(const QString& ATitle, QString& AText)
{
    if (relationsTextEditorSlot())
        return relationsTextEditorSlot()(this, ATitle, AText);
    return TImportRecordSqlEditor::Edit(this, ATitle, PerRecordSqlPlaceholders(FSourceReal), AText);
}

void TFrameSharedImportRelations::AddCustomSql()
{
    QString text;
    if (EditRecordSql(relationsText("cvAddCustomSql", "Add Custom SQL"), text))
        FCustomSqls->addItem(text);
    UpdateCustomSqlButtons();
}

// Works on the current item, not on the selection, and leaves its text alone if the editor is
// cancelled.
void TFrameSharedImportRelations::EditCustomSql()
{
    QListWidgetItem* item = FCustomSqls->currentItem();
    if (item == nullptr)
        return;
    QString text = item->text();
    if (EditRecordSql(relationsText("cvEdit", "Edit"), text))
        item->setText(text);
}

void TFrameSharedImportRelations::DeleteCustomSqls()
{
    // selectedItems() returns a list of its own, so items can be deleted during the loop. Deleting
    // an item also takes it out of the widget.
    for (QListWidgetItem* item : FCustomSqls->selectedItems())
        delete item;
    // Selects the item that became current, so the delete button stays usable for the next one.
    if (QListWidgetItem* current = FCustomSqls->currentItem())
        current->setSelected(true);
    UpdateCustomSqlButtons();
}

void TFrameSharedImportRelations::UpdateCustomSqlButtons()
{
    FDeleteCustomSqlButton->setEnabled(!FCustomSqls->selectedItems().isEmpty());
}

}  // namespace tb
