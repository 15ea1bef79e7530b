// The grid of an entity list over the product window's read model
// (TModelGetDataProduct) of a 1M-product shop, every row shown (the page
// size "ALL"): opening the list (its count and first block), scrolling to
// the middle and jumping to the last row, each against the bare statements
// of the same rows (the plain SELECT limited to the block, an OFFSET walk)
// run on the same session in the same run; the counters are the ratios. The memory the
// process gains while the list is opened and scrolled end to end is measured
// over 100k rows and over 1M rows of the same shop: it must stay flat,
// since the grid keeps only a bounded cache of blocks. Beside the time
// ratios stand the peak and the steady memory the grid adds against the
// bare statements' peak, and the peak memory of an export of 10k and of
// 100k rows (CSV and XLSX), which must be about the same.
#include "ModelBenchShop.h"
#include "ShopBenchMain.h"
#include "WindowBenchHost.h"

#include "db/SelectSQLBuilder.h"
#include "shopmodel/ModelGetDataProduct.h"
#include "ui/GridExport.h"
#include "ui/SharedDisplayerBaseGrid.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

// The product window's read model, optionally kept to the first AUpTo ids.
class ProductList : public TModelGetDataProduct {
public:
    explicit ProductList(QObject* AOwner) : TModelGetDataProduct(AOwner) { }
    static inline int UpTo = 0;

protected:
    void AddFilterConditions(TSelectSQLBuilder& ABuilder) override
    {
        TModelGetDataProduct::AddFilterConditions(ABuilder);
        if (UpTo > 0)
            ABuilder.AddWhereCondition(
                ABuilder.mtf(GetIdFieldName()) + QStringLiteral(" <= ") + QString::number(UpTo));
    }
};

class ProductDisplayer : public TOCDisplayerBaseGrid<ProductList> {
public:
    using TOCDisplayerBaseGrid::TOCDisplayerBaseGrid;
    QString ClassName() const override { return QStringLiteral("TBenchProductDisplayer"); }

protected:
    void InitializeColumns() override
    {
        TOCDisplayerBaseGrid::InitializeColumns();
        const TOCConnectionInfo& shop = ModelGetData().ci();
        const int flags = cfReadOnly | cfVisible | cfSearchable;
        AddFieldColumn(EditPropertiesClass<TTbIdEditProperties>(), shop.fnProduct_ProductId(),
            shop.tnProduct(), flags);
        AddFieldColumn(nullptr, shop.fnProduct_Model(), shop.tnProduct(), flags);
        AddFieldColumn(
            nullptr, shop.fnProductDescription_Name(), shop.tnProductDescription(), flags);
        AddFieldColumn(EditPropertiesClass<TTbPriceEditProperties>(), shop.fnProduct_Price(),
            shop.tnProduct(), flags);
        AddFieldColumn(nullptr, shop.fnProduct_Quantity(), shop.tnProduct(), flags);
        AddFieldColumn(nullptr, shop.fnProduct_Status(), shop.tnProduct(), flags);
    }
};

// The fixture shop on the program's own path, filled with 1M more products
// (a row in product and in product_description each, ids after the
// fixture's) straight on the server: the list reads nothing else.
struct Bench : ModelBenchShop {
    Bench() : ModelBenchShop(0, 42, BenchPath::StoreConnection)
    {
        SqlLink& link = shop.link();
        const QByteArray p = shop.prefix();
        link.exec("SET SESSION sql_mode = ''");
        const MillionNumbers digits(link);
        const QByteArray numbers = MillionNumbers::select();
        link.exec("INSERT INTO " + p
            + "product (product_id, model, quantity, price, status, date_added,"
              " date_modified, stock_status_id, tax_class_id) SELECT "
            + QByteArray::number(kFirstId)
            + " + n,"
              " CONCAT('BM-', n), n % 100, (n % 10000) / 10, 1, NOW(), NOW(), 7, 9 FROM ("
            + numbers + ") s");
        link.exec("INSERT INTO " + p + "product_description (product_id, language_id, name) SELECT "
            + QByteArray::number(kFirstId) + " + n, 1, CONCAT('Bench product ', n) FROM (" + numbers
            + ") s");
    }
    static constexpr qint64 kFirstId = 100000;
};

