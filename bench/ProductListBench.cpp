// The product list on a generated 1M-product shop, each case against the
// plain statement of the same rows run bare on the same session in the same
// run.
//
// BM_PageVsPlain reads pages through the read model: the first page, a page
// in the middle and the last page (as the page box goes there), in id
// order, sorted by name, and in id order under a category filter holding
// about 100k products. The page box goes to the page (the count of the
// refresh before is known) and the page is read once ("first_visit_ms");
// then the list counts on a session of its own and its counter reads what
// it reads beside the count (the page anchors once the page is deep, the
// products without a name when sorted by name), and the page is timed as
// the list reads it from then on. A page past the first fetches its keys
// first and joins only those rows, walked from the nearest anchor or from
// the end. The counters: "model_vs_plain" (model / plain statement),
// "page_vs_first" (a page against the first page of the unsorted,
// unfiltered list) and "page_vs_list_first" (against the first page of the
// same sort and filter). The goal is every page within 3x of the first.
//
// BM_CountVsPlain: the record count against the bare COUNT of the same rows.
//
// BM_ReadsBesideCount: what the list's counter reads in the background, the
// count and then the anchors of a page in the middle (in id order, by name,
// under the category filter) or the products without a name (sorted by
// name), against the bare COUNT: "beside_ms" until the last of them came,
// "beside_vs_count"; and each of those statements run bare, the server's
// time for it: "anchors_ms" / "unnamed_ms" and their "_vs_count" (the goal
// is within 10x of the bare count).
//
// BM_ListOpens: the product window's list, offscreen, refreshed: its page
// is read while the count runs on a session of its own. "page_ms" is the
// refresh up to the page shown, "both_ms" up to the count shown beside it;
// "both_vs_bare_sum" below 1 says the two overlapped (neither waited for the
// other), against the bare page and count run one after the other.
//
// The shop takes minutes to generate: with TB_BENCH_KEEP_SHOPS=1 it stays on
// the server for the next run.
#include "Alternate.h"
#include "ListCount.h"
#include "ListHost.h"
#include "ModelBenchShop.h"
#include "ShopBenchMain.h"

#include "foundation/IdList.h"
#include "foundation/IntList.h"
#include "platform/mysql/MySqlResult.h"
#include "products/DisplayerProduct.h"
#include "shopmodel/ModelGetDataProduct.h"
#include "ui/DisplayerPagination.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>

#include <memory>
#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

using tb::bench::Touch;

constexpr qint64 kProducts = 1000000;
constexpr int kRowsPerPage = 50;
constexpr qint64 kCategoryProducts = 100000;

