/*
 * Turns the print commands of the menu into a SheetJob and prints its sheets as one document. The
 * handlers check the trip and the index, ask for temperature channels where needed and then for
 * the printer, and let JobFor() choose pages and time range before PrintSheets() draws them. The
 * preview command takes the same checks but opens PrintPrv in place of a job.
 */
#include "chartwindows/ChartPrinting.h"

#include "chartwindows/FrmPrintSet.h"
#include "chartwindows/PrintPrv.h"
#include "coregui/WindowHelpers.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <stdexcept>

qint32 ChartShownRange::FirstSecond() const
{
    // nearbyint follows the current rounding mode, by default half to even: 41400.5 gives 41400.
    return qint32(std::nearbyint(ScaleLeft));
}

bool PrintSheets(QPrinter& printer, const TripRecords& trip, const SheetJob& job, const SheetOptions& options,
                 const std::function<void(int)>& beforeSheet)
{
    // All or nothing: an interrupted document leaves no file and prints nothing.
    return PrintWholeJob(printer, [&](QPainter& painter) {
        const SheetSpace space = SheetSpace::ForDevice(printer);
        // Chart sheets use 24 rows of 500 units, 12000 in height; temperature rows shrink when
        // more than two panels have to fit.
        const double u = job.Temperature ? TempSheetRowHeight(job.Channels) : 500.0;
        int sheet = 0;
        for (int page = job.FirstPage; page <= job.LastPage; ++page) {
            ++sheet;
            // The first sheet uses the page the document opens with, so a new page is asked for
            // only from the second sheet on. The throw leaves the lambda and makes the whole job
            // fail.
            if (sheet > 1 && !printer.newPage())
                throw std::runtime_error("new page");
            if (beforeSheet)
                beforeSheet(sheet);
            ChartSheetDrawer drawer(painter, space, trip, options);
            if (job.Temperature)
                drawer.PrintTempPage(page, u, job.Span, job.StartSecond, job.Channels);
            else
                drawer.PrintChartPage(page, u, job.Span, job.StartSecond, job.EventStrips);
        }
    });
}

namespace {

// The pages and range of a command: all day pages whole, or the current page's shown range.
SheetJob JobFor(const TripRecords& trip, bool shownRange, const ChartShownRange& shown)
{
    SheetJob job;
    if (shownRange) {
        job.FirstPage = job.LastPage = trip.General.CurrentPage;
        // The sheet code divides by the span, so a span of zero or less falls back to the whole
        // day.
        job.Span = shown.VisibleSpan > 0 ? shown.VisibleSpan : 86400;
        job.StartSecond = shown.FirstSecond();
    } else {
        job.FirstPage = 1;
        job.LastPage = int(Ubound(trip.OpDataPages));
        job.Span = 86400;
        job.StartSecond = 0;
    }
    return job;
}

} // namespace

quint8 AskTempChannels(QWidget* owner)
{
    FrmPrintSet dialog(owner);
    dialog.exec();
    return dialog.GetSelectTemp();
}

void menPrintChart_Click(QWidget* owner, int index, const ChartShownRange& shown)
{
    const TripRecords& trip = TheTrip();
    if (trip.General.ID <= 0 || index < 0 || index > 2)
        return;
    try {
        if (!SelectReportPrinter(owner))
            return;
        SheetJob job = JobFor(trip, index == 1, shown);
        // Index 2 is not the shown range, so JobFor() has already chosen all pages, and only the
        // strips are added here.
        job.EventStrips = index == 2;
        PrintSheets(CurrentPrinter(), trip, job, SheetOptions::FromConfig());
    } catch (...) {
    }
}

void menPrintTemp_Click(QWidget* owner, int index, const ChartShownRange& shown)
{
    const TripRecords& trip = TheTrip();
    if (trip.General.ID <= 0 || index < 0 || index > 1)
        return;
    try {
        const quint8 channels = AskTempChannels(owner);
        // Without a channel there is nothing to draw, so the command ends before the printer is
        // asked for.
        if (channels == 0)
            return;
        if (!SelectReportPrinter(owner))
            return;
        SheetJob job = JobFor(trip, index == 1, shown);
        job.Temperature = true;
        job.Channels = channels;
        PrintSheets(CurrentPrinter(), trip, job, SheetOptions::FromConfig());
    } catch (...) {
    }
}

void menPrintEvent_Click(QWidget* owner, const ChartShownRange& shown)
{
    menPrintChart_Click(owner, 2, shown);
}

void menPrintPreview_Click(QWidget* owner, int index, const ChartShownRange& shown)
{
    if (TheTrip().General.ID <= 0 || index < 0 || index > 1)
        return;
    try {
        // Stays 0 for the chart preview, which needs no channels.
        quint8 channels = 0;
        if (index == 1) {
            channels = AskTempChannels(owner);
            if (channels == 0)
                return;
        }
        PrintPrv preview(owner);
        preview.SetChartType(index);
        preview.SetScaleLeft(shown.FirstSecond());
        preview.SetSelectTempFlg(channels);
        preview.exec();
    } catch (...) {
    }
}
