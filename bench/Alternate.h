#pragma once
// The measured side and its peer once per iteration, taking turns going
// first, so neither always finds the other's pages in the server's caches.
// Header only.

#include <benchmark/benchmark.h>

namespace tb::bench {

struct TAlternatedSeconds {
    double measured = 0;
    double peer = 0;
};

// Each side answers its seconds; the iteration's time is the measured
// side's. AAfterBoth runs after both sides of an iteration (a check that
// they read the same rows).
template <class Measured, class Peer, class AfterBoth>
TAlternatedSeconds RunAlternated(
    benchmark::State& state, Measured&& AMeasured, Peer&& APeer, AfterBoth&& AAfterBoth)
{
    TAlternatedSeconds total;
    bool measuredFirst = true;
    for (auto _ : state) {
        double m = 0;
        if (measuredFirst) {
            m = AMeasured();
            total.peer += APeer();
        } else {
            total.peer += APeer();
            m = AMeasured();
        }
        measuredFirst = !measuredFirst;
        total.measured += m;
        state.SetIterationTime(m);
        AAfterBoth();
    }
    return total;
}

template <class Measured, class Peer>
TAlternatedSeconds RunAlternated(benchmark::State& state, Measured&& AMeasured, Peer&& APeer)
{
    return RunAlternated(state, AMeasured, APeer, [] {});
}

}  // namespace tb::bench
