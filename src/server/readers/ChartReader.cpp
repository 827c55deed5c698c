// Sample-data step of card data: the one-second chart pages, the 10-second chart files of Orvane
// units and the route file, read into the day pages of the trip's one operation.
#include "server/readers/CardReaders.h"
#include "server/readers/ChannelTimeline.h"
#include "server/readers/ChartFiles.h"
#include "server/readers/CounterJudge.h"
#include "server/readers/GpsFinishing.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerConfig.h"

#include <QDir>

#include <algorithm>
#include <climits>
#include <cstdlib>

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

int16_t ToInteger(float v)
{
    return RoundToInteger(double(v));
}

QString ChartName(int kind, int page)
{
    return kind == 0 ? QString::number(page) : QStringLiteral("%1").arg(page, 2, 10, QLatin1Char('0'));
}

QString TwoDigits(int page)
{
    return QStringLiteral("%1").arg(page, 2, 10, QLatin1Char('0'));
}

constexpr int64_t kNoTime = INT64_MIN;
// A record up to this many seconds after the one before covers the seconds between (a recorder
// a second or two late); a longer stretch without records is the recorder off on a sound card.
constexpr int kCoveredSeconds = 3;

// A 10-second record covers the slots since the one before when it follows it by at most this
// (the same few seconds late as a one-second record).
constexpr int64_t kTenSecondCovered = 10 + kCoveredSeconds;

// The one-second channel over the wall seconds from < s <= to, across pages: the sum of its
// speeds (km/h over seconds; 360 of them make 0.1 km) and whether it recorded every one of them.
struct SpeedRun {
    int64_t SpeedSum = 0;
    bool Whole = true;
    int64_t Seconds = 0;   // the seconds it recorded
    int64_t Unknown = 0;   // the seconds in a hole (a cut, a missing day, a damaged record)
};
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
    }
    return run;
}

// Makes the seconds from < s <= to that the one-second channel holds as the recorder off unknown
// (the vehicle moved in them); how many it made so.
int64_t RecorderOffToUnknown(SamplePages& pages, int64_t from, int64_t to)
{
    int64_t made = 0;
    for (size_t n = 1; n < pages.size(); ++n) {
        SamplePage& page = pages[n];
        if (page.Coverage.size() < size_t(page.seconds()) + 1)
            continue;
        const int64_t start = WallSeconds(page.RecStart);
        const int64_t first = std::max<int64_t>(from + 1, start), last = std::min<int64_t>(to, start + page.seconds() - 1);
        for (int64_t s = first; s <= last; ++s) {
            uint8_t& c = page.Coverage[size_t(s - start) + 1];
            if (c == cover::RecorderOff) {
                c = cover::Unknown;
                ++made;
            }
        }
    }
    return made;
}

// The last second of the page that holds a one-second record (0: none).
int LastRecordedSecond(const SamplePage& page)
{
    for (int i = int(page.Coverage.size()) - 1; i >= 1; --i)
        if (HasRecord(page, i))
            return i;
    return 0;
}

// The page (day of the trip, from 1) that second t falls on.
int PageOfSecond(const OperationDay& op, int64_t t)
{
    return int(op.StartTime.date().daysTo(FromWallSeconds(t).date())) + 1;
}

// The last second of page n that the readers take (a card cut short, a day without its file).
int64_t PageSoundEnd(const ReadRequest& request, int n)
{
    return size_t(n) < request.SoundEnds.size() ? request.SoundEnds[size_t(n)] : INT64_MAX;
}

// The stored counter of a record: after seconds without samples (a cut, a missing day) the
// counter goes on from the value before them, so that no distance is counted where no speed
// is; `shift` is what the stored counters lie below the card's from then on.
int16_t StoredCounter(int16_t raw, int16_t carried, bool rebase, int16_t& shift)
{
    if (rebase)
        shift = int16_t(uint16_t(raw) - uint16_t(carried));
    return int16_t(uint16_t(raw) - uint16_t(shift));
}

// Notes what a chart reader found of page n's file (`relative` when the file is missing).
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
    f.Name = f.Present ? QDir(folder).relativeFilePath(path) : QString(relative).replace(u'\\', u'/');
    f.Bytes = data ? data->size() : 0;
    return &f;
}

// Notes a record taken at t, with the card's distance counter when the record has one.
void NoteRecord(ChartCoverage::File* file, int64_t t, std::optional<int16_t> counter)
{
    if (!file)
        return;
    if (counter && (!file->HasRecord || t < file->FirstRecord))
        file->FirstCounter = uint16_t(*counter);
    if (counter && (!file->HasRecord || t >= file->LastRecord))
        file->LastCounter = uint16_t(*counter);
    file->FirstRecord = file->HasRecord ? std::min(file->FirstRecord, t) : t;
    file->LastRecord = file->HasRecord ? std::max(file->LastRecord, t) : t;
    file->HasRecord = true;
}

// "2時間50分32秒", without the leading units that are 0.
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

// What a distance counter may move over `seconds` in which the speeds sum to `speedSum` (km/h
// over seconds; 360 of them make 0.1 km): the speeds' distance with a quarter more for a speed
// sensor and a counter that disagree a little, a km/h a second for the speeds' whole numbers,
// and two counts for the counters' own rounding. A step further (a step back reads as one of
// nearly 65,536) is no wrap and no drive: the record is damaged.
int CounterAllowance(int64_t speedSum, int64_t seconds)
{
    seconds = std::max<int64_t>(seconds, 0);
    return int(std::min<int64_t>((speedSum * 5 / 4 + seconds) / 360 + 2, 65535));
}

// The fastest a vehicle drives (the largest speed a record holds), for seconds without speeds.
constexpr int64_t kTopSpeed = 255;

// Whether a distance counter's step from `before` to `after` over the wall seconds from..to is
// one the pages' speeds explain (any drive a vehicle can make where they have no record).
bool CounterStepExplained(const SamplePages& pages, int64_t from, int64_t to, int before, int after)
{
    const SpeedRun run = SpeedsBetween(pages, from, to);
    const int64_t seconds = to - from;
    const int step = uint16_t(after - before);
    return step <= CounterAllowance(run.Whole ? run.SpeedSum : seconds * kTopSpeed, seconds);
}

// Records an intact card cannot hold, skipped by a chart reader and told once per file: off the
// file's timeline (the longest run of its records in time order, as an intact card writes
// them: JudgeChannel), with a distance counter the speeds around cannot explain (a counter
// spike, a counter stuck while the vehicle moves), or with more fuel than any engine burns; and
// gaps while the vehicle moved whose counters moved otherwise than its speeds.
struct DamagedRecords {
    int OutOfOrder = 0;
    int64_t FirstOutOfOrder = 0;
    int Counter = 0;
    int64_t FirstCounter = 0;
    int Fuel = 0;
    int64_t FirstFuel = 0;
    int Gap = 0;
    int64_t FirstGap = 0;
    // A record was skipped since the last one taken: the seconds up to the next are unknown.
    bool Skipped = false;

