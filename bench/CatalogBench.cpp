// How long the catalogue generator takes to make a 100k-product shop from the
// OpenCart 3.0.3.8 fixture, and how that compares with sending only the
// product table's rows as bare multi-row INSERTs.
#include "CatalogGenerator.h"
#include "SqlLink.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

using namespace tbbench;

namespace {

QString fixtureScript()
{
    QString dir = qEnvironmentVariable("TB_FIXTURES_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(TB_DEFAULT_FIXTURES_DIR);
    const QString path =
        QDir(dir).absoluteFilePath(QStringLiteral("opencart/opencart-3.0.3.8.sql"));
    if (!QFileInfo::exists(path))
        throw std::runtime_error("The OpenCart fixture is missing: " + path.toStdString());
    return path;
}

// A database of its own for one iteration, dropped afterwards.
class BenchDatabase {
public:
    explicit BenchDatabase(int n)
        : name_("tb_bench_" + QByteArray::number(::getpid()) + '_' + QByteArray::number(n))
    {
        SqlLink admin(ServerLogin::fromTestEnvironment());
        admin.exec("DROP DATABASE IF EXISTS " + SqlLink::quotedName(name_));
        admin.exec("CREATE DATABASE " + SqlLink::quotedName(name_) + " CHARACTER SET utf8mb4");
        ServerLogin login = ServerLogin::fromTestEnvironment();
        login.database = QString::fromUtf8(name_);
        link_ = std::make_unique<SqlLink>(login);
    }
    ~BenchDatabase()
    {
        link_.reset();
        try {
            SqlLink(ServerLogin::fromTestEnvironment())
                .exec("DROP DATABASE IF EXISTS " + SqlLink::quotedName(name_));
        } catch (const std::exception&) {
        }
    }
    SqlLink& link() { return *link_; }

private:
    QByteArray name_;
    std::unique_ptr<SqlLink> link_;
};

// The generated product rows as multi-row INSERTs into an empty copy of the
// product table, built before the clock starts.
QList<QByteArray> bareProductInserts(SqlLink& link, qint64 firstId)
{
    link.exec("CREATE TABLE bare_product LIKE oc_product");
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
        if (++inBatch >= limits.rows || sql.size() >= limits.bytes) {
            statements << sql;
            sql.clear();
            inBatch = 0;
        }
    }
    if (inBatch > 0)
        statements << sql;
    return statements;
}

bool failed = false;

void generateShop(benchmark::State& state, const QString& script, int n)
{
    {
        BenchDatabase db(n);
        loadOpenCartScript(db.link(), script, "oc_");
        CatalogOptions options;
        options.products = state.range(0);
        options.customers = state.range(0) / 10;
        options.ordersPerCustomer = 2;
        options.seed = 42;

        QElapsedTimer timer;
        timer.start();
        const CatalogStats stats = CatalogGenerator(db.link(), options).run();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);

        const QList<QByteArray> bare = bareProductInserts(db.link(), stats.firstProductId);
        timer.restart();
        for (const QByteArray& sql : bare)
            db.link().exec(sql);
        const double bareSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;

        state.counters["products_s"] = stats.productSeconds;
        state.counters["customers_orders_s"] = stats.customerSeconds;
        state.counters["bare_product_insert_s"] = bareSeconds;
        state.counters["products_vs_bare"] = stats.productSeconds / bareSeconds;
        state.counters["rows"] = static_cast<double>(stats.totalRows());
        state.counters["rows_per_s"] = static_cast<double>(stats.totalRows()) / seconds;
        state.counters["MB_sent"] = static_cast<double>(stats.bytes) / 1e6;
    }
}

void BM_GenerateShop(benchmark::State& state)
{
    const QString script = fixtureScript();
    int n = 0;
    for (auto _ : state) {
        try {
            generateShop(state, script, n++);
        } catch (const std::exception& e) {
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

int main(int argc, char** argv)
{
    try {
        ServerLogin::fromTestEnvironment();
        fixtureScript();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_catalog: %s\n", e.what());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return failed ? 1 : 0;
}
