#pragma once
// The main of a benchmark program that starts from a ScratchShop: it checks
// first that the test server and the OpenCart fixture are there (a clear
// message and exit code 1 otherwise), then runs the registered benchmarks.
// failed is set by a benchmark that stopped with an error.

#include "ScratchShop.h"
#include "SqlLink.h"

#include "platform/mysql/MySqlResult.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>

#include <cstdio>
#include <exception>

namespace tb::bench {

inline double Seconds(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// Reads every cell as text, as a list does when it shows the rows.
inline qint64 Touch(const tb::TMySqlResult& r)
{
    qint64 n = 0;
    for (qsizetype row = 0; row < r.rowCount(); ++row)
        for (int c = 0; c < r.columnCount(); ++c)
            n += r.text(row, c).size();
    return n;
}

// Reads every cell of a read model's page, as a list does when it shows it.
template <typename TModel> qint64 TouchPage(TModel& m)
{
    qint64 n = 0;
    for (m.First(); !m.Eof(); m.Next())
        for (int c = 0; c < m.DataSet().Data().fieldCount(); ++c)
            n += m.DataSet().Data().field(c).asString().size();
    return n;
}

// Runs a benchmark body; an exception stops it with an error and sets failed.
inline void Guarded(void (*AFunction)(benchmark::State&), benchmark::State& state, bool& failed)
{
    try {
        AFunction(state);
    } catch (const std::exception& e) {
        failed = true;
        state.SkipWithError(e.what());
    }
}

inline int RunShopBenchmarks(const char* program, int argc, char** argv, const bool& failed)
{
    try {
        ServerLogin::fromTestEnvironment();
        openCartFixture(QStringLiteral("3038"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return failed ? 1 : 0;
}

}  // namespace tb::bench
