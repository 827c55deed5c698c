#pragma once
// What a vehicle's speed can do from one record of a card's one-second chart to the next: a
// speed is judged like a counter, by the records on both sides of it. A record whose speed
// leaves the line its neighbours hold by more than a vehicle can accelerate or brake, and comes
// back, is damage of that record alone (a spike, a flipped bit, a byte read 0 while the vehicle
// rolls): it never sets the level the records after it are judged against.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace speeds {

// A speed or engine-speed byte with every bit set is no reading (what a sensor without one, or
// erased memory, leaves): its seconds are unknown, never driving.
constexpr int kNoReading = 255;

// The most a vehicle's speed rises in a second (km/h): 30 km/h a second is over 8 m/s², more
// than any vehicle accelerates.
constexpr int kRisePerSecond = 30;
// The most it falls in a second: 40 km/h a second is over 11 m/s², harder than any vehicle brakes.
constexpr int kFallPerSecond = 40;

// The longest run of records the judge takes for damage: a departure longer than this that
// comes back is a drive, however it was driven.
constexpr int kLongestSpike = 10;

// Whether a vehicle's speed can go from `before` to `after` in `seconds` (a second at least:
// a second written twice is judged as one).
bool SpeedStepPossible(int before, int after, int64_t seconds);

// The most an engine's speed rises in a second (units of 14 rpm): about 1,000 rpm, more than a
// loaded engine gains (an engine started reaches its idling within it). An engine revved in
// neutral may climb faster: such a blip costs its own record.
constexpr int kRevRisePerSecond = 72;
// The most it falls in a second: about 2,000 rpm, a clutch let out at the top of the band or an
// engine switched off.
constexpr int kRevFallPerSecond = 143;

bool RevolutionStepPossible(int before, int after, int64_t seconds);

struct SpeedSample {
    int64_t Time = 0;
    int Speed = 0;
    int Counter = -1;   // the record's distance counter (0.1 km, 16 bits); -1: none in the record
};

// Judges the speeds of records in time order, `before` the last record taken ahead of them (on
// an earlier page; none at the trip's start; its Counter the distance counter last known at or
// before it). Returns per record 1 when its speed is damage:
// no reading, or off the longest line of records whose steps a vehicle can make, where skipping
// at most kLongestSpike records keeps that line (a level the records hold longer is the vehicle's,
// the step to it unexplained but taken). The trip's first record and the first after a pause
// are judged by the records after them.
// Where the records hold a distance counter (SpeedSample::Counter; a card whose counter is in its
// ten-second records has one every ten seconds), a level reached and left by steps no vehicle
// makes is judged by it too, however long it is held: one whose speeds the counter across it
// cannot have driven, next to a level whose speeds it can, is damage (a run of speed bytes set to
// one value under a counter that goes on as the vehicle did). So is the run of one speed next to
// such a step that the counter across it cannot have driven, at the records' first or last too
// and where the vehicle's own speeds continue it on its other side; and a run read 0 under a
// counter that went on counting through it, however the line reached and left it, unless the
// counter moved in time as a block follows the speeds beside it (ten-second records dated early
// or late put a drive's counts under the standing records next to it). A run of one speed held
// longer than a spike under a counter that counts on slower than it, or faster over a couple of
// minutes of it, is damage too; so is a run beside a pause under a counter that moved across
// that pause, but less than the run drives (the vehicle stands while its recorder is off).
// Where no step no vehicle makes bounds a run, a counter that stood under it is no judge of it:
// a counter stuck under a moving vehicle reads so too; unless the run begins after a pause at a
// speed no vehicle reaches from standing in a second, the counter standing across that pause
// (at the records' first, from `before`'s counter: the vehicle stands while its recorder is off,
// and sets off from standing after it) and under the run, or moving across the pause no more
// than a vehicle setting off drives while the run is left by a step no vehicle makes or counted
// under it slower than its speed, past the counter's rounding and a sixteenth. A run set
// over a drive (entered or left by a step no vehicle makes from or to a moving vehicle) is
// judged by the rate at which the counter counts the speeds beside it: beyond the run of one
// speed next to such a step too, where the other step is one a vehicle makes; so is a run the
// vehicle drives into and out of, where the counter counts the speeds on its sides as they drive.
// A run the line reaches or leaves over records it skips, which go on from the line as a vehicle
// drives and meet the run by a step none makes, is damage where the counter stood under it and
// agrees with the records skipped (speed bytes set over a vehicle's standing after it braked).
// `ownCounter`: the counter is in the speeds' own records (a kind-0 card), which no dating moves
// apart from them; there a run of one speed held longer than a spike is judged by its sum too:
// one the counter counts through at another rate, count after count, where it counts the speeds
// beside the run as they drive, is damage (judged up to the counter's last move where it stands
// at the run's end longer than a sound counter: a counter stuck there; and from its first move
// where it stood so since before the run: the jump that frees it holds the counts of its stand).
std::vector<uint8_t> JudgeSpeeds(std::span<const SpeedSample> records, std::optional<SpeedSample> before,
                                 bool ownCounter = false);

// The engine speeds of the same records (SpeedSample::Speed the engine speed, 0 the engine
// off), judged the same way against what an engine does in a second: a reading no engine reaches
// from the records around it and leaves again (one 250 among idling records) is damage.
// A run held at one value longer than a spike, reached or left by a step no engine makes, is
// judged by the records around it however long it is held: above both while they meet over its
// seconds with steps an engine makes, or above the one beside it at the records' first or last,
// it is a run of engine-speed bytes set to one value, damage. So is a run at the records' last
// but a few (fewer than it), above them and above the record before it, left for them by a step
// no engine makes while they go on from that record: as it would be were the records to go on.
// Likewise a run the line reaches over a few records it skips (after a pause any engine speed is
// reachable), above them and entered from them by a step no engine makes; and one the line leaves
// over a few records it skips, above them and left for them by such a step, where they go on from
// the line's records on both sides.
std::vector<uint8_t> JudgeRevolutions(std::span<const SpeedSample> records, std::optional<SpeedSample> before);

} // namespace speeds
