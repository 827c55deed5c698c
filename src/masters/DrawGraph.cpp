/*
 * Converts between shares of 0 to 1 and canvas heights, where a larger share has a smaller y, and
 * builds the curve samples, the statistics text and the held point's percentage.
 */
#include "masters/DrawGraph.h"

#include "core/ValueConverters.h"

#include <cmath>

using namespace DrawGraph;

int ValueToY(double value)
{
    // NaN and both infinities go to the zero line, so even plus infinity is not drawn at the top.
    if (!std::isfinite(value) || value < 0)
        return kBottom;
    if (value > 1)
        return kTop;
    // Single precision as the values are held.
    const float y = float(kBottom) - float(kSpan) * float(value);
    return int(RoundHalfEven(y));
}

float YToValue(double y)
{
    // Nothing is clamped here: a y outside 480 to 3980 gives a share outside 0 to 1, so the caller
    // limits y first.
    const float v = (float(kBottom) - float(y)) / float(kSpan);
    return std::isfinite(v) ? v : 0.0f;
}

QVector<QPoint> SmoothCurveSamples(const QVector<float>& values)
{
    QVector<QPoint> samples;
    const int count = int(values.size());
    if (count == 0)
        return samples;
    auto at = [&](int i) { return double(values[qBound(0, i, count - 1)]); };
    if (count == 1) {
        samples << QPoint(kLeft, ValueToY(at(0)));
        return samples;
    }
    samples.reserve((count - 1) * 11);
    for (int j = 0; j < count - 1; ++j) {
        const double a = at(j - 1), b = at(j), c = at(j + 1), d = at(j + 2);
        // t grows by 0.1 while it does not pass 1.05: 11 samples, the last just below 1.
        for (double t = 0; t <= 1.05; t += 0.1) {
            // The four weights are 0, 1, 0, 0 at t = 0 and 0, 0, 1, 0 at t = 1, so the curve
            // passes through the points.
            const double v = a * (-t * (t - 1) * (t - 2) / 6) + b * ((t + 1) * (t - 1) * (t - 2) / 2)
                + c * (-(t + 1) * t * (t - 2) / 2) + d * ((t + 1) * t * (t - 1) / 6);
            const int x = int(RoundHalfEven(kLeft + kBinWidth * (j + t)));
            samples << QPoint(x, ValueToY(v));
        }
    }
    return samples;
}

QString FormatDistStats(const QVector<float>& values)
{
    float total = 0, weighted = 0;
    for (int i = 0; i < values.size(); ++i) {
        total += values[i];
        // Each bin counts at its middle, the open last one too. Shares of 0.5 in bins 0 and 1 give
        // mean 10 and deviation 5.
        weighted += values[i] * float(10 * i + 5);
    }
    const float mean = total != 0 ? weighted / total : 0.0f;
    float spread = 0;
    for (int i = 0; i < values.size(); ++i) {
        const float d = float(10 * i + 5) - mean;
        spread += values[i] * d * d;
    }
    const float quotient = total != 0 ? spread / total : 0.0f;
    const float deviation = quotient > 0 ? std::sqrt(quotient) : 0.0f;
    return QStringLiteral("平均値：") + FormatFixed(mean, 1) + QStringLiteral("　標準偏差：") + FormatFixed(deviation, 1);
}

QString PercentText(int centreY)
{
    // A centre at 2230 gives 1750 / 3500, shown as 50.0%.
    const double share = double(kBottom - centreY) / double(kSpan);
    return FormatFixed(share * 100.0, 1) + QLatin1Char('%');
}
