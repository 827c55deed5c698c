// Sample-data step of card data: the 10-second chart files of Orvane units, read into the day
// pages of the trip's one operation.
#include "server/readers/CardReaders.h"
#include "server/readers/ChartFiles.h"
#include "server/readers/ChartReaderSupport.h"
#include "server/readers/CounterJudge.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerConfig.h"
#include "server/readers/TenSecondDay.h"

#include <QDir>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <deque>

using namespace chartreader;

namespace {
QString TwoDigits(int page)
{
    return QStringLiteral("%1").arg(page, 2, 10, QLatin1Char('0'));
}

// A 10-second record covers the slots since the one before when it follows it by at most this
// (the same few seconds late as a one-second record).
constexpr int64_t kTenSecondCovered = 10 + kCoveredSeconds;

// Calls each(s, coverage) for the wall seconds from < s <= to of the pages whose one-second
// coverage is filled, in order.
template <typename Each>
void ForEachCoveredSecond(SamplePages& pages, int64_t from, int64_t to, Each each)
{
    for (size_t n = 1; n < pages.size(); ++n) {
        SamplePage& page = pages[n];
        if (page.Coverage.size() < size_t(page.seconds()) + 1)
            continue;
        const int64_t start = WallSeconds(page.RecStart);
        const int64_t first = std::max<int64_t>(from + 1, start), last = std::min<int64_t>(to, start + page.seconds() - 1);
        for (int64_t s = first; s <= last; ++s)
            each(s, page.Coverage[size_t(s - start) + 1]);
    }
}

// Makes the seconds from < s <= to that the one-second channel holds as the recorder off unknown
// (the vehicle moved in them); how many it made so.
int64_t RecorderOffToUnknown(SamplePages& pages, int64_t from, int64_t to)
{
    int64_t made = 0;
    ForEachCoveredSecond(pages, from, to, [&](int64_t, uint8_t& c) {
        if (c == cover::RecorderOff) {
            c = cover::Unknown;
            ++made;
        }
    });
    return made;
}

// The one-second channel's coverage of wall second s (the recorder off where the trip has none).
uint8_t CoverageAt(const SamplePages& pages, int64_t s, const SamplePage** at = nullptr, size_t* index = nullptr)
{
    for (size_t n = 1; n < pages.size(); ++n) {
        const SamplePage& page = pages[n];
        const int64_t start = WallSeconds(page.RecStart);
        if (s < start || s >= start + page.seconds())
            continue;
        const size_t i = size_t(s - start) + 1;
        if (i >= page.Coverage.size())
            break;
        if (at)
            *at = &page, *index = i;
        return page.Coverage[i];
    }
    return cover::RecorderOff;
}

// What the one-second channel says the vehicle did at wall second s: 2 it moved (or a hole,
// which may hold any drive), 1 it idled, 0 it stood with the engine off (or the recorder was
// off, or the second is none of the trip's).
int Busy(const SamplePages& pages, int64_t s)
{
    const SamplePage* page = nullptr;
    size_t i = 0;
    const uint8_t c = CoverageAt(pages, s, &page, &i);
    if (c == cover::Unknown)
        return 2;
    if (c != cover::Recorded)
        return 0;
    return page->Speed[i] > 0 ? 2 : page->Revolution[i] > 0 ? 1 : 0;
}

// A run of seconds the one-second channel holds as the recorder off, and what the vehicle did
// on either side of it (Busy).
struct OffRun {
    int64_t First = 0, Last = 0;
    int Before = 0, After = 0;
};

// What a distance counter may move over `run`: its recorded seconds at their speeds, its seconds
// in a hole at the top speed.
int AllowanceOver(const SpeedRun& run)
{
    return CounterAllowance(run.SpeedSum + run.Unknown * kTopSpeed, run.Seconds + run.Unknown);
}

// Makes unknown, of the seconds from < s <= to that the one-second channel holds as the recorder
// off, those a distance counter that moved `move` counts across them needs, the speeds over them
// `speeds`. A pause with the vehicle moving on both sides of it was driven through, whole; so
// is one that goes on past `to`, where the record at `to` found the counter moving, after a
// drive. Otherwise, where the vehicle stood on one side and was busier on the other, the fewest
// seconds the top speed needs, next to the busier side: the rest is the recorder off, as the
// records around it say. A move that needs more than a few records' seconds may hold any drive:
// every pause in the span is unknown. How many seconds it made unknown.
int64_t UnknownWhereMoved(SamplePages& pages, int64_t from, int64_t to, int move, const SpeedRun& speeds)
{
    const auto fits = [&](int64_t more) {
        SpeedRun with = speeds;
        with.Unknown += more;
        return move <= AllowanceOver(with);
    };
    std::vector<OffRun> runs;
    ForEachCoveredSecond(pages, from, to, [&](int64_t s, const uint8_t& c) {
        if (c != cover::RecorderOff)
            return;
        if (!runs.empty() && runs.back().Last == s - 1)
            runs.back().Last = s;
        else
            runs.push_back({s, s, 0, 0});
    });
    int64_t made = 0;
    std::vector<OffRun*> oneSided;
    for (OffRun& run : runs) {
        run.Before = Busy(pages, run.First - 1);
        run.After = run.Last < to ? Busy(pages, run.Last + 1)
                    : CoverageAt(pages, to + 1) == cover::RecorderOff ? 2
                                                                       : Busy(pages, to + 1);
        if (run.Before == 2 && run.After == 2)
            made += RecorderOffToUnknown(pages, run.First - 1, run.Last);
        else if (run.Before != run.After)
            oneSided.push_back(&run);
    }
    int64_t need = 0;
    while (need <= counters::kMovingGap && !fits(made + need))
        ++need;
    if (need > counters::kMovingGap) {
        for (const OffRun& run : runs)
            made += RecorderOffToUnknown(pages, run.First - 1, run.Last);
        return made;
    }
    // The busiest side first, and of those the latest, nearest the record that found the move.
    std::sort(oneSided.begin(), oneSided.end(), [](const OffRun* a, const OffRun* b) {
        const int busyA = std::max(a->Before, a->After), busyB = std::max(b->Before, b->After);
        return busyA != busyB ? busyA > busyB : a->First > b->First;
    });
    for (OffRun* run : oneSided) {
        if (need == 0)
            break;
        const int64_t take = std::min(need, run->Last - run->First + 1);
        if (run->After > run->Before) {
            made += RecorderOffToUnknown(pages, run->Last - take, run->Last);
            run->Last -= take;
        } else {
            made += RecorderOffToUnknown(pages, run->First - 1, run->First + take - 1);
            run->First += take;
        }
        need -= take;
    }
    // The rest next to the record that found the move, of the pauses as busy on both sides (the
    // records around a pause misdated, the vehicle stood or idled on both): a few seconds of a
    // long pause are no reason to take the whole of it for a drive.
    for (auto run = runs.rbegin(); run != runs.rend() && need > 0; ++run) {
        if (run->First > run->Last || run->Before != run->After || run->Before == 2)
            continue;
        const int64_t take = std::min(need, run->Last - run->First + 1);
        made += RecorderOffToUnknown(pages, run->Last - take, run->Last);
        run->Last -= take;
        need -= take;
    }
    if (need > 0)
        for (const OffRun& run : runs)
            if (run.First <= run.Last)
                made += RecorderOffToUnknown(pages, run.First - 1, run.Last);
    return made;
}

// The ten-second channel wrote nothing between its records at `from` and `to`, more than a
// record's interval apart, over seconds the one-second channel holds as unknown whole (its
// records lost beside a pause, the fuel moved across the stretch without them): where the
// counter moved no more than the speeds recorded over the step drive, the vehicle stood and the
// recorder was off, as over a step the one-second channel holds as the recorder off. A step
// whose seconds that channel holds as the recorder off in part is left as it placed its unknown
// ones (a damaged record's). How many seconds it made the recorder off.
int64_t RecorderOffBetweenRecords(SamplePages& pages, int64_t from, int64_t to, int move)
{
    int64_t unknown = 0, off = 0;
    ForEachCoveredSecond(pages, from, to, [&](int64_t, const uint8_t& c) {
        unknown += c == cover::Unknown;
        off += c == cover::RecorderOff;
    });
    SpeedRun recorded = SpeedsBetween(pages, from, to);
    recorded.Unknown = 0;
    if (unknown == 0 || off > 0 || move > AllowanceOver(recorded))
        return 0;
    int64_t made = 0;
    ForEachCoveredSecond(pages, from, to, [&](int64_t, uint8_t& c) {
        if (c == cover::Unknown) {
            c = cover::RecorderOff;
            ++made;
        }
    });
    return made;
}

// Makes the stretches from < s < to that the one-second channel holds as the recorder off with a
// moving record on each side unknown (no recorder stops while the vehicle rolls); how many
// seconds it made so.
int64_t MovingPausesToUnknown(SamplePages& pages, int64_t from, int64_t to)
{
    int64_t made = 0;
    bool moving = false;           // the last second seen holds a record that moves
    std::vector<uint8_t*> pause;   // the recorder-off seconds after it
    for (size_t n = 1; n < pages.size(); ++n) {
        SamplePage& page = pages[n];
        if (page.Coverage.size() < size_t(page.seconds()) + 1) {
            moving = false;
            pause.clear();
            continue;
        }
        const int64_t start = WallSeconds(page.RecStart);
        const int64_t last = std::min<int64_t>(to - 1, start + page.seconds() - 1);
        for (int64_t s = std::max(from, start); s <= last; ++s) {
            const size_t i = size_t(s - start) + 1;
            uint8_t& c = page.Coverage[i];
            if (c == cover::RecorderOff && s > from) {
                if (moving)
                    pause.push_back(&c);
                continue;
            }
            const bool moves = c == cover::Recorded && page.Speed[i] > 0;
            if (moves)
                for (uint8_t* off : pause)
                    *off = cover::Unknown;
            made += moves ? int64_t(pause.size()) : 0;
            pause.clear();
            moving = moves;
        }
    }
    return made;
}

// Whether every record of a page's file on its timeline (`onTimeline`, up to `sound`) was dated
// aside as one block, its clock minutes early or late: their distance counter follows the page's
// one-second speeds closely once moved in time by one shift (within half an hour), and not where
// the records stand. Such records are all misdated: the speeds hold the page's distance, and a
// counter taken where it stands would count under the wrong seconds what it counted already.
// Records misdated by seconds are left to the counter's track (CounterTrack).
bool FileDatedAside(const SamplePage& page, const uint8_t* raw, const std::vector<int64_t>& times,
                    const std::vector<uint8_t>& onTimeline, int64_t sound)
{
    constexpr int64_t kFurthest = 1800, kNearest = 30;
    constexpr int kCounted = 10;
    const int64_t start = WallSeconds(page.RecStart);
    const int64_t seconds = page.seconds();
    std::vector<size_t> at;
    for (size_t r = 0; r < times.size(); ++r)
        if (onTimeline[r] && times[r] >= start && times[r] < start + seconds && times[r] <= sound)
            at.push_back(r);
    if (at.size() < 10)
        return false;
    // What the speeds drove before each second of the page (km/h over seconds).
    std::vector<int64_t> driven(size_t(seconds) + 1, 0);
    for (int64_t i = 1; i <= seconds; ++i)
        driven[size_t(i)] = driven[size_t(i - 1)] + (HasRecord(page, int(i)) ? page.Speed[size_t(i)] : 0);
    const auto counter = [&](size_t k) { return LeI16(raw + k * 16); };
    // How far the counter at record k lies from the speeds, moved by `shift`, since record
    // `first`, past its rounding (two counts) and a sixteenth of what the speeds drove: > 0 it
    // does not follow them.
    const auto stray = [&](size_t first, size_t k, int64_t shift) {
        const int64_t counts = uint16_t(counter(k) - counter(first));
        const int64_t sum = driven[size_t(times[k] + shift - start)] - driven[size_t(times[first] + shift - start)];
        return std::llabs(counts * 360 - sum) - (2 * 360 + sum / 16);
    };
    // Where they stand: the records that stray are judged first under each shift, and must be.
    std::vector<size_t> order, rest;
    for (size_t k : at)
        (stray(at.front(), k, 0) > 0 ? order : rest).push_back(k);
    if (order.empty())
        return false;
    const size_t strays = order.size();
    order.insert(order.end(), rest.begin(), rest.end());
    // The shift under which the counter strays least, of those it follows at every record judged
    // (from the first whose moved second the one-second channel recorded; records moved off such
    // seconds are not judged), step by step too, and over a kilometre at least: a counter stuck
    // and catching up at once lies within its rounding of the speeds moved as far as it lags,
    // never over a step of ten seconds, and one that stands follows any stretch the vehicle stood.
    int64_t best = 0, bestStray = INT64_MAX;
    for (int64_t d = 1; d <= kFurthest; ++d)
        for (const int64_t shift : {d, -d}) {
            size_t first = SIZE_MAX;
            for (size_t k : at)
                if (times[k] + shift >= start && times[k] + shift < start + seconds &&
                    HasRecord(page, int(times[k] + shift - start) + 1)) {
                    first = k;
                    break;
                }
            if (first == SIZE_MAX)
                continue;
            int64_t total = 0;
            size_t judged = 0;
            bool follows = true;
            for (size_t n = 0; n < order.size() && follows; ++n) {
                const size_t k = order[n];
                const int64_t moved = times[k] + shift;
                if (moved < times[first] + shift || moved >= start + seconds || !HasRecord(page, int(moved - start) + 1)) {
                    follows = n >= strays;
                    continue;
                }
                const int64_t off = stray(first, k, shift);
                follows = off <= 0;
                total += off;
                ++judged;
            }
            size_t previous = SIZE_MAX;
            for (size_t n = 0; follows && n < at.size(); ++n) {
                const size_t k = at[n];
                const int64_t moved = times[k] + shift;
                if (moved < times[first] + shift || moved >= start + seconds || !HasRecord(page, int(moved - start) + 1))
                    continue;
                follows = previous == SIZE_MAX || stray(previous, k, shift) <= 0;
                previous = k;
            }
            if (follows && previous != SIZE_MAX && uint16_t(counter(previous) - counter(first)) >= kCounted &&
                judged * 3 >= at.size() * 2 && total < bestStray) {
                best = shift;
                bestStray = total;
            }
        }
    return std::llabs(best) >= kNearest;
}

// The last second of the page that holds a one-second record (0: none).
int LastRecordedSecond(const SamplePage& page)
{
    for (int i = int(page.Coverage.size()) - 1; i >= 1; --i)
        if (HasRecord(page, i))
            return i;
    return 0;
}

// Whether a distance counter's step from `before` to `after` over the wall seconds from..to is
// one the pages' speeds explain (any drive a vehicle can make where they have no record).
bool CounterStepExplained(const SamplePages& pages, int64_t from, int64_t to, int before, int after)
{
    const SpeedRun run = SpeedsBetween(pages, from, to);
    const int64_t seconds = to - from;
    const int step = uint16_t(after - before);
    return step <= CounterAllowance(run.Whole ? run.SpeedSum : seconds * kTopSpeed, seconds);
}
// Where the counter lies against the speeds since the records of the last half hour. A counter
// the speeds since the last record cannot explain is sound when it lies where the speeds since
// an older record put it, as closely as one step is judged: the records between carried it a
// little behind or ahead of their times (a run of records misdated by seconds, long enough to
// stay on the timeline), and it caught up. Counted as it stands, the distance is the speeds'; a
// jump from the speeds at one edge of such a run and none at the other would lose what the
// misdating moved.
class CounterTrack {
public:
    static constexpr int64_t kSeconds = 1800;

