// The batch readers over a month of 100 vehicles: the wave ranking's fleet (offices, vehicles,
// drivers and two months of card trips before) and, in March 2026, one one-hour GPS-logger trip
// per vehicle and weekday (2,200 trips), copies of one trip stored by the StoredTrip fixture with
// two sudden accelerations and two decelerations (events 65, 66) and four to six judged stops
// (107, 108). Figures, each beside its floor:
//  - the temporary-stop ranking's reading, and its statement run by psql;
//  - the acceleration map's event reading, and its two statements run by psql;
//  - the time reading (every trip searched again), and the same trips' speed and heading bytes
//    fetched alone through the program's connection, one statement per trip and in one
//    statement; the reading's run also times both in the same iterations and prints the ratio.
// Needs the test cluster: eval "$(bash scripts/dev-db.sh /tmp/zz-mine)"; bench_batch_bench
#include "BenchSupport.h"
#include "WaveRankingFleet.h"
#include "batch/AccDecMapReader.h"
#include "batch/TSRanking.h"
#include "core/CommonHelpers.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "core/clsAlarmLong.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

constexpr qint32 kTemplateTruck = 1;
constexpr int kSeconds = 3600;

// One hour at 08:00: two cycles of a 40 km/h drive with a jump to 58 km/h and back (a sudden
// acceleration and deceleration each), then a steady drive; heading east throughout.
StoredTrip LoggerTemplate()
{
    StoredTrip t;
    t.WriteTruck = false;
    t.TruckID = kTemplateTruck;
    t.DataKind = 100;
    t.StartTime = QDateTime(QDate(2026, 2, 27), QTime(8, 0));
    t.EndTime = t.StartTime.addSecs(kSeconds - 1);
    t.Distance = 40;
    t.DriverIDs = {kTemplateTruck};
    t.General.insert(QStringLiteral("Acceleration"), 2);
    t.General.insert(QStringLiteral("Deceleration"), 2);
    StoredTripPage page;
    page.Start = t.StartTime;
    page.End = t.EndTime;
    qint32 lon = 139 * 60000 + 36000;
    for (int s = 0; s < kSeconds; ++s) {
        const int c = s % 1200;
        int speed = 40;
        if (c < 20)
            speed = 2 * c;
        else if (s < 2400 && c >= 300 && c < 500)
            speed = 58;
        page.Speed.push_back(quint8(speed));
        page.Direction.push_back(900);
        page.Distance.push_back(qint16(s / 10));
        page.Latitude.push_back(35 * 60000 + 36000);
        lon += speed / 4;
        page.Longitude.push_back(lon);
    }
    t.Pages.push_back(page);
    int seq = 1;
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (int s : {cycle * 1200 + 300, cycle * 1200 + 500}) {
            StoredEvent e;
            e.SeqNo = seq++;
            e.Date = t.StartTime.addSecs(s);
            e.EventNo = s % 1200 == 300 ? 65 : 66;
            e.DriverID = kTemplateTruck;
            e.Latitude = page.Latitude[size_t(s)];
            e.Longitude = page.Longitude[size_t(s)];
            e.CurrentDist = e.EventNo == 65 ? 40 : 58;
            e.PlaceID = 1;
            e.OperationID = e.EventNo == 65 ? 18 : -18;
            t.Events.push_back(e);
        }
    }
    for (int k = 0; k < 6; ++k) {
        StoredEvent e;
        e.SeqNo = seq++;
        e.Date = t.StartTime.addSecs(600 + 400 * k);
        e.EventNo = k < 4 ? 107 : 108;
        e.DriverID = kTemplateTruck;
        t.Events.push_back(e);
    }
    return t;
}

struct Fixture {
    std::unique_ptr<TestDb> tdb;
    QString error;
    BatchCondition month;
    std::vector<qint32> timedTrips;

