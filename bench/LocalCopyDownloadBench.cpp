// Getting a generated 100k-product shop into the local copy through the
// bridge file (PHP's web server, the dump made there with mariadb-dump, in
// parts, fetched in fragments and restored by our restorer as they come),
// against `mariadb-dump | mariadb` of the same database in the same run.
// The ratio (bridge / pipe) is the figure to watch. Needs TB_TEST_MYSQL_*
// and TB_TEST_BRIDGE_* (scripts/dev-services).
#include "BenchShop.h"
#include "CatalogGenerator.h"
#include "ScratchShop.h"
#include "ServerClients.h"
#include "ShopBenchMain.h"
#include "SqlLink.h"

#include "../tests/support/PrivateBridge.h"

#include "automation/LocalCopyScriptRestorer.h"
#include "db/BridgeController.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

// An unset variable and an empty one are treated alike: both throw. Called from main, that ends
// the program with exit code 1; called inside the benchmark, it marks that run as skipped with an
// error.
QString env(const char* name)
{
    const QString v = qEnvironmentVariable(name);
    if (v.isEmpty())
        throw std::runtime_error(std::string(name) + " is not set: start scripts/dev-services");
    return v;
}

// mariadb-dump | mariadb; seconds.
double pipe(const QByteArray& from, const QByteArray& to)
{
    QProcess dump, load;
    // Has to come before either process starts. Qt then joins the two with a system pipe, so the
    // dump's bytes don't pass through this process and add nothing to the measured time.
    dump.setStandardOutputProcess(&load);
    QElapsedTimer timer;
    timer.start();
    load.start(QStandardPaths::findExecutable(QStringLiteral("mariadb")),
        clientServerArgs() << QString::fromUtf8(to));
    dump.start(QStandardPaths::findExecutable(QStringLiteral("mariadb-dump")),
        clientServerArgs() << QStringLiteral("--hex-blob") << QStringLiteral("--single-transaction")
                           << QString::fromUtf8(from));
    // -1 waits without a time limit, since a large shop may take longer than Qt's default 30
    // seconds. A program that could not start also ends up here, because waitForFinished then
    // returns false.
    if (!dump.waitForFinished(-1) || dump.exitCode() != 0)
        throw std::runtime_error(
            "mariadb-dump failed: " + dump.readAllStandardError().toStdString());
    // The loader can still be working after the dump has exited, so the clock is read only once
    // both are done.
    if (!load.waitForFinished(-1) || load.exitCode() != 0)
        throw std::runtime_error("mariadb failed: " + load.readAllStandardError().toStdString());
    return double(timer.nsecsElapsed()) / 1e9;
}

bool failed = false;

// Argument: the seconds between part polls (60 as shipped).
void BM_DownloadIntoLocalCopy(benchmark::State& state)
{
    try {
        tb::RegisterLocalCopyRestorer();
        ScratchShop& shop = StandardShop();
        tb::test::PrivateBridge bridge(QString::fromUtf8(shop.name()));
        QTemporaryDir data;
        for (auto _ : state) {
            // The pipe runs once before and once after the bridge, so a drift in the machine's
            // load doesn't fall on one side only. The lambda ends the target database's lifetime
            // before the next measurement starts.
            const double peer1 = [&] {
                ScratchDatabase target;
                return pipe(shop.name(), target.name());
            }();
            ScratchDatabase local;
            LocalCopyHost host(serverOptions(local.name()));
            tb::TBridgeController controller(host);
            TBridgeSettings settings;
            settings.BridgeURL = bridge.url();
            settings.Login = env("TB_TEST_BRIDGE_LOGIN");
            settings.Password = env("TB_TEST_BRIDGE_PASSWORD");
            settings.PackageSize = 1024;
            controller.InitializeClient(settings, THTTPClientSettings());
            controller.DownloadOptions().DataFolder = data.path();
            controller.DownloadOptions().PartPollIntervalSeconds = int(state.range(0));
            QElapsedTimer timer;
            // Started after the setup, so only the GetBridgeData call is timed.
            timer.start();
            if (!controller.GetBridgeData(false))
                throw std::runtime_error(controller.LastResultStr().toStdString());
            const double ours = double(timer.nsecsElapsed()) / 1e9;
            const double peer2 = [&] {
                ScratchDatabase target;
                return pipe(shop.name(), target.name());
            }();
            // The faster pipe run counts, which gives the higher ratio: with pipes of 40 and 36 s
            // and a bridge run of 54 s, bridge_vs_pipe is 54 / 36 = 1.5.
            const double peer = std::min(peer1, peer2);
            state.SetIterationTime(ours);
            state.counters["bridge_s"] = ours;
            state.counters["dump_pipe_s"] = peer;
            state.counters["bridge_vs_pipe"] = ours / peer;
            state.counters["parts"] = controller.LastDownloadStats().PartsReceived;
        }
    } catch (const std::exception& e) {
        failed = true;
        state.SkipWithError(e.what());
    }
}

// With one iteration per argument, the counters set in the loop belong to that single run.
BENCHMARK(BM_DownloadIntoLocalCopy)
    ->Arg(1)
    ->Arg(60)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    // Checked before the benchmark asks for the shop, so a missing variable is reported at once.
    try {
        env("TB_TEST_BRIDGE_URL");
        env("TB_TEST_BRIDGE_TEMP_DIR");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_download: %s\n", e.what());
        return 1;
    }
    return RunShopBenchmarks("bench_download", argc, argv, failed);
}
