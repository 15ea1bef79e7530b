#pragma once
// TfmCustomPointOfSale: the counter screen of the point of sale, on the
// wizard form with two of its pages: the sale page (product search, the
// sale's lines, the customer pane, the totals) and the finish page (the
// new order's invoice). Everything that does not depend on the shop's
// tables lives here: the toolbar and its keys, the search and customer
// boxes, the line grid's keyboard editing, the barcode notice, the order
// creation flow with its guard against a second press, the receipt print,
// the hint panel and the settings file "pos_settings.ini". The shop steps
// (searching, pricing, the customer's data, writing, reports) are the
// virtual operations TfmPointOfSale implements.
//
// F7 on the sale page: in the customer box and the address pickers it adds
// an address (as the customer box's hint says), everywhere else it is
// Create & Stay.
// Main thread.

#include "app/UiServices.h"
#include "model/ConnectionInfoBase.h"
#include "ui/BaseWizard.h"

#include <QtCore/QPointer>
#include <QtCore/QVariant>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace tb {

class ICustomReport;
class TTbIniFile;

// The names the shop variant supplies.
struct TCustomDBNames {
    QString OrderTable;
    QString OrderIDField;
    QString CustomerIDField;
    QString QuantityField;
};

// The line grid: Enter commits a cell and tells which one, so that the
// window moves on to the next price.
class TPosLineGrid;

class TfmCustomPointOfSale : public TfmBaseWizard, public IUiServicesHolder, public ICiGetter {
    Q_OBJECT

public:
    // The grid's columns.
    enum TLineColumn {
        lcImage,
        lcProductInfo,
        lcQuantity,
        lcPrice,
        lcPriceInclTax,
        lcTotal,
        lcColumnCount
    };

    TfmCustomPointOfSale(TUiServices& AUi, QWidget* AOwner = nullptr);
    ~TfmCustomPointOfSale() override;

    TUiServices* HeldUiServices() const override { return &FUi; }
    TConnectionInfoBase* ConnectionInfo() const override { return Fci; }
    TUiServices& Ui() const { return FUi; }

    // The form's setup after construction (the virtual steps): the names,
    // the customer search, the settings file read.
    void FormCreate();

    // --- the flow ---
    // Creates the order (the checks, the write, the receipt); true when it
    // was written. Ignored (false) while an order is being written.
    bool TryCreateOrder(bool AStay);
    void CreateAndStay();
    void CreateAndExit();
    void CreateAndPrint();
    void CreateNewOrder();
    // The customer chosen as from the customer list.
    void ChooseCustomer(int ACustomerId);
    // The header and the finish page name that order ("Order # 12").
    void ShowOrderNumber(int AOrderId);
    // A barcode as the scanner delivers it (what the notice runs).
    void HandleBarcode(const QString& ABarcode);
    // The search box's Enter.
    void RunProductSearch();
    // The customer box's Enter.
    void RunCustomerSearch();
    // The removal of the selected lines, then one recalculation.
    void RemoveSelectedLines();
    void ChangeQuantity(bool AIncrement);
    // The hint panel's text now.
    void UpdateHintPanel();

    bool CanCreateReport() const { return FCanCreateReport; }
    bool ShowPrintPage() const { return FShowPrintPage; }
    int UserID() const { return FUserID; }
    double OrderTotalValue() const { return FOrderTotalValue; }
    const TCustomDBNames& DBNames() const { return FDBNames; }
    bool IsSalePage() const { return CurrPage() == tsWelcome(); }

    // The settings file and its section.
    static QString SettingsFileName();
    void LoadFormSettings(bool AKeepCurrent);
    void SaveFormSettings();

