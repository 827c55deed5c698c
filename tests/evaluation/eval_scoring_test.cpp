// The evaluation's scoring pieces without a database: the score ratio, the highway test,
// distribution scores, item scores, totals, templates and the aggregate's records.
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "evaluation/EvalEngine.h"
#include "evaluation/EvalScoring.h"

#include <gtest/gtest.h>

namespace {

TEST(EvalScoring, CalcScoreRatio)
{
    // Between the limits the score is (bad - value) / (bad - good), so 3 with limits 2 and 6 gives
    // 3/4. Outside them it stays at 1 or 0. With equal or reversed limits there is no slope: a
    // value below good scores 1 and one at or above it 0, which also avoids a division by zero.
    const struct {
        float value, good, bad, expected;
    } cases[] = {
        {1, 2, 6, 1}, {2, 2, 6, 1}, {3, 2, 6, 0.75f}, {6, 2, 6, 0}, {7, 2, 6, 0},
        {4, 4, 4, 0}, {3, 4, 4, 1},
        {5, 6, 2, 1}, {6, 6, 2, 0},   // bad below good: at or above good scores 0
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CalcScoreRatio(c.value, c.good, c.bad), c.expected) << c.value << " " << c.good << " " << c.bad;
}

TEST(EvalScoring, HighwayTestRoundsBinsHalfToEven)
{
    std::array<float, 15> bins{0, 0, 10, 30, 30, 10, 5, 5, 10, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(IsHighwayTrip(bins));   // exactly a tenth
    // The total drops to 99 and the share of the upper bins to 9/99, or 0.091, just under a tenth.
    bins[8] = 9;
    EXPECT_FALSE(IsHighwayTrip(bins));
    bins[8] = 9.5f;                      // rounds to 10: total 100, share 0.1
    EXPECT_TRUE(IsHighwayTrip(bins));
    bins[8] = 10.5f;                     // rounds to 10 as well
    EXPECT_TRUE(IsHighwayTrip(bins));
    // Without any readings the total is 0. The trip then counts as not on the highway.
    EXPECT_FALSE(IsHighwayTrip(std::array<float, 15>{}));
}

TEST(EvalScoring, GradeTextsAndWaveBands)
{
    qint32 g = -1;
    // With all limits at 0 a positive score reaches the top grade, but a score of 0 must still
    // give D although it equals the limit.
    EXPECT_EQ(GetGradeText(0, 0, 0, 0, 0.42f, &g), QStringLiteral("EX"));
    EXPECT_EQ(g, 4);
    EXPECT_EQ(GetGradeText(0, 0, 0, 0, 0.0f, &g), QStringLiteral("D"));
    EXPECT_EQ(g, 0);
    const struct {
        float score;
        const char* text;
        qint32 grade;
    } cases[] = {{0.95f, "EX", 4}, {0.9f, "EX", 4}, {0.85f, "A", 3}, {0.7f, "B", 2}, {0.6f, "C", 1}, {0.59f, "D", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetGradeText(0.9f, 0.8f, 0.7f, 0.6f, c.score, &g), QString::fromLatin1(c.text)) << c.score;
        EXPECT_EQ(g, c.grade);
    }

    // One band per case: no distance in the first band gives -1, no distance in a later one gives
    // 0, the third is valid, and a negative loss clears its distance too. So the sums hold the
    // third band alone, 2 over 4.
    const WaveBands b = CorrectWaveBands({5, 5, 2, -1}, {0, 0, 4, 3});
    EXPECT_EQ(b.EnergyLoss, (std::array<float, 4>{-1, 0, 2, 0}));
    EXPECT_EQ(b.Dist, (std::array<float, 4>{0, 0, 4, 0}));
    EXPECT_FLOAT_EQ(b.EnergyLossSum, 2);
    EXPECT_FLOAT_EQ(b.DistSum, 4);
}

// A trip entirely on ordinary roads: LowDist equals the distance. Tests that need a highway part
// set HighDist themselves.
EvalTripRecord Trip(float distance)
{
    EvalTripRecord t;
    t.ID = 1;
    t.MaxRev = 1;
    t.Distance = distance;
    t.LowDist = distance;
    return t;
}

TEST(EvalScoring, DistributionScores)
{
    EvaluationContext ctx;
    EvalAggregate a;
    EvalTripRecord t = Trip(10);
    // Equal distributions summing to 1: overlap 1, the full weight distance.
    t.CruisingLow = {0.5f, 0.5f};
    a.Templates[0].SpdLo = {0.5f, 0.5f};
    t.PeakOfRev = {0.25f, 0.75f};
    // The overlap is min(0.25, 0.5) + min(0.75, 0.5), or 0.75; times the distance of 10 this gives
    // the 7.5 expected below.
    a.Templates[0].RevPk = {0.5f, 0.5f};
    CalcDistScore(ctx, t, a, 0);
    EXPECT_FLOAT_EQ(a.item(EvalItem::SpeedGeneral).DayNum, 10);
    EXPECT_FLOAT_EQ(a.item(EvalItem::SpeedGeneral).PeriodNum, 10);
    EXPECT_FLOAT_EQ(a.item(EvalItem::RevPeak).DayNum, 7.5f);

    // Temporary-stop mode: the weighted excess over the template.
    ctx.UseTemporarilyStop = true;
    ctx.EvalMonCalc = true;   // daily mean: the period numerators get nothing here
    const struct {
        float excess, expected;
    } cases[] = {{0.25f, 0.75f}, {1.2f, 0.0f}, {0.0f, 1.0f}};
    for (const auto& c : cases) {
        EvalAggregate s;
        s.Templates[0].SpdLo = {0.5f, 0.5f};
        s.Templates[0].SpdLoWeight.fill(1.0f);
        s.Templates[0].SpdLoWeight[0] = 2.0f;
        s.Templates[0].SpdHi = {0.2f};
        s.Templates[0].SpdHiWeight.fill(1.0f);
        EvalTripRecord u = Trip(4);
        u.HighDist = 2;
        // Half of the excess lies in bin 0 with weight 2, so it counts in full; bin 1 falls below
        // its template share and adds nothing. The score is 1 minus the excess and not less than
        // 0: 0.25 gives 0.75 and 1.2 gives 0.
        u.CruisingLow = {0.5f + c.excess / 2, 0.5f - c.excess / 2};   // bin 0 weighs 2
        u.CruisingHigh = {0.2f + c.excess};
        CalcDistScore(ctx, u, s, 0);
        // The numerators are scores times distance, 4 km for the general and 2 km for the highway
        // item. A tolerance is used because the shares are built by float sums that need not come
        // out exact.
        EXPECT_NEAR(s.item(EvalItem::SpeedGeneral).DayNum, c.expected * 4, 1e-5) << c.excess;
        EXPECT_NEAR(s.item(EvalItem::SpeedHighway).DayNum, c.expected * 2, 1e-5) << c.excess;
        EXPECT_FLOAT_EQ(s.item(EvalItem::SpeedGeneral).PeriodNum, 0);
    }
}

TEST(EvalScoring, CalcGradeMovesHighwayDistance)
{
    EvaluationContext ctx;
    EvalTripRecord t = Trip(50);
    t.LowDist = 40;
    // The bins add up to 100 with a tenth in the upper range, so this is just a highway trip.
    // CalcGrade then moves the 40 km of LowDist to HighDist and turns the bins into shares, 30
    // becoming 0.3.
    t.CruisingHigh = {0, 0, 10, 30, 30, 10, 5, 5, 10, 0, 0, 0, 0, 0, 0};
    CalcGrade(ctx, t);
    EXPECT_FLOAT_EQ(t.HighDist, 40);
    EXPECT_FLOAT_EQ(t.LowDist, 0);
    EXPECT_TRUE(ctx.ItemExcludeFlags[3]);
    EXPECT_FALSE(ctx.ItemExcludeFlags[4]);
    EXPECT_FLOAT_EQ(t.CruisingHigh[3], 0.3f);

    EvalTripRecord g = Trip(50);   // all bins 0: a general trip, distribution stays 0
    CalcGrade(ctx, g);
    // The context is the one the highway trip has switched over. CalcGrade must set both speed
    // flags for each trip, or the second trip would keep the first one's choice.
    EXPECT_FALSE(ctx.ItemExcludeFlags[3]);
    EXPECT_TRUE(ctx.ItemExcludeFlags[4]);
    EXPECT_EQ(g.CruisingLow, (std::array<float, 11>{}));
}

// One closed day with the given fuel economy (distance over fuel) against Mil0 3 / Mil100 5.
TEST(EvalScoring, DayItemScores)
{
    const struct {
        float economy, expected;
    } mileage[] = {{2.5f, 0}, {4, 0.5f}, {5, 1}, {6, 1}};
    for (const auto& c : mileage) {
        EvaluationContext ctx;
        ctx.ItemTable.Mileage = {5, 3};
        EvalAggregate a;
        // Numerator over denominator gives back the economy. Here a higher value is better: 4 lies
        // halfway from 3 to 5 and scores 0.5, and 6 stays capped at 1.
        a.item(EvalItem::Mileage).DayNum = c.economy * 10;
        a.item(EvalItem::Mileage).DayDen = 10;
        CalcPoint(ctx, a, true);
        EXPECT_FLOAT_EQ(a.item(EvalItem::Mileage).Score, c.expected) << c.economy;
    }

    EvaluationContext ctx;
    ctx.UseTemporarilyStop = true;
    ctx.ItemTable.TmpStop = {100, 0};
    ctx.ItemTable.Revex = {1, 5};
    ctx.ItemExcludeFlags.fill(true);
    EvalAggregate a;
    // Three of four judged stops are good, which is 75 % on the scale from 0 to 100.
    a.DayHiFreqOpAcc = 3;
    a.DayHiFreqOpDec = 1;
    a.item(EvalItem::RevPeak).DayDen = 10;
    a.item(EvalItem::Revex).DayDen = 10;   // numerator 0: no over-revolution
    CalcPoint(ctx, a, true);
    EXPECT_FLOAT_EQ(a.item(EvalItem::TmpStop).Score, 0.75f);
    EXPECT_FLOAT_EQ(a.item(EvalItem::Revex).Score, 0.0f);
    EXPECT_FLOAT_EQ(a.item(EvalItem::Total).Score, 0.75f);   // the stops are the only item in

    // A day without judged stops scores 1 but stays out of the total.
    EvalAggregate b;
    CalcPoint(ctx, b, true);
    EXPECT_FLOAT_EQ(b.item(EvalItem::TmpStop).Score, 1.0f);
    EXPECT_FLOAT_EQ(b.item(EvalItem::Total).Score, 0.0f);
}

TEST(EvalScoring, TotalsRoundTheirDistances)
{
    // Only Mileage in: a day fuel that rounds to 0 keeps the item out, halves to even.
    const struct {
        float fuel;
        bool counted;
    } cases[] = {{0.4f, false}, {0.5f, false}, {1.5f, true}, {2.5f, true}};
    // The fuel is rounded before the test for 0: 0.5 becomes 0, while 1.5 and 2.5 both become 2.
    // An item that is kept out leaves the total at 0.
    for (const auto& c : cases) {
        EvaluationContext ctx;
        ctx.ItemExcludeFlags.fill(true);
        ctx.ItemExcludeFlags[9] = false;
        EvalAggregate a;
        a.item(EvalItem::Mileage).Score = 0.5f;
        a.item(EvalItem::Mileage).DayDen = c.fuel;
        CalcTotal(ctx, a, true);
        EXPECT_FLOAT_EQ(a.item(EvalItem::Total).Score, c.counted ? 0.5f : 0.0f) << c.fuel;
    }
    // Scores above 1 are capped when reached.
    EvaluationContext ctx;
    ctx.ItemExcludeFlags.fill(true);
    ctx.ItemExcludeFlags[1] = false;
    EvalAggregate a;
    a.item(EvalItem::Wave).Score = 1.4f;
    // The cap is written back to the item and does not just affect the total, so the item's score
    // has changed after the call.
    CalcTotal(ctx, a, true);
    EXPECT_FLOAT_EQ(a.item(EvalItem::Wave).Score, 1.0f);
    EXPECT_FLOAT_EQ(a.item(EvalItem::Total).Score, 1.0f);
}

TEST(EvalScoring, DailyMeanAndWeightedTotals)
{
    // Daily mean: the period total is the mean of the counted day totals.
    EvaluationContext ctx;
    ctx.EvalMonCalc = true;
    ctx.ItemExcludeFlags.fill(true);
    ctx.ItemExcludeFlags[1] = false;
    EvalAggregate a;
    // Each call with true closes one day and adds its total to the period's sum and count. The
    // closing call with false then gives (0.9 + 0.6 + 0.3) / 3 = 0.6.
    for (float s : {0.9f, 0.6f, 0.3f}) {
        a.item(EvalItem::Wave).Score = s;
        CalcTotal(ctx, a, true);
    }
    a.item(EvalItem::Wave).Score = 0.1f;   // the period's own item mean is not the total
    CalcTotal(ctx, a, false);
    EXPECT_FLOAT_EQ(a.item(EvalItem::Total).Score, 0.6f);

    // A day in which no item qualifies is not counted.
    ctx.ItemExcludeFlags[1] = true;
    CalcTotal(ctx, a, true);
    EXPECT_FLOAT_EQ(a.item(EvalItem::Total).PeriodDen, 3);

    // Weighted: wave 0.8 and acc/dec 0.6 at 50/50 give 0.7 whatever the rest holds.
    EvaluationContext w;
    w.WeightedTotalMode = true;
    EvalAggregate b;
    b.item(EvalItem::Wave).Score = 0.8f;
    b.item(EvalItem::AcDe).Score = 0.6f;
    b.item(EvalItem::SpeedGeneral).Score = 0.1f;
    CalcTotal(w, b, true);
    EXPECT_FLOAT_EQ(b.item(EvalItem::Total).Score, 0.7f);

    // GPS-logger model chooses the items itself.
    EvaluationContext g;
    g.SystemModel = 1;
    g.EvalReportType = 1;
    EvalAggregate c;
    // For this model CalcTotal sets the exclusion flags and the weighted mode in the context
    // itself, from the report type and the vehicle kind. What the caller had set there is
    // overwritten, and it stays changed after the call.
    CalcTotal(g, c, true);
    EXPECT_FALSE(g.WeightedTotalMode);
    EXPECT_FALSE(g.ItemExcludeFlags[8]);
    EXPECT_TRUE(g.ItemExcludeFlags[9]);
    g.EvalReportType = 0;
    CalcTotal(g, c, true);
    EXPECT_TRUE(g.WeightedTotalMode);
    EXPECT_TRUE(g.ItemExcludeFlags[8]);
    // Report type 0 is still set, but a motorcycle does not get the weighted total.
    c.IsBike = true;
    CalcTotal(g, c, true);
    EXPECT_FALSE(g.WeightedTotalMode);
}

EvalCriterion Criterion(const char* name, float mil100)
{
    EvalCriterion c;
    c.Name = QString::fromLatin1(name);
    c.Mil100 = mil100;
    return c;
}

TEST(EvalScoring, TemplatesInUse)
{
    ScopedDialogService dialogs;
    const QVector<EvalCriterion> criteria{Criterion("A", 1), Criterion("B", 2), Criterion("X", 9)};
    // The counts stand in the order in which the templates first appear. The most used one becomes
    // the main template, and in a tie the earlier one stays, as A does at 2 to 2.
    const struct {
        QStringList names;
        QList<int> counts;
        int main;
    } cases[] = {
        {{"A", "B", "A"}, {2, 1}, 0},
        {{"A", "B", "B", "A"}, {2, 2}, 0},
        {{"B", "A", "A"}, {1, 2}, 1},
        {{"A"}, {1}, 0},
    };
    for (const auto& c : cases) {
        EvaluationContext ctx;
        EvalAggregate a;
        for (const QString& n : c.names) {
            EvalTripRecord t;
            t.TemplateName = n;
            int index = -1;
            // Finds the trip's template in the aggregate's list or enters it there, counts the use
            // and returns its position. It also loads the template's limits into ctx.ItemTable, so
            // the context follows the trip handled last.
            ASSERT_TRUE(GetTemplate(ctx, t, criteria, a.Templates, index));
            EXPECT_EQ(a.Templates[index].Name, n);
            EXPECT_FLOAT_EQ(ctx.ItemTable.Mileage.Value100, a.Templates[index].Mil100);
        }
        ASSERT_EQ(a.Templates.size(), c.counts.size()) << c.names.join(',').toStdString();
        for (int i = 0; i < c.counts.size(); ++i)
            EXPECT_EQ(a.Templates[i].UseCount, c.counts[i]);
        ChooseMainTemplate(a);
        EXPECT_EQ(a.TemplateIndex, c.main) << c.names.join(',').toStdString();
    }

    // Without template name: the default's values under the empty name; X itself is separate.
    EvaluationContext ctx;
    ctx.DefaultCriterionID = QStringLiteral("X");
    EvalAggregate a;
    EvalTripRecord t1, t2, t3;
    t3.TemplateName = QStringLiteral("X");
    int i1 = -1, i2 = -1, i3 = -1;
    // The trip's name is filled in with the default X, but the entry in the list keeps the empty
    // name. That is why t2 shares entry 0 and t3, which names X itself, gets entry 1 with the same
    // values.
    ASSERT_TRUE(GetTemplate(ctx, t1, criteria, a.Templates, i1));
    ASSERT_TRUE(GetTemplate(ctx, t2, criteria, a.Templates, i2));
    ASSERT_TRUE(GetTemplate(ctx, t3, criteria, a.Templates, i3));
    EXPECT_EQ(t1.TemplateName, QStringLiteral("X"));
    EXPECT_EQ(i1, 0);
    EXPECT_EQ(i2, 0);
    EXPECT_EQ(i3, 1);
    EXPECT_EQ(a.Templates[0].Name, QString());
    EXPECT_EQ(a.Templates[0].UseCount, 2);
    EXPECT_FLOAT_EQ(a.Templates[0].Mil100, 9);

    // A template missing from the criteria.
    EvalTripRecord missing;
    missing.ID = 77;
    missing.TemplateName = QStringLiteral("NONE");
    int im = -1;
    EXPECT_FALSE(GetTemplate(ctx, missing, criteria, a.Templates, im));
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("GetCriterionTbl でエラーが発生しました\n"
                                                              "運行ID 77: 評価基準テンプレート「NONE」が見つかりません。")});

