/*
 * Edits one TCustomSql at a time on three pages, for the text, the result rows and the log, each
 * with a toolbar that shows only while its page is current and a query is set. Edit switches
 * queries: it saves the old one, swaps the Scintilla document and rebuilds the parameter and macro
 * menus. Typing starts a timer that ends in SaveSQL, which also runs before a switch, before an
 * execution and on destruction. ExecuteSql picks the page to show from the outcome. UpdateActions
 * recomputes the state of the commands from FCustomSql, FCanModify and the editor, and is called
 * after each change to any of them.
 */
#include "sqltools/ui/FrameCustomSqlEditor.h"

#include "access/ui/UserAccessUi.h"
#include "app/CommandGlyph.h"
#include "app/ControlsData.h"
#include "app/MessageDialogs.h"
#include "app/UiServices.h"
#include "foundation/FileNames.h"
#include "foundation/LogFacade.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "platform/grid/TbGrid.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "settings/ManagerSettings.h"
#include "sqltools/CustomSql.h"
#include "sqltools/CustomSqlManager.h"
#include "sqltools/CustomSqlScriptRunner.h"
#include "sqltools/ui/CustomSqlInsertParamDialog.h"
#include "sqltools/ui/CustomSqlResultChild.h"
#include "sqltools/ui/VisualQueryBuilder.h"
#include "ui/BarItems.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QStringDecoder>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const QString kSqlFileFilter =
    QStringLiteral("SQL queries (*.sql);;Text files (*.txt);;All files (*)");
// The folders last used for opening and for saving are remembered separately under these settings
// names.
const QString kFrameSqlLastOpen = QStringLiteral("LastOpenDialogPath");
const QString kFrameSqlLastSave = QStringLiteral("LastSaveDialogPath");

// A file's text as the editor reads files: a byte-order mark decides the
// encoding, UTF-8 otherwise.
QString FrameSqlFileText(const QByteArray& ABytes)
{
    const auto encoding = QStringConverter::encodingForData(ABytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return decoder.decode(ABytes);
}

}  // namespace

TFrameCustomSqlEditor::TFrameCustomSqlEditor(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameCustomSqlEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Bar i belongs to page i: 0 for the text, 1 for the results, 2 for the log. The
    // currentChanged handler and Edit both rely on this match, so bars and tabs must keep the same
    // order.
    for (int i = 0; i < 3; ++i) {
        FBars[i] = new QToolBar(this);
        FBars[i]->setIconSize(QSize(16, 16));
        FBars[i]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        layout->addWidget(FBars[i]);
    }
    FBars[0]->setObjectName(QStringLiteral("MainToolBar"));
    FBars[1]->setObjectName(QStringLiteral("Results Toolbar"));
    FBars[2]->setObjectName(QStringLiteral("Logs Toolbar"));

    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pcMain"));
    FPages->setDocumentMode(true);
    FEditor = new TTbSqlEdit(FPages);
    FEditor->setObjectName(QStringLiteral("SynEdit"));
    FEditor->setTabWidth(4);
    FEditor->setIndentationsUseTabs(true);
    // The rows' frame in a page of its own, which its layout fills.
    auto* resultPage = new QWidget(FPages);
    auto* resultLayout = new QVBoxLayout(resultPage);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    FResult = new TFrameCustomSqlResult(resultPage);
    resultLayout->addWidget(FResult);
    FLog = new TTbSqlEdit(FPages);
    FLog->setObjectName(QStringLiteral("SynEditLog"));
    FLog->setReadOnly(true);
    FPages->addTab(FEditor, QStringLiteral("Edit"));
    FPages->addTab(resultPage, QStringLiteral("Results"));
    FPages->addTab(FLog, QStringLiteral("Logs"));
    layout->addWidget(FPages, 1);
    if (TdmControlsData* controls = TdmControlsData::Instance())
        controls->SetupSynEdits(this);
    FEditor->SetShowLineNumbers(true);
    // A second handle on the editor's first document. It lets Edit return to this document after
    // one supplied by a caller has been shown.
    FOwnDocument = FEditor->document();

    // Starting a running timer restarts it, so the text is saved five seconds after the last
    // change, not every five seconds while the user types.
    FAutoSave.setSingleShot(true);
    FAutoSave.setInterval(5000);
    connect(&FAutoSave, &QTimer::timeout, this, [this] {
        // An exception must not leave a slot and run into Qt's event loop, so a failed auto-save
        // is logged here.
        try {
            SaveSQL();
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TFrameCustomSqlEditor.tmrAutoSaveTimer"));
        }
    });
    // Comes before the connections and before ApplyAccess and Edit, because these reach
    // UpdateActions and the menu rebuilding, which use the actions, menus and check box created
    // here.
    BuildToolbars();
    connect(FEditor, &QsciScintilla::textChanged, this, [this] { TextChanged(); });
    connect(FEditor, &QsciScintilla::selectionChanged, this, [this] { UpdateActions(); });
    connect(FPages, &QTabWidget::currentChanged, this, [this](int APage) {
        for (int i = 0; i < 3; ++i)
            FBars[i]->setVisible(i == APage && FCustomSql);
        UpdateActions();
    });
    // Sets FCanModify before Edit, which applies it to the document's read-only state.
    ApplyAccess();
    Edit(nullptr);
}

