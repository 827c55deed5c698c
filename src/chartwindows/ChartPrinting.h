#pragma once
// The print and preview commands of the main window's file menu: chart sheets (all day pages,
// the shown range, all with event strips), temperature sheets of the channels chosen in
// frmPrintSet, and the preview of the current day page in PrintPrv.
#include "chartwindows/ChartSheet.h"

#include <functional>

class QPrinter;
class QWidget;

// What the chart view shows when a command is given.
struct ChartShownRange {
    qint32 VisibleSpan = 86400;
    double ScaleLeft = 0;            // the second of the day at the chart's left edge
    // The first shown second, rounded half to even.
    qint32 FirstSecond() const;
};

struct SheetJob {
    bool Temperature = false;        // temperature sheets, else chart sheets
    int FirstPage = 1;
    int LastPage = 1;
    qint32 Span = 86400;
    qint32 StartSecond = 0;
    bool EventStrips = false;
    quint8 Channels = 0;             // temperature sheets: bit 1 temperature 1 .. 8 temperature 4
};

// The sheets of the trip as one document on the printer. A failure (the document cannot be
// begun, a page cannot be started, or beforeSheet throws) aborts the job: a file output is
// removed and a printer job cancelled, so no partial document remains. True when all printed.
// beforeSheet (the 1-based sheet number) lets a test break a job in the middle.
bool PrintSheets(QPrinter& printer, const TripRecords& trip, const SheetJob& job, const SheetOptions& options,
                 const std::function<void(int)>& beforeSheet = {});

// The menu handlers; nothing while no trip is open. index: menPrintChart 0 all, 1 shown
// range, 2 all with event strips; menPrintTemp 0 all, 1 shown range; menPrintPreview 0 chart,
// 1 temperature.
void menPrintChart_Click(QWidget* owner, int index, const ChartShownRange& shown);
void menPrintTemp_Click(QWidget* owner, int index, const ChartShownRange& shown);
void menPrintEvent_Click(QWidget* owner, const ChartShownRange& shown);
void menPrintPreview_Click(QWidget* owner, int index, const ChartShownRange& shown);

// Asks frmPrintSet for the channels: 0 when cancelled.
quint8 AskTempChannels(QWidget* owner);
