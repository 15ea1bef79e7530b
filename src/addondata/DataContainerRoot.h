#pragma once
// The root container: a list of elements of one kind of shop record (its
// DataType, fixed when it is made), each under the element name of that
// kind. The root owns its elements. An object belongs to one thread.

#include "addondata/TypedDataContainer.h"

namespace tb {

class TDataContainerProduct;
class TDataContainerCategory;
class TDataContainerCurrency;
class TDataContainerLanguage;
class TDataContainerStoreSettings;
class TDataContainerPayment;
class TDataContainerEbayOrder;
class TDataContainerAmazonOrder;
class TDataContainerCustomerGroup;

enum class TDCEntityDataType {
    edtNull = 0,
    edtProducts = 1,
    edtCategories = 2,
    edtLanguages = 3,
    edtCurrencies = 4,
    edtCustomers = 5,
    edtOrders = 6,
    edtStatuses = 7,
    edtPayments = 8,
    edtShipments = 9,
    edtStoreSettings = 10,
    edtEbayOrders = 11,
    edtCustomerGroups = 12,
    edtAmazonOrders = 13,
};
inline constexpr int kDCEntityDataTypeCount = 14;

// The element name of a kind; empty for a kind without elements
// (edtNull, edtCustomers, edtOrders).
QString DCElementName(TDCEntityDataType AType);
// The kind whose element name this is; edtNull for any other name.
TDCEntityDataType DCEntityDataTypeOfElement(const QString& AName);

class TDataContainerRoot : public TTypedDataContainer {
public:
    explicit TDataContainerRoot(TDCEntityDataType ADataType) : FDataType(ADataType) { }
    TDataContainerRoot(const TDataContainerRoot&) = default;
    TDataContainerRoot& operator=(const TDataContainerRoot&) = default;

    TDCEntityDataType DataType() const { return FDataType; }

    // A new element of AClass appended under the kind's element name (not
    // the class's). For a kind without an element name nothing is made:
    // the kind is logged and the answer is null.
    TDataContainerBase* AddElement(TContainerFactory AClass);
    TDataContainerProduct* AddElementAsProduct();
    TDataContainerCategory* AddElementAsCategory();
    TDataContainerCurrency* AddElementAsCurrency();
    TDataContainerLanguage* AddElementAsLanguage();
    TDataContainerStoreSettings* AddElementAsStoreSettings();
    TDataContainerPayment* AddElementAsPayment();
    TDataContainerEbayOrder* AddElementAsEbayOrder();
    TDataContainerAmazonOrder* AddElementAsAmazonOrder();
    TDataContainerCustomerGroup* AddElementAsCustomerGroup();

    // The nested container at that position (no name check); null for a
    // value that is no container.
    TDataContainerBase* GetElementIdx(int AIndex) const { return GetValueAsContainerIdx(AIndex); }
    // The same element as that kind's class (one of another class, as an
    // XML text or a copy leaves them, is turned into it).
    TDataContainerProduct* GetElementIdxAsProduct(int AIndex);
    TDataContainerCategory* GetElementIdxAsCategory(int AIndex);
    TDataContainerCurrency* GetElementIdxAsCurrency(int AIndex);
    TDataContainerLanguage* GetElementIdxAsLanguage(int AIndex);
    TDataContainerStoreSettings* GetElementIdxAsStoreSettings(int AIndex);
    TDataContainerPayment* GetElementIdxAsPayment(int AIndex);
    TDataContainerEbayOrder* GetElementIdxAsEbayOrder(int AIndex);
    TDataContainerAmazonOrder* GetElementIdxAsAmazonOrder(int AIndex);
    TDataContainerCustomerGroup* GetElementIdxAsCustomerGroup(int AIndex);

    std::unique_ptr<TDataContainerBase> NewNested(const QString& AName) const override;

    // A root read from its XML text; with edtNull its kind is that of the
    // first element's name. Throws EDataContainerError for malformed XML.
    static std::unique_ptr<TDataContainerRoot> FromXml(
        const QByteArray& AXml, TDCEntityDataType ADataType = TDCEntityDataType::edtNull);

private:
    TDCEntityDataType FDataType;
};

}  // namespace tb
