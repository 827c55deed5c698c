// Pairing of start and end events and the per-second state strips built from them.
#include "trip/EventStrips.h"

#include <gtest/gtest.h>

namespace {

// Day that all times in these tests are counted from. At() adds dayOffset to it and Pages() puts
// page p on kDay plus p - 1 days, so an event with dayOffset 1 belongs to page 2.
const QDate kDay(2026, 3, 2);

QDateTime At(int h, int m, int s = 0, int dayOffset = 0)
{
    return QDateTime(kDay.addDays(dayOffset), QTime(h, m, s));
}

// DropMark starts at 1 so that the check for 0 in Paired() shows that pairing cleared the mark on
// each retained event. A start value of 0 would let that check pass without any work done.
EventData Ev(int seq, int code, const QDateTime& when)
{
    EventData e;
    e.SeqNo = seq;
    e.EventNo = code;
    e.Date = when;
    e.DropMark = 1;
    return e;
}

// Raw list from index 1, paired; the retained SeqNos in order.
std::vector<int> Paired(std::vector<EventData> list)
{
    // Element 0 is a placeholder in both arrays. Real events begin at index 1, which is why the
    // loop below runs from 1 up to and including Ubound.
    EventDataArray raw(1);
    raw.insert(raw.end(), list.begin(), list.end());
    EventDataArray events(1);
    // A false result and an empty retained list both come back as an empty vector, so the case
    // without a log-on does not tell the two apart.
    if (!PairTripEvents(events, raw))
        return {};
    std::vector<int> seqs;
    for (qsizetype i = 1; i <= Ubound(events); ++i) {
        EXPECT_EQ(events[size_t(i)].DropMark, 0);
        seqs.push_back(events[size_t(i)].SeqNo);
    }
    return seqs;
}

TEST(EventPairing, RulesTable)
{
    const QDateTime t0 = At(8, 0);
    struct Case {
        const char* what;
        std::vector<EventData> raw;
        std::vector<int> kept;
    };
    // Code 1 is the log-on, and 7/8, 9/10 and 13/14 are start/end pairs. In the enclosing case
    // 9/10 lies inside 7/8, so events 2 and 5 go and the inner pair stays. In the later log-on
    // case the start at 9:00 and the end at 10:30 lie on either side of the log-on at 10:00, so
    // neither finds its partner.
    const Case cases[] = {
        {"events before the first log-on are dropped",
         {Ev(1, 24, At(7, 0)), Ev(2, 1, t0), Ev(3, 24, At(9, 0))}, {2, 3}},
        {"same second as the log-on is dropped unless engine on",
         {Ev(1, 1, t0), Ev(2, 24, t0), Ev(3, 103, t0), Ev(4, 25, At(8, 0, 1))}, {1, 3, 4}},
        {"a start is kept only with its end",
         {Ev(1, 1, t0), Ev(2, 7, At(9, 0)), Ev(3, 8, At(9, 30)), Ev(4, 9, At(10, 0))}, {1, 2, 3}},
        {"of two starts the first wins",
         {Ev(1, 1, t0), Ev(2, 7, At(9, 0)), Ev(3, 7, At(9, 10)), Ev(4, 8, At(9, 30))}, {1, 2, 4}},
        {"an unmatched end is dropped",
         {Ev(1, 1, t0), Ev(2, 7, At(9, 0)), Ev(3, 8, At(9, 30)), Ev(4, 8, At(10, 0))}, {1, 2, 3}},
        {"an enclosing pair loses its outer start and end",
         {Ev(1, 1, t0), Ev(2, 7, At(9, 0)), Ev(3, 9, At(9, 10)), Ev(4, 10, At(9, 20)), Ev(5, 8, At(9, 30))},
         {1, 3, 4}},
        {"a later log-on restarts the search at itself",
         {Ev(1, 1, t0), Ev(2, 13, At(9, 0)), Ev(3, 1, At(10, 0)), Ev(4, 14, At(10, 30))}, {1, 3}},
        {"no log-on, nothing kept", {Ev(1, 24, At(9, 0)), Ev(2, 25, At(9, 30))}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Paired(c.raw), c.kept) << c.what;
}

// Pages of whole days from 00:00 (or from `firstStart` on the first day), `length` seconds each.
OpDataPageArray Pages(int count, int length, QTime firstStart = QTime(0, 0))
{
    // Pages count from 1 like the events, so one extra element is needed for the unused page 0.
    OpDataPageArray pages(size_t(count) + 1);
    for (int p = 1; p <= count; ++p) {
        OpDataPage& page = pages[size_t(p)];
        page.PageStart = QDateTime(kDay.addDays(p - 1), p == 1 ? firstStart : QTime(0, 0));
        // Element k holds the second that begins k - 1 seconds after PageStart, and element 0 is
        // unused. The strips below get the same length, so one index addresses the same second in
        // all of them.
        page.Speed.assign(size_t(length) + 1, 0);
        for (int kind : kStripKinds)
            StripOf(page, kind)->assign(size_t(length) + 1, 0);
    }
    return pages;
}

// Bypasses pairing: the events are given the cleared mark that retained events carry, so the strip
// tests do not depend on the pairing rules.
EventDataArray Events(std::vector<EventData> list)
{
    EventDataArray events(1);
    for (auto& e : list) {
        e.DropMark = 0;
        events.push_back(e);
    }
    return events;
}

TEST(EventStrips, RestWithinOnePage)
{
    OpDataPageArray pages = Pages(1, 20000, QTime(8, 0));
    // The page starts at 08:00, so the rest from 10:00 begins 7200 seconds in and its first
    // element is 7201. The end at 10:30 is 9000 seconds in, so 9000 is the last resting element
    // and 9001 is back to 0.
    SetEventStateStrip(pages, Events({Ev(1, 1, At(8, 0)), Ev(2, 7, At(10, 0)), Ev(3, 8, At(10, 30))}), 8, 0);
    const auto& rest = pages[1].RestStrip;
    EXPECT_EQ(rest[7200], 0);
    EXPECT_EQ(rest[7201], 1);
    EXPECT_EQ(rest[9000], 1);
    EXPECT_EQ(rest[9001], 0);
    EXPECT_EQ(rest[20000], 0);
}

TEST(EventStrips, RestAcrossMidnightAndPages)
{
    OpDataPageArray pages = Pages(2, 86400);
    // 23:00 is 82800 seconds into page 1 and 01:00 is 3600 seconds into page 2. The state has to
    // carry over the page change, although page 2 holds no start event of its own.
    SetEventStateStrip(pages, Events({Ev(1, 7, At(23, 0)), Ev(2, 8, At(1, 0, 0, 1))}), 8, 0);
    EXPECT_EQ(pages[1].RestStrip[82800], 0);
    EXPECT_EQ(pages[1].RestStrip[82801], 1);
    EXPECT_EQ(pages[1].RestStrip[86400], 1);
    EXPECT_EQ(pages[2].RestStrip[1], 1);
    EXPECT_EQ(pages[2].RestStrip[3600], 1);
    EXPECT_EQ(pages[2].RestStrip[3601], 0);
}

TEST(EventStrips, LastStateRunsToTheEndOfTheTrip)
{
    OpDataPageArray pages = Pages(2, 1000);
    // Code 20 sets state 1 from 300 seconds on. With no later event the state fills the rest of
    // page 1 and the whole of page 2.
    SetEventStateStrip(pages, Events({Ev(1, 20, At(0, 5))}), 19, 0);
    EXPECT_EQ(pages[1].LoadRateStrip[300], 0);
    EXPECT_EQ(pages[1].LoadRateStrip[301], 1);
    EXPECT_EQ(pages[1].LoadRateStrip[1000], 1);
    EXPECT_EQ(pages[2].LoadRateStrip[1], 1);
    EXPECT_EQ(pages[2].LoadRateStrip[1000], 1);
}

TEST(EventStrips, DefaultLoadRateForCardData)
{
    // Code 19 stands for state 0, which the strip already has, so this list contains events but no
    // change of load rate.
    const auto onlyZeroPercent = Events({Ev(1, 1, At(0, 0)), Ev(2, 19, At(0, 5))});
    struct Case {
        int dataKind;
        EventDataArray events;
        quint8 expected;
    };
    const Case cases[] = {
        {0, onlyZeroPercent, 4},       // events but no change: full load
        {0, EventDataArray(1), 0},     // no events at all
        {100, onlyZeroPercent, 0},     // logger data has no default
    };
    for (const auto& c : cases) {
        // The call writes into the strips, so each case needs fresh pages.
        OpDataPageArray pages = Pages(1, 600);
        SetEventStateStrip(pages, c.events, 19, c.dataKind);
        EXPECT_EQ(pages[1].LoadRateStrip[1], c.expected) << c.dataKind;
        EXPECT_EQ(pages[1].LoadRateStrip[600], c.expected) << c.dataKind;
    }
}

TEST(EventStrips, RoadStripKeepsEarlierValuesAfterTheLastGeneralRoad)
{
    OpDataPageArray pages = Pages(1, 1000);
    pages[1].RoadStrip[900] = 7;   // a value the call must not overwrite
    // State 1 covers elements 61 to 120. Once code 25 has returned the state to 0, nothing is
    // written up to the end of the trip, which is why the 7 at element 900 survives.
    SetEventStateStrip(pages, Events({Ev(1, 24, At(0, 1)), Ev(2, 25, At(0, 2))}), 25, 0);
    EXPECT_EQ(pages[1].RoadStrip[60], 0);
    EXPECT_EQ(pages[1].RoadStrip[61], 1);
    EXPECT_EQ(pages[1].RoadStrip[120], 1);
    EXPECT_EQ(pages[1].RoadStrip[121], 0);
    EXPECT_EQ(pages[1].RoadStrip[900], 7);
}

TEST(EventStrips, EventsAfterAShortPageDoNotRewindIt)
{
    // Page 1 runs 08:00:00 to 17:00:00; PTO runs 16:00 to 17:30, then again from 18:00 to
    // 08:00 the next morning, both after the page has ended.
    OpDataPageArray pages = Pages(2, 32401, QTime(8, 0));
    // 16:00 is 28800 seconds after 08:00, so element 28801 is the first with PTO on. 17:30 would
    // be element 34201, past the last one at 32401, so page 1 ends switched on. Page 2 starts at
    // 00:00, where 08:00 is again 28800 seconds in.
    SetEventStateStrip(pages,
                       Events({Ev(1, 26, At(16, 0)), Ev(2, 27, At(17, 30)), Ev(3, 26, At(18, 0)),
                               Ev(4, 27, At(8, 0, 0, 1))}),
                       27, 0);
    EXPECT_EQ(pages[1].PtoStrip[1], 0);
    EXPECT_EQ(pages[1].PtoStrip[28800], 0);
    EXPECT_EQ(pages[1].PtoStrip[28801], 1);
    EXPECT_EQ(pages[1].PtoStrip[32401], 1);
    EXPECT_EQ(pages[2].PtoStrip[1], 1);
    EXPECT_EQ(pages[2].PtoStrip[28800], 1);
    EXPECT_EQ(pages[2].PtoStrip[28801], 0);
}

TEST(EventStrips, EventBeforeTheFirstDayWritesNothing)
{
    OpDataPageArray pages = Pages(1, 100);
    // The event has no end and would otherwise run on through the page. The comparison covers all
    // 101 elements, the unused element 0 included.
    SetEventStateStrip(pages, Events({Ev(1, 26, At(23, 0, 0, -1))}), 27, 0);
    EXPECT_EQ(pages[1].PtoStrip, std::vector<quint8>(101, 0));
}

TEST(EventStrips, DriverStripAndStateChanges)
{
    int state = 0;
    // The return value tells whether the state changed, and the new state comes back through the
    // last argument. Code 7 does not belong to strip 4, so it leaves the state alone.
    EXPECT_FALSE(NextStripState(4, 4, state));   // already main driver
    EXPECT_TRUE(NextStripState(4, 5, state));
    EXPECT_EQ(state, 1);
    EXPECT_FALSE(NextStripState(4, 7, state));
    state = 0;
    EXPECT_TRUE(NextStripState(19, 23, state));
    EXPECT_EQ(state, 4);

    OpDataPage page;
    page.DriverStrip.assign(3, 0);
    // The arguments are page, element, strip kind and value. The strip has elements 0 to 2, so
    // only this first call may write.
    SetStripValue(page, 2, 4, 1);
    SetStripValue(page, 3, 4, 1);    // beyond the strip: ignored
    SetStripValue(page, 1, 99, 1);   // not a strip kind
    EXPECT_EQ(page.DriverStrip, (std::vector<quint8>{0, 0, 1}));
}

} // namespace
