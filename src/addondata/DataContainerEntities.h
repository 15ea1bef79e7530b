/*
 * Gives each kind of shop record typed properties over the generic name/value list. A property
 * list macro pairs each property with its type and stored key; the class expands it for the
 * properties and the .cpp for KeyType. Most records are flat, while a category also nests its
 * texts per language and free custom data, both made on first read and owned by the category.
 */
#pragma once
// The containers of the other shop records add-ons exchange with the
// program: categories (with their texts per language), currencies,
// languages, the store settings, payment methods and customer groups. The
// IDs of a language and of a customer group are texts. An object belongs to
// one thread.

#include "addondata/LanguageDataContainer.h"

namespace tb {

// Property names and keys differ here, so generic look-ups need the key: Name is stored as
// "rd_cat_name". Case counts too: "rd_cat_URL" is not found as "rd_cat_url".
#define TB_CATEGORY_LANG_DATA_PROPERTIES(P)                                                        \
    P(String, LangID, "rd_lang_id")                                                                \
    P(String, Name, "rd_cat_name")                                                                 \
    P(String, Description, "rd_cat_description")                                                   \
    P(String, URL, "rd_cat_URL")

// The texts of a category in one language, told apart by LangID.
class TCategoryLangData : public TTypedDataContainer {
public:
    TB_CATEGORY_LANG_DATA_PROPERTIES(TB_DC_PROPERTY)
    TDataContainerBase* CustomData()
    {
        // Made on first read, so asking for it can add an empty container. It is returned as the
        // base type, and its values are reached by name through the generic methods.
        return Lazy<TFreeDataContainer>(QStringLiteral("rd_cat_custom_lang_data"));
    }
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
};

// Ties the general per-language container to the category's own entry type, so its entries carry
// the properties listed above.
class TCategoryLangDataContainer : public TLanguageDataContainerOf<TCategoryLangData> { };

// ID and ParentID are integers, unlike the language ID within the category's texts, which is a
// string. The nested containers are not in this list.
#define TB_CATEGORY_PROPERTIES(P)                                                                  \
    P(Integer, ID, "rd_cat_id")                                                                    \
    P(Integer, ParentID, "rd_cat_parent_id")                                                       \
    P(String, FullImg, "rd_cat_full_img")                                                          \
    P(Boolean, Enabled, "rd_cat_enabled")                                                          \
    P(Integer, ProductsCount, "rd_cat_products_count")

// One category. Its parent is given only as a number in ParentID; no pointer links the two
// records.
class TDataContainerCategory : public TTypedDataContainer {
public:
    TB_CATEGORY_PROPERTIES(TB_DC_PROPERTY)
    TCategoryLangDataContainer* LangData()
    {
        // Made on first read. The key and the type are repeated in NewNested, and all must be
        // changed together.
        return Lazy<TCategoryLangDataContainer>(QStringLiteral("nn_lang_data"));
    }
    TDataContainerBase* CustomData()
    {
        // Separate from the custom data of a language entry, which has its own key,
        // "rd_cat_custom_lang_data".
        return Lazy<TFreeDataContainer>(QStringLiteral("rd_cat_custom_data"));
    }
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
    // Handles "nn_lang_data" itself and passes every other name to the base.
    std::unique_ptr<TDataContainerBase> NewNested(const QString& AName) const override;
};

// Some keys do not follow the property name: IsDefault is stored as "rd_currency_default". Rate is
// floating point, while ID is an integer.
#define TB_CURRENCY_PROPERTIES(P)                                                                  \
    P(Integer, ID, "rd_currency_id")                                                               \
    P(String, Name, "rd_currency_name")                                                            \
    P(String, ISO, "rd_currency_iso")                                                              \
    P(String, Sign, "rd_currency_sign")                                                            \
    P(Double, Rate, "rd_currency_rate")                                                            \
    P(Boolean, IsDefault, "rd_currency_default")

class TDataContainerCurrency : public TTypedDataContainer {
public:
    TB_CURRENCY_PROPERTIES(TB_DC_PROPERTY)
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
};

// The ID shares the key "rd_lang_id" and the string type with LangID of a category's texts, so the
// two can be compared directly as text.
#define TB_LANGUAGE_PROPERTIES(P)                                                                  \
    P(String, ID, "rd_lang_id")                                                                    \
    P(String, Name, "rd_lang_name")                                                                \
    P(String, Code, "rd_lang_code")

class TDataContainerLanguage : public TTypedDataContainer {
public:
    TB_LANGUAGE_PROPERTIES(TB_DC_PROPERTY)
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
};

// DefaultLangID is a string like the language IDs. CurrencySign is stored under
// "rd_store_currency", a different key from the "rd_currency_sign" of a currency record.
#define TB_STORE_SETTINGS_PROPERTIES(P)                                                            \
    P(String, DefaultLangID, "rd_store_def_lang_id")                                               \
    P(String, StoreName, "rd_store_name")                                                          \
    P(String, URL, "rd_store_url")                                                                 \
    P(String, Address1, "rd_store_address1")                                                       \
    P(String, Address2, "rd_store_address2")                                                       \
    P(String, City, "rd_store_city")                                                               \
    P(String, State, "rd_store_state")                                                             \
    P(String, Country, "rd_store_country")                                                         \
    P(String, Phone, "rd_store_phone")                                                             \
    P(String, EMail, "rd_store_email")                                                             \
    P(String, CurrencySign, "rd_store_currency")                                                   \
    P(String, CurrentConfig, "rd_store_curr_config")

// A flat record: all its listed values are strings and it has no nested accessor.
class TDataContainerStoreSettings : public TTypedDataContainer {
public:
    TB_STORE_SETTINGS_PROPERTIES(TB_DC_PROPERTY)
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
};

// The ID is an integer here, whereas a customer group has a string one.
#define TB_PAYMENT_PROPERTIES(P)                                                                   \
    P(Integer, ID, "rd_payment_id")                                                                \
    P(String, Name, "rd_payment_name")                                                             \
    P(String, Code, "rd_payment_code")

class TDataContainerPayment : public TTypedDataContainer {
public:
    TB_PAYMENT_PROPERTIES(TB_DC_PROPERTY)
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
};

// The ID must be set and read as text; a value such as "007" keeps its zeros that way.
#define TB_CUSTOMER_GROUP_PROPERTIES(P)                                                            \
    P(String, ID, "rd_customer_group_id")                                                          \
    P(String, Name, "rd_customer_group_name")

class TDataContainerCustomerGroup : public TTypedDataContainer {
public:
    TB_CUSTOMER_GROUP_PROPERTIES(TB_DC_PROPERTY)
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
};

}  // namespace tb
