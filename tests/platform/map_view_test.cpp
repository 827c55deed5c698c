/*
 * Tests the map widget by turning positions in degrees into window pixels and back, then drawing,
 * clicking or dragging at those pixels and comparing colours and signals. Most view tests share
 * one plain white view, 400 by 300 pixels at a fixed centre and scale, so that expected pixels can
 * be written as numbers. The coastline tests compare the drawn shore with places given in WGS84,
 * which are first shifted to the Tokyo datum the map uses. Where they need installed shoreline
 * data, they skip or end early without it.
 */
#include "platformgui/Coastline.h"
#include "platform/Datum.h"
#include "platformgui/MapColors.h"
#include "platformgui/MapView.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTest>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Ground metres between two nearby positions on the Mercator sphere's radius.
double LocalMetres(MapPoint a, MapPoint b)
{
    const double r = 6378137.0;
    const double lat = (a.lat + b.lat) / 2 * Pi / 180;
    // A degree of longitude shrinks with the cosine of the latitude: about 111.3 km at the
    // equator, but 111.3 × 0.819 = 91.2 km at 35° N.
    const double dx = (b.lon - a.lon) * Pi / 180 * r * std::cos(lat);
    const double dy = (b.lat - a.lat) * Pi / 180 * r;
    return std::hypot(dx, dy);
}

// A view with nothing but the background, so drawn figures are the only other colour.
struct PlainView {
    MapView view;
    // The graticule gets the background's colour, which makes its lines invisible, and the home
    // mark and scale bar are hidden. The jump comes after the resize and puts 139.7, 35.0 at pixel
    // (200, 150), north up, at 1/12500.
    PlainView(QSize size = QSize(400, 300))
    {
        view.resize(size);
        view.setBaseLayer(nullptr);
        MapColors c;
        c.background = QColor(255, 255, 255);
        c.graticule = c.background;
        view.setColors(c);
        view.setHomeVisible(false);
        view.setScaleVisible(false);
        view.jumpMap(139.7, 35.0, 10, 0);
    }
    // Uses the projection of the moment, so the same pixel gives another position once the view
    // has been turned or moved. Tests that turn or move the view must fetch their positions
    // beforehand.
    MapPoint at(double x, double y) const { return view.projection().fromWindow(QPointF(x, y)); }
};

// The answer holds for one resolution only, as each has a file of its own. Tests use it to skip
// where the data is not installed.
bool HaveData(char res)
{
    return QFile::exists(DefaultGshhgFolder() + QStringLiteral("/binned_GSHHS_%1.nc").arg(QLatin1Char(res)));
}

} // namespace

TEST(MapScale, DenominatorAt96DpiAtTheViewCentre)
{
    // A pixel at 96 dpi is 0.0254 / 96 m, about 0.2646 mm. Times 12,800,000 for index 0 this gives
    // 3386.667 m, and times 12,500 for index 10 it gives 3.307 m.
    struct Case {
        int index;
        double mpp;
    } cases[] = {{0, 3386.667}, {10, 3.307}, {11, 1.6404}, {16, 0.2646}};
    for (const Case& c : cases)
        EXPECT_NEAR(MapScales::MetresPerPixel(c.index), c.mpp, c.mpp * 2e-4) << c.index;
    // An index below 0 or above 16 counts as the nearest end of the scale list.
    EXPECT_EQ(MapScales::MetresPerPixel(-3), MapScales::MetresPerPixel(0));
    EXPECT_EQ(MapScales::MetresPerPixel(40), MapScales::MetresPerPixel(16));

    // 1/12500 at 35° N: one pixel at the centre is 3.307 m on the ground, both ways.
    const MapProjection proj({139.7, 35.0}, 10, 0, QSize(400, 300));
    const MapPoint c = proj.fromWindow(QPointF(200, 150));
    // The Mercator plane stretches lengths by 1 / cos(latitude). Without a correction for it, a
    // pixel at 35° would cover 3.307 × 0.819 = 2.71 m of ground and miss the tolerance.
    EXPECT_NEAR(LocalMetres(c, proj.fromWindow(QPointF(201, 150))), 3.307, 0.001);
    EXPECT_NEAR(LocalMetres(c, proj.fromWindow(QPointF(200, 151))), 3.307, 0.001);
}

