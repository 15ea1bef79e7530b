#pragma once
// TControllerBaseEntityOld runs one older entity window: a grid view over
// the list model's page, the paging bar, the toolbar's edit and delete
// actions, the list model, the edit model, the change inspector and the
// editor frame. It pages and orders on the server, switches the editor to
// multi-edit when several rows are selected (a save asks once and posts per
// id, naming the ids that failed), saves a record's valid edits when the
// user moves to another row (a record with a required value missing is not
// left: the hint shows and the edits stay), and deletes in chunks. A
// refresh another window's notice or a master list asks for waits while
// the editor holds edits not saved yet, and runs after their save or
// cancel; one the user starts (the Refresh command, the paging bar, a
// server-side order, the page filter button, a delete) asks first whether
// to post or discard them, and changes nothing when the user keeps them. A
// delete is announced only when the user confirmed it. Entity
// controllers name their model, edit-model and frame classes and the
// delete texts. Companions: the paging bar TFrameLimitQueryOC and the sort
// manager that asks whether a column sorts as text or as a number.
// Thread: main thread.

#include "foundation/PubSubEntityChange.h"
#include "model/ChangesInspector.h"
#include "model/ConnectionInfoComponent.h"
#include "ui/ControllerServices.h"
#include "ui/FrameLimitQuery.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolBar;

namespace tb {

class TBarItems;
class TBaseModel;
class TGridRowSource;
class TSharedHelperGridThumbPreview;
class TFormatLabel;
class IUiQuestions;
class TFrameBaseModelEditor;
class TModelEditBase;
class TTbGridColumn;
class TTbGridDBTableView;

struct TControllerInfo {
    QObject* Owner = nullptr;
    QWidget* EditorParent = nullptr;
    TTbGridDBTableView* GridView = nullptr;
    QWidget* LimitParent = nullptr;
    QToolBar* Bar = nullptr;
    QAction* EditAction = nullptr;
    QAction* DeleteAction = nullptr;
};

struct TActionInfo {
    QString CaptionSingle;
    QString CaptionMulti;
    QString HintSingle;
    QString HintMulti;
    QPointer<QAction> Action;
};

// The shop's paging bar: the paging frame and "<b>%d</b> of <b>%d</b>"
// selected rows. It starts with every row shown.
class TFrameLimitQueryOC : public TFrameLimitQuery {
public:
    TFrameLimitQueryOC(QWidget* AParent, std::function<void()> AOnChange);
    int CurrentPage() const { return PageCurrent(); }
    // Shows the page without reporting a change.
    void SetCurrentPage(int APage);
    // Shows the page size (1: all rows) and page without reporting a change.
    void ShowPage(int ARowsPerPage, int APage);
    int PageCount() const { return PageTotal(); }
    // The total without reporting a change; the page stays as it was.
    void SetTotal(int ATotal);
    void SetCountOfSelected(int ASelected, int ATotal);
    QString CountText() const;

private:
    TFormatLabel* FCount;
};

// "Sort as it is" or "Sort as numeric", at the mouse.
class TfmSortTypeDialog : public QDialog {
public:
    explicit TfmSortTypeDialog(QWidget* AParent = nullptr);
    // True for "Sort as numeric".
    static bool SortAsNumeric(QWidget* AParent = nullptr);
};

class TSortTypeManager {
public:
    // The columns of AFields (a comma list) ask how to sort.
    TSortTypeManager(const QString& AFields, TTbGridDBTableView* AGridView);
    bool IsNumericField(const QString& AField) const { return FFields.contains(AField); }
    // After a header click on the column: asks for a numeric field.
    void HeaderClicked(TTbGridColumn* AColumn);
    bool AsNumeric(const TTbGridColumn* AColumn) const
    {
        return AColumn && AColumn == FCurrent && FAsNumeric;
    }

private:
    QStringList FFields;
    const TTbGridColumn* FCurrent = nullptr;
    bool FAsNumeric = false;
};

class TControllerBaseEntityOld : public TOCComponent {
public:
    explicit TControllerBaseEntityOld(QObject* AOwner);
    ~TControllerBaseEntityOld() override;

    // The virtual construction: editor, models, grid binding, paging bar, actions.
    virtual void CreateController(const TControllerInfo& AInfo);

