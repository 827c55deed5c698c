/*
 * Reads the values of the second under the cursor out of the day pages and formats them. The
 * cursor's moment becomes a page and a 1-based second, which index the page's arrays directly or,
 * where the data is coarser, through a ten-second index. Out-of-range reads through the checked
 * accessor throw, and the readout functions catch that and give back a fallback: "--", 0, an empty
 * text, or the fields filled so far.
 */
#include "trip/PointReadout.h"

#include "core/Coordinates.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {
const QString kNone = QStringLiteral("--");

// Going through the text drops milliseconds, so 10:00:05.900 counts as 36005.
qsizetype secondsOfDay(const QDateTime& t) {
    return HmsToSec(t.time().toString(QStringLiteral("hh:mm:ss")));
}

// Page and second index of a moment; false when the day lies outside the trip.
bool locate(const GeneralData& header, const OpDataPageArray& pages, const QDateTime& t, qsizetype& p,
            qsizetype& i) {
    p = 1 + header.StartTime.date().daysTo(t.date());
    if (p < 1 || p > Ubound(pages)) return false;
    // A page starting at 08:30:00 and a cursor at 08:30:10 give 11. The index can lie below 1 or
    // past the last sample, so callers test or clamp it.
    i = secondsOfDay(t) - secondsOfDay(pages[size_t(p)].PageStart) + 1;
    return true;
}

template <class T>
const T& at(const std::vector<T>& v, qsizetype i) {
    if (i < 0 || i >= qsizetype(v.size())) throw std::out_of_range("Subscript out of range");
    return v[size_t(i)];
}

// Needs at least one sample: without one the result is below 1, so callers test the length first
// or read through the checked accessor.
template <class T>
qsizetype clampIndex(const std::vector<T>& v, qsizetype i) {
    return std::min(std::max<qsizetype>(i, 1), Ubound(v));
}

bool validHeading(qint16 h) { return h >= 0 && h <= 9999; }

// Seconds 1 to 10 share entry 1; second 11 opens entry 2.
qsizetype tenSecondIndex(qsizetype i) { return (i - 1) / 10 + 1; }

// Kind 0 is indexed by second and holds whole degrees offset by 40; other kinds are indexed by ten
// seconds and hold tenths offset by 400. Raw 65 and raw 650 both read 25.0, and values outside -40
// to 40 degrees show "--".
QString temperature(const GeneralData& header, const std::vector<qint16>& temp, qsizetype i) {
    if (Ubound(temp) < 1) return kNone;
    const bool kind0 = header.flgOrvane == 0;
    const int raw = temp[size_t(clampIndex(temp, kind0 ? i : tenSecondIndex(i)))];
    if (raw < 0 || raw > (kind0 ? 80 : 800)) return kNone;
    return FormatFixed(kind0 ? raw - 40 : (raw - 400) * 0.1, 1);
}

// A raw 615 against a zero level of 600 gives 1.5. An axis without samples shows "--", a second
// outside it "0.0".
QString gValue(const std::vector<qint16>& axis, qsizetype i, double zero) {
    if (Ubound(axis) < 1) return kNone;
    if (i < 1 || i > Ubound(axis)) return QStringLiteral("0.0");
    return FormatFixed((axis[size_t(i)] - zero) / 10.0, 1);
}
}  // namespace

PointSettings PointSettings::FromConfig() {
    const GlobalConfig& c = TheConfig();
    PointSettings s;
    s.UnitTime = c.PreferenceConfig.UnitTime;
    s.EcoLimit = c.PreferenceConfig.EcoLimit;
    s.SystemModel = c.LoginInfo.SystemModel;
    return s;
}

void ClearPointReadout(PointReadout& r) {
    for (QString* t : {&r.SpeedText, &r.RevText, &r.MileageText, &r.DistanceText, &r.FuelText, &r.WaveText,
                       &r.TempText1, &r.TempText2, &r.TempText3, &r.TempText4, &r.GXText, &r.GYText, &r.GZText,
                       &r.LatitudeText, &r.LongitudeText})
        *t = kNone;
}

