#include "CalcTestTrip.h"

#include <gtest/gtest.h>

namespace {

// One page of series for the shared revolution sums, built from a script of (seconds, speed, rev).
struct ScriptPage {
    std::vector<uint8_t> speed{0}, rev{0}, pto{0};
    void add(int n, int v, int r, int p = 0) {
        for (int k = 0; k < n; ++k) speed.push_back(uint8_t(v)), rev.push_back(uint8_t(r)), pto.push_back(uint8_t(p));
    }
    PageSeries series() const {
        PageSeries s;
        s.Speed = speed;
        s.Revolution = rev;
        s.Pto = pto;
        return s;
    }
};

RevSettings congestionOn(int enginebrake = 0) {
    RevSettings s;
    s.ARFlag = 1;
    s.Enginebrake = enginebrake;
    return s;
}

}  // namespace

TEST(CalcRevEx, FourteenHundredRevolutionsPerKilometre) {
    CalcTestTrip t(0, WallTime(2024, 5, 1, 8), WallTime(2024, 5, 1, 8, 59, 59));
    CalcTestTrip::fill<uint8_t>(t.page().Speed, 1, 3600, 60);
    CalcTestTrip::fill<uint8_t>(t.page().Revolution, 1, 3600, 100);
    t.day().MaxRev = 1400;
    t.day().Distance = 60;
    ASSERT_TRUE(CalcRevEx(t.config, t.request, 0, t.pages));
    EXPECT_DOUBLE_EQ(t.day().AccumRevo, 1400);
    EXPECT_DOUBLE_EQ(t.day().AccumRevoEx, 1400);
}

TEST(CalcRevEx, SkipsWithoutEngineSpeedAndGivesZeroWithoutDistance) {
    CalcTestTrip t(0, WallTime(2024, 5, 1, 8), WallTime(2024, 5, 1, 8, 9, 59));
    CalcTestTrip::fill<uint8_t>(t.page().Revolution, 1, 600, 100);
    t.day().AccumRevo = 5;
    ASSERT_TRUE(CalcRevEx(t.config, t.request, 0, t.pages));   // MaxRev 0: untouched
    EXPECT_EQ(t.day().AccumRevo, 5);
    t.day().MaxRev = 1400;
    ASSERT_TRUE(CalcRevEx(t.config, t.request, 0, t.pages));
    EXPECT_EQ(t.day().AccumRevo, 0);
    EXPECT_EQ(t.day().AccumRevoEx, 0);
}

TEST(SumRevolutions, SlowAndStandingPtoSeconds) {
    ScriptPage p;
    p.add(10, 2, 50);      // below 3 km/h: AccumRevo only
    p.add(10, 0, 60, 1);   // standing with PTO: left out
    p.add(10, 40, 70);
    const std::vector<PageSeries> day{p.series()};
    const RevSums s = SumRevolutions(day, RevSettings{});
    EXPECT_EQ(s.AccumRevo, 500 + 700);
    EXPECT_EQ(s.AccumRevoEx, 700);
}

TEST(SumRevolutions, CongestionLeavesOutItsSecondsAndTheirDistance) {
    ScriptPage p;
    p.add(60, 60, 100);
    p.add(400, 10, 50);
    p.add(100, 60, 100);
    const std::vector<PageSeries> day{p.series()};
    const RevSums s = SumRevolutions(day, congestionOn());
    EXPECT_EQ(s.ExcludedSpeedSum, 400 * 10);
    EXPECT_EQ(s.AccumRevo, 160 * 100);
    double revo = 0, revoEx = 0;
    RevolutionsPerKm(s, 4.0, revo, revoEx);
    // The left-out distance is 4000 km/h-seconds / 3600 = 1.11 km.
    EXPECT_NEAR(revoEx, 16000 * 14.0 / 60.0 / (4.0 - 4000.0 / 3600.0), 1e-9);
    EXPECT_NEAR(revo, 16000 * 14.0 / 60.0 / 4.0, 1e-9);
}

TEST(SumRevolutions, ExcursionsInsideACongestion) {
    for (int run : {30, 31}) {
        ScriptPage p;
        p.add(1, 60, 100);
        p.add(310, 10, 50);   // a congestion starts at its first second
        p.add(run, 40, 80);
        p.add(400, 10, 50);
        const std::vector<PageSeries> day{p.series()};
        const RevSums s = SumRevolutions(day, congestionOn());
        if (run == 30) {
            // Tolerated: everything after the first second stays congested.
            EXPECT_EQ(s.AccumRevo, 100) << run;
        } else {
            // Too long: the congestion ends at the run's first second and starts again after it.
            EXPECT_EQ(s.AccumRevo, 100 + 31 * 80) << run;
        }
    }
}

TEST(SumRevolutions, CongestionNeedsARTimeSecondsLeft) {
    ScriptPage p;
    p.add(60, 60, 100);
    p.add(299, 10, 50);   // fewer than 300 seconds remain after each of them
    const std::vector<PageSeries> day{p.series()};
    const RevSums s = SumRevolutions(day, congestionOn());
    EXPECT_EQ(s.ExcludedSpeedSum, 0);
}

TEST(SumRevolutions, EngineBrakePattern) {
    auto run = [](const RevSettings& settings) {
        ScriptPage p;
        p.add(10, 60, 90);
        // i - 1 .. i + 3 = 60, 58, 55, 52, 50 with engine values 90, 95, 97 at i .. i + 2
        p.add(1, 58, 90);
        p.add(1, 55, 95);
        p.add(1, 52, 97);
        p.add(3, 50, 80);
        p.add(20, 60, 90);   // speed rises: the run ends
        const std::vector<PageSeries> day{p.series()};
        return SumRevolutions(day, settings);
    };
    const RevSums on = run(congestionOn(1));
    EXPECT_EQ(on.ExcludedSpeedSum, 58 + 55 + 52 + 50 + 50 + 50);
    EXPECT_EQ(on.AccumRevo, 30 * 90);
    const RevSums withoutArFlag = run(RevSettings{0, 20, 300, 30, 1});
    EXPECT_EQ(withoutArFlag.ExcludedSpeedSum, 0);
}
