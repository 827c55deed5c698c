#include "server/readers/GpsLoggerHeader.h"

#include "core/SettingsStore.h"
#include "server/readers/ChannelTimeline.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerConfig.h"

#include "core/Coordinates.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace {

constexpr double kUnixEpochDate = 25569;
constexpr int64_t kRollOverDays = 7168;
constexpr int64_t kRollOverSeconds = kRollOverDays * 86400;
constexpr int64_t kJapanOffset = 9 * 3600;
// A logger counts UTC seconds from 1970 in 32 bits: a decoded time (Japan time) outside that
// counter's range cannot come from a logger and is refused before any arithmetic.
constexpr double kEarliestLoggerSeconds = double(kJapanOffset);
constexpr double kLatestLoggerSeconds = double(0xFFFFFFFFLL + kJapanOffset);
// TrackSeconds saturates here (about 30 million years), so sums, differences and day numbers of
// its results never overflow.
constexpr double kSecondsLimit = 1e15;
// Refused records named one by one in the log; the rest are counted in one line.
constexpr int kLoggedRefusals = 10;
// A logger writes a fix a second.
constexpr int64_t kFixPaceSeconds = 1;
// A log of this many fixes can be a trip of its own (180 or fewer fall away): a step back where
// one timeline would lose as many on each side is a reset clock or a wrapped log, and splits.
constexpr size_t kTripFixes = 181;
// Faster than any vehicle drives from one fix to the next (km/h): a position that far from both
// neighbours, which lie within it of each other, is damage.
constexpr double kReachKmh = 300;
// Seconds between a fix and a neighbour that judges its position or speed; farther ones prove
// nothing about it on their own.
constexpr int64_t kJudgeSeconds = 10;
// A logger's speed and the speed its positions drove over the seconds around it differ by
// position noise and rounding only: by more than this (km/h, or half the positions' speed when
// that is more) the speed field is damaged.
constexpr double kSpeedSlackKmh = 40;
// A fix's scatter (metres): how far the positions on both sides of a gap may lie apart beyond
// what its stop ramp drives for the vehicle to have stood there, or off what a steady drive
// between them drives.
constexpr double kStandingScatterMetres = 100;
// A fix's speed no farther than this (km/h) from the steady change between the speeds of the
// fixes on both sides of it: the vehicle drove on steadily past it.
constexpr double kSteadyKmh = 10;
// A fix faster than this (km/h) is one of a trip's moving fixes.
constexpr int kFastKmh = 10;
// Gaps the sampling fills straight between the speeds on both sides: up to this many seconds,
// and up to the longer one when the two speeds add up to the gap's seconds or more.
constexpr int64_t kShortGapSeconds = 5;
constexpr int64_t kStraightGapSeconds = 360;

std::function<QDate()>& TodaySource()
{
    static std::function<QDate()> today;
    return today;
}

QDate Today()
{
    if (TodaySource())
        return TodaySource()();
    return CurrentWallTime().date();
}

int64_t SecondsOf(const TrackPoint& p) { return TrackSeconds(p.Time); }
int64_t DayOf(const TrackPoint& p) { return TrackDay(SecondsOf(p)); }

// A setting read as a number; a text that is not one gives the default.
double NumberSetting(const QString& key, double defaultValue)
{
    bool ok = false;
    const double v = GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("FlashData"), key,
                                   QString::number(defaultValue)).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : defaultValue;
}

}

int64_t TrackSeconds(double dateValue)
{
    const double seconds = (dateValue - kUnixEpochDate) * 86400.0;
    if (std::isnan(seconds))
        return 0;
    return int64_t(std::llround(std::clamp(seconds, -kSecondsLimit, kSecondsLimit)));
}

bool IsLoggerTime(double dateValue)
{
    const double seconds = (dateValue - kUnixEpochDate) * 86400.0;
    return std::isfinite(seconds) && seconds >= kEarliestLoggerSeconds - 0.5 && seconds <= kLatestLoggerSeconds + 0.5;
}

double RollOverTrackTime(double dateValue, QDate today)
{
    // A logger that counts weeks in ten bits dates its fixes 1024 weeks off, either way: a time
    // in 2030 or later moves back, one 7168 or more days before today forward, by as many
    // whole periods as it takes (worked out at once: a damaged date could need billions).
    static const int64_t year2030 = WallSeconds(WallTime(2030, 1, 1));
    if (std::isnan(dateValue))   // no time at all: nothing to move
        return dateValue;
    const int64_t seconds = TrackSeconds(dateValue);
    if (seconds >= year2030)
        dateValue -= double(((seconds - year2030) / kRollOverSeconds + 1) * kRollOverDays);
    const int64_t age = QDate(1899, 12, 30).daysTo(today) - int64_t(std::floor(std::clamp(dateValue, -1e15, 1e15)));
    if (age >= kRollOverDays)
        dateValue += double(age / kRollOverDays * kRollOverDays);
    return dateValue;
}

