// The product export on generated shops of 100k and 1M products (a second
// language copied in, categories, options, attributes): the columns of
// `product` with the name and description of one language written to CSV by
// the product export, against the mariadb client running the one SELECT of
// the same columns and rows with --batch into a file, in the same run. The
// ratio is ours / client: below 1 means faster. Peak memory is the process's
// peak resident set during our export over its size when the export began;
// it stays flat from 100k to 1M, since the export reads portions by key. The
// export of every offered field is measured too (full_ratio, 100k).
#include "ModelBenchShop.h"
#include "ProcessMemory.h"
#include "ServerClients.h"
#include "ShopBenchMain.h"

#include "importexport/products/engine/ModelProductsExport.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <map>
#include <memory>
#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

bool failed = false;

struct ExportShop {
    explicit ExportShop(qint64 AProducts)
        : shop(AProducts, 42, BenchPath::StoreConnection, ShopReuse::WhenAsked)
    {
        TMySqlConnection& c = shop.Session();
        const QString p = QString::fromUtf8(shop.shop.prefix());
        // The second language: a copy of the first one's rows.
        c.execute(QStringLiteral("INSERT IGNORE INTO %1language (language_id, name, code, "
                                 "locale, image, directory, sort_order, status) SELECT 2, "
                                 "'Deutsch', 'de-de', locale, image, directory, 2, 1 FROM "
                                 "%1language WHERE language_id = 1")
                      .arg(p));
        for (const char* table : {"product_description", "category_description"}) {
            const QString t = p + QString::fromLatin1(table);
            c.execute(QStringLiteral("DROP TEMPORARY TABLE IF EXISTS tb_copy"));
            c.execute(QStringLiteral(
                "CREATE TEMPORARY TABLE tb_copy AS SELECT * FROM %1 WHERE language_id = 1")
                          .arg(t));
            c.execute(QStringLiteral("UPDATE tb_copy SET language_id = 2"));
            c.execute(QStringLiteral("INSERT IGNORE INTO %1 SELECT * FROM tb_copy").arg(t));
            c.execute(QStringLiteral("DROP TEMPORARY TABLE tb_copy"));
        }
    }
    ModelBenchShop shop;
    QTemporaryDir dir;
};

ExportShop& exportShop(qint64 AProducts)
{
    static std::map<qint64, std::unique_ptr<ExportShop>> shops;
    auto& s = shops[AProducts];
    if (!s)
        s = std::make_unique<ExportShop>(AProducts);
    return *s;
}

// The product columns the export offers (the labels of the main table's
// fields) with the name and description of language 1.
QStringList ProductColumnLabels(TModelProductsExport& AExport)
{
    AExport.GetFieldList();
    QStringList labels;
    for (const QString& column : AExport.Schema().ProductColumns) {
        const TExportFieldInfo* info = AExport.Fields().Find(column);
        if (info != nullptr && info->LanguageID < 0)
            labels.append(column);
    }
    return labels;
}

double OurExport(ExportShop& AShop, const QStringList& ALabels, const QString& AFile)
{
    TModelProductsExport e;
    e.SetConnection(AShop.shop.storeConnection.get());
    e.GetFieldList();
    TExportProductsOptions& o = e.Options();
    o.FileName = AFile;
    o.FieldList = ALabels;
    o.FieldLabelList = ALabels;
    o.DelimiterSettings = TDelimeterSetting::Create(QStringLiteral("\t"), QString());
    o.DelimiterSettings.UseQuoteCharacter = false;
    QElapsedTimer t;
    t.start();
    const TExportResult result = e.ExecuteExport();
    const double seconds = Seconds(t);
    if (!result.Success)
        throw std::runtime_error(result.Error.toStdString());
    return seconds;
}

double ClientExport(ExportShop& AShop, const QStringList& AColumns, const QString& AFile)
{
    const QString p = QString::fromUtf8(AShop.shop.shop.prefix());
    QStringList columns;
    for (const QString& column : AColumns)
        columns.append(QStringLiteral("p.`%1`").arg(column));
    const QString select =
        QStringLiteral("SELECT %1, d.name, d.description FROM %2product p LEFT JOIN "
                       "%2product_description d ON d.product_id = p.product_id AND "
                       "d.language_id = 1 ORDER BY p.product_id")
            .arg(columns.join(QLatin1Char(',')), p);
    return runClientBatchToFile(AShop.shop.shop.name(), select, AFile);
}

void ExportVsClient(benchmark::State& state)
{
    ExportShop& s = exportShop(state.range(0));
    TModelProductsExport probe;
    probe.SetConnection(s.shop.storeConnection.get());
    QStringList labels = ProductColumnLabels(probe);
    const QStringList columns = labels;
    labels << QStringLiteral("name_(en-gb)") << QStringLiteral("description_(en-gb)");
    double ours = 0;
    double peer = 0;
    double peak = 0;
    for (auto _ : state) {
        peer += ClientExport(s, columns, s.dir.filePath(QStringLiteral("client.tsv")));
        const double before = resetPeakMemory();
        const double seconds = OurExport(s, labels, s.dir.filePath(QStringLiteral("ours.tsv")));
        peak = std::max(peak, peakMemoryMB() - before);
        ours += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    state.counters["client_s"] = peer / static_cast<double>(state.iterations());
    state.counters["peak_over_start_MB"] = peak;
    if (state.range(0) == 100000) {
        // Every offered field (descriptions, categories, options, attributes...).
        const QStringList all = probe.GetFieldList().split(QLatin1Char('\n'));
        const double full = OurExport(s, all, s.dir.filePath(QStringLiteral("all.tsv")));
        state.counters["full_ratio"] =
            peer > 0 ? full / (peer / static_cast<double>(state.iterations())) : 0;
    }
}

void BM_ProductExport(benchmark::State& state)
{
    Guarded(ExportVsClient, state, failed);
}

BENCHMARK(BM_ProductExport)
    ->Arg(100000)
    ->Arg(1000000)
    ->ArgName("products")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return tb::bench::RunShopBenchmarks("bench_export", argc, argv, tb::failed);
}
