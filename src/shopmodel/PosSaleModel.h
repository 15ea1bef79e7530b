#pragma once
// TPosSaleModel: the shop side of the point of sale. It holds one sale
// being rung up at the counter (its lines, the chosen customer with the
// address book, delivery, payment and status) and turns it into one shop
// order as the storefront's checkout writes it.
//
// Prices: a line starts at the product's own price; for the chosen
// customer's group a valid special (lowest priority, then lowest price)
// replaces it, else the quantity discount with the largest minimum
// quantity not above the line's quantity (then lowest priority, then
// lowest price). Without a customer there are no specials, discounts or
// taxes. Taxes are the shop's rules for the customer's group on the unit
// price with its option effect; the shipping cost is taxed by the
// delivery method's tax class, as the shop adds it to the totals.
//
// Writing (CreateOrder) needs the right to modify orders. The order row
// goes first with status 0 (an order the shop's admin does not list),
// then the lines with their options and the total rows; the chosen status
// is set last. Ids are the server's (LAST_INSERT_ID), stock is taken
// relatively (quantity = quantity - n), for the products and option values
// the shop subtracts stock of, and only once every row is in, so a
// storefront sale meanwhile is neither overwritten nor numbered twice.
// When a statement fails, what was written is deleted again, no stock is
// taken and the result says why; CreateOrder never throws.
//
// Texts the model hands out are as typed (the shop's HTML escaping
// undone); texts it writes are in the shop's stored form. Search texts
// reach SQL only as escaped literals. No widgets, no dialogs.
// Thread: main thread (the delivery and payment titles arrive through its
// events).

#include "model/ConnectionInfoComponent.h"
#include "shopmodel/OrderTypes.h"
#include "shopmodel/ProductSearch.h"
#include "shopmodel/ShippingPayment.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace tb {

class TDataOperator;
class TOcProductOptionsInfo;
class TShopTaxRules;
struct TTaxAddress;
struct TTaxAddresses;

// One line of the sale. Money per unit unless said otherwise, in the
// store's default currency.
struct TPosLine {
    int ProductId = 0;
    QString Name;  // as typed
    QString Model;  // as typed
    int Quantity = 1;  // at least 1
    double Price = 0;  // without tax and without option effects
    double PriceInclTax = 0;  // price + option effect + unit tax
    double OriginalPrice = 0;  // the product's own price as found
    int Points = 0;  // reward points of one unit for the customer's group
    int TaxClassId = 0;
    double OptionEffect = 0;  // of the last recalculation
    double Tax = 0;  // of the whole line
    double TotalPrice = 0;  // (price + option effect) × quantity + line tax
    int InStockOrigin = 0;  // stock when the product was added
    int InStock = 0;  // stock left after this line, not below 0
    int StockStatusId = 0;
    QString Image;  // the product's image path below "image/"
    QString ImageUrl;  // the store's address of the image; empty without one
    bool PriceFormedManually = false;  // the user set the price
    bool PriceWTFormedManually = false;  // the user set the price with tax
    // (price with tax - unit price) × 100 / unit price; 0 for a price of 0.
    double TaxRate = 0;
};

// The winning special or quantity discount of a product.
struct TPriceValue {
    double Price = 0;
    int Priority = 0;
    bool IsSpecial = false;
    int Quantity = -1;  // -1 for a special, the discount's minimum quantity
};

enum class TPosAddOutcome {
    Added,  // a new line
    QuantityRaised,  // the product's line got one unit more
    Disabled,  // the product's status is off: no line
    NotAvailable,  // no stock and the shop sells nothing beyond stock: no line
    NotFound,  // no product matched
    Failed  // a read failed (logged)
};

