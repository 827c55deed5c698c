/*
 * Keeps the installed callback in a function-local static, built on first use, so installing works
 * even during static initialisation.
 */
#include "core/DailyReportHook.h"

namespace {
DailyReportRunner& runner()
{
    static DailyReportRunner r;
    return r;
}
} // namespace

void SetDailyReportRunner(DailyReportRunner r)
{
    runner() = std::move(r);
}

void RunDailyReport(const DailyReportStatus& status, const QString& tripIds)
{
    if (runner())
        runner()(status, tripIds);
}