TFrameCustomSqlEditor::~TFrameCustomSqlEditor()
{
    // Saves a change still waiting for the timer. An exception leaving a destructor would end the
    // program, so it is caught and logged.
    try {
        SaveSQL();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameCustomSqlEditor.Destroy"));
    }
    // The query may outlive the frame; its destroyed signal must not call Edit on a frame that is
    // gone.
    disconnect(FWatch);
    UnRegisterAccessComponents(this);
}

// Creates a command whose failures end up in the log, and lists it in FActions, where Action finds
// it by object name. Placing it on a bar or widget is left to the caller.
QAction* TFrameCustomSqlEditor::MakeAction(const char* AName, const QString& ACaption,
    const QString& AHint, std::function<void()> AHandler)
{
    auto* action = new QAction(ACaption, this);
    action->setObjectName(QString::fromLatin1(AName));
    if (!AHint.isEmpty())
        action->setToolTip(AHint);
    action->setIcon(
        CommandGlyph(ACaption.isEmpty() ? AHint : ACaption, QString::fromLatin1(AName)));
    // AName is captured as a bare pointer and read when a handler fails, so it must outlive the
    // action; the callers pass string literals. A failure in "acUndo" is logged as
    // TFrameCustomSqlEditor.acUndoExecute.
    connect(action, &QAction::triggered, this, [AHandler = std::move(AHandler), AName] {
        try {
            AHandler();
        } catch (const std::exception& e) {
            LogException(e,
                QStringLiteral("TFrameCustomSqlEditor.") + QLatin1String(AName)
                    + QStringLiteral("Execute"));
        }
    });
    FActions << action;
    return action;
}