TEST(MapView, JumpMapCentresAndClamps)
{
    PlainView pv;
    MapView& v = pv.view;
    v.jumpMap(140.5, 36.25, 12, 6);
    EXPECT_DOUBLE_EQ(v.centerX(), 140.5);
    EXPECT_DOUBLE_EQ(v.centerY(), 36.25);
    EXPECT_EQ(v.mapScale(), 12);
    EXPECT_EQ(v.dir(), 6);
    // The start values lie off the expected pixel, so the checks pass only if both outputs are
    // written. The centre stays at (200, 150) in any direction, here 6.
    int x = -1, y = -1;
    EXPECT_TRUE(v.bearingToWin(140.5, 36.25, &x, &y));
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
    // A scale out of range is held at the nearest end, while a direction wraps round in steps of
    // eight: 9 becomes 1.
    v.jumpMap(140.5, 36.25, -1, 9);
    EXPECT_EQ(v.mapScale(), 0);
    EXPECT_EQ(v.dir(), 1);
    v.jumpMap(140.5, 36.25, 17, 0);
    EXPECT_EQ(v.mapScale(), 16);
}

TEST(MapView, ViewRectSpansTheWindowAndSwapsWithAQuarterTurn)
{
    PlainView pv;
    MapView& v = pv.view;
    const double mpp = MapScales::MetresPerPixel(10);
    // Degrees of longitude for one metre of ground at 35° N. The window is 400 × 3.307 = 1323 m
    // wide, which makes about 0.0145°.
    const double degPerMetreLon = 180 / Pi / (6378137.0 * std::cos(35.0 * Pi / 180));
    MapView::ViewRect r = v.getViewRect();
    EXPECT_NEAR(r.x2 - r.x1, 400 * mpp * degPerMetreLon, 1e-6);
    EXPECT_NEAR((r.x1 + r.x2) / 2, 139.7, 1e-9);
    EXPECT_LT(r.y1, 35.0);
    EXPECT_GT(r.y2, 35.0);
    // The Mercator scale changes slightly between the lower and upper edge, so the height is
    // compared within a thousandth and not exactly.
    EXPECT_NEAR(LocalMetres({139.7, r.y1}, {139.7, r.y2}), 300 * mpp, 300 * mpp * 1e-3);

    // With a quarter turn the window's 400-pixel side runs north to south, so the rectangle in
    // degrees is 300 pixels wide and 400 high.
    v.setDir(6);
    r = v.getViewRect();
    EXPECT_NEAR(r.x2 - r.x1, 300 * mpp * degPerMetreLon, 1e-6);
    EXPECT_NEAR(LocalMetres({139.7, r.y1}, {139.7, r.y2}), 400 * mpp, 400 * mpp * 1e-3);
}

TEST(MapView, BearingToWinPerRotationAndFourTurnsAreTheIdentity)
{
    PlainView pv;
    MapView& v = pv.view;
    // Both positions are fixed while north is up, before any turn, so the cases below follow the
    // same two points on the ground.
    const MapPoint east = pv.at(300, 150);   // 100 px east of the centre, north up
    const MapPoint ne = pv.at(260, 110);     // 60 px east, 40 px north
    // dir d turns the map (8 − d) × 45° clockwise.
    struct Case {
        int dir;
        // Pixels where the east and the north-east point must land. For dir 6 the turn is (8 − 6)
        // × 45 = 90° clockwise, which takes an offset (x, y) from the centre to (−y, x): (60, −40)
        // becomes (40, 60), so the pixel is (240, 210).
        int ex, ey, nx, ny;
    } cases[] = {
        {0, 300, 150, 260, 110},
        {6, 200, 250, 240, 210},   // 90° clockwise: east points down
        {4, 100, 150, 140, 190},
        {2, 200, 50, 160, 90},
    };
    for (const Case& c : cases) {
        v.setDir(c.dir);
        int x = 0, y = 0;
        EXPECT_TRUE(v.bearingToWin(east.lon, east.lat, &x, &y)) << c.dir;
        EXPECT_EQ(QPoint(x, y), QPoint(c.ex, c.ey)) << c.dir;
        EXPECT_TRUE(v.bearingToWin(ne.lon, ne.lat, &x, &y));
        EXPECT_EQ(QPoint(x, y), QPoint(c.nx, c.ny)) << c.dir;
        // The way back lands on the same position.
        const MapPoint back = v.projection().fromWindow(QPointF(c.nx, c.ny));
        EXPECT_NEAR(back.lon, ne.lon, 1e-9);
        EXPECT_NEAR(back.lat, ne.lat, 1e-9);
    }
    // Turning through all four directions gives back the very same pixels.
    v.setDir(0);
    const QPointF before = v.projection().toWindow(ne);
    for (int d : {6, 4, 2, 0})
        v.setDir(d);
    EXPECT_EQ(v.projection().toWindow(ne), before);
    // Outside the window: False, the pixel still given.
    int x = 0, y = 0;
    const MapPoint far = pv.at(-30, 150);
    EXPECT_FALSE(v.bearingToWin(far.lon, far.lat, &x, &y));
    EXPECT_EQ(x, -30);
    // NaN compares false with everything, so a test that asks only whether a point lies beyond an
    // edge would take it as inside.
    EXPECT_FALSE(v.bearingToWin(std::nan(""), 35, &x, &y));
}

