#pragma once
// The records an order's list filter and its recalculated totals are held
// in, shared by the order model and the point of sale. Money is in the
// store's default currency, as the shop stores it. Value types: any thread.

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

namespace tb {

struct TFilterData {
    bool EnableFilter = false;
    QDateTime StartDate;  // invalid: no lower bound
    QDateTime FinishDate;  // invalid: no upper bound; the whole day is included
    int Status = 0;  // above 0: that status; 0 or -1: any status
};

struct TTaxData {
    int ID = 0;  // tax_rate_id
    QString Name;
    double Value = 0;
    bool IsFixed = false;
};
using TTaxDataArray = QList<TTaxData>;

struct TTotalInfo {
    double Shipping = 0;
    double SubTotal = 0;
    double Total = 0;
    double Taxes = 0;
    TTaxDataArray TaxData;
};

}  // namespace tb
