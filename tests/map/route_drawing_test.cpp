// The route split by speed band: skipped positions, breaks at jumps, runs joined where the
// band changes, tags that lead a click back to the position, and the section highlight.
#include "core/Coordinates.h"
#include "map/RouteDrawing.h"
#include "map_trip_support.h"

#include <gtest/gtest.h>

namespace {

// Gives band b the colour with red 10 * b, so a test can read the band off a line's colour: speed
// 30 is car band 1 and must come out as QColor(10, 0, 0).
RouteOptions Options(bool bike = false)
{
    RouteOptions o;
    o.BikeBands = bike;
    for (int b = 0; b < 6; ++b)
        o.BandColors[size_t(b)] = QColor(10 * b, 0, 0);
    return o;
}

const QDateTime kDay(QDate(2021, 3, 4), QTime(0, 0));

// Smallest northward step (milli-minutes) from kLat0 that the system measures as 1000 m or more.
qint32 BreakStep()
{
    // 400 milli-minutes of latitude are about 740 m, so the count starts below the limit. From a
    // start already at 1000 m or more the loop would return it unchanged, and it would not be the
    // smallest step.
    qint32 n = 400;
    while (CalcDistance(kLon0, kLat0, kLon0, kLat0 + n, true) * 1000.0 < 1000.0)
        ++n;
    return n;
}

}   // namespace

TEST(RouteBands, LimitsOfCarAndBikeBands)
{
    struct Case {
        int speed;
        bool bike;
        int band;
    };
    const Case cases[] = {{0, false, 0},  {19, false, 0}, {20, false, 1}, {39, false, 1}, {40, false, 2},
                          {99, false, 4}, {100, false, 5}, {255, false, 5}, {9, true, 0},  {10, true, 1},
                          {30, true, 3},  {49, true, 4},  {50, true, 5}};
    for (const Case& c : cases) {
        // -1 is no band, so the first call must report a change and store the band. The second
        // call gets that stored band back with the same speed and must return false: the result
        // tells whether the band changed, not whether the speed is valid.
        int band = -1;
        EXPECT_TRUE(GetSpeedBand(quint8(c.speed), band, c.bike));
        EXPECT_EQ(band, c.band) << c.speed << " bike " << c.bike;
        EXPECT_FALSE(GetSpeedBand(quint8(c.speed), band, c.bike));
    }
    EXPECT_EQ(SpeedLegendCaptions(false).front(), QStringLiteral("0～20"));
    EXPECT_EQ(SpeedLegendCaptions(false).back(), QStringLiteral("100km/h～"));
    EXPECT_EQ(SpeedLegendCaptions(true).back(), QStringLiteral("50km/h～"));
}

TEST(RouteDrawing, NoFixDrawsNothingAndRepeatedPositionsGiveOneVertex)
{
    TripRecords t;
    // The three positions differ and would draw a line by themselves; the fourth value of each
    // sample is what gets them skipped, on the negative side as well.
    AddMapPage(t, kDay, {{kLat0, kLon0, 30, 3600}, {kLat0 + 10, kLon0, 30, -3600}, {kLat0 + 20, kLon0, 30, 4000}});
    EXPECT_TRUE(BuildTripRoute(t, Options()).Lines.empty());

    TripRecords r;
    // Samples 1 to 3 share one position and 4 and 5 another. Each vertex keeps the number of the
    // first sample standing there, counted from 1, so the second vertex has Position 4.
    AddMapPage(r, kDay, {{kLat0, kLon0, 30}, {kLat0, kLon0, 30}, {kLat0, kLon0, 30}, {kLat0 + 10, kLon0, 30},
                         {kLat0 + 10, kLon0, 30}});
    const TripRoute route = BuildTripRoute(r, Options());
    ASSERT_EQ(route.Lines.size(), 1u);
    ASSERT_EQ(route.Lines[0].Points.size(), 2u);
    EXPECT_EQ(route.Lines[0].Points[1].Position, 4);
    EXPECT_EQ(route.Lines[0].Tag, QStringLiteral("1,1"));
    EXPECT_EQ(route.Lines[0].Color, QColor(10, 0, 0));
    EXPECT_EQ(route.Lines[0].PenWidth, 3);
}

