// Backup and restore of generated shops, against the standard tools doing
// the same work in the same run, alternated: our backup against mariadb-dump
// --single-transaction --quick and mydumper --threads 4 of the same
// database; our restore (with "clear database first": into a scratch
// database, then swapped in) against the mariadb client restoring our script
// and mariadb-dump's own script, myloader --threads 4 on mydumper's folder,
// and LOAD DATA INFILE of mariadb-dump --tab files on four connections (the
// fastest the server takes rows in). The ratios are ours / peer: below 1
// means faster than the peer. Peak memory is our process's peak resident
// set during the operation.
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

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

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
        const bool large = products == 1000000;
        QByteArray kept =
            qgetenv(large ? "TB_BENCH_BACKUP_1M_DATABASE" : "TB_BENCH_BACKUP_100K_DATABASE");
        if (kept.isEmpty())
            kept = large ? "bench_backup_1m" : "bench_backup_100k";
        if ((large || products == 100000) && databaseExists(kept)) {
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
    QString mydumperFolder = dir.filePath(QStringLiteral("mydumper"));
    // The server writes the tab files: a folder it may write to.
    QString tabFolder = dir.filePath(QStringLiteral("tab"));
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
    // TB_BENCH_BACKUP_SPLIT_ROWS: rows from which a table is read in ranges
    // (0: every table whole), to weigh the cut.
    bool given = false;
    const qint64 split = qEnvironmentVariableIntValue("TB_BENCH_BACKUP_SPLIT_ROWS", &given);
    if (given)
        engine.SetSplitRows(split);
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

double mydumperBackup(Shop& s)
{
    QDir(s.mydumperFolder).removeRecursively();
    return runClient(QStringLiteral("mydumper"),
        {QStringLiteral("--database=") + QString::fromUtf8(s.database),
            QStringLiteral("--outputdir=") + s.mydumperFolder, QStringLiteral("--threads=4")},
        {}, {});
}

// mariadb-dump --tab: each table's CREATE statement and its rows as a tab file.
void tabDump(Shop& s)
{
    if (QFileInfo::exists(s.tabFolder))
        return;
    QDir().mkpath(s.tabFolder);
    QFile::setPermissions(s.tabFolder, QFileDevice::Permissions(0x7777));
    runClient(QStringLiteral("mariadb-dump"),
        {QStringLiteral("--tab=") + s.tabFolder, QString::fromUtf8(s.database)}, {}, {});
}

// The tab files' tables made, then their rows loaded with LOAD DATA INFILE on
// four connections, the largest files first; the time of the loading.
double loadTabFiles(Shop& s, const QByteArray& target)
{
    QDir dir(s.tabFolder);
    for (const QString& sql : dir.entryList({QStringLiteral("*.sql")}, QDir::Files))
        runClient(QStringLiteral("mariadb"), {QString::fromUtf8(target)}, dir.filePath(sql), {});
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Size);
    std::atomic<qsizetype> next{0};
    std::mutex mutex;
    std::string error;
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> lanes;
    for (int lane = 0; lane < 4; ++lane) {
        lanes.emplace_back([&] {
            try {
                SqlLink link([&] {
                    ServerLogin login = ServerLogin::fromTestEnvironment();
                    login.database = QString::fromUtf8(target);
                    return login;
                }());
                link.exec("SET UNIQUE_CHECKS=0, FOREIGN_KEY_CHECKS=0");
                for (qsizetype i = next++; i < files.size(); i = next++) {
                    const QFileInfo& f = files[i];
                    link.exec("LOAD DATA INFILE "
                        + link.quoted(QFile::encodeName(f.absoluteFilePath())) + " INTO TABLE "
                        + SqlLink::quotedName(f.completeBaseName().toUtf8())
                        + " CHARACTER SET binary");
                }
            } catch (const std::exception& e) {
                std::lock_guard lock(mutex);
                error = e.what();
            }
        });
    }
    for (std::thread& t : lanes)
        t.join();
    if (!error.empty())
        throw std::runtime_error("LOAD DATA failed: " + error);
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_Backup(benchmark::State& state)
{
    try {
        Shop& s = shop(state.range(0));
        // TB_BENCH_BACKUP_MYDUMPER_ONLY=1: ours against mydumper alone (a
        // sitting of the 1M shop without mariadb-dump's minute).
        const bool mydumperOnly = qgetenv("TB_BENCH_BACKUP_MYDUMPER_ONLY") == "1";
        for (auto _ : state) {
            if (mydumperOnly) {
                const double my1 = mydumperBackup(s);
                const double start = resetPeakMemory();
                const double ours1 = ourBackup(s);
                const double peak = peakMemoryMB();
                const double ours2 = ourBackup(s);
                const double my2 = mydumperBackup(s);
                const double ours = std::min(ours1, ours2);
                const double mydumper = std::min(my1, my2);
                state.SetIterationTime(ours);
                state.counters["ours_s"] = ours;
                state.counters["mydumper_s"] = mydumper;
                state.counters["ours_vs_mydumper"] = ours / mydumper;
                state.counters["peak_MB"] = peak;
                state.counters["peak_over_start_MB"] = peak - start;
                state.counters["script_MB"] = double(QFileInfo(s.ourScript).size()) / 1e6;
                continue;
            }
            const double peer1 = dumpBackup(s);
            const double my1 = mydumperBackup(s);
            const double start = resetPeakMemory();
            const double ours1 = ourBackup(s);
            const double peak = peakMemoryMB();
            const double my2 = mydumperBackup(s);
            const double ours2 = ourBackup(s);
            const double peer2 = dumpBackup(s);
            const double ours = std::min(ours1, ours2);
            const double peer = std::min(peer1, peer2);
            const double mydumper = std::min(my1, my2);
            state.SetIterationTime(ours);
            state.counters["ours_s"] = ours;
            state.counters["mariadb_dump_s"] = peer;
            state.counters["ours_vs_peer"] = ours / peer;
            state.counters["mydumper_s"] = mydumper;
            state.counters["ours_vs_mydumper"] = ours / mydumper;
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
        // TB_BENCH_RESTORE_LOAD_DATA_ONLY=1: ours against LOAD DATA alone (a
        // sitting of the 1M shop in a quarter of the time).
        const bool loadDataOnly = qgetenv("TB_BENCH_RESTORE_LOAD_DATA_ONLY") == "1";
        if (!loadDataOnly && !QFileInfo::exists(s.dumpScript))
            dumpBackup(s);
        if (!loadDataOnly && !QFileInfo::exists(s.mydumperFolder))
            mydumperBackup(s);
        tabDump(s);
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
        auto myloaderRestore = [&] {
            ScratchDatabase target;
            return runClient(QStringLiteral("myloader"),
                {QStringLiteral("--directory=") + s.mydumperFolder,
                    QStringLiteral("--database=") + QString::fromUtf8(target.name()),
                    QStringLiteral("--threads=4"), QStringLiteral("--overwrite-tables")},
                {}, {});
        };
        auto loadData = [&] {
            ScratchDatabase target;
            return loadTabFiles(s, target.name());
        };
        // Each restore twice, in turns, and the better time of each: the
        // server's caches and the machine's load favour none.
        for (auto _ : state) {
            if (loadDataOnly) {
                const double load1 = loadData();
                const double ours1 = ourRestore();
                const double ours2 = ourRestore();
                const double load2 = loadData();
                const double ours = std::min(ours1, ours2);
                const double load = std::min(load1, load2);
                state.SetIterationTime(ours);
                state.counters["ours_s"] = ours;
                state.counters["load_data_s"] = load;
                state.counters["ours_vs_load_data"] = ours / load;
                state.counters["peak_MB"] = peak;
                state.counters["peak_over_start_MB"] = overStart;
                continue;
            }
            const double peer1 = clientRestore(s.ourScript);
            const double dump1 = clientRestore(s.dumpScript);
            const double load1 = loadData();
            const double my1 = myloaderRestore();
            const double ours1 = ourRestore();
            const double ours2 = ourRestore();
            const double my2 = myloaderRestore();
            const double load2 = loadData();
            const double dump2 = clientRestore(s.dumpScript);
            const double peer2 = clientRestore(s.ourScript);
            const double ours = std::min(ours1, ours2);
            const double peer = std::min(peer1, peer2);
            const double dump = std::min(dump1, dump2);
            const double myloader = std::min(my1, my2);
            const double load = std::min(load1, load2);
            state.counters["myloader_s"] = myloader;
            state.counters["ours_vs_myloader"] = ours / myloader;
            state.counters["load_data_s"] = load;
            state.counters["ours_vs_load_data"] = ours / load;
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
