// The judge of a channel's records: the longest run in time order is the timeline, whatever lies
// off it is damaged however many records it holds, and a step back with a long run on each side
// splits a log that may split.
#include "server/readers/ChannelTimeline.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>

namespace {

std::vector<int64_t> Seconds(int64_t from, int64_t to, int64_t step = 1)
{
    std::vector<int64_t> v;
    for (int64_t t = from; t <= to; t += step)
        v.push_back(t);
    return v;
}

std::vector<int64_t> Cat(std::initializer_list<std::vector<int64_t>> parts)
{
    std::vector<int64_t> v;
    for (const auto& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

// The records left out, by their place in the file.
std::vector<size_t> Damaged(const ChannelJudgement& j)
{
    std::vector<size_t> out;
    for (size_t i = 0; i < j.Sound.size(); ++i)
        if (!j.Sound[i])
            out.push_back(i);
    return out;
}

std::vector<size_t> Places(size_t from, size_t to)
{
    std::vector<size_t> v;
    for (size_t i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

// The longest run in time order, the slow way.
size_t LongestByBruteForce(const std::vector<int64_t>& t)
{
    std::vector<size_t> best(t.size(), 1);
    size_t top = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        for (size_t k = 0; k < i; ++k)
            if (t[k] <= t[i])
                best[i] = std::max(best[i], best[k] + 1);
        top = std::max(top, best[i]);
    }
    return top;
}

} // namespace

TEST(ChannelTimeline, WhatLiesOffTheLongestRunInOrderIsDamaged)
{
    // An hour's drive, a record a second from 0; misdated records written in its place.
    const std::vector<int64_t> hour = Seconds(0, 3599);
    auto misdated = [&](size_t at, size_t n, int64_t by) {
        std::vector<int64_t> v = hour;
        for (size_t k = at; k < at + n; ++k)
            v[k] += by;
        return v;
    };
    struct Case {
        const char* what;
        std::vector<int64_t> times;
        std::vector<size_t> damaged;
    } cases[] = {
        {"in order, a second written twice and a pause", {0, 1, 1, 2, 600, 601}, {}},
        {"five records an hour late", misdated(1380, 5, 3600), Places(1380, 1384)},
        {"two records an hour late", misdated(1380, 2, 3600), Places(1380, 1381)},
        {"three records three minutes late", misdated(1380, 3, 180), Places(1380, 1382)},
        {"fifty records a day late", misdated(1000, 50, 86400), Places(1000, 1049)},
        {"a run of records two hours early", misdated(3000, 40, -7200), Places(3000, 3039)},
        {"the first records a day late", misdated(0, 12, 86400), Places(0, 11)},
        {"the last records an hour early", misdated(3590, 10, -3600), Places(3590, 3599)},
        // Against a late run stands the longest run in time order of the records it is dated
        // across, not their number: six an hour late beat the eight after them, three of which,
        // dated four seconds late onto the others' seconds, leave a run of five.
        {"six late against eight holding a run of five", Cat({Seconds(0, 9), Seconds(3600, 3605), {20, 21, 22}, Seconds(19, 23)}),
         Places(16, 23)},
        {"one record late, one early", Cat({Seconds(0, 9), {500}, Seconds(11, 19), {-5}, Seconds(21, 30)}), {10, 20}},
        // Of records that conflict equally, the one written first stays.
        {"two swapped", {0, 1, 3, 2, 4}, {3}},
        {"five reversed", {0, 1, 6, 5, 4, 3, 2, 7}, {3, 4, 5, 6}},
        {"a stretch written again", {0, 1, 2, 3, 4, 5, 6, 4, 5, 6, 7}, {7, 8}},
        // Of runs equally long, the one at the channel's pace is the timeline: two records an
        // hour late before the file's last two are damage, not those two.
        {"two late before the last two", Cat({Seconds(0, 9), {3600, 3601}, {10, 11}}), {10, 11}},
        {"two early after the first two", Cat({{0, 1}, {-3600, -3599}, Seconds(2, 9)}), {2, 3}},
        // ... and the one that writes no second twice: the first records dated a few seconds
        // late onto seconds the records after them hold are damage, not those records.
        {"the first three four seconds late", {4, 5, 6, 3, 4, 5, 6, 7}, {0, 1, 2}},
        // ... even when a swap among the records after them costs those a pause: three records
        // dated five seconds late, then the sound records with two swapped.
        {"three late before a swap", {0, 1, 7, 8, 9, 5, 7, 6, 8, 9, 10, 11}, {2, 3, 4, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChannelJudgement j = JudgeChannel(c.times, ChannelRules{1, 0});
        EXPECT_EQ(Damaged(j), c.damaged);
        EXPECT_EQ(j.Damaged, c.damaged.size());
        EXPECT_TRUE(j.Splits.empty());
    }
}

TEST(ChannelTimeline, AStepBackWithALongRunOnEachSideSplitsALog)
{
    const ChannelRules logger{1, 100};
    struct Case {
        const char* what;
        std::vector<int64_t> times;
        std::vector<size_t> splits;
        std::vector<size_t> damaged;
    } cases[] = {
        // Two hours, then the clock set back an hour for the third.
        {"a clock set back an hour", Cat({Seconds(0, 7199), Seconds(3601, 7160)}), {7200}, {}},
        {"a clock set back to before the log began", Cat({Seconds(1000, 1999), Seconds(0, 999)}), {1000}, {}},
        {"a wrapped log whose newest part is short", Cat({Seconds(5000, 5020), Seconds(0, 999)}), {21}, {}},
        {"a wrapped log whose oldest part is short", Cat({Seconds(5000, 5999), Seconds(0, 20)}), {1000}, {}},
        // Misdated runs are damage, however long the sound runs on either side.
        {"twelve records an hour ahead", Cat({Seconds(0, 1199), Seconds(4800, 4811), Seconds(1212, 3000)}), {}, Places(1200, 1211)},
        {"fifty records a day early", Cat({Seconds(0, 999), Seconds(-86400, -86351), Seconds(1050, 2000)}), {}, Places(1000, 1049)},
        {"the first record a day late", Cat({{86400}, Seconds(1, 999)}), {}, {0}},
        // Less than a log's worth stepped back: the seconds written again are damage (one of
        // them the same second as the last before the step, which stays).
        {"a stretch written again", Cat({Seconds(0, 999), Seconds(950, 1999)}), {}, Places(1000, 1048)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChannelJudgement j = JudgeChannel(c.times, logger);
        EXPECT_EQ(j.Splits, c.splits);
        EXPECT_EQ(Damaged(j), c.damaged);
    }
    // A channel that never splits keeps the longer side of a reset.
    const ChannelJudgement page = JudgeChannel(Cat({Seconds(0, 7199), Seconds(3601, 7160)}), ChannelRules{1, 0});
    EXPECT_TRUE(page.Splits.empty());
    EXPECT_EQ(page.Damaged, 3560u);
}

TEST(ChannelTimeline, KeepsARunAsLongAsAnyOnRandomDamage)
{
    // Runs of a few records shuffled, misdated or repeated in a sound channel: what is kept is
    // in time order and as long as the longest such run.
    std::mt19937 random(68);
    for (int round = 0; round < 300; ++round) {
        std::vector<int64_t> t = Seconds(0, int64_t(random() % 300));
        const int damages = int(random() % 6);
        for (int d = 0; d < damages && t.size() > 10; ++d) {
            const size_t at = random() % (t.size() - 5), n = 1 + random() % 5;
            switch (random() % 3) {
            case 0: std::shuffle(t.begin() + std::ptrdiff_t(at), t.begin() + std::ptrdiff_t(at + n), random); break;
            case 1:
                for (size_t k = at; k < at + n; ++k)
                    t[k] += int64_t(random() % 20000) - 10000;
                break;
            default: t.insert(t.begin() + std::ptrdiff_t(at), t.begin() + std::ptrdiff_t(at), t.begin() + std::ptrdiff_t(at + n));
            }
        }
        SCOPED_TRACE(round);
        const ChannelJudgement j = JudgeChannel(t, ChannelRules{1, 0});
        std::vector<int64_t> kept;
        for (size_t i = 0; i < t.size(); ++i)
            if (j.Sound[i])
                kept.push_back(t[i]);
        EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
        EXPECT_EQ(kept.size(), LongestByBruteForce(t));
        EXPECT_EQ(j.Damaged, t.size() - kept.size());
    }
}
