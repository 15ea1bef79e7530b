#pragma once
// The newer orders window: the shop's orders (id, customer, status, total,
// dates, store) with the order editor beside them: the customer's own data,
// the payment and the shipping address (each with a chooser of the
// customer's addresses), the order's total rows, and its lines in a panel
// beside the tabs, where a line's quantity and price are edited. Choosing a
// customer copies the customer's data and default address into the order;
// a save of changed lines rewrites their totals and taxes, the order's
// total rows and the stock (shopmodel/OrderEditModel.h). The reports of
// orders are offered, the point of sale's receipts not. The window has no
// command of its own; the screenshot tour pictures it.
// Thread: main thread.

#include "catalog/CatalogLookups.h"
#include "catalog/CustomerLookups.h"
#include "foundation/UserRights.h"
#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelEditDataOrder.h"
#include "shopmodel/ModelEditDataWithUrlAlias.h"
#include "shopmodel/ModelGetDataCustomer.h"
#include "shopmodel/ModelGetDataOrder.h"
#include "ui/ControllerGridOf.h"
#include "ui/EditorBrantle.h"
#include "ui/EditorGridFrames.h"
#include "ui/FormStorage.h"
#include "ui/SharedChild.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/VerticalGridFrames.h"

#include <QtCore/QPointer>

#include <memory>

class QDockWidget;
class QSplitter;

namespace tb {

class TUiServices;

// --- Lookups --------------------------------------------------------------------------------

class THelperEditPropStore : public THelperEditPropLookupOf<TModelGetDataStore> {
public:
    using THelperEditPropLookupOf::THelperEditPropLookupOf;
    QString ClassName() const override { return QStringLiteral("THelperEditPropStore"); }
    QString KeyFieldName() const override { return ci().fnStore_StoreId(); }
    QString ListFieldName() const override { return ci().fnStore_Name(); }
};

using TTbLookupComboBoxPropertiesStore = TTbLookupComboBoxPropertiesOf<THelperEditPropStore>;

// The customers as "First Last (e-mail)", read again when customers are
// posted or changed in bulk.
class THelperEditPropCustomer : public THelperEditPropLookupOf<TModelGetDataCustomer> {
public:
    using THelperEditPropLookupOf::THelperEditPropLookupOf;
    QString ClassName() const override { return QStringLiteral("THelperEditPropCustomer"); }
    QString KeyFieldName() const override { return ci().fnCustomer_CustomerId(); }
    QString ListFieldName() const override { return ci().fnDFCustomer(); }

protected:
    TEntityChanges GetEntityChanges() const override
    {
        return {kEntityChangeCustomer, kEntityChangeCustomers};
    }
};

using TTbLookupComboBoxPropertiesCustomer = TTbLookupComboBoxPropertiesOf<THelperEditPropCustomer>;

// The addresses of one customer (none for -1), as "First Last (line 1)".
class THelperEditPropAddress : public THelperEditPropLookupOf<TModelGetDataAddressByCustomer> {
public:
    using THelperEditPropLookupOf::THelperEditPropLookupOf;
    QString ClassName() const override { return QStringLiteral("THelperEditPropAddress"); }
    QString KeyFieldName() const override { return ci().fnAddress_AddressId(); }
    QString ListFieldName() const override { return ci().fnDFAddress(); }

    int CustomerId() const { return FCustomerId; }
    // Another customer's addresses are read; the same customer's are kept.
    void SetCustomerId(int AValue);
    // Reads the addresses of exactly the customer.
    void RefreshSource() override;

private:
    int FCustomerId = -1;
};

// The address chooser of a row: it offers the helper's addresses and
// always shows " --- Select address --- ".
class TTbLookupComboBoxPropertiesAddress : public TTbHelperLookupComboBoxProperties {
public:
    explicit TTbLookupComboBoxPropertiesAddress(THelperEditPropAddress& AHelper) : FHelper(AHelper)
    {
    }
    TSharedManagerHelperEditPropLookupComboBase& Provider() const override { return FHelper; }
    QString displayText(const QVariant& AValue) const override;

private:
    THelperEditPropAddress& FHelper;
};

inline QString SelectAddressText()
{
    return QStringLiteral(" --- Select address --- ");
}

// --- The list ------------------------------------------------------------------------------

class TDisplayerOrder : public TOCDisplayerBaseGrid<TModelGetDataOrder> {
public:
    using TOCDisplayerBaseGrid::TOCDisplayerBaseGrid;
    QString ClassName() const override { return QStringLiteral("TDisplayerOrder"); }
    void CreateFrame() override;

protected:
    void InitializeColumns() override;
};

// --- The editor ----------------------------------------------------------------------------

// The order's lines: only the quantity and the price are edited here (a
// line of another product is added where products are searched, at the
// point of sale or in the older orders window); a line may be removed.
class TFrameEditorOrderProduct : public TOCFrameEditorGridBase {
    Q_OBJECT

public:
    using TOCFrameEditorGridBase::TOCFrameEditorGridBase;

protected:
    void CreateColumns() override;
    bool CanAddRecords() const override { return false; }
};

// The order's total rows as the last save computed them: shown only.
class TFrameEditorOrderTotal : public TOCFrameEditorGridBase {
    Q_OBJECT

public:
    using TOCFrameEditorGridBase::TOCFrameEditorGridBase;

protected:
    void CreateColumns() override;
    bool CanAddRecords() const override { return false; }
    bool CanRemoveRecords() const override { return false; }
};

class TEditorOrder : public TOCEditor<TModelEditDataOrder> {
    Q_OBJECT

public:
    using TOCEditor::TOCEditor;
    ~TEditorOrder() override;
    QString ClassName() const override { return QStringLiteral("TEditorOrder"); }

