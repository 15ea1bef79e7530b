/*
 * Builds and runs the window in which a custom report's SQL queries are written and its template
 * is designed. The report object holds the queries, the list shows one row per query at the same
 * index, and a single editor shows the text of one of them. Typed text stays in the editor until a
 * selection change, a save or a step that needs the query writes it into the report, usually after
 * a question. The second tab opens the queries and hosts a designer widget made by a factory that
 * other code registers. A save ends by posting an event, so that other windows learn of the
 * change.
 */
#include "sqltools/ui/ReportEdit.h"

#include "app/CommandGlyph.h"
#include "app/ConnectionSplash.h"
#include "app/Constants.h"
#include "app/ControlsData.h"
#include "app/MessageDialogs.h"
#include "app/SharedIcons.h"
#include "app/StringConstants.h"
#include "app/StringDialog.h"
#include "db/TbConnection.h"
#include "foundation/FileNames.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "sqltools/CustomReport.h"
#include "sqltools/CustomReportsFolder.h"
#include "sqltools/SqlObjectMetadata.h"
#include "sqltools/TablePrefixMacro.h"
#include "sqltools/ui/DialogCustomReportCustomizeSqlLinks.h"
#include "sqltools/ui/ReportCommandAction.h"
#include "sqltools/ui/ReportService.h"
#include "sqltools/ui/VisualQueryBuilder.h"
#include "ui/FormStorage.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QStringConverter>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const QString kReportEditFormName = QStringLiteral("fmReportEditDialog");

// The slot is a local static, so it is built on first use and a factory can be registered during
// start-up without depending on the order in which globals are initialised.
TReportDesignerFactory& ReportDesignerFactorySlot()
{
    static TReportDesignerFactory factory;
    return factory;
}

// A query file's text: a byte-order mark chooses the encoding, else the
// locale's (UTF-8).
QString ReportEditFileText(const QString& AFileName)
{
    // The file is opened without text mode, so the decoder sees the raw bytes and line ends arrive
    // unchanged. A file that cannot be opened throws instead of returning an empty text, because
    // an empty result would look like an empty query and replace the editor's contents.
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot read %1: %2").arg(AFileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    // encodingForData returns no value when it finds no byte-order mark, and value_or then
    // supplies the system encoding. A file that starts with EF BB BF is therefore read as UTF-8
    // whatever the locale is.
    QStringDecoder decoder(
        QStringConverter::encodingForData(bytes).value_or(QStringConverter::System));
    return decoder.decode(bytes);
}

}  // namespace

// Replaces the factory registered before. The slot is read each time the designer page opens, so a
// factory set later still serves windows that already exist, and an empty one leaves the
// placeholder label in view.
void SetReportDesignerFactory(TReportDesignerFactory AFactory)
{
    ReportDesignerFactorySlot() = std::move(AFactory);
}

TCustomReportsChangedEvent::TCustomReportsChangedEvent(int AWordParam)
    : QEvent(EventType()), FWordParam(AWordParam)
{
}

QEvent::Type TCustomReportsChangedEvent::EventType()
{
    // The number is registered once and kept, since a second registration would give a different
    // type and receivers comparing against EventType() would miss events. User + 182 is only a
    // hint: Qt hands out another free number if that one is taken.
    static const auto type = QEvent::Type(QEvent::registerEventType(QEvent::User + 182));
    return type;
}

// Notifies the windows through the event queue, so the caller finishes before a receiver reacts.
// Each receiver needs an event object of its own, because Qt deletes a posted event after
// delivering it.
void PostCustomReportsChanged(int AWordParam)
{
    // The windows inside the main window's frame hear it too.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->isWindow() || dynamic_cast<TfmChildBase*>(widget))
            QCoreApplication::postEvent(widget, new TCustomReportsChangedEvent(AWordParam));
    }
}

