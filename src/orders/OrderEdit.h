#pragma once
// The editor frame of the older orders window: the current order of the
// order list model (shopmodel/OrderModel.h) on tabs of field rows (customer,
// order, payment and shipping details), its product lines with their options
// as expandable detail rows, its gift vouchers, its history and the shop's
// additional order columns. Lines are added through the product search of
// an order line (the same product with the same option values raises that
// line's quantity), edited in quantity and unit price and deleted; each of
// these recalculates the order's totals outside multi-record mode. The
// customer comes from the active customers (its fields and default address
// are copied), an address from the customer's address book, a country and
// zone from the country and zone dialog, the shipping and payment methods
// from the bridge (without it the rows say so and the stored codes stay).
// A save is refused while a required row is wrong (its tab is shown) or,
// outside multi-record mode, while the order has no line.
// Thread: main thread.

#include "shopmodel/ProductSearch.h"
#include "ui/FrameBaseModelEditor.h"

#include <QtCore/QTimer>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QTreeView;

namespace tb {

class TDataOperatorCustomers;
class TDataSetRowSource;
class TEditorFieldsFrame;
class TModelOrderEntity;
class TOcProductOptionsInfo;
class TTbGridDBTableView;

class TFrameOrderEdit : public TFrameBaseModelEditor {
public:
    // Opens a product elsewhere in the program; false when it could not.
    using TGoToProduct = std::function<bool(int AProductId)>;
    // The product search of "Add Product": true with the chosen row and its
    // options info (null for a product without options). Replaceable so that
    // a caller can feed a chosen product without the modal dialog.
    using TSearchProduct = std::function<bool(QWidget* AOwner, int ACustomerGroupId,
        TProductRecord& AProduct, std::unique_ptr<TOcProductOptionsInfo>& AOptions)>;

    explicit TFrameOrderEdit(QWidget* AParent = nullptr);
    ~TFrameOrderEdit() override;

    // Builds the tabs over the order model (a TModelOrderEntity).
    bool ConnectToModel(TBaseModel* AModel) override;
    TModelOrderEntity* OrderModel() const;

    void SetOnGoToProduct(TGoToProduct A) { FOnGoToProduct = std::move(A); }
    void SetSearchProduct(TSearchProduct A) { FSearchProduct = std::move(A); }
    // The test the orders list asks before the focus moves to another order:
    // required rows first (the first wrong one is shown), then, outside
    // multi-record mode, at least one product line (else the "Products" tab
    // is shown with a hint).
    bool GetCanSave() override;
    void Refresh() override;
    // Shows "Customer Details"; with ANeedFocus the "Store" row takes focus.
    void SetPageToMain(bool ANeedFocus);

    // --- the tabs
    // "Customer Details": the store row above the customer chooser, the
    // other rows below it.
    TEditorFieldsFrame* CustomerStore() const { return FCustomer; }
    TEditorFieldsFrame* CustomerDetails() const { return FCustomerMore; }
    QWidget* CustomerTab() const { return FCustomerTab; }
    QWidget* PaymentTab() const { return FPaymentTab; }
    QWidget* ShippingTab() const { return FShippingTab; }
    TEditorFieldsFrame* OrderDetails() const { return FOrder; }
    TEditorFieldsFrame* OrderPreview() const { return FPreview; }
    TEditorFieldsFrame* PaymentDetails() const { return FPayment; }
    TEditorFieldsFrame* ShippingDetails() const { return FShipping; }
    QWidget* ProductsTab() const { return FProductsTab; }
    QWidget* VouchersTab() const { return FVouchersTab; }
    QWidget* HistoryTab() const { return FHistoryTab; }
    // The product lines with their options as child rows.
    QTreeView* ProductsView() const { return FProductsView; }
    TTbGridDBTableView* VouchersView() const { return FVouchersView; }
    TTbGridDBTableView* HistoryView() const { return FHistoryView; }
    // The address choosers of the payment and shipping tabs.
    QComboBox* PaymentAddressChooser() const { return FPaymentAddress; }
    QComboBox* ShippingAddressChooser() const { return FShippingAddress; }

