// The customers list on a generated shop of 1M customers, each case against
// the bare statements of the same rows run on the same session in the same
// run.
//
// BM_PageVsBare reads pages through the customers' read model as the
// customers window sets it up (its columns, 50 rows a page, the page box's
// page): the first page, a page in the middle and the last page in id order,
// the same three sorted by the last name, and the first and the last page
// under the window's own filter (the customers of the selected group). The
// model is as the window leaves it once the count came: the count and what
// the model keeps beside it were read beforehand on a session of its own by
// the list's counter. Two bare statements of the same rows: the plain one
// (ORDER BY ... LIMIT offset, rows; ties broken by the id) and the key-based
// one, which starts at the page's first row by its sort value and id (the
// last page: from the end, in the reverse order), as a pager that already
// knows where the page begins would. Every page is checked to hold the plain
// statement's rows in its order ("same_rows" 1; 0 fails the run but still
// reports the times). Counters: "model_vs_plain", "model_vs_keyed",
// "page_vs_first" (against the first page in id order) and
// "page_vs_list_first" (against the first page of the same sort and filter).
// The goal is every page within 3x of the first of its sort and filter: by
// a name the first page too reads the whole table, the shop's schema having
// no index on the customers' names.
//
// BM_CountVsBare: the record count against the bare COUNT of the same rows.
//
// BM_ReadsBesideCount: what the list's counter reads after the count once
// the page is deep (the page anchors, in id order and by the last name), on
// its own session, against the bare COUNT: "beside_ms" until the last of
// them came, "beside_vs_count".
//
// The three sides of a case take turns going first; each reads once untimed
// before (the first read of a case meets cold caches). The shop takes a
// while to generate: with TB_BENCH_KEEP_SHOPS=1 it stays on the server for
// the next run.
#include "Alternate.h"
#include "ListCount.h"
#include "ModelBenchShop.h"
#include "ShopBenchMain.h"

#include "model/PagedKeys.h"
#include "platform/mysql/MySqlResult.h"
#include "shopmodel/ModelGetDataCustomer.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

constexpr qint64 kCustomers = 1000000;
constexpr int kRowsPerPage = 50;

struct Bench : ModelBenchShop {
    Bench() : ModelBenchShop(0, 42, BenchPath::StoreConnection, ShopReuse::WhenAsked, kCustomers)
    {
        // The group the window selects first: the shop's first.
        group = Session()
                    .query(QString::fromUtf8(
                        "SELECT MIN(customer_group_id) FROM " + shop.prefix() + "customer_group"))
                    ->text(0, 0)
                    .toInt();
    }
    int group = 0;
};

Bench& bench()
{
    static Bench b;
    return b;
}

// The columns of the customers window.
const QStringList& ListColumns()
{
    static const QStringList columns{QStringLiteral("customer_id"),
        QStringLiteral("customer_group_id"), QStringLiteral("firstname"),
        QStringLiteral("lastname"), QStringLiteral("email"), QStringLiteral("telephone"),
        QStringLiteral("fax"), QStringLiteral("newsletter"), QStringLiteral("status"),
        QStringLiteral("safe")};
    return columns;
}

void SetUpList(TModelGetDataCustomer& AModel, bool AGroupFilter)
{
    AModel.SetRowsPerPage(kRowsPerPage);
    AModel.SetPageNumber(1);
    for (const QString& field : ListColumns())
        AModel.DataFields().Add(field);
    if (AGroupFilter) {
        AModel.FilterByExternalIds().SetIsPositive(true);
        AModel.FilterByExternalIds().IdList().Add(bench().group);
    }
}

enum TCase { cFirst, cMiddle, cLast, cNameFirst, cNameMiddle, cNameLast, cGroupFirst, cGroupLast };

bool failed = false;
double firstPageSeconds = 0;
double listFirstSeconds = 0;  // the first page of the case before

// The list's count as the window reads it, with the page anchors when its
// page is deep.
TBesideCount ReadBesideCount(TModelGetDataCustomer& AModel)
{
    return tb::bench::ReadBesideCount(*bench().ci.smc(), AModel);
}

QStringList ResultIds(const TMySqlResult& AResult, bool AReversed = false)
{
    return tb::bench::ResultIds(AResult, u"customer_id", AReversed);
}

// The bare statements of a page: the select list and table of the window's
// columns, the filter, and the order with the id as its tie-break.
struct TBarePage {
    QString head;  // SELECT ... FROM ...
    QString filter;  // a condition, or empty
    QString sortColumn;  // empty: the id

