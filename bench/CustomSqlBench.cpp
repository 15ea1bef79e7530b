// The Custom SQL editor running a SELECT of 1M rows: from F9 to the first
// screen of rows painted on its "Results" page, against a bare Connector/C
// client that sends the same statement and reads the same first rows with
// mysql_use_result, the two sides taking turns. The counter "ratio" is the
// editor over the bare client. Both sides let the rest of the rows go after
// the clock stops (the editor's result closed, the bare result freed). The
// memory the editor adds while all rows of a 100k and a 1M SELECT arrive and
// the grid scrolls through them stays flat: the rows go to a spool file.
// The whole arrival of the 1M rows through the event loop, the results page
// shown, is set against the bare client reading every row.
#include "Alternate.h"
#include "ModelBenchShop.h"
#include "ProcessMemory.h"
#include "ServerClients.h"
#include "ShopBenchMain.h"

#include "foundation/UserAccess.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "sqltools/CustomSql.h"
#include "sqltools/CustomSqlManager.h"
#include "sqltools/ui/CustomSqlResultChild.h"
#include "sqltools/ui/FrameCustomSqlEditor.h"

#include <benchmark/benchmark.h>
#include <mysql.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEvent>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

bool failed = false;

class AllRightsOfCustomSqlBench final : public IUserAccessService {
public:
    bool AccessGranted(int) override { return true; }
    bool LoggedIn() override { return true; }
};

// Tables of 100k and 1M rows, the program's store connection on them and a
// bare client session.
struct CustomSqlBench {
    CustomSqlBench()
    {
        SqlLink& link = db.link();
        for (const char* size : {"100000", "1000000"}) {
            const QByteArray n(size);
            link.exec("CREATE TABLE rows_" + n
                + " (id INT PRIMARY KEY, name VARCHAR(64), price DECIMAL(15,4), note TEXT)");
            link.exec("INSERT INTO rows_" + n
                + " SELECT seq, CONCAT('Row ', seq), seq / 7, "
                  "IF(seq % 3 = 0, NULL, 'a note') FROM seq_1_to_"
                + n);
        }
        settings = TCustomManagerSettings::Create<TManagerSettings>();
        profile = settings->AddConfigItem(QStringLiteral("Bench"));
        SetBenchProfileLogin(*profile, QString::fromLatin1(db.name()));
        store =
            ConnectionController().CreateStoreDBConnection(QStringLiteral("Bench"), settings.get());
        store->Connect();
        bare.connect(serverOptions(db.name()));
        SetUserAccessService(std::make_shared<AllRightsOfCustomSqlBench>());
        SetCustomSqlManager(std::make_unique<TCustomSqlManagerOpenCart>(folder.path()));
        relations.Add(csrSimple, QStringLiteral("Simple"));
    }
    ScratchDatabase db;
    std::unique_ptr<TManagerSettings> settings;
    TConfigItem* profile = nullptr;
    std::unique_ptr<TTbConnection> store;
    TMySqlConnection bare;
    QTemporaryDir folder;
    TCustomSqlRelationInfoList relations;
};

CustomSqlBench& bench()
{
    static CustomSqlBench b;
    return b;
}

// The editor frame in a window of a usual size, on a query of its own.
struct EditorOfCustomSqlBench {
    explicit EditorOfCustomSqlBench(const QString& ASql)
        : sql(QStringLiteral("bench"), QString(), &bench().relations)
    {
        sql.SetConnection(bench().store.get());
        sql.SetSql(ASql);
        host.resize(1100, 700);
        auto* layout = new QVBoxLayout(&host);
        frame = new TFrameCustomSqlEditor(&host);
        layout->addWidget(frame);
        host.show();
        frame->Edit(&sql);
        QApplication::processEvents();
    }
    TTbGridDBTableView& view() { return *frame->ResultFrame()->Grid()->GridView(); }
    QWidget host;
    TCustomSqlOpenCart sql;
    TFrameCustomSqlEditor* frame = nullptr;
};

