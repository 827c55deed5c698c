#pragma once
// The sudden accelerations (65) and decelerations (66) of a period, optionally of one office and
// one driver, gathered as points for the route map (AccDecMapEvents) and handed to a freshly
// opened map window.
//
// Two readings: the events as stored (date only), or the trips of the period searched again
// with the current measurement settings (date and time). Either way a point stands for one
// event and names every driver of its trip that the office and driver filters admit, so a
// two-driver trip gives one point naming both.
#include "core/BatchCondition.h"
#include "core/GlobalConfig.h"
#include "map/AccDecPoints.h"
#include "reports/ListReports.h"
#include "trip/TripData.h"

#include <QString>
#include <functional>
#include <vector>

class clsAlarmLong;
class DbConnection;

namespace AccDecMap {

struct AccDecQuery {
    bool TimeReading = false;
    // Event reading: one row per event (GeneralID, DriveDate, Latitude, Longitude, CurrentDist,
    // OperationID). Time reading: one row per trip (GeneralID, flgOrvane, LockFlag).
    ListQuery Rows;
    // The admitted drivers of those trips in registration order (GeneralID, DriverName, BelongName).
    ListQuery Drivers;
};

// The statements for the condition (ShowTimes 1: time reading); dates, office and driver are
// bound values. Deleted trips, events and driver links are left out.
AccDecQuery BuildAccDecQuery(const BatchCondition& condition);

enum class ReadResult { Ok, NoData, Cancelled, Failed };

// Reads the points into `points` (element 0 empty, points from 1). No rows: "該当データがありません。"
// ("No Data"); a database or trip-load failure: "ReadAccDecData でエラーが発生しました" and the
// reason; a cancel request on progValue: no message. After anything but Ok, `points` holds
// element 0 alone. One progress step per row of Rows.
ReadResult ReadAccDecData(const AccDecQuery& query, clsAlarmLong* progMax, clsAlarmLong* progValue,
                          std::vector<AccDecMapEvent>& points);

// What the time reading finds in one trip: the events 65 and 66 a reload and recalculation of
// it would list (element 0 empty). Logger trips (kind 100 and up) are searched again over their
// speed and heading series, their stored 65/66 being the import's search of the same seconds;
// recorder trips keep their recorder's own events, which the search does not add to. Only the
// trip's speed and heading series are read, and the position of each event found.
// False on a database failure or an unreadable series (reason in *error).
bool ReadTripAccDec(DbConnection& db, qint32 generalId, qint32 dataKind, qint32 lockFlag,
                    const PreferenceConfig& settings, EventDataArray& events, QString* error = nullptr);

// Reads, and on success fills AccDecMapEvents, closes the main window's trip and reopens the
// route map showing the points (closeDialog runs just before). AccDecMapMode is true after
// success and false after anything else; AccDecMapEvents then holds element 0 alone.
bool RunAccDecMap(BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue,
                  const std::function<void()>& closeDialog = {});

// The address display the reopened map gets: as the open map window had it, else DispAddress.
int MapAddressMode();

// "急加速" for a change of 0 or more, "急減速" below.
QString KindText(qint32 change);
// "40km/h → 55km/h" for a start of 40 and a change of 15.
QString SpeedText(qint32 start, qint32 change);

} // namespace AccDecMap