    // A record taken at t: `since` holds the speeds from the record before; without every one of
    // them, or with the counter taken again from the speeds (`restart`), the track starts anew.
    // `jumped`: its step from the record before was left to the speeds.
    void take(int64_t t, int16_t counter, int16_t stored, const SpeedRun& since, bool restart, bool jumped)
    {
        if (restart || !since.Whole) {
            points_.clear();
            speeds_ = 0;
        } else {
            speeds_ += since.SpeedSum;
        }
        const int64_t jump = jumped && !points_.empty() ? int64_t(uint16_t(counter - points_.back().Counter)) : 0;
        points_.push_back({t, counter, stored, speeds_, jump});
        while (t - points_.front().Time > kSeconds)
            points_.pop_front();
    }

    // Whether `counter` at t, `since` the record before (`step` seconds back), lies on the track
    // of the oldest record of the last half hour. A counter never catches up backwards: a step
    // back from the record before is no catching up (the stored counters would wrap).
    bool onTrack(int64_t t, int16_t counter, const SpeedRun& since, int64_t step) const
    {
        if (points_.empty() || !since.Whole || t - points_.front().Time > kSeconds ||
            int16_t(counter - points_.back().Counter) < 0)
            return false;
        const Point& from = points_.front();
        const int64_t driven = (speeds_ + since.SpeedSum - from.Speeds) / 360;
        const int64_t moved = uint16_t(counter - from.Counter);
        return std::llabs(moved - driven) <= (since.SpeedSum / 4 + step) / 360 + 2;
    }

