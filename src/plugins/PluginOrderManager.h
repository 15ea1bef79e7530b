#pragma once
// The marketplace-independent part of turning marketplace orders into shop
// orders: the records the shop-side steps take (the order, the buyer, the
// ordered products) and the steps themselves. A marketplace order carries
// its marketplace ID in a column of the shop's order table that the add-on
// created (its name comes with the order); a known order only gets its
// status updated, a new one is written through the order edit model as
// the storefront writes it (ids by AUTO_INCREMENT, stock taken relatively,
// amounts in the shop's default currency), with its customer found by
// e-mail or created. Stock follows the shop's own rule: it is taken when an
// order enters the shop's processing and complete statuses and given back
// when it leaves them.
//
// Every value from the marketplace reaches SQL as a bound parameter; texts
// are cut to their column's length in the shop's stored (HTML-escaped)
// form. Thread: main thread (the shop connection's).

#include "addondata/TypedDataContainer.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>

namespace tb {

class TDataContainerRoot;
class TOCConnectionInfo;
class TResultSetDataContainer;

struct TNameAndValue {
    QString Name;
    QString Value;
};

struct TOrderRec {
    QString Status;
    QString PaymentMethod;
    QString ShipmentMethod;
    double AdjustmentAmount = 0;
    double Paid = 0;
    double Saved = 0;
    double SubTotal = 0;
    double Total = 0;
    QString Comment;
    TDateTime DateCreated = 0;
    TDateTime DatePaid = 0;
    TDateTime DateShipped = 0;
    QString RefundStatus;
    double RefundAmount = 0;
    TNameAndValue AddonField;  // the marketplace ID's column and value
    double TaxAmount = 0;
    double TaxPercent = 0;
    double ShippingCost = 0;
    QString Currency;  // beside the contract's fields: the order's currency code

    // TaxPercent when above 0; else TaxAmount / SubTotal × 100 when both
    // are above 0; else 0.
    double GetTaxRate() const;
};

struct TCustomerRec {
    QString Email;
    QString DisplayName;
    QString Firstname;
    QString Lastname;
    QString Street;
    QString Street2;
    QString City;
    QString State;
    QString Country;  // the ISO code
    QString Postcode;
    QString Phone;
    QString Phone2;
    QString Company;
    QString AddonID;
};

struct TOrderedProdRec {
    int IdProd = -1;
    QString Name;  // the shop's stored form
    QString SKU;
    int QtySold = 1;
    int QtyAvail = -1;
    double UnitPrice = -1.0;
    bool IsManageStock = false;
    int IdVariation = 0;
    int QtyAvailVariat = -1;
    bool IsManageStockVariat = false;
    QString TaxClassVariat;
    QString AddonID;
    // Beside the contract's fields: what the order line copies.
    QString Model;  // stored form
    int TaxClassId = 0;
};

class TPluginOrderManager {
public:
    explicit TPluginOrderManager(TOCConnectionInfo& ACi);
    virtual ~TPluginOrderManager();
    TPluginOrderManager(const TPluginOrderManager&) = delete;
    TPluginOrderManager& operator=(const TPluginOrderManager&) = delete;

    // The marketplace's name of its tax (the title of the order's tax row).
    virtual QString GetTaxTitle() const = 0;
    // The base does nothing.
    virtual void CreateOrUpdateOrders(
        TDataContainerRoot& AOrdersContainer, TResultSetDataContainer& AResultContainer);

    TOCConnectionInfo& ci() const { return Fci; }
    bool HAssigned() const { return true; }
    // "<class>.<method>: <message>" to the debugger output.
    void HLog(const QString& AMsg, const QString& AMethodName) const;
    virtual QString ClassName() const { return QStringLiteral("TPluginOrderManager"); }

    // Whether the order table has that column (the marketplace ID's).
    bool OrderColumnExists(const QString& AFieldName);
    // The shop order that carries the marketplace ID (trimmed, as it is
    // written) in that column; 0 when none. Throws EInvalidArgument for a
    // column the order table lacks.
    int FindOrderIdByAddonField(const QString& AFieldName, const QString& AValue);
    // Why the marketplace ID cannot be kept in that column of the order
    // table (empty, or longer than the column); empty when it can.
    QString AddonIdRefusal(const QString& AFieldName, const QString& AValue);
    // The shop status the marketplace status code stands for: the status
    // named so in the current language (letter case ignored), else the one
    // named by the code's entry of MarketplaceStatusNames; 0 when none.
    int ShopStatusOfCode(const QString& AStatusCode);
    // Sets the order to the status the code stands for and adds a history
    // row; false when the code stands for none or the order has it already.
    // An order that enters the statuses that hold stock gives its stock,
    // one that leaves them gets it back. Throws what the statements throw.
    bool UpdateOrderStatus(int AOrderId, const QString& AStatusCode);
    // The new order's ID; 0 when it was not written (the cause logged).
    int CreateShopOrder(const TOrderRec& AOrder, const TCustomerRec& ACustomer,
        const QList<TOrderedProdRec>& AProducts);

    // The shop status names of the marketplace's status codes (eBay's:
    // "Active" "Pending", "Completed" "Complete", "Cancelled" "Canceled",
    // "Shipped" "Shipped", "InProcess" "Processing", "CancelPending"
    // "Pending").
    static const QHash<QString, QString>& MarketplaceStatusNames();

    // Whether an order of that status holds its products' stock: a status
    // among the shop's processing and complete statuses. A shop without
    // those settings takes stock with every new order and never gives it
    // back.
    bool StatusHoldsStock(int AStatusId);

protected:
    // The text in the shop's stored form, cut (as typed) to fit the column.
    QString StoredText(const QString& ATable, const QString& AColumn, const QString& AText);
    // A typed text cut so that its stored form fits the column.
    QString TypedTextFitting(const QString& ATable, const QString& AColumn, const QString& AText);
    int ColumnLength(const QString& ATable, const QString& AColumn);
    // The rows of a statement with bound parameters.
    QList<QVariantList> Rows(const QString& ASql, const QVariantMap& AParams);

private:
    // The customer of the e-mail, else a new one; 0 for a buyer without one.
    int FindOrCreateCustomer(const TCustomerRec& ACustomer, int& AGroupId);
    // The statuses that hold stock, read once; empty when the shop has no
    // such settings.
    const std::optional<QSet<int>>& StockStatuses();
    // Each line's product (and option values) given back (ASign 1) or
    // taken (ASign -1) where the product subtracts stock.
    void MoveOrderStock(int AOrderId, int ASign);

    TOCConnectionInfo& Fci;
    QHash<QString, QHash<QString, int>> FColumnLengths;  // by table, of the text columns
    std::optional<std::optional<QSet<int>>> FStockStatuses;  // read on first use
};

}  // namespace tb
