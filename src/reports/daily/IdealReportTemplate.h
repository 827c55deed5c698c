#pragma once
// The template of the ideal-speed graph batch report ("日報_GPS_IDEAL"): the daily report's
// speed layout under its own title; the graph rows carry the divergence close-ups.
#include "platformgui/Workbook.h"

#include <memory>

namespace DailyReport {

inline constexpr const char* kIdealReportDefinition = "日報_GPS_IDEAL";

std::unique_ptr<Workbook> BuildIdealReportTemplate();

} // namespace DailyReport

// Registers the template with the build's template writer and the daily report's sheet macro.
void RegisterIdealReportTemplate();
