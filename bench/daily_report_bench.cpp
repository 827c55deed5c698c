// The daily report of a seven-day GPS-logger trip on the coaching template, printed to PDF: the
// whole run (template, load with the coaching ideal-speed pass, data sheets, the coach graph,
// the printed sheet laid out and printed); against the floor: loading the same report data
// without the ideal-speed pass. The report's benchmark times its floor in the same iterations
// and prints both with their ratio (medians).
#include "BenchSupport.h"
#include "ReportFloor.h"

#include "core/CommonHelpers.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "coregui/WindowHelpers.h"
#include "reports/daily/DailyReportRun.h"
#include "reports/daily/DailyReportTemplates.h"
#include "reports/daily/ReportDataLoad.h"
#include "reports/daily/ReportRunState.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace DailyReport;

namespace {

struct Fixture {
    std::unique_ptr<TestDb> tdb;
    QTemporaryDir dir;
    QString error;
    QString tripId;
    QString pdf;

    Fixture()
    {
        qputenv("ZZ_SETTINGS_DIR", dir.filePath(QStringLiteral("settings")).toUtf8());
        QDir().mkpath(dir.filePath(QStringLiteral("settings")));
        QDir().mkpath(dir.filePath(QStringLiteral("program")));
        QDir().mkpath(dir.filePath(QStringLiteral("common")));
        TheConfig().SettingsLocation = {};
        InitSettingsLocation();
        SetProgramFolder(dir.filePath(QStringLiteral("program")));
        SetCommonAppDataFolder(dir.filePath(QStringLiteral("common")));
        tdb = std::make_unique<TestDb>();
        if (!tdb->ok() || !TheDb().open(tdb->connectionString(), DbEngine::PostgreSql)) {
            error = QStringLiteral("no test cluster (scripts/dev-db.sh)");
            return;
        }
        if (!WriteStoredDriver(TheDb(), 201, QStringLiteral("運転 一郎"), 1, QStringLiteral("本社"), &error))
            return;
        StoredTrip trip = SyntheticTrip(100, 7, false, QDateTime(QDate(2026, 3, 2), QTime(5, 30)));
        trip.DriverIDs = {201};
        trip.General.insert(QStringLiteral("MaxSpeed"), 82);
        const qint32 id = WriteStoredTrip(TheDb(), trip, &error);
        if (id <= 0)
            return;
        tripId = QString::number(id);

        RegisterDailyReportTemplates();
        const QString coach = QDir(ProgramFolder()).filePath(QStringLiteral("RUZORED UZAVO.xlsx"));
        const std::unique_ptr<Workbook> book = BuildReportTemplate(QStringLiteral("RUZORED UZAVO.xlsx"));
        if (!book || !book->save(coach, &error)) {
            tripId.clear();
            return;
        }
        SaveIniSetting(QStringLiteral("rgReptName"), QStringLiteral("UserSection"), QStringLiteral("MirelkaReptName"),
                       QDir(ProgramFolder()).filePath(QStringLiteral("RUZORED UZAVO.xls")));
        SaveIniSetting(QStringLiteral("Gavrel"), QStringLiteral("ReptSection"), QStringLiteral("ExcelPreview"), QStringLiteral("0"));
        pdf = dir.filePath(QStringLiteral("report.pdf"));
        CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
        CurrentPrinter().setOutputFileName(pdf);
    }
};

bool Ready(benchmark::State& state, Fixture& f)
{
    if (f.tripId.isEmpty()) {
        state.SkipWithError(f.error.toStdString().c_str());
        return false;
    }
    return true;
}

// The floor: the same trip's report data loaded without the ideal-speed pass; false when it fails.
bool LoadFloor(Fixture& f, double& ms)
{
    ReportRunState kept = TheReportRun();
    TheReportRun().DrivingCoachTemplate = false;
    TheReportRun().IdealSpeedReport.IdealGraphWanted = false;
    ms = LoadReportDataMs(f.tripId);
    TheReportRun() = kept;
    return ms >= 0;
}

// The report and its floor side by side, each iteration timing both: the figure is the report's
// median, the floor the load's median, and their ratio is printed with them.
void BM_DailyReportCoachToPdf(benchmark::State& state)
{
    Fixture& f = SharedFixture<Fixture>();
    if (!Ready(state, f))
        return;
    ScopedDialogService dialogs;
    std::vector<double> figure, floor;
    for (auto _ : state) {
        double floorMs = 0;
        if (!LoadFloor(f, floorMs)) {
            state.SkipWithError("load failed");
            return;
        }
        QElapsedTimer t;
        t.start();
        QImage surface;
        PrintDailyReport(surface, {}, f.tripId);
        const double ms = t.nsecsElapsed() / 1e6;
        if (!dialogs->entries.isEmpty() || QFileInfo(f.pdf).size() == 0) {
            state.SkipWithError(("run failed: " + dialogs->messages().join(u'|')).toStdString().c_str());
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        figure.push_back(ms);
        floor.push_back(floorMs);
    }
    const double report = Median(figure), load = Median(floor);
    state.counters["report_ms"] = report;
    state.counters["floor_ms"] = load;
    state.counters["ratio"] = load > 0 ? report / load : 0;
    std::printf("daily report to PDF: %.1f ms, floor (LoadReportData) %.1f ms, ratio %.2f\n", report, load,
                load > 0 ? report / load : 0.0);
}
BENCHMARK(BM_DailyReportCoachToPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The load alone: without the ideal-speed pass (the floor), and with the coaching template's pass.
void LoadReportDataOnly(benchmark::State& state, bool coaching)
{
    Fixture& f = SharedFixture<Fixture>();
    if (!Ready(state, f))
        return;
    ScopedDialogService dialogs;
    TheReportRun().DrivingCoachTemplate = coaching;
    TheReportRun().IdealSpeedReport.IdealGraphWanted = false;
    for (auto _ : state) {
        std::vector<ReportTrip> trips;
        std::vector<ReportSampleSet> sets;
        std::vector<ReportEvent> events;
        PlaceList places;
        QStringList comments;
        if (!LoadReportData(TheDb(), {}, f.tripId, trips, sets, events, places, comments, 0)) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(sets.size());
    }
}
void BM_LoadReportDataFloor(benchmark::State& state) { LoadReportDataOnly(state, false); }
BENCHMARK(BM_LoadReportDataFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_LoadReportDataCoaching(benchmark::State& state) { LoadReportDataOnly(state, true); }
BENCHMARK(BM_LoadReportDataCoaching)->Unit(benchmark::kMillisecond)->Iterations(3);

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