    QString Order(bool AReversed) const
    {
        const QString direction = AReversed ? QStringLiteral(" DESC") : QString();
        QString order = QStringLiteral(" ORDER BY ");
        if (!sortColumn.isEmpty())
            order += sortColumn + direction + QStringLiteral(", ");
        return order + QStringLiteral("customer_id") + direction;
    }
    QString Where(const QString& ACondition) const
    {
        QStringList terms;
        if (!filter.isEmpty())
            terms << filter;
        if (!ACondition.isEmpty())
            terms << ACondition;
        return terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(u" AND ");
    }
    QString Plain(qint64 AOffset) const
    {
        return head + Where({}) + Order(false)
            + QStringLiteral(" LIMIT %1, %2").arg(AOffset).arg(kRowsPerPage);
    }
    // From the row of AValue (the sort column's) and AId on.
    QString KeyedFrom(const TMySqlConnection& ASession, const QString& AValue, qint64 AId) const
    {
        QString condition = QStringLiteral("customer_id >= %1").arg(AId);
        if (!sortColumn.isEmpty()) {
            const QString value = ASession.quoteString(AValue);
            condition =
                QStringLiteral("(%1 > %2 OR (%1 = %2 AND %3))").arg(sortColumn, value, condition);
        }
        return head + Where(condition) + Order(false)
            + QStringLiteral(" LIMIT %1").arg(kRowsPerPage);
    }
    // The last ARows rows, read from the end.
    QString KeyedLast(qint64 ARows) const
    {
        return head + Where({}) + Order(true) + QStringLiteral(" LIMIT %1").arg(ARows);
    }
};

void PageVsBare(benchmark::State& state)
{
    Bench& b = bench();
    const auto which = static_cast<TCase>(state.range(0));
    const bool byName = which == cNameFirst || which == cNameMiddle || which == cNameLast;
    const bool grouped = which == cGroupFirst || which == cGroupLast;
    TModelGetDataCustomer model(&b.ci);
    SetUpList(model, grouped);
    model.SetOrderByField(byName ? QStringLiteral("lastname") : QStringLiteral("customer_id"));
    // The window counts first (the page box goes by the count); once the
    // page is deep, the count brings the page anchors too.
    const int rows = ReadBesideCount(model).rows;
    const int lastPage = (rows + kRowsPerPage - 1) / kRowsPerPage;
    const bool first = which == cFirst || which == cNameFirst || which == cGroupFirst;
    const bool last = which == cLast || which == cNameLast || which == cGroupLast;
    model.SetPageNumber(first ? 1 : last ? lastPage : lastPage / 2);
    ReadBesideCount(model);
    if (model.KnownRecordCount() != rows)
        throw std::runtime_error("the model did not keep the count");
    const bool middle = !first && !last;
    if (middle && model.PagedKeys()->KnownPageAnchors() == 0)
        throw std::runtime_error("the page anchors were not read");
    const qint64 offset = qint64(model.PageNumber() - 1) * kRowsPerPage;

    TBarePage bare;
    bare.head = QStringLiteral("SELECT ") + ListColumns().join(u", ") + QStringLiteral(" FROM ")
        + QString::fromUtf8(b.shop.prefix()) + QStringLiteral("customer");
    if (grouped)
        bare.filter = QStringLiteral("customer_group_id IN (%1)").arg(b.group);
    if (byName)
        bare.sortColumn = QStringLiteral("lastname");
    const QString plainSql = bare.Plain(offset);
    QString keyedSql;
    {
        // Where the page begins, read once untimed.
        const auto page = b.Session().query(plainSql);
        if (page->rowCount() == 0)
            throw std::runtime_error("the plain statement found no rows");
        if (last)
            keyedSql = bare.KeyedLast(page->rowCount());
        else
            keyedSql = bare.KeyedFrom(b.Session(),
                byName ? page->text(0, page->fieldIndex(u"lastname")) : QString(),
                page->text(0, page->fieldIndex(u"customer_id")).toLongLong());
    }

    auto readModel = [&] {
        QElapsedTimer t;
        t.start();
        model.RefreshQuery();
        benchmark::DoNotOptimize(TouchPage(model));
        return Seconds(t);
    };
    std::unique_ptr<TMySqlResult> plainRows;
    auto readPlain = [&] {
        QElapsedTimer t;
        t.start();
        plainRows = b.Session().query(plainSql);
        benchmark::DoNotOptimize(Touch(*plainRows));
        return Seconds(t);
    };
    std::unique_ptr<TMySqlResult> keyedRows;
    auto readKeyed = [&] {
        QElapsedTimer t;
        t.start();
        keyedRows = b.Session().query(keyedSql);
        benchmark::DoNotOptimize(Touch(*keyedRows));
        return Seconds(t);
    };
    readModel();
    readPlain();
    readKeyed();
    if (ResultIds(*keyedRows, last) != ResultIds(*plainRows))
        throw std::runtime_error("the key-based statement reads other rows than the plain one");
    std::array<double, 3> seconds{};
    const std::array<std::function<double()>, 3> sides{readModel, readPlain, readKeyed};
    int turn = 0;
    bool sameRows = true;
    for (auto _ : state) {
        // Each side goes first in turn, so that none always finds the
        // others' pages in the caches.
        for (int s = 0; s < 3; ++s) {
            const int side = (turn + s) % 3;
            const double took = sides[side]();
            seconds[side] += took;
            if (side == 0)
                state.SetIterationTime(took);
        }
        turn = (turn + 1) % 3;
        if (model.RecordCount() == 0 || LoadedIds(model) != ResultIds(*plainRows))
            sameRows = false;
    }
    if (!sameRows)
        failed = true;
    const double n = double(state.iterations());
    const double perModel = seconds[0] / n;
    if (which == cFirst)
        firstPageSeconds = perModel;
    if (first)
        listFirstSeconds = perModel;
    state.counters["rows"] = rows;
    state.counters["page"] = model.PageNumber();
    state.counters["anchors"] = model.PagedKeys()->KnownPageAnchors();
    state.counters["same_rows"] = sameRows ? 1 : 0;
    state.counters["model_ms"] = 1000 * perModel;
    state.counters["plain_ms"] = 1000 * seconds[1] / n;
    state.counters["keyed_ms"] = 1000 * seconds[2] / n;
    state.counters["model_vs_plain"] = seconds[0] / seconds[1];
    state.counters["model_vs_keyed"] = seconds[0] / seconds[2];
    if (firstPageSeconds > 0)
        state.counters["page_vs_first"] = perModel / firstPageSeconds;
    if (listFirstSeconds > 0)
        state.counters["page_vs_list_first"] = perModel / listFirstSeconds;
}

