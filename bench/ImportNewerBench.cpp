// The per-entity import of products (TModelImportDataProduct through its
// import job) on a generated shop: the CSV of new products of bench_import
// (model, SKU, name and description in language 1, price, quantity; its
// category and manufacturer columns stay unlinked, this model does not
// offer them), identified by model, then a price list of model, price and
// quantity for the same products. Each against the bare statements of the
// same rows in the same run, 1000 rows a statement: multi-row INSERTs into
// the tables our import wrote for the new products (product,
// product_description, product_to_store), and INSERT ... ON DUPLICATE KEY
// UPDATE of price and quantity for the price list. The ratios are ours /
// bare (new_ratio, prices_ratio). Peak memory: the process's peak resident
// set during each of our runs over its size when the run began.
#include "ModelBenchShop.h"
#include "ProcessMemory.h"
#include "ProductImportRows.h"
#include "ShopBenchMain.h"

#include "importexport/ReaderFromCSV.h"
#include "importexport/SharedImporterBase.h"
#include "importexport/SharedModelImportDataBase.h"
#include "importexport/products/engine/ModelImportDataProduct.h"
#include "model/ConnectionInfoBase.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

bool failed = false;

namespace si = sharedimport;

// One run of the import job over AFile; its seconds.
double OurImport(ModelBenchShop& AShop, const QString& AFile, bool APricesOnly)
{
    TSharedImporterBase job(
        &AShop.ci, QString(), false,
        [](QObject* AOwner) -> TSharedModelImportDataBase* {
            return TSharedModelImportDataBase::CreateImportModel<TModelImportDataProduct>(AOwner);
        },
        AShop.profile);
    job.ReaderFromCSV().DelimeterSetting =
        TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\""));
    job.ReaderFromCSV().FieldNamesInFirstRow = true;
    job.ReaderFromCSV().FileCharset = fcsUtf8;
    job.SetSourceFileCharset(fcsUtf8);
    job.SetImportSource(si::fsLocal);
    TSharedModelImportDataBase& model = *job.ModelImportData();
    model.SetImportType(si::itInsertAndUpdate);
    for (si::TImportFieldInfo& info : model.Fields().Items()) {
        info.SourceFieldName.clear();
        info.Expression.clear();
        info.Options.Exclude(si::ifoIsId);
    }
    const QStringList columns = APricesOnly
        ? QStringList{QStringLiteral("model"), QStringLiteral("price"), QStringLiteral("quantity")}
        : QStringList{QStringLiteral("model"), QStringLiteral("sku"), QStringLiteral("name"),
            QStringLiteral("description"), QStringLiteral("price"), QStringLiteral("quantity")};
    for (const QString& column : columns) {
        const QString field =
            column == QLatin1String("name") || column == QLatin1String("description")
            ? AShop.ci.sl()->CreateFieldName(column, 1)
            : column;
        si::TImportFieldInfo* info = model.Fields().Find(field);
        if (info == nullptr)
            throw std::runtime_error("no import field " + field.toStdString());
        info->SourceFieldName = column;
        if (column == QLatin1String("model"))
            info->Options.Include(si::ifoIsId);
    }
    job.SetSourceFileName(AFile);
    QElapsedTimer t;
    t.start();
    const si::TImportResult result = job.ExecuteImport();
    const double seconds = Seconds(t);
    if (result != si::irSuccess)
        throw std::runtime_error("the import failed: " + job.LastMessage().toStdString());
    return seconds;
}

QString Text(TMySqlConnection& AConnection, const QString& AValue)
{
    return AConnection.quoteString(AValue);
}

// The new products as multi-row INSERTs of 1000 rows, ids from AFirstId on,
// into the tables our import wrote.
double BareInsert(ModelBenchShop& AShop, const QList<ImportRow>& ARows, qint64 AFirstId)
{
    TMySqlConnection& c = AShop.Session();
    const QString p = QString::fromUtf8(AShop.shop.prefix());
    QElapsedTimer t;
    t.start();
    for (qsizetype start = 0; start < ARows.size(); start += 1000) {
        QStringList products, descriptions, stores;
        for (qsizetype i = start; i < std::min<qsizetype>(start + 1000, ARows.size()); ++i) {
            const ImportRow& r = ARows.at(i);
            const QString id = QString::number(AFirstId + i);
            products.append(QStringLiteral("(%1,%2,%3,'','','','','','',%4,7,0,1,%5,0,0,CURDATE(),"
                                           "0,1,0,0,0,1,1,1,0,1,NOW(),NOW())")
                                .arg(id, Text(c, r.model), Text(c, r.sku), r.quantity, r.price));
            descriptions.append(QStringLiteral("(%1,1,%2,%3,'',%2,'','')")
                                    .arg(id, Text(c, r.name), Text(c, r.description)));
            stores.append(QStringLiteral("(%1,0)").arg(id));
        }
        c.executeScript(
            QStringLiteral(
                "INSERT INTO %1product (product_id, model, sku, upc, ean, jan, isbn, mpn, "
                "location, quantity, stock_status_id, manufacturer_id, shipping, price, points, "
                "tax_class_id, date_available, weight, weight_class_id, length, width, height, "
                "length_class_id, subtract, minimum, sort_order, status, date_added, "
                "date_modified) VALUES %2;\nINSERT INTO %1product_description (product_id, "
                "language_id, name, description, tag, meta_title, meta_description, "
                "meta_keyword) VALUES %3;\nINSERT INTO %1product_to_store (product_id, store_id) "
                "VALUES %4")
                .arg(p, products.join(QLatin1Char(',')), descriptions.join(QLatin1Char(',')),
                    stores.join(QLatin1Char(','))));
    }
    return Seconds(t);
}

