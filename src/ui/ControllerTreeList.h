#pragma once
// The entity window over a tree instead of a grid: the controller whose
// displayer is a tree-list displayer, and the binder of the tree list and
// the editor. The binder loads the editor when the tree's selection changes
// (at once, or 500 ms after the selection stops changing), keeps the focus
// on a node whose pending changes fail to post, and turns nodes dragged
// onto another node into one write of their new parent ids.
// Thread: main thread.

#include "ui/ControllerBaseEntity.h"
#include "ui/EditorBinder.h"
#include "ui/SharedDisplayerBaseTreeList.h"

#include <QtCore/QPointer>

class QModelIndex;

namespace tb {

class TIdList;
class TTbTreeList;

class TEditorBinderTreeList : public TEditorBinderBase {
public:
    TEditorBinderTreeList(
        IEntityEditor& AEditor, TOnEdit AOnEdit, TSharedDisplayerBase& ADisplayer);
    ~TEditorBinderTreeList() override;

    TSharedDisplayerBaseTreeList& Displayer() const { return FTreeDisplayer; }
    void BindTreeList(TTbTreeList* ATreeList);
    void UnbindTreeList();
    // Moves the dropped ids under the new parent (one write of all of them).
    virtual void TreeListNodesDropped(TIdList& AIds, int ANewParentId, bool& ARefresh);

protected:
    virtual bool UseEditTimer() const { return true; }
    virtual bool TreeListCanFocusNode(const QModelIndex& AFrom, const QModelIndex& ATo);
    virtual void TreeListSelectionChanged();
    void DoEditorInsert(const QString& AHint) override;
    void FillIdList() override;
    TDataSet* GetBindedDataSet() override;
    // True when the drop was written (the editor's changes posted first).
    bool MoveNodes(const TIdList& AIds, int ANewParentId);

private:
    TSharedDisplayerBaseTreeList& FTreeDisplayer;
    QPointer<TTbTreeList> FBindedTreeList;
    QList<QMetaObject::Connection> FConnections;
};

class TControllerBaseTreeListEntity : public TControllerBaseEntity {
public:
    using TControllerBaseEntity::TControllerBaseEntity;
    TSharedDisplayerBaseTreeList* TreeDisplayer() const;

protected:
    std::unique_ptr<TEditorBinderBase> CreateBinder() override;
    void HookDisplayerEvents() override;
};

// The shop's tree controllers.
class TControllerTreeListBase : public TControllerBaseTreeListEntity {
public:
    using TControllerBaseTreeListEntity::TControllerBaseTreeListEntity;
    TOCConnectionInfo& ci() const { return dynamic_cast<TOCConnectionInfo&>(*Fci); }
};

}  // namespace tb
