// The route map widget: reading Japan's coastlines once per resolution, and drawing a seven-day
// logger trip (604,800 one-second positions) at full extent and while following it at 1/12500.
//
//   BM_CoastLoad/<l|i|h>       reading one resolution's bins (done once per program run)
//   BM_RoutePointPass          one pass over every point into window pixels (the floor without
//                              simplification)
//   BM_RouteSimplify           the one-time simplification of the whole route at a scale
//   BM_RouteRepaint*           a repaint at full extent, caches built, 960 × 600
//   BM_FollowStep              marker moved, map recentred, repaint at 1/12500 with the route
#include "platform/Coastline.h"
#include "platform/MapView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

constexpr int Seconds = 7 * 86400;
const QSize ViewSize(960, 600);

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
    MapView view;
    view.resize(ViewSize);
    MapFigureLayer root, truck;
    add(root);
    view.addLinkLayer(&root);
    view.addLinkLayer(&truck);
    auto arrow = std::make_shared<MapFigure>(MapFigureType::Arrow);
    arrow->addPoint(0, 0);
    arrow->addPoint(0, 0);
    truck.addFigure(arrow);
    FitWhole(view);
    QImage img(ViewSize, QImage::Format_RGB32);
    view.QWidget::render(&img);   // builds the base image and the simplification
    const Route& r = SevenDayRoute();
    size_t i = 0;
    for (auto _ : state) {
        i = (i + 1) % r.points.size();
        arrow->setPoint(0, r.points[i].lon, r.points[i].lat);
        if (!markerOnly)
            root.figList(0)->setTag(QString());   // keeps the figure; the layer is marked changed below
        if (!markerOnly)
            root.moveFigureTop(0);
        view.QWidget::render(&img);
    }
    state.SetLabel("scale " + std::to_string(view.mapScale()) + ", " + std::to_string(root.getFigureCount()) + " polylines");
}

void BM_RouteRepaintOnePolyline(benchmark::State& state) { Repaint(state, AddSingleRoute, false); }
void BM_RouteRepaintBanded(benchmark::State& state) { Repaint(state, AddBandedRoute, false); }
void BM_RouteRepaintBandedMarkerMove(benchmark::State& state) { Repaint(state, AddBandedRoute, true); }
BENCHMARK(BM_RouteRepaintOnePolyline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteRepaintBanded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteRepaintBandedMarkerMove)->Unit(benchmark::kMillisecond);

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
