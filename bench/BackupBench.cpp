// Backup and restore of generated shops, against the standard tools doing
// the same work in the same run: our backup against mariadb-dump
// --single-transaction --quick of the same database; our restore (with
// "clear database first": into a scratch database, then swapped in) against
// the mariadb client restoring our script and mariadb-dump's own script.
// The ratios are ours / peer: below 1 means faster than the peer. Peak
// memory is our process's peak resident set during the operation.
//
// The 100k-product shop always; the 1M-product one (slow to generate) when
// TB_BENCH_BACKUP_LARGE=1: the database TB_BENCH_BACKUP_1M_DATABASE
// (bench_backup_1m by default) when the server holds it (made once with
// tb-catgen, see README.md), else a generated one. The peak memory is also
// given over the process's resident memory when the operation began
// (peak_over_start_MB): the shop generated in the same process stays
// resident.
#include "BenchShop.h"
#include "CatalogGenerator.h"
#include "ProcessMemory.h"
#include "ScratchShop.h"
#include "ServerClients.h"
#include "ShopBenchMain.h"
#include "SqlLink.h"

#include "automation/CustomBackupRestorer.h"
#include "automation/PlatformBackupConnection.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <map>
#include <memory>
#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

std::unique_ptr<tb::TMySqlConnection> connectTo(const QByteArray& database)
{
    auto c = std::make_unique<tb::TMySqlConnection>();
    c->connect(serverOptions(database));
    return c;
}

// Runs a client with the server's address; its time in seconds.
double runClient(
    const QString& program, const QStringList& args, const QString& in, const QString& out)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        throw std::runtime_error(program.toStdString() + " is missing");
    QStringList all = clientServerArgs();
    all << args;
    QProcess p;
    if (!in.isEmpty())
        p.setStandardInputFile(in);
    if (!out.isEmpty())
        p.setStandardOutputFile(out);
    QElapsedTimer timer;
    timer.start();
    p.start(path, all);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        throw std::runtime_error(
            program.toStdString() + " failed: " + p.readAllStandardError().toStdString());
    return double(timer.nsecsElapsed()) / 1e9;
}

// A generated shop (or the kept 1M one) and its scripts, made once per size.
struct Shop {
    explicit Shop(qint64 products)
    {
        QByteArray kept = qgetenv("TB_BENCH_BACKUP_1M_DATABASE");
        if (kept.isEmpty())
            kept = "bench_backup_1m";
        if (products == 1000000 && databaseExists(kept)) {
            database = kept;
            return;
        }
        CatalogOptions options = StandardShopOptions();
        options.products = products;
        scratch = std::make_unique<ScratchShop>(QStringLiteral("3038"));
        QElapsedTimer timer;
        timer.start();
        scratch->generate(options);
        generateSeconds = double(timer.nsecsElapsed()) / 1e9;
        database = scratch->name();
    }
    static bool databaseExists(const QByteArray& name)
    {
        auto c = connectTo(QByteArray());
        return c->query(QStringLiteral("SHOW DATABASES LIKE '%1'").arg(QString::fromUtf8(name)))
                   ->rowCount()
            != 0;
    }
    std::unique_ptr<ScratchShop> scratch;
    QByteArray database;
    double generateSeconds = 0;
    QTemporaryDir dir;
    QString ourScript = dir.filePath(QStringLiteral("ours.sql"));
    QString dumpScript = dir.filePath(QStringLiteral("dump.sql"));
};

Shop& shop(qint64 products)
{
    static std::map<qint64, std::unique_ptr<Shop>> shops;
    auto& s = shops[products];
    if (!s)
        s = std::make_unique<Shop>(products);
    return *s;
}

bool failed = false;

double ourBackup(Shop& s)
{
    auto mysql = connectTo(s.database);
    tb::TPlatformBackupConnection connection(*mysql);
    tb::TCustomBackupRestorer engine(&connection);
    QElapsedTimer timer;
    timer.start();
    if (!engine.CreateBackup(s.ourScript))
        throw std::runtime_error(engine.ErrorList().join(u'\n').toStdString());
    return double(timer.nsecsElapsed()) / 1e9;
}

