#pragma once
// What the chart readers (one-second pages, 10-second files, route file) and the sound-part
// judgement share: record times and page spans, speed runs over the pages, distance counter
// allowances, the damaged-records bookkeeping and the judgement of a file's records.
#include "server/readers/CardReaders.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerTrip.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace chartreader {
int16_t ToInteger(float v);

constexpr int64_t kNoTime = INT64_MIN;
// A record up to this many seconds after the one before covers the seconds between (a recorder
// a second or two late); a longer stretch without records is the recorder off on a sound card.
constexpr int kCoveredSeconds = 3;

// The one-second channel over the wall seconds from < s <= to, across pages: the sum of its
// speeds (km/h over seconds; 360 of them make 0.1 km) and whether it recorded every one of them.
struct SpeedRun {
    int64_t SpeedSum = 0;
    bool Whole = true;
    int64_t Seconds = 0;   // the seconds it recorded
    int64_t Moving = 0;    // of those, the seconds with a speed
    int64_t Unknown = 0;   // the seconds in a hole (a cut, a missing day, a damaged record)
};
SpeedRun SpeedsBetween(const SamplePages& pages, int64_t from, int64_t to);

// A file's first and last records whose time names a second (-1: none). A record without a
// time between them is a damaged record; bytes before the first or after the last are stray.
struct DatedRecords {
    qsizetype First = -1, Last = -1;
    bool amid(qsizetype r) const { return First < r && r < Last; }
};
DatedRecords FindDatedRecords(const std::vector<int64_t>& times);

// The last second of page n that the readers take (a card cut short, a day without its file).
int64_t PageSoundEnd(const ReadRequest& request, int n);

// The stored counter of a record: after seconds without samples (a cut, a missing day) the
// counter goes on from the value before them, so that no distance is counted where no speed
// is; `shift` is what the stored counters lie below the card's from then on.
int16_t StoredCounter(int16_t raw, int16_t carried, bool rebase, int16_t& shift);

// Notes what a chart reader found of page n's file (`relative` when the file is missing).
ChartCoverage::File* NoteFile(std::vector<ChartCoverage::File>* files, int n, const QString& folder,
                              const QString& path, const QString& relative, const std::optional<QByteArray>& data);

// Notes a record taken at t, with the card's distance counter when the record has one.
void NoteRecord(ChartCoverage::File* file, int64_t t, std::optional<int16_t> counter);
// The same for a record with a counter, called once a record: takes the counter as it is.
void NoteRecord(ChartCoverage::File* file, int64_t t, int16_t counter);

// Notes the fuel counter of a record taken at t, before NoteRecord notes the record.
void NoteFuel(ChartCoverage::File* file, int64_t t, int32_t fuel);

// "2時間50分32秒", without the leading units that are 0.
QString DurationText(int64_t seconds);

// What a distance counter may move over `seconds` in which the speeds sum to `speedSum` (km/h
// over seconds; 360 of them make 0.1 km): the speeds' distance with a quarter more for a speed
// sensor and a counter that disagree a little, a km/h a second for the speeds' whole numbers,
// and two counts for the counters' own rounding. A step further (a step back reads as one of
// nearly 65,536) is no wrap and no drive: the record is damaged.
int CounterAllowance(int64_t speedSum, int64_t seconds);

// The fastest a vehicle drives (the largest speed a record holds), for seconds without speeds.
constexpr int64_t kTopSpeed = 255;

// Records an intact card cannot hold, skipped by a chart reader and told once per file: off the
// file's timeline (the longest run of its records in time order, as an intact card writes
// them: JudgeChannel), with a distance counter the speeds around cannot explain (a counter
// spike, a counter stuck while the vehicle moves), or with more fuel than any engine burns; and
// gaps while the vehicle moved whose counters moved otherwise than its speeds; and speeds no
// vehicle reaches from the records around them (SpeedJudge).
struct DamagedRecords {
    int OutOfOrder = 0;
    int64_t FirstOutOfOrder = 0;
    int Counter = 0;
    int64_t FirstCounter = 0;
    int Fuel = 0;
    int64_t FirstFuel = 0;
    int FuelCarried = 0;
    int64_t FirstFuelCarried = 0;
    int Gap = 0;
    int64_t FirstGap = 0;
    int OutsideTrip = 0;
    int64_t FirstOutsideTrip = 0;
    int Speed = 0;
    int64_t FirstSpeed = 0;
    int Revolution = 0;
    int64_t FirstRevolution = 0;
    int NoTime = 0;
    int64_t NoTimeAfter = 0;
    // A record was skipped since the last one taken: the seconds up to the next are unknown,
    // as many as the records skipped (SkippedRecords) when the counters show no more.
    bool Skipped = false;
    int64_t SkippedRecords = 0;

