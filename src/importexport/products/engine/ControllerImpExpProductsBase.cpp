/*
 * Connects the shared import/export controller to products without needing a window. It tells the
 * base which stores and option names saved product configurations use, creates the two engines,
 * and copies a configuration's options into the engine that is to run. The export engine is
 * created here directly, while the import engine comes from a maker held in a slot, which may be
 * empty. Option values pass through the base class first and then through the product part.
 */
#include "importexport/products/engine/ControllerImpExpProductsBase.h"

#include "foundation/Exception.h"
#include "importexport/ModelBaseImport.h"
#include "importexport/products/engine/ModelProductsExport.h"
#include "importexport/products/engine/ProductImportModelSlot.h"

namespace tb {

TControllerImpExpProductsBase::TControllerImpExpProductsBase(bool AWizardMode)
    : TControllerImportExportBase(AWizardMode)
{
}

TControllerImpExpProductsBase::~TControllerImpExpProductsBase() = default;

// The maker is kept by the base class and shared by all entities, so this has to be called just
// before a base class method that constructs a controller.
void TControllerImpExpProductsBase::SetControllerClass()
{
    TControllerImportExportBase::SetControllerClass([](bool AWizardMode) {
        return std::make_unique<TControllerImpExpProductsBase>(AWizardMode);
    });
}

const QString& TControllerImpExpProductsBase::ExportImageMethodKey()
{
    static const QString key = QStringLiteral("ExportImageMethod");
    return key;
}

const QStringList& TControllerImpExpProductsBase::ImportOptionKeys()
{
    // These texts are the keys in stored configurations and are repeated as literals in
    // ApplyImportOptions. A key changed in one place only would make the option fall back to its
    // default there.
    static const QStringList keys{QStringLiteral("CategoryImportMethod"),
        QStringLiteral("DefaultCategory"), QStringLiteral("CreateCategoryIfNotFound"),
        QStringLiteral("DefaultManufacturer"), QStringLiteral("CreateManufacturerIfNotFound"),
        QStringLiteral("UploadImages"), QStringLiteral("DefaultImagesPath"),
        QStringLiteral("ClearCurrentCategories"), QStringLiteral("ClearCurrentOptions"),
        QStringLiteral("ClearCurrentSpecialPrice"), QStringLiteral("ClearCurrentImages")};
    return keys;
}

TImpExpOptionList TControllerImpExpProductsBase::ExportOptionsInfo()
{
    return {TImpExpOption{ExportImageMethodKey(), QVariant(), ExportImageMethodKey(), QString()}};
}

TImpExpOptionList TControllerImpExpProductsBase::ImportOptionsInfo()
{
    TImpExpOptionList options;
    for (const QString& key : ImportOptionKeys())
        options.append(TImpExpOption{key, QVariant(), QString(), QString()});
    return options;
}

TModelProductsExport* TControllerImpExpProductsBase::ProductsExportModel() const
{
    // The unchecked cast holds because CreateExportModel makes this type; an override must return
    // it or a class derived from it. A null model stays null, which callers test.
    return static_cast<TModelProductsExport*>(ExportModel());
}

void TControllerImpExpProductsBase::FillAgentInfo(TAgentOfSettingsInfo& AInfo)
{
    // The base fills the record first, so the product values below are the ones that remain.
    TControllerImportExportBase::FillAgentInfo(AInfo);
    AInfo.ExportOptionsInfo = ExportOptionsInfo();
    AInfo.ImportOptionsInfo = ImportOptionsInfo();
    AInfo.ImportRegistryKeyValue = QStringLiteral("Products_Import_Config_List");
    AInfo.ExportRegistryKeyValue = QStringLiteral("Products_Export_Config_List");
}

std::unique_ptr<TModelBaseImport> TControllerImpExpProductsBase::CreateImportModel()
{
    const TProductImportModelMaker& maker = ProductImportModelMaker();
    // An empty slot means that no product import was registered. Throwing here keeps the base from
    // going on with a null engine.
    if (!maker)
        throw EInvalidArgument(
            QStringLiteral("The product import is not available in this program."));
    return maker();
}

std::unique_ptr<TModelBaseExport> TControllerImpExpProductsBase::CreateExportModel()
{
    return std::make_unique<TModelProductsExport>();
}

void TControllerImpExpProductsBase::ApplyExportOptions(TOutPutOptions& AOptions)
{
    TControllerImportExportBase::ApplyExportOptions(AOptions);
    if (TModelProductsExport* model = ProductsExportModel())
        model->Options().ImageExportMethod =
            OptionText(AOptions, QStringLiteral("ExportImageMethod"));
}

void TControllerImpExpProductsBase::ApplyImportOptions(TOutPutOptions& AOptions)
{
    TControllerImportExportBase::ApplyImportOptions(AOptions);
    // The import engine is known only by its base type, so the product options are reached through
    // an interface. An engine that lacks it, or no engine at all, gets just the base options.
    auto* holder = dynamic_cast<IProductImportOptionsHolder*>(ImportModel());
    if (holder == nullptr)
        return;
    TImportProductOptions& o = holder->ProductImportOptions();
    // The stored number is checked against the range of the enum before the cast. One above cimID
    // or below cimPath, as well as a missing key, ends up as cimPath.
    const int method = OptionInteger(AOptions, QStringLiteral("CategoryImportMethod"), cimPath);
    o.CategoryImportMethod =
        method >= cimPath && method <= cimID ? TCategoryIDMethod(method) : cimPath;
    // The fallbacks differ: -1 for the category, 0 for the manufacturer.
    o.DefaultCategory = OptionInteger(AOptions, QStringLiteral("DefaultCategory"), -1);
    o.CreateCategoryIfNeed =
        OptionBoolean(AOptions, QStringLiteral("CreateCategoryIfNotFound"), true);
    o.DefaultManufacturer = OptionInteger(AOptions, QStringLiteral("DefaultManufacturer"), 0);
    o.CreateManufacturerIfNeed =
        OptionBoolean(AOptions, QStringLiteral("CreateManufacturerIfNotFound"), true);
    o.UploadImages = OptionBoolean(AOptions, QStringLiteral("UploadImages"), true);
    o.DefaultImagesPath = OptionText(AOptions, QStringLiteral("DefaultImagesPath"));
    // The options that delete existing data default to false, while those above that create or
    // upload default to true. A configuration that lacks these keys thus adds to a product and
    // clears nothing.
    o.DeleteCurrentCategories =
        OptionBoolean(AOptions, QStringLiteral("ClearCurrentCategories"), false);
    o.DeleteCurrentOptions = OptionBoolean(AOptions, QStringLiteral("ClearCurrentOptions"), false);
    o.DeleteCurrentSpecialPrice =
        OptionBoolean(AOptions, QStringLiteral("ClearCurrentSpecialPrice"), false);
    // A configuration without the key keeps the images, as the box starts unchecked.
    o.DeleteProductImages = OptionBoolean(AOptions, QStringLiteral("ClearCurrentImages"), false);
}

}  // namespace tb