Bench& bench()
{
    static Bench b;
    return b;
}

qint64 RssKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLongLong() * 4 : 0;
}

// The peak resident size since the last reset (VmHWM), and its reset.
qint64 PeakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

void ResetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Shows the rows from ATop as a user sees them: the view paints, asks for its
// blocks, the event loop serves the asks.
void ShowRowsAt(TTbGridDBTableView& view, int ATop, bool ABottom = false)
{
    QApplication::processEvents();  // the window is laid out and the view has its size
    if (ABottom)
        view.scrollToBottom();
    else
        view.SetTopRowIndex(ATop);
    QApplication::processEvents();
    view.viewport()->repaint();
    view.gridModel().fetchPendingNow();
    const int top = view.TopRowIndex();
    if (!view.gridModel().isRowLoaded(top))
        throw std::runtime_error("the rows in view were not read");
}

bool failed = false;

// The bare statement of a window of the same list: the plain SELECT of
// the model's rows limited to it (an OFFSET walk of the joined rows).
QString WindowSql(ProductList& model, int AOffset, int ABlock)
{
    model.SetRowsPerPage(ABlock);
    model.SetPageNumber(AOffset / ABlock + 1);
    const QString sql = model.GetPlainPageSql();
    model.SetRowsPerPage(0);
    model.SetPageNumber(0);
    return sql;
}

void GridVsBare(benchmark::State& state)
{
    Bench& b = bench();
    ProductList::UpTo = 0;
    Host host(b.ci);
    host.show();
    ProductList bare(&host);
    for (const QString& f :
        {b.ci.fnProduct_ProductId(), b.ci.fnProduct_Model(), b.ci.fnProductDescription_Name(),
            b.ci.fnProduct_Price(), b.ci.fnProduct_Quantity(), b.ci.fnProduct_Status()})
        bare.DataFields().Add(f);
    const int block = TSharedDisplayerBaseGrid::kBlockRows;
    const QString countSql = bare.BuildSQL(bstRecordCountSQL);
    const int total = static_cast<int>(b.Session().query(countSql)->text(0, 0).toLongLong());
    const QString firstSql = WindowSql(bare, 0, block);
    const QString middleSql = WindowSql(bare, (total / 2) / block * block, block);
    const QString lastSql = WindowSql(bare, (total - 1) / block * block, block);
    double open = 0, middle = 0, last = 0, bareOpen = 0, bareMiddle = 0, bareLast = 0;
    qint64 gridPeak = 0, gridSteady = 0, barePeak = 0;
    for (auto _ : state) {
        const qint64 before = RssKb();
        ResetPeakRss();
        QElapsedTimer t;
        t.start();
        std::unique_ptr<ProductDisplayer> displayer(
            MakeDisplayer<ProductDisplayer>(&host, &host, QStringLiteral("BenchProducts")));
        displayer->RefreshData();
        TTbGridDBTableView& view = *displayer->TbGrid()->GridView();
        ShowRowsAt(view, 0);
        const double o = Seconds(t);
        if (view.gridModel().rowCount() != total)
            throw std::runtime_error("the list does not show every row");
        t.restart();
        ShowRowsAt(view, total / 2);
        const double m = Seconds(t);
        t.restart();
        ShowRowsAt(view, 0, true);
        const double l = Seconds(t);
        open += o;
        middle += m;
        last += l;
        state.SetIterationTime(o + m + l);
        // Memory: the most the grid held on the way, and what it holds at the end.
        gridPeak = std::max(gridPeak, PeakRssKb() - before);
        gridSteady = std::max(gridSteady, RssKb() - before);
        displayer.reset();
        const qint64 bareBefore = RssKb();
        ResetPeakRss();
        t.restart();
        benchmark::DoNotOptimize(b.Session().query(countSql)->rowCount());
        benchmark::DoNotOptimize(Touch(*b.Session().query(firstSql)));
        bareOpen += Seconds(t);
        t.restart();
        benchmark::DoNotOptimize(Touch(*b.Session().query(middleSql)));
        bareMiddle += Seconds(t);
        t.restart();
        benchmark::DoNotOptimize(Touch(*b.Session().query(lastSql)));
        bareLast += Seconds(t);
        barePeak = std::max(barePeak, PeakRssKb() - bareBefore);
    }
    const double n = double(state.iterations());
    state.counters["open_ms"] = 1000 * open / n;
    state.counters["open_vs_bare"] = open / bareOpen;
    state.counters["middle_ms"] = 1000 * middle / n;
    state.counters["middle_vs_bare"] = middle / bareMiddle;
    state.counters["last_ms"] = 1000 * last / n;
    state.counters["last_vs_bare"] = last / bareLast;
    state.counters["rows"] = total;
    state.counters["grid_peak_kb"] = double(gridPeak);
    state.counters["grid_steady_kb"] = double(gridSteady);
    state.counters["bare_peak_kb"] = double(barePeak);
}

