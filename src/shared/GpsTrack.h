#pragma once
// Clean-up of a trip's per-second track and the route's box, for the analysis program's loaded
// trips and the import server's logger data alike.
//
// Card data: a second without a usable fix takes the last good position. GPS-logger data:
// headings are steadied (small wobbles and single-second spikes give way to the last accepted
// heading), and seconds are marked: heading + 10000 for a second that had no heading (its
// position as recorded), minus the heading for a second without a valid fix (position held at
// the last one; -3600 after a heading of 0, which has no minus); a standing second keeps the last position and heading. Readers treat a
// heading above 9999 or below 0 as marked. Verification data (kind 90) is left alone.
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <span>

// One day page's track, cleaned in place; every series is indexed from 1 (element 0 unused).
struct TrackPage {
    std::span<const uint8_t> Speed;   // km/h
    std::span<int16_t> Direction;     // 0.1 degree
    std::span<int32_t> Latitude;      // 1/1000 minute of arc
    std::span<int32_t> Longitude;
};

// The route's box: [0] centre, [1] minimum, [2] maximum, as D.MMSSss numbers; all 0 without
// positions.
struct TrackBox {
    std::array<double, 3> LatitudeRange{};
    std::array<double, 3> LongitudeRange{};
};

// Cleans the pages (in time order) of a trip of the given data kind and gives its box.
TrackBox CleanTrack(int dataKind, std::span<const TrackPage> pages);
