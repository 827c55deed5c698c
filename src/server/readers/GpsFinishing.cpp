/*
 * Turns a logger track into finished pages of speed and distance. ReadGpsLoggerData allocates one
 * page per day of each operation, ReadMtkData samples the track into them, DropFailedOperations
 * closes the holes that failed operations leave, and then CalcGpsWave and CalcGpsDayDistance run
 * for each remaining operation. That order matters: the distance is summed from the speeds the
 * wave step wrote back. Pages and events count from 1, with entry 0 a placeholder, and an
 * operation finds its pages through FirstPage and LastPage.
 */
#include "server/readers/GpsFinishing.h"

#include "core/Coordinates.h"
#include "core/ServerLog.h"
#include "platform/Cp932.h"
#include "platform/WaveLib.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

// One shared instance holding plain pointers: the lists belong to the caller and must outlive
// every use of them here.
GpsLoggerPlaces& Places()
{
    static GpsLoggerPlaces places;
    return places;
}

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
double Even(double v) { return std::nearbyint(v); }

int64_t Secs(const TrackPoint& p) { return TrackSeconds(p.Time); }

QString LogFolder()
{
    return QFileInfo(ServerLogFilePath()).absolutePath();
}

}

void SetGpsLoggerPlaces(const GpsLoggerPlaces& places) { Places() = places; }
const GpsLoggerPlaces& CurrentGpsLoggerPlaces() { return Places(); }

// A run of speeds above 0 must score 30 to stay: one second above 10, three above 5, or thirty
// slower ones. Two seconds at 6 and nine at 3 score 29 and are zeroed; a tenth second at 3 would
// keep the run.
void RemoveSpeedBlips(std::vector<double>& s)
{
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        if (!(s[i] > 0)) {
            ++i;
            continue;
        }
        const size_t start = i;
        int score = 0;
        while (i < n && s[i] > 0) {
            if (score < 30)
                score += s[i] > 10 ? 30 : (s[i] > 5 ? 10 : 1);
            ++i;
        }
        if (score < 30)
            std::fill(s.begin() + long(start), s.begin() + long(i), 0.0);
    }
}

// Replaces a second that is no lower or no higher than both neighbours by their mean. 40, 50, 41
// turns the 50 into 40.5. The product is 0 when one neighbour is equal, so edges are smoothed too:
// 30, 40, 40 gives 35, but 34, 40, 40 stays, its step of 6 being under 7. It works in place, so
// each second sees its left neighbour already flattened.
void FlattenSpeedPeaks(std::vector<double>& s, const std::vector<int16_t>& h)
{
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        if (h[i - 1] >= 3600 || h[i] >= 3600 || h[i + 1] >= 3600)
            continue;
        const double c = Even(s[i]), l = Even(s[i - 1]), r = Even(s[i + 1]);
        if ((c - l) * (c - r) >= 0 && (std::fabs(c - r) >= 1 || std::fabs(c - l) >= 7))
            s[i] = s[i - 1] + (s[i + 1] - s[i - 1]) / 2;
    }
}

// Draws a straight speed line from second i to the first second with a heading at or after i + 8.
// From 40 to 45 over ten seconds, the third second gets 40 + floor(1.5) = 41. Only i and i + 8 are
// tested, so seconds between them are overwritten even if they have headings. A gap that runs to
// the end of the trace has no far side and stays as it is.
void BridgeHeadingGaps(std::vector<double>& s, const std::vector<int16_t>& h)
{
    // Signed, so that fewer than nine seconds make count - 9 negative and skip the loop instead of
    // wrapping round.
    const long count = long(s.size());
    long i = 0;
    while (i <= count - 9) {
        if (!(s[size_t(i)] > 10 && h[size_t(i)] < 3600 && h[size_t(i + 8)] >= 3600)) {
            ++i;
            continue;
        }
        if (h[size_t(i + 8)] == 9999 || s[size_t(i + 8)] <= 10) {
            i += 9;
            continue;
        }
        long d = i + 8;
        while (d < count && h[size_t(d)] >= 3600)
            ++d;
        if (d < count) {
            for (long j = i + 1; j < d; ++j)
                s[size_t(j)] = std::clamp(
                    s[size_t(i)] + std::floor(double(j - i) * (s[size_t(d)] - s[size_t(i)]) / double(d - i)), 0.0, 255.0);
        }
        ++i;
    }
}

