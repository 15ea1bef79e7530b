#pragma once
// The shop's tax rules as its tax library applies them, shared by the order
// model's recalculation and the point of sale: the rules of a tax class for
// a customer group in their priority order, each rate only for the groups
// it is assigned to and only where the address its rule is based on lies
// in the rate's geo zone (a zone 0 member stands for the whole country).
// A percentage rate gives price × rate / 100 per unit, a fixed rate its
// amount per unit; a rate reached through two rules of a class counts once.
// Read once on the operators' store connection. No widgets.
// Thread: main thread.

#include "shopmodel/OrderTypes.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>
#include <set>
#include <tuple>

namespace tb {

struct TTaxAddress {
    int Country = 0;
    int Zone = 0;
};

// The addresses a rule may be based on; none: that base cannot be used.
struct TTaxAddresses {
    std::optional<TTaxAddress> Payment;
    std::optional<TTaxAddress> Shipping;
    std::optional<TTaxAddress> Store;
};

// The address the previous rule of one calculation used: a rule of another
// base keeps it (the shop's tax library does the same).
using TTaxAddressState = std::optional<TTaxAddress>;

class TShopTaxRules {
public:
    // Reads the rules, the rates' groups and the geo zones; a failed read
    // is logged by the connection and leaves that part empty.
    TShopTaxRules();

    // The taxes of one unit of AUnitPrice in the tax class for the group,
    // one entry per applying rate (Value: the amount of one unit; IsFixed
    // for a fixed rate), in rule order.
    QList<TTaxData> UnitTaxes(int ATaxClassId, int ACustomerGroupId, double AUnitPrice,
        const TTaxAddresses& AAddresses, TTaxAddressState& AState) const;

private:
    struct TTaxRule {
        int TaxRateId = 0;
        QString Based;
        int GeoZoneId = 0;
        QString Name;
        QString Type;
        double Rate = 0;
    };
    QHash<QPair<int, int>, QList<TTaxRule>> FRules;  // by class and group
    QSet<QPair<int, int>> FRateGroups;
    std::set<std::tuple<int, int, int>> FGeoZones;
};

// Adds the amount into the entry of the same rate (a new entry at the end).
void AddTaxData(TTaxDataArray& AData, const TTaxData& AEntry);
// The sum of the entries' values.
double TaxDataSum(const QList<TTaxData>& AEntries);
// The setting that holds a shipping method's tax class ("flat.flat" and
// "flat" give the extension "flat"); empty for an empty code.
QString ShippingTaxClassSettingKey(int AStoreVersion, const QString& AShippingCode);

}  // namespace tb
