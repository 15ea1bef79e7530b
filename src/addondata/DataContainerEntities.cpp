/*
 * Supplies the key types of the shop records from the lists in the header. Only the category also
 * builds a nested container of its own by name.
 */
#include "addondata/DataContainerEntities.h"

namespace tb {

TB_DC_KEY_TYPES(
    TCategoryLangData, TTypedDataContainer, TB_CATEGORY_LANG_DATA_PROPERTIES(TB_DC_KEY_TYPE))
TB_DC_KEY_TYPES(TDataContainerCategory, TTypedDataContainer, TB_CATEGORY_PROPERTIES(TB_DC_KEY_TYPE))
TB_DC_KEY_TYPES(TDataContainerCurrency, TTypedDataContainer, TB_CURRENCY_PROPERTIES(TB_DC_KEY_TYPE))
TB_DC_KEY_TYPES(TDataContainerLanguage, TTypedDataContainer, TB_LANGUAGE_PROPERTIES(TB_DC_KEY_TYPE))
TB_DC_KEY_TYPES(
    TDataContainerStoreSettings, TTypedDataContainer, TB_STORE_SETTINGS_PROPERTIES(TB_DC_KEY_TYPE))
TB_DC_KEY_TYPES(TDataContainerPayment, TTypedDataContainer, TB_PAYMENT_PROPERTIES(TB_DC_KEY_TYPE))
TB_DC_KEY_TYPES(
    TDataContainerCustomerGroup, TTypedDataContainer, TB_CUSTOMER_GROUP_PROPERTIES(TB_DC_KEY_TYPE))

std::unique_ptr<TDataContainerBase> TDataContainerCategory::NewNested(const QString& AName) const
{
    // The type must match the one LangData() asks for. Other names, "rd_cat_custom_data" among
    // them, are left to the base.
    if (AName == u"nn_lang_data")
        return std::make_unique<TCategoryLangDataContainer>();
    return TTypedDataContainer::NewNested(AName);
}

}  // namespace tb