void CalcGpsWave(ReadRequest& request, const ServerConfig& config, int opIndex, SamplePages& pages)
{
    try {
        OperationDay& op = request.Ops[size_t(opIndex)];
        if (op.DayCount <= 0)
            return;
        size_t n = 0;
        for (int p = op.FirstPage; p <= op.LastPage; ++p)
            n += size_t(pages[size_t(p)].seconds());
        // An operation that begins at speed v gets v extra seconds in front, rising from 0 to v -
        // 1, so the trace starts from a standstill: a first speed of 3 is preceded by 0, 1, 2.
        // Heading 9999 marks them, which keeps them out of the heading replacement below.
        const int v = pages[size_t(op.FirstPage)].seconds() >= 1 ? pages[size_t(op.FirstPage)].Speed[1] : 0;
        const size_t count = n + size_t(v);
        std::vector<double> s(count), lat(count), lon(count);
        std::vector<int16_t> h(count);
        for (int k = 0; k < v; ++k) {
            s[size_t(k)] = k;
            h[size_t(k)] = 9999;
        }
        size_t g = size_t(v);
        for (int p = op.FirstPage; p <= op.LastPage; ++p) {
            const SamplePage& page = pages[size_t(p)];
            for (int j = 1; j <= page.seconds(); ++j, ++g) {
                s[g] = page.Speed[size_t(j)];
                h[g] = page.Direction[size_t(j)];
                lat[g] = page.Latitude[size_t(j)];
                lon[g] = page.Longitude[size_t(j)];
            }
        }
        RemoveSpeedBlips(s);
        FlattenSpeedPeaks(s, h);
        FlattenSpeedPeaks(s, h);
        BridgeHeadingGaps(s, h);

        // The wave calculation: its filtered speed replaces the seconds without a heading of
        // their own (interpolated gaps) and the dead zones of non-evaluation places.
        std::vector<double> w(count);
        // The wave calculation works on a copy because both traces are needed afterwards: s where
        // a second keeps its own speed, w where the filtered one takes over. w[0] stays 0.
        for (size_t k = 1; k < count; ++k)
            w[k] = s[k];
        double bands[5] = {0, 0, 0, 0, 0};
        const double limits[4] = {20, 40, 60, 80};
        // op.Distance is still the value from before CalcGpsDayDistance replaces it; dividing by
        // 10 turns its 0.1 km units into km. An empty trace skips the call and leaves all bands 0.
        const int32_t rc = count == 0 ? -1
            : CalcWaveExponentialEx20Gps(w.data(), double(op.Distance) / 10, op.WaveFactors.data(), bands,
                                         int32_t(count), limits, 5, h.data());
        op.Dist0 = bands[0];
        op.Dist20 = bands[1];
        op.Dist40 = bands[2];
        op.Dist60 = bands[3];
        op.Dist80 = bands[4];
        if (rc == 0) {
            const GpsSamplingSettings cut = ReadGpsSamplingSettings(config);
            for (size_t k = 0; k < count; ++k) {
                if (h[k] >= 3600 && h[k] != 9999)
                    s[k] = std::clamp(w[k], 0.0, 255.0);
                else if (cut.Motorcycle && (s[k] < cut.CutSpeedLow || s[k] > cut.CutSpeedHigh))
                    s[k] = std::clamp(w[k], 0.0, 255.0);
            }
            const PlaceList* nonEval = Places().NonEval;
            if (nonEval && nonEval->size() > 1) {
                for (size_t k = 0; k < count; ++k)
                    if (h[k] < 3600 && s[k] >= 21
                        && IsNearPlace(*nonEval, int32_t(Even(lat[k])), int32_t(Even(lon[k])), config.DeadZoneRadius))
                        s[k] = w[k];
            }
        }
        // Starting at v drops the lead-in seconds again. The pages must be walked in the same
        // order as when the trace was filled. Speeds are stored only here, so an exception further
        // up leaves the pages as sampled. The clamp keeps the conversion to 8 bits in range.
        g = size_t(v);
        for (int p = op.FirstPage; p <= op.LastPage; ++p) {
            SamplePage& page = pages[size_t(p)];
            for (int j = 1; j <= page.seconds(); ++j, ++g)
                page.Speed[size_t(j)] = uint8_t(std::clamp(Even(s[g]), 0.0, 255.0));
        }
    } catch (const std::exception&) {
        // Silent by design: the import goes on with the speeds as far as they got.
    }
}

