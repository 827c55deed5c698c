// Complete deletion of 100 selected card trips (two drivers each, 20 events, two roll calls
// with five answers, driver times, a cost line, a delivery entry, calendars, month totals and
// work days) in one transaction through the trip list's deletion, against the floor: the same
// trips' rows removed by set-based statements in one transaction run by psql (its own \timing
// summed, output discarded). The office rows are made again before every run.
// Needs the test cluster: eval "$(bash scripts/dev-db.sh /tmp/zz-mine)"; bench_trip_delete
#include "BenchSupport.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "support/TestDb.h"
#include "triplist/TripDeletion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Only feeds the reported counter. The number of trips really comes from generate_series(0, 99) in
// reset(), so change both together.
constexpr int kTrips = 100;

// Both benchmarks share one instance. A non-empty error means the setup or a later reset failed,
// and each benchmark checks it before doing any work. db is declared after tdb, so it is destroyed
// first and the connection is gone before the test database object.
struct Fixture {
    std::unique_ptr<TestDb> tdb;
    DbConnection db;
    QString error;

    Fixture()
    {
        if (!OpenBenchDatabase(tdb, db, error))
            return;
        // Trucks and drivers are written once, because reset() does not truncate them. Their IDs 1
        // to 5 and 1 to 10 are the ones that the expressions 1 + i % 5 and 1 + ID % 10 in reset()
        // produce.
        const char* const setup[] = {
            "INSERT INTO Trucks (ID, TruckNo, RegNumber) SELECT v, 100 + v, '品川100あ' || v FROM generate_series(1, 5) v",
            "INSERT INTO Drivers (ID, Name, BelongID) SELECT d, '乗務員' || d, 1 FROM generate_series(1, 10) d",
        };
        for (const char* sql : setup)
            if (!db.execute(QString::fromUtf8(sql))) {
                error = db.lastError();
                return;
            }
    }

    // Empties the trip tables and writes the 100 trips with their rows afresh.
    bool reset()
    {
        // Order matters: the later inserts take their trip IDs from General, TenkoAns reads
        // TenkoLog, and DriversTime and WorkingMng read DriversOfOp. TRUNCATE without RESTART
        // IDENTITY does not rewind sequences, so nothing here assumes IDs 1 to 100. Trips start
        // seven hours apart and last six, so the last one (i = 99, 693 hours on) starts on 30
        // March at 03:00. The two drivers always differ: ID 7 gets drivers 8 and 3. ANALYZE comes
        // last so that the planner's statistics describe the new rows.
        const char* const statements[] = {
            "TRUNCATE General, DriversOfOp, EventLog, OpData, CruisingSpeed, PeakOfRev, RevValue, TenkoLog, TenkoAns,"
            " DriversTime, TruckCost, TruckCostJisseki, TruckCalendar, DrvCalendar, WorkingMng, EntrysNew, CriterionHistory",
            "INSERT INTO General (Date, TruckID, StartTime, EndTime, Distance, flgOrvane)"
            " SELECT date_trunc('day', s), 1 + i % 5, s, s + interval '6 hours', 100, 0"
            " FROM (SELECT i, timestamp '2024-03-01 06:00:00' + i * interval '7 hours' AS s FROM generate_series(0, 99) i) t",
            "INSERT INTO DriversOfOp (GeneralID, DriverID) SELECT ID, 1 + ID % 10 FROM General",
            "INSERT INTO DriversOfOp (GeneralID, DriverID) SELECT ID, 1 + (ID + 5) % 10 FROM General",
            "INSERT INTO EventLog (GeneralID, SeqNo, EventNo, DriverID) SELECT ID, n, 1, 1 + ID % 10 FROM General, generate_series(1, 20) n",
            "INSERT INTO OpData (GeneralID) SELECT ID FROM General",
            "INSERT INTO CruisingSpeed (GeneralID) SELECT ID FROM General",
            "INSERT INTO PeakOfRev (GeneralID) SELECT ID FROM General",
            "INSERT INTO RevValue (GeneralID) SELECT ID FROM General",
            "INSERT INTO CriterionHistory (GeneralID, CriterionID) SELECT ID, 'STD' FROM General",
            "INSERT INTO TenkoLog (GeneralID, RCDate, DriverID, TenkoID) SELECT ID, StartTime, 1 + ID % 10, 1 FROM General, generate_series(1, 2)",
            "INSERT INTO TenkoAns (TenkoLogID, TenkoID, SeqNo, Ans) SELECT TenkoLogID, 1, n, 1 FROM TenkoLog, generate_series(1, 5) n",
            "INSERT INTO DriversTime (GeneralID, DriverID) SELECT GeneralID, DriverID FROM DriversOfOp",
            "INSERT INTO TruckCost (VehicleID, Date, Kubun, Quantity, Kingaku, GeneralID, REC_DelFlag)"
            " SELECT TruckID, date_trunc('day', StartTime), 1 + ID % 3, 10, 1000, ID, 0 FROM General",
            "INSERT INTO TruckCostJisseki (VehicleID, VDate) SELECT v, m FROM generate_series(1, 5) v,"
            " (VALUES (timestamp '2024-03-01'), (timestamp '2024-04-01')) AS months(m)",
            "INSERT INTO TruckCalendar (ID, Years, Kadou) SELECT v, m, 0 FROM generate_series(1, 5) v,"
            " (VALUES (timestamp '2024-03-01'), (timestamp '2024-04-01')) AS months(m)",
            "INSERT INTO DrvCalendar (ID, Years, Kadou) SELECT d, m, 0 FROM generate_series(1, 10) d,"
            " (VALUES (timestamp '2024-03-01'), (timestamp '2024-04-01')) AS months(m)",
            "INSERT INTO WorkingMng (BelongID, WorkDate, DriverID) SELECT DISTINCT 1, date_trunc('day', g.StartTime), o.DriverID"
            " FROM General g JOIN DriversOfOp o ON o.GeneralID = g.ID",
            "INSERT INTO EntrysNew (GeneralID, VehicleID) SELECT ID, TruckID FROM General",
            "ANALYZE",
        };
        // Stops at the first failure, since later statements build on earlier rows. The error
        // stays set, so a benchmark that runs afterwards on the shared fixture is skipped too.
        for (const char* sql : statements)
            if (!db.execute(QString::fromUtf8(sql))) {
                error = db.lastError();
                return false;
            }
        return true;
    }

