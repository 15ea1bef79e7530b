// The customer half of the catalogue generator: customers with addresses,
// then orders with their products, totals and status history.
#include "GeneratorParts.h"

#include <QtCore/QCryptographicHash>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tb::bench {

namespace {

// Added once to an order's total, whatever its size. Tax is computed from the product lines only,
// so shipping carries none.
constexpr qint64 kShippingCents = 500;
// The title "VAT (20%)" in OrderWriter::write spells this number out, so the two have to change
// together.
constexpr int kTaxPercent = 20;

// One buyer, used for the customer row, the address rows and the copies of name and address inside
// an order. zone points into the lists of ShopReference and is not owned, so those lists must stay
// unchanged while a Person is in use.
struct Person {
    qint64 customerId = 0;  // 0 for a guest
    qint64 groupId = 0;
    QByteArray firstName, lastName, email, telephone, company, address1, city, postcode;
    const ShopReference::Zone* zone = nullptr;
    // Stays 0 for a guest; OrderWriter::write does not read it then and takes a start date of its
    // own.
    qint64 since = 0;  // when the account was made
};

// What an order line copies from a product. taxable means that the product has a tax class other
// than 0.
struct OrderProduct {
    qint64 id;
    QByteArray name;
    QByteArray model;
    qint64 priceCents;
    bool taxable;
};

// The legacy salted hash both shop releases accept at login.
QByteArray passwordHash(const QByteArray& salt, const QByteArray& password)
{
    // Gives the digest as lowercase hex text, and the next round hashes that text, not the 20 raw
    // bytes. Working on raw digests would give a hash that no longer matches the login check.
    const auto sha1 = [](const QByteArray& text) {
        return QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex();
    };
    return sha1(salt + sha1(salt + sha1(password)));
}

// Draws a name, contact data, a zone and a group. customerId, email and since are left to the
// caller, because they depend on ids and on whether this is a guest. The draws come from the one
// shared generator, so adding, dropping or moving one changes the rows that follow for the same
// seed.
Person makePerson(GeneratorContext& c)
{
    ShopRandom& r = c.random;
    Person p;
    p.firstName = r.pick(words::firstNames());
    p.lastName = r.pick(words::lastNames());
    p.telephone = "+44 " + r.digits(4) + ' ' + r.digits(6);
    p.company = r.pick(words::companies());
    p.address1 = QByteArray::number(r.between(1, 240)) + ' ' + r.pick(words::streets());
    p.city = r.pick(words::cities());
    // The - 1 keeps the string's closing zero byte out of the draw: the array has 23 elements, of
    // which 22 are letters.
    const char letters[] = "ABCDEFGHJKLMNPRSTUWXYZ";
    const auto letter = [&] { return letters[r.below(sizeof letters - 1)]; };
    // Starting from an empty QByteArray makes each + append text; letter() + letter() alone would
    // add two character codes as integers. The result has the form "KT14 7LR".
    p.postcode = QByteArray() + letter() + letter() + QByteArray::number(r.between(1, 29)) + ' '
        + QByteArray::number(r.below(10)) + letter() + letter();
    // Takes the address of the list's own element, so no Zone is copied. About 85 in 100 people
    // live in a home zone.
    p.zone = &(r.percent(85) ? r.pick(c.shop.homeZones) : r.pick(c.shop.otherZones));
    // The remaining 20% draw from the whole list, first group included, so with two groups about
    // 90% end up in the first.
    p.groupId = r.percent(80) ? c.shop.customerGroups.first() : r.pick(c.shop.customerGroups);
    return p;
}

// Both networks are reserved for documentation, so the addresses belong to no real host. The last
// part runs from 1 to 254, which leaves out the network and broadcast addresses.
QByteArray testNetIp(ShopRandom& r)
{
    return (r.percent(50) ? "192.0.2." : "198.51.100.") + QByteArray::number(r.between(1, 254));
}

// Writes the customers with one or two addresses each and returns them in id order, so that orders
// can be given to them without reading them back. With no customers asked for it returns before
// any table is looked up.
QList<Person> writeCustomers(GeneratorContext& c)
{
    QList<Person> people;
    if (c.options.customers == 0)
        return people;
    ShopRandom& r = c.random;
    // The list is the union of the columns the releases know. The row below must supply a value
    // for each name in this order, also for columns that the connected database lacks.
    InsertBatch customers = c.batch("customer",
        {"customer_id", "customer_group_id", "store_id", "language_id", "firstname", "lastname",
            "email", "telephone", "fax", "password", "salt", "cart", "wishlist", "newsletter",
            "address_id", "custom_field", "ip", "status", "approved", "safe", "token", "code",
            "date_added"});
    InsertBatch addresses = c.batch("address",
        {"address_id", "customer_id", "firstname", "lastname", "company", "address_1", "address_2",
            "city", "postcode", "country_id", "zone_id", "custom_field"});
    // Ids are read once and then counted here, because rows waiting in a batch are not yet visible
    // to the server. Another writer inserting meanwhile could take the same ids.
    const qint64 firstId = ShopReference::nextId(c.link, c.shop.table("customer"), "customer_id");
    qint64 addressId = ShopReference::nextId(c.link, c.shop.table("address"), "address_id");
    people.reserve(static_cast<qsizetype>(c.options.customers));
    for (qint64 i = 0; i < c.options.customers; ++i) {
        Person p = makePerson(c);
        p.customerId = firstId + i;
        // The customer id keeps the address unique when two customers draw the same name.
        p.email = slug(p.firstName) + '.' + slug(p.lastName) + '.'
            + QByteArray::number(p.customerId) + "@example.com";
        // Falls within the three years up to the reference moment. below() can return 0, so an
        // account may be made at that very moment.
        p.since = c.referenceSecs - r.below(3 * 365 * kDay);
        const QByteArray salt = r.digits(9);
        const qint64 ownAddresses = r.percent(70) ? 1 : 2;
        // Stores addressId before the loop below advances it, so the customer row points at the
        // first address written for that customer. The salt is stored next to the hash that was
        // made with it.
        customers.row()
            .add(p.customerId)
            .add(p.groupId)
            .add(0)
            .add(c.shop.languages.first().id)
            .text(p.firstName)
            .text(p.lastName)
            .text(p.email)
            .text(p.telephone)
            .text("")
            .text(passwordHash(salt, c.options.customerPassword))
            .text(salt)
            .text("")
            .text("")
            .add(r.percent(30) ? 1 : 0)
            .add(addressId)
            .text("")
            .text(testNetIp(r))
            .add(r.percent(97) ? 1 : 0)
            .add(1)
            .add(0)
            .text("")
            .text("")
            .text(sqlDateTime(p.since));
        // The first address is the customer's own, the same one that later orders copy. A second
        // one takes company, street, city, postcode and zone from a newly drawn person but keeps
        // the customer's name.
        for (qint64 a = 0; a < ownAddresses; ++a) {
            const Person other = a == 0 ? p : makePerson(c);
            addresses.row()
                .add(addressId++)
                .add(p.customerId)
                .text(p.firstName)
                .text(p.lastName)
                .text(other.company)
                .text(other.address1)
                .text("")
                .text(other.city)
                .text(other.postcode)
                .add(other.zone->countryId)
                .add(other.zone->zoneId)
                .text("");
        }
        people << p;
    }
    c.finish("customer", customers);
    c.finish("address", addresses);
    c.stats.firstCustomerId = firstId;
    // The range includes both ends: 10 customers starting at id 5 end at 14.
    c.stats.lastCustomerId = firstId + c.options.customers - 1;
    return people;
}

// Lists the enabled products that orders may contain, including those that were in the shop
// before. It reads from the database, so product rows still waiting in a batch would be missed.
QList<OrderProduct> productPool(GeneratorContext& c)
{
    QList<OrderProduct> pool;
    const auto q = [&](const char* t) { return SqlLink::quotedName(c.shop.table(t)); };
    // The fixed ORDER BY matters because orders pick by position: without it the server could
    // return another order and the same seed would give other lines. The join leaves out products
    // with no description in the first language. Prices are rounded to cents, not cut, since 19.99
    // * 100 falls just below 1999 as a double.
    for (const SqlRow& row : c.link.rows("SELECT p.product_id, d.name, p.model, p.price, "
                                         "p.tax_class_id FROM "
             + q("product") + " p JOIN " + q("product_description")
             + " d ON d.product_id = p.product_id AND d.language_id = "
             + QByteArray::number(c.shop.languages.first().id)
             + " WHERE p.status = 1 ORDER BY p.product_id"))
        pool << OrderProduct{row.value(0).toLongLong(), row.value(1), row.value(2),
            std::llround(row.value(3).toDouble() * 100), row.value(4).toLongLong() != 0};
    return pool;
}

// The statuses an order passed through on its way to status, oldest first.
QList<qint64> statusPath(qint64 status, const QList<qint64>& existing)
{
    static const QList<qint64> forward{1, 2, 3, 5};  // pending, processing, shipped, complete
    QList<qint64> path;
    // Status 3 gives 1, 2, 3 and status 11 the full path to 5 and then 11. Any other status
    // outside the forward list follows directly on 1, so 7 gives 1, 7.
    if (forward.contains(status))
        path = forward.mid(0, forward.indexOf(status) + 1);
    else if (status == 11)  // refunded after completion
        path = {1, 2, 3, 5, 11};
    else
        path = {1, status};
    // Drops steps the shop has no status row for but keeps the final status, so the path is not
    // empty. Status 5 in a shop that knows only 1 and 5 gives 1, 5.
    path.erase(std::remove_if(path.begin(), path.end(),
                   [&](qint64 s) { return s != status && !existing.contains(s); }),
        path.end());
    path.erase(std::unique(path.begin(), path.end()), path.end());
    return path;
}

// Mostly complete, a realistic share of open, cancelled and refunded ones.
QList<qint64> statusDraw(const QList<qint64>& existing)
{
    // The weights add up to 100, so they read as percentages while the shop has all seven
    // statuses. When one is missing the others share its part: without 15, status 5 gets 50 of 94.
    static const QList<std::pair<qint64, int>> weights{
        {5, 50}, {3, 12}, {2, 12}, {1, 10}, {7, 6}, {15, 6}, {11, 4}};
    QList<qint64> draw;
    // Puts weight copies of the status into the list, so that a plain pick from it is a weighted
    // one.
    for (const auto& [status, weight] : weights)
        if (existing.contains(status))
            draw.insert(draw.size(), weight, status);
    // A shop with none of the weighted ids draws from whatever statuses it has.
    return draw.isEmpty() ? existing : draw;
}

// Writes orders into four tables through batches that stay open across orders. Call write() once
// per order and finish() after the last: the batches do not send their remaining rows on
// destruction.
class OrderWriter {
public:
    explicit OrderWriter(GeneratorContext& c)
        : c_(c), r_(c.random),
          orders_(c.batch("order",
              {"order_id", "invoice_no", "invoice_prefix", "store_id", "store_name", "store_url",
                  "customer_id", "customer_group_id", "firstname", "lastname", "email", "telephone",
                  "fax", "custom_field", "payment_firstname", "payment_lastname", "payment_company",
                  "payment_address_1", "payment_address_2", "payment_city", "payment_postcode",
                  "payment_country", "payment_country_id", "payment_zone", "payment_zone_id",
                  "payment_address_format", "payment_custom_field", "payment_method",
                  "payment_code", "shipping_firstname", "shipping_lastname", "shipping_company",
                  "shipping_address_1", "shipping_address_2", "shipping_city", "shipping_postcode",
                  "shipping_country", "shipping_country_id", "shipping_zone", "shipping_zone_id",
                  "shipping_address_format", "shipping_custom_field", "shipping_method",
                  "shipping_code", "comment", "total", "order_status_id", "affiliate_id",
                  "commission", "marketing_id", "tracking", "language_id", "currency_id",
                  "currency_code", "currency_value", "ip", "forwarded_ip", "user_agent",
                  "accept_language", "date_added", "date_modified"})),
          lines_(c.batch("order_product",
              {"order_id", "product_id", "name", "model", "quantity", "price", "total", "tax",
                  "reward"})),
          totals_(c.batch("order_total", {"order_id", "code", "title", "value", "sort_order"})),
          history_(c.batch(
              "order_history", {"order_id", "order_status_id", "notify", "comment", "date_added"})),
          statuses_(statusDraw(c.shop.orderStatuses)),
          nextInvoice_(ShopReference::nextId(c.link, c.shop.table("order"), "invoice_no"))
    {
    }

