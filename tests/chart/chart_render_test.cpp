// The plane rendered at its designed size (577 x 281 pixels): strip rows and colours, curves
// at their pixels on both speed scales, the grid line only the 140 km/h scale has, fuel only
// with fuel, GPS holes and the cursor and section over the cached picture.
#include "chart_render_support.h"
#include "chart_test_pages.h"
#include "chart/ChartPagePainter.h"
#include "chart/GraphPlaneWidget.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(ChartRender, StripRowsAndColoursAtTheDesignedSize)
{
    for (int dataKind : {1, 100}) {
        SCOPED_TRACE(dataKind);
        TripRecords t = ChartTestTrip(dataKind);
        OpDataPage& p = t.OpDataPages[1];
        for (size_t i = 1; i <= 43200; ++i)
            p.RoadStrip[i] = 1;
        for (size_t i = 1; i < p.LoadRateStrip.size(); ++i)
            p.LoadRateStrip[i] = quint8((i - 1) / 21600 + 1);   // a level per quarter of the day
        const ChartGeometry g = GeometryFor(t, 0, 0);
        ChartSeriesSwitches v = Only();
        v.EventStrips = true;
        const QImage image = Render(t, g, v);
        ASSERT_EQ(image.size(), kDesign);
        // Road strip, row 0..4 units (pixels 0..8): on in the morning, off in the evening.
        EXPECT_EQ(Pixel(image, 20000 / 150.0, 4), dataKind >= 100 ? QColor(255, 0, 0) : QColor(0, 255, 0));
        EXPECT_EQ(Pixel(image, 60000 / 150.0, 4), QColor(0, 0, 255));
        // Driver strip (row 5) off, load strip (row 10) at its four shades.
        EXPECT_EQ(Pixel(image, 20000 / 150.0, 14), QColor(160, 160, 160));
        const QColor shades[] = {{160, 160, 0}, {190, 190, 0}, {220, 220, 0}, {250, 250, 0}};
        const int seconds[] = {10000, 30000, 50000, 70000};
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(Pixel(image, seconds[q] / 150.0, 24), shades[q]) << q;
        // The last event row (40..44 units).
        EXPECT_EQ(Pixel(image, 20000 / 150.0, 84), QColor(160, 160, 160));
        // With the event view off only the road strip is drawn.
        const QImage roadOnly = Render(t, g, Only());
        EXPECT_EQ(Pixel(roadOnly, 60000 / 150.0, 4), QColor(0, 0, 255));
        EXPECT_EQ(Pixel(roadOnly, 20000 / 150.0, 24), kBack);
    }
    // A page ending inside the span draws nothing past its last sample.
    TripRecords shortPage = ChartTestTrip(1, 3600);
    const QImage image = Render(shortPage, GeometryFor(shortPage, 0, 0), Only());
    EXPECT_EQ(Pixel(image, 3000 / 150.0, 4), QColor(0, 0, 255));
    EXPECT_EQ(Pixel(image, 5000 / 150.0, 4), kBack);
}

TEST(ChartRender, SpeedPixelsOnBothScalesAndTheSixthGridLine)
{
    TripRecords t = ChartTestTrip(1);
    for (size_t i = 1; i < t.OpDataPages[1].Speed.size(); ++i)
        t.OpDataPages[1].Speed[i] = 35;
    const ChartGeometry g = GeometryFor(t, 7, 36000);   // 10 minutes from 09:55
    const double x = PixelX(g, kDesign, 36110);   // off the vertical grid lines
    for (bool bike : {false, true}) {
        SCOPED_TRACE(bike);
        const QImage image = Render(t, g, Only(0), bike);
        const double y = PixelY(g, kDesign, 140.5 - 35 * SpeedMultiplier(bike));
        EXPECT_TRUE(Near(image, x, y, kSpeed)) << y;
        // Line6 (value 120, 20 units from the top) only on the 140 km/h scale.
        EXPECT_EQ(Pixel(image, x, PixelY(g, kDesign, 20)) == kLine, !bike);
    }
}

TEST(ChartRender, FuelOnlyWithFuelAndSpeedHolesWithoutAFix)
{
    TripRecords t = ChartTestTrip(1);
    const ChartGeometry g = GeometryFor(t, 0, 0);
    const QColor fuel = ColorFromStored(ChartPaintSettings::Defaults().Colors[4]);
    EXPECT_GT(Count(Render(t, g, Only(4)), fuel), 100);
    t.General.AccFlow = 0;
    EXPECT_EQ(Count(Render(t, g, Only(4)), fuel), 0);

    TripRecords gps = ChartTestTrip(100);
    OpDataPage& p = gps.OpDataPages[1];
    for (size_t i = 36001; i <= 36100; ++i)
        p.Direction[i] = 10000;   // 10:00:00 to 10:01:39 without a fix
    const ChartGeometry h = GeometryFor(gps, 7, 36000);
    const QImage image = Render(gps, h, Only(0));
    const double y = PixelY(h, kDesign, 140.5 - 50);
    EXPECT_FALSE(Near(image, PixelX(h, kDesign, 36060), y, kSpeed));
    EXPECT_TRUE(Near(image, PixelX(h, kDesign, 35860), y, kSpeed));
    EXPECT_TRUE(Near(image, PixelX(h, kDesign, 36160), y, kSpeed));
}