void TFrameCustomSqlEditor::BuildToolbars()
{
    QToolBar* bar = FBars[0];
    QAction* execute = MakeAction("acExecuteSql", QStringLiteral("Execute SQL (F9)"),
        QStringLiteral("Execute all SQL (F9)"), [this] { ExecuteSql(false); });
    execute->setShortcuts({QKeySequence(Qt::Key_F9), QKeySequence(Qt::CTRL | Qt::Key_Return),
        QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    execute->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    QAction* selected =
        MakeAction("acExecuteSqlSelectedOnly", QStringLiteral("Execute Selected Only (Alt+F9)"),
            QStringLiteral("Execute only selected part of SQL"), [this] { ExecuteSql(true); });
    selected->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F9));
    // The shortcuts work only while the focus is inside this frame, so two frames in one window do
    // not compete for F9. This context follows the widgets an action is added to, which is why the
    // frame gets the actions too.
    for (QAction* action : {execute, selected}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        bar->addAction(action);
    }
    FRelation = new QComboBox(bar);
    FRelation->setObjectName(QStringLiteral("cbCustomSqlType"));
    FRelation->setMinimumWidth(160);
    for (const auto& info : CustomSqlManager().CustomSqlRelationInfos())
        FRelation->addItem(CommandGlyph(info->Caption, info->GlyphName()), info->Caption,
            int(info->CustomSqlRelation));
    // Connected after the list is filled, so that filling it does not count as a change of
    // relation. Each entry carries its relation number as data, which RelationChanged and Edit use
    // instead of the index.
    connect(FRelation, &QComboBox::currentIndexChanged, this, [this] { RelationChanged(); });
    FRelationAction = bar->addWidget(FRelation);
    bar->addSeparator();

    FParamMenu = new QMenu(QStringLiteral("Insert Parameter"), this);
    FParamMenu->setObjectName(QStringLiteral("bsiInsertParameter"));
    FParamMenu->menuAction()->setObjectName(QStringLiteral("bsiInsertParameterItem"));
    FParamMenu->setIcon(CommandGlyph(FParamMenu->title(), QStringLiteral("si_insert_param")));
    bar->addAction(FParamMenu->menuAction());
    QAction* custom = MakeAction("acInsertParameter", QStringLiteral("Insert Custom Parameter"), {},
        [this] { InsertCustomParameter(); });
    // With Qt::WidgetShortcut and the action added to the editor, Ctrl+P works only when the text
    // itself has the focus. The button's twin action below has no shortcut, which avoids an
    // ambiguous key.
    custom->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    custom->setShortcutContext(Qt::WidgetShortcut);
    FEditor->addAction(custom);
    // The stand-alone button, shown where the relation has no menu.
    QAction* customButton = MakeAction("acInsertParameterButton",
        QStringLiteral("Insert Custom Parameter"), {}, [this] { InsertCustomParameter(); });
    bar->addAction(customButton);
    FMacroMenu = new QMenu(QStringLiteral("Insert Macro"), this);
    FMacroMenu->setObjectName(QStringLiteral("bsiInsertMacro"));
    FMacroMenu->menuAction()->setObjectName(QStringLiteral("bsiInsertMacroItem"));
    FMacroMenu->setIcon(CommandGlyph(FMacroMenu->title(), QStringLiteral("si_insert_macro")));
    bar->addAction(FMacroMenu->menuAction());
    // The menu actions do nothing by themselves, so a plain click has to open the menu at once.
    // The buttons exist only after the actions are on the bar.
    for (QMenu* menu : {FParamMenu, FMacroMenu})
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(menu->menuAction())))
            button->setPopupMode(QToolButton::InstantPopup);
    bar->addSeparator();

    QAction* undo = MakeAction("acUndo", QStringLiteral("Undo"), {}, [this] { FEditor->undo(); });
    undo->setIcon(QIcon::fromTheme(QStringLiteral("edit-undo"), undo->icon()));
    QAction* redo = MakeAction("acRedo", QStringLiteral("Redo"), {}, [this] { FEditor->redo(); });
    redo->setIcon(QIcon::fromTheme(QStringLiteral("edit-redo"), redo->icon()));
    bar->addAction(undo);
    bar->addAction(redo);
    bar->addSeparator();
    bar->addAction(MakeAction("acAutoComplete", QStringLiteral("Auto Complete Window"),
        QStringLiteral("Auto Complete Window (Ctrl+Space)"), [this] {
            FEditor->setFocus();
            FEditor->OpenAutoComplete();
        }));
    bar->addAction(MakeAction("acShowSqlHelp", QStringLiteral("SQL Help"),
        QStringLiteral("Integrated SQL Help"), [this] { FEditor->ShowSqlHelp(); }));
    bar->addSeparator();
    bar->addAction(MakeAction("acToggleComments", QStringLiteral("Toggle comment"),
        QStringLiteral("Toggle comment (Ctrl+/)"), [this] { FEditor->ToggleComment(); }));
    bar->addAction(MakeAction("acFormatSQL", QStringLiteral("Format SQL"),
        QStringLiteral("Format SQL (Shift+Ctrl+F)"),
        [this] { TdmControlsData::FormatSQL(FEditor); }));
    bar->addSeparator();
    QAction* wrap = MakeAction("acWordWrap", QStringLiteral("Word Wrap"), {}, [this] {
        // The new state is derived from the editor, not from the action's check mark, because the
        // editor's own menu can change it as well; UpdateActions then brings the mark into line.
        const bool on = FEditor->wrapMode() == QsciScintilla::WrapNone;
        FEditor->setWrapMode(on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
        UpdateActions();
    });
    QAction* symbols =
        MakeAction("acShowHiddenSymbols", {}, QStringLiteral("Show hidden symbols"), [this] {
            const bool on = FEditor->whitespaceVisibility() == QsciScintilla::WsInvisible;
            FEditor->setWhitespaceVisibility(
                on ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
            FEditor->setEolVisibility(on);
            UpdateActions();
        });
    symbols->setIcon(CommandGlyph(QStringLiteral("Hidden Symbols"), QStringLiteral("pilcrow")));
    QAction* block = MakeAction("acVerticalBlock", QStringLiteral("Vertical Block"),
        QStringLiteral("Vertical Block"), [this] { ToggleColumnSelection(); });
    for (QAction* toggle : {wrap, symbols, block}) {
        toggle->setCheckable(true);
        bar->addAction(toggle);
    }
    // The editor's own menu and keys switch them too.
    connect(FEditor, &TTbSqlEdit::WordWrapChanged, this, [this] { UpdateActions(); });
    connect(FEditor, &TTbSqlEdit::SpecialCharsChanged, this, [this] { UpdateActions(); });
    connect(FEditor, &TTbSqlEdit::ColumnSelectionChanged, this, [this] { UpdateActions(); });
    bar->addSeparator();
    QAction* open = MakeAction("acOpenQueryFromFile", QStringLiteral("&Read from File"),
        QStringLiteral("Load query from file"), [this] { OpenFromFile(); });
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    open->setIcon(QIcon::fromTheme(QStringLiteral("document-open"), open->icon()));
    QAction* save = MakeAction("acSaveQueryToFile", QStringLiteral("&Save to File"),
        QStringLiteral("Save sql to file"), [this] { SaveToFile(); });
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setIcon(QIcon::fromTheme(QStringLiteral("document-save"), save->icon()));
    for (QAction* action : {open, save}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        bar->addAction(action);
    }
    bar->addSeparator();
    bar->addAction(MakeAction("acRunQueryBuilder", QStringLiteral("Run Query Builder"),
        QStringLiteral("Run visual query builder"), [this] { RunQueryBuilder(); }));
    // Captions for the commands a shop owner looks for first; the rest show
    // their pictures (and their captions as hints), so the bar fits.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Must follow the style set for the whole bar, which is passed on to all its buttons and would
    // overwrite these two.
    for (QAction* shown : {execute, FParamMenu->menuAction()})
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(shown)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (QAction* action : bar->actions())
        if (action->toolTip().isEmpty() || action->toolTip() == action->text())
            action->setToolTip(QString(action->text()).remove(u'&'));

    // "Results Toolbar" and "Logs Toolbar": back to the text first.
    QAction* back = MakeAction("acReturnToEdit", QStringLiteral("Return to Edit (Backspace)"), {},
        [this] { ShowPage(0); });
    back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    back->setShortcut(QKeySequence(Qt::Key_Backspace));
    // Only where the rows or the log have the focus: in the text it deletes.
    back->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    FResult->addAction(back);
    FLog->addAction(back);
    FBars[1]->addAction(back);
    CreateGridBarItems(FBars[1], FResult->Grid(), -1, true, FResult->Grid()->GridView(), 0);
    FBars[2]->addAction(back);
    FBars[2]->addAction(MakeAction("acClearLog", QStringLiteral("Clear Log"), {}, [this] {
        FLog->clear();
        UpdateActions();
    }));
    FLogOnlyLast = new QCheckBox(QStringLiteral("Log only last execute result"), FBars[2]);
    FLogOnlyLast->setObjectName(QStringLiteral("cbLogOnlyLast"));
    FLogOnlyLast->setChecked(true);
    FBars[2]->addWidget(FLogOnlyLast);

    // The editing commands follow right 6 for as long as the frame lives.
    RegisterAccessComponents(kCustomSqlRight,
        {open, Action(QStringLiteral("acAutoComplete")), Action(QStringLiteral("acFormatSQL")),
            Action(QStringLiteral("acToggleComments")), custom, customButton, undo, redo,
            FParamMenu->menuAction(), FMacroMenu->menuAction(),
            Action(QStringLiteral("acRunQueryBuilder"))});
}

QAction* TFrameCustomSqlEditor::Action(const QString& AName) const
{
    // A linear search by object name; an unknown name gives null. UpdateActions tests for that,
    // while RebuildParamMenu counts on BuildToolbars having created its actions.
    for (QAction* action : FActions)
        if (action->objectName() == AName)
            return action;
    return nullptr;
}

void TFrameCustomSqlEditor::ApplyAccess()
{
    // The right is read once and kept in FCanModify, so a change of rights takes effect here only
    // when this runs again.
    FCanModify = AccessGranted(kCustomSqlRight);
    FEditor->setReadOnly(!FCanModify);
    FRelation->setEnabled(FCanModify);
    UpdateActions();
}

void TFrameCustomSqlEditor::UpdateActions()
{
    // Execution is tied to the text page: with the rows or the log in front, F9 finds a disabled
    // action.
    const bool onEdit = FPages->currentIndex() == 0;
    const bool shown = FCustomSql;
    const auto set = [this](const char* AName, bool AEnabled) {
        if (QAction* action = Action(QLatin1String(AName)))
            action->setEnabled(AEnabled);
    };
    set("acExecuteSql", shown && onEdit && FEditor->length() > 0);
    set("acExecuteSqlSelectedOnly",
        shown && onEdit && FEditor->hasSelectedText()
            && !FEditor->selectedText().trimmed().isEmpty());
    // Changing commands need both a query and the right. Undo and redo also depend on the editor's
    // history, so they are evaluated again after each text change.
    const bool modify = shown && FCanModify;
    set("acUndo", modify && FEditor->isUndoAvailable());
    set("acRedo", modify && FEditor->isRedoAvailable());
    for (const char* name : {"acInsertParameter", "acInsertParameterButton", "acAutoComplete",
             "acToggleComments", "acFormatSQL", "acOpenQueryFromFile", "acRunQueryBuilder"})
        set(name, modify);
    FParamMenu->menuAction()->setEnabled(modify);
    FMacroMenu->menuAction()->setEnabled(modify);
    set("acReturnToEdit", !onEdit);
    set("acClearLog", FLog->length() > 0);
    // setChecked emits toggled but not triggered, and the handlers hang on triggered, so adjusting
    // the marks here does not switch the editor back.
    if (QAction* wrap = Action(QStringLiteral("acWordWrap")))
        wrap->setChecked(FEditor->wrapMode() != QsciScintilla::WrapNone);
    if (QAction* symbols = Action(QStringLiteral("acShowHiddenSymbols")))
        symbols->setChecked(FEditor->whitespaceVisibility() != QsciScintilla::WsInvisible);
    if (QAction* block = Action(QStringLiteral("acVerticalBlock")))
        block->setChecked(FEditor->ColumnSelection());
}

void TFrameCustomSqlEditor::SetAllowChangeCustomSqlType(bool AOn)
{
    FAllowChangeType = AOn;
    // A widget placed on a toolbar is shown and hidden through the action that addWidget returned;
    // hiding the combo box itself would not do it.
    FRelationAction->setVisible(AOn);
}

void TFrameCustomSqlEditor::Edit(TCustomSql* ASql, QsciDocument* ADocument, bool AFillDocument)
{
    // The query already shown in the current document is left alone, which keeps the caret, the
    // undo history and the results. Passing a document always goes through the full switch.
    if (ASql && ASql == FCustomSql && !ADocument)
        return;
    // Has to run while FCustomSql still matches the text in the editor. After the assignment
    // below, the old query's text would be saved into the new one.
    SaveSQL();
    disconnect(FWatch);
    FCustomSql = ASql;
    if (ASql)
        // A query freed elsewhere leaves the frame empty, never dangling.
        FWatch = connect(ASql, &QObject::destroyed, this, [this] { Edit(nullptr); });
    // While this is set, TextChanged starts no auto-save and RelationChanged does nothing; loading
    // a text is not an edit.
    FLoading = true;
    {
        // The selection follows the query here and must not be written back to it. With no query,
        // or a relation missing from the list, the index is -1 and the box is blank.
        const QSignalBlocker block(FRelation);
        const int index = ASql ? FRelation->findData(int(ASql->CustomSqlRelation())) : -1;
        FRelation->setCurrentIndex(index);
    }
    RebuildParamMenu();
    RebuildMacroMenu();
    // A document shown before (the caller's that holds its text, or the
    // frame's own shown again) was kept alive by an extra reference while
    // hidden; the editor holds its own once it shows it, so that one goes.
    const bool shownBefore = ADocument ? !AFillDocument : FOwnShownBefore;
    const auto before = FEditor->SendScintilla(QsciScintillaBase::SCI_GETDOCPOINTER);
    FEditor->setDocument(ADocument ? *ADocument : FOwnDocument);
    const auto after = FEditor->SendScintilla(QsciScintillaBase::SCI_GETDOCPOINTER);
    // Equal pointers mean the document never left the editor, so there is no extra reference to
    // drop. Releasing one anyway could free the document while it is on screen.
    if (shownBefore && after != before)
        FEditor->SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0, after);
    if (!ADocument)
        FOwnShownBefore = true;
    // What Scintilla keeps per document: the highlighting, tabs, read-only.
    if (QsciLexer* lexer = FEditor->lexer())
        FEditor->setLexer(lexer);
    FEditor->setTabWidth(4);
    FEditor->setIndentationsUseTabs(true);
    FEditor->setReadOnly(!FCanModify);
    // The frame's own document is reused for one query after another and is filled each time. A
    // caller's document is filled only on request; otherwise it keeps its text and undo history.
    if (!ADocument || AFillDocument) {
        try {
            // The loaded text is where the query's undo history begins.
            FEditor->setText(ASql ? ASql->Sql() : QString());
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TFrameCustomSqlEditor.Edit"));
            FEditor->clear();
        }
        FEditor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        FEditor->setModified(false);
    }
    FLoading = false;
    // The rows belong to the query shown before.
    FResult->ClearResult();
    FPages->setVisible(ASql);
    FPages->setCurrentIndex(0);
    // Set directly because currentChanged does not fire when page 0 was already current. Without a
    // query all three bars are hidden, and so are the pages.
    for (int i = 0; i < 3; ++i)
        FBars[i]->setVisible(i == 0 && ASql);
    UpdateActions();
}

