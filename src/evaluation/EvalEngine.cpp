/*
 * Scores a set of trips day by day, then over the whole period, and grades the period total.
 * CalcData sorts the trips by reference time, normalises each one, matches it to a template and
 * adds it to the day and period sums; the last trip of a day makes CalcPoint and CalcTotal close
 * that day. Thresholds and exclusion flags travel in the context, so CalcGrade and GetTemplate
 * must run before a closing. After the last day the most used template supplies limits for the
 * period. Overflow and range errors are thrown as EvalFailure and end the run with a message.
 */
#include "evaluation/EvalEngine.h"

#include "core/DialogService.h"
#include "core/ValueConverters.h"
#include "evaluation/EvalReaders.h"
#include "evaluation/EvalScoring.h"

#include <algorithm>
#include <numeric>

namespace {

// An error that ends a run with the message of its procedure.
struct EvalFailure {
    // Thrown by CalcPoint, CalcTotal and CalcData and caught in CalcData. The type is local to
    // this file, so code elsewhere that calls the first two cannot catch it by name.
    QString Description;
};

void ShowFailure(const QString& procedure, const QString& description)
{
    Dialogs().message(DialogIcon::None, kEvalProgramTitle,
                      procedure + QStringLiteral(" でエラーが発生しました\n") + description);
}

const QDateTime& RefTime(const EvalTripRecord& t, bool refDateIsStart)
{
    return refDateIsStart ? t.StartTime : t.EndTime;
}

qint64 DayIndex(const QDateTime& from, const QDateTime& to)
{
    // Counts calendar dates, not spans of 24 hours: from 23:00 to 01:00 the next morning is 1.
    return from.date().daysTo(to.date());
}

float RoundedFloat(float v)
{
    return static_cast<float>(RoundHalfEven(v));
}

bool AddChecked(qint32& sum, qint32 v)
{
    qint32 r = 0;
    // On overflow the sum keeps its old value, so the caller can stop without a wrapped figure in
    // it.
    if (__builtin_add_overflow(sum, v, &r))
        return false;
    sum = r;
    return true;
}

float Overlap(const float* trip, const float* tpl, int n)
{
    // Adds up the part that both distributions share in each bin. Trip bins 0.5 and 0.5 against
    // 0.3 and 0.7 give 0.3 + 0.5 = 0.8; if both sum to 1, the result is 1 just when they are
    // equal.
    float s = 0;
    for (int i = 0; i < n; ++i)
        s += std::min(trip[i], tpl[i]);
    return s;
}

// Temporary-stop mode: the bins above the template, weighted, turned into a score.
float ExcessScore(const float* trip, const float* tpl, const float* weight, int n)
{
    // Bins at or below the template cost nothing. A bin of 0.5 against 0.3 with weight 2 adds 0.4
    // to the excess, which leaves a score of 0.6.
    float e = 0;
    for (int i = 0; i < n; ++i) {
        if (trip[i] > tpl[i])
            e += (trip[i] - tpl[i]) * weight[i];
    }
    return e < 1.0f ? 1.0f - e : 0.0f;
}

float MileageScore(float v, float value100, float value0)
{
    // A higher figure is better here, so value100 is the larger limit. With limits 6 and 4, a
    // figure of 5 gives (5 - 4) / (6 - 4) = 0.5.
    if (v > value100)
        return 1.0f;
    if (v < value0)
        return 0.0f;
    return SafeDivide(v - value0, value100 - value0);
}

float RevexScore(float v, float value100, float value0)
{
    if (v == 0)
        return 0.0f;   // no over-revolution figure at all scores nothing, not full marks
    // A lower figure is better here, so value100 is the smaller limit. With value100 = 0.1 and
    // value0 = 0.3, a figure of 0.2 gives 0.1 / 0.2 = 0.5.
    if (v < value100)
        return 1.0f;
    if (v > value0)
        return 0.0f;
    return SafeDivide(value0 - v, value0 - value100);
}

} // namespace

void CreateAggregates(const QVector<EvalTripRecord>&, QVector<EvalAggregate>& aggregates)
{
    // A single element takes all the trips together, and CalcData works on element 0, so the trip
    // list is not read here.
    aggregates = QVector<EvalAggregate>(1);
    aggregates[0].Key = -1;
}

