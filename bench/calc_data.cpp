// CalcData over a generated seven-day card of data kind 1 (about 600,000 per-second samples),
// read once with the import server's readers; each iteration completes a fresh copy of the trip.
#include "fixtures/CardGenerator.h"
#include "server/calc/CalcData.h"
#include "server/readers/CardReaders.h"
#include "server/readers/ServerConfig.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The card is generated and read once, on the first call, and kept for the whole process. The
// temporary folder is deleted as the lambda returns, so afterwards Request.Folder names a folder
// that is gone and only the data held in memory can be used.
const ServerTrip& SevenDayTrip() {
    static const ServerTrip trip = [] {
        QTemporaryDir dir;
        cardgen::WriteCardFolder(cardgen::DemoScript(1, 7), dir.path());
        ServerConfig config;
        ServerTrip t;
        t.Request.Folder = dir.path();
        t.Request.DataKind = 1;
        QString message;
        int noData = 0;
        CheckOrvane(t.Request);
        // The order matters: ReadOpData is handed the events that ReadEventData was given to fill.
        // The first reader to fail stops the chain, and its message ends the program.
        if (!ReadHeader(t.Request, message) ||
            !ReadEventData(t.Request, config, t.Events, t.Calls, t.Collections, t.Disposals, t.Warnings, message) ||
            !ReadOpData(t.Request, config, t.Pages, t.Events, t.Warnings, message, noData))
            qFatal("reading the generated card failed: %s", qPrintable(message));
        return t;
    }();
    return trip;
}

void BM_CalcData(benchmark::State& state) {
    const ServerTrip& source = SevenDayTrip();
    ServerConfig config;
    config.AccumRevoExConfig = {1, 20, 300, 30, 1};   // congestion and engine-brake detection on
    int64_t samples = 0;
    // Counting starts at page 1; element 0 is left out of the sample figure.
    for (size_t p = 1; p < source.Pages.size(); ++p) samples += source.Pages[p].seconds();
    for (auto _ : state) {
        // Copying a week of samples is kept off the clock, and the shared source stays unchanged
        // for the next iteration.
        state.PauseTiming();
        ServerTrip t = source;
        state.ResumeTiming();
        QString message;
        if (!CalcData(config, t.Request, t.Pages, t.Events, message)) state.SkipWithError("CalcData failed");
        benchmark::DoNotOptimize(t.Request.Ops[0].AccumRevoEx);
    }
    state.counters["samples"] = double(samples);
    // Samples times iterations, which the library reports as samples per second.
    state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(BM_CalcData)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
