#pragma once
// The idling list ("アイドリング集計表"): distance, sudden acceleration and deceleration counts,
// wave index, idling time and idling share of the trips of a period, per driver. A day range
// lists every trip, grouped by driver with a head and a total line (as the trip list does); a
// calendar month lists one line per driver and a total line for all.
//
// Its two templates hold "PrintSheet" (plain A4 portrait, seven columns, laid out from
// DataSheet when activated while DataSheet B1 holds 1) and "DataSheet" (B1 the activation flag,
// A2 the month heading, A3 the title, row 10 the captions, from row 11 the lines).
//   daily unit:   head row A name, B trip count; trip line A "yyyy/mm/dd", B distance,
//                 C/D sudden accelerations/decelerations, E wave index, F idling "hh:mm:ss",
//                 G idling share; total line B..G; end mark A empty, B 0.
//   monthly unit: one line per driver (A name, B..G as above), then "T" with the totals, then
//                 "*" and 0.
#include "core/BatchCondition.h"
#include "reports/ListReports.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

class clsAlarmLong;

struct IdlingListRow {
    qint32 ID = 0;
    QDateTime StartTime;
    qint32 DriverID = 0;
    QString DriverName;
    float Distance = 0;
    qint32 Acceleration = 0;
    qint32 Deceleration = 0;
    qint32 IdlingTime = 0;   // seconds
    float Idling = 0;        // share as stored, in percent (daily unit only)
    qint32 Waiting = 0;      // seconds
    float EnergyLossTotal = 0;
    float DistTotal = 0;
    float EnergyLoss20 = 0, EnergyLoss40 = 0, EnergyLoss60 = 0, EnergyLoss80 = 0;
    float Dist20 = 0, Dist40 = 0, Dist60 = 0, Dist80 = 0;
};

namespace mdlPrintIdlingList {

inline constexpr const char* kDailyTemplateFile = "アイドリング集計表_日単位.xls";
inline constexpr const char* kMonthlyTemplateFile = "アイドリング集計表_月単位.xls";
inline constexpr const char* kDailyDefinition = "アイドリング集計表_日単位";
inline constexpr const char* kMonthlyDefinition = "アイドリング集計表_月単位";
inline constexpr int kFirstDataRow = 11;
inline constexpr int kFirstPrintRow = 4;

// The whole list: RangeKind not 0 the daily unit, 0 the monthly unit.
void PrintIdlingList(const BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progStep);

// Trips starting in the period, one row per trip and driver, in driver and start order;
// BelongID above 0: the driver's own office; DriverID not 0: that driver. Values bound.
ListQuery GetIdlingListSql(const BatchCondition& condition);

// One row per record (band rule applied); false after its own message (rows left empty).
bool ReadGeneral(const ListQuery& query, std::vector<IdlingListRow>& rows, clsAlarmLong* progMax, clsAlarmLong* progStep);
// One row per driver with the sums of the driver's trips.
bool ReadGeneralByDriver(const ListQuery& query, std::vector<IdlingListRow>& rows, clsAlarmLong* progMax,
                         clsAlarmLong* progStep);

// Adds the trip's valid bands (distance above 0, energy loss 0 or above) to the row's totals.
void AddValidBands(IdlingListRow& row);

void WriteDailyLines(const BatchCondition& condition, const std::vector<IdlingListRow>& rows, Worksheet& data,
                     Worksheet& print, clsAlarmLong* progStep);
void WriteMonthlyLines(const BatchCondition& condition, const std::vector<IdlingListRow>& rows, Worksheet& data,
                       Worksheet& print, clsAlarmLong* progStep);
void WriteIdlingListDaily(const BatchCondition& condition, const std::vector<IdlingListRow>& rows, clsAlarmLong* progStep);
void WriteIdlingListMonthly(const BatchCondition& condition, const std::vector<IdlingListRow>& rows,
                            clsAlarmLong* progStep);

// The templates' definitions and their macro.
std::unique_ptr<Workbook> DailyTemplate();
std::unique_ptr<Workbook> MonthlyTemplate();
void LayoutPrintSheet(Workbook& book, Worksheet& activated);

} // namespace mdlPrintIdlingList

// Registers both templates with the build's template writer and the list frame.
void RegisterIdlingListTemplates();
