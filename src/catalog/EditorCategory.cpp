/*
 * Builds the category editor's tabs over one edit model and links the parent row to the popup and
 * the "Make Root" button. CreateTabs sets up the page structure; InitLanguageTabs fills a
 * language's sheets and InitTab fills the Data grid, whose pointer FData MakeRoot needs later. The
 * lazy HTML frames have to exist before InitLanguageTabs runs and are dropped first in
 * FinalizeEditor. After a post the editor publishes the category change, and the picture is loaded
 * again once the changes are applied.
 */
#include "catalog/EditorCategory.h"

#include "catalog/CatalogWindows.h"
#include "catalog/FrameEditorCategoryFilter.h"
#include "foundation/PubSubEntityChange.h"
#include "model/EntityChangeKinds.h"
#include "ui/EditPropertyClasses.h"
#include "ui/EditorGridFrames.h"
#include "ui/PopupEdit.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>

namespace tb {

// --- The parent row ----------------------------------------------------------------------------

QWidget* TTbPopupEditPropertiesCategoryParent::createEditor(QWidget* AParent) const
{
    // The grid handles one editor widget per cell, so the popup and the button share this box. The
    // box fills its own background, otherwise the cell painted beneath would show around its
    // children.
    auto* box = new QWidget(AParent);
    box->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Made as a child of the box: setEditorValue and editorValue find the popup again by searching
    // the box's children.
    QWidget* edit = TTbPopupEditPropertiesCategory::createEditor(box);
    edit->setObjectName(QStringLiteral("ParentEdit"));
    layout->addWidget(edit, 1);
    auto* root = new QToolButton(box);
    root->setObjectName(QStringLiteral("MakeRootButton"));
    root->setText(QStringLiteral("Make Root"));
    layout->addWidget(root);
    // Focus given to the box goes on to the popup, so typing works as soon as the cell opens.
    box->setFocusProxy(edit);
    // A copy for the click handler: an editor that is already open keeps the callback it was made
    // with, even if OnMakeRoot is assigned again.
    const std::function<void()> makeRoot = OnMakeRoot;
    // The box is the context object, so the connection ends with it, and the captured popup is the
    // box's own child.
    QObject::connect(root, &QToolButton::clicked, box, [edit, makeRoot] {
        // The open popup is set to 0 before the callback writes the row. Otherwise editorValue
        // could still return the old parent, say 5, and undo the move when the cell closes.
        if (auto* popup = qobject_cast<TTbPopupEdit*>(edit))
            popup->SetEditValue(0);
        if (makeRoot)
            makeRoot();
    });
    return box;
}

// AEditor is the box from createEditor, while the base class works on the popup itself, so the
// call is passed on to the child. Without a box or popup nothing happens.
void TTbPopupEditPropertiesCategoryParent::setEditorValue(
    QWidget* AEditor, const QVariant& AValue) const
{
    if (auto* edit = AEditor ? AEditor->findChild<TTbPopupEdit*>() : nullptr)
        TTbPopupEditPropertiesCategory::setEditorValue(edit, AValue);
}

// The counterpart of setEditorValue; an invalid QVariant tells that there was no popup to read.
QVariant TTbPopupEditPropertiesCategoryParent::editorValue(QWidget* AEditor) const
{
    auto* edit = AEditor ? AEditor->findChild<TTbPopupEdit*>() : nullptr;
    return edit ? TTbPopupEditPropertiesCategory::editorValue(edit) : QVariant();
}

// --- Editor ------------------------------------------------------------------------------------

TEditorCategory::~TEditorCategory() = default;

void TEditorCategory::CreateTabs()
{
    TModelEditDataCategory& model = Model();
    // Has to come before the language tabs are filled, as InitLanguageTabs adds each description
    // sheet to it.
    FLangHtmlFrames.reset(new TLazyHtmlFrames(this));
    TabPosition(QTabWidget::North);
    TEditorTabSheet* general =
        AddLanguageTabs(QStringLiteral("General"), QStringLiteral("si_flags_16_png"), 1);
    general->setObjectName(QStringLiteral("tsGeneral"));
    TEditorTabSheet* data = AddEntityTab(QStringLiteral("Data"), QStringLiteral("si_table_16_png"));
    data->setObjectName(QStringLiteral("tsData"));
    TEditorTabSheet* filters =
        AddTab(QStringLiteral("Filters"), QStringLiteral("si_filter_16_png"));
    filters->setObjectName(QStringLiteral("tsFilters"));
    FFilters = new TFrameEditorCategoryFilter(*model.Filter(), filters);
    filters->AddFrame(FFilters);
    // Both conditions are needed: the frame takes the SEO model by reference, so a null model must
    // not get this far.
    if (ci().IsOpenCart3() && model.ModelSEO()) {
        TEditorTabSheet* seo = AddTab(QStringLiteral("SEO"), QStringLiteral("si_link_16_png"));
        seo->setObjectName(QStringLiteral("tsSEO"));
        seo->AddFrame(new TFrameEditorEntitySEO(*model.ModelSEO(), seo));
    }
    AddDesignAndStoresTabs(*this, *model.Layout(), *model.Store());
}

void TEditorCategory::InitLanguageTabs(
    const QVariant& ALanguage, const QList<TEditorTabSheet*>& ATabs)
{
    TModelEditDataCategoryLang* lang = Model().Lang(ALanguage);
    // A language without a model or without a sheet gets no pages, and MainFrame and
    // DescriptionTab then return null for it.
    if (!lang || ATabs.isEmpty())
        return;
    TEditorTabSheet* sheet = ATabs.first();
    sheet->setObjectName(QStringLiteral("tsLanguage_") + ALanguage.toString());
    // The language's sheet holds a second row of tabs, Main and Description, so one language's
    // texts stay together.
    auto* pages = new TEditorPageControl(sheet, {}, false);
    pages->setObjectName(QStringLiteral("pcLanguage_") + ALanguage.toString());
    sheet->SetSubPageControl(pages);

    TEditorTabSheet* main = AddTab(QStringLiteral("Main"), {}, pages);
    main->setObjectName(QStringLiteral("tsMain_") + ALanguage.toString());
    TFrameSharedEditorVerticalGridBrantle* frame =
        AddVerticalGridFrame(main, *lang, [](TSharedModelEditDataBase& AModel, QWidget* AParent) {
            return new TFrameSharedEditorVerticalGridBrantle(AModel, AParent);
        });
    const QString table = ci().tnCategoryDescription();
    frame->CreateFieldRow(nullptr, ci().fnCategoryDescription_Name(), table, true);
    if (!ci().fnCategoryDescription_MetaTitle().isEmpty())
        frame->CreateFieldRow(nullptr, ci().fnCategoryDescription_MetaTitle(), table, true);
    // The meta description is long text: a memo of several lines.
    if (frame->CreateFieldRow(EditPropertiesClass<TTbMemoEditProperties>(),
            ci().fnCategoryDescription_MetaDescription(), table))
        frame->VerticalGrid()->SetCurrentRowLines(TTbVerticalGrid::kMemoLines);
    // The height applies to the grid's current row, so it must be set directly after the row is
    // made and only if it was made.
    if (frame->CreateFieldRow(EditPropertiesClass<TTbMemoEditProperties>(),
            ci().fnCategoryDescription_MetaKeyword(), table))
        frame->VerticalGrid()->SetCurrentRowHeight(TTbVerticalGrid::kMemoHeight);
    // Keyed by the text of the language value; MainFrame looks it up with the same conversion, so
    // both must change together.
    FMainFrames.insert(ALanguage.toString(), frame);

    TEditorTabSheet* description = AddTab(QStringLiteral("Description"), {}, pages);
    description->setObjectName(QStringLiteral("tsDescription_") + ALanguage.toString());
    FDescriptionTabs.insert(ALanguage.toString(), description);
    FLangHtmlFrames->Add(description, description, *lang, ci().fnCategoryDescription_Description());
}

void TEditorCategory::InitTab(TEditorTabSheet* ATab)
{
    TModelEditDataCategory& model = Model();
    const bool version3 = ci().IsOpenCart3();
    // The grid class depends on the version, in step with the keyword row below, which is added
    // only before 3.0.
    FData = AddVerticalGridFrame(ATab, model, UrlAliasGridClass(version3));
    FData->setObjectName(QStringLiteral("DataFrame"));
    const QString table = ci().tnCategory();
    FData->CreateRow(EditPropertiesClass<TTbPopupEditPropertiesCategoryParent>(),
        ci().fnCategory_ParentId(), QStringLiteral("Parent"));
    if (TVGRow* parent = FData->GetRowByFieldName(ci().fnCategory_ParentId())) {
        // The cast relies on the properties class given to CreateRow just above; another class
        // there needs another cast here.
        auto* properties = static_cast<TTbPopupEditPropertiesCategoryParent*>(parent->Properties());
        // The editor's own source: the edited categories and their
        // descendants are refused as parents.
        FParentHelper = new THelperEditPropCategory(this);
        FParentHelper->SetIdsSelected(&model.IdList());
        FParentHelper->SetProperties(properties);
        properties->SetPopupMinWidth(300);
        properties->OnMakeRoot = [this] { MakeRoot(); };
    }
    // From 3.0 on the keywords are on the SEO tab (one per store and language).
    if (!version3)
        FData->CreateFieldRow(nullptr, TModelEditDataWithUrlAlias::KeywordField(),
            ci().tnUrlAlias(), false, false, QStringLiteral("SEO Keyword"));
    FData->CreateFieldRow(
        EditPropertiesClass<TTbImageProperties>(), ci().fnCategory_Image(), table);
    FData->CreateFieldRow(
        EditPropertiesClass<TTbCheckBoxPropertiesNumeric>(), ci().fnCategory_Top(), table);
    FData->CreateFieldRow(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
        ci().fnCategory_Column(), table);
    FData->CreateFieldRow(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
        ci().fnCategory_SortOrder(), table);
    FData->CreateFieldRow(EditPropertiesClass<TTbRadioButtonPropertiesEnabledDisabled>(),
        ci().fnCategory_Status(), table);
    // Both dates are shown read-only: the last argument is the read-only flag, the one before it
    // the required flag.
    FData->CreateFieldRow(EditPropertiesClass<TTbDateEditProperties>(), ci().fnCategory_DateAdded(),
        table, false, true);
    FData->CreateFieldRow(EditPropertiesClass<TTbDateEditProperties>(),
        ci().fnCategory_DateModified(), table, false, true);
}

// Writes through the grid, so the row shows the new value too: a category under parent 5 gets
// parent 0 and becomes top-level. Before InitTab has made the grid, or without a parent row, the
// call does nothing.
void TEditorCategory::MakeRoot()
{
    if (!FData)
        return;
    if (TVGRow* parent = FData->GetRowByFieldName(ci().fnCategory_ParentId()))
        FData->VerticalGrid()->SetValue(*parent, 0);
}

void TEditorCategory::FinalizeEditor()
{
    // The lazy frames were given the sheets and language models, so they go before the base class
    // finalizes the editor.
    FLangHtmlFrames.reset();
    TOCEditor::FinalizeEditor();
}

// The base class runs first, so subscribers that react to the notice find its work done.
void TEditorCategory::AfterPostChanges()
{
    TOCEditor::AfterPostChanges();
    // The paths of moved categories are rebuilt on this notice.
    PubSubEntityChange()->Publish({kEntityChangeCategory});
}

void TEditorCategory::AfterApplyChanges()
{
    // The picture of the posted record, once the post has ended.
    LoadImage();
}

// One picture can stand for one category only, so with none or several selected nothing is loaded.
// Editing is started before the image field is read.
void TEditorCategory::LoadImageOfSingleRecord()
{
    if (!OnImageLoad || IdList().size() != 1)
        return;
    Model().StartEditing(false);
    OnImageLoad(Model().FieldValueAsString(ci().fnCategory_Image()), QString());
}

}  // namespace tb
