// Recalculating a seven-day Orvane card trip (one sample a second) with congestion and
// engine-brake detection on: the whole recalculation with its write-back to the test database,
// and the statistics steps alone. Run with the test cluster's environment (scripts/dev-db.sh).
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "fixtures/StoredTrip.h"
#include "support/TestDb.h"
#include "trip/RecalcAccDec.h"
#include "trip/RecalcOpData.h"
#include "trip/TemporaryStop.h"
#include "trip/TripLoader.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// State shared by all benchmarks here. An empty error means both trips were loaded; otherwise each
// benchmark skips with that text.
struct Loaded {
    std::unique_ptr<TestDb> testDb;
    DbConnection db;
    TripRecords trip;
    TripRecords logger;   // a seven-day logger trip for the temporary-stop judgement
    QString error;
};

// Settings for both recalculation benchmarks, with ARFlag and Enginebrake switched on so that
// those detections are part of the measured work.
RecalcSettings Settings()
{
    RecalcSettings s;
    s.Preference.DeadZone = 15;
    s.Preference.SpeedLimit = 8;
    s.Preference.UnitTime = 2;
    s.Preference.IdleStart = 5;
    s.AccumRevoEx.ARFlag = 1;
    s.AccumRevoEx.ARSpeed = 20;
    s.AccumRevoEx.ARTime = 300;
    s.AccumRevoEx.AROver = 30;
    s.AccumRevoEx.Enginebrake = 1;
    s.HasMileage = true;
    return s;
}

// Tells main() whether Trip() has run. Without it, the cleanup there would create and fill a test
// database just to drop it, for example when a filter selects no benchmark.
bool tripMade = false;

Loaded& Trip()
{
    static Loaded st;
    if (tripMade)
        return st;
    // Set before the first step that can fail, so a failed setup is not tried again: later calls
    // return the same object with its error.
    tripMade = true;
    if (!TestDb::available()) {
        st.error = QStringLiteral("no test database: run under scripts/dev-db.sh's environment");
        return st;
    }
    st.testDb = std::make_unique<TestDb>();
    if (!st.testDb->ok() || !st.db.open(st.testDb->connectionString(), DbEngine::PostgreSql)) {
        st.error = st.testDb->error() + st.db.lastError();
        return st;
    }
    const qint32 id =
        WriteStoredTrip(st.db, SyntheticTrip(1, 7, false, QDateTime(QDate(2026, 4, 6), QTime(0, 0))), &st.error);
    // The trip to be recalculated gets a row in each of these two tables; the logger trip below,
    // which is only judged for stops, gets none here.
    st.db.execute(QStringLiteral("INSERT INTO CruisingSpeed (GeneralID) VALUES (?)"), {id});
    st.db.execute(QStringLiteral("INSERT INTO RevValue (GeneralID) VALUES (?)"), {id});
    ClearOpData(st.trip);
    // Set after ClearOpData(), so clearing the records cannot wipe the ID that LoadOpData() needs.
    st.trip.General.ID = id;
    TripLoadSettings ls;
    ls.HasMileage = true;
    // An ID of 0 or less means the trip was not stored, and loading is then not attempted. The
    // prefix goes in front of whatever text WriteStoredTrip() left.
    if (id <= 0 || !LoadOpData(st.db, ls, st.trip.General, st.trip.OpDataPages, st.trip.TripEvents,
                               st.trip.TenkoRecords))
        st.error = QStringLiteral("load failed: ") + st.error;
    const qint32 gps =
        WriteStoredTrip(st.db, SyntheticTrip(100, 7, false, QDateTime(QDate(2026, 4, 6), QTime(0, 0))), &st.error);
    ClearOpData(st.logger);
    st.logger.General.ID = gps;
    if (gps <= 0 || !LoadOpData(st.db, ls, st.logger.General, st.logger.OpDataPages, st.logger.TripEvents,
                                st.logger.TenkoRecords))
        st.error = QStringLiteral("logger trip load failed: ") + st.error;
    return st;
}

// Adds up the upper index of Speed on each page. Pages count from 1, so entry 0 is passed over.
qint64 Seconds(const OpDataPageArray& pages)
{
    qint64 n = 0;
    for (size_t p = 1; p < pages.size(); ++p) n += Ubound(pages[p].Speed);
    return n;
}

