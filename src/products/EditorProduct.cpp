/*
 * Builds the product editor out of tabs whose frames each edit a model belonging to the same
 * product, and takes part in posting the changes. CreateTabs makes the tabs, InitTab fills the
 * data grid and InitLanguageTabs the grid of each language. The description editors come later: a
 * language tab is noted in FLangHtmlFrames, its first show event takes the note and queues
 * CreateHtmlEditor. Before changes are applied, blank names in other languages are filled from the
 * current one; after posting, other parts are notified. DropOnCategory works apart from this on a
 * model of its own.
 */
#include "products/EditorProduct.h"

#include "app/UiServices.h"
#include "catalog/CatalogLookups.h"
#include "db/DatabaseInfo.h"
#include "foundation/LogFacade.h"
#include "foundation/PubSubEntityChange.h"
#include "model/EntityChangeKinds.h"
#include "model/ModelInterfaces.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "products/FrameEditorProductAttribute.h"
#include "products/FrameEditorProductCategory.h"
#include "products/FrameEditorProductFilter.h"
#include "products/FrameEditorProductImages.h"
#include "products/FrameEditorProductLinks.h"
#include "products/FrameEditorProductOptions.h"
#include "products/FrameEditorProductSpecial.h"
#include "products/FrameHtmlEditorBrantle.h"
#include "products/ProductClassLookups.h"
#include "ui/EditPropertyClasses.h"
#include "ui/EditorGridFrames.h"
#include "ui/FrameEditorEntityLayout.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tb {

namespace {

// The editor of an extra column by its data type.
TEditPropertiesClass AdditionalFieldEditor(TFieldType AType)
{
    switch (AType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
        return EditPropertiesClass<TTbSpinEditIntegerProperties>();
    case ftBoolean:
        return EditPropertiesClass<TTbCheckBoxPropertiesNumeric>();
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return EditPropertiesClass<TTbCalcEditProperties>();
    case ftDate:
        return EditPropertiesClass<TTbDateEditProperties>();
    case ftTime:
        return EditPropertiesClass<TTbTimeEditProperties>();
    case ftDateTime:
    case ftTimeStamp:
        return EditPropertiesClass<TTbDateTimeEditProperties>();
    default:
        // Texts and unknown types get no editor class, the same as the plain text rows of this
        // editor.
        return nullptr;
    }
}

}  // namespace

TEditorProduct::~TEditorProduct() = default;

// Finds a tab by the object name given in CreateTabs or InitLanguageTabs. The result is null when
// the tab was not made, as with "tsSEO" before 3.0.
TEditorTabSheet* TEditorProduct::Tab(const QString& AObjectName) const
{
    return findChild<TEditorTabSheet*>(AObjectName);
}

// Brings the special prices to the front; without that tab the call does nothing.
void TEditorProduct::EditSpecials()
{
    if (FSpecialPricesTS)
        PageControl()->setCurrentWidget(FSpecialPricesTS);
}

