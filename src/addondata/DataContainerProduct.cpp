/*
 * Makes the nested containers of a product by key and adds variations. Each NewNested knows the
 * keys of its own level and passes other names to the base class, among them those of the free
 * containers. The keys have to match the header's accessors, or a container made by key would
 * differ in class from what its accessor asks for.
 */
#include "addondata/DataContainerProduct.h"

namespace tb {

TB_DC_KEY_TYPES(
    TProductLangData, TTypedDataContainer, TB_PRODUCT_LANG_DATA_PROPERTIES(TB_DC_KEY_TYPE))
TB_DC_KEY_TYPES(
    TProductVariation, TTypedDataContainer, TB_PRODUCT_VARIATION_PROPERTIES(TB_DC_KEY_TYPE))
TB_DC_KEY_TYPES(TDataContainerProduct, TTypedDataContainer, TB_PRODUCT_PROPERTIES(TB_DC_KEY_TYPE))

std::unique_ptr<TDataContainerBase> TProductVariation::NewNested(const QString& AName) const
{
    if (AName == u"Specifics")
        return std::make_unique<TProductVariationSpecs>();
    return TTypedDataContainer::NewNested(AName);
}

TProductVariation* TproductVariations::AddVariation()
{
    auto variation = std::make_unique<TProductVariation>();
    // Taken before the move empties variation; the container owns the object from then on.
    TProductVariation* result = variation.get();
    AddValueAsContainer(QStringLiteral("variation"), std::move(variation));
    return result;
}

std::unique_ptr<TDataContainerBase> TproductVariations::NewNested(const QString& AName) const
{
    if (AName == u"variation")
        return std::make_unique<TProductVariation>();
    return TTypedDataContainer::NewNested(AName);
}

std::unique_ptr<TDataContainerBase> TDataContainerProduct::NewNested(const QString& AName) const
{
    if (AName == u"nn_lang_data")
        return std::make_unique<TProductLangDataContainer>();
    if (AName == u"rd_prod_additional_images")
        return std::make_unique<TProductAdditionalImages>();
    if (AName == u"rd_prod_variations")
        return std::make_unique<TproductVariations>();
    return TTypedDataContainer::NewNested(AName);
}

}  // namespace tb
