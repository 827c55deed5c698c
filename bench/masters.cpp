// The master imports in bulk: a GIS point file of 100,000 address points appended to the
// places, and a CSV replacement of a place master of 10,000 rows (every row updated); each
// next to the same rows loaded by one COPY through psql, process start included. And the
// reading of a vehicle master file of 100,000 rows (split, laid out, every row checked
// against the rows before it and the lookup lists), next to its floor: one pass decoding and
// splitting the same file into fields, timed in the same run; "ratio" is read / floor.
// Needs the test cluster: eval "$(bash scripts/dev-db.sh /tmp/zz-mine)"; bench_masters
#include "core/DbConnection.h"
#include "masters/GisPointImport.h"
#include "masters/MasterCsv.h"
#include "platform/Cp932.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>

namespace {

constexpr int GisPoints = 100000;
constexpr int Places = 10000;

struct Fixture {
    std::unique_ptr<TestDb> tdb;
    DbConnection db;
    QTemporaryDir dir;
    QString gisPath;
    std::vector<GisPlace> gisPlaces;
    std::vector<MasterCsvRow> rows;
    bool ok = false;

    Fixture()
    {
        tdb = std::make_unique<TestDb>();
        if (!tdb->ok() || !db.open(tdb->connectionString(), DbEngine::PostgreSql) || !dir.isValid())
            return;
        // A district-level file: ten columns, WGS84 degrees around Tokyo.
        QString text = QStringLiteral("都道府県コード,都道府県名,市区町村コード,市区町村名,大字町丁目コード,大字町丁目名,緯度,経度,原典資料コード,大字・字・丁目区分コード\r\n");
        for (int i = 0; i < GisPoints; ++i)
            text += QStringLiteral("13,\"東京都\",13101,\"千代田区\",%1,\"町%2丁目\",%3,%4,1,1\r\n")
                        .arg(131010000 + i)
                        .arg(i)
                        .arg(35.5 + (i % 1000) * 0.0003, 0, 'f', 6)
                        .arg(139.5 + (i / 1000) * 0.003, 0, 'f', 6);
        gisPath = dir.filePath(QStringLiteral("GIS002-bench.csv"));
        QFile f(gisPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(ToCp932(text)) < 0)
            return;
        f.close();
        QString error;
        if (!ReadGisPointFile(gisPath, GisFileKind::Append, &gisPlaces, &error))
            return;
        for (int i = 0; i < Places; ++i) {
            MasterCsvRow r;
            r.ID = QString::number(i + 1);
            r.Field1 = QStringLiteral("場所%1").arg(i);
            r.Field2 = QStringLiteral("ﾊﾞｼｮ");
            r.Field3 = QStringLiteral("東京都千代田区%1").arg(i);
            r.Field4 = QStringLiteral("N35.302508");
            r.Field5 = QStringLiteral("E139.453012");
            r.Field6 = i % 2 ? QStringLiteral("090020003020") : QString();
            rows.push_back(r);
        }
        ok = true;
    }

    // One COPY through psql of `data` into Places (the columns given), process start included.
    bool copy(const QString& columns, const QByteArray& data, QString* error)
    {
        const QStringList args{QStringLiteral("-q"), QStringLiteral("-h"), qEnvironmentVariable("ZZ_PGHOST"),
                               QStringLiteral("-p"), qEnvironmentVariable("ZZ_PGPORT"), QStringLiteral("-U"),
                               qEnvironmentVariable("ZZ_PGUSER"), QStringLiteral("-d"), tdb->name(),
                               QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
                               QStringLiteral("COPY Places (%1) FROM STDIN").arg(columns)};
        QProcess psql;
        psql.start(QStringLiteral("psql"), args);
        psql.write(data);
        psql.write("\\.\n");
        psql.closeWriteChannel();
        if (!psql.waitForFinished(120000) || psql.exitCode() != 0) {
            *error = QString::fromUtf8(psql.readAllStandardError());
            return false;
        }
        return true;
    }
};

// Made on first use; dropped at the end of main, while the application object still lives.
std::unique_ptr<Fixture>& holder()
{
    static std::unique_ptr<Fixture> f;
    return f;
}

Fixture& fixture()
{
    if (!holder())
        holder() = std::make_unique<Fixture>();
    return *holder();
}

void BM_GisAppend100k(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no test cluster (scripts/dev-db.sh)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        f.db.execute(QStringLiteral("DELETE FROM Places"));
        state.ResumeTiming();
        qint64 count = 0;
        QString error;
        if (!ImportGisPoints(f.db, f.gisPath, GisFileKind::Append, &count, &error) || count != GisPoints) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * GisPoints);
}

