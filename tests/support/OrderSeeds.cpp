/*
 * Turns plain structs into SQL statements run on the caller's connection, so that a test gets
 * orders, products and customers with known ids and values. The small helpers at the top make SQL
 * literals, and an order's rows go through one INSERT builder that takes those literals as they
 * are. An order is written parent first, because its lines, options, vouchers, totals and history
 * carry ids that are known only once the row above them exists. The product and customer seeds are
 * fixed statements whose texts are already written as SQL.
 */
#include "support/OrderSeeds.h"

#include <QtCore/QStringList>

namespace tb::test {

namespace {

// Gives the text as a quoted SQL literal; an empty or null string becomes ''. It relies on a
// session where the backslash escapes, that is, without NO_BACKSLASH_ESCAPES.
QString orderSeedText(const QString& value)
{
    QString escaped = value;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + escaped + u'\'';
}

// An unquoted literal with four decimals and a point whatever the locale, so 12.5 becomes 12.5000.
QString orderSeedMoney(double value)
{
    return QString::number(value, 'f', 4);
}

// Also takes a bool, which converts to 0 or 1.
QString orderSeedInt(int value)
{
    return QString::number(value);
}

// INSERT INTO the table with the columns and values of the pairs.
QString orderSeedInsert(const QString& table, const QList<QPair<QString, QString>>& columns)
{
    // The two lists grow in step, so the nth name belongs to the nth value. The values go in
    // unchanged: each must already be an SQL literal from one of the helpers above.
    QStringList names;
    QStringList values;
    for (const auto& [name, value] : columns) {
        names << u'`' + name + u'`';
        values << value;
    }
    // The three texts are filled in by one arg call, which doesn't search the inserted text again.
    // A seeded name that holds something like %2 therefore arrives as written.
    return QStringLiteral("INSERT INTO `%1` (%2) VALUES (%3)")
        .arg(table, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

// The server keeps this id per connection, so it has to be asked for on the connection that did
// the insert, and before another insert there replaces it.
int orderSeedLastId(RawConnection& connection)
{
    return connection.scalar(QStringLiteral("SELECT LAST_INSERT_ID()")).toInt();
}

}  // namespace

// Several statements run one after another with no transaction opened here, so when one of them
// throws, the rows before it may already be stored.
int SeedOrderRows(RawConnection& connection, const SeedOrder& order, const QString& prefix)
{
    // A total of 0 or more is taken as given, even if it disagrees with the total rows. Below 0
    // the rows are searched to the end, so the last one with the code "total" counts. Line totals
    // and voucher amounts are never added up here.
    double total = order.total;
    if (total < 0) {
        total = 0;
        for (const SeedOrderTotal& row : order.totals)
            if (row.code == QStringLiteral("total"))
                total = row.value;
    }
    // The names in braces are stored literally as a template; nothing is filled in here. The line
    // breaks are real newline characters inside the SQL literal.
    const QString address = QStringLiteral("{firstname} {lastname}\n{address_1}\n{city} "
                                           "{postcode}\n{zone}\n{country}");
    QList<QPair<QString, QString>> columns;
    // Without an id of its own the order leaves the column out, and the table's auto-increment
    // supplies one.
    if (order.orderId > 0)
        columns << qMakePair(QStringLiteral("order_id"), orderSeedInt(order.orderId));
    // Quotes and escapes its value, while number below passes its value on bare. A text handed to
    // number would reach the statement unquoted.
    const auto text = [&columns](const char* name, const QString& value) {
        columns << qMakePair(QString::fromLatin1(name), orderSeedText(value));
    };
    const auto number = [&columns](const char* name, const QString& value) {
        columns << qMakePair(QString::fromLatin1(name), value);
    };
    number("invoice_no", QStringLiteral("0"));
    text("invoice_prefix", order.invoicePrefix);
    number("store_id", orderSeedInt(order.storeId));
    text("store_name", order.storeName);
    text("store_url", order.storeUrl);
    number("customer_id", orderSeedInt(order.customerId));
    number("customer_group_id", orderSeedInt(order.customerGroupId));
    text("firstname", order.firstname);
    text("lastname", order.lastname);
    text("email", order.email);
    text("telephone", order.telephone);
    text("fax", QString());
    text("custom_field", QStringLiteral("[]"));
    // Both addresses get the same columns under their own prefix, such as payment_city and
    // shipping_city. They share the name and the fixed street, city and postcode; only the country
    // and zone ids, the method and its code differ.
    for (const char* side : {"payment", "shipping"}) {
        const bool payment = QLatin1String(side) == QLatin1String("payment");
        const QString p = QString::fromLatin1(side) + u'_';
        const auto sideText = [&](const char* name, const QString& value) {
            columns << qMakePair(p + QString::fromLatin1(name), orderSeedText(value));
        };
        sideText("firstname", order.firstname);
        sideText("lastname", order.lastname);
        sideText("company", QString());
        sideText("address_1", QStringLiteral("1 High Street"));
        sideText("address_2", QString());
        sideText("city", QStringLiteral("Aberdeen"));
        sideText("postcode", QStringLiteral("AB1 2CD"));
        sideText("country", QStringLiteral("United Kingdom"));
        // The ids bypass sideText, which would quote them as text.
        columns << qMakePair(p + QStringLiteral("country_id"),
            orderSeedInt(payment ? order.paymentCountryId : order.shippingCountryId));
        sideText("zone", QStringLiteral("Aberdeen"));
        columns << qMakePair(p + QStringLiteral("zone_id"),
            orderSeedInt(payment ? order.paymentZoneId : order.shippingZoneId));
        sideText("address_format", address);
        sideText("custom_field", QStringLiteral("[]"));
        sideText("method", payment ? order.paymentMethod : order.shippingMethod);
        sideText("code", payment ? order.paymentCode : order.shippingCode);
    }
    text("comment", order.comment);
    number("total", orderSeedMoney(total));
    number("order_status_id", orderSeedInt(order.orderStatusId));
    number("affiliate_id", QStringLiteral("0"));
    number("commission", orderSeedMoney(0));
    number("marketing_id", QStringLiteral("0"));
    text("tracking", QString());
    number("language_id", orderSeedInt(order.languageId));
    number("currency_id", orderSeedInt(order.currencyId));
    text("currency_code", order.currencyCode);
    // The rate keeps eight decimals where money has four: 0.78125 would be cut to 0.7813 by
    // orderSeedMoney.
    number("currency_value", QString::number(order.currencyValue, 'f', 8));
    text("ip", QStringLiteral("127.0.0.1"));
    text("forwarded_ip", QString());
    text("user_agent", QStringLiteral("Mozilla/5.0 (X11; Linux x86_64)"));
    text("accept_language", QStringLiteral("en-GB,en;q=0.9"));
    text("date_added", order.dateAdded);
    text("date_modified", order.dateAdded);
    // Runs before the other inserts, since each of them needs the order's id.
    connection.exec(orderSeedInsert(prefix + QStringLiteral("order"), columns));
    // A given id is used directly: LAST_INSERT_ID() doesn't report a value that the statement
    // itself put into the auto-increment column.
    const int orderId = order.orderId > 0 ? order.orderId : orderSeedLastId(connection);
    const QString id = orderSeedInt(orderId);

    for (const SeedOrderLine& line : order.lines) {
        // A line total of 0 counts as given, which allows a free line. Otherwise price 12.5 and
        // quantity 2 give 25.0000; the tax is stored beside it and not included.
        const double lineTotal = line.total >= 0 ? line.total : line.price * line.quantity;
        connection.exec(orderSeedInsert(prefix + QStringLiteral("order_product"),
            {{QStringLiteral("order_id"), id},
                {QStringLiteral("product_id"), orderSeedInt(line.productId)},
                {QStringLiteral("name"), orderSeedText(line.name)},
                {QStringLiteral("model"), orderSeedText(line.model)},
                {QStringLiteral("quantity"), orderSeedInt(line.quantity)},
                {QStringLiteral("price"), orderSeedMoney(line.price)},
                {QStringLiteral("total"), orderSeedMoney(lineTotal)},
                {QStringLiteral("tax"), orderSeedMoney(line.tax)},
                {QStringLiteral("reward"), orderSeedInt(line.reward)}}));
        // Read before the options are inserted, as those inserts could change the connection's
        // last id. All options of the line then share this one value.
        const QString lineId = orderSeedInt(orderSeedLastId(connection));
        for (const SeedOrderOption& option : line.options)
            connection.exec(orderSeedInsert(prefix + QStringLiteral("order_option"),
                {{QStringLiteral("order_id"), id}, {QStringLiteral("order_product_id"), lineId},
                    {QStringLiteral("product_option_id"), orderSeedInt(option.productOptionId)},
                    {QStringLiteral("product_option_value_id"),
                        orderSeedInt(option.productOptionValueId)},
                    {QStringLiteral("name"), orderSeedText(option.name)},
                    {QStringLiteral("value"), orderSeedText(option.value)},
                    {QStringLiteral("type"), orderSeedText(option.type)}}));
    }
    // An amount here changes neither the order's total nor its total rows; a caller who wants it
    // reflected there has to put it in the figures.
    for (const SeedOrderVoucher& voucher : order.vouchers)
        connection.exec(orderSeedInsert(prefix + QStringLiteral("order_voucher"),
            {{QStringLiteral("order_id"), id}, {QStringLiteral("voucher_id"), QStringLiteral("0")},
                {QStringLiteral("description"), orderSeedText(voucher.description)},
                {QStringLiteral("code"), orderSeedText(voucher.code)},
                {QStringLiteral("from_name"), orderSeedText(voucher.fromName)},
                {QStringLiteral("from_email"), orderSeedText(voucher.fromEmail)},
                {QStringLiteral("to_name"), orderSeedText(voucher.toName)},
                {QStringLiteral("to_email"), orderSeedText(voucher.toEmail)},
                {QStringLiteral("voucher_theme_id"), orderSeedInt(voucher.voucherThemeId)},
                {QStringLiteral("message"), orderSeedText(voucher.message)},
                {QStringLiteral("amount"), orderSeedMoney(voucher.amount)}}));
    // Written just as listed, with no row added or corrected, so an order without entries gets no
    // total rows.
    for (const SeedOrderTotal& row : order.totals)
        connection.exec(orderSeedInsert(prefix + QStringLiteral("order_total"),
            {{QStringLiteral("order_id"), id}, {QStringLiteral("code"), orderSeedText(row.code)},
                {QStringLiteral("title"), orderSeedText(row.title)},
                {QStringLiteral("value"), orderSeedMoney(row.value)},
                {QStringLiteral("sort_order"), orderSeedInt(row.sortOrder)}}));
    // The shop records the status it sets; an unfinished checkout has none.
    if (order.orderStatusId > 0)
        connection.exec(orderSeedInsert(prefix + QStringLiteral("order_history"),
            {{QStringLiteral("order_id"), id},
                {QStringLiteral("order_status_id"), orderSeedInt(order.orderStatusId)},
                {QStringLiteral("notify"), QStringLiteral("0")},
                {QStringLiteral("comment"), orderSeedText(QString())},
                {QStringLiteral("date_added"), orderSeedText(order.dateAdded)}}));
    return orderId;
}

// Builds the rows in order while keeping a running sum. A subtotal of 100, shipping of 5 and one
// tax of 21 give rows of 100, 5, 21 and a total of 126. The result can be used as the totals of a
// SeedOrder, whose own total then follows from the last row.
QList<SeedOrderTotal> StorefrontTotals(double subTotal, double shipping,
    const QList<QPair<QString, double>>& taxes, const QString& shippingTitle)
{
    QList<SeedOrderTotal> rows{
        {QStringLiteral("sub_total"), QStringLiteral("Sub-Total"), subTotal, 1}};
    double total = subTotal;
    // When the row is left out, its cost stays out of the sum too, so the total still equals the
    // rows above it.
    if (shipping > 0 && !shippingTitle.isEmpty()) {
        rows.append({QStringLiteral("shipping"), shippingTitle, shipping, 3});
        total += shipping;
    }
    // Entries are neither merged nor skipped: two with the same title give two rows, and a value
    // of 0 still gives one.
    for (const auto& [title, value] : taxes) {
        rows.append({QStringLiteral("tax"), title, value, 5});
        total += value;
    }
    // Comes last because the sum is complete only after shipping and taxes.
    rows.append({QStringLiteral("total"), QStringLiteral("Total"), total, 9});
    return rows;
}

// Affects this connection alone and lasts until the mode is set again or the session ends. DEFAULT
// takes over the server's global value, so how strict it is depends on the server's setup.
void SetSessionSqlMode(RawConnection& connection, SqlSession mode)
{
    connection.exec(mode == SqlSession::Strict ? QStringLiteral("SET SESSION sql_mode = DEFAULT")
                                               : QStringLiteral("SET SESSION sql_mode = ''"));
}

QList<int> SeededRowIds(
    RawConnection& connection, const QString& table, int orderId, const QString& prefix)
{
    // The key column is named after the table: order_product gives order_product_id.
    const QString key = table == QStringLiteral("order") ? QStringLiteral("order_id")
                                                         : table + QStringLiteral("_id");
    QList<int> ids;
    // The first arg call fills the names, with %1 replaced in both places, and the second fills
    // the order id. An order without rows in the table gives an empty list.
    for (const QStringList& row :
        connection.rows(QStringLiteral("SELECT `%1` FROM `%2%3` WHERE order_id = %4 ORDER BY `%1`")
                            .arg(key, prefix, table)
                            .arg(orderId)))
        ids.append(row.value(0).toInt());
    return ids;
}

// The new products have fixed ids, so this is meant to run once on a database; a repeat would
// insert the same ids again.
void SeedSearchProducts(RawConnection& connection, const QString& prefix)
{
    const struct {
        int id;
        const char* model;
        const char* name;
    } products[] = {{60, R"(TT-''\\)", R"(Tom''s \\ Tool &amp; Die)"},
        {61, "SALE-1", "Sale 100% cotton"}, {62, "SNK-1", "snake_case kit"}};
    // Each product takes two inserts that share its id: the product itself and its name in
    // language 1. The text is filled in by the last arg call, so no later call can mistake a
    // percent sign in it for a marker.
    for (const auto& p : products) {
        connection.exec(QStringLiteral("INSERT INTO `%1product` (product_id, model, sku, upc, ean, "
                                       "jan, isbn, mpn, location, quantity, stock_status_id, "
                                       "image, manufacturer_id, shipping, price, points, "
                                       "tax_class_id, date_available, weight, weight_class_id, "
                                       "length, width, height, length_class_id, subtract, minimum, "
                                       "sort_order, status, viewed, date_added, date_modified) "
                                       "VALUES (%2, '%3', '', '', '', '', '', '', '', 5, 7, '', 0, "
                                       "1, 12.5, 0, 9, '2024-01-01', 0, 1, 0, 0, 0, 1, 1, 1, 0, "
                                       "1, 0, NOW(), NOW())")
                            .arg(prefix)
                            .arg(p.id)
                            .arg(QString::fromUtf8(p.model)));
        connection.exec(QStringLiteral("INSERT INTO `%1product_description` (product_id, "
                                       "language_id, name, description, tag, meta_title, "
                                       "meta_description, meta_keyword) VALUES (%2, 1, '%3', '', "
                                       "'', '', '', '')")
                            .arg(prefix)
                            .arg(p.id)
                            .arg(QString::fromUtf8(p.name)));
    }
    // These ids must already exist in the shop. An UPDATE that matches no row raises no error, so
    // on a database without product 40 the EAN would simply be missing.
    const struct {
        const char* column;
        const char* code;
        int id;
    } codes[] = {{"ean", "4006381333931", 40}, {"jan", "4901234567894", 41},
        {"isbn", "9783161484100", 43}, {"mpn", "MPN-Q7-55", 44}};
    for (const auto& c : codes)
        connection.exec(QStringLiteral("UPDATE `%1product` SET `%2` = '%3' WHERE product_id = %4")
                            .arg(prefix, QLatin1String(c.column), QLatin1String(c.code))
                            .arg(c.id));
}

// One statement adds all three customers under fixed ids. Address id 0 goes with the fact that no
// address rows are seeded, and only customer 12 has the newsletter flag set.
void SeedPickerCustomers(RawConnection& connection, const QString& prefix)
{
    connection.exec(QStringLiteral(
        "INSERT INTO `%1customer` (customer_id, customer_group_id, store_id, language_id, "
        "firstname, lastname, email, telephone, fax, password, salt, cart, wishlist, newsletter, "
        "address_id, custom_field, ip, status, safe, token, code, date_added) VALUES "
        "(11, 1, 0, 1, 'Ann', 'Active', 'ann@example.com', '111', '', SHA1('a'), 'salt00001', "
        "'', '', 0, 0, '', '', 1, 0, '', '', NOW()), "
        "(12, 2, 0, 1, 'Ben', 'Active', 'ben@example.com', '222', '', SHA1('b'), 'salt00002', "
        "'', '', 1, 0, '', '', 1, 0, '', '', NOW()), "
        "(13, 1, 0, 1, 'Cy', 'Inactive', 'cy@example.com', '333', '', SHA1('c'), 'salt00003', "
        "'', '', 0, 0, '', '', 0, 0, '', '', NOW())")
                        .arg(prefix));
}

// All four columns are overwritten, so a field left at its default is written too: setting just
// the price also makes the quantity 0 and turns subtract off. An id the table lacks changes
// nothing and raises no error.
void SeedOptionValueColumns(
    RawConnection& connection, const SeedOptionValue& value, const QString& prefix)
{
    connection.exec(QStringLiteral("UPDATE `%1product_option_value` SET quantity = %2, subtract = "
                                   "%3, price = %4, price_prefix = %5 WHERE "
                                   "product_option_value_id = %6")
                        .arg(prefix, orderSeedInt(value.quantity), orderSeedInt(value.subtract),
                            orderSeedMoney(value.price), orderSeedText(value.pricePrefix),
                            orderSeedInt(value.productOptionValueId)));
}

}  // namespace tb::test
