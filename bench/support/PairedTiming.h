// Times two implementations of one job against each other: each benchmark
// iteration runs a batch of calls of ours and then a batch of the
// reference, so both see the same machine load; a side's time is its
// fastest batch per call. Reported as counters ours_ns, ref_ns and ratio
// (ours / reference; below 1 means ours is faster).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace kx::bench {

template <typename F>
double NanosPerCall(F& f, int calls)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        f();
    benchmark::ClobberMemory();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / calls;
}

// Batches of about 20 microseconds, a multiple of `multiple` calls (for
// work that repeats every few calls).
template <typename Ours, typename Ref>
void RunPair(benchmark::State& state, Ours ours, Ref ref, int multiple = 1)
{
    ours();
    ref();
    const double probe = std::max(1.0, NanosPerCall(ours, 8 * multiple));
    const int batch = std::max(1, static_cast<int>(20000.0 / probe / multiple)) * multiple;
    double bestOurs = 1e300, bestRef = 1e300;
    for (auto _ : state) {
        bestOurs = std::min(bestOurs, NanosPerCall(ours, batch));
        bestRef = std::min(bestRef, NanosPerCall(ref, batch));
    }
    state.counters["ours_ns"] = bestOurs;
    state.counters["ref_ns"] = bestRef;
    state.counters["ratio"] = bestOurs / bestRef;
}

}  // namespace kx::bench
