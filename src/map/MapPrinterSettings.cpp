/*
 * Works out from an installed printer's description which page settings its device takes, and
 * copies a chosen printer's settings onto a job through that filter.
 */
#include "map/MapPrinterSettings.h"

#include <QPrinterInfo>

PrinterDeviceCaps DeviceCapsOf(const QPrinter& printer)
{
    PrinterDeviceCaps caps;
    if (printer.outputFormat() == QPrinter::PdfFormat || printer.printerName().isEmpty())
        return caps;
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer.printerName());
    if (info.isNull())
        return caps;
    // A device that lists only one colour mode has no colour setting to change.
    caps.Color = info.supportedColorModes().size() > 1;
    // An empty list of page sizes counts as no paper setting. Orientation is not queried, so it
    // keeps its default of true.
    caps.PaperSize = !info.supportedPageSizes().isEmpty();
    return caps;
}

void ApplyPrinterSettings(const QPrinter& chosen, QPrinter& job, const PrinterDeviceCaps& caps)
{
    if (chosen.outputFormat() == QPrinter::PdfFormat) {
        job.setOutputFormat(QPrinter::PdfFormat);
        job.setOutputFileName(chosen.outputFileName());
    } else {
        job.setOutputFormat(QPrinter::NativeFormat);
        job.setPrinterName(chosen.printerName());
    }
    // Resolution, document name and full-page mode go to both kinds of job, whatever the caps say.
    job.setResolution(chosen.resolution());
    job.setDocName(chosen.docName());
    if (caps.Color)
        job.setColorMode(chosen.colorMode());
    if (caps.PaperSize)
        job.setPageSize(chosen.pageLayout().pageSize());
    if (caps.Orientation)
        job.setPageOrientation(chosen.pageLayout().orientation());
    job.setFullPage(chosen.fullPage());
}