void ResetAggregate(EvalAggregate& a, bool dayOnly)
{
    for (EvalItemResult& item : a.Items) {
        item.DayNum = 0;
        item.DayDen = 0;
    }
    a.DayHiFreqOpAcc = 0;
    a.DayHiFreqOpDec = 0;
    // At the end of a day just the day sums are cleared. The period sums must survive because the
    // following days add to them, and the template list because its use counts choose the main
    // template later.
    if (dayOnly)
        return;
    for (EvalItemResult& item : a.Items) {
        item.Score = 0;
        item.PeriodNum = 0;
        item.PeriodDen = 0;
        item.GradeText.clear();
    }
    a.DayTotal.fill(0);
    a.DayEvaluated.fill(false);
    // Leaves one blank entry at index 0, which GetTemplate fills before it appends others.
    a.Templates = QVector<EvalTemplate>(1);
    a.TemplateIndex = 0;
}

bool CalcGeneral(const QVector<EvalTripRecord>& trips, DayTripCounter& counters, EvalAggregate& a, bool refDateIsStart)
{
    // Element 0 of the trips is the empty one, so the loops start at 1. Both ends are found by
    // comparison because the trips need not be in order of the reference time.
    bool seen = false;
    for (int i = 1; i < trips.size(); ++i) {
        const QDateTime& t = RefTime(trips[i], refDateIsStart);
        if (!seen) {
            a.FirstDay = t;
            a.LastDay = t;
            seen = true;
        } else {
            if (t < a.FirstDay)
                a.FirstDay = t;
            if (t > a.LastDay)
                a.LastDay = t;
        }
    }
    const qint64 days = seen ? DayIndex(a.FirstDay, a.LastDay) : 0;
    // Keeps the counter arrays below to 100001 entries at most, so that a stray date ends the run
    // instead of asking for a huge array.
    if (days < 0 || days > 100000) {
        ShowFailure(QStringLiteral("CalcGeneral"), QStringLiteral("Subscript out of range"));
        return false;
    }
    // Both end days count, hence the extra entry: trips on the 3rd and the 5th differ by 2 and
    // need 3 counters.
    counters.TripsTotal = QVector<qint32>(static_cast<int>(days) + 1, 0);
    counters.TripsDone = QVector<qint32>(static_cast<int>(days) + 1, 0);
    // The totals must be complete before the first trip is evaluated, since CalcData closes a day
    // when its done count reaches this total.
    for (int i = 1; i < trips.size(); ++i)
        ++counters.TripsTotal[static_cast<int>(DayIndex(a.FirstDay, RefTime(trips[i], refDateIsStart)))];
    return true;
}

void CalcGrade(EvaluationContext& ctx, EvalTripRecord& trip)
{
    // A trip counts wholly as highway or wholly as general, and the exclusion flags of items 3 and
    // 4 follow it. Run this once for each loaded record: the highway branch moves LowDist to
    // HighDist and zeroes it, so a second call would move the zero.
    if (IsHighwayTrip(trip.CruisingHigh)) {
        NormalizeDistribution(trip.CruisingHigh);
        ctx.ItemExcludeFlags[3] = true;
        ctx.ItemExcludeFlags[4] = false;
        trip.HighDist = trip.LowDist;
        trip.LowDist = 0;
    } else {
        NormalizeDistribution(trip.CruisingLow);
        ctx.ItemExcludeFlags[3] = false;
        ctx.ItemExcludeFlags[4] = true;
    }
}

