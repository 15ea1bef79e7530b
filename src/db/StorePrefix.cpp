/*
 * Finds the prefix that a shop's table names share by comparing a database's table list with a
 * list of required names. DetectStorePrefix tries the given prefix first and returns at once when
 * the set is complete. Otherwise it cuts candidates from the tables that end in the first required
 * name, and a candidate must pass the name check and complete the whole set before it replaces the
 * caller's prefix. Names are compared in lower case, and no SQL is run.
 */
#include "db/StorePrefix.h"

#include "foundation/Log.h"

#include <QtCore/QSet>

namespace tb {

const QStringList& RequiredTablesList()
{
    // The adjacent literals are joined before the split, so each one except the last must end in a
    // blank; without it two names would fuse into one.
    static const QStringList names = QStringLiteral(
        "address attribute attribute_description attribute_group attribute_group_description "
        "category category_description category_to_layout category_to_store country coupon "
        "coupon_history coupon_product currency customer customer_group customer_ip "
        "customer_reward "
        "customer_transaction download download_description geo_zone information "
        "information_description information_to_layout information_to_store language layout "
        "layout_route length_class length_class_description manufacturer manufacturer_to_store "
        "option option_description option_value option_value_description order order_history "
        "order_option order_product order_status order_total product product_attribute "
        "product_description product_discount product_image product_option product_option_value "
        "product_related product_reward product_special product_to_category product_to_download "
        "product_to_layout product_to_store review setting stock_status store tax_class tax_rate "
        "user "
        "user_group voucher voucher_history voucher_theme voucher_theme_description weight_class "
        "weight_class_description zone zone_to_geo_zone")
                                         .split(QLatin1Char(' '));
    return names;
}

bool IsValidTablePrefix(const QString& APrefix)
{
    // An empty prefix passes, because tables may have none. The ranges are plain ASCII, so
    // accented letters fail.
    for (QChar c : APrefix) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z')
            || (u >= u'a' && u <= u'z') || u == u'_' || u == u'$';
        if (!ok)
            return false;
    }
    return true;
}

bool DetectStorePrefix(const QStringList& ATables, QString& APrefix, const QStringList& ARequired)
{
    QSet<QString> tables;
    for (const QString& t : ATables)
        tables.insert(t.toLower());
    // The first required table a prefix lacks; empty when it has them all.
    auto missingWith = [&](const QString& prefix) {
        for (const QString& name : ARequired) {
            if (!tables.contains((prefix + name).toLower()))
                return prefix + name;
        }
        return QString();
    };
    const QString context = QStringLiteral("Store Compatibility Check");
    const QString missing = missingWith(APrefix);
    if (missing.isEmpty())
        return true;
    // The list has a first element here: with an empty ARequired nothing is missing and the
    // function has already returned true.
    const QString& first = ARequired.first();
    for (const QString& table : ATables) {
        if (!table.endsWith(first, Qt::CaseInsensitive))
            continue;
        // "oc_address" has 10 characters and "address" 7, so the first 3, "oc_", are the
        // candidate. A table such as "customer_address" gives "customer_", which fails unless the
        // whole set exists with it.
        const QString candidate = table.left(table.size() - first.size());
        // a prefix from the database is still only a name, never SQL
        if (IsValidTablePrefix(candidate) && missingWith(candidate).isEmpty()) {
            WriteLog(QStringLiteral("The profile's table prefix \"%1\" does not fit (no table "
                                    "\"%2\"): the shop's tables have the prefix \"%3\"")
                         .arg(APrefix, missing, candidate),
                context);
            APrefix = candidate;
            return true;
        }
    }
    WriteLog(QStringLiteral("Required table not found: ") + missing, context);
    return false;
}

}  // namespace tb
