/*
 * Puts the manufacturers window together and connects it to the main window: a list, a tabbed
 * editor and a logo panel, each in its own dock, all driven by one controller. Registration ties
 * the acManufacturer command to ShowManufacturers, which opens the window; the window creates the
 * controller and then has it fill the image dock. The shop's version decides whether the SEO
 * keyword is edited on the Content tab or on an SEO tab. Logo changes go from the controller to
 * the button panel, which is there only once CreateImageViewer has run.
 */
#include "catalog/Manufacturers.h"

#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "catalog/CatalogWindow.h"
#include "platform/grid/GridView.h"
#include "ui/EditorBinder.h"
#include "ui/EditorGridFrames.h"
#include "ui/ImageViewer.h"

#include <QtWidgets/QDockWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

constexpr int kThumbPreviewHeight = 30;

}  // namespace

// --- List ------------------------------------------------------------------------------

TSharedDisplayerBaseGrid::TFilterFactory TDisplayerManufacturer::DisplayerFilterClass() const
{
    // The lambda captures nothing, so the factory does not depend on this displayer; owner, tool
    // bar and bar manager arrive as arguments when the filter is made.
    return [](QObject* AOwner, QToolBar* ABar, TTbBarManager* AManager) -> TDisplayerFilterBase* {
        return new TDisplayerFilterManufacturer(AOwner, ABar, AManager);
    };
}

void TDisplayerManufacturer::InitializeColumns()
{
    TOCDisplayerBaseGrid::InitializeColumns();
    const TOCConnectionInfo& shop = ModelGetData().ci();
    // The logo, as a small picture.
    AddThumbPreviewColumn(shop.fnDFThumbImagePreview(),
        shop.FieldCaption(shop.fnDFThumbImagePreview()), kThumbPreviewHeight);
    // The flags decide what can be changed in the list itself: the id and the keyword are
    // read-only, while the name and the sort order carry cfImmediatePost.
    AddFieldColumn(EditPropertiesClass<TTbIdEditProperties>(), shop.fnManufacturer_ManufacturerId(),
        shop.tnManufacturer(), cfReadOnly | cfVisible | cfSearchable);
    AddFieldColumn(nullptr, shop.fnManufacturer_Name(), shop.tnManufacturer(),
        cfImmediatePost | cfVisible | cfSearchable);
    // The keyword: url_alias before 3.0, the active store's seo_url row after.
    AddColumn(TModelGetDataWithUrlAlias::KeywordField(), nullptr, KeywordCaption(shop),
        cfReadOnly | cfVisible | cfSearchable);
    AddFieldColumn(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
        shop.fnManufacturer_SortOrder(), shop.tnManufacturer(),
        cfImmediatePost | cfVisible | cfSearchable);
}

void TDisplayerManufacturer::CreateFrame()
{
    TOCDisplayerBaseGrid::CreateFrame();
    // The widths go by column name, so an entry has to match a field added in InitializeColumns.
    // The base's CreateFrame runs first because the grid view is needed here.
    WidenColumns(*TbGrid()->GridView(),
        {{QStringLiteral("manufacturer_id"), 100}, {QStringLiteral("name"), 175},
            {QStringLiteral("keyword"), 150}, {QStringLiteral("sort_order"), 90}});
}

// --- Editor ------------------------------------------------------------------------------

void TEditorManufacturer::CreateTabs()
{
    TModelEditDataManufacturer& model = Model();
    // Read once, as it steers three choices that have to agree: the grid class of the Content tab,
    // the keyword row on it and the SEO tab.
    const bool version3 = ci().IsOpenCart3();
    TEditorTabSheet* content =
        AddEntityTab(QStringLiteral("Content"), QStringLiteral("si_table_16_png"));
    content->setObjectName(QStringLiteral("tsContent"));
    FContent = AddVerticalGridFrame(content, model, UrlAliasGridClass(version3));
    FContent->setObjectName(QStringLiteral("ContentFrame"));
    FContent->CreateFieldRow(nullptr, ci().fnManufacturer_Name(), ci().tnManufacturer(), true);
    FContent->CreateFieldRow(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
        ci().fnManufacturer_SortOrder(), ci().tnManufacturer());
    // From 3.0 on the keywords are on the SEO tab (one per store and language).
    if (!version3)
        FContent->CreateFieldRow(nullptr, TModelEditDataWithUrlAlias::KeywordField(),
            ci().tnUrlAlias(), false, false, QStringLiteral("SEO Keyword"));
    // ModelSEO() is tested before it is dereferenced. On a 3.0 shop whose model has none, the
    // editor gets neither the keyword row nor the SEO tab.
    if (version3 && model.ModelSEO()) {
        TEditorTabSheet* seo = AddTab(QStringLiteral("SEO"), QStringLiteral("si_link_16_png"));
        seo->setObjectName(QStringLiteral("tsSEO"));
        seo->AddFrame(new TFrameEditorEntitySEO(*model.ModelSEO(), seo));
    }
    // Added whatever the version, and last, so it follows SEO where that tab exists and Content
    // otherwise.
    TEditorTabSheet* stores =
        AddTab(QStringLiteral("Stores"), QStringLiteral("si_shop_network_16_png"));
    stores->setObjectName(QStringLiteral("tsStores"));
    stores->AddFrame(new TFrameEditorEntityStore(*model.Store(), stores));
    TabPosition(QTabWidget::North);
}

