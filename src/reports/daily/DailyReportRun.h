#pragma once
// The daily driving report of one or more stored trips: the template chosen from the settings,
// a new workbook made from it, the report data loaded and graded, the data sheets and graph
// rows written, and the printed sheet shown in the preview or sent once to the printer. The
// template choice, the marker checks and the graph clean-up serve the batch output as well.
#include "core/Places.h"
#include "platformgui/Workbook.h"
#include "reports/daily/ReportDataLoad.h"
#include "reports/daily/ReportSamples.h"
#include "reports/daily/ReportTrip.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace DailyReport {

inline constexpr const char* kTemplateCheckTitle = "設定確認";
inline constexpr const char* kPrintErrorTitle = "印刷エラー";

// The template the settings name ("MirelkaReptName", with business motorcycles
// "MirelkaReptNameBB"), defaulting to the program folder's "日報_GPS.xls" or
// "日報_GPS_BusinessBike.xls". Sets BikeSheetMarker to the bike bands switch.
QString ChooseDailyReportTemplate();
// False after the "設定確認" message when no template file (nor its ".xlsx") exists; else sets
// DrivingCoachTemplate from the file's base name and returns true.
bool AcceptDailyReportTemplate(const QString& templatePath);
// The report kind of the second sheet's A1 (2 becomes 0 with the supply-fuel form where the
// table exists); sets SupplyFuelReport.
qint32 ApplyReportKind(const Worksheet& sheet2);

// Sheet 2 B1 "P" with bike bands on: B1 emptied, the bike band labels written on sheet 1 and
// BikeSheetMarker set; otherwise BikeSheetMarker off and the cell left alone.
void CheckBikeMarker(Workbook& book);
// Sheet 2 C1 "T" with temporary-stop checking on: C1 emptied and StopSheetMarker set.
void CheckStopMarker(Workbook& book);

// The whole run for a comma list of trip IDs; surface is the graph drawing surface, status
// the caller's status panel (it keeps the last text).
void PrintDailyReport(QImage& surface, const ReportStatusSink& status, const QString& tripList);

// Installs the run where the windows ask for it (the core hook) and returns the main window's
// printer: the report with the owner's status bar as its panel, cleared when the run ends.
std::function<void(QWidget* owner, const QString& tripIds)> InstallDailyReportRun();

} // namespace DailyReport
