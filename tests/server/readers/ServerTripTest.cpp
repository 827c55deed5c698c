/*
 * Checks how trip pages are sized, how events are ordered and how warnings are recorded. The lists
 * built here keep element 0 as an unused placeholder, so real entries start at index 1 and
 * expected sizes are one above the entry count. Each test makes its own inputs in memory and reads
 * no card, so the tests can run in any order.
 */
#include "server/readers/ServerTrip.h"
#include "server/readers/ServerConfig.h"

#include <gtest/gtest.h>

namespace {
// DayCount and Date keep their defaults, so the windows expected below have to follow from the
// start, the end and the page number.
ReadRequest Op(int kind, const QDateTime& start, const QDateTime& end, int mileage = 0)
{
    ReadRequest r;
    r.DataKind = kind;
    r.MileageFlg = mileage;
    r.Ops[0].StartTime = start;
    r.Ops[0].EndTime = end;
    return r;
}
} // namespace

TEST(AllocateOpData, PageWindowsAndSlots)
{
    // Both ends of a window count: midnight to 01:30:00 is 5400 seconds apart but holds 5401
    // samples.
    struct Case {
        QDateTime start, end;
        int page;
        QDateTime recStart, recEnd;
        int seconds;
    };
    const Case cases[] = {
        // Across midnight: first page to 23:59:59, last page from midnight to the end time.
        {WallTime(2019, 4, 1, 22), WallTime(2019, 4, 2, 1, 30), 1, WallTime(2019, 4, 1, 22), WallTime(2019, 4, 1, 23, 59, 59), 7200},
        {WallTime(2019, 4, 1, 22), WallTime(2019, 4, 2, 1, 30), 2, WallTime(2019, 4, 2), WallTime(2019, 4, 2, 1, 30), 5401},
        // A middle page is a whole day.
        {WallTime(2019, 4, 1, 22), WallTime(2019, 4, 3, 1), 2, WallTime(2019, 4, 2), WallTime(2019, 4, 2, 23, 59, 59), 86400},
        // Start equal to end: one second, one 10-second slot.
        {WallTime(2019, 4, 1, 8), WallTime(2019, 4, 1, 8), 1, WallTime(2019, 4, 1, 8), WallTime(2019, 4, 1, 8), 1},
        // A page beyond the capped day count of a long trip is still a whole day.
        {WallTime(2019, 4, 1, 22), WallTime(2019, 4, 9, 6), 7, WallTime(2019, 4, 7), WallTime(2019, 4, 7, 23, 59, 59), 86400},
    };
    for (const Case& c : cases) {
        // The kind decides which channels get a slot per second, which one per ten seconds, and
        // which stay at the placeholder alone.
        for (int kind : {0, 1, 90}) {
            SamplePage page;
            ASSERT_TRUE(AllocateOpData(Op(kind, c.start, c.end), 0, page, c.page));
            EXPECT_EQ(page.RecStart, c.recStart);
            EXPECT_EQ(page.RecEnd, c.recEnd);
            const size_t s = size_t(c.seconds) + 1;
            // A started ten seconds takes a whole slot: 5401 seconds give 5400 / 10 + 1 = 541
            // slots, 542 with the placeholder, and a single second gives 2.
            const size_t t = size_t((c.seconds - 1) / 10 + 1) + 1;
            EXPECT_EQ(page.Speed.size(), s);
            EXPECT_EQ(page.LoadStrip.size(), s);
            EXPECT_EQ(page.Distance.size(), kind == 1 ? t : s) << kind;
            EXPECT_EQ(page.Latitude.size(), kind == 90 ? s : t) << kind;
            EXPECT_EQ(page.AccFlow.size(), kind == 90 ? 1u : s) << kind;
            EXPECT_EQ(page.Temp1.size(), kind == 0 ? s : kind == 1 ? t : 1u) << kind;
            EXPECT_EQ(page.Temp3.size(), kind == 1 ? t : 1u) << kind;
            EXPECT_EQ(page.GSenX.size(), kind == 1 ? s : 1u) << kind;
            EXPECT_EQ(page.GBaselineZ.size(), kind == 1 ? s : 1u) << kind;
            EXPECT_EQ(page.Mileage.size(), 1u) << "mileage only with MileageFlg 1";
        }
    }
    SamplePage withMileage;
    // 08:00:00 to 08:00:09 is ten samples, so 11 elements with the placeholder.
    ASSERT_TRUE(AllocateOpData(Op(1, WallTime(2019, 4, 1, 8), WallTime(2019, 4, 1, 8, 0, 9), 1), 0, withMileage, 1));
    EXPECT_EQ(withMileage.Mileage.size(), 11u);
}

