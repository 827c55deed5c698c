// The route map widget: reading Japan's coastlines once per resolution, and drawing a seven-day
// logger trip (604,800 one-second positions) at full extent and while following it at 1/12500.
//
//   BM_CoastLoad/<l|i|h>       reading one resolution's bins (done once per program run)
//   BM_RoutePointPass          one pass over every point into window pixels (the floor without
//                              simplification)
//   BM_RouteSimplify           the one-time simplification of the whole route at a scale
//   BM_RouteRepaint*           a repaint at full extent, caches built, 960 × 600 and full screen
//                              (1920 × 1080)
//   BM_FollowStep              marker moved, map recentred, repaint at 1/12500 with the route
//   BM_DeviationSecondsPass    one pass over the week's seconds (speed against ideal speed): the
//                              floor of building the deviation marks
//   BM_DeviationMarksBuild     the deviation marks at width 1 (one per second, about 600,000)
//                              found and put into their figure
//   BM_DeviationMarksRepaint   a repaint at full extent with the marks over the banded route
//   BM_DeviationMarksRepaintAlone  the same with the marks alone
//
// The repaints report their own figure (ms, wall time per repaint), their floor (one frame at
// 60 Hz, 16 ms) and the ratio of the two.
#include "map/DeviationMarks.h"
#include "platformgui/Coastline.h"
#include "platformgui/MapView.h"
#include "trip/TripData.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>

namespace {

constexpr int Seconds = 7 * 86400;
const QSize ViewSize(960, 600);
constexpr double FrameMs = 16;

// The benchmark's size argument: width and height.
QSize ArgSize(const benchmark::State& state) { return QSize(int(state.range(0)), int(state.range(1))); }

// Wall time per repaint beside one frame; `start` is taken just before the timed loop.
void ReportFrame(benchmark::State& state, std::chrono::steady_clock::time_point start)
{
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()
                      / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["ms"] = ms;
    state.counters["floor_ms"] = FrameMs;
    state.counters["ratio"] = ms / FrameMs;
}

// A drive wandering over Kantō for a week: speed changes now and then, stops included.
struct Route {
    std::vector<MapPoint> points;
    std::vector<int> speed;
};

const Route& SevenDayRoute()
{
    static const Route r = [] {
        Route out;
        out.points.reserve(Seconds);
        out.speed.reserve(Seconds);
        std::mt19937 rng(22);
        std::uniform_real_distribution<double> turn(-3, 3);
        std::uniform_int_distribution<int> pick(0, 100);
        double lon = 139.7, lat = 35.7, heading = 30, v = 40;
        for (int s = 0; s < Seconds; ++s) {
            if (s % 90 == 0)
                v = pick(rng) < 15 ? 0 : pick(rng);
            heading += turn(rng);
            const double h = heading * M_PI / 180;
            const double m = v / 3.6;
            lat += m * std::cos(h) / 111000;
            lon += m * std::sin(h) / 91000;
            if (lon < 138.8 || lon > 140.8 || lat < 35.0 || lat > 36.8)
                heading += 180;
            out.points.push_back({lon, lat});
            out.speed.push_back(int(v));
        }
        return out;
    }();
    return r;
}

// The route as the route map draws it: a new polyline where the 20 km/h band changes.
void AddBandedRoute(MapFigureLayer& layer)
{
    const Route& r = SevenDayRoute();
    std::shared_ptr<MapFigure> f;
    int band = -1;
    for (size_t i = 0; i < r.points.size(); ++i) {
        const int b = std::min(5, r.speed[i] / 20);
        if (b != band) {
            if (f)
                f->addPoint(r.points[i].lon, r.points[i].lat);
            f = std::make_shared<MapFigure>(MapFigureType::Polyline);
            f->setPenColor(QColor::fromHsv(b * 50, 255, 220));
            f->setPenWidth(3);
            layer.addFigure(f);
            band = b;
        }
        f->addPoint(r.points[i].lon, r.points[i].lat);
    }
}

void AddSingleRoute(MapFigureLayer& layer)
{
    auto f = std::make_shared<MapFigure>(MapFigureType::Polyline);
    f->setPenColor(Qt::red);
    f->setPenWidth(3);
    for (const MapPoint& p : SevenDayRoute().points)
        f->addPoint(p.lon, p.lat);
    layer.addFigure(f);
}

// The most detailed scale at which the whole route fits, as the window's fit does.
void FitWhole(MapView& view)
{
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const MapPoint& p : SevenDayRoute().points) {
        x0 = std::min(x0, p.lon);
        x1 = std::max(x1, p.lon);
        y0 = std::min(y0, p.lat);
        y1 = std::max(y1, p.lat);
    }
    for (int k = 16; k >= 0; --k) {
        view.jumpMap((x0 + x1) / 2, (y0 + y1) / 2, k, 0);
        if (view.bearingToWin(x0, y0, nullptr, nullptr) && view.bearingToWin(x1, y1, nullptr, nullptr))
            return;
    }
}

