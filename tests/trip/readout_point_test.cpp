// Readouts under the chart cursor: values of a second, the "--" rules, positions before a
// page's first sample and outside the trip, the older distance layout, temperatures, G axes,
// logger headings, the wave window across midnight, the speed change and the state words.
#include "trip/PointReadout.h"

#include <gtest/gtest.h>

namespace {

const QDate kDay(2026, 7, 1);

OpDataPage Page(const QDateTime& start, int n)
{
    OpDataPage p;
    p.PageStart = start;
    p.PageEnd = start.addSecs(n - 1);
    const size_t s = size_t(n) + 1;
    p.Speed.assign(s, 40);
    p.IdealSpeed.assign(s, 0);
    p.Revolution.assign(s, 100);
    p.Mileage.assign(s, qint16(-536));   // 65000 unsigned: 6500.0
    p.Distance.resize(s);
    p.DistanceTotal.resize(s);
    p.AccFlow.resize(s);
    for (size_t i = 1; i < s; ++i) {
        p.Distance[i] = qint16(i);
        p.DistanceTotal[i] = qint32(i);
        p.AccFlow[i] = qint32(i * 100);
    }
    p.Latitude.assign(s, 2100000);
    p.Longitude.assign(s, 8340000);
    p.Direction.assign(s, 900);
    p.Temp1.assign(s, 65);
    p.Temp2.assign(s, 0);
    p.Temp3.assign(s, 801);
    p.Temp4.assign(s, 90);
    p.GSenX.assign(s, 620);
    p.GSenY.assign(s, 590);
    p.GSenZ.assign(s, 605);
    p.GBaseX.assign(s, 610);
    p.GBaseY.assign(s, 600);
    for (auto* strip : {&p.RoadStrip, &p.DriverStrip, &p.LoadRateStrip, &p.RestStrip, &p.WaitStrip, &p.FerryStrip,
                        &p.LoadingStrip, &p.UnloadingStrip, &p.LoadUnloadStrip})
        strip->assign(s, 0);
    return p;
}

struct Trip {
    GeneralData header;
    OpDataPageArray pages = EmptyArray<OpDataPage>();
};

// Two pages: 23:00 to midnight, then midnight to 01:00.
Trip TwoPages(qint32 kind = 0, qint32 lockFlag = 5)
{
    Trip t;
    t.header.flgOrvane = kind;
    t.header.LockFlag = lockFlag;
    t.header.StartTime = QDateTime(kDay, QTime(23, 0));
    t.header.EndTime = QDateTime(kDay.addDays(1), QTime(0, 59, 59));
    t.header.MaxSpeed = 90;
    t.header.MaxRev = 2000;
    t.header.Distance = 10;
    t.header.AccFlow = 3;
    t.pages.push_back(Page(t.header.StartTime, 3600));
    t.pages.push_back(Page(QDateTime(kDay.addDays(1), QTime(0, 0)), 3600));
    return t;
}

PointReadout Read(const Trip& t, const QDateTime& at, PointSettings s = {2, 5, 0})
{
    PointReadout r;
    r.SpeedChange = -99;
    GetPointValuesAtCursor(t.header, t.pages, at, r, s);
    return r;
}

TEST(PointReadout, ValuesOfASecond)
{
    Trip t = TwoPages();
    t.pages[1].Speed[101] = 50;
    const PointReadout r = Read(t, QDateTime(kDay, QTime(23, 1, 40)));   // sample 101
    EXPECT_EQ(r.SpeedText, "50");
    EXPECT_EQ(r.SpeedChange, 10);
    EXPECT_EQ(r.RevText, "1400");
    EXPECT_EQ(r.MileageText, "6500.0");
    EXPECT_EQ(r.DistanceText, "10.1");
    EXPECT_EQ(r.FuelText, "10.1");
    EXPECT_EQ(r.TempText1, "25.0");   // data kind 0: value - 40
    EXPECT_EQ(r.TempText2, "-40.0");
    EXPECT_EQ(r.TempText3, "--");
    EXPECT_EQ(r.TempText4, "--");     // above 80 on kind 0
    EXPECT_EQ(r.GXText, "1.0");       // against the baseline 610
    EXPECT_EQ(r.GYText, "-1.0");
    EXPECT_EQ(r.GZText, "0.5");       // always against 600
    EXPECT_EQ(r.LatitudeText, "--");

    // Standing: X and Y read 0.0 unless the fixed zero is shown.
    t.pages[1].Speed[101] = 0;
    EXPECT_EQ(Read(t, QDateTime(kDay, QTime(23, 1, 40))).GXText, "0.0");
    t.header.ShowGBaseline = true;
    EXPECT_EQ(Read(t, QDateTime(kDay, QTime(23, 1, 40))).GXText, "2.0");

    // Other kinds keep temperatures per 10 seconds as (value - 400) / 10; 801 is "--".
    Trip orvane = TwoPages(1);
    orvane.pages[1].Temp1[11] = 450;
    const PointReadout o = Read(orvane, QDateTime(kDay, QTime(23, 1, 40)));
    EXPECT_EQ(o.TempText1, "5.0");
    EXPECT_EQ(o.TempText3, "--");

    // The positions model shows the position instead.
    const PointReadout g = Read(t, QDateTime(kDay, QTime(23, 1, 40)), {2, 5, 1});
    EXPECT_TRUE(g.LatitudeText.startsWith('N'));
    EXPECT_TRUE(g.LongitudeText.startsWith('E'));
    EXPECT_EQ(g.TempText1, "--");
    EXPECT_EQ(g.GZText, "--");
}

TEST(PointReadout, DashesAndPositionsOutsideTheSamples)
{
    Trip t = TwoPages();
    // A day outside the trip: everything "--", the change as the caller left it.
    const PointReadout out = Read(t, QDateTime(kDay.addDays(2), QTime(0, 0)));
    EXPECT_EQ(out.SpeedText, "--");
    EXPECT_EQ(out.WaveText, "--");
    EXPECT_EQ(out.SpeedChange, -99);
    qint32 slot = 7;
    EXPECT_EQ(GetPointStatusText(t.header, t.pages, QDateTime(kDay.addDays(-1), QTime(23, 0)), slot), "");
    EXPECT_EQ(slot, 7);

    // Before the first page's first sample: zeros and the first sample's values.
    const PointReadout before = Read(t, QDateTime(kDay, QTime(22, 59, 0)));
    EXPECT_EQ(before.SpeedText, "0");
    EXPECT_EQ(before.RevText, "0");
    EXPECT_EQ(before.MileageText, "0.0");
    EXPECT_EQ(before.DistanceText, "0.1");
    EXPECT_EQ(before.FuelText, "0.1");
    EXPECT_EQ(before.WaveText, "0.00");
    EXPECT_EQ(before.GXText, "0.0");
    EXPECT_EQ(before.SpeedChange, 0);
    EXPECT_EQ(GetPointStatusText(t.header, t.pages, QDateTime(kDay, QTime(22, 59, 0)), slot), "");

    // No top speed: speed and wave "--", no change.
    t.header.MaxSpeed = 0;
    const PointReadout still = Read(t, QDateTime(kDay, QTime(23, 1, 40)));
    EXPECT_EQ(still.SpeedText, "--");
    EXPECT_EQ(still.WaveText, "--");
    EXPECT_EQ(still.SpeedChange, 0);

    // Logger data: a marked heading reads speed 0 and leaves the change out; before the first
    // sample the heading test stops the readout after the speed.
    Trip gps = TwoPages(100);
    gps.pages[1].Direction[101] = 10900;
    const PointReadout marked = Read(gps, QDateTime(kDay, QTime(23, 1, 40)));
    EXPECT_EQ(marked.SpeedText, "0");
    EXPECT_EQ(marked.SpeedChange, 0);
    const PointReadout early = Read(gps, QDateTime(kDay, QTime(22, 59, 0)));
    EXPECT_EQ(early.SpeedText, "0");
    EXPECT_EQ(early.RevText, "--");
    EXPECT_EQ(early.SpeedChange, -99);
    // The second just before a page's first sample (index 0) reads the same way, on the first
    // page and on a later one that starts after midnight.
    Trip late = TwoPages(100);
    late.pages[2].PageStart = QDateTime(kDay.addDays(1), QTime(0, 10));
    for (const QDateTime& atZero : {QDateTime(kDay, QTime(22, 59, 59)), QDateTime(kDay.addDays(1), QTime(0, 9, 59))}) {
        SCOPED_TRACE(atZero.toString(Qt::ISODate).toStdString());
        const PointReadout zero = Read(late, atZero);
        EXPECT_EQ(zero.SpeedText, "0");
        EXPECT_EQ(zero.RevText, "--");
        EXPECT_EQ(zero.WaveText, "--");
        EXPECT_EQ(zero.SpeedChange, -99);
    }
}

TEST(PointReadout, OlderLayoutReadsDistancePerTenSeconds)
{
    for (auto [lockFlag, expected] : {std::pair{3, "0.3"}, std::pair{4, "2.5"}}) {
        const Trip t = TwoPages(0, lockFlag);
        EXPECT_EQ(Read(t, QDateTime(kDay, QTime(23, 0, 24))).DistanceText, expected) << lockFlag;
    }
}

TEST(PointReadout, WaveWindowAndChangeReachIntoTheNeighbouringPage)
{
    Trip t = TwoPages();
    // Ideal 40 everywhere but 2 s before midnight (speed 40 against ideal 20: deviation 20).
    for (size_t p = 1; p <= 2; ++p) std::fill(t.pages[p].IdealSpeed.begin() + 1, t.pages[p].IdealSpeed.end(), 40.0);
    t.pages[1].IdealSpeed[3599] = 20;
    // 00:00:00 with a window of 5 s: from page 1 sample 3596 to page 2 sample 6, 1.0 km apart.
    t.pages[1].Distance[3596] = 100;
    t.pages[2].Distance[6] = 110;
    const PointReadout r = Read(t, QDateTime(kDay.addDays(1), QTime(0, 0, 0)));
    EXPECT_EQ(r.WaveText, "5.42");   // 19.5 × 1000 / 3600 / 1.0 km
    // The change at 00:00:01 looks back 2 s into page 1.
    t.pages[1].Speed[3600] = 30;
    t.pages[2].Speed[2] = 45;
    EXPECT_EQ(Read(t, QDateTime(kDay.addDays(1), QTime(0, 0, 1))).SpeedChange, 15);
}

TEST(PointReadout, StateWordsAndDriverSlot)
{
    Trip t = TwoPages(100);
    OpDataPage& p = t.pages[2];
    p.RoadStrip[10] = 1;
    p.LoadRateStrip[10] = 1;
    p.WaitStrip[10] = 1;
    p.LoadUnloadStrip[10] = 1;
    p.DriverStrip[10] = 1;
    qint32 slot = -1;
    EXPECT_EQ(GetPointStatusText(t.header, t.pages, QDateTime(kDay.addDays(1), QTime(0, 0, 9)), slot),
              "アイドリング中 積載有 荷待中 積降中 ");
    EXPECT_EQ(slot, 1);
    t.header.flgOrvane = 0;   // the road strip has no word for card data
    EXPECT_EQ(GetPointStatusText(t.header, t.pages, QDateTime(kDay.addDays(1), QTime(0, 0, 9)), slot),
              "積載有 荷待中 積降中 ");
    EXPECT_EQ(GetPointStatusText(t.header, t.pages, QDateTime(kDay.addDays(1), QTime(0, 0, 10)), slot), "");
    EXPECT_EQ(slot, 0);
}

}  // namespace
