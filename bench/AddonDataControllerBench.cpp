// The data-container controller's get of every product of a generated
// 100k-product shop with five attributes each (SKU, name and attributes, as
// a marketplace add-on asks for them) against a bare read of the same rows
// through the client library (the products with their names, the attribute
// rows with their names). The two take turns in each iteration; the counter
// controller_vs_bare is the ratio.
#include "Alternate.h"
#include "ModelBenchShop.h"
#include "ShopBenchMain.h"

#include "addondata/DataContainerProduct.h"
#include "importexport/DataContainerFormats.h"
#include "plugins/OCDataContainerController.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

constexpr qint64 kAddonBenchProducts = 100000;
constexpr int kAddonBenchAttributes = 5;

struct AddonBench : ModelBenchShop {
    AddonBench()
        : ModelBenchShop(kAddonBenchProducts, 42, BenchPath::StoreConnection, ShopReuse::WhenAsked)
    {
        products = giveEachProductAttributes(kAddonBenchAttributes);
    }
    qint64 products = 0;
};

AddonBench& addonBench()
{
    static AddonBench b;
    return b;
}

bool addonBenchFailed = false;

void GetAllProductsVsBare(benchmark::State& state)
{
    AddonBench& b = addonBench();
    TOCDataContainerController controller(&b.ci);
    TRequestDataContainerProducts request;
    request.AddProductFields(
        {TRequestProdData::rpdSKU, TRequestProdData::rpdName, TRequestProdData::rpdAttributes});
    const QString p = QString::fromUtf8(b.shop.prefix());
    const QString productsSql =
        QStringLiteral("SELECT p.product_id, p.sku, pd.name FROM %1product p LEFT JOIN "
                       "%1product_description pd ON pd.product_id = p.product_id AND "
                       "pd.language_id = 1 ORDER BY p.product_id")
            .arg(p);
    const QString attributesSql =
        QStringLiteral("SELECT pa.product_id, ad.name, pa.text FROM %1product_attribute pa LEFT "
                       "JOIN %1attribute_description ad ON ad.attribute_id = pa.attribute_id AND "
                       "ad.language_id = 1 WHERE pa.language_id = 1")
            .arg(p);
    qint64 elements = 0;
    qint64 attributes = 0;
    const TAlternatedSeconds seconds = RunAlternated(
        state,
        [&] {
            QElapsedTimer t;
            t.start();
            const QStringList ids = controller.InitializeGet(request);
            const std::shared_ptr<TDataContainerRoot> root = controller.GetData(ids);
            if (!root)
                throw std::runtime_error("the controller gave no root");
            elements = root->Count();
            attributes = 0;
            for (int i = 0; i < root->Count(); ++i)
                attributes += root->GetElementIdxAsProduct(i)->ProductAttributes()->Count();
            controller.FinalizeGet();
            return Seconds(t);
        },
        [&] {
            QElapsedTimer t;
            t.start();
            benchmark::DoNotOptimize(Touch(*b.Session().query(productsSql)));
            benchmark::DoNotOptimize(Touch(*b.Session().query(attributesSql)));
            return Seconds(t);
        },
        [&] {
            if (elements != b.products || attributes != b.products * kAddonBenchAttributes)
                throw std::runtime_error("the controller read other rows");
        });
    state.counters["controller_s"] = seconds.measured / double(state.iterations());
    state.counters["bare_s"] = seconds.peer / double(state.iterations());
    state.counters["controller_vs_bare"] = seconds.measured / seconds.peer;
}

void BM_GetAllProductsVsBare(benchmark::State& state)
{
    Guarded(GetAllProductsVsBare, state, addonBenchFailed);
}

BENCHMARK(BM_GetAllProductsVsBare)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    QCoreApplication app(argc, argv);
    // The containers with the program's formats, as the program runs them.
    RegisterDataContainerFormats();
    return RunShopBenchmarks("bench_addondata_controller", argc, argv, addonBenchFailed);
}
