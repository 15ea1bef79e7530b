#include "ShopReference.h"

#include <stdexcept>

namespace tb::bench {

// An empty prefix passes too, which load takes as the request to detect one. Explicit ASCII ranges
// keep the answer independent of the locale.
bool validTablePrefix(const QByteArray& prefix)
{
    for (char c : prefix)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_'))
            return false;
    return true;
}

namespace {

// Cuts the 19 characters of "product_description" off each matching table name:
// "oc_product_description" has 22, which leaves "oc_". A table without a prefix yields an empty
// one, which counts as a find.
QByteArray detectPrefix(SqlLink& link)
{
    // The escaped underscore matches only itself; a bare one in LIKE would match any character.
    const QList<SqlRow> r = link.rows(
        "SELECT LEFT(TABLE_NAME, CHAR_LENGTH(TABLE_NAME) - CHAR_LENGTH('product_description')) "
        "FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
        "AND TABLE_NAME LIKE '%product\\_description'");
    QList<QByteArray> prefixes;
    for (const SqlRow& row : r)
        if (validTablePrefix(row.value(0)))
            prefixes << row.value(0);
    // With two candidates there is no telling which shop is meant, so the caller has to name one.
    if (prefixes.size() != 1)
        throw std::runtime_error(prefixes.isEmpty()
                ? "No OpenCart tables (no ...product_description table) in this database"
                : "Several OpenCart table prefixes in this database; name the one to fill");
    return prefixes.first();
}

// Collects the first column of the result, in the order the query gives.
QList<qint64> ids(SqlLink& link, const QByteArray& sql)
{
    QList<qint64> out;
    for (const SqlRow& r : link.rows(sql))
        out << r.value(0).toLongLong();
    return out;
}

// The name is compared as a string value here, hence quoted and not quotedName.
bool tableExists(SqlLink& link, const QByteArray& table)
{
    return link.scalarInt("SELECT COUNT(*) FROM information_schema.TABLES "
                          "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = "
               + link.quoted(table))
        > 0;
}

// Reads the row of store 0 only; settings of other stores are ignored. The backticks are needed
// because KEY is a reserved word in MySQL.
QByteArray setting(SqlLink& link, const QByteArray& settings, const char* key)
{
    return link.scalar("SELECT `value` FROM " + SqlLink::quotedName(settings)
        + " WHERE store_id = 0 AND `key` = " + link.quoted(key));
}

// The default one (by setting value) moved to the front.
template <typename T, typename Match> void defaultFirst(QList<T>& list, Match isDefault)
{
    // The others keep their relative order: 3, 5, 8 with default 8 becomes 8, 3, 5. Without a
    // match the list stays as the query sorted it.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (isDefault(list.at(i))) {
            list.move(i, 0);
            return;
        }
}

}  // namespace

// MAX over an empty table is NULL, which COALESCE turns into 0, so numbering starts at 1; with a
// highest id of 40 the result is 41. Nothing is reserved: another writer inserting in the meantime
// can take the same id.
qint64 ShopReference::nextId(SqlLink& link, const QByteArray& table, const char* column)
{
    return link.scalarInt("SELECT COALESCE(MAX(" + SqlLink::quotedName(column) + "), 0) + 1 FROM "
        + SqlLink::quotedName(table));
}