// A second at v km/h drives v / 3600 km, which is v / 360 in units of 0.1 km: ten seconds at 36
// km/h add 1. The sum runs on across the operation's pages and does not restart with a new day.
void CalcGpsDayDistance(ReadRequest& request, int opIndex, SamplePages& pages)
{
    OperationDay& op = request.Ops[size_t(opIndex)];
    double sum = 0;
    for (int p = op.FirstPage; p <= op.LastPage && op.DayCount > 0; ++p) {
        SamplePage& page = pages[size_t(p)];
        for (int j = 1; j <= page.seconds(); ++j) {
            // Every stored second with a speed, those filled in between two fixes included: the
            // distance is that of the speeds the driving time and the bands count.
            if (page.Speed[size_t(j)] != 0)
                sum += double(page.Speed[size_t(j)]) / 360;
            // A 16-bit counter like the recorder's: it wraps, readers unwrap it.
            page.Distance[size_t(j)] = int16_t(uint16_t(int64_t(Even(sum)) & 0xFFFF));
        }
    }
    op.Distance = float(sum);
}

// Gives flagged points outside an operation to its start or end. The gap to a neighbouring
// operation is split at its midpoint when both lie on one day, otherwise at midnight. The track
// must not be empty, and lastAppended carries the index of the newest press event from call to
// call.
void AssignOuterButtonPresses(ReadRequest& request, int opIndex, Track& track, EventItems& events,
                              const GpsSamplingSettings& settings, int& lastAppended)
{
    try {
        const OperationDay& op = request.Ops[size_t(opIndex)];
        const int nOps = int(request.Ops.size());
        const int64_t start = WallSeconds(op.StartTime), end = WallSeconds(op.EndTime);
        auto midpoint = [](int64_t a, int64_t b) { return a + (b - a) / 2; };
        auto pass = [&](int from, int to, int64_t lower, int64_t upper, int64_t moved) {
            for (int i = std::max(from, 0); i <= to && i < int(track.size()); ++i) {
                TrackPoint& p = track[size_t(i)];
                const int64_t t = Secs(p);
                if (t < lower || t > upper || p.Heading < kTrackButtonFlag)
                    continue;
                // Clearing the flag stops the neighbouring operation from taking the same press
                // again, which matters at the midpoint because both ranges include it. It is
                // cleared even when no event follows.
                p.Heading = int16_t(p.Heading - kTrackButtonFlag);
                p.Time = DateValueOf(moved);
                if (events.size() <= 1 || p.Speed >= settings.OptLimitSpeed)
                    continue;
                // Without OptLimit a press must be more than 300 seconds and more than 100 metres
                // from the last one. Two presses moved to the same boundary are 0 seconds apart,
                // so only the first becomes an event.
                if (lastAppended > 0 && lastAppended < int(events.size()) && events[size_t(lastAppended)].EventNo == 51) {
                    const EventItem& l = events[size_t(lastAppended)];
                    const double metres = CalcDistance(l.Longitude, l.Latitude, p.Longitude, p.Latitude, true) * 1000;
                    if (!((settings.OptLimit || moved - WallSeconds(l.Date) > 300) && (settings.OptLimit || metres > 100)))
                        continue;
                }
                EventItem e;
                e.DayIndex = opIndex;
                e.Date = FromWallSeconds(moved);
                e.EventNo = 51;
                e.DriverID = request.Drivers[0].DriverID;
                e.Latitude = p.Latitude;
                e.Longitude = p.Longitude;
                if (settings.DeliveryPlaces && settings.DeliveryPlaces->size() > 1)
                    GetPlaceName(*settings.DeliveryPlaces, 0, p.Latitude, p.Longitude, settings.PlaceRadius,
                                 PlaceAddressLookup(), &e.PlaceID);
                events.push_back(e);
                lastAppended = int(events.size()) - 1;
            }
        };
        // Before the operation.
        {
            const int from = opIndex == 0 ? 0 : request.Ops[size_t(opIndex - 1)].LastPoint + 1;
            int64_t lower;
            if (opIndex == 0) {
                lower = Secs(track.front());
            } else {
                const int64_t prevEnd = WallSeconds(request.Ops[size_t(opIndex - 1)].EndTime);
                // With the previous end at 12:00 and this start at 13:00, presses from 12:30 on
                // belong here. If the previous operation ended on another day, the range begins at
                // midnight of the start day.
                lower = TrackDay(prevEnd) == TrackDay(start) ? midpoint(prevEnd, start) : TrackDay(start) * 86400;
            }
            pass(from, op.FirstPoint - 1, lower, start, start);
        }
        // After it.
        {
            const bool lastOp = opIndex == nOps - 1;
            const int to = lastOp ? int(track.size()) - 1 : request.Ops[size_t(opIndex + 1)].FirstPoint - 1;
            int64_t upper;
            if (lastOp) {
                upper = Secs(track.back());
            } else {
                const int64_t nextStart = WallSeconds(request.Ops[size_t(opIndex + 1)].StartTime);
                upper = TrackDay(end) == TrackDay(nextStart) ? midpoint(end, nextStart) : TrackDay(end) * 86400 + 86399;
            }
            pass(op.LastPoint + 1, to, end, upper, end);
        }
    } catch (const std::exception&) {
    }
}

