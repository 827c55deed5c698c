/*
 * Checks the ideal-speed calculation on made-up traces of one speed per second, and the cosine
 * transform ddct against its defining sum. The calculation overwrites the speed array with the
 * ideal speeds and fills one array of loss factors and one of distances per speed band, so a test
 * that still needs the measured speeds must pass a copy. Expected values come from plain
 * arithmetic on the trace or from sectionLoss, which works out the loss independently. The Gps
 * variant also takes a heading per second, which decides whether that second's speed and loss
 * count.
 */
#include "platform/WaveLib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Four limits in km/h make five bands, each including its lower edge: 60 belongs to 60-80.
// Distances run from the lowest band up, dists[0] being below 20. Factors are ordered differently:
// [0] covers everything from 20 up, [1] to [4] the bands from 20 up, and [5] the band below 20.
const double kLimits[4] = {20, 40, 60, 80};

// The 9s differ from the negative factor of an invalid band and the 0 distance of an empty one, so
// a slot left unwritten fails those checks.
struct WaveOut {
    int32_t rc = -99;
    std::vector<double> ideal;
    double factors[6] = {9, 9, 9, 9, 9, 9};
    double dists[5] = {9, 9, 9, 9, 9};
};

// Works on its own copy, so the caller's trace stays available to compare with the ideal speeds.
WaveOut runCard(const std::vector<double>& speeds) {
    WaveOut o;
    o.ideal = speeds;
    o.rc = CalcWaveExponentialEx20(o.ideal.data(), 12345.0, o.factors, o.dists,
                                   int32_t(o.ideal.size()), kLimits, 5);
    return o;
}

// A triangle wave in whole km/h that starts at its lowest point. With mean 60, amplitude 3 and
// period 40, second 0 gives 57, second 10 gives 60, second 20 gives 63 and second 30 gives 60
// again.
std::vector<double> sawtooth(double mean, double amplitude, int period, int seconds) {
    std::vector<double> v(seconds);
    for (int i = 0; i < seconds; ++i) {
        const double phase = double(i % period) / period;   // 0..1
        const double tri = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;   // -1..1..-1
        v[i] = std::round(mean + amplitude * tri);
    }
    return v;
}

// The loss the section figures compute from a speed and its ideal speed.
double sectionLoss(const std::vector<double>& v, const std::vector<double>& ideal, double from, double to) {
    double sum = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        // Half-open, so neighbouring bands never count the same second twice.
        if (v[i] < from || v[i] >= to) continue;
        const double d = std::fabs(v[i] - (ideal[i] > 0 ? ideal[i] : 0));
        // A difference of up to 1 km/h costs nothing; above that, half a km/h is taken off, so 3
        // counts as 2.5.
        if (d > 1) sum += d - 0.5;
    }
    // One km/h held for one second is 1000/3600 m, so the loss is in metres. Divided by a distance
    // in km it gives a factor in metres per km.
    return sum * 1000 / 3600;
}

}  // namespace

TEST(WaveLib, ConstantSpeedHasIdealEqualToSpeedAndNoLoss) {
    std::vector<double> v(600, 60.0);
    WaveOut o = runCard(v);
    ASSERT_EQ(o.rc, 0);
    for (double x : o.ideal) ASSERT_NEAR(x, 60.0, 1e-9);
    EXPECT_NEAR(o.factors[3], 0.0, 1e-12);   // band 60-80
    EXPECT_NEAR(o.factors[0], 0.0, 1e-12);
    // 600 s at 60 km/h make 10 km.
    EXPECT_NEAR(o.dists[3], 10.0, 1e-9);
    // Bands without a second are invalid and have no distance.
    for (int k : {1, 2, 4, 5}) EXPECT_LT(o.factors[k], 0) << k;
    for (int k : {0, 1, 2, 4}) EXPECT_EQ(o.dists[k], 0.0) << k;
}

