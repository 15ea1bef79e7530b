#include "products/Products.h"

#include "app/EntityActionRuns.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/ScreenshotTour.h"
#include "app/SharedIcons.h"
#include "app/StringConstants.h"
#include "app/UiServices.h"
#include "catalog/Categories.h"
#include "foundation/IdList.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "model/EntityChangeKinds.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "platform/grid/VerticalGrid.h"
#include "products/DisplayerProduct.h"
#include "products/EditorProduct.h"
#include "products/FrameEditorProductAttribute.h"
#include "products/FrameEditorProductLinks.h"
#include "products/FrameHtmlEditorBrantle.h"
#include "products/HelperEditPropAttribute.h"
#include "products/ProductImportExportService.h"
#include "products/ProductPages.h"
#include "products/QuickImportResults.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "ui/DisplayerFilter.h"
#include "ui/EditorBinder.h"
#include "ui/EditorBrantle.h"
#include "ui/FormStorage.h"
#include "ui/ImageViewer.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/TbBarManager.h"
#include "ui/html/TinyMceHtmlEditor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

QString StoreUrl()
{
    TConfigItem* profile = ManagerSettings().CurrentConfigItem();
    return profile ? profile->StoreUrl() : QString();
}

// A menu or button command: what it throws (a right the user lacks, a
// failed statement) is shown, never left to the event loop.
void RunProductsCommand(const std::function<void()>& ACommand)
{
    try {
        ACommand();
    } catch (const std::exception& e) {
        ShowMessageError(ExceptionText(e));
    }
}

// Panel sizes in pixels: the category side's width and the product
// image's at design, the least the tree may shrink to, and what the image
// panel needs beside its buttons (the viewer's margins and frame).
constexpr int kCategoriesWidth = 377;
constexpr int kImagePanelWidth = 221;
constexpr int kTreeMinHeight = 180;
constexpr int kImagePanelMargins = 16;

// The tabs of the screenshot tour, by object name.
constexpr int kHtmlEditorLoadWaitMs = 20000;

const char* const kTourTabs[] = {"tsGeneral", "tsData", "tsCategories", "tsAttribute", "tsFilters",
    "tsOption", "tsDiscount", "tsSpecial", "tsImage", "tsRewardPoints", "tsDownloads",
    "tsRelatedProducts", "tsSEO", "tsDesign", "tsStores"};

