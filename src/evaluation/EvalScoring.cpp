/*
 * Turns a trip's measured figures into ratios, shares, grades and corrected speed bands. The
 * functions do not call each other, but order matters for the speed bins. IsHighwayTrip needs them
 * unscaled, because NormalizeDistribution overwrites them with shares, and a share below a half
 * rounds to 0.
 */
#include "evaluation/EvalScoring.h"

#include "core/ValueConverters.h"

float CalcScoreRatio(float value, float good, float bad)
{
    if (value < good)
        return 1.0f;
    if (value > bad)
        return 0.0f;
    // Here good <= value <= bad, so the span is not negative and only equal thresholds need the
    // guard. With good 10 and bad 20, a value of 15 scores 0.5.
    const float span = bad - good;
    if (span == 0.0f)
        return 0.0f;
    return 1.0f - (value - good) / span;
}

bool IsHighwayTrip(const float* cruisingHigh, int count)
{
    float total = 0;
    float over = 0;
    for (int i = 0; i < count; ++i) {
        const float v = static_cast<float>(RoundHalfEven(cruisingHigh[i]));   // halves to even
        total += v;
        if (i >= 8)
            over += v;
    }
    if (total <= 0)
        return false;
    return over / total >= 0.1f;
}

void NormalizeDistribution(float* bins, int count)
{
    float sum = 0;
    for (int i = 0; i < count; ++i)
        sum += bins[i];
    for (int i = 0; i < count; ++i)
        bins[i] = SafeDivide(bins[i], sum);
}

QString GetGradeText(float ex, float a, float b, float c, float score, qint32* grade)
{
    struct Step {
        float threshold;
        const char* text;
        qint32 grade;
    };
    qint32 g = 0;
    QString text = QStringLiteral("D");
    if (score != 0) {
        const Step steps[] = {{ex, "EX", 4}, {a, "A", 3}, {b, "B", 2}, {c, "C", 1}};
        // The first threshold reached wins, so ex, a, b and c must descend. With 90, 70, 50 and
        // 30, a score of 75 fails EX and stops at A.
        for (const Step& s : steps) {
            if (score >= s.threshold) {
                g = s.grade;
                text = QString::fromLatin1(s.text);
                break;
            }
        }
    }
    if (grade)
        *grade = g;
    return text;
}

WaveBands CorrectWaveBands(const std::array<float, 4>& energyLoss, const std::array<float, 4>& dist)
{
    WaveBands b;
    for (int i = 0; i < 4; ++i) {
        if (dist[i] > 0 && energyLoss[i] >= 0) {
            b.EnergyLoss[i] = energyLoss[i];
            b.Dist[i] = dist[i];
            b.EnergyLossSum += energyLoss[i];
            b.DistSum += dist[i];
        } else {
            // The mark stays out of EnergyLossSum, which adds valid bands only.
            b.EnergyLoss[i] = i == 0 ? -1.0f : 0.0f;   // the import's mark of an invalid 20 km/h band
            b.Dist[i] = 0;
        }
    }
    return b;
}

QString MissingTemplateText(qint32 tripId, const QString& templateName)
{
    return QStringLiteral("運行ID %1: 評価基準テンプレート「%2」が見つかりません。")
        .arg(tripId)
        .arg(templateName.isEmpty() ? QStringLiteral("(なし)") : templateName);
}
