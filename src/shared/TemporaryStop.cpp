/*
 * Finds where a trip drives into a stop place's circle in one of its set directions, and judges
 * whether it stood there long enough. JudgeTemporaryStops joins the pages' seconds into one
 * timeline and asks StopGrid for the places near each second. MatchStopPlace then tests entry,
 * follows the pass inside the entered circle, and finally finds where the trip leaves the widest
 * circle. Each pass goes to the callback once, in timeline order. Series and place list are both
 * used from index 1, and 0 means no place.
 */
#include "shared/TemporaryStop.h"

#include "core/Coordinates.h"
#include "core/ValueConverters.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace {

// The index is signed, so a negative one is caught by the check instead of wrapping to a huge
// unsigned value.
template <class T>
const T& at(std::span<const T> v, qsizetype i) {
    if (i < 0 || i >= qsizetype(v.size())) throw std::out_of_range("Subscript out of range");
    return v[size_t(i)];
}

template <class T>
const T& at(const std::vector<T>& v, qsizetype i) {
    return at(std::span<const T>(v), i);
}

qsizetype last(std::span<const uint8_t> v) { return qsizetype(v.size()) - 1; }

double metresTo(const PlaceData& place, const StopSeriesPage& page, qsizetype j) {
    return CalcDistance(place.Longitude, place.Latitude, at(page.Longitude, j), at(page.Latitude, j), true) * 1000.0;
}

// A box around the place, in 1/1000 minute, that holds every point within `metres` of it. One
// thousandth of a minute of latitude is about 1.85 m; the box is kept half as large again, so a
// point outside it is surely outside the circle (the datum shift moves both points alike).
bool outsideBox(const PlaceData& place, double metres, qint32 lat, qint32 lon) {
    // A radius of 100 m gives 100 / 1.852 * 1.5 + 50, about 131 thousandths or 243 m. At 35
    // degrees of latitude dLon widens that to about 160, as minutes of longitude are shorter
    // there.
    const double dLat = metres / 1.852 * 1.5 + 50;
    const double cosLat = std::cos(std::min(80.0, place.Latitude / 60000.0) * M_PI / 180.0);
    const double dLon = dLat / std::max(cosLat, 0.1);
    return std::abs(double(lat) - place.Latitude) > dLat || std::abs(double(lon) - place.Longitude) > dLon;
}

// Whole-degree heading of a second, or -1 when it has none (the track clean-up's marks).
int headingOf(const StopSeriesPage& page, qsizetype j) {
    // Directions are tenths of a degree. 3596 rounds to 360 and the modulo brings it back to 0;
    // 125 lies halfway and rounds to the even 12.
    const int d = at(page.Direction, j);
    if (d < 0 || d > 3599) return -1;
    return int(RoundHalfEven(d / 10.0)) % 360;
}

// Compares along the shorter way round the circle: heading 350 against direction 10 differs by
// 340, taken as 20, and so fits an angle of 30.
bool withinWindow(int heading, int direction, int angle) {
    if (heading < 0) return false;
    int diff = std::abs(heading - direction) % 360;
    diff = std::min(diff, 360 - diff);
    return diff <= angle;
}

// With onlyDefined, groups whose direction is -1 are left out, since they can't be entered;
// without it all four count. The result is 0 when no group counts.
int largestRadius(const PlaceData& p, bool onlyDefined) {
    int r = 0;
    for (size_t k = 0; k < 4; ++k)
        if (!onlyDefined || p.StopDirection[k] != -1) r = std::max(r, int(p.StopRadius[k]));
    return r;
}

