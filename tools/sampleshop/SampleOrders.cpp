// The sample shop's customers with their addresses, their orders with
// products, options, totals and status history, reviews and earned reward
// points. Orders buy what the catalogue sells at its prices; the totals are
// the shop's own sum: sub-total, shipping, VAT, total.
#include "SampleModel.h"

#include <QtCore/QDateTime>

namespace tb::sampleshop {

namespace {

// Writes thirty customers, sixty orders and forty reviews as table rows, with one random source
// deciding the details. writeCustomers() has to run first: it fills fCustomers and fJoined, from
// which orders pick a buyer who already had an account and reviews pick an author. An order is
// worked out from its lines upwards: prices, tax and points are summed, then come the totals and
// the status history, and the order row goes in last because it carries their results. As the
// steps share one TRandom, adding, dropping or moving a draw changes what later draws give.
QStringList names(const char* list)
{
    return QString::fromUtf8(list).split(QLatin1Char('|'));
}

// The zone is borrowed from the model's zones list, so that list must not change while addresses
// are in use. The company stays empty except on the first address of a group 2 customer.
struct TAddress {
    int id = 0;
    QString company, street, city, postcode;
    int countryId = 0;
    const TZone* zone = nullptr;
};

// Kept in memory after its row is written, because orders copy the name, contact details and
// addresses from here. There is always at least one address, and the first is the default: the
// customer row's address_id and the payment side of orders both use it.
struct TCustomer {
    int id = 0;
    int group = 1;
    int store = 0;
    int language = 1;
    QString first, last, email, telephone;
    QList<TAddress> addresses;
};

// The case of the letters matters: MM is the month and mm the minutes. With the year first and
// fixed widths, the texts sort in time order.
QString stamp(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

class TOrderWriter {
public:
    TOrderWriter(TSampleShop& shop, TModel& model, TRandom& random)
        : fShop(shop), fModel(model), fRandom(random), fTables(shop)
    {
    }

    void write()
    {
        writeCustomers();
        writeOrders();
        writeReviews();
    }

private:
    // Only the shape follows the country; the result is not matched to the city. Letters come from
    // twenty in a row, A to T, or B to U for the last one. For country 222 the draws 2, 7, 4, 10,
    // 11 give "CH 4KM".
    QString postcode(int countryId)
    {
        if (countryId == 222)
            return QStringLiteral("%1%2 %3%4%5")
                .arg(QChar(u'A' + fRandom.below(20)))
                .arg(QChar(u'A' + fRandom.below(20)))
                .arg(fRandom.between(1, 9))
                .arg(QChar(u'A' + fRandom.below(20)))
                .arg(QChar(u'B' + fRandom.below(20)));
        if (countryId == 150)
            return QStringLiteral("%1 %2%3")
                .arg(fRandom.between(1011, 3999))
                .arg(QChar(u'A' + fRandom.below(20)))
                .arg(QChar(u'A' + fRandom.below(20)));
        // Any country other than 222 and 150 gets five plain digits.
        return QString::number(fRandom.between(10115, 99998));
    }

    QString street(int countryId)
    {
        static const QStringList uk = names("Chapel Row|Quay Street|Ropewalk|Mill Lane|Fore Street|"
                                            "Church Wynd|Station Road|Harbour Terrace|Old Market");
        static const QStringList de =
            names("Elbstraße|Lindenweg|Am Hafen|Kirchgasse|Mühlenweg|Bergstraße");
        static const QStringList nl =
            names("Prinsengracht|Lindengracht|Molenstraat|Kerkstraat|Havenweg");
        // Any country but 222 and 81 falls to the third list, so a new country needs a branch here
        // and in postcode().
        const QStringList& list = countryId == 222 ? uk : countryId == 81 ? de : nl;
        const QString s = list.at(fRandom.below(int(list.size())));
        const int number = fRandom.between(1, 140);
        // The house number goes first for country 222, as in "12 Mill Lane", and last elsewhere,
        // as in "Lindenweg 12".
        return countryId == 222 ? QStringLiteral("%1 %2").arg(number).arg(s)
                                : QStringLiteral("%1 %2").arg(s).arg(number);
    }

    void writeCustomers()
    {
        const QStringList first =
            names("Maren|Tobias|Priya|Joost|Elspeth|Callum|Ines|Rhodri|Annika|"
                  "Femke|Wilf|Saoirse|Konrad|Hattie|Dev|Lotte|Ewan|Margit|"
                  "Niamh|Bram|Isla|Jonas|Tamsin|Oskar|Rosalind|Pieter|Meera|"
                  "Gideon|Clem|Hanne");
        const QStringList last =
            names("Holt|Lindqvist|Ramaswamy|van Dael|Trewin|MacAskill|Brandt|"
                  "Pryce|Vogel|de Wit|Garside|Quinlan|Reuter|Penhallow|Acharya|"
                  "Smit|Calder|Eckhart|Doyle|Mulder|Fairbairn|Kessler|Rowe|"
                  "Lindahl|Ashworth|Bakker|Iyer|Thorne|Kettleby|Sørensen");
        const QStringList companies =
            names("Kettle & Kiln Café|The Quay Gallery|Tide Table Bistro|"
                  "Fernhouse Interiors|Saltmarsh Deli|Lantern Yard Studio|"
                  "Galerie am Hafen|De Werkplaats");
        // The values passed to add() are matched to these columns by position. The row references
        // are held while further tables are added, so adding a table must not move the rows of an
        // earlier one.
        TRows& customer = fTables("customer",
            "customer_id customer_group_id store_id language_id firstname lastname email telephone "
            "fax password salt cart wishlist newsletter address_id custom_field ip status safe "
            "token code date_added");
        TRows& address = fTables("address",
            "address_id customer_id firstname lastname company address_1 address_2 city postcode "
            "country_id zone_id custom_field");
        int addressId = 0;
        int company = 0;
        // The count is tied to the 30 entries of both name lists, which are read by index, and to
        // the below(30) in typedValue(). All of them have to change together.
        for (int i = 0; i < 30; ++i) {
            TCustomer c;
            c.id = i + 1;
            c.first = first.at(i);
            c.last = last.at(i);
            // Every fourth customer from the third on (ids 3, 7, 11 up to 27) is in group 2, which
            // belongs to store 1, orders in sixes and pays by bank transfer.
            c.group = i % 4 == 2 ? 2 : 1;
            c.store = c.group == 2 ? 1 : 0;
            // Zones are picked by position, so the model needs at least eleven of them in a
            // settled order. Customers 4, 11, 18 and 25 live in zones 6 to 10, the others in zones
            // 0 to 5.
            const TZone& home =
                fModel.zones.at(i % 7 == 3 ? 6 + fRandom.below(5) : fRandom.below(6));
            c.language = home.countryId == 81 ? 2 : 1;
            // The hyphens that slug() may leave in a surname of several words are taken out, so
            // the surname is one run of letters after the dot.
            c.email =
                QStringLiteral("%1.%2@example.%3")
                    .arg(slug(c.first), slug(c.last).remove(QLatin1Char('-')),
                        home.countryId == 222 ? QStringLiteral("net") : QStringLiteral("org"));
            c.telephone = home.countryId == 222 ? QStringLiteral("01632 960 %1").arg(100 + i * 7)
                : home.countryId == 81          ? QStringLiteral("+49 40 555 0%1").arg(100 + i * 3)
                                                : QStringLiteral("+31 20 555 0%1").arg(100 + i * 3);
            const int count = fRandom.chance(30) ? 2 : 1;
            for (int a = 0; a < count; ++a) {
                TAddress ad;
                ad.id = ++addressId;
                // The second address may lie in any zone, even the home one or one abroad, so an
                // order can ship to another country than it is billed in.
                ad.zone =
                    a == 0 ? &home : &fModel.zones.at(fRandom.below(int(fModel.zones.size())));
                ad.countryId = ad.zone->countryId;
                // The counter moves on only for group 2, so its seven customers take seven
                // different names from the eight. The modulo wraps round should there be more
                // customers than names.
                ad.company =
                    c.group == 2 && a == 0 ? companies.at(company++ % companies.size()) : QString();
                ad.street = street(ad.countryId);
                ad.city = ad.zone->cities.at(fRandom.below(int(ad.zone->cities.size())));
                ad.postcode = postcode(ad.countryId);
                address.add({ad.id, c.id, c.first, c.last, ad.company, ad.street, QString(),
                    ad.city, ad.postcode, ad.countryId, ad.zone->zoneId, QString()});
                c.addresses << ad;
            }
            // Customers join three days apart, shifted by less than ten hours, so the dates
            // strictly rise with the index. writeOrders() relies on that when it counts who had
            // joined.
            const QDateTime joined = QDateTime(QDate(2026, 1, 20), QTime(9, 0))
                                         .addSecs(qint64(i) * 86400 * 3 + fRandom.below(36000));
            // No password: sample customers cannot log in to any shop.
            customer.add({c.id, c.group, c.store, c.language, c.first, c.last, c.email, c.telephone,
                QString(), QString(), QString(), QString(), QString(), fRandom.chance(40) ? 1 : 0,
                c.addresses.first().id, QString(), QStringLiteral("203.0.113.%1").arg(10 + i), 1, 0,
                QString(), QString(), stamp(joined)});
            // Both lists grow together, so that index i means the same customer in each.
            fJoined << joined;
            fCustomers << c;
        }
    }

    void writeOrders()
    {
        TRows& order = fTables("order",
            "order_id invoice_no invoice_prefix store_id store_name store_url customer_id "
            "customer_group_id firstname lastname email telephone fax custom_field "
            "payment_firstname payment_lastname payment_company payment_address_1 "
            "payment_address_2 "
            "payment_city payment_postcode payment_country payment_country_id payment_zone "
            "payment_zone_id payment_address_format payment_custom_field payment_method "
            "payment_code "
            "shipping_firstname shipping_lastname shipping_company shipping_address_1 "
            "shipping_address_2 shipping_city shipping_postcode shipping_country "
            "shipping_country_id "
            "shipping_zone shipping_zone_id shipping_address_format shipping_custom_field "
            "shipping_method shipping_code comment total order_status_id affiliate_id commission "
            "marketing_id tracking language_id currency_id currency_code currency_value ip "
            "forwarded_ip user_agent accept_language date_added date_modified");
        TRows& line = fTables("order_product",
            "order_product_id order_id product_id name model quantity price total tax reward");
        TRows& option = fTables("order_option",
            "order_option_id order_id order_product_id product_option_id product_option_value_id "
            "name value type");
        TRows& total =
            fTables("order_total", "order_total_id order_id code title value sort_order");
        TRows& history = fTables(
            "order_history", "order_history_id order_id order_status_id notify comment date_added");
        TRows& earned = fTables("customer_reward",
            "customer_reward_id customer_id order_id description points date_added");

        // Pointers into the model's own list, which must therefore stay unchanged while orders are
        // written. At least one product has to be enabled, as the draw below needs a non-empty
        // list.
        QList<const TProduct*> sellable;
        for (const TProduct& p : std::as_const(fModel.products))
            if (p.enabled)
                sellable << &p;
        // The leading and the trailing bar each yield an empty entry, so two of the six choices
        // mean that the customer wrote nothing.
        const QStringList comments =
            names("|Please ring the bell twice.|A gift: no invoice in the parcel, please.|"
                  "Leave with the neighbour at no. 6 if we are out.|"
                  "Could the mugs be from the same firing?|");
        int lineId = 0, optionId = 0, totalId = 0, historyId = 0, invoice = 0, rewardId = 0;
        QDateTime when(QDate(2026, 2, 2), QTime(10, 30));
        for (int id = 1; id <= 60; ++id) {
            // The gap is three to five days, give or take under three hours, so it is never
            // negative and order ids follow the dates. The first order falls between 5 and 7
            // February.
            when =
                when.addSecs(qint64(fRandom.between(3, 5)) * 86400 + fRandom.below(20000) - 10000);
            // A customer who had an account by then.
            qsizetype known = 0;
            // Counts the leading customers who joined before the order; stopping at the first
            // later one is enough because fJoined is sorted. By the first order at least six have
            // joined.
            while (known < fCustomers.size() && fJoined.at(known) < when)
                ++known;
            // The lower bound of 1 keeps the range of the draw from being empty should nobody have
            // joined yet.
            const TCustomer& c = fCustomers.at(fRandom.below(int(std::max<qsizetype>(known, 1))));
            const TAddress& pay = c.addresses.first();
            const TAddress& ship = c.addresses.at(fRandom.below(int(c.addresses.size())));
            // VAT goes by where the parcel is sent, not by the payment address. A country absent
            // from the map yields a default entry, which means no VAT.
            const bool vat = fModel.countries.value(ship.countryId).vat;
            const bool euro = ship.countryId != 222;

            // Lines: one to four products of the customer's store.
            QList<const TProduct*> chosen;
            const int lines = fRandom.between(1, 4);
            // A draw is dropped when the product is already in the order or is not sold in the
            // customer's store. The limit of 50 tries ends the loop when the store has too few
            // products, so an order can hold fewer lines than were drawn.
            for (int guard = 0; chosen.size() < lines && guard < 50; ++guard) {
                const TProduct* p = sellable.at(fRandom.below(int(sellable.size())));
                if (!chosen.contains(p) && p->stores.contains(c.store))
                    chosen << p;
            }
            Pence subTotal = 0, tax = 0;
            int points = 0;
            for (const TProduct* p : std::as_const(chosen)) {
                const int quantity =
                    c.group == 2 ? 6 * fRandom.between(1, 2) : fRandom.between(1, 3);
                Pence unit = p->price;
                // The line's id is taken before its options are written, because the option rows
                // refer to it while the line row waits for the final unit price.
                const int productLine = ++lineId;
                for (const TProductOption& o : p->options) {
                    // A required option is always filled in, without a draw; an optional one is
                    // filled in about a third of the time.
                    if (!o.required && !fRandom.chance(35))
                        continue;
                    if (!o.values.isEmpty()) {
                        const TProductOptionValue& v =
                            o.values.at(fRandom.below(int(o.values.size())));
                        // The surcharge goes into the unit price before tax and quantity, so both
                        // apply to it too.
                        unit += v.price;
                        option.add({++optionId, id, productLine, o.productOptionId,
                            v.productOptionValueId, o.name.en, v.name.en, o.type});
                    } else {
                        // A typed-in option has no value to point to, hence the id 0, and adds
                        // nothing to the price.
                        option.add({++optionId, id, productLine, o.productOptionId, 0, o.name.en,
                            typedValue(o.type, when), o.type});
                    }
                }
                // Tax is rounded to the nearest penny per unit and only then multiplied. At 1253
                // pence a unit bears (25060 + 50) / 100 = 251, so three bear 753, where rounding
                // the line as a whole would give 752.
                const Pence unitTax = vat ? (unit * 20 + 50) / 100 : 0;
                const Pence lineTotal = unit * quantity;
                subTotal += lineTotal;
                tax += unitTax * quantity;
                points += p->points * quantity;
                line.add({productLine, id, p->id, p->name.en, p->model, quantity, money(unit),
                    money(lineTotal), money(unitTax), p->points * quantity});
            }
            // In pence: country 222 pays 500, or nothing from a sub-total of 10000 upwards;
            // everywhere else pays 1200. Shipping itself bears no VAT.
            const Pence shipping = ship.countryId == 222 ? (subTotal >= 10000 ? 0 : 500) : 1200;
            const Pence grand = subTotal + shipping + tax;
            total.add({++totalId, id, QStringLiteral("sub_total"), QStringLiteral("Sub-Total"),
                money(subTotal), 1});
            total.add({++totalId, id, QStringLiteral("shipping"),
                QStringLiteral("Flat Shipping Rate"), money(shipping), 3});
            // Without VAT the tax is 0, so the row can be left out and the others still add up to
            // the total. The rate in the title has to match the one in the sum above.
            if (vat)
                total.add({++totalId, id, QStringLiteral("tax"), QStringLiteral("VAT (20%)"),
                    money(tax), 5});
            total.add(
                {++totalId, id, QStringLiteral("total"), QStringLiteral("Total"), money(grand), 9});

            // History: older orders have come further; a few were cancelled.
            QList<int> statuses{1};
            // Order 60 is the newest, with age 0. Order 57 (age 3) is still at status 1, order 52
            // (age 8) has passed 1, 2 and 3, and order 49 (age 11) has reached 5. A cancelled
            // order goes from 1 straight to 7 at any age.
            const int age = 60 - id;
            if (fRandom.chance(6))
                statuses << 7;
            else {
                if (age > 3)
                    statuses << 2;
                if (age > 6)
                    statuses << 3;
                if (age > 10)
                    statuses << 5;
                if (age > 20 && fRandom.chance(5))
                    statuses << 11;
            }
            // The customer's comment at checkout is also the first history entry's.
            const QString firstComment = comments.at(fRandom.below(int(comments.size())));
            // Moves on one to three days per status after the first. What it holds after the loop
            // is the time of the last change, used for the reward row and the order's
            // date_modified.
            QDateTime step = when;
            for (qsizetype s = 0; s < statuses.size(); ++s) {
                if (s > 0)
                    step =
                        step.addSecs(qint64(fRandom.between(1, 3)) * 86400 + fRandom.below(7200));
                const int status = statuses.at(s);
                const QString comment = s == 0 ? firstComment
                    : status == 3 ? QStringLiteral("Packed in straw, sent by tracked post.")
                    : status == 7 ? QStringLiteral("Cancelled at the customer's request.")
                                  : QString();
                history.add(
                    {++historyId, id, status, s > 0 && status != 5 ? 1 : 0, comment, stamp(step)});
            }
            const int finalStatus = statuses.last();
            // Status 2 brings the invoice number, so cancelled orders and the newest four keep 0.
            // The counter moves only when a number is given out, which leaves no gaps.
            const bool invoiced = statuses.contains(2);
            // Points are booked only when the order ends at 5; one that went on to 11 earns none.
            if (finalStatus == 5 && points > 0 && c.id > 0)
                earned.add({++rewardId, c.id, id, QStringLiteral("Order ID: #%1").arg(id), points,
                    stamp(step)});

            // Group 2 is settled before the chance is drawn, so its orders take no draw here.
            const QString payMethod = c.group == 2 ? QStringLiteral("Bank Transfer")
                : fRandom.chance(30)               ? QStringLiteral("Cheque / Money Order")
                                                   : QStringLiteral("Bank Transfer");
            const QString payCode = payMethod.startsWith(QLatin1String("Bank"))
                ? QStringLiteral("bank_transfer")
                : QStringLiteral("cheque");
            // The values stand in the order of the long column list above. Amounts are not
            // converted for euro orders: they are the same sums as for pounds, with the rate
            // beside them. The last part of the ip repeats the customer row's, since an id is its
            // index plus 1.
            order.add({id, invoiced ? ++invoice : 0, QStringLiteral("INV-2026-00"), c.store,
                fModel.storeName(c.store), fModel.storeUrl(c.store), c.id, c.group, c.first, c.last,
                c.email, c.telephone, QString(), QString(), c.first, c.last, pay.company,
                pay.street, QString(), pay.city, pay.postcode,
                fModel.countries.value(pay.countryId).name, pay.countryId, pay.zone->name,
                pay.zone->zoneId, QString(), QString(), payMethod, payCode, c.first, c.last,
                ship.company, ship.street, QString(), ship.city, ship.postcode,
                fModel.countries.value(ship.countryId).name, ship.countryId, ship.zone->name,
                ship.zone->zoneId, QString(), QString(), QStringLiteral("Flat Shipping Rate"),
                QStringLiteral("flat.flat"), firstComment, money(grand), finalStatus, 0,
                QStringLiteral("0.0000"), 0, QString(), c.language, euro ? 2 : 1,
                euro ? QStringLiteral("EUR") : QStringLiteral("GBP"),
                euro ? QStringLiteral("1.16000000") : QStringLiteral("1.00000000"),
                QStringLiteral("203.0.113.%1").arg(10 + c.id - 1), QString(),
                QStringLiteral("Mozilla/5.0 (X11; Linux x86_64)"),
                c.language == 2 ? QStringLiteral("de-DE,de;q=0.9")
                                : QStringLiteral("en-GB,en;q=0.9"),
                stamp(when), stamp(step)});
        }
    }

    // Makes up what a customer would type into an option without values. Dates are counted from
    // the order, so they always lie after it.
    QString typedValue(const QString& type, const QDateTime& when)
    {
        if (type == QLatin1String("text"))
            return QStringLiteral("For %1").arg(fCustomers.at(fRandom.below(30)).first);
        if (type == QLatin1String("textarea"))
            return QStringLiteral("Happy birthday! With love from all of us.");
        if (type == QLatin1String("file"))
            return QStringLiteral("label-design.png");
        if (type == QLatin1String("date"))
            return when.addDays(10).toString(QStringLiteral("yyyy-MM-dd"));
        // Padded to two digits, so nine o'clock becomes "09:00".
        if (type == QLatin1String("time"))
            return QStringLiteral("%1:00").arg(fRandom.between(9, 16), 2, 10, QLatin1Char('0'));
        // Every type not named above gets a date with a time.
        return when.addDays(14).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:00");
    }

    void writeReviews()
    {
        const QStringList good =
            names("Lovely weight in the hand and the glaze is even better than in the photos.|"
                  "Bought two as a present and kept one for myself. Beautifully packed.|"
                  "Sturdy, practical and it survives the dishwasher every day.|"
                  "The colour changes with the light; a real pleasure to use.|"
                  "Arrived quickly and wrapped in straw. Will order again.");
        const QStringList fair =
            names("Nice piece, a little smaller than I expected from the picture.|"
                  "Good quality, though the delivery took a week longer than promised.");
        TRows& review = fTables("review",
            "review_id product_id customer_id author text rating status date_added date_modified");
        QDateTime when(QDate(2026, 3, 1), QTime(19, 0));
        for (int id = 1; id <= 40; ++id) {
            // Drawn from all products, disabled ones included, and independently of what the
            // customer ordered.
            const TProduct& p = fModel.products.at(fRandom.below(int(fModel.products.size())));
            const TCustomer& c = fCustomers.at(fRandom.below(int(fCustomers.size())));
            // Three quarters of the reviews give 4 or 5, the rest 3. The text is picked to suit,
            // so praise never stands beside a 3.
            const int rating = fRandom.chance(75) ? fRandom.between(4, 5) : 3;
            const QStringList& texts = rating >= 4 ? good : fair;
            when = when.addSecs(qint64(fRandom.between(2, 8)) * 86400);
            // The author is shown as first name and initial, such as "Maren H.". Reviews 9, 18, 27
            // and 36 get status 0, so both states occur.
            review.add({id, p.id, c.id, QStringLiteral("%1 %2.").arg(c.first, c.last.left(1)),
                texts.at(fRandom.below(int(texts.size()))), rating, id % 9 == 0 ? 0 : 1,
                stamp(when), stamp(when)});
        }
    }

    TSampleShop& fShop;
    TModel& fModel;
    TRandom& fRandom;
    TTables fTables;
    // Filled by writeCustomers() and only read afterwards, so the references that writeOrders()
    // takes into it stay valid.
    QList<TCustomer> fCustomers;
    QList<QDateTime> fJoined;
};

}  // namespace

void AddCustomersAndOrders(TSampleShop& shop, TModel& model, TRandom& random)
{
    TOrderWriter(shop, model, random).write();
}

}  // namespace tb::sampleshop
