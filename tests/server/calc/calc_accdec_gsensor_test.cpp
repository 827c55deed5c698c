#include "CalcTestTrip.h"

#include <gtest/gtest.h>

TEST(CalcAccDec, CardDataCountsQualifyingSeconds) {
    struct Case {
        const char* name;
        std::vector<int> speeds;
        int acc, dec;
    };
    const Case cases[] = {
        {"second 3 compares 52 with 20", {20, 35, 52}, 1, 0},
        {"a change of exactly Limit counts", {20, 20, 50}, 1, 0},
        {"Limit - 1 does not", {20, 20, 49}, 0, 0},
        {"below DeadZone at the earlier end", {14, 14, 60}, 0, 0},
        {"below DeadZone at the later end", {60, 60, 14}, 0, 0},
        {"three qualifying seconds count three", {20, 20, 50, 51, 80}, 3, 0},
        {"deceleration", {80, 80, 40, 40}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalcTestTrip t(0, WallTime(2024, 5, 1, 8), WallTime(2024, 5, 1, 8, 0, 59));
        CalcTestTrip::put(t.page().Speed, 1, c.speeds);
        ASSERT_TRUE(CalcAccDec(t.config, t.request, 0, t.pages, t.events));
        EXPECT_EQ(t.day().Acceleration, c.acc);
        EXPECT_EQ(t.day().Deceleration, c.dec);
        EXPECT_EQ(t.events.size(), 1u);   // card data only counts
    }
}

TEST(CalcAccDec, ComparesAcrossThePageBoundary) {
    for (int earlier : {40, 10}) {
        CalcTestTrip t(0, WallTime(2024, 5, 1, 23, 59, 50), WallTime(2024, 5, 2, 0, 0, 9));
        ASSERT_EQ(t.page(1).seconds(), 10);
        t.page(1).Speed[9] = uint8_t(earlier);   // last - UnitTime + 1
        t.page(1).Speed[10] = 70;
        t.page(2).Speed[1] = 70;
        ASSERT_TRUE(CalcAccDec(t.config, t.request, 0, t.pages, t.events));
        EXPECT_EQ(t.day().Acceleration, earlier >= 15 ? 1 : 0) << earlier;
    }
}

TEST(CalcAccDec, MileageUnitsSkipTheCount) {
    CalcTestTrip t(0, WallTime(2024, 5, 1, 8), WallTime(2024, 5, 1, 8, 0, 59));
    CalcTestTrip::put(t.page().Speed, 1, std::vector<int>{20, 35, 52});
    t.request.MileageFlg = 1;
    t.day().Acceleration = 4;
    ASSERT_TRUE(CalcAccDec(t.config, t.request, 0, t.pages, t.events));
    EXPECT_EQ(t.day().Acceleration, 4);
}

TEST(CalcAccDec, LoggerRunsMergeIntoOneEvent) {
    CalcTestTrip t(100, WallTime(2024, 5, 1, 10), WallTime(2024, 5, 1, 10, 0, 59));
    SamplePage& pg = t.page();
    CalcTestTrip::fill<int16_t>(pg.Direction, 1, 60, 900);
    // Seconds 4.. are 10:00:03..; detections at 10:00:05, :06, :07 (second 6, 7, 8).
    CalcTestTrip::put(pg.Speed, 1, std::vector<int>{0, 0, 0, 20, 30, 50, 62, 80, 80, 80});
    // then a deceleration right after, and a detection whose earlier second has no heading
    CalcTestTrip::put(pg.Speed, 11, std::vector<int>{40, 40, 40});
    CalcTestTrip::put(pg.Speed, 20, std::vector<int>{20, 20, 60});
    pg.Direction[20] = 3600;
    for (int i = 1; i <= 60; ++i) pg.Latitude[size_t(i)] = 100 + i;
    ASSERT_TRUE(CalcAccDec(t.config, t.request, 0, t.pages, t.events));
    const auto acc = t.eventsOf(65), dec = t.eventsOf(66);
    ASSERT_EQ(acc.size(), 1u);
    EXPECT_EQ(acc[0].Date, WallTime(2024, 5, 1, 10, 0, 7));
    EXPECT_EQ(acc[0].PlaceID, 4);
    EXPECT_EQ(acc[0].CurrentDist, 20);   // the speed at 10:00:03
    EXPECT_EQ(acc[0].OperationID, 80 - 20);
    EXPECT_EQ(acc[0].Latitude, 108);
    EXPECT_EQ(acc[0].DriverID, 11);
    ASSERT_EQ(dec.size(), 1u);
    EXPECT_EQ(dec[0].Date, WallTime(2024, 5, 1, 10, 0, 11));   // joined hits at 10:00:10 and :11
    EXPECT_EQ(t.day().Acceleration, 1);
    EXPECT_EQ(t.day().Deceleration, 1);
}

// ---- G sensor --------------------------------------------------------------------------

namespace {

// A data kind 1 page whose lateral deviations (GSenX - baseline 600) follow `dev` from second 1.
CalcTestTrip lateralTrip(const std::vector<double>& dev, int speed = 40) {
    CalcTestTrip t(1, WallTime(2024, 5, 1, 9), WallTime(2024, 5, 1, 9, 1, 39));   // 100 seconds
    SamplePage& pg = t.page();
    for (int i = 1; i <= 100; ++i) {
        pg.Speed[size_t(i)] = uint8_t(speed);
        pg.GBaselineX[size_t(i)] = 600.0f;
        pg.GSenX[size_t(i)] = 600;
    }
    for (size_t k = 0; k < dev.size(); ++k) {
        pg.GSenX[k + 1] = int16_t(600 + std::lround(dev[k]));
        pg.GBaselineX[k + 1] = float(600 + std::lround(dev[k]) - dev[k]);
    }
    CalcTestTrip::fill<int16_t>(pg.Direction, 1, 10, 900);
    t.day().Distance = 1.0f;
    return t;
}

}  // namespace

TEST(CalcGSensor, SuddenSteeringCountsEachMovementOnce) {
    struct Case {
        std::vector<double> dev;
        int32_t count;
    };
    const Case cases[] = {
        {{0, 10, 45, 50, 48, 20}, 1},
        {{0, 45, -45}, 2},
        {{0, 39, 39.5, 0}, 1},
    };
    for (const Case& c : cases) {
        CalcTestTrip t = lateralTrip(c.dev);
        ASSERT_TRUE(CalcGSensor(t.request, 0, t.pages));
        EXPECT_EQ(t.day().LtRtFromGsensor, c.count);
    }
    CalcTestTrip skipped = lateralTrip({0, 45, -45});
    skipped.request.MileageFlg = 1;
    ASSERT_TRUE(CalcGSensor(skipped.request, 0, skipped.pages));
    EXPECT_EQ(skipped.day().LtRtFromGsensor, 0);
}

TEST(CalcGSensor, WeavingOnStraightStretches) {
    // S and C are first computed where the second heading value starts (second 10), so the
    // seconds before it add nothing.
    std::vector<double> dev(9, 10.0);
    dev.insert(dev.end(), {5, 5.5, 7});   // seconds 10, 11, 12
    CalcTestTrip t = lateralTrip(dev);
    ASSERT_TRUE(CalcGSensor(t.request, 0, t.pages));
    EXPECT_NEAR(t.day().WindingFromGsensor, (5.5 + 7) / 10.0 / 1.0, 1e-6);

    // A turn of 40 degrees stops the sum for the seconds of the new heading value, 20 degrees does not.
    for (int turn : {200, 400}) {
        CalcTestTrip w = lateralTrip(std::vector<double>(29, 10.0));
        w.page().Direction[2] = w.page().Direction[3] = int16_t(900 + turn);   // seconds 10..29
        ASSERT_TRUE(CalcGSensor(w.request, 0, w.pages));
        const int seconds = turn == 200 ? 20 : 10;
        EXPECT_NEAR(w.day().WindingFromGsensor, seconds * 10.0 / 10.0, 1e-6) << turn;
    }
}

TEST(CalcGSensor, SecondsWithoutHeadingAreLeftOutWithTheirDistance) {
    // Seconds 10..19 without heading (10 x 36 km/h-s = 0.1 km), seconds 20..29 counted.
    auto trip = [](float distance) {
        CalcTestTrip t = lateralTrip(std::vector<double>(29, 10.0), 36);
        CalcTestTrip::fill<int16_t>(t.page().Direction, 1, 10, 3590);
        t.page().Direction[2] = 3600;
        t.day().Distance = distance;
        EXPECT_TRUE(CalcGSensor(t.request, 0, t.pages));
        return t.day().WindingFromGsensor;
    };
    EXPECT_NEAR(trip(0.2f), 100 / 10.0 / 0.1, 1e-4);   // 0.2 km less the 0.1 km left out
    EXPECT_EQ(trip(0.09f), 0.0);                        // the excluded speeds consume the distance

    CalcTestTrip other = lateralTrip({0, 45});
    other.request.DataKind = 0;
    ASSERT_TRUE(CalcGSensor(other.request, 0, other.pages));
    EXPECT_EQ(other.day().LtRtFromGsensor, 0);
    EXPECT_EQ(other.day().WindingFromGsensor, 0.0);
}

// The shared search as the analysis program's recalculation configures it (its own thresholds,
// marks of the track clean-up above 9999).
TEST(FindAccDec, JoinedRunsKeepEveryHit) {
    std::vector<uint8_t> speed{0, 20, 25, 31, 36, 36};
    std::vector<int16_t> heading{0, 900, 3600, 900, 900, 10000};
    PageSeries pg;
    pg.Start = 1000;
    pg.Speed = speed;
    pg.Direction = heading;
    const std::vector<PageSeries> day{pg};
    AccDecSettings s{15, 10, 2, true, 9999};
    AccDecResult r = FindAccDec(day, s);
    ASSERT_EQ(r.Entries.size(), 1u);
    const AccDecHit& e = r.Entries[0];
    EXPECT_EQ(e.Time, 1003);
    EXPECT_EQ(e.CurrentDist, 20);
    EXPECT_EQ(e.PlaceID, 3);
    EXPECT_EQ(e.OperationID, 16);
    EXPECT_EQ(e.RefSpeeds, (std::vector<int32_t>{20, 25}));
    EXPECT_EQ(e.Changes, (std::vector<int32_t>{11, 11}));
    EXPECT_EQ(r.Acceleration, 1);

    s.Gps = false;
    r = FindAccDec(day, s);
    EXPECT_EQ(r.Entries.size(), 2u);
    EXPECT_EQ(r.Acceleration, 2);

    heading[3] = 10000;   // a clean-up mark at the later second of the first hit
    s.Gps = true;
    r = FindAccDec(day, s);
    ASSERT_EQ(r.Entries.size(), 1u);
    EXPECT_EQ(r.Entries[0].CurrentDist, 25);
}

// A hit joins the entry appended last when it is of the same kind and at most UnitTime seconds
// after that entry's latest hit; the empty element 0 never joins.
TEST(FindAccDec, ContinuationJoinsTheSameKindWithinUnitTime) {
    AccDecHit last;
    last.EventNo = 65;
    last.Time = 1000;
    const AccDecSettings s{15, 10, 2, true, 9999};
    struct Case {
        const char* name;
        int32_t kind;
        int64_t moment;
        bool joins;
    };
    const Case cases[] = {
        {"one second later", 65, 1001, true},
        {"exactly UnitTime later", 65, 1002, true},
        {"UnitTime + 1 later", 65, 1003, false},
        {"the other kind", 66, 1001, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsAccDecContinuation(last, c.kind, c.moment, s), c.joins);
    }
    EXPECT_FALSE(IsAccDecContinuation(AccDecHit{}, 65, 0, s));
}

// No change is looked for across a hole in the speeds, on one page or from the page before:
// a cut while driving is not a deceleration to the hole's 0 km/h, nor is the first record after
// it an acceleration. The dead zone is 0 here, so that the hole's zeros would count.
TEST(FindAccDec, NoChangeIsLookedForAcrossAHole) {
    const AccDecSettings s{0, 30, 2, false, 3599};
    struct Case {
        const char* name;
        std::vector<uint8_t> first, second;        // speeds of two pages, element 0 unused
        std::vector<uint8_t> firstHoles, secondHoles;
        int acc, dec;
    };
    const uint8_t H = hole::Speed;
    const Case cases[] = {
        {"no hole: the zeros count both ways", {0, 80, 80, 0, 0, 0, 80, 80}, {0, 80}, {}, {}, 2, 2},
        {"a hole on the page", {0, 80, 80, 0, 0, 0, 80, 80}, {0, 80}, {0, 0, 0, H, H, H, 0, 0}, {}, 0, 0},
        {"a hole at the end of the page before", {0, 80, 80, 80, 80, 80, 80, 0}, {0, 0, 80, 80},
         {0, 0, 0, 0, 0, 0, 0, H}, {0, H, 0, 0}, 0, 0},
        {"seconds beside the hole still compare", {0, 20, 20, 60, 0, 0, 0, 0}, {0, 0}, {0, 0, 0, 0, H, H, H, H},
         {0, H}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageSeries a, b;
        a.Start = 1000;
        a.Speed = c.first;
        a.Holes = c.firstHoles;
        b.Start = a.Start + a.seconds();
        b.Speed = c.second;
        b.Holes = c.secondHoles;
        const std::vector<PageSeries> day{a, b};
        const AccDecResult r = FindAccDec(day, s);
        EXPECT_EQ(r.Acceleration, c.acc);
        EXPECT_EQ(r.Deceleration, c.dec);
    }
}
