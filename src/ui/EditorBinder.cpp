#include "ui/EditorBinder.h"

#include "foundation/Exception.h"
#include "foundation/IdList.h"
#include "foundation/ScopeGuard.h"
#include "model/SharedModelGetDataBase.h"
#include "platform/dataset/DataSet.h"
#include "ui/EntityEditor.h"
#include "ui/GridIdList.h"
#include "ui/SharedDisplayerBaseGrid.h"

#include <stdexcept>

namespace tb {

TEditorBinderBase::TEditorBinderBase(
    IEntityEditor& AEditor, TOnEdit AOnEdit, TSharedDisplayerBase& ADisplayer)
    : QObject(nullptr), FEditor(AEditor), FDisplayer(ADisplayer), FOnEdit(std::move(AOnEdit)),
      FMainIdFieldName(AEditor.GetIdFieldName())
{
    FEditor.SetChangesCallBack(
        [this](bool posted, bool wasInserting) { OnEditorChanges(posted, wasInserting); });
    FEditTimer.setInterval(kEditDelayMs);
    FEditTimer.setSingleShot(true);
    connect(&FEditTimer, &QTimer::timeout, this, [this] {
        FEditTimer.stop();
        try {
            LoadEditor(false);
        } catch (const std::exception&) {
            // The next selection loads again; a timer has no caller to tell.
        }
    });
}

void TEditorBinderBase::DisableControls()
{
    ++FDisableControlsCounter;
    FEditTimer.stop();
}

void TEditorBinderBase::EnableControls(bool ADoEditorEdit)
{
    if (FDisableControlsCounter > 0)
        --FDisableControlsCounter;
    if (FDisableControlsCounter == 0 && ADoEditorEdit) {
        // The list was read again under unposted changes: the editor keeps
        // its record and them, and the list is read again after their post
        // or cancel (the edited row may have moved or gone meanwhile).
        if (FEditor.Modified()) {
            FRefreshHeldBack = true;
            return;
        }
        LoadEditor(true);
    }
}

bool TEditorBinderBase::HoldBackRefresh()
{
    FEditor.CommitOpenEdit();
    if (!FEditor.Modified())
        return false;
    FRefreshHeldBack = true;
    return true;
}

void TEditorBinderBase::RestartEditTimer()
{
    FEditTimer.stop();
    FEditTimer.start();
}

void TEditorBinderBase::LoadEditor(bool AReload)
{
    ++FLoadCount;
    FillIdList();
    if (AReload) {
        FEditor.CancelChanges();
        FEditor.CancelModel();
        FEditor.Edit();
    } else if (!FEditor.IsInserting()) {
        FEditor.Edit();
    }
    if (FOnEdit)
        FOnEdit(FEditor.EditorWidget());
}

void TEditorBinderBase::OnEditorChanges(bool APosted, bool AWasInserting)
{
    // A value typed into a new record's row of the list is posted while the
    // list still edits its cells: re-reading it here would close the next
    // cell (the delayed read below follows instead).
    if (APosted && AWasInserting && !FPostingListValue && FEditor.IdList().Count() == 1
        && !FDisplayer.IsRefreshDisabled()) {
        FRefreshHeldBack = false;
        ShowPostedRecord(FEditor.IdList().Ids().first());
        return;
    }
    if (FRefreshHeldBack && !FDisplayer.IsRefreshDisabled()) {
        // What other windows changed meanwhile shows now, in every row.
        FRefreshHeldBack = false;
        if (FPostingListValue)
            FDisplayer.RefreshDataWithDelay(0);
        else
            FDisplayer.RefreshData();
        return;
    }
    TDataSet* data = GetBindedDataSet();
    if (!data)
        return;
    if (FPostingListValue) {
        // Read again now the list would close its open cell: the row of the
        // cell is, and the whole list once the cell is closed.
        if (AWasInserting)
            FDisplayer.RefreshDataWithDelay(0);
        else
            FDisplayer.RefreshRecord();
        return;
    }
    if (FEditor.IdList().Count() == 1 && data->isOpen() && data->recordCount() > 1
        && !AWasInserting)
        FDisplayer.RefreshRecord();
    else
        FDisplayer.RefreshData();
}

void TEditorBinderBase::ShowPostedRecord(qint32 AId)
{
    // The list is read again with the new record in it; it is then chosen
    // as a click would, and the editor loads it once the list is enabled
    // again (the placeholder row it was typed into is gone).
    DisableControls();
    {
        const TScopeExit enable([this] { EnableControls(false); });
        FDisplayer.RefreshData();
        FDisplayer.LocateRecordById(AId);
    }
    LoadEditor(true);
}

bool TEditorBinderBase::PostListValue(
    const QVariant& AId, const QString& AField, const QVariant& AValue, QString& AError)
{
    const bool placeholder = AId.isNull() && FEditor.IsInserting();
    bool ok = placeholder;
    const int id = placeholder ? 0 : AId.toString().toInt(&ok);
    if (!ok) {
        AError = QStringLiteral("The row holds no record");
        return false;
    }
    FPostingListValue = true;
    const TScopeExit posted([this] { FPostingListValue = false; });
    if (!placeholder && FEditor.IdList().Ids() != QList<qint32>{id}) {
        // The cell's record, not the one a selection still on its way left in the editor.
        FEditor.IdList().Clear();
        FEditor.IdList().Add(id);
        ++FLoadCount;
        FEditor.Edit();
        if (FOnEdit)
            FOnEdit(FEditor.EditorWidget());
    }
    if (!FEditor.TakeListValue(placeholder ? QVariant() : AId, AField, AValue)) {
        AError = QStringLiteral("The record being edited does not take this value");
        return false;
    }
    if (FEditor.ApplyChanges() || FEditor.Modified())
        return true;
    // Dropped by the editor (no right to edit): the record keeps its value.
    AError = QStringLiteral("The value was not saved");
    return false;
}

void TEditorBinderBase::DoEditorInsert(const QString& AHint)
{
    if (!FEditor.ApplyChanges())
        return;
    TDataSet* data = GetBindedDataSet();
    if (!data || !data->isOpen() || !data->findField(FMainIdFieldName))
        throw EProgrammingError(
            QStringLiteral("the binder's list has no id field to insert a record into"));
    DisableControls();
    struct Enable {
        TEditorBinderBase* b;
        ~Enable() { b->EnableControls(false); }
    } enable{this};
    if (FIsAppendRecordOnBindedQuery)
        data->append();
    else
        data->insert();
    FEditor.Insert();
    data->post();
    FEditor.ShowEditor(AHint);
}

TEditorBinderGrid::TEditorBinderGrid(
    IEntityEditor& AEditor, TOnEdit AOnEdit, TSharedDisplayerBase& ADisplayer)
    : TEditorBinderBase(AEditor, std::move(AOnEdit), ADisplayer),
      FGridDisplayer(dynamic_cast<TSharedDisplayerBaseGrid&>(ADisplayer))
{
    BindToView(FGridDisplayer.TbGrid()->GridView());
}

TEditorBinderGrid::~TEditorBinderGrid()
{
    UnbindView();
}

void TEditorBinderGrid::BindToView(TTbGridDBTableView* AView)
{
    if (!AView || AView == FBindedGridView)
        return;
    UnbindView();
    FBindedGridView = AView;
    FConnections.append(connect(AView, &TTbGridDBTableView::focusedRowChanged, this, [this] {
        if (!IsControlsDisabled())
            RestartEditTimer();
    }));
    FConnections.append(connect(AView, &TTbGridDBTableView::rowSelectionChanged, this, [this] {
        if (FBindedGridView && FBindedGridView->gridModel().rowCount() > 0
            && FBindedGridView->SelectedRows().isEmpty() && !IsControlsDisabled())
            FBindedGridView->MarkFocusedRowSelected();
        if (!IsControlsDisabled())
            RestartEditTimer();
    }));
    AView->SetOnCanFocusRecord([this](int from, int to) { return CanFocusRecord(from, to); });
    AView->gridModel().setOnWriteCell(
        [this](const QVariant& AId, const QString& AField, const QVariant& AValue,
            QString& AError) { return PostListValue(AId, AField, AValue, AError); });
    AView->MarkFocusedRowSelected();
    if (TDataSet* data = GetBindedDataSet())
        FEditor.BindWithQuery(data);
    if (!IsControlsDisabled())
        RestartEditTimer();
}

void TEditorBinderGrid::UnbindView()
{
    for (const auto& c : std::as_const(FConnections))
        disconnect(c);
    FConnections.clear();
    if (FBindedGridView) {
        FBindedGridView->SetOnCanFocusRecord({});
        FBindedGridView->gridModel().setOnWriteCell({});
    }
    FBindedGridView = nullptr;
}

bool TEditorBinderGrid::CanFocusRecord(int AFrom, int ATo)
{
    if (IsControlsDisabled() || AFrom == ATo || AFrom < 0)
        return true;
    return FEditor.ApplyChanges();
}

void TEditorBinderGrid::FillIdList()
{
    FEditor.IdList().Clear();
    if (FBindedGridView)
        AddFromGridViewSelected(FEditor.IdList(), *FBindedGridView, FMainIdFieldName);
}

TDataSet* TEditorBinderGrid::GetBindedDataSet()
{
    return &FGridDisplayer.ModelGetData().DataSet().Data();
}

void TEditorBinderGrid::DoEditorInsert(const QString& AHint)
{
    TEditorBinderBase::DoEditorInsert(AHint);
    if (!FBindedGridView)
        return;
    // The placeholder row is the model's last loaded row: select exactly it.
    TDataSet* data = GetBindedDataSet();
    const int row = data && data->isOpen() ? int(data->recNo()) - 1 : -1;
    FGridDisplayer.RowSource()->SetRows(FGridDisplayer.RowSource()->gridRowCount() + 1);
    FBindedGridView->gridModel().reload();
    FBindedGridView->ClearSelection();
    FBindedGridView->SetFocusedRow(row);
    FBindedGridView->MarkFocusedRowSelected();
}

}  // namespace tb
