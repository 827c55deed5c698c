// Loading a seven-day Orvane card trip (one sample a second, both stored layouts) from the test
// database into the in-memory trip. Run with the test cluster's environment (scripts/dev-db.sh).
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "BenchSupport.h"
#include "fixtures/StoredTrip.h"
#include "support/TestDb.h"
#include "trip/DayPages.h"
#include "trip/TripLoader.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct Stored {
    std::unique_ptr<TestDb> testDb;
    DbConnection db;
    qint32 newer = 0;
    qint32 older = 0;
    QString error;
};

bool databaseMade = false;

Stored& Database()
{
    static Stored st;
    if (databaseMade)
        return st;
    databaseMade = true;
    if (!TestDb::available()) {
        st.error = QStringLiteral("no test database: run under scripts/dev-db.sh's environment");
        return st;
    }
    st.testDb = std::make_unique<TestDb>();
    if (!st.testDb->ok() || !st.db.open(st.testDb->connectionString(), DbEngine::PostgreSql)) {
        st.error = st.testDb->error() + st.db.lastError();
        return st;
    }
    const QDateTime start(QDate(2026, 4, 6), QTime(0, 0));
    st.newer = WriteStoredTrip(st.db, SyntheticTrip(1, 7, false, start), &st.error);
    st.older = WriteStoredTrip(st.db, SyntheticTrip(1, 7, true, start), &st.error);
    return st;
}

void LoadSevenDays(benchmark::State& state, bool older)
{
    Stored& s = Database();
    const qint32 id = older ? s.older : s.newer;
    if (id <= 0) {
        state.SkipWithError(s.error.toUtf8().constData());
        return;
    }
    TripLoadSettings settings;
    TripRecords trip;
    qint64 seconds = 0;
    for (auto _ : state) {
        ClearOpData(trip);
        trip.General.ID = id;
        if (!LoadOpData(s.db, settings, trip.General, trip.OpDataPages, trip.TripEvents, trip.TenkoRecords)) {
            state.SkipWithError("load failed");
            return;
        }
        seconds = 0;
        for (qsizetype p = 1; p <= Ubound(trip.OpDataPages); ++p)
            seconds += Ubound(trip.OpDataPages[size_t(p)].Speed);
    }
    state.counters["seconds"] = double(seconds);
}

// The share of the load spent fetching the stored rows alone.
void BM_FetchSevenDayRows(benchmark::State& state)
{
    Stored& s = Database();
    if (s.newer <= 0) {
        state.SkipWithError(s.error.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        DbReader r = s.db.query(QStringLiteral("SELECT * FROM OpData WHERE GeneralID=%1 ORDER BY Page").arg(s.newer));
        qint64 bytes = 0;
        while (r.next())
            for (int c = 0; c < r.columnCount(); ++c)
                bytes += r.value(c).toByteArray().size();
        benchmark::DoNotOptimize(bytes);
    }
}

// The share spent building the pages from rows already read (decoding, strips, baselines,
// ideal speed, mileage, track clean-up), without the database.
void BM_BuildSevenDayPages(benchmark::State& state)
{
    const StoredTrip stored = SyntheticTrip(1, 7, false, QDateTime(QDate(2026, 4, 6), QTime(0, 0)));
    const std::vector<OpDataRow> rows = StoredTripRows(stored);
    GeneralData header;
    header.flgOrvane = 1;
    header.LockFlag = 5;
    header.Distance = stored.Distance;
    header.AccFlow = stored.AccFlow;
    EventDataArray events(1);
    OpDataPageArray pages;
    for (auto _ : state) {
        GeneralData h = header;
        BuildDayPages(h, rows, pages, events, 0);
        benchmark::DoNotOptimize(pages.data());
    }
}

void BM_LoadSevenDayKind1Newer(benchmark::State& state) { LoadSevenDays(state, false); }
void BM_LoadSevenDayKind1Older(benchmark::State& state) { LoadSevenDays(state, true); }
BENCHMARK(BM_FetchSevenDayRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSevenDayPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSevenDayKind1Newer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSevenDayKind1Older)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ScopedDialogService quiet;   // no message box may block a run
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The connection and the test database go while the application object still exists.
    if (databaseMade) {
        Database().db.close();
        Database().testDb.reset();
    }
    return 0;
}