    void outOfOrder(int64_t t)
    {
        Skipped = true;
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
        if (Fuel++ == 0)
            FirstFuel = t;
    }
    void gap(int64_t t)
    {
        if (Gap++ == 0)
            FirstGap = t;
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
bool IsRecordInSpan(const PageSpan& span, const uint8_t* bytes, int64_t& seconds)
{
    return DecodeRecordSeconds(bytes, seconds) && span.Start <= seconds && seconds <= span.End;
}

// The records of a page's file judged against the whole file: `times` receives each record's
// time (kNoTime when it has none), and the result marks the records on the file's timeline.
// Records off the page or after its sound part take no part (the readers skip them); those
// dated before the last record taken on the pages before are damaged. `pace`: the seconds from
// one record to the next.
std::vector<uint8_t> JudgeFile(const uint8_t* raw, qsizetype count, int recSize, const PageSpan& span, int64_t sound,
                               int64_t lastTaken, int64_t pace, std::vector<int64_t>& times)
{
    times.assign(size_t(count), kNoTime);
    std::vector<int64_t> judged;
    std::vector<qsizetype> at;
    judged.reserve(size_t(count));
    at.reserve(size_t(count));
    for (qsizetype r = 0; r < count; ++r) {
        int64_t t = 0;
        if (!DecodeRecordSeconds(raw + r * recSize + (recSize - 6), t))
            continue;
        times[size_t(r)] = t;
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
} // namespace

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

bool ReadChartData1(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                    AlldataWarnItems& warnings, QString& message, ChartCoverage* coverage)
{
    const int kind = request.DataKind;
    const int recSize = kind == 0 ? 20 : 32;
    OperationDay& op = request.Ops[0];
    const int breakTime = config.BreakTime;
    bool warned = breakTime < 0;
    request.LastSpeed = 0;
    int64_t lastTime = WallSeconds(ZeroDate());
    int16_t shift = 0;
    int64_t lastTaken = INT64_MIN;
    // Kind 0: the card's distance counter at its last sound value, when that was, and what the
    // speeds drove since (km/h over seconds): a counter is judged against all of it.
    int16_t soundCounter = 0;
    int64_t soundTime = INT64_MIN;
    int64_t driven = 0;
    int16_t soundStored = 0;        // the stored counter at the last sound value
    bool counterBySpeeds = false;   // the last record's counter went on by the speeds
    // The card's fuel counter at the last record taken and the fuel counted from the trip's start.
    int32_t lastFuel = 0;
    int64_t fuel = 0;
    counters::DamagedRun counterRun, fuelRun;
    // A page whose seconds after its last record wait for the next page's first record (a
    // record across midnight covers them, as it covers seconds on its own page).
    int tailPage = 0, tailFrom = 0;
    request.LastChartRecord = QDateTime();
    const auto countBands = [&](const SamplePage& page, int j) {
        if (kind == 1 && page.Speed[size_t(j)] >= 3) {
            AddGSensorBand(op.GSensorAV[0], page.GSenX[size_t(j)], 0);
            AddGSensorBand(op.GSensorAV[1], page.GSenY[size_t(j)], 0);
            AddGSensorBand(op.GSensorAV[2], page.GSenZ[size_t(j)], 98);
        }
    };
    const ChartLayout layout = OneSecondLayout(kind);
    const int64_t tripStart = WallSeconds(op.StartTime), tripEnd = WallSeconds(op.EndTime);
    int n = 0;
    try {
        const std::vector<QString> dayFiles = ChartDayFiles(op, int(pages.size()) - 1, layout, [&](int k) {
            return FindCardFile(request.Folder, QStringLiteral("chart\\Data") + ChartName(kind, k) + QStringLiteral(".dat"));
        });
        for (n = 1; n < int(pages.size()); ++n) {
            const QString rel = QStringLiteral("chart\\Data") + ChartName(kind, n) + QStringLiteral(".dat");
            const QString path = dayFiles[size_t(n)];
            std::optional<QByteArray> data;
            if (!path.isEmpty()) {
                data = ReadWholeFile(path);
                if (!data)
                    throw ReaderError(ReaderErr::Io, QStringLiteral("ファイルを開けません: ") + path);
            }
            ChartCoverage::File* noted =
                NoteFile(coverage ? &coverage->OneSecond : nullptr, n, request.Folder, path, rel, data);
            // Stray bytes before the first record are skipped as those after the last one are.
            const qsizetype offset = data ? ChartRecordOffset(*data, layout, tripStart, tripEnd) : 0;
            if (noted && data)
                noted->EndsInsideRecord = EndsInsideRecord(*data, offset, layout);
            // A missing file, an empty one and one shorter than a record all leave the page to
            // its defaults; only the first page must have data.
            const bool noRecords = !data || data->size() - offset < recSize;
            if (noRecords) {
                // The first file has no default to fall back on: bytes without one whole
                // record are a damaged file, not a missing one.
                if (n == 1 && data && !data->isEmpty())
                    throw ReaderError(ReaderErr::PastEnd, QStringLiteral("入力ファイルの終わりを超えて読み込もうとしました。"));
                AddAlldataWarn(config, warnings, 2, n, 0, NoDate(), -1, -1);
                if (n == 1) {
                    message = QStringLiteral("data") + ChartName(kind, n) + QStringLiteral(".datがありません");
                    return false;
                }
            }
            SamplePage& page = pages[size_t(n)];
            if (!AllocateOpData(request, 0, page, n)) {
                message = QStringLiteral("運行データメモリ確保エラー");
                return false;
            }
            const int seconds = page.seconds();
            if (noRecords) {
                FillChartDefaults(request, page, 1, seconds, true, int32_t(fuel));
                tailPage = 0;
                continue;
            }

            const int64_t pStart = WallSeconds(page.RecStart);
            const int64_t sound = PageSoundEnd(request, n);
            int64_t prev = pStart;
            int last = 0;
            bool firstOnPage = true;
            DamagedRecords damaged;
            uint8_t* speed = page.Speed.data();
            uint8_t* rev = page.Revolution.data();
            int32_t* acc = page.AccFlow.data();
            uint8_t* recorded = page.Coverage.data();
            // Seconds after the page's sound part (a cut file) are a hole; those before its first
            // record, between two records or after its last one are the recorder off.
            const uint8_t notRecorded = sound == INT64_MAX ? cover::RecorderOff : cover::Unknown;
            const auto* raw = reinterpret_cast<const uint8_t*>(data->constData()) + offset;
            // Bytes after the last whole record are ignored.
            const qsizetype count = (data->size() - offset) / recSize;
            ChartRecord rec;
            // A second of the record itself: its own values.
            const auto own = [&](int j) {
                recorded[j] = cover::Recorded;
                rev[j] = uint8_t(rec.Revolution);
                acc[j] = rec.AccFlow;
                if (kind == 1) {
                    page.GSenX[size_t(j)] = int16_t(rec.GSenX);
                    page.GSenY[size_t(j)] = int16_t(rec.GSenY);
                    page.GSenZ[size_t(j)] = int16_t(rec.GSenZ);
                    if (request.MileageFlg == 1)
                        page.Mileage[size_t(j)] = int16_t(rec.Mileage);
                } else {
                    page.Distance[size_t(j)] = rec.Distance;
                    page.Temp1[size_t(j)] = int16_t(rec.Temp1);
                    page.Temp2[size_t(j)] = int16_t(rec.Temp2);
                }
            };
            // A second a record or two late covers: the record's speed, the values before it.
            const auto covered = [&](int j) {
                recorded[j] = cover::Recorded;
                rev[j] = uint8_t(rec.Revolution);
                acc[j] = acc[j - 1];
                if (kind == 1) {
                    page.GSenX[size_t(j)] = page.GSenX[size_t(j - 1)];
                    page.GSenY[size_t(j)] = page.GSenY[size_t(j - 1)];
                    page.GSenZ[size_t(j)] = page.GSenZ[size_t(j - 1)];
                    if (request.MileageFlg == 1)
                        page.Mileage[size_t(j)] = page.Mileage[size_t(j - 1)];
                } else {
                    page.Distance[size_t(j)] = page.Distance[size_t(j - 1)];
                    page.Temp1[size_t(j)] = page.Temp1[size_t(j - 1)];
                    page.Temp2[size_t(j)] = page.Temp2[size_t(j - 1)];
                }
            };
            const PageSpan span(page);
            std::vector<int64_t> times;
            const std::vector<uint8_t> onTimeline =
                JudgeFile(raw, count, recSize, span, sound, lastTaken, 1, times);
            for (qsizetype r = 0; r < count; ++r) {
                const uint8_t* p = raw + r * recSize;
                if (kind == 0)
                    DecodeChartRecord20(p, rec);
                else
                    DecodeChartRecord32(request, p, rec);
                const int64_t t = times[size_t(r)];
                const bool onPage = t != kNoTime && span.Start <= t && t <= span.End;
                if (t == kNoTime || (onPage && t > sound))
                    continue;
                lastTime = t;
                if (!onPage)
                    continue;
                if (!onTimeline[size_t(r)]) {
                    damaged.outOfOrder(t);
                    continue;
                }
                const int16_t rawCounter = rec.Distance;
                const int32_t rawFuel = LeI32(p + (kind == 0 ? 8 : 4));
                const int64_t step = lastTaken == INT64_MIN ? INT64_MAX : t - lastTaken;
                // A step of a few seconds is covered as it stands; one of up to kMovingGap while
                // the vehicle moves when its counters moved as the speeds would move them.
                const bool shortStep = step <= kCoveredSeconds;
                const bool moving = rec.Speed > 0 || request.LastSpeed > 0;
                const bool judged = shortStep || (step <= counters::kMovingGap && moving);
                // Fuel no engine burns over the step is damage of the record (a spike, a flipped
                // bit): skipped, its seconds unknown. Damaged records that agree with one another
                // long enough are the counter itself moving: taken, nothing counted over the step.
                bool fuelMoved = false;
                if (step <= counters::kMovingGap) {
                    if (!counters::FuelStepPossible(counters::FuelStep(lastFuel, rawFuel), step)) {
                        const bool agrees =
                            fuelRun.open() && counters::FuelStepPossible(counters::FuelStep(int32_t(fuelRun.lastValue()), rawFuel),
                                                                         t - fuelRun.lastTime());
                        if (!fuelRun.add(t, rawFuel, agrees, false, false)) {
                            damaged.fuel(t);
                            continue;
                        }
                        fuelMoved = true;
                    } else {
                        fuelRun.clear();
                    }
                }
                // Kind 0: the distance counter against what the speeds drove since its last sound
                // value. One they cannot explain (a spike, a counter stuck under a moving vehicle)
                // is damage of the counter alone: the record keeps its speed and the counter goes
                // on by the speeds, until a value they explain comes, or damaged values that
                // agree with one another and move as the vehicle does (the counter moved itself).
                bool bySpeeds = false, counterMoved = false, gapDisagrees = fuelMoved && !shortStep;
                const int vMax = std::max<int>(rec.Speed, request.LastSpeed);
                const int vMin = std::min<int>(rec.Speed, request.LastSpeed);
                // A stretch without records that the step does not cover is the recorder off only
                // where the vehicle stood: counters that moved across it (more than their own
                // rounding) make it unknown, however long it is. A hole of the pages before inside
                // it (a cut, a missing day, told already) may hold any drive: the counters are
                // judged against what it could.
                if (!judged && lastTaken != INT64_MIN && !damaged.Skipped) {
                    const int64_t holeSeconds = std::min(t, pStart) - 1 > lastTaken
                                             ? SpeedsBetween(pages, lastTaken, std::min(t, pStart) - 1).Unknown
                                             : 0;
                    gapDisagrees = !counters::FuelStepPossible(counters::FuelStep(lastFuel, rawFuel), holeSeconds);
                    if (kind == 0 && soundTime != INT64_MIN && !gapDisagrees)
                        gapDisagrees = uint16_t(rawCounter - soundCounter) >
                                       CounterAllowance(driven + holeSeconds * kTopSpeed, lastTaken - soundTime + holeSeconds);
                }
                if (kind == 0 && judged && soundTime != INT64_MIN) {
                    const int64_t since = t - soundTime;
                    const int moved = uint16_t(rawCounter - soundCounter);
                    if (moved > CounterAllowance(driven + step * vMax, since) ||
                        moved < counters::CounterFloor(driven + step * vMin)) {
                        if (!shortStep) {
                            gapDisagrees = true;
                        } else {
                            const int64_t runStep = t - counterRun.lastTime();
                            const int runMoved = uint16_t(rawCounter - int16_t(counterRun.lastValue()));
                            const bool agrees = counterRun.open() && runMoved <= CounterAllowance(runStep * vMax, runStep);
                            if (counterRun.add(t, rawCounter, agrees, runMoved != 0, vMax > 0)) {
                                counterMoved = true;
                            } else {
                                damaged.counter(t);
                                bySpeeds = true;
                            }
                        }
                    } else {
                        counterRun.clear();
                    }
                }
                // Seconds without a record since the one before that are not covered: the
                // recorder off (the vehicle stood), or unknown (records skipped as damaged, a gap
                // whose counters moved otherwise than the speeds, a hole before the page). No
                // distance and no fuel is counted over them.
                const bool hole = lastTaken == INT64_MIN || !judged || gapDisagrees;
                const uint8_t gapCover = lastTaken != INT64_MIN && (gapDisagrees || damaged.Skipped)
                                             ? cover::Unknown
                                             : cover::RecorderOff;
                if (gapDisagrees)
                    damaged.gap(t);
                damaged.Skipped = false;
                if (hole) {
                    // Damaged records before a hole tell nothing of the counters after it.
                    counterRun.clear();
                    fuelRun.clear();
                }
                // A damaged counter is noted as the speeds carry it, so that a page's last counter
                // is never a spike.
                const int16_t noteCounter = bySpeeds ? int16_t(uint16_t(soundCounter) + uint16_t(driven / 360 % 65536))
                                                     : rawCounter;
                NoteRecord(noted, t, kind == 0 ? std::optional<int16_t>(noteCounter) : std::nullopt);
                // A record reaches back to the second after the record before, which keeps its
                // own, when it covers the step, across midnight too; the trip's first record to
                // the trip's start. After a hole or the recorder off it has its own second only.
                const bool covers = lastTaken == INT64_MIN ? n == 1 && t - pStart <= kCoveredSeconds : !hole;
                lastTaken = std::max(lastTaken, t);
                // The values the seconds without a record carry: the counters only.
                const int32_t carriedAcc = int32_t(fuel);
                const int16_t carriedDist = kind == 0 ? ToInteger(op.Distance) : int16_t(0);
                if (hole) {
                    // Nothing is known of the seconds before: the record is no spike against them.
                    request.LastSpeed = rec.Speed;
                }
                const uint8_t v = covers && rec.Speed - request.LastSpeed >= 40 ? uint8_t(request.LastSpeed)
                                                                                 : uint8_t(rec.Speed);
                if (kind == 0) {
                    // The counter counts from the trip's first record, and not over a hole.
                    if (bySpeeds) {
                        driven += step * v;
                        rec.Distance = int16_t(uint16_t(soundStored) + uint16_t(driven / 360 % 65536));
                    } else {
                        rec.Distance = StoredCounter(rawCounter, carriedDist, hole || counterMoved, shift);
                        // After counting by the speeds, the counter goes on from no less than they drove.
                        if (counterBySpeeds && int16_t(uint16_t(rec.Distance) - uint16_t(carriedDist)) < 0)
                            rec.Distance = StoredCounter(rawCounter, carriedDist, true, shift);
                        // The counter is judged against all the speeds drove since it last moved:
                        // one stuck record after record, each step within its rounding, is stuck
                        // all the same.
                        if (hole || counterMoved || soundTime == INT64_MIN || rawCounter != soundCounter) {
                            soundCounter = rawCounter;
                            soundTime = t;
                            soundStored = rec.Distance;
                            driven = 0;
                        } else {
                            driven += step * v;
                        }
                    }
                    counterBySpeeds = bySpeeds;
                    op.Distance = rec.Distance;
                }
                // The fuel counter likewise: from the card's first fuel value, and not over a hole.
                if (!hole && !fuelMoved)
                    fuel = std::min<int64_t>(fuel + counters::FuelStep(lastFuel, rawFuel), INT32_MAX);
                lastFuel = rawFuel;
                rec.AccFlow = int32_t(fuel);
                op.AccFlow = float(fuel);

                int64_t gap = t - prev;
                if (gap <= 1)
                    gap = 0;
                if (!warned && gap / 60 > breakTime) {
                    AddAlldataWarn(config, warnings, 3, n, float(gap / 60), NoDate(), -1, -1);
                    warned = true;
                }
                const int end = int(t - pStart) + 1;
                const int from = firstOnPage ? 1 : last + 1;
                // The seconds of the page before after its last record, when the gap crosses midnight.
                const bool acrossMidnight = firstOnPage && tailPage == n - 1 && tailPage >= 1;
                if (acrossMidnight) {
                    SamplePage& before = pages[size_t(tailPage)];
                    for (int j = tailFrom; j <= before.seconds(); ++j) {
                        if (covers) {
                            CoverSecond(request, before, j, v, rec.Revolution);
                            countBands(before, j);
                        } else if (gapCover == cover::Unknown) {
                            before.Coverage[size_t(j)] = cover::Unknown;
                        }
                    }
                }
                tailPage = 0;
                firstOnPage = false;
                if (covers) {
                    for (int j = from; j <= end; ++j) {
                        speed[j] = v;
                        if (j == end || j == 1)
                            own(j);
                        else
                            covered(j);
                        countBands(page, j);
                    }
                    if (from > end) {   // a record out of order: its own second only
                        speed[end] = v;
                        own(end);
                        countBands(page, end);
                    }
                } else {
                    // The seconds between: no speed, no revolutions, the counters carried.
                    for (int j = from; j < end; ++j) {
                        recorded[j] = gapCover;
                        speed[j] = 0;
                        rev[j] = 0;
                        acc[j] = carriedAcc;
                        if (kind == 1) {
                            page.GSenX[size_t(j)] = 600;
                            page.GSenY[size_t(j)] = 600;
                            page.GSenZ[size_t(j)] = int16_t(request.LastGSenZ);
                            if (request.MileageFlg == 1)
                                page.Mileage[size_t(j)] = 0;
                        } else {
                            page.Distance[size_t(j)] = carriedDist;
                            page.Temp1[size_t(j)] = int16_t(request.LastTemps[0]);
                            page.Temp2[size_t(j)] = int16_t(request.LastTemps[1]);
                        }
                    }
                    speed[end] = uint8_t(rec.Speed);
                    own(end);
                    countBands(page, end);
                }
                request.LastSpeed = speed[end];
                if (kind == 1)
                    request.LastGSenZ = page.GSenZ[size_t(end)];
                else
                    request.LastTemps[0] = page.Temp1[size_t(end)], request.LastTemps[1] = page.Temp2[size_t(end)];
                prev = t;
                last = end;
            }
            const int64_t tailMinutes = MinuteBoundaries(FromWallSeconds(lastTime), page.RecEnd);
            if (!warned && tailMinutes > breakTime) {
                AddAlldataWarn(config, warnings, 3, n, float(tailMinutes), NoDate(), -1, -1);
                warned = true;
            }
            FillChartDefaults(request, page, last + 1, seconds, false, int32_t(fuel));
            damaged.tell(request, QStringLiteral("ReadChartData1"), path);
            std::fill(page.Coverage.begin() + last + 1, page.Coverage.end(), notRecorded);
            tailPage = last > 0 && sound == INT64_MAX ? n : 0;
            tailFrom = last + 1;
        }
        if (lastTaken != INT64_MIN)
            request.LastChartRecord = FromWallSeconds(lastTaken);
        return true;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadChartData1"), e);
    }
    if (message.isEmpty())
        message = QStringLiteral("data") + ChartName(kind, n) + QStringLiteral(".datファイルに異常があります");
    return false;
}

bool ReadChartData10(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                     AlldataWarnItems& warnings, QString& message, ChartCoverage* coverage)
{
    if (request.DataKind == 0)
        return true;
    OperationDay& op = request.Ops[0];
    const int breakTime = config.BreakTime;
    bool warned = breakTime < 0;
    int64_t lastTime = WallSeconds(ZeroDate());
    // The page before took its counter from its speeds: the next counter goes on from its value.
    bool afterSpeeds = false;
    int16_t shift = 0;
    int64_t lastTaken = INT64_MIN;
    int16_t lastCounter = 0;   // the card's counter at the last record taken
    // The last record taken whose counter moved (or that started the count), and its counter.
    int64_t movedTime = INT64_MIN;
    int16_t movedCounter = 0;
    counters::DamagedRun counterRun;
    // Steps over which the one-second channel misses seconds, in a row from the record at
    // gapFrom (INT64_MIN: none): the counter is judged across them all, against the speeds
    // recorded in them, so that a counter moving a count or two a step is seen as well.
    int64_t gapFrom = INT64_MIN;
    int16_t gapCounter = 0;
    SpeedRun gapSpeeds;
    bool gapMoved = false, gapTold = false;
    const ChartLayout layout = TenSecondLayout();
    const int64_t tripStart = WallSeconds(op.StartTime), tripEnd = WallSeconds(op.EndTime);
    int n = 0;
    try {
        const std::vector<QString> dayFiles = ChartDayFiles(op, int(pages.size()) - 1, layout, [&](int k) {
            return FindCardFile(request.Folder, QStringLiteral("chart\\Data10_") + TwoDigits(k) + QStringLiteral(".dat"));
        });
        for (n = 1; n < int(pages.size()); ++n) {
            const QString rel = QStringLiteral("chart\\Data10_") + TwoDigits(n) + QStringLiteral(".dat");
            const QString path = dayFiles[size_t(n)];
            std::optional<QByteArray> data = QByteArray();
            if (!path.isEmpty()) {
                data = ReadWholeFile(path);
                if (!data)
                    throw ReaderError(ReaderErr::Io, QStringLiteral("ファイルを開けません: ") + path);
            }
            ChartCoverage::File* noted =
                NoteFile(coverage ? &coverage->TenSecond : nullptr, n, request.Folder, path, rel, data);
            const qsizetype offset = ChartRecordOffset(*data, layout, tripStart, tripEnd);
            if (noted)
                noted->EndsInsideRecord = EndsInsideRecord(*data, offset, layout);
            SamplePage& page = pages.at(size_t(n));
            const int slotTotal = int(page.Distance.size()) - 1;
            if (slotTotal < 1 || page.Temp4.size() < 2)
                throw ReaderError(ReaderErr::Subscript, QStringLiteral("インデックスが有効範囲にありません。"));
            auto fill = [&](int slot, int16_t dist, const std::array<int32_t, 4>& temps) {
                page.Distance[size_t(slot)] = dist;
                page.Temp1[size_t(slot)] = int16_t(temps[0]);
                page.Temp2[size_t(slot)] = int16_t(temps[1]);
                page.Temp3[size_t(slot)] = int16_t(temps[2]);
                page.Temp4[size_t(slot)] = int16_t(temps[3]);
            };
            const int64_t pStart = WallSeconds(page.RecStart);
            const int64_t sound = PageSoundEnd(request, n);
            int64_t prev = pStart;
            int last = 0;
            int64_t lastOnPage = pStart - 1;
            bool firstOnPage = true;
            DamagedRecords damaged;
            if (data->size() - offset < 16)
                AddAlldataWarn(config, warnings, 4, n, 0, NoDate(), -1, -1);
            const auto* raw = reinterpret_cast<const uint8_t*>(data->constData()) + offset;
            const qsizetype count = (data->size() - offset) / 16;
            const PageSpan span(page);
            std::vector<int64_t> times;
            const std::vector<uint8_t> onTimeline =
                JudgeFile(raw, count, 16, span, sound, lastTaken, 10, times);
            for (qsizetype r = 0; r < count; ++r) {
                const uint8_t* p = raw + r * 16;
                const int64_t t = times[size_t(r)];
                const bool onPage = t != kNoTime && span.Start <= t && t <= span.End;
                if (t == kNoTime || (onPage && t > sound))
                    continue;
                lastTime = t;
                if (!onPage)
                    continue;
                if (!onTimeline[size_t(r)]) {
                    damaged.outOfOrder(t);
                    continue;
                }
                const std::array<int32_t, 4> temps{LeI16(p + 2), LeI16(p + 4), LeI16(p + 6), LeI16(p + 8)};
                // The counter counts from the trip's first record. Over seconds the record before
                // does not cover, or that the one-second channel did not record every one of (the
                // recorder off, a hole), or over a step the speeds cannot explain, it counts
                // nothing of its own: the distance there is the speeds', as after a file's end,
                // and the counter goes on from it.
                int16_t carried = ToInteger(op.Distance);
                bool rebase = afterSpeeds || lastTaken == INT64_MIN;
                // A step over seconds the one-second channel recorded every one of is judged
                // whatever its length (records missing or skipped as damaged between), for half an
                // hour at most: a counter stuck longer goes on by the speeds.
                constexpr int64_t kLongestJudged = 1800;
                const SpeedRun since = rebase || t <= lastTaken || t - lastTaken > kLongestJudged
                                           ? SpeedRun{0, false}
                                           : SpeedsBetween(pages, lastTaken, t);
                bool fromSpeeds = !rebase && t > lastTaken && !since.Whole;
                // A counter the speeds since the last record taken cannot explain (a spike, a
                // counter stuck while the vehicle moves) is damage of the record: skipped, and the
                // next sound value counts the distance over it. Damaged values that agree with one
                // another and move as the vehicle does are the counter itself moving: from then on
                // it is taken, the distance over the jump from the speeds.
                if (!rebase && !fromSpeeds) {
                    const int16_t raw = LeI16(p);
                    // Judged against what the speeds drove since the counter last moved: a
                    // counter stuck record after record, each step within its rounding, is stuck
                    // all the same, and the sound value after it is no jump.
                    SpeedRun judged = since;
                    int64_t judgedFrom = lastTaken;
                    int16_t judgedCounter = lastCounter;
                    if (movedTime != INT64_MIN && movedTime < lastTaken && t - movedTime <= kLongestJudged) {
                        const SpeedRun run = SpeedsBetween(pages, movedTime, t);
                        if (run.Whole) {
                            judged = run;
                            judgedFrom = movedTime;
                            judgedCounter = movedCounter;
                        }
                    }
                    const int moved = uint16_t(raw - judgedCounter);
                    if (moved > CounterAllowance(judged.SpeedSum, t - judgedFrom) ||
                        moved < counters::CounterFloor(judged.SpeedSum)) {
                        const int64_t runFrom = counterRun.open() ? counterRun.lastTime() : lastTaken;
                        const int16_t runValue = int16_t(counterRun.lastValue());
                        const bool agrees = counterRun.open() && CounterStepExplained(pages, runFrom, t, runValue, raw);
                        if (!counterRun.add(t, raw, agrees, raw != runValue, SpeedsBetween(pages, runFrom, t).SpeedSum > 0)) {
                            damaged.counter(t);
                            continue;
                        }
                        fromSpeeds = true;
                    } else {
                        counterRun.clear();
                    }
                }
                // Seconds the one-second channel misses over the step are the recorder off only
                // where the vehicle stood: a counter that moved across them more than the speeds
                // recorded beside them drove makes them unknown, told once.
                const SpeedRun over = rebase || t <= lastTaken ? SpeedRun{}
                                      : t - lastTaken > kLongestJudged ? SpeedsBetween(pages, lastTaken, t)
                                                                       : since;
                if (over.Whole) {
                    gapFrom = INT64_MIN;
                } else {
                    if (gapFrom == INT64_MIN) {
                        gapFrom = lastTaken;
                        gapCounter = lastCounter;
                        gapSpeeds = SpeedRun{};
                        gapMoved = gapTold = false;
                    }
                    gapSpeeds.SpeedSum += over.SpeedSum;
                    gapSpeeds.Seconds += over.Seconds;
                    gapSpeeds.Unknown += over.Unknown;
                    const bool moved =
                        gapMoved || uint16_t(LeI16(p) - gapCounter) >
                                        CounterAllowance(gapSpeeds.SpeedSum + gapSpeeds.Unknown * kTopSpeed,
                                                         gapSpeeds.Seconds + gapSpeeds.Unknown);
                    if (moved && RecorderOffToUnknown(pages, gapMoved ? lastTaken : gapFrom, t) > 0 && !gapTold) {
                        damaged.gap(t);
                        gapTold = true;
                    }
                    gapMoved = moved;
                }
                if (rebase || fromSpeeds || LeI16(p) != lastCounter) {
                    movedTime = t;
                    movedCounter = LeI16(p);
                }
                lastCounter = LeI16(p);
                NoteRecord(noted, t, LeI16(p));
                const int from = firstOnPage ? 1 : last + 1;
                const int end = int((t - pStart) / 10) + 1;
                if (fromSpeeds) {
                    rebase = true;
                    int64_t reached = lastTaken, speedSum = 0;
                    for (int s = from; s < end; ++s) {
                        const int64_t upTo = std::min(pStart + int64_t(s) * 10 - 1, t);
                        speedSum += SpeedsBetween(pages, reached, upTo).SpeedSum;
                        reached = std::max(reached, upTo);
                        fill(s, int16_t(uint16_t(carried) + uint16_t(speedSum / 360 % 65536)), temps);
                    }
                    speedSum += SpeedsBetween(pages, reached, t).SpeedSum;
                    carried = int16_t(uint16_t(carried) + uint16_t(speedSum / 360 % 65536));
                    last = std::max(last, end - 1);
                }
                lastTaken = std::max(lastTaken, t);
                lastOnPage = std::max(lastOnPage, t);
                const int16_t dist = StoredCounter(LeI16(p), carried, rebase, shift);
                afterSpeeds = false;
                op.Distance = dist;
                const int64_t gap = std::max<int64_t>(t - prev, 0);
                if (!warned && gap / 60 > breakTime) {
                    AddAlldataWarn(config, warnings, 5, n, float(gap / 60), NoDate(), -1, -1);
                    warned = true;
                }
                // The page's first record reaches back to the page's first slot; a later one to
                // the slot after the record before, which keeps its own.
                for (int s = std::max(from, last + 1); s < end; ++s)
                    fill(s, dist, temps);
                fill(end, dist, temps);
                firstOnPage = false;
                request.LastTemps = temps;
                prev = t;
                last = end;
            }
            if (!path.isEmpty())
                damaged.tell(request, QStringLiteral("ReadChartData10"), path);
            const int64_t tailMinutes = MinuteBoundaries(FromWallSeconds(lastTime), page.RecEnd);
            if (!warned && count > 0 && tailMinutes > breakTime) {
                AddAlldataWarn(config, warnings, 5, n, float(tailMinutes), NoDate(), -1, -1);
                warned = true;
            }
            // A file missing, empty or ending while the one-second records go on leaves the rest
            // of the page to the speeds: the counter goes on by what they drive, so the day's
            // distance agrees with its driving (a flat counter would give 0 km of driving).
            const int lastRecorded = LastRecordedSecond(page);
            const int16_t base = ToInteger(op.Distance);
            if (lastRecorded > 0 && (last == 0 || pStart + lastRecorded - 1 > lastOnPage + kTenSecondCovered)) {
                const int seconds = page.seconds();
                int64_t speedSum = 0;   // km/h over seconds; 360 of them make 0.1 km
                // From the second after the last record: its counter holds what was driven up to it.
                int i = last == 0 ? 1 : int(lastOnPage - pStart) + 2;
                int16_t dist = base;
                for (int s = last + 1; s <= slotTotal; ++s) {
                    for (; i <= seconds && (i - 1) / 10 + 1 <= s; ++i)
                        speedSum += page.Speed[size_t(i)];
                    dist = int16_t(uint16_t(base) + uint16_t(speedSum / 360 % 65536));
                    fill(s, dist, request.LastTemps);
                }
                op.Distance = dist;
                afterSpeeds = true;
            } else {
                for (int s = last + 1; s <= slotTotal; ++s)
                    fill(s, base, request.LastTemps);
            }
        }
        return true;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadChartData10"), e);
    }
    if (message.isEmpty())
        message = QStringLiteral("data10_") + TwoDigits(n) + QStringLiteral(".datファイルに異常があります");
    return false;
}

bool ReadGpsData(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                 AlldataWarnItems& warnings, QString& message)
{
    const OperationDay& op = request.Ops[0];
    const int breakTime = config.BreakTime;
    try {
        bool warned = breakTime < 0;
        int status = 8;
        bool used = false;
        const QString path = FindCardFile(request.Folder, QStringLiteral("route1.dat"));
        std::optional<QByteArray> data;
        if (!path.isEmpty()) {
            data = ReadWholeFile(path);
            if (!data)
                throw ReaderError(ReaderErr::Io, QStringLiteral("ファイルを開けません: ") + path);
        }
        const int count = int(pages.size()) - 1;
        auto slotCount = [&](int p) {
            const SamplePage& pg = pages.at(size_t(p));
            if (pg.Latitude.size() < 2)
                throw ReaderError(ReaderErr::Subscript, QStringLiteral("インデックスが有効範囲にありません。"));
            return int(pg.Latitude.size()) - 1;
        };
        auto put = [&](int p, int slot, int32_t lat, int32_t lon, int16_t dir) {
            SamplePage& pg = pages[size_t(p)];
            pg.Latitude[size_t(slot)] = lat;
            pg.Longitude[size_t(slot)] = lon;
            pg.Direction[size_t(slot)] = dir;
        };
        // The slots after (p, slot) up to (toPage, toSlot).
        auto putRange = [&](int p, int slot, int toPage, int toSlot, int32_t lat, int32_t lon, int16_t dir) {
            for (int j = p; j <= toPage; ++j) {
                const int e = j == toPage ? toSlot : slotCount(j);
                for (int k = j == p ? slot + 1 : 1; k <= e; ++k)
                    put(j, k, lat, lon, dir);
            }
        };
        // The route is written beside the chart, one record every 10 seconds: a file that ends
        // more than a minute before the chart's last record was cut while being written. A
        // missing or empty file is a recorder without a route, as the format allows.
        constexpr int64_t kRouteSlack = 60;
        // Records further apart than this leave a hole: the slots between have no position and
        // no heading, nor have the slots after the route's last record.
        constexpr int64_t kRouteHole = 60;
        const bool checkCut = data && !data->isEmpty() && request.LastChartRecord.isValid();
        const int64_t chartEnd = checkCut ? WallSeconds(request.LastChartRecord) : 0;
        std::optional<int64_t> routeEnd;   // the last record with a valid time
        // Stray bytes before the first record are skipped, as those after the last one are.
        const qsizetype offset =
            data ? ChartRecordOffset(*data, ChartLayout{16, 10}, WallSeconds(op.StartTime), WallSeconds(op.EndTime)) : 0;
        // A file shorter than one record has no usable record, like an empty one.
        if (!data || data->size() - offset < 16) {
            status = 6;
        } else {
            for (int p = 1; p <= count; ++p)
                putRange(p, 0, p, slotCount(p), 0, 0, 3600);
            request.LastLatitude = config.DefaultLatitude;
            request.LastLongitude = config.DefaultLongitude;
            int64_t prev = kNoTime;
            int prevPage = 1, prevSlot = 0;
            const auto* raw = reinterpret_cast<const uint8_t*>(data->constData()) + offset;
            const qsizetype records = (data->size() - offset) / 16;
            for (qsizetype r = 0; r < records; ++r) {
                const uint8_t* p = raw + r * 16;
                int64_t t = 0;
                if (!DecodeRecordSeconds(p + 10, t))
                    continue;
                routeEnd = t;
                int32_t lat = LeI32(p);
                int32_t lon = LeI32(p + 4);
                const int16_t dir = LeI16(p + 8);
                if (dir < 3600)
                    status = 0;
                if (lat < 0 || lon < 0) {
                    lat = request.LastLatitude;
                    lon = request.LastLongitude;
                }
                const int n = count >= 1 ? std::clamp(PageOfSecond(op, t), 1, count) : 0;
                int64_t t0 = 0;
                if (n < 1 || !IsRecordInPage(pages[size_t(n)], p + 10, t0))
                    continue;
                used = true;
                const int slot = int((t - WallSeconds(pages[size_t(n)].RecStart)) / 10) + 1;
                if (slot > slotCount(n))
                    continue;
                // The time since the record before (from the trip's start for the first).
                const int64_t from = prev == kNoTime ? WallSeconds(pages[1].RecStart) : prev;
                const int64_t minutes = n == prevPage ? std::max<int64_t>(t - from, 0) / 60
                                                      : MinuteBoundaries(FromWallSeconds(from), FromWallSeconds(t));
                if (!warned && minutes > breakTime) {
                    AddAlldataWarn(config, warnings, 7, prevPage, float(minutes), NoDate(), request.LastLatitude,
                                   request.LastLongitude);
                    warned = true;
                }
                // A record within a minute of the one before fills the slots between.
                if (t > from && t - from <= kRouteHole && (n > prevPage || (n == prevPage && slot > prevSlot)))
                    putRange(prevPage, prevSlot, n, slot, lat, lon, dir);
                put(n, slot, lat, lon, dir);
                request.LastLatitude = lat;
                request.LastLongitude = lon;
                if (prev == kNoTime || t >= prev) {
                    prev = t;
                    prevPage = n;
                    prevSlot = slot;
                }
            }
            if (!used) {
                status = 6;
            } else {
                SamplePage& pg = pages[size_t(prevPage)];
                const int64_t minutes = MinuteBoundaries(FromWallSeconds(prev), pg.RecEnd);
                if (!warned && minutes > breakTime)
                    AddAlldataWarn(config, warnings, 7, prevPage, float(minutes), NoDate(), request.LastLatitude,
                                   request.LastLongitude);
                // The last record's position and heading hold for the few slots to the page's
                // end; after a cut, or further on, the slots have none.
                const bool cut = checkCut && prev < chartEnd - kRouteSlack;
                if (!cut) {
                    const int reach = int((std::min(prev + kRouteHole, WallSeconds(pg.RecEnd)) - WallSeconds(pg.RecStart)) / 10) + 1;
                    putRange(prevPage, prevSlot, prevPage, std::min(reach, slotCount(prevPage)), request.LastLatitude,
                             request.LastLongitude, pg.Direction[size_t(prevSlot)]);
                }
            }
        }
        if (status == 6) {
            for (int p = 1; p < int(pages.size()); ++p)
                putRange(p, 0, p, slotCount(p), config.DefaultLatitude, config.DefaultLongitude, 3600);
        }
        if (status != 0)
            AddAlldataWarn(config, warnings, status, 0, 0, NoDate(), -1, -1);
        if (checkCut && (!routeEnd || *routeEnd < chartEnd - kRouteSlack)) {
            // Told cut only when the file ends inside a record: the chart going on says nothing
            // of the route's own file.
            QString text = QDir(request.Folder).relativeFilePath(path) +
                           ((data->size() - offset) % 16 != 0 ? QStringLiteral("が途中で切れています。")
                                                   : QStringLiteral("の記録は途中で終わっています。"));
            if (routeEnd) {
                const QDateTime from = FromWallSeconds(*routeEnd);
                text += from.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) + QStringLiteral(" より後の ") +
                        DurationText(from.secsTo(op.EndTime)) + QStringLiteral("（運行終了まで）は");
            }
            AddReaderNotice(request, QStringLiteral("ReadGpsData"), text + QStringLiteral("位置の記録がないものとして登録します"));
        }
        return true;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadGpsData"), e);
    }
    if (message.isEmpty())
        message = QStringLiteral("route1.datファイルに異常があります");
    return false;
}

SoundPart FindSoundPart(const ReadRequest& request, const ChartCoverage& coverage, const SamplePages& pages)
{
    // A 10-second file whose records end more than this before the one-second ones leaves the
    // distance after its last record to the speeds.
    constexpr int64_t kSlack = 60;
    const int count = int(pages.size()) - 1;
    const bool tens = request.DataKind == 1;
    SoundPart part;
    part.Ends.assign(size_t(std::max(count, 0)) + 1, INT64_MAX);
    bool anyCut = false, anySound = false;
    const ChartCoverage::File none;
    const auto fileAt = [&none](const std::vector<ChartCoverage::File>& files, int n) -> const ChartCoverage::File& {
        return size_t(n) < files.size() ? files[size_t(n)] : none;
    };
    const auto absent = [](const ChartCoverage::File& f) {
        return f.Name + (!f.Present ? QStringLiteral("がありません")
                                    : f.Bytes == 0 ? QStringLiteral("が空です") : QStringLiteral("に記録がありません"));
    };
    const auto stamp = [](int64_t t) { return FromWallSeconds(t).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")); };
    for (int n = 1; n <= count; ++n) {
        const SamplePage& page = pages[size_t(n)];
        const int64_t pStart = WallSeconds(page.RecStart);
        const int64_t pEnd = WallSeconds(page.RecEnd);
        const QString day = page.RecStart.toString(QStringLiteral("yyyy/MM/dd"));
        const ChartCoverage::File& one = fileAt(coverage.OneSecond, n);
        const ChartCoverage::File& ten = tens ? fileAt(coverage.TenSecond, n) : none;
        const QString tenCut = ten.Name + QStringLiteral("が途中で切れています");

        // A file is cut only on its own evidence: it ends inside a record (a file of fewer bytes
        // than one record is nothing but that). Another channel's records, an event pressed
        // after the engine went off or a counter that moved while nothing was written say
        // nothing about it: without records the page's seconds are the recorder off.
        const auto cutOwn = [&](const ChartCoverage::File& f, int recordSize) {
            return f.Present && f.Bytes > 0 &&
                   (f.HasRecord ? f.EndsInsideRecord && f.LastRecord < pEnd : f.Bytes < recordSize);
        };
        const bool oneShort = cutOwn(one, tens ? 32 : 20);
        const bool tenShort = tens && cutOwn(ten, 16);
        int64_t end = INT64_MAX;
        QStringList cut;
        if (oneShort) {
            cut << one.Name + QStringLiteral("が途中で切れています");
            end = one.HasRecord ? one.LastRecord : pStart - 1;
        }
        if (tenShort && oneShort && ten.HasRecord)
            cut << tenCut;
        const bool tenCutTold = cut.contains(tenCut);
        const QString nothing = day + QStringLiteral(" の運行データは記録がないものとして登録します");
        QString notice;
        if (!one.HasRecord && !oneShort) {
            notice = absent(one) + QStringLiteral("。") + nothing;
            end = pStart - 1;
        } else if (!cut.isEmpty()) {
            part.ShortFiles << cut;
            notice = cut.join(QStringLiteral("。")) + QStringLiteral("。");
            if (end < pStart)
                notice += nothing;
            else
                notice += stamp(end) + QStringLiteral(" より後の ") + DurationText(pEnd - end) +
                          (n == count ? QStringLiteral("（運行終了まで）") : QStringLiteral("（日付が変わるまで）")) +
                          QStringLiteral("は記録がないものとして登録します");
        }
        if (tens && end >= pStart) {
            // The 10-second file ends before the one-second records: from there the distance
            // is taken from the speeds.
            const bool partial = ten.Present && ten.Bytes > 0 && ten.Bytes < 16;
            QString distance;
            if (!ten.HasRecord) {
                distance = (partial ? tenCut : absent(ten)) + QStringLiteral("。") + day + QStringLiteral(" ");
            } else if (one.HasRecord && ten.LastRecord + kSlack < std::min(end, one.LastRecord)) {
                if (tenCutTold)
                    distance = stamp(ten.LastRecord) + QStringLiteral(" より後");
                else if (tenShort)
                    distance = tenCut + QStringLiteral("。") + stamp(ten.LastRecord) + QStringLiteral(" より後");
                else
                    distance = ten.Name + QStringLiteral("に ") + stamp(ten.LastRecord) +
                               QStringLiteral(" より後の記録がありません。その間");
            }
            if (partial || (tenShort && !distance.isEmpty() && !tenCutTold))
                part.ShortFiles << tenCut;
            if (!distance.isEmpty()) {
                if (!notice.isEmpty())
                    notice += QStringLiteral("。");
                notice += distance + QStringLiteral("の走行距離は速度の記録から求めます");
            }
        }
        if (!notice.isEmpty())
            part.Notices << notice;
        if (end < pEnd) {
            part.Ends[size_t(n)] = end;
            anyCut = true;
        }
        anySound = anySound || end >= pStart;
    }
    if (!anyCut)
        part.Ends.clear();
    part.NothingSound = !anySound;
    return part;
}

bool ReadQuorbaData(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                    AlldataWarnItems& warnings, QString& message, const EventItems* events)
{
    // The charts may be read again (the header's end moved, a cut found): what a reader tells
    // is logged once, from the read that stands.
    request.HoldNoticeLog = true;
    struct Flush {
        ReadRequest& r;
        ~Flush() { FlushReaderNotices(r); }
    } flush{request};
    try {
        request.Ops[0].FirstPage = 1;
        request.Ops[0].LastPage = request.Ops[0].DayCount;
        const auto readCharts = [&](ChartCoverage* coverage) {
            pages.assign(size_t(std::max(request.Ops[0].DayCount, 0)) + 1, SamplePage{});
            for (SamplePage& p : pages)
                ClearSamplePage(p);
            return ReadChartData1(request, config, pages, warnings, message, coverage) &&
                   ReadChartData10(request, config, pages, warnings, message, coverage);
        };
        ReadRequest unread = request;
        const size_t warningCount = warnings.size();
        ChartCoverage coverage;
        if (!readCharts(&coverage))
            return false;
        QString endNotice;
        OperationDay& op = request.Ops[0];
        if (request.StatedEnd.isValid() && request.LastChartRecord.isValid()) {
            // The header's end lay past the card's last day: the operation ends with the card's
            // last record (chart or event), read again over the days up to it.
            QDateTime end = request.LastChartRecord;
            if (events)
                for (size_t i = 1; i < events->size(); ++i)
                    if ((*events)[i].Date <= op.EndTime)
                        end = std::max(end, (*events)[i].Date);
            if (end < op.EndTime) {
                OperationDay& first = unread.Ops[0];
                first.EndTime = end;
                first.DayCount = int(DayDiff(first.StartTime, end) + 1);
                first.LastPage = first.DayCount;
                first.Date = WallTime(end.date());
                TrimMonthCosts(unread);
                request = unread;
                warnings.resize(warningCount);
                coverage = ChartCoverage{};
                if (!readCharts(&coverage))
                    return false;
            }
            endNotice = QStringLiteral("headerファイルの運行終了日時 ") +
                        request.StatedEnd.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) +
                        QStringLiteral(" はカードの記録できる日数を超えています。運行終了日時を最後の記録の日時 ") +
                        request.Ops[0].EndTime.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) + QStringLiteral(" として登録します");
        }
        const SoundPart part = FindSoundPart(request, coverage, pages);
        if (part.NothingSound) {
            message = (part.ShortFiles.isEmpty() ? part.Notices : part.ShortFiles).join(QStringLiteral("。")) +
                      QStringLiteral("。取り込める記録がありません");
            ReaderLog(request.TruckID, QStringLiteral("ReadQuorbaData"), 0, message);
            return false;
        }
        if (!part.Ends.empty()) {
            // A card pulled out while being written is the only copy of its trip: what is sound
            // is registered, read again without the records after each cut, so that the
            // distance, the driving time and every other figure rest on the same seconds.
            request = unread;
            warnings.resize(warningCount);
            request.SoundEnds = part.Ends;
            if (!readCharts(nullptr))
                return false;
        }
        if (!endNotice.isEmpty())
            AddReaderNotice(request, QStringLiteral("ReadQuorbaData"), endNotice);
        for (const QString& notice : part.Notices)
            AddReaderNotice(request, QStringLiteral("ReadQuorbaData"), notice);
        return ReadGpsData(request, config, pages, warnings, message);
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadQuorbaData"), e);
    }
    return false;
}

bool ReadOpData(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                EventItems& events, AlldataWarnItems& warnings, QString& message, int& noData)
{
    bool ok = false;
    try {
        switch (request.DataKind) {
        case 0:
        case 1:
            // The event, toll and roll-call files are channels of their own: their records
            // stay whatever the chart files lost.
            ok = ReadQuorbaData(request, config, pages, warnings, message, &events);
            break;
        case 90:
            ok = ReadKrmvSpeedData(request, pages, events, message);
            break;
        case 100:
            ok = ReadGpsLoggerData(request, config, pages, events, message, noData);
            break;
        default:
            message = QStringLiteral("運行データの形式が特定できません");
            noData = -1;
            return false;
        }
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadOpData"), e);
        ok = false;
    }
    if (ok) {
        SetOpDataMemory(request, pages, events);
        return true;
    }
    if (message.isEmpty())
        message = QStringLiteral("運行データ読込エラー");
    return false;
}