    Fixture()
    {
        DbConnection& db = TheDb();
        if (!OpenBenchDatabase(tdb, db, error))
            return;
        if (!SeedWaveRankingFleet(db, &error))
            return;
        const qint32 tpl = WriteStoredTrip(db, LoggerTemplate(), &error);
        if (tpl <= 0)
            return;
        const QString id = QString::number(tpl);
        // The copies, by set statements: vehicle v's trip on day d of March is 100000 + 100 v + d.
        const QString copies[] = {
            QStringLiteral("INSERT INTO General (ID, Date, TruckID, StartTime, EndTime, Distance, Acceleration,"
                           " Deceleration, flgOrvane, LockFlag, InputDate)"
                           " SELECT 100000 + 100 * v + EXTRACT(DAY FROM d)::int, d, v,"
                           " d + (T.StartTime - T.Date), d + (T.EndTime - T.Date), T.Distance, T.Acceleration,"
                           " T.Deceleration, T.flgOrvane, T.LockFlag, d + (T.EndTime - T.Date)"
                           " FROM General T, generate_series(timestamp '2026-03-01', timestamp '2026-03-31',"
                           " interval '1 day') d, generate_series(1, 100) v"
                           " WHERE T.ID = %1 AND EXTRACT(ISODOW FROM d) < 6"),
            QStringLiteral("INSERT INTO OpData (GeneralID, Page, RecDate, RecStart, RecEnd, Speed, Revolution, Distance,"
                           " AccFlow, Latitude, Longitude, Direction, ManualFlag)"
                           " SELECT G.ID, O.Page, G.Date, O.RecStart, O.RecEnd, O.Speed, O.Revolution, O.Distance,"
                           " O.AccFlow, O.Latitude, O.Longitude, O.Direction, 0"
                           " FROM OpData O, General G WHERE O.GeneralID = %1 AND G.ID >= 100000"),
            QStringLiteral("INSERT INTO EventLog (VehicleID, Date, SeqNo, GeneralID, EventNo, Latitude, Longitude,"
                           " DriverID, CurrentDist, PlaceID, OperationID)"
                           " SELECT G.TruckID, E.Date + (G.StartTime - T.StartTime), E.SeqNo, G.ID, E.EventNo,"
                           " E.Latitude, E.Longitude, G.TruckID, E.CurrentDist, E.PlaceID, E.OperationID"
                           " FROM EventLog E, General T, General G"
                           " WHERE E.GeneralID = %1 AND T.ID = %1 AND G.ID >= 100000"),
            // Stops judged OK from 1 to 4 of 4, so the drivers' ratios differ.
            QStringLiteral("DELETE FROM EventLog WHERE GeneralID >= 100000 AND EventNo = 107"
                           " AND SeqNo - 4 <= GeneralID % 4"),
            QStringLiteral("INSERT INTO DriversOfOp (GeneralID, DriverID) SELECT ID, TruckID FROM General WHERE ID >= 100000"),
            QStringLiteral("ANALYZE"),
        };
        for (const QString& sql : copies)
            if (!db.execute(QString(sql).replace(QStringLiteral("%1"), id))) {
                error = db.lastError();
                return;
            }
        month.FromDate = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
        month.ToDate = QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59));
        month.RangeKind = 0;
        PreferenceConfig& p = TheConfig().PreferenceConfig;
        p.DeadZone = 10;
        p.SpeedLimit = 15;
        p.UnitTime = 1;
        BatchCondition timed = month;
        timed.ShowTimes = 1;
        const AccDecMap::AccDecQuery q = AccDecMap::BuildAccDecQuery(timed);
        DbReader r = db.query(q.Rows.Sql, q.Rows.Params);
        while (r.next())
            timedTrips.push_back(qint32(NzInteger(r.value(0))));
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