// The tables a product's rows live in: what our import may have written.
const char* const kProductTables[] = {"product", "product_description", "product_to_store",
    "product_to_category", "product_to_layout", "product_special", "product_discount",
    "product_image", "product_reward"};

qint64 Count(ModelBenchShop& AShop, const char* ATable, qint64 AFromId)
{
    return AShop.Session()
        .query(QStringLiteral("SELECT COUNT(*) FROM %1%2 WHERE product_id >= %3")
                   .arg(QString::fromUtf8(AShop.shop.prefix()), QLatin1String(ATable),
                       QString::number(AFromId)))
        ->text(0, 0)
        .toLongLong();
}

void RemoveImported(ModelBenchShop& AShop, qint64 AFromId)
{
    TMySqlConnection& c = AShop.Session();
    const QString p = QString::fromUtf8(AShop.shop.prefix());
    for (const char* table : kProductTables)
        c.execute(QStringLiteral("DELETE FROM %1%2 WHERE product_id >= %3")
                      .arg(p, QLatin1String(table), QString::number(AFromId)));
}

void ImportNewerVsBare(benchmark::State& state)
{
    static ModelBenchShop shop(1000, 73, BenchPath::StoreConnection, ShopReuse::WhenAsked);
    SetGlobalConnectionInfo(&shop.ci);
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString newFile = dir.filePath(QStringLiteral("new.csv"));
    const QString pricesFile = dir.filePath(QStringLiteral("prices.csv"));
    const QList<ImportRow> rows = ImportRows(QStringLiteral("BN"), count, 0);
    const QList<ImportRow> prices = ImportRows(QStringLiteral("BN"), count, 5);
    WriteImportCsv(newFile,
        {QStringLiteral("model"), QStringLiteral("sku"), QStringLiteral("name"),
            QStringLiteral("description"), QStringLiteral("price"), QStringLiteral("quantity"),
            QStringLiteral("category"), QStringLiteral("manufacturer")},
        rows, false);
    WriteImportCsv(pricesFile,
        {QStringLiteral("model"), QStringLiteral("price"), QStringLiteral("quantity")}, prices,
        true);
    std::vector<double> oursNew, bareNew, oursPrices, barePrices;
    double peakNew = 0;
    double peakPrices = 0;
    int iteration = 0;
    for (auto _ : state) {
        const qint64 first = MaxProductId(shop) + 1;
        double seconds = 0;
        const auto ours = [&] {
            double before = resetPeakMemory();
            seconds = OurImport(shop, newFile, false);
            peakNew = std::max(peakNew, peakMemoryMB() - before);
            oursNew.push_back(seconds);
            // Every row a new product, with its description and store.
            for (const char* table : {"product", "product_description", "product_to_store"})
                if (Count(shop, table, first) != count)
                    throw std::runtime_error(
                        std::string("our import left another count of rows in ") + table);
            before = resetPeakMemory();
            oursPrices.push_back(OurImport(shop, pricesFile, true));
            peakPrices = std::max(peakPrices, peakMemoryMB() - before);
            if (Count(shop, "product", first) != count)
                throw std::runtime_error("the price list added products");
            RemoveImported(shop, first);
        };
        const auto bare = [&] {
            bareNew.push_back(BareInsert(shop, rows, first));
            barePrices.push_back(BarePriceUpdate(shop, prices, first));
            RemoveImported(shop, first);
        };
        TakeTurns(iteration, ours, bare);
        state.SetIterationTime(seconds);
    }
    state.counters["new_ratio"] = MedianRatio(oursNew, bareNew);
    state.counters["prices_ratio"] = MedianRatio(oursPrices, barePrices);
    state.counters["bare_new_s"] = MedianSeconds(bareNew);
    state.counters["bare_prices_s"] = MedianSeconds(barePrices);
    state.counters["peak_new_MB"] = peakNew;
    state.counters["peak_prices_MB"] = peakPrices;
    SetGlobalConnectionInfo(nullptr);
}

void BM_ProductImportNewer(benchmark::State& state)
{
    Guarded(ImportNewerVsBare, state, failed);
}

BENCHMARK(BM_ProductImportNewer)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("products")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return tb::bench::RunShopBenchmarks("bench_import_newer", argc, argv, tb::failed);
}
