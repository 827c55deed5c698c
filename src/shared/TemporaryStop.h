#pragma once
// Temporary-stop judgement: every pass of a vehicle through the approach zone of a stop place
// is judged OK when the vehicle stood still long enough inside it, NG otherwise. The analysis
// program's recalculation and the import server judge with this one procedure, over plain
// per-second series of logger data.
#include "core/Places.h"

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <span>

// One day page's seconds: sample j lies at Start + (j - 1) seconds; every series is indexed
// from 1 (element 0 unused) and must reach as far as Speed.
struct StopSeriesPage {
    QDateTime Start;
    QDateTime End;
    std::span<const uint8_t> Speed;       // km/h
    std::span<const int32_t> Latitude;    // 1/1000 minute of arc
    std::span<const int32_t> Longitude;
    std::span<const int16_t> Direction;   // 0.1 degree; outside 0..3599: no heading
};

// Mode of MatchStopPlace.
enum class StopMatch { Entry = 0, InGroup = 1, InPlace = 2 };

// The 1-based index of the place whose zone sample j of the page enters (Entry; sets group, or
// -1), or of the given place when sample j is inside the given group's radius (InGroup) or its
// largest radius (InPlace); 0 when none. placeIndex 0 examines every place. With several entries
// at one second the last place in the list wins. Heading windows wrap through north.
qint32 MatchStopPlace(const PlaceList& places, qint32 placeIndex, const StopSeriesPage& page, qsizetype j,
                      qint32& group, StopMatch mode);

// One judged pass: the page (index into the list given) and second of its entry, the verdict,
// the event's time (the entry second, at most the page's End), position and the nearest stop
// place within placeRadius metres (0 when none).
struct StopPass {
    size_t Page = 0;
    qsizetype Second = 0;
    bool Ok = false;
    QDateTime Date;
    int32_t Latitude = 0;
    int32_t Longitude = 0;
    int32_t PlaceID = 0;
};

// Judges every pass over the pages as one timeline (a pass still inside the zone at a page end
// goes on on the next page) and hands each to `judged` in time order. Throws std::out_of_range
// when a series is shorter than Speed; the passes handed over before stay handed over.
void JudgeTemporaryStops(std::span<const StopSeriesPage> pages, const PlaceList& places, qint32 placeRadius,
                         const std::function<void(const StopPass&)>& judged);
