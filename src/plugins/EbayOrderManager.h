#pragma once
// The eBay order manager: each order of a root of eBay orders becomes a
// shop order, or, when the shop knows its marketplace ID already, gets its
// status updated; one result per order. An ID is compared trimmed; one that
// is empty or longer than its column is refused, as the order could never
// be found again. Each order runs on its own: an
// error gives that order an rsError result and the next one follows.
// Thread: main thread (the shop connection's).

#include "plugins/PluginOrderManager.h"

namespace tb {

class TDataContainerEbayOrder;

class TEbayOrderManager : public TPluginOrderManager {
public:
    using TPluginOrderManager::TPluginOrderManager;

    QString GetTaxTitle() const override { return QStringLiteral("EbayTax"); }
    QString ClassName() const override { return QStringLiteral("TEbayOrderManager"); }
    void CreateOrUpdateOrders(
        TDataContainerRoot& AOrdersContainer, TResultSetDataContainer& AResultContainer) override;

    // Clears both, then maps each row to a shop product (its SKU, or its
    // variation's, against the product's sku, then its model) with enough
    // stock for all the rows of that product together; AError names the
    // rows that are unknown or short of stock. An order without a row list
    // (or with a text in its place) has no rows.
    void CheckOrderItems(
        TDataContainerEbayOrder& AOrder, QList<TOrderedProdRec>& AProducts, QString& AError);
    static TOrderRec FillOrderRec(TDataContainerEbayOrder& AOrder);
    static TCustomerRec FillCustomerRec(TDataContainerEbayOrder& AOrder);

private:
    // One order's result.
    void CreateOrUpdateOrder(TDataContainerEbayOrder& AOrder, QList<TOrderedProdRec>& AProducts,
        QString& AError, TResultSetDataContainer& AResults);
};

// An add-on text (shopmodel/ModelCaptions.h) with its "%d" and "%s" replaced by the arguments in
// turn.
QString FormatPluginText(const QString& AName, const QString& ADefault, const QStringList& AArgs);

}  // namespace tb
