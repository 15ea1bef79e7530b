/*
 * Lays typed properties over the generic name/value list, so an order can be filled or read
 * without spelling out keys. The tree runs from the order to one address and one list of rows,
 * from a row to at most one variation reached by Variation(), and from there to its free pairs.
 * Each property list is a macro expanded twice, in the class for the properties and in the .cpp
 * for KeyType, so both agree. Pointers returned by the accessors belong to the tree and end with
 * the value that holds them.
 */
#pragma once
// An order a marketplace add-on fetched from eBay, as it hands it to the
// program: the order's values, the buyer's shipping address and the rows
// with their variations. Keys are the property names. An object belongs to
// one thread.

#include "addondata/TypedDataContainer.h"

namespace tb {

// P is applied to each entry as value type, property name and key. A new address field needs only
// a line here, as the class and the .cpp both expand this list.
#define TB_SHIPPING_ADDRESS_PROPERTIES(P)                                                          \
    P(String, Street1, "Street1")                                                                  \
    P(String, Street2, "Street2")                                                                  \
    P(String, CityName, "CityName")                                                                \
    P(String, County, "County")                                                                    \
    P(String, StateOrProvince, "StateOrProvince")                                                  \
    P(String, CountryName, "CountryName")                                                          \
    P(String, CountryCode, "CountryCode")                                                          \
    P(String, Phone, "Phone")                                                                      \
    P(String, Phone2, "Phone2")                                                                    \
    P(String, PostalCode, "PostalCode")                                                            \
    P(String, CompanyName, "CompanyName")                                                          \
    P(String, FirstName, "FirstName")                                                              \
    P(String, LastName, "LastName")

class TShippingAddress : public TTypedDataContainer {
public:
    TB_SHIPPING_ADDRESS_PROPERTIES(TB_DC_PROPERTY)
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
};

// Free name/value pairs of a row's variation.
class TVariationSpecifics : public TTypedDataContainer { };

// The variation of one row: a single fixed key of its own, with everything else kept in the nested
// pairs.
class TOrderItemVariation : public TTypedDataContainer {
public:
    // This entry has no list macro and is written out again in the .cpp for KeyType, so the type
    // and key must be changed in both places.
    TB_DC_PROPERTY(String, SKU, "SKU")
    // Made on first read; null when "Specifics" holds no container.
    TVariationSpecifics* Specifics()
    {
        // Reading can add an empty container and so raise Count(). Use ValueExists to ask for
        // "Specifics" without creating it.
        return Lazy<TVariationSpecifics>(QStringLiteral("Specifics"));
    }
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
    // Makes a TVariationSpecifics for "Specifics", the same type Specifics() asks for. The two
    // must stay in step.
    std::unique_ptr<TDataContainerBase> NewNested(const QString& AName) const override;
};

// Quantities are whole numbers and amounts are floating point. The nested "Variation" is left out
// because it has its own accessors and its own branch in NewNested.
#define TB_ORDER_ITEM_PROPERTIES(P)                                                                \
    P(String, ItemIDFieldName, "ItemIDFieldName")                                                  \
    P(String, ItemID, "ItemID")                                                                    \
    P(String, ItemTitle, "ItemTitle")                                                              \
    P(String, ItemSKU, "ItemSKU")                                                                  \
    P(Integer, QuantityPurchased, "QuantityPurchased")                                             \
    P(Double, TransactionPrice, "TransactionPrice")                                                \
    P(Double, ActualShippingCost, "ActualShippingCost")

// One row of the order. A row without a variation stays that way when read, so callers must test
// Variation() for null before using it.
class TOrderItem : public TTypedDataContainer {
public:
    TB_ORDER_ITEM_PROPERTIES(TB_DC_PROPERTY)
    // Not made on read: null without one.
    TOrderItemVariation* Variation();
    // Takes the container over.
    void SetVariation(std::unique_ptr<TOrderItemVariation> AValue)
    {
        // Replaces the first value of the name or appends one, and leaves later duplicates alone,
        // unlike SetShippingAddress, which removes them all. A pointer obtained earlier from
        // Variation() must not be used after this.
        SetValueAsContainer(QStringLiteral("Variation"), std::move(AValue));
    }
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
    // Makes a TOrderItemVariation for "Variation", the type Variation() looks for.
    std::unique_ptr<TDataContainerBase> NewNested(const QString& AName) const override;
};

// The rows, each stored under the same name "OrderItem". Look-ups by name would reach only the
// first one, so rows are visited by position, from 0 to Count() - 1.
class TOrderItems : public TTypedDataContainer {
public:
    // Appends an empty row and returns it for filling; the list owns it. After two calls on an
    // empty list, OrderItem(0) is the first row and OrderItem(1) the second.
    TOrderItem* AddOrderItem();
    // The row at that position; null for another value.
    TOrderItem* OrderItem(int AIndex) { return TypedAt<TOrderItem>(AIndex); }
    std::unique_ptr<TDataContainerBase> NewNested(const QString& AName) const override;
};

// The scalar values of the order itself. Keys are matched with case, so "StoreLangId" must be
// written exactly so. The address and the rows are not listed, since they are containers with
// their own accessors.
#define TB_EBAY_ORDER_PROPERTIES(P)                                                                \
    P(String, EbayIDFieldName, "EbayIDFieldName")                                                  \
    P(String, EbayID, "EbayID")                                                                    \
    P(String, OrderStatusCode, "OrderStatusCode")                                                  \
    P(String, ShipmentMethodCode, "ShipmentMethodCode")                                            \
    P(String, PaymentMethodCode, "PaymentMethodCode")                                              \
    P(Double, AdjustmentAmount, "AdjustmentAmount")                                                \
    P(Double, AmountPaid, "AmountPaid")                                                            \
    P(Double, AmountSaved, "AmountSaved")                                                          \
    P(String, BuyerCheckoutMessage, "BuyerCheckoutMessage")                                        \
    P(DateTime, CreatedTime, "CreatedTime")                                                        \
    P(String, BuyerUserID, "BuyerUserID")                                                          \
    P(Double, Subtotal, "Subtotal")                                                                \
    P(Double, Total, "Total")                                                                      \
    P(DateTime, PaidTime, "PaidTime")                                                              \
    P(DateTime, ShippedTime, "ShippedTime")                                                        \
    P(Double, RefundAmount, "RefundAmount")                                                        \
    P(String, RefundStatus, "RefundStatus")                                                        \
    P(String, BuyerEmail, "BuyerEmail")                                                            \
    P(Double, TaxAmount, "TaxAmount")                                                              \
    P(Double, TaxPercent, "TaxPercent")                                                            \
    P(String, StoreLangId, "StoreLangId")                                                          \
    P(Double, ShippingCost, "ShippingCost")                                                        \
    P(String, Currency, "Currency")

// The root of the tree. ShippingAddress() and OrderItems() are not const because the first read
// may append an empty container; check ValueExists first where the order must stay unchanged.
class TDataContainerEbayOrder : public TTypedDataContainer {
public:
    TB_EBAY_ORDER_PROPERTIES(TB_DC_PROPERTY)
    // Made on first read.
    TShippingAddress* ShippingAddress();
    // Every "ShippingAddress" value goes (freed), then AValue is appended.
    // Setting the address the order already holds leaves it in place.
    void SetShippingAddress(std::unique_ptr<TShippingAddress> AValue);
    // Made on first read.
    TOrderItems* OrderItems() { return Lazy<TOrderItems>(QStringLiteral("OrderItems")); }
    std::optional<TCustomValueType> KeyType(const QString& AName) const override;
    // Covers "ShippingAddress" and "OrderItems". A further nested container needs a branch here as
    // well as an accessor, both with the same key and type.
    std::unique_ptr<TDataContainerBase> NewNested(const QString& AName) const override;
};

// Removes every value named AName of AContainer, then appends AValue under
// it; AValue already held there stays where it is instead.
void ReplaceNestedContainer(TDataContainerBase& AContainer, const QString& AName,
    std::unique_ptr<TDataContainerBase> AValue);

}  // namespace tb
