/*
 * Lets the user write an SQL expression, run it through the evaluator and see the value below the
 * editor. A run takes one step or two: ExecuteExpression shows the result at once unless the text
 * uses macros; then a grid of sample values replaces the editor, and ExecuteNext gives these to
 * the evaluator and runs the text again. The page shown in FPanes is the state that decides which
 * actions are enabled and what F9 does. The factory at the end passes the caller's text in and
 * hands the edited text back after OK.
 */
#include "sources/ui/ExpressionEditor.h"

#include "app/ControlsData.h"
#include "app/KqHintPanel.h"
#include "app/UiServices.h"
#include "foundation/ConstantStorage.h"
#include "foundation/FileNames.h"
#include "foundation/LogFacade.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "platform/widgets/GradientPanel.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Page numbers in FPanes. They hold because the constructor adds the text editor before the grid;
// swapping the two addWidget calls would swap the meaning of every page test.
enum {
    kExpressionTextPane = 0,
    kExpressionMacroPane = 1,
};
enum { kMacroNameColumn = 0, kMacroValueColumn = 1 };
// Both roles sit on the name cell, which cannot be edited. ExecuteNext reads them to send a value
// back under its index, with no need to take the displayed macro text apart.
constexpr int kMacroIndexRole = Qt::UserRole + 1;
constexpr int kIsFieldValueRole = Qt::UserRole + 2;

// Built at the first call and not deleted afterwards, so the returned reference stays valid. The
// owner is a static of its own and must come first, because the storage is constructed with it.
TConstantStorage& ExpressionEditorTexts()
{
    // The owner gives the storage its section in the language files.
    static QObject* owner = [] {
        auto* object = new QObject;
        object->setObjectName(QStringLiteral("fmExpressionEditor"));
        return object;
    }();
    static TConstantStorage* texts = [] {
        auto* storage = new TConstantStorage(owner);
        storage->setObjectName(QStringLiteral("csExpressionEditor"));
        storage->SetConstantList({
            QStringLiteral(
                "cvExpressionHelpMessage=Expression is a set of SQL statements returning single "
                "value. To create an Expression use:<p>\\n\\n#MACROEXPLAINS#<p>\\n\\n"
                "<color=clGreen><b>Examples:</b></color><br>\\n#EXAMPLES#<p>\\n\\nFor more "
                "details, click <b>SQL Help button (F1)<b>"),
            QStringLiteral("cvExpressionExample3=To change status depending on quantity use "
                           "formula in status field: <b>IF([select_field_that_represents_"
                           "quantity] &lt; 1,0,1)</b> . This formula will set status \"0\" for "
                           "products with quantity less than 0 and set status \"1\" for products "
                           "with quantity equal to 1 or more."),
            QStringLiteral("cvExpressionExample2=To increase the price by 10%, use this formula: "
                           "<b>[select_field_that_represents_price] * 1.1</b>"),
            QStringLiteral("cvExpressionExample1=To increase product price by 5%, use the "
                           "following formula <b>#FIELDVALUE#*1.05</b>."),
            QStringLiteral("cvMacroExplainFieldValue=<b>#FIELDVALUE#</b>, representing the "
                           "current field value"),
            QStringLiteral(
                "cvMacroExplainIndexValue=<b>#INDEXVALUEPREFIX#<color=clBlue>#INDEX#</color>"
                "#INDEXVALUEPSUFFIX#</b>, which represents value from <b><color=clBlue>#INDEX#"
                "</color></b> database field (e.g. Product Name, Price, etc.)<br>\\nEmbrace some "
                "string value with quotes to set default value (e.g. 'iPod', '2011-03-10', "
                "'Manufactured by Apple', etc.)"),
            QStringLiteral("cvThisRepresentsValueFromColumnInImportFile=A macro is a database "
                           "field name or .csv column name enclosed in square brackets. A "
                           "corresponding value will be used for every item"),
            QStringLiteral("cvInsertColumnValue=Insert Macro"),
            QStringLiteral("cvResultIsNull=Result is null."),
            QStringLiteral("cvSqlFileFilter=SQL file (*.sql)"),
        });
        return storage;
    }();
    return *texts;
}

