#pragma once
// The one-second chart reader's steps (OneSecondChart.cpp walks the day files and places the
// records; OneSecondCounters.cpp judges and counts the distance and fuel counters). The state a
// record leaves for the next lives in the reader; a day's file and a record's judgement in the
// structs passed between the steps.
#include "server/readers/CardReaders.h"
#include "server/readers/ChartFiles.h"
#include "server/readers/ChartReaderSupport.h"
#include "server/readers/CounterJudge.h"
#include "server/readers/OneSecondRecords.h"
#include "server/readers/ServerConfig.h"
#include "server/readers/SpeedJudge.h"

#include <QByteArray>
#include <QString>

#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace onesecond {

// The speeds of the seconds a record covers: where records were lost while moving (`Lost`), the
// k-th of the `Span` seconds (from 1) drives between the speed before (`From`) and the record's
// own (`To`), as a vehicle changes its speed; otherwise each drives the record's own.
struct SpeedRamp {
    bool Lost = false;
    int From = 0;
    uint8_t To = 0;
    int Span = 0;
    uint8_t at(int k) const
    {
        return Lost && k < Span ? uint8_t(std::lround(From + double(To - From) * k / Span)) : To;
    }
};

// A day's page and the records of its file, as the reader takes them.
struct DayRecords {
    DayRecords(int n, SamplePage& page) : N(n), Page(page), Span(page) {}
    int N;
    SamplePage& Page;
    QString Path;
    ChartCoverage::File* Noted = nullptr;
    int Seconds = 0;
    int64_t Start = 0;   // the page's first second
    int64_t Sound = 0;   // the page's last sound second (PageSoundEnd)
    int64_t Prev = 0;    // the last record taken on the page
    int Last = 0;        // its second
    qsizetype LastR = -1;   // the file's last record taken on the page (-1: none yet)
    bool FirstOnPage = true;
    chartreader::DamagedRecords Damaged;
    uint8_t* Speed = nullptr;
    uint8_t* Rev = nullptr;
    int32_t* Acc = nullptr;
    uint8_t* Recorded = nullptr;
    // Seconds after the page's sound part (a cut file) are a hole; those before its first
    // record, between two records or after its last one are the recorder off.
    uint8_t NotRecorded = 0;
    const uint8_t* Raw = nullptr;
    qsizetype Count = 0;   // whole records; bytes after the last one are ignored
    chartreader::PageSpan Span;
    std::vector<int64_t> Times;
    chartreader::DatedRecords Dated;
    std::vector<uint8_t> OnTimeline;
    // Each speed and engine speed judged by the records on both sides of it (JudgeDaySpeeds).
    std::vector<uint8_t> SpeedDamaged, RevDamaged;
    // The dates of the standing records off the timeline, in order, taken when first needed.
    std::vector<int64_t> OffTimeline;
    bool OffTimelineTaken = false;
    // Per record, the first record after it at which the file steps back in time (or meets one
    // without a time); Count for none. Taken when first needed.
    std::vector<qsizetype> StepBack;
};

// One record of a day's file: where it lies, and what the steps judged of it.
struct RecordStep {
    qsizetype R = 0;
    const uint8_t* P = nullptr;
    ChartRecord Rec;
    int64_t T = 0;
    bool Stood = false;   // it and the record taken before it stand
    int16_t RawCounter = 0;
    int32_t RawFuel = 0;
    int64_t Step = 0;                  // seconds since the last record taken (INT64_MAX: none)
    int64_t TakenBefore = INT64_MIN;   // the last record taken before this one
    bool ShortStep = false, Judged = false, MisdatedInside = false;
    bool AfterCut = false;   // the first record taken after a file that ends inside a record
    bool FuelMoved = false, FuelUncounted = false, OwnFuelDamaged = false;
    bool BySpeeds = false, CounterMoved = false, GapDisagrees = false, CounterCarried = false,
         LastCounterDamaged = false;
    // The seconds of an unknown gap that stay unknown (wall seconds); the rest is the recorder off.
    int64_t UnknownFrom = INT64_MIN, UnknownTo = INT64_MAX;
    // The seconds skipped records name stay unknown too.
    bool UnknownNamed = false;
    int VMax = 0, VMin = 0;
    NamedSeconds::Within InGap;
    bool SkippedInGap = false;
    // The engine speed of the record taken is judged unknown: its seconds are noted so, their
    // stored 0 no reading of the engine standing.
    bool RevUnknown = false;
    bool Hole = false;
    uint8_t GapCover = 0;
    bool Covers = false;
    // The values the seconds without a record carry: the counters only.
    int32_t CarriedAcc = 0;
    int16_t CarriedDist = 0;
    uint8_t V = 0;
};

