// The expression editor offscreen, opened through the evaluator as an
// import wizard opens it and driven by keys and clicks; its expressions run
// on a real private server (a mariadbd in a temporary data folder).
#include "sources/ui/ExpressionEditor.h"

#include "app/AppTestSupport.h"
#include "app/KqHintPanel.h"
#include "db/LocalCopyHooks.h"
#include "db/TbConnectionHooks.h"
#include "platform/localserver/LocalServer.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "sources/ExpressionEngine.h"
#include "sources/ui/SourceFramesTestSupport.h"

#include "support/WaitUntil.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

namespace tb {

namespace {

QString ResultOfExpressionEditor(TfmExpressionEditor* AEditor)
{
    return AEditor->editExpressionResult()->toPlainText();
}

// Replaces the memo's text and presses F9.
void RunInExpressionEditor(TfmExpressionEditor* AEditor, const QString& AText)
{
    // F9 is sent to the memo itself, so the run works on the text just set even when the sample
    // values grid was used before.
    AEditor->SetExpressionText(AText);
    QTest::keyClick(AEditor->editExpr(), Qt::Key_F9);
}

// The action must sit on the first toolbar found in the editor. The cast gives null for an action
// that has no tool button there.
QToolButton* ToolButtonOfExpressionEditor(TfmExpressionEditor* AEditor, QAction* AAction)
{
    return qobject_cast<QToolButton*>(AEditor->findChild<QToolBar*>()->widgetForAction(AAction));
}

}  // namespace

// Each test lets ShowEditorForString open the dialog and drives it from a WhenModal callback,
// which has to be set up before that blocking call. The callback copies what it sees into locals
// of the test, and these are checked once the dialog has closed. A private server is started only
// by the test that runs expressions, through PlugServer.
class ExpressionEditorTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Makes the editor available to the engine's ShowEditorForString. TearDown takes the
        // factory away again so that it does not leak into other tests.
        RegisterExpressionEditor();
        Window.emplace(Ui);
        Window->show();
        // The count and the descriptions belong together: index 2 is offered as "2  Price". An
        // index above 3, such as the 7 used below, has no value to be found.
        Engine.SetMacroIndexCountIfNumeric(3);
        Engine.MacroDescriptionsList() = {
            QStringLiteral("Model"), QStringLiteral("Price"), QStringLiteral("Quantity")};
    }
    void TearDown() override
    {
        // The order matters. The window goes while the application support is still up, the hook
        // is unplugged before it is destroyed, and the hook goes before the server because it was
        // built on a reference to it.
        Window.reset();
        SetExpressionEditorFactory(nullptr);
        SetLocalServer(nullptr);
        Hook.reset();
        Server.reset();
        AppTest::TearDown();
    }
    // The hook and the server stay members because SetLocalServer is given only a raw pointer,
    // which TearDown sets back to null.
    void PlugServer()
    {
        ASSERT_TRUE(ServerBase.isValid());
        TLocalServerOptions options;
        options.baseFolder = ServerBase.path();
        Server = std::make_unique<TLocalServer>(options);
        Hook = std::make_unique<TLocalServerHook>(*Server);
        SetLocalServer(Hook.get());
    }

    std::optional<sourcestest::SourceFramesWindow> Window;
    TExpressionEngine Engine;
    // Declared before the server, so it is destroyed after it and the data folder is still there
    // while the server goes.
    QTemporaryDir ServerBase;
    std::unique_ptr<TLocalServer> Server;
    std::unique_ptr<TLocalServerHook> Hook;
};

