/*
 * Turns trip data into display text without touching a widget. SummaryFigureTexts starts from the
 * dashes of SummaryClearTexts and overwrites an entry only when its condition holds, so a missing
 * figure keeps its dashes. SummaryEventRows filters the events, names them and adds details, and
 * EventRowTime reads back the time text those rows carry. BikeBandCaptions puts other limits into
 * existing captions. The functions share no changing state; control names are the keys that tie
 * the texts to the window.
 */
#include "chartwindows/TripSummary.h"

#include "core/ValueConverters.h"

#include <cmath>

namespace {

const QString kDash = QStringLiteral("--");

// The rounded value as plain number text: 12.0 gives "12", 12.25 at one decimal "12.2".
QString PlainNumber(double value, int decimals)
{
    QString t = QString::number(RoundTo(value, decimals), 'f', decimals);
    // Zeros are stripped only behind a decimal point, so 120 at no decimals keeps its last digit.
    if (t.contains(u'.')) {
        while (t.endsWith(u'0'))
            t.chop(1);
        if (t.endsWith(u'.'))
            t.chop(1);
    }
    // A tiny negative value can round to zero and keep its sign; it is shown as a plain 0.
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return t;
}

QString Fixed3(double value)
{
    return FormatFixed(value, 3);
}

// One row of the wave table: a band's loss and distance, and the names of the two boxes that show
// them.
struct WaveBand {
    double Loss;
    double Dist;
    const char* Wave;
    const char* DistBox;
};

} // namespace

SummaryTexts SummaryClearTexts(SummaryKind kind)
{
    SummaryTexts t;
    t.insert(QStringLiteral("caption"), QStringLiteral("要約(---)"));
    t.insert(QStringLiteral("lblTruckNo"), QStringLiteral("-----"));
    t.insert(QStringLiteral("lblStartTime"), QStringLiteral("----/--/-- --:--:--"));
    t.insert(QStringLiteral("lblEndTime"), QStringLiteral("----/--/-- --:--:--"));
    // Names in the first list get the time pattern, those in the second the short dashes. A figure
    // added to the window must join one of them to be blanked.
    QStringList times = {QStringLiteral("lblRunTime"), QStringLiteral("lblWaitTime"), QStringLiteral("lblIdlingTime")};
    QStringList dashes = {QStringLiteral("lblDistance"),     QStringLiteral("lblIdling"),
                          QStringLiteral("lblMaxSpeed"),     QStringLiteral("lblAcceleration"),
                          QStringLiteral("lblDeceleration"), QStringLiteral("lblTotalWave"),
                          QStringLiteral("lblDistALL"),      QStringLiteral("lblWave0"),
                          QStringLiteral("lblDist0")};
    for (const char* band : {"80", "60", "40", "20"}) {
        dashes << QStringLiteral("lblWave") + QLatin1String(band) << QStringLiteral("lblDist") + QLatin1String(band);
    }
    // These boxes belong to the recorder window alone. SummaryFigureTexts fills them only for that
    // kind, as writing them for the logger would insert keys its window has no dashes for.
    if (kind == SummaryKind::Recorder) {
        times << QStringLiteral("lblPtoIdlTime");
        dashes << QStringLiteral("lblMaxRev") << QStringLiteral("lblAccFlow") << QStringLiteral("lblRunFlow")
               << QStringLiteral("lblAccFlowWhileIdle") << QStringLiteral("lblFlowWhileIdlPto")
               << QStringLiteral("lblLowMileage") << QStringLiteral("lblHighMileage") << QStringLiteral("lblRunMileage")
               << QStringLiteral("lblTotalMileage") << QStringLiteral("lblAccumRevo") << QStringLiteral("lblAveMileage")
               << QStringLiteral("lblWindingFromGsensor") << QStringLiteral("lblLtRtFromGsensor");
    }
    for (const QString& n : times)
        t.insert(n, QStringLiteral("--:--:--"));
    for (const QString& n : dashes)
        t.insert(n, kDash);
    return t;
}

