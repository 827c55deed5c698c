#pragma once
// The import server's temporary-stop check of one operation day: the day's pages are copied,
// their track cleaned as the analysis program's trip loader cleans a logger trip, and every
// approach to a stop place judged by the judgement both programs share, so that a trip
// recalculated later gives the same events 107/108 and counters.
//
// Only logger data is judged: card and verification data keep a position per 10 seconds or
// none, so their counters stay 0 and nothing blocks their import.
#include "core/Places.h"
#include "server/readers/ServerTrip.h"

// False after an error, logged as "一時停止計算エラー：…"; the caller then fails the import.
bool CheckTemporaryStops(const PlaceList& stopPlaces, int32_t placeRadius, ReadRequest& request, int day,
                         const SamplePages& pages, EventItems& events);
