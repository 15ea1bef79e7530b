/*
 * Connects the widgets of the point-of-sale window to a TPosSaleModel, which holds the order. A
 * handler takes a picker's, cell's or dialog's value, hands it to the model and, where amounts can
 * change, ends in RefreshLines, which redraws lines and totals from the model. Programmatic fills
 * of pickers and grid run under TUpdateGuard, and their result is then passed to the model
 * explicitly. Shipping and payment methods can arrive late, so a choice read from the ini waits in
 * a pending field until its list is filled. After an order is created, the cached reports are
 * dropped and FReportsOrderId is set before a report is loaded for it.
 */
#include "orders/PointOfSale.h"

#include "app/ConnectionSplash.h"
#include "app/MessageDialogs.h"
#include "app/StringConstants.h"
#include "db/DataOperator.h"
#include "foundation/LogFacade.h"
#include "foundation/OwnedObject.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/ScopeGuard.h"
#include "model/EntityChangeKinds.h"
#include "model/ShopText.h"
#include "orders/PosCustomerEditor.h"
#include "orders/SearchProduct.h"
#include "settings/IniFile.h"
#include "settings/ManagerSettings.h"
#include "shopmodel/ProductOptionsInfo.h"
#include "ui/ControllerServices.h"

#include <QtCore/QLocale>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// The value given for this macro carries its own operator: LoadOrderReport passes " = 15" for
// order 15, not the bare id.
const QString kOrdersIdListMacro = QStringLiteral("/*ORDERS_ID_LIST*/");

// Both literals go through fromLatin1, so they have to stay plain ASCII; UTF-8 text typed here
// would come out garbled.
QString PointOfSaleText(const char* AName, const char* ADefault)
{
    return GetStringConstant(QString::fromLatin1(AName), QString::fromLatin1(ADefault));
}

// The name is put in by a plain replace, not by a printf-style call, so a percent sign in a
// product name stays text and a translation without "%s" does no harm.
QString NotAvailableText(const QString& AName)
{
    return PointOfSaleText("cvProductIsNotAvailableInTheSuchQuantity",
        "Unable to add : product \"%s\" is not available in such quantity!")
        .replace(QStringLiteral("%s"), AName);
}

// ",0.00;-0.00"
QString PointOfSaleMoney(double AValue)
{
    // Follows the default locale, group separators included: 1234.5 becomes "1,234.50" in US
    // English and "1.234,50" in German. PointOfSaleNumber has to read these texts back.
    return QLocale().toString(AValue, 'f', 2);
}

// A number typed in a cell: the locale's form, else the other separator.
bool PointOfSaleNumber(const QString& AText, double& AValue)
{
    QString text = AText.trimmed();
    // Group separators go first, so that an amount written by PointOfSaleMoney can be edited in
    // place: German "1.234,50" becomes "1234,50" and is read as 1234.5.
    text.remove(QLocale().groupSeparator());
    bool ok = false;
    AValue = QLocale().toDouble(text, &ok);
    // Second try when the locale refuses the text: with French settings "12.5" fails above and is
    // read here as 12.5. If this fails too, AValue is 0 and the result false, so callers must test
    // the result and not the value.
    if (!ok)
        AValue = QLocale::c().toDouble(QString(text).replace(u',', u'.'), &ok);
    return ok;
}

// The result list's columns: caption and the search SQL's column.
struct TPointOfSaleResultColumn {
    const char* Caption;
    const char* Field;
};
// The order counts: SearchProduct addresses these columns by index, writing column 3 as money and
// aligning 0, 3 and 4 to the right. Moving an entry means changing those numbers as well.
constexpr TPointOfSaleResultColumn kPointOfSaleResultColumns[] = {{"ID", "product_id"},
    {"Name", "name"}, {"Model", "model"}, {"Price", "price"}, {"Quantity", "quantity"},
    {"SKU", "sku"}, {"Status", "status"}};

}  // namespace

TfmPointOfSale::TfmPointOfSale(TUiServices& AUi, QWidget* AOwner, TPosSaleModelOptions AOptions)
    : TfmCustomPointOfSale(AUi, AOwner), FSearchQuery(std::make_unique<TDataOperator>())
{
    setObjectName(QStringLiteral("fmPointOfSale"));
    // The model has to exist before the pickers are filled below, since FillStatusPicker and
    // RefreshMethods read from it without a null test.
    FModel = std::make_unique<TPosSaleModel>(this, std::move(AOptions));

    // The search fields: the first four ticked.
    const QStringList captions = ProductSearchFieldCaptions(
        dynamic_cast<TOCConnectionInfo&>(*ConnectionInfo()).StoreVersion());
    {
        const TUpdateGuard guard(*this);
        for (int i = 0; i < captions.size(); ++i) {
            auto* item = new QListWidgetItem(captions.at(i), FieldsListCCB());
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // Only the starting state: ReadSettingsFromIni replaces these ticks when the ini holds
            // a stored list.
            item->setCheckState(i < 4 ? Qt::Checked : Qt::Unchecked);
        }
    }
    // The fill above ran under the guard; this one signal, sent by hand once the guard is gone,
    // stands for the changes of all the items.
    emit FieldsListCCB()->itemChanged(FieldsListCCB()->item(0));

    QTableWidget* results = SearchResults();
    results->setColumnCount(int(std::size(kPointOfSaleResultColumns)));
    QStringList headers;
    for (const auto& column : kPointOfSaleResultColumns)
        headers << QString::fromLatin1(column.Caption);
    results->setHorizontalHeaderLabels(headers);

    FillStatusPicker();
    FModel->SetMethodsChangedEvent([this] {
        // The titles arrive from the bridge's replies: fill the pickers
        // once the reply's handling is over.
        QMetaObject::invokeMethod(
            this, [this] { RefreshMethods(); }, Qt::QueuedConnection);
    });
    // Takes the methods the model knows already; later arrivals come through the event set above.
    RefreshMethods();

    // Each change of the focused line restarts this timer, so running through the grid with the
    // arrow keys builds the option editors just for the line where the focus rests for 500 ms. The
    // row is read when the timer fires; with no current row ProductOfRow gives -1 and the options
    // group is emptied.
    tmrOptions.setSingleShot(true);
    tmrOptions.setInterval(500);
    connect(&tmrOptions, &QTimer::timeout, this, [this] {
        const int row = LineGrid()->currentRow();
        ShowOptionsOf(ProductOfRow(row));
    });
}