QDateTime TrackTime(double dateValue)
{
    return FromWallSeconds(TrackSeconds(dateValue));
}

double DateValueOf(int64_t wallSeconds)
{
    return kUnixEpochDate + double(wallSeconds) / 86400.0;
}

void SetTrackToday(std::function<QDate()> today)
{
    TodaySource() = std::move(today);
}

namespace {

bool SameFix(const TrackPoint& a, const TrackPoint& b)
{
    return a.Time == b.Time && a.Latitude == b.Latitude && a.Longitude == b.Longitude && a.Speed == b.Speed
        && a.Heading == b.Heading && a.Distance == b.Distance && a.SatellitesSeen == b.SatellitesSeen
        && a.SatellitesUsed == b.SatellitesUsed;
}

bool SameButTime(const TrackPoint& a, const TrackPoint& b)
{
    return a.Latitude == b.Latitude && a.Longitude == b.Longitude && a.Speed == b.Speed && a.Heading == b.Heading
        && a.Distance == b.Distance && a.SatellitesSeen == b.SatellitesSeen && a.SatellitesUsed == b.SatellitesUsed;
}

uint64_t PlaceKey(const TrackPoint& p)
{
    return (uint64_t(uint32_t(p.Latitude)) << 32 | uint32_t(p.Longitude)) ^ (uint64_t(p.Speed) << 17) ^ uint64_t(uint16_t(p.Heading));
}

// Leaves out every fix logged again after the fixes it repeats byte for byte (a block of the
// log written twice, of any length): a clock set back writes new positions, never the same
// fixes, so a copy never splits the log and costs nothing but itself. Fixes the copy holds
// where the original has none (the original lost them after it was copied) go back into the
// original's gap: they are the original's own, and left where they lie they would read as a
// second log dated over the first (or hold the timeline against the original's fixes after the
// gap); a fix among them whose time was damaged costs only itself. Inside a copy, a moving fix
// that repeats an earlier one in everything but its time is the copy's fix with its time
// damaged (a vehicle driving on is never twice at one spot with the same speed and bearing): it
// holds nothing new.
void DropCopies(Track& track, OutOfOrderFixes& out)
{
    Track kept;
    kept.reserve(track.size());
    std::unordered_multimap<int64_t, size_t> bySecond;
    // The moving fixes that repeat an earlier one in all but its time, worked out (sorting by
    // place, a few times faster than a table on a long log) when a copy first asks.
    std::vector<uint8_t> seenBefore;
    const auto repeatsAPlace = [&](size_t j) {
        if (seenBefore.empty()) {
            seenBefore.assign(track.size(), 0);
            std::vector<std::pair<uint64_t, size_t>> places;
            for (size_t i = 0; i < track.size(); ++i)
                if (track[i].Speed > kFastKmh)
                    places.emplace_back(PlaceKey(track[i]), i);
            std::sort(places.begin(), places.end());
            for (size_t a = 0; a < places.size();) {
                size_t b = a + 1;
                while (b < places.size() && places[b].first == places[a].first)
                    ++b;
                for (size_t k = a + 1; k < b; ++k)
                    for (size_t e = a; e < k && !seenBefore[places[k].second]; ++e)
                        seenBefore[places[k].second] = SameButTime(track[places[k].second], track[places[e].second]);
                a = b;
            }
        }
        return seenBefore[j] != 0;
    };
    // The fixes put back, each before the kept fix of its position.
    std::vector<std::pair<size_t, TrackPoint>> putBack;
    std::unordered_map<int64_t, size_t> putBackBySecond;
    // How many fixes from `track[j]` on repeat kept fixes byte for byte (the longest such run),
    // and in `at` the kept fix that run starts at.
    const auto repeated = [&](size_t j, size_t& at) {
        size_t copied = 0;
        const auto [from, to] = bySecond.equal_range(SecondsOf(track[j]));
        for (auto it = from; it != to; ++it) {
            size_t m = 0;
            while (j + m < track.size() && it->second + m < kept.size() && SameFix(track[j + m], kept[it->second + m]))
                ++m;
            if (m > copied) {
                copied = m;
                at = it->second;
            }
        }
        return copied;
    };
    // A copy is dated no later than the latest fix before it (one fix of the copy that differs
    // from its original does not end the copy).
    int64_t latest = INT64_MIN;
    // Fixes from `noGapBefore` on were looked at as the start of a stretch of a copy that fills
    // a gap and are not one.
    size_t noGapBefore = 0;
    // The fix before this one was a copy's.
    bool inCopy = false;
    // A stretch of a copy that fills the original's gap, up to `fillEnd`: its fixes in time order
    // later than `fillAfter` go back before kept fix `fillAt`.
    size_t fillEnd = 0, fillAt = 0;
    int64_t fillAfter = 0;
    for (size_t j = 0; j < track.size();) {
        const int64_t t = SecondsOf(track[j]);
        size_t copied = 0, at = 0;
        if (t <= latest)
            copied = repeated(j, at);
        if (copied == 0 && t <= latest) {
            const auto again = putBackBySecond.find(t);
            if (again != putBackBySecond.end() && SameFix(track[j], putBack[again->second].second))
                copied = 1;
        }
        if (copied > 0) {
            if (out.Copies == 0)
                out.CopiesFrom = t;
            out.Copies += int(copied);
            j += copied;
            inCopy = true;
            continue;
        }
        if (t <= latest && j >= noGapBefore) {
            // The fixes from here that repeat nothing, up to the first that does: when that one
            // goes on repeating the original and most of them fit into the original's gap just
            // before what it repeats, in time order, those are the copy's fixes of that gap. The
            // others, dated before the gap or against the order (their times damaged), are
            // judged as any fix.
            size_t e = j + 1;
            while (e < track.size() && SecondsOf(track[e]) <= latest && repeated(e, at) == 0)
                ++e;
            noGapBefore = e;
            if (e < track.size() && repeated(e, at) > 0) {
                // The copy's fixes of the seconds right after the gap may be among them, damaged:
                // the gap then lies before the kept fixes a second apart that end at `at`.
                size_t gap = at;
                while (gap > 0 && at - gap < e - j && SecondsOf(kept[gap - 1]) == SecondsOf(kept[gap]) - 1)
                    --gap;
                const int64_t after = gap == 0 ? INT64_MIN : SecondsOf(kept[gap - 1]);
                size_t fitting = 0;
                int64_t top = after;
                for (size_t k = j; k < e; ++k)
                    if (SecondsOf(track[k]) > top && SecondsOf(track[k]) < SecondsOf(kept[gap])) {
                        top = SecondsOf(track[k]);
                        ++fitting;
                    }
                if (2 * fitting > e - j) {
                    fillEnd = e;
                    fillAt = gap;
                    fillAfter = after;
                }
            }
        }
        if (j < fillEnd && t > fillAfter && t < SecondsOf(kept[fillAt])) {
            putBackBySecond.emplace(t, putBack.size());
            putBack.emplace_back(fillAt, track[j]);
            fillAfter = t;
            inCopy = true;
            ++j;
            continue;
        }
        // (Only right after the copy's other fixes: elsewhere a run repeated in all but its
        // times proves no copy. And only where the fixes around it move: a logger that repeats
        // its last position while moving writes the same fix many times over.)
        const bool moved = j > 0 && (track[j].Latitude != track[j - 1].Latitude || track[j].Longitude != track[j - 1].Longitude);
        if (inCopy && moved && track[j].Speed > kFastKmh && repeatsAPlace(j)) {
            if (out.Copies == 0)
                out.CopiesFrom = t;
            ++out.Copies;
            ++j;
            continue;
        }
        inCopy = false;
        bySecond.emplace(t, kept.size());
        kept.push_back(track[j]);
        latest = std::max(latest, t);
        ++j;
    }
    if (out.Copies == 0 && putBack.empty())
        return;
    if (!putBack.empty()) {
        // In the order of the kept fixes they go before, each gap's own in file order.
        std::stable_sort(putBack.begin(), putBack.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        Track whole;
        whole.reserve(kept.size() + putBack.size());
        size_t k = 0;
        for (size_t i = 0; i < kept.size(); ++i) {
            for (; k < putBack.size() && putBack[k].first == i; ++k)
                whole.push_back(putBack[k].second);
            whole.push_back(kept[i]);
        }
        kept = std::move(whole);
    }
    track = std::move(kept);
}

double Kmh(const TrackPoint& a, const TrackPoint& b)
{
    const int64_t dt = SecondsOf(b) - SecondsOf(a);
    return CalcDistance(a.Longitude, a.Latitude, b.Longitude, b.Latitude, true) * 3600.0 / double(std::max<int64_t>(dt, 1));
}

bool NoFix(const TrackPoint& p) { return p.SatellitesUsed == 0; }

void MarkWithoutFix(TrackPoint& p)
{
    p.Speed = 0;
    p.Heading = int16_t(p.Heading >= kTrackButtonFlag ? kTrackButtonFlag + kTrackNoFix : kTrackNoFix);
}

} // namespace

void MarkImplausibleFixes(Track& track, OutOfOrderFixes& judged)
{
    const size_t n = track.size();
    std::vector<uint8_t> bad(n, 0);
    // The fixes that are evidence of where the vehicle was, in order.
    std::vector<size_t> fixes;
    for (size_t i = 0; i < n; ++i)
        if (!NoFix(track[i]))
            fixes.push_back(i);
    const auto near = [&](size_t a, size_t b) {
        const int64_t dt = SecondsOf(track[b]) - SecondsOf(track[a]);
        return dt >= 1 && dt <= kJudgeSeconds;
    };
    // Positions: from the last sound fix, a jump no vehicle makes opens a run of damaged fixes
    // that ends where a fix within reach of that sound one comes back, the jump back from the
    // run being out of reach too. A log's first fixes are judged by the two after them.
    size_t sound = SIZE_MAX;
    for (size_t k = 0; k < fixes.size(); ++k) {
        const size_t i = fixes[k];
        if (sound == SIZE_MAX) {
            if (k + 2 < fixes.size() && near(i, fixes[k + 1]) && near(fixes[k + 1], fixes[k + 2])
                && Kmh(track[i], track[fixes[k + 1]]) > kReachKmh && Kmh(track[fixes[k + 1]], track[fixes[k + 2]]) <= kReachKmh
                && Kmh(track[i], track[fixes[k + 2]]) > kReachKmh) {
                bad[i] = 1;
                continue;
            }
            sound = i;
            continue;
        }
        if (!near(sound, i) || Kmh(track[sound], track[i]) <= kReachKmh) {
            sound = i;
            continue;
        }
        size_t back = SIZE_MAX;
        for (size_t e = k + 1; e < fixes.size() && near(sound, fixes[e]); ++e)
            if (Kmh(track[sound], track[fixes[e]]) <= kReachKmh) {
                back = e;
                break;
            }
        if (back == SIZE_MAX) {
            // Nothing within reach comes back: the vehicle is elsewhere now (a new log, a gap).
            sound = i;
            continue;
        }
        if (!(Kmh(track[fixes[back - 1]], track[fixes[back]]) > kReachKmh)) {
            sound = i;
            continue;
        }
        for (size_t e = k; e < back; ++e)
            bad[fixes[e]] = 1;
        sound = fixes[back];
        k = back;
    }
    // Speeds: against what the sound positions up to two seconds on each side drove.
    std::vector<size_t> good;
    for (size_t i : fixes)
        if (!bad[i])
            good.push_back(i);
    // A log's first and last fixes by the side they have.
    constexpr int64_t around = 2;
    for (size_t k = 0; k < good.size(); ++k) {
        const int64_t t = SecondsOf(track[good[k]]);
        size_t lo = k, hi = k;
        while (lo > 0 && t - SecondsOf(track[good[lo - 1]]) <= around && SecondsOf(track[good[lo - 1]]) < SecondsOf(track[good[lo]]))
            --lo;
        while (hi + 1 < good.size() && SecondsOf(track[good[hi + 1]]) - t <= around
               && SecondsOf(track[good[hi + 1]]) > SecondsOf(track[good[hi]]))
            ++hi;
        if (lo == hi)
            continue;
        const double driven = Kmh(track[good[lo]], track[good[hi]]);
        if (std::fabs(double(track[good[k]].Speed) - driven) > std::max(kSpeedSlackKmh, driven / 2))
            bad[good[k]] = 1;
    }
    // Times: between two moving fixes whose positions lie as far apart as a steady change between
    // their speeds drives, a run of fixes a second apart whose speeds are on that change and whose
    // positions fall short of it on one side of the run and beyond it on the other lies where the
    // vehicle was at other seconds (fixes dated wrong that still lie in time order): the gaps on
    // both sides would be filled as a stop and a spurt that never were.
    good.clear();
    for (size_t i : fixes)
        if (!bad[i])
            good.push_back(i);
    std::vector<std::pair<size_t, size_t>> runs;   // first and last of `good`
    for (size_t k = 0; k < good.size(); ++k)
        if (k > 0 && SecondsOf(track[good[k]]) == SecondsOf(track[good[k - 1]]) + 1)
            runs.back().second = k;
        else
            runs.emplace_back(k, k);
    const auto metres = [&](size_t a, size_t b) {
        return CalcDistance(track[a].Longitude, track[a].Latitude, track[b].Longitude, track[b].Latitude, true) * 1000;
    };
    const auto steadyMetres = [&](size_t a, size_t b) {
        return double(track[a].Speed + track[b].Speed) / 2 * double(SecondsOf(track[b]) - SecondsOf(track[a])) / 3.6;
    };
    for (size_t r = 1, a = runs.empty() ? 0 : good[runs[0].second]; r + 1 < runs.size(); ++r) {
        if (r > 1 && !bad[good[runs[r - 1].first]])
            a = good[runs[r - 1].second];
        const size_t first = good[runs[r].first], last = good[runs[r].second], c = good[runs[r + 1].first];
        const int64_t ta = SecondsOf(track[a]), tc = SecondsOf(track[c]);
        if (!(ta < SecondsOf(track[first]) && SecondsOf(track[last]) < tc) || tc - ta - 1 > kStraightGapSeconds
            || track[a].Speed <= kFastKmh || track[c].Speed <= kFastKmh
            || std::fabs(metres(a, c) - steadyMetres(a, c)) > kStandingScatterMetres)
            continue;
        bool steady = true;
        for (size_t k = runs[r].first; k <= runs[r].second && steady; ++k) {
            const TrackPoint& p = track[good[k]];
            const double onChange = track[a].Speed + double(track[c].Speed - track[a].Speed) * double(SecondsOf(p) - ta) / double(tc - ta);
            steady = p.Speed > kFastKmh && std::fabs(p.Speed - onChange) <= kSteadyKmh;
        }
        const double before = metres(a, first) - steadyMetres(a, first), after = metres(last, c) - steadyMetres(last, c);
        if (steady && ((before < -kStandingScatterMetres && after > kStandingScatterMetres)
                       || (before > kStandingScatterMetres && after < -kStandingScatterMetres)))
            for (size_t k = runs[r].first; k <= runs[r].second; ++k)
                bad[good[k]] = 1;
    }
    for (size_t i = 0; i < n; ++i) {
        if (bad[i]) {
            if (judged.Implausible++ == 0)
                judged.ImplausibleAt = SecondsOf(track[i]);
            MarkWithoutFix(track[i]);
        } else if (NoFix(track[i])) {
            MarkWithoutFix(track[i]);
        }
    }
}

OutOfOrderFixes DropOutOfOrderFixes(Track& track)
{
    OutOfOrderFixes dropped;
    DropCopies(track, dropped);
    std::vector<int64_t> times(track.size());
    for (size_t i = 0; i < track.size(); ++i)
        times[i] = SecondsOf(track[i]);
    const ChannelJudgement judged = JudgeChannel(times, ChannelRules{kFixPaceSeconds, kTripFixes});
    if (judged.Damaged == 0)
        return dropped;
    dropped.Count = int(judged.Damaged);
    // Named by the last sound fix before the first one left out (the first sound one when
    // the log begins with them).
    const size_t first = size_t(std::find(judged.Sound.begin(), judged.Sound.end(), uint8_t(0)) - judged.Sound.begin());
    size_t named = first;
    while (named > 0 && !judged.Sound[named - 1])
        --named;
    if (named > 0)
        dropped.After = times[named - 1];
    else
        dropped.After = times[size_t(std::find(judged.Sound.begin(), judged.Sound.end(), uint8_t(1)) - judged.Sound.begin())];
    Track sound;
    sound.reserve(track.size() - judged.Damaged);
    for (size_t i = 0; i < track.size(); ++i)
        if (judged.Sound[i])
            sound.push_back(track[i]);
    track = std::move(sound);
    return dropped;
}

bool ReadMtkFile(const ReadRequest& request, const ServerConfig& config, Track& track, QString& message,
                 OutOfOrderFixes* outOfOrder, bool logRefusals)
{
    try {
        track.assign(1, TrackPoint{});
        const QDir dir(request.Folder);
        bool sat = true;
        QString path = dir.filePath(TrackFileName(true));
        if (!QFileInfo::exists(path)) {
            sat = false;
            path = dir.filePath(TrackFileName(false));
            if (!QFileInfo::exists(path)) {
                message = QStringLiteral("GPSデータが空です");
                return false;
            }
        }
        const std::optional<QByteArray> bytes = ReadWholeFile(path);
        if (!bytes) {
            message = QStringLiteral("GPSデータファイルに異常があります");
            return false;
        }
        const Track decoded = DecodeTrackFile(*bytes, sat);
        if (decoded.empty()) {
            message = QStringLiteral("GPSデータが空です");
            return false;
        }
        track.clear();
        track.reserve(decoded.size());
        int refused = 0;
        for (size_t i = 0; i < decoded.size(); ++i) {
            if (IsLoggerTime(decoded[i].Time)) {
                track.push_back(decoded[i]);
                continue;
            }
            if (++refused <= kLoggedRefusals && logRefusals)
                ReaderLog(request.TruckID, QStringLiteral("ReadMtkFile"), ReaderErr::Overflow,
                          QStringLiteral("記録 %1 の日時 %2 はロガーの記録範囲外のため読み飛ばしました")
                              .arg(i + 1)
                              .arg(decoded[i].Time, 0, 'g', 17));
        }
        if (refused > kLoggedRefusals && logRefusals)
            ReaderLog(request.TruckID, QStringLiteral("ReadMtkFile"), ReaderErr::Overflow,
                      QStringLiteral("日時がロガーの記録範囲外の記録 %1 件を読み飛ばしました").arg(refused));
        if (track.empty()) {
            track.assign(1, TrackPoint{});
            message = QStringLiteral("GPSデータファイルに異常があります");
            return false;
        }
        if (!sat) {
            const QDate today = Today();
            for (TrackPoint& p : track) {
                p.Time = RollOverTrackTime(p.Time, today);
                p.SatellitesSeen = 255;
                p.SatellitesUsed = 255;
                if (config.Debug12hSeconds != 0)
                    p.Time = DateValueOf(SecondsOf(p) + config.Debug12hSeconds);
            }
        }
        OutOfOrderFixes late = DropOutOfOrderFixes(track);
        MarkImplausibleFixes(track, late);
        if (outOfOrder)
            *outOfOrder = late;
        return true;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadMtkFile"), e);
    }
    if (message.isEmpty())
        message = QStringLiteral("GPSデータファイルに異常があります");
    return false;
}

std::vector<TrackSpan> SplitTrack(const Track& track, int64_t dataSep, bool dayMode, std::vector<TrackSpan>* dropped)
{
    std::vector<TrackSpan> spans;
    if (track.empty())
        return spans;
    TrackSpan current{0, 0};
    int64_t count = 1;
    int64_t prevSeconds = SecondsOf(track[0]);
    for (int j = 1; j < int(track.size()); ++j) {
        const int64_t seconds = SecondsOf(track[j]);
        bool split;
        if (seconds < prevSeconds)
            split = true;   // a wrapped log or a reset clock (the reader left no other step back)
        else if (dayMode)
            split = TrackDay(prevSeconds) != TrackDay(seconds);
        else
            split = dataSep > 0 && seconds - prevSeconds >= dataSep;
        prevSeconds = seconds;
        if (split) {
            current.Last = j - 1;
            if (count > 180)
                spans.push_back(current);
            else if (dropped)
                dropped->push_back(current);
            current = TrackSpan{j, j};
            count = 1;
        } else {
            ++count;
        }
    }
    // A short last span falls away unless it is the only one.
    current.Last = int(track.size()) - 1;
    if (spans.empty() || count > 180)
        spans.push_back(current);
    else if (dropped)
        dropped->push_back(current);
    return spans;
}

bool SplitMtkData(const ReadRequest& request, const Track& track, std::vector<TrackSpan>& spans,
                  std::vector<TrackSpan>* dropped)
{
    try {
        const int64_t dataSep = int64_t(std::nearbyint(NumberSetting(QStringLiteral("DataSep"), 28800)));
        const bool dayMode = NumberSetting(QStringLiteral("DataSepDayFlg"), 0) != 0;
        spans = SplitTrack(track, dataSep, dayMode, dropped);
        return true;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("SplitMtkData"), e);
    }
    return false;
}

