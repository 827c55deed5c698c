#include "server/readers/SpeedJudge.h"

#include "server/readers/ChartReaderSupport.h"
#include "server/readers/CounterMovedInTime.h"
#include "server/readers/CounterJudge.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace speeds {

bool SpeedStepPossible(int before, int after, int64_t seconds)
{
    const int64_t s = std::max<int64_t>(seconds, 1);
    return after >= before ? after - before <= kRisePerSecond * s : before - after <= kFallPerSecond * s;
}

bool RevolutionStepPossible(int before, int after, int64_t seconds)
{
    const int64_t s = std::max<int64_t>(seconds, 1);
    return after >= before ? after - before <= kRevRisePerSecond * s : before - after <= kRevFallPerSecond * s;
}

namespace {

enum class Verdict { Unknown, Agrees, Disagrees };

// The records with a counter nearest a span of the line, positions `from`..`to`: the last at or
// before `from` and the first at or after `to`, within kCounterReach seconds (SIZE_MAX: none).
std::pair<size_t, size_t> CountersAround(std::span<const SpeedSample> records, const std::vector<size_t>& at,
                                         const std::vector<size_t>& line, size_t from, size_t to)
{
    const auto rec = [&](size_t i) -> const SpeedSample& { return records[at[line[i]]]; };
    size_t a = SIZE_MAX, b = SIZE_MAX;
    for (size_t i = from + 1; i-- > 0 && rec(from).Time - rec(i).Time <= kCounterReach;)
        if (rec(i).Counter >= 0) {
            a = i;
            break;
        }
    for (size_t i = to; i < line.size() && rec(i).Time - rec(to).Time <= kCounterReach; ++i)
        if (rec(i).Counter >= 0) {
            b = i;
            break;
        }
    return {a, b};
}

// Whether the distance counter agrees with the speeds the line holds from its position `from` to
// `to` (`driven[i]`: what the line's speeds drive up to its position i, km/h over seconds): judged
// from the last record with a counter at or before `from` to the first at or after `to` (within
// kCounterReach seconds; failing one, the span's own first or last record with a counter).
Verdict CounterVerdict(std::span<const SpeedSample> records, const std::vector<size_t>& at,
                       const std::vector<size_t>& line, const std::vector<int64_t>& driven, size_t from, size_t to)
{
    const auto rec = [&](size_t i) -> const SpeedSample& { return records[at[line[i]]]; };
    auto [a, b] = CountersAround(records, at, line, from, to);
    for (size_t i = from; a == SIZE_MAX && i <= to; ++i)
        if (rec(i).Counter >= 0)
            a = i;
    for (size_t i = to + 1; b == SIZE_MAX && i-- > from;)
        if (rec(i).Counter >= 0)
            b = i;
    if (a == SIZE_MAX || b == SIZE_MAX || b <= a)
        return Verdict::Unknown;
    const int moved = uint16_t(rec(b).Counter - rec(a).Counter);
    const int64_t seconds = rec(b).Time - rec(a).Time;
    const int64_t inside = driven[std::min(b, to)] - driven[std::max(a, from)];
    // The seconds outside the span are judged with it but not by it: it disagrees only where no
    // speed of theirs would explain the counter (they may be the damaged ones), and agrees where
    // the span's own first and last speeds held over them would.
    const int64_t before = a < from ? rec(from).Time - rec(a).Time : 0;
    const int64_t after = b > to ? rec(b).Time - rec(to).Time : 0;
    if (counters::CounterBehind(moved, inside) ||
        moved > chartreader::CounterAllowance(inside + (before + after) * chartreader::kTopSpeed, seconds))
        return Verdict::Disagrees;
    const int64_t held = inside + before * rec(from).Speed + after * rec(to).Speed;
    const bool agrees = !counters::CounterBehind(moved, held) && moved <= chartreader::CounterAllowance(held, seconds);
    return agrees ? Verdict::Agrees : Verdict::Unknown;
}

// Whether the counter across the level at line positions `from`..`to`, between two steps no
// vehicle makes and beside levels it agrees with on both sides, strays from the line's speeds
// over the seconds its nearest counters span, past its rounding and a sixteenth. Those counters
// lie in the levels beside, whose speeds are the vehicle's own there: each level agrees with the
// counter, and steps a vehicle makes join their records to its edges. So a counter that counts
// them at their own rate across the level, and not its speeds, condemns the level however few
// counts lie under it (a run of a dozen speed bytes set over a cruise, under one ten-second
// step); a counter stuck or spiked there would not agree with a level beside it.
bool StraysWithSpeedsBeside(std::span<const SpeedSample> records, const std::vector<size_t>& at,
                            const std::vector<size_t>& line, const std::vector<int64_t>& driven, size_t from, size_t to)
{
    const auto rec = [&](size_t i) -> const SpeedSample& { return records[at[line[i]]]; };
    const auto [a, b] = CountersAround(records, at, line, from, to);
    if (a == SIZE_MAX || b == SIZE_MAX || b <= a)
        return false;
    return chartreader::CounterStray(uint16_t(rec(b).Counter - rec(a).Counter), driven[b] - driven[a]) > 0;
}

// The levels of the line between steps no vehicle makes, judged by the distance counter the
// records hold: a level between two such steps whose speeds the counter across it cannot have
// driven (stood while they drove two counts, or moved further than they allow), next to one whose
// speeds it can, is damage of its records. So is the run of one speed that a level holds next to
// such a step (a run of speed bytes set to one value, which the vehicle's own speeds may continue
// on its other side, or which begins or ends the records) when the counter across that run
// cannot have driven it and the counter agrees with the speeds beside it.
template <typename Possible>
void JudgeLevelsByCounter(std::span<const SpeedSample> records, const std::vector<size_t>& at,
                          const std::vector<size_t>& line, const Possible& possible, std::vector<uint8_t>& damaged)
{
    struct Level {
        size_t From, To;   // positions in `line`
        Verdict Counter;
    };
    std::vector<Level> levels;
    size_t from = 0;
    for (size_t i = 1; i <= line.size(); ++i) {
        if (i < line.size() && possible(records[at[line[i - 1]]], records[at[line[i]]], line[i] - line[i - 1] - 1))
            continue;
        levels.push_back({from, i - 1, Verdict::Unknown});
        from = i;
    }
    if (levels.size() < 2)
        return;
    std::vector<int64_t> driven(line.size(), 0);
    for (size_t i = 1; i < line.size(); ++i) {
        const SpeedSample& a = records[at[line[i - 1]]];
        const SpeedSample& b = records[at[line[i]]];
        driven[i] = driven[i - 1] + (b.Time - a.Time) * std::max(a.Speed, b.Speed);
    }
    const auto verdict = [&](size_t first, size_t last) { return CounterVerdict(records, at, line, driven, first, last); };
    for (Level& l : levels)
        l.Counter = verdict(l.From, l.To);
    const auto speedAt = [&](size_t i) { return records[at[line[i]]].Speed; };
    const auto mark = [&](size_t first, size_t last) {
        for (size_t i = first; i <= last; ++i)
            damaged[at[line[i]]] = 1;
    };
    // Whether no record with a counter lies within kCounterReach seconds of line position i (which
    // holds none itself), after it (dir > 0) or before it.
    const auto noCounterReaches = [&](size_t i, int dir) {
        const auto [before, after] = CountersAround(records, at, line, i, i);
        return (dir > 0 ? after : before) == SIZE_MAX;
    };
    // A run read 0 that is condemned keeps the records at either end that the counter up to
    // them agrees with: one set to 0 from where the vehicle stood joins its standing. A record no
    // counter on one side of it reaches (across a pause) is judged by those on its other side
    // alone: the counter's move across the pause condemns no standing beside it. From the last
    // record the counters are judged back to the first record not kept from the first, its own
    // counter too: the records condemned leave the line when it is sought again, and a counter
    // left next to the one before them would otherwise condemn the standing after it in turn.
    const auto markCondemned = [&](size_t first, size_t last) {
        if (speedAt(first) != 0) {
            mark(first, last);
            return;
        }
        size_t lo = first, end = last + 1;   // condemned: from lo up to end
        for (size_t i = first; i < last; ++i) {
            if (records[at[line[i]]].Counter < 0)
                continue;
            const Verdict v = verdict(first, i);
            if (v == Verdict::Disagrees)
                break;
            if (v == Verdict::Agrees)
                for (lo = i + 1; lo < last && records[at[line[lo]]].Counter < 0 && noCounterReaches(lo, 1);)
                    ++lo;
        }
        for (size_t i = last + 1; i-- > lo;) {
            if (records[at[line[i]]].Counter < 0)
                continue;
            const Verdict v = verdict(i, last);
            if (v == Verdict::Disagrees)
                break;
            if (v == Verdict::Agrees)
                for (end = i; end > lo && records[at[line[end - 1]]].Counter < 0 && noCounterReaches(end - 1, -1);)
                    --end;
        }
        if (lo < end)
            mark(lo, end - 1);
    };
    // A level of one speed (a run of speed bytes set to one value) is judged by the speeds beside
    // it too; a longer one holds the vehicle's own speeds past its damaged ones, which those
    // beside it do not tell apart.
    const auto oneSpeed = [&](const Level& l) {
        for (size_t i = l.From; i < l.To; ++i)
            if (speedAt(i + 1) != speedAt(l.From))
                return false;
        return true;
    };
    // Only a level with such a step on both sides is judged whole: one that runs on to the
    // records' first or last may hold the vehicle's own speeds past the damaged ones, which the
    // counter across it mixes.
    for (size_t k = 1; k + 1 < levels.size(); ++k) {
        const bool besideSound = levels[k - 1].Counter == Verdict::Agrees || levels[k + 1].Counter == Verdict::Agrees;
        if (levels[k].Counter == Verdict::Disagrees && besideSound)
            mark(levels[k].From, levels[k].To);
        else if (oneSpeed(levels[k]) && levels[k - 1].Counter == Verdict::Agrees &&
                 levels[k + 1].Counter == Verdict::Agrees &&
                 StraysWithSpeedsBeside(records, at, line, driven, levels[k].From, levels[k].To))
            mark(levels[k].From, levels[k].To);
    }
    // The run of one speed on each side of each step, judged alone.
    for (size_t k = 1; k < levels.size(); ++k) {
        const Level& left = levels[k - 1];
        const Level& right = levels[k];
        size_t runFrom = left.To;
        while (runFrom > left.From && speedAt(runFrom - 1) == speedAt(left.To))
            --runFrom;
        size_t runTo = right.From;
        while (runTo < right.To && speedAt(runTo + 1) == speedAt(right.From))
            ++runTo;
        // The counter is sound where it agrees with the level on the step's other side, or with
        // the rest of the run's own level.
        const auto soundBeside = [&](const Level& other, bool rest, size_t restFrom, size_t restTo) {
            return other.Counter == Verdict::Agrees ||
                   (rest && verdict(restFrom, restTo) == Verdict::Agrees);
        };
        if (runFrom < left.To && verdict(runFrom, left.To) == Verdict::Disagrees &&
            soundBeside(right, runFrom > left.From, left.From, runFrom - 1))
            markCondemned(runFrom, left.To);
        if (runTo > right.From && verdict(right.From, runTo) == Verdict::Disagrees &&
            soundBeside(left, runTo < right.To, runTo + 1, right.To))
            markCondemned(right.From, runTo);
    }
}

// Whether the vehicle stood in the pause between records a and b: nothing came between them
// within the seconds a record covers, and a stands. The recorder goes off only with the vehicle
// standing, so a hole after a moving record is one the vehicle drove through, however long
// (records lost, or dated away from it).
bool StoodBetween(const SpeedSample& a, const SpeedSample& b)
{
    return b.Time - a.Time > chartreader::kCoveredSeconds && a.Speed == 0;
}

// The line's records by position (`line` holds indexes into `at`, `at` into `records`).
struct LineView {
    std::span<const SpeedSample> Records;
    const std::vector<size_t>& At;
    const std::vector<size_t>& Line;

