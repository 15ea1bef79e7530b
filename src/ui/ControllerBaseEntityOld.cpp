/*
 * Joins a grid view, an editor frame, a paging bar and two models into one entity window.
 * CreateController must run first, since it makes the models and wires the callbacks that the
 * other methods rely on. Focusing a row moves the list model, and its before-scroll hook posts
 * pending edits and can refuse the move. User actions that reload the list settle unsaved edits
 * first, because Refresh itself does not ask. The changes inspector tells whether edits are
 * pending, while FDisableRefresh and FCanPostChanges keep reloading and posting from setting each
 * other off.
 */
#include "ui/ControllerBaseEntityOld.h"

#include "app/HighlightControl.h"
#include "app/MessageDialogs.h"
#include "app/SharedIcons.h"
#include "app/StringConstants.h"
#include "app/UiServices.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "model/BaseModel.h"
#include "model/ModelEditBase.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/GridRowSource.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "platform/widgets/FormatLabel.h"
#include "ui/BarItems.h"
#include "ui/FrameBaseModelEditor.h"
#include "ui/GridThumbPreview.h"
#include "ui/SharedEditorBase.h"

#include <QtCore/QDateTime>
#include <QtCore/QSignalBlocker>
#include <QtGui/QAction>
#include <QtGui/QCursor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tb {

namespace {

// The pattern is a copy, so the caller's text keeps its placeholder. Every %d is replaced: "Delete
// %d items" with 3 gives "Delete 3 items". A %s is left alone, which Post needs for its failure
// text.
QString Formatted(QString APattern, int ACount)
{
    return APattern.replace(QStringLiteral("%d"), QString::number(ACount));
}

// The list model's page as grid rows. A local post of the current record
// (every edit in the editor is one) repaints the rows instead of reloading
// them, so that the grid keeps its focused row and selection; new fields or
// another number of records reload.
class TOldModelRowSource : public TGridRowSource, private TDataLink {
public:
    explicit TOldModelRowSource(TDataSet& ADataSet) : FDataSet(ADataSet), FRows(&ADataSet)
    {
        FDataSet.addDataLink(this);
        // The starting count lets the first data set change be compared with the rows already
        // there.
        FCount = Count();
    }
    ~TOldModelRowSource() override { FDataSet.removeDataLink(this); }
    qsizetype gridRowCount() override { return FRows.gridRowCount(); }
    TGridRows gridFetch(qsizetype AFirst, qsizetype ACount) override
    {
        return FRows.gridFetch(AFirst, ACount);
    }

private:
    // A closed data set counts as -1, not 0, so opening an empty one still differs from the closed
    // state and reloads the grid.
    qsizetype Count() const { return FDataSet.isOpen() ? FDataSet.recordCount() : -1; }
    void dataEvent(TDataEvent AEvent, qintptr) override
    {
        switch (AEvent) {
        case deLayoutChange:
            FCount = Count();
            changed(true);
            break;
        case deDataSetChange: {
            const qsizetype count = Count();
            // Compared before FCount takes the new value: 50 records followed by 50 only repaint,
            // 50 followed by 51 reload.
            changed(count != FCount);
            FCount = count;
            break;
        }
        case deFieldChange:
        case deRecordChange:
            changed(false);
            break;
        default:
            break;
        }
    }

    // Not owned. The destructor unlinks from it, so the data set has to outlive this source.
    TDataSet& FDataSet;
    TDataSetRowSource FRows;  // reads the rows; its own change reports go nowhere
    qsizetype FCount = -1;
};

}  // namespace

// --- paging bar ----------------------------------------------------------------------------

TFrameLimitQueryOC::TFrameLimitQueryOC(QWidget* AParent, std::function<void()> AOnChange)
    : TFrameLimitQuery(AParent)
{
    setObjectName(QStringLiteral("FrameLimitQueryOC"));
    SetFilterToAll(true);
    // The frame argument is dropped because the controller reads the bar itself. An empty
    // AOnChange is allowed and does nothing.
    SetOnChange([AOnChange](TFrameLimitQuery*) {
        if (AOnChange)
            AOnChange();
    });
    FCount = new TFormatLabel(this);
    FCount->setObjectName(QStringLiteral("lblNumberofProducts"));
    Row()->addWidget(FCount);
    SetCountOfSelected(0, 0);
    if (AParent && AParent->layout())
        AParent->layout()->addWidget(this);
}

void TFrameLimitQueryOC::SetCurrentPage(int APage)
{
    BeginUpdate();
    // The scope guard closes the update bracket on every way out, so a throw while setting the
    // page cannot leave it open.
    const TScopeExit resume([this] { EndUpdate(); });
    SetPageCurrent(APage);
}

void TFrameLimitQueryOC::ShowPage(int ARowsPerPage, int APage)
{
    BeginUpdate();
    const TScopeExit resume([this] { EndUpdate(); });
    // The rows per page are found by their text in the box. A number the box does not list selects
    // the entry at LastViewIndex instead.
    const int at = editView()->findText(QString::number(ARowsPerPage));
    editView()->setCurrentIndex(at >= 0 ? at : LastViewIndex());
    SetPageCurrent(APage);
}

void TFrameLimitQueryOC::SetTotal(int ATotal)
{
    // The page is read before the new total goes in and set again after it. With pages present,
    // page 0 becomes 1; with none, the bar shows 0. The upper end is Refresh's task, which goes to
    // page 1 when the page lies past the last one.
    const int page = PageCurrent();
    SetRecordTotal(ATotal);
    SetCurrentPage(PageTotal() > 0 ? qMax(1, page) : 0);
}