void AddTripSums(const EvaluationContext& ctx, const EvalTripRecord& t, EvalAggregate& a)
{
    auto add = [](EvalItemResult& item, bool period, float num, float den) {
        item.DayNum += num;
        item.DayDen += den;
        if (period) {
            item.PeriodNum += num;
            item.PeriodDen += den;
        }
    };
    auto& wave = a.item(EvalItem::Wave);
    auto& acde = a.item(EvalItem::AcDe);
    // With EvalMonCalc the period sums of these items hold day scores and day counts, which
    // CalcPoint adds at each day's close. Adding trip quantities as well would mix the two.
    const bool periodToo = !ctx.EvalMonCalc;
    add(wave, periodToo, t.EnergyLossSum, t.DistSum);
    add(acde, periodToo, t.AccDecSum, t.Distance);
    if (periodToo) {
        if (t.MaxRev > 0) {
            // Just the denominators are added here; CalcDistScore adds the matching numerators,
            // weighted with the same distances.
            a.item(EvalItem::RevPeak).PeriodDen += t.Distance;
            a.item(EvalItem::RevGeneral).PeriodDen += t.LowDist;
            a.item(EvalItem::RevHighway).PeriodDen += t.HighDist;
        }
        a.item(EvalItem::SpeedGeneral).PeriodDen += t.LowDist;
        a.item(EvalItem::SpeedHighway).PeriodDen += t.HighDist;
    }
    // A 32-bit overflow of the stop counts stops the trip's sums there, as an error would.
    if (!AddChecked(a.DayHiFreqOpAcc, t.HiFreqOpAcc) || !AddChecked(a.DayHiFreqOpDec, t.HiFreqOpDec))
        return;
    // Flow used while idling is taken off the divisor: distance 100 with AccFlow 12 and
    // FlowWhileIdlPto 2 counts as 100 / 10. The period sums are kept in both modes, as CalcPoint
    // does not add day scores for this item.
    if (t.AccFlow > 0)
        add(a.item(EvalItem::Mileage), true, t.Distance, t.AccFlow - t.FlowWhileIdlPto);
    if (t.MaxRev > 0) {
        add(a.item(EvalItem::Idling), true, t.IdlingSeconds, t.Waiting);
        // Weighting by distance makes the quotient a mean over distance. Trips of 10 at 0.2 and 30
        // at 0.4 give (2 + 12) / 40 = 0.35.
        add(a.item(EvalItem::Revex), true, t.Distance * t.AccumRevoEx, t.Distance);
        a.item(EvalItem::RevPeak).DayDen += t.Distance;
        a.item(EvalItem::RevGeneral).DayDen += t.LowDist;
        a.item(EvalItem::RevHighway).DayDen += t.HighDist;
    }
    a.item(EvalItem::SpeedGeneral).DayDen += t.LowDist;
    a.item(EvalItem::SpeedHighway).DayDen += t.HighDist;
    if (ctx.SystemModel == 1)
        a.IsBike = t.IsBike;
}

void CalcDistScore(const EvaluationContext& ctx, const EvalTripRecord& t, EvalAggregate& a, int templateIndex)
{
    const EvalTemplate& T = a.Templates.at(templateIndex);
    float sGeneral = 0;
    float sHighway = 0;
    if (ctx.UseTemporarilyStop) {
        sGeneral = ExcessScore(t.CruisingLow.data(), T.SpdLo.data(), T.SpdLoWeight.data(), 11);
        // The highway item turns its excess into a score the same way: 1 best, never below 0.
        sHighway = ExcessScore(t.CruisingHigh.data(), T.SpdHi.data(), T.SpdHiWeight.data(), 15);
    } else {
        sGeneral = Overlap(t.CruisingLow.data(), T.SpdLo.data(), 11);
        sHighway = Overlap(t.CruisingHigh.data(), T.SpdHi.data(), 15);
    }
    // Each score is multiplied by the distance that AddTripSums puts into the denominator, so the
    // later division gives a distance-weighted mean: 0.5 over 10 and 0.9 over 30 give (5 + 27) /
    // 40 = 0.8.
    const struct {
        EvalItem item;
        float score;
        float weight;
    } parts[] = {
        {EvalItem::SpeedGeneral, sGeneral, t.LowDist},
        {EvalItem::SpeedHighway, sHighway, t.HighDist},
        {EvalItem::RevGeneral, Overlap(t.RevValueLow.data(), T.RevLo.data(), 12), t.LowDist},
        {EvalItem::RevHighway, Overlap(t.RevValueHigh.data(), T.RevHi.data(), 12), t.HighDist},
        {EvalItem::RevPeak, Overlap(t.PeakOfRev.data(), T.RevPk.data(), 12), t.Distance},
    };
    for (const auto& p : parts) {
        EvalItemResult& item = a.item(p.item);
        const float v = p.score * p.weight;
        if (!ctx.EvalMonCalc)
            item.PeriodNum += v;
        item.DayNum += v;
    }
}