    TOCVerticalGrid* CustomerFrame() const { return FCustomerGrid; }
    TOCVerticalGrid* PaymentFrame() const { return FPaymentGrid; }
    TOCVerticalGrid* ShippingFrame() const { return FShippingGrid; }
    TFrameEditorOrderProduct* ProductFrame() const { return FProductFrame; }
    TFrameEditorOrderTotal* TotalFrame() const { return FTotalFrame; }
    QWidget* ProductListPanel() const { return FProductListPanel; }
    THelperEditPropAddress* AddressHelper() const { return FHelperEpAddress; }
    THelperEditPropZone* PaymentZoneHelper() const { return FHelperEpZonePayment; }
    THelperEditPropZone* ShippingZoneHelper() const { return FHelperEpZoneShipping; }

    // What a change of a row does (the grids' editor-change event).
    void FieldChanged(QObject* ASender, const QString& AFieldName);

    void SaveFormStorage(TFormStorage& AStorage) override;
    void RestoreFormStorage(TFormStorage& AStorage) override;

protected:
    void CreateTabs() override;
    void InitTab(TEditorTabSheet* ATab) override;
    void DoEdit() override;
    TEntityChanges GetPostEntityChanges() const override { return {kEntityChangeOrder}; }
    TEntityChanges GetDeleteEntityChanges() const override { return {kEntityChangeOrder}; }
    int GetUserAccessPermissionId() override { return kOrderRight; }
    QString CaptionInfo() override { return QStringLiteral("Edit Order"); }

private:
    // The payment or shipping tab: the address chooser and the address rows.
    TOCVerticalGrid* AddAddressTab(const QString& ACaption, const QString& AIcon,
        const QString& AName, const QString& APrefix, const QString& APickerField,
        THelperEditPropZone*& AZoneHelper);
    // Copies the current row of FAddress into the order's fields of APrefix
    // ("payment_" or "shipping_").
    void CopyAddress(const QString& APrefix);
    // Reads the addresses of the customer into FAddress (made on first use).
    void LoadAddresses(int ACustomerId);
    void CustomerChosen(int ACustomerId);
    void AddressChosen(const QString& APickerField, const QString& APrefix);
    // The zone list of that address follows its country.
    void CountryChanged(THelperEditPropZone* AHelper, const QString& ACountryField);

    TOCVerticalGrid* FCustomerGrid = nullptr;
    TOCVerticalGrid* FPaymentGrid = nullptr;
    TOCVerticalGrid* FShippingGrid = nullptr;
    TFrameEditorOrderProduct* FProductFrame = nullptr;
    TFrameEditorOrderTotal* FTotalFrame = nullptr;
    THelperEditPropAddress* FHelperEpAddress = nullptr;
    THelperEditPropZone* FHelperEpZonePayment = nullptr;
    THelperEditPropZone* FHelperEpZoneShipping = nullptr;
    std::unique_ptr<TModelGetDataAddressByCustomer> FAddress;
    std::unique_ptr<TModelGetDataCustomer> FCustomer;
    QPointer<QWidget> FProductListPanel;
    QSplitter* FProductSplitter = nullptr;
    // The lines' panel takes its stored width once the editor has its own.
    void FitProductPanel();
    int FProductListWidth = 800;
    bool FProductWidthApplied = false;
    // Set while the editor itself writes rows: no reactions then.
    bool FCopying = false;
};

// --- The controller and the window ----------------------------------------------------------

class TControllerOrder : public TControllerGridOf<TDisplayerOrder, TEditorOrder> {
public:
    using TControllerGridOf::TControllerGridOf;
    QString ClassName() const override { return QStringLiteral("TControllerOrder"); }
    TEditorOrder* EditorOrder() const { return EditorOf(); }
    TDisplayerOrder* DisplayerOrder() const { return DisplayerOf(); }
    // A menu left with the receipts alone is hidden.
    void FillReportsMenu(QMenu* AMenu) override;

protected:
    TEntityChanges GetEntityChangesSubscription() const override { return {kEntityChangeOrder}; }
    TInscription GetEditInscription() const override;
    TInscription GetDeleteInscription() const override;
    TCustomReportRelation GetReportRelation() const override { return crrOrdersRelation; }
    QString GetReportIdListParamName() const override
    {
        return QStringLiteral("/*ORDERS_ID_LIST*/");
    }
    TCustomSqlRelation CustomSqlRelation() const override { return csrOrders; }
    QString GetCustomSqlParamName() const override { return QStringLiteral("ord.SelOrd"); }
    // The point of sale's receipts are no reports of this list.
    QAction* AddReportMenuItem(QMenu* AMenu, const QString& AReportName) override;
};

class TfmOrderTb : public TfmSharedChild {
    Q_OBJECT

public:
    explicit TfmOrderTb(QWidget* AOwner = nullptr);

    QDockWidget* dpDisplayerOrder;
    QDockWidget* dpEditorOrder;
    TControllerOrder* Order() const { return FOrder; }

protected:
    void CreateControllers() override;

private:
    QPointer<TControllerOrder> FOrder;
};

// The screenshot-tour step of the window (it has no command).
void RegisterOrderTbWindow(TUiServices& AUi);

}  // namespace tb
