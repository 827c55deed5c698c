#pragma once
// Clean-up of the loaded trip's per-second track and the route's box.
//
// Card data: a second without a usable fix takes the last good position. GPS-logger data:
// headings are steadied (small wobbles and single-second spikes give way to the last accepted
// heading), and seconds are marked: heading + 10000 for a second that had no heading (its
// position as recorded), minus the heading for a second without a valid fix (position held at
// the last one); a standing second keeps the last position and heading. Readers treat a
// heading above 9999 or below 0 as marked. Verification data (kind 90) is left alone.
#include "trip/TripData.h"

// Cleans the pages' track in memory and sets the header's LatitudeRange and LongitudeRange
// ([0] centre, [1] minimum, [2] maximum, as D.MMSSss numbers; all 0 without positions).
void CleanGpsTrack(GeneralData& header, OpDataPageArray& pages);

// Whether a loaded heading carries one of the markers above.
inline bool IsMarkedHeading(int heading)
{
    return heading > 9999 || heading < 0;
}
