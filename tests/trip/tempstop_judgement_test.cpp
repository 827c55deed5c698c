// Temporary-stop judgement over hand-made approaches to a stop place: continuous against total
// stopped seconds, entry rules (already inside, heading, empty groups, places without a
// position, two places at once), headings across north, and a pass that goes on past midnight.
#include "coregui/ScriptedDialogService.h"
#include "trip/TemporaryStop.h"

#include <gtest/gtest.h>

namespace {

constexpr qint32 kLat = 2100000;   // 35 degrees north, 1/1000 minute
// 139 degrees east in the same unit: 8340000 / 60000.
constexpr qint32 kLon = 8340000;
const QDateTime kStart(QDate(2026, 8, 3), QTime(23, 59, 50));

struct Sample {
    int latOffset;   // 1/1000 minute south (-) or north (+) of the place; about 1.85 m each
    int speed;
    int direction = 0;   // tenths of a degree
};

// Element 0 of each column is a placeholder present before the first push, so sample k sits at
// index k and belongs to the second PageStart + k - 1. PageEnd is therefore the start plus the
// count minus one.
OpDataPage Page(const QDateTime& start, const std::vector<Sample>& samples)
{
    OpDataPage p;
    p.PageStart = start;
    p.PageEnd = start.addSecs(qint64(samples.size()) - 1);
    for (const Sample& s : samples) {
        p.Speed.push_back(quint8(s.speed));
        p.Latitude.push_back(kLat + s.latOffset);
        p.Longitude.push_back(kLon);
        p.Direction.push_back(qint16(s.direction));
    }
    return p;
}

// Only the first of the four groups is filled; direction -1 marks the others as empty. Directions
// and angles are whole degrees here but tenths in the samples. With cont 0 the two stopped seconds
// must follow each other, with cont 1 they are added up over the pass.
PlaceData Place(qint32 id, int direction = 0, int cont = 0)
{
    PlaceData p;
    p.ID = id;
    p.Latitude = kLat;
    p.Longitude = kLon;
    p.StopDirection = {qint16(direction), -1, -1, -1};
    p.StopAngle = {20, 0, 0, 0};
    p.StopRadius = {50, 0, 0, 0};   // about 27 thousandths of a minute
    p.StopSpeed = {0, 0, 0, 0};
    p.StopTime = {2, 0, 0, 0};
    p.StopCont = {qint16(cont), 0, 0, 0};
    return p;
}

struct Result {
    GeneralData header;
    EventDataArray events = EmptyArray<EventData>();
};

// Besides returning the events, this checks on each call that the two header counters agree with
// the event list: HiFreqOpAcc with the 107 events, HiFreqOpDec with the rest. EXPECT is used since
// ASSERT cannot return from a function with a result.
Result Judge(const std::vector<OpDataPage>& pageList, const PlaceList& places)
{
    Result r;
    r.header.Drivers[0].DriverID = 9;
    OpDataPageArray pages = EmptyArray<OpDataPage>();
    pages.insert(pages.end(), pageList.begin(), pageList.end());
    EXPECT_TRUE(RecalcTemporaryStops(r.header, pages, r.events, places, 100));
    qint32 ok = 0, ng = 0;
    for (size_t k = 1; k < r.events.size(); ++k) (r.events[k].EventNo == 107 ? ok : ng) += 1;
    EXPECT_EQ(r.header.HiFreqOpAcc, ok);
    EXPECT_EQ(r.header.HiFreqOpDec, ng);
    return r;
}

// Approach from the south heading north, `inside` seconds within the zone, then away.
std::vector<Sample> Approach(const std::vector<int>& insideSpeeds, int direction = 0)
{
    // Offsets -60 and -40 lie outside the radius of about 27, -10 lies inside. The two outer
    // samples are needed so that the entry falls on sample 3, two seconds after the page start; a
    // vehicle already inside at sample 2 gives no event.
    std::vector<Sample> s = {{-60, 30, direction}, {-40, 30, direction}};
    for (int v : insideSpeeds) s.push_back({-10, v, direction});
    s.push_back({40, 30, direction});
    s.push_back({80, 30, direction});
    return s;
}

TEST(TemporaryStops, ContinuousAgainstTotalStoppedSeconds)
{
    ScopedDialogService dialogs;
    // Speeds 0, 8, 0 hold two stopped seconds, but never two in a row. Counted continuously the
    // run goes 1, 0, 1 and stays below StopTime 2, so 108; counted in total it goes 1, 1, 2, so
    // 107.
    const std::vector<OpDataPage> pages = {Page(kStart, Approach({0, 8, 0}))};
    const Result cont = Judge(pages, {PlaceData{}, Place(31, 0, 0)});
    ASSERT_EQ(Ubound(cont.events), 1);
    EXPECT_EQ(cont.events[1].EventNo, 108);
    EXPECT_EQ(cont.events[1].Date, kStart.addSecs(2));
    EXPECT_EQ(cont.events[1].DriverID, 9);
    EXPECT_EQ(cont.events[1].Latitude, kLat - 10);
    EXPECT_EQ(cont.events[1].PlaceID, 31);

    const Result total = Judge(pages, {PlaceData{}, Place(31, 0, 1)});
    ASSERT_EQ(Ubound(total.events), 1);
    EXPECT_EQ(total.events[1].EventNo, 107);
    EXPECT_EQ(total.header.HiFreqOpAcc, 1);

    // Stopped at once: OK whatever follows.
    EXPECT_EQ(Judge({Page(kStart, Approach({0, 0, 30, 30}))}, {PlaceData{}, Place(31)}).events[1].EventNo, 107);
}

TEST(TemporaryStops, EntryRules)
{
    ScopedDialogService dialogs;
    // The cases across north depend on wrapping: 10 ± 20 spans 350 to 30 degrees and so holds 355,
    // and 350 ± 20 spans 330 to 10 and so holds 5. A plain comparison of numbers would reject
    // both.
    struct Case {
        const char* name;
        std::vector<Sample> samples;
        PlaceList places;
        std::vector<qint32> expected;   // EventNo of each event
    } cases[] = {
        {"already inside at the second sample", {{-10, 0}, {-5, 0}, {-5, 0}, {60, 30}}, {PlaceData{}, Place(1)}, {}},
        {"heading outside every window", Approach({0, 0}, 900), {PlaceData{}, Place(1)}, {}},
        {"window across north: 10 ± 20 takes 355", Approach({0, 0}, 3550), {PlaceData{}, Place(1, 10)}, {107}},
        {"window across north: 350 ± 20 takes 5", Approach({0, 0}, 50), {PlaceData{}, Place(1, 350)}, {107}},
        {"marked heading", Approach({0, 0}, 10000), {PlaceData{}, Place(1)}, {}},
        {"no places", Approach({0, 0}), {PlaceData{}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Judge({Page(kStart, c.samples)}, c.places);
        std::vector<qint32> got;
        for (size_t k = 1; k < r.events.size(); ++k) got.push_back(r.events[k].EventNo);
        EXPECT_EQ(got, c.expected);
    }

    PlaceData noPosition = Place(2);
    noPosition.Longitude = 0;
    PlaceData emptyGroup = Place(3);
    // The other three groups are already empty, so this place has no group left that could match.
    emptyGroup.StopDirection[0] = -1;
    EXPECT_EQ(Ubound(Judge({Page(kStart, Approach({0, 0}))}, {PlaceData{}, noPosition, emptyGroup}).events), 0);

    // Two places entered at the same second: one event, for the later place.
    const Result two = Judge({Page(kStart, Approach({0, 0}))}, {PlaceData{}, Place(4), Place(5)});
    ASSERT_EQ(Ubound(two.events), 1);
    EXPECT_EQ(two.header.HiFreqOpAcc, 1);
}

TEST(TemporaryStops, APassGoesOnOverMidnight)
{
    ScopedDialogService dialogs;
    // Entered one second before the page ends, stopped on the next page: OK, and the pass is
    // not judged again there.
    const OpDataPage day1 = Page(kStart.addSecs(7), {{-60, 30}, {-40, 30}, {-10, 10}});
    const OpDataPage day2 = Page(QDateTime(kStart.date().addDays(1), QTime(0, 0)),
                                 {{-10, 0}, {-10, 0}, {-10, 5}, {60, 30}, {90, 30}});
    const Result r = Judge({day1, day2}, {PlaceData{}, Place(7)});
    ASSERT_EQ(Ubound(r.events), 1);
    EXPECT_EQ(r.events[1].EventNo, 107);
    // The event carries the second of entry, 23:59:59 on the first page, although the two stopped
    // seconds that decide it lie on the second.
    EXPECT_EQ(r.events[1].Date, kStart.addSecs(9));
}

// The judgement with every place tried at every second (no spatial prefilter), on one page.
std::vector<std::pair<QDateTime, qint32>> ReferenceJudgement(const OpDataPage& pg, const PlaceList& places)
{
    std::vector<std::pair<QDateTime, qint32>> out;
    // Last second covered by the pass judged before; an entry match up to and including it is
    // ignored, so one pass gives one event.
    qsizetype guard = -1;
    for (qsizetype j = 2; j <= Ubound(pg.Speed); ++j) {
        qint32 group = -1;
        const qint32 place = MatchStopPlace(places, 0, pg, j, group, StopMatch::Entry);
        if (j <= guard || place == 0) continue;
        const PlaceData& pl = places[size_t(place)];
        // The judged stretch runs while the vehicle still matches the group it entered by. The
        // group is handed over as a copy because the call can write to that argument, as the entry
        // match above does.
        qsizetype end = j;
        for (qsizetype k = j + 1; k <= Ubound(pg.Speed); ++k) {
            qint32 g = group;
            if (!MatchStopPlace(places, place, pg, k, g, StopMatch::InGroup)) break;
            end = k;
        }
        bool ok = false;
        int count = 0;
        // A second above StopSpeed resets the count for a continuous stop and leaves it alone for
        // a total one. The loop ends as soon as StopTime is reached, so later driving cannot undo
        // an OK.
        for (qsizetype k = j; k <= end && !ok; ++k) {
            if (pg.Speed[size_t(k)] > quint8(pl.StopSpeed[size_t(group)]))
                count = pl.StopCont[size_t(group)] == 0 ? 0 : count;
            else
                ok = ++count >= pl.StopTime[size_t(group)];
        }
        out.emplace_back(pg.PageStart.addSecs(j - 1), ok ? 107 : 108);
        // Turning out of the group's heading ends the judgement but not the pass: the guard moves
        // on until the place itself is left.
        for (qsizetype k = end + 1; k <= Ubound(pg.Speed); ++k) {
            qint32 g = group;
            if (!MatchStopPlace(places, place, pg, k, g, StopMatch::InPlace)) break;
            end = k;
        }
        guard = end;
    }
    return out;
}

TEST(TemporaryStops, PrefilterKeepsTheResultsOfTryingEveryPlace)
{
    ScopedDialogService dialogs;
    // A winding route with stops, and 400 places: most on the route, some far from it.
    quint32 rngState = 3;
    // A fixed generator with wrapping 32-bit arithmetic gives the same route and places on every
    // run; the result lies in 0 to n - 1.
    auto rnd = [&rngState](int n) {
        rngState = rngState * 1103515245u + 12345u;
        return int((rngState >> 16) % quint32(n));
    };
    std::vector<Sample> route;
    std::vector<qint32> lons;
    double lat = 0, lon = 0, heading = 0;
    for (int s = 0; s < 6000; ++s) {
        const int v = (s % 300) < 40 ? 0 : 20 + rnd(40);
        heading = std::fmod(heading + rnd(31) - 15 + 360, 360);
        // km/h / 3.6 gives metres for one second, and 1.852 m is 1/1000 minute of latitude. A
        // minute of longitude is shorter by cos 35°, hence the extra division below. The sums stay
        // in double, so truncation at storing does not add up.
        lat += v / 3.6 * std::cos(heading * M_PI / 180) / 1.852;
        lon += v / 3.6 * std::sin(heading * M_PI / 180) / 1.852 / std::cos(35 * M_PI / 180);
        route.push_back({int(lat), v, int(heading * 10)});
        lons.push_back(kLon + qint32(lon));
    }
    OpDataPage page = Page(kStart, route);
    for (size_t k = 0; k < lons.size(); ++k) page.Longitude[k + 1] = lons[k];
    PlaceList places(1);
    for (int k = 0; k < 400; ++k) {
        PlaceData p = Place(k + 1, rnd(360), rnd(2));
        const size_t at = size_t(1 + rnd(int(route.size())));
        // Every fifth place is moved 40000 units north, about 74 km; the others lie within 20
        // units, about 37 m, of a route sample on each axis.
        p.Latitude = page.Latitude[at] + (k % 5 == 0 ? 40000 : rnd(41) - 20);
        p.Longitude = page.Longitude[at] + rnd(41) - 20;
        p.StopAngle[0] = qint16(10 + rnd(60));
        p.StopRadius[0] = qint16(20 + rnd(80));
        p.StopTime[0] = qint16(1 + rnd(5));
        places.push_back(p);
    }
    const auto expected = ReferenceJudgement(page, places);
    const Result r = Judge({page}, places);
    std::vector<std::pair<QDateTime, qint32>> got;
    for (size_t k = 1; k < r.events.size(); ++k) got.emplace_back(r.events[k].Date, r.events[k].EventNo);
    // Guards against an agreement that means nothing, with both lists empty or nearly so.
    EXPECT_GT(expected.size(), 20u);
    EXPECT_EQ(got, expected);
}

}  // namespace