TEST(RouteDrawing, AJumpOf1000MetresBreaksTheTrackAndOneStepLessDoesNot)
{
    const qint32 n = BreakStep();
    ASSERT_GE(CalcDistance(kLon0, kLat0, kLon0, kLat0 + n, true) * 1000.0, 1000.0);
    ASSERT_LT(CalcDistance(kLon0, kLat0, kLon0, kLat0 + n - 1, true) * 1000.0, 1000.0);

    TripRecords near;
    // Sample 3 lies n steps from sample 1 but only one step from sample 2. That the line holds
    // shows the jump is measured between successive samples, not from the start of the run.
    AddMapPage(near, kDay, {{kLat0, kLon0, 30}, {kLat0 + n - 1, kLon0, 30}, {kLat0 + n, kLon0, 30}});
    const TripRoute joined = BuildTripRoute(near, Options());
    ASSERT_EQ(joined.Lines.size(), 1u);
    EXPECT_EQ(joined.Lines[0].Points.size(), 3u);

    // Same band before and after the break: the sample after the jump is not drawn, and the
    // next one opens a new run with its own tag.
    TripRecords far;
    AddMapPage(far, kDay, {{kLat0, kLon0, 30}, {kLat0 + 5, kLon0, 30}, {kLat0 + 5 + n, kLon0, 30},
                           {kLat0 + 10 + n, kLon0, 30}, {kLat0 + 15 + n, kLon0, 30}});
    const TripRoute broken = BuildTripRoute(far, Options());
    ASSERT_EQ(broken.Lines.size(), 2u);
    EXPECT_EQ(broken.Lines[0].Points.size(), 2u);
    ASSERT_EQ(broken.Lines[1].Points.size(), 2u);
    EXPECT_EQ(broken.Lines[1].Points[0].Position, 4);
    EXPECT_EQ(broken.Lines[1].Tag, QStringLiteral("1,4"));
}

TEST(RouteDrawing, ABandChangeOpensARunThatStartsAtThePreviousPosition)
{
    TripRecords t;
    t.General.flgOrvane = 100;
    AddMapPage(t, kDay, std::vector<MapSample>(3600, {kLat0, kLon0, 0}));
    std::vector<MapSample> day2;
    // Sample 1 of this page repeats the position of page 1 and adds no vertex, so the first run
    // has 1 + 3599 = 3600. Speeds 0 and 19 are both band 0, which lets the run continue across the
    // page change.
    for (int i = 0; i < 3605; ++i)
        day2.push_back({kLat0 + i * 5, kLon0, quint8(i < 3600 ? 19 : 20)});
    AddMapPage(t, kDay.addDays(1), day2);
    const TripRoute route = BuildTripRoute(t, Options());
    ASSERT_EQ(route.Lines.size(), 2u);
    EXPECT_EQ(route.Lines[0].Tag, QStringLiteral("1,1"));
    // Page 1 stands still: one vertex; page 2 moves at 19 km/h up to its sample 3600.
    EXPECT_EQ(route.Lines[0].Points.size(), 3600u);
    EXPECT_EQ(route.Lines[1].Tag, QStringLiteral("2,3601"));
    EXPECT_EQ(route.Lines[1].Color, QColor(10, 0, 0));
    // The shared vertex 3600 and samples 3601 to 3605. The tag names 3601, the first sample in the
    // new band, although the line itself starts one vertex earlier; without that vertex a gap
    // would show between the colours.
    ASSERT_EQ(route.Lines[1].Points.size(), 6u);
    EXPECT_EQ(route.Lines[1].Points[0].Position, 3600);
    EXPECT_EQ(route.Lines[1].Points[0].Page, 2);
    EXPECT_EQ(route.Lines[1].Points[1].Position, 3601);
}

