/*
 * Gives the window registry a factory for each of two form names, so a window is built only when
 * its factory runs.
 */
#include "chartwindows/ChartWindows.h"

#include "chartwindows/FrmPrintSet.h"
#include "chartwindows/PrintPrv.h"
#include "coregui/WindowRegistry.h"

void RegisterChartWindowForms()
{
    using WindowRegistry::RegisterFactory;
    RegisterFactory(QStringLiteral("frmPrintSet"), [](QWidget* parent) { return new FrmPrintSet(parent); });
    RegisterFactory(QStringLiteral("PrintPrv"), [](QWidget* parent) { return new PrintPrv(parent); });
}