void TEditorManufacturer::LoadImageOfSingleRecord()
{
    // The image field is read only after StartEditing, and its value is passed on only if an
    // OnImageLoad handler is set.
    Model().StartEditing(false);
    if (OnImageLoad)
        OnImageLoad(Model().FieldValueAsString(ci().fnManufacturer_Image()), QString());
}

void TEditorManufacturer::AfterApplyChanges()
{
    // Loads the picture again after an apply, so that it is taken from the record as it stands
    // then.
    LoadImage();
}

// --- Controller ----------------------------------------------------------------------------

TInscription TControllerManufacturer::GetEditInscription() const
{
    // The texts come in pairs, for one selected row and for several. %d stands for the number of
    // rows, so three rows read "Edit (3)"; a reworded text has to keep the placeholder.
    return {QStringLiteral("Edit"), QStringLiteral("Edit (%d)"),
        QStringLiteral("Edit selected manufacturer"),
        QStringLiteral("Edit %d selected manufacturers in bulk")};
}

TInscription TControllerManufacturer::GetDeleteInscription() const
{
    return {QStringLiteral("Delete"), QStringLiteral("Delete (%d)"),
        QStringLiteral("Delete selected manufacturer"),
        QStringLiteral("Delete %d selected manufacturers")};
}

void TControllerManufacturer::CreateImageViewer(QWidget* AParent)
{
    // The editor is passed as a lambda, not as a pointer, so it is looked up at the moment the
    // panel needs it.
    const TEntityImagePanel panel = CreateEntityImagePanel(
        this, AParent, [this]() -> TEditorBrantle* { return EditorManufacturer(); },
        ci().fnManufacturer_Image());
    // The controller takes ownership of the viewer here, and a second call would destroy the
    // earlier one. The buttons are kept as a plain pointer that this class does not delete.
    FImageViewer.reset(panel.viewer);
    FImageButtons = panel.buttons;
}

bool TControllerManufacturer::SetImageAndPost(const QString& AValue)
{
    // Also gives false while the image panel has not been created; the test keeps an early call
    // from using a null pointer.
    return FImageButtons && FImageButtons->SetImageAndPost(AValue);
}

bool TControllerManufacturer::DropFiles(const QStringList& AFiles)
{
    return FImageButtons && FImageButtons->DropFiles(AFiles);
}

// --- Window ------------------------------------------------------------------------------

TfmManufacturers::TfmManufacturers(QWidget* AOwner)
    : TfmSharedChild(AOwner, QStringLiteral("Manufacturers"))
{
    setObjectName(QStringLiteral("fmManufacturers"));
    setWindowTitle(QStringLiteral("Manufacturers"));
    dpDisplayer = AddDockPanel(QStringLiteral("dpDisplayer"), QStringLiteral("Manufacturers"));
    dpEditor = AddDockPanel(
        QStringLiteral("dpEditor"), QStringLiteral("Edit Manufacturer"), Qt::RightDockWidgetArea);
    dpImage =
        AddDockPanel(QStringLiteral("dpImage"), QStringLiteral("Image"), Qt::RightDockWidgetArea);
    for (QDockWidget* panel : {dpDisplayer, dpEditor, dpImage}) {
        auto* layout = new QVBoxLayout(panel->widget());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The sizes work as proportions: with 1000 pixels for both, the list gets 620 and the editor
    // 380. The second call shares out the height between editor and image in the same way.
    dksMain()->resizeDocks({dpDisplayer, dpEditor}, {620, 380}, Qt::Horizontal);
    dksMain()->resizeDocks({dpEditor, dpImage}, {300, 260}, Qt::Vertical);
}

void TfmManufacturers::CreateControllers()
{
    // Both parents are plain widgets, the editor's before the list's, so swapping them would still
    // compile. FManufacturers is a QPointer and turns null by itself when the controller is
    // destroyed.
    FManufacturers = OwnController(MakeController<TControllerManufacturer>(
        this, nullptr, dpEditor->widget(), dpDisplayer->widget()));
    FManufacturers->CreateImageViewer(dpImage->widget());
}

// --- Registration ---------------------------------------------------------------------------

TfmManufacturers* ShowManufacturers(TUiServices& AUi)
{
    return ShowEntityWindowOf<TfmManufacturers>(AUi);
}

void RegisterManufacturers(TUiServices& AUi)
{
    // The lambda keeps a reference to AUi, so the services must outlive the registered command.
    // The same holds for the editor step of the tour below.
    AUi.Commands().RegisterMainCommand(
        QStringLiteral("acManufacturer"), [&AUi] { ShowManufacturers(AUi); });
    RegisterEntityStartPage<TfmManufacturers>(QStringLiteral("acManufacturer"));
    AddScreenshotCommandStep(QStringLiteral("manufacturers"), QStringLiteral("acManufacturer"));
    // Window and controller can each be missing, so both are tested before a row is selected. The
    // selection is there to give the editor a record to show.
    AddScreenshotStep(QStringLiteral("manufacturer-editor"), [&AUi](TfmMain&) -> QWidget* {
        TfmManufacturers* window = ShowManufacturers(AUi);
        TControllerManufacturer* controller = window ? window->Manufacturers() : nullptr;
        if (controller && controller->DisplayerManufacturer())
            SelectFirstRow(*controller->DisplayerManufacturer(), *controller);
        return nullptr;
    });
}

}  // namespace tb
