// Grading of daily report rows: highway question, shares, item scores, totals and letters.
#include "reports/daily/ReportGrading.h"

#include <gtest/gtest.h>

using namespace DailyReport;

namespace {

// The points run from the highest letter down; "D" needs none because it is what remains below the
// last one.
RankPoints Points(float ex, float a, float b, float c) { return RankPoints{ex, a, b, c}; }

TEST(DailyReportGrading, GradeLetters)
{
    // A score equal to a point earns that letter, as 0.6 gives "C" and 0.59 gives "D". The
    // all-zero rows are the exception to a plain >= test: 0.0 must stay "D", while 0.1 gives "EX".
    const struct {
        RankPoints t;
        float score;
        const char* letter;
    } cases[] = {
        {Points(0.9f, 0.8f, 0.7f, 0.6f), 0.85f, "A"},
        {Points(0.9f, 0.8f, 0.7f, 0.6f), 0.6f, "C"},
        {Points(0.9f, 0.8f, 0.7f, 0.6f), 0.59f, "D"},
        {Points(0.9f, 0.8f, 0.7f, 0.6f), 0.95f, "EX"},
        {Points(0, 0, 0, 0), 0.0f, "D"},
        {Points(0, 0, 0, 0), 0.1f, "EX"},
        {Points(0, 0, 0, 0), -0.1f, "D"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetGradeLetter(c.t, c.score), QString::fromLatin1(c.letter)) << c.score;
}

TEST(DailyReportGrading, HighwayRowsNormaliseTheFifteenBins)
{
    std::vector<ReportTrip> rows(4);
    // Rows 1 and 2 differ by one count in bin 8, which puts their shares on either side of one
    // tenth: 0.107 and 0.099. Both arrays get the same counts, so the one that is divided shows
    // which branch ran.
    rows[1].SpeedDistHi = {100, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0};
    rows[1].SpeedDistLo = {100, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0};
    rows[2].SpeedDistHi = {100, 0, 0, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0};
    rows[2].SpeedDistLo = {100, 0, 0, 0, 0, 0, 0, 0, 11, 0, 0};
    rows[3].SpeedDistHi.fill(0.4f);
    rows[3].SpeedDistLo.fill(0.4f);
    ReportTrip totals;
    totals.SpeedDistHi[0] = 5;
    rows[0] = totals;
    CalcGrade(rows, 0, {});
    EXPECT_TRUE(rows[1].IsHighway);   // 12 / 112
    EXPECT_FLOAT_EQ(rows[1].SpeedDistHi[8], 12.0f / 112.0f);
    EXPECT_FLOAT_EQ(rows[1].SpeedDistLo[0], 100.0f);   // the other distribution stays raw
    EXPECT_FALSE(rows[2].IsHighway);  // 11 / 111
    EXPECT_FLOAT_EQ(rows[2].SpeedDistLo[0], 100.0f / 111.0f);
    EXPECT_FLOAT_EQ(rows[2].SpeedDistHi[0], 100.0f);
    EXPECT_FALSE(rows[3].IsHighway);  // fractions below one half round to 0
    // Rounding applies only to the highway question. The division uses the raw values, 0.4 / 4.4 =
    // 1/11; rounded bins would leave a sum of 0.
    EXPECT_FLOAT_EQ(rows[3].SpeedDistLo[0], 1.0f / 11.0f);
    EXPECT_FLOAT_EQ(rows[0].SpeedDistHi[0], 5.0f);   // the totals row is not graded
    // Even the lowest score earns a "D", so an empty letter is what marks a row as ungraded.
    EXPECT_TRUE(rows[0].Scores[SlotTotal].Grade.isEmpty());
}

TEST(DailyReportGrading, ItemScoresAndTotals)
{
    ReportTrip t;
    t.WaveIndex = {3, 2, -1, 4, 10, -1};
    t.Distance = 100;
    t.Acceleration = 3;
    t.Deceleration = 1;
    t.Idling = 5;
    t.SpeedDistLo = {0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // This is a reference into the trip, so the thresholds set below are already in place when
    // CalcItemScores reads them.
    ReportCriterion& c = t.TripCriterion;
    c.WaveValue100 = 1;
    c.WaveValue0 = 5;              // 3 → 0.5
    c.Wave20Value100 = 2;
    c.Wave20Value0 = 4;            // 2 → 1
    c.Wave40Value100 = 0;
    c.Wave40Value0 = 0;            // -1 → 1
    c.Wave80Value0 = 5;            // 10 → 0
    c.AcDeValue100 = 1;
    c.AcDeDistValue100 = 100;      // 0.01 per km
    c.AcDeValue0 = 5;
    c.AcDeDistValue0 = 100;        // 0.05 per km; 0.04 → 0.25
    c.IdlValue100 = 0;
    c.IdlValue0 = 10;              // 5 → 0.5
    c.SpdLo = {0.3f, 0.6f, 0.1f, 0, 0, 0, 0, 0, 0, 0, 0};   // match 0.3 + 0.5
    GradeOptions o;
    o.TensuHaibun01 = 50;
    o.TensuHaibun02 = 50;
    CalcItemScores(t, 0, o);
    // Scores run linearly from 1 at the Value100 threshold to 0 at the Value0 threshold: (5 - 3) /
    // (5 - 1) = 0.5. Values beyond Value0 stop at 0, as the 10 against 5 does for SlotWave80.
    EXPECT_FLOAT_EQ(t.Scores[SlotWave].Score, 0.5f);
    EXPECT_FLOAT_EQ(t.Scores[SlotWave20].Score, 1.0f);
    EXPECT_FLOAT_EQ(t.Scores[SlotWave40].Score, 1.0f);
    EXPECT_FLOAT_EQ(t.Scores[SlotWave80].Score, 0.0f);
    // Both event counts share one rate, (3 + 1) / 100 = 0.04, giving (0.05 - 0.04) / (0.05 - 0.01)
    // = 0.25. The next two slots put each count alone against the same limits.
    EXPECT_FLOAT_EQ(t.Scores[SlotAcDe].Score, 0.25f);
    EXPECT_FLOAT_EQ(t.Scores[SlotAcc].Score, 0.5f);    // 0.03
    EXPECT_FLOAT_EQ(t.Scores[SlotDec].Score, 1.0f);    // 0.01
    EXPECT_FLOAT_EQ(t.Scores[SlotSpdLo].Score, 0.8f);
    EXPECT_FLOAT_EQ(t.Scores[SlotIdl].Score, 0.5f);
    EXPECT_FLOAT_EQ(t.Scores[SlotRevPk].Score, 0.0f);  // only with temporary-stop checking
    EXPECT_FLOAT_EQ(t.Scores[SlotTotal].Score, (0.5f + 0.25f) / 2);

    // CalcItemScores has already filled the total; these calls recompute it from the stored item
    // scores. Here -1 gives the same two-item mean as 0.
    CalcTotalScore(t, -1, o);
    EXPECT_FLOAT_EQ(t.Scores[SlotTotal].Score, 0.375f);
    CalcTotalScore(t, 1, o);   // wave, acde, speed match, idling
    EXPECT_FLOAT_EQ(t.Scores[SlotTotal].Score, (0.5f + 0.25f + 0.8f + 0.5f) / 4);
    // Each variant starts from a fresh copy of the options, so the two flags are never set
    // together. The coach flag brings mode 1 back to the mean of wave and acde; the bike flag only
    // drops idling.
    GradeOptions coach = o;
    coach.DrivingCoachTemplate = true;
    CalcTotalScore(t, 1, coach);
    EXPECT_FLOAT_EQ(t.Scores[SlotTotal].Score, 0.375f);
    GradeOptions bike = o;
    bike.BikeSheetMarker = true;
    CalcTotalScore(t, 1, bike);
    EXPECT_FLOAT_EQ(t.Scores[SlotTotal].Score, (0.5f + 0.25f + 0.8f) / 3);

    // Distance 0: the per-distance slots keep their values, the rest is still computed.
    ReportTrip still;
    still.WaveIndex = {3, -1, -1, -1, -1, -1};
    still.TripCriterion = c;
    CalcItemScores(still, 0, o);
    // With no events, a computed rate of 0 would beat the 0.01 limit and score 1, so 0 shows that
    // the slot was left alone. It still counts in the total: (0.5 + 0) / 2 = 0.25.
    EXPECT_EQ(still.Scores[SlotAcDe].Score, 0.0f);
    EXPECT_EQ(still.Scores[SlotAcc].Score, 0.0f);
    EXPECT_FLOAT_EQ(still.Scores[SlotWave].Score, 0.5f);
    EXPECT_FLOAT_EQ(still.Scores[SlotTotal].Score, 0.25f);
}

TEST(DailyReportGrading, TemporaryStops)
{
    GradeOptions o;
    o.UseTemporarilyStop = true;
    o.StopSheetMarker = true;
    o.Ranks.RevPk = Points(0.9f, 0.8f, 0.7f, 0.6f);
    ReportTrip t;
    t.WaveIndex.fill(-1);
    t.HiFreqOpAcc = 3;
    t.HiFreqOpDec = 1;
    t.TripCriterion.Mil0 = 50;
    t.TripCriterion.Mil100 = 90;
    // Shares above their targets: excess 0.6 × 1 + 0.4 × 1.5 = 1.2 → 0.
    t.SpeedDistLo = {0.6f, 0.4f, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    t.TripCriterion.WeightLo.fill(1);
    t.TripCriterion.WeightLo[1] = 1.5f;
    CalcItemScores(t, 1, o);
    // Letters are derived from the scores, so this has to follow CalcItemScores.
    SetGradeLetters(t, o);
    // Here a higher value is better: 3 of 4 is 75 percent, and (75 - 50) / (90 - 50) = 0.625,
    // which lies between the points 0.6 and 0.7.
    EXPECT_FLOAT_EQ(t.Scores[SlotRevPk].Score, 0.625f);
    EXPECT_EQ(t.Scores[SlotRevPk].Grade, QStringLiteral("C"));
    EXPECT_FLOAT_EQ(t.Scores[SlotSpdLo].Score, 0.0f);
    // Wave 1 (no bands), acde 0, match 0, stops 0.625, idling 0 (thresholds 0, value 0).
    EXPECT_FLOAT_EQ(t.Scores[SlotTotal].Score, (1.0f + 0 + 0 + 0.625f + 0) / 5);

    t.SpeedDistLo = {0.5f, 0.2f, 0, 0, 0, 0, 0, 0, 0, 0, 0};   // excess 0.5 + 0.3 → 0.2
    t.HiFreqOpAcc = 0;
    t.HiFreqOpDec = 0;
    CalcItemScores(t, 1, o);
    // These shares add up to only 0.7 and are used as they stand; scaled to 1 first, the weighted
    // excess would pass 1 and the score would be 0.
    EXPECT_FLOAT_EQ(t.Scores[SlotSpdLo].Score, 0.2f);
    // The slot itself scores full marks without stops, yet must not lift the total: 1.2 / 4 = 0.3,
    // where counting it would give 2.2 / 5 = 0.44.
    EXPECT_FLOAT_EQ(t.Scores[SlotRevPk].Score, 1.0f);
    // No stops: slot 9 stays out of the mean.
    EXPECT_FLOAT_EQ(t.Scores[SlotTotal].Score, (1.0f + 0 + 0.2f + 0) / 4);
}

} // namespace