    // Without the added columns the wave thresholds stay 0 while mileage loads.
    EvaluationContext off;
    EvalCriterion w = Criterion("W", 7);
    w.WaveValue100 = 3;
    EvalAggregate b;
    EvalTripRecord tw;
    tw.TemplateName = QStringLiteral("W");
    int iw = -1;
    ASSERT_TRUE(GetTemplate(off, tw, {w}, b.Templates, iw));
    // HasTmpAddColumns is off in this context, so WaveValue100 = 3 is dropped on the way, both in
    // the limits and in the aggregate's copy of the template.
    EXPECT_FLOAT_EQ(off.ItemTable.Wave.Value100, 0);
    EXPECT_FLOAT_EQ(b.Templates[0].WaveValue100, 0);
    EXPECT_FLOAT_EQ(off.ItemTable.Mileage.Value100, 7);
}

TEST(EvalScoring, AggregateRecordsAndDays)
{
    QVector<EvalAggregate> aggs;
    // Even an empty key list gives one aggregate, with key -1, so callers can use element 0.
    CreateAggregates({}, aggs);
    ASSERT_EQ(aggs.size(), 1);
    EvalAggregate& a = aggs[0];
    EXPECT_EQ(a.Key, -1);
    a.item(EvalItem::Wave).Score = 0.5f;
    a.item(EvalItem::Wave).PeriodNum = 2;
    a.item(EvalItem::Wave).DayNum = 3;
    a.item(EvalItem::Total).GradeText = QStringLiteral("A");
    a.DayTotal[4] = 0.3f;
    a.DayEvaluated[4] = true;
    a.DayHiFreqOpAcc = 2;
    a.Templates[0].UseCount = 3;
    a.TemplateIndex = 0;
    // With true just the day's running figures are cleared. Scores, period sums, the days already
    // recorded, template counts and grades must survive, since the period goes on.
    ResetAggregate(a, true);
    EXPECT_FLOAT_EQ(a.item(EvalItem::Wave).DayNum, 0);
    EXPECT_EQ(a.DayHiFreqOpAcc, 0);
    EXPECT_FLOAT_EQ(a.item(EvalItem::Wave).Score, 0.5f);
    EXPECT_FLOAT_EQ(a.item(EvalItem::Wave).PeriodNum, 2);
    EXPECT_TRUE(a.DayEvaluated[4]);
    EXPECT_EQ(a.Templates[0].UseCount, 3);
    EXPECT_EQ(a.item(EvalItem::Total).GradeText, QStringLiteral("A"));
    ResetAggregate(a, false);
    EXPECT_EQ(a.Key, -1);
    EXPECT_FLOAT_EQ(a.item(EvalItem::Wave).Score, 0);
    EXPECT_FALSE(a.DayEvaluated[4]);
    EXPECT_EQ(a.Templates.size(), 1);
    EXPECT_EQ(a.Templates[0].UseCount, 0);
    EXPECT_TRUE(a.item(EvalItem::Total).GradeText.isEmpty());

    // Days: three days closed at their offsets, one 31 days after the base left unrecorded,
    // two trips of one day closed together.
    EvaluationContext ctx;
    ctx.WeightedTotalMode = true;
    ctx.HasTmpAddColumns = true;
    // The acc/dec limits stay 0, so that item scores 0 and each day total is the wave score times
    // the default weight of 50 %.
    EvalCriterion c = Criterion("A", 0);
    c.WaveValue100 = 1;
    c.WaveValue0 = 5;
    QVector<EvalTripRecord> trips(1);
    const QDate base(2026, 1, 1);
    const struct {
        int day;
        float loss;
    } tripDays[] = {{0, 1}, {2, 3}, {2, 5}, {9, 5}, {31, 1}};
    int id = 0;
    for (const auto& d : tripDays) {
        EvalTripRecord t = Trip(10);
        t.ID = ++id;
        t.TemplateName = QStringLiteral("A");
        t.StartTime = QDateTime(base.addDays(d.day), QTime(8, 0));
        t.EndTime = t.StartTime.addSecs(3600);
        // Divided by DistSum this gives back d.loss, to be scored between 1 and 5. The two trips
        // of day 2 are summed before the division: (30 + 50) / 20 = 4.
        t.EnergyLossSum = d.loss * 10;
        t.DistSum = 10;
        trips.append(t);
    }
    QVector<EvalAggregate> out;
    ASSERT_TRUE(CalcData(ctx, out, trips, {c}, false, true, base, true));
    const EvalAggregate& r = out[0];
    EXPECT_TRUE(r.DayEvaluated[0]);
    EXPECT_FLOAT_EQ(r.DayTotal[0], 0.5f);    // wave 1 (loss 1 at full marks) × 50 %
    EXPECT_TRUE(r.DayEvaluated[2]);
    EXPECT_FLOAT_EQ(r.DayTotal[2], 0.125f);  // the two trips together: loss 4 → 0.25 × 50 %
    EXPECT_TRUE(r.DayEvaluated[9]);
    // Loss 5 scores 0, yet the day is marked as evaluated. The flag tells a day with a score of 0
    // from a day without trips.
    EXPECT_FLOAT_EQ(r.DayTotal[9], 0.0f);
    int evaluated = 0;
    for (bool e : r.DayEvaluated)
        evaluated += e ? 1 : 0;
    EXPECT_EQ(evaluated, 3);
    EXPECT_FALSE(r.item(EvalItem::Total).GradeText.isEmpty());

    // Empty list: no message without showNoTrips, a message with it.
    ScopedDialogService dialogs;
    // A list with just the empty element counts as having no trips.
    QVector<EvalTripRecord> none(1);
    EXPECT_FALSE(CalcData(ctx, out, none, {c}, false, true, base, true));
    EXPECT_EQ(out[0].Key, -1);
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_FALSE(CalcData(ctx, out, none, {c}, true, true, base, true));
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("今回は運行がありません。")});
}

