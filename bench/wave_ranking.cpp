// The wave ranking's inputs and every driver's wave evaluation over 100 vehicles and drivers
// with two trips a day for two months (about 11,800 trips with criteria snapshots, inserted by
// plain SQL as the import writes them). Figures: the floor (the wave trip query's rows fetched,
// every value read, nothing converted) and the whole run (criteria, trips, drivers, and each
// driver's month and previous month evaluated).
// Needs the test cluster: eval "$(bash scripts/dev-db.sh /tmp/zz-mine)"; bench_wave_ranking
#include "BenchSupport.h"
#include "WaveRankingFleet.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "evaluation/WaveMonth.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <memory>

using namespace WaveRanking;

namespace {

struct Fixture {
    std::unique_ptr<TestDb> tdb;
    DbConnection db;
    QString error;
    BatchCondition cond;   // the month and the month before
    WaveReadOptions options;
    RankThresholdTable ranks;

    Fixture()
    {
        tdb = std::make_unique<TestDb>();
        if (!tdb->ok() || !db.open(tdb->connectionString(), DbEngine::PostgreSql)) {
            error = QStringLiteral("no test cluster (scripts/dev-db.sh)");
            return;
        }
        cond.FromDate = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        cond.ToDate = QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59));
        for (int i = 0; i < kRankItemCount; ++i)
            ranks.Item(i) = {0.9f, 0.8f, 0.7f, 0.6f};
        ranks.DefaultCriterionID = QStringLiteral("TPL_A");
        if (!SeedWaveRankingFleet(db, &error))
            return;
        options.RankingOptPrint = true;
    }
};

Fixture* Ready(benchmark::State& state)
{
    Fixture& f = SharedFixture<Fixture>();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toUtf8().constData());
        return nullptr;
    }
    return &f;
}

// The floor: the wave trip query's rows of both months fetched and every value read.
void BM_WaveTripQueryRowsOnly(benchmark::State& state)
{
    Fixture* f = Ready(state);
    if (!f)
        return;
    const WaveQuery q = GetGeneralSql(f->cond, f->options);
    qint64 rows = 0;
    for (auto _ : state) {
        DbReader r = f->db.query(q.Sql, q.Params);
        const int n = r.columnCount();
        while (r.next()) {
            for (int c = 0; c < n; ++c)
                benchmark::DoNotOptimize(r.value(c));
            ++rows;
        }
    }
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WaveTripQueryRowsOnly)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The whole run: read once, then each driver's February and January.
void BM_WholeWaveRanking(benchmark::State& state)
{
    Fixture* f = Ready(state);
    if (!f)
        return;
    ScopedDialogService dialogs;
    const QDateTime febFrom(QDate(2026, 2, 1), QTime(0, 0));
    const QDateTime janTo(QDate(2026, 1, 31), QTime(23, 59, 59));
    WaveEvalSettings settings;
    settings.MonCalc = true;
    settings.RankingOptPrint = true;
    settings.Thresholds = &f->ranks;
    int evaluated = 0;
    for (auto _ : state) {
        QVector<WaveCriterion> criteria;
        QVector<WaveTripRow> trips;
        QVector<WaveDriver> drivers;
        if (!ReadCriterion(f->db, f->cond, f->options, criteria)
            || !ReadGeneral(f->db, GetGeneralSql(f->cond, f->options), f->options, trips)
            || !GetDriverList(trips, drivers, f->cond.FromDate, f->cond.ToDate)) {
            state.SkipWithError("reading failed");
            return;
        }
        const auto month = WaveTripsByDriver(trips, febFrom, f->cond.ToDate);
        const auto previous = WaveTripsByDriver(trips, f->cond.FromDate, janTo);
        evaluated = 0;
        for (int d = 1; d < drivers.size(); ++d) {
            WaveMonthAggregate now, before;
            QVector<WaveTripRow> list = month.value(drivers[d].DriverID);
            evaluated += CalcWaveMonth(now, list, criteria, settings) ? 1 : 0;
            list = previous.value(drivers[d].DriverID);
            CalcWaveMonth(before, list, criteria, settings);
            benchmark::DoNotOptimize(now.Bands[0].Score + before.Bands[0].Score);
        }
    }
    state.counters["drivers"] = evaluated;
}
BENCHMARK(BM_WholeWaveRanking)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FixtureHolder<Fixture>().reset();   // the database goes while the application object lives
    return 0;
}
