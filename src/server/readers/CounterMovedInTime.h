#pragma once
// Whether a card's distance counter, moved in time as one block, follows the speeds the speed
// judge's line holds: ten-second records dated early or late put a drive's counts under the
// standing records beside it, which is the counter misdated, not the speeds damaged.
#include "server/readers/SpeedJudge.h"

#include <cstdint>
#include <span>
#include <vector>

namespace speeds {

// The most a record with a counter lies from the records judged by it (seconds): a card whose
// counter is in its ten-second records has one within this of every second.
constexpr int64_t kCounterReach = 10;

// Whether the distance counter's records around line positions `from`..`to` follow the line's
// speeds once moved in time as one block, by some seconds either way, over the run's own
// seconds too (a kind-1 card's ten-second records dated early or late together): a counter
// that moves under standing records next to a drive and stands under that drive's other end
// for as long is the counter misdated, not the speeds damaged. The records judged run from the
// standing before the motion next to `from` to the standing after the motion next to `to`: a
// counter ahead of the speeds by what a damaged run drove stays ahead there, whatever the shift.
// `at`: the records with a reading (indexes into `records`); `line`: the line's records
// (indexes into `at`); `from`..`to`: positions in `line`.
bool CounterMovedInTime(std::span<const SpeedSample> records, const std::vector<size_t>& at,
                        const std::vector<size_t>& line, size_t from, size_t to);

} // namespace speeds
