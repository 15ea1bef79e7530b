// The per-entity export of the categories on generated shops of 100k and
// 1M categories (three levels, two languages): the columns of `category`
// and both languages' names written to CSV by the category export model,
// against the mariadb client running the one SELECT of the same columns
// and rows with --batch into a file, in the same run. The ratio is ours /
// client: below 1 means faster. Peak memory is the process's peak resident
// set during our export over its size when the export began; apart from
// the id list of the whole run it stays flat from 100k to 1M, since the
// rows are read a portion of 1000 ids at a time.
#include "ModelBenchShop.h"
#include "ProcessMemory.h"
#include "ServerClients.h"
#include "ShopBenchMain.h"

#include "importexport/WriterToCSV.h"
#include "importexport/catalog/ModelExportDataCategory.h"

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

struct CategoryExportShop {
    explicit CategoryExportShop(qint64 ACategories)
        : shop(1000, 42, BenchPath::StoreConnection, ShopReuse::Never)
    {
        TMySqlConnection& c = shop.Session();
        const QString p = QString::fromUtf8(shop.shop.prefix());
        c.execute(QStringLiteral("INSERT IGNORE INTO %1language (language_id, name, code, "
                                 "locale, image, directory, sort_order, status) SELECT 2, "
                                 "'Deutsch', 'de-de', locale, image, directory, 2, 1 FROM "
                                 "%1language WHERE language_id = 1")
                      .arg(p));
        for (const char* table :
            {"category", "category_description", "category_to_store", "category_path"})
            c.execute(QStringLiteral("DELETE FROM %1%2").arg(p, QLatin1String(table)));
        // Three levels: a tenth at the top, three tenths below them, the rest further down.
        const qint64 top = ACategories / 10;
        const qint64 middle = ACategories * 4 / 10;
        c.execute(QStringLiteral(
            "INSERT INTO %1category (category_id, image, parent_id, top, `column`, sort_order, "
            "status, date_added, date_modified) WITH d(n) AS (SELECT 0 UNION ALL SELECT 1 UNION "
            "ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5 UNION ALL "
            "SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL SELECT 9), s(n) AS (SELECT "
            "1 + a.n + 10 * b.n + 100 * e.n + 1000 * g.n + 10000 * h.n + 100000 * k.n FROM d a, "
            "d b, d e, d g, d h, d k) SELECT n, CONCAT('catalog/c', n, '.png'), CASE WHEN n <= "
            "%3 THEN 0 WHEN n <= %4 THEN 1 + MOD(n, %3) ELSE %3 + 1 + MOD(n, %4 - %3) END, n <= "
            "%3, 1, MOD(n, 50), 1, NOW(), NOW() FROM s WHERE n <= %2")
                      .arg(p)
                      .arg(ACategories)
                      .arg(top)
                      .arg(middle));
        c.execute(QStringLiteral("INSERT INTO %1category_description (category_id, language_id, "
                                 "name, description, meta_title, meta_description, meta_keyword) "
                                 "SELECT c.category_id, l.language_id, CONCAT(IF(l.language_id = "
                                 "1, 'Category ', 'Kategorie '), c.category_id), '', '', '', '' "
                                 "FROM %1category c CROSS JOIN %1language l")
                      .arg(p));
        c.execute(QStringLiteral("INSERT INTO %1category_to_store (category_id, store_id) "
                                 "SELECT category_id, 0 FROM %1category")
                      .arg(p));
        shop.storeConnection->RefreshDatabaseInfo(false);
        shop.ci.Initialize(*shop.storeConnection);
    }
    ModelBenchShop shop;
    QTemporaryDir dir;
};

CategoryExportShop& categoryExportShop(qint64 ACategories)
{
    static std::map<qint64, std::unique_ptr<CategoryExportShop>> shops;
    auto& s = shops[ACategories];
    if (!s)
        s = std::make_unique<CategoryExportShop>(ACategories);
    return *s;
}

// The columns of `category` in schema order.
QStringList CategoryColumns(CategoryExportShop& AShop)
{
    std::unique_ptr<TModelExportDataCategory> model(
        TModelExportDataCategory::Create(&AShop.shop.ci));
    QStringList columns;
    for (const QString& name : model->FieldsForExport())
        if (!name.contains(LanguageFieldSeparator()))
            columns.append(name);
    return columns;
}

double OurExport(CategoryExportShop& AShop, const QStringList& AColumns, const QString& AFile)
{
    std::unique_ptr<TModelExportDataCategory> model(
        TModelExportDataCategory::Create(&AShop.shop.ci));
    model->FieldsForExport() = AColumns;
    model->FieldsForExport() << QStringLiteral("name") + LanguageFieldSeparator() + u'1'
                             << QStringLiteral("name") + LanguageFieldSeparator() + u'2';
    TWriterToCSV writer;
    writer.SetFileName(AFile);
    writer.SetDelimeterSetting({QStringLiteral("\t"), QString(), false});
    QElapsedTimer t;
    t.start();
    model->ExecuteExport(&writer, false);
    const double seconds = Seconds(t);
    if (model->Failed())
        throw std::runtime_error(model->FailureMessage().toStdString());
    return seconds;
}

double ClientExport(CategoryExportShop& AShop, const QStringList& AColumns, const QString& AFile)
{
    const QString p = QString::fromUtf8(AShop.shop.shop.prefix());
    QStringList columns;
    for (const QString& column : AColumns)
        columns.append(QStringLiteral("c.`%1`").arg(column));
    const QString select = QStringLiteral(
        "SELECT %1, d1.name, d2.name FROM %2category c LEFT JOIN %2category_description d1 ON "
        "d1.category_id = c.category_id AND d1.language_id = 1 LEFT JOIN %2category_description "
        "d2 ON d2.category_id = c.category_id AND d2.language_id = 2 ORDER BY c.category_id")
                               .arg(columns.join(QLatin1Char(',')), p);
    return runClientBatchToFile(AShop.shop.shop.name(), select, AFile);
}

void ExportVsClient(benchmark::State& state)
{
    CategoryExportShop& s = categoryExportShop(state.range(0));
    const QStringList columns = CategoryColumns(s);
    double ours = 0;
    double peer = 0;
    double peak = 0;
    for (auto _ : state) {
        peer += ClientExport(s, columns, s.dir.filePath(QStringLiteral("client.tsv")));
        const double before = resetPeakMemory();
        const double seconds = OurExport(s, columns, s.dir.filePath(QStringLiteral("ours.tsv")));
        peak = std::max(peak, peakMemoryMB() - before);
        ours += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    state.counters["client_s"] = peer / static_cast<double>(state.iterations());
    state.counters["peak_over_start_MB"] = peak;
}

void BM_CategoryExport(benchmark::State& state)
{
    Guarded(ExportVsClient, state, failed);
}

BENCHMARK(BM_CategoryExport)
    ->Arg(100000)
    ->Arg(1000000)
    ->ArgName("categories")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return tb::bench::RunShopBenchmarks("bench_export_newer", argc, argv, tb::failed);
}
