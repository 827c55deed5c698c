// The daily report of a seven-day GPS-logger trip on the coaching template, printed to PDF: the
// whole run (template, load with the coaching ideal-speed pass, data sheets, the coach graph,
// the printed sheet laid out and printed); against the floor: loading the same report data
// without the ideal-speed pass.
#include "BenchSupport.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "core/WindowHelpers.h"
#include "reports/daily/DailyReportRun.h"
#include "reports/daily/DailyReportTemplates.h"
#include "reports/daily/ReportDataLoad.h"
#include "reports/daily/ReportRunState.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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

void BM_DailyReportCoachToPdf(benchmark::State& state)
{
    Fixture& f = SharedFixture<Fixture>();
    if (!Ready(state, f))
        return;
    ScopedDialogService dialogs;
    for (auto _ : state) {
        QImage surface;
        PrintDailyReport(surface, {}, f.tripId);
        if (!dialogs->entries.isEmpty() || QFileInfo(f.pdf).size() == 0) {
            state.SkipWithError(("run failed: " + dialogs->messages().join(u'|')).toStdString().c_str());
            return;
        }
    }
}
BENCHMARK(BM_DailyReportCoachToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheDb().close();
    FixtureHolder<Fixture>().reset();   // the database goes while the application object lives
    return 0;
}
