// The wave ranking's order step over 100 drivers in five belongs with two trips a day for two
// months (about 11,800 trips with criteria snapshots, inserted by plain SQL as the import writes
// them). Figures: the floor (the wave trip query's rows fetched and every value read), the
// order step on the rows read (both passes of every driver with the belong sums, the belong
// means, the sort and the ranks), and the ranking alone (means, sort and ranks).
// Needs the test cluster: eval "$(bash scripts/dev-db.sh /tmp/zz-mine)"; bench_wave_ranking_order
#include "BenchSupport.h"
#include "WaveRankingFleet.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "evaluation/WaveRankingOrder.h"
#include "evaluation/WaveRankingRun.h"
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
    BatchCondition cond;   // February as the dialog passes it
    WaveRankingSettings settings;
    QVector<WaveCriterion> criteria;
    QVector<WaveTripRow> trips;
    QVector<WaveDriver> drivers;

    Fixture()
    {
        tdb = std::make_unique<TestDb>();
        if (!tdb->ok() || !db.open(tdb->connectionString(), DbEngine::PostgreSql)) {
            error = QStringLiteral("no test cluster (scripts/dev-db.sh)");
            return;
        }
        cond.FromDate = QDateTime(QDate(2026, 2, 1), QTime(0, 0));
        cond.ToDate = QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59));
        for (int i = 0; i < kRankItemCount; ++i)
            settings.Thresholds.Item(i) = {0.9f, 0.8f, 0.7f, 0.6f};
        settings.Thresholds.DefaultCriterionID = QStringLiteral("TPL_A");
        settings.RankingOptPrint = true;
        settings.TaniKyori = 100;
        settings.Today = QDate(2026, 3, 31);
        if (!SeedWaveRankingFleet(db, &error))
            return;
        // The query range of the run: January and February.
        BatchCondition query = cond;
        query.FromDate = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        const WaveReadOptions options = settings.readOptions();
        if (!ReadCriterion(db, query, options, criteria) || !ReadGeneral(db, GetGeneralSql(query, options), options, trips)
            || !GetDriverList(trips, drivers, query.FromDate, query.ToDate))
            error = QStringLiteral("reading the fixture failed");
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
void BM_WaveTripRowsOnly(benchmark::State& state)
{
    Fixture* f = Ready(state);
    if (!f)
        return;
    BatchCondition query = f->cond;
    query.FromDate = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    const WaveQuery q = GetGeneralSql(query, f->settings.readOptions());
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
BENCHMARK(BM_WaveTripRowsOnly)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The order step on the rows read: both passes of every driver, the belong means and the ranks.
void BM_WaveRankingOrderStep(benchmark::State& state)
{
    Fixture* f = Ready(state);
    if (!f)
        return;
    ScopedDialogService dialogs;
    WaveRankingRun run(f->db, f->settings, BatchWaveSheetOptions{});
    int ranked = 0;
    for (auto _ : state) {
        BatchCondition cond = f->cond;
        QVector<WaveRankRow> rows(1);
        if (!run.GetBatchData(cond, f->trips, f->criteria, f->drivers, 2, rows, nullptr)
            || !GetDataRank(run.State, rows)) {
            state.SkipWithError("the order step failed");
            return;
        }
        ranked = int(rows.size()) - 1;
    }
    state.counters["rows"] = ranked;
}
BENCHMARK(BM_WaveRankingOrderStep)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The ranking alone: the belong means, the sort and the ranks of rows the passes left.
void BM_WaveRankingRanksOnly(benchmark::State& state)
{
    Fixture* f = Ready(state);
    if (!f)
        return;
    ScopedDialogService dialogs;
    WaveRankingRun run(f->db, f->settings, BatchWaveSheetOptions{});
    BatchCondition cond = f->cond;
    QVector<WaveRankRow> summed(1);
    run.GetBatchData(cond, f->trips, f->criteria, f->drivers, 2, summed, nullptr);
    for (auto _ : state) {
        QVector<WaveRankRow> rows = summed;
        benchmark::DoNotOptimize(GetDataRank(run.State, rows));
    }
}
BENCHMARK(BM_WaveRankingRanksOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
