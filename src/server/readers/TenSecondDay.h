#pragma once
// A day page's 10-second chart file as the ten-second reader reads it: its bytes, its records'
// times judged against the whole file, the page's slots the records fill, and the records ahead
// of one that tell whether its counter is that record's damage.
#include "server/readers/ChartFiles.h"
#include "server/readers/ChartReaderSupport.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tensecond {
using chartreader::PageSpan;
using chartreader::SpeedRun;

// A 10-second record covers the slots since the one before when it follows it by at most this
// (the same few seconds late as a one-second record).
constexpr int64_t kTenSecondCovered = 10 + chartreader::kCoveredSeconds;

// A step from the last record taken is judged over at most this long: a counter stuck longer
// goes on by the speeds.
constexpr int64_t kLongestJudged = 1800;

// A day page's file as read: its bytes from its first record, noted in the coverage.
struct DayFile {
    QString Path;   // empty: none
    QByteArray Data;
    qsizetype Offset = 0;
    ChartCoverage::File* Noted = nullptr;
};

// Reads the file of page n (`relative`: its name in the card's folder; `recordBefore`: the last
// whole record of the files before, passed on to the next).
DayFile OpenDayFile(const ReadRequest& request, const SamplePages& pages, ChartCoverage* coverage, int n,
                    const ChartDayFile& dayFile, const QString& relative, std::optional<QByteArray>& recordBefore);

// A day page and its file's records, as the records taken fill the page's slots.
struct Day {
    // Throws when the page has no slots to fill.
    Day(int n, SamplePage& page, DayFile file, const ReadRequest& request);

    int N = 0;
    SamplePage& Page;
    DayFile File;
    PageSpan Span;
    int64_t Sound = 0;   // the page's last sound second
    int SlotTotal = 0;
    int64_t PStart = 0;
    const uint8_t* Raw = nullptr;   // the first record
    qsizetype Count = 0;
    std::vector<int64_t> Times;   // each record's time (JudgeFile)
    chartreader::DatedRecords Dated;
    std::vector<uint8_t> OnTimeline;
    // The records taken on the page so far: the last one's time and slot.
    int64_t Prev = 0;
    int Last = 0;
    int64_t LastOnPage = 0;
    bool FirstOnPage = true;
    chartreader::DamagedRecords Damaged;

    void fill(int slot, int16_t dist, const std::array<int32_t, 4>& temps);
    // The first record on the file's timeline after record r (at t), within `within` seconds.
    const uint8_t* ahead(qsizetype r, int64_t t, int64_t within, int64_t& at) const;
    // Fills the slots from `from` up to `end` (the slot of the record at t) over a step left to
    // the speeds since `lastTaken`, `speedSum` (km/h over seconds) on top of them, from
    // `carried` on; the distance carried to the record.
    int16_t fillFromSpeeds(const SamplePages& pages, int from, int end, int64_t t, int64_t lastTaken, int64_t speedSum,
                           int16_t carried, const std::array<int32_t, 4>& temps);
    // Fills the slots after the last record by the page's speeds, `speedSum` on top of them,
    // from `base` on; the distance at the page's end.
    int16_t fillRestFromSpeeds(int16_t base, int64_t speedSum, const std::array<int32_t, 4>& temps);
};

// Whether a counter that moved forward at the record r (at t), within what the speeds allow,
// is this record's damage (a low bit flipped while the vehicle crawls): the next record steps
// back to where the counter stood at the last record taken, a step the speeds across both
// explain. No sound counter ever steps back.
bool SteppedBackAfter(const SamplePages& pages, const Day& day, qsizetype r, int64_t t, int16_t counter,
                      int64_t lastTaken, int16_t lastCounter);

// Whether a counter that moved across a pause at the record r (at t) is this record's damage (a
// spike, a flipped bit): the next record's counter agrees with the one before the pause
// (`gapCounter`, the speeds over the pause `gapSpeeds`) and not with this one, or no record
// comes after it to say the counter moved (`lastDay`: the trip's last), or it reads the
// counter's limit across a pause whose fuel stood.
bool PauseMoveDisowned(const SamplePages& pages, const Day& day, qsizetype r, int64_t t, int16_t counter,
                       int16_t gapCounter, const SpeedRun& gapSpeeds, bool lastDay);

// Whether every record of a page's file on its timeline (`onTimeline`, up to `sound`) was dated
// aside as one block, its clock minutes early or late: their distance counter follows the page's
// one-second speeds closely once moved in time by one shift (within a day), and not where
// the records stand. Such records are all misdated: the speeds hold the page's distance, and a
// counter taken where it stands would count under the wrong seconds what it counted already.
// Records misdated by seconds are left to the counter's track (CounterTrack).
bool FileDatedAside(const SamplePage& page, const uint8_t* raw, const std::vector<int64_t>& times,
                    const std::vector<uint8_t>& onTimeline, int64_t sound);

// Takes off the timeline the short runs of a page's ten-second records (`times` in file order)
// kept between runs skipped as out of order (and one at the file's start before such a run),
// where the file holds two such runs or more and the run's counter steps from the run kept
// before it, or on to the one after, as the speeds between them cannot drive. The file's order
// is broken there in several places (minutes of records swapped in pairs): the runs the
// timeline keeps are dated no better than those it skips, their counters a minute or so off
// the speeds either way, and the speeds hold those seconds' distance.
void RunsAmidOutOfOrder(const SamplePage& page, const uint8_t* raw, const std::vector<int64_t>& times, int64_t sound,
                        std::vector<uint8_t>& onTimeline);

// The records of a page's ten-second file (`times` in file order, as JudgeFile gave them) that a
// block dated aside holds (chartreader::BlocksDatedAside), its counter judged against the page's
// one-second speeds. Taken where it stands, the counter would count under the wrong seconds what
// the speeds drove there, and cost the sound records it overlaps; off the timeline, the speeds
// hold its seconds' distance.
std::vector<uint8_t> BlocksDatedAside(const SamplePage& page, const uint8_t* raw, const std::vector<int64_t>& times,
                                      int64_t sound);
} // namespace tensecond
