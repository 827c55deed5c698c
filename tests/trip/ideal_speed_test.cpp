// Ideal speed and wave values at load: the library call over the whole trip, the band
// fallback without seconds, the logger ramp and the miles-per-hour conversion.
#include "coregui/ScriptedDialogService.h"
#include "platform/WaveLib.h"
#include "trip/IdealSpeed.h"

#include <gtest/gtest.h>

namespace {

// Makes one page per day, starting at index 1, with samples from element 1. IdealSpeed is sized
// like Speed beforehand, and Direction stays empty unless headings are asked for.
OpDataPageArray SpeedPages(const std::vector<std::vector<int>>& days, bool withHeadings)
{
    OpDataPageArray pages(1);
    for (const auto& speeds : days) {
        OpDataPage p;
        p.Speed.assign(speeds.size() + 1, 0);
        p.IdealSpeed.assign(speeds.size() + 1, 0);
        for (size_t k = 0; k < speeds.size(); ++k)
            p.Speed[k + 1] = quint8(speeds[k]);
        if (withHeadings)
            p.Direction.assign(speeds.size() + 1, 900);
        pages.push_back(std::move(p));
    }
    return pages;
}

// Repeats a cycle of 200 seconds: 20 standing, then a climb of 3 km/h per second with a ripple of
// 0 to 4, capped at top. Second 30 without offset gives 10 * 3 + 0 = 30. The offset shifts the
// cycle, so 100 starts the series in motion at top speed.
std::vector<int> Profile(int n, int top, int offset = 0)
{
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int phase = (i + offset) % 200;
        v[size_t(i)] = phase < 20 ? 0 : std::min(top, (phase - 20) * 3 + ((i * 7) % 5));
    }
    return v;
}

