// What the chart readers share (ChartReaderSupport.h), and the record-time decoding of
// CardReaders.h that they and the route file use.
#include "server/readers/CardReaders.h"
#include "server/readers/ChannelTimeline.h"
#include "server/readers/ChartReaderSupport.h"
#include "server/readers/ReaderSupport.h"

#include <QDir>

#include <algorithm>
#include <climits>

namespace {
// Days from 1970-01-01 of a proleptic Gregorian date; a day beyond the month's end rolls over.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}
} // namespace

namespace chartreader {
int16_t ToInteger(float v)
{
    return RoundToInteger(double(v));
}

SpeedRun SpeedsBetween(const SamplePages& pages, int64_t from, int64_t to)
{
    SpeedRun run;
    size_t n = 1;
    int64_t start = 0, last = INT64_MIN;
    const auto enter = [&] {
        if (n < pages.size()) {
            start = WallSeconds(pages[n].RecStart);
            last = start + pages[n].seconds() - 1;
        }
    };
    for (enter(); n < pages.size() && from + 1 > last; enter())
        ++n;
    for (int64_t s = from + 1; s <= to; ++s) {
        while (n < pages.size() && s > last) {
            ++n;
            enter();
        }
        const int i = n < pages.size() && s >= start ? int(s - start) + 1 : 0;
        if (i < 1 || !HasRecord(pages[n], i)) {
            run.Whole = false;
            run.Unknown += i < 1 || InHole(pages[n], i);
            continue;
        }
        run.SpeedSum += pages[n].Speed[size_t(i)];
        ++run.Seconds;
        run.Moving += pages[n].Speed[size_t(i)] > 0;
    }
    return run;
}

DatedRecords FindDatedRecords(const std::vector<int64_t>& times)
{
    DatedRecords dated;
    for (size_t k = 0; k < times.size(); ++k)
        if (times[k] != kNoTime) {
            dated.First = dated.First < 0 ? qsizetype(k) : dated.First;
            dated.Last = qsizetype(k);
        }
    return dated;
}

int64_t PageSoundEnd(const ReadRequest& request, int n)
{
    return size_t(n) < request.SoundEnds.size() ? request.SoundEnds[size_t(n)] : INT64_MAX;
}

int16_t StoredCounter(int16_t raw, int16_t carried, bool rebase, int16_t& shift)
{
    if (rebase)
        shift = int16_t(uint16_t(raw) - uint16_t(carried));
    return int16_t(uint16_t(raw) - uint16_t(shift));
}

ChartCoverage::File* NoteFile(std::vector<ChartCoverage::File>* files, int n, const QString& folder,
                              const QString& path, const QString& relative, const std::optional<QByteArray>& data)
{
    if (!files)
        return nullptr;
    if (files->size() <= size_t(n))
        files->resize(size_t(n) + 1);
    ChartCoverage::File& f = (*files)[size_t(n)];
    f = ChartCoverage::File{};
    f.Present = !path.isEmpty();
    f.Named = QString(relative).replace(u'\\', u'/');
    f.Name = f.Present ? QDir(folder).relativeFilePath(path) : f.Named;
    f.Bytes = data ? data->size() : 0;
    return &f;
}

namespace {
void Note(ChartCoverage::File* file, int64_t t, bool hasCounter, int16_t counter)
{
    if (!file)
        return;
    if (hasCounter && (!file->HasRecord || t < file->FirstRecord))
        file->FirstCounter = uint16_t(counter);
    if (hasCounter && (!file->HasRecord || t >= file->LastRecord))
        file->LastCounter = uint16_t(counter);
    file->FirstRecord = file->HasRecord ? std::min(file->FirstRecord, t) : t;
    file->LastRecord = file->HasRecord ? std::max(file->LastRecord, t) : t;
    file->HasRecord = true;
}
} // namespace

void NoteFuel(ChartCoverage::File* file, int64_t t, int32_t fuel)
{
    if (!file)
        return;
    if (!file->HasRecord || t < file->FirstRecord)
        file->FirstFuel = uint32_t(fuel);
    if (!file->HasRecord || t >= file->LastRecord)
        file->LastFuel = uint32_t(fuel);
}

void NoteRecord(ChartCoverage::File* file, int64_t t, std::optional<int16_t> counter)
{
    Note(file, t, counter.has_value(), counter.value_or(0));
}

void NoteRecord(ChartCoverage::File* file, int64_t t, int16_t counter)
{
    Note(file, t, true, counter);
}

QString DurationText(int64_t seconds)
{
    seconds = std::max<int64_t>(seconds, 0);
    const int64_t h = seconds / 3600, m = seconds / 60 % 60, sec = seconds % 60;
    QString text;
    if (h > 0)
        text += QString::number(h) + QStringLiteral("時間");
    if (h > 0 || m > 0)
        text += QString::number(m) + QStringLiteral("分");
    return text + QString::number(sec) + QStringLiteral("秒");
}

int CounterAllowance(int64_t speedSum, int64_t seconds)
{
    seconds = std::max<int64_t>(seconds, 0);
    return int(std::min<int64_t>((speedSum * 5 / 4 + seconds) / 360 + 2, 65535));
}

bool IsRecordInSpan(const PageSpan& span, const uint8_t* bytes, int64_t& seconds)
{
    return DecodeRecordSeconds(bytes, seconds) && span.Start <= seconds && seconds <= span.End;
}

bool OnTimelineAfter(const std::vector<int64_t>& times, const std::vector<uint8_t>& onTimeline, PageSpan span,
                     int64_t sound, qsizetype k, int64_t t)
{
    const int64_t tk = times[size_t(k)];
    return onTimeline[size_t(k)] && tk != kNoTime && tk > t && tk >= span.Start && tk <= span.End && tk <= sound;
}

const uint8_t* RecordAhead(const uint8_t* raw, qsizetype count, int recSize, const std::vector<int64_t>& times,
                           const std::vector<uint8_t>& onTimeline, PageSpan span, int64_t sound, qsizetype r, int64_t t,
                           int64_t within, int64_t& at)
{
    // A few records on: one damaged beyond them tells nothing of this step.
    for (qsizetype k = r + 1; k < count && k <= r + 16; ++k) {
        if (!OnTimelineAfter(times, onTimeline, span, sound, k, t))
            continue;
        at = times[size_t(k)];
        return at - t <= within ? raw + k * recSize : nullptr;
    }
    return nullptr;
}

std::vector<uint8_t> OffGridBlocks(std::span<const int64_t> times, int64_t pace, int64_t grid)
{
    std::vector<uint8_t> off(times.size(), 0);
    if (pace <= 1 || grid == kNoTime)
        return off;
    const auto phase = [&](int64_t t) { return ((t - grid) % pace + pace) % pace; };
    // The runs of records in file order that keep one phase and go forward in time.
    struct Run {
        size_t First, Last;   // indexes into `times`
    };
    std::vector<Run> runs;
    size_t previous = SIZE_MAX;
    for (size_t i = 0; i < times.size(); ++i) {
        if (times[i] == kNoTime)
            continue;
        if (previous != SIZE_MAX && phase(times[i]) == phase(times[previous]) && times[i] > times[previous])
            runs.back().Last = i;
        else
            runs.push_back({i, i});
        previous = i;
    }
    for (size_t k = 1; k < runs.size(); ++k) {
        const Run& a = runs[k - 1];
        const Run& b = runs[k];
        if (times[b.First] > times[a.Last])
            continue;
        const bool aOn = phase(times[a.Last]) == 0, bOn = phase(times[b.First]) == 0;
        if (aOn == bOn)
            continue;
        const Run& aside = aOn ? b : a;
        for (size_t i = aside.First; i <= aside.Last; ++i)
            off[i] = times[i] != kNoTime;
    }
    return off;
}

std::vector<uint8_t> BlocksMovedWhole(std::span<const int64_t> times, int64_t pace, int64_t grid, int64_t opens,
                                      int64_t closes, int64_t earliest, const std::function<bool(int64_t)>& recorded)
{
    const size_t count = times.size();
    std::vector<uint8_t> moved(count, 0);
    const auto mark = [&](size_t from, size_t last) {
        std::fill(moved.begin() + ptrdiff_t(from), moved.begin() + ptrdiff_t(last) + 1, uint8_t(1));
    };
    // How far the file leaps forward from record k - 1 to record k past `pace`: 0 for none, -1
    // where it does not go forward by `pace` at least (a step back, or a record without a time).
    // Before the first record stands the second the file opens at, when known.
    const auto hole = [&](size_t k) -> int64_t {
        const int64_t before = k == 0 ? (opens == kNoTime ? kNoTime : opens - pace) : times[k - 1];
        if (before == kNoTime || times[k] == kNoTime || times[k] < before + pace)
            return -1;
        return times[k] - (before + pace);
    };
    // Dated late up to record i, before `next`: the nearest hole before it that, the block after
    // it moved back by that hole, ends it before `next`. The block may hold pauses of its own,
    // shorter than the step back, so the search goes on across them. None when no such block
    // can be: the search ran to the file's first record, and that record, moved back far enough,
    // would leave the page (or the trip the file opens). Unseen when the search ran to the first
    // record of a file whose opening second is not known: the block may run from there, the hole
    // it left before the file. Untold when it met a record it cannot go past.
    enum class Late { None, Marked, Unseen, Untold };
    const auto datedLate = [&](size_t i, int64_t next) {
        for (size_t k = i + 1; k-- > 0;) {
            const int64_t late = hole(k);
            if (late > 0 && times[i] - late < next) {
                mark(k, i);
                return Late::Marked;
            }
            if (late < 0) {
                if (k > 0 || opens != kNoTime || times[0] == kNoTime || earliest == kNoTime)
                    return Late::Untold;
                return times[0] - (times[i] - next + 1) >= earliest ? Late::Unseen : Late::None;
            }
        }
        return Late::None;
    };
    // Whether records from..last, moved `shift` seconds, all name seconds the other channel shows
    // the recorder on at (its ends first: most moves fail there).
    const auto whileOn = [&](size_t from, size_t last, int64_t shift) {
        const auto on = [&](size_t k) { return times[k] == kNoTime || recorded(times[k] + shift); };
        if (!on(from) || !on(last))
            return false;
        for (size_t k = from + 1; k < last; ++k)
            if (!on(k))
                return false;
        return true;
    };
    // Past the second the file closes at, the last records are dated late.
    if (closes != kNoTime && count > 0 && times[count - 1] != kNoTime && times[count - 1] > closes)
        datedLate(count - 1, closes + 1);
    for (size_t i = 0; i + 1 < count; ++i) {
        if (times[i] == kNoTime || times[i + 1] == kNoTime || times[i + 1] > times[i])
            continue;
        const Late late = datedLate(i, times[i + 1]);
        // Dated early: the same the other way round. Where no block dated late explains the step
        // back and no hole after it clears it, the block runs to the file's end, the hole it left
        // beyond it: when it steps back to before the page, or the file closes the trip and the
        // block, moved on past the step, ends by then (a run written twice at the end does not).
        // Where the file's first records, dated late, explain it as well, the recorder tells: the
        // one reading that puts every record at a second it was on at (the block moved on past
        // the step; the first records moved back by the step or more, on the page) is the one.
        for (size_t k = i + 1; k < count; ++k) {
            if (k + 1 == count) {
                const bool beforePage = earliest != kNoTime && times[i + 1] < earliest;
                const bool byClose = closes != kNoTime && times[k] + (times[i] + pace - times[i + 1]) <= closes;
                if (beforePage || (late == Late::None && byClose)) {
                    mark(i + 1, k);
                } else if (late == Late::Unseen && byClose && recorded) {
                    const int64_t step = times[i] + pace - times[i + 1];
                    const bool restEarly = whileOn(0, i, 0) && whileOn(i + 1, k, step);
                    bool firstLate = false;
                    if (whileOn(i + 1, k, 0))
                        for (int64_t back = step; !firstLate && times[0] - back >= earliest; back += pace)
                            firstLate = whileOn(0, i, -back);
                    if (restEarly != firstLate)
                        restEarly ? mark(i + 1, k) : mark(0, i);
                }
                break;
            }
            const int64_t early = hole(k + 1);
            if (early < 0)
                break;
            if (early > 0 && times[i + 1] + early > times[i]) {
                mark(i + 1, k);
                break;
            }
        }
    }
    // Off the grid after records on it (or from the first record of a file whose opening second
    // is known), up to the next record on it or the file's end: dated into a pause, or on past
    // the file's last record on the grid. The block keeps its phase across pauses of its own.
    if (grid != kNoTime) {
        const auto onGrid = [&](int64_t t) { return t != kNoTime && ((t - grid) % pace + pace) % pace == 0; };
        for (size_t first = opens == kNoTime ? 1 : 0; first < count;) {
            size_t last = first;
            while (last + 1 < count && times[last] != kNoTime && times[last + 1] != kNoTime &&
                   times[last + 1] >= times[last] + pace && (times[last + 1] - times[last]) % pace == 0)
                ++last;
            const size_t from = first;
            first = last + 1;
            const int64_t before = from == 0 ? opens - pace : times[from - 1];
            if (times[from] != kNoTime && !onGrid(times[from]) && onGrid(before) &&
                (last + 1 == count || onGrid(times[last + 1])))
                mark(from, last);
        }
    }
    return moved;
}

std::vector<uint8_t> BlocksDatedAside(std::span<const int64_t> times, int64_t pace, int64_t covered,
                                      const std::function<bool(size_t)>& onPage,
                                      const std::function<BlockStray(size_t from, size_t last, int64_t shift, int64_t also)>& stray)
{
    constexpr int64_t kFurthest = 86400, kNearest = 30;
    constexpr size_t kShortest = 60;
    constexpr int kCounted = 10;   // counts: a kilometre
    constexpr int64_t kRounding = 2 * 360;   // two counts, in km/h over seconds
    const size_t count = times.size();
    std::vector<uint8_t> aside(count, 0);
    if (count < kShortest)
        return aside;
    for (size_t first = 0; first < count;) {
        size_t last = first;
        if (onPage(first))
            while (last + 1 < count && onPage(last + 1) && times[last + 1] > times[last] &&
                   times[last + 1] - times[last] <= covered)
                ++last;
        const size_t from = first;
        first = last + 1;
        if (!onPage(from) || last - from + 1 < kShortest || stray(from, last, 0, 0).Off <= kRounding)
            continue;
        const int64_t blockStart = times[from], blockEnd = times[last];
        int64_t best = 0;
        const auto tryShift = [&](int64_t shift) {
            if (best != 0 || std::llabs(shift) < kNearest || std::llabs(shift) > kFurthest)
                return;
            // Where it stands it is judged by the counters the move keeps under it; a move past
            // the block's own length keeps none, and it strays where it stands by its own.
            const BlockStray moved = stray(from, last, shift, shift);
            const BlockStray here = stray(from, last, 0, shift);
            const bool tighter = moved.Off <= kRounding && here.Off > kRounding;
            if (moved.Worst <= 0 && moved.Counted >= kCounted && moved.Covered &&
                (here.Worst > 0 || here.Worst == INT64_MIN || tighter))
                best = shift;
        };
        if (from > 0 && onPage(from - 1))
            tryShift(blockStart - (times[from - 1] + pace));
        if (last + 1 < count && onPage(last + 1))
            tryShift(blockEnd - (times[last + 1] - pace));
        if (best == 0)
            continue;
        size_t overlap = 0, others = 0;
        for (size_t k = 0; k < count; ++k) {
            if ((k >= from && k <= last) || !onPage(k))
                continue;
            ++others;
            overlap += times[k] >= blockStart - best && times[k] <= blockEnd - best;
        }
        if (others == 0 || overlap > 0)
            continue;
        std::fill(aside.begin() + ptrdiff_t(from), aside.begin() + ptrdiff_t(last) + 1, uint8_t(1));
    }
    return aside;
}

std::vector<uint8_t> JudgeFile(const uint8_t* raw, qsizetype count, int recSize, const PageSpan& span, int64_t sound,
                               int64_t lastTaken, int64_t pace, std::vector<int64_t>& times, int64_t grid,
                               const std::vector<uint8_t>* alsoAside)
{
    times.assign(size_t(count), kNoTime);
    for (qsizetype r = 0; r < count; ++r) {
        int64_t t = 0;
        if (DecodeRecordSeconds(raw + r * recSize + (recSize - 6), t))
            times[size_t(r)] = t;
    }
    // A block dated aside is off the timeline whole, never part of it.
    const std::vector<uint8_t> aside = OffGridBlocks(times, pace, grid);
    std::vector<int64_t> judged;
    std::vector<qsizetype> at;
    judged.reserve(size_t(count));
    at.reserve(size_t(count));
    for (qsizetype r = 0; r < count; ++r) {
        const int64_t t = times[size_t(r)];
        if (t == kNoTime || aside[size_t(r)] || (alsoAside && (*alsoAside)[size_t(r)]))
            continue;
        if (span.Start <= t && t <= span.End && t <= sound && t >= lastTaken) {
            judged.push_back(t);
            at.push_back(r);
        }
    }
    std::vector<uint8_t> onTimeline(size_t(count), 0);
    const ChannelJudgement judgement = JudgeChannel(judged, ChannelRules{pace, 0});
    for (size_t k = 0; k < at.size(); ++k)
        onTimeline[size_t(at[k])] = judgement.Sound[k];
    return onTimeline;
}
bool TakeRecord(int64_t t, const PageSpan& span, int64_t sound, bool onTimeline, bool stood, int64_t& lastTime,
                DamagedRecords& damaged)
{
    const bool onPage = t != kNoTime && span.Start <= t && t <= span.End;
    if (t == kNoTime || (onPage && t > sound))
        return false;
    lastTime = t;
    if (!onPage)
        return false;
    if (!onTimeline) {
        damaged.outOfOrder(t, stood);
        return false;
    }
    return true;
}

} // namespace chartreader

using namespace chartreader;

bool DecodeRecordSeconds(const uint8_t* b, int64_t& seconds)
{
    if (b[0] < 1 || b[1] < 1 || b[1] > 12 || b[2] < 1 || b[3] > 23 || b[4] > 59 || b[5] > 59)
        return false;
    const int64_t days = DaysFromCivil(2000 + b[0], b[1], 1) + (b[2] - 1);
    seconds = days * 86400 + b[3] * 3600 + b[4] * 60 + b[5];
    return true;
}

bool IsRecordInPage(const SamplePage& page, const uint8_t* bytes, int64_t& seconds)
{
    return IsRecordInSpan(PageSpan(page), bytes, seconds);
}
