/*
 * Lets the user pick the customer of an order from a grid, and add or edit customers in a pane
 * beside it. Edit builds the grid and its controller on first use; later calls only move the
 * focus. Accepting the dialog moves the order's customer list, FList, to the focused customer and
 * then runs FOnSubmit. Unsaved edits block closing: a timer keeps the buttons in step with them,
 * and CanClose checks them again.
 */
#include "orders/EditOrderCustomers.h"

#include "app/MsgDlgBtnEx.h"
#include "app/StringConstants.h"
#include "catalog/OldCustomers.h"
#include "catalog/OldEntityPanel.h"
#include "foundation/LogFacade.h"
#include "foundation/PubSubEntityChange.h"
#include "model/EntityChangeKinds.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "platform/widgets/GradientPanel.h"

#include <QtGui/QAction>
#include <QtGui/QShowEvent>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tb {

TfmEditOrderCustomers::TfmEditOrderCustomers(QWidget* AOwner, TDataOperatorCustomers* AList)
    : TOCDialog(AOwner, QStringLiteral("Edit Customers"))
{
    setObjectName(QStringLiteral("fmEditOrderCustomers"));
    setWindowTitle(QStringLiteral("Edit Customers"));
    SetFormDescription(QStringLiteral("Choose the customer of the order, or add and edit one"));
    resize(1100, 620);
    // Without a list from the caller the dialog creates one and owns it through FOwnList. A list
    // passed in stays the caller's and must live as long as the dialog uses it.
    if (!AList) {
        FOwnList = std::make_unique<TDataOperatorCustomers>();
        AList = FOwnList.get();
    }
    FList = AList;

    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(6, 6, 6, 6);
    FSplitter = new QSplitter(Qt::Horizontal, ContentPanel());
    FSplitter->setObjectName(QStringLiteral("splEditor"));
    FSplitter->setChildrenCollapsible(true);
    FListPane = new QWidget(FSplitter);
    FListPane->setObjectName(QStringLiteral("pnlCustomers"));
    (new QVBoxLayout(FListPane))->setContentsMargins(0, 0, 0, 0);
    FEditorPane = new QWidget(FSplitter);
    FEditorPane->setObjectName(QStringLiteral("pnlEditCustomer"));
    (new QVBoxLayout(FEditorPane))->setContentsMargins(0, 0, 0, 0);
    FSplitter->addWidget(FListPane);
    FSplitter->addWidget(FEditorPane);
    FSplitter->setStretchFactor(0, 1);
    // Opened by "Add New" and "Edit".
    FEditorPane->hide();
    layout->addWidget(FSplitter);

    tmrChangeMonitor.setInterval(250);
    connect(&tmrChangeMonitor, &QTimer::timeout, this, [this] { MonitorChanges(); });
    // The destructor has to unsubscribe with the same method and the same kind, or a later change
    // would call into a destroyed dialog.
    PubSubEntityChange()->Subscribe(
        TEntityChangeEvent(this, &TfmEditOrderCustomers::OnEntityChange),
        {kEntityChangeOldCustomers});
}

TfmEditOrderCustomers::~TfmEditOrderCustomers()
{
    // An exception leaving a destructor would end the program, so it is logged here.
    try {
        PubSubEntityChange()->UnSubscribe(
            TEntityChangeEvent(this, &TfmEditOrderCustomers::OnEntityChange),
            {kEntityChangeOldCustomers});
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmEditOrderCustomers.Destroy"));
    }
    // The controller before the list panel it is bound to.
    delete FControllerCustomerEntity.data();
    delete FPanel.data();
}

// Builds the panel first, because the controller is created from the panel's Info, which also ties
// it to the editor pane. The active-only switch and the filter are set before Refresh, so the
// first load already respects them.
void TfmEditOrderCustomers::Prepare()
{
    const TOCConnectionInfo& c = ci();
    FPanel = new TOldEntityPanel(FListPane, QStringLiteral("Customers"), QStringLiteral("Add New"),
        QList<TOldGridColumn>{{c.fnCustomer_CustomerId(), QStringLiteral("ID")},
            {c.fnCustomer_Firstname(), QStringLiteral("First Name")},
            {c.fnCustomer_Lastname(), QStringLiteral("Last Name")},
            {c.fnCustomer_Email(), c.FieldCaption(c.fnCustomer_Email(), c.tnCustomer())},
            {c.fnCustomer_Telephone(), QStringLiteral("Telephone")},
            {c.fnCustomer_Status(), QStringLiteral("Status")},
            {c.fnCustomer_StoreId(), QStringLiteral("Store")},
            {c.fnCustomer_Newsletter(), QStringLiteral("Newsletter")},
            {QStringLiteral("customer_group_name"), QStringLiteral("Customer Group")}});
    FPanel->AddAction->setToolTip(QStringLiteral("Add New Customer (CTRL+N)"));
    FControllerCustomerEntity = new TControllerCustomerEntity(this);
    FControllerCustomerEntity->CreateController(FPanel->Info(this, FEditorPane));
    FPanel->Wire(FControllerCustomerEntity,
        GetStringConstant(QStringLiteral("cvNewCustomer"), QStringLiteral("New Customer")));
    // Only customers who may log in can be an order's customer: the list
    // the caller copies the customer from holds no others.
    FControllerCustomerEntity->Model().SetActiveOnly(true);
    FControllerCustomerEntity->SetFilter(0, false);
    FControllerCustomerEntity->Refresh(true);
    ShowCustomerMarksAndStores(*FPanel->View, FControllerCustomerEntity->Model().StoreChoices());
    // Set only after the first load has succeeded; from then on Edit skips Prepare.
    FWorkMode = wmExtended;
    // These connections only reveal the pane; they start no edit themselves.
    for (QAction* action : {FPanel->EditAction, FPanel->AddAction})
        connect(action, &QAction::triggered, this, [this] { OpenEditorPane(); });
    connect(FPanel->View, &QAbstractItemView::doubleClicked, this, [this] { OpenEditorPane(); });
}