void TFrameCustomSqlEditor::SaveSQL()
{
    // Any save makes a pending auto-save pointless, so the timer stops first, even if there turns
    // out to be nothing to write.
    FAutoSave.stop();
    if (!FCustomSql)
        return;
    const QString text = FEditor->text();
    // An unchanged text is still written when its file is missing, so a new or lost file gets
    // created. OnSaveSQL is called only after a real save.
    if (text == FCustomSql->Sql() && QFileInfo::exists(FCustomSql->SqlFileName()))
        return;
    FCustomSql->SetSql(text);
    FCustomSql->Save();
    if (OnSaveSQL)
        OnSaveSQL();
}

void TFrameCustomSqlEditor::TextChanged()
{
    // Text set by Edit itself does not start the timer; each change by the user restarts it.
    if (!FLoading && FCustomSql)
        FAutoSave.start();
    UpdateActions();
}

void TFrameCustomSqlEditor::RelationChanged()
{
    if (!FCustomSql || FLoading)
        return;
    bool ok = false;
    // The item data holds the relation number. Without a selection the conversion fails and 0 is
    // used.
    const int number = FRelation->currentData().toInt(&ok);
    FCustomSql->SetCustomSqlRelation(TCustomSqlRelation(ok ? number : 0));
    // The relation decides which predefined parameters exist and whether custom ones are allowed,
    // so the menu has to follow at once.
    RebuildParamMenu();
}

