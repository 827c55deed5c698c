#pragma once
// The sound timeline of one channel of records (a card's one-second or ten-second file, a
// logger's fixes): an intact recorder writes its records in time order, so the longest run of
// them in time order is what it wrote, and every record off that run is damaged, however many
// there are. A record is judged against the whole channel, never against its neighbour alone: a
// few records dated an hour ahead are damage, not the sound hour after them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct ChannelRules {
    // The seconds from one record to the next of an intact channel. A longer step (the recorder
    // off, a record late, a record misdated) and a second written twice are taken only when
    // nothing better is: of two runs equally long, the one that writes fewer seconds twice is the
    // timeline, then the one with fewer longer steps.
    int64_t PaceSeconds = 1;
    // 0: the channel never splits (a card's page). Otherwise a step back splits the channel into
    // two logs (a logger's wrapped memory, a clock reset) when keeping one timeline across it
    // would cost at least this many records on each side of it; or when it lands before the
    // current log began, after a run of its own, and the records after it never come back
    // above the record before it (or do so only after this many).
    size_t SplitRun = 0;
};

struct ChannelJudgement {
    // Per record, in the order given: 1 when it lies on the channel's timeline.
    std::vector<uint8_t> Sound;
    // The records that begin a new log (a split), in order; empty without splits.
    std::vector<size_t> Splits;
    size_t Damaged = 0;
};

// Judges the records' times, given in file order. Of runs equally long and equally paced, the
// one whose records come first in the file is kept. Records of the same second both stay in
// order. O(n log n); a channel in order costs one pass.
ChannelJudgement JudgeChannel(std::span<const int64_t> times, const ChannelRules& rules);
