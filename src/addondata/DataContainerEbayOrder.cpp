/*
 * Supplies the key types of the order containers and builds their nested containers by name. Each
 * NewNested override answers for the names its class knows and passes the rest to the base.
 * ShippingAddress() and AddOrderItem() add to the tree and hand out plain pointers, while
 * ownership stays with the tree.
 */
#include "addondata/DataContainerEbayOrder.h"

namespace tb {

TB_DC_KEY_TYPES(
    TShippingAddress, TTypedDataContainer, TB_SHIPPING_ADDRESS_PROPERTIES(TB_DC_KEY_TYPE))
TB_DC_KEY_TYPES(TOrderItemVariation, TTypedDataContainer, TB_DC_KEY_TYPE(String, SKU, "SKU"))
TB_DC_KEY_TYPES(TOrderItem, TTypedDataContainer, TB_ORDER_ITEM_PROPERTIES(TB_DC_KEY_TYPE))
TB_DC_KEY_TYPES(
    TDataContainerEbayOrder, TTypedDataContainer, TB_EBAY_ORDER_PROPERTIES(TB_DC_KEY_TYPE))

void ReplaceNestedContainer(TDataContainerBase& AContainer, const QString& AName,
    std::unique_ptr<TDataContainerBase> AValue)
{
    // Compared by pointer, not content. Without this check DeleteByName would free the very object
    // AValue points to, and it would then be appended and freed again.
    for (int i = 0; i < AContainer.Count(); ++i)
        if (AContainer.Items(i).FName == AName
            && AContainer.GetValueAsContainerIdx(i) == AValue.get()) {
            // The caller handed back what the container owns: keep it.
            (void)AValue.release();
            return;
        }
    // With five values, two of them named AName, three remain and AValue becomes the one at index
    // 3, so its position can change.
    AContainer.DeleteByName(AName);
    AContainer.AddValueAsContainer(AName, std::move(AValue));
}

std::unique_ptr<TDataContainerBase> TOrderItemVariation::NewNested(const QString& AName) const
{
    if (AName == u"Specifics")
        return std::make_unique<TVariationSpecifics>();
    return TTypedDataContainer::NewNested(AName);
}

TOrderItemVariation* TOrderItem::Variation()
{
    const int index = IndexByName(QStringLiteral("Variation"));
    return index < 0 ? nullptr : TypedAt<TOrderItemVariation>(index);
}

std::unique_ptr<TDataContainerBase> TOrderItem::NewNested(const QString& AName) const
{
    if (AName == u"Variation")
        return std::make_unique<TOrderItemVariation>();
    return TTypedDataContainer::NewNested(AName);
}

TOrderItem* TOrderItems::AddOrderItem()
{
    // The pointer is taken before the move empties item. It stays good as more rows are added,
    // since the list holds containers by unique_ptr.
    auto item = std::make_unique<TOrderItem>();
    TOrderItem* result = item.get();
    AddValueAsContainer(QStringLiteral("OrderItem"), std::move(item));
    return result;
}

std::unique_ptr<TDataContainerBase> TOrderItems::NewNested(const QString& AName) const
{
    if (AName == u"OrderItem")
        return std::make_unique<TOrderItem>();
    return TTypedDataContainer::NewNested(AName);
}

TShippingAddress* TDataContainerEbayOrder::ShippingAddress()
{
    const QString key = QStringLiteral("ShippingAddress");
    // A value already under this name is kept, whatever its type.
    if (!ValueExists(key))
        AddValueAsContainer(key, std::make_unique<TShippingAddress>());
    return TypedAt<TShippingAddress>(IndexByName(key));
}

void TDataContainerEbayOrder::SetShippingAddress(std::unique_ptr<TShippingAddress> AValue)
{
    ReplaceNestedContainer(*this, QStringLiteral("ShippingAddress"), std::move(AValue));
}

std::unique_ptr<TDataContainerBase> TDataContainerEbayOrder::NewNested(const QString& AName) const
{
    if (AName == u"ShippingAddress")
        return std::make_unique<TShippingAddress>();
    if (AName == u"OrderItems")
        return std::make_unique<TOrderItems>();
    return TTypedDataContainer::NewNested(AName);
}

}  // namespace tb