TEST(EvalScoring, ContextTakesConfigAndGivesSwitchesBack)
{
    GlobalConfig cfg;
    cfg.EvalMonCalc = true;
    cfg.EvalReportType = 1;
    cfg.ItemExcludeFlags[5] = true;
    cfg.TensuHaibun01 = 30;
    cfg.TensuHaibun02 = 70;
    cfg.LoginInfo.SystemModel = 1;
    cfg.FeatureFlags.HasTmpAddColumns = true;
    RankThresholdTable ranks;
    ranks.Total = {0.9f, 0.8f, 0.7f, 0.6f};
    ranks.DefaultCriterionID = QStringLiteral("X");
    EvaluationContext ctx = EvaluationContext::FromConfig(cfg, ranks);
    EXPECT_TRUE(ctx.EvalMonCalc);
    EXPECT_EQ(ctx.EvalReportType, 1);
    EXPECT_TRUE(ctx.ItemExcludeFlags[5]);
    EXPECT_EQ(ctx.TensuHaibun02, 70);
    EXPECT_EQ(ctx.SystemModel, 1);
    EXPECT_TRUE(ctx.HasTmpAddColumns);
    EXPECT_EQ(ctx.DefaultCriterionID, QStringLiteral("X"));
    // The period grade reads the Total row.
    EvalAggregate a;
    a.item(EvalItem::Total).Score = 0.75f;
    // 0.75 reaches the third limit 0.7 but not 0.8, hence B.
    SetGradeTexts(ctx, a);
    EXPECT_EQ(a.item(EvalItem::Total).GradeText, QStringLiteral("B"));
    ctx.ItemExcludeFlags[3] = true;
    ctx.WeightedTotalMode = true;
    // The calculation may change the item flags and the weighted mode in the context, which is
    // separate from the configuration. They reach cfg through this call.
    ctx.StoreSwitches(cfg);
    EXPECT_TRUE(cfg.ItemExcludeFlags[3]);
    EXPECT_TRUE(cfg.WeightedTotalMode);
}

} // namespace
