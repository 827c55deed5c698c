// The overall evaluation ranking's order step over 100 drivers with two trips a day for two
// months (inserted by plain SQL as the import writes them): the evaluated rows selected,
// sorted and ranked into the sheet's lines, and the same followed by the template filled.
// Floor: the trip query's rows of both months fetched and every value read. Goal: the order
// step within 3x of the floor.
// Needs the test cluster: eval "$(bash scripts/dev-db.sh /tmp/zz-mine)"; bench_point_ranking
#include "BenchSupport.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "evaluation/EvalEngine.h"
#include "evaluation/EvalReaders.h"
#include "evaluation/PointRanking.h"
#include "evaluation/PointRankingTemplate.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Fixture {
    std::unique_ptr<TestDb> tdb;
    DbConnection db;
    QString error;
    EvaluationContext ctx;
    QueryCondition cond;   // February 2026
    QueryCondition both;   // January and February
    QVector<PointRankRow> rows;
    PointRankClassFlags flags{};

    Fixture()
    {
        tdb = std::make_unique<TestDb>();
        if (!tdb->ok() || !db.open(tdb->connectionString(), DbEngine::PostgreSql)) {
            error = QStringLiteral("no test cluster (scripts/dev-db.sh)");
            return;
        }
        ctx.HasCriterionHistory = true;
        ctx.HasTmpAddColumns = true;
        ctx.HasMileage = true;
        ctx.WeightedTotalMode = true;
        ctx.EvalMonCalc = true;
        ctx.TensuHaibun01 = 50;
        ctx.TensuHaibun02 = 50;
        ctx.ItemExcludeFlags = {false, false, false, true, true, true, true, true, true, true, true};
        ctx.DefaultCriterionID = QStringLiteral("TPL_A");
        cond.FromDate = QDateTime(QDate(2026, 2, 1), QTime(0, 0));
        cond.ToDate = QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59));
        both = cond;
        both.FromDate = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        const char* const setup[] = {
            "INSERT INTO Trucks (ID, TruckNo, RegNumber, H_RES_01, H_TON)"
            " SELECT v, 1000 + v, '品川100あ' || v, CASE WHEN v % 2 = 0 THEN 'TPL_A' ELSE 'TPL_B' END, 1 + v % 5"
            " FROM generate_series(1, 100) v",
            "INSERT INTO Drivers (ID, Name, BelongID) SELECT d, '乗務員' || d, 0 FROM generate_series(1, 100) d",
            "INSERT INTO General (Date, TruckID, StartTime, EndTime, Distance, AccFlow, Waiting, Idling,"
            " Acceleration, Deceleration, LowDist, HighDist, AccumRevoEx, flgOrvane,"
            " EnergyLoss20, EnergyLoss40, EnergyLoss60, EnergyLoss80, Dist0, Dist20, Dist40, Dist60, Dist80)"
            " SELECT d, v, d + (6 + 6 * k) * interval '1 hour', d + (10 + 6 * k) * interval '1 hour',"
            " 80 + v % 40, 20 + v % 7, '01:00:00', 10 + v % 20, v % 4, k, 60, 20, 5, 0,"
            " 1.5 + v % 7, 2.5, 3.0 + k, 1.0, 5, 20, 30, 25, 20"
            " FROM generate_series(date '2026-01-01', date '2026-02-28', interval '1 day') d,"
            "      generate_series(1, 100) v, generate_series(0, 1) k",
            "INSERT INTO DriversOfOp (GeneralID, DriverID) SELECT ID, TruckID FROM General",
            "INSERT INTO Criterion (CriterionID, Mil0, Mil100, WaveValue0, WaveValue100, AcDeValue0, AcDeValue100,"
            " AcDeDistValue0, AcDeDistValue100, IdlValue0, IdlValue100)"
            " VALUES ('TPL_A', 3, 5, 5, 1, 10, 1, 100, 100, 40, 5), ('TPL_B', 2, 6, 8, 2, 20, 2, 100, 100, 30, 10)",
            "INSERT INTO CriterionHistory (GeneralID, CriterionID, Mil0, Mil100, WaveValue0, WaveValue100, AcDeValue0,"
            " AcDeValue100, AcDeDistValue0, AcDeDistValue100, IdlValue0, IdlValue100)"
            " SELECT G.ID, C.CriterionID, C.Mil0, C.Mil100, C.WaveValue0, C.WaveValue100, C.AcDeValue0,"
            " C.AcDeValue100, C.AcDeDistValue0, C.AcDeDistValue100, C.IdlValue0, C.IdlValue100"
            " FROM General G JOIN Trucks T ON T.ID = G.TruckID JOIN Criterion C ON C.CriterionID = T.H_RES_01",
            "ANALYZE",
        };
        for (const char* sql : setup)
            if (!db.execute(QString::fromUtf8(sql))) {
                error = db.lastError();
                return;
            }
        // The run's rows, once: the order step is what is measured.
        ScopedDialogService quiet;
        QVector<EvalTripRecord> trips;
        QVector<EvalCriterion> criteria;
        QVector<EvalDriver> drivers;
        if (!P_ReadGeneral(db, GetGeneralSql(both, false, ctx), ctx, trips) || !ReadCriterion(db, both, false, ctx, criteria)
            || !P_GetDriverList(trips, drivers, cond.FromDate, cond.ToDate, false)
            || !ExecBatchRanking(ctx, trips, criteria, drivers, cond, false, flags, rows))
            error = QStringLiteral("the ranking run failed");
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

// The floor: the trip query's rows of both months fetched and every value read.
void BM_TripQueryRowsOnly(benchmark::State& state)
{
    Fixture* f = Ready(state);
    if (!f)
        return;
    const EvalQuery q = GetGeneralSql(f->both, false, f->ctx);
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
BENCHMARK(BM_TripQueryRowsOnly)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The order step: evaluated rows selected, sorted, ranked into the sheet's lines.
void BM_RankingOrder(benchmark::State& state)
{
    Fixture* f = Ready(state);
    if (!f)
        return;
    int lines = 0;
    for (auto _ : state) {
        QVector<PointRankRow> selected;
        for (int i = 1; i < f->rows.size(); ++i)
            if (f->rows[i].ClassKey == -1)
                selected.append(f->rows[i]);
        SortRankRows(selected, 0, int(selected.size()) - 1, false);
        const QList<QVariantList> table = RankTableLines(selected, 28);
        lines = int(table.size());
        benchmark::DoNotOptimize(table);
    }
    state.counters["lines"] = lines;
}
BENCHMARK(BM_RankingOrder)->Unit(benchmark::kMillisecond)->UseRealTime();

// The order step with the sheet: the template copied and every heading and line written.
void BM_RankingOrderAndSheet(benchmark::State& state)
{
    Fixture* f = Ready(state);
    if (!f)
        return;
    const std::unique_ptr<Workbook> templ = PointRankingTemplate();
    RankingHeading h;
    h.FromDate = f->cond.FromDate;
    h.ToDate = f->cond.ToDate;
    h.PeriodCaption = RankingPeriodCaption(h.FromDate);
    h.ReportType = QStringLiteral("標準");
    h.Today = QDate(2026, 3, 2);
    for (auto _ : state) {
        const std::unique_ptr<Workbook> book = templ->clone();
        benchmark::DoNotOptimize(FillRankingWorkbook(*book, h, f->flags, f->rows));
    }
}
BENCHMARK(BM_RankingOrderAndSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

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
