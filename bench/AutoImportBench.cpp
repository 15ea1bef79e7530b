// The automated import's preview copy of a generated 100k-product shop: the
// product tables and the settings written by the backup engine and restored
// into a new database on the same server, as a preview makes its throw-away
// copy, against mariadb-dump of the same tables piped into the mariadb
// client into another new database. Each iteration runs both, taking turns
// going first; the new databases are made before and dropped after, not
// timed. After both, every copied table of either copy has the shop's
// CHECKSUM TABLE: a faster copy that lost or changed a row fails the run.
//
// Counters: ours_s and mariadb_s (the mean of the iterations), ours_vs_peer
// (ours / peer over all of them), best_ours_s and best_mariadb_s, rows (the
// rows of the copied tables) and tables. Our connections go without the
// compressed protocol, as the peer's; TB_BENCH_AUTOIMPORT_COMPRESSED=1 gives
// them the profiles' default (compressed) instead.
#include "ModelBenchShop.h"
#include "ShopBenchMain.h"

#include "automation/AutoBackupTasks.h"
#include "automation/AutoImportData.h"

#include "Alternate.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

bool failed = false;

const QString kOursDatabase = QStringLiteral("tb_bench_aiprev_ours");
const QString kPeerDatabase = QStringLiteral("tb_bench_aiprev_peer");

// CHECKSUM TABLE of each table of ATables in ADatabase.
QMap<QString, QString> checksums(
    SqlLink& ALink, const QString& ADatabase, const QStringList& ATables)
{
    QMap<QString, QString> sums;
    for (const QString& table : ATables) {
        const QByteArray name =
            SqlLink::quotedName(ADatabase.toUtf8()) + '.' + SqlLink::quotedName(table.toUtf8());
        const QList<SqlRow> rows = ALink.rows("CHECKSUM TABLE " + name);
        sums.insert(table, rows.isEmpty() ? QString() : QString::fromUtf8(rows.first().value(1)));
    }
    return sums;
}

// A new empty database of that name (an earlier one dropped).
void makeDatabase(SqlLink& ALink, const QString& AName)
{
    const QByteArray name = SqlLink::quotedName(AName.toUtf8());
    ALink.exec("DROP DATABASE IF EXISTS " + name);
    ALink.exec("CREATE DATABASE " + name);
}

void dropDatabase(SqlLink& ALink, const QString& AName)
{
    ALink.exec("DROP DATABASE IF EXISTS " + SqlLink::quotedName(AName.toUtf8()));
}

// mariadb-dump of the tables piped into the mariadb client on ATarget.
double dumpIntoClient(const QByteArray& AShop, const QStringList& ATables, const QString& ATarget)
{
    const QString dump = QStandardPaths::findExecutable(QStringLiteral("mariadb-dump"));
    const QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (dump.isEmpty() || client.isEmpty())
        throw std::runtime_error("mariadb-dump or mariadb is missing");
    QProcess writer;
    QProcess reader;
    writer.setStandardOutputProcess(&reader);
    QElapsedTimer timer;
    timer.start();
    reader.start(client, clientServerArgs() << ATarget);
    writer.start(dump,
        clientServerArgs() << QStringLiteral("--single-transaction") << QString::fromUtf8(AShop)
                           << ATables);
    const bool wrote = writer.waitForFinished(-1) && writer.exitCode() == 0;
    const bool read = reader.waitForFinished(-1) && reader.exitCode() == 0;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!wrote)
        throw std::runtime_error(
            "mariadb-dump failed: " + writer.readAllStandardError().toStdString());
    if (!read)
        throw std::runtime_error("mariadb failed: " + reader.readAllStandardError().toStdString());
    return seconds;
}

