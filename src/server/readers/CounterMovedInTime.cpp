#include "server/readers/CounterMovedInTime.h"

#include "server/readers/ChartReaderSupport.h"

#include <algorithm>
#include <cstdlib>

namespace speeds {

bool CounterMovedInTime(std::span<const SpeedSample> records, const std::vector<size_t>& at,
                        const std::vector<size_t>& line, size_t from, size_t to)
{
    const auto rec = [&](size_t i) -> const SpeedSample& { return records[at[line[i]]]; };
    // What the line drives at any second (km/h over seconds): over a step a record covers, the
    // larger speed of its ends; over a longer one, the smaller (the recorder is off where the
    // vehicle stands); before the line's first record and after its last, nothing.
    const auto rate = [&](size_t i) {
        return rec(i + 1).Time - rec(i).Time <= chartreader::kCoveredSeconds ? std::max(rec(i).Speed, rec(i + 1).Speed)
                                                                             : std::min(rec(i).Speed, rec(i + 1).Speed);
    };
    // The standing records on the far side of the motion beside a position, up to the next motion.
    const auto farStanding = [&](size_t i, int dir) {
        const auto inside = [&](size_t k) { return dir > 0 ? k + 1 < line.size() : k > 0; };
        while (inside(i) && rec(i).Speed == 0)
            i += dir;
        while (inside(i) && rec(i).Speed > 0)
            i += dir;
        while (inside(i) && rec(i + dir).Speed == 0)
            i += dir;
        return i;
    };
    const size_t first = farStanding(from, -1), last = farStanding(to, 1);
    std::vector<size_t> counted;
    for (size_t i = first; i <= last; ++i)
        if (rec(i).Counter >= 0)
            counted.push_back(i);
    // A block moved in time leaves a hole in the counter's records where the speeds' channel
    // went on recording: the records past such a hole are not the block's, and no shift of it
    // moves them.
    int64_t uncountedBefore = 0, uncountedAfter = 0;
    {
        const auto holeAfter = [&](size_t n) {
            if (rec(counted[n + 1]).Time - rec(counted[n]).Time <= kCounterReach + chartreader::kCoveredSeconds)
                return false;
            for (size_t i = counted[n]; i < counted[n + 1]; ++i)
                if (rec(i + 1).Time - rec(i).Time > chartreader::kCoveredSeconds)
                    return false;
            return true;
        };
        size_t lo = 0, hi = counted.size();
        for (size_t n = 0; n + 1 < counted.size(); ++n)
            if (holeAfter(n)) {
                if (counted[n] < from)
                    lo = n + 1;
                else if (counted[n + 1] > to && hi == counted.size())
                    hi = n + 1;
            }
        // The seconds before the block and after it with no counter: its hole, or at the line's
        // first or last record all the line holds with none. A block dated late by more than the
        // run leaves as many seconds before it with no counter and takes its last records past
        // the line's last (dated early, the other way round), so a shift reaches past the line's
        // end as far as that (a sound counter has a record within kCounterReach of each second).
        if (lo < hi) {
            uncountedBefore = lo > 0 ? rec(counted[lo]).Time - rec(counted[lo - 1]).Time
                            : first == 0 ? rec(counted[lo]).Time - rec(first).Time
                                         : 0;
            uncountedAfter = hi < counted.size() ? rec(counted[hi]).Time - rec(counted[hi - 1]).Time
                           : last + 1 == line.size() ? rec(last).Time - rec(counted[hi - 1]).Time
                                                     : 0;
        }
        counted = std::vector<size_t>(counted.begin() + ptrdiff_t(lo), counted.begin() + ptrdiff_t(hi));
    }
    if (counted.size() < 2)
        return false;
    // The records judged are the block the shift moves, and the run's own seconds are judged by
    // the records of it that the shift brings onto them: a shift that would bring them from past
    // the block's ends leaves the run judged by nothing (and matches the counter against a drive
    // elsewhere, on a day that repeats one loop). Past the line's first or last record nothing
    // shows what the run's seconds counted (a block dated aside there takes its records off the
    // line): a shift reaches there no further than the counts under the run span, as far as a
    // misdating moves a drive's counts under the standing beside it.
    const int64_t before = rec(from).Time - rec(first).Time, after = rec(last).Time - rec(to).Time;
    const int64_t spanned = std::min(rec(last).Time - rec(first).Time, rec(to).Time - rec(from).Time + kCounterReach);
    // A counter that strays from the speeds where it stands beside the run too (not only under
    // it) is itself misdated, however far: a whole file dated aside by half an hour and more moves
    // its counts past the block of a drive or two. Where beside the run it follows them as it
    // stands, only the run's speeds disagree and a shift reaches no further than the block.
    // Within the counter's rounding (two counts) and an eighth of what the speeds drove (a
    // sensor and a counter that disagree a little), the counter moved from record i to record j.
    const auto within = [&](size_t i, size_t j, int64_t sum) {
        const int64_t moved = uint16_t(rec(j).Counter - rec(i).Counter);
        return std::abs(moved * 360 - sum) <= 2 * 360 + sum / 8;
    };
    const auto straysBeside = [&]() {
        const auto agreesHere = [&](size_t i, size_t j) {
            int64_t sum = 0;
            for (size_t k = i; k < j; ++k)
                sum += (rec(k + 1).Time - rec(k).Time) * rate(k);
            return within(i, j, sum);
        };
        size_t lastBefore = SIZE_MAX, firstAfter = SIZE_MAX;
        for (size_t i : counted) {
            if (i < from)
                lastBefore = i;
            else if (i > to && firstAfter == SIZE_MAX)
                firstAfter = i;
        }
        return (lastBefore != SIZE_MAX && !agreesHere(counted.front(), lastBefore)) ||
               (firstAfter != SIZE_MAX && !agreesHere(firstAfter, counted.back()));
    };
    const int64_t whole = rec(last).Time - rec(first).Time;
    const bool misdatedBeside = straysBeside();
    const int64_t earliest =
        misdatedBeside ? -whole : -(last + 1 == line.size() ? std::max({after, spanned, uncountedBefore}) : after);
    const int64_t latest = misdatedBeside ? whole : first == 0 ? std::max({before, spanned, uncountedAfter}) : before;
    // What the line drove up to each second any shift reaches, from the window's first, swept
    // once: a record's counter is judged against the difference of two of them, a lookup each
    // (a search of the whole line for each, under every shift, cost a long card's read a third).
    const int64_t low = rec(first).Time + earliest, high = rec(last).Time + latest;
    std::vector<int64_t> drivenAt(size_t(high - low + 1), 0);
    // p: how many positions lie at or before the second swept; the slope from it to the next is
    // the rate of the last of them, none before the first or after the last.
    size_t p = size_t(std::upper_bound(line.begin(), line.end(), low,
                                       [&](int64_t t, size_t k) { return t < records[at[k]].Time; }) -
                      line.begin());
    for (int64_t t = low; t < high; ++t) {
        while (p < line.size() && rec(p).Time <= t)
            ++p;
        const int64_t slope = p >= 1 && p < line.size() ? rate(p - 1) : 0;
        drivenAt[size_t(t - low + 1)] = drivenAt[size_t(t - low)] + slope;
    }
    const auto drivenBy = [&](int64_t t) { return drivenAt[size_t(t - low)]; };
    // The counter from record i to record j against the speeds moved by `shift`.
    const auto agrees = [&](size_t i, size_t j, int64_t shift) {
        return within(i, j, drivenBy(rec(j).Time + shift) - drivenBy(rec(i).Time + shift));
    };
    const auto follows = [&](size_t i, int64_t shift) { return agrees(counted[0], i, shift); };
    // The run itself is judged over its own seconds, not within the slack of all the block drove
    // (an eighth of a long drive hides a run's counts): the counts under it move onto seconds
    // whose speeds drive them, and the records moved onto its seconds count what its speeds do.
    const auto timeOf = [&](size_t i, int64_t t) { return rec(i).Time < t; };
    const auto runExplained = [&](int64_t shift) {
        if (!agrees(from, to, shift))
            return false;
        const auto a = std::lower_bound(counted.begin(), counted.end(), rec(from).Time - shift, timeOf);
        auto b = std::lower_bound(a, counted.end(), rec(to).Time - shift + 1, timeOf);
        return b - a < 2 || agrees(*a, *--b, shift);
    };
    // The record that failed the last shift is tried first under the next: neighbouring shifts
    // fail at the same records.
    std::vector<size_t> order = counted;
    for (int64_t shift = earliest; shift <= latest; ++shift) {
        if (shift == 0 || !runExplained(shift) || !follows(from, shift) || !follows(to, shift))
            continue;
        bool all = true;
        for (size_t n = 0; n < order.size(); ++n)
            if (!follows(order[n], shift)) {
                std::swap(order[0], order[n]);
                all = false;
                break;
            }
        if (all)
            return true;
    }
    return false;
}

} // namespace speeds