int FindTemplate(const QVector<EvalTemplate>& templates, const QString& name)
{
    for (int i = 0; i < templates.size(); ++i) {
        // The use count keeps the blank first entry from matching a trip whose template name is
        // empty.
        if (templates[i].UseCount > 0 && templates[i].Name == name)
            return i;
    }
    return -1;
}

bool GetCriterionTbl(const EvaluationContext& ctx, const QString& name, const QVector<EvalCriterion>& criteria,
                     EvalTemplate& tpl, qint32 tripId)
{
    const int k = FindCriterion(criteria, name);
    // The message is shown here, so callers just pass the false on.
    if (k < 0) {
        ShowFailure(QStringLiteral("GetCriterionTbl"), MissingTemplateText(tripId, name));
        return false;
    }
    const EvalCriterion& c = criteria[k];
    tpl.Mil0 = c.Mil0;
    tpl.Mil100 = c.Mil100;
    tpl.Revex0 = c.Revex0;
    tpl.Revex100 = c.Revex100;
    if (ctx.HasCo2Column)
        tpl.AveMileage = c.AveMileage;
    if (ctx.HasTmpAddColumns) {
        tpl.Wave20Value0 = c.Wave20Value0;
        tpl.Wave20Value100 = c.Wave20Value100;
        tpl.Wave40Value0 = c.Wave40Value0;
        tpl.Wave40Value100 = c.Wave40Value100;
        tpl.Wave60Value0 = c.Wave60Value0;
        tpl.Wave60Value100 = c.Wave60Value100;
        tpl.Wave80Value0 = c.Wave80Value0;
        tpl.Wave80Value100 = c.Wave80Value100;
        tpl.WaveValue0 = c.WaveValue0;
        tpl.WaveValue100 = c.WaveValue100;
        tpl.AcDeValue0 = c.AcDeValue0;
        tpl.AcDeValue100 = c.AcDeValue100;
        tpl.AcDeDistValue0 = c.AcDeDistValue0;
        tpl.AcDeDistValue100 = c.AcDeDistValue100;
        tpl.IdlValue0 = c.IdlValue0;
        tpl.IdlValue100 = c.IdlValue100;
    } else {
        // Without the columns the item table is never loaded with them: all stay 0.
        tpl.Wave20Value0 = tpl.Wave20Value100 = tpl.Wave40Value0 = tpl.Wave40Value100 = 0;
        tpl.Wave60Value0 = tpl.Wave60Value100 = tpl.Wave80Value0 = tpl.Wave80Value100 = 0;
        tpl.WaveValue0 = tpl.WaveValue100 = tpl.AcDeValue0 = tpl.AcDeValue100 = 0;
        tpl.AcDeDistValue0 = tpl.AcDeDistValue100 = tpl.IdlValue0 = tpl.IdlValue100 = 0;
    }
    if (ctx.HasIdlCut)
        tpl.IdlCut = c.IdlCut;
    tpl.SpdLo = c.SpdLo;
    tpl.SpdHi = c.SpdHi;
    tpl.RevLo = c.RevLo;
    tpl.RevHi = c.RevHi;
    tpl.RevPk = c.RevPk;
    if (ctx.UseTemporarilyStop) {
        tpl.TmpStopValue100 = c.TmpStopValue100;
        tpl.TmpStopValue0 = c.TmpStopValue0;
        tpl.SpdLoWeight = c.SpdLoWeight;
        tpl.SpdHiWeight = c.SpdHiWeight;
    }
    return true;
}

