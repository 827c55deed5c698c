/*
 * Copies the report choice from the program-wide configuration and back. Saving sets the
 * program-wide flag first, then returns whether the settings file took the value.
 */
#include "reports/ReportSettings.h"

#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"

ReportSettings ReportSettings::FromConfig(const GlobalConfig& config)
{
    ReportSettings s;
    s.RankingOptPrint = config.RankingOptPrint;
    return s;
}

bool ReportSettings::Save(GlobalConfig& config) const
{
    config.RankingOptPrint = RankingOptPrint;
    return SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("ReportSet"), QStringLiteral("RankingOptPrint"),
                          RankingOptPrint);
}
