// The category tree over a shop of 5000 more categories (ten under each, so
// about four levels) and 1M more products, each in one of the new
// categories: opening the tree (every category read, the product counts
// read, the top level shown) and fully expanding it, against the bare
// statements of the same rows run on the same session in the same run (the
// tree's SELECT and the bare "COUNT(*) ... GROUP BY category_id"). The
// counters are the times and the ratio tree / bare; the counts the tree
// shows are checked against the bare count.
#include "ModelBenchShop.h"
#include "ShopBenchMain.h"
#include "WindowBenchHost.h"

#include "catalog/Categories.h"
#include "platform/grid/TbTreeList.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

constexpr int kCategories = 5000;
constexpr qint64 kFirstCategory = 100000;
constexpr qint64 kFirstProduct = 100000;

// The fixture shop on the program's own path, filled straight on the server.
struct Bench : ModelBenchShop {
    Bench() : ModelBenchShop(0, 42, BenchPath::StoreConnection)
    {
        SqlLink& link = shop.link();
        const QByteArray p = shop.prefix();
        const QByteArray first = QByteArray::number(kFirstCategory);
        link.exec("SET SESSION sql_mode = ''");
        const MillionNumbers digits(link);
        const QByteArray numbers = MillionNumbers::select();
        // Category n (from 1) sits under category n / 10; 1 to 9 are top-level.
        link.exec("INSERT INTO " + p
            + "category (category_id, image, parent_id, top, `column`, sort_order, status,"
              " date_added, date_modified) SELECT "
            + first + " + n, '', IF(n < 10, 0, " + first
            + " + n DIV 10), 0, 1, 0, 1, NOW(), NOW() FROM (" + numbers
            + ") s WHERE n BETWEEN 1 AND " + QByteArray::number(kCategories));
        link.exec("INSERT INTO " + p
            + "category_description (category_id, language_id, name, description, meta_title,"
              " meta_description, meta_keyword) SELECT c.category_id, l.language_id,"
              " CONCAT('Bench category ', c.category_id), '', '', '', '' FROM "
            + p + "category c, " + p + "language l WHERE c.category_id >= " + first);
        link.exec("INSERT INTO " + p
            + "category_to_store (category_id, store_id) SELECT category_id,"
              " 0 FROM "
            + p + "category WHERE category_id >= " + first);
        link.exec("INSERT INTO " + p
            + "product (product_id, model, quantity, price, status, date_added,"
              " date_modified, stock_status_id, tax_class_id) SELECT "
            + QByteArray::number(kFirstProduct)
            + " + n, CONCAT('BM-', n), 1, 1, 1, NOW(), NOW(), 7, 9 FROM (" + numbers + ") s");
        link.exec("INSERT INTO " + p + "product_to_category (product_id, category_id) SELECT "
            + QByteArray::number(kFirstProduct) + " + n, " + first + " + 1 + n % "
            + QByteArray::number(kCategories) + " FROM (" + numbers + ") s");
    }
};

Bench& bench()
{
    static Bench b;
    return b;
}

bool failed = false;

void TreeVsBare(benchmark::State& state)
{
    Bench& b = bench();
    Host host(b.ci, {600, 800});
    host.show();
    const QByteArray p = b.shop.prefix();
    const QString bareCount = QString::fromUtf8(
        "SELECT category_id, COUNT(*) FROM " + p + "product_to_category GROUP BY category_id");
    double open = 0, expand = 0, bare = 0;
    int categories = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        std::unique_ptr<TDisplayerCategories> displayer(
            MakeDisplayer<TDisplayerCategories>(&host, &host, QStringLiteral("BenchCategories")));
        displayer->RefreshData();
        QApplication::processEvents();
        const double o = Seconds(t);
        t.restart();
        displayer->TbTreeList()->FullExpand();
        QApplication::processEvents();
        const double e = Seconds(t);
        const QString treeSql = displayer->ModelGetData().GetMainSql();
        categories = displayer->ModelGetData().RecordCount();
        t.restart();
        benchmark::DoNotOptimize(Touch(*b.Session().query(treeSql)));
        const auto counts = b.Session().query(bareCount);
        benchmark::DoNotOptimize(Touch(*counts));
        bare += Seconds(t);
        open += o;
        expand += e;
        state.SetIterationTime(o);
        for (qsizetype row = 0; row < counts->rowCount(); ++row) {
            const int id = counts->text(row, 0).toInt();
            if (displayer->ProductCount(id) != counts->text(row, 1).toInt())
                throw std::runtime_error("a product count differs from the bare count");
        }
        if (categories < kCategories)
            throw std::runtime_error("the tree does not hold every category");
    }
    const double n = double(state.iterations());
    state.counters["categories"] = categories;
    state.counters["open_ms"] = 1000 * open / n;
    state.counters["expand_ms"] = 1000 * expand / n;
    state.counters["bare_ms"] = 1000 * bare / n;
    state.counters["open_vs_bare"] = open / bare;
}

void BM_TreeVsBare(benchmark::State& state)
{
    Guarded(TreeVsBare, state, failed);
}

BENCHMARK(BM_TreeVsBare)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunShopBenchmarks("bench_categorytree", argc, argv, failed);
}
