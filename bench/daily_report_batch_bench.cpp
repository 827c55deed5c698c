// The batch daily report in its book unit for 20 drivers with 20 one-day GPS-logger trips each
// (400 trips of ten hours, one sample a second): the whole run (template copies, one load, the
// data sheets, graphs and printed sheets of every driver, 20 workbooks saved), against the floor:
// loading the same report data, timed in the same iterations. The run for 5 and for 20 drivers
// prints figure, floor and ratio, and the process's resident size before the run and its peak
// during it.
// Needs the test cluster: eval "$(bash scripts/dev-db.sh /tmp/zz-mine)"; bench_daily_report_batch_bench
#include "BenchSupport.h"
#include "ReportFloor.h"

#include "core/CommonHelpers.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "reports/daily/DailyReportBatch.h"
#include "reports/daily/DailyReportTemplates.h"
#include "reports/daily/ReportDataLoad.h"
#include "reports/daily/ReportRunState.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace DailyReport;

namespace {

constexpr int kDrivers = 20;
constexpr int kTripsPerDriver = 20;
constexpr int kSeconds = 10 * 3600;

// The process's peak resident size starts again from its current size.
void ResetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A line of /proc/self/status in MiB ("VmHWM", "VmRSS").
double StatusMiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

struct Fixture {
    std::unique_ptr<TestDb> tdb;
    QTemporaryDir dir;
    QString error;
    QString tripIds;
    QStringList driverTrips;   // each driver's trips, joined

    QString out() const { return dir.filePath(QStringLiteral("out")); }

    Fixture()
    {
        qputenv("ZZ_SETTINGS_DIR", dir.filePath(QStringLiteral("settings")).toUtf8());
        for (const char* sub : {"settings", "program", "common", "out"})
            QDir().mkpath(dir.filePath(QString::fromLatin1(sub)));
        TheConfig().SettingsLocation = {};
        InitSettingsLocation();
        SetProgramFolder(dir.filePath(QStringLiteral("program")));
        SetCommonAppDataFolder(dir.filePath(QStringLiteral("common")));
        tdb = std::make_unique<TestDb>();
        if (!tdb->ok() || !TheDb().open(tdb->connectionString(), DbEngine::PostgreSql)) {
            error = QStringLiteral("no test cluster (scripts/dev-db.sh)");
            return;
        }
        RegisterDailyReportTemplates();
        const std::unique_ptr<Workbook> book = BuildReportTemplate(QStringLiteral("日報_GPS.xlsx"));
        if (!book || !book->save(QDir(ProgramFolder()).filePath(QStringLiteral("日報_GPS.xlsx")), &error))
            return;

        QStringList ids;
        for (int d = 0; d < kDrivers; ++d) {
            QStringList own;
            const qint32 driver = 301 + d;
            if (!WriteStoredDriver(TheDb(), driver, QStringLiteral("乗務員%1").arg(d + 1, 2, 10, QLatin1Char('0')), 1,
                                   QStringLiteral("本社"), &error))
                return;
            for (int k = 0; k < kTripsPerDriver; ++k) {
                StoredTrip t;
                t.DataKind = 100;
                t.TruckID = 1 + d;
                t.TruckNo = 500 + d;
                t.RegNumber = QStringLiteral("品川100あ%1").arg(1000 + d);
                t.StartTime = QDateTime(QDate(2026, 3, 1).addDays(k), QTime(7, 0));
                t.EndTime = t.StartTime.addSecs(kSeconds - 1);
                t.Distance = 450;
                t.DriverIDs = {driver};
                t.General.insert(QStringLiteral("MaxSpeed"), 82);
                StoredTripPage p;
                p.Start = t.StartTime;
                p.End = t.EndTime;
                p.Speed.resize(kSeconds);
                p.Direction.resize(kSeconds);
                for (int i = 0; i < kSeconds; ++i) {
                    // Driving in waves of 20 minutes with a stop between them.
                    const double phase = std::fmod(i / 1200.0, 1.0);
                    p.Speed[size_t(i)] = phase < 0.9 ? quint8(40 + 40 * std::sin(phase * 3.14159 / 0.9)) : 0;
                    p.Direction[size_t(i)] = qint16((i / 60) % 3600);
                }
                t.Pages = {p};
                const qint32 id = WriteStoredTrip(TheDb(), t, &error);
                if (id <= 0)
                    return;
                ids << QString::number(id);
                own << QString::number(id);
            }
            driverTrips << own.join(u',');
        }
        tripIds = ids.join(u',');
    }
};

Fixture* Ready(benchmark::State& state)
{
    Fixture& f = SharedFixture<Fixture>();
    if (f.tripIds.isEmpty()) {
        state.SkipWithError(f.error.toStdString().c_str());
        return nullptr;
    }
    return &f;
}

// The book unit for the first range(0) drivers: one workbook each. Every iteration times the
// floor too; the figure, floor and ratio are printed, with the resident size before the run and
// its peak during it (which must not grow with the number of workbooks).
void BM_BatchDailyReportBookUnit(benchmark::State& state)
{
    Fixture* f = Ready(state);
    if (!f)
        return;
    const int drivers = int(state.range(0));
    const QString tripIds = QStringList(f->driverTrips.mid(0, drivers)).join(u',');
    ScopedDialogService dialogs;
    TheReportRun() = ReportRunState{};
    double peak = 0, start = 0, floorMs = 0, ms = 0;
    for (auto _ : state) {
        for (const QString& name : QDir(f->out()).entryList({QStringLiteral("*.xlsx")}, QDir::Files))
            QFile::remove(QDir(f->out()).filePath(name));
        floorMs = LoadReportDataMs(tripIds);
        if (floorMs < 0) {
            state.SkipWithError("load failed");
            return;
        }
        start = StatusMiB("VmRSS");
        ResetPeakMemory();
        QElapsedTimer t;
        t.start();
        QImage picture;
        OutputDailyReports(picture, {}, tripIds, nullptr, nullptr, f->out(), kBookUnit);
        ms = t.nsecsElapsed() / 1e6;
        peak = std::max(peak, StatusMiB("VmHWM"));
        state.SetIterationTime(ms / 1000.0);
        const int files = int(QDir(f->out()).entryList({QStringLiteral("*.xlsx")}, QDir::Files).size());
        if (!dialogs->entries.isEmpty() || files != drivers) {
            state.SkipWithError(("run failed: " + dialogs->messages().join(u'|')).toStdString().c_str());
            return;
        }
    }
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = floorMs > 0 ? ms / floorMs : 0;
    state.counters["start_MiB"] = start;
    state.counters["peak_MiB"] = peak;
    std::printf("batch daily reports, %d workbooks: %.0f ms, floor (LoadReportData) %.0f ms, ratio %.2f; "
                "resident %.0f MiB before, peak %.0f MiB\n",
                drivers, ms, floorMs, floorMs > 0 ? ms / floorMs : 0.0, start, peak);
}
BENCHMARK(BM_BatchDailyReportBookUnit)->Arg(5)->Arg(kDrivers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PinLocalTimeZone();   // as the programs do, so local times do not re-read the zone file
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheDb().close();
    FixtureHolder<Fixture>().reset();   // the database goes while the application object lives
    return 0;
}
