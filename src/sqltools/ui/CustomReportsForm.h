#pragma once
// The window "Custom Reports": every report folder of the reports root as a
// large icon whose picture tells the report's relation (simple, products,
// customers, orders). "&New report", "&Rename", "&Delete report" and
// "&Edit report" need right 18, the window itself right 17; "&Show report"
// opens the report's preview. Keys on the list: Ctrl+N, F2, Del, F9.
//
// Names are checked before anything is written: no "/", "\", control
// character or leading ".", no other report's name in any letter case, and
// the folder a direct child of the root. A rename or delete that fails is
// told, and the list shows the folders as they are on the drive.
//
// One window at a time: ShowCustomReports; the ribbon's "&Custom Reports"
// (Ctrl+F8) opens it. GUI thread.

#include "app/ChildBase.h"

class QAction;
class QListWidget;
class QListWidgetItem;

namespace tb {

class TfmReportEdit;

inline const QString cvReportName = QStringLiteral("Report Name");
inline const QString cvNewReportName = QStringLiteral("New Report Name");
inline const QString cvCreateNewReportAndSpecifyItsName =
    QStringLiteral("Create new report and specify its name");
inline const QString cvModifyReportName = QStringLiteral("Modify Report Name");
inline const QString cvChangeReportName = QStringLiteral("Change report name");
inline const QString cvCannotCreateReportWithThisName =
    QStringLiteral("Cannot create report with this name.");
inline const QString cvAReportWithThisNameAlreadyExists = QStringLiteral(
    "A report with this name already exists or the name contains invalid characters.");
inline const QString cvCannotRenameReport = QStringLiteral("Cannot rename report.");

class TfmCustomReportsForm : public TfmChildBase {
    Q_OBJECT

public:
    // Throws EUserAccessDenied without right 17, and "Cannot create custom
    // reports directory" when the root cannot be made.
    TfmCustomReportsForm();
    ~TfmCustomReportsForm() override;

    void ReinitChildForm() override;

    const QString& FullCustomDirectoryPath() const { return FRoot; }
    // The list again from the folders of the root (the selection kept by name).
    void FillReports();
    QString SelectedReport() const;
    bool SelectReport(const QString& AName);
    // The relation picture of every item again from its folder.
    void RefreshRelationPictures();

    // The commands, as their buttons run them.
    void AddNewReport();
    void RenameReport();
    void DeleteReport();
    void EditReport();
    void RunReport();

    // The open report editor (one at a time), null when none.
    TfmReportEdit* ReportEditor() const;

    // The item data of the relation its picture shows (0 to 3).
    static constexpr int RelationRole = Qt::UserRole + 2;

    QListWidget* lvReports() const { return FList; }
    QAction* AddNewReportAC() const { return FAdd; }
    QAction* EditReportNameAC() const { return FRename; }
    QAction* DeleteReportAC() const { return FDelete; }
    QAction* EditReportAC() const { return FEdit; }
    QAction* RunReportAC() const { return FRun; }

protected:
    bool event(QEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    QAction* MakeAction(const char* AName, const QString& ACaption, const QString& AHint,
        const QString& AImage, const QKeySequence& AKey, void (TfmCustomReportsForm::*AHandler)());
    void UpdateActions();
    void ShowRelation(QListWidgetItem* AItem) const;
    bool AskName(QString& AName, bool ARename);

    QString FRoot;
    QListWidget* FList = nullptr;
    QAction* FAdd = nullptr;
    QAction* FRename = nullptr;
    QAction* FDelete = nullptr;
    QAction* FEdit = nullptr;
    QAction* FRun = nullptr;
};

TfmCustomReportsForm* ShowCustomReports(TUiServices& AUi);

// The ribbon's "&Custom Reports" and the tour's pictures of the reports
// window, the report editor and the links dialog.
void RegisterCustomReportsWindow(TUiServices& AUi);

}  // namespace tb