    // Whether `counter`, `since` the record before, is at most a count behind what the
    // speeds drove since the track's oldest record: one that stood while they drove was ahead
    // of them (records dated early), and owes nothing of what it stood over.
    bool caughtUp(int16_t counter, const SpeedRun& since) const
    {
        // Against the speeds' sum itself: their count rounded down would let a counter stuck two
        // counts behind pass as caught up.
        const Point& from = points_.front();
        return (int64_t(uint16_t(counter - from.Counter)) + 1) * 360 >= speeds_ + since.SpeedSum - from.Speeds;
    }

    // The counts the last record's counter lies behind what the speeds drove since the track's
    // oldest record (records dated late carry it so): it catches up with them at the next.
    int64_t behind() const
    {
        if (points_.empty())
            return 0;
        const Point& from = points_.front();
        const int64_t driven = (speeds_ - from.Speeds) / 360;
        return std::max<int64_t>(driven - uint16_t(points_.back().Counter - from.Counter), 0);
    }

    // The counts the distance stored at the last record lies behind what the speeds drove since
    // the track's oldest record, past its rounding (a count): records dated late carry the
    // counter so, and a jump left to the speeds brought it only part of the way back.
    int64_t storedBehind() const
    {
        if (points_.empty())
            return 0;
        const Point& from = points_.front();
        const int64_t driven = (speeds_ - from.Speeds) / 360;
        return std::max<int64_t>(driven - int16_t(uint16_t(points_.back().Stored) - uint16_t(from.Stored)) - 1, 0);
    }