// An id of zero or less leaves the focus where it is. Failures are logged and do not reach the
// caller.
void TfmEditOrderCustomers::Edit(int ACustomerID)
{
    try {
        if (FWorkMode == wmSimple)
            Prepare();
        if (ACustomerID > 0 && FControllerCustomerEntity)
            FControllerCustomerEntity->Locate(ACustomerID);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmEditOrderCustomers.Edit"));
    }
}

void TfmEditOrderCustomers::OpenEditorPane()
{
    // An open pane is left alone, so widths the user has dragged are kept.
    if (EditorPaneOpen())
        return;
    FEditorPane->show();
    // Splits three to two: a width of 1100 gives 660 and 440. The splitter scales the sizes to its
    // real width, so the minimum of 900 (540 and 360) just keeps the ratio usable when the width
    // is still tiny.
    const int width = std::max(FSplitter->width(), 900);
    FSplitter->setSizes({width * 3 / 5, width * 2 / 5});
}

bool TfmEditOrderCustomers::EditorPaneOpen() const
{
    // Asks relative to the splitter, so the answer holds even while the dialog itself is hidden.
    return FEditorPane->isVisibleTo(FSplitter);
}

// Gives -1 before Prepare or without a focused row, and 0 when the value is no number; callers
// should accept only ids above zero.
int TfmEditOrderCustomers::FocusedValue(const QString& AField) const
{
    if (!FPanel || !FPanel->View)
        return -1;
    const int row = FPanel->View->FocusedRow();
    if (row < 0)
        return -1;
    return FPanel->View->gridModel().value(row, AField).toInt();
}

int TfmEditOrderCustomers::CustomerID() const
{
    return FocusedValue(ci().fnCustomer_CustomerId());
}

int TfmEditOrderCustomers::CustomerGroupID() const
{
    return FocusedValue(ci().fnCustomer_CustomerGroupId());
}

void TfmEditOrderCustomers::RefreshCustomers()
{
    FList->RefreshCustomers();
}

// The actions are switched along with the buttons because they can be triggered without them.
// Before Prepare there is no controller, which counts as nothing being edited.
void TfmEditOrderCustomers::MonitorChanges()
{
    const bool editing = FControllerCustomerEntity && FControllerCustomerEntity->HasUnsavedEdits();
    for (QPushButton* button : {bbOk(), BitBtn2()})
        button->setEnabled(!editing);
    acBaseOk()->setEnabled(!editing);
    acCancel()->setEnabled(!editing);
}

bool TfmEditOrderCustomers::CanClose(int AResult)
{
    // Edits neither saved nor dropped keep the dialog open, whichever way
    // it is closed: the editor's own Save or Cancel ends them.
    if (FControllerCustomerEntity && FControllerCustomerEntity->HasUnsavedEdits())
        return false;
    if (!TOCDialog::CanClose(AResult))
        return false;
    if (AResult != mrOk)
        return true;
    try {
        const int id = CustomerID();
        if (id > 0) {
            // LocateCustomer needs loaded rows to search, so a list not yet open is read first.
            if (!FList->HasDataSet() || !FList->DataSet().isOpen())
                FList->RefreshCustomers();
            FList->LocateCustomer(id);
        }
        // Runs after the locate, so the handler finds the list already positioned. It also runs
        // when no row is focused, so it must cope with a CustomerID of -1. If it throws, the
        // dialog still closes.
        if (FOnSubmit)
            FOnSubmit(this);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmEditOrderCustomers.FormCloseQuery"));
    }
    return true;
}

void TfmEditOrderCustomers::showEvent(QShowEvent* AEvent)
{
    TOCDialog::showEvent(AEvent);
    // Sets the buttons at once instead of after the first 250 ms tick.
    MonitorChanges();
    tmrChangeMonitor.start();
}

void TfmEditOrderCustomers::hideEvent(QHideEvent* AEvent)
{
    tmrChangeMonitor.stop();
    TOCDialog::hideEvent(AEvent);
}

// Reloads FList, not the grid. A failed reload is logged and kept from whoever published the
// change.
void TfmEditOrderCustomers::OnEntityChange(TEntityChanges& AChanges)
{
    try {
        if (AChanges.Contains(kEntityChangeOldCustomers))
            RefreshCustomers();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmEditOrderCustomers.EntityChanged"));
    }
}

}  // namespace tb