class OneSecondReader {
public:
    OneSecondReader(ReadRequest& request, const ServerConfig& config, SamplePages& pages, AlldataWarnItems& warnings,
                    ChartCoverage* coverage);
    // The day files and the ten-second counters (may throw ReaderError).
    void Prepare();
    // Reads page n; false when the card is refused (`message` says why).
    bool ReadDay(int n, QString& message);
    // The last record taken and the last written, for the request.
    void Finish();

private:
    // The day's file and page: set up, the skipped records' seconds named, the speeds and engine
    // speeds judged over the whole file (SpeedJudge), the page finished after its last record.
    void SetUpDay(DayRecords& day, const QByteArray& data, qsizetype offset);
    void NameSkipped(DayRecords& day);
    void JudgeDaySpeeds(DayRecords& day);
    std::vector<uint8_t> SpeedJudgedRecords(const DayRecords& day, std::vector<int64_t>& at) const;
    bool OffTimelineWithin(DayRecords& day, int64_t after, int64_t before);
    bool BlockDatedLateAfter(DayRecords& day, const RecordStep& now);
    void FinishDay(DayRecords& day);

    // A record, step by step (ReadRecord calls them in this order).
    void ReadRecord(DayRecords& day, qsizetype r);
    // Decoded and taken, or skipped (misdated, a copy, a speed judged damaged).
    bool TakeOrSkip(DayRecords& day, RecordStep& now);
    // Whether the step from the last record taken is covered as it stands.
    void JudgeStep(DayRecords& day, RecordStep& now);
    // Whether a step past the moving gap while moving holds records lost while driving on.
    bool DrivenAcross(const DayRecords& day, const RecordStep& now);
    // The fuel counter over a covered step; false: the record is skipped for its fuel.
    bool JudgeFuelStep(DayRecords& day, RecordStep& now);
    bool JudgeFuelAhead(DayRecords& day, RecordStep& now);
    bool FuelThroughSkipped(const DayRecords& day, const RecordStep& now) const;
    bool FuelStuckAhead(const DayRecords& day, const RecordStep& now) const;
    const uint8_t* Ahead(const DayRecords& day, const RecordStep& now, int64_t within, int64_t& at) const;
    // A step not covered: the recorder off, or unknown where the counters moved across it.
    void JudgeGap(DayRecords& day, RecordStep& now);
    void JudgeMovedGap(DayRecords& day, RecordStep& now, int64_t holeSeconds);
    void JudgeGapFuel(DayRecords& day, RecordStep& now, int64_t holeSeconds);
    void JudgeGapCounter(DayRecords& day, RecordStep& now, int64_t holeSeconds);
    void JudgeLostRun(DayRecords& day, RecordStep& now, int64_t holeSeconds);
    void JudgeSkippedGap(DayRecords& day, RecordStep& now, int64_t holeSeconds);
    // Kind 0: the distance counter against the speeds since its last sound value.
    void JudgeCounter(DayRecords& day, RecordStep& now);
    void JudgeRevolution(DayRecords& day, RecordStep& now);
    // A hole or not, the record noted, the values the seconds before it carry.
    void NoteTaken(DayRecords& day, RecordStep& now);
    void CountDistance(DayRecords& day, RecordStep& now);
    void CountFuel(RecordStep& now);
    // The record's seconds on the page (and the page before's, across midnight).
    void PlaceRecord(DayRecords& day, RecordStep& now);
    void CoverBefore(DayRecords& day, RecordStep& now, const SpeedRamp& ramp);
    void FillGap(DayRecords& day, RecordStep& now, int from, int end);
    void KeepLast(DayRecords& day, RecordStep& now, int end);

    // The seconds a record fills.
    uint8_t GapCoverAt(const RecordStep& now, int64_t wall);
    void NoteRevolution(DayRecords& day, const RecordStep& now, int j);
    void OwnSecond(DayRecords& day, const RecordStep& now, int j);
    void CoveredSecond(DayRecords& day, const RecordStep& now, int j);
    void CountBands(const SamplePage& page, int j);