TfmPointOfSale::~TfmPointOfSale()
{
    // Saved in this destructor, while the widgets and FModel still exist and virtual calls still
    // reach this class's WriteSettingsToIni; in the base destructor neither FModel nor that
    // override is available.
    SaveFormSettings();
    ClearOptionsGroup();
}

std::unique_ptr<TfmPointOfSale> TfmPointOfSale::Make(
    TUiServices& AUi, QWidget* AOwner, TPosSaleModelOptions AOptions)
{
    auto window = std::make_unique<TfmPointOfSale>(AUi, AOwner, std::move(AOptions));
    // FormCreate runs after the constructor has finished, because virtual calls made during base
    // construction would not reach this class's overrides. Create the window through Make, not by
    // the constructor alone.
    window->FormCreate();
    return window;
}

void TfmPointOfSale::CreateNewOrder(TUiServices& AUi)
{
    try {
        // The window lives inside the try block, so it is destroyed, and its settings are saved,
        // before the lists are told to refresh below. An exception does not skip that refresh.
        std::unique_ptr<TfmPointOfSale> window = Make(AUi, QApplication::activeWindow());
        window->ExecuteMod();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmPointOfSale.CreateNewOrder"));
        ShowMessageError(ExceptionText(e));
    }
    // Order lists refresh, whatever was written.
    PubSubEntityChange()->Publish({kEntityChangeOrders});
}

void TfmPointOfSale::InitDBNames()
{
    FDBNames = {QStringLiteral("order"), QStringLiteral("order_id"), QStringLiteral("customer_id"),
        QStringLiteral("quantity")};
}

QString TfmPointOfSale::GetHeaderText()
{
    return FModel->HeaderCurrencyCode();
}

int TfmPointOfSale::NextOrderNumberHint()
{
    return FModel->NextOrderNumberHint();
}

void TfmPointOfSale::InitAfterCreate()
{
    TfmCustomPointOfSale::InitAfterCreate();
    // The stored field list's text first; the ini's states follow.
    RefreshLines();
}

// --- pickers -----------------------------------------------------------------------------

void TfmPointOfSale::FillStatusPicker()
{
    const TUpdateGuard guard(*this);
    // The choice is carried over by its status id, since clear() drops it and the same status may
    // sit at another index after the refill.
    const QVariant current = PickerValue(OrderStatusLCB());
    OrderStatusLCB()->clear();
    for (const TPosOrderStatus& status : FModel->OrderStatuses())
        OrderStatusLCB()->addItem(status.Name, status.OrderStatusId);
    SetPickerValue(OrderStatusLCB(), current);
}

// Rebuilds both method pickers and then brings the model in line with what they show. A choice
// pending from the ini goes before the model's current one. Example: the ini holds 2 while the
// list is still empty, so 2 stays pending; when the titles arrive, entry 2 is selected, the
// pending value returns to -1 and the model is given 2.
void TfmPointOfSale::RefreshMethods()
{
    {
        const TUpdateGuard guard(*this);
        ShippingMethodLCB()->clear();
        for (const TPosShippingMethod& method : FModel->ShippingMethods())
            ShippingMethodLCB()->addItem(method.Name, method.Index);
        PaymentMethodLCB()->clear();
        for (const TPosPaymentMethod& method : FModel->PaymentMethods())
            PaymentMethodLCB()->addItem(method.Name, method.Index);
        SetPickerValue(ShippingMethodLCB(),
            FPendingShippingMethod >= 0 ? FPendingShippingMethod : FModel->ShippingMethod());
        SetPickerValue(PaymentMethodLCB(),
            FPendingPaymentMethod >= 0 ? FPendingPaymentMethod : FModel->PaymentMethod());
        // A pending choice is given up as soon as its list has entries, whether or not it was
        // found among them; otherwise it would override the user's own pick at the next refill.
        if (ShippingMethodLCB()->count() > 0)
            FPendingShippingMethod = -1;
        if (PaymentMethodLCB()->count() > 0)
            FPendingPaymentMethod = -1;
        // A stored choice waits for its list: the first method otherwise.
        if (PickerBlank(ShippingMethodLCB()) && ShippingMethodLCB()->count() > 0)
            ShippingMethodLCB()->setCurrentIndex(0);
    }
    // The picks made under the guard are handed on here. The blank test matters because an invalid
    // value turns into 0 by toInt, and 0 is a usable method index.
    if (PickerValue(ShippingMethodLCB()).toInt() != FModel->ShippingMethod()
        && !PickerBlank(ShippingMethodLCB()))
        ShippingMethodChanged();
    // Payment gets no fallback to the first entry here, unlike shipping; a blank picker leaves the
    // model's method as it is, and CheckOrderDetails asks for one later.
    if (!PickerBlank(PaymentMethodLCB()))
        FModel->SetPaymentMethod(PickerValue(PaymentMethodLCB()).toInt());
    RefreshPickerLabels();
    RefreshLines();
}

void TfmPointOfSale::ShippingMethodChanged()
{
    const QVariant value = PickerValue(ShippingMethodLCB());
    // No method is -1 and not 0, as CheckOrderDetails accepts 0 and above as a choice.
    // PaymentMethodChanged follows the same rule, while an order status uses 0 for none.
    FModel->SetShippingMethod(value.isValid() ? value.toInt() : -1);
    RefreshLines();
}

