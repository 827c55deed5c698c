#include "server/readers/CounterJudge.h"

namespace counters {

int64_t FuelStep(int32_t before, int32_t after)
{
    const uint32_t difference = uint32_t(after) - uint32_t(before);
    // Neither counter reaches its limit through the top bit (a 31-bit one reads no negatives, a
    // 32-bit one passes 0x7FFFFFFF without it): a value there reached so only looks near.
    if (FuelAtLimit(after) && (difference & 0x80000000u))
        return int64_t(difference);
    return int64_t(difference & 0x7FFFFFFFu);
}

bool FuelStepPossible(int64_t step, int64_t seconds)
{
    return step <= (seconds < 1 ? 1 : seconds) * kFuelPerSecond + 10;
}

bool FuelAgrees(int32_t before, int32_t after, int64_t seconds)
{
    return FuelStepPossible(FuelStep(before, after), seconds) && !(before == after && FuelAtLimit(after));
}

void FuelMoves::add(int32_t from, int64_t fromTime, int64_t step)
{
    if (Count == kKept) {
        for (int i = 1; i < kKept; ++i)
            Moves[i - 1] = Moves[i];
        --Count;
    }
    Moves[Count++] = {from, fromTime, step};
}

int64_t FuelMoves::takeBack(int32_t value, int64_t end, int64_t extra, int32_t& from)
{
    // A value at the counter's limit is what a counter stuck there reads: it proves nothing of
    // the steps before it, however near a value before them it lies.
    if (FuelAtLimit(value))
        return -1;
    int64_t sum = 0;
    for (int i = Count - 1; i >= 0; --i) {
        sum += Moves[i].Step;
        if (FuelAgrees(Moves[i].From, value, end - Moves[i].Time + extra)) {
            from = Moves[i].From;
            Count = i;
            return sum;
        }
    }
    return -1;
}

bool CounterBehind(int64_t moved, int64_t speedSum)
{
    // Against the floor's exact value: one rounded down to whole counts would let a counter a
    // count further behind pass.
    return moved * 360 < speedSum * 3 / 4 - 2 * 360 || (moved == 0 && speedSum >= 2 * 360);
}

int64_t OwedSpeeds(int64_t speedSum)
{
    return speedSum >= 360 ? speedSum : 0;
}

bool DamagedRun::add(int64_t t, int64_t value, bool agrees, bool moved, bool drove)
{
    if (Count == 0 || value != LastValue)
        HeldSince = t;
    if (Count > 0 && agrees) {
        ++Count;
        Moved = Moved || moved;
        Drove = Drove || drove;
    } else {
        Count = 1;
        Moved = Drove = false;
    }
    LastTime = t;
    LastValue = value;
    if (Count >= kDamaged && (Moved || !Drove)) {
        Count = 0;
        return true;
    }
    return false;
}

} // namespace counters
