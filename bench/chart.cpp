// Chart repaints of a seven-day Orvane card trip (one sample a second, built in memory as the
// loader builds it): a 24-hour page with every series and strip on, at the designed plane size
// and at a full-screen plane; the 1-hour page; and the repaint a cursor move causes (the two
// pixel strips it leaves and enters, over the cached picture).
// Opening the same kind of trip stored in the test database, from its General ID to page 1
// painted at 24 hours through the main window's chart view, with and without recalculation,
// beside fetching the trip's OpData rows alone. Run with the test cluster's environment
// (scripts/dev-db.sh); without it the opening benchmarks are skipped.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "BenchSupport.h"
#include "chart/ChartPagePainter.h"
#include "chart/ChartTimeScale.h"
#include "chart/GraphPlaneWidget.h"
#include "fixtures/StoredTrip.h"
#include "mainwindow/ChartDayPage.h"
#include "mainwindow/ChartTripView.h"
#include "mainwindow/MainScreen.h"
#include "support/TestDb.h"
#include "trip/DayPages.h"
#include "trip/DistanceTotal.h"
#include "trip/RecalcOpData.h"
#include "trip/TripLoader.h"
#include "triplist/DataOpen.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

TripRecords& SevenDayTrip()
{
    static TripRecords trip;
    static bool built = false;
    if (built)
        return trip;
    built = true;
    const StoredTrip stored = SyntheticTrip(1, 7, false, QDateTime(QDate(2026, 4, 6), QTime(0, 0)));
    const std::vector<OpDataRow> rows = StoredTripRows(stored);
    GeneralData& h = trip.General;
    h.ID = 1;
    h.flgOrvane = 1;
    h.LockFlag = 5;
    h.StartTime = stored.StartTime;
    h.EndTime = stored.EndTime;
    h.Distance = stored.Distance;
    h.AccFlow = stored.AccFlow > 0 ? stored.AccFlow : 100;
    h.MaxSpeed = 90;
    h.MaxRev = 2000;
    for (const StoredEvent& e : stored.Events) {
        EventData d;
        d.SeqNo = e.SeqNo;
        d.Date = e.Date;
        d.EventNo = e.EventNo;
        d.DriverID = e.DriverID;
        trip.TripEvents.push_back(d);
    }
    BuildDayPages(h, rows, trip.OpDataPages, trip.TripEvents, 0);
    FillDistanceTotal(trip.OpDataPages);
    h.CurrentPage = 3;   // a whole day in the middle of the trip
    h.ShowGBaseline = true;
    return trip;
}

ChartGeometry PageGeometry(const TripRecords& t, int scaleIndex, qint32 cursor)
{
    ChartTimeScale scale;
    scale.select(scaleIndex, cursor);
    ChartGeometry g = scale.geometry(0);
    GeneralData h = t.General;
    SetDrawWindow(g, h);
    return g;
}