    TBaseModel* ControllerModel() const { return FModel.get(); }
    TModelEditBase* ModelEdit() const { return FModelEdit.get(); }
    TFrameBaseModelEditor* Editor() const { return FEditor.get(); }
    TChangesInspector& Inspector() { return FChangesInspector; }
    TFrameLimitQueryOC* LimitQuery() const { return FLimitQuery.get(); }
    QAction* PaginationButton() const { return FPaginationButton.get(); }
    const TControllerInfo& Info() const { return FControllerInfo; }
    bool MultiEditMode() const { return FMultiEditMode; }
    bool PaginationEnabled() const { return FPaginationEnabled; }
    void SetPaginationEnabled(bool AValue);
    bool CanRefresh() const { return FCanRefresh; }
    void SetCanRefresh(bool A) { FCanRefresh = A; }
    // A refresh came while the editor held edits not saved yet: it runs
    // after their save or cancel.
    bool IsRefreshHeldBack() const { return FRefreshHeldBack; }

    void Refresh(bool AResetPage = false, bool AHardRefresh = false);
    void RefreshWithDelay(int ADelay, bool ACanRefresh = true);
    // Refreshes now or, while the editor holds edits not saved yet, after
    // their save or cancel (a refresh another list or window asks for).
    void RefreshUnlessEditing();
    // A refresh the user started: with edits not saved yet the user first
    // posts or discards them, or keeps them and the list as it is (false).
    bool RefreshAsked(bool AResetPage = false, bool AHardRefresh = false);
    // With edits not saved yet, asks whether to post or discard them; false
    // when the user keeps them or their post failed (they stay).
    bool ResolveUnsavedEdits();
    // The editor holds edits not saved yet.
    bool HasUnsavedEdits() const { return FChangesInspector.ModificationsDetected(); }
    // What the editor edits, in lower case, as questions name it.
    QString EditorName() const { return GetItemCaption().toLower(); }
    // Posts them; false when a required value is missing (the hint shows
    // which) or the post failed: they stay.
    bool PostUnsavedEdits();
    // Drops them; the record shows as stored.
    void DiscardUnsavedEdits() { OnChangesPosted(QString()); }
    void DisableRefresh() { ++FDisableRefresh; }
    void EnableRefresh()
    {
        if (FDisableRefresh > 0)
            --FDisableRefresh;
    }
    // Shows the editor (AHint as its balloon) and starts a new record.
    void AddNew(const QString& AHint = {});
    // Shows the editor with the edit action's caption as its balloon.
    void Edit();
    virtual void Delete();
    // The question Delete asks: the first line of GetDeleteConfirmationText
    // for one id, the second with their number for several.
    virtual QString DeleteQuestion(const QList<int>& AIds);
    // Shows and focuses the editor's dock panel, a balloon with AHint as its
    // header at the editor, and blinks the editor once in red.
    void ShowEditor(const QString& AHint);
    // The thumbnails of a grid column (replaces any earlier ones); cleared
    // at every refresh.
    TSharedHelperGridThumbPreview* CreateThumbPreview(TTbGridColumn* AColumn, int APreviewHeight);
    TSharedHelperGridThumbPreview* ThumbPreview() const { return FThumbPreview.get(); }
    // The grid's standard bar items on the toolbar at AIndex (-1: the end);
    // FullBarNormalization adds them at the end and locks the bar.
    TBarItems* AddGridSuperviseBarItems(int AIndex);
    TBarItems* FullBarNormalization();
    // Typing in the grid finds the next row whose value in the focused
    // column starts with the typed text (letter case ignored); a pause
    // longer than the keyboard interval starts a new text. False when no
    // row matches (the focus stays).
    bool IncrementalSearch(const QString& AText);
    // Saves the edits of the current record (asks first in multi-edit);
    // false when they could not be written (they stay).
    bool ApplyChanges();
    // Posts the changes for every id (the selected ones when AIdList is
    // empty); the ids that failed, which the user is told of.
    QList<int> Post(
        const TPostInfo& APostInfo, const QString& ALogText, const QList<int>& AIdList = {});
    QList<int> GetSelectedIDList() const;
    QString GetSelectedIDListAsString() const;
    // The custom reports of the relation into the sub-menu, which hides
    // without one (the point of sale's receipts are never listed); a click
    // shows the report with the macro AIDListMacroName standing for
    // " IN (<selected ids>) ", or for " <> -1" (every record) when no row is
    // selected. Nothing without the report service.
    void ReFillReportList(
        QMenu* ASubItem, const QString& AIDListMacroName, TCustomReportRelation AReportRelation);
    // The log lines of the last multi-row post.
    const QStringList& PostLog() const { return FPostLog; }

protected:
    virtual std::unique_ptr<TBaseModel> GetModelClass() = 0;
    virtual std::unique_ptr<TModelEditBase> GetModelEditClass() = 0;
    virtual TFrameBaseModelEditor* GetEditorFrameClass(QWidget* AParent) = 0;
    virtual void InitController();
    virtual void DoneController();
    virtual void AfterRefresh();
    virtual void BeforeApplyChanges() { }
    virtual void AfterApplyChanges() { }
    virtual void AfterChangesPosted(const QString&) { }
    virtual void EntityChanged(TEntityChanges&) { RefreshWithDelay(100); }
    virtual TEntityChanges GetEntityChanges() const { return {}; }
    // Two lines: the question for one record, and for several with %d.
    virtual QString GetDeleteConfirmationText() const
    {
        return QStringLiteral("Delete the selected record?\r\nDelete %d selected records?");
    }
    virtual QString GetItemCaption() const { return QStringLiteral("Item"); }
    virtual QString GetEditActionText() const
    {
        return QStringLiteral("Edit Selected Record\r\nEdit %d Selected Records\r\n");
    }
    virtual QString GetDeleteActionText() const
    {
        return QStringLiteral("Delete Selected Record\r\nDelete %d Selected Records\r\n");
    }
    virtual QString GetNumericSortFields() const { return {}; }
    // The paging bar in AParent; AOnChange runs when the user changes the page.
    virtual std::unique_ptr<TFrameLimitQueryOC> CreateLimitQueryFrame(
        QWidget* AParent, std::function<void()> AOnChange)
    {
        return std::make_unique<TFrameLimitQueryOC>(AParent, std::move(AOnChange));
    }
    virtual void DeleteIds(const QList<int>& AIdList);
    // Tells the windows that follow this list of a delete the user
    // confirmed (also one that failed part-way); nothing in the base.
    virtual void AnnounceDelete() { }
    void UpdateSelectionInfo(bool ASelectFocused);

private:
    // The questions of the window's UI context.
    IUiQuestions& Questions() const;
    bool AutoPost();
    void OnChangesPosted(const QString& AChangedTables, bool AForceRefresh = false);
    void SetEditAction();
    void UpdateAction(TActionInfo& AInfo, int ACount);
    void OnEntityChange(TEntityChanges& AEntityChanges) { EntityChanged(AEntityChanges); }
    bool HeaderClick(TTbGridColumn* AColumn);
    void PageBarChanged();
    void PaginationToggled(bool AOn);
    // The order of the rows listed back on the column headers.
    void ShowListedOrder();
    void SyncCurrentRecordToGrid();