TEST(SortDayEvents, TimeThenCodeAndDayFilter)
{
    EventItems events(1);
    auto add = [&](int day, const QDateTime& t, int code) {
        EventItem e;
        e.DayIndex = day;
        e.Date = t;
        e.EventNo = code;
        events.push_back(e);
    };
    // Added out of order, with three events sharing 10:00 so that only the code can separate them,
    // and one of day 1 that the filter must drop.
    add(0, WallTime(2019, 4, 1, 10), 66);
    add(0, WallTime(2019, 4, 1, 9), 4);
    add(1, WallTime(2019, 4, 1, 8), 1);
    add(0, WallTime(2019, 4, 1, 10), 65);
    add(0, WallTime(2019, 4, 1, 10), 3);
    add(0, WallTime(2019, 4, 1, 11), 24);
    EventItems day;
    GetDayEvents(0, events, day);
    ASSERT_EQ(day.size(), 6u);
    std::vector<int> codes;
    for (size_t i = 1; i < day.size(); ++i)
        codes.push_back(day[i].EventNo);
    EXPECT_EQ(codes, (std::vector<int>{4, 3, 65, 66, 24}));
    EXPECT_EQ(day[0].EventNo, 0);

    // A day without events must also clear the six elements left from the call before.
    GetDayEvents(5, events, day);
    EXPECT_EQ(day.size(), 1u);

    // Descending order reverses the times; equal times still put the smaller code first.
    SortDayEvents(events, 1, int(events.size()) - 1, false);
    // The range covers every real entry and skips the placeholder, so the day 1 event is sorted in
    // too, behind these.
    EXPECT_EQ(events[1].EventNo, 24);
    EXPECT_EQ(events[2].EventNo, 3);
    EXPECT_EQ(events[3].EventNo, 65);
}

TEST(AddAlldataWarn, OffSwitchAndPositionTexts)
{
    ServerConfig config;
    AlldataWarnItems warnings(1);
    AddAlldataWarn(config, warnings, 3, 1, 6, NoDate(), -1, -1);
    EXPECT_EQ(warnings.size(), 1u) << "BreakTime -1 switches the warnings off";

    config.BreakTime = 5;
    AddAlldataWarn(config, warnings, 3, 1, 6, NoDate(), -1, -1);
    AddAlldataWarn(config, warnings, 7, 2, 15, NoDate(), 2140672, 8386238);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[1].Warning, 3);
    EXPECT_TRUE(warnings[1].Latitude.isEmpty());
    EXPECT_TRUE(warnings[1].Place.isEmpty());
    // Positions are thousandths of a minute, printed as degrees, then minutes and seconds run
    // together: 2140672 is 35 * 60000 + 40672, so 40.672 minutes, or 40 minutes 40.32 seconds.
    EXPECT_EQ(warnings[2].Latitude, QStringLiteral("N35.404032"));
    EXPECT_EQ(warnings[2].Longitude, QStringLiteral("E139.461428"));
    EXPECT_EQ(warnings[2].Sensor, 2);
    EXPECT_FLOAT_EQ(warnings[2].WarnValue, 15);
}
