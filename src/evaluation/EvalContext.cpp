/*
 * Copies the evaluation switches, feature flags, weights and Total grade thresholds from the
 * configuration into an evaluation context, and hands four of the switches back afterwards.
 * FromConfig fills a fresh context, while TheEvaluationContext returns one shared instance, which
 * holds its default values until LoadConfig runs on it.
 */
#include "evaluation/EvalContext.h"

#include "core/GlobalConfig.h"

EvaluationContext EvaluationContext::FromConfig(const GlobalConfig& config, const RankThresholdTable& ranks)
{
    EvaluationContext ctx;
    ctx.LoadConfig(config, ranks);
    return ctx;
}

void EvaluationContext::LoadConfig(const GlobalConfig& config, const RankThresholdTable& ranks)
{
    EvaluationContext& ctx = *this;
    ctx.ItemExcludeFlags = config.ItemExcludeFlags;
    ctx.WeightedTotalMode = config.WeightedTotalMode;
    ctx.EvalMonCalc = config.EvalMonCalc;
    ctx.EvalReportType = config.EvalReportType;
    ctx.SystemModel = config.LoginInfo.SystemModel;
    ctx.UseTemporarilyStop = config.UseTemporarilyStop;
    ctx.HasTmpAddColumns = config.FeatureFlags.HasTmpAddColumns;
    ctx.HasCo2Column = config.FeatureFlags.HasCo2Column;
    ctx.HasIdlCut = config.FeatureFlags.HasIdlCut;
    ctx.HasMileage = config.FeatureFlags.HasMileage;
    ctx.HasCriterionHistory = config.FeatureFlags.HasCriterionHistory;
    ctx.BBMode = config.BBMode;
    ctx.TensuHaibun01 = config.TensuHaibun01;
    ctx.TensuHaibun02 = config.TensuHaibun02;
    ctx.DefaultCriterionID = ranks.DefaultCriterionID;
    // The period grade reads the Total row of the thresholds, so that it is a real grade.
    ctx.ItemTable.Total.Ex = ranks.Total.Ex;
    ctx.ItemTable.Total.A = ranks.Total.A;
    ctx.ItemTable.Total.B = ranks.Total.B;
    ctx.ItemTable.Total.C = ranks.Total.C;
}

void EvaluationContext::StoreSwitches(GlobalConfig& config) const
{
    // The flags and weights that a run just reads are not written back; CalcGrade and CalcTotal
    // change the first two of these.
    config.ItemExcludeFlags = ItemExcludeFlags;
    config.WeightedTotalMode = WeightedTotalMode;
    config.EvalMonCalc = EvalMonCalc;
    config.EvalReportType = EvalReportType;
}

EvaluationContext& TheEvaluationContext()
{
    // Built on the first call and kept until the program ends, so state carries over between runs.
    static EvaluationContext ctx;
    return ctx;
}
