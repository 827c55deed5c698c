/*
 * Works out the texts and bar values shown around the chart from trip data alone, without touching
 * a widget, so ChartTripView only has to copy them into its controls. CursorReadoutsAt turns the
 * cursor second into a date-time and reads the point values, bars, status and driver slot for it.
 * SectionCaptionsFor and SpanCaptionsFor both feed a start and an end time to CalcSectionData and
 * format the result. Pages are counted from 1.
 */
#include "mainwindow/ChartReadouts.h"

#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"

#include <cmath>

std::array<QString, 5> ChartTimeLabels(double scaleLeft, qint32 span)
{
    std::array<QString, 5> out;
    // A left edge of 0 and a span of 3600 give 00:00:00, 00:15:00, 00:30:00, 00:45:00 and
    // 01:00:00.
    for (int k = 0; k <= 4; ++k)
        out[size_t(k)] = SecToHms(qint64(RoundHalfEven(scaleLeft + double(span) * k / 4.0)));
    return out;
}

QDateTime CursorDateTime(const OpDataPage& page, qint32 second)
{
    const QDate day = page.PageStart.date();
    // Stops at the next midnight and does not run on: 90000 gives 00:00:00 of the following day,
    // not 01:00. Negative seconds read as midnight of the page's own day.
    if (second >= 86400)
        return QDateTime(day.addDays(1), QTime(0, 0), page.PageStart.timeSpec());
    return QDateTime(day, QTime(0, 0), page.PageStart.timeSpec()).addSecs(qMax(0, second));
}

// The bar is capped at the limit but the figure is not. With a limit of 30, a change of -24 sets
// the deceleration bar to 24 with "80" in red, and a change of 45 sets the acceleration bar to 30
// with "150". The opposite bar keeps its 0.
std::optional<AccelerationBars> AccelerationBarsFor(qint32 change, qint32 limit)
{
    if (limit <= 0)
        return std::nullopt;
    AccelerationBars b;
    if (change == 0)
        return b;
    const qint32 magnitude = std::abs(change);
    const int bar = int(std::min(magnitude, limit));
    const double percent = RoundHalfEven(double(magnitude) / double(limit) * 100.0);
    const QString text = QString::number(qint64(percent));
    if (change > 0) {
        b.ProgBarAcc = bar;
        b.lblAcc = text;
        b.AccRed = percent >= 75;
    } else {
        b.ProgBarDec = bar;
        b.lblDec = text;
        b.DecRed = percent >= 75;
    }
    return b;
}

int DriverListEntry(int slot, int count)
{
    if (count <= 0)
        return -1;
    // A slot beyond the list falls back to the first entry: slot 2 needs 3 entries, and with only
    // 2 the result is 0.
    return count < slot + 1 ? 0 : slot;
}

CursorReadoutSettings CursorReadoutSettings::FromConfig()
{
    CursorReadoutSettings s;
    s.Point = PointSettings::FromConfig();
    s.SpeedLimit = TheConfig().PreferenceConfig.SpeedLimit;
    return s;
}

CursorReadouts CursorReadoutsAt(const GeneralData& header, const OpDataPageArray& pages, qint32 second,
                                bool isOpening, const CursorReadoutSettings& settings)
{
    CursorReadouts r;
    r.CurTime = SecToHms(second);
    const qsizetype p = header.CurrentPage;
    // CurTime is already set here, so the clock follows the cursor even without a trip. The page
    // check also protects the index below.
    if (header.ID < 1 || isOpening || p < 1 || p > Ubound(pages))
        return r;
    r.Filled = true;
    const QDateTime t = CursorDateTime(pages[size_t(p)], second);
    PointReadout v;
    GetPointValuesAtCursor(header, pages, t, v, settings.Point);
    r.SpeedDisp = v.SpeedText;
    r.DistDisp = v.DistanceText;
    r.txtOverDist = v.WaveText;
    // Model 1 shows latitude and longitude in the first two temperature captions. The other
    // optionals stay empty, which keeps the span figures that RedrawChart put in RevDisp,
    // MileageDsp and AccFlowDsp.
    if (settings.Point.SystemModel == 1) {
        r.lblTempVal[0] = v.LatitudeText;
        r.lblTempVal[1] = v.LongitudeText;
    } else {
        r.RevDisp = v.RevText;
        r.MileageDsp = v.MileageText;
        r.AccFlowDsp = v.FuelText;
        r.lblTempVal = {v.TempText1, v.TempText2, v.TempText3, v.TempText4};
        r.lblGX = v.GXText;
        r.lblGY = v.GYText;
        r.lblGZ = v.GZText;
    }
    r.Bars = AccelerationBarsFor(v.SpeedChange, settings.SpeedLimit);
    qint32 slot = 0;
    // The status lookup also hands back the driver slot through its last argument.
    r.StatusText = GetPointStatusText(header, pages, t, slot);
    r.DriverSlot = slot;
    return r;
}

