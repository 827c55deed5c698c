// The database export plus import, and the purge of a month, over a month of trips of many
// vehicles stored by the StoredTrip fixture; each against its floor in the same run: pg_dump and
// pg_restore of the same tables, and the purge's deletes run by psql in one transaction.
// Run with the test cluster's environment (scripts/dev-db.sh). ZZ_BENCH_VEHICLES (100) and
// ZZ_BENCH_SAMPLES (samples per trip, 600) size the month.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "dbadmin/DbExport.h"
#include "dbadmin/DbImport.h"
#include "dbadmin/DbPurge.h"
#include "fixtures/StoredTrip.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>

namespace {

// The four benchmarks share one Month, which TheMonth builds on first use: it stores the trips in
// a scratch database, then clones that into a template of its own. Each benchmark works on further
// clones, so what one writes never reaches another, and drops them itself. The export and dump
// pair reuse one clone for all iterations, while the purges need a fresh one each time because
// their rows are gone after a run. The program's own jobs run in this process, the floors as child
// processes through Run. An empty template name makes a benchmark skip with the stored error.
int EnvInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    // An unset variable, text that is no number, zero and negative values all give the fallback,
    // so the seeding loops run at least once.
    return ok && v > 0 ? v : fallback;
}

// One trip of `samples` seconds per vehicle and day of May 2023, all cut from one synthetic day.
StoredTrip MonthTrip(int vehicle, int day, int samples)
{
    // Kept between calls, so the synthetic day is generated once per sample count: the default
    // month makes 100 x 31 = 3,100 calls and one generation. The count starts at 0, which EnvInt
    // never returns here, so the first call builds the base.
    static StoredTrip base;
    static int baseSamples = 0;
    const QDateTime first(QDate(2023, 5, 1), QTime(8, 0));
    if (baseSamples != samples) {
        baseSamples = samples;
        base = SyntheticTrip(1, 1, false, first);
        base.RollCalls.clear();
        if (base.Pages.size() > 1)
            base.Pages.resize(1);
        for (StoredTripPage& p : base.Pages) {
            // Only shortens: with 600 samples a longer series keeps its first 600 values, while a
            // shorter or empty one stays as it is and is not padded.
            auto cut = [samples](auto& series) {
                if (series.size() > size_t(samples))
                    series.resize(samples);
            };
            cut(p.Speed), cut(p.Revolution), cut(p.Distance), cut(p.Direction), cut(p.Temp1), cut(p.Temp2);
            cut(p.Temp3), cut(p.Temp4), cut(p.GSenX), cut(p.GSenY), cut(p.GSenZ), cut(p.Mileage), cut(p.AccFlow);
            cut(p.Latitude), cut(p.Longitude);
            p.End = p.Start.addSecs(samples);
        }
        base.EndTime = base.StartTime.addSecs(samples);
        const QDateTime end = base.EndTime;
        // Events past the shortened end would lie outside the trip. With 600 samples a trip
        // starting at 08:00 ends at 08:10, and an event at exactly 08:10 stays.
        base.Events.erase(std::remove_if(base.Events.begin(), base.Events.end(),
                                         [&end](const StoredEvent& e) { return e.Date > end; }),
                          base.Events.end());
    }
    // The shifts go into a copy, since the static base must stay on day 1 for the next call. Trip,
    // pages and events all move by the same number of days, 0 for day 1 and 30 for day 31, so they
    // still agree with one another.
    StoredTrip t = base;
    const int shift = day - 1;
    t.TruckID = vehicle;
    t.TruckNo = 1000 + vehicle;
    // Set for day 1 alone; the Month constructor runs each vehicle's days upward from 1, so the
    // flagged trip is the vehicle's first.
    t.WriteTruck = day == 1;
    t.StartTime = t.StartTime.addDays(shift);
    t.EndTime = t.EndTime.addDays(shift);
    for (StoredTripPage& p : t.Pages) {
        p.Start = p.Start.addDays(shift);
        p.End = p.End.addDays(shift);
    }
    for (StoredEvent& e : t.Events)
        e.Date = e.Date.addDays(shift);
    return t;
}

// Owns the template database from constructor to destructor. The benchmarks test `seeded`, not
// `error`, to learn whether there is a month to work on.
struct Month {
    QString seeded;   // a database holding the month, used as a template
    QString error;
    QTemporaryDir work;
    // BM_PurgeMonth compares its purged count with this.
    int trips = 0;