// Gives each tab an object name, which Tab searches by, and a frame bound to the matching part of
// the product model. Renaming an object name here breaks such lookups without a compile error.
void TEditorProduct::CreateTabs()
{
    TModelEditDataProduct& model = Model();
    AddLanguageTabs(QStringLiteral("General"), QStringLiteral("si_flags_16_png"), 1)
        ->setObjectName(QStringLiteral("tsGeneral"));
    AddEntityTab(QStringLiteral("Data"), QStringLiteral("si_table_16_png"))
        ->setObjectName(QStringLiteral("tsData"));
    // Covers the tabs that need nothing beyond a name, a caption and an icon; the caller adds the
    // frame.
    const auto tab = [this](const QString& AName, const QString& ACaption, const QString& AIcon) {
        TEditorTabSheet* sheet = AddTab(ACaption, AIcon);
        sheet->setObjectName(AName);
        return sheet;
    };
    TEditorTabSheet* sheet = tab(QStringLiteral("tsCategories"), QStringLiteral("Categories"),
        QStringLiteral("si_folderopened_yellow_16_png"));
    FCategoryFrame = new TFrameEditorProductCategory(*model.Category(), sheet);
    sheet->AddFrame(FCategoryFrame);
    sheet = tab(QStringLiteral("tsAttribute"), QStringLiteral("Attribute"),
        QStringLiteral("si_attributes_entity_16_png"));
    FAttributeFrame = TFrameSharedEditorGrid::CreateEditorFrame<TFrameEditorProductAttribute>(
        *model.Attribute(), sheet);
    sheet->AddFrame(FAttributeFrame);
    sheet = tab(
        QStringLiteral("tsFilters"), QStringLiteral("Filters"), QStringLiteral("si_filter_16_png"));
    FFilterFrame = TFrameSharedEditorGrid::CreateEditorFrame<TFrameEditorProductFilter>(
        *model.Filter(), sheet);
    sheet->AddFrame(FFilterFrame);
    sheet = tab(QStringLiteral("tsOption"), QStringLiteral("Option"),
        QStringLiteral("si_option_entity_16_png"));
    // This frame takes two models, the option values and the options they belong to.
    FOptionsFrame = TFrameSharedEditorGrid::CreateEditorFrame<TFrameEditorProductOptions>(
        *model.Values(), *model.Options(), sheet);
    sheet->AddFrame(FOptionsFrame);
    sheet = tab(QStringLiteral("tsDiscount"), QStringLiteral("Discount"),
        QStringLiteral("si_Discount_16_png"));
    FDiscountFrame = TFrameSharedEditorGrid::CreateEditorFrame<TFrameEditorProductDiscount>(
        *model.Discount(), sheet);
    sheet->AddFrame(FDiscountFrame);
    FSpecialPricesTS = tab(QStringLiteral("tsSpecial"), QStringLiteral("Special"),
        QStringLiteral("si_SpecialPrice_16_png"));
    FSpecialFrame = TFrameSharedEditorGrid::CreateEditorFrame<TFrameEditorProductSpecial>(
        *model.Special(), FSpecialPricesTS);
    FSpecialPricesTS->AddFrame(FSpecialFrame);
    sheet =
        tab(QStringLiteral("tsImage"), QStringLiteral("Image"), QStringLiteral("si_images_16_png"));
    // OnImageLoad is tested at the time of the call, so a handler assigned after the tabs were
    // made is still reached.
    FImagesFrame = TFrameSharedEditorGrid::CreateEditorFrame<TFrameEditorProductImages>(
        *model.Image(), sheet, [this](const QString& AImage, const QString& ALabel) {
            if (OnImageLoad)
                OnImageLoad(AImage, ALabel);
        });
    sheet->AddFrame(FImagesFrame);
    sheet = tab(QStringLiteral("tsRewardPoints"), QStringLiteral("Reward Points"),
        QStringLiteral("si_RewardPoints_16_png"));
    FRewardFrame = new TFrameEditorProductReward(*model.Reward(), sheet);
    sheet->AddFrame(FRewardFrame);
    sheet = tab(QStringLiteral("tsDownloads"), QStringLiteral("Downloads"),
        QStringLiteral("si_downloads_16_png"));
    FDownloadFrame = new TFrameEditorProductDownload(*model.Download(), sheet);
    sheet->AddFrame(FDownloadFrame);
    sheet = tab(QStringLiteral("tsRelatedProducts"), QStringLiteral("Related Products"),
        QStringLiteral("si_related_products_16_png"));
    FRelatedFrame = new TFrameEditorProductRelated(*model.Related(), sheet);
    sheet->AddFrame(FRelatedFrame);
    // Both conditions are needed: the version decides where keywords are kept, and the frame
    // dereferences the model. For earlier versions InitTab puts a keyword row into the data grid
    // instead.
    if (ci().IsOpenCart3() && model.ModelSEO()) {
        sheet =
            tab(QStringLiteral("tsSEO"), QStringLiteral("SEO"), QStringLiteral("si_link_16_png"));
        FSeoFrame = new TFrameEditorEntitySEO(*model.ModelSEO(), sheet);
        sheet->AddFrame(FSeoFrame);
    }
    sheet = tab(
        QStringLiteral("tsDesign"), QStringLiteral("Design"), QStringLiteral("si_layout_16_png"));
    FLayoutFrame = new TFrameEditorEntityLayout(*model.Layout(), sheet);
    sheet->AddFrame(FLayoutFrame);
    sheet = tab(QStringLiteral("tsStores"), QStringLiteral("Stores"),
        QStringLiteral("si_shop_network_16_png"));
    FStoreFrame = new TFrameEditorEntityStore(*model.Stores(), sheet);
    sheet->AddFrame(FStoreFrame);
    TabPosition(QTabWidget::North);
}