void TfmPointOfSale::PaymentMethodChanged()
{
    const QVariant value = PickerValue(PaymentMethodLCB());
    FModel->SetPaymentMethod(value.isValid() ? value.toInt() : -1);
}

void TfmPointOfSale::OrderStatusChanged()
{
    const QVariant value = PickerValue(OrderStatusLCB());
    FModel->SetOrderStatus(value.isValid() ? value.toInt() : 0);
}

void TfmPointOfSale::ShippingCostEdited(double AValue)
{
    // RefreshLines writes the model's cost back into the edit with its signals blocked, so the
    // call does not return here.
    FModel->SetShippingCost(AValue);
    RefreshLines();
}

void TfmPointOfSale::CommentChanged()
{
    FModel->SetComment(CommentsMemo()->toPlainText());
}

bool TfmPointOfSale::CheckOrderDetails()
{
    if (!TfmCustomPointOfSale::CheckOrderDetails())
        return false;
    // Stops at the first picker without a choice, payment before shipping, so one balloon shows at
    // a time. The editing mode is switched on before setFocus because a hidden or disabled widget
    // cannot take the focus.
    for (QComboBox* picker : {PaymentMethodLCB(), ShippingMethodLCB()}) {
        if (PickerValue(picker).isValid() && PickerValue(picker).toInt() >= 0)
            continue;
        SetDeliveryPaymentEditMode(true);
        picker->setFocus();
        ShowRequiredBalloon(picker);
        return false;
    }
    return true;
}

// --- customer ----------------------------------------------------------------------------

void TfmPointOfSale::SearchCustomers(const QString& AText)
{
    // The model takes the text itself; "%T%" is the list's own pattern.
    QString text = AText;
    // Takes off the pattern's outer signs: "%smith%" becomes "smith", and a lone "%" or "%%"
    // becomes an empty text. "*" is passed on unchanged.
    if (text != QLatin1String("*") && text.startsWith(u'%') && text.endsWith(u'%'))
        text = text.mid(1, text.size() - 2);
    // These rows stay parallel to the list: entry i of CustomerResults is FCustomerRows[i], and
    // CustomerOfListRow relies on it. Do not sort or filter one without the other.
    FCustomerRows = FModel->SearchCustomers(text);
    CustomerResults()->clear();
    int current = -1;
    for (int i = 0; i < FCustomerRows.size(); ++i) {
        CustomerResults()->addItem(FCustomerRows.at(i).CustomerName);
        // Finds the order's present customer among the hits, so that a new search keeps it marked;
        // without a match no row is chosen here.
        if (FCustomerRows.at(i).CustomerId == FUserID)
            current = i;
    }
    if (current >= 0)
        CustomerResults()->setCurrentRow(current);
}

int TfmPointOfSale::CustomerOfListRow(int ARow) const
{
    return ARow >= 0 && ARow < FCustomerRows.size() ? FCustomerRows.at(ARow).CustomerId : -1;
}

// Returns the id now loaded, or -1 when there is none, and callers store the result in FUserID. An
// id below 1 clears the customer. An id the model already holds is read again, which is how an
// address just added in the customer dialog gets into the pickers.
int TfmPointOfSale::LoadCustomer(int ACustomerId)
{
    if (ACustomerId < 1) {
        FModel->ClearCustomer();
        return -1;
    }
    if (FModel->CustomerId() == ACustomerId)
        return FModel->ReloadCustomer() ? ACustomerId : -1;
    return FModel->LoadCustomer(ACustomerId) ? ACustomerId : -1;
}

void TfmPointOfSale::LoadCustomerAddresses(int AAddressId)
{
    // A positive id becomes both the shipping and the payment address; with 0 or less the model's
    // own two choices stay, and the pickers are just filled again.
    if (AAddressId > 0) {
        FModel->SetShippingAddressId(AAddressId);
        FModel->SetPaymentAddressId(AAddressId);
    }
    FillAddressPickers();
}

void TfmPointOfSale::FillAddressPickers()
{
    const TUpdateGuard guard(*this);
    for (QComboBox* picker : {ShipAddressExtLCB(), BillAddressExtLCB()}) {
        picker->clear();
        for (const TPosAddress& address : FModel->Addresses()) {
            // The shipping entries also carry city and postcode. All parts go into one arg() call,
            // which substitutes in a single pass, so a "%2" inside an address stays text.
            const QString text = picker == ShipAddressExtLCB()
                ? QStringLiteral("%1, %2, %3 %4")
                      .arg(address.CustomerName, DecodeShopText(address.Address1),
                          DecodeShopText(address.City), DecodeShopText(address.Postcode))
                : QStringLiteral("%1, %2").arg(
                    address.CustomerName, DecodeShopText(address.Address1));
            picker->addItem(text, address.AddressId);
        }
    }
    // The selection comes from the model, not from what the pickers showed before, so this must
    // follow the fill and any SetShippingAddressId or SetPaymentAddressId.
    SetPickerValue(ShipAddressExtLCB(), FModel->ShippingAddressId());
    SetPickerValue(BillAddressExtLCB(), FModel->PaymentAddressId());
    lblCustGroup()->setText(
        FModel->CustomerId() > 0 ? FModel->CustomerGroupName() : QStringLiteral("None"));
    lblShippingAddress()->setText(GetShippingAddressText());
}

void TfmPointOfSale::ShippingAddressChanged()
{
    const QVariant value = PickerValue(ShipAddressExtLCB());
    // 0 stands for no address. The lines are drawn again afterwards because the amounts shown are
    // read from the model.
    FModel->SetShippingAddressId(value.isValid() ? value.toInt() : 0);
    RefreshLines();
}

void TfmPointOfSale::BillingAddressChanged()
{
    const QVariant value = PickerValue(BillAddressExtLCB());
    FModel->SetPaymentAddressId(value.isValid() ? value.toInt() : 0);
    RefreshLines();
}

