#pragma once
// The request an add-on hands the data-container controller: the kind of
// data, a filter argument and the list of requested field keys; the
// product and category requests add their filter type, languages and (for
// products) customer groups and a limit. Everything is kept as named
// values, so the request travels as a container or as its XML text. An
// object belongs to one thread.

#include "addondata/DataContainerRoot.h"

#include <QtCore/QStringList>

#include <initializer_list>

namespace tb {

// "dt_products", ...; empty for edtNull and for the kinds without a text.
QString DCEntityDataTypeText(TDCEntityDataType AType);

class TRequestDataContainerBase : public TTypedDataContainer {
public:
    TRequestDataContainerBase() : TRequestDataContainerBase(TDCEntityDataType::edtNull) { }

    // edtNull for any text not of the table (compared exactly).
    TDCEntityDataType DataType() const;
    // The eBay and Amazon orders have no text: the stored kind stays.
    void SetDataType(TDCEntityDataType AValue);
    TB_DC_PROPERTY(String, FilterCondition, "key_filter_conditon")
    // The requested field keys, one "key_requested_data_item" text each.
    TDataContainerBase* Fields()
    {
        return Lazy<TFreeDataContainer>(QStringLiteral("key_requested_data"));
    }
    const TDataContainerBase* Fields() const;

    // Appended, a duplicate too.
    void AddCustomField(const QString& AFieldName);
    bool FieldExist(const QString& AFieldName) const;
    // The field keys as a comma text (an item with a comma, a space or a
    // quote quoted, inner quotes doubled).
    QString RequestData() const;
    // Appends the items of a comma text (unquoted commas and spaces
    // separate, quotes group); the items there stay.
    void SetRequestData(const QString& AValue);

    // The kind a new request of the class asks for.
    virtual TDCEntityDataType DefaultDataType() const { return TDCEntityDataType::edtNull; }
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;

protected:
    explicit TRequestDataContainerBase(TDCEntityDataType ADefaultDataType);
};

enum class TProductFilterType {
    pftAll,
    pftSelected,
    pftIds,
    pftName,
    pftByCatIDs,
    pftByCatName,
    pftBySKU
};

enum class TRequestProdData {
    rpdID,
    rpdSKU,
    rpdPrice,
    rpdFinalPrice,
    rpdModifyDate,
    rpdCreateDate,
    rpdWeight,
    rpdHeight,
    rpdWidth,
    rpdLength,
    rpdThumbImg,
    rpdFullImg,
    rpdEnabled,
    rpdQuantity,
    rpdSpecialPrice,
    rpdSpecialPriceStartDate,
    rpdSpecialPriceEndDate,
    rpdManufacturer,
    rpdCategoryID,
    rpdCustomData,
    rpdName,
    rpdDesc,
    rpdShortDesc,
    rpdURL,
    rpdCategory,
    rpdCustomLangData,
    rpdAdditionalImages,
    rpdAttributes,
    rpdAssignedCategoriesId,
    rpdVariations,
};
inline constexpr int kRequestProdDataCount = 30;
// The product container key the value stands for.
QString RequestProdDataKey(TRequestProdData AField);

class TRequestDataContainerProducts : public TRequestDataContainerBase {
public:
    TRequestDataContainerProducts();

    // pftAll for any other text and when absent.
    TProductFilterType ProductFilterType() const;
    void SetProductFilterType(TProductFilterType AValue);
    // Stored and handed back unread; empty until set.
    TB_DC_PROPERTY(String, Languages, "key_requested_languages")
    TB_DC_PROPERTY(String, CustomerGroups, "key_requested_customer_groups")
    // -1 when absent.
    int Limit() const { return ValueAsIntegerDef(QStringLiteral("key_limit"), -1); }
    void SetLimit(int AValue) { SetValueAsInteger(QStringLiteral("key_limit"), AValue); }

    void AddProductField(TRequestProdData AField) { AddCustomField(RequestProdDataKey(AField)); }
    void AddProductFields(std::initializer_list<TRequestProdData> AFields);
    // All thirty, in their order.
    void AddAllBaseFields();
    bool ProductFieldExist(TRequestProdData AField) const
    {
        return FieldExist(RequestProdDataKey(AField));
    }

    TDCEntityDataType DefaultDataType() const override { return TDCEntityDataType::edtProducts; }
};

enum class TCategoryFilterType { cftAll, cftIds, cftName };

enum class TRequestCatData {
    rcdID,
    rcdParentID,
    rcdFullImg,
    rcdCustomData,
    rcdEnabled,
    rcdName,
    rcdDescription,
    rcdCustomLangData,
    rcdProductsCount,
    rcdURL,
};
QString RequestCatDataKey(TRequestCatData AField);

class TRequestDataContainerCategories : public TRequestDataContainerBase {
public:
    TRequestDataContainerCategories();

    // A text not of the three (or none) is stored as "ft_all": cftAll.
    TCategoryFilterType CategoryFilterType();
    void SetCategoryFilterType(TCategoryFilterType AValue);
    TB_DC_PROPERTY(String, Languages, "key_requested_languages")

    void AddCategoryField(TRequestCatData AField) { AddCustomField(RequestCatDataKey(AField)); }
    void AddCategoryFields(std::initializer_list<TRequestCatData> AFields);
    // The eleven base keys, "rd_cat_lang_id" among them.
    void AddAllBaseFields();

    TDCEntityDataType DefaultDataType() const override { return TDCEntityDataType::edtCategories; }
};

}  // namespace tb
