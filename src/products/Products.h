#pragma once
// The product window: the category tree with its editor and image, the
// shop's product list of the categories selected in the tree, the product
// editor of the selected products and the panel of the edited product's
// image, whose Upload, Select and Remove set the main picture of every
// edited product. The main window's "Categories & Products" command opens
// it. Refreshing the list while the editor holds changes that are not
// posted asks first: post them, discard them, or keep editing. Beside the
// framework's commands the list offers removal from the selected
// categories (Ctrl+Delete), the framework's copy, paste and clone of
// products through the clipboard (pasted products also land in the
// categories chosen in the tree), its reports, stored SQL and add-on menus,
// the products' pages in the browser, and a double click on the special
// price column opens the editor's Special tab; Export/Import opens the
// import/export wizard, and its drop-down makes a new import configuration
// or runs a saved one at once ("Quick Import").
// Thread: main thread.

#include "app/MessageDialogs.h"
#include "products/DisplayerProduct.h"
#include "products/EditorProduct.h"
#include "ui/ControllerGridOf.h"
#include "ui/EntityImageButtons.h"
#include "ui/ImageViewer.h"
#include "ui/SharedChild.h"

#include <QtCore/QPointer>

#include <functional>

class QDockWidget;
class QModelIndex;

namespace tb {

class TSharedDisplayerBaseGrid;

class TControllerProduct : public TControllerGridOf<TDisplayerProduct, TEditorProduct> {
public:
    using TControllerGridOf::TControllerGridOf;
    QString ClassName() const override { return QStringLiteral("TControllerProduct"); }
    TEditorProduct* EditorProduct() const { return EditorOf(); }
    // The product's image panel: the edited product's image, shown again
    // after every post, with the buttons that set it.
    void CreateImageViewer(QWidget* AParent);
    TOcImageViewer* ImageViewer() const { return FImageViewer.get(); }
    TEntityImageButtons* ImageButtons() const { return FImageButtons; }

    // With unposted changes: the choice first (a refusal or a failed post
    // keeps the list and the changes as they are).
    void RefreshClick() override;

    // The edited products leave the categories selected in the tree
    // (their other categories stay) once the user confirmed;
    // kEntityChangeProductCategories is published at once.
    void RemoveFromCategoryClick();
    // The shop pages (admin panel pages) of the first 15 edited products.
    void ViewProductPages(bool AAdmin);
    // A double click on the special price column opens the Special tab.
    void GridCellDblClick(const QModelIndex& AIndex);
    // Ctrl+Delete removes from the selected categories; the rest as the base.
    void OnDisplayerKeyUp(int AKey, Qt::KeyboardModifiers AShift) override;
    // Remove follows the selection, as the framework's buttons do.
    void OnBinderEdit(QObject* Sender) override;
    // The list again, and the tree's counts (kEntityChangeProductCategories
    // at once).
    void RefreshNow() override;
    // The list shortly, and (gathered) the kinds an import may have
    // changed: manufacturers, options and their values, attribute groups,
    // categories and attributes.
    void RefreshWithDelay() override;

    // The import/export wizard over the edited products (their ids, comma
    // separated), then the lists again.
    void ImportClick() override;
    // The wizard in its configuration mode for a new import configuration.
    void CreateImportConfigClick();
    // The saved import configurations into the drop-down's list (each time
    // it opens).
    void FillImportConfigList();
    // Runs the saved import configuration AConfigName without the wizard,
    // once the user holds the right to change products and confirmed; its
    // outcome and log in the results dialog (or an alert), then the lists again.
    void QuickImportClick(const QString& AConfigName);
    // The Export/Import button's drop-down and its list of saved
    // configurations (null without the button).
    QMenu* ImportMenu() const { return FImportMenu; }
    QMenu* ImportConfList() const { return FImportConfList; }
    // Linked to the category tree: the list shows the products of the
    // chosen categories, and a new product starts in them.
    void LinkToController(TControllerBaseEntity* AMaster) override;
    // The base reaction (the editor's changes dropped, the list again),
    // except for the link changes this window announced itself: its list
    // is refreshed already and the editor keeps its changes.
    void OnEntityChange(TEntityChanges& AEntityChanges) override;

protected:
    void BuildToolbar() override;
    // Delete, then Remove from the selected categories beside it.
    QAction* AddDeleteButton() override;
    // The Export/Import button of the import/export wizard.
    QAction* AddImportButton() override;
    // The reports, then the add-ons of the products window (kind 0).
    QMenu* AddReportsButton() override;
    QString GetCopyModelClass() const override { return QStringLiteral("TModelCopyDataProduct"); }
    QString GetPasteModelClass() const override { return QStringLiteral("TModelPasteDataProduct"); }
    QString GetImportModelClass() const override
    {
        return QStringLiteral("TModelImportDataProduct");
    }
    QString GetImportViewClass() const override { return QStringLiteral("TImportProductView"); }
    TCustomReportRelation GetReportRelation() const override { return crrProductsRelation; }
    QString GetReportIdListParamName() const override
    {
        return QStringLiteral("/*PRODUCTS_ID_LIST*/");
    }
    TCustomSqlRelation CustomSqlRelation() const override { return csrProducts; }
    QString GetCustomSqlParamName() const override { return QStringLiteral("prod.SelProd"); }
    TEntityChanges GetEntityChangesSubscription() const override;
    TInscription GetEditInscription() const override;
    TInscription GetDeleteInscription() const override;
    void HookDisplayerEvents() override;
    // The framework's delete, then the tree's counts
    // (kEntityChangeProductCategories at once).
    void DeleteWithConfirmation() override;

private:
    // kEntityChangeProductCategories at once, for the tree's counts.
    void PublishLinksChanged();

    // In the image panel; freed with the controller.
    std::unique_ptr<TOcImageViewer> FImageViewer;
    TEntityImageButtons* FImageButtons = nullptr;
    QPointer<QAction> FBarButtonRemoveFromCategory;
    QPointer<QMenu> FImportMenu;
    QPointer<QMenu> FImportConfList;
    QPointer<QAction> FCreateImportConfig;
    bool FPublishingLinks = false;
};

class TfmProducts : public TfmSharedChild {
    Q_OBJECT

public:
    explicit TfmProducts(QWidget* AOwner = nullptr);

    QDockWidget* dpCategories;
    QDockWidget* dpCategoryImage;
    QDockWidget* dpCategoryEditor;
    QDockWidget* dpDisplayer;
    QDockWidget* dpEditor;
    QDockWidget* dpImage;
    TControllerProduct* Products() const { return FProducts; }
    // The category tree beside the list.
    TControllerBaseEntity* Categories() const { return FCategories; }

protected:
    void CreateControllers() override;
    void showEvent(QShowEvent* AEvent) override;

private:
    void ArrangePanels();

    QPointer<TControllerBaseEntity> FCategories;
    QPointer<TControllerProduct> FProducts;
    bool FArranged = false;
    bool FHadStoredLayout = false;
};

// The main window's command and the screenshot-tour steps (one per editor tab).
void RegisterProductWindows(TUiServices& AUi);
// Opens (or brings forward) the product window in the main window.
TfmProducts* ShowProducts(TUiServices& AUi);
// For the screenshot tour: the window's Export/Import drop-down, filled and
// open under its button.
QWidget* PopUpImportMenuForTour(TControllerProduct& AProducts);

}  // namespace tb