    void write(qint64 orderId, const Person& buyer, const QList<OrderProduct>& pool);
    void finish()
    {
        c_.finish("order", orders_);
        c_.finish("order_product", lines_);
        c_.finish("order_total", totals_);
        c_.finish("order_history", history_);
    }

private:
    void address(const Person& p);

    GeneratorContext& c_;
    ShopRandom& r_;
    InsertBatch orders_, lines_, totals_, history_;
    QList<qint64> statuses_;
    // Read once from the table, then advanced only for orders that get an invoice, so the numbers
    // of a run have no gaps.
    qint64 nextInvoice_;
};

// Appends the 13 values from firstname to custom_field. The payment and shipping columns of the
// order table follow this same sequence, which is why write() can call it for both.
void OrderWriter::address(const Person& p)
{
    orders_.text(p.firstName)
        .text(p.lastName)
        .text(p.company)
        .text(p.address1)
        .text("")
        .text(p.city)
        .text(p.postcode)
        .text(p.zone->country)
        .add(p.zone->countryId)
        .text(p.zone->zone)
        .add(p.zone->zoneId)
        .text(p.zone->addressFormat)
        .text("[]");
}

// Writes lines, totals and history first and the order row last, because that row needs the sum of
// the lines and the time of the last status change.
void OrderWriter::write(qint64 orderId, const Person& buyer, const QList<OrderProduct>& pool)
{
    const qint64 status = r_.pick(statuses_);
    const QList<qint64> path = statusPath(status, c_.shop.orderStatuses);
    const qint64 start = buyer.customerId != 0 ? buyer.since : c_.referenceSecs - 3 * 365 * kDay;
    // A customer's order is not older than the account. max() keeps the range at 1 or more for an
    // account made at the reference moment, where the difference is 0.
    const qint64 added = start + r_.below(std::max<qint64>(1, c_.referenceSecs - start));
    // The currency is only recorded with the order; the amounts are not converted to it.
    const ShopReference::Currency& currency =
        r_.percent(70) ? c_.shop.currencies.first() : r_.pick(c_.shop.currencies);

    qint64 subTotal = 0;
    qint64 tax = 0;
    // Capped at the pool size, because the loop below redraws until it finds a product not yet in
    // the order and would not end with fewer products than lines.
    const qint64 lineCount = std::min<qint64>(pool.size(), r_.between(1, 4));
    QList<qint64> used;
    for (qint64 n = 0; n < lineCount; ++n) {
        const OrderProduct* p = &r_.pick(pool);
        while (used.contains(p->id))
            p = &r_.pick(pool);
        used << p->id;
        const qint64 quantity = r_.percent(80) ? 1 : r_.between(2, 3);
        // Tax is cut to whole cents per unit and then multiplied, so the line's tax and the
        // order's tax agree. At 1999 cents a unit carries 399, and three units 1197.
        const qint64 unitTax = p->taxable ? p->priceCents * kTaxPercent / 100 : 0;
        lines_.row()
            .add(orderId)
            .add(p->id)
            .text(p->name)
            .text(p->model)
            .add(quantity)
            .money(p->priceCents)
            .money(p->priceCents * quantity)
            .money(unitTax)
            .add(0);
        subTotal += p->priceCents * quantity;
        tax += unitTax * quantity;
    }
    // Two taxable units at 1999 give 3998 + 500 + 798 = 5296. The rows written below add up to
    // this figure.
    const qint64 total = subTotal + kShippingCents + tax;
    totals_.row().add(orderId).text("sub_total").text("Sub-Total").money(subTotal).add(1);
    totals_.row()
        .add(orderId)
        .text("shipping")
        .text("Flat Shipping Rate")
        .money(kShippingCents)
        .add(3);
    // An order of untaxed products gets no tax row at all.
    if (tax > 0)
        totals_.row().add(orderId).text("tax").text("VAT (20%)").money(tax).add(5);
    totals_.row().add(orderId).text("total").text("Total").money(total).add(9);

    qint64 when = added;
    for (qsizetype i = 0; i < path.size(); ++i) {
        // Each later step comes an hour to three days after the one before, but not past the
        // reference moment. Steps that reach it share that time. The last value becomes the
        // order's date_modified.
        if (i > 0)
            when = std::min(c_.referenceSecs, when + r_.between(3600, 3 * kDay));
        history_.row()
            .add(orderId)
            .add(path.at(i))
            .add(i > 0 ? 1 : 0)
            .text(i == 0 ? QByteArray("") : QByteArray("Status changed."))
            .text(sqlDateTime(when));
    }

    // Orders in other statuses store invoice number 0 and use none up.
    const bool invoiced = status == 3 || status == 5 || status == 11 || status == 15;
    // The calls from here to the end of the method build one row in several pieces, so their order
    // has to follow the column list. The invoice prefix takes the year from the order date, as in
    // "INV-2025-00".
    orders_.row()
        .add(orderId)
        .add(invoiced ? nextInvoice_++ : 0)
        .text("INV-" + sqlDate(added).left(4) + "-00")
        .add(0)
        .text(c_.shop.storeName)
        .text(c_.options.storeUrl)
        .add(buyer.customerId)
        .add(buyer.groupId)
        .text(buyer.firstName)
        .text(buyer.lastName)
        .text(buyer.email)
        .text(buyer.telephone)
        .text("")
        .text("[]");
    address(buyer);
    orders_.text("Cash On Delivery").text("cod");
    address(buyer);
    orders_.text("Flat Shipping Rate")
        .text("flat.flat")
        .text(r_.percent(10) ? QByteArray("Please leave the parcel with a neighbour.")
                             : QByteArray(""))
        .money(total)
        .add(status)
        .add(0)
        .money(0)
        .add(0)
        .text("")
        .add(c_.shop.languages.first().id)
        .add(currency.id)
        .text(currency.code)
        .text(currency.value)
        .text(testNetIp(r_))
        .text("")
        .text(r_.pick(words::userAgents()))
        .text("en-GB,en;q=0.9")
        .text(sqlDateTime(added))
        .text(sqlDateTime(when));
}

}  // namespace

