#include "importexport/products/ControllerImpExpProducts.h"

#include "foundation/Exception.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "importexport/ModelBaseImport.h"
#include "importexport/products/FrameProductsImpExpOptions.h"
#include "importexport/products/engine/ModelProductsExport.h"
#include "importexport/products/engine/ProductImportModelSlot.h"

namespace tb {

TControllerImpExpProducts::TControllerImpExpProducts(bool AWizardMode)
    : TControllerImportExportBase(AWizardMode)
{
}

TControllerImpExpProducts::~TControllerImpExpProducts() = default;

void TControllerImpExpProducts::SetControllerClass()
{
    TControllerImportExportBase::SetControllerClass(
        [](bool AWizardMode) { return std::make_unique<TControllerImpExpProducts>(AWizardMode); });
}

TModelProductsExport* TControllerImpExpProducts::ProductsExportModel() const
{
    return static_cast<TModelProductsExport*>(ExportModel());
}

void TControllerImpExpProducts::FillAgentInfo(TAgentOfSettingsInfo& AInfo)
{
    TControllerImportExportBase::FillAgentInfo(AInfo);
    AInfo.ExportOptionsInfo = TFrameProductsExportOptions::GetExportOptionsInfo();
    AInfo.ImportOptionsInfo = TFrameProductsImportOptions::GetImportOptionsInfo();
    AInfo.ImportRegistryKeyValue = QStringLiteral("Products_Import_Config_List");
    AInfo.ExportRegistryKeyValue = QStringLiteral("Products_Export_Config_List");
}

std::unique_ptr<TModelBaseImport> TControllerImpExpProducts::CreateImportModel()
{
    const TProductImportModelMaker& maker = ProductImportModelMaker();
    if (!maker)
        throw EInvalidArgument(
            QStringLiteral("The product import is not available in this program."));
    return maker();
}

std::unique_ptr<TModelBaseExport> TControllerImpExpProducts::CreateExportModel()
{
    return std::make_unique<TModelProductsExport>();
}

void TControllerImpExpProducts::ApplyExportOptions(TOutPutOptions& AOptions)
{
    TControllerImportExportBase::ApplyExportOptions(AOptions);
    if (TModelProductsExport* model = ProductsExportModel())
        model->Options().ImageExportMethod =
            OptionText(AOptions, QStringLiteral("ExportImageMethod"));
}

void TControllerImpExpProducts::ApplyImportOptions(TOutPutOptions& AOptions)
{
    TControllerImportExportBase::ApplyImportOptions(AOptions);
    auto* holder = dynamic_cast<IProductImportOptionsHolder*>(ImportModel());
    if (holder == nullptr)
        return;
    TImportProductOptions& o = holder->ProductImportOptions();
    const int method = OptionInteger(AOptions, QStringLiteral("CategoryImportMethod"), cimPath);
    o.CategoryImportMethod =
        method >= cimPath && method <= cimID ? TCategoryIDMethod(method) : cimPath;
    o.DefaultCategory = OptionInteger(AOptions, QStringLiteral("DefaultCategory"), -1);
    o.CreateCategoryIfNeed =
        OptionBoolean(AOptions, QStringLiteral("CreateCategoryIfNotFound"), true);
    o.DefaultManufacturer = OptionInteger(AOptions, QStringLiteral("DefaultManufacturer"), 0);
    o.CreateManufacturerIfNeed =
        OptionBoolean(AOptions, QStringLiteral("CreateManufacturerIfNotFound"), true);
    o.UploadImages = OptionBoolean(AOptions, QStringLiteral("UploadImages"), true);
    o.DefaultImagesPath = OptionText(AOptions, QStringLiteral("DefaultImagesPath"));
    o.DeleteCurrentCategories =
        OptionBoolean(AOptions, QStringLiteral("ClearCurrentCategories"), false);
    o.DeleteCurrentOptions = OptionBoolean(AOptions, QStringLiteral("ClearCurrentOptions"), false);
    o.DeleteCurrentSpecialPrice =
        OptionBoolean(AOptions, QStringLiteral("ClearCurrentSpecialPrice"), false);
    // A configuration without the key keeps the images, as the box starts unchecked.
    o.DeleteProductImages = OptionBoolean(AOptions, QStringLiteral("ClearCurrentImages"), false);
}

void TControllerImpExpProducts::FillWizardOptions(TWizardOptions& AOptions)
{
    AOptions.WizardCaption = QStringLiteral("cvImportExportProducts");
    AOptions.WelComeInfo = QStringLiteral("cvWelcomeProductInfo");
    AOptions.ExportButtonCaption = QStringLiteral("cvExportProducts");
    AOptions.ImportButtonCaption = QStringLiteral("cvImportProducts");
    AOptions.ExportButtonEnabled = AccessGranted(kProductViewRight);
    // The import branch waits for the product import engine.
    AOptions.ImportButtonEnabled = AccessGranted(kProductRight) && ProductImportModelAvailable();
    AOptions.FrameExportOptionsClass = [](QWidget* AParent) -> IImpExpOptionsFrame* {
        return TFrameProductsExportOptions::CreateExportOptionsFrame(AParent);
    };
    AOptions.FrameImportOptionsClass = [](QWidget* AParent) -> IImpExpOptionsFrame* {
        return TFrameProductsImportOptions::CreateImportOptionsFrame(AParent);
    };
}

}  // namespace tb
