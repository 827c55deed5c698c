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

// The first and the last second of the page that hold a one-second record (0: none).
int FirstRecordedSecond(const SamplePage& page)
{
    for (int i = 1; i < int(page.Coverage.size()); ++i)
        if (HasRecord(page, i))
            return i;
    return 0;
}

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

namespace {
using namespace tensecond;

// The reading of a trip's 10-second files, day by day: what each record taken hands on to the
// next (the counter's judgement, the pauses it moved across, the distance carried).
class TenSecondReading {
public:
    TenSecondReading(ReadRequest& request, const ServerConfig& config, SamplePages& pages, AlldataWarnItems& warnings,
                     ChartCoverage* coverage)
        : request_(request), config_(config), pages_(pages), warnings_(warnings), coverage_(coverage),
          op_(request.Ops[0]), breakTime_(config.BreakTime), warned_(breakTime_ < 0),
          tripStart_(WallSeconds(op_.StartTime)), tripEnd_(WallSeconds(op_.EndTime))
    {
    }

    // Reads page n's file into its slots.
    void readDay(int n, const ChartDayFile& dayFile, std::optional<QByteArray>& recordBefore);

private:
    // One record taken, as the steps judge it.
    struct Step {
        int64_t T = 0;
        int16_t Counter = 0;   // the card's distance counter
        std::array<int32_t, 4> Temps{};
        int16_t Carried = 0;   // the distance the counter counts on from
        bool Rebase = false;   // the stored counter is taken again from Carried
        bool OwnStep = false;
        SpeedRun Since;        // the speeds from the last record taken, when judged
        bool FromSpeeds = false;   // the distance over the step is the speeds'
        bool Standing = false;     // the vehicle stood over the whole step (every second recorded at 0)
        SpeedRun HoledCatchUp;     // a stuck counter's stretch with a hole, up to the record before
        bool Jumped = false;     // the counter taken as moving itself, the jump left to the speeds
        bool CaughtUp = false;   // the speeds caught up with a counter ahead of them
        SpeedRun Over;           // the speeds over the step, judged for a pause
        // The page before's tail left to the speeds, the counter's step across it from the last
        // record taken (its counter `CounterBefore`) sound.
        bool AcrossMidnight = false;
        int16_t CounterBefore = 0;
        int64_t Owed = 0;
        bool RestartTrack = false;
    };

    void readRecord(Day& day, qsizetype r);
    void passOver(const uint8_t* p, qsizetype r, int64_t t, Day& day);
    Step beginStep(const Day& day, const uint8_t* p, int64_t t, bool followsTaken) const;
    bool continuesAcrossMidnight(const Day& day, int64_t t, int16_t counter, bool followsTaken) const;
    int16_t spreadAcrossMidnight(Day& day, int end, const Step& s);
    void judgeStuckCatchUp(Day& day, Step& s);
    bool judgeCounter(const Day& day, qsizetype r, Step& s);
    void catchUpAfterJump(Step& s) const;
    bool judgeAcrossPause(Day& day, qsizetype r, Step& s);
    bool judgeGapStep(Day& day, qsizetype r, Step& s);
    void noteMoves(Step& s);
    void placeRecord(Day& day, Step& s);
    void spreadOverLost(Day& day, int end, int64_t takenBefore, int64_t t, int16_t dist);
    void finishDay(Day& day);
    int64_t owedSpeeds() const;