TEST(MapView, ClicksHitPolylinesWithinTheirWidthAndPins)
{
    PlainView pv;
    MapView& v = pv.view;
    MapFigureLayer root;
    v.addLinkLayer(&root);
    root.setInMapActionEnabled(true);
    auto other = std::make_shared<MapFigure>(MapFigureType::Polyline);   // far away, index 0
    other->addPoint(pv.at(10, 10).lon, pv.at(10, 10).lat);
    other->addPoint(pv.at(30, 10).lon, pv.at(30, 10).lat);
    root.addFigure(other);
    auto line = std::make_shared<MapFigure>(MapFigureType::Polyline);
    for (int x : {100, 200, 300})
        line->addPoint(pv.at(x, 150).lon, pv.at(x, 150).lat);
    root.addFigure(line);
    QSignalSpy figs(&root, &MapFigureLayer::figClick);
    QSignalSpy maps(&v, &MapView::mapClick);
    QSignalSpy pins(&v, &MapView::pinClick);

    // The line runs from (100, 150) to (300, 150), so the distance is read off y, or off x past
    // its end. At width 6 a click 5 pixels away hits and one 8 pixels away misses, also beyond the
    // end: x 305 hits, 309 does not. At width 10 a click 8 pixels away hits.
    struct Case {
        int hitWidth;   // 0: the view's default of 6
        QPointF at;
        bool hit;
    } cases[] = {
        {0, {150, 155}, true},  {0, {150, 142}, false}, {6, {250, 145}, true},
        {6, {250, 158}, false}, {6, {305, 150}, true},  {6, {309, 150}, false},
        {10, {150, 158}, true},
    };
    for (const Case& c : cases) {
        figs.clear();
        maps.clear();
        line->setMouseHitCheckWidth(c.hitWidth);
        v.clickAt(c.at);
        EXPECT_EQ(figs.size(), c.hit ? 1 : 0) << c.at.x() << "," << c.at.y();
        // A click goes either to a figure or to the map, never to both in these cases.
        EXPECT_EQ(maps.size(), c.hit ? 0 : 1);
        if (c.hit) {
            // The signal names the figure by its index in the layer, 1 here because the far line
            // was added first. The position that follows is the clicked one, not the nearest point
            // on the line.
            EXPECT_EQ(figs[0][0].toInt(), 1);
            const MapPoint p = pv.at(c.at.x(), c.at.y());
            EXPECT_NEAR(figs[0][1].toDouble(), p.lon, 1e-9);
            EXPECT_NEAR(figs[0][2].toDouble(), p.lat, 1e-9);
        }
    }

    // A layer that takes no clicks lets them through to the map.
    root.setInMapActionEnabled(false);
    figs.clear();
    v.clickAt({150, 150});
    EXPECT_EQ(figs.size(), 0);

    // Pins answer only while pin actions are on, with the layer and unit.
    ASSERT_TRUE(v.addLayer(2, true, QString(), 0));
    const MapPoint pin = pv.at(60, 60);
    ASSERT_TRUE(v.addUnit(2, 7, pin.lon, pin.lat, Qt::red, QStringLiteral("x"), -1));
    maps.clear();
    // The click lies 3 pixels right of and 2 above the pin, about 3.6 pixels away. Pin actions are
    // still off, so it counts as a click on the map.
    v.clickAt({63, 58});
    EXPECT_EQ(pins.size(), 0);
    EXPECT_EQ(maps.size(), 1);
    v.setPinActionEnabled(true);
    v.clickAt({63, 58});
    ASSERT_EQ(pins.size(), 1);
    // The pin's own position is reported, not the clicked one: 3 pixels are about 0.0001° here,
    // far more than the tolerance.
    EXPECT_NEAR(pins[0][0].toDouble(), pin.lon, 1e-12);
    EXPECT_EQ(pins[0][2].toInt(), 2);
    EXPECT_EQ(pins[0][3].toInt(), 7);
}