bool GetTemplate(EvaluationContext& ctx, EvalTripRecord& trip, const QVector<EvalCriterion>& criteria,
                 QVector<EvalTemplate>& templates, int& templateIndex)
{
    if (templates.isEmpty())
        templates.append(EvalTemplate{});
    // The search uses the name as the trip carries it, before the default replaces an empty one
    // below.
    int i = FindTemplate(templates, trip.TemplateName);
    if (i >= 0) {
        ++templates[i].UseCount;
    } else {
        if (templates[0].UseCount == 0) {
            i = 0;
        } else {
            // Appending can move the entries in memory, so the reference T is taken after this
            // point.
            templates.append(EvalTemplate{});
            i = static_cast<int>(templates.size()) - 1;
        }
        // The name is stored before the default is filled in. The next trip without a template
        // then finds this entry and raises its count instead of adding another.
        templates[i].Name = trip.TemplateName;
        templates[i].UseCount = 1;
        // A trip without template is evaluated with the default template, kept under the empty name.
        if (trip.TemplateName.isEmpty())
            trip.TemplateName = ctx.DefaultCriterionID;
        if (!GetCriterionTbl(ctx, trip.TemplateName, criteria, templates[i], trip.ID))
            return false;
    }
    templateIndex = i;
    const EvalTemplate& T = templates[i];
    EvaluationItemTable& tbl = ctx.ItemTable;
    // The table is overwritten for each trip, so a day's close scores with the limits of the trip
    // loaded last. The Total row is not touched and keeps the grade thresholds from LoadConfig.
    if (ctx.HasTmpAddColumns) {
        tbl.Wave.Value100 = T.WaveValue100;
        tbl.Wave.Value0 = T.WaveValue0;
        tbl.AcDe.Value100 = T.AcDeValue100;
        tbl.AcDe.Value0 = T.AcDeValue0;
        tbl.AcDe.Dist100 = T.AcDeDistValue100;
        tbl.AcDe.Dist0 = T.AcDeDistValue0;
        tbl.Idling.Value100 = T.IdlValue100;
        tbl.Idling.Value0 = T.IdlValue0;
        tbl.TmpStop.Value100 = T.TmpStopValue100;
        tbl.TmpStop.Value0 = T.TmpStopValue0;
    }
    tbl.Mileage.Value100 = T.Mil100;
    tbl.Mileage.Value0 = T.Mil0;
    tbl.Revex.Value100 = T.Revex100;
    tbl.Revex.Value0 = T.Revex0;
    ctx.LoadedIdlCut = T.IdlCut;
    return true;
}

void ChooseMainTemplate(EvalAggregate& a)
{
    a.TemplateIndex = 0;
    if (a.Templates.size() <= 1)
        return;
    qint32 largest = 0;
    for (int i = 0; i < a.Templates.size(); ++i) {
        // The strict comparison lets the earliest entry win a tie: use counts 3, 5, 5 choose index
        // 1.
        if (a.Templates[i].UseCount > largest) {
            largest = a.Templates[i].UseCount;
            a.TemplateIndex = i;
        }
    }
}

