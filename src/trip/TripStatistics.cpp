/*
 * Recomputes a loaded trip's header figures from its per-second arrays. Each step lays views over
 * the day pages with TripPageSeries, passes them to a shared calculation and stores the result; an
 * exception becomes a message and a false return. The speed step comes first, because the idling
 * step reads its Waiting and the revolutions step its Distance. Some fields are overwritten and
 * others added to, so the caller must zero the accumulating fields and bands before a
 * recalculation.
 */
#include "trip/TripStatistics.h"

#include "core/DialogService.h"
#include "shared/RunTimeErrors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {
const QString kRecalcTitle = QStringLiteral("データ再計算エラー");

// The span copies nothing: it is valid only while the vector lives and is not resized.
template <class T>
std::span<const T> view(const std::vector<T>& v) { return {v.data(), v.size()}; }

// Adds in 64 bits and checks the range of T before narrowing, so an overflow throws and leaves the
// field at its old value instead of wrapping.
template <class T>
void addTo(T& field, long long value) {
    const long long r = static_cast<long long>(field) + value;
    if (r > std::numeric_limits<T>::max() || r < std::numeric_limits<T>::min())
        throw std::overflow_error("Overflow");
    field = T(r);
}

// Turns an exception into a message and false. Header fields that the body had already written
// keep their new values.
template <class F>
bool trappedStep(const QString& lead, F&& body) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        ShowRecalcError(kRecalcTitle, lead, e);
        return false;
    }
}
}  // namespace

RecalcSettings RecalcSettings::FromConfig() {
    const GlobalConfig& c = TheConfig();
    RecalcSettings s;
    s.Preference = c.PreferenceConfig;
    s.AccumRevoEx = c.AccumRevoExConfig;
    s.UseTemporarilyStop = c.UseTemporarilyStop;
    s.HasMileage = c.FeatureFlags.HasMileage;
    s.HasConsumpFuel = c.FeatureFlags.HasConsumpFuel;
    s.HasWorkingMng = c.FeatureFlags.HasWorkingMng;
    s.HasHighwayDistance = c.FeatureFlags.HasHighwayDistance;
    s.SystemModel = c.LoginInfo.SystemModel;
    s.PlaceRadius = c.MapConfig.Radius;
    return s;
}

void ShowRecalcError(const QString& title, const QString& lead, const std::exception& e) {
    Dialogs().message(DialogIcon::Critical, title,
                      lead + QString::number(RunTimeErrorNumber(e)) + QLatin1Char('\n') + QString::fromUtf8(e.what()));
}

