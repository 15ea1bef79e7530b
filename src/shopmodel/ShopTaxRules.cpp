/*
 * Works out the taxes on one unit of a price from rules, rate groups and geo zones held in memory.
 * The constructor runs three queries and fills one lookup table from each; UnitTaxes reads those
 * tables alone, so rules changed in the database afterwards show up in a new object. UnitTaxes
 * also takes the address state by reference and changes it, so the order of calls sharing a state
 * matters. AddTaxData merges entries by rate, and TaxDataSum totals them.
 */
#include "shopmodel/ShopTaxRules.h"

#include "db/DataOperator.h"

#include <algorithm>

namespace tb {

TShopTaxRules::TShopTaxRules()
{
    TDataOperator rules;
    // The shop applies a class's rules by priority.
    rules.Activate(QStringLiteral(
        "SELECT tr.tax_class_id, tr.`tax_rate_id`, tr.`based`, trt.`geo_zone_id`, trt.`name`, "
        "trt.`type`, trt.`rate`, trtcg.customer_group_id FROM /*PREFIX*/tax_rule AS tr LEFT JOIN "
        "/*PREFIX*/tax_rate_to_customer_group AS trtcg ON (trtcg.tax_rate_id = tr.tax_rate_id) "
        "LEFT JOIN /*PREFIX*/tax_rate AS trt ON (trt.tax_rate_id = tr.tax_rate_id) ORDER BY "
        "tr.priority, tr.tax_rule_id"));
    TTbQuery& r = rules.DataSet();
    // Appending in query order keeps the priority order inside each list. The left joins let a
    // rule through whose rate has no group row; its group then reads as -1, apart from ordinary
    // group ids.
    if (r.isOpen())
        for (r.first(); !r.eof(); r.next())
            FRules[{static_cast<int>(r.fieldByName(u"tax_class_id").asInteger()),
                       static_cast<int>(r.fieldByName(u"customer_group_id").asInteger(-1))}]
                .append({static_cast<int>(r.fieldByName(u"tax_rate_id").asInteger()),
                    r.fieldByName(u"based").asString(),
                    static_cast<int>(r.fieldByName(u"geo_zone_id").asInteger(-1)),
                    r.fieldByName(u"name").asString(), r.fieldByName(u"type").asString(),
                    r.fieldByName(u"rate").asFloat()});
    TDataOperator groups;
    groups.Activate(QStringLiteral("SELECT * FROM /*PREFIX*/tax_rate_to_customer_group"));
    TTbQuery& g = groups.DataSet();
    if (g.isOpen())
        for (g.first(); !g.eof(); g.next())
            FRateGroups.insert({static_cast<int>(g.fieldByName(u"tax_rate_id").asInteger()),
                static_cast<int>(g.fieldByName(u"customer_group_id").asInteger())});
    TDataOperator zones;
    zones.Activate(
        QStringLiteral("SELECT country_id, zone_id, geo_zone_id FROM /*PREFIX*/zone_to_geo_zone;"));
    TTbQuery& z = zones.DataSet();
    if (z.isOpen())
        for (z.first(); !z.eof(); z.next())
            FGeoZones.insert({static_cast<int>(z.fieldByName(u"country_id").asInteger()),
                static_cast<int>(z.fieldByName(u"zone_id").asInteger()),
                static_cast<int>(z.fieldByName(u"geo_zone_id").asInteger())});
}

QList<TTaxData> TShopTaxRules::UnitTaxes(int ATaxClassId, int ACustomerGroupId, double AUnitPrice,
    const TTaxAddresses& AAddresses, TTaxAddressState& AState) const
{
    QList<TTaxData> result;
    const auto rules = FRules.constFind({ATaxClassId, ACustomerGroupId});
    if (rules == FRules.constEnd())
        return result;
    for (const TTaxRule& rule : *rules) {
        // If the read of the rate groups failed, this set is empty and no rule passes.
        if (!FRateGroups.contains({rule.TaxRateId, ACustomerGroupId}))
            continue;
        if (rule.Based == QStringLiteral("payment"))
            AState = AAddresses.Payment;
        else if (rule.Based == QStringLiteral("shipping"))
            AState = AAddresses.Shipping;
        else if (rule.Based == QStringLiteral("store"))
            AState = AAddresses.Store;
        // A base whose address is not given clears the state as well, so following rules of an
        // unknown base are skipped too until one sets an address again.
        if (!AState)
            continue;
        if (!FGeoZones.contains(std::make_tuple(AState->Country, AState->Zone, rule.GeoZoneId))
            && !FGeoZones.contains(std::make_tuple(AState->Country, 0, rule.GeoZoneId)))
            continue;
        // With a unit price of 50, type P at rate 20 gives 10, while type F at rate 2 gives 2
        // whatever the price.
        double amount = 0;
        if (rule.Type == QStringLiteral("P"))
            amount = AUnitPrice * rule.Rate / 100.0;
        else if (rule.Type == QStringLiteral("F"))
            amount = rule.Rate;
        else
            continue;
        // The shop keys a class's rates by their id: the first rule wins.
        const bool known = std::any_of(result.cbegin(), result.cend(),
            [&rule](const TTaxData& AEntry) { return AEntry.ID == rule.TaxRateId; });
        if (!known)
            result.append({rule.TaxRateId, rule.Name, amount, rule.Type == QStringLiteral("F")});
    }
    return result;
}

void AddTaxData(TTaxDataArray& AData, const TTaxData& AEntry)
{
    // Entries match by rate id alone: 10 and then 4 for the same id become one entry of 14, which
    // keeps the name and fixed flag it was first added with.
    for (TTaxData& entry : AData)
        if (entry.ID == AEntry.ID) {
            entry.Value += AEntry.Value;
            return;
        }
    AData.append(AEntry);
}

double TaxDataSum(const QList<TTaxData>& AEntries)
{
    double sum = 0;
    for (const TTaxData& entry : AEntries)
        sum += entry.Value;
    return sum;
}

QString ShippingTaxClassSettingKey(int AStoreVersion, const QString& AShippingCode)
{
    // "flat.flat": the extension's code comes before the point.
    const QString code = AShippingCode.section(u'.', 0, 0).trimmed();
    if (code.isEmpty())
        return {};
    // For "flat" the key is shipping_flat_tax_class_id from store version 30000 on and
    // flat_tax_class_id below it.
    return AStoreVersion >= 30000 ? QStringLiteral("shipping_%1_tax_class_id").arg(code)
                                  : QStringLiteral("%1_tax_class_id").arg(code);
}

}  // namespace tb