    const SpeedSample& operator[](size_t i) const { return Records[At[Line[i]]]; }
    size_t size() const { return Line.size(); }
    // A run goes on over the seconds a record covers, never across a pause.
    bool Joined(size_t i) const { return (*this)[i + 1].Time - (*this)[i].Time <= chartreader::kCoveredSeconds; }
    // Whether a vehicle makes the step from position i to i + 1 (over the records the line skips
    // between them as over one second, as the line holds).
    bool StepPossible(size_t i) const
    {
        return SpeedStepPossible((*this)[i].Speed, (*this)[i + 1].Speed,
                                 (*this)[i + 1].Time - (*this)[i].Time - int64_t(Line[i + 1] - Line[i] - 1));
    }
    // What the line's speeds drive up to each position (km/h over seconds): a record's speed over
    // the seconds since the one before, which its counter has counted; nothing over a pause.
    std::vector<int64_t> CountedUpTo() const
    {
        std::vector<int64_t> driven(size(), 0);
        for (size_t i = 1; i < size(); ++i)
            driven[i] = driven[i - 1] + (Joined(i - 1) ? ((*this)[i].Time - (*this)[i - 1].Time) * (*this)[i].Speed : 0);
        return driven;
    }
    void Mark(size_t first, size_t last, std::vector<uint8_t>& damaged) const
    {
        for (size_t i = first; i <= last; ++i)
            damaged[At[Line[i]]] = 1;
    }
};

// A second written twice joins records written at other times (a block misdated onto the
// records after it, a date stuck): the counter's step between its two records is none the
// speeds drove, and is left out of what the counter moved, as their seconds are. That step is
// itself rounded (over the few seconds a block dated early leaves, a count or none for the same
// drive): each join leaves what the counter moved over the rest a count more of rounding.
struct TwiceJoins {
    const LineView& Rec;
    std::vector<uint16_t> Twice;   // the counts of the joins up to each position
    std::vector<int64_t> Joins;    // how many joins up to each position

