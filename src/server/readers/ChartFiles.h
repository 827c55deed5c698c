#pragma once
// How a card's chart files are laid out on disk, judged from their own bytes: which day a file
// holds (by its records' dates, not its name), where its first whole record begins (stray bytes
// before it), and whether it ends inside a record (the only evidence that it was cut).
#include "server/readers/ServerTrip.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The layout of one kind of chart record.
struct ChartLayout {
    int Size = 0;          // bytes of a record
    int TimeAt = 0;        // offset of its 6 time bytes
    int CounterAt = -1;    // offset of a counter that only grows (-1: none)
    int CounterBytes = 0;  // 2 (a 16-bit distance counter in 0.1 km) or 4 (a fuel counter in mL)
    int MaxStep = 0;       // the most that counter moves from one record to the next
    bool Speeds = false;   // its first bytes are the speed (km/h) and the engine speed
};
ChartLayout OneSecondLayout(int dataKind);
ChartLayout TenSecondLayout();

// The number the low `shown` bytes of the counter of the record at `record` read (little-endian).
int64_t CounterLowBytes(const uint8_t* record, const ChartLayout& layout, int shown);

// Where the records of `bytes` begin: 0, or the first offset within one record at which more of
// the first records carry a valid time within the trip's span [from, to] (stray bytes before
// the first record). Bytes before the offset are ignored, as those after the last whole record.
qsizetype ChartRecordOffset(const QByteArray& bytes, const ChartLayout& layout, int64_t from, int64_t to);

// Whether the bytes after the last whole record are the beginning of a record that follows it
// (the file was cut while that record was written), judged by every byte there is, however few:
// a speed the vehicle reaches from the last record's in a second, an engine turning under a
// moving vehicle, a counter that continues the last record's (as far as its bytes go) and a
// time not before it (of its day when it is in the same file). Stray bytes, which the format
// ignores, do not. A file without a whole record is judged the same way against `before`, the
// last whole record with a time of the channel's files before (LastDatedRecord; none: the
// channel's first bytes, taken as cut).
// `counterAllowance(from, last)`, where given, is the most the counter may have moved from the
// record at second `from` to the one after the record at second `last`, by what else the card
// recorded of those seconds (a ten-second file's distance by the one-second speeds); the counter
// is held to it besides its own step, for a file without a whole record from `before`.
bool EndsInsideRecord(const QByteArray& bytes, qsizetype offset, const ChartLayout& layout,
                      const std::optional<QByteArray>& before = std::nullopt,
                      const std::function<int64_t(int64_t from, int64_t last)>& counterAllowance = {});
// The bytes of the last whole record from `offset` (none without a whole record).
std::optional<QByteArray> LastWholeRecord(const QByteArray& bytes, qsizetype offset, const ChartLayout& layout);
// The last whole record from `offset` with a time: the one the next file's first bytes are judged
// by. Whole "records" without a time after it are stray bytes, which nothing continues (none: no
// whole record has a time).
std::optional<QByteArray> LastDatedRecord(const QByteArray& bytes, qsizetype offset, const ChartLayout& layout);

// The file read for one day page.
struct ChartDayFile {
    QString Path;    // empty: none
    int Holds = 0;   // the page whose records the file named for this page holds and is read for
                     // (this page's own records are in no file); 0: not so
};
// The file of each day page from 1 (index 0 unused): the file named for the page, unless it
// holds no records of the page and a file named for another page does (day files swapped or
// misnamed, the page's own file missing or empty). A page whose named file another page reads
// and whose records no file holds has none, unless a named file that no page reads holds fewer
// bytes than a record (a day's file cut in its first record, then swapped): it reads that one.
// `named(n)` gives the path of the file named for page n (empty when there is none).
std::vector<ChartDayFile> ChartDayFiles(const OperationDay& op, int count, const ChartLayout& layout,
                                        const std::function<QString(int)>& named);