bool MayHaveStood(int s0, int s1, int64_t m, double metres)
{
    const int64_t down = std::min<int64_t>(s0, m), up = std::min<int64_t>(s1, m);
    // km/h seconds to metres.
    const double ramp = double(down * (2 * s0 - down - 1) + up * (2 * s1 - up - 1)) / 2 / 3.6;
    return metres <= ramp + kStandingScatterMetres;
}

int64_t DrivenGapSeconds(const TrackPoint& a, const TrackPoint& b)
{
    const int64_t m = SecondsOf(b) - SecondsOf(a) - 1;
    if (m <= 0 || a.Speed <= kFastKmh || b.Speed <= kFastKmh)
        return 0;
    if (m <= kShortGapSeconds || (m <= kStraightGapSeconds && a.Speed + b.Speed >= m))
        return m;
    const double metres = CalcDistance(a.Longitude, a.Latitude, b.Longitude, b.Latitude, true) * 1000;
    return MayHaveStood(a.Speed, b.Speed, m, metres) ? 0 : m;
}

bool CheckMtkData(const ReadRequest& request, Track& track, const TrackSpan& span, int& first, int& last)
{
    first = -1;
    last = -1;
    try {
        // The missing seconds of a gap the vehicle drove through lying on day `day`.
        const auto drivenOn = [&](int from, int to, int64_t day) {
            if (from < 0 || to < 0 || DrivenGapSeconds(track[size_t(from)], track[size_t(to)]) == 0)
                return int64_t(0);
            const int64_t a = std::max(SecondsOf(track[size_t(from)]) + 1, day * 86400);
            const int64_t b = std::min(SecondsOf(track[size_t(to)]) - 1, day * 86400 + 86399);
            return std::max<int64_t>(b - a + 1, 0);
        };
        int64_t moving = 0;
        int64_t fast = 0;
        int prev = -1;   // the last fix passed that is evidence of where the vehicle was
        for (int i = span.First; i <= span.Last; ++i) {
            TrackPoint& p = track[size_t(i)];
            if (p.Heading >= kTrackButtonFlag)
                p.Heading = int16_t(p.Heading - kTrackButtonFlag);
            if (p.Heading == kTrackNoFix)
                continue;
            const int before = std::exchange(prev, i);
            if (moving == 0 && p.Heading >= 3600)
                continue;
            if (moving == 0 && p.Speed == 0) {
                first = i;
                continue;
            }
            if (first == -1)
                first = i;
            ++moving;
            if (before >= 0) {
                // The gap's seconds count as the fixes they lack, those past a midnight on the
                // new day (below).
                const int64_t driven = DrivenGapSeconds(track[size_t(before)], p);
                const int64_t day = DayOf(track[size_t(first)]);
                moving += driven;
                fast += DayOf(p) > day ? drivenOn(before, i, day) : driven;
                if (fast > 180)
                    break;
            }
            if ((p.Distance >= 50 || p.Speed == 0) && fast <= 3) {
                first = i;
                moving = 0;
                fast = 0;
                continue;
            }
            if (DayOf(p) > DayOf(track[size_t(first)])) {
                first = i;
                if (p.Speed == 0 && fast == 0) {
                    moving = 0;
                    continue;
                }
                fast = drivenOn(before, i, DayOf(p));
            }
            if (p.Speed > 10 && ++fast > 180)
                break;
        }
        if (first == -1)
            return false;

        last = span.Last;
        moving = 0;
        fast = 0;
        int next = -1;   // the fix passed before this one, back from the end
        for (int j = span.Last; j > first; --j) {
            const TrackPoint& p = track[size_t(j)];
            if (p.Heading == kTrackNoFix)
                continue;
            const int after = std::exchange(next, j);
            if (moving == 0 && p.Speed == 0) {
                last = j;
                continue;
            }
            ++moving;
            if (after >= 0) {
                const int64_t driven = DrivenGapSeconds(p, track[size_t(after)]);
                const int64_t day = DayOf(track[size_t(last)]);
                moving += driven;
                fast += DayOf(p) < day ? drivenOn(j, after, day) : driven;
                if (fast > 30)
                    break;
            }
            if (p.Speed == 0 && fast <= 3) {
                last = j;
                moving = 0;
                fast = 0;
                continue;
            }
            if (DayOf(p) < DayOf(track[size_t(last)])) {
                last = j;
                if (p.Speed == 0 && fast == 0) {
                    moving = 0;
                    fast = 0;
                    continue;
                }
                fast = after >= 0 ? drivenOn(j, after, DayOf(p)) : 0;
            }
            if (p.Speed > 10 && ++fast > 30)
                break;
        }
        return true;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("CheckMtkData"), e);
    }
    return false;
}

