// The statistics steps of the recalculation over small hand-made day pages: sudden changes in
// both modes, speed and engine-speed bands, idling, revolutions per km with jam and engine-brake
// windows, and what a failing step shows.
#include "coregui/ScriptedDialogService.h"
#include "trip/RecalcAccDec.h"
#include "trip/RecalcOpData.h"
#include "trip/TripStatistics.h"

#include <gtest/gtest.h>

namespace {

const QDateTime kStart(QDate(2026, 3, 2), QTime(8, 0));

// A page of n seconds with every array sized for it; speeds/revolutions filled by the caller.
OpDataPage MakePage(const QDateTime& start, int n)
{
    OpDataPage p;
    p.PageStart = start;
    p.PageEnd = start.addSecs(n - 1);
    const size_t s = size_t(n) + 1;
    p.Speed.assign(s, 0);
    p.Revolution.assign(s, 50);
    p.Distance.assign(s, 0);
    p.AccFlow.assign(s, 0);
    p.Latitude.assign(s, 0);
    p.Longitude.assign(s, 0);
    p.Direction.assign(s, 900);
    for (auto* strip : {&p.RoadStrip, &p.DriverStrip, &p.LoadRateStrip, &p.PtoStrip, &p.RestStrip, &p.WaitStrip,
                        &p.FerryStrip, &p.LoadingStrip, &p.UnloadingStrip, &p.LoadUnloadStrip})
        strip->assign(s, 0);
    std::fill(p.LoadRateStrip.begin() + 1, p.LoadRateStrip.end(), quint8(1));
    return p;
}

struct Trip {
    GeneralData header;
    OpDataPageArray pages = EmptyArray<OpDataPage>();
    EventDataArray events = EmptyArray<EventData>();
};

Trip OnePage(qint32 kind, const std::vector<int>& speeds)
{
    Trip t;
    t.header.flgOrvane = kind;
    t.header.LockFlag = 5;
    t.header.StartTime = kStart;
    t.header.EndTime = kStart.addSecs(qint64(speeds.size()) - 1);
    t.header.Drivers[0].DriverID = 7;
    OpDataPage p = MakePage(kStart, int(speeds.size()));
    for (size_t i = 0; i < speeds.size(); ++i) {
        p.Speed[i + 1] = quint8(speeds[i]);
        p.Latitude[i + 1] = 100 + int(i);
        p.Longitude[i + 1] = 200 + int(i);
    }
    t.pages.push_back(p);
    return t;
}

PreferenceConfig AccDecPrefs()
{
    PreferenceConfig c;
    c.UnitTime = 2;
    c.SpeedLimit = 10;
    c.DeadZone = 15;
    return c;
}

TEST(RecalcAccDec, CardHitsEachSecondGpsJoinsARun)
{
    ScopedDialogService dialogs;
    // Second 3: 31 - 20 = 11, second 4: 36 - 25 = 11.
    Trip card = OnePage(0, {20, 25, 31, 36});
    ASSERT_TRUE(RecalcAccDec(card.header, card.pages, card.events, AccDecPrefs(), kAccDecRecalcMode));
    EXPECT_EQ(card.header.Acceleration, 2);
    ASSERT_EQ(Ubound(card.events), 2);
    for (int k = 1; k <= 2; ++k) {
        const EventData& e = card.events[size_t(k)];
        EXPECT_EQ(e.EventNo, 0);
        EXPECT_EQ(e.DriverID, 0);
        EXPECT_EQ(e.Latitude, 0);
        EXPECT_EQ(e.PlaceID, 2);
        EXPECT_EQ(e.OperationID, 11);
        EXPECT_EQ(e.Date, kStart.addSecs(k + 1));
    }
    EXPECT_EQ(card.events[1].CurrentDist, 20);
    EXPECT_EQ(card.events[2].SpeedList, "25");

    Trip gps = OnePage(100, {20, 25, 31, 36});
    ASSERT_TRUE(RecalcAccDec(gps.header, gps.pages, gps.events, AccDecPrefs(), kAccDecRecalcMode));
    EXPECT_EQ(gps.header.Acceleration, 1);
    ASSERT_EQ(Ubound(gps.events), 1);
    const EventData& e = gps.events[1];
    EXPECT_EQ(e.EventNo, 65);
    EXPECT_EQ(e.Date, kStart.addSecs(3));
    EXPECT_EQ(e.CurrentDist, 20);
    EXPECT_EQ(e.PlaceID, 3);
    EXPECT_EQ(e.OperationID, 16);
    EXPECT_EQ(e.SpeedList, "20,25");
    EXPECT_EQ(e.DiffList, "11,11");
    EXPECT_EQ(e.DriverID, 7);
    EXPECT_EQ(e.Latitude, 103);
    EXPECT_EQ(e.Longitude, 203);
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST(RecalcAccDec, CardCountsStartFromTheRecordersOwnEvents)
{
    ScopedDialogService dialogs;
    // The import counts card data's events 65/66 and adds the hits; verification data has no
    // such events and logger data's are the search's own, so neither counts those in the list.
    struct Case {
        qint32 kind;
        qint16 acceleration, deceleration;
    } cases[] = {{0, 2 + 2, 1}, {1, 2 + 2, 1}, {90, 2, 0}, {100, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Trip t = OnePage(c.kind, {20, 25, 31, 36});
        for (qint32 no : {1, 65, 66, 65}) {
            EventData e;
            e.EventNo = no;
            t.events.push_back(e);
        }
        ASSERT_TRUE(RecalcAccDec(t.header, t.pages, t.events, AccDecPrefs(), kAccDecRecalcMode));
        EXPECT_EQ(t.header.Acceleration, c.acceleration);
        EXPECT_EQ(t.header.Deceleration, c.deceleration);
        EXPECT_EQ(t.events[2].EventNo, 65);   // the loaded events stay where they were
        // List mode counts nothing, recorder's events included.
        Trip listed = OnePage(c.kind, {20, 25, 31, 36});
        listed.events = t.events;
        ASSERT_TRUE(RecalcAccDec(listed.header, listed.pages, listed.events, AccDecPrefs(), kAccDecListMode));
        EXPECT_EQ(listed.header.Acceleration, 0);
        EXPECT_EQ(listed.header.Deceleration, 0);
    }
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST(RecalcAccDec, ModesDeadZoneMarksAndPageBoundary)
{
    ScopedDialogService dialogs;
    // List mode leaves the counts; MileageFlg 1 only stops recalculation mode.
    Trip t = OnePage(0, {20, 25, 31, 36});
    t.header.MileageFlg = 1;
    t.header.Acceleration = 9;
    ASSERT_TRUE(RecalcAccDec(t.header, t.pages, t.events, AccDecPrefs(), kAccDecRecalcMode));
    EXPECT_EQ(Ubound(t.events), 0);
    EventDataArray list = EmptyArray<EventData>();
    ASSERT_TRUE(RecalcAccDec(t.header, t.pages, list, AccDecPrefs(), kAccDecListMode));
    EXPECT_EQ(Ubound(list), 2);
    EXPECT_EQ(t.header.Acceleration, 9);

    // A reference speed under the dead zone is no hit, however large the change.
    Trip dz = OnePage(0, {14, 14, 60, 60});
    ASSERT_TRUE(RecalcAccDec(dz.header, dz.pages, dz.events, AccDecPrefs(), kAccDecRecalcMode));
    EXPECT_EQ(dz.header.Acceleration, 0);

    // Logger data: a marked heading at the hit or its reference second skips it; a
    // deceleration right after an acceleration starts its own event.
    Trip gps = OnePage(100, {20, 25, 31, 36, 20, 20});
    gps.pages[1].Direction[2] = 10900;
    ASSERT_TRUE(RecalcAccDec(gps.header, gps.pages, gps.events, AccDecPrefs(), kAccDecRecalcMode));
    EXPECT_EQ(gps.header.Acceleration, 1);
    EXPECT_EQ(gps.header.Deceleration, 1);
    ASSERT_EQ(Ubound(gps.events), 2);
    EXPECT_EQ(gps.events[1].SpeedList, "20");
    EXPECT_EQ(gps.events[2].EventNo, 66);

    // On a later page the reference second lies on the page before.
    Trip two = OnePage(0, {40, 40, 40, 20});
    OpDataPage next = MakePage(kStart.addSecs(4), 2);
    next.Speed[1] = 50;
    next.Speed[2] = 20;
    two.pages.push_back(next);
    ASSERT_TRUE(RecalcAccDec(two.header, two.pages, two.events, AccDecPrefs(), kAccDecRecalcMode));
    EXPECT_EQ(two.header.Acceleration, 1);   // page 2 second 1: 50 against 40 (page 1 second 3)
    EXPECT_EQ(two.header.Deceleration, 1);   // page 1 second 4: 20 against 40
    EXPECT_EQ(two.events[2].Date, kStart.addSecs(4));
}

TEST(RecalcAccDec, NegativeUnitTimeFailsWithTheModesMessage)
{
    ScopedDialogService dialogs;
    Trip t = OnePage(0, {20, 25, 31, 36});
    PreferenceConfig bad = AccDecPrefs();
    bad.UnitTime = -1;
    EXPECT_FALSE(RecalcAccDec(t.header, t.pages, t.events, bad, kAccDecListMode));
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, "データ取得エラー");
    EXPECT_TRUE(dialogs->entries[0].text.startsWith("急加速・急減速リスト取得エラー：9\n"));
}

TEST(SpeedStatistics, BandsDistanceWrapRoadsAndLoad)
{
    ScopedDialogService dialogs;
    Trip t = OnePage(0, {9, 2, 0, 100, 140, 50});
    t.header.EndTime = kStart.addSecs(9);   // 10 seconds span, 4 of them driving
    OpDataPage& p = t.pages[1];
    const qint16 dist[] = {-6, 3, 10, 10, 12, 15};   // -6 is 65530 read unsigned
    for (int i = 0; i < 6; ++i) p.Distance[size_t(i + 1)] = dist[i];
    p.RoadStrip[5] = 1;
    p.Revolution[1] = 164;   // 2296 rpm
    p.Revolution[4] = 165;   // 2310 rpm
    p.Revolution[5] = 165;
    p.LoadRateStrip[6] = 0;
    RecalcSettings s;
    SpeedBandArray sb{};
    RevBandArray rb{};
    ASSERT_TRUE(CalcSpeedStatistics(t.header, t.pages, s, sb, rb));
    EXPECT_FLOAT_EQ(t.header.Distance, 6555.1f);   // 65530, 65539, 65546, 65546, 65548, 65551
    EXPECT_EQ(t.header.DrvTime, 5);   // a speed of 2 drives but counts into no band
    EXPECT_EQ(t.header.Waiting, 9 - 5);
    EXPECT_EQ(t.header.EnergyLossLow, 100);
    EXPECT_EQ(t.header.EnergyLossHigh, 140);
    EXPECT_EQ(sb[0], 1);    // 9 km/h
    EXPECT_EQ(sb[10], 1);   // 100 km/h
    EXPECT_EQ(sb[25], 1);   // 140 km/h expressway
    EXPECT_EQ(sb[5], 1);    // 50 km/h
    EXPECT_EQ(rb[9], 1);
    EXPECT_EQ(rb[10], 1);
    EXPECT_EQ(rb[22], 1);
    EXPECT_GT(t.header.HighDist, 0);

    // The 8 km/h bands from their date on: 9 km/h moves into Low20.
    Trip shifted = OnePage(0, {9});
    s.Preference.SpdDist8 = true;
    s.Preference.SpdDist8Date = kStart.date();
    SpeedBandArray sb8{};
    RevBandArray rb8{};
    ASSERT_TRUE(CalcSpeedStatistics(shifted.header, shifted.pages, s, sb8, rb8));
    EXPECT_EQ(sb8[1], 1);
    s.Preference.SpdDist8Date = kStart.date().addDays(1);
    SpeedBandArray sb10{};
    ASSERT_TRUE(CalcSpeedStatistics(shifted.header, shifted.pages, s, sb10, rb8));
    EXPECT_EQ(sb10[0], 1);

    // Logger data: every counted second is in the expressway bands.
    Trip gps = OnePage(100, {50});
    SpeedBandArray sbg{};
    ASSERT_TRUE(CalcSpeedStatistics(gps.header, gps.pages, RecalcSettings{}, sbg, rb8));
    EXPECT_EQ(sbg[16], 1);
}

// A standing stretch of `len` seconds with the engine running after 10 seconds of driving. The
// walk is the import server's: a stretch's first second adds nothing and the second that
// closes it adds one, so a stretch followed by driving counts `len` seconds.
Trip Stop(int len)
{
    std::vector<int> speeds(10, 40);
    speeds.resize(size_t(10 + len), 0);
    speeds.push_back(40);
    Trip t = OnePage(0, speeds);
    for (size_t i = 1; i < t.pages[1].AccFlow.size(); ++i) t.pages[1].AccFlow[i] = qint32(i * 10);
    return t;
}

TEST(IdlingStatistics, ThresholdPtoAndWorkIdling)
{
    ScopedDialogService dialogs;
    RecalcSettings s;
    s.Preference.IdleStart = 5;
    s.HasMileage = true;
    struct Case {
        const char* name;
        int len;
        bool pto, wait, engineGap;
        qint16 excludeWork;
        qint32 idling, pto_, cnt;
        double counted;   // seconds in the ratio
    } cases[] = {
        {"10-minute stop", 600, false, false, false, 0, 600, 0, 1, 600},
        {"300 seconds add nothing", 300, false, false, false, 0, 0, 0, 0, 0},
        {"301 seconds count", 301, false, false, false, 0, 301, 0, 1, 301},
        {"PTO from the 2nd second", 600, true, false, false, 0, 600, 599, 1, 1},
        {"work idling excluded", 600, false, true, false, 1, 600, 0, 1, 0},
        {"work idling kept", 600, false, true, false, 0, 600, 0, 1, 600},
        {"engine off in the middle splits", 700, false, false, true, 0, 350 + 349, 0, 2, 699},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trip t = Stop(c.len);
        OpDataPage& p = t.pages[1];
        for (int j = 11; j < 11 + c.len; ++j) {
            if (c.pto && j > 11) p.PtoStrip[size_t(j)] = 1;
            if (c.wait) p.WaitStrip[size_t(j)] = 1;
        }
        if (c.engineGap) p.Revolution[size_t(11 + c.len / 2)] = 0;
        t.header.Waiting = 1000;
        t.header.MileageFlg = 1;   // the count is kept for the mileage group (see below)
        s.Preference.WaveLikeLimitHigh = c.excludeWork;
        ASSERT_TRUE(CalcIdlingStatistics(t.header, t.pages, s));
        EXPECT_EQ(t.header.IdlingTime, c.idling);
        EXPECT_EQ(t.header.PtoIdlTime, c.pto_);
        EXPECT_EQ(t.header.CntIdling, c.cnt);
        EXPECT_FLOAT_EQ(t.header.Idling, float(c.counted / 10.0));
        EXPECT_DOUBLE_EQ(t.header.AccFlowWhileIdle, c.idling * 10 / 1000.0);
    }

    // The idling count, as the import stores it: for the mileage group's recorders and for
    // logger data, and only where the schema has the column; other card trips keep 0.
    struct CountCase {
        qint32 kind, mileageFlg;
        bool hasMileage;
        qint32 cnt;
    } counts[] = {{0, 0, true, 0}, {1, 0, true, 0}, {90, 0, true, 0}, {0, 1, true, 1}, {1, 1, false, 0}, {100, 0, true, 1}};
    for (const CountCase& c : counts) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " MileageFlg " << c.mileageFlg);
        Trip t = Stop(600);
        t.header.flgOrvane = c.kind;
        t.header.MileageFlg = c.mileageFlg;
        RecalcSettings cs = s;
        cs.HasMileage = c.hasMileage;
        ASSERT_TRUE(CalcIdlingStatistics(t.header, t.pages, cs));
        EXPECT_EQ(t.header.IdlingTime, 600);
        EXPECT_EQ(t.header.CntIdling, c.cnt);
    }

    // A stretch open at the end of the trip is judged there; logger data judge the engine by
    // the heading; no standing time keeps the ratio 0.
    Trip open = OnePage(100, std::vector<int>(400, 0));
    open.pages[1].Direction[200] = 10900;
    open.header.Waiting = 0;
    ASSERT_TRUE(CalcIdlingStatistics(open.header, open.pages, s));
    EXPECT_EQ(open.header.IdlingTime, 0);   // 199 + 200 seconds, each below the threshold
    Trip tail = OnePage(100, std::vector<int>(400, 0));
    tail.header.Waiting = 0;
    ASSERT_TRUE(CalcIdlingStatistics(tail.header, tail.pages, s));
    EXPECT_EQ(tail.header.IdlingTime, 399);
    EXPECT_EQ(tail.header.Idling, 0);

    // Too many minutes for the 16-bit seconds: the step fails with its lead.
    s.Preference.IdleStart = 547;
    EXPECT_FALSE(CalcIdlingStatistics(tail.header, tail.pages, s));
    ASSERT_FALSE(dialogs->entries.isEmpty());
    EXPECT_TRUE(dialogs->entries.back().text.startsWith("アイドリング関連データ再計算エラー：6\n"));
}

TEST(RevolutionsPerKm, JamAndEngineBrakeWindows)
{
    ScopedDialogService dialogs;
    RecalcSettings s;
    s.AccumRevoEx.ARSpeed = 20;
    s.AccumRevoEx.ARTime = 300;
    s.AccumRevoEx.AROver = 30;

    // Without detection the two figures differ only by the slow seconds.
    Trip plain = OnePage(0, {60, 60, 2, 60});
    plain.header.Distance = 1;
    ASSERT_TRUE(CalcRevolutionsPerKm(plain.header, plain.pages, s));
    EXPECT_DOUBLE_EQ(plain.header.AccumRevo, 200 * 14.0 / 60.0);
    EXPECT_DOUBLE_EQ(plain.header.AccumRevoEx, 150 * 14.0 / 60.0);

    // A jam of 600 seconds at 6 km/h (with a 30-second burst at 40 that does not end it),
    // then 100 seconds at 60 km/h: jam seconds count nowhere and shorten the driving
    // distance by their speeds / 3600.
    std::vector<int> speeds(600, 6);
    for (int k = 200; k < 230; ++k) speeds[size_t(k)] = 40;
    speeds.resize(700, 60);
    Trip jam = OnePage(0, speeds);
    jam.header.Distance = 3;
    s.AccumRevoEx.ARFlag = 1;
    ASSERT_TRUE(CalcRevolutionsPerKm(jam.header, jam.pages, s));
    const double excluded = (570 * 6 + 30 * 40) / 3600.0;
    EXPECT_NEAR(jam.header.AccumRevo, 100 * 50 * 14.0 / 60.0 / 3, 1e-9);
    EXPECT_NEAR(jam.header.AccumRevoEx, 100 * 50 * 14.0 / 60.0 / (3 - excluded), 1e-9);

    // A 31-second burst ends the jam at its first second; a slow second followed by fewer than
    // ARTime seconds starts none.
    speeds.assign(400, 6);
    speeds.resize(431, 40);
    speeds.resize(491, 60);
    speeds.resize(591, 6);
    Trip ended = OnePage(0, speeds);
    ended.header.Distance = 3;
    ASSERT_TRUE(CalcRevolutionsPerKm(ended.header, ended.pages, s));
    EXPECT_NEAR(ended.header.AccumRevo, (31 + 60 + 100) * 50 * 14.0 / 60.0 / 3, 1e-9);

    // Engine braking: speed falling over every two seconds while the engine speed rises.
    Trip brake = OnePage(0, {60, 58, 55, 52, 50, 60, 60, 60, 60, 60});
    brake.header.Distance = 1;
    OpDataPage& b = brake.pages[1];
    const quint8 rev[] = {50, 40, 60, 70, 70, 50, 50, 50, 50, 50};
    for (int i = 0; i < 10; ++i) b.Revolution[size_t(i + 1)] = rev[i];
    s.AccumRevoEx.Enginebrake = 1;
    s.AccumRevoEx.ARTime = 600;
    ASSERT_TRUE(CalcRevolutionsPerKm(brake.header, brake.pages, s));
    // Second 2 starts braking; it lasts until the speed rises (second 6).
    EXPECT_NEAR(brake.header.AccumRevo, 6 * 50 * 14.0 / 60.0, 1e-9);
    EXPECT_TRUE(dialogs->entries.isEmpty());

    // No distance: both 0.
    plain.header.Distance = 0;
    ASSERT_TRUE(CalcRevolutionsPerKm(plain.header, plain.pages, RecalcSettings{}));
    EXPECT_EQ(plain.header.AccumRevo, 0);
    EXPECT_EQ(plain.header.AccumRevoEx, 0);
}

// Revolutions per km the plain way, each look-ahead walked second by second over the trip's
// timeline: the reference for the walk that precomputes its runs.
struct ReferenceRev {
    const std::vector<int>& speed;
    const std::vector<int>& rev;
    const AccumRevoExConfig& c;
    int n() const { return int(speed.size()); }

