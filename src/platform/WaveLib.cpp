/*
 * Smooths a speed trace into its ideal speed, sums the loss and distance of each speed band, and
 * offers a cosine transform through FFTW. The public wave calls check their own extra arguments
 * and then share one calculation, which splits the trace at standstills and handles each moving
 * run with a forward and a backward pass. The block variant calls the GPS variant and rearranges
 * its results. The calls share no data except a smoothing constant computed once and the lock
 * around FFTW's planner.
 */
#include "platform/WaveLib.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The smoothing factor per second of the ideal speed's weights r^|k|.
double decay() {
    static const double r = std::exp(-1.0 / kIdealTimeConstant);
    return r;
}

// A logger second whose heading is a fix of its own (0..3599) or a start-ramp entry (9999).
inline bool hasFix(int16_t heading) { return (heading >= 0 && heading < 3600) || heading == 9999; }

// Requires finite, strictly ascending limits, so that a speed falls into exactly one band. With a
// single band there are no limits and the check passes.
bool validLimits(const double* limits, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        if (!std::isfinite(limits[i])) return false;
        if (i > 0 && !(limits[i] > limits[i - 1])) return false;
    }
    return true;
}

inline int32_t bandOf(double v, const double* limits, int32_t nLimits) {
    // A speed equal to a limit belongs to the band above it: with limits 20, 40, 60, 80 a speed of
    // 20 lands in band 1 and 85 in band 4.
    int32_t b = 0;
    while (b < nLimits && v >= limits[b]) ++b;
    return b;
}

// The common body of both variants; headings may be null (card data).
int32_t calcWave(double* speeds, double* factors, double* bandDistances, int32_t count,
                 const double* limits, int32_t bands, const int16_t* headings) {
    // Null speeds are accepted for an empty trace, which then yields distances of 0 and factors of
    // -1.
    if (!speeds && count > 0) return kWaveBadArgument;
    if (!factors || !bandDistances || !limits || count < 0) return kWaveBadArgument;
    if (bands < 1 || bands > kMaxWaveBands) return kWaveBadArgument;
    const int32_t nLimits = bands - 1;
    if (!validLimits(limits, nLimits)) return kWaveBadArgument;

    // Forward sums of the weighted speeds and of the weights.
    std::vector<double> work;
    try {
        // The count is widened before doubling, so the product cannot overflow 32 bits.
        work.resize(2 * size_t(count));
    } catch (const std::bad_alloc&) {
        return kWaveNoMemory;
    }
    double* forward = work.data();
    double* forwardWeight = work.data() + count;

    std::array<double, kMaxWaveBands> loss{};
    std::array<double, kMaxWaveBands> speedSum{};
    std::array<int64_t, kMaxWaveBands> seconds{};

    const double r = decay();
    int32_t i = 0;
    while (i < count) {
        // Written as a negated comparison so that NaN and negative speeds also count as standstill
        // and cannot enter the sums.
        if (!(speeds[i] > 0.0)) {
            speeds[i] = 0.0;   // standstill: no ideal speed, no distance, no loss
            ++i;
            continue;
        }
        int32_t end = i;
        while (end + 1 < count && speeds[end + 1] > 0.0) ++end;
        // Logger seconds without a fix of their own take no part in the mean (they get the mean of
        // the fixes around them), unless the whole run lacks fixes.
        bool weighted = false;
        if (headings)
            for (int32_t j = i; j <= end && !weighted; ++j) weighted = hasFix(headings[j]);
        // The headings are read here only when the run is weighted, which cannot happen without
        // headings, so a null pointer is never followed.
        auto weightOf = [&](int32_t j) { return !weighted || hasFix(headings[j]) ? 1.0 : 0.0; };
        double f = 0.0, fw = 0.0;
        for (int32_t j = i; j <= end; ++j) {
            const double m = weightOf(j);
            // Multiplying the old sum by r ages all earlier seconds by one step, so forward[j]
            // holds the run's speeds up to j with weights 1, r, r^2 and so on going back.
            f = m * speeds[j] + r * f;
            fw = m + r * fw;
            forward[j] = f;
            forwardWeight[j] = fw;
        }
        // Backward sums, the normalised mean, and the loss of each second, in one pass.
        double b = 0.0, bw = 0.0;
        // Each speed is read before its slot is overwritten with the ideal speed. That is possible
        // because the forward sums no longer need the recorded values.
        for (int32_t j = end; j >= i; --j) {
            const double v = speeds[j];
            const double m = weightOf(j);
            b = m * v + r * b;
            bw = m + r * bw;
            // Second j is in both the forward and the backward sum, so its share is taken off
            // once. For a run of 10 and 20 km/h with r about 0.905, the second at 20 gets (29.05 +
            // 20 - 20) / 1.905 = 15.25 and the one at 10 gets 14.75.
            const double w = forwardWeight[j] + bw - m;
            // Thousands of seconds away from the nearest fix the weights shrink towards zero; the
            // recorded speed is then kept instead of dividing by almost nothing.
            const double ideal = w > 1e-200 ? (forward[j] + b - m * v) / w : v;
            const int32_t band = bandOf(v, limits, nLimits);
            speedSum[band] += v;
            ++seconds[band];
            // A second with a heading out of range still adds to its band's distance; just its
            // loss is left out.
            const bool counts = !headings || (headings[j] >= 0 && headings[j] <= 9999);
            const double d = std::fabs(v - ideal);
            if (counts && d > 1.0) loss[band] += d - 0.5;
            speeds[j] = ideal;
        }
        i = end + 1;
    }

    double lossAll = 0.0, distAll = 0.0;
    for (int32_t band = 0; band < bands; ++band) {
        // Speeds in km/h, one per second, add up to km after division by 3600.
        const double dist = speedSum[band] / 3600.0;
        bandDistances[band] = dist;
        double factor = -1.0;
        if (dist > 0.0) {
            factor = loss[band] * 1000.0 / 3600.0 / dist;
            if (band > 0) {
                lossAll += loss[band] * 1000.0 / 3600.0;
                distAll += dist;
            }
        }
        // Band 0 sits at the last index, the bands above the first limit at 1 .. bands - 1.
        factors[band == 0 ? bands : band] = factor;
    }
    factors[0] = distAll > 0.0 ? lossAll / distAll : -1.0;
    return 0;
}

