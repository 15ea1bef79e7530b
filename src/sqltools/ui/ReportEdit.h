#pragma once
// The window "Edit Report - "<name>"", in which the shop owner builds one
// custom report. Its "SQL Editor" page lists the report's named queries and
// edits the selected one in the SQL editor (with the editing aids and F1
// help of every SQL editor); queries are added, renamed, deleted, loaded
// from a file or composed in the visual query builder (the table names it
// writes get the table-prefix macro back, so the report runs on a shop with
// another prefix), and linked as master and detail in "Customize SQL Links".
// Its "Report Designer" page hosts the band designer, which the designer's
// library registers (SetReportDesignerFactory); the page says so while none
// is registered.
//
// One editor at a time: the custom reports window opens it; every save
// posts the reports-changed event (1206, word parameter 0) to the windows.
// Needs right 17. GUI thread.

#include "app/ChildBase.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace tb {

class TCustomReport;
class TTbSqlEdit;

inline const QString cvSaveSqlChanges = QStringLiteral("Save SQL changes?");
inline const QString cvSqlName = QStringLiteral("SQL Name");
inline const QString cvNewSqlName = QStringLiteral("New SQL Name");
inline const QString cvCreateNewSqlAndSpecifyItsName =
    QStringLiteral("Create new SQL and specify its name");
inline const QString cvCannotCreateSqlWithThisName =
    QStringLiteral("Cannot create SQL with this name.");
inline const QString cvASqlWithThisNameAlreadyExists =
    QStringLiteral("A SQL with this name already exists or the name contains invalid characters.");
inline const QString cvCannotRenameSql = QStringLiteral("Cannot rename SQL.");
inline const QString cvModifySqlName = QStringLiteral("Modify SQL Name");
inline const QString cvChangeSqlName = QStringLiteral("Change SQL name");

// The designer the "Report Designer" page shows: made inside APanel for the
// report, whose queries are open; it lives until the page is left (the
// window deletes it). Null when it cannot be shown.
using TReportDesignerFactory = std::function<QWidget*(TCustomReport& AReport, QWidget* APanel)>;
void SetReportDesignerFactory(TReportDesignerFactory AFactory);

// The event posted to every window when the custom reports changed
// (message 1206); AWordParam 123 comes from the reports window itself.
class TCustomReportsChangedEvent : public QEvent {
public:
    explicit TCustomReportsChangedEvent(int AWordParam);
    static QEvent::Type EventType();
    int WordParam() const { return FWordParam; }

private:
    int FWordParam;
};
// Posts the event to every window of the program.
void PostCustomReportsChanged(int AWordParam);

class TfmReportEdit : public TfmChildBase {
    Q_OBJECT

public:
    // Throws EUserAccessDenied without right 17.
    TfmReportEdit();
    ~TfmReportEdit() override;

    void ReinitChildForm() override;

    const QString& EditReportName() const { return FEditReportName; }
    // Loads the report and shows it. Throws what TCustomReport::LoadReport throws.
    void SetEditReportName(const QString& AName);
    TCustomReport& Report() const { return *FCustomReport; }

    // Stores typed text into the selected query: asked first unless
    // ASilentMode; false when the user said No (the editor shows the stored
    // text again).
    bool UpdateSQLTextIfNeed(bool ASilentMode);

    // The commands, as their buttons run them.
    void SaveReport();
    void AddNewSQL();
    void RenameSQL();
    void DeleteSQL();
    void RunVisualQueryBuilder();
    void CustomizeSqlRelations();
    void DesignReport();
    void PreviewReport();
    void OpenQueryFromFile();
    // Whether a new or renamed query may have the name: an identifier that
    // no query of the report has in any letter case (the renamed one too).
    bool IsQueryNameAllowed(const QString& AName) const;

    // The selected query's index; -1 without one.
    int CurrentSqlIndex() const;
    void SelectSql(int AIndex);

    QTabWidget* Pages() const { return FPages; }
    QListWidget* lvSQLs() const { return FList; }
    TTbSqlEdit* SQLEdit() const { return FEdit; }
    QComboBox* RelationBox() const { return FRelation; }
    QMenu* MacrosMenu() const { return FMacros; }
    QLabel* HintPanel() const { return FHint; }
    QWidget* DesignerPanel() const { return FDesignerPanel; }
    QWidget* Designer() const { return FDesigner; }
    QAction* SaveReportAC() const { return FSave; }
    QAction* AddNewSQLac() const { return FAdd; }
    QAction* acRenameSQL() const { return FRename; }
    QAction* DeleteSQLac() const { return FDelete; }
    QAction* RunSQLVisualQueryBuilderac() const { return FBuilder; }
    QAction* acCustomizeSqlRelations() const { return FLinks; }
    QAction* acDesignReport() const { return FDesign; }
    QAction* acPreviewReport() const { return FPreview; }
    QAction* acOpenQueryFromFile() const { return FOpenFile; }
    QAction* acWordWrap() const { return FWordWrap; }
    QAction* acShowSpecialChars() const { return FSpecialChars; }

protected:
    void closeEvent(QCloseEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    QAction* MakeAction(const char* AName, const QString& ACaption, const QString& AHint,
        void (TfmReportEdit::*AHandler)());
    void CurrentChanged(int ARow);
    void UpdateActions();
    void PageChanging(int APage);
    void CloseDesigner();
    void ShowEditorOptions();
    void SaveState();
    void RestoreState();
    bool AskSqlName(QString& AName, bool ARename);
    bool EditorHoldsChanges() const;

    std::unique_ptr<TCustomReport> FCustomReport;
    QString FReportDirName;
    QString FEditReportName;
    int FShownRow = -1;
    int FPage = 0;
    bool FChangingPage = false;
    bool FStateSaved = false;

    QTabWidget* FPages = nullptr;
    QSplitter* FSplitter = nullptr;
    QListWidget* FList = nullptr;
    TTbSqlEdit* FEdit = nullptr;
    QComboBox* FRelation = nullptr;
    QMenu* FMacros = nullptr;
    QLabel* FHint = nullptr;
    QWidget* FDesignerPanel = nullptr;
    QLabel* FDesignerMissing = nullptr;
    QPointer<QWidget> FDesigner;
    QAction* FSave = nullptr;
    QAction* FAdd = nullptr;
    QAction* FRename = nullptr;
    QAction* FDelete = nullptr;
    QAction* FBuilder = nullptr;
    QAction* FLinks = nullptr;
    QAction* FDesign = nullptr;
    QAction* FPreview = nullptr;
    QAction* FOpenFile = nullptr;
    QAction* FWordWrap = nullptr;
    QAction* FSpecialChars = nullptr;
};

}  // namespace tb