    // `stood`: the skipped record and the one taken before it stand. Records off the timeline
    // where the vehicle stood leave the seconds up to the next record to what the counters say
    // across them (a run swapped beside a pause of the recorder leaves the pause as it was).
    void outOfOrder(int64_t t, bool stood)
    {
        Skipped = Skipped || !stood;
        ++SkippedRecords;
        if (OutOfOrder++ == 0)
            FirstOutOfOrder = t;
    }
    // A record dated on another day of the trip among this day's records: misdated, told with
    // the records out of order (the caller keeps the skipped seconds' count).
    void otherDay(int64_t t)
    {
        if (OutOfOrder++ == 0)
            FirstOutOfOrder = t;
    }
    void counter(int64_t t)
    {
        if (Counter++ == 0)
            FirstCounter = t;
    }
    void fuel(int64_t t)
    {
        Skipped = true;
        ++SkippedRecords;
        if (Fuel++ == 0)
            FirstFuel = t;
    }
    // A fuel value judged damaged by the records after it, in a record that is taken all the
    // same (its speed sound, the fuel carried over it).
    void fuelOf(int64_t t)
    {
        if (FuelCarried++ == 0 || t < FirstFuelCarried)
            FirstFuelCarried = t;
    }
    // A speed no vehicle reaches from the records around it, or no reading: the record is skipped
    // and its second unknown.
    void speed(int64_t t)
    {
        Skipped = true;
        ++SkippedRecords;
        if (Speed++ == 0)
            FirstSpeed = t;
    }
    // An engine speed not known in a record taken all the same (its speed and counters sound).
    void revolution(int64_t t)
    {
        if (Revolution++ == 0)
            FirstRevolution = t;
    }
    // A record whose time names no second, between dated records: it held one of the seconds
    // between those around it, skipped as any misdated record is. `after`: the last time read
    // before it.
    void noTime(int64_t after, bool stood)
    {
        Skipped = Skipped || !stood;
        ++SkippedRecords;
        if (NoTime++ == 0)
            NoTimeAfter = after;
    }
    void gap(int64_t t)
    {
        if (Gap++ == 0)
            FirstGap = t;
    }
    // A record dated outside the trip (before its start or after its end): misdated, or
    // written past the header's end; either way not the trip's.
    void outsideTrip(int64_t t)
    {
        if (OutsideTrip++ == 0)
            FirstOutsideTrip = t;
    }
    void tell(ReadRequest& request, const QString& proc, const QString& path)
    {
        const QString name = QDir(request.Folder).relativeFilePath(path);
        // `text` holds the count (%1) and the first record's time (%2).
        const auto say = [&](int count, int64_t first, const QString& text) {
            if (count > 0)
                AddReaderNotice(request, proc,
                                name + text.arg(count).arg(FromWallSeconds(first).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))));
        };
        say(OutOfOrder, FirstOutOfOrder,
            QStringLiteral("に日時の順序が乱れた記録が%1件あります（最初は %2 と記された記録）。壊れた記録として登録しません"));
        say(Counter, FirstCounter,
            QStringLiteral("に速度の記録と合わない走行距離の記録が%1件あります（最初は %2 の記録）。"
                           "壊れた記録として登録せず、その間の走行距離は速度の記録から求めます"));
        say(Fuel, FirstFuel,
            QStringLiteral("にエンジンが消費できる量を超えた燃料の記録が%1件あります（最初は %2 の記録）。"
                           "壊れた記録として登録せず、その秒は記録がないものとして登録します"));
        say(FuelCarried, FirstFuelCarried,
            QStringLiteral("にエンジンが消費できる量を超えた燃料の記録が%1件あります（最初は %2 の記録）。"
                           "その燃料の値は使わず、前後の記録から求めます"));
        say(OutsideTrip, FirstOutsideTrip,
            QStringLiteral("に運行の期間外の日時の記録が%1件あります（最初は %2 と記された記録）。運行の記録として登録しません"));
        say(Speed, FirstSpeed,
            QStringLiteral("に前後の記録から車両が出せない速度の記録が%1件あります（最初は %2 の記録）。"
                           "壊れた記録として登録せず、その秒は記録がないものとして登録します"));
        say(Revolution, FirstRevolution,
            QStringLiteral("に読めないか車両の速度と合わないエンジン回転数の記録が%1件あります（最初は %2 の記録）。"
                           "その秒のエンジン回転数は不明として登録します"));
        say(NoTime, NoTimeAfter,
            QStringLiteral("に日時の読めない記録が%1件あります（最初は %2 の記録の後）。"
                           "壊れた記録として登録せず、その秒は記録がないものとして登録します"));
        say(Gap, FirstGap,
            QStringLiteral("に走行中に記録が途切れ、前後の距離や燃料の記録が速度と合わない所が%1か所あります"
                           "（最初は %2 の記録の前）。その間は記録がないものとして登録します"));
    }
};