struct TPosAddResult {
    TPosAddOutcome Outcome = TPosAddOutcome::Failed;
    int LineIndex = -1;  // the line added or raised
    QString ProductName;  // as typed; for the notices
    // QuantityRaised: the line already held the whole stock and the shop
    // sells nothing beyond stock, so it kept its quantity.
    bool QuantityCut = false;
    bool Added() const
    {
        return Outcome == TPosAddOutcome::Added || Outcome == TPosAddOutcome::QuantityRaised;
    }
};

// A quantity set on a line.
struct TPosQuantityResult {
    int Quantity = 1;  // the quantity the line holds now
    // The wanted quantity was above the stock and the shop sells nothing
    // beyond stock: the line holds the stock instead.
    bool NotAvailable = false;
};

// One row of the customer search.
struct TPosCustomerRow {
    int CustomerId = 0;
    QString CustomerName;  // "First Last (e-mail)", as typed
    QString Email;
    int CustomerGroupId = 0;
    int AddressId = 0;  // the customer's default address
};

// The chosen customer's `customer` row (texts in the stored form, as the
// order copies them).
struct TPosCustomer {
    int CustomerId = -1;
    int CustomerGroupId = 0;
    QString Firstname;
    QString Lastname;
    QString Email;
    QString Telephone;
    QString Fax;
};

// One address of the chosen customer's address book (texts in the stored
// form; Country and Zone are the names, empty when unknown).
struct TPosAddress {
    int AddressId = 0;
    QString Firstname;
    QString Lastname;
    QString Company;
    QString CompanyId;  // 1.5.3 to 1.5.6 only
    QString TaxId;  // 1.5.3 to 1.5.6 only
    QString Address1;
    QString Address2;
    QString City;
    QString Postcode;
    QString Country;
    int CountryId = 0;
    QString Zone;
    int ZoneId = 0;
    // "First Last" as typed, and the address in one line as typed:
    // "First Last, Country, Zone, City, Address 1, Postcode".
    QString CustomerName;
    QString DisplayText;
};

struct TPosOrderStatus {
    int OrderStatusId = 0;
    QString Name;  // as typed
};

struct TPosShippingMethod {
    int Index = 0;
    QString Code;  // "flat"
    QString Name;
    double Cost = 0;  // the method's setting "<code>_cost", read with "."
};

struct TPosPaymentMethod {
    int Index = 0;
    QString Code;
    QString Name;
};

// The first required option of the sale without a value.
struct TPosMissingOption {
    int LineIndex = -1;
    int ProductOptionId = 0;
    QString OptionName;
};

// A customer or an address entered at the counter, as typed.
struct TPosNewAddress {
    QString Firstname;
    QString Lastname;
    QString Company;
    QString Address1;
    QString Address2;
    QString City;
    QString Postcode;
    int CountryId = 0;
    int ZoneId = 0;
};

struct TPosNewCustomer {
    QString Firstname;
    QString Lastname;
    QString Email;
    QString Telephone;
    int CustomerGroupId = 0;  // 0: the shop's default group
    std::optional<TPosNewAddress> Address;  // becomes the default address
};

// A row written: its id, or 0 and the user's text why not.
struct TPosWriteResult {
    int Id = 0;
    QString Reason;
    bool Ok() const { return Id > 0; }
};

enum class TPosCreateStatus {
    Created,
    NoRight,  // the user may not modify orders
    Busy,  // an order of this model is being written
    NoCustomer,
    NoShippingAddress,
    NoPaymentAddress,
    NoLines,
    NoOrderStatus,
    NoPaymentMethod,
    NoShippingMethod,
    MissingOption,  // Missing says which
    UnknownCurrency,  // no currency of value 1 and no default currency
    WriteFailed  // a statement failed; nothing of the order is left
};

struct TPosCreateResult {
    TPosCreateStatus Status = TPosCreateStatus::WriteFailed;
    int OrderId = 0;  // the new order's id when created
    QString Reason;  // the user's text when not created
    std::optional<TPosMissingOption> Missing;
    // The order was written but taking a stock amount failed (logged).
    QStringList StockErrors;
    bool Created() const { return Status == TPosCreateStatus::Created; }
};

