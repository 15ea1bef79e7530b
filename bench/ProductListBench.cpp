// The product list's read model on a generated 1M-product shop, each case
// against the plain statement of the same rows run bare on the same session
// in the same run: the first page, a page at the end (as the page box goes
// there), the first and the last page sorted by name, the first and the last page of a
// category filter holding about 100k products, and the record count. A page
// past the first fetches its keys first and joins only those rows; the
// counters "..._vs_plain" are the ratios model / plain statement and
// "..._vs_first" a page against the first page (the goal: within 3x).
#include "ModelBenchShop.h"
#include "ShopBenchMain.h"

#include "catalog/ModelGetDataProduct.h"
#include "foundation/IntList.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

using tb::bench::Touch;

constexpr qint64 kProducts = 1000000;
constexpr int kRowsPerPage = 50;
constexpr qint64 kCategoryProducts = 100000;

struct Bench : ModelBenchShop {
    Bench() : ModelBenchShop(kProducts, 42, BenchPath::StoreConnection)
    {
        // Categories whose products together are about 100k, fewest first.
        const QByteArray p = shop.prefix();
        auto rows = Session().query(QString::fromUtf8("SELECT category_id, COUNT(*) FROM " + p
            + "product_to_category GROUP BY category_id ORDER BY 2"));
        qint64 total = 0;
        for (qsizetype r = 0; r < rows->rowCount() && total < kCategoryProducts; ++r) {
            categories.append(rows->text(r, 0).toInt());
            total += rows->text(r, 1).toLongLong();
        }
    }
    TIntList categories;
};

Bench& bench()
{
    static Bench b;
    return b;
}

// The columns the product window shows by default.
void AddListFields(TModelGetDataProduct& AModel)
{
    for (const char* field : {"product_id", "DF_ThumbImagePreview", "name", "model", "sku", "price",
             "quantity", "status", "have_specials", "df_special_price", "upc", "location",
             "stock_status_id", "manufacturer_id", "date_added", "date_modified", "sort_order"})
        AModel.DataFields().Add(QString::fromUtf8(field));
}

enum TCase { cFirst, cLast, cNameFirst, cNameDeep, cCategoryFirst, cCategoryDeep };

bool failed = false;
double firstPageSeconds = 0;

void PageVsPlain(benchmark::State& state)
{
    Bench& b = bench();
    TModelGetDataProduct model(&b.ci);
    AddListFields(model);
    model.SetRowsPerPage(kRowsPerPage);
    model.SetOrderByField(QStringLiteral("product_id"));
    const auto which = static_cast<TCase>(state.range(0));
    if (which == cNameFirst || which == cNameDeep)
        model.SetOrderByField(QStringLiteral("name"));
    if (which == cCategoryFirst || which == cCategoryDeep)
        model.SetCategoryFilter(b.categories, true);
    const int rows = model.AllPagesRecordCount();
    const int lastPage = (rows + kRowsPerPage - 1) / kRowsPerPage;
    const bool deep = which == cLast || which == cNameDeep || which == cCategoryDeep;
    model.SetPageNumber(deep ? lastPage : 1);
    const QString plain = model.GetPlainPageSql();
    double modelSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        model.RefreshQuery();
        benchmark::DoNotOptimize(TouchPage(model));
        const double m = Seconds(t);
        t.restart();
        const auto bare = b.Session().query(plain);
        benchmark::DoNotOptimize(Touch(*bare));
        plainSeconds += Seconds(t);
        modelSeconds += m;
        state.SetIterationTime(m);
        if (model.RecordCount() != bare->rowCount() || model.RecordCount() == 0)
            throw std::runtime_error("the page differs from the plain statement's rows");
    }
    const double perModel = modelSeconds / double(state.iterations());
    if (which == cFirst)
        firstPageSeconds = perModel;
    state.counters["rows"] = rows;
    state.counters["model_ms"] = 1000 * perModel;
    state.counters["plain_ms"] = 1000 * plainSeconds / double(state.iterations());
    state.counters["model_vs_plain"] = modelSeconds / plainSeconds;
    if (firstPageSeconds > 0)
        state.counters["page_vs_first"] = perModel / firstPageSeconds;
}

void CountVsPlain(benchmark::State& state)
{
    Bench& b = bench();
    TModelGetDataProduct model(&b.ci);
    AddListFields(model);
    model.SetRowsPerPage(kRowsPerPage);
    model.SetPageNumber(1);
    if (state.range(0) == 1)
        model.SetCategoryFilter(b.categories, true);
    const QByteArray p = b.shop.prefix();
    const QString bare = state.range(0) == 1
        ? QString::fromUtf8("SELECT COUNT(DISTINCT product_id) FROM " + p
              + "product_to_category WHERE category_id IN (")
            + b.categories.ToStringUnsorded() + u')'
        : QString::fromUtf8("SELECT COUNT(*) FROM " + p + "product");
    double modelSeconds = 0;
    double bareSeconds = 0;
    double pageSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const int count = model.AllPagesRecordCount();
        const double m = Seconds(t);
        t.restart();
        const QString bareCount = b.Session().query(bare)->text(0, 0);
        bareSeconds += Seconds(t);
        t.restart();
        model.RefreshQuery();
        pageSeconds += Seconds(t);
        modelSeconds += m;
        state.SetIterationTime(m);
        if (QString::number(count) != bareCount)
            throw std::runtime_error("the counts differ");
    }
    state.counters["count_ms"] = 1000 * modelSeconds / double(state.iterations());
    state.counters["plain_count_ms"] = 1000 * bareSeconds / double(state.iterations());
    state.counters["count_vs_plain"] = modelSeconds / bareSeconds;
    state.counters["first_page_ms"] = 1000 * pageSeconds / double(state.iterations());
}

void BM_PageVsPlain(benchmark::State& state)
{
    Guarded(PageVsPlain, state, failed);
}

void BM_CountVsPlain(benchmark::State& state)
{
    Guarded(CountVsPlain, state, failed);
}

// 0 first page, 1 last page, 2/3 first/last page by name, 4/5 first/last page
// of the category filter.
BENCHMARK(BM_PageVsPlain)
    ->DenseRange(cFirst, cCategoryDeep)
    ->ArgName("case")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
// 0 every product, 1 the category filter.
BENCHMARK(BM_CountVsPlain)
    ->DenseRange(0, 1)
    ->ArgName("category")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    QCoreApplication app(argc, argv);
    return RunShopBenchmarks("bench_productlist", argc, argv, failed);
}
