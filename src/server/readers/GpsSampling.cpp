#include "server/readers/GpsSampling.h"

#include "server/readers/GpsFinishing.h"
#include "server/readers/GpsLoggerHeader.h"

#include "core/Coordinates.h"
#include "core/SettingsStore.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerConfig.h"
#include "shared/DaySeries.h"

#include <algorithm>
#include <cmath>

namespace {

QString Setting(const QString& section, const QString& key, const QString& defaultValue)
{
    return GetIniSetting(QStringLiteral("Vantelo"), section, key, defaultValue);
}

int32_t Number(const QString& section, const QString& key, int32_t defaultValue)
{
    try {
        return RoundToLong(LeadingNumber(Setting(section, key, QString::number(defaultValue))));
    } catch (const std::exception&) {
        return defaultValue;
    }
}

// A whole number or the default: a text that is not a number must not end the operation.
int32_t StrictNumber(const QString& section, const QString& key, int32_t defaultValue)
{
    bool ok = false;
    const double v = Setting(section, key, QString::number(defaultValue)).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 32767)
        return defaultValue;
    return RoundToLong(v);
}

int64_t Secs(const TrackPoint& p) { return TrackSeconds(p.Time); }

// Both sides of a gap faster than this (km/h): the vehicle was driving into it and out of it.
constexpr int kMovingKmh = 10;
// A gap covered from its positions drives no faster than this on average (km/h), and is no
// longer than this (seconds): beyond, what the vehicle did there is unknown.
constexpr double kCoverKmh = 150;
constexpr int64_t kCoverSeconds = 3600;
// How far (metres) a straight fill between two moving fixes may drive from what their positions
// lie apart: a fix's scatter.
constexpr double kStraightSlackMetres = 100;

// The speed of the k-th (from 0) of m seconds filled straight from s0 to s1.
int StraightSpeed(int s0, int s1, int64_t m, int64_t k)
{
    const float step = (s0 < 10 || s1 < 10) || m == 0 ? 0.0f : float(s1 - s0) / float(m);
    return std::clamp(s0 + int(std::floor(step * float(k + 1))), 0, 255);
}

// Metres a straight fill of m seconds from s0 to s1 drives, the second of the fix after it
// included.
double StraightMetres(int s0, int s1, int64_t m)
{
    double straight = s1;
    for (int64_t k = 0; k < m; ++k)
        straight += StraightSpeed(s0, s1, m, k);
    return straight / 3.6;
}

// How a gap of m missing seconds (m > 5) between speeds s0 and s1 is filled, judged by the
// distance between the positions on both sides of it: by the rule (linear, or the stop ramp
// where the vehicle may have stood there); where the rule would have it stand or drive
// otherwise than the positions show it did, driving on both sides, by the positions' distance
// spread evenly over the seconds; else unknown.
enum class GapFill { Rule, Positions, Unknown };

GapFill JudgeGap(int s0, int s1, int64_t m, bool linear, double metres, std::vector<uint8_t>& speeds)
{
    // A stop inside the gap only shortens the way: positions farther apart than the straight fill
    // of a short gap drives show the vehicle sped up there, however far its stop ramps (which
    // overlap in so short a gap) would reach.
    const bool fartherThanStraight = linear && metres - StraightMetres(s0, s1, m) > kStraightSlackMetres;
    if (!fartherThanStraight && MayHaveStood(s0, s1, m, metres))
        return GapFill::Rule;
    // The linear fill of a short gap between two moving fixes stands as the rule has it, unless
    // the positions show the vehicle drove farther or less far (it sped up or slowed down
    // inside the gap).
    if (linear && (s0 <= kMovingKmh || s1 <= kMovingKmh || std::fabs(StraightMetres(s0, s1, m) - metres) <= kStraightSlackMetres))
        return GapFill::Rule;
    // km/h seconds the missing seconds drive (the fix's own second drives its speed).
    const double total = metres * 3.6 - s1;
    if (s0 <= kMovingKmh || s1 <= kMovingKmh || m > kCoverSeconds || total / double(m) > kCoverKmh)
        return GapFill::Unknown;
    speeds.assign(static_cast<size_t>(m), 0);
    // A guess never sets a new maximum by rounding: no faster than the fixes around it unless
    // the positions need it.
    const double top = total / double(m) <= std::max(s0, s1) + 1 ? std::max(s0, s1) : 255.0;
    double done = 0;
    for (int64_t k = 0; k < m; ++k) {
        const double next = std::nearbyint(total * double(k + 1) / double(m));
        speeds[size_t(k)] = uint8_t(std::clamp(next - done, 0.0, top));
        done = next;
    }
    return GapFill::Positions;
}

