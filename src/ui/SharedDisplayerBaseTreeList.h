#pragma once
// TSharedDisplayerBaseTreeList: the displayer of hierarchical entity lists
// (the category tree): a tree list over the read model's rows by the key
// field and the parent field. Every refresh keeps the expanded, selected
// and focused nodes by key. Nodes dragged onto another node are reported to
// the owner (the controller re-parents them and says whether the list must
// be read again); nodes of the tree dropped onto a registered control of
// another frame hand that frame the node's id. The tree's auto-width choice
// and column order are kept in settings.ini under the class name followed
// by "TreeListOptions".
// Thread: main thread.

#include "foundation/OwnedObject.h"
#include "model/OCConnectionInfo.h"
#include "platform/grid/TbTreeList.h"
#include "ui/SharedDisplayerBase.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>

namespace tb {

class TIdList;

class TSharedDisplayerBaseTreeList : public TSharedDisplayerBase {
public:
    // The ids of the dropped nodes, the key of the node they were dropped on
    // (-1 when it is no integer); set ANeedRefresh to read the list again.
    using TOnTreeListDragDroped =
        std::function<void(TIdList& AIds, int AParentId, bool& ANeedRefresh)>;
    // A registered control receives the id of the node something was dropped on.
    using TDropOnNode = std::function<void(int AId)>;

    TSharedDisplayerBaseTreeList(QObject* AOwner, QWidget* AParent, const QString& AName);
    ~TSharedDisplayerBaseTreeList() override;

    void CreateFrame() override;
    QString ClassName() const override { return QStringLiteral("TSharedDisplayerBaseTreeList"); }

    TTbTreeList* TbTreeList() const { return FTreeList; }
    TTbMultiColumnDisplayControl* MainDisplayControl() const override { return FTreeList; }
    virtual QString GetKeyFieldName() const;
    virtual QString ParentFieldName() const = 0;
    // The value of the parent field that marks a top node (none by default).
    virtual QVariant RootValue() const { return {}; }
    virtual bool HasTreeListBarButtons() const { return true; }
    int IdColumnIndex() const { return FIdColumnIndex; }
    int KeyColumnIndex() const { return FKeyColumnIndex; }

    void SetOnTreeListDragDroped(TOnTreeListDragDroped A) { FOnTreeListDragDroped = std::move(A); }
    // Drops from this control onto a node are handed to AOnDrop.
    void RegisterDragDropEvent(QObject* AControl, TDropOnNode AOnDrop);
    // What a move of these nodes onto that node does (the tree's drop calls it).
    void NodesDropped(const QList<QVariant>& AKeys, const QVariant& ATarget);

    void LinkedDataChanged() override { }
    bool LocateRecordById(const QVariant& AID) override;
    void OnKeyDown(int AKey, Qt::KeyboardModifiers AShift) override;
    bool AddColumn(const QString& AFieldName, TEditPropertiesClass AEditPropertiesClass,
        const QString& ACaption, int AFlags) override;
    void ApplyColumnVisibility() override;
    void OnColumnListSortColumn(int AFromIndex, int AToIndex) override;
    bool IsOptionalColumn(const QString& AFieldName) const override;
    TSearchDialogMode SearchDialogMode() const override { return sdmGoToRecord; }

protected:
    TDataSetTreeSource* TreeSource() const { return FSource.get(); }
    // The node images (empty in the base).
    virtual QIcon DoGetNodeImageIndex(const QModelIndex& ANode);
    void DoRefreshData() override;
    void DoRefreshRecord() override;

private:
    QString FClassName;  // the entity displayer's, kept for the destructor
    TOwnedObject<TTbTreeList> FTreeList;
    std::unique_ptr<TDataSetTreeSource> FSource;
    int FIdColumnIndex = -1;
    int FKeyColumnIndex = -1;
    TOnTreeListDragDroped FOnTreeListDragDroped;
    QHash<QObject*, TDropOnNode> FDropTargets;
};

// The shop layer over a read-model class M.
template <class M> class TOCDisplayerBaseTreeList : public TSharedDisplayerBaseTreeList {
public:
    using TSharedDisplayerBaseTreeList::TSharedDisplayerBaseTreeList;
    M& ModelGetData() const { return static_cast<M&>(TSharedDisplayerBase::ModelGetData()); }
    TOCConnectionInfo& ci() const { return dynamic_cast<TOCConnectionInfo&>(*Fci); }

protected:
    std::unique_ptr<TSharedModelGetDataBase> GetModelGetDataClass() override
    {
        return std::make_unique<M>(this);
    }
    bool AddCurrentLanguageColumn(TEditPropertiesClass AEditPropertiesClass,
        const QString& AFieldName, const QString& ATableName, int AFlags) override
    {
        const bool added = TSharedDisplayerBaseTreeList::AddCurrentLanguageColumn(
            AEditPropertiesClass, AFieldName, ATableName, AFlags);
        if (added && TbTreeList()->CurrentColumn()) {
            TTbGridColumn* column = TbTreeList()->CurrentColumn();
            column->setCaption(Fci->FieldCaption(AFieldName, ATableName));
            TbTreeList()->TreeModel().columnChanged(TbTreeList()->TreeModel().columnIndex(column));
        }
        return added;
    }
};

}  // namespace tb