QString TfmPointOfSale::GetShippingAddressText()
{
    return FModel->ShippingAddressText();
}

bool TfmPointOfSale::CreateNewCustomer()
{
    const TOwnedObject<TfmPosCustomerEditor> dialog(
        new TfmPosCustomerEditor(this, PointOfSaleText("cvNewCustomer", "New Customer")));
    dialog->StartInsert(TPosSaleModel::NewCustomerValues());
    if (!dialog->ShowModalOK())
        return false;
    // The id is read while the dialog still exists. Loading the customer can fail after the dialog
    // was accepted; FUserID is then -1 and the result false. Exceptions pass to the caller, unlike
    // in AddCustomerAddress, which logs them.
    const int id = dialog->CustomerId();
    CustomerPE()->clear();
    FUserID = LoadCustomer(id);
    UpdateCustomerInfo();
    return FUserID > 0;
}

void TfmPointOfSale::AddCustomerAddress()
{
    if (FUserID < 1)
        return;
    try {
        const TOwnedObject<TfmPosCustomerEditor> dialog(new TfmPosCustomerEditor(
            this, PointOfSaleText("cvEditOrderCustomers", "Edit Customers")));
        dialog->StartEdit(FUserID);
        if (!dialog->ShowModalOK())
            return;
        // When the model already holds this id, LoadCustomer reads the customer anew instead of
        // keeping the old addresses. A failed read leaves FUserID at -1, that is, no customer.
        FUserID = LoadCustomer(FUserID);
        UpdateCustomerInfo();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmPointOfSale.AddCustomerAddress"));
    }
}

// --- products and lines ------------------------------------------------------------------

QStringList TfmPointOfSale::CheckedSearchFields() const
{
    QStringList fields;
    for (int i = 0; i < FieldsListCCB()->count(); ++i) {
        QListWidgetItem* item = FieldsListCCB()->item(i);
        // The lower-cased caption is itself the key the model searches by, "Model" giving "model",
        // so the item texts must not be translated or decorated.
        if (item->checkState() == Qt::Checked)
            fields << item->text().toLower();
    }
    return fields;
}

bool TfmPointOfSale::SearchProduct(const QString& AText, bool)
{
    QTableWidget* results = SearchResults();
    // Emptied before the search, so a failed or empty one does not leave old hits that no longer
    // match the query's records.
    results->setRowCount(0);
    try {
        if (!FModel->SearchProducts(*FSearchQuery, AText, CheckedSearchFields(),
                acSearchProdShowDisabled()->isChecked()))
            return false;
        // The data set stays open after this method: AddFoundProduct later takes the record from
        // it by the table's row. The table must therefore keep the record order, without sorting.
        TDataSet& data = FSearchQuery->DataSet();
        const int rows = int(data.recordCount());
        results->setRowCount(rows);
        for (int c = 0; c < int(std::size(kPointOfSaleResultColumns)); ++c) {
            const TDataField* field =
                data.findField(QString::fromLatin1(kPointOfSaleResultColumns[c].Field));
            // A column the query does not return stays empty instead of failing the search.
            if (!field)
                continue;
            const bool money = c == 3;
            for (int r = 0; r < rows; ++r) {
                const QVariant value = data.value(r, field->index());
                auto* item = new QTableWidgetItem(
                    money ? PointOfSaleMoney(value.toDouble()) : DecodeShopText(value.toString()));
                if (money || c == 0 || c == 4)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                results->setItem(r, c, item);
            }
        }
        // The first hit is selected at once, so a product can be added without picking a row.
        if (rows > 0)
            results->selectRow(0);
        return rows > 0;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmPointOfSale.SearchProduct"));
        return false;
    }
}

void TfmPointOfSale::AddProduct(bool AFromSearchResult)
{
    if (AFromSearchResult)
        AddFoundProduct();
    else
        AddProductAction();
}

void TfmPointOfSale::AddFoundProduct()
{
    if (!FSearchQuery->HasDataSet())
        return;
    TDataSet& data = FSearchQuery->DataSet();
    if (data.recordCount() == 0)
        return;
    // currentRow is -1 when no row is current; the first hit is taken then. Records count from 1
    // and rows from 0, so row 2 is record 3 below.
    const int row = qMax(0, SearchResults()->currentRow());
    TfmConnectionSplash::ShowSplash(PointOfSaleText("cvPleaseWait", "Please, wait ..."));
    // Hides the splash on every way out of the method, an exception included.
    const TScopeExit hide([] { TfmConnectionSplash::HideSplash(); });
    try {
        data.setRecNo(row + 1);
        ReportAdded(FModel->AddProduct(FModel->ProductRecordOf(data)));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmPointOfSale.AddProductToOrder"));
    }
    // Outside the try block, so the grid shows the model's state even when adding failed.
    RefreshLines();
}

void TfmPointOfSale::ReportAdded(const TPosAddResult& AResult)
{
    switch (AResult.Outcome) {
    case TPosAddOutcome::Added:
    case TPosAddOutcome::QuantityRaised:
        // The product went in, but with less than the wanted quantity: the warning takes the place
        // of the success alert and no line is selected.
        if (AResult.QuantityCut) {
            ShowWarning(LineGrid(), NotAvailableText(AResult.ProductName));
            break;
        }
        ShowDesktopAlert(
            PointOfSaleText("cvProductAddedToOrder", "Product \"%s\" was added to order")
                .replace(QStringLiteral("%s"), AResult.ProductName));
        // The grid gets a new line's row only in RefreshLines, which AddFoundProduct calls after
        // this method, so the selection is queued. The row count is tested again when it runs,
        // since the line may have been removed meanwhile.
        if (AResult.LineIndex >= 0)
            QMetaObject::invokeMethod(
                this,
                [this, row = AResult.LineIndex] {
                    if (row < LineGrid()->rowCount())
                        LineGrid()->selectRow(row);
                },
                Qt::QueuedConnection);
        break;
    case TPosAddOutcome::Disabled:
        ShowWarning(LineGrid(),
            PointOfSaleText(
                "cvProductIsStatusDisabled", "Unable to add : product \"%s\" status is disabled!")
                .replace(QStringLiteral("%s"), AResult.ProductName));
        break;
    case TPosAddOutcome::NotAvailable:
        ShowWarning(LineGrid(), NotAvailableText(AResult.ProductName));
        break;
    case TPosAddOutcome::NotFound:
    case TPosAddOutcome::Failed:
        ShowMessageInformation(
            PointOfSaleText("cvUnableToAddProductToOrder", "Unable to add product \"%s\" to order.")
                .replace(QStringLiteral("%s"), AResult.ProductName));
        break;
    }
}

