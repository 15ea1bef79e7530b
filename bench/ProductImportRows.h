#pragma once
// What the product import benchmarks share: the generated rows of a
// supplier's file (new products, or the same models with other prices and
// quantities), their CSV files, the bare price update of 1000 rows a
// statement, the shop's highest product id and the median figures of the
// runs.
#include "ModelBenchShop.h"
#include "ShopBenchMain.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace tb::bench {

struct ImportRow {
    QString model, sku, name, description, price, quantity;
};

// ACount rows with models APrefix-0, APrefix-1, ...; APriceShift changes
// prices and quantities.
inline QList<ImportRow> ImportRows(const QString& APrefix, int ACount, int APriceShift)
{
    QList<ImportRow> rows;
    rows.reserve(ACount);
    for (int i = 0; i < ACount; ++i)
        rows.append(ImportRow{APrefix + u'-' + QString::number(i), QStringLiteral("SKU%1").arg(i),
            QStringLiteral("Imported product %1").arg(i),
            QStringLiteral("A supplier's product number %1, in every colour.").arg(i),
            QString::number(10 + (i + APriceShift) % 500) + QStringLiteral(".50"),
            QString::number((i * 7 + APriceShift) % 1000)});
    return rows;
}

// AHeader's columns: model, sku, name, description, price, quantity, the
// category path and the manufacturer; with APricesOnly model, price and
// quantity.
inline void WriteImportCsv(const QString& AFile, const QStringList& AHeader,
    const QList<ImportRow>& ARows, bool APricesOnly)
{
    QFile file(AFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the CSV file");
    QByteArray out = AHeader.join(QLatin1Char(';')).toUtf8() + "\r\n";
    for (const ImportRow& r : ARows) {
        out += (APricesOnly ? QStringLiteral("%1;%2;%3\r\n").arg(r.model, r.price, r.quantity)
                            : QStringLiteral("%1;%2;%3;%4;%5;%6;Bench|Imported;Bench maker\r\n")
                                  .arg(r.model, r.sku, r.name, r.description, r.price, r.quantity))
                   .toUtf8();
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
}

// The rows' prices and quantities: one INSERT ... ON DUPLICATE KEY UPDATE
// per 1000 rows, ids from AFirstId on.
inline double BarePriceUpdate(ModelBenchShop& AShop, const QList<ImportRow>& ARows, qint64 AFirstId)
{
    TMySqlConnection& c = AShop.Session();
    const QString p = QString::fromUtf8(AShop.shop.prefix());
    QElapsedTimer t;
    t.start();
    for (qsizetype start = 0; start < ARows.size(); start += 1000) {
        QStringList values;
        for (qsizetype i = start; i < std::min<qsizetype>(start + 1000, ARows.size()); ++i) {
            const ImportRow& r = ARows.at(i);
            values.append(QStringLiteral("(%1,%2,%3,NOW())")
                              .arg(QString::number(AFirstId + i), r.price, r.quantity));
        }
        c.execute(QStringLiteral("INSERT INTO %1product (product_id, price, quantity, "
                                 "date_modified) VALUES %2 ON DUPLICATE KEY UPDATE price = "
                                 "VALUES(price), quantity = VALUES(quantity), date_modified = "
                                 "VALUES(date_modified)")
                      .arg(p, values.join(QLatin1Char(','))));
    }
    return Seconds(t);
}

inline qint64 MaxProductId(ModelBenchShop& AShop)
{
    return AShop.Session()
        .query(QStringLiteral("SELECT COALESCE(MAX(product_id), 0) FROM %1product")
                   .arg(QString::fromUtf8(AShop.shop.prefix())))
        ->text(0, 0)
        .toLongLong();
}

inline double MedianSeconds(std::vector<double> AValues)
{
    if (AValues.empty())
        return 0.0;
    std::sort(AValues.begin(), AValues.end());
    const size_t n = AValues.size();
    return n % 2 ? AValues[n / 2] : (AValues[n / 2 - 1] + AValues[n / 2]) / 2;
}

// Ours over bare, by their medians; 0 without bare figures.
inline double MedianRatio(const std::vector<double>& AOurs, const std::vector<double>& ABare)
{
    const double bare = MedianSeconds(ABare);
    return bare > 0 ? MedianSeconds(AOurs) / bare : 0;
}

// The sides of one iteration take turns going first (ours first in the
// first one).
template <class TOurs, class TBare>
void TakeTurns(int& AIteration, const TOurs& AOurs, const TBare& ABare)
{
    if (AIteration++ % 2 == 0) {
        AOurs();
        ABare();
    } else {
        ABare();
        AOurs();
    }
}

}  // namespace tb::bench
