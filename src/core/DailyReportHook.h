#pragma once
// The way windows below the reports library start the daily report of stored trips: the
// reports library installs the run at start-up; until then a request does nothing.
#include <QString>
#include <functional>

// Where the run writes its progress texts (the caller's status panel).
using DailyReportStatus = std::function<void(const QString&)>;
using DailyReportRunner = std::function<void(const DailyReportStatus& status, const QString& tripIds)>;

void SetDailyReportRunner(DailyReportRunner runner);
// The daily report of the comma list of trip IDs; returns when it is shown or printed.
void RunDailyReport(const DailyReportStatus& status, const QString& tripIds);
