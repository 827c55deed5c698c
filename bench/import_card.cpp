// A generated seven-day card of data kind 1 imported end to end by the real import server over
// TCP (readers, statistics and the registration of every row), next to the floor: the same rows'
// bytes written by one psql run of COPY statements.
// Needs the test cluster and the KVX binary beside this one:
//   eval "$(bash scripts/dev-db.sh /tmp/zz-mine)"; bench_import_card
#include "BenchSupport.h"
#include "core/DbConnection.h"
#include "fixtures/CardGenerator.h"
#include "server/KvxProtocol.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpSocket>
#include <benchmark/benchmark.h>

#include <memory>

using namespace kvx;

namespace {

// One list drives both the clearing and the COPY floor, so a table missing here would keep its
// rows from one iteration to the next and be left out of the floor's bytes.
const char* const kTripTables[] = {"General",   "OpData",      "OpDataSub", "EventLog",         "DriversOfOp",
                                   "CruisingSpeed", "RevValue", "PeakOfRev", "GSensorAV",        "DriversTime",
                                   "TenkoLog",  "TenkoAns",    "AlldataWarn", "CriterionHistory"};

// Shared by both benchmarks. A non-empty error means it cannot be used. Members are destroyed in
// reverse order, so the client and the server go before the connection and the test database they
// depend on.
struct Fixture {
    std::unique_ptr<TestDb> tdb;
    DbConnection db;
    std::unique_ptr<ImportServer> server;
    QString work, error;
    QTcpSocket client;
    cardgen::Script script = cardgen::DemoScript(1, 7);
    qint64 samples = 0;

    // A failed step sets error and returns early where later steps depend on it, which can leave
    // server null and samples at 0; callers check error first.
    Fixture()
    {
        tdb = std::make_unique<TestDb>();
        if (!tdb->ok() || !db.open(tdb->connectionString(), DbEngine::PostgreSql)) {
            error = QStringLiteral("no test cluster (scripts/dev-db.sh)");
            return;
        }
        server = std::make_unique<ImportServer>(*tdb, QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
        work = server->workFolder();
        if (!server->start(client))
            error = QStringLiteral("the import server did not start");
        // Simulated from the same script that WriteCardFolder gets, so the count matches the card
        // and serves as the item count of both benchmarks.
        samples = cardgen::Simulate(script).Samples.size();
    }

    void clearTrips()
    {
        for (const char* t : kTripTables)
            db.execute(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    }

    // One import; empty on success, else the failing record.
    QString importCard()
    {
        client.write(BuildRequestFrame({QStringLiteral("read"), work, QStringLiteral("0")}));
        client.waitForBytesWritten(5000);
        KvxFrameBuffer buffer;
        // Five minutes for the whole answer, however many records arrive in between.
        QDeadlineTimer deadline(300000);
        while (!deadline.hasExpired()) {
            // Data already buffered is taken without waiting, as waitForReadyRead only reports new
            // arrivals. The one-second limit brings the loop back to the deadline.
            if (client.bytesAvailable() == 0 && !client.waitForReadyRead(1000))
                continue;
            buffer.append(client.readAll());
            // One read may hold several frames or part of one; an unfinished frame stays in the
            // buffer for the next read.
            while (auto f = buffer.takeFrame()) {
                const QStringList r = SplitRecord(*f);
                if (r.value(0) == QLatin1String("I"))
                    return QString();
                // A second field of 91 or more is a failure: "X", "95" returns "X 95". A missing
                // or non-numeric field converts to 0, so such records are passed over, as are
                // lower numbers.
                if (r.value(1).toInt() >= 91)
                    return r.join(u' ');
            }
        }
        return QStringLiteral("no answer");
    }

    // ON_ERROR_STOP makes psql exit non-zero when a statement fails, which the exit code checks
    // rely on; -X keeps a user's psqlrc out of the run.
    QStringList psqlArgs() const
    {
        return {QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-h"), qEnvironmentVariable("ZZ_PGHOST"),
                QStringLiteral("-p"), qEnvironmentVariable("ZZ_PGPORT"), QStringLiteral("-U"),
                qEnvironmentVariable("ZZ_PGUSER"), QStringLiteral("-d"), tdb->name(), QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1")};
    }
};

void BM_ImportSevenDayCardOverTcp(benchmark::State& state)
{
    Fixture& f = SharedFixture<Fixture>();
    if (!f.error.isEmpty()) {
        state.SkipWithError(qPrintable(f.error));
        return;
    }
    for (auto _ : state) {
        // Emptying the tables and writing the card are kept out of the time; only the request and
        // the wait for its answer count.
        state.PauseTiming();
        f.clearTrips();
        cardgen::WriteCardFolder(f.script, f.work);
        state.ResumeTiming();
        const QString failure = f.importCard();
        if (!failure.isEmpty()) {
            state.SkipWithError(qPrintable(failure));
            return;
        }
    }
    state.counters["samples"] = double(f.samples);
    // The tables are emptied before each import, so this counts the last import's rows, not the
    // sum of all iterations.
    state.counters["event_rows"] = f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM EventLog")).toDouble();
    state.SetItemsProcessed(state.iterations() * f.samples);
}

// The floor: the rows one import wrote, loaded again by one psql run of COPY ... FROM STDIN
// (process start included).
void BM_CopyFloorPsql(benchmark::State& state)
{
    Fixture& f = SharedFixture<Fixture>();
    if (!f.error.isEmpty()) {
        state.SkipWithError(qPrintable(f.error));
        return;
    }
    // Makes its own rows with one untimed import, so the floor does not depend on the other
    // benchmark having run.
    f.clearTrips();
    cardgen::WriteCardFolder(f.script, f.work);
    if (const QString failure = f.importCard(); !failure.isEmpty()) {
        state.SkipWithError(qPrintable(failure));
        return;
    }
    QByteArray script;
    qint64 bytes = 0;
    for (const char* t : kTripTables) {
        QProcess dump;
        dump.start(QStringLiteral("psql"), f.psqlArgs() << QStringLiteral("-c")
                                                        << QStringLiteral("COPY %1 TO STDOUT").arg(QLatin1String(t)));
        if (!dump.waitForFinished(60000) || dump.exitCode() != 0) {
            state.SkipWithError(dump.readAllStandardError().constData());
            return;
        }
        const QByteArray rows = dump.readAllStandardOutput();
        bytes += rows.size();
        // COPY ends each row with a newline, so the closing mark stands on a line of its own, even
        // after an empty table.
        script += "COPY " + QByteArray(t) + " FROM STDIN;\n" + rows + "\\.\n";
    }
    for (auto _ : state) {
        state.PauseTiming();
        f.clearTrips();
        state.ResumeTiming();
        QProcess psql;
        psql.start(QStringLiteral("psql"), f.psqlArgs());
        psql.write(script);
        // Ends psql's input; without it psql would wait for more until the time limit.
        psql.closeWriteChannel();
        if (!psql.waitForFinished(120000) || psql.exitCode() != 0) {
            state.SkipWithError(psql.readAllStandardError().constData());
            return;
        }
    }
    // Row data only, without the COPY lines and end marks.
    state.counters["copy_bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * f.samples);
}

} // namespace

// Wall time, because the work is done in other processes, whose CPU time is not counted in this
// one's.
BENCHMARK(BM_ImportSevenDayCardOverTcp)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CopyFloorPsql)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char** argv)
{
    // Must exist before the fixture is made, which asks it for the program's folder.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FixtureHolder<Fixture>().reset();   // the server and the database go while the application object lives
    return 0;
}
