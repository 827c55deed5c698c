#pragma once
// The daily reports of many stored trips written into workbook files of an output folder,
// without preview: one workbook per driver (book unit), one report sheet per driver in one
// workbook (sheet unit), or, in the ideal-speed variant, one workbook per driver and vehicle
// with the drivers whose graphs showed no divergence listed in a log file.
#include "reports/daily/ReportDataLoad.h"
#include "trip/TripData.h"

#include <QImage>
#include <QString>
#include <vector>

class clsAlarmLong;
class DbConnection;

namespace DailyReport {

inline constexpr qint32 kSheetUnit = 1;
inline constexpr qint32 kBookUnit = 0;
inline constexpr const char* kIdealReportFile = "日報_GPS_IDEAL.xls";

// The registration number of the ideal-speed entry being written (used in its file name).
QString& ReportRegNumber();

// The drivers of the trips, in driver order (rows 1..n, element 0 a placeholder); in the
// ideal-speed variant one row per driver and vehicle, its DriverName holding name, TAB, vehicle
// ID, TAB, registration number. Returns n; 0 with the list emptied when there is none or the
// list is not a list of trip numbers.
qint32 LoadDriverList(DbConnection& db, const QString& tripList, std::vector<TripDriver>& drivers);

// Copies the template to outputFolder/[prefix_]運転レポート.<ext> ("運行日報" in the ideal-speed
// variant), replacing a file of that name (read-only too). False when it cannot.
bool MakeOutputCopy(const QString& outputFolder, const QString& templatePath, QString& outputPath,
                    const QString& prefix);

// A file name part made safe: characters a file name cannot hold become "_".
QString FileNameSafe(const QString& text);

// The whole batch: unit kSheetUnit or any other value for the book unit. picture is the graph
// drawing surface, status the caller's status panel (emptied at the end); progMax receives the
// number of steps once, progStep 1 at every step. Messages go through the dialog service.
void OutputDailyReports(QImage& picture, const ReportStatusSink& status, const QString& tripList,
                        clsAlarmLong* progMax, clsAlarmLong* progStep, const QString& outputFolder, qint32 unit);

} // namespace DailyReport
