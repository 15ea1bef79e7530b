// Posting captured changes to the shop: 10k captured UPDATE statements
// posted through the bridge file (PHP's web server against the test
// server), against running the same statements directly on the shop server
// over TCP, in the same run. The ratio (bridge / direct) is the figure to
// watch. The same post goes once more in the older unsigned form (to a
// bridge file of before signing): signed_vs_unsigned is what signing every
// request costs. Needs TB_TEST_MYSQL_* and TB_TEST_BRIDGE_*
// (scripts/dev-services).
#include "ServerClients.h"
#include "SqlLink.h"

#include "../tests/support/PrivateBridge.h"
#include "db/BridgeController.h"
#include "db/BridgeRequest.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace tb {

using namespace tb::bench;

namespace {

constexpr int kStatements = 10000;
constexpr int kRounds = 3;

QString env(const char* name)
{
    const QString v = qEnvironmentVariable(name);
    if (v.isEmpty())
        throw std::runtime_error(std::string(name) + " is not set: start scripts/dev-services");
    return v;
}

QByteArray name(const char* tag)
{
    return "tb_bench_post_" + QByteArray::number(::getpid()) + '_' + tag;
}

void recreateShop(const QByteArray& shop)
{
    SqlLink admin(ServerLogin::fromTestEnvironment());
    admin.exec("DROP DATABASE IF EXISTS " + SqlLink::quotedName(shop));
    admin.exec("CREATE DATABASE " + SqlLink::quotedName(shop) + " CHARACTER SET utf8mb4");
    admin.exec("CREATE TABLE " + SqlLink::quotedName(shop)
        + ".t (id INT PRIMARY KEY, qty INT NOT NULL, note VARCHAR(64)) ENGINE=InnoDB");
    QByteArray rows;
    for (int i = 1; i <= kStatements; ++i)
        rows += (i > 1 ? "," : "") + QByteArray("(") + QByteArray::number(i) + ",0,'')";
    admin.exec("INSERT INTO " + SqlLink::quotedName(shop) + ".t VALUES " + rows);
}

QString statement(const QByteArray& shop, int i)
{
    return QStringLiteral("UPDATE `%1`.t SET qty = qty + 1, note = 'posted %2' WHERE id = %2")
        .arg(QString::fromUtf8(shop))
        .arg(i);
}

// Captures the statements in a fresh local copy and posts them through the
// bridge file at url; the seconds of the post.
double postThrough(const QString& url, const QByteArray& shop, const QByteArray& local,
    double* captureSeconds = nullptr)
{
    recreateShop(shop);
    SqlLink admin(ServerLogin::fromTestEnvironment());
    admin.exec("DROP DATABASE IF EXISTS " + SqlLink::quotedName(local));
    admin.exec("CREATE DATABASE " + SqlLink::quotedName(local));
    LocalCopyHost host(serverOptions(local));
    tb::TBridgeController controller(host);
    TBridgeSettings s;
    s.BridgeURL = url;
    s.Login = env("TB_TEST_BRIDGE_LOGIN");
    s.Password = env("TB_TEST_BRIDGE_PASSWORD");
    controller.InitializeClient(s, THTTPClientSettings());
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= kStatements; ++i)
        controller.AddSQL(statement(shop, i));
    if (captureSeconds)
        *captureSeconds = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    if (!controller.PostBridgeData())
        throw std::runtime_error(controller.LastResultStr().toStdString());
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (controller.BatchDataRecordsCount() != 0)
        throw std::runtime_error("rows were left in tb_batch_data");
    return seconds;
}

bool failed = false;

void BM_PostCapturedChanges(benchmark::State& state)
{
    const QByteArray shop = name("shop");
    const QByteArray local = name("copy");
    try {
        for (auto _ : state) {
            recreateShop(shop);
            SqlLink admin(ServerLogin::fromTestEnvironment());
            admin.exec("DROP DATABASE IF EXISTS " + SqlLink::quotedName(local));
            admin.exec("CREATE DATABASE " + SqlLink::quotedName(local));

            // Directly on the shop server, one statement at a time.
            tb::TMySqlConnection direct;
            direct.connect(serverOptions(shop, true));
            QElapsedTimer timer;
            timer.start();
            for (int i = 1; i <= kStatements; ++i)
                direct.execute(statement(shop, i));
            const double directSeconds = double(timer.nsecsElapsed()) / 1e9;

            // Signed and unsigned posts alternate, best of three each: on a
            // shared machine one post alone says little.
            double captureSeconds = 0;
            const QString signedUrl = env("TB_TEST_BRIDGE_URL");
            tb::test::PrivateBridge older(env("TB_TEST_BRIDGE_DATABASE"),
                {{QStringLiteral("allow_unsigned"), QStringLiteral("true")}});
            older.withoutSigning();
            double postSeconds = 1e9;
            double unsignedSeconds = 1e9;
            for (int round = 0; round < kRounds; ++round) {
                postSeconds = std::min(postSeconds,
                    postThrough(signedUrl, shop, local, round == 0 ? &captureSeconds : nullptr));
                unsignedSeconds = std::min(unsignedSeconds, postThrough(older.url(), shop, local));
            }
            if (BridgeAuthFormOf(signedUrl) != TBridgeAuthForm::Signed
                || BridgeAuthFormOf(older.url()) != TBridgeAuthForm::Unsigned)
                throw std::runtime_error("the posts did not go in the signed and unsigned forms");

            state.SetIterationTime(postSeconds);
            state.counters["direct_s"] = directSeconds;
            state.counters["capture_s"] = captureSeconds;
            state.counters["post_s"] = postSeconds;
            state.counters["post_vs_direct"] = postSeconds / directSeconds;
            state.counters["unsigned_post_s"] = unsignedSeconds;
            state.counters["signed_vs_unsigned"] = postSeconds / unsignedSeconds;
        }
    } catch (const std::exception& e) {
        failed = true;
        state.SkipWithError(e.what());
    }
    try {
        SqlLink admin(ServerLogin::fromTestEnvironment());
        admin.exec("DROP DATABASE IF EXISTS " + SqlLink::quotedName(shop));
        admin.exec("DROP DATABASE IF EXISTS " + SqlLink::quotedName(local));
    } catch (const std::exception&) {
    }
}

BENCHMARK(BM_PostCapturedChanges)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    QCoreApplication app(argc, argv);
    try {
        ServerLogin::fromTestEnvironment();
        env("TB_TEST_BRIDGE_URL");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_localcopy: %s\n", e.what());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return failed ? 1 : 0;
}