void CalcPoint(EvaluationContext& ctx, EvalAggregate& a, bool dayClose)
{
    auto& wave = a.item(EvalItem::Wave);
    auto& acde = a.item(EvalItem::AcDe);
    auto& mileage = a.item(EvalItem::Mileage);
    auto& idling = a.item(EvalItem::Idling);
    auto& revex = a.item(EvalItem::Revex);
    auto& revPeak = a.item(EvalItem::RevPeak);
    const EvalItem distItems[] = {EvalItem::SpeedGeneral, EvalItem::SpeedHighway, EvalItem::RevPeak,
                                  EvalItem::RevGeneral, EvalItem::RevHighway};
    if (dayClose) {
        const EvaluationItemTable& T = ctx.ItemTable;
        wave.Score = CalcScoreRatio(SafeDivide(wave.DayNum, wave.DayDen), T.Wave.Value100, T.Wave.Value0);
        // The limits are quotients too, so that they compare with the sum per distance: Value100 =
        // 2 over Dist100 = 10 gives a limit of 0.2.
        acde.Score = CalcScoreRatio(SafeDivide(acde.DayNum, acde.DayDen), SafeDivide(T.AcDe.Value100, T.AcDe.Dist100),
                                    SafeDivide(T.AcDe.Value0, T.AcDe.Dist0));
        if (ctx.UseTemporarilyStop) {
            const qint32 ok = a.DayHiFreqOpAcc;
            qint32 n = ok;
            if (!AddChecked(n, a.DayHiFreqOpDec))
                throw EvalFailure{QStringLiteral("Overflow")};
            auto& stop = a.item(EvalItem::TmpStop);
            // The share is a percentage: 3 of 4 gives 75. The two limits are passed in the
            // opposite order to the other items, and the result is taken from 1 to turn it round
            // again.
            if (n != 0) {
                const float p = static_cast<float>(static_cast<double>(ok) / n * 100.0);
                stop.Score = 1.0f - CalcScoreRatio(p, T.TmpStop.Value0, T.TmpStop.Value100);
            } else {
                stop.Score = 1.0f;
            }
        }
        mileage.Score = MileageScore(SafeDivide(mileage.DayNum, mileage.DayDen), T.Mileage.Value100, T.Mileage.Value0);
        // AddTripSums raises this denominator just for trips with MaxRev above 0, so it tells
        // whether the day has revolution data.
        if (revPeak.DayDen > 0) {
            // The idling limits are percentages while the measured figure is a plain ratio, so a
            // limit of 20 becomes 0.2.
            idling.Score = CalcScoreRatio(SafeDivide(idling.DayNum, idling.DayDen), T.Idling.Value100 / 100.0f,
                                          T.Idling.Value0 / 100.0f);
            revex.Score = RevexScore(SafeDivide(revex.DayNum, revex.DayDen), T.Revex.Value100, T.Revex.Value0);
        }
        for (EvalItem i : distItems) {
            auto& item = a.item(i);
            item.Score = SafeDivide(item.DayNum, item.DayDen);
        }
        if (ctx.EvalMonCalc) {
            // In this mode a period score is the mean of the day scores: days of 0.8 and 0.6 store
            // 1.4 and 2, which gives 0.7. Mileage, idling and over-revolution are left out because
            // their period sums already grow with each trip.
            auto count = [](EvalItemResult& item) {
                item.PeriodNum += item.Score;
                item.PeriodDen += 1;
            };
            count(wave);
            count(acde);
            count(a.item(EvalItem::SpeedGeneral));
            // Days without highway distance are not counted, since a score of a day that had none
            // would pull the mean down.
            if (a.item(EvalItem::SpeedHighway).DayDen > 0)
                count(a.item(EvalItem::SpeedHighway));
            if (revPeak.DayDen > 0) {
                count(revPeak);
                count(a.item(EvalItem::RevGeneral));
                if (a.item(EvalItem::RevHighway).DayDen > 0)
                    count(a.item(EvalItem::RevHighway));
            }
        }
        CalcTotal(ctx, a, true);
        return;
    }

    // Trips may have used several templates, but the period needs one set of limits.
    // ChooseMainTemplate must therefore have run, and the context's item table is not used for
    // scoring here.
    const EvalTemplate& T = a.Templates.at(a.TemplateIndex);
    if (ctx.EvalMonCalc) {
        // These sums already hold day scores, so the mean is the result and no limits are applied
        // a second time.
        wave.Score = SafeDivide(wave.PeriodNum, wave.PeriodDen);
        acde.Score = SafeDivide(acde.PeriodNum, acde.PeriodDen);
    } else {
        wave.Score = CalcScoreRatio(SafeDivide(wave.PeriodNum, wave.PeriodDen), T.WaveValue100, T.WaveValue0);
        acde.Score = CalcScoreRatio(SafeDivide(acde.PeriodNum, acde.PeriodDen),
                                    SafeDivide(T.AcDeValue100, T.AcDeDistValue100),
                                    SafeDivide(T.AcDeValue0, T.AcDeDistValue0));
    }
    mileage.Score = MileageScore(SafeDivide(mileage.PeriodNum, mileage.PeriodDen), T.Mil100, T.Mil0);
    if (revPeak.PeriodDen > 0) {
        idling.Score = CalcScoreRatio(SafeDivide(idling.PeriodNum, idling.PeriodDen), T.IdlValue100 / 100.0f,
                                      T.IdlValue0 / 100.0f);
        revex.Score = RevexScore(SafeDivide(revex.PeriodNum, revex.PeriodDen), T.Revex100, T.Revex0);
    }
    for (EvalItem i : distItems) {
        auto& item = a.item(i);
        item.Score = SafeDivide(item.PeriodNum, item.PeriodDen);
    }
    // The stop counts were cleared when the last day closed, so the temporary-stop item does not
    // enter this mean directly. With EvalMonCalc it still counts through the day totals.
    CalcTotal(ctx, a, false);
}

