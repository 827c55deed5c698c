// Re-application of the vehicles' templates to a month of GPS-logger trips of 100 vehicles (one
// trip a day each, 3,100 trips, half of them with a history row already), for all vehicles
// through the page's own reader and writer, against the floor: the same rows written by one
// UPDATE … FROM and one INSERT … SELECT in one transaction run by psql (its own \timing summed,
// output discarded). The history rows are made again before every run.
// Needs the test cluster: eval "$(bash scripts/dev-db.sh /tmp/zz-mine)"; bench_criterion_history
#include "BenchSupport.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "masters/CriterionHistory.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Vehicles times days gives the 3,100 trips that the fixture writes and that both benchmarks
// demand back after every iteration.
constexpr int kVehicles = 100;
constexpr int kDays = 31;
// Covers all 31 days the fixture fills; the psql floor repeats the same bounds as text, so the two
// must change together.
const HistoryPeriod kMarch{QDate(2024, 3, 1), QDate(2024, 3, 31)};

struct Fixture {
    // Declared before the connection because members are destroyed in reverse order: the
    // connection closes first, then its database goes.
    std::unique_ptr<TestDb> tdb;
    DbConnection db;
    QString error;

    // A failed step returns early with its message in error, which the benchmarks test before
    // using the data.
    Fixture()
    {
        if (!OpenBenchDatabase(tdb, db, error))
            return;
        // Five templates, each vehicle given one of them.
        for (int t = 0; t < 5; ++t) {
            // The dates run from 1 to 5 February 2024, so every history name built from them
            // starts with 2402, which the count checks rely on. TPL4, for example, gets 5 February
            // and the values 4.5, 7 and 136.
            if (!db.execute(QStringLiteral("INSERT INTO Criterion (CriterionID, REC_Update, Wave20Value0, IdlCut, SpdHi140) "
                                           "VALUES (?, ?, ?, ?, ?)"),
                            {QStringLiteral("TPL%1").arg(t), QDateTime(QDate(2024, 2, 1 + t), QTime(9, 0)), 0.5 + t, 3 + t,
                             140 - t})) {
                error = db.lastError();
                return;
            }
        }
        QString e;
        for (int v = 1; v <= kVehicles && error.isEmpty(); ++v) {
            // Vehicle 7 gets TPL2 (7 % 5). When the truck is stored but the update fails, e is
            // still empty and the message comes from the connection instead.
            if (!WriteStoredTruck(db, v, 1000 + v, QStringLiteral("品川100あ%1").arg(v), 0, &e) ||
                !db.execute(QStringLiteral("UPDATE Trucks SET H_RES_01=? WHERE ID=?"), {QStringLiteral("TPL%1").arg(v % 5), v})) {
                error = e.isEmpty() ? db.lastError() : e;
                return;
            }
            for (int d = 0; d < kDays; ++d) {
                StoredTrip t;
                t.TruckID = v;
                t.WriteTruck = false;
                t.DataKind = 100;
                // Starts are staggered by one minute per vehicle: vehicle 100 leaves at 07:40 and
                // is back at 16:40, so each trip stays within its day.
                t.StartTime = QDateTime(QDate(2024, 3, 1 + d), QTime(6, 0).addSecs(v * 60));
                t.EndTime = t.StartTime.addSecs(9 * 3600);
                t.Distance = 120;
                t.DriverIDs = {v};
                if (WriteStoredTrip(db, t, &e) <= 0) {
                    error = e;
                    return;
                }
            }
        }
        db.execute(QStringLiteral("ANALYZE"));
    }

    // Half of the trips keep a row made from another template; the others have none.
    bool reset()
    {
        // The chain stops at the first failing statement. ANALYZE follows the refill so that the
        // planner knows the new contents of the table.
        if (db.execute(QStringLiteral("TRUNCATE CriterionHistory")) &&
            db.execute(QStringLiteral("INSERT INTO CriterionHistory (GeneralID, CriterionID) SELECT ID, 'OLD' FROM General WHERE ID % 2 = 0")) &&
            db.execute(QStringLiteral("ANALYZE CriterionHistory")))
            return true;
        // The message stays in the shared fixture, so a benchmark that runs later is skipped too.
        error = db.lastError();
        return false;
    }