void TFrameLimitQueryOC::SetCountOfSelected(int ASelected, int ATotal)
{
    FCount->SetCaption(QStringLiteral("<b>%1</b> of <b>%2</b>").arg(ASelected).arg(ATotal));
}

QString TFrameLimitQueryOC::CountText() const
{
    return FCount->text();
}

// --- sorting -------------------------------------------------------------------------------

TfmSortTypeDialog::TfmSortTypeDialog(QWidget* AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("fmSortTypeDialog"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    for (const bool numeric : {false, true}) {
        auto* button = new QPushButton(
            numeric ? QStringLiteral("Sort as numeric") : QStringLiteral("Sort as it is"), this);
        button->setObjectName(
            numeric ? QStringLiteral("bSortAsNumeric") : QStringLiteral("bSortAsItIs"));
        button->setMinimumSize(500, 60);
        layout->addWidget(button);
        // The dialog result carries the answer: Accepted means numeric, Rejected means as it is.
        // Closing with Escape also rejects, so it counts as the plain sort.
        connect(button, &QPushButton::clicked, this,
            [this, numeric] { numeric ? accept() : reject(); });
    }
    // Opens at the mouse pointer, which is where the header was just clicked.
    move(QCursor::pos());
}

bool TfmSortTypeDialog::SortAsNumeric(QWidget* AParent)
{
    // Blocks until the user has answered, so the caller can use the result straight away.
    TfmSortTypeDialog dialog(AParent);
    return dialog.exec() == QDialog::Accepted;
}

TSortTypeManager::TSortTypeManager(const QString& AFields, TTbGridDBTableView*)
{
    // "price, quantity" gives the two names without the blank. An empty text gives no names, and
    // then no header click asks for the sort type.
    for (const QString& f : AFields.split(u',', Qt::SkipEmptyParts))
        FFields.append(f.trimmed());
}

void TSortTypeManager::HeaderClicked(TTbGridColumn* AColumn)
{
    if (AColumn == nullptr || !FFields.contains(AColumn->fieldName()))
        return;
    // Column and answer are kept together. A click on a column outside FFields returns above and
    // leaves the previous pair as it was.
    FCurrent = AColumn;
    FAsNumeric = TfmSortTypeDialog::SortAsNumeric();
}

// --- the controller ------------------------------------------------------------------------

TControllerBaseEntityOld::TControllerBaseEntityOld(QObject* AOwner) : TOCComponent(AOwner)
{
    FRefreshTimer.setSingleShot(true);
    // While FCanRefresh is false the timer starts itself again with the same interval, so the
    // refresh is put off, not dropped. It runs at the first timeout after the flag is true again.
    QObject::connect(&FRefreshTimer, &QTimer::timeout, this, [this] {
        if (!FCanRefresh) {
            FRefreshTimer.start();
            return;
        }
        RefreshUnlessEditing();
    });
}

TControllerBaseEntityOld::~TControllerBaseEntityOld()
{
    // An exception that left a destructor would end the program, so it is logged here instead.
    try {
        DoneController();
        if (FSubscribed)
            PubSubEntityChange()->UnSubscribe(
                TEntityChangeEvent(this, &TControllerBaseEntityOld::OnEntityChange),
                GetEntityChanges());
        // The view belongs to the window and may live on, so it lets go of the row source before
        // that source is destroyed with the controller.
        if (FControllerInfo.GridView)
            FControllerInfo.GridView->setDataSource(nullptr);
        // The helpers that work on the view and the model are freed by hand here, while the model
        // still exists.
        FThumbPreview.reset();
        FBarItems.reset();
        FPaginationButton.reset();
        FLimitQuery.reset();
        FEditor.reset();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TControllerBaseEntityOld.Destroy"));
    }
}

void TControllerBaseEntityOld::CreateController(const TControllerInfo& AInfo)
{
    FControllerInfo = AInfo;
    // The editor is made before InitController, but is connected to the model only afterwards,
    // because InitController creates that model.
    FEditor.reset(GetEditorFrameClass(AInfo.EditorParent));
    if (FEditor && AInfo.EditorParent && AInfo.EditorParent->layout())
        AInfo.EditorParent->layout()->addWidget(FEditor.get());
    FPaginationEnabled = true;
    InitController();
    // InitController has just installed the scroll actions. They stay quiet while the grid and
    // editor are attached, so the wiring does not count as the user moving between records.
    FModel->SuspendScrollMonitor();
    {
        const TScopeExit resume([this] { FModel->ResumeScrollMonitor(); });
        FSource = std::make_unique<TOldModelRowSource>(FModel->MainDataSet());
        if (AInfo.GridView)
            AInfo.GridView->setDataSource(FSource.get());
        if (AInfo.LimitParent)
            FLimitQuery = CreateLimitQueryFrame(AInfo.LimitParent, [this] { PageBarChanged(); });
        // An editor that cannot connect is dropped and the controller goes on without one. This is
        // why the other methods test FEditor before using it.
        if (FEditor && !FEditor->ConnectToModel(FModel.get())) {
            FEditor.reset();
        }
    }
    if (FEditor) {
        FEditor->SetOnPostClick([this] { ApplyChanges(); });
        // Cancel takes the same path as a finished post, with no changed tables: the record is
        // read again over the typed values, the inspector is cleared and a held-back refresh is
        // started.
        FEditor->SetOnCancelClick([this] { OnChangesPosted(QString()); });
    }
    if (TTbGridDBTableView* view = AInfo.GridView) {
        // The current record moves only through the model (its automatic post).
        view->SetEditable(false);
        // Selection changes during a refresh are ignored, since AfterRefresh brings captions,
        // counts and editor mode up to date once at the end.
        QObject::connect(view, &TTbGridDBTableView::rowSelectionChanged, this, [this] {
            if (FDisableRefresh == 0)
                UpdateSelectionInfo(false);
        });
        // Grid rows count from 0 and records from 1, so row 0 is record 1. The result of MoveTo
        // decides whether the row may take the focus; it is false when AutoPost refuses to leave
        // the record.
        view->SetOnCanFocusRecord([this](int, int ATo) { return FModel->MoveTo(ATo + 1); });
        QObject::connect(
            view, &TTbGridDBTableView::focusedRowChanged, this, [this, view](int ARow) {
                // A refused move puts the focus back on the model's record.
                if (ARow >= 0 && !FModel->MoveTo(ARow + 1))
                    view->SetFocusedRow(static_cast<int>(FModel->MainDataSet().recNo()) - 1);
            });
        view->SetOnHeaderClick([this](TTbGridColumn* AColumn) { return HeaderClick(AColumn); });
        view->SetOnKeyboardSearch([this](const QString& AText) { IncrementalSearch(AText); });
    }
    LockGridBar(AInfo.Bar);
    if (AInfo.Bar) {
        FPaginationButton.reset(AInfo.Bar->addAction(GetStringConstant(
            QStringLiteral("cvShowHidePageFilter"), QStringLiteral("Show/Hide Page Filter"))));
        FPaginationButton->setObjectName(QStringLiteral("bbPagination"));
        FPaginationButton->setCheckable(true);
        // Checked before the signal is connected, so this first setting does not run
        // PaginationToggled and reload the list.
        FPaginationButton->setChecked(true);
        QObject::connect(FPaginationButton.get(), &QAction::toggled, this,
            [this](bool AOn) { PaginationToggled(AOn); });
    }
    FSortManager = std::make_unique<TSortTypeManager>(GetNumericSortFields(), AInfo.GridView);
}

void TControllerBaseEntityOld::InitController()
{
    FCanRefresh = true;
    FCanPostChanges = true;
    FMultiEditMode = false;
    // Each check of the inspector brings the editor's post panel in line with whether there is
    // something to post.
    FChangesInspector.SetOnChangesCheckEvent([this] {
        if (FEditor)
            FEditor->UpdatePostPanel();
    });
    FModelEdit = GetModelEditClass();
    FModel = GetModelClass();
    FModel->SetChangesInspector(&FChangesInspector);
    FModel->SetOnScrollAction([this] {
        if (FEditor)
            FEditor->ExecuteOnScrollActions();
    });
    // A false from AutoPost stops the move, which keeps a record with unsaved or invalid edits
    // current.
    FModel->SetBeforeScrollActions([this] { return AutoPost(); });
    const TEntityChanges kinds = GetEntityChanges();
    if (!kinds.IsEmpty()) {
        PubSubEntityChange()->Subscribe(
            TEntityChangeEvent(this, &TControllerBaseEntityOld::OnEntityChange), kinds);
        // Remembered so that the destructor unsubscribes only what was subscribed; a controller
        // without entity kinds never registers.
        FSubscribed = true;
    }
    // Reads the actions from FControllerInfo, so CreateController has to fill that before it calls
    // this method.
    SetEditAction();
}

void TControllerBaseEntityOld::DoneController()
{
    if (FControllerInfo.GridView)
        QObject::disconnect(FControllerInfo.GridView, nullptr, this, nullptr);
}

void TControllerBaseEntityOld::SetEditAction()
{
    try {
        // Each text holds two lines, the caption for one record and the one for several.
        // "Edit\r\nEdit %d items" gives the hints "Edit (Ctrl+E)" and "Edit %d items (Ctrl+E)",
        // whose %d UpdateAction fills in later. A missing second line reads as empty.
        const QStringList edit = GetEditActionText().split(QStringLiteral("\r\n"));
        const QStringList del = GetDeleteActionText().split(QStringLiteral("\r\n"));
        FEdit = {edit.value(0), edit.value(1), edit.value(0) + QStringLiteral(" (Ctrl+E)"),
            edit.value(1) + QStringLiteral(" (Ctrl+E)"), FControllerInfo.EditAction};
        FDelete = {del.value(0), del.value(1), del.value(0) + QStringLiteral(" (Delete)"),
            del.value(1) + QStringLiteral(" (Delete)"), FControllerInfo.DeleteAction};
        if (FEdit.Action)
            QObject::connect(FEdit.Action.data(), &QAction::triggered, this, [this] { Edit(); });
        if (FDelete.Action)
            QObject::connect(
                FDelete.Action.data(), &QAction::triggered, this, [this] { Delete(); });
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TControllerBaseEntityOld.SetEditAction"));
    }
}

void TControllerBaseEntityOld::UpdateAction(TActionInfo& AInfo, int ACount)
{
    if (!AInfo.Action)
        return;
    // With nothing selected the action is only disabled and keeps its last caption, as neither
    // branch below applies to 0.
    AInfo.Action->setEnabled(ACount > 0);
    if (ACount == 1) {
        AInfo.Action->setText(AInfo.CaptionSingle);
        AInfo.Action->setToolTip(AInfo.HintSingle);
    } else if (ACount > 1) {
        AInfo.Action->setText(Formatted(AInfo.CaptionMulti, ACount));
        AInfo.Action->setToolTip(Formatted(AInfo.HintMulti, ACount));
    }
}

void TControllerBaseEntityOld::UpdateSelectionInfo(bool ASelectFocused)
{
    TTbGridDBTableView* view = FControllerInfo.GridView;
    if (view == nullptr)
        return;
    // The focused row is selected only when no row is, so a selection the user made is never
    // replaced.
    if (ASelectFocused && view->HasFocusedRow() && view->SelectedRows().isEmpty())
        view->SelectFocusedRow();
    const int selected = static_cast<int>(view->SelectedRows().size());
    const bool multi = selected > 1;
    // Runs only when the selection crosses between one and two rows. Going from 2 to 5 changes the
    // captions but not the mode. The model switches before the editor, whose scroll actions then
    // run in the new mode.
    if (multi != FMultiEditMode) {
        FMultiEditMode = multi;
        FModel->SetMultiEditMode(multi);
        if (FEditor) {
            FEditor->SetMultiEditMode(multi);
            FEditor->ExecuteOnScrollActions();
        }
    }
    if (FLimitQuery)
        FLimitQuery->SetCountOfSelected(selected, FLimitQuery->RecordTotal());
    UpdateAction(FEdit, selected);
    UpdateAction(FDelete, selected);
    // UpdateAction has just enabled the button for any selection, so the user's right has to be
    // applied after it. With nothing selected the button stays disabled whatever the right says.
    if (FDelete.Action && selected > 0)
        FDelete.Action->setEnabled(AccessGranted(kOldEntityDeleteRight));
}

void TControllerBaseEntityOld::SetPaginationEnabled(bool AValue)
{
    // Set before the button, because setChecked runs PaginationToggled, which returns early only
    // when the flag already has the new value.
    FPaginationEnabled = AValue;
    if (FControllerInfo.LimitParent)
        FControllerInfo.LimitParent->setVisible(AValue);
    if (FPaginationButton && FPaginationButton->isChecked() != AValue)
        FPaginationButton->setChecked(AValue);
    // Starts again at the first page and asks nothing about unsaved edits; PaginationToggled has
    // settled them before it comes here.
    Refresh(true, false);
}

void TControllerBaseEntityOld::PaginationToggled(bool AOn)
{
    // SetPaginationEnabled sets the button too.
    if (AOn == FPaginationEnabled)
        return;
    if (!ResolveUnsavedEdits()) {
        const QSignalBlocker quiet(FPaginationButton.get());
        FPaginationButton->setChecked(!AOn);
        return;
    }
    SetPaginationEnabled(AOn);
}

void TControllerBaseEntityOld::PageBarChanged()
{
    // The bar already shows the new choice at this point, while the list still shows the old page.
    // False means the user cancelled or the post failed.
    if (!ResolveUnsavedEdits()) {
        // The bar goes back to the page still listed.
        if (FLimitQuery)
            FLimitQuery->ShowPage(FListedRowsPerPage, FListedPage);
        return;
    }
    Refresh(false, false);
}

bool TControllerBaseEntityOld::HeaderClick(TTbGridColumn* AColumn)
{
    // A paged list orders on the server; the whole list may sort itself.
    const bool paged = FPaginationEnabled && FLimitQuery && FLimitQuery->RowsPerPage() > 1;
    // RowsPerPage above 1 is the same test Refresh uses to choose between paged and whole lists.
    // The two have to agree, since Refresh passes the order to the model only in the paged case.
    if (paged && !ResolveUnsavedEdits()) {
        ShowListedOrder();
        return true;
    }
    if (FSortManager && AColumn)
        FSortManager->HeaderClicked(AColumn);
    if (paged) {
        // The sort type has been asked by now, and Refresh reads it together with the column's
        // sort order. True tells the view that the click is dealt with.
        Refresh(false, false);
        return true;
    }
    return false;
}

void TControllerBaseEntityOld::ShowListedOrder()
{
    TTbGridDBTableView* view = FControllerInfo.GridView;
    if (!view)
        return;
    // The remembered column is only compared with those the view has now and is never used
    // directly, so a column removed since the last refresh leads to no order at all.
    for (TTbGridColumn* column : view->ColumnsInDisplayOrder())
        if (column == FListedSortColumn) {
            view->SetSortOrder(
                column, FListedDescending ? TGridSortOrder::Descending : TGridSortOrder::Ascending);
            return;
        }
    view->SetSortOrder(nullptr, TGridSortOrder::None);
}

// --- refreshing ----------------------------------------------------------------------------

void TControllerBaseEntityOld::Refresh(bool AResetPage, bool AHardRefresh)
{
    // A refresh asked for while another is running is ignored, not queued.
    if (FDisableRefresh > 0 || !FModel)
        return;
    // Reloading moves the current record and writes into the editor. With both monitors off,
    // neither counts as a user edit or sets off an automatic post.
    DisableRefresh();
    FChangesInspector.StopMonitoring();
    FModel->SuspendScrollMonitor();
    TTbGridDBTableView* view = FControllerInfo.GridView;
    // Taken before the reload, which may move the focus; -1 stands for no view.
    const int focused = view ? view->FocusedRow() : -1;
    // Runs on every way out, also after a logged exception. The page and order now listed are kept
    // so that PageBarChanged and HeaderClick can go back to them. Refreshing is enabled again
    // before AfterRefresh, whose row selection would otherwise be ignored by the selection
    // handler.
    const TScopeExit done([this, view] {
        if (FLimitQuery) {
            FListedRowsPerPage = FLimitQuery->RowsPerPage();
            FListedPage = FLimitQuery->CurrentPage();
        }
        const TTbGridColumn* sorted = view ? view->SortedColumn() : nullptr;
        FListedSortColumn = sorted;
        FListedDescending = sorted && sorted->sortOrder() == TGridSortOrder::Descending;
        if (FThumbPreview)
            FThumbPreview->ClearCache();
        FChangesInspector.ResumeMonitoring();
        FModel->ResumeScrollMonitor();
        EnableRefresh();
        if (FEditor)
            FEditor->SetShowNoSelectedRecordPage(FModel->IsEmpty());
        AfterRefresh();
    });
    try {
        if (FLimitQuery && FPaginationEnabled && FLimitQuery->RowsPerPage() > 1) {
            const int total = FModel->GetAllPagesRecordCount();
            const int rows = FLimitQuery->RowsPerPage();
            FLimitQuery->SetTotal(qMax(0, total));
            FModel->SetRowsPerPage(rows);
            const int pages = FLimitQuery->PageCount();
            int page = FLimitQuery->CurrentPage();
            // With 120 records at 50 a page there are 3 pages, so a bar left on page 4 after
            // deletions goes to page 1. For an empty list the model still gets page 1, while the
            // bar shows 0.
            if (AResetPage || pages < page || page < 1)
                page = 1;
            FModel->SetPageNumber(page);
            FLimitQuery->SetCurrentPage(pages > 0 ? page : 0);
            // The order is cleared first, so a view without a sorted column gives the model no
            // leftover order. Only the first sorted column in display order is taken.
            FModel->SetOrderByField(QString());
            FModel->SetOrderByDescending(false);
            FModel->SetOrderAsNumeric(false);
            if (view)
                for (TTbGridColumn* column : view->ColumnsInDisplayOrder())
                    if (column->sortOrder() != TGridSortOrder::None) {
                        FModel->SetOrderByField(column->fieldName());
                        FModel->SetOrderByDescending(
                            column->sortOrder() == TGridSortOrder::Descending);
                        FModel->SetOrderAsNumeric(FSortManager && FSortManager->AsNumeric(column));
                        break;
                    }
        } else {
            // Zero rows per page and page 0 ask for the whole list. No order is passed, since the
            // grid may then sort by itself.
            FModel->SetRowsPerPage(0);
            FModel->SetPageNumber(0);
            FModel->SetOrderByField(QString());
            if (FLimitQuery)
                FLimitQuery->SetTotal(FModel->GetAllPagesRecordCount());
        }
        if (AHardRefresh) {
            FModel->HardRefresh();
            if (FEditor)
                FEditor->Refresh();
            // Releases a delayed refresh that was waiting with FCanRefresh off.
            FCanRefresh = true;
        } else {
            FModel->Refresh();
        }
        if (view && !FModel->IsEmpty()) {
            // Keeps the focus at the same place in the list: row 9 of a list that shrank to 6
            // records becomes row 5, the last one. Without an earlier focus, -1 becomes row 0.
            const int row =
                qBound(0, focused, static_cast<int>(FModel->MainDataSet().recordCount()) - 1);
            // The model moves first, so the focus callbacks of the view find it already on that
            // record.
            FModel->MoveTo(row + 1);
            view->SetFocusedRow(row);
        }
        FModel->RefreshCurrentRecord();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TControllerBaseEntityOld.Refresh"));
    }
}

void TControllerBaseEntityOld::RefreshUnlessEditing()
{
    // Edits not saved yet are not read over: the refresh is due at their
    // save or cancel.
    if (FChangesInspector.ModificationsDetected()) {
        // OnChangesPosted takes this flag back and starts the refresh then.
        FRefreshHeldBack = true;
        return;
    }
    Refresh(false, false);
}

bool TControllerBaseEntityOld::RefreshAsked(bool AResetPage, bool AHardRefresh)
{
    // The way in for refreshes the user asks for. False means that the edits are still there and
    // nothing was read.
    if (!ResolveUnsavedEdits())
        return false;
    Refresh(AResetPage, AHardRefresh);
    return true;
}

IUiQuestions& TControllerBaseEntityOld::Questions() const
{
    // A controller made without an owner asks in the window it was set up in.
    const QObject* inWindow = parent() ? this : FControllerInfo.Owner;
    return UiServicesOf(inWindow).Questions();
}

bool TControllerBaseEntityOld::ResolveUnsavedEdits()
{
    if (!FChangesInspector.ModificationsDetected())
        return true;
    // True lets the caller reload: the edits were posted or thrown away. A cancelled question and
    // a failed post both give false, and the edits stay in the editor.
    switch (Questions().AskUnpostedBeforeRefresh(GetItemCaption().toLower())) {
    case TUnpostedChoice::Post:
        return PostUnsavedEdits();
    case TUnpostedChoice::Discard:
        DiscardUnsavedEdits();
        return true;
    case TUnpostedChoice::Cancel:
        break;
    }
    return false;
}

bool TControllerBaseEntityOld::PostUnsavedEdits()
{
    // A record with a required value missing is not posted: the hint shows
    // which, and the edits stay.
    if (!FMultiEditMode && FEditor && !FEditor->GetCanSave())
        return false;
    return ApplyChanges();
}

void TControllerBaseEntityOld::AfterRefresh()
{
    UpdateSelectionInfo(true);
}

void TControllerBaseEntityOld::RefreshWithDelay(int ADelay, bool ACanRefresh)
{
    FCanRefresh = ACanRefresh;
    // Starting a running timer begins its wait again, so several calls in quick succession end in
    // one refresh, ADelay after the last. With ACanRefresh false it waits further until the flag
    // is set.
    FRefreshTimer.setInterval(ADelay);
    FRefreshTimer.start();
}

// --- editing -------------------------------------------------------------------------------

void TControllerBaseEntityOld::AddNew(const QString& AHint)
{
    ShowEditor(AHint);
    FModel->AddNew();
    if (FEditor && !FModel->IsEmpty()) {
        FEditor->SetShowNoSelectedRecordPage(false);
        if (TTbGridDBTableView* view = FControllerInfo.GridView) {
            // Focusing the new row is not a move by the user; with the monitor on it could set off
            // the automatic post of a record just begun.
            FModel->SuspendScrollMonitor();
            const TScopeExit resume([this] { FModel->ResumeScrollMonitor(); });
            view->SetFocusedRow(static_cast<int>(FModel->MainDataSet().recNo()) - 1);
            view->SelectFocusedRow();
        }
    }
}

void TControllerBaseEntityOld::Edit()
{
    // The hint is the action's present caption, so with several rows selected it names their
    // number.
    ShowEditor(FEdit.Action ? FEdit.Action->text() : FEdit.CaptionSingle);
}

void TControllerBaseEntityOld::ShowEditor(const QString& AHint)
{
    try {
        if (!FEditor)
            return;
        // Goes up from the editor's parent to the nearest dock and brings it to the front, as it
        // may be hidden or lie behind another tab.
        for (QWidget* w = FControllerInfo.EditorParent; w; w = w->parentWidget())
            if (auto* dock = qobject_cast<QDockWidget*>(w)) {
                dock->show();
                dock->raise();
                break;
            }
        FEditor->setFocus();
        if (!AHint.isEmpty())
            ShowHintInformation(FEditor.get(), AHint, QString(), true);
        HighlightControl(FEditor.get(), 1, 500, QColor(Qt::red));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TControllerBaseEntityOld.ShowEditor"));
    }
}

TSharedHelperGridThumbPreview* TControllerBaseEntityOld::CreateThumbPreview(
    TTbGridColumn* AColumn, int APreviewHeight)
{
    // The controller keeps the preview and the caller only borrows it. The old one goes first, so
    // a call without a column just removes it.
    FThumbPreview.reset();
    if (FControllerInfo.GridView && AColumn)
        FThumbPreview.reset(new TGridThumbPreview(
            this, FControllerInfo.GridView, AColumn, nullptr, APreviewHeight));
    return FThumbPreview.get();
}

TBarItems* TControllerBaseEntityOld::AddGridSuperviseBarItems(int AIndex)
{
    if (!FControllerInfo.Bar || !FControllerInfo.GridView)
        return nullptr;
    FBarItems.reset();
    // The grid around the view, when there is one, for its filter row and group box.
    TTbGrid* grid = nullptr;
    // Stops at the nearest grid around the view.
    for (QWidget* w = FControllerInfo.GridView->parentWidget(); w && !grid; w = w->parentWidget())
        grid = dynamic_cast<TTbGrid*>(w);
    // A bare view has no filter row or group box to show.
    const TBarItemsList items = grid ? TBarItemsList()
                                     : BarItems({biBestFit, biAutoWidth, biHTMLExport, biXMLExport,
                                         biTextExport, biCsvExport, biXLSExport, biXLSXExport});
    FBarItems.reset(
        AddGridBarItemsForView(FControllerInfo.Bar, grid, FControllerInfo.GridView, AIndex, items));
    // Takes a parent only when the builder gave none. The destructor resets FBarItems before
    // QObject deletes its children, so the items are freed once.
    if (FBarItems && !FBarItems->parent())
        FBarItems->setParent(this);
    return FBarItems.get();
}

TBarItems* TControllerBaseEntityOld::FullBarNormalization()
{
    TBarItems* items = AddGridSuperviseBarItems(-1);
    // CreateController locked the bar before these buttons were on it, so it is locked again.
    LockGridBar(FControllerInfo.Bar);
    return items;
}

bool TControllerBaseEntityOld::IncrementalSearch(const QString& AText)
{
    TTbGridDBTableView* view = FControllerInfo.GridView;
    if (!view || !FModel || AText.isEmpty())
        return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Keys within Qt's input interval add to the search text: "a" and "b" typed quickly look for
    // "ab", while after a pause "b" starts a new search. The text is kept even when nothing
    // matches.
    const bool goOn = now - FSearchTime <= QApplication::keyboardInputInterval();
    FSearchTime = now;
    FSearchText = goOn ? FSearchText + AText : AText;
    const QModelIndex current = view->currentIndex();
    TTbGridColumn* column = view->Column(current.isValid() ? current.column() : 0);
    TTbQuery& rows = FModel->MainDataSet();
    if (!column || !rows.isOpen() || rows.recordCount() == 0)
        return false;
    const TDataField* field = rows.findField(column->fieldName());
    if (!field)
        return false;
    const int count = static_cast<int>(rows.recordCount());
    // A text that grows keeps matching the focused row; a new one starts after it.
    const int start = qMax(0, view->FocusedRow()) + (goOn ? 0 : 1);
    for (int i = 0; i < count; ++i) {
        // Wraps round at the end: with 5 rows and row 3 focused, a new text tries 4, 0, 1, 2 and
        // then 3. Values are read by row, so the current record does not move during the search.
        const int row = (start + i) % count;
        if (rows.value(row, field->index())
                .toString()
                .startsWith(FSearchText, Qt::CaseInsensitive)) {
            if (row != view->FocusedRow()) {
                view->SetFocusedRow(row);
                view->clearSelection();
                view->SelectFocusedRow();
            }
            // The focus can be refused when the edits of the current record cannot be posted, so
            // the result is checked, not assumed.
            return view->FocusedRow() == row;
        }
    }
    return false;
}

bool TControllerBaseEntityOld::AutoPost()
{
    // True lets the scroll go on. FCanPostChanges is off while OnChangesPosted reads the record
    // again, which keeps that from posting a second time. Multi-edit changes wait for the post
    // button, since they go to every selected record.
    if (!FChangesInspector.ModificationsDetected() || !FCanPostChanges || FMultiEditMode)
        return true;
    // A record with a required value missing is not left: the hint shows
    // which, and the edits stay.
    if (FEditor && !FEditor->GetCanSave())
        return false;
    return ApplyChanges();
}

bool TControllerBaseEntityOld::ApplyChanges()
{
    BeforeApplyChanges();
    // The closing hook runs on each return below, also after a declined question or a failed post.
    const TScopeExit after([this] { AfterApplyChanges(); });
    if (FMultiEditMode) {
        const int count = static_cast<int>(GetSelectedIDList().size());
        if (!Questions().ConfirmMultiEdit(count))
            return false;
        const TPostInfo post = FModel->GetPostInfo();
        Post(post, QString());
        // The refresh is forced because the post touched several rows, while the record refresh
        // covers only the current one.
        OnChangesPosted(post.ChangedTables, true);
        return true;
    }
    const TPostInfo post = FModel->GetPostInfo();
    bool ok = false;
    {
        FModel->SuspendScrollMonitor();
        const TScopeExit resume([this] { FModel->ResumeScrollMonitor(); });
        ok = FModelEdit->PostChanges(post);
        // A new record takes the id the edit model reports before OnChangesPosted reads it again
        // by that id.
        if (ok && post.IsNew)
            FModel->SetNewRecordId(FModelEdit->CurrentID());
    }
    if (!ok) {
        // The edits stay; what the server said is shown as every editor
        // shows a failed save.
        ShowSaveFailure(
            FEditor ? static_cast<QWidget*>(FEditor.get()) : FControllerInfo.EditorParent,
            FModelEdit->Errors().join(u'\n'));
        return false;
    }
    OnChangesPosted(post.ChangedTables);
    return true;
}

void TControllerBaseEntityOld::OnChangesPosted(const QString& AChangedTables, bool AForceRefresh)
{
    // Off until the inspector is cleared, so that reading the record again below cannot start
    // another post. The guard restores it on every way out.
    FCanPostChanges = false;
    const TScopeExit done([this] {
        FChangesInspector.Clear();
        FCanPostChanges = true;
        if (FEditor)
            FEditor->UpdatePostPanel();
    });
    if (FMultiEditMode)
        FModel->RefreshMultiEdit();
    // A held-back refresh shows what changed elsewhere meanwhile.
    if (std::exchange(FRefreshHeldBack, false) || AForceRefresh || FModel->IsNew())
        RefreshWithDelay(100);
    // A record still new is not read on its own; the delayed full refresh above takes care of it.
    if (!FModel->IsNew())
        FModel->RefreshCurrentRecord();
    // Cancel passes an empty text, so nothing is announced as changed.
    if (!AChangedTables.isEmpty())
        AfterChangesPosted(AChangedTables);
}

QList<int> TControllerBaseEntityOld::Post(
    const TPostInfo& APostInfo, const QString& ALogText, const QList<int>& AIdList)
{
    FPostLog.clear();
    const QString okText = ALogText.trimmed().isEmpty() ? GetItemCaption()
            + GetStringConstant(QStringLiteral("cvItemWithIDModified"),
                QStringLiteral(" with id %d was successfully modified."))
                                                        : ALogText;
    const QString failText = GetItemCaption() + QStringLiteral(" with id %d was not modified: %s");
    // An empty list means the present selection. The ids are fixed here, so a later change of the
    // selection does not affect the run.
    const QList<int> ids = AIdList.isEmpty() ? GetSelectedIDList() : AIdList;
    // The progress list, where the window above registered it: a line per
    // id, and Cancel ends the run after the current id.
    std::unique_ptr<IPostProgressList> progress;
    if (IPostProgressListService* service = PostProgressListService())
        progress = service->Open(GetStringConstant(QStringLiteral("cvCurrentProgress"),
                                     QStringLiteral("Current progress: %d of %d")),
            static_cast<int>(ids.size()));
    QList<int> failed;
    int posted = 0;
    for (int id : ids) {
        // Each id gets its own copy of the post data. IsNew is cleared so that the values change
        // the existing record and do not add one.
        TPostInfo one = APostInfo;
        one.ID = id;
        one.IsNew = false;
        if (FModelEdit->PostChanges(one)) {
            FPostLog.append(Formatted(okText, id));
            if (progress)
                progress->Modified(FPostLog.last());
        } else {
            failed.append(id);
            // Formatted fills in the id and the second replace the first error text, which is
            // empty when the model reports none.
            FPostLog.append(Formatted(failText, id)
                                .replace(QStringLiteral("%s"), FModelEdit->Errors().value(0)));
            if (progress)
                progress->Failed(FPostLog.last());
        }
        // Counts failed ids too, so Finish gets the number of ids tried. After a cancel, the ids
        // not reached are neither counted nor returned as failed.
        ++posted;
        LogStr(FPostLog.last(), QStringLiteral("TControllerBaseEntityOld.Post"));
        if (progress && progress->CancelPressed())
            break;
    }
    if (progress) {
        progress->Finish(posted);
        // The progress list is closed before the warning opens.
        progress.reset();
    }
    if (!failed.isEmpty()) {
        QStringList texts;
        for (int id : failed)
            texts.append(QString::number(id));
        // With ids 7 and 9 failing out of five this reads "2 of 5 records could not be modified
        // (ids 7, 9)."
        ShowMessageWarning(QStringLiteral("%1 of %2 records could not be modified (ids %3).")
                               .arg(failed.size())
                               .arg(ids.size())
                               .arg(texts.join(QStringLiteral(", "))));
    }
    return failed;
}

QList<int> TControllerBaseEntityOld::GetSelectedIDList() const
{
    QList<int> ids;
    if (FControllerInfo.GridView)
        for (qint64 id : FControllerInfo.GridView->GetGridSelectedIds(FModel->IDFieldName()))
            ids.append(static_cast<int>(id));
    return ids;
}

QString TControllerBaseEntityOld::GetSelectedIDListAsString() const
{
    QStringList texts;
    QList<int> ids = GetSelectedIDList();
    // Sorted as numbers before they become text: 10, 9 and 2 give "2,9,10". An empty selection
    // gives "Null", so the text is never empty inside an SQL list.
    std::sort(ids.begin(), ids.end());
    for (int id : ids)
        texts.append(QString::number(id));
    return texts.isEmpty() ? QStringLiteral("Null") : texts.join(u',');
}

void TControllerBaseEntityOld::ReFillReportList(
    QMenu* ASubItem, const QString& AIDListMacroName, TCustomReportRelation AReportRelation)
{
    // The menu entries read this name when clicked, so the name from the latest call applies.
    FIDListMacroName = AIDListMacroName;
    FReportRelation = AReportRelation;
    IReportService* service = ReportService();
    if (!ASubItem || !service)
        return;
    QStringList reports = service->GetCustomReportsByRelation(AReportRelation);
    // The receipts belong to the point of sale's printer.
    reports.removeIf([](const QString& AName) {
        return AName == QLatin1String("Receipt_58") || AName == QLatin1String("Receipt_80");
    });
    // The whole sub-menu hides when no report is left after the filter. Its old entries then stay
    // in place until a later fill finds reports.
    ASubItem->menuAction()->setVisible(!reports.isEmpty());
    if (reports.isEmpty())
        return;
    // The menu owns its entries: clearing it frees them.
    ASubItem->clear();
    for (const QString& report : std::as_const(reports)) {
        auto* item =
            new QAction(SharedIcon(QStringLiteral("custom_report_bmp_16")), report, ASubItem);
        // The name itself, not the caption: an "&" in a name is no mnemonic.
        item->setData(report);
        ASubItem->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] {
            IReportService* reportService = ReportService();
            if (!reportService)
                return;
            // The selection is read at the click, not when the menu was filled. Ids 7 and 3 give "
            // IN (3,7) "; no selection gives " <> -1", which lets through every other id.
            const QList<int> ids = GetSelectedIDList();
            const QString condition = ids.isEmpty()
                ? QStringLiteral(" <> -1")
                : QStringLiteral(" IN (%1) ").arg(GetSelectedIDListAsString());
            reportService->ShowCustomReport(item->data().toString(), FIDListMacroName, condition);
        });
    }
}

