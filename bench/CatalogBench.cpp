// How long the catalogue generator takes to make a 100k-product shop from the
// OpenCart 3.0.3.8 fixture, and how that compares with sending only the
// product table's rows as bare multi-row INSERTs.
#include "CatalogGenerator.h"
#include "ScratchShop.h"
#include "ShopBenchMain.h"
#include "SqlLink.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>

#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

// The generated product rows as multi-row INSERTs into an empty copy of the
// product table, built before the clock starts.
QList<QByteArray> bareProductInserts(SqlLink& link, qint64 firstId)
{
    // LIKE copies the indexes as well as the columns, so the bare INSERTs also pay for index
    // upkeep.
    link.exec("CREATE TABLE bare_product LIKE oc_product");
    // Rows below firstId were in the table before the generator ran and are left out, so both
    // sides are timed on the generated products.
    const QList<SqlRow> rows =
        link.rows("SELECT * FROM oc_product WHERE product_id >= " + QByteArray::number(firstId));
    const BatchLimits limits;
    QList<QByteArray> statements;
    QByteArray sql;
    int inBatch = 0;
    for (const SqlRow& row : rows) {
        sql += inBatch == 0 ? QByteArray("INSERT INTO bare_product VALUES (") : QByteArray(",(");
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                sql += ',';
            if (row.at(i).isNull())
                sql += "NULL";
            else
                link.appendQuoted(sql, row.at(i));
        }
        sql += ')';
        // The limits are checked after a row is added, so a statement can pass limits.bytes by
        // part of one row, but never holds more than limits.rows rows once that limit is at least
        // 1.
        if (++inBatch >= limits.rows || sql.size() >= limits.bytes) {
            statements << sql;
            sql.clear();
            inBatch = 0;
        }
    }
    // The last batch is usually short of both limits and would be lost without this; with no rows
    // at all the list stays empty.
    if (inBatch > 0)
        statements << sql;
    return statements;
}

bool failed = false;

void generateShop(benchmark::State& state)
{
    ScratchShop db(QStringLiteral("3038"));
    CatalogOptions options;
    options.products = state.range(0);
    // 100000 products give 10000 customers and, at two orders each, 20000 orders.
    options.customers = state.range(0) / 10;
    options.ordersPerCustomer = 2;
    options.seed = 42;

    QElapsedTimer timer;
    timer.start();
    const CatalogStats stats = db.generate(options);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // Only generate() counts as the benchmark's time; making the scratch shop and the bare INSERTs
    // below stay outside it.
    state.SetIterationTime(seconds);

    // Reading the rows back and quoting them happens before the timer restarts, so bareSeconds
    // covers just sending and running the statements.
    const QList<QByteArray> bare = bareProductInserts(db.link(), stats.firstProductId);
    timer.restart();
    for (const QByteArray& sql : bare)
        db.link().exec(sql);
    const double bareSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;

    state.counters["products_s"] = stats.productSeconds;
    state.counters["customers_orders_s"] = stats.customerSeconds;
    state.counters["bare_product_insert_s"] = bareSeconds;
    // 3 s for the products against 1.5 s bare gives 2; customers and orders are not part of this
    // ratio, though rows_per_s includes them.
    state.counters["products_vs_bare"] = stats.productSeconds / bareSeconds;
    state.counters["rows"] = static_cast<double>(stats.totalRows());
    state.counters["rows_per_s"] = static_cast<double>(stats.totalRows()) / seconds;
    state.counters["MB_sent"] = static_cast<double>(stats.bytes) / 1e6;
}

void BM_GenerateShop(benchmark::State& state)
{
    for (auto _ : state) {
        try {
            generateShop(state);
        } catch (const std::exception& e) {
            // SkipWithError only marks this benchmark; the flag carries the failure on to main.
            failed = true;
            state.SkipWithError(e.what());
            break;
        }
    }
}

BENCHMARK(BM_GenerateShop)
    ->Arg(100000)
    ->ArgName("products")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    return RunShopBenchmarks("bench_catalog", argc, argv, failed);
}