void TfmPointOfSale::AddProductAction()
{
    try {
        TProductRecord product;
        if (!TfmSearchProduct::GetProducts(product, FModel->CustomerGroup(), this))
            return;
        TfmConnectionSplash::ShowSplash(PointOfSaleText("cvPleaseWait", "Please, wait ..."));
        const TScopeExit hide([] { TfmConnectionSplash::HideSplash(); });
        bool ok = false;
        // A record without a readable, positive product_id is ignored without a message.
        const int id = ProductRecordValue(product, QStringLiteral("product_id")).toInt(&ok);
        if (ok && id > 0)
            FModel->AddProduct(product);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmPointOfSale.AddProductAction"));
    }
    RefreshLines();
}

int TfmPointOfSale::LineCount() const
{
    // Gives 0 until the constructor has made FModel, so ProductOfRow and LineCellEdited refuse
    // every row until then.
    return FModel ? FModel->LineCount() : 0;
}

int TfmPointOfSale::ProductOfRow(int ARow) const
{
    return ARow >= 0 && ARow < LineCount() ? FModel->Lines().at(ARow).ProductId : -1;
}

void TfmPointOfSale::RemoveProducts(const QList<int>& AProductIds)
{
    FModel->RemoveProducts(AProductIds);
    RefreshLines();
}

void TfmPointOfSale::ChangeLineQuantity(int ARow, int AStep)
{
    // The model settles the new quantity; a step that stock does not allow adds a warning, and the
    // grid is drawn again in either case.
    const TPosQuantityResult result = FModel->ChangeLineQuantity(ARow, AStep);
    if (result.NotAvailable)
        ShowWarning(LineGrid(), NotAvailableText(FModel->Lines().at(ARow).Name));
    RefreshLines();
}

void TfmPointOfSale::LineCellEdited(int ARow, int AColumn, const QString& AText)
{
    if (ARow < 0 || ARow >= LineCount())
        return;
    double value = 0;
    // A text that is no number changes nothing in the model, yet the queued refresh below still
    // runs and puts the old value back into the cell.
    const bool number = PointOfSaleNumber(AText, value);
    if (number) {
        switch (AColumn) {
        case lcQuantity: {
            FIsQuantityChange = true;
            // Quantities are whole numbers: a typed 2.5 becomes 3. FIsQuantityChange is raised
            // just for the time of this call.
            const TPosQuantityResult result = FModel->SetLineQuantity(ARow, int(qRound(value)));
            FIsQuantityChange = false;
            if (result.NotAvailable)
                ShowWarning(LineGrid(), NotAvailableText(FModel->Lines().at(ARow).Name));
            break;
        }
        case lcPrice:
            FModel->SetLinePrice(ARow, value);
            break;
        case lcPriceInclTax:
            FModel->SetLinePriceWithTax(ARow, value);
            break;
        default:
            break;
        }
    }
    // Not inside the grid's own commit.
    QMetaObject::invokeMethod(
        this, [this] { RefreshLines(); }, Qt::QueuedConnection);
}

void TfmPointOfSale::ReCalcOrderPrices()
{
    try {
        FModel->Recalculate();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmPointOfSale.ReCalcOrderPrices"));
    }
    RefreshLines();
}

// Redraws lines, totals, shipping cost and selection from the model, and reads nothing back from
// the cells. Existing items are reused and missing ones created, so it can run after any change.
// It must not run inside a cell's commit, which is why LineCellEdited queues it.
void TfmPointOfSale::RefreshLines()
{
    QTableWidget* grid = LineGrid();
    const TUpdateGuard guard(*this);
    // Read before setRowCount, which can move the current cell when rows disappear.
    const int current = grid->currentRow();
    const QList<TPosLine>& lines = FModel->Lines();
    grid->setRowCount(int(lines.size()));
    double withTax = 0;
    for (int row = 0; row < lines.size(); ++row) {
        const TPosLine& line = lines.at(row);
        withTax += line.TotalPrice;
        const auto cell = [&](int AColumn, const QString& AText, bool AEditable) {
            QTableWidgetItem* item = grid->item(row, AColumn);
            if (!item) {
                item = new QTableWidgetItem;
                // The grid owns the item from here on and deletes it with its row.
                grid->setItem(row, AColumn, item);
            }
            item->setText(AText);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (AEditable)
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            if (AColumn >= lcQuantity)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        };
        cell(lcImage, QString(), false);
        cell(lcProductInfo, TPosSaleModel::LineReference(line) + u'\n' + line.Name, false);
        cell(lcQuantity, QString::number(line.Quantity), true);
        cell(lcPrice, PointOfSaleMoney(line.Price), true);
        cell(lcPriceInclTax, PointOfSaleMoney(line.PriceInclTax), true);
        cell(lcTotal, PointOfSaleMoney(line.TotalPrice), false);
    }
    // Keeps the user's row and column. With no current row before, the last line is chosen, which
    // puts the first product added into focus. If the former row no longer exists, the grid's own
    // choice stays.
    if (current >= 0 && current < grid->rowCount())
        grid->setCurrentCell(
            current, grid->currentColumn() < 0 ? lcProductInfo : grid->currentColumn());
    else if (grid->rowCount() > 0 && current < 0)
        grid->setCurrentCell(grid->rowCount() - 1, lcProductInfo);
    const TTotalInfo& totals = FModel->TotalInfo();
    // The third amount is what the total holds beyond the lines. With a subtotal of 100, lines of
    // 120 with tax and a total of 130, SetTotals receives 100, 120, 10 and 130.
    SetTotals(totals.SubTotal, withTax, totals.Total - withTax, totals.Total);
    {
        // setValue would otherwise signal a change, and ShippingCostEdited would call this method
        // again.
        const QSignalBlocker block(ShippingCostCE());
        ShippingCostCE()->setValue(FModel->ShippingCost());
    }
    // The options of a product whose line has gone are taken down. The test for 0 and above leaves
    // out the marks -1, nothing shown, and -2, which ShowCreateFailure uses to force a rebuild.
    if (FOptionsProductId >= 0 && FModel->LineOfProduct(FOptionsProductId) < 0)
        ClearOptionsGroup();
}

