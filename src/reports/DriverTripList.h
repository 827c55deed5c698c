#pragma once
// The per-driver trip list ("乗務員別運行一覧表"): one line per trip and driver in a period,
// grouped by driver with a head row and a total line, and the wave index (energy loss per
// distance over a trip's valid speed bands).
//
// Its template "乗務員別運行一覧表" holds two sheets:
//
//   1 "PrintSheet"  the printed list, plain A4 portrait, six columns:
//                     A1  the month heading (written by the list)    B1:F1 the title, merged
//                     row 3  headings 乗務員／運行日, 走行距離(km), 急加速(回), 急減速(回),
//                            波状指数, ボタン(回), bold on grey, framed
//                     row 4.. the DataSheet lines, laid out when the sheet is activated while
//                            DataSheet B1 holds 1: a driver's head row (name, "n件", bold on
//                            pale blue), the trip lines (date, distance 0.0, counts, wave index
//                            0.000), the total line ("合計", bold, a rule above); framed; pages
//                            break where a page is full
//   2 "DataSheet"   filled by the list: B1 the activation flag, A2 the month heading, A3 the
//                   title, row 10 the column captions, from row 11 the lines (a head row: A
//                   name, B trip count; trip lines: A "yyyy/mm/dd", B distance, C and D sudden
//                   accelerations and decelerations, E wave index, F button presses; a total
//                   line: B..F; the end mark: A empty, B 0).
#include "core/BatchCondition.h"
#include "core/WaveTripRow.h"
#include "reports/ListReports.h"

#include <memory>
#include <vector>

class clsAlarmLong;

namespace mdlPrintJyomuList {

inline constexpr const char* kTemplateFile = "乗務員別運行一覧表.xls";
inline constexpr const char* kDefinition = "乗務員別運行一覧表";
inline constexpr int kFirstDataRow = 11;     // DataSheet: the first group's head row
inline constexpr int kFirstPrintRow = 4;     // PrintSheet: the first laid-out line

// The whole list: query, rows, workbook, preview. Messages go through the dialog service.
void PrintDriverTripList(const BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progStep);

// The statement for the condition: trips starting in the period (bounds bound), one row per
// trip and driver, in driver and start order; the driver's only when DriverID is not 0.
ListQuery GetTripListSql(const BatchCondition& condition);

// Reads the rows (band rule applied); false after its own message when there is none or the
// query fails (rows left empty).
bool ReadGeneral(const ListQuery& query, std::vector<WaveTripRow>& rows, clsAlarmLong* progMax, clsAlarmLong* progStep);

// Fills the valid bands' totals: a band counts when its distance is above 0 and its energy
// loss is 0 or above.
void ApplyBandRule(WaveTripRow& row);

// The DataSheet lines and headings of the rows (progress: one step per trip line).
void WriteLines(const BatchCondition& condition, const std::vector<WaveTripRow>& rows, Worksheet& data, Worksheet& print,
                clsAlarmLong* progStep);
// Writes the workbook and presents it.
void WriteDriverTripList(const BatchCondition& condition, const std::vector<WaveTripRow>& rows, clsAlarmLong* progStep);

// The template's definition and its macro: PrintSheet laid out from DataSheet when activated
// while DataSheet B1 holds 1.
std::unique_ptr<Workbook> DriverTripListTemplate();
void LayoutPrintSheet(Workbook& book, Worksheet& activated);

} // namespace mdlPrintJyomuList
