/*
 * Loads the customers with status 1 into the data set and finds one of them by id among the loaded
 * rows.
 */
#include "shopmodel/DataOperatorCustomers.h"

namespace tb {

const QString& TDataOperatorCustomers::FullNameField()
{
    static const QString name = QStringLiteral("CustomerFullName");
    return name;
}

void TDataOperatorCustomers::RefreshCustomers()
{
    // In MySQL, CONCAT gives NULL if either name is NULL.
    Activate(QStringLiteral(
        "SELECT customer_id, firstname, lastname, telephone, fax, customer_group_id, "
        "CONCAT(firstname, ' ', lastname) AS %1, email FROM `/*PREFIX*/customer` WHERE (status = "
        "1)")
                 .arg(FullNameField()));
}

bool TDataOperatorCustomers::LocateCustomer(int ACustomerId)
{
    TTbQuery& rows = DataSet();
    // Before the data set is opened, the answer is false.
    if (!rows.isOpen())
        return false;
    return rows.locate(QStringLiteral("customer_id"), ACustomerId);
}

}  // namespace tb
