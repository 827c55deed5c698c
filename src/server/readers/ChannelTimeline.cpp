#include "server/readers/ChannelTimeline.h"

#include <algorithm>
#include <climits>

namespace {

// Counts of records by the rank of their time.
class RankCounts {
public:
    explicit RankCounts(size_t ranks) : tree_(ranks + 1, 0) {}
    void add(size_t rank, int delta)
    {
        total_ += delta;
        for (size_t i = rank + 1; i < tree_.size(); i += i & (~i + 1))
            tree_[i] += delta;
    }
    // Records whose rank is below `rank`.
    int64_t below(size_t rank) const
    {
        int64_t n = 0;
        for (size_t i = rank; i > 0; i -= i & (~i + 1))
            n += tree_[i];
        return n;
    }
    int64_t above(size_t rank) const { return total_ - below(rank + 1); }

private:
    std::vector<int64_t> tree_;
    int64_t total_ = 0;
};

// The best run starting at a record: its length, then the fewer seconds written twice, then the
// fewer steps longer than the channel's pace.
struct RunKey {
    int32_t Length = 0;
    int32_t NegTwice = 0;
    int32_t NegSlowSteps = 0;
    friend bool operator<(const RunKey& a, const RunKey& b)
    {
        if (a.Length != b.Length)
            return a.Length < b.Length;
        return a.NegTwice != b.NegTwice ? a.NegTwice < b.NegTwice : a.NegSlowSteps < b.NegSlowSteps;
    }
    friend bool operator==(const RunKey&, const RunKey&) = default;
};

// The best key over ranks of time, queried over a range of them.
class BestByRank {
public:
    explicit BestByRank(size_t ranks)
    {
        while (size_ < ranks)
            size_ *= 2;
        tree_.assign(2 * size_, RunKey{});
    }
    void raise(size_t rank, RunKey key)
    {
        size_t i = rank + size_;
        if (!(tree_[i] < key))
            return;
        tree_[i] = key;
        for (i /= 2; i >= 1; i /= 2)
            tree_[i] = std::max(tree_[2 * i], tree_[2 * i + 1]);
    }
    // Over ranks from..to-1.
    RunKey best(size_t from, size_t to) const
    {
        RunKey b;
        for (size_t l = from + size_, r = to + size_; l < r; l /= 2, r /= 2) {
            if (l & 1)
                b = std::max(b, tree_[l++]);
            if (r & 1)
                b = std::max(b, tree_[--r]);
        }
        return b;
    }

private:
    size_t size_ = 1;
    std::vector<RunKey> tree_;
};

bool InOrder(std::span<const int64_t> times)
{
    return std::is_sorted(times.begin(), times.end());
}

int64_t PaceLimit(int64_t t, int64_t pace)
{
    return t > INT64_MAX - pace ? INT64_MAX : t + pace;
}

// Marks the longest run in time order of times[from..to) in `sound`, as the header says.
void LongestRun(std::span<const int64_t> times, size_t from, size_t to, int64_t pace, std::vector<uint8_t>& sound)
{
    const std::span<const int64_t> part = times.subspan(from, to - from);
    if (InOrder(part)) {
        std::fill(sound.begin() + std::ptrdiff_t(from), sound.begin() + std::ptrdiff_t(to), uint8_t(1));
        return;
    }
    std::vector<int64_t> values(part.begin(), part.end());
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    const auto rankOf = [&](int64_t t) { return size_t(std::lower_bound(values.begin(), values.end(), t) - values.begin()); };
    // Steps off the channel's pace. A second written twice weighs more than any number of
    // longer steps: an intact channel never writes one second twice, so a run that does holds a
    // damaged record for certain, where a run with pauses (the recorder off) may hold none. Of
    // runs equally long, records misdated onto seconds of their own are then the damage, not
    // the sound records around them, even when other damage left those with a pause or two.
    const auto twice = [&](int64_t a, int64_t b) { return pace > 0 && b == a ? 1 : 0; };
    const auto slow = [&](int64_t a, int64_t b) { return b > PaceLimit(a, pace) ? 1 : 0; };

    // From the last record back: the best run that starts at each one.
    std::vector<RunKey> run(part.size());
    BestByRank best(values.size());
    for (size_t i = part.size(); i-- > 0;) {
        const int64_t t = part[i];
        const size_t rank = rankOf(t);
        const size_t paced = size_t(std::upper_bound(values.begin(), values.end(), PaceLimit(t, pace)) - values.begin());
        const size_t paceFrom = pace > 0 ? rank + 1 : rank;
        RunKey next = best.best(paceFrom, paced);
        RunKey same = best.best(rank, paceFrom);
        same.NegTwice -= 1;
        RunKey later = best.best(paced, values.size());
        later.NegSlowSteps -= 1;
        next = std::max({next, same, later});
        run[i] = next.Length > 0 ? RunKey{next.Length + 1, next.NegTwice, next.NegSlowSteps} : RunKey{1, 0, 0};
        best.raise(rank, run[i]);
    }
    // Forward: the first record that starts a best run, then each time the first record that
    // carries it on.
    const RunKey top = *std::max_element(run.begin(), run.end());
    size_t cur = size_t(std::find(run.begin(), run.end(), top) - run.begin());
    sound[from + cur] = 1;
    for (size_t j = cur + 1; j < part.size() && run[cur].Length > 1; ++j) {
        if (part[j] < part[cur] || run[j].Length != run[cur].Length - 1
            || run[j].NegTwice - twice(part[cur], part[j]) != run[cur].NegTwice
            || run[j].NegSlowSteps - slow(part[cur], part[j]) != run[cur].NegSlowSteps)
            continue;
        cur = j;
        sound[from + cur] = 1;
    }
}

// Where the channel splits into logs of their own, as ChannelRules says.
std::vector<size_t> FindSplits(std::span<const int64_t> times, size_t splitRun)
{
    std::vector<size_t> splits;
    std::vector<int64_t> values(times.begin(), times.end());
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::vector<size_t> rank(times.size());
    for (size_t i = 0; i < times.size(); ++i)
        rank[i] = size_t(std::lower_bound(values.begin(), values.end(), times[i]) - values.begin());
    RankCounts log(values.size()), rest(values.size());
    for (size_t r : rank)
        rest.add(r, 1);
    const auto run = int64_t(splitRun);
    size_t start = 0;
    for (size_t j = 0; j < times.size(); ++j) {
        if (j > start && times[j] < times[j - 1]) {
            // Records of this log dated after the step's landing, and records from it on dated
            // before the second it stepped back from: what one timeline across it would lose.
            const int64_t before = log.above(rank[j]);
            const int64_t after = rest.below(rank[j - 1]);
            const int64_t remaining = int64_t(times.size() - j);
            const bool reset = before >= run && after >= run;
            const bool wrapped = times[j] < times[start] && j - start >= 2 && (after >= run || after == remaining);
            if (reset || wrapped) {
                for (size_t k = start; k < j; ++k)
                    log.add(rank[k], -1);
                start = j;
                splits.push_back(j);
            }
        }
        log.add(rank[j], 1);
        rest.add(rank[j], -1);
    }
    return splits;
}

} // namespace

ChannelJudgement JudgeChannel(std::span<const int64_t> times, const ChannelRules& rules)
{
    ChannelJudgement j;
    if (InOrder(times)) {
        j.Sound.assign(times.size(), 1);
        return j;
    }
    j.Sound.assign(times.size(), 0);
    if (rules.SplitRun > 0)
        j.Splits = FindSplits(times, rules.SplitRun);
    size_t from = 0;
    for (size_t k = 0; k <= j.Splits.size(); ++k) {
        const size_t to = k < j.Splits.size() ? j.Splits[k] : times.size();
        LongestRun(times, from, to, std::max<int64_t>(rules.PaceSeconds, 0), j.Sound);
        from = to;
    }
    j.Damaged = size_t(std::count(j.Sound.begin(), j.Sound.end(), uint8_t(0)));
    return j;
}