    // --- controls ---
    QToolBar* ToolBar() const { return FToolBar; }
    QLineEdit* SearchPE() const { return FSearch; }
    QTableWidget* SearchResults() const { return FSearchResults; }
    QListWidget* FieldsListCCB() const { return FFieldsList; }
    QLabel* lblFieldsList() const { return FFieldsLabel; }
    QLineEdit* CustomerPE() const { return FCustomer; }
    QListWidget* CustomerResults() const { return FCustomerResults; }
    QComboBox* ShipAddressExtLCB() const { return FShipAddress; }
    QComboBox* BillAddressExtLCB() const { return FBillAddress; }
    QLabel* lblShippingAddress() const { return FShippingAddressLabel; }
    QLabel* lblCustGroup() const { return FCustGroupLabel; }
    QComboBox* ShippingMethodLCB() const { return FShippingMethod; }
    QComboBox* PaymentMethodLCB() const { return FPaymentMethod; }
    QComboBox* OrderStatusLCB() const { return FOrderStatus; }
    QLabel* lblDeliveryMethod() const { return FDeliveryLabel; }
    QLabel* lblPaymentMethod() const { return FPaymentLabel; }
    QLabel* lblOrderStatus() const { return FStatusLabel; }
    QDoubleSpinBox* ShippingCostCE() const { return FShippingCost; }
    QPlainTextEdit* CommentsMemo() const { return FComments; }
    QTableWidget* LineGrid() const;
    QLabel* lblEmptyLines() const { return FEmptyLines; }
    QLabel* lblProdTotal() const { return FProdTotal; }
    QLabel* lblProdTotalWithTax() const { return FProdTotalWithTax; }
    QLabel* lblShippingWithTax() const { return FShippingWithTax; }
    QLabel* lblOrderTotal() const { return FOrderTotal; }
    QLabel* HintPanel() const { return FHintPanel; }
    QWidget* RightPane() const { return FRightPane; }
    QGroupBox* OptionsGroup() const { return FOptionsGroup; }
    QVBoxLayout* OptionsLayout() const { return FOptionsLayout; }
    QWidget* frxNewOrderPreview() const { return FPreviewHost; }
    QLabel* FinishCaption() const { return FFinishCaption; }
    QToolButton* btnAddress() const { return FAddressButton; }
    QToolButton* btnDeliveryPayment() const { return FDeliveryButton; }
    QToolButton* btnFieldsList() const { return FFieldsButton; }

    QAction* acCashChange() const { return FAcCashChange; }
    QAction* acSearchProduct() const { return FAcSearchProduct; }
    QAction* acCreateStay() const { return FAcCreateStay; }
    QAction* acCreateExit() const { return FAcCreateExit; }
    QAction* acCreatePrint() const { return FAcCreatePrint; }
    QAction* acSavePDF() const { return FAcSavePdf; }
    QAction* acPrint() const { return FAcPrint; }
    QAction* acCreateNewOrder() const { return FAcCreateNew; }
    QAction* acRightPane() const { return FAcRightPane; }
    QAction* acScannerSettings() const { return FAcScannerSettings; }
    QAction* acReceiptOptions() const { return FAcReceiptOptions; }
    QAction* acNewCustomer() const { return FAcNewCustomer; }
    QAction* acAddAddress() const { return FAcAddAddress; }
    QAction* acExit() const { return FAcExit; }
    QAction* acRemove() const { return FAcRemove; }
    QAction* acIncQuantity() const { return FAcIncQuantity; }
    QAction* acDecQuantity() const { return FAcDecQuantity; }
    QAction* acSearchProdShowDisabled() const { return FAcShowDisabled; }

protected:
    // --- the shop variant's steps ---
    virtual void InitDBNames();
    virtual QString GetHeaderText() { return {}; }
    // The order number the header shows (a hint); 0 when unknown.
    virtual int NextOrderNumberHint() { return 0; }
    virtual bool CheckOrderDetails();
    virtual void AddCustomerAddress() = 0;
    virtual void AddProduct(bool AFromSearchResult);
    // The customers whose name holds the parameter ("%T%", or "*" for all)
    // fill the customer list.
    virtual void SearchCustomers(const QString& AText) = 0;
    // The customer of the list's focused row; -1 when none.
    virtual int CustomerOfListRow(int ARow) const = 0;
    virtual QString GetShippingAddressText() { return {}; }
    virtual QVariant GetDefaultShippingMethod() { return {}; }
    virtual QVariant GetDefaultPaymentMethod() { return {}; }
    virtual QVariant GetDefaultOrderStatus() { return {}; }
    virtual int GetQuantityStep() { return 1; }
    virtual void LoadCustomerAddresses(int AAddressId) = 0;
    virtual void AfterCustomerAddressesLoaded() = 0;
    virtual void InitAfterCreate();
    // The invoice and the receipt of the order just written; null when
    // they cannot be loaded (the invoice says why).
    virtual ICustomReport* GetInvoiceReport() = 0;
    virtual ICustomReport* GetReceiptReport() { return nullptr; }
    // The file name "Save as PDF" offers.
    virtual QString InvoiceFileName() { return QStringLiteral("Invoice.pdf"); }
    virtual double ConvertPriceTax(bool AInclToExcl, double ARate, double APrice) = 0;
    // The quick search into the result list; true when it found rows.
    virtual bool SearchProduct(const QString& AText, bool AShowResult) = 0;
    virtual void ReCalcOrderPrices() = 0;
    virtual bool CreateNewCustomer() = 0;
    // The id, or -1 when there is no such customer.
    virtual int LoadCustomer(int ACustomerId) = 0;
    // Writes the order; false (with the reason shown) when it was not.
    virtual bool CreateOrder() = 0;
    virtual void ClearOrder();
    virtual void WriteSettingsToIni(TTbIniFile& AIni, const QString& ASection);
    virtual void ReadSettingsFromIni(TTbIniFile& AIni, const QString& ASection, bool AKeepCurrent);
    virtual int LineCount() const = 0;
    // The product of a grid row; -1 outside the lines.
    virtual int ProductOfRow(int ARow) const = 0;
    virtual void RemoveProducts(const QList<int>& AProductIds) = 0;
    virtual void ChangeLineQuantity(int ARow, int AStep) = 0;
    // A cell of the line grid committed by the user.
    virtual void LineCellEdited(int ARow, int AColumn, const QString& AText) = 0;
    // The grid's focused line changed (the options group follows it).
    virtual void FocusedLineChanged(int ARow) { Q_UNUSED(ARow); }
    virtual void ShippingCostEdited(double AValue) { Q_UNUSED(AValue); }
    virtual void ShippingMethodChanged() { }
    virtual void PaymentMethodChanged() { }
    virtual void OrderStatusChanged() { }
    virtual void ShippingAddressChanged() { }
    virtual void BillingAddressChanged() { }
    virtual void CommentChanged() { }

