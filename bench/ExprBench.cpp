// Value expressions: 100,000 Execute calls of "=[FIELD_VALUE]*1.1" (a new
// field value each, as an import computes a price per row) on the engine's
// own session of the program's private server, against the mariadb client
// running the same 100,000 SELECTs from one file in one session on the same
// server. The server is a private one in a temporary data folder, started as
// the program starts it; the settings (and the account's secret) live in a
// temporary home.
//
// - BM_Expressions: TB_BENCH_EXPR_CALLS (100000 by default) calls per side,
//   the sides taking turns, TB_BENCH_EXPR_RUNS times (5 by default);
//   ours_vs_client is the ratio of the summed times (goal: at most 1.2).
//   same_results = 1 when every value we computed equals the client's line.
#include "db/LocalCopyHooks.h"
#include "db/TbConnectionHooks.h"
#include "platform/localserver/LocalServer.h"
#include "settings/ManagerSettings.h"
#include "sources/ExpressionEngine.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace tb {

namespace {

int exprBenchCalls()
{
    const int n = qEnvironmentVariableIntValue("TB_BENCH_EXPR_CALLS");
    return n > 0 ? n : 100000;
}

int exprBenchRuns()
{
    const int n = qEnvironmentVariableIntValue("TB_BENCH_EXPR_RUNS");
    return n > 0 ? n : 5;
}

// The field value of call i: prices with cents.
QString exprBenchValue(int i)
{
    return QStringLiteral("%1.%2").arg(i / 100 + 1).arg(i % 100, 2, 10, QLatin1Char('0'));
}

double exprSeconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void BM_Expressions(benchmark::State& state)
{
    for (auto _ : state) {
        try {
            QTemporaryDir home;
            QTemporaryDir base;
            if (!home.isValid() || !base.isValid())
                throw std::runtime_error("no temporary folder");
            qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
            qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
            TManagerSettingsSlot settings;
            TLocalServerOptions options;
            options.baseFolder = base.path();
            TLocalServer server(options);
            server.start();
            TLocalServerHook hook(server);
            SetLocalServer(&hook);

            const int calls = exprBenchCalls();
            const QString script = base.path() + QStringLiteral("/expressions.sql");
            {
                QFile f(script);
                if (!f.open(QIODevice::WriteOnly))
                    throw std::runtime_error("cannot write the statements");
                QByteArray text;
                for (int i = 0; i < calls; ++i)
                    text += "SELECT '" + exprBenchValue(i).toLatin1() + "'*1.1;\n";
                f.write(text);
            }
            const TMySqlConnectOptions owner = server.connectOptions();
            const QStringList clientArgs{QStringLiteral("--no-defaults"),
                QStringLiteral("--socket=") + owner.unixSocket,
                QStringLiteral("--user=") + owner.user, QStringLiteral("--batch"),
                QStringLiteral("--skip-column-names")};

            TExpressionEngine engine;
            QStringList ours;
            QByteArray theirs;
            const auto runOurs = [&] {
                ours.clear();
                ours.reserve(calls);
                QElapsedTimer timer;
                timer.start();
                for (int i = 0; i < calls; ++i) {
                    engine.SetFieldValue(exprBenchValue(i));
                    if (engine.Execute(QStringLiteral("=[FIELD_VALUE]*1.1")) != eerExecuted)
                        throw std::runtime_error(engine.LastErrorMessage().toStdString());
                    ours.append(engine.ResultAsString());
                }
                return exprSeconds(timer);
            };
            const auto runClient = [&] {
                QProcess client;
                client.setStandardInputFile(script);
                QElapsedTimer timer;
                timer.start();
                client.start(QStringLiteral("mariadb"), clientArgs);
                if (!client.waitForFinished(-1) || client.exitCode() != 0)
                    throw std::runtime_error(
                        ("mariadb failed: " + client.readAllStandardError()).toStdString());
                theirs = client.readAllStandardOutput();
                return exprSeconds(timer);
            };

            double oursTotal = 0;
            double clientTotal = 0;
            double oursBest = 1e300;
            double clientBest = 1e300;
            bool oursFirst = true;
            for (int run = 0; run < exprBenchRuns(); ++run) {
                double o = 0;
                double c = 0;
                if (oursFirst) {
                    o = runOurs();
                    c = runClient();
                } else {
                    c = runClient();
                    o = runOurs();
                }
                oursFirst = !oursFirst;
                oursTotal += o;
                clientTotal += c;
                oursBest = qMin(oursBest, o);
                clientBest = qMin(clientBest, c);
            }
            // The client prints the same double the engine reads.
            const QList<QByteArray> lines = theirs.trimmed().split('\n');
            bool same = lines.size() == ours.size();
            for (qsizetype i = 0; same && i < lines.size(); ++i)
                same = qAbs(lines.at(i).toDouble() - ours.at(i).toDouble())
                    <= 1e-9 * qAbs(ours.at(i).toDouble());
            SetLocalServer(nullptr);
            server.stop();

            state.SetIterationTime(oursTotal);
            state.counters["calls"] = calls;
            state.counters["runs"] = exprBenchRuns();
            state.counters["ours_s"] = oursTotal;
            state.counters["client_s"] = clientTotal;
            state.counters["ours_best_s"] = oursBest;
            state.counters["client_best_s"] = clientBest;
            state.counters["ours_vs_client"] = oursTotal / clientTotal;
            state.counters["us_per_call"] = oursTotal / exprBenchRuns() / calls * 1e6;
            state.counters["same_results"] = same;
        } catch (const std::exception& e) {
            SetLocalServer(nullptr);
            state.SkipWithError(e.what());
        }
    }
}

BENCHMARK(BM_Expressions)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