bool ReadMtkHeader(ReadRequest& request, const ServerConfig& config, QString& message, int& noData)
{
    try {
        if (request.TruckID <= 0) {
            message = QStringLiteral("選択された車両IDがゼロです");
            return false;
        }
        if (request.Drivers[0].DriverID < 1) {
            message = QStringLiteral("選択された乗務員IDがゼロです");
            return false;
        }
        Track track;
        OutOfOrderFixes late;
        if (!ReadMtkFile(request, config, track, message, &late))
            return false;
        std::vector<TrackSpan> spans, dropped;
        if (!SplitMtkData(request, track, spans, &dropped)) {
            message = QStringLiteral("GPSデータに有効データが記録されていません");
            noData = -1;
            return false;
        }
        const QString proc = QStringLiteral("ReadMtkHeader");
        if (late.Count > 0)
            AddReaderNotice(request, proc,
                            QStringLiteral("GPSデータの%1以降に時刻が前後している記録が%2件あり、読み飛ばしました")
                                .arg(FromWallSeconds(late.After).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")))
                                .arg(late.Count));
        if (late.Copies > 0)
            AddReaderNotice(request, proc,
                            QStringLiteral("GPSデータの%1からの記録%2件は先の記録をそのまま繰り返したもののため読み飛ばしました")
                                .arg(FromWallSeconds(late.CopiesFrom).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")))
                                .arg(late.Copies));
        if (late.Implausible > 0)
            AddReaderNotice(request, proc,
                            QStringLiteral("GPSデータの%1以降に前後の位置と合わない位置または速度の記録が%2件あり、読み飛ばしました")
                                .arg(FromWallSeconds(late.ImplausibleAt).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")))
                                .arg(late.Implausible));
        for (const TrackSpan& d : dropped)
            AddReaderNotice(request, proc,
                            QStringLiteral("GPSデータの%1～%2の記録%3件は180件以下のため運行として登録しません")
                                .arg(TrackTime(track[size_t(d.First)].Time).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")),
                                     TrackTime(track[size_t(d.Last)].Time).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")))
                                .arg(d.Last - d.First + 1));
        const int64_t earliestDay = TrackDay(TrackSeconds(2000));
        int kept = 0;
        // A clock set back dates the fixes after it over seconds the fixes before it hold: a
        // trip of them that overlaps a trip before is dated on from the last fix before the
        // step (the least the clock can have gone back), and so is every later trip on that
        // clock. `shift` is the current clock's, `step` the last step back's (0: none pending).
        int64_t shift = 0, step = 0;
        int scanned = 0;
        for (const TrackSpan& span : spans) {
            for (int j = std::max(scanned, 1); j <= span.First; ++j)
                if (SecondsOf(track[size_t(j)]) < SecondsOf(track[size_t(j - 1)])) {
                    shift = 0;
                    step = SecondsOf(track[size_t(j - 1)]) - SecondsOf(track[size_t(j)]) + 1;
                }
            scanned = span.Last + 1;
            int first = -1, last = -1;
            if (!CheckMtkData(request, track, span, first, last))
                continue;
            int64_t s1 = SecondsOf(track[size_t(first)]);
            int64_t s2 = SecondsOf(track[size_t(last)]);
            if (TrackDay(s1) < earliestDay || TrackDay(s2) < earliestDay || s1 > s2 || s2 - s1 + 1 <= 180)
                continue;
            s1 += shift;
            s2 += shift;
            for (bool moved = true; moved;) {
                moved = false;
                for (int k = 0; k < kept; ++k) {
                    const int64_t a = WallSeconds(request.Ops[size_t(k)].StartTime);
                    const int64_t b = WallSeconds(request.Ops[size_t(k)].EndTime);
                    if (s1 > b || s2 < a)
                        continue;
                    const int64_t by = std::max(step, b - s1 + 1);
                    shift += by;
                    s1 += by;
                    s2 += by;
                    step = 0;
                    moved = true;
                    break;
                }
            }
            if (shift != 0)
                AddReaderNotice(request, proc,
                                QStringLiteral("GPSデータの%1からの運行は時刻が戻った後の記録で先の運行と重なるため、%2秒後の時刻として登録します")
                                    .arg(FromWallSeconds(s1 - shift).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")))
                                    .arg(shift));
            if (kept > 0)
                request.Ops.emplace_back();
            OperationDay& op = request.Ops[size_t(kept)];
            op.StartTime = FromWallSeconds(s1);
            op.EndTime = FromWallSeconds(s2);
            op.Date = WallTime(op.EndTime.date());
            op.DayCount = int32_t(TrackDay(s2) - TrackDay(s1) + 1);
            op.FirstPoint = first;
            op.LastPoint = last;
            ++kept;
        }
        if (kept == 0) {
            message = QStringLiteral("GPSロガーに有効データが記録されていません");
            noData = -1;
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadMtkHeader"), e);
    }
    if (message.isEmpty())
        message = QStringLiteral("GPSデータファイルに異常があります");
    return false;
}
