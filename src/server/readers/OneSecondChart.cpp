// Sample-data step of card data: the one-second chart pages (one data file a day), read into
// the day pages of the trip's one operation.
#include "server/readers/CardReaders.h"
#include "server/readers/ChartFiles.h"
#include "server/readers/ChartReaderSupport.h"
#include "server/readers/CounterJudge.h"
#include "server/readers/OneSecondRecords.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerConfig.h"
#include "server/readers/SpeedJudge.h"

#include <QDir>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unordered_map>

using namespace chartreader;
using namespace onesecond;

bool ReadChartData1(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                    AlldataWarnItems& warnings, QString& message, ChartCoverage* coverage)
{
    const int kind = request.DataKind;
    const int recSize = kind == 0 ? 20 : 32;
    const int fuelOffset = kind == 0 ? 8 : 4;   // of the fuel counter in a record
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
    // The sound value before the last one (for when the last one proves damaged).
    int16_t prevSoundCounter = 0, prevSoundStored = 0;
    int64_t prevSoundTime = INT64_MIN;
    // A counter taken up again (after a hole, or a run taken as it moving) at the value it was
    // stuck at while the speeds carried it on: the counts they carried it by, which its jump when
    // it lets go holds again.
    int16_t stuckAt = 0;
    int64_t stuckCounted = 0;
    // Where the counter stood before the last run of damaged values taken as the counter itself
    // moving (its time INT64_MIN once the counter moved on from that run): a run stuck at a value
    // while the vehicle stood reads so too, and the counter after a pause shows which it was.
    int16_t beforeRunCounter = 0;
    int64_t beforeRunTime = INT64_MIN, beforeRunDriven = 0;
    // The card's fuel counter at the last record taken and the fuel counted from the trip's start.
    int32_t lastFuel = 0;
    int64_t fuel = 0;
    // For when the last record's fuel proves damaged: the step counted up to it (-1: none) and
    // the time of the record before it.
    int64_t lastFuelStep = -1, fuelBeforeTime = INT64_MIN;
    // Seconds the engine ran since the fuel counter last moved: a counter stuck meanwhile owes
    // what the engine burnt over them, and its step when it lets go is no damage.
    int64_t fuelStill = 0;
    // The fuel counter's last steps since the trip's start or a hole, counted as they stood.
    counters::FuelMoves fuelMoves;
    counters::DamagedRun counterRun, fuelRun;
    int lastRevolution = 0;   // of the last record taken
    // The last record taken on the pages before, for the speeds of the next page's first records.
    std::optional<speeds::SpeedSample> speedBefore;
    // Likewise the last engine speed known (at the last record taken), for the engine speeds of
    // the next page's first records.
    std::optional<speeds::SpeedSample> revBefore;
    // A record taken with an engine speed: the card's engine speed is recorded, so a moving record
    // without one has lost it.
    bool engineSeen = false;
    int16_t lastRawCounter = 0;   // the counters as the last record taken holds them
    int32_t lastRawFuel = 0;
    // A page whose seconds after its last record wait for the next page's first record (a
    // record across midnight covers them, as it covers seconds on its own page).
    int tailPage = 0, tailFrom = 0;
    NamedSeconds named;
    // Records skipped since the last one taken, on the pages before too (a day's records all
    // dated elsewhere leave the stretch up to the next day's first record to them).
    bool skippedBefore = false;
    int64_t skippedRecordsBefore = 0;
    request.LastChartRecord = QDateTime();
    request.LastChartWritten = QDateTime();
    int64_t lastWritten = INT64_MIN;
    const auto countBands = [&](const SamplePage& page, int j) {
        if (kind == 1 && page.Speed[size_t(j)] >= 3) {
            AddGSensorBand(op.GSensorAV[0], page.GSenX[size_t(j)], 0);
            AddGSensorBand(op.GSensorAV[1], page.GSenY[size_t(j)], 0);
            AddGSensorBand(op.GSensorAV[2], page.GSenZ[size_t(j)], 98);
        }
    };
    const ChartLayout layout = OneSecondLayout(kind);
    const int64_t tripStart = WallSeconds(op.StartTime), tripEnd = WallSeconds(op.EndTime);
    // The last whole record of the files before: a file without one is cut only
    // when its bytes begin a record that continues it.
    std::optional<QByteArray> recordBefore;
    int n = 0;
    try {
        const std::vector<ChartDayFile> dayFiles = ChartDayFiles(op, int(pages.size()) - 1, layout, [&](int k) {
            return FindCardFile(request.Folder, QStringLiteral("chart\\Data") + ChartName(kind, k) + QStringLiteral(".dat"));
        });
        const std::unordered_map<int64_t, int> tenCounters =
            kind == 1 ? TenSecondCounters(request, op, int(pages.size()) - 1, tripStart, tripEnd)
                      : std::unordered_map<int64_t, int>();
        for (n = 1; n < int(pages.size()); ++n) {
            const QString rel = QStringLiteral("chart\\Data") + ChartName(kind, n) + QStringLiteral(".dat");
            const QString path = dayFiles[size_t(n)].Path;
            std::optional<QByteArray> data;
            if (!path.isEmpty()) {
                data = ReadWholeFile(path);
                if (!data)
                    throw ReaderError(ReaderErr::Io, QStringLiteral("ファイルを開けません: ") + path);
            }
            ChartCoverage::File* noted =
                NoteFile(coverage ? &coverage->OneSecond : nullptr, n, request.Folder, path, rel, data);
            if (noted)
                noted->Holds = dayFiles[size_t(n)].Holds;
            // Stray bytes before the first record are skipped as those after the last one are.
            const qsizetype offset = data ? ChartRecordOffset(*data, layout, tripStart, tripEnd) : 0;
            if (noted && data) {
                noted->EndsInsideRecord = EndsInsideRecord(*data, offset, layout, recordBefore);
                if (auto last = LastWholeRecord(*data, offset, layout))
                    recordBefore = std::move(last);
            }
            // A missing file, an empty one and one shorter than a record all leave the page to
            // its defaults; only the first page must have data.
            const bool noRecords = !data || data->size() - offset < recSize;
            if (noRecords) {
                // The first file has no default to fall back on: bytes without one whole
                // record are a damaged file, not a missing one (unless the first day's own
                // file is read for another day: these bytes are then told as cut).
                if (n == 1 && data && !data->isEmpty() && dayFiles[1].Holds == 0)
                    throw ReaderError(ReaderErr::PastEnd, QStringLiteral("入力ファイルの終わりを超えて読み込もうとしました。"));
                AddAlldataWarn(config, warnings, 2, n, 0, NoDate(), -1, -1);
                // The first day's file read for the day whose records it holds: this day has no
                // file of its own, as a later day may not, and the card is not refused for it.
                if (n == 1 && dayFiles[1].Holds == 0) {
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
                // A day across which the counters stood: the recorder off, as over a night.
                if (size_t(n) < request.OffPages.size() && request.OffPages[size_t(n)])
                    std::fill(page.Coverage.begin() + 1, page.Coverage.end(), cover::RecorderOff);
                tailPage = 0;
                continue;
            }

            const int64_t pStart = WallSeconds(page.RecStart);
            const int64_t sound = PageSoundEnd(request, n);
            int64_t prev = pStart;
            int last = 0;
            bool firstOnPage = true;
            DamagedRecords damaged;
            damaged.Skipped = skippedBefore;
            damaged.SkippedRecords = skippedRecordsBefore;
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
            // The engine speed of the record taken is judged unknown (revUnknown): its seconds are
            // noted so, their stored 0 no reading of the engine standing.
            bool revUnknown = false;
            const auto noteRevolution = [&](int j) {
                if (!revUnknown && page.RevolutionUnknown.empty())
                    return;
                if (page.RevolutionUnknown.empty())
                    page.RevolutionUnknown.assign(size_t(seconds) + 1, 0);
                page.RevolutionUnknown[size_t(j)] = revUnknown ? 1 : 0;
            };
            // A second of the record itself: its own values.
            const auto own = [&](int j) {
                recorded[j] = cover::Recorded;
                rev[j] = uint8_t(rec.Revolution);
                noteRevolution(j);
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
                noteRevolution(j);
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
            for (qsizetype k = 0; k < count; ++k) {
                const int64_t tk = times[size_t(k)];
                const bool onPage = tk != kNoTime && span.Start <= tk && tk <= span.End;
                const bool skipped = onPage ? tk <= sound && !onTimeline[size_t(k)]
                                            : tk != kNoTime && tripStart <= tk && tk <= tripEnd;
                if (skipped)
                    named.add(tk, raw[k * recSize] > 0 && raw[k * recSize] != speeds::kNoReading);
            }
            // Each speed judged by the records on both sides of it, over the records the loop takes,
            // and by the distance counter they hold (kind 1: its ten-second records' at their
            // seconds): one no vehicle reaches from them costs its own record, never the level
            // after it.
            // The engine speeds likewise, against what an engine does in a second.
            std::vector<uint8_t> speedDamaged(size_t(count), 0), revDamaged(size_t(count), 0);
            {
                std::vector<speeds::SpeedSample> samples, revs;
                std::vector<size_t> of;
                for (qsizetype k = 0; k < count; ++k) {
                    const int64_t tk = times[size_t(k)];
                    if (onTimeline[size_t(k)] && tk != kNoTime && tk >= span.Start && tk <= span.End && tk <= sound) {
                        const uint8_t r1 = raw[k * recSize + 1];
                        const auto ten = tenCounters.find(tk);
                        samples.push_back({tk, raw[k * recSize],
                                           kind == 0 ? int(uint16_t(LeI16(raw + k * recSize + 2)))
                                           : ten != tenCounters.end() ? ten->second
                                                                      : -1});
                        // No engine speed while the vehicle rolls is unknown (judged below), not
                        // a level the engine speeds after it must climb from.
                        const bool rolling = raw[k * recSize] > 0;
                        revs.push_back({tk, r1 > 10 ? int(r1) : rolling ? speeds::kNoReading : 0});
                        of.push_back(size_t(k));
                    }
                }
                const std::vector<uint8_t> judged = speeds::JudgeSpeeds(samples, speedBefore, kind == 0);
                const std::vector<uint8_t> revJudged = speeds::JudgeRevolutions(revs, revBefore);
                for (size_t k = 0; k < of.size(); ++k) {
                    speedDamaged[of[k]] = judged[k];
                    revDamaged[of[k]] = revJudged[k];
                }
            }
            // The dates of the standing records off the timeline, in order, taken when first needed.
            std::vector<int64_t> offTimeline;
            bool offTimelineTaken = false;
            const auto offTimelineWithin = [&](int64_t after, int64_t before) {
                if (!offTimelineTaken) {
                    offTimelineTaken = true;
                    for (size_t k = 0; k < onTimeline.size(); ++k)
                        if (!onTimeline[k] && times[k] != kNoTime && raw[qsizetype(k) * recSize] == 0)
                            offTimeline.push_back(times[k]);
                    std::sort(offTimeline.begin(), offTimeline.end());
                }
                const auto it = std::upper_bound(offTimeline.begin(), offTimeline.end(), after);
                return it != offTimeline.end() && *it < before;
            };
            for (qsizetype r = 0; r < count; ++r) {
                const uint8_t* p = raw + r * recSize;
                if (kind == 0)
                    DecodeChartRecord20(p, rec);
                else
                    DecodeChartRecord32(request, p, rec);
                const int64_t t = times[size_t(r)];
                if (t != kNoTime && t >= tripStart && t <= tripEnd)
                    lastWritten = std::max(lastWritten, t);
                const bool stood = rec.Speed == 0 && request.LastSpeed == 0;
                if (!TakeRecord(t, span, sound, onTimeline[size_t(r)], stood, lastTime, damaged)) {
                    // A record dated on another day among this page's records is misdated all the
                    // same: its own second lies before the next record taken.
                    if (t != kNoTime && (t < span.Start || t > span.End) && lastTaken != INT64_MIN) {
                        damaged.Skipped = damaged.Skipped || !stood;
                        ++damaged.SkippedRecords;
                    }
                    if (t != kNoTime && t > tripEnd && coverage && t < coverage->PastEndTime) {
                        coverage->PastEndTime = t;
                        coverage->PastEndFuel = uint32_t(LeI32(p + fuelOffset));
                        if (kind == 0)
                            coverage->PastEndCounter = uint16_t(LeI16(p + 2));
                    }
                    if (t != kNoTime && (t < tripStart || t > tripEnd))
                        damaged.outsideTrip(t);
                    else if (t != kNoTime && (t < span.Start || t > span.End))
                        damaged.otherDay(t);
                    continue;
                }
                const int16_t rawCounter = rec.Distance;
                const int32_t rawFuel = LeI32(p + fuelOffset);
                const int64_t step = lastTaken == INT64_MIN ? INT64_MAX : t - lastTaken;
                // A second written again is a copy of its record: one whose counters moved holds
                // the seconds after it under a stuck date, and is skipped as out of order (the
                // seconds up to the next record are then judged as records lost, not as a pause).
                if (step == 0 && (rawFuel != lastRawFuel || (kind == 0 && rawCounter != lastRawCounter))) {
                    damaged.outOfOrder(t, stood);
                    continue;
                }
                if (speedDamaged[size_t(r)]) {
                    damaged.speed(t);
                    // Its counters and date are sound all the same: the day holds a record there,
                    // and where the counters stood across the days around it shows.
                    NoteFuel(noted, t, rawFuel);
                    NoteRecord(noted, t, kind == 0 ? std::optional<int16_t>(rawCounter) : std::nullopt);
                    continue;
                }
                const int64_t takenBefore = lastTaken;
                // A step of a few seconds is covered as it stands; one of up to kMovingGap while
                // the vehicle moves when its counters moved as the speeds would move them. Where
                // it stood on one side it started or stopped somewhere inside: the speed of either
                // side would invent driving or standing, so the step is judged as a pause.
                const bool shortStep = step <= kCoveredSeconds;
                const bool moving = rec.Speed > 0 && request.LastSpeed > 0;
                const bool judged = shortStep || (step <= counters::kMovingGap && moving);
                // A standing record off the timeline dated inside a step while moving shows that
                // records around the step were misdated, not lost while moving (records merely out
                // of order there drive as the step would): which of them held its seconds is not
                // known, so the step is not covered and its seconds are unknown.
                const bool misdatedInside = judged && !shortStep && offTimelineWithin(lastTaken, t);
                // Fuel no engine burns over the step is damage of the record (a spike, a flipped
                // bit): skipped, its seconds unknown. Damaged records that agree with one another
                // long enough are the counter itself moving: taken, nothing counted over the step.
                bool fuelMoved = false, fuelUncounted = false, ownFuelDamaged = false;
                // An engine that stood on both sides burnt nothing over the step (a second's
                // burst at most, as the counter catches up): a value the counter jumps to
                // meanwhile is damage.
                const bool engineStood = engineSeen && rec.Revolution == 0 && lastRevolution == 0 && p[1] != speeds::kNoReading;
                const int64_t burning = engineStood ? 0 : step;
                if (step <= counters::kMovingGap) {
                    // The last value taken was judged already: one that stands still at the
                    // counter's limit is a counter that reached it. A damaged value at the limit
                    // is followed by its own run: each is damage, however many seconds they span.
                    if (fuelRun.open() && rawFuel == int32_t(fuelRun.lastValue()) && counters::FuelAtLimit(rawFuel)) {
                        fuelRun.add(t, rawFuel, false, false, false);
                        damaged.fuel(t);
                        continue;
                    }
                    if (!counters::FuelStepPossible(counters::FuelStep(lastFuel, rawFuel), burning + fuelStill)) {
                        // The records after tell which side is damaged. When this one agrees with
                        // the next: a step forward that the last one taken also agrees with is
                        // the counter's burst (a stuck counter let go), counted as it stands; if
                        // the last one does not agree, it was the damaged one (the trip's first
                        // record, the first after a pause), and the step is counted from the
                        // record before it, or not at all. A step back that the next record
                        // and the last one both agree with is the last one's damage when this
                        // one agrees with the record before it (a low bit of the last one set);
                        // with no record after it, the record before the last one decides alone.
                        int64_t aheadTime = 0;
                        const uint8_t* next = RecordAhead(raw, count, recSize, times, onTimeline, span, sound, r, t,
                                                          counters::kMovingGap, aheadTime);
                        const int32_t aheadFuel = next ? LeI32(next + fuelOffset) : 0;
                        // A last value unjudged at the counter's limit (stuck there, or standing
                        // there) vouches for nothing: against it, a limit tells nothing of this
                        // one, and the next record standing on it sides with it as on any value.
                        const bool limitAgainstLimit =
                            lastFuelStep < 0 && counters::FuelAtLimit(lastFuel) && aheadFuel == rawFuel;
                        const bool aheadAgrees =
                            next && (counters::FuelAgrees(rawFuel, aheadFuel, aheadTime - t) || limitAgainstLimit);
                        const bool lastAgrees = aheadAgrees && counters::FuelAgrees(lastFuel, aheadFuel, aheadTime - lastTaken);
                        const int32_t fuelBefore = int32_t(uint32_t(lastFuel) - uint32_t(lastFuelStep));
                        const bool beforeAgrees =
                            lastFuelStep >= 0 && counters::FuelAgrees(fuelBefore, rawFuel, t - fuelBeforeTime);
                        const bool stepBack = counters::FuelStep(lastFuel, rawFuel) >= counters::kFuelStepBack;
                        // No record follows within the step: the last before a pause. The counter
                        // stands across the recorder off, so the first record after it judges a
                        // step back: one that the last value taken reaches refutes this value alone.
                        int64_t acrossTime = 0;
                        const uint8_t* across = !next && stepBack ? RecordAhead(raw, count, recSize, times, onTimeline, span, sound,
                                                                                r, t, INT64_MAX, acrossTime)
                                                                  : nullptr;
                        const bool acrossRefutes =
                            across && counters::FuelAgrees(lastFuel, LeI32(across + fuelOffset), t - lastTaken + 1 + fuelStill);
                        // A step back the next record does not side with the last one on: the
                        // last steps (a spike, bits set, the counter standing on them meanwhile)
                        // are taken back to the newest value before them this one agrees with.
                        counters::FuelMoves moves = fuelMoves;
                        int32_t movedFrom = 0;
                        const int64_t takenBack = stepBack && !lastAgrees && !acrossRefutes && (aheadAgrees || !next)
                                                      ? moves.takeBack(rawFuel, t, 0, movedFrom)
                                                      : -1;
                        if (acrossRefutes) {
                            damaged.fuelOf(t);
                            fuelRun.clear();
                            ownFuelDamaged = true;
                        } else if (lastAgrees && !stepBack) {
                            fuelRun.clear();
                        } else if (takenBack >= 0) {
                            damaged.fuelOf(lastTaken);
                            fuelRun.clear();
                            fuel -= takenBack;
                            lastFuel = movedFrom;
                            fuelMoves = moves;
                        } else if ((aheadAgrees && ((!lastAgrees && lastFuelStep < 0) || beforeAgrees)) ||
                                   (!next && stepBack && beforeAgrees)) {
                            // The last one unjudged (the trip's first record, the first after a
                            // pause) and refuted by the next, or a low bit of it set: counted from
                            // the record before it, or not at all.
                            damaged.fuelOf(lastTaken);
                            fuelRun.clear();
                            if (beforeAgrees) {
                                fuel -= lastFuelStep;
                                lastFuel = fuelBefore;
                                fuelMoves.clear();
                            } else {
                                fuelUncounted = true;
                            }
                        } else {
                            // Values that agree only because they sit at the counter's limit are
                            // no counter moving.
                            const bool agrees =
                                fuelRun.open() && counters::FuelAgrees(int32_t(fuelRun.lastValue()), rawFuel, t - fuelRun.lastTime());
                            if (!fuelRun.add(t, rawFuel, agrees, false, false)) {
                                damaged.fuel(t);
                                continue;
                            }
                            fuelMoved = true;
                        }
                    } else {
                        fuelRun.clear();
                        // The last value unjudged (the trip's first record, the first after a
                        // hole): nothing before it vouches for it, so the records after do. A step
                        // from it larger than each of the next few steps (and the counter's
                        // rounding) is a low bit of it cleared: counted from this one, not from it.
                        if (lastFuelStep < 0 && takenBefore != INT64_MIN &&
                            FuelStepPastAhead(raw, count, recSize, fuelOffset, times, onTimeline, span, sound, r, t, rawFuel,
                                              counters::FuelStep(lastFuel, rawFuel), t - lastTaken)) {
                            damaged.fuelOf(lastTaken);
                            fuelUncounted = true;
                        }
                    }
                }
                // Kind 0: the distance counter against what the speeds drove since its last sound
                // value. One they cannot explain (a spike, a counter stuck under a moving vehicle)
                // is damage of the counter alone: the record keeps its speed and the counter goes
                // on by the speeds, until a value they explain comes, or damaged values that
                // agree with one another and move as the vehicle does (the counter moved itself).
                bool bySpeeds = false, counterMoved = false, gapDisagrees = fuelMoved && !shortStep, counterCarried = false,
                     lastCounterDamaged = false;
                // The seconds of an unknown gap that stay unknown (wall seconds); the rest is the recorder off.
                int64_t unknownFrom = INT64_MIN, unknownTo = INT64_MAX;
                // The seconds skipped records name stay unknown too.
                bool unknownNamed = false;
                const int vMax = std::max<int>(rec.Speed, request.LastSpeed);
                const int vMin = std::min<int>(rec.Speed, request.LastSpeed);
                // A stretch without records that the step does not cover is the recorder off only
                // where the vehicle stood: counters that moved across it (more than their own
                // rounding) make it unknown, however long it is. A hole of the pages before inside
                // it (a cut, a missing day, told already) may hold any drive: the counters are
                // judged against what it could.
                const NamedSeconds::Within inGap =
                    !judged && lastTaken != INT64_MIN ? named.within(lastTaken, t) : NamedSeconds::Within{};
                const bool skippedInGap = damaged.Skipped || inGap.Moved;
                if (!judged && lastTaken != INT64_MIN && !skippedInGap) {
                    const int64_t holeSeconds = std::min(t, pStart) - 1 > lastTaken
                                             ? SpeedsBetween(pages, lastTaken, std::min(t, pStart) - 1).Unknown
                                             : 0;
                    gapDisagrees = !counters::FuelStepPossible(counters::FuelStep(lastFuel, rawFuel), holeSeconds + fuelStill);
                    // Fuel that moved across the pause may be this record's damage: when the
                    // next record (for a step back of a record alone between two pauses, the
                    // first after the next one, the counter standing across both) agrees with the
                    // one before the pause and disagrees with this one, or this one steps back
                    // from both (a counter never steps back), the pause stands and this record's
                    // fuel is carried over.
                    int64_t aheadTime = 0;
                    const uint8_t* fuelNext = gapDisagrees ? RecordAhead(raw, count, recSize, times, onTimeline, span, sound, r,
                                                                         t, counters::kMovingGap, aheadTime)
                                                           : nullptr;
                    const bool stepsBack = counters::FuelStep(lastFuel, rawFuel) >= counters::kFuelStepBack;
                    int64_t aheadBurns = aheadTime - t;
                    if (gapDisagrees && stepsBack && !fuelNext) {
                        fuelNext = RecordAhead(raw, count, recSize, times, onTimeline, span, sound, r, t, INT64_MAX, aheadTime);
                        aheadBurns = 1 + fuelStill;
                    }
                    const int32_t aheadFuel = fuelNext ? LeI32(fuelNext + fuelOffset) : 0;
                    if (fuelNext && (stepsBack || !counters::FuelAgrees(rawFuel, aheadFuel, aheadTime - t)) &&
                        counters::FuelStepPossible(counters::FuelStep(lastFuel, aheadFuel), holeSeconds + aheadBurns)) {
                        gapDisagrees = false;
                        ownFuelDamaged = true;
                        damaged.fuelOf(t);
                    }
                    // Otherwise a step back across the pause to where the counter was before its
                    // last move proves that move damaged (a spike or a flipped bit on the last
                    // records before the pause): it is taken back, and the pause judged from before it.
                    int32_t movedFrom = 0;
                    const int64_t takenBack =
                        gapDisagrees && !ownFuelDamaged && counters::FuelStep(lastFuel, rawFuel) >= counters::kFuelStepBack
                            ? fuelMoves.takeBack(rawFuel, lastTaken, holeSeconds + fuelStill, movedFrom)
                            : -1;
                    if (takenBack >= 0) {
                        damaged.fuelOf(lastTaken);
                        fuel -= takenBack;
                        lastFuel = movedFrom;
                        gapDisagrees = !counters::FuelStepPossible(counters::FuelStep(lastFuel, rawFuel), holeSeconds + fuelStill);
                    }
                    // A value at the counter's limit that the counter did not count its way to
                    // (the records after it may be stuck there too) is this record's damage.
                    if (gapDisagrees && !ownFuelDamaged && counters::FuelAtLimit(rawFuel) && !counters::FuelAtLimit(lastFuel)) {
                        gapDisagrees = false;
                        ownFuelDamaged = true;
                        damaged.fuelOf(t);
                    }
                    // A count or two back is the counter's rounding (or a low bit of the value
                    // before damaged), not a move: the vehicle stood.
                    const int back = int16_t(soundCounter - rawCounter);
                    if (kind == 0 && soundTime != INT64_MIN && !gapDisagrees)
                        gapDisagrees = uint16_t(rawCounter - soundCounter) >
                                           CounterAllowance(driven + holeSeconds * kTopSpeed, lastTaken - soundTime + holeSeconds) &&
                                       !(back > 0 && back <= 2);
                    // Records before the gap whose counter was judged damaged (the trip's first
                    // value may be the damaged one) still show where the counter stood: one that
                    // did not move across the gap is the recorder off all the same.
                    if (kind == 0 && gapDisagrees && counterRun.open() && counterRun.lastTime() == lastTaken &&
                        counters::FuelStepPossible(counters::FuelStep(lastFuel, rawFuel), holeSeconds))
                        gapDisagrees = uint16_t(rawCounter - int16_t(counterRun.lastValue())) >
                                       CounterAllowance(holeSeconds * kTopSpeed, holeSeconds);
                    // Likewise a run of damaged values taken as the counter moving (a counter stuck
                    // at its limit while the vehicle stood) whose value the counter after the gap
                    // leaves for the one before the run: the run was the damage, the gap the
                    // recorder off.
                    if (kind == 0 && gapDisagrees && beforeRunTime != INT64_MIN &&
                        counters::FuelStepPossible(counters::FuelStep(lastFuel, rawFuel), holeSeconds + fuelStill) &&
                        uint16_t(rawCounter - beforeRunCounter) <=
                            CounterAllowance(beforeRunDriven + driven + holeSeconds * kTopSpeed,
                                             lastTaken - beforeRunTime + holeSeconds)) {
                        gapDisagrees = false;
                    }
                    // A counter at its limit after a pause the fuel counter stood through, that it
                    // did not count its way to, is this record's damage (the records after it may
                    // be stuck there too): the pause stands and the counter goes on by the speeds.
                    if (kind == 0 && gapDisagrees && !ownFuelDamaged && soundTime != INT64_MIN &&
                        counters::CounterAtLimit(rawCounter) && !counters::CounterAtLimit(soundCounter) &&
                        counters::FuelStepPossible(counters::FuelStep(lastFuel, rawFuel), holeSeconds)) {
                        gapDisagrees = false;
                        counterCarried = true;
                    }
                    // A counter that moved across the pause may be this record's damage (a spike,
                    // a flipped bit): when the next record's counter agrees with the one before
                    // the pause and not with this one, the pause stands and this record's counter
                    // goes on by the speeds.
                    int64_t at = 0;
                    const uint8_t* next = kind == 0 && gapDisagrees && !ownFuelDamaged && soundTime != INT64_MIN &&
                                                  counters::FuelStepPossible(counters::FuelStep(lastFuel, rawFuel), holeSeconds)
                                              ? RecordAhead(raw, count, recSize, times, onTimeline, span, sound, r, t,
                                                            counters::kMovingGap, at)
                                              : nullptr;
                    if (next) {
                        const int16_t nextCounter = LeI16(next + 2);
                        const int64_t reach = (at - t) * std::max<int>(rec.Speed, next[0]);
                        const bool withBefore =
                            uint16_t(nextCounter - soundCounter) <=
                            CounterAllowance(driven + holeSeconds * kTopSpeed + reach, lastTaken - soundTime + holeSeconds + at - t);
                        const bool withOwn = uint16_t(nextCounter - rawCounter) <= CounterAllowance(reach, at - t);
                        if (withBefore && !withOwn) {
                            gapDisagrees = false;
                            counterCarried = true;
                        }
                    }
                    // Records lost where the vehicle stood on one side and drove on the other, or
                    // stood with its engine off on one side and running on the other (a day's
                    // first records, the last ones before the night): the counters moved next to
                    // the busier side, over the fewest seconds the top speed and the top burn
                    // need; those stay unknown, the rest is the recorder off. Where it stood on
                    // both sides, the lost records follow the one before the gap in the file (a
                    // run of them dropped). Where it drove on both sides it drove throughout
                    // (the gap unknown) unless the counter is behind what that would drive, at a
                    // walking pace at least (a vehicle rolls to a stop before the recorder off).
                    // A move that needs more than a quarter of an hour at the top speed may hold
                    // any drive (a file ending while driving on): the gap is unknown.
                    const int before = request.LastSpeed > 0 ? 2 : lastRevolution > 0 ? 1 : 0;
                    const int after = rec.Speed > 0 ? 2 : rec.Revolution > 0 ? 1 : 0;
                    const bool afterRuns = after > before;
                    const int64_t fuelStep = counters::FuelStep(lastFuel, rawFuel);
                    const int64_t moved =
                        soundTime == INT64_MIN ? 0 : std::max<int64_t>(uint16_t(rawCounter - soundCounter) - driven / 360, 0);
                    if (kind == 0 && gapDisagrees && holeSeconds == 0 && soundTime != INT64_MIN &&
                        (before != after || before < 2 || counters::CounterBehind(moved, (t - lastTaken - 1) * std::max(vMin, 5))) &&
                        fuelStep < counters::kFuelStepBack) {
                        const int64_t need = std::max<int64_t>(
                            {(moved * 360 + kTopSpeed - 1) / kTopSpeed,
                             (fuelStep + counters::kFuelPerSecond - 1) / counters::kFuelPerSecond, 1});
                        if (need <= kLostRunSeconds && need < t - lastTaken - 1) {
                            if (afterRuns)
                                unknownFrom = t - need;
                            else
                                unknownTo = lastTaken + need;
                        }
                    }
                } else if (!judged && lastTaken != INT64_MIN) {
                    // Records skipped as damaged inside a stretch without records held as many of
                    // its seconds as they are: those stay unknown, the rest is the recorder off
                    // when the counters moved no more than those seconds (and a hole of the pages
                    // before) could move them; otherwise the whole stretch is unknown. Those whose
                    // dates lie in the stretch hold the seconds they name, wherever the file put
                    // them (a block swapped or dated onto a pause costs its seconds, not the pause).
                    const int64_t skipped = std::max(damaged.SkippedRecords, inGap.Count);
                    const int64_t holeSeconds = std::min(t, pStart) - 1 > lastTaken
                                             ? SpeedsBetween(pages, lastTaken, std::min(t, pStart) - 1).Unknown
                                             : 0;
                    const int64_t any = skipped + holeSeconds;
                    const int back = int16_t(soundCounter - rawCounter);
                    // A value at the counter's limit it did not count its way to is this record's damage.
                    const bool fuelPossible = counters::FuelStepPossible(counters::FuelStep(lastFuel, rawFuel), any + fuelStill);
                    if (!fuelPossible && counters::FuelAtLimit(rawFuel) && !counters::FuelAtLimit(lastFuel)) {
                        ownFuelDamaged = true;
                        damaged.fuelOf(t);
                    }
                    const bool counted =
                        (fuelPossible || ownFuelDamaged) &&
                        (kind != 0 || soundTime == INT64_MIN || (back > 0 && back <= 2) ||
                         uint16_t(rawCounter - soundCounter) <=
                             CounterAllowance(driven + any * kTopSpeed, lastTaken - soundTime + any));
                    if (counted && skipped < t - lastTaken - 1) {
                        // Next to the busier side, or after the record they followed in the file.
                        const int before = request.LastSpeed > 0 ? 2 : lastRevolution > 0 ? 1 : 0;
                        const int after = rec.Speed > 0 ? 2 : rec.Revolution > 0 ? 1 : 0;
                        // Those skipped since the last record taken and dated elsewhere held
                        // seconds of the stretch too.
                        const int64_t elsewhere = std::max<int64_t>(damaged.SkippedRecords - inGap.Count, 0);
                        if (inGap.Moved) {
                            unknownNamed = true;
                            unknownFrom = elsewhere == 0 ? INT64_MAX : after > before ? t - elsewhere : lastTaken + 1;
                            unknownTo = elsewhere == 0 ? INT64_MIN : after > before ? t - 1 : lastTaken + elsewhere;
                        } else if (after > before) {
                            unknownFrom = t - skipped;
                        } else {
                            unknownTo = lastTaken + skipped;
                        }
                    }
                }
                if (kind == 0 && judged && soundTime != INT64_MIN) {
                    const int64_t since = t - soundTime;
                    const int moved = uint16_t(rawCounter - soundCounter);
                    // A counter still at the value the damaged records before it held, stood while
                    // the speeds drove on since, is that damage still, though what the speeds drove
                    // since its last sound value comes within their slack of it (a counter stuck
                    // at its limit that the vehicle drives up to).
                    const int64_t held = counterRun.heldSince(rawCounter);
                    const bool stillStuck =
                        held != INT64_MIN && counters::CounterBehind(0, SpeedsBetween(pages, held, lastTaken).SpeedSum + step * vMin);
                    if (moved > CounterAllowance(driven + step * vMax, since) ||
                        counters::CounterBehind(moved, driven + step * vMin) || stillStuck) {
                        // The records after tell which value is damaged: when this one agrees with
                        // the next and with the value before the last, and the next does not agree
                        // with the last, the last was (a spike or a flipped bit the judge let pass).
                        // So was a value held over several records when this one steps back from
                        // it (a counter never does): one it jumped to within the slack of a long
                        // stand, stuck at its limit.
                        const bool heldBack = soundTime < lastTaken && lastRawCounter == soundCounter && !counterBySpeeds &&
                                              int16_t(uint16_t(rawCounter) - uint16_t(soundCounter)) < -2;
                        int64_t at = 0;
                        const uint8_t* next =
                            shortStep && (soundTime == lastTaken || heldBack) && prevSoundTime != INT64_MIN
                                ? RecordAhead(raw, count, recSize, times, onTimeline, span, sound, r, t, counters::kMovingGap, at)
                                : nullptr;
                        if (next) {
                            const int16_t nextCounter = LeI16(next + 2);
                            const int64_t reach = (at - t) * std::max<int>(rec.Speed, next[0]);
                            const SpeedRun before = SpeedsBetween(pages, prevSoundTime, lastTaken);
                            lastCounterDamaged =
                                uint16_t(nextCounter - rawCounter) <= CounterAllowance(reach, at - t) &&
                                uint16_t(nextCounter - soundCounter) > CounterAllowance(driven + step * vMax + reach, at - soundTime) &&
                                uint16_t(rawCounter - prevSoundCounter) <=
                                    CounterAllowance(before.SpeedSum + before.Unknown * kTopSpeed + step * vMax, t - prevSoundTime);
                        }
                        if (lastCounterDamaged) {
                            damaged.counter(lastTaken);
                            counterRun.clear();
                        } else if (!shortStep) {
                            gapDisagrees = true;
                        } else {
                            const int64_t runStep = t - counterRun.lastTime();
                            const int runMoved = uint16_t(rawCounter - int16_t(counterRun.lastValue()));
                            const bool agrees = counterRun.open() && runMoved <= CounterAllowance(runStep * vMax, runStep);
                            if (counterRun.add(t, rawCounter, agrees, runMoved != 0, vMax > 0)) {
                                counterMoved = true;
                                beforeRunCounter = soundCounter;
                                beforeRunTime = soundTime;
                                beforeRunDriven = driven + step * vMax;
                            } else {
                                damaged.counter(t);
                                bySpeeds = true;
                            }
                        }
                    } else {
                        counterRun.clear();
                    }
                }
                // The engine speed judged by the records on both sides and the speed: no reading
                // (255), one no engine reaches from its neighbours and leaves again, or none
                // while the vehicle rolls on a card whose engine speed is recorded (a vehicle
                // rolls minutes with its engine off no more than it drives without one), is not
                // known; the record keeps its speed and counters.
                revUnknown = revDamaged[size_t(r)] || (rec.Revolution == 0 && rec.Speed > 0 && engineSeen);
                if (revUnknown) {
                    rec.Revolution = 0;
                    damaged.revolution(t);
                } else if (rec.Revolution > 0) {
                    engineSeen = true;
                }
                // Seconds without a record since the one before that are not covered: the
                // recorder off (the vehicle stood), or unknown (records skipped as damaged, a gap
                // whose counters moved otherwise than the speeds, a hole before the page). No
                // distance and no fuel is counted over them.
                const bool hole = lastTaken == INT64_MIN || !judged || gapDisagrees || misdatedInside;
                const uint8_t gapCover = lastTaken != INT64_MIN && (gapDisagrees || misdatedInside || skippedInGap)
                                             ? cover::Unknown
                                             : cover::RecorderOff;
                if (gapDisagrees)
                    damaged.gap(t);
                const auto gapCoverAt = [&](int64_t wall) {
                    return gapCover == cover::Unknown && (wall < unknownFrom || wall > unknownTo) &&
                                   !(unknownNamed && named.names(wall))
                               ? cover::RecorderOff
                               : gapCover;
                };
                damaged.Skipped = false;
                damaged.SkippedRecords = 0;
                if (hole) {
                    // Damaged records before a hole tell nothing of the counters after it.
                    counterRun.clear();
                    fuelRun.clear();
                }
                // A damaged counter is noted as the speeds carry it, so that a page's last counter
                // is never a spike.
                const int16_t noteCounter = bySpeeds || counterCarried ? int16_t(uint16_t(soundCounter) + uint16_t(driven / 360 % 65536))
                                                     : rawCounter;
                NoteFuel(noted, t, rawFuel);
                if (kind == 0)
                    NoteRecord(noted, t, noteCounter);
                else
                    NoteRecord(noted, t, std::nullopt);
                // A record reaches back to the second after the record before, which keeps its
                // own, when it covers the step, across midnight too; the trip's first record to
                // the trip's start. After a hole or the recorder off it has its own second only.
                const bool covers = lastTaken == INT64_MIN ? n == 1 && t - pStart <= kCoveredSeconds : !hole;
                lastTaken = std::max(lastTaken, t);
                // The values the seconds without a record carry: the counters only.
                const int32_t carriedAcc = int32_t(fuel);
                const int16_t carriedDist = kind == 0 ? ToInteger(op.Distance) : int16_t(0);
                // The speed is judged already, by the records on both sides of it: taken as it stands.
                const uint8_t v = uint8_t(rec.Speed);
                if (kind == 0) {
                    // The counter counts from the trip's first record, and not over a hole.
                    if (bySpeeds) {
                        driven += step * v;
                        rec.Distance = int16_t(uint16_t(soundStored) + uint16_t(driven / 360 % 65536));
                    } else if (counterCarried) {
                        // Nothing was driven over the pause: the counter stands where it was.
                        damaged.counter(t);
                        rec.Distance = int16_t(uint16_t(soundStored) + uint16_t(driven / 360 % 65536));
                    } else if (lastCounterDamaged) {
                        // Counted from the value before the damaged one, whose own seconds take
                        // this value (the stored counter never steps back).
                        rec.Distance = StoredCounter(
                            rawCounter, int16_t(uint16_t(prevSoundStored) + uint16_t(rawCounter - prevSoundCounter)), true, shift);
                        if (!firstOnPage)
                            for (int j = int(std::max<int64_t>(soundTime - pStart + 1, 1)); j <= last; ++j)
                                page.Distance[size_t(j)] = rec.Distance;
                        soundCounter = rawCounter;
                        soundTime = t;
                        soundStored = rec.Distance;
                        driven = 0;
                        prevSoundTime = INT64_MIN;
                        beforeRunTime = INT64_MIN;
                    } else {
                        // Going on from the value before, the counter keeps what the speeds drove
                        // while it stood still since its last move.
                        const bool rebase = hole || counterMoved;
                        if (rebase && counterBySpeeds && soundTime != INT64_MIN && rawCounter == soundCounter) {
                            stuckAt = rawCounter;
                            stuckCounted += std::max<int>(int16_t(uint16_t(carriedDist) - uint16_t(soundStored)), 0);
                        } else if (rebase) {
                            stuckCounted = 0;
                        }
                        const int16_t owed = !rebase || counterBySpeeds ? int16_t(0)
                                                                        : int16_t(counters::OwedSpeeds(driven) / 360 % 65536);
                        rec.Distance = StoredCounter(rawCounter, int16_t(uint16_t(carriedDist) + uint16_t(owed)), rebase, shift);
                        // After counting by the speeds, the counter goes on from no less than they drove.
                        if (counterBySpeeds && int16_t(uint16_t(rec.Distance) - uint16_t(carriedDist)) < 0)
                            rec.Distance = StoredCounter(rawCounter, carriedDist, true, shift);
                        // Letting go of the value it was stuck at, the counter's jump holds what the
                        // speeds counted over the stuck records already: counted once.
                        if (!rebase && stuckCounted > 0 && rawCounter != stuckAt) {
                            const int64_t again = std::min<int64_t>(uint16_t(rawCounter - stuckAt), stuckCounted);
                            const int16_t less = int16_t(uint16_t(rec.Distance) - uint16_t(again));
                            const bool back = int16_t(uint16_t(less) - uint16_t(carriedDist)) < 0;
                            rec.Distance = StoredCounter(rawCounter, back ? carriedDist : less, true, shift);
                            stuckCounted = 0;
                        }
                        // The counter is judged against all the speeds drove since it last moved:
                        // one stuck record after record, each step within its rounding, is stuck
                        // all the same.
                        if (hole || counterMoved || soundTime == INT64_MIN || rawCounter != soundCounter) {
                            if (!counterMoved)
                                beforeRunTime = INT64_MIN;
                            prevSoundTime = hole || counterMoved ? INT64_MIN : soundTime;
                            prevSoundCounter = soundCounter;
                            prevSoundStored = soundStored;
                            soundCounter = rawCounter;
                            soundTime = t;
                            soundStored = rec.Distance;
                            driven = 0;
                        } else {
                            driven += step * v;
                        }
                    }
                    counterBySpeeds = bySpeeds || counterCarried;
                    op.Distance = rec.Distance;
                }
                // The fuel counter likewise: from the card's first fuel value, and not over a hole.
                if (!ownFuelDamaged) {
                    fuelBeforeTime = takenBefore;
                    lastFuelStep = !hole && !fuelMoved && !fuelUncounted ? counters::FuelStep(lastFuel, rawFuel) : -1;
                    if (lastFuelStep > 0)
                        fuelMoves.add(lastFuel, takenBefore, lastFuelStep);
                    else if (lastFuelStep < 0)
                        fuelMoves.clear();
                    // A counter standing at its limit is stuck there (a sound one counts through it
                    // in one record): it owes no burn when it lets go, and vouches for no step
                    // after it, which the records after judge as they judge a trip's first value.
                    const bool atLimit = lastFuelStep == 0 && counters::FuelAtLimit(rawFuel);
                    fuelStill = lastFuelStep == 0 && !atLimit ? fuelStill + (rec.Revolution > 0 ? step : 0) : 0;
                    if (lastFuelStep >= 0)
                        fuel = std::min<int64_t>(fuel + lastFuelStep, INT32_MAX);
                    if (atLimit)
                        lastFuelStep = -1;
                    lastFuel = rawFuel;
                }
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
                    const int64_t beforeStart = WallSeconds(before.RecStart);
                    for (int j = tailFrom; j <= before.seconds(); ++j) {
                        if (covers) {
                            CoverSecond(request, before, j, v, rec.Revolution);
                            countBands(before, j);
                        } else if (gapCoverAt(beforeStart + j - 1) == cover::Unknown) {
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
                        recorded[j] = gapCoverAt(pStart + j - 1);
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
                speedBefore = speeds::SpeedSample{t, speed[end]};
                // An unknown engine speed holds the last known one through its second, as the
                // judge's line holds through the records it skips: the seconds of a damaged run
                // lend the next page's first records no time to climb.
                if (!revUnknown)
                    revBefore = speeds::SpeedSample{t, rec.Revolution};
                else if (revBefore)
                    revBefore->Time = t;
                lastRevolution = rec.Revolution;
                lastRawCounter = rawCounter;
                lastRawFuel = rawFuel;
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
            skippedBefore = damaged.Skipped;
            skippedRecordsBefore = damaged.SkippedRecords;
            if (noted && skippedBefore)
                noted->SkippedAfter = skippedRecordsBefore;
            std::fill(page.Coverage.begin() + last + 1, page.Coverage.end(), notRecorded);
            tailPage = last > 0 && sound == INT64_MAX ? n : 0;
            tailFrom = last + 1;
        }
        if (lastTaken != INT64_MIN)
            request.LastChartRecord = FromWallSeconds(lastTaken);
        if (lastWritten != INT64_MIN)
            request.LastChartWritten = FromWallSeconds(lastWritten);
        return true;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadChartData1"), e);
    }
    if (message.isEmpty())
        message = QStringLiteral("data") + ChartName(kind, n) + QStringLiteral(".datファイルに異常があります");
    return false;
}