// Three plain runs come first, then one that needs sample values. The same dialog is used
// throughout, so each result must replace the one before it.
TEST_F(ExpressionEditorTest, F9RunsTheTextOrAsksForSampleValuesAndNextRunsWithThem)
{
    PlugServer();
    // The values for indexes 1 and 2. They must show up as the grid's first sample values and be
    // unchanged once the editor has closed.
    Engine.SetMacroValuesList({QStringLiteral("GT-1"), QStringLiteral("2.5")});
    struct TSeen {
        QString result;
        bool macroPane = false;
    };
    QList<TSeen> seen;
    QStringList rows;
    QString nextResult;
    bool backOnText = false;
    WhenModal([&](QWidget* AModal) {
        auto* editor = qobject_cast<TfmExpressionEditor*>(AModal);
        ASSERT_NE(editor, nullptr);
        // Only the expression pane at first.
        EXPECT_FALSE(editor->MacroPaneShown());
        EXPECT_FALSE(editor->ResultPaneShown());
        for (const QString& text : {QStringLiteral("6*7"), QStringLiteral("NULL"),
                 QStringLiteral("[CSV_COL(2)] + [CSV_COL(7)]")}) {
            RunInExpressionEditor(editor, text);
            seen.append({ResultOfExpressionEditor(editor), editor->MacroPaneShown()});
        }
        // An index used twice is asked for once, after the field value.
        RunInExpressionEditor(
            editor, QStringLiteral("=[FIELD_VALUE] * [CSV_COL(2)] + [CSV_COL(2)] - [CSV_COL(1)]"));
        // Without the pane there are no grid rows to read. Cancelling lets the modal call return
        // instead of leaving the test stuck in the dialog, and the assertion on
        // ShowEditorForString then ends the test.
        if (!editor->MacroPaneShown()) {
            ADD_FAILURE() << "no sample values: " << ResultOfExpressionEditor(editor).toStdString()
                          << " / " << editor->ExpressionText().toStdString();
            editor->BitBtn2()->click();
            return;
        }
        QTableWidget* grid = editor->MacroGrid();
        // Column 0 holds the macro's name and column 1 its sample value, so a row reads like
        // "[CSV_COL(1)]=GT-1".
        for (int row = 0; row < grid->rowCount(); ++row)
            rows << grid->item(row, 0)->text() + QLatin1Char('=') + grid->item(row, 1)->text();
        // Sample values typed into the grid, the last one left in its editor.
        grid->item(0, 1)->setText(QStringLiteral("10"));
        grid->item(2, 1)->setText(QStringLiteral("4"));
        // Row 1 is [CSV_COL(1)]. Typing on the current cell opens its editor, and F9 arrives while
        // that editor is still open, so the run has to commit the 3 first. Were it lost, 'GT-1'
        // would count as 0 and the result would be 44 instead of 41.
        grid->setCurrentCell(1, 1);
        QTest::keyClicks(grid, QStringLiteral("3"));
        QTest::keyClick(grid, Qt::Key_F9);
        nextResult = ResultOfExpressionEditor(editor);
        SaveScreenshot(editor, QStringLiteral("expression-editor-sample-values"));
        // F8 leads back from the sample values to the expression text.
        QTest::keyClick(grid, Qt::Key_F8);
        backOnText = !editor->MacroPaneShown();
        // Ctrl+Enter in the memo accepts the dialog, which makes ShowEditorForString return true
        // and hand over the text.
        QTest::keyClick(editor->editExpr(), Qt::Key_Return, Qt::ControlModifier);
    });
    QString expression = QStringLiteral("1");
    ASSERT_TRUE(Engine.ShowEditorForString(expression, &*Window));
    // Fatal, because the entries are read by index below and the list is short if the callback
    // returned early.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].result, QStringLiteral("42"));
    EXPECT_EQ(seen[1].result, QStringLiteral("Result is null."));
    EXPECT_EQ(
        seen[2].result, QStringLiteral("Cannot find value for expression macro \"[CSV_COL(7)]\"."));
    // None of the three runs may ask for sample values. That includes the last one, whose unknown
    // index 7 ends in an error message although index 2 is valid.
    for (const TSeen& s : seen)
        EXPECT_FALSE(s.macroPane) << s.result.toStdString();
    // The field value was unset: the editor shows it empty; the value list's
    // entries as the engine had them.
    EXPECT_EQ(rows,
        (QStringList{QStringLiteral("[FIELD_VALUE]="), QStringLiteral("[CSV_COL(1)]=GT-1"),
            QStringLiteral("[CSV_COL(2)]=2.5")}));
    EXPECT_EQ(nextResult, QStringLiteral("41"));  // '10' * '4' + '4' - '3'
    EXPECT_TRUE(backOnText);
    EXPECT_EQ(
        expression, QStringLiteral("=[FIELD_VALUE] * [CSV_COL(2)] + [CSV_COL(2)] - [CSV_COL(1)]"));
    // The caller's values come back after the editor.
    EXPECT_EQ(
        Engine.MacroValuesList(), (QStringList{QStringLiteral("GT-1"), QStringLiteral("2.5")}));
}