    // Reads the generated IDs back in the form the deletion takes. The columns are matched to
    // DeletedTrip by position, so the SELECT list and the initializer must keep the same order.
    std::vector<DeletedTrip> trips()
    {
        std::vector<DeletedTrip> t;
        DbReader r = db.query(QStringLiteral("SELECT ID, TruckID, flgOrvane, StartTime, EndTime FROM General ORDER BY ID"));
        while (r.next())
            t.push_back({qint32(NzInteger(r.value(0))), qint32(NzInteger(r.value(1))), qint32(NzInteger(r.value(2))),
                         NzDate(r.value(3)), NzDate(r.value(4))});
        return t;
    }

};

void BM_DeleteHundredTrips(benchmark::State& state)
{
    Fixture& f = SharedFixture<Fixture>();
    if (!f.error.isEmpty()) {
        state.SkipWithError(qPrintable(f.error));
        return;
    }
    TripDeletionFlags flags;
    // reset() fills the roll call, work day and criterion tables, and the psql floor clears them
    // as well, so these flags are on to keep the two figures comparable.
    flags.HasTenko = flags.HasWorkingMng = flags.HasCriterionHistory = true;
    for (auto _ : state) {
        // Each run uses up its rows, so they are rebuilt here, before the timer starts and outside
        // the reported time.
        if (!f.reset()) {
            state.SkipWithError(qPrintable(f.error));
            return;
        }
        const std::vector<DeletedTrip> trips = f.trips();
        QElapsedTimer timer;
        timer.start();
        // Constructing the deletion object counts towards the measured time, along with the
        // deletion itself.
        TripDeletion deletion(f.db, flags);
        if (!deletion.DeleteTrips(trips)) {
            state.SkipWithError("the deletion failed");
            return;
        }
        // Manual timing expects seconds: 250,000,000 ns becomes 0.25, which is reported as 250 ms.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["trips"] = kTrips;
}
BENCHMARK(BM_DeleteHundredTrips)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PsqlFloorSetBasedDelete(benchmark::State& state)
{
    Fixture& f = SharedFixture<Fixture>();
    if (!f.error.isEmpty()) {
        state.SkipWithError(qPrintable(f.error));
        return;
    }
    // A subquery instead of a list of IDs, so the script is built once and still fits the new IDs
    // after each reset(). It also means General has to keep its rows until every other statement
    // has run.
    const QString ids = QStringLiteral("(SELECT ID FROM General)");
    QString script = QStringLiteral("BEGIN;\n");
    for (const char* t : {"EventLog", "OpData", "CruisingSpeed", "PeakOfRev", "RevValue", "CriterionHistory"})
        script += QStringLiteral("DELETE FROM %1 WHERE GeneralID IN %2;\n").arg(QLatin1String(t), ids);
    // The answers carry only TenkoLogID, so they are found through TenkoLog and must go before its
    // rows do.
    script += QStringLiteral("DELETE FROM TenkoAns WHERE TenkoLogID IN (SELECT TenkoLogID FROM TenkoLog WHERE GeneralID IN %1);\n").arg(ids);
    script += QStringLiteral("DELETE FROM TenkoLog WHERE GeneralID IN %1;\n").arg(ids);
    // Driver times and cost lines stay in their tables and are only flagged, while the delivery
    // entry is kept and detached by setting its GeneralID to 0.
    script += QStringLiteral("UPDATE DriversTime SET REC_DelFlag = 1 WHERE GeneralID IN %1;\n").arg(ids);
    script += QStringLiteral("UPDATE TruckCost SET REC_DelFlag = 1 WHERE GeneralID IN %1;\n").arg(ids);
    script += QStringLiteral("UPDATE EntrysNew SET GeneralID = 0 WHERE GeneralID IN %1;\n").arg(ids);
    // Work days have no trip ID, so they are matched by driver and start day. This join needs
    // DriversOfOp, which is why that table is emptied only afterwards.
    script += QStringLiteral("DELETE FROM WorkingMng WHERE (DriverID, WorkDate) IN (SELECT o.DriverID, date_trunc('day', g.StartTime)"
                             " FROM General g JOIN DriversOfOp o ON o.GeneralID = g.ID);\n");
    script += QStringLiteral("DELETE FROM DriversOfOp WHERE GeneralID IN %1;\nDELETE FROM General;\nCOMMIT;\n").arg(ids);
    for (auto _ : state) {
        if (!f.reset()) {
            state.SkipWithError(qPrintable(f.error));
            return;
        }
        // psql works over its own connection, so it sees only rows that reset() has committed.
        const double ms = PsqlMilliseconds(f.tdb->name(), script);
        if (ms < 0) {
            state.SkipWithError("psql did not report a time");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["trips"] = kTrips;
}
BENCHMARK(BM_PsqlFloorSetBasedDelete)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // Created before the benchmarks run, so it exists when the first of them builds the fixture.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FixtureHolder<Fixture>().reset();   // the database goes while the application object lives
    return 0;
}
