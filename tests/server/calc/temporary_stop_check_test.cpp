/*
 * Builds a synthetic one-page northbound trip from a list of per-second speeds and runs the
 * temporary-stop check on it against one registered sign. The page builder also reports where the
 * vehicle was slowest, and the test puts the sign there, so each case's speeds alone decide the
 * outcome. Results are read from the appended events and from the counters in the request.
 */
#include "server/calc/TemporaryStopCheck.h"

#include <gtest/gtest.h>

namespace {

// One page of `speeds`, heading north, each second moving by speed / 3.6 metres.
SamplePages NorthwardPage(const std::vector<int>& speeds, int32_t& stopLatitude)
{
    SamplePages pages(2);
    SamplePage& p = pages[1];
    const size_t n = speeds.size();
    p.RecStart = WallTime(2024, 3, 4, 9);
    // Both ends are inclusive: 160 speeds span 159 seconds.
    p.RecEnd = p.RecStart.addSecs(qint64(n) - 1);
    p.Speed.assign(n + 1, 0);
    p.Latitude.assign(n + 1, 0);
    p.Longitude.assign(n + 1, 0);
    p.Direction.assign(n + 1, 0);
    // Kept as a double because the steps are fractional: 4 km/h adds about 0.6 a second, which an
    // integer sum would drop.
    double lat = 2130000;
    for (size_t j = 1; j <= n; ++j) {
        lat += speeds[j - 1] / 3.6 / 1.85;   // one milli-minute of latitude is about 1.85 m
        p.Speed[j] = uint8_t(speeds[j - 1]);
        p.Latitude[j] = int32_t(lat);
        p.Longitude[j] = 8380000;
        p.Direction[j] = 0;
        if (speeds[j - 1] < 5)   // the sign stands where the vehicle is slowest
            stopLatitude = int32_t(lat);
    }
    return pages;
}

// Expands {speed, seconds} runs into one speed per second; {{20, 100}, {0, 10}, {20, 50}} gives
// 160 values.
std::vector<int> Drive(std::initializer_list<std::pair<int, int>> parts)
{
    std::vector<int> v;
    for (const auto& [speed, n] : parts)
        v.insert(v.end(), size_t(n), speed);
    return v;
}

}

TEST(TemporaryStopCheck, LoggerDaysAreJudgedCardDaysNot)
{
    struct Case { const char* name; int kind; std::vector<int> speeds; std::vector<int> events; };
    const Case cases[] = {
        {"a logger trip stopping at the sign", 100, Drive({{20, 100}, {0, 10}, {20, 50}}), {107}},
        {"a logger trip rolling through", 100, Drive({{20, 100}, {4, 1}, {20, 60}}), {108}},
        {"card data is not judged", 0, Drive({{20, 100}, {0, 10}, {20, 50}}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t stopLat = 0;
        const SamplePages pages = NorthwardPage(c.speeds, stopLat);
        // Slot 0 is a filler, so the sign lands at index 1; events below start the same way.
        PlaceList places(1);
        PlaceData sign;
        sign.ID = 77;
        sign.Latitude = stopLat;
        sign.Longitude = 8380000;
        sign.StopDirection = {0, -1, -1, -1};
        sign.StopAngle = {20, 0, 0, 0};
        sign.StopRadius = {30, 0, 0, 0};
        sign.StopSpeed = {5, 0, 0, 0};
        sign.StopTime = {3, 0, 0, 0};
        places.push_back(sign);

        ReadRequest r;
        r.DataKind = c.kind;
        r.Drivers[0].DriverID = 5;
        r.Ops[0].FirstPage = r.Ops[0].LastPage = 1;
        r.Ops[0].DayCount = 1;
        EventItems events(1);
        // True is expected for card data too, so the result doesn't tell whether an event was
        // added.
        ASSERT_TRUE(CheckTemporaryStops(places, 500, r, 0, pages, events));
        std::vector<int> codes;
        for (size_t i = 1; i < events.size(); ++i) {
            codes.push_back(events[i].EventNo);
            EXPECT_EQ(events[i].PlaceID, 77);
            EXPECT_EQ(events[i].DriverID, 5);
        }
        EXPECT_EQ(codes, c.events);
        EXPECT_EQ(r.Ops[0].HiFreqOpAcc + r.Ops[0].HiFreqOpDec, int(c.events.size()));
        EXPECT_EQ(pages[1].Direction[5], 0);   // the check works on a copy
    }
}