void TFrameCustomSqlEditor::RebuildParamMenu()
{
    // clear() deletes the entries the menu created through addAction. The custom parameter action
    // belongs to the frame, so it survives and can be added again below.
    FParamMenu->clear();
    const TCustomSqlRelationInfo* info = FCustomSql ? FCustomSql->CustomSqlRelationInfo() : nullptr;
    QAction* custom = Action(QStringLiteral("acInsertParameter"));
    const bool allowCustom = !info || info->AllowCustomParams;
    if (info) {
        for (const TPredefinedParam& param : info->PredefinedParams) {
            // The inserted text is the parameter's type character followed by the name in
            // backquotes, so from_date ends in `from_date`. It is built now and captured by value,
            // so the entry does not depend on the relation's data later.
            const QString text = FCustomSql->ParamKindByName(param.Name).GetParamTypeChar()
                + QStringLiteral("`") + param.Name + u'`';
            QAction* entry = FParamMenu->addAction(param.Caption);
            entry->setObjectName(QStringLiteral("acInsertPredefinedParameter_") + param.Name);
            connect(entry, &QAction::triggered, this, [this, text] { ReplaceSelection(text); });
        }
    }
    // Taken before the custom action joins the menu, or it would count as predefined. With
    // predefined parameters the menu shows, with the custom entry last if allowed; with none, the
    // single button takes its place; if custom ones are not allowed either, neither shows.
    const bool predefined = !FParamMenu->actions().isEmpty();
    if (predefined && allowCustom)
        FParamMenu->addAction(custom);
    FParamMenu->menuAction()->setVisible(predefined);
    custom->setVisible(allowCustom);
    Action(QStringLiteral("acInsertParameterButton"))->setVisible(!predefined && allowCustom);
}