void CalcTotal(EvaluationContext& ctx, EvalAggregate& a, bool dayClose)
{
    auto& flags = ctx.ItemExcludeFlags;
    // In this model the report type decides the items. All but 3 and 4, which CalcGrade sets, are
    // excluded first and then a few are let in again; a report type other than -1, 0 and 1 leaves
    // them out unless IsBike is set.
    if (ctx.SystemModel == 1) {
        for (int i : {1, 2, 5, 6, 7, 8, 9, 10})
            flags[i] = true;
        if (a.IsBike || ctx.EvalReportType == 0 || ctx.EvalReportType == -1) {
            flags[1] = flags[2] = false;
            flags[8] = true;
        } else if (ctx.EvalReportType == 1) {
            flags[1] = flags[2] = flags[8] = false;
        }
        ctx.WeightedTotalMode = !a.IsBike && ctx.EvalReportType == 0;
    }

    float total = 0;
    int n = 0;
    // The score is capped at 1 even when the item is left out, so the stored item score is limited
    // as well. Just the items that meet their condition enter the mean.
    auto take = [&](EvalItem i, bool condition) {
        auto& item = a.item(i);
        if (item.Score > 1.0f)
            item.Score = 1.0f;
        if (condition) {
            total += item.Score;
            ++n;
        }
    };
    // The denominator is rounded before the test for data: 0.4 and 0.5 become 0 and leave the item
    // out, while 0.6 becomes 1 and lets it in.
    auto den = [dayClose](const EvalItemResult& item) { return RoundedFloat(dayClose ? item.DayDen : item.PeriodDen); };
    take(EvalItem::Wave, !flags[1]);
    take(EvalItem::AcDe, !flags[2]);
    {
        // The two counts were checked one by one while adding up, but their sum can still
        // overflow, and that ends the run.
        qint32 stops = a.DayHiFreqOpAcc;
        if (!AddChecked(stops, a.DayHiFreqOpDec))
            throw EvalFailure{QStringLiteral("Overflow")};
        take(EvalItem::TmpStop, ctx.UseTemporarilyStop && stops != 0);
    }
    take(EvalItem::Mileage, !flags[9] && den(a.item(EvalItem::Mileage)) > 0);
    if (den(a.item(EvalItem::RevPeak)) > 0) {
        take(EvalItem::Idling, ctx.LoadedIdlCut == 0 && !flags[8]);
        take(EvalItem::RevGeneral, !flags[6]);
        take(EvalItem::RevPeak, !flags[5]);
        take(EvalItem::Revex, !flags[10]);
        take(EvalItem::RevHighway, !flags[7] && den(a.item(EvalItem::RevHighway)) > 0);
    }
    take(EvalItem::SpeedGeneral, !flags[3]);
    take(EvalItem::SpeedHighway, !flags[4] && den(a.item(EvalItem::SpeedHighway)) > 0);
    // Plain mean of the items taken: 0.8, 0.6 and 1.0 give 0.8. With no item the total stays 0.
    if (n > 0)
        total /= static_cast<float>(n);

    auto& tot = a.item(EvalItem::Total);
    // Each day's close adds its mean to the period sums, and the period's close replaces its own
    // mean with the mean of those days. A day without a counted item is not added, so it does not
    // lower the result.
    if (ctx.EvalMonCalc) {
        if (!dayClose) {
            if (tot.PeriodDen > 0)
                total = tot.PeriodNum / tot.PeriodDen;
        } else if (n > 0) {
            tot.PeriodNum += total;
            tot.PeriodDen += 1;
        }
    }
    // Replaces the mean worked out above with the two weighted items alone. With weights 50 and
    // 50, scores of 0.8 and 0.6 give (40 + 30) / 100 = 0.7.
    if (ctx.WeightedTotalMode) {
        total = static_cast<float>((static_cast<double>(a.item(EvalItem::Wave).Score) * ctx.TensuHaibun01 +
                                    static_cast<double>(a.item(EvalItem::AcDe).Score) * ctx.TensuHaibun02) /
                                   100.0);
    }
    tot.Score = total;
}

