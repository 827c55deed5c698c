#include "CalcTestTrip.h"

#include <gtest/gtest.h>

namespace {

void speeds(SamplePage& pg, int from, int to, int v) { CalcTestTrip::fill<uint8_t>(pg.Speed, from, to, uint8_t(v)); }

}  // namespace

// ---- Wave calculation and driving events -------------------------------------------------

TEST(CalcWave, DrivingStartAndEndEvents) {
    CalcTestTrip t(0, WallTime(2024, 5, 1, 8), WallTime(2024, 5, 1, 8, 16, 39));   // 1000 seconds
    SamplePage& pg = t.page();
    speeds(pg, 1, 100, 30);      // starts while moving: no event 40
    speeds(pg, 402, 500, 30);    // after 301 standing seconds
    speeds(pg, 801, 900, 30);    // after only 300
    CalcTestTrip::fill<uint8_t>(pg.DriverStrip, 400, 402, 1);
    ASSERT_TRUE(CalcWave(t.request, 0, t.pages, t.events));
    ASSERT_EQ(t.events.size(), 4u);
    const QDateTime s0 = pg.RecStart;
    EXPECT_EQ(t.events[1].EventNo, 41);
    EXPECT_EQ(t.events[1].Date, s0.addSecs(99));   // the last moving second
    EXPECT_EQ(t.events[1].OperationID, 300);
    EXPECT_EQ(t.events[1].DriverID, 11);
    EXPECT_EQ(t.events[2].EventNo, 40);
    EXPECT_EQ(t.events[2].Date, s0.addSecs(400));  // the last standing second
    EXPECT_EQ(t.events[2].DriverID, 22);
    EXPECT_EQ(t.events[3].EventNo, 41);            // a standstill to the end, whatever its length
    EXPECT_EQ(t.events[3].Date, s0.addSecs(899));
    EXPECT_EQ(t.events[3].OperationID, 99);
    for (size_t i = 1; i < t.events.size(); ++i) EXPECT_EQ(t.events[i].DayIndex, 0);
}

TEST(CalcWave, DayEndingWhileDrivingIsClosed) {
    CalcTestTrip t(0, WallTime(2024, 5, 1, 23, 59, 0), WallTime(2024, 5, 2, 0, 0, 59));
    speeds(t.page(1), 11, 60, 40);
    speeds(t.page(2), 1, 60, 40);
    CalcTestTrip::fill<uint8_t>(t.page(2).DriverStrip, 60, 60, 1);
    ASSERT_TRUE(CalcWave(t.request, 0, t.pages, t.events));
    ASSERT_EQ(t.events.size(), 3u);
    EXPECT_EQ(t.events[1].EventNo, 40);
    EXPECT_EQ(t.events[2].EventNo, 41);
    EXPECT_EQ(t.events[2].Date, WallTime(2024, 5, 2, 0, 0, 58));
    EXPECT_EQ(t.events[2].OperationID, 1);
    EXPECT_EQ(t.events[2].DriverID, 22);
}

