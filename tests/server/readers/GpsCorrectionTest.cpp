/*
 * Runs CorrectTrack over small hand-made tracks and checks which fixes it invalidates. A case
 * gives its track as pairs of speed and step, which Repeat and Join assemble and Steps turns into
 * fixes at one position. CorrectTrack works on that track in place, and Invalidated then reads
 * back the indices whose heading became kTrackNoFix. Fixes are marked and not erased, so an index
 * means the same fix before and after the call.
 */
#include "server/readers/GpsCorrection.h"
#include "server/readers/GpsLoggerHeader.h"

#include <gtest/gtest.h>

namespace {

const int64_t kT0 = WallSeconds(WallTime(2024, 3, 4, 8, 0, 0));

// One fix per entry: speed, and seconds since the previous fix (1 by default).
Track Steps(const std::vector<std::pair<int, int>>& speedsAndSteps)
{
    Track t;
    int64_t s = kT0;
    for (const auto& [speed, step] : speedsAndSteps) {
        // The step is added before the fix is stored, so the first fix already lies one step after
        // kT0. Steps of 1, 1 and 2 give kT0 + 1, + 2 and + 4, with one second missing.
        s += step;
        TrackPoint p;
        p.Time = DateValueOf(s);
        p.Latitude = 2130000;
        p.Longitude = 8380000;
        p.Speed = uint8_t(speed);
        // Must differ from kTrackNoFix, or Invalidated would report fixes the correction never
        // touched.
        p.Heading = 900;
        t.push_back(p);
    }
    return t;
}

std::vector<std::pair<int, int>> Repeat(int speed, int n, int step = 1)
{
    return std::vector<std::pair<int, int>>(size_t(n), {speed, step});
}

std::vector<std::pair<int, int>> Join(std::initializer_list<std::vector<std::pair<int, int>>> parts)
{
    std::vector<std::pair<int, int>> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<int> Invalidated(const Track& t)
{
    std::vector<int> out;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].Heading == kTrackNoFix)
            out.push_back(int(i));
    return out;
}

std::vector<int> Range(int a, int b)
{
    std::vector<int> r;
    for (int i = a; i <= b; ++i)
        r.push_back(i);
    return r;
}

}

TEST(GpsCorrection, SeaExcursionsUpToTheLimitAreRemoved)
{
    GpsCorrectionSettings s;
    s.UmiHoseiSW = 1;
    struct Case { int away; int total; std::vector<int> removed; };
    // With 500 points away, 100 to 599 are moved, and the first point back, 600, is removed with
    // them. With 601, points 100 to 700 are moved but stay, and 701 is the return.
    const Case cases[] = {
        {500, 800, Range(100, 600)},
        // Too long: nothing at the return; the return opens a new candidate that the end closes.
        {601, 800, Range(701, 799)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.away);
        Track t = Steps(Repeat(40, c.total));
        for (int i = 100; i < 100 + c.away; ++i)
            t[size_t(i)].Latitude += 6000;   // about 11 km north
        CorrectTrack(t, 0, c.total - 1, s);
        EXPECT_EQ(Invalidated(t), c.removed);
    }
}

TEST(GpsCorrection, JumpsSpikesAndReacquisition)
{
    GpsCorrectionSettings jump;
    jump.HaneHoseiSW = 1;
    GpsCorrectionSettings spike;
    spike.HaneMiHoseiSW = 1;
    GpsCorrectionSettings reacq;
    reacq.SaihosokuHoseiSW = 1;
    GpsCorrectionSettings off;
    struct Case {
        const char* name;
        GpsCorrectionSettings settings;
        std::vector<std::pair<int, int>> track;
        std::vector<int> removed;
    };
    // In the reacquisition cases point 10 is the first fix after the gap, so five removed points
    // are 10 to 14. With only two more fixes behind it the track ends at index 12, which leaves
    // three to remove.
    const Case cases[] = {
        {"20 points at 80 are removed", jump, Join({Repeat(40, 10), Repeat(80, 20), Repeat(40, 10)}), Range(10, 29)},
        {"31 points at 80 stay", jump, Join({Repeat(40, 10), Repeat(80, 31), Repeat(40, 10)}), {}},
        {"a missing second inside the jump cancels it", jump,
         Join({Repeat(40, 10), Repeat(80, 5), {{80, 2}}, Repeat(80, 5), Repeat(40, 10)}), {}},
        {"switches off change nothing", off, Join({Repeat(40, 10), Repeat(80, 20), {{45, 40}}, Repeat(10, 10)}), {}},
        {"a spike with a missing second is removed", spike,
         Join({Repeat(40, 5), {{30, 1}, {45, 1}, {62, 2}, {50, 1}, {30, 1}}, Repeat(40, 5)}), Range(5, 9)},
        {"the same spike without it stays", spike,
         Join({Repeat(40, 5), {{30, 1}, {45, 1}, {62, 1}, {50, 1}, {30, 1}}, Repeat(40, 5)}), {}},
        {"a 30 s gap from 45 to 10 removes five points", reacq, Join({Repeat(45, 10), {{10, 30}}, Repeat(10, 10)}), Range(10, 14)},
        {"fewer at the operation's end", reacq, Join({Repeat(45, 10), {{10, 30}}, Repeat(10, 2)}), Range(10, 12)},
        {"a 29 s gap does nothing", reacq, Join({Repeat(45, 10), {{10, 29}}, Repeat(10, 10)}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track t = Steps(c.track);
        // CorrectTrack changes the track in place, so the speeds of the fixes that stay can only
        // be compared with a copy.
        const Track before = t;
        CorrectTrack(t, 0, int(t.size()) - 1, c.settings);
        EXPECT_EQ(Invalidated(t), c.removed);
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i].Heading != kTrackNoFix) {
                EXPECT_EQ(t[i].Speed, before[i].Speed);
            }
    }
}
