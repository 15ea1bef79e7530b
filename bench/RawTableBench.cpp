// The raw table editor opening a table of 1M rows: from the opening (the
// columns, the key) to the first screen of rows painted in the tab's grid
// (and, as a counter of its own, on to the exact row count shown, which is
// taken after the first screen), against the bare Connector/C read of
// the same first page (SELECT * FROM t LIMIT 0, <rows of a screen>), for a
// table with a primary key and for one without any key, the two sides
// taking turns. The counter "ratio" is the tab over the bare read. The
// memory the tab adds is measured when it opens and scrolls a table of
// 100k and one of 1M rows: it stays flat, since rows are read in blocks.
#include "Alternate.h"
#include "ProcessMemory.h"
#include "ShopBenchMain.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "platform/mysql/MySqlConnection.h"
#include "sqltools/ui/RawTableFrame.h"

#include <benchmark/benchmark.h>
#include <mysql.h>

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

bool failed = false;

// A database with keyed and keyless tables of 100k and 1M rows.
struct RawBench {
    RawBench()
    {
        SqlLink& link = db.link();
        for (const char* size : {"100000", "1000000"}) {
            const QByteArray n(size);
            link.exec("CREATE TABLE keyed_" + n
                + " (id INT PRIMARY KEY, name VARCHAR(64), price DECIMAL(15,4), note TEXT)");
            link.exec("INSERT INTO keyed_" + n
                + " SELECT seq, CONCAT('Row ', seq), seq / 7, "
                  "IF(seq % 3 = 0, NULL, 'a note') FROM seq_1_to_"
                + n);
            link.exec("CREATE TABLE plain_" + n
                + " (id INT, name VARCHAR(64), price DECIMAL(15,4), note TEXT)");
            link.exec("INSERT INTO plain_" + n + " SELECT * FROM keyed_" + n);
        }
        link.exec("CREATE TABLE empty_keyed LIKE keyed_1000000");
        ServerLogin login = ServerLogin::fromTestEnvironment();
        TMySqlConnectOptions options;
        options.unixSocket = login.socket;
        if (login.socket.isEmpty()) {
            options.host = login.host;
            options.port = static_cast<unsigned>(login.port);
        }
        options.user = login.user;
        options.password = login.password;
        options.database = QString::fromLatin1(db.name());
        connection.connect(options);
    }
    ScratchDatabase db;
    TMySqlConnection connection;
};

RawBench& bench()
{
    static RawBench b;
    return b;
}

// The seconds from the opening to the first screen painted, and on to the
// exact row count shown (it runs after the first screen).
struct TRawOpenSeconds {
    double firstScreen = 0;
    double counted = 0;
};

TRawOpenSeconds OpenTabTimes(TRawTableFrame& AFrame, const QString& ATable)
{
    QElapsedTimer t;
    t.start();
    AFrame.FillColumns(ATable, true);
    TTbGridDBTableView& view = *AFrame.TableGridDBTableView1();
    view.viewport()->repaint();
    // Rows the first paint found missing are read, and the screen painted again.
    const int lastShown = std::max(0, view.rowAt(view.viewport()->height() - 1));
    if (!view.gridModel().isRowLoaded(0) || !view.gridModel().isRowLoaded(lastShown)) {
        view.gridModel().fetchPendingNow();
        view.viewport()->repaint();
    }
    TRawOpenSeconds seconds;
    seconds.firstScreen = Seconds(t);
    if (!view.gridModel().isRowLoaded(0))
        throw std::runtime_error("the first screen was not read");
    while (AFrame.TotalRowsLabel()->text().isEmpty() && Seconds(t) < 60)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    seconds.counted = Seconds(t);
    if (AFrame.TotalRowsLabel()->text().isEmpty())
        throw std::runtime_error("the row count was not shown");
    return seconds;
}

