#pragma once
// The product tables of a test shop as the product delete tests read them:
// the table 1.5 has beside those of the later releases (product_profile),
// added to a later fixture, and the product tables that still hold rows of
// a product, found from the server's own schema (not from the program's).
// Thread: main thread.

#include "support/TestServer.h"

#include <QtCore/QStringList>

namespace tb::test {

// product_profile as 1.5 creates it, with a row of the product.
inline void AddProductProfileTable(ScratchDatabase& ADatabase, int AProductId)
{
    ADatabase.exec(QStringLiteral(
        "CREATE TABLE oc_product_profile (product_id int(11) NOT NULL, profile_id int(11) NOT "
        "NULL, customer_group_id int(11) NOT NULL, PRIMARY KEY (product_id, profile_id, "
        "customer_group_id)) DEFAULT CHARSET=utf8"));
    ADatabase.exec(
        QStringLiteral("INSERT INTO oc_product_profile VALUES (%1, 1, 1)").arg(AProductId));
}

// "table: rows" of every table named oc_product or oc_product_... with a
// product_id column that still has rows of the product (by product_id or,
// for related products, by related_id).
inline QStringList ProductTablesWithRowsOf(ScratchDatabase& ADatabase, int AProductId)
{
    QStringList left;
    const QList<QStringList> tables = ADatabase.connection().rows(QStringLiteral(
        "SELECT table_name FROM information_schema.columns WHERE table_schema = DATABASE() AND "
        "column_name = 'product_id' AND (table_name = 'oc_product' OR table_name LIKE "
        "'oc\\_product\\_%') ORDER BY table_name"));
    for (const QStringList& row : tables) {
        const QString table = row.value(0);
        QString where = QStringLiteral("product_id = %1").arg(AProductId);
        if (table == QLatin1String("oc_product_related"))
            where += QStringLiteral(" OR related_id = %1").arg(AProductId);
        const int rows =
            ADatabase.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where))
                .toInt();
        if (rows > 0)
            left.append(QStringLiteral("%1: %2").arg(table).arg(rows));
    }
    return left;
}

}  // namespace tb::test