    explicit TwiceJoins(const LineView& rec) : Rec(rec), Twice(rec.size(), 0), Joins(rec.size(), 0)
    {
        for (size_t i = 1; i < rec.size(); ++i) {
            const bool join = rec[i].Time == rec[i - 1].Time && rec[i].Counter >= 0 && rec[i - 1].Counter >= 0;
            Twice[i] = uint16_t(Twice[i - 1] + (join ? rec[i].Counter - rec[i - 1].Counter : 0));
            Joins[i] = Joins[i - 1] + int64_t(join);
        }
    }
    // What the counter moved from position a to b, the joins left out.
    int64_t moved(size_t a, size_t b) const
    {
        return int64_t(uint16_t(Rec[b].Counter - Rec[a].Counter - (Twice[b] - Twice[a])));
    }
    int64_t joins(size_t a, size_t b) const { return Joins[b] - Joins[a]; }
};

// Calls fn(p, q) for each run of one speed on the line, positions p to q.
template <typename Fn>
void ForEachRun(const LineView& rec, Fn fn)
{
    for (size_t p = 0; p < rec.size();) {
        size_t q = p;
        while (q + 1 < rec.size() && rec[q + 1].Speed == rec[p].Speed && rec.Joined(q))
            ++q;
        fn(p, q);
        p = q + 1;
    }
}

// How the distance counter moved over the line's records with one from `first` to `last`.
struct CounterMoves {
    int Moves = 0;      // steps it moved by
    int Moved = 0;      // counts it moved in all
    bool Possible = true;   // each step one a vehicle drives
    size_t Still = SIZE_MAX;      // the record before its first move
    size_t FirstMove = SIZE_MAX;  // its first move
    size_t LastMove = SIZE_MAX;   // its last move
};

CounterMoves CountMoves(const LineView& rec, size_t first, size_t last)
{
    CounterMoves m;
    for (size_t i = first, previous = SIZE_MAX; i <= last; ++i) {
        if (rec[i].Counter < 0)
            continue;
        if (previous != SIZE_MAX) {
            const int step = uint16_t(rec[i].Counter - rec[previous].Counter);
            const int64_t seconds = rec[i].Time - rec[previous].Time;
            if (step > 0) {
                m.Possible = m.Possible && step <= chartreader::CounterAllowance(seconds * chartreader::kTopSpeed, seconds);
                m.Moved += step;
                ++m.Moves;
                m.Still = m.Still == SIZE_MAX ? previous : m.Still;
                m.FirstMove = m.FirstMove == SIZE_MAX ? i : m.FirstMove;
                m.LastMove = i;
            }
        }
        previous = i;
    }
    return m;
}

// A run of speeds read 0 longer than a spike under a distance counter that went on counting
// through it, count after count, is damage of its speeds from where the counter last stood to
// where it last moved, however the line reached and left it: a vehicle that stands does not
// move its counter, and a counter stuck, spiked or set to a limit moves it once, not steadily.
// A counter moved in time that follows the speeds beside the run is misdated, not the speeds
// (`ownCounter`: the counter is in the speeds' own records and moves in time with them).
void JudgeStillRunsByCounter(std::span<const SpeedSample> records, const std::vector<size_t>& at,
                             const std::vector<size_t>& line, bool ownCounter, std::vector<uint8_t>& damaged)
{
    const LineView rec{records, at, line};
    ForEachRun(rec, [&](size_t p, size_t q) {
        if (rec[p].Speed != 0 || q - p + 1 <= size_t(kLongestSpike))
            return;
        const CounterMoves m = CountMoves(rec, p, q);
        if (m.Moves >= 2 && m.Possible &&
            m.Moved > chartreader::CounterAllowance(0, rec[m.LastMove].Time - rec[m.Still].Time) &&
            (ownCounter || !CounterMovedInTime(records, at, line, m.Still, m.LastMove)))
            rec.Mark(m.Still, m.LastMove, damaged);
    });
}

// The counts a counter moves by under a run before it is judged slower than the run: fewer may
// be a counter that ticked a few times before it stuck.
constexpr int kCountsBehind = 4;

// The seconds over which part of a run is judged against the counter under it: long enough that
// a counter freed after sticking a while, catching up in one step, stays within its allowance.
constexpr int64_t kAheadWindow = 120;

// A run of one speed above 0 longer than a spike under a distance counter that went on counting
// past what its speeds drive, count after count, is damage of its speeds: a spike or a flipped
// bit jumps once; a counter moved in time that follows the speeds beside the run is misdated.
// So is one under a counter that went on counting slower than its speeds drive, count after
// count, where it moved (a run set over a slower drive). A counter that stood under the run is
// left to the counter's own judge: a counter stuck under a moving vehicle reads so too, and one
// stuck since before the run is judged from where it was freed. A run
// entered or left by a step no vehicle makes from or to a moving vehicle is judged whatever
// the counter's dating (a counter moved in time leaves the speeds as a vehicle drives
// them, and over a long drive follows them within what such a run adds), and by the counter's
// own rate beside it: one that counts the speeds beside the run at one rate counts the run's
// speeds at that rate too, within its rounding and a sixteenth (a sensor's disagreement is the
// same on both sides of a run; a run set over a drive 70 % as fast is within a quarter). Where
// only one of its steps is one no vehicle makes, beside it means on the other step's side, and
// on this one beyond the run of one speed next to the step.
void JudgeHeldRunsByCounter(std::span<const SpeedSample> records, const std::vector<size_t>& at,
                            const std::vector<size_t>& line, bool ownCounter, std::vector<uint8_t>& damaged)
{
    const LineView rec{records, at, line};
    const std::vector<int64_t> driven = rec.CountedUpTo();
    // Under the run the counter is judged without the steps of seconds written twice, a count of
    // rounding more for each (TwiceJoins): a block dated early onto the drive after it joins the
    // run with a step of the counts its seconds drove, which no speed of the run holds.
    const TwiceJoins twice(rec);
    // The records with a counter beside a run from position `from` on, towards `dir`, up to a
    // pause or to records judged damaged already (a run set over the drive beside counts its
    // counter at another rate than its speeds), and over at most `span` seconds from the nearest,
    // nearest first.
    const auto sideCounters = [&](size_t from, int dir, int64_t span) {
        std::vector<size_t> side;
        for (size_t i = from;;) {
            if (damaged[at[line[i]]])
                break;
            if (rec[i].Counter >= 0) {
                if (!side.empty() && std::llabs(rec[i].Time - rec[side.front()].Time) > span)
                    break;
                side.push_back(i);
            }
            const bool more = dir < 0 ? i > 0 && rec.Joined(i - 1) : i + 1 < rec.size() && rec.Joined(i);
            if (!more)
                break;
            i = dir < 0 ? i - 1 : i + 1;
        }
        return side;
    };
    // Those counters' counts and what the speeds drove over them, added to `moved` and `sum`.
    const auto addCounts = [&](const std::vector<size_t>& side, int64_t& moved, int64_t& sum) {
        if (side.size() < 2)
            return;
        const size_t a = std::min(side.front(), side.back()), b = std::max(side.front(), side.back());
        moved += uint16_t(rec[b].Counter - rec[a].Counter);
        sum += driven[b] - driven[a];
    };
    const auto beside = [&](size_t from, int dir, int64_t span, int64_t& moved, int64_t& sum) {
        addCounts(sideCounters(from, dir, span), moved, sum);
    };
    // Whether the counter from position a to b agrees with the speeds there.
    const auto agrees = [&](size_t a, size_t b) {
        const int moved = uint16_t(rec[b].Counter - rec[a].Counter);
        return moved <= chartreader::CounterAllowance(driven[b] - driven[a], rec[b].Time - rec[a].Time) &&
               !counters::CounterBehind(moved, driven[b] - driven[a]);
    };
    ForEachRun(rec, [&](size_t p, size_t q) {
        if (rec[p].Speed == 0 || q - p + 1 <= size_t(kLongestSpike))
            return;
        size_t first = SIZE_MAX, last = SIZE_MAX;
        for (size_t i = p; i <= q; ++i)
            if (rec[i].Counter >= 0) {
                first = first == SIZE_MAX ? i : first;
                last = i;
            }
        // A counter at either end of the run is taken only where the nearest one beyond it on the
        // line confirms it: a step back from it, or away from it further than a vehicle drives,
        // tells a damaged reading (a spike, a flipped bit), not the counter counting ahead of the
        // run; at the line's first or last record nothing confirms it. The run is judged by the
        // counters within (one damaged inside it shows as a step within it no vehicle drives).
        const auto nextCounter = [&](size_t i, int dir) {
            for (i = dir < 0 ? i - 1 : i + 1; i < rec.size(); i = dir < 0 ? i - 1 : i + 1)
                if (rec[i].Counter >= 0)
                    return i;
            return SIZE_MAX;
        };
        const auto confirms = [&](size_t a, size_t b) {
            if (a == SIZE_MAX || b == SIZE_MAX)
                return false;
            const int64_t seconds = rec[b].Time - rec[a].Time;
            return uint16_t(rec[b].Counter - rec[a].Counter) <=
                   chartreader::CounterAllowance(seconds * chartreader::kTopSpeed, seconds);
        };
        while (first < last && !confirms(last, nextCounter(last, 1)))
            last = nextCounter(last, -1);
        while (first < last && !confirms(nextCounter(first, -1), first))
            first = nextCounter(first, 1);
        if (first == SIZE_MAX || last <= first)
            return;
        const CounterMoves m = CountMoves(rec, first, last);
        // A counter stuck since before the run (standing over more than two counts of the
        // line's speeds, however slowly it went) jumps once when freed inside it: its stand
        // and that jump are the counter's damage, and it is judged ahead from the jump on.
        size_t aheadFrom = first;
        if (m.FirstMove != SIZE_MAX) {
            size_t stoodFrom = first;
            for (size_t i = first; i-- > 0 && rec.Joined(i);)
                if (rec[i].Counter >= 0) {
                    if (rec[i].Counter != rec[first].Counter)
                        break;
                    stoodFrom = i;
                }
            int64_t stood = 0;
            for (size_t i = stoodFrom; i < m.Still; ++i)
                stood += (rec[i + 1].Time - rec[i].Time) * std::min(rec[i].Speed, rec[i + 1].Speed);
            if (counters::CounterBehind(0, stood))
                aheadFrom = m.FirstMove;
        }
        const auto aheadOver = [&](size_t a, size_t b) {
            return twice.moved(a, b) - twice.joins(a, b) >
                   chartreader::CounterAllowance((rec[b].Time - rec[a].Time) * rec[p].Speed, rec[b].Time - rec[a].Time);
        };
        bool ahead = aheadOver(aheadFrom, last);
        // Or ahead over part of it, count after count: a run set over a drive that went
        // slower and faster than it may match the counter over its whole length.
        std::vector<size_t> counted;
        std::vector<int> movesUpTo;
        for (size_t i = aheadFrom; i <= last; ++i)
            if (rec[i].Counter >= 0) {
                const bool step = !counted.empty() && rec[i].Counter != rec[counted.back()].Counter;
                movesUpTo.push_back((movesUpTo.empty() ? 0 : movesUpTo.back()) + int(step));
                counted.push_back(i);
            }
        for (size_t j = 0, i = 0; j < counted.size() && !ahead; ++j) {
            while (i + 1 < j && rec[counted[j]].Time - rec[counted[i + 1]].Time >= kAheadWindow)
                ++i;
            ahead = rec[counted[j]].Time - rec[counted[i]].Time >= kAheadWindow && movesUpTo[j] - movesUpTo[i] >= 2 &&
                    aheadOver(counted[i], counted[j]);
        }
        // Behind the run where it moved, count after count: a counter stuck part of the
        // way stands after its last move or jumps when freed, never counts on slower.
        const bool behind = m.Moves >= kCountsBehind &&
                            counters::CounterBehind(twice.moved(m.Still, m.LastMove) + twice.joins(m.Still, m.LastMove),
                                                    (rec[m.LastMove].Time - rec[m.Still].Time) * rec[p].Speed);
        // The vehicle moving on each side, and the step from it one no vehicle makes.
        const bool movingBefore = p > 0 && rec.Joined(p - 1) && rec[p - 1].Speed > 0;
        const bool movingAfter = q + 1 < rec.size() && rec.Joined(q) && rec[q + 1].Speed > 0;
        const bool stepIn = movingBefore && !rec.StepPossible(p - 1);
        const bool stepOut = movingAfter && !rec.StepPossible(q);
        const bool setOverDrive = stepIn || stepOut;
        // Whether counts `m` over speeds `s` are off the rate beside: its rounding (two counts)
        // carried over to `s`, a sixteenth, and a count for each join under `m`.
        const auto offBy = [](int64_t m, int64_t s, int64_t mBeside, int64_t sBeside, int64_t joins = 0) {
            const int64_t expected = s * mBeside * 360 / sBeside;
            return std::abs(m * 360 - expected) > (2 + joins) * 360 + 2 * 360 * s / sBeside + s / 16;
        };
        bool offRate = false;
        // The counter's rate under the run is taken from where it stood before its first move,
        // or from that move where it was stuck since before the run: the jump that freed it
        // carries the counts of its stand, not of the run's speeds.
        const bool freedInside = aheadFrom != first;
        const size_t rateFrom = freedInside ? m.FirstMove : m.Still;
        const int rateMoves = m.Moves - int(freedInside);
        if (!setOverDrive && movingBefore && movingAfter && rateMoves >= 2) {
            // Entered and left as a vehicle drives, the vehicle moving on both sides: judged by
            // the counter's rate beside it too, over the records where the counter moved under
            // it (a counter stuck since before the run or to its end stands there: that is the
            // counter's damage, not the run's). A run set over a drive a third faster or slower,
            // which a vehicle reaches and leaves by steps it makes, is counted at the drive's
            // rate. The rate is taken on a side only where its counter there agrees with its
            // speeds, step by step and over the whole (one damaged counter or run of speeds
            // beside the run would set it), and where both sides tell one, at a rate they share.
            const int64_t span = rec[m.LastMove].Time - rec[rateFrom].Time;
            const auto soundRate = [&](size_t from, int dir, int64_t& movedSide, int64_t& sumSide) {
                const std::vector<size_t> side = sideCounters(from, dir, span);
                for (size_t k = 1; k < side.size(); ++k)
                    if (!agrees(std::min(side[k - 1], side[k]), std::max(side[k - 1], side[k])))
                        return false;
                addCounts(side, movedSide, sumSide);
                return movedSide >= 3 && sumSide >= 3 * 360 &&
                       agrees(std::min(side.front(), side.back()), std::max(side.front(), side.back()));
            };
            int64_t movedBefore = 0, sumBefore = 0, movedAfter = 0, sumAfter = 0;
            const bool rateBefore = soundRate(p - 1, -1, movedBefore, sumBefore);
            const bool rateAfter = soundRate(q + 1, 1, movedAfter, sumAfter);
            const int64_t moved = twice.moved(rateFrom, m.LastMove);
            const int64_t joins = twice.joins(rateFrom, m.LastMove);
            const int64_t sum = driven[m.LastMove] - driven[rateFrom];
            const int64_t movedBeside = (rateBefore ? movedBefore : 0) + (rateAfter ? movedAfter : 0);
            const int64_t sumBeside = (rateBefore ? sumBefore : 0) + (rateAfter ? sumAfter : 0);
            offRate = (rateBefore || rateAfter) &&
                      !(rateBefore && rateAfter && offBy(movedBefore, sumBefore, movedAfter, sumAfter)) &&
                      offBy(moved, sum, movedBeside, sumBeside, joins);
        }
        if (setOverDrive) {
            // The counter's rate is taken beside the run where the vehicle moves on: on both
            // sides where both steps are ones no vehicle makes, else on the side whose step is
            // one a vehicle makes (the other side's speeds may be the damaged ones).
            const int64_t span = rec[last].Time - rec[first].Time;
            int64_t movedBeside = 0, sumBeside = 0;
            const bool useBefore = movingBefore && (!stepIn || stepOut);
            const bool useAfter = movingAfter && (!stepOut || stepIn);
            if (useBefore)
                beside(p - 1, -1, span, movedBeside, sumBeside);
            if (useAfter)
                beside(q + 1, 1, span, movedBeside, sumBeside);
            const int64_t moved = twice.moved(first, last);
            const int64_t joins = twice.joins(first, last);
            const int64_t sum = driven[last] - driven[first];
            if (movedBeside >= 3 && sumBeside >= 3 * 360)
                offRate = offBy(moved, sum, movedBeside, sumBeside, joins);
            // Where only one step is one no vehicle makes, the speeds on its side may be the
            // damaged ones, but only as far as the run of one speed next to it (a run set to one
            // value is one run): the drive beyond that run is the vehicle's. Where its counter
            // counts it at one rate over as long as the run, and counts the speeds the other step
            // vouches for at that rate too (a block of records dated elsewhere does not), the run
            // is counted at it unless its speeds are damaged: the drive after a run may be too
            // short to tell the rate, the long one before it tells it.
            if (stepIn != stepOut) {
                const int dir = stepIn ? -1 : 1;
                size_t i = stepIn ? p - 1 : q + 1;
                const int adjacent = rec[i].Speed;
                bool beyond = false;
                while (!beyond && (dir < 0 ? i > 0 && rec.Joined(i - 1) : i + 1 < rec.size() && rec.Joined(i))) {
                    i = dir < 0 ? i - 1 : i + 1;
                    beyond = rec[i].Speed != adjacent;
                }
                int64_t movedFar = 0, sumFar = 0;
                if (beyond)
                    beside(i, dir, span, movedFar, sumFar);
                if (movedFar >= 3 && sumFar >= 3 * 360 && (sumBeside == 0 || !offBy(movedBeside, sumBeside, movedFar, sumFar)))
                    offRate = offRate || offBy(moved, sum, movedFar, sumFar, joins);
            }
        }
        if (m.Moves >= 2 && m.Possible && (ahead || behind || offRate) &&
            (ownCounter || setOverDrive || !CounterMovedInTime(records, at, line, first, last)))
            rec.Mark(p, q, damaged);
    });
}

// A run of one speed above 0 next to a pause, judged by the counter across that pause: from the
// last counter before the pause to the run's first counter after it (or from the run's last
// before it to the first after it). The vehicle stands while its recorder is off, so what the
// counter moved is what the speeds between drove at least; a counter that moved, but less than
// the run's own speeds drive, condemns the run (a run set over the standing or the slow start
// after a pause). One that stood is left alone (a counter stuck under a moving vehicle reads so
// too, and a stuck counter's first value after a pause is the one before it), unless the run
// begins after the pause at a speed no vehicle reaches from standing in a second: a vehicle
// whose counter is stuck sets off from standing after a pause as any does, and a counter that
// stood across it and under the run, while the run and its climb from standing drive two
// counts, tells no hole the vehicle drove through. `firstAfterPause`: the records' first
// follows a pause (or begins the trip); `before`: the record taken ahead of them, whose counter
// (the one last known on the pages before) spans that pause for a run at the records' first.
void JudgeRunsBesidePauses(std::span<const SpeedSample> records, const std::vector<size_t>& at,
                           const std::vector<size_t>& line, bool firstAfterPause,
                           const std::optional<SpeedSample>& before, std::vector<uint8_t>& damaged)
{
    const LineView rec{records, at, line};
    // What the line drove from position a to b at least: the smaller speed over each step a
    // record covers, nothing over a pause.
    const auto drivenBetween = [&](size_t a, size_t b) {
        int64_t sum = 0;
        for (size_t i = a; i < b; ++i)
            if (rec.Joined(i))
                sum += (rec[i + 1].Time - rec[i].Time) * std::min(rec[i].Speed, rec[i + 1].Speed);
        return sum;
    };
    const auto condemns = [&](size_t a, size_t b) {
        const int moved = uint16_t(rec[b].Counter - rec[a].Counter);
        const int64_t seconds = rec[b].Time - rec[a].Time;
        return moved > 0 && moved <= chartreader::CounterAllowance(seconds * chartreader::kTopSpeed, seconds) &&
               counters::CounterBehind(moved, drivenBetween(a, b));
    };
    ForEachRun(rec, [&](size_t p, size_t q) {
        if (rec[p].Speed == 0 || q == p)
            return;
        bool condemned = false;
        // A pause before the run: the last counter before it, and the run's first.
        if (p > 0 && !rec.Joined(p - 1)) {
            size_t a = p, b = SIZE_MAX;
            while (a-- > 0 && rec[a].Counter < 0) {
            }
            for (size_t i = p; i <= q && b == SIZE_MAX; ++i)
                if (rec[i].Counter >= 0)
                    b = i;
            condemned = a != SIZE_MAX && b != SIZE_MAX && condemns(a, b);
        }
        // Begun after a pause at a speed no vehicle reaches from standing: the counter from the
        // last before the pause (at the records' first, the one last known on the pages before
        // them; failing one, the run's first) to the first within a record's reach of the run's
        // end stood while the run drove two counts.
        const bool stoodBefore = p > 0 ? StoodBetween(rec[p - 1], rec[p]) : firstAfterPause;
        if (!condemned && stoodBefore && !SpeedStepPossible(0, rec[p].Speed, 1)) {
            size_t a = p, b = SIZE_MAX;
            while (a-- > 0 && rec[a].Counter < 0) {
            }
            const bool fromBefore = a == SIZE_MAX && p == 0 && before && before->Counter >= 0;
            for (size_t i = p; i <= q && a == SIZE_MAX && !fromBefore; ++i)
                if (rec[i].Counter >= 0)
                    a = i;
            for (size_t i = q; i < rec.size() && rec[i].Time - rec[q].Time <= kCounterReach && b == SIZE_MAX; ++i)
                if (rec[i].Counter >= 0)
                    b = i;
            for (size_t i = q + 1; i-- > p && b == SIZE_MAX;)
                if (rec[i].Counter >= 0)
                    b = i;
            // What the run drove from its first record (or its first counter) to its last or b,
            // and, where the counter spans the pause, the climb to its speed from standing within
            // the pause at the most a vehicle gains a second: a run at the records' end, with one
            // counter in its first seconds, drives too little of its own for the counter to tell.
            const bool acrossPause = fromBefore || (a != SIZE_MAX && a < p);
            const size_t from = a != SIZE_MAX && a >= p ? a : p;
            const size_t to = b != SIZE_MAX ? std::min(b, q) : q;
            const int64_t pause = rec[p].Time - (p > 0 ? rec[p - 1].Time : before ? before->Time : rec[p].Time);
            int64_t climb = 0;
            if (acrossPause)
                for (int64_t k = 1; k < pause && rec[p].Speed > k * kRisePerSecond; ++k)
                    climb += rec[p].Speed - k * kRisePerSecond;
            const int counterBefore = fromBefore ? before->Counter : a != SIZE_MAX ? rec[a].Counter : -1;
            condemned = counterBefore >= 0 && b != SIZE_MAX && (fromBefore || b > a) && rec[b].Counter == counterBefore &&
                        from <= to && counters::CounterBehind(0, drivenBetween(from, to) + climb);
            // Or the counter across the pause up to its first record after it moved no more than
            // a vehicle setting off from standing drives (the vehicle stood while its recorder was
            // off, and did not set off at the run's speed), and the run is left by a step no
            // vehicle makes, under a counter too short to tell, or its counter counts on slower
            // than its speed, past its rounding and a sixteenth: speed bytes set over the
            // vehicle's start after the pause, however little more than the climb they hide they
            // drive.
            size_t first = p;
            while (first <= q && rec[first].Counter < 0)
                ++first;
            if (!condemned && acrossPause && counterBefore >= 0 && first <= q &&
                rec[first].Time - rec[p].Time <= kCounterReach) {
                const int64_t seconds = rec[first].Time - rec[p].Time + 1;
                int64_t setOff = 0;
                for (int64_t k = 1; k <= seconds; ++k)
                    setOff += std::min<int64_t>(k * kRisePerSecond, chartreader::kTopSpeed);
                const bool stood =
                    uint16_t(rec[first].Counter - counterBefore) <= chartreader::CounterAllowance(setOff, seconds);
                const bool leftSo = q + 1 < rec.size() && rec.Joined(q) && !rec.StepPossible(q);
                // A counter that counts the run's speed under it, count after count, vouches for
                // it however it began and ended.
                const CounterMoves m = CountMoves(rec, first, q);
                const int64_t moved = m.Moves >= 2 ? uint16_t(rec[m.LastMove].Counter - rec[m.Still].Counter) : 0;
                const int64_t sum = m.Moves >= 2 ? (rec[m.LastMove].Time - rec[m.Still].Time) * rec[p].Speed : 0;
                const bool counted = m.Moves >= 2 && chartreader::CounterStray(moved, sum) <= 0;
                const bool slower = m.Moves >= 2 && !counted && moved * 360 < sum;
                condemned = stood && !counted && (leftSo || slower);
            }
        }
        // A pause after it: the run's last counter, and the first after the pause.
        if (!condemned && q + 1 < rec.size() && !rec.Joined(q)) {
            size_t a = SIZE_MAX, b = q + 1;
            for (size_t i = q + 1; i-- > p && a == SIZE_MAX;)
                if (rec[i].Counter >= 0)
                    a = i;
            while (b < rec.size() && rec[b].Counter < 0)
                ++b;
            condemned = a != SIZE_MAX && b < rec.size() && condemns(a, b);
        }
        if (condemned)
            rec.Mark(p, q, damaged);
    });
}

// A run of one speed that the line reaches, or leaves, over records it skips, where those records
// go on from the line by steps a vehicle makes and meet the run by a step no vehicle makes: one
// of the two is damage, and the line kept the longer. A counter that stood under the run while
// its speeds drove two counts, and agrees with the records skipped, tells which: the run (speed
// bytes set over the standing after a stop, past a short gap of the recorder). A counter stuck
// under a moving vehicle would need the records skipped to be damage that happens to brake or
// climb as a vehicle does, at least two of them in a row.
void JudgeRunsOverSkippedRecords(std::span<const SpeedSample> records, const std::vector<size_t>& at,
                                 const std::vector<size_t>& line, std::vector<uint8_t>& damaged)
{
    const LineView rec{records, at, line};
    const auto step = [&](size_t i, size_t j) {   // positions in `at`
        return SpeedStepPossible(records[at[i]].Speed, records[at[j]].Speed, records[at[j]].Time - records[at[i]].Time);
    };
    // The counter from the last record with one at or before record `from` to the first at or
    // after record `to` (indexes into `records`, within kCounterReach seconds): the counts it
    // moved and the seconds it spans, or nothing.
    struct Across {
        int Moved;
        int64_t From, To;
    };
    const auto counterAcross = [&](size_t from, size_t to) -> std::optional<Across> {
        size_t a = from + 1, b = to;
        while (a-- > 0 && records[a].Counter < 0 && records[from].Time - records[a].Time <= kCounterReach) {
        }
        while (b < records.size() && records[b].Counter < 0 && records[b].Time - records[to].Time <= kCounterReach)
            ++b;
        if (a == SIZE_MAX || b >= records.size() || records[a].Counter < 0 || records[b].Counter < 0 || b <= a)
            return std::nullopt;
        return Across{int(uint16_t(records[b].Counter - records[a].Counter)), records[a].Time, records[b].Time};
    };
    // What records `from`..`to` (positions in `at`) drive between seconds t0 and t1.
    const auto drive = [&](size_t from, size_t to, int64_t t0, int64_t t1) {
        int64_t sum = 0;
        for (size_t i = from; i <= to; ++i) {
            const int64_t prev = i > from ? records[at[i - 1]].Time : records[at[i]].Time - 1;
            const int64_t lo = std::max(prev, t0), hi = std::min(records[at[i]].Time, t1);
            sum += hi > lo ? (hi - lo) * records[at[i]].Speed : 0;
        }
        return sum;
    };
    // Records `lo`..`hi` (positions in `at`, two at least) go on by steps a vehicle makes from
    // the line record before them and to the one after (SIZE_MAX: none), and their counter
    // agrees with what they drive where it is known.
    const auto soundPath = [&](size_t lo, size_t hi, size_t joinBefore, size_t joinAfter) {
        if (hi < lo + 1)
            return false;
        if ((joinBefore != SIZE_MAX && !step(joinBefore, lo)) || (joinAfter != SIZE_MAX && !step(hi, joinAfter)))
            return false;
        for (size_t i = lo; i < hi; ++i)
            if (!step(i, i + 1))
                return false;
        const auto c = counterAcross(at[lo], at[hi]);
        if (!c)
            return true;
        const int64_t sum = drive(lo, hi, c->From, c->To);
        return !counters::CounterBehind(c->Moved, sum) && c->Moved <= chartreader::CounterAllowance(sum, c->To - c->From);
    };
    ForEachRun(rec, [&](size_t p, size_t q) {
        if (rec[p].Speed == 0)
            return;
        const size_t first = line[p], last = line[q];
        const size_t before = p > 0 ? line[p - 1] : SIZE_MAX, after = q + 1 < line.size() ? line[q + 1] : SIZE_MAX;
        const size_t beforeFrom = before == SIZE_MAX ? 0 : before + 1;
        const size_t afterTo = after == SIZE_MAX ? at.size() - 1 : after - 1;
        const bool skippedBefore = first > beforeFrom && !step(first - 1, first) &&
                                   soundPath(beforeFrom, first - 1, before, SIZE_MAX);
        const bool skippedAfter = afterTo > last && !step(last, last + 1) && soundPath(last + 1, afterTo, SIZE_MAX, after);
        if (!skippedBefore && !skippedAfter)
            return;
        const auto c = counterAcross(at[first], at[last]);
        if (!c || c->Moved != 0)
            return;
        const int64_t seconds = std::min(c->To, rec[q].Time) - std::max(c->From, rec[p].Time - 1);
        if (counters::CounterBehind(0, seconds * rec[p].Speed))
            rec.Mark(p, q, damaged);
    });
}

// A run of one speed above 0 longer than a spike, on a card whose counter is in the speeds' own
// records (kind 0), is judged by the sum it drives: the counter across the run moves what its
// speeds drive within a count of rounding, a km/h a second for the speeds' whole numbers and a
// sixteenth for a sensor and a counter that disagree a little, however small each record's
// share. A run the counter counts through count after count at another rate, where it agrees
// with the speeds beside the run (over as many seconds on each side, up to a pause, one of them
// driving three counts or more), is damage of its speeds: a counter that slips or runs on does
// so beside the run too, and one stuck under it does not count on (nor is it judged where it
// stands at the run's end: a counter stuck there only looks slow over the whole run).
void JudgeHeldRunsByOwnCounter(std::span<const SpeedSample> records, const std::vector<size_t>& at,
                               const std::vector<size_t>& line, std::vector<uint8_t>& damaged)
{
    const LineView rec{records, at, line};
    const std::vector<int64_t> driven = rec.CountedUpTo();
    const auto sum = [&](size_t a, size_t b) { return driven[b] - driven[a]; };
    const TwiceJoins twice(rec);
    const auto moved = [&](size_t a, size_t b) { return twice.moved(a, b); };
    const auto agrees = [&](size_t a, size_t b) {
        const int64_t seconds = rec[b].Time - rec[a].Time;
        const int64_t rounding = 360 * (1 + twice.joins(a, b));
        return std::abs(moved(a, b) * 360 - sum(a, b)) <= rounding + seconds + sum(a, b) / 16;
    };
    ForEachRun(rec, [&](size_t p, size_t q) {
        const bool counted = rec[p].Counter >= 0 && rec[q].Counter >= 0;
        if (rec[p].Speed == 0 || q - p + 1 <= size_t(kLongestSpike) || !counted || agrees(p, q))
            return;
        // A counter that stands at the run's end over more of its speeds than a count and a
        // third is stuck there, not slow: a sound one ticks within that. Its stand is the
        // counter's damage, left to the counter's judge; the run is judged up to its last move.
        // (One stuck before the run and freed inside it is stuck beside it too, which is then no
        // measure of the counter.)
        constexpr int64_t kTick = 360 * 4 / 3;
        size_t to = q;
        for (size_t i = q; i-- > p;)
            if (rec[i].Counter >= 0 && rec[i].Counter != rec[q].Counter) {
                for (to = i + 1; rec[to].Counter < 0; ++to) {
                }
                to = sum(to, q) > kTick ? to : q;
                break;
            }
        // So is one that stood since before the run over more of the speeds before it than
        // that, however short a stand the counter beside the run may pass as rounding: the jump
        // that frees it inside the run holds the counts of its stand, not of the run's speeds.
        // The run is judged from that jump on.
        size_t from = p;
        size_t stoodFrom = p;
        for (size_t i = p; i-- > 0 && rec.Joined(i);)
            if (rec[i].Counter >= 0) {
                if (rec[i].Counter != rec[p].Counter)
                    break;
                stoodFrom = i;
            }
        if (stoodFrom + 1 < p && sum(stoodFrom, p - 1) > kTick)
            for (size_t i = p + 1; i <= to; ++i)
                if (rec[i].Counter >= 0 && rec[i].Counter != rec[p].Counter) {
                    from = i;
                    break;
                }
        if (agrees(from, to))
            return;
        // Count after count, each step one a vehicle drives.
        const CounterMoves m = CountMoves(rec, from, to);
        // The counter beside the run, over as many seconds up to a pause.
        const size_t length = q - p;
        size_t before = p, after = q;
        while (before > 0 && p - before < length && rec.Joined(before - 1) && rec[before - 1].Counter >= 0)
            --before;
        while (after + 1 < rec.size() && after - q < length && rec.Joined(after) && rec[after + 1].Counter >= 0)
            ++after;
        const bool soundBefore = before == p || agrees(before, p);
        const bool soundAfter = after == q || agrees(q, after);
        const bool drove = (before < p && moved(before, p) >= 3) || (after > q && moved(q, after) >= 3);
        if (m.Moves >= 2 && m.Possible && soundBefore && soundAfter && drove)
            rec.Mark(p, q, damaged);
    });
}

// The longest line of records whose steps `stepPossible` allows, skipping at most kLongestSpike
// records at a time; 1 for each record off it or without a reading.
std::vector<uint8_t> JudgeLine(std::span<const SpeedSample> records, std::optional<SpeedSample> before,
                               bool (*stepPossible)(int, int, int64_t), bool byCounter, bool ownCounter = false)
{
    const size_t n = records.size();
    std::vector<uint8_t> damaged(n, 0);
    // The records with a reading, in order: the line is sought among them.
    std::vector<size_t> at;
    at.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (records[i].Speed == kNoReading)
            damaged[i] = 1;
        else
            at.push_back(i);
    }
    if (at.empty())
        return damaged;
    // score[k]: the most records a line ending at at[k] keeps, less kPenalty for each step on it
    // that no vehicle makes. A step it cannot make costs more than skipping every record a spike
    // may hold, so a departure that comes back within kLongestSpike records is skipped, and a
    // level held longer is kept with its one unexplained step.
    constexpr int64_t kPenalty = kLongestSpike + 1;
    const size_t m = at.size();
    std::vector<int64_t> score(m, INT64_MIN);
    std::vector<size_t> from(m, SIZE_MAX);
    // A step over records the line skips may not use their seconds to climb or brake: the line
    // holds through them as through one second. Otherwise a line could climb to a spike's top over
    // the spike's own first records, or smooth a step the records keep by skipping those before it.
    const auto possible = [&](const SpeedSample& a, const SpeedSample& b, size_t skipped) {
        return stepPossible(a.Speed, b.Speed, b.Time - a.Time - int64_t(skipped));
    };
    std::vector<size_t> begin(m, 0);   // where the line ending at at[k] begins
    for (size_t k = 0; k < m; ++k) {
        const SpeedSample& r = records[at[k]];
        // A line may begin here when at most kLongestSpike records come before it.
        if (k <= size_t(kLongestSpike)) {
            score[k] = 1 - (before && !possible(*before, r, k) ? kPenalty : 0);
            begin[k] = k;
        }
        // Of lines equally good, the one that begins first (the trip's first records are judged
        // by those after them only where they must be), then the one that skips fewest here.
        for (size_t j = k; j-- > 0 && k - j <= size_t(kLongestSpike) + 1;) {
            const int64_t s = score[j] + 1 - (possible(records[at[j]], r, k - j - 1) ? 0 : kPenalty);
            if (s > score[k] || (s == score[k] && begin[j] < begin[k])) {
                score[k] = s;
                from[k] = j;
                begin[k] = begin[j];
            }
        }
    }
    // The line ends within kLongestSpike records of the last; the latest of equally good ends.
    size_t end = m - 1;
    for (size_t k = m - 1; k-- > 0 && m - 1 - k <= size_t(kLongestSpike);)
        if (score[k] > score[end])
            end = k;
    std::vector<uint8_t> onLine(m, 0);
    std::vector<size_t> line;   // the records on it, in order (indexes into `at`)
    for (size_t k = end; k != SIZE_MAX; k = from[k]) {
        onLine[k] = 1;
        line.push_back(k);
    }
    std::reverse(line.begin(), line.end());
    for (size_t k = 0; k < m; ++k)
        if (!onLine[k])
            damaged[at[k]] = 1;
    if (byCounter) {
        // The records' first follows a pause the vehicle stood in (the trip's start, a night with
        // the recorder off).
        const bool firstAfterPause = !line.empty() && (!before || StoodBetween(*before, records[at[line[0]]]));
        JudgeLevelsByCounter(records, at, line, possible, damaged);
        JudgeStillRunsByCounter(records, at, line, ownCounter, damaged);
        JudgeHeldRunsByCounter(records, at, line, ownCounter, damaged);
        JudgeRunsBesidePauses(records, at, line, firstAfterPause, before, damaged);
        JudgeRunsOverSkippedRecords(records, at, line, damaged);
        if (ownCounter)
            JudgeHeldRunsByOwnCounter(records, at, line, damaged);
    }
    return damaged;
}

