/*
 * Puts product import and export behind a service that other windows call, and makes the ribbon
 * command open the wizard through that same service. The work is done by static methods of the
 * shared base controller, which construct whichever controller class was set last. Each method
 * that starts a wizard or an import therefore sets the product controller first, and those that
 * need the import engine check beforehand that one is available.
 */
#include "importexport/products/ProductImportExport.h"

#include "app/EntityActionRuns.h"
#include "foundation/LogFacade.h"
#include "importexport/SavedConfigurations.h"
#include "importexport/products/ControllerImpExpProducts.h"
#include "importexport/products/engine/ProductImportModelSlot.h"

namespace tb {

namespace {

// Must stay equal to the import key that the product controller's FillAgentInfo sets, or the names
// listed here would come from another store than the one imports read.
const QString kProductImportConfigList = QStringLiteral("Products_Import_Config_List");

// "Import/Export Products": the wizard over the product window's selection.
class TImportExportProductsRun : public IEntityActionRun {
public:
    void Execute(const TEntityActionRequest& ARequest) override
    {
        // Without a registered service the command does nothing.
        if (IProductImportExportService* service = ProductImportExportService())
            service->RunWizard(ARequest.ProductIdList);
    }
};

}  // namespace

bool TProductImportExportService::RunWizard(const QString& AIDList)
{
    // Needed before every hand-over: another entity's controller may have been set since the last
    // call.
    TControllerImpExpProducts::SetControllerClass();
    return TControllerImportExportBase::RunWizard(AIDList);
}

bool TProductImportExportService::AddOrModifyConfiguration(QString& AConfigName)
{
    if (!ImportAvailable())
        return false;
    TControllerImpExpProducts::SetControllerClass();
    return TControllerImportExportBase::AddOrModifyConfiguration(AConfigName);
}

bool TProductImportExportService::ExecuteImport(
    const QString& AConfigName, QString& ALog, int ALimit)
{
    // Checked up front so that the caller gets a readable log text and false, not the exception
    // CreateImportModel throws when no engine is there.
    if (!ImportAvailable()) {
        ALog = QStringLiteral("The product import is not available in this program.");
        LogStr(ALog, QStringLiteral("TProductImportExportService.ExecuteImport"));
        return false;
    }
    TControllerImpExpProducts::SetControllerClass();
    return TControllerImportExportBase::ExecuteImport(AConfigName, ALog, nullptr, ALimit);
}

QStringList TProductImportExportService::ImportConfigurationNames()
{
    // The names arrive as one text with a CR LF between them. Skipping empty parts makes an empty
    // text give an empty list, not one blank name. A failure is logged and also gives an empty
    // list, so a menu built from it still opens.
    try {
        return GetConfigNames(kProductImportConfigList)
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TProductImportExportService.ImportConfigurationNames"));
        return {};
    }
}

bool TProductImportExportService::ImportAvailable() const
{
    return ProductImportModelAvailable();
}

void RegisterProductImportExport()
{
    SetProductImportExportService(std::make_shared<TProductImportExportService>());
    RegisterEntityActionRun(QStringLiteral("acImportExportProductsWizard"),
        std::make_shared<TImportExportProductsRun>());
    // A repeated call sets the service and the run anew, but must not add the tour's steps a
    // second time.
    static bool tourRegistered = false;
    if (!tourRegistered) {
        tourRegistered = true;
        RegisterProductImpExpTour();
    }
}

}  // namespace tb
