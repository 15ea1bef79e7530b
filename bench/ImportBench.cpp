// The product import on a generated shop: a CSV of new products (name and
// description in one language, model, SKU, price, quantity, a category path
// and a manufacturer) imported headless by the product import, then the
// same file again as price and quantity updates; each against the bare
// statements of the same rows into the same tables in the same run:
// multi-row INSERTs into product, product_description, product_to_category
// and product_to_store for the new products, one INSERT ... ON DUPLICATE
// KEY UPDATE of price and quantity per 1000 rows for the updates. The
// ratios are ours / bare (new_ratio, update_ratio). Peak memory is the
// process's peak resident set during our import of new products over its
// size when it began; it stays flat from 10k to 100k rows, since the engine
// reads the file portion by portion. The portions go through the
// controller's loop (RunImportPortions: the next one read while one is
// written).
#include "ModelBenchShop.h"
#include "ProcessMemory.h"
#include "ProductImportRows.h"
#include "ShopBenchMain.h"

#include "db/DataOperator.h"
#include "importexport/ImportPortionRun.h"
#include "importexport/PreImportModel.h"
#include "importexport/products/engine/ModelProductsImport.h"
#include "model/ConnectionInfoBase.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

bool failed = false;

const QStringList& ImportLabels()
{
    static const QStringList labels{QStringLiteral("model"), QStringLiteral("sku"),
        QStringLiteral("name_(en-gb)"), QStringLiteral("description_(en-gb)"),
        QStringLiteral("price"), QStringLiteral("quantity"), QStringLiteral("category_(en-gb)"),
        QStringLiteral("manufacturer")};
    return labels;
}

// A supplier's price list: the model, the price and the quantity.
const QStringList& PriceLabels()
{
    static const QStringList labels{
        QStringLiteral("model"), QStringLiteral("price"), QStringLiteral("quantity")};
    return labels;
}

// TB_BENCH_IMPORT_PERF_CTL=<fifo> with TB_BENCH_IMPORT_PROFILE=new, update or
// prices: "enable" and "disable" go to that perf control fifo around our
// import of that kind, for a profile of it alone (perf record -D -1
// --control fifo:<fifo>).
void PerfControl(const char* AKind, const char* ACommand)
{
    static const QByteArray fifo = qgetenv("TB_BENCH_IMPORT_PERF_CTL");
    static const QByteArray kind = qgetenv("TB_BENCH_IMPORT_PROFILE");
    if (fifo.isEmpty() || kind != AKind)
        return;
    QFile control(QString::fromLocal8Bit(fifo));
    if (control.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        control.write(ACommand);
        control.write("\n");
    }
}

struct TPerfWindow {
    const char* Kind;
    explicit TPerfWindow(const char* AKind) : Kind(AKind) { PerfControl(Kind, "enable"); }
    ~TPerfWindow() { PerfControl(Kind, "disable"); }
};

double OurImport(ModelBenchShop& AShop, const QString& AFile, bool APricesOnly = false,
    const char* AKind = "new")
{
    const QStringList& labels = APricesOnly ? PriceLabels() : ImportLabels();
    TModelProductsImport model;
    model.SetConnection(AShop.storeConnection.get());
    model.ProductImportOptions().UploadImages = false;
    model.BaseOptions().IDFields = QStringLiteral("model");
    TPreImportModel pre;
    TPreImportOptions& o = pre.Options();
    o.FieldsList = model.GetFieldList();
    o.IDFields = {QStringLiteral("model")};
    o.FieldsForImport = &model.Fields();
    for (int i = 0; i < labels.size(); ++i)
        o.FieldsRelations.insert(labels.at(i), TImportRelation{i, {}, false});
    o.OnGetFieldType = [&model](
                           const QString& ALabel) { return model.GetFieldTypeByLabel(ALabel); };
    o.OnGetFieldValuesSQL = [&model](const QString& ATable, const QString& AFields, int ALang) {
        return model.GetFieldValuesSQL(ATable, AFields, ALang);
    };
    o.EntityIDField = model.MainIDField();
    o.DelimeterSetting = TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\""));
    o.FirstRowIsNames = true;
    o.PortionSize = 5000;
    pre.SetSourceFile(AFile, AFile, fcsUtf8);
    QElapsedTimer t;
    const TPerfWindow window(AKind);
    t.start();
    model.InitializeImportProcess();
    pre.InitImportProcess();
    const qint64 rows = pre.GetFileInfo().RowCount;
    QStringList errors;
    // TB_BENCH_IMPORT_TRACE=1: the process's memory after each portion, on
    // stderr; 2: also ends the process after the first import (for a heap
    // profile of one import alone).
    static const int trace = qEnvironmentVariableIntValue("TB_BENCH_IMPORT_TRACE");
    if (trace)
        qInfo("import of %s: %s", qPrintable(QFileInfo(AFile).fileName()),
            qPrintable(memoryTraceLine()));
    TImportPortionHooks hooks;
    hooks.OnPortionDone = [&](const TImportPortionOutcome& AOutcome) {
        errors += AOutcome.PreImportErrors + AOutcome.ImportErrors;
        if (trace)
            qInfo("portion %d of %lld rows: %s", AOutcome.Portion, rows,
                qPrintable(memoryTraceLine()));
    };
    RunImportPortions(model, pre, pre.GetListOfAssignedFields(), rows, hooks);
    const double seconds = Seconds(t);
    if (!errors.isEmpty())
        throw std::runtime_error(errors.first().toStdString());
    if (trace == 2)
        std::exit(0);
    return seconds;
}

