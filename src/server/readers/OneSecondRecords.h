#pragma once
// What the one-second chart reader needs around its records (OneSecondChart.cpp reads them).
#include "server/readers/CardReaders.h"
#include "server/readers/ChartReaderSupport.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace onesecond {

// The name a chart day file carries for page `page` of a kind-`kind` card.
QString ChartName(int kind, int page);

// Fills the one-second channels of seconds from..to with the carried values (empty file, tail);
// `acc` is the fuel counter carried.
void FillChartDefaults(const ReadRequest& request, SamplePage& page, int from, int to, bool emptyFile, int32_t acc);

// Second j of a page that a record on the next page covers (a gap across midnight while the
// vehicle moves): the record's speed and revolutions, the other channels carried from j - 1.
void CoverSecond(const ReadRequest& request, SamplePage& page, int j, uint8_t speed, int revolution);

// Whether a fuel step of `step` over `seconds` up to record r (at t, reading `fuel`) is larger
// than each of the next few steps of the counter (scaled to their seconds) by more than its
// rounding; false when no record follows within the moving gap.
bool FuelStepPastAhead(const uint8_t* raw, qsizetype count, int recSize, int fuelOffset, const std::vector<int64_t>& times,
                       const std::vector<uint8_t>& onTimeline, const chartreader::PageSpan& span, int64_t sound, qsizetype r,
                       int64_t t, int32_t fuel, int64_t step, int64_t seconds);

// The most seconds a run of records lost next to a pause may take of it: more may be a whole
// drive, and the pause is unknown.
constexpr int64_t kLostRunSeconds = 900;

// The seconds that records skipped as damaged name (off their file's timeline, or dated on
// another day of the trip among a day's records), over the pages read so far. A stretch
// without records taken that holds some of them costs those seconds, wherever the file put
// the records: a block swapped with the one after it is read before the records around the
// seconds it names, and one dated onto another day lies in another day's file.
class NamedSeconds {
public:
    void add(int64_t t, bool moved)
    {
        dates_.push_back({t, moved});
        sorted_ = false;
    }
    struct Within {
        int64_t Count = 0;
        int64_t First = INT64_MAX, Last = INT64_MIN;
        bool Moved = false;   // one of them moves
    };
    // Those dated after `after` and before `before`.
    Within within(int64_t after, int64_t before)
    {
        sort();
        Within w;
        for (auto it = std::upper_bound(dates_.begin(), dates_.end(), Date{after, true});
             it != dates_.end() && it->Time < before; ++it) {
            ++w.Count;
            w.First = std::min(w.First, it->Time);
            w.Last = std::max(w.Last, it->Time);
            w.Moved = w.Moved || it->Moved;
        }
        return w;
    }

    // Whether a skipped record names second t.
    bool names(int64_t t)
    {
        sort();
        const auto it = std::lower_bound(dates_.begin(), dates_.end(), Date{t, false});
        return it != dates_.end() && it->Time == t;
    }

private:
    // Sorted once they are asked for, since they are added in the file's order.
    void sort()
    {
        if (!sorted_) {
            std::sort(dates_.begin(), dates_.end());
            sorted_ = true;
        }
    }
    struct Date {
        int64_t Time;
        bool Moved;
        friend bool operator<(const Date& a, const Date& b)
        {
            return a.Time != b.Time ? a.Time < b.Time : a.Moved < b.Moved;
        }
    };
    std::vector<Date> dates_;
    bool sorted_ = true;
};

// The distance counters of a kind-1 card's ten-second records, by their second: its one-second
// records hold none, and their speeds are judged against these. `oneSecondPaths` holds the
// one-second file each page reads (index 0 unused, empty: none); where a ten-second file's times
// leave two blocks alike dated aside, the seconds its records cover tell which. Two runs whose
// times were written in each other's place, their counter stepping back in time, judge nothing;
// nor does a block dated late past the last one-second record before the file's last record kept,
// where the recorder was off.
std::unordered_map<int64_t, int> TenSecondCounters(const ReadRequest& request, const OperationDay& op, int pages,
                                                   int64_t from, int64_t to,
                                                   const std::vector<QString>& oneSecondPaths);

// The records of a kind-1 card's one-second file (`times` in file order, as JudgeFile gave them)
// that a block dated aside holds (chartreader::BlocksDatedAside), its speeds judged against the
// ten-second counters (`tenCounters`, by their second). Its seconds are then unknown: its speeds
// kept at the seconds it names would drive where the vehicle stood and stand where it drove.
std::vector<uint8_t> BlocksDatedAside(const uint8_t* raw, qsizetype count, int recSize, const std::vector<int64_t>& times,
                                      const chartreader::PageSpan& span, int64_t sound,
                                      const std::unordered_map<int64_t, int>& tenCounters);

} // namespace onesecond