struct TPosSaleModelOptions {
    TShippingPaymentOptions ShippingPayment;
    // The day the specials and discounts are valid on; invalid: today.
    QDate Today;
};

class TPosSaleModel : public TOCComponent {
public:
    // Reads the store settings, the order statuses of the shop language and
    // the currency of value 1, and starts reading the delivery and payment
    // methods. AOwner hands the shop connection information down. Throws
    // what the reads throw.
    explicit TPosSaleModel(QObject* AOwner, TPosSaleModelOptions AOptions = {});
    ~TPosSaleModel() override;

    // --- the shop --------------------------------------------------------------------
    // The shop sells beyond stock (config_stock_checkout is 1).
    bool StockCheckout() const { return FStockCheckout; }
    // The store's address; -1 when not set.
    int StoreCountry() const { return FStoreCountry; }
    int StoreZone() const { return FStoreZone; }
    // The order statuses in the shop language, by name.
    const QList<TPosOrderStatus>& OrderStatuses() const { return FOrderStatuses; }
    // The code of the currency whose value is 1 (the order's currency);
    // empty when the shop has none.
    QString HeaderCurrencyCode() const { return FCurrencyCode; }
    // MAX(order_id) + 1 of the order table, as a hint only: the real id is
    // the server's at the insert. 1 for an empty table, 0 when it cannot
    // be read (logged).
    int NextOrderNumberHint();
    // Whether the signed-in user may modify orders.
    static bool MayModifyOrders();

    // --- products and lines ----------------------------------------------------------
    // The search the window's result list shows (the product search's SQL):
    // AText in the fields (TSearchParameters' names; none: every field),
    // at most 500 rows, disabled products only with AShowDisabled. False
    // when the read failed (logged); true with no rows when nothing matched.
    bool SearchProducts(TDataOperator& AResults, const QString& AText, const QStringList& AFields,
        bool AShowDisabled);
    // A row of that search (or any product search) as the adding takes it.
    TProductRecord ProductRecordOf(TDataSet& AResult) const;
    // Adds the product of a search row: one unit more on its line when it
    // has one, else a new line after the status and stock checks. A new
    // line gets its price from the price rule and its options info.
    TPosAddResult AddProduct(const TProductRecord& ARecord);
    TPosAddResult AddProductById(int AProductId);
    // The first product of a search by a typed or scanned code (NotFound
    // when none matches).
    TPosAddResult AddProductByCode(
        const QString& ACode, const QStringList& AFields, bool AShowDisabled);

    const QList<TPosLine>& Lines() const { return FLines; }
    int LineCount() const { return int(FLines.size()); }
    // The index of the product's line; -1 when it has none.
    int LineOfProduct(int AProductId) const;
    // Below 1 becomes 1; above the stock becomes the stock when the shop
    // sells nothing beyond stock. Recalculates. Throws EArgumentOutOfRange
    // for an index outside the lines.
    TPosQuantityResult SetLineQuantity(int AIndex, int AQuantity);
    TPosQuantityResult ChangeLineQuantity(int AIndex, int AStep);
    // A price set by the user: kept through every recalculation, still
    // taxed by the rules. Recalculates.
    void SetLinePrice(int AIndex, double APrice);
    // A price with tax set by the user: the line's tax is then the
    // difference to the unit price, outside the tax rows. Recalculates.
    void SetLinePriceWithTax(int AIndex, double APriceInclTax);
    // Removes the lines of these products; recalculates once.
    void RemoveProducts(const QList<int>& AProductIds);
    // "ID : 40;  In Stock : 8", and " Regular Price: 101.00" when the
    // price differs from the product's own.
    static QString LineReference(const TPosLine& ALine);
    // With AInclToExcl APrice / (ARate / 100 + 1), otherwise
    // APrice + APrice × ARate / 100. No rounding.
    static double ConvertPriceTax(bool AInclToExcl, double ARate, double APrice);

