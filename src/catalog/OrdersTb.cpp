/*
 * Shows the shop's orders in a list beside an editor, where tabs for customer, payment, shipping
 * and totals stand next to the order's lines. Opening an order goes through DoEdit, which loads
 * the line and total frames and points the address and zone choosers at the order's customer and
 * countries. After that, edits in the customer and address grids arrive in FieldChanged, which
 * copies customer or address data into the order, relists the zones and redraws the grids.
 * FAddress is shared by these steps: LoadAddresses has to run for a customer before an address is
 * located or copied. Edits of a line's quantity or price go another way, from the line grid's
 * signal straight to the order's recalculation.
 */
#include "catalog/OrdersTb.h"

#include "app/ScreenshotTour.h"
#include "catalog/CatalogWindow.h"
#include "catalog/CatalogWindows.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "shopmodel/OrderEditModel.h"
#include "ui/EditPropertyClasses.h"

#include <QtCore/QTimer>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <exception>

namespace tb {

namespace {

// The point of sale prints these; they are no reports of an order list.
bool OrdersTbIsReceipt(const QString& AReportName)
{
    // The match is exact and case-sensitive: a name that differs in a single letter counts as an
    // ordinary order report.
    return AReportName == QStringLiteral("Receipt_58")
        || AReportName == QStringLiteral("Receipt_80");
}

// An id of a row's value; -1 when it is empty or no number.
int OrdersTbId(const QVariant& AValue)
{
    // Going through text accepts numbers and strings alike: " 42 " gives 42, while "", "abc" and
    // "4.5" give -1. Zero and negative numbers pass unchanged, so a caller that needs a real
    // record has to test for more than 0 itself.
    bool ok = false;
    const int id = AValue.toString().trimmed().toInt(&ok);
    return ok ? id : -1;
}

// Width in pixels for the line panel when the form storage holds none. FitProductPanel still
// limits it to the room there is.
constexpr int kOrdersTbProductListWidth = 800;

}  // namespace

// --- Lookups --------------------------------------------------------------------------------

void THelperEditPropAddress::SetCustomerId(int AValue)
{
    // DoEdit and CustomerChosen call this without comparing first; for the same customer the
    // filter and the list stay as they are.
    if (AValue == FCustomerId)
        return;
    FCustomerId = AValue;
    RefreshSource();
}

void THelperEditPropAddress::RefreshSource()
{
    TFilterById& filter = Model().FilterByExternalIds();
    // Without the reset the former customer's id would stay in the list beside the new one, and
    // the addresses of both would be offered.
    filter.Reset();
    // -1 is no customer's: no address is offered.
    filter.SetIsPositive(true);
    filter.IdList().Add(FCustomerId);
    // Comes last, so that the source is read with the filter just set.
    THelperEditPropLookupOf::RefreshSource();
}

QString TTbLookupComboBoxPropertiesAddress::displayText(const QVariant&) const
{
    // The value is ignored on purpose: AddressChosen puts the row back to 0 after a choice, so the
    // same text stands here whatever was chosen.
    return SelectAddressText();
}

// --- The list ------------------------------------------------------------------------------

void TDisplayerOrder::InitializeColumns()
{
    TOCDisplayerBaseGrid::InitializeColumns();
    const TOCConnectionInfo& shop = ModelGetData().ci();
    const QString table = shop.tnOrder();
    // Flags of the columns that can be edited in the list. The order id takes cfReadOnly in place
    // of cfImmediatePost, because it identifies the order.
    const int shown = cfImmediatePost | cfVisible | cfSearchable;
    AddFieldColumn(EditPropertiesClass<TTbIdEditProperties>(), shop.fnOrder_OrderId(), table,
        cfReadOnly | cfVisible | cfSearchable);
    AddFieldColumn(EditPropertiesClass<TTbLookupComboBoxPropertiesCustomer>(),
        shop.fnOrder_CustomerId(), table, shown);
    AddFieldColumn(nullptr, shop.fnOrder_OrderStatusId(), table, shown);
    AddFieldColumn(
        EditPropertiesClass<TTbPriceEditProperties>(), shop.fnOrder_Total(), table, shown);
    AddFieldColumn(
        EditPropertiesClass<TTbDateEditProperties>(), shop.fnOrder_DateAdded(), table, shown);
    AddFieldColumn(
        EditPropertiesClass<TTbDateEditProperties>(), shop.fnOrder_DateModified(), table, shown);
    AddFieldColumn(EditPropertiesClass<TTbLookupComboBoxPropertiesStore>(), shop.fnOrder_StoreId(),
        table, shown);
}

void TDisplayerOrder::CreateFrame()
{
    TOCDisplayerBaseGrid::CreateFrame();
    const TOCConnectionInfo& shop = ModelGetData().ci();
    // Widths are given by field name, so they do not depend on the order in which
    // InitializeColumns adds the columns.
    WidenColumns(*TbGrid()->GridView(),
        {{shop.fnOrder_OrderId(), 60}, {shop.fnOrder_CustomerId(), 220},
            {shop.fnOrder_DateAdded(), 110}, {shop.fnOrder_DateModified(), 110}});
}

// --- Line and total frames --------------------------------------------------------------------

void TFrameEditorOrderProduct::CreateColumns()
{
    TOCFrameEditorGridBase::CreateColumns();
    const TOCConnectionInfo& shop = ci();
    const QString table = shop.tnOrderProduct();
    TConnectionInfoTbGrid& grid = *TbGrid();
    // Only quantity and price can be typed into. The other columns describe the product as ordered
    // or hold amounts that are worked out.
    const struct {
        QString Field;
        TEditPropertiesClass Properties;
        bool ReadOnly;
    } columns[] = {
        {shop.fnOrderProduct_ProductId(), EditPropertiesClass<TTbIdEditProperties>(), true},
        {shop.fnOrderProduct_Name(), nullptr, true},
        {shop.fnOrderProduct_Model(), nullptr, true},
        {shop.fnOrderProduct_Quantity(),
            EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(), false},
        {shop.fnOrderProduct_Price(), EditPropertiesClass<TTbPriceEditProperties>(), false},
        {shop.fnOrderProduct_Total(), EditPropertiesClass<TTbPriceEditProperties>(), true},
        {shop.fnOrderProduct_Tax(), EditPropertiesClass<TTbPriceEditProperties>(), true},
        {shop.fnOrderProduct_Reward(),
            EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(), true},
    };
    for (const auto& column : columns)
        grid.CreateColumn(column.Properties, column.Field, table, column.ReadOnly);
    WidenColumns(*grid.GridView(), {{shop.fnOrderProduct_Name(), 200}});
    // The line's total and tax, and the order's totals, follow at once.
    connect(&grid.GridView()->gridModel(), &TTbGridModel::cellWritten, this,
        [this](qsizetype, const QString& AField) {
            // Writes to other fields end here, so a total or tax cell that is written during the
            // recalculation cannot start another one.
            if (AField != ci().fnOrderProduct_Quantity() && AField != ci().fnOrderProduct_Price())
                return;
            // The frame's own model holds just the lines; the recalculation belongs to the order
            // model at the root. Under any other root the lines are edited without it.
            auto* order = dynamic_cast<TModelEditDataOrder*>(Model().Root());
            if (order == nullptr)
                return;
            // Qt does not support exceptions leaving a slot, so a failed recalculation is logged
            // and goes no further.
            try {
                order->PostSteps().Recalculate();
            } catch (const std::exception& e) {
                LogException(e, QStringLiteral("TFrameEditorOrderProduct.Recalculate"));
            }
        });
}

void TFrameEditorOrderTotal::CreateColumns()
{
    TOCFrameEditorGridBase::CreateColumns();
    const TOCConnectionInfo& shop = ci();
    const QString table = shop.tnOrderTotal();
    // Both columns are read-only, since the totals result from the lines and are not entered by
    // hand.
    TbGrid()->CreateColumn(nullptr, shop.fnOrderTotal_Title(), table, true);
    TbGrid()->CreateColumn(
        EditPropertiesClass<TTbPriceEditProperties>(), shop.fnOrderTotal_Value(), table, true);
    WidenColumns(*TbGrid()->GridView(), {{shop.fnOrderTotal_Title(), 220}});
}

// --- The editor ----------------------------------------------------------------------------

TEditorOrder::~TEditorOrder()
{
    // The lines' panel stands outside the tabs: its grid reads the model's
    // rows and goes before the model does.
    delete FProductListPanel.data();
}

void TEditorOrder::CreateTabs()
{
    TModelEditDataOrder& model = Model();
    // This tab gets no rows here: InitTab adds them to the tab it is handed.
    TEditorTabSheet* customer =
        AddEntityTab(QStringLiteral("Customer"), QStringLiteral("si_customer_entity_16_png"));
    customer->setObjectName(QStringLiteral("tsCustomer"));
    // Has to exist before the two AddAddressTab calls, which dereference it for their choosers.
    // Both tabs share it, so they offer the addresses of the same customer.
    FHelperEpAddress = new THelperEditPropAddress(this);
    FPaymentGrid = AddAddressTab(QStringLiteral("Payment"), QStringLiteral("si_no_icon_16_png"),
        QStringLiteral("tsPayment"), QStringLiteral("payment_"), ci().fnDFPaymentAddressId(),
        FHelperEpZonePayment);
    FShippingGrid = AddAddressTab(QStringLiteral("Shipping"), QStringLiteral("si_shipping_16_png"),
        QStringLiteral("tsShipping"), QStringLiteral("shipping_"), ci().fnDFShippingAddressId(),
        FHelperEpZoneShipping);
    TEditorTabSheet* totals =
        AddTab(QStringLiteral("Totals"), QStringLiteral("si_order_total_16_png"));
    totals->setObjectName(QStringLiteral("tsTotals"));
    FTotalFrame =
        TFrameSharedEditorGrid::CreateEditorFrame<TFrameEditorOrderTotal>(*model.Totals(), totals);
    totals->AddFrame(FTotalFrame);
    TabPosition(QTabWidget::North);

    // The lines stand beside the tabs, whichever tab is shown.
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    // The tab control's place is read while it is still in the layout. If there is no such layout,
    // or the control is not in it, the result is -1 and no line panel is built; that is why later
    // code tests the splitter, panel and line frame before using them.
    const int at = layout ? layout->indexOf(PageControl()) : -1;
    if (at < 0)
        return;
    FProductSplitter = new QSplitter(Qt::Horizontal, this);
    FProductSplitter->setObjectName(QStringLiteral("ProductListSplitter"));
    FProductSplitter->setChildrenCollapsible(false);
    // Inserted at the tab control's index, the splitter takes over its place; addWidget then moves
    // the control out of the layout and into the splitter. The tabs become pane 0 and the lines
    // pane 1, an order that SaveFormStorage and FitProductPanel count on.
    layout->insertWidget(at, FProductSplitter, 1);
    FProductSplitter->addWidget(PageControl());
    FProductListPanel = new QWidget(FProductSplitter);
    FProductListPanel->setObjectName(QStringLiteral("ProductListPanel"));
    auto* panelLayout = new QVBoxLayout(FProductListPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    FProductFrame = TFrameSharedEditorGrid::CreateEditorFrame<TFrameEditorOrderProduct>(
        *model.Products(), FProductListPanel);
    panelLayout->addWidget(FProductFrame);
    FProductSplitter->addWidget(FProductListPanel);
    FProductSplitter->setStretchFactor(0, 1);
    FProductSplitter->setStretchFactor(1, 1);
    // Stays hidden until DoEdit has an order to show.
    FProductListPanel->hide();
}

void TEditorOrder::InitTab(TEditorTabSheet* ATab)
{
    TOCEditor::InitTab(ATab);
    FCustomerGrid = static_cast<TOCVerticalGrid*>(AddVerticalGridFrame(ATab, Model(),
        [](TSharedModelEditDataBase& AModel,
            QWidget* AParent) -> TFrameSharedEditorVerticalGridBrantle* {
            return new TOCVerticalGrid(AModel, AParent);
        }));
    FCustomerGrid->setObjectName(QStringLiteral("CustomerFrame"));
    const TOCConnectionInfo& shop = ci();
    const QString table = shop.tnOrder();
    const struct {
        QString Field;
        TEditPropertiesClass Properties;
        bool Required;
    } rows[] = {
        {shop.fnOrder_CustomerId(), EditPropertiesClass<TTbLookupComboBoxPropertiesCustomer>(),
            false},
        {shop.fnOrder_CustomerGroupId(),
            EditPropertiesClass<TTbLookupComboBoxPropertiesCustomerGroup>(), false},
        {shop.fnOrder_Firstname(), nullptr, true},
        {shop.fnOrder_Lastname(), nullptr, true},
        {shop.fnOrder_Email(), nullptr, true},
        {shop.fnOrder_Telephone(), nullptr, true},
        // From 3.0 on orders keep no fax.
        {shop.fnOrder_Fax(), nullptr, false},
        {shop.fnOrder_StoreId(), EditPropertiesClass<TTbLookupComboBoxPropertiesStore>(), false},
    };
    // A field that this shop's version does not name, or that the model lacks, gets no row instead
    // of an empty one.
    for (const auto& row : rows)
        if (!row.Field.isEmpty() && Model().HasField(row.Field))
            FCustomerGrid->CreateFieldRow(row.Properties, row.Field, table, row.Required);
    // The address grids call the same method, so edits in all three share one guard against
    // copying in circles.
    FCustomerGrid->OnEditorChangeEvent = [this](QObject* ASender, const QString& AField) {
        FieldChanged(ASender, AField);
    };
}

// Builds the payment or the shipping tab from one set of rows, told apart by the prefix: with
// "payment_", "city" becomes the order field "payment_city". The new zone helper is handed back
// through AZoneHelper, for CountryChanged to tell it the country later.
TOCVerticalGrid* TEditorOrder::AddAddressTab(const QString& ACaption, const QString& AIcon,
    const QString& AName, const QString& APrefix, const QString& APickerField,
    THelperEditPropZone*& AZoneHelper)
{
    TEditorTabSheet* tab = AddTab(ACaption, AIcon);
    tab->setObjectName(AName);
    auto* grid = static_cast<TOCVerticalGrid*>(AddVerticalGridFrame(tab, Model(),
        [](TSharedModelEditDataBase& AModel,
            QWidget* AParent) -> TFrameSharedEditorVerticalGridBrantle* {
            return new TOCVerticalGrid(AModel, AParent);
        }));
    grid->setObjectName(ACaption + QStringLiteral("Frame"));
    // "Payment First Name" and the like read whole.
    grid->VerticalGrid()->SetRowHeaderWidth(190);
    const TOCConnectionInfo& shop = ci();
    const QString table = shop.tnOrder();
    // The chooser needs the shared helper as a constructor argument, so the row is created without
    // properties and gets them afterwards. If no row was created there is nothing to attach them
    // to.
    if (grid->CreateFieldRow(nullptr, APickerField, table))
        grid->VerticalGrid()->SetRowEditProperties(grid->GetRowByFieldName(APickerField),
            std::make_unique<TTbLookupComboBoxPropertiesAddress>(*FHelperEpAddress));
    const struct {
        const char* Field;
        bool Required;
    } rows[] = {{"firstname", true}, {"lastname", true}, {"company", false}, {"address_1", true},
        {"address_2", false}, {"city", true}, {"postcode", false}};
    for (const auto& row : rows)
        grid->CreateFieldRow(nullptr, APrefix + QLatin1String(row.Field), table, row.Required);
    const QString country = APrefix + QStringLiteral("country_id");
    const QString zone = APrefix + QStringLiteral("zone_id");
    grid->CreateFieldRow(
        EditPropertiesClass<TTbLookupComboBoxPropertiesCountry>(), country, table, true);
    AZoneHelper = new THelperEditPropZone(this);
    THelperEditPropZone* helper = AZoneHelper;
    // The helper keeps this function after the method has returned, so the field name is captured
    // by value. The country is read from the model at each call and is never a stale copy.
    helper->LinkedCountryID = [this, country] { return Model().GetFieldValue(country); };
    if (grid->CreateFieldRow(nullptr, zone, table, true))
        grid->VerticalGrid()->SetRowEditProperties(grid->GetRowByFieldName(zone),
            std::make_unique<TTbLookupComboBoxPropertiesZone>(*helper));
    grid->OnEditorChangeEvent = [this](QObject* ASender, const QString& AField) {
        FieldChanged(ASender, AField);
    };
    return grid;
}

void TEditorOrder::DoEdit()
{
    TOCEditor::DoEdit();
    const QList<int> ids = Model().IdList();
    // The panel is shown only while there are orders to edit. The fitting is queued with the
    // editor as its context, so it is dropped if the editor is destroyed first.
    if (FProductListPanel) {
        FProductListPanel->setVisible(!ids.isEmpty());
        // Once the shown panel is laid out.
        QTimer::singleShot(0, this, [this] { FitProductPanel(); });
    }
    if (ids.isEmpty())
        return;
    if (FProductFrame)
        FProductFrame->Edit(ids);
    if (FTotalFrame)
        FTotalFrame->Edit(ids);
    // The address choosers offer the addresses of the order's customer.
    const int customer = Model().IsSingleEditMode()
        ? OrdersTbId(Model().GetFieldValue(ci().fnOrder_CustomerId()))
        : -1;
    // When several orders are edited together the customer is -1, as they may belong to different
    // people, and the choosers stay empty. Two holders need the same id: the helper fills the
    // drop-down list, while FAddress has the full rows that get copied.
    FHelperEpAddress->SetCustomerId(customer);
    LoadAddresses(customer);
    // The zone helpers are told the countries of the order just opened; otherwise they would still
    // list the zones of the one before.
    CountryChanged(FHelperEpZonePayment, ci().fnOrder_PaymentCountryId());
    CountryChanged(FHelperEpZoneShipping, ci().fnOrder_ShippingCountryId());
}

void TEditorOrder::LoadAddresses(int ACustomerId)
{
    // The query and its fields are set up once and reused. A field that CopyAddress reads has to
    // be in this list as well.
    if (!FAddress) {
        FAddress = std::make_unique<TModelGetDataAddressByCustomer>(this);
        const TOCConnectionInfo& shop = ci();
        for (const QString& field : {shop.fnAddress_AddressId(), shop.fnAddress_Firstname(),
                 shop.fnAddress_Lastname(), shop.fnAddress_Company(), shop.fnAddress_Address1(),
                 shop.fnAddress_Address2(), shop.fnAddress_City(), shop.fnAddress_Postcode(),
                 shop.fnAddress_CountryId(), shop.fnAddress_ZoneId()})
            FAddress->DataFields().Add(field);
    }
    // Runs even for an unchanged customer, unlike the helper's SetCustomerId, and so reads the
    // addresses afresh.
    FAddress->RefreshQueryWithExternalId(ACustomerId);
}

// Copies the current row of FAddress, so the caller has to locate one first. Address and order
// fields differ only in the prefix: with "shipping_", the field "city" is written to
// "shipping_city". Empty values are copied too and replace what the order had.
void TEditorOrder::CopyAddress(const QString& APrefix)
{
    const TOCConnectionInfo& shop = ci();
    for (const QString& field :
        {shop.fnAddress_Firstname(), shop.fnAddress_Lastname(), shop.fnAddress_Company(),
            shop.fnAddress_Address1(), shop.fnAddress_Address2(), shop.fnAddress_City(),
            shop.fnAddress_Postcode(), shop.fnAddress_CountryId(), shop.fnAddress_ZoneId()})
        Model().SetFieldValue(APrefix + field, FAddress->GetFieldValue(field));
}

void TEditorOrder::CustomerChosen(int ACustomerId)
{
    const TOCConnectionInfo& shop = ci();
    // The addresses are loaded ahead of the customer's data, because the search for the default
    // address at the end needs them.
    FHelperEpAddress->SetCustomerId(ACustomerId);
    LoadAddresses(ACustomerId);
    if (!FCustomer) {
        FCustomer = std::make_unique<TModelGetDataCustomer>(this);
        for (const QString& field : {shop.fnCustomer_CustomerId(), shop.fnCustomer_StoreId(),
                 shop.fnCustomer_Firstname(), shop.fnCustomer_Lastname(), shop.fnCustomer_Email(),
                 shop.fnCustomer_Telephone(), shop.fnCustomer_Fax(), shop.fnCustomer_AddressId(),
                 shop.fnCustomer_CustomerGroupId()})
            if (!field.isEmpty())
                FCustomer->DataFields().Add(field);
    }
    FCustomer->RefreshQueryWithId(ACustomerId);
    // With no such customer, as when the row is emptied and the id is -1, the order keeps its
    // names and addresses; only the address lists have changed by then.
    if (FCustomer->RecordCount() < 1)
        return;
    const struct {
        QString Order;
        QString Customer;
    } fields[] = {
        {shop.fnOrder_StoreId(), shop.fnCustomer_StoreId()},
        {shop.fnOrder_CustomerGroupId(), shop.fnCustomer_CustomerGroupId()},
        {shop.fnOrder_Firstname(), shop.fnCustomer_Firstname()},
        {shop.fnOrder_Lastname(), shop.fnCustomer_Lastname()},
        {shop.fnOrder_Email(), shop.fnCustomer_Email()},
        {shop.fnOrder_Telephone(), shop.fnCustomer_Telephone()},
        {shop.fnOrder_Fax(), shop.fnCustomer_Fax()},
    };
    // A pair is copied only if both names are known and both sides have the field, so shops
    // without a fax field skip that pair. What was typed into these rows before is overwritten.
    for (const auto& field : fields)
        if (!field.Order.isEmpty() && !field.Customer.isEmpty() && Model().HasField(field.Order)
            && FCustomer->IsFieldExist(field.Customer))
            Model().SetFieldValue(field.Order, FCustomer->GetFieldValue(field.Customer));
    // The default address, or else the first of the customer's.
    const bool found =
        FAddress->InstantLocateById(FCustomer->GetFieldValue(shop.fnCustomer_AddressId()), true);
    // With addresses 3 and 7 in that order, a default of 7 is copied; a default of 9 is not found,
    // and 3 is taken.
    if (!found && FAddress->RecordCount() > 0)
        FAddress->First();
    // Payment and shipping get the same address. A customer without addresses leaves both as they
    // are in the order.
    if (found || FAddress->RecordCount() > 0) {
        CopyAddress(QStringLiteral("payment_"));
        CopyAddress(QStringLiteral("shipping_"));
    }
}

void TEditorOrder::AddressChosen(const QString& APickerField, const QString& APrefix)
{
    const QVariant chosen = Model().GetFieldValue(APickerField);
    // Zero is the chooser's resting value and -1 means no number, so neither is looked up. An id
    // that is not among the loaded addresses copies nothing.
    if (OrdersTbId(chosen) > 0 && FAddress && FAddress->InstantLocateById(chosen, true))
        CopyAddress(APrefix);
    // The chooser keeps no value of its own.
    Model().SetFieldValue(APickerField, 0);
}

void TEditorOrder::CountryChanged(THelperEditPropZone* AHelper, const QString& ACountryField)
{
    // An empty country reaches the helper as -1. The helper itself is null as long as its tab has
    // not been built.
    if (AHelper)
        AHelper->CountryID(OrdersTbId(Model().GetFieldValue(ACountryField)));
}

void TEditorOrder::FieldChanged(QObject*, const QString& AFieldName)
{
    // Copying writes many order fields, and a write that is reported back as a change ends here.
    // Without this, filling in a customer could set off further copying from inside itself.
    if (FCopying)
        return;
    FCopying = true;
    // Clears the flag on every way out, an exception included; a flag left set would make the
    // editor ignore all later changes. It also stays set during the refresh of the grids at the
    // end.
    const TScopeExit done([this] { FCopying = false; });
    try {
        const TOCConnectionInfo& shop = ci();
        // Only these three fields start a copy. For any other field just the zones, the address
        // names and the display are brought up to date.
        if (AFieldName == shop.fnOrder_CustomerId()) {
            CustomerChosen(OrdersTbId(Model().GetFieldValue(AFieldName)));
        } else if (AFieldName == shop.fnDFPaymentAddressId()) {
            AddressChosen(AFieldName, QStringLiteral("payment_"));
        } else if (AFieldName == shop.fnDFShippingAddressId()) {
            AddressChosen(AFieldName, QStringLiteral("shipping_"));
        }
        // A copied address brings another country: its zones are listed.
        CountryChanged(FHelperEpZonePayment, shop.fnOrder_PaymentCountryId());
        CountryChanged(FHelperEpZoneShipping, shop.fnOrder_ShippingCountryId());
        // The names the invoice and the shop's admin show follow the ids.
        Model().PostSteps().SetAddressNames();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TEditorOrder.FieldChanged"));
    }
    // Stands after the catch, so the grids show what the model now holds even when copying stopped
    // halfway.
    for (TOCVerticalGrid* grid : {FCustomerGrid, FPaymentGrid, FShippingGrid})
        if (grid)
            grid->VerticalGrid()->RefreshValues();
}

void TEditorOrder::SaveFormStorage(TFormStorage& AStorage)
{
    TOCEditor::SaveFormStorage(AStorage);
    // Until the wished width has been applied, the splitter has only its initial share; saving
    // that would replace the user's stored width.
    if (FProductSplitter && FProductSplitter->sizes().size() == 2 && FProductWidthApplied)
        AStorage.WriteValue(
            ClassName() + QStringLiteral("ProductListWidth"), FProductSplitter->sizes().at(1));
}

void TEditorOrder::RestoreFormStorage(TFormStorage& AStorage)
{
    TOCEditor::RestoreFormStorage(AStorage);
    FProductListWidth = AStorage.ReadInteger(
        ClassName() + QStringLiteral("ProductListWidth"), kOrdersTbProductListWidth);
    // Clearing the flag lets the restored width take effect even if another was applied before. If
    // the panel is still hidden, the call below does nothing and the one queued by DoEdit applies
    // it.
    FProductWidthApplied = false;
    FitProductPanel();
}

void TEditorOrder::FitProductPanel()
{
    // Works once after each restore: when the width has been applied, a later DoEdit does not undo
    // what the user has dragged. A hidden panel is left for a later call.
    if (!FProductSplitter || FProductWidthApplied || !FProductListPanel
        || !FProductListPanel->isVisible())
        return;
    const QList<int> sizes = FProductSplitter->sizes();
    const int total = sizes.size() == 2 ? sizes.at(0) + sizes.at(1) : 0;
    // Before the editor has its width the panel keeps the splitter's share.
    if (total <= 0)
        return;
    // The tabs keep room for their captions and values.
    const int width = std::clamp(FProductListWidth, 200, std::max(200, total - 420));
    FProductSplitter->setSizes({total - width, width});
    FProductWidthApplied = true;
}

// --- The controller and the window ----------------------------------------------------------

TInscription TControllerOrder::GetEditInscription() const
{
    // Four texts parted by line breaks: the short one for a single order and for several, then the
    // long one for each. %d stands for the number of orders, and the sequence has to be kept.
    return NamedInscription(QStringLiteral("cvEditOrderActionText"),
        QStringLiteral("Edit\nEdit (%d)\nEdit selected order\nEdit %d selected orders in bulk"));
}

TInscription TControllerOrder::GetDeleteInscription() const
{
    return NamedInscription(QStringLiteral("cvDelOrderActionText"),
        QStringLiteral("Delete\nDelete (%d)\nDelete selected order\nDelete %d selected orders"));
}

QAction* TControllerOrder::AddReportMenuItem(QMenu* AMenu, const QString& AReportName)
{
    // A receipt gets no menu item, and the caller gets nullptr for it.
    if (OrdersTbIsReceipt(AReportName))
        return nullptr;
    return TControllerGridOf::AddReportMenuItem(AMenu, AReportName);
}

void TControllerOrder::FillReportsMenu(QMenu* AMenu)
{
    TControllerGridOf::FillReportsMenu(AMenu);
    // With the receipts held back there may be nothing left, and the entry that would open an
    // empty menu is hidden. The test has to follow the base call, which fills the menu.
    if (AMenu && AMenu->actions().isEmpty())
        AMenu->menuAction()->setVisible(false);
}

TfmOrderTb::TfmOrderTb(QWidget* AOwner) : TfmSharedChild(AOwner, QStringLiteral("Orders"))
{
    setObjectName(QStringLiteral("fmOrderTb"));
    setWindowTitle(QStringLiteral("Orders"));
    dpDisplayerOrder = AddDockPanel(QStringLiteral("dpDisplayerOrder"), QStringLiteral("Orders"));
    dpEditorOrder = AddDockPanel(
        QStringLiteral("dpEditorOrder"), QStringLiteral("Editor Order"), Qt::RightDockWidgetArea);
    for (QDockWidget* panel : {dpDisplayerOrder, dpEditorOrder}) {
        auto* layout = new QVBoxLayout(panel->widget());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Qt treats these as wished widths and fits them to the window, so it is their ratio that
    // counts: the editor gets about twice the list's width, as it holds tabs and lines side by
    // side.
    dksMain()->resizeDocks({dpDisplayerOrder, dpEditorOrder}, {480, 1000}, Qt::Horizontal);
}

void TfmOrderTb::CreateControllers()
{
    // The editor's panel is passed before the list's. Both are plain widgets, so the compiler
    // would not notice if they were swapped.
    FOrder = OwnController(MakeController<TControllerOrder>(
        this, nullptr, dpEditorOrder->widget(), dpDisplayerOrder->widget()));
}

void RegisterOrderTbWindow(TUiServices& AUi)
{
    // No command opens it: the tour opens it itself, with the first order
    // in its editor.
    AddScreenshotStep(QStringLiteral("orders-newer"), [&AUi](TfmMain&) -> QWidget* {
        // The step runs later and holds AUi by reference, so AUi has to outlive it. If the window
        // does not open or has no list, no order is selected.
        TfmOrderTb* window = ShowEntityWindowOf<TfmOrderTb>(AUi);
        TControllerOrder* orders = window ? window->Order() : nullptr;
        if (orders && orders->DisplayerOrder())
            SelectFirstRow(*orders->DisplayerOrder(), *orders);
        return nullptr;
    });
}

}  // namespace tb
