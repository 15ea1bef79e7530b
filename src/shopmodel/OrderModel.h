#pragma once
// The list-and-record model of the orders window (older model generation):
// the shop's orders filtered by period, status or explicit ids, with the
// current order's history, lines, options, totals, gift vouchers and the
// customer's addresses as dependent datasets, and the recalculation of an
// order's line taxes, tax rows, shipping and total as the shop itself
// computes them from its tax classes, rates and geo zones:
// - a percentage rate gives price × rate / 100 per unit, a fixed rate its
//   amount per unit; `order_product.tax` holds the unit tax, the tax rows
//   the line tax (unit tax × quantity) summed per rate;
// - the shipping cost is taxed by the shipping method's tax class, as the
//   shop adds it to its tax rows;
// - coupon, voucher, reward, credit and other rows stay as they are, and
//   their (signed) values count into the total;
// - the sub_total and total rows are always written, with the sort orders
//   the shop's total extensions are set to.
// Money is held in the store's default currency; the order's currency only
// gives the display columns, computed here (never spliced into SQL).
// Edits are change records for the order edit model; the model writes
// nothing itself. A line added here carries a negative stand-in id (its
// option rows name it) and is always recorded as a new row: the server
// numbers it when it is written. Every line change moves the stock of the
// line's product (through the line's own record) and of its option values
// that subtract stock (records relative to the stock read here), so that
// a sale made meanwhile stays counted. No widgets. Thread: main thread.

#include "foundation/IdList.h"
#include "model/BaseModel.h"
#include "model/FieldChoice.h"
#include "shopmodel/OrderTypes.h"
#include "shopmodel/ProductOptionsInfo.h"
#include "shopmodel/ProductSearch.h"
#include "shopmodel/ShippingPayment.h"
#include "shopmodel/ShopTaxRules.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

namespace tb {

class TModelOrderEntity : public TBaseModel {
public:
    // The shop's currency as the display texts use it.
    struct TCurrency {
        QString Code;
        QString SymbolLeft;
        QString SymbolRight;
        double Value = 1;
    };

    // AShippingPayment: how the shipping and payment methods reach the
    // bridge and offer the connection wizard.
    explicit TModelOrderEntity(
        QObject* AOwner = nullptr, TShippingPaymentOptions AShippingPayment = {});
    ~TModelOrderEntity() override;

    // The dependent datasets of the current order; LoadDetail reads one when
    // it is outdated.
    TDataOperator* OrderStatus() const { return FOrderStatus; }
    TDataOperator* History() const { return FHistory; }
    TDataOperator* Products() const { return FProducts; }
    TDataOperator* Options() const { return FOptions; }
    TDataOperator* Total() const { return FTotal; }
    TDataOperator* Voucher() const { return FVoucher; }
    TDataOperator* Addresses() const { return FAddresses; }
    TDataOperator* Stores() const { return FStores; }
    void LoadDetail(TDataOperator* AOperator) { RefreshDO(AOperator, false); }
    TShippingPayment* ShippingPayment() const { return FShippingPayment.get(); }

    const TFilterData& FilterData() const { return FFilterData; }
    // Stores the filter and announces it at once (the orders list reloads).
    void SetFilter(const TFilterData& AFilterData);
    // When not empty, the list holds only these orders.
    TIdList& FilterById() { return FFilterById; }
    const TTotalInfo& TotalInfo() const { return FTotalInfo; }
    // The store's address (settings of store 0); -1 when not set.
    int StoreCountry() const { return FStoreCountry; }
    int StoreZone() const { return FStoreZone; }

