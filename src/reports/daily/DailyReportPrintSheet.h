#pragma once
// The printed page of the daily-report templates: where its cells lie (shared by the template
// builder and the page layout) and the layout pass that fills it from the data sheets.
#include "platformgui/Workbook.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace DailyReport {

// Positions on page 1 (row, column); page p (from 0) lies kPageRows * p rows lower.
namespace ReportPage {
constexpr int kPageRows = 62;
constexpr int kColumns = 20;              // A to T
constexpr double kColumnWidth = 4.3;      // characters
struct At { int Row, Column; };
// Header values
constexpr At kDate{3, 3}, kTruckNo{3, 9}, kRegNumber{3, 13};
constexpr At kDriver{4, 3}, kBelong{4, 13}, kFuel{4, 19};
constexpr At kStart{5, 3}, kEnd{5, 9}, kDays{5, 15}, kDriveTime{5, 18};
constexpr At kDistance{6, 3}, kMaxSpeed{6, 8}, kAcc{6, 12}, kDec{6, 15}, kIdling{6, 18};
// Work times: ten values, rows 8-12 in D and I
constexpr int kWorkTimeRow = 8;
constexpr int kWorkTimeColumns[2] = {4, 9};
// Energy loss values (N9, N10)
constexpr At kLossHigh{9, 14}, kLossLow{10, 14};
// Band grades: labels O9:O12, wave index Q, score S, grade T
constexpr int kBandGradeRow = 9;
constexpr int kBandLabelColumn = 15, kBandIndexColumn = 17, kBandScoreColumn = 19, kBandGradeColumn = 20;
// Distance per band: labels B15:B19, values D15:D19, total D20
constexpr int kBandDistRow = 15;
constexpr int kBandDistLabelColumn = 2, kBandDistColumn = 4;
// Evaluation items: rows 15-20, value I, score K, grade L
constexpr int kItemRow = 15;
constexpr int kItemValueColumn = 9, kItemScoreColumn = 11, kItemGradeColumn = 12;
// Wave index per band: labels M16:M20, index O, share Q
constexpr int kBandWaveRow = 16;
constexpr int kBandWaveLabelColumn = 13, kBandWaveColumn = 15, kBandShareColumn = 17;
// Comments: rows 23-28, text in D
constexpr int kCommentRow = 23, kCommentColumn = 4;
// Charts: speed distribution A31:J38, score chart L31:T38
constexpr int kChartTop = 31, kChartBottom = 38;
constexpr int kBandChartLeft = 1, kBandChartRight = 10, kScoreChartLeft = 12, kScoreChartRight = 20;
// Graph pictures A41:T49
constexpr int kGraphTop = 41, kGraphBottom = 49;
// Events: rows 53-62, date A, event E, place I
constexpr int kEventRow = 53, kEventLines = 10;
constexpr int kEventDateColumn = 1, kEventNameColumn = 5, kEventPlaceColumn = 9;
// The six evaluation items in page order and their Sheet3 columns (0: the temporary-stop item,
// taken from Sheet2's drive-time cell).
constexpr int kItemColumns[6] = {1, 4, 5, 7, 0, 13};
} // namespace ReportPage

// Sheet3 row of the first block's score row: 2, or 3 in an EX copy; found from the sheet (the
// score row's A holds a number); 0 when neither does.
int FirstScoreRow(const Worksheet& sheet3);

// Lays out one report sheet from the data sheets: the given Sheet2/Sheet3 blocks (from 0), one
// page each.
void LayoutReportSheet(Worksheet& print, const Worksheet& sheet2, const Worksheet& sheet3,
                       const QList<int>& blocks, int blockCount, bool coach);

} // namespace DailyReport