TEST(RouteDrawing, ComparedTripsCarryTheirNumberAndColour)
{
    TripRecords t;
    t.General.flgOrvane = 100;
    // Speeds 0, 50 and 110 fall in bands 0, 2 and 5, so the trip is still split into three runs
    // although they all get the same colour and tag.
    AddMapPage(t, kDay, {{kLat0, kLon0, 0}, {kLat0 + 5, kLon0, 50}, {kLat0 + 10, kLon0, 110}});
    RouteOptions o = Options();
    o.MultiTripIndex = 2;
    o.TripColor = QColor(1, 2, 3);
    const TripRoute route = BuildTripRoute(t, o);
    ASSERT_EQ(route.Lines.size(), 3u);
    for (const RoutePolyline& line : route.Lines) {
        EXPECT_EQ(line.Tag, QStringLiteral("2"));
        EXPECT_EQ(line.Color, QColor(1, 2, 3));
    }
}

TEST(RouteDrawing, TheSectionTakesThePositionsWithinItsTimesAlsoOnCardData)
{
    TripRecords t;
    t.General.flgOrvane = 1;
    // Card data: 30 seconds of speed, three positions (one per 10 seconds).
    OpDataPage pg;
    pg.PageStart = kDay.addSecs(3600);
    // Speed has one entry per second but the positions one per ten, so an index into one list does
    // not fit the other.
    for (int i = 0; i < 30; ++i)
        pg.Speed.push_back(40);
    for (int p = 0; p < 3; ++p) {
        pg.Latitude.push_back(kLat0 + 10 * p);
        pg.Longitude.push_back(kLon0);
        pg.Direction.push_back(0);
    }
    t.OpDataPages.push_back(pg);
    t.General.ID = 1;
    t.General.StartTime = pg.PageStart;
    RouteOptions o = Options();
    // Position 2 begins at second 11 of the page.
    o.Section = std::make_pair(pg.PageStart.addSecs(10), pg.PageStart.addSecs(29));
    const TripRoute route = BuildTripRoute(t, o);
    // Offsets 10 to 29 are seconds 11 to 30 counted from 1. They hold position 2 (11 to 20) and
    // position 3 (21 to 30); position 1 ends at second 10 and stays out.
    ASSERT_EQ(route.Section.Points.size(), 2u);
    EXPECT_EQ(route.Section.Points[0].Position, 2);
    EXPECT_EQ(route.Section.PenWidth, 12);
    EXPECT_EQ(route.Section.Color, QColor(0, 192, 192));
    EXPECT_EQ(PositionFirstSecond(t.General, 2), 11);
}

TEST(RouteDrawing, NearestVertexTakesTheEarlierOnEqualDistances)
{
    RoutePolyline line;
    // The route comes back over its first vertex: a click there takes vertex 0, not 2.
    line.Points = {{kLat0, kLon0, 1, 1}, {kLat0 + 20, kLon0, 1, 2}, {kLat0, kLon0, 1, 3}, {kLat0 + 40, kLon0, 1, 4}};
    EXPECT_EQ(NearestRouteVertex(line, kLat0, kLon0), 0);
    EXPECT_EQ(NearestRouteVertex(line, kLat0 + 1, kLon0), 0);
    // The distances are 18, 2, 18 and 22, so vertex 1 wins.
    EXPECT_EQ(NearestRouteVertex(line, kLat0 + 18, kLon0), 1);
    EXPECT_EQ(NearestRouteVertex(line, kLat0 + 45, kLon0), 3);
    // An empty line also gives 0, which is no valid index there; a caller has to check for points
    // before using the result.
    EXPECT_EQ(NearestRouteVertex(RoutePolyline{}, kLat0, kLon0), 0);
}