void BM_CoastLoad(benchmark::State& state)
{
    const char res = "lih"[state.range(0)];
    size_t points = 0;
    for (auto _ : state) {
        CoastData d = LoadGshhgCoast(DefaultGshhgFolder(), res);
        points = d.pointCount();
        benchmark::DoNotOptimize(points);
    }
    state.SetLabel(std::string(1, res) + ": " + std::to_string(points) + " points");
    if (points == 0)
        state.SkipWithError("gmt-gshhg files not installed");
}
BENCHMARK(BM_CoastLoad)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RoutePointPass(benchmark::State& state)
{
    MapView view;
    view.resize(ViewSize);
    FitWhole(view);
    const MapProjection proj = view.projection();
    const Route& r = SevenDayRoute();
    for (auto _ : state) {
        double sum = 0;
        for (const MapPoint& p : r.points)
            sum += proj.toWindow(p).x();
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel("scale " + std::to_string(view.mapScale()));
}
BENCHMARK(BM_RoutePointPass)->Unit(benchmark::kMillisecond);

// Adding the figures point by point to a layer linked into a view (each change marks the view
// for a repaint).
void BM_RouteBuildLinked(benchmark::State& state)
{
    MapView view;
    view.resize(ViewSize);
    for (auto _ : state) {
        MapFigureLayer layer;
        view.addLinkLayer(&layer);
        AddBandedRoute(layer);
        view.removeLinkLayer(&layer);
    }
}
BENCHMARK(BM_RouteBuildLinked)->Unit(benchmark::kMillisecond);

void BM_RouteSimplify(benchmark::State& state)
{
    MapView view;
    view.resize(ViewSize);
    FitWhole(view);
    const MapProjection proj = view.projection();
    QImage img(ViewSize, QImage::Format_RGB32);
    for (auto _ : state) {
        state.PauseTiming();
        MapFigureLayer layer;
        AddSingleRoute(layer);
        // Mercator vertices are made on first use too; done here so only the simplification counts.
        layer.figList(0)->cache();
        QPainter p(&img);
        state.ResumeTiming();
        layer.paint(p, proj);   // the first paint at a scale simplifies
    }
}
BENCHMARK(BM_RouteSimplify)->Unit(benchmark::kMillisecond);

// Full: the route drawn again on every repaint (the route changed, or the view moved with the
// base image kept). Marker: only the marker moved, the route comes from the layer cache.
void Repaint(benchmark::State& state, void (*add)(MapFigureLayer&), bool markerOnly)
{
    const QSize size = ArgSize(state);
    MapView view;
    view.resize(size);
    MapFigureLayer root, truck;
    add(root);
    view.addLinkLayer(&root);
    view.addLinkLayer(&truck);
    auto arrow = std::make_shared<MapFigure>(MapFigureType::Arrow);
    arrow->addPoint(0, 0);
    arrow->addPoint(0, 0);
    truck.addFigure(arrow);
    FitWhole(view);
    QImage img(size, QImage::Format_RGB32);
    view.QWidget::render(&img);   // builds the base image and the simplification
    const Route& r = SevenDayRoute();
    size_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        i = (i + 1) % r.points.size();
        arrow->setPoint(0, r.points[i].lon, r.points[i].lat);
        if (!markerOnly)
            root.figList(0)->setTag(QString());   // keeps the figure; the layer is marked changed below
        if (!markerOnly)
            root.moveFigureTop(0);
        view.QWidget::render(&img);
    }
    ReportFrame(state, start);
    state.SetLabel("scale " + std::to_string(view.mapScale()) + ", " + std::to_string(root.getFigureCount()) + " polylines");
}

void BM_RouteRepaintOnePolyline(benchmark::State& state) { Repaint(state, AddSingleRoute, false); }
void BM_RouteRepaintBanded(benchmark::State& state) { Repaint(state, AddBandedRoute, false); }
void BM_RouteRepaintBandedMarkerMove(benchmark::State& state) { Repaint(state, AddBandedRoute, true); }
BENCHMARK(BM_RouteRepaintOnePolyline)->Args({960, 600})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteRepaintBanded)->Args({960, 600})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteRepaintBandedMarkerMove)->Args({960, 600})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

void BM_FollowStep(benchmark::State& state)
{
    MapView view;
    view.resize(ViewSize);
    MapFigureLayer root, truck;
    AddBandedRoute(root);
    view.addLinkLayer(&root);
    view.addLinkLayer(&truck);
    auto arrow = std::make_shared<MapFigure>(MapFigureType::Arrow);
    arrow->setPenColor(Qt::red);
    arrow->setBrushColor(Qt::red);
    arrow->addPoint(0, 0);
    arrow->addPoint(0, 0);
    truck.addFigure(arrow);
    const Route& r = SevenDayRoute();
    QImage img(ViewSize, QImage::Format_RGB32);
    size_t i = 3600;
    view.jumpMap(r.points[i].lon, r.points[i].lat, 10, 0);
    view.QWidget::render(&img);
    for (auto _ : state) {
        i = (i + 1) % r.points.size();
        const MapPoint& p = r.points[i];
        arrow->setPoint(0, p.lon, p.lat);
        arrow->setPoint(1, p.lon, p.lat - 0.0007);
        view.jumpMap(p.lon, p.lat, 10, 0);
        view.QWidget::render(&img);
    }
}
BENCHMARK(BM_FollowStep)->Unit(benchmark::kMicrosecond);