TEST(MapView, LayerAndUnitQueries)
{
    MapView v;
    bool flag = false;
    QString text;
    int number = 0;
    // A layer never added: not there, deleting it does nothing.
    EXPECT_FALSE(GetMapLayer(&v, 1, &flag, &text, &number));
    DeleteMapLayer(&v, 1);
    EXPECT_FALSE(GetMapLayer(nullptr, 1, &flag, &text, &number));

    ASSERT_TRUE(v.addLayer(1, true, QStringLiteral("t"), 2));
    // A second layer with the same number is refused and changes nothing: the flag, text and
    // number read below are still those of the first call.
    EXPECT_FALSE(v.addLayer(1, false, QString(), 0));
    ASSERT_TRUE(GetMapLayer(&v, 1, &flag, &text, &number));
    EXPECT_TRUE(flag);
    EXPECT_EQ(text, QStringLiteral("t"));
    EXPECT_EQ(number, 2);

    EXPECT_TRUE(v.addUnit(1, 5, 139.7, 35.6, Qt::blue, QStringLiteral("本社"), -1));
    // A unit number already used in the layer is refused, and so is a unit for a layer never
    // added. The count therefore stays at 1.
    EXPECT_FALSE(v.addUnit(1, 5, 139.7, 35.6, Qt::blue, QString(), -1));
    EXPECT_FALSE(v.addUnit(9, 1, 139.7, 35.6, Qt::blue, QString(), -1));
    EXPECT_TRUE(GetMapUnit(&v, 1, 5));
    EXPECT_FALSE(GetMapUnit(&v, 1, 6));   // absent from an existing layer
    EXPECT_FALSE(GetMapUnit(&v, 2, 5));
    EXPECT_EQ(v.getUnitCount(1), 1);

    // Deleted twice: the second finds nothing and does nothing.
    DeleteMapLayer(&v, 1);
    EXPECT_FALSE(GetMapLayer(&v, 1, &flag, &text, &number));
    DeleteMapLayer(&v, 1);
    EXPECT_EQ(v.getUnitCount(1), 0);
}

TEST(MapView, RenderedFiguresLieAtTheirComputedPixels)
{
    PlainView pv;
    MapView& v = pv.view;
    MapFigureLayer root;
    v.addLinkLayer(&root);
    const QColor red(255, 0, 0), blue(0, 0, 255), white(255, 255, 255);

    auto line = std::make_shared<MapFigure>(MapFigureType::Polyline);
    line->setPenColor(red);
    line->setPenWidth(3);
    line->addPoint(pv.at(40, 40).lon, pv.at(40, 40).lat);
    line->addPoint(pv.at(160, 40).lon, pv.at(160, 40).lat);
    root.addFigure(line);

    // 100 m circles at 1/12500: 30.2 pixels.
    const double rpx = 100 / MapScales::MetresPerPixel(10);
    // 0 leaves the circle hollow, 1 fills it and 4 draws crossing lines.
    const int hatches[] = {0, 1, 4};
    const int xs[] = {100, 200, 300};
    for (int i = 0; i < 3; ++i) {
        auto c = std::make_shared<MapFigure>(MapFigureType::Circle);
        c->setPenColor(blue);
        c->setPenWidth(1);
        c->setBrushColor(blue);
        c->setBrushHatch(hatches[i]);
        c->setRadius(100);
        const MapPoint at = pv.at(xs[i], 150);
        c->setPosition(at.lon, at.lat);
        root.addFigure(c);
    }
    const QImage img = v.renderToImage();
    ASSERT_EQ(img.size(), QSize(400, 300));
    for (int x : {50, 100, 150})
        EXPECT_EQ(img.pixelColor(x, 40), red) << x;
    // Six pixels below the three-pixel line, and next ten pixels left of its start, the background
    // must show, so neither width nor end caps reach that far.
    EXPECT_EQ(img.pixelColor(100, 46), white);
    EXPECT_EQ(img.pixelColor(30, 40), white);
    for (int i = 0; i < 3; ++i) {
        const int x = xs[i];
        // The rim lies at the radius in metres (smoothed over two pixels); just outside is white.
        const int rim = x + int(std::lround(rpx));
        EXPECT_TRUE(img.pixelColor(rim, 150).red() < 128 || img.pixelColor(rim - 1, 150).red() < 128) << i;
        // This pixel lies 30 − 3 = 27 to the right of the centre, inside the rim: blue when
        // filled, white when hollow. The crossed circle is left out, since whether a hatch line
        // meets one given pixel is not settled.
        if (hatches[i] != 4) {
            EXPECT_EQ(img.pixelColor(x + int(rpx) - 3, 150).red() < 128, hatches[i] == 1) << i;
        }
        EXPECT_EQ(img.pixelColor(x + int(rpx) + 3, 150), white) << i;
        // Counts a square of 21 × 21 = 441 pixels in the middle of the circle. Everything not pure
        // white counts as blue, so smoothed edges of hatch lines do too.
        int bluePixels = 0, whitePixels = 0;
        for (int dx = -10; dx <= 10; ++dx)
            for (int dy = -10; dy <= 10; ++dy)
                (img.pixelColor(x + dx, 150 + dy) == white ? whitePixels : bluePixels) += 1;
        if (hatches[i] == 0)
            EXPECT_EQ(bluePixels, 0) << "hollow";
        else if (hatches[i] == 1)
            EXPECT_EQ(whitePixels, 0) << "solid";
        else
            EXPECT_TRUE(bluePixels > 20 && whitePixels > 100) << "crossed " << bluePixels << " " << whitePixels;
    }

    // A text figure is centred at its position.
    auto mark = std::make_shared<MapFigure>(MapFigureType::Text);
    mark->setDetail(QStringLiteral("●"));
    mark->setFontSize(14);
    mark->setPenColor(QColor(204, 0, 0));
    const MapPoint m = pv.at(300, 60);
    mark->setPosition(m.lon, m.lat);
    root.addFigure(mark);
    EXPECT_EQ(v.renderToImage().pixelColor(300, 60), QColor(204, 0, 0));
}

