#pragma once
// Clean-up of the loaded trip's per-second track and the route's box (the shared clean-up
// applied to the trip's day pages).
#include "shared/GpsTrack.h"
#include "trip/TripData.h"

// Cleans the pages' track in memory and sets the header's LatitudeRange and LongitudeRange
// ([0] centre, [1] minimum, [2] maximum, as D.MMSSss numbers; all 0 without positions).
void CleanGpsTrack(GeneralData& header, OpDataPageArray& pages);
