// The PDF export of "Product List (Sample Report)" (every product of the
// shop, one row each) on generated shops of 10k and 100k products, against
// the bare SELECT of the report's rows on the same session in the same run.
//
// BM_ProductListPdf/<products>: each iteration exports the report once
// (its query opened again, laid out, drawn into the PDF file) and runs the
// bare statement once, the two taking turns going first; each side ran
// once untimed before (cold caches). Counters: "pdf_ms" and "bare_ms" per
// run, "pdf_vs_bare", "pages", "peak_over_start_MB" (the resident memory the
// export added at its peak), "bare_peak_MB" (the same for the bare rows
// alone, which the report's dataset holds too). After the 100k run: "time_vs_10k" (the goal:
// within 11x, linear growth) and "memory_vs_10k" (the goal: within 2x).
//
// The shops take a while to generate: with TB_BENCH_KEEP_SHOPS=1 they stay
// on the server for the next run.
#include "Alternate.h"
#include "ModelBenchShop.h"
#include "ProcessMemory.h"
#include "ShopBenchMain.h"

#include "platform/mysql/MySqlResult.h"
#include "sqltools/CustomReport.h"
#include "sqltools/CustomReportSql.h"
#include "sqltools/CustomReportsFolder.h"
#include "sqltools/ReportMacros.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <map>
#include <memory>
#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

const QString& ReportNameOfReportsBench()
{
    static const QString name = QStringLiteral("Product List (Sample Report)");
    return name;
}

struct ReportsBenchShop : ModelBenchShop {
    explicit ReportsBenchShop(qint64 AProducts)
        : ModelBenchShop(AProducts, 42, BenchPath::StoreConnection, ShopReuse::WhenAsked)
    {
        if (!ExtractCustomReports(reports.path(), BuiltInCustomReportsArchive()))
            throw std::runtime_error("the built-in reports were not unpacked");
        root = reports.path() + QStringLiteral("/Custom_Reports/");
    }
    QTemporaryDir reports;
    QString root;
};

ReportsBenchShop& ShopOfReportsBench(qint64 AProducts)
{
    static std::map<qint64, std::unique_ptr<ReportsBenchShop>> shops;
    auto& shop = shops[AProducts];
    if (!shop)
        shop = std::make_unique<ReportsBenchShop>(AProducts);
    return *shop;
}

struct TRunOfReportsBench {
    double seconds = 0;
    double peakMB = 0;
};
std::map<qint64, TRunOfReportsBench> runsOfReportsBench;
bool failed = false;

// The language the generated shop's texts are in.
const QMap<QString, QString>& ValuesOfReportsBench()
{
    static const QMap<QString, QString> values{
        {QStringLiteral("/*CURRENT_LANGUAGE_ID*/"), QStringLiteral("1")}};
    return values;
}

void ProductListPdf(benchmark::State& state)
{
    const qint64 products = state.range(0);
    ReportsBenchShop& shop = ShopOfReportsBench(products);
    TCustomReport report;
    report.SetConnection(shop.storeConnection.get());
    report.SetReportsDir(shop.root);
    report.LoadReport(ReportNameOfReportsBench());
    for (auto it = ValuesOfReportsBench().cbegin(); it != ValuesOfReportsBench().cend(); ++it)
        report.AddValueToMap(it.key(), it.value());
    const QString bare = shop.storeConnection->NormalizeSQLTableNames(
        ReplaceReportMacros(report.SQLText(0), ReportMacroList(), ValuesOfReportsBench()));
    const QString file = shop.reports.filePath(QStringLiteral("products.pdf"));
    qsizetype bareRows = 0;
    double peak = 0;
    double barePeak = 0;
    auto exportPdf = [&] {
        const double start = resetPeakMemory();
        QElapsedTimer t;
        t.start();
        if (!report.ExportPDF(file))
            throw std::runtime_error("the export was cancelled");
        const double seconds = Seconds(t);
        peak = std::max(peak, peakMemoryMB() - start);
        return seconds;
    };
    auto readBare = [&] {
        const double start = resetPeakMemory();
        QElapsedTimer t;
        t.start();
        std::unique_ptr<TMySqlResult> rows = shop.Session().query(bare);
        benchmark::DoNotOptimize(Touch(*rows));
        bareRows = rows->rowCount();
        const double seconds = Seconds(t);
        barePeak = std::max(barePeak, peakMemoryMB() - start);
        return seconds;
    };
    exportPdf();
    readBare();
    if (bareRows < products || report.CustomReportSql(0).recordCount() != bareRows)
        throw std::runtime_error("the report's rows differ from the bare statement's");
    const TAlternatedSeconds seconds = RunAlternated(state, exportPdf, readBare);
    const double pdfSeconds = seconds.measured;
    const double bareSeconds = seconds.peer;
    const double n = double(state.iterations());
    state.counters["pdf_ms"] = pdfSeconds / n * 1000;
    state.counters["bare_ms"] = bareSeconds / n * 1000;
    state.counters["pdf_vs_bare"] = bareSeconds > 0 ? pdfSeconds / bareSeconds : 0;
    state.counters["pages"] = report.GeneratedPages();
    state.counters["pdf_MB"] = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
    state.counters["peak_over_start_MB"] = peak;
    // What the rows alone take in memory, for the share of the export.
    state.counters["bare_peak_MB"] = barePeak;
    runsOfReportsBench[products] = {pdfSeconds / n, peak};
    const auto small = runsOfReportsBench.find(10000);
    if (products != 10000 && small != runsOfReportsBench.end() && small->second.seconds > 0) {
        state.counters["time_vs_10k"] = (pdfSeconds / n) / small->second.seconds;
        state.counters["memory_vs_10k"] =
            small->second.peakMB > 0 ? peak / small->second.peakMB : 0;
    }
}

void BM_ProductListPdf(benchmark::State& state)
{
    Guarded(ProductListPdf, state, failed);
}

}  // namespace

BENCHMARK(BM_ProductListPdf)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunShopBenchmarks("bench_reports", argc, argv, tb::failed);
}
