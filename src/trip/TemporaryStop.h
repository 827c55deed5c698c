#pragma once
// The recalculation's temporary-stop step: the loaded trip's passes through the approach zones
// of the stop places, judged by the shared judgement, become events 107 (OK) and 108 (NG).
#include "shared/TemporaryStop.h"
#include "trip/TripData.h"

// The judgement's view of a loaded day page.
StopSeriesPage StopSeriesOf(const OpDataPage& page);
qint32 MatchStopPlace(const PlaceList& places, qint32 placeIndex, const OpDataPage& page, qsizetype j,
                      qint32& group, StopMatch mode);

// Judges every pass over the trip's timeline (a pass still inside the zone at a page end goes
// on on the next page), appends the 107/108 events and counts them into HiFreqOpAcc and
// HiFreqOpDec. placeRadius is the place-match radius for the events' PlaceID. False after an
// error (shown); events appended before it stay.
bool RecalcTemporaryStops(GeneralData& header, const OpDataPageArray& pages, EventDataArray& events,
                          const PlaceList& places, qint32 placeRadius);
