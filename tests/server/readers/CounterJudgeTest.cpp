#include "server/readers/CounterJudge.h"

#include <gtest/gtest.h>

using namespace counters;

// The fuel step is the low 31 bits of the difference: a 31-bit counter wrapping to 0 and a
// 32-bit one reading negative count on alike; a step back is nearly 2^31, no engine's, and so is
// a step to the counter's limit that only the top bit makes look near (a stuck value).
TEST(CounterJudge, FuelStepCountsThroughTheTopBit)
{
    struct Case {
        uint32_t before, after;
        int64_t step;
    } cases[] = {
        {1000, 1250, 250},
        {0x7FFFFFF0u, 0x80000010u, 0x20},   // 32-bit: into the negatives
        {0x7FFFFFF0u, 0x00000010u, 0x20},   // 31-bit: back to 0
        {0xFFFFFFF0u, 0x00000010u, 0x20},   // 32-bit: through 0
        {1250, 1000, 0x7FFFFFFF - 249},     // a step back
        {0x7FFFFF8Eu, 0x7FFFFFFFu, 113},    // counting up to the limit
        {0xFFFFFF8Eu, 0x7FFFFFFFu, 0x80000071}, // the limit only through the top bit: a step back
        {0xFFFFFF8Eu, 0x80000000u, 0x80000072},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(FuelStep(int32_t(c.before), int32_t(c.after)), c.step);
    }
    EXPECT_TRUE(FuelStepPossible(0, 0));
    EXPECT_TRUE(FuelStepPossible(kFuelPerSecond * 11 + 10, 11));
    EXPECT_FALSE(FuelStepPossible(kFuelPerSecond * 11 + 11, 11));
    EXPECT_FALSE(FuelStepPossible(1000000, 1));
}

// A run of damaged records is taken as the counter moving only when its values agree with one
// another for three records and move as the vehicle does; a counter stuck under a moving
// vehicle never is, one that stands still with the vehicle is.
TEST(CounterJudge, DamagedRunTellsAMovedCounterFromAStuckOne)
{
    DamagedRun stuck;
    for (int k = 0; k < 50; ++k)
        EXPECT_FALSE(stuck.add(k * 10, 0x8000, k > 0, false, true)) << k;

    DamagedRun moved;
    EXPECT_FALSE(moved.add(0, 5000, false, false, true));
    EXPECT_FALSE(moved.add(10, 5000, true, false, true));
    EXPECT_TRUE(moved.add(20, 5002, true, true, true));
    EXPECT_FALSE(moved.open());

    DamagedRun standing;
    EXPECT_FALSE(standing.add(0, 5000, false, false, false));
    EXPECT_FALSE(standing.add(10, 5000, true, false, false));
    EXPECT_TRUE(standing.add(20, 5000, true, false, false));

    // Values that disagree with one another start the run again.
    DamagedRun scattered;
    for (int k = 0; k < 10; ++k)
        EXPECT_FALSE(scattered.add(k, k % 2 ? 0x7FFFFFFF : 0x40000000, false, true, true)) << k;
    EXPECT_TRUE(scattered.open());
    EXPECT_EQ(scattered.lastTime(), 9);
}

// A counter behind the speeds: under a quarter less and two counts, or not moved at all over
// two counts' driving (a stuck counter under a vehicle too slow for the floor to see it). What
// a counter left to the speeds owes starts at a count's worth.
TEST(CounterJudge, CounterBehindTellsAStuckCounterFromASlowOne)
{
    struct Case {
        int64_t moved, speedSum;
        bool behind;
    } cases[] = {
        {0, 0, false},
        {0, 719, false},          // under two counts' driving: a sound counter may not have ticked
        {0, 720, true},           // two counts' driving without a tick: stuck
        {1, 720, false},
        {6, 3600, false},         // ten counts' driving: the floor is five and a half
        {5, 3600, true},
        {0, 3600, true},
        {100, 3600, false},       // too far is the allowance's to judge, not this
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.moved) + " counts over " + std::to_string(c.speedSum));
        EXPECT_EQ(CounterBehind(c.moved, c.speedSum), c.behind);
    }
    EXPECT_EQ(OwedSpeeds(359), 0);
    EXPECT_EQ(OwedSpeeds(360), 360);
    EXPECT_EQ(OwedSpeeds(700), 700);
}

// A step back is judged against the values before the counter's last steps: the newest one it
// agrees with takes back the steps after it (a spike the counter stood on, two spikes in a
// row), and a value below all of them takes back nothing. Values at the limit never vouch for
// one another; a counter reading the limit once it counted its way there is sound.
TEST(CounterJudge, AStepBackTakesBackTheStepsItRefutes)
{
    struct Case {
        const char* what;
        int32_t value;
        int64_t at;
        int64_t takenBack;   // -1: nothing agrees
        int32_t from;
    } cases[] = {
        {"the last step a spike", 1066, 40, 64, 1002},
        {"two spikes in a row", 1003, 41, 64 + 1, 1002},
        {"a dip below every value before", 900, 41, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FuelMoves moves;
        moves.add(1000, 10, 2);    // 1000 -> 1002
        moves.add(1002, 20, 64);   // 1002 -> 1066: a spike, then standing on it while idling
        if (c.value == 1003)
            moves.add(1066, 39, 1);   // 1066 -> 1067
        int32_t from = 0;
        EXPECT_EQ(moves.takeBack(c.value, c.at, 0, from), c.takenBack);
        if (c.takenBack >= 0) {
            EXPECT_EQ(from, c.from);
        }
    }
    for (int32_t limit : {INT32_MAX, INT32_MIN, -1}) {
        SCOPED_TRACE(limit);
        EXPECT_TRUE(FuelAtLimit(limit));
        EXPECT_FALSE(FuelAgrees(limit, limit, 10));
        EXPECT_TRUE(FuelStepPossible(FuelStep(limit, limit), 10));
    }
    EXPECT_FALSE(FuelAtLimit(0));
}