// F9 to the first screen of rows painted; the rows of a screen.
double FirstScreenOfCustomSqlBench(EditorOfCustomSqlBench& AEditor, int& ARows)
{
    QElapsedTimer t;
    t.start();
    AEditor.frame->ExecuteSql(false);
    if (AEditor.frame->Pages()->currentIndex() != 1)
        throw std::runtime_error("the SELECT did not show its rows");
    TTbGridDBTableView& view = AEditor.view();
    view.viewport()->repaint();
    const int lastShown = std::max(0, view.rowAt(view.viewport()->height() - 1));
    if (!view.gridModel().isRowLoaded(0) || !view.gridModel().isRowLoaded(lastShown)) {
        view.gridModel().fetchPendingNow();
        view.viewport()->repaint();
    }
    const double seconds = Seconds(t);
    if (!view.gridModel().isRowLoaded(lastShown))
        throw std::runtime_error("the first screen was not read");
    ARows = lastShown + 1;
    return seconds;
}

// The bare client: the statement, then the first rows with mysql_use_result.
double BareFirstRowsOfCustomSqlBench(
    TMySqlConnection& AConnection, const QByteArray& ASql, int ARows)
{
    QElapsedTimer t;
    t.start();
    st_mysql* m = AConnection.handle();
    if (mysql_real_query(m, ASql.constData(), static_cast<unsigned long>(ASql.size())) != 0)
        throw std::runtime_error(mysql_error(m));
    MYSQL_RES* res = mysql_use_result(m);
    if (!res)
        throw std::runtime_error(mysql_error(m));
    qint64 bytes = 0;
    for (int row = 0; row < ARows; ++row) {
        MYSQL_ROW cells = mysql_fetch_row(res);
        if (!cells)
            break;
        const unsigned long* lengths = mysql_fetch_lengths(res);
        for (unsigned i = 0; i < mysql_num_fields(res); ++i)
            bytes += cells[i] ? static_cast<qint64>(lengths[i]) : 0;
    }
    const double seconds = Seconds(t);
    benchmark::DoNotOptimize(bytes);
    // The rest of the rows go after the clock, as the editor's do.
    mysql_free_result(res);
    return seconds;
}

void FirstScreenVsBare(benchmark::State& state)
{
    CustomSqlBench& b = bench();
    const QByteArray select = "SELECT * FROM rows_1000000";
    EditorOfCustomSqlBench editor(QString::fromLatin1(select));
    if (const int first = qEnvironmentVariableIntValue("TB_BENCH_FIRST_ROWS"))
        editor.sql.SetFirstRows(first);
    int rows = 40;
    const TAlternatedSeconds total = RunAlternated(
        state,
        [&] {
            const double seconds = FirstScreenOfCustomSqlBench(editor, rows);
            editor.sql.CloseResult();
            editor.frame->ShowPage(0);
            return seconds;
        },
        [&] { return BareFirstRowsOfCustomSqlBench(b.bare, select, rows); });
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ratio"] = total.peer > 0 ? total.measured / total.peer : 0;
    state.counters["bare_ms"] = total.peer * 1000 / iterations;
    state.counters["screen_rows"] = rows;
}

// The floor: F9 on a SELECT of the same columns and no rows, to the
// "Results" page painted (its grid without a cell), against the bare client
// reading the first screen of rows of the 1M SELECT. When this alone is
// far above 3x, no faster cell painting brings the first screen there.
void EmptyResultVsBare(benchmark::State& state)
{
    CustomSqlBench& b = bench();
    const QByteArray select = "SELECT * FROM rows_1000000";
    EditorOfCustomSqlBench editor(QStringLiteral("SELECT * FROM rows_1000000 WHERE id < 0"));
    const int rows = 27;
    const TAlternatedSeconds total = RunAlternated(
        state,
        [&] {
            QElapsedTimer t;
            t.start();
            editor.frame->ExecuteSql(false);
            if (editor.frame->Pages()->currentIndex() != 1)
                throw std::runtime_error("the SELECT did not show its result");
            editor.view().viewport()->repaint();
            const double seconds = Seconds(t);
            if (editor.view().gridModel().rowCount() != 0 || editor.view().ColumnCount() != 4)
                throw std::runtime_error("not the empty result of four columns");
            editor.sql.CloseResult();
            editor.frame->ShowPage(0);
            return seconds;
        },
        [&] { return BareFirstRowsOfCustomSqlBench(b.bare, select, rows); });
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ratio"] = total.peer > 0 ? total.measured / total.peer : 0;
    state.counters["bare_ms"] = total.peer * 1000 / iterations;
}

