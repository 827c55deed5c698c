// The ideal-speed deviation marks: the rounding and the dead zone, the band colours, card data
// marked along its whole route from the position covering each second, no marks for
// verification data, seconds without a fix skipped, the radius table, and the compact mark
// figure painted in its band colours.
#include "map/DeviationMarks.h"
#include "map_trip_support.h"
#include "platformgui/MapView.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

const QDateTime kDay(QDate(2021, 3, 4), QTime(8, 0));

DeviationMarkOptions Options(int haba, int davidoru, int version = 2)
{
    DeviationMarkOptions o;
    o.Kairi_Haba = haba;
    o.Kairi_Davidoru = davidoru;
    o.MapVersion = version;
    for (int b = 0; b < 6; ++b)
        o.BandColors[size_t(b)] = QColor(40 * b + 10, 200 - 30 * b, 5 * b);
    return o;
}

// A logger page: one position a second moving north, speeds and ideal speeds as given.
TripRecords LoggerTrip(const std::vector<std::pair<int, double>>& speedIdeal)
{
    TripRecords t;
    std::vector<MapSample> samples;
    for (size_t i = 0; i < speedIdeal.size(); ++i)
        samples.push_back({kLat0 + 20 * qint32(i), kLon0, quint8(speedIdeal[i].first), 0});
    AddMapPage(t, kDay, samples);
    for (size_t i = 0; i < speedIdeal.size(); ++i)
        t.OpDataPages[1].IdealSpeed[i + 1] = speedIdeal[i].second;
    t.General.flgOrvane = 100;
    return t;
}

}   // namespace

TEST(DeviationMarks, RoundingHalvesToEvenAndTheDeadZone)
{
    struct Case {
        int speed;
        double ideal;
        int deadZone;
        int deviation;
    };
    const Case cases[] = {
        {15, 40, 20, 0},      // below the dead zone: no deviation at all
        {50, 39.5, 20, 10},   // 10.5 rounds to 10
        {50, 40.5, 20, 10},   // 9.5 rounds to 10
        {50, 38.5, 20, 12},   // 11.5 rounds to 12
        {30, 52.5, 0, -22},   // -22.5 rounds to -22
        {20, 40, 20, -20},    // at the dead zone it counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpeedDeviation(quint8(c.speed), c.ideal, c.deadZone), c.deviation) << c.speed << " " << c.ideal;

    // Width 10, dead zone 20: only the two seconds at 50 km/h are marked, above and below alike.
    const TripRecords t = LoggerTrip({{15, 40}, {50, 39.5}, {50, 40.5}, {45, 40}, {30, 45}});
    const auto marks = FindDeviationMarks(t, Options(10, 20));
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].Second, 2);
    EXPECT_EQ(marks[1].Second, 3);
    EXPECT_EQ(marks[2].Second, 5);   // -15 below the ideal speed
    EXPECT_EQ(marks[2].Latitude, kLat0 + 80);
    // Width 0 switches the marks off.
    EXPECT_TRUE(FindDeviationMarks(t, Options(0, 20)).empty());
}