QString Text(TMySqlConnection& AConnection, const QString& AValue)
{
    return AConnection.quoteString(AValue);
}

// The same rows as multi-row INSERTs of 1000 rows, ids from AFirstId on.
double BareInsert(ModelBenchShop& AShop, const QList<ImportRow>& ARows, qint64 AFirstId,
    int ACategory, int AManufacturer)
{
    TMySqlConnection& c = AShop.Session();
    const QString p = QString::fromUtf8(AShop.shop.prefix());
    QElapsedTimer t;
    t.start();
    for (qsizetype start = 0; start < ARows.size(); start += 1000) {
        QStringList products, descriptions, categories, stores;
        for (qsizetype i = start; i < std::min<qsizetype>(start + 1000, ARows.size()); ++i) {
            const ImportRow& r = ARows.at(i);
            const QString id = QString::number(AFirstId + i);
            products.append(QStringLiteral("(%1,%2,%3,'','','','','','',%4,7,%5,1,%6,0,0,CURDATE(),"
                                           "0,1,0,0,0,1,1,1,0,1,NOW(),NOW())")
                                .arg(id, Text(c, r.model), Text(c, r.sku), r.quantity,
                                    QString::number(AManufacturer), r.price));
            descriptions.append(QStringLiteral("(%1,1,%2,%3,'',%2,'','')")
                                    .arg(id, Text(c, r.name), Text(c, r.description)));
            categories.append(QStringLiteral("(%1,%2)").arg(id, QString::number(ACategory)));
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
                "meta_keyword) VALUES %3;\nINSERT INTO %1product_to_category (product_id, "
                "category_id) VALUES %4;\nINSERT INTO %1product_to_store (product_id, store_id) "
                "VALUES %5")
                .arg(p, products.join(QLatin1Char(',')), descriptions.join(QLatin1Char(',')),
                    categories.join(QLatin1Char(',')), stores.join(QLatin1Char(','))));
    }
    return Seconds(t);
}

// What an update from the whole file writes: the product's columns of the
// file, its name and description, its category link; 1000 rows a statement.
double BareUpdate(ModelBenchShop& AShop, const QList<ImportRow>& ARows, qint64 AFirstId,
    int ACategory, int AManufacturer)
{
    TMySqlConnection& c = AShop.Session();
    const QString p = QString::fromUtf8(AShop.shop.prefix());
    QElapsedTimer t;
    t.start();
    for (qsizetype start = 0; start < ARows.size(); start += 1000) {
        QStringList values, descriptions, categories;
        for (qsizetype i = start; i < std::min<qsizetype>(start + 1000, ARows.size()); ++i) {
            const ImportRow& r = ARows.at(i);
            const QString id = QString::number(AFirstId + i);
            values.append(QStringLiteral("(%1,%2,%3,%4,%5,%6,NOW())")
                              .arg(id, Text(c, r.model), Text(c, r.sku), r.price, r.quantity,
                                  QString::number(AManufacturer)));
            descriptions.append(
                QStringLiteral("(%1,1,%2,%3)").arg(id, Text(c, r.name), Text(c, r.description)));
            categories.append(QStringLiteral("(%1,%2)").arg(id, QString::number(ACategory)));
        }
        c.executeScript(
            QStringLiteral(
                "INSERT INTO %1product (product_id, model, sku, price, quantity, "
                "manufacturer_id, date_modified) VALUES %2 ON DUPLICATE KEY UPDATE model = "
                "VALUES(model), sku = VALUES(sku), price = VALUES(price), quantity = "
                "VALUES(quantity), manufacturer_id = VALUES(manufacturer_id), date_modified = "
                "VALUES(date_modified);\nINSERT INTO %1product_description (product_id, "
                "language_id, name, description) VALUES %3 ON DUPLICATE KEY UPDATE name = "
                "VALUES(name), description = VALUES(description);\nINSERT IGNORE INTO "
                "%1product_to_category (product_id, category_id) VALUES %4")
                .arg(p, values.join(QLatin1Char(',')), descriptions.join(QLatin1Char(',')),
                    categories.join(QLatin1Char(','))));
    }
    return Seconds(t);
}