    // The counts the last record's counter lies ahead of what the speeds drove since the track's
    // oldest record, past its rounding (records dated early carry it so): what the speeds drive
    // after it, up to that, the counter has counted already. A jump left to the speeds is none of
    // it: the speeds counted that stretch, not the counter (a run stuck at the counter's limit
    // lies far ahead and never counted a thing).
    int64_t ahead() const
    {
        if (points_.empty())
            return 0;
        const Point& from = points_.front();
        const int64_t driven = (speeds_ - from.Speeds) / 360;
        int64_t jumps = 0;
        for (size_t i = 1; i < points_.size(); ++i)
            jumps += points_[i].Jump;
        return std::max<int64_t>(int64_t(uint16_t(points_.back().Counter - from.Counter)) - jumps - driven - 1, 0);
    }

    // The distance a counter on the track stands at: the oldest record's, on by what the counter
    // moved since (a jump between left to the speeds is not counted again).
    int16_t counted(int16_t counter) const
    {
        const Point& from = points_.front();
        return int16_t(uint16_t(from.Stored) + uint16_t(counter - from.Counter));
    }

private:
    struct Point {
        int64_t Time;
        int16_t Counter;
        int16_t Stored;   // the distance stored for it
        int64_t Speeds;   // the speeds' sum from the track's start
        int64_t Jump;     // counts it jumped from the point before, left to the speeds
    };
    std::deque<Point> points_;
    int64_t speeds_ = 0;
};
} // namespace

