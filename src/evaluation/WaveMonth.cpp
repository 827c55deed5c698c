/*
 * Reduces one driver's trips to a wave index, score and rank for each of five speed groups.
 * CalcWaveMonth drives the steps over one shared aggregate: it counts trips per day, then for each
 * trip picks the criteria template and adds loss and distance, closing a day once its last trip is
 * in. A final close turns the period sums into results, which are then ranked. Element 0 of the
 * trip list is not read, so a list of one element counts as empty.
 */
#include "evaluation/WaveMonth.h"

#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "evaluation/EvalScoring.h"

namespace WaveRanking {

namespace {
const QString kAppTitle = QStringLiteral("ロダミナ");

// The trip's loss and distance for a group.
std::pair<float, float> groupFigures(const WaveTripRow& t, int group)
{
    switch (group) {
    case 0: return {t.EnergyLossTotal, t.DistTotal};
    case 1: return {t.EnergyLoss20, t.Dist20};
    case 2: return {t.EnergyLoss40, t.Dist40};
    case 3: return {t.EnergyLoss60, t.Dist60};
    default: return {t.EnergyLoss80, t.Dist80};
    }
}

// Value100 (good) and Value0 (bad) of a group.
std::pair<float, float> groupThresholds(const WaveCriterion& c, int group)
{
    switch (group) {
    case 0: return {c.WaveValue100, c.WaveValue0};
    case 1: return {c.Wave20Value100, c.Wave20Value0};
    case 2: return {c.Wave40Value100, c.Wave40Value0};
    case 3: return {c.Wave60Value100, c.Wave60Value0};
    default: return {c.Wave80Value100, c.Wave80Value0};
    }
}

// Returns a reference into Templates, so it must not be held while that vector changes. The static
// default gives an out-of-range index something valid to refer to.
const WaveCriterion& currentValues(const WaveMonthAggregate& a)
{
    static const WaveCriterion none;
    const qint32 i = a.TemplateIndex;
    return i >= 0 && i < a.Templates.size() ? a.Templates[i].Values : none;
}

// Counts calendar dates, not 24-hour spans: from 23:50 to 00:10 the next day is 1.
qint64 dayIndex(const QDateTime& first, const QDateTime& start)
{
    return first.date().daysTo(start.date());
}
}

WaveEvalSettings WaveEvalSettings::FromConfig(const GlobalConfig& config, const RankThresholdTable& thresholds)
{
    WaveEvalSettings s;
    s.MonCalc = config.PreferenceConfig.MonCalc;
    s.RankingOptPrint = config.RankingOptPrint;
    // Only the address is kept, so the table must outlive the settings object.
    s.Thresholds = &thresholds;
    return s;
}

bool CalcWaveMonth(WaveMonthAggregate& a, QVector<WaveTripRow>& trips, const QVector<WaveCriterion>& criteria,
                   const WaveEvalSettings& settings)
{
    // This does not reset TripCount, Acceleration, Deceleration or EventCount, and CountTripDays
    // adds to them, so pass a fresh aggregate for each driver.
    ClearWaveMonth(a, false);
    QVector<WaveDayCount> days;
    if (trips.size() <= 1 || !CountTripDays(trips, days, a, settings)) {
        ClearWaveMonth(a, false);
        return false;
    }
    for (int i = 1; i < trips.size(); ++i) {
        qint32 index = 0;
        if (!GetTemplate(trips[i], criteria, a.Templates, settings, index)) {
            // No result for this driver: the ranking leaves out a negative wave index.
            a.Bands[0].WaveIndex = -1;
            return false;
        }
        // Set before the day is closed, so a day is scored with the template of the trip that
        // completes it.
        a.TemplateIndex = index;
        AddTripWave(trips[i], a, settings);
        const qint64 day = dayIndex(a.FirstStart, trips[i].StartTime);
        if (day < 0 || day >= days.size())
            continue;
        WaveDayCount& d = days[static_cast<int>(day)];
        // With three trips on a date, the third one closes it. This needs trips in date order:
        // there is one set of day sums, and trips of another date in between would be mixed into
        // them.
        if (++d.Added >= d.Trips) {
            CloseWaveSums(a, true, settings);
            ClearWaveMonth(a, true);
        }
    }
    // Comes before the final close, which without MonCalc scores the whole period against the
    // template chosen here.
    SelectMainTemplate(a);
    CloseWaveSums(a, false, settings);
    if (settings.Thresholds)
        SetWaveRanks(a, *settings.Thresholds);
    return true;
}

// With dayOnly just the day sums go, so the period sums carry on into the next day. The full clear
// leaves one unnamed entry in Templates, the free slot that GetTemplate fills first. Rank is not
// touched in either case.
void ClearWaveMonth(WaveMonthAggregate& a, bool dayOnly)
{
    for (WaveBandGroup& g : a.Bands) {
        if (!dayOnly) {
            g.Score = 0;
            g.WaveIndex = 0;
            g.PeriodLoss = 0;
            g.PeriodDist = 0;
        }
        g.DayLoss = 0;
        g.DayDist = 0;
    }
    if (!dayOnly) {
        a.Distance = 0;
        a.BandDistance.fill(0);
        a.Templates = QVector<WaveTemplate>(1);
        a.TemplateIndex = 0;
    }
}

// The first pass totals the trips and finds the earliest and latest start; the second needs both
// to place each trip on its day.
bool CountTripDays(const QVector<WaveTripRow>& trips, QVector<WaveDayCount>& days, WaveMonthAggregate& a,
                   const WaveEvalSettings& settings)
{
    days.clear();
    if (trips.size() <= 1)
        return false;
    for (int i = 1; i < trips.size(); ++i) {
        const WaveTripRow& t = trips[i];
        ++a.TripCount;
        a.Distance += t.Distance;
        a.BandDistance[1] += t.Dist20;
        a.BandDistance[2] += t.Dist40;
        a.BandDistance[3] += t.Dist60;
        a.BandDistance[4] += t.Dist80;
        a.Acceleration += t.Acceleration;
        a.Deceleration += t.Deceleration;
        if (settings.RankingOptPrint)
            a.EventCount += t.EventCount;
        if (i == 1 || t.StartTime < a.FirstStart)
            a.FirstStart = t.StartTime;
        if (i == 1 || t.StartTime > a.LastStart)
            a.LastStart = t.StartTime;
    }
    const qint64 span = dayIndex(a.FirstStart, a.LastStart);
    if (span < 0)
        return false;
    // Both end dates count, so the 3rd to the 5th gives three entries. Dates without trips keep
    // Trips at 0 and are never closed.
    days = QVector<WaveDayCount>(static_cast<int>(span) + 1);
    for (int i = 1; i < trips.size(); ++i)
        ++days[static_cast<int>(dayIndex(a.FirstStart, trips[i].StartTime))].Trips;
    return true;
}

bool GetTemplate(WaveTripRow& trip, const QVector<WaveCriterion>& criteria, QVector<WaveTemplate>& templates,
                 const WaveEvalSettings& settings, qint32& index)
{
    if (trip.TemplateName.isEmpty() && settings.Thresholds)
        trip.TemplateName = settings.Thresholds->DefaultCriterionID;
    const QString key = trip.TemplateName;
    if (templates.isEmpty())
        templates.resize(1);
    // A template already met is only counted again; UseCount later decides which one scores the
    // period.
    if (FindTemplateIndex(templates, key, index)) {
        ++templates[index].UseCount;
        return true;
    }
    qint32 at = 0;
    // The first template takes the unnamed entry 0 and later ones are appended, so entries stand
    // in the order they were first met.
    if (!templates[0].Name.isEmpty()) {
        templates.append(WaveTemplate{});
        at = static_cast<qint32>(templates.size()) - 1;
    }
    templates[at].Name = key;
    templates[at].UseCount = 1;
    // The entry is already named and counted at this point. On failure it stays without values and
    // index is not set, so the caller has to stop, as CalcWaveMonth does.
    if (!GetCriterionTbl(key, criteria, templates[at], trip.ID))
        return false;
    index = at;
    return true;
}

// Shows the error message itself, so callers only need to pass the failure on.
bool GetCriterionTbl(const QString& name, const QVector<WaveCriterion>& criteria, WaveTemplate& tmpl, qint32 tripId)
{
    qint32 index = -1;
    if (!FindCriterionIndex(criteria, name, index)) {
        Dialogs().message(DialogIcon::None, kAppTitle,
                          QStringLiteral("GetCriterionTbl でエラーが発生しました\n") + MissingTemplateText(tripId, name));
        return false;
    }
    tmpl.Values = criteria[index];
    return true;
}

bool FindTemplateIndex(const QVector<WaveTemplate>& templates, const QString& name, qint32& index)
{
    for (int i = 0; i < templates.size(); ++i) {
        if (templates[i].Name == name) {
            index = i;
            return true;
        }
    }
    // Leaves index unchanged when nothing matches, unlike FindCriterionIndex, which sets it to -1.
    return false;
}

bool FindCriterionIndex(const QVector<WaveCriterion>& criteria, const QString& name, qint32& index)
{
    // Case is ignored here, whereas FindTemplateIndex compares exactly. Names differing only in
    // case therefore get separate template entries with the same criteria values.
    const QString key = name.toUpper();
    for (int i = 0; i < criteria.size(); ++i) {
        if (criteria[i].Name.toUpper() == key) {
            index = i;
            return true;
        }
    }
    index = -1;
    return false;
}

void AddTripWave(const WaveTripRow& trip, WaveMonthAggregate& a, const WaveEvalSettings& settings)
{
    for (int k = 0; k < 5; ++k) {
        const auto [loss, dist] = groupFigures(trip, k);
        // A band without distance adds nothing: the invalid 20 km/h band's -1 stays out.
        if (!(dist > 0))
            continue;
        WaveBandGroup& g = a.Bands[k];
        // With MonCalc the period fields collect daily scores and a day count in CloseWaveSums, so
        // raw loss and distance must not be added to them.
        if (!settings.MonCalc) {
            g.PeriodLoss += loss;
            g.PeriodDist += dist;
        }
        g.DayLoss += loss;
        g.DayDist += dist;
    }
}

// A day close feeds the period only with MonCalc; otherwise its score is overwritten by the final
// close. Example with MonCalc: two days with quotients 0.1 and 0.3 and scores 0.8 and 0.6 leave
// WaveIndex 0.4, PeriodLoss 1.4 and PeriodDist 2, and the final close makes that index 0.2 and
// score 0.7. Without it, the index is total loss over total distance, so longer days weigh more.
void CloseWaveSums(WaveMonthAggregate& a, bool dayClose, const WaveEvalSettings& settings)
{
    const WaveCriterion& t = currentValues(a);
    for (int k = 0; k < 5; ++k) {
        WaveBandGroup& g = a.Bands[k];
        const auto [good, bad] = groupThresholds(t, k);
        if (dayClose) {
            const float v = SafeDivide(g.DayLoss, g.DayDist);
            if (settings.MonCalc)
                g.WaveIndex += v;
            g.Score = CalcScoreRatio(v, good, bad);
            // A speed band counts only the days on which it has distance, so other days do not
            // pull its mean down. Over three days with the band driven on two, it divides by 2 and
            // group 0 by 3.
            if (settings.MonCalc && (k == 0 || g.DayDist > 0)) {
                g.PeriodLoss += g.Score;
                g.PeriodDist += 1;
            }
        } else {
            const float v = SafeDivide(g.PeriodLoss, g.PeriodDist);
            g.Score = v;
            if (settings.MonCalc) {
                // A band without any counted day would otherwise divide by zero.
                g.WaveIndex = g.PeriodDist > 0 ? g.WaveIndex / g.PeriodDist : 0;
            } else {
                g.WaveIndex = v;
                g.Score = CalcScoreRatio(v, good, bad);
            }
        }
    }
}

void SelectMainTemplate(WaveMonthAggregate& a)
{
    qint32 best = 0;
    for (int i = 1; i < a.Templates.size(); ++i) {
        // The strict comparison lets the template met first win a tie.
        if (a.Templates[i].UseCount > a.Templates[best].UseCount)
            best = i;
    }
    a.TemplateIndex = best;
}

void SetWaveRanks(WaveMonthAggregate& a, const RankThresholdTable& thresholds)
{
    // The order must match the groups of Bands, with all speeds first. The grade comes from the
    // score, not from WaveIndex.
    const int items[5] = {RankWave, RankWave20, RankWave40, RankWave60, RankWave80};
    for (int k = 0; k < 5; ++k)
        a.Bands[k].Rank = RankOf(thresholds, items[k], a.Bands[k].Score);
}

}   // namespace WaveRanking

// Tests run from the best grade down and reaching a threshold is enough, so this relies on Ex >= A
// >= B >= C. With 0.8, 0.6, 0.4 and 0, a score of 0.6 gives 3, 0.01 gives 1 and 0 gives 0.
qint32 RankOf(const RankThresholdTable& thresholds, int item, float s)
{
    const RankPoints& p = thresholds.Item(item);
    if (s >= p.Ex)
        return 4;
    if (s >= p.A)
        return 3;
    if (s >= p.B)
        return 2;
    if (s >= p.C && (s > 0 || p.C > 0))
        return 1;
    return 0;
}