std::mutex& plannerMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

int32_t CalcWaveExponentialEx20(double* speeds, double /*distance*/, double* waveIndexes,
                                double* bandDistances, int32_t count, const double* bandLimits,
                                int32_t lastWaveIndex) {
    return calcWave(speeds, waveIndexes, bandDistances, count, bandLimits, lastWaveIndex, nullptr);
}

int32_t CalcWaveExponentialEx20Gps(double* speeds, double /*distance*/, double* waveIndexes,
                                   double* bandDistances, int32_t count, const double* bandLimits,
                                   int32_t lastWaveIndex, const int16_t* headings) {
    // The shared calculation reads null headings as a trace without GPS, so this variant has to
    // reject them itself.
    if (!headings && count > 0) return kWaveBadArgument;
    return calcWave(speeds, waveIndexes, bandDistances, count, bandLimits, lastWaveIndex, headings);
}

int32_t CalcWaveExponentialEx20Gps(double* speeds, double distance, WaveLossBlock* block,
                                   double* bandDistances, int32_t count, const double* bandLimits,
                                   int32_t lastWaveIndex, const int16_t* headings) {
    // The local arrays below are sized for five bands, hence the fixed count. Results go to them
    // first, so a failed call leaves the block and bandDistances untouched.
    if (!block || !bandDistances || lastWaveIndex != 5) return kWaveBadArgument;
    double factors[6];
    double dists[5];
    const int32_t rc = CalcWaveExponentialEx20Gps(speeds, distance, factors, dists, count,
                                                  bandLimits, lastWaveIndex, headings);
    if (rc != 0) return rc;
    auto lossOf = [](double factor, double dist) { return factor >= 0.0 && dist > 0.0 ? factor * dist : -1.0; };
    for (int k = 0; k < 6; ++k) block->WaveIndex[k] = factors[k];
    // The factor of band 0 sits at index 5 but its distance at index 0; the other bands use the
    // same index for both.
    block->AvgMileage = lossOf(factors[5], dists[0]);
    block->EnergyLoss20 = lossOf(factors[1], dists[1]);
    block->EnergyLoss40 = lossOf(factors[2], dists[2]);
    block->EnergyLoss60 = lossOf(factors[3], dists[3]);
    block->EnergyLoss80 = lossOf(factors[4], dists[4]);
    block->Dist0 = dists[0];
    block->Dist20 = dists[1];
    block->Dist40 = dists[2];
    block->Dist60 = dists[3];
    block->Dist80 = dists[4];
    for (int k = 0; k < 5; ++k) bandDistances[k] = dists[k];
    return 0;
}

void DropStartRampFromBands(double* bandDistances, int32_t firstSpeed, const double* bandLimits,
                            int32_t lastWaveIndex) {
    if (!bandDistances || !bandLimits || lastWaveIndex < 1) return;
    // Speed 0 adds no distance, so the loop starts at 1. With firstSpeed 30 and a first limit of
    // 20, band 0 loses (1 + ... + 19) / 3600 = 0.053 km and band 1 loses (20 + ... + 29) / 3600 =
    // 0.068 km.
    for (int32_t v = 1; v < firstSpeed; ++v) {
        int32_t band = 0;
        while (band < lastWaveIndex - 1 && v >= bandLimits[band]) ++band;
        bandDistances[band] = std::max(bandDistances[band] - v / 3600.0, 0.0);
    }
}

int32_t ddct(int32_t n, double* a) {
    if (n < 1 || !a) return kWaveBadArgument;
    fftw_plan plan;
    {
        // FFTW's planner is not re-entrant; execution is.
        std::lock_guard<std::mutex> lock(plannerMutex());
        // FFTW_ESTIMATE plans without touching the array. This matters because a already holds the
        // input; a measuring planner would overwrite it.
        plan = fftw_plan_r2r_1d(n, a, a, FFTW_REDFT10, FFTW_ESTIMATE);
    }
    if (!plan) return kWaveBadArgument;
    // Runs outside the lock, so several threads can transform their own arrays at the same time.
    fftw_execute(plan);
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        fftw_destroy_plan(plan);
    }
    // FFTW's REDFT10 is twice the sum of the classic convention.
    for (int32_t k = 0; k < n; ++k) a[k] *= 0.5;
    return 0;
}