TEST(WaveLib, StandstillIsZeroAndRunsDoNotMix) {
    std::vector<double> v;
    v.insert(v.end(), 100, 30.0);
    v.insert(v.end(), 50, 0.0);
    v.insert(v.end(), 100, 80.0);
    WaveOut o = runCard(v);
    ASSERT_EQ(o.rc, 0);
    // If averaging reached across the standstill, the seconds next to it would be pulled away from
    // 30 and 80.
    for (int i = 0; i < 100; ++i) ASSERT_NEAR(o.ideal[i], 30.0, 1e-9);
    for (int i = 100; i < 150; ++i) ASSERT_EQ(o.ideal[i], 0.0);
    for (int i = 150; i < 250; ++i) ASSERT_NEAR(o.ideal[i], 80.0, 1e-9);
}

TEST(WaveLib, IdealStaysWithinTheRunAndBelowItsPlateau) {
    // Start from standstill, climb to a 70 km/h plateau, brake to a stop.
    std::vector<double> v{0};
    for (int s = 1; s <= 70; ++s) v.push_back(s);
    v.insert(v.end(), 300, 70.0);
    // 69 is a multiple of 3, so the braking ends on exactly 0.
    for (int s = 69; s >= 0; s -= 3) v.push_back(s);
    WaveOut o = runCard(v);
    ASSERT_EQ(o.rc, 0);
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == 0) {
            EXPECT_EQ(o.ideal[i], 0.0);
        } else {
            EXPECT_GT(o.ideal[i], 0.0);
            EXPECT_LE(o.ideal[i], 70.0 + 1e-9);
        }
    }
}

TEST(WaveLib, StrongerWavesLoseMoreOverTheSameDistance) {
    WaveOut gentle = runCard(sawtooth(60, 3, 40, 3600));
    WaveOut strong = runCard(sawtooth(60, 12, 40, 3600));
    ASSERT_EQ(gentle.rc, 0);
    ASSERT_EQ(strong.rc, 0);
    double dGentle = 0, dStrong = 0;
    for (int k = 0; k < 5; ++k) dGentle += gentle.dists[k], dStrong += strong.dists[k];
    // Both waves swing evenly around 60 for 90 full periods, so the distances agree and only the
    // amplitude can explain a higher factor.
    EXPECT_NEAR(dGentle, dStrong, 0.5);
    EXPECT_GE(gentle.factors[0], 0.0);
    // The added 1 still demands a clear loss from the strong wave if the gentle one has none.
    EXPECT_GT(strong.factors[0], 3 * gentle.factors[0] + 1);
}

TEST(WaveLib, BandDistancesAddUpAndLossesMatchTheSectionDefinition) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> step(-4, 4);
    std::vector<double> v;
    int s = 0;
    for (int i = 0; i < 20000; ++i) {
        // The fixed seed makes the walk repeatable. Clamping gives it standstills and speeds above
        // 80; the factor check below confirms that every band was reached.
        s = std::clamp(s + step(rng), 0, 110);
        v.push_back(s);
    }
    WaveOut o = runCard(v);
    ASSERT_EQ(o.rc, 0);
    double total = 0, sum = 0;
    for (double x : v) total += x / 3600;
    for (double d : o.dists) sum += d;
    EXPECT_NEAR(sum, total, 1e-6);

    const double edges[6] = {0, 20, 40, 60, 80, 1e9};
    // Maps a band, counted from the lowest, to its place in factors.
    const int factorOf[5] = {5, 1, 2, 3, 4};
    double loss20 = 0, dist20 = 0;
    for (int b = 0; b < 5; ++b) {
        ASSERT_GT(o.factors[factorOf[b]], 0.0) << b;
        const double loss = sectionLoss(v, o.ideal, edges[b], edges[b + 1]);
        EXPECT_NEAR(o.factors[factorOf[b]] * o.dists[b], loss, 1e-6 * (1 + loss)) << b;
        if (b > 0) loss20 += loss, dist20 += o.dists[b];
    }
    // The overall factor is total loss over total distance, not the mean of the band factors:
    // losses of 10 and 30 m over 1 and 9 km give 4, not 6.67.
    EXPECT_NEAR(o.factors[0], loss20 / dist20, 1e-9 * (1 + o.factors[0]));
}

