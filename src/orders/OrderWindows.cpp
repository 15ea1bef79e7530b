/*
 * Connects the order dialogs to the rest of the program. RegisterOrderWindows installs the
 * no-bridge prompt, binds the point of sale to its action and adds screenshot steps, each of which
 * builds a window, in most cases fills it with shop data, and returns it shown. The two functions
 * at the end run a dialog modally and report through their result whether it was accepted. The
 * registered action and two of the steps keep a reference to AUi, so it has to outlive them.
 */
#include "orders/OrderWindows.h"

#include "app/EntityActionRuns.h"
#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "db/DataOperator.h"
#include "foundation/LogFacade.h"
#include "foundation/OwnedObject.h"
#include "orders/EditOrderCustomers.h"
#include "orders/OrderWithOutBridgeDialog.h"
#include "orders/Orders.h"
#include "orders/PointOfSale.h"
#include "orders/SearchProductForOrder.h"
#include "platform/grid/GridView.h"
#include "shopmodel/ProductOptionsInfo.h"
#include "shopmodel/ShippingPayment.h"

#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

namespace tb {

namespace {

// AFill: the share of the main window's size the dialog takes (0: its own size).
void ShowOverMainWindow(TfmMain& AMain, QWidget* ADialog, double AFill = 0)
{
    if (AFill > 0) {
        // Within the screen too: a dialog larger than it is made as large as
        // the screen when it shows.
        QSize size = AMain.size() * AFill;
        // Each dimension is capped on its own: with AFill 0.92, a main window 2000 wide on a
        // desktop 1600 wide gives 1472. The virtual geometry spans all monitors of the desktop,
        // not just the current one.
        if (const QScreen* screen = AMain.screen())
            size = size.boundedTo(screen->availableVirtualGeometry().size() * AFill);
        // Applied last, so the minimum size hint wins even over the screen limit.
        ADialog->resize(size.expandedTo(ADialog->minimumSizeHint()));
    }
    FreeAfterScreenshot(ADialog);
    ADialog->show();
    // Moved after show(), because a dialog that was never resized gets its own size only then, and
    // centring needs the final rectangle.
    ADialog->move(AMain.geometry().center() - ADialog->rect().center());
}

// The search listing every product, focused on the first with options of
// several kinds, its options shown.
QWidget* PictureOrderProductSearch(TfmMain& AMain)
{
    auto* dialog = new TfmSearchProductForOrder(&AMain);
    dialog->edSearch()->setText(QStringLiteral("*"));
    dialog->Find();
    TTbGridDBTableView* results = dialog->gtvProducts();
    const QList<qint64> ids = results->GetGridViewDataRecords(QStringLiteral("product_id"));
    // Stays -1 when no product has options; the focus and the options are then left alone.
    int best = -1;
    int bestOptions = 0;
    // Takes the row with the most option records. The strict comparison keeps the earlier row on a
    // tie: counts 0, 2, 3, 3 give row 2. Product 42 ends the search at once if it has options.
    for (int row = 0; row < ids.size(); ++row) {
        TOcProductOptionsInfo* info = dialog->OptionsInfo(int(ids.at(row)));
        const int options = info ? info->Options().RecordCount() : 0;
        if (ids.at(row) == 42 && options > 0) {
            best = row;
            break;
        }
        if (options > bestOptions) {
            best = row;
            bestOptions = options;
        }
    }
    if (best >= 0) {
        results->SetFocusedRow(best);
        results->SelectFocusedRow();
        dialog->FollowFocusedProduct();
        // A value chosen for the first option, so that its caption and the
        // price with it show.
        if (TOcProductOptionsInfo* info = dialog->OptionsInfo(int(ids.at(best)))) {
            TModelGetDataProductOptionFull& options = info->Options();
            options.First();
            // The cursor was just moved to the first option, so this editor belongs to row 0, the
            // row set below. Eof covers an empty option set.
            const TOptionEditProperties* editor =
                options.Eof() ? nullptr : info->GetEditProperties(options.OptionId());
            if (editor && !editor->Items.isEmpty())
                dialog->SetOptionCell(0, editor->Items.first().Value);
        }
    }
    ShowOverMainWindow(AMain, dialog, 0.92);
    return dialog;
}

QWidget* PictureOrderCustomers(TfmMain& AMain)
{
    auto* dialog = new TfmEditOrderCustomers(&AMain);
    dialog->Edit(0);
    ShowOverMainWindow(AMain, dialog, 0.92);
    return dialog;
}

// The point of sale on the sample shop: its first customer with addresses
// chosen and two lines; null when the shop has neither.
std::unique_ptr<TfmPointOfSale> MakeTourPointOfSale(TUiServices& AUi, TfmMain& AMain)
{
    TPosSaleModelOptions options;
    // The tour's shop has no bridge: the methods stay empty, no offer asked.
    options.ShippingPayment.OfferConnectionWizard = [] { return false; };
    std::unique_ptr<TfmPointOfSale> window = TfmPointOfSale::Make(AUi, &AMain, options);
    TPosSaleModel& model = window->Model();
    // Stops at the first customer with an address. One without is replaced by -1 before the next
    // try, so the loop never ends on a customer lacking addresses.
    for (const TPosCustomerRow& customer : model.SearchCustomers(QStringLiteral("*"))) {
        window->ChooseCustomer(customer.CustomerId);
        if (!model.Addresses().isEmpty())
            break;
        window->ChooseCustomer(-1);
    }
    // findText gives -1 for a missing status; qMax turns that into 0, the first entry, instead of
    // clearing the selection.
    window->OrderStatusLCB()->setCurrentIndex(
        qMax(0, window->OrderStatusLCB()->findText(QStringLiteral("Pending"))));
    TDataOperator products;
    if (model.SearchProducts(products, QStringLiteral("*"), {}, false)) {
        TDataSet& rows = products.DataSet();
        int added = 0;
        // Only products the model really added count towards the two, so a refused one is passed
        // over for the next row.
        for (rows.first(); !rows.eof() && added < 2; rows.next())
            added += model.AddProduct(model.ProductRecordOf(rows)).Added() ? 1 : 0;
        if (model.LineCount() > 0)
            model.ChangeLineQuantity(0, 1);
    }
    // The lines went straight into the model, so the window has to be told to show them.
    window->RefreshLines();
    return window;
}

// AWindow must not be null. Ownership leaves the smart pointer here, so the window survives this
// call and the step can return it.
QWidget* ShowTourPointOfSale(std::unique_ptr<TfmPointOfSale> AWindow, TfmMain& AMain)
{
    TfmPointOfSale* window = AWindow.release();
    // The lower bound is applied last and wins: a main window of 1000 x 900 gives 1100 x 800.
    window->resize(AMain.size().boundedTo(QSize(1280, 800)).expandedTo(QSize(1100, 700)));
    FreeAfterScreenshot(window);
    window->show();
    window->move(AMain.geometry().center() - window->rect().center());
    return window;
}

// The ribbon's "Point of Sale": the counter window, modal.
class TPointOfSaleActionRun : public IEntityActionRun {
public:
    explicit TPointOfSaleActionRun(TUiServices& AUi) : FUi(AUi) { }
    void Execute(const TEntityActionRequest&) override { TfmPointOfSale::CreateNewOrder(FUi); }

private:
    TUiServices& FUi;
};

}  // namespace

void RegisterOrderDialogs()
{
    // An open modal dialog is preferred as owner, so the warning appears above it rather than
    // behind it. Without one the active window is used, which may be null.
    SetNoBridgeWizardOffer([] {
        QWidget* owner = QApplication::activeModalWidget();
        return TfmOrderWithOutBridgeDialog::ShowWarningMessage(
            owner ? owner : QApplication::activeWindow());
    });
}

void RegisterOrderWindows(TUiServices& AUi)
{
    RegisterOrderDialogs();
    RegisterEntityActionRun(QStringLiteral("acPOS"), std::make_shared<TPointOfSaleActionRun>(AUi));
    AddScreenshotStep(QStringLiteral("order-no-bridge"), [](TfmMain& AMain) -> QWidget* {
        auto* dialog = new TfmOrderWithOutBridgeDialog(&AMain);
        ShowOverMainWindow(AMain, dialog);
        return dialog;
    });
    AddScreenshotStep(QStringLiteral("order-product-search"), PictureOrderProductSearch);
    AddScreenshotStep(QStringLiteral("order-customers"), PictureOrderCustomers);
    AddScreenshotStep(QStringLiteral("pos-sale"), [&AUi](TfmMain& AMain) -> QWidget* {
        return ShowTourPointOfSale(MakeTourPointOfSale(AUi, AMain), AMain);
    });
    AddScreenshotStep(QStringLiteral("pos-invoice"), [&AUi](TfmMain& AMain) -> QWidget* {
        std::unique_ptr<TfmPointOfSale> window = MakeTourPointOfSale(AUi, AMain);
        // Kept because the move below empties the smart pointer, while the window is still needed
        // for the invoice.
        TfmPointOfSale* shown = window.get();
        // The invoice of the shop's latest order, after the first show has
        // put the next number in the header.
        const int latest = window->Model().NextOrderNumberHint() - 1;
        QWidget* result = ShowTourPointOfSale(std::move(window), AMain);
        if (latest > 0)
            shown->ShowInvoiceOf(latest);
        return result;
    });
    // The orders window after the dialogs it opens.
    RegisterOrdersWindow(AUi);
}

// Use AProduct and AOptionsInfo only when the result is true. Cancelling leaves both untouched,
// but an exception may come after AProduct was assigned. Standard exceptions are logged and
// reported as false, the same as a cancel.
bool SearchProductForOrderLine(QWidget* AOwner, int ACustomerGroupID, TProductRecord& AProduct,
    std::unique_ptr<TOcProductOptionsInfo>& AOptionsInfo)
{
    try {
        const TOwnedObject<TfmSearchProductForOrder> dialog(new TfmSearchProductForOrder(AOwner));
        dialog->SetCustomerGroupID(ACustomerGroupID);
        if (!dialog->ShowModalOK() || dialog->SelectedProdID() < 0)
            return false;
        AProduct = dialog->SelectedRecords();
        // Ownership of the options passes to the caller, so they outlast the dialog, which is
        // local to this call.
        AOptionsInfo = dialog->TakeProductOptions(dialog->SelectedProdID());
        // An options object without records becomes null, so callers need only a pointer test to
        // recognise a product without options.
        if (AOptionsInfo && AOptionsInfo->Options().RecordCount() == 0)
            AOptionsInfo.reset();
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmSearchProduct.FindProduct"));
        return false;
    }
}

// AList is handed over by address and must stay alive for the whole call. AOnSubmit is set before
// the customer is loaded and should not keep the dialog pointer it receives. Unlike the product
// search, exceptions pass through to the caller.
bool EditOrderCustomer(QWidget* AOwner, TDataOperatorCustomers& AList, int ACustomerID,
    const std::function<void(TfmEditOrderCustomers*)>& AOnSubmit)
{
    const TOwnedObject<TfmEditOrderCustomers> dialog(new TfmEditOrderCustomers(AOwner, &AList));
    dialog->SetOnSubmit(AOnSubmit);
    dialog->Edit(ACustomerID);
    return dialog->ShowModalOK();
}

}  // namespace tb
