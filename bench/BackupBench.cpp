// Backup and restore of a generated 100k-product shop, against the peers
// doing the same work in the same run: our backup against mariadb-dump of
// the same database, our restorer against the mariadb client restoring the
// same script. The ratios (ours / peer) are the figures to watch; below 1
// means faster than the peer.
#include "BenchShop.h"
#include "CatalogGenerator.h"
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

// The generated shop and the script file both benchmarks share.
struct Shop {
    const QByteArray& name = StandardShop().name();
    QTemporaryDir dir;
    QString ourScript = dir.filePath(QStringLiteral("ours.sql"));
};

Shop& shop()
{
    static Shop s;
    return s;
}

bool failed = false;

void BM_Backup(benchmark::State& state)
{
    try {
        Shop& s = shop();
        for (auto _ : state) {
            auto mysql = connectTo(s.name);
            tb::TPlatformBackupConnection connection(*mysql);
            tb::TCustomBackupRestorer engine(&connection);
            QElapsedTimer timer;
            timer.start();
            if (!engine.CreateBackup(s.ourScript))
                throw std::runtime_error(engine.ErrorList().join(u'\n').toStdString());
            const double ours = double(timer.nsecsElapsed()) / 1e9;
            const double peer = runClient(QStringLiteral("mariadb-dump"),
                {QStringLiteral("--hex-blob"), QString::fromUtf8(s.name)}, {},
                s.dir.filePath(QStringLiteral("dump.sql")));
            state.SetIterationTime(ours);
            state.counters["ours_s"] = ours;
            state.counters["mariadb_dump_s"] = peer;
            state.counters["ours_vs_peer"] = ours / peer;
            state.counters["script_MB"] = double(QFileInfo(s.ourScript).size()) / 1e6;
        }
    } catch (const std::exception& e) {
        failed = true;
        state.SkipWithError(e.what());
    }
}

void BM_Restore(benchmark::State& state)
{
    try {
        Shop& s = shop();
        if (!QFileInfo::exists(s.ourScript)) {
            auto mysql = connectTo(s.name);
            tb::TPlatformBackupConnection connection(*mysql);
            tb::TCustomBackupRestorer engine(&connection);
            if (!engine.CreateBackup(s.ourScript))
                throw std::runtime_error(engine.ErrorList().join(u'\n').toStdString());
        }
        // Both restores twice, in turns, and the better time of each: the
        // server's caches and the machine's load favour neither side.
        auto ourRestore = [&] {
            ScratchDatabase target;
            auto mysql = connectTo(target.name());
            tb::TPlatformBackupConnection connection(*mysql);
            tb::TCustomBackupRestorer engine(&connection);
            QElapsedTimer timer;
            timer.start();
            if (!engine.RestoreScript(s.ourScript))
                throw std::runtime_error(engine.ExecuteLog().join(u'\n').left(2000).toStdString());
            return double(timer.nsecsElapsed()) / 1e9;
        };
        auto peerRestore = [&] {
            ScratchDatabase target;
            return runClient(
                QStringLiteral("mariadb"), {QString::fromUtf8(target.name())}, s.ourScript, {});
        };
        for (auto _ : state) {
            const double peer1 = peerRestore();
            const double ours1 = ourRestore();
            const double ours2 = ourRestore();
            const double peer2 = peerRestore();
            const double ours = std::min(ours1, ours2);
            const double peer = std::min(peer1, peer2);
            state.SetIterationTime(ours);
            state.counters["ours_s"] = ours;
            state.counters["mariadb_client_s"] = peer;
            state.counters["ours_vs_peer"] = ours / peer;
        }
    } catch (const std::exception& e) {
        failed = true;
        state.SkipWithError(e.what());
    }
}

BENCHMARK(BM_Backup)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Restore)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    return RunShopBenchmarks("bench_backup", argc, argv, failed);
}
