// The wave library over a week of per-second speeds, and the spectrum transform at its largest size.
#include "platform/WaveLib.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Builds 604,800 samples. Every fourth hour (3, 7, 11 and so on) is a standstill at 0; the others
// swing between about 34 and 86, crossing the 40, 60 and 80 limits.
std::vector<double> WeekOfSpeeds() {
    std::vector<double> v(7 * 86400);
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = double(i);
        const double base = (i / 3600) % 4 == 3 ? 0.0 : 60.0 + 20.0 * std::sin(t / 900.0);
        v[i] = base > 0 ? std::round(base + 6.0 * std::sin(t / 11.0)) : 0.0;
    }
    return v;
}

void BM_CalcWave(benchmark::State& state) {
    const std::vector<double> source = WeekOfSpeeds();
    const double limits[4] = {20, 40, 60, 80};
    std::vector<double> speeds;
    for (auto _ : state) {
        // The library gets a writable pointer, so each pass starts from a fresh copy. That copy is
        // part of the measured time.
        speeds = source;
        double factors[6], dists[5];
        CalcWaveExponentialEx20(speeds.data(), 0, factors, dists, int32_t(speeds.size()), limits, 5);
        benchmark::DoNotOptimize(factors[0]);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(source.size()));
}
BENCHMARK(BM_CalcWave)->Unit(benchmark::kMillisecond);

void BM_Ddct(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<double> a(static_cast<size_t>(n));
    for (auto _ : state) {
        // ddct works in place, so the input (values 50 to 86) is refilled for every pass, also
        // within the measured time.
        for (int i = 0; i < n; ++i) a[size_t(i)] = 50 + (i % 37);
        ddct(n, a.data());
        benchmark::DoNotOptimize(a[0]);
    }
}
BENCHMARK(BM_Ddct)->Arg(1024)->Arg(131072)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