// The floor of the GIS append: the same converted rows by COPY (the file's reading not included).
void BM_GisCopyFloor(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no test cluster (scripts/dev-db.sh)");
        return;
    }
    QByteArray data;
    for (size_t i = 0; i < f.gisPlaces.size(); ++i) {
        const GisPlace& p = f.gisPlaces[i];
        data += QString::number(i + 1).toUtf8() + '\t' + p.Name.toUtf8() + '\t' + p.Latitude.toUtf8() + '\t'
            + p.Longitude.toUtf8() + '\t' + p.Address.toUtf8() + "\t\t\t\t0\n";
    }
    for (auto _ : state) {
        state.PauseTiming();
        f.db.execute(QStringLiteral("DELETE FROM Places"));
        state.ResumeTiming();
        QString error;
        if (!f.copy(QStringLiteral("ID,Name,Latitude,Longitude,H_ADDR,Kana,RegName,H_USR_01,REC_DelFlag"), data, &error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * GisPoints);
}

void BM_CsvReplace10k(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no test cluster (scripts/dev-db.sh)");
        return;
    }
    f.db.execute(QStringLiteral("DELETE FROM Places"));
    QString failed, error;
    if (!ReplaceMasterFromCsv(f.db, 88, f.rows, &failed, &error)) {   // the table the file replaces
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        if (!ReplaceMasterFromCsv(f.db, 88, f.rows, &failed, &error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * Places);
}

// The floor of the replacement: the same rows by COPY into the emptied table.
void BM_CsvCopyFloor(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no test cluster (scripts/dev-db.sh)");
        return;
    }
    QByteArray data;
    for (const MasterCsvRow& r : f.rows)
        data += (QStringList{r.ID, r.Field1, r.Field2, r.Field3, r.Field4, r.Field5, r.Field6.isEmpty() ? QStringLiteral("\\N") : r.Field6,
                             QStringLiteral("0")}
                     .join(QLatin1Char('\t'))
                 + QLatin1Char('\n'))
                    .toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        f.db.execute(QStringLiteral("DELETE FROM Places"));
        state.ResumeTiming();
        QString error;
        if (!f.copy(QStringLiteral("ID,Name,Kana,H_ADDR,Latitude,Longitude,H_USR_01,REC_DelFlag"), data, &error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * Places);
}

constexpr int CsvRows = 100000;

// A vehicle master file as the export writes it, with lookup lists of 10 classes, 10 offices
// and 1,000 drivers.
struct VehicleFile {
    QByteArray bytes;
    MasterLookups lookups;
    VehicleFile()
    {
        QString text = MasterCsvHeader(86) + QStringLiteral("\r\n");
        for (int i = 1; i <= CsvRows; ++i)
            text += QStringLiteral("%1,%2,\"品川 100 あ %3\",%4,%5,%6,,0\r\n").arg(i).arg(i).arg(i % 10000).arg(1 + i % 10).arg(1 + i % 10).arg(i % 1000);
        bytes = ToCp932(text);
        for (int i = 1; i <= 10; ++i) {
            lookups.Classes.push_back({i, QStringLiteral("車種%1").arg(i)});
            lookups.Belongs.push_back({i, QStringLiteral("所属%1").arg(i)});
        }
        for (int i = 1; i <= 1000; ++i)
            lookups.Drivers.push_back({i, QStringLiteral("乗務員%1").arg(i)});
        lookups.Templates.push_back({0, QStringLiteral("MODEL_GPS")});
    }
};

// One pass decoding the bytes and splitting them into fields: what any reading must do.
double SplitFloorMilliseconds(const QByteArray& bytes)
{
    double best = 0;
    for (int pass = 0; pass < 3; ++pass) {
        QElapsedTimer t;
        t.start();
        const std::vector<CsvRecord> records = SplitCsvRecords(FromCp932(bytes));
        benchmark::DoNotOptimize(records.data());
        const double ms = t.nsecsElapsed() / 1e6;
        best = pass == 0 ? ms : std::min(best, ms);
    }
    return best;
}

void BM_CsvRead100k(benchmark::State& state)
{
    static const VehicleFile file;
    MasterCsvOptions options;
    options.ConfigType = 86;
    options.DefaultCriterionID = QStringLiteral("MODEL_GPS");
    double readMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (!MasterCsvEncodingError(file.bytes).isEmpty()) {
            state.SkipWithError("the file is not CP932");
            return;
        }
        std::vector<MasterCsvRow> rows;
        MasterCsvMessage message;
        if (ParseMasterCsv(FromCp932(file.bytes), options, file.lookups, &rows, &message) != MasterCsvReadResult::Ok
            || rows.size() != size_t(CsvRows)) {
            state.SkipWithError(message.Text.toUtf8().constData());
            return;
        }
        readMs += t.nsecsElapsed() / 1e6;
    }
    const double floorMs = SplitFloorMilliseconds(file.bytes);
    readMs /= double(state.iterations());
    state.counters["read_ms"] = readMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = readMs / floorMs;
    state.SetItemsProcessed(state.iterations() * CsvRows);
}

} // namespace

BENCHMARK(BM_CsvRead100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GisAppend100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GisCopyFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CsvReplace10k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CsvCopyFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    holder().reset();
    return 0;
}
