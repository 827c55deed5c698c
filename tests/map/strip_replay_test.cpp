// The speed strip's traces on its 90400-unit scale, the truck marker's heading and readouts,
// the locus marks, and the replay's ticks.
#include "map/MapTables.h"
#include "map/StripDrawing.h"
#include "map/TraceReplay.h"
#include "map/TruckMarker.h"
#include "map_trip_support.h"

#include <gtest/gtest.h>

namespace {
// Midnight, so second n of a page added at this time, counted from 1, lies n - 1 seconds into a
// strip that starts here.
const QDateTime kDay(QDate(2021, 3, 4), QTime(0, 0));

// Neighbouring samples differ by 3 in latitude, so no two of them share a position. `from`
// continues an earlier run: Moving(4000, 30, 100) starts at kLat0 + 300, one step past the kLat0 +
// 297 where Moving(100, 30) ended.
std::vector<MapSample> Moving(int n, quint8 speed, int from = 0)
{
    std::vector<MapSample> s;
    for (int i = 0; i < n; ++i)
        s.push_back({kLat0 + (from + i) * 3, kLon0, speed});
    return s;
}
}   // namespace

TEST(SpeedStrip, TwentyFourHoursFromAPageStartTake86400StepsEndingAt89400)
{
    TripRecords t;
    AddMapPage(t, kDay, Moving(86400, 50));
    // A step joins two samples, so 86400 steps need 86401 samples. The next day's page supplies
    // the end point of the last step.
    AddMapPage(t, kDay.addDays(1), Moving(100, 50));
    const StripScale scale = MakeStripScale(2295, false);
    EXPECT_EQ(scale.Margin, 20);
    EXPECT_EQ(scale.Height(), 180);
    const auto segs = BuildSpeedTrace(t, kDay, 86400, 0, scale);
    ASSERT_EQ(segs.size(), 86400u);
    EXPECT_EQ(segs.front().X0, 3000);
    // 3000 plus 86400 steps of one unit each, which leaves 1000 of the 90400 units free on the
    // right.
    EXPECT_EQ(segs.back().X1, 89400);
    // The zero line is the height 180 less the margin 20, and a speed of 50 stands 50 above it.
    EXPECT_EQ(segs.front().Y0, 160 - 50);
    // One minute across: 60 steps of 1440 units.
    const auto minute = BuildSpeedTrace(t, kDay.addSecs(600), 60, 0, scale);
    ASSERT_EQ(minute.size(), 60u);
    EXPECT_EQ(minute.back().X1 - minute.back().X0, 1440);
}

TEST(SpeedStrip, AStartBeforeTheTripBeginsAtTheTripStartsOffset)
{
    TripRecords t;
    AddMapPage(t, kDay.addSecs(8 * 3600), Moving(600, 30));
    // A two-hour strip gives each second 86400 / 7200 = 12 units, and the trip begins halfway
    // through it.
    const auto segs = BuildSpeedTrace(t, kDay.addSecs(7 * 3600), 7200, 0, MakeStripScale(2295, false));
    ASSERT_FALSE(segs.empty());
    // 3600 seconds at 12 units each.
    EXPECT_EQ(segs.front().X0, 3000 + 3600 * 12);
    // 600 samples have 599 steps between them; the hour before the trip adds none.
    EXPECT_EQ(segs.size(), 599u);
    // Strips wholly before or after the trip draw nothing.
    EXPECT_TRUE(BuildSpeedTrace(t, kDay, 3600, 0, MakeStripScale(2295, false)).empty());
    EXPECT_TRUE(BuildSpeedTrace(t, kDay.addSecs(9 * 3600), 3600, 0, MakeStripScale(2295, false)).empty());
}

