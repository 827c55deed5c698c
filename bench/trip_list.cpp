// The trip list over 100,000 trips of 150 vehicles in 24 months (a tenth with two drivers):
// from the statement to the first 23 formatted rows of one month (about 4,600 rows) through the
// program's connection, the same with the progress bar's count and steps as the dialog takes them,
// the driver's share (every value fetched, nothing converted), the floor (the same statement and
// values run by psql, its own \timing, output discarded; the first page's runs also time it in
// between and print the ratio), and a list holding every trip. The time zone is pinned as the
// programs pin it.
// Needs the test cluster: eval "$(bash scripts/dev-db.sh /tmp/zz-mine)"; bench_trip_list
#include "BenchSupport.h"
#include "core/CommonHelpers.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "support/TestDb.h"
#include "triplist/TripListColumns.h"
#include "triplist/TripListPaging.h"
#include "triplist/TripListQuery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Fixture {
    std::unique_ptr<TestDb> tdb;
    DbConnection db;
    QString error;
    TripListOptions options;   // classic model, every data kind

    Fixture()
    {
        if (!OpenBenchDatabase(tdb, db, error))
            return;
        options.NaviFlg = true;
        const char* const setup[] = {
            "INSERT INTO Trucks (ID, TruckNo, RegNumber) SELECT v, 1000 + v, '品川100あ' || v FROM generate_series(1, 150) v",
            "INSERT INTO Drivers (ID, Name, BelongID) SELECT d, '乗務員' || d, 1 FROM generate_series(1, 300) d",
            // One trip every 631 seconds from 2023-01-01: 100,000 trips over 24 months.
            "INSERT INTO General (Date, TruckID, StartTime, EndTime, Distance, AccFlow, Mileage, Idling, InputDate,"
            " flgOrvane, EnergyLoss20, EnergyLoss40, EnergyLoss60, EnergyLoss80, Dist0, Dist20, Dist40, Dist60, Dist80)"
            " SELECT date_trunc('day', s), 1 + i % 150, s, s + interval '9 hours', 100 + i % 250, 20 + i % 40,"
            " 4.5, 10 + i % 20, s + interval '10 hours', 0, 1.5 + i % 7, 2.5, 3.0 + i % 3, 1.0, 5, 20, 30, 25, 20"
            " FROM (SELECT i, timestamp '2023-01-01 00:00:00' + i * interval '631 seconds' AS s"
            "       FROM generate_series(0, 99999) i) AS t",
            "INSERT INTO DriversOfOp (GeneralID, DriverID) SELECT ID, 1 + ID % 300 FROM General",
            "INSERT INTO DriversOfOp (GeneralID, DriverID) SELECT ID, 1 + (ID + 7) % 300 FROM General WHERE ID % 10 = 0",
            "ANALYZE",
        };
        for (const char* sql : setup)
            if (!db.execute(QString::fromUtf8(sql))) {
                error = db.lastError();
                return;
            }
    }

    SqlStatement monthStatement() const
    {
        return BuildTripListSql(options, {MonthPeriod(QDate(2024, 6, 15)), {}, {}});
    }

    // The first page as the list shows it.
    static int formatFirstPage(const TripRows& rows, const TripListOptions& o, benchmark::State& state)
    {
        const TripPage page = PageAt(0, TripRowCount(rows));
        int cells = 0;
        for (int k = page.First; k <= page.Last; ++k)
            for (int c = 1; c < o.columnCount(); ++c) {
                QString text = TripCellText(rows[size_t(k)], c, o);
                benchmark::DoNotOptimize(text);
                ++cells;
            }
        return cells;
    }
};

// The psql floor's time of the month's statement, one run.
double PsqlFloorMilliseconds(const Fixture& f)
{
    PsqlRun one;
    one.Statements = 1;
    return PsqlMilliseconds(f.tdb->name(), LiteralSql(f.monthStatement()) + u';', one);
}

// Each iteration is followed by one psql run of the same statement (not timed here), so the
// printed ratio compares the two under the same load.
void BM_FirstPageOfOneMonth(benchmark::State& state)
{
    Fixture& f = SharedFixture<Fixture>();
    if (!f.error.isEmpty()) {
        state.SkipWithError(qPrintable(f.error));
        return;
    }
    const bool counted = state.range(0) != 0;
    int rowCount = 0;
    double listMs = 0, floorMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const SqlStatement s = f.monthStatement();
        TripRows rows;
        qint64 total = 0;
        int read = 0;
        const TripListResult r = counted ? LoadTripRows(f.db, f.options, s, rows, [&read](int n) { read = n; }, 500,
                                                        [&total](qint64 count) { total = count; })
                                         : LoadTripRows(f.db, f.options, s, rows);
        benchmark::DoNotOptimize(total + read);
        if (!r.Ok) {
            state.SkipWithError(qPrintable(r.Error));
            return;
        }
        Fixture::formatFirstPage(rows, f.options, state);
        rowCount = TripRowCount(rows);
        listMs += double(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        const double psql = PsqlFloorMilliseconds(f);
        if (psql < 0) {
            state.SkipWithError("psql did not report a time");
            return;
        }
        floorMs += psql;
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["rows"] = rowCount;
    state.counters["list_ms"] = listMs / n;
    state.counters["psql_ms"] = floorMs / n;
    state.counters["ratio"] = listMs / floorMs;
    state.SetLabel(counted ? "with the progress bar's count and steps" : "statement to first page");
}
BENCHMARK(BM_FirstPageOfOneMonth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The driver's share: the same statement read through the connection, every value fetched and
// nothing converted or kept.
void BM_DriverValuesOnlyOneMonth(benchmark::State& state)
{
    Fixture& f = SharedFixture<Fixture>();
    if (!f.error.isEmpty()) {
        state.SkipWithError(qPrintable(f.error));
        return;
    }
    for (auto _ : state) {
        const SqlStatement s = f.monthStatement();
        DbReader r = f.db.query(s.Sql, s.Params);
        const int columns = r.columnCount();
        while (r.next())
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(r.value(c));
    }
}
BENCHMARK(BM_DriverValuesOnlyOneMonth)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_PsqlFloorOneMonth(benchmark::State& state)
{
    Fixture& f = SharedFixture<Fixture>();
    if (!f.error.isEmpty()) {
        state.SkipWithError(qPrintable(f.error));
        return;
    }
    for (auto _ : state) {
        const double ms = PsqlFloorMilliseconds(f);
        if (ms < 0) {
            state.SkipWithError("psql did not report a time");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_PsqlFloorOneMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AllTrips(benchmark::State& state)
{
    Fixture& f = SharedFixture<Fixture>();
    if (!f.error.isEmpty()) {
        state.SkipWithError(qPrintable(f.error));
        return;
    }
    const TripPeriod all{QDateTime(QDate(2022, 12, 31), QTime(0, 0)), QDateTime(QDate(2025, 1, 31), QTime(23, 59, 59))};
    int rowCount = 0;
    for (auto _ : state) {
        TripRows rows;
        const TripListResult r = LoadTripRows(f.db, f.options, BuildTripListSql(f.options, {all, {}, {}}), rows);
        if (!r.Ok) {
            state.SkipWithError(qPrintable(r.Error));
            return;
        }
        Fixture::formatFirstPage(rows, f.options, state);
        rowCount = TripRowCount(rows);
    }
    state.counters["rows"] = rowCount;
}
BENCHMARK(BM_AllTrips)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    PinLocalTimeZone();   // as the programs do, before anything reads the time zone
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FixtureHolder<Fixture>().reset();   // the database goes while the application object lives
    return 0;
}
