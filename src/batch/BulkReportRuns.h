#pragma once
// The bulk report runs of the two trip check-list windows: the ticked trips handed to the bulk
// daily-report writer, for the plain driving report (one workbook or one sheet per driver) or
// for the ideal-speed graph report (one workbook per driver and vehicle), with the latter's
// options kept as settings and its list of drivers left without a deviation graph.
#include "reports/daily/ReportRunState.h"

#include <QImage>
#include <QString>
#include <functional>

class clsAlarmLong;

namespace BulkReports {

// One call of the bulk daily-report writer.
struct BulkReportCall {
    QString TripList;                  // ticked trip IDs joined by ","
    clsAlarmLong* ProgMax = nullptr;
    clsAlarmLong* ProgValue = nullptr;
    QString OutputFolder;
    qint32 SheetFlag = 0;              // 1: one workbook, one sheet per driver
    std::function<void(const QString&)> Status;   // the window's progress-text panel
    QImage* Picture = nullptr;                    // the window's graph drawing surface
};
using BulkReportWriter = std::function<void(const BulkReportCall&)>;

// Replaces the writer (tests record the calls); nullptr puts back the report library's
// OutputDailyReports.
void SetBulkReportWriter(BulkReportWriter writer);
void CallBulkReportWriter(const BulkReportCall& call);

inline constexpr const char* kNotOutputListName = "乖離ワースト５未出力リスト.txt";

// The ideal-speed report's options as the window shows them.
struct IdealReportOptions {
    qint16 PrintPattern = 3;   // 1 "通常", 2 "理想速度グラフのみ", 3 "両方"
    QString HabaLow = QStringLiteral("5");    // the deviation boxes' texts
    QString HabaHigh = QStringLiteral("20");
    qint16 GraphScale = 5;     // minutes: 1 or 5
    bool Address = false;
    bool WorstTotal = false;
    QString OutputFolder;
};

// Reads the stored options. A report kind other than 1 to 3 is taken as "両方"; an output
// folder that does not exist gives the My Documents folder.
IdealReportOptions ReadIdealReportSettings();
// Keeps a folder picked by the operator (at once, not at OK).
void SaveIdealOutputFolder(const QString& folder);
// The five report keys written at OK, in their order (the totals flag follows the block).
void SaveIdealReportSettings(const IdealReportOptions& options);
void SaveWorstTotalSetting(bool worstTotal);
// The report block as the writer reads it: mode on, the kind, the graph wish, the ordered
// deviation range, scale, addresses, zeroed counters, the totals flag and the list's path.
void FillIdealSpeedBlock(DailyReport::IdealSpeedReportSettings& block, const IdealReportOptions& options);

QString NotOutputListPath(const QString& folder);
// Deletes the list of an earlier run. False, after the message, when it is still there.
bool DeleteNotOutputList(const QString& path);
// The closing lines: a rule of 40 "=", "計 n/m人" and the rule again (CP932, CR LF, appended).
bool AppendNotOutputTotals(const QString& path, qint32 notOutput, qint32 people);
QString NotOutputQuestion(qint32 notOutput, qint32 people);

enum class RunEnd { Hide, StayOpen };

// The ideal-speed run once its checks passed: settings saved, block filled, the writer called,
// the block's switches cleared; a not-output list gets its totals and the operator is asked
// whether to open it. A cancelled run ends there, with the window left open.
RunEnd RunIdealSpeedReports(const IdealReportOptions& options, const QString& tripList, clsAlarmLong* progMax,
                            clsAlarmLong* progValue, const std::function<void(const QString&)>& status,
                            QImage* picture);

// True when the driving-report run writes for business motorcycles.
bool SupportRunBikes(qint16 bbMode, bool standardOnly);
// The driving-report run: the motorcycle mode (and speed bands) for the call only, the writer,
// the mode put back.
RunEnd RunSupportReports(const QString& tripList, const QString& folder, qint32 sheetFlag, bool bikes,
                         clsAlarmLong* progMax, clsAlarmLong* progValue,
                         const std::function<void(const QString&)>& status, QImage* picture);

} // namespace BulkReports
