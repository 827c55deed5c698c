// Temporary-stop judgement over hand-made approaches to a stop place: continuous against total
// stopped seconds, entry rules (already inside, heading, empty groups, places without a
// position, two places at once), headings across north, and a pass that goes on past midnight.
#include "core/DialogService.h"
#include "trip/TemporaryStop.h"

#include <gtest/gtest.h>

namespace {

constexpr qint32 kLat = 2100000;   // 35 degrees north, 1/1000 minute
constexpr qint32 kLon = 8340000;
const QDateTime kStart(QDate(2026, 8, 3), QTime(23, 59, 50));

struct Sample {
    int latOffset;   // 1/1000 minute south (-) or north (+) of the place; about 1.85 m each
    int speed;
    int direction = 0;   // tenths of a degree
};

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
    std::vector<Sample> s = {{-60, 30, direction}, {-40, 30, direction}};
    for (int v : insideSpeeds) s.push_back({-10, v, direction});
    s.push_back({40, 30, direction});
    s.push_back({80, 30, direction});
    return s;
}

TEST(TemporaryStops, ContinuousAgainstTotalStoppedSeconds)
{
    ScopedDialogService dialogs;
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
    EXPECT_EQ(r.events[1].Date, kStart.addSecs(9));
}

}  // namespace