TEST(IdealSpeedAtLoad, NoSecondsFallsBackToStoredBands)
{
    ScopedDialogService dialogs;
    GeneralData h;
    h.Dist20 = 12.5;
    h.EnergyLoss20 = 25;
    OpDataPageArray pages(2);   // one page without samples
    CalcIdealSpeed(h, pages, 0);
    // The value 2 is the stored loss divided by the stored distance, 25 / 12.5. Bands without a
    // distance are marked -1.
    EXPECT_EQ(h.BandWaveIndex, (std::array<double, 6>{2, 2, -1, -1, -1, -1}));
    EXPECT_EQ(h.WaveDistance[0], 0);
    EXPECT_EQ(h.WaveDistance[1], 12.5);
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST(IdealSpeedAtLoad, OneValuePerSecondAcrossPagesZeroWhereStanding)
{
    ScopedDialogService dialogs;
    GeneralData h;
    h.flgOrvane = 1;
    const auto day1 = Profile(900, 80);
    const auto day2 = Profile(700, 60, 50);
    // Day 1 ends at 80 and day 2 begins at 60 because of its offset, so the trip is in motion
    // across the page change.
    OpDataPageArray pages = SpeedPages({day1, day2}, false);
    CalcIdealSpeed(h, pages, 0);

    // The same series through the library in a single call.
    std::vector<double> series;
    for (int v : day1) series.push_back(v);
    for (int v : day2) series.push_back(v);
    std::array<double, 6> wave{};
    std::array<double, 5> dist{};
    const double limits[4] = {20, 40, 60, 80};
    // The library replaces the speeds in series with the ideal speeds, and the loop below reads
    // them as expected values. The four limits divide the speeds into five bands.
    ASSERT_EQ(CalcWaveExponentialEx20(series.data(), 0, wave.data(), dist.data(), int32_t(series.size()), limits, 5), 0);
    size_t at = 0;
    for (int p = 1; p <= 2; ++p)
        for (qsizetype k = 1; k <= Ubound(pages[size_t(p)].Speed); ++k, ++at) {
            // A standing second must store 0 whatever the library returns for it. The index into
            // series runs on over the page change, as the trip is one series.
            const double expected = pages[size_t(p)].Speed[size_t(k)] == 0 ? 0 : series[at];
            ASSERT_DOUBLE_EQ(pages[size_t(p)].IdealSpeed[size_t(k)], expected) << p << ":" << k;
        }
    EXPECT_EQ(h.BandWaveIndex, wave);
    EXPECT_EQ(h.WaveDistance, dist);
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST(IdealSpeedAtLoad, LoggerTripStartingInMotionGetsARampInFront)
{
    ScopedDialogService dialogs;
    GeneralData h;
    h.flgOrvane = 100;
    std::vector<int> day = Profile(600, 70, 100);
    // The first speed sets the length of the ramp: 30 km/h is preceded by the 30 seconds 0 to 29,
    // each with heading 9999 for none.
    day[0] = 30;
    OpDataPageArray pages = SpeedPages({day}, true);
    CalcIdealSpeed(h, pages, 0);

    std::vector<double> series;
    std::vector<int16_t> headings;
    for (int v = 0; v < 30; ++v) {
        series.push_back(v);
        headings.push_back(9999);
    }
    for (int v : day) {
        series.push_back(v);
        headings.push_back(900);
    }
    std::array<double, 6> wave{};
    std::array<double, 5> dist{};
    const double limits[4] = {20, 40, 60, 80};
    ASSERT_EQ(CalcWaveExponentialEx20Gps(series.data(), 0, wave.data(), dist.data(), int32_t(series.size()), limits,
                                         5, headings.data()),
              0);
    for (size_t k = 1; k <= day.size(); ++k) {
        // The expected values start 30 elements into the series, because the ramp has no place on
        // the page.
        const double expected = day[k - 1] == 0 ? 0 : series[k - 1 + 30];
        ASSERT_DOUBLE_EQ(pages[1].IdealSpeed[k], expected) << k;
    }
    // The ramp is no stored second: the bands hold the distance of the stored speeds, as the
    // import registers them.
    double stored = 0;
    // One second at v km/h covers v / 3600 km. The ramp would add 435 / 3600, about 0.12 km, far
    // more than the tolerance below.
    for (int v : day)
        stored += v / 3600.0;
    double bands = 0;
    for (double d : h.WaveDistance)
        bands += d;
    EXPECT_NEAR(bands, stored, 1e-9);
}

TEST(IdealSpeedAtLoad, MilesConvertEverySpeedAndTheBandFields)
{
    ScopedDialogService dialogs;
    std::vector<int> day = Profile(800, 80);
    // Known speeds for the rounding checks. They land in elements 301 to 303 of the page, since
    // samples start at 1.
    day[300] = 80;
    day[301] = 4;
    day[302] = 0;
    GeneralData km;
    km.flgOrvane = 1;
    OpDataPageArray kmPages = SpeedPages({day}, false);
    CalcIdealSpeed(km, kmPages, 0);

    GeneralData mi;
    mi.flgOrvane = 1;
    mi.Dist20 = 999;   // stored km-band figures give way to the computed mile bands
    OpDataPageArray miPages = SpeedPages({day}, false);
    CalcIdealSpeed(mi, miPages, 1);

    EXPECT_EQ(miPages[1].Speed[301], 50);   // 80 / 1.6093 = 49.71
    // 4 / 1.6093 is 2.49, which rounds down to 2.
    EXPECT_EQ(miPages[1].Speed[302], 2);
    EXPECT_EQ(miPages[1].Speed[303], 0);
    EXPECT_EQ(miPages[1].IdealSpeed[303], 0);
    for (size_t k = 1; k <= day.size(); ++k) {
        // The conversion rounds to the nearest whole number; a plain cast would cut 49.71 down to
        // 49.
        ASSERT_EQ(miPages[1].Speed[k], quint8(std::nearbyint(day[k - 1] / kKilometresPerMile))) << k;
        ASSERT_GE(miPages[1].IdealSpeed[k], 0);
    }
    EXPECT_DOUBLE_EQ(mi.Dist0, mi.WaveDistance[0]);
    EXPECT_DOUBLE_EQ(mi.Dist20, mi.WaveDistance[1]);
    EXPECT_DOUBLE_EQ(mi.Dist80, mi.WaveDistance[4]);
    for (int i = 1; i <= 4; ++i) {
        // Element 0 only fills the place of the lowest band, so that the index matches
        // WaveDistance and BandWaveIndex. The loss of a band is distance times index, or -1 where
        // the band has no distance or no valid index.
        const double loss[5] = {0, mi.EnergyLoss20, mi.EnergyLoss40, mi.EnergyLoss60, mi.EnergyLoss80};
        const bool valid = mi.BandWaveIndex[size_t(i)] >= 0 && mi.WaveDistance[size_t(i)] > 0;
        EXPECT_DOUBLE_EQ(loss[i], valid ? mi.WaveDistance[size_t(i)] * mi.BandWaveIndex[size_t(i)] : -1) << i;
    }
    // The km-mode load keeps the stored band fields and the km/h speeds.
    EXPECT_EQ(kmPages[1].Speed[301], 80);
    // Dist20 was never set for the kilometre trip, so 0 shows that the computed distance went only
    // into WaveDistance.
    EXPECT_EQ(km.Dist20, 0);
}

TEST(IdealSpeedAtLoad, FailureShowsOneMessageAndTheTripStillLoads)
{
    ScopedDialogService dialogs;
    GeneralData h;
    h.flgOrvane = 100;
    OpDataPageArray pages = SpeedPages({Profile(300, 50, 30)}, true);
    // The speeds have 301 elements, so 100 headings cannot cover them and the calculation has to
    // be refused.
    pages[1].Direction.resize(100);   // shorter than the speeds
    CalcIdealSpeed(h, pages, 1);
    // This has to be an ASSERT, because the next line reads the first entry.
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("理想速度取得エラー：")));
    for (double v : pages[1].IdealSpeed)
        ASSERT_EQ(v, 0);
    // The speeds are still shown in the unit the operator chose.
    EXPECT_EQ(pages[1].Speed[200], quint8(std::nearbyint(Profile(300, 50, 30)[199] / kKilometresPerMile)));
}

} // namespace
