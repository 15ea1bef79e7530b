/*
 * Builds the nested parts of an order, its address and its rows, through factories that the
 * marketplace class supplies. The base methods create and look up these parts as base types, and
 * the Amazon methods narrow the result. NewNested uses the same factories as the accessors, so a
 * part made by key and a part made on first read have the same class.
 */
#include "addondata/DataContainerOrderBase.h"

#include "addondata/DataContainerEbayOrder.h"

namespace tb {

// Each use names a class, its base and the property list that also declares its accessors, so key
// types and accessors change together.
TB_DC_KEY_TYPES(
    TDcShippingAddressBase, TTypedDataContainer, TB_DC_ADDRESS_PROPERTIES(TB_DC_KEY_TYPE))
TB_DC_KEY_TYPES(TDcOrderItem, TTypedDataContainer, TB_DC_ORDER_ITEM_READERS(TB_DC_KEY_TYPE))
TB_DC_KEY_TYPES(TDcOrder, TTypedDataContainer,
    TB_DC_ORDER_VIRTUAL_PROPERTIES(TB_DC_KEY_TYPE) TB_DC_ORDER_PROPERTIES(TB_DC_KEY_TYPE))
TB_DC_KEY_TYPES(
    TDcAmazonOrderItem, TDcOrderItem, TB_DC_AMAZON_ORDER_ITEM_PROPERTIES(TB_DC_KEY_TYPE))
TB_DC_KEY_TYPES(
    TDcAmazonShippingAddress, TDcShippingAddressBase, TB_DC_KEY_TYPE(String, Name, "Name"))
TB_DC_KEY_TYPES(TDataContainerAmazonOrder, TDcOrder, TB_DC_AMAZON_ORDER_PROPERTIES(TB_DC_KEY_TYPE))

TDcOrderItem* TDcOrderItems::OrderItem(int AIndex)
{
    return static_cast<TDcOrderItem*>(
        TypedContainerAt(AIndex, OrderItemClass(), &IsOfClass<TDcOrderItem>));
}

TDcOrderItem* TDcOrderItems::AddRow(const QString& AName)
{
    std::unique_ptr<TDataContainerBase> row = OrderItemClass()();
    // Taken before the move, while row still owns the object. The cast is unchecked, so
    // OrderItemClass must make descendants of TDcOrderItem.
    auto* result = static_cast<TDcOrderItem*>(row.get());
    AddValueAsContainer(AName, std::move(row));
    return result;
}

TDcOrderItem* TDcOrderItems::AddOrderItem()
{
    return AddRow(QStringLiteral("Item"));
}

std::unique_ptr<TDataContainerBase> TDcOrderItems::NewNested(const QString& AName) const
{
    // Both names make a row, because the base list adds under "Item" and the Amazon list under
    // "OrderItem".
    if (AName == u"Item" || AName == u"OrderItem")
        return OrderItemClass()();
    return TTypedDataContainer::NewNested(AName);
}

TDcShippingAddressBase* TDcOrder::ShippingAddress()
{
    const QString key = QStringLiteral("ShippingAddress");
    // Added before the lookup below, so IndexByName finds the key even on a new order.
    if (!ValueExists(key))
        AddValueAsContainer(key, ShippingAddressClass()());
    return static_cast<TDcShippingAddressBase*>(TypedContainerAt(
        IndexByName(key), ShippingAddressClass(), &IsOfClass<TDcShippingAddressBase>));
}

void TDcOrder::SetShippingAddress(std::unique_ptr<TDcShippingAddressBase> AValue)
{
    ReplaceNestedContainer(*this, QStringLiteral("ShippingAddress"), std::move(AValue));
}

TDcOrderItems* TDcOrder::ProductItems()
{
    return static_cast<TDcOrderItems*>(
        LazyContainer(QStringLiteral("Items"), OrderItemsClass(), &IsOfClass<TDcOrderItems>));
}

std::unique_ptr<TDataContainerBase> TDcOrder::NewNested(const QString& AName) const
{
    if (AName == u"ShippingAddress")
        return ShippingAddressClass()();
    if (AName == u"Items")
        return OrderItemsClass()();
    return TTypedDataContainer::NewNested(AName);
}

TDcAmazonOrderItem* TDcAmazonOrderItems::OrderItem(int AIndex)
{
    // Null, instead of a wrongly typed pointer, when the row is a TDcOrderItem of another class.
    return dynamic_cast<TDcAmazonOrderItem*>(TDcOrderItems::OrderItem(AIndex));
}

TDcAmazonOrderItem* TDcAmazonOrderItems::AddOrderItem()
{
    return static_cast<TDcAmazonOrderItem*>(AddRow(QStringLiteral("OrderItem")));
}

TDcAmazonShippingAddress* TDataContainerAmazonOrder::ShippingAddress()
{
    // The qualified call keeps this override from calling itself.
    return dynamic_cast<TDcAmazonShippingAddress*>(TDcOrder::ShippingAddress());
}

TDcAmazonOrderItems* TDataContainerAmazonOrder::OrderItems()
{
    return dynamic_cast<TDcAmazonOrderItems*>(ProductItems());
}

}  // namespace tb
