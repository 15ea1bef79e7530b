#pragma once
// Orders seeded into a test shop the way the storefront's checkout writes
// them: an `order` row with every NOT NULL column given (so that it is
// accepted under strict and non-strict sessions alike), its lines with
// their options, its gift vouchers, its total rows and, for an order with
// a status, the history row the shop adds when it sets the status. The
// fixtures hold no orders; each test seeds its own. Both fixtures (their
// order tables are the same); any table prefix. Main thread.

#include "support/TestServer.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace tb::test {

struct SeedOrderOption {
    int productOptionId = 0;
    int productOptionValueId = 0;
    QString name;
    QString value;
    QString type = QStringLiteral("select");
};

struct SeedOrderLine {
    int productId = 0;
    QString name;
    QString model;
    int quantity = 1;
    double price = 0;  // unit price, options included
    double tax = 0;  // unit tax, as the shop stores it
    int reward = 0;
    QList<SeedOrderOption> options;
    // The line total; below 0 it is price × quantity.
    double total = -1;
};

struct SeedOrderVoucher {
    QString description = QStringLiteral("Gift certificate");
    QString code = QStringLiteral("GIFT1");
    QString fromName = QStringLiteral("Ann Buyer");
    QString fromEmail = QStringLiteral("ann@example.com");
    QString toName = QStringLiteral("Bob Friend");
    QString toEmail = QStringLiteral("bob@example.com");
    int voucherThemeId = 8;
    QString message;
    double amount = 0;
};

struct SeedOrderTotal {
    QString code;
    QString title;
    double value = 0;
    int sortOrder = 0;
};

// One order. The defaults are a guest of customer group 1 in the UK
// (country 222, zone 3563, which lies in the fixtures' VAT geo zone 3),
// paying in US dollars (currency 2, value 1) by cash on delivery, shipped at
// the flat rate, status 1 ("Pending"), on store 0.
struct SeedOrder {
    int orderId = 0;  // 0: the table's next id
    int storeId = 0;
    QString storeName = QStringLiteral("Your Store");
    QString storeUrl = QStringLiteral("http://localhost/shop/");
    QString invoicePrefix = QStringLiteral("INV-2024-00");
    int customerId = 0;
    int customerGroupId = 1;
    QString firstname = QStringLiteral("Ann");
    QString lastname = QStringLiteral("Buyer");
    QString email = QStringLiteral("ann@example.com");
    QString telephone = QStringLiteral("0123 456789");
    int paymentCountryId = 222;
    int paymentZoneId = 3563;
    int shippingCountryId = 222;
    int shippingZoneId = 3563;
    QString paymentMethod = QStringLiteral("Cash On Delivery");
    QString paymentCode = QStringLiteral("cod");
    QString shippingMethod = QStringLiteral("Flat Shipping Rate");
    QString shippingCode = QStringLiteral("flat.flat");
    QString comment;
    int orderStatusId = 1;  // 0: a checkout left unfinished (no history row)
    int languageId = 1;
    int currencyId = 2;
    QString currencyCode = QStringLiteral("USD");
    double currencyValue = 1;
    QString dateAdded = QStringLiteral("2024-03-01 10:00:00");  // "yyyy-MM-dd HH:mm:ss"
    // The order's total; below 0 it is the value of the "total" row (0
    // without one).
    double total = -1;
    QList<SeedOrderLine> lines;
    QList<SeedOrderVoucher> vouchers;
    QList<SeedOrderTotal> totals;
};

// The order's rows as they are inserted; throws (the server's error) when
// one is refused. Returns the order's id.
int SeedOrderRows(RawConnection& connection, const SeedOrder& order,
    const QString& prefix = QStringLiteral("oc_"));
inline int SeedOrderRows(ScratchDatabase& database, const SeedOrder& order,
    const QString& prefix = QStringLiteral("oc_"))
{
    return SeedOrderRows(database.connection(), order, prefix);
}

// The total rows the storefront writes for an order of these figures, with
// the fixtures' sort orders: sub_total 1, shipping 3 (only with a shipping
// method and a cost above 0), one "tax" row per entry at 5, total 9.
QList<SeedOrderTotal> StorefrontTotals(double subTotal, double shipping,
    const QList<QPair<QString, double>>& taxes,
    const QString& shippingTitle = QStringLiteral("Flat Shipping Rate"));

// The session's sql_mode for the statements that follow: '' as the shop's
// installer and older shops run, or the server's default (strict) one.
enum class SqlSession { NonStrict, Strict };
void SetSessionSqlMode(RawConnection& connection, SqlSession mode);
inline const char* SqlSessionName(SqlSession mode)
{
    return mode == SqlSession::Strict ? "Strict" : "NonStrict";
}

// The ids of the order's rows in one table ordered by their own id, e.g.
// the order_product_id values of an order.
QList<int> SeededRowIds(RawConnection& connection, const QString& table, int orderId,
    const QString& prefix = QStringLiteral("oc_"));

// Products for the product search, as the shop's admin stores them (texts
// HTML-escaped; the apostrophe and the backslash stay as typed), all
// enabled, without specials, in language 1, price 12.50:
//   60 "Tom's \ Tool & Die" (model "TT-'\"), 61 "Sale 100% cotton",
//   62 "snake_case kit"; and codes on fixture products: EAN "4006381333931"
//   on 40, JAN "4901234567894" on 41, ISBN "9783161484100" on 43, MPN
//   "MPN-Q7-55" on 44. On a session without NO_BACKSLASH_ESCAPES.
void SeedSearchProducts(RawConnection& connection, const QString& prefix = QStringLiteral("oc_"));

// Customers of an order's customer picker: 11 Ann Active (group 1) and 12
// Ben Active (group 2) of status 1, 13 Cy Inactive (group 1) of status 0,
// as the shop's register form stores them. Any session mode.
void SeedPickerCustomers(RawConnection& connection, const QString& prefix = QStringLiteral("oc_"));

// The columns of one product option value that an order line's option
// choice reads: its stock and whether a sale takes from it, and its price
// effect (price_prefix "+" or "-").
struct SeedOptionValue {
    int productOptionValueId = 0;
    int quantity = 0;
    bool subtract = false;
    double price = 0;
    QString pricePrefix = QStringLiteral("+");
};
void SeedOptionValueColumns(RawConnection& connection, const SeedOptionValue& value,
    const QString& prefix = QStringLiteral("oc_"));

}  // namespace tb::test