    // Steps of RecalculateTotals, callable alone: the lines' sub-total and
    // taxes (each line's unit tax written into its row), and the gift
    // vouchers bought with the order.
    void CalculateProductsAndTaxes();
    void CalculateVouchers();
    // Recalculates the current order and rewrites its sub_total, tax,
    // shipping and total rows and its `total`; AShippingCost of 0 or less
    // takes the order's ShippingCost. Logs and swallows a failure.
    void RecalculateTotals(double AShippingCost);
    // Writes one total row of the current order (see the source for when a
    // row is updated, added or deleted).
    void SetOrderTotalValue(const QString& ACode, const QString& ATitle, bool ADisableDS,
        int ASortOrder, double AValue);
    // --- lines of the current order (each recalculates the totals outside
    // multi-record mode)
    enum class TAddLineResult {
        Raised,  // the line of the same product and options got one more
        Appended,  // a new line with its option rows
        Disabled,  // refused: the product is disabled
        NoStock,  // refused: the product has no quantity
        Failed  // nothing changed (logged)
    };
    // Adds the chosen product (a row of the product search for orders) with
    // the chosen option values, AOptionsPrice being their price effect per
    // unit. ALine: the line that changed (0-based), -1 when none.
    TAddLineResult AddProductLine(const TProductRecord& AProduct,
        const QList<TOrderOptionValue>& AOptions, double AOptionsPrice, int* ALine = nullptr);
    // The line of the product whose option rows are exactly AOptions
    // (0-based); -1 when there is none.
    int FindSameLine(int AProductId, const QList<TOrderOptionValue>& AOptions);
    // A quantity above 0 (else 1), and a unit price in the order's currency
    // of 0 or more (else 0), for the line at ALine (0-based).
    void SetLineQuantity(int ALine, int AQuantity);
    void SetLinePriceWithCurrency(int ALine, double APrice);
    // The line and its option rows go (the stock they held comes back).
    void DeleteLine(int ALine);
    void DeleteVoucherRow(int ARow);
    int LineCount();
    // The option rows of a line (its order_product_id), in row order.
    QList<qsizetype> LineOptionRows(const QVariant& AOrderProductId);
    // The text a line's total shows: "0.00" with "." and the currency code.
    QString LineTotalText(double ATotal);

    // --- customer and addresses
    // Takes the customer of the current row of ACustomers (a customer list
    // with customer_id, firstname, lastname, email, telephone, fax,
    // customer_group_id): its fields, then its default address (else the
    // first of its address book) into payment and shipping. False when the
    // row names no customer.
    bool TakeCustomer(TDataSet& ACustomers);
    // Copies an address of the address book (-1: its current row) into the
    // fields of APrefix ("payment_" or "shipping_"); false when there is no
    // such address.
    bool SetAddress(const QString& APrefix, int AAddressId);
    // The address's country and zone, with their names.
    void SetCountryZone(const QString& APrefix, int ACountryId, int AZoneId,
        const QString& ACountry, const QString& AZone);
    // Every empty address field of APrefix takes the other address's value.
    void FillEmptyAddressFields(const QString& APrefix);
    static const QStringList& AddressFieldNames();
    // The choices of a lookup row: store_id, customer_group_id,
    // order_status_id, currency_id (title, code, value) and language_id;
    // none for another field.
    QList<TFieldChoice> Choices(const QString& AField);
    // The addresses of the current customer's address book.
    QList<TFieldChoice> AddressChoices();

    // The quantities of the orders' lines per product, "id=sum" pairs joined
    // by ","; empty when there are none.
    QString GetOrderProductsCount(const TIdList& AIDs);