// The week as the analysis program holds a logger trip: seven day pages of one-second samples,
// the ideal speed a little off the speed everywhere so that width 1 marks every second.
const TripRecords& SevenDayTrip()
{
    static const TripRecords t = [] {
        TripRecords out;
        out.General.ID = 1;
        out.General.flgOrvane = 100;
        const Route& r = SevenDayRoute();
        const QDateTime start(QDate(2024, 5, 1), QTime(0, 0));
        out.General.StartTime = start;
        for (int d = 0; d < 7; ++d) {
            OpDataPage pg;
            pg.PageStart = start.addDays(d);
            pg.PageEnd = pg.PageStart.addSecs(86399);
            for (int s = 0; s < 86400; ++s) {
                const size_t i = size_t(d) * 86400 + size_t(s);
                pg.Speed.push_back(quint8(r.speed[i]));
                pg.IdealSpeed.push_back(r.speed[i] + (s % 2 ? 1.4 : -2.6));
                pg.Latitude.push_back(qint32(std::lround(r.points[i].lat * 60000)));
                pg.Longitude.push_back(qint32(std::lround(r.points[i].lon * 60000)));
                pg.Direction.push_back(qint16(0));
            }
            out.OpDataPages.push_back(std::move(pg));
        }
        out.General.EndTime = out.OpDataPages.back().PageEnd;
        return out;
    }();
    return t;
}

DeviationMarkOptions WidthOne()
{
    DeviationMarkOptions o;
    o.Kairi_Haba = 1;
    o.Kairi_Davidoru = 0;
    o.MapVersion = 2;
    for (int b = 0; b < 6; ++b)
        o.BandColors[size_t(b)] = QColor::fromHsv(b * 50, 255, 220);
    return o;
}

void BM_DeviationSecondsPass(benchmark::State& state)
{
    const TripRecords& t = SevenDayTrip();
    for (auto _ : state) {
        qint64 marked = 0;
        for (qsizetype p = 1; p <= Ubound(t.OpDataPages); ++p) {
            const OpDataPage& pg = t.OpDataPages[size_t(p)];
            for (qsizetype i = 1; i <= Ubound(pg.Speed); ++i)
                marked += std::abs(pg.Speed[size_t(i)] - pg.IdealSpeed[size_t(i)]) >= 1 ? pg.Latitude[size_t(i)] & 1 : 0;
        }
        benchmark::DoNotOptimize(marked);
    }
}
BENCHMARK(BM_DeviationSecondsPass)->Unit(benchmark::kMillisecond);

void BM_DeviationMarksBuild(benchmark::State& state)
{
    const TripRecords& t = SevenDayTrip();
    int marks = 0;
    for (auto _ : state) {
        MapFigureLayer layer;
        marks = int(DrawDeviationMarks(layer, t, WidthOne()));
        benchmark::DoNotOptimize(layer.figList(0).get());
    }
    state.SetLabel(std::to_string(marks) + " marks");
}
BENCHMARK(BM_DeviationMarksBuild)->Unit(benchmark::kMillisecond);

// The marks' layer changed on every repaint (its cached image cannot be used), the base image
// kept; with the banded route below the marks (as the route map draws them) or the marks alone.
void DeviationRepaint(benchmark::State& state, bool withRoute)
{
    const QSize size = ArgSize(state);
    MapView view;
    view.resize(size);
    MapFigureLayer root;
    if (withRoute)
        AddBandedRoute(root);
    root.addFigure(DeviationMarkFigure(FindDeviationMarks(SevenDayTrip(), WidthOne()), WidthOne()));
    view.addLinkLayer(&root);
    FitWhole(view);
    QImage img(size, QImage::Format_RGB32);
    view.QWidget::render(&img);
    const int marks = root.getFigureCount() - 1;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        root.moveFigureTop(marks);
        view.QWidget::render(&img);
    }
    ReportFrame(state, start);
    state.SetLabel("scale " + std::to_string(view.mapScale()) + ", "
                   + std::to_string(root.figList(marks)->pointCount()) + " marks");
}
void BM_DeviationMarksRepaint(benchmark::State& state) { DeviationRepaint(state, true); }
void BM_DeviationMarksRepaintAlone(benchmark::State& state) { DeviationRepaint(state, false); }
BENCHMARK(BM_DeviationMarksRepaint)->Args({960, 600})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviationMarksRepaintAlone)->Args({960, 600})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
