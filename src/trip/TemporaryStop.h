#pragma once
// Temporary-stop judgement: every pass of the trip through the approach zone of a stop place is
// judged OK (event 107) when the vehicle stood still long enough inside it, NG (108) otherwise.
#include "core/Places.h"
#include "trip/TripData.h"

// Mode of MatchStopPlace.
enum class StopMatch { Entry = 0, InGroup = 1, InPlace = 2 };

// The 1-based index of the place whose zone sample j of the page enters (Entry; sets group, or
// -1), or of the given place when sample j is inside the given group's radius (InGroup) or its
// largest radius (InPlace); 0 when none. placeIndex 0 examines every place. With several entries
// at one second the last place in the list wins. Heading windows wrap through north.
qint32 MatchStopPlace(const PlaceList& places, qint32 placeIndex, const OpDataPage& page, qsizetype j,
                      qint32& group, StopMatch mode);

// Judges every pass over the trip's timeline (a pass still inside the zone at a page end goes
// on on the next page), appends the 107/108 events and counts them into HiFreqOpAcc and
// HiFreqOpDec. placeRadius is the place-match radius for the events' PlaceID. False after an
// error (shown); events appended before it stay.
bool RecalcTemporaryStops(GeneralData& header, const OpDataPageArray& pages, EventDataArray& events,
                          const PlaceList& places, qint32 placeRadius);