struct Bench : ModelBenchShop {
    Bench() : ModelBenchShop(kProducts, 42, BenchPath::StoreConnection, ShopReuse::WhenAsked)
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

// The columns the product window shows by default, on its first page.
void SetUpList(TModelGetDataProduct& AModel)
{
    AModel.SetRowsPerPage(kRowsPerPage);
    AModel.SetPageNumber(1);
    for (const char* field :
        {"product_id", "DF_ThumbImagePreview", "name", "model", "sku", "price", "quantity",
            "status", "have_specials", "df_special_price", "upc", "location", "stock_status_id",
            "manufacturer_id", "date_added", "date_modified", "sort_order", "keyword"})
        AModel.DataFields().Add(QString::fromUtf8(field));
}

enum TCase {
    cFirst,
    cMiddle,
    cLast,
    cNameFirst,
    cNameMiddle,
    cNameLast,
    cCategoryFirst,
    cCategoryMiddle,
    cCategoryLast
};

bool failed = false;
double firstPageSeconds = 0;
double listFirstSeconds = 0;  // the first page of the case before

void PageVsPlain(benchmark::State& state)
{
    Bench& b = bench();
    TModelGetDataProduct model(&b.ci);
    SetUpList(model);
    model.SetOrderByField(QStringLiteral("product_id"));
    const auto which = static_cast<TCase>(state.range(0));
    const bool byName = which == cNameFirst || which == cNameMiddle || which == cNameLast;
    const bool inCategories =
        which == cCategoryFirst || which == cCategoryMiddle || which == cCategoryLast;
    if (byName)
        model.SetOrderByField(QStringLiteral("name"));
    if (inCategories)
        model.SetCategoryFilter(b.categories, true);
    const bool first = which == cFirst || which == cNameFirst || which == cCategoryFirst;
    const bool middle = which == cMiddle || which == cNameMiddle || which == cCategoryMiddle;
    // The page box goes there (the list's rows are known from the bare
    // count), the page is read while the list counts on a session of its
    // own; what it reads beside the count follows, for the pages after.
    const int listRows = b.Session().query(model.BuildSQL(bstRecordCountSQL))->text(0, 0).toInt();
    const int lastPage = (listRows + kRowsPerPage - 1) / kRowsPerPage;
    model.SetPageNumber(middle ? lastPage / 2 : first ? 1 : lastPage);
    // The count of the refresh before is known (the page box goes by it):
    // the first visit of a page in the back half walks from the end.
    model.RecordCountRead(model.BuildSQL(bstRecordCountSQL), listRows);
    QElapsedTimer visit;
    visit.start();
    model.RefreshQuery();
    benchmark::DoNotOptimize(TouchPage(model));
    const double firstVisit = Seconds(visit);
    ReadBesideCount(*bench().ci.smc(), model);
    const int rows = model.KnownRecordCount();
    if (rows != listRows || (middle && model.KnownPageAnchors() == 0)
        || (byName && model.KnownUnnamedCount() < 0))
        throw std::runtime_error("the count, anchors or unnamed products were not read");
    const QString plain = model.GetPlainPageSql();
    auto readModel = [&] {
        QElapsedTimer t;
        t.start();
        model.RefreshQuery();
        benchmark::DoNotOptimize(TouchPage(model));
        return Seconds(t);
    };
    std::unique_ptr<TMySqlResult> bare;
    auto readPlain = [&] {
        QElapsedTimer t;
        t.start();
        bare = b.Session().query(plain);
        benchmark::DoNotOptimize(Touch(*bare));
        return Seconds(t);
    };
    // Each side once untimed: the first read of a case meets cold caches,
    // which would weigh on whichever side ran first.
    readModel();
    readPlain();
    const TAlternatedSeconds seconds = RunAlternated(state, readModel, readPlain, [&] {
        if (model.RecordCount() == 0 || LoadedIds(model) != ResultIds(*bare, u"product_id"))
            throw std::runtime_error("the page differs from the plain statement's rows");
    });
    const double modelSeconds = seconds.measured;
    const double plainSeconds = seconds.peer;
    const double perModel = modelSeconds / double(state.iterations());
    if (which == cFirst)
        firstPageSeconds = perModel;
    if (first)
        listFirstSeconds = perModel;
    state.counters["rows"] = rows;
    state.counters["anchors"] = model.KnownPageAnchors();
    state.counters["unnamed"] = model.KnownUnnamedCount();
    state.counters["page"] = model.PageNumber();
    state.counters["model_ms"] = 1000 * perModel;
    // The first visit: before the count and what is read beside it.
    state.counters["first_visit_ms"] = 1000 * firstVisit;
    state.counters["plain_ms"] = 1000 * plainSeconds / double(state.iterations());
    state.counters["model_vs_plain"] = modelSeconds / plainSeconds;
    if (firstPageSeconds > 0)
        state.counters["page_vs_first"] = perModel / firstPageSeconds;
    if (listFirstSeconds > 0)
        state.counters["page_vs_list_first"] = perModel / listFirstSeconds;
}

void CountVsPlain(benchmark::State& state)
{
    Bench& b = bench();
    TModelGetDataProduct model(&b.ci);
    SetUpList(model);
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
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const int count = model.AllPagesRecordCount();
        const double m = Seconds(t);
        t.restart();
        const QString bareCount = b.Session().query(bare)->text(0, 0);
        bareSeconds += Seconds(t);
        modelSeconds += m;
        state.SetIterationTime(m);
        if (QString::number(count) != bareCount)
            throw std::runtime_error("the counts differ");
    }
    state.counters["count_ms"] = 1000 * modelSeconds / double(state.iterations());
    state.counters["plain_count_ms"] = 1000 * bareSeconds / double(state.iterations());
    state.counters["count_vs_plain"] = modelSeconds / bareSeconds;
}

enum TBeside { bAnchorsById, bAnchorsByName, bUnnamed, bAnchorsInCategories };

void ReadsBesideCount(benchmark::State& state)
{
    Bench& b = bench();
    const auto which = static_cast<TBeside>(state.range(0));
    // A model of its own each time: one keeps for a minute what it read for
    // the same count.
    auto makeModel = [&] {
        auto model = std::make_unique<TModelGetDataProduct>(&b.ci);
        SetUpList(*model);
        TModelGetDataProduct::TReadsBesideCount beside;
        if (which == bUnnamed)
            beside.anchorStep = 0;
        else
            beside.unnamedKept = -1;
        model->SetReadsBesideCount(beside);
        model->SetOrderByField(which == bAnchorsByName || which == bUnnamed
                ? QStringLiteral("name")
                : QStringLiteral("product_id"));
        if (which == bAnchorsInCategories)
            model->SetCategoryFilter(b.categories, true);
        return model;
    };
    const QString bare = makeModel()->BuildSQL(bstRecordCountSQL);
    const int listRows = b.Session().query(bare)->text(0, 0).toInt();
    // The anchors serve a deep page alone: the list went to its middle. The
    // products without a name serve every page by name.
    const int page = which == bUnnamed ? 1 : listRows / kRowsPerPage / 2;
    double count = 0, all = 0, bareCount = 0;
    int rows = 0;
    for (auto _ : state) {
        const auto model = makeModel();
        model->SetPageNumber(page);
        const TBesideCount seconds = ReadBesideCount(*bench().ci.smc(), *model);
        count += seconds.count;
        all += seconds.all;
        state.SetIterationTime(seconds.all);
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(Touch(*b.Session().query(bare)));
        bareCount += Seconds(t);
        if (which == bUnnamed ? model->KnownUnnamedCount() < 0 : model->KnownPageAnchors() == 0)
            throw std::runtime_error("nothing was read beside the count");
        rows = model->KnownRecordCount();
    }
    const double n = double(state.iterations());
    state.counters["rows"] = rows;
    state.counters["count_ms"] = 1000 * count / n;
    state.counters["beside_ms"] = 1000 * all / n;
    state.counters["bare_count_ms"] = 1000 * bareCount / n;
    state.counters["beside_vs_count"] = all / bareCount;
    // Each statement the counter runs beside the count, run bare: the
    // server's time for it against the bare count's.
    const auto model = makeModel();
    model->SetPageNumber(page);
    model->RecordCountRead(bare, rows);
    for (const QString& read : model->ReadsAfterCount(bare, rows)) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(Touch(*b.Session().query(read)));
        const double seconds = Seconds(t);
        const std::string name =
            read.contains(QStringLiteral("ROW_NUMBER")) ? "anchors" : "unnamed";
        state.counters[name + "_ms"] = 1000 * seconds;
        state.counters[name + "_vs_count"] = seconds / (bareCount / n);
    }
}