    void SetDeliveryPaymentEditMode(bool AEdit);
    virtual QString GetShippingMethodText();
    virtual QString GetPaymentMethodText();
    void FocusNextControl(QWidget* AControl);
    void RefreshPickerLabels();
    // The warning balloon titled "Required data" on a control.
    void ShowRequiredBalloon(QWidget* AControl, const QString& AText = {});
    void ShowWarning(QWidget* AControl, const QString& AText);
    // The totals' labels, each with two decimals and thousands separators.
    void SetTotals(double AProducts, double AProductsWithTax, double AShipping, double ATotal);
    // Puts the picker's value: its item whose data equals AValue (blank
    // for none).
    static void SetPickerValue(QComboBox* APicker, const QVariant& AValue);
    static QVariant PickerValue(const QComboBox* APicker);
    static bool PickerBlank(const QComboBox* APicker);
    // Shows the customer's choice in the pane: addresses, group, line.
    void UpdateCustomerInfo();
    void ShowFinishPreview(QWidget* APreview);
    // Programmatic updates of the pickers run no change handlers.
    bool Updating() const { return FUpdating > 0; }
    struct TUpdateGuard {
        explicit TUpdateGuard(TfmCustomPointOfSale& AForm) : Form(AForm) { ++Form.FUpdating; }
        ~TUpdateGuard() { --Form.FUpdating; }
        TfmCustomPointOfSale& Form;
    };

