/*
 * Declares orders, rows and addresses as typed views of key/value containers: the classes add no
 * data members, and their accessors are expanded from lists of value type, accessor name and key.
 * Virtual accessors are expanded in two passes, readers and then writers, the others in one.
 * TDcOrder asks its subclass for the classes of the address and of the row list, and TDcOrderItems
 * asks its own subclass for the class of a row. The Amazon classes supply these factories and
 * narrow the returned pointers.
 */
#pragma once
// A marketplace order whose accessors are virtual, so that a marketplace
// class types its address and rows (TDcOrder, TDcOrderItems, TDcOrderItem,
// TDcShippingAddressBase), and the Amazon order built on it. TDcOrder and
// TDcOrderItems are abstract: only the Amazon classes can be created. The
// virtual accessors are declared in the order of the contract's slots. An
// object belongs to one thread.

#include "addondata/TypedDataContainer.h"

namespace tb {

// Slot order: the fourteen readers, then the fourteen writers.
#define TB_DC_ADDRESS_PROPERTIES(P)                                                                \
    P(String, AddressLine1, "AddressLine1")                                                        \
    P(String, AddressLine2, "AddressLine2")                                                        \
    P(String, AddressLine3, "AddressLine3")                                                        \
    P(String, City, "City")                                                                        \
    P(String, CompanyName, "CompanyName")                                                          \
    P(String, CountryCode, "CountryCode")                                                          \
    P(String, CountryName, "CountryName")                                                          \
    P(String, County, "County")                                                                    \
    P(String, District, "District")                                                                \
    P(String, FirstName, "FirstName")                                                              \
    P(String, LastName, "LastName")                                                                \
    P(String, Phone, "Phone")                                                                      \
    P(String, PostalCode, "PostalCode")                                                            \
    P(String, StateOrRegion, "StateOrRegion")

// The address values a marketplace class starts from; the Amazon address adds Name to them.
class TDcShippingAddressBase : public TTypedDataContainer {
public:
    // Two passes over one list keep the readers in one block and the writers in the next. A single
    // macro declaring both would interleave them and move the slots.
    TB_DC_ADDRESS_PROPERTIES(TB_DC_VGETTER)
    TB_DC_ADDRESS_PROPERTIES(TB_DC_VSETTER)
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
};

// Reader slots, then writer slots, each in their own order.
#define TB_DC_ORDER_ITEM_READERS(P)                                                                \
    P(Double, Price, "Price")                                                                      \
    P(Integer, QuantityOrdered, "QuantityOrdered")                                                 \
    P(String, Sku, "Sku")                                                                          \
    P(String, Title, "Title")                                                                      \
    P(Double, TaxAmount, "TaxAmount")                                                              \
    P(Double, ShippingCost, "ShippingCost")
// The same six properties as above, but ShippingCost is third here and last among the readers.
// Sorting one list to match the other would move virtual functions to other slots. A new property
// has to go into both lists, and its key type is taken from the readers' list.
#define TB_DC_ORDER_ITEM_WRITERS(P)                                                                \
    P(Double, Price, "Price")                                                                      \
    P(Integer, QuantityOrdered, "QuantityOrdered")                                                 \
    P(Double, ShippingCost, "ShippingCost")                                                        \
    P(String, Sku, "Sku")                                                                          \
    P(String, Title, "Title")                                                                      \
    P(Double, TaxAmount, "TaxAmount")

// One order row. TDcOrderItems makes rows through OrderItemClass and hands them out as this type,
// so the class made has to derive from it.
class TDcOrderItem : public TTypedDataContainer {
public:
    TB_DC_ORDER_ITEM_READERS(TB_DC_VGETTER)
    TB_DC_ORDER_ITEM_WRITERS(TB_DC_VSETTER)
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
};

// The rows of an order, reached by position. Adding a row, reading one and making one by key all
// go through OrderItemClass, so a subclass sets the row class in one place.
class TDcOrderItems : public TTypedDataContainer {
public:
    // The nested container at that position, as the rows' class.
    virtual TDcOrderItem* OrderItem(int AIndex);
    // The class of the rows.
    virtual TContainerFactory OrderItemClass() const = 0;
    // A new row of OrderItemClass under "Item".
    TDcOrderItem* AddOrderItem();
    std::unique_ptr<TDataContainerBase> NewNested(const QString& AName) const override;

protected:
    // Adds a row under AName and returns it. The container owns the row, so the caller must not
    // delete the pointer.
    TDcOrderItem* AddRow(const QString& AName);
};

// Slot order: the readers, the writers, then ProductItems and the classes.
#define TB_DC_ORDER_VIRTUAL_PROPERTIES(P)                                                          \
    P(String, BuyerEmail, "BuyerEmail")                                                            \
    P(String, Currency, "Currency")                                                                \
    P(String, Id, "ID")                                                                            \
    P(String, IdFieldName, "IDFieldName")                                                          \
    P(String, OrderStatusCode, "OrderStatusCode")                                                  \
    P(Double, OrderTotal, "Total")
// Kept apart from the list above because these are expanded with TB_DC_PROPERTY after the virtual
// accessors; in that list they would take slots in the middle of the contract's order.
#define TB_DC_ORDER_PROPERTIES(P)                                                                  \
    P(String, ShipmentMethodCode, "ShipmentMethodCode")                                            \
    P(String, PaymentMethodCode, "PaymentMethodCode")                                              \
    P(DateTime, CreatedTime, "CreatedTime")

// An order that knows the keys "ShippingAddress" and "Items" but leaves the classes behind them
// open. A subclass has to supply both factories before it can be created.
class TDcOrder : public TTypedDataContainer {
public:
    // Accessor name and key can differ: OrderTotal works on the key "Total" and Id on "ID". Code
    // that reaches a value by key needs the second form.
    TB_DC_ORDER_VIRTUAL_PROPERTIES(TB_DC_VGETTER)
    // Made of ShippingAddressClass on first read.
    virtual TDcShippingAddressBase* ShippingAddress();
    TB_DC_ORDER_VIRTUAL_PROPERTIES(TB_DC_VSETTER)
    // Every "ShippingAddress" value goes (freed), then AValue is appended.
    virtual void SetShippingAddress(std::unique_ptr<TDcShippingAddressBase> AValue);
    // Made of OrderItemsClass on first read (key "Items").
    virtual TDcOrderItems* ProductItems();
    // Used by ShippingAddress and by NewNested. The factory's type does not show what it makes, so
    // an implementation has to see to it that the result derives from TDcShippingAddressBase.
    virtual TContainerFactory ShippingAddressClass() const = 0;
    // The same rule for the rows: ProductItems casts the list to TDcOrderItems.
    virtual TContainerFactory OrderItemsClass() const = 0;

