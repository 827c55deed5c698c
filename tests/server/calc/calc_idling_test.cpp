/*
 * Scripts standing and moving seconds into sample pages, runs CalcIdling on them and compares the
 * day's and the page's idling figures, and in one test the maximum-speed events it adds. An idle
 * span opens at its first standing second with the engine running and is credited only once it
 * closes, so the expected numbers follow from which boundary second counts and which page gets it.
 * IdlingRate is also checked by itself, because its rounding and its zero divisor are hard to
 * reach through a whole trip.
 */
#include "CalcTestTrip.h"

#include <gtest/gtest.h>

namespace {

// A run of n seconds with constant values; speed 0 with a nonzero rev is idling, and pto and work
// mark the seconds within it.
struct Seg {
    int n;
    int speed;
    int rev;
    int pto = 0;
    int work = 0;
};

// Fills a page from sample `from` on; the fuel counter climbs 2/1000 litre every second.
int fillSegments(SamplePage& pg, int from, const std::vector<Seg>& segs, int32_t& fuel) {
    // Sample 1 is the first second of a page, so callers start there. The fuel counter is passed
    // by reference and keeps climbing over several calls, which lets a span cross pages without a
    // jump in it.
    int i = from;
    for (const Seg& s : segs) {
        for (int k = 0; k < s.n; ++k, ++i) {
            pg.Speed.at(size_t(i)) = uint8_t(s.speed);
            pg.Revolution.at(size_t(i)) = uint8_t(s.rev);
            pg.PtoStrip.at(size_t(i)) = uint8_t(s.pto);
            pg.WaitingStrip.at(size_t(i)) = uint8_t(s.work);
            fuel += 2;
            pg.AccFlow.at(size_t(i)) = fuel;
        }
    }
    return i;
}

// Motion before an idle run fixes its opening second, and motion after it supplies the closing
// second.
const Seg kMove{10, 30, 80};
Seg idle(int n) { return {n, 0, 50}; }

}  // namespace

