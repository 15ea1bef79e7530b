/*
 * Imports eBay orders into the shop. CreateOrUpdateOrders walks the root and passes each order to
 * CreateOrUpdateOrder, which first searches for a shop order with the same eBay ID. One that is
 * found only has its status updated. Otherwise CheckOrderItems maps the rows to products, the two
 * Fill functions build the order and customer records, and CreateShopOrder writes them. One
 * product list and one error text are shared by all orders of a run, and each outcome goes into
 * the caller's result set.
 */
#include "plugins/EbayOrderManager.h"

#include "addondata/DataContainerEbayOrder.h"
#include "addondata/DataContainerRoot.h"
#include "addondata/ResultSetDataContainer.h"
#include "foundation/LogFacade.h"
#include "model/OCConnectionInfo.h"
#include "model/ShopText.h"
#include "shopmodel/ModelCaptions.h"
#include "shopmodel/ModelGetDataSetting.h"

namespace tb {

// Scans the text once and copies arguments in whole, so a "%s" inside an argument is not replaced
// in its turn. "%d" and "%s" are treated alike and taken by position: "ID %d: %s" with {"12",
// "done"} gives "ID 12: done". Surplus arguments are dropped, and any other use of "%" is copied
// as it stands.
QString FormatPluginText(const QString& AName, const QString& ADefault, const QStringList& AArgs)
{
    const QString format = AddonText(AName, ADefault);
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'%' && i + 1 < format.size()
            && (format.at(i + 1) == u'd' || format.at(i + 1) == u's')) {
            // A text with more placeholders than arguments gets empty strings for the rest, so a
            // changed add-on text cannot read past the list.
            result += next < AArgs.size() ? AArgs.at(next) : QString();
            ++next;
            // Steps over the placeholder's letter, which would otherwise be copied into the
            // result.
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}

namespace {

QString ebayAddError(const QString& AEbayId, const QString& AReason)
{
    return FormatPluginText(QStringLiteral("cvEbayOrderAddError"),
        QStringLiteral("Unable to add order: eBay order ID %s. %s"), {AEbayId, AReason});
}

}  // namespace

TOrderRec TEbayOrderManager::FillOrderRec(TDataContainerEbayOrder& AOrder)
{
    TOrderRec r;
    r.Status = AOrder.OrderStatusCode();
    r.PaymentMethod = AOrder.PaymentMethodCode();
    r.ShipmentMethod = AOrder.ShipmentMethodCode();
    r.AdjustmentAmount = AOrder.AdjustmentAmount();
    r.Paid = AOrder.AmountPaid();
    r.Saved = AOrder.AmountSaved();
    r.SubTotal = AOrder.Subtotal();
    r.Total = AOrder.Total();
    r.Comment = AOrder.BuyerCheckoutMessage();
    r.DateCreated = AOrder.CreatedTime();
    r.DatePaid = AOrder.PaidTime();
    r.DateShipped = AOrder.ShippedTime();
    r.RefundStatus = AOrder.RefundStatus();
    r.RefundAmount = AOrder.RefundAmount();
    // The column name travels with the ID. It is the same EbayIDFieldName that CreateOrUpdateOrder
    // checks and searches, so the two places must keep using one source.
    r.AddonField = {AOrder.EbayIDFieldName(), AOrder.EbayID()};
    r.TaxAmount = AOrder.TaxAmount();
    r.TaxPercent = AOrder.TaxPercent();
    r.ShippingCost = AOrder.ShippingCost();
    r.Currency = AOrder.Currency();
    return r;
}

TCustomerRec TEbayOrderManager::FillCustomerRec(TDataContainerEbayOrder& AOrder)
{
    // A value of that name that is no address reads as an empty one.
    TShippingAddress empty;
    // The reference binds to the local address when the order has none. That local lives to the
    // end of the function, so the reads below need no null checks.
    TShippingAddress* held = AOrder.ShippingAddress();
    TShippingAddress& address = held != nullptr ? *held : empty;
    TCustomerRec r;
    r.Email = AOrder.BuyerEmail();
    r.DisplayName = address.FirstName() + u' ' + address.LastName();
    r.Firstname = address.FirstName();
    r.Lastname = address.LastName();
    r.Street = address.Street1();
    r.Street2 = address.Street2();
    r.City = address.CityName();
    r.State = address.StateOrProvince();
    r.Country = address.CountryCode();
    r.Postcode = address.PostalCode();
    r.Phone = address.Phone();
    r.Phone2 = address.Phone2();
    r.Company = address.CompanyName();
    r.AddonID = AOrder.BuyerUserID();
    return r;
}

// Works in two passes: the first finds a product for each row, the second compares stock, which
// needs the totals of all rows. AProducts holds the mapped rows even when others failed, so a
// caller must look at AError before using the list.
void TEbayOrderManager::CheckOrderItems(
    TDataContainerEbayOrder& AOrder, QList<TOrderedProdRec>& AProducts, QString& AError)
{
    // The list and the text serve every order of a run: each starts empty.
    AProducts.clear();
    AError.clear();
    const QString language = QString::number(ci().CurrentLanguageId(1));
    // When this setting is "1", no row counts as short of stock, whatever the quantities are.
    const bool sellsBeyondStock =
        TOCCartSettings(&ci()).StoreSettingValue(QStringLiteral("config_stock_checkout")).trimmed()
        == u"1";
    QStringList unmapped;
    QStringList shortOfStock;
    // Both lists are appended to at the end of the same pass and skipped together by each
    // continue, so index i means the same row in both.
    QList<QString> shownRows;  // beside AProducts
    TOrderItems* items = AOrder.OrderItems();
    for (int i = 0; items != nullptr && i < items->Count(); ++i) {
        TOrderItem* item = items->OrderItem(i);
        if (item == nullptr)
            continue;
        QString sku = item->ItemSKU().trimmed();
        // A variation's SKU wins over the item's: "TS" with variation "TS-RED" is looked up as
        // "TS-RED". A blank variation SKU leaves "TS" in place.
        if (TOrderItemVariation* variation = item->Variation();
            variation != nullptr && !variation->SKU().trimmed().isEmpty())
            sku = variation->SKU().trimmed();
        // A row without any SKU is named by its title, so that the error text still tells which
        // item is meant.
        const QString shown = sku.isEmpty() ? item->ItemTitle() : sku;
        QList<QVariantList> rows;
        for (const QString& column : {QStringLiteral("sku"), QStringLiteral("model")}) {
            // A blank SKU must not reach the query, where it would match a product whose own
            // column is blank. The row then counts as unmapped.
            if (sku.isEmpty())
                break;
            // The column name is put in as text because an identifier cannot be bound; it comes
            // from the fixed pair above, while the SKU itself is bound. If several products share
            // the value, the lowest product_id is taken. The left join keeps a product that has no
            // description in the current language.
            rows = Rows(QStringLiteral("SELECT p.product_id, pd.name, p.model, p.quantity, "
                                       "p.subtract, p.tax_class_id FROM /*PREFIX*/product p "
                                       "LEFT JOIN /*PREFIX*/product_description pd ON "
                                       "pd.product_id = p.product_id AND pd.language_id = "
                                       ":language WHERE p.%1 = :sku ORDER BY p.product_id LIMIT 1")
                            .arg(column),
                {{QStringLiteral("language"), language},
                    {QStringLiteral("sku"), EscapeShopText(sku)}});
            // A match on sku ends the search, so model is tried only when sku found nothing.
            if (!rows.isEmpty())
                break;
        }
        if (rows.isEmpty()) {
            unmapped.append(shown);
            continue;
        }
        const QVariantList& row = rows.first();
        TOrderedProdRec product;
        product.IdProd = row.value(0).toInt();
        product.Name = row.value(1).toString();
        product.Model = row.value(2).toString();
        product.QtyAvail = row.value(3).toInt();
        product.IsManageStock = row.value(4).toInt() != 0;
        product.TaxClassId = row.value(5).toInt();
        product.SKU = sku;
        // A quantity of 0 or less counts as 1, while 3 stays 3.
        product.QtySold = std::max(item->QuantityPurchased(), 1);
        product.UnitPrice = item->TransactionPrice();
        product.AddonID = item->ItemID();
        AProducts.append(product);
        shownRows.append(shown);
    }
    // Two rows of one product draw on one stock: their sum must fit.
    QHash<int, int> sold;
    // Example: two rows of product 7 with 2 and 3 sold add up to 5. With 4 in stock both rows are
    // short, though each would fit alone.
    for (const TOrderedProdRec& product : std::as_const(AProducts))
        sold[product.IdProd] += product.QtySold;
    for (qsizetype i = 0; i < AProducts.size(); ++i) {
        const TOrderedProdRec& product = AProducts.at(i);
        // Products that do not manage stock are passed over. The last condition names an item once
        // even if it stands in several rows.
        if (product.IsManageStock && !sellsBeyondStock
            && product.QtyAvail < sold.value(product.IdProd)
            && !shortOfStock.contains(shownRows.at(i)))
            shortOfStock.append(shownRows.at(i));
    }
    QStringList errors;
    if (!unmapped.isEmpty())
        errors.append(FormatPluginText(QStringLiteral("cvEBayUnmappedItems"),
            QStringLiteral("The following eBay items can not be found in database: %s"),
            {unmapped.join(QStringLiteral(", "))}));
    if (!shortOfStock.isEmpty())
        errors.append(FormatPluginText(QStringLiteral("cvEBayNotEnoughtStock"),
            QStringLiteral("The following eBay items have not enough stock available: %s"),
            {shortOfStock.join(QStringLiteral(", "))}));
    // With no errors the join gives an empty string, which the caller takes as success.
    AError = errors.join(u' ');
}

// Each path that returns adds exactly one result. The column is checked first because the steps
// after it work on that column.
void TEbayOrderManager::CreateOrUpdateOrder(TDataContainerEbayOrder& AOrder,
    QList<TOrderedProdRec>& AProducts, QString& AError, TResultSetDataContainer& AResults)
{
    const QString ebayId = AOrder.EbayID().trimmed();
    const QString field = AOrder.EbayIDFieldName();
    if (!OrderColumnExists(field)) {
        AResults.AddResult(ebayId, TResultStatus::rsError,
            ebayAddError(
                ebayId, QStringLiteral("The order table has no column \"%1\".").arg(field)));
        return;
    }
    // An ID the column cannot keep would never be found again: the order
    // would be made anew on each run.
    if (const QString refusal = AddonIdRefusal(field, ebayId); !refusal.isEmpty()) {
        AResults.AddResult(ebayId, TResultStatus::rsError, ebayAddError(ebayId, refusal));
        return;
    }
    // The search comes before the rows are checked, so a known order still gets its new status
    // when its products have since been removed or sold out.
    const int existing = FindOrderIdByAddonField(field, ebayId);
    if (existing > 0) {
        const QString id = QString::number(existing);
        // A false return is reported as skipped, not as an error. That result carries no ID of its
        // own; the shop's order ID stands in its text.
        if (UpdateOrderStatus(existing, AOrder.OrderStatusCode()))
            AResults.AddResult(id, TResultStatus::rsModifed,
                FormatPluginText(QStringLiteral("cvOrderStatusUpdated"),
                    QStringLiteral("Order status updated: ID %d"), {id}));
        else
            AResults.AddResult(QString(), TResultStatus::rsSkipped,
                FormatPluginText(QStringLiteral("cvOrderStatusNotUpdated"),
                    QStringLiteral("Skipped - order already exists and has the same status: ID %d"),
                    {id}));
        return;
    }
    // CheckOrderItems would return no products and no error for such an order, and an order
    // without products would then be created.
    if (const TOrderItems* items = AOrder.OrderItems(); items == nullptr || items->Count() == 0) {
        AResults.AddResult(ebayId, TResultStatus::rsError,
            ebayAddError(ebayId,
                AddonText(QStringLiteral("cvOrderAddErrorNoProd"),
                    QStringLiteral("Order has no products!"))));
        return;
    }
    CheckOrderItems(AOrder, AProducts, AError);
    // One unknown or short row refuses the whole order; nothing is written for the rows that did
    // map.
    if (!AError.isEmpty()) {
        AResults.AddResult(ebayId, TResultStatus::rsError, ebayAddError(ebayId, AError));
        return;
    }
    const int created = CreateShopOrder(FillOrderRec(AOrder), FillCustomerRec(AOrder), AProducts);
    // Only a positive number is a new order's ID. Anything else is a failure whose cause is left
    // to the log.
    if (created > 0) {
        const QString id = QString::number(created);
        AResults.AddResult(id, TResultStatus::rsAdded,
            FormatPluginText(
                QStringLiteral("cvOrderAdded"), QStringLiteral("Order was created: ID %d"), {id}));
    } else {
        AResults.AddResult(ebayId, TResultStatus::rsError,
            ebayAddError(ebayId,
                AddonText(QStringLiteral("cvCheckLogForDetails"),
                    QStringLiteral("Please check log file for details."))));
    }
}

void TEbayOrderManager::CreateOrUpdateOrders(
    TDataContainerRoot& AOrdersContainer, TResultSetDataContainer& AResultContainer)
{
    // An order that throws may leave these half filled. That does no harm, as CheckOrderItems
    // clears both before the next use.
    QList<TOrderedProdRec> products;
    QString error;
    for (int i = 0; i < AOrdersContainer.Count(); ++i) {
        TDataContainerEbayOrder* order = AOrdersContainer.GetElementIdxAsEbayOrder(i);
        if (order == nullptr)
            continue;  // a value that is no container
        // Each order on its own: an error stays with it.
        try {
            CreateOrUpdateOrder(*order, products, error, AResultContainer);
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TEbayOrderManager.CreateOrUpdateOrders"));
            AResultContainer.AddResult(order->EbayID(), TResultStatus::rsError,
                ebayAddError(order->EbayID(), ExceptionText(e)));
        }
    }
}

}  // namespace tb
