// Reading a generated seven-day card of data kind 1 (one-second pages, 10-second files, route,
// events, then strips and G baselines) with the import server's readers, without the database.
#include "fixtures/CardDamage.h"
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

// The same kind-1 card with twenty runs of 1,000 one-second speeds read 0 in its drives, under a
// ten-second counter that counts on: each is judged against the counter moved in time, the
// costliest judgement a damaged card asks of the speed judge.
const QString& StillRunsCard()
{
    static QTemporaryDir dir;
    static bool written = false;
    if (!written) {
        const cardgen::Written w = cardgen::WriteCardFolder(cardgen::DemoScript(1, 7), dir.path());
        std::vector<carddamage::Damage> damages;
        for (int page = 2; page <= 6; ++page)
            for (int at : {10000, 30000, 50000, 70000})
                damages.push_back({carddamage::Damage::SetField, carddamage::Channel::OneSecond, page, at, 1000, 0, 0,
                                   carddamage::Damage::Speed});
        carddamage::ApplyDamage(dir.path(), w, damages);
        written = true;
    }
    static QString path;
    path = dir.path();
    return path;
}

void ReadCard(benchmark::State& state, int kind)
{
    const QString folder = kind == 2 ? StillRunsCard() : SevenDayCard(kind);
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
void BM_ReadSevenDayOrvaneCardStillRuns(benchmark::State& state) { ReadCard(state, 2); }

} // namespace

BENCHMARK(BM_ReadSevenDayOrvaneCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSevenDayCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSevenDayOrvaneCardStillRuns)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
