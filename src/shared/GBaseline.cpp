#include "shared/GBaseline.h"

#include <algorithm>
#include <array>
#include <cmath>

void CalcGBaseline(const std::vector<int16_t>& raw, std::vector<float>& baseline,
                   const std::vector<uint8_t>& speeds, int axis)
{
    const int n = int(std::min(raw.size(), baseline.size())) - 1;
    if (n < 1)
        return;
    baseline[0] = 0;
    if (axis == 2) {
        const int lastSpeed = int(speeds.size()) - 1;
        float held = 0;
        for (int i = 1; i <= n; ++i) {
            if (i == 1 || (i <= lastSpeed && speeds[size_t(i)] > 0))
                held = raw[size_t(i)];
            else if (i > lastSpeed)
                break;
            baseline[size_t(i)] = held;
        }
        return;
    }
    // The contribution of a lag is the raw value, or the previous baseline when that sample is
    // an outlier of short standing. Whether a sample is such an outlier depends only on the
    // sample, so it is decided once, when its baseline is known, and the 30-sample window is
    // kept as a running sum of the raw values taken plus a count of the outliers in it. All
    // terms are exact in double precision, so the result is that of summing the 30 terms.
    const int16_t* r = raw.data();
    float* b = baseline.data();
    std::array<uint8_t, 32> outlier{};
    // Whether each of the last 10 samples was within 5 of its baseline, and how many were;
    // index 0 (raw and baseline 0) is.
    std::array<uint8_t, 16> near{};
    near[0] = 1;
    int nearInWindow = 1;
    double rawSum = 0;
    int outliers = 0;
    for (int i = 1; i <= n; ++i) {
        b[i] = i <= 30 ? 600.0f : float((rawSum + outliers * double(b[i - 1])) / 30);
        // A deviation that began within the last 10 samples is an outlier; a longer one is
        // accepted into the baseline.
        const bool isNear = std::fabs(b[i] - float(r[i])) <= 5;
        const bool isOutlier = !isNear && nearInWindow > 0;
        near[size_t(i % 16)] = isNear;
        nearInWindow += isNear;
        if (i >= 10)
            nearInWindow -= near[size_t((i - 10) % 16)];
        outlier[size_t(i % 32)] = isOutlier;
        if (isOutlier)
            ++outliers;
        else
            rawSum += r[i];
        const int leaving = i - 30;
        if (leaving >= 1) {
            if (outlier[size_t(leaving % 32)])
                --outliers;
            else
                rawSum -= r[leaving];
        }
    }
}