void CountVsBare(benchmark::State& state)
{
    Bench& b = bench();
    const bool grouped = state.range(0) == 1;
    TModelGetDataCustomer model(&b.ci);
    SetUpList(model, grouped);
    QString bare = QString::fromUtf8("SELECT COUNT(*) FROM " + b.shop.prefix() + "customer");
    if (grouped)
        bare += QStringLiteral(" WHERE customer_group_id IN (%1)").arg(b.group);
    int count = -1;
    QString bareCount;
    auto readModel = [&] {
        QElapsedTimer t;
        t.start();
        count = model.AllPagesRecordCount();
        return Seconds(t);
    };
    auto readBare = [&] {
        QElapsedTimer t;
        t.start();
        bareCount = b.Session().query(bare)->text(0, 0);
        return Seconds(t);
    };
    const TAlternatedSeconds seconds = RunAlternated(state, readModel, readBare, [&] {
        if (QString::number(count) != bareCount)
            throw std::runtime_error("the counts differ");
    });
    const double modelSeconds = seconds.measured;
    const double bareSeconds = seconds.peer;
    const double n = double(state.iterations());
    state.counters["count_ms"] = 1000 * modelSeconds / n;
    state.counters["bare_count_ms"] = 1000 * bareSeconds / n;
    state.counters["count_vs_bare"] = modelSeconds / bareSeconds;
}

enum TBeside { bAnchorsById, bAnchorsByName };

// What the counter reads after the count on its own session when the list's
// page is deep: the anchors, in id order or by the last name.
void ReadsBesideCount(benchmark::State& state)
{
    Bench& b = bench();
    const bool byName = static_cast<TBeside>(state.range(0)) == bAnchorsByName;
    // A model of its own each time: one keeps its anchors while the count
    // stays the same.
    auto makeModel = [&] {
        auto model = std::make_unique<TModelGetDataCustomer>(&b.ci);
        SetUpList(*model, false);
        model->SetOrderByField(byName ? QStringLiteral("lastname") : QStringLiteral("customer_id"));
        model->SetPageNumber(int(kCustomers / kRowsPerPage / 2));
        return model;
    };
    const QString bare = QString::fromUtf8("SELECT COUNT(*) FROM " + b.shop.prefix() + "customer");
    double count = 0, all = 0, bareCount = 0;
    int anchors = 0;
    for (auto _ : state) {
        const auto model = makeModel();
        const TBesideCount read = ReadBesideCount(*model);
        count += read.count;
        all += read.all;
        state.SetIterationTime(read.all);
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(Touch(*b.Session().query(bare)));
        bareCount += Seconds(t);
        anchors = model->PagedKeys()->KnownPageAnchors();
        if (anchors == 0)
            throw std::runtime_error("no anchors were read beside the count");
    }
    const double n = double(state.iterations());
    state.counters["anchors"] = anchors;
    state.counters["count_ms"] = 1000 * count / n;
    state.counters["beside_ms"] = 1000 * all / n;
    state.counters["bare_count_ms"] = 1000 * bareCount / n;
    state.counters["beside_vs_count"] = all / bareCount;
}

void BM_ReadsBesideCount(benchmark::State& state)
{
    Guarded(ReadsBesideCount, state, failed);
}

void BM_PageVsBare(benchmark::State& state)
{
    Guarded(PageVsBare, state, failed);
}

void BM_CountVsBare(benchmark::State& state)
{
    Guarded(CountVsBare, state, failed);
}

// 0/1/2 first/middle/last page in id order, 3/4/5 the same by the last name,
// 6/7 first/last page of the customers of the selected group.
BENCHMARK(BM_PageVsBare)
    ->DenseRange(cFirst, cGroupLast)
    ->ArgName("case")
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);
// 0 every customer, 1 the selected group.
BENCHMARK(BM_CountVsBare)
    ->DenseRange(0, 1)
    ->ArgName("group")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// 0 anchors in id order, 1 by the last name.
BENCHMARK(BM_ReadsBesideCount)
    ->DenseRange(bAnchorsById, bAnchorsByName)
    ->ArgName("reads")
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
    return RunShopBenchmarks("bench_customerlist", argc, argv, failed);
}
