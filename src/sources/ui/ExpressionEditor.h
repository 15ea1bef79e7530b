#pragma once
// The expression editor: the modal dialog in which the shop owner writes a
// field's value expression, inserts macros from its own completion list
// (the field-value macro, the indexed macro and the index names with their
// descriptions), saves or loads the expression as an ".sql" file, and tries
// it on sample values before accepting it. F9 runs the expression (or, on
// the sample values, runs it again with them), F8 goes back to the text,
// Ctrl+Enter is OK. It works on an evaluator it is handed and does not own.
// Opened through the evaluator's ShowEditor (the factory registered by
// RegisterExpressionEditor). GUI thread.

#include "app/DialogBase.h"
#include "importexport/ExpressionEvaluator.h"

#include <QtCore/QHash>

class QAction;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QTableWidget;
class QToolBar;

namespace tb {

class TKqHintPanel;
class TTbSqlEdit;

class TfmExpressionEditor : public TfmDialogBase {
    Q_OBJECT

public:
    // ATexts (may be null): a host's texts in place of the plain ones.
    TfmExpressionEditor(IExpressionEvaluator& AEngine, const TExpressionEditorTexts* ATexts,
        QWidget* AOwner = nullptr);
    ~TfmExpressionEditor() override;

    QString ExpressionText() const;
    void SetExpressionText(const QString& AValue);
    IExpressionEvaluator& ExpressionEngine() const { return FExpressionEngine; }

    // The texts a host's editor replaces.
    virtual QString GetIndexPlaceholder() const;
    virtual QString GetMacroIndexObjectType() const;
    // The hint panel's help text in its markup ("<b>", "<color=clGreen>",
    // "<br>", "<p>"), every placeholder replaced.
    virtual QString GetHelpText() const;
    virtual QString GetInsertMacroCaption() const;
    virtual QString GetInsertMacroHint() const;

    // The actions (F9 runs acExecute on the text, acNext on the samples).
    void ExecuteExpression();
    void ExecuteNext();
    void GoBack();
    void InsertMacro();
    void SaveExpression();
    void LoadExpression();

    bool MacroPaneShown() const;
    bool ResultPaneShown() const;
    // The completion entries offered at the caret now (an index name shows
    // its description after two blanks).
    QStringList CompletionEntries() const;

    TTbSqlEdit* editExpr() const { return FEditExpr; }
    QPlainTextEdit* editExpressionResult() const { return FEditResult; }
    QTableWidget* MacroGrid() const { return FMacroGrid; }
    TKqHintPanel* HintPanel() const { return FHintPanel; }
    QAction* acExecute() const { return FAcExecute; }
    QAction* acNext() const { return FAcNext; }
    QAction* acBack() const { return FAcBack; }
    QAction* acInsertMacro() const { return FAcInsertMacro; }
    QAction* acSaveExpression() const { return FAcSave; }
    QAction* acLoadExpression() const { return FAcLoad; }

protected:
    bool CanClose(int AResult) override;
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    QString FieldMacro() const;
    QString Prefix() const;
    QString Suffix() const;
    // The text up to the caret without the word being completed ends with
    // the prefix: the index names are offered.
    bool CaretAfterPrefix() const;
    void ShowResult(TExpressionExecuteResult AResult);
    void ShowResultPane();
    void FillMacroPane(const QString& AText, const QStringList& AUsed);
    void PostPendingEdit();
    void UpdateActions();

    IExpressionEvaluator& FExpressionEngine;
    TExpressionEditorTexts FTexts;
    TTbSqlEdit* FEditExpr = nullptr;
    QPlainTextEdit* FEditResult = nullptr;
    QLabel* FResultCaption = nullptr;
    QWidget* FResultPane = nullptr;
    QTableWidget* FMacroGrid = nullptr;
    QStackedWidget* FPanes = nullptr;
    QSplitter* FSplitter = nullptr;
    TKqHintPanel* FHintPanel = nullptr;
    QToolBar* FToolBar = nullptr;
    QAction* FAcSQLHelp = nullptr;
    QAction* FAcAutoComplete = nullptr;
    QAction* FAcExecute = nullptr;
    QAction* FAcBack = nullptr;
    QAction* FAcNext = nullptr;
    QAction* FAcInsertMacro = nullptr;
    QAction* FAcSave = nullptr;
    QAction* FAcLoad = nullptr;
    QHash<QString, QString> FCompletionInserts;  // shown entry -> inserted text
};

// Makes this dialog the evaluator's editor (SetExpressionEditorFactory).
void RegisterExpressionEditor();

}  // namespace tb