TEST(ChartRender, CursorAndSectionAreDrawnOverTheCachedPicture)
{
    TripRecords t = ChartTestTrip(1);
    GraphPlaneWidget plane;
    plane.resize(kDesign);
    plane.setTrip(&t);
    plane.setChartGeometry(GeometryFor(t, 0, 0));
    plane.setSeriesSwitches(Only(0));
    plane.redrawChart();
    const QImage cached = plane.picture();
    plane.setCursorLine(30000, true);
    plane.setSection(true, 40000, 3000);
    EXPECT_EQ(plane.picture(), cached);   // the picture itself stays as drawn
    const QImage shown = plane.grabPlane();
    const QColor cursor = ColorFromStored(ChartPaintSettings::Defaults().Colors[6]);
    EXPECT_EQ(Pixel(shown, PixelX(plane.chartGeometry(), kDesign, 30000), 150), cursor);
    EXPECT_NE(Pixel(shown, PixelX(plane.chartGeometry(), kDesign, 41500), 150),
              Pixel(cached, PixelX(plane.chartGeometry(), kDesign, 41500), 150));
    EXPECT_EQ(plane.secondAt(200), qint32(std::lround(200 * 86550.0 / 577)));
    plane.setCursorLine(30000, false);
    plane.setSection(false);
    EXPECT_EQ(plane.grabPlane(), cached);
    // Without a trip the plane is empty.
    t.General.ID = 0;
    plane.redrawChart();
    EXPECT_EQ(Count(plane.picture(), kBack), kDesign.width() * kDesign.height());
}

// A single segment of any slope lands on exactly the pixels the painter's own line covers.
TEST(ChartRender, SegmentWrittenIntoTheImageIsThePaintersLine)
{
    const QColor color(255, 0, 255);
    const QPointF a(40, 40);
    for (int dx = -36; dx <= 36; dx += 3) {
        for (int dy = -36; dy <= 36; dy += 1) {
            const QPolygonF segment({a, a + QPointF(dx, dy)});
            QImage direct(80, 80, QImage::Format_RGB32);
            QImage painted(80, 80, QImage::Format_RGB32);
            direct.fill(Qt::black);
            painted.fill(Qt::black);
            {
                QPainter painter(&direct);
                DrawChartPolyline(painter, segment, color);
            }
            {
                QPainter painter(&painted);
                painter.setClipRect(painted.rect());
                DrawChartPolyline(painter, segment, color);
            }
            ASSERT_EQ(direct, painted) << dx << "," << dy;
        }
    }
}

// The curves go straight into the image the page is painted on; painted through a clip they go
// through the painter. Both must put the lines at the same pixels, at every size and scale.
TEST(ChartRender, CurvesWrittenIntoTheImageMatchThePaintersLines)
{
    TripRecords t = ChartTestTrip(1);
    OpDataPage& p = t.OpDataPages[1];
    for (size_t i = 1; i < p.Speed.size(); ++i) {
        p.Speed[i] = quint8(60 + 50 * std::sin(double(i) / 700) + double((i * 7919) % 13));
        p.Revolution[i] = quint8(120 + 60 * std::sin(double(i) / 300));
        p.GSenX[i] = qint16(600 + (i * 104729) % 90);
    }
    const ChartPaintSettings s = ChartPaintSettings::Defaults();
    for (int scaleIndex : {0, 5}) {
        for (const QSize& size : {kDesign, QSize(1800, 860)}) {
            SCOPED_TRACE(QStringLiteral("scale %1, %2 x %3").arg(scaleIndex).arg(size.width()).arg(size.height()).toStdString());
            const ChartGeometry g = GeometryFor(t, scaleIndex, 43200);
            const QImage direct = RenderChartPage(size, t.General, p, g, ChartSeriesSwitches::All(), s);
            QImage painted(size, QImage::Format_RGB32);
            {
                QPainter painter(&painted);
                painter.setClipRect(QRect(QPoint(0, 0), size));
                PaintChartPage(painter, size, t.General, p, g, ChartSeriesSwitches::All(), s);
            }
            ASSERT_GT(Count(direct, kSpeed), 100);
            // Where a line turns back, the painter may add or leave one pixel; nothing else differs.
            int differing = 0;
            int unexplained = 0;
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    if (direct.pixel(x, y) == painted.pixel(x, y))
                        continue;
                    ++differing;
                    bool near = false;
                    for (int dy = -1; dy <= 1 && !near; ++dy)
                        for (int dx = -1; dx <= 1 && !near; ++dx)
                            near = painted.valid(x + dx, y + dy) && painted.pixel(x + dx, y + dy) == direct.pixel(x, y);
                    unexplained += near ? 0 : 1;
                }
            }
            const int pixels = size.width() * size.height();
            EXPECT_LT(differing, pixels / 200);
            EXPECT_LT(unexplained, pixels / 2000);
        }
    }
}

} // namespace
