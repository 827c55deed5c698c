#pragma once
// The page settings the operator chose in the printer set-up, carried onto the job that prints
// the map. The job gets its own copy of the colour mode, paper size and orientation; neither
// the system's default printer nor any printer's stored defaults are touched, so nothing has
// to be put back afterwards, whatever happens during the print.
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QString>

// Which of the three settings the printer's device accepts. A PDF (file) job accepts all.
struct PrinterDeviceCaps {
    bool Color = true;
    bool PaperSize = true;
    bool Orientation = true;
};

// What the printer named `printerName` accepts, from its installed description; all three for
// a file job or a printer that describes nothing.
PrinterDeviceCaps DeviceCapsOf(const QPrinter& printer);

// Copies the chosen printer's destination (printer name or output file), resolution and the
// three settings, each only where `caps` says the device takes it, onto `job`. A setting the
// device lacks keeps the job's own value.
void ApplyPrinterSettings(const QPrinter& chosen, QPrinter& job, const PrinterDeviceCaps& caps);