SummaryTexts SummaryFigureTexts(const GeneralData& g, SummaryKind kind)
{
    SummaryTexts t = SummaryClearTexts(kind);
    const bool gps = kind == SummaryKind::GpsLogger;
    const QString stamp = QStringLiteral("yyyy/MM/dd HH:mm:ss");
    t[QStringLiteral("caption")] = QStringLiteral("要約(") + QString::number(g.ID) + u')';
    t[QStringLiteral("lblTruckNo")] = g.RegNumber;
    t[QStringLiteral("lblStartTime")] = g.StartTime.toString(stamp);
    t[QStringLiteral("lblEndTime")] = g.EndTime.toString(stamp);
    t[QStringLiteral("lblRunTime")] = SecToHms(g.DrvTime);
    t[QStringLiteral("lblWaitTime")] = SecToHms(g.Waiting);
    t[QStringLiteral("lblDistance")] = PlainNumber(g.Distance, 1);
    t[QStringLiteral("lblMaxSpeed")] = PlainNumber(g.MaxSpeed, 0);
    t[QStringLiteral("lblAcceleration")] = PlainNumber(g.Acceleration, 0);
    t[QStringLiteral("lblDeceleration")] = PlainNumber(g.Deceleration, 0);
    // The recorder shows idling only when an engine speed was recorded; the logger shows it
    // regardless.
    if (gps || g.MaxRev > 0) {
        // Idling with the PTO on is taken out: 900 s of idling with 300 s of PTO shows 600 s. The
        // cast makes the subtraction 64-bit.
        t[QStringLiteral("lblIdlingTime")] = SecToHms(qint64(g.IdlingTime) - g.PtoIdlTime);
        t[QStringLiteral("lblIdling")] = PlainNumber(g.Idling, 3);
    }
    if (!gps) {
        if (g.MaxRev > 0) {
            t[QStringLiteral("lblPtoIdlTime")] = SecToHms(g.PtoIdlTime);
            t[QStringLiteral("lblMaxRev")] = QString::number(g.MaxRev);
            t[QStringLiteral("lblAccumRevo")] = PlainNumber(g.AccumRevoEx, 0);
        }
        // A positive total flow is required because the total mileage divides by it.
        if (g.AccFlow > 0) {
            const double flow = g.AccFlow;
            // The total splits into three shown parts: with a flow of 50, 5 of it while idling and
            // 1 of that on PTO, the boxes show 45 running, 4 idling and 1 PTO.
            const double run = flow - g.AccFlowWhileIdle;
            t[QStringLiteral("lblAccFlow")] = Fixed3(flow);
            t[QStringLiteral("lblRunFlow")] = Fixed3(run);
            t[QStringLiteral("lblAccFlowWhileIdle")] = Fixed3(g.AccFlowWhileIdle - g.FlowWhileIdlPto);
            t[QStringLiteral("lblFlowWhileIdlPto")] = Fixed3(g.FlowWhileIdlPto);
            // With no flow in a range its mileage shows as 0, not as dashes, and the division is
            // avoided. The high and running mileages follow the same rule.
            t[QStringLiteral("lblLowMileage")] = Fixed3(g.LowAccFlow > 0 ? g.LowDist / g.LowAccFlow : 0);
            t[QStringLiteral("lblHighMileage")] = Fixed3(g.HighAccFlow > 0 ? g.HighDist / g.HighAccFlow : 0);
            t[QStringLiteral("lblRunMileage")] = Fixed3(run > 0 ? double(g.Distance) / run : 0);
            t[QStringLiteral("lblTotalMileage")] = Fixed3(double(g.Distance) / flow);
        }
        // Independent of the trip's own flow, so the mean can appear while the flow boxes keep
        // their dashes.
        if (g.VehicleMeanMileage > 0)
            t[QStringLiteral("lblAveMileage")] = Fixed3(g.VehicleMeanMileage);
        if (g.flgOrvane == 1) {
            t[QStringLiteral("lblWindingFromGsensor")] = Fixed3(g.WindingFromGsensor);
            t[QStringLiteral("lblLtRtFromGsensor")] = FormatFixed(g.LtRtFromGsensor, 0);
        }
    }
    // The wave table: loss per km of each band with a distance and a valid loss, and the total
    // of those bands. The band below the first limit is shown apart and never enters the total.
    double lossSum = 0, distSum = 0, shownSum = 0;
    const WaveBand bands[] = {{g.EnergyLoss80, g.Dist80, "lblWave80", "lblDist80"},
                              {g.EnergyLoss60, g.Dist60, "lblWave60", "lblDist60"},
                              {g.EnergyLoss40, g.Dist40, "lblWave40", "lblDist40"},
                              {g.EnergyLoss20, g.Dist20, "lblWave20", "lblDist20"}};
    for (const WaveBand& b : bands) {
        // A loss of 0 is valid, a negative one is not. A band that fails keeps both its dashes and
        // stays out of all three sums.
        if (!(b.Dist > 0 && b.Loss >= 0))
            continue;
        t[QLatin1String(b.Wave)] = Fixed3(b.Loss / b.Dist);
        // Rounded before it is added, so the total matches the figures on screen: 1.26 and 2.26
        // show as 1.3 and 2.3 with a total of 3.6, where the raw sum 3.52 would show 3.5. The loss
        // figures still divide by the unrounded distance.
        const double d = RoundTo(b.Dist, 1);
        t[QLatin1String(b.DistBox)] = FormatFixed(d, 1);
        shownSum += d;
        lossSum += b.Loss;
        distSum += b.Dist;
    }
    if (distSum > 0 && lossSum >= 0) {
        // Weighted by distance: losses of 10 over 2 km and 30 over 8 km give 40 / 10 = 4, not the
        // mean of 5 and 3.75.
        t[QStringLiteral("lblTotalWave")] = Fixed3(lossSum / distSum);
        t[QStringLiteral("lblDistALL")] = FormatFixed(shownSum, 1);
    }
    // AvgMileage takes the place of a loss here: it is divided by the distance of the lowest band
    // just as the others are.
    if (g.Dist0 > 0 && g.AvgMileage >= 0) {
        t[QStringLiteral("lblWave0")] = Fixed3(g.AvgMileage / g.Dist0);
        t[QStringLiteral("lblDist0")] = FormatFixed(g.Dist0, 1);
    }
    if (gps) {
        // The logger summary shows the distance of the bands; a trip without band values keeps
        // its own distance rather than a 0.
        const double bandDistance = shownSum + RoundTo(g.Dist0, 1);
        // Replaces the distance set earlier with whole kilometres, cut and not rounded: 12.9 shows
        // 12. The small addend keeps a sum of tenths that lands a hair under 12 from being cut to
        // 11.
        if (bandDistance > 0)
            t[QStringLiteral("lblDistance")] = QString::number(qint64(std::trunc(bandDistance + 1e-9)));
    }
    return t;
}

