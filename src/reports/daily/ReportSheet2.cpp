/*
 * Fills a worksheet with a block for each shown report row and, below the blocks, a line for each
 * event of those trips. WriteReportSheet2 gathers its settings once, lets BlockGrid build two rows
 * of cells in memory and writes them as one range. WriteReportEvents applies the same
 * IsReportRowShown filter but works out its first row from block counts, not from what was
 * written. A completed WriteReportSheet2 blanks trips[0], so code that needs the driver totals has
 * to run before it; the event writer starts at trip 1 and is not affected.
 */
#include "reports/daily/ReportSheet2.h"

#include "core/EventNames.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "platformgui/Workbook.h"
#include "reports/daily/ReportDataLoad.h"
#include "reports/daily/ReportRunState.h"
#include "reports/daily/ReportSheet3.h"
#include "trip/TripData.h"

#include <exception>
#include <optional>

namespace DailyReport {

namespace {

// Columns of a block (1 = A).
enum Column {
    // The explicit values restart the count after each gap, so ColAT is 46 and ColAV 48. BlockGrid
    // uses these two as grid widths, and a shifted number would move the later cells as well.
    ColA = 1, ColB, ColC, ColD, ColE, ColF, ColG, ColH, ColI, ColJ, ColK, ColL, ColM, ColN, ColO, ColP, ColQ, ColR,
    ColU = 21, ColW = 23, ColX = 24, ColY, ColZ, ColAA, ColAE = 31, ColAI = 35, ColAJ, ColAK,
    ColAO = 41, ColAP, ColAQ, ColAR, ColAS, ColAT, ColAU, ColAV, ColAW
};

// Goes through seven significant digits of text, so that 0.1f reaches the cell as 0.1 and not as
// 0.100000001490116.
QVariant Single(float value)
{
    return QString::number(double(value), 'g', 7).toDouble();
}

// "BaseDate" as a whole number; nullopt when it is not a number.
std::optional<qint32> ReadBaseDate()
{
    const QString text =
        GetIniSetting(QStringLiteral("Gavrel"), QStringLiteral("ReptSection"), QStringLiteral("BaseDate"), QStringLiteral("0"))
            .trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    bool fits = false;
    const qint32 n = ToLong(value, &fits);
    if (!fits)
        return std::nullopt;
    return n;
}

// The drive time cell in the temporary-stop form: time, OK and NG stops, the stop score, its
// grade and its comment.
QString TemporaryStopText(const ReportTrip& t, const QStringList& comments)
{
    const QString time = SecToHms(t.DrvTime);
    // Without any stop there is nothing to score, so the cell gets full marks and an empty
    // comment; the trailing comma keeps the field count at six, as in the other form.
    if (t.HiFreqOpAcc + t.HiFreqOpDec == 0)
        return time + QStringLiteral(",0,0,100,EX,");
    // Slot 9 holds the stop score as a fraction: 0.85 is shown as 85. The same number 9 selects
    // the comment group.
    const ItemScore& stop = t.Scores[9];
    return QStringList{time, QString::number(t.HiFreqOpAcc), QString::number(t.HiFreqOpDec),
                       QString::number(double(stop.Score * 100.0f), 'g', 7), stop.Grade,
                       CommentCellText(comments, 9, stop.Grade)}
        .join(QLatin1Char(','));
}

// For example 12.5 and 3 give "12.5% (3回)".
QString IdlingText(double percent, qint32 count)
{
    return FormatFixed(percent, 1) + QStringLiteral("% (") + QString::number(count) + QStringLiteral("回)");
}

// Taken once before the loop, so the blocks of one run share the same width and cell forms.
struct Sheet2Switches {
    // 1 dates a trip by its end, other numbers by its start.
    qint32 BaseDate = 0;
    bool HasHighwayDistance = false;
    bool StopForm = false;
    bool SupplyFuel = false;
};

QList<QVariantList> BlockGrid(const ReportTrip& t, bool totals, const QStringList& comments, const Sheet2Switches& sw)
{
    // The width must match the last column WriteReportSheet2 puts in the range: 46 columns for AT,
    // 48 for AV.
    const int columns = sw.HasHighwayDistance ? ColAV : ColAT;
    // Cells start as the placeholder, so a value that is skipped below shows "-" and not a blank.
    QList<QVariantList> grid(2, QVariantList(columns, QString::fromLatin1(kSheet2Placeholder)));
    QVariantList& a = grid[0];
    QVariantList& b = grid[1];
    auto put = [](QVariantList& row, int column, const QVariant& value) { row[column - 1] = value; };

    put(a, ColA, t.ID);
    put(a, ColB, (sw.BaseDate == 1 ? t.EndTime : t.StartTime).toString(QStringLiteral("yyyy/MM/dd")));
    put(a, ColC, t.TruckID);
    put(a, ColD, t.TruckNo);
    put(a, ColE, t.StartTime);
    put(a, ColF, t.EndTime);
    // Counts calendar days with both ends included: 23:00 on one day to 01:00 on the next gives 2.
    // The totals row brings its own day count.
    put(a, ColG, totals ? t.TotalDays : qint32(t.StartTime.date().daysTo(t.EndTime.date())) + 1);
    const double bands[4] = {t.Dist20, t.Dist40, t.Dist60, t.Dist80};
    double distance = t.Dist0;
    for (int i = 0; i < 4; ++i) {
        // A band of zero or less keeps its placeholder and stays out of the sum. With Dist0 = 5
        // and bands 10, 0, 20, 0, column H gets 35, X gets 10, Z gets 20, and Y and AA keep "-".
        if (bands[i] > 0) {
            distance += bands[i];
            put(a, ColX + i, bands[i]);
        }
    }
    put(a, ColH, distance);
    put(a, ColM, sw.StopForm ? TemporaryStopText(t, comments) : SecToHms(t.DrvTime));
    put(a, ColN, SecToHms(t.Waiting));
    put(a, ColO, SecToHms(t.IdlingTime));
    if (totals) {
        // The totals row derives its percentage from the summed seconds: 900 idling in 3600
        // waiting gives 25. No waiting time gives 0 and avoids a division by zero.
        const double ratio = t.Waiting == 0 ? 0.0 : double(t.IdlingTime) * 100.0 / double(t.Waiting);
        put(a, ColP, ratio);
        put(a, ColAI, IdlingText(ratio, t.CntIdling));
    } else {
        put(a, ColP, Single(t.Idling));
        put(a, ColAI, IdlingText(double(t.Idling), t.CntIdling));
    }
    put(a, ColQ, t.Acceleration);
    put(a, ColR, t.Deceleration);
    put(a, ColU, t.MaxSpeed);
    put(a, ColW, t.InputDate);
    if (t.EnergyLossHigh > 0)
        put(a, ColAJ, t.EnergyLossHigh);
    put(a, ColAK, t.EnergyLossLow);
    // The slots are not in column order: 0 goes to AO, 5 to AP, and 1 to 4 follow in AQ to AT, the
    // last column of the narrow grid.
    put(a, ColAO, WaveIndexText(t.WaveIndex[0]));
    put(a, ColAP, WaveIndexText(t.WaveIndex[5]));
    for (int i = 1; i <= 4; ++i)
        put(a, ColAQ + i - 1, WaveIndexText(t.WaveIndex[size_t(i)]));
    // AU and AV exist only in the wide grid; writing them without this test would index past the
    // end of the row.
    if (sw.HasHighwayDistance) {
        put(a, ColAU, Single(t.DistHigh));
        put(a, ColAV, t.DrvTime);
    }

    put(b, ColA, QString::number(t.Driver.DriverID));
    put(b, ColB, t.Driver.DriverName);
    const DriverWorkTime& w = t.WorkTimes;
    // The order fixes the columns: TotalOpTime lands in C and MidNightTime in L of the second row,
    // so a new entry in the middle would shift the rest.
    const qint32 times[10] = {w.TotalOpTime, w.WorkTime,  w.DriveTime, w.OperateTime, w.FerryTime,
                              w.WaitingTime, w.RecessTime, w.MaintTime, w.OthersTime,  w.MidNightTime};
    for (int i = 0; i < 10; ++i)
        put(b, ColC + i, SecToHms(times[i]));
    put(b, ColZ, QString::number(t.Driver.BelongID));
    put(b, ColAA, t.Driver.BelongName);
    put(b, ColAE, QString::number(t.EventCount));
    // With the fuel report on, four values share this one cell, separated by tabs; otherwise it
    // holds the registration number alone.
    put(b, ColAJ, sw.SupplyFuel ? QStringList{t.RegNumber, t.MeterStart, t.MeterEnd, t.SupplyFuel}.join(QLatin1Char('\t'))
                                : t.RegNumber);
    put(b, ColAK, t.Dist0);
    return grid;
}

// Event names without a trip of their own: the option-button names and the data kind come from
// the opened trip, as everywhere else the names are shown.
EventNameContext ReportEventNameContext()
{
    const GeneralData& g = TheTrip().General;
    EventNameContext c;
    c.OptionNames = g.OptionNames;
    c.flgOrvane = g.flgOrvane;
    return c;
}

} // namespace

QString WaveIndexText(double value)
{
    // Zero is a real index and shows as "0.000"; only negative values count as not computed.
    return value < 0 ? QStringLiteral("---") : FormatFixed(RoundTo(value, 3), 3);
}

void WriteReportSheet2(Worksheet& sheet, std::vector<ReportTrip>& trips, const QStringList& comments,
                       qint32 driverFilter)
{
    if (trips.empty())
        return;
    const std::optional<qint32> baseDate = ReadBaseDate();
    if (!baseDate)
        return;
    const GlobalConfig& config = TheConfig();
    const ReportRunState& run = TheReportRun();
    Sheet2Switches sw;
    sw.BaseDate = *baseDate;
    sw.HasHighwayDistance = config.FeatureFlags.HasHighwayDistance;
    // Both the configuration and the marker of the current run must ask for the stop form.
    sw.StopForm = config.UseTemporarilyStop && run.StopSheetMarker;
    sw.SupplyFuel = run.SupplyFuelReport;
    const QString lastColumn = sw.HasHighwayDistance ? QStringLiteral("AV") : QStringLiteral("AT");
    try {
        qint32 block = 0;
        // Row 0 holds the driver totals and is taken only when they are wanted; the trips start at
        // 1.
        for (size_t i = run.IdealSpeedReport.WorstTotalFlg ? 0 : 1; i < trips.size(); ++i) {
            if (!IsReportRowShown(trips, i, driverFilter))
                continue;
            // Only shown rows advance `block`, so filtered trips leave no gap. Blocks 0, 1 and 2
            // fill rows 1-2, 6-7 and 11-12.
            const qint32 row = 5 * block + 1;
            sheet.setValues(QStringLiteral("A%1:%2%3").arg(row).arg(lastColumn).arg(row + 1),
                            BlockGrid(trips[i], i == 0, comments, sw));
            // AW is column 49, outside both grid widths, so the mark needs a write of its own.
            if (run.BikeSheetMarker)
                sheet.setValue(row, ColAW, QStringLiteral("P"));
            ++block;
        }
    } catch (const std::exception&) {
        // Leaves before the reset below, so after a refused write row 0 still has its totals; the
        // early returns above keep them too.
        return;
    }
    trips[0] = ReportTrip{};
}

void WriteReportEvents(Worksheet& sheet, const PlaceList& places, const std::vector<ReportTrip>& trips,
                       const std::vector<ReportEvent>& events, qint32 driverFilter, qint32 blocksBefore)
{
    // Entry 0 of the event list is not an event, so a list of size 1 has nothing to write.
    const qsizetype count = qsizetype(events.size()) - 1;
    if (count < 1 || trips.empty())
        return;
    const EventNameContext names = ReportEventNameContext();
    const ReportAddressLookup mapAddress = MainScreenAddressLookup();
    // Adapts the lookup, which fills a QString reference, to the pointer form GetPlaceName takes.
    // It captures mapAddress by reference and must not outlive this function.
    const PlaceAddressLookup address = [&mapAddress](int32_t latitude, int32_t longitude, QString* text) {
        return mapAddress(latitude, longitude, *text);
    };
    const qint32 radius = TheConfig().MapConfig.Radius;
    QList<QVariantList> grid(count, QVariantList(6));
    qsizetype filled = 0;
    for (size_t i = 1; i < trips.size(); ++i) {
        const ReportTrip& t = trips[i];
        if (!IsReportRowShown(trips, i, driverFilter) || t.EventCount < 1)
            continue;
        // FirstEvent and LastEvent are both included. The test on `filled` keeps overlapping trip
        // ranges from running past the grid, and the test below skips slot 0 and indexes beyond
        // the list.
        for (qint32 e = t.FirstEvent; e <= t.LastEvent && filled < count; ++e) {
            if (e < 1 || size_t(e) >= events.size())
                continue;
            const ReportEvent& ev = events[size_t(e)];
            // Sudden acceleration and deceleration are named by where they happened, not by
            // the place they were filed under.
            const qint32 placeId = ev.EventNo == 65 || ev.EventNo == 66 ? 0 : ev.PlaceID;
            // `filled` moves on only for events taken, so the lines stay contiguous whichever
            // trips are left out.
            QVariantList& row = grid[filled++];
            row[0] = QString::number(ev.GeneralID);
            row[1] = QString::number(ev.EventNo);
            row[2] = GetEventName(names, ev.EventNo, false);
            row[3] = ev.Date.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
            row[4] = GetPlaceName(places, placeId, ev.Latitude, ev.Longitude, radius, address, nullptr);
            row[5] = QString::number(ev.OperationID);
        }
    }
    // Under a driver filter trips.size() also counts other drivers' rows, so the caller's
    // blocksBefore sets the position, with one block added for the totals row.
    const qint32 blocks = driverFilter > 0
                              ? blocksBefore + (TheReportRun().IdealSpeedReport.WorstTotalFlg ? 1 : 0)
                              : qint32(trips.size()) - 1;
    // Uses the five-row pitch of WriteReportSheet2: after 4 blocks the events start at row 21, and
    // 10 events cover A21:F30.
    const qint32 first = 5 * blocks + 1;
    try {
        sheet.setValues(QStringLiteral("A%1:F%2").arg(first).arg(first + count - 1), grid);
    } catch (const std::exception&) {
    }
}

} // namespace DailyReport