    qint64 count(const QString& sql)
    {
        return NzInteger(db.scalar(sql));
    }
};

void BM_ReapplyAllVehiclesMonth(benchmark::State& state)
{
    Fixture& f = SharedFixture<Fixture>();
    if (!f.error.isEmpty()) {
        state.SkipWithError(qPrintable(f.error));
        return;
    }
    for (auto _ : state) {
        if (!f.reset()) {
            state.SkipWithError(qPrintable(f.error));
            return;
        }
        // Started after the reset, so only reading the templates and writing the history are
        // measured.
        QElapsedTimer timer;
        timer.start();
        std::vector<CriterionHistoryRow> rows;
        QString error;
        if (!ReadCriterion(f.db, 0, false, rows, &error) ||
            !WriteCriterionHistory(f.db, {true, kMarch, 0, {}}, rows, false, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Rows still named OLD do not match the pattern, so the full count needs both the replaced
        // and the added rows. The time is already taken by now.
        if (f.count(QStringLiteral("SELECT COUNT(*) FROM CriterionHistory WHERE CriterionID LIKE '2402%'")) != kVehicles * kDays) {
            state.SkipWithError("not every trip took its template");
            return;
        }
    }
    state.counters["trips"] = kVehicles * kDays;
}
BENCHMARK(BM_ReapplyAllVehiclesMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PsqlFloorSetBased(benchmark::State& state)
{
    Fixture& f = SharedFixture<Fixture>();
    if (!f.error.isEmpty()) {
        state.SkipWithError(qPrintable(f.error));
        return;
    }
    const QStringList columns = CriterionHistoryColumns(false);
    QString set, names, values;
    // One column list feeds all three fragments, which keeps names and values in the same order.
    // Each piece starts with a comma because it follows CriterionID in the statement.
    for (const QString& c : columns) {
        set += QStringLiteral(", %1 = c.%1").arg(c);
        names += u',' + c;
        values += QStringLiteral(", c.") + c;
    }
    // TPL1, updated on 2 February 2024, becomes 240202_TPL1.
    const QString name = QStringLiteral("to_char(c.REC_Update, 'YYMMDD') || '_' || trim(c.CriterionID)");
    const QString eligible = QStringLiteral("g.Rec_DelFlag = 0 AND g.ManualFlag = 0 AND g.flgOrvane >= 100"
                                            " AND g.StartTime BETWEEN '2024-03-01 00:00:00' AND '2024-03-31 23:59:59'");
    // The update must come first: after the insert it would also match the rows just added and
    // write them twice. NOT EXISTS then leaves only trips without a row to the insert.
    const QString script =
        QStringLiteral("BEGIN;\n"
                       "UPDATE CriterionHistory h SET CriterionID = %1%2 FROM General g JOIN Trucks t ON t.ID = g.TruckID"
                       " JOIN Criterion c ON c.CriterionID = t.H_RES_01 WHERE h.GeneralID = g.ID AND %3;\n"
                       "INSERT INTO CriterionHistory (GeneralID, CriterionID%4) SELECT g.ID, %1%5 FROM General g"
                       " JOIN Trucks t ON t.ID = g.TruckID JOIN Criterion c ON c.CriterionID = t.H_RES_01 WHERE %3"
                       " AND NOT EXISTS (SELECT 1 FROM CriterionHistory h WHERE h.GeneralID = g.ID);\n"
                       "COMMIT;\n")
            .arg(name, set, eligible, names, values);
    for (auto _ : state) {
        if (!f.reset()) {
            state.SkipWithError(qPrintable(f.error));
            return;
        }
        const double ms = PsqlMilliseconds(f.tdb->name(), script);
        if (ms < 0) {
            state.SkipWithError("psql did not report a time");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        // Psql works in its own session, so this connection counts only what the script has
        // committed.
        if (f.count(QStringLiteral("SELECT COUNT(*) FROM CriterionHistory WHERE CriterionID LIKE '2402%'")) != kVehicles * kDays) {
            state.SkipWithError("the floor did not write every trip");
            return;
        }
    }
    state.counters["trips"] = kVehicles * kDays;
}
BENCHMARK(BM_PsqlFloorSetBased)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // Created before the benchmarks run, since they are what first asks for the fixture.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FixtureHolder<Fixture>().reset();   // the database goes while the application object lives
    return 0;
}