QHash<QString, QString> BikeBandCaptions(const QHash<QString, QString>& captions, const std::array<qint16, 5>& limits)
{
    QHash<QString, QString> out = captions;
    // Each rule names a caption and the digits in it that give way to a limit.
    const std::pair<const char*, const char*> rules[] = {
        {"lblTDist0", "20"}, {"lblTWave20", "40"}, {"lblTWave40", "60"}, {"lblTWave60", "80"}, {"lblTWave80", "80"}};
    // Index into the limits for each rule; the last two captions both take limits[3], and
    // limits[4] is not used.
    const int limitOf[] = {0, 1, 2, 3, 3};
    for (int i = 0; i < 5; ++i) {
        const QString name = QLatin1String(rules[i].first);
        // Tested first because operator[] would add an empty caption for a missing name.
        if (!out.contains(name))
            continue;
        // Each occurrence of the digits is replaced: with limits[2] at 50, "60" in lblTWave40
        // becomes "50".
        out[name].replace(QLatin1String(rules[i].second), QString::number(limits[size_t(limitOf[i])]));
    }
    return out;
}

QList<SummaryEventRow> SummaryEventRows(const GeneralData& trip, const EventDataArray& events, SummaryKind kind,
                                        bool useTemporarilyStop, const QList<IdName>& tollGates)
{
    QList<SummaryEventRow> rows;
    const EventNameContext context = EventNameContextOf(trip);
    // Code 0x5C is the backslash, which Japanese Windows fonts draw as a yen sign.
    const QString yen = QString(QChar(0x5C));
    for (qsizetype i = 1; i <= Ubound(events); ++i) {
        const EventData& e = events[size_t(i)];
        const qint32 code = e.EventNo;
        // These codes get no row in either window.
        if (code == 40 || code == 41 || code == 71 || code == 80 || code == 81 || code == 73 || code == 74)
            continue;
        // Events 4 and 5 are listed only when Drivers[1] holds a driver number of at least 1.
        if ((code == 4 || code == 5) && trip.Drivers[1].DriverID < 1)
            continue;
        // The option affects the logger only; the recorder lists 107 and 108 regardless.
        if (kind == SummaryKind::GpsLogger && (code == 107 || code == 108) && !useTemporarilyStop)
            continue;
        QString text = GetEventName(context, code, false);
        // An event without a name gets no row, so row numbers do not match event indexes.
        if (text.isEmpty())
            continue;
        if ((code == 60 || code == 61 || code == 72) && e.OperationID >= 1)
            text += u'(' + QString::number(e.OperationID) + u')';
        // Event 62 reads its fields in its own way: PlaceID picks the toll gate, CurrentDist the
        // kind of passage, OperationID the amount and DriverID a remark on it.
        if (code == 62) {
            text += GetTollGateName(tollGates, e.PlaceID);
            switch (e.CurrentDist) {
            case 1:
                text += QStringLiteral("(入口)");
                break;
            // An exit shows its amount even at 0, while a passage (3) shows it only when it is not
            // 0. An exit with OperationID 1200 ends in the yen mark and 1200.
            case 2:
                text += QStringLiteral("(出口) ") + yen + QString::number(e.OperationID);
                break;
            case 3:
                text += QStringLiteral("(通過)");
                if (e.OperationID != 0)
                    text += u' ' + yen + QString::number(e.OperationID);
                break;
            default:
                break;
            }
            // Added after whichever passage text was chosen; other values add no remark.
            switch (e.DriverID) {
            case 1:
                text += QStringLiteral("  未確定料金");
                break;
            case 2:
                text += QStringLiteral("  度数");
                break;
            case 3:
                text += QStringLiteral("  金額単位以外");
                break;
            case 4:
                text += QStringLiteral("  その他(NG)");
                break;
            default:
                break;
            }
        }
        // EventRowTime parses this same format, so the two must change together.
        rows.append({e.Date.toString(QStringLiteral("yy/MM/dd HH:mm:ss")), text});
    }
    return rows;
}

QDateTime EventRowTime(const QString& text)
{
    // Qt reads a two-digit year as 19xx: "24/05/01" first becomes 1924 and is then moved to 2024,
    // while "45/05/01" stays in 1945. Text that does not fit the format comes back invalid before
    // any shift.
    QDateTime t = QDateTime::fromString(text.trimmed(), QStringLiteral("yy/MM/dd HH:mm:ss"));
    if (!t.isValid())
        return t;
    // Two-digit years read as 1930-2029, as the system's date conversion does.
    if (t.date().year() < 1930)
        t = t.addYears(100);
    return t;
}