TEST(WaveLib, OnlyABandWithoutDistanceIsInvalid) {
    // A band passed through for a few seconds keeps a factor, so that no caller clears its
    // distance; a band never reached has none.
    std::vector<double> v(500, 50.0);
    for (int i = 0; i < 3; ++i) v[100 + i] = 85;   // a short burst above 80
    WaveOut o = runCard(v);
    ASSERT_EQ(o.rc, 0);
    EXPECT_GE(o.factors[4], 0);
    // Three seconds at 85 km/h are only about 0.07 km, yet enough to keep the band valid.
    EXPECT_GT(o.dists[4], 0);
    EXPECT_GE(o.factors[2], 0);
    EXPECT_LT(o.factors[3], 0);   // 60-80 km/h: never reached
    EXPECT_EQ(o.dists[3], 0);
}

TEST(WaveLib, GpsVariantSkipsLossOfSecondsWithoutValidHeading) {
    std::vector<double> v = sawtooth(50, 10, 30, 1200);
    std::vector<int16_t> h(v.size(), 900);
    double factors[6], dists[5];
    std::vector<double> a = v;
    ASSERT_EQ(CalcWaveExponentialEx20Gps(a.data(), 0, factors, dists, int32_t(a.size()), kLimits, 5, h.data()), 0);
    const double withHeading = factors[0];
    EXPECT_GT(withHeading, 0);

    std::vector<int16_t> invalid(v.size(), -1);   // outside 0..9999: no loss
    // The previous call left ideal speeds in the array; without this reset the next call would
    // average them a second time.
    a = v;
    ASSERT_EQ(CalcWaveExponentialEx20Gps(a.data(), 0, factors, dists, int32_t(a.size()), kLimits, 5, invalid.data()), 0);
    EXPECT_EQ(factors[0], 0.0);
    std::vector<int16_t> marks(v.size(), 9999);   // the start ramp's mark still counts
    a = v;
    ASSERT_EQ(CalcWaveExponentialEx20Gps(a.data(), 0, factors, dists, int32_t(a.size()), kLimits, 5, marks.data()), 0);
    EXPECT_DOUBLE_EQ(factors[0], withHeading);
}

TEST(WaveLib, GpsVariantFiltersSecondsWithoutFixFromTheFixesAround) {
    std::vector<double> v(200, 50.0);
    std::vector<int16_t> h(v.size(), 900);
    v[100] = 120;    // a speed spike logged without a fix
    // 3600 marks a second without a fix here, while 900 counts as a valid heading.
    h[100] = 3600;
    std::vector<double> card = v, gps = v;
    double factors[6], dists[5];
    ASSERT_EQ(CalcWaveExponentialEx20(card.data(), 0, factors, dists, int32_t(v.size()), kLimits, 5), 0);
    ASSERT_EQ(CalcWaveExponentialEx20Gps(gps.data(), 0, factors, dists, int32_t(v.size()), kLimits, 5, h.data()), 0);
    EXPECT_NEAR(gps[100], 50.0, 1e-9);
    EXPECT_NEAR(gps[0], 50.0, 1e-9);
    // The variant without headings cannot tell the spike from a real speed, so its average is
    // pulled up there.
    EXPECT_GT(card[100], 52.0);
    // A run without any fix is averaged as it is.
    std::vector<double> nofix(50, 30.0);
    std::vector<int16_t> none(nofix.size(), 3600);
    ASSERT_EQ(CalcWaveExponentialEx20Gps(nofix.data(), 0, factors, dists, int32_t(nofix.size()), kLimits, 5, none.data()), 0);
    EXPECT_NEAR(nofix[10], 30.0, 1e-9);
}