// Adds up how far the speed strays from the ideal within ecoLimit seconds on both sides and
// divides that by the distance covered there. A second outside the page or a window without
// deviation gives "0.00", a failed read "--".
QString CalcPointWave(const GeneralData& header, const OpDataPageArray& pages, qsizetype p, qsizetype i,
                      qint32 ecoLimit) {
    try {
        const OpDataPage& page = pages.at(size_t(p));
        const qsizetype last = Ubound(page.Speed);
        if (i < 1 || i > last) return QStringLiteral("0.00");
        // The window reaches at most one page to either side.
        qsizetype startPage = p, startIdx = i - ecoLimit;
        // Second 5 with a limit of 30 gives -25; on a previous page of 86400 samples that is
        // 86375, and 86375 to 86400 plus 1 to 5 make the expected 31 seconds.
        if (startIdx < 1) {
            if (p > 1) {
                startPage = p - 1;
                startIdx = Ubound(pages[size_t(startPage)].Speed) + startIdx;
            }
            startIdx = std::max<qsizetype>(startIdx, 1);
        }
        qsizetype endPage = p, endIdx = i + ecoLimit;
        // Second 86390 of 86400 with a limit of 30 ends at second 20 of the next page. On the last
        // page the window is cut at the final sample.
        if (endIdx > last) {
            if (p < Ubound(pages)) {
                endPage = p + 1;
                endIdx = std::min(endIdx - last, Ubound(pages[size_t(endPage)].Speed));
            } else {
                endIdx = last;
            }
        }
        const bool gps = header.flgOrvane >= 100;
        double sum = 0;
        for (qsizetype q = startPage; q <= endPage; ++q) {
            const OpDataPage& pg = pages[size_t(q)];
            const qsizetype from = q == startPage ? startIdx : 1;
            const qsizetype to = q == endPage ? endIdx : Ubound(pg.Speed);
            for (qsizetype s = from; s <= to; ++s) {
                // Seconds without a valid heading add no deviation, though their distance still
                // counts below.
                if (gps && !validHeading(at(pg.Direction, s))) continue;
                const double ideal = at(pg.IdealSpeed, s) > 0 ? pg.IdealSpeed[size_t(s)] : 0.0;
                const double dev = std::abs(at(pg.Speed, s) - ideal);
                // Deviations up to 1 are ignored; one of 3 adds 2.5.
                if (dev > 1) sum += dev - 0.5;
            }
        }
        if (!(sum > 0)) return QStringLiteral("0.00");
        const std::vector<qint16>& d0 = pages[size_t(startPage)].Distance;
        const std::vector<qint16>& d1 = pages[size_t(endPage)].Distance;
        // Done after the summing loop, which needs the window ends in seconds.
        if (DistanceEveryTenSeconds(header)) {
            startIdx = clampIndex(d0, tenSecondIndex(startIdx));
            endIdx = clampIndex(d1, tenSecondIndex(endIdx));
        }
        // Subtracting as int lets the range test see a difference that qint16 could not hold; the
        // throw ends in "--".
        const int d = int(at(d1, endIdx)) - int(at(d0, startIdx));
        if (d > std::numeric_limits<qint16>::max() || d < std::numeric_limits<qint16>::min())
            throw std::overflow_error("Overflow");
        // A sum of 36 over a difference of 20 gives 10 / 2 = 5.00.
        return FormatFixed(d > 0 ? sum * 1000.0 / 3600.0 / (d / 10.0) : 0.0, 2);
    } catch (const std::exception&) {
        return kNone;
    }
}

// Positive when speeding up: 50 now and 42 unitTime seconds earlier give 8. The result 0 also
// stands for no comparison, as when the earlier second lies before the trip.
qint32 CalcSpeedChange(const GeneralData& header, const OpDataPageArray& pages, qsizetype p, qsizetype i,
                       qint32 unitTime) {
    try {
        if (unitTime < 1 || header.MaxSpeed < 1) return 0;
        const OpDataPage& pg = pages.at(size_t(p));
        if (i < 1 || i > Ubound(pg.Speed)) return 0;
        qsizetype q = p, k = i - unitTime;
        // Second 2 with an interval of 3 gives -1, which is sample 86399 of a previous page of
        // 86400. The search goes back one page at most.
        if (k < 1) {
            if (p <= 1) return 0;
            q = p - 1;
            k += Ubound(pages[size_t(q)].Speed);
            if (k < 1) return 0;
        }
        const OpDataPage& ref = pages[size_t(q)];
        if (header.flgOrvane >= 100 && (!validHeading(at(pg.Direction, i)) || !validHeading(at(ref.Direction, k))))
            return 0;
        return qint32(pg.Speed[size_t(i)]) - qint32(at(ref.Speed, k));
    } catch (const std::exception&) {
        return 0;
    }
}

