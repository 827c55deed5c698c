#include "CalcTestTrip.h"

#include <gtest/gtest.h>

namespace {

struct Ev {
    QDateTime at;
    int code;
};

DriverWorkTime replay(const QDateTime& start, const QDateTime& end, const std::vector<Ev>& script,
                      ServerConfig config = {}, DriverWorkTime* second = nullptr, int driver2 = 0) {
    ReadRequest r;
    r.Ops[0].StartTime = start;
    r.Ops[0].EndTime = end;
    r.Drivers[1].DriverID = driver2;
    EventItems events{1};
    for (const Ev& e : script) {
        EventItem item;
        item.Date = e.at;
        item.EventNo = e.code;
        events.push_back(item);
    }
    CalcWorkTime(config, r, 0, events);
    if (second) *second = r.Ops[0].DriverTimes[1];
    return r.Ops[0].DriverTimes[0];
}

QDateTime at(int h, int m, int d = 1) { return WallTime(2024, 5, d, h, m); }

}  // namespace

TEST(CalcWorkTime, DayWithARestInsideTheDrivingPeriod) {
    const DriverWorkTime w = replay(at(8, 0), at(18, 0), {{at(8, 10), 40}, {at(12, 0), 7}, {at(13, 0), 8}, {at(17, 0), 41}});
    EXPECT_EQ(w.DriveTime, 28200);
    EXPECT_EQ(w.RecessTime, 3600);
    EXPECT_EQ(w.WorkTime, 28200);
    EXPECT_EQ(w.MidNightTime, 0);
    EXPECT_EQ(w.TotalOpTime, 36000);
    EXPECT_EQ(w.OthersTime, 4200);
}