QString TControllerBaseEntityOld::DeleteQuestion(const QList<int>& AIds)
{
    // The first line asks about one record, the second about several with %d for their number.
    const QStringList lines = GetDeleteConfirmationText().split(QStringLiteral("\r\n"));
    return AIds.size() == 1 ? lines.value(0)
                            : Formatted(lines.value(1), static_cast<int>(AIds.size()));
}

void TControllerBaseEntityOld::Delete()
{
    const QList<int> ids = GetSelectedIDList();
    if (ids.isEmpty() || !ShowConfirmation(DeleteQuestion(ids))) {
        // Nothing deleted, nothing to announce; the list is read again, but
        // not over edits not saved yet (their save or cancel reads it).
        RefreshUnlessEditing();
        return;
    }
    // The delete's refresh reads the editor's record again: edits not saved
    // yet are posted or discarded first, or nothing is deleted.
    if (!ResolveUnsavedEdits())
        return;
    // The announcement comes after the list has been read again, and also when some of the records
    // could not be deleted.
    const TScopeExit announce([this] { AnnounceDelete(); });
    DeleteIds(ids);
    // What the inspector still holds may belong to a record that is gone, so it is cleared before
    // the list is read.
    FChangesInspector.Clear();
    Refresh(false, false);
}

void TControllerBaseEntityOld::DeleteIds(const QList<int>& AIdList)
{
    // A partial failure is shown but not thrown, so Delete goes on to its refresh and the list
    // shows what is really left.
    if (!FModelEdit->Delete(AIdList))
        ShowMessageError(QStringLiteral("Not every record could be deleted:\n")
            + FModelEdit->Errors().join(u'\n'));
}

}  // namespace tb