void TfmPointOfSale::FocusedLineChanged(int)
{
    // The row passed in is not needed, since the timer's handler asks the grid when it fires.
    tmrOptions.start();
}

// --- options of the focused line ---------------------------------------------------------

void TfmPointOfSale::ClearOptionsGroup()
{
    QVBoxLayout* layout = OptionsLayout();
    // takeAt hands over the layout item but not its widget, so both are released here. The widget
    // goes by deleteLater because this can run inside a signal of one of its own editors, by way
    // of SetOptionChoice and RefreshLines.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    OptionsGroup()->hide();
    FOptionsProductId = -1;
}

// Builds one editor per option of the product: a combo box for a list of values, a check list for
// a check group, else a text field. Each editor reports through SetOptionChoice with the ids it
// captured. A product already shown is left alone, so an editor in use keeps its focus and text.
void TfmPointOfSale::ShowOptionsOf(int AProductId)
{
    if (AProductId == FOptionsProductId && AProductId >= 0)
        return;
    // The old editors go before the product is looked up, so a product without options leaves the
    // group hidden.
    ClearOptionsGroup();
    TOcProductOptionsInfo* info = AProductId >= 0 ? FModel->OptionsInfo(AProductId) : nullptr;
    if (!info || info->Options().RecordCount() == 0)
        return;
    FOptionsProductId = AProductId;
    auto* form = new QWidget(OptionsGroup());
    auto* rows = new QFormLayout(form);
    TModelGetDataProductOptionFull& options = info->Options();
    for (options.First(); !options.Eof(); options.Next()) {
        // Two ids are in play: the product option id names the value to be stored, while OptionId,
        // used below, finds the kind of editor and its items.
        const int productOptionId = options.FieldAsIntDef(
            dynamic_cast<TOCConnectionInfo&>(*ConnectionInfo()).fnProductOption_ProductOptionId(),
            0);
        const bool required = options.OptionRequired();
        QString caption = options.OptionName();
        if (required)
            caption += QStringLiteral(" *");
        auto* label = new QLabel(caption, form);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        const QString value = options.OptionValue();
        // Red appears after a creation was refused for a missing option, and just on required
        // options that are still blank. CreateOrder takes the highlight back on success.
        if (FHiLightRequiredOptions && required && value.trimmed().isEmpty())
            label->setStyleSheet(QStringLiteral("color: red"));
        const TOptionEditProperties* editor = info->GetEditProperties(options.OptionId());
        if (editor && !editor->Items.isEmpty() && editor->Kind != TOptionEditorKind::CheckGroup) {
            auto* combo = new QComboBox(form);
            // The empty first entry stands for no choice and lets the user undo one. A stored
            // value not in the list makes findData return -1, and qMax turns that into this entry.
            combo->addItem(QString(), QString());
            for (const TOptionEditItem& item : editor->Items)
                combo->addItem(item.Caption, item.Value);
            combo->setCurrentIndex(qMax(0, combo->findData(value)));
            // Connected after the initial index is set, so building the editor does not count as a
            // choice and starts no recalculation. The check list below is connected after its
            // ticks for the same reason.
            connect(combo, &QComboBox::currentIndexChanged, this,
                [this, AProductId, productOptionId, combo] {
                    SetOptionChoice(AProductId, productOptionId, combo->currentData().toString());
                });
            rows->addRow(label, combo);
        } else if (editor && editor->Kind == TOptionEditorKind::CheckGroup) {
            auto* list = new QListWidget(form);
            // Several choices are stored as one text joined by commas: "3,7" ticks the items with
            // the values 3 and 7. Skipping empty parts makes an empty text mean no ticks.
            const QStringList chosen = value.split(u',', Qt::SkipEmptyParts);
            for (const TOptionEditItem& item : editor->Items) {
                auto* entry = new QListWidgetItem(item.Caption, list);
                entry->setData(Qt::UserRole, item.Value);
                entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                entry->setCheckState(chosen.contains(item.Value) ? Qt::Checked : Qt::Unchecked);
            }
            list->setMaximumHeight(80);
            connect(
                list, &QListWidget::itemChanged, this, [this, AProductId, productOptionId, list] {
                    // The text is put together again from all the ticks, in the order of the list:
                    // with items 3, 5 and 7 and the first and last ticked it is "3,7".
                    QStringList values;
                    for (int i = 0; i < list->count(); ++i)
                        if (list->item(i)->checkState() == Qt::Checked)
                            values << list->item(i)->data(Qt::UserRole).toString();
                    SetOptionChoice(AProductId, productOptionId, values.join(u','));
                });
            rows->addRow(label, list);
        } else {
            auto* edit = new QLineEdit(value, form);
            // editingFinished comes on Enter or when the focus leaves, so the order is not
            // recalculated at each keystroke.
            connect(
                edit, &QLineEdit::editingFinished, this, [this, AProductId, productOptionId, edit] {
                    SetOptionChoice(AProductId, productOptionId, edit->text());
                });
            rows->addRow(label, edit);
        }
    }
    OptionsLayout()->addWidget(form);
    OptionsGroup()->show();
}