// The bare read of the same first page.
double BarePage(TMySqlConnection& AConnection, const QString& ATable, int ARows)
{
    const QByteArray sql =
        "SELECT * FROM " + ATable.toLatin1() + " LIMIT 0, " + QByteArray::number(ARows);
    QElapsedTimer t;
    t.start();
    st_mysql* m = AConnection.handle();
    if (mysql_real_query(m, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        throw std::runtime_error(mysql_error(m));
    MYSQL_RES* res = mysql_store_result(m);
    if (!res)
        throw std::runtime_error(mysql_error(m));
    qint64 bytes = 0;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        for (unsigned i = 0; i < mysql_num_fields(res); ++i)
            bytes += row[i] ? static_cast<qint64>(lengths[i]) : 0;
    }
    mysql_free_result(res);
    benchmark::DoNotOptimize(bytes);
    return Seconds(t);
}

void OpenVsBare(benchmark::State& state)
{
    RawBench& b = bench();
    const QString table = QLatin1String(state.range(0) ? "keyed_1000000" : "plain_1000000");
    QWidget host;
    host.resize(1100, 700);
    auto* frame = new TRawTableFrame(b.connection, QStringLiteral("RawTableFrame_") + table, &host);
    frame->resize(host.size());
    host.show();
    QApplication::processEvents();
    const int rows = std::max(1, frame->TableGridDBTableView1()->viewport()->height() / 20);
    double counted = 0;
    const TAlternatedSeconds total = RunAlternated(
        state,
        [&] {
            const TRawOpenSeconds seconds = OpenTabTimes(*frame, table);
            counted += seconds.counted;
            return seconds.firstScreen;
        },
        [&] { return BarePage(b.connection, table, rows); }, [] {});
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ratio"] = total.peer > 0 ? total.measured / total.peer : 0;
    state.counters["bare_ms"] = total.peer * 1000 / iterations;
    // Up to the exact count shown, over the bare page: what the count costs.
    state.counters["counted_ratio"] = total.peer > 0 ? counted / total.peer : 0;
    state.counters["counted_ms"] = counted * 1000 / iterations;
}

// The floor: the tab opening an empty table of the same columns, to its
// first paint (the grid without a cell), against the bare read of the first
// page of the 1M-row table. When this alone is far above 3x, no faster cell
// painting brings the first screen there.
void EmptyVsBare(benchmark::State& state)
{
    RawBench& b = bench();
    QWidget host;
    host.resize(1100, 700);
    auto* frame =
        new TRawTableFrame(b.connection, QStringLiteral("RawTableFrame_empty_keyed"), &host);
    frame->resize(host.size());
    host.show();
    QApplication::processEvents();
    const int rows = std::max(1, frame->TableGridDBTableView1()->viewport()->height() / 20);
    const TAlternatedSeconds total = RunAlternated(
        state,
        [&] {
            QElapsedTimer t;
            t.start();
            frame->FillColumns(QStringLiteral("empty_keyed"), true);
            TTbGridDBTableView& view = *frame->TableGridDBTableView1();
            view.viewport()->repaint();
            const double seconds = Seconds(t);
            if (view.gridModel().rowCount() != 0 || view.ColumnCount() != 4)
                throw std::runtime_error("not the empty table of four columns");
            // The count, after the clock.
            while (frame->TotalRowsLabel()->text().isEmpty() && Seconds(t) < 5)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            return seconds;
        },
        [&] { return BarePage(b.connection, QStringLiteral("keyed_1000000"), rows); }, [] {});
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ratio"] = total.peer > 0 ? total.measured / total.peer : 0;
    state.counters["bare_ms"] = total.peer * 1000 / iterations;
}

void MemoryOverRows(benchmark::State& state)
{
    RawBench& b = bench();
    const QString table = QStringLiteral("keyed_%1").arg(state.range(0));
    for (auto _ : state) {
        const double before = resetPeakMemory();
        QWidget host;
        host.resize(1100, 700);
        auto* frame =
            new TRawTableFrame(b.connection, QStringLiteral("RawTableFrame_") + table, &host);
        frame->resize(host.size());
        host.show();
        OpenTabTimes(*frame, table);
        TTbGridDBTableView& view = *frame->TableGridDBTableView1();
        // Through the whole table, block by block, as a scroll to the end does.
        for (int row = 0; row < view.gridModel().rowCount(); row += 5000) {
            view.SetTopRowIndex(row);
            QApplication::processEvents();
            view.gridModel().fetchPendingNow();
        }
        state.counters["peak_mb"] = peakMemoryMB() - before;
    }
}

void BM_RawTableOpen(benchmark::State& state)
{
    Guarded(OpenVsBare, state, failed);
}

void BM_RawTableEmpty(benchmark::State& state)
{
    Guarded(EmptyVsBare, state, failed);
}

void BM_RawTableMemory(benchmark::State& state)
{
    Guarded(MemoryOverRows, state, failed);
}

BENCHMARK(BM_RawTableOpen)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("keyed")
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawTableEmpty)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawTableMemory)
    ->Arg(100000)
    ->Arg(1000000)
    ->ArgName("rows")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunShopBenchmarks("bench_rawtable", argc, argv, failed);
}
