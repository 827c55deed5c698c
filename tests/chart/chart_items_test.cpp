// The chart's drawn elements in chart coordinates: the sample window, the value mappings of
// every channel, GPS holes, 10-second temperatures, the G rule while standing, the strips'
// rows and colours, the speed-scale grid and the enlarged window.
#include "chart_test_pages.h"
#include "chart/ChartChannelCurveItem.h"
#include "chart/ChartMapping.h"
#include "chart/ChartSpeedCurveItem.h"
#include "chart/ChartStripItem.h"
#include "chart/ChartTimeScale.h"

#include <gtest/gtest.h>

namespace {

// Selects the time scale around the cursor second before asking for its geometry, then adds the
// draw window, so items receive a geometry whose sample range is filled in. The pageStart argument
// is the second of the page's first sample, and factor stretches the vertical axis.
ChartGeometry Geometry(int scaleIndex, qint32 cursor, qint32 pageStart = 0, double factor = 1)
{
    ChartTimeScale scale;
    scale.select(scaleIndex, cursor);
    ChartGeometry g = scale.geometry(pageStart, factor);
    // SetDrawWindow stores the first index in the geometry and in the header; the check below runs
    // for each test that uses this helper and keeps the two equal.
    GeneralData header;
    SetDrawWindow(g, header);
    EXPECT_EQ(header.FirstDrawIndex, g.FirstDrawIndex);
    return g;
}

TEST(ChartItems, DrawWindowStartsOneSampleLeftOfTheEdgeOrAtTheFirstSample)
{
    EXPECT_EQ(FirstDrawIndex(0, 3600), 1);        // scrolled left of the page's first sample
    EXPECT_EQ(FirstDrawIndex(3600, 3600), 1);
    // Indices count from 1, so second 36000 on a page starting at 3600 is sample 32401, and one to
    // its left is 32400. At the page start the same rule would give 0, hence the clamp to 1 above.
    EXPECT_EQ(FirstDrawIndex(36000, 3600), 32400);
    EXPECT_EQ(LastDrawIndex(86550, 1), 86552);
    // First index plus span plus one, cut to a whole number: 32400 + 3606.25 + 1 gives 36007.
    EXPECT_EQ(LastDrawIndex(3606.25, 32400), 36007);
    // The right margin is drawn like the rest: the last point lies past the span's end.
    const ChartGeometry g = Geometry(0, 0);
    TripRecords t = ChartTestTrip(1);
    const auto s = ChartSpeedCurveItem(ChartSpeedCurveItem::Speed).segments(g, t.OpDataPages[1], 1, false);
    ASSERT_FALSE(s.empty());
    EXPECT_DOUBLE_EQ(s.front().p1().x(), 0);
    EXPECT_DOUBLE_EQ(s.back().p2().x(), 86340);   // samples 1, 61, … up to the page end
}

TEST(ChartItems, SpeedAndEngineSpeedOnBothSpeedScales)
{
    TripRecords t = ChartTestTrip(1);
    OpDataPage& p = t.OpDataPages[1];
    const ChartGeometry g = Geometry(7, 36000);   // 10 minutes, step 1
    // Sample i of a page that starts at second 0 lies at second i - 1, hence the extra 1.
    const qsizetype i = 36001;                       // 10:00:00
    // The normal scale draws one unit per km/h up from the bottom at 140.5, so 50 lands on 90.5.
    // The bike scale spreads 60 km/h over the same 140 units with a slightly rounded factor, which
    // is why the comparison allows 1e-4.
    struct Case {
        quint8 speed;
        bool bike;
        double y;
    } cases[] = {{50, false, 90.5}, {60, true, 140.5 - 140.0000100}, {30, true, 140.5 - 70.000005}, {120, false, 20.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        p.Speed[size_t(i)] = c.speed;
        const auto s = ChartSpeedCurveItem(ChartSpeedCurveItem::Speed).segments(g, p, 1, c.bike);
        // Looks for the segment that ends at the changed sample; its p2 carries that sample's
        // value, while p1 belongs to the sample before.
        const auto hit = std::find_if(s.begin(), s.end(), [&](const QLineF& l) { return l.p2().x() == 36000; });
        ASSERT_NE(hit, s.end());
        EXPECT_NEAR(hit->p2().y(), c.y, 1e-4);
    }
    // The full 140 units stand for 3500 rpm, so a stored 125 rises 70 units.
    p.Revolution[size_t(i)] = 125;   // 1750 rpm: half way
    const auto r = ChartSpeedCurveItem(ChartSpeedCurveItem::Revolution).segments(g, p, 1, false);
    const auto hit = std::find_if(r.begin(), r.end(), [&](const QLineF& l) { return l.p2().x() == 36000; });
    ASSERT_NE(hit, r.end());
    EXPECT_NEAR(hit->p2().y(), 140.5 - 70, 1e-9);
}

TEST(ChartItems, GpsSpeedHasAHoleWhereTheLoggerHadNoFix)
{
    TripRecords t = ChartTestTrip(100);
    OpDataPage& p = t.OpDataPages[1];
    const ChartGeometry g = Geometry(9, 36030);   // 1 minute from 10:00:00, step 1
    // A Direction of 10000 marks the missing fix. The speed value stays in place, so the hole can
    // only come from this marker.
    p.Direction[36011] = 10000;                      // 10:00:10 without a fix
    // Tests both ends of a segment, so one entering the hole and one leaving it both count.
    auto touches = [](const std::vector<QLineF>& s, double x) {
        return std::any_of(s.begin(), s.end(), [x](const QLineF& l) { return l.p1().x() == x || l.p2().x() == x; });
    };
    const auto speed = ChartSpeedCurveItem(ChartSpeedCurveItem::Speed).segments(g, p, 100, false);
    // Both segments at second 36010 are dropped, yet the neighbours at 36009 and 36011 keep their
    // segments on the far side.
    EXPECT_FALSE(touches(speed, 36010));
    EXPECT_TRUE(touches(speed, 36009));
    EXPECT_TRUE(touches(speed, 36011));
    const auto ideal = ChartSpeedCurveItem(ChartSpeedCurveItem::IdealSpeed).segments(g, p, 100, false);
    EXPECT_FALSE(touches(ideal, 36010));
    // The engine-speed curve looks at the new sample only: the segment leaving the hole stays.
    const auto rev = ChartSpeedCurveItem(ChartSpeedCurveItem::Revolution).segments(g, p, 100, false);
    // Speed loses two segments to the hole, engine speed only the one that ends in it, hence a
    // difference of one.
    EXPECT_EQ(rev.size(), speed.size() + 1);
    // Card data knows no holes.
    TripRecords card = ChartTestTrip(1);
    card.OpDataPages[1].Direction[3601] = 10000;
    EXPECT_EQ(ChartSpeedCurveItem(ChartSpeedCurveItem::Speed).segments(g, card.OpDataPages[1], 1, false).size(),
              speed.size() + 2);
}

TEST(ChartItems, ChannelValues)
{
    TripRecords t = ChartTestTrip(1);
    OpDataPage& p = t.OpDataPages[1];
    const ChartGeometry g = Geometry(9, 36030);   // samples 36001 .. 36062
    // Height of the point at second x above the bottom line. The points are rebuilt on each call,
    // so changes to the page made between calls take effect. A missing point gives -999, which
    // none of the expected heights equals.
    auto yAt = [&](int kind, double x) {
        const QPolygonF pts = ChartChannelCurveItem(kind).points(g, p, t.General);
        for (const QPointF& pt : pts)
            if (pt.x() == x)
                return 140.5 - pt.y();
        return -999.0;
    };
    p.Mileage[36001] = 200;   // 20.0 km/L is cut to 14.0
    // Mileage is stored in tenths and drawn one unit per tenth. Only the top is cut, so a negative
    // value runs below the axis.
    p.Mileage[36002] = -5;
    EXPECT_DOUBLE_EQ(yAt(15, 36000), 140);
    EXPECT_DOUBLE_EQ(yAt(15, 36001), -5);   // below the bottom edge
    // The page holds thousandths of a litre and the trip total whole litres: 20 / 40 of 140 units
    // is 70.
    p.AccFlow[36001] = 20000;                 // 20 of the trip's 40 litres
    EXPECT_DOUBLE_EQ(yAt(4, 36000), 70);
    // Temperatures: 5 °C stands at 45 (0 °C on the 40 line).
    EXPECT_DOUBLE_EQ(yAt(8, 36000), 45);
    // G: 4.0 m/s² lateral over the baseline while moving is 20 units above the zero line.
    EXPECT_DOUBLE_EQ(yAt(12, 36000), 80);
    // 60 is the height of the G zero line, so this channel reads zero here.
    EXPECT_DOUBLE_EQ(yAt(14, 36000), 60);
}

TEST(ChartItems, TripWithoutFuelDrawsNoFuelCurve)
{
    TripRecords t = ChartTestTrip(1);
    // The fuel curve is scaled by the trip total. With a total of zero there is no scale, and the
    // result must be an empty polygon.
    t.General.AccFlow = 0;
    const ChartGeometry g = Geometry(0, 0);
    EXPECT_TRUE(ChartChannelCurveItem(4).points(g, t.OpDataPages[1], t.General).isEmpty());
    // The same page with a total gives points again, which shows that the total alone decided.
    t.General.AccFlow = 40;
    EXPECT_FALSE(ChartChannelCurveItem(4).points(g, t.OpDataPages[1], t.General).isEmpty());
}

TEST(ChartItems, StandingVehicleDrawsLateralAndLongitudinalGOnTheZeroLine)
{
    TripRecords t = ChartTestTrip(1);
    OpDataPage& p = t.OpDataPages[1];
    // The range reaches past both edges of the one-minute window, so the points left and right of
    // it are standing samples too.
    for (qsizetype i = 35990; i <= 36100; ++i) {
        p.Speed[size_t(i)] = 0;
        // Readings vary from sample to sample, so a flat line can only result from the standing
        // rule and not from constant input.
        p.GSenX[size_t(i)] = qint16(560 + i % 80);
        p.GSenY[size_t(i)] = qint16(700 - i % 50);
    }
    const ChartGeometry g = Geometry(9, 36030);
    for (int kind : {12, 13}) {
        const QPolygonF pts = ChartChannelCurveItem(kind).points(g, p, t.General);
        ASSERT_GT(pts.size(), 50);
        for (const QPointF& pt : pts)
            EXPECT_DOUBLE_EQ(pt.y(), 140.5 - 60) << kind;
    }
    // With the baselines shown the raw values are drawn.
    t.General.ShowGBaseline = true;
    // Speed is still 0 here; the switch alone turns the standing rule off.
    const QPolygonF raw = ChartChannelCurveItem(12).points(g, p, t.General);
    // Point 0 is sample 36000, one left of the edge, so point 1 is sample 36001. Its reading of
    // 561 lies 39 below the baseline of 600, and at half a unit each that gives a height of 40.5.
    EXPECT_DOUBLE_EQ(140.5 - raw[1].y(), (p.GSenX[36001] - 600) * 0.5 + 60);
}

TEST(ChartItems, TemperaturesOfKindOneAreTenSecondSteps)
{
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        TripRecords t = ChartTestTrip(kind);
        OpDataPage& p = t.OpDataPages[1];
        // Neighbouring elements differ, even where the pattern wraps from 99 to 0, so each change
        // of height marks a move to another element. Kind 1 stores ten times the drawn height,
        // kind 0 the height itself.
        for (size_t e = 1; e < p.Temp1.size(); ++e)
            p.Temp1[e] = kind == 0 ? qint16(e % 100) : qint16((e % 100) * 10);
        const ChartGeometry g = Geometry(9, 36030);
        const QPolygonF pts = ChartChannelCurveItem(8).points(g, p, t.General);
        ASSERT_GT(pts.size(), 40);
        int changes = 0;
        for (int k = 1; k < pts.size(); ++k)
            changes += pts[k].y() != pts[k - 1].y();
        if (kind == 0) {
            // Kind 0 has one element per sample, so each point differs from the one before.
            EXPECT_EQ(changes, pts.size() - 1);
        } else {
            // One change per ten samples, plus one because the window need not begin on a
            // ten-sample boundary.
            EXPECT_LE(changes, pts.size() / 10 + 1);
            // Sample i takes element i \ 10 + 1.
            EXPECT_DOUBLE_EQ(140.5 - pts[0].y(), p.Temp1[36001 / 10 + 1] / 10.0);
        }
    }
}

TEST(ChartItems, StripRowsAndColours)
{
    // The data kind changes the colour of strip 25 only in its on state. Strip 19 brightens by 30
    // per level up to level 4, and the larger value 9 keeps that last colour.
    struct Case {
        int kind;
        int dataKind;
        quint8 value;
        QColor color;
        int row;
    } cases[] = {
        {25, 1, 1, QColor(0, 255, 0), 0},     {25, 1, 0, QColor(0, 0, 255), 0},
        {25, 100, 1, QColor(255, 0, 0), 0},   {25, 100, 0, QColor(0, 0, 255), 0},
        {4, 1, 1, QColor(96, 159, 107), 5},   {4, 1, 0, QColor(160, 160, 160), 5},
        {19, 1, 1, QColor(160, 160, 0), 10},  {19, 1, 2, QColor(190, 190, 0), 10},
        {19, 1, 3, QColor(220, 220, 0), 10},  {19, 1, 4, QColor(250, 250, 0), 10},
        {19, 1, 9, QColor(250, 250, 0), 10},  {19, 1, 0, QColor(160, 160, 160), 10},
        {8, 1, 1, QColor(255, 255, 0), 15},   {18, 1, 0, QColor(160, 160, 160), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 1000 + c.value);
        const ChartStripItem item(c.kind);
        EXPECT_EQ(item.rowTop(), c.row);
        EXPECT_EQ(item.color(c.value, c.dataKind), c.color);
    }
    EXPECT_EQ(ChartStripItem(25).name(1), QStringLiteral("道路区分"));
    EXPECT_EQ(ChartStripItem(25).name(100), QStringLiteral("運行区分"));

    // A strip without events is drawn in its off colour over the page's samples and no further.
    TripRecords t = ChartTestTrip(1, 3600);
    const ChartGeometry g = Geometry(0, 0);
    const auto lines = ChartStripItem(8).lines(g, t.OpDataPages[1].RestStrip, 1);
    // The whole-day scale takes each 60th sample, so 3600 samples give 60 lines, the last at 59 *
    // 60 = 3540. Each line is 4 units high from its row top, which leaves a gap before the next
    // row, 5 units on.
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_DOUBLE_EQ(lines.back().Segment.x1(), 3540);
    EXPECT_DOUBLE_EQ(lines.back().Segment.y1(), 15);
    EXPECT_DOUBLE_EQ(lines.back().Segment.y2(), 19);
    EXPECT_TRUE(std::all_of(lines.begin(), lines.end(), [](const auto& l) { return l.Color == QColor(160, 160, 160); }));
}

TEST(ChartItems, SpeedScaleLayouts)
{
    // Seven steps of 20 km/h divide the height, and positions count down from the top: the line
    // for 20 lies at 140 - 20 = 120.
    const SpeedScaleLayout normal = LayoutSpeedScale(false, 140);
    EXPECT_EQ(normal.GridY, (std::array<double, 5>{120, 100, 80, 60, 40}));
    EXPECT_TRUE(normal.Line6Visible);
    EXPECT_EQ(normal.Labels[0], QStringLiteral("20"));
    EXPECT_EQ(normal.Labels[6], QStringLiteral("140"));
    EXPECT_TRUE(normal.LabelVisible[6]);

    // The bike scale has six steps of 10 km/h. The sixth falls on the top edge, so it needs no
    // grid line, and the seventh label is hidden.
    const SpeedScaleLayout bike = LayoutSpeedScale(true, 140);
    EXPECT_FALSE(bike.Line6Visible);
    for (int k = 1; k <= 5; ++k)
        EXPECT_DOUBLE_EQ(bike.GridY[size_t(k - 1)], 140 - 140.0 * k / 6);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(bike.Labels[size_t(i - 1)], QString::number(10 * i));
    EXPECT_FALSE(bike.LabelVisible[6]);
    // A window four times the designed height keeps its grid (no 16-bit overflow).
    const SpeedScaleLayout tall = LayoutSpeedScale(false, 140 * 30 * 4);
    // The height is 16800, and doubling it gives 33600, already beyond a signed 16-bit integer.
    // The expected position is 4800.
    EXPECT_DOUBLE_EQ(tall.GridY[4], 140 * 30 * 4 * 2 / 7.0);
}

TEST(ChartItems, EnlargedWindowDrawsEveryValueAtTwiceItsHeight)
{
    TripRecords t = ChartTestTrip(1);
    // Factor 2 doubles the axis from 140.5 to 281, so a speed of 50 stands 100 units above the
    // bottom.
    const ChartGeometry g = Geometry(7, 36000, 0, 2.0);
    EXPECT_DOUBLE_EQ(g.scaleHeight(), 281);
    const auto s = ChartSpeedCurveItem(ChartSpeedCurveItem::Speed).segments(g, t.OpDataPages[1], 1, false);
    ASSERT_FALSE(s.empty());
    EXPECT_DOUBLE_EQ(s.front().p1().y(), 281 - 100);   // the first point too
    const QPolygonF m = ChartChannelCurveItem(15).points(g, t.OpDataPages[1], t.General);
    EXPECT_DOUBLE_EQ(m.front().y(), 281 - 100);
    // Strip 4 starts at row 5 and ends at 9 in normal size; strips scale with the factor as well,
    // giving 18.
    EXPECT_DOUBLE_EQ(ChartStripItem(4).lines(g, t.OpDataPages[1].DriverStrip, 1).front().Segment.y2(), 18);
}

} // namespace
