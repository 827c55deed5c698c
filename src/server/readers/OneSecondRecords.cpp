// What the one-second chart reader needs around its records: their decoding, the channels of
// seconds no record fills, the fuel counter's steps ahead and the ten-second counters its speeds
// are judged by.
#include "server/readers/OneSecondRecords.h"

#include "server/readers/ChartFiles.h"
#include "server/readers/CounterJudge.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/SpeedJudge.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

using namespace chartreader;

void DecodeChartRecord20(const uint8_t* raw, ChartRecord& rec)
{
    rec = ChartRecord{};
    rec.Speed = raw[0];
    rec.Revolution = raw[1] <= 10 ? 0 : raw[1];
    rec.Distance = LeI16(raw + 2);
    rec.AccFlow = std::max<int32_t>(LeI32(raw + 8), 0);
    rec.Temp1 = raw[12];
    rec.Temp2 = raw[13];
    std::copy(raw + 14, raw + 20, rec.Time.begin());
}

void DecodeChartRecord32(const ReadRequest& request, const uint8_t* raw, ChartRecord& rec)
{
    rec = ChartRecord{};
    rec.Speed = raw[0];
    rec.Revolution = raw[1] <= 10 ? 0 : raw[1];
    rec.AccFlow = std::max<int32_t>(LeI32(raw + 4), 0);
    rec.GSenX = std::max(LeI16(raw + 8) + 600, 0);
    rec.GSenY = std::max(LeI16(raw + 10) + 600, 0);
    rec.GSenZ = std::max(LeI16(raw + 12) + 600, 0);
    rec.Mileage = request.MileageFlg == 1 ? LeI16(raw + 14) : 0;
    std::copy(raw + 26, raw + 32, rec.Time.begin());
}

void AddGSensorBand(std::array<int32_t, 11>& bands, int value, int offset)
{
    bands[size_t(std::min(std::abs(value - 600 - offset) / 5, 10))] += 1;
}