// A page's first and last second, taken once for all of its records.
struct PageSpan {
    explicit PageSpan(const SamplePage& page) : Start(WallSeconds(page.RecStart)), End(WallSeconds(page.RecEnd)) {}
    int64_t Start;
    int64_t End;
};

// IsRecordInPage for a page whose span is taken already.
bool IsRecordInSpan(const PageSpan& span, const uint8_t* bytes, int64_t& seconds);

// The records of a page's file judged against the whole file: `times` receives each record's
// time (kNoTime when it has none), and the result marks the records on the file's timeline.
// Records off the page or after its sound part take no part (the readers skip them); those
// dated before the last record taken on the pages before are damaged. `pace`: the seconds from
// one record to the next. `grid`: a second the channel writes a record at, when it writes one
// every `pace` seconds from the trip's start (OffGridBlocks); kNoTime for none. `aside`: records
// judged dated aside already (1), off the timeline whole.
std::vector<uint8_t> JudgeFile(const uint8_t* raw, qsizetype count, int recSize, const PageSpan& span, int64_t sound,
                               int64_t lastTaken, int64_t pace, std::vector<int64_t>& times, int64_t grid = kNoTime,
                               const std::vector<uint8_t>* aside = nullptr);

// The records of a file (their times in file order, kNoTime for none) that a block dated aside
// holds: a recorder that writes a record every `pace` seconds on the trip's grid (`grid` one of
// its seconds) keeps to it, so where the file steps back in time, from a run of records on the
// grid to a run off it or the other way round, the run off the grid is the block dated early or
// late, whole: the part of it that overlaps sound records and the part that does not. Runs on
// the same seconds of each `pace` tell nothing by their seconds and are left to the timeline.
std::vector<uint8_t> OffGridBlocks(std::span<const int64_t> times, int64_t pace, int64_t grid);

// The records of a file (their times in file order, kNoTime for none) that a block dated aside
// whole holds, told by its times alone: the records after which (or before which) the file steps
// back in time, back (or on) to the nearest hole that, the block moved back by it, overlaps none
// of the records beyond the step; pauses of the block's own, too short for that, lie within it.
// Or a run of records off the trip's grid in one phase, going on (`grid` one of its seconds, as
// OffGridBlocks) after records on it, up to the next record on it or the file's end. `opens`,
// when not kNoTime, is the second a sound file's first record names (the file opens the trip):
// it stands before the first record, so a block from there shows the hole it left and its grid
// (the trip's, `opens` on it). `closes`, when not kNoTime, is the last second a sound file's
// records may name (the file closes the trip): records past it are a block dated late, to the
// nearest hole that, the block moved back by it, ends it by then. `earliest`, when not kNoTime,
// is the first second of the file's page. A step back that no block dated late explains (none
// fits, or it would start at the file's first record and, moved back, leave the page) and that no
// hole after it clears is a block dated early to the file's end: when it steps back to before the
// page, or moved on past the step it ends by `closes`. A sound file never steps back nor leaves
// its grid nor its page nor outlasts its trip, and the only other reading takes the records beside
// it for moved by as much. `recorded`, when given, tells whether the other channel shows the
// recorder on at a second: where the file's first records dated late and the block after the step
// dated early to the file's end fit the times alike, the one reading that leaves every record at a
// second the recorder was on at, moved or not, is taken (no record is written while it is off).
std::vector<uint8_t> BlocksMovedWhole(std::span<const int64_t> times, int64_t pace, int64_t grid,
                                      int64_t opens = kNoTime, int64_t closes = kNoTime,
                                      int64_t earliest = kNoTime,
                                      const std::function<bool(int64_t)>& recorded = {});