// Appends, so the file gets one heading line per operation and the caller has to remove an old
// file first. If it cannot be opened, the log is skipped silently. A time of exactly midnight is
// written as the date alone.
void WriteGpsLog(const QString& path, const ReadRequest& request, int opIndex, const Track& track)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QString text = QStringLiteral("日時,速度,緯度(JGD2000),経度(JGD2000),緯度(WGS84),経度(WGS84)\r\n");
    const OperationDay& op = request.Ops[size_t(opIndex)];
    for (int i = op.FirstPoint; i <= op.LastPoint && i < int(track.size()); ++i) {
        const TrackPoint& p = track[size_t(i)];
        const QDateTime t = TrackTime(p.Time);
        QString when = t.toString(QStringLiteral("yyyy/MM/dd"));
        if (t.time() != QTime(0, 0))
            when += t.toString(QStringLiteral(" H:mm:ss"));
        text += when + QLatin1Char(',') + QStringLiteral(" %1 ,").arg(p.Speed) + FormatDmsText(p.Latitude)
            + QLatin1Char(',') + FormatDmsText(p.Longitude) + QLatin1Char(',')
            + QStringLiteral(" %1 ,").arg(p.Latitude) + QStringLiteral(" %1 ,").arg(p.Longitude) + QStringLiteral("\r\n");
    }
    f.write(ToCp932(text));
}

