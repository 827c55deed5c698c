// Reading a generated seven-day card of data kind 1 (one-second pages, 10-second files, route,
// events, then strips and G baselines) with the import server's readers, without the database.
#include "fixtures/CardGenerator.h"
#include "server/readers/CardReaders.h"
#include "server/readers/ServerConfig.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString& SevenDayCard(int kind)
{
    static QTemporaryDir dirs[2];
    static bool written[2] = {false, false};
    const int k = kind == 0 ? 0 : 1;
    if (!written[k]) {
        cardgen::WriteCardFolder(cardgen::DemoScript(kind, 7), dirs[k].path());
        written[k] = true;
    }
    static QString paths[2];
    paths[k] = dirs[k].path();
    return paths[k];
}

void ReadCard(benchmark::State& state, int kind)
{
    const QString folder = SevenDayCard(kind);
    ServerConfig config;
    config.BreakTime = 5;
    int64_t samples = 0;
    for (auto _ : state) {
        ServerTrip t;
        t.Request.Folder = folder;
        QString message;
        int noData = 0;
        CheckOrvane(t.Request);
        if (!ReadHeader(t.Request, message) ||
            !ReadEventData(t.Request, config, t.Events, t.Calls, t.Collections, t.Disposals, t.Warnings, message) ||
            !ReadOpData(t.Request, config, t.Pages, t.Events, t.Warnings, message, noData)) {
            state.SkipWithError(message.toStdString().c_str());
            return;
        }
        samples = 0;
        for (size_t p = 1; p < t.Pages.size(); ++p)
            samples += t.Pages[p].seconds();
        benchmark::DoNotOptimize(t.Pages.data());
    }
    state.counters["seconds"] = double(samples);
    state.SetItemsProcessed(state.iterations() * samples);
}

void BM_ReadSevenDayOrvaneCard(benchmark::State& state) { ReadCard(state, 1); }
void BM_ReadSevenDayCard(benchmark::State& state) { ReadCard(state, 0); }

} // namespace

BENCHMARK(BM_ReadSevenDayOrvaneCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSevenDayCard)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
