#pragma once
// The shop's active customers (status 1) as the order editor's customer
// chooser and the order customers dialog share them: id, names, telephone,
// fax, customer group, the full name ("CustomerFullName": first name, a
// blank, last name) and e-mail, read on the operators' store connection.
// The texts are as the shop stores them. No widgets. Thread: main thread.

#include "db/DataOperator.h"

namespace tb {

class TDataOperatorCustomers : public TDataOperator {
public:
    using TDataOperator::TDataOperator;

    static const QString& FullNameField();
    // (Re)opens the list; a failure is logged and leaves it closed.
    void RefreshCustomers();
    // Moves to the customer's row; false (the row kept) when it is not listed.
    bool LocateCustomer(int ACustomerId);
};

}  // namespace tb