void GetPointValuesAtCursor(const GeneralData& header, const OpDataPageArray& pages, const QDateTime& cursor,
                            PointReadout& r, const PointSettings& settings) {
    // Clearing first is what leaves "--" in the fields that an early exit does not reach.
    ClearPointReadout(r);
    qsizetype p = 0, i = 0;
    if (!locate(header, pages, cursor, p, i)) return;
    const OpDataPage& pg = pages[size_t(p)];
    try {
        if (Ubound(pg.Speed) >= 1 && header.MaxSpeed >= 1) {
            if (i < 1 || i > Ubound(pg.Speed)) {
                r.SpeedText = QStringLiteral("0");
            } else {
                r.SpeedText = FormatFixed(pg.Speed[size_t(i)], 0);
            }
            // The heading is read without a bound test: outside it the readout ends here. Element 0
            // is no sample, so a cursor just before the page's first one ends it the same way.
            if (header.flgOrvane >= 100) {
                if (i < 1) throw std::out_of_range("Subscript out of range");
                if (!validHeading(at(pg.Direction, i))) r.SpeedText = QStringLiteral("0");
            }
        }
        if (Ubound(pg.Revolution) >= 1 && header.MaxRev >= 1)
            r.RevText = i < 1 || i > Ubound(pg.Revolution) ? QStringLiteral("0")
                                                            : FormatFixed(pg.Revolution[size_t(i)] * 14, 0);
        // Read as unsigned, so stored values from 32768 up do not show as negative.
        if (Ubound(pg.Mileage) >= 1 && header.AccFlow > 0)
            r.MileageText = i < 1 || i > Ubound(pg.Mileage)
                                ? QStringLiteral("0.0")
                                : FormatFixed(quint16(pg.Mileage[size_t(i)]) * 0.1, 1);
        // The index is clamped, so a second outside the samples shows the nearest stored total
        // rather than 0.
        if (Ubound(pg.DistanceTotal) >= 1 && header.Distance > 0) {
            const qsizetype k = DistanceEveryTenSeconds(header) ? tenSecondIndex(i) : i;
            r.DistanceText = FormatFixed(pg.DistanceTotal[size_t(clampIndex(pg.DistanceTotal, k))] * 0.1, 1);
        }
        if (Ubound(pg.AccFlow) >= 1 && header.AccFlow > 0)
            r.FuelText = FormatFixed(pg.AccFlow[size_t(clampIndex(pg.AccFlow, i))] * 0.001, 1);
        if (header.MaxSpeed >= 1) r.WaveText = CalcPointWave(header, pages, p, i, settings.EcoLimit);
        if (settings.SystemModel != 1) {
            r.TempText1 = temperature(header, pg.Temp1, i);
            r.TempText2 = temperature(header, pg.Temp2, i);
            r.TempText3 = temperature(header, pg.Temp3, i);
            r.TempText4 = temperature(header, pg.Temp4, i);
            const bool standing = i < 1 || i > Ubound(pg.Speed) || pg.Speed[size_t(i)] == 0;
            // With ShowGBaseline the X and Y axes are shown against the fixed 600; otherwise
            // against that second's baseline, and a standing vehicle shows 0.0.
            if (header.ShowGBaseline) {
                r.GXText = gValue(pg.GSenX, i, 600);
                r.GYText = gValue(pg.GSenY, i, 600);
            } else if (standing) {
                r.GXText = QStringLiteral("0.0");
                r.GYText = QStringLiteral("0.0");
            } else {
                // The sensor length is tested here because the baseline argument is read before
                // gValue can test anything; a baseline array that is too short ends the readout.
                r.GXText = i <= Ubound(pg.GSenX) ? gValue(pg.GSenX, i, double(at(pg.GBaseX, i))) : QStringLiteral("0.0");
                r.GYText = i <= Ubound(pg.GSenY) ? gValue(pg.GSenY, i, double(at(pg.GBaseY, i))) : QStringLiteral("0.0");
            }
            r.GZText = gValue(pg.GSenZ, i, 600);
        } else {
            auto position = [&](const std::vector<qint32>& v, const char* hemisphere) {
                const qint32 value = Ubound(v) < 1 ? 0 : v[size_t(clampIndex(v, i))];
                return QLatin1String(hemisphere) + FormatDmsText(value);
            };
            r.LatitudeText = position(pg.Latitude, "N");
            r.LongitudeText = position(pg.Longitude, "E");
        }
        r.SpeedChange = CalcSpeedChange(header, pages, p, i, settings.UnitTime);
    } catch (const std::exception&) {
        // The members not reached stay "--".
    }
}

QString GetPointStatusText(const GeneralData& header, const OpDataPageArray& pages, const QDateTime& cursor,
                           qint32& driverSlot) {
    try {
        qsizetype p = 0, i = 0;
        // Returns before driverSlot is written, so the caller's value stands.
        if (!locate(header, pages, cursor, p, i) || i < 1) return QString();
        const OpDataPage& pg = pages[size_t(p)];
        // A strip shorter than i counts as off, so an empty strip adds no word.
        auto on = [i](const std::vector<quint8>& strip) { return Ubound(strip) >= i && strip[size_t(i)] != 0; };
        QString text;
        if (header.flgOrvane >= 100 && on(pg.RoadStrip)) text += QStringLiteral("アイドリング中 ");
        if (on(pg.LoadRateStrip)) text += QStringLiteral("積載有 ");
        if (on(pg.RestStrip)) text += QStringLiteral("休憩中 ");
        if (on(pg.WaitStrip)) text += QStringLiteral("荷待中 ");
        if (on(pg.FerryStrip)) text += QStringLiteral("乗船中 ");
        if (on(pg.LoadingStrip)) text += QStringLiteral("荷積中 ");
        if (on(pg.UnloadingStrip)) text += QStringLiteral("荷降中 ");
        if (on(pg.LoadUnloadStrip)) text += QStringLiteral("積降中 ");
        driverSlot = on(pg.DriverStrip) ? 1 : 0;
        return text;
    } catch (const std::exception&) {
        return QString();
    }
}