bool ReadMtkData(ReadRequest& request, const ServerConfig& config, SamplePages& pages, EventItems& events,
                 QString& message, int& noData)
{
    try {
        Track track;
        // Read again after the header step: what it refuses was logged then.
        if (!ReadMtkFile(request, config, track, message, nullptr, false))
            return false;
        const QString before = QDir(LogFolder()).filePath(QStringLiteral("GPSLogBefore.CSV"));
        const QString after = QDir(LogFolder()).filePath(QStringLiteral("GPSLogAfter.CSV"));
        if (config.DebugBeforeCsv)
            QFile::remove(before);
        if (config.DebugAfterCsv)
            QFile::remove(after);
        int succeeded = 0;
        for (int i = 0; i < int(request.Ops.size()); ++i) {
            if (config.DebugBeforeCsv)
                WriteGpsLog(before, request, i, track);
            if (SetMtkData(request, config, i, track, pages, events)) {
                ++succeeded;
                if (config.DebugAfterCsv)
                    WriteGpsLog(after, request, i, track);
            } else {
                // A DayCount of 0 is the mark by which DropFailedOperations recognises the
                // failure. One sampled operation is enough for the import to succeed.
                request.Ops[size_t(i)].DayCount = 0;
            }
        }
        if (succeeded > 0)
            return true;
        message = QStringLiteral("GPSデータに有効な捕捉データが存在しません。");
        noData = -1;
        return false;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadMtkData"), e);
    }
    if (message.isEmpty())
        message = QStringLiteral("GPSデータファイルに異常があります");
    return false;
}

namespace {
// An operation that could not be sampled leaves with its pages and events, so that no empty
// trip is registered and the "I" record names only the registered ones.
void DropFailedOperations(ReadRequest& request, SamplePages& pages, EventItems& events)
{
    // Maps old operation numbers to new ones, -1 for a dropped one. If the second of three
    // operations with 2, 1 and 3 pages fails, the third becomes index 1 and its pages 4 to 6
    // become 3 to 5; its events follow through this map.
    std::vector<int> newIndex(request.Ops.size(), -1);
    std::vector<OperationDay> ops;
    SamplePages kept(1);
    for (size_t i = 0; i < request.Ops.size(); ++i) {
        OperationDay op = request.Ops[i];
        if (op.DayCount <= 0)
            continue;
        const int first = int(kept.size());
        for (int p = op.FirstPage; p <= op.LastPage; ++p)
            kept.push_back(std::move(pages[size_t(p)]));
        op.FirstPage = first;
        op.LastPage = int(kept.size()) - 1;
        newIndex[i] = int(ops.size());
        ops.push_back(op);
    }
    EventItems keptEvents(1);
    for (size_t e = 1; e < events.size(); ++e) {
        const int d = events[e].DayIndex;
        if (d >= 0 && d < int(newIndex.size()) && newIndex[size_t(d)] >= 0) {
            keptEvents.push_back(events[e]);
            keptEvents.back().DayIndex = newIndex[size_t(d)];
        }
    }
    request.Ops = std::move(ops);
    pages = std::move(kept);
    events = std::move(keptEvents);
}
}

bool ReadGpsLoggerData(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                       EventItems& events, QString& message, int& noData)
{
    try {
        int b = 0;
        for (int i = 0; i < int(request.Ops.size()); ++i) {
            OperationDay& op = request.Ops[size_t(i)];
            // b counts the pages given out so far and the extra one is the placeholder. Day counts
            // of 2 and 1 give the first operation pages 1 to 2 and the second page 3.
            pages.resize(size_t(b + op.DayCount) + 1);
            op.FirstPage = b + 1;
            op.LastPage = b + op.DayCount;
            for (int p = 1; p <= op.DayCount; ++p) {
                if (!AllocateOpData(request, i, pages[size_t(b + p)], p)) {
                    message = QStringLiteral("運行データメモリ確保エラー");
                    return false;
                }
            }
            b = op.LastPage;
        }
        if (request.DataKind == 100 && ReadMtkData(request, config, pages, events, message, noData)) {
            // Must come before the loop, which relies on the new operation and page numbers.
            DropFailedOperations(request, pages, events);
            for (int i = 0; i < int(request.Ops.size()); ++i) {
                CalcGpsWave(request, config, i, pages);
                CalcGpsDayDistance(request, i, pages);
            }
            return true;
        }
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadGpsLoggerData"), e);
    }
    // Keeps a more specific message set earlier. Any DataKind other than 100 also ends up here.
    if (message.isEmpty())
        message = QStringLiteral("GPSデータファイルに異常があります");
    return false;
}
