/*
 * Ties a tree's selection to an entity editor and writes node drops as changes of the parent
 * field. A selection change restarts the edit timer, or loads the editor at once where a subclass
 * turns the timer off. A drop runs from the displayer's hook through MoveNodes to a spare model,
 * whose collected changes are applied together. The controller part creates the binder and routes
 * the tree's keys and double clicks.
 */
#include "ui/ControllerTreeList.h"

#include "foundation/IdList.h"
#include "model/SharedModelEditDataBase.h"
#include "model/SharedModelGetDataBase.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/TbTreeList.h"
#include "ui/EditorBrantle.h"
#include "ui/EntityEditor.h"

#include <QtCore/QItemSelectionModel>

#include <exception>
#include <memory>

namespace tb {

// --- Binder ------------------------------------------------------------------------------

TEditorBinderTreeList::TEditorBinderTreeList(
    IEntityEditor& AEditor, TOnEdit AOnEdit, TSharedDisplayerBase& ADisplayer)
    : TEditorBinderBase(AEditor, std::move(AOnEdit), ADisplayer),
      FTreeDisplayer(dynamic_cast<TSharedDisplayerBaseTreeList&>(ADisplayer))
{
    FTreeDisplayer.SetOnTreeListDragDroped([this](TIdList& AIds, int AParentId, bool& ARefresh) {
        TreeListNodesDropped(AIds, AParentId, ARefresh);
    });
    BindTreeList(FTreeDisplayer.TbTreeList());
}

TEditorBinderTreeList::~TEditorBinderTreeList()
{
    UnbindTreeList();
    // The hook captures this binder, so it is emptied before the binder goes. The displayer is
    // held by reference and must therefore outlive the binder.
    FTreeDisplayer.SetOnTreeListDragDroped({});
}

void TEditorBinderTreeList::BindTreeList(TTbTreeList* ATreeList)
{
    // Dropping the old connections first keeps a second bind from answering one selection change
    // twice. A null list just leaves the binder unbound.
    UnbindTreeList();
    if (!ATreeList)
        return;
    FBindedTreeList = ATreeList;
    TTbTreeListView* view = ATreeList->TreeList();
    FConnections.append(connect(view->selectionModel(), &QItemSelectionModel::selectionChanged,
        this, [this] { TreeListSelectionChanged(); }));
    // Only the QObject part of the list is left when this signal comes, so its view is not touched
    // and the handles are merely forgotten.
    FConnections.append(connect(ATreeList, &QObject::destroyed, this, [this] {
        FConnections.clear();
        FBindedTreeList = nullptr;
    }));
    view->SetOnCanFocusNode([this](const QModelIndex& AFrom, const QModelIndex& ATo) {
        return TreeListCanFocusNode(AFrom, ATo);
    });
    if (TDataSet* data = GetBindedDataSet())
        FEditor.BindWithQuery(data);
}

void TEditorBinderTreeList::UnbindTreeList()
{
    for (const auto& c : std::as_const(FConnections))
        disconnect(c);
    FConnections.clear();
    // The view's callback captures this binder too. The QPointer is null if the list died first,
    // and then there is nothing to unhook.
    if (FBindedTreeList)
        FBindedTreeList->TreeList()->SetOnCanFocusNode({});
    FBindedTreeList = nullptr;
}

bool TEditorBinderTreeList::TreeListCanFocusNode(const QModelIndex&, const QModelIndex&)
{
    if (IsControlsDisabled())
        return true;
    // A false answer keeps the focus on the node whose changes could not be posted.
    return FEditor.ApplyChanges();
}

void TEditorBinderTreeList::TreeListSelectionChanged()
{
    if (!FBindedTreeList)
        return;
    // An empty selection falls back to the focused node. Marking it changes the selection, so this
    // method can run again inside itself before it goes on.
    if (FBindedTreeList->SelectedKeys().isEmpty() && !IsControlsDisabled())
        FBindedTreeList->MarkFocusedSelected();
    if (IsControlsDisabled())
        return;
    if (UseEditTimer()) {
        RestartEditTimer();
        return;
    }
    try {
        LoadEditor(false);
    } catch (const std::exception&) {
        // A selection has no caller to tell; the next one loads again.
    }
}

void TEditorBinderTreeList::FillIdList()
{
    // Cleared before the check, so an unbound tree leaves no ids of an earlier selection in the
    // editor.
    FEditor.IdList().Clear();
    if (!FBindedTreeList)
        return;
    const TTbTreeListModel& model = FBindedTreeList->TreeModel();
    for (const QModelIndex& row : FBindedTreeList->TreeList()->selectionModel()->selectedRows(0))
        FEditor.IdList().Add(model.value(row, FMainIdFieldName));
}

TDataSet* TEditorBinderTreeList::GetBindedDataSet()
{
    return &FTreeDisplayer.ModelGetData().DataSet().Data();
}

void TEditorBinderTreeList::DoEditorInsert(const QString& AHint)
{
    TEditorBinderBase::DoEditorInsert(AHint);
    if (!FBindedTreeList)
        return;
    // Leaves just the focused node selected. The explicit marking is needed while controls are
    // disabled, when TreeListSelectionChanged marks nothing.
    FBindedTreeList->TreeList()->selectionModel()->clearSelection();
    FBindedTreeList->MarkFocusedSelected();
}

void TEditorBinderTreeList::TreeListNodesDropped(TIdList& AIds, int ANewParentId, bool& ARefresh)
{
    // The flag is only raised: a refused move leaves the value the caller passed in.
    if (MoveNodes(AIds, ANewParentId))
        ARefresh = true;
}

bool TEditorBinderTreeList::MoveNodes(const TIdList& AIds, int ANewParentId)
{
    // Pending edits are posted before any node moves; if that fails, the drop is given up with
    // nothing written.
    if (!FEditor.ApplyChanges())
        return false;
    auto* adapter = dynamic_cast<TEntityEditorOf*>(&FEditor);
    TEditorBrantle* editor = adapter ? adapter->Editor() : nullptr;
    if (!editor)
        return false;
    // The editor's own model keeps its record; a model of the same class
    // writes the moves (it reads nothing: idle).
    std::unique_ptr<TSharedModelEditDataBase> model(editor->CreateSpareModel());
    model->SetIsIdle(true);
    const QString parentField = FTreeDisplayer.ParentFieldName();
    QList<TDataChangeItem> changes;
    for (qint32 id : AIds.Ids()) {
        // The changes are taken before Cancel ends the edit, which frees the one model for the
        // next id. Ids 5 and 7 dropped on node 3 take two rounds but fill one list, written by a
        // single Apply.
        model->StartEditing(id, true);
        model->SetFieldValue(parentField, ANewParentId);
        changes.append(model->GetChanges());
        model->Cancel();
    }
    if (!changes.isEmpty())
        model->Applier().Apply(changes);
    // Also true when no change was collected, so the caller still refreshes; an exception from
    // Apply passes through to it.
    return true;
}

// --- Controller ----------------------------------------------------------------------------

TSharedDisplayerBaseTreeList* TControllerBaseTreeListEntity::TreeDisplayer() const
{
    return dynamic_cast<TSharedDisplayerBaseTreeList*>(FDisplayer.get());
}

std::unique_ptr<TEditorBinderBase> TControllerBaseTreeListEntity::CreateBinder()
{
    // Editor and displayer must both exist by now, and the displayer must be a tree: the binder's
    // constructor casts it by reference and throws otherwise.
    return std::make_unique<TEditorBinderTreeList>(
        *FEditor, [this](QObject* s) { OnBinderEdit(s); }, *FDisplayer);
}

void TControllerBaseTreeListEntity::HookDisplayerEvents()
{
    TTbTreeListView* view = TreeDisplayer()->TbTreeList()->TreeList();
    // The displayer hears the key itself (its key-down); the controller's
    // shortcuts answer the same press.
    QObject::connect(view, &TTbTreeListView::keyPressed, this,
        [this](int key, Qt::KeyboardModifiers mods) { OnDisplayerKeyUp(key, mods); });
    QObject::connect(view, &QAbstractItemView::doubleClicked, this, [this] {
        try {
            EditClick();
        } catch (const std::exception&) {
            // As for the keys.
        }
    });
}

}  // namespace tb
