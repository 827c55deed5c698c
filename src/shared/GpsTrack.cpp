/*
 * Rewrites a trip's headings and positions in place, second by second, and gathers the box that
 * encloses the route. CleanTrack picks one of two walks by data kind; both carry the last held
 * position over page borders, so the pages must come in time order. The walks feed a RouteBox in
 * 1/1000 minutes, which StoreBox turns into D.MMSSss numbers at the end. The logger walk writes
 * its marks over the recorded headings, so a second run over the same pages would start from
 * different input.
 */
#include "shared/GpsTrack.h"

#include "core/Coordinates.h"

#include <cstdlib>

namespace {

// Extremes of the positions seen, where 0 stands for "not set yet". Latitudes 5, 0, 7 take the
// minimum from 5 to 0 and then to 7, so the 5 is forgotten, while the maximum ends at 7.
struct RouteBox {
    qint32 minLat = 0, maxLat = 0, minLon = 0, maxLon = 0;

    // A value of 0 makes the minimum unset again, as the stored track has always been read.
    void add(qint32 lat, qint32 lon)
    {
        if (minLat == 0 || lat < minLat) minLat = lat;
        if (maxLat == 0 || lat > maxLat) maxLat = lat;
        if (minLon == 0 || lon < minLon) minLon = lon;
        if (maxLon == 0 || lon > maxLon) maxLon = lon;
    }
};

double DmsNumber(qint64 milliMinutes)
{
    return FormatDmsText(qint32(milliMinutes)).toDouble();
}

// The centre is taken in 1/1000 minutes, before conversion, because D.MMSSss numbers cannot be
// averaged: 35.50 and 36.10 would give 35.80 instead of 36.00. The sums are 64-bit so that two
// large 32-bit values cannot overflow.
void StoreBox(TrackBox& out, const RouteBox& box)
{
    const qint64 centreLat = (qint64(box.maxLat) + box.minLat) / 2;
    const qint64 centreLon = (qint64(box.maxLon) + box.minLon) / 2;
    out.LatitudeRange = {DmsNumber(centreLat), DmsNumber(box.minLat), DmsNumber(box.maxLat)};
    out.LongitudeRange = {DmsNumber(centreLon), DmsNumber(box.minLon), DmsNumber(box.maxLon)};
}

// Last usable index of a series counted from 1: 0 when it has only the unused element, -1 when
// empty. Being signed, both simply give loops from 1 nothing to do.
template <class T>
qsizetype Ubound(std::span<T> v)
{
    return qsizetype(v.size()) - 1;
}

// Card data: walk Latitude; a second needs longitude, latitude and a heading below 3600.
bool CleanCardTrack(std::span<const TrackPage> pages, RouteBox& box)
{
    bool first = true;
    qint32 lastLat = 0, lastLon = 0;
    for (const TrackPage& page : pages) {
        const qsizetype n = Ubound(page.Latitude);
        // Pages are checked as they are reached, so those before a short page stay cleaned and
        // counted in the box.
        if (Ubound(page.Longitude) < n || Ubound(page.Direction) < n)
            return false;
        for (qsizetype k = 1; k <= n; ++k) {
            qint32& lat = page.Latitude[size_t(k)];
            qint32& lon = page.Longitude[size_t(k)];
            // The trip's first second is taken as it stands, even without a fix; unusable seconds
            // repeat it until a good one comes.
            if (first) {
                lastLat = lat;
                lastLon = lon;
                first = false;
            } else if (lon > 0 && lat > 0 && page.Direction[size_t(k)] < 3600) {
                lastLat = lat;
                lastLon = lon;
            } else {
                lat = lastLat;
                lon = lastLon;
            }
            box.add(lat, lon);
        }
    }
    return true;
}

bool CleanLoggerTrack(std::span<const TrackPage> pages, RouteBox& box)
{
    const qsizetype pageCount = qsizetype(pages.size());
    // All pages are checked before any is changed: one short array leaves the whole trip as
    // recorded and the box empty.
    for (const TrackPage& page : pages) {
        const qsizetype n = Ubound(page.Direction);
        if (Ubound(page.Speed) < n || Ubound(page.Latitude) < n || Ubound(page.Longitude) < n)
            return false;
    }
    // The next second in trip order, as recorded (it is cleaned only after this one).
    auto nextPage = [&](qsizetype p) {
        ++p;
        while (p < pageCount && Ubound(pages[size_t(p)].Direction) < 1)
            ++p;
        return p;
    };

    bool first = true;
    qint32 lastHeading = 0, lastLat = 0, lastLon = 0;
    for (qsizetype p = 0; p < pageCount; ++p) {
        const TrackPage& page = pages[size_t(p)];
        const qsizetype n = Ubound(page.Direction);
        for (qsizetype k = 1; k <= n; ++k) {
            qint16& dir = page.Direction[size_t(k)];
            qint32& lat = page.Latitude[size_t(k)];
            qint32& lon = page.Longitude[size_t(k)];
            const int speed = page.Speed[size_t(k)];
            const TrackPage* np = nullptr;
            qsizetype nk = 0;
            if (k < n) {
                np = &page;
                nk = k + 1;
            } else if (const qsizetype q = nextPage(p); q < pageCount) {
                np = &pages[size_t(q)];
                nk = 1;
            }

            if (first) {
                lastHeading = dir;
                lastLat = lat;
                lastLon = lon;
                first = false;
            } else if (dir == 9999) {
                // Tested before the 3600 limit, which 9999 would also pass. After heading 900 the
                // mark is 10900; the position enters the box but does not become the held one.
                dir = qint16(lastHeading + 10000);
            } else if (dir >= 3600 || speed == 0) {
                // Minus 0 would read as due north: after a northward heading the mark is -3600
                // (360.0 degrees), so the second still counts as one without a fix.
                dir = qint16(dir < 3600 ? lastHeading : lastHeading == 0 ? -3600 : -lastHeading);
                lat = lastLat;
                lon = lastLon;
            } else {
                // Without a change of position the heading cannot have turned, so the last one
                // stands and the change below becomes 0.
                if (lat == lastLat && lon == lastLon)
                    dir = qint16(lastHeading);
                // The trip's last second has no successor to confirm a turn, so its heading is not
                // tested.
                if (np) {
                    const double moved = CalcDistance(lastLon, lastLat, lon, lat, true) * 1000.0;
                    const int change = std::abs(dir - lastHeading);
                    const int nextChange = std::abs(np->Direction[size_t(nk)] - lastHeading);
                    const int nextSpeed = np->Speed[size_t(nk)];
                    const double minMove = speed > 10 ? 5.0 : 4.0;
                    const int maxTurn = speed > 10 ? 200 : 300;
                    bool accept;
                    if (moved < minMove) {
                        if (speed > 20)
                            accept = false;
                        else if (change < 50)
                            accept = true;
                        else
                            accept = nextSpeed > 10 && nextChange >= 50;
                    } else {
                        // Changes below 2 degrees are refused, but they add up against the last
                        // accepted heading: from 900, 915 is refused and a following 930 accepted.
                        // A sharp turn needs the next second's support: at 40 km/h, 900 to 1200
                        // stands if 1210 follows, and falls back to 900 if 905 follows.
                        if (change < 20)
                            accept = false;
                        else if (change < maxTurn)
                            accept = true;
                        else
                            accept = nextChange >= maxTurn;
                    }
                    if (accept)
                        lastHeading = dir;
                    else
                        dir = qint16(lastHeading);
                    // The position moves on even when the heading is refused, so the next distance
                    // is measured from this second.
                    lastLat = lat;
                    lastLon = lon;
                }
            }
            box.add(lat, lon);
        }
    }
    return true;
}

} // namespace

TrackBox CleanTrack(int dataKind, std::span<const TrackPage> pages)
{
    TrackBox out;
    if (dataKind == 90)
        return out;
    RouteBox box;
    // A page whose arrays are shorter than the one walked ends the clean-up; the box is still
    // given in the map's form from the seconds seen, never as raw 1/1000 minutes.
    if (dataKind < 100)
        CleanCardTrack(pages, box);
    else
        CleanLoggerTrack(pages, box);
    StoreBox(out, box);
    return out;
}