TEST(CalcWorkTime, NightWindows) {
    struct Case {
        const char* name;
        QDateTime start, end;
        std::vector<Ev> events;
        QTime nightStart, nightEnd;
        int32_t drive, night;
    };
    const Case cases[] = {
        {"evening part of the default window", at(20, 0), at(23, 50), {{at(21, 30), 40}, {at(23, 30), 41}},
         QTime(22, 0), QTime(5, 0), 7200, 5400},
        {"driving over midnight is closed at 23:59:59", at(20, 0), at(3, 0, 2), {{at(22, 0), 40}, {at(2, 0, 2), 41}},
         QTime(22, 0), QTime(5, 0), 14399, 7199 + 7200},
        {"a start before the end gives one window", at(0, 0), at(6, 0), {{at(0, 30), 40}, {at(5, 0), 41}},
         QTime(1, 0), QTime(4, 0), 16200, 10800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerConfig config;
        config.MidNightStart = c.nightStart;
        config.MidNightEnd = c.nightEnd;
        const DriverWorkTime w = replay(c.start, c.end, c.events, config);
        EXPECT_EQ(w.DriveTime, c.drive);
        EXPECT_EQ(w.MidNightTime, c.night);
    }
}

TEST(CalcWorkTime, ActivitiesAndDrivers) {
    // Event 40 while waiting for cargo starts no driving; the end of the waiting starts it.
    DriverWorkTime w = replay(at(8, 0), at(12, 0), {{at(8, 0), 9}, {at(8, 30), 40}, {at(9, 0), 10}, {at(10, 0), 41}});
    EXPECT_EQ(w.WaitingTime, 3600);
    EXPECT_EQ(w.DriveTime, 3600);
    EXPECT_EQ(w.WorkTime, 7200);

    // Without a driving period a rest only counts as rest.
    w = replay(at(8, 0), at(12, 0), {{at(9, 0), 7}, {at(9, 45), 8}});
    EXPECT_EQ(w.RecessTime, 2700);
    EXPECT_EQ(w.DriveTime, 0);

    // The second driver's driving counts in his record, in the shared work time and in driver 1's
    // other time; his record copies the rest.
    DriverWorkTime d2;
    w = replay(at(8, 0), at(12, 0), {{at(8, 0), 40}, {at(9, 0), 5}, {at(10, 0), 41}}, {}, &d2, 22);
    EXPECT_EQ(w.DriveTime, 0);
    EXPECT_EQ(d2.DriveTime, 7200);
    EXPECT_EQ(w.WorkTime, 7200);
    EXPECT_EQ(w.OthersTime, 14400 - 7200 + 7200);
    EXPECT_EQ(d2.TotalOpTime, 14400);
    EXPECT_EQ(d2.OthersTime, w.OthersTime);

    // Driving left open after the last event is not counted.
    w = replay(at(8, 0), at(12, 0), {{at(8, 0), 40}});
    EXPECT_EQ(w.DriveTime, 0);
    EXPECT_EQ(w.TotalOpTime, 14400);
}

TEST(CalcWorkTime, SecondActivityDuringADrivingPeriodDoesNotCountDrivingTwice) {
    // Loading interrupts driving at 09:00; waiting for cargo starting at 09:30 must not add the
    // interrupted driving (08:00..09:00) a second time.
    const DriverWorkTime w = replay(at(8, 0), at(12, 0),
                                    {{at(8, 0), 40}, {at(9, 0), 13}, {at(9, 30), 9}, {at(10, 0), 10},
                                     {at(10, 30), 14}, {at(11, 0), 41}});
    EXPECT_EQ(w.DriveTime, 3600 + 1800);   // 08:00-09:00 and 10:30-11:00
    EXPECT_EQ(w.OperateTime, 5400);
    EXPECT_EQ(w.WaitingTime, 1800);
}

TEST(CalcWorkTime, WallTimeBetweenEventsAndTheEventFileEnd) {
    // A rest 12:00-14:00 with the recorder off 12:05-13:55, and a night drive 03:00-06:00: the
    // work times are wall time between their events. With the event file cut at 13:00 (its last
    // whole line), the rest ends there; driving derived from the speeds (15:00-16:00) still counts.
    struct Case {
        bool cut;
        int32_t recess;
    } const cases[] = {{false, 7200}, {true, 3600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut);
        CalcTestTrip t(0, at(0, 0), at(23, 59));
        CalcTestTrip::fill(t.page().Coverage, 12 * 3600 + 301, 13 * 3600 + 3300, cover::RecorderOff);
        EventItems events{1};
        for (const Ev& e : std::vector<Ev>{{at(3, 0), 40}, {at(6, 0), 41}, {at(12, 0), 7}, {at(14, 0), 8},
                                           {at(15, 0), 40}, {at(16, 0), 41}}) {
            if (c.cut && e.at > at(13, 0) && e.code != 40 && e.code != 41) continue;
            EventItem item;
            item.Date = e.at;
            item.EventNo = e.code;
            events.push_back(item);
        }
        if (c.cut) t.request.EventFileEnd = at(13, 0);
        CalcWorkTime(t.config, t.request, 0, events);
        const DriverWorkTime& w = t.day().DriverTimes[0];
        EXPECT_EQ(w.RecessTime, c.recess);
        EXPECT_EQ(w.DriveTime, 4 * 3600);
        EXPECT_EQ(w.MidNightTime, 2 * 3600);   // 03:00-05:00 at night
        EXPECT_EQ(w.TotalOpTime, 86340);      // the operation's span
    }
}

TEST(CalcWorkTime, DayWithoutEventsKeepsItsRecords) {
    ReadRequest r;
    r.Ops[0].DriverTimes[0].TotalOpTime = 99;
    EventItems none{1};
    CalcWorkTime(ServerConfig{}, r, 0, none);
    EXPECT_EQ(r.Ops[0].DriverTimes[0].TotalOpTime, 99);
}

// ---- Page summary ----------------------------------------------------------------------

TEST(SummarizePages, DistanceFuelAndPosition) {
    CalcTestTrip t(100, WallTime(2024, 5, 1, 0), WallTime(2024, 5, 2, 23, 59, 59));
    t.page(1).LastDistCount = 800;
    t.page(2).LastDistCount = 1500;
    for (int p : {1, 2})
        for (int i = 1; i <= 86400; ++i) t.page(p).Latitude[size_t(i)] = p * 1000000 + i, t.page(p).Longitude[size_t(i)] = i;
    std::vector<std::pair<int32_t, int32_t>> asked;
    AddressLookup lookup = [&](int32_t lat, int32_t lon) {
        asked.emplace_back(lat, lon);
        return QStringLiteral("東京都千代田区");
    };
    SummarizePages(t.request, 0, t.pages, lookup);
    EXPECT_FLOAT_EQ(t.page(1).PageDistance, 80.0f);
    EXPECT_FLOAT_EQ(t.page(2).PageDistance, 70.0f);
    EXPECT_EQ(t.page(1).PageLatitude, 1000001);
    EXPECT_EQ(t.page(2).PageLatitude, 2028800);   // page 2 of logger data: sample 28800
    EXPECT_EQ(t.page(2).PageLongitude, 28800);
    EXPECT_EQ(t.page(2).Location, QStringLiteral("東京"));
    EXPECT_EQ(asked.size(), 2u);
}

TEST(SummarizePages, FuelOfEachPageAndCardPositions) {
    CalcTestTrip t(0, WallTime(2024, 5, 1, 22), WallTime(2024, 5, 2, 1, 0));
    t.page(1).AccFlow.back() = 2000;
    t.page(2).AccFlow.back() = 5250;
    t.page(1).LastDistCount = 1234;
    t.page(2).LastDistCount = 1234;
    t.page(2).Latitude[1] = 777;   // card data page 2 with fewer than 2880 slots: slot 1
    SummarizePages(t.request, 0, t.pages, {});
    EXPECT_FLOAT_EQ(t.page(1).PageDistance, 123.4f);
    EXPECT_FLOAT_EQ(t.page(1).PageAccFlow, 2.0f);
    EXPECT_FLOAT_EQ(t.page(2).PageAccFlow, 3.25f);
    EXPECT_EQ(t.page(2).PageLatitude, 777);
    EXPECT_TRUE(t.page(2).Location.isEmpty());   // no address without a map control
}

TEST(PrefectureOf, SuffixRule) {
    const std::pair<const char*, const char*> cases[] = {
        {"東京都千代田区", "東京"}, {"大阪府大阪市", "大阪"}, {"神奈川県横浜市", "神奈川"},
        {"北海道札幌市", "北海道"}, {"京都府京都市", "京都"},  {"和歌山県", "和歌山"},
        {"AB", "AB"},            {"", ""},
    };
    for (const auto& [address, expected] : cases)
        EXPECT_EQ(PrefectureOf(QString::fromUtf8(address)), QString::fromUtf8(expected)) << address;
}