int32_t PlaceOf(const PlaceList* places, int32_t radius, int32_t lat, int32_t lon)
{
    if (!places || places->size() <= 1)
        return 0;
    int32_t id = 0;
    GetPlaceName(*places, 0, lat, lon, radius, PlaceAddressLookup(), &id);
    return id;
}

struct Walk {
    ReadRequest& request;
    int opIndex;
    const OperationDay& op;
    Track& track;
    SamplePages& pages;
    EventItems& events;
    const GpsSamplingSettings& s;
    int lastAppended = 0;

    void Append(int code, int64_t seconds, int32_t lat, int32_t lon, bool withPlace)
    {
        EventItem e;
        e.DayIndex = opIndex;
        e.Date = FromWallSeconds(seconds);
        e.EventNo = code;
        e.DriverID = request.Drivers[0].DriverID;
        e.Latitude = lat;
        e.Longitude = lon;
        if (withPlace)
            e.PlaceID = PlaceOf(code >= 103 ? s.Places : s.DeliveryPlaces, s.PlaceRadius, lat, lon);
        events.push_back(e);
        lastAppended = int(events.size()) - 1;
    }
};

}

GpsSamplingSettings ReadGpsSamplingSettings(const ServerConfig& config)
{
    const QString login = QStringLiteral("Login");
    GpsSamplingSettings s;
    s.EngineOnOff = Number(login, QStringLiteral("EngineON_OFF_USE"), 0) != 0;
    if (s.EngineOnOff) {
        s.NoRecSpan = Number(login, QStringLiteral("NoRecSpan"), 600);
        s.NoRecSpeedLimit = Number(login, QStringLiteral("NoRecSpeedLimit"), 10);
        s.IdlingSpeedLimit = Number(login, QStringLiteral("IdlingSpeedLimit"), 3);
        s.IdlingSpan = Number(login, QStringLiteral("IdlingSpan"), 300);
        s.ForceNoRecSpan = Number(login, QStringLiteral("ForceNoRecSpan"), 3600);
    }
    s.Motorcycle = Number(QStringLiteral("10k"), QStringLiteral("10kSW"), 0) != 0;
    if (s.Motorcycle) {
        s.CutSpeedLow = StrictNumber(QStringLiteral("CutSpeed"), QStringLiteral("CutSpeedLow"), 0);
        s.CutSpeedHigh = StrictNumber(QStringLiteral("CutSpeed"), QStringLiteral("CutSpeedHigh"), 180);
    }
    s.OptLimit = Setting(login, QStringLiteral("OptLimit"), QStringLiteral("False")).trimmed()
                     .compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0
        || config.DebugOptionButton;
    s.OptLimitSpeed = StrictNumber(login, QStringLiteral("OptLimitSpeed"), -1);
    if (s.OptLimitSpeed == -1) {
        s.OptLimitSpeed = 3;
        SaveIniSetting(QStringLiteral("Vantelo"), login, QStringLiteral("OptLimitSpeed"), 3);
    }
    s.UseSatLimit = config.UseSatLimit;
    s.UseSatPercent = config.UseSatPercent;
    return s;
}

