// A product list read model on a generated 1M-product shop: the first page
// and a page near the end through the model against running the model's own
// statement bare on the store connection's session, and the model's record count
// against a bare COUNT(*). Each pair runs in turns in the same run; the
// counters are the ratios. The first page must not pay for the count: a
// refresh runs no count (the "first_vs_count" counter shows how much a count
// would cost on top).
#include "ModelBenchShop.h"
#include "ShopBenchMain.h"

#include "db/SelectSQLBuilder.h"
#include "model/OCModelGetDataBase.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <cstdio>
#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

using tb::bench::Touch;

constexpr qint64 kProducts = 1000000;
constexpr int kRowsPerPage = 50;

// The catalogue's product list: product columns and the current language's
// name from the descriptions.
class ProductList : public tb::TOCModelGetDataBase {
public:
    explicit ProductList(QObject* AOwner) : TOCModelGetDataBase(AOwner)
    {
        for (const QString& f :
            {ci().fnProduct_ProductId(), ci().fnProduct_Model(), ci().fnProductDescription_Name(),
                ci().fnProduct_Price(), ci().fnProduct_Quantity(), ci().fnProduct_Status()})
            DataFields().Add(f);
        SetRowsPerPage(kRowsPerPage);
        SetOrderByField(ci().fnProduct_ProductId());
    }

protected:
    QString GetMainTableName() const override { return ci().tnProduct(); }
    QString GetIdFieldName() const override { return ci().fnProduct_ProductId(); }
    QString GetFieldExpression(tb::TSelectSQLBuilder& ABuilder, const QString& AField) override
    {
        if (AField == ci().fnProductDescription_Name())
            return AddLanguageFieldJoin(ABuilder, AField, ci().tnProductDescription(),
                QStringLiteral("pd"), ci().fnProductDescription_ProductId(),
                ci().fnProductDescription_LanguageId());
        return TOCModelGetDataBase::GetFieldExpression(ABuilder, AField);
    }
};

// The generated shop and the model layer on it, made once for the run, on
// the program's own path.
struct Bench : ModelBenchShop {
    Bench() : ModelBenchShop(kProducts, 42, BenchPath::StoreConnection, ShopReuse::WhenAsked)
    {
        products = static_cast<int>(
            shop.link().scalarInt("SELECT COUNT(*) FROM " + shop.prefix() + "product"));
    }

    int products = 0;
};

Bench& bench()
{
    static Bench b;
    return b;
}

bool failed = false;

void PageVsBare(benchmark::State& state)
{
    Bench& b = bench();
    ProductList model(&b.ci);
    const int lastPage = (b.products + kRowsPerPage - 1) / kRowsPerPage;
    model.SetPageNumber(state.range(0) == 0 ? 1 : lastPage - 1);
    const QString sql = model.GetMainSql();
    double modelSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        model.RefreshQuery();
        benchmark::DoNotOptimize(TouchPage(model));
        const double m = Seconds(t);
        t.restart();
        benchmark::DoNotOptimize(Touch(*b.Session().query(sql)));
        bareSeconds += Seconds(t);
        modelSeconds += m;
        state.SetIterationTime(m);
        if (model.RecordCount() != kRowsPerPage)
            throw std::runtime_error("the page is not full");
    }
    state.counters["model_ms"] = 1000 * modelSeconds / double(state.iterations());
    state.counters["bare_ms"] = 1000 * bareSeconds / double(state.iterations());
    state.counters["model_vs_bare"] = modelSeconds / bareSeconds;
}

void CountVsBare(benchmark::State& state)
{
    Bench& b = bench();
    ProductList model(&b.ci);
    model.SetPageNumber(1);
    const QByteArray bare = "SELECT COUNT(*) FROM " + b.shop.prefix() + "product";
    double modelSeconds = 0;
    double bareSeconds = 0;
    double firstPageSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const int count = model.AllPagesRecordCount();
        const double m = Seconds(t);
        t.restart();
        const qint64 bareCount = b.shop.link().scalarInt(bare);
        bareSeconds += Seconds(t);
        t.restart();
        model.RefreshQuery();
        firstPageSeconds += Seconds(t);
        modelSeconds += m;
        state.SetIterationTime(m);
        if (count != bareCount)
            throw std::runtime_error("the counts differ");
    }
    state.counters["count_ms"] = 1000 * modelSeconds / double(state.iterations());
    state.counters["bare_count_ms"] = 1000 * bareSeconds / double(state.iterations());
    state.counters["count_vs_bare"] = modelSeconds / bareSeconds;
    state.counters["first_page_ms"] = 1000 * firstPageSeconds / double(state.iterations());
    state.counters["first_vs_count"] = firstPageSeconds / modelSeconds;
}

void BM_PageVsBare(benchmark::State& state)
{
    Guarded(PageVsBare, state, failed);
}

void BM_CountVsBare(benchmark::State& state)
{
    Guarded(CountVsBare, state, failed);
}

// Arg 0: the first page; 1: the page before the last.
BENCHMARK(BM_PageVsBare)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("near_end")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountVsBare)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    QCoreApplication app(argc, argv);
    return RunShopBenchmarks("bench_readmodel", argc, argv, failed);
}
