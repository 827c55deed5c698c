#pragma once
// Grading of the daily report's rows against the criteria stored with each trip: twelve item
// scores (0 worst .. 1 best), the total, and the grade letters from the program's thresholds.
// The scoring rules are the evaluation's (CalcScoreRatio, IsHighwayTrip, NormalizeDistribution,
// GetGradeText).
#include "core/RankThreshold.h"
#include "reports/daily/ReportTrip.h"

#include <vector>

namespace DailyReport {

// Score slots of ReportTrip::Scores.
enum ReportScoreSlot {
    SlotWave80 = 0,
    SlotWave60 = 1,
    SlotWave40 = 2,
    SlotWave20 = 3,
    SlotWave = 4,
    SlotAcDe = 5,
    SlotSpdLo = 6,
    SlotIdl = 7,
    SlotTotal = 8,
    SlotRevPk = 9,
    SlotAcc = 10,   // no grade
    SlotDec = 11,   // no grade
};

struct GradeOptions {
    bool UseTemporarilyStop = false;
    qint32 TensuHaibun01 = 0;   // weight of the wave score, percent
    qint32 TensuHaibun02 = 0;   // weight of the acceleration/deceleration score, percent
    bool DrivingCoachTemplate = false;
    bool BikeSheetMarker = false;
    bool StopSheetMarker = false;
    RankThresholdTable Ranks;
    static GradeOptions FromProgram();
};

// Grades rows 1.. (row 0, the totals row, is left alone). Each row once: one of its speed
// distributions becomes shares (SpeedDistHi on highway rows, SpeedDistLo on the others).
void CalcGrade(std::vector<ReportTrip>& trips, qint32 reportKind, const GradeOptions& options = GradeOptions::FromProgram());

// Slots 0..7, 9, 10, 11, then the total.
void CalcItemScores(ReportTrip& trip, qint32 reportKind, const GradeOptions& options);
// Slot 8: kind 0 the weighted total, below 0 the mean of wave and acceleration scores, 1 or
// more the mean of the items that apply.
void CalcTotalScore(ReportTrip& trip, qint32 reportKind, const GradeOptions& options);
// Grades of slots 0..8, and 9 with temporary-stop checking.
void SetGradeLetters(ReportTrip& trip, const GradeOptions& options);
// "EX", "A", "B", "C" or "D"; a score of exactly 0 is always "D".
QString GetGradeLetter(const RankPoints& thresholds, float score);

} // namespace DailyReport