TEST(SpeedStrip, NoFixSecondsAndStopsLeaveGapsAndBikeBandsScale)
{
    TripRecords t;
    t.General.flgOrvane = 100;
    std::vector<MapSample> s = Moving(10, 40);
    // Indices count from 0 and seconds from 1, so s[3] is second 4.
    s[3].Dir = 10001;   // seconds 4 and 5 without fix
    s[4].Dir = 10001;
    s[7].Speed = 0;     // a stop at seconds 8 and 9
    s[8].Speed = 0;
    AddMapPage(t, kDay, s);
    const StripScale scale = MakeStripScale(2295, false);
    const auto segs = BuildSpeedTrace(t, kDay, 86400, 0, scale);
    // Steps to seconds 2, 3, (4, 5, 6 not drawn), 7, 8, (9 not drawn), 10.
    std::vector<double> ends;
    for (const auto& g : segs)
        ends.push_back(g.X1);
    // The step to second n ends at 3000 + n - 1. A step is dropped when either end has no fix,
    // which removes 4, 5 and 6, or when both ends stand at speed 0, which removes 9. The steps to
    // 8 and 10 stay because one end of each still moves.
    EXPECT_EQ(ends, (std::vector<double>{3001, 3002, 3006, 3007, 3009}));
    // Around the seconds without fix nothing is drawn; the trace goes on from second 6.
    EXPECT_EQ(segs[2].X0, 3005);
    EXPECT_EQ(segs[2].Y0, scale.YOf(40));

    const StripScale bike = MakeStripScale(2295, true);
    // Speed 30 rises 70 and speed 60 rises 140, that is 7/3 per km/h against 1 on the other scale;
    // the tolerance absorbs the fraction.
    EXPECT_NEAR(bike.ZeroY() - bike.YOf(30), 70.0, 1e-4);
    EXPECT_NEAR(bike.ZeroY() - bike.YOf(60), 140.0, 1e-4);
}

TEST(TruckMarker, HeadingsColoursAndTails)
{
    struct Case {
        qint16 dir;
        int bearing;
        bool red;
    };
    // Headings are tenths of a degree. Above 10000 the excess is the bearing and the fix is
    // invalid, so 10900 gives 900 in green, while exactly 10000 is still a valid 0. A negative
    // heading is invalid too and keeps its magnitude.
    for (const Case& c : {Case{900, 900, true}, Case{10900, 900, false}, Case{10000, 0, true}, Case{3599, 3599, true},
                          Case{-900, 900, false}}) {
        const MarkerHeading h = MarkerHeadingOf(c.dir);
        EXPECT_EQ(h.Bearing10, c.bearing) << c.dir;
        EXPECT_EQ(h.Valid, c.red) << c.dir;
    }
    EXPECT_EQ(MarkerHeadingOf(900).Color(), QColor(255, 0, 0));
    EXPECT_EQ(MarkerHeadingOf(10900).Color(), QColor(0, 255, 0));
    // Bearing 90: the tail lies L metres west.
    EXPECT_EQ(ArrowTailOffsets(900, 40), std::make_pair(-40, 0));
    // The pair is east then north, so a marker heading north has its tail 40 metres south.
    EXPECT_EQ(ArrowTailOffsets(0, 40), std::make_pair(0, -40));
}

TEST(TruckMarker, CardSecondsShareTheirTenSecondPosition)
{
    GeneralData g;
    g.flgOrvane = 1;
    OpDataPage pg;
    // Positions count from 1 and entry 0 is unused, so four entries hold positions 1 to 3. Second
    // 95 would ask for position 95 / 10 + 1 = 10 and is held at 3.
    pg.Latitude.resize(4);
    for (qsizetype j = 1; j <= 9; ++j)
        EXPECT_EQ(MarkerPositionIndex(g, pg, j), 1) << j;
    EXPECT_EQ(MarkerPositionIndex(g, pg, 10), 2);
    EXPECT_EQ(MarkerPositionIndex(g, pg, 95), 3);   // held at the last position
    g.flgOrvane = 100;
    // With 100 in flgOrvane each second has a position of its own.
    EXPECT_EQ(MarkerPositionIndex(g, pg, 7), 7);
}

TEST(TruckMarker, ReadoutsAndTheLoggerSpeedWithoutFix)
{
    TripRecords t;
    t.General.flgOrvane = 100;
    std::vector<MapSample> s = Moving(20, 47);
    // A negative heading marks second 5 as without fix, so its readout is 0 although the sample
    // itself holds 47.
    s[4].Dir = -1;
    AddMapPage(t, kDay.addSecs(3600), s);
    MarkerPointTexts r = MarkerReadouts(t, 1, 3, 5);
    EXPECT_EQ(r.Day, QStringLiteral("2021/03/04"));
    EXPECT_EQ(r.Time, QStringLiteral("01:00:02"));
    EXPECT_EQ(r.Speed, QStringLiteral("47"));
    EXPECT_EQ(MarkerReadouts(t, 1, 5, 5).Speed, QStringLiteral("0"));
    // The page has 20 samples, so second 21 yields empty texts.
    EXPECT_TRUE(MarkerReadouts(t, 1, 21, 5).Day.isEmpty());
}