TEST(WaveLib, BlockVariantFillsLossesAndDistances) {
    // Speeds run from 45 to 65, so only the 40-60 and 60-80 bands are filled.
    std::vector<double> v = sawtooth(55, 10, 30, 1800);
    std::vector<int16_t> h(v.size(), 100);
    WaveLossBlock block;
    double second[5];
    ASSERT_EQ(CalcWaveExponentialEx20Gps(v.data(), 0, &block, second, int32_t(v.size()), kLimits, 5, h.data()), 0);
    EXPECT_EQ(block.AvgMileage, -1);   // no second below 20
    EXPECT_EQ(block.EnergyLoss80, -1);
    // A loss is the band's factor multiplied back by its distance. Indices 2 and 3 are the same
    // factor places as in the plain array.
    EXPECT_NEAR(block.EnergyLoss40, block.WaveIndex[2] * block.Dist40, 1e-12);
    EXPECT_NEAR(block.EnergyLoss60, block.WaveIndex[3] * block.Dist60, 1e-12);
    EXPECT_EQ(second[2], block.Dist40);
    EXPECT_EQ(second[3], block.Dist60);
}

TEST(WaveLib, RejectsBadArgumentsWithoutWriting) {
    double v[3] = {10, 20, 30};
    double f[6] = {7, 7, 7, 7, 7, 7}, d[5] = {7, 7, 7, 7, 7};
    const double unordered[4] = {20, 60, 40, 80};
    // Each call breaks one argument: the order of the limits, the count of seconds, the number
    // after the limits, the factor array, the headings. The 7s must survive them all.
    EXPECT_NE(CalcWaveExponentialEx20(v, 0, f, d, 3, unordered, 5), 0);
    EXPECT_NE(CalcWaveExponentialEx20(v, 0, f, d, -1, kLimits, 5), 0);
    EXPECT_NE(CalcWaveExponentialEx20(v, 0, f, d, 3, kLimits, 0), 0);
    EXPECT_NE(CalcWaveExponentialEx20(v, 0, nullptr, d, 3, kLimits, 5), 0);
    EXPECT_NE(CalcWaveExponentialEx20Gps(v, 0, f, d, 3, kLimits, 5, nullptr), 0);
    EXPECT_EQ(v[0], 10);
    EXPECT_EQ(f[0], 7);
    EXPECT_EQ(d[0], 7);
    // An empty trace succeeds with every band invalid.
    EXPECT_EQ(CalcWaveExponentialEx20(v, 0, f, d, 0, kLimits, 5), 0);
    EXPECT_EQ(f[0], -1);
    EXPECT_EQ(d[0], 0);
}

TEST(WaveLib, DdctMatchesDirectTransform) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 120);
    // Covers the smallest length and 1000, which is not a power of two.
    for (int n : {1, 2, 4, 8, 64, 256, 1000}) {
        std::vector<double> x(n);
        for (double& e : x) e = u(rng);
        std::vector<double> a = x;
        ASSERT_EQ(ddct(n, a.data()), 0);
        for (int k = 0; k < n; ++k) {
            double ref = 0;
            for (int j = 0; j < n; ++j) ref += x[j] * std::cos(M_PI * (j + 0.5) * k / n);
            // The tolerance grows with n * 120, the largest size the sum can reach.
            ASSERT_NEAR(a[k], ref, 1e-8 * n * 120) << "n=" << n << " k=" << k;
        }
    }
    double one = 1;
    EXPECT_NE(ddct(0, &one), 0);
    EXPECT_NE(ddct(4, nullptr), 0);
}

TEST(WaveLib, DdctHandlesTheLargestSpectrum) {
    // 131072 is the first power of two that holds the 86400 seconds of a day; the rest stays zero.
    std::vector<double> a(131072, 0.0);
    for (int i = 0; i < 86400; ++i) a[i] = 50;
    ASSERT_EQ(ddct(int32_t(a.size()), a.data()), 0);
    // Coefficient 0 has a cosine of 1 throughout, so it is the plain sum, 4320000.
    EXPECT_NEAR(a[0], 50.0 * 86400, 1e-6);
}
