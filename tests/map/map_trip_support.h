#pragma once
// Small in-memory trips for the map's plain tests: pages of per-second samples whose
// positions, headings and speeds each case states.
#include "trip/TripData.h"

#include <QDateTime>

struct MapSample {
    qint32 Lat;
    qint32 Lon;
    quint8 Speed;
    qint16 Dir = 0;
};

// Appends a day page starting at `start`, one second per sample (positions one per sample).
inline void AddMapPage(TripRecords& t, const QDateTime& start, const std::vector<MapSample>& samples)
{
    OpDataPage pg;
    pg.PageStart = start;
    pg.PageEnd = start.addSecs(qint64(samples.size()) - 1);
    for (const MapSample& s : samples) {
        pg.Speed.push_back(s.Speed);
        pg.IdealSpeed.push_back(0);
        pg.Latitude.push_back(s.Lat);
        pg.Longitude.push_back(s.Lon);
        pg.Direction.push_back(s.Dir);
        pg.Distance.push_back(0);
        pg.RoadStrip.push_back(0);
    }
    t.OpDataPages.push_back(std::move(pg));
    if (t.General.ID == 0) {
        t.General.ID = 1;
        t.General.StartTime = start;
        t.General.CurrentPage = 1;
    }
    t.General.EndTime = t.OpDataPages.back().PageEnd;
}

// Tokyo station, roughly, in milli-minutes.
inline constexpr qint32 kLat0 = 35 * 60000 + 40800;
inline constexpr qint32 kLon0 = 139 * 60000 + 46000;