    bool shortExcursion(int g) const {
        int count = 0;
        for (int s = g + 1; s < n(); ++s) {
            if (speed[size_t(s)] <= c.ARSpeed) return true;
            if (++count >= c.AROver) return false;
        }
        return false;
    }
    void congestion(int g, bool& jam, bool& excursion) const {
        if (jam) {
            if (speed[size_t(g)] <= c.ARSpeed)
                excursion = false;
            else if (!excursion && shortExcursion(g))
                excursion = true;
            else if (!excursion)
                jam = false;
            return;
        }
        if (n() - 1 - g < c.ARTime || speed[size_t(g)] > c.ARSpeed) return;
        bool local = false;
        int count = 0;
        for (int s = g + 1; s < n(); ++s) {
            if (speed[size_t(s)] <= c.ARSpeed) local = false;
            else if (!local) {
                if (!shortExcursion(s)) return;
                local = true;
            }
            if (++count >= c.ARTime) {
                jam = true;
                return;
            }
        }
    }
    void engineBrake(int g, bool& on) const {
        if (g < 1 || g + 3 >= n()) return;
        const int s0 = speed[size_t(g - 1)], s1 = speed[size_t(g)], s2 = speed[size_t(g + 1)],
                  s3 = speed[size_t(g + 2)], s4 = speed[size_t(g + 3)];
        if (on) {
            if (s0 < s1 || s1 == 0) on = false;
            return;
        }
        on = s2 < s0 && s3 < s1 && s4 < s2 && s0 >= s1 && s1 >= s2 && s2 >= s3 && s3 >= s4 &&
             rev[size_t(g)] < rev[size_t(g + 1)] && rev[size_t(g)] < rev[size_t(g + 2)];
    }
    std::pair<double, double> sums(double& excluded) const {
        bool jam = false, excursion = false, brake = false;
        double all = 0, ex = 0;
        for (int g = 0; g < n(); ++g) {
            if (rev[size_t(g)] == 0) {
                brake = false;
                continue;
            }
            int r = rev[size_t(g)];
            if (c.ARFlag != 0) {
                congestion(g, jam, excursion);
                if (jam) {
                    r = 0;
                    excluded += speed[size_t(g)];
                    brake = false;
                } else if (c.Enginebrake != 0) {
                    engineBrake(g, brake);
                    if (brake) {
                        r = 0;
                        excluded += speed[size_t(g)];
                    }
                }
            }
            all += r;
            if (speed[size_t(g)] > 2) ex += r;
        }
        return {all, ex};
    }
};

TEST(RevolutionsPerKm, WalkMatchesTheSecondBySecondReferenceOnRandomDrives)
{
    ScopedDialogService dialogs;
    quint32 rngState = 11;
    auto rnd = [&rngState](int n) {
        rngState = rngState * 1103515245u + 12345u;
        return int((rngState >> 16) % quint32(n));
    };
    int roundsWithExclusions = 0;
    for (int round = 0; round < 40; ++round) {
        AccumRevoExConfig c;
        c.ARFlag = 1;
        c.ARSpeed = qint16(5 + rnd(30));
        c.ARTime = qint16(rnd(4) == 0 ? rnd(3) : 1 + rnd(200));
        c.AROver = qint16(rnd(4) == 0 ? rnd(2) : 1 + rnd(40));
        c.Enginebrake = qint16(rnd(2));
        // City traffic: slow and fast stretches of random lengths, over two pages.
        std::vector<int> speed, rev;
        int v = 0;
        while (speed.size() < 3000) {
            const int len = 1 + rnd(rnd(3) == 0 ? 300 : 40);
            const int target = rnd(3) == 0 ? rnd(c.ARSpeed + 1) : c.ARSpeed + 1 + rnd(40);
            for (int k = 0; k < len; ++k) {
                v = std::clamp(v + (target > v ? 1 + rnd(4) : -(1 + rnd(4))), 0, 120);
                speed.push_back(rnd(50) == 0 ? target : v);
                rev.push_back(rnd(30) == 0 ? 0 : 40 + rnd(100));
            }
        }
        Trip t = OnePage(0, {});
        const int split = 1000 + rnd(1000);
        t.pages[1] = MakePage(kStart, split);
        t.pages.push_back(MakePage(kStart.addSecs(split), int(speed.size()) - split));
        for (size_t g = 0; g < speed.size(); ++g) {
            OpDataPage& p = t.pages[g < size_t(split) ? 1 : 2];
            const size_t i = g < size_t(split) ? g + 1 : g - size_t(split) + 1;
            p.Speed[i] = quint8(speed[g]);
            p.Revolution[i] = quint8(rev[g]);
        }
        t.header.Distance = 10;
        RecalcSettings s;
        s.AccumRevoEx = c;
        ASSERT_TRUE(CalcRevolutionsPerKm(t.header, t.pages, s));
        double excluded = 0;
        const auto [all, ex] = ReferenceRev{speed, rev, c}.sums(excluded);
        SCOPED_TRACE(testing::Message() << "round " << round);
        EXPECT_NEAR(t.header.AccumRevo, all * 14 / 60 / 10, 1e-9);
        const double driving = 10 - excluded / 3600;
        EXPECT_NEAR(t.header.AccumRevoEx, driving > 0 ? ex * 14 / 60 / driving : 0, 1e-9);
        roundsWithExclusions += excluded > 0;
    }
    EXPECT_GT(roundsWithExclusions, 20);
}

TEST(RecalcEvents, ClearingAndRemovalFollowKindAndFlags)
{
    RecalcSettings s;
    s.UseTemporarilyStop = true;
    Trip gps = OnePage(100, {0});
    for (qint32 no : {1, 65, 107, 2, 66, 108}) {
        EventData e;
        e.EventNo = no;
        gps.events.push_back(e);
    }
    ASSERT_TRUE(RemoveRecalcEvents(gps.header, gps.events, s));
    ASSERT_EQ(Ubound(gps.events), 2);
    EXPECT_EQ(gps.events[1].EventNo, 1);
    EXPECT_EQ(gps.events[2].EventNo, 2);

    Trip only = OnePage(100, {0});
    only.events.push_back(EventData{});
    only.events[1].EventNo = 65;
    ASSERT_TRUE(RemoveRecalcEvents(only.header, only.events, s));
    EXPECT_EQ(Ubound(only.events), 0);

    Trip card = OnePage(0, {0});
    card.events.push_back(EventData{});
    card.events[1].EventNo = 65;
    ASSERT_TRUE(RemoveRecalcEvents(card.header, card.events, s));
    EXPECT_EQ(Ubound(card.events), 1);

    GeneralData h;
    h.MileageFlg = 1;
    h.Acceleration = 4;
    h.CntIdling = 3;
    h.HiFreqOpAcc = 2;
    h.DrvTime = 10;
    ASSERT_TRUE(ClearRecalcStatistics(h, RecalcSettings{}));
    EXPECT_EQ(h.Acceleration, 4);
    EXPECT_EQ(h.CntIdling, 3);
    EXPECT_EQ(h.HiFreqOpAcc, 2);
    EXPECT_EQ(h.DrvTime, 0);
}

}  // namespace