// The right is checked before any widget or report is made. The widgets come next, then the
// actions that fill the bars, and the signal connections to the list, editor and tabs come near
// the end, so that building the window does not run their handlers.
TfmReportEdit::TfmReportEdit() : TfmChildBase(nullptr, QStringLiteral("Edit Report"))
{
    CheckAccessGranted(kCustomReportViewRight);
    setObjectName(QStringLiteral("fmReportEdit"));
    setWindowTitle(QStringLiteral("Edit Report"));

    FCustomReport = std::make_unique<TCustomReport>();
    TReportService& service = RequireReportService();
    FReportDirName = service.ReportsDir();
    FCustomReport->SetReportsDir(FReportDirName);
    FCustomReport->SetConnection(service.RequireConnection());

    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pcReportEditor"));
    auto* sqlPage = new QWidget(FPages);
    sqlPage->setObjectName(QStringLiteral("tsSQLEditor"));
    auto* sqlLayout = new QVBoxLayout(sqlPage);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    sqlLayout->setSpacing(0);

    auto* bar = new QToolBar(QStringLiteral("Custom Report Editor"), sqlPage);
    bar->setObjectName(QStringLiteral("tbCustomReportEditor"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    sqlLayout->addWidget(bar);

    FSplitter = new QSplitter(Qt::Horizontal, sqlPage);
    FSplitter->setObjectName(QStringLiteral("SplitterSql"));
    FList = new QListWidget(FSplitter);
    FList->setObjectName(QStringLiteral("lvSQLs"));
    FList->setToolTip(QStringLiteral("Available SQL queries"));
    FList->setIconSize(QSize(16, 16));
    FList->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* right = new QWidget(FSplitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    auto* editorBar = new QToolBar(right);
    editorBar->setObjectName(QStringLiteral("tbSqlEditor"));
    editorBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    editorBar->setIconSize(QSize(16, 16));
    rightLayout->addWidget(editorBar);
    FEdit = new TTbSqlEdit(right);
    FEdit->setObjectName(QStringLiteral("SQLEdit"));
    FEdit->setToolTip(QStringLiteral("Contents of selected SQL query"));
    rightLayout->addWidget(FEdit, 1);
    FSplitter->addWidget(FList);
    FSplitter->addWidget(right);
    // Only the right pane has a stretch factor, so extra window width goes to the editor and the
    // list keeps its size.
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setSizes({220, 780});
    sqlLayout->addWidget(FSplitter, 1);

    FHint = new QLabel(sqlPage);
    FHint->setObjectName(QStringLiteral("pnlHint"));
    FHint->setWordWrap(true);
    FHint->setTextFormat(Qt::RichText);
    FHint->setOpenExternalLinks(true);
    FHint->setMargin(8);
    QString hint = QStringLiteral(
        "<b>1.</b> Create the SQL queries of the report; the \"Visual Query Builder\" button "
        "simplifies the task.<br><b>2.</b> Design the report template with \"Design "
        "Report\".<br><b>3.</b> View the result with \"Preview Report\".<br>How to design a "
        "report: <a href=\"[HELP_URL]\">the report designer's user manual</a>");
    // The address is put in by replacing a marker instead of with arg(), so percent signs in the
    // address cannot be taken for placeholders.
    hint.replace(QStringLiteral("[HELP_URL]"), GetConstants().GetUrlFastreportHelp());
    FHint->setText(hint);
    sqlLayout->addWidget(FHint);
    FPages->addTab(sqlPage, QStringLiteral("SQL Editor"));

    auto* designerPage = new QWidget(FPages);
    designerPage->setObjectName(QStringLiteral("tsReportDesigner"));
    auto* designerLayout = new QVBoxLayout(designerPage);
    designerLayout->setContentsMargins(0, 0, 0, 0);
    FDesignerPanel = new QWidget(designerPage);
    FDesignerPanel->setObjectName(QStringLiteral("pnlDesigner"));
    auto* panelLayout = new QVBoxLayout(FDesignerPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    FDesignerMissing = new QLabel(
        QStringLiteral("The report designer is not available in this version."), FDesignerPanel);
    FDesignerMissing->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(FDesignerMissing);
    designerLayout->addWidget(FDesignerPanel, 1);
    FPages->addTab(designerPage, QStringLiteral("Report Designer"));
    setCentralWidget(FPages);

    FSave =
        MakeAction("SaveReportAC", QStringLiteral("Save Report"), {}, &TfmReportEdit::SaveReport);
    FAdd = MakeAction("AddNewSQLac", QStringLiteral("New SQL Query"), QStringLiteral("Add new SQL"),
        &TfmReportEdit::AddNewSQL);
    FRename = MakeAction("acRenameSQL", QStringLiteral("Rename Query"),
        QStringLiteral("Rename selected SQL"), &TfmReportEdit::RenameSQL);
    FDelete = MakeAction("DeleteSQLac", QStringLiteral("Delete Query"),
        QStringLiteral("Delete selected query"), &TfmReportEdit::DeleteSQL);
    FBuilder = MakeAction("RunSQLVisualQueryBuilderac", QStringLiteral("Visual Query Builder"),
        QStringLiteral("Run visual query builder"), &TfmReportEdit::RunVisualQueryBuilder);
    FLinks = MakeAction("acCustomizeSqlRelations", QStringLiteral("Customize SQL Links"), {},
        &TfmReportEdit::CustomizeSqlRelations);
    FDesign = MakeAction("acDesignReport", QStringLiteral("&Design Report"),
        QStringLiteral("Design report"), &TfmReportEdit::DesignReport);
    FPreview = MakeAction("acPreviewReport", QStringLiteral("&Preview Report"),
        QStringLiteral("Preview selected report"), &TfmReportEdit::PreviewReport);
    // F9 works anywhere in the window, so the action is also added to the window itself and does
    // not depend on the toolbar alone.
    FPreview->setShortcut(QKeySequence(Qt::Key_F9));
    FPreview->setShortcutContext(Qt::WindowShortcut);
    addAction(FPreview);
    FOpenFile = MakeAction("acOpenQueryFromFile", QStringLiteral("Open Query From File"), {},
        &TfmReportEdit::OpenQueryFromFile);

    FSave->setIcon(CommandGlyph(FSave->text(), QStringLiteral("si_save")));
    FAdd->setIcon(CommandGlyph(FAdd->text(), QStringLiteral("si_add")));
    FRename->setIcon(CommandGlyph(FRename->text(), QStringLiteral("si_edit")));
    FDelete->setIcon(CommandGlyph(FDelete->text(), QStringLiteral("si_delete")));
    FBuilder->setIcon(CommandGlyph(FBuilder->text(), QStringLiteral("si_query_builder")));
    FLinks->setIcon(CommandGlyph(FLinks->text(), QStringLiteral("si_link")));
    FDesign->setIcon(CommandGlyph(FDesign->text(), QStringLiteral("si_design")));
    FPreview->setIcon(CommandGlyph(FPreview->text(), QStringLiteral("si_preview")));
    FOpenFile->setIcon(CommandGlyph(FOpenFile->text(), QStringLiteral("si_open")));

    bar->addAction(FSave);
    bar->addSeparator();
    bar->addAction(FAdd);
    bar->addAction(FRename);
    bar->addAction(FDelete);
    bar->addSeparator();
    bar->addAction(FBuilder);
    bar->addAction(FLinks);
    bar->addSeparator();
    bar->addAction(FDesign);
    bar->addSeparator();
    bar->addAction(FPreview);
    bar->addSeparator();
    FRelation = new QComboBox(bar);
    FRelation->setObjectName(QStringLiteral("cbReportRelation"));
    // Item index = relation.
    FRelation->addItems({QStringLiteral("Simple Report"), QStringLiteral("Linked to Products"),
        QStringLiteral("Linked to Customers"), QStringLiteral("Linked to Orders")});
    bar->addWidget(FRelation);
    // The activated signal comes from a user's choice only. Setting the index in code while a
    // report loads does not emit it, so loading never writes the relation back into the report.
    connect(FRelation, &QComboBox::activated, this, [this](int AIndex) {
        FCustomReport->SetReportRelation(TCustomReportRelation(AIndex));
        UpdateActions();
    });

    FList->addAction(FAdd);
    FList->addAction(FRename);
    FList->addAction(FDelete);
    auto* separator1 = new QAction(FList);
    separator1->setSeparator(true);
    FList->addAction(separator1);
    FList->addAction(FDesign);
    auto* separator2 = new QAction(FList);
    separator2->setSeparator(true);
    FList->addAction(separator2);
    FList->addAction(FPreview);
    // Keys of the list: Insert, Delete and F2 act on the queries there only.
    for (const auto& [action, key] : {std::pair{FAdd, Qt::Key_Insert},
             std::pair{FDelete, Qt::Key_Delete}, std::pair{FRename, Qt::Key_F2}}) {
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    // Going through the action keeps its enabled state in force: a disabled action ignores
    // trigger(), so a double click does nothing when no query is selected.
    connect(FList, &QListWidget::itemDoubleClicked, this, [this] { FBuilder->trigger(); });

    editorBar->addAction(FOpenFile);
    editorBar->addSeparator();
    FWordWrap = editorBar->addAction(QStringLiteral("Word Wrap"));
    FWordWrap->setObjectName(QStringLiteral("acWordWrap"));
    FWordWrap->setToolTip(QStringLiteral("Word wrap"));
    FWordWrap->setCheckable(true);
    FSpecialChars = editorBar->addAction(QStringLiteral("EOL"));
    FSpecialChars->setObjectName(QStringLiteral("acShowSpecialChars"));
    FSpecialChars->setToolTip(QStringLiteral("Show special characters"));
    FSpecialChars->setCheckable(true);
    connect(FWordWrap, &QAction::toggled, this, [this] { ShowEditorOptions(); });
    connect(FSpecialChars, &QAction::toggled, this, [this] { ShowEditorOptions(); });
    editorBar->addSeparator();
    FMacros = new QMenu(QStringLiteral("Available Macros"), this);
    FMacros->setObjectName(QStringLiteral("pmAvailableMacros"));
    auto* macrosButton = new QToolButton(editorBar);
    macrosButton->setObjectName(QStringLiteral("btnAvailableMacros"));
    macrosButton->setText(QStringLiteral("Available Macros"));
    macrosButton->setMenu(FMacros);
    macrosButton->setPopupMode(QToolButton::InstantPopup);
    macrosButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    editorBar->addWidget(macrosButton);
    QAction* prefix = FMacros->addAction(QStringLiteral("/*PREFIX*/"));
    prefix->setToolTip(QStringLiteral("/*PREFIX*/"));
    // The text of the menu item is itself the macro. It replaces the selection, or goes in at the
    // caret when nothing is selected.
    connect(FMacros, &QMenu::triggered, this,
        [this](QAction* AItem) { FEdit->replaceSelectedText(AItem->text()); });

    // The shared editor setup runs once the editor exists and before RestoreState, so the wrap and
    // special character choices stored for this window are applied last.
    if (TdmControlsData* controls = TdmControlsData::Instance())
        controls->SetupSynEdits(this);
    connect(
        FList, &QListWidget::currentRowChanged, this, [this](int ARow) { CurrentChanged(ARow); });
    connect(FEdit, &QsciScintilla::modificationChanged, this, [this] { UpdateActions(); });
    // Connected after both tabs were added, because adding the first tab already changes the
    // current page and would call PageChanging on a half-built window.
    connect(FPages, &QTabWidget::currentChanged, this, [this](int APage) { PageChanging(APage); });
    RestoreState();
    UpdateActions();
}

// Exceptions are caught and logged here, since one that left a destructor would end the program.
TfmReportEdit::~TfmReportEdit()
{
    try {
        LogStr(QStringLiteral("Destroing TfmReportEditDialog..."),
            QStringLiteral("TfmReportEditDialog.FormDestroy"));
        // The designer was given a reference to the report, so it has to be gone before the report
        // is released.
        CloseDesigner();
        // The list's selection handler must not reach the report any more.
        FList->blockSignals(true);
        FCustomReport.reset();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmReportEditDialog.FormDestroy"));
    }
}

// Wraps a member function as a named command action. An empty hint falls back to the caption
// without its & marks, so the save action gets \"Save Report\" as its hint. UpdateActions is
// handed over as well, as the refresh callback.
QAction* TfmReportEdit::MakeAction(const char* AName, const QString& ACaption, const QString& AHint,
    void (TfmReportEdit::*AHandler)())
{
    return MakeReportCommandAction(
        this, AName, ACaption, AHint.isEmpty() ? QString(ACaption).remove(QLatin1Char('&')) : AHint,
        QStringLiteral("TfmReportEdit"), [this, AHandler] { (this->*AHandler)(); },
        [this] { UpdateActions(); });
}

// Checks the view right again on each reinitialisation, as the user's rights may differ from those
// found when the window was built.
void TfmReportEdit::ReinitChildForm()
{
    TfmChildBase::ReinitChildForm();
    if (!AccessGranted(kCustomReportViewRight))
        // Queued: the window may be in the middle of its creation.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Loads a report into the window and can be called again for another one. The order matters: the
// shown row is forgotten and the list emptied before loading, and the list is filled before a row
// is selected.
void TfmReportEdit::SetEditReportName(const QString& AName)
{
    FEditReportName = AName;
    const QString caption = QStringLiteral("Edit Report - \"%1\"").arg(AName);
    setWindowTitle(caption);
    if (lbCaption())
        lbCaption()->setText(caption);
    // FShownRow is the query whose text is in the editor. With -1, CurrentChanged finds no query
    // to write back to, so text of the former report cannot land in the new one under the same
    // index.
    FShownRow = -1;
    {
        const QSignalBlocker block(FList);
        FList->clear();
    }
    FCustomReport->LoadReport(AName);
    const QIcon icon = CommandGlyph(QStringLiteral("SQL"), QStringLiteral("si_custom_sql"));
    {
        // Signals stay blocked while the rows are added, so CurrentChanged does not run on a list
        // that is only partly filled.
        const QSignalBlocker block(FList);
        for (int i = 0; i < FCustomReport->SQLCount(); ++i)
            FList->addItem(new QListWidgetItem(icon, FCustomReport->SQLName(i)));
    }
    if (FList->count() > 0) {
        SelectSql(0);
        FList->setFocus();
    } else {
        // A report without queries has no row to select, so the handler is called directly to
        // empty the editor and refresh the actions.
        CurrentChanged(-1);
    }
    FRelation->setCurrentIndex(int(FCustomReport->ReportRelation()));
    // This is a copy of the action list, so deleting an action, which also takes it out of the
    // menu, does not disturb the loop. It starts at 1 to spare the fixed prefix item.
    const QList<QAction*> items = FMacros->actions();
    for (qsizetype i = 1; i < items.size(); ++i)
        delete items.at(i);
    for (const QString& macro : FCustomReport->ReportMacroList())
        FMacros->addAction(macro);
    UpdateActions();
}

// Gives the selected row as a query index, or -1 when nothing is selected or the row lies beyond
// the report's queries. Callers test for a negative value before they touch the report.
int TfmReportEdit::CurrentSqlIndex() const
{
    const int row = FList->currentRow();
    return row >= 0 && row < FCustomReport->SQLCount() ? row : -1;
}

void TfmReportEdit::SelectSql(int AIndex)
{
    FList->setCurrentRow(AIndex);
    if (FList->currentRow() == FShownRow)
        CurrentChanged(AIndex);
}

bool TfmReportEdit::EditorHoldsChanges() const
{
    return FEdit->isModified();
}

// Moves the editor from the query in FShownRow to the one in ARow. The list has already moved on
// when this runs, so only FShownRow still tells whose text is being left. The question comes only
// if the row really changes and the text differs from the stored one; after a refusal the typed
// text is lost, because the editor is loaded anew.
void TfmReportEdit::CurrentChanged(int ARow)
{
    // The query that loses the selection keeps what was typed when asked to.
    if (FShownRow >= 0 && FShownRow < FCustomReport->SQLCount() && FShownRow != ARow
        && EditorHoldsChanges() && FEdit->text() != FCustomReport->SQLText(FShownRow)
        && Ui().Questions().ConfirmSaveSqlChanges())
        FCustomReport->SetSQLText(FShownRow, FEdit->text());
    // A row outside the report becomes -1, which shows an empty editor.
    FShownRow = ARow >= 0 && ARow < FCustomReport->SQLCount() ? ARow : -1;
    FEdit->setText(FShownRow >= 0 ? FCustomReport->SQLText(FShownRow) : QString());
    // Loading a text must not count as typing, or the save action would light up and the next row
    // change would look for changes.
    FEdit->setModified(false);
    UpdateActions();
}

// Settles the editor against the selected query before a step that reads the report. Afterwards
// the two agree either way: the text is stored, or a refusal puts the stored text back and returns
// false. Silent mode stores without asking.
bool TfmReportEdit::UpdateSQLTextIfNeed(bool ASilentMode)
{
    const int index = CurrentSqlIndex();
    if (index < 0 || !EditorHoldsChanges())
        return true;
    // Text that was changed and then changed back equals the stored one, so the flag is cleared
    // without a question.
    if (FEdit->text() == FCustomReport->SQLText(index)) {
        FEdit->setModified(false);
        return true;
    }
    if (!ASilentMode && !Ui().Questions().ConfirmSaveSqlChanges()) {
        FEdit->setText(FCustomReport->SQLText(index));
        FEdit->setModified(false);
        return false;
    }
    FCustomReport->SetSQLText(index, FEdit->text());
    FEdit->setModified(false);
    return true;
}

void TfmReportEdit::UpdateActions()
{
    // Editor and page signals can call this before the save action is made or once the report is
    // released.
    if (!FSave || !FCustomReport)
        return;
    const bool selected = CurrentSqlIndex() >= 0;
    const bool sqlPage = FPages->currentIndex() == 0;
    FSave->setEnabled(FCustomReport->Modified() || EditorHoldsChanges());
    FRename->setEnabled(selected);
    // A report keeps at least one query, so the last one cannot be deleted; links need two queries
    // to join.
    FDelete->setEnabled(selected && FCustomReport->SQLCount() > 1);
    FBuilder->setEnabled(selected);
    FLinks->setEnabled(FCustomReport->SQLCount() > 1);
    FDesign->setEnabled(sqlPage);
    FPreview->setEnabled(sqlPage);
}

void TfmReportEdit::ShowEditorOptions()
{
    FEdit->setWrapMode(FWordWrap->isChecked() ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    FEdit->setEolVisibility(FSpecialChars->isChecked());
    FEdit->setWhitespaceVisibility(
        FSpecialChars->isChecked() ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
}

// Names are compared without regard to case: with a query called Orders in the report, both orders
// and ORDERS are refused.
bool TfmReportEdit::IsQueryNameAllowed(const QString& AName) const
{
    if (!IsValidSqlName(AName))
        return false;
    for (int i = 0; i < FCustomReport->SQLCount(); ++i) {
        if (FCustomReport->SQLName(i).compare(AName, Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

// Asks for a query name and returns true only with an accepted, allowed one. AName supplies the
// initial value and is overwritten before the final check, so callers must not use it after false.
bool TfmReportEdit::AskSqlName(QString& AName, bool ARename)
{
    const QString refused = ARename ? cvCannotRenameSql : cvCannotCreateSqlWithThisName;
    TfmStringDialog dialog(this);
    PrepareStringDialog(dialog, AName, cvSqlName, SharedIcon(QStringLiteral("si_custom_report")),
        false, 64, ARename ? cvChangeSqlName : cvCreateNewSqlAndSpecifyItsName,
        ARename ? cvModifySqlName : cvNewSqlName,
        [this, refused](
            const QString& AValue, bool& AValid, QString& AErrorCaption, QString& AErrorText) {
            if (IsQueryNameAllowed(AValue))
                return;
            AValid = false;
            AErrorText = refused;
            AErrorCaption = cvASqlWithThisNameAlreadyExists;
        });
    if (Ui().Questions().RunDialog(dialog) != QDialog::Accepted)
        return false;
    AName = dialog.EditValue();
    // A dialog answered without its own check (a script) is checked here.
    if (!IsQueryNameAllowed(AName)) {
        ShowMessageError(refused + QLatin1Char('\n') + cvASqlWithThisNameAlreadyExists);
        return false;
    }
    return true;
}

void TfmReportEdit::AddNewSQL()
{
    QString name;
    if (!AskSqlName(name, false))
        return;
    // The new row is appended to the list and the index from the report is then used as its row
    // number. Both sides must keep the same order, as the other methods rely on row and query
    // index being equal.
    const int index = FCustomReport->AddSQL(name, QString());
    FList->addItem(new QListWidgetItem(
        CommandGlyph(QStringLiteral("SQL"), QStringLiteral("si_custom_sql")), name));
    SelectSql(index);
    FList->setFocus();
}

void TfmReportEdit::RenameSQL()
{
    const int index = CurrentSqlIndex();
    if (index < 0)
        return;
    QString name = FCustomReport->SQLName(index);
    if (!AskSqlName(name, true))
        return;
    FCustomReport->SetSQLName(index, name);
    FList->item(index)->setText(name);
}

void TfmReportEdit::DeleteSQL()
{
    const int index = CurrentSqlIndex();
    if (index < 0 || FCustomReport->SQLCount() <= 1 || !Ui().Questions().ConfirmDeleteReportSql())
        return;
    // Forgetting the shown row and clearing the flag come before the removal, so the text of the
    // deleted query is not offered for saving or written to the query that moves into its index.
    FShownRow = -1;
    FEdit->setModified(false);
    FCustomReport->DeleteSQL(index);
    {
        const QSignalBlocker block(FList);
        // takeItem gives up ownership of the item, so it is deleted here. Blocked signals keep the
        // row change from reaching CurrentChanged in the middle of the removal.
        delete FList->takeItem(index);
    }
    SelectSql(0);
    FList->setFocus();
}

void TfmReportEdit::OpenQueryFromFile()
{
    const QString file = Ui().Questions().PickOpenFile(this, QStringLiteral("Open Query From File"),
        {}, QStringLiteral("SQL queries (*.sql);;Text files (*.txt);;All files (*)"));
    // An empty name means that no file was picked, and the editor stays as it is.
    if (file.isEmpty())
        return;
    FEdit->ReplaceAllText(ReportEditFileText(file));
    // It reaches the query through the next save or the selection change.
    FEdit->setModified(true);
}

// Sends the selected query through the builder and stores the result. Typed text is settled first,
// because the builder starts from the query in the report and not from the editor.
void TfmReportEdit::RunVisualQueryBuilder()
{
    UpdateSQLTextIfNeed(false);
    const int index = CurrentSqlIndex();
    TTbConnection* connection = FCustomReport->Connection();
    if (index < 0 || !connection)
        return;
    const QString source = connection->NormalizeSQLTableNames(FCustomReport->SQLText(index));
    const std::optional<QString> composed = ShowVisualQueryBuilder(this, source);
    // No value means the builder gave no query back, so the stored text stays untouched; this
    // differs from an empty string, which would be stored.
    if (!composed)
        return;
    // The builder names the real tables: the prefix becomes the macro again,
    // so the report runs on a shop with another prefix too.
    // The tables and views of the shop's own database (the builder took
    // the qualifiers of that one out).
    const TSqlObjectMetadata metadata(connection->Connection());
    const QString database = metadata.Database();
    QStringList tables;
    for (const TSqlObjectInfo& object : metadata.ReadObjects()) {
        // Procedures are left out, and an object without a database name counts as the shop's own.
        // If that database is shop, tables listed under shop or under no name are taken, and one
        // listed under archive is not.
        if (object.kind != TSqlObjectKind::Procedure
            && (object.database.isEmpty() || object.database == database))
            tables << object.name;
    }
    const QString text = RestoreTablePrefixMacro(*composed, connection->Prefix().trimmed(), tables);
    // Report and editor receive the same text and the flag is cleared, so the result counts as a
    // change of the report and not as typed text to ask about.
    FCustomReport->SetSQLText(index, text);
    FEdit->setText(text);
    FEdit->setModified(false);
}

void TfmReportEdit::CustomizeSqlRelations()
{
    UpdateSQLTextIfNeed(false);
    if (FCustomReport->SQLCount() < 2)
        return;
    {
        // The inner block ends before the dialog opens, so the splash is hidden by then; the scope
        // guard also hides it when preparing the queries throws.
        TfmConnectionSplash::ShowSplash(
            GetStringConstant(QStringLiteral("DKL_Working"), QStringLiteral("Working...")));
        const TScopeExit hide([] { TfmConnectionSplash::HideSplash(); });
        FCustomReport->PrepareSqlsForDesign();
    }
    if (TfmDialogCustomReportCustomizeSqlLinks::ShowDialog(*FCustomReport, this))
        SaveReport();
}

// Only switches the tab. The signal of the tab widget then runs PageChanging, so this command and
// a click on the tab take the same path.
void TfmReportEdit::DesignReport()
{
    FPages->setCurrentIndex(1);
}

// Can be called with no designer open: deleting a null pointer does nothing. Repeated calls rely
// on FDesigner reading null once the widget is gone. The placeholder label then returns.
void TfmReportEdit::CloseDesigner()
{
    delete FDesigner.data();
    if (FDesignerMissing)
        FDesignerMissing->show();
}

// Runs after the tab has already changed, so a failure has to switch back instead of preventing
// the change. FPage remembers the last page that was entered successfully and is the one returned
// to.
void TfmReportEdit::PageChanging(int APage)
{
    if (FChangingPage)
        return;
    if (APage == 0) {
        CloseDesigner();
        FPage = 0;
        UpdateActions();
        return;
    }
    bool opened = false;
    // Errors are caught here because this runs from a Qt signal, through which an exception must
    // not pass.
    try {
        UpdateSQLTextIfNeed(false);
        TfmConnectionSplash::ShowSplash(
            GetStringConstant(QStringLiteral("DKL_Working"), QStringLiteral("Working...")));
        const TScopeExit hide([] { TfmConnectionSplash::HideSplash(); });
        FCustomReport->PrepareSqlsForDesign();
        opened = true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmReportEdit.pcReportEditorChange"));
        ShowMessageError(ExceptionText(e));
    }
    if (!opened) {
        // A query that cannot be opened keeps the SQL page.
        FChangingPage = true;
        const TScopeExit reset([this] { FChangingPage = false; });
        FPages->setCurrentIndex(FPage);
        return;
    }
    FPage = APage;
    // Without a factory, or when it returns null, the page still opens and shows the placeholder
    // label.
    if (const TReportDesignerFactory& factory = ReportDesignerFactorySlot()) {
        if (QWidget* designer = factory(*FCustomReport, FDesignerPanel)) {
            FDesigner = designer;
            FDesignerPanel->layout()->addWidget(designer);
            FDesignerMissing->hide();
            // The template counts as changed once the designer showed it.
            FCustomReport->SetModified(true);
        }
    }
    UpdateActions();
}

// Typed text is settled first so that it is part of what is saved. The event goes out last, so an
// exception from saving reaches the caller before any window is told of a change.
void TfmReportEdit::SaveReport()
{
    UpdateSQLTextIfNeed(false);
    FCustomReport->SaveReport();
    FEdit->setModified(false);
    PostCustomReportsChanged(0);
}

// Pending changes are saved before the report is shown. The save action's enabled state serves as
// the test for them, as UpdateActions derives it from both the report and the editor.
void TfmReportEdit::PreviewReport()
{
    if (FSave->isEnabled())
        SaveReport();
    FCustomReport->ShowReport();
}

void TfmReportEdit::SaveState()
{
    TFormStorage storage(kReportEditFormName);
    storage.WriteValue(QStringLiteral("SQLEdit.Width"), FSplitter->sizes().value(1));
    storage.WriteValue(QStringLiteral("SQLEdit.WordWrap"), FWordWrap->isChecked());
    storage.WriteValue(QStringLiteral("btnShowSpecialChars.Down"), FSpecialChars->isChecked());
}

// Both options are off when nothing is stored. setChecked emits toggled only on a real change, so
// ShowEditorOptions is called directly to cover values that were already in place.
void TfmReportEdit::RestoreState()
{
    const TFormStorage storage(kReportEditFormName);
    FWordWrap->setChecked(storage.ReadValue(QStringLiteral("SQLEdit.WordWrap"), false).toBool());
    FSpecialChars->setChecked(
        storage.ReadValue(QStringLiteral("btnShowSpecialChars.Down"), false).toBool());
    ShowEditorOptions();
}

void TfmReportEdit::showEvent(QShowEvent* AEvent)
{
    TfmChildBase::showEvent(AEvent);
    ShowEditorOptions();
}

void TfmReportEdit::closeEvent(QCloseEvent* AEvent)
{
    // Pending changes are saved without a question about the report; only
    // text not yet in its query asks.
    try {
        // Refreshed first because the enabled state of the save action decides whether anything is
        // saved.
        UpdateActions();
        if (FSave->isEnabled())
            SaveReport();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmReportEdit.FormClose"));
        ShowMessageError(ExceptionText(e));
    }
    // A window can be closed more than once, and its settings are written only the first time. The
    // flag is set after the write, so a failed write is tried again at the next close. The
    // separate try block lets the settings be stored even when saving the report failed.
    if (!FStateSaved) {
        try {
            SaveState();
            FStateSaved = true;
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TfmReportEdit.FormClose"));
        }
    }
    LogStr(QStringLiteral("Closing TfmReportEdit..."), QStringLiteral("TfmReportEdit.FormClose"));
    TfmChildBase::closeEvent(AEvent);
}

}  // namespace tb
