// Sample-data step of card data: the one-second chart pages (one data file a day), read into
// the day pages of the trip's one operation. Each day's file is opened and judged as a whole
// (its timeline, its speeds), then its records are taken one by one: judged against the records
// around them (the counters: OneSecondCounters.cpp), counted and placed on the page's seconds.
#include "server/readers/OneSecondReader.h"
#include "server/readers/ReaderSupport.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

using namespace chartreader;
using namespace onesecond;

bool ReadChartData1(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                    AlldataWarnItems& warnings, QString& message, ChartCoverage* coverage)
{
    OneSecondReader reader(request, config, pages, warnings, coverage);
    int n = 0;
    try {
        reader.Prepare();
        for (n = 1; n < int(pages.size()); ++n)
            if (!reader.ReadDay(n, message))
                return false;
        reader.Finish();
        return true;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadChartData1"), e);
    }
    if (message.isEmpty())
        message = QStringLiteral("data") + ChartName(request.DataKind, n) +
                  QStringLiteral(".datファイルに異常があります");
    return false;
}

namespace onesecond {

namespace {
// The distance counter over the seconds of records lost while moving (from..end - 1, the record
// at end; across midnight the page before's seconds from tailFrom first): it steps as their
// speeds drive, not all at the record's own second, so that a state pressed there takes none of
// what was driven before it, nor the new day what was driven before midnight.
void SpreadCounter(SamplePage* tailPage, int tailFrom, SamplePage& page, int from, int end)
{
    std::vector<std::pair<SamplePage*, int>> seconds;
    if (tailPage)
        for (int j = tailFrom; j <= tailPage->seconds(); ++j)
            seconds.emplace_back(tailPage, j);
    for (int j = from; j <= end; ++j)
        seconds.emplace_back(&page, j);
    const uint16_t start = uint16_t(tailPage ? tailPage->Distance[size_t(tailFrom - 1)] : page.Distance[size_t(from - 1)]);
    const int64_t rise = int16_t(uint16_t(uint16_t(page.Distance[size_t(end)]) - start));
    int64_t total = 0;
    for (const auto& [pg, j] : seconds)
        total += pg->Speed[size_t(j)];
    if (rise <= 0 || total == 0)
        return;
    int64_t driven = 0;
    for (size_t k = 0; k + 1 < seconds.size(); ++k) {
        const auto& [pg, j] = seconds[k];
        driven += pg->Speed[size_t(j)];
        pg->Distance[size_t(j)] = int16_t(uint16_t(start + uint16_t(rise * driven / total)));
    }
}
} // namespace

OneSecondReader::OneSecondReader(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                                 AlldataWarnItems& warnings, ChartCoverage* coverage)
    : Request(request), Config(config), Pages(pages), Warnings(warnings), Coverage(coverage)
{
    Request.LastSpeed = 0;
    Request.LastChartRecord = QDateTime();
    Request.LastChartWritten = QDateTime();
}

void OneSecondReader::Prepare()
{
    DayFiles = ChartDayFiles(Op, int(Pages.size()) - 1, Layout, [&](int k) {
        return FindCardFile(Request.Folder, QStringLiteral("chart\\Data") + ChartName(Kind, k) + QStringLiteral(".dat"));
    });
    std::vector<QString> paths;
    for (const ChartDayFile& file : DayFiles)
        paths.push_back(file.Path);
    TenCounters = Kind == 1 ? TenSecondCounters(Request, Op, int(Pages.size()) - 1, TripStart, TripEnd, paths)
                            : std::unordered_map<int64_t, int>();
}

void OneSecondReader::Finish()
{
    if (LastTaken != INT64_MIN)
        Request.LastChartRecord = FromWallSeconds(LastTaken);
    if (LastWritten != INT64_MIN)
        Request.LastChartWritten = FromWallSeconds(LastWritten);
}

bool OneSecondReader::ReadDay(int n, QString& message)
{
    const QString rel = QStringLiteral("chart\\Data") + ChartName(Kind, n) + QStringLiteral(".dat");
    const QString path = DayFiles[size_t(n)].Path;
    std::optional<QByteArray> data;
    if (!path.isEmpty()) {
        data = ReadWholeFile(path);
        if (!data)
            throw ReaderError(ReaderErr::Io, QStringLiteral("ファイルを開けません: ") + path);
    }
    ChartCoverage::File* noted =
        NoteFile(Coverage ? &Coverage->OneSecond : nullptr, n, Request.Folder, path, rel, data);
    if (noted)
        noted->Holds = DayFiles[size_t(n)].Holds;
    // Stray bytes before the first record are skipped as those after the last one are.
    const qsizetype offset = data ? ChartRecordOffset(*data, Layout, TripStart, TripEnd) : 0;
    const bool endsInside = data && EndsInsideRecord(*data, offset, Layout, RecordBefore);
    if (noted)
        noted->EndsInsideRecord = endsInside;
    if (data)
        if (auto last = LastDatedRecord(*data, offset, Layout)) {
            int64_t t = 0;
            if (noted && endsInside && DecodeRecordSeconds(reinterpret_cast<const uint8_t*>(last->constData()) + Layout.TimeAt, t))
                noted->CutAfter = t;
            RecordBefore = std::move(last);
        }
    // A missing file, an empty one and one shorter than a record all leave the page to
    // its defaults; only the first page must have data.
    const bool noRecords = !data || data->size() - offset < RecSize;
    if (noRecords) {
        // The first file has no default to fall back on: bytes without one whole
        // record are a damaged file, not a missing one (unless the first day's own
        // file is read for another day: these bytes are then told as cut).
        if (n == 1 && data && !data->isEmpty() && DayFiles[1].Holds == 0)
            throw ReaderError(ReaderErr::PastEnd,
                              QStringLiteral("入力ファイルの終わりを超えて読み込もうとしました。"));
        AddAlldataWarn(Config, Warnings, 2, n, 0, NoDate(), -1, -1);
        // The first day's file read for the day whose records it holds: this day has no
        // file of its own, as a later day may not, and the card is not refused for it.
        if (n == 1 && DayFiles[1].Holds == 0) {
            message = QStringLiteral("data") + ChartName(Kind, n) + QStringLiteral(".datがありません");
            return false;
        }
    }
    SamplePage& page = Pages[size_t(n)];
    if (!AllocateOpData(Request, 0, page, n)) {
        message = QStringLiteral("運行データメモリ確保エラー");
        return false;
    }
    const int seconds = page.seconds();
    if (noRecords) {
        FillChartDefaults(Request, page, 1, seconds, true, int32_t(Fuel));
        // A day across which the counters stood: the recorder off, as over a night.
        if (size_t(n) < Request.OffPages.size() && Request.OffPages[size_t(n)])
            std::fill(page.Coverage.begin() + 1, page.Coverage.end(), cover::RecorderOff);
        TailPage = 0;
        return true;
    }
    DayRecords day(n, page);
    day.Path = path;
    day.Noted = noted;
    day.Seconds = seconds;
    SetUpDay(day, *data, offset);
    NameSkipped(day);
    JudgeDaySpeeds(day);
    for (qsizetype r = 0; r < day.Count; ++r)
        ReadRecord(day, r);
    FinishDay(day);
    CutBefore = CutBefore || endsInside;
    return true;
}

void OneSecondReader::SetUpDay(DayRecords& day, const QByteArray& data, qsizetype offset)
{
    day.Start = WallSeconds(day.Page.RecStart);
    day.Sound = PageSoundEnd(Request, day.N);
    day.Prev = day.Start;
    day.Last = 0;
    day.FirstOnPage = true;
    day.Damaged.Skipped = SkippedBefore;
    day.Damaged.SkippedRecords = SkippedRecordsBefore;
    day.Speed = day.Page.Speed.data();
    day.Rev = day.Page.Revolution.data();
    day.Acc = day.Page.AccFlow.data();
    day.Recorded = day.Page.Coverage.data();
    // Seconds after the page's sound part (a cut file) are a hole; those before its first
    // record, between two records or after its last one are the recorder off.
    day.NotRecorded = day.Sound == INT64_MAX ? cover::RecorderOff : cover::Unknown;
    day.Raw = reinterpret_cast<const uint8_t*>(data.constData()) + offset;
    // Bytes after the last whole record are ignored.
    day.Count = (data.size() - offset) / RecSize;
    day.OnTimeline = JudgeFile(day.Raw, day.Count, RecSize, day.Span, day.Sound, LastTaken, 1, day.Times);
    day.Dated = FindDatedRecords(day.Times);
    if (Kind == 1) {
        const std::vector<uint8_t> aside =
            BlocksDatedAside(day.Raw, day.Count, RecSize, day.Times, day.Span, day.Sound, TenCounters);
        if (std::find(aside.begin(), aside.end(), uint8_t(1)) != aside.end())
            day.OnTimeline =
                JudgeFile(day.Raw, day.Count, RecSize, day.Span, day.Sound, LastTaken, 1, day.Times, kNoTime, &aside);
    }
}

// The records skipped as off the timeline, or dated on another day of the trip, name their seconds.
void OneSecondReader::NameSkipped(DayRecords& day)
{
    for (qsizetype k = 0; k < day.Count; ++k) {
        const int64_t tk = day.Times[size_t(k)];
        const bool onPage = tk != kNoTime && day.Span.Start <= tk && tk <= day.Span.End;
        const bool skipped = onPage ? tk <= day.Sound && !day.OnTimeline[size_t(k)]
                                    : tk != kNoTime && TripStart <= tk && tk <= TripEnd;
        if (skipped)
            Named.add(tk, day.Raw[k * RecSize] > 0 && day.Raw[k * RecSize] != speeds::kNoReading);
    }
}

// The records whose speeds are judged against one another: those on the timeline. Where the file
// steps back onto the last seconds of the run before it, records off the timeline name each of
// those seconds again, and the record after them goes on from the run's last second, the run is
// a block dated late and those records are the vehicle's own there: the records after them are
// judged by their speeds, not by the block's (whose records at those seconds are taken as they
// stand), so that the block costs only its own seconds. Where the block's records before those
// seconds run on back to a hole that, moved back by the step, the block fills without overlapping
// the record before it, and the records it steps back to are no copy of its own, the block is
// judged whole at the seconds it left: its counters belong there, and the speeds after it, judged
// against those counters at the seconds the block names, would look driven at another rate.
// Otherwise, where the records after the step back run on past the run's last second to a hole
// that, moved on by the step, they fill without overlapping the record after them, they are the
// block, dated early, and the run before the step is the vehicle's own: the run is judged where
// it stands and the block at the seconds it left.
// `at` receives the second each record is judged at.
std::vector<uint8_t> OneSecondReader::SpeedJudgedRecords(const DayRecords& day, std::vector<int64_t>& at) const
{
    std::vector<uint8_t> by(day.OnTimeline.begin(), day.OnTimeline.end());
    at = day.Times;
    for (qsizetype j = 1; j < day.Count; ++j) {
        const int64_t last = day.Times[size_t(j - 1)], landing = day.Times[size_t(j)];
        if (last == kNoTime || landing == kNoTime || landing >= last || !day.OnTimeline[size_t(j - 1)])
            continue;
        qsizetype e = j;
        // (The last of them may stand on the timeline, its second written twice.)
        while (e < day.Count && day.Times[size_t(e)] != kNoTime && day.Times[size_t(e)] <= last &&
               (!day.OnTimeline[size_t(e)] || day.Times[size_t(e)] == last) &&
               (e == j || day.Times[size_t(e)] == day.Times[size_t(e - 1)] + 1))
            ++e;
        // The records after the step back must name every second of the block's tail, and the
        // record after them go on past it.
        if (day.Times[size_t(e - 1)] != last || e >= day.Count || !day.OnTimeline[size_t(e)] ||
            day.Times[size_t(e)] != last + 1)
            continue;
        qsizetype b = j - 1;
        while (b > 0 && day.OnTimeline[size_t(b - 1)] && day.Times[size_t(b - 1)] == day.Times[size_t(b)] - 1 &&
               day.Times[size_t(b - 1)] >= landing)
            --b;
        if (day.Times[size_t(b)] != landing)
            continue;
        for (qsizetype k = j; k < e; ++k)
            by[size_t(k)] = 1;
        const int64_t shift = last - landing + 1;
        qsizetype s = b;
        while (s > 0 && day.OnTimeline[size_t(s - 1)] && day.Times[size_t(s - 1)] == day.Times[size_t(s)] - 1)
            --s;
        const bool copy = std::memcmp(day.Raw + b * RecSize, day.Raw + j * RecSize, size_t((j - b) * RecSize)) == 0;
        if (!copy && s > 0 && day.Times[size_t(s - 1)] != kNoTime &&
            day.Times[size_t(s - 1)] < day.Times[size_t(s)] - shift) {
            for (qsizetype k = s; k < j; ++k)
                at[size_t(k)] = day.Times[size_t(k)] - shift;
            continue;
        }
        qsizetype f = e;
        while (f < day.Count && day.OnTimeline[size_t(f)] && day.Times[size_t(f)] == day.Times[size_t(f - 1)] + 1)
            ++f;
        if (!copy && f < day.Count && day.Times[size_t(f)] != kNoTime &&
            day.Times[size_t(f)] > day.Times[size_t(f - 1)] + shift) {
            for (qsizetype k = j; k < f; ++k)
                at[size_t(k)] = day.Times[size_t(k)] + shift;
            continue;
        }
        for (qsizetype k = b; k < j; ++k)
            by[size_t(k)] = 0;
    }
    return by;
}

void OneSecondReader::JudgeDaySpeeds(DayRecords& day)
{
    // Each speed judged by the records on both sides of it, over the records the loop takes,
    // and by the distance counter they hold (kind 1: its ten-second records' at their
    // seconds): one no vehicle reaches from them costs its own record, never the level
    // after it.
    // The engine speeds likewise, against what an engine does in a second.
    day.SpeedDamaged.assign(size_t(day.Count), 0);
    day.RevDamaged.assign(size_t(day.Count), 0);
    {
        std::vector<speeds::SpeedSample> samples, revs;
        std::vector<size_t> of;
        std::vector<int64_t> at;
        const std::vector<uint8_t> judgedBy = SpeedJudgedRecords(day, at);
        for (qsizetype k = 0; k < day.Count; ++k) {
            const int64_t tk = day.Times[size_t(k)];
            if (judgedBy[size_t(k)] && tk != kNoTime && tk >= day.Span.Start && tk <= day.Span.End &&
                tk <= day.Sound) {
                const uint8_t r1 = day.Raw[k * RecSize + 1];
                const int64_t judgedAt = at[size_t(k)];
                const auto ten = TenCounters.find(judgedAt);
                samples.push_back({judgedAt, day.Raw[k * RecSize],
                                   Kind == 0 ? int(uint16_t(LeI16(day.Raw + k * RecSize + 2)))
                                   : ten != TenCounters.end() ? ten->second
                                                              : -1});
                // No engine speed while the vehicle rolls is unknown (judged below), not
                // a level the engine speeds after it must climb from.
                const bool rolling = day.Raw[k * RecSize] > 0;
                revs.push_back({judgedAt, r1 > 10 ? int(r1) : rolling ? speeds::kNoReading : 0});
                of.push_back(size_t(k));
            }
        }
        const std::vector<uint8_t> judged = speeds::JudgeSpeeds(samples, SpeedBefore, Kind == 0);
        const std::vector<uint8_t> revJudged = speeds::JudgeRevolutions(revs, RevBefore);
        for (size_t k = 0; k < of.size(); ++k) {
            day.SpeedDamaged[of[k]] = judged[k];
            day.RevDamaged[of[k]] = revJudged[k];
        }
    }
}

bool OneSecondReader::OffTimelineWithin(DayRecords& day, int64_t after, int64_t before)
{
    if (!day.OffTimelineTaken) {
        day.OffTimelineTaken = true;
        for (size_t k = 0; k < day.OnTimeline.size(); ++k)
            if (!day.OnTimeline[k] && day.Times[k] != kNoTime && day.Raw[qsizetype(k) * RecSize] == 0)
                day.OffTimeline.push_back(day.Times[k]);
        std::sort(day.OffTimeline.begin(), day.OffTimeline.end());
    }
    const auto it = std::upper_bound(day.OffTimeline.begin(), day.OffTimeline.end(), after);
    return it != day.OffTimeline.end() && *it < before;
}

// Whether the records from this one on, up to where the file next steps back in time, may be a
// block dated late by the step before it: the step back lands on a second the block names, and the
// block, moved back by the seconds the step holds, ends before it. Without a step back the block
// runs to the file's end, and shows by its last records past the trip's last second: moved back,
// it ends by then. Where a later step holds just as many seconds as the records overrun the trip
// by, and this one more, the block begins there, at the hole it left, and this step is judged as
// it stands. Records after the step back that repeat the block's last ones byte for byte are a
// run written twice, not the block's own seconds: a copy costs only itself, and the step before
// the block is judged as it stands.
bool OneSecondReader::BlockDatedLateAfter(DayRecords& day, const RecordStep& now)
{
    if (day.StepBack.empty()) {
        day.StepBack.assign(size_t(day.Count), day.Count);
        for (qsizetype k = day.Count - 1; k-- > 0;) {
            const int64_t a = day.Times[size_t(k)], b = day.Times[size_t(k + 1)];
            day.StepBack[size_t(k)] = a == kNoTime || b == kNoTime || b <= a ? k + 1 : day.StepBack[size_t(k + 1)];
        }
    }
    const qsizetype j = day.StepBack[size_t(now.R)];
    if (j >= day.Count) {
        const int64_t last = day.Times[size_t(day.Count - 1)];
        if (last <= TripEnd || last - (now.Step - 1) > TripEnd)
            return false;
        const int64_t overrun = last - TripEnd;
        if (now.Step - 1 == overrun)
            return true;
        for (qsizetype k = now.R + 1; k < day.Count; ++k)
            if (day.Times[size_t(k)] - day.Times[size_t(k - 1)] - 1 == overrun)
                return false;
        return true;
    }
    const int64_t last = day.Times[size_t(j - 1)], landing = day.Times[size_t(j)];
    if (last == kNoTime || landing == kNoTime || landing < now.T || last - (now.Step - 1) >= landing)
        return false;
    qsizetype m = now.R;
    while (m < j && day.Times[size_t(m)] != landing)
        ++m;
    if (m == j) {
        // Records after the step back that name only seconds the block left without a record
        // are records out of order among its own (a run swapped), not the seconds after a block
        // dated late, whose true records would name the block's seconds again: the step before
        // the block is judged as it stands.
        for (qsizetype k = j; k < day.Count; ++k) {
            const int64_t t = day.Times[size_t(k)];
            if (t == kNoTime || t > last)
                break;
            if (std::binary_search(day.Times.begin() + now.R, day.Times.begin() + j, t))
                return true;
        }
        return false;
    }
    for (qsizetype k = 0; m + k < j; ++k)
        if (j + k >= day.Count || std::memcmp(day.Raw + (m + k) * RecSize, day.Raw + (j + k) * RecSize, size_t(RecSize)) != 0)
            return true;
    return false;
}

void OneSecondReader::FinishDay(DayRecords& day)
{
    const int64_t tailMinutes = MinuteBoundaries(FromWallSeconds(LastTime), day.Page.RecEnd);
    if (!Warned && tailMinutes > BreakTime) {
        AddAlldataWarn(Config, Warnings, 3, day.N, float(tailMinutes), NoDate(), -1, -1);
        Warned = true;
    }
    FillChartDefaults(Request, day.Page, day.Last + 1, day.Seconds, false, int32_t(Fuel));
    day.Damaged.tell(Request, QStringLiteral("ReadChartData1"), day.Path);
    SkippedBefore = day.Damaged.Skipped;
    SkippedRecordsBefore = day.Damaged.SkippedRecords;
    if (day.Noted && SkippedBefore)
        day.Noted->SkippedAfter = SkippedRecordsBefore;
    std::fill(day.Page.Coverage.begin() + day.Last + 1, day.Page.Coverage.end(), day.NotRecorded);
    TailPage = day.Last > 0 && day.Sound == INT64_MAX ? day.N : 0;
    TailFrom = day.Last + 1;
}

void OneSecondReader::ReadRecord(DayRecords& day, qsizetype r)
{
    RecordStep now;
    now.R = r;
    if (!TakeOrSkip(day, now))
        return;
    JudgeStep(day, now);
    if (!JudgeFuelStep(day, now))
        return;
    JudgeGap(day, now);
    JudgeCounter(day, now);
    JudgeRevolution(day, now);
    NoteTaken(day, now);
    CountDistance(day, now);
    CountFuel(now);
    PlaceRecord(day, now);
}

// Decodes the record and takes it, or skips it as misdated, a copy of the record before, or
// with a speed no vehicle reaches.
bool OneSecondReader::TakeOrSkip(DayRecords& day, RecordStep& now)
{
    now.P = day.Raw + now.R * RecSize;
    if (Kind == 0)
        DecodeChartRecord20(now.P, now.Rec);
    else
        DecodeChartRecord32(Request, now.P, now.Rec);
    now.T = day.Times[size_t(now.R)];
    // Records past the trip's end that go on from the last one written (a header whose end falls
    // short of the files) were written too: the route file was written beside them.
    if (now.T != kNoTime && now.T >= TripStart &&
        (now.T <= TripEnd || (LastWritten != INT64_MIN && now.T > LastWritten && now.T - LastWritten <= kCoveredSeconds)))
        LastWritten = std::max(LastWritten, now.T);
    now.Stood = now.Rec.Speed == 0 && Request.LastSpeed == 0;
    // A record whose time names no second (a bit flipped past 59) held one of the seconds between
    // the records around it: skipped as damaged and told, those seconds are unknown, not the
    // recorder off (a standing one leaves a pause around it to the counters, as a misdated one
    // does). Bytes before the file's first dated record or after its last are stray, not records.
    if (now.T == kNoTime && LastTaken != INT64_MIN && day.Dated.amid(now.R))
        day.Damaged.noTime(LastTime, now.Stood);
    if (!TakeRecord(now.T, day.Span, day.Sound, day.OnTimeline[size_t(now.R)], now.Stood, LastTime, day.Damaged)) {
        // A record dated on another day among this page's records is misdated all the
        // same: its own second lies before the next record taken.
        if (now.T != kNoTime && (now.T < day.Span.Start || now.T > day.Span.End) && LastTaken != INT64_MIN) {
            day.Damaged.Skipped = day.Damaged.Skipped || !now.Stood;
            ++day.Damaged.SkippedRecords;
        }
        if (now.T != kNoTime && now.T > TripEnd && Coverage && now.T < Coverage->PastEndTime) {
            Coverage->PastEndTime = now.T;
            Coverage->PastEndFuel = uint32_t(LeI32(now.P + FuelOffset));
            if (Kind == 0)
                Coverage->PastEndCounter = uint16_t(LeI16(now.P + 2));
        }
        if (now.T != kNoTime && (now.T < TripStart || now.T > TripEnd))
            day.Damaged.outsideTrip(now.T);
        else if (now.T != kNoTime && (now.T < day.Span.Start || now.T > day.Span.End))
            day.Damaged.otherDay(now.T);
        return false;
    }
    now.RawCounter = now.Rec.Distance;
    now.RawFuel = LeI32(now.P + FuelOffset);
    now.Step = LastTaken == INT64_MIN ? INT64_MAX : now.T - LastTaken;
    // A second written again is a copy of its record: one whose counters moved holds
    // the seconds after it under a stuck date, and is skipped as out of order (the
    // seconds up to the next record are then judged as records lost, not as a pause).
    if (now.Step == 0 && (now.RawFuel != LastRawFuel || (Kind == 0 && now.RawCounter != LastRawCounter))) {
        day.Damaged.outOfOrder(now.T, now.Stood);
        return false;
    }
    if (day.SpeedDamaged[size_t(now.R)]) {
        day.Damaged.speed(now.T);
        // Its counters and date are sound all the same: the day holds a record there,
        // and where the counters stood across the days around it shows.
        NoteFuel(day.Noted, now.T, now.RawFuel);
        NoteRecord(day.Noted, now.T, Kind == 0 ? std::optional<int16_t>(now.RawCounter) : std::nullopt);
        return false;
    }
    return true;
}

void OneSecondReader::JudgeStep(DayRecords& day, RecordStep& now)
{
    now.TakenBefore = LastTaken;
    // A step of a few seconds is covered as it stands; one of up to kMovingGap while
    // the vehicle moves when its counters moved as the speeds would move them (a longer
    // one where the distance counter shows the drive: DrivenAcross). Where
    // it stood on one side it started or stopped somewhere inside: the speed of either
    // side would invent driving or standing, so the step is judged as a pause.
    now.ShortStep = now.Step <= kCoveredSeconds;
    const bool moving = now.Rec.Speed > 0 && Request.LastSpeed > 0;
    now.VMax = std::max<int>(now.Rec.Speed, Request.LastSpeed);
    now.VMin = std::min<int>(now.Rec.Speed, Request.LastSpeed);
    // After a file cut inside a record the step holds the seconds the cut took: unknown.
    now.AfterCut = CutBefore && LastTaken != INT64_MIN && now.Step > 1;
    now.Judged = !now.AfterCut &&
                 (now.ShortStep || (moving && (now.Step <= counters::kMovingGap || DrivenAcross(day, now))));
    // A standing record off the timeline dated inside a step while moving shows that
    // records around the step were misdated, not lost while moving (records merely out
    // of order there drive as the step would): which of them held its seconds is not
    // known, so the step is not covered and its seconds are unknown. So does a step
    // back after it onto the seconds of the records from this one on, when those moved
    // back by the step would fit before it: they may be a block dated late whose own
    // seconds the step holds, their speeds no drive of its seconds.
    now.MisdatedInside = now.Judged && !now.ShortStep &&
                         (OffTimelineWithin(day, LastTaken, now.T) || BlockDatedLateAfter(day, now));
}

// A longer step while moving on both sides: the recorder goes off only with the vehicle standing,
// so records were lost while it drove on when the distance counter moved across the step more
// than a stand explains (the ticks due from what was driven since its last one and over the
// records' own seconds) and as the speeds either side drive it, the fuel counter as an engine
// burns over it, and no skipped record holds any of its seconds. Up to twice the moving gap: a
// longer one may hold a stop and a drive that the counters cannot tell apart.
bool OneSecondReader::DrivenAcross(const DayRecords& day, const RecordStep& now)
{
    if (Kind != 0 || SoundTime == INT64_MIN || CounterBySpeeds || now.Step > 2 * counters::kMovingGap ||
        day.Damaged.Skipped || day.Damaged.SkippedRecords > 0 || Named.within(LastTaken, now.T).Count > 0)
        return false;
    const int moved = uint16_t(now.RawCounter - SoundCounter);
    const int64_t standTicks = (Driven + Request.LastSpeed + now.Rec.Speed) * 5 / 4 / 360;
    return moved > standTicks && moved <= CounterAllowance(Driven + now.Step * now.VMax, now.T - SoundTime) &&
           !counters::CounterBehind(moved, Driven + now.Step * now.VMin) && FuelStepFits(now, now.Step);
}

void OneSecondReader::JudgeRevolution(DayRecords& day, RecordStep& now)
{
    // The engine speed judged by the records on both sides and the speed: no reading
    // (255), one no engine reaches from its neighbours and leaves again, or none
    // while the vehicle rolls on a card whose engine speed is recorded (a vehicle
    // rolls minutes with its engine off no more than it drives without one), is not
    // known; the record keeps its speed and counters.
    now.RevUnknown = day.RevDamaged[size_t(now.R)] || (now.Rec.Revolution == 0 && now.Rec.Speed > 0 && EngineSeen);
    if (now.RevUnknown) {
        now.Rec.Revolution = 0;
        day.Damaged.revolution(now.T);
    } else if (now.Rec.Revolution > 0) {
        EngineSeen = true;
    }
}

void OneSecondReader::NoteTaken(DayRecords& day, RecordStep& now)
{
    // Seconds without a record since the one before that are not covered: the
    // recorder off (the vehicle stood), or unknown (records skipped as damaged, a gap
    // whose counters moved otherwise than the speeds, a hole before the page). No
    // distance and no fuel is counted over them.
    now.Hole = LastTaken == INT64_MIN || !now.Judged || now.GapDisagrees || now.MisdatedInside;
    now.GapCover = LastTaken != INT64_MIN && (now.GapDisagrees || now.MisdatedInside || now.SkippedInGap || now.AfterCut)
                       ? cover::Unknown
                       : cover::RecorderOff;
    if (now.GapDisagrees)
        day.Damaged.gap(now.T);
    day.Damaged.Skipped = false;
    day.Damaged.SkippedRecords = 0;
    if (now.Hole) {
        // Damaged records before a hole tell nothing of the counters after it.
        CounterRun.clear();
        FuelRun.clear();
    }
    // A damaged counter is noted as the speeds carry it, so that a page's last counter
    // is never a spike.
    const int16_t noteCounter = now.BySpeeds || now.CounterCarried
                                    ? int16_t(uint16_t(SoundCounter) + uint16_t(Driven / 360 % 65536))
                                    : now.RawCounter;
    NoteFuel(day.Noted, now.T, now.RawFuel);
    if (Kind == 0)
        NoteRecord(day.Noted, now.T, noteCounter);
    else
        NoteRecord(day.Noted, now.T, std::nullopt);
    // A record reaches back to the second after the record before, which keeps its
    // own, when it covers the step, across midnight too; the trip's first record to
    // the trip's start. After a hole or the recorder off it has its own second only.
    now.Covers = LastTaken == INT64_MIN ? day.N == 1 && now.T - day.Start <= kCoveredSeconds : !now.Hole;
    LastTaken = std::max(LastTaken, now.T);
    CutBefore = false;
    // The values the seconds without a record carry: the counters only.
    now.CarriedAcc = int32_t(Fuel);
    now.CarriedDist = Kind == 0 ? ToInteger(Op.Distance) : int16_t(0);
    // The speed is judged already, by the records on both sides of it: taken as it stands.
    now.V = uint8_t(now.Rec.Speed);
}

void OneSecondReader::PlaceRecord(DayRecords& day, RecordStep& now)
{
    int64_t gap = now.T - day.Prev;
    if (gap <= 1)
        gap = 0;
    if (!Warned && gap / 60 > BreakTime) {
        AddAlldataWarn(Config, Warnings, 3, day.N, float(gap / 60), NoDate(), -1, -1);
        Warned = true;
    }
    const int end = int(now.T - day.Start) + 1;
    const int from = day.FirstOnPage ? 1 : day.Last + 1;
    // The seconds of the page before after its last record, when the gap crosses midnight.
    const bool acrossMidnight = day.FirstOnPage && TailPage == day.N - 1 && TailPage >= 1;
    // Seconds of records lost while the vehicle moved on both sides (more than a record covers
    // of its own) are driven at speeds between the two records', as a vehicle changes its speed,
    // across midnight as within a day; the record's own speed would drive them all at the later
    // one. The k-th second of the step (from 1, the page before's tail first) drives `ramp.at(k)`.
    SamplePage* tailPage = acrossMidnight ? &Pages[size_t(TailPage)] : nullptr;
    const int tail = tailPage ? tailPage->seconds() - TailFrom + 1 : 0;
    const int span = tail + end - from + 1;
    const bool lost = now.Covers && (tailPage || from > 1) && span > kCoveredSeconds;
    const SpeedRamp ramp{lost, !lost ? now.V : tailPage ? tailPage->Speed[size_t(TailFrom - 1)] : day.Speed[from - 1],
                         now.V, span};
    if (acrossMidnight)
        CoverBefore(day, now, ramp);
    TailPage = 0;
    day.FirstOnPage = false;
    if (now.Covers) {
        for (int j = from; j <= end; ++j) {
            day.Speed[j] = ramp.at(tail + j - from + 1);
            if (j == end || j == 1)
                OwnSecond(day, now, j);
            else
                CoveredSecond(day, now, j);
            CountBands(day.Page, j);
        }
        if (lost && Kind == 0)
            SpreadCounter(tailPage, TailFrom, day.Page, from, end);
        if (from > end) {   // a record out of order: its own second only
            day.Speed[end] = now.V;
            OwnSecond(day, now, end);
            CountBands(day.Page, end);
        }
    } else {
        // The seconds between: no speed, no revolutions, the counters carried.
        FillGap(day, now, from, end);
        day.Speed[end] = uint8_t(now.Rec.Speed);
        OwnSecond(day, now, end);
        CountBands(day.Page, end);
    }
    KeepLast(day, now, end);
}

// The seconds of the page before after its last record, when the gap crosses midnight; the
// k-th of them (from 1) drives ramp.at(k) when the record covers them.
void OneSecondReader::CoverBefore(DayRecords& day, RecordStep& now, const SpeedRamp& ramp)
{
    SamplePage& before = Pages[size_t(TailPage)];
    const int64_t beforeStart = WallSeconds(before.RecStart);
    for (int j = TailFrom; j <= before.seconds(); ++j) {
        if (now.Covers) {
            CoverSecond(Request, before, j, ramp.at(j - TailFrom + 1), now.Rec.Revolution);
            CountBands(before, j);
        } else if (GapCoverAt(now, beforeStart + j - 1) == cover::Unknown) {
            before.Coverage[size_t(j)] = cover::Unknown;
        }
    }
}

// The seconds between: no speed, no revolutions, the counters carried.
void OneSecondReader::FillGap(DayRecords& day, RecordStep& now, int from, int end)
{
    for (int j = from; j < end; ++j) {
        day.Recorded[j] = GapCoverAt(now, day.Start + j - 1);
        day.Speed[j] = 0;
        day.Rev[j] = 0;
        day.Acc[j] = now.CarriedAcc;
        if (Kind == 1) {
            day.Page.GSenX[size_t(j)] = 600;
            day.Page.GSenY[size_t(j)] = 600;
            day.Page.GSenZ[size_t(j)] = int16_t(Request.LastGSenZ);
            if (Request.MileageFlg == 1)
                day.Page.Mileage[size_t(j)] = 0;
        } else {
            day.Page.Distance[size_t(j)] = now.CarriedDist;
            day.Page.Temp1[size_t(j)] = int16_t(Request.LastTemps[0]);
            day.Page.Temp2[size_t(j)] = int16_t(Request.LastTemps[1]);
        }
    }
}

// What the next record is judged and carried by.
void OneSecondReader::KeepLast(DayRecords& day, RecordStep& now, int end)
{
    Request.LastSpeed = day.Speed[end];
    // With the distance counter last known (kind 1: a ten-second record's): a run after a pause
    // on the next page is judged by the counter across the pause.
    int counter = Kind == 0 ? int(uint16_t(now.RawCounter)) : -1;
    if (const auto ten = TenCounters.find(now.T); Kind == 1 && ten != TenCounters.end())
        counter = ten->second;
    if (counter < 0 && SpeedBefore)
        counter = SpeedBefore->Counter;
    SpeedBefore = speeds::SpeedSample{now.T, day.Speed[end], counter};
    // An unknown engine speed holds the last known one through its second, as the
    // judge's line holds through the records it skips: the seconds of a damaged run
    // lend the next page's first records no time to climb.
    if (!now.RevUnknown)
        RevBefore = speeds::SpeedSample{now.T, now.Rec.Revolution};
    else if (RevBefore)
        RevBefore->Time = now.T;
    LastRevolution = now.Rec.Revolution;
    LastRawCounter = now.RawCounter;
    LastRawFuel = now.RawFuel;
    if (Kind == 1)
        Request.LastGSenZ = day.Page.GSenZ[size_t(end)];
    else
        Request.LastTemps[0] = day.Page.Temp1[size_t(end)], Request.LastTemps[1] = day.Page.Temp2[size_t(end)];
    day.Prev = now.T;
    day.Last = end;
    day.LastR = now.R;
}

// A second of an unknown gap stays unknown where the judges said so; the rest is the recorder off.
uint8_t OneSecondReader::GapCoverAt(const RecordStep& now, int64_t wall)
{
    return now.GapCover == cover::Unknown && (wall < now.UnknownFrom || wall > now.UnknownTo) &&
                   !(now.UnknownNamed && Named.names(wall))
               ? cover::RecorderOff
               : now.GapCover;
}

void OneSecondReader::NoteRevolution(DayRecords& day, const RecordStep& now, int j)
{
    if (!now.RevUnknown && day.Page.RevolutionUnknown.empty())
        return;
    if (day.Page.RevolutionUnknown.empty())
        day.Page.RevolutionUnknown.assign(size_t(day.Seconds) + 1, 0);
    day.Page.RevolutionUnknown[size_t(j)] = now.RevUnknown ? 1 : 0;
}

// A second of the record itself: its own values.
void OneSecondReader::OwnSecond(DayRecords& day, const RecordStep& now, int j)
{
    day.Recorded[j] = cover::Recorded;
    day.Rev[j] = uint8_t(now.Rec.Revolution);
    NoteRevolution(day, now, j);
    day.Acc[j] = now.Rec.AccFlow;
    if (Kind == 1) {
        day.Page.GSenX[size_t(j)] = int16_t(now.Rec.GSenX);
        day.Page.GSenY[size_t(j)] = int16_t(now.Rec.GSenY);
        day.Page.GSenZ[size_t(j)] = int16_t(now.Rec.GSenZ);
        if (Request.MileageFlg == 1)
            day.Page.Mileage[size_t(j)] = int16_t(now.Rec.Mileage);
    } else {
        day.Page.Distance[size_t(j)] = now.Rec.Distance;
        day.Page.Temp1[size_t(j)] = int16_t(now.Rec.Temp1);
        day.Page.Temp2[size_t(j)] = int16_t(now.Rec.Temp2);
    }
}

// A second a record or two late covers: the record's speed, the values before it.
void OneSecondReader::CoveredSecond(DayRecords& day, const RecordStep& now, int j)
{
    day.Recorded[j] = cover::Recorded;
    day.Rev[j] = uint8_t(now.Rec.Revolution);
    NoteRevolution(day, now, j);
    day.Acc[j] = day.Acc[j - 1];
    if (Kind == 1) {
        day.Page.GSenX[size_t(j)] = day.Page.GSenX[size_t(j - 1)];
        day.Page.GSenY[size_t(j)] = day.Page.GSenY[size_t(j - 1)];
        day.Page.GSenZ[size_t(j)] = day.Page.GSenZ[size_t(j - 1)];
        if (Request.MileageFlg == 1)
            day.Page.Mileage[size_t(j)] = day.Page.Mileage[size_t(j - 1)];
    } else {
        day.Page.Distance[size_t(j)] = day.Page.Distance[size_t(j - 1)];
        day.Page.Temp1[size_t(j)] = day.Page.Temp1[size_t(j - 1)];
        day.Page.Temp2[size_t(j)] = day.Page.Temp2[size_t(j - 1)];
    }
}

void OneSecondReader::CountBands(const SamplePage& page, int j)
{
    if (Kind == 1 && page.Speed[size_t(j)] >= 3) {
        AddGSensorBand(Op.GSensorAV[0], page.GSenX[size_t(j)], 0);
        AddGSensorBand(Op.GSensorAV[1], page.GSenY[size_t(j)], 0);
        AddGSensorBand(Op.GSensorAV[2], page.GSenZ[size_t(j)], 98);
    }
}

} // namespace onesecond