// The result points into pages and into buffers of its own, so pages must stay alive and unchanged
// while it is used. Page p becomes Pages[p - 1], as the series has no empty element in front.
TripSeries TripPageSeries(const OpDataPageArray& pages) {
    TripSeries out;
    const size_t n = pages.empty() ? 0 : pages.size() - 1;
    out.Pages.reserve(n);
    out.ZeroRevolutions.reserve(n);
    // A state strip ended where the event file was cut. The copies' buffers stay where they are
    // when CutStrips grows, so the views into them hold.
    auto cut = [&](const std::vector<quint8>& holes, std::span<const uint8_t>& strip, quint8 unknown) {
        // Works on a copy, so the strips of the loaded pages stay as they were read.
        out.CutStrips.emplace_back(strip.begin(), strip.end());
        std::vector<quint8>& copy = out.CutStrips.back();
        // Strip and holes share the 1-based sample index: with the events bit set in holes[5] to
        // holes[7], copy[5] to copy[7] become unknown. Both sizes limit the loop, as the arrays
        // may differ in length.
        for (size_t i = 1; i < copy.size() && i < holes.size(); ++i)
            if (holes[i] & hole::Events) copy[i] = unknown;
        strip = view(copy);
    };
    for (size_t p = 1; p <= n; ++p) {
        const OpDataPage& pg = pages[p];
        PageSeries s;
        // Start counts wall-clock seconds from DayZero, which puts all pages on one common time
        // line.
        s.Start = WallSecondsBetween(DayZero(), pg.PageStart);
        s.Speed = view(pg.Speed);
        // A page with speeds but no revolutions, only element 0, gets zeros in the length of
        // Speed, so that both can be read with the same index.
        if (pg.Revolution.size() <= 1 && pg.Speed.size() > 1) {
            out.ZeroRevolutions.emplace_back(pg.Speed.size(), quint8(0));
            s.Revolution = view(out.ZeroRevolutions.back());
        } else {
            s.Revolution = view(pg.Revolution);
        }
        s.Distance = view(pg.Distance);
        s.Direction = view(pg.Direction);
        s.AccFlow = view(pg.AccFlow);
        s.Expressway = view(pg.RoadStrip);
        s.Load = view(pg.LoadRateStrip);
        s.Pto = view(pg.PtoStrip);
        s.Waiting = view(pg.WaitStrip);
        s.Loading = view(pg.LoadingStrip);
        s.Unloading = view(pg.UnloadingStrip);
        s.LoadUnload = view(pg.LoadUnloadStrip);
        s.Holes = view(pg.Holes);
        // Pages without an event hole use their strips directly and are spared the copies. Load
        // has its own value for unknown, while the other strips fall back to 0.
        if (std::any_of(pg.Holes.begin(), pg.Holes.end(), [](quint8 b) { return (b & hole::Events) != 0; })) {
            for (std::span<const uint8_t>* strip : {&s.Expressway, &s.Pto, &s.Waiting, &s.Loading, &s.Unloading,
                                                    &s.LoadUnload})
                cut(pg.Holes, *strip, 0);
            cut(pg.Holes, s.Load, kLoadUnknown);
        }
        out.Pages.push_back(s);
    }
    return out;
}

bool CalcSpeedStatistics(GeneralData& header, const OpDataPageArray& pages, const RecalcSettings& settings,
                         SpeedBandArray& speedBands, RevBandArray& revBands) {
    // Reset outside the guarded step, so a failure before the new total is stored leaves 0 and not
    // the old distance.
    header.Distance = 0;
    return trappedStep(QStringLiteral("速度関連データ再計算エラー："), [&] {
        const PreferenceConfig& pref = settings.Preference;
        SpeedSettings ss;
        // The same rule as DistanceEveryTenSeconds; the two must change together, or the distances
        // would be read at the wrong spacing.
        ss.DistancePerTenSeconds = header.flgOrvane == 1 || (header.flgOrvane == 0 && header.LockFlag <= 3);
        ss.Gps = IsGpsLoggerData(header);
        // The setting applies only to trips starting on or after its date; without a valid date it
        // is off.
        ss.SpdDist8 = pref.SpdDist8 && pref.SpdDist8Date.isValid() && header.StartTime.date() >= pref.SpdDist8Date;
        const TripSeries series = TripPageSeries(pages);
        const SpeedResult r = WalkSpeeds(series.Pages, ss);

        // Distances are counted in tenths: a count of 1234 is stored as 123.4.
        header.Distance = float(double(r.DistanceCount) / 10.0);
        header.DrvTime = r.DrvTime;
        // Waiting is what remains of the trip: a span of 36000 seconds with 20000 driven and 1000
        // unrecorded leaves 15000. The floor of 0 applies only to trips with unrecorded time.
        const qint64 span = WallSecondsBetween(header.StartTime, header.EndTime);
        header.Waiting = qint32(span - r.DrvTime - header.UnrecordedTime);
        if (header.UnrecordedTime > 0) header.Waiting = std::max(header.Waiting, 0);
        header.EnergyLossLow = r.MaxLow;
        header.EnergyLossHigh = r.MaxHigh;
        header.EmptyLoadDist = double(r.EmptyDistCount) / 10.0;
        header.LowDist = double(r.LowDistCount) / 10.0;
        header.LowAccFlow = r.LowFlow / 1000.0;
        if (r.ExpresswaySeen) {
            // The high part is the remainder, so low and high add up to the totals. AccFlow is not
            // computed here and must already be right in the header.
            header.HighDist = double(header.Distance) - header.LowDist;
            header.HighAccFlow = double(header.AccFlow) - header.LowAccFlow;
        } else {
            header.HighDist = 0;
            header.HighAccFlow = 0;
        }
        // The bands are added to, so the same arrays can collect several trips.
        for (size_t k = 0; k < speedBands.size(); ++k) addTo(speedBands[k], r.CruisingSpeed[k]);
        for (size_t k = 0; k < 12; ++k) {
            // The 24 entries are two groups of 12: RevValue[0] fills 0 to 11 and RevValue[1] fills
            // 12 to 23.
            addTo(revBands[k], r.RevValue[0][k]);
            addTo(revBands[k + 12], r.RevValue[1][k]);
        }
    });
}

