// Sample-data step of card data: the route file (route1.dat), read into the day pages of the
// trip's one operation.
#include "server/readers/CardReaders.h"
#include "server/readers/ChannelTimeline.h"
#include "server/readers/ChartFiles.h"
#include "server/readers/ChartReaderSupport.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerConfig.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>

using namespace chartreader;

namespace {
// The page (day of the trip, from 1) that second t falls on.
int PageOfSecond(const OperationDay& op, int64_t t)
{
    return int(op.StartTime.date().daysTo(FromWallSeconds(t).date())) + 1;
}

// How far the chart's records move the vehicle over the seconds after `from` up to `to`, in
// 1/1000 minute of latitude (rounded up, with a margin for the positions' rounding); none where
// one of those seconds has no record.
std::optional<int64_t> ChartReach(const SamplePages& pages, const OperationDay& op, int64_t from, int64_t to)
{
    double meters = 0;
    for (int64_t t = from + 1; t <= to; ++t) {
        const int n = PageOfSecond(op, t);
        if (n < 1 || size_t(n) >= pages.size())
            return std::nullopt;
        const SamplePage& page = pages[size_t(n)];
        const int64_t i = t - WallSeconds(page.RecStart) + 1;
        if (i < 1 || i >= int64_t(page.Speed.size()) || !HasRecord(page, int(i)))
            return std::nullopt;
        meters += page.Speed[size_t(i)] / 3.6;
    }
    return int64_t(std::ceil(meters / 1.852)) + 2;
}

// Whether the bytes after the last whole record from `offset` are a record begun after it (the
// file was cut while it was written), judged by every byte there is, however few: a record was
// due (the chart goes on a pace or more past the last whole record's time, or the route goes on
// past the chart's end: its last whole record, up to the trip's end `tripEnd`, or the record
// begun as far as its bytes date it), and its latitude and longitude (as far as their bytes
// reach, from the lowest) lie within a minute of arc of the last whole record's, or within what
// the chart's records drove over the pace (`reach`), its heading is one a record holds and its
// time (as far as it reaches) is not before the last's. Other bytes are stray bytes, which the
// format ignores. Bytes without a whole record before them are taken as cut, as a recorder cut in
// its first record leaves.
bool RouteEndsInsideRecord(const QByteArray& bytes, qsizetype offset, int64_t chartEnd, int64_t tripEnd,
                           int64_t pace, const std::function<std::optional<int64_t>(int64_t, int64_t)>& reach)
{
    constexpr int64_t kStep = 1000;   // 1/1000 minute
    const qsizetype whole = (bytes.size() - offset) / 16;
    const qsizetype rest = (bytes.size() - offset) % 16;
    if (whole < 1)
        return rest > 0;
    if (rest == 0)
        return false;
    const auto* last = reinterpret_cast<const uint8_t*>(bytes.constData()) + offset + (whole - 1) * 16;
    const uint8_t* begun = last + 16;
    // Bytes after a last "record" without a time are stray bytes, more than a record's worth.
    int64_t lastTime = 0;
    if (!DecodeRecordSeconds(last + 10, lastTime))
        return false;
    // A route that goes on past the chart's last record outlived a chart that lost its end, and
    // is its own witness that records were still being written; so is a record begun whose
    // bytes reach its date and date it (the earliest second they allow) past the chart's end.
    // Past the trip's end the chart's records are known only as far as they go on from the
    // trip's (`chartEnd`): a route whose last record lies beyond both (a header's end that falls
    // short of the files) outlived nothing known, and witnesses nothing.
    const bool outlived = chartEnd < lastTime && lastTime <= tripEnd;
    const auto datedPastChart = [&] {
        if (rest < 13)
            return false;
        uint8_t time[6] = {};
        std::copy(begun + 10, begun + rest, time);
        int64_t earliest = 0;
        return DecodeRecordSeconds(time, earliest) && chartEnd < earliest;
    };
    if (chartEnd < lastTime + pace && !outlived && !datedPastChart())
        return false;
    // A degree of longitude is shorter than one of latitude by the latitude's cosine.
    const std::optional<int64_t> driven = reach(lastTime, lastTime + pace);
    const double cosine = std::max(std::cos(std::max(LeI32(last), 0) / 60000.0 * 3.14159265358979 / 180), 0.1);
    // The low bytes shown of a 4-byte position: within the limit of the last record's, where
    // they are enough to tell (a byte or two that wrap within the limit show nothing).
    const auto near = [&](int at, int64_t limit) {
        const int shown = int(std::clamp<qsizetype>(rest - at, 0, 4));
        if (shown == 0)
            return true;
        if (shown == 4) {
            const int64_t was = LeI32(last + at), now = LeI32(begun + at);
            return was >= 0 && now >= 0 && std::abs(now - was) <= limit;
        }
        const int64_t modulus = int64_t(1) << (8 * shown);
        if (modulus <= 2 * limit)
            return true;
        int64_t was = 0, now = 0;
        for (int k = shown - 1; k >= 0; --k) {
            was = was * 256 + last[at + k];
            now = now * 256 + begun[at + k];
        }
        const int64_t d = (now - was + modulus) % modulus;
        return std::min(d, modulus - d) <= limit;
    };
    const int64_t latLimit = driven ? std::min(*driven, kStep) : kStep;
    const int64_t lonLimit = driven ? std::min(int64_t(std::ceil(double(*driven) / cosine)), kStep) : kStep;
    if (!near(0, latLimit) || !near(4, lonLimit))
        return false;
    if (rest >= 10 && (LeI16(begun + 8) < 0 || LeI16(begun + 8) > 3600))
        return false;
    // The route goes on across midnight: as far as the time's bytes reach, not before the last.
    const int shown = int(std::clamp<qsizetype>(rest - 10, 0, 6));
    return !std::lexicographical_compare(begun + 10, begun + 10 + shown, last + 10, last + 10 + shown);
}
} // namespace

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
        // The chart's records skipped as out of order count too: the route was written beside them.
        const int64_t chartEnd =
            !checkCut ? 0
            : request.LastChartWritten.isValid()
                ? std::max(WallSeconds(request.LastChartRecord), WallSeconds(request.LastChartWritten))
                : WallSeconds(request.LastChartRecord);
        std::optional<int64_t> routeEnd;   // the last record with a valid time
        // One record every 10 seconds.
        constexpr int64_t kRoutePace = 10;
        int outOfOrder = 0;
        int64_t firstOutOfOrder = 0;
        // Stray bytes before the first record are skipped, as those after the last one are.
        const qsizetype offset =
            data ? ChartRecordOffset(*data, ChartLayout{16, 10}, WallSeconds(op.StartTime), WallSeconds(op.EndTime)) : 0;
        // A file that ends inside a record is cut however near the chart's end its last record is.
        const bool endsInside =
            checkCut && RouteEndsInsideRecord(*data, offset, chartEnd, WallSeconds(op.EndTime), kRoutePace,
                                              [&](int64_t from, int64_t to) { return ChartReach(pages, op, from, to); });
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
            // The route is written in time order: the records of the trip's pages off the file's
            // timeline are damaged, skipped and told, as the chart's are.
            std::vector<int64_t> times(size_t(records), kNoTime), judged;
            std::vector<qsizetype> at;
            for (qsizetype r = 0; r < records; ++r) {
                int64_t t = 0;
                if (!DecodeRecordSeconds(raw + r * 16 + 10, t))
                    continue;
                times[size_t(r)] = t;
                const int n = count >= 1 ? std::clamp(PageOfSecond(op, t), 1, count) : 0;
                int64_t t0 = 0;
                if (n >= 1 && IsRecordInPage(pages[size_t(n)], raw + r * 16 + 10, t0)) {
                    judged.push_back(t);
                    at.push_back(r);
                }
            }
            std::vector<uint8_t> offTimeline(size_t(records), 0);
            const ChannelJudgement judgement = JudgeChannel(judged, ChannelRules{kRoutePace, 0});
            for (size_t k = 0; k < at.size(); ++k)
                if (!judgement.Sound[k]) {
                    offTimeline[size_t(at[k])] = 1;
                    if (outOfOrder++ == 0)
                        firstOutOfOrder = judged[k];
                }
            for (qsizetype r = 0; r < records; ++r) {
                const uint8_t* p = raw + r * 16;
                const int64_t t = times[size_t(r)];
                if (t == kNoTime || offTimeline[size_t(r)])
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
                prev = t;
                prevPage = n;
                prevSlot = slot;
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
                const bool cut = checkCut && (*routeEnd < chartEnd - kRouteSlack || endsInside);
                if (!cut) {
                    const int reach = int((std::min(prev + kRouteHole, WallSeconds(pg.RecEnd)) - WallSeconds(pg.RecStart)) / 10) + 1;
                    putRange(prevPage, prevSlot, prevPage, std::min(reach, slotCount(prevPage)), request.LastLatitude,
                             request.LastLongitude, pg.Direction[size_t(prevSlot)]);
                }
            }
        }
        if (outOfOrder > 0)
            AddReaderNotice(request, QStringLiteral("ReadGpsData"),
                            QDir(request.Folder).relativeFilePath(path) +
                                QStringLiteral("に日時の順序が乱れた記録が%1件あります（最初は %2 と記された記録）。壊れた記録として登録しません")
                                    .arg(outOfOrder)
                                    .arg(FromWallSeconds(firstOutOfOrder).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))));
        if (status == 6) {
            for (int p = 1; p < int(pages.size()); ++p)
                putRange(p, 0, p, slotCount(p), config.DefaultLatitude, config.DefaultLongitude, 3600);
        }
        if (status != 0)
            AddAlldataWarn(config, warnings, status, 0, 0, NoDate(), -1, -1);
        if (checkCut && (!routeEnd || *routeEnd < chartEnd - kRouteSlack || endsInside)) {
            // Told cut only when the file ends inside a record: the chart going on says nothing
            // of the route's own file.
            QString text = QDir(request.Folder).relativeFilePath(path) +
                           (endsInside ? QStringLiteral("が途中で切れています。")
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
