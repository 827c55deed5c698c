#pragma once
// The per-driver event-button list ("乗務員別ボタン一覧表"): every undeleted press of the event
// button in the trips that start in a period, one line per press and driver, with the place of
// the press.
//
// Its template "乗務員別ボタン一覧表" (plain A4 portrait): PrintSheet A1 the month heading,
// B1:E1 the title, row 3 the captions 運行日, 乗務員, 日時, 場所, 運行ID; from row 4 the
// DataSheet lines, laid out when the sheet is activated while DataSheet B1 holds 1. DataSheet:
// from row 11 one line per press (A trip date, B driver, C press time, D place, E trip ID),
// "*" in A after the last.
#include "core/BatchCondition.h"
#include "core/Places.h"
#include "reports/ListReports.h"

#include <memory>
#include <vector>

class clsAlarmLong;

struct ButtonPressRow {
    qint32 ID = 0;
    QDateTime StartTime;
    QString DriverName;
    QString EventDateText;   // empty when the press has no time
    QString PlaceName;       // empty when the press has no time
};

namespace mdlPrintButtonList {

inline constexpr const char* kTemplateFile = "乗務員別ボタン一覧表.xls";
inline constexpr const char* kDefinition = "乗務員別ボタン一覧表";

// The places the list names presses by, loaded anew on every call.
PlaceList& ButtonListPlaces();

// The name of a press's place from a row holding Latitude, Longitude and PlaceID: the place in
// reach, else the address; without coordinates only its registered place can name it, else
// "GPS未捕捉". The event-button CSV names its presses the same way.
QString PressPlaceName(const PlaceList& places, const DbReader& r);

// The whole list: places, query, rows, workbook, preview. Messages go through the dialog service.
void PrintDriverButtonList(const BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progStep);

// Presses of trips starting in the period (bounds bound), in driver, trip start and press
// order; the driver's only when DriverID is not 0.
ListQuery GetButtonListSql(const BatchCondition& condition);

bool ReadGeneral(const ListQuery& query, std::vector<ButtonPressRow>& rows, clsAlarmLong* progMax, clsAlarmLong* progStep);

void WriteLines(const BatchCondition& condition, const std::vector<ButtonPressRow>& rows, Worksheet& data,
                Worksheet& print, clsAlarmLong* progStep);
void WriteDriverButtonList(const BatchCondition& condition, const std::vector<ButtonPressRow>& rows,
                           clsAlarmLong* progStep);

std::unique_ptr<Workbook> ButtonListTemplate();
void LayoutPrintSheet(Workbook& book, Worksheet& activated);

} // namespace mdlPrintButtonList

// Makes the template known to the list frame (its macro) and to the build's template writer.
void RegisterButtonListTemplates();
