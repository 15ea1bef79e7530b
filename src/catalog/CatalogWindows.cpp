/*
 * Builds the captions, editor tabs, grid frames and column rules that the catalogue windows reuse,
 * and registers those windows at start. The helpers keep no changing state between calls; they
 * work on what the caller hands in. SkipColumnWhileAssigned and HideSkippedColumn belong together:
 * the first updates the skip list from the current filter, the second hides the column after the
 * columns have been applied.
 */
#include "catalog/CatalogWindows.h"

#include "app/StringConstants.h"
#include "catalog/Attributes.h"
#include "catalog/CatalogPickers.h"
#include "catalog/Categories.h"
#include "catalog/CustomersTb.h"
#include "catalog/Filters.h"
#include "catalog/InformationPages.h"
#include "catalog/Manufacturers.h"
#include "catalog/OptionsTb.h"
#include "catalog/OrdersTb.h"
#include "model/ModelInterfaces.h"
#include "model/OCConnectionInfo.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "shopmodel/ShopModel.h"
#include "ui/ControllerBaseEntity.h"
#include "ui/DisplayerFilter.h"
#include "ui/EditorBinder.h"
#include "ui/SharedDisplayerBaseGrid.h"

namespace tb {

TInscription NamedInscription(const QString& AName, const QString& ADefault)
{
    TInscription inscription;
    ParseInscription(inscription, GetDynamicCaption(AName, ADefault));
    return inscription;
}

QString KeywordCaption(const TOCConnectionInfo& AShop)
{
    QString keyword = AShop.FieldCaption(QStringLiteral("keyword"), QStringLiteral("url_alias"));
    // The shop's answer can be a text that starts with "Not found"; it is treated like an empty
    // caption, so it does not end up in a column header.
    if (keyword.isEmpty() || keyword.startsWith(u"Not found"))
        keyword = QStringLiteral("SEO Keyword");
    return keyword;
}

TEditorBrantle::TFrameFactory UrlAliasGridClass(bool AVersion3)
{
    // The version is captured by value, so the factory can be kept and called after this function
    // has returned.
    return [AVersion3](TSharedModelEditDataBase& AModel,
               QWidget* AParent) -> TFrameSharedEditorVerticalGridBrantle* {
        if (AVersion3)
            return new TOCVerticalGrid(AModel, AParent);
        return new TVerticalGridUrlAlias(AModel, AParent);
    };
}

void SelectFirstRow(TSharedDisplayerBaseGrid& ADisplayer, TControllerBaseEntity& AController)
{
    TTbGridDBTableView* view = ADisplayer.TbGrid()->GridView();
    // An empty list leaves the focus, the selection and the editor as they are.
    if (view->gridModel().rowCount() == 0)
        return;
    view->SetFocusedRow(0);
    view->SelectRow(0, true);
    AController.Binder()->LoadEditor(false);
}

TFrameSharedEditorVerticalGridBrantle* AddNamesContentTab(TEditorBrantle& AEditor,
    TSharedModelEditDataBase& AModel, const TOCConnectionInfo& AShop,
    const QString& ADescriptionTable, const QString& ANameField)
{
    TEditorTabSheet* content = AEditor.AddEntityTab(
        GetStringConstant(QStringLiteral("cvContent"), QStringLiteral("Content")),
        QStringLiteral("si_table_16_png"));
    content->setObjectName(QStringLiteral("tsContent"));
    TFrameSharedEditorVerticalGridBrantle* frame = AEditor.AddVerticalGridFrame(content, AModel,
        [](TSharedModelEditDataBase& AFrameModel,
            QWidget* AParent) -> TFrameSharedEditorVerticalGridBrantle* {
            return new TFrameSharedEditorVerticalGridBrantle(AFrameModel, AParent);
        });
    frame->setObjectName(QStringLiteral("ContentFrame"));
    const QString caption = AShop.FieldCaption(ANameField, ADescriptionTable);
    if (IStoreLanguages* languages = AShop.sl()) {
        for (languages->First(); !languages->GetEof(); languages->Next()) {
            bool ok = false;
            const int language = languages->GetId().toInt(&ok);
            // A language whose id is no number, or is negative, gets no row. For id 2 the row
            // edits the field ANameField + separator + "2".
            if (ok && language >= 0)
                frame->CreateRow(nullptr,
                    ANameField + LanguageFieldSeparator() + QString::number(language),
                    languages->NormalizeCaption(caption), true);
        }
        // The loop leaves the shared language cursor at its end; it is put back on the first
        // language for the next reader.
        languages->First();
    }
    return frame;
}

const QString& AssignedFilterName()
{
    static const QString name = QStringLiteral("Assigned");
    return name;
}

bool SkipColumnWhileAssigned(
    TDisplayerFilterBase* AFilter, const QString& AField, QStringList& ASkipped)
{
    const bool assigned = AFilter && AFilter->GetCurrentFilter().FilterName == AssignedFilterName();
    // Removed before the test, so repeated calls leave the field in the list at most once, and not
    // at all under another filter.
    ASkipped.removeAll(AField);
    if (assigned)
        ASkipped.append(AField);
    return assigned;
}

void HideSkippedColumn(TTbGridDBTableView& AView, const QString& AField)
{
    const int index = AView.GetColumnIndexByDbFieldName(AField);
    if (index < 0)
        return;
    AView.SetColumnVisible(AView.Column(index), false);
    // Taken out of the column chooser as well, so the user cannot switch the hidden column on
    // there.
    AView.Column(index)->setVisibleForCustomization(false);
}

void RegisterCatalogWindows(TUiServices& AUi)
{
    RegisterShopModel();
    // In the screenshot tour's order.
    RegisterManufacturers(AUi);
    RegisterInformationPages(AUi);
    RegisterCategories(AUi);
    RegisterAttributeWindows(AUi);
    RegisterFilterWindows(AUi);
    RegisterCatalogPickers();
    RegisterCustomerWindows(AUi);
    RegisterOptionWindows(AUi);
    RegisterOrderTbWindow(AUi);
}

}  // namespace tb
