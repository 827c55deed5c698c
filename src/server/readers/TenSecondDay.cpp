// A day page's 10-second chart file: reading it, filling the page's slots, the records ahead of
// one that judge its counter, and its records dated aside.
#include "server/readers/TenSecondDay.h"

#include "server/readers/CounterJudge.h"
#include "server/readers/ReaderSupport.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

using namespace chartreader;

namespace tensecond {
namespace {
// What the distance counter may move from the record at `from` to the one due after the record
// at `last`: ten seconds on, or where the recorder runs again on that day after a pause (within
// ten seconds of it: a day's file holds that day's records), by the one-second speeds, at the
// top speed where they are lost. Seconds recorded standing add no km/h for the speeds' whole
// numbers, and over a stand throughout the counter stood too, but for a count of rounding (as
// the counter judge holds a stand): a long stand lets no stray byte pass for a counter some
// counts on. A file's last bytes whose counter goes further are stray, not a record begun.
// Bytes that are no whole record in page `page`'s file (0: none such) would begin a record of
// that page, after `last` of a day before: due within ten seconds of the recorder first running
// on the page, by its last second where it never does (a record there only in a hole).
int64_t TailAllowance(const SamplePages& pages, int64_t from, int64_t last, int page)
{
    int64_t due = last + 10;
    if (page > 0 && size_t(page) < pages.size() && last < WallSeconds(pages[size_t(page)].RecStart)) {
        const SamplePage& p = pages[size_t(page)];
        int i = 1;
        while (i <= p.seconds() && !HasRecord(p, i))
            ++i;
        due = std::max(due, WallSeconds(p.RecStart) + (i <= p.seconds() ? i - 1 + 9 : p.seconds() - 1));
    } else {
        for (size_t k = 1; k < pages.size(); ++k) {
            const int64_t start = WallSeconds(pages[k].RecStart);
            if (last < start || last >= start + pages[k].seconds())
                continue;
            for (int64_t s = due; s < start + pages[k].seconds(); ++s)
                if (HasRecord(pages[k], int(s - start) + 1)) {
                    if (s > due)
                        due = s + 9;
                    break;
                }
            break;
        }
    }
    const SpeedRun run = SpeedsBetween(pages, from, due);
    if (run.SpeedSum == 0 && run.Unknown == 0)
        return 1;
    return CounterAllowance(run.SpeedSum + run.Unknown * kTopSpeed, due - from - (run.Seconds - run.Moving));
}
// Whether record k of a page's ten-second file is dated on the page, up to its last sound second.
bool OnPage(const SamplePage& page, const std::vector<int64_t>& times, size_t k, int64_t sound)
{
    const int64_t t = times[k], start = WallSeconds(page.RecStart);
    return t != kNoTime && t >= start && t < start + page.seconds() && t <= sound;
}
} // namespace

DayFile OpenDayFile(const ReadRequest& request, const SamplePages& pages, ChartCoverage* coverage, int n,
                    const ChartDayFile& dayFile, const QString& relative, std::optional<QByteArray>& recordBefore)
{
    const OperationDay& op = request.Ops[0];
    const ChartLayout layout = TenSecondLayout();
    DayFile file;
    file.Path = dayFile.Path;
    std::optional<QByteArray> data = QByteArray();
    if (!file.Path.isEmpty()) {
        data = ReadWholeFile(file.Path);
        if (!data)
            throw ReaderError(ReaderErr::Io, QStringLiteral("ファイルを開けません: ") + file.Path);
    }
    file.Noted = NoteFile(coverage ? &coverage->TenSecond : nullptr, n, request.Folder, file.Path, relative, data);
    if (file.Noted)
        file.Noted->Holds = dayFile.Holds;
    file.Offset = ChartRecordOffset(*data, layout, WallSeconds(op.StartTime), WallSeconds(op.EndTime));
    if (file.Noted) {
        // Without a whole record the bytes are judged from the files before; they begin this
        // page's first record, unless the file is read for another page's records.
        const bool noWhole = data->size() - file.Offset < layout.Size;
        file.Noted->EndsInsideRecord =
            EndsInsideRecord(*data, file.Offset, layout, recordBefore, [&](int64_t from, int64_t last) {
                if (noWhole && dayFile.Holds != 0)
                    return int64_t(INT64_MAX);
                return TailAllowance(pages, from, last, noWhole ? n : 0);
            });
        if (noWhole && file.Noted->EndsInsideRecord) {
            const auto* begun = reinterpret_cast<const uint8_t*>(data->constData()) + file.Offset;
            const int shown =
                int(std::clamp<qsizetype>(data->size() - file.Offset - layout.CounterAt, 0, layout.CounterBytes));
            file.Noted->BegunCounter = shown > 0 ? int(CounterLowBytes(begun, layout, shown)) : -1;
            file.Noted->BegunBytes = shown;
        }
        if (auto last = LastDatedRecord(*data, file.Offset, layout)) {
            int64_t t = 0;
            if (file.Noted->EndsInsideRecord &&
                DecodeRecordSeconds(reinterpret_cast<const uint8_t*>(last->constData()) + layout.TimeAt, t))
                file.Noted->CutAfter = t;
            recordBefore = std::move(last);
        }
    }
    file.Data = std::move(*data);
    return file;
}

Day::Day(int n, SamplePage& page, DayFile file, const ReadRequest& request)
    : N(n), Page(page), File(std::move(file)), Span(page)
{
    SlotTotal = int(page.Distance.size()) - 1;
    if (SlotTotal < 1 || page.Temp4.size() < 2)
        throw ReaderError(ReaderErr::Subscript, QStringLiteral("インデックスが有効範囲にありません。"));
    PStart = WallSeconds(page.RecStart);
    Sound = PageSoundEnd(request, n);
    Prev = PStart;
    LastOnPage = PStart - 1;
    Raw = reinterpret_cast<const uint8_t*>(File.Data.constData()) + File.Offset;
    Count = (File.Data.size() - File.Offset) / 16;
}

void Day::fill(int slot, int16_t dist, const std::array<int32_t, 4>& temps)
{
    Page.Distance[size_t(slot)] = dist;
    Page.Temp1[size_t(slot)] = int16_t(temps[0]);
    Page.Temp2[size_t(slot)] = int16_t(temps[1]);
    Page.Temp3[size_t(slot)] = int16_t(temps[2]);
    Page.Temp4[size_t(slot)] = int16_t(temps[3]);
}

const uint8_t* Day::ahead(qsizetype r, int64_t t, int64_t within, int64_t& at) const
{
    return RecordAhead(Raw, Count, 16, Times, OnTimeline, Span, Sound, r, t, within, at);
}

int16_t Day::fillFromSpeeds(const SamplePages& pages, int from, int end, int64_t t, int64_t lastTaken, int64_t speedSum,
                            int16_t carried, const std::array<int32_t, 4>& temps)
{
    int64_t reached = lastTaken;
    for (int slot = from; slot < end; ++slot) {
        const int64_t upTo = std::min(PStart + int64_t(slot) * 10 - 1, t);
        speedSum += SpeedsBetween(pages, reached, upTo).SpeedSum;
        reached = std::max(reached, upTo);
        fill(slot, int16_t(uint16_t(carried) + uint16_t(std::max<int64_t>(speedSum, 0) / 360 % 65536)), temps);
    }
    speedSum += SpeedsBetween(pages, reached, t).SpeedSum;
    Last = std::max(Last, end - 1);
    return int16_t(uint16_t(carried) + uint16_t(std::max<int64_t>(speedSum, 0) / 360 % 65536));
}

int16_t Day::fillRestFromSpeeds(int16_t base, int64_t speedSum, const std::array<int32_t, 4>& temps)
{
    const int seconds = Page.seconds();
    // km/h over seconds; 360 of them make 0.1 km. From the second after the last record.
    int i = Last == 0 ? 1 : int(LastOnPage - PStart) + 2;
    int16_t dist = base;
    for (int s = Last + 1; s <= SlotTotal; ++s) {
        for (; i <= seconds && (i - 1) / 10 + 1 <= s; ++i)
            speedSum += Page.Speed[size_t(i)];
        dist = int16_t(uint16_t(base) + uint16_t(std::max<int64_t>(speedSum, 0) / 360 % 65536));
        fill(s, dist, temps);
    }
    return dist;
}

bool SteppedBackAfter(const SamplePages& pages, const Day& day, qsizetype r, int64_t t, int16_t counter,
                      int64_t lastTaken, int16_t lastCounter)
{
    if (int16_t(counter - lastCounter) <= 0)
        return false;
    int64_t at = 0;
    const uint8_t* next = day.ahead(r, t, kLongestJudged, at);
    if (!next || int16_t(LeI16(next) - counter) >= 0)
        return false;
    const SpeedRun across = SpeedsBetween(pages, lastTaken, at);
    return across.Whole && uint16_t(LeI16(next) - lastCounter) <= CounterAllowance(across.SpeedSum, at - lastTaken);
}

bool PauseMoveDisowned(const SamplePages& pages, const Day& day, qsizetype r, int64_t t, int16_t counter,
                       int16_t gapCounter, const SpeedRun& gapSpeeds, bool lastDay)
{
    // A counter at its limit, which it did not count its way to, across a pause the one-second
    // channel holds as the recorder off throughout (its fuel counter stood) is stuck there,
    // however many records after it hold the value.
    if (counters::CounterAtLimit(counter) && !counters::CounterAtLimit(gapCounter) && gapSpeeds.Unknown == 0)
        return true;
    int64_t at = 0;
    const uint8_t* next = day.ahead(r, t, INT64_MAX, at);
    if (!next)
        return lastDay;
    // The record after it may lie across another pause: seconds the one-second channel holds
    // as the recorder off (none in a hole) were stood over, and allow the counter no move.
    const SpeedRun after = SpeedsBetween(pages, t, at);
    const int16_t nextCounter = LeI16(next);
    if ((after.Whole || after.Unknown == 0) &&
        uint16_t(nextCounter - gapCounter) <=
            CounterAllowance(gapSpeeds.SpeedSum + gapSpeeds.Unknown * kTopSpeed + after.SpeedSum,
                             gapSpeeds.Seconds + gapSpeeds.Unknown + after.Seconds) &&
        uint16_t(nextCounter - counter) > CounterAllowance(after.SpeedSum, after.Seconds))
        return true;
    // Or the counter stands at this value, record after record, while the speeds after it drive
    // two counts: stuck (at its limit, say), it tells nothing of a move across the pause.
    // The speeds are summed record by record as the walk goes on.
    SpeedRun stood = after;
    for (const uint8_t* rec = next; rec && LeI16(rec) == counter && stood.Whole;) {
        if (counters::CounterBehind(0, stood.SpeedSum))
            return true;
        const int64_t from = at;
        rec = day.ahead((rec - day.Raw) / 16, at, INT64_MAX, at);
        if (rec) {
            const SpeedRun more = SpeedsBetween(pages, from, at);
            stood.SpeedSum += more.SpeedSum;
            stood.Whole = more.Whole;
        }
    }
    return false;
}

bool FileDatedAside(const SamplePage& page, const uint8_t* raw, const std::vector<int64_t>& times,
                    const std::vector<uint8_t>& onTimeline, int64_t sound)
{
    // Every shift within an hour is tried; further, up to a day, those under which the counter
    // follows the speeds between a few records first (most shifts fail there at once).
    constexpr int64_t kTried = 3600, kFurthest = 86400, kNearest = 30;
    constexpr int kCounted = 10;
    const int64_t start = WallSeconds(page.RecStart);
    const int64_t seconds = page.seconds();
    std::vector<size_t> at;
    for (size_t r = 0; r < times.size(); ++r)
        if (onTimeline[r] && OnPage(page, times, r, sound))
            at.push_back(r);
    if (at.size() < 10)
        return false;
    // What the speeds drove before each second of the page (km/h over seconds).
    std::vector<int64_t> driven(size_t(seconds) + 1, 0);
    for (int64_t i = 1; i <= seconds; ++i)
        driven[size_t(i)] = driven[size_t(i - 1)] + (HasRecord(page, int(i)) ? page.Speed[size_t(i)] : 0);
    const auto counter = [&](size_t k) { return LeI16(raw + k * 16); };
    // How far the counter at record k strays from the speeds, moved by `shift`, since record `first`.
    const auto stray = [&](size_t first, size_t k, int64_t shift) {
        return CounterStray(uint16_t(counter(k) - counter(first)),
                            driven[size_t(times[k] + shift - start)] - driven[size_t(times[first] + shift - start)]);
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
    // The records the far shifts are first tried at: the first on the timeline, the first a
    // kilometre on from it, and the last.
    size_t kilometre = SIZE_MAX;
    for (size_t k : at)
        if (uint16_t(counter(k) - counter(at.front())) >= kCounted) {
            kilometre = k;
            break;
        }
    const auto recorded = [&](size_t k, int64_t shift) {
        const int64_t moved = times[k] + shift;
        return moved >= start && moved < start + seconds && HasRecord(page, int(moved - start) + 1);
    };
    const auto probesFollow = [&](int64_t shift) {
        if (kilometre == SIZE_MAX)
            return false;
        const size_t probes[] = {at.front(), kilometre, at.back()};
        size_t previous = SIZE_MAX;
        for (size_t k : probes) {
            if (!recorded(k, shift))
                return true;   // not judged there: the whole test decides
            if (previous != SIZE_MAX && stray(previous, k, shift) > 0)
                return false;
            previous = k;
        }
        return true;
    };
    for (int64_t d = 1; d <= kFurthest; ++d)
        for (const int64_t shift : {d, -d}) {
            if (d > kTried && !probesFollow(shift))
                continue;
            size_t first = SIZE_MAX;
            for (size_t k : at)
                if (recorded(k, shift)) {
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
                if (times[k] < times[first] || !recorded(k, shift)) {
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
                if (times[k] < times[first] || !recorded(k, shift))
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

std::vector<uint8_t> BlocksDatedAside(const SamplePage& page, const uint8_t* raw, const std::vector<int64_t>& times,
                                      int64_t sound)
{
    const int64_t start = WallSeconds(page.RecStart);
    const int64_t seconds = page.seconds();
    const auto onPage = [&](size_t k) { return OnPage(page, times, k, sound); };
    const auto recorded = [&](int64_t t) { return t >= start && t < start + seconds && HasRecord(page, int(t - start) + 1); };
    // What the speeds drove before each second of the page (km/h over seconds).
    std::vector<int64_t> driven(size_t(seconds) + 1, 0);
    for (int64_t i = 1; i <= seconds; ++i)
        driven[size_t(i)] = driven[size_t(i - 1)] + (HasRecord(page, int(i)) ? page.Speed[size_t(i)] : 0);
    const auto counter = [&](size_t k) { return LeI16(raw + k * 16); };
    // The block's counter against the speeds `shift` seconds before where it stands, from its
    // first record judged on and step by step; records whose moved second (by `shift` or `also`)
    // the one-second channel did not record are not judged, and two thirds of the block's
    // records at least are.
    const auto stray = [&](size_t from, size_t last, int64_t shift, int64_t also) {
        BlockStray s;
        size_t head = SIZE_MAX, previous = SIZE_MAX, judged = 0;
        const auto judge = [&](size_t a, size_t k) {
            s.judge(uint16_t(counter(k) - counter(a)),
                    driven[size_t(times[k] - shift - start)] - driven[size_t(times[a] - shift - start)]);
        };
        for (size_t k = from; k <= last; ++k) {
            if (!recorded(times[k] - shift) || !recorded(times[k] - also))
                continue;
            ++judged;
            if (head != SIZE_MAX) {
                judge(head, k);
                judge(previous, k);
                s.Counted = int(uint16_t(counter(k) - counter(head)));
            } else
                head = k;
            previous = k;
        }
        s.Covered = judged * 3 >= (last - from + 1) * 2;
        return s;
    };
    return chartreader::BlocksDatedAside(times, 10, kTenSecondCovered, onPage, stray);
}

void RunsAmidOutOfOrder(const SamplePage& page, const uint8_t* raw, const std::vector<int64_t>& times, int64_t sound,
                        std::vector<uint8_t>& onTimeline)
{
    // As long a run as a block dated aside needs to be judged by its own counter.
    constexpr size_t kShortest = 60;
    const int64_t start = WallSeconds(page.RecStart);
    // Whether the counter's step from record a to record b is one the speeds between them cannot
    // explain (left unjudged where the one-second channel missed a second of it).
    const auto strays = [&](size_t a, size_t b) {
        if (times[b] <= times[a])
            return false;
        int64_t speedSum = 0;
        for (int64_t s = times[a] + 1; s <= times[b]; ++s) {
            if (!HasRecord(page, int(s - start) + 1))
                return false;
            speedSum += page.Speed[size_t(s - start) + 1];
        }
        const int moved = uint16_t(LeI16(raw + b * 16) - LeI16(raw + a * 16));
        return moved > CounterAllowance(speedSum, times[b] - times[a]) || counters::CounterBehind(moved, speedSum);
    };
    struct Run {
        bool Kept;
        size_t First, Last, Records;
    };
    std::vector<Run> runs;
    size_t skippedRuns = 0;
    for (size_t k = 0; k < times.size(); ++k) {
        if (!OnPage(page, times, k, sound))
            continue;
        const bool kept = onTimeline[k] != 0;
        if (runs.empty() || runs.back().Kept != kept) {
            runs.push_back({kept, k, k, 0});
            skippedRuns += !kept;
        }
        runs.back().Last = k;
        ++runs.back().Records;
    }
    if (skippedRuns < 2)
        return;
    // Judged against the runs kept either side as the file read them: a run that is sound
    // between two stray records steps from the one before it and on to the one after as the
    // speeds drive.
    std::vector<uint8_t> aside(runs.size(), 0);
    // Runs kept and skipped alternate: the runs beside a kept one are skipped, the kept ones
    // beside those two away. A kept run last in the file has no skipped run after it.
    for (size_t i = 0; i + 1 < runs.size(); ++i) {
        const Run& run = runs[i];
        if (!run.Kept || run.Records >= kShortest)
            continue;
        aside[i] = (i >= 2 && strays(runs[i - 2].Last, run.First)) ||
                   (i + 2 < runs.size() && strays(run.Last, runs[i + 2].First));
    }
    for (size_t i = 0; i < runs.size(); ++i)
        if (aside[i])
            std::fill(onTimeline.begin() + ptrdiff_t(runs[i].First), onTimeline.begin() + ptrdiff_t(runs[i].Last) + 1,
                      uint8_t(0));
}
} // namespace tensecond
