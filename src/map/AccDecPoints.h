#pragma once
// The batch acceleration map's points on the route map: one dark red "●" per sudden
// acceleration or deceleration that has a position, labelled with driver, date, kind and
// speed, and the most detailed map scale that shows them all.
#include <QString>
#include <functional>
#include <vector>

class MapView;
class MapFigureLayer;

// One row of the batch's list. Latitude and Longitude are milli-minutes; 0 means no position.
struct AccDecMapEvent {
    qint32 GeneralID = 0;
    QString DriverName;
    QString BelongName;
    QString OpDate;      // the operation date as the batch shows it
    QString Kind;        // "急加速" or "急減速"
    QString Speed;       // the speed text
    qint32 Latitude = 0;
    qint32 Longitude = 0;
};

// The program-wide list the batch acceleration map fills before it opens the route map
// (AccDecMapMode); rows 1 to the last are read, row 0 stays empty.
std::vector<AccDecMapEvent>& AccDecMapEvents();

// "乗務員：<driver>" CR LF "運行日：<date>" CR LF CR LF "<kind>  <speed>".
QString AccDecPointLabel(const AccDecMapEvent& row);

// The box of the points that have a position, in milli-minutes; 0 for a minimum that no point
// set.
struct AccDecBox {
    qint32 MinLon = 0, MinLat = 0, MaxLon = 0, MaxLat = 0;
};

// Puts the points of rows 1.. on amRoot (unit layer 4 is added first) and returns their box.
AccDecBox AddAccDecPoints(MapView* map, MapFigureLayer* amRoot, const std::vector<AccDecMapEvent>& rows);
// Centres the map on the box at scale scaleCount − 1 and then steps out until both corners are
// in view, against the view's present size. applyScale is the window's scale command (menu,
// slider and status follow it).
void FitAccDecPoints(MapView* map, const AccDecBox& box, int scaleCount, const std::function<void(int)>& applyScale);
// Both of the above. Nothing when the list has no rows beyond row 0.
void ViewAccDecPoint(MapView* map, MapFigureLayer* amRoot, const std::vector<AccDecMapEvent>& rows, int scaleCount,
                     const std::function<void(int)>& applyScale);