// The memory gained while a list of AUpTo rows (0: all) is opened and
// scrolled through in kJumps jumps (each a deep window of the list, seconds
// at the end of a million rows), every row kind of the list touched.
constexpr int kJumps = 40;
// The product list of AUpTo rows (0: all) open in a window, its first rows shown.
struct OpenList {
    explicit OpenList(int AUpTo) : host(bench().ci)
    {
        ProductList::UpTo = AUpTo;
        host.show();
        displayer.reset(
            MakeDisplayer<ProductDisplayer>(&host, &host, QStringLiteral("BenchProducts")));
        displayer->RefreshData();
        ShowRowsAt(view(), 0);
    }
    ~OpenList() { ProductList::UpTo = 0; }
    TTbGridDBTableView& view() const { return *displayer->TbGrid()->GridView(); }

    Host host;
    std::unique_ptr<ProductDisplayer> displayer;
};

qint64 ScrollGrowthKb(int AUpTo)
{
    const OpenList list(AUpTo);
    TTbGridDBTableView& view = list.view();
    const qint64 before = RssKb();
    const int rows = view.gridModel().rowCount();
    for (int i = 0; i < kJumps; ++i)
        ShowRowsAt(view, int(qint64(rows - 1) * i / (kJumps - 1)));
    ShowRowsAt(view, 0, true);
    return RssKb() - before;
}

// The peak memory an export of a list of AUpTo rows adds (CSV, then XLSX),
// and the time it takes.
qint64 ExportPeakKb(int AUpTo, double& ASeconds)
{
    const OpenList list(AUpTo);
    TTbGridDBTableView& view = list.view();
    QTemporaryDir dir;
    const qint64 before = RssKb();
    ResetPeakRss();
    QElapsedTimer t;
    t.start();
    ExportGridView(view, dir.filePath(QStringLiteral("products")), TGridExportFormat::Csv);
    ExportGridView(view, dir.filePath(QStringLiteral("products")), TGridExportFormat::Xlsx);
    ASeconds = Seconds(t);
    return PeakRssKb() - before;
}

void MemoryFlat(benchmark::State& state)
{
    qint64 small = 0, large = 0, export10k = 0, export100k = 0;
    double seconds10k = 0, seconds100k = 0;
    for (auto _ : state) {
        small = ScrollGrowthKb(int(Bench::kFirstId + 100000));
        large = ScrollGrowthKb(0);
        export10k = ExportPeakKb(int(Bench::kFirstId + 10000), seconds10k);
        export100k = ExportPeakKb(int(Bench::kFirstId + 100000), seconds100k);
        state.SetIterationTime(seconds10k + seconds100k);
    }
    state.counters["rss_growth_100k_kb"] = double(small);
    state.counters["rss_growth_1m_kb"] = double(large);
    // An export of ten times the rows should need about the same memory.
    state.counters["export_peak_10k_kb"] = double(export10k);
    state.counters["export_peak_100k_kb"] = double(export100k);
    state.counters["export_100k_vs_10k_time"] = seconds10k > 0 ? seconds100k / seconds10k : 0;
    state.counters["rss_kb"] = double(RssKb());
}

void BM_GridVsBare(benchmark::State& state)
{
    Guarded(GridVsBare, state, failed);
}

void BM_MemoryFlat(benchmark::State& state)
{
    Guarded(MemoryFlat, state, failed);
}

BENCHMARK(BM_GridVsBare)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryFlat)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunShopBenchmarks("bench_grid", argc, argv, failed);
}