void TFrameCustomSqlEditor::RebuildMacroMenu()
{
    FMacroMenu->clear();
    if (FCustomSql)
        for (const TMacro& macro : FCustomSql->Macroses()) {
            QAction* entry =
                FMacroMenu->addAction(macro.Name + QStringLiteral(" (") + macro.Caption + u')');
            entry->setObjectName(QStringLiteral("acInsertMacro_") + macro.Name);
            // Only the macro's name goes into the text; the caption serves the menu entry.
            const QString text = macro.Name;
            connect(entry, &QAction::triggered, this, [this, text] { ReplaceSelection(text); });
        }
    FMacroMenu->menuAction()->setVisible(!FMacroMenu->actions().isEmpty());
}

void TFrameCustomSqlEditor::ReplaceSelection(const QString& AText)
{
    if (!FCanModify || FEditor->isReadOnly())
        return;
    // In place of the selection, or at the caret; the caret after it.
    FEditor->replaceSelectedText(AText);
    // Menus, buttons and the parameter dialog may have taken the focus; handing it back lets the
    // user type on right after the inserted text.
    FEditor->setFocus();
}

void TFrameCustomSqlEditor::InsertCustomParameter()
{
    if (!FCustomSql || !FCanModify)
        return;
    // The dialog starts from the name used last. FLastParamName is updated only after
    // confirmation, so cancelling leaves both the suggestion and the text as they were.
    QString name = FLastParamName;
    if (!ExecuteCustomSqlInsertParamDialog(this, name, FCustomSql->ParamKinds()))
        return;
    const TParamKind kind = FCustomSql->ParamKindByName(name);
    ReplaceSelection(kind.GetParamTypeChar() + QStringLiteral("`") + name + u'`');
    FLastParamName = name;
}

