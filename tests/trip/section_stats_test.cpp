// Figures between two moments of a loaded trip: the worked 30 km/h example, the speed and loss
// thresholds, clamping at page ends, distance per 10 seconds, midnight, the whole trip from
// its band figures, and a section that cannot be computed.
#include "trip/SectionStats.h"

#include <gtest/gtest.h>

namespace {

const QDate kDay(2026, 6, 1);

// A page from `start` with n seconds at `speed`, distance per second (+1 every 4 s),
// fuel 10 per second.
OpDataPage Page(const QDateTime& start, int n, quint8 speed)
{
    OpDataPage p;
    p.PageStart = start;
    p.PageEnd = start.addSecs(n - 1);
    p.Speed.assign(size_t(n) + 1, speed);
    p.Revolution.assign(size_t(n) + 1, 60);
    p.IdealSpeed.assign(size_t(n) + 1, 0);
    p.Direction.assign(size_t(n) + 1, 100);
    p.AccFlow.resize(size_t(n) + 1);
    p.DistanceTotal.resize(size_t(n) + 1);
    for (int i = 1; i <= n; ++i) {
        p.AccFlow[size_t(i)] = 10 * i;
        p.DistanceTotal[size_t(i)] = i / 4;
    }
    p.Speed[0] = 0;
    return p;
}

struct Fixture {
    GeneralData header;
    OpDataPageArray pages = EmptyArray<OpDataPage>();
};

Fixture OnePage(quint8 speed = 30)
{
    Fixture f;
    f.header.StartTime = QDateTime(kDay, QTime(10, 0));
    f.header.EndTime = QDateTime(kDay, QTime(10, 59, 59));
    f.header.MaxRev = 1000;
    f.header.AccFlow = 5;
    f.header.LockFlag = 5;
    f.pages.push_back(Page(f.header.StartTime, 3600, speed));
    return f;
}

SectionStats Section(const Fixture& f, QTime from, QTime to, QDate toDay = kDay)
{
    SectionStats s;
    s.SectionStart = QDateTime(kDay, from);
    s.SectionEnd = QDateTime(toDay, to);
    CalcSectionData(f.header, f.pages, s, 20);
    return s;
}

TEST(SectionStats, ThirtyKmhForAMinute)
{
    const Fixture f = OnePage();
    const SectionStats s = Section(f, QTime(10, 0), QTime(10, 0, 59));
    EXPECT_TRUE(s.Valid);
    EXPECT_DOUBLE_EQ(s.AvgSpeed, 30);
    EXPECT_DOUBLE_EQ(s.LossDist, 0.5);
    EXPECT_NEAR(s.LossPerKm, 60 * 29.5 * 1000 / 3600.0 / 0.5, 1e-9);
    EXPECT_EQ(s.SectionSeconds, 59);
    EXPECT_DOUBLE_EQ(s.SectionDist, (60 / 4 - 0) / 10.0);
    EXPECT_DOUBLE_EQ(s.SectionFuel, 590 / 1000.0);
    EXPECT_DOUBLE_EQ(s.SectionMileage, s.SectionDist / s.SectionFuel);
    EXPECT_NEAR(s.RevPerKm, 60 * 60 * 14.0 / 60.0 / s.SectionDist, 1e-9);
}

TEST(SectionStats, SpeedsBelowTheBaseCountOnlyInTheMean)
{
    Fixture f = OnePage();
    for (int i = 1; i <= 20; ++i) f.pages[1].Speed[size_t(i)] = 0;
    for (int i = 21; i <= 40; ++i) f.pages[1].Speed[size_t(i)] = 10;
    const SectionStats s = Section(f, QTime(10, 0), QTime(10, 0, 59));
    EXPECT_DOUBLE_EQ(s.AvgSpeed, (20 * 10 + 20 * 30) / 40.0);
    EXPECT_DOUBLE_EQ(s.LossDist, 20 * 30 / 3600.0);
}

TEST(SectionStats, EndsPagesAndDistanceLayout)
{
    const Fixture f = OnePage();
    // An end after the page's last sample is taken at that sample; a start before the page's
    // first sample, or a day outside the trip, gives nothing.
    const SectionStats late = Section(f, QTime(10, 59), QTime(12, 0));
    EXPECT_EQ(late.SectionDist, (900 - 3541 / 4) / 10.0);
    const SectionStats early = Section(f, QTime(9, 59, 59), QTime(10, 0, 59));
    EXPECT_TRUE(early.Valid);
    EXPECT_EQ(early.AvgSpeed, 0);
    EXPECT_EQ(early.SectionSeconds, 0);
    EXPECT_EQ(Section(f, QTime(10, 0), QTime(10, 1), kDay.addDays(1)).AvgSpeed, 0);

    // Card data in the older layout keep one distance per 10 seconds: second 25 reads element 3.
    Fixture older = OnePage();
    older.header.flgOrvane = 0;
    older.header.LockFlag = 3;
    const SectionStats tens = Section(older, QTime(10, 0), QTime(10, 0, 24));
    EXPECT_DOUBLE_EQ(tens.SectionDist, (older.pages[1].DistanceTotal[3] - older.pages[1].DistanceTotal[1]) / 10.0);
    older.header.LockFlag = 4;
    const SectionStats each = Section(older, QTime(10, 0), QTime(10, 0, 24));
    EXPECT_DOUBLE_EQ(each.SectionDist, (older.pages[1].DistanceTotal[25] - older.pages[1].DistanceTotal[1]) / 10.0);

    // Across midnight: the end of one page and the start of the next.
    Fixture night;
    night.header.StartTime = QDateTime(kDay, QTime(23, 59, 0));
    night.header.EndTime = QDateTime(kDay.addDays(1), QTime(0, 0, 59));
    night.header.MaxRev = 0;
    night.pages.push_back(Page(night.header.StartTime, 60, 40));
    night.pages.push_back(Page(QDateTime(kDay.addDays(1), QTime(0, 0)), 60, 20));
    SectionStats span;
    span.SectionStart = QDateTime(kDay, QTime(23, 59, 30));
    span.SectionEnd = QDateTime(kDay.addDays(1), QTime(0, 0, 29));
    CalcSectionData(night.header, night.pages, span, 20);
    EXPECT_DOUBLE_EQ(span.AvgSpeed, 30);
    EXPECT_EQ(span.SectionSeconds, 59);
    EXPECT_EQ(span.RevPerKm, 0);   // no engine speed on this trip
    EXPECT_EQ(span.SectionFuel, 0);
}

TEST(SectionStats, WholeTripUsesTheBandFigures)
{
    Fixture f = OnePage();
    f.header.Dist80 = 0;
    f.header.EnergyLoss80 = 50;
    f.header.Dist60 = 2;
    f.header.EnergyLoss60 = 10;
    f.header.Dist40 = 3;
    f.header.EnergyLoss40 = 20;
    f.header.Dist20 = 5;
    f.header.EnergyLoss20 = -1;   // no valid value: left out
    const SectionStats s = Section(f, QTime(10, 0), QTime(10, 59, 59));
    EXPECT_DOUBLE_EQ(s.LossDist, 5);
    EXPECT_DOUBLE_EQ(s.LossPerKm, 30 / 5.0);
}

TEST(SectionStats, MissingDistancesShowNoFigures)
{
    Fixture f = OnePage();
    f.pages[1].DistanceTotal = EmptyArray<qint32>();   // not filled yet
    const SectionStats s = Section(f, QTime(10, 0), QTime(10, 0, 59));
    EXPECT_FALSE(s.Valid);
    EXPECT_EQ(s.AvgSpeed, 0);
    EXPECT_EQ(s.LossPerKm, 0);
    EXPECT_EQ(s.SectionSeconds, 0);
}

}  // namespace
