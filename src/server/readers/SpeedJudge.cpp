#include "server/readers/SpeedJudge.h"

#include "server/readers/ChartReaderSupport.h"
#include "server/readers/CounterJudge.h"

#include <algorithm>
#include <climits>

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

// The levels of the line between steps no vehicle makes, judged by the distance counter the
// records hold: a level between two such steps whose speeds the counter across it cannot have
// driven (stood while they drove two counts, or moved further than they allow), next to one whose
// speeds it can, is damage of its records.
template <typename Possible>
void JudgeLevelsByCounter(std::span<const SpeedSample> records, const std::vector<size_t>& at,
                          const std::vector<size_t>& line, const Possible& possible, std::vector<uint8_t>& damaged)
{
    struct Level {
        size_t From, To;   // positions in `line`
        bool Agrees;
    };
    std::vector<Level> levels;
    size_t from = 0;
    for (size_t i = 1; i <= line.size(); ++i) {
        if (i < line.size() && possible(records[at[line[i - 1]]], records[at[line[i]]], line[i] - line[i - 1] - 1))
            continue;
        levels.push_back({from, i - 1, true});
        from = i;
    }
    if (levels.size() < 2)
        return;
    for (Level& l : levels) {
        int64_t speedSum = 0;
        for (size_t i = l.From + 1; i <= l.To; ++i) {
            const SpeedSample& a = records[at[line[i - 1]]];
            const SpeedSample& b = records[at[line[i]]];
            speedSum += (b.Time - a.Time) * std::max(a.Speed, b.Speed);
        }
        const SpeedSample& first = records[at[line[l.From]]];
        const SpeedSample& last = records[at[line[l.To]]];
        if (first.Counter < 0 || last.Counter < 0)
            return;
        const int moved = uint16_t(last.Counter - first.Counter);
        l.Agrees = !counters::CounterBehind(moved, speedSum) &&
                   moved <= chartreader::CounterAllowance(speedSum, last.Time - first.Time);
    }
    // Only a level with such a step on both sides: one that runs on to the records' first or last
    // may hold the vehicle's own speeds past the damaged ones, which the counter across it mixes.
    for (size_t k = 1; k + 1 < levels.size(); ++k) {
        const bool besideSound = levels[k - 1].Agrees || levels[k + 1].Agrees;
        if (levels[k].Agrees || !besideSound)
            continue;
        for (size_t i = levels[k].From; i <= levels[k].To; ++i)
            damaged[at[line[i]]] = 1;
    }
}

// The longest line of records whose steps `stepPossible` allows, skipping at most kLongestSpike
// records at a time; 1 for each record off it or without a reading.
std::vector<uint8_t> JudgeLine(std::span<const SpeedSample> records, std::optional<SpeedSample> before,
                               bool (*stepPossible)(int, int, int64_t), bool byCounter)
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
    if (byCounter)
        JudgeLevelsByCounter(records, at, line, possible, damaged);
    return damaged;
}

} // namespace

std::vector<uint8_t> JudgeSpeeds(std::span<const SpeedSample> records, std::optional<SpeedSample> before)
{
    return JudgeLine(records, before, SpeedStepPossible, true);
}

namespace {

// The engine speeds' line judged by its runs held at one value: a run held longer than a spike,
// reached or left by a step no engine makes, that stands above the line's records on both sides
// while they meet over its seconds with steps an engine makes (or above the one beside it at the
// records' first or last), is no reading of the engine but a run of bytes set to one value: its
// records are damage. A run below its neighbours is left alone: an engine that stalls stops
// harder than the judge allows.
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
    for (size_t from = 0; from < line.size();) {
        size_t to = from;
        while (to + 1 < line.size() && rec(to + 1).Speed == rec(from).Speed)
            ++to;
        const size_t first = from;
        from = to + 1;
        const bool bySteps = step[first] || (to + 1 < line.size() && step[to + 1]);
        if (!bySteps || line[to] - line[first] + 1 <= size_t(kLongestSpike))
            continue;
        const int v = rec(first).Speed;
        const std::optional<SpeedSample> prev = first > 0 ? std::optional<SpeedSample>(rec(first - 1)) : before;
        const std::optional<SpeedSample> next = to + 1 < line.size() ? std::optional<SpeedSample>(rec(to + 1)) : std::nullopt;
        if ((!prev && !next) || (prev && v <= prev->Speed) || (next && v <= next->Speed))
            continue;
        if (prev && next && unexplained(*prev, *next, next->Time - prev->Time))
            continue;
        for (size_t i = first; i <= to; ++i)
            damaged[at[line[i]]] = 1;
    }
}

} // namespace

std::vector<uint8_t> JudgeRevolutions(std::span<const SpeedSample> records, std::optional<SpeedSample> before)
{
    std::vector<uint8_t> damaged = JudgeLine(records, before, RevolutionStepPossible, false);
    // The line the judge kept: the records with a reading (`at`), and those of them not damaged.
    std::vector<size_t> at, line;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].Speed == kNoReading)
            continue;
        if (!damaged[i])
            line.push_back(at.size());
        at.push_back(i);
    }
    JudgeRevolutionRuns(records, before, at, line, damaged);
    return damaged;
}

} // namespace speeds
