#include "catalog/CatalogWindows.h"

#include "app/StringConstants.h"
#include "catalog/Categories.h"
#include "catalog/DBUtils.h"
#include "catalog/InformationPages.h"
#include "catalog/Manufacturers.h"
#include "model/OCConnectionInfo.h"
#include "platform/grid/GridView.h"
#include "ui/ControllerBaseEntity.h"
#include "ui/EditorBinder.h"
#include "ui/ImageTransfer.h"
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
    if (keyword.isEmpty() || keyword.startsWith(u"Not found"))
        keyword = QStringLiteral("SEO Keyword");
    return keyword;
}

TEditorBrantle::TFrameFactory UrlAliasGridClass(bool AVersion3)
{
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
    if (view->gridModel().rowCount() == 0)
        return;
    view->SetFocusedRow(0);
    view->SelectRow(0, true);
    AController.Binder()->LoadEditor(false);
}

void RegisterCatalogWindows()
{
    RegisterDBUtils();
    if (ImageTransferService() == nullptr)
        SetImageTransferService(std::make_shared<TLocalImageTransfer>());
    RegisterManufacturers();
    RegisterInformationPages();
    RegisterCategories();
}

}  // namespace tb