    ReadRequest& request_;
    const ServerConfig& config_;
    SamplePages& pages_;
    AlldataWarnItems& warnings_;
    ChartCoverage* coverage_;
    OperationDay& op_;
    const int breakTime_;
    bool warned_;
    const int64_t tripStart_, tripEnd_;
    int64_t lastTime_ = WallSeconds(ZeroDate());
    // The page before took its counter from its speeds: the next counter goes on from its value.
    bool afterSpeeds_ = false;
    // The page whose slots after its last record taken were left to the speeds (0: none), that
    // record's slot and the distance stored for it.
    int tailPage_ = 0, tailSlot_ = 0;
    int16_t tailStored_ = 0;
    int16_t shift_ = 0;
    int64_t lastTaken_ = INT64_MIN;
    int16_t lastCounter_ = 0;   // the card's counter at the last record taken
    // The last record taken whose counter moved (or that started the count), and its counter.
    int64_t movedTime_ = INT64_MIN;
    int16_t movedCounter_ = 0;
    counters::DamagedRun counterRun_;
    // Where the counter stood before the last run of damaged values taken as the counter itself
    // moving (INT64_MIN once the counter moved on from that run): a run stuck at a value while
    // the vehicle stood reads so too, and the counter after a pause shows which it was.
    int64_t beforeRunTime_ = INT64_MIN;
    int16_t beforeRunCounter_ = 0;
    // A counter stuck across a pause the speeds filled in: where it stuck (INT64_MIN: none), its
    // value and the stored value then.
    int64_t stuckFrom_ = INT64_MIN;
    int16_t stuckCounter_ = 0, stuckStored_ = 0;
    CounterTrack track_;
    // The counter at the record a stand began with (the last record taken over a step the
    // vehicle did not stand throughout), and the counts it may move over the stand: what it
    // lay behind the speeds there, and a count for its rounding.
    int16_t standCounter_ = 0;
    int64_t standAllowance_ = 1;
    // A jump was left to the speeds and the track from before it is kept: the records after it
    // may still catch up with it.
    bool afterJump_ = false;
    // The file's record before this one was taken: none lies between it and the last one taken.
    bool lastRecordTaken_ = false;
    // Steps over which the one-second channel misses seconds, in a row from the record at
    // gapFrom (INT64_MIN: none): the counter is judged across them all, against the speeds
    // recorded in them, so that a counter moving a count or two a step is seen as well.
    int64_t gapFrom_ = INT64_MIN;
    int16_t gapCounter_ = 0;
    SpeedRun gapSpeeds_;
    bool gapMoved_ = false, gapTold_ = false;
    // The last record in the gap whose counter still stood where it did at gapFrom, and the
    // seconds the gap had recorded and held in holes up to it: the counter moved after it.
    int64_t gapStill_ = INT64_MIN;
    SpeedRun gapStillSpeeds_;
    // The counter of the records skipped as disowning a move across the pause since the last
    // record taken (INT_MIN: none).
    int disowned_ = INT_MIN;
};

// What the counter owes when it is left to the speeds: the speeds it stood still over since it
// last moved, up to the last record taken (a counter stuck over less than the judge sees would
// lose them).
int64_t TenSecondReading::owedSpeeds() const
{
    if (movedTime_ == INT64_MIN || movedTime_ >= lastTaken_ || lastCounter_ != movedCounter_)
        return 0;
    const SpeedRun run = SpeedsBetween(pages_, movedTime_, lastTaken_);
    return run.Whole ? counters::OwedSpeeds(run.SpeedSum) : 0;
}

void TenSecondReading::readDay(int n, const ChartDayFile& dayFile, std::optional<QByteArray>& recordBefore)
{
    const QString relative = QStringLiteral("chart\\Data10_") + TwoDigits(n) + QStringLiteral(".dat");
    DayFile file = OpenDayFile(request_, pages_, coverage_, n, dayFile, relative, recordBefore);
    Day day(n, pages_.at(size_t(n)), std::move(file), request_);
    if (day.File.Data.size() - day.File.Offset < 16)
        AddAlldataWarn(config_, warnings_, 4, n, 0, NoDate(), -1, -1);
    day.OnTimeline = JudgeFile(day.Raw, day.Count, 16, day.Span, day.Sound, lastTaken_, 10, day.Times, tripStart_);
    day.Dated = FindDatedRecords(day.Times);
    if (FileDatedAside(day.Page, day.Raw, day.Times, day.OnTimeline, day.Sound)) {
        std::fill(day.OnTimeline.begin(), day.OnTimeline.end(), uint8_t(0));
    } else {
        // A block dated aside goes off the timeline whole; the sound records it overlapped come back.
        const std::vector<uint8_t> aside = BlocksDatedAside(day.Page, day.Raw, day.Times, day.Sound);
        if (std::find(aside.begin(), aside.end(), uint8_t(1)) != aside.end())
            day.OnTimeline = JudgeFile(day.Raw, day.Count, 16, day.Span, day.Sound, lastTaken_, 10, day.Times,
                                       tripStart_, &aside);
    }
    // So do short runs kept amid records out of order whose counters stray at their edges.
    RunsAmidOutOfOrder(day.Page, day.Raw, day.Times, day.Sound, day.OnTimeline);
    for (qsizetype r = 0; r < day.Count; ++r)
        readRecord(day, r);
    finishDay(day);
}

// Judges the record r and, when it is sound, places it: each step may find it damaged.
void TenSecondReading::readRecord(Day& day, qsizetype r)
{
    const uint8_t* p = day.Raw + r * 16;
    const int64_t t = day.Times[size_t(r)];
    const bool followsTaken = lastRecordTaken_;
    lastRecordTaken_ = false;
    if (!TakeRecord(t, day.Span, day.Sound, day.OnTimeline[size_t(r)], false, lastTime_, day.Damaged)) {
        passOver(p, r, t, day);
        return;
    }
    Step s = beginStep(day, p, t, followsTaken);
    judgeStuckCatchUp(day, s);
    if (!judgeCounter(day, r, s)) {
        day.Damaged.counter(t);
        return;
    }
    if (!judgeAcrossPause(day, r, s)) {
        day.Damaged.counter(t);
        return;
    }
    // A step longer than the recorder writes its records: where the counter stood across it,
    // the seconds the one-second channel left unknown are the recorder off.
    if (s.OwnStep && !s.Jumped && t - lastTaken_ > kTenSecondCovered)
        RecorderOffBetweenRecords(pages_, lastTaken_, t, uint16_t(s.Counter - lastCounter_));
    s.Owed = s.FromSpeeds ? owedSpeeds() : 0;
    noteMoves(s);
    placeRecord(day, s);
}

// A record not taken: one past the trip's end notes the earliest such counter; one outside the
// trip is told, and so is one whose time names no second amid the file's dated records.
void TenSecondReading::passOver(const uint8_t* p, qsizetype r, int64_t t, Day& day)
{
    // A time that names no second (a bit flipped past 59) is the record's damage where dated
    // records lie on both sides of it in the file: it held one of the slots between them, which
    // the next record taken fills as over any record skipped. Bytes before the file's first dated
    // record or after its last are stray, not records.
    if (t == kNoTime && lastTaken_ != INT64_MIN && day.Dated.amid(r))
        day.Damaged.noTime(lastTime_, false);
    if (t != kNoTime && t > tripEnd_ && coverage_ && t < coverage_->PastEndTenTime) {
        coverage_->PastEndTenTime = t;
        coverage_->PastEndCounter = uint16_t(LeI16(p));
    }
    if (t != kNoTime && (t < tripStart_ || t > tripEnd_))
        day.Damaged.outsideTrip(t);
}

// The counter counts from the trip's first record. Over seconds the record before does not
// cover, or that the one-second channel did not record every one of (the recorder off, a hole),
// or over a step the speeds cannot explain, it counts nothing of its own: the distance there is
// the speeds', as after a file's end, and the counter goes on from it.
TenSecondReading::Step TenSecondReading::beginStep(const Day& day, const uint8_t* p, int64_t t, bool followsTaken) const
{
    Step s;
    s.T = t;
    s.Counter = LeI16(p);
    s.Temps = {LeI16(p + 2), LeI16(p + 4), LeI16(p + 6), LeI16(p + 8)};
    s.Carried = ToInteger(op_.Distance);
    s.Rebase = afterSpeeds_ || lastTaken_ == INT64_MIN;
    // The step from the last record taken is this file's own: nothing skipped between, no file
    // before missing or ending while the one-second records went on.
    s.OwnStep = followsTaken && !s.Rebase;
    // A step over seconds the one-second channel recorded every one of is judged whatever its
    // length (records missing or skipped as damaged between), up to kLongestJudged.
    s.Since = s.Rebase || t <= lastTaken_ || t - lastTaken_ > kLongestJudged ? SpeedRun{0, false}
                                                                             : SpeedsBetween(pages_, lastTaken_, t);
    s.FromSpeeds = !s.Rebase && t > lastTaken_ && !s.Since.Whole;
    s.Standing = s.Since.Whole && s.Since.SpeedSum == 0 && t > lastTaken_;
    s.AcrossMidnight = continuesAcrossMidnight(day, t, s.Counter, followsTaken);
    s.CounterBefore = lastCounter_;
    return s;
}

// A day's file whose last records were lost while the one-second records went on to midnight
// left the page's slots after its last record to the speeds, as a file that ends. The next day's
// first record, following that record in the files, whose counter's step from it the speeds over
// every second between explain, holds the distance across midnight as within a day.
bool TenSecondReading::continuesAcrossMidnight(const Day& day, int64_t t, int16_t counter, bool followsTaken) const
{
    if (!afterSpeeds_ || tailPage_ < 1 || tailPage_ != day.N - 1 || !day.FirstOnPage || !followsTaken ||
        t <= lastTaken_ || t - lastTaken_ > kLongestJudged || counterRun_.open() || stuckFrom_ != INT64_MIN)
        return false;
    const SpeedRun run = SpeedsBetween(pages_, lastTaken_, t);
    const int moved = uint16_t(counter - lastCounter_);
    return run.Whole && moved <= CounterAllowance(run.SpeedSum, t - lastTaken_) &&
           !counters::CounterBehind(moved, run.SpeedSum);
}

// The counter's step across midnight spread over the page before's slots after its last record
// and this page's up to the record's (`end`), as the speeds drove it, in place of the speeds'
// own count there; the distance carried to the record.
int16_t TenSecondReading::spreadAcrossMidnight(Day& day, int end, const Step& s)
{
    const int64_t t = s.T;
    SamplePage& before = pages_[size_t(tailPage_)];
    const int64_t beforeStart = WallSeconds(before.RecStart), beforeEnd = beforeStart + before.seconds() - 1;
    const uint16_t start = uint16_t(tailStored_);
    const int64_t rise = uint16_t(s.Counter - s.CounterBefore);
    const int64_t total = SpeedsBetween(pages_, lastTaken_, t).SpeedSum;
    // The slots come in time order: the speeds' sum runs on from the slot before.
    int64_t reached = lastTaken_, speedSum = 0;
    const auto at = [&](int64_t upTo) {
        upTo = std::min(upTo, t);
        if (upTo > reached) {
            speedSum += SpeedsBetween(pages_, reached, upTo).SpeedSum;
            reached = upTo;
        }
        const int64_t driven = total == 0 ? 0 : rise * speedSum / total;
        return int16_t(uint16_t(start + uint16_t(driven)));
    };
    for (int slot = tailSlot_ + 1; slot < int(before.Distance.size()); ++slot)
        before.Distance[size_t(slot)] = at(std::min(beforeStart + int64_t(slot) * 10 - 1, beforeEnd));
    for (int slot = 1; slot < end; ++slot)
        day.fill(slot, at(day.PStart + int64_t(slot) * 10 - 1), s.Temps);
    day.Last = std::max(day.Last, end - 1);
    return int16_t(uint16_t(start + uint16_t(rise)));
}

// A counter stuck across a pause: its first move after is judged from where it stuck. When the
// speeds since explain it, the counter counts the stretch itself (the speeds' estimate of it is
// not counted again), never back from what is stored. A stretch with a hole in it stays the
// speeds': its catch-up holds what was driven in the hole, and no distance is counted there.
void TenSecondReading::judgeStuckCatchUp(Day& day, Step& s)
{
    const int64_t t = s.T;
    if (stuckFrom_ == INT64_MIN || s.Rebase || t <= lastTaken_ || s.Counter == stuckCounter_)
        return;
    const SpeedRun run = SpeedsBetween(pages_, stuckFrom_, t);
    const int caught = uint16_t(s.Counter - stuckCounter_);
    if (caught <= CounterAllowance(run.SpeedSum + run.Unknown * kTopSpeed, t - stuckFrom_) &&
        !counters::CounterBehind(caught, run.SpeedSum)) {
        // Seconds held as the recorder off between moving records were driven when the counter
        // caught up with more than the recorded speeds drove (a stuck counter could not tell
        // them): unknown, told, and the stretch left to the speeds.
        if (int64_t(caught - 2) * 360 > run.SpeedSum && MovingPausesToUnknown(pages_, stuckFrom_, t) > 0) {
            day.Damaged.gap(t);
            s.FromSpeeds = true;
        } else if (run.Unknown == 0) {
            const int16_t counted = int16_t(uint16_t(stuckStored_) + uint16_t(caught));
            if (int16_t(uint16_t(counted) - uint16_t(s.Carried)) > 0)
                s.Carried = counted;
            s.Rebase = true;
            s.FromSpeeds = false;
        } else {
            s.FromSpeeds = true;
            s.HoledCatchUp = SpeedsBetween(pages_, stuckFrom_, lastTaken_);
        }
        counterRun_.clear();
    }
    stuckFrom_ = INT64_MIN;
}

// A counter the speeds since the last record taken cannot explain (a spike, a counter stuck
// while the vehicle moves), or that the record after it disowns, is damage of the record:
// skipped (false), and the next sound value counts the distance over it. Damaged values that
// agree with one another and move as the vehicle does are the counter itself moving: from then
// on it is taken, the distance over the jump from the speeds.
bool TenSecondReading::judgeCounter(const Day& day, qsizetype r, Step& s)
{
    if (s.Rebase)
        return true;
    // A step the speeds cannot judge is left to them, but a counter still at the value the
    // damaged records before it held while the vehicle drove is that damage still: taken afresh,
    // it would stand on under the drive, and the sound counter after it would read as a jump.
    if (s.FromSpeeds) {
        const int64_t held = counterRun_.heldSince(s.Counter);
        return held == INT64_MIN || !counters::CounterBehind(0, SpeedsBetween(pages_, held, s.T).SpeedSum);
    }
    const int64_t t = s.T;
    const int16_t raw = s.Counter;
    // Judged against what the speeds drove since the counter last moved: a counter stuck record
    // after record, each step within its rounding, is stuck all the same, and the sound value
    // after it is no jump.
    SpeedRun judged = s.Since;
    int64_t judgedFrom = lastTaken_;
    int16_t judgedCounter = lastCounter_;
    if (movedTime_ != INT64_MIN && movedTime_ < lastTaken_ && t - movedTime_ <= kLongestJudged) {
        const SpeedRun run = SpeedsBetween(pages_, movedTime_, t);
        if (run.Whole) {
            judged = run;
            judgedFrom = movedTime_;
            judgedCounter = movedCounter_;
        }
    }
    const int moved = uint16_t(raw - judgedCounter);
    const bool unexplained = moved > CounterAllowance(judged.SpeedSum, t - judgedFrom) ||
                             counters::CounterBehind(moved, judged.SpeedSum);
    // A counter still at the value the damaged records before it held, stood while the speeds
    // since drove on, is that damage still: no catching up with the track.
    const int64_t held = counterRun_.heldSince(raw);
    const bool stillStuck =
        held != INT64_MIN && counters::CounterBehind(uint16_t(raw - lastCounter_), s.Since.SpeedSum);
    // A counter at its limit that the damaged records before it held already did not count its
    // way there (a counter passes its limit in one record): that damage still, however well the
    // speeds since the last sound value explain the step (stuck ahead of the vehicle, the limit
    // comes within their slack once it has driven far enough).
    const bool heldAtLimit = held != INT64_MIN && counters::CounterAtLimit(raw);
    // Over a step the vehicle stood throughout (every second recorded at 0), a sound counter
    // moves only to catch up with what the speeds drove before it, and a count for its rounding:
    // one that moves further runs ahead of the speeds (one-second records dated early left the
    // vehicle standing where it drove on), however little it moves a step. Both are due once
    // over the whole stand, counted from the record it began with: a counter that creeps on a
    // count a record while the vehicle stands (the records of a drive dated onto the stand)
    // moves no vehicle.
    const bool movedStanding = s.Standing && int16_t(raw - lastCounter_) > 0 &&
                               int64_t(uint16_t(raw - standCounter_)) > standAllowance_;
    if ((unexplained && (stillStuck || !track_.onTrack(t, raw, s.Since, t - lastTaken_))) || movedStanding ||
        heldAtLimit) {
        const int64_t runFrom = counterRun_.open() ? counterRun_.lastTime() : lastTaken_;
        const int16_t runValue = int16_t(counterRun_.lastValue());
        const bool agrees = counterRun_.open() && CounterStepExplained(pages_, runFrom, t, runValue, raw);
        if (!counterRun_.add(t, raw, agrees, raw != runValue, SpeedsBetween(pages_, runFrom, t).SpeedSum > 0))
            return false;
        s.FromSpeeds = true;
        s.Jumped = true;
        beforeRunTime_ = judgedFrom;
        beforeRunCounter_ = judgedCounter;
        return true;
    }
    counterRun_.clear();
    s.CaughtUp = unexplained && track_.caughtUp(raw, s.Since);
    catchUpAfterJump(s);
    // Within what the speeds allow, it may still be this record's damage, by the record after.
    return s.Rebase || !SteppedBackAfter(pages_, day, r, t, raw, lastTaken_, lastCounter_);
}

// A record after a jump left to the speeds that lies on the track from before the jump: the
// jump was a run of records dated early (their counters ahead of their times), and the counter
// has caught up with it (not always at the first record after the run: the run's last records
// step as sound ones do, their counters still ahead). Counted from the track's start as it
// stands, what the jump moved counts. A run dated late instead held the counter behind: the
// speeds left over the jump drove what it then catches up with again, and the track's count is
// lower. Either way never below what is stored already.
void TenSecondReading::catchUpAfterJump(Step& s) const
{
    if (!afterJump_ || !track_.onTrack(s.T, s.Counter, s.Since, s.T - lastTaken_))
        return;
    // Over a stand, a counter further on than its allowance from where the stand began moved no
    // vehicle (its moves were left to the speeds): the track catches up with none of them.
    if (s.Standing && int64_t(uint16_t(s.Counter - standCounter_)) > standAllowance_)
        return;
    const int16_t counted = track_.counted(s.Counter);
    if (int16_t(uint16_t(counted) - (uint16_t(s.Counter) - uint16_t(shift_))) != 0) {
        if (int16_t(uint16_t(counted) - uint16_t(s.Carried)) > 0)
            s.Carried = counted;
        s.Rebase = true;
    }
}

// Seconds the one-second channel misses over the step are the recorder off only where the
// vehicle stood: a counter that moved across them more than the speeds recorded beside them
// drove makes them unknown, told once. False: the record is skipped as damaged.
bool TenSecondReading::judgeAcrossPause(Day& day, qsizetype r, Step& s)
{
    const int64_t t = s.T;
    s.Over = s.Rebase || t <= lastTaken_             ? SpeedRun{}
             : t - lastTaken_ > kLongestJudged ? SpeedsBetween(pages_, lastTaken_, t)
                                               : s.Since;
    // A counter that leaves the run taken last for the value before it across a pause: the run
    // was the damage, the pause the recorder off, and nothing is counted over it.
    bool backFromRun = false;
    if (!s.Over.Whole && !s.Jumped && beforeRunTime_ != INT64_MIN && gapFrom_ == INT64_MIN &&
        s.Counter != lastCounter_) {
        const SpeedRun across = SpeedsBetween(pages_, beforeRunTime_, t);
        backFromRun = uint16_t(s.Counter - beforeRunCounter_) <=
                      CounterAllowance(across.SpeedSum + across.Unknown * kTopSpeed, across.Seconds + across.Unknown);
    }
    if (s.Over.Whole || backFromRun) {
        gapFrom_ = INT64_MIN;
        s.Rebase = s.Rebase || backFromRun;
        return true;
    }
    return judgeGapStep(day, r, s);
}

// A step over seconds the one-second channel misses, judged with the steps of the gap before it.
bool TenSecondReading::judgeGapStep(Day& day, qsizetype r, Step& s)
{
    const int64_t t = s.T;
    const bool opens = gapFrom_ == INT64_MIN;
    if (opens) {
        gapFrom_ = lastTaken_;
        gapCounter_ = lastCounter_;
        // A counter stuck since its last move, or behind the speeds' track (records dated late),
        // catches up across the pause with what it owes: that is no move of the vehicle in it.
        // One stuck over a stretch with a hole owes what the hole may have driven too.
        gapSpeeds_ = SpeedRun{};
        gapSpeeds_.SpeedSum = std::max({owedSpeeds(), track_.behind() * 360, s.HoledCatchUp.SpeedSum});
        gapSpeeds_.Unknown = s.HoledCatchUp.Unknown;
        gapMoved_ = gapTold_ = false;
        gapStill_ = gapFrom_;
        gapStillSpeeds_ = SpeedRun{};
    }
    gapSpeeds_.SpeedSum += s.Over.SpeedSum;
    gapSpeeds_.Seconds += s.Over.Seconds;
    gapSpeeds_.Unknown += s.Over.Unknown;
    // A counter further on than the top speed drives over the whole gap moved by no drive: one
    // side of it or the other is damaged (a counter stuck at its limit, a spike). The pause
    // stands, and the counter is taken afresh from this record, as after a run left to the
    // speeds: the records after it tell whether it is sound.
    if (!gapMoved_ && int16_t(s.Counter - gapCounter_) > 0 &&
        uint16_t(s.Counter - gapCounter_) > CounterAllowance((t - gapFrom_) * kTopSpeed, t - gapFrom_)) {
        day.Damaged.counter(t);
        gapFrom_ = INT64_MIN;
        s.Rebase = true;
        return true;
    }
    // A counter behind where it stood (a low bit of this record, or of the one before, damaged)
    // is no move: a sound counter never steps back.
    const bool moved = gapMoved_ || (int16_t(s.Counter - gapCounter_) > 0 &&
                                     uint16_t(s.Counter - gapCounter_) > AllowanceOver(gapSpeeds_));
    // A counter that moved across the pause may be this record's damage: skipped, the pause
    // stands. So is one still at the value of the record skipped so before it (a counter stuck
    // to the day's last record, which no record after it disowns). The first move may come after
    // records in the gap that found the counter standing (a short stretch of the recorder on
    // between two pauses): up to them the vehicle stood, and the move is judged the same way.
    if (moved && !gapMoved_ &&
        (int(s.Counter) == disowned_ ||
         PauseMoveDisowned(pages_, day, r, t, s.Counter, gapCounter_, gapSpeeds_, day.N + 1 == int(pages_.size())))) {
        disowned_ = s.Counter;
        gapFrom_ = INT64_MIN;
        return false;
    }
    // After a step that moved, a step of a recorder that was on all along (its records as close
    // as they are written) is unknown whole; a longer one, a pause of both channels, is judged by
    // what the counter moved over it alone: a move the speeds over it explain (records dated into
    // it) makes none of its seconds unknown, whatever lies on either side of its pauses.
    // The first move is sought after the last record in the gap whose counter had not moved: up
    // to it the vehicle stood, however the records lie in the pause (a run dated early into it).
    // What the counter owed, and the speeds it stood over, it still owes.
    int64_t made = 0;
    if (moved && !gapMoved_) {
        SpeedRun sinceStill = gapSpeeds_;
        sinceStill.Seconds -= gapStillSpeeds_.Seconds;
        sinceStill.Unknown -= gapStillSpeeds_.Unknown;
        made = UnknownWhereMoved(pages_, gapStill_, t, uint16_t(s.Counter - gapCounter_), sinceStill);
    } else if (moved && t - lastTaken_ <= kTenSecondCovered) {
        made = RecorderOffToUnknown(pages_, lastTaken_, t);
    } else if (moved && uint16_t(s.Counter - lastCounter_) > AllowanceOver(s.Over)) {
        made = UnknownWhereMoved(pages_, lastTaken_, t, uint16_t(s.Counter - lastCounter_), s.Over);
    }
    if (made > 0 && !gapTold_) {
        day.Damaged.gap(t);
        gapTold_ = true;
    }
    gapMoved_ = moved;
    if (!moved && s.Counter == gapCounter_) {
        gapStill_ = t;
        gapStillSpeeds_ = gapSpeeds_;
    }
    return true;
}

// What the record taken says of the counter's moves for the records after it: where it stuck,
// where it last moved, and where it now stands.
void TenSecondReading::noteMoves(Step& s)
{
    if (s.FromSpeeds && stuckFrom_ == INT64_MIN && movedTime_ != INT64_MIN && s.Counter == lastCounter_ &&
        lastCounter_ == movedCounter_ && (counterRun_.open() || s.Owed > 0)) {
        stuckFrom_ = movedTime_;
        stuckCounter_ = movedCounter_;
        stuckStored_ = ToInteger(op_.Distance);
    }
    if (!s.Jumped && s.Counter != lastCounter_)
        beforeRunTime_ = INT64_MIN;
    if (s.Rebase || s.FromSpeeds || s.CaughtUp || s.Counter != lastCounter_) {
        movedTime_ = s.T;
        movedCounter_ = s.Counter;
    }
    // A jump left to the speeds keeps the track: the records after may catch up with it.
    s.RestartTrack = s.Rebase || (s.FromSpeeds && !s.Jumped);
    lastCounter_ = s.Counter;
}

// Stores the record's distance and fills the page's slots up to its own.
void TenSecondReading::placeRecord(Day& day, Step& s)
{
    const int64_t t = s.T;
    disowned_ = INT_MIN;
    NoteRecord(day.File.Noted, t, s.Counter);
    const int from = day.FirstOnPage ? 1 : day.Last + 1;
    const int end = int((t - day.PStart) / 10) + 1;
    // A page's first record whose counter carries on across midnight from the page before's last
    // one holds the distance between. The trip's first record taken, or a page's first after the
    // page before ended on the speeds, well after the page's first one-second record (the file's
    // first records lost or skipped as damaged): the distance up to it is the speeds', as after a
    // file's end.
    if (s.Rebase && !s.FromSpeeds && s.AcrossMidnight) {
        s.Carried = spreadAcrossMidnight(day, end, s);
    } else if (s.Rebase && !s.FromSpeeds && day.FirstOnPage && (lastTaken_ == INT64_MIN || afterSpeeds_)) {
        const int first = FirstRecordedSecond(day.Page);
        const int64_t firstTime = day.PStart + first - 1;
        if (first > 0 && t - firstTime > kTenSecondCovered)
            s.Carried = day.fillFromSpeeds(pages_, from, end, t, firstTime - 1, 0, s.Carried, s.Temps);
    }
    if (s.FromSpeeds) {
        s.Rebase = true;
        // The distance at the last record taken may lie off the speeds' track by more than its
        // rounding: behind it (the file's records dated late), it owes what they drove and it
        // has not counted yet, as a counter stuck owes what it stood over; ahead of it
        // (one-second records dated late), what they drive after it, up to that, the counter
        // has counted already.
        const int64_t owedBefore = std::max(s.Owed, track_.storedBehind() * 360) - track_.ahead() * 360;
        s.Carried = day.fillFromSpeeds(pages_, from, end, t, lastTaken_, owedBefore, s.Carried, s.Temps);
    }
    const int64_t takenBefore = lastTaken_;
    lastTaken_ = std::max(lastTaken_, t);
    day.LastOnPage = std::max(day.LastOnPage, t);
    const int16_t dist = StoredCounter(s.Counter, s.Carried, s.Rebase, shift_);
    track_.take(t, s.Counter, dist, s.Since, s.RestartTrack, s.Jumped);
    // What the counter lies behind the speeds is owed only where the distance stored lies behind
    // them too: a jump filled from the speeds has counted what the counter has still to move.
    if (!s.Standing) {
        standCounter_ = s.Counter;
        standAllowance_ = std::min(track_.behind(), track_.storedBehind() + 1) + 1;
    }
    afterJump_ = s.Jumped || (afterJump_ && !s.RestartTrack && s.Since.Whole);
    afterSpeeds_ = false;
    tailPage_ = 0;
    op_.Distance = dist;
    const int64_t gap = std::max<int64_t>(t - day.Prev, 0);
    if (!warned_ && gap / 60 > breakTime_) {
        AddAlldataWarn(config_, warnings_, 5, day.N, float(gap / 60), NoDate(), -1, -1);
        warned_ = true;
    }
    // The page's first record reaches back to the page's first slot; a later one to the slot
    // after the record before, which keeps its own.
    for (int slot = std::max(from, day.Last + 1); slot < end; ++slot)
        day.fill(slot, dist, s.Temps);
    if (!s.Rebase && s.Since.Whole && !day.FirstOnPage && day.Last >= 1 && t > takenBefore)
        spreadOverLost(day, end, takenBefore, t, dist);
    day.fill(end, dist, s.Temps);
    day.FirstOnPage = false;
    request_.LastTemps = s.Temps;
    day.Prev = t;
    day.Last = end;
    lastRecordTaken_ = true;
}

// Records lost while the one-second channel recorded every second between (the vehicle
// moving): the counter stepped over their slots as the speeds drove, not all at the first of
// them, so that a state pressed inside takes none of what was driven after it. A lost record
// would have been dated ten seconds before the next.
void TenSecondReading::spreadOverLost(Day& day, int end, int64_t takenBefore, int64_t t, int16_t dist)
{
    const uint16_t start = uint16_t(day.Page.Distance[size_t(day.Last)]);
    const int64_t rise = int16_t(uint16_t(uint16_t(dist) - start));
    const int64_t total = SpeedsBetween(pages_, takenBefore, t).SpeedSum;
    if (rise <= 0 || total == 0)
        return;
    for (int slot = day.Last + 1; slot < end; ++slot) {
        const int64_t driven = SpeedsBetween(pages_, takenBefore, t - int64_t(end - slot) * 10).SpeedSum;
        day.Page.Distance[size_t(slot)] = int16_t(uint16_t(start + uint16_t(rise * driven / total)));
    }
}

// Tells the file's damage, warns of a long pause at the page's end and fills the page's slots
// after its last record.
void TenSecondReading::finishDay(Day& day)
{
    SamplePage& page = day.Page;
    if (!day.File.Path.isEmpty())
        day.Damaged.tell(request_, QStringLiteral("ReadChartData10"), day.File.Path);
    const int64_t tailMinutes = MinuteBoundaries(FromWallSeconds(lastTime_), page.RecEnd);
    if (!warned_ && day.Count > 0 && tailMinutes > breakTime_) {
        AddAlldataWarn(config_, warnings_, 5, day.N, float(tailMinutes), NoDate(), -1, -1);
        warned_ = true;
    }
    // A file missing, empty or ending while the one-second records go on leaves the rest of the
    // page to the speeds: the counter goes on by what they drive, so the day's distance agrees
    // with its driving (a flat counter would give 0 km of driving).
    const int lastRecorded = LastRecordedSecond(page);
    const int16_t base = ToInteger(op_.Distance);
    const int last = day.Last;
    if (lastRecorded > 0 && (last == 0 || day.PStart + lastRecorded - 1 > day.LastOnPage + kTenSecondCovered)) {
        // From the second after the last record: its counter holds what was driven up to it, or
        // owes what it stood over, or holds some of what the speeds drive after it already (the
        // file's records dated early). A page without a record taken goes on so from the last
        // one of a page before, unless that page ended on the speeds: the seconds after that
        // record there were left to the record due next, which this page's file never gave.
        const bool fromRecordBefore = last == 0 && !afterSpeeds_ && lastTaken_ != INT64_MIN;
        int64_t owedBefore = last == 0 && !fromRecordBefore ? 0 : owedSpeeds() - track_.ahead() * 360;
        if (fromRecordBefore)
            owedBefore += SpeedsBetween(pages_, lastTaken_, day.PStart - 1).SpeedSum;
        tailPage_ = last > 0 && day.Sound == INT64_MAX ? day.N : 0;
        tailSlot_ = last;
        tailStored_ = last > 0 ? page.Distance[size_t(last)] : int16_t(0);
        const int16_t dist = day.fillRestFromSpeeds(base, owedBefore, request_.LastTemps);
        op_.Distance = dist;
        afterSpeeds_ = true;
    } else {
        // The trip's last counter, stuck since its last move while the speeds drove a count or
        // more, has nothing after it to judge it: it ends on what it owes. So do the seconds
        // after it to the trip's end, where the trip ends while the vehicle drives (its end cut
        // short): no record after them counts what they drove.
        const bool tripLast = day.N + 1 == int(pages_.size()) && last > 0;
        const int64_t tail =
            tripLast && lastRecorded > 0 ? SpeedsBetween(pages_, day.LastOnPage, day.PStart + lastRecorded - 1).SpeedSum : 0;
        const int64_t owed = tripLast ? (owedSpeeds() + tail) / 360 : 0;
        const int16_t end = int16_t(uint16_t(base) + uint16_t(owed % 65536));
        for (int s = last + 1; s <= day.SlotTotal; ++s)
            day.fill(s, end, request_.LastTemps);
        if (owed > 0 && last == day.SlotTotal)
            page.Distance[size_t(last)] = end;
        op_.Distance = end;
    }
}
} // namespace

bool ReadChartData10(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                     AlldataWarnItems& warnings, QString& message, ChartCoverage* coverage)
{
    if (request.DataKind == 0)
        return true;
    TenSecondReading reading(request, config, pages, warnings, coverage);
    // The last whole record of the files before (OneSecondChart.cpp).
    std::optional<QByteArray> recordBefore;
    int n = 0;
    try {
        const auto named = [&](int k) {
            return FindCardFile(request.Folder, QStringLiteral("chart\\Data10_") + TwoDigits(k) + QStringLiteral(".dat"));
        };
        const std::vector<ChartDayFile> dayFiles =
            ChartDayFiles(request.Ops[0], int(pages.size()) - 1, TenSecondLayout(), named);
        for (n = 1; n < int(pages.size()); ++n)
            reading.readDay(n, dayFiles[size_t(n)], recordBefore);
        return true;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadChartData10"), e);
    }
    if (message.isEmpty())
        message = QStringLiteral("data10_") + TwoDigits(n) + QStringLiteral(".datファイルに異常があります");
    return false;
}