void TfmPointOfSale::SetOptionChoice(int AProductId, int AProductOptionId, const QString& AValue)
{
    try {
        // Looked up again by product id instead of being captured by the editors, since the order
        // may have changed after they were built. When there is no info, or SetOptionValue returns
        // false, nothing is recalculated.
        TOcProductOptionsInfo* info = FModel->OptionsInfo(AProductId);
        if (!info || !info->SetOptionValue(AProductOptionId, AValue))
            return;
        FModel->Recalculate();
        RefreshLines();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmPointOfSale.OptionValueChanged"));
    }
}

double TfmPointOfSale::ConvertPriceTax(bool AInclToExcl, double ARate, double APrice)
{
    return TPosSaleModel::ConvertPriceTax(AInclToExcl, ARate, APrice);
}

// --- the order ---------------------------------------------------------------------------

bool TfmPointOfSale::CreateOrder()
{
    FLastCreateError.clear();
    const TPosCreateResult result = FModel->CreateOrder();
    if (!result.Created()) {
        ShowCreateFailure(result);
        return false;
    }
    FHiLightRequiredOptions = false;
    // LoadOrderReport returns a cached report without looking at its order, so both caches must be
    // emptied whenever FReportsOrderId changes; otherwise the previous order would be printed.
    FCustomReport.reset();
    FReceiptReport.reset();
    FReportsOrderId = result.OrderId;
    ShowOrderNumber(result.OrderId);
    // Takes the former order's preview away; it stays empty if no invoice is prepared below.
    ShowFinishPreview(nullptr);
    // The invoice is prepared for the finish page only: Create & Exit and
    // Create & Stay show none.
    if (FShowPrintPage)
        PrepareInvoicePreview();
    return true;
}

void TfmPointOfSale::PrepareInvoicePreview()
{
    ICustomReport* invoice = GetInvoiceReport();
    // GetInvoiceReport has shown its own error by then, so this return is silent. The order is
    // already written at this point, and a failing preview does not change what CreateOrder
    // returns.
    if (!invoice)
        return;
    try {
        ShowFinishPreview(invoice->CreatePreviewWidget(frxNewOrderPreview()));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmPointOfSale.CreateOrder"));
        ShowMessageError(ExceptionText(e));
    }
}

// Opens the finish page for an order that exists already, with the same resets as CreateOrder but
// without writing anything.
void TfmPointOfSale::ShowInvoiceOf(int AOrderId)
{
    FCustomReport.reset();
    FReceiptReport.reset();
    FReportsOrderId = AOrderId;
    ShowOrderNumber(AOrderId);
    ShowFinishPreview(nullptr);
    SetCurrPage(tsFinish());
    PrepareInvoicePreview();
}

// Leads the user to the input that stopped the creation: it opens the part that holds it, sets the
// focus where needed and shows a balloon there. The reason stays in FLastCreateError in every
// case.
void TfmPointOfSale::ShowCreateFailure(const TPosCreateResult& AResult)
{
    FLastCreateError = AResult.Reason;
    switch (AResult.Status) {
    case TPosCreateStatus::NoCustomer:
        ShowRequiredBalloon(CustomerPE());
        break;
    case TPosCreateStatus::NoShippingAddress:
        // The address part is opened first, as a widget that is not shown cannot take the focus.
        btnAddress()->setChecked(true);
        ShipAddressExtLCB()->setFocus();
        ShowRequiredBalloon(ShipAddressExtLCB());
        break;
    case TPosCreateStatus::NoPaymentAddress:
        btnAddress()->setChecked(true);
        BillAddressExtLCB()->setFocus();
        ShowRequiredBalloon(BillAddressExtLCB());
        break;
    case TPosCreateStatus::NoLines:
        ShowRequiredBalloon(
            LineGrid(), PointOfSaleText("cvPOS_AddProductToOrder", "Add some products to order"));
        break;
    case TPosCreateStatus::NoOrderStatus:
    case TPosCreateStatus::NoPaymentMethod:
    case TPosCreateStatus::NoShippingMethod: {
        QComboBox* picker = AResult.Status == TPosCreateStatus::NoOrderStatus ? OrderStatusLCB()
            : AResult.Status == TPosCreateStatus::NoPaymentMethod             ? PaymentMethodLCB()
                                                                              : ShippingMethodLCB();
        SetDeliveryPaymentEditMode(true);
        picker->setFocus();
        ShowRequiredBalloon(picker);
        break;
    }
    case TPosCreateStatus::MissingOption:
        FHiLightRequiredOptions = true;
        if (AResult.Missing && AResult.Missing->LineIndex >= 0
            && AResult.Missing->LineIndex < LineGrid()->rowCount()) {
            LineGrid()->selectRow(AResult.Missing->LineIndex);
            // Neither a product id nor the -1 of an empty group, so the early return in
            // ShowOptionsOf is passed over and the labels are built with the red mark. If the
            // timer fires later for the same line, it finds the product shown and does nothing.
            FOptionsProductId = -2;  // painted again with the highlight
            ShowOptionsOf(ProductOfRow(AResult.Missing->LineIndex));
        }
        ShowRequiredBalloon(OptionsGroup()->isVisible() ? static_cast<QWidget*>(OptionsGroup())
                                                        : static_cast<QWidget*>(LineGrid()),
            PointOfSaleText("cv_specify_required_options", "You need to specify required options"));
        break;
    // No message here; the reason can be read just from FLastCreateError.
    case TPosCreateStatus::Busy:
        break;
    case TPosCreateStatus::NoRight:
    case TPosCreateStatus::UnknownCurrency:
    case TPosCreateStatus::WriteFailed:
    // Not reached from CreateOrder, which comes here when Created() is false; it is listed so that
    // the switch covers this value too.
    case TPosCreateStatus::Created:
        ShowMessageError(AResult.Reason);
        break;
    }
}

