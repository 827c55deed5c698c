#include "server/readers/GpsSampling.h"

#include "core/Coordinates.h"

#include <gtest/gtest.h>

namespace {

const int64_t kT0 = WallSeconds(WallTime(2024, 3, 4, 8, 0, 0));

struct Builder {
    Track t;
    int64_t now = kT0 - 1;
    int32_t lat = 2130000;
    // n fixes at `speed`, the first `step` seconds after the previous fix, then one per second.
    Builder& run(int speed, int n, int step = 1, int heading = 900)
    {
        for (int i = 0; i < n; ++i) {
            now += i == 0 ? step : 1;
            TrackPoint p;
            p.Time = DateValueOf(now);
            p.Latitude = lat++;
            p.Longitude = 8380000;
            p.Speed = uint8_t(speed);
            p.Heading = int16_t(heading);
            p.Distance = 2;
            p.SatellitesSeen = p.SatellitesUsed = 8;
            t.push_back(p);
        }
        return *this;
    }
    Builder& button() { t.back().Heading = int16_t(t.back().Heading + kTrackButtonFlag); return *this; }
};

struct Sampled {
    bool ok = false;
    SamplePages pages{1};
    EventItems events{1};
    ReadRequest request;
    std::vector<int> speeds(int from, int to) const
    {
        std::vector<int> v;
        for (int i = from; i <= to; ++i)
            v.push_back(pages[1].Speed[size_t(i)]);
        return v;
    }
    std::vector<std::pair<int, int64_t>> coded(std::initializer_list<int> codes) const
    {
        std::vector<std::pair<int, int64_t>> v;
        for (size_t i = 1; i < events.size(); ++i)
            for (int c : codes)
                if (events[i].EventNo == c)
                    v.push_back({c, WallSeconds(events[i].Date) - kT0});
        return v;
    }
};

Sampled Sample(Track track, const GpsSamplingSettings& s)
{
    Sampled r;
    r.request.DataKind = 100;
    r.request.TruckID = 1;
    r.request.Drivers[0].DriverID = 7;
    OperationDay& op = r.request.Ops[0];
    op.FirstPoint = 0;
    op.LastPoint = int(track.size()) - 1;
    op.StartTime = TrackTime(track.front().Time);
    op.EndTime = TrackTime(track.back().Time);
    op.DayCount = int(op.StartTime.date().daysTo(op.EndTime.date())) + 1;
    op.FirstPage = 1;
    op.LastPage = op.DayCount;
    r.pages.resize(size_t(op.DayCount) + 1);
    for (int i = 1; i <= op.DayCount; ++i)
        EXPECT_TRUE(AllocateOpData(r.request, 0, r.pages[size_t(i)], i));
    r.ok = SampleGpsOperation(r.request, 0, track, r.pages, r.events, s);
    return r;
}

std::vector<int> Seq(int from, int to, int step = 1)
{
    std::vector<int> v;
    for (int x = from; step > 0 ? x <= to : x >= to; x += step)
        v.push_back(x);
    return v;
}

}

TEST(GpsSampling, GapsAreFilledByTheirRules)
{
    struct Case {
        const char* name;
        int s0, s1, apart;
        std::vector<int> filled;   // samples 201 .. 200 + apart - 1
        int direction;             // of the filled seconds
    };
    std::vector<int> ramp = Seq(29, 0, -1);
    ramp.resize(81, 0);   // zeros up to the rise, which starts from 0 at m − S1
    for (int v : Seq(1, 19))
        ramp.push_back(v);
    const Case cases[] = {
        {"3 s at 20 then 40", 20, 40, 3, {26, 26}, 1800},
        {"11 s at 50 then 60", 50, 60, 11, Seq(51, 60), 3600},
        {"101 s at 30 then 20", 30, 20, 101, ramp, 9999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Builder b;
        b.run(c.s0, 200).run(c.s1, 20, c.apart, 1800);
        const Sampled r = Sample(b.t, GpsSamplingSettings{});
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.speeds(201, 200 + c.apart - 1), c.filled);
        EXPECT_EQ(r.pages[1].Speed[size_t(200 + c.apart)], c.s1);
        EXPECT_EQ(r.pages[1].Direction[201], c.direction);
        EXPECT_EQ(r.pages[1].Latitude[201], c.direction == 1800 ? b.t[200].Latitude : b.t[199].Latitude);
        EXPECT_EQ(r.pages[1].seconds(), 200 + c.apart + 19);
        // The filled seconds are the logger's samples like the fixes themselves.
        for (int i : {1, 201, 200 + c.apart, r.pages[1].seconds()})
            EXPECT_TRUE(HasRecord(r.pages[1], i)) << i;
        EXPECT_EQ(r.coded({1, 3}), (std::vector<std::pair<int, int64_t>>{{1, 0}, {3, 200 + c.apart + 18}}));
    }
}

