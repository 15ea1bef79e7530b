#pragma once
// The category tree window: every category of the shop (of the active store,
// when one is chosen) as one tree by its parent, each name followed by the
// number of its products, with the category editor beside it and the
// category's picture below. Choosing a node loads the editor at once.
// Nodes dragged onto another node move under it (their category paths are
// rebuilt); a category can never move under itself or its own descendants.
// Delete asks how: the selected categories only (their children become
// top-level ones), with their subcategories, or none of them but their
// products; the products of the categories can go as well.
//
// The products window's category pillar is this tree; until that window
// exists the tree opens as a window of its own from the main window's
// Categories & Products command.
// Thread: main thread.

#include "catalog/CatalogWindows.h"
#include "catalog/CategoryDeleteDialog.h"
#include "catalog/EditorCategory.h"
#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelGetDataCategory.h"
#include "ui/ControllerGridOf.h"
#include "ui/ImageViewer.h"
#include "ui/SharedChild.h"
#include "ui/SharedDisplayerBaseTreeList.h"
#include "ui/TreeThumbPreview.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <memory>

class QDockWidget;

namespace tb {

class TDisplayerCategories : public TOCDisplayerBaseTreeList<TModelGetDataCategory> {
public:
    using TOCDisplayerBaseTreeList::TOCDisplayerBaseTreeList;
    ~TDisplayerCategories() override;
    QString ClassName() const override { return QStringLiteral("TDisplayerCategories"); }
    void CreateFrame() override;

    QString ParentFieldName() const override { return QStringLiteral("parent_id"); }
    QVariant RootValue() const override { return 0; }
    bool IsOptionalColumn(const QString& AFieldName) const override;

    // The number of products in the category (0 when it has none).
    int ProductCount(int ACategoryId) const { return FProductCounts.value(ACategoryId, 0); }
    // The category id of a node (0 for none).
    int CategoryIdOf(const QModelIndex& ANode) const;
    TSharedHelperTreeThumbPreview* ThumbPreview() const { return FThumbPreview.get(); }
    TModelGetDataCategory& ProductCountModel() const { return *FCatProdCnt; }
    // The category-id, parent-id and status columns (-1 when absent).
    int CatIdCol() const { return FCatIdCol; }
    int CatParentIdCol() const { return FCatParentIdCol; }
    int StatusCol() const { return FStatusCol; }

protected:
    void InitializeColumns() override;
    void DoRefreshData() override;
    QIcon DoGetNodeImageIndex(const QModelIndex& ANode) override;

private:
    void LoadProductCounts();
    void HideOrphans();
    QString NodeText(const QModelIndex& ACell, const QString& AText) const;
    void OnProductLinksChanged(TEntityChanges& AChanges);

    std::unique_ptr<TSharedHelperTreeThumbPreview> FThumbPreview;
    std::unique_ptr<TModelGetDataCategory> FCatProdCnt;
    QHash<int, int> FProductCounts;
    QSet<int> FNameColumns;
    int FCatIdCol = -1;
    int FCatParentIdCol = -1;
    int FStatusCol = -1;
    bool FSubscribed = false;
};

class TEditorBinderCategories : public TEditorBinderTreeList {
public:
    using TEditorBinderTreeList::TEditorBinderTreeList;
    void TreeListNodesDropped(TIdList& AIds, int ANewParentId, bool& ARefresh) override;
    // Why a move of these categories under that one is refused (empty
    // when it may go ahead).
    QString MoveRefusal(const TIdList& AIds, int ANewParentId) const;

protected:
    bool UseEditTimer() const override { return false; }
};

class TControllerCategory : public TControllerTreeListOf<TDisplayerCategories, TEditorCategory> {
public:
    using TControllerTreeListOf::TControllerTreeListOf;
    QString ClassName() const override { return QStringLiteral("TControllerCategory"); }
    TDisplayerCategories* DisplayerCategories() const { return DisplayerOf(); }
    TEditorCategory* EditorCategory() const { return EditorOf(); }
    TOcImageViewer* ImageViewer() const { return FImageViewer.get(); }
    TEntityImageButtons* ImageButtons() const { return FImageButtons; }

    void CreateImageViewer(QWidget* AParent);
    // The ids of the selected nodes.
    TIdList SelectedCategoryIds() const;
    // Runs the delete dialog (replaceable, for a caller that answers it).
    std::function<bool(TfmCategoryDeleteDialog& ADialog)> RunDeleteDialog;
    // The category the focus moves to after the selected nodes go: the
    // focused node, else its nearest previous sibling or parent that is not
    // selected (0 when none).
    int NextCategoryAfterDelete() const;

protected:
    std::unique_ptr<TEditorBinderBase> CreateBinder() override;
    TEntityChanges GetEntityChangesSubscription() const override
    {
        return {kEntityChangeActiveStore, kEntityChangeCategoriesBulk};
    }
    // The categories' export (a button once the export dialog is registered).
    QString GetExportModelClass() const override
    {
        return QStringLiteral("TModelExportDataCategory");
    }
    TInscription GetEditInscription() const override;
    TInscription GetDeleteInscription() const override;
    void DeleteWithConfirmation() override;

private:
    // In the image panel; freed with the controller.
    std::unique_ptr<TOcImageViewer> FImageViewer;
    TEntityImageButtons* FImageButtons = nullptr;
};

class TfmCategories : public TfmSharedChild {
    Q_OBJECT

public:
    explicit TfmCategories(QWidget* AOwner = nullptr);

    QDockWidget* dpDisplayer;
    QDockWidget* dpEditor;
    QDockWidget* dpImage;
    TControllerCategory* Categories() const { return FCategories; }

protected:
    void CreateControllers() override;

private:
    QPointer<TControllerCategory> FCategories;
};

// The main window's command of the category tree and its screenshot-tour steps.
void RegisterCategories(TUiServices& AUi);
// Opens (or brings forward) the category window in the main window.
TfmCategories* ShowCategories(TUiServices& AUi);

}  // namespace tb