void TFrameCustomSqlEditor::ShowPage(int APage)
{
    FPages->setCurrentIndex(APage);
}

void TFrameCustomSqlEditor::ExecuteSql(bool ASelectedOnly)
{
    // The page is tested here too, so a direct call cannot execute while the results or the log
    // are in front.
    if (!FCustomSql || FPages->currentIndex() != 0)
        return;
    const QString text = ASelectedOnly ? FEditor->selectedText().trimmed() : FEditor->text();
    if (text.trimmed().isEmpty())
        return;
    // The whole text is saved, even when only the selection is about to run.
    SaveSQL();
    FResult->ClearResult();
    const QPointer<TCustomSql> sql = FCustomSql;
    const TCustomSqlExecuteResult result = sql->Execute(text);
    // The query may have been freed, or another one put into the frame, by the time Execute
    // returns. Its outcome must then not appear in the frame, and the guarded pointer makes the
    // test possible.
    if (!sql || sql != FCustomSql)
        return;
    // A cancelled run writes no log and stays on the text. Rows are logged and then shown on page
    // 1; a statement without rows and an error both lead to the log on page 2.
    switch (result) {
    case cserCancel:
        ShowPage(0);
        break;
    case cserOpen:
        WriteLog();
        FResult->ShowResult(sql->Result());
        ShowPage(1);
        break;
    case cserExec:
    case cserError:
        WriteLog();
        ShowPage(2);
        break;
    }
}

void TFrameCustomSqlEditor::WriteLog()
{
    // Clearing comes before the test for new lines, so with this option on, a run that logged
    // nothing leaves an empty log instead of the previous one.
    if (FLogOnlyLast->isChecked())
        FLog->clear();
    QStringList lines;
    if (FCustomSql)
        FCustomSql->Log().AddToStrings(lines, false);
    if (lines.isEmpty())
        return;
    QString text = FLog->text();
    // Each block ends with a line break. One is added here only if the present text lacks it, so
    // blocks neither run together nor get blank lines between them.
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += u'\n';
    FLog->setText(text + lines.join(u'\n') + u'\n');
    const int last = std::max(0, FLog->lines() - 1);
    FLog->setCursorPosition(last, 0);
    FLog->ensureLineVisible(last);
    UpdateActions();
}

void TFrameCustomSqlEditor::OpenFromFile()
{
    if (!FCustomSql || !FCanModify)
        return;
    const QString file =
        UiServicesOf(this).Questions().PickOpenFile(this, QStringLiteral("Load query from file"),
            ManagerSettings().GetSettings(kFrameSqlLastOpen), kSqlFileFilter);
    if (!file.isEmpty())
        HandleLoadBigFile(file);
}

void TFrameCustomSqlEditor::HandleLoadBigFile(const QString& AFileName)
{
    try {
        const QFileInfo info(AFileName);
        // Rejects folders as well as missing files. The exception goes no further than the handler
        // below, which logs it.
        if (!info.isFile())
            throw EInOutError(QStringLiteral("Cannot open file \"%1\"").arg(AFileName));
        // A file of exactly the limit is still loaded without asking. Above it the user chooses
        // between running the file directly, which leaves the editor's text alone, and loading it
        // all the same.
        if (info.size() <= kMaxLoadFileSize) {
            LoadFile(AFileName);
            return;
        }
        switch (UiServicesOf(this).Questions().AskLoadBigSqlFile()) {
        case TBigSqlFileChoice::Run:
            RunFile(AFileName);
            break;
        case TBigSqlFileChoice::Load:
            LoadFile(AFileName);
            break;
        case TBigSqlFileChoice::Cancel:
            break;
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameCustomSqlEditor.HandleLoadBigFile"));
    }
}

void TFrameCustomSqlEditor::LoadFile(const QString& AFileName)
{
    QFile file(AFileName);
    // Thrown for HandleLoadBigFile to log. Nothing has been changed by then: neither the text nor
    // the remembered folder.
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("Cannot open file \"%1\": %2").arg(AFileName, file.errorString()));
    const QString text = FrameSqlFileText(file.readAll());
    const QString folder = QFileInfo(AFileName).absolutePath();
    if (QDir(folder).exists())
        ManagerSettings().SetSettings(kFrameSqlLastOpen, folder);
    // One undo step: Undo gives the text before the file back.
    FEditor->ReplaceAllText(text);
    // Saves at once instead of waiting for the timer that the replaced text has just started;
    // SaveSQL stops that timer.
    SaveSQL();
}