bool SampleGpsOperation(ReadRequest& request, int opIndex, Track& track, SamplePages& pages,
                        EventItems& events, const GpsSamplingSettings& s)
{
    const OperationDay& op = request.Ops[size_t(opIndex)];
    Walk w{request, opIndex, op, track, pages, events, s};
    const bool delivery = s.DeliveryPlaces != nullptr;
    const int64_t endSecs = WallSeconds(op.EndTime);

    int pageIndex = op.FirstPage;
    int cursor = 1;
    int64_t lastWritten = WallSeconds(pages[size_t(pageIndex)].RecStart);
    int previousSpeed = 0;
    int lastHeading = 0;
    int64_t accepted = 0;
    int lastFix = -1;   // the last fix written
    bool pagesFull = false;
    int stopPoint = op.LastPoint;   // where the walk stopped, for the closing engine-off
    int runStart = -1, runEnd = -1;
    bool runBroken = false;

    for (int j = op.FirstPoint; j <= op.LastPoint && !pagesFull; ++j) {
        TrackPoint& p = track[size_t(j)];
        if (s.Motorcycle) {
            if (p.Speed < s.CutSpeedLow)
                p.Speed = 0;
            else if (p.Speed > s.CutSpeedHigh)
                p.Speed = uint8_t(s.CutSpeedHigh);
        }
        const int64_t t = Secs(p);
        if (t < WallSeconds(pages[size_t(pageIndex)].RecStart))
            continue;
        if (t > endSecs) {
            stopPoint = j;
            break;
        }
        // A fix with the time of the last written one would push every later sample a second late.
        if (t < lastWritten || (accepted > 0 && t == lastWritten))
            continue;

        if (p.Heading >= kTrackButtonFlag) {
            p.Heading = int16_t(p.Heading - kTrackButtonFlag);
            if (events.size() > 1 && p.Speed < s.OptLimitSpeed) {
                bool repeat = false;
                if (w.lastAppended > 0 && events[size_t(w.lastAppended)].EventNo == 51 && !s.OptLimit) {
                    const EventItem& last = events[size_t(w.lastAppended)];
                    const double metres = CalcDistance(last.Longitude, last.Latitude, p.Longitude, p.Latitude, true) * 1000;
                    repeat = t - WallSeconds(last.Date) <= 300 || metres <= 100;
                }
                if (!repeat)
                    w.Append(51, t, p.Latitude, p.Longitude, delivery);
            }
        }
        // A fix without a bearing is no fix, unless it stands: a logger has no bearing to give
        // while the vehicle does not move, and its standing is as sound as any speed. One the
        // reader marked without a fix (no satellites, or damaged) is none.
        if ((p.Heading >= 3600 && p.Speed != 0) || p.Heading == kTrackNoFix || p.Speed > 180)
            continue;
        const bool bearing = p.Heading < 3600;
        if (s.UseSatLimit > 0 && p.SatellitesUsed < s.UseSatLimit)
            continue;
        // No satellites in view fails the share test rather than dividing by zero.
        if (s.UseSatPercent > 0
            && (p.SatellitesSeen == 0 || int(p.SatellitesUsed) * 100 / int(p.SatellitesSeen) < s.UseSatPercent))
            continue;

        if (accepted == 0) {
            request.LastSpeed = p.Speed;
            request.LastLatitude = p.Latitude;
            request.LastLongitude = p.Longitude;
            previousSpeed = p.Speed;
            w.Append(1, WallSeconds(op.StartTime), p.Latitude, p.Longitude, delivery);
            if (s.EngineOnOff)
                w.Append(103, std::min(t, endSecs), p.Latitude, p.Longitude, true);
        }
        const int64_t m = std::max<int64_t>(t - lastWritten - 1, 0);
        if (m > 360 && j < op.LastPoint) {
            const TrackPoint& next = track[size_t(j + 1)];
            if (Secs(next) == t + 1 && std::abs(int(next.Speed) - int(p.Speed)) > 20)
                continue;
        }
        const int rawSpeed = p.Speed;
        bool jumped = false;
        if (m == 0) {
            if (p.Distance >= 50) {
                p.Speed = uint8_t(request.LastSpeed);
                jumped = true;
            } else {
                const int a = p.Speed - previousSpeed;
                const int b = p.Speed - request.LastSpeed;
                if (a >= -20 && a < 15 && (b >= 15 || b <= -19))
                    p.Speed = uint8_t(std::clamp(p.Speed - previousSpeed + request.LastSpeed, 0, 255));
            }
        }
        if (s.EngineOnOff) {
            const int64_t g = j == op.FirstPoint ? -1 : t - Secs(track[size_t(j - 1)]) - 1;
            const bool pause = g >= s.NoRecSpan
                && ((p.Speed <= s.NoRecSpeedLimit && request.LastSpeed <= s.NoRecSpeedLimit) || g >= s.ForceNoRecSpan);
            const bool slow = p.Speed <= s.IdlingSpeedLimit;
            if (slow) {
                if (g == 0) {
                    if (runStart < 0) {
                        runStart = j;
                        runBroken = false;
                    }
                    if (!runBroken)
                        runEnd = j;
                } else if (runStart >= 0) {
                    runBroken = true;
                }
            }
            if (!(slow && !pause && !runBroken) && runStart >= 0) {
                const TrackPoint& a = track[size_t(runStart)];
                const TrackPoint& b = track[size_t(runEnd)];
                if (Secs(b) - Secs(a) >= s.IdlingSpan) {
                    w.Append(105, std::min(Secs(a), endSecs), a.Latitude, a.Longitude, true);
                    w.Append(106, std::min(Secs(b), endSecs), b.Latitude, b.Longitude, true);
                }
                runStart = runEnd = -1;
                runBroken = false;
            }
            if (pause) {
                const TrackPoint& before = track[size_t(j - 1)];
                w.Append(104, std::min(Secs(before), endSecs), before.Latitude, before.Longitude, true);
                w.Append(103, std::min(t, endSecs), p.Latitude, p.Longitude, true);
            }
        }

        ++accepted;
        // A gap the vehicle drove through counts as the fixes it lacks, as it did when the trip
        // was found: a trip whose movement it holds up is no shorter for the fixes missing.
        if (lastFix >= 0)
            accepted += DrivenGapSeconds(track[size_t(lastFix)], p);
        const int s0 = request.LastSpeed;
        const int s1 = p.Speed;
        const bool linear = m > 5 && m <= 360 && s0 + s1 >= m;
        // A gap the stop ramp would fill whose positions show the vehicle drove on: covered
        // from them, or unknown and told.
        std::vector<uint8_t> moved;
        const double apart = m > 5 ? CalcDistance(request.LastLongitude, request.LastLatitude, p.Longitude, p.Latitude, true) * 1000 : 0;
        const GapFill fill = m > 5 ? JudgeGap(s0, s1, m, linear, apart, moved) : GapFill::Rule;
        const bool unknown = fill == GapFill::Unknown;
        // A straight fill between two moving fixes that lie as far apart as it drives.
        const bool drivenThrough = linear && s0 > kMovingKmh && s1 > kMovingKmh
            && std::fabs(StraightMetres(s0, s1, m) - apart) <= kStraightSlackMetres;
        if (unknown)
            AddReaderNotice(request, QStringLiteral("SetMtkData"),
                            QStringLiteral("GPSデータの%1～%2の%3秒は記録がなく、前後の位置と速度が合わないため不明とします")
                                .arg(FromWallSeconds(lastWritten).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")),
                                     FromWallSeconds(t).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")))
                                .arg(m));
        for (int64_t k = 0; k <= m; ++k) {
            if (cursor > pages[size_t(pageIndex)].seconds()) {
                ++pageIndex;
                cursor = 1;
                if (pageIndex > op.LastPage) {
                    pagesFull = true;
                    stopPoint = j;
                    break;
                }
            }
            SamplePage& page = pages[size_t(pageIndex)];
            int speed;
            if (k == m) {
                speed = s1;
                request.LastSpeed = s1;
            } else if (m <= 5) {
                speed = s0 + (s1 - s0) / int(m + 1);
            } else if (!moved.empty()) {
                speed = moved[size_t(k)];
            } else if (unknown) {
                speed = 0;
            } else if (linear) {
                speed = StraightSpeed(s0, s1, m, k);
            } else if (k < s0) {
                speed = s0 - int(k + 1);
            } else if (k >= m - s1) {
                speed = s1 - int(m - k);
            } else {
                speed = 0;
            }
            page.Speed[size_t(cursor)] = uint8_t(speed);
            // The logger's samples are filled in between by rule: every second up to the last
            // sample is one of the trip's samples.
            page.Coverage[size_t(cursor)] = k < m && unknown ? cover::Unknown : cover::Recorded;
            if (k < m && unknown) {
                // A hole in the speeds, as a card's: neither driving nor standing.
                if (page.Holes.size() != page.Coverage.size())
                    page.Holes.assign(page.Coverage.size(), 0);
                page.Holes[size_t(cursor)] |= hole::Speed;
            }
            if (k < m && m > 5) {
                page.Latitude[size_t(cursor)] = request.LastLatitude;
                page.Longitude[size_t(cursor)] = request.LastLongitude;
                // Seconds covered from the positions are the fill's own, as the ramp's are, and
                // so are those of a straight fill the vehicle drove through: the speed
                // clean-up's wave must not redraw them (it would take back their distance).
                page.Direction[size_t(cursor)] = int16_t(linear && moved.empty() && !drivenThrough ? 3600 : 9999);
            } else {
                page.Latitude[size_t(cursor)] = p.Latitude;
                page.Longitude[size_t(cursor)] = p.Longitude;
                page.Direction[size_t(cursor)] = bearing ? p.Heading : int16_t(lastHeading);
            }
            ++cursor;
        }
        if (pagesFull)
            break;
        previousSpeed = jumped ? p.Speed : rawSpeed;
        request.LastLatitude = p.Latitude;
        request.LastLongitude = p.Longitude;
        if (bearing)
            lastHeading = p.Heading;
        lastWritten = t;
        lastFix = j;
    }

    if (!pagesFull) {
        if (accepted <= 180)
            return false;
        // The seconds after the last fix taken, up to the operation's end: the logger was
        // logging (the trip ends at a fix of its own), the vehicle stood there. Known standing
        // seconds, like the filled ones above.
        for (int pi = pageIndex; pi <= op.LastPage; ++pi) {
            SamplePage& page = pages[size_t(pi)];
            for (int c = pi == pageIndex ? cursor : 1; c <= page.seconds(); ++c) {
                page.Coverage[size_t(c)] = cover::Recorded;
                page.Latitude[size_t(c)] = request.LastLatitude;
                page.Longitude[size_t(c)] = request.LastLongitude;
                page.Direction[size_t(c)] = int16_t(lastHeading);
            }
        }
    }
    if (s.OuterEvents)
        AssignOuterButtonPresses(request, opIndex, track, events, s, w.lastAppended);
    if (s.EngineOnOff) {
        const int64_t at = std::min(endSecs, Secs(track[size_t(std::min(stopPoint, int(track.size()) - 1))]));
        w.Append(104, at, request.LastLatitude, request.LastLongitude, true);
    }
    w.Append(3, endSecs, request.LastLatitude, request.LastLongitude, delivery);
    return true;
}

bool SetMtkData(ReadRequest& request, const ServerConfig& config, int opIndex, Track& track,
                SamplePages& pages, EventItems& events)
{
    try {
        const GpsCorrectionSettings corrections = ReadGpsCorrectionSettings();
        GpsSamplingSettings sampling = ReadGpsSamplingSettings(config);
        const GpsLoggerPlaces& places = CurrentGpsLoggerPlaces();
        sampling.DeliveryPlaces = config.DeliveryResultsMode ? places.Delivery : nullptr;
        sampling.Places = places.All;
        sampling.OuterEvents = config.OuterEventEnabled;
        const OperationDay& op = request.Ops[size_t(opIndex)];
        // A trip the header step dated on past a clock set back: its fixes, and those after it
        // on the same clock, move with it (a later trip's own dating puts them right again).
        const int64_t shift = WallSeconds(op.StartTime) - Secs(track[size_t(op.FirstPoint)]);
        if (shift != 0)
            for (size_t i = size_t(op.FirstPoint); i < track.size(); ++i)
                track[i].Time = DateValueOf(Secs(track[i]) + shift);
        CorrectTrack(track, op.FirstPoint, op.LastPoint, corrections);
        return SampleGpsOperation(request, opIndex, track, pages, events, sampling);
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("SetMtkData"), e);
    }
    return false;
}