// psql's own times for the statements, summed.
void RunPsql(benchmark::State& state, const Fixture& f, const QStringList& statements)
{
    PsqlRun run;
    // JIT compilation off: it would only add its own start-up to a statement this size.
    run.Setup = QStringLiteral("SET jit = off;");
    run.Statements = int(statements.size());
    run.TimeoutMs = 120000;
    for (auto _ : state) {
        const double ms = PsqlMilliseconds(f.tdb->name(), PsqlScript(statements), run);
        if (ms < 0) {
            state.SkipWithError("psql did not report its times");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

void BM_TSRankingReading(benchmark::State& state)
{
    Fixture* f = Ready(state);
    if (!f)
        return;
    ScopedDialogService dialogs;
    clsAlarmLong max, step;
    size_t drivers = 0;
    for (auto _ : state) {
        std::vector<TSRankRow> ranking;
        if (!TSRank::ReadGeneral(TSRank::MakeTSRankSql(f->month), ranking, &max, &step)) {
            state.SkipWithError("reading failed");
            return;
        }
        drivers = ranking.size();
    }
    state.counters["drivers"] = double(drivers);
}
BENCHMARK(BM_TSRankingReading)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_TSRankingPsql(benchmark::State& state)
{
    if (Fixture* f = Ready(state))
        RunPsql(state, *f, {LiteralSql(TSRank::MakeTSRankSql(f->month))});
}
BENCHMARK(BM_TSRankingPsql)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void RunAccDecReading(benchmark::State& state, int showTimes)
{
    Fixture* f = Ready(state);
    if (!f)
        return;
    ScopedDialogService dialogs;
    clsAlarmLong max, step;
    BatchCondition c = f->month;
    c.ShowTimes = showTimes;
    size_t points = 0;
    for (auto _ : state) {
        std::vector<AccDecMapEvent> list;
        if (AccDecMap::ReadAccDecData(AccDecMap::BuildAccDecQuery(c), &max, &step, list) != AccDecMap::ReadResult::Ok) {
            state.SkipWithError(qPrintable(dialogs->messages().join(u'|')));
            return;
        }
        points = list.size() - 1;
    }
    state.counters["points"] = double(points);
}

void BM_AccDecEventReading(benchmark::State& state)
{
    RunAccDecReading(state, 0);
}
BENCHMARK(BM_AccDecEventReading)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_AccDecEventStatementsPsql(benchmark::State& state)
{
    if (Fixture* f = Ready(state)) {
        const AccDecMap::AccDecQuery q = AccDecMap::BuildAccDecQuery(f->month);
        RunPsql(state, *f, {LiteralSql(q.Rows), LiteralSql(q.Drivers)});
    }
}
BENCHMARK(BM_AccDecEventStatementsPsql)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The floor of the time reading: the same trips' speed and heading bytes, nothing decoded,
// fetched one statement per trip; the bytes fetched.
qint64 FetchSpeedAndHeadingPerTrip(const Fixture& f)
{
    qint64 bytes = 0;
    for (const qint32 id : f.timedTrips) {
        DbReader r = TheDb().query(QStringLiteral("SELECT Speed, Direction FROM OpData WHERE GeneralID=? ORDER BY Page"), {id});
        while (r.next())
            bytes += r.value(0).toByteArray().size() + r.value(1).toByteArray().size();
    }
    return bytes;
}

// The same in one statement.
qint64 FetchSpeedAndHeadingInOneStatement(const Fixture& f)
{
    BatchCondition c = f.month;
    c.ShowTimes = 1;
    const AccDecMap::AccDecQuery q = AccDecMap::BuildAccDecQuery(c);
    const QString trips = q.Rows.Sql.left(q.Rows.Sql.indexOf(QStringLiteral(" ORDER BY")));
    qint64 bytes = 0;
    DbReader r = TheDb().query(QStringLiteral("SELECT O.Speed, O.Direction FROM OpData AS O WHERE O.GeneralID IN (SELECT GeneralID FROM (")
                                   + trips + QStringLiteral(") AS T) ORDER BY O.GeneralID, O.Page"),
                               q.Rows.Params);
    while (r.next())
        bytes += r.value(0).toByteArray().size() + r.value(1).toByteArray().size();
    return bytes;
}

double Milliseconds(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// The time reading, each run after both floors in the same iteration, so a loaded machine
// weighs on all three alike. "ratio" is the reading over the floor of one statement per trip,
// "ratio_one_stmt" over the floor of one statement for all.
void BM_AccDecTimeReading(benchmark::State& state)
{
    Fixture* f = Ready(state);
    if (!f)
        return;
    ScopedDialogService dialogs;
    clsAlarmLong max, step;
    BatchCondition c = f->month;
    c.ShowTimes = 1;
    size_t points = 0;
    double readMs = 0, perTripMs = 0, oneMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        oneMs += Milliseconds([&] { benchmark::DoNotOptimize(FetchSpeedAndHeadingInOneStatement(*f)); });
        perTripMs += Milliseconds([&] { benchmark::DoNotOptimize(FetchSpeedAndHeadingPerTrip(*f)); });
        state.ResumeTiming();
        std::vector<AccDecMapEvent> list;
        AccDecMap::ReadResult result = AccDecMap::ReadResult::Failed;
        readMs += Milliseconds([&] { result = AccDecMap::ReadAccDecData(AccDecMap::BuildAccDecQuery(c), &max, &step, list); });
        if (result != AccDecMap::ReadResult::Ok) {
            state.SkipWithError(qPrintable(dialogs->messages().join(u'|')));
            return;
        }
        points = list.size() - 1;
    }
    const double n = double(state.iterations());
    state.counters["points"] = double(points);
    state.counters["read_ms"] = readMs / n;
    state.counters["floor_per_trip_ms"] = perTripMs / n;
    state.counters["floor_one_stmt_ms"] = oneMs / n;
    state.counters["ratio"] = readMs / perTripMs;
    state.counters["ratio_one_stmt"] = readMs / oneMs;
}
BENCHMARK(BM_AccDecTimeReading)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SpeedAndHeadingBytesPerTrip(benchmark::State& state)
{
    Fixture* f = Ready(state);
    if (!f)
        return;
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = FetchSpeedAndHeadingPerTrip(*f);
    state.counters["trips"] = double(f->timedTrips.size());
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_SpeedAndHeadingBytesPerTrip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SpeedAndHeadingBytesOneStatement(benchmark::State& state)
{
    Fixture* f = Ready(state);
    if (!f)
        return;
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = FetchSpeedAndHeadingInOneStatement(*f);
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_SpeedAndHeadingBytesOneStatement)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    PinLocalTimeZone();   // as the programs do, before anything reads the time zone
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheDb().close();
    FixtureHolder<Fixture>().reset();   // the database goes while the application object lives
    return 0;
}
