#include "chartwindows/ChartCompanionWindows.h"

#include "chartwindows/FftForm.h"
#include "chartwindows/FrmColorSet.h"
#include "chartwindows/FrmOptionName.h"
#include "chartwindows/GpsSummaryForm.h"
#include "chartwindows/SummaryForm.h"
#include "core/WindowRegistry.h"
#include "settingspages/AdminMenuNodes.h"

void RegisterChartCompanionForms()
{
    using WindowRegistry::RegisterFactory;
    RegisterFactory(QStringLiteral("SummaryForm"), [](QWidget* parent) { return new SummaryForm(parent); });
    RegisterFactory(QStringLiteral("FftForm"), [](QWidget* parent) { return new FftForm(parent); });
    RegisterFactory(QStringLiteral("GpsSummaryForm"), [](QWidget* parent) { return new GpsSummaryForm(parent); });
    RegisterFactory(QStringLiteral("frmOptionName"), [](QWidget* parent) { return new FrmOptionName(parent); });
    RegisterFactory(QStringLiteral("frmColorSet"), [](QWidget* parent) { return new FrmColorSet(parent); });
    // The settings window's node "色" opens the colour page in its page area.
    RegisterSettingsPage(QStringLiteral("frmColorSet"), [](QWidget* parent, int) -> QWidget* { return new FrmColorSet(parent); });
}
