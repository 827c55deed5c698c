// Distance in the per-sample paths: the non-evaluation place test runs for every GPS point of a
// day (86,400) against every such place, and place names run per event against every place.
#include "core/Coordinates.h"
#include "core/Places.h"

#include <benchmark/benchmark.h>

namespace {

PlaceList MakePlaces(int n)
{
    PlaceList places(1);
    for (int i = 0; i < n; ++i) {
        PlaceData p;
        p.ID = i + 1;
        p.Name = QStringLiteral("place %1").arg(i);
        p.Latitude = 2100000 + (i * 7919) % 60000;
        p.Longitude = 8340000 + (i * 104729) % 120000;
        places.push_back(p);
    }
    return places;
}

void BM_CalcDistanceTokyo(benchmark::State& state)
{
    int32_t lat = 2130418;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalcDistance(8385335, lat, 8385400, lat + 37, true));
        lat = lat == 2130418 ? 2130419 : 2130418;
    }
}
BENCHMARK(BM_CalcDistanceTokyo);

// One day of GPS points against state.range(0) non-evaluation places (none near, the worst case).
void BM_IsNearPlaceDay(benchmark::State& state)
{
    const PlaceList places = MakePlaces(int(state.range(0)));
    for (auto _ : state) {
        int near = 0;
        for (int s = 0; s < 86400; ++s)
            near += IsNearPlace(places, 2000000 + s, 8000000 + s, 50);
        benchmark::DoNotOptimize(near);
    }
    state.SetItemsProcessed(state.iterations() * 86400);
}
BENCHMARK(BM_IsNearPlaceDay)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_GetPlaceName(benchmark::State& state)
{
    const PlaceList places = MakePlaces(int(state.range(0)));
    int32_t id = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(GetPlaceName(places, 0, 2130418, 8385335, 300, nullptr, &id));
}
BENCHMARK(BM_GetPlaceName)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