void Repaint(benchmark::State& state, const QSize& size, int scaleIndex)
{
    TripRecords& t = SevenDayTrip();
    const ChartGeometry g = PageGeometry(t, scaleIndex, 43200);
    const ChartPaintSettings settings = ChartPaintSettings::Defaults();
    const ChartSeriesSwitches all = ChartSeriesSwitches::All();
    QImage image(size, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        PaintChartPage(painter, size, t.General, t.OpDataPages[size_t(t.General.CurrentPage)], g, all, settings);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["samples"] = double(Ubound(t.OpDataPages[size_t(t.General.CurrentPage)].Speed));
}

void BM_Repaint24HoursDesignedSize(benchmark::State& state) { Repaint(state, QSize(577, 281), 0); }

// The full-screen page beside its floor, the same page at the designed size, repainted in turn
// in one run so that both see the same load; the time is the full screen's.
void BM_Repaint24HoursFullScreen(benchmark::State& state)
{
    TripRecords& t = SevenDayTrip();
    const ChartGeometry g = PageGeometry(t, 0, 43200);
    const ChartPaintSettings settings = ChartPaintSettings::Defaults();
    const ChartSeriesSwitches all = ChartSeriesSwitches::All();
    const OpDataPage& page = t.OpDataPages[size_t(t.General.CurrentPage)];
    const QSize full(1800, 860);
    const QSize designed(577, 281);
    QImage fullImage(full, QImage::Format_RGB32);
    QImage designedImage(designed, QImage::Format_RGB32);
    auto paint = [&](QImage& image, const QSize& size) {
        const auto start = std::chrono::steady_clock::now();
        QPainter painter(&image);
        PaintChartPage(painter, size, t.General, page, g, all, settings);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double fullSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        const double s = paint(fullImage, full);
        state.SetIterationTime(s);
        fullSeconds += s;
        floorSeconds += paint(designedImage, designed);
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["figure_us"] = fullSeconds / n * 1e6;
    state.counters["floor_us"] = floorSeconds / n * 1e6;
    state.counters["ratio"] = floorSeconds > 0 ? fullSeconds / floorSeconds : 0;
}
void BM_Repaint1HourDesignedSize(benchmark::State& state) { Repaint(state, QSize(577, 281), 5); }

// A pointer move: the cursor leaves one strip and enters the next; both are painted from the
// cached picture with the cursor line over them.
void CursorMove(benchmark::State& state, const QSize& size)
{
    TripRecords& t = SevenDayTrip();
    GraphPlaneWidget plane;
    plane.resize(size);
    plane.setTrip(&t);
    plane.setChartGeometry(PageGeometry(t, 0, 43200));
    plane.setSeriesSwitches(ChartSeriesSwitches::All());
    plane.redrawChart();
    QImage target(size, QImage::Format_RGB32);
    double second = 30000;
    for (auto _ : state) {
        const QRect before = plane.cursorStrip(second);
        second = second >= 60000 ? 30000 : second + 150;
        plane.setCursorLine(second, true);
        const QRect after = plane.cursorStrip(second);
        plane.render(&target, before.topLeft(), QRegion(before));
        plane.render(&target, after.topLeft(), QRegion(after));
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_CursorMoveDesignedSize(benchmark::State& state) { CursorMove(state, QSize(577, 281)); }
void BM_CursorMoveFullScreen(benchmark::State& state) { CursorMove(state, QSize(1800, 860)); }

// ---- Opening a stored trip ------------------------------------------------------------------

// The test database with the seven-day trip written as the loader reads it, the program's
// connection on it, and a main window drawing with the real chart view (shown offscreen, so
// the plane has its designed size).
struct OpenSetup {
    std::unique_ptr<TestDb> testDb;
    std::unique_ptr<MainScreen> screen;
    qint32 id = 0;
    QString error;
};

bool openingStarted = false;

// The configuration and the main window the openings run in, on the program's connection.
std::unique_ptr<MainScreen> OpeningScreen()
{
    GlobalConfig& c = TheConfig();
    c.LoginInfo.DBEngine = 1;
    c.PreferenceConfig.DeadZone = 15;
    c.PreferenceConfig.SpeedLimit = 8;
    c.PreferenceConfig.UnitTime = 2;
    c.PreferenceConfig.IdleStart = 5;
    c.AccumRevoExConfig.ARFlag = 1;
    c.AccumRevoExConfig.ARSpeed = 20;
    c.AccumRevoExConfig.ARTime = 300;
    c.AccumRevoExConfig.AROver = 30;
    c.AccumRevoExConfig.Enginebrake = 1;
    c.FeatureFlags.HasMileage = true;

    InstallChartTripView();
    auto screen = std::make_unique<MainScreen>();
    // Every series and strip on.
    for (const QString& name : {QStringLiteral("menViewEventData"), QStringLiteral("menViewData_%1"),
                                QStringLiteral("menViewTempData_%1"), QStringLiteral("menViewGsenData_%1")}) {
        for (int i = 0; i < 6; ++i)
            if (QAction* a = screen->findChild<QAction*>(name.contains(QLatin1Char('%')) ? name.arg(i) : name)) {
                a->setCheckable(true);
                a->setChecked(true);
            }
    }
    screen->show();
    QCoreApplication::processEvents();
    return screen;
}

OpenSetup& Opening()
{
    static OpenSetup st;
    if (openingStarted)
        return st;
    openingStarted = true;
    if (!TestDb::available()) {
        st.error = QStringLiteral("no test database: run under scripts/dev-db.sh's environment");
        return st;
    }
    st.testDb = std::make_unique<TestDb>();
    if (!st.testDb->ok() || !TheDb().open(st.testDb->connectionString(), DbEngine::PostgreSql)) {
        st.error = st.testDb->error() + TheDb().lastError();
        return st;
    }
    st.id = WriteStoredTrip(TheDb(), SyntheticTrip(1, 7, false, QDateTime(QDate(2026, 4, 6), QTime(0, 0))), &st.error);
    if (st.id <= 0)
        return st;
    // The recalculation writes its figures back into these rows.
    TheDb().execute(QStringLiteral("INSERT INTO CruisingSpeed (GeneralID) VALUES (?)"), {st.id});
    TheDb().execute(QStringLiteral("INSERT INTO RevValue (GeneralID) VALUES (?)"), {st.id});
    st.screen = OpeningScreen();
    return st;
}

ChartTripView* ChartOf(MainScreen& screen) { return dynamic_cast<ChartTripView*>(&screen.Chart()); }

// One opening (see OpenTrip); the failure, or null.
const char* OpenOnce(MainScreen& screen, qint32 id, bool recalc, QImage& target)
{
    ChartTripView* view = ChartOf(screen);
    if (!view)
        return "the main window does not draw with the chart view";
    screen.Clear();
    TripRecords& trip = TheTrip();
    trip.General.ID = id;
    if (!LoadOpData(trip))
        return "load failed";
    if (recalc && !RecalcOpData(trip))
        return "recalculation failed";
    MarkGpsLongStops(trip.General, trip.OpDataPages, TheConfig().PreferenceConfig.IdleStart);
    FillDistanceTotal(trip.OpDataPages);
    view->LoadDayPage(true, true);
    view->Plane()->render(&target);
    return nullptr;
}

// The main window's road from a chosen General ID to page 1 painted: the view cleared, the trip
// loaded (and recalculated), the long stops and the running distance, the first day page at
// 24 hours redrawn, and the plane painted onto the window's surface.
void OpenTrip(benchmark::State& state, bool recalc)
{
    OpenSetup& o = Opening();
    if (o.id <= 0 || !o.screen) {
        state.SkipWithError(o.error.toUtf8().constData());
        return;
    }
    MainScreen& screen = *o.screen;
    ChartTripView* view = ChartOf(screen);
    if (!view) {
        state.SkipWithError("the main window does not draw with the chart view");
        return;
    }
    GraphPlaneWidget* plane = view->Plane();
    QImage target(plane->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        if (const char* failure = OpenOnce(screen, o.id, recalc, target)) {
            state.SkipWithError(failure);
            return;
        }
        benchmark::DoNotOptimize(target.constBits());
    }
    const TripRecords& trip = TheTrip();
    if (trip.General.CurrentPage != 1 || plane->picture().isNull() || view->Scale().state().VisibleSpan != 86400) {
        state.SkipWithError("page 1 was not drawn at 24 hours");
        return;
    }
    state.counters["pages"] = double(Ubound(trip.OpDataPages));
    state.counters["planeWidth"] = plane->width();
    state.counters["planeHeight"] = plane->height();
}

void BM_OpenSevenDayTrip(benchmark::State& state) { OpenTrip(state, false); }
void BM_OpenSevenDayTripRecalculated(benchmark::State& state) { OpenTrip(state, true); }

// The first opening in a fresh process, against the same opening warm, which is its floor.
// The program re-runs itself (see ColdOpenChild) on the test database: the window is set up
// and shown and the trip list read untimed, as a user must before opening anything; then the
// trip is opened once cold and then again warm.
constexpr const char* kColdOpenArgument = "--cold-open";
constexpr int kWarmOpens = 5;

void BM_OpenSevenDayTripCold(benchmark::State& state)
{
    OpenSetup& o = Opening();
    if (o.id <= 0) {
        state.SkipWithError(o.error.toUtf8().constData());
        return;
    }
    double coldSum = 0;
    double warmSum = 0;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QLatin1String(kColdOpenArgument), o.testDb->connectionString(), QString::number(o.id)});
        const bool finished = child.waitForFinished(120000);
        const QStringList figures = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char(' '));
        if (!finished || child.exitCode() != 0 || figures.size() != 2) {
            state.SkipWithError("the fresh process did not open the trip");
            return;
        }
        const double cold = figures[0].toDouble();
        state.SetIterationTime(cold / 1000.0);
        coldSum += cold;
        warmSum += figures[1].toDouble();
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["figure_ms"] = coldSum / n;
    state.counters["floor_ms"] = warmSum / n;
    state.counters["ratio"] = warmSum > 0 ? coldSum / warmSum : 0;
}

// The fresh process: the first opening's milliseconds and the median of the warm ones after it.
int ColdOpenChild(const QString& connection, qint32 id)
{
    ScopedDialogService quiet;
    if (!TheDb().open(connection, DbEngine::PostgreSql))
        return 1;
    int result = 0;
    {
        std::unique_ptr<MainScreen> screen = OpeningScreen();
        ChartTripView* view = ChartOf(*screen);
        // The target stands in for the window's surface, which is there before any open.
        QImage target(view ? view->Plane()->size() : QSize(1, 1), QImage::Format_RGB32);
        target.fill(Qt::white);
        // A trip is only ever opened from the trip list: the list of the trip's month is read
        // as the open command shows it, untimed (it is a workload of its own).
        DataOpenSetup setup = DataOpenSetup::FromConfig();
        setup.DbRead = true;
        setup.Today = QDate(2026, 4, 6);
        DataOpen list(setup, screen.get());
        list.show();
        QCoreApplication::processEvents();
        list.hide();
        QCoreApplication::processEvents();
        std::vector<double> ms;
        for (int k = 0; k <= kWarmOpens && result == 0; ++k) {
            QElapsedTimer timer;
            timer.start();
            if (OpenOnce(*screen, id, false, target))
                result = 1;
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        if (result == 0) {
            std::sort(ms.begin() + 1, ms.end());
            std::printf("%.3f %.3f", ms[0], ms[1 + kWarmOpens / 2]);
        }
    }
    TheDb().close();
    return result;
}

// The floor of the opening: the trip's OpData rows fetched through the program's connection
// with the loader's own statement, every column's bytes read.
void BM_FetchSevenDayOpData(benchmark::State& state)
{
    OpenSetup& o = Opening();
    if (o.id <= 0) {
        state.SkipWithError(o.error.toUtf8().constData());
        return;
    }
    const QString sql = QStringLiteral("SELECT * FROM OpData WITH (READPAST) WHERE GeneralID=%1 ORDER BY Page").arg(o.id);
    qint64 bytes = 0;
    for (auto _ : state) {
        DbReader r = TheDb().query(sql);
        bytes = 0;
        while (r.next())
            for (int c = 0; c < r.columnCount(); ++c)
                bytes += r.value(c).toByteArray().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}

BENCHMARK(BM_Repaint24HoursDesignedSize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Repaint24HoursFullScreen)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_Repaint1HourDesignedSize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CursorMoveDesignedSize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CursorMoveFullScreen)->Unit(benchmark::kMicrosecond);
// Wall time: the database server's share of the work happens in another process. One
// untimed round first, so the first open's one-time costs (fonts, statement plans) stay out.
BENCHMARK(BM_FetchSevenDayOpData)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(1)->MinTime(3);
BENCHMARK(BM_OpenSevenDayTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(1)->MinTime(3);
BENCHMARK(BM_OpenSevenDayTripCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_OpenSevenDayTripRecalculated)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(1)->MinTime(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], kColdOpenArgument) == 0)
        return ColdOpenChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    ScopedDialogService quiet;   // no message box may block a run
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The window and the connection go before the test database is dropped.
    if (openingStarted) {
        OpenSetup& o = Opening();
        o.screen.reset();
        TheDb().close();
        o.testDb.reset();
    }
    return 0;
}
