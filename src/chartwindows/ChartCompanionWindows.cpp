#include "chartwindows/ChartCompanionWindows.h"

#include "chartwindows/DialogFind.h"
#include "chartwindows/DialogKairi.h"
#include "chartwindows/DialogTeisi.h"
#include "chartwindows/FftForm.h"
#include "chartwindows/FrmColorSample.h"
#include "chartwindows/FrmColorSet.h"
#include "chartwindows/FrmOptionName.h"
#include "chartwindows/GpsSummaryForm.h"
#include "chartwindows/SummaryForm.h"
#include "coregui/WindowRegistry.h"
#include "settings/AdminMenuNodes.h"

void RegisterChartCompanionForms()
{
    using WindowRegistry::RegisterFactory;
    RegisterFactory(QStringLiteral("SummaryForm"), [](QWidget* parent) { return new SummaryForm(parent); });
    RegisterFactory(QStringLiteral("FftForm"), [](QWidget* parent) { return new FftForm(parent); });
    RegisterFactory(QStringLiteral("GpsSummaryForm"), [](QWidget* parent) { return new GpsSummaryForm(parent); });
    RegisterFactory(QStringLiteral("frmOptionName"), [](QWidget* parent) { return new FrmOptionName(parent); });
    // The event-strip legend of the view menu.
    RegisterFactory(QStringLiteral("frmColorSample"), [](QWidget* parent) { return new FrmColorSample(parent); });
    RegisterFactory(QStringLiteral("frmColorSet"), [](QWidget* parent) { return new FrmColorSet(parent); });
    // The search dialogs: the main window opens the first, the route map's toolbar any one.
    RegisterFactory(QStringLiteral("DialogFind"), [](QWidget* parent) { return new DialogFind(parent); });
    RegisterFactory(QStringLiteral("DialogKairi"), [](QWidget* parent) { return new DialogKairi(parent); });
    RegisterFactory(QStringLiteral("DialogTeisi"), [](QWidget* parent) { return new DialogTeisi(parent); });
    // The settings window's node "色" opens the colour page in its page area.
    RegisterSettingsPage(QStringLiteral("frmColorSet"), [](QWidget* parent, int) -> QWidget* { return new FrmColorSet(parent); });
}
