/*
 * Gathers the day pages, from index 1 on, into one list for the shared clean-up and stores the
 * ranges it returns in the header.
 */
#include "trip/GpsTrack.h"

#include <vector>

void CleanGpsTrack(GeneralData& header, OpDataPageArray& pages)
{
    std::vector<TrackPage> track;
    for (size_t p = 1; p < pages.size(); ++p) {
        OpDataPage& page = pages[p];
        track.push_back({page.Speed, page.Direction, page.Latitude, page.Longitude});
    }
    const TrackBox box = CleanTrack(header.flgOrvane, track);
    header.LatitudeRange = box.LatitudeRange;
    header.LongitudeRange = box.LongitudeRange;
}