void BM_RecalcSevenDays(benchmark::State& state)
{
    Loaded& t = Trip();
    if (!t.error.isEmpty()) {
        state.SkipWithError(t.error.toUtf8().constData());
        return;
    }
    ScopedDialogService dialogs;
    const RecalcSettings settings = Settings();
    for (auto _ : state) {
        // Header and events are copied for each pass, so every recalculation starts from the
        // loaded values and not from the previous result. The copies are inside the timed loop;
        // the pages are passed without one.
        GeneralData header = t.trip.General;
        EventDataArray events = t.trip.TripEvents;
        if (!RecalcOpData(t.db, settings, header, t.trip.OpDataPages, events)) {
            state.SkipWithError("recalculation failed");
            return;
        }
    }
    state.counters["seconds"] = double(Seconds(t.trip.OpDataPages));
}
BENCHMARK(BM_RecalcSevenDays)->Unit(benchmark::kMillisecond);

// The statistics steps without the database.
void BM_RecalcStepsSevenDays(benchmark::State& state)
{
    Loaded& t = Trip();
    if (!t.error.isEmpty()) {
        state.SkipWithError(t.error.toUtf8().constData());
        return;
    }
    ScopedDialogService dialogs;
    const RecalcSettings settings = Settings();
    for (auto _ : state) {
        GeneralData header = t.trip.General;
        EventDataArray events = t.trip.TripEvents;
        // Fresh zeroed bands for each pass, so no sums carry over.
        SpeedBandArray sb{};
        RevBandArray rb{};
        // The steps run in this order on one header, and the first that fails keeps the rest from
        // running.
        const bool ok = CalcSpeedStatistics(header, t.trip.OpDataPages, settings, sb, rb) &&
                        CalcIdlingStatistics(header, t.trip.OpDataPages, settings) &&
                        CalcRevolutionsPerKm(header, t.trip.OpDataPages, settings) &&
                        RecalcAccDec(header, t.trip.OpDataPages, events, settings.Preference, kAccDecRecalcMode);
        if (!ok) {
            state.SkipWithError("a step failed");
            return;
        }
        benchmark::DoNotOptimize(header.AccumRevoEx);
    }
    state.counters["seconds"] = double(Seconds(t.trip.OpDataPages));
}
BENCHMARK(BM_RecalcStepsSevenDays)->Unit(benchmark::kMillisecond);

// Judging a seven-day logger trip against stop places scattered over its region (the argument
// is the number of places), most of them far from the route.
void BM_TemporaryStopsSevenDays(benchmark::State& state)
{
    Loaded& t = Trip();
    if (!t.error.isEmpty()) {
        state.SkipWithError(t.error.toUtf8().constData());
        return;
    }
    // Starts with one blank entry at index 0, so the place with ID k + 1 lands at index k + 1.
    PlaceList places(1);
    // The fixed seed makes the places the same in every run, and the 100 places of the small case
    // are the first 100 of the large one.
    quint32 rngState = 7;
    auto rnd = [&rngState](int n) {
        rngState = rngState * 1103515245u + 12345u;
        return int((rngState >> 16) % quint32(n));
    };
    // Places within about 100 km of the route's start, every direction, radius 30 to 99 m.
    const OpDataPage& first = t.logger.OpDataPages[1];
    // range(0) is the place count given by Arg() at the registration below.
    for (int k = 0; k < state.range(0); ++k) {
        PlaceData p;
        p.ID = k + 1;
        p.Latitude = first.Latitude[1] + rnd(108000) - 54000;
        p.Longitude = first.Longitude[1] + rnd(108000) - 54000;
        // Two of the four stop slots are filled; the other two get direction -1 and zero angle,
        // radius and time.
        p.StopDirection = {qint16(rnd(360)), qint16(rnd(360)), -1, -1};
        p.StopAngle = {30, 30, 0, 0};
        // rnd(70) gives 0 to 69, hence radii of 30 to 99.
        p.StopRadius = {qint16(30 + rnd(70)), qint16(30 + rnd(70)), 0, 0};
        p.StopTime = {3, 3, 0, 0};
        places.push_back(p);
    }
    for (auto _ : state) {
        // The judgement gets its own copy of header and events each time, so stops found in one
        // pass are not there for the next. The place list is built once, outside the timing.
        GeneralData header = t.logger.General;
        EventDataArray events = t.logger.TripEvents;
        if (!RecalcTemporaryStops(header, t.logger.OpDataPages, events, places, 100)) {
            state.SkipWithError("judgement failed");
            return;
        }
        benchmark::DoNotOptimize(header.HiFreqOpAcc);
    }
    state.counters["seconds"] = double(Seconds(t.logger.OpDataPages));
}
// Two counts a factor of ten apart show how the cost grows with the number of places.
BENCHMARK(BM_TemporaryStopsSevenDays)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ScopedDialogService quiet;   // no message box may block a run
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The connection and the test database go while the application object still exists.
    if (tripMade) {
        // The connection is closed before its database is dropped. After a failed setup testDb may
        // be empty, and reset() then does nothing.
        Trip().db.close();
        Trip().testDb.reset();
    }
    return 0;
}