// The list of names is reached in two ways, by the toolbar button and by typing the macro prefix.
// Both must offer the same entries. No server is plugged in, since nothing is run.
TEST_F(ExpressionEditorTest, InsertMacroOffersTheIndexNamesWithTheirDescriptions)
{
    QStringList offered;
    QStringList typedOffer;
    QString chosen;
    bool cancelledList = false;
    WhenModal([&](QWidget* AModal) {
        auto* editor = qobject_cast<TfmExpressionEditor*>(AModal);
        ASSERT_NE(editor, nullptr);
        TTbSqlEdit* memo = editor->editExpr();
        EXPECT_EQ(editor->acInsertMacro()->text(), QStringLiteral("Insert Macro"));
        memo->setText(QStringLiteral("1 + "));
        // Column 4 is the end of "1 + ", the place where the macro is to go in.
        memo->setCursorPosition(0, 4);
        QTest::mouseClick(
            ToolButtonOfExpressionEditor(editor, editor->acInsertMacro()), Qt::LeftButton);
        offered = memo->CompletionCandidates();
        int line = 0;
        int index = 0;
        memo->getCursorPosition(&line, &index);
        EXPECT_EQ(memo->text(), QStringLiteral("1 + [CSV_COL()]"));
        // The 4 characters of "1 + " and the 9 of "[CSV_COL(" make 13, so the chosen name lands
        // inside the brackets.
        EXPECT_EQ(index, 13);  // between prefix and suffix
        EXPECT_TRUE(memo->isListActive());
        // Down to the second name and Enter: only the name goes in.
        QTest::keyClick(memo, Qt::Key_Down);
        QTest::keyClick(memo, Qt::Key_Return);
        chosen = memo->text();
        // Typing the prefix offers the names again; Escape closes the list
        // and leaves the dialog open.
        memo->setText(QString());
        // Typed in lower case on purpose: the prefix has to be recognised whatever its case.
        QTest::keyClicks(memo, QStringLiteral("[csv_col("));
        // The list need not be up as soon as the last key is handled, so events are run until it
        // is.
        EXPECT_TRUE(test::SpinUntil([&] { return memo->isListActive(); }));
        typedOffer = memo->CompletionCandidates();
        QTest::keyClick(memo, Qt::Key_Escape);
        cancelledList = editor->isVisible() && !memo->isListActive();
        // Cancels while the memo still holds the typed prefix. The call must then return false and
        // leave the caller's string empty.
        editor->BitBtn2()->click();
    });
    QString expression;
    EXPECT_FALSE(Engine.ShowEditorForString(expression, &*Window));
    const QStringList names{
        QStringLiteral("1  Model"), QStringLiteral("2  Price"), QStringLiteral("3  Quantity")};
    EXPECT_EQ(offered, names);
    EXPECT_EQ(typedOffer, names);
    EXPECT_EQ(chosen, QStringLiteral("1 + [CSV_COL(2)]"));
    EXPECT_TRUE(cancelledList);
    EXPECT_TRUE(expression.isEmpty());
}

