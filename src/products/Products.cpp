#include "products/Products.h"

#include "app/MainCommands.h"
#include "app/MessageDialogs.h"
#include "app/ScreenshotTour.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "products/EditorProduct.h"
#include "products/ProductCatalogServices.h"
#include "ui/DisplayerFilter.h"
#include "ui/EditorBinder.h"
#include "ui/ImageViewer.h"
#include "ui/SharedDisplayerBaseGrid.h"

#include <QtWidgets/QDockWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

QPointer<TfmProducts>& OpenWindow()
{
    static QPointer<TfmProducts> window;
    return window;
}

TControllerProduct::TAskUnposted& AskUnposted()
{
    static TControllerProduct::TAskUnposted ask;
    return ask;
}

TUnpostedChoice AskUnpostedByMessage()
{
    const int answer = ShowMessageDlgEx(
        QStringLiteral("The product editor has changes that are not posted. Post them before "
                       "the list is refreshed?"),
        TMsgDlgType::mtConfirmation,
        {MsgDlgBtnExCaption(TMsgDlgBtn::mbYes, QStringLiteral("&Post")),
            MsgDlgBtnExCaption(TMsgDlgBtn::mbNo, QStringLiteral("&Discard")),
            TMsgDlgBtnEx(TMsgDlgBtn::mbCancel)});
    if (answer == mrYes)
        return TUnpostedChoice::Post;
    if (answer == mrNo)
        return TUnpostedChoice::Discard;
    return TUnpostedChoice::Cancel;
}

// The tabs of the screenshot tour, by object name.
const char* const kTourTabs[] = {"tsGeneral", "tsData", "tsCategories", "tsAttribute", "tsFilters",
    "tsOption", "tsDiscount", "tsSpecial", "tsImage", "tsRewardPoints", "tsDownloads",
    "tsRelatedProducts", "tsSEO", "tsDesign", "tsStores"};

// The product window with the first product in the editor.
TEditorProduct* EditFirstProduct()
{
    TfmProducts* window = ShowProducts();
    TControllerProduct* controller = window ? window->Products() : nullptr;
    auto* grid = controller ? controller->GridDisplayer() : nullptr;
    if (!grid)
        return nullptr;
    TTbGridDBTableView* view = grid->TbGrid()->GridView();
    if (view->gridModel().rowCount() > 0 && controller->Editor()->IdList().Count() == 0) {
        view->SetFocusedRow(0);
        view->SelectRow(0, true);
        controller->Binder()->LoadEditor(false);
    }
    return controller->EditorProduct();
}

}  // namespace

// --- Controller ----------------------------------------------------------------------------

TControllerProduct::~TControllerProduct()
{
    delete FImageViewer.data();
}

void TControllerProduct::CreateImageViewer(QWidget* AParent)
{
    FImageViewer = new TOcImageViewer(AParent);
    if (AParent->layout())
        AParent->layout()->addWidget(FImageViewer);
    // The image is chosen on the Data tab; the panel only shows it.
    for (QAction* button :
        {FImageViewer->ButtonUpload(), FImageViewer->ButtonSelect(), FImageViewer->ButtonRemove()})
        if (button)
            button->setVisible(false);
    TEditorProduct* editor = EditorProduct();
    if (!editor)
        return;
    const QPointer<TOcImageViewer> viewer = FImageViewer;
    editor->OnImageLoad = [viewer](const QString& AImageName, const QString& ALabel) {
        if (viewer)
            viewer->LoadImage(AImageName, ALabel);
    };
    editor->LoadImages = true;
    editor->LoadImage();
}

TEditorProduct* TControllerProduct::EditorProduct() const
{
    auto* adapter = dynamic_cast<TEntityEditorOf*>(Editor());
    return adapter ? static_cast<TEditorProduct*>(adapter->Editor()) : nullptr;
}

void TControllerProduct::SetAskUnposted(TAskUnposted AAsk)
{
    AskUnposted() = std::move(AAsk);
}

void TControllerProduct::RefreshClick()
{
    TEditorProduct* editor = EditorProduct();
    if (editor && editor->Modified()) {
        const TUnpostedChoice choice = AskUnposted() ? AskUnposted()() : AskUnpostedByMessage();
        switch (choice) {
        case TUnpostedChoice::Cancel:
            return;
        case TUnpostedChoice::Post:
            if (!editor->ApplyChangesReporting())
                return;
            break;
        case TUnpostedChoice::Discard:
            editor->CancelChanges();
            break;
        }
    }
    TControllerGridBase::RefreshClick();
}

