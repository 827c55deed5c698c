// The overall evaluation over 100 vehicles and drivers with two trips a day for two months
// (about 11,800 trips, each with its speed and engine-speed distributions and criteria
// snapshot, inserted by plain SQL as the import writes them). Figures: the floor (the trip
// query's rows fetched, every value read, nothing converted) and the whole evaluation (trips,
// criteria, drivers, every driver's month and previous month).
// Needs the test cluster: eval "$(bash scripts/dev-db.sh /tmp/zz-mine)"; bench_evaluation
#include "BenchSupport.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "evaluation/EvalEngine.h"
#include "evaluation/EvalReaders.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Both benchmarks work on one database, filled by SQL that computes each row from vehicle, day and
// trip number, so every run sees the same values. They reach it through Ready, which turns a
// failed setup into a skip, and build the same trip query for January and February together. The
// floor only walks through the rows. The evaluation loads trips, criteria and drivers into memory,
// indexes the trips by driver, then filters and calculates twice for each driver it visits. main
// releases the fixture before the application object goes.
struct Fixture {
    // Members are destroyed in reverse order, so being declared first keeps this object alive
    // until the connection below is gone.
    std::unique_ptr<TestDb> tdb;
    DbConnection db;
    QString error;
    EvaluationContext ctx;
    QueryCondition cond;   // the month and the month before

    Fixture()
    {
        tdb = std::make_unique<TestDb>();
        if (!tdb->ok() || !db.open(tdb->connectionString(), DbEngine::PostgreSql)) {
            error = QStringLiteral("no test cluster (scripts/dev-db.sh)");
            return;
        }
        // Set by hand, not read from the schema. The context goes into the trip query as well as
        // the calculation, so changing a flag changes what both benchmarks measure.
        ctx.HasCriterionHistory = true;
        ctx.HasTmpAddColumns = true;
        ctx.HasCo2Column = true;
        ctx.HasIdlCut = true;
        ctx.HasMileage = true;
        ctx.WeightedTotalMode = true;
        ctx.EvalMonCalc = true;
        ctx.DefaultCriterionID = QStringLiteral("MODEL_GPS");
        cond.FromDate = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        cond.ToDate = QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59));
        // Order matters: the tables filled by GeneralID select from General, and CriterionHistory
        // joins General, Trucks and Criterion, so it comes after all three. 59 days x 100 vehicles
        // x 2 trips give 11,800 rows in General. Vehicle 7 on 1 January, for example, drives 06:00
        // to 10:00 (k = 0) and 12:00 to 16:00 (k = 1), 87 distance units each, with driver 7 and
        // criterion TPL_B as an odd number. ANALYZE runs last so that the planner's statistics
        // cover the finished tables.
        const char* const setup[] = {
            "INSERT INTO Belongs (ID, Name) SELECT b, '営業所' || b FROM generate_series(1, 5) b",
            "INSERT INTO Trucks (ID, TruckNo, RegNumber, H_RES_01, H_TON)"
            " SELECT v, 1000 + v, '品川100あ' || v, CASE WHEN v % 2 = 0 THEN 'TPL_A' ELSE 'TPL_B' END, 1 + v % 5"
            " FROM generate_series(1, 100) v",
            "INSERT INTO Drivers (ID, Name, BelongID) SELECT d, '乗務員' || d, 1 + d % 5 FROM generate_series(1, 100) d",
            // Two trips a day per vehicle, 2026-01-01 to 2026-02-28.
            "INSERT INTO General (Date, TruckID, StartTime, EndTime, Distance, AccFlow, Waiting, Idling,"
            " Acceleration, Deceleration, LowDist, HighDist, AccumRevoEx, flgOrvane,"
            " EnergyLoss20, EnergyLoss40, EnergyLoss60, EnergyLoss80, Dist0, Dist20, Dist40, Dist60, Dist80)"
            " SELECT d, v, d + (6 + 6 * k) * interval '1 hour', d + (10 + 6 * k) * interval '1 hour',"
            " 80 + v % 40, 20 + v % 7, '01:00:00', 10 + v % 20, v % 4, k, 60, 20, 5, 0,"
            " 1.5 + v % 7, 2.5, 3.0 + k, 1.0, 5, 20, 30, 25, 20"
            " FROM generate_series(date '2026-01-01', date '2026-02-28', interval '1 day') d,"
            "      generate_series(1, 100) v, generate_series(0, 1) k",
            "INSERT INTO DriversOfOp (GeneralID, DriverID) SELECT ID, TruckID FROM General",
            "INSERT INTO CruisingSpeed (GeneralID, High10, High20, High30, High40, High50, High60, High70, High80,"
            " High90, High100, High110) SELECT ID, 2, 5, 10, 15, 20, 20, 12, 8, 4 + ID % 5, 2, 2 FROM General",
            "INSERT INTO RevValue (GeneralID, Low500, Low700, Low900, High500, High700)"
            " SELECT ID, 10, 20, 30, 5, 5 FROM General",
            "INSERT INTO PeakOfRev (GeneralID, under500, under700, under900, over2500) SELECT ID, 4, 3, 2, 1 FROM General",
            "INSERT INTO Criterion (CriterionID, Mil0, Mil100, WaveValue0, WaveValue100, AcDeValue0, AcDeValue100,"
            " AcDeDistValue0, AcDeDistValue100, IdlValue0, IdlValue100, SpdLo30, SpdLo40, SpdLo50)"
            " VALUES ('TPL_A', 3, 5, 5, 1, 10, 1, 100, 100, 40, 5, 0.3, 0.4, 0.3),"
            "        ('TPL_B', 2, 6, 8, 2, 20, 2, 100, 100, 30, 10, 0.2, 0.5, 0.3)",
            "INSERT INTO CriterionHistory (GeneralID, CriterionID, Mil0, Mil100, WaveValue0, WaveValue100, AcDeValue0,"
            " AcDeValue100, AcDeDistValue0, AcDeDistValue100, IdlValue0, IdlValue100, SpdLo30, SpdLo40, SpdLo50)"
            " SELECT G.ID, C.CriterionID, C.Mil0, C.Mil100, C.WaveValue0, C.WaveValue100, C.AcDeValue0,"
            " C.AcDeValue100, C.AcDeDistValue0, C.AcDeDistValue100, C.IdlValue0, C.IdlValue100, C.SpdLo30, C.SpdLo40,"
            " C.SpdLo50 FROM General G JOIN Trucks T ON T.ID = G.TruckID JOIN Criterion C ON C.CriterionID = T.H_RES_01",
            "ANALYZE",
        };
        // Stops at the first failing statement, since later ones build on its rows. The literals
        // hold Japanese text, hence the conversion from UTF-8.
        for (const char* sql : setup)
            if (!db.execute(QString::fromUtf8(sql))) {
                error = db.lastError();
                return;
            }
    }
};

