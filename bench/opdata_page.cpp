// One full day page of OpData (every series at 86,400 samples, 2.9 MB) written and read back
// through the database layer, next to the same bytes loaded by one COPY through psql.
// Needs the test cluster: eval "$(bash scripts/dev-db.sh /tmp/zz-mine)"; bench_opdata_page
#include "core/DbConnection.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// One sample a second over a whole day: 24 * 3600 = 86,400.
constexpr int Samples = 86400;

// Name and sample width of one series. The fixture turns each entry into one blob of Samples *
// bytesPerSample bytes and one name in the column list.
struct Column {
    const char* name;
    int bytesPerSample;
};
// The widths add up to 34 bytes a second, so a page holds 34 * 86,400 = 2,937,600 bytes. The order
// here fixes both the column list and the parameter order.
const Column Columns[] = {
    {"Speed", 1}, {"Revolution", 1}, {"Distance", 2}, {"AccFlow", 4}, {"Latitude", 4}, {"Longitude", 4},
    {"Direction", 2}, {"Temp1", 2}, {"Temp2", 2}, {"Temp3", 2}, {"Temp4", 2}, {"GSenX", 2}, {"GSenY", 2},
    {"GSenZ", 2}, {"Mileage", 2},
};

// Shared input of the three benchmarks. db is declared after tdb and so is destroyed before it.
struct Fixture {
    std::unique_ptr<TestDb> tdb;
    DbConnection db;
    QVariantList series;
    QString columnList;
    qint64 bytes = 0;
    // Set as the last step of the constructor, so an early return leaves it false and the
    // benchmarks skip.
    bool ok = false;

    Fixture()
    {
        tdb = std::make_unique<TestDb>();
        if (!tdb->ok() || !db.open(tdb->connectionString(), DbEngine::PostgreSql))
            return;
        QStringList names;
        // A fixed seed gives the same bytes in every run, which keeps timings comparable.
        quint32 rngState = 12345;
        for (const Column& c : Columns) {
            // The buffer may start uninitialized because the loop below writes every byte of it.
            QByteArray a(Samples * c.bytesPerSample, Qt::Uninitialized);
            for (char& b : a) {
                rngState = rngState * 1103515245u + 12345u;
                // Takes the top byte of the state: the low bits of such a generator repeat after
                // short periods.
                b = char(rngState >> 24);
            }
            bytes += a.size();
            series << a;
            names << QString::fromLatin1(c.name);
        }
        columnList = names.join(QLatin1Char(','));
        ok = true;
    }
    // Builds one "?" for GeneralID and one per series, 16 in all, so callers must pass the ID
    // first and then the series in Columns order.
    QString insertSql() const
    {
        QString marks;
        for (size_t i = 0; i < std::size(Columns); ++i)
            marks += QStringLiteral(",?");
        return QStringLiteral("INSERT INTO OpData WITH(ROWLOCK) (GeneralID,Page,RecDate,RecStart,RecEnd,%1) "
                              "VALUES (?,1,'2024/06/01','2024/06/01 00:00:00','2024/06/01 23:59:59'%2)")
            .arg(columnList, marks);
    }
};

// Built on the first call, which each benchmark makes ahead of its timed loop, so the setup is not
// measured.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_WriteDayPage(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no test cluster (scripts/dev-db.sh)");
        return;
    }
    const QString sql = f.insertSql();
    for (auto _ : state) {
        // Appends the series one by one after the ID, giving the 16 values insertSql() expects.
        QVariantList params{1};
        params += f.series;
        if (!f.db.execute(sql, params)) {
            state.SkipWithError(f.db.lastError().toUtf8().constData());
            return;
        }
        // The row is removed with the clock stopped, so each timed insert starts without a row for
        // GeneralID 1.
        state.PauseTiming();
        f.db.execute(QStringLiteral("DELETE FROM OpData WHERE GeneralID=1"));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

void BM_ReadDayPage(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no test cluster (scripts/dev-db.sh)");
        return;
    }
    QVariantList params{2};
    params += f.series;
    // The library may call this function several times while it looks for an iteration count, so
    // the row of an earlier call is removed before a new one is inserted.
    f.db.execute(QStringLiteral("DELETE FROM OpData WHERE GeneralID=2"));
    if (!f.db.execute(f.insertSql(), params)) {
        state.SkipWithError(f.db.lastError().toUtf8().constData());
        return;
    }
    const QString sql = QStringLiteral("SELECT Page,RecDate,RecStart,RecEnd,%1 FROM OpData WITH (READPAST) "
                                       "WHERE GeneralID=? ORDER BY Page").arg(f.columnList);
    for (auto _ : state) {
        DbReader r = f.db.query(sql, {2});
        qint64 got = 0;
        // Columns 0 to 3 are Page and the three dates; the series start at 4.
        while (r.next())
            for (int c = 4; c < r.columnCount(); ++c)
                got += r.value(c).toByteArray().size();
        // A missing or shortened page would otherwise count as a fast read. Sizes alone are
        // compared, not contents.
        if (got != f.bytes) {
            state.SkipWithError("short read");
            return;
        }
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

// The floor: the same bytes as one COPY row through psql (hex bytea text), process start included.
void BM_CopyFloorPsql(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no test cluster (scripts/dev-db.sh)");
        return;
    }
    // COPY's text format: tabs between fields, a newline after the row, then a line with \. as end
    // of data. The four backslashes in the literal send two, which COPY reads as one, leaving \x
    // and the hex digits for bytea.
    QByteArray row = "3\t1\t2024-06-01\t2024-06-01 00:00:00\t2024-06-01 23:59:59";
    for (const QVariant& s : f.series)
        row += "\t\\\\x" + s.toByteArray().toHex();
    row += "\n\\.\n";
    const QStringList args{QStringLiteral("-q"), QStringLiteral("-h"), qEnvironmentVariable("ZZ_PGHOST"),
                           QStringLiteral("-p"), qEnvironmentVariable("ZZ_PGPORT"), QStringLiteral("-U"),
                           qEnvironmentVariable("ZZ_PGUSER"), QStringLiteral("-d"), f.tdb->name(),
                           QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
                           QStringLiteral("COPY OpData (GeneralID,Page,RecDate,RecStart,RecEnd,%1) FROM STDIN")
                               .arg(f.columnList)};
    for (auto _ : state) {
        QProcess psql;
        psql.start(QStringLiteral("psql"), args);
        psql.write(row);
        // Closing the channel lets psql see the end of its input once the buffered row has been
        // written.
        psql.closeWriteChannel();
        // A run over 60 seconds or a non-zero exit code ends the benchmark with psql's own error
        // text.
        if (!psql.waitForFinished(60000) || psql.exitCode() != 0) {
            state.SkipWithError(psql.readAllStandardError().constData());
            return;
        }
        state.PauseTiming();
        f.db.execute(QStringLiteral("DELETE FROM OpData WHERE GeneralID=3"));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

} // namespace

BENCHMARK(BM_WriteDayPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDayPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFloorPsql)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
