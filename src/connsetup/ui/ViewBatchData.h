#pragma once
// The window "Pending (Bridge) Data": the changes a bridge or cloud profile
// captured on its local copy that wait for the shop, page by page under the
// paging frame, with the selected statement in the SQL viewer below. A user
// with the right to modify them edits one statement's text, deletes
// statements or clears them all, after a warning that says what that risks.
// It reads and writes through TModelBatchData on the main connection's bridge
// controller (not owned; a controller that goes closes the window). One
// window at a time: ShowViewBatchData. Main thread.

#include "app/ChildBase.h"
#include "connsetup/ModelBatchData.h"
#include "ui/FormStorage.h"

#include <QtCore/QPointer>

#include <memory>

class QAction;
class QToolBar;

namespace tb {

class TBridgeController;
class TDataSetRowSource;
class TFrameLimitQuery;
class TTbGridColumn;
class TTbGridDBTableView;
class TTbSqlEdit;

class TfmViewBatchData : public TfmChildBase {
    Q_OBJECT

public:
    // Throws EUserAccessDenied without the right to view pending data.
    explicit TfmViewBatchData(QWidget* AOwner = nullptr);
    ~TfmViewBatchData() override;

    static TfmViewBatchData* Instance() { return FInstance; }

    TBridgeController* BridgeController() const { return FModel.Controller(); }
    // Moves to another controller (or none) and loads its rows.
    void SetBridgeController(TBridgeController* AController);

    void ReinitChildForm() override;
    bool KeepDataOnActivate() override { return false; }
    void RefreshFormData() override { LoadBatchData(); }

    // Reads the count and the current page again; a local copy that cannot
    // be read is logged and shows no rows.
    void LoadBatchData();
    bool EditMode() const { return FEditMode; }
    // The warning first; on only with the right to modify pending data.
    void EditPendingData();
    // Posts the edited text of the current row after the question.
    void ApplyChanges();
    void CancelChanges();
    void ClearPendingData();
    // Deletes the selected rows (edit mode only) after the question.
    void DeleteSelectedRows();

    TModelBatchData& Model() { return FModel; }
    TTbGridDBTableView* GridView() const { return FGrid; }
    TFrameLimitQuery* FrameLimitQuery() const { return FFrameLimitQuery; }
    TTbSqlEdit* SqlViewer() const { return FSqlViewer; }
    QAction* Action(const QString& AName) const;
    TFormStorage& FormStorage() { return FStorage; }

protected:
    void closeEvent(QCloseEvent* AEvent) override;

private:
    void SetEditMode(bool AOn);
    void ShowCurrentStatement();
    void UpdateActions();
    bool RowBeingEdited() const;
    int CurrentRow() const;
    void ApplyViewerOptions();
    void SaveOptions();
    void ControllerGone();

    static inline QPointer<TfmViewBatchData> FInstance;

    TModelBatchData FModel;
    TFormStorage FStorage;
    std::unique_ptr<TDataSetRowSource> FSource;
    QToolBar* FBar;
    QAction* FRefresh;
    QAction* FEdit;
    QAction* FApply;
    QAction* FCancel;
    QAction* FClear;
    QAction* FWordWrap;
    QAction* FSpecialChars;
    TTbGridDBTableView* FGrid;
    TFrameLimitQuery* FFrameLimitQuery;
    TTbSqlEdit* FSqlViewer;
    // The text of the current row as stored: an edit differs from it.
    QString FShownSql;
    qint64 FShownId = 0;
    bool FEditMode = false;
    bool FLoading = false;
};

// The open window brought forward on AController, or a new one maximised in
// the main window. Throws EUserAccessDenied without the right to view
// pending data.
TfmViewBatchData* ShowViewBatchData(TUiServices& AUi, TBridgeController* AController);
// The bridge controller of the main connection; null when it has none.
TBridgeController* MainConnectionBridgeController();

// The main window's "Pending (&Bridge) Data" command and the window's
// screenshot-tour step.
void RegisterViewBatchData(TUiServices& AUi);

}  // namespace tb
