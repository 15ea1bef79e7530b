/*
 * Shapes a product as a tree of containers. Single values come from property lists, where each
 * entry pairs an accessor with a storage key, and nested parts are fetched by a fixed key. From
 * the product the way leads to the texts of a language, the pictures or the list of variations,
 * and from a variation to its name/value pairs. The tree owns the containers whose pointers it
 * returns.
 */
#pragma once
// The product container add-ons exchange with the program: the product's
// own values under the "rd_prod_" keys, its texts per language, its extra
// pictures, its attributes (one text per attribute name) and variations.
// An object belongs to one thread.

#include "addondata/LanguageDataContainer.h"

namespace tb {

// The quoted key is what the container stores, the word before it just the accessor's name: Name
// is held under "rd_prod_name". Renaming an accessor leaves stored data readable; changing a key
// does not.
#define TB_PRODUCT_LANG_DATA_PROPERTIES(P)                                                         \
    P(String, LangID, "rd_prod_lang_id")                                                           \
    P(String, Name, "rd_prod_name")                                                                \
    P(String, Description, "rd_prod_desc")                                                         \
    P(String, ShortDescription, "rd_prod_short_desc")                                              \
    P(String, URL, "rd_prod_url")                                                                  \
    P(String, Category, "rd_prod_cat")

// The texts in one language, with a free container for further values.
class TProductLangData : public TTypedDataContainer {
public:
    TB_PRODUCT_LANG_DATA_PROPERTIES(TB_DC_PROPERTY)
    TDataContainerBase* CustomData()
    {
        // A different key from the product's own "rd_prod_custom_data", though each sits in its
        // own container, so the two are easy to tell apart in stored data.
        return Lazy<TFreeDataContainer>(QStringLiteral("rd_prod_custom_lang_data"));
    }
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
};

// The texts of one product, one item per language.
class TProductLangDataContainer : public TLanguageDataContainerOf<TProductLangData> {
public:
    bool IsLanguageContainerExist(const QString& ALanguageID)
    {
        // The null test is the whole answer, so it holds as long as GetLanguageContainer reports a
        // missing language with null.
        return GetLanguageContainer(ALanguageID) != nullptr;
    }
};

class TProductAdditionalImages : public TTypedDataContainer {
public:
    void AddImageURL(const QString& AImageURL)
    {
        // Each picture goes under this same name and is told apart by position: two calls leave
        // two values.
        AddValueAsString(QStringLiteral("nn_additional_image_item"), AImageURL);
    }
};

// Free name/value pairs of a variation.
class TProductVariationSpecs : public TTypedDataContainer { };

// These keys have no "rd_prod_" prefix: a variation's SKU is under "SKU", the product's under
// "rd_prod_sku".
#define TB_PRODUCT_VARIATION_PROPERTIES(P)                                                         \
    P(Integer, Id, "Id")                                                                           \
    P(String, SKU, "SKU")                                                                          \
    P(Double, Price, "Price")                                                                      \
    P(Integer, Quantity, "Quantity")                                                               \
    P(String, EAN, "EAN")                                                                          \
    P(String, UPC, "UPC")                                                                          \
    P(String, ISBN, "ISBN")                                                                        \
    P(String, Images, "Images")

// One variation with its own price, quantity and codes; its name/value pairs are in a nested
// container, so their names cannot clash with the keys above.
class TProductVariation : public TTypedDataContainer {
public:
    TB_PRODUCT_VARIATION_PROPERTIES(TB_DC_PROPERTY)
    TProductVariationSpecs* Specifics()
    {
        return Lazy<TProductVariationSpecs>(QStringLiteral("Specifics"));
    }
    // Takes the container over.
    void SetSpecifics(std::unique_ptr<TProductVariationSpecs> AValue)
    {
        // The key has to equal the one in Specifics and NewNested, or the container set here would
        // not be the one read back.
        SetValueAsContainer(QStringLiteral("Specifics"), std::move(AValue));
    }
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
    std::unique_ptr<TDataContainerBase> NewNested(const QString& AName) const override;
};

// The variations of a product, reached by position. AddVariation and NewNested share the key
// "variation", which is compared case-sensitively.
class TproductVariations : public TTypedDataContainer {
public:
    // The list owns the new variation: fill it through the returned pointer and do not delete it.
    TProductVariation* AddVariation();
    // The nested container at that position; null for another value.
    TProductVariation* Variation(int Index) { return TypedAt<TProductVariation>(Index); }
    // Replaces the container at that position (taken over).
    void SetVariation(int Index, std::unique_ptr<TProductVariation> AValue)
    {
        SetValueAsContainerIdx(Index, std::move(AValue));
    }
    std::unique_ptr<TDataContainerBase> NewNested(const QString& AName) const override;
};

// The type in an entry sets both the accessor and the key type, so the two stay equal. Categories
// appear in two forms: CategoryID is one Integer, AssignedCategories a String.
#define TB_PRODUCT_PROPERTIES(P)                                                                   \
    P(Integer, ID, "rd_prod_id")                                                                   \
    P(String, SKU, "rd_prod_sku")                                                                  \
    P(Double, Price, "rd_prod_price")                                                              \
    P(Double, FinalPrice, "rd_prod_final_price")                                                   \
    P(DateTime, ModifyDate, "rd_prod_modify_date")                                                 \
    P(DateTime, CreateDate, "rd_prod_create_date")                                                 \
    P(Double, Weight, "rd_prod_weight")                                                            \
    P(Double, Height, "rd_prod_height")                                                            \
    P(Double, Width, "rd_prod_width")                                                              \
    P(Double, Length, "rd_prod_length")                                                            \
    P(String, ThumbImg, "rd_prod_thumb_img")                                                       \
    P(String, FullImg, "rd_prod_full_img")                                                         \
    P(Boolean, Enabled, "rd_prod_enabled")                                                         \
    P(Integer, Quantity, "rd_prod_quantity")                                                       \
    P(Double, SpecialPrice, "rd_prod_special_price")                                               \
    P(DateTime, SpecialPriceStartDate, "rd_prod_special_price_start_date")                         \
    P(DateTime, SpecialPriceEndDate, "rd_prod_special_price_end_date")                             \
    P(String, Manufacturer, "rd_prod_manufacturer")                                                \
    P(Integer, CategoryID, "rd_prod_category_id")                                                  \
    P(String, AssignedCategories, "rd_prod_assigned_cat_id")

// The top of the tree. Of its five nested parts, NewNested lists the three that have a class of
// their own; custom data and attributes are free containers.
class TDataContainerProduct : public TTypedDataContainer {
public:
    TB_PRODUCT_PROPERTIES(TB_DC_PROPERTY)
    TDataContainerBase* CustomData()
    {
        return Lazy<TFreeDataContainer>(QStringLiteral("rd_prod_custom_data"));
    }
    TProductLangDataContainer* ProductLangData()
    {
        return Lazy<TProductLangDataContainer>(QStringLiteral("nn_lang_data"));
    }
    TProductAdditionalImages* AdditionalImages()
    {
        return Lazy<TProductAdditionalImages>(QStringLiteral("rd_prod_additional_images"));
    }
    // One text per attribute, named by the attribute.
    TDataContainerBase* ProductAttributes()
    {
        return Lazy<TFreeDataContainer>(QStringLiteral("rd_prod_attributes"));
    }
    TproductVariations* ProductVariations()
    {
        return Lazy<TproductVariations>(QStringLiteral("rd_prod_variations"));
    }
    // Appended under any name, even when it exists.
    void AddValue(const QString& AFieldName, const QString& AFieldValue)
    {
        // Stored as text even under a key whose property has another type. If "rd_prod_sku" is
        // already present, adding it here leaves two values of that name.
        AddValueAsString(AFieldName, AFieldValue);
    }
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
    std::unique_ptr<TDataContainerBase> NewNested(const QString& AName) const override;
};

}  // namespace tb