double dumpBackup(Shop& s)
{
    return runClient(QStringLiteral("mariadb-dump"),
        {QStringLiteral("--single-transaction"), QStringLiteral("--quick"),
            QStringLiteral("--hex-blob"), QString::fromUtf8(s.database)},
        {}, s.dumpScript);
}

void BM_Backup(benchmark::State& state)
{
    try {
        Shop& s = shop(state.range(0));
        for (auto _ : state) {
            const double peer1 = dumpBackup(s);
            const double start = resetPeakMemory();
            const double ours1 = ourBackup(s);
            const double peak = peakMemoryMB();
            const double ours2 = ourBackup(s);
            const double peer2 = dumpBackup(s);
            const double ours = std::min(ours1, ours2);
            const double peer = std::min(peer1, peer2);
            state.SetIterationTime(ours);
            state.counters["ours_s"] = ours;
            state.counters["mariadb_dump_s"] = peer;
            state.counters["ours_vs_peer"] = ours / peer;
            state.counters["peak_MB"] = peak;
            state.counters["peak_over_start_MB"] = peak - start;
            state.counters["script_MB"] = double(QFileInfo(s.ourScript).size()) / 1e6;
            state.counters["generate_s"] = s.generateSeconds;
        }
    } catch (const std::exception& e) {
        failed = true;
        state.SkipWithError(e.what());
    }
}

void BM_Restore(benchmark::State& state)
{
    try {
        Shop& s = shop(state.range(0));
        if (!QFileInfo::exists(s.ourScript))
            ourBackup(s);
        if (!QFileInfo::exists(s.dumpScript))
            dumpBackup(s);
        // Into a database that holds a shop already: "clear database first"
        // restores into a scratch database and swaps the tables in.
        double peak = 0, overStart = 0;
        auto ourRestore = [&] {
            ScratchDatabase target;
            target.link().exec("CREATE TABLE `own` (`id` INT)");
            auto mysql = connectTo(target.name());
            tb::TPlatformBackupConnection connection(*mysql);
            tb::TCustomBackupRestorer engine(&connection);
            const double start = resetPeakMemory();
            QElapsedTimer timer;
            timer.start();
            if (!engine.RestoreScript(s.ourScript))
                throw std::runtime_error(engine.ErrorList().join(u'\n').left(2000).toStdString());
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            peak = std::max(peak, peakMemoryMB());
            overStart = std::max(overStart, peakMemoryMB() - start);
            return seconds;
        };
        auto clientRestore = [&](const QString& script) {
            ScratchDatabase target;
            return runClient(
                QStringLiteral("mariadb"), {QString::fromUtf8(target.name())}, script, {});
        };
        // Each restore twice, in turns, and the better time of each: the
        // server's caches and the machine's load favour none.
        for (auto _ : state) {
            const double peer1 = clientRestore(s.ourScript);
            const double dump1 = clientRestore(s.dumpScript);
            const double ours1 = ourRestore();
            const double ours2 = ourRestore();
            const double dump2 = clientRestore(s.dumpScript);
            const double peer2 = clientRestore(s.ourScript);
            const double ours = std::min(ours1, ours2);
            const double peer = std::min(peer1, peer2);
            const double dump = std::min(dump1, dump2);
            state.SetIterationTime(ours);
            state.counters["ours_s"] = ours;
            state.counters["mariadb_client_s"] = peer;
            state.counters["ours_vs_peer"] = ours / peer;
            state.counters["client_on_dump_s"] = dump;
            state.counters["ours_vs_client_on_dump"] = ours / dump;
            state.counters["peak_MB"] = peak;
            state.counters["peak_over_start_MB"] = overStart;
        }
    } catch (const std::exception& e) {
        failed = true;
        state.SkipWithError(e.what());
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000);
    if (qgetenv("TB_BENCH_BACKUP_LARGE") == "1")
        b->Arg(1000000);
}

BENCHMARK(BM_Backup)->Apply(sizes)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Restore)->Apply(sizes)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    return RunShopBenchmarks("bench_backup", argc, argv, failed);
}