void ListOpens(benchmark::State& state)
{
    Bench& b = bench();
    ListHost host(b.ci);
    host.resize(1200, 700);
    host.show();
    std::unique_ptr<TDisplayerProduct> list(
        MakeDisplayer<TDisplayerProduct>(&host, &host, QStringLiteral("BenchProductList")));
    host.layout()->addWidget(list.get());
    list->Pagination()->SetRowsPerPage(kRowsPerPage);
    TIdList categories;
    for (qint32 id : b.categories)
        categories.Add(id);
    list->Link(&categories);
    list->Filter()->SetCurrentFilter(
        state.range(0) == 1 ? QStringLiteral("Assigned") : QStringLiteral("All"));
    auto waitForCount = [&](bool AAndReads) {
        QElapsedTimer limit;
        limit.start();
        while (list->CountPending() || (AAndReads && list->ReadsBesideCountPending())) {
            if (limit.elapsed() > 600000)
                throw std::runtime_error("the count did not come");
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    };
    waitForCount(true);
    TModelGetDataProduct& model = list->ModelGetData();
    const QString pageSql = model.GetMainSql();
    const QString countSql = model.BuildSQL(bstRecordCountSQL);
    double page = 0, both = 0, barePage = 0, bareCount = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        list->RefreshData();
        const double p = Seconds(t);
        if (!list->CountPending())
            throw std::runtime_error("the count did not run beside the page");
        waitForCount(false);
        const double pb = Seconds(t);
        // Untimed: what the counter reads after the count, before the next refresh.
        waitForCount(true);
        page += p;
        both += pb;
        state.SetIterationTime(pb);
        t.restart();
        benchmark::DoNotOptimize(Touch(*b.Session().query(pageSql)));
        barePage += Seconds(t);
        t.restart();
        const QString count = b.Session().query(countSql)->text(0, 0);
        bareCount += Seconds(t);
        if (count != QString::number(list->TotalRowCount()))
            throw std::runtime_error("the list's count differs");
    }
    const double n = double(state.iterations());
    state.counters["rows"] = list->TotalRowCount();
    state.counters["page_ms"] = 1000 * page / n;
    state.counters["both_ms"] = 1000 * both / n;
    state.counters["bare_page_ms"] = 1000 * barePage / n;
    state.counters["bare_count_ms"] = 1000 * bareCount / n;
    state.counters["page_vs_bare"] = page / barePage;
    state.counters["both_vs_bare_sum"] = both / (barePage + bareCount);
    list.reset();
}

void BM_PageVsPlain(benchmark::State& state)
{
    Guarded(PageVsPlain, state, failed);
}

void BM_CountVsPlain(benchmark::State& state)
{
    Guarded(CountVsPlain, state, failed);
}

void BM_ReadsBesideCount(benchmark::State& state)
{
    Guarded(ReadsBesideCount, state, failed);
}

void BM_ListOpens(benchmark::State& state)
{
    Guarded(ListOpens, state, failed);
}

// 0 first page, 1 middle page, 2 last page (id order), 3/4/5 first, middle
// and last page by name, 6/7/8 first, middle and last page of the category
// filter (id order).
BENCHMARK(BM_PageVsPlain)
    ->DenseRange(cFirst, cCategoryLast)
    ->ArgName("case")
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);
// 0 every product, 1 the category filter.
BENCHMARK(BM_CountVsPlain)
    ->DenseRange(0, 1)
    ->ArgName("category")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// 0/1 anchors in id order/by name, 2 the unnamed products, 3 anchors under
// the category filter.
BENCHMARK(BM_ReadsBesideCount)
    ->DenseRange(bAnchorsById, bAnchorsInCategories)
    ->ArgName("reads")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// 0 every product, 1 the category filter.
BENCHMARK(BM_ListOpens)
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunShopBenchmarks("bench_productlist", argc, argv, failed);
}