    // The options of a product on the sale; null when it has none. The
    // model keeps ownership. A changed choice needs Recalculate().
    TOcProductOptionsInfo* OptionsInfo(int AProductId) const;
    // None when every required option of every line has a value.
    std::optional<TPosMissingOption> FirstMissingRequiredOption();

    // The price table entry of a product for the current group; none
    // without one.
    std::optional<TPriceValue> PriceOf(int AProductId, int AQuantity) const;

    // --- totals ----------------------------------------------------------------------
    // Recalculates every line, the sub-total, the tax rows, the shipping
    // (with its tax) and the total. A failed read is logged and leaves the
    // figures as far as they got.
    void Recalculate();
    const TTotalInfo& TotalInfo() const { return FTotalInfo; }
    // The shipping cost of the sale (the delivery method's; the user may
    // overwrite it); below 0 becomes 0. Recalculates.
    void SetShippingCost(double ACost);
    double ShippingCost() const { return FShippingCost; }

    // --- customer --------------------------------------------------------------------
    // Active customers (and approved ones below 3.0) whose "First Last
    // (e-mail)" contains AText (trimmed), by that name, at most 500; "*"
    // lists all. A failed read is logged and lists none.
    QList<TPosCustomerRow> SearchCustomers(const QString& AText);
    // Chooses the customer: reads its row and address book, takes its
    // group for prices and taxes, puts both address pickers on its default
    // address (else the first), recalculates. False (no customer chosen)
    // when it does not exist.
    bool LoadCustomer(int ACustomerId);
    // Reads the chosen customer's row and address book again (after the
    // customer editor changed them), keeping the chosen addresses that are
    // still there. False when the customer is gone (then none is chosen).
    bool ReloadCustomer();
    void ClearCustomer();
    int CustomerId() const { return FCustomer.CustomerId; }
    const TPosCustomer& Customer() const { return FCustomer; }
    // The group prices and taxes are for; -1 without a customer.
    int CustomerGroup() const { return FCustGroup; }
    // The group's name as typed; "None" for no group.
    QString CustomerGroupName() const;
    const QList<TPosAddress>& Addresses() const { return FAddresses; }
    // Chooses an address of the book (0: none); recalculates.
    void SetShippingAddressId(int AAddressId);
    void SetPaymentAddressId(int AAddressId);
    int ShippingAddressId() const { return FShippingAddressId; }
    int PaymentAddressId() const { return FPaymentAddressId; }
    // The chosen shipping address in one line, else the customer's name;
    // empty without a customer.
    QString ShippingAddressText() const;
    // The column values the customer editor gives a customer made at the
    // counter (status 1, safe 0, newsletter 0).
    static QList<std::pair<QString, QVariant>> NewCustomerValues();
    // Writes a new customer as the shop's admin form does (texts escaped,
    // the default group unless told, enabled, approved unless the group
    // needs approval, a random password nobody knows, the shop's empty
    // values for the rest) with its address as the default one, and
    // chooses it. Refused (nothing written): a blank name, an e-mail that
    // is not well-formed or belongs to another customer, an address
    // without street, city or country. Never throws.
    TPosWriteResult CreateCustomer(const TPosNewCustomer& ACustomer);
    // Adds the address to the chosen customer's book (as its default one
    // with AMakeDefault) and chooses it for shipping and payment. Refused
    // without a customer and as above. Never throws.
    TPosWriteResult AddAddress(const TPosNewAddress& AAddress, bool AMakeDefault);