// The product window with the first product in the editor.
TEditorProduct* EditFirstProduct(TUiServices& AUi)
{
    TfmProducts* window = ShowProducts(AUi);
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

// A new category added with the tree's "Add New", named in every store
// language (German ones in German) and saved, as the owner does it.
void SaveNewTourCategory(TControllerBaseEntity& ATree)
{
    ATree.InsertClick();
    auto* adapter = dynamic_cast<TEntityEditorOf*>(ATree.Editor());
    TEditorBrantle* editor = adapter ? adapter->Editor() : nullptr;
    auto* shop = editor ? dynamic_cast<TOCConnectionInfo*>(editor->ConnectionInfo()) : nullptr;
    IStoreLanguages* sl = shop ? shop->sl() : nullptr;
    if (!sl)
        return;
    QSet<QString> german;
    for (sl->First(); !sl->GetEof(); sl->Next())
        if (sl->GetLanguageCode().startsWith(QStringLiteral("de")))
            german.insert(sl->GetId().toString());
    // Each language's Main tab is a grid over that language's description.
    for (auto* frame : editor->findChildren<TFrameSharedEditorVerticalGridBrantle*>()) {
        const QVariant language = frame->Model().Language();
        if (language.isNull())
            continue;
        const QString name = german.contains(language.toString()) ? QStringLiteral("Teeservice")
                                                                  : QStringLiteral("Tea Sets");
        for (const QString& field :
            {shop->fnCategoryDescription_Name(), shop->fnCategoryDescription_MetaTitle()})
            if (TVGRow* row = frame->GetRowByFieldName(field))
                frame->VerticalGrid()->SetValue(*row, name);
    }
    editor->ApplyChanges();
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

void TControllerProduct::CreateImageViewer(QWidget* AParent)
{
    // The product editor edits its selection in bulk: every selected
    // product gets the picture.
    const TEntityImagePanel panel = CreateEntityImagePanel(
        this, AParent, [this]() -> TEditorBrantle* { return EditorProduct(); },
        ci().fnProduct_Image(), true);
    FImageViewer.reset(panel.viewer);
    FImageButtons = panel.buttons;
}

void TControllerProduct::RefreshClick()
{
    TEditorProduct* editor = EditorProduct();
    if (editor && editor->Modified()) {
        const TUnpostedChoice choice =
            UiServicesOf(this).Questions().AskUnpostedBeforeRefresh(QStringLiteral("product"));
        switch (choice) {
        case TUnpostedChoice::Cancel:
            return;
        case TUnpostedChoice::Post:
            if (!editor->ApplyChanges())
                return;
            break;
        case TUnpostedChoice::Discard:
            editor->CancelChanges();
            break;
        }
    }
    TControllerGridBase::RefreshClick();
}

void TControllerProduct::BuildToolbar()
{
    TControllerGridBase::BuildToolbar();
    TTbBarManager* bars = Displayer()->BarManager();
    // The page commands are in the list's popup menu only.
    QMenu* popup = bars->PopUpMenu();
    popup->addSeparator();
    QAction* page = popup->addAction(
        SharedIcon(QStringLiteral("si_view_page_16_png")), QStringLiteral("View Product Page"));
    page->setObjectName(QStringLiteral("ViewProductBarButton"));
    QObject::connect(page, &QAction::triggered, this, [this] { ViewProductPages(false); });
    QAction* admin = popup->addAction(SharedIcon(QStringLiteral("si_view_adminpanel_16_png")),
        QStringLiteral("View Product in Admin Panel"));
    admin->setObjectName(QStringLiteral("ViewProductAdminPanelBarButton"));
    QObject::connect(admin, &QAction::triggered, this, [this] { ViewProductPages(true); });
}

QAction* TControllerProduct::AddDeleteButton()
{
    QAction* remove = TControllerGridBase::AddDeleteButton();
    // Right after Delete, its caption following the selection.
    TInscription inscription;
    ParseInscription(inscription,
        GetDynamicCaption(QStringLiteral("cvRemoveProdFromCat"),
            QStringLiteral("Remove\nRemove (%d)\nRemove product from selected category\n"
                           "Remove %d products from selected category")));
    FBarButtonRemoveFromCategory = Displayer()->BarManager()->AddButtonToMainBar(
        QStringLiteral("si_remove_from_currrent_category_16_png"),
        QStringLiteral("si_remove_from_currrent_category_32_png"), Permission(), false, true,
        QStringLiteral("RemoveFromCategory"), inscription.SingleHint, inscription.Single,
        [this] { RemoveFromCategoryClick(); });
    FDynamicBarItems.AddDynamicBarItem(FBarButtonRemoveFromCategory, inscription,
        ShortCutText(Qt::Key_Delete, Qt::ControlModifier));
    return remove;
}

QAction* TControllerProduct::AddImportButton()
{
    // The wizard exports and imports; its drop-down offers the saved imports.
    TTbBarManager* bars = Displayer()->BarManager();
    IProductImportExportService* service = ProductImportExportService();
    QAction* importExport = bars->AddButtonToMainBar(QStringLiteral("si_importexport_16_png"),
        QStringLiteral("si_importexport_32_png"), -1, true, true, QStringLiteral("ImportData"), {},
        GetDynamicCaption(QStringLiteral("cvExportImport"), QStringLiteral("Export/Import")),
        [this] { RunProductsCommand([this] { ImportClick(); }); });
    importExport->setEnabled(
        service && (AccessGranted(kProductViewRight) || AccessGranted(kProductRight)));
    FImportMenu = new QMenu(bars->MainBar());
    FImportMenu->setObjectName(QStringLiteral("pmImportConfigs"));
    FCreateImportConfig =
        FImportMenu->addAction(GetStringConstant(QStringLiteral("cvCreateImportConfig"),
                                   QStringLiteral("Create Import Configuration")),
            this, [this] { RunProductsCommand([this] { CreateImportConfigClick(); }); });
    FCreateImportConfig->setObjectName(QStringLiteral("CreateImportConfig"));
    FImportConfList = FImportMenu->addMenu(GetStringConstant(
        QStringLiteral("cvImportConfigList"), QStringLiteral("Import Config List")));
    FImportConfList->setObjectName(QStringLiteral("ImportConfigList"));
    QObject::connect(FImportMenu, &QMenu::aboutToShow, this,
        [this] { RunProductsCommand([this] { FillImportConfigList(); }); });
    importExport->setMenu(FImportMenu);
    if (auto* button = qobject_cast<QToolButton*>(bars->MainBar()->widgetForAction(importExport)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    return importExport;
}

void TControllerProduct::ImportClick()
{
    IProductImportExportService* service = ProductImportExportService();
    if (!service)
        return;
    service->RunWizard(Editor()->IdList().ToString());
    RefreshWithDelay();
}

void TControllerProduct::CreateImportConfigClick()
{
    IProductImportExportService* service = ProductImportExportService();
    if (!service || !service->ImportAvailable())
        return;
    // A saved configuration is for importing: the right to change products first.
    CheckAccessGranted(kProductRight);
    QString name;
    service->AddOrModifyConfiguration(name);
}

void TControllerProduct::FillImportConfigList()
{
    if (!FImportConfList)
        return;
    IProductImportExportService* service = ProductImportExportService();
    const bool available = service && service->ImportAvailable();
    FCreateImportConfig->setEnabled(available);
    FImportConfList->menuAction()->setEnabled(available);
    // The menu owns its entries: clearing it frees them.
    FImportConfList->clear();
    if (!service)
        return;
    for (const QString& name : service->ImportConfigurationNames()) {
        if (name.trimmed().isEmpty())
            continue;
        QAction* item = FImportConfList->addAction(name);
        // A name with "&" is shown as it is, not as a shortcut mark.
        item->setText(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        QObject::connect(item, &QAction::triggered, this,
            [this, name] { RunProductsCommand([this, name] { QuickImportClick(name); }); });
    }
}

void TControllerProduct::QuickImportClick(const QString& AConfigName)
{
    IProductImportExportService* service = ProductImportExportService();
    if (!service || !service->ImportAvailable())
        return;
    // Unattended, the import writes products: the right first, then the question.
    CheckAccessGranted(kProductRight);
    if (!UiServicesOf(this).Questions().ConfirmQuickImport(AConfigName))
        return;
    QString log;
    const bool success = service->ExecuteImport(AConfigName, log, -1);
    TfmQuickImportResults::ShowResults(log, success, Displayer()->BarManager()->Form());
    RefreshWithDelay();
}

void TControllerProduct::RefreshWithDelay()
{
    TControllerGridBase::RefreshWithDelay();
    PubSubEntityChange()->Publish(
        {kEntityChangeOldManufacturers, kEntityChangeOptions, kEntityChangeOptionValues,
            kEntityChangeAttributeGroups, kEntityChangeCategoriesBulk, kEntityChangeAttributes});
}

QMenu* TControllerProduct::AddReportsButton()
{
    QMenu* reports = TControllerGridBase::AddReportsButton();
    AddAddonsButton(0);
    return reports;
}

void TControllerProduct::HookDisplayerEvents()
{
    TControllerGridBase::HookDisplayerEvents();
    if (TSharedDisplayerBaseGrid* grid = GridDisplayer())
        QObject::connect(grid->TbGrid()->GridView(), &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& AIndex) { GridCellDblClick(AIndex); });
}

void TControllerProduct::GridCellDblClick(const QModelIndex& AIndex)
{
    TSharedDisplayerBaseGrid* grid = GridDisplayer();
    TEditorProduct* editor = EditorProduct();
    if (!grid || !editor || !AIndex.isValid())
        return;
    const TTbGridColumn* column = grid->TbGrid()->GridView()->Column(AIndex.column());
    if (column && column->fieldName() == ci().dfProduct_HaveSpecials())
        editor->EditSpecials();
}

void TControllerProduct::LinkToController(TControllerBaseEntity* AMaster)
{
    TControllerGridBase::LinkToController(AMaster);
    // A new product starts in the categories chosen in the tree.
    if (TEditorProduct* editor = EditorProduct())
        editor->LinkCategories(&AMaster->Editor()->IdList().Ids());
}

void TControllerProduct::OnBinderEdit(QObject* Sender)
{
    TControllerGridBase::OnBinderEdit(Sender);
    if (FBarButtonRemoveFromCategory)
        FBarButtonRemoveFromCategory->setEnabled(
            HasSelection() && Editor()->IsUserAccessGranted(false));
    UpdatePasteButton();
}

void TControllerProduct::DeleteWithConfirmation()
{
    // Deleted products leave their categories: the tree counts again, also
    // after a delete that failed part-way, but not after a declined one.
    TDeleteAnswer answer(EditorProduct());
    TScopeExit recount([this, &answer] {
        if (answer.Confirmed())
            PublishLinksChanged();
    });
    TControllerGridBase::DeleteWithConfirmation();
}

void TControllerProduct::RefreshNow()
{
    TControllerGridBase::RefreshNow();
    PublishLinksChanged();
}

void TControllerProduct::PublishLinksChanged()
{
    FPublishingLinks = true;
    TScopeExit done([this] { FPublishingLinks = false; });
    PubSubEntityChange()->PublishNow({kEntityChangeProductCategories});
}

void TControllerProduct::OnEntityChange(TEntityChanges& AEntityChanges)
{
    TEntityChanges heard = AEntityChanges;
    if (FPublishingLinks)
        heard.Exclude(kEntityChangeProductCategories);
    TControllerGridBase::OnEntityChange(heard);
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
    if (!UiServicesOf(this).Questions().ConfirmRemoveFromCategory())
        return;
    TModelEditDataProductCategory& links = *editor->Model().Category();
    links.StartEditing();
    links.UnSelectIds(categories->Ids());
    if (!editor->ApplyChanges())
        return;
    Displayer()->RefreshData();
    PublishLinksChanged();
}

void TControllerProduct::ViewProductPages(bool AAdmin)
{
    tb::ViewProductPages(StoreUrl(), Editor()->IdList().Ids(), AAdmin);
}

TEntityChanges TControllerProduct::GetEntityChangesSubscription() const
{
    // The active store and bulk product changes (deletes, moves, imports)
    // as the framework's reaction; product-category links too, since they
    // decide which products the tree's selection shows. A post of this
    // window's editor needs none: the binder refreshes the posted rows.
    return {kEntityChangeActiveStore, kEntityChangeProducts, kEntityChangeProductCategories};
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
    // The tree on the left with its editor below (the category's image as
    // a tab beside the editor, so that the tree keeps room for its rows on
    // a laptop screen); the list on top on the right, the editor and the
    // product's image below it.
    dksMain()->splitDockWidget(dpCategories, dpCategoryEditor, Qt::Vertical);
    dksMain()->tabifyDockWidget(dpCategoryEditor, dpCategoryImage);
    dksMain()->splitDockWidget(dpDisplayer, dpEditor, Qt::Vertical);
    dksMain()->splitDockWidget(dpEditor, dpImage, Qt::Horizontal);
    dpCategoryEditor->raise();
    dpCategories->widget()->setMinimumHeight(kTreeMinHeight);
    // Known before the content's first build stores the layout as built.
    FHadStoredLayout = !fsSharedChild().ReadBytes(QStringLiteral("dksMain.State")).isEmpty();
}

void TfmProducts::showEvent(QShowEvent* AEvent)
{
    const bool first = !FArranged;
    FArranged = true;
    TfmSharedChild::showEvent(AEvent);
    // The panels' sizes once the window has its own (a layout the user
    // left is restored instead).
    if (first && !FHadStoredLayout)
        QTimer::singleShot(0, this, [this] { ArrangePanels(); });
}

void TfmProducts::ArrangePanels()
{
    // The sizes the window has once a maximized MDI child is laid out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int width = dksMain()->width();
    const int height = dksMain()->height();
    const int left = std::min(kCategoriesWidth, width / 3);
    const int image = std::max(kImagePanelWidth, dpImage->widget()->minimumWidth());
    dksMain()->resizeDocks({dpCategories, dpDisplayer}, {left, width - left}, Qt::Horizontal);
    dksMain()->resizeDocks({dpEditor, dpImage}, {width - left - image, image}, Qt::Horizontal);
    // The tree over more than half the height; the list over less than
    // half, the editor needs its room.
    dksMain()->resizeDocks(
        {dpCategories, dpCategoryEditor}, {height * 55 / 100, height * 45 / 100}, Qt::Vertical);
    dksMain()->resizeDocks(
        {dpDisplayer, dpEditor}, {height * 45 / 100, height * 55 / 100}, Qt::Vertical);
}

void TfmProducts::CreateControllers()
{
    auto* categories = OwnController(MakeController<TControllerCategory>(
        this, nullptr, dpCategoryEditor->widget(), dpCategories->widget()));
    categories->CreateImageViewer(dpCategoryImage->widget());
    FCategories = categories;
    // Linked to the tree, the list shows the products of its selected categories.
    FProducts = OwnController(MakeController<TControllerProduct>(
        this, FCategories.data(), dpEditor->widget(), dpDisplayer->widget()));
    FProducts->CreateImageViewer(dpImage->widget());
    // Upload, Select and Remove side by side, none in the bar's overflow.
    if (auto* bar = FProducts->ImageViewer()->findChild<QToolBar*>())
        dpImage->widget()->setMinimumWidth(bar->sizeHint().width() + kImagePanelMargins);
}

// --- Registration ---------------------------------------------------------------------------

TfmProducts* ShowProducts(TUiServices& AUi)
{
    return ShowEntityWindowOf<TfmProducts>(AUi);
}

namespace {

// What the main window's commands reach of the product window.
class TProductsWindowAccess : public IProductsWindowAccess {
public:
    explicit TProductsWindowAccess(TUiServices& AUi) : ui_(AUi) { }
    bool IsOpen() const override { return ui_.OpenWindow<TfmProducts>() != nullptr; }
    QString EditorIdList() const override
    {
        TControllerProduct* products = OpenProducts();
        return products && products->Editor() ? products->Editor()->IdList().ToString() : QString();
    }
    void Reload() override
    {
        TfmProducts* window = ui_.OpenWindow<TfmProducts>();
        if (!window)
            return;
        if (window->Categories())
            window->Categories()->RefreshNow();
        if (window->Products())
            window->Products()->RefreshNow();
    }
    bool LocateProduct(int AProductId) override
    {
        TControllerProduct* products = OpenProducts();
        return products && products->Displayer()
            && products->Displayer()->LocateRecordById(AProductId);
    }

private:
    TControllerProduct* OpenProducts() const
    {
        TfmProducts* window = ui_.OpenWindow<TfmProducts>();
        return window ? window->Products() : nullptr;
    }

    TUiServices& ui_;
};

// The log of a quick import as the tour's picture shows it.
const QString kTourQuickImportLog =
    QStringLiteral("Configuration \"Daily prices\": prices.csv\n"
                   "Rows read: 3\nProducts updated: 3\nProducts added: 0\nRows skipped: 0");

// The Attributes tab of the first listed product that has attributes,
// the popup of its first attribute open.
QWidget* DropDownAttributeForTour(TUiServices& AUi)
{
    TEditorProduct* editor = EditFirstProduct(AUi);
    TfmProducts* window = AUi.OpenWindow<TfmProducts>();
    TSharedDisplayerBaseGrid* list =
        window && window->Products() ? window->Products()->GridDisplayer() : nullptr;
    TEditorTabSheet* sheet = editor ? editor->Tab(QStringLiteral("tsAttribute")) : nullptr;
    TFrameEditorProductAttribute* frame = editor ? editor->AttributeFrame() : nullptr;
    if (!list || !sheet || !frame)
        return nullptr;
    editor->PageControl()->setCurrentWidget(sheet);
    TTbGridDBTableView* products = list->TbGrid()->GridView();
    TTbGridDBTableView* grid = frame->TbGrid()->GridView();
    const auto editListed = [&] {
        for (int row = 0;
             row < products->gridModel().rowCount() && grid->gridModel().rowCount() == 0; ++row) {
            products->selectionModel()->clearSelection();
            products->SetFocusedRow(row);
            products->SelectRow(row, true);
            window->Products()->Binder()->LoadEditor(false);
            QCoreApplication::processEvents();
        }
    };
    editListed();
    // None of the chosen categories' products has one: every product.
    if (grid->gridModel().rowCount() == 0) {
        if (auto* filter = dynamic_cast<TDisplayerWithSearchFilter*>(list->Filter()))
            filter->ShowAllRecords();
        editListed();
    }
    const int column = grid->GetColumnIndexByDbFieldName(QStringLiteral("attribute_id"));
    if (column < 0 || grid->gridModel().rowCount() == 0)
        return nullptr;
    const QModelIndex cell = grid->gridModel().index(0, column);
    grid->setCurrentIndex(cell);
    // An edit of the tour's own over the cell, as the cell's editor shows
    // (which the grid closes as soon as the focus leaves it).
    auto properties = std::make_shared<TTbPopupEditPropertiesAttribute>();
    auto* edit = new TTbPopupEditAttribute(grid->viewport(), properties.get());
    QObject::connect(edit, &QObject::destroyed, [properties] {});
    edit->setGeometry(grid->visualRect(cell));
    edit->show();
    edit->SetEditValue(cell.data(Qt::EditRole));
    edit->DropDown();
    TTbPopupWindow* popup = edit->PopupWindow();
    // The tour closes the popup when it moves on: the edit goes with it.
    auto closed = popup->OnHidden;
    popup->OnHidden = [closed, edit] {
        if (closed)
            closed();
        edit->deleteLater();
    };
    QCoreApplication::processEvents();
    return popup;
}

}  // namespace

// The Export/Import drop-down, filled and open under its button.
QWidget* PopUpImportMenuForTour(TControllerProduct& AProducts)
{
    QMenu* menu = AProducts.ImportMenu();
    QToolBar* bar = AProducts.Displayer()->BarManager()->MainBar();
    QAction* button = AProducts.Displayer()->BarManager()->FindItem(QStringLiteral("ImportData"));
    if (!menu || !button)
        return nullptr;
    QWidget* shown = bar->widgetForAction(button);
    const QPoint at = shown && shown->isVisible() ? shown->mapToGlobal(QPoint(0, shown->height()))
                                                  : bar->mapToGlobal(QPoint(0, bar->height()));
    menu->popup(at);
    // Where the button is, also past the edge of a small screen.
    menu->move(at);
    QCoreApplication::processEvents();
    return menu;
}

void RegisterProductWindows(TUiServices& AUi)
{
    AUi.Commands().RegisterMainCommand(
        QStringLiteral("acProductSM"), [&AUi] { ShowProducts(AUi); });
    RegisterEntityStartPage<TfmProducts>(QStringLiteral("acProductSM"));
    RegisterProductsWindowAccess(std::make_shared<TProductsWindowAccess>(AUi));
    RegisterQuestionDialogs({[](QWidget* AParent) { return TfmProductDnDOptions::Run(AParent); },
        &SearchProductsExcept});
    // The whole window with a product in the editor.
    AddScreenshotCommandStep(
        QStringLiteral("products"), QStringLiteral("acProductSM"), [&AUi](TfmMain&) -> QWidget* {
            EditFirstProduct(AUi);
            return nullptr;
        });
    for (const char* tab : kTourTabs) {
        const QString name = QString::fromLatin1(tab);
        AddScreenshotStep(QStringLiteral("product-editor-") + name.mid(2).toLower(),
            [&AUi, name](TfmMain&) -> QWidget* {
                TEditorProduct* editor = EditFirstProduct(AUi);
                TEditorTabSheet* sheet = editor ? editor->Tab(name) : nullptr;
                if (sheet) {
                    editor->PageControl()->setCurrentWidget(sheet);
                    // The General tab holds the descriptions of the languages:
                    // the second language's (the first shows in "products").
                    if (name == QLatin1String("tsGeneral")) {
                        if (auto* languages = sheet->findChild<QTabWidget*>();
                            languages && languages->count() > 1)
                            languages->setCurrentIndex(1);
                        WaitForShownHtmlEditors(*sheet);
                    }
                }
                return nullptr;
            });
    }
    // The attribute cell's popup of the shop's attributes, grouped.
    AddScreenshotStep(QStringLiteral("product-attribute-popup"),
        [&AUi](TfmMain&) -> QWidget* { return DropDownAttributeForTour(AUi); });
    // The Export/Import drop-down open under its button, and the results
    // of a quick import as the dialog shows them.
    AddScreenshotStep(QStringLiteral("products-import-menu"), [&AUi](TfmMain&) -> QWidget* {
        EditFirstProduct(AUi);
        TfmProducts* window = AUi.OpenWindow<TfmProducts>();
        return window && window->Products() ? PopUpImportMenuForTour(*window->Products()) : nullptr;
    });
    AddScreenshotStep(QStringLiteral("quick-import-results"), [](TfmMain& AMain) -> QWidget* {
        auto* dialog = new TfmQuickImportResults(&AMain);
        dialog->SetResults(kTourQuickImportLog, true);
        FreeAfterScreenshot(dialog);
        dialog->show();
        dialog->move(AMain.geometry().center() - dialog->rect().center());
        return dialog;
    });
    // Last, since the tree keeps it chosen: a new category saved, shown
    // chosen in the tree with its editor beside it.
    AddScreenshotStep(QStringLiteral("category-new-saved"), [&AUi](TfmMain&) -> QWidget* {
        TfmProducts* window = ShowProducts(AUi);
        if (window && window->Categories())
            SaveNewTourCategory(*window->Categories());
        return nullptr;
    });
}

}  // namespace tb
