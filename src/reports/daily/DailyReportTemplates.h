#pragma once
// The daily-report templates, defined in code: "日報_GPS" (trucks, with the temporary-stop
// marker), "日報_GPS_BusinessBike" (with the bike marker) and "RUZORED UZAVO" (the driving-coach
// layout: one tall graph of actual and ideal speed, and the coach items in the score chart).
//
// Sheets by position: 1 "Sheet1" the printed report page, 2 "Sheet2" and 3 "Sheet3" the data
// sheets the report fills (Sheet2: five rows per report row and the event list after them;
// Sheet3: ten rows per report row with the graph row first, the count in A1).
// Sheet2 A1 holds the template's kind (0; an EX copy holds 1), B1 "P" the bike marker (bike
// template), C1 "T" the temporary-stop marker (truck template).
//
// Sheet1, one A4 portrait page of 62 rows and 20 narrow columns (A to T) per report row:
//   1      title
//   3-6    date, vehicle number, registration number; driver, office, fuel supplied; departure,
//          return, days, driving time; distance, top speed, sudden accelerations and
//          decelerations, idling
//   7-12   work times (A:J); energy loss (L:N); the band grades (O:T), band labels in O9:O12
//   14-20  distance per speed band (labels in B15:B19, total in row 20); the evaluation items
//          with measured value, score and grade (G:L); wave index and distance share per speed
//          band (M:T, labels in M16:M20)
//   22-28  the evaluation comments
//   30-38  the speed distribution as paired bars (actual and criterion) and the score chart,
//          both painted pictures
//   40-49  the speed graph pictures named by the report row's graph row
//   51-62  the report row's events (date, event, place), ten lines, the last one counting
//          those that did not fit
// The band labels B15:B19, O9:O12 and M16:M20 are rewritten by the bike-band check before the
// page is laid out, so every page carries the labels in force.
//
// Activating a report sheet (any sheet before "Sheet2") with events on lays out every report
// sheet: page 1 is copied once per block (Sheet3 A1 counts them), each page filled from its
// block, the graph bitmaps read into the sheet as pictures (so the files can be deleted), row
// breaks after each page and the print area over all pages. A report sheet named after a
// driver (one per driver in the batch's sheet unit) takes that driver's blocks; a sheet whose
// name names no driver (the only one, or a copy whose rename was refused) takes all.
// An EX copy (kind 1 or more) has its Sheet3 blocks one row lower; the page finds them by the
// score row.
#include "platformgui/Workbook.h"

#include <QString>
#include <functional>
#include <memory>

namespace DailyReport {

// The names the run and the settings use (".xls"); the build writes the ".xlsx" of each, which
// the template lookup reads in place of a missing ".xls".
inline const QString kGpsReportFile = QStringLiteral("日報_GPS.xls");
inline const QString kBikeReportFile = QStringLiteral("日報_GPS_BusinessBike.xls");
inline const QString kCoachReportFile = QStringLiteral("RUZORED UZAVO.xls");
inline const QString kGpsReportDefinition = QStringLiteral("日報_GPS");
inline const QString kBikeReportDefinition = QStringLiteral("日報_GPS_BusinessBike");
inline const QString kCoachReportDefinition = QStringLiteral("RUZORED UZAVO");

// The first sheet's title of the truck and of the ideal-speed template.
inline const QString kGpsReportTitle = QStringLiteral("運転日報");
inline const QString kIdealReportTitle = QStringLiteral("運転日報（理想速度）");

enum class DailyReportStyle { Speed, Bike, Coach };

// Which report opens the template: the daily report (the template the settings name) or the
// ideal-speed report (its own "日報_GPS_IDEAL").
enum class DailyReportUse { Daily, IdealSpeed };

// Names the definition of a daily-report template file (templatePath as the run names it; the
// messages name the file read, the ".xlsx" of a ".xls" name): the daily-report definition the
// file names; for a file without one (another spreadsheet program drops it when it saves), from
// the report sheets before "Sheet2" and "Sheet3", and the marker "P" (Sheet2 B1, business bikes)
// or "T" (Sheet2 C1, the GPS report, or the ideal-speed one when its title says so; the
// ideal-speed report refuses a title of neither); without a marker the coach template, known by
// its file name. The ideal-speed report takes only the ideal-speed definition; the daily report
// takes the coach definition exactly when the file name is the coach template's (the run's
// DrivingCoachTemplate), any other daily definition otherwise. Anything else (another report's
// template too, named as what it is) throws WorkbookError naming the file, so that no wrong or
// blank report is printed. The file named is worked out when the recogniser is built, so build
// it right before the read.
std::function<QString(const Workbook&)> DailyReportRecogniser(const QString& templatePath,
                                                              DailyReportUse use = DailyReportUse::Daily);

std::unique_ptr<Workbook> BuildDailyReportTemplate(DailyReportStyle style, const QString& definition, int kind = 0);

// The template's macro: what activating `activated` does (nothing unless it is a report sheet
// and Sheet3 A1 counts at least one block).
void DailyReportSheetActivated(Workbook& book, Worksheet& activated);

// Adds one daily-report template to the list templates (macro) and to the build's templates.
void AddDailyReportTemplate(const QString& xlsFile, const QString& definition,
                            std::function<std::unique_ptr<Workbook>()> build);

} // namespace DailyReport

// Registers the daily-report templates with the program's templates.
void RegisterDailyReportTemplates();
