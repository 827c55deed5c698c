#pragma once
// Plain scoring functions of the driving evaluation, shared with the wave ranking and the
// daily report. No state; single-precision arithmetic as the stored figures use.
#include "core/RankThreshold.h"

#include <QString>
#include <array>

// Score of a value for which smaller is better: 1 below good (the full-marks threshold),
// 0 above bad (the no-marks threshold), linear between; 0 when the thresholds are equal.
float CalcScoreRatio(float value, float good, float bad);

// A trip is a highway trip when at least a tenth of its 15 speed bins (rounded to whole
// numbers, halves to even) lies above 80 km/h (bins 8 to 14).
bool IsHighwayTrip(const float* cruisingHigh, int count = 15);
inline bool IsHighwayTrip(const std::array<float, 15>& cruisingHigh) { return IsHighwayTrip(cruisingHigh.data(), 15); }

// Scales the bins to shares of their sum; a distribution summing to 0 becomes all 0.
void NormalizeDistribution(float* bins, int count);
template <std::size_t N> void NormalizeDistribution(std::array<float, N>& bins) { NormalizeDistribution(bins.data(), static_cast<int>(N)); }

// Grade of a score against four thresholds: "D"/0 for a score of 0, then "EX"/4, "A"/3,
// "B"/2, "C"/1 from the highest threshold reached, else "D"/0.
QString GetGradeText(float ex, float a, float b, float c, float score, qint32* grade = nullptr);
inline QString GetGradeText(const RankPoints& t, float score, qint32* grade = nullptr) { return GetGradeText(t.Ex, t.A, t.B, t.C, score, grade); }

// The speed bands of a stored trip, corrected as the evaluation reads them: a band counts when
// its distance is above 0 and its energy loss not negative; otherwise the 20 km/h band reads
// loss -1 and distance 0, the 40, 60 and 80 km/h bands 0 and 0. The sums hold the valid bands.
struct WaveBands {
    std::array<float, 4> EnergyLoss{};   // 20, 40, 60, 80 km/h
    std::array<float, 4> Dist{};
    float EnergyLossSum = 0;
    float DistSum = 0;
};
WaveBands CorrectWaveBands(const std::array<float, 4>& energyLoss, const std::array<float, 4>& dist);

// The cause shown when a trip's evaluation template is not among the criteria read.
QString MissingTemplateText(qint32 tripId, const QString& templateName);