// A judge sought in rounds: `round` gives, for the records as they stand, the records it judges
// damaged and those the line alone left off; the others it judged damaged lose their readings and
// the line is sought again without them (up to three rounds), so that the records they kept off
// it come back.
template <typename Round>
std::vector<uint8_t> JudgeInRounds(std::span<const SpeedSample> records, Round round)
{
    std::vector<SpeedSample> judged(records.begin(), records.end());
    std::vector<uint8_t> damaged;
    for (int n = 0; n < 3; ++n) {
        std::vector<uint8_t> offLine;
        std::tie(damaged, offLine) = round(std::span<const SpeedSample>(judged));
        bool more = false;
        for (size_t i = 0; i < judged.size(); ++i)
            if (damaged[i] && !offLine[i]) {
                judged[i].Speed = kNoReading;
                more = true;
            }
        if (!more)
            break;
    }
    return damaged;
}

} // namespace

std::vector<uint8_t> JudgeSpeeds(std::span<const SpeedSample> records, std::optional<SpeedSample> before, bool ownCounter)
{
    // The records the counter judges damaged leave the line, which is sought again without them:
    // those a damaged run kept off it (sound records after it that its speed cannot reach in a
    // second) come back.
    return JudgeInRounds(records, [&](std::span<const SpeedSample> judged) {
        return std::pair{JudgeLine(judged, before, SpeedStepPossible, true, ownCounter),
                         JudgeLine(judged, before, SpeedStepPossible, false)};
    });
}