// How far distance counters stray from the speeds they are judged by, past their rounding (two
// counts) and a sixteenth of what the speeds drove (km/h over seconds): > 0, they do not follow.
inline int64_t CounterStray(int64_t counts, int64_t driven)
{
    return std::llabs(counts * 360 - driven) - (2 * 360 + driven / 16);
}

// How a block's counters follow the speeds with the block moved `shift` seconds back from where
// it stands (0: where it stands), judged by the counters that the block moved `also` seconds
// back would judge too.
struct BlockStray {
    int64_t Worst = INT64_MIN;   // CounterStray at its worst, step by step and from the first
    int64_t Off = INT64_MIN;     // how far the counts miss the speeds at worst (km/h over seconds)
    int Counted = 0;             // the counts moved over what was judged
    bool Covered = false;        // judged under two thirds of the block at least

    void judge(int64_t counts, int64_t driven)
    {
        Worst = std::max(Worst, CounterStray(counts, driven));
        Off = std::max<int64_t>(Off, std::llabs(counts * 360 - driven));
    }
};

// The records of a file (`times` in file order, as JudgeFile gave them) that a block dated aside
// holds, its clock half a minute to a day early or late. A block is a run of 60 records
// or more, each at most `covered` seconds after the one before, between steps of the file
// elsewhere in time (a jump, a step back); `onPage(k)`: record k may belong to one. It is
// misdated where its counters stray from the speeds where it stands (`stray(from, last, 0, s)`)
// and follow them, counting a kilometre at least, once it is moved back into the seconds it left
// (`stray(from, last, s, s)`): next to the record before it in the file, or the one after it
// (`pace` seconds from it); where no other record of the page lies, and the page holds others.
// Where it stands it is judged by the counters the move keeps under it: one damaged counter at
// its edge, which the move leaves out, makes no block of a steady drive dated aside (a move past
// the block's own length keeps none, and the block is judged by its own). A block that where it
// stands keeps within the slack allowed for a sensor and a counter that disagree, but strays past
// its rounding, is misdated too where moved it follows within its rounding alone: a drive's
// counts dated a minute off fit the speeds beside them only loosely while the vehicle speeds up
// or slows down. The block is then damage whole:
// kept at the seconds it names, it would drive where the vehicle stood and stand where it drove,
// under counters that say otherwise, and cost the sound records it overlaps.
std::vector<uint8_t> BlocksDatedAside(std::span<const int64_t> times, int64_t pace, int64_t covered,
                                      const std::function<bool(size_t)>& onPage,
                                      const std::function<BlockStray(size_t from, size_t last, int64_t shift, int64_t also)>& stray);

// Whether record k of a file is on its timeline after the second t: its time within the page's
// span and the file's sound part.
bool OnTimelineAfter(const std::vector<int64_t>& times, const std::vector<uint8_t>& onTimeline, PageSpan span,
                     int64_t sound, qsizetype k, int64_t t);

// The first record of a file on its timeline after record r (at t), within `within` seconds
// of it, its time in `at`; null when none: the records after an impossible step, that tell
// which side of it is damaged.
const uint8_t* RecordAhead(const uint8_t* raw, qsizetype count, int recSize, const std::vector<int64_t>& times,
                           const std::vector<uint8_t>& onTimeline, PageSpan span, int64_t sound, qsizetype r, int64_t t,
                           int64_t within, int64_t& at);

// Whether a chart reader takes the record at time `t` (as JudgeFile gave it) on the page of
// `span`: not without a time, nor after the page's sound part, nor off the page; one off the
// file's timeline is counted as damaged (`stood`: as DamagedRecords::outOfOrder). `lastTime`
// follows every dated record up to the sound part, on the page or not.
bool TakeRecord(int64_t t, const PageSpan& span, int64_t sound, bool onTimeline, bool stood, int64_t& lastTime,
                DamagedRecords& damaged);
} // namespace chartreader
