/*
 * Turns a loaded trip into what the chart window shows for one day, and marks long stops in the
 * road strips. LoadDayPage is the entry for showing a page: for a new trip it first sets the
 * menus, the header captions and page 1 with the helpers above it, then fills the captions of the
 * current page. MarkGpsLongStops works separately on the page array. Pages and samples count from
 * 1, and Ubound gives the last index.
 */
#include "mainwindow/ChartDayPage.h"

#include "core/ValueConverters.h"

void ApplyMenusByDataKind(ChartMenuStates& m, int dataKind, int systemModel)
{
    if (systemModel == 1)
        return;
    const bool card = dataKind == 0 || dataKind == 1;
    m.menPrintPreview1 = card;
    m.menPrTemp = card;
    m.menEventPrint = card;
    m.menViewData1 = card;
    m.menViewData4 = card;
    m.menViewData5 = card;
    m.menViewEventData = card;
    m.menChartTemp = card;
    // For other kinds these two keep their former state; the next trip of kind 0 or 1 sets them
    // afresh.
    if (card) {
        m.menViewTempData2 = dataKind == 1;
        m.menViewTempData3 = dataKind == 1;
    }
    m.menChartGSen = dataKind == 1;
}

std::array<QString, 7> FuelScaleLabels(double tripFuel)
{
    std::array<QString, 7> out;
    // A trip of 50 litres gives 7, 14, 21, 29, 36, 43 and 50. Each label is rounded from the exact
    // fraction, so rounding errors do not add up.
    for (int i = 1; i <= 7; ++i)
        out[size_t(i - 1)] = QString::number(qint64(RoundHalfEven(double(i) / 7.0 * tripFuel)));
    return out;
}

std::vector<DriverEntry> DriverEntries(const GeneralData& header)
{
    std::vector<DriverEntry> out;
    for (const TripDriver& d : header.Drivers) {
        // Entries without a positive identifier are left out, so list positions can differ from
        // positions in header.Drivers.
        if (d.DriverID <= 0)
            continue;
        out.push_back({d.DriverName.isEmpty() ? QString::number(d.DriverID) : d.DriverName, d.DriverID});
    }
    return out;
}

qint32 PageStartSecondOf(const OpDataPage& page)
{
    // 08:05:30 gives 28800 + 300 + 30 = 29130; the date and milliseconds are dropped.
    const QTime t = page.PageStart.time();
    return t.hour() * 3600 + t.minute() * 60 + t.second();
}

bool LoadDayPage(TripRecords& trip, bool newTrip, ChartMenuStates& menus, int systemModel,
                 DayPageCaptions& page, TripHeaderCaptions& header)
{
    GeneralData& g = trip.General;
    if (newTrip) {
        ApplyMenusByDataKind(menus, g.flgOrvane, systemModel);
        g.CurrentPage = 1;
        header.txtDate = g.Date.toString(QStringLiteral("yyyy/MM/dd"));
        header.txtTruckNo = g.RegNumber;
        header.Drivers = DriverEntries(g);
        header.SelectedDriver = header.Drivers.empty() ? -1 : 0;
        header.FlowScale = FuelScaleLabels(g.AccFlow);
    }
    // Checked after the new-trip part, so a trip without pages still gets its header and menus
    // before false is returned.
    if (g.CurrentPage < 1 || g.CurrentPage > Ubound(trip.OpDataPages))
        return false;
    const OpDataPage& p = trip.OpDataPages[size_t(g.CurrentPage)];
    page.PageNo = QString::number(g.CurrentPage);
    // The date follows from the trip's start and the page number, not from PageStart: page 3 of a
    // trip begun on 30 April shows 2 May.
    const QDate day = g.StartTime.date().addDays(g.CurrentPage - 1);
    page.RecDate = day.toString(QStringLiteral("yyyy/MM/dd"));
    page.lblPointDay = day.toString(QStringLiteral("dd"));
    page.RecStart = p.PageStart.time().toString(QStringLiteral("hh:mm:ss"));
    page.RecEnd = p.PageEnd.time().toString(QStringLiteral("hh:mm:ss"));
    g.PageStartSecond = PageStartSecondOf(p);
    return true;
}

void MarkGpsLongStops(const GeneralData& header, OpDataPageArray& pages, qint32 idleStartMinutes)
{
    if (header.flgOrvane < 100)
        return;
    // Widened before the multiplication, so a large minute count does not overflow.
    const qint64 threshold = qint64(idleStartMinutes) * 60;
    qsizetype runPage = 0, runSample = 0;
    qint64 runLength = 0;
    auto markRun = [&] {
        // A run of n samples spans n - 1 intervals, compared with the limit in seconds. With 5
        // minutes the limit is 300: 301 samples stay unmarked, 302 are marked.
        if (runLength - 1 > threshold) {
            qsizetype p = runPage, s = runSample;
            for (qint64 n = 0; n < runLength; ++n) {
                // Steps to the first sample of the next page, passing over pages without samples.
                // It ends because the run was counted over these same samples.
                while (s > Ubound(pages[size_t(p)].Speed)) {
                    ++p;
                    s = 1;
                }
                std::vector<quint8>& strip = pages[size_t(p)].RoadStrip;
                // A strip shorter than the speed array loses the mark, but the sample still counts
                // towards the run.
                if (s <= Ubound(strip))
                    strip[size_t(s)] = 1;
                ++s;
            }
        }
        runLength = 0;
    };
    for (qsizetype p = 1; p <= Ubound(pages); ++p) {
        const OpDataPage& pg = pages[size_t(p)];
        for (qsizetype s = 1; s <= Ubound(pg.Speed); ++s) {
            // A sample without a heading entry, or with one outside 0 to 3599, ends the run even
            // at speed 0.
            const bool headingValid = s <= Ubound(pg.Direction) && pg.Direction[size_t(s)] >= 0 &&
                                      pg.Direction[size_t(s)] <= 3599;
            if (pg.Speed[size_t(s)] == 0 && headingValid) {
                if (runLength == 0) {
                    runPage = p;
                    runSample = s;
                }
                ++runLength;
            } else if (runLength > 0) {
                markRun();
            }
        }
    }
    // A run that lasts to the final sample has no moving sample to close it, so it is closed here.
    if (runLength > 0)
        markRun();
}