namespace {

// The engine speeds' line judged by its runs held at one value: a run held longer than a spike,
// reached or left by a step no engine makes, that stands above the line's records on both sides
// while they meet over its seconds with steps an engine makes (or above the one beside it at the
// records' first or last), is no reading of the engine but a run of bytes set to one value: its
// records are damage. So is the line's last run, however long, above the records after it that
// the line's end skipped, where it falls to them by a step no engine makes and they go on from
// the records before it; and a run the line reaches over records it skips, above them and
// entered from them by such a step, where they go on from the line's records on both sides (the
// run is the spike, as it is where they go on longer), or one it leaves over such records, left
// for them by such a step. A run below its neighbours is left alone:
// an engine that stalls stops harder than the judge allows.
void JudgeRevolutionRuns(std::span<const SpeedSample> records, std::optional<SpeedSample> before,
                         const std::vector<size_t>& at, const std::vector<size_t>& line, std::vector<uint8_t>& damaged)
{
    if (line.empty())
        return;
    const auto unexplained = [](const SpeedSample& a, const SpeedSample& b, int64_t seconds) {
        return !RevolutionStepPossible(a.Speed, b.Speed, seconds);
    };
    const auto rec = [&](size_t i) -> const SpeedSample& { return records[at[line[i]]]; };
    // step[i]: the step into line position i is one no engine makes (over the records skipped
    // before it as over one second, as the line holds).
    std::vector<uint8_t> step(line.size(), 0);
    if (before)
        step[0] = unexplained(*before, rec(0), rec(0).Time - before->Time - int64_t(line[0]));
    for (size_t i = 1; i < line.size(); ++i)
        step[i] = unexplained(rec(i - 1), rec(i), rec(i).Time - rec(i - 1).Time - int64_t(line[i] - line[i - 1] - 1));
    // The line may end before the records' last few, skipped as a spike would be: the fewer
    // records then lose to a longer run before them, however it was set. The line's last run,
    // left by a step no engine makes for them, is judged against them as against the records
    // after it in the middle of the records (where it would be skipped as a spike), whatever
    // its length.
    const size_t last = line.size() - 1;
    const std::optional<SpeedSample> tail =
        line[last] + 1 < at.size() ? std::optional<SpeedSample>(records[at[line[last] + 1]]) : std::nullopt;
    for (size_t from = 0; from < line.size();) {
        size_t to = from;
        while (to + 1 < line.size() && rec(to + 1).Speed == rec(from).Speed)
            ++to;
        const size_t first = from;
        from = to + 1;
        const bool bySteps = step[first] || (to + 1 < line.size() && step[to + 1]);
        const bool held = bySteps && line[to] - line[first] + 1 > size_t(kLongestSpike);
        const bool beforeTail = !held && to == last && tail && unexplained(rec(to), *tail, tail->Time - rec(to).Time);
        // Likewise a run the line reaches over records it skips (after a pause any engine speed
        // is reachable), entered from them by a step no engine makes.
        const size_t lineBefore = first > 0 ? line[first - 1] + 1 : 0;
        const std::optional<SpeedSample> lead =
            line[first] > lineBefore ? std::optional<SpeedSample>(records[at[line[first] - 1]]) : std::nullopt;
        const bool afterLead = !held && lead && unexplained(*lead, rec(first), rec(first).Time - lead->Time);
        // And one the line leaves over records it skips before its next, left for them by such a
        // step (one 250 after a pause, before an engine's own climb it could still fall to).
        const SpeedSample* trail =
            to + 1 < line.size() && line[to + 1] > line[to] + 1 ? &records[at[line[to] + 1]] : nullptr;
        const bool beforeTrail = !held && trail && unexplained(rec(to), *trail, trail->Time - rec(to).Time);
        if (!held && !beforeTail && !afterLead && !beforeTrail)
            continue;
        const int v = rec(first).Speed;
        const std::optional<SpeedSample> prev = first > 0 ? std::optional<SpeedSample>(rec(first - 1)) : before;
        const std::optional<SpeedSample> next = to + 1 < line.size() ? std::optional<SpeedSample>(rec(to + 1))
                                                : beforeTail         ? tail
                                                                     : std::nullopt;
        if ((!prev && !next) || (prev && v <= prev->Speed) || (next && v <= next->Speed))
            continue;
        if (prev && next && unexplained(*prev, *next, next->Time - prev->Time))
            continue;
        if (afterLead && (v <= lead->Speed || (prev && unexplained(*prev, *lead, lead->Time - prev->Time)) ||
                          (next && unexplained(*lead, *next, next->Time - lead->Time))))
            continue;
        if (beforeTrail && !afterLead && next &&
            (v <= trail->Speed || (prev && unexplained(*prev, *trail, trail->Time - prev->Time)) ||
             unexplained(*trail, *next, next->Time - trail->Time)))
            continue;
        for (size_t i = first; i <= to; ++i)
            damaged[at[line[i]]] = 1;
    }
}

} // namespace

std::vector<uint8_t> JudgeRevolutions(std::span<const SpeedSample> records, std::optional<SpeedSample> before)
{
    // The runs judged damaged leave the line, which is sought again without them: the records
    // a damaged run kept off it come back.
    return JudgeInRounds(records, [&](std::span<const SpeedSample> judged) {
        const std::vector<uint8_t> offLine = JudgeLine(judged, before, RevolutionStepPossible, false);
        // The line the judge kept: the records with a reading (`at`), and those of them not damaged.
        std::vector<size_t> at, line;
        for (size_t i = 0; i < judged.size(); ++i) {
            if (judged[i].Speed == kNoReading)
                continue;
            if (!offLine[i])
                line.push_back(at.size());
            at.push_back(i);
        }
        std::vector<uint8_t> damaged = offLine;
        JudgeRevolutionRuns(judged, before, at, line, damaged);
        return std::pair{std::move(damaged), offLine};
    });
}

} // namespace speeds
