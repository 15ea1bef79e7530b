/*
 * Turns the enum values of a data request into texts stored under fixed keys, and back again.
 * Position links each enum to its text table, so a table must keep the order of its enum. The
 * constructors store the field list first, then the kind, then for products and categories the
 * language key. The product and category field adders end in AddCustomField, which appends to the
 * list that FieldExist and RequestData read. An unknown kind or filter text falls back to a
 * default instead of failing.
 */
#include "addondata/RequestDataContainer.h"

#include "addondata/DataContainerHooks.h"

namespace tb {

namespace {

const QString kRequestedData = QStringLiteral("key_requested_data");
const QString kRequestedDataItem = QStringLiteral("key_requested_data_item");
const QString kRequestDataType = QStringLiteral("key_data_type");
const QString kRequestFilterType = QStringLiteral("key_filter_type");

// Indexed by TDCEntityDataType. Null marks the two kinds that have no request text, while the
// empty text at position 0 is a real entry, so a stored empty text reads as edtNull.
const char16_t* const kRequestDataTypeTexts[kDCEntityDataTypeCount] = {u"", u"dt_products",
    u"dt_categories", u"dt_languages", u"dt_currencies", u"dt_customers", u"dt_orders",
    u"dt_statuses", u"dt_payments", u"dt_shipments", u"dt_store_settings", nullptr,
    u"dt_customer_groups", nullptr};

// "ft_by_name" stands at 3 here but at 2 in the category table, so a position found in one table
// must not be cast to the enum of the other.
const char16_t* const kProductFilterTexts[] = {u"ft_all", u"ft_selected", u"ft_by_ids",
    u"ft_by_name", u"ft_prod_by_cat_ids", u"ft_prod_by_cat_name", u"ft_prod_by_sku"};
const char16_t* const kCategoryFilterTexts[] = {u"ft_all", u"ft_by_ids", u"ft_by_name"};

// The explicit size makes a thirty-first text a compile error, but a missing one would only leave
// a null at the end.
const char16_t* const kRequestProdDataKeys[kRequestProdDataCount] = {u"rd_prod_id", u"rd_prod_sku",
    u"rd_prod_price", u"rd_prod_final_price", u"rd_prod_modify_date", u"rd_prod_create_date",
    u"rd_prod_weight", u"rd_prod_height", u"rd_prod_width", u"rd_prod_length", u"rd_prod_thumb_img",
    u"rd_prod_full_img", u"rd_prod_enabled", u"rd_prod_quantity", u"rd_prod_special_price",
    u"rd_prod_special_price_start_date", u"rd_prod_special_price_end_date", u"rd_prod_manufacturer",
    u"rd_prod_category_id", u"rd_prod_custom_data", u"rd_prod_name", u"rd_prod_desc",
    u"rd_prod_short_desc", u"rd_prod_url", u"rd_prod_cat", u"rd_prod_custom_lang_data",
    u"rd_prod_additional_images", u"rd_prod_attributes", u"rd_prod_assigned_cat_id",
    u"rd_prod_variations"};

const char16_t* const kRequestCatDataKeys[] = {u"rd_cat_id", u"rd_cat_parent_id",
    u"rd_cat_full_img", u"rd_cat_custom_data", u"rd_cat_enabled", u"rd_cat_name",
    u"rd_cat_description", u"rd_cat_custom_lang_data", u"rd_cat_products_count", u"rd_cat_URL"};

// Null entries are skipped and so never match; -1 leaves the choice of a default to the caller. In
// the category table "ft_by_ids" gives 1 and "ft_selected" gives -1.
template <size_t N> int requestTextIndex(const char16_t* const (&ATexts)[N], const QString& AText)
{
    for (size_t i = 0; i < N; ++i)
        if (ATexts[i] != nullptr && AText == QString::fromUtf16(ATexts[i]))
            return int(i);
    return -1;
}

}  // namespace

QString DCEntityDataTypeText(TDCEntityDataType AType)
{
    const int index = int(AType);
    if (index < 0 || index >= kDCEntityDataTypeCount || kRequestDataTypeTexts[index] == nullptr)
        return QString();
    return QString::fromUtf16(kRequestDataTypeTexts[index]);
}

QString RequestProdDataKey(TRequestProdData AField)
{
    return QString::fromUtf16(kRequestProdDataKeys[int(AField)]);
}

QString RequestCatDataKey(TRequestCatData AField)
{
    return QString::fromUtf16(kRequestCatDataKeys[int(AField)]);
}

TRequestDataContainerBase::TRequestDataContainerBase(TDCEntityDataType ADefaultDataType)
{
    // The field list goes in before the kind, which sets their order among the stored values. With
    // edtNull an empty text is stored, so the kind's key exists even then.
    AddValueAsContainer(kRequestedData, std::make_unique<TFreeDataContainer>());
    SetDataType(ADefaultDataType);
}

TDCEntityDataType TRequestDataContainerBase::DataType() const
{
    // The key can be absent although the constructor sets it, because loading an XML text clears
    // the values first. A stored "dt_orders" is found at 6 and becomes edtOrders.
    if (!ValueExists(kRequestDataType))
        return TDCEntityDataType::edtNull;
    const int index = requestTextIndex(kRequestDataTypeTexts, GetValueAsString(kRequestDataType));
    return index < 0 ? TDCEntityDataType::edtNull : TDCEntityDataType(index);
}

void TRequestDataContainerBase::SetDataType(TDCEntityDataType AValue)
{
    // Without this return the empty text of these two kinds would overwrite the stored one, and
    // DataType would then answer edtNull.
    if (AValue == TDCEntityDataType::edtEbayOrders || AValue == TDCEntityDataType::edtAmazonOrders)
        return;
    SetValueAsString(kRequestDataType, DCEntityDataTypeText(AValue));
}

const TDataContainerBase* TRequestDataContainerBase::Fields() const
{
    // Looks the list up without making or converting it, unlike the non-const overload, which is
    // why the const readers below test for null.
    return GetValueAsContainer(kRequestedData);
}

void TRequestDataContainerBase::AddCustomField(const QString& AFieldName)
{
    // A missing list is made here. When the key holds a value that is no container, Fields answers
    // null and the field name is dropped without an error.
    if (TDataContainerBase* fields = Fields())
        fields->AddValueAsString(kRequestedDataItem, AFieldName);
}

bool TRequestDataContainerBase::FieldExist(const QString& AFieldName) const
{
    const TDataContainerBase* fields = Fields();
    for (int i = 0; fields != nullptr && i < fields->Count(); ++i)
        if (fields->Items(i).FText == AFieldName)
            return true;
    return false;
}

QString TRequestDataContainerBase::RequestData() const
{
    QStringList items;
    const TDataContainerBase* fields = Fields();
    for (int i = 0; fields != nullptr && i < fields->Count(); ++i)
        items.append(fields->Items(i).FText);
    return DataContainerHooks().CommaText(items);
}

void TRequestDataContainerBase::SetRequestData(const QString& AValue)
{
    // Nothing is cleared first, so handing the result of RequestData back to the same request
    // doubles its list.
    for (const QString& item : DataContainerHooks().SplitCommaText(AValue))
        AddCustomField(item);
}

// Serves the product request too, which declares no KeyType of its own; hence the customer groups
// and the limit in the base class. The limit reads back from XML as an integer. A key must be
// spelled exactly as in its property, or its value loses the declared type.
TB_DC_KEY_TYPES(TRequestDataContainerBase, TTypedDataContainer,
    TB_DC_KEY_TYPE(String, DataType, "key_data_type") TB_DC_KEY_TYPE(String, FilterCondition,
        "key_filter_conditon") TB_DC_KEY_TYPE(String, FilterType, "key_filter_type")
        TB_DC_KEY_TYPE(String, CustomerGroups, "key_requested_customer_groups")
            TB_DC_KEY_TYPE(Integer, Limit, "key_limit"))

TRequestDataContainerProducts::TRequestDataContainerProducts()
    : TRequestDataContainerBase(TDCEntityDataType::edtProducts)
{
    // The key starts as an empty container. It has no declared type, so an empty XML element reads
    // back as a container again and one with text as a string.
    AddValueAsContainer(
        QStringLiteral("key_requested_languages"), std::make_unique<TFreeDataContainer>());
}

TProductFilterType TRequestDataContainerProducts::ProductFilterType() const
{
    // The fallback is only answered, not stored, unlike in the category getter.
    const int index = requestTextIndex(kProductFilterTexts, GetValueAsString(kRequestFilterType));
    return index < 0 ? TProductFilterType::pftAll : TProductFilterType(index);
}

void TRequestDataContainerProducts::SetProductFilterType(TProductFilterType AValue)
{
    SetValueAsString(kRequestFilterType, QString::fromUtf16(kProductFilterTexts[int(AValue)]));
}

void TRequestDataContainerProducts::AddProductFields(
    std::initializer_list<TRequestProdData> AFields)
{
    for (const TRequestProdData field : AFields)
        AddProductField(field);
}

void TRequestDataContainerProducts::AddAllBaseFields()
{
    // The cast relies on the enumerators running from 0 to 29 without gaps. A second call appends
    // the whole list again.
    for (int i = 0; i < kRequestProdDataCount; ++i)
        AddProductField(TRequestProdData(i));
}

TRequestDataContainerCategories::TRequestDataContainerCategories()
    : TRequestDataContainerBase(TDCEntityDataType::edtCategories)
{
    AddValueAsContainer(
        QStringLiteral("key_requested_languages"), std::make_unique<TFreeDataContainer>());
}

TCategoryFilterType TRequestDataContainerCategories::CategoryFilterType()
{
    const int index = requestTextIndex(kCategoryFilterTexts, GetValueAsString(kRequestFilterType));
    if (index >= 0)
        return TCategoryFilterType(index);
    // The getter writes here, so merely asking can change the request's XML text: a product filter
    // such as "ft_selected" is unknown to this table and is replaced.
    SetValueAsString(kRequestFilterType, QStringLiteral("ft_all"));
    return TCategoryFilterType::cftAll;
}

void TRequestDataContainerCategories::SetCategoryFilterType(TCategoryFilterType AValue)
{
    // A value outside 0 to 2 leaves the stored filter as it was.
    const int index = int(AValue);
    if (index >= 0 && index < int(std::size(kCategoryFilterTexts)))
        SetValueAsString(kRequestFilterType, QString::fromUtf16(kCategoryFilterTexts[index]));
}

void TRequestDataContainerCategories::AddCategoryFields(
    std::initializer_list<TRequestCatData> AFields)
{
    for (const TRequestCatData field : AFields)
        AddCategoryField(field);
}

void TRequestDataContainerCategories::AddAllBaseFields()
{
    // A loop over the enum would miss "rd_cat_lang_id", which has no enumerator. A key added to
    // kRequestCatDataKeys must be added here as well to count as a base field.
    for (const char16_t* key :
        {u"rd_cat_id", u"rd_cat_parent_id", u"rd_cat_full_img", u"rd_cat_custom_data",
            u"rd_cat_enabled", u"rd_cat_lang_id", u"rd_cat_name", u"rd_cat_description",
            u"rd_cat_custom_lang_data", u"rd_cat_products_count", u"rd_cat_URL"})
        AddCustomField(QString::fromUtf16(key));
}

}  // namespace tb
