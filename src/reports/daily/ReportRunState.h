#pragma once
// The program-wide state of the daily report run in progress: the flags a run derives from its
// template, the vehicle of the ideal-speed batch entry being written, and the settings of the
// real/ideal speed variant of the batch output. Everything starts False, 0 or empty and keeps
// what its last writer gave it.
#include <QString>

namespace DailyReport {

// The settings of the real/ideal speed variant of the batch output, filled by the ideal-speed
// graph report window before it starts the batch.
struct IdealSpeedReportSettings {
    bool IdealSpeedReportMode = false;
    qint16 GraphChoice = 0;          // 1 normal graph, 2 ideal-speed graph only, 3 both
    bool IdealGraphWanted = false;   // GraphChoice 2 or 3
    qint32 KairiHabaHigh = 0;        // divergence width range, km/h
    qint32 KairiHabaLow = 0;
    qint16 Scale = 0;                // width of a divergence graph in minutes (1 or 5)
    bool Address = false;            // addresses of the divergence episodes wanted
    bool GraphPrinted = false;       // GraphChoice 2: the entry showed an episode
    qint32 PeopleCount = 0;
    qint32 UnprintedCount = 0;
    QString LogFile;
    bool WorstTotalFlg = false;      // a driver totals block is wanted
};

struct ReportRunState {
    bool BikeSheetMarker = false;
    bool StopSheetMarker = false;
    bool DrivingCoachTemplate = false;
    bool SupplyFuelReport = false;
    qint32 ReportTruckID = 0;
    IdealSpeedReportSettings IdealSpeedReport;
};

// The one state of the program.
ReportRunState& TheReportRun();

// After an ideal-speed batch: the switches go back to off; the ranges, scale and address
// choice keep their last values (they count only while the switches are set).
void ClearIdealSpeedSwitches(IdealSpeedReportSettings& settings);

// The template kind of a second sheet's A1: the number the text begins with, rounded (halves
// to even); 0 when it does not begin with a number.
qint32 ReportKindFromText(const QString& a1);

// True when the template's base name is exactly "RUZORED UZAVO" (letter case counts).
bool IsDrivingCoachTemplatePath(const QString& path);

} // namespace DailyReport