TEST(MapView, MarkerMovesReuseTheCachedBaseAndRoute)
{
    PlainView pv;
    MapView& v = pv.view;
    MapFigureLayer root, truck;
    v.addLinkLayer(&root);
    v.addLinkLayer(&truck);
    auto route = std::make_shared<MapFigure>(MapFigureType::Polyline);
    route->setPenColor(Qt::blue);
    route->setPenWidth(3);
    route->addPoint(pv.at(20, 250).lon, pv.at(20, 250).lat);
    route->addPoint(pv.at(380, 250).lon, pv.at(380, 250).lat);
    root.addFigure(route);
    auto arrow = std::make_shared<MapFigure>(MapFigureType::Arrow);
    arrow->addPoint(pv.at(200, 150).lon, pv.at(200, 150).lat);
    arrow->addPoint(pv.at(200, 170).lon, pv.at(200, 170).lat);
    arrow->setPenColor(Qt::red);
    arrow->setBrushColor(Qt::red);
    truck.addFigure(arrow);
    // Puts point 0 of the arrow at the given pixel and point 1 twenty pixels below it. The colour
    // checks sample three pixels below point 0, inside the arrow. The view does not move
    // meanwhile, so pv.at stays valid.
    auto moveMarker = [&](int x, int y) {
        arrow->setPoint(0, pv.at(x, y).lon, pv.at(x, y).lat);
        arrow->setPoint(1, pv.at(x, y + 20).lon, pv.at(x, y + 20).lat);
    };
    // grab() runs the widget's paint event, where the caches and their counters are at work.
    const QImage first = v.grab().toImage();
    EXPECT_EQ(v.baseRedrawCount(), 1);
    moveMarker(100, 100);
    v.grab();   // the route, unchanged since the first repaint, goes into the layer cache
    const int routeImages = v.layerCacheRedrawCount();
    EXPECT_EQ(routeImages, 1);
    moveMarker(120, 100);
    const QImage third = v.grab().toImage();
    // Only the arrow has changed since the last repaint, so neither the base nor the image of the
    // route may be drawn anew.
    EXPECT_EQ(v.baseRedrawCount(), 1);
    EXPECT_EQ(v.layerCacheRedrawCount(), routeImages);
    EXPECT_GT(third.pixelColor(120, 103).red(), 200);
    EXPECT_LT(third.pixelColor(120, 103).green(), 60);
    EXPECT_EQ(third.pixelColor(100, 103), QColor(Qt::white));   // the old marker is gone
    EXPECT_EQ(third.pixelColor(200, 250), QColor(Qt::blue));
    EXPECT_EQ(third.pixelColor(200, 153), QColor(Qt::white));
    // A changed route is drawn changed.
    route->setPenColor(Qt::green);
    EXPECT_EQ(v.grab().toImage().pixelColor(200, 250), QColor(Qt::green));
    v.jumpMap(139.8, 35.0, 10, 0);
    v.grab();
    // One redraw more over the last two repaints: the new centre needs a fresh base, the
    // recoloured route did not.
    EXPECT_EQ(v.baseRedrawCount(), 2);
}

