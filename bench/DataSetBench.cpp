// Opening and walking a 100k-product query dataset, against the bare
// Connector/C read of the same rows (store the result, fetch every row,
// touch every field's bytes) and against that read decoding every cell to
// text, as ratios in one run.
#include "BenchShop.h"
#include "ShopBenchMain.h"
#include "db/TbConnection.h"
#include "db/TbQuery.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/mysql/MySqlConnection.h"

#include <benchmark/benchmark.h>
#include <mysql.h>

#include <QtCore/QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

const char* const kSql = "SELECT * FROM oc_product";

// The bare read: the result stored, every row fetched, each field that is
// not NULL handed to the cell step; the sum of what the steps give.
template <typename Cell> qint64 bareWalk(tb::TMySqlConnection& c, Cell ACell)
{
    st_mysql* m = c.handle();
    if (mysql_real_query(m, kSql, static_cast<unsigned long>(std::strlen(kSql))) != 0)
        throw std::runtime_error(mysql_error(m));
    MYSQL_RES* res = mysql_store_result(m);
    if (!res)
        throw std::runtime_error(mysql_error(m));
    const unsigned fields = mysql_num_fields(res);
    qint64 sum = 0;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        for (unsigned i = 0; i < fields; ++i)
            if (row[i])
                sum += ACell(row[i], lengths[i]);
    }
    mysql_free_result(res);
    return sum;
}

// Every field's bytes.
qint64 bareRead(tb::TMySqlConnection& c)
{
    return bareWalk(c, [](const char*, unsigned long length) { return qint64(length); });
}

// The bare read plus the UTF-16 text every shown cell needs: the floor of
// any read that hands out texts.
qint64 bareTextRead(tb::TMySqlConnection& c)
{
    return bareWalk(c, [](const char* text, unsigned long length) {
        return qint64(QString::fromUtf8(text, static_cast<qsizetype>(length)).size());
    });
}

// The dataset: opened, walked with the cursor, every field read as text
// (the conversion a grid or an export does).
qint64 dataSetRead(tb::TTbConnection& c)
{
    tb::TTbQuery q(&c);
    q.Open(QString::fromLatin1(kSql));
    qint64 chars = 0;
    const int fields = q.fieldCount();
    for (q.first(); !q.eof(); q.next())
        for (int i = 0; i < fields; ++i)
            chars += q.field(i).asString().size();
    return chars;
}

// The grid's way: the item model asks for the cells of each page of rows.
qint64 modelRead(tb::TTbConnection& c)
{
    tb::TTbQuery q(&c);
    q.Open(QString::fromLatin1(kSql));
    tb::TDataSetModel model(&q);
    qint64 chars = 0;
    const int rows = model.rowCount(), columns = model.columnCount();
    for (int r = 0; r < rows; ++r)
        for (int col = 0; col < columns; ++col)
            chars += model.data(model.index(r, col)).toString().size();
    return chars;
}

bool failed = false;

void BM_DataSetVsBareRead(benchmark::State& state)
{
    for (auto _ : state) {
        try {
            const BenchShop generated(state.range(0), 42);
            // The query runs on a store connection (no profile), the bare
            // read on that connection's own session.
            tb::TTbConnection c;
            c.ConnectOptions() = serverOptions(generated.shop.name());
            c.Connect();

            bareRead(c.Connection());  // warm the server's caches for both
            QElapsedTimer t;
            t.start();
            benchmark::DoNotOptimize(bareRead(c.Connection()));
            const double bare = static_cast<double>(t.nsecsElapsed()) / 1e9;
            t.restart();
            benchmark::DoNotOptimize(bareTextRead(c.Connection()));
            const double bareText = static_cast<double>(t.nsecsElapsed()) / 1e9;
            t.restart();
            benchmark::DoNotOptimize(dataSetRead(c));
            const double dataset = static_cast<double>(t.nsecsElapsed()) / 1e9;
            t.restart();
            benchmark::DoNotOptimize(modelRead(c));
            const double model = static_cast<double>(t.nsecsElapsed()) / 1e9;
            state.SetIterationTime(dataset);
            state.counters["bare_s"] = bare;
            state.counters["dataset_s"] = dataset;
            state.counters["model_s"] = model;
            state.counters["bare_text_s"] = bareText;
            state.counters["dataset_vs_bare"] = dataset / bare;
            state.counters["dataset_vs_bare_text"] = dataset / bareText;
            state.counters["model_vs_bare"] = model / bare;
        } catch (const std::exception& e) {
            failed = true;
            state.SkipWithError(e.what());
            break;
        }
    }
}

BENCHMARK(BM_DataSetVsBareRead)
    ->Arg(100000)
    ->ArgName("products")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    return RunShopBenchmarks("bench_dataset", argc, argv, failed);
}
