#pragma once
// The evaluation data sheet of the daily report ("Sheet3"): one block of ten rows per report
// row with the item scores, measured values, grades and comments, the speed distribution
// against the criteria's target, and the score row the template plots. The template reads
// these cells; rows R + 8 and R + 9 of each block are the graph rows' and are left alone.
#include "reports/daily/ReportTrip.h"

#include <QStringList>
#include <span>
#include <vector>

class Worksheet;

namespace DailyReport {

// The placeholder every grid cell starts with (text "--").
inline constexpr const char* kSheet3Placeholder = "'--";

// The first row of block `block` (from 0): 10 × block + 2, one lower when reportKind >= 1.
qint32 Sheet3BlockRow(qint32 block, qint32 reportKind);

// True when the writers (both data sheets) take row `index`: the driver filter (above 0) must
// match and, in the ideal-speed batch, a trip row must belong to the batch entry's vehicle.
bool IsReportRowShown(const std::vector<ReportTrip>& trips, size_t index, qint32 driverFilter);

// Writes the blocks of rows 1..n (row 0 first when the driver totals are wanted) and returns
// the blocks written for rows 1..n; 0 when the sheet refused a write (blocks already written
// stay).
qint32 WriteReportSheet3(Worksheet& sheet, const std::vector<ReportTrip>& trips, const QStringList& comments,
                         qint32 reportKind, qint32 driverFilter);

// The comment line for an item's grade: groups of five lines per item (4 wave from 1, 5 sudden
// acceleration from 6, 7 idling from 11, 6 speed distribution from 21, 9 temporary stops from
// 26, 8 total from 31), EX..D picking the first to fifth; 0 (the fixed text) when the list has
// no lines or the line is beyond them.
qint32 GetCommentIndex(const QStringList& comments, qint32 item, const QString& grade);

// The comment text as a cell shows it: CR LF pairs become line feeds.
QString CommentCellText(const QStringList& comments, qint32 item, const QString& grade);

// Three rows from `row`, columns A..K fastest band first: the labels with the actual shares,
// the actual shares, and the target shares (capped at 1).
void WriteSpeedBandRows(Worksheet& sheet, const ReportTrip& trip, qint32 row);

// 15 bins of 10 km/h folded into 11 (0-30 together, 120 and above together); any other size
// is copied into 11 elements.
std::vector<float> FoldSpeedBands(std::span<const float> shares);

// Score × 4 of the wave, sudden acceleration, speed distribution and idling items in A..D
// (with the coaching template: acceleration and deceleration per distance, wave 40 and 20).
void WriteScoreRow(Worksheet& sheet, const ReportTrip& trip, qint32 row);

} // namespace DailyReport