bool CalcIdlingStatistics(GeneralData& header, const OpDataPageArray& pages, const RecalcSettings& settings) {
    return trappedStep(QStringLiteral("アイドリング関連データ再計算エラー："), [&] {
        IdlingSettings is;
        // The minutes are a 16-bit setting and their seconds a 16-bit product.
        const int threshold = int(settings.Preference.IdleStart) * 60;
        // 546 minutes make 32760 seconds and still fit; 547 make 32820, above 32767, and end the
        // step with an overflow error.
        if (threshold > std::numeric_limits<qint16>::max() || threshold < std::numeric_limits<qint16>::min())
            throw std::overflow_error("Overflow");
        is.IdleStartSeconds = threshold;
        is.EngineByDirection = IsGpsLoggerData(header);
        const TripSeries series = TripPageSeries(pages);
        const IdlingResult r = CountIdling(series.Pages, is);
        addTo(header.IdlingTime, r.IdlingTime);
        header.AccFlowWhileIdle += double(r.AccFlowWhileIdle) / 1000.0;
        // The import stores the count only for recorders of the mileage group and for logger
        // data (other trips keep 0), so the recalculation counts for the same trips.
        if (settings.HasMileage && (header.MileageFlg == 1 || IsGpsLoggerData(header)))
            addTo(header.CntIdling, r.CntIdling);
        addTo(header.PtoIdlTime, r.PtoIdlTime);
        header.FlowWhileIdlPto += double(r.FlowWhileIdlPto) / 1000.0;
        // The rate uses the header totals just increased above, so it has to come after them. When
        // IdlingRate returns false, Idling keeps its value.
        float rate = header.Idling;
        if (IdlingRate(header.IdlingTime, header.PtoIdlTime, r.WorkIdleSeconds,
                       settings.Preference.WaveLikeLimitHigh == 1, header.Waiting, rate))
            header.Idling = rate;
    });
}

// Divides by the header's Distance, so CalcSpeedStatistics must have set it for the same pages
// beforehand.
bool CalcRevolutionsPerKm(GeneralData& header, const OpDataPageArray& pages, const RecalcSettings& settings) {
    return trappedStep(QStringLiteral("kmあたり平均回転数再計算エラー："), [&] {
        const AccumRevoExConfig& c = settings.AccumRevoEx;
        RevSettings rs;
        rs.ARFlag = c.ARFlag;
        rs.ARSpeed = c.ARSpeed;
        rs.ARTime = c.ARTime;
        rs.AROver = c.AROver;
        rs.Enginebrake = c.Enginebrake;
        const TripSeries series = TripPageSeries(pages);
        const RevSums sums = SumRevolutions(series.Pages, rs);
        // The jam distance is km/h over seconds, so / 3600 (as the import server divides).
        RevolutionsPerKm(sums, double(header.Distance), header.AccumRevo, header.AccumRevoEx);
    });
}
