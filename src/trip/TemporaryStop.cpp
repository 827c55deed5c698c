/*
 * Copies the times, speed, position and direction of the loaded day pages into the series that the
 * shared judgement reads, and turns each pass it reports into an event. Events are added behind
 * those already in the array and the header's two counters rise with them, so before a second run
 * the caller must drop the earlier events and zero the counters.
 */
#include "trip/TemporaryStop.h"

#include "trip/TripStatistics.h"

#include <exception>
#include <vector>

StopSeriesPage StopSeriesOf(const OpDataPage& page) {
    StopSeriesPage s;
    s.Start = page.PageStart;
    s.End = page.PageEnd;
    s.Speed = page.Speed;
    s.Latitude = page.Latitude;
    s.Longitude = page.Longitude;
    s.Direction = page.Direction;
    return s;
}

qint32 MatchStopPlace(const PlaceList& places, qint32 placeIndex, const OpDataPage& page, qsizetype j,
                      qint32& group, StopMatch mode) {
    return MatchStopPlace(places, placeIndex, StopSeriesOf(page), j, group, mode);
}

bool RecalcTemporaryStops(GeneralData& header, const OpDataPageArray& pages, EventDataArray& events,
                          const PlaceList& places, qint32 placeRadius) {
    // An array without even its empty element 0 gets one, so the first event lands at index 1.
    if (events.empty()) events.resize(1);
    try {
        std::vector<StopSeriesPage> series;
        // The series has no empty element in front: pages[1] becomes series[0].
        for (size_t p = 1; p < pages.size(); ++p) series.push_back(StopSeriesOf(pages[p]));
        JudgeTemporaryStops(series, places, placeRadius, [&](const StopPass& pass) {
            EventData e;
            e.Date = pass.Date;
            e.EventNo = pass.Ok ? 107 : 108;
            e.DriverID = header.Drivers[0].DriverID;
            e.Latitude = pass.Latitude;
            e.Longitude = pass.Longitude;
            e.PlaceID = pass.PlaceID;
            events.push_back(e);
            ++(pass.Ok ? header.HiFreqOpAcc : header.HiFreqOpDec);
        });
        return true;
    } catch (const std::exception& e) {
        ShowRecalcError(QStringLiteral("データ再計算エラー"), QStringLiteral("一時停止再計算エラー："), e);
        return false;
    }
}
