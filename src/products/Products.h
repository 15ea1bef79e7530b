#pragma once
// The product window: the category tree with its editor and image, the
// shop's product list of the categories selected in the tree, the product
// editor of the selected products and the panel of the edited product's
// image. The main window's "Categories & Products" command opens it.
// Refreshing the list while the editor holds changes that are not posted
// asks first: post them, discard them, or keep editing. Beside the
// framework's commands the list offers removal from the selected
// categories (Ctrl+Delete), copy and paste of products through the
// clipboard, and the products' pages in the browser; Export/Import shows,
// disabled until the import/export wizard comes.
// Thread: main thread.

#include "ui/ControllerBaseEntity.h"
#include "ui/ImageViewer.h"
#include "ui/SharedChild.h"

#include <QtCore/QPointer>

#include <functional>

class QDockWidget;

namespace tb {

class TEditorProduct;
class TSharedDisplayerBaseGrid;

// The answer to unposted changes before a refresh.
enum class TUnpostedChoice { Post, Discard, Cancel };

class TControllerProduct : public TControllerGridBase {
public:
    using TAskUnposted = std::function<TUnpostedChoice()>;

    using TControllerGridBase::TControllerGridBase;
    ~TControllerProduct() override;
    QString ClassName() const override { return QStringLiteral("TControllerProduct"); }
    TEditorProduct* EditorProduct() const;
    // The product's image panel: the edited product's image, shown again
    // after every post.
    void CreateImageViewer(QWidget* AParent);
    TOcImageViewer* ImageViewer() const { return FImageViewer; }

    // With unposted changes: the choice first (a refusal or a failed post
    // keeps the list and the changes as they are).
    void RefreshClick() override;
    // The question about unposted changes (a message box unless replaced).
    static void SetAskUnposted(TAskUnposted AAsk);
    // The question before products leave the selected categories (a
    // message box unless replaced).
    static void SetAskRemoveFromCategory(std::function<bool()> AAsk);

    // The edited products leave the categories selected in the tree
    // (their other categories stay); kind 1 is published at once.
    void RemoveFromCategoryClick();
    // The shop pages (admin panel pages) of the first 15 edited products.
    void ViewProductPages(bool AAdmin);
    void CopyClick();
    void PasteClick();
    // Ctrl+Delete removes from the selected categories; the rest as the base.
    void OnDisplayerKeyUp(int AKey, Qt::KeyboardModifiers AShift) override;

protected:
    void BuildToolbar() override;
    TDisplayerClass GetDisplayerClass() const override;
    TEditorClass GetEditorClass() const override;
    TEntityChanges GetEntityChangesSubscription() const override;
    TInscription GetEditInscription() const override;
    TInscription GetDeleteInscription() const override;

private:
    QPointer<TOcImageViewer> FImageViewer;
};

class TfmProducts : public TfmSharedChild {
    Q_OBJECT

public:
    explicit TfmProducts(QWidget* AOwner = nullptr);
    ~TfmProducts() override;
    // The open product window, if any.
    static TfmProducts* Instance();

    QDockWidget* dpCategories;
    QDockWidget* dpCategoryImage;
    QDockWidget* dpCategoryEditor;
    QDockWidget* dpDisplayer;
    QDockWidget* dpEditor;
    QDockWidget* dpImage;
    TControllerProduct* Products() const { return FProducts; }
    // The category tree beside the list (null without one registered).
    TControllerBaseEntity* Categories() const { return FCategories; }

protected:
    void CreateControllers() override;
    void FreeControllers() override;

private:
    QPointer<TControllerBaseEntity> FCategories;
    QPointer<TControllerProduct> FProducts;
};

// The main window's command and the screenshot-tour steps (one per editor tab).
void RegisterProductWindows();
// Opens (or brings forward) the product window in the main window.
TfmProducts* ShowProducts();

}  // namespace tb