// Stop places by grid cell of their entry zone's box, so that a second is tested only against
// the places whose zone could hold it. Cell lists keep list order: the last match still wins.
class StopGrid {
public:
    explicit StopGrid(const PlaceList& places) {
        for (size_t i = 1; i < places.size(); ++i) {
            const PlaceData& p = places[i];
            if (p.Latitude < 1 || p.Longitude < 1) continue;
            const double metres = largestRadius(p, true);
            // Must be no narrower than the box in outsideBox, or a place that MatchStopPlace would
            // accept is never offered as a candidate.
            const double dLat = metres / 1.852 * 1.5 + 50;
            const double cosLat = std::cos(std::min(80.0, p.Latitude / 60000.0) * M_PI / 180.0);
            const double dLon = dLat / std::max(cosLat, 0.1);
            for (qint64 a = cell(p.Latitude - dLat); a <= cell(p.Latitude + dLat); ++a)
                for (qint64 b = cell(p.Longitude - dLon); b <= cell(p.Longitude + dLon); ++b)
                    cells_[key(a, b)].push_back(qint32(i));
        }
    }
    const std::vector<qint32>* at(qint32 lat, qint32 lon) const {
        const auto it = cells_.find(key(cell(lat), cell(lon)));
        return it == cells_.end() ? nullptr : &it->second;
    }

private:
    static constexpr double kCell = 2000;   // 1/1000 minute, about 3.7 km of latitude
    // Floor rather than truncation keeps cells equally wide below zero, which a box's lower edge
    // can reach: -10 falls in cell -1, not 0.
    static qint64 cell(double v) { return qint64(std::floor(v / kCell)); }
    // The mask keeps the sign bits of a negative b out of the upper half, where a is held.
    static qint64 key(qint64 a, qint64 b) { return (a << 32) ^ (b & 0xffffffff); }
    std::unordered_map<qint64, std::vector<qint32>> cells_;
};

}  // namespace

// A placeIndex of 0 tries the whole list, any other value just that place. Entry sets group to the
// circle entered, or -1; InGroup reads it, and InPlace ignores it. An index outside its series
// raises an exception that is swallowed here, so the caller gets the result reached so far, 0 if
// nothing matched.
qint32 MatchStopPlace(const PlaceList& places, qint32 placeIndex, const StopSeriesPage& page, qsizetype j,
                      qint32& group, StopMatch mode) {
    qint32 result = 0;
    if (mode == StopMatch::Entry) group = -1;
    try {
        const qsizetype first = placeIndex != 0 ? placeIndex : 1;
        const qsizetype last = placeIndex != 0 ? placeIndex : qsizetype(places.size()) - 1;
        const int h = mode == StopMatch::Entry ? headingOf(page, j) : -1;
        const qint32 lat = at(page.Latitude, j), lon = at(page.Longitude, j);
        for (qsizetype i = first; i <= last; ++i) {
            const PlaceData& p = at(places, i);
            if (p.Latitude < 1 || p.Longitude < 1) continue;
            switch (mode) {
            case StopMatch::Entry: {
                if (h < 0 || outsideBox(p, largestRadius(p, true), lat, lon)) continue;
                const double e = metresTo(p, page, j);
                double before = -1;
                for (qint32 k = 0; k < 4; ++k) {
                    const size_t g = size_t(k);
                    if (p.StopDirection[g] == -1 || !withinWindow(h, p.StopDirection[g], p.StopAngle[g]) ||
                        e > p.StopRadius[g])
                        continue;
                    // Measured at most once per place, and only after a group has passed the
                    // cheaper tests, because the previous second serves all four groups.
                    if (before < 0) before = metresTo(p, page, j - 1);
                    // Entry means crossing the edge: with a radius of 50 m, 62 m before and 41 m
                    // now counts, while 48 m before does not. The lowest matching group is taken.
                    if (before > p.StopRadius[g]) {
                        result = qint32(i);
                        group = k;
                        break;
                    }
                }
                break;
            }
            case StopMatch::InGroup: {
                if (group < 0 || group > 3) throw std::out_of_range("Subscript out of range");
                const int r = p.StopRadius[size_t(group)];
                result = !outsideBox(p, r, lat, lon) && metresTo(p, page, j) <= r ? qint32(i) : 0;
                break;
            }
            case StopMatch::InPlace: {
                const int r = largestRadius(p, false);
                result = !outsideBox(p, r, lat, lon) && metresTo(p, page, j) <= r ? qint32(i) : 0;
                break;
            }
            }
        }
    } catch (const std::exception&) {
    }
    return result;
}