ShopReference ShopReference::load(SqlLink& link, const QByteArray& prefix)
{
    ShopReference s;
    // Comes before any query, as the prefix becomes part of table names.
    if (!validTablePrefix(prefix))
        throw std::runtime_error("Invalid table prefix '" + prefix.toStdString()
            + "': only letters, digits and underscores");
    s.prefix = prefix.isEmpty() ? detectPrefix(link) : prefix;
    // Checked up front so that a wrong prefix gives a readable message and not an SQL error
    // halfway through.
    for (const char* needed : {"product", "product_description", "language", "category"})
        if (!tableExists(link, s.table(needed)))
            throw std::runtime_error("The table " + s.table(needed).toStdString()
                + " is missing: is this an OpenCart database with that table prefix?");
    // When both keyword tables exist, seo_url wins; url_alias is looked for only in its absence.
    s.seoUrlTable = tableExists(link, s.table("seo_url"));
    if (!s.seoUrlTable && !tableExists(link, s.table("url_alias")))
        throw std::runtime_error("Neither " + s.table("seo_url").toStdString() + " nor "
            + s.table("url_alias").toStdString() + " exists");
    // Captures s by reference and so relies on s.prefix being settled above.
    const auto q = [&](const char* name) { return SqlLink::quotedName(s.table(name)); };
    const QByteArray settings = s.table("setting");

    const QByteArray languageCode = setting(link, settings, "config_language");
    for (const SqlRow& r : link.rows("SELECT language_id, code FROM " + q("language")
             + " ORDER BY sort_order, language_id"))
        s.languages << Language{r.value(0).toLongLong(), r.value(1)};
    if (s.languages.isEmpty())
        throw std::runtime_error("The language table is empty");
    defaultFirst(s.languages, [&](const Language& l) { return l.code == languageCode; });

    // Store 0 is put in by hand and excluded from the query, so it appears exactly once and in
    // front.
    s.stores << 0;
    s.stores << ids(link, "SELECT store_id FROM " + q("store") + " WHERE store_id <> 0 ORDER BY 1");
    s.categories = ids(link, "SELECT category_id FROM " + q("category") + " ORDER BY 1");
    if (s.categories.isEmpty())
        throw std::runtime_error("The category table is empty: products need categories");

    for (const SqlRow& r :
        link.rows("SELECT option_id, type FROM " + q("option") + " ORDER BY 1")) {
        Option o{r.value(0).toLongLong(), r.value(1), {}};
        if (o.type == "select" || o.type == "radio" || o.type == "checkbox") {
            o.values = ids(link,
                "SELECT option_value_id FROM " + q("option_value")
                    + " WHERE option_id = " + QByteArray::number(o.id) + " ORDER BY sort_order, 1");
            // A choice option without values offers nothing to pick, so it is left out.
            if (o.values.isEmpty())
                continue;
        } else if (o.type != "text") {
            continue;  // files, dates and text areas: not worth generating
        }
        s.options << o;
    }
    s.attributes = ids(link, "SELECT attribute_id FROM " + q("attribute") + " ORDER BY 1");

    // Text that is not a number converts to 0, which normally matches no group and leaves the
    // order by id.
    const qint64 defaultGroup = setting(link, settings, "config_customer_group_id").toLongLong();
    s.customerGroups =
        ids(link, "SELECT customer_group_id FROM " + q("customer_group") + " ORDER BY 1");
    if (s.customerGroups.isEmpty())
        s.customerGroups << 1;
    defaultFirst(s.customerGroups, [&](qint64 id) { return id == defaultGroup; });

    s.manufacturers = ids(link, "SELECT manufacturer_id FROM " + q("manufacturer") + " ORDER BY 1");
    s.taxClasses = ids(link, "SELECT tax_class_id FROM " + q("tax_class") + " ORDER BY 1");
    // OpenCart keeps one status row per language, so the same id repeats; DISTINCT reduces it to
    // one.
    s.stockStatuses =
        ids(link, "SELECT DISTINCT stock_status_id FROM " + q("stock_status") + " ORDER BY 1");
    s.weightClasses = ids(link, "SELECT weight_class_id FROM " + q("weight_class") + " ORDER BY 1");
    s.lengthClasses = ids(link, "SELECT length_class_id FROM " + q("length_class") + " ORDER BY 1");
    // Pointers let the loop change the members themselves. Afterwards each of these five lists has
    // at least one entry.
    for (QList<qint64>* l :
        {&s.manufacturers, &s.taxClasses, &s.stockStatuses, &s.weightClasses, &s.lengthClasses})
        if (l->isEmpty())
            *l << 0;  // OpenCart's "none"
    s.orderStatuses =
        ids(link, "SELECT DISTINCT order_status_id FROM " + q("order_status") + " ORDER BY 1");

    const QByteArray currencyCode = setting(link, settings, "config_currency");
    // Disabled currencies are not read, so if the default one is disabled, the enabled one with
    // the lowest id stays first.
    for (const SqlRow& r : link.rows("SELECT currency_id, code, `value` FROM " + q("currency")
             + " WHERE status = 1 ORDER BY 1"))
        s.currencies << Currency{r.value(0).toLongLong(), r.value(1), r.value(2)};
    if (s.currencies.isEmpty())
        throw std::runtime_error("No enabled currency: orders need one");
    defaultFirst(s.currencies, [&](const Currency& c) { return c.code == currencyCode; });

    const qint64 homeCountry = setting(link, settings, "config_country_id").toLongLong();
    for (const SqlRow& r : link.rows("SELECT z.zone_id, z.country_id, z.name, c.name, "
                                     "c.address_format FROM "
             + q("zone") + " z JOIN " + q("country")
             + " c ON c.country_id = z.country_id WHERE z.status = 1 AND c.status = 1 "
               "ORDER BY z.zone_id")) {
        const Zone z{
            r.value(0).toLongLong(), r.value(1).toLongLong(), r.value(2), r.value(3), r.value(4)};
        (z.countryId == homeCountry ? s.homeZones : s.otherZones) << z;
    }
    // Each list stands in for the other, so both end up filled. If all zones lie abroad, home
    // becomes a copy of them; if all are at home, the copy goes the other way. The error comes
    // between the two steps, when neither list has a zone.
    if (s.homeZones.isEmpty())
        s.homeZones = s.otherZones;
    if (s.homeZones.isEmpty())
        throw std::runtime_error("No enabled zone: addresses need one");
    if (s.otherZones.isEmpty())
        s.otherZones = s.homeZones;

    s.storeName = setting(link, settings, "config_name");
    if (s.storeName.isEmpty())
        s.storeName = "Your Store";
    return s;
}

}  // namespace tb::bench