// Prepares the tab of one language: its field grid at once, its description editor on first show.
// A language without a tab or a model is left out.
void TEditorProduct::InitLanguageTabs(
    const QVariant& ALanguage, const QList<TEditorTabSheet*>& ATabs)
{
    TModelEditDataProductLang* lang = nullptr;
    if (ATabs.isEmpty() || !Model().GetLanguageModel(ALanguage.toInt(), lang))
        return;
    TEditorTabSheet* tab = ATabs.first();
    tab->setObjectName(QStringLiteral("tsLanguage_") + ALanguage.toString());
    // The filter and the entry belong together: eventFilter reacts to a show event just for tabs
    // that are still in this map, and finds the language's model there.
    tab->installEventFilter(this);
    FLangHtmlFrames.insert(tab, lang);
    TFrameSharedEditorVerticalGridBrantle* frame = AddVerticalGridFrame(tab, *lang,
        [](TSharedModelEditDataBase& AModel,
            QWidget* AParent) -> TFrameSharedEditorVerticalGridBrantle* {
            return new TOCVerticalGrid(AModel, AParent);
        });
    frame->setObjectName(QStringLiteral("LanguageFrame_") + ALanguage.toString());
    const QString table = ci().tnProductDescription();
    frame->CreateFieldRow(nullptr, ci().fnProductDescription_Name(), table, true);
    frame->CreateFieldRow(nullptr, ci().fnProductDescription_MetaTitle(), table, true);
    // The shop's meta description is long text: a memo of several lines.
    if (frame->CreateFieldRow(EditPropertiesClass<TTbMemoEditProperties>(),
            ci().fnProductDescription_MetaDescription(), table))
        frame->VerticalGrid()->SetCurrentRowLines(TTbVerticalGrid::kMemoLines);
    // The height applies to the current row, which is the one just created. Without the test, a
    // field that gave no row would change the row before it.
    if (frame->CreateFieldRow(EditPropertiesClass<TTbMemoEditProperties>(),
            ci().fnProductDescription_MetaKeyword(), table))
        frame->VerticalGrid()->SetCurrentRowHeight(TTbVerticalGrid::kMemoHeight);
    frame->CreateFieldRow(nullptr, ci().fnProductDescription_Tag(), table);
    // CreateHtmlEditor looks the frame up by the language id to find the splitter that holds its
    // grid.
    FLanguageFrames.insert(ALanguage.toInt(), frame);
}

// Watches the language tabs for their first show. The event is always passed on to the base, so
// showing the tab is not held up.
bool TEditorProduct::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::Show) {
        auto* tab = qobject_cast<TEditorTabSheet*>(AWatched);
        if (tab && FLangHtmlFrames.contains(tab)) {
            // Taking the entry out of the map makes this happen once per tab; with a mere lookup
            // each return to the tab would add another editor.
            TModelEditDataProductLang* lang = FLangHtmlFrames.take(tab);
            // Made once the tab is on screen, not while it is being shown.
            const QPointer<TEditorTabSheet> sheet(tab);
            // The editor as context object cancels the call if it is destroyed first, and the
            // QPointer covers a tab deleted before the event loop gets here.
            QTimer::singleShot(0, this, [this, sheet, lang] {
                if (sheet)
                    CreateHtmlEditor(sheet, lang);
            });
        }
    }
    return TOCEditor::eventFilter(AWatched, AEvent);
}

