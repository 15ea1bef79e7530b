#pragma once
// What the orders library registers at start: the offer the order models
// make when the bridge cannot be reached (the no-bridge dialog, whose "Yes"
// runs the quick connection wizard), and the pictures of the orders'
// dialogs in the screenshot tour. main() calls it; a run without windows
// never registers it, so a scheduled task never waits on the question.
//
// Beside it, the openers of the order dialogs that the order editor and the
// point of sale call: the product search of an order line and the
// customer picker of an order. (The point of sale's plain search is
// TfmSearchProduct::GetProducts and FindProduct.)
// Main thread.

#include "shopmodel/ProductSearch.h"

#include <functional>
#include <memory>

class QWidget;

namespace tb {

class TDataOperatorCustomers;
class TfmEditOrderCustomers;
class TOcProductOptionsInfo;
class TUiServices;

// The no-bridge offer alone (RegisterOrderWindows makes it too).
void RegisterOrderDialogs();
void RegisterOrderWindows(TUiServices& AUi);

// The product search of an order line ("Add Product"), with the prices
// and reward points of the customer group (-1: none): true after OK on a
// product, with its row and, for a product with options, its options info
// holding the values chosen (null for a product without options). An
// exception is logged and gives false.
bool SearchProductForOrderLine(QWidget* AOwner, int ACustomerGroupID, TProductRecord& AProduct,
    std::unique_ptr<TOcProductOptionsInfo>& AOptionsInfo);
// The customer picker of an order ("Edit Customers") over the caller's
// customer list, focused on the order's customer (0: none); AOnSubmit runs
// on OK with the dialog, whose CustomerID and CustomerGroupID are the
// choice (-1: no row was focused) and whose list stands on that customer.
// True for OK.
bool EditOrderCustomer(QWidget* AOwner, TDataOperatorCustomers& AList, int ACustomerID,
    const std::function<void(TfmEditOrderCustomers*)>& AOnSubmit);

}  // namespace tb
