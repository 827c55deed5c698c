#pragma once
// What a vehicle's counters can do between two records of a card's chart files: the bounds a
// chart reader judges a distance or fuel counter against, and the run of records that tells a
// counter that really moved (a new origin) from a damaged stretch (a spike, a stuck value).
#include <cstdint>
#include <climits>

namespace counters {

// A record up to this many seconds after the one before, while the vehicle moves, covers the
// seconds between (ten one-second records missing at most): no vehicle switches its recorder
// off and on again within them while rolling.
constexpr int64_t kMovingGap = 11;

// More fuel than any engine burns in a second (millilitres): a heavy truck at full load burns
// under 40; the bound leaves room for a sensor that counts in bursts.
constexpr int64_t kFuelPerSecond = 100;

// A running engine burns a millilitre within this many seconds (0.36 L/h, under any engine's
// idle): a fuel counter that stands longer while the engine runs is stuck.
constexpr int64_t kFuelStandsRunning = 10;

// The fuel burnt between two counter values (millilitres). The counter counts on through its top
// bit (a 31-bit counter wraps to 0, a 32-bit one reads negative): either way the step is the low
// 31 bits of the difference, and a step back reads as one of nearly 2^31. A value at the
// counter's limit reached only through the top bit is none the counter counted its way to: the
// step is the whole 32-bit difference, a step back.
int64_t FuelStep(int32_t before, int32_t after);

// Whether a fuel counter reads either end of its range (0x7FFFFFFF, or -2^31 read as 32 bits)
// or all its bits set: what a counter stuck at its limit, or memory with its bits set, reads.
constexpr bool FuelAtLimit(int32_t v)
{
    return v == INT32_MAX || v == INT32_MIN || v == -1;
}

// Whether a distance counter reads the top of its range (65535, all its bits set): what a
// counter stuck at its limit reads. A counter counts through it in one record, so a value there
// that it did not count its way to is damage.
constexpr bool CounterAtLimit(int16_t v)
{
    return uint16_t(v) == 0xFFFFu;
}

// A fuel step this large is a step back (a counter never jumps by half its range).
constexpr int64_t kFuelStepBack = int64_t(1) << 30;

// Whether an engine can burn `step` millilitres over `seconds` (a few more for the counter's
// own rounding).
bool FuelStepPossible(int64_t step, int64_t seconds);

// Whether a fuel counter can go from `before` to `after` over `seconds`: a step the engine can
// burn, but not two values that agree only because both sit at the counter's limit (a counter
// passes its limit in one record, never stays there).
bool FuelAgrees(int32_t before, int32_t after, int64_t seconds);

// The last few steps a fuel counter moved by. A value it steps back to that agrees with the
// value before some of them proves those steps damaged (spikes, bits set), however long the
// counter then stood on them: they are taken back.
class FuelMoves {
public:
    static constexpr int kKept = 4;
    // The counter moved `step` (> 0) millilitres from `from`, read at `fromTime`.
    void add(int32_t from, int64_t fromTime, int64_t step);
    void clear() { Count = 0; }
    // The steps after the newest value before them that `value` read at `end` agrees with
    // (over those seconds and `extra` more), summed, and that value in `from`; those steps are
    // forgotten. -1 when no value before them agrees, or `value` sits at the counter's limit.
    int64_t takeBack(int32_t value, int64_t end, int64_t extra, int32_t& from);

private:
    struct Move {
        int32_t From = 0;
        int64_t Time = 0;
        int64_t Step = 0;
    };
    Move Moves[kKept];
    int Count = 0;
};

// Whether a distance counter that moved `moved` counts (0.1 km) since it last moved (or was
// taken up) is behind the speeds that summed to `speedSum` since (km/h over seconds; 360 of them
// make 0.1 km): under its floor, what they drove less a quarter (a speed sensor and a counter
// that disagree a little) and two counts (the counters' rounding); or not moved at all while
// they drove two counts. A sound counter ticks within a count's worth of driving after
// its last tick, and a sensor a quarter off within a count and a third: one that stands over
// two is stuck, however slowly the vehicle went.
bool CounterBehind(int64_t moved, int64_t speedSum);

// The speeds (km/h over seconds) a counter stuck since its last move owes when it is left to
// the speeds: those it stood still over, once they make a count (a sound counter has ticked
// by then); none below.
int64_t OwedSpeeds(int64_t speedSum);

// Records judged damaged in a row. When they agree with one another for kDamaged records, and
// their counter moves as the vehicle does (it moved, or the vehicle stood), the counter itself
// moved: it is taken from then on. A stuck counter under a moving vehicle never is.
class DamagedRun {
public:
    static constexpr int kDamaged = 3;
    // Adds the damaged record at t with counter `value`; `agrees`: its step from the run's
    // record before (lastTime, lastValue) is one the vehicle can make; `moved`/`drove`: whether
    // the counter moved and the vehicle drove over that step. True when the run is long enough
    // to take the counter (the run is then over).
    bool add(int64_t t, int64_t value, bool agrees, bool moved, bool drove);
    void clear() { Count = 0; }
    bool open() const { return Count > 0; }
    int64_t lastTime() const { return LastTime; }
    int64_t lastValue() const { return LastValue; }
    // The time of the first of the run's last records that all read `value` (INT64_MIN when the
    // last one reads another or no run is open): a counter read there since stands where the
    // damaged values stood, and the speeds over those seconds judge it (a counter stuck at its
    // limit that the vehicle drives up to agrees with them only within their slack).
    int64_t heldSince(int64_t value) const { return Count > 0 && LastValue == value ? HeldSince : INT64_MIN; }

private:
    int Count = 0;
    int64_t LastTime = 0;
    int64_t LastValue = 0;
    int64_t HeldSince = 0;
    bool Moved = false;
    bool Drove = false;
};

} // namespace counters
