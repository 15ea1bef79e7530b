#pragma once
// Fills an OpenCart database (2.x or 3.x, any table prefix) with a generated
// shop for benchmarks and load tests: products with rows in every product
// table, customers with addresses, and orders with their products, totals and
// history. The same seed on the same starting database gives the same rows;
// ids continue after the rows already there, so runs can be repeated.
//
// Rows go out as multi-row INSERTs of a few thousand rows each. The session
// runs in strict mode, so a value that does not fit fails the run instead of
// being cut.
//
// Use on one thread, with a connection nobody else writes through meanwhile.

#include "InsertBatch.h"
#include "SqlLink.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QMap>

namespace tb::bench {

struct CatalogOptions {
    QByteArray prefix;  // empty: the database's one OpenCart prefix
    qint64 products = 0;
    qint64 customers = 0;
    double ordersPerCustomer = 0;  // orders = round(customers * this)
    quint64 seed = 1;
    // Dates are spread over the years before this moment (fixed by default so
    // that a seed always gives the same rows).
    QDateTime reference = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
    // Every generated customer can log in with this password.
    QByteArray customerPassword = "tillbay-customer";
    QByteArray storeUrl = "http://shop.example/";
    BatchLimits limits;
};

struct CatalogStats {
    QMap<QByteArray, qint64> rows;  // rows written per table, without the prefix
    qint64 firstProductId = 0;  // 0 when none were made
    qint64 lastProductId = 0;
    qint64 firstCustomerId = 0;
    qint64 lastCustomerId = 0;
    qint64 firstOrderId = 0;
    qint64 lastOrderId = 0;
    qint64 bytes = 0;  // SQL text sent
    int statements = 0;
    double productSeconds = 0;
    double customerSeconds = 0;  // customers, addresses and orders

    qint64 totalRows() const;
};

class CatalogGenerator {
public:
    CatalogGenerator(SqlLink& link, CatalogOptions options);
    CatalogStats run();

private:
    SqlLink& link_;
    CatalogOptions options_;
};

// Creates the tables and sample rows of an OpenCart install script the way
// its installer does (session sql_mode emptied, comment lines skipped, one
// statement per ';' at a line's end), with `oc_` renamed to prefix.
void loadOpenCartScript(SqlLink& link, const QString& scriptPath, const QByteArray& prefix);

}  // namespace tb::bench