// The position series must reach as far as Speed: the at() calls made directly here are not
// caught, so a shorter one ends the judging with std::out_of_range.
void JudgeTemporaryStops(std::span<const StopSeriesPage> pages, const PlaceList& places, qint32 placeRadius,
                         const std::function<void(const StopPass&)>& judged) {
    if (places.size() <= 1) return;
    // Seconds of the trip as one timeline: (page, index) from a running number.
    std::vector<qsizetype> pageFirst(pages.size() + 1, 0);
    // An empty page has a last index of -1 and is counted as no seconds.
    for (size_t p = 0; p < pages.size(); ++p)
        pageFirst[p + 1] = pageFirst[p] + std::max<qsizetype>(last(pages[p].Speed), 0);
    const qsizetype total = pageFirst[pages.size()];
    auto pageOf = [&](qsizetype t) {
        // With two pages of 60 seconds pageFirst is 0, 60, 120, so t = 60 gives page 1, index 1.
        // upper_bound also steps over empty pages, whose start equals the next one's.
        size_t p = size_t(std::upper_bound(pageFirst.begin(), pageFirst.end(), t) - pageFirst.begin()) - 1;
        return std::pair<size_t, qsizetype>{p, t - pageFirst[p] + 1};
    };
    const StopGrid grid(places);
    qsizetype guard = -1;   // the last second of the timeline already judged
    for (size_t p = 0; p < pages.size(); ++p) {
        const StopSeriesPage& pg = pages[p];
        // Starts at 2 because the entry test looks at j - 1, and index 0 is not a second of the
        // timeline.
        for (qsizetype j = 2; j <= last(pg.Speed); ++j) {
            const qsizetype t0 = pageFirst[p] + j - 1;
            if (t0 <= guard) continue;
            const std::vector<qint32>* near = grid.at(at(pg.Latitude, j), at(pg.Longitude, j));
            if (!near) continue;
            qint32 place = 0, group = -1;
            for (qint32 candidate : *near) {
                // A variable of its own, since Entry resets it to -1: a later candidate that fails
                // must not wipe the group already found.
                qint32 g = -1;
                if (MatchStopPlace(places, candidate, pg, j, g, StopMatch::Entry) != 0) {
                    place = candidate;
                    group = g;
                }
            }
            if (place == 0) continue;
            const PlaceData& pl = places[size_t(place)];
            const size_t g = size_t(group);

            // From here end is the last second in an unbroken run inside the entered circle. The
            // run may cross into later pages; heading no longer matters.
            qsizetype end = t0;
            for (qsizetype t = t0 + 1; t < total; ++t) {
                const auto [q, k] = pageOf(t);
                qint32 gr = group;
                if (MatchStopPlace(places, place, pages[q], k, gr, StopMatch::InGroup) == 0) break;
                end = t;
            }
            bool ok = false;
            int count = 0;
            // The cast makes the limit 0 to 255, so a value of -56 would compare as 200.
            const int stopSpeed = quint8(pl.StopSpeed[g]);
            for (qsizetype t = t0; t <= end && !ok; ++t) {
                const auto [q, k] = pageOf(t);
                if (at(pages[q].Speed, k) > stopSpeed) {
                    // StopCont 0 asks for slow seconds in a row, otherwise they add up over the
                    // pass. With StopSpeed 5, StopTime 3 and speeds 0, 0, 9, 0 the count runs 1,
                    // 2, 0, 1 and fails, or 1, 2, 2, 3 and succeeds.
                    if (pl.StopCont[g] == 0) count = 0;
                } else if (++count >= pl.StopTime[g]) {
                    ok = true;
                }
            }

            StopPass pass;
            pass.Page = p;
            pass.Second = j;
            pass.Ok = ok;
            // Index 1 is the page's Start, so second 61 is 60 seconds after it; the time is held
            // to the page's End.
            const QDateTime moment = pg.Start.addSecs(j - 1);
            pass.Date = moment > pg.End ? pg.End : moment;
            pass.Latitude = at(pg.Latitude, j);
            pass.Longitude = at(pg.Longitude, j);
            // PlaceID is looked up from the entry position and placeRadius; the matched stop
            // place's index is not passed on.
            GetPlaceName(places, 0, pass.Latitude, pass.Longitude, placeRadius, {}, &pass.PlaceID);
            judged(pass);

            // The rest of the pass, up to leaving the place's widest circle, is not judged again.
            for (qsizetype t = end + 1; t < total; ++t) {
                const auto [q, k] = pageOf(t);
                qint32 gr = group;
                if (MatchStopPlace(places, place, pages[q], k, gr, StopMatch::InPlace) == 0) break;
                end = t;
            }
            // Holds for every place and across pages: after a pass ending at 40 the search resumes
            // at 41, so another place entered during it is not judged.
            guard = end;
        }
    }
}
