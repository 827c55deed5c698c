#pragma once
// The evaluation engine's state: the item table loaded per trip, the idling cut of the
// template loaded last, the evaluation switches and the configuration it reads. The
// program has one (TheEvaluationContext()); tests build their own.
#include "core/RankThreshold.h"
#include "evaluation/EvalRecords.h"

#include <array>

struct GlobalConfig;

struct EvaluationContext {
    // State written by a run.
    EvaluationItemTable ItemTable;
    qint16 LoadedIdlCut = 0;

    // The evaluation switches (the ranking window sets them; the engine writes items 3 and 4,
    // and in the GPS-logger model the other items and WeightedTotalMode).
    std::array<bool, 11> ItemExcludeFlags{};   // 1 to 10, True = left out of the total
    bool WeightedTotalMode = false;
    bool EvalMonCalc = false;
    qint16 EvalReportType = 0;

    // Read from the configuration.
    int SystemModel = 0;
    bool UseTemporarilyStop = false;
    bool HasTmpAddColumns = false;
    bool HasCo2Column = false;
    bool HasIdlCut = false;
    bool HasMileage = false;
    bool HasCriterionHistory = false;
    qint16 BBMode = 0;
    qint32 TensuHaibun01 = 50;
    qint32 TensuHaibun02 = 50;
    QString DefaultCriterionID;

    // Takes the switches, flags and weights from the configuration, the default template's
    // name from the rank thresholds, and the Total grade thresholds into the item table; the
    // thresholds loaded by earlier runs stay as they were.
    void LoadConfig(const GlobalConfig& config, const RankThresholdTable& ranks);
    static EvaluationContext FromConfig(const GlobalConfig& config, const RankThresholdTable& ranks);
    // Hands the switches back to the configuration (what the engine changed stays visible).
    void StoreSwitches(GlobalConfig& config) const;
};

EvaluationContext& TheEvaluationContext();