void RemoveImported(ModelBenchShop& AShop, qint64 AFromId)
{
    TMySqlConnection& c = AShop.Session();
    const QString p = QString::fromUtf8(AShop.shop.prefix());
    for (const char* table :
        {"product", "product_description", "product_to_category", "product_to_store"})
        c.execute(QStringLiteral("DELETE FROM %1%2 WHERE product_id >= %3")
                      .arg(p, QString::fromLatin1(table), QString::number(AFromId)));
}

void ImportVsBare(benchmark::State& state)
{
    static ModelBenchShop shop(1000, 72, BenchPath::StoreConnection, ShopReuse::WhenAsked);
    TDataOperator::SetConnection(shop.storeConnection.get());
    SetGlobalConnectionInfo(&shop.ci);
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString newFile = dir.filePath(QStringLiteral("new.csv"));
    const QString updateFile = dir.filePath(QStringLiteral("update.csv"));
    const QString pricesFile = dir.filePath(QStringLiteral("prices.csv"));
    const QList<ImportRow> rows = ImportRows(QStringLiteral("BI"), count, 0);
    const QList<ImportRow> updates = ImportRows(QStringLiteral("BI"), count, 3);
    const QList<ImportRow> prices = ImportRows(QStringLiteral("BI"), count, 5);
    WriteImportCsv(newFile, ImportLabels(), rows, false);
    WriteImportCsv(updateFile, ImportLabels(), updates, false);
    WriteImportCsv(pricesFile, PriceLabels(), prices, true);
    // The seconds of each side per iteration; the sides take turns going
    // first (the first iteration ours, which makes the category and the
    // manufacturer that the bare rows link to).
    std::vector<double> oursNew, bareNew, oursUpdate, bareUpdate, oursPrices, barePrices;
    double peak = 0;
    int category = 0;
    int manufacturer = 0;
    int iteration = 0;
    for (auto _ : state) {
        const qint64 first = MaxProductId(shop) + 1;
        double seconds = 0;
        const auto ours = [&] {
            const double before = resetPeakMemory();
            seconds = OurImport(shop, newFile);
            peak = std::max(peak, peakMemoryMB() - before);
            oursNew.push_back(seconds);
            oursUpdate.push_back(OurImport(shop, updateFile, false, "update"));
            oursPrices.push_back(OurImport(shop, pricesFile, true, "prices"));
            // The category and manufacturer the file names, as our import made them.
            TMySqlConnection& c = shop.Session();
            const QString p = QString::fromUtf8(shop.shop.prefix());
            category = c.query(QStringLiteral("SELECT category_id FROM %1product_to_category "
                                              "WHERE product_id = %2")
                                   .arg(p, QString::number(first)))
                           ->text(0, 0)
                           .toInt();
            manufacturer =
                c.query(
                     QStringLiteral("SELECT manufacturer_id FROM %1product WHERE product_id = %2")
                         .arg(p, QString::number(first)))
                    ->text(0, 0)
                    .toInt();
            RemoveImported(shop, first);
        };
        const auto bare = [&] {
            bareNew.push_back(BareInsert(shop, rows, first, category, manufacturer));
            bareUpdate.push_back(BareUpdate(shop, updates, first, category, manufacturer));
            barePrices.push_back(BarePriceUpdate(shop, prices, first));
            RemoveImported(shop, first);
        };
        TakeTurns(iteration, ours, bare);
        state.SetIterationTime(seconds);
    }
    state.counters["new_ratio"] = MedianRatio(oursNew, bareNew);
    state.counters["update_ratio"] = MedianRatio(oursUpdate, bareUpdate);
    state.counters["prices_ratio"] = MedianRatio(oursPrices, barePrices);
    state.counters["bare_new_s"] = MedianSeconds(bareNew);
    state.counters["bare_update_s"] = MedianSeconds(bareUpdate);
    state.counters["bare_prices_s"] = MedianSeconds(barePrices);
    state.counters["peak_over_start_MB"] = peak;
    SetGlobalConnectionInfo(nullptr);
    TDataOperator::SetConnection(nullptr);
}

void BM_ProductImport(benchmark::State& state)
{
    Guarded(ImportVsBare, state, failed);
}

BENCHMARK(BM_ProductImport)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("products")
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return tb::bench::RunShopBenchmarks("bench_import", argc, argv, tb::failed);
}