    // The currency of the shop's list (read on first use, and again for an
    // id it does not hold); none when absent.
    std::optional<TCurrency> FindCurrency(int ACurrencyId);
    // An amount as a display text: the currency's symbols around the amount
    // converted by its value, two decimals with "."; without a currency the
    // plain amount.
    static QString CurrencyText(double AValue, const std::optional<TCurrency>& ACurrency);
    // An amount as the server's FORMAT(x, 2) writes it ("1,234.50").
    static QString GroupedAmount(double AValue);

protected:
    QString GetIDFieldName() const override { return QStringLiteral("order_id"); }
    QString GetMainTableName() const override { return QStringLiteral("order"); }
    TEntityChanges GetEntityChanges() const override;
    QString GetDOKeyFieldName(TDataOperator* AOperator) const override;
    QString GetExtraFieldExpression(
        const TSelectSQLBuilder& ABuilder, const QString& AField) const override;
    void AddSelectField(TSelectSQLBuilder& ABuilder, const QString& AField) const override;
    void AddFilterConditions(TSelectSQLBuilder& ABuilder) const override;
    void FillFieldLists() override;
    void RefreshDependentData(TEntityChanges& AChanges) override;
    void AfterRecordChanged() override;
    void CreateDataOperators() override;
    void FreeDataOperators() override;
    void InitNewRecord() override;
    void DataSetDataEvent(TDataEvent AEvent, TDataField* AField) override;
    TChangesInspector::TThing FillObjectInfo(
        TObjectInfoOperator& AOperator, TDataField& AField) override;
    QString GetMainTableFieldsSQL() const override;

private:
    void CheckOrderField(TDataField& AField);
    // The unit tax of one unit of AUnitPrice in the tax class, each applying
    // rate's amount × AQuantity added to TaxData.
    double AddClassTaxes(
        int ATaxClassId, double AUnitPrice, int AQuantity, TTaxAddressState& AAddress);
    // The tax class of the order's shipping method (its extension setting);
    // 0 without one.
    int ShippingTaxClass();
    // The shop's sort order of a total extension; ADefault without a setting.
    int TotalSortOrder(const QString& ACode, int ADefault);
    void LoadProducts();
    void LoadVouchers();
    void LoadTotals();
    // The text column of every row: the amount column in the order's
    // currency with its code, as the server's FORMAT writes numbers.
    void FillCodeTexts(
        TDataOperator& AOperator, QStringView AAmountField, const QString& ATextField);
    // The order's currency value as a point-decimal number (1 without one).
    QString CurrencyValueText();
    double CurrencyValue();
    QString SettingValue(const QString& AKey, const QString& ADefault = {});
    // Sets a field of the current row of a dependent dataset (posted).
    static void SetRowValue(TDataSet& ARows, const QString& AField, const QVariant& AValue);
    void SetMainValue(const QString& AField, const QVariant& AValue);
    // Sets a display column of the current row without recording a change.
    void SetDisplayValue(TDataSet& ARows, const QString& AField, const QVariant& AValue);
    void RegisterNewRow(TDataOperator& AOperator);
    // Appends a row to a dependent dataset with the values, recorded as new.
    void AppendDetailRow(
        TDataOperator& AOperator, const QList<std::pair<QString, QVariant>>& AValues);
    bool MoveToLine(int ALine);
    // The current line's quantity and totals after its quantity or price
    // changed, its option values' stock moved by ADelta units.
    void UpdateCurrentLine(int AQuantity, double APrice, int AQuantityDelta);
    // Moves the stock of the option values that subtract stock by ADelta
    // (negative takes stock).
    void MoveOptionStock(const QList<int>& AValueIds, int ADelta);
    void RecalculateUnlessMulti();
    // The current total row takes the values that differ.
    void UpdateTotalRow(const QString& ATitle, int ASortOrder, double AValue, const QString& AText);

    TDataOperator* FOrderStatus = nullptr;
    TDataOperator* FHistory = nullptr;
    TDataOperator* FProducts = nullptr;
    TDataOperator* FOptions = nullptr;
    TDataOperator* FTotal = nullptr;
    TDataOperator* FVoucher = nullptr;
    TDataOperator* FAddresses = nullptr;
    TDataOperator* FStores = nullptr;
    std::unique_ptr<TShopTaxRules> FTaxes;
    TShippingPaymentOptions FShippingPaymentOptions;
    std::unique_ptr<TShippingPayment> FShippingPayment;
    TFilterData FFilterData;
    TTotalInfo FTotalInfo;
    TTaxAddressState FTaxAddress;
    double FCurrentShipping = 0;
    int FStoreCountry = -1;
    int FStoreZone = -1;
    TIdList FFilterById;
    // The stand-in id of the next line added (negative, never the shop's).
    int FNextNewLineId = -1;
    // The option value stock moved by the current edit, by value id: the
    // record's identity, the stock read and the units moved.
    struct TOptionStock {
        std::unique_ptr<TRecordObject> Thing;
        int Read = 0;
        int Delta = 0;
    };
    std::map<int, TOptionStock> FOptionStock;
    std::optional<QHash<int, TCurrency>> FCurrencies;
    QSet<int> FMissingCurrencies;
};

}  // namespace tb