TEST(CalcIdling, CountingRules) {
    struct Case {
        const char* name;
        int idleStart;
        std::vector<Seg> segs;
        int32_t idling;
        int32_t count;
        int32_t pto;
    };
    // The opening second is not counted but the closing one is, so a closed span keeps its full
    // length: idle(301) fills samples 11 to 311, motion resumes at 312, and 12 to 312 make 301. A
    // span still open at the page end has no closing second and comes out one short.
    const Case cases[] = {
        {"a span of exactly IdleStart minutes is dropped", 5, {kMove, idle(300), kMove}, 0, 0, 0},
        {"one second more is credited", 5, {kMove, idle(301), kMove}, 301, 1, 0},
        {"IdleStart 0 credits a single second", 0, {kMove, idle(1), kMove}, 1, 1, 0},
        {"engine off closes the span", 5, {kMove, idle(400), {100, 0, 0}, kMove}, 400, 1, 0},
        {"a span open at the end counts one less", 5, {kMove, idle(3590)}, 3589, 1, 0},
        {"PTO seconds inside their idle span", 5, {kMove, idle(100), {100, 0, 50, 1}, idle(200), kMove}, 400, 1, 100},
        {"PTO inside a short span is dropped with it", 5, {kMove, idle(50), {100, 0, 50, 1}, kMove}, 0, 0, 0},
        {"two spans, one long enough", 1, {kMove, idle(60), kMove, idle(90), kMove}, 90, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalcTestTrip t(0, WallTime(2024, 5, 1, 10), WallTime(2024, 5, 1, 10, 59, 59));
        t.config.IdleStart = int16_t(c.idleStart);
        // CntIdling stays 0 without this flag, as the logger test below shows.
        t.config.HasMileage = true;
        // A nonzero start shows that the fuel figures are differences of the counter and not its
        // reading.
        int32_t fuel = 1000;
        fillSegments(t.page(), 1, c.segs, fuel);
        ASSERT_TRUE(CalcIdling(t.config, t.request, 0, t.pages, t.events));
        EXPECT_EQ(t.day().IdlingTime, c.idling);
        EXPECT_EQ(t.day().CntIdling, c.count);
        EXPECT_EQ(t.day().PtoIdlTime, c.pto);
        EXPECT_NEAR(t.day().AccFlowWhileIdle, c.idling * 0.002, 1e-9);   // litres
        EXPECT_NEAR(t.day().FlowWhileIdlPto, c.pto * 0.002, 1e-9);
        EXPECT_EQ(t.page().IdlingTime, c.idling);
        EXPECT_FLOAT_EQ(t.page().AccFlowWhileIdle, float(c.idling * 2));   // 1/1000 litre
    }
}

TEST(CalcIdling, WorkIdlingAndTheRate) {
    for (int excludeWork : {1, 0}) {
        CalcTestTrip t(0, WallTime(2024, 5, 1, 10), WallTime(2024, 5, 1, 10, 59, 59));
        t.config.WaveLikeLimitHigh = int16_t(excludeWork);
        // The rate's divisor, set by hand because CalcSpeed, which works it out, does not run
        // here.
        t.day().Waiting = 1000;
        int32_t fuel = 0;
        fillSegments(t.page(), 1, {kMove, idle(100), {200, 0, 50, 0, 1}, idle(100), kMove}, fuel);
        ASSERT_TRUE(CalcIdling(t.config, t.request, 0, t.pages, t.events));
        EXPECT_EQ(t.day().IdlingTime, 400);
        EXPECT_EQ(t.page().WorkIdlTime, 200);
        EXPECT_FLOAT_EQ(t.page().FlowWhileIdlWork, 400.0f);
        // Work idling leaves the rate but not the idling time: (400 - 200) / 1000 is 20 percent,
        // 400 / 1000 is 40.
        EXPECT_FLOAT_EQ(t.day().Idling, excludeWork ? 20.0f : 40.0f);
    }
}

TEST(CalcIdling, WorkSpanStandsStillThroughPtoSecondsButKeepsTheirFuel) {
    CalcTestTrip t(0, WallTime(2024, 5, 1, 10), WallTime(2024, 5, 1, 10, 59, 59));
    t.config.IdleStart = 1;
    int32_t fuel = 0;
    fillSegments(t.page(), 1,
                 {kMove, {50, 0, 50, 0, 1}, {20, 0, 50, 1, 1}, {50, 0, 50, 0, 1}, idle(10), kMove}, fuel);
    ASSERT_TRUE(CalcIdling(t.config, t.request, 0, t.pages, t.events));
    // The work span opens at second 11, uncounted. Seconds 12 to 60 give 49, the PTO seconds 61 to
    // 80 give none, 81 to 130 give 50, and the closing second 131 adds one.
    EXPECT_EQ(t.page().WorkIdlTime, 49 + 50 + 1);
    EXPECT_FLOAT_EQ(t.page().FlowWhileIdlWork, 2.0f * 120);   // from its opening to its closing second
    EXPECT_EQ(t.page().PtoIdlTime, 20);
    EXPECT_EQ(t.day().IdlingTime, 130);
}

TEST(CalcIdling, SpanOverMidnightLeavesTheRestToThePreviousPage) {
    CalcTestTrip t(0, WallTime(2024, 5, 1, 23, 50), WallTime(2024, 5, 2, 0, 10));
    // Entry 0 is a placeholder; the two calendar days are pages 1 and 2.
    ASSERT_EQ(t.pages.size(), 3u);
    int32_t fuel = 0;
    fillSegments(t.page(1), 1, {{400, 40, 80}, idle(200)}, fuel);
    // Page 1 holds 600 seconds and page 2 holds 601, the end second included, so both scripts fill
    // their page exactly and the idle runs meet at midnight.
    fillSegments(t.page(2), 1, {idle(200), {401, 40, 80}}, fuel);
    ASSERT_TRUE(CalcIdling(t.config, t.request, 0, t.pages, t.events));
    EXPECT_EQ(t.day().IdlingTime, 400);
    EXPECT_EQ(t.page(2).IdlingTime, 201);   // its 200 seconds and the closing second
    EXPECT_EQ(t.page(1).IdlingTime, 199);   // the starting second is not counted
    EXPECT_FLOAT_EQ(t.page(2).AccFlowWhileIdle, 402.0f);
    EXPECT_FLOAT_EQ(t.page(1).AccFlowWhileIdle, 398.0f);
}

TEST(CalcIdling, LoggerEngineRunsWhileTheHeadingIsValid) {
    CalcTestTrip t(100, WallTime(2024, 5, 1, 10), WallTime(2024, 5, 1, 10, 59, 59));
    SamplePage& pg = t.page();
    for (int i = 1; i <= 3600; ++i) {
        pg.Speed[size_t(i)] = i <= 10 || i > 410 ? 30 : 0;
        pg.Direction[size_t(i)] = i > 200 && i <= 250 ? 3600 : 900;   // 50 seconds without a fix
    }
    // Both spans must exceed 120 seconds, or the gap in the heading would leave nothing to
    // compare.
    t.config.IdleStart = 2;
    ASSERT_TRUE(CalcIdling(t.config, t.request, 0, t.pages, t.events));
    // Seconds 11..200 (189 counted + the closing second 201) and 251..410 (159 + the closing 411).
    EXPECT_EQ(t.day().IdlingTime, 190 + 160);
    EXPECT_EQ(t.day().CntIdling, 0);   // counted only where the database has the count columns
    EXPECT_EQ(t.day().AccFlowWhileIdle, 0.0);
}

TEST(IdlingRate, RoundsToThreeDecimalsHalfToEven) {
    struct Case {
        int64_t idling, pto, work;
        bool exclude;
        int64_t waiting;
        float expected;
    };
    // PTO idling is always taken out, work idling only with exclude: (40 - 20 - 16) / 64 is 6.25
    // percent, (40 - 20) / 64 is 31.25.
    const Case cases[] = {
        {1, 0, 0, true, 64, 1.562f},     // 1.5625: the even neighbour
        {3, 0, 0, true, 64, 4.688f},     // 4.6875
        {40, 20, 16, true, 64, 6.25f},   // PTO and work idling taken out
        {40, 20, 16, false, 64, 31.25f},
    };
    for (const Case& c : cases) {
        float rate = -1;
        ASSERT_TRUE(IdlingRate(c.idling, c.pto, c.work, c.exclude, c.waiting, rate));
        EXPECT_FLOAT_EQ(rate, c.expected);
    }
    // With no waiting time there is no rate: the call returns false and leaves the caller's value
    // alone.
    float kept = 7;
    EXPECT_FALSE(IdlingRate(10, 0, 0, true, 0, kept));
    EXPECT_EQ(kept, 7);
}

TEST(CalcIdling, MaximumSpeedEventsAtTheFirstSecondOfEachRoadType) {
    CalcTestTrip t(0, WallTime(2024, 5, 1, 10), WallTime(2024, 5, 1, 10, 59, 59));
    SamplePage& pg = t.page();
    for (int i = 1; i <= 100; ++i) pg.Speed[size_t(i)] = 50;
    // The ordinary-road maximum is reached twice; only second 25 may give an event.
    pg.Speed[25] = pg.Speed[40] = 80;
    CalcTestTrip::fill<uint8_t>(pg.ExpresswayStrip, 50, 60, 1);
    pg.Speed[55] = 90;
    CalcTestTrip::fill<uint8_t>(pg.DriverStrip, 50, 60, 1);
    for (int k = 1; k < int(pg.Latitude.size()); ++k) pg.Latitude[size_t(k)] = 1000 + k, pg.Longitude[size_t(k)] = 2000 + k;
    // CalcSpeed goes first, as in a full calculation, since it fills the day's maximum speeds for
    // both road types.
    ASSERT_TRUE(CalcSpeed(t.config, t.request, 0, t.pages));
    ASSERT_TRUE(CalcIdling(t.config, t.request, 0, t.pages, t.events));
    const auto low = t.eventsOf(73), high = t.eventsOf(74);
    ASSERT_EQ(low.size(), 1u);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(low[0].Date, WallTime(2024, 5, 1, 10, 0, 24));
    // OperationID carries the speed reached.
    EXPECT_EQ(low[0].OperationID, 80);
    EXPECT_EQ(low[0].Latitude, 1003);   // second 25 lies in the 10-second slot 3
    EXPECT_EQ(low[0].DriverID, 11);
    // Sample 55 is 54 seconds after the start and falls in position slot 6; the driver strip is 1
    // there, which selects the second driver.
    EXPECT_EQ(high[0].Date, WallTime(2024, 5, 1, 10, 0, 54));
    EXPECT_EQ(high[0].Longitude, 2006);
    EXPECT_EQ(high[0].DriverID, 22);
}
