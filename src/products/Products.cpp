#include "products/Products.h"

#include "app/MainCommands.h"
#include "app/MessageDialogs.h"
#include "app/ScreenshotTour.h"
#include "foundation/PubSubEntityChange.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "products/EditorProduct.h"
#include "products/FrameHtmlEditorBrantle.h"
#include "products/ProductCatalogServices.h"
#include "products/ProductPages.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "ui/DisplayerFilter.h"
#include "ui/EditorBinder.h"
#include "ui/ImageViewer.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/TbBarManager.h"
#include "ui/html/TinyMceHtmlEditor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMenu>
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

std::function<bool()>& AskRemoveFromCategory()
{
    static std::function<bool()> ask;
    return ask;
}

QString StoreUrl()
{
    TConfigItem* profile = ManagerSettings().CurrentConfigItem();
    return profile ? profile->StoreUrl() : QString();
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
constexpr int kHtmlEditorLoadWaitMs = 20000;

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
    // With no category chosen in the tree, the list shows every product.
    if (view->gridModel().rowCount() == 0)
        if (auto* filter = dynamic_cast<TDisplayerWithSearchFilter*>(grid->Filter()))
            filter->ShowAllRecords();
    if (view->gridModel().rowCount() > 0 && controller->Editor()->IdList().Count() == 0) {
        view->SetFocusedRow(0);
        view->SelectRow(0, true);
        controller->Binder()->LoadEditor(false);
    }
    return controller->EditorProduct();
}