// A hole in the speeds ends the driving period at the last sound second, and the period starts
// again after it, however short the hole; a stop that runs into a hole ends it at the stop.
TEST(CalcWave, AHoleInTheSpeedsEndsTheDrivingPeriod) {
    struct Case {
        const char* name;
        int moving1;   // moving from 1 to here
        int holeFrom, holeTo;
        int moving2From, moving2To;
        std::vector<std::pair<int, int>> events;   // event number, seconds after the page start
    };
    const Case cases[] = {
        {"a minute's hole while driving", 200, 201, 260, 261, 400, {{41, 199}, {40, 259}, {41, 399}}},
        {"a stop that runs into a hole", 100, 151, 200, 201, 300, {{41, 99}, {40, 199}, {41, 299}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalcTestTrip t(0, WallTime(2024, 5, 1, 8), WallTime(2024, 5, 1, 8, 16, 39));
        SamplePage& pg = t.page();
        speeds(pg, 1, c.moving1, 30);
        speeds(pg, c.moving2From, c.moving2To, 30);
        pg.Holes.assign(pg.Speed.size(), 0);
        CalcTestTrip::fill<uint8_t>(pg.Holes, c.holeFrom, c.holeTo, hole::Speed);
        ASSERT_TRUE(CalcWave(t.request, 0, t.pages, t.events));
        ASSERT_EQ(t.events.size(), c.events.size() + 1);
        for (size_t k = 0; k < c.events.size(); ++k) {
            EXPECT_EQ(t.events[k + 1].EventNo, c.events[k].first) << k;
            EXPECT_EQ(t.events[k + 1].Date, pg.RecStart.addSecs(c.events[k].second)) << k;
        }
    }
}

TEST(CalcWave, PeakOfEngineSpeedBeforeASharpDrop) {
    CalcTestTrip t(0, WallTime(2024, 5, 1, 8), WallTime(2024, 5, 1, 8, 0, 9));
    CalcTestTrip::put(t.page().Speed, 1, std::vector<int>{10, 12, 14, 16, 18, 20});
    CalcTestTrip::put(t.page().Revolution, 1, std::vector<int>{50, 80, 50, 50, 50, 50});
    ASSERT_TRUE(CalcWave(t.request, 0, t.pages, t.events));
    EXPECT_EQ(t.day().PeakOfRev[4], 1);   // 80 x 14 = 1120 rpm: under1300
    int total = 0;
    for (int c : t.day().PeakOfRev) total += c;
    EXPECT_EQ(total, 1);

    ReadRequest r;
    const std::pair<int, int> bins[] = {{35, 0}, {36, 1}, {179, 11}};
    for (const auto& [value, bin] : bins) {
        AddPeakOfRevDistribution(r, 0, value);
        EXPECT_EQ(r.Ops[0].PeakOfRev[size_t(bin)], 1) << value;
    }
}

TEST(CalcWave, BandsWithoutValidFactorLoseTheirDistance) {
    CalcTestTrip t(0, WallTime(2024, 5, 1, 8), WallTime(2024, 5, 1, 8, 9, 59));
    speeds(t.page(), 1, 600, 60);
    t.day().Dist0 = t.day().Dist20 = 7;   // whatever the readers left
    ASSERT_TRUE(CalcWave(t.request, 0, t.pages, t.events));
    EXPECT_NEAR(t.day().WaveFactors[3], 0.0, 1e-9);
    EXPECT_NEAR(t.day().Dist60, 10.0, 1e-9);
    EXPECT_EQ(t.day().Dist0, 0.0);
    EXPECT_EQ(t.day().Dist20, 0.0);
    EXPECT_LT(t.day().WaveFactors[1], 0.0);
}

TEST(CalcWave, LoggerDayGetsTheRampUpToItsFirstSpeed) {
    CalcTestTrip t(100, WallTime(2024, 5, 1, 8), WallTime(2024, 5, 1, 8, 9, 59));
    speeds(t.page(), 1, 600, 37);
    CalcTestTrip::fill<int16_t>(t.page().Direction, 1, 600, 900);
    ASSERT_TRUE(CalcWave(t.request, 0, t.pages, t.events));
    // The ramp 0..36 in front is no stored second: it leaves the bands, whose sum is the
    // distance of the stored speeds.
    EXPECT_NEAR(t.day().Dist0, 0.0, 1e-9);
    EXPECT_NEAR(t.day().Dist20, 600 * 37 / 3600.0, 1e-9);
}

// ---- Speed and engine-speed statistics ---------------------------------------------------

TEST(CalcSpeed, DistanceCounterWraps) {
    struct Case {
        std::vector<int> counter;
        int32_t last;
    };
    const Case cases[] = {
        {{65530, 65535, 3, 10}, 65546},
        {{65535, 65534}, 65534 + 65536},   // a step back is taken as a wrap
    };
    for (const Case& c : cases) {
        CalcTestTrip t(0, WallTime(2024, 5, 1, 8), WallTime(2024, 5, 1, 8, 0, int(c.counter.size()) - 1));
        for (size_t k = 0; k < c.counter.size(); ++k) t.page().Distance[k + 1] = int16_t(uint16_t(c.counter[k]));
        ASSERT_TRUE(CalcSpeed(t.config, t.request, 0, t.pages));
        EXPECT_EQ(t.page().LastDistCount, c.last);
        EXPECT_EQ(t.page().FirstDistCount, c.counter[0]);
        EXPECT_FLOAT_EQ(t.day().Distance, float(c.last / 10.0));
    }
}

TEST(CalcSpeed, OrvaneDistanceSlotsAndRoadSplit) {
    CalcTestTrip t(1, WallTime(2024, 5, 1, 8), WallTime(2024, 5, 1, 8, 0, 24));   // 25 seconds, 3 slots
    ASSERT_EQ(t.page().Distance.size(), 4u);
    CalcTestTrip::put(t.page().Distance, 1, std::vector<int>{100, 105, 112});
    speeds(t.page(), 1, 25, 40);
    CalcTestTrip::fill<uint8_t>(t.page().ExpresswayStrip, 10, 19, 1);
    ASSERT_TRUE(CalcSpeed(t.config, t.request, 0, t.pages));
    EXPECT_EQ(t.page().FirstDistCount, 100);
    EXPECT_EQ(t.page().LastDistCount, 112);
    // Ordinary road: 1..9 on slot 1 (no increment), 20..25 from the run's start at slot 3.
    EXPECT_NEAR(t.day().LowDist, 0.0, 1e-9);
    EXPECT_NEAR(t.day().HighDist, 11.2, 1e-5);
    EXPECT_EQ(t.day().DrvTime, 25);
    EXPECT_EQ(t.day().Waiting, 24 - 25);
}

TEST(CalcSpeed, FiguresOfADay) {
    CalcTestTrip t(0, WallTime(2024, 5, 1, 8), WallTime(2024, 5, 1, 8, 0, 19));   // 20 seconds
    SamplePage& pg = t.page();
    for (int i = 1; i <= 20; ++i) {
        pg.Distance[size_t(i)] = int16_t(1000 + i);
        pg.AccFlow[size_t(i)] = 5000 + 10 * i;
    }
    CalcTestTrip::put(pg.Speed, 1, std::vector<int>{0, 2, 30, 50, 70, 90, 110, 60, 40, 20});
    CalcTestTrip::put(pg.Revolution, 1, std::vector<int>{40, 40, 60, 80, 100, 120, 150, 90, 70, 50});
    CalcTestTrip::fill<uint8_t>(pg.ExpresswayStrip, 5, 7, 1);
    CalcTestTrip::fill<uint8_t>(pg.LoadStrip, 1, 10, 1);   // empty from second 11
    t.day().AccFlow = 200;                                 // 1/1000 litre from the readers
    ASSERT_TRUE(CalcSpeed(t.config, t.request, 0, t.pages));
    const OperationDay& d = t.day();
    EXPECT_EQ(d.MaxSpeed, 110);
    EXPECT_EQ(d.MaxRev, 150 * 14);
    EXPECT_EQ(d.EnergyLossHigh, 110);
    EXPECT_EQ(d.EnergyLossLow, 60);
    EXPECT_EQ(d.DrvTime, 9);
    EXPECT_EQ(pg.Waiting, 19 - 9);
    EXPECT_FLOAT_EQ(d.Distance, 102.0f);
    EXPECT_FLOAT_EQ(d.AccFlow, 0.2f);
    EXPECT_FLOAT_EQ(d.Mileage, 510.0f);
    // Ordinary runs 1..4 and 8..20: increments 3 + 12 counter units and 30 + 120 fuel units.
    EXPECT_NEAR(d.LowDist, 1.5, 1e-9);
    EXPECT_NEAR(d.LowAccFlow, 0.15, 1e-9);
    EXPECT_NEAR(d.HighDist, 102.0 - 1.5, 1e-5);
    EXPECT_NEAR(d.EmptyLoadDist, 0.9, 1e-9);   // from second 11 to 20
    // Seconds of 3 km/h and more: 30 (Low40), 50 (Low60), 70/90/110 expressway, 60, 40, 20.
    EXPECT_EQ(d.CruisingSpeed[3], 1);
    EXPECT_EQ(d.CruisingSpeed[11 + 7], 1);   // 70 on the expressway: High80
    EXPECT_EQ(d.CruisingSpeed[11 + 11], 1);  // 110: High120
    EXPECT_EQ(d.RevValue[1][11], 0);
    EXPECT_EQ(d.RevValue[1][6], 1);          // 120 x 14 = 1680 rpm: High1700
    int counted = 0;
    for (int c : d.CruisingSpeed) counted += c;
    EXPECT_EQ(counted, 8);
}

TEST(CalcSpeed, SpeedAndEngineSpeedBins) {
    struct Case {
        int dataKind, speed, road;
        bool spd8;
        int bin;
    };
    const Case cases[] = {
        {0, 9, 0, false, 0},  {0, 10, 0, false, 1},  {0, 100, 0, false, 10},
        {0, 8, 0, true, 1},   {0, 98, 0, true, 10},  {0, 138, 1, true, 25},
        {0, 139, 1, false, 24}, {100, 50, 0, false, 16},   // logger data: always the expressway set
    };
    for (const Case& c : cases) {
        ReadRequest r;
        r.DataKind = c.dataKind;
        AddSpeedDistribution(r, 0, c.speed, uint8_t(c.road), c.spd8);
        EXPECT_EQ(r.Ops[0].CruisingSpeed[size_t(c.bin)], 1) << c.speed;
    }
    const std::tuple<int, int, int, int> revs[] = {{164, 0, 0, 9}, {165, 0, 0, 10}, {179, 1, 1, 11}, {35, 0, 0, 0}};
    for (const auto& [value, road, set, bin] : revs) {
        ReadRequest r;
        AddRevDistribution(r, 0, value, uint8_t(road));
        EXPECT_EQ(r.Ops[0].RevValue[size_t(set)][size_t(bin)], 1) << value;
    }
}

TEST(CalcSpeed, ShiftedSpeedBinsApplyFromTheirDate) {
    for (int startDay : {1, 2}) {
        CalcTestTrip t(0, WallTime(2024, 5, startDay, 23, 30), WallTime(2024, 5, startDay, 23, 30, 9));
        t.config.SpdDist8 = true;
        t.config.SpdDist8Date = QDate(2024, 5, 2);
        speeds(t.page(), 1, 1, 9);
        ASSERT_TRUE(CalcSpeed(t.config, t.request, 0, t.pages));
        EXPECT_EQ(t.day().CruisingSpeed[startDay == 1 ? 0 : 1], 1) << startDay;
    }
}

// A logger second without a fix of its own (filled in between two fixes: heading 3600 to 9999,
// or the track clean-up's mark for it, beyond 9999 or negative) is a stored second like any
// other, so that the import and the recalculation of a cleaned track agree.
TEST(CalcSpeed, LoggerSecondsWithoutAFixOfTheirOwnCountAsEveryOther) {
    CalcTestTrip t(100, WallTime(2024, 5, 1, 8), WallTime(2024, 5, 1, 8, 0, 9));
    SamplePage& pg = t.page();
    for (int i = 1; i <= 10; ++i) pg.Distance[size_t(i)] = int16_t(i), pg.Direction[size_t(i)] = 900;
    speeds(pg, 1, 10, 40);
    pg.Speed[5] = 90;
    pg.Direction[5] = 3600;
    pg.Speed[6] = 95;
    pg.Direction[6] = 9999;
    pg.Speed[7] = 120;
    pg.Direction[7] = 10900;
    pg.Speed[8] = 30;
    pg.Direction[8] = -900;
    ASSERT_TRUE(CalcSpeed(t.config, t.request, 0, t.pages));
    EXPECT_EQ(t.day().DrvTime, 10);
    EXPECT_EQ(t.day().MaxSpeed, 120);
    EXPECT_FLOAT_EQ(t.day().Distance, 1.0f);
}
