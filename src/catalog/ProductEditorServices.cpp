/*
 * Fills one TProductCatalogServices with lookup property classes, model factories and small
 * callbacks, and hands it over as a whole through SetProductCatalogServices. The callbacks speak
 * in base types such as TOCModelGetDataBase, so the concrete category, option and product classes
 * are named only here. None of them captures anything; each works from its arguments alone.
 */
#include "catalog/ProductEditorServices.h"

#include "catalog/CatalogLookups.h"
#include "catalog/Categories.h"
#include "catalog/CustomerLookups.h"
#include "catalog/DisplayerProduct.h"
#include "model/ModelInterfaces.h"
#include "products/ProductCatalogServices.h"
#include "shopmodel/ModelGetDataCategory.h"
#include "shopmodel/ModelGetDataProduct.h"

namespace tb {

namespace {

// The field name for the language in use now, asked anew on each call. A model whose field info
// has no language list gets the plain name back.
QString CurrentLanguageField(const TOCModelGetDataBase& AModel, const QString& AField)
{
    const IStoreLanguages* languages = AModel.ci().sl();
    return languages ? languages->CreateFieldName(AField, languages->GetCurrentLanguage()) : AField;
}

}  // namespace

void RegisterProductCatalogServices()
{
    TProductCatalogServices services;
    services.ManufacturerLookup = EditPropertiesClass<TTbLookupComboBoxPropertiesManufacturer>();
    services.TaxClassLookup = EditPropertiesClass<TTbLookupComboBoxPropertiesTaxClass>();
    services.StockStatusLookup = EditPropertiesClass<TTbLookupComboBoxPropertiesStockStatus>();
    services.OptionLookup = EditPropertiesClass<TTbLookupComboBoxPropertiesOption>();
    services.CustomerGroupLookup = EditPropertiesClass<TTbLookupComboBoxPropertiesCustomerGroup>();
    // The caller owns the returned model through the unique_ptr, and AOwner is passed on to its
    // constructor as well.
    services.CreateOptionModel = [](QObject* AOwner) -> std::unique_ptr<TOCModelGetDataBase> {
        return std::make_unique<TModelGetDataOption>(AOwner);
    };
    services.OptionNameField = [](const TOCModelGetDataBase& AModel) {
        return CurrentLanguageField(AModel, AModel.ci().fnOptionDescription_Name());
    };
    services.CreateCategoryModel = [](QObject* AOwner) -> std::unique_ptr<TOCModelGetDataBase> {
        return std::make_unique<TModelGetDataCategory>(AOwner);
    };
    // The callback receives the base type, so the cast finds out whether it really is a category
    // model; another model gives an empty path instead of a bad access.
    services.CategoryPath = [](const TOCModelGetDataBase& AModel, int ACategoryId) {
        const auto* categories = dynamic_cast<const TModelGetDataCategory*>(&AModel);
        return categories ? categories->GetCategoryPath(ACategoryId) : QString();
    };
    services.CreateProductModel = [](QObject* AOwner) -> std::unique_ptr<TOCModelGetDataBase> {
        return std::make_unique<TModelGetDataProduct>(AOwner);
    };
    services.ProductNameField = [](const TOCModelGetDataBase& AModel) {
        return CurrentLanguageField(AModel, AModel.ci().fnProductDescription_Name());
    };
    services.CreateCategoryController = [](QObject* AOwner, QWidget* AEditorParent,
                                            QWidget* ADisplayerParent,
                                            QWidget* AImageParent) -> TControllerBaseEntity* {
        // The concrete type is kept until CreateImageViewer has run, because the callback returns
        // only the base type.
        auto* categories =
            MakeController<TControllerCategory>(AOwner, nullptr, AEditorParent, ADisplayerParent);
        categories->CreateImageViewer(AImageParent);
        return categories;
    };
    services.ProductDisplayerClass = [](QObject* AOwner, QWidget* AParent,
                                         const QString& AName) -> TSharedDisplayerBase* {
        return MakeDisplayer<TDisplayerProduct>(AOwner, AParent, AName);
    };
    SetProductCatalogServices(std::move(services));
}

}  // namespace tb
