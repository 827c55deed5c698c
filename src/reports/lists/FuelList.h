#pragma once
// The fuel list ("燃料集計表"): per vehicle, the refuelling records of the trips of a period,
// the odometer distance and the fuel supplied, and the distance per unit of fuel.
//
// Its template "燃料集計表" (plain A4 portrait): PrintSheet A1 the period heading, B1:F1 the
// title, row 3 the captions 所属, 車番, 走行距離(km), 給油量(L), 燃費(km/L), 主乗務員; from row 4
// the DataSheet lines, laid out when the sheet is activated while DataSheet B1 holds 1.
// DataSheet: from row 11 one line per vehicle, "*" in A after the last.
#include "core/BatchCondition.h"
#include "reports/ListReports.h"

#include <memory>
#include <vector>

class clsAlarmLong;

struct FuelListRow {
    QString BelongName;
    qint32 TruckNo = 0;
    double Distance = 0;     // read in single precision
    double SupplyFuel = 0;   // read in single precision
    QString MainDriverName;  // empty when the vehicle has no regular driver
};

namespace mdlPrintFuelList {

inline constexpr const char* kTemplateFile = "燃料集計表.xls";
inline constexpr const char* kDefinition = "燃料集計表";

// byEndTime: the period is tested on the trip's end instead of its start.
void PrintFuelList(const BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progStep, bool byEndTime);

// Vehicles with refuelling records on trips of the period (bounds and office bound), in
// vehicle number order; the office's vehicles only when BelongID is above 0.
ListQuery GetFuelListSql(const BatchCondition& condition, bool byEndTime);

bool ReadGeneral(const ListQuery& query, std::vector<FuelListRow>& rows, clsAlarmLong* progMax, clsAlarmLong* progStep);

// The heading of PrintSheet A1: the month of ToDate, or the day range.
QString PeriodHeading(const BatchCondition& condition);

void WriteLines(const BatchCondition& condition, const std::vector<FuelListRow>& rows, Worksheet& data,
                Worksheet& print, clsAlarmLong* progStep);
void WriteFuelList(const BatchCondition& condition, const std::vector<FuelListRow>& rows, clsAlarmLong* progStep);

std::unique_ptr<Workbook> FuelListTemplate();
void LayoutPrintSheet(Workbook& book, Worksheet& activated);

} // namespace mdlPrintFuelList

// Makes the template known to the list frame (its macro) and to the build's template writer.
void RegisterFuelListTemplates();
