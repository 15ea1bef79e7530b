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
// nothing itself. No widgets. Thread: main thread.

#include "foundation/IdList.h"
#include "model/BaseModel.h"
#include "shopmodel/OrderTypes.h"
#include "shopmodel/ShippingPayment.h"
#include "shopmodel/ShopTaxRules.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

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
    void RegisterNewRow(TDataOperator& AOperator);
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
    std::optional<QHash<int, TCurrency>> FCurrencies;
    QSet<int> FMissingCurrencies;
};

}  // namespace tb