// The bare client: the statement and every row with mysql_use_result.
double BareAllRowsOfCustomSqlBench(TMySqlConnection& AConnection, const QByteArray& ASql)
{
    QElapsedTimer t;
    t.start();
    st_mysql* m = AConnection.handle();
    if (mysql_real_query(m, ASql.constData(), static_cast<unsigned long>(ASql.size())) != 0)
        throw std::runtime_error(mysql_error(m));
    MYSQL_RES* res = mysql_use_result(m);
    if (!res)
        throw std::runtime_error(mysql_error(m));
    qint64 bytes = 0;
    while (MYSQL_ROW cells = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        for (unsigned i = 0; i < mysql_num_fields(res); ++i)
            bytes += cells[i] ? static_cast<qint64>(lengths[i]) : 0;
    }
    mysql_free_result(res);
    benchmark::DoNotOptimize(bytes);
    return Seconds(t);
}

// Counts the paints of a widget.
class PaintsOfCustomSqlBench final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// F9 and the event loop until every row of the 1M SELECT is in the spool,
// the results page shown, against the bare client reading all rows.
void AllRowsVsBare(benchmark::State& state)
{
    CustomSqlBench& b = bench();
    const QByteArray select = "SELECT * FROM rows_1000000";
    EditorOfCustomSqlBench editor(QString::fromLatin1(select));
    PaintsOfCustomSqlBench counter;
    editor.view().viewport()->installEventFilter(&counter);
    int slices = 0;
    const TAlternatedSeconds total = RunAlternated(
        state,
        [&] {
            QElapsedTimer t;
            t.start();
            editor.frame->ExecuteSql(false);
            TCustomSqlResult* result = editor.sql.Result();
            if (!result || editor.frame->Pages()->currentIndex() != 1)
                throw std::runtime_error("the SELECT did not show its rows");
            QObject::connect(result, &TCustomSqlResult::RowsArrived, [&] { ++slices; });
            while (!result->Finished())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const double seconds = Seconds(t);
            if (result->RowCount() != 1000000 || !result->Error().isEmpty())
                throw std::runtime_error("not every row arrived");
            editor.sql.CloseResult();
            editor.frame->ShowPage(0);
            return seconds;
        },
        [&] { return BareAllRowsOfCustomSqlBench(b.bare, select); });
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ratio"] = total.peer > 0 ? total.measured / total.peer : 0;
    state.counters["bare_ms"] = total.peer * 1000 / iterations;
    state.counters["slices"] = slices / iterations;
    state.counters["grid_paints"] = counter.paints / iterations;
}

void MemoryOverRows(benchmark::State& state)
{
    const QString select = QStringLiteral("SELECT * FROM rows_%1").arg(state.range(0));
    // What the first window of the process makes once (fonts, styles) is not the rows'.
    static const bool warm = [] {
        EditorOfCustomSqlBench editor(QStringLiteral("SELECT * FROM rows_100000 LIMIT 100"));
        int rows = 0;
        FirstScreenOfCustomSqlBench(editor, rows);
        editor.sql.CloseResult();
        return true;
    }();
    (void)warm;
    for (auto _ : state) {
        const double before = resetPeakMemory();
        EditorOfCustomSqlBench editor(select);
        int rows = 0;
        FirstScreenOfCustomSqlBench(editor, rows);
        TCustomSqlResult* result = editor.sql.Result();
        if (!result)
            throw std::runtime_error("no result");
        result->ReadAll();
        TTbGridDBTableView& view = editor.view();
        view.gridModel().rowCountChanged();
        // Through all rows, block by block, as a scroll to the end does.
        for (int row = 0; row < view.gridModel().rowCount(); row += 5000) {
            view.SetTopRowIndex(row);
            QApplication::processEvents();
            view.gridModel().fetchPendingNow();
        }
        state.counters["rows"] = static_cast<double>(result->RowCount());
        state.counters["peak_mb"] = peakMemoryMB() - before;
        editor.sql.CloseResult();
    }
}

void BM_CustomSqlFirstScreen(benchmark::State& state)
{
    Guarded(FirstScreenVsBare, state, failed);
}

void BM_CustomSqlEmptyResult(benchmark::State& state)
{
    Guarded(EmptyResultVsBare, state, failed);
}

void BM_CustomSqlAllRows(benchmark::State& state)
{
    Guarded(AllRowsVsBare, state, failed);
}

void BM_CustomSqlMemory(benchmark::State& state)
{
    Guarded(MemoryOverRows, state, failed);
}

BENCHMARK(BM_CustomSqlFirstScreen)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomSqlEmptyResult)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomSqlAllRows)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomSqlMemory)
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
    return RunShopBenchmarks("bench_customsql", argc, argv, failed);
}