    // --- the actions
    QAction* acAddProduct() const { return FAddProduct; }
    QAction* acDeleteProduct() const { return FDeleteProduct; }
    QAction* acDeleteVoucher() const { return FDeleteVoucher; }
    QAction* acGoToProduct() const { return FGoToProduct; }
    QAction* acViewProductPage() const { return FViewProductPage; }
    QAction* acViewProductOnAdmin() const { return FViewProductOnAdmin; }
    // "Add Product": the product search, then AddProductLine.
    void AddProduct();
    // Adds the chosen product (a row of the product search) with the option
    // values chosen in AOptions (may be null): raises the line of the same
    // product and options by one, else appends a line and its option rows
    // (a disabled product or one out of stock is refused with a notice).
    // Recalculates outside multi-record mode. True when a line changed.
    bool AddProductLine(const TProductRecord& AProduct, const TOcProductOptionsInfo* AOptions);
    // The line at ALine (0-based, in line order) and its option rows go.
    void DeleteProductLine(int ALine);
    // Edits of the line at ALine as the grid makes them: a quantity above 0
    // (else 1), a unit price in the order's currency of 0 or more (else 0).
    void SetLineQuantity(int ALine, int AQuantity);
    void SetLineUnitPrice(int ALine, double APriceWithCurrency);
    // The line in the products view; -1 when none.
    int CurrentLine() const;
    void DeleteVoucher(int ARow);

    // --- customer and addresses
    // Takes the active customer: its fields and the default address of its
    // address book into payment and shipping.
    void ChooseCustomer(int ACustomerId);
    // "Edit Customers": the order customers dialog over the customer list.
    void EditCustomer();
    // Copies an address of the address book (-1: its current row) into the
    // fields of APrefix ("payment_" or "shipping_").
    void SetAddress(const QString& APrefix, int AAddressId);
    // The country and zone dialog for the address of APrefix.
    void SetCountryAndZone(const QString& APrefix);
    TDataOperatorCustomers* CustomersList() const { return FCustomersList.get(); }
    // The address the country timer opens the dialog for next.
    const QString& CountryZonePrefix() const { return FCZPrefix; }
    QTimer& CountryTimer() { return FCountryTimer; }

    // The text the shipping and payment rows show without the bridge.
    static QString NoBridgeText();
    // Whether the shipping and payment rows show NoBridgeText.
    bool ShowsNoBridgeText() const;

    // Lines are edited one order at a time: in multi-record mode they can
    // be added and deleted, not edited in place.
    void SetMultiEditMode(bool AValue) override;
    // Reloads the rows, the lines and the choosers from the current order.
    void ExecuteOnScrollActions() override;
    // The customer chooser of "Customer Details".
    QComboBox* CustomerChooser() const { return FCustomerChooser; }

protected:
    bool CheckRequiredValues() override;
    void PageChanged(QWidget* ATab) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    class TLinesModel;
    class TMethodChooser;
    void BuildTabs();
    QWidget* AddAddressTab(const QString& ACaption, const QString& APrefix, QComboBox*& AChooser,
        TEditorFieldsFrame*& AFields);
    // The field rows shown again from the model.
    void ReloadRows();
    void ReloadCustomers();
    void ShowNoBridge();
    void UpdateActions();
    void ReloadLines();

    TGoToProduct FOnGoToProduct;
    TSearchProduct FSearchProduct;
    std::unique_ptr<TDataOperatorCustomers> FCustomersList;
    QString FCZPrefix;
    QTimer FCountryTimer;
    TEditorFieldsFrame* FCustomer = nullptr;
    TEditorFieldsFrame* FCustomerMore = nullptr;
    TEditorFieldsFrame* FOrder = nullptr;
    TEditorFieldsFrame* FPreview = nullptr;
    TEditorFieldsFrame* FPayment = nullptr;
    TEditorFieldsFrame* FShipping = nullptr;
    QWidget* FCustomerTab = nullptr;
    QWidget* FPaymentTab = nullptr;
    QWidget* FShippingTab = nullptr;
    QWidget* FProductsTab = nullptr;
    QWidget* FVouchersTab = nullptr;
    QWidget* FHistoryTab = nullptr;
    QComboBox* FCustomerChooser = nullptr;
    QTreeView* FProductsView = nullptr;
    std::unique_ptr<TLinesModel> FLines;
    std::unique_ptr<TDataSetRowSource> FVoucherRows;
    std::unique_ptr<TDataSetRowSource> FHistoryRows;
    TTbGridDBTableView* FVouchersView = nullptr;
    TTbGridDBTableView* FHistoryView = nullptr;
    QComboBox* FPaymentAddress = nullptr;
    QComboBox* FShippingAddress = nullptr;
    std::unique_ptr<TMethodChooser> FShippingMethods;
    std::unique_ptr<TMethodChooser> FPaymentMethods;
    QAction* FAddProduct = nullptr;
    QAction* FDeleteProduct = nullptr;
    QAction* FDeleteVoucher = nullptr;
    QAction* FGoToProduct = nullptr;
    QAction* FViewProductPage = nullptr;
    QAction* FViewProductOnAdmin = nullptr;
};

}  // namespace tb