// The orders build on the customers just written and on the products in the database, so generated
// products must have been sent before this is called if orders are to contain them.
void generateCustomersAndOrders(GeneratorContext& c)
{
    const QList<Person> people = writeCustomers(c);
    const qint64 orders =
        std::llround(static_cast<double>(people.size()) * c.options.ordersPerCustomer);
    // Reached also when no customers were made. Returning here lets a run without orders work on a
    // shop that has no statuses or enabled products.
    if (orders == 0)
        return;
    // Checked before OrderWriter is built, since it draws each order's status from this list.
    if (c.shop.orderStatuses.isEmpty())
        throw std::runtime_error("The order_status table is empty: orders need statuses");
    const QList<OrderProduct> pool = productPool(c);
    if (pool.isEmpty())
        throw std::runtime_error("No enabled product to put into orders");
    const qint64 firstId = ShopReference::nextId(c.link, c.shop.table("order"), "order_id");
    OrderWriter writer(c);
    for (qint64 i = 0; i < orders; ++i) {
        // Declared outside the if because buyer may point to it until write() returns.
        Person guest;
        const Person* buyer = &c.random.pick(people);
        // Replaces the buyer already drawn. customerId stays 0, the group is set to the first one,
        // and the order id takes the place of the customer id in keeping the email unique.
        if (c.random.percent(10)) {  // a guest checkout
            guest = makePerson(c);
            guest.groupId = c.shop.customerGroups.first();
            guest.email =
                slug(guest.firstName) + ".guest" + QByteArray::number(firstId + i) + "@example.com";
            buyer = &guest;
        }
        writer.write(firstId + i, *buyer, pool);
    }
    writer.finish();
    // Set only after the last rows went out. The early return above leaves both ids at 0, the mark
    // for "none made".
    c.stats.firstOrderId = firstId;
    c.stats.lastOrderId = firstId + orders - 1;
}

}  // namespace tb::bench