QDateTime SectionTime(const OpDataPage& page, const QString& hms)
{
    const QTime t = QTime::fromString(hms, QStringLiteral("hh:mm:ss"));
    // Text that is not a valid time counts as midnight of the page's date.
    return QDateTime(page.PageStart.date(), t.isValid() ? t : QTime(0, 0), page.PageStart.timeSpec());
}

SectionCaptions SectionCaptionsFor(const GeneralData& header, const OpDataPageArray& pages, QDateTime start,
                                   QDateTime end, double baseSpeed)
{
    if (end < start)
        std::swap(start, end);
    SectionStats s;
    s.SectionStart = start;
    s.SectionEnd = end;
    CalcSectionData(header, pages, s, baseSpeed);
    SectionCaptions c;
    // Checked before formatting, so figures from a failed calculation are never shown.
    if (!s.Valid) {
        const QString dash = QStringLiteral("--");
        return {dash, dash, dash, dash, dash, dash};
    }
    // Without a fuel total the two fuel captions show dashes, and without a highest engine speed
    // of at least 1 the revolutions do; the rest is still given.
    const bool noFuel = header.AccFlow <= 0;
    c.txtSectAvgSpeed = FormatFixed(s.AvgSpeed, 0);
    c.lblSectRev = header.MaxRev < 1 ? QStringLiteral("--") : FormatFixed(s.RevPerKm, 0);
    c.txtSectMileage = noFuel ? QStringLiteral("--") : FormatFixed(s.SectionMileage, 3);
    c.txtSectDist = FormatFixed(s.SectionDist, 1);
    c.txtSectFlow = noFuel ? QStringLiteral("--") : FormatFixed(s.SectionFuel, 3);
    c.txtEneLoss = FormatFixed(s.LossPerKm, 2);
    return c;
}

SpanCaptions SpanCaptionsFor(const GeneralData& header, const OpDataPageArray& pages, const OpDataPage& page,
                             const QString& timeLeft, const QString& timeRight, double baseSpeed)
{
    const QDate day = page.PageStart.date();
    const auto at = [&](const QString& hms) {
        return QDateTime(day, QTime::fromString(hms, QStringLiteral("hh:mm:ss")), page.PageStart.timeSpec());
    };
    QDateTime start = at(timeLeft);
    // The span may begin before the page does or have an unreadable label; either way the
    // statistics start with the page.
    if (!start.isValid() || start < page.PageStart)
        start = page.PageStart;
    // QTime has no hour 24, so a right label such as "24:30:00" would not parse. It is read as the
    // last second of the day and then cut to the page's end.
    QDateTime end = timeRight.left(2).toInt() >= 24 ? at(QStringLiteral("23:59:59")) : at(timeRight);
    if (!end.isValid() || end > page.PageEnd)
        end = page.PageEnd;
    SectionStats s;
    s.SectionStart = start;
    s.SectionEnd = end;
    CalcSectionData(header, pages, s, baseSpeed);
    return {FormatFixed(s.AvgSpeed, 0), FormatFixed(s.SectionDist, 1), FormatFixed(s.LossPerKm, 2)};
}