// A long gap between two moving fixes whose positions lie farther apart than slowing to a stop
// and starting again drives: the vehicle drove through, and the fill keeps the distance its
// positions show (the speed clean-up must not redraw it either).
TEST(GpsSampling, AGapDrivenThroughKeepsThePositionsDistance)
{
    struct Case {
        const char* name;
        int s0, s1, apart;
        int32_t latitudeJump;      // thousandths of a minute (1.852 m) beyond the usual one
        int direction;             // of the filled seconds
    };
    const Case cases[] = {
        // Straight from 91 to 105 drives as far as the positions lie apart.
        {"181 s from 91 to 105", 91, 105, 181, 2640, 9999},
        // Straight from 92 to 88 would drive 0.45 km less than the positions: it sped up and
        // slowed again inside the gap.
        {"181 s from 92 to 88, the positions as at 99 km/h", 92, 88, 181, 2690, 9999},
        // Short enough for slowing to a stop and starting again to explain the positions, but
        // they lie as far apart as the straight fill drives.
        {"61 s at 100", 100, 100, 61, 914, 9999},
        // As short, but straight from 98 to 86 would drive 0.14 km less than the positions: it
        // sped up inside the gap, which no stop explains.
        {"61 s from 98 to 86, the positions as at 100 km/h", 98, 86, 61, 914, 9999},
        // (The same gap with the positions about where they were is the rule's: see above.)
        {"11 s from 50 to 60, the positions 170 m apart", 50, 60, 11, 91, 9999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Builder b;
        b.run(c.s0, 200);
        b.lat += c.latitudeJump;
        b.run(c.s1, 20, c.apart, 1800);
        const Sampled r = Sample(b.t, GpsSamplingSettings{});
        ASSERT_TRUE(r.ok);
        const double metres = CalcDistance(b.t[199].Longitude, b.t[199].Latitude, b.t[200].Longitude, b.t[200].Latitude, true) * 1000;
        double filled = c.s1;
        for (int v : r.speeds(201, 200 + c.apart - 1))
            filled += v;
        EXPECT_NEAR(filled / 3.6, metres, 30);
        EXPECT_EQ(r.pages[1].Direction[201], c.direction);
        EXPECT_TRUE(r.request.ReaderNotice.isEmpty()) << r.request.ReaderNotice.toStdString();
    }
}

TEST(GpsSampling, EngineIdlingAndButtonEvents)
{
    GpsSamplingSettings engine;
    engine.EngineOnOff = true;
    GpsSamplingSettings opt;
    opt.OptLimit = true;
    using Events = std::vector<std::pair<int, int64_t>>;
    struct Case { const char* name; Builder b; GpsSamplingSettings s; Events expected; };
    const Case cases[] = {
        {"601 s apart at 8 km/h: engine off and on", Builder().run(8, 200).run(8, 20, 601), engine,
         {{103, 0}, {104, 199}, {103, 800}, {104, 819}}},
        {"600 s apart: nothing", Builder().run(8, 200).run(8, 20, 600), engine, {{103, 0}, {104, 818}}},
        {"five minutes standing then driving: idling", Builder().run(30, 200).run(2, 301).run(30, 20), engine,
         {{103, 0}, {105, 200}, {106, 500}, {104, 520}}},
        {"a second short: no idling", Builder().run(30, 200).run(2, 300).run(30, 20), engine, {{103, 0}, {104, 519}}},
        {"two presses within 300 s: one event", Builder().run(30, 200).run(2, 10).button().run(2, 10).button().run(30, 10),
         GpsSamplingSettings{}, {{51, 209}, {51, 219}}},
        {"with OptLimit: two", Builder().run(30, 200).run(2, 10).button().run(2, 10).button().run(30, 10), opt,
         {{51, 209}, {51, 219}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sampled r = Sample(c.b.t, c.s);
        ASSERT_TRUE(r.ok);
        Events expected = c.expected;
        if (!c.s.EngineOnOff && !c.s.OptLimit)
            expected.pop_back();   // the second press repeats the first
        EXPECT_EQ(r.coded({51, 103, 104, 105, 106}), expected);
    }
}

TEST(GpsSampling, SkippedPointsAndTooShortOperations)
{
    {
        SCOPED_TRACE("a repeated time is skipped, later samples stay on time");
        Builder b;
        b.run(30, 200);
        b.t.push_back(b.t.back());
        b.t.back().Speed = 90;
        b.run(40, 10);
        const Sampled r = Sample(b.t, GpsSamplingSettings{});
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.speeds(200, 202), (std::vector<int>{30, 40, 40}));
        EXPECT_EQ(r.pages[1].Speed[210], 40);
    }
    {
        SCOPED_TRACE("no satellites in view fails the share test, the operation goes on");
        Builder b;
        b.run(30, 200).run(40, 10);
        b.t[205].SatellitesSeen = 0;
        b.t[205].Speed = 50;
        GpsSamplingSettings s;
        s.UseSatPercent = 50;
        const Sampled r = Sample(b.t, s);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.pages[1].Speed[206], 40);
    }
    // More than 180 accepted points make an operation; a gap the vehicle drove through counts
    // as the points it lacks, one it may have stood in does not.
    struct Case { const char* name; int first, apart, second; int32_t latitudeJump; bool ok; };
    const Case cases[] = {
        {"180 accepted points are too few", 180, 1, 0, 0, false},
        {"181 are enough", 181, 1, 0, 0, true},
        // 601 s at 100 km/h: 16.7 km (thousandths of a minute of 1.852 m).
        {"90 and 90 points around 600 s driven through", 90, 601, 90, 9014, true},
        {"90 and 90 points around 600 s the vehicle may have stood in", 90, 601, 90, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Builder b;
        b.run(100, c.first);
        b.lat += c.latitudeJump;
        b.run(100, c.second, c.apart);
        EXPECT_EQ(Sample(b.t, GpsSamplingSettings{}).ok, c.ok);
    }
}