namespace onesecond {

QString ChartName(int kind, int page)
{
    return kind == 0 ? QString::number(page) : QStringLiteral("%1").arg(page, 2, 10, QLatin1Char('0'));
}

// Fills the one-second channels of seconds from..to with the carried values (empty file, tail);
// `acc` is the fuel counter carried.
void FillChartDefaults(const ReadRequest& request, SamplePage& page, int from, int to, bool emptyFile, int32_t acc)
{
    const OperationDay& op = request.Ops[0];
    const bool kind0 = request.DataKind == 0;
    const int16_t dist = kind0 ? ToInteger(op.Distance) : 0;
    for (int i = from; i <= to; ++i) {
        page.AccFlow[size_t(i)] = acc;
        if (kind0) {
            page.Distance[size_t(i)] = dist;
            page.Temp1[size_t(i)] = int16_t(request.LastTemps[0]);
            page.Temp2[size_t(i)] = int16_t(request.LastTemps[1]);
        } else {
            page.GSenX[size_t(i)] = 600;
            page.GSenY[size_t(i)] = 600;
            page.GSenZ[size_t(i)] = emptyFile ? int16_t(600) : int16_t(request.LastGSenZ);
        }
    }
}
// Second j of a page that a record on the next page covers (a gap across midnight while the
// vehicle moves): the record's speed and revolutions, the other channels carried from j - 1.
void CoverSecond(const ReadRequest& request, SamplePage& page, int j, uint8_t speed, int revolution)
{
    const auto carry = [j](auto& v) { v[size_t(j)] = v[size_t(j - 1)]; };
    page.Coverage[size_t(j)] = cover::Recorded;
    page.Speed[size_t(j)] = speed;
    page.Revolution[size_t(j)] = uint8_t(revolution);
    carry(page.AccFlow);
    if (request.DataKind == 1) {
        carry(page.GSenX);
        carry(page.GSenY);
        carry(page.GSenZ);
        if (request.MileageFlg == 1)
            carry(page.Mileage);
    } else {
        carry(page.Distance);
        carry(page.Temp1);
        carry(page.Temp2);
    }
}

// Whether a fuel step of `step` over `seconds` up to record r (at t, reading `fuel`) is larger
// than each of the next few steps of the counter (scaled to their seconds) by more than its
// rounding; false when no record follows within the moving gap.
bool FuelStepPastAhead(const uint8_t* raw, qsizetype count, int recSize, int fuelOffset, const std::vector<int64_t>& times,
                       const std::vector<uint8_t>& onTimeline, const PageSpan& span, int64_t sound, qsizetype r, int64_t t,
                       int32_t fuel, int64_t step, int64_t seconds)
{
    constexpr int64_t kRounding = 2;
    constexpr int kSteps = 3;
    int judged = 0;
    for (int k = 0; k < kSteps; ++k) {
        int64_t at = 0;
        const uint8_t* next = RecordAhead(raw, count, recSize, times, onTimeline, span, sound, r, t, counters::kMovingGap, at);
        if (!next)
            break;
        const int32_t value = LeI32(next + fuelOffset);
        const int64_t ahead = counters::FuelStep(fuel, value);
        if (ahead >= counters::kFuelStepBack)
            break;
        if (step * (at - t) <= (ahead + kRounding) * seconds)
            return false;
        ++judged;
        r = (next - raw) / recSize;
        t = at;
        fuel = value;
    }
    return judged > 0;
}

namespace {
// A day file's records from the trip's first on, and the second each names (INT64_MIN where its
// time bytes name none); no data where there is no file.
struct DatedRecords {
    std::optional<QByteArray> Data;
    qsizetype Offset = 0;
    std::vector<int64_t> Times;
    const uint8_t* raw() const { return reinterpret_cast<const uint8_t*>(Data->constData()) + Offset; }
};

DatedRecords ReadDatedRecords(const QString& path, const ChartLayout& layout, int64_t from, int64_t to)
{
    DatedRecords file;
    file.Data = path.isEmpty() ? std::nullopt : ReadWholeFile(path);
    if (!file.Data)
        return file;
    file.Offset = ChartRecordOffset(*file.Data, layout, from, to);
    file.Times.assign(size_t((file.Data->size() - file.Offset) / layout.Size), INT64_MIN);
    for (size_t r = 0; r < file.Times.size(); ++r)
        if (!DecodeRecordSeconds(file.raw() + qsizetype(r) * layout.Size + layout.TimeAt, file.Times[r]))
            file.Times[r] = INT64_MIN;
    return file;
}

// The records of two runs dated in each other's place: where the file steps back in time, the run
// before the step names, on the grid, the seconds right after those the run after it names, so
// that in time order the records join up. Records written in each other's place keep their
// counters in time order; times written in each other's place leave the counter, written in file
// order, counting on from the first run into the second, and in time order stepping back from the
// second's end to the first's start: then both runs are misdated, and neither's counter belongs
// to the seconds it names.
std::vector<uint8_t> RunsDatedInEachOthersPlace(const uint8_t* raw, int recSize, const std::vector<int64_t>& times,
                                                int64_t pace)
{
    const size_t count = times.size();
    std::vector<uint8_t> exchanged(count, 0);
    const auto counter = [&](size_t r) { return uint16_t(LeI16(raw + qsizetype(r) * recSize)); };
    for (size_t j = 1; j < count; ++j) {
        if (times[j - 1] == INT64_MIN || times[j] == INT64_MIN || times[j] >= times[j - 1])
            continue;
        size_t a = j - 1, b = j;
        while (a > 0 && times[a - 1] != INT64_MIN && times[a - 1] + pace == times[a] && times[a - 1] > times[j])
            --a;
        while (b + 1 < count && times[b + 1] != INT64_MIN && times[b + 1] == times[b] + pace && times[b + 1] < times[j - 1])
            ++b;
        const uint16_t back = uint16_t(counter(b) - counter(a));
        if (times[b] + pace != times[a] || back == 0 || back >= 0x8000)
            continue;
        std::fill(exchanged.begin() + ptrdiff_t(a), exchanged.begin() + ptrdiff_t(b) + 1, uint8_t(1));
    }
    return exchanged;
}

// The seconds a kind-1 card's one-second file names, in order (none when there is no file).
std::vector<int64_t> OneSecondTimes(const QString& path, int64_t from, int64_t to)
{
    std::vector<int64_t> seconds = ReadDatedRecords(path, OneSecondLayout(1), from, to).Times;
    seconds.erase(std::remove(seconds.begin(), seconds.end(), INT64_MIN), seconds.end());
    std::sort(seconds.begin(), seconds.end());
    return seconds;
}
} // namespace

// The distance counters of a kind-1 card's ten-second records, by their second: its one-second
// records hold none, and their speeds are judged against these.
std::unordered_map<int64_t, int> TenSecondCounters(const ReadRequest& request, const OperationDay& op, int pages,
                                                   int64_t from, int64_t to,
                                                   const std::vector<QString>& oneSecondPaths)
{
    std::unordered_map<int64_t, int> counters;
    const ChartLayout layout = TenSecondLayout();
    const std::vector<ChartDayFile> files = ChartDayFiles(op, pages, layout, [&](int k) {
        return FindCardFile(request.Folder, QStringLiteral("chart\\Data10_") + ChartName(1, k) + QStringLiteral(".dat"));
    });
    for (int n = 1; n <= pages; ++n) {
        const DatedRecords file = ReadDatedRecords(files[size_t(n)].Path, layout, from, to);
        if (!file.Data)
            continue;
        const auto* raw = file.raw();
        const std::vector<int64_t>& times = file.Times;
        const qsizetype count = qsizetype(times.size());
        // Only a record dated between its neighbours in the file, and none of a block dated
        // aside (off the grid, or moved whole between its neighbours): one dated elsewhere would
        // put its counter at a second it does not belong to, and the one-second speeds judged
        // against it would look dated aside themselves.
        const std::vector<uint8_t> aside = OffGridBlocks(times, 10, from);
        // The first page's file opens the trip: its first record names the trip's first second;
        // the last page's closes it: none of its records lies past the trip's last. None lies
        // before its page's first second (the day's midnight after the first page).
        const int64_t earliest = n == 1 ? from : WallSeconds(WallTime(op.StartTime.date().addDays(n - 1)));
        // A day's file holds that day's records only: one dated onto another day is misdated, and
        // its counter would judge that day's speeds, ahead of the counters of the day's own file.
        const int64_t latest = WallSeconds(WallTime(op.StartTime.date().addDays(n))) - 1;
        // The recorder is on at a ten-second record's second when a one-second record of the page
        // lies within ten seconds of it (a few lost or late ones do not turn it off). Read only
        // when the times alone leave it open.
        std::optional<std::vector<int64_t>> seconds;
        const auto recorded = [&](int64_t t) {
            if (!seconds)
                seconds = OneSecondTimes(size_t(n) < oneSecondPaths.size() ? oneSecondPaths[size_t(n)] : QString(), from, to);
            const auto it = std::lower_bound(seconds->begin(), seconds->end(), t - 9);
            return it != seconds->end() && *it <= t + 9;
        };
        // The last page's file closes the trip: records past its end are dated late.
        const int64_t opens = n == 1 ? from : kNoTime;
        std::vector<uint8_t> moved =
            BlocksMovedWhole(times, 10, from, opens, n == pages ? to : kNoTime, earliest, recorded);
        // Any page's file closes, too, where the recorder was last on before the last record it
        // keeps: records past that, the recorder off (the day's end, or a pause it stayed off
        // over to the trip's last seconds), are a block dated late (a hole before it in the file,
        // the grid kept), and their counters would run on past the one-second speeds they belong to.
        size_t kept = size_t(count);
        while (kept > 0 && moved[kept - 1])
            --kept;
        if (kept > 0 && times[kept - 1] != INT64_MIN && !recorded(times[kept - 1])) {
            const auto on = std::upper_bound(seconds->begin(), seconds->end(), times[kept - 1]);
            if (on != seconds->begin()) {
                const std::vector<uint8_t> late = BlocksMovedWhole(std::span<const int64_t>(times.data(), kept), 10,
                                                                   from, opens, *(on - 1) + 9, earliest, recorded);
                for (size_t r = 0; r < kept; ++r)
                    moved[r] |= late[r];
            }
        }
        const std::vector<uint8_t> exchanged = RunsDatedInEachOthersPlace(raw, layout.Size, times, 10);
        for (qsizetype r = 0; r < count; ++r) {
            const int64_t t = times[size_t(r)];
            if (t == INT64_MIN || t < earliest || t > latest || aside[size_t(r)] || moved[size_t(r)] || exchanged[size_t(r)] ||
                (r > 0 && times[size_t(r - 1)] >= t) || (r + 1 < count && times[size_t(r + 1)] <= t))
                continue;
            counters.emplace(t, int(uint16_t(LeI16(raw + r * layout.Size))));
        }
    }
    return counters;
}

std::vector<uint8_t> BlocksDatedAside(const uint8_t* raw, qsizetype count, int recSize, const std::vector<int64_t>& times,
                                      const PageSpan& span, int64_t sound, const std::unordered_map<int64_t, int>& tenCounters)
{
    if (tenCounters.empty())
        return std::vector<uint8_t>(size_t(count), 0);
    const auto onPage = [&](size_t k) {
        const int64_t t = times[k];
        return t != kNoTime && t >= span.Start && t <= span.End && t <= sound;
    };
    // The ten-second counters in time order.
    std::vector<std::pair<int64_t, int>> ten(tenCounters.begin(), tenCounters.end());
    std::sort(ten.begin(), ten.end());
    // What the block's speeds drove before each second it names (km/h over seconds), taken once
    // per block.
    size_t drivenFrom = SIZE_MAX;
    std::vector<int64_t> driven;
    const auto stray = [&](size_t from, size_t last, int64_t shift, int64_t also) {
        const int64_t start = times[from], end = times[last];
        if (drivenFrom != from) {
            drivenFrom = from;
            std::vector<int> speed(size_t(end - start) + 1, 0);
            for (size_t k = from; k <= last; ++k)
                speed[size_t(times[k] - start)] = raw[k * size_t(recSize)] == speeds::kNoReading ? 0 : raw[k * size_t(recSize)];
            driven.assign(speed.size() + 1, 0);
            for (size_t i = 0; i < speed.size(); ++i)
                driven[i + 1] = driven[i] + speed[i];
        }
        // The speeds over the named seconds a < s <= b.
        const auto sum = [&](int64_t a, int64_t b) { return driven[size_t(b - start) + 1] - driven[size_t(a - start) + 1]; };
        // The counters under the block moved `shift` seconds from where it stands (and under it
        // moved `also`), from the first counter on and step by step; under two thirds of its
        // seconds at least.
        BlockStray s;
        size_t judged = 0;
        int64_t low = std::max(start - shift, start - also), high = std::min(end - shift, end - also);
        if (shift == 0 && also != 0) {
            // Where it stands, over no more of its seconds than the move judges: moved, its
            // records before the first counter kept under it (in a pause both files were off
            // through, which the move would fill) are judged by none, and a run of damaged speeds
            // there must not make the whole block stray where it stands.
            const auto first = std::lower_bound(ten.begin(), ten.end(), std::pair<int64_t, int>{start - also, INT_MIN});
            const auto past = std::upper_bound(ten.begin(), ten.end(), std::pair<int64_t, int>{end - also, INT_MAX});
            if (first != past) {
                low = std::max(low, first->first + also);
                high = std::min(high, (past - 1)->first + also);
            }
        }
        const auto lo = std::lower_bound(ten.begin(), ten.end(), std::pair<int64_t, int>{low, INT_MIN});
        for (auto it = lo; it != ten.end() && it->first <= high; ++it) {
            ++judged;
            const auto judge = [&](const std::pair<int64_t, int>& a) {
                s.judge(uint16_t(it->second - a.second), sum(a.first + shift, it->first + shift));
            };
            if (it != lo) {
                judge(*lo);
                judge(*(it - 1));
                s.Counted = int(uint16_t(it->second - lo->second));
            }
        }
        s.Covered = int64_t(judged) * 10 * 3 >= (end - start + 1) * 2;
        return s;
    };
    return chartreader::BlocksDatedAside(std::span<const int64_t>(times.data(), size_t(count)), 1, kCoveredSeconds,
                                         onPage, stray);
}

} // namespace onesecond
