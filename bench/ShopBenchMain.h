#pragma once
// The main of a benchmark program that starts from a ScratchShop: it checks
// first that the test server and the OpenCart fixture are there (a clear
// message and exit code 1 otherwise), then runs the registered benchmarks.
// failed is set by a benchmark that stopped with an error.

#include "ScratchShop.h"
#include "SqlLink.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>

namespace tb::bench {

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
