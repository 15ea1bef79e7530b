#pragma once
// The editing surface of one stored SQL query: the pages "Edit" (the SQL
// editor), "Results" (the rows of the last SELECT, streamed) and "Logs"
// (the run logs), each with its own toolbar above them. The commands run
// all or the selected SQL (F9 or Ctrl+Enter, Alt+F9), choose the query's
// relation, insert parameter and macro placeholders, and read or write the
// text as a file; a file too big to edit can be run as it stands through
// the registered script runner (sqltools/CustomSqlScriptRunner.h) without
// being loaded.
//
// Edits go to the query's file 5 seconds after the last keystroke, and at
// once on switching queries, before every run, after loading a file and
// when the frame goes. A user without right 6 sees the text read-only and
// the editing commands disabled, and may still run it.
//
// The frame shows at most one query and never owns it; a query that is
// freed meanwhile is simply forgotten. A caller that keeps one document per
// query (the Custom SQL window) hands it in with the query, so that each
// query keeps its own undo history.
// Thread: main thread.

#include "app/CustomBaseFrame.h"

#include <Qsci/qscidocument.h>

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QTabWidget;
class QToolBar;

namespace tb {

class TCustomSql;
class TFrameCustomSqlResult;
class TTbSqlEdit;

class TFrameCustomSqlEditor : public TCustomBaseFrame {
    Q_OBJECT

public:
    // The size at which a file is loaded without asking (2 MiB).
    static constexpr qint64 kMaxLoadFileSize = 2097152;

    explicit TFrameCustomSqlEditor(QWidget* AParent = nullptr);
    ~TFrameCustomSqlEditor() override;

    TCustomSql* CustomSql() const { return FCustomSql; }
    // Shows ASql (or nothing), saving the one shown before. With ADocument
    // the editor works on that document from now on; AFillDocument loads
    // the query's text into it (a document the caller made new), otherwise
    // it already holds the text and its undo history.
    void Edit(TCustomSql* ASql, QsciDocument* ADocument = nullptr, bool AFillDocument = true);
    // The editor's text into the shown query, saved now.
    void SaveSQL();

    bool AllowChangeCustomSqlType() const { return FAllowChangeType; }
    void SetAllowChangeCustomSqlType(bool AOn);
    // Called after every save.
    std::function<void()> OnSaveSQL;

    // Whether the signed-in user may change the text (right 6), taken again;
    // the editor and the relation become read-only without it.
    void ApplyAccess();
    bool CanModify() const { return FCanModify; }

    // The commands, as their buttons run them.
    void ExecuteSql(bool ASelectedOnly);
    // Loads a file of at most kMaxLoadFileSize; for a larger one asks
    // whether it is run without loading, loaded, or left.
    void HandleLoadBigFile(const QString& AFileName);
    void InsertCustomParameter();
    void ShowPage(int APage);

    TTbSqlEdit* Editor() const { return FEditor; }
    TTbSqlEdit* LogEditor() const { return FLog; }
    QTabWidget* Pages() const { return FPages; }
    TFrameCustomSqlResult* ResultFrame() const { return FResult; }
    QComboBox* RelationSelector() const { return FRelation; }
    QMenu* ParamMenu() const { return FParamMenu; }
    QMenu* MacroMenu() const { return FMacroMenu; }
    QCheckBox* LogOnlyLast() const { return FLogOnlyLast; }
    QToolBar* MainToolBar() const { return FBars[0]; }
    QToolBar* ResultsToolBar() const { return FBars[1]; }
    QToolBar* LogsToolBar() const { return FBars[2]; }
    QTimer& AutoSaveTimer() { return FAutoSave; }
    // The command of that object name ("acExecuteSql"); null when none.
    QAction* Action(const QString& AName) const;
    // Enables the commands for the page, the text and the user's rights.
    void UpdateActions();

private:
    QAction* MakeAction(const char* AName, const QString& ACaption, const QString& AHint,
        std::function<void()> AHandler);
    void BuildToolbars();
    void RelationChanged();
    void RebuildParamMenu();
    void RebuildMacroMenu();
    void ReplaceSelection(const QString& AText);
    void WriteLog();
    void LoadFile(const QString& AFileName);
    void RunFile(const QString& AFileName);
    void OpenFromFile();
    void SaveToFile();
    void RunQueryBuilder();
    void ToggleColumnSelection();
    void TextChanged();

    QPointer<TCustomSql> FCustomSql;
    QMetaObject::Connection FWatch;
    QsciDocument FOwnDocument;
    bool FOwnShownBefore = true;  // the editor shows it from the start
    bool FAllowChangeType = true;
    bool FCanModify = true;
    bool FLoading = false;
    QString FLastParamName;
    QTimer FAutoSave;

    QTabWidget* FPages = nullptr;
    TTbSqlEdit* FEditor = nullptr;
    TTbSqlEdit* FLog = nullptr;
    TFrameCustomSqlResult* FResult = nullptr;
    QToolBar* FBars[3] = {nullptr, nullptr, nullptr};
    QComboBox* FRelation = nullptr;
    QAction* FRelationAction = nullptr;
    QMenu* FParamMenu = nullptr;
    QMenu* FMacroMenu = nullptr;
    QCheckBox* FLogOnlyLast = nullptr;
    QList<QAction*> FActions;
};

}  // namespace tb
