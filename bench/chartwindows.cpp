// The speed spectrum of a full day page at 24 hours (86,400 samples, n = 131,072): the whole
// drawing (stretch, transform, bars gathered per pixel column, the plot image) against the
// cosine transform alone, which no drawing can beat.
#include "chartwindows/SpeedSpectrum.h"
#include "platform/WaveLib.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

std::vector<quint8> DayOfSpeeds()
{
    std::vector<quint8> v(86401, 0);
    for (size_t i = 1; i < v.size(); ++i) {
        const double t = double(i);
        const double base = (i / 3600) % 4 == 3 ? 0.0 : 60.0 + 20.0 * std::sin(t / 900.0);
        v[i] = base > 0 ? quint8(std::lround(base + 6.0 * std::sin(t / 11.0))) : 0;
    }
    return v;
}

void BM_SpectrumFullDay(benchmark::State& state)
{
    const std::vector<quint8> speed = DayOfSpeeds();
    for (auto _ : state) {
        SpectrumResult r;
        ComputeSpectrum(speed, 1, 86401, r);
        const QImage image = SpectrumImage(r.Coefficients, 289, 281);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_SpectrumFullDay)->Unit(benchmark::kMillisecond);

void BM_DdctFloor(benchmark::State& state)
{
    const std::vector<quint8> speed = DayOfSpeeds();
    std::vector<double> source(131072, 0.0);
    for (size_t i = 1; i < speed.size(); ++i)
        source[i - 1] = speed[i];
    std::vector<double> a;
    for (auto _ : state) {
        a = source;
        ddct(int32_t(a.size()), a.data());
        benchmark::DoNotOptimize(a[0]);
    }
}
BENCHMARK(BM_DdctFloor)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
