#pragma once
// One driver's wave index over a period, for all speeds (group 0) and the four speed bands
// (groups 1 to 4), each scored against the wave thresholds of the criteria template the trips
// were evaluated with and graded by the rank thresholds. Either over the whole period, or, with
// MonCalc, as the mean of daily values.
#include "core/RankThreshold.h"
#include "core/WaveTripRow.h"
#include "evaluation/WaveRankingInputs.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <array>

struct GlobalConfig;

namespace WaveRanking {

struct WaveTemplate {
    QString Name;
    qint32 UseCount = 0;
    WaveCriterion Values;   // the ten thresholds (its Name is not used)
};

struct WaveBandGroup {
    float Score = 0;
    float WaveIndex = 0;
    qint32 Rank = 0;      // 4 Ex, 3 A, 2 B, 1 C, 0 D
    float PeriodLoss = 0;  // MonCalc: the sum of the daily scores
    float PeriodDist = 0;  // MonCalc: the number of days counted
    float DayLoss = 0;
    float DayDist = 0;
};

struct WaveMonthAggregate {
    std::array<WaveBandGroup, 5> Bands{};   // 0 all speeds, 1..4 the 20, 40, 60, 80 km/h bands
    qint32 TripCount = 0;
    double Distance = 0;
    qint32 Acceleration = 0;
    qint32 Deceleration = 0;
    qint32 EventCount = 0;
    std::array<double, 5> BandDistance{};   // 1..4
    QDateTime FirstStart;
    QDateTime LastStart;
    QVector<WaveTemplate> Templates = QVector<WaveTemplate>(1);
    qint32 TemplateIndex = 0;
};

struct WaveEvalSettings {
    bool MonCalc = false;
    bool RankingOptPrint = false;
    const RankThresholdTable* Thresholds = nullptr;   // grades and the default template's name
    static WaveEvalSettings FromConfig(const GlobalConfig& config, const RankThresholdTable& thresholds);
};

// Per calendar day from FirstStart to LastStart: trips starting that day, and those added.
struct WaveDayCount {
    qint32 Trips = 0;
    qint32 Added = 0;
};

// The whole evaluation of one driver's trips (from element 1, ascending start). False without
// trips, or when a trip's template is not among the criteria: then the group-0 wave index is -1,
// which the ranking takes as "no result".
bool CalcWaveMonth(WaveMonthAggregate& aggregate, QVector<WaveTripRow>& trips, const QVector<WaveCriterion>& criteria,
                   const WaveEvalSettings& settings);
void ClearWaveMonth(WaveMonthAggregate& aggregate, bool dayOnly);
bool CountTripDays(const QVector<WaveTripRow>& trips, QVector<WaveDayCount>& days, WaveMonthAggregate& aggregate,
                   const WaveEvalSettings& settings);
// Finds or adds the trip's template (an empty name becomes the default template, in the trip too).
bool GetTemplate(WaveTripRow& trip, const QVector<WaveCriterion>& criteria, QVector<WaveTemplate>& templates,
                 const WaveEvalSettings& settings, qint32& index);
// The failure message names the trip (tripId) whose template is missing.
bool GetCriterionTbl(const QString& name, const QVector<WaveCriterion>& criteria, WaveTemplate& tmpl, qint32 tripId);
bool FindTemplateIndex(const QVector<WaveTemplate>& templates, const QString& name, qint32& index);
bool FindCriterionIndex(const QVector<WaveCriterion>& criteria, const QString& name, qint32& index);
void AddTripWave(const WaveTripRow& trip, WaveMonthAggregate& aggregate, const WaveEvalSettings& settings);
void CloseWaveSums(WaveMonthAggregate& aggregate, bool dayClose, const WaveEvalSettings& settings);
void SelectMainTemplate(WaveMonthAggregate& aggregate);
void SetWaveRanks(WaveMonthAggregate& aggregate, const RankThresholdTable& thresholds);

}   // namespace WaveRanking

// Grade of a score against an item's thresholds: 4 Ex, 3 A, 2 B, 1 C, 0 D; a score of 0 is C
// only when C itself is above 0.
qint32 RankOf(const RankThresholdTable& thresholds, int item, float score);