TControllerBaseEntity::TDisplayerClass TControllerProduct::GetDisplayerClass() const
{
    return ProductCatalogServices().ProductDisplayerClass;
}

TControllerBaseEntity::TEditorClass TControllerProduct::GetEditorClass() const
{
    return [](QObject* AOwner, QWidget* AParent) {
        return MakeEntityEditor<TEditorProduct>(AOwner, AParent);
    };
}

TEntityChanges TControllerProduct::GetEntityChangesSubscription() const
{
    return {kEntityChangeProductPosted, kEntityChangeProductCategories};
}

TInscription TControllerProduct::GetEditInscription() const
{
    return {QStringLiteral("Edit"), QStringLiteral("Edit (%d)"),
        QStringLiteral("Edit selected product"),
        QStringLiteral("Edit %d selected products in bulk")};
}

TInscription TControllerProduct::GetDeleteInscription() const
{
    return {QStringLiteral("Delete"), QStringLiteral("Delete (%d)"),
        QStringLiteral("Delete selected product"), QStringLiteral("Delete %d selected products")};
}

// --- Window ------------------------------------------------------------------------------

TfmProducts::TfmProducts(QWidget* AOwner) : TfmSharedChild(AOwner, QStringLiteral("Products"))
{
    setObjectName(QStringLiteral("fmProducts"));
    setWindowTitle(QStringLiteral("Categories & Products"));
    dpDisplayer = AddDockPanel(QStringLiteral("dpDisplayer"), QStringLiteral("Products"));
    dpEditor = AddDockPanel(
        QStringLiteral("dpEditor"), QStringLiteral("Edit Product"), Qt::RightDockWidgetArea);
    dpImage = AddDockPanel(QStringLiteral("dpImage"), QStringLiteral("Image"));
    for (QDockWidget* panel : {dpDisplayer, dpEditor, dpImage}) {
        auto* layout = new QVBoxLayout(panel->widget());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    dksMain()->resizeDocks({dpDisplayer, dpEditor}, {520, 680}, Qt::Horizontal);
    dksMain()->resizeDocks({dpDisplayer, dpImage}, {520, 200}, Qt::Vertical);
    OpenWindow() = this;
}

TfmProducts::~TfmProducts()
{
    // The controller frees its displayer and editor while their panels exist.
    FreeControllers();
    if (OpenWindow() == this)
        OpenWindow() = nullptr;
}

TfmProducts* TfmProducts::Instance()
{
    return OpenWindow().data();
}

void TfmProducts::CreateControllers()
{
    if (!ProductCatalogServices().ProductDisplayerClass)
        return;  // no product list registered
    FProducts = MakeController<TControllerProduct>(
        this, nullptr, dpEditor->widget(), dpDisplayer->widget());
    FProducts->CreateImageViewer(dpImage->widget());
    // No category tree beside the list selects categories: every product shows.
    if (TSharedDisplayerBaseGrid* list = FProducts->GridDisplayer())
        if (auto* filter = dynamic_cast<TDisplayerWithSearchFilter*>(list->Filter()))
            filter->ShowAllRecords();
}

void TfmProducts::FreeControllers()
{
    delete FProducts.data();
    FProducts = nullptr;
}

// --- Registration ---------------------------------------------------------------------------

TfmProducts* ShowProducts()
{
    return static_cast<TfmProducts*>(ShowSingleChild(
        TfmProducts::Instance(), [] { return TfmChildBase::Create<TfmProducts>(); }));
}

void RegisterProductWindows()
{
    RegisterMainCommand(QStringLiteral("acProductSM"), [] { ShowProducts(); });
    AddScreenshotCommandStep(QStringLiteral("products"), QStringLiteral("acProductSM"));
    for (const char* tab : kTourTabs) {
        const QString name = QString::fromLatin1(tab);
        AddScreenshotStep(QStringLiteral("product-editor-") + name.mid(2).toLower(),
            [name](TfmMain&) -> QWidget* {
                TEditorProduct* editor = EditFirstProduct();
                TEditorTabSheet* sheet = editor ? editor->Tab(name) : nullptr;
                if (sheet)
                    editor->PageControl()->setCurrentWidget(sheet);
                return nullptr;
            });
    }
}

}  // namespace tb
