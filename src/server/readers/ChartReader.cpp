// Sample-data step of card data: where a card's chart files stop being sound, the Quorba
// unit's chart, and the step itself (ReadOpData) that reads the chart pages, the 10-second
// chart files and the route file into the day pages of the trip's one operation.
#include "server/readers/CardReaders.h"
#include "server/readers/ChartFiles.h"
#include "server/readers/ChartReaderSupport.h"
#include "server/readers/CounterJudge.h"
#include "server/readers/GpsFinishing.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerConfig.h"

#include <QDir>

#include <algorithm>
#include <climits>

using namespace chartreader;

SoundPart FindSoundPart(const ReadRequest& request, const ChartCoverage& coverage, const SamplePages& pages)
{
    // A 10-second file whose last record is followed by more than this many one-second records
    // leaves the distance after it to the speeds.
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
    const auto absent = [&pages](const ChartCoverage::File& f, const QString& day) {
        // The page's file holds another day's records (read for that day): the page's own are lost.
        if (f.Holds > 0 && size_t(f.Holds) < pages.size())
            return f.Named + QStringLiteral("は ") + pages[size_t(f.Holds)].RecStart.toString(QStringLiteral("yyyy/MM/dd")) +
                   QStringLiteral(" の記録で、") + day + QStringLiteral(" の記録がありません");
        return f.Name + (!f.Present ? QStringLiteral("がありません")
                                    : f.Bytes == 0 ? QStringLiteral("が空です") : QStringLiteral("に記録がありません"));
    };
    const auto stamp = [](int64_t t) { return FromWallSeconds(t).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")); };
    // The page's one-second records dated after `from` up to `to`: the seconds the recorder was
    // on, in which it wrote its 10-second records too.
    const auto recordedAfter = [&pages](int n, int64_t from, int64_t to) {
        const SamplePage& page = pages[size_t(n)];
        const int64_t start = WallSeconds(page.RecStart);
        int64_t on = 0;
        for (int64_t s = std::max(from + 1, start); s <= to; ++s)
            on += HasRecord(page, int(s - start + 1));
        return on;
    };
    // A file is cut only on its own evidence: it ends inside a record (in a file of fewer bytes
    // than one record, one that continues the files before: other bytes are stray, as in an
    // empty file). Another channel's records, an event pressed after the engine went off or a
    // counter that moved while nothing was written say nothing about it: without records the
    // page's seconds are the recorder off. The record the cut bytes begin follows the file's last
    // whole one, which may repeat records read before (written twice): the cut lies within the
    // page where that one does, though records read earlier reach the page's end.
    const auto cutOwn = [&](const ChartCoverage::File& f, int recordSize, int n) {
        return f.Present && f.Bytes > 0 && f.EndsInsideRecord &&
               (f.HasRecord ? std::min(f.LastRecord, f.CutAfter) < WallSeconds(pages[size_t(n)].RecEnd)
                            : f.Bytes < recordSize);
    };
    const int oneSize = tens ? 32 : 20;
    // Days without records between two days with them, across which the distance and fuel
    // counters stood (a vehicle parked over a weekend): the recorder off, not a hole. Each
    // counter is judged where its channel holds records on both sides (a kind-1 card's distance
    // counter is in its 10-second files, its fuel counter in the one-second ones): one that
    // stood suffices, when the other's file is lost or its value at the edge damaged; where
    // both moved the days are a hole. A file cut before its day's end shows nothing of where
    // its counter stood at midnight. The trip's last days are judged likewise up to the first
    // record past its end (the header ends before the card's last records). Where neither
    // counter can be judged, or with no record after, nothing tells what happened there unless a
    // day of them lost its file (below).
    part.Off.assign(size_t(std::max(count, 0)) + 1, 0);
    std::vector<QString> offWhy(part.Off.size());
    // 10-second files of such days holding only the bytes of a record begun whose counter did not
    // stand with the counters around it: stray bytes, no record cut.
    std::vector<uint8_t> strayTen(part.Off.size(), 0);
    const auto stood = [](int64_t from, int64_t to, int64_t modulus, int allowance) {
        return (to - from + modulus) % modulus <= allowance ||
               std::min((to - from + modulus) % modulus, (from - to + modulus) % modulus) <= CounterAllowance(0, 0);
    };
    bool anyOff = false;
    const auto empty = [&](int n) {
        const ChartCoverage::File& one = fileAt(coverage.OneSecond, n);
        return !one.HasRecord && !cutOwn(one, oneSize, n) && !(tens && fileAt(coverage.TenSecond, n).HasRecord);
    };
    // A day's file lost: missing, its records read for another day, or records none of which
    // is the day's own (misdated, damaged).
    const auto lostFile = [&](int k) {
        const ChartCoverage::File& f = fileAt(coverage.OneSecond, k);
        return !f.Present || f.Holds > 0 || f.Bytes >= oneSize;
    };
    for (int n = 1; n <= count; ++n) {
        if (!empty(n) || (n > 1 && empty(n - 1)))
            continue;
        int after = n;
        while (after <= count && empty(after))
            ++after;
        // Days of the run that lost their file may hold any drive, as a hole before a night
        // does: where the counters moved across the run, or the run begins or ends the trip,
        // they hold it, and the days whose file is there and empty stood all the same.
        QStringList lost;
        for (int k = n; k < after; ++k)
            if (lostFile(k))
                lost << fileAt(coverage.OneSecond, k).Name;
        const bool someLost = !lost.isEmpty() && int(lost.size()) < after - n;
        bool moved = true, bySkipped = false;
        // Where the distance counter stood across the days: the last one before them, and the
        // step it may take from there (-1: it did not stand, or was not known).
        int standFrom = -1, standAllowance = 0;
        QString why = QStringLiteral("走行");
        const bool pastEnd = after > count && coverage.PastEndTime != INT64_MAX;
        if (n > 1 && (after <= count || pastEnd)) {
            const ChartCoverage::File& before = fileAt(coverage.OneSecond, n - 1);
            ChartCoverage::File next = pastEnd ? none : fileAt(coverage.OneSecond, after);
            const bool beforeWhole = before.HasRecord && !cutOwn(before, oneSize, n - 1);
            const ChartCoverage::File& distBefore = tens ? fileAt(coverage.TenSecond, n - 1) : before;
            ChartCoverage::File distAfter = tens ? fileAt(coverage.TenSecond, after) : next;
            if (pastEnd) {
                next.HasRecord = distAfter.HasRecord = true;
                next.FirstFuel = coverage.PastEndFuel;
                distAfter.FirstCounter = coverage.PastEndCounter;
            }
            const bool distKnown = distBefore.HasRecord && !cutOwn(distBefore, tens ? 16 : oneSize, n - 1) &&
                                   distBefore.LastCounter >= 0 && distAfter.HasRecord && distAfter.FirstCounter >= 0;
            const bool fuelKnown = beforeWhole && before.LastFuel >= 0 && next.HasRecord && next.FirstFuel >= 0;
            if (!distKnown && !fuelKnown)
                continue;
            // The distance counters are those of the records nearest the run, which on a kind-1
            // card may lie seconds inside the days around it: what the speeds drove from the last
            // one before the run to its day's end, and from the day after's first second up to
            // the first one after, is no move across the run. A step further is.
            int distAllowance = CounterAllowance(0, 0);
            if (distKnown) {
                SpeedRun edges = SpeedsBetween(pages, distBefore.LastRecord, WallSeconds(pages[size_t(n - 1)].RecEnd));
                if (!pastEnd) {
                    const SpeedRun start = SpeedsBetween(pages, WallSeconds(pages[size_t(after)].RecStart) - 1,
                                                         distAfter.FirstRecord);
                    edges.SpeedSum += start.SpeedSum;
                    edges.Seconds += start.Seconds;
                    edges.Unknown += start.Unknown;
                }
                distAllowance =
                    CounterAllowance(edges.SpeedSum + edges.Unknown * kTopSpeed, edges.Seconds + edges.Unknown);
            }
            // A vehicle whose distance counter stood did not move, and one whose fuel counter
            // stood did not run its engine: either stood, the other's move is damage of a value
            // at the run's edge (a stuck or spiked counter), not a drive.
            const bool distStood =
                distKnown && stood(distBefore.LastCounter, distAfter.FirstCounter, 65536, distAllowance);
            if (distStood) {
                standFrom = distBefore.LastCounter;
                standAllowance = distAllowance;
            }
            const bool fuelStood =
                fuelKnown &&
                counters::FuelStepPossible(counters::FuelStep(int32_t(before.LastFuel), int32_t(next.FirstFuel)), 0);
            moved = !distStood && !fuelStood;
            // Records skipped as damaged after the last one taken before the run (a block dated
            // elsewhere) held seconds that may have driven: a move they could make is theirs.
            const int64_t skipped = before.SkippedAfter;
            bySkipped =
                moved && skipped > 0 &&
                (!distKnown || uint16_t(distAfter.FirstCounter - distBefore.LastCounter) <=
                                   CounterAllowance(skipped * kTopSpeed, skipped)) &&
                (!fuelKnown ||
                 counters::FuelStepPossible(counters::FuelStep(int32_t(before.LastFuel), int32_t(next.FirstFuel)), skipped));
            moved = moved && !bySkipped;
            why = moved ? (distKnown && fuelKnown ? QStringLiteral("走行距離と燃料")
                           : distKnown            ? QStringLiteral("走行距離")
                                                  : QStringLiteral("燃料"))
                  : distStood && fuelStood ? QStringLiteral("走行距離と燃料")
                  : distStood              ? QStringLiteral("走行距離")
                                           : QStringLiteral("燃料");
        }
        if (moved && !someLost)
            continue;
        for (int k = n; k < after; ++k) {
            if (moved && lostFile(k))
                continue;
            part.Off[size_t(k)] = 1;
            // A record begun on a day the counter stood across holds a counter that stood too.
            const ChartCoverage::File& ten = fileAt(coverage.TenSecond, k);
            if (tens && !moved && standFrom >= 0 && !ten.HasRecord && ten.BegunBytes > 0) {
                const int64_t modulus = int64_t(1) << (8 * ten.BegunBytes);
                strayTen[size_t(k)] = !stood(standFrom % modulus, ten.BegunCounter, modulus, standAllowance);
            }
            offWhy[size_t(k)] = bySkipped ? QStringLiteral("前後の記録の間の走行距離と燃料の変化は壊れた記録のものとし、")
                                : !moved ? QStringLiteral("前後の記録で") + why + QStringLiteral("が変わっていないため、")
                                : n > 1 && after <= count
                                    ? QStringLiteral("前後の記録の間の") + why + QStringLiteral("の変化は ") +
                                          lost.join(QStringLiteral("、")) + QStringLiteral(" の日のものとし、")
                                    : (n == 1 ? QStringLiteral("最初の記録までの走行は ") : QStringLiteral("運行終了までの走行は ")) +
                                          lost.join(QStringLiteral("、")) + QStringLiteral(" の日のものとし、");
        }
        anyOff = true;
    }
    for (int n = 1; n <= count; ++n) {
        const SamplePage& page = pages[size_t(n)];
        const int64_t pStart = WallSeconds(page.RecStart);
        const int64_t pEnd = WallSeconds(page.RecEnd);
        const QString day = page.RecStart.toString(QStringLiteral("yyyy/MM/dd"));
        const ChartCoverage::File& one = fileAt(coverage.OneSecond, n);
        const ChartCoverage::File& ten = tens ? fileAt(coverage.TenSecond, n) : none;
        const QString tenCut = ten.Name + QStringLiteral("が途中で切れています");

        const bool oneShort = cutOwn(one, oneSize, n);
        const bool tenShort = tens && !strayTen[size_t(n)] && cutOwn(ten, 16, n);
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
        if (part.Off[size_t(n)]) {
            // Both of a day's files are named: neither holds a record.
            notice = absent(one, day) + (tens ? QStringLiteral("。") + absent(ten, day) : QString()) +
                     QStringLiteral("。") + offWhy[size_t(n)] + day +
                     QStringLiteral(" は記録計が切られ車両が停止していたものとして登録します");
        } else if (!one.HasRecord && !oneShort) {
            notice = absent(one, day) + QStringLiteral("。") + nothing;
            end = pStart - 1;
        } else if (!cut.isEmpty()) {
            part.ShortFiles << cut;
            notice = cut.join(QStringLiteral("。")) + QStringLiteral("。");
            if (end < pStart)
                notice += nothing;
            else if (end < pEnd)
                notice += stamp(end) + QStringLiteral(" より後の ") + DurationText(pEnd - end) +
                          (n == count ? QStringLiteral("（運行終了まで）") : QStringLiteral("（日付が変わるまで）")) +
                          QStringLiteral("は記録がないものとして登録します");
        }
        if (tens && end >= pStart && !part.Off[size_t(n)]) {
            // The 10-second file ends before the one-second records: from there the distance
            // is taken from the speeds. Only the seconds the recorder was on count: switched off
            // after the file's last record and on again for a few seconds before the day ends,
            // it writes one-second records and no 10-second one.
            const bool partial = ten.Present && ten.Bytes > 0 && ten.Bytes < 16 && ten.EndsInsideRecord;
            QString distance;
            if (!ten.HasRecord) {
                distance = (partial ? tenCut : absent(ten, day)) + QStringLiteral("。") + day + QStringLiteral(" ");
            } else if (one.HasRecord && recordedAfter(n, ten.LastRecord, std::min(end, one.LastRecord)) > kSlack) {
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
        // A 10-second file cut within a minute of the one-second records' end loses no distance
        // the speeds do not give, but it ends inside a record: told all the same.
        if (tenShort && !part.ShortFiles.contains(tenCut)) {
            part.ShortFiles << tenCut;
            notice += (notice.isEmpty() ? QString() : QStringLiteral("。")) + tenCut + QStringLiteral("。");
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
    if (!anyOff)
        part.Off.clear();
    part.NothingSound = !anySound;
    return part;
}

namespace {
// The records of a chart file dated after the trip's end: how many, the first and last of their
// times, and the earliest record's bytes.
struct PastEndRecords {
    int64_t Count = 0;
    int64_t First = INT64_MAX;
    int64_t Last = INT64_MIN;
    QByteArray Earliest;
};

// Each chart file named for a day after the trip's last day (the header ends before the card's
// last records), with what it holds after the trip's end: `use(path, ten, records)`.
template <class Use>
void ForFilesPastEnd(const ReadRequest& request, Use use)
{
    const OperationDay& op = request.Ops[0];
    const int kind = request.DataKind;
    const int cap = kind == 0 ? 7 : 10;
    const int64_t end = WallSeconds(op.EndTime);
    for (int n = op.DayCount + 1; n <= cap; ++n) {
        for (const bool ten : {false, true}) {
            if (ten && kind != 1)
                continue;
            const QString number = kind == 0 ? QString::number(n) : QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
            const QString path =
                FindCardFile(request.Folder, (ten ? QStringLiteral("chart\\Data10_") : QStringLiteral("chart\\Data")) + number +
                                                 QStringLiteral(".dat"));
            const std::optional<QByteArray> data = path.isEmpty() ? std::nullopt : ReadWholeFile(path);
            if (!data)
                continue;
            const ChartLayout layout = ten ? TenSecondLayout() : OneSecondLayout(kind);
            const qsizetype offset = ChartRecordOffset(*data, layout, end + 1, INT64_MAX);
            const auto* raw = reinterpret_cast<const uint8_t*>(data->constData()) + offset;
            PastEndRecords past;
            for (qsizetype r = 0; r < (data->size() - offset) / layout.Size; ++r) {
                int64_t t = 0;
                if (!DecodeRecordSeconds(raw + r * layout.Size + layout.TimeAt, t) || t <= end)
                    continue;
                ++past.Count;
                if (t < past.First)
                    past.Earliest = QByteArray(reinterpret_cast<const char*>(raw + r * layout.Size), layout.Size);
                past.First = std::min(past.First, t);
                past.Last = std::max(past.Last, t);
            }
            if (past.Count > 0)
                use(path, ten, past);
        }
    }
}

// The earliest record past the trip's end where the trip's own pages hold none: in the files of
// the days after its last day. Whether the counters moved up to it tells what the trip's last
// days without records were, as it does on the trip's own pages.
void FindRecordPastEnd(const ReadRequest& request, ChartCoverage& coverage)
{
    const bool findOne = coverage.PastEndTime == INT64_MAX;
    const bool findTen = coverage.PastEndTenTime == INT64_MAX;
    if (!findOne && !findTen)
        return;
    const int kind = request.DataKind;
    ChartCoverage found;
    ForFilesPastEnd(request, [&](const QString&, bool ten, const PastEndRecords& past) {
        const auto* p = reinterpret_cast<const uint8_t*>(past.Earliest.constData());
        if (ten && findTen && past.First < found.PastEndTenTime) {
            found.PastEndTenTime = past.First;
            found.PastEndCounter = uint16_t(LeI16(p));
        } else if (!ten && findOne && past.First < found.PastEndTime) {
            found.PastEndTime = past.First;
            found.PastEndFuel = uint32_t(LeI32(p + (kind == 0 ? 8 : 4)));
            if (kind == 0)
                found.PastEndCounter = uint16_t(LeI16(p + 2));
        }
    });
    if (findOne && found.PastEndTime != INT64_MAX) {
        coverage.PastEndTime = found.PastEndTime;
        coverage.PastEndFuel = found.PastEndFuel;
        if (kind == 0)
            coverage.PastEndCounter = found.PastEndCounter;
    }
    if (findTen && found.PastEndTenTime != INT64_MAX) {
        coverage.PastEndTenTime = found.PastEndTenTime;
        coverage.PastEndCounter = found.PastEndCounter;
    }
}

// Chart files named for days after the trip's last day: what they hold after the trip's end is
// not the trip's. The header fixes the trip's span, from which its days, months and duplicates
// were judged already: the records are told, not registered.
void TellFilesPastEnd(ReadRequest& request)
{
    const auto stamp = [](int64_t t) { return FromWallSeconds(t).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")); };
    const QString end = stamp(WallSeconds(request.Ops[0].EndTime));
    ForFilesPastEnd(request, [&](const QString& path, bool, const PastEndRecords& past) {
        AddReaderNotice(request, QStringLiteral("ReadQuorbaData"),
                        QDir(request.Folder).relativeFilePath(path) + QStringLiteral("に運行終了日時 ") + end +
                            QStringLiteral(" より後の記録が%1件あります（%2 から %3 まで）。運行の記録として登録しません")
                                .arg(past.Count)
                                .arg(stamp(past.First), stamp(past.Last)));
    });
}
} // namespace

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
        FindRecordPastEnd(request, coverage);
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
                FindRecordPastEnd(request, coverage);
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
        if (!part.Ends.empty() || !part.Off.empty()) {
            // A card pulled out while being written is the only copy of its trip: what is sound
            // is registered, read again without the records after each cut, so that the
            // distance, the driving time and every other figure rest on the same seconds. Days
            // without records across which the counters stood are read again as the recorder off.
            request = unread;
            warnings.resize(warningCount);
            request.SoundEnds = part.Ends;
            request.OffPages = part.Off;
            if (!readCharts(nullptr))
                return false;
        }
        if (!endNotice.isEmpty())
            AddReaderNotice(request, QStringLiteral("ReadQuorbaData"), endNotice);
        for (const QString& notice : part.Notices)
            AddReaderNotice(request, QStringLiteral("ReadQuorbaData"), notice);
        TellFilesPastEnd(request);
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