    bool ConfirmClose(const QString& AText) override;
    QString StartingText() override;
    void RefreshProgress(int, int) override { }
    bool event(QEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;

    TUiServices& FUi;
    TConnectionInfoBase* Fci;
    bool FCanCreateReport = true;
    bool FShowPrintPage = false;
    bool FNeedCheckClose = false;
    bool FIsSearching = false;
    int FUserID = -1;
    double FProdTotalValue = 0;
    double FProdTotalWTValue = 0;
    double FShippingWTValue = 0;
    double FOrderTotalValue = 0;
    bool FIsQuantityChange = false;
    TCustomDBNames FDBNames;

private:
    friend class TPosLineGrid;
    void BuildActions();
    void BuildSalePage();
    void BuildRightPane(QWidget* AParent);
    void BuildFinishPage();
    void PageChanged();
    void AssignShortcuts();
    void PrintNewOrderReceipt();
    void SavePdf();
    void PrintInvoice();
    void ToggleFieldsList();
    void ToggleAddressPickers();
    void ToggleDeliveryPickers();
    void FocusAndDropDown(QWidget* AControl);
    void CollapseFieldsList();
    void ShowRightPane(bool AShow);
    void ChooseFocusedCustomer();
    void AddFocusedSearchResult();
    void ShowSearchPopup();
    void ShowCustomerPopup();
    bool HandlePopupKey(QWidget* APopup, QLineEdit* ABox, QKeyEvent* AKey);
    bool HandleSearchKey(QKeyEvent* AKey);
    bool HandleGridKey(QKeyEvent* AKey);
    bool InCustomerPane(const QWidget* AWidget) const;
    void ShowHeader();
    // The grid's cell steps after Enter: quantity, then the price, then the
    // price with tax, then back to row selection.
    void CellCommitted(int ARow, int AColumn);
    void EndCellEditing();

    QToolBar* FToolBar = nullptr;
    QLineEdit* FSearch = nullptr;
    QTableWidget* FSearchResults = nullptr;
    QListWidget* FFieldsList = nullptr;
    QLabel* FFieldsLabel = nullptr;
    QToolButton* FFieldsButton = nullptr;
    QLineEdit* FCustomer = nullptr;
    QListWidget* FCustomerResults = nullptr;
    QComboBox* FShipAddress = nullptr;
    QComboBox* FBillAddress = nullptr;
    QLabel* FShippingAddressLabel = nullptr;
    QLabel* FCustGroupLabel = nullptr;
    QToolButton* FAddressButton = nullptr;
    QWidget* FAddressPickers = nullptr;
    QComboBox* FShippingMethod = nullptr;
    QComboBox* FPaymentMethod = nullptr;
    QComboBox* FOrderStatus = nullptr;
    QLabel* FDeliveryLabel = nullptr;
    QLabel* FPaymentLabel = nullptr;
    QLabel* FStatusLabel = nullptr;
    QToolButton* FDeliveryButton = nullptr;
    QDoubleSpinBox* FShippingCost = nullptr;
    QPlainTextEdit* FComments = nullptr;
    TPosLineGrid* FLines = nullptr;
    QLabel* FEmptyLines = nullptr;
    QLabel* FProdTotal = nullptr;
    QLabel* FProdTotalWithTax = nullptr;
    QLabel* FShippingWithTax = nullptr;
    QLabel* FOrderTotal = nullptr;
    QLabel* FHintPanel = nullptr;
    QWidget* FRightPane = nullptr;
    QGroupBox* FOptionsGroup = nullptr;
    QVBoxLayout* FOptionsLayout = nullptr;
    QWidget* FPreviewHost = nullptr;
    QVBoxLayout* FPreviewLayout = nullptr;
    QPointer<QWidget> FPreview;
    QLabel* FFinishCaption = nullptr;
    QLabel* FDateLabel = nullptr;

    QAction* FAcCashChange = nullptr;
    QAction* FAcSearchProduct = nullptr;
    QAction* FAcCreateStay = nullptr;
    QAction* FAcCreateExit = nullptr;
    QAction* FAcCreatePrint = nullptr;
    QAction* FAcSavePdf = nullptr;
    QAction* FAcPrint = nullptr;
    QAction* FAcCreateNew = nullptr;
    QAction* FAcRightPane = nullptr;
    QAction* FAcScannerSettings = nullptr;
    QAction* FAcReceiptOptions = nullptr;
    QAction* FAcNewCustomer = nullptr;
    QAction* FAcAddAddress = nullptr;
    QAction* FAcExit = nullptr;
    QAction* FAcRemove = nullptr;
    QAction* FAcIncQuantity = nullptr;
    QAction* FAcDecQuantity = nullptr;
    QAction* FAcShowDisabled = nullptr;

    int FUpdating = 0;
    bool FClosingWithOk = false;
    bool FCreated = false;
};

}  // namespace tb