    TB_DC_ORDER_PROPERTIES(TB_DC_PROPERTY)
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
    std::unique_ptr<TDataContainerBase> NewNested(const QString& AName) const override;
};

// Amazon values on top of those in TDcOrderItem. The type in an entry also goes into the key types
// built in the .cpp, so changing it affects more than the accessor's signature.
#define TB_DC_AMAZON_ORDER_ITEM_PROPERTIES(P)                                                      \
    P(String, Asin, "Asin")                                                                        \
    P(String, OrderItemId, "OrderItemId")                                                          \
    P(Integer, StoreProductId, "StoreProductId")                                                   \
    P(Integer, StoreVariationId, "StoreVariationId")                                               \
    P(Integer, QuantityShipped, "QuantityShipped")                                                 \
    P(String, GiftMessageText, "GiftMessageText")                                                  \
    P(String, GiftWrapLevel, "GiftWrapLevel")                                                      \
    P(Double, GiftWrapPrice, "GiftWrapPrice")                                                      \
    P(Double, ShippingTax, "ShippingTax")                                                          \
    P(Double, GiftWrapTax, "GiftWrapTax")                                                          \
    P(Double, ShippingDiscount, "ShippingDiscount")                                                \
    P(Double, PromotionDiscount, "PromotionDiscount")                                              \
    P(String, PromotionIds, "PromotionIds")                                                        \
    P(String, ConditionId, "ConditionId")                                                          \
    P(String, ConditionNote, "ConditionNote")

class TDcAmazonOrderItem : public TDcOrderItem {
public:
    TB_DC_AMAZON_ORDER_ITEM_PROPERTIES(TB_DC_PROPERTY)
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
};

// AddOrderItem is not virtual. Called through a TDcOrderItems pointer, such as the one from
// ProductItems, the base version runs: the row is still a TDcAmazonOrderItem, but its key is
// "Item". Called through OrderItems, the key is "OrderItem".
class TDcAmazonOrderItems : public TDcOrderItems {
public:
    TContainerFactory OrderItemClass() const override
    {
        return &MakeDataContainer<TDcAmazonOrderItem>;
    }
    // The narrower return type needs TDcAmazonOrderItem to be complete, so that class stays above
    // this one. The result is null for a row of another class.
    TDcAmazonOrderItem* OrderItem(int AIndex) override;
    // A new row under "OrderItem" (not "Item").
    TDcAmazonOrderItem* AddOrderItem();
};

class TDcAmazonShippingAddress : public TDcShippingAddressBase {
public:
    // This entry is written out again in the .cpp for the key types, as there is no list macro for
    // it; keep the two equal.
    TB_DC_PROPERTY(String, Name, "Name")
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
};

#define TB_DC_AMAZON_ORDER_PROPERTIES(P)                                                           \
    P(String, SellerOrderId, "SellerOrderId")                                                      \
    P(DateTime, LastUpdateDate, "LastUpdateDate")                                                  \
    P(Integer, NumberOfItemsShipped, "NumberOfItemsShipped")                                       \
    P(Integer, NumberOfItemsUnshipped, "NumberOfItemsUnshipped")                                   \
    P(String, BuyerName, "BuyerName")                                                              \
    P(DateTime, EarliestShipDate, "EarliestShipDate")                                              \
    P(DateTime, LatestShipDate, "LatestShipDate")

// The concrete order: its two factories fix the classes of the address and the rows, and its
// accessors return them already narrowed.
class TDataContainerAmazonOrder : public TDcOrder {
public:
    TB_DC_AMAZON_ORDER_PROPERTIES(TB_DC_PROPERTY)
    TContainerFactory ShippingAddressClass() const override
    {
        return &MakeDataContainer<TDcAmazonShippingAddress>;
    }
    TContainerFactory OrderItemsClass() const override
    {
        return &MakeDataContainer<TDcAmazonOrderItems>;
    }
    // Goes through the base accessor, so a first read creates the address here too.
    TDcAmazonShippingAddress* ShippingAddress() override;
    // The inherited rows (key "Items"), typed.
    TDcAmazonOrderItems* OrderItems();
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
};

}  // namespace tb
