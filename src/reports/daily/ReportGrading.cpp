/*
 * Turns each trip's measured values into scores, a total score and grade letters. CalcGrade takes
 * a row through the steps in a fixed order: choose highway or ordinary road, normalise that speed
 * distribution, score the items, combine them into the total, and give the letters last because
 * they are read from the finished scores. The settings arrive in one GradeOptions, which
 * FromProgram collects from the configuration, the report run and the rank thresholds.
 */
#include "reports/daily/ReportGrading.h"

#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "evaluation/EvalScoring.h"
#include "reports/daily/ReportRunState.h"

namespace DailyReport {

GradeOptions GradeOptions::FromProgram()
{
    const GlobalConfig& config = TheConfig();
    const ReportRunState& run = TheReportRun();
    GradeOptions o;
    o.UseTemporarilyStop = config.UseTemporarilyStop;
    o.TensuHaibun01 = config.TensuHaibun01;
    o.TensuHaibun02 = config.TensuHaibun02;
    o.DrivingCoachTemplate = run.DrivingCoachTemplate;
    o.BikeSheetMarker = run.BikeSheetMarker;
    o.StopSheetMarker = run.StopSheetMarker;
    o.Ranks = TheRankThresholds();
    return o;
}

void CalcGrade(std::vector<ReportTrip>& trips, qint32 reportKind, const GradeOptions& options)
{
    // Row 0 is left out; it is the placeholder or the driver total, not a trip.
    for (size_t i = 1; i < trips.size(); ++i) {
        ReportTrip& t = trips[i];
        // The road type is decided before normalising, which rewrites the distribution it is read
        // from. Just the distribution that will be scored is normalised.
        t.IsHighway = IsHighwayTrip(t.SpeedDistHi);
        if (t.IsHighway)
            NormalizeDistribution(t.SpeedDistHi);
        else
            NormalizeDistribution(t.SpeedDistLo);
        CalcItemScores(t, reportKind, options);
        SetGradeLetters(t, options);
    }
}

namespace {

// The smaller of share and target per bin; with temporary-stop checking, 1 minus the weighted
// excess over the targets instead.
template <std::size_t N>
float DistributionMatch(const std::array<float, N>& shares, const std::array<float, N>& targets,
                        const std::array<float, N>& weights, bool temporaryStop)
{
    // Shares 0.5, 0.3, 0.2 against targets 0.4, 0.4, 0.2 match by 0.4 + 0.3 + 0.2 = 0.9.
    double match = 0;
    double excess = 0;
    for (std::size_t k = 0; k < N; ++k) {
        if (shares[k] > targets[k]) {
            match += targets[k];
            // In the same example the first bin is 0.1 over its target; with weight 2 the excess
            // is 0.2 and the score 0.8.
            excess += (double(shares[k]) - double(targets[k])) * double(weights[k]);
        } else {
            match += shares[k];
        }
    }
    if (!temporaryStop)
        return float(match);
    // An excess of 1 or more gives 0, so the score cannot turn negative.
    return excess < 1 ? float(1 - excess) : 0.0f;
}

} // namespace

void CalcItemScores(ReportTrip& t, qint32 reportKind, const GradeOptions& o)
{
    const ReportCriterion& c = t.TripCriterion;
    auto& s = t.Scores;
    // The threshold for full score is passed first and the one for zero second, here and in the
    // calls below.
    s[SlotWave].Score = CalcScoreRatio(float(t.WaveIndex[0]), c.WaveValue100, c.WaveValue0);
    s[SlotWave20].Score = CalcScoreRatio(float(t.WaveIndex[1]), c.Wave20Value100, c.Wave20Value0);
    s[SlotWave40].Score = CalcScoreRatio(float(t.WaveIndex[2]), c.Wave40Value100, c.Wave40Value0);
    s[SlotWave60].Score = CalcScoreRatio(float(t.WaveIndex[3]), c.Wave60Value100, c.Wave60Value0);
    s[SlotWave80].Score = CalcScoreRatio(float(t.WaveIndex[4]), c.Wave80Value100, c.Wave80Value0);
    // Without distance there is no rate to compare, and the three acceleration scores keep the
    // values they had.
    if (t.Distance > 0) {
        // The thresholds become counts per distance like the trip's own: 5 over 100 is 0.05, while
        // a trip with 3 + 3 over 60 has 0.1.
        const float good = SafeDivide(c.AcDeValue100, c.AcDeDistValue100);
        const float bad = SafeDivide(c.AcDeValue0, c.AcDeDistValue0);
        const double distance = t.Distance;
        s[SlotAcDe].Score = CalcScoreRatio(float((double(t.Acceleration) + double(t.Deceleration)) / distance), good, bad);
        s[SlotAcc].Score = CalcScoreRatio(float(double(t.Acceleration) / distance), good, bad);
        s[SlotDec].Score = CalcScoreRatio(float(double(t.Deceleration) / distance), good, bad);
    }
    s[SlotSpdLo].Score = t.IsHighway ? DistributionMatch(t.SpeedDistHi, c.SpdHi, c.WeightHi, o.UseTemporarilyStop)
                                     : DistributionMatch(t.SpeedDistLo, c.SpdLo, c.WeightLo, o.UseTemporarilyStop);
    s[SlotIdl].Score = CalcScoreRatio(t.Idling, c.IdlValue100, c.IdlValue0);
    if (o.UseTemporarilyStop) {
        const qint32 n = t.HiFreqOpAcc + t.HiFreqOpDec;
        if (n != 0) {
            // A percentage: 3 accepted out of 4 gives 75. Mil0 stands where the other calls pass
            // the full-score threshold, so the ratio comes out reversed and is subtracted from 1.
            const float okShare = float(t.HiFreqOpAcc) / float(n) * 100.0f;
            s[SlotRevPk].Score = 1.0f - CalcScoreRatio(okShare, c.Mil0, c.Mil100);
        } else {
            // With nothing to judge the item gets full score; CalcTotalScore leaves it out of the
            // mean in that case.
            s[SlotRevPk].Score = 1.0f;
        }
    }
    CalcTotalScore(t, reportKind, o);
}

void CalcTotalScore(ReportTrip& t, qint32 reportKind, const GradeOptions& o)
{
    auto& s = t.Scores;
    // Kind 0 weights the two main items in percent. With 60 for the wave and 40 for acceleration,
    // scores 0.8 and 0.5 give (20 + 48) / 100 = 0.68.
    if (reportKind == 0) {
        s[SlotTotal].Score = (s[SlotAcDe].Score * float(o.TensuHaibun02) + s[SlotWave].Score * float(o.TensuHaibun01)) / 100.0f;
        return;
    }
    // Negative kinds take the plain mean of the two items and ignore the options.
    if (reportKind < 0) {
        s[SlotTotal].Score = (s[SlotWave].Score + s[SlotAcDe].Score) / 2.0f;
        return;
    }
    float sum = s[SlotWave].Score + s[SlotAcDe].Score;
    // Each optional item raises sum and count together, so the result stays a mean. Scores 0.8,
    // 0.6, 0.7 and 0.9 give 3.0 / 4 = 0.75.
    int count = 2;
    if (!o.DrivingCoachTemplate) {
        sum += s[SlotSpdLo].Score;
        ++count;
    }
    if (o.UseTemporarilyStop && o.StopSheetMarker && t.HiFreqOpAcc + t.HiFreqOpDec != 0) {
        sum += s[SlotRevPk].Score;
        ++count;
    }
    // A nonzero IdlCut in the trip's criterion takes idling out of the total, though its own score
    // remains.
    if (!o.BikeSheetMarker && !o.DrivingCoachTemplate && t.TripCriterion.IdlCut == 0) {
        sum += s[SlotIdl].Score;
        ++count;
    }
    s[SlotTotal].Score = sum / float(count);
}

QString GetGradeLetter(const RankPoints& thresholds, float score)
{
    return GetGradeText(thresholds, score);
}

void SetGradeLetters(ReportTrip& t, const GradeOptions& o)
{
    // For these items the slot number is also the index of their thresholds; the reverse-peak item
    // and the total have rank indices of their own.
    for (int slot : {SlotWave, SlotWave20, SlotWave40, SlotWave60, SlotWave80, SlotAcDe, SlotSpdLo, SlotIdl})
        t.Scores[size_t(slot)].Grade = GetGradeLetter(o.Ranks.Item(slot), t.Scores[size_t(slot)].Score);
    if (o.UseTemporarilyStop)
        t.Scores[SlotRevPk].Grade = GetGradeLetter(o.Ranks.Item(RankRevPk), t.Scores[SlotRevPk].Score);
    t.Scores[SlotTotal].Grade = GetGradeLetter(o.Ranks.Item(RankTotal), t.Scores[SlotTotal].Score);
}

} // namespace DailyReport