TEST(TruckMarker, LocusSkipsAnHourStandingStill)
{
    TripRecords t;
    t.General.flgOrvane = 100;
    std::vector<MapSample> s = Moving(100, 30);
    for (int i = 0; i < 3600; ++i)
        s.push_back({s.back().Lat, kLon0, 0});
    // Continues from the latitude where the stop was made, giving 100 + 3600 + 4000 = 7700 seconds
    // in all.
    const std::vector<MapSample> more = Moving(4000, 30, 100);
    s.insert(s.end(), more.begin(), more.end());
    AddMapPage(t, kDay, s);
    const auto marks = TruckMarksFor(t, 0, 0, true, 1800);
    std::vector<qsizetype> seconds;
    for (const TruckMark& m : marks)
        seconds.push_back(m.Sample);
    // Second 1; 1801 falls in the stop (its position differs from the first mark's); the stop's
    // later seconds add nothing, 3601 included, and the count runs on through them, so the
    // next mark is the moving second 1801 + 2 x 1800 = 5401, then 7201.
    EXPECT_EQ(seconds, (std::vector<qsizetype>{1, 1801, 5401, 7201}));
    // Without the locus every moved second is a mark.
    EXPECT_EQ(TruckMarksFor(t, 0, 0, false, 1800).size(), 100u + 4000u);
    const TruckMark last = LastTruckMark(t);
    EXPECT_EQ(last.Sample, 7700);
}

TEST(TraceReplay, TicksPassAStopInOneTickAndEndAtTheLastSample)
{
    TripRecords t;
    t.General.flgOrvane = 100;
    std::vector<MapSample> s = Moving(3, 30);
    for (int i = 0; i < 500; ++i)
        s.push_back({s.back().Lat, kLon0, 0});
    // Starts at kLat0 + 30, away from the stop's kLat0 + 6, so second 504 counts as moved.
    const std::vector<MapSample> tail = Moving(2, 30, 10);
    s.insert(s.end(), tail.begin(), tail.end());
    AddMapPage(t, kDay, s);   // 505 seconds
    TraceState st;
    std::vector<qsizetype> drawn;
    TraceTick tick;
    // Visiting each of the 500 stop seconds in its own tick would exhaust this limit, so reaching
    // Stop within it proves that the stop is skipped.
    for (int n = 0; n < 20; ++n) {
        tick = RunTraceTick(t, st);
        // Draw is looked at before Stop, so a tick that both draws and ends the replay still
        // counts.
        if (tick.Draw)
            drawn.push_back(tick.Second);
        if (tick.Stop)
            break;
    }
    EXPECT_TRUE(tick.Stop);
    EXPECT_EQ(drawn, (std::vector<qsizetype>{1, 2, 3, 504, 505}));
}

TEST(TraceReplay, AResumedReplayStartsWithoutDrawingItsFirstPointAndTakesTheStep)
{
    TripRecords t;
    AddMapPage(t, kDay, Moving(100, 30));
    t.General.flgOrvane = 100;
    TraceState st;
    st.Page = 1;
    st.Index = 40;
    // The first tick after a resume only finds its point. It reports second 40 undrawn, then moves
    // Index on by Step to 44, and ResumeIndex follows.
    st.ResumeFlg = true;
    st.Step = 4;
    TraceTick tick = RunTraceTick(t, st);
    EXPECT_TRUE(tick.Found);
    EXPECT_FALSE(tick.Draw);
    EXPECT_EQ(tick.Second, 40);
    EXPECT_EQ(st.Index, 44);
    EXPECT_EQ(st.ResumeIndex, 44);
    // A pause still draws the point it stops on.
    st.PauseFlg = true;
    tick = RunTraceTick(t, st);
    EXPECT_TRUE(tick.Draw);
    EXPECT_EQ(tick.Second, 44);
    EXPECT_TRUE(tick.Pause);
    // Ends the replay at once, well before the last of the 100 samples.
    st.StopFlg = true;
    EXPECT_TRUE(RunTraceTick(t, st).Stop);
}