// Stored line breaks are CR LF; the editor's texts use LF.
QString ExpressionEditorText(const QString& AName)
{
    return ExpressionEditorTexts().CV(AName).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// The hint panel's markup as its label draws it: paragraph marks become
// line breaks, the one entity a text holds becomes its character.
QString HelpMarkupForLabel(const QString& AMarkup)
{
    // For example "a<p>\n\nb" becomes "a<br><br>b". The entity is replaced last: decoded earlier,
    // a text such as "&lt;p>" would turn into a paragraph mark and be lost.
    QString text = AMarkup;
    text.replace(QLatin1Char('\n'), QString());
    text.replace(QLatin1String("<p>"), QLatin1String("<br><br>"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    return text;
}

// An empty hint leaves the status tip empty, while the tool tip falls back to the caption. The
// calls below pass no key: F8 and F9 in their captions are served by eventFilter, since one key
// has to run different actions on different pages.
QAction* AddExpressionAction(QWidget* AOwner, const QString& AName, const QString& ACaption,
    const QString& AHint, const QKeySequence& AKey = {})
{
    auto* action = new QAction(ACaption, AOwner);
    action->setObjectName(AName);
    action->setToolTip(AHint.isEmpty() ? ACaption : AHint);
    action->setStatusTip(AHint);
    if (!AKey.isEmpty()) {
        action->setShortcut(AKey);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    AOwner->addAction(action);
    return action;
}

}  // namespace

// The evaluator belongs to the caller and must outlive the dialog, which asks it for macro names,
// values and results right up to the end.
TfmExpressionEditor::TfmExpressionEditor(
    IExpressionEvaluator& AEngine, const TExpressionEditorTexts* ATexts, QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral(" Expression Editor")), FExpressionEngine(AEngine)
{
    // The texts are copied, so the caller's structure may go once the constructor has returned;
    // null leaves the defaults, which the getters below fill in for each empty text.
    if (ATexts != nullptr)
        FTexts = *ATexts;
    setObjectName(QStringLiteral("fmExpressionEditor"));
    setWindowTitle(QStringLiteral(" Expression Editor"));
    SetFormDescription(
        QStringLiteral("Any SQL statement can be entered below in the \"Expression\" field"));
    resize(820, 660);
    try {
        auto* layout = new QVBoxLayout(ContentPanel());
        layout->setContentsMargins(8, 8, 8, 8);
        FToolBar = new QToolBar(ContentPanel());
        FToolBar->setObjectName(QStringLiteral("ToolBar"));
        FToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        layout->addWidget(FToolBar);

        auto* splitter = new QSplitter(Qt::Vertical, ContentPanel());
        FSplitter = splitter;
        FPanes = new QStackedWidget(splitter);
        FEditExpr = new TTbSqlEdit(FPanes);
        FEditExpr->setObjectName(QStringLiteral("editExpr"));
        FEditExpr->setWrapMode(QsciScintilla::WrapWord);
        FEditExpr->setTabIndents(true);
        FEditExpr->SetShowLineNumbers(false);
        FPanes->addWidget(FEditExpr);
        FMacroGrid = new QTableWidget(0, 2, FPanes);
        FMacroGrid->setObjectName(QStringLiteral("GridMacroses"));
        FMacroGrid->setHorizontalHeaderLabels(
            {QStringLiteral("Macro Name"), QStringLiteral("Sample Macro Value")});
        FMacroGrid->verticalHeader()->hide();
        FMacroGrid->horizontalHeader()->setStretchLastSection(true);
        FMacroGrid->setSortingEnabled(false);
        FMacroGrid->setWordWrap(true);
        FMacroGrid->setEditTriggers(QAbstractItemView::DoubleClicked
            | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
            | QAbstractItemView::SelectedClicked);
        FPanes->addWidget(FMacroGrid);

        FResultPane = new QWidget(splitter);
        auto* resultLayout = new QVBoxLayout(FResultPane);
        resultLayout->setContentsMargins(0, 4, 0, 0);
        FResultCaption = new QLabel(QStringLiteral("Last Execution Result:"), FResultPane);
        FEditResult = new QPlainTextEdit(FResultPane);
        FEditResult->setObjectName(QStringLiteral("editExpressionResult"));
        FEditResult->setReadOnly(true);
        FEditResult->setMinimumHeight(60);
        resultLayout->addWidget(FResultCaption);
        resultLayout->addWidget(FEditResult);
        splitter->setStretchFactor(0, 3);
        splitter->setStretchFactor(1, 1);
        splitter->setChildrenCollapsible(false);
        layout->addWidget(splitter, 1);

        FHintPanel = new TKqHintPanel(ContentPanel());
        FHintPanel->setObjectName(QStringLiteral("HintPanel"));
        FHintPanel->SetAutoSize(true);
        FHintPanel->setMinimumHeight(205);
        layout->addWidget(FHintPanel);

        FAcSQLHelp = AddExpressionAction(this, QStringLiteral("acSQLHelp"),
            QStringLiteral("SQL Help (F1)"), QStringLiteral("Integrated SQL Help (F1)"));
        FAcAutoComplete = AddExpressionAction(this, QStringLiteral("acAutoComplete"),
            QStringLiteral("Auto Complete Window (Ctrl+Space)"), {});
        FAcExecute = AddExpressionAction(this, QStringLiteral("acExecute"),
            QStringLiteral("Execute Expression (F9) "), QStringLiteral("Test written expression"));
        FAcBack =
            AddExpressionAction(this, QStringLiteral("acBack"), QStringLiteral("Back (F8)"), {});
        FAcNext =
            AddExpressionAction(this, QStringLiteral("acNext"), QStringLiteral("Next (F9)"), {});
        // Its caption and hint come from the text operations when shown
        // (a host's editor overrides them).
        FAcInsertMacro =
            AddExpressionAction(this, QStringLiteral("acInsertMacro"), QString(), QString());
        FAcSave = AddExpressionAction(this, QStringLiteral("acSaveExpression"),
            QStringLiteral("Save Expresion"), QStringLiteral("Save expresion to file"));
        FAcLoad = AddExpressionAction(this, QStringLiteral("acLoadExpression"),
            QStringLiteral("Load Expresion"), QStringLiteral("Load expresion from file"));
        // The SQL reference comes with the SQL tools; until then the action
        // only names its key.
        FAcSQLHelp->setEnabled(false);
        for (QAction* action : {FAcExecute, FAcBack, FAcNext, FAcInsertMacro, FAcSave, FAcLoad})
            FToolBar->addAction(action);
        connect(FAcAutoComplete, &QAction::triggered, FEditExpr, &TTbSqlEdit::OpenAutoComplete);
        connect(FAcExecute, &QAction::triggered, this, &TfmExpressionEditor::ExecuteExpression);
        connect(FAcNext, &QAction::triggered, this, &TfmExpressionEditor::ExecuteNext);
        connect(FAcBack, &QAction::triggered, this, &TfmExpressionEditor::GoBack);
        connect(FAcInsertMacro, &QAction::triggered, this, &TfmExpressionEditor::InsertMacro);
        connect(FAcSave, &QAction::triggered, this, &TfmExpressionEditor::SaveExpression);
        connect(FAcLoad, &QAction::triggered, this, &TfmExpressionEditor::LoadExpression);

        if (TdmControlsData* controls = TdmControlsData::Instance())
            controls->SetupSynEdits(this, false);
        // Our own completion: the macros, and after the prefix the index names.
        FEditExpr->CompletionSource = [this] { return CompletionEntries(); };
        // CompletionEntries fills this map along with the list: an index name shown with its
        // description inserts the bare name, and an entry not in the map inserts itself.
        FEditExpr->CompletionInsertText = [this](const QString& AEntry) {
            return FCompletionInserts.value(AEntry, AEntry);
        };
        connect(
            FEditExpr, &QsciScintilla::userListActivated, this, [this](int, const QString& AEntry) {
                // The indexed macro chosen whole: the caret goes between
                // prefix and suffix and the index names are offered.
                if (FCompletionInserts.value(AEntry, AEntry) != Prefix() + Suffix())
                    return;
                // Put off to the event loop so that the caret is read after the handling of this
                // signal is over. With prefix "[" and suffix "]", a caret at column 9 after "[]"
                // moves to 9 - 1 = 8, between the two, and there CaretAfterPrefix makes the list
                // offer index names.
                QTimer::singleShot(0, this, [this] {
                    int line = 0;
                    int index = 0;
                    FEditExpr->getCursorPosition(&line, &index);
                    FEditExpr->setCursorPosition(line, qMax(0, index - int(Suffix().size())));
                    FEditExpr->OpenAutoComplete();
                });
            });
        // Typing the prefix offers the index names.
        connect(FEditExpr, &QsciScintilla::SCN_CHARADDED, this, [this](int) {
            // Every text ends with an empty prefix, so without the first test each typed character
            // would open the list for an evaluator that has no prefix.
            if (!Prefix().isEmpty() && CaretAfterPrefix())
                QTimer::singleShot(0, FEditExpr, &TTbSqlEdit::OpenAutoComplete);
        });
        // Saving is enabled by the text not being blank, so the actions are looked at again after
        // each change.
        connect(FEditExpr, &QsciScintilla::textChanged, this, &TfmExpressionEditor::UpdateActions);
        FResultPane->hide();
        FPanes->setCurrentIndex(kExpressionTextPane);
        UpdateActions();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmExpression.FormCreate()"));
    }
}

// hideEvent normally took the filter off already; removing it a second time does nothing in Qt. It
// is repeated here so the application does not keep a dialog that is destroyed without having been
// hidden.
TfmExpressionEditor::~TfmExpressionEditor()
{
    qApp->removeEventFilter(this);
}

QString TfmExpressionEditor::ExpressionText() const
{
    return FEditExpr->text();
}

void TfmExpressionEditor::SetExpressionText(const QString& AValue)
{
    FEditExpr->setText(AValue);
}

QString TfmExpressionEditor::FieldMacro() const
{
    return FExpressionEngine.FieldValueMacroName();
}

QString TfmExpressionEditor::Prefix() const
{
    return FExpressionEngine.MacroValueNamePrefix();
}

QString TfmExpressionEditor::Suffix() const
{
    return FExpressionEngine.MacroValueNameSufix();
}

QString TfmExpressionEditor::GetIndexPlaceholder() const
{
    return FTexts.indexPlaceholder.isEmpty() ? QStringLiteral("INDEX") : FTexts.indexPlaceholder;
}

QString TfmExpressionEditor::GetMacroIndexObjectType() const
{
    return FTexts.macroIndexObjectType.isEmpty() ? QStringLiteral("Macro Index")
                                                 : FTexts.macroIndexObjectType;
}

QString TfmExpressionEditor::GetInsertMacroCaption() const
{
    return FTexts.insertMacroCaption.isEmpty()
        ? ExpressionEditorText(QStringLiteral("cvInsertColumnValue"))
        : FTexts.insertMacroCaption;
}

QString TfmExpressionEditor::GetInsertMacroHint() const
{
    return FTexts.insertMacroHint.isEmpty()
        ? ExpressionEditorText(QStringLiteral("cvThisRepresentsValueFromColumnInImportFile"))
        : FTexts.insertMacroHint;
}

// A help text given by the host is returned as it stands, with no placeholders filled. Otherwise
// the help is put together from the stored texts: examples and macro explanations are filled
// first, then set into the message, which is filled once more for placeholders of its own.
QString TfmExpressionEditor::GetHelpText() const
{
    if (!FTexts.helpText.isEmpty())
        return FTexts.helpText;
    const QString field = FieldMacro();
    const QString prefix = Prefix();
    const QString suffix = Suffix();
    // With "[", "]" and the default placeholder, "#INDEXVALUEPREFIX##INDEX##INDEXVALUEPSUFFIX#"
    // becomes "[INDEX]". The marks must match the stored texts letter by letter, as one that
    // differs stays visible in the help.
    const auto fill = [&](QString AText) {
        AText.replace(QLatin1String("#FIELDVALUE#"), field);
        AText.replace(QLatin1String("#INDEXVALUEPREFIX#"), prefix);
        AText.replace(QLatin1String("#INDEXVALUEPSUFFIX#"), suffix);
        AText.replace(QLatin1String("#INDEX#"), GetIndexPlaceholder());
        return AText;
    };
    // The opening example builds on the field-value macro when there is one.
    const QStringList examples{
        ExpressionEditorText(field.isEmpty() ? QStringLiteral("cvExpressionExample2")
                                             : QStringLiteral("cvExpressionExample1")),
        ExpressionEditorText(QStringLiteral("cvExpressionExample3"))};
    QString exampleText;
    for (const QString& example : examples)
        exampleText += QStringLiteral("   ") + fill(example) + QStringLiteral("<br>");
    // Takes off the "<br>" after the last example, four characters; the message brings its own
    // paragraph mark there.
    exampleText.chop(4);
    QString explains = fill(ExpressionEditorText(QStringLiteral("cvMacroExplainIndexValue")));
    // An evaluator without a field-value macro returns an empty name; its explanation is then left
    // out, as it would describe a macro the user cannot write.
    if (!field.isEmpty())
        explains = fill(ExpressionEditorText(QStringLiteral("cvMacroExplainFieldValue")))
            + QStringLiteral("<br>") + explains;
    QString help = ExpressionEditorText(QStringLiteral("cvExpressionHelpMessage"));
    help.replace(QLatin1String("#EXAMPLES#"), exampleText);
    help.replace(QLatin1String("#MACROEXPLAINS#"), explains);
    return fill(help);
}

bool TfmExpressionEditor::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Key preview: F9, F8 and Ctrl+Enter work in every control of the
    // dialog, a cell editor of the sample values included.
    if (AEvent->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(AWatched);
        // The filter sits on the application and sees the keys of all its windows. isAncestorOf
        // accepts widgets of this same window, so a message box or file dialog opened above keeps
        // its own keys. The key also passes here for the native window object, which is no widget
        // and is let through.
        if (widget != nullptr && (widget == this || isAncestorOf(widget))) {
            const auto* key = static_cast<QKeyEvent*>(AEvent);
            // The Enter key of the number pad carries the keypad flag; left in, Ctrl with that key
            // would not equal the plain Ctrl modifier compared below.
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            if (key->key() == Qt::Key_F9 && mods == Qt::NoModifier) {
                // One key for two actions: the pane shown decides.
                if (MacroPaneShown())
                    ExecuteNext();
                else
                    ExecuteExpression();
                // True ends the key here; otherwise the focused control would act on it too.
                return true;
            }
            if (key->key() == Qt::Key_F8 && mods == Qt::NoModifier) {
                // On the text page this just puts the focus back into the editor.
                GoBack();
                return true;
            }
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && mods == Qt::ControlModifier) {
                acBaseOk()->trigger();
                return true;
            }
        }
    }
    return TfmDialogBase::eventFilter(AWatched, AEvent);
}

void TfmExpressionEditor::hideEvent(QHideEvent* AEvent)
{
    qApp->removeEventFilter(this);
    TfmDialogBase::hideEvent(AEvent);
}

void TfmExpressionEditor::showEvent(QShowEvent* AEvent)
{
    // Installed while the dialog is shown and removed in hideEvent, so a hidden editor takes no
    // keys. Qt keeps a single entry for a filter installed twice, so a repeated show event does
    // not make a key run twice.
    qApp->installEventFilter(this);
    FAcInsertMacro->setText(GetInsertMacroCaption());
    FAcInsertMacro->setToolTip(GetInsertMacroHint());
    FAcInsertMacro->setStatusTip(GetInsertMacroHint());
    TfmDialogBase::showEvent(AEvent);
    // Composed at each show rather than in the constructor, so it has the evaluator's macro names
    // of this moment and a derived editor's own text.
    FHintPanel->SetLabelText(HelpMarkupForLabel(GetHelpText()));
    FEditExpr->setFocus();
}

bool TfmExpressionEditor::MacroPaneShown() const
{
    return FPanes->currentIndex() == kExpressionMacroPane;
}

// Asks for the pane's own hidden flag. isVisible would also be false for a pane switched on while
// the dialog itself is not on screen yet.
bool TfmExpressionEditor::ResultPaneShown() const
{
    return !FResultPane->isHidden();
}

// Tells whether the caret stands where an index name belongs, also when part of the name is typed
// already. With prefix "[" and "[Pri" before the caret, the word start lies before "Pri", the text
// up to there ends with "[", and the answer is true. Case is ignored.
bool TfmExpressionEditor::CaretAfterPrefix() const
{
    const QString text = FEditExpr->text();
    if (text.isEmpty())
        return false;
    auto* editor = FEditExpr;
    // Scintilla counts positions in bytes, not characters, so the text is cut by the editor's own
    // range call; using these numbers on the QString would miss after any non-ASCII character.
    const long caret = editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long wordStart = editor->SendScintilla(
        QsciScintillaBase::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(caret), 1L);
    QString before = editor->text(0, int(wordStart));
    QString word = editor->text(int(wordStart), int(caret));
    // A word that is the prefix itself counts as empty.
    if (word.compare(Prefix(), Qt::CaseInsensitive) == 0)
        before += word;
    return before.endsWith(Prefix(), Qt::CaseInsensitive);
}

// Gives the index names when the caret follows the prefix, otherwise the whole macros: the
// field-value one and the empty prefix and suffix pair, each if the evaluator has it. Each call
// empties and refills FCompletionInserts, which is why that map fits the latest list and no older
// one.
QStringList TfmExpressionEditor::CompletionEntries() const
{
    auto& inserts = const_cast<QHash<QString, QString>&>(FCompletionInserts);
    inserts.clear();
    QStringList entries;
    if (CaretAfterPrefix()) {
        QStringList names = FExpressionEngine.MacroIndexNamesList();
        const QStringList descriptions = FExpressionEngine.MacroDescriptionsList();
        QList<QPair<QString, QString>> named;
        // Descriptions are matched to names by position and may be fewer; a name beyond their end
        // gets none. The pairs are built before sorting, since sorting the names alone would
        // attach descriptions to the wrong ones.
        for (qsizetype i = 0; i < names.size(); ++i)
            named.append({names.at(i), i < descriptions.size() ? descriptions.at(i) : QString()});
        std::sort(named.begin(), named.end(), [](const auto& A, const auto& B) {
            return A.first.compare(B.first, Qt::CaseInsensitive) < 0;
        });
        for (const auto& [name, description] : named) {
            // A name "Price" described as "Sale price" is listed as "Price  Sale price" and
            // inserts "Price".
            const QString entry =
                description.isEmpty() ? name : name + QStringLiteral("  ") + description;
            inserts.insert(entry, name);
            entries.append(entry);
        }
        return entries;
    }
    if (!FieldMacro().isEmpty())
        entries.append(FieldMacro());
    if (!Prefix().isEmpty())
        entries.append(Prefix() + Suffix());
    return entries;
}

void TfmExpressionEditor::ShowResultPane()
{
    // A pane already shown keeps its height, so a splitter the user has moved is not set back by
    // the next run.
    if (!FResultPane->isHidden())
        return;
    FResultPane->show();
    const int height = FSplitter->height();
    // The first showing gives the result a quarter: a height of 480 is split into 360 and 120.
    // Subtracting the quarter instead of taking three quarters keeps the sum exact when the
    // division rounds down.
    FSplitter->setSizes({height - height / 4, height / 4});
}

// Must follow the run it reports, as error and value are read from the evaluator's latest state. A
// null result gets a sentence of its own, since an empty box could not be told from an empty
// string.
void TfmExpressionEditor::ShowResult(TExpressionExecuteResult AResult)
{
    ShowResultPane();
    if (AResult == eerError)
        FEditResult->setPlainText(FExpressionEngine.LastErrorMessage());
    else if (FExpressionEngine.ResultValue().isNull())
        FEditResult->setPlainText(ExpressionEditorText(QStringLiteral("cvResultIsNull")));
    else
        FEditResult->setPlainText(FExpressionEngine.ResultAsString());
}

// The first run also collects the macro indexes the text uses. An error is shown at once, even if
// macros were found; a text without macros shows its value. In the remaining case the result of
// this run is not shown, and the grid asks for sample values instead.
void TfmExpressionEditor::ExecuteExpression()
{
    const QString text = ExpressionText();
    QStringList used;
    const TExpressionExecuteResult result = FExpressionEngine.Execute(text, &used);
    // removeDuplicates would do without the sort, which gives the grid its order: Price, Name,
    // Price becomes Name, Price. Spellings that differ in case stay separate rows.
    used.sort();
    used.removeDuplicates();
    if (result == eerError
        || (used.isEmpty() && !FExpressionEngine.IsExprContainsFieldValueMacro(text))) {
        ShowResult(result);
        return;
    }
    FillMacroPane(text, used);
    FPanes->setCurrentIndex(kExpressionMacroPane);
    FMacroGrid->setFocus();
    // With the first value cell current, typing starts a cell editor there, because the grid's
    // edit triggers include any key.
    if (FMacroGrid->rowCount() > 0)
        FMacroGrid->setCurrentCell(0, kMacroValueColumn);
    UpdateActions();
}

void TfmExpressionEditor::FillMacroPane(const QString& AText, const QStringList& AUsed)
{
    // Rows are built anew from the evaluator's values, not from what the grid held before. The
    // grid owns its items, and dropping the rows deletes them.
    FMacroGrid->setRowCount(0);
    const auto addRow = [this](const QString& AName, const QString& AIndex, const QString& AValue,
                            bool AIsFieldValue) {
        const int row = FMacroGrid->rowCount();
        FMacroGrid->insertRow(row);
        auto* name = new QTableWidgetItem(AName);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        name->setData(kMacroIndexRole, AIndex);
        name->setData(kIsFieldValueRole, AIsFieldValue);
        FMacroGrid->setItem(row, kMacroNameColumn, name);
        FMacroGrid->setItem(row, kMacroValueColumn, new QTableWidgetItem(AValue));
    };
    // The field-value macro comes first and has no index; the flag, not the empty index, marks its
    // row. A null field value is shown as an empty cell.
    if (!FieldMacro().isEmpty() && FExpressionEngine.IsExprContainsFieldValueMacro(AText)) {
        const QVariant value = FExpressionEngine.FieldValue();
        addRow(FieldMacro(), QString(), value.isNull() ? QString() : value.toString(), true);
    }
    // An index used in the text but not declared by the evaluator still gets a row, with an empty
    // value, so the user can supply one.
    const QStringList& declared = FExpressionEngine.MacroIndexNamesList();
    for (const QString& index : AUsed)
        addRow(Prefix() + index + Suffix(), index,
            declared.contains(index, Qt::CaseInsensitive) ? FExpressionEngine.MacroValue(index)
                                                          : QString(),
            false);
    // Columns first: cells wrap their text, so row heights depend on the final column widths.
    FMacroGrid->resizeColumnToContents(kMacroNameColumn);
    FMacroGrid->resizeRowsToContents();
}

// Text being typed lives in the cell's editor and reaches the item when that editor is committed;
// reading the items before this call would give the old value. Without a current cell there is
// nothing to commit.
void TfmExpressionEditor::PostPendingEdit()
{
    // Moving the current cell away and back commits an open editor.
    const QModelIndex current = FMacroGrid->currentIndex();
    if (!current.isValid())
        return;
    FMacroGrid->setCurrentIndex(QModelIndex());
    FMacroGrid->setCurrentIndex(current);
}

// Gives every row's value to the evaluator and then runs the unchanged text. The grid stays in
// place with the result below it, so values can be altered and the run repeated.
void TfmExpressionEditor::ExecuteNext()
{
    if (!MacroPaneShown())
        return;
    PostPendingEdit();
    for (int row = 0; row < FMacroGrid->rowCount(); ++row) {
        const QTableWidgetItem* name = FMacroGrid->item(row, kMacroNameColumn);
        const QTableWidgetItem* value = FMacroGrid->item(row, kMacroValueColumn);
        const QString text = value ? value->text() : QString();
        // A row "[Price]" holding "10" becomes SetMacroValue("Price", "10"). An emptied cell is
        // sent as an empty string, not left out, so it replaces the former value.
        if (name->data(kIsFieldValueRole).toBool())
            FExpressionEngine.SetFieldValue(text);
        else
            FExpressionEngine.SetMacroValue(name->data(kMacroIndexRole).toString(), text);
    }
    ShowResult(FExpressionEngine.Execute(ExpressionText()));
}

// The grid keeps its rows, but they are rebuilt by the next ExecuteExpression that finds macros.
void TfmExpressionEditor::GoBack()
{
    FPanes->setCurrentIndex(kExpressionTextPane);
    FEditExpr->setFocus();
    UpdateActions();
}

void TfmExpressionEditor::InsertMacro()
{
    if (MacroPaneShown())
        GoBack();
    // A selection is replaced; without one the pair goes in at the caret. With "[" and "]" at
    // column 7 the caret ends at 9 and is moved back to 8, where the list opened below offers the
    // index names.
    FEditExpr->replaceSelectedText(Prefix() + Suffix());
    int line = 0;
    int index = 0;
    FEditExpr->getCursorPosition(&line, &index);
    FEditExpr->setCursorPosition(line, qMax(0, index - int(Suffix().size())));
    FEditExpr->setFocus();
    FEditExpr->OpenAutoComplete();
}

void TfmExpressionEditor::SaveExpression()
{
    if (ExpressionText().trimmed().isEmpty())
        return;
    try {
        QString file = UiServicesOf(this).Questions().PickSaveFile(this, FAcSave->text(), QString(),
            ExpressionEditorText(QStringLiteral("cvSqlFileFilter")));
        if (file.isEmpty())
            return;
        // "price" is saved as "price.sql", while "price.txt" keeps its ending.
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".sql");
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(file, out.errorString()));
        // Written as UTF-8, the encoding LoadExpression assumes when it reads a file back.
        out.write(ExpressionText().toUtf8());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmExpression.acSaveExpressionExecute()"));
        // A file failure is shown in the result box, in place of the last result, and the pane is
        // opened if it was hidden.
        FEditResult->setPlainText(ExceptionText(e));
        ShowResultPane();
    }
}