    TControllerInfo FControllerInfo;
    TChangesInspector FChangesInspector;
    std::unique_ptr<TBaseModel> FModel;
    std::unique_ptr<TModelEditBase> FModelEdit;
    // In the window's panels, which outlive the controller.
    std::unique_ptr<TFrameBaseModelEditor> FEditor;
    std::unique_ptr<TGridRowSource> FSource;
    std::unique_ptr<TFrameLimitQueryOC> FLimitQuery;
    std::unique_ptr<TSortTypeManager> FSortManager;
    std::unique_ptr<QAction> FPaginationButton;
    std::unique_ptr<TSharedHelperGridThumbPreview> FThumbPreview;  // a child too
    std::unique_ptr<TBarItems> FBarItems;
    QString FSearchText;
    qint64 FSearchTime = 0;
    QTimer FRefreshTimer;
    TActionInfo FEdit;
    TActionInfo FDelete;
    QStringList FPostLog;
    QString FIDListMacroName;
    TCustomReportRelation FReportRelation = crrNoRelation;
    int FDisableRefresh = 0;
    bool FCanPostChanges = true;
    bool FMultiEditMode = false;
    bool FPaginationEnabled = true;
    bool FCanRefresh = true;
    bool FRefreshHeldBack = false;
    bool FSubscribed = false;
    // What the last refresh listed: the page size and page, the column it
    // ordered by (compared only, never followed) and its direction.
    int FListedRowsPerPage = 0;
    int FListedPage = 1;
    const TTbGridColumn* FListedSortColumn = nullptr;
    bool FListedDescending = false;
};

}  // namespace tb