    Month()
    {
        if (!TestDb::available()) {
            error = QStringLiteral("no test database: run under scripts/dev-db.sh's environment");
            return;
        }
        TestDb db;
        DbConnection c;
        if (!db.ok() || !c.open(db.connectionString(), DbEngine::PostgreSql)) {
            error = db.error() + c.lastError();
            return;
        }
        const int vehicles = EnvInt("ZZ_BENCH_VEHICLES", 100);
        const int samples = EnvInt("ZZ_BENCH_SAMPLES", 600);
        // One transaction holds the whole month instead of a commit for each trip.
        c.beginTransaction();
        for (int v = 1; v <= vehicles && error.isEmpty(); ++v)
            for (int d = 1; d <= 31 && error.isEmpty(); ++d)
                if (WriteStoredTrip(c, MonthTrip(v, d, samples), &error) > 0)
                    ++trips;
        c.commit();
        // PostgreSQL refuses to clone a database while another session is connected to it, so this
        // connection must be closed before the CREATE DATABASE below.
        c.close();
        seeded = db.name() + QStringLiteral("_month");
        if (!TestDb::admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(seeded, db.name()), &error))
            seeded.clear();
    }
    ~Month()
    {
        // FORCE ends sessions still connected, which would otherwise make the drop fail.
        if (!seeded.isEmpty())
            TestDb::admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(seeded));
    }
    // A fresh copy of the month; its name.
    QString copy(const QString& suffix)
    {
        const QString name = seeded + u'_' + suffix;
        // A copy left over under the same name would make the CREATE fail. Callers pass different
        // suffixes, so their copies do not collide.
        TestDb::admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        // The template must have no open session here either, which is why the benchmarks close
        // their connection to it before the next copy is made.
        TestDb::admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, seeded));
        return name;
    }
    static void drop(const QString& name) { TestDb::admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)); }
};

// The first benchmark to call this pays for the seeding, before its timed loop. The pointer is
// returned by reference so that main can reset it; a call after that would seed a new month.
std::unique_ptr<Month>& TheMonth()
{
    static std::unique_ptr<Month> m;
    if (!m)
        m = std::make_unique<Month>();
    return m;
}

QString ConnectionString(const QString& database)
{
    return QStringLiteral("DSN=%1;UID=%2;PWD=;Database=%3;").arg(TestDb::dsn(), TestDb::user(), database);
}

// Host and port come from the same variables that Run hands to the PostgreSQL tools, so the jobs
// and their floors reach the same server.
PgEndpoint Endpoint(const QString& database)
{
    return {qEnvironmentVariable("ZZ_PGHOST"), qEnvironmentVariableIntValue("ZZ_PGPORT"), database, TestDb::user(), {}, {}};
}

// Server, port and user travel in libpq's environment variables, so the argument lists name only
// the database. On failure the tool's standard error text ends up in `error`.
bool Run(const QString& program, const QStringList& args, QString* error)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), qEnvironmentVariable("ZZ_PGHOST"));
    env.insert(QStringLiteral("PGPORT"), qEnvironmentVariable("ZZ_PGPORT"));
    env.insert(QStringLiteral("PGUSER"), TestDb::user());
    p.setProcessEnvironment(env);
    p.start(program, args);
    // -1 waits without the default limit of 30 seconds, which a large month could exceed. The wait
    // also returns false when the program could not be started.
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        *error = program + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}

void BM_ExportImport(benchmark::State& state)
{
    Month& m = *TheMonth();
    if (m.seeded.isEmpty()) {
        state.SkipWithError(m.error.toUtf8().constData());
        return;
    }
    const QString target = m.copy(QStringLiteral("target"));
    DbConnection c;
    c.open(ConnectionString(m.seeded), DbEngine::PostgreSql);
    // The table list is read once, before the timing, and the floor derives its list the same way.
    const QStringList tables = ExportTableList(SchemaTables(c));
    c.close();
    const QString folder = QDir(m.work.path()).filePath(QStringLiteral("export"));
    const QString temp = QDir(m.work.path()).filePath(QStringLiteral("tmp"));
    QDir().mkpath(folder);
    for (auto _ : state) {
        const JobResult out = ExportDatabase(Endpoint(m.seeded), tables, folder, false, QDateTime::currentDateTime(),
                                             QStringLiteral("エクスポート"));
        // A failed export is passed on as the import's result, so the one check below covers both
        // steps and reports the right message.
        const JobResult in = out.Ok ? ImportDatabase(Endpoint(target), tables, folder, temp, {}) : out;
        if (!in.Ok) {
            state.SkipWithError(in.Message.toUtf8().constData());
            // Leaves the loop rather than the function, so the target is still dropped.
            break;
        }
    }
    state.counters["trips"] = m.trips;
    Month::drop(target);
}

// The target is a clone that already has tables and rows, so the dump and the restore carry data
// only (-a) and the tables are emptied before each load. -Fc is a format pg_restore can read, and
// -Z0 keeps compression out of the measured time. The chain stops at the first tool that fails.
void BM_PgDumpRestoreFloor(benchmark::State& state)
{
    Month& m = *TheMonth();
    if (m.seeded.isEmpty()) {
        state.SkipWithError(m.error.toUtf8().constData());
        return;
    }
    const QString target = m.copy(QStringLiteral("floor"));
    DbConnection c;
    c.open(ConnectionString(m.seeded), DbEngine::PostgreSql);
    const QStringList tables = ExportTableList(SchemaTables(c));
    c.close();
    const QString dump = QDir(m.work.path()).filePath(QStringLiteral("floor.dump"));
    QString error;
    for (auto _ : state) {
        // The same tables' data, one transaction for the load, as the import does.
        const bool ok = Run(QStringLiteral("pg_dump"), {"-Fc", "-Z0", "-a", "-f", dump, "-d", m.seeded}, &error)
                        && Run(QStringLiteral("psql"), {"-q", "-d", target, "-c", "TRUNCATE " + tables.join(u',')}, &error)
                        && Run(QStringLiteral("pg_restore"), {"-a", "--single-transaction", "-d", target, dump}, &error);
        if (!ok) {
            state.SkipWithError(error.toUtf8().constData());
            break;
        }
    }
    Month::drop(target);
}