void TfmExpressionEditor::LoadExpression()
{
    try {
        const QString file = UiServicesOf(this).Questions().PickOpenFile(this, FAcLoad->text(),
            QString(), ExpressionEditorText(QStringLiteral("cvSqlFileFilter")));
        if (file.isEmpty())
            return;
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("Cannot read %1: %2").arg(file, in.errorString()));
        // Reached once the file is open, so a cancelled choice or an unreadable file leaves page
        // and text alone. The editor is brought back first because the grid's rows belong to the
        // text about to be replaced.
        if (MacroPaneShown())
            GoBack();
        FEditExpr->ReplaceAllText(QString::fromUtf8(in.readAll()));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmExpression.acLoadExpressionExecute()"));
        FEditResult->setPlainText(ExceptionText(e));
        ShowResultPane();
    }
}

// Has to be called after every page switch, as changing the page of FPanes does not call it.
// Execute and Next are enabled in turn, by the same test that eventFilter uses for F9.
void TfmExpressionEditor::UpdateActions()
{
    const bool onText = !MacroPaneShown();
    FAcExecute->setEnabled(onText);
    FAcNext->setEnabled(!onText);
    FAcBack->setEnabled(!onText);
    FAcSave->setEnabled(!ExpressionText().trimmed().isEmpty());
}