void SetGradeTexts(const EvaluationContext& ctx, EvalAggregate& a)
{
    const EvalItemCriterion& t = ctx.ItemTable.Total;
    auto& tot = a.item(EvalItem::Total);
    tot.GradeText = GetGradeText(t.Ex, t.A, t.B, t.C, tot.Score);
}

bool CalcData(EvaluationContext& ctx, QVector<EvalAggregate>& aggregates, QVector<EvalTripRecord>& trips,
              const QVector<EvalCriterion>& criteria, bool showNoTrips, bool perDay, const QDate& baseDate,
              bool refDateIsStart)
{
    CreateAggregates(trips, aggregates);
    // The reference stays valid because the list is not resized again during the run.
    EvalAggregate& a = aggregates[0];
    ResetAggregate(a, false);
    // A size of 1 means just the empty element 0, so there are no trips.
    if (trips.size() <= 1) {
        if (showNoTrips)
            Dialogs().message(DialogIcon::Information, QStringLiteral("No Data"), QStringLiteral("今回は運行がありません。"));
        return false;
    }
    DayTripCounter counters;
    if (!CalcGeneral(trips, counters, a, refDateIsStart))
        return false;

    // The trips are taken in the order of their reference time, so that a day's sums hold
    // exactly that day's trips also with the end-time basis.
    QVector<int> order(trips.size() - 1);
    // The positions are sorted and not the records, so the caller's trip order stays as it was.
    // Numbering from 1 skips the empty element.
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const EvalTripRecord& p = trips[x];
        const EvalTripRecord& q = trips[y];
        const QDateTime& rp = RefTime(p, refDateIsStart);
        const QDateTime& rq = RefTime(q, refDateIsStart);
        if (rp != rq)
            return rp < rq;
        if (p.StartTime != q.StartTime)
            return p.StartTime < q.StartTime;
        return p.ID < q.ID;
    });

    try {
        for (int idx : order) {
            EvalTripRecord& trip = trips[idx];
            // This must come before the sums and scores, because it decides whether the trip's
            // distance counts as general or highway and normalises the speed distribution that is
            // compared.
            CalcGrade(ctx, trip);
            if (trip.MaxRev > 0) {
                NormalizeDistribution(trip.RevValueLow);
                NormalizeDistribution(trip.RevValueHigh);
                NormalizeDistribution(trip.PeakOfRev);
            }
            int templateIndex = 0;
            if (!GetTemplate(ctx, trip, criteria, a.Templates, templateIndex))
                return false;
            AddTripSums(ctx, trip, a);
            CalcDistScore(ctx, trip, a, templateIndex);

            const QDateTime& ref = RefTime(trip, refDateIsStart);
            const int d = static_cast<int>(DayIndex(a.FirstDay, ref));
            ++counters.TripsDone[d];
            // The trips come in order of reference time, so this is true once for each day that
            // has trips, at its last one.
            if (counters.TripsDone[d] == counters.TripsTotal[d]) {
                CalcPoint(ctx, a, true);
                if (perDay) {
                    const qint64 k = baseDate.daysTo(ref.date());
                    if (k < 0)
                        throw EvalFailure{QStringLiteral("Subscript out of range")};
                    // Days are numbered from the base date: with the 1st as base, the 31st is 30.
                    // Later days still count for the period but have no slot here, while a day
                    // before the base date ends the run.
                    if (k <= 30) {
                        a.DayTotal[k] = a.item(EvalItem::Total).Score;
                        a.DayEvaluated[k] = true;
                    }
                }
                // Must follow the closing, which reads the day sums, and come before the next
                // trip, which starts a new day.
                ResetAggregate(a, true);
            }
        }
        // The use counts are complete just now, and the period scoring on the next line takes its
        // limits from the template chosen here.
        ChooseMainTemplate(a);
        CalcPoint(ctx, a, false);
        SetGradeTexts(ctx, a);
    } catch (const EvalFailure& f) {
        ShowFailure(QStringLiteral("CalcData"), f.Description);
        return false;
    }
    return true;
}