// Null means the benchmark is already marked as skipped, and the caller must return without
// entering its loop.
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
    // Built outside the loop, so only running the query and fetching its rows are timed.
    const EvalQuery q = GetGeneralSql(f->cond, true, f->ctx);
    qint64 rows = 0;
    for (auto _ : state) {
        DbReader r = f->db.query(q.Sql, q.Params);
        const int n = r.columnCount();
        while (r.next()) {
            // Each value is handed to DoNotOptimize so that the compiler cannot drop the reads.
            for (int c = 0; c < n; ++c)
                benchmark::DoNotOptimize(r.value(c));
            ++rows;
        }
    }
    // The rows add up over all iterations and the counter divides them again: 5 iterations of
    // 11,800 rows count 59,000 and show 11,800.
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
// Wall-clock time is used because the server works in another process, whose effort would not show
// in this one's CPU time.
BENCHMARK(BM_TripQueryRowsOnly)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The whole evaluation as the ranking runs it: read once, then each driver's February and January.
void BM_WholeEvaluation(benchmark::State& state)
{
    Fixture* f = Ready(state);
    if (!f)
        return;
    ScopedDialogService dialogs;
    // These two bounds split the condition's range: January runs from its start to 31 January
    // 23:59:59, February from midnight on the 1st to its end.
    const QDateTime febFrom(QDate(2026, 2, 1), QTime(0, 0));
    const QDateTime janTo(QDate(2026, 1, 31), QTime(23, 59, 59));
    int evaluated = 0;
    for (auto _ : state) {
        // Declared inside the loop, so each iteration starts from empty lists and pays for filling
        // them.
        QVector<EvalTripRecord> trips;
        QVector<EvalCriterion> criteria;
        QVector<EvalDriver> drivers;
        // The order is needed, as the driver list is drawn from the trips read first; a failing
        // step keeps the later ones from running.
        if (!P_ReadGeneral(f->db, GetGeneralSql(f->cond, true, f->ctx), f->ctx, trips)
            || !ReadCriterion(f->db, f->cond, true, f->ctx, criteria)
            || !P_GetDriverList(trips, drivers, febFrom, f->cond.ToDate, true)) {
            state.SkipWithError("reading failed");
            return;
        }
        // Needs the complete trip list, and is built once per iteration for both filter calls of
        // each driver.
        const TripIndexByDriver index = BuildTripIndexByDriver(trips);
        QVector<EvalAggregate> aggs;
        // Reset each time, so the counter shows one iteration's drivers and not the sum of five.
        evaluated = 0;
        // Starts at 1, so entry 0 is not evaluated, and a list of one entry or none evaluates
        // nobody.
        for (int d = 1; d < drivers.size(); ++d) {
            QVector<EvalTripRecord> month, previous;
            FilterDriverTrips(drivers[d], trips, month, febFrom, f->cond.ToDate, true, &index);
            // Only the February result is counted; January is calculated for its cost and into the
            // same aggregates.
            evaluated += CalcData(f->ctx, aggs, month, criteria, false, true, febFrom.date(), true) ? 1 : 0;
            FilterDriverTrips(drivers[d], trips, previous, f->cond.FromDate, janTo, true, &index);
            CalcData(f->ctx, aggs, previous, criteria, false, false, f->cond.FromDate.date(), true);
        }
    }
    state.counters["drivers"] = evaluated;
}
BENCHMARK(BM_WholeEvaluation)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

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
