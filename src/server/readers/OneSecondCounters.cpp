// The distance and fuel counters of the one-second chart records: each value judged against the
// speeds and the records before and after it (a step no vehicle or engine makes is damage of one
// side of it, and the records around tell which), the gaps between records judged by what the
// counters did across them, and the counters counted on from the values taken.
#include "server/readers/OneSecondReader.h"
#include "server/readers/ReaderSupport.h"

#include <algorithm>
#include <climits>

using namespace chartreader;

namespace {

// How busy the vehicle was at a record: 2 driving, 1 standing with its engine running, 0 off.
int Busyness(int speed, int revolution)
{
    return speed > 0 ? 2 : revolution > 0 ? 1 : 0;
}

// A distance counter a count or two behind its last sound value: the counter's rounding (or a
// low bit of that value damaged), not a move.
bool RoundedBack(int16_t sound, int16_t raw)
{
    const int back = int16_t(sound - raw);
    return back > 0 && back <= 2;
}

} // namespace

namespace onesecond {

// The fuel counter over a step of up to kMovingGap: false when the record is skipped for its fuel.
bool OneSecondReader::JudgeFuelStep(DayRecords& day, RecordStep& now)
{
    // Fuel no engine burns over the step is damage of the record (a spike, a flipped
    // bit): skipped, its seconds unknown. Damaged records that agree with one another
    // long enough are the counter itself moving: taken, nothing counted over the step.
    // An engine that stood on both sides burnt nothing over the step (a second's
    // burst at most, as the counter catches up): a value the counter jumps to
    // meanwhile is damage.
    const bool engineStood = EngineSeen && now.Rec.Revolution == 0 && LastRevolution == 0 && now.P[1] != speeds::kNoReading;
    const int64_t burning = engineStood ? 0 : now.Step;
    if (now.Step > counters::kMovingGap)
        return true;
    // The last value taken was judged already: one that stands still at the
    // counter's limit is a counter that reached it. A damaged value at the limit
    // is followed by its own run: each is damage, however many seconds they span.
    if (FuelRun.open() && now.RawFuel == int32_t(FuelRun.lastValue()) && counters::FuelAtLimit(now.RawFuel)) {
        FuelRun.add(now.T, now.RawFuel, false, false, false);
        day.Damaged.fuel(now.T);
        return false;
    }
    const bool possible = FuelStepFits(now, burning);
    // A step onto the counter's limit that the counter then stands on while the engine runs
    // longer than it takes to burn a millilitre is no burn, however small: the counter is stuck
    // there from this record on (a sound one counts on past it, or stands with the engine off).
    // A step no larger than the one before it, a count of rounding aside, is the counter going
    // on at its own pace onto its limit: this value is its own, the records standing on it after
    // are the damage.
    const int64_t step = counters::FuelStep(LastFuel, now.RawFuel);
    const bool ownPace = LastFuelStep >= 0 && !LastFuelCarried && step <= LastFuelStep + 1;
    if (possible && counters::FuelAtLimit(now.RawFuel) && now.RawFuel != LastFuel && !ownPace &&
        FuelStuckAhead(day, now)) {
        FuelRun.add(now.T, now.RawFuel, false, false, false);
        day.Damaged.fuel(now.T);
        return false;
    }
    if (!possible) {
        if (!FuelThroughSkipped(day, now))
            return JudgeFuelAhead(day, now);
        // The burn of the skipped records' seconds, which the timeline gave to the records
        // taken before: counted from this one, not over the step.
        FuelRun.clear();
        now.FuelUncounted = true;
        return true;
    }
    FuelRun.clear();
    // The last value unjudged (the trip's first record, the first after a
    // hole): nothing before it vouches for it, so the records after do. A step
    // from it larger than each of the next few steps (and the counter's
    // rounding) is a low bit of it cleared: counted from this one, not from it.
    if (LastFuelStep < 0 && now.TakenBefore != INT64_MIN &&
        FuelStepPastAhead(day.Raw, day.Count, RecSize, FuelOffset, day.Times, day.OnTimeline, day.Span, day.Sound, now.R,
                          now.T, now.RawFuel, counters::FuelStep(LastFuel, now.RawFuel), now.T - LastTaken)) {
        day.Damaged.fuelOf(LastTaken);
        now.FuelUncounted = true;
    }
    return true;
}

// A fuel step no engine burns over the step. False when the record is skipped for its fuel.
bool OneSecondReader::JudgeFuelAhead(DayRecords& day, RecordStep& now)
{
    // The records after tell which side is damaged. When this one agrees with
    // the next: a step forward that the last one taken also agrees with is
    // the counter's burst (a stuck counter let go), counted as it stands; if
    // the last one does not agree, it was the damaged one (the trip's first
    // record, the first after a pause), and the step is counted from the
    // record before it, or not at all. A step back that the next record
    // and the last one both agree with is the last one's damage when this
    // one agrees with the record before it (a low bit of the last one set);
    // with no record after it, the record before the last one decides alone.
    int64_t aheadTime = 0;
    const uint8_t* next = Ahead(day, now, counters::kMovingGap, aheadTime);
    const int32_t aheadFuel = next ? LeI32(next + FuelOffset) : 0;
    // A last value unjudged at the counter's limit (stuck there, or standing
    // there) vouches for nothing: against it, a limit tells nothing of this
    // one, and the next record standing on it sides with it as on any value.
    const bool limitAgainstLimit =
        LastFuelStep < 0 && counters::FuelAtLimit(LastFuel) && aheadFuel == now.RawFuel;
    const bool aheadAgrees =
        next && (counters::FuelAgrees(now.RawFuel, aheadFuel, aheadTime - now.T) || limitAgainstLimit);
    const bool lastAgrees = aheadAgrees && counters::FuelAgrees(LastFuel, aheadFuel, aheadTime - LastTaken);
    // A last record whose own fuel proved damaged (the value before carried over it) has no
    // step of its own: the record before that value judges nothing of this one.
    const int32_t fuelBefore = int32_t(uint32_t(LastFuel) - uint32_t(LastFuelStep));
    const bool beforeAgrees = LastFuelStep >= 0 && !LastFuelCarried &&
                              counters::FuelAgrees(fuelBefore, now.RawFuel, now.T - FuelBeforeTime);
    const bool stepBack = counters::FuelStep(LastFuel, now.RawFuel) >= counters::kFuelStepBack;
    // No record follows within the step: the last before a pause. The counter
    // stands across the recorder off, so the first record after it judges a
    // step back: one that the last value taken reaches refutes this value alone.
    // After the day's last record, that is the first record of a later day's file.
    int64_t acrossTime = 0;
    const uint8_t* across = !next && stepBack ? Ahead(day, now, INT64_MAX, acrossTime) : nullptr;
    if (!next && stepBack && !across)
        across = FirstRecordAfterDay(day.N, now.T);
    const bool acrossRefutes =
        across && counters::FuelAgrees(LastFuel, LeI32(across + FuelOffset), now.T - LastTaken + 1 + FuelStill);
    // A step back the next record does not side with the last one on: the
    // last steps (a spike, bits set, the counter standing on them meanwhile)
    // are taken back to the newest value before them this one agrees with.
    counters::FuelMoves moves = FuelMoves;
    int32_t movedFrom = 0;
    const int64_t takenBack = stepBack && !lastAgrees && !acrossRefutes && (aheadAgrees || !next)
                                  ? moves.takeBack(now.RawFuel, now.T, 0, movedFrom)
                                  : -1;
    if (acrossRefutes) {
        day.Damaged.fuelOf(now.T);
        FuelRun.clear();
        now.OwnFuelDamaged = true;
    } else if (lastAgrees && !stepBack) {
        FuelRun.clear();
    } else if (takenBack >= 0) {
        day.Damaged.fuelOf(LastTaken);
        FuelRun.clear();
        Fuel -= takenBack;
        LastFuel = movedFrom;
        FuelMoves = moves;
    } else if ((aheadAgrees && ((!lastAgrees && (LastFuelStep < 0 || LastFuelCarried)) || beforeAgrees)) ||
               (!next && stepBack && beforeAgrees)) {
        // The last one unjudged (the trip's first record, the first after a
        // pause, one whose own fuel proved damaged, told already) and refuted
        // by the next, or a low bit of it set: counted from the record before
        // it, or not at all.
        if (!LastFuelCarried)
            day.Damaged.fuelOf(LastTaken);
        FuelRun.clear();
        if (beforeAgrees) {
            Fuel -= LastFuelStep;
            LastFuel = fuelBefore;
            FuelMoves.clear();
        } else {
            now.FuelUncounted = true;
        }
    } else {
        // Values that agree only because they sit at the counter's limit are
        // no counter moving.
        const bool agrees =
            FuelRun.open() && counters::FuelAgrees(int32_t(FuelRun.lastValue()), now.RawFuel, now.T - FuelRun.lastTime());
        if (!FuelRun.add(now.T, now.RawFuel, agrees, false, false)) {
            day.Damaged.fuel(now.T);
            return false;
        }
        now.FuelMoved = true;
    }
    return true;
}

// The first whole record of the first file of a page after page n that holds one, when it is dated
// after `after` (the files' records follow one another as the days do).
const uint8_t* OneSecondReader::FirstRecordAfterDay(int n, int64_t after)
{
    if (NextDayOf != n) {
        NextDayOf = n;
        NextDayFirst.clear();
        for (size_t m = size_t(n) + 1; m < DayFiles.size() && NextDayFirst.isEmpty(); ++m) {
            if (DayFiles[m].Path.isEmpty())
                continue;
            const std::optional<QByteArray> data = ReadWholeFile(DayFiles[m].Path);
            if (!data)
                continue;
            const qsizetype offset = ChartRecordOffset(*data, Layout, TripStart, TripEnd);
            if (data->size() - offset >= RecSize)
                NextDayFirst = data->mid(offset, RecSize);
        }
    }
    int64_t t = 0;
    if (NextDayFirst.isEmpty() ||
        !DecodeRecordSeconds(reinterpret_cast<const uint8_t*>(NextDayFirst.constData()) + Layout.TimeAt, t) || t <= after)
        return nullptr;
    return reinterpret_cast<const uint8_t*>(NextDayFirst.constData());
}

// Whether the step from the last record taken is the counter going on through the records of the
// file between them, all skipped for their dates (a block dated late kept on the timeline over the
// records after it, whose seconds it took): from record to record in the file, each following the
// one before as the recorder writes them, the counter moves as an engine burns. A step back in
// their dates (where the block ends) is judged as a second. A value among them that the counter
// goes on past from the value before it (a spike, a bit flipped) costs only its own record.
bool OneSecondReader::FuelThroughSkipped(const DayRecords& day, const RecordStep& now) const
{
    if (day.LastR < 0 || now.R - day.LastR < 2)
        return false;
    const auto valueAt = [&](qsizetype k) { return LeI32(day.Raw + k * RecSize + FuelOffset); };
    // A value the counter read at `time`; from the last record taken it may still owe what its
    // engine burnt before it.
    struct Read {
        int32_t Fuel = 0;
        int64_t Time = 0;
        int64_t Owed = 0;
    };
    const auto agrees = [&](const Read& from, qsizetype k) {
        const int64_t tk = day.Times[size_t(k)];
        return tk != kNoTime && tk - from.Time <= counters::kMovingGap &&
               counters::FuelAgrees(from.Fuel, valueAt(k), std::max<int64_t>(tk - from.Time, 1) + from.Owed);
    };
    Read last{LastFuel, LastTaken, FuelStill};
    Read before;   // the value taken before `last`, where there is one
    bool hasBefore = false;
    for (qsizetype k = day.LastR + 1; k <= now.R; ++k) {
        const int64_t tk = day.Times[size_t(k)];
        if (tk == kNoTime || (k < now.R && day.OnTimeline[size_t(k)] && tk > LastTaken))
            return false;
        if (!agrees(last, k)) {
            if (k < now.R && agrees(last, k + 1))
                continue;   // this one's own
            if (!hasBefore || !agrees(before, k))
                return false;
            // The value taken last was the damaged one: the counter goes on from the one before.
            hasBefore = false;
        } else {
            before = last;
            hasBefore = true;
        }
        last = Read{valueAt(k), tk, 0};
    }
    return true;
}

// Whether the records after this one (in the day's file, on its timeline) read its fuel value
// over more than kFuelStandsRunning seconds the engine runs (or the vehicle moves), before the
// counter reads another.
bool OneSecondReader::FuelStuckAhead(const DayRecords& day, const RecordStep& now) const
{
    int64_t running = 0;
    for (qsizetype k = now.R + 1; k < day.Count; ++k) {
        if (!OnTimelineAfter(day.Times, day.OnTimeline, day.Span, day.Sound, k, now.T))
            continue;
        const uint8_t* p = day.Raw + k * RecSize;
        if (LeI32(p + FuelOffset) != now.RawFuel)
            return false;
        // The speed, and the engine speed above the recorder's idle noise (as decoded).
        if ((p[0] > 0 || p[1] > 10) && ++running > counters::kFuelStandsRunning)
            return true;
    }
    return false;
}

// The first record of the day's file on its timeline after this one, within `within` seconds.
const uint8_t* OneSecondReader::Ahead(const DayRecords& day, const RecordStep& now, int64_t within, int64_t& at) const
{
    return RecordAhead(day.Raw, day.Count, RecSize, day.Times, day.OnTimeline, day.Span, day.Sound, now.R, now.T, within,
                       at);
}

// The stretch without records before this one, when the step does not cover it.
void OneSecondReader::JudgeGap(DayRecords& day, RecordStep& now)
{
    // Fuel that moved over a step as the counter itself moving leaves the step a gap.
    now.GapDisagrees = now.FuelMoved && !now.ShortStep;
    // A stretch without records that the step does not cover is the recorder off only
    // where the vehicle stood: counters that moved across it (more than their own
    // rounding) make it unknown, however long it is. A hole of the pages before inside
    // it (a cut, a missing day, told already) may hold any drive: the counters are
    // judged against what it could.
    now.InGap = !now.Judged && LastTaken != INT64_MIN ? Named.within(LastTaken, now.T) : NamedSeconds::Within{};
    now.SkippedInGap = day.Damaged.Skipped || now.InGap.Moved;
    if (now.Judged || LastTaken == INT64_MIN)
        return;
    // The stretch's seconds in a hole of the pages before.
    const int64_t holeSeconds = std::min(now.T, day.Start) - 1 > LastTaken
                                    ? SpeedsBetween(Pages, LastTaken, std::min(now.T, day.Start) - 1).Unknown
                                    : 0;
    if (!now.SkippedInGap)
        JudgeMovedGap(day, now, holeSeconds);
    else
        JudgeSkippedGap(day, now, holeSeconds);
}

// A stretch no skipped record lies in: the recorder off, unless the counters moved across it.
void OneSecondReader::JudgeMovedGap(DayRecords& day, RecordStep& now, int64_t holeSeconds)
{
    JudgeGapFuel(day, now, holeSeconds);
    JudgeGapCounter(day, now, holeSeconds);
    JudgeLostRun(day, now, holeSeconds);
}

void OneSecondReader::JudgeGapFuel(DayRecords& day, RecordStep& now, int64_t holeSeconds)
{
    now.GapDisagrees = !FuelStepFits(now, holeSeconds);
    // Fuel that moved across the pause may be this record's damage: when the
    // next record (for a step back of a record alone between two pauses, the
    // first after the next one, the counter standing across both) agrees with the
    // one before the pause and disagrees with this one, or this one steps back
    // from both (a counter never steps back), the pause stands and this record's
    // fuel is carried over.
    int64_t aheadTime = 0;
    const uint8_t* fuelNext = now.GapDisagrees ? Ahead(day, now, counters::kMovingGap, aheadTime) : nullptr;
    const bool stepsBack = counters::FuelStep(LastFuel, now.RawFuel) >= counters::kFuelStepBack;
    int64_t aheadBurns = aheadTime - now.T;
    if (now.GapDisagrees && stepsBack && !fuelNext) {
        fuelNext = Ahead(day, now, INT64_MAX, aheadTime);
        aheadBurns = 1 + FuelStill;
    }
    const int32_t aheadFuel = fuelNext ? LeI32(fuelNext + FuelOffset) : 0;
    if (fuelNext && (stepsBack || !counters::FuelAgrees(now.RawFuel, aheadFuel, aheadTime - now.T)) &&
        counters::FuelStepPossible(counters::FuelStep(LastFuel, aheadFuel), holeSeconds + aheadBurns)) {
        now.GapDisagrees = false;
        now.OwnFuelDamaged = true;
        day.Damaged.fuelOf(now.T);
    }
    // Otherwise a step back across the pause to where the counter was before its
    // last move proves that move damaged (a spike or a flipped bit on the last
    // records before the pause): it is taken back, and the pause judged from before it.
    int32_t movedFrom = 0;
    const int64_t takenBack =
        now.GapDisagrees && !now.OwnFuelDamaged && counters::FuelStep(LastFuel, now.RawFuel) >= counters::kFuelStepBack
            ? FuelMoves.takeBack(now.RawFuel, LastTaken, holeSeconds + FuelStill, movedFrom)
            : -1;
    if (takenBack >= 0) {
        day.Damaged.fuelOf(LastTaken);
        Fuel -= takenBack;
        LastFuel = movedFrom;
        now.GapDisagrees = !FuelStepFits(now, holeSeconds);
    }
    // A value at the counter's limit that the counter did not count its way to
    // (the records after it may be stuck there too) is this record's damage.
    if (now.GapDisagrees && !now.OwnFuelDamaged && counters::FuelAtLimit(now.RawFuel) && !counters::FuelAtLimit(LastFuel)) {
        now.GapDisagrees = false;
        now.OwnFuelDamaged = true;
        day.Damaged.fuelOf(now.T);
    }
}

void OneSecondReader::JudgeGapCounter(DayRecords& day, RecordStep& now, int64_t holeSeconds)
{
    // A count or two back is the counter's rounding (or a low bit of the value
    // before damaged), not a move: the vehicle stood.
    if (Kind == 0 && SoundTime != INT64_MIN && !now.GapDisagrees)
        now.GapDisagrees = uint16_t(now.RawCounter - SoundCounter) >
                               CounterAllowance(Driven + holeSeconds * kTopSpeed, LastTaken - SoundTime + holeSeconds) &&
                           !RoundedBack(SoundCounter, now.RawCounter);
    // A counter at its limit after a pause the fuel counter stood through, that it
    // did not count its way to, is this record's damage (the records after it may
    // be stuck there too): the pause stands and the counter goes on by the speeds.
    // Damaged records before the pause standing there too vouch for nothing: taken
    // afresh there, the counter's catch-up when it lets go would count from its
    // limit, across the wrap.
    if (Kind == 0 && now.GapDisagrees && !now.OwnFuelDamaged && SoundTime != INT64_MIN &&
        counters::CounterAtLimit(now.RawCounter) && !counters::CounterAtLimit(SoundCounter) &&
        counters::FuelStepPossible(counters::FuelStep(LastFuel, now.RawFuel), holeSeconds)) {
        now.GapDisagrees = false;
        now.CounterCarried = true;
    }
    // Records before the gap whose counter was judged damaged (the trip's first
    // value may be the damaged one) still show where the counter stood: one that
    // did not move across the gap is the recorder off all the same.
    if (Kind == 0 && now.GapDisagrees && CounterRun.open() && CounterRun.lastTime() == LastTaken &&
        counters::FuelStepPossible(counters::FuelStep(LastFuel, now.RawFuel), holeSeconds))
        now.GapDisagrees = uint16_t(now.RawCounter - int16_t(CounterRun.lastValue())) >
                           CounterAllowance(holeSeconds * kTopSpeed, holeSeconds);
    // Likewise a run of damaged values taken as the counter moving (a counter stuck
    // while the vehicle stood) whose value the counter after the gap leaves for the
    // one before the run: the run was the damage, the gap the recorder off.
    if (Kind == 0 && now.GapDisagrees && BeforeRunTime != INT64_MIN &&
        counters::FuelStepPossible(counters::FuelStep(LastFuel, now.RawFuel), holeSeconds + FuelStill) &&
        uint16_t(now.RawCounter - BeforeRunCounter) <=
            CounterAllowance(BeforeRunDriven + Driven + holeSeconds * kTopSpeed,
                             LastTaken - BeforeRunTime + holeSeconds)) {
        now.GapDisagrees = false;
    }
    // A counter that moved across the pause may be this record's damage (a spike,
    // a flipped bit): when the next record's counter agrees with the one before
    // the pause and not with this one, the pause stands and this record's counter
    // goes on by the speeds.
    int64_t at = 0;
    const uint8_t* next = Kind == 0 && now.GapDisagrees && !now.OwnFuelDamaged && SoundTime != INT64_MIN &&
                                  counters::FuelStepPossible(counters::FuelStep(LastFuel, now.RawFuel), holeSeconds)
                              ? Ahead(day, now, counters::kMovingGap, at)
                              : nullptr;
    if (next) {
        const int16_t nextCounter = LeI16(next + 2);
        const int64_t reach = (at - now.T) * std::max<int>(now.Rec.Speed, next[0]);
        const bool withBefore =
            uint16_t(nextCounter - SoundCounter) <=
            CounterAllowance(Driven + holeSeconds * kTopSpeed + reach, LastTaken - SoundTime + holeSeconds + at - now.T);
        const bool withOwn = uint16_t(nextCounter - now.RawCounter) <= CounterAllowance(reach, at - now.T);
        if (withBefore && !withOwn) {
            now.GapDisagrees = false;
            now.CounterCarried = true;
        }
    }
}

void OneSecondReader::JudgeLostRun(DayRecords& day, RecordStep& now, int64_t holeSeconds)
{
    // Records lost where the vehicle stood on one side and drove on the other, or
    // stood with its engine off on one side and running on the other (a day's
    // first records, the last ones before the night): the counters moved next to
    // the busier side, over the fewest seconds the top speed and the top burn
    // need; those stay unknown, the rest is the recorder off. Where it stood on
    // both sides, the lost records follow the one before the gap in the file (a
    // run of them dropped). Where it drove on both sides it drove throughout
    // (the gap unknown) unless the counter is behind what that would drive, at a
    // walking pace at least (a vehicle rolls to a stop before the recorder off).
    // A move that needs more than a quarter of an hour at the top speed may hold
    // any drive (a file ending while driving on): the gap is unknown.
    const int before = Busyness(Request.LastSpeed, LastRevolution);
    const int after = Busyness(now.Rec.Speed, now.Rec.Revolution);
    const bool afterRuns = after > before;
    const int64_t fuelStep = counters::FuelStep(LastFuel, now.RawFuel);
    const int64_t moved =
        SoundTime == INT64_MIN ? 0 : std::max<int64_t>(uint16_t(now.RawCounter - SoundCounter) - Driven / 360, 0);
    if (Kind == 0 && now.GapDisagrees && holeSeconds == 0 && SoundTime != INT64_MIN &&
        (before != after || before < 2 || counters::CounterBehind(moved, (now.T - LastTaken - 1) * std::max(now.VMin, 5))) &&
        fuelStep < counters::kFuelStepBack) {
        const int64_t need = std::max<int64_t>(
            {(moved * 360 + kTopSpeed - 1) / kTopSpeed,
             (fuelStep + counters::kFuelPerSecond - 1) / counters::kFuelPerSecond, 1});
        if (need <= kLostRunSeconds && need < now.T - LastTaken - 1) {
            if (afterRuns)
                now.UnknownFrom = now.T - need;
            else
                now.UnknownTo = LastTaken + need;
        }
    }
}

void OneSecondReader::JudgeSkippedGap(DayRecords& day, RecordStep& now, int64_t holeSeconds)
{
    // Records skipped as damaged inside a stretch without records held as many of
    // its seconds as they are: those stay unknown, the rest is the recorder off
    // when the counters moved no more than those seconds (and a hole of the pages
    // before) could move them; otherwise the whole stretch is unknown. Those whose
    // dates lie in the stretch hold the seconds they name, wherever the file put
    // them (a block swapped or dated onto a pause costs its seconds, not the pause).
    const int64_t skipped = std::max(day.Damaged.SkippedRecords, now.InGap.Count);
    const int64_t any = skipped + holeSeconds;
    // A value at the counter's limit it did not count its way to is this record's damage; so is
    // a step back (a counter never steps back) that the next record undoes, going on from the
    // value before the stretch (a bit of this one cleared).
    const bool fuelPossible = FuelStepFits(now, any);
    int64_t aheadTime = 0;
    const uint8_t* fuelNext = !fuelPossible && counters::FuelStep(LastFuel, now.RawFuel) >= counters::kFuelStepBack
                                  ? Ahead(day, now, counters::kMovingGap, aheadTime)
                                  : nullptr;
    const bool backUndone =
        fuelNext && counters::FuelAgrees(LastFuel, LeI32(fuelNext + FuelOffset), any + aheadTime - now.T + FuelStill);
    if (!fuelPossible && ((counters::FuelAtLimit(now.RawFuel) && !counters::FuelAtLimit(LastFuel)) || backUndone)) {
        now.OwnFuelDamaged = true;
        day.Damaged.fuelOf(now.T);
    }
    const bool counted =
        (fuelPossible || now.OwnFuelDamaged) &&
        (Kind != 0 || SoundTime == INT64_MIN || RoundedBack(SoundCounter, now.RawCounter) ||
         uint16_t(now.RawCounter - SoundCounter) <=
             CounterAllowance(Driven + any * kTopSpeed, LastTaken - SoundTime + any));
    if (counted && skipped < now.T - LastTaken - 1) {
        // Next to the busier side, or after the record they followed in the file.
        const int before = Busyness(Request.LastSpeed, LastRevolution);
        const int after = Busyness(now.Rec.Speed, now.Rec.Revolution);
        // Those skipped since the last record taken and dated elsewhere held
        // seconds of the stretch too.
        const int64_t elsewhere = std::max<int64_t>(day.Damaged.SkippedRecords - now.InGap.Count, 0);
        if (now.InGap.Moved) {
            now.UnknownNamed = true;
            now.UnknownFrom = elsewhere == 0 ? INT64_MAX : after > before ? now.T - elsewhere : LastTaken + 1;
            now.UnknownTo = elsewhere == 0 ? INT64_MIN : after > before ? now.T - 1 : LastTaken + elsewhere;
        } else if (after > before) {
            now.UnknownFrom = now.T - skipped;
        } else {
            now.UnknownTo = LastTaken + skipped;
        }
    }
}

void OneSecondReader::JudgeCounter(DayRecords& day, RecordStep& now)
{
    // Kind 0: the distance counter against what the speeds drove since its last sound
    // value. One they cannot explain (a spike, a counter stuck under a moving vehicle)
    // is damage of the counter alone: the record keeps its speed and the counter goes
    // on by the speeds, until a value they explain comes, or damaged values that
    // agree with one another and move as the vehicle does (the counter moved itself).
    if (Kind != 0 || !now.Judged || SoundTime == INT64_MIN)
        return;
    const int64_t since = now.T - SoundTime;
    const int moved = uint16_t(now.RawCounter - SoundCounter);
    // A counter still at the value the damaged records before it held, stood while
    // the speeds drove on since, is that damage still, though what the speeds drove
    // since its last sound value comes within their slack of it (a counter stuck
    // at its limit that the vehicle drives up to).
    const int64_t held = CounterRun.heldSince(now.RawCounter);
    const bool stillStuck =
        held != INT64_MIN &&
        counters::CounterBehind(0, SpeedsBetween(Pages, held, LastTaken).SpeedSum + now.Step * now.VMin);
    // Over a step of a second or three the counter moves no further than the speeds drove
    // since it last moved and over the step: the slack a long stand gives for creeping below
    // the speeds' first step is ticked away a count at a time, never in one step.
    const int64_t slackSeconds = now.ShortStep ? now.Step : since;
    if (moved > CounterAllowance(Driven + now.Step * now.VMax, slackSeconds) ||
        counters::CounterBehind(moved, Driven + now.Step * now.VMin) || stillStuck) {
        // The records after tell which value is damaged: when this one agrees with
        // the next and with the value before the last, and the next does not agree
        // with the last, the last was (a spike or a flipped bit the judge let pass).
        // So was a value held over several records when this one steps back from
        // it (a counter never does): one it jumped to within the slack of a long
        // stand, stuck at its limit.
        const bool heldBack = SoundTime < LastTaken && LastRawCounter == SoundCounter && !CounterBySpeeds &&
                              int16_t(uint16_t(now.RawCounter) - uint16_t(SoundCounter)) < -2;
        int64_t at = 0;
        const uint8_t* next = now.ShortStep && (SoundTime == LastTaken || heldBack) && PrevSoundTime != INT64_MIN
                                  ? Ahead(day, now, counters::kMovingGap, at)
                                  : nullptr;
        if (next) {
            const int16_t nextCounter = LeI16(next + 2);
            const int64_t reach = (at - now.T) * std::max<int>(now.Rec.Speed, next[0]);
            const SpeedRun before = SpeedsBetween(Pages, PrevSoundTime, LastTaken);
            now.LastCounterDamaged =
                uint16_t(nextCounter - now.RawCounter) <= CounterAllowance(reach, at - now.T) &&
                uint16_t(nextCounter - SoundCounter) >
                    CounterAllowance(Driven + now.Step * now.VMax + reach, at - SoundTime) &&
                uint16_t(now.RawCounter - PrevSoundCounter) <=
                    CounterAllowance(before.SpeedSum + before.Unknown * kTopSpeed + now.Step * now.VMax,
                                     now.T - PrevSoundTime);
        }
        if (now.LastCounterDamaged) {
            day.Damaged.counter(LastTaken);
            CounterRun.clear();
        } else if (!now.ShortStep) {
            now.GapDisagrees = true;
        } else {
            const int64_t runStep = now.T - CounterRun.lastTime();
            const int runMoved = uint16_t(now.RawCounter - int16_t(CounterRun.lastValue()));
            // A damaged value standing at the counter's limit is what a counter stuck there reads,
            // however still the vehicle stood: each is its own run, never the counter moving (a
            // sound counter counts through its limit in one record). Taken there, the counter's
            // catch-up when it lets go would count from the limit, across the wrap.
            const bool stuckAtLimit = runMoved == 0 && counters::CounterAtLimit(now.RawCounter);
            const bool agrees =
                CounterRun.open() && !stuckAtLimit && runMoved <= CounterAllowance(runStep * now.VMax, runStep);
            if (CounterRun.add(now.T, now.RawCounter, agrees, runMoved != 0, now.VMax > 0)) {
                now.CounterMoved = true;
                BeforeRunCounter = SoundCounter;
                BeforeRunTime = SoundTime;
                BeforeRunDriven = Driven + now.Step * now.VMax;
            } else {
                day.Damaged.counter(now.T);
                now.BySpeeds = true;
            }
        }
    } else {
        CounterRun.clear();
    }
}

void OneSecondReader::CountDistance(DayRecords& day, RecordStep& now)
{
    if (Kind != 0)
        return;
    // The counter counts from the trip's first record, and not over a hole.
    if (now.BySpeeds) {
        Driven += now.Step * now.V;
        now.Rec.Distance = int16_t(uint16_t(SoundStored) + uint16_t(Driven / 360 % 65536));
    } else if (now.CounterCarried) {
        // Nothing was driven over the pause: the counter stands where it was.
        day.Damaged.counter(now.T);
        now.Rec.Distance = int16_t(uint16_t(SoundStored) + uint16_t(Driven / 360 % 65536));
    } else if (now.LastCounterDamaged) {
        // Counted from the value before the damaged one, whose own seconds take
        // this value (the stored counter never steps back). A value before that
        // was stuck while the speeds carried the stored counter on is behind what
        // the seconds before the damaged one keep: counted from those, the counter
        // still stuck, and its jump when it lets go holds those counts again.
        const int16_t counted = int16_t(uint16_t(PrevSoundStored) + uint16_t(now.RawCounter - PrevSoundCounter));
        const int16_t behind = int16_t(uint16_t(BeforeSoundStored) - uint16_t(counted));
        if (behind > 0) {
            StuckAt = now.RawCounter;
            StuckCounted = behind;
        }
        now.Rec.Distance = StoredCounter(now.RawCounter, behind > 0 ? BeforeSoundStored : counted, true, Shift);
        if (!day.FirstOnPage)
            for (int j = int(std::max<int64_t>(SoundTime - day.Start + 1, 1)); j <= day.Last; ++j)
                day.Page.Distance[size_t(j)] = now.Rec.Distance;
        SoundCounter = now.RawCounter;
        SoundTime = now.T;
        SoundStored = now.Rec.Distance;
        Driven = 0;
        PrevSoundTime = INT64_MIN;
        BeforeRunTime = INT64_MIN;
    } else {
        // Going on from the value before, the counter keeps what the speeds drove
        // while it stood still since its last move.
        const bool rebase = now.Hole || now.CounterMoved;
        if (rebase && CounterBySpeeds && SoundTime != INT64_MIN && now.RawCounter == SoundCounter) {
            StuckAt = now.RawCounter;
            StuckCounted += std::max<int>(int16_t(uint16_t(now.CarriedDist) - uint16_t(SoundStored)), 0);
        } else if (rebase) {
            StuckCounted = 0;
        }
        const int16_t owed = !rebase || CounterBySpeeds ? int16_t(0)
                                                        : int16_t(counters::OwedSpeeds(Driven) / 360 % 65536);
        now.Rec.Distance = StoredCounter(now.RawCounter, int16_t(uint16_t(now.CarriedDist) + uint16_t(owed)), rebase, Shift);
        // After counting by the speeds, the counter goes on from no less than they drove.
        if (CounterBySpeeds && int16_t(uint16_t(now.Rec.Distance) - uint16_t(now.CarriedDist)) < 0)
            now.Rec.Distance = StoredCounter(now.RawCounter, now.CarriedDist, true, Shift);
        // Letting go of the value it was stuck at, the counter's jump holds what the
        // speeds counted over the stuck records already: counted once.
        if (!rebase && StuckCounted > 0 && now.RawCounter != StuckAt) {
            const int64_t again = std::min<int64_t>(uint16_t(now.RawCounter - StuckAt), StuckCounted);
            const int16_t less = int16_t(uint16_t(now.Rec.Distance) - uint16_t(again));
            const bool back = int16_t(uint16_t(less) - uint16_t(now.CarriedDist)) < 0;
            now.Rec.Distance = StoredCounter(now.RawCounter, back ? now.CarriedDist : less, true, Shift);
            StuckCounted = 0;
        }
        // The counter is judged against all the speeds drove since it last moved:
        // one stuck record after record, each step within its rounding, is stuck
        // all the same.
        if (now.Hole || now.CounterMoved || SoundTime == INT64_MIN || now.RawCounter != SoundCounter) {
            if (!now.CounterMoved)
                BeforeRunTime = INT64_MIN;
            PrevSoundTime = now.Hole || now.CounterMoved ? INT64_MIN : SoundTime;
            PrevSoundCounter = SoundCounter;
            PrevSoundStored = SoundStored;
            SoundCounter = now.RawCounter;
            SoundTime = now.T;
            SoundStored = now.Rec.Distance;
            BeforeSoundStored = now.CarriedDist;
            Driven = 0;
        } else {
            Driven += now.Step * now.V;
        }
    }
    CounterBySpeeds = now.BySpeeds || now.CounterCarried;
    Op.Distance = now.Rec.Distance;
}

void OneSecondReader::CountFuel(RecordStep& now)
{
    // The fuel counter likewise: from the card's first fuel value, and not over a hole.
    LastFuelCarried = now.OwnFuelDamaged;
    if (!now.OwnFuelDamaged) {
        FuelBeforeTime = now.TakenBefore;
        LastFuelStep = !now.Hole && !now.FuelMoved && !now.FuelUncounted ? counters::FuelStep(LastFuel, now.RawFuel) : -1;
        if (LastFuelStep > 0)
            FuelMoves.add(LastFuel, now.TakenBefore, LastFuelStep);
        else if (LastFuelStep < 0)
            FuelMoves.clear();
        // A counter standing at its limit is stuck there (a sound one counts through it
        // in one record): it owes no burn when it lets go, and vouches for no step
        // after it, which the records after judge as they judge a trip's first value.
        const bool atLimit = LastFuelStep == 0 && counters::FuelAtLimit(now.RawFuel);
        // A counter that reads the same value across a hole stood through it: still stuck, it
        // owes the burn from before the hole too (nothing for the hole's own seconds), or its
        // catch-up after the hole reads as damage and costs the sound records that show it.
        const bool stillAcross = now.Hole && now.TakenBefore != INT64_MIN && now.RawFuel == LastFuel &&
                                 !counters::FuelAtLimit(now.RawFuel);
        FuelStill = stillAcross ? FuelStill
                    : LastFuelStep == 0 && !atLimit ? FuelStill + (now.Rec.Revolution > 0 ? now.Step : 0)
                                                    : 0;
        if (LastFuelStep >= 0)
            Fuel = std::min<int64_t>(Fuel + LastFuelStep, INT32_MAX);
        if (atLimit)
            LastFuelStep = -1;
        LastFuel = now.RawFuel;
    }
    now.Rec.AccFlow = int32_t(Fuel);
    Op.AccFlow = float(Fuel);
}

} // namespace onesecond