TEST(MapColors, DamagedOrMissingTablesGiveDefaults)
{
    QTemporaryDir dir;
    const MapColors defaults;
    bool readable = true;
    EXPECT_EQ(ReadMapColors(dir.filePath(QStringLiteral("none.inf")), &readable), defaults);
    EXPECT_FALSE(readable);

    const QString path = dir.filePath(QStringLiteral("TachoMapColor.inf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Each entry is judged alone. Two numbers, a 300 above the limit of 255 and letters all fall
    // back to the default, while the well-formed Lake is taken. The stray bytes in front do not
    // make the file unreadable.
    f.write("\xff\xfe garbage\r\n[MapColor]\r\nBackground=1,2\r\nCoast=300,0,0\r\nLake=10,20,30\r\nGraticule=a,b,c\r\n");
    f.close();
    const MapColors read = ReadMapColors(path, &readable);
    EXPECT_TRUE(readable);
    EXPECT_EQ(read.background, defaults.background);
    EXPECT_EQ(read.coast, defaults.coast);
    EXPECT_EQ(read.lake, QColor(10, 20, 30));
    EXPECT_EQ(read.graticule, defaults.graticule);

    MapColors c;
    c.background = QColor(1, 2, 3);
    c.coast = QColor(4, 5, 6);
    c.land = QColor(7, 8, 9);
    // The table goes to the path of the damaged one, so reading it back equal shows that the bad
    // entries are replaced.
    ASSERT_TRUE(SaveMapColors(path, c));
    EXPECT_EQ(ReadMapColors(path), c);
    MapView v;
    EXPECT_TRUE(v.setAMTable(path));
    EXPECT_EQ(v.colors(), c);
}

TEST(Coastline, CapeInuboIsOnTheHighResolutionCoast)
{
    if (!HaveData('h'))
        GTEST_SKIP() << "gmt-gshhg-high is not installed";
    GshhgCoastline coast(DefaultGshhgFolder());
    const CoastData& high = coast.data('h');
    ASSERT_TRUE(high.loaded);
    MapPoint cape;
    // The coast's vertices are on the Tokyo datum. Left in WGS84, the cape would be some hundreds
    // of metres off, about as much as the limit allowed below.
    Wgs84ToTokyo(140.8686, 35.7078, &cape.lon, &cape.lat);
    // Starts far above the limit, so a coast without vertices fails the check.
    double best = 1e12;
    for (const MapPoint& p : CoastVertices(high))
        best = std::min(best, LocalMetres(cape, p));
    EXPECT_LT(best, 500);
    // Each resolution is read once.
    EXPECT_EQ(&coast.data('h'), &high);
    // The larger the scale, the finer the data. The pairs 2 and 3, and 6 and 7, fix the steps to
    // the high and to the full resolution.
    EXPECT_EQ(GshhgCoastline::ResolutionFor(0), 'l');
    EXPECT_EQ(GshhgCoastline::ResolutionFor(2), 'i');
    EXPECT_EQ(GshhgCoastline::ResolutionFor(3), 'h');
    EXPECT_EQ(GshhgCoastline::ResolutionFor(6), 'h');
    EXPECT_EQ(GshhgCoastline::ResolutionFor(7), 'f');
}

TEST(Coastline, LargeScalesDrawTheFullResolutionShore)
{
    if (!HaveData('f'))
        GTEST_SKIP() << "gmt-gshhg-full is not installed";
    // 1/12500 over the Miura peninsula's west coast: the high resolution's vertices lie 0.4 to
    // 1 km apart there, the full one's about a hundred metres.
    MapView v;
    v.resize(800, 600);
    MapPoint coastPoint;
    Wgs84ToTokyo(139.62, 35.16, &coastPoint.lon, &coastPoint.lat);
    v.jumpMap(coastPoint.lon, coastPoint.lat, 10, 0);
    auto coast = std::dynamic_pointer_cast<GshhgCoastline>(v.baseLayer());
    ASSERT_TRUE(coast);
    EXPECT_EQ(coast->resolutionDrawn(10), 'f');
    const QRectF view = v.projection().mercatorBounds();
    // Measures how densely the shore is drawn: the median distance between neighbouring vertices,
    // counting only pairs with both ends in view. A median is little moved by a single long
    // stretch.
    auto medianGap = [&](const std::vector<std::shared_ptr<const CoastData>>& parts) {
        std::vector<double> gaps;
        for (const auto& d : parts)
            for (const CoastLine& l : d->lines)
                for (size_t i = 1; i < l.mercator.size(); ++i)
                    if (view.contains(l.mercator[i]) && view.contains(l.mercator[i - 1]))
                        gaps.push_back(LocalMetres(MapMercator::Inverse(l.mercator[i - 1]), MapMercator::Inverse(l.mercator[i])));
        // With fewer than three gaps there is no useful median. The huge value then fails the
        // check for dense data, and counts as widely spaced in the check of the high resolution.
        if (gaps.size() < 3)
            return 1e9;
        std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
        return gaps[gaps.size() / 2];
    };
    const auto drawn = coast->viewData(v.projection());
    ASSERT_FALSE(drawn.empty());
    for (const auto& d : drawn)
        EXPECT_EQ(d->resolution, 'f');
    EXPECT_LT(medianGap(drawn), 200);
    // The coastline object owns this data, so the pointer gets a deleter that does nothing. It may
    // be used only while coast is alive.
    const std::shared_ptr<const CoastData> high(&coast->data('h'), [](const CoastData*) {});
    EXPECT_GT(medianGap({high}), 300);
    // A folder without the full file falls back to the high resolution.
    QTemporaryDir highOnly;
    ASSERT_TRUE(QFile::copy(DefaultGshhgFolder() + QStringLiteral("/binned_GSHHS_h.nc"),
                            highOnly.filePath(QStringLiteral("binned_GSHHS_h.nc"))));
    EXPECT_EQ(GshhgCoastline(highOnly.path()).resolutionDrawn(10), 'h');
}

TEST(Coastline, LandIsFilledOverTheSeaAndLakesAreWater)
{
    if (!HaveData('h'))
        GTEST_SKIP() << "gmt-gshhg-high is not installed";
    // Spots on either side of a shore (WGS84), at scales that read each resolution.
    struct Case {
        const char* where;
        int scale;
        MapPoint land, water;
    } cases[] = {
        {"Honshu and the Pacific, 1/1280万", 0, {138.0, 36.0}, {141.0, 32.0}},
        {"Chiba and Tokyo Bay, 1/80万", 4, {140.15, 35.45}, {139.82, 35.47}},
        {"Lake Biwa and its east shore, 1/40万", 5, {136.30, 35.25}, {136.10, 35.30}},
        {"Yokohama and the bay, 1/10万", 7, {139.60, 35.42}, {139.75, 35.40}},
        {"The Miura peninsula and Sagami Bay, 1/12500", 10, {139.6200, 35.1600}, {139.6088, 35.1600}},
    };
    MapView v;
    v.resize(600, 450);
    v.setHomeVisible(false);
    v.setScaleVisible(false);
    for (const Case& c : cases) {
        MapPoint land, water;
        Wgs84ToTokyo(c.land.lon, c.land.lat, &land.lon, &land.lat);
        Wgs84ToTokyo(c.water.lon, c.water.lat, &water.lon, &water.lat);
        // Centring halfway between the two spots keeps both inside the window at the scale of the
        // case.
        v.jumpMap((land.lon + water.lon) / 2, (land.lat + water.lat) / 2, c.scale, 0);
        const QImage img = v.renderToImage();
        // Most of a small square around each spot, so a graticule line through it does not matter.
        auto share = [&](MapPoint at, QColor colour) {
            const QPoint px = v.projection().toWindow(at).toPoint();
            // Counts up to 7 × 7 = 49 pixels of exactly the given colour; those outside the image
            // add nothing. A one-pixel graticule line through the square takes 7 and leaves 42,
            // still above the 40 required.
            int n = 0;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                    n += img.valid(px.x() + dx, px.y() + dy) && img.pixel(px.x() + dx, px.y() + dy) == colour.rgb();
            return n;
        };
        EXPECT_GE(share(land, v.colors().land), 40) << c.where;
        // The spot in Lake Biwa is held to the background colour like those at sea, so a lake
        // filled as land fails here.
        EXPECT_GE(share(water, v.colors().background), 40) << c.where;
    }
    // If land and background had the same colour, the counts above would prove nothing.
    EXPECT_NE(v.colors().land, v.colors().background);
}

TEST(Coastline, WithoutTheDataFilesOnlyTheGraticuleIsDrawn)
{
    QTemporaryDir empty;
    MapView v;
    v.resize(300, 200);
    v.setHomeVisible(false);
    v.setScaleVisible(false);
    v.jumpMap(140.85, 35.71, 4, 0);   // the Chōshi coast at 1/80万
    // Draws the view afresh on each call, with the map folder set at that time, and gathers the
    // distinct colours of all pixels.
    auto colours = [&] {
        QSet<QRgb> seen;
        const QImage img = v.renderToImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                seen.insert(img.pixel(x, y));
        return seen;
    };
    v.setMapDir(empty.path());
    const QSet<QRgb> bare = colours();
    // The sets must be equal, so not even a blended pixel at the edge of a graticule line may
    // appear.
    EXPECT_EQ(bare, (QSet<QRgb>{v.colors().background.rgb(), v.colors().graticule.rgb()}));
    // Files that are not netCDF read as none.
    QTemporaryDir damaged;
    for (const char* name : {"binned_GSHHS_l.nc", "binned_GSHHS_i.nc", "binned_GSHHS_h.nc"}) {
        QFile f(damaged.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first four bytes are the signature of a classic netCDF file, so looking at these
        // alone would not show the damage.
        f.write("CDF\x01 not really");
    }
    v.setMapDir(damaged.path());
    EXPECT_EQ(colours(), bare);
    EXPECT_FALSE(GshhgCoastline(damaged.path()).data('h').loaded);
    // The checks above need no installed data and have already run, so the test returns here
    // instead of being reported as skipped.
    if (!HaveData('h'))
        return;
    v.setMapDir(QString());   // the packages' folder
    EXPECT_TRUE(colours().contains(v.colors().coast.rgb()));
}

TEST(MapView, MouseClicksMovesAndPanModes)
{
    PlainView pv;
    MapView& v = pv.view;
    QSignalSpy maps(&v, &MapView::mapClick);
    QSignalSpy moves(&v, &MapView::mouseMoved);
    // Fetched before any scrolling, because the later clicks move the view and the same pixel then
    // stands for another position.
    const MapPoint target = pv.at(250, 100);

    QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(250, 100));
    ASSERT_EQ(maps.size(), 1);
    EXPECT_NEAR(maps[0][0].toDouble(), target.lon, 1e-9);
    EXPECT_NEAR(maps[0][1].toDouble(), target.lat, 1e-9);
    EXPECT_DOUBLE_EQ(v.centerX(), 139.7);   // no pan mode: the view stays

    // The event is built by hand and sent straight to the view, with no button held, so it is a
    // plain hover. The signal carries longitude and latitude first, then the pixel.
    QMouseEvent hover(QEvent::MouseMove, QPointF(30, 40), v.mapToGlobal(QPointF(30, 40)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&v, &hover);
    ASSERT_FALSE(moves.isEmpty());
    EXPECT_EQ(moves.last()[2].toInt(), 30);
    EXPECT_EQ(moves.last()[3].toInt(), 40);
    EXPECT_NEAR(moves.last()[0].toDouble(), pv.at(30, 40).lon, 1e-9);

    // Scrolling by click: the clicked point becomes the centre.
    v.setMapScroll(2);
    QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(250, 100));
    EXPECT_NEAR(v.centerX(), target.lon, 1e-9);
    EXPECT_NEAR(v.centerY(), target.lat, 1e-9);

    // Smooth scrolling: the point under the pointer follows it, and a drag is not a click.
    v.setMapScroll(1);
    maps.clear();
    // Taken after the click above has moved the centre, so it is the position really under the
    // pointer when the drag starts.
    const MapPoint grabbed = v.projection().fromWindow(QPointF(100, 100));
    QTest::mousePress(&v, Qt::LeftButton, {}, QPoint(100, 100));
    // In a move event the held button stands in the set of buttons, while the button that caused
    // the event is none. The pointer goes 60 pixels right and 30 down, and the grabbed position
    // must follow to (160, 130).
    QMouseEvent move(QEvent::MouseMove, QPointF(160, 130), v.mapToGlobal(QPointF(160, 130)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&v, &move);
    QTest::mouseRelease(&v, Qt::LeftButton, {}, QPoint(160, 130));
    const QPointF now = v.projection().toWindow(grabbed);
    EXPECT_NEAR(now.x(), 160, 0.01);   // the scale follows the new centre latitude
    EXPECT_NEAR(now.y(), 130, 0.01);
    EXPECT_TRUE(maps.isEmpty());
}