TEST(DeviationMarks, BandColoursNoFixAndTheFigure)
{
    TripRecords t = LoggerTrip({{10, 50}, {30, 0}, {70, 0}, {110, 0}, {90, 0}});
    t.OpDataPages[1].Direction[5] = -3600;   // no fix: skipped
    const DeviationMarkOptions o = Options(5, 0);
    const auto marks = FindDeviationMarks(t, o);
    ASSERT_EQ(marks.size(), 4u);
    const int bands[] = {0, 1, 3, 5};
    for (size_t i = 0; i < marks.size(); ++i)
        EXPECT_EQ(marks[i].Band, bands[i]) << i;

    // Version 2: one figure of "●" texts at 14 points in the bands' colours.
    const auto fig = DeviationMarkFigure(marks, o);
    ASSERT_NE(fig, nullptr);
    EXPECT_EQ(fig->type(), MapFigureType::Marks);
    EXPECT_EQ(fig->detail(), QStringLiteral("●"));
    EXPECT_EQ(fig->font().pointSize(), 14);
    EXPECT_FALSE(fig->frameVisible());
    EXPECT_EQ(fig->showScale(), 0);
    ASSERT_EQ(fig->pointCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fig->markColor(i), o.BandColors[size_t(bands[i])]) << i;
    EXPECT_NEAR(fig->pointY(3), (kLat0 + 60) / 60000.0, 1e-12);

    // Version 1: solid circles whose radius follows the scale.
    DeviationMarkOptions v1 = Options(5, 0, 1);
    for (auto [scale, radius] : {std::pair{16, 2}, std::pair{0, 25600}, std::pair{10, 25}, std::pair{11, 12}}) {
        v1.MapScale = scale;
        const auto c = DeviationMarkFigure(marks, v1);
        EXPECT_EQ(c->radius(), radius) << scale;
        EXPECT_EQ(c->brushHatch(), 1);
        EXPECT_EQ(DeviationMarkRadius(scale), radius);
    }
    EXPECT_EQ(DeviationMarkFigure({}, o), nullptr);
}

TEST(DeviationMarks, CardDataIsMarkedAlongItsWholeRouteAndVerificationDataNot)
{
    // Card data: 100 seconds, one position per ten seconds; every second deviates.
    TripRecords t;
    OpDataPage pg;
    pg.PageStart = kDay;
    pg.PageEnd = kDay.addSecs(99);
    for (int s = 1; s <= 100; ++s) {
        pg.Speed.push_back(60);
        pg.IdealSpeed.push_back(40);
    }
    for (int k = 1; k <= 10; ++k) {
        pg.Latitude.push_back(kLat0 + 100 * k);
        pg.Longitude.push_back(kLon0);
        pg.Direction.push_back(0);
    }
    t.OpDataPages.push_back(pg);
    t.OpDataPages.push_back(pg);   // a second page, marked too
    t.General.ID = 1;
    t.General.flgOrvane = 0;
    const auto marks = FindDeviationMarks(t, Options(10, 0));
    ASSERT_EQ(marks.size(), 200u);
    // Second j stands on position (j - 1) / 10 + 1.
    EXPECT_EQ(marks[0].Latitude, kLat0 + 100);
    EXPECT_EQ(marks[9].Latitude, kLat0 + 100);
    EXPECT_EQ(marks[10].Latitude, kLat0 + 200);
    EXPECT_EQ(marks[99].Latitude, kLat0 + 1000);
    EXPECT_EQ(marks[199].Page, 2);

    t.General.flgOrvane = 90;
    EXPECT_TRUE(FindDeviationMarks(t, Options(10, 0)).empty());
}

TEST(DeviationMarks, TheMarkFigurePaintsEachMarkInItsColour)
{
    // Two marks far apart and many on one spot: each shows in its colour, the last on top.
    auto fig = std::make_shared<MapFigure>(MapFigureType::Marks);
    fig->setFontSize(14);
    fig->setDetail(QStringLiteral("●"));
    const MapPoint a{139.70, 35.60}, b{139.80, 35.70};
    for (int i = 0; i < 1000; ++i)
        fig->addMarkRgb(a.lon, a.lat, i == 999 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    fig->addMarkRgb(b.lon, b.lat, qRgb(0, 160, 0));
    MapFigureLayer layer;
    layer.addFigure(fig);
    const MapProjection proj(MapPoint{139.75, 35.65}, 6, 0, QSize(400, 300));
    QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        layer.paint(p, proj);
    }
    const QPoint pa = proj.toWindow(a).toPoint(), pb = proj.toWindow(b).toPoint();
    EXPECT_EQ(QColor(img.pixel(pa)).red(), 255);
    EXPECT_EQ(QColor(img.pixel(pa)).blue(), 0);
    EXPECT_EQ(QColor(img.pixel(pb)).green(), 160);
    // Marks do not take clicks: the route below them does.
    EXPECT_EQ(layer.hitTest(proj, QPointF(pa), 6), -1);
}
