#pragma once
// The scoring engine of the driving evaluation: one run scores a driver's trips of a period
// against the criteria templates, day by day and over the period, into one aggregate.
// All state lives in the EvaluationContext handed in; no database access.
#include "evaluation/EvalContext.h"
#include "evaluation/EvalRecords.h"

#include <QDate>
#include <QVector>

// Scores the trips (from element 1, start order). perDay fills DayTotal/DayEvaluated counted
// from baseDate. True when the period was evaluated; aggregates[0] is readable either way.
// The trip records are changed by the run (normalised, template names filled in).
bool CalcData(EvaluationContext& ctx, QVector<EvalAggregate>& aggregates, QVector<EvalTripRecord>& trips,
              const QVector<EvalCriterion>& criteria, bool showNoTrips, bool perDay, const QDate& baseDate,
              bool refDateIsStart);

// Work table of a run: trips per day from FirstDay, and how many were added.
struct DayTripCounter {
    QVector<qint32> TripsTotal;
    QVector<qint32> TripsDone;
};
bool CalcGeneral(const QVector<EvalTripRecord>& trips, DayTripCounter& counters, EvalAggregate& aggregate,
                 bool refDateIsStart);

// Per-trip steps.
void CalcGrade(EvaluationContext& ctx, EvalTripRecord& trip);
void AddTripSums(const EvaluationContext& ctx, const EvalTripRecord& trip, EvalAggregate& aggregate);
void CalcDistScore(const EvaluationContext& ctx, const EvalTripRecord& trip, EvalAggregate& aggregate, int templateIndex);

// Templates.
bool GetTemplate(EvaluationContext& ctx, EvalTripRecord& trip, const QVector<EvalCriterion>& criteria,
                 QVector<EvalTemplate>& templates, int& templateIndex);
int FindTemplate(const QVector<EvalTemplate>& templates, const QString& name);   // -1 when absent
// The failure message names the trip (tripId) whose template is missing.
bool GetCriterionTbl(const EvaluationContext& ctx, const QString& name, const QVector<EvalCriterion>& criteria,
                     EvalTemplate& tpl, qint32 tripId);
void ChooseMainTemplate(EvalAggregate& aggregate);

// Scores and totals.
void CalcPoint(EvaluationContext& ctx, EvalAggregate& aggregate, bool dayClose);
void CalcTotal(EvaluationContext& ctx, EvalAggregate& aggregate, bool dayClose);
void SetGradeTexts(const EvaluationContext& ctx, EvalAggregate& aggregate);

// Records.
void CreateAggregates(const QVector<EvalTripRecord>& trips, QVector<EvalAggregate>& aggregates);
void ResetAggregate(EvalAggregate& aggregate, bool dayOnly);