void BM_PreviewCopy(benchmark::State& state)
{
    RegisterShopBackupRestorerClass();
    ModelBenchShop bench(state.range(0), 42, BenchPath::BareSession, ShopReuse::WhenAsked);
    SqlLink& link = bench.shop.link();
    // The shop's profile and the copy's, both without the compressed
    // protocol (a profile's default, which mariadb-dump and the client do
    // without; the preview's own profile on the local server never uses it).
    const bool compressed = qEnvironmentVariableIntValue("TB_BENCH_AUTOIMPORT_COMPRESSED") == 1;
    auto addProfile = [&](const QString& AName, const QString& ADatabase) {
        TConfigItem* profile = bench.settings->AddConfigItem(AName);
        profile->Assign(bench.profile);
        SetBenchProfileLogin(*profile, ADatabase);
        profile->SetBooleanSettings(QStringLiteral("DatabaseCompressed"), compressed);
    };
    addProfile(QStringLiteral("BenchShop"), QString::fromUtf8(bench.shop.name()));
    addProfile(QStringLiteral("BenchCopy"), kOursDatabase);
    const std::unique_ptr<TTbConnection> shopConnection =
        tb::ConnectionController().CreateStoreDBConnection(
            QStringLiteral("BenchShop"), bench.settings.get());
    shopConnection->Connect();
    // The engine's list names the product tables of every shop release; the
    // ones this shop holds.
    const QStringList named = PreviewCopyTables(*shopConnection);
    QStringList tables;
    for (const SqlRow& row : link.rows("SHOW TABLES"))
        if (named.contains(QString::fromUtf8(row.value(0))))
            tables << QString::fromUtf8(row.value(0));
    const QString shopName = QString::fromUtf8(bench.shop.name());
    const QMap<QString, QString> shopSums = checksums(link, shopName, tables);
    qint64 rows = 0;
    for (const QString& table : tables)
        rows += link.scalarInt("SELECT COUNT(*) FROM " + SqlLink::quotedName(table.toUtf8()));

    double bestOurs = std::numeric_limits<double>::max();
    double bestPeer = std::numeric_limits<double>::max();
    auto ours = [&] {
        makeDatabase(link, kOursDatabase);
        std::unique_ptr<TTbConnection> copy = tb::ConnectionController().CreateStoreDBConnection(
            QStringLiteral("BenchCopy"), bench.settings.get());
        copy->Connect();
        QStringList log;
        QElapsedTimer timer;
        timer.start();
        if (!CopyPreviewTables(*shopConnection, *copy, log))
            throw std::runtime_error("preview copy failed: " + log.join(u'\n').toStdString());
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        bestOurs = std::min(bestOurs, seconds);
        return seconds;
    };
    auto peer = [&] {
        makeDatabase(link, kPeerDatabase);
        const double seconds = dumpIntoClient(bench.shop.name(), tables, kPeerDatabase);
        bestPeer = std::min(bestPeer, seconds);
        return seconds;
    };
    auto check = [&] {
        for (const QString& database : {kOursDatabase, kPeerDatabase})
            if (checksums(link, database, tables) != shopSums)
                throw std::runtime_error(
                    database.toStdString() + " is not a faithful copy of the shop's tables");
        dropDatabase(link, kOursDatabase);
        dropDatabase(link, kPeerDatabase);
    };
    const TAlternatedSeconds total = RunAlternated(state, ours, peer, check);
    const double n = double(state.iterations());
    state.counters["ours_s"] = total.measured / n;
    state.counters["mariadb_s"] = total.peer / n;
    state.counters["ours_vs_peer"] = total.measured / total.peer;
    state.counters["best_ours_s"] = bestOurs;
    state.counters["best_mariadb_s"] = bestPeer;
    state.counters["rows"] = double(rows);
    state.counters["tables"] = double(tables.size());
}

void BM_PreviewCopyGuarded(benchmark::State& state)
{
    Guarded(BM_PreviewCopy, state, failed);
}

BENCHMARK(BM_PreviewCopyGuarded)
    ->Name("BM_PreviewCopy")
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kSecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    return RunShopBenchmarks("bench_autoimport", argc, argv, failed);
}