bool ReadChartData10(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                     AlldataWarnItems& warnings, QString& message, ChartCoverage* coverage)
{
    if (request.DataKind == 0)
        return true;
    OperationDay& op = request.Ops[0];
    const int breakTime = config.BreakTime;
    bool warned = breakTime < 0;
    int64_t lastTime = WallSeconds(ZeroDate());
    // The page before took its counter from its speeds: the next counter goes on from its value.
    bool afterSpeeds = false;
    int16_t shift = 0;
    int64_t lastTaken = INT64_MIN;
    int16_t lastCounter = 0;   // the card's counter at the last record taken
    // The last record taken whose counter moved (or that started the count), and its counter.
    int64_t movedTime = INT64_MIN;
    int16_t movedCounter = 0;
    counters::DamagedRun counterRun;
    // Where the counter stood before the last run of damaged values taken as the counter itself
    // moving (INT64_MIN once the counter moved on from that run): a run stuck at a value while
    // the vehicle stood reads so too, and the counter after a pause shows which it was.
    int64_t beforeRunTime = INT64_MIN;
    int16_t beforeRunCounter = 0;
    // A counter stuck across a pause the speeds filled in: where it stuck (INT64_MIN: none), its
    // value and the stored value then.
    int64_t stuckFrom = INT64_MIN;
    int16_t stuckCounter = 0, stuckStored = 0;
    CounterTrack track;
    // A jump was left to the speeds and the track from before it is kept: the records after it
    // may still catch up with it.
    bool afterJump = false;
    // The file's record before this one was taken: none lies between it and the last one taken.
    bool lastRecordTaken = false;
    // Steps over which the one-second channel misses seconds, in a row from the record at
    // gapFrom (INT64_MIN: none): the counter is judged across them all, against the speeds
    // recorded in them, so that a counter moving a count or two a step is seen as well.
    int64_t gapFrom = INT64_MIN;
    int16_t gapCounter = 0;
    SpeedRun gapSpeeds;
    bool gapMoved = false, gapTold = false;
    // The last record in the gap whose counter still stood where it did at gapFrom, and the
    // seconds the gap had recorded and held in holes up to it: the counter moved after it.
    int64_t gapStill = INT64_MIN;
    SpeedRun gapStillSpeeds;
    // What the counter owes when it is left to the speeds: the speeds it stood still over since
    // it last moved, up to the last record taken (a counter stuck over less than the judge
    // sees would lose them).
    const auto owedSpeeds = [&]() -> int64_t {
        if (movedTime == INT64_MIN || movedTime >= lastTaken || lastCounter != movedCounter)
            return 0;
        const SpeedRun run = SpeedsBetween(pages, movedTime, lastTaken);
        return run.Whole ? counters::OwedSpeeds(run.SpeedSum) : 0;
    };
    const ChartLayout layout = TenSecondLayout();
    const int64_t tripStart = WallSeconds(op.StartTime), tripEnd = WallSeconds(op.EndTime);
    // The last whole record of the files before (OneSecondChart.cpp).
    std::optional<QByteArray> recordBefore;
    int n = 0;
    try {
        const std::vector<ChartDayFile> dayFiles = ChartDayFiles(op, int(pages.size()) - 1, layout, [&](int k) {
            return FindCardFile(request.Folder, QStringLiteral("chart\\Data10_") + TwoDigits(k) + QStringLiteral(".dat"));
        });
        for (n = 1; n < int(pages.size()); ++n) {
            const QString rel = QStringLiteral("chart\\Data10_") + TwoDigits(n) + QStringLiteral(".dat");
            const tensecond::DayFile file =
                tensecond::OpenDayFile(request, pages, coverage, n, dayFiles[size_t(n)], rel, recordBefore);
            const QString& path = file.Path;
            ChartCoverage::File* noted = file.Noted;
            const QByteArray& bytes = file.Data;
            const qsizetype offset = file.Offset;
            SamplePage& page = pages.at(size_t(n));
            const int slotTotal = int(page.Distance.size()) - 1;
            if (slotTotal < 1 || page.Temp4.size() < 2)
                throw ReaderError(ReaderErr::Subscript, QStringLiteral("インデックスが有効範囲にありません。"));
            auto fill = [&](int slot, int16_t dist, const std::array<int32_t, 4>& temps) {
                page.Distance[size_t(slot)] = dist;
                page.Temp1[size_t(slot)] = int16_t(temps[0]);
                page.Temp2[size_t(slot)] = int16_t(temps[1]);
                page.Temp3[size_t(slot)] = int16_t(temps[2]);
                page.Temp4[size_t(slot)] = int16_t(temps[3]);
            };
            const int64_t pStart = WallSeconds(page.RecStart);
            const int64_t sound = PageSoundEnd(request, n);
            int64_t prev = pStart;
            int last = 0;
            int64_t lastOnPage = pStart - 1;
            bool firstOnPage = true;
            DamagedRecords damaged;
            if (bytes.size() - offset < 16)
                AddAlldataWarn(config, warnings, 4, n, 0, NoDate(), -1, -1);
            const auto* raw = reinterpret_cast<const uint8_t*>(bytes.constData()) + offset;
            const qsizetype count = (bytes.size() - offset) / 16;
            const PageSpan span(page);
            std::vector<int64_t> times;
            std::vector<uint8_t> onTimeline =
                JudgeFile(raw, count, 16, span, sound, lastTaken, 10, times, tripStart);
            if (FileDatedAside(page, raw, times, onTimeline, sound))
                std::fill(onTimeline.begin(), onTimeline.end(), uint8_t(0));
            for (qsizetype r = 0; r < count; ++r) {
                const uint8_t* p = raw + r * 16;
                const int64_t t = times[size_t(r)];
                const bool followsTaken = lastRecordTaken;
                lastRecordTaken = false;
                if (!TakeRecord(t, span, sound, onTimeline[size_t(r)], false, lastTime, damaged)) {
                    if (t != kNoTime && t > tripEnd && coverage && t < coverage->PastEndTenTime) {
                        coverage->PastEndTenTime = t;
                        coverage->PastEndCounter = uint16_t(LeI16(p));
                    }
                    if (t != kNoTime && (t < tripStart || t > tripEnd))
                        damaged.outsideTrip(t);
                    continue;
                }
                const std::array<int32_t, 4> temps{LeI16(p + 2), LeI16(p + 4), LeI16(p + 6), LeI16(p + 8)};
                // The counter counts from the trip's first record. Over seconds the record before
                // does not cover, or that the one-second channel did not record every one of (the
                // recorder off, a hole), or over a step the speeds cannot explain, it counts
                // nothing of its own: the distance there is the speeds', as after a file's end,
                // and the counter goes on from it.
                int16_t carried = ToInteger(op.Distance);
                bool rebase = afterSpeeds || lastTaken == INT64_MIN;
                // The step from the last record taken is this file's own: nothing skipped between,
                // no file before missing or ending while the one-second records went on.
                const bool ownStep = followsTaken && !rebase;
                // A step over seconds the one-second channel recorded every one of is judged
                // whatever its length (records missing or skipped as damaged between), for half an
                // hour at most: a counter stuck longer goes on by the speeds.
                constexpr int64_t kLongestJudged = 1800;
                const SpeedRun since = rebase || t <= lastTaken || t - lastTaken > kLongestJudged
                                           ? SpeedRun{0, false}
                                           : SpeedsBetween(pages, lastTaken, t);
                bool fromSpeeds = !rebase && t > lastTaken && !since.Whole;
                // Its first move after is judged from where it stuck: when the speeds since explain
                // it, the counter counts the stretch itself (the speeds' estimate of it is not
                // counted again), never back from what is stored. A stretch with a hole in it
                // stays the speeds': its catch-up holds what was driven in the hole, and no
                // distance is counted there.
                SpeedRun holedCatchUp;   // the stretch with a hole, up to the record before
                if (stuckFrom != INT64_MIN && !rebase && t > lastTaken && LeI16(p) != stuckCounter) {
                    const SpeedRun run = SpeedsBetween(pages, stuckFrom, t);
                    const int caught = uint16_t(LeI16(p) - stuckCounter);
                    if (caught <= CounterAllowance(run.SpeedSum + run.Unknown * kTopSpeed, t - stuckFrom) &&
                        !counters::CounterBehind(caught, run.SpeedSum)) {
                        // Seconds held as the recorder off between moving records were driven
                        // when the counter caught up with more than the recorded speeds drove
                        // (a stuck counter could not tell them): unknown, told, and the
                        // stretch left to the speeds.
                        if (int64_t(caught - 2) * 360 > run.SpeedSum && MovingPausesToUnknown(pages, stuckFrom, t) > 0) {
                            damaged.gap(t);
                            fromSpeeds = true;
                        } else if (run.Unknown == 0) {
                            const int16_t counted = int16_t(uint16_t(stuckStored) + uint16_t(caught));
                            if (int16_t(uint16_t(counted) - uint16_t(carried)) > 0)
                                carried = counted;
                            rebase = true;
                            fromSpeeds = false;
                        } else {
                            fromSpeeds = true;
                            holedCatchUp = SpeedsBetween(pages, stuckFrom, lastTaken);
                        }
                        counterRun.clear();
                    }
                    stuckFrom = INT64_MIN;
                }
                // A counter the speeds since the last record taken cannot explain (a spike, a
                // counter stuck while the vehicle moves) is damage of the record: skipped, and the
                // next sound value counts the distance over it. Damaged values that agree with one
                // another and move as the vehicle does are the counter itself moving: from then on
                // it is taken, the distance over the jump from the speeds.
                bool counterJudged = false;
                bool jumped = false;   // the counter taken as moving itself, the jump left to the speeds
                bool caughtUp = false;   // the speeds caught up with a counter ahead of them
                if (!rebase && !fromSpeeds) {
                    const int16_t raw = LeI16(p);
                    // Judged against what the speeds drove since the counter last moved: a
                    // counter stuck record after record, each step within its rounding, is stuck
                    // all the same, and the sound value after it is no jump.
                    SpeedRun judged = since;
                    int64_t judgedFrom = lastTaken;
                    int16_t judgedCounter = lastCounter;
                    if (movedTime != INT64_MIN && movedTime < lastTaken && t - movedTime <= kLongestJudged) {
                        const SpeedRun run = SpeedsBetween(pages, movedTime, t);
                        if (run.Whole) {
                            judged = run;
                            judgedFrom = movedTime;
                            judgedCounter = movedCounter;
                        }
                    }
                    const int moved = uint16_t(raw - judgedCounter);
                    const bool unexplained = moved > CounterAllowance(judged.SpeedSum, t - judgedFrom) ||
                                             counters::CounterBehind(moved, judged.SpeedSum);
                    // A counter still at the value the damaged records before it held, stood while
                    // the speeds since drove on, is that damage still: no catching up with the track.
                    const int64_t held = counterRun.heldSince(raw);
                    const bool stillStuck =
                        held != INT64_MIN && counters::CounterBehind(uint16_t(raw - lastCounter), since.SpeedSum);
                    // Over a step the vehicle stood throughout (every second recorded at 0), a
                    // sound counter moves only to catch up with what the speeds drove before it,
                    // and a count for its rounding: one that moves further runs ahead of the
                    // speeds (one-second records dated early left the vehicle standing where it
                    // drove on), however little it moves a step.
                    const bool movedStanding = since.Whole && since.SpeedSum == 0 && t > lastTaken &&
                                               int16_t(raw - lastCounter) > 0 &&
                                               int64_t(uint16_t(raw - lastCounter)) > track.behind() + 1;
                    if ((unexplained && (stillStuck || !track.onTrack(t, raw, since, t - lastTaken))) || movedStanding) {
                        const int64_t runFrom = counterRun.open() ? counterRun.lastTime() : lastTaken;
                        const int16_t runValue = int16_t(counterRun.lastValue());
                        const bool agrees = counterRun.open() && CounterStepExplained(pages, runFrom, t, runValue, raw);
                        if (!counterRun.add(t, raw, agrees, raw != runValue, SpeedsBetween(pages, runFrom, t).SpeedSum > 0)) {
                            damaged.counter(t);
                            continue;
                        }
                        fromSpeeds = true;
                        jumped = true;
                        beforeRunTime = judgedFrom;
                        beforeRunCounter = judgedCounter;
                    } else {
                        counterRun.clear();
                        counterJudged = true;
                        caughtUp = unexplained && track.caughtUp(raw, since);
                        // A record after a jump left to the speeds that lies on the track from
                        // before the jump: the jump was a run of records dated early (their
                        // counters ahead of their times), and the counter has caught up with it
                        // (not always at the first record after the run: the run's last records
                        // step as sound ones do, their counters still ahead).
                        // Counted from the track's start as it stands, what the jump moved counts.
                        // A run dated late instead held the counter behind: the speeds left over
                        // the jump drove what it then catches up with again, and the track's
                        // count is lower. Either way never below what is stored already.
                        if (afterJump && track.onTrack(t, raw, since, t - lastTaken)) {
                            const int16_t counted = track.counted(raw);
                            if (int16_t(uint16_t(counted) - (uint16_t(raw) - uint16_t(shift))) != 0) {
                                if (int16_t(uint16_t(counted) - uint16_t(carried)) > 0)
                                    carried = counted;
                                rebase = true;
                            }
                        }
                    }
                }
                // A counter that moved within what the speeds allow may still be this record's
                // damage (a low bit flipped while the vehicle crawls): when the next record steps
                // back to where the counter stood before, this one is skipped. No sound counter
                // ever steps back.
                if (counterJudged && !rebase && int16_t(LeI16(p) - lastCounter) > 0) {
                    int64_t at = 0;
                    const uint8_t* next = RecordAhead(raw, count, 16, times, onTimeline, span, sound, r, t, kLongestJudged, at);
                    if (next && int16_t(LeI16(next) - LeI16(p)) < 0) {
                        const SpeedRun across = SpeedsBetween(pages, lastTaken, at);
                        if (across.Whole && uint16_t(LeI16(next) - lastCounter) <= CounterAllowance(across.SpeedSum, at - lastTaken)) {
                            damaged.counter(t);
                            continue;
                        }
                    }
                }
                // Seconds the one-second channel misses over the step are the recorder off only
                // where the vehicle stood: a counter that moved across them more than the speeds
                // recorded beside them drove makes them unknown, told once.
                const SpeedRun over = rebase || t <= lastTaken ? SpeedRun{}
                                      : t - lastTaken > kLongestJudged ? SpeedsBetween(pages, lastTaken, t)
                                                                       : since;
                // A counter that leaves the run taken last for the value before it across a pause:
                // the run was the damage, the pause the recorder off, and nothing is counted over it.
                bool backFromRun = false;
                if (!over.Whole && !jumped && beforeRunTime != INT64_MIN && gapFrom == INT64_MIN && LeI16(p) != lastCounter) {
                    const SpeedRun across = SpeedsBetween(pages, beforeRunTime, t);
                    backFromRun = uint16_t(LeI16(p) - beforeRunCounter) <=
                                  CounterAllowance(across.SpeedSum + across.Unknown * kTopSpeed, across.Seconds + across.Unknown);
                }
                if (over.Whole || backFromRun) {
                    gapFrom = INT64_MIN;
                    rebase = rebase || backFromRun;
                } else {
                    const bool opens = gapFrom == INT64_MIN;
                    if (opens) {
                        gapFrom = lastTaken;
                        gapCounter = lastCounter;
                        // A counter stuck since its last move, or behind the speeds' track
                        // (records dated late), catches up across the pause with what it owes:
                        // that is no move of the vehicle in it. One stuck over a stretch with a
                        // hole owes what the hole may have driven too.
                        gapSpeeds = SpeedRun{};
                        gapSpeeds.SpeedSum = std::max({owedSpeeds(), track.behind() * 360, holedCatchUp.SpeedSum});
                        gapSpeeds.Unknown = holedCatchUp.Unknown;
                        gapMoved = gapTold = false;
                        gapStill = gapFrom;
                        gapStillSpeeds = SpeedRun{};
                    }
                    gapSpeeds.SpeedSum += over.SpeedSum;
                    gapSpeeds.Seconds += over.Seconds;
                    gapSpeeds.Unknown += over.Unknown;
                    // A counter behind where it stood (a low bit of this record, or of the one
                    // before, damaged) is no move: a sound counter never steps back.
                    const bool moved =
                        gapMoved || (int16_t(LeI16(p) - gapCounter) > 0 &&
                                     uint16_t(LeI16(p) - gapCounter) > AllowanceOver(gapSpeeds));
                    // A counter that moved across the pause may be this record's damage (a spike,
                    // a flipped bit): so when the next record's counter agrees with the one
                    // before the pause and not with this one, or when no record comes after it
                    // to say the counter moved (the trip's last): skipped, the pause stands.
                    if (moved && opens) {
                        int64_t at = 0;
                        const uint8_t* next = RecordAhead(raw, count, 16, times, onTimeline, span, sound, r, t, INT64_MAX, at);
                        bool disowned = !next && n + 1 == int(pages.size());
                        if (next) {
                            const SpeedRun after = SpeedsBetween(pages, t, at);
                            const int16_t nextCounter = LeI16(next);
                            disowned = after.Whole &&
                                       uint16_t(nextCounter - gapCounter) <=
                                           CounterAllowance(gapSpeeds.SpeedSum + gapSpeeds.Unknown * kTopSpeed + after.SpeedSum,
                                                            gapSpeeds.Seconds + gapSpeeds.Unknown + after.Seconds) &&
                                       uint16_t(nextCounter - LeI16(p)) > CounterAllowance(after.SpeedSum, after.Seconds);
                        }
                        if (disowned) {
                            gapFrom = INT64_MIN;
                            damaged.counter(t);
                            continue;
                        }
                    }
                    // After a step that moved, a step of a recorder that was on all along (its
                    // records as close as they are written) is unknown whole; a longer one, a
                    // pause of both channels, is judged by what the counter moved over it alone:
                    // a move the speeds over it explain (records dated into it) makes none of
                    // its seconds unknown, whatever lies on either side of its pauses.
                    // The first move is sought after the last record in the gap whose counter had
                    // not moved: up to it the vehicle stood, however the records lie in the pause
                    // (a run dated early into it). What the counter owed, and the speeds it stood
                    // over, it still owes.
                    int64_t made = 0;
                    if (moved && !gapMoved) {
                        SpeedRun sinceStill = gapSpeeds;
                        sinceStill.Seconds -= gapStillSpeeds.Seconds;
                        sinceStill.Unknown -= gapStillSpeeds.Unknown;
                        made = UnknownWhereMoved(pages, gapStill, t, uint16_t(LeI16(p) - gapCounter), sinceStill);
                    } else if (moved && t - lastTaken <= kTenSecondCovered) {
                        made = RecorderOffToUnknown(pages, lastTaken, t);
                    } else if (moved && uint16_t(LeI16(p) - lastCounter) > AllowanceOver(over)) {
                        made = UnknownWhereMoved(pages, lastTaken, t, uint16_t(LeI16(p) - lastCounter), over);
                    }
                    if (made > 0 && !gapTold) {
                        damaged.gap(t);
                        gapTold = true;
                    }
                    gapMoved = moved;
                    if (!moved && LeI16(p) == gapCounter) {
                        gapStill = t;
                        gapStillSpeeds = gapSpeeds;
                    }
                }
                // A step longer than the recorder writes its records: where the counter stood
                // across it, the seconds the one-second channel left unknown are the recorder off.
                if (ownStep && !jumped && t - lastTaken > kTenSecondCovered)
                    RecorderOffBetweenRecords(pages, lastTaken, t, uint16_t(LeI16(p) - lastCounter));
                const int64_t owed = fromSpeeds ? owedSpeeds() : 0;
                if (fromSpeeds && stuckFrom == INT64_MIN && movedTime != INT64_MIN && LeI16(p) == lastCounter &&
                    lastCounter == movedCounter && (counterRun.open() || owed > 0)) {
                    stuckFrom = movedTime;
                    stuckCounter = movedCounter;
                    stuckStored = ToInteger(op.Distance);
                }
                if (!jumped && LeI16(p) != lastCounter)
                    beforeRunTime = INT64_MIN;
                if (rebase || fromSpeeds || caughtUp || LeI16(p) != lastCounter) {
                    movedTime = t;
                    movedCounter = LeI16(p);
                }
                // A jump left to the speeds keeps the track: the records after may catch up with it.
                const bool restartTrack = rebase || (fromSpeeds && !jumped);
                lastCounter = LeI16(p);
                NoteRecord(noted, t, LeI16(p));
                const int from = firstOnPage ? 1 : last + 1;
                const int end = int((t - pStart) / 10) + 1;
                if (fromSpeeds) {
                    rebase = true;
                    // The distance at the last record taken may lie off the speeds' track by more
                    // than its rounding: behind it (the file's records dated late), it owes what
                    // they drove and it has not counted yet, as a counter stuck owes what it stood
                    // over; ahead of it (one-second records dated late), what they drive after it,
                    // up to that, the counter has counted already.
                    int64_t reached = lastTaken,
                            speedSum = std::max(owed, track.storedBehind() * 360) - track.ahead() * 360;
                    for (int s = from; s < end; ++s) {
                        const int64_t upTo = std::min(pStart + int64_t(s) * 10 - 1, t);
                        speedSum += SpeedsBetween(pages, reached, upTo).SpeedSum;
                        reached = std::max(reached, upTo);
                        fill(s, int16_t(uint16_t(carried) + uint16_t(std::max<int64_t>(speedSum, 0) / 360 % 65536)), temps);
                    }
                    speedSum += SpeedsBetween(pages, reached, t).SpeedSum;
                    carried = int16_t(uint16_t(carried) + uint16_t(std::max<int64_t>(speedSum, 0) / 360 % 65536));
                    last = std::max(last, end - 1);
                }
                lastTaken = std::max(lastTaken, t);
                lastOnPage = std::max(lastOnPage, t);
                const int16_t dist = StoredCounter(LeI16(p), carried, rebase, shift);
                track.take(t, LeI16(p), dist, since, restartTrack, jumped);
                afterJump = jumped || (afterJump && !restartTrack && since.Whole);
                afterSpeeds = false;
                op.Distance = dist;
                const int64_t gap = std::max<int64_t>(t - prev, 0);
                if (!warned && gap / 60 > breakTime) {
                    AddAlldataWarn(config, warnings, 5, n, float(gap / 60), NoDate(), -1, -1);
                    warned = true;
                }
                // The page's first record reaches back to the page's first slot; a later one to
                // the slot after the record before, which keeps its own.
                for (int s = std::max(from, last + 1); s < end; ++s)
                    fill(s, dist, temps);
                fill(end, dist, temps);
                firstOnPage = false;
                request.LastTemps = temps;
                prev = t;
                last = end;
                lastRecordTaken = true;
            }
            if (!path.isEmpty())
                damaged.tell(request, QStringLiteral("ReadChartData10"), path);
            const int64_t tailMinutes = MinuteBoundaries(FromWallSeconds(lastTime), page.RecEnd);
            if (!warned && count > 0 && tailMinutes > breakTime) {
                AddAlldataWarn(config, warnings, 5, n, float(tailMinutes), NoDate(), -1, -1);
                warned = true;
            }
            // A file missing, empty or ending while the one-second records go on leaves the rest
            // of the page to the speeds: the counter goes on by what they drive, so the day's
            // distance agrees with its driving (a flat counter would give 0 km of driving).
            const int lastRecorded = LastRecordedSecond(page);
            const int16_t base = ToInteger(op.Distance);
            if (lastRecorded > 0 && (last == 0 || pStart + lastRecorded - 1 > lastOnPage + kTenSecondCovered)) {
                const int seconds = page.seconds();
                // km/h over seconds; 360 of them make 0.1 km. From the second after the last
                // record: its counter holds what was driven up to it, or owes what it stood over,
                // or holds some of what the speeds drive after it already (the file's records
                // dated early).
                int64_t speedSum = last == 0 ? 0 : owedSpeeds() - track.ahead() * 360;
                int i = last == 0 ? 1 : int(lastOnPage - pStart) + 2;
                int16_t dist = base;
                for (int s = last + 1; s <= slotTotal; ++s) {
                    for (; i <= seconds && (i - 1) / 10 + 1 <= s; ++i)
                        speedSum += page.Speed[size_t(i)];
                    dist = int16_t(uint16_t(base) + uint16_t(std::max<int64_t>(speedSum, 0) / 360 % 65536));
                    fill(s, dist, request.LastTemps);
                }
                op.Distance = dist;
                afterSpeeds = true;
            } else {
                // The trip's last counter, stuck since its last move while the speeds drove a count
                // or more, has nothing after it to judge it: it ends on what it owes.
                const int64_t owed = n + 1 == int(pages.size()) && last > 0 ? owedSpeeds() / 360 : 0;
                const int16_t end = int16_t(uint16_t(base) + uint16_t(owed % 65536));
                for (int s = last + 1; s <= slotTotal; ++s)
                    fill(s, end, request.LastTemps);
                if (owed > 0 && last == slotTotal)
                    page.Distance[size_t(last)] = end;
                op.Distance = end;
            }
        }
        return true;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadChartData10"), e);
    }
    if (message.isEmpty())
        message = QStringLiteral("data10_") + TwoDigits(n) + QStringLiteral(".datファイルに異常があります");
    return false;
}

