#include "map/AccDecPoints.h"

#include "platformgui/MapView.h"

#include <algorithm>
#include <cmath>
#include <memory>

std::vector<AccDecMapEvent>& AccDecMapEvents()
{
    static std::vector<AccDecMapEvent> rows;
    return rows;
}

QString AccDecPointLabel(const AccDecMapEvent& row)
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("乗務員：") + row.DriverName + crlf + QStringLiteral("運行日：") + row.OpDate + crlf + crlf +
           row.Kind + QStringLiteral("  ") + row.Speed;
}

void ViewAccDecPoint(MapView* map, MapFigureLayer* amRoot, const std::vector<AccDecMapEvent>& rows, int scaleCount,
                     const std::function<void(int)>& applyScale)
{
    if (!map || !amRoot || rows.size() <= 1)
        return;
    try {
        map->addLayer(4, true, QString(), 0);
        qint32 minLon = 0, minLat = 0, maxLon = 0, maxLat = 0;
        for (size_t i = 1; i < rows.size(); ++i) {
            const AccDecMapEvent& row = rows[i];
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
            if (minLon == 0)
                minLon = row.Longitude;
            if (minLat == 0)
                minLat = row.Latitude;
            minLon = std::min(minLon, row.Longitude);
            minLat = std::min(minLat, row.Latitude);
            maxLon = std::max(maxLon, row.Longitude);
            maxLat = std::max(maxLat, row.Latitude);
        }
        const double centreLon = std::nearbyint((double(maxLon) + minLon) / 2);
        const double centreLat = std::nearbyint((double(minLat) + maxLat) / 2);
        const int top = std::max(0, scaleCount - 1);
        map->jumpMap(centreLon / 60000.0, centreLat / 60000.0, top, 0);
        const int s1 = map->mapScale();
        for (int k = top; k >= 0; --k) {
            map->setMapScale(k);
            int x = 0, y = 0;
            if (map->bearingToWin(minLon / 60000.0, minLat / 60000.0, &x, &y) &&
                map->bearingToWin(maxLon / 60000.0, maxLat / 60000.0, &x, &y)) {
                if (applyScale)
                    applyScale(k);
                break;
            }
        }
        if (map->mapScale() != s1 && applyScale)
            applyScale(map->mapScale());
        map->setVisible(true);
    } catch (...) {
    }
}