// The picture shows a tab's description editors loaded, not their
// "Loading..." page (each is made when its language tab first shows).
void WaitForShownHtmlEditors(QWidget& ATab)
{
    auto ready = [&ATab] {
        QCoreApplication::processEvents();
        const QList<TFrameHtmlEditorBrantle*> frames =
            ATab.findChildren<TFrameHtmlEditorBrantle*>();
        bool shown = false;
        for (const TFrameHtmlEditorBrantle* frame : frames) {
            if (!frame->isVisible())
                continue;
            shown = true;
            if (!frame->RawHtmlMode()
                && !(frame->TinyMceHtmlEditor() && frame->TinyMceHtmlEditor()->IsTinyMceLoaded()))
                return false;
        }
        return shown;
    };
    const QDeadlineTimer deadline(kHtmlEditorLoadWaitMs);
    while (!ready() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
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

void TControllerProduct::SetAskRemoveFromCategory(std::function<bool()> AAsk)
{
    AskRemoveFromCategory() = std::move(AAsk);
}

void TControllerProduct::BuildToolbar()
{
    TControllerGridBase::BuildToolbar();
    TTbBarManager* bars = Displayer()->BarManager();
    bars->AddButtonToMainBar(QStringLiteral("si_remove_from_currrent_category_16_png"),
        QStringLiteral("si_remove_from_currrent_category_32_png"), Permission(), false, true,
        QStringLiteral("RemoveFromCategory"),
        QStringLiteral("Remove product from selected category ")
            + ShortCutText(Qt::Key_Delete, Qt::ControlModifier),
        QStringLiteral("Remove"), [this] { RemoveFromCategoryClick(); });
    // Export and import come with the import/export wizard.
    QAction* importExport = bars->AddButtonToMainBar(QStringLiteral("si_importexport_16_png"),
        QStringLiteral("si_importexport_32_png"), -1, true, false, QStringLiteral("ImportData"),
        QStringLiteral("Export/Import"), QStringLiteral("Export/Import"), [] {});
    importExport->setEnabled(false);
    bars->AddButtonToMainBar(QStringLiteral("si_copy_16_png"), QStringLiteral("si_copy_32_png"), -1,
        true, true, QStringLiteral("CopyEntityButton"),
        QStringLiteral("Copy selected products to the clipboard"), QStringLiteral("Copy"),
        [this] { CopyClick(); });
    bars->AddButtonToMainBar(QStringLiteral("si_paste_16_png"), QStringLiteral("si_paste_32_png"),
        Permission(), false, true, QStringLiteral("PasteEntityButton"),
        QStringLiteral("Paste products from the clipboard"), QStringLiteral("Paste"),
        [this] { PasteClick(); });
    // The page commands are in the list's popup menu only.
    QMenu* popup = bars->PopUpMenu();
    popup->addSeparator();
    QAction* page = popup->addAction(QStringLiteral("View Product Page"));
    page->setObjectName(QStringLiteral("ViewProductBarButton"));
    QObject::connect(page, &QAction::triggered, this, [this] { ViewProductPages(false); });
    QAction* admin = popup->addAction(QStringLiteral("View Product in Admin Panel"));
    admin->setObjectName(QStringLiteral("ViewProductAdminPanelBarButton"));
    QObject::connect(admin, &QAction::triggered, this, [this] { ViewProductPages(true); });
}

void TControllerProduct::OnDisplayerKeyUp(int AKey, Qt::KeyboardModifiers AShift)
{
    if (AKey == Qt::Key_Delete && (AShift & Qt::ControlModifier)) {
        try {
            RemoveFromCategoryClick();
        } catch (const std::exception& e) {
            ShowMessageError(ExceptionText(e));
        }
        return;
    }
    TControllerGridBase::OnDisplayerKeyUp(AKey, AShift);
}

void TControllerProduct::RemoveFromCategoryClick()
{
    TEditorProduct* editor = EditorProduct();
    TIdList* categories = Displayer()->LinkedIdList();
    if (!editor || !categories || categories->Count() == 0 || Editor()->IdList().Count() == 0)
        return;
    const bool yes = AskRemoveFromCategory()
        ? AskRemoveFromCategory()()
        : ShowConfirmation(
            QStringLiteral("Are you sure you want to remove product from selected category ?"));
    if (!yes)
        return;
    TModelEditDataProductCategory& links = *editor->Model().Category();
    links.StartEditing();
    links.UnSelectIds(categories->Ids());
    if (!editor->ApplyChanges())
        return;
    Displayer()->RefreshData();
    PubSubEntityChange()->PublishNow({kEntityChangeProductCategories});
}

void TControllerProduct::ViewProductPages(bool AAdmin)
{
    tb::ViewProductPages(StoreUrl(), Editor()->IdList().Ids(), AAdmin);
}

void TControllerProduct::CopyClick()
{
    const TProductClipboardCommands& commands = ProductClipboardCommands();
    if (commands.Copy)
        commands.Copy(Editor()->IdList().Ids());
}

void TControllerProduct::PasteClick()
{
    const TProductClipboardCommands& commands = ProductClipboardCommands();
    if (!commands.Paste || !commands.CanPaste || !commands.CanPaste())
        return;
    TIdList* categories = Displayer()->LinkedIdList();
    commands.Paste(categories ? categories->Ids() : TIntList());
    Displayer()->RefreshData();
    PubSubEntityChange()->PublishNow({kEntityChangeProductCategories});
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
    dpCategories =
        AddDockPanel(QStringLiteral("dpDisplayerCategories"), QStringLiteral("Categories"));
    dpCategoryImage =
        AddDockPanel(QStringLiteral("dpCategoryImage"), QStringLiteral("Category Image"));
    dpCategoryEditor =
        AddDockPanel(QStringLiteral("dpEditorCategories"), QStringLiteral("Editor Categories"));
    dpDisplayer = AddDockPanel(
        QStringLiteral("dpDisplayer"), QStringLiteral("Products"), Qt::RightDockWidgetArea);
    dpEditor = AddDockPanel(
        QStringLiteral("dpEditor"), QStringLiteral("Edit Product"), Qt::RightDockWidgetArea);
    dpImage =
        AddDockPanel(QStringLiteral("dpImage"), QStringLiteral("Image"), Qt::RightDockWidgetArea);
    for (QDockWidget* panel :
        {dpCategories, dpCategoryImage, dpCategoryEditor, dpDisplayer, dpEditor, dpImage}) {
        auto* layout = new QVBoxLayout(panel->widget());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The tree, its image and editor on the left; the list on top on the
    // right, the editor and the product's image below it.
    dksMain()->splitDockWidget(dpCategories, dpCategoryImage, Qt::Vertical);
    dksMain()->splitDockWidget(dpCategoryImage, dpCategoryEditor, Qt::Vertical);
    dksMain()->splitDockWidget(dpDisplayer, dpEditor, Qt::Vertical);
    dksMain()->splitDockWidget(dpEditor, dpImage, Qt::Horizontal);
    dksMain()->resizeDocks({dpCategories, dpDisplayer}, {377, 1158}, Qt::Horizontal);
    dksMain()->resizeDocks({dpEditor, dpImage}, {937, 221}, Qt::Horizontal);
    dksMain()->resizeDocks(
        {dpCategories, dpCategoryImage, dpCategoryEditor}, {420, 120, 300}, Qt::Vertical);
    dksMain()->resizeDocks({dpDisplayer, dpEditor}, {320, 520}, Qt::Vertical);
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
    if (ProductCatalogServices().CreateCategoryController)
        FCategories = ProductCatalogServices().CreateCategoryController(
            this, dpCategoryEditor->widget(), dpCategories->widget(), dpCategoryImage->widget());
    // Linked to the tree, the list shows the products of its selected categories.
    FProducts = MakeController<TControllerProduct>(
        this, FCategories.data(), dpEditor->widget(), dpDisplayer->widget());
    FProducts->CreateImageViewer(dpImage->widget());
    if (!FCategories) {
        // No category tree selects categories: every product shows.
        if (TSharedDisplayerBaseGrid* list = FProducts->GridDisplayer())
            if (auto* filter = dynamic_cast<TDisplayerWithSearchFilter*>(list->Filter()))
                filter->ShowAllRecords();
    }
}

void TfmProducts::FreeControllers()
{
    // The products are linked to the tree: they go first.
    delete FProducts.data();
    FProducts = nullptr;
    delete FCategories.data();
    FCategories = nullptr;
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
                if (sheet) {
                    editor->PageControl()->setCurrentWidget(sheet);
                    // The General tab holds the descriptions of the languages.
                    if (name == QLatin1String("tsGeneral"))
                        WaitForShownHtmlEditors(*sheet);
                }
                return nullptr;
            });
    }
}

}  // namespace tb