    // --- delivery, payment, status, comment ------------------------------------------
    TShippingPayment& ShippingPayment() const { return *FShippingPayment; }
    // The methods known now (empty until the bridge answered and in dummy
    // mode); the event is called on the main thread whenever a list got
    // its titles.
    QList<TPosShippingMethod> ShippingMethods() const;
    QList<TPosPaymentMethod> PaymentMethods() const;
    void SetMethodsChangedEvent(std::function<void()> AEvent);
    // -1: none. A delivery method sets the shipping cost to its own and
    // recalculates.
    void SetShippingMethod(int AIndex);
    void SetPaymentMethod(int AIndex);
    int ShippingMethod() const { return FShippingMethod; }
    int PaymentMethod() const { return FPaymentMethod; }
    void SetOrderStatus(int AOrderStatusId) { FOrderStatusId = AOrderStatusId; }
    int OrderStatus() const { return FOrderStatusId; }
    void SetComment(const QString& AComment) { FComment = AComment; }  // as typed
    const QString& Comment() const { return FComment; }

    // --- the order -------------------------------------------------------------------
    // Checks the right, the customer, both addresses, the lines, the
    // status, payment and delivery and the required options, then writes
    // the order (see the file comment). Never throws.
    TPosCreateResult CreateOrder();
    bool Writing() const { return FWriting; }
    // The id of the last order written; -1 before.
    int LastOrderId() const { return FOrderID; }
    // A new sale: no lines, no comment; customer, pickers, price table and
    // options infos stay.
    void ClearOrder();

private:
    class TWriter;

    void ReadShopSettings();
    void ReadOrderStatuses();
    void ReadCurrency();
    QString SettingValue(const QString& AKey) const;
    // Rebuilds the price table for the group when it changed, or adds the
    // rows of one product (AProductId above 0).
    void RefreshPrice(int AProductId);
    void ReadPriceRows(const QList<int>& AProductIds);
    void AddOptionsInfo(int AProductId);
    TPosAddResult AddLine(const TProductRecord& ARecord);
    // Adds the first row of an opened search; Failed when it did not open.
    TPosAddResult AddFirstFound(TDataOperator& AResults, bool AOpened);
    // The addresses the tax rules may be based on.
    TTaxAddresses TaxAddresses() const;
    void RecalculateLines(const TTaxAddresses& AAddresses, std::optional<TTaxAddress>& AState);
    const TPosAddress* FindAddress(int AAddressId) const;
    void ReadAddresses();
    TShopTaxRules& TaxRules();
    TPosCreateResult CheckSale();
    TPosCreateResult WriteOrder();
    TPosLine& LineAt(int AIndex);
    // The user's text why the address cannot be written; empty when it can.
    static QString AddressProblem(const TPosNewAddress& AAddress);
    // Inserts the address of the customer; its id, 0 when refused.
    int InsertAddress(int ACustomerId, const TPosNewAddress& AAddress, QString& AError);

    TPosSaleModelOptions FOptions;
    std::unique_ptr<TShippingPayment> FShippingPayment;
    std::unique_ptr<TShopTaxRules> FTaxRules;
    std::function<void()> FMethodsChanged;
    QList<TPosLine> FLines;
    // The specials (best first) and all discount rows per product for
    // FProdCustGroup.
    QHash<int, QList<TPriceValue>> FSpecials;
    QHash<int, QList<TPriceValue>> FDiscounts;
    std::map<int, std::unique_ptr<TOcProductOptionsInfo>> FProductOptionsDict;
    QList<TPosOrderStatus> FOrderStatuses;
    TTotalInfo FTotalInfo;
    TPosCustomer FCustomer;
    QList<TPosAddress> FAddresses;
    int FCustGroup = -1;
    int FProdCustGroup = 0;
    bool FPricesBuilt = false;
    bool FStockCheckout = false;
    int FStoreCountry = -1;
    int FStoreZone = -1;
    int FCurrencyID = 0;
    QString FCurrencyCode;
    int FShippingAddressId = 0;
    int FPaymentAddressId = 0;
    int FShippingMethod = -1;
    int FPaymentMethod = -1;
    int FOrderStatusId = 0;
    double FShippingCost = 0;
    QString FComment;
    int FOrderID = -1;
    bool FWriting = false;
};

}  // namespace tb