void TfmPointOfSale::ClearOrder()
{
    // The model is emptied before the base class resets its part, and RefreshLines comes last so
    // that it draws the cleared order.
    FModel->ClearOrder();
    TfmCustomPointOfSale::ClearOrder();
    ClearOptionsGroup();
    RefreshLines();
}

// Loads a report once and keeps it in AReport, one of the two report members. The caller gets a
// borrowed pointer that is good until CreateOrder or ShowInvoiceOf resets that member. On failure
// the result is null, with a message if AShowError is set.
ICustomReport* TfmPointOfSale::LoadOrderReport(
    std::unique_ptr<ICustomReport>& AReport, const QString& AName, bool AShowError)
{
    if (AReport)
        return AReport.get();
    // Before an order was created or shown here, the model's last order id serves instead.
    const int orderId = FReportsOrderId > 0 ? FReportsOrderId : FModel->LastOrderId();
    try {
        IReportService* service = ReportService();
        // The throws here and below end in this method's own catch, so a missing service, a
        // missing report and a failed load are logged and reported in one place.
        if (!service)
            throw EInvalidArgument(QStringLiteral("The reports are not available"));
        AReport = service->LoadReport(AName);
        if (!AReport)
            throw EInvalidArgument(QStringLiteral("The report \"%1\" is not available").arg(AName));
        AReport->AddValueToMap(kOrdersIdListMacro, QStringLiteral(" = %1").arg(orderId));
        return AReport.get();
    } catch (const std::exception& e) {
        // A report that was loaded but not given its order id must not stay cached, or the next
        // call would return it as ready.
        AReport.reset();
        LogException(e, QStringLiteral("TfmPointOfSale.GetReport"));
        if (AShowError)
            ShowMessageError(ExceptionText(e));
        return nullptr;
    }
}

ICustomReport* TfmPointOfSale::GetInvoiceReport()
{
    return LoadOrderReport(FCustomReport, QStringLiteral("Invoice"), true);
}

ICustomReport* TfmPointOfSale::GetReceiptReport()
{
    TCustomManagerSettings& settings = ManagerSettings();
    // Without the setting, or with a value other than 1, "Receipt_58" is used. A receipt that
    // cannot be loaded is logged without a message, unlike the invoice.
    const bool wide = settings.ValuePresent(QStringLiteral("Receipt_Format"))
        && settings.GetIntegerSettings(QStringLiteral("Receipt_Format")) == 1;
    return LoadOrderReport(
        FReceiptReport, wide ? QStringLiteral("Receipt_80") : QStringLiteral("Receipt_58"), false);
}

QString TfmPointOfSale::InvoiceFileName()
{
    return QStringLiteral("Invoice %1.pdf").arg(FReportsOrderId);
}

// --- settings ----------------------------------------------------------------------------

void TfmPointOfSale::WriteSettingsToIni(TTbIniFile& AIni, const QString& ASection)
{
    TfmCustomPointOfSale::WriteSettingsToIni(AIni, ASection);
    QStringList states;
    // One digit per field, by position: the default ticks with seven fields are stored as
    // "1,1,1,1,0,0,0". Adding or reordering captions therefore shifts the meaning of stored texts.
    for (int i = 0; i < FieldsListCCB()->count(); ++i)
        states << (FieldsListCCB()->item(i)->checkState() == Qt::Checked ? QStringLiteral("1")
                                                                         : QStringLiteral("0"));
    AIni.WriteString(ASection, QStringLiteral("FieldsListCCB"), states.join(u','));
}

void TfmPointOfSale::ReadSettingsFromIni(
    TTbIniFile& AIni, const QString& ASection, bool AKeepCurrent)
{
    TfmCustomPointOfSale::ReadSettingsFromIni(AIni, ASection, AKeepCurrent);
    const QStringList states =
        AIni.ReadString(ASection, QStringLiteral("FieldsListCCB"), QString()).split(u',');
    // The key's presence is tested because splitting an empty text still gives one empty part,
    // which would untick the first field. A stored list shorter than the fields leaves the
    // remaining ticks as they are; surplus digits are ignored.
    if (AIni.ValueExists(ASection, QStringLiteral("FieldsListCCB"))) {
        for (int i = 0; i < states.size() && i < FieldsListCCB()->count(); ++i)
            FieldsListCCB()->item(i)->setCheckState(
                states.at(i).trimmed() == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
    }
    // The methods' lists may still wait for the bridge: their stored choice
    // is taken when they arrive.
    const auto stored = [&](const QString& AKey) {
        bool ok = false;
        const int value = AIni.ReadString(ASection, AKey, QString()).toInt(&ok);
        // A missing or unreadable number becomes -1, which RefreshMethods takes as nothing
        // pending.
        return ok ? value : -1;
    };
    // A blank picker means its choice could not be set yet, so the stored index waits for
    // RefreshMethods. Otherwise the handler is called directly to bring the model in line with the
    // picker.
    if (PickerBlank(ShippingMethodLCB()))
        FPendingShippingMethod = stored(QStringLiteral("ShippingMethodLCB"));
    else
        ShippingMethodChanged();
    if (PickerBlank(PaymentMethodLCB()))
        FPendingPaymentMethod = stored(QStringLiteral("PaymentMethodLCB"));
    else
        PaymentMethodChanged();
    // The status list is filled in the constructor, so its choice needs no waiting and goes to the
    // model at once. The redraw comes last, when all the choices have been passed on.
    OrderStatusChanged();
    FillAddressPickers();
    RefreshLines();
}

}  // namespace tb