bool TfmExpressionEditor::CanClose(int AResult)
{
    // Escape in an open completion list closes the list, not the dialog.
    if (AResult != mrOk && FEditExpr->isListActive()) {
        FEditExpr->cancelList();
        return false;
    }
    // Ends a cell editor still open in the grid before the base class decides on closing.
    if (AResult == mrOk)
        PostPendingEdit();
    return TfmDialogBase::CanClose(AResult);
}

namespace {

// Keeps no state: each call builds its own dialog. After Cancel AExpression is left as the caller
// gave it.
class TExpressionEditorFactory : public IExpressionEditorFactory {
public:
    bool ShowExpressionEditor(IExpressionEvaluator& AEvaluator, QString& AExpression,
        QObject* AParent, const TExpressionEditorTexts* ATexts) override
    {
        QWidget* parent = qobject_cast<QWidget*>(AParent);
        // A null parent, or one that is not a widget, is replaced by the active window, so the
        // dialog still opens above the window in use if there is one.
        if (parent == nullptr)
            parent = QApplication::activeWindow();
        const TOwnedObject<TfmExpressionEditor> editor(
            new TfmExpressionEditor(AEvaluator, ATexts, parent));
        editor->SetExpressionText(AExpression);
        if (!editor->ExecuteMod())
            return false;
        AExpression = editor->ExpressionText();
        return true;
    }
};

}  // namespace

// Has to run before other code asks for the expression editor, which it reaches through the
// factory interface without knowing this dialog's class.
void RegisterExpressionEditor()
{
    SetExpressionEditorFactory(std::make_shared<TExpressionEditorFactory>());
}

}  // namespace tb
