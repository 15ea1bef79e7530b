// What an add-on gets of every product of a generated 100k-product shop with
// five attributes each: the export object's GetAllTbData(Tb_Products),
// created through the host as an add-on creates it (the template read, the
// query run on the program's store connection, the rows as a client-dataset
// XML packet, handed over as a BSTR), against `mariadb --xml` of the same
// statement, its output into a file. The two take turns going first in each
// iteration; the counter export_vs_client_xml is the ratio.
#include "Alternate.h"
#include "ModelBenchShop.h"
#include "ServerClients.h"
#include "ShopBenchMain.h"

#include "app/DataRelatedMethods.h"
#include "app/ServiceContainers.h"
#include "model/ShopHelpers.h"
#include "plugins/PluginHost.h"
#include "plugins/served/ExportDataObjects.h"
#include "plugins/served/PluginSqlTemplates.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

constexpr qint64 kExportBenchProducts = 100000;
constexpr int kExportBenchAttributes = 5;

struct ExportBench : ModelBenchShop {
    ExportBench()
        : ModelBenchShop(kExportBenchProducts, 42, BenchPath::StoreConnection, ShopReuse::WhenAsked)
    {
        products = giveEachProductAttributes(kExportBenchAttributes);
        // The served objects run on the program's main connection.
        TMainConnectionAccess access;
        access.Connection = [this] { return storeConnection.get(); };
        data = std::make_shared<TDataRelatedMethodsContainer>(access);
        SetDataRelatedMethods(data);
    }
    qint64 products = 0;
    std::shared_ptr<TDataRelatedMethodsContainer> data;
};

ExportBench& exportBench()
{
    static ExportBench b;
    return b;
}

bool exportBenchFailed = false;

void GetAllProductsVsClientXml(benchmark::State& state)
{
    ExportBench& b = exportBench();
    addon::TComPtr<addon::ITillbayExportData> exportData;
    if (addon::Failed(CreateAddonInstance(addon::CLSID_TillbayExportData,
            addon::ITillbayExportData::kIid, reinterpret_cast<void**>(exportData.Put()))))
        throw std::runtime_error("the export object is not served");
    // The same statement for the client: the template as the object runs it.
    QString sql = GetPluginSqlTemplate(ExportTemplateName(addon::Tb_Products));
    sql.replace(QStringLiteral("/*FILTER*/"), QString());
    sql.replace(QStringLiteral("%d"), QString::number(GetCurrentLanguageId()));
    sql.replace(QStringLiteral("/*PREFIX*/"), QString::fromUtf8(b.shop.prefix()));
    const QString clientFile = b.dir.path() + QStringLiteral("/client.xml");
    qsizetype packetRows = 0;
    qsizetype packetBytes = 0;
    const TAlternatedSeconds seconds = RunAlternated(
        state,
        [&] {
            QElapsedTimer t;
            t.start();
            addon::TBstr packet;
            if (addon::Failed(exportData->GetAllTbData(addon::Tb_Products, packet.Put())))
                throw std::runtime_error(
                    addon::Utf16ToUtf8(addon::ErrorDescriptionOf(exportData.Get())));
            const double elapsed = Seconds(t);
            const std::u16string_view text = addon::BstrView(packet.Get());
            packetBytes = qsizetype(text.size()) * 2;
            packetRows = 0;
            for (size_t at = text.find(u"<ROW "); at != std::u16string_view::npos;
                 at = text.find(u"<ROW ", at + 1))
                ++packetRows;
            return elapsed;
        },
        [&] { return runClientXmlToFile(b.shop.name(), sql, clientFile); },
        [&] {
            if (packetRows != b.products)
                throw std::runtime_error("the packet holds other rows");
            QFile file(clientFile);
            if (!file.open(QIODevice::ReadOnly) || file.readAll().count("<row>") != b.products)
                throw std::runtime_error("the client read other rows");
        });
    state.counters["export_s"] = seconds.measured / double(state.iterations());
    state.counters["client_xml_s"] = seconds.peer / double(state.iterations());
    state.counters["export_vs_client_xml"] = seconds.measured / seconds.peer;
    state.counters["packet_mb"] = double(packetBytes) / 1e6;
}

void BM_GetAllProductsVsClientXml(benchmark::State& state)
{
    Guarded(GetAllProductsVsClientXml, state, exportBenchFailed);
}

BENCHMARK(BM_GetAllProductsVsClientXml)
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    QCoreApplication app(argc, argv);
    return RunShopBenchmarks("bench_addondata", argc, argv, exportBenchFailed);
}