void BM_PurgeMonth(benchmark::State& state)
{
    Month& m = *TheMonth();
    if (m.seeded.isEmpty()) {
        state.SkipWithError(m.error.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        // Cloning, connecting and dropping stay outside the timing, so only the purge itself is
        // measured.
        state.PauseTiming();
        const QString name = m.copy(QStringLiteral("purge"));
        DbConnection c;
        c.open(ConnectionString(name), DbEngine::PostgreSql);
        state.ResumeTiming();
        int trips = 0;
        // Every trip starts in May, so a cut-off of 1 June has to take them all; any other count
        // means the run did different work and its time is worthless.
        const JobResult r = PurgeTrips(c, PurgeCutoff(QDate(2023, 6, 1)), &trips);
        state.PauseTiming();
        c.close();
        Month::drop(name);
        // The library stops the timer itself when the loop ends, so it has to be running again by
        // then.
        state.ResumeTiming();
        if (!r.Ok || trips != m.trips) {
            state.SkipWithError(r.Ok ? "not every trip went" : r.Message.toUtf8().constData());
            break;
        }
    }
}

void BM_PurgeMonthPsqlFloor(benchmark::State& state)
{
    Month& m = *TheMonth();
    if (m.seeded.isEmpty()) {
        state.SkipWithError(m.error.toUtf8().constData());
        return;
    }
    // The same statements with the cut-off written in, one transaction, then the same vacuum.
    DbConnection c;
    c.open(ConnectionString(m.seeded), DbEngine::PostgreSql);
    const QStringList cascade = PurgeCascade(c);
    c.close();
    // Each statement looks the trips up in General afresh, so the cascade has to name General
    // after the tables that use this subquery; once its rows are gone, the subquery finds nothing.
    const QString chosen = QStringLiteral("(SELECT ID FROM General WHERE StartTime<'2023-06-01')");
    QString script = QStringLiteral("BEGIN;\n");
    // The last branch serves tables that carry the trip's id as GeneralID. TenkoAns is reached
    // through TenkoLog and so must precede it, AlldataWarn is matched by vehicle, start and end,
    // TruckExpDetails by its own ID, and EntrysNew keeps its rows with the link set to 0.
    for (const QString& t : cascade) {
        if (t == u"TenkoAns")
            script += "DELETE FROM TenkoAns WHERE TenkoLogID IN (SELECT TenkoLogID FROM TenkoLog WHERE GeneralID IN " + chosen + ");\n";
        else if (t == u"AlldataWarn")
            script += "DELETE FROM AlldataWarn a USING General g WHERE g.TruckID=a.TruckID AND g.StartTime=a.StartTime "
                      "AND g.EndTime=a.EndTime AND g.StartTime<'2023-06-01';\n";
        else if (t == u"EntrysNew")
            script += "UPDATE EntrysNew SET GeneralID=0,REC_UpDate=CURRENT_TIMESTAMP WHERE GeneralID IN " + chosen + ";\n";
        else if (t == u"TruckExpDetails")
            script += "DELETE FROM TruckExpDetails WHERE ID IN " + chosen + ";\n";
        else if (t == u"General")
            script += "DELETE FROM General WHERE StartTime<'2023-06-01';\n";
        else
            script += "DELETE FROM " + t + " WHERE GeneralID IN " + chosen + ";\n";
    }
    // VACUUM cannot run inside a transaction block, so it follows the COMMIT.
    script += "COMMIT;\nVACUUM (ANALYZE) " + cascade.join(u',') + ";\n";
    const QString file = QDir(m.work.path()).filePath(QStringLiteral("purge.sql"));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(script.toUtf8());
    // Closing flushes the script to disk before psql, another process, opens it.
    f.close();
    QString error;
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = m.copy(QStringLiteral("psql"));
        state.ResumeTiming();
        // Without ON_ERROR_STOP psql carries on after a failed statement and still exits with 0,
        // which Run would take for success. The measured time includes starting psql.
        const bool ok = Run(QStringLiteral("psql"), {"-q", "-v", "ON_ERROR_STOP=1", "-d", name, "-f", file}, &error);
        state.PauseTiming();
        Month::drop(name);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError(error.toUtf8().constData());
            break;
        }
    }
}

BENCHMARK(BM_ExportImport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PgDumpRestoreFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PurgeMonth)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PurgeMonthPsqlFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ScopedDialogService quiet;   // no message box may block a run
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Drops the template while the application object still lives; left to static destruction, it
    // would happen after main had returned.
    TheMonth().reset();
    return 0;
}
