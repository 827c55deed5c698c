/*
 * Draws the batch's sudden accelerations and decelerations on the map and picks a scale that shows
 * them. ViewAccDecPoint chains the two steps: AddAccDecPoints adds one figure per row with a
 * position and returns the box around them, and FitAccDecPoints centres and scales the map on that
 * box. Coordinates stay in milli-minutes until they are divided by 60000 into degrees for the map.
 */
#include "map/AccDecPoints.h"

#include "platformgui/MapView.h"

#include <algorithm>
#include <cmath>
#include <memory>

std::vector<AccDecMapEvent>& AccDecMapEvents()
{
    // One list for the whole program, handed out by reference, so the filling and the reading code
    // share it.
    static std::vector<AccDecMapEvent> rows;
    return rows;
}

QString AccDecPointLabel(const AccDecMapEvent& row)
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("乗務員：") + row.DriverName + crlf + QStringLiteral("運行日：") + row.OpDate + crlf + crlf +
           row.Kind + QStringLiteral("  ") + row.Speed;
}

AccDecBox AddAccDecPoints(MapView* map, MapFigureLayer* amRoot, const std::vector<AccDecMapEvent>& rows)
{
    AccDecBox box;
    if (!map || !amRoot)
        return box;
    try {
        map->addLayer(4, true, QString(), 0);
        for (size_t i = 1; i < rows.size(); ++i) {
            const AccDecMapEvent& row = rows[i];
            // Lets only positive coordinates into the box, so 0 can stand for "not set yet" below.
            if (row.Longitude <= 0 || row.Latitude <= 0)
                continue;
            auto point = std::make_shared<MapFigure>(MapFigureType::Text);
            point->setPenColor(QColor(204, 0, 0));
            point->setFontSize(14);
            point->setDetail(QStringLiteral("●"));
            point->setFrameVisible(false);
            point->setShowScale(0);
            point->setPosition(row.Longitude / 60000.0, row.Latitude / 60000.0);
            point->setTag(AccDecPointLabel(row));
            amRoot->addFigure(point);
            // Without this first value std::min would keep the initial 0. The maxima need none, as
            // any accepted coordinate exceeds 0.
            if (box.MinLon == 0)
                box.MinLon = row.Longitude;
            if (box.MinLat == 0)
                box.MinLat = row.Latitude;
            box.MinLon = std::min(box.MinLon, row.Longitude);
            box.MinLat = std::min(box.MinLat, row.Latitude);
            box.MaxLon = std::max(box.MaxLon, row.Longitude);
            box.MaxLat = std::max(box.MaxLat, row.Latitude);
        }
    } catch (...) {
    }
    return box;
}

void FitAccDecPoints(MapView* map, const AccDecBox& box, int scaleCount, const std::function<void(int)>& applyScale)
{
    if (!map)
        return;
    try {
        // Dividing as double keeps the half: 8400001 and 8400002 give 8400001.5, rounded to the
        // even 8400002.
        const double centreLon = std::nearbyint((double(box.MaxLon) + box.MinLon) / 2);
        const double centreLat = std::nearbyint((double(box.MinLat) + box.MaxLat) / 2);
        const int top = std::max(0, scaleCount - 1);
        map->jumpMap(centreLon / 60000.0, centreLat / 60000.0, top, 0);
        const int s1 = map->mapScale();
        // Higher indexes show more detail, so the first scale that holds both corners is the
        // closest one. The scale is set before the test because the corners are judged in the
        // current view.
        for (int k = top; k >= 0; --k) {
            map->setMapScale(k);
            int x = 0, y = 0;
            if (map->bearingToWin(box.MinLon / 60000.0, box.MinLat / 60000.0, &x, &y) &&
                map->bearingToWin(box.MaxLon / 60000.0, box.MaxLat / 60000.0, &x, &y)) {
                if (applyScale)
                    applyScale(k);
                break;
            }
        }
        // When no scale holds both corners the loop ends without calling applyScale; this still
        // tells the window where the map stopped.
        if (map->mapScale() != s1 && applyScale)
            applyScale(map->mapScale());
        map->setVisible(true);
    } catch (...) {
    }
}

void ViewAccDecPoint(MapView* map, MapFigureLayer* amRoot, const std::vector<AccDecMapEvent>& rows, int scaleCount,
                     const std::function<void(int)>& applyScale)
{
    if (!map || !amRoot || rows.size() <= 1)
        return;
    FitAccDecPoints(map, AddAccDecPoints(map, amRoot, rows), scaleCount, applyScale);
}