    ReadRequest& Request;
    const ServerConfig& Config;
    SamplePages& Pages;
    AlldataWarnItems& Warnings;
    ChartCoverage* Coverage;
    const int Kind = Request.DataKind;
    const int RecSize = Kind == 0 ? 20 : 32;
    const int FuelOffset = Kind == 0 ? 8 : 4;   // of the fuel counter in a record
    OperationDay& Op = Request.Ops[0];
    const int BreakTime = Config.BreakTime;
    bool Warned = BreakTime < 0;
    int64_t LastTime = WallSeconds(ZeroDate());
    int16_t Shift = 0;
    int64_t LastTaken = INT64_MIN;
    // Kind 0: the card's distance counter at its last sound value, when that was, and what the
    // speeds drove since (km/h over seconds): a counter is judged against all of it.
    int16_t SoundCounter = 0;
    int64_t SoundTime = INT64_MIN;
    int64_t Driven = 0;
    int16_t SoundStored = 0;        // the stored counter at the last sound value
    bool CounterBySpeeds = false;   // the last record's counter went on by the speeds
    // The sound value before the last one (for when the last one proves damaged).
    int16_t PrevSoundCounter = 0, PrevSoundStored = 0;
    int64_t PrevSoundTime = INT64_MIN;
    // The stored counter of the record before the last sound value: the seconds before it keep
    // it when that value proves damaged (the speeds may have carried it past the value before).
    int16_t BeforeSoundStored = 0;
    // A counter taken up again (after a hole, or a run taken as it moving) at the value it was
    // stuck at while the speeds carried it on: the counts they carried it by, which its jump when
    // it lets go holds again.
    int16_t StuckAt = 0;
    int64_t StuckCounted = 0;
    // Where the counter stood before the last run of damaged values taken as the counter itself
    // moving (its time INT64_MIN once the counter moved on from that run): a run stuck at a value
    // while the vehicle stood reads so too, and the counter after a pause shows which it was.
    int16_t BeforeRunCounter = 0;
    int64_t BeforeRunTime = INT64_MIN, BeforeRunDriven = 0;
    // The card's fuel counter at the last record taken and the fuel counted from the trip's start.
    int32_t LastFuel = 0;
    int64_t Fuel = 0;
    // For when the last record's fuel proves damaged: the step counted up to it (-1: none) and
    // the time of the record before it.
    int64_t LastFuelStep = -1, FuelBeforeTime = INT64_MIN;
    // The last record's own fuel proved damaged (the counter's value carried over it): the step
    // counted up to LastFuel is an earlier record's, vouched for by the records since.
    bool LastFuelCarried = false;
    // Seconds the engine ran since the fuel counter last moved: a counter stuck meanwhile owes
    // what the engine burnt over them, and its step when it lets go is no damage.
    int64_t FuelStill = 0;
    // The burn a step to `value` may owe for those seconds: none onto the counter's limit, which is
    // what a counter stuck there reads, not one letting go (judged over its own seconds).
    int64_t OwedBurn(int32_t value) const { return counters::FuelAtLimit(value) ? 0 : FuelStill; }
    // Whether the fuel counter can step from the last value taken to this record's over `seconds`
    // and the burn it owes.
    bool FuelStepFits(const RecordStep& now, int64_t seconds) const
    {
        return counters::FuelStepPossible(counters::FuelStep(LastFuel, now.RawFuel), seconds + OwedBurn(now.RawFuel));
    }
    // The fuel counter's last steps since the trip's start or a hole, counted as they stood.
    counters::FuelMoves FuelMoves;
    counters::DamagedRun CounterRun, FuelRun;
    int LastRevolution = 0;   // of the last record taken
    // The last record taken on the pages before, for the speeds of the next page's first records.
    std::optional<speeds::SpeedSample> SpeedBefore;
    // Likewise the last engine speed known (at the last record taken), for the engine speeds of
    // the next page's first records.
    std::optional<speeds::SpeedSample> RevBefore;
    // A record taken with an engine speed: the card's engine speed is recorded, so a moving record
    // without one has lost it.
    bool EngineSeen = false;
    int16_t LastRawCounter = 0;   // the counters as the last record taken holds them
    int32_t LastRawFuel = 0;
    // A page whose seconds after its last record wait for the next page's first record (a
    // record across midnight covers them, as it covers seconds on its own page).
    int TailPage = 0, TailFrom = 0;
    NamedSeconds Named;
    // Records skipped since the last one taken, on the pages before too (a day's records all
    // dated elsewhere leave the stretch up to the next day's first record to them).
    bool SkippedBefore = false;
    int64_t SkippedRecordsBefore = 0;
    int64_t LastWritten = INT64_MIN;
    const ChartLayout Layout = OneSecondLayout(Kind);
    const int64_t TripStart = WallSeconds(Op.StartTime), TripEnd = WallSeconds(Op.EndTime);
    // The last whole record of the files before: a file without one is cut only
    // when its bytes begin a record that continues it.
    std::optional<QByteArray> RecordBefore;
    // A file read ended inside a record: the seconds the cut took lie before the next record
    // taken, and nothing is counted across them.
    bool CutBefore = false;
    std::vector<ChartDayFile> DayFiles;
    // The first whole record of the first file after page `NextDayOf` that holds one (empty: none).
    int NextDayOf = 0;
    QByteArray NextDayFirst;
    const uint8_t* FirstRecordAfterDay(int n, int64_t after);
    std::unordered_map<int64_t, int> TenCounters;
};

} // namespace onesecond