// Puts the description editor into the second pane of the splitter beside the language's grid. The
// splitter is found by comparing grids, and nothing is made when there is none or it has fewer
// than two panes.
void TEditorProduct::CreateHtmlEditor(TEditorTabSheet* ATab, TModelEditDataProductLang* AModel)
{
    const int language = AModel->Language().toInt();
    TFrameSharedEditorVerticalGridBrantle* grid = FLanguageFrames.value(language);
    QSplitter* splitter = nullptr;
    for (const TSplittedControls& controls : SplittedControls())
        if (grid && controls.Grid == grid->VerticalGrid())
            splitter = controls.Splitter;
    if (!splitter || splitter->count() < 2)
        return;
    QWidget* panel = splitter->widget(1);
    // A layout is created just once per panel, since a widget can hold one layout only.
    if (!panel->layout()) {
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    auto* frame = TFrameHtmlEditorBrantle::CreateFrame(
        panel, ci().fnProductDescription_Description(), *AModel);
    frame->setObjectName(QStringLiteral("HtmlFrame_") + QString::number(language));
    frame->OnUserChange = [](TFrameHtmlEditorBrantle& AFrame) { AFrame.SetFocusInEditor(false); };
    panel->layout()->addWidget(frame);
    panel->show();
    // The grid keeps the shared panel width while the description keeps
    // the least it needs; on a narrow tab the grid gives way.
    const int room = splitter->width() - splitter->handleWidth();
    // With a shared width of 400 and a room of 995, a description that needs 500 leaves min(400,
    // 495) = 400 for the grid. With a room of 700 it is min(400, 200) = 200, raised to the grid's
    // own least width if that is, say, 250; the description then gets 450.
    const int left =
        std::max(std::min(SplittedPanelWidth(), room - panel->minimumSizeHint().width()),
            splitter->widget(0)->minimumSizeHint().width());
    // At least 1, because a splitter hides a pane that is given the size 0.
    splitter->setSizes({left, std::max(1, room - left)});
    ATab->AddFrame(frame);
    FHtmlFrames.insert(language, frame);
}

// Fills the data tab with one row per product column. The rows are created from top to bottom, so
// the order of the calls is the order the user sees.
void TEditorProduct::InitTab(TEditorTabSheet* ATab)
{
    TModelEditDataProduct& model = Model();
    const bool version3 = ci().IsOpenCart3();
    // The grid class depends on the version because the keyword row added below exists before 3.0
    // only and belongs to the url alias table, not to the product table.
    FDataFrame = AddVerticalGridFrame(ATab, model,
        [version3](TSharedModelEditDataBase& AModel,
            QWidget* AParent) -> TFrameSharedEditorVerticalGridBrantle* {
            if (version3)
                return new TOCVerticalGrid(AModel, AParent);
            return new TVerticalGridUrlAlias(AModel, AParent);
        });
    FDataFrame->setObjectName(QStringLiteral("DataFrame"));
    TFrameSharedEditorVerticalGridBrantle& frame = *FDataFrame;
    const TOCConnectionInfo& c = ci();
    const QString table = c.tnProduct();
    const auto row = [&](TEditPropertiesClass AEditor, const QString& AField,
                         bool ARequired = false, bool AReadOnly = false) {
        return frame.CreateFieldRow(AEditor, AField, table, ARequired, AReadOnly);
    };
    // Sets the mask on the row just created. It returns early when no row came about, as
    // CurrentRow would then not be the row for this field.
    const auto masked = [&](const QString& AField, const QString& AMask) {
        if (!row(EditPropertiesClass<TTbMaskEditProperties>(), AField))
            return;
        if (auto* mask = dynamic_cast<TTbMaskEditProperties*>(frame.CurrentRow()->Properties()))
            mask->SetEditMask(AMask);
    };
    const TEditPropertiesClass spin =
        EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>();
    const TEditPropertiesClass price = EditPropertiesClass<TTbPriceEditProperties>();
    const TEditPropertiesClass yesNo = EditPropertiesClass<TTbRadioButtonPropertiesYesNo>();
    const TEditPropertiesClass date = EditPropertiesClass<TTbDateEditProperties>();
    row(nullptr, c.fnProduct_Model(), true);
    row(nullptr, c.fnProduct_Sku());
    // The pattern stands for one or more digits, so letters and separators do not match.
    masked(c.fnProduct_Upc(), QStringLiteral("\\d+"));
    masked(c.fnProduct_Ean(), QStringLiteral("\\d+"));
    masked(c.fnProduct_Jan(), QStringLiteral("\\d+"));
    masked(c.fnProduct_Isbn(), QString());
    row(nullptr, c.fnProduct_Mpn());
    row(EditPropertiesClass<TTbImageProperties>(), c.fnProduct_Image());
    row(nullptr, c.fnProduct_Location());
    row(price, c.fnProduct_Price());
    row(EditPropertiesClass<TTbLookupComboBoxPropertiesTaxClass>(), c.fnProduct_TaxClassId());
    row(spin, c.fnProduct_Quantity());
    row(spin, c.fnProduct_Minimum());
    row(yesNo, c.fnProduct_Subtract());
    row(EditPropertiesClass<TTbLookupComboBoxPropertiesStockStatus>(), c.fnProduct_StockStatusId());
    row(yesNo, c.fnProduct_Shipping());
    row(EditPropertiesClass<TTbLookupComboBoxPropertiesManufacturer>(),
        c.fnProduct_ManufacturerId());
    // From 3.0 on the keywords are on the SEO tab (one per store and language).
    if (!version3)
        frame.CreateFieldRow(nullptr, TModelEditDataWithUrlAlias::KeywordField(), c.tnUrlAlias(),
            false, false, QStringLiteral("SEO Keyword"));
    row(date, c.fnProduct_DateAvailable());
    row(price, c.fnProduct_Length());
    row(price, c.fnProduct_Width());
    row(price, c.fnProduct_Height());
    row(EditPropertiesClass<TTbLookupComboBoxPropertiesLengthClass>(), c.fnProduct_LengthClassId());
    row(price, c.fnProduct_Weight());
    row(EditPropertiesClass<TTbLookupComboBoxPropertiesWeightClass>(), c.fnProduct_WeightClassId());
    row(EditPropertiesClass<TTbRadioButtonPropertiesEnabledDisabled>(), c.fnProduct_Status());
    row(spin, c.fnProduct_SortOrder());
    // The last argument makes both dates read-only; they are shown for information.
    row(date, c.fnProduct_DateAdded(), false, true);
    row(date, c.fnProduct_DateModified(), false, true);
    // Comes last because it opens a category of its own, under which later rows would be placed.
    AddAdditionalFields();
}

// Adds rows for product columns that the schema reports as additional, each with an editor chosen
// by its data type. Nothing is added when the schema or the table is unknown.
void TEditorProduct::AddAdditionalFields()
{
    const TOCConnectionInfo& c = ci();
    const TTableInfos* table = c.dbi() ? c.dbi()->GetTableWP(c.tnProduct()) : nullptr;
    if (!table)
        return;
    const QStringList extra = table->GetAdditionalFieldsList();
    // Checked before the category is created, so that no heading appears with nothing under it.
    if (extra.isEmpty())
        return;
    FDataFrame->CreateCategory(QStringLiteral("Additional Fields"));
    for (const QString& field : extra) {
        const TFieldInfos* info = table->GetField(field);
        // A field without type information is passed on as ftUnknown and ends up as a plain row.
        FDataFrame->CreateFieldRow(
            AdditionalFieldEditor(info ? info->DataType() : ftUnknown), field, c.tnProduct());
    }
}

// Completes the language models just before they are applied. The current language is the source;
// it needs a language service and a model, or nothing is filled.
void TEditorProduct::BeforeApplyChanges()
{
    IStoreLanguages* sl = ci().sl();
    TModelEditDataProductLang* current = nullptr;
    if (!sl || !Model().GetLanguageModel(sl->GetCurrentLanguage().toInt(), current))
        return;
    // Has to run before the loop, because the meta title it may set is one of the two fields
    // copied to the other languages.
    current->TakeNameAsNewMetaTitle();
    const QStringList fields{
        ci().fnProductDescription_Name(), ci().fnProductDescription_MetaTitle()};
    for (TSharedModelEditDataBase* child : Model().Children()) {
        auto* lang = dynamic_cast<TModelEditDataProductLang*>(child);
        if (!lang || lang == current)
            continue;
        // A language whose data is not open or has no record offers nothing to write into.
        TDataSet& data = lang->DataSet().Data();
        if (!data.isOpen() || data.isEmpty())
            continue;
        // A translation is never left without a name.
        for (const QString& field : fields) {
            if (field.isEmpty() || !lang->GetField(field))
                continue;
            // Copies only from a text that is not blank into one that is. With "Lamp" as the
            // current name, a translation of spaces becomes "Lamp" while "Lampe" stays; a blank
            // current name changes nothing.
            const QString text = current->FieldValueAsString(field);
            if (!text.trimmed().isEmpty() && lang->FieldValueAsString(field).trimmed().isEmpty())
                lang->SetFieldValue(field, text);
        }
    }
}

// Passes the product's main image to the handler with an empty label. The handler is tested first,
// so without one the model is not put into editing for nothing.
void TEditorProduct::LoadImageOfSingleRecord()
{
    if (!OnImageLoad)
        return;
    Model().StartEditing(false);
    OnImageLoad(Model().FieldValueAsString(ci().fnProduct_Image()), QString());
}

// Announces the posted product after the base has finished, so listeners that read it again do not
// run ahead of the base's own work.
void TEditorProduct::AfterPostChanges()
{
    TOCEditor::AfterPostChanges();
    PubSubEntityChange()->Publish(TEntityChanges{kEntityChangeProductPosted});
}

void TEditorProduct::AfterApplyChanges()
{
    // A newly uploaded image shows at once.
    LoadImage();
}

void TEditorProduct::FinalizeEditor()
{
    TOCEditor::FinalizeEditor();
    // Language tabs that were not opened still have an entry here with a pointer to their model.
    // Once cleared, a late show event finds no entry and creates no editor.
    FLangHtmlFrames.clear();
}

// Assigns the selected products to the category they were dropped on and returns true when changes
// were applied. An empty selection, a declined question or a drop that changes nothing gives
// false.
bool TEditorProduct::DropOnCategory(int ACategoryId)
{
    IsUserAccessGranted(true);
    const QList<int> ids = IdList();
    if (ids.isEmpty())
        return false;
    // Asked once, before the loop, so the answer holds for the whole selection.
    const TDnDoption option = UiServicesOf(this).Questions().AskDropOption(this);
    if (option == doNone)
        return false;
    // A model of its own: the editor's pending edits stay as they are.
    std::unique_ptr<TModelEditDataProduct> model(
        TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(this));
    TModelEditDataProductCategory& categories = *model->Category();
    const QString idField = ci().fnCategory_CategoryId();
    const QString assigned = ci().fnDFAssigned();
    QList<TDataChangeItem> changes;
    for (int id : ids) {
        // One model serves the products in turn; their changes are gathered and applied together
        // after the loop.
        model->SetIdList({id});
        categories.StartEditing(true);
        TDataSet& data = categories.DataSet().Data();
        for (data.first(); !data.eof(); data.next()) {
            // A product in categories 3 and 5 that is dropped on 8 ends up in 8 alone when moved,
            // and in 3, 5 and 8 otherwise. When it is moved onto 3, it stays there and leaves 5.
            if (categories.GetFieldValue(idField).toInt() == ACategoryId)
                categories.SetFieldValue(assigned, 1);
            else if (option == doMove)
                categories.SetFieldValue(assigned, 0);
        }
        // The changes are collected before Cancel ends the editing of this product and frees the
        // model for the next id.
        changes += model->GetChanges();
        model->Cancel();
    }
    // Reached, for instance, when the products were already in the target category and were not
    // moved; no notification is sent then.
    if (changes.isEmpty())
        return false;
    model->Applier().Apply(changes);
    // Published after Apply, so that a list which reads again on this event finds the new
    // assignments.
    PubSubEntityChange()->PublishNow(TEntityChanges{kEntityChangeProductCategories});
    return true;
}

}  // namespace tb
