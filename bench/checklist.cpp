// The trip check-list of the bulk report windows over a month of 100 vehicles (about 2,200
// GPS-logger trips stored by the StoredTrip fixture, a tenth with two drivers, and card trips,
// hand-entered and deleted trips the list leaves out): the list read into its rows through the
// program's connection, and the floor (the same statement and values run by psql, its own
// \timing, output discarded).
// Needs the test cluster: eval "$(bash scripts/dev-db.sh /tmp/zz-mine)"; bench_checklist
#include "BenchSupport.h"
#include "batch/CheckList.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Fixture {
    std::unique_ptr<TestDb> tdb;
    DbConnection db;
    QString error;
    qint32 trips = 0;

    Fixture()
    {
        if (!OpenBenchDatabase(tdb, db, error))
            return;
        for (int v = 1; v <= 100; ++v) {
            if (!WriteStoredTruck(db, v, 1000 + v, QStringLiteral("品川100あ%1").arg(v), 0, &error))
                return;
        }
        for (int d = 1; d <= 150; ++d) {
            if (!WriteStoredDriver(db, d, QStringLiteral("乗務員%1").arg(d), 1 + d % 5, QStringLiteral("営業所%1").arg(1 + d % 5),
                                   &error))
                return;
        }
        // 22 working days of one trip per vehicle, plus what the list must skip.
        db.beginTransaction();
        int n = 0;
        for (int day = 1; day <= 30; ++day) {
            const QDate date(2024, 6, day);
            if (date.dayOfWeek() == 7 || (date.dayOfWeek() == 6 && day % 2 == 0))
                continue;
            for (int v = 1; v <= 100; ++v) {
                ++n;
                StoredTrip t;
                t.WriteTruck = false;
                t.TruckID = v;
                t.DataKind = n % 25 == 0 ? 0 : 100;
                t.StartTime = QDateTime(date, QTime(6 + v % 4, v % 60));
                t.EndTime = t.StartTime.addSecs(9 * 3600);
                t.Distance = n % 40 == 0 ? 0.0f : 80.0f + float(v);
                t.DriverIDs = {1 + (v + day) % 150};
                if (n % 10 == 0)
                    t.DriverIDs.push_back(1 + (v + day + 7) % 150);
                if (n % 33 == 0)
                    t.General.insert(QStringLiteral("ManualFlag"), 1);
                if (n % 50 == 0)
                    t.General.insert(QStringLiteral("REC_DelFlag"), 1);
                if (WriteStoredTrip(db, t, &error) == 0) {
                    db.rollback();
                    return;
                }
                ++trips;
            }
        }
        db.commit();
        db.execute(QStringLiteral("ANALYZE"));
    }

    static TripQueryInput month()
    {
        TripQueryInput in;
        in.Month = QDate(2024, 6, 1);
        return in;
    }
};

void BM_CheckListOneMonth(benchmark::State& state)
{
    Fixture& f = SharedFixture<Fixture>();
    if (!f.error.isEmpty()) {
        state.SkipWithError(qPrintable(f.error));
        return;
    }
    std::vector<BatchTripRow> rows;
    for (auto _ : state) {
        if (!LoadTripRows(f.db, Fixture::month(), rows)) {
            state.SkipWithError(qPrintable(f.db.lastError()));
            return;
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["trips"] = f.trips;
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_CheckListOneMonth)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_CheckListPsqlFloor(benchmark::State& state)
{
    Fixture& f = SharedFixture<Fixture>();
    if (!f.error.isEmpty()) {
        state.SkipWithError(qPrintable(f.error));
        return;
    }
    const QString sql = LiteralSql(BuildTripQuery(Fixture::month())) + u';';
    PsqlRun one;
    one.Statements = 1;
    for (auto _ : state) {
        const double ms = PsqlMilliseconds(f.tdb->name(), sql, one);
        if (ms < 0) {
            state.SkipWithError("psql did not report a time");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_CheckListPsqlFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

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
