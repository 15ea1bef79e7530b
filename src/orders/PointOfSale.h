#pragma once
// TfmPointOfSale: the shop's point of sale over the sale model
// (shopmodel/PosSaleModel.h): the quick search and the detailed product
// search, the lines with their prices, taxes and options, the customer with
// the address book, delivery, payment and status, the order written by the
// model, and the shop's reports "Invoice", "Receipt_80" and "Receipt_58"
// through the report service. CreateNewOrder runs it modally and tells the
// order lists afterwards (entity kind 15).
// Main thread.

#include "orders/CustomPointOfSale.h"
#include "shopmodel/PosSaleModel.h"

#include <QtCore/QTimer>

#include <memory>

namespace tb {

class TDataOperator;
class TOcProductOptionEditors;

class TfmPointOfSale : public TfmCustomPointOfSale {
    Q_OBJECT

public:
    TfmPointOfSale(TUiServices& AUi, QWidget* AOwner = nullptr, TPosSaleModelOptions AOptions = {});
    ~TfmPointOfSale() override;

    // Makes the window, runs it modally, frees it and publishes that orders
    // changed. The application's point-of-sale action runs it.
    static void CreateNewOrder(TUiServices& AUi);
    // The window made and set up, not shown (what CreateNewOrder runs; the
    // tests and the tour show it themselves).
    static std::unique_ptr<TfmPointOfSale> Make(
        TUiServices& AUi, QWidget* AOwner = nullptr, TPosSaleModelOptions AOptions = {});

    TPosSaleModel& Model() const { return *FModel; }
    // The grid and the totals show the model's figures again.
    void RefreshLines();
    // The pickers list the model's methods again.
    void RefreshMethods();
    // The finish page with the invoice of that order (what creating with
    // F12 shows for the new one).
    void ShowInvoiceOf(int AOrderId);
    // The reason the last creation gave when it wrote nothing.
    const QString& LastCreateError() const { return FLastCreateError; }
    // The options of the focused line follow it this long after a move
    // (milliseconds).
    QTimer tmrOptions;

protected:
    void InitDBNames() override;
    QString GetHeaderText() override;
    int NextOrderNumberHint() override;
    bool CheckOrderDetails() override;
    void AddCustomerAddress() override;
    void AddProduct(bool AFromSearchResult) override;
    void SearchCustomers(const QString& AText) override;
    int CustomerOfListRow(int ARow) const override;
    QString GetShippingAddressText() override;
    QVariant GetDefaultShippingMethod() override { return 0; }
    void LoadCustomerAddresses(int AAddressId) override;
    void AfterCustomerAddressesLoaded() override { }
    void InitAfterCreate() override;
    ICustomReport* GetInvoiceReport() override;
    ICustomReport* GetReceiptReport() override;
    QString InvoiceFileName() override;
    double ConvertPriceTax(bool AInclToExcl, double ARate, double APrice) override;
    bool SearchProduct(const QString& AText, bool AShowResult) override;
    void ReCalcOrderPrices() override;
    bool CreateNewCustomer() override;
    int LoadCustomer(int ACustomerId) override;
    bool CreateOrder() override;
    void ClearOrder() override;
    void WriteSettingsToIni(TTbIniFile& AIni, const QString& ASection) override;
    void ReadSettingsFromIni(TTbIniFile& AIni, const QString& ASection, bool AKeepCurrent) override;
    int LineCount() const override;
    int ProductOfRow(int ARow) const override;
    void RemoveProducts(const QList<int>& AProductIds) override;
    void ChangeLineQuantity(int ARow, int AStep) override;
    void LineCellEdited(int ARow, int AColumn, const QString& AText) override;
    void FocusedLineChanged(int ARow) override;
    void ShippingCostEdited(double AValue) override;
    void ShippingMethodChanged() override;
    void PaymentMethodChanged() override;
    void OrderStatusChanged() override;
    void ShippingAddressChanged() override;
    void BillingAddressChanged() override;
    void CommentChanged() override;

private:
    void AddProductAction();
    void AddFoundProduct();
    void ReportAdded(const TPosAddResult& AResult);
    void FillAddressPickers();
    void FillStatusPicker();
    void ShowOptionsOf(int AProductId);
    void ClearOptionsGroup();
    void SetOptionChoice(int AProductId, int AProductOptionId, const QString& AValue);
    // The report of that name with the new order's id; null when it cannot
    // be loaded (AReport is then empty).
    ICustomReport* LoadOrderReport(
        std::unique_ptr<ICustomReport>& AReport, const QString& AName, bool AShowError);
    void ShowCreateFailure(const TPosCreateResult& AResult);
    void PrepareInvoicePreview();
    QStringList CheckedSearchFields() const;

    std::unique_ptr<TPosSaleModel> FModel;
    std::unique_ptr<TDataOperator> FSearchQuery;
    QList<TPosCustomerRow> FCustomerRows;
    std::unique_ptr<ICustomReport> FCustomReport;
    std::unique_ptr<ICustomReport> FReceiptReport;
    // The order the reports were loaded for.
    int FReportsOrderId = -1;
    QString FLastCreateError;
    int FOptionsProductId = -1;
    // A stored delivery or payment choice waiting for its list (-1: none).
    int FPendingShippingMethod = -1;
    int FPendingPaymentMethod = -1;
    bool FHiLightRequiredOptions = false;
};

}  // namespace tb
