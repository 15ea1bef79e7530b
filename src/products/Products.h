#pragma once
// The product window: the shop's product list, the product editor of the
// selected products and the panel of the edited product's image. The main window's "Categories &
// Products" command opens it. Refreshing the list while the editor holds changes that are not
// posted asks first: post them, discard them, or keep editing.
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

protected:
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

    QDockWidget* dpDisplayer;
    QDockWidget* dpEditor;
    QDockWidget* dpImage;
    TControllerProduct* Products() const { return FProducts; }

protected:
    void CreateControllers() override;
    void FreeControllers() override;

private:
    QPointer<TControllerProduct> FProducts;
};

// The main window's command and the screenshot-tour steps (one per editor tab).
void RegisterProductWindows();
// Opens (or brings forward) the product window in the main window.
TfmProducts* ShowProducts();

}  // namespace tb