// The file dialogs are answered from the lists in Questions(), so the save and the load run
// without a real file picker.
TEST_F(ExpressionEditorTest, SaveAndLoadRoundTripAnSqlFileAndTheHelpTextIsComplete)
{
    // Given without an extension, while the name to open has one. The load therefore works only if
    // saving adds ".sql".
    const QString file = Dir.path() + QStringLiteral("/price rule");
    // The line breaks, the indentation and a non-ASCII letter each have to survive the way through
    // the file.
    const QString text = QStringLiteral("IF([CSV_COL(3)] < 1,\n   0,\n   [FIELD_VALUE] * 1.1) # ü");
    Questions().saveFiles = {file};
    Questions().openFiles = {file + QStringLiteral(".sql")};
    QString loaded;
    QString help;
    QString panel;
    bool saveOffWhenBlank = false;
    WhenModal([&](QWidget* AModal) {
        auto* editor = qobject_cast<TfmExpressionEditor*>(AModal);
        ASSERT_NE(editor, nullptr);
        help = editor->GetHelpText();
        panel = editor->HintPanel()->LabelText();
        // Two spaces count as blank, so saving must be off although the memo is not empty.
        editor->SetExpressionText(QStringLiteral("  "));
        saveOffWhenBlank = !editor->acSaveExpression()->isEnabled();
        editor->SetExpressionText(text);
        QTest::mouseClick(
            ToolButtonOfExpressionEditor(editor, editor->acSaveExpression()), Qt::LeftButton);
        // Overwrites the memo between saving and loading. Otherwise a load that did nothing would
        // still leave the expected text.
        editor->SetExpressionText(QStringLiteral("other"));
        QTest::mouseClick(
            ToolButtonOfExpressionEditor(editor, editor->acLoadExpression()), Qt::LeftButton);
        loaded = editor->ExpressionText();
        editor->bbOk()->click();
    });
    QString expression;
    ASSERT_TRUE(Engine.ShowEditorForString(expression, &*Window));
    EXPECT_TRUE(saveOffWhenBlank);
    EXPECT_EQ(loaded, text);
    EXPECT_EQ(expression, text);
    ASSERT_EQ(Questions().count(QStringLiteral("PickSaveFile")), 1);
    EXPECT_EQ(Questions().asked(QStringLiteral("PickSaveFile"))[0].arguments.value(2),
        QStringLiteral("SQL file (*.sql)"));
    // Opened without text mode, so line endings are compared as they were written.
    QFile saved(file + QStringLiteral(".sql"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), text);

    // The expected help text is found through TB_SOURCE_DIR, so the variable must be set for the
    // file to open.
    QFile golden(qEnvironmentVariable("TB_SOURCE_DIR")
        + QStringLiteral("/tests/sources/ui/golden/expression-help.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(help, QString::fromUtf8(golden.readAll()));
    // The panel shows it with paragraphs as line breaks, nothing left to fill.
    EXPECT_TRUE(panel.contains(QLatin1String("<b>[FIELD_VALUE]*1.05</b>")));
    EXPECT_FALSE(panel.contains(QLatin1Char('#')));
    EXPECT_FALSE(panel.contains(QLatin1String("<p>")));

    // A host with its own macro names and no field-value macro: the other
    // opening example, and only the index explanation.
    Engine.SetFieldValueMacroName(QString());
    Engine.SetMacroValueNamePrefix(QStringLiteral("["));
    Engine.SetMacroValueNameSufix(QStringLiteral("]"));
    // The placeholder goes between the engine's prefix and suffix: "[", "FIELD" and "]" give
    // "[FIELD]" in the help. The editor gets the address of these texts, so they are declared
    // before it and outlive it.
    TExpressionEditorTexts texts;
    texts.indexPlaceholder = QStringLiteral("FIELD");
    // Built directly and never shown, because only its help text is wanted.
    TfmExpressionEditor host(Engine, &texts, &*Window);
    const QString hostHelp = host.GetHelpText();
    EXPECT_TRUE(hostHelp.contains(
        QLatin1String("<b>[<color=clBlue>FIELD</color>]</b>, which represents value from")));
    EXPECT_TRUE(hostHelp.contains(QLatin1String("   To increase the price by 10%")));
    EXPECT_FALSE(hostHelp.contains(QLatin1String("representing the current field value")));
    EXPECT_FALSE(hostHelp.contains(QLatin1Char('#')));
}

}  // namespace tb