void TFrameCustomSqlEditor::RunFile(const QString& AFileName)
{
    // The shared pointer keeps the runner alive until the script has finished, even if another one
    // is registered meanwhile.
    const std::shared_ptr<ICustomSqlScriptRunner> runner = CustomSqlScriptRunner();
    TTbConnection* connection = FCustomSql ? FCustomSql->GetConnection() : nullptr;
    QStringList errors;
    bool ok = false;
    // Taken before the script runs, so the log heading shows when it began, however long it took.
    const QDateTime started = QDateTime::currentDateTime();
    // A missing runner or connection becomes an error line like those the runner reports, so every
    // outcome goes through the same log code below.
    if (!runner)
        errors << QStringLiteral("No script runner is registered");
    else if (!connection)
        errors << QStringLiteral("There is no connection to the store");
    else
        ok = runner->RunScriptFile(*connection, AFileName, errors);
    // The outcome on the log page: a failure is never silent.
    if (FLogOnlyLast->isChecked())
        FLog->clear();
    QStringList lines;
    lines << QStringLiteral("/*---------------- ")
            + QLocale().toString(started, QLocale::ShortFormat)
            + QStringLiteral(" ------------------*/")
          << QStringLiteral("/* ") + QDir::toNativeSeparators(AFileName) + QStringLiteral(" */");
    if (ok)
        lines << QStringLiteral("/*Result: \"script executed\" */");
    for (const QString& error : errors)
        lines << QStringLiteral("/*Error: \"%1\"*/")
                     .arg(QString(error).replace(QStringLiteral("*/"), QStringLiteral("* /")));
    QString text = FLog->text();
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += u'\n';
    FLog->setText(text + lines.join(u'\n') + u'\n');
    ShowPage(2);
    UpdateActions();
}

void TFrameCustomSqlEditor::SaveToFile()
{
    if (!FCustomSql)
        return;
    QString start = ManagerSettings().GetSettings(kFrameSqlLastSave);
    // With the folder C:/sql and a query named Orders the dialog suggests C:/sql/Orders.sql; with
    // no remembered folder, just Orders.sql.
    start =
        (start.isEmpty() ? QString() : start + u'/') + FCustomSql->Name() + QStringLiteral(".sql");
    const QString file = UiServicesOf(this).Questions().PickSaveFile(
        this, QStringLiteral("Save sql to file"), start, kSqlFileFilter);
    if (file.isEmpty())
        return;
    QFile out(file);
    // Writes what the editor shows, as UTF-8 without a byte-order mark, which is also what
    // LoadFile assumes for a file without one.
    const QByteArray bytes = FEditor->text().toUtf8();
    // Writing is buffered, so a full disk may show only at the flush. Checking the byte count and
    // the flush as well keeps a partly written file from passing as saved.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()
        || !out.flush()) {
        // Unlike a file that cannot be read, this one the user must hear of.
        ShowMessageError(
            QStringLiteral("Cannot write file \"%1\": %2").arg(file, out.errorString()));
        return;
    }
    out.close();
    const QString folder = QFileInfo(file).absolutePath();
    if (QDir(folder).exists())
        ManagerSettings().SetSettings(kFrameSqlLastSave, folder);
}

void TFrameCustomSqlEditor::RunQueryBuilder()
{
    if (!FCustomSql || !FCanModify)
        return;
    // The builder receives the text with its macros already replaced, so accepting its result puts
    // the expanded text into the editor in place of the macro names.
    const std::optional<QString> sql =
        ShowVisualQueryBuilder(this, FCustomSql->ReplaceMacroses(FEditor->text()));
    // No value means the builder was cancelled. The query is tested again because it may have been
    // freed while the builder was open.
    if (sql && FCustomSql) {
        FEditor->ReplaceAllText(*sql);
        SaveSQL();
    }
}

void TFrameCustomSqlEditor::ToggleColumnSelection()
{
    // The editor switches its selection mode through its own menu item.
    const std::unique_ptr<QMenu> menu(FEditor->CreateContextMenu(nullptr));
    if (auto* item = menu->findChild<QAction*>(QStringLiteral("VerticalBlockItem")))
        item->setChecked(!item->isChecked());
    // The click has already flipped the toolbar button's mark; this sets it to the mode the editor
    // is really in, also when the item was not found.
    UpdateActions();
}

}  // namespace tb
